/*
 * Edits the service's settings in a modal dialog that deletes itself on close. build() makes the
 * controls once, and load() fills them from a SettingsResponse and records each value as shown.
 * change() compares the controls with those records and fills a SettingsChange with only what
 * differs; Submit checks that change and hands it to the sender given at construction. A control
 * whose setting the loaded response lacks stays disabled and is never sent. retranslate() sets
 * texts that depend on loaded state, so it runs again after load() and after the password is
 * removed.
 */
#include "dialogs/ServerSettings.h"

#include "desktop/ControlText.h"
#include "protocol/HistoryLimits.h"
#include "protocol/LogRetention.h"
#include "protocol/MetricsFilePath.h"
#include "protocol/PasswordDigest.h"
#include "protocol/TcpPort.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

namespace {

// The service counts any positive figure; a spin box holds an int, which still reaches
// past 2 Tbit/s.
constexpr int kBandwidthMin = 1;
// These two make the bandwidth box's range. load() clamps the 64-bit value from the service into
// it, so 0 shows as 1 and anything above int's maximum shows as that maximum.
constexpr int kBandwidthMax = std::numeric_limits<int>::max();

} // namespace

// The sender is stored for Submit. An empty one makes Submit warn that nothing was sent and keep
// the dialog open.
ServerSettings::ServerSettings(QWidget *parent, Sender sender) : QDialog(parent), m_sender(std::move(sender))
{
    // WA_DeleteOnClose makes the dialog free itself once closed, so a caller must not hold its
    // pointer past that.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    build();
    retranslate();
    // connectSlotsByName links the on_<objectName>_<signal> slots below, so the object names given
    // in build() must stay as they are. Renaming "pushButtonSubmit" or "toolButtonClearPassword"
    // would unhook Submit or Remove password without any error.
    QMetaObject::connectSlotsByName(this);
}

