#include "platform/i18n/DictionaryTranslator.h"

#include "platform/i18n/Dictionary.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTranslator>

namespace vcrm {

namespace {

// Answers Qt's translate() calls from the dictionary; an empty answer lets
// Qt keep its English source text.
class DictionaryTranslator : public QTranslator
{
public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }

    QString translate(const char*, const char* sourceText, const char*, int) const override
    {
        if (!sourceText || !*sourceText)
            return QString();
        const Dictionary& dictionary = Dictionary::instance();
        return dictionary.text(QString::fromUtf8(sourceText), dictionary.language()).value_or(QString());
    }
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
