#pragma once

#include "items/TypeInfo.h"

#include <QDialog>
#include <QList>
#include <QStringList>
#include <QVariantMap>

class FieldProblems;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class UsePeriodBox;

// The frame the trigger and task dialogs share: the kind and Enabled at the top, one page
// per kind, what every trigger and task has (uses, for a trigger the pause after each run,
// start and expiry), the notes, and Apply and Cancel. It takes and gives the item as an
// attribute map; keys it does not know are handed back unchanged, and a loaded value is only
// changed when the user changes it. A subclass adds its pages and reads and writes their
// fields.
class ItemDialog : public QDialog
{
    Q_OBJECT

public:
    // What a subclass's dialog is made of.
    struct Shape
    {
        QString objectName;
        QString title;
        QString picture;
        QList<TypeEntry> kinds;
        QString kindName;
        int maximumUses = 99;
        QString startKey;
        bool reUsePause = false;
        // What the header's help icon says.
        QString help;
    };

    // False, and nothing shown, when the map's Type is no kind of the dialog.
    bool setMap(const QVariantMap &map);
    QVariantMap map() const;
    QString currentKind() const;
    // The first thing that keeps Apply from taking the values, marked at its field once the
    // user has been there; and what the user should know about the values.
    QString problem() const;
    QString notes() const;

public slots:
    void indexChanged(int index);

protected:
    ItemDialog(const Shape &shape, QWidget *parent);

    void addPage(QWidget *page);
    // Called last by the subclass's constructor: wires every control and shows the first kind.
    void finishSetup();

    // Every key any kind's page writes; all are removed before the current kind writes its own.
    virtual QStringList pageKeys() const = 0;
    virtual void loadPage(const QString &kind, const QString &page, const QVariantMap &map, QStringList &notes) = 0;
    virtual void writePage(const QString &kind, const QString &page, QVariantMap &map) const = 0;
    // How many uses a new item of the current kind starts with.
    virtual int defaultUses() const;
    virtual void kindChanged(const QString &) {}
    // After every change: previews and controls that depend on others.
    virtual void refresh() {}
    virtual QStringList pageNotes() const { return {}; }

    QString pageOf(const QString &kind) const;
    bool isNew() const { return !m_isLoaded; }
    // The map as loaded, empty for a new item.
    const QVariantMap &loaded() const { return m_loaded; }
    bool isItemEnabled() const;
    // Applies the kind's first number of uses to a new item whose uses the user has not set.
    void applyDefaultUses();
    void updateState();

    FieldProblems *problems() const { return m_problems; }
    UsePeriodBox *usePeriod() const { return m_usePeriod; }
    QComboBox *kindBox() const { return m_mode; }

private:
    void tryApply();

    QList<TypeEntry> m_kinds;
    bool m_isLoaded = false;
    QVariantMap m_loaded;
    QStringList m_loadNotes;
    QComboBox *m_mode = nullptr;
    QCheckBox *m_enabled = nullptr;
    QStackedWidget *m_pages = nullptr;
    UsePeriodBox *m_usePeriod = nullptr;
    FieldProblems *m_problems = nullptr;
    QLabel *m_notes = nullptr;
    QPushButton *m_apply = nullptr;
    QPushButton *m_cancel = nullptr;
    bool m_ready = false;
};
