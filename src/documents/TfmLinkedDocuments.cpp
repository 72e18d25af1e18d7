/*
 * Lists the documents linked to a subject through a link table, and adds or removes links without
 * changing the documents. The document query is joined to the link table, so each row also carries
 * the id of its link, which is what deletion works on. Adding goes from the picker through CanLink
 * to insertLinks, then to the script and a refresh; removing goes from the selected documents
 * through GetLinkId to DeleteRecord. SetLinkTable comes first, because the join and the link
 * statements take their table name from it.
 */
#include "documents/TfmLinkedDocuments.h"

#include "controls/TWebStyleButton.h"
#include "core/DataHelpers.h"
#include "core/DatabaseHelpers.h"
#include "core/MessageDlg.h"
#include "core/TdmModify.h"
#include "core/TdmConnection.h"
#include "core/sql/TSQLEngine.h"
#include "core/sql/TSQLFields.h"
#include "core/sql/TSQLFrom.h"
#include "documents/TfrmSelectDocuments.h"
#include "framework/TfmSectionData.h"
#include "framework/templates/TfmSectionTemplate.h"
#include "platform/grid/DataGrid.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Transaction.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"

#include <QAction>
#include <QScopeGuard>

namespace vcrm {

namespace {

const QString kSubjectParam = QStringLiteral("LinkSubjectID");
// In this table the subject is a document as well, which is why CanLink compares the two ids only
// for it.
const QString kDocumentLinks = QStringLiteral("cm_DocumentInDocument");
constexpr int kGoToDocuments = 12;

bool knownLinkTable(const QString& Table)
{
    return Table == kDocumentLinks || Table == QLatin1String("cm_DocumentInMessage");
}

Connection& sharedConnection()
{
    if (!dmConnection)
        throw Error(QStringLiteral("The linked documents have no database connection"));
    return dmConnection->ADOConnection();
}

} // namespace

TfmLinkedDocuments::TfmLinkedDocuments(QWidget* Owner, const QString& RegistryKey, int SectionId)
    : TfmDocumentData(Owner, RegistryKey, SectionId)
{
    setObjectName(QStringLiteral("fmLinkedDocuments"));
}

TfmLinkedDocuments::~TfmLinkedDocuments() = default;

void TfmLinkedDocuments::SetLinkTable(const QString& Table)
{
    // the table goes into the statements' text: only the program's own
    if (!knownLinkTable(Table))
        throw Error(QStringLiteral("%1 is no link table of documents").arg(Table));
    // Set before Initialize, because BuildEngine adds the join only when a table is known.
    m_linkTable = Table;
    Initialize();
    SetPeriodFromEmpty(true);
    SetPeriodToEmpty(true);
    SetScriptButtonVisible(false);
    Activate();
}

void TfmLinkedDocuments::SetSubjectId(qint64 Id)
{
    m_subjectId = Id;
    if (Initialized())
        Refresh();
}

void TfmLinkedDocuments::ShowRecord(bool Editable, qint64 Id)
{
    SetReadOnly(!Editable);
    SetSubjectId(Id > 0 ? Id : -1);
}

void TfmLinkedDocuments::BuildEngine(int TypeId)
{
    TfmDocumentData::BuildEngine(TypeId);
    m_subjectCondition = nullptr;
    if (m_linkTable.isEmpty() || !MainFromItem())
        return;
    if (TSQLFieldItem* id = MainFromItem()->Fields.FindByAlias(QStringLiteral("id"))) {
        id->RefSection = kGoToDocuments;
        id->Caption = TranslateText(QStringLiteral("Document_id"));
    }
    // The inner join drops documents without a link and gives one row per link: document 7 linked
    // to subjects 3 and 5 comes twice, until the condition below keeps only the row of the current
    // subject.
    TSQLJoinItem* link = Engine()->Joins().AddJoin(m_linkTable, QStringLiteral("Entering"), jkInner,
                                                   QStringLiteral("Entering.Document_id = cm_Document.id"), true);
    // Always selected, because GetLinkId reads EnteringID and DeleteRecord locates rows by it.
    link->Fields.AddField(QStringLiteral("Entering.id"), QStringLiteral("EnteringID"), QStringLiteral("EnteringID"),
                          dtInteger, ffAlwaysSelected | ffGridColumn | ffDefaultSelected, -1, false, true);
    link->Fields.AddField(QStringLiteral("Entering.Subject_id"), QStringLiteral("EnteringSubjectID"),
                          QStringLiteral("EnteringSubjectID"), dtInteger, ffAlwaysSelected | ffDefaultSelected, -1,
                          false, true);
    m_subjectCondition =
        Engine()->Conditions().AddCondition(QStringLiteral("Entering.Subject_id = #SUBJECTID#"), false, false, {link});
}

QString TfmLinkedDocuments::ExpandMacros(const QString& SQL, const QString& FilterText) const
{
    return TfmDocumentData::ExpandMacros(SQL, FilterText)
        .replace(QStringLiteral("#SUBJECTID#"), u':' + kSubjectParam);
}

void TfmLinkedDocuments::EnableConditions(bool SingleRecord)
{
    TfmDocumentData::EnableConditions(SingleRecord);
    if (CustomFilterCondition())
        CustomFilterCondition()->Enabled = false;
    if (m_subjectCondition)
        m_subjectCondition->Enabled = !SingleRecord;
}

void TfmLinkedDocuments::SetQueryParameters(SqlQuery& Query)
{
    TfmDocumentData::SetQueryParameters(Query);
    SetQueryParam(Query, kSubjectParam, m_subjectId, FieldType::Integer);
}

void TfmLinkedDocuments::UpdateButtons()
{
    // The base goes first so that whatever it shows is hidden again here; links can only be added
    // and removed.
    TfmDocumentData::UpdateButtons();
    btnCopyItem().setVisible(false);
    btnEditItem().setVisible(false);
    pmiCopyItem().setVisible(false);
    pmiEditItem().setVisible(false);
}

// Does nothing, so a call made through the base class opens no edit form for a linked document.
void TfmLinkedDocuments::EditRecord()
{
}

// Searches the loaded rows, not the database. A document outside the list or with a null link
// gives -1, which DeleteRecord ignores.
qint64 TfmLinkedDocuments::GetLinkId(qint64 DocumentId) const
{
    const QVariant link = GetDataSet().lookup(QStringLiteral("id"), DocumentId, QStringLiteral("EnteringID"));
    return HasValue(link) ? link.toLongLong() : -1;
}

// Asks the database instead of the loaded list, so a link added by someone else since the last
// refresh counts too.
bool TfmLinkedDocuments::IsNotLinked(qint64 DocumentId) const
{
    SqlQuery query(&sharedConnection());
    query.setSql(QStringLiteral("select id from %1 where Subject_id = :Subject_id and Document_id = :Document_id")
                     .arg(m_linkTable));
    SetQueryParam(query, QStringLiteral("Subject_id"), m_subjectId, FieldType::Integer);
    SetQueryParam(query, QStringLiteral("Document_id"), DocumentId, FieldType::Integer);
    query.open();
    return query.isEmpty();
}

bool TfmLinkedDocuments::CanLink(qint64 DocumentId) const
{
    // The ids are comparable only when both are documents; message 15 may well be linked to
    // document 15.
    if (m_linkTable == kDocumentLinks && DocumentId == m_subjectId) {
        ShowMessageDlg(TranslateText(QStringLiteral("msgDocumentLinkedToItself")), mtWarning, MsgButtons::OK, 0);
        return false;
    }
    if (!IsNotLinked(DocumentId)) {
        ShowMessageDlg(TranslateText(QStringLiteral("Document alredy linked")), mtWarning, MsgButtons::OK, 0);
        return false;
    }
    return true;
}

// Without a subject it returns false silently, while CanLink explains its refusals. An exception
// from insertLinks leaves before the script call, so the script hears only of a stored link. The
// list is not refreshed here.
bool TfmLinkedDocuments::LinkDocument(qint64 DocumentId)
{
    if (m_subjectId <= 0 || !CanLink(DocumentId))
        return false;
    insertLinks({DocumentId});
    RunScriptMethod(QStringLiteral("OnLinkDocument"), {m_subjectId, DocumentId, true});
    return true;
}

void TfmLinkedDocuments::insertLinks(const QList<qint64>& DocumentIds, const QHash<qint64, QString>& Names)
{
    // Names every row the new links point at: subject 3 with documents 7 and 9 gives three
    // references.
    QList<TdmModify::Reference> references = {{QStringLiteral("Subject_id"), m_subjectId}};
    for (qint64 id : DocumentIds)
        references.append({QStringLiteral("Document_id"), id});
    // a record or a document another user deleted meanwhile is said by name
    try {
        WriteReferring(m_linkTable, references, [&] {
            Transaction transaction(sharedConnection());
            SqlQuery insert(&sharedConnection());
            insert.setSql(QStringLiteral("insert into %1 (Subject_id, Document_id) values (:Subject_id, :Document_id)")
                              .arg(m_linkTable));
            for (qint64 id : DocumentIds) {
                SetQueryParam(insert, QStringLiteral("Subject_id"), m_subjectId, FieldType::Integer);
                SetQueryParam(insert, QStringLiteral("Document_id"), id, FieldType::Integer);
                insert.execSql();
            }
            // Reached only when every insert went through; an exception on the way skips the
            // commit for the whole batch.
            transaction.commit();
        });
    } catch (const ReferenceDeletedMeanwhile& gone) {
        // of several documents chosen, "Document" alone does not tell which
        if (gone.Column.compare(QLatin1String("Document_id"), Qt::CaseInsensitive) == 0)
            throw gone.NamedAs(Names.value(gone.Id));
        // When the vanished row is the subject, the exception goes on unchanged, with its own
        // wording.
        throw;
    }
}

QHash<qint64, QString> TfmLinkedDocuments::PickedNames(const QList<qint64>& DocumentIds)
{
    // read from the picker's list before anything is written: a document
    // deleted meanwhile can no longer be read from the database
    QHash<qint64, QString> names;
    // There may be no picker or list, or only a closed one; the map then stays empty.
    TfrmSelectDocuments* picker = TfrmSelectDocuments::Instance();
    TfmSectionTemplate* section = picker ? picker->Frame() : nullptr;
    TfmSectionData* list = section ? section->Data() : nullptr;
    if (!list || !list->GetDataSet().isActive())
        return names;
    const DataSet& rows = list->GetDataSet();
    const QString key = list->GetGrid().keyField().isEmpty() ? QStringLiteral("id") : list->GetGrid().keyField();
    if (!rows.findField(key))
        return names;
    // A row with a blank Name and the Number " 12 " is stored as "12"; with neither, the document
    // gets no entry.
    for (qint64 id : DocumentIds) {
        // its name, else its number
        for (const QString& shown : {QStringLiteral("Name"), QStringLiteral("Number")}) {
            const QString text =
                rows.findField(shown) ? rows.lookup(key, id, shown).toString().trimmed() : QString();
            if (!text.isEmpty()) {
                names.insert(id, text);
                break;
            }
        }
    }
    return names;
}

void TfmLinkedDocuments::AddRecord(bool)
{
    if (!CanAdd() || m_subjectId <= 0)
        return;
    QList<qint64> ids;
    if (!SelectDocuments(TranslateText(QStringLiteral("Add document")), true, false, ids))
        return;
    // every chosen document is checked (a refusal said) before anything is
    // written, and the chosen ones are linked together or none is; the script
    // hears of each link once it is stored
    QList<qint64> linked;
    // contains is tested first so that an accepted id is not checked again: with 7, 7, 9 chosen
    // and 9 already linked, linked ends as 7 alone and one warning appears.
    for (qint64 id : ids)
        if (!linked.contains(id) && CanLink(id))
            linked << id;
    insertLinks(linked, PickedNames(linked));
    for (qint64 id : std::as_const(linked))
        RunScriptMethod(QStringLiteral("OnLinkDocument"), {m_subjectId, id, true});
    Refresh();
}

void TfmLinkedDocuments::DeleteSelected()
{
    if (!CanDelete())
        return;
    if (ShowMessageDlg(TranslateText(QStringLiteral("Are you sure you want to delete selected records?")),
                       mtConfirmation, MsgButtons::YesNo, 0, mbOK)
        != msgDlgModalResult(mbYes))
        return;
    const QList<qint64> documents = GetSelectedIds();
    // Link ids are collected before the loop, because DeleteRecord takes rows out of the dataset
    // that GetLinkId searches.
    QList<qint64> links;
    for (qint64 document : documents)
        links.append(GetLinkId(document));
    GetDataSet().disableControls();
    BeginUpdate();
    // Undoes the two calls above in reverse order, also when a deletion throws.
    const auto done = qScopeGuard([this] {
        EndUpdate();
        GetDataSet().enableControls();
    });
    // The lists run in parallel: links.at(i) is the link of documents.at(i), and false tells the
    // script that it was removed.
    for (qsizetype i = documents.size() - 1; i >= 0; --i) {
        DeleteRecord(links.at(i));
        RunScriptMethod(QStringLiteral("OnLinkDocument"), {m_subjectId, documents.at(i), false});
    }
}

// Expects a link id, not a document id; the -1 that GetLinkId gives for no link ends here.
void TfmLinkedDocuments::DeleteRecord(qint64 LinkId)
{
    if (LinkId <= 0)
        return;
    DeleteById(sharedConnection(), m_linkTable, LinkId, TranslateText(QStringLiteral("msgRecordNotDeleted")));
    // The row is taken out of the loaded data too, so it leaves the list without a new query.
    if (GetDataSet().locate(QStringLiteral("EnteringID"), LinkId))
        GetDataSet().deleteRecord();
}

} // namespace vcrm

#include "moc_TfmLinkedDocuments.cpp"