void ServerSettings::build()
{
    m_groupRemote = new QGroupBox(this);
    m_groupRemote->setObjectName(QStringLiteral("groupBoxAllowRemote"));
    m_groupRemote->setCheckable(true);
    // The checkable group box is the remote access switch itself. Unchecking it disables every
    // control inside it, and its toggled signal updates the no-password warning.
    m_groupRemote->setChecked(false);
    m_labelPort = new QLabel(m_groupRemote);
    m_spinPort = new QSpinBox(m_groupRemote);
    m_spinPort->setObjectName(QStringLiteral("spinBoxPort"));
    // The port range comes from TcpPort. CorrectToNearestValue turns a typed number outside it
    // into the nearest bound instead of the last valid value.
    m_spinPort->setRange(TcpPort::LowestSettable, TcpPort::Highest);
    m_spinPort->setValue(TcpPort::Default);
    m_spinPort->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    m_labelPortNote = new QLabel(m_groupRemote);
    m_labelPassword = new QLabel(m_groupRemote);
    m_password = new QLineEdit(m_groupRemote);
    m_password->setObjectName(QStringLiteral("lineEditPassword"));
    // The field starts masked. The Show tool button switches its echo mode through the lambda
    // connected at the end of build().
    m_password->setEchoMode(QLineEdit::Password);
    m_showPassword = new QToolButton(m_groupRemote);
    m_showPassword->setObjectName(QStringLiteral("toolButtonShowPassword"));
    m_showPassword->setCheckable(true);
    m_showPassword->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_clearPassword = new QToolButton(m_groupRemote);
    m_clearPassword->setObjectName(QStringLiteral("toolButtonClearPassword"));
    m_clearPassword->setIcon(QIcon(QStringLiteral(":/img/close-small.svg")));
    m_labelPasswordHint = new QLabel(m_groupRemote);
    m_labelPasswordHint->setWordWrap(true);
    m_labelNoPassword = new QLabel(m_groupRemote);
    m_labelNoPassword->setObjectName(QStringLiteral("labelNoPassword"));
    m_labelNoPassword->setWordWrap(true);
    // The first retranslate() call in the constructor reaches updatePasswordNote(), which hides
    // this warning until remote access is on and no password would be left.
    m_labelNoPassword->setStyleSheet(QStringLiteral("color:#b00000"));

    auto *remote = new QGridLayout(m_groupRemote);
    remote->addWidget(m_labelPort, 0, 0);
    remote->addWidget(m_spinPort, 0, 1);
    remote->addWidget(m_labelPortNote, 0, 2);
    remote->addWidget(m_labelPassword, 1, 0);
    auto *passwordRow = new QHBoxLayout;
    passwordRow->addWidget(m_password);
    passwordRow->addWidget(m_showPassword);
    passwordRow->addWidget(m_clearPassword);
    // The password field and its two buttons share one cell, spanning the port and note columns.
    remote->addLayout(passwordRow, 1, 1, 1, 2);
    remote->addWidget(m_labelPasswordHint, 2, 0, 1, 3);
    remote->addWidget(m_labelNoPassword, 3, 0, 1, 3);

    m_groupNetwork = new QGroupBox(this);
    m_labelBandwidth = new QLabel(m_groupNetwork);
    m_spinBandwidth = new QSpinBox(m_groupNetwork);
    m_spinBandwidth->setObjectName(QStringLiteral("spinBoxBandwidth"));
    m_spinBandwidth->setRange(kBandwidthMin, kBandwidthMax);
    m_spinBandwidth->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    // Disabled until load() learns that the service knows a bandwidth. The keep-logs, history and
    // metrics controls below wait for load() in the same way.
    m_spinBandwidth->setEnabled(false);
    m_labelBandwidthNote = new QLabel(m_groupNetwork);
    m_labelBandwidthNote->setWordWrap(true);
    auto *network = new QGridLayout(m_groupNetwork);
    network->addWidget(m_labelBandwidth, 0, 0);
    network->addWidget(m_spinBandwidth, 0, 1);
    network->addWidget(m_labelBandwidthNote, 1, 0, 1, 2);

    m_groupLogging = new QGroupBox(this);
    m_clearLog = new QPushButton(m_groupLogging);
    m_clearLog->setObjectName(QStringLiteral("pushButtonClearLogFile"));
    // A checkable button, so clearing the log is a state that change() reads, not an action taken
    // at once. Turning it on asks for confirmation in confirmClearLog().
    m_clearLog->setCheckable(true);
    m_debug = new QCheckBox(m_groupLogging);
    m_debug->setObjectName(QStringLiteral("checkBoxDebug"));
    m_debug->setEnabled(false);
    m_labelKeepLogs = new QLabel(m_groupLogging);
    m_spinKeepLogs = new QSpinBox(m_groupLogging);
    m_spinKeepLogs->setObjectName(QStringLiteral("spinBoxKeepLogs"));
    // The minimum, LogRetention::Forever, shows as "forever" through the special value text set in
    // retranslate().
    m_spinKeepLogs->setRange(LogRetention::Forever, LogRetention::MaxDays);
    m_spinKeepLogs->setValue(LogRetention::DefaultDays);
    m_spinKeepLogs->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    m_spinKeepLogs->setEnabled(false);
    m_labelKeepLogs->setBuddy(m_spinKeepLogs);
    auto *logging = new QGridLayout(m_groupLogging);
    logging->addWidget(m_labelKeepLogs, 0, 0);
    logging->addWidget(m_spinKeepLogs, 0, 1);
    logging->addWidget(m_clearLog, 1, 0);
    logging->addWidget(m_debug, 1, 1);
    logging->setColumnStretch(2, 1);

    m_groupHistory = new QGroupBox(this);
    m_groupHistory->setObjectName(QStringLiteral("groupBoxHistory"));
    // One helper builds each history limit's label and spin box and passes the label out by
    // reference, so both members get set. Each box starts disabled at its default until load()
    // knows the service's figure.
    const auto limitBox = [this](const char *name, int maximum, int value, QLabel *&label) {
        label = new QLabel(m_groupHistory);
        auto *spin = new QSpinBox(m_groupHistory);
        spin->setObjectName(QLatin1String(name));
        // What the service accepts: zero would be no history at all, which it refuses.
        spin->setRange(1, maximum);
        spin->setValue(value);
        spin->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
        spin->setEnabled(false);
        label->setBuddy(spin);
        return spin;
    };
    m_spinHistoryUses = limitBox("spinBoxHistoryUses", HistoryLimits::MaxUsesPerJob, HistoryLimits::DefaultUsesPerJob,
                                 m_labelHistoryUses);
    m_spinHistoryDays =
        limitBox("spinBoxHistoryDays", HistoryLimits::MaxDays, HistoryLimits::DefaultDays, m_labelHistoryDays);
    m_spinHistoryMegabytes = limitBox("spinBoxHistoryMegabytes", HistoryLimits::MaxMegabytes,
                                      HistoryLimits::DefaultMegabytes, m_labelHistoryMegabytes);
    m_labelHistoryNote = new QLabel(m_groupHistory);
    m_labelHistoryNote->setObjectName(QStringLiteral("labelHistoryNote"));
    m_labelHistoryNote->setWordWrap(true);
    auto *history = new QGridLayout(m_groupHistory);
    history->addWidget(m_labelHistoryUses, 0, 0);
    history->addWidget(m_spinHistoryUses, 0, 1);
    history->addWidget(m_labelHistoryDays, 1, 0);
    history->addWidget(m_spinHistoryDays, 1, 1);
    history->addWidget(m_labelHistoryMegabytes, 2, 0);
    history->addWidget(m_spinHistoryMegabytes, 2, 1);
    history->addWidget(m_labelHistoryNote, 3, 0, 1, 3);
    history->setColumnStretch(2, 1);

    m_groupMetrics = new QGroupBox(this);
    m_groupMetrics->setObjectName(QStringLiteral("groupBoxMetrics"));
    m_labelMetricsFile = new QLabel(m_groupMetrics);
    m_metricsFile = new QLineEdit(m_groupMetrics);
    m_metricsFile->setObjectName(QStringLiteral("lineEditMetricsFile"));
    m_metricsFile->setEnabled(false);
    // The field is capped at MetricsFilePath::MaxLength characters. Whether the path is usable is
    // only checked on Submit.
    m_metricsFile->setMaxLength(int(MetricsFilePath::MaxLength));
    m_labelMetricsFile->setBuddy(m_metricsFile);
    m_labelMetricsNote = new QLabel(m_groupMetrics);
    m_labelMetricsNote->setObjectName(QStringLiteral("labelMetricsNote"));
    m_labelMetricsNote->setWordWrap(true);
    auto *metrics = new QGridLayout(m_groupMetrics);
    metrics->addWidget(m_labelMetricsFile, 0, 0);
    metrics->addWidget(m_metricsFile, 0, 1);
    metrics->addWidget(m_labelMetricsNote, 1, 0, 1, 2);
    metrics->setColumnStretch(1, 1);

    m_submit = new QPushButton(this);
    m_submit->setObjectName(QStringLiteral("pushButtonSubmit"));
    // Submit is the default button, so Enter in a field submits.
    m_submit->setDefault(true);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("pushButtonCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_submit);
    buttons->addWidget(m_cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_groupRemote);
    layout->addWidget(m_groupNetwork);
    layout->addWidget(m_groupLogging);
    layout->addWidget(m_groupHistory);
    layout->addWidget(m_groupMetrics);
    layout->addLayout(buttons);

    // Cancel rejects without sending anything. The clear-log, remote and password signals keep the
    // confirmation and the warning in step with what the user does.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_clearLog, &QPushButton::toggled, this, &ServerSettings::confirmClearLog);
    connect(m_groupRemote, &QGroupBox::toggled, this, &ServerSettings::updatePasswordNote);
    connect(m_password, &QLineEdit::textChanged, this, &ServerSettings::updatePasswordNote);
    // Showing the password only changes how it is drawn. The text, and what change() sends, stay
    // the same.
    connect(m_showPassword, &QToolButton::toggled, this,
            [this](bool shown) { m_password->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password); });
}

