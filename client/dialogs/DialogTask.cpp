#include "dialogs/DialogTask.h"

#include "dialogs/DialogParts.h"
#include "dialogs/LoadedValue.h"
#include "dialogs/UsePeriodBox.h"
#include "mainwindow/ItemFields.h"
#include "mainwindow/TypeInfo.h"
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

const QStringList RunProgramKeys{"Path", "Args", "WDir", "RetS", "RunAs", "TimeLimitValue", "TimeLimitUnit"};
const QStringList EndSessionKeys{"Delay"};
const QStringList WakeUpKeys{"WakeUpTime"};
const QStringList EndProcessKeys{"ProcessName"};

QLineEdit *lineEdit(const QString &name, const QString &description, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setValidator(DialogParts::printableValidator(edit));
    DialogParts::describe(edit, description);
    return edit;
}

} // namespace

DialogTask::DialogTask(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DialogTask"));
    setWindowTitle(tr("Task Settings"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(makeHeader());
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("stackedWidget"));
    m_pages->addWidget(makeRunProgramPage());
    m_pages->addWidget(makeEndSessionPage());
    m_pages->addWidget(makeNoSettingsPage());
    m_pages->addWidget(makeWakeUpPage());
    m_pages->addWidget(makeEndProcessPage());
    layout->addWidget(m_pages, 1);
    m_usePeriod = new UsePeriodBox(99, QStringLiteral("Begin"), this);
    layout->addWidget(m_usePeriod);
    m_problem = DialogParts::problemLabel(this);
    layout->addWidget(m_problem);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_apply = new QPushButton(tr("Apply"), this);
    m_apply->setObjectName(QStringLiteral("pushButtonSubmit"));
    m_apply->setDefault(true);
    DialogParts::describe(m_apply, tr("Apply"));
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("pushButtonCancel"));
    DialogParts::describe(m_cancel, tr("Cancel"));
    buttons->addWidget(m_apply);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    connect(m_apply, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    for (QLineEdit *edit : {m_path, m_args, m_workDir, m_processNames})
        connect(edit, &QLineEdit::textChanged, this, &DialogTask::updateState);
    connect(m_usePeriod, &UsePeriodBox::changed, this, &DialogTask::updateState);
    connect(m_mode, &QComboBox::currentIndexChanged, this, &DialogTask::indexChanged);

    m_enabled->setChecked(true);
    indexChanged(0);
    resize(sizeHint().expandedTo(QSize(560, 0)));
}

QWidget *DialogTask::makeHeader()
{
    auto *box = new QWidget(this);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(DialogParts::header(tr("Task Settings"), QStringLiteral(":/img/tasks/run-file.svg"), box));
    auto *row = new QHBoxLayout;
    m_mode = new QComboBox(box);
    m_mode->setObjectName(QStringLiteral("comboBoxMode"));
    m_mode->setIconSize(QSize(24, 24));
    const TypeInfo types;
    for (const TypeEntry &entry : types.tasks())
        m_mode->addItem(TypeInfo::icon(entry.icon), entry.name, entry.key);
    DialogParts::describe(m_mode, tr("Kind of task"));
    m_enabled = new QCheckBox(tr("Enabled"), box);
    m_enabled->setObjectName(QStringLiteral("checkBoxEnabled"));
    DialogParts::describe(m_enabled, tr("Enabled"));
    row->addWidget(m_mode, 1);
    row->addWidget(m_enabled);
    layout->addLayout(row);
    return box;
}

QWidget *DialogTask::makeRunProgramPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("RunProgram"));
    auto *form = new QFormLayout(page);

    m_path = lineEdit(QStringLiteral("lineEditRunProgPath"), tr("Program path"), page);
    auto *browsePath = new QToolButton(page);
    browsePath->setObjectName(QStringLiteral("toolButtonBrowseProgram"));
    browsePath->setText(QStringLiteral("\u2026"));
    DialogParts::describe(browsePath, tr("Choose the program"));
    connect(browsePath, &QToolButton::clicked, this, &DialogTask::browseProgram);
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(m_path, 1);
    pathRow->addWidget(browsePath);
    form->addRow(tr("Program path"), pathRow);

    m_args = lineEdit(QStringLiteral("lineEditRunProgArgs"), tr("Arguments"), page);
    m_args->setPlaceholderText(tr("Optional"));
    form->addRow(tr("Arguments"), m_args);
    m_argsPreview = new QLabel(page);
    m_argsPreview->setObjectName(QStringLiteral("labelArgumentsPreview"));
    m_argsPreview->setWordWrap(true);
    m_argsPreview->setStyleSheet(QStringLiteral("color:#666"));
    form->addRow(QString(), m_argsPreview);

    m_workDir = lineEdit(QStringLiteral("lineEditRunProgWDir"), tr("Working dir"), page);
    m_workDir->setPlaceholderText(tr("Optional"));
    auto *browseDir = new QToolButton(page);
    browseDir->setObjectName(QStringLiteral("toolButtonBrowseFolder"));
    browseDir->setText(QStringLiteral("\u2026"));
    DialogParts::describe(browseDir, tr("Choose the working folder"));
    connect(browseDir, &QToolButton::clicked, this, &DialogTask::browseFolder);
    auto *dirRow = new QHBoxLayout;
    dirRow->addWidget(m_workDir, 1);
    dirRow->addWidget(browseDir);
    form->addRow(tr("Working dir"), dirRow);

    m_successCode = new QSpinBox(page);
    m_successCode->setObjectName(QStringLiteral("spinBoxReturnSuccess"));
    m_successCode->setRange(-99999, 99999);
    DialogParts::describe(m_successCode, tr("Return Code (Success)"));
    form->addRow(tr("Return Code (Success)"), m_successCode);

    m_runAs = lineEdit(QStringLiteral("lineEditRunAs"), tr("Run as"), page);
    setServiceAccount(QString());
    form->addRow(tr("Run as"), m_runAs);

    m_timeLimitValue = new QSpinBox(page);
    m_timeLimitValue->setObjectName(QStringLiteral("spinBoxTimeLimitValue"));
    m_timeLimitValue->setRange(0, 99999);
    m_timeLimitValue->setSpecialValueText(tr("No limit"));
    DialogParts::describe(m_timeLimitValue, tr("Stop after"));
    m_timeLimitUnit = DialogParts::timeUnitBox(QStringLiteral("comboBoxTimeLimitUnit"), page);
    DialogParts::describe(m_timeLimitUnit, tr("Unit"));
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
    m_delay->setRange(0, 999);
    DialogParts::describe(m_delay, tr("Delay in seconds"));
    row->addWidget(m_delay);
    row->addWidget(new QLabel(tr("Seconds"), page));
    row->addStretch(1);
    layout->addLayout(row);
    auto *warning = new QLabel(tr("The service asks the login manager to power off or restart the computer once "
                                  "the delay has passed. Programs still running are then ended as at any "
                                  "shutdown: unsaved work in them is lost."),
                               page);
    warning->setObjectName(QStringLiteral("labelEndSessionWarning"));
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
    m_wakeUpTime = new QTimeEdit(QTime::currentTime(), page);
    m_wakeUpTime->setObjectName(QStringLiteral("timeEditWakeUp"));
    m_wakeUpTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    DialogParts::describe(m_wakeUpTime, tr("Set wake up time"));
    form->addRow(tr("Set wake up time"), m_wakeUpTime);
    return page;
}

