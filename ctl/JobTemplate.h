#pragma once

#include <QString>
#include <QStringList>

// A commented example job document for `vestrelctl template`: one trigger or task of each
// kind asked for, every field with a value that works and a comment that says what it
// means. The output is meant to be edited and handed to `vestrelctl create`.
class JobTemplate
{
public:
    static QStringList triggerKinds();
    static QStringList taskKinds();

    // kinds empty: every kind. Nothing, with error set, when a kind is not known.
    static QString text(const QStringList &kinds, QString *error);
};