void ServerSettings::retranslate()
{
    // Several texts here follow what load() found: whether a password is set, whether bandwidth
    // and log keeping are known, and the loaded history and metrics values. That is why load() and
    // the remove-password slot call this again.
    setWindowTitle(tr("Server Settings"));
    m_groupRemote->setTitle(tr("Allow Remote Access (TCP/IP)"));
    ControlText::describe(m_groupRemote, tr("Allow Remote Access (TCP/IP)"),
                          tr("Serve clients on other computers over TCP/IP; they must give the password."));
    m_labelPort->setText(tr("Set Server Port"));
    m_labelPortNote->setText(tr("(Default: %1)").arg(TcpPort::Default));
    ControlText::describe(
        m_spinPort, tr("Server port"),
        tr("The TCP port the service listens on, %1 to %2.").arg(TcpPort::LowestSettable).arg(TcpPort::Highest));
    m_labelPassword->setText(tr("Password"));
    ControlText::describe(m_password, tr("Password"),
                          m_passwordSet
                              ? tr("A password is set. Type a new one to change it; leave the field empty to keep it.")
                              : tr("The password every TCP/IP client must give."));
    // The service never tells its password, so there is nothing to show in its place.
    m_password->setPlaceholderText(m_passwordSet && !m_passwordRemoved ? tr("unchanged (a password is set)")
                                                                       : tr("no password"));
    m_showPassword->setText(tr("Show"));
    ControlText::describe(m_showPassword, tr("Show password"), tr("Show the password as typed"));
    ControlText::describe(m_clearPassword, tr("Remove password"), tr("Remove the password when submitting"));
    m_clearPassword->setStatusTip(tr("Clear entries"));
    m_labelPasswordHint->setText(tr("Set password in order to prevent unauthorized access."));
    m_groupNetwork->setTitle(tr("Network utilization detection"));
    m_labelBandwidth->setText(tr("Bandwidth adjustment"));
    m_spinBandwidth->setSuffix(QStringLiteral(" ") + tr("kbit/s"));
    ControlText::describe(m_spinBandwidth, tr("Bandwidth adjustment"),
                          tr("The network speed that counts as 100 % use."));
    // Without a known speed the box would show its minimum as if it were the setting.
    m_spinBandwidth->setSpecialValueText(m_bandwidthKnown ? QString() : tr("unknown"));
    m_labelBandwidthNote->setText(m_bandwidthKnown
                                      ? tr("Reducing the bandwidth will increase the deflection.")
                                      : tr("The service knows no network speed; the bandwidth cannot be set."));
    m_groupLogging->setTitle(tr("Logging"));
    m_labelKeepLogs->setText(tr("Keep log files"));
    m_spinKeepLogs->setSuffix(QStringLiteral(" ") + tr("days"));
    m_spinKeepLogs->setSpecialValueText(tr("forever"));
    ControlText::describe(m_spinKeepLogs, tr("Keep log files"),
                          m_keepLogsKnown
                              ? tr("How many days the service keeps its daily log files; older ones are removed. "
                                   "0 keeps them forever.")
                              : tr("This service keeps every daily log file; it has no such setting."));
    m_clearLog->setText(tr("Clear log file"));
    ControlText::describe(m_clearLog, tr("Clear log file"),
                          tr("Empty today's event log of the service when submitting."));
    m_debug->setText(tr("Include debug info"));
    ControlText::describe(m_debug, tr("Include debug info"), tr("The service keeps no debug information."));
    // History counts as kept when load() found any of the three limits. A service that sent none
    // gets the note that it keeps no run history.
    const bool keepsHistory = m_loadedHistoryUses || m_loadedHistoryDays || m_loadedHistoryMegabytes;
    m_groupHistory->setTitle(tr("Run history"));
    m_labelHistoryUses->setText(tr("Uses kept per job"));
    ControlText::describe(
        m_spinHistoryUses, tr("Uses kept per job"),
        tr("How many of each job's newest uses the run history keeps, 1 to %1.").arg(HistoryLimits::MaxUsesPerJob));
    m_labelHistoryDays->setText(tr("Keep uses for"));
    m_spinHistoryDays->setSuffix(QStringLiteral(" ") + tr("days"));
    ControlText::describe(m_spinHistoryDays, tr("Days the run history keeps"),
                          tr("Uses older than this many days are removed, 1 to %1.").arg(HistoryLimits::MaxDays));
    m_labelHistoryMegabytes->setText(tr("Largest size"));
    m_spinHistoryMegabytes->setSuffix(QStringLiteral(" ") + tr("MB"));
    ControlText::describe(
        m_spinHistoryMegabytes, tr("Largest size of the run history"),
        tr("Above this size the oldest uses are removed first, 1 to %1 MB.").arg(HistoryLimits::MaxMegabytes));
    m_labelHistoryNote->setText(keepsHistory ? tr("Whichever bound is reached first removes the oldest uses.")
                                             : tr("This service keeps no run history; a newer version of the "
                                                  "service records every run."));
    m_groupMetrics->setTitle(tr("Metrics"));
    m_labelMetricsFile->setText(tr("Metrics file"));
    m_metricsFile->setPlaceholderText(tr("off"));
    ControlText::describe(m_metricsFile, tr("Metrics file"),
                          m_loadedMetricsFile
                              ? tr("The absolute path of the file the service writes its metrics to, in the "
                                   "Prometheus text format (e.g. in node_exporter's textfile folder). Leave it "
                                   "empty to write none.")
                              : tr("This service writes no metrics; it has no such setting."));
    m_labelMetricsNote->setText(m_loadedMetricsFile
                                    ? tr("Written after every use and once a minute.")
                                    : tr("This service writes no metrics; a newer version of the service can."));
    m_submit->setText(tr("Submit"));
    ControlText::describe(m_submit, tr("Submit"), tr("Send the changed settings to the service."));
    m_cancel->setText(tr("Cancel"));
    ControlText::describe(m_cancel, tr("Cancel"), tr("Close without changing anything."));
    // Ends with updatePasswordNote(), which translates the warning and shows or hides it for the
    // current remote and password state.
    updatePasswordNote();
}

