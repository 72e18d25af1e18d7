// libFuzzer target: arbitrary text through the compiler and the syntax check;
// what compiles also runs, under a step limit, so the interpreter meets the
// same text. Nothing may crash, hang or leak.

#include "platform/script/ScriptEngine.h"
#include "platform/script/ScriptIdentifierResolver.h"

#include <QObject>

#include <cstddef>
#include <cstdint>

namespace {

class FuzzResolver : public vcrm::ScriptIdentifierResolver
{
public:
    bool hasIdentifier(const QString& name) const override { return name.startsWith(QLatin1Char('f')); }
    QVariant readIdentifier(const QString& name) override { return name; }
    void writeIdentifier(const QString&, const QVariant&) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QObject host;
    host.setObjectName(QStringLiteral("host"));
    FuzzResolver resolver;
    vcrm::ScriptEngine engine;
    engine.setObject(QStringLiteral("Obj"), &host);
    engine.setResolver(&resolver);
    engine.setStepLimit(2000);
    engine.setScriptText(text);
    if (engine.checkSyntax())
        return 0;
    try {
        for (const QString& name : engine.routineNames()) {
            try {
                engine.call(name, {1, QStringLiteral("x")});
            } catch (const vcrm::ScriptError&) {
                // script errors are the expected outcome of most inputs
            }
        }
    } catch (const vcrm::ScriptError&) {
    }
    return 0;
}
