#pragma once

// A walk through every window a user meets in the program, on a new database
// with a record in each section that its detail pages add to: every
// section's New button, its detail pages and their add buttons, the filter
// dialog of its reports, its own boxes and filter panel, the settings, the
// synchronisation dialog, the system parameters, and every dictionary of the
// main menu. The test visits each window, page and section on the way, and
// answers the dialogs the walk opens through its ModalDriver.
#include "StarterProgram.h"
#include "support/PopupMenus.h"

#include "controls/TWebPageControl.h"
#include "controls/TWebTabSheet.h"
#include "controls/TWebStyleLabel.h"
#include "forms/TfrmEditTemplate.h"
#include "framework/TfmSectionData.h"
#include "framework/templates/TfmInnerTemplate.h"
#include "framework/templates/TfmSectionReportsTemplate.h"
#include "framework/templates/TfmSectionTemplate.h"
#include "core/Sections.h"
#include "core/TdmModify.h"
#include "framework/groups/TfmGroupsTemplate.h"
#include "framework/dictionaries/TdictTemplate.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/filter/FilterBox.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/TreeList.h"
#include "platform/i18n/TranslateText.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QPointer>
#include <QStackedWidget>
#include <QStyle>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStyleOptionButton>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <functional>
#include <utility>

namespace vcrm::test {

// Brings a box into view as the user does before typing: the tab page it
// lies on made the current one, page within page.
inline void reveal(QWidget* box)
{
    QList<QWidget*> chain;
    for (QWidget* w = box; w && !w->isWindow(); w = w->parentWidget())
        chain.prepend(w);
    for (QWidget* w : chain) {
        if (auto* sheet = qobject_cast<TWebTabSheet*>(w); sheet && sheet->pageControl())
            sheet->pageControl()->setActivePage(sheet);
        else if (auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget()))
            stack->setCurrentWidget(w);
    }
}

// The widget of kind T the widget lies in, itself included; nullptr if none.
template <class T>
T* enclosing(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* found = qobject_cast<T*>(w))
            return found;
    return nullptr;
}

// Shows a box that only one choice of a list of its window shows (the date
// value of a kind of field that is a date): the choices are made one by one.
inline void chooseToShow(QWidget* box)
{
    for (QComboBox* list : box->window()->findChildren<QComboBox*>()) {
        if (!list->isVisible() || !list->isEnabled() || enclosing<FilterBox>(list))
            continue;
        const int chosen = list->currentIndex();
        for (int i = 0; i < list->count(); ++i) {
            list->setCurrentIndex(i);
            if (box->isVisible())
                return;
        }
        list->setCurrentIndex(chosen);
    }
}

// Enables a box that a tick of its window enables (a reminder's moment), by
// a click on the tick's square; a tick that enables nothing is cleared again.
inline void tickToEnable(QWidget* box)
{
    for (QCheckBox* tick : box->window()->findChildren<QCheckBox*>()) {
        if (!tick->isVisible() || !tick->isEnabled() || tick->isChecked())
            continue;
        QStyleOptionButton option;
        option.initFrom(tick);
        const QPoint square = tick->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, tick).center();
        QTest::mouseClick(tick, Qt::LeftButton, {}, square);
        if (box->isEnabled())
            return;
        if (tick->isChecked())
            QTest::mouseClick(tick, Qt::LeftButton, {}, square);
    }
}

// The buttons that add a record on a page (or fill a project's stages from a
// group): the dialogs they open are walked.
inline QList<QAbstractButton*> addButtons(QWidget* page)
{
    static const char* const prefixes[] = {"btnNew", "btnAdd", "btnFill"};
    QList<QAbstractButton*> found;
    for (auto* button : page->findChildren<QAbstractButton*>())
        if (std::any_of(std::begin(prefixes), std::end(prefixes),
                        [button](const char* prefix) { return button->objectName().startsWith(QLatin1String(prefix)); })
            && button->isVisible() && button->isEnabled())
            found << button;
    return found;
}

// Clicks the add buttons of a window and of each of its tab pages.
inline void clickAddButtons(QWidget* window)
{
    for (QAbstractButton* add : addButtons(window))
        if (!enclosing<TWebTabSheet>(add))
            QTest::mouseClick(add, Qt::LeftButton);
    for (TWebTabSheet* page : window->findChildren<TWebTabSheet*>()) {
        if (!page->pageControl())
            continue;
        page->pageControl()->setActivePage(page);
        for (QAbstractButton* add : addButtons(page))
            QTest::mouseClick(add, Qt::LeftButton);
    }
}

