/*
 * Runs the service under test as a child process in a private directory for end-to-end tests. The
 * constructor makes the data directory, picks a free TCP port and writes it into the settings
 * file; start launches the service in the foreground and waits for its listening messages; ctl and
 * startCtl run the control tool against the same runtime directory. Every process gets an
 * environment that points data, runtime, user and journal at the rig. Service output gathers in
 * m_output across reads, and the destructor stops a service that is still running, first by signal
 * and then by kill.
 */
#include "ServiceRig.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QThread>

namespace {

// The longest wait for a process to end after a stop signal or a kill.
constexpr int kStopTimeoutMs = 15000;
// The pause between repeated signals, giving the service time to react to one before the next
// arrives.
constexpr int kRepeatSignalMs = 300;

} // namespace

ServiceRig::ServiceRig()
{
    QDir().mkpath(dataDir());
    m_port = freePort();
    writeSettings(m_port);
}

ServiceRig::~ServiceRig()
{
    // terminate also returns false on a non-zero exit, in which case kill finds nothing running
    // and returns at once.
    if (isRunning() && !terminate())
        kill();
}

quint16 ServiceRig::freePort()
{
    QTcpServer probe;
    // Port 0 asks the system for any free port, and the probe closes when it goes out of scope so
    // the service can bind it; 0 comes back when listening fails.
    if (!probe.listen(QHostAddress::AnyIPv4, 0))
        return 0;
    return probe.serverPort();
}

bool ServiceRig::writeSettings(quint16 port)
{
    return writeFile(
        QStringLiteral("data/settings.xml"),
        QStringLiteral("<Settings Version=\"1.2.0.9\">\n <PortTCP>%1</PortTCP>\n</Settings>\n").arg(port).toUtf8());
}

