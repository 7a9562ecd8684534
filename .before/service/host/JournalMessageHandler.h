#pragma once

#include <QtGlobal>

class JournalStream;

// While it lives, qDebug, qInfo, qWarning and qCritical go to the stream as journal
// lines (in Qt's message pattern), each at its own level. The handler from before comes
// back when it goes. One at a time.
class JournalMessageHandler
{
public:
    explicit JournalMessageHandler(JournalStream &stream);
    ~JournalMessageHandler();
    JournalMessageHandler(const JournalMessageHandler &) = delete;
    JournalMessageHandler &operator=(const JournalMessageHandler &) = delete;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message);

    QtMessageHandler m_previous = nullptr;
};
