#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <memory>

namespace {

constexpr int kCompositorStartMs = 10000;
constexpr int kWindowShownMs = 20000;
constexpr int kQuitMs = 10000;
const char *const kSocketName = "vsl-wayland-test";
const char *const kOpacityWarning = "does not support setting window opacity";

// What the client told the compositor about its windows, read from libwayland's own
// protocol trace (WAYLAND_DEBUG=1 on the client's standard error), one request or event
// a line: "[time]  -> object@id.request(arguments)" or "[time] object@id.event(arguments)".
struct WindowTrace
{
    // A top-level window that the compositor configured and that drew into a buffer.
    bool shown = false;
    // ... and that was still there when the client was told to quit.
    bool shownUntilQuit = false;
    QString title;
};

WindowTrace readTrace(const QByteArray &text, qsizetype quitAt)
{
    static const QRegularExpression getXdgSurface(
        QStringLiteral(R"(-> xdg_wm_base@\d+\.get_xdg_surface\(new id xdg_surface@(\d+), wl_surface@(\d+)\))"));
    static const QRegularExpression getToplevel(
        QStringLiteral(R"(-> xdg_surface@(\d+)\.get_toplevel\(new id xdg_toplevel@(\d+)\))"));
    static const QRegularExpression setTitle(QStringLiteral(R"re(-> xdg_toplevel@(\d+)\.set_title\("(.*)"\))re"));
    static const QRegularExpression configure(QStringLiteral(R"(\] xdg_surface@(\d+)\.configure\()"));
    static const QRegularExpression attach(QStringLiteral(R"(-> wl_surface@(\d+)\.attach\(wl_buffer@\d+)"));
    static const QRegularExpression destroy(QStringLiteral(R"(-> xdg_toplevel@(\d+)\.destroy\(\))"));

    struct Toplevel
    {
        QString surface;
        QString xdgSurface;
        QString title;
        bool configured = false;
        bool drawn = false;
    };
    QHash<QString, QString> surfaceOfXdg;
    QHash<QString, Toplevel> toplevels;
    WindowTrace trace;
    qsizetype offset = 0;
    for (const QByteArray &raw : text.split('\n')) {
        const qsizetype lineStart = offset;
        offset += raw.size() + 1;
        const QString line = QString::fromUtf8(raw);
        QRegularExpressionMatch m;
        if ((m = getXdgSurface.match(line)).hasMatch()) {
            surfaceOfXdg.insert(m.captured(1), m.captured(2));
        } else if ((m = getToplevel.match(line)).hasMatch()) {
            toplevels.insert(m.captured(2),
                             Toplevel{surfaceOfXdg.value(m.captured(1)), m.captured(1), {}, false, false});
        } else if ((m = setTitle.match(line)).hasMatch()) {
            if (toplevels.contains(m.captured(1)))
                toplevels[m.captured(1)].title = m.captured(2);
        } else if ((m = configure.match(line)).hasMatch()) {
            for (Toplevel &toplevel : toplevels)
                toplevel.configured = toplevel.configured || toplevel.xdgSurface == m.captured(1);
        } else if ((m = attach.match(line)).hasMatch()) {
            for (Toplevel &toplevel : toplevels)
                toplevel.drawn = toplevel.drawn || (toplevel.configured && toplevel.surface == m.captured(1));
        } else if ((m = destroy.match(line)).hasMatch()) {
            const Toplevel gone = toplevels.take(m.captured(1));
            if (gone.configured && gone.drawn && quitAt >= 0 && lineStart >= quitAt) {
                trace.shownUntilQuit = true;
                trace.title = gone.title;
            }
        }
    }
    for (const Toplevel &toplevel : std::as_const(toplevels)) {
        if (toplevel.configured && toplevel.drawn) {
            trace.shown = true;
            trace.title = toplevel.title;
        }
    }
    trace.shown = trace.shown || trace.shownUntilQuit;
    return trace;
}

} // namespace

// The real client under a real Wayland compositor (weston, headless: no screen, no GPU):
// it must start as a native Wayland client, show its window, not try what the compositor
// does not allow, and leave the user's choices for other sessions as they were.
class TestWaylandStart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void startsNativelyShowsItsWindowAndQuits();

private:
    QString configFile() const;

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_compositor;
    QString m_runtimeDir;
};