void ServerSettings::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QDialog::changeEvent(event);
}

void ServerSettings::load(const SettingsResponse &loaded)
{
    const SettingsResponse *settings = &loaded;
    // The whole response is kept because change() compares allowRemoteAccess with the response
    // itself, not with a recorded box state.
    m_loaded = loaded;
    m_groupRemote->setChecked(settings->allowRemoteAccess);
    // A port outside the settable range shows as the nearest bound. m_loadedPort records what the
    // box shows, so that clamped figure is only sent if the user moves it.
    m_spinPort->setValue(qBound(TcpPort::LowestSettable, settings->portTcp, TcpPort::Highest));
    m_loadedPort = m_spinPort->value();
    // A negative bandwidth is how the response says the speed is unknown. The box then stays
    // disabled, and the clamped value 1 sits at the minimum, where the "unknown" special text
    // shows.
    m_bandwidthKnown = settings->bandwidthKbit >= 0;
    m_spinBandwidth->setEnabled(m_bandwidthKnown);
    m_spinBandwidth->setValue(int(qBound(qint64(kBandwidthMin), settings->bandwidthKbit, qint64(kBandwidthMax))));
    m_loadedBandwidth = m_spinBandwidth->value();
    // An absent keepLogDays marks a service without that setting. The box is then disabled, shows
    // the default, and change() never sends it.
    m_keepLogsKnown = settings->keepLogDays.has_value();
    m_spinKeepLogs->setEnabled(m_keepLogsKnown);
    m_spinKeepLogs->setValue(settings->keepLogDays.value_or(LogRetention::DefaultDays));
    m_loadedKeepLogs = m_spinKeepLogs->value();
    loadHistoryLimits(loaded);
    // An empty optional means the service has no metrics setting, and the field stays disabled. An
    // empty string means metrics are off and shows the "off" placeholder.
    m_loadedMetricsFile = loaded.metricsFile;
    m_metricsFile->setEnabled(m_loadedMetricsFile.has_value());
    m_metricsFile->setText(m_loadedMetricsFile.value_or(QString()));
    // Only whether a password is set is loaded, never the password itself. Any earlier removal or
    // typed text is dropped.
    m_passwordSet = settings->passwordSet;
    m_passwordRemoved = false;
    m_password->clear();
    // Called again because its texts follow the state just loaded.
    retranslate();
}