// A section's detail pages, whichever template it is built on; none
// without.
inline TWebPageControl* sectionDetails(QWidget* section)
{
    if (auto* inner = qobject_cast<TfmInnerTemplate*>(section))
        return inner->pcDetail();
    if (auto* records = qobject_cast<TfmSectionTemplate*>(section))
        return records->pcDetails();
    return nullptr;
}

// A section's record list, whichever template it is built on; none without.
inline DataGrid* sectionList(QWidget* section)
{
    if (auto* inner = qobject_cast<TfmInnerTemplate*>(section))
        return inner->grdData();
    if (auto* records = qobject_cast<TfmSectionTemplate*>(section); records && records->Data())
        return &records->Data()->GetGrid();
    return nullptr;
}

// A section's Edit and New buttons, whichever template it is built on; none
// without.
inline QWidget* sectionEditButton(QWidget* section)
{
    if (auto* inner = qobject_cast<TfmInnerTemplate*>(section))
        return inner->btnEdit();
    if (auto* records = qobject_cast<TfmSectionTemplate*>(section); records && records->Data())
        return &records->Data()->btnEditItem();
    return nullptr;
}

// The table a section's records are stored in; empty without.
inline QString sectionTable(QWidget* section)
{
    if (auto* inner = qobject_cast<TfmInnerTemplate*>(section))
        return inner->RecordTable();
    if (auto* records = qobject_cast<TfmSectionTemplate*>(section))
        return records->GetSectionInfo().TableName;
    return {};
}

inline QWidget* sectionAddButton(QWidget* section)
{
    if (auto* inner = qobject_cast<TfmInnerTemplate*>(section))
        return inner->btnNew();
    if (auto* records = qobject_cast<TfmSectionTemplate*>(section); records && records->Data())
        return &records->Data()->btnAddItem();
    return nullptr;
}

// The pages of a section beside the one of its list (its statistics, its ABC
// analysis, its schedule) and the page of its list among them; none without.
inline std::pair<TWebPageControl*, TWebTabSheet*> sectionPages(QWidget* section)
{
    DataGrid* list = sectionList(section);
    TWebPageControl* pages = nullptr;
    if (auto* inner = qobject_cast<TfmInnerTemplate*>(section))
        pages = inner->pcMain();
    else if (auto* records = qobject_cast<TfmSectionTemplate*>(section))
        pages = records->pcMain();
    for (int i = 0; pages && list && i < pages->pageCount(); ++i)
        if (pages->page(i)->isAncestorOf(list))
            return {pages, pages->page(i)};
    return {nullptr, nullptr};
}

// Clicks a tab of a page control, as the user chooses a page.
inline void clickTab(TWebPageControl* tabs, int tab)
{
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
}

// A control a section shows, with the tab that shows it: none for one shown
// as the section opens; a tab of its detail pages or of its pages beside its
// list for one shown beside the pages only while that page is the active one
// (the Gantt chart's options beside its page).
template <class T>
struct SectionControl
{
    QPointer<T> control;
    QPointer<TWebPageControl> tabs;
    int tab = -1;

    // The tab clicked when there is one: whether the control shows now.
    bool show() const
    {
        if (tabs && tabs->isVisible() && tab >= 0 && !control.isNull() && !control->isVisible())
            clickTab(tabs, tab);
        return control && control->isVisible();
    }
};

// Every shown, enabled control of kind T of a section that `wanted` picks:
// those it shows as it opens, then those each of its pages shows beside
// itself once its tab is clicked (a page's own controls are the page's, not
// the section's). The section is left on the pages it showed.
template <class T>
QList<SectionControl<T>> sectionControls(QWidget* section, const std::function<bool(T*)>& wanted)
{
    QList<SectionControl<T>> found;
    QList<T*> seen;
    const auto take = [&](TWebPageControl* tabs, int tab) {
        for (T* control : section->findChildren<T*>())
            if (control->isVisible() && control->isEnabled() && !seen.contains(control) && wanted(control)
                && !(tabs && tabs->isAncestorOf(control))) {
                seen << control;
                found << SectionControl<T>{control, tabs, tab};
            }
    };
    take(nullptr, -1);
    const auto [own, listPage] = sectionPages(section);
    for (TWebPageControl* tabs : {sectionDetails(section), own}) {
        if (!tabs || !tabs->isVisible())
            continue;
        TWebTabSheet* const shown = tabs->activePage();
        int shownTab = -1;
        for (int tab = 0; tab < tabs->tabCount(); ++tab) {
            TWebTabSheet* page = tabs->pageOfTab(tab);
            if (page == shown)
                shownTab = tab;
            if (!page || page == shown || tabs->tabRect(tab).isEmpty())
                continue;
            clickTab(tabs, tab);
            if (tabs->activePage() == page)
                take(tabs, tab);
        }
        if (shownTab >= 0 && tabs->activePage() != shown)
            clickTab(tabs, shownTab);
    }
    return found;
}

