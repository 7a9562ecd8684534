#pragma once

#include <QString>

#include <functional>

// The client's last line of defence around start-up and the event loop: an error that
// nothing else caught is written to stderr and, when a GUI exists, shown in a box.
class LastResort
{
public:
    static QString title();
    static QString supportAddress() { return QStringLiteral("support@lumenfold.example"); }
    // The box text for an error with a text (what) or without one (nullptr).
    static QString message(const char *what);

    // Runs `body`; on an exception reports it and returns -1.
    static int run(const std::function<int()> &body);
    static void report(const QString &text);
};