void ServerSettings::loadHistoryLimits(const SettingsResponse &settings)
{
    // Example: a service that sends historyDays 0 shows 1 in the box and records 1. A Submit
    // without touching the box then sends no historyDays.
    const auto load = [](QSpinBox *spin, const std::optional<int> &value, std::optional<int> &loaded) {
        spin->setEnabled(value.has_value());
        if (value)
            spin->setValue(*value);
        // What the box shows, after its bounds: a figure out of them is sent only when changed.
        loaded = value ? std::optional<int>(spin->value()) : std::nullopt;
    };
    load(m_spinHistoryUses, settings.historyUsesPerJob, m_loadedHistoryUses);
    load(m_spinHistoryDays, settings.historyDays, m_loadedHistoryDays);
    load(m_spinHistoryMegabytes, settings.historyMegabytes, m_loadedHistoryMegabytes);
}

SettingsChange ServerSettings::change() const
{
    // A field of the change is set only when its control differs from what load() recorded, so
    // Submit sends only what the user changed.
    SettingsChange change;
    // Bandwidth is compared only when the service knows it; otherwise the box is disabled and its
    // clamped value means nothing.
    if (m_bandwidthKnown && m_spinBandwidth->value() != m_loadedBandwidth)
        change.bandwidthKbit = m_spinBandwidth->value();
    if (m_groupRemote->isChecked() != m_loaded.allowRemoteAccess)
        change.allowRemoteAccess = m_groupRemote->isChecked();
    if (m_spinPort->value() != m_loadedPort)
        change.portTcp = m_spinPort->value();
    // A typed password replaces whatever there was; an empty field keeps it, unless the
    // user removed it.
    if (!m_password->text().isEmpty())
        change.accessHash = PasswordDigest::of(m_password->text());
    else if (m_passwordRemoved && m_passwordSet)
        change.accessHash = QString();
    // A checked clear-log button is always sent; there is no loaded state to compare it with.
    if (m_clearLog->isChecked())
        change.clearLogFile = true;
    // As with bandwidth, a keep-logs value is sent only to a service that reported one.
    if (m_keepLogsKnown && m_spinKeepLogs->value() != m_loadedKeepLogs)
        change.keepLogDays = m_spinKeepLogs->value();
    // A history limit the service did not report has an empty record and is never sent, whatever
    // its box shows.
    const auto limit = [](const QSpinBox *spin, const std::optional<int> &loaded) {
        return loaded && spin->value() != *loaded ? std::optional<int>(spin->value()) : std::nullopt;
    };
    change.historyUsesPerJob = limit(m_spinHistoryUses, m_loadedHistoryUses);
    change.historyDays = limit(m_spinHistoryDays, m_loadedHistoryDays);
    change.historyMegabytes = limit(m_spinHistoryMegabytes, m_loadedHistoryMegabytes);
    // Only a service that reported a metrics path gets one. The text goes as typed, without
    // trimming, and Submit checks it with MetricsFilePath::isSettable first.
    if (m_loadedMetricsFile && m_metricsFile->text() != *m_loadedMetricsFile)
        change.metricsFile = m_metricsFile->text();
    return change;
}