// The links of a section's reports panel that run one of the reports named.
inline QList<QWidget*> reportLinks(QWidget& section, const QStringList& reports)
{
    QList<QWidget*> links;
    if (auto* panel = section.findChild<TfmSectionReportsTemplate*>())
        for (QWidget* control : panel->ShownControls())
            if (auto* label = qobject_cast<TWebStyleLabel*>(control); label && reports.contains(label->text()))
                links << label;
    return links;
}

// Where a window's current row is stored: of the tables that have the
// columns the window writes and hold its row's id with the same texts and
// numbers, those that have most of its fields (one, when the row is found).
// None when the window writes nothing or has no row; with `unmarked`, a
// window that marks no field as written (it writes its row its own way) is
// compared on the fields each table has: its id and two more at least.
struct StoredRow
{
    QStringList tables;
    qint64 id = 0;
};

inline StoredRow storedRowOf(QSqlDatabase db, const DataSet& data, bool unmarked = false)
{
    StoredRow stored;
    const Field* id = data.findField(QStringLiteral("id"));
    if (!id || !data.isActive() || data.isEmpty() || id->isNull())
        return stored;
    QList<const Field*> written;
    for (int i = 0; i < data.fieldCount(); ++i)
        if (data.field(i).tag() & kWrittenFieldTag)
            written << &data.field(i);
    const bool anyField = unmarked && written.isEmpty();
    for (int i = 0; anyField && i < data.fieldCount(); ++i)
        written << &data.field(i);
    if (written.isEmpty())
        return stored;
    stored.id = id->asInteger();
    const auto sameValue = [](const Field* f, const QVariant& value) {
        const int type = f->value().typeId();
        if (type != QMetaType::QString && type != QMetaType::LongLong && type != QMetaType::Int)
            return true;
        return value.toString() == f->value().toString();
    };
    QMap<int, QStringList> found; // by the number of the window's fields the table has
    for (const QString& table : db.tables()) {
        const QSqlRecord columns = db.record(table);
        const auto has = [&](const Field* f) { return columns.indexOf(f->fieldName()) >= 0; };
        if (columns.indexOf(QStringLiteral("id")) < 0
            || (anyField ? std::count_if(written.cbegin(), written.cend(), has) < 3
                         : !std::all_of(written.cbegin(), written.cend(), has)))
            continue;
        QSqlQuery row(db);
        if (!row.exec(QStringLiteral("select * from %1 where id = %2").arg(table).arg(stored.id)) || !row.next()
            || !std::all_of(written.cbegin(), written.cend(),
                            [&](const Field* f) { return !has(f) || sameValue(f, row.value(f->fieldName())); }))
            continue;
        int shared = 0;
        for (int i = 0; i < data.fieldCount(); ++i)
            shared += columns.indexOf(data.field(i).fieldName()) >= 0 ? 1 : 0;
        found[shared] << table;
    }
    if (!found.isEmpty())
        stored.tables = found.last();
    return stored;
}

// Opens every dictionary of the main menu's Dictionaries menu; their windows
// go to the driver's onOther.
inline void openEveryDictionary()
{
    auto* dictionaries = frmMain->findChild<QMenu*>(QStringLiteral("mnuLookups"));
    ASSERT_NE(dictionaries, nullptr);
    for (QMenu* group : dictionaries->findChildren<QMenu*>())
        for (QAction* dictionary : group->actions())
            if (dictionary->isEnabled() && !dictionary->isSeparator() && !dictionary->menu())
                dictionary->trigger();
}

// Clicks the command of a popup menu named by its untranslated text.
inline void chooseFromMenu(QMenu* menu, const char* command)
{
    for (QAction* action : menu->actions())
        if (action->text() == TranslateText(QString::fromLatin1(command))) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            return;
        }
    ADD_FAILURE() << "no " << command << " in the menu";
    closePopupMenu(menu);
}

// The cell of a view, at any depth of its tree, that shows `text` in a
// shown column; invalid when none does.
inline QModelIndex cellAnywhere(const QTreeView& view, const QString& text, const QModelIndex& parent = {})
{
    const QAbstractItemModel* model = view.model();
    for (int r = 0; model && r < model->rowCount(parent); ++r) {
        for (int c = 0; c < model->columnCount(parent); ++c)
            if (!view.isColumnHidden(c) && model->index(r, c, parent).data().toString() == text)
                return model->index(r, c, parent);
        if (const QModelIndex below = cellAnywhere(view, text, model->index(r, 0, parent)); below.isValid())
            return below;
    }
    return {};
}

