/*
 * Shows the signature rows of one document in a grid and lets the user sign, clear, add and delete
 * them. SetDocumentId stores the id and calls Refresh, which runs the query for the current user
 * and that document and fills the client data set behind the grid; the buttons are then enabled
 * from the current row, the grid selection and the read-only flag. Adding goes through the client
 * data set, while signing runs its own conditional update in a transaction, so the loaded row
 * alone never decides. After a signing or an added row the list is read again.
 */
#include "documents/TfmSignatures.h"

#include "core/CommandGuard.h"
#include "core/DataChain.h"
#include "core/DataHelpers.h"
#include "core/DatabaseHelpers.h"
#include "core/MessageDlg.h"
#include "core/ServiceRoutines.h"
#include "core/TdmConnection.h"
#include "core/TdmMain.h"
#include "core/TdmModify.h"
#include "controls/TWebStyleButton.h"
#include "forms/EditFormRoutines.h"
#include "forms/GridRoutines.h"
#include "framework/dictionaries/DictionaryForms.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "framework/templates/SectionTemplateTools.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Transaction.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace vcrm {

namespace {

// Dictionary code the Add button opens; the id returned from there goes to AddSignature as the
// signature type.
constexpr int kDictSignatureTypes = 61;

// Only while the signer is entitled to the row's signature type, as the
// database knows it at this moment.
const QString kEntitled = QStringLiteral(
    " and exists (select 1 from cm_ContactInDocumentSignatureType e"
    " where e.DocumentSignatureType_id = cm_DocumentSignature.SignatureType_id and e.Contact_id = :Signer)");

// Only the caption is translated. The field name is used as it stands, so it has to match a column
// alias of the query in the constructor.
GridColumn column(const char* Field, const char* Caption, ColumnKind Kind = ColumnKind::Auto)
{
    GridColumn c;
    c.fieldName = QString::fromLatin1(Field);
    c.caption = TranslateText(QString::fromLatin1(Caption));
    c.kind = Kind;
    return c;
}

} // namespace

TfmSignatures::TfmSignatures(QWidget* parent)
    : QWidget(parent)
    , m_qrData(new SqlQuery(this))
    , m_cdData(new ClientDataSet(this))
    , m_grdData(new DataGrid(this))
{
    setObjectName(QStringLiteral("fmSignatures"));
    m_qrData->setObjectName(QStringLiteral("qrData"));
    m_cdData->setObjectName(QStringLiteral("cdData"));
    // Contact_id as a parameter is the current user, while the column of that name holds the
    // signer. PossibleSign counts the rows that entitle the user to the row's type: 0 means he may
    // not sign, 1 or 2 mean he may. The outer join on cm_Contact keeps unsigned rows, which have
    // no contact, in the list.
    m_qrData->setSql(QStringLiteral(
        "select cm_DocumentSignature.id as id, cm_DocumentSignature.Document_id as Document_id, "
        "cm_DocumentSignature.SignatureType_id as SignatureType_id, cm_DocumentSignatureType.Name as Name,\r\n"
        "  cm_DocumentSignature.IsSigned as IsSigned, cm_DocumentSignature.Contact_id as Contact_id, "
        "cm_Contact.Name as ContactName, cm_DocumentSignature.EditDate as EditDate,\r\n"
        "(select count(*) from cm_ContactInDocumentSignatureType\r\n"
        "  where DocumentSignatureType_id = cm_DocumentSignature.SignatureType_id and Contact_id = :Contact_id) "
        "as PossibleSign\r\n"
        "from ((cm_DocumentSignature\r\n"
        "inner join cm_DocumentSignatureType on\r\n"
        "cm_DocumentSignature.SignatureType_id = cm_DocumentSignatureType.id)\r\n"
        "left outer join cm_Contact on\r\n"
        "cm_DocumentSignature.Contact_id = cm_Contact.id)\r\n"
        "where Document_id = :Document_id"));
    m_cdData->setProvider(m_qrData);
    // The fields named here are those of cm_DocumentSignature itself. Name, ContactName and
    // PossibleSign come from joins or a subquery and are left out, since that table has no such
    // values to write.
    WireRecordWriter(*m_cdData, QStringLiteral("cm_DocumentSignature"),
                     {QStringLiteral("IsSigned"), QStringLiteral("SignatureType_id"), QStringLiteral("Document_id"),
                      QStringLiteral("Contact_id"), QStringLiteral("EditDate")},
                     QStringLiteral("cmdDocumentSignatureDeleteError"));

    m_grdData->setObjectName(QStringLiteral("grdData"));
    m_grdData->setKeyField(QStringLiteral("id"));
    // Deleting works on the whole selection, while signing and clearing take only the current row.
    m_grdData->setMultiSelect(true);
    m_grdData->setGroupPanelVisible(false);
    InstallRowColoring(*m_grdData);
    GridColumn name = column("Name", "Name");
    name.sortOrder = GridSortOrder::Ascending;
    name.sortIndex = 0;
    m_grdData->setColumns({name, column("PossibleSign", "PossibleSign", ColumnKind::Check),
                           column("IsSigned", "IsSigned", ColumnKind::Check), column("ContactName", "ContactName"),
                           column("EditDate", "EditDate", ColumnKind::DateTime)});
    m_grdData->setDataSet(m_cdData);
    buildButtons();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_grdData, 1);
    // The panel has no member of its own and is reached through one of its buttons, so
    // buildButtons has to run first: until then m_btnSign is null.
    layout->addWidget(m_btnSign->parentWidget());
    // Both signals are needed: Sign and Clear depend on the focused row, Delete on the number of
    // selected rows.
    connect(m_grdData, &CustomGrid::focusedRowChanged, this, [this](int) { UpdateButtons(); });
    connect(m_grdData, &CustomGrid::selectionChanged, this, [this] { UpdateButtons(); });
    InstallListKeys(*m_grdData, *this, [this] { return CanDelete(); }, [this] { DeleteSelected(); },
                    [this] { Refresh(); });
}

