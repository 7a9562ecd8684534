/*
 * Builds the task editor on the shared ItemDialog frame from five pages. Their object names
 * (RunProgram, EndSession, NoSettings, WakeUp, EndProcess) are the page names that loadPage and
 * writePage switch on and that the problem checks compare with pageOf(currentKind()). loadPage
 * fills a page's widgets from a stored map and passes spin box values through LoadedValue with a
 * notes list. writePage puts the values back, leaving out the optional run-as and time-limit keys
 * unless they are used or were loaded. refresh keeps the arguments preview and the time-limit unit
 * in step with the fields, and setProcessNames and setServiceAccount take the running process
 * names and the account after construction.
 */
#include "dialogs/DialogTask.h"

#include "desktop/ControlText.h"
#include "desktop/ElidedLabel.h"
#include "dialogs/DialogClock.h"
#include "dialogs/DialogParts.h"
#include "dialogs/FieldProblems.h"
#include "dialogs/LoadedValue.h"
#include "items/ItemFields.h"
#include "items/TypeInfo.h"
#include "protocol/CommandLine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// These are the keys each page reads and writes; pageKeys joins them.
const QStringList RunProgramKeys{"Path", "Args", "WDir", "RetS", "RunAs", "TimeLimitValue", "TimeLimitUnit"};
const QStringList EndSessionKeys{"Delay"};
const QStringList WakeUpKeys{"WakeUpTime"};
const QStringList EndProcessKeys{"ProcessName"};

// Every text field gets the validator that turns away control characters, plus an accessible
// description.
QLineEdit *lineEdit(const QString &name, const QString &description, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setValidator(DialogParts::printableValidator(edit));
    ControlText::describe(edit, description);
    return edit;
}

// Fixed description handed to ItemDialog; the kinds offered come from TypeInfo's task list.
ItemDialog::Shape taskShape()
{
    ItemDialog::Shape shape;
    shape.objectName = QStringLiteral("DialogTask");
    shape.title = DialogTask::tr("Task Settings");
    shape.picture = QStringLiteral(":/img/tasks/run-file.svg");
    shape.kinds = TypeInfo().tasks();
    shape.kindName = DialogTask::tr("Kind of task");
    shape.maximumUses = 99;
    shape.startKey = QStringLiteral("Begin");
    shape.help = DialogTask::tr(
        "A task says what its job does when it runs.\n\n"
        "Run program: starts a program with its arguments, as the account named (or the service's), within the "
        "time limit set; it succeeds when the program ends with the exit code given.\n"
        "End process: ends the running programs named.\n"
        "Restart, Shutdown: restarts or powers off the computer, after the delay set.\n"
        "Hibernate, Standby: puts the computer to sleep.\n"
        "Wake up Computer: sets the time at which the computer wakes from standby or hibernation.\n\n"
        "Runs: how many runs of its job the task takes part in, every time or a number of times; after the last "
        "it is switched off. Start and Expire limit the time in which it takes part.");
    return shape;
}

} // namespace

// finishSetup is called only after all five pages have been added.
DialogTask::DialogTask(QWidget *parent) : ItemDialog(taskShape(), parent)
{
    addPage(makeRunProgramPage());
    addPage(makeEndSessionPage());
    addPage(makeNoSettingsPage());
    addPage(makeWakeUpPage());
    addPage(makeEndProcessPage());
    finishSetup();
}

