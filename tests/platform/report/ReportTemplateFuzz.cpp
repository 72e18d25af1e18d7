// libFuzzer target: the report template reader must turn any input into a
// template or a ReportTemplateError, never crash, hang or leak.
#include "platform/report/ReportTemplate.h"

#include <QByteArray>
#include <QGuiApplication>

#include <cstddef>
#include <cstdint>

// Fonts and colours need the GUI application object.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray xml(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const vcrm::ReportTemplate t = vcrm::ReportTemplate::parse(xml);
        for (const auto& band : t.bands)
            for (const auto& object : band.objects)
                (void)vcrm::splitTextExpressions(object.text);
    } catch (const vcrm::ReportTemplateError&) {
    }
    return 0;
}
