#pragma once

// A walk through every window a user meets in the program, on a new database
// with a record in each section that its detail pages add to: every
// section's New button, its detail pages and their add buttons, the filter
// dialog of its reports, its own boxes and filter panel, the settings, the
// synchronisation dialog, the system parameters, and every dictionary of the
// main menu. The test visits each window, page and section on the way, and
// answers the dialogs the walk opens through its ModalDriver.
#include "StarterProgram.h"

#include "controls/TWebPageControl.h"
#include "controls/TWebTabSheet.h"
#include "controls/TWebStyleLabel.h"
#include "framework/TfmSectionData.h"
#include "framework/templates/TfmSectionReportsTemplate.h"
#include "framework/templates/TfmSectionTemplate.h"
#include "platform/filter/FilterBox.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>

#include <algorithm>
#include <functional>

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

// A section's record list; none without.
inline DataGrid* sectionList(QWidget* section)
{
    if (auto* inner = qobject_cast<TfmInnerTemplate*>(section))
        return inner->grdData();
    if (auto* records = qobject_cast<TfmSectionTemplate*>(section); records && records->Data())
        return &records->Data()->GetGrid();
    return nullptr;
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

class WalkedProgram : public NewDatabase
{
protected:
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
            QWidget* add = nullptr;
            if (auto* inner = qobject_cast<TfmInnerTemplate*>(section))
                add = inner->btnNew();
            else if (auto* records = qobject_cast<TfmSectionTemplate*>(section); records && records->Data())
                add = &records->Data()->btnAddItem();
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
        auto* dictionaries = frmMain->findChild<QMenu*>(QStringLiteral("mnuLookups"));
        ASSERT_NE(dictionaries, nullptr);
        for (QMenu* group : dictionaries->findChildren<QMenu*>())
            for (QAction* dictionary : group->actions())
                if (dictionary->isEnabled() && !dictionary->isSeparator() && !dictionary->menu())
                    dictionary->trigger();
    }
};

} // namespace vcrm::test