QWidget *DialogTask::makeEndProcessPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("EndProcess"));
    auto *form = new QFormLayout(page);
    m_processNames = lineEdit(QStringLiteral("lineEditEndProcess"), tr("Process name(s)"), page);
    m_processPicker = DialogParts::processPicker(QStringLiteral("pushButtonPickProcess"), m_processNames, page);
    auto *row = new QHBoxLayout;
    row->addWidget(m_processNames, 1);
    row->addWidget(m_processPicker);
    form->addRow(tr("Process name(s)"), row);
    auto *hint = new QLabel(
        tr("(Use '/' separation for multiple processes)") + QLatin1Char(' ') + DialogParts::processNameHint(), page);
    hint->setWordWrap(true);
    form->addRow(hint);
    return page;
}

void DialogTask::setProcessNames(const QStringList &names)
{
    DialogParts::setPickerNames(m_processPicker, names);
}

void DialogTask::setServiceAccount(const QString &account)
{
    m_runAs->setPlaceholderText(account.isEmpty() ? tr("the service's account") : account);
}

QString DialogTask::currentKind() const
{
    return m_mode->currentData().toString();
}

void DialogTask::indexChanged(int)
{
    // The delay is kept: it means the same for a restart and a shutdown.
    const TypeEntry entry = TypeInfo().taskEntry(currentKind());
    if (auto *page = m_pages->findChild<QWidget *>(entry.pageName(), Qt::FindDirectChildrenOnly))
        m_pages->setCurrentWidget(page);
    updateState();
}