bool ServerSettings::isEmpty(const SettingsChange &change)
{
    // True when no field of the change is set. Submit then closes as accepted without calling the
    // sender.
    return !change.bandwidthKbit && !change.debug && !change.allowRemoteAccess && !change.portTcp &&
           !change.accessHash && !change.clearLogFile && !change.keepLogDays && !change.historyUsesPerJob &&
           !change.historyDays && !change.historyMegabytes && !change.metricsFile;
}

bool ServerSettings::leavesNoPassword() const
{
    // No password would be left when the field is empty and either none was set or the user
    // removed it. A typed password always counts as one.
    return m_password->text().isEmpty() && (m_passwordRemoved || !m_passwordSet);
}

void ServerSettings::updatePasswordNote()
{
    // Remote clients are refused without a password; say so where the user decides.
    const bool warn = m_groupRemote->isChecked() && leavesNoPassword();
    // The text is set on every call, and retranslate() ends by calling this, so the warning
    // follows a language change.
    m_labelNoPassword->setText(tr("Without a password the service refuses every TCP/IP client, this computer's "
                                  "own included; only the local socket still connects. Set a password to allow "
                                  "remote access."));
    // isVisibleTo(this) asks whether the label would show with the dialog, so the test also holds
    // before the dialog is shown. When the label already matches, nothing changes and the dialog
    // keeps its size.
    if (warn == m_labelNoPassword->isVisibleTo(this))
        return;
    m_labelNoPassword->setVisible(warn);
    growToFit();
}

