#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace vcrm {

// The translation dictionary: for each message key or source text, its
// English and Russian texts, read from a UTF-8 file a person can edit
// (VantorellCRM.mld beside the executable; resources/i18n/00-header.mld
// describes the format).
//
// A line that does not parse is skipped and reported with the file name and
// line number; the rest of the file still loads. The same key may come from
// several fragments: texts merge, and a different text for a language already
// given is reported (the first one stays).
//
// Loading and switching the language happen on the main thread; lookups only
// read.
class Dictionary : public QObject
{
    Q_OBJECT

public:
    // Interface languages, numbered as the settings and the forms number them.
    enum Language { English = 1, Russian = 2 };

    explicit Dictionary(QObject* parent = nullptr);
    ~Dictionary() override;

    // The program's dictionary, which TranslateText reads.
    static Dictionary& instance();
    // VantorellCRM.mld in the folder beside the executable.
    static QString defaultFileName();

    // Replaces the entries with those of the file and returns the problems met
    // (also kept in problems() and logged once). A missing or unreadable file
    // leaves the dictionary empty and is one problem; it never throws.
    QStringList load(const QString& fileName);
    const QStringList& problems() const { return m_problems; }
    const QString& fileName() const { return m_fileName; }
    int count() const { return static_cast<int>(m_entries.size()); }

    // The current language (English until told otherwise). Setting another
    // valid language emits languageChanged; numbers of no language are ignored.
    int language() const { return m_language; }
    void setLanguage(int language);
    // The Windows character-set number from the settings. Kept for the forms
    // that ask for it; texts here are Unicode, so it changes no lookup.
    int charset() const { return m_charset; }
    void setCharset(int charset) { m_charset = charset; }

    // The text in the current language, or the source text when there is none.
    QString translate(const QString& source) const;
    // The text in a language, nullopt when the dictionary has none.
    std::optional<QString> text(const QString& source, int language) const;

Q_SIGNALS:
    void languageChanged(int language);

private:
    static constexpr int kLanguageCount = 2;
    using Texts = std::array<QString, kLanguageCount>; // an empty text: none

    void parse(const QByteArray& content);
    void addText(const QString& key, int language, const QString& text, int lineNumber);
    void addProblem(int lineNumber, const QString& what);

    QHash<QString, Texts> m_entries;
    QStringList m_problems;
    QString m_fileName;
    int m_language = English;
    int m_charset = 1;
};

} // namespace vcrm
