/*
 * Keeps the languages the client can offer: a built-in English entry with no file, plus one entry
 * for each .qm file in the locale folder. It also installs the chosen translation into the
 * application. The first instance constructed becomes the one current() returns until it is
 * destroyed. scan() rebuilds the list and applies the stored choice from GlobalSettings again;
 * selectLanguage stores the code, removes any translator already installed, and loads the matching
 * entry's file.
 */
#include "app/LanguageList.h"

#include "app/GlobalSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace {
LanguageList *s_current = nullptr;
}

LanguageList::LanguageList(const QString &localeDir)
    : m_localeDir(localeDir.isEmpty() ? defaultLocaleDir(QCoreApplication::applicationDirPath()) : localeDir)
{
    if (!s_current)
        s_current = this;
}

LanguageList::~LanguageList()
{
    removeTranslator();
    if (s_current == this)
        s_current = nullptr;
}

LanguageList *LanguageList::current()
{
    return s_current;
}

// A locale folder beside the program wins over the installed locale path, which is taken relative
// to the program folder and cleaned.
QString LanguageList::defaultLocaleDir(const QString &programDir)
{
    const QString beside = programDir + QStringLiteral("/locale");
    if (QFileInfo(beside).isDir())
        return beside;
    return QDir::cleanPath(programDir + QStringLiteral("/" VSL_INSTALLED_LOCALE_DIR));
}

// The extension is cut at the last dot, then everything up to and including the first dash is
// removed. For example, "app-de_DE.qm" gives "app-de_DE" and then "de_DE"; a name with no dash
// keeps its whole stem.
QString LanguageList::codeFromFileName(const QString &fileName)
{
    QString code = fileName;
    const qsizetype dot = code.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        code.truncate(dot);
    const qsizetype dash = code.indexOf(QLatin1Char('-'));
    if (dash >= 0)
        code.remove(0, dash + 1);
    return code;
}

void LanguageList::scan()
{
    m_entries.clear();
    m_entries.append({QStringLiteral("English"), QStringLiteral("United Kingdom"), QString(),
                      QStringLiteral(":/img/en.svg"), builtInCode()});

    const QDir dir(m_localeDir);
    if (!dir.exists())
        return;
    // The stored choice is read once before the loop. A matching file is selected right after its
    // entry is appended, so selectLanguage finds that entry among those listed so far.
    const QString stored = GlobalSettings::instance().value(GlobalSettings::Language).toString();
    const QStringList files = dir.entryList({QStringLiteral("*.qm")}, QDir::Files);
    for (const QString &file : files) {
        const QString code = codeFromFileName(file);
        const QLocale locale(code);
        m_entries.append({QLocale::languageToString(locale.language()), QLocale::territoryToString(locale.territory()),
                          file, QStringLiteral("%1/%2.png").arg(m_localeDir, code), code});
        if (!stored.isEmpty() && stored == code)
            selectLanguage(code);
    }
}

void LanguageList::removeTranslator()
{
    if (m_installed) {
        QCoreApplication::removeTranslator(&m_translator);
        m_installed = false;
    }
}

bool LanguageList::selectLanguage(const QString &code)
{
    // The code is stored even when no translation can then be loaded. Any earlier translator is
    // removed first, so a failed choice leaves the program untranslated.
    GlobalSettings::instance().setValue(GlobalSettings::Language, code);
    removeTranslator();
    if (code == QLatin1String("en_EN"))
        return false;
    for (const LanguageEntry &entry : std::as_const(m_entries)) {
        if (entry.code != code)
            continue;
        // The built-in entry has no file: choosing it leaves the program untranslated.
        if (entry.fileName.isEmpty())
            return false;
        if (!m_translator.load(QStringLiteral("%1/%2").arg(m_localeDir, entry.fileName)))
            return false;
        m_installed = QCoreApplication::installTranslator(&m_translator);
        return m_installed;
    }
    return false;
}