void DialogTask::browseProgram()
{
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

bool DialogTask::setMap(const QVariantMap &map)
{
    const int index = m_mode->findData(ItemFields::text(map, QStringLiteral("Type")), Qt::UserRole,
                                       Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        return false;
    m_loaded = map;
    m_loadNotes.clear();
    m_mode->setCurrentIndex(index);
    const QString page = TypeInfo().taskEntry(currentKind()).pageName();
    if (page == QLatin1String("RunProgram")) {
        m_path->setText(ItemFields::text(map, QStringLiteral("Path")));
        m_args->setText(ItemFields::text(map, QStringLiteral("Args")));
        m_workDir->setText(ItemFields::text(map, QStringLiteral("WDir")));
        LoadedValue::setSpinBox(m_successCode, ItemFields::integer(map, QStringLiteral("RetS")),
                                tr("Return Code (Success)"), m_loadNotes);
        m_runAs->setText(ItemFields::text(map, QStringLiteral("RunAs")));
        LoadedValue::setSpinBox(m_timeLimitValue, ItemFields::integer(map, QStringLiteral("TimeLimitValue")),
                                tr("Stop after"), m_loadNotes);
        m_timeLimitUnit->setCurrentIndex(qBound(0, ItemFields::integer(map, QStringLiteral("TimeLimitUnit")), 2));
    } else if (page == QLatin1String("EndSession")) {
        LoadedValue::setSpinBox(m_delay, ItemFields::integer(map, QStringLiteral("Delay")), tr("Delay"), m_loadNotes);
    } else if (page == QLatin1String("WakeUp")) {
        m_wakeUpTime->setTime(ItemFields::time(map, QStringLiteral("WakeUpTime")));
    } else if (page == QLatin1String("EndProcess")) {
        m_processNames->setText(ItemFields::text(map, QStringLiteral("ProcessName")));
    }
    m_enabled->setChecked(ItemFields::truth(map, QStringLiteral("Enabled")));
    m_usePeriod->load(map, m_loadNotes);
    updateState();
    return true;
}

QVariantMap DialogTask::map() const
{
    QVariantMap map = m_loaded;
    for (const QStringList *keys : {&RunProgramKeys, &EndSessionKeys, &WakeUpKeys, &EndProcessKeys}) {
        for (const QString &key : *keys)
            map.remove(key);
    }
    const QString kind = currentKind();
    map.insert(QStringLiteral("Type"), kind);
    if (kind.isEmpty())
        return map;
    const QString page = TypeInfo().taskEntry(kind).pageName();
    if (page == QLatin1String("RunProgram")) {
        map.insert(QStringLiteral("Path"), m_path->text());
        map.insert(QStringLiteral("Args"), m_args->text());
        map.insert(QStringLiteral("WDir"), m_workDir->text());
        map.insert(QStringLiteral("RetS"), m_successCode->value());
        // The optional fields stay away while unused, as older documents have them.
        const QString account = m_runAs->text().trimmed();
        if (!account.isEmpty() || m_loaded.contains(QStringLiteral("RunAs")))
            map.insert(QStringLiteral("RunAs"), account);
        if (m_timeLimitValue->value() > 0 || m_loaded.contains(QStringLiteral("TimeLimitValue"))) {
            map.insert(QStringLiteral("TimeLimitValue"), m_timeLimitValue->value());
            map.insert(QStringLiteral("TimeLimitUnit"), m_timeLimitUnit->currentIndex());
        }
    } else if (page == QLatin1String("EndSession")) {
        map.insert(QStringLiteral("Delay"), m_delay->value());
    } else if (page == QLatin1String("WakeUp")) {
        map.insert(QStringLiteral("WakeUpTime"), m_wakeUpTime->time());
    } else if (page == QLatin1String("EndProcess")) {
        map.insert(QStringLiteral("ProcessName"), m_processNames->text());
    }
    map.insert(QStringLiteral("Enabled"), m_enabled->isChecked());
    m_usePeriod->write(map);
    return map;
}

QString DialogTask::argumentsPreview() const
{
    const QStringList arguments = CommandLine::splitArguments(m_args->text());
    QStringList shown;
    for (const QString &argument : arguments)
        shown << QChar(0x2039) + argument + QChar(0x203a);
    return shown.join(QLatin1Char(' '));
}

QString DialogTask::problem() const
{
    const QString page = TypeInfo().taskEntry(currentKind()).pageName();
    if (page == QLatin1String("RunProgram") && CommandLine::unquote(m_path->text()).isEmpty())
        return tr("Enter the program to run.");
    if (page == QLatin1String("EndProcess") &&
        m_processNames->text().split(QLatin1Char('/'), Qt::SkipEmptyParts).isEmpty())
        return tr("Enter at least one process name.");
    return m_usePeriod->problem();
}

QString DialogTask::notes() const
{
    return m_loadNotes.join(QLatin1Char('\n'));
}

void DialogTask::updateState()
{
    if (!m_apply)
        return;
    const QString problem = this->problem();
    m_apply->setEnabled(problem.isEmpty());
    const QString notes = this->notes();
    m_problem->setText(problem.isEmpty() ? notes : problem + (notes.isEmpty() ? QString() : QLatin1Char('\n') + notes));
    m_problem->setVisible(!m_problem->text().isEmpty());
    const QString preview = argumentsPreview();
    m_argsPreview->setText(preview.isEmpty() ? QString() : tr("Arguments as the program gets them: %1").arg(preview));
    m_argsPreview->setVisible(!preview.isEmpty());
}