TfmSignatures::~TfmSignatures() = default;

void TfmSignatures::buildButtons()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlButtons"));
    m_btnSign = CommandButton(panel, "btnSign", "Sign...");
    m_btnClear = CommandButton(panel, "btnClear", "Clear...");
    m_btnAdd = CommandButton(panel, "btnAdd", "Add...");
    m_btnDelete = CommandButton(panel, "btnDelete", "Delete...");
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 4, 4, 4);
    for (TWebStyleButton* b : {m_btnSign, m_btnClear, m_btnAdd, m_btnDelete})
        row->addWidget(b);
    row->addStretch();
    // Sign and Clear share SetSigned and differ only in the flag.
    connect(m_btnSign, &QAbstractButton::clicked, this, [this] { runCommand(this, [this] { SetSigned(true); }); });
    connect(m_btnClear, &QAbstractButton::clicked, this, [this] { runCommand(this, [this] { SetSigned(false); }); });
    connect(m_btnAdd, &QAbstractButton::clicked, this, [this] {
        // No data set or field is passed, so the picked type comes back only as the return value.
        // A result of 0 or less adds nothing.
        runCommand(this, [this] { AddSignature(ShowDictionary(kDictSignatureTypes, nullptr, QString(), QString(), true,
                                                              false, false, 0)); });
    });
    connect(m_btnDelete, &QAbstractButton::clicked, this, [this] { runCommand(this, [this] { DeleteSelected(); }); });
}

Connection& TfmSignatures::connection() const
{
    // Throwing here lets the callers use the reference without a check of their own.
    if (!dmConnection)
        throw Error(QStringLiteral("The signatures page has no database connection"));
    return dmConnection->ADOConnection();
}

void TfmSignatures::SetReadOnly(bool Value)
{
    m_readOnly = Value;
    UpdateButtons();
}

void TfmSignatures::SetDocumentId(qint64 Id)
{
    // The rows are read even when the id is the same as before. Until the first call the id is -1,
    // which keeps CanAdd false.
    m_documentId = Id;
    Refresh();
}

