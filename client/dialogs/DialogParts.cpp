/*
 * Static builders that the task and trigger dialogs share: a time-unit combo, a heading, a
 * validator, and a process picker. setPickerNames refills the picker's menu, and each name chosen
 * from it is appended to a line edit.
 */
#include "dialogs/DialogParts.h"

#include "desktop/ControlText.h"
#include "desktop/TipLabel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

QComboBox *DialogParts::timeUnitBox(const QString &objectName, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(objectName);
    box->addItem(tr("Seconds"));
    box->addItem(tr("Minutes"));
    box->addItem(tr("Hours"));
    // New boxes start on Minutes.
    box->setCurrentIndex(1);
    return box;
}

QWidget *DialogParts::header(const QString &title, const QString &picture, const QString &help, QWidget *parent)
{
    auto *header = new QWidget(parent);
    auto *layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *image = new QLabel(header);
    image->setPixmap(QIcon(picture).pixmap(32, 32));
    auto *text = new QLabel(title, header);
    text->setObjectName(QStringLiteral("labelTitle"));
    text->setStyleSheet(QStringLiteral("font:bold 10pt;color:#888"));
    auto *tip = new TipLabel(header);
    tip->setObjectName(QStringLiteral("labelTip"));
    ControlText::describe(tip, tr("Help: click here or press Space to get more information"));
    tip->setWhatsThis(help);
    layout->addWidget(image);
    // Stretch 1 gives the title the spare width, so the help icon sits at the right edge.
    layout->addWidget(text, 1);
    layout->addWidget(tip);
    return header;
}

QValidator *DialogParts::printableValidator(QWidget *parent)
{
    // The trailing * accepts the empty string too, so this validator never rejects an empty field.
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^\\x00-\\x1f\\x7f]*")), parent);
}

QPushButton *DialogParts::processPicker(const QString &objectName, QLineEdit *field, QWidget *parent)
{
    auto *button = new QPushButton(tr("Pick"), parent);
    button->setObjectName(objectName);
    ControlText::describe(button, tr("Pick a running process"));
    auto *menu = new QMenu(button);
    button->setMenu(menu);
    // The field is the context object, so the connection ends when the field is destroyed.
    // Choosing b with a in the field gives a/b; with the field empty it gives b.
    QObject::connect(menu, &QMenu::triggered, field, [field](QAction *action) {
        const QString name = action->data().toString();
        const QString current = field->text();
        field->setText(current.isEmpty() ? name : current + QLatin1Char('/') + name);
    });
    // The button starts with no names, so it is disabled and its tooltip says why until a list is
    // set.
    setPickerNames(button, {});
    return button;
}

void DialogParts::setPickerNames(QPushButton *picker, const QStringList &names)
{
    QMenu *menu = picker->menu();
    menu->clear();
    QStringList sorted = names;
    // Duplicates are removed only as exact, case-sensitive matches before the case-ignoring sort,
    // so Foo and foo both stay in the menu.
    sorted.removeDuplicates();
    sorted.sort(Qt::CaseInsensitive);
    for (const QString &name : std::as_const(sorted))
        menu->addAction(name)->setData(name);
    picker->setEnabled(!sorted.isEmpty());
    const QString text = tr("Pick a running process");
    const QString why = tr("The list of running processes has not come from the service yet.");
    picker->setToolTip(sorted.isEmpty() ? text + QLatin1Char('\n') + why : text);
    picker->setAccessibleDescription(sorted.isEmpty() ? why : QString());
}

QString DialogParts::processNameHint()
{
    return tr("Separate several names with '/'. A name is the program's file name (or the first 15 "
              "characters the kernel keeps), matched whole and case-sensitively.");
}