bool ServiceRig::writeFile(const QString &name, const QByteArray &bytes)
{
    QFile file(m_dir.filePath(name));
    // Truncate keeps no bytes from a longer earlier file, and success needs every byte written.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray ServiceRig::readFile(const QString &relativePath) const
{
    QFile file(m_dir.filePath(relativePath));
    // A missing or unreadable file gives an empty array, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QProcessEnvironment ServiceRig::environment(const QString &runtimeDir) const
{
    // Starts from the runner's own environment so that PATH and other settings pass through.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VSLPRO_DATA_DIR"), dataDir());
    env.insert(QStringLiteral("VSLPRO_RUNTIME_DIR"), runtimeDir);
    env.insert(QStringLiteral("USER"), user());
    // Records for the journal go to a socket of the rig's, never to the machine's journal.
    env.insert(QStringLiteral("VSLPRO_JOURNAL_SOCKET"), journalSocketPath());
    // Never taken for a service started by systemd.
    env.remove(QStringLiteral("INVOCATION_ID"));
    return env;
}

bool ServiceRig::start()
{
    if (isRunning())
        return false;
    m_output.clear();
    m_service = std::make_unique<QProcess>();
    QProcessEnvironment env = environment(runtimeDir());
    // Test-supplied variables go in last, so they can override any of the rig's own.
    for (auto it = m_serviceEnvironment.cbegin(); it != m_serviceEnvironment.cend(); ++it)
        env.insert(it.key(), it.value());
    m_service->setProcessEnvironment(env);
    // Merged channels let the two listening messages be looked for in one stream.
    m_service->setProcessChannelMode(QProcess::MergedChannels);
    m_service->setStandardInputFile(QProcess::nullDevice());
    // Whatever the test runner was started with (nohup), the service hears these.
    m_service->setChildProcessModifier([] {
        ::signal(SIGHUP, SIG_DFL);
        ::signal(SIGINT, SIG_DFL);
    });
    m_service->start(QStringLiteral(VSL_SERVICE_PATH), {QStringLiteral("-f")});
    if (!m_service->waitForStarted(StartTimeoutMs))
        return false;
    const QDeadlineTimer deadline(StartTimeoutMs);
    while (!deadline.hasExpired()) {
        // Returns after at most 100 ms, so the deadline and whether the service has ended are
        // checked even when it prints nothing.
        m_service->waitForReadyRead(100);
        m_output += m_service->readAll();
        if (m_output.contains("Listening on local socket") && m_output.contains("Listening on TCP port"))
            return true;
        if (m_service->state() == QProcess::NotRunning)
            return false;
    }
    return false;
}

qint64 ServiceRig::pid() const
{
    // 0 when no service is running, which residentBytes treats as having no process.
    return isRunning() ? m_service->processId() : 0;
}

qint64 ServiceRig::residentBytes() const
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid()));
    if (!pid() || !status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// A second service shares the data directory but gets its own runtime directory "run2" and is
// expected to end by itself; on a timeout it is killed and an untouched Result comes back.
ServiceRig::Result ServiceRig::startSecond()
{
    Result result;
    QProcess second;
    second.setProcessEnvironment(environment(m_dir.filePath(QStringLiteral("run2"))));
    second.setStandardInputFile(QProcess::nullDevice());
    second.start(QStringLiteral(VSL_SERVICE_PATH), {QStringLiteral("-f")});
    if (!second.waitForFinished(StartTimeoutMs)) {
        second.kill();
        second.waitForFinished(kStopTimeoutMs);
        return result;
    }
    // A crash or a death by signal gives -1, never a real exit code.
    result.code = second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
    result.out = QString::fromUtf8(second.readAllStandardOutput());
    result.err = QString::fromUtf8(second.readAllStandardError());
    return result;
}

bool ServiceRig::terminate(int signalNumber, int times)
{
    if (!isRunning())
        return false;
    // Sends the signal times times, waiting up to kRepeatSignalMs before each repeat and skipping
    // it once the service has ended.
    for (int i = 0; i < times; ++i) {
        if (i > 0)
            m_service->waitForFinished(kRepeatSignalMs);
        if (isRunning())
            ::kill(pid_t(m_service->processId()), signalNumber);
    }
    // A service that ended during the pause between signals has finished already, which
    // waiting again would report as a failure.
    if (isRunning() && !m_service->waitForFinished(kStopTimeoutMs))
        return false;
    // Collects what the service wrote before it ended, so serviceOutput still shows it.
    m_output += m_service->readAll();
    return m_service->exitStatus() == QProcess::NormalExit && m_service->exitCode() == 0;
}

void ServiceRig::kill()
{
    if (!isRunning())
        return;
    m_service->kill();
    m_service->waitForFinished(kStopTimeoutMs);
}

bool ServiceRig::isRunning() const
{
    return m_service && m_service->state() != QProcess::NotRunning;
}

QString ServiceRig::serviceOutput()
{
    if (m_service)
        m_output += m_service->readAll();
    return QString::fromUtf8(m_output);
}

std::unique_ptr<QProcess> ServiceRig::startCtl(const QStringList &arguments) const
{
    auto ctl = std::make_unique<QProcess>();
    QProcessEnvironment env = environment(runtimeDir());
    // Without the data directory the tool can reach the service only through the runtime
    // directory, as a user would.
    env.remove(QStringLiteral("VSLPRO_DATA_DIR"));
    ctl->setProcessEnvironment(env);
    ctl->setStandardInputFile(QProcess::nullDevice());
    ctl->start(QStringLiteral(VSL_CTL_PATH), arguments);
    // The process is started but not waited for; the caller owns it and must wait for or end it.
    return ctl;
}

ServiceRig::Result ServiceRig::ctl(const QStringList &arguments, const QByteArray &input) const
{
    Result result;
    QProcess ctl;
    QProcessEnvironment env = environment(runtimeDir());
    env.remove(QStringLiteral("VSLPRO_DATA_DIR"));
    ctl.setProcessEnvironment(env);
    ctl.start(QStringLiteral(VSL_CTL_PATH), arguments);
    if (!ctl.waitForStarted(CommandTimeoutMs))
        return result;
    // The write channel is closed even without input, so a tool reading standard input sees its
    // end instead of waiting until the timeout.
    if (!input.isEmpty())
        ctl.write(input);
    ctl.closeWriteChannel();
    if (!ctl.waitForFinished(CommandTimeoutMs)) {
        ctl.kill();
        ctl.waitForFinished(kStopTimeoutMs);
        result.err = QStringLiteral("vestrelctl did not end in time");
        return result;
    }
    result.code = ctl.exitStatus() == QProcess::NormalExit ? ctl.exitCode() : -1;
    result.out = QString::fromUtf8(ctl.readAllStandardOutput());
    result.err = QString::fromUtf8(ctl.readAllStandardError());
    return result;
}