QWidget *DialogTask::makeRunProgramPage()
{
    auto *page = new QWidget(this);
    // This object name is the page name that loadPage, writePage and the problem check compare
    // with.
    page->setObjectName(QStringLiteral("RunProgram"));
    auto *form = new QFormLayout(page);

    m_path = lineEdit(QStringLiteral("lineEditRunProgPath"), tr("Program path"), page);
    auto *browsePath = new QToolButton(page);
    browsePath->setObjectName(QStringLiteral("toolButtonBrowseProgram"));
    browsePath->setText(QStringLiteral("\u2026"));
    ControlText::describe(browsePath, tr("Choose the program"));
    connect(browsePath, &QToolButton::clicked, this, &DialogTask::browseProgram);
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(m_path, 1);
    pathRow->addWidget(browsePath);
    form->addRow(tr("Program path"), pathRow);
    // The check reports only while RunProgram is the page of the chosen kind, so an empty path
    // left under another kind gives no message. The path is judged after CommandLine::unquote, so
    // text that unquote reduces to nothing counts as empty.
    form->addRow(QString(), problems()->add(
                                m_path,
                                [this] {
                                    return pageOf(currentKind()) == QLatin1String("RunProgram") &&
                                                   CommandLine::unquote(m_path->text()).isEmpty()
                                               ? tr("Enter the program to run.")
                                               : QString();
                                },
                                page));
    // problems() is the context object, so this connection lives no longer than it does.
    connect(m_path, &QLineEdit::textChanged, problems(), [this] { problems()->reveal(m_path); });

    m_args = lineEdit(QStringLiteral("lineEditRunProgArgs"), tr("Arguments"), page);
    m_args->setPlaceholderText(tr("Optional"));
    form->addRow(tr("Arguments"), m_args);
    // Preview filled by refresh; it stays hidden while there are no arguments.
    m_argsPreview = new ElidedLabel(page);
    m_argsPreview->setObjectName(QStringLiteral("labelArgumentsPreview"));
    m_argsPreview->setStyleSheet(QStringLiteral("color:#666"));
    form->addRow(QString(), m_argsPreview);

    m_workDir = lineEdit(QStringLiteral("lineEditRunProgWDir"), tr("Working dir"), page);
    m_workDir->setPlaceholderText(tr("Optional"));
    auto *browseDir = new QToolButton(page);
    browseDir->setObjectName(QStringLiteral("toolButtonBrowseFolder"));
    browseDir->setText(QStringLiteral("\u2026"));
    ControlText::describe(browseDir, tr("Choose the working folder"));
    connect(browseDir, &QToolButton::clicked, this, &DialogTask::browseFolder);
    auto *dirRow = new QHBoxLayout;
    dirRow->addWidget(m_workDir, 1);
    dirRow->addWidget(browseDir);
    form->addRow(tr("Working dir"), dirRow);

    m_successCode = new QSpinBox(page);
    m_successCode->setObjectName(QStringLiteral("spinBoxReturnSuccess"));
    m_successCode->setRange(-99999, 99999);
    ControlText::describe(m_successCode, tr("Return Code (Success)"));
    form->addRow(tr("Return Code (Success)"), m_successCode);

    m_runAs = lineEdit(QStringLiteral("lineEditRunAs"), tr("Run as"), page);
    // Sets the placeholder to the generic account text until an account name is supplied.
    setServiceAccount(QString());
    form->addRow(tr("Run as"), m_runAs);

    m_timeLimitValue = new QSpinBox(page);
    m_timeLimitValue->setObjectName(QStringLiteral("spinBoxTimeLimitValue"));
    m_timeLimitValue->setRange(0, 99999);
    // At 0 the box shows No limit instead of the number; 0 is also what refresh and writePage
    // treat as no limit.
    m_timeLimitValue->setSpecialValueText(tr("No limit"));
    ControlText::describe(m_timeLimitValue, tr("Stop after"));
    // Starts on Minutes, as every timeUnitBox does.
    m_timeLimitUnit = DialogParts::timeUnitBox(QStringLiteral("comboBoxTimeLimitUnit"), page);
    ControlText::describe(m_timeLimitUnit, tr("Unit of the time limit"));
    auto *limitRow = new QHBoxLayout;
    limitRow->addWidget(m_timeLimitValue);
    limitRow->addWidget(m_timeLimitUnit);
    limitRow->addStretch(1);
    form->addRow(tr("Stop after"), limitRow);
    return page;
}

QWidget *DialogTask::makeEndSessionPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("EndSession"));
    auto *layout = new QVBoxLayout(page);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(tr("Add a time delay of"), page));
    m_delay = new QSpinBox(page);
    m_delay->setObjectName(QStringLiteral("spinBoxShutdownDelay"));
    // Delay in whole seconds, 0 to 999.
    m_delay->setRange(0, 999);
    ControlText::describe(m_delay, tr("Delay in seconds"));
    row->addWidget(m_delay);
    row->addWidget(new QLabel(tr("Seconds"), page));
    row->addStretch(1);
    layout->addLayout(row);
    auto *warning = new QLabel(tr("The service asks the login manager to power off or restart the computer once "
                                  "the delay has passed. Programs still running are then ended as at any "
                                  "shutdown: unsaved work in them is lost."),
                               page);
    warning->setObjectName(QStringLiteral("labelEndSessionWarning"));
    // Word wrap lets the long warning fit the page width.
    warning->setWordWrap(true);
    layout->addWidget(warning);
    layout->addStretch(1);
    return page;
}

