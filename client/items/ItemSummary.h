#pragma once

#include "protocol/JobDocument.h"

#include <QCoreApplication>
#include <QString>
#include <QVariantMap>

// One line that says what a trigger or task does, for the editor's trees and the
// overview's tooltips: "Mon–Fri 22:00", "CPU above 90 % for 30 s", "/usr/bin/rsync -a …".
class ItemSummary
{
    Q_DECLARE_TR_FUNCTIONS(ItemSummary)

public:
    static QString trigger(const QVariantMap &map);
    static QString task(const QVariantMap &map);
    // The map's values as the document's texts.
    static AttributeMap fields(const QVariantMap &map);

private:
    static QString weekdays(const QVariantMap &map);
    static QString duration(int value, int unit);
};
