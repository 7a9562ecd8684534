/*
 * Handles errors that escape start-up or the event loop. run turns any exception into a report.
 * message builds translated text from the exception's own text, or an unknown-type line when there
 * is none. report writes to stderr and, only for a QApplication, also shows a modal box.
 */
#include "app/LastResort.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>

#include <cstdio>
#include <exception>

QString LastResort::title()
{
    return QCoreApplication::translate("LastResort", "We are sorry, but an error has occurred");
}

QString LastResort::message(const char *what)
{
    if (what) {
        return QCoreApplication::translate("LastResort", "Error Type: ") + QString::fromLocal8Bit(what) +
               QStringLiteral("\n\n") +
               QCoreApplication::translate("LastResort", "If you need help, please contact us at: ") + supportAddress();
    }
    return QCoreApplication::translate("LastResort", "Error Type: unknown") + QStringLiteral("\n\n") +
           QCoreApplication::translate("LastResort", "Please contact us at: ") + supportAddress();
}

void LastResort::report(const QString &text)
{
    std::fprintf(stderr, "%s\n%s\n", qPrintable(title()), qPrintable(text));
    std::fflush(stderr);
    // qobject_cast fails for a plain QCoreApplication or when there is no instance, so console
    // runs get stderr only.
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        QMessageBox box(QMessageBox::Critical, title(), text, QMessageBox::Ok);
        box.exec();
    }
}

int LastResort::run(const std::function<int()> &body)
{
    try {
        return body();
    } catch (const std::exception &error) {
        report(message(error.what()));
    } catch (...) {
        report(message(nullptr));
    }
    return -1;
}