QWidget *DialogTask::makeNoSettingsPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("NoSettings"));
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(tr("No options available for this task"), page));
    layout->addStretch(1);
    return page;
}

QWidget *DialogTask::makeWakeUpPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("WakeUp"));
    auto *form = new QFormLayout(page);
    // Starts at DialogClock's time of day, so a test clock fixes the initial value.
    m_wakeUpTime = new QTimeEdit(DialogClock::now().time(), page);
    m_wakeUpTime->setObjectName(QStringLiteral("timeEditWakeUp"));
    m_wakeUpTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    ControlText::describe(m_wakeUpTime, tr("Set wake up time"));
    form->addRow(tr("Set wake up time"), m_wakeUpTime);
    return page;
}

QWidget *DialogTask::makeEndProcessPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("EndProcess"));
    auto *form = new QFormLayout(page);
    m_processNames = lineEdit(QStringLiteral("lineEditEndProcess"), tr("Process name(s)"), page);
    // The picker appends chosen names to this field and stays disabled until setProcessNames gives
    // it a non-empty list.
    m_processPicker = DialogParts::processPicker(QStringLiteral("pushButtonPickProcess"), m_processNames, page);
    auto *row = new QHBoxLayout;
    row->addWidget(m_processNames, 1);
    row->addWidget(m_processPicker);
    form->addRow(tr("Process name(s)"), row);
    form->addRow(QString(),
                 problems()->add(
                     m_processNames,
                     [this] {
                         // Because the text is split on '/' with empty parts dropped, a field
                         // holding only slashes, such as //, counts as empty, while a//b holds two
                         // names.
                         return pageOf(currentKind()) == QLatin1String("EndProcess") &&
                                        m_processNames->text().split(QLatin1Char('/'), Qt::SkipEmptyParts).isEmpty()
                                    ? tr("Enter at least one process name.")
                                    : QString();
                     },
                     page));
    // As with the path, each edit reveals this field's problem.
    connect(m_processNames, &QLineEdit::textChanged, problems(), [this] { problems()->reveal(m_processNames); });
    auto *hint = new QLabel(
        tr("(Use '/' separation for multiple processes)") + QLatin1Char(' ') + DialogParts::processNameHint(), page);
    hint->setWordWrap(true);
    form->addRow(hint);
    return page;
}

void DialogTask::setProcessNames(const QStringList &names)
{
    // An empty list disables the picker and gives the reason in its tooltip.
    DialogParts::setPickerNames(m_processPicker, names);
}

void DialogTask::setServiceAccount(const QString &account)
{
    // An empty account falls back to the generic text, so the field always has a hint.
    m_runAs->setPlaceholderText(account.isEmpty() ? tr("the service's account") : account);
}

void DialogTask::browseProgram()
{
    // Cancelling returns an empty string, which leaves the field as it was; the current text sets
    // where the file dialog opens.
    const QString path = QFileDialog::getOpenFileName(this, tr("Choose the program"), m_path->text());
    if (!path.isEmpty())
        m_path->setText(path);
}

void DialogTask::browseFolder()
{
    const QString path = QFileDialog::getExistingDirectory(this, tr("Choose the working folder"), m_workDir->text());
    if (!path.isEmpty())
        m_workDir->setText(path);
}

QStringList DialogTask::pageKeys() const
{
    // Concatenates all four lists: ten keys in all.
    return RunProgramKeys + EndSessionKeys + WakeUpKeys + EndProcessKeys;
}

