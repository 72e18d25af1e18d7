#include "core/registry/NewRecordRegistry.h"

#include "controls/ControlTypes.h"
#include "core/MessageDlg.h"
#include "core/ServiceRoutines.h"
#include "core/TStorage.h"
#include "core/services/IMainWindow.h"
#include "platform/i18n/TranslateText.h"
#include "platform/store/Registry.h"
#include "platform/util/Error.h"

#include <QHash>

namespace vcrm {

namespace {

QHash<QString, TNewRecordHandler>& newRecordHandlers()
{
    static QHash<QString, TNewRecordHandler> all;
    return all;
}

// "dxCheckGotoRecord" of the general settings, on unless the user cleared it.
bool goToCreatedOption()
{
    Registry& r = SharedRegistry();
    bool on = true;
    RegistryKeyScope key(r, TStorage::defaultRoot() + QStringLiteral("\\Options\\Global"), false);
    if (key.open()) {
        try {
            if (r.valueExists(QStringLiteral("dxCheckGotoRecord")))
                on = r.readBool(QStringLiteral("dxCheckGotoRecord"));
        } catch (const Error&) {
            on = false; // as the settings dialog reads an unreadable value
        }
        key.close();
    }
    return on;
}

} // namespace

void RegisterNewRecordHandler(const QString& Kind, TNewRecordHandler Handler)
{
    if (Handler)
        newRecordHandlers().insert(Kind, std::move(Handler));
    else
        newRecordHandlers().remove(Kind);
}

TNewRecordHandler FindNewRecordHandler(const QString& Kind)
{
    return newRecordHandlers().value(Kind);
}

bool OfferGoToCreatedRecord(const TNewRecord& Record)
{
    IMainWindow* window = MainWindow();
    if (!Record.Confirmed || Record.Id <= 0 || Record.Button.isEmpty() || !window
        || window->CurrentSectionButton() == Record.Button || !goToCreatedOption())
        return false;
    if (ShowMessageDlg(TranslateText(QStringLiteral("msgGotoCreatedRecord")), mtConfirmation, MsgButtons::YesNo, 0)
        != ModalResult::mrYes)
        return false;
    return window->OpenSection(Record.Button, Record.GoTo);
}

bool OfferGoToCreatedRecord(qint64 Id, const QString& Button)
{
    TSectionRequest request;
    request.id = int(Id);
    return OfferGoToCreatedRecord(TNewRecord(Id, Button, request));
}

bool PrepareSectionForNewRecord(const QString& Button, const std::function<bool()>& Ready, const QString& Question,
                                const QString& Warning)
{
    if (Ready())
        return true;
    if (ShowMessageDlg(TranslateText(Question), mtConfirmation, MsgButtons::YesNo, 0, mbYes) != ModalResult::mrYes)
        return false;
    // the question asks to open the section: the new record is made and shown
    // where the user agreed to go, and is not offered to be gone to again
    if (IMainWindow* window = MainWindow())
        window->OpenSection(Button, TSectionRequest());
    if (Ready())
        return true;
    ShowMessageDlg(TranslateText(Warning), mtWarning, MsgButtons::OK, 0);
    return false;
}

} // namespace vcrm
