/*
 * Shows the user's mail accounts in a grid over the account data set of dmEmail and runs the edit
 * form for adding, changing and copying them. Each of these three operations ends in afterEdit,
 * which records the outcome, has the editor store the typed passwords once the row is saved, and
 * refreshes the grid and the buttons. Without a data set or an edit form they fall back to the
 * base class.
 */
#include "mail/TdictMailAcount.h"

#include "controls/TWebStyleButton.h"
#include "forms/EditFormRoutines.h"
#include "mail/TdmEmail.h"
#include "mail/TfrmMailAcountEdit.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"

namespace vcrm {

namespace {

GridColumn column(const char* field, const char* caption, bool visible = false)
{
    GridColumn c;
    c.fieldName = QString::fromLatin1(field);
    c.caption = TranslateText(QString::fromLatin1(caption));
    c.visible = visible;
    return c;
}

// Check columns stay hidden, since column is called with its default of false for visible.
GridColumn checkColumn(const char* field, const char* caption)
{
    GridColumn c = column(field, caption);
    c.kind = ColumnKind::Check;
    return c;
}

} // namespace

TdictMailAcount::TdictMailAcount(QWidget* parent)
    : TdictTemplate(parent)
{
    setObjectName(QStringLiteral("dictMailAcount"));
    SetTitle(TranslateText(QStringLiteral("E-mail accounts")));
    GridColumn sent = checkColumn("issent", "eQuickSend");
    sent.checkShowsText = true;
    // no password ever reaches the grid: the keyring keeps them
    grdData()->setColumns({column("address", "Address", true), column("sendername", "Sender name", true),
                           column("id", "id"), column("Contact_id", "Contact_id"), column("pop3server", "ePOP3Server:"),
                           column("pop3username", "ePOP3User:"), checkColumn("pop3deleteflag", "eDeleteMessagesAfterReceive"),
                           column("pop3port", "ePOP3Port:"), checkColumn("smtpauth", "eUseSMTPAuth"),
                           column("smtpserver", "eSMTPServer:"), column("smtpusername", "eSMTPUser:"),
                           column("smtpport", "eSMTPPort:"), column("defaultdomain", "eDomain:"),
                           checkColumn("isdefault", "eUseAccountByDefault"), sent,
                           column("Signature_id", "Signature_id"), column("Signature", "eSignature:")});
    grdData()->setGroupPanelVisible(false);
    // dmEmail may be null; the grid then gets no data set here, so the methods below test
    // dataSet() before they use it.
    if (dmEmail)
        SetMainDataSet(&dmEmail->cdAccount);
    resize(560, 420);
}

void TdictMailAcount::UpdateReadOnly()
{
    // the user's own accounts, not a shared dictionary
    SetReadOnly(false);
}

TfrmMailAcountEdit* TdictMailAcount::accountEditor() const
{
    return qobject_cast<TfrmMailAcountEdit*>(EditForm.data());
}

// An editedId of 0 stands for a new or copied row, whose id comes from LastPostedAccountId.
void TdictMailAcount::afterEdit(bool posted, qint64 editedId)
{
    m_posted = posted;
    DataSet* data = grdData()->dataSet();
    // a new row's id is known once it is stored; an edited row keeps its own
    if (posted && dmEmail && accountEditor())
        accountEditor()->StorePasswords(editedId > 0 ? editedId : dmEmail->LastPostedAccountId());
    // A data set still in insert or edit state is not refreshed.
    if (data && data->isActive() && data->state() == DataSet::State::Browse)
        RefreshGridKeepPosition(grdData());
    UpdateButtons();
}

void TdictMailAcount::AddRecord()
{
    DataSet* data = grdData()->dataSet();
    if (!data || !EditForm)
        return TdictTemplate::AddRecord();
    data->append();
    afterEdit(EditWithEditForm(EditForm, AddCaption, grdData(), [this] { UpdateButtons(); }, false), 0);
}

void TdictMailAcount::EditRecord()
{
    DataSet* data = grdData()->dataSet();
    if (!data || !EditForm)
        return TdictTemplate::EditRecord();
    // Read before the editor opens; an empty list gives 0, which afterEdit treats as a new row.
    const qint64 id = data->isEmpty() ? 0 : data->fieldByName(QStringLiteral("id")).asInteger();
    afterEdit(EditWithEditForm(EditForm, EditCaption, grdData(), [this] { UpdateButtons(); }, false), id);
}

void TdictMailAcount::CopyRecord()
{
    if (!grdData()->dataSet() || !EditForm)
        return TdictTemplate::CopyRecord();
    afterEdit(CopyWithEditForm(EditForm, CopyCaption, grdData(), [this] { UpdateButtons(); }, false, false), 0);
}

void TdictMailAcount::grdDataDblClick()
{
    // A double click obeys the same state as the Edit button.
    if (btnEdit()->isEnabled())
        EditRecord();
}

void TdictMailAcount::FormShow()
{
    TdictTemplate::FormShow();
    // The result of an earlier showing must not be taken for this one's.
    m_posted = false;
}

} // namespace vcrm

#include "moc_TdictMailAcount.cpp"
