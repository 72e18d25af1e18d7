/*
 * Keeps one section's script text in an engine and runs its event routines there. Text arrives
 * through LoadScript or SetScriptText, and RunScriptMethod calls a routine by name if the text has
 * it. The engine gets the selection variables from a resolver object, which answers through the
 * callbacks given to SetSelection, so a script reads the values of that moment.
 */
#include "framework/TSectionScriptCaller.h"

#include "core/MessageDlg.h"
#include "framework/DefaultSectionScript.h"
#include "framework/FormatText.h"
#include "forms/ScriptRunError.h"
#include "core/TdmAddInfo.h"
#include "platform/i18n/TranslateText.h"
#include "platform/script/ScriptEngine.h"
#include "platform/script/ScriptError.h"
#include "platform/script/ScriptIdentifierResolver.h"

#include <utility>

namespace vcrm {

class TSectionScriptCaller::SelectionVariables : public ScriptIdentifierResolver
{
public:
    std::function<qint64()> currentId;
    std::function<QString()> selectedIdsText;

    bool hasIdentifier(const QString& name) const override
    {
        return isCurrent(name) || name.compare(QLatin1String("SelectedIDs"), Qt::CaseInsensitive) == 0;
    }
    QVariant readIdentifier(const QString& name) override
    {
        // Without a callback the id is -1, so a script can run before SetSelection was called.
        if (isCurrent(name))
            return qlonglong(currentId ? currentId() : -1);
        return selectedIdsText ? selectedIdsText() : QString();
    }
    // The variables mirror the list, so an assignment raises an error instead of being silently
    // lost.
    void writeIdentifier(const QString& name, const QVariant&) override
    {
        throw Error(QStringLiteral("%1 cannot be changed").arg(name));
    }

private:
    static bool isCurrent(const QString& name)
    {
        return name.compare(QLatin1String("SelectedID"), Qt::CaseInsensitive) == 0;
    }
};

TSectionScriptCaller::TSectionScriptCaller(QString ObjectName)
    : m_objectName(std::move(ObjectName))
    , m_selection(std::make_unique<SelectionVariables>())
    , m_engine(std::make_unique<ScriptEngine>())
{
    m_engine->setResolver(m_selection.get());
    m_engine->setMessageHandler([](const QString& text) { ShowMessageDlg(text, mtInformation, MsgButtons::OK, 0); });
}

TSectionScriptCaller::~TSectionScriptCaller()
{
    // The engine was given a plain pointer to the resolver; detaching it first leaves the engine's
    // teardown nothing to call.
    m_engine->setResolver(nullptr);
    m_engine.reset();
}

void TSectionScriptCaller::SetSelection(std::function<qint64()> CurrentId, std::function<QString()> SelectedIdsText)
{
    m_selection->currentId = std::move(CurrentId);
    m_selection->selectedIdsText = std::move(SelectedIdsText);
}

void TSectionScriptCaller::LoadScript()
{
    SetScriptText(dmAddInfo ? dmAddInfo->GetScriptBody(m_objectName) : QString());
}

void TSectionScriptCaller::SetActionCodes(const QStringList* Codes)
{
    // Null and an empty list differ: an empty list still means a section with an actions panel, so
    // the flag is kept beside the copied codes.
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
    // Setting the same text again leaves the flag alone, so reloading a faulty script does not
    // bring its compile error up a second time.
    if (Text != m_engine->scriptText())
        m_syntaxReported = false;
    m_engine->setScriptText(Text);
    ScriptTextSet(*m_engine, m_objectName);
}

QVariant TSectionScriptCaller::RunScriptMethod(const QString& Name, const QVariantList& Params)
{
    if (m_engine->scriptText().trimmed().isEmpty())
        return QVariant();
    // The routine lookup is inside the try too, so a ScriptError raised there is shown like one
    // from the call itself.
    try {
        // a script need not handle every event: a routine it leaves out is no error
        if (!m_engine->hasRoutine(Name))
            return QVariant();
        return m_engine->call(Name, Params);
    } catch (const ScriptError& error) {
        ShowScriptRunError(*m_engine, Name, error, m_syntaxReported, m_objectName);
    }
    return QVariant();
}

} // namespace vcrm
