/*
 * Routes Qt messages through a static handler to the stream held in a file-scope pointer, which
 * the constructor sets and the destructor clears once the previous handler is back.
 */
#include "host/JournalMessageHandler.h"

#include "host/JournalStream.h"

namespace {

JournalStream *s_stream = nullptr;

} // namespace

JournalMessageHandler::JournalMessageHandler(JournalStream &stream)
{
    s_stream = &stream;
    m_previous = qInstallMessageHandler(&JournalMessageHandler::handle);
}

JournalMessageHandler::~JournalMessageHandler()
{
    qInstallMessageHandler(m_previous);
    s_stream = nullptr;
}

void JournalMessageHandler::handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (s_stream)
        s_stream->write(JournalStream::priorityOf(type), qFormatLogMessage(type, context, message));
}
