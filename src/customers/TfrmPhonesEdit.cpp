/*
 * Edits one phone number and its type in the current row of the main data set. The type list comes
 * from dmMain, and each change of the selection also copies the type's name into the row beside
 * its key. The button next to the list opens the phone type dictionary for the same two fields.
 * The number is checked when the dialog is about to close with OK, not while it is typed.
 */
#include "customers/TfrmPhonesEdit.h"

#include "callcentre/TdmCallCenter.h"
#include "controls/ControlTypes.h"
#include "controls/TWebStyleButton.h"
#include "core/CommandGuard.h"
#include "core/MessageDlg.h"
#include "core/SystemSettings.h"
#include "core/TdmMain.h"
#include "core/services/IMainWindow.h"
#include "customers/PhoneMask.h"
#include "framework/dictionaries/DictionaryForms.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Field.h"
#include "platform/i18n/TranslateText.h"

#include <QComboBox>
#include <QLineEdit>

namespace vcrm {

namespace {

constexpr int kPhoneTypeDictionary = 5;

} // namespace

TfrmPhonesEdit::TfrmPhonesEdit(QWidget* Parent)
    : TfrmEditTemplate(Parent)
{
    setObjectName(QStringLiteral("frmPhonesEdit"));
    DialogRows rows(this);
    m_edtPhone = rows.Line("edtPhone", "Phone:", QStringLiteral("Phone"), 30);
    // The mask is read once, as the form is built; without a main window the box gets no mask.
    if (IMainWindow* window = MainWindow())
        m_edtPhone->setInputMask(PhoneInputMask(window->SystemSettings().PhoneMask));
    // Lookup hands the button back through m_btnPhoneType, so this call must come before the
    // button is connected below. Without dmMain the list has no data set.
    m_edtPhoneType = rows.Lookup("edtPhoneType", "Phone type:", QStringLiteral("PhoneType_id"),
                                 dmMain ? dmMain->Chain(QStringLiteral("PhoneType")).cd : nullptr, &m_btnPhoneType,
                                 "btnPhoneType");
    connect(m_edtPhoneType, &QComboBox::currentIndexChanged, this,
            [this] { runCommand(this, [this] { edtPhoneTypeChange(); }); });
    connect(m_btnPhoneType, &QPushButton::clicked, this, [this] {
        runCommand(this, [this] {
            DataSet* data = MainDataSet();
            if (!data || !data->isEditing())
                return;
            const Field& type = data->fieldByName(QStringLiteral("PhoneType_id"));
            // A row without a type passes 0 as the current key.
            ShowDictionary(kPhoneTypeDictionary, data, QStringLiteral("PhoneType_id"), QStringLiteral("PhoneTypeName"),
                           true, false, false, type.isNull() ? 0 : type.asInteger());
        });
    });
    SetFocusControl(m_edtPhone);
    resize(360, 130);
}

void TfrmPhonesEdit::FormShow()
{
    // The types are opened before the base class shows the form. A list that is already open is
    // used as it is, without a new read.
    if (dmMain)
        if (DataSet* types = dmMain->Chain(QStringLiteral("PhoneType")).cd; !types->isActive())
            types->open();
    TfrmEditTemplate::FormShow();
    if (m_edtPhone->isEnabled())
        m_edtPhone->setFocus(Qt::OtherFocusReason);
}

void TfrmPhonesEdit::edtPhoneTypeChange()
{
    // The lookup row is given only PhoneType_id, so the name is kept in step here. Index -1,
    // nothing selected, empties the name, and a data set without a PhoneTypeName field is simply
    // passed over.
    DataSet* data = MainDataSet();
    if (data && data->isEditing())
        if (Field* name = data->findField(QStringLiteral("PhoneTypeName")))
            name->setAsString(m_edtPhoneType->currentIndex() >= 0 ? m_edtPhoneType->currentText() : QString());
}

bool TfrmPhonesEdit::FormCloseQuery(int Result)
{
    // The base class may refuse first, and its refusal stands. Any result other than mrOk then
    // closes without looking at the number, so Cancel works with an empty phone.
    if (!TfrmEditTemplate::FormCloseQuery(Result))
        return false;
    if (Result != ModalResult::mrOk)
        return true;
    // a number is only a number with digits in it
    QString phone = m_edtPhone->text();
    // With an active data set the field's value is judged instead of the box's text; the text
    // counts only when there is no such data set.
    if (DataSet* data = MainDataSet(); data && data->isActive())
        phone = data->fieldByName(QStringLiteral("Phone")).asString();
    if (TdmCallCenter::GetOptimizedPhone(phone).trimmed().isEmpty()) {
        ShowMessageDlg(TranslateText(QStringLiteral("You must specify phone number.")), mtWarning, MsgButtons::OK, 0);
        m_edtPhone->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

} // namespace vcrm

#include "moc_TfrmPhonesEdit.cpp"
