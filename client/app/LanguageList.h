#pragma once

#include <QList>
#include <QString>
#include <QTranslator>

struct LanguageEntry
{
    QString language;
    QString country;
    QString fileName;
    QString iconPath;
    QString code;
};

// The translations the client can show: the built-in English entry and one entry per
// "*.qm" file in the locale folder. One list per process; the application owns it.
class LanguageList
{
public:
    // localeDir defaults to the program's folder + "/locale".
    explicit LanguageList(const QString &localeDir = QString());
    ~LanguageList();
    LanguageList(const LanguageList &) = delete;
    LanguageList &operator=(const LanguageList &) = delete;

    // The list the application made, or nullptr.
    static LanguageList *current();

    static QString builtInCode() { return QStringLiteral("en_UK"); }
    // The locale code in a translation file's name: "prefix-de_DE.qm" -> "de_DE".
    static QString codeFromFileName(const QString &fileName);

    // Fills the list afresh: the built-in entry, then the locale folder's files. A file
    // whose code is the stored "Language" is selected at once.
    void scan();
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
