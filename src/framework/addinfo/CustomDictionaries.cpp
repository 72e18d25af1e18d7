/*
 * Registers two dictionary windows with their edit forms: the list of user dictionaries under
 * number 47 and the values of one of them under 48. Control passes from the first to the second
 * through the Values button, which has dmAddInfo open the values of the selected dictionary and
 * then shows window 48. Both windows and their edit forms work on data sets that belong to
 * dmAddInfo, so a form edits the same data its window lists.
 */
#include "framework/addinfo/CustomDictionaries.h"

#include "controls/TWebStyleButton.h"
#include "core/CommandGuard.h"
#include "core/DataChain.h"
#include "core/TdmAddInfo.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/i18n/TranslateText.h"

#include <QBoxLayout>
#include <QFrame>

namespace vcrm {

namespace {

DataSet* customDictionaries() { return dmAddInfo ? dmAddInfo->CustomDictionary().cd : nullptr; }
DataSet* dictionaryValues() { return dmAddInfo ? dmAddInfo->DictValue().cd : nullptr; }

// Serves both registrations. A window without a data set is passed over, and one already open is
// left alone, so values opened by the Values button are not opened again here.
void openIfClosed(TdictTemplate& window)
{
    if (DataSet* data = window.MainDataSet(); data && !data->isActive())
        data->open();
}

} // namespace

TdictCustom::TdictCustom(QWidget* parent)
    : TdictLookup(QStringLiteral("TdictCustom"), QStringLiteral("Users dictionary"),
                  {{QStringLiteral("id"), TLookupColumn::Hidden | TLookupColumn::Fixed},
                   {QStringLiteral("Name"), 0},
                   {QStringLiteral("Description"), TLookupColumn::Memo}},
                  customDictionaries(), false, parent)
{
    m_btnValues = new TWebStyleButton(pnlButtons());
    m_btnValues->setObjectName(QStringLiteral("btnValues"));
    m_btnValues->setCaption(TranslateText(QStringLiteral("Values...")));
    m_btnValues->setAlignment(ControlTypes::taCenter);
    m_btnValues->setFixedSize(75, 21);
    // The position counts from 0, so the button goes in after the first four items of the panel's
    // layout.
    if (auto* buttons = qobject_cast<QBoxLayout*>(pnlButtons()->layout()))
        buttons->insertWidget(4, m_btnValues);
    connect(m_btnValues, &QAbstractButton::clicked, this, [this] { runCommand(this, [&] { btnValuesClick(); }); });
}

void TdictCustom::UpdateButtons()
{
    // The base class has to run first, because Values copies the state Delete has after it.
    TdictLookup::UpdateButtons();
    if (m_btnValues)
        m_btnValues->setEnabled(btnDelete()->isEnabled());
}

void TdictCustom::btnValuesClick()
{
    // Without a selected row there is no key, and then neither the values nor their window is
    // opened.
    const QVariant id = CurrentKey();
    if (!dmAddInfo || !id.isValid() || id.isNull())
        return;
    // The values are opened before the window is shown, since BeforeRequest of number 48 opens
    // their data set only if it is still closed and does not choose a dictionary.
    dmAddInfo->OpenDictionaryValues(id.toInt());
    ShowDictionary(48, nullptr, QString(), QString(), false, false, false, 0);
}

void RegisterCustomDictionaries()
{
    {
        // Each entry has a block of its own, as std::move gives its contents away on registration.
        TDictionaryEntry entry;
        entry.ClassName = QStringLiteral("TdictCustom");
        entry.Keys = QStringLiteral("CustomDictionary");
        entry.CreateWindow = [](QWidget* owner) { return new TdictCustom(owner); };
        entry.CreateEditForm = [](QWidget* owner) -> TfrmEditTemplate* {
            return new TfrmLookupEdit(QStringLiteral("frmCustomDict"),
                                      {{QStringLiteral("Name"), QStringLiteral("eName:"), TLookupEditField::Line, nullptr, 0, {}},
                                       {QStringLiteral("Description"), QStringLiteral("eDescription:"),
                                        TLookupEditField::Memo, nullptr, 0, {}}},
                                      customDictionaries(), owner);
        };
        entry.BeforeRequest = openIfClosed;
        RegisterDictionary(47, std::move(entry));
    }
    {
        TDictionaryEntry entry;
        entry.ClassName = QStringLiteral("TdictCustomDictValue");
        entry.Keys = QStringLiteral("CustomDictValue");
        // The data set is asked for when the window is created, so registration itself does not
        // need dmAddInfo.
        entry.CreateWindow = [](QWidget* owner) {
            return new TdictLookup(QStringLiteral("TdictCustomDictValue"), QString(),
                                   {{QStringLiteral("id"), TLookupColumn::Hidden | TLookupColumn::Fixed},
                                    {QStringLiteral("DictionaryValue"), 0}},
                                   dictionaryValues(), false, owner);
        };
        entry.CreateEditForm = [](QWidget* owner) -> TfrmEditTemplate* {
            return new TfrmLookupEdit(
                QStringLiteral("frmCustomDictValue"),
                {{QStringLiteral("DictionaryValue"), QStringLiteral("eValue:"), TLookupEditField::Line, nullptr, 0, {}}},
                dictionaryValues(), owner);
        };
        // the values' window is named after its dictionary on every request
        entry.BeforeRequest = [](TdictTemplate& window) {
            openIfClosed(window);
            PrepareCustomDictValueWindow(window);
        };
        RegisterDictionary(48, std::move(entry));
    }
}

} // namespace vcrm