// Clicks the row of a list (a section's, a detail page's) that shows
// `text`; false when the list has no such row.
inline bool clickGridRow(const CustomGrid* list, const QString& text)
{
    QTreeView* view = list ? list->view() : nullptr;
    const QModelIndex cell = view ? cellAnywhere(*view, text) : QModelIndex();
    if (!cell.isValid())
        return false;
    view->scrollTo(cell);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    return true;
}

// Clicks, in the list a user edits a section's records from, the row that
// shows `text`; false when the section has no such row.
// The first column a list shows (its columns before it hidden).
inline int firstShownColumn(const QTreeView* view)
{
    int shown = 0;
    while (shown < view->model()->columnCount() && view->isColumnHidden(shown))
        ++shown;
    return shown;
}

inline bool clickListRow(QWidget* section, const QString& text)
{
    return clickGridRow(sectionList(section), text);
}

// Clicks, through `click`, every edit button of the sections a user finds
// with the mouse: each detail page's, then the section's own (a record's
// pages are edited while it still has them). A section whose list shows
// `standOn` is edited on that row, clicked first. The dictionaries of the
// main menu are opened after them, and their windows go to the driver's
// onOther.
inline void clickEditButtons(const std::function<void(QWidget* edit, const QString& where)>& click,
                             const QString& standOn = {})
{
    for (const QString& button : sectionOpenerButtons()) {
        SCOPED_TRACE(button.toStdString());
        frmMain->sectionButton(button)->trigger();
        QWidget* current = frmMain->CurrentSection();
        if (!standOn.isEmpty() && current)
            clickListRow(current, standOn);
        QWidget* edit = sectionEditButton(current);
        if (!edit || !edit->isVisible() || !edit->isEnabled())
            continue;
        TWebPageControl* details = sectionDetails(current);
        for (int i = 0; details && i < details->pageCount(); ++i) {
            details->setActivePage(details->page(i));
            for (QAbstractButton* pageEdit : details->page(i)->findChildren<QAbstractButton*>())
                if (pageEdit->objectName().startsWith(QLatin1String("btnEdit")) && pageEdit->isVisible()
                    && pageEdit->isEnabled())
                    click(pageEdit, button + u'.' + details->page(i)->objectName());
        }
        if (edit->isVisible() && edit->isEnabled())
            click(edit, button);
    }
    openEveryDictionary();
}

// Edits, in the group tree of every section that has one, the group that
// shows `group`: a click on it, then "Edit group..." of the tree's popup
// menu. `opening` is told the section (named after its button) before its
// dialog opens; the sections whose tree offered the command are returned.
inline QStringList clickGroupEdits(const QString& group, const std::function<void(const QString& where)>& opening)
{
    QStringList edited;
    for (const QString& button : sectionOpenerButtons()) {
        SCOPED_TRACE(button.toStdString());
        frmMain->sectionButton(button)->trigger();
        QWidget* current = frmMain->CurrentSection();
        for (TfmGroupsTemplate* tree : current ? current->findChildren<TfmGroupsTemplate*>() : QList<TfmGroupsTemplate*>()) {
            QTreeView* view = tree->Tree().view();
            const QModelIndex cell = cellAnywhere(*view, group);
            if (!view->isVisible() || !cell.isValid())
                continue;
            view->scrollTo(cell);
            const QPoint at = view->visualRect(cell).center();
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
            QMenu* menu = rightClickMenu(view->viewport(), at);
            if (!menu)
                continue;
            QAction& edit = tree->pmiEditGroup();
            if (!edit.isEnabled() || !menu->actions().contains(&edit)) {
                closePopupMenu(menu);
                continue;
            }
            const QString where = button + QStringLiteral(".groups");
            edited << where;
            opening(where);
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(&edit).center());
        }
    }
    return edited;
}

