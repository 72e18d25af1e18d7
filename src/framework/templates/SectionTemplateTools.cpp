#include "framework/templates/SectionTemplateTools.h"

#include "controls/PaintUtils.h"
#include "controls/TWebStyleButton.h"
#include "controls/TWebStyleLabel.h"
#include "controls/TWebTabSheet.h"
#include "core/MessageDlg.h"
#include "core/ServiceRoutines.h"
#include "core/TdmConnection.h"
#include "core/TdmAddInfo.h"
#include "core/TStorage.h"
#include "forms/EditFormRoutines.h"
#include "framework/templates/TMessageStrip.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/db/PgText.h"
#include "platform/db/SqlDialect.h"
#include "platform/grid/CustomGrid.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/DataGridReportLink.h"
#include "platform/i18n/TranslateText.h"
#include "platform/store/Registry.h"
#include "platform/store/StoredValues.h"
#include "platform/util/Error.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPalette>
#include <QObject>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolButton>
#include <QVariant>

#include <map>

namespace vcrm {

Connection& TemplateConnection()
{
    if (!dmConnection)
        throw Error(QStringLiteral("There is no database connection"));
    return dmConnection->ADOConnection();
}

TWebStyleLabel* NewLinkLabel()
{
    auto* label = new TWebStyleLabel;
    label->setWordWrap(true);
    label->setAutoSize(true);
    label->setCursor(cursorFromSlot(CursorSlot::HandPoint));
    return label;
}

namespace {

void setLabelTextColor(QWidget* Widget, const QColor& Color)
{
    QPalette palette = Widget->palette();
    palette.setColor(QPalette::WindowText, Color);
    Widget->setPalette(palette);
}

} // namespace

void BuildFrameCaption(QWidget* Panel, QLabel*& Icon, QLabel*& Caption, QLabel*& Shadow)
{
    Panel->setObjectName(QStringLiteral("pnlCaption"));
    Panel->setFixedHeight(38);
    Icon = new QLabel(Panel);
    Icon->setGeometry(2, 2, 34, 34);
    Icon->setAlignment(Qt::AlignCenter);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(19);
    font.setBold(true);
    Shadow = new QLabel(QStringLiteral("--"), Panel);
    Shadow->setObjectName(QStringLiteral("lblFrameCaptionShadow"));
    Shadow->setFont(font);
    // colours through the palette: a style sheet costs every opening a style
    // of its own for the label
    setLabelTextColor(Shadow, QColor(0xD3, 0xD3, 0xD3));
    Shadow->setGeometry(40, 7, 400, 26);
    Caption = new QLabel(QStringLiteral("--"), Panel);
    Caption->setObjectName(QStringLiteral("lblFrameCaption"));
    Caption->setFont(font);
    setLabelTextColor(Caption, QColor(0x00, 0x00, 0x80));
    Caption->setGeometry(38, 5, 400, 26);
}

TWebStyleButton* NewRowButton(QWidget* Parent, const char* Name, const char* Caption)
{
    auto* b = new TWebStyleButton(Parent);
    b->setObjectName(QString::fromLatin1(Name));
    b->setCaption(TranslateText(QString::fromLatin1(Caption)));
    return b;
}

namespace {

// A style's standard picture, read once per style: the style reads and
// decodes the picture's files each time it is asked, and every opening of a
// section asks again for each of its buttons.
QIcon standardIconOf(QStyle* Style, QStyle::StandardPixmap Which)
{
    struct Cached
    {
        QPointer<QStyle> style; // null once that style is gone
        QIcon icon;
    };
    static std::map<int, Cached> cache;
    Cached& cached = cache[int(Which)];
    if (cached.style != Style) {
        cached.style = Style;
        cached.icon = Style->standardIcon(Which);
    }
    return cached.icon;
}

} // namespace

QToolButton* NewImageButton(QWidget* Parent, const char* Name, const char* Hint, QStyle::StandardPixmap Icon)
{
    auto* button = new QToolButton(Parent);
    button->setObjectName(QString::fromLatin1(Name));
    button->setToolTip(TranslateText(QString::fromLatin1(Hint)));
    button->setIcon(standardIconOf(Parent->style(), Icon));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

void PrintGridPreview(DataGrid* Grid, const QString& Title, QWidget* Parent)
{
    // the main window's system setting, read where the main window reads it
    const bool allowed = CurrentUserIsAdmin
                         || (dmAddInfo
                             && TdmAddInfo::GetSysInfoFlag(dmAddInfo->OpenSysInfo(QStringLiteral("UserCanPrintData")),
                                                           QStringLiteral("UserCanPrintData"), false));
    if (!allowed) {
        ShowMessageDlg(TranslateText(QStringLiteral("msgOnlyAdminCanPrintGrid")), mtWarning, MsgButtons::OK, 0, mbOK);
        return;
    }
    try {
        QPrintPreviewDialog preview(Parent);
        // the preview owns the link: what it prints is found beside it
        auto* link = new DataGridReportLink(&preview);
        link->setObjectName(QStringLiteral("grdPrinterLink"));
        link->setComponent(Grid);
        link->setReportTitle(Title);
        link->nameDocument(*preview.printer());
        link->setPageFooterText(TranslateText(ReportFooterTitle));
        QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, Parent,
                         [link](QPrinter* printer) { link->printTo(*printer); });
        preview.exec();
    } catch (const std::exception&) {
        // printing is best effort: a failing printer must not end the session
    }
}

void ShowGridModeButton(QToolButton* Button, bool Simple)
{
    Button->setToolTip(TranslateText(Simple ? QStringLiteral("Set Advanced mode") : QStringLiteral("Set Simple mode")));
    Button->setIcon(
        standardIconOf(Button->style(), Simple ? QStyle::SP_FileDialogListView : QStyle::SP_FileDialogDetailedView));
}

int LargeListRows = 100000;

namespace {

// Dynamic properties of a section's grid: simple for its size, and the
// user's leaving that simple mode (every record wanted from then on).
const char kSimpleForLargeList[] = "vcrmSimpleForLargeList";
const char kEveryRowWanted[] = "vcrmEveryRowWanted";
// The table a section named for its grid's list, for the list's later readings.
const char kListTable[] = "vcrmListTable";
// Of a list's query: the sizes its statements were counted at, by statement
// and values.
const char kCountedSizes[] = "vcrmCountedSizes";
constexpr int kCountedSizesKept = 64;

// Read whole, whatever paging an earlier grid over the query left.
void readWhole(SqlQuery& Query)
{
    if (Query.isPartialLoad())
        Query.setPartialLoad(0, Query.partialLoad().keyColumn);
}

// Of a list's query: the statement and values read whole uncounted (their
// table was within the limit), whose size the reading itself tells.
const char kUncountedKey[] = "vcrmUncountedKey";
// Of a list's query: its grid's readings are watched for their size.
const char kCountsReads[] = "vcrmCountsReads";
// Of a list's query: the statement and values opened simple before they were
// counted (their table is over the limit), decided on once the count comes.
const char kUncountedSimpleKey[] = "vcrmUncountedSimpleKey";
// Of a grid: its list's counts are followed (decideWhenCounted).
const char kDecidesWhenCounted[] = "vcrmDecidesWhenCounted";
// Of a grid: it left the simple mode it took for a list that turned out to be
// within the limit (not the user asking for every record).
const char kLeftForItsSize[] = "vcrmLeftForItsSize";

void rememberCounted(SqlQuery& Query, const QString& Key, qint64 Rows)
{
    QVariantHash counted = Query.property(kCountedSizes).toHash();
    if (counted.size() >= kCountedSizesKept)
        counted.clear();
    counted.insert(Key, Rows);
    Query.setProperty(kCountedSizes, counted);
}

// A list read whole without a count of its own (its table within the limit)
// gets its size from the rows read, so that its later readings count no
// table either.
void countWhenRead(DataGrid& Grid, SqlQuery& Query, const QString& Key)
{
    Query.setProperty(kUncountedKey, Key);
    DataSet* rows = Grid.dataSet();
    if (!rows || Query.property(kCountsReads).toBool())
        return;
    Query.setProperty(kCountsReads, true);
    QPointer<SqlQuery> query(&Query);
    QObject::connect(rows, &DataSet::rowsReset, &Query, [query, rows] {
        const QString key = query->property(kUncountedKey).toString();
        if (key.isEmpty() || !rows->isActive() || rows->isFiltered() || query->isPartialLoad()
            || query->runnable().key() != key)
            return;
        query->setProperty(kUncountedKey, QString());
        rememberCounted(*query, key, rows->recordCount());
    });
}

// A list opened simple before it was counted: once its rows are counted (at
// once for a first page that holds them all, else in the background), one
// within the limit is read whole after all, as a count beforehand would have
// had it; one over it stays simple.
void decideWhenCounted(DataGrid& Grid, SqlQuery& Query, const QString& Key)
{
    Query.setProperty(kUncountedSimpleKey, Key);
    DataSet* rows = Grid.dataSet();
    if (!rows || Grid.property(kDecidesWhenCounted).toBool())
        return;
    Grid.setProperty(kDecidesWhenCounted, true);
    QPointer<SqlQuery> query(&Query);
    DataGrid* grid = &Grid;
    const auto decide = [query, grid, rows] {
        if (!query || !rows->isActive() || rows->rowCountPending() || rows->isFiltered())
            return;
        const QString key = query->property(kUncountedSimpleKey).toString();
        if (key.isEmpty() || !query->isPartialLoad() || query->runnable().key() != key)
            return;
        query->setProperty(kUncountedSimpleKey, QString());
        const int total = rows->recordCount();
        if (total > LargeListRows)
            return;
        rememberCounted(*query, key, total);
        grid->setProperty(kSimpleForLargeList, false);
        grid->setProperty(kLeftForItsSize, true);
        grid->setSimpleMode(false); // reads every row
    };
    QObject::connect(rows, &DataSet::rowsReset, grid, decide);
    QObject::connect(rows, &DataSet::rowsCounted, grid, decide);
}

// The statement of a table's rows as a server's statistics tell them.
void askEstimatedRows(SqlQuery& Estimate, const QString& Table)
{
    Estimate.setSql(QStringLiteral("SELECT CAST(reltuples AS BIGINT) FROM pg_class "
                                   "WHERE oid = to_regclass(CAST(:tablename AS TEXT))"));
    Estimate.paramByName(QStringLiteral("tablename")).setValue(Table);
}

// The rows of a table as the server's statistics tell them (its name comes
// from code); -1 where there are none (SQLite, a table never analysed).
qint64 estimatedRows(Connection& Db, const QString& Table)
{
    if (!Db.dialect().isServer())
        return -1;
    SqlQuery estimate(&Db);
    askEstimatedRows(estimate, Table);
    estimate.open();
    return estimate.isEmpty() ? -1 : estimate.field(0).asInteger();
}

void goSimple(DataGrid& Grid)
{
    if (Grid.dataSet() && Grid.dataSet()->isActive())
        Grid.dataSet()->close(); // the rows read whole go; the caller opens the list
    Grid.setProperty(kSimpleForLargeList, true);
    Grid.setSimpleMode(true);
}

qint64 firstValue(SqlQuery& Query)
{
    Query.open();
    const qint64 value = Query.isEmpty() ? 0 : Query.field(0).asInteger();
    Query.close();
    return value;
}

} // namespace

namespace {

// The connection Query's list opens on: a data module's list gets the
// program's as it opens.
Connection* listConnection(const SqlQuery& Query)
{
    Connection* connection = Query.connection();
    if (!connection && dmConnection)
        connection = &dmConnection->ADOConnection();
    return connection;
}

// Whether OpenLargeListSimple asks about the size of Grid's list at all.
bool sizeAsked(const DataGrid& Grid, const Connection* Db)
{
    return LargeListRows > 0 && !Grid.isSimpleMode() && !Grid.property(kEveryRowWanted).toBool() && Db;
}

} // namespace

std::unique_ptr<pg::EarlyStatement> SendLargeListSizeEarly(const DataGrid& Grid, const SqlQuery& Query,
                                                           const QString& MainTable)
{
    if (MainTable.isEmpty() || !LargeListSizeAsked(Grid, Query))
        return nullptr;
    Connection* connection = listConnection(Query);
    SqlQuery estimate(connection);
    askEstimatedRows(estimate, MainTable);
    return estimate.sendOpenEarly();
}

bool LargeListSizeAsked(const DataGrid& Grid, const SqlQuery& Query)
{
    const Connection* connection = listConnection(Query);
    return sizeAsked(Grid, connection) && connection->dialect().isServer();
}

bool OpenLargeListSimple(DataGrid& Grid, SqlQuery& Query, const QString& MainTable)
{
    if (!MainTable.isEmpty())
        Grid.setProperty(kListTable, MainTable);
    const QString table = MainTable.isEmpty() ? Grid.property(kListTable).toString() : MainTable;
    Connection* connection = listConnection(Query);
    if (!sizeAsked(Grid, connection))
        return false;
    const SqlQuery::Runnable run = Query.runnable();
    if (run.sql.trimmed().isEmpty())
        return false;
    // A list counted at under half the limit does not grow past it between
    // two readings of one session; were it to, it would only read slower.
    const QString key = run.key();
    QVariantHash counted = Query.property(kCountedSizes).toHash();
    const auto known = counted.constFind(key);
    if (known != counted.cend() && known->toLongLong() < LargeListRows / 2) {
        readWhole(Query);
        return false;
    }
    // counted within the limit before: it is counted first again
    const bool knownWithin = known != counted.cend() && known->toLongLong() <= LargeListRows;
    // a table's own count costs a few milliseconds, the list's its rows; a
    // server's statistics cost nothing and say when a table is large
    if (!table.isEmpty()) {
        SqlQuery tableCount(connection);
        tableCount.setSql(QStringLiteral("SELECT COUNT(*) FROM ") + table);
        if (estimatedRows(*connection, table) <= LargeListRows && firstValue(tableCount) <= LargeListRows) {
            readWhole(Query);
            countWhenRead(Grid, Query, key);
            return false;
        }
        // Over the limit the list most likely is too: it opens simple at once
        // and shows its first page while its rows are counted, rather than
        // after counting them first.
        if (!knownWithin) {
            Query.setCountAfterFirstPage(true);
            decideWhenCounted(Grid, Query, key);
            goSimple(Grid);
            return true;
        }
    }
    // Counted whole, as paging counts it: a list over the limit opens paged
    // with this count instead of counting its rows a second time, and a list
    // within the limit costs its count either way.
    SqlQuery count(connection);
    count.setSql(connection->dialect().countRows(run.sql));
    // each occurrence with the value the list binds: its own, else its name's
    // first occurrence's (a name used twice is often filled once)
    for (int i = 0; i < run.params.count() && i < count.params().count(); ++i)
        if (const Param& bound = run.params.effective(i); bound.hasValue())
            count.params().at(i).setValue(bound.value());
    const qint64 rows = firstValue(count);
    if (rows <= LargeListRows) {
        rememberCounted(Query, key, rows);
        readWhole(Query);
        return false;
    }
    goSimple(Grid);
    Query.setCountedRows(rows);
    return true;
}

bool IsSimpleForLargeList(const DataGrid& Grid)
{
    return Grid.isSimpleMode() && Grid.property(kSimpleForLargeList).toBool();
}

void FollowLargeList(DataGrid& Grid, QObject* Context, const std::function<void(const QString&)>& Show)
{
    QPointer<DataGrid> grid(&Grid);
    QObject::connect(&Grid, &DataGrid::simpleModeChanged, Context, [grid, Show](bool simple) {
        if (grid && !simple && grid->property(kLeftForItsSize).toBool()) {
            grid->setProperty(kLeftForItsSize, false); // counted within the limit after all
            Show(QString());
            return;
        }
        if (!grid || !grid->property(kSimpleForLargeList).toBool())
            return;
        if (simple) {
            Show(TranslateText(QStringLiteral("msgLargeListSimpleMode"), LargeListRows));
            return;
        }
        grid->setProperty(kSimpleForLargeList, false);
        grid->setProperty(kEveryRowWanted, true);
        Show(QString());
    });
}

namespace {

// The notices alive, for the lists that share one strip.
QList<TUnreadListNotice*>& liveNotices()
{
    static QList<TUnreadListNotice*> notices;
    return notices;
}

} // namespace

TUnreadListNotice::TUnreadListNotice(QObject* Owner, std::function<TMessageStrip&()> Strip)
    : QObject(Owner)
    , m_strip(std::move(Strip))
{
    liveNotices().append(this);
}

TUnreadListNotice::~TUnreadListNotice()
{
    liveNotices().removeOne(this);
}

void TUnreadListNotice::Follow(DataSet* List)
{
    if (m_list == List)
        return;
    for (const QMetaObject::Connection& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_list = List;
    m_told = false; // the words, if up, were of the list before
    if (!List)
        return;
    m_connections << connect(List, &DataSet::stateChanged, this, [this] { listStateChanged(); });
}

void TUnreadListNotice::ListNotRead()
{
    if (!m_list || m_list->isActive())
        return;
    TMessageStrip& strip = m_strip();
    strip.SetMessageType(2);
    strip.ShowMessage(TranslateText(QStringLiteral("msgListNotRead")));
    m_told = true;
}

void TUnreadListNotice::listStateChanged()
{
    if (!m_told || !m_list || !m_list->isActive())
        return;
    m_told = false;
    TMessageStrip& strip = m_strip();
    if (strip.MessageText() != TranslateText(QStringLiteral("msgListNotRead")))
        return; // another message took its place
    for (TUnreadListNotice* other : std::as_const(liveNotices()))
        if (other != this && other->m_told && &other->m_strip() == &strip)
            return; // the words are true still of another list in the strip
    strip.SetMessageType(0);
    strip.ShowMessage(QString());
}

namespace {

// The strip of a page that says its content could not be read, made on
// first use at the top of the page.
TMessageStrip& notReadStrip(QWidget& Page)
{
    auto* strip = Page.findChild<TMessageStrip*>(QStringLiteral("pnlNotRead"), Qt::FindDirectChildrenOnly);
    if (strip)
        return *strip;
    strip = new TMessageStrip(&Page);
    strip->setObjectName(QStringLiteral("pnlNotRead"));
    if (auto* box = qobject_cast<QBoxLayout*>(Page.layout()))
        box->insertWidget(0, strip);
    else if (Page.layout())
        Page.layout()->addWidget(strip);
    if (Page.layout())
        Page.layout()->setAlignment(strip, Qt::AlignTop);
    return *strip;
}

} // namespace

void ShowDetailPageRead(TWebTabSheet& Page, QWidget& Content, bool Read)
{
    const bool made = Page.findChild<TMessageStrip*>(QStringLiteral("pnlNotRead"), Qt::FindDirectChildrenOnly);
    Content.setVisible(Read);
    if (Read && !made)
        return;
    TMessageStrip& strip = notReadStrip(Page);
    strip.SetMessageType(Read ? 0 : 2);
    strip.ShowMessage(Read ? QString() : TranslateText(QStringLiteral("msgListNotRead")));
}

void RefreshListKeepPosition(CustomGrid& Grid, TUnreadListNotice& Notice)
{
    DataSet* data = Grid.dataSet();
    Notice.Follow(data);
    if (!data)
        return;
    try {
        if (data->isActive() || !Notice.Told())
            RefreshGridKeepPosition(&Grid);
        else
            data->open();
    } catch (...) {
        // a closed list would look like one without rows
        Notice.ListNotRead();
        throw;
    }
}

namespace {

// The notice of a detail page's list, made on first use: its words go in the
// page's strip.
TUnreadListNotice& pageNotice(CustomGrid& Grid)
{
    auto* notice = Grid.findChild<TUnreadListNotice*>(QStringLiteral("unreadNotice"), Qt::FindDirectChildrenOnly);
    if (notice)
        return *notice;
    notice = new TUnreadListNotice(&Grid, [grid = &Grid]() -> TMessageStrip& {
        QWidget* page = grid->parentWidget();
        for (QWidget* up = page; up && !up->isWindow(); up = up->parentWidget())
            if (qobject_cast<TWebTabSheet*>(up)) {
                page = up;
                break;
            }
        return notReadStrip(*page);
    });
    notice->setObjectName(QStringLiteral("unreadNotice"));
    return *notice;
}

} // namespace

void RefreshPageListKeepPosition(CustomGrid& Grid)
{
    RefreshListKeepPosition(Grid, pageNotice(Grid));
}

std::function<void(const std::function<void()>&)> PageListRefresh(CustomGrid& Grid)
{
    return [grid = QPointer<CustomGrid>(&Grid)](const std::function<void()>& Read) {
        if (grid)
            RefreshPageList(*grid, Read);
        else
            Read();
    };
}

bool PageListNotRead(CustomGrid& Grid)
{
    TUnreadListNotice& notice = pageNotice(Grid);
    notice.Follow(Grid.dataSet());
    return notice.Told();
}

void RefreshPageList(CustomGrid& Grid, const std::function<void()>& Read)
{
    TUnreadListNotice& notice = pageNotice(Grid);
    notice.Follow(Grid.dataSet());
    try {
        Read();
    } catch (...) {
        notice.Follow(Grid.dataSet()); // the list the grid shows now
        notice.ListNotRead();
        throw;
    }
}

namespace {

const QString kSimpleModeValue = QStringLiteral("SimpleMode");
// the dynamic property of a list holding the mode it came in
const char kSimpleModeAsRead[] = "vcrmSimpleModeAsRead";

// The lists' modes as last read or written: a mode the user left as it was
// is not written again over the one another instance stored meanwhile.
StoredValues& simpleModes()
{
    static StoredValues modes;
    return modes;
}

QString layoutKey(const QString& Key)
{
    return TStorage::defaultRoot() + u'\\' + Key;
}

} // namespace

void StoreGridLayout(const DataGrid& Grid, const QString& Key)
{
    Registry registry;
    Grid.storeLayout(registry, layoutKey(Key));
    // a list shown simple for its size keeps the mode the user chose
    const bool simple = Grid.isSimpleMode() && !IsSimpleForLargeList(Grid);
    // left in the mode it came in, where none was stored then, it keeps the
    // one another instance stored meanwhile
    const QVariant asRead = Grid.property(kSimpleModeAsRead);
    simpleModes().writing([&] {
        withOpenKey(registry, layoutKey(Key), [&](Registry& key) {
            if (asRead.isValid() && asRead.toBool() == simple && key.valueExists(kSimpleModeValue))
                return;
            simpleModes().write(key, kSimpleModeValue, simple);
        });
    });
}

void RestoreGridLayout(DataGrid& Grid, const QString& Key)
{
    Registry registry;
    const RegistryReadHold hold(registry);
    // the mode the list comes in where none is stored
    Grid.setProperty(kSimpleModeAsRead, Grid.isSimpleMode() && !IsSimpleForLargeList(Grid));
    RegistryKeyScope key(registry, layoutKey(Key), false);
    if (!key.open())
        return;
    if (registry.valueExists(kSimpleModeValue)) {
        try {
            const bool simple = registry.readBool(kSimpleModeValue);
            simpleModes().remember(registry, kSimpleModeValue, simple);
            // a list too large to read whole stays simple
            if (simple != Grid.isSimpleMode() && !IsSimpleForLargeList(Grid))
                Grid.setSimpleMode(simple);
        } catch (const std::exception&) {
            // a value of another type: the list keeps its mode
        }
    }
    Grid.setProperty(kSimpleModeAsRead, Grid.isSimpleMode() && !IsSimpleForLargeList(Grid));
    key.close();
    Grid.restoreLayout(registry, layoutKey(Key));
}

} // namespace vcrm
