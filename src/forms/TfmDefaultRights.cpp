/*
 * Adapts the rights list to default rights, which depend on a section and, for one section, on a
 * document type as well as on the user. A header with two pick lists chooses them, and ShowRights
 * puts user, section and type into the query and reads the list again. The overridden grant
 * methods pass the same section and type on, so a right is added to the list on show. Owners call
 * FillSections and then ShowRights, because filling the pick list loads no rights.
 */
#include "forms/TfmDefaultRights.h"

#include "core/CommandGuard.h"
#include "core/Sections.h"
#include "core/ServiceRoutines.h"
#include "core/TdmAdmin.h"
#include "core/TdmConnection.h"
#include "core/SystemSettings.h"
#include "core/services/IMainWindow.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/i18n/TranslateText.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>

namespace vcrm {

namespace {

// The one section whose rights depend on a record type; elsewhere the type is 0.
const int kDocumentsSection = 12;

// One branch per kind of grantee; a type of 0 is the rows without a type.
const char kBranch[] =
    "SELECT cm_admDefaultRight.id, cm_admDefaultRight.Contact_id, cm_admDefaultRight.Group_id,\r\n"
    "       cm_admDefaultRight.Subj_id, cm_admDefaultRight.CanRead, cm_admDefaultRight.CanWrite,\r\n"
    "       %1, cm_admDefaultRight.DataType, cm_admDefaultRight.Subj_Type\r\n"
    "FROM cm_admDefaultRight INNER JOIN\r\n"
    "       %2\r\n"
    "WHERE (cm_admDefaultRight.Subj_id = :Subj_id) AND (cm_admDefaultRight.DataType = :DataType)\r\n"
    "  AND (COALESCE(cm_admDefaultRight.Subj_Type, 0) = :Subj_Type)\r\n";

// Fills the pattern twice: %1 takes the columns that differ, %2 the joined table. Both halves must
// keep the same columns in the same order for the UNION. Users get ImageIndex 2, so with IsPrivate
// at 0 or 1 the groups come first, public ones before private ones, each kind by name.
QString listSql()
{
    return QString::fromLatin1(kBranch).arg(
               QStringLiteral("cm_Group.Name, '0' AS IsUser, cm_Group.IsPrivate AS ImageIndex"),
               QStringLiteral("cm_Group ON cm_admDefaultRight.Group_id = cm_Group.id"))
           + QStringLiteral("UNION\r\n")
           + QString::fromLatin1(kBranch).arg(
               QStringLiteral("cm_Contact.Name AS Name, '1' AS IsUser, 2 AS ImageIndex"),
               QStringLiteral("cm_Contact ON cm_admDefaultRight.Contact_id = cm_Contact.id"))
           + QStringLiteral("ORDER BY ImageIndex, Name");
}

} // namespace

TfmDefaultRights::TfmDefaultRights(QWidget* parent)
    : TfmRightsFrame(QStringLiteral("fmDefaultRights"), parent)
    , m_edtSection(new QComboBox(this))
    , m_pnlType(new QWidget(this))
    , m_lupType(new RefillingComboBox(m_pnlType))
    , m_qrType(new SqlQuery(this))
{
    m_edtSection->setObjectName(QStringLiteral("edtSection"));
    m_lupType->setObjectName(QStringLiteral("lupType"));
    m_qrType->setSql(QStringLiteral("SELECT id, Name FROM cm_DocumentType ORDER BY Name"));
    // The base class has declared the fields common to all rights lists; these two are the extra
    // columns of listSql.
    m_cdRights->addField(FieldDef{QStringLiteral("DataType"), FieldType::Integer});
    m_cdRights->addField(FieldDef{QStringLiteral("Subj_Type"), FieldType::Integer});
    m_qrRights->setSql(listSql());
    // The base class leaves its buttons disabled and ignores clicks on the check boxes unless this
    // is set.
    Editable = true;

    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(4, 4, 4, 4);
    row->addWidget(new QLabel(TranslateText(QStringLiteral("When user create records in")), header));
    row->addWidget(m_edtSection);
    auto* typeRow = new QHBoxLayout(m_pnlType);
    typeRow->setContentsMargins(0, 0, 0, 0);
    typeRow->addWidget(new QLabel(TranslateText(QStringLiteral("with type")), m_pnlType));
    typeRow->addWidget(m_lupType);
    row->addWidget(m_pnlType);
    row->addWidget(new QLabel(TranslateText(QStringLiteral("section, set access rights to:")), header));
    row->addStretch();
    // The base constructor has already built a vertical box layout, which the cast relies on;
    // position 0 puts the header above the buttons.
    static_cast<QBoxLayout*>(layout())->insertWidget(0, header);
    m_pnlType->hide();

    // activated comes only from the user's choice, not from setCurrentIndex, so filling the lists
    // in code starts no query.
    connect(m_edtSection, &QComboBox::activated, this, [this] { runCommand(this, [this] { sectionChanged(); }); });
    connect(m_lupType, &QComboBox::activated, this,
            [this] { runCommand(this, [this] { ShowRights(OwnerId, RecordType()); }); });
    // the document types other users added or deleted since are offered as
    // stored now, the one chosen kept; one deleted leaves the rights of the
    // type chosen in its place shown
    m_lupType->setRefill([this] {
        // Must be read before fillTypes, which clears the list and chooses a type of its own. If
        // the old type is still there, the rights on show still belong to it and are not read
        // again.
        const int chosen = RecordType();
        fillTypes();
        if (const int at = m_lupType->findData(chosen); at >= 0)
            m_lupType->setCurrentIndex(at);
        else if (Section() == kDocumentsSection)
            ShowRights(OwnerId, RecordType());
    });
}

QString TfmDefaultRights::RightsTable() const
{
    return QString::fromLatin1(kDefaultRightsTable);
}

// The section number goes along as item data, which Section reads back. Nothing is shown yet: the
// caller still has to call ShowRights.
void TfmDefaultRights::FillSections()
{
    TListItems items;
    FillSectionList(items, nullptr, sectionKinds({1}));
    m_edtSection->clear();
    for (const TListItem& item : items)
        m_edtSection->addItem(item.Text, item.Object);
    if (m_edtSection->count() > 0)
        m_edtSection->setCurrentIndex(0);
}

// 0 when no section is chosen.
int TfmDefaultRights::Section() const
{
    return m_edtSection->currentIndex() >= 0 ? m_edtSection->currentData().toInt() : 0;
}

// 0 outside the documents section or when there is no type. That matches the rows stored without a
// type, which the query also reads as 0.
int TfmDefaultRights::RecordType() const
{
    return Section() == kDocumentsSection && m_lupType->currentIndex() >= 0 ? m_lupType->currentData().toInt() : 0;
}

void TfmDefaultRights::fillTypes()
{
    m_qrType->close();
    m_qrType->setConnection(&dmConnection->ADOConnection());
    m_qrType->open();
    m_lupType->clear();
    for (m_qrType->first(); !m_qrType->eof(); m_qrType->next())
        m_lupType->addItem(m_qrType->fieldByName(QStringLiteral("Name")).asString(),
                           m_qrType->fieldByName(QStringLiteral("id")).asInteger());
    // type 1 is chosen when it exists
    const int first = m_lupType->findData(1);
    // With types 3 and 7 there is no type 1 and the first in name order is chosen; an empty table
    // gives -1, which RecordType turns into 0.
    m_lupType->setCurrentIndex(first >= 0 ? first : (m_lupType->count() > 0 ? 0 : -1));
}

// The types have to be filled before RecordType is read, or the rights would be asked for a type
// left from an earlier visit.
void TfmDefaultRights::sectionChanged()
{
    const bool documents = Section() == kDocumentsSection;
    m_pnlType->setVisible(documents);
    if (documents)
        fillTypes();
    ShowRights(OwnerId, RecordType());
}

// The section is taken from the pick list, not from the caller, so it must be chosen before this
// call.
void TfmDefaultRights::ShowRights(qint64 Owner, int Type)
{
    OwnerId = Owner;
    m_qrRights->paramByName(QStringLiteral("Subj_id")).setAsInteger(Owner);
    m_qrRights->paramByName(QStringLiteral("DataType")).setAsInteger(Section());
    m_qrRights->paramByName(QStringLiteral("Subj_Type")).setAsInteger(Type);
    // An open list is closed and read again with the new parameters, staying on the same row if it
    // is still listed.
    if (m_cdRights->isActive())
        RefreshKeepPosition();
    else
        m_cdRights->open();
    UpdateButtons();
}

int TfmDefaultRights::CurrentUserRights(qint64 Record) const
{
    return dmAdmin->GetRights(RightsTable(), Record, CurrentUserID);
}

bool TfmDefaultRights::MayChangeRights(qint64 Record) const
{
    // a worker's defaults are his administrator's to change, or his own when
    // the system allows it
    if (TfmRightsFrame::MayChangeRights(Record))
        return true;
    const IMainWindow* window = MainWindow();
    // Record is a user's id here, so this compares the owner of the defaults with the current
    // user. Without a main window there is no setting to ask, and the user may change his own.
    return Record == CurrentUserID && (!window || window->SystemSettings().UserCanSetDefaultRights);
}

// A grant fills either the group or the contact and leaves the other null. Reading is always
// granted; section and type are those chosen when the grant is written.
void TfmDefaultRights::InsertGrant(qint64 Record, const TRightsGrantee& Grantee, bool CanWrite) const
{
    dmAdmin->InsertRight(RightsTable(), Record, Grantee.IsUser ? QVariant() : QVariant(Grantee.Id),
                         Grantee.IsUser ? QVariant(Grantee.Id) : QVariant(), true, CanWrite, Section(), RecordType());
}

// Has to look for the same values InsertGrant writes, or AddRights would miss grants that are
// already there.
bool TfmDefaultRights::HasGrant(qint64 Record, const TRightsGrantee& Grantee, bool CanWrite) const
{
    return dmAdmin->FindRight(RightsTable(), Record, Grantee.IsUser ? QVariant() : QVariant(Grantee.Id),
                              Grantee.IsUser ? QVariant(Grantee.Id) : QVariant(), true, CanWrite, Section(),
                              RecordType());
}

} // namespace vcrm

#include "moc_TfmDefaultRights.cpp"
