/*
 * Reads and writes one desktop entry in the autostart folder. Its Exec value comes from execLine()
 * both when setEnabled() writes it and when isEnabled() looks for it, so the two always agree on
 * its form.
 */
#include "desktop/AutoStart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>

QString AutoStart::filePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/VestrelPro.desktop");
}

QString AutoStart::execLine(const QString &program)
{
    // Inside double quotes the desktop entry format wants ", `, $ and \ escaped with a
    // backslash; as a string value, every backslash is then written twice. A per cent
    // sign would start a field code.
    QString quoted;
    // Example: /a"b becomes /a\"b in this loop, then /a\\"b once backslashes are doubled, so the
    // value is "/a\\"b" -auto. Likewise 50% becomes 50%%.
    for (const QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + quoted + QStringLiteral("\" -auto");
}

bool AutoStart::isEnabled(const QString &program)
{
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QString expected = QStringLiteral("Exec=") + execLine(program);
    bool exec = false;
    bool hidden = false;
    QTextStream in(&file);
    while (!in.atEnd()) {
        // Lines are trimmed and compared whole, so an Exec line with other arguments or other
        // quoting counts as not enabled; a Hidden=true line turns the entry off.
        const QString line = in.readLine().trimmed();
        if (line == expected)
            exec = true;
        else if (line == QLatin1String("Hidden=true"))
            hidden = true;
    }
    return exec && !hidden;
}

bool AutoStart::setEnabled(const QString &program, bool enabled)
{
    const QString path = filePath();
    // Turning the entry off also succeeds when there is no file to remove.
    if (!enabled)
        return !QFileInfo::exists(path) || QFile::remove(path);
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    // QSaveFile writes to a temporary file and replaces the entry only on commit, so a failed
    // write leaves any old entry as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&file);
    out << "[Desktop Entry]\n"
        << "Type=Application\n"
        << "Name=Vestrel Pro\n"
        << "Comment=Start the Vestrel Pro client in the tray\n"
        << "Exec=" << execLine(program) << '\n'
        << "Icon=VestrelPro\n"
        << "Terminal=false\n"
        << "X-GNOME-Autostart-enabled=true\n";
    // The stream buffers its text, and commit() only sees what has already reached the file.
    out.flush();
    return file.commit();
}
