#pragma once

#include "mainwindow/ItemFields.h"

#include <QStringList>
#include <QVariantMap>

// A dialog's map as "key=text" lines, so that typed values and loaded texts compare alike.
inline QStringList textsOf(const QVariantMap &map)
{
    QStringList lines;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        lines << it.key() + QLatin1Char('=') + ItemFields::text(map, it.key());
    return lines;
}

// A map of texts, as loaded from a job document.
inline QVariantMap loaded(const QStringList &lines)
{
    QVariantMap map;
    for (const QString &line : lines) {
        const qsizetype at = line.indexOf(QLatin1Char('='));
        map.insert(line.left(at), line.mid(at + 1));
    }
    return map;
}