void ServerSettings::growToFit()
{
    // A wrapped label's height depends on its width, which the layout's minimum size does
    // not know of: without help, the dialog would keep its size and the rows overlap.
    if (!isVisible())
        return;
    // activate() makes the layout take the label's new visibility into account before its height
    // is asked for.
    layout()->activate();
    // With word-wrapped labels the layout reports height-for-width, so the height needed at the
    // current width is used. The dialog only grows here, never shrinks.
    const int needed =
        layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width()) : layout()->totalMinimumSize().height();
    if (height() < needed)
        resize(width(), needed);
}

void ServerSettings::on_toolButtonClearPassword_clicked()
{
    // Removing also clears any typed text and marks the removal. change() then sends an empty hash
    // if a password was set, and retranslate() switches the placeholder to "no password".
    m_password->clear();
    m_password->setFocus();
    m_passwordRemoved = true;
    retranslate();
}

void ServerSettings::confirmClearLog(bool checked)
{
    // Only turning the button on asks for confirmation; turning it off needs none.
    if (!checked)
        return;
    if (!askYesNo(tr("Clear log file"),
                  tr("Submitting will empty today's event log of the service. This cannot be undone.") +
                      QLatin1Char('\n') + tr("Clear the log file?"))) {
        // The blocker keeps setChecked(false) from emitting toggled again and calling this slot
        // once more.
        const QSignalBlocker blocker(m_clearLog);
        m_clearLog->setChecked(false);
    }
}

void ServerSettings::on_pushButtonSubmit_clicked()
{
    // Submit's steps, in order: nothing changed closes as accepted; an unusable metrics path stops
    // with a warning and focus on the field; removing a password needs a Yes; then the sender must
    // take the change, else the dialog stays open with a warning.
    const SettingsChange settings = change();
    if (isEmpty(settings)) {
        accept();
        return;
    }
    // The service would keep its old path without a word.
    if (settings.metricsFile && !MetricsFilePath::isSettable(*settings.metricsFile)) {
        showWarning(tr("Server Settings"),
                    tr("The metrics file needs an absolute path to a file, such as "
                       "/var/lib/prometheus/node-exporter/vestrel.prom, or nothing to write none."));
        m_metricsFile->setFocus();
        return;
    }
    // An empty accessHash is how change() marks a removal. Answering No returns to the dialog with
    // every control as it was.
    if (settings.accessHash && settings.accessHash->isEmpty() &&
        !askYesNo(tr("Remove password"),
                  tr("Without a password the service refuses every TCP/IP client, this computer's own included, "
                     "even with remote access allowed. Only the local socket of this computer still connects.") +
                      QLatin1Char('\n') + tr("Remove the password?")))
        return;
    // A sender that returns false is handled like a missing one. The dialog stays open with its
    // values, so the user can submit again after reconnecting.
    if (!m_sender || !m_sender(settings)) {
        showWarning(tr("Server Settings"), tr("Not connected to the service: the settings were not sent.") +
                                               QLatin1Char('\n') + tr("Connect again and submit once more."));
        return;
    }
    // The dialog is accepted only after the sender has taken the change.
    accept();
}

bool ServerSettings::askYesNo(const QString &title, const QString &text)
{
    // No is the default button, so Enter without a choice answers No.
    return QMessageBox::question(this, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

void ServerSettings::showWarning(const QString &title, const QString &text)
{
    QMessageBox::warning(this, title, text, QMessageBox::Ok);
}
