#pragma once

#include "dialogs/DialogClock.h"
#include "dialogs/DialogTask.h"
#include "dialogs/DialogTrigger.h"
#include "items/ItemFields.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <memory>

// A dialog's map as "key=text" lines, so that typed values and loaded texts compare alike.
inline QStringList textsOf(const QVariantMap &map)
{
    QStringList lines;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        lines << it.key() + QLatin1Char('=') + ItemFields::text(map, it.key());
    return lines;
}

// A map of texts, as loaded from a job document.
inline QVariantMap loaded(const QStringList &lines)
{
    QVariantMap map;
    for (const QString &line : lines) {
        const qsizetype at = line.indexOf(QLatin1Char('='));
        map.insert(line.left(at), line.mid(at + 1));
    }
    return map;
}

// The controls under root a screen reader could not name or a pointer could not explain.
inline QStringList undescribedControls(const QWidget &root)
{
    QStringList missing;
    for (const QWidget *widget : root.findChildren<QWidget *>()) {
        const bool control = qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QComboBox *>(widget) ||
                             qobject_cast<const QAbstractSpinBox *>(widget) || qobject_cast<const QLineEdit *>(widget);
        if (!control || widget->objectName().startsWith(QLatin1String("qt_")) || !widget->parent() ||
            widget->parent()->objectName().startsWith(QLatin1String("qt_")) ||
            qobject_cast<const QAbstractSpinBox *>(widget->parentWidget()))
            continue;
        if (widget->accessibleName().isEmpty() || widget->toolTip().isEmpty())
            missing << widget->objectName();
    }
    return missing;
}

// The dialogs' clock stands still at a chosen moment while this lives.
class FixedDialogClock
{
public:
    explicit FixedDialogClock(const QDateTime &now) : m_before(DialogClock::install([now] { return now; })) {}
    ~FixedDialogClock() { DialogClock::install(m_before); }
    FixedDialogClock(const FixedDialogClock &) = delete;
    FixedDialogClock &operator=(const FixedDialogClock &) = delete;

private:
    std::function<QDateTime()> m_before;
};

// A new task dialog (task) or trigger dialog, showing the kind given when it has one.
inline std::unique_ptr<QDialog> dialogOfKind(bool task, const QString &kind = QString())
{
    std::unique_ptr<QDialog> dialog;
    if (task)
        dialog = std::make_unique<DialogTask>();
    else
        dialog = std::make_unique<DialogTrigger>();
    if (auto *mode = dialog->findChild<QComboBox *>(QStringLiteral("comboBoxMode")); mode && !kind.isEmpty())
        mode->setCurrentIndex(mode->findData(kind));
    return dialog;
}
