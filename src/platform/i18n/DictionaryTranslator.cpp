#include "platform/i18n/DictionaryTranslator.h"

#include "platform/i18n/Dictionary.h"
#include "platform/i18n/InterfaceLocale.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QTranslator>

#include <optional>

namespace vcrm {

namespace {

Q_LOGGING_CATEGORY(lcTranslator, "vcrm.i18n.translator")

// Answers Qt's translate() calls from the dictionary first (the program's own
// words), then from Qt's catalogue of the language; an empty answer lets Qt
// keep its English source text.
class DictionaryTranslator : public QTranslator
{
public:
    explicit DictionaryTranslator(QObject* parent)
        : QTranslator(parent)
    {
        loadQtCatalogue(Dictionary::instance().language());
        connect(&Dictionary::instance(), &Dictionary::languageChanged, this, [this](int language) {
            loadQtCatalogue(language);
            // Qt's widgets retranslate themselves on this event, as after installing a translator
            QEvent change(QEvent::LanguageChange);
            QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
        });
    }

    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* sourceText, const char* disambiguation, int n) const override
    {
        if (!sourceText || !*sourceText)
            return QString();
        const Dictionary& dictionary = Dictionary::instance();
        if (std::optional<QString> own = dictionary.text(QString::fromUtf8(sourceText), dictionary.language()))
            return *own;
        return m_qt.isEmpty() ? QString() : m_qt.translate(context, sourceText, disambiguation, n);
    }

private:
    // Qt's catalogue of the language ("qt_ru" and the modules it names); none
    // for English, Qt's own language.
    void loadQtCatalogue(int language)
    {
        (void)m_qt.load(QString()); // unloads what the last language loaded
        if (language == Dictionary::English)
            return;
        const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        if (!m_qt.load(interfaceLocale(language), QStringLiteral("qt"), QStringLiteral("_"), folder))
            qCWarning(lcTranslator, "Qt's own translations for %s were not found in %s; Qt's dialogs stay in English",
                      qPrintable(interfaceLocale(language).name()), qPrintable(folder));
    }

    QTranslator m_qt;
};

} // namespace

void InstallDictionaryTranslator()
{
    static QPointer<QTranslator> installed;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || installed)
        return;
    installed = new DictionaryTranslator(app);
    QCoreApplication::installTranslator(installed);
}

} // namespace vcrm
