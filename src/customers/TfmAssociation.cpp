/*
 * Page listing the associations of one contact or company and letting the user add, edit, copy,
 * delete and follow them. The subject may stand on either side of a stored row, so calcRow works
 * out the other party and puts its name, role, icon and id into calculated fields. The grid shows
 * those fields, and the menu and double click use them to open the right section. SetSubjectKind
 * chooses the columns the statement filters on, and SetSubjectId gives the id calcRow compares
 * with. Editing goes through one dialog shared by the pages, which editForm points at the current
 * subject before each use.
 */
#include "customers/TfmAssociation.h"

#include "controls/TWebStyleButton.h"
#include "core/SectionOpeners.h"
#include "core/TdmMain.h"
#include "core/services/IMainWindow.h"
#include "customers/AssociationSides.h"
#include "customers/TfrmAssociationEdit.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Field.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridColumn.h"
#include "platform/i18n/TranslateText.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QStyle>

namespace vcrm {

namespace {

// Outer joins keep a row whose contact, company or role is missing on either side. cm_AssRoleType,
// cm_Company and cm_Contact are each joined twice, once for the From side and once for the To
// side. The aliases matter: addRow builds ContactFromName and CompanyFromName from text. Statement
// appends the where clause.
const char* const kAssociations =
    "SELECT cm_Association.AssType, cm_Association.ID, cm_Association.ContactFrom_id, cm_Association.CompanyFrom_id,\r\n"
    "  cm_Association.ContactTo_id, cm_Association.CompanyTo_id, cm_Association.FromRole_id, TypeFrom.Name as FromRole,\r\n"
    "  cm_Association.ToRole_id, TypeTo.Name as ToRole, cm_Association.Description, CompanyFrom.Name AS CompanyFromName,\r\n"
    "  CompanyTo.Name AS CompanyToName, ContactTo.Name AS ContactToName, ContactFrom.Name AS ContactFromName\r\n"
    "FROM ((((((cm_Association LEFT OUTER JOIN cm_AssRoleType TypeFrom ON TypeFrom.ID = cm_Association.FromRole_id)\r\n"
    "  LEFT OUTER JOIN cm_AssRoleType TypeTo ON TypeTo.ID = cm_Association.ToRole_id)\r\n"
    "  LEFT OUTER JOIN cm_Company CompanyFrom ON CompanyFrom.ID = cm_Association.CompanyFrom_id)\r\n"
    "  LEFT OUTER JOIN cm_Contact ContactFrom ON cm_Association.ContactFrom_id = ContactFrom.ID)\r\n"
    "  LEFT OUTER JOIN cm_Contact ContactTo ON cm_Association.ContactTo_id = ContactTo.ID)\r\n"
    "  LEFT OUTER JOIN cm_Company CompanyTo ON cm_Association.CompanyTo_id = CompanyTo.ID)";

// One dialog for the associations of companies and contacts.
QPointer<TfrmAssociationEdit>& sharedForm()
{
    // The QPointer turns null when the dialog is destroyed, so editForm can then create another
    // instead of using a dangling pointer.
    static QPointer<TfrmAssociationEdit> form;
    return form;
}

// Reads an id with Null as 0, which the callers treat as no record.
qint64 idOf(const DataSet& Row, const QString& Name)
{
    const Field& f = Row.fieldByName(Name);
    return f.isNull() ? 0 : f.asInteger();
}

// Does nothing when there is no main window.
void openSection(const char* Button, qint64 Id)
{
    TSectionRequest request;
    request.id = int(Id);
    if (IMainWindow* window = MainWindow())
        window->OpenSection(QString::fromLatin1(Button), request);
}

} // namespace

TfmAssociation::TfmAssociation(QWidget* Parent)
    : TfmLinkListPage(Parent, QStringLiteral("fmAssociation"), QStringLiteral("fmAssociation\\grdData"))
{
    AddButton("btnNewContact", "Add contact...", [this] { btnNewContactClick(); });
    AddButton("btnNewCompany", "Add company...", [this] { btnNewCompanyClick(); });
    AddButton("btnEdit", "Edit...", [this] { btnEditClick(); });
    AddButton("btnCopy", "Copy...", [this] { btnCopyClick(); });
    SetDeleteButton(AddButton("btnDelete", "Delete...", [this] { btnDeleteClick(); }));

    // The icon column shows a picture without text: value 0 gives the file icon for a contact, 1
    // the folder icon for a company. UpdateMenu relies on the same two values.
    GridColumn icon;
    icon.fieldName = QStringLiteral("IconIndex");
    icon.caption = QStringLiteral(" ");
    icon.kind = ColumnKind::ValueList;
    icon.valueListShowsCaption = false;
    icon.width = 24;
    icon.fixedWidth = true;
    icon.valueList = {{0, QString(), style()->standardIcon(QStyle::SP_FileIcon)},
                      {1, QString(), style()->standardIcon(QStyle::SP_DirIcon)}};
    grdData()->addColumn(icon);
    AddColumn("ID", "ID", false);
    AddColumn("AssWith", "Association with");
    AddColumn("AssRole", "Role");
    AddColumn("Description", "Description");
    // The actions must exist before UpdateMenu first runs, because it uses both pointers
    // unchecked.
    QMenu* menu = MakeMenu("pmAssociation", [this] { UpdateMenu(); });
    m_goToContact = menu->addAction(TranslateText(QStringLiteral("Go to contact...")));
    m_goToContact->setObjectName(QStringLiteral("miGoToContact"));
    m_goToCompany = menu->addAction(TranslateText(QStringLiteral("Go to company...")));
    m_goToCompany->setObjectName(QStringLiteral("miGoToCompany"));
    connect(m_goToContact, &QAction::triggered, this, [this] { Run([this] { GoToContact(); }); });
    connect(m_goToCompany, &QAction::triggered, this, [this] { Run([this] { GoToCompany(); }); });
    FinishGrid();
    // The menu state decides where a double click leads. At most one of the actions is enabled,
    // and for a row without a known other party neither is, so nothing happens.
    connect(grdData(), &CustomGrid::rowDoubleClicked, this, [this] {
        Run([this] {
            UpdateMenu();
            if (m_goToContact->isEnabled())
                GoToContact();
            else if (m_goToCompany->isEnabled())
                GoToCompany();
        });
    });
    // IconIndex, Ass_id and the two shown texts get their values here; they are not columns of the
    // statement.
    List()->setOnCalcFields([this](DataSet& row) { calcRow(row); });
    connect(List(), &DataSet::afterScroll, this, &TfmAssociation::UpdateMenu);
    UpdateMenu();
}

// Both kinds use the same link table. Statement, calcRow and addRow depend on the kind, so set it
// before the list is loaded; otherwise the filter looks at the wrong pair of columns.
void TfmAssociation::SetSubjectKind(bool IsContact)
{
    m_isContact = IsContact;
    SetLinkTable(QStringLiteral("cm_Association"));
}

// For a contact the clause tests ContactFrom_id and ContactTo_id against the same Subj_id
// parameter, so associations entered from the other party's card appear here too.
QString TfmAssociation::Statement(const QString&) const
{
    const QString k = m_isContact ? QStringLiteral("Contact") : QStringLiteral("Company");
    return QString::fromLatin1(kAssociations) + QStringLiteral(" where (cm_Association.") + k
        + QStringLiteral("From_id = :Subj_id) ") + QStringLiteral(" or (cm_Association.") + k
        + QStringLiteral("To_id = :Subj_id) ");
}

// The stored columns of the link table. The names that come from joined tables and the calculated
// fields are left out, as they have no column there to be written to.
QStringList TfmAssociation::WrittenColumns() const
{
    return {QStringLiteral("ContactFrom_id"), QStringLiteral("CompanyFrom_id"), QStringLiteral("ContactTo_id"),
            QStringLiteral("CompanyTo_id"),   QStringLiteral("Description:200"), QStringLiteral("AssType"),
            QStringLiteral("FromRole_id"),    QStringLiteral("ToRole_id")};
}

// Adds the fields that calcRow fills. Marking them as calculated sets them apart from the columns
// the statement delivers.
void TfmAssociation::DeclareFields(ClientDataSet& List)
{
    const struct
    {
        const char* name;
        FieldType type;
        int size;
    } calculated[] = {{"AssWith", FieldType::String, 250},
                      {"AssRole", FieldType::String, 100},
                      {"IconIndex", FieldType::Integer, 0},
                      {"Ass_id", FieldType::Integer, 0}};
    for (const auto& c : calculated) {
        FieldDef def{QString::fromLatin1(c.name), c.type, c.size};
        def.kind = FieldKind::Calculated;
        List.addField(def);
    }
}

// Finds the party opposite the subject and copies its columns into the calculated fields. It
// depends on m_isContact and m_subject as well as on the row, so both must be current when rows
// are calculated.
void TfmAssociation::calcRow(DataSet& Row) const
{
    const std::optional<TAssociationParty> other =
        AssociationOtherParty(int(idOf(Row, QStringLiteral("AssType"))), m_isContact, m_subject,
                              idOf(Row, QStringLiteral("ContactTo_id")), idOf(Row, QStringLiteral("CompanyTo_id")));
    // Clearing the fields leaves Ass_id Null, which idOf reads as 0, so UpdateMenu offers no jump
    // for this row.
    if (!other) {
        for (const char* name : {"AssWith", "AssRole", "IconIndex", "Ass_id"})
            Row.fieldByName(QString::fromLatin1(name)).clear();
        return;
    }
    Row.fieldByName(QStringLiteral("AssWith")).setValue(Row.fieldByName(other->NameColumn()).value());
    Row.fieldByName(QStringLiteral("AssRole")).setValue(Row.fieldByName(other->RoleColumn()).value());
    Row.fieldByName(QStringLiteral("IconIndex")).setAsInteger(other->IconIndex());
    Row.fieldByName(QStringLiteral("Ass_id")).setValue(Row.fieldByName(other->IdColumn()).value());
}

// Fetches the subject's name before the base class shows the record. It stays empty for an id of 0
// or when no NameSource is set; addRow later puts it into new rows.
void TfmAssociation::ShowRecord(bool Editable, qint64 Id)
{
    SubjectName = Id > 0 && NameSource ? NameSource() : QString();
    TfmLinkListPage::ShowRecord(Editable, Id);
}

void TfmAssociation::SetSubjectId(qint64 SubjId)
{
    // Stored before the base call, so that a row calculated during that call is already compared
    // with the new subject.
    m_subject = SubjId;
    TfmLinkListPage::SetSubjectId(SubjId);
    UpdateMenu();
}

// Adding needs an open, editable list; edit, copy and delete also need a row. An open but empty
// list therefore enables just the two add buttons.
void TfmAssociation::UpdateButtons()
{
    TfmLinkListPage::UpdateButtons();
    const bool add = ListOpen() && Editable;
    Button(QStringLiteral("btnNewContact"))->setEnabled(add);
    Button(QStringLiteral("btnNewCompany"))->setEnabled(add);
    for (const char* name : {"btnEdit", "btnCopy", "btnDelete"})
        Button(QString::fromLatin1(name))->setEnabled(add && ListHasRows());
}

void TfmAssociation::UpdateMenu()
{
    // Both actions start disabled, so the early return below leaves no state from the previous
    // row.
    m_goToContact->setEnabled(false);
    m_goToCompany->setEnabled(false);
    if (!ListHasRows() || idOf(*List(), QStringLiteral("Ass_id")) <= 0)
        return;
    const Field& icon = List()->fieldByName(QStringLiteral("IconIndex"));
    // An IconIndex of 0 means the other party is a contact, 1 a company; Null enables neither.
    m_goToContact->setEnabled(!icon.isNull() && icon.asInteger() == 0);
    m_goToCompany->setEnabled(!icon.isNull() && icon.asInteger() == 1);
}

// Refreshes the menu state first, so the jump is judged by the row that is current now.
void TfmAssociation::GoToContact()
{
    UpdateMenu();
    if (!m_goToContact->isEnabled())
        return;
    if (IMainWindow* window = MainWindow())
        window->OpenContacts(int(idOf(*List(), QStringLiteral("Ass_id"))), -1);
}

void TfmAssociation::GoToCompany()
{
    UpdateMenu();
    if (m_goToCompany->isEnabled())
        openSection("bCompany", idOf(*List(), QStringLiteral("Ass_id")));
}

// Null until editForm has created the dialog, and again once the dialog is destroyed.
TfrmAssociationEdit* TfmAssociation::EditForm() const
{
    return sharedForm();
}

// Creates the shared dialog on first use and refreshes the lookups when dmMain exists. The subject
// is set on each call, because another page may have used the dialog last.
TfrmAssociationEdit& TfmAssociation::editForm()
{
    if (!sharedForm())
        sharedForm() = new TfrmAssociationEdit(this);
    if (dmMain)
        dmMain->RefreshLookups();
    sharedForm()->SetSubject(m_isContact, m_subject);
    return *sharedForm();
}

// Starts a new association from this card to a contact or a company. A closed or read-only list is
// left alone.
void TfmAssociation::addRow(bool Company)
{
    if (!ListOpen() || !Editable)
        return;
    // the From side is always this card
    const int type = m_isContact ? (Company ? 2 : 1) : (Company ? 4 : 3);
    // AssType codes the two kinds: contact to contact 1, contact to company 2, company to contact
    // 3, company to company 4. A contact card adding a company thus stores type 2 and fills the
    // ContactFrom columns.
    const QString from = m_isContact ? QStringLiteral("ContactFrom") : QStringLiteral("CompanyFrom");
    // The callback fills in the From side and the type. The name is for display, since
    // WrittenColumns holds the id but not the name.
    EditRow(editForm(), TranslateText(QStringLiteral("Add...")), true, [this, type, from] {
        ClientDataSet* list = List();
        list->fieldByName(from + QStringLiteral("_id")).setAsInteger(m_subject);
        list->fieldByName(from + QStringLiteral("Name")).setAsString(SubjectName);
        list->fieldByName(QStringLiteral("AssType")).setAsInteger(type);
    });
}

void TfmAssociation::btnNewContactClick()
{
    addRow(false);
}

void TfmAssociation::btnNewCompanyClick()
{
    addRow(true);
}

void TfmAssociation::btnEditClick()
{
    // The handlers test the list again instead of relying on the button state.
    if (ListHasRows() && Editable)
        EditRow(editForm(), TranslateText(QStringLiteral("Edit...")), false);
}

void TfmAssociation::btnCopyClick()
{
    // Unlike addRow, no From side or type is set here; CopyRow is given just the dialog and the
    // caption.
    if (ListHasRows() && Editable)
        CopyRow(editForm(), TranslateText(QStringLiteral("Copy...")));
}

void TfmAssociation::btnDeleteClick()
{
    if (ListHasRows() && Editable)
        DeleteRows();
}

} // namespace vcrm

#include "moc_TfmAssociation.cpp"
