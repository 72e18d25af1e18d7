/*
 * Edits which companies, contacts or projects are linked to a message; one widget class serves all
 * three, with the differences held in a table of constants and in switches on the kind. The rows
 * live in a data set of the e-mail data module, which the page closes, binds and reopens when it
 * is told a message. Adding picks records in a dictionary, posts them as one group and rereads the
 * list; deleting works through the grid. One method sets the state of the buttons and go-to items
 * after these steps, and again before a go-to command runs.
 */
#include "mail/TfmMessageLinks.h"

#include "controls/ControlTypes.h"
#include "controls/TWebStyleButton.h"
#include "controls/TWebTabSheet.h"
#include "core/CommandGuard.h"
#include "core/SectionOpeners.h"
#include "core/ShellOpen.h"
#include "core/TdmModify.h"
#include "core/services/IMainWindow.h"
#include "forms/EditFormRoutines.h"
#include "forms/GridRoutines.h"
#include "forms/menus/dxGridMenus.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "mail/TdmEmail.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridColumn.h"
#include "platform/grid/GridTypes.h"
#include "platform/i18n/TranslateText.h"
#include "framework/templates/SectionTemplateTools.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QStyle>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <QScopeGuard>

namespace vcrm {

namespace {

using Kind = TfmMessageLinks::Kind;

// What differs between the three kinds.
struct KindInfo
{
    const char* name;          // the page's object name
    const char* gridName;
    const char* menuName;
    int dictionary;            // the dictionary the records are picked in
    const char* nameField;     // where the picked record's name goes
    const char* singleField;   // the picture column's constant, or null
    const char* deleteQuestion;
};

// The constants live until the program ends, so the returned reference can be kept. Projects are
// returned after the switch, which gives the function a result on each path.
const KindInfo& info(Kind k)
{
    static const KindInfo companies = {"fmCompanyInMessage", "grdCompanyInMessage", "pmCompany", 1, "Name",
                                       "SingleCompany",
                                       "Are you sure you want to delete selected companies from message?"};
    static const KindInfo contacts = {"fmContactInMessage", "grdContactInMessage", "pmContact", 14, "ContactName",
                                      "SingleUser", "Are you sure you want to delete selected contacts from message?"};
    static const KindInfo projects = {"fmSaleInMessage", "grdSaleInMessage", "pmSale", 24, "Name", nullptr,
                                      "Are you sure you want to delete selected sales from message?"};
    switch (k) {
    case Kind::Companies:
        return companies;
    case Kind::Contacts:
        return contacts;
    case Kind::Projects:
        break;
    }
    return projects;
}

GridColumn column(const char* Field, const char* Caption, bool Visible = true, int Width = 150)
{
    GridColumn c;
    c.fieldName = QString::fromLatin1(Field);
    c.caption = TranslateText(QString::fromLatin1(Caption));
    c.visible = Visible;
    c.customizable = Visible;
    c.width = Width;
    return c;
}

GridColumn picture(const char* Field, QStyle::StandardPixmap Icon)
{
    GridColumn c;
    c.fieldName = QString::fromLatin1(Field);
    c.caption = QStringLiteral(" "); // a blank header over the picture
    c.width = 24;
    c.kind = ColumnKind::ValueList;
    // The icon belongs to the value "1"; another value matches no entry. AddLinks writes that "1"
    // into new rows for this reason.
    c.valueList = {{QStringLiteral("1"), QString(), QApplication::style()->standardIcon(Icon)}};
    c.valueListShowsCaption = false;
    c.fixedWidth = true;
    return c;
}

IMainWindow* mainWindow()
{
    return MainWindow();
}

void openSection(const char* Button, qint64 Id)
{
    TSectionRequest request;
    request.id = int(Id);
    if (IMainWindow* w = mainWindow())
        w->OpenSection(QString::fromLatin1(Button), request);
}

void openContact(qint64 Id, int Page)
{
    if (IMainWindow* w = mainWindow())
        w->OpenContacts(int(Id), Page);
}

} // namespace

TfmMessageLinks::TfmMessageLinks(TWebTabSheet& Sheet, Kind Kind)
    : QWidget(&Sheet)
    , m_kind(Kind)
    , m_grid(new DataGrid(this))
    , m_btnAdd(new TWebStyleButton(this))
    , m_btnDelete(new TWebStyleButton(this))
    , m_menu(new QMenu(this))
{
    setObjectName(QString::fromLatin1(info(Kind).name));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    const std::pair<TWebStyleButton*, const char*> made[] = {{m_btnAdd, "Add..."}, {m_btnDelete, "Delete..."}};
    for (const auto& [button, caption] : made) {
        button->setCaption(TranslateText(QString::fromLatin1(caption)));
        button->setAlignment(ControlTypes::taCenter);
        // At least 75 pixels, more for a longer caption: a caption 50 wide gives 66, so the button
        // takes 75; one 80 wide gives 96.
        button->setMinimumWidth(std::max(75, button->fontMetrics().horizontalAdvance(button->caption()) + 16));
        button->setFixedHeight(21);
        buttons->addWidget(button);
    }
    m_btnAdd->setObjectName(QStringLiteral("btnAdd"));
    m_btnDelete->setObjectName(QStringLiteral("btnDelete"));
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addWidget(m_grid, 1);
    connect(m_btnAdd, &QPushButton::clicked, this, [this] {
        if (m_btnAdd->isEnabled())
            runCommand(this, [this] { AddLinks(); });
    });
    connect(m_btnDelete, &QPushButton::clicked, this, [this] {
        if (m_btnDelete->isEnabled())
            runCommand(this, [this] { DeleteLinks(); });
    });
    // The grid comes first because the menu attaches to it; the button states come last because
    // they cover the go-to items that buildMenu adds.
    buildGrid();
    buildMenu();
    UpdateButtons();
}

TfmMessageLinks::~TfmMessageLinks()
{
    // The grid is a child and is destroyed after this body, so its layout can still be read here.
    m_grid->storeLayoutOnClose(LayoutKey(m_kind));
}

QString TfmMessageLinks::LayoutKey(Kind Kind)
{
    // each grid under its own key: the three grids have different columns
    switch (Kind) {
    case Kind::Companies:
        return QStringLiteral("fmEmail\\grdCompanyInMessage");
    case Kind::Contacts:
        return QStringLiteral("fmEmail\\grdContactInMessage");
    case Kind::Projects:
        break;
    }
    // This key does not follow the grid's object name. Storing and restoring both use it, so a
    // changed text would leave layouts already stored unread.
    return QStringLiteral("fmEmail\\grdSaleInTask");
}

// Null without the e-mail data module, so callers check it. The data set belongs to that module,
// not to the page, and is therefore shared by every page of this kind.
ClientDataSet* TfmMessageLinks::List() const
{
    if (!dmEmail)
        return nullptr;
    switch (m_kind) {
    case Kind::Companies:
        return &dmEmail->cdCompanyInMessage;
    case Kind::Contacts:
        return &dmEmail->cdContactInMessage;
    case Kind::Projects:
        break;
    }
    return &dmEmail->cdSaleInMessage;
}

void TfmMessageLinks::buildGrid()
{
    const KindInfo& k = info(m_kind);
    m_grid->setObjectName(QString::fromLatin1(k.gridName));
    m_grid->setMultiSelect(true);
    m_grid->setGroupPanelVisible(false);
    m_grid->setKeyField(QStringLiteral("id"));
    std::vector<GridColumn> columns;
    switch (m_kind) {
    case Kind::Companies:
        columns = {picture("SingleCompany", QStyle::SP_DirHomeIcon), column("id", "id", false),
                   column("Name", "Name", true, 300), column("Subj_id", "Subj_id", false),
                   column("Message_id", "Message_id", false)};
        break;
    case Kind::Contacts:
        columns = {column("id", "id", false), picture("SingleUser", QStyle::SP_FileIcon),
                   column("ContactName", "Contact", true, 300), column("IsWorker", "IsWorker", false),
                   column("Subj_id", "Subj_id", false)};
        break;
    case Kind::Projects:
        columns = {column("CloseByDate", "Close by"),   column("Name", "Name", true, 200),
                   column("CompanyName", "Company"),    column("SaleStateName", "State"),
                   column("Amount", "Amount"),          column("id", "id", false),
                   column("Probability", "Probability", false), column("StartDate", "Start date", false),
                   column("ActualCloseDate", "Actual close date", false),
                   column("ResponsibleName", "Responsible", false), column("color", "color", false)};
        break;
    }
    for (GridColumn& c : columns)
        m_grid->addColumn(c);
    m_grid->setDataSet(List());
    const Kind kind = m_kind;
    m_grid->setCellStyleHook([this, kind](GridCellStyle& cell) {
        if (kind == Kind::Projects) {
            // the project's state colour, as the project lists draw it
            DrawSaleGridCell(*m_grid, cell);
            return;
        }
        GetGridRowColor(*m_grid, cell, cell.background);
        // Set after the row colour, and for data rows alone: IsWorker is read from the cell's own
        // source row, not from the list's current record.
        if (kind == Kind::Contacts && cell.rowKind == GridRowKind::Data
            && m_grid->valueAt(cell.sourceRow, QStringLiteral("IsWorker")).toInt() == 1)
            cell.textColor = QColor(0x00, 0x00, 0x80); // the workers in navy
    });
    // Restored once the columns exist, so that the saved settings have columns to apply to.
    m_grid->restoreLayout(LayoutKey(m_kind));
    InstallListKeys(
        *m_grid, *this, [this] { return m_btnDelete->isEnabled(); }, [this] { DeleteLinks(); },
        [this] {
            // The guard updates the buttons when the block ends, also when the refresh throws.
            const auto buttons = qScopeGuard([this] { UpdateButtons(); });
            RefreshPageListKeepPosition(*m_grid);
        });
}

// The first item added for a kind is its default and is what a double click runs, so the order of
// the addGoTo calls matters. Each kind must add at least one, since constFirst needs a non-empty
// list.
void TfmMessageLinks::buildMenu()
{
    m_menu->setObjectName(QString::fromLatin1(info(m_kind).menuName));
    switch (m_kind) {
    case Kind::Companies:
        addGoTo("miGoToCompany", "Go to company...", "Subj_id",
                [this] { openSection("bCompany", rowId("Subj_id")); });
        // the responsible opens without changing the contact's detail page
        addGoTo("miGoToResponsible", "Go to responsible...", "AccountManager_id",
                [this] { openContact(rowId("AccountManager_id"), -1); });
        // enabled for a company with an address
        addGoTo("miGoToSite", "Go to site...", nullptr, [this] {
            // The item has no id field (nullptr), so UpdateButtons enables it by this same
            // address; the test here keeps an empty address from opening the section.
            const QString address = siteAddress();
            if (address.isEmpty())
                return;
            TSectionRequest request;
            request.address = address;
            if (IMainWindow* w = mainWindow())
                w->OpenSection(QStringLiteral("bSite"), request);
        });
        break;
    case Kind::Contacts:
        addGoTo("miGoToContact", "Go to contact...", "Subj_id", [this] { openContact(rowId("Subj_id"), 0); });
        addGoTo("miGoToCompany", "Go to company...", "Company_id",
                [this] { openSection("bCompany", rowId("Company_id")); });
        addGoTo("miGoToResponsible", "Go to responsible...", "AccountManager_id",
                [this] { openContact(rowId("AccountManager_id"), 0); });
        break;
    case Kind::Projects:
        addGoTo("miGoToProject", "Go to project...", "Subj_id", [this] { openSection("bSales", rowId("Subj_id")); });
        addGoTo("miGoToCompany", "Go to company...", "Company_id",
                [this] { openSection("bCompany", rowId("Company_id")); });
        addGoTo("miGoToResponsible", "Go to responsible...", "Responsible_id",
                [this] { openContact(rowId("Responsible_id"), 0); });
        break;
    }
    m_menu->setDefaultAction(m_goTos.constFirst().item);
    AttachGridPopupMenu(m_grid, m_menu, [this] { UpdateButtons(); });
    connect(m_grid->view(), &QAbstractItemView::doubleClicked, this,
            [this] { runCommand(this, [this] { runGoTo(0); }); });
    // The data set is not the page's own: naming the page as receiver ends the connection when the
    // page is destroyed, and moves to another record while the page is hidden are ignored.
    if (ClientDataSet* list = List())
        connect(list, &DataSet::afterScroll, this, [this] {
            if (isVisible())
                UpdateButtons();
        });
}

void TfmMessageLinks::addGoTo(const char* Name, const char* Caption, const char* Field, std::function<void()> Open)
{
    QAction* item = m_menu->addAction(TranslateText(QString::fromLatin1(Caption)));
    item->setObjectName(QString::fromLatin1(Name));
    // Taken before the append below, so it is the new item's place: 0 for the first, 1 for the
    // second. The action holds the index, not a pointer to the entry, because appending can move
    // the entries. Field is kept as a pointer, so pass a string literal or null.
    const int index = int(m_goTos.size());
    connect(item, &QAction::triggered, this, [this, index] { runCommand(this, [this, index] { runGoTo(index); }); });
    m_goTos.append({item, Field, std::move(Open)});
}

QAction* TfmMessageLinks::Item(const QString& Name) const
{
    for (const GoTo& g : m_goTos)
        if (g.item->objectName() == Name)
            return g.item;
    return nullptr;
}

// Reads the list's current record. A missing list, a missing field and a null value all give 0,
// which UpdateButtons takes as nothing to go to.
qint64 TfmMessageLinks::rowId(const char* Field) const
{
    const ClientDataSet* list = List();
    const vcrm::Field* f = list ? list->findField(QString::fromLatin1(Field)) : nullptr;
    return f && !f->isNull() ? f->asInteger() : 0;
}

// UpdateButtons and the site command both ask here, so the item is enabled by the same test that
// decides whether it opens. An ftp address, for example, gives an empty string.
QString TfmMessageLinks::siteAddress() const
{
    const ClientDataSet* list = List();
    const vcrm::Field* f = list ? list->findField(QStringLiteral("WEBAddress")) : nullptr;
    if (!f || f->isNull() || !listHasRows())
        return QString();
    // only a web page: the address comes from the database, and the Site
    // section shows nothing else
    const QUrl url = safeExternalLink(f->asString().trimmed());
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return QString();
    return url.toString();
}

// A list in the middle of an append or edit counts as having no rows, so deletion and the go-to
// items are refused until it is back in the browse state.
bool TfmMessageLinks::listHasRows() const
{
    const ClientDataSet* list = List();
    return list && list->isActive() && list->state() == DataSet::State::Browse && !list->isEmpty();
}

void TfmMessageLinks::runGoTo(int Index)
{
    // A double click comes here without passing through a menu item, so the states are brought up
    // to date and the item's own state decides. On the companies page, a double click on a row
    // with no Subj_id does nothing.
    UpdateButtons();
    if (Index < 0 || Index >= m_goTos.size() || !m_goTos.at(Index).item->isEnabled())
        return;
    m_goTos.at(Index).open();
}

void TfmMessageLinks::ShowRecord(bool, qint64 Id)
{
    m_messageId = Id > 0 ? Id : 0;
    ClientDataSet* list = List();
    if (!list)
        return;
    // Closed first, so that the new id takes effect on the next open, and so that id 0 leaves the
    // list closed instead of showing the previous message's links.
    list->close();
    if (m_messageId > 0) {
        switch (m_kind) {
        case Kind::Companies:
            dmEmail->qrCompanyInMessage.paramByName(QStringLiteral("MsgID")).setAsInteger(m_messageId);
            break;
        case Kind::Contacts:
            dmEmail->qrContactInMessage.paramByName(QStringLiteral("Message_id")).setAsInteger(m_messageId);
            break;
        case Kind::Projects:
            dmEmail->qrSaleInMessage.paramByName(QStringLiteral("Message_id")).setAsInteger(m_messageId);
            break;
        }
        list->open();
    }
    UpdateButtons();
}

// Add needs a message and an open list, Delete a row, and a go-to item a row with a target of its
// own. For a project with a Subj_id but a null Company_id, "Go to company..." is off while "Go to
// project..." stays on.
void TfmMessageLinks::UpdateButtons()
{
    const bool rows = listHasRows();
    // linking needs a message; the list of the page may be empty
    m_btnAdd->setEnabled(m_messageId > 0 && List() && List()->isActive());
    m_btnDelete->setEnabled(rows);
    for (const GoTo& g : m_goTos)
        g.item->setEnabled(rows && (g.field ? rowId(g.field) > 0 : !siteAddress().isEmpty()));
}

void TfmMessageLinks::AddLinks()
{
    ClientDataSet* list = List();
    if (!list || !list->isActive() || m_messageId <= 0)
        return;
    const KindInfo& k = info(m_kind);
    if (ShowDictionary(k.dictionary, nullptr, QString(), QString(), true, true, false, 0) < 1)
        return;
    DataGrid* picked = LastDictionaryGrid;
    if (!picked)
        return;
    std::vector<int> rows = picked->selectedSourceRows();
    // With no selection the focused row is taken; if there is none either, the loop below has
    // nothing to do and the list is not read again.
    if (rows.empty() && picked->focusedSourceRow() >= 0)
        rows.push_back(picked->focusedSourceRow());
    // the records picked together are linked together, or none is
    PostRowsTogether(*list, [&] {
        for (int row : rows) {
            // A row whose id is null, 0 or negative names no record and is passed over without
            // stopping the others.
            const QVariant id = picked->valueAt(row, QStringLiteral("id"));
            if (id.isNull() || id.toLongLong() <= 0)
                continue;
            list->append();
            if (k.singleField)
                list->fieldByName(QString::fromLatin1(k.singleField)).setValue(QStringLiteral("1"));
            list->fieldByName(QStringLiteral("Message_id")).setValue(m_messageId);
            list->fieldByName(QStringLiteral("Subj_id")).setValue(id);
            // The picked grid is asked for "Name" whatever the kind, but a contact's name goes
            // into ContactName. The same value names the record in the error below.
            const QVariant name = picked->valueAt(row, QStringLiteral("Name"));
            list->fieldByName(QString::fromLatin1(k.nameField)).setValue(name);
            // When Subj_id points to a record deleted in the meantime, the error is thrown again
            // with that record's name. Another column, such as Message_id, does not concern the
            // picked record, so that error goes on unchanged. Either way the exception leaves the
            // loop and no further row is posted.
            try {
                list->post();
            } catch (const ReferenceDeletedMeanwhile& gone) {
                // of several records picked, the kind alone does not tell which is gone
                if (gone.Column.compare(QLatin1String("Subj_id"), Qt::CaseInsensitive) == 0)
                    throw gone.NamedAs(name.toString());
                throw;
            }
        }
    });
    // read again so that the joined columns (and the go-to ids) appear
    if (!rows.empty())
        RefreshGridKeepPosition(m_grid);
    UpdateButtons();
}

void TfmMessageLinks::DeleteLinks()
{
    if (!listHasRows())
        return;
    DeleteGridRecords(m_grid, TranslateText(QString::fromLatin1(info(m_kind).deleteQuestion)));
    // Deleting the last row has to turn Delete and the go-to items off.
    UpdateButtons();
}

} // namespace vcrm

#include "moc_TfmMessageLinks.cpp"
