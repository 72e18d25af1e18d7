#include "framework/TSectionScriptCaller.h"

#include "core/MessageDlg.h"
#include "framework/DefaultSectionScript.h"
#include "framework/FormatText.h"
#include "core/TdmAddInfo.h"
#include "platform/i18n/TranslateText.h"
#include "platform/script/ScriptEngine.h"

namespace vcrm {

TSectionScriptCaller::TSectionScriptCaller(QString ObjectName)
    : m_objectName(std::move(ObjectName))
    , m_engine(std::make_unique<ScriptEngine>())
{
}

TSectionScriptCaller::~TSectionScriptCaller() = default;

void TSectionScriptCaller::LoadScript()
{
    SetScriptText(dmAddInfo ? dmAddInfo->GetScriptBody(m_objectName) : QString());
}

void TSectionScriptCaller::SetActionCodes(const QStringList* Codes)
{
    m_hasActions = Codes != nullptr;
    m_actionCodes = Codes ? *Codes : QStringList();
}

QString TSectionScriptCaller::GetDefaultScript() const
{
    return DefaultSectionScript(m_hasActions ? &m_actionCodes : nullptr);
}

ScriptEngine& TSectionScriptCaller::GetScripter()
{
    return *m_engine;
}

QString TSectionScriptCaller::GetScriptText() const
{
    return m_engine->scriptText();
}

void TSectionScriptCaller::SetScriptText(const QString& Text)
{
    m_engine->setScriptText(Text);
}

QVariant TSectionScriptCaller::RunScriptMethod(const QString& Name, const QVariantList& Params)
{
    if (m_engine->scriptText().trimmed().isEmpty())
        return QVariant();
    try {
        // a script need not handle every event: a routine it leaves out is no error
        if (!m_engine->hasRoutine(Name))
            return QVariant();
        return m_engine->call(Name, Params);
    } catch (const ScriptError& error) {
        const QString text = FormatPercentS(TranslateText(QStringLiteral("Error executing script for method %s%s%s")),
                                            {u'\'' + Name + u'\'', QStringLiteral("\r\n"), error.message()});
        ShowMessageDlg(text, mtError, MsgButtons::OK, 0, mbOK);
    }
    return QVariant();
}

} // namespace vcrm