void TestWaylandStart::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString weston = QStandardPaths::findExecutable(QStringLiteral("weston"));
    QVERIFY2(!weston.isEmpty(), "weston is not installed: scripts/deps installs it (Debian package weston)");

    // A runtime folder of the test's own, as a login session would have: the compositor
    // puts its socket there and the client looks for it there.
    m_runtimeDir = m_dir.filePath(QStringLiteral("xdg"));
    QVERIFY(QDir().mkpath(m_runtimeDir));
    QVERIFY(QFile::setPermissions(m_runtimeDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    m_compositor = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir);
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("DISPLAY"));
    m_compositor->setProcessEnvironment(env);
    m_compositor->setProcessChannelMode(QProcess::MergedChannels);
    m_compositor->setStandardInputFile(QProcess::nullDevice());
    m_compositor->start(weston, {QStringLiteral("--backend=headless-backend.so"),
                                 QStringLiteral("--socket=%1").arg(QLatin1String(kSocketName)),
                                 QStringLiteral("--no-config"), QStringLiteral("--idle-time=0")});
    QVERIFY2(m_compositor->waitForStarted(kCompositorStartMs), "weston did not start");
    const QString socket = m_runtimeDir + QLatin1Char('/') + QLatin1String(kSocketName);
    const QDeadlineTimer deadline(kCompositorStartMs);
    while (!QFile::exists(socket) && m_compositor->state() == QProcess::Running && !deadline.hasExpired())
        QThread::msleep(50);
    if (!QFile::exists(socket)) {
        const QByteArray log = m_compositor->readAll();
        qWarning("**********************************************************************");
        qWarning("** SKIPPED: the headless Wayland compositor could not start here.");
        qWarning("** The client was NOT tested under Wayland. weston said:");
        for (const QByteArray &line : log.split('\n'))
            qWarning("**   %s", line.constData());
        qWarning("**********************************************************************");
        QSKIP("weston --backend=headless-backend.so cannot start in this environment");
    }
}

void TestWaylandStart::cleanupTestCase()
{
    if (!m_compositor || m_compositor->state() == QProcess::NotRunning)
        return;
    m_compositor->terminate();
    if (!m_compositor->waitForFinished(kQuitMs)) {
        m_compositor->kill();
        m_compositor->waitForFinished(kQuitMs);
    }
}

QString TestWaylandStart::configFile() const
{
    return m_dir.filePath(QStringLiteral("config/Lumenfold/Vestrel Pro - Client.conf"));
}

void TestWaylandStart::startsNativelyShowsItsWindowAndQuits()
{
    // Chosen in an X11 session: a half-transparent window that stays on top.
    {
        QSettings stored(configFile(), QSettings::IniFormat);
        stored.setValue(QStringLiteral("Window/Opacity"), 0.5);
        stored.setValue(QStringLiteral("Window/StayOnTop"), true);
    }

    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Wayland and nothing else: no fallback to X11, so a client that runs is a native one.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), QLatin1String(kSocketName));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir);
    env.insert(QStringLiteral("WAYLAND_DEBUG"), QStringLiteral("client"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.insert(QStringLiteral("HOME"), m_dir.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
    // No service: the window must come up all the same.
    env.insert(QStringLiteral("VSLPRO_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("run")));
    client.setProcessEnvironment(env);
    client.setStandardInputFile(QProcess::nullDevice());
    client.setStandardOutputFile(QProcess::nullDevice());
    client.start(QStringLiteral(VSL_CLIENT_PATH), {});
    QVERIFY2(client.waitForStarted(kQuitMs), qPrintable(client.errorString()));

    QByteArray err;
    const QDeadlineTimer deadline(kWindowShownMs);
    while (!readTrace(err, -1).shown && client.state() == QProcess::Running && !deadline.hasExpired()) {
        client.waitForReadyRead(100);
        err += client.readAllStandardError();
    }
    QVERIFY2(client.state() == QProcess::Running,
             qPrintable(QStringLiteral("The client ended under Wayland:\n") + QString::fromUtf8(err.right(4000))));
    QVERIFY2(readTrace(err, -1).shown, "The client showed no window on the Wayland compositor");
    // The splash has come and gone, and the window has had time to apply what was stored.
    QTest::qWait(1500);
    err += client.readAllStandardError();

    const qsizetype quitAt = err.size();
    ::kill(pid_t(client.processId()), SIGTERM);
    const bool ended = client.waitForFinished(kQuitMs);
    if (!ended) {
        client.kill();
        client.waitForFinished(kQuitMs);
    }
    err += client.readAllStandardError();
    QVERIFY2(ended, "The client did not end after SIGTERM");
    QCOMPARE(client.exitStatus(), QProcess::NormalExit);
    QCOMPARE(client.exitCode(), 0);

    const WindowTrace trace = readTrace(err, quitAt);
    QVERIFY2(trace.shownUntilQuit, "The client's window was gone before it was told to quit");
    QCOMPARE(trace.title, QStringLiteral("Vestrel Pro - Client"));
    QVERIFY2(!err.contains(kOpacityWarning),
             err.constData() + std::max<qsizetype>(0, err.indexOf(kOpacityWarning) - 200));
    QVERIFY2(!err.contains("Could not load the Qt platform plugin"), "No Wayland plugin (Debian package qt6-wayland)");

    // Not applied here, and not lost for the next X11 session either.
    QSettings stored(configFile(), QSettings::IniFormat);
    QCOMPARE(stored.value(QStringLiteral("Window/Opacity")).toDouble(), 0.5);
    QCOMPARE(stored.value(QStringLiteral("Window/StayOnTop")).toBool(), true);
}

QTEST_GUILESS_MAIN(TestWaylandStart)
#include "TestWaylandStart.moc"