void TfmSignatures::Refresh()
{
    // The id is taken before the data set is closed, so the user can be put back on the same row
    // after the reload. With no row it stays an invalid variant and no search is made.
    const QVariant current = m_cdData->isActive() && !m_cdData->isEmpty()
                                 ? m_cdData->fieldByName(QStringLiteral("id")).value()
                                 : QVariant();
    RefreshPageList(*m_grdData, [this] {
        // The query gets its connection and both parameters while the data set is closed; they
        // take effect with the open that follows. CurrentUserID is read at each refresh, so
        // PossibleSign belongs to the user of that moment.
        m_cdData->close();
        m_qrData->setConnection(&connection());
        SetQueryParam(*m_qrData, QStringLiteral("Contact_id"), CurrentUserID, FieldType::Integer);
        SetQueryParam(*m_qrData, QStringLiteral("Document_id"), m_documentId, FieldType::Integer);
        m_cdData->open();
    });
    // The row may have been deleted meanwhile; the result of the search is not needed, as the
    // buttons are worked out from whatever row is current then.
    if (HasValue(current))
        m_cdData->locate(QStringLiteral("id"), current);
    UpdateButtons();
}

int TfmSignatures::currentInt(const char* FieldName) const
{
    // A closed or empty list, an unknown field and a null all read as 0. That makes CanSign and
    // CanClear false without a row, and it treats a null IsSigned as unsigned, just as the
    // coalesce in SetSigned does.
    if (!m_cdData->isActive() || m_cdData->isEmpty())
        return 0;
    const Field* f = m_cdData->findField(QString::fromLatin1(FieldName));
    return f && !f->isNull() ? int(f->asInteger()) : 0;
}

bool TfmSignatures::CanAdd() const
{
    return !m_readOnly && m_documentId > 0;
}

bool TfmSignatures::CanDelete() const
{
    // Asks for selected rows, not for a current one, because DeleteSelected works on the
    // selection.
    return !m_readOnly && m_cdData->isActive() && !m_cdData->isEmpty() && GetGridSelectedCount(m_grdData) > 0;
}

// Entitled through any number of rows: the user may sign.
bool TfmSignatures::CanSign() const
{
    return currentInt("PossibleSign") >= 1 && currentInt("IsSigned") != 1;
}

// Does not ask who signed: a user entitled to the type may also clear a signature made by another
// contact. As in CanSign, the read-only flag plays no part.
bool TfmSignatures::CanClear() const
{
    return currentInt("PossibleSign") >= 1 && currentInt("IsSigned") == 1;
}

void TfmSignatures::UpdateButtons()
{
    m_btnAdd->setEnabled(CanAdd());
    m_btnDelete->setEnabled(CanDelete());
    m_btnSign->setEnabled(CanSign());
    m_btnClear->setEnabled(CanClear());
}

bool TfmSignatures::SetSigned(bool Value)
{
    // Checked again because the method is public and can be called without the button, whose
    // enabled state is the other guard.
    if (Value ? !CanSign() : !CanClear())
        return false;
    const qint64 id = m_cdData->fieldByName(QStringLiteral("id")).asInteger();
    // What the page shows now is the state the update expects to find in the table.
    const int signerShown = currentInt("Contact_id");
    Connection& db = connection();
    {
        Transaction transaction(db);
        SqlQuery update(&db);
        // only over the signature as the page showed it: another user's
        // signing or clearing since is not written over
        update.setSql((Value ? QStringLiteral("update cm_DocumentSignature set IsSigned = 1, Contact_id = :Contact_id, "
                                              "EditDate = :EditDate where id = :id")
                             : QStringLiteral("update cm_DocumentSignature set IsSigned = 0, Contact_id = null, "
                                              "EditDate = null where id = :id"))
                      + QStringLiteral(" and coalesce(IsSigned, 0) = :SignedShown and coalesce(Contact_id, 0) = :SignerShown")
                      + kEntitled);
        // Only the signing statement has these two parameters; the clearing one writes nulls
        // itself.
        if (Value) {
            SetQueryParam(update, QStringLiteral("Contact_id"), CurrentUserID, FieldType::Integer);
            update.paramByName(QStringLiteral("EditDate")).setAsDateTime(QDateTime::currentDateTime());
        }
        SetQueryParam(update, QStringLiteral("id"), id, FieldType::Integer);
        // Nulls count as 0 on both sides. A row shown unsigned asks for IsSigned 0 and Contact_id
        // 0; if contact 7 has signed it since, the table holds 1 and 7, no row matches and execSql
        // returns 0.
        SetQueryParam(update, QStringLiteral("SignedShown"), currentInt("IsSigned"), FieldType::Integer);
        SetQueryParam(update, QStringLiteral("SignerShown"), signerShown, FieldType::Integer);
        // The user for the entitlement test has a parameter name of his own, since the test is
        // part of the clearing statement too, which has no Contact_id parameter.
        SetQueryParam(update, QStringLiteral("Signer"), CurrentUserID, FieldType::Integer);
        if (update.execSql() != 1) {
            // Rolled back first, so that the questions and messages of tellNotWritten do not hold
            // the transaction open.
            transaction.rollback();
            tellNotWritten(id);
            return false;
        }
        // Logged before the commit: if writing the log throws, the signature is not committed
        // without its entry.
        if (dmModify)
            dmModify->WriteChangeLog(QStringLiteral("cm_DocumentSignature"), ChangeLogActionUpdate, id,
                                     QStringLiteral("IsSigned = %1\r\n").arg(Value ? 1 : 0));
        transaction.commit();
    }
    // Outside the block, so the transaction object is gone before the rows are read. The signer's
    // name and the date on the page come from this reading.
    Refresh();
    return true;
}