class WalkedProgram : public NewDatabase
{
protected:
    // Every row of every table, each row as text, sorted within its table;
    // the stamps of who saved a row when, the change log that tells of them
    // and the engine's own counters are left out: every save stamps its row.
    QMap<QString, QStringList> everyRow()
    {
        static const QStringList stamps = {QStringLiteral("recordcreator_id"), QStringLiteral("createdate"),
                                           QStringLiteral("recordmodifier_id"), QStringLiteral("editdate")};
        QMap<QString, QStringList> all;
        QSqlDatabase db = m_db.connection().database();
        for (const QString& table : db.tables()) {
            QSqlQuery q(db);
            if (table.compare(QLatin1String("cm_ChangeLog"), Qt::CaseInsensitive) == 0
                || table.startsWith(QLatin1String("sqlite_")) || !q.exec(QStringLiteral("select * from ") + table))
                continue;
            QStringList rows;
            while (q.next()) {
                QString row;
                for (int i = 0; i < q.record().count(); ++i)
                    if (!stamps.contains(q.record().fieldName(i).toLower()))
                        row += q.record().fieldName(i) + u'=' + q.value(i).toString() + u'|';
                rows << row;
            }
            rows.sort();
            all.insert(table.toLower(), rows);
        }
        return all;
    }

    // The columns of `table` that refer to another table's rows, each with
    // the table it refers to (lower case). The references of every table are
    // read at the first call (the server's catalogue is slow to ask table by
    // table).
    QList<std::pair<QString, QString>> referencesFrom(const QString& table)
    {
        if (m_referencesFrom.isEmpty()) {
            QSqlDatabase db = m_db.connection().database();
            QSqlQuery q(db);
            const auto take = [this, &q](const QString& from) {
                while (q.next())
                    m_referencesFrom[from.isEmpty() ? q.value(2).toString().toLower() : from].append(
                        {q.value(0).toString().toLower(), q.value(1).toString().toLower()});
            };
            if (onServer()) {
                q.exec(QStringLiteral("select k.column_name, u.table_name, k.table_name "
                                      "from information_schema.referential_constraints r "
                                      "join information_schema.key_column_usage k on k.constraint_name = r.constraint_name "
                                      "join information_schema.constraint_column_usage u "
                                      "on u.constraint_name = r.unique_constraint_name"));
                take(QString());
            } else {
                for (const QString& from : db.tables()) {
                    q.exec(QStringLiteral("select f.\"from\", f.\"table\" from pragma_foreign_key_list('%1') f").arg(from));
                    take(from.toLower());
                }
            }
            m_referencesFrom.insert(QString(), {}); // read
        }
        return m_referencesFrom.value(table.toLower());
    }
    QMap<QString, QList<std::pair<QString, QString>>> m_referencesFrom;

    // The columns of the database's tables that refer to `table`: each
    // table and column.
    QList<std::pair<QString, QString>> referencesTo(const QString& table)
    {
        QSqlQuery references(m_db.connection().database());
        references.exec(onServer()
                            ? QStringLiteral("select k.table_name, k.column_name "
                                             "from information_schema.referential_constraints r "
                                             "join information_schema.key_column_usage k on k.constraint_name = r.constraint_name "
                                             "join information_schema.constraint_column_usage u "
                                             "on u.constraint_name = r.unique_constraint_name "
                                             "where u.table_name = '%1'")
                                  .arg(table.toLower())
                            : QStringLiteral("select m.name, f.\"from\" from sqlite_master m, pragma_foreign_key_list(m.name) f "
                                             "where m.type = 'table' and lower(f.\"table\") = '%1'")
                                  .arg(table.toLower()));
        QList<std::pair<QString, QString>> found;
        while (references.next())
            found.append({references.value(0).toString(), references.value(1).toString()});
        return found;
    }

    // The other user's delete of a row, as he makes it in his program: the
    // rows that name it in a column that may be empty are first left
    // without it (a contact of a deleted company stays, with no company).
    bool deleteElsewhere(const QString& table, qint64 id, QString& error)
    {
        QSqlDatabase db = m_db.connection().database();
        QSqlQuery other(db);
        if (other.exec(QStringLiteral("delete from %1 where id = %2").arg(table).arg(id)))
            return true;
        error = other.lastError().text();
        // all or nothing: a record he cannot delete keeps its references
        db.transaction();
        for (const auto& [referring, column] : referencesTo(table)) {
            // a column that may not be empty keeps its reference, and the delete fails
            QSqlQuery unlink(db);
            unlink.exec(QStringLiteral("savepoint unlink"));
            if (unlink.exec(QStringLiteral("update %1 set %2 = null where %2 = %3").arg(referring, column).arg(id)))
                unlink.exec(QStringLiteral("release savepoint unlink"));
            else
                unlink.exec(QStringLiteral("rollback to savepoint unlink"));
        }
        if (other.exec(QStringLiteral("delete from %1 where id = %2").arg(table).arg(id)))
            return db.commit();
        error = other.lastError().text();
        db.rollback();
        return false;
    }

