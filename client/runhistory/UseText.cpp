/*
 * Turns the fields of a UseRecord into shown text. outcome classifies a use; result, code, reason,
 * duration, start and cause word it, each through tr. visible filters bytes a program wrote so
 * that only line breaks and tabs act as controls, and reason and cause pass the service's strings
 * through it too. The service's reason strings are compared exactly, so a reason worded otherwise
 * is shown as given and its use counts as failed.
 */
#include "runhistory/UseText.h"

#include <QDateTime>

namespace {

// The endings the service words itself, which are no fault of the program's.
bool interrupted(const QString &reason)
{
    // Exact matches only; "time limit" and "task removed while running" are not among them, so
    // those uses count as failed.
    return reason == u"interrupted by a crash" || reason == u"service stopped" || reason == u"stopped";
}

const char *signalName(int number)
{
    // Only these numbers get a name; any other signal shows by number alone.
    switch (number) {
    case 1:
        return "HUP";
    case 2:
        return "INT";
    case 3:
        return "QUIT";
    case 6:
        return "ABRT";
    case 9:
        return "KILL";
    case 11:
        return "SEGV";
    case 13:
        return "PIPE";
    case 14:
        return "ALRM";
    case 15:
        return "TERM";
    default:
        return nullptr;
    }
}

} // namespace

UseText::Outcome UseText::outcome(const UseRecord &use)
{
    // Checked first, so a running use is never judged by its success flag or reason.
    if (use.isRunning())
        return Outcome::Running;
    if (use.success)
        return Outcome::Succeeded;
    return interrupted(use.reason) ? Outcome::Interrupted : Outcome::Failed;
}

QString UseText::result(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Running:
        return tr("running");
    case Outcome::Succeeded:
        return tr("succeeded");
    case Outcome::Interrupted:
        return tr("interrupted");
    case Outcome::Failed:
        break;
    }
    // Failed breaks out of the switch, so this return also covers any value outside the enum.
    return tr("failed");
}

QString UseText::code(const UseRecord &use)
{
    // A signal comes before an exit code: signal 9 gives "signal 9 (KILL)" and signal 7 gives
    // "signal 7". An exit code of 0 shows as "0", and the dash only when neither is set.
    if (use.signal) {
        if (const char *name = signalName(*use.signal))
            return tr("signal %1 (%2)").arg(*use.signal).arg(QLatin1String(name));
        return tr("signal %1").arg(*use.signal);
    }
    return use.exitCode ? QString::number(*use.exitCode) : QStringLiteral("\u2013");
}

QString UseText::reason(const QString &reason)
{
    static const QLatin1String couldNotStart("could not start: ");
    if (reason == u"time limit")
        return tr("time limit");
    if (reason == u"service stopped")
        return tr("service stopped");
    if (reason == u"stopped")
        return tr("stopped");
    if (reason == u"interrupted by a crash")
        return tr("interrupted by a crash");
    if (reason == u"task removed while running")
        return tr("task removed while running");
    // The prefix is matched and translated, while the service's detail after it is kept and
    // filtered.
    if (reason.startsWith(couldNotStart))
        return tr("could not start: %1").arg(visible(reason.mid(couldNotStart.size()).toUtf8()));
    return visible(reason.toUtf8());
}

QString UseText::duration(const UseRecord &use, const QLocale &locale)
{
    if (use.isRunning())
        return QStringLiteral("\u2013");
    // A negative duration shows as zero.
    const qint64 ms = qMax<qint64>(0, use.durationMs());
    // 4200 ms gives "4.2 s" with the locale's decimal sign; 754000 ms is 754 s, "12 min 34 s";
    // 3725000 ms is 3725 s, "1 h 2 min", with the seconds dropped.
    if (ms < 10000)
        return tr("%1 s").arg(locale.toString(double(ms) / 1000.0, 'f', 1));
    const qint64 s = ms / 1000;
    if (s < 3600)
        return tr("%1 min %2 s").arg(s / 60).arg(s % 60);
    return tr("%1 h %2 min").arg(s / 3600).arg(s % 3600 / 60);
}

QString UseText::start(qint64 ms, const QLocale &locale)
{
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(ms);
    // The date is in the locale's short format; the time is always 24-hour with seconds, in local
    // time.
    return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           when.time().toString(QStringLiteral("HH:mm:ss"));
}

QString UseText::cause(const UseRecord &use)
{
    // triggerIndex counts from zero and is shown from one, so index 0 reads "#1".
    if (!use.triggerKind.isEmpty())
        return tr("%1 #%2").arg(visible(use.triggerKind.toUtf8())).arg(use.triggerIndex + 1);
    if (!use.startedBy.isEmpty())
        return tr("Start by %1").arg(visible(use.startedBy.toUtf8()));
    return tr("Start");
}

QString UseText::visible(const QByteArray &bytes)
{
    // fromUtf8 turns invalid byte sequences into replacement characters instead of failing.
    const QString text = QString::fromUtf8(bytes);
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'\n' || c == u'\t') {
            out += QChar(c);
        } else if (c == u'\r') {
            // A line ending of another system is a line ending; a lone return would draw
            // the next line over this one on a terminal, and is shown instead.
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                continue;
            out += QChar(0x240d);
        } else if (c < 0x20) {
            // The other C0 controls map by offset onto the Unicode control pictures, e.g. ESC
            // (0x1b) becomes U+241B.
            out += QChar(0x2400 + c);
        } else if (c == 0x7f) {
            // DEL has its own picture outside that run.
            out += QChar(0x2421);
        } else if ((c >= 0x80 && c < 0xa0) || c == 0x2028 || c == 0x2029 || (c >= 0x202a && c <= 0x202e) ||
                   (c >= 0x2066 && c <= 0x2069)) {
            // C1 controls, the Unicode line separators and the marks that turn the writing
            // direction: shown, they would move or hide the text around them.
            out += QChar(0xfffd);
        } else {
            out += QChar(c);
        }
    }
    return out;
}

QString UseText::leftOut(qint64 bytes, const QLocale &locale)
{
    // The count uses the locale's digit grouping, e.g. 12345 as "12,345" in English.
    return tr("\u2026 %1 bytes left out \u2026").arg(locale.toString(bytes));
}
