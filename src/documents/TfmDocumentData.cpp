/*
 * Builds the query behind the document list, narrows it by document type and by a period of whole
 * days, and prepares the edit form for the type shown. BuildEngine defines the columns, outer
 * joins and switchable conditions; EnableConditions decides which conditions apply, and
 * SetQueryParameters fills in the values of the enabled ones. The type and period setters change
 * the state these methods read and, once the frame is initialized, reload the list. The period's
 * bounds and its kind keep each other in step through mutual calls that stop when nothing differs.
 * Preparing an edit form filters the state dataset in dmDocuments, and FreeEditForm lifts that
 * filter afterwards.
 */
#include "documents/TfmDocumentData.h"

#include "core/DataHelpers.h"
#include "core/SectionEventCode.h"
#include "core/Sections.h"
#include "core/ServiceRoutines.h"
#include "core/TDatasetsChangeTimes.h"
#include "core/TEventsDispatcher.h"
#include "core/TdmConnection.h"
#include "core/sql/TSQLEngine.h"
#include "core/sql/TSQLFields.h"
#include "core/sql/TSQLFrom.h"
#include "documents/TdmDocuments.h"
#include "documents/TfrmDocumentEdit.h"
#include "forms/GridRoutines.h"
#include "forms/IAddInfoFrame.h"
#include "framework/templates/SectionTemplateTools.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridTypes.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/ColorContrast.h"
#include "platform/util/Colors.h"

#include <QScopeGuard>

