/*
 * Keeps a detail list in a link table through a query and client dataset of the page's own.
 * SetLinkTable comes first and sets fields, statement and record writer from what the derived
 * page's virtual methods return; ShowRecord or SetSubjectId then reads one record's rows. The
 * record's id lives in the query parameter Subj_id, from which SubjectId reads it back. EditRow
 * and CopyRow lend the list to a dialog for one run.
 */
#include "customers/TfmLinkListPage.h"

#include "controls/TWebStyleButton.h"
#include "forms/EditFormRoutines.h"
#include "forms/TfrmEditTemplate.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"

namespace vcrm {

namespace {

// Binds a shared dialog to one page's list for the length of one edit.
class BoundForm
{
public:
    BoundForm(TfrmEditTemplate& Form, DataSet* List)
        : m_form(Form)
    {
        m_form.dsMainEdit()->setDataSet(List);
    }
    // Unbinding in the destructor also covers an exception thrown during the edit, so a shared
    // dialog does not stay tied to this page's list. Copying is forbidden because a copy's end
    // would unbind the dialog early.
    ~BoundForm() { m_form.dsMainEdit()->setDataSet(nullptr); }
    BoundForm(const BoundForm&) = delete;
    BoundForm& operator=(const BoundForm&) = delete;

private:
    TfrmEditTemplate& m_form;
};

} // namespace

// The chain's name drops the first two characters of the page's name: "fmInterest" gives
// "Interest".
TfmLinkListPage::TfmLinkListPage(QWidget* Parent, const QString& Name, const QString& LayoutKey)
    : TfmDetailListPage(Parent, Name, LayoutKey)
    , m_chain(MakeDataChain(this, Name.mid(2), QString()))
{
    SetList(m_chain.cd);
}

void TfmLinkListPage::ShowRecord(bool Editable, qint64 Id)
{
    // Set before SetSubjectId, which ends in UpdateButtons and so already needs the new value. An
    // id of 0 or less is not editable and is passed on as 0.
    this->Editable = Editable && Id > 0;
    SetSubjectId(std::max<qint64>(Id, 0));
}

void TfmLinkListPage::SetLinkTable(const QString& TableName)
{
    m_table = TableName;
    m_chain.cd->close();
    // The old fields are cleared first; otherwise a second call would declare the date columns
    // again on top of the existing ones. The virtual calls below need the derived object, so this
    // cannot run from this class's constructor.
    m_chain.cd->clearFields();
    DeclareFields(*m_chain.cd);
    m_chain.qr->setSql(Statement(TableName));
    WireRecordWriter(*m_chain.cd, TableName, WrittenColumns(), QString());
}

void TfmLinkListPage::DeclareFields(ClientDataSet& List)
{
    for (const QString& name : DateColumns())
        List.addField({name, FieldType::DateTime});
}

qint64 TfmLinkListPage::SubjectId() const
{
    const QVariant id = m_chain.qr->paramByName(QStringLiteral("Subj_id")).value();
    // A parameter that has no value yet counts as 0, meaning no record.
    return id.isValid() && !id.isNull() ? id.toLongLong() : 0;
}

void TfmLinkListPage::SetSubjectId(qint64 SubjId)
{
    // The list is closed before the parameter changes and opened after, so its rows match the new
    // id. For 0 it is opened too, which leaves an open list.
    m_chain.cd->close();
    m_chain.qr->paramByName(QStringLiteral("Subj_id")).setAsInteger(SubjId);
    m_chain.cd->open();
    UpdateButtons();
}

void TfmLinkListPage::UpdateButtons()
{
    TfmDetailListPage::UpdateButtons();
}

bool TfmLinkListPage::EditRow(TfrmEditTemplate& Form, const QString& Caption, bool Insert,
                              const std::function<void()>& Inserted)
{
    // Lives until the return, so the dialog stays bound through the whole edit. The insert comes
    // after the binding, and Inserted fills the new row before the dialog is shown.
    BoundForm bound(Form, List());
    if (Insert) {
        List()->insert();
        if (Inserted)
            Inserted();
    }
    return EditWithEditForm(&Form, Caption, grdData(), [this] { UpdateButtons(); }, false);
}

bool TfmLinkListPage::CopyRow(TfrmEditTemplate& Form, const QString& Caption)
{
    BoundForm bound(Form, List());
    return CopyWithEditForm(&Form, Caption, grdData(), [this] { UpdateButtons(); }, false, false);
}

void TfmLinkListPage::DeleteRows()
{
    DeleteGridRecords(grdData(), TranslateText(QStringLiteral("msgSureToDeleteRecord")));
    UpdateButtons();
}

} // namespace vcrm

#include "moc_TfmLinkListPage.cpp"