// The unnamed first parameter is not used, and a page name that matches none of the four branches
// changes nothing. Spin box values go through LoadedValue with the field's label and the notes
// list.
void DialogTask::loadPage(const QString &, const QString &page, const QVariantMap &map, QStringList &notes)
{
    if (page == QLatin1String("RunProgram")) {
        m_path->setText(ItemFields::text(map, QStringLiteral("Path")));
        m_args->setText(ItemFields::text(map, QStringLiteral("Args")));
        m_workDir->setText(ItemFields::text(map, QStringLiteral("WDir")));
        LoadedValue::setSpinBox(m_successCode, ItemFields::integer(map, QStringLiteral("RetS")),
                                tr("Return Code (Success)"), notes);
        m_runAs->setText(ItemFields::text(map, QStringLiteral("RunAs")));
        LoadedValue::setSpinBox(m_timeLimitValue, ItemFields::integer(map, QStringLiteral("TimeLimitValue")),
                                tr("Stop after"), notes);
        // Without a limit the unit stays at its default; with one, a missing unit means
        // seconds, as the service reads it.
        if (map.contains(QStringLiteral("TimeLimitValue")) || map.contains(QStringLiteral("TimeLimitUnit")))
            m_timeLimitUnit->setCurrentIndex(qBound(0, ItemFields::integer(map, QStringLiteral("TimeLimitUnit")), 2));
    } else if (page == QLatin1String("EndSession")) {
        LoadedValue::setSpinBox(m_delay, ItemFields::integer(map, QStringLiteral("Delay")), tr("Delay"), notes);
    } else if (page == QLatin1String("WakeUp")) {
        // Only a time of day is kept for WakeUp.
        m_wakeUpTime->setTime(ItemFields::time(map, QStringLiteral("WakeUpTime")));
    } else if (page == QLatin1String("EndProcess")) {
        m_processNames->setText(ItemFields::text(map, QStringLiteral("ProcessName")));
    }
}

// Writes only the keys of the given page into map; the unnamed first parameter is unused.
void DialogTask::writePage(const QString &, const QString &page, QVariantMap &map) const
{
    if (page == QLatin1String("RunProgram")) {
        map.insert(QStringLiteral("Path"), m_path->text());
        map.insert(QStringLiteral("Args"), m_args->text());
        map.insert(QStringLiteral("WDir"), m_workDir->text());
        // Path, arguments, folder and success code are always written for RunProgram, even when
        // they are empty.
        map.insert(QStringLiteral("RetS"), m_successCode->value());
        // The optional fields stay away while unused, as older documents have them.
        const QString account = m_runAs->text().trimmed();
        // Whitespace-only input counts as none. A RunAs that was loaded is written back as an
        // empty string when cleared, rather than dropped.
        if (!account.isEmpty() || loaded().contains(QStringLiteral("RunAs")))
            map.insert(QStringLiteral("RunAs"), account);
        // Value and unit are written together. A limit of 0 is still written, with the unit index,
        // if the loaded item held a TimeLimitValue; a loaded TimeLimitUnit on its own does not
        // count.
        if (m_timeLimitValue->value() > 0 || loaded().contains(QStringLiteral("TimeLimitValue"))) {
            map.insert(QStringLiteral("TimeLimitValue"), m_timeLimitValue->value());
            map.insert(QStringLiteral("TimeLimitUnit"), m_timeLimitUnit->currentIndex());
        }
    } else if (page == QLatin1String("EndSession")) {
        map.insert(QStringLiteral("Delay"), m_delay->value());
    } else if (page == QLatin1String("WakeUp")) {
        map.insert(QStringLiteral("WakeUpTime"), m_wakeUpTime->time());
    } else if (page == QLatin1String("EndProcess")) {
        // The text is stored as one string, with '/' still between the names.
        map.insert(QStringLiteral("ProcessName"), m_processNames->text());
    }
}

QString DialogTask::argumentsPreview() const
{
    // Splits the text with CommandLine::splitArguments and wraps each part in a pair of marks, so
    // an argument holding spaces reads as one unit and an empty argument still shows.
    const QStringList arguments = CommandLine::splitArguments(m_args->text());
    QStringList shown;
    for (const QString &argument : arguments)
        shown << QChar(0x2039) + argument + QChar(0x203a);
    // No arguments give an empty string, which refresh uses to hide the label.
    return shown.join(QLatin1Char(' '));
}

void DialogTask::refresh()
{
    const QString preview = argumentsPreview();
    m_argsPreview->setFullText(preview.isEmpty() ? QString()
                                                 : tr("Arguments as the program gets them: %1").arg(preview));
    m_argsPreview->setVisible(!preview.isEmpty());
    // The unit means nothing while there is no limit.
    const bool limited = m_timeLimitValue->value() > 0;
    // At 0 the unit box is disabled, and its tooltip and accessible description say to choose a
    // limit first; once there is a limit, the description is cleared.
    m_timeLimitUnit->setEnabled(limited);
    const QString unitText = tr("Unit of the time limit");
    const QString why = tr("Choose a time limit first.");
    m_timeLimitUnit->setToolTip(limited ? unitText : unitText + QLatin1Char('\n') + why);
    m_timeLimitUnit->setAccessibleDescription(limited ? QString() : why);
}
