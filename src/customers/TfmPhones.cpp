/*
 * Shows, edits and dials the phones of one company or contact. The list belongs to dmCallCenter,
 * so this page has no query of its own: SetKind picks the dataset and SetSubjectId opens it for
 * the record. ShowRecord passes both through SetSubject together with the edit and employee flags,
 * and CanAdd and HasRows derive the state of the editing buttons from them. Editing binds the
 * page's dialog to the list for one run, while dialling goes to the call processor.
 */
#include "customers/TfmPhones.h"

#include "callcentre/TCallProcessor.h"
#include "callcentre/TdmCallCenter.h"
#include "controls/TWebStyleButton.h"
#include "customers/TfrmPhonesEdit.h"
#include "forms/EditFormRoutines.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"

namespace vcrm {

// Company and contact pages store their grid layouts under different keys, so sizing columns on
// one does not change the other.
TfmPhones::TfmPhones(QWidget* Parent, int Kind, std::function<bool(qint64)> IsEmployee)
    : TfmDetailListPage(Parent, QStringLiteral("fmPhones"),
                        Kind == TdmCallCenter::Company ? QStringLiteral("fmCompany\\grdPhones")
                                                       : QStringLiteral("fmContact\\grdPhones"))
    , m_pageKind(Kind)
    , m_employee(std::move(IsEmployee))
{
    SetDeleteButton(nullptr);
    AddButton("btnNew", "Add...", [this] { btnNewClick(); });
    AddButton("btnCopy", "Copy...", [this] { btnCopyClick(); });
    AddButton("btnEdit", "Edit...", [this] { btnEditClick(); });
    SetDeleteButton(AddButton("btnDelete", "Delete...", [this] { btnDeleteClick(); }));
    AddButton("btnCall", "Dial...", [this] { btnCallClick(); });
    AddColumn("id", "id", false);
    AddColumn("Phone", "Phone");
    AddColumn("OptimizedPhone", "Optimized phone");
    AddColumn("PhoneTypeName", "Phone type");
    FinishGrid();
    connect(grdData(), &CustomGrid::rowDoubleClicked, this, [this] {
        if (Button(QStringLiteral("btnEdit"))->isEnabled())
            Run([this] { btnEditClick(); });
    });
    // The base constructor hides the panel. UpdateButtons here does not call the base version, so
    // the panel stays shown without the edit right too, and Dial remains within reach.
    pnlButtons()->show();
    SetKind(Kind);
    UpdateButtons();
}

TfmPhones::~TfmPhones() = default;

void TfmPhones::ShowRecord(bool Editable, qint64 Id)
{
    // The callback is asked only on a contact page with a real id. Testing m_employee first
    // matters, as calling an empty std::function throws.
    const bool employee = m_pageKind == TdmCallCenter::Contact && Id > 0 && m_employee && m_employee(Id);
    SetSubject(m_pageKind, Id, Editable, employee);
}

void TfmPhones::SetSubject(int Kind, qint64 SubjectId, bool CanEdit, bool IsEmployee)
{
    // The kind comes first because SetSubjectId opens the phones of m_kind. SetCanEdit comes last,
    // so the buttons are finally decided on the new values.
    SetKind(Kind);
    SetSubjectId(SubjectId);
    m_isEmployee = IsEmployee;
    SetCanEdit(CanEdit);
}

void TfmPhones::SetKind(int Kind)
{
    // A value other than Company is taken as Contact. Without dmCallCenter the list is null, which
    // ListOpen reports as not open.
    m_kind = Kind == TdmCallCenter::Company ? TdmCallCenter::Company : TdmCallCenter::Contact;
    SetList(dmCallCenter ? &dmCallCenter->PhoneDataSet(m_kind) : nullptr);
}

void TfmPhones::SetSubjectId(qint64 Id)
{
    m_subjectId = Id;
    if (dmCallCenter)
        dmCallCenter->OpenPhones(m_kind, Id);
    UpdateButtons();
}

void TfmPhones::SetCanEdit(bool Value)
{
    m_canEdit = Value;
    UpdateButtons();
}

QString TfmPhones::GetPhoneTable() const
{
    return TdmCallCenter::PhoneTable(m_kind);
}

QString TfmPhones::GetLinkField() const
{
    return TdmCallCenter::LinkField(m_kind);
}

bool TfmPhones::CanAdd() const
{
    return m_canEdit && ListOpen() && m_subjectId > 0;
}

bool TfmPhones::HasRows() const
{
    // CanAdd already includes ListOpen, so List() is not null when it is asked for rows.
    return CanAdd() && !List()->isEmpty();
}

void TfmPhones::UpdateButtons()
{
    Button(QStringLiteral("btnNew"))->setEnabled(CanAdd());
    for (const char* name : {"btnEdit", "btnCopy", "btnDelete"})
        Button(QString::fromLatin1(name))->setEnabled(HasRows());
    // asked of a processor that exists only: without one there is no connection
    TCallProcessor* processor = ExistingCallProcessor();
    // HasRows would not do here, because it demands the edit right; dialling needs just an open
    // list with a row.
    const bool rows = ListOpen() && !List()->isEmpty();
    Button(QStringLiteral("btnCall"))->setVisible(rows && processor && processor->IsConnected(true));
}

TfrmPhonesEdit* TfmPhones::EditForm() const
{
    return m_editForm;
}

TfrmPhonesEdit& TfmPhones::editForm()
{
    // Unlike the interests dialog, this one belongs to a single page and is made on its first edit
    // or copy.
    if (!m_editForm)
        m_editForm = new TfrmPhonesEdit(this);
    return *m_editForm;
}

bool TfmPhones::edit(const char* Caption, bool Insert)
{
    ClientDataSet* list = List();
    TfrmPhonesEdit& form = editForm();
    form.dsMainEdit()->setDataSet(list);
    bool done = false;
    try {
        if (Insert) {
            list->insert();
            // The link field depends on the kind, so the new phone is tied to its company or
            // contact before the dialog opens.
            list->fieldByName(GetLinkField()).setAsInteger(m_subjectId);
        }
        done = EditWithEditForm(&form, TranslateText(QString::fromLatin1(Caption)), grdData(),
                                [this] { UpdateButtons(); }, false);
    } catch (...) {
        // The dialog outlives this call, so it is unbound on failure as well as on the normal way
        // out. The error is then passed on.
        form.dsMainEdit()->setDataSet(nullptr);
        throw;
    }
    form.dsMainEdit()->setDataSet(nullptr);
    return done;
}

void TfmPhones::btnNewClick()
{
    if (!CanAdd())
        return;
    edit("Add...", true);
}

void TfmPhones::btnEditClick()
{
    if (!HasRows())
        return;
    edit("Edit...", false);
}

void TfmPhones::btnCopyClick()
{
    if (!HasRows())
        return;
    TfrmPhonesEdit& form = editForm();
    // The binding is done here because edit() leads to EditWithEditForm, not to the copy routine.
    // It is undone on both ways out, as there.
    form.dsMainEdit()->setDataSet(List());
    try {
        CopyWithEditForm(&form, TranslateText(QStringLiteral("Copy...")), grdData(), [this] { UpdateButtons(); },
                         false, false);
    } catch (...) {
        form.dsMainEdit()->setDataSet(nullptr);
        throw;
    }
    form.dsMainEdit()->setDataSet(nullptr);
}

void TfmPhones::btnDeleteClick()
{
    if (!HasRows())
        return;
    DeleteGridRecords(grdData(), TranslateText(QStringLiteral("msgSureToDeleteRecord")));
    UpdateButtons();
}

QString TfmPhones::DialNumber(const DataSet& Row)
{
    const QString digits = Row.fieldByName(QStringLiteral("OptimizedPhone")).asString();
    // The optimized number wins when there is one: "5550100" is dialled for a phone written
    // "555-01-00", and the written form only when the optimized one is empty.
    return digits.isEmpty() ? Row.fieldByName(QStringLiteral("Phone")).asString() : digits;
}

TDialSubjectType TfmPhones::DialSubject(int Kind, bool IsEmployee)
{
    // For a company the employee flag is ignored; for a contact it chooses between employee and
    // contact.
    if (Kind == TdmCallCenter::Company)
        return TDialSubjectType::dsCompany;
    return IsEmployee ? TDialSubjectType::dsEmployee : TDialSubjectType::dsContact;
}

void TfmPhones::btnCallClick()
{
    ClientDataSet* list = List();
    // The list may be null when dmCallCenter does not exist, so that is tested before anything is
    // asked of it.
    if (!list || !list->isActive() || list->isEmpty())
        return;
    TCallProcessor* processor = CallProcessorInstance();
    // The connection is asked for again at the click, since it may have changed after
    // UpdateButtons showed the button.
    if (!processor->CheckConnection(true))
        return;
    processor->ShowDialFrame(0, DialSubject(m_kind, m_isEmployee), int(m_subjectId), DialNumber(*list), -1);
}

} // namespace vcrm

#include "moc_TfmPhones.cpp"
