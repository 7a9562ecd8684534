#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <QTranslator>

#include <optional>

struct LanguageEntry
{
    QString language;
    QString country;
    QString fileName;
    QString iconPath;
    QString code;
    // The language in its own words, as its speakers look for it: "Deutsch".
    QString ownName;
};

// The translations the client can show: the built-in English entry and one entry per
// "*.qm" file in the locale folder. One list per process; the application owns it.
class LanguageList
{
public:
    // localeDir defaults to defaultLocaleDir() of the program's folder.
    explicit LanguageList(const QString &localeDir = QString());
    ~LanguageList();
    LanguageList(const LanguageList &) = delete;
    LanguageList &operator=(const LanguageList &) = delete;

    // The list the application made, or nullptr.
    static LanguageList *current();

    static QString builtInCode() { return QStringLiteral("en_UK"); }
    // The "locale" folder beside the program when there is one (a build tree); else
    // where an install puts the translations, found from the program's folder.
    static QString defaultLocaleDir(const QString &programDir);
    // The locale code in a translation file's name: "prefix-de_DE.qm" -> "de_DE".
    static QString codeFromFileName(const QString &fileName);

    // Fills the list afresh: the built-in entry, then the locale folder's files. A file
    // whose code is the stored "Language" is selected at once; with none stored yet (the
    // first start), the translation for the desktop's language, when one is given and
    // there is one.
    void scan(const std::optional<QLocale> &desktop = std::nullopt);
    // The name a language code goes by in its own language.
    static QString ownName(const QString &code);
    // Stores `code` as the language and installs its translation; false when the code
    // names no loadable file, which leaves the program untranslated.
    bool selectLanguage(const QString &code);

    const QList<LanguageEntry> &entries() const { return m_entries; }
    QString localeDir() const { return m_localeDir; }
    bool isTranslatorInstalled() const { return m_installed; }

private:
    void removeTranslator();

    QList<LanguageEntry> m_entries;
    QTranslator m_translator;
    bool m_installed = false;
    QString m_localeDir;
};