void TfmSignatures::tellNotWritten(qint64 Id)
{
    // The causes are tested from the widest to the narrowest: document gone, row gone, entitlement
    // gone, and otherwise changed values. The order matters, because the entitlement count is also
    // 0 for a deleted row and would then give the wrong reason.
    Connection& db = connection();
    const auto count = [&](const QString& sql) {
        SqlQuery query(&db);
        query.setSql(sql);
        for (const auto& [name, value] : {std::pair{QStringLiteral("id"), Id},
                                          std::pair{QStringLiteral("Document_id"), m_documentId},
                                          std::pair{QStringLiteral("Signer"), qint64(CurrentUserID)}})
            if (query.params().find(name))
                SetQueryParam(query, name, value, FieldType::Integer);
        query.open();
        return query.field(0).asInteger();
    };
    // a document another user deleted took its signatures: the lists that
    // show it read their rows again
    if (dmModify && count(QStringLiteral("select count(*) from cm_Document where id = :Document_id")) == 0)
        dmModify->RecordGone(QStringLiteral("cm_Document"), m_documentId);
    const auto readAgain = [this] { Refresh(); };
    if (!RowsStillStored(db, QStringLiteral("cm_DocumentSignature"), {Id},
                         TranslateText(QStringLiteral("msgListedRecordDeletedMeanwhile")), readAgain))
        return;
    // The row was still stored a moment ago, so a count of 0 points to the entitlement. The page
    // is read again before the message, so it already shows the new state behind it.
    if (count(QStringLiteral("select count(*) from cm_DocumentSignature where id = :id") + kEntitled) == 0) {
        Refresh();
        ShowMessageDlg(TranslateText(QStringLiteral("msgNotEntitledToSign")), mtWarning, MsgButtons::OK, 0);
        return;
    }
    // Stored and entitled: what remains is that the signature no longer has the values the page
    // showed.
    TellRowsChangedMeanwhile(db, QStringLiteral("cm_DocumentSignature"), {Id}, readAgain);
}

void TfmSignatures::AddSignature(int TypeId)
{
    if (TypeId <= 0 || !CanAdd())
        return;
    m_cdData->append();
    try {
        // Contact_id and EditDate are not set, so the new row starts without a signer or a date.
        m_cdData->fieldByName(QStringLiteral("IsSigned")).setAsInteger(0);
        m_cdData->fieldByName(QStringLiteral("SignatureType_id")).setAsInteger(TypeId);
        m_cdData->fieldByName(QStringLiteral("Document_id")).setAsInteger(m_documentId);
        m_cdData->post();
    } catch (...) {
        // A post that fails can leave the row in editing; cancelling takes the half-made row out
        // of the list before the error goes on to the caller.
        if (m_cdData->isEditing())
            m_cdData->cancel();
        throw;
    }
    // the type's name and the user's entitlement come with the row read again
    Refresh();
}

void TfmSignatures::DeleteSelected()
{
    // The button and the list keys both end here, so the condition is tested once more.
    if (!CanDelete())
        return;
    DeleteGridRecords(m_grdData, TranslateText(QStringLiteral("msgDeleteDocumentSignature")));
    UpdateButtons();
}

} // namespace vcrm

#include "moc_TfmSignatures.cpp"
