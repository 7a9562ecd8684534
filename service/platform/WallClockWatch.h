#pragma once

#include <QObject>

// Tells when the wall clock was set (by hand, by time synchronisation, after a change
// of the machine's clock): every instant planned on it may have moved.
class WallClockWatch : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~WallClockWatch() override = default;

signals:
    void wallClockSet();
};
