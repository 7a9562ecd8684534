#pragma once

#include <QString>
#include <QStringList>

// An example job document for `vestrelctl template`, meant to be edited and handed to
// `vestrelctl create`, and safe to create as it stands. Without kinds: a weekly schedule
// that runs a program which only writes to the system log, with every other kind as an
// example inside a comment. With kinds: one trigger or task of each, every field with a
// value that works and a comment that says what it means. Tasks that stop the machine or
// end processes always come disabled.
class JobTemplate
{
public:
    static QStringList triggerKinds();
    static QStringList taskKinds();

    // Nothing, with error set, when a kind is not known.
    static QString text(const QStringList &kinds, QString *error);
};
