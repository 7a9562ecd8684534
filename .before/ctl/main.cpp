#include "ctl/CtlRunner.h"

#include <QCoreApplication>
#include <QTextStream>

#include <csignal>
#include <cstdio>

int main(int argc, char *argv[])
{
    // A service that hangs up while we write must give an error, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vestrelctl"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VSL_VERSION));

    QTextStream out(stdout);
    QTextStream err(stderr);
    CtlRunner runner(out, err);
    return runner.run(app.arguments().mid(1));
}