namespace vcrm {

namespace {

// The go-to sections of the reference columns.
constexpr int kGoToCompanies = 1;
constexpr int kGoToContacts = 2;
constexpr int kGoToProjects = 3;
constexpr int kGoToMarketing = 7;

// A null date gives an invalid QDateTime, so an open bound stays recognisable when it is passed on
// to the period routines.
QDateTime dayStart(const QDate& Day)
{
    return QDateTime(Day, QTime(0, 0));
}

} // namespace

TfmDocumentData::TfmDocumentData(QWidget* Owner, const QString& RegistryKey, int SectionId)
    : TfmSectionData(Owner, RegistryKey, SectionId)
    , m_periodFrom(QDate::currentDate())
    , m_periodTo(QDate::currentDate())
{
    setObjectName(QStringLiteral("fmDocumentData"));
    EditFormClass = [](QWidget* owner) -> std::unique_ptr<TfrmSectionEditItemTemplate> {
        return std::make_unique<TfrmDocumentEdit>(owner);
    };
    GetGrid().setCellStyleHook([this](GridCellStyle& cell) { DrawCell(GetGrid(), cell); });
}

TfmDocumentData::~TfmDocumentData() = default;

void TfmDocumentData::Initialize()
{
    TfmSectionData::Initialize();
    if (dmDocuments)
        SetLookupDataSet(&dmDocuments->cdDocumentLookup());
}

QString TfmDocumentData::TypeLayoutKey(int TypeId) const
{
    // The type number is appended as it is: with key K, type 5 is stored under KGrid5 and the list
    // of all types (-1) under KGrid-1.
    return RegistryKey() + QStringLiteral("Grid") + QString::number(TypeId);
}

void TfmDocumentData::BuildEngine(int TypeId)
{
    TfmSectionData::BuildEngine(TypeId);
    // The conditions belong to the engine, so pointers from an earlier build are dropped before
    // the early return below. EnableConditions and SetQueryParameters test them for null and then
    // leave the filter alone.
    m_typeCondition = m_fromCondition = m_toCondition = nullptr;
    if (SectionId() <= 0 || !MainFromItem())
        return;
    const auto caption = [](const QString& alias) { return TranslateText(alias); };
    // The hidden set has neither ffGridColumn nor ffFilter: those id columns are selected with
    // each row but are not offered as grid columns. The name columns joined further down show
    // their text instead.
    const quint8 grid = ffAlwaysSelected | ffGridColumn | ffDefaultSelected | ffFilter;
    const quint8 hidden = ffAlwaysSelected | ffDefaultSelected;
    const struct
    {
        const char* column;
        quint8 type;
        quint8 flags;
        int position;
        bool visible;
        bool always;
        int dictionary;
        int goTo;
    } columns[] = {
        {"Number", dtString, grid, 24, true, false, -1, -1},
        {"DocumentDate", dtDate, grid, 26, true, false, -1, -1},
        {"DocumentType_id", dtSystemDictionary, hidden, -1, false, true, 60, -1},
        {"DocumentState_id", dtSystemDictionary, hidden, -1, false, true, 62, -1},
        {"Responsible_id", dtSystemDictionary, hidden, -1, false, true, 14, kGoToContacts},
        {"Contact_id", dtSystemDictionary, hidden, -1, false, true, 14, kGoToContacts},
        {"Company_id", dtSystemDictionary, hidden, -1, false, true, 1, kGoToCompanies},
        {"Sale_id", dtSystemDictionary, hidden, -1, false, true, 24, kGoToProjects},
        {"MarketingEvent_id", dtSystemDictionary, hidden, -1, false, true, 55, kGoToMarketing},
    };
    TSQLFields& fields = MainFromItem()->Fields;
    // The alias equals the bare column name, so the rest of the code reads cm_Document.Number
    // simply as Number.
    for (const auto& c : columns) {
        const QString alias = QString::fromLatin1(c.column);
        fields.AddField(QStringLiteral("cm_Document.") + alias, alias, caption(alias), c.type, c.flags, c.position,
                        c.visible, c.always, c.dictionary, c.goTo);
    }
    // the names of the referenced rows, each through its own outer join
    const struct
    {
        const char* table;
        const char* alias;
        const char* on;
        const char* column;
        const char* name;
        quint8 type;
        int position;
        bool visible;
        bool always;
    } joins[] = {
        {"cm_DocumentType", "", "cm_Document.DocumentType_id = cm_DocumentType.id", "Name", "DocumentTypeName",
         dtString, 23, true, false},
        {"cm_DocumentState", "", "cm_Document.DocumentState_id = cm_DocumentState.id", "Name", "DocumentStateName",
         dtString, 26, true, false},
        {"cm_DocumentState", "", "", "Color", "DocumentStateColor", dtInteger, -1, false, true},
        {"cm_Contact", "Responsible", "cm_Document.Responsible_id = Responsible.id", "Name", "ResponsibleName",
         dtString, 27, true, false},
        {"cm_Contact", "Contact", "cm_Document.Contact_id = Contact.id", "Name", "ContactName", dtString, -1, false,
         false},
        {"cm_Company", "Company", "cm_Document.Company_id = Company.id", "Name", "CompanyName", dtString, -1, false,
         false},
        {"cm_Sale", "Sale", "cm_Document.Sale_id = Sale.id", "Name", "SaleName", dtString, -1, false, false},
        {"cm_MarketingEvent", "MarketingEvent", "cm_Document.MarketingEvent_id = MarketingEvent.id", "Name",
         "MarketingEventName", dtString, -1, false, false},
    };
    // Carries the join from one table row to the next. A row with an empty "on" adds its field to
    // the join made just before it, so DocumentStateColor must stay directly behind
    // DocumentStateName, and the first row must have an "on" of its own.
    TSQLJoinItem* join = nullptr;
    for (const auto& j : joins) {
        const QString alias = QString::fromLatin1(j.alias);
        // the state's colour comes through the state's join
        if (*j.on)
            join = Engine()->Joins().AddJoin(QString::fromLatin1(j.table), alias, jkLeftOuter,
                                             QString::fromLatin1(j.on), false);
        // Fields are qualified by the alias if there is one, otherwise by the table name:
        // Responsible.Name, but cm_DocumentState.Color. cm_Contact is joined twice, and the
        // aliases Responsible and Contact keep the two apart.
        const QString owner = alias.isEmpty() ? QString::fromLatin1(j.table) : alias;
        const QString name = QString::fromLatin1(j.name);
        // A column marked "always" is selected even while it is not visible. DrawCell depends on
        // this for DocumentStateColor, which is created invisible.
        const quint8 flags = j.always ? quint8(ffAlwaysSelected | ffGridColumn | ffDefaultSelected) : quint8(ffGridColumn);
        join->Fields.AddField(owner + u'.' + QString::fromLatin1(j.column), name, caption(name), j.type, flags,
                              j.position, j.visible, j.always);
    }
    // The parameter names in these conditions must match those used in SetQueryParameters.
    // EnableConditions sets each condition's Enabled flag.
    TSQLConditions& conditions = Engine()->Conditions();
    m_typeCondition = conditions.AddCondition(QStringLiteral("cm_Document.DocumentType_id = :DocumentType"), false,
                                              false);
    m_fromCondition = conditions.AddCondition(QStringLiteral("cm_Document.DocumentDate >= :PeriodFrom"), false, false);
    m_toCondition = conditions.AddCondition(QStringLiteral("cm_Document.DocumentDate < :PeriodTo"), false, false);
}

// For a single record all three conditions are switched off, so a document can be fetched even if
// the type or period would hide it. For the list, type -1 fails the > 0 test and so leaves every
// type in.
void TfmDocumentData::EnableConditions(bool SingleRecord)
{
    TfmSectionData::EnableConditions(SingleRecord);
    if (m_typeCondition)
        m_typeCondition->Enabled = !SingleRecord && m_documentType > 0;
    if (m_fromCondition)
        m_fromCondition->Enabled = !SingleRecord && m_periodEnabled && !GetPeriodFromEmpty();
    if (m_toCondition)
        m_toCondition->Enabled = !SingleRecord && m_periodEnabled && !GetPeriodToEmpty();
}

// Reads the Enabled flags, so EnableConditions has to run first. With To on 31 March the parameter
// is 1 April 00:00 and the comparison is "<", so a document dated 31 March 18:00 is still listed.
void TfmDocumentData::SetQueryParameters(SqlQuery& Query)
{
    TfmSectionData::SetQueryParameters(Query);
    if (m_typeCondition && m_typeCondition->Enabled)
        SetQueryParam(Query, QStringLiteral("DocumentType"), m_documentType, FieldType::Integer);
    if (m_fromCondition && m_fromCondition->Enabled)
        SetQueryParam(Query, QStringLiteral("PeriodFrom"), dayStart(m_periodFrom), FieldType::DateTime);
    // the bound is the first moment of the day after: all of To is in
    if (m_toCondition && m_toCondition->Enabled)
        SetQueryParam(Query, QStringLiteral("PeriodTo"), dayStart(m_periodTo.addDays(1)), FieldType::DateTime);
}

// --- type and period ----------------------------------------------------------

void TfmDocumentData::SetDocumentType(int TypeId)
{
    ClearGoToMenu();
    // The layout is stored while m_documentType still names the old type; after the assignment it
    // would land under the new type's key. Before initialization there is no layout to store.
    if (Initialized())
        StoreGridLayout(GetGrid(), TypeLayoutKey(m_documentType));
    m_documentType = TypeId;
    RebuildColumns(TypeId);
    // Restoring has to follow RebuildColumns, because the stored layout belongs to the new type's
    // columns.
    if (Initialized())
        RestoreGridLayout(GetGrid(), TypeLayoutKey(TypeId));
    BuildGoToMenu();
    if (Initialized())
        RefreshData();
}

void TfmDocumentData::SetPeriodEnabled(bool Value)
{
    if (Value == m_periodEnabled)
        return;
    BeginUpdate();
    // The guard pairs EndUpdate with BeginUpdate on every way out, exceptions included. The other
    // setters and GoToRecord do the same.
    const auto done = qScopeGuard([this] { EndUpdate(); });
    m_periodEnabled = Value;
    if (Initialized())
        RefreshData();
}

void TfmDocumentData::SetPeriodType(int Kind)
{
    BeginUpdate();
    const auto done = qScopeGuard([this] { EndUpdate(); });
    m_periodType = Kind;
    // The current bounds are the starting values handed to GetPeriodDates, which works out the
    // dates for Kind.
    QDateTime from = dayStart(m_periodFrom);
    QDateTime to = dayStart(m_periodTo);
    GetPeriodDates(Kind, from, to);
    // SetPeriodFrom runs UpdatePeriodType while To may still hold its old day, so m_periodType can
    // change in between. The local "to" keeps the day meant for Kind, and a changed To makes
    // SetPeriodTo check the finished pair again.
    SetPeriodFrom(from.date());
    SetPeriodTo(to.date());
}

void TfmDocumentData::SetPeriodFrom(const QDate& Date)
{
    // Two null dates compare equal, so clearing a bound that is already open does not reload the
    // list. This return also ends the mutual calls with SetPeriodType.
    if (Date == m_periodFrom)
        return;
    BeginUpdate();
    const auto done = qScopeGuard([this] { EndUpdate(); });
    m_periodFrom = Date;
    // Passing the current emptiness leaves the new date as it is; the call is made for the reload
    // inside it.
    SetPeriodFromEmpty(GetPeriodFromEmpty());
    UpdatePeriodType();
}

void TfmDocumentData::SetPeriodTo(const QDate& Date)
{
    if (Date == m_periodTo)
        return;
    BeginUpdate();
    const auto done = qScopeGuard([this] { EndUpdate(); });
    m_periodTo = Date;
    SetPeriodToEmpty(GetPeriodToEmpty());
    UpdatePeriodType();
}

bool TfmDocumentData::GetPeriodFromEmpty() const
{
    return !m_periodFrom.isValid();
}

void TfmDocumentData::SetPeriodFromEmpty(bool Value)
{
    // True clears the bound. False keeps whatever date is there and just reloads; a bound gets a
    // day through SetPeriodFrom.
    if (Value)
        m_periodFrom = QDate();
    if (Initialized())
        RefreshData();
}

bool TfmDocumentData::GetPeriodToEmpty() const
{
    return !m_periodTo.isValid();
}

void TfmDocumentData::SetPeriodToEmpty(bool Value)
{
    if (Value)
        m_periodTo = QDate();
    if (Initialized())
        RefreshData();
}

void TfmDocumentData::UpdatePeriodType()
{
    // Looks up the kind that fits the two bounds. SetPeriodType is called just when the kind
    // differs; without that test the two methods would keep calling each other.
    const int kind = FindPeriod(dayStart(m_periodFrom), dayStart(m_periodTo));
    if (kind != m_periodType)
        SetPeriodType(kind);
}

bool TfmDocumentData::GetDocumentInfo(qint64 Id, QVariant& TypeId, QVariant& Date) const
{
    if (!dmConnection)
        return false;
    // Asks the database rather than the loaded list, so it also answers for documents the filter
    // hides. On a false return TypeId and Date are untouched; on true either may still be null, so
    // callers check with HasValue.
    SqlQuery query(&dmConnection->ADOConnection());
    query.setSql(QStringLiteral("select DocumentType_id, DocumentDate from cm_Document where id = :id"));
    SetQueryParam(query, QStringLiteral("id"), Id, FieldType::Integer);
    query.open();
    if (query.isEmpty())
        return false;
    TypeId = query.fieldByName(QStringLiteral("DocumentType_id")).value();
    Date = query.fieldByName(QStringLiteral("DocumentDate")).value();
    return true;
}

void TfmDocumentData::GoToRecord(qint64 Id)
{
    if (Id <= 0)
        return;
    BeginUpdate();
    const auto done = qScopeGuard([this] { EndUpdate(); });
    TfmSectionData::GoToRecord(Id);
    QVariant type;
    QVariant date;
    if (!GetDocumentInfo(Id, type, date))
        return;
    // "All documents" lists every type; another type gives way to the document's
    if (m_documentType != -1 && HasValue(type) && type.toInt() != m_documentType)
        SetDocumentType(type.toInt());
    if (!HasValue(date))
        return;
    const QDate day = date.toDateTime().date();
    // Just the bound that excludes the document moves, and an open bound stays open. With 10 to 20
    // March set and a document of 5 March, From becomes 5 March and To stays.
    if (!GetPeriodFromEmpty() && m_periodFrom > day)
        SetPeriodFrom(day);
    if (!GetPeriodToEmpty() && m_periodTo < day)
        SetPeriodTo(day);
}

// --- the edit form ----------------------------------------------------------------

void TfmDocumentData::EditFormPrepared(TfrmSectionEditItemTemplate& Form)
{
    TfmSectionData::EditFormPrepared(Form);
    // Names and values pair up by position: DocumentDate gets today at 00:00, Responsible_id the
    // current user.
    Form.SetDefaultValues({QStringLiteral("DocumentDate"), QStringLiteral("Responsible_id")},
                          {dayStart(QDate::currentDate()), CurrentUserID});
}

void TfmDocumentData::PrepareEditForm(TfrmSectionEditItemTemplate& Form, int Mode, qint64 Id, bool ReadOnly)
{
    if (dmDocuments) {
        // the states the user may pick are those of the type the list shows
        ClientDataSet& states = dmDocuments->cdDocumentState();
        // The filter is set on the dataset itself and outlasts this call, until FreeEditForm
        // removes it. For type 5 it reads "DocumentType_id = 5".
        states.setFilter(m_documentType == -1 ? QString()
                                               : QStringLiteral("DocumentType_id = %1").arg(m_documentType));
        states.setFiltered(true);
    }
    TfmSectionData::PrepareEditForm(Form, Mode, Id, ReadOnly);
    // Every mode except emEdit counts as adding. A new document's type can be chosen only while
    // the list shows all types; an existing one's only while it has none yet. ReadOnly overrides
    // both.
    const bool adding = Mode != TfrmSectionEditItemTemplate::emEdit;
    bool typeEditable = m_documentType == -1;
    if (!adding) {
        const Field* type = Form.GetDataSet().findField(QStringLiteral("DocumentType_id"));
        typeEditable = !type || type->isNull();
    }
    if (IAddInfoFrame* frame = Form.TypeFrame())
        frame->SetSubjTypeEditable(typeEditable && !ReadOnly);
    // A document added under a chosen type takes that type. The type is set before ApplyStartState
    // is called, and a form of another class gets a null cast and skips that step.
    if (adding && m_documentType > 0) {
        Form.SetFieldValue(QStringLiteral("DocumentType_id"), m_documentType);
        if (auto* editor = qobject_cast<TfrmDocumentEdit*>(&Form))
            editor->ApplyStartState();
    }
}

bool TfmDocumentData::ShowEditForm(int Mode, bool ReadOnly, qint64& Id)
{
    // Runs after the base call has returned or thrown, so the state filter does not outlive the
    // form.
    const auto free = qScopeGuard([this] { FreeEditForm(); });
    return TfmSectionData::ShowEditForm(Mode, ReadOnly, Id);
}

void TfmDocumentData::FreeEditForm()
{
    if (!dmDocuments)
        return;
    ClientDataSet& states = dmDocuments->cdDocumentState();
    states.setFilter(QString());
    states.setFiltered(false);
}

// --- drawing ------------------------------------------------------------------------

void TfmDocumentData::DrawCell(const CustomGrid& Grid, GridCellStyle& Cell)
{
    // Comes before the state colour because the readability test at the end compares against
    // Cell.background.
    GetGridRowColor(Grid, Cell, Cell.background);
    if (Cell.rowKind != GridRowKind::Data)
        return;
    // Read by source row and column name, not from the cell being drawn, so all cells of a row get
    // the same state colour.
    const QVariant color = Grid.valueAt(Cell.sourceRow, QStringLiteral("DocumentStateColor"));
    if (!HasValue(color))
        return;
    // the selection bar keeps the grid's own text colour (navy on blue is
    // hard to read), and a state's colour that would hide the text (white on
    // a white row) gives way to it as well
    if (Cell.selected || Cell.focused)
        return;
    const QColor state = colorFromWin(WinColor(color.toLongLong()));
    if (textReadableOn(state, Cell.background))
        Cell.textColor = state;
}

} // namespace vcrm

#include "moc_TfmDocumentData.cpp"
