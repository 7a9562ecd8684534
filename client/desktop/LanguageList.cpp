/*
 * Builds the list of translations from the locale folder and keeps at most one QTranslator
 * installed, for the chosen language. scan() fills the entries and may select a language at once.
 * selectLanguage() stores the code, takes out the previous translation and installs the new one.
 * The first list constructed is what current() returns until that list is destroyed.
 */
#include "desktop/LanguageList.h"

#include "desktop/GlobalSettings.h"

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
    // The translation is taken out of the application before m_translator is destroyed along with
    // this object.
    removeTranslator();
    if (s_current == this)
        s_current = nullptr;
}

LanguageList *LanguageList::current()
{
    return s_current;
}

QString LanguageList::defaultLocaleDir(const QString &programDir)
{
    const QString beside = programDir + QStringLiteral("/locale");
    if (QFileInfo(beside).isDir())
        return beside;
    // VSL_INSTALLED_LOCALE_DIR is a macro path added to the program folder; cleanPath folds away
    // any . and .. parts.
    return QDir::cleanPath(programDir + QStringLiteral("/" VSL_INSTALLED_LOCALE_DIR));
}

QString LanguageList::codeFromFileName(const QString &fileName)
{
    QString code = fileName;
    // Example: prefix-de_DE.qm loses .qm at the last dot, then everything up to and including the
    // first dash, leaving de_DE. A name with no dash keeps its whole stem, and a-b-c.qm gives b-c.
    const qsizetype dot = code.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        code.truncate(dot);
    const qsizetype dash = code.indexOf(QLatin1Char('-'));
    if (dash >= 0)
        code.remove(0, dash + 1);
    return code;
}

QString LanguageList::ownName(const QString &code)
{
    // The built-in texts are British English, which no locale of that code describes.
    if (code == builtInCode())
        return QStringLiteral("English (United Kingdom)");
    const QLocale locale(code);
    QString name = locale.nativeLanguageName();
    if (name.isEmpty())
        return code;
    // Some languages write their own name in lower case; in a list it starts a line.
    name[0] = name.at(0).toUpper();
    return name;
}

void LanguageList::scan(const std::optional<QLocale> &desktop)
{
    m_entries.clear();
    m_entries.append({QStringLiteral("English"), QStringLiteral("United Kingdom"), QString(),
                      QStringLiteral(":/img/en.svg"), builtInCode(), ownName(builtInCode())});

    const QDir dir(m_localeDir);
    if (!dir.exists())
        return;
    GlobalSettings &settings = GlobalSettings::instance();
    // This is checked before the loop, because selecting a language below writes the Language key;
    // a stored language is absent only on the first start.
    const bool firstStart = desktop && !settings.contains(GlobalSettings::Language);
    const QString stored = settings.value(GlobalSettings::Language).toString();
    const QStringList files = dir.entryList({QStringLiteral("*.qm")}, QDir::Files);
    for (const QString &file : files) {
        const QString code = codeFromFileName(file);
        const QLocale locale(code);
        // File entries take their English language and country names from QLocale, and their flag
        // from code.png in the locale folder.
        m_entries.append({QLocale::languageToString(locale.language()), QLocale::territoryToString(locale.territory()),
                          file, QStringLiteral("%1/%2.png").arg(m_localeDir, code), code, ownName(code)});
        if (!stored.isEmpty() && stored == code)
            selectLanguage(code);
    }
    if (firstStart) {
        // The desktop's own variant if there is one, else another of the same language.
        const LanguageEntry *match = nullptr;
        for (const LanguageEntry &entry : std::as_const(m_entries)) {
            const QLocale locale(entry.code);
            if (entry.fileName.isEmpty() || locale.language() != desktop->language())
                continue;
            // Example: for a de_AT desktop with de_DE and de_AT files, de_DE is kept first; de_AT
            // then replaces it and ends the search. The built-in entry has no file, so it is
            // skipped.
            if (!match || locale.territory() == desktop->territory())
                match = &entry;
            if (locale.territory() == desktop->territory())
                break;
        }
        if (match)
            selectLanguage(match->code);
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
    // The code is stored before anything is loaded, so the choice is kept even when its file fails
    // to load.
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
        // Loading replaces whatever the translator held before; it is installed again only after a
        // successful load.
        if (!m_translator.load(QStringLiteral("%1/%2").arg(m_localeDir, entry.fileName)))
            return false;
        m_installed = QCoreApplication::installTranslator(&m_translator);
        return m_installed;
    }
    return false;
}