    // What differs between two snapshots: each table's rows gone and come.
    static QStringList differences(const QMap<QString, QStringList>& before, const QMap<QString, QStringList>& after)
    {
        QStringList found;
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            const QStringList was = before.value(it.key());
            if (was == it.value())
                continue;
            for (const QString& row : was)
                if (!it.value().contains(row))
                    found << it.key() + QStringLiteral(" was ") + row;
            for (const QString& row : it.value())
                if (!was.contains(row))
                    found << it.key() + QStringLiteral(" now ") + row;
        }
        return found;
    }

    // A text field "Note" of every section's records, shown in their
    // dialogs, that the administrator may read and write.
    void addNoteFields()
    {
        for (int section = 1; section <= 12; ++section)
            exec(QStringLiteral("insert into cm_AddInfoType (Code, Name, FieldDataType, DataType, IsDefault) "
                                "values ('NOTE%1', 'Note', 1, %1, 1)")
                     .arg(section));
        exec(QStringLiteral("insert into cm_admAddInfoTypeRight (Subj_id, Contact_id, CanRead, CanWrite) "
                            "select id, %1, 1, 1 from cm_AddInfoType where Name = 'Note'")
                 .arg(m_adminId));
    }

    // A company with a contact, a project and a campaign (today's: the
    // sections list this year's) in the root group, and a kind of additional
    // field of the companies that holds a date; the administrator may read
    // and write each. Without `contact` the company has no contact and the
    // contacts' section none to show.
    void addWalkedRecords(bool contact = true)
    {
        exec(QStringLiteral("insert into cm_Company (Name) values ('Volga Ltd')"));
        if (contact)
            exec(QStringLiteral("insert into cm_Contact (Name, Company_id) select 'Ivan Petrov', id from cm_Company"));
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
        exec(QStringLiteral("insert into cm_Sale (Name, SaleType_id, StartDate, CloseByDate, CurrencyRate, Amount) "
                            "select 'Deal', min(id), '%1', '%1', 1, 0 from cm_SaleType")
                 .arg(today));
        exec(QStringLiteral("insert into cm_MarketingEvent (Name, EventType_id, DateBegin) "
                            "select 'Spring fair', min(id), '%1' from cm_EventType")
                 .arg(today));
        exec(QStringLiteral("insert into cm_EventInGroup (MarketingEvent_id, MarketingGroup_id) select e.id, g.id "
                            "from cm_MarketingEvent e, cm_MarketingEventGroup g where g.IsRoot = 1"));
        exec(QStringLiteral("insert into cm_AddInfoType (Code, Name, FieldDataType, DataType, IsDefault) "
                            "values ('MET', 'Met on', 4, 1, 1)"));
        for (const char* rights :
             {"cm_admCompanyRight:cm_Company", "cm_admContactRight:cm_Contact", "cm_admAddInfoTypeRight:cm_AddInfoType",
              "cm_admSaleRight:cm_Sale", "cm_admMarketingEventRight:cm_MarketingEvent"}) {
            const QStringList parts = QString::fromLatin1(rights).split(u':');
            exec(QStringLiteral("insert into %1 (Subj_id, Contact_id, CanRead, CanWrite) select id, %2, 1, 1 from %3")
                     .arg(parts[0])
                     .arg(m_adminId)
                     .arg(parts[1]));
        }
    }

    // The records the walk edits: the section's records, a task, and the rows
    // of the detail pages.
    // A product in the root group of products, and a document of today.
    void addProductAndDocument()
    {
        exec(QStringLiteral("insert into cm_Product (Name, ProductType_id) select 'Pump', min(id) from cm_ProductType"));
        exec(QStringLiteral("insert into cm_ProductInGroup (Group_id, Product_id) select g.id, p.id "
                            "from cm_ProductGroup g, cm_Product p where g.IsRoot = 1"));
        exec(QStringLiteral("insert into cm_Document (Name, DocumentDate, DocumentType_id, DocumentState_id, "
                            "Responsible_id) select 'Offer', '%1 00:00:00', (select min(id) from cm_DocumentType), "
                            "(select min(id) from cm_DocumentState), %2")
                 .arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")))
                 .arg(m_adminId));
    }

    void addEditedRecords()
    {
        addWalkedRecords();
        // the administrator's task of today, its times to the second as a
        // registered call stores them, with a reminder snoozed till tomorrow; the
        // project has its responsible (an empty one is given the user, as the
        // card shows) and the campaign its planned close
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        const QString tomorrow = QDate::currentDate().addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
        exec(QStringLiteral("insert into cm_Task (Name, Type_id, TaskState_ID, Priority_id, Manager_ID, RecordCreator_id, "
                            "StartDateTime, EndDateTime, AlarmDateTime, isTask, isAppointment) "
                            "select 'Call from Volga', (select min(id) from cm_TaskType), "
                            "(select min(id) from cm_TaskState where isStart = 1), (select min(id) from cm_TaskPriority), "
                            "%1, %1, '%2 11:00:37', '%2 11:04:12', '%3 10:55:42', 1, 0")
                 .arg(m_adminId)
                 .arg(today, tomorrow));
        exec(QStringLiteral("insert into cm_admTaskRight (Subj_id, Contact_id, CanRead, CanWrite) select id, %1, 1, 1 "
                            "from cm_Task")
                 .arg(m_adminId));
        exec(QStringLiteral("update cm_Sale set Responsible_id = %1").arg(m_adminId));
        // a product in the root group, a document of today and a process
        addProductAndDocument();
        exec(QStringLiteral("insert into cm_Process (Name) values ('Sale of a pump')"));
        // the project's product, its figures as the project's card computes them
        exec(QStringLiteral("insert into cm_ProductInSale (Sale_id, Product_id, ProductName, Quantity, Price, "
                            "PriceInCurrency, Currency_id, CurrencyRate, Amount, AmountInCurrency, TaxAmount, "
                            "AmountWithTax, DiscountAmount, DiscountPercent) select s.id, p.id, p.Name, 1, 10, 10, "
                            "(select min(id) from cm_Currency), 1, 10, 10, 0, 10, 0, 0 from cm_Sale s, cm_Product p"));
        // the task's participant and the product's price
        exec(QStringLiteral("insert into cm_ContactInTask (Task_id, Contact_id) select t.id, c.id from cm_Task t, "
                            "cm_Contact c where c.Name = 'Ivan Petrov'"));
        exec(QStringLiteral("insert into cm_ProductPrice (Product_id, PriceType_id, Currency_id, Price) "
                            "select id, (select min(id) from cm_PriceType), (select min(id) from cm_Currency), 10 "
                            "from cm_Product"));
        for (const char* rights : {"cm_admProductRight:cm_Product", "cm_AdmDocumentRight:cm_Document"})
            exec(QStringLiteral("insert into %1 (Subj_id, Contact_id, CanRead, CanWrite) select id, %2, 1, 1 from %3")
                     .arg(QString::fromLatin1(rights).section(u':', 0, 0))
                     .arg(m_adminId)
                     .arg(QString::fromLatin1(rights).section(u':', 1, 1)));

        exec(QStringLiteral("update cm_MarketingEvent set DateEnd = '%1 00:00:00'").arg(today));
        // rows of the detail pages: the company's phone, the contact's date, the
        // project's contact and stage
        exec(QStringLiteral("insert into cm_CompanyPhone (Company_id, Phone, OptimizedPhone) "
                            "select id, '+7 495 000-00-03', '74950000003' from cm_Company"));
        exec(QStringLiteral("insert into cm_ContactDate (Contact_id, ContactDateType_id, ContactDate) "
                            "select c.id, (select min(id) from cm_ContactDateType), '%1 00:00:00' from cm_Contact c "
                            "where c.Name = 'Ivan Petrov'")
                 .arg(today));
        exec(QStringLiteral("insert into cm_ContactInSale (Sale_id, Contact_id) select s.id, c.id from cm_Sale s, "
                            "cm_Contact c where c.Name = 'Ivan Petrov'"));
        exec(QStringLiteral("insert into cm_SaleStageInSale (Sale_id, SaleStage_id, DateBegin, DateEnd) "
                            "select id, (select min(id) from cm_SaleStage), '%1 00:00:00', '%1 00:00:00' from cm_Sale")
                 .arg(today));
    }

    // Every section's, detail page's and dictionary's edit dialog, opened with
    // the mouse on the record its window lists: each met while it edits
    // that record goes to `onDialog` with where it was met (then, left
    // open, it is cancelled); `beforeOpening` runs before each edit button
    // is clicked. The driver keeps answering so after the walk (a dialog
    // opened by a section's action goes to `onDialog` too).
    void walkEditDialogs(ModalDriver& driver, const std::function<void(TfrmEditTemplate&, const QString&)>& onDialog,
                         const std::function<void()>& beforeOpening = {})
    {
        driver.onOther = [this, onDialog, beforeOpening](QWidget* window) {
            // a dictionary of the main menu: its first row edited
            if (auto* dictionary = qobject_cast<TdictTemplate*>(window)) {
                m_walkedWhere = dictionary->windowTitle();
                auto* edit = dictionary->findChild<QAbstractButton*>(QStringLiteral("btnEdit"));
                if (beforeOpening)
                    beforeOpening();
                if (edit && edit->isVisible() && edit->isEnabled())
                    QTest::mouseClick(edit, Qt::LeftButton);
            }
            auto* dialog = qobject_cast<TfrmEditTemplate*>(window);
            DataSet* data = dialog ? dialog->MainDataSet() : nullptr;
            if (dialog && data && data->state() == DataSet::State::Edit)
                onDialog(*dialog, m_walkedWhere + QStringLiteral(": ") + QLatin1String(window->metaObject()->className()));
            if (window->isVisible())
                dismissWindow(window);
        };
        clickEditButtons([&](QWidget* edit, const QString& where) {
            m_walkedWhere = where;
            if (beforeOpening)
                beforeOpening();
            QTest::mouseClick(edit, Qt::LeftButton);
        });
    }

    // Opens, with a click on its link, the action of the first section that
    // offers it; false when none does.
    bool clickSectionAction(const QString& code)
    {
        for (const QString& button : sectionOpenerButtons()) {
            frmMain->sectionButton(button)->trigger();
            auto* inner = qobject_cast<TfmInnerTemplate*>(frmMain->CurrentSection());
            if (inner && action(*inner, code)) {
                m_walkedWhere = button + u'.' + code;
                click(*inner, code);
                return true;
            }
        }
        return false;
    }

    QString m_walkedWhere; // the section, page or dictionary the walk is in

    // The walk with only the edit dialogs a section shows as its card where
    // it stands (a campaign's), each given to `visitCard` there.
    void walkProgramCards(const std::function<void(QWidget*)>& visitCard)
    {
        walkProgram(
            [&](QWidget* widget, const QString&) {
                for (TfrmEditTemplate* card : widget->findChildren<TfrmEditTemplate*>())
                    if (card->isVisible())
                        visitCard(card);
            },
            {});
    }

    // The walk, after start-up. `visit` gets each section's detail page and
    // each section itself (named after its button), `visitFilter` each
    // filter panel of a section; the dialogs opened on the way go to the
    // driver's onOther, which must close them. A section's reports named in
    // `reports` are run for their filter dialogs.
    void walkProgram(const std::function<void(QWidget*, const QString&)>& visit,
                     const std::function<void(FilterBox&, const QString&)>& visitFilter,
                     const QStringList& reports = {})
    {
        // a button that drops a menu down is answered by closing the menu
        QTimer menus;
        menus.setInterval(100);
        QObject::connect(&menus, &QTimer::timeout, [] {
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
        });
        menus.start();
        for (const QString& button : sectionOpenerButtons()) {
            SCOPED_TRACE(button.toStdString());
            const QList<QWidget*> before = QApplication::topLevelWidgets();
            frmMain->sectionButton(button)->trigger();
            QWidget* section = frmMain->CurrentSection();
            if (!section)
                continue;
            // its New button and the New buttons of its detail pages
            QWidget* add = sectionAddButton(section);
            if (add && add->isVisible() && add->isEnabled())
                QTest::mouseClick(add, Qt::LeftButton);
            // the detail pages (the record list itself was walked by its New button)
            TWebPageControl* details = sectionDetails(section);
            for (int i = 0; details && i < details->pageCount(); ++i) {
                details->setActivePage(details->page(i));
                visit(details->page(i), button + u'.' + details->page(i)->objectName());
                for (QAbstractButton* pageAdd : addButtons(details->page(i)))
                    QTest::mouseClick(pageAdd, Qt::LeftButton);
            }
            // the section's reports that ask for a filter: their filter dialogs
            for (QWidget* link : reportLinks(*section, reports))
                QTest::mouseClick(link, Qt::LeftButton);
            // last, as they narrow its list: the section's own boxes (its
            // period) and its filter panel
            visit(section, button);
            if (visitFilter)
                for (FilterBox* filters : section->findChildren<FilterBox*>())
                    visitFilter(*filters, button + QStringLiteral(".filter"));
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window->isVisible() && !before.contains(window) && window != frmMain && window != frmProgress)
                    window->close();
        }
        // the settings, the synchronisation's "changed after" and the system
        // parameters, from the main menu
        for (const char* command : {"General settings", "Synchronize with Outlook", "System information"}) {
            QAction* action = frmMain->findChild<QAction*>(QLatin1String(command));
            ASSERT_NE(action, nullptr) << command;
            action->trigger();
        }
        // every dictionary of the main menu, and the dialog of its new row
        openEveryDictionary();
    }
};

} // namespace vcrm::test
