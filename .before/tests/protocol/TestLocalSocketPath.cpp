/*
 * Tests LocalSocketPath with the environment and the file check passed in as lambdas, so no real
 * variables or files are touched. resolve picks the client's path from VSLPRO_RUNTIME_DIR, then
 * the system socket if it exists, then XDG_RUNTIME_DIR; serviceFolder picks where the service
 * creates it, and the two must agree.
 */
#include "protocol/LocalSocketPath.h"

#include <QHash>
#include <QTest>

// Where clients look for the service's local socket, and where the service makes it.
class TestLocalSocketPath : public QObject
{
    Q_OBJECT

private slots:
    void clientPath_data();
    void clientPath();
    void serviceFolder_data();
    void serviceFolder();
};

void TestLocalSocketPath::clientPath_data()
{
    QTest::addColumn<QString>("runtimeDir");
    QTest::addColumn<QString>("xdgRuntimeDir");
    QTest::addColumn<bool>("systemExists");
    QTest::addColumn<QString>("expected");

    QTest::newRow("runtime dir wins") << "/srv/run"
                                      << "/run/user/1000" << true << "/srv/run/vslpro_srv";
    // The folder is cleaned: '/srv//x/../run/' becomes '/srv/run'.
    QTest::newRow("runtime dir cleaned") << "/srv//x/../run/"
                                         << "" << false << "/srv/run/vslpro_srv";
    // With no runtime dir set, an existing system socket beats the user's own folder.
    QTest::newRow("system socket") << ""
                                   << "/run/user/1000" << true << "/run/vslpro/vslpro_srv";
    QTest::newRow("user runtime dir") << ""
                                      << "/run/user/1000" << false << "/run/user/1000/vslpro_srv";
    // A relative XDG_RUNTIME_DIR is ignored, which leaves no path at all.
    QTest::newRow("relative user runtime dir is none") << ""
                                                       << "run/user" << false << "";
    QTest::newRow("nothing known") << ""
                                   << "" << false << "";
}

void TestLocalSocketPath::clientPath()
{
    QFETCH(QString, runtimeDir);
    QFETCH(QString, xdgRuntimeDir);
    QFETCH(bool, systemExists);
    QFETCH(QString, expected);
    const QHash<QString, QString> environment{{"VSLPRO_RUNTIME_DIR", runtimeDir}, {"XDG_RUNTIME_DIR", xdgRuntimeDir}};
    // The first lambda stands in for getenv over the row's two variables; the second reports only
    // SystemPath as existing, and only when the row says so.
    const QString path =
        LocalSocketPath::resolve([&](const char *name) { return environment.value(QLatin1String(name)); },
                                 [&](const QString &candidate) {
                                     return systemExists && candidate == QLatin1String(LocalSocketPath::SystemPath);
                                 });
    QCOMPARE(path, expected);
}

void TestLocalSocketPath::serviceFolder_data()
{
    QTest::addColumn<QString>("runtimeDir");
    QTest::addColumn<QString>("xdgRuntimeDir");
    QTest::addColumn<bool>("root");
    QTest::addColumn<QString>("expected");

    QTest::newRow("runtime dir wins") << "/srv/run/"
                                      << "/run/user/1000" << true << "/srv/run";
    // As root with no runtime dir, the system folder is used and XDG_RUNTIME_DIR is ignored.
    QTest::newRow("root") << ""
                          << "/run/user/0" << true << "/run/vslpro";
    QTest::newRow("user") << ""
                          << "/run/user/1000" << false << "/run/user/1000";
    // A non-root service without any runtime dir gets an empty folder.
    QTest::newRow("user without a runtime dir") << ""
                                                << "" << false << "";
}

void TestLocalSocketPath::serviceFolder()
{
    QFETCH(QString, runtimeDir);
    QFETCH(QString, xdgRuntimeDir);
    QFETCH(bool, root);
    QFETCH(QString, expected);
    const QHash<QString, QString> environment{{"VSLPRO_RUNTIME_DIR", runtimeDir}, {"XDG_RUNTIME_DIR", xdgRuntimeDir}};
    const QString folder =
        LocalSocketPath::serviceFolder([&](const char *name) { return environment.value(QLatin1String(name)); }, root);
    QCOMPARE(folder, expected);
    // Whatever the folder, clients that see the same environment find the socket in it.
    if (!expected.isEmpty())
        QCOMPARE(LocalSocketPath::resolve([&](const char *name) { return environment.value(QLatin1String(name)); },
                                          [&](const QString &) { return root; }),
                 LocalSocketPath::inFolder(expected));
}

QTEST_GUILESS_MAIN(TestLocalSocketPath)
#include "TestLocalSocketPath.moc"
