// Every date, time and date-time box a user meets in the program, found by
// walking its edit dialogs, detail pages and filter panels on a new database
// in each language, takes a moment typed with real keys whole: entered by a
// click at the left edge, on a digit, on the month, on the year, by a
// double-click or by Tab; filled or empty; typed in the language's full form,
// as digits alone or in the short form. Once left, the box shows what the
// program holds (the field it is bound to, the filter's value).
#include "StarterProgram.h"

#include "controls/TWebPageControl.h"
#include "controls/TWebStyleButton.h"
#include "controls/TWebTabSheet.h"
#include "core/DataHelpers.h"
#include "core/SectionOpeners.h"
#include "forms/TfrmEditTemplate.h"
#include "framework/TfmSectionData.h"
#include "framework/templates/TDetailsPanel.h"
#include "framework/templates/TfmSectionTemplate.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/filter/FilterBox.h"
#include "platform/util/DateTimeUtil.h"
#include "shell/ProgramBody.h"
#include "support/TypedDates.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QRegularExpression>
#include <QTimer>

#include <functional>
#include <iostream>

namespace vcrm::test {
namespace {

// The moment typed, and the one a filled box holds before.
const QDateTime kTyped(QDate(2028, 4, 3), QTime(9, 30));
const QDateTime kFilled(QDate(2027, 2, 25), QTime(14, 45));

bool showsDate(const QDateTimeEdit* box)
{
    return box->displayedSections() & QDateTimeEdit::DateSections_Mask;
}

bool showsTime(const QDateTimeEdit* box)
{
    return box->displayedSections() & QDateTimeEdit::TimeSections_Mask;
}

// The moment with the parts the box shows taken from `shown`.
QDateTime withShownParts(const QDateTimeEdit* box, QDateTime moment, const QDateTime& shown)
{
    if (showsDate(box))
        moment.setDate(shown.date());
    if (showsTime(box))
        moment.setTime(shown.time());
    return moment;
}

// The parts of a moment a box shows, as the box's format writes them.
QString shownParts(const QDateTimeEdit* box, const QDateTime& moment)
{
    return QLocale().toString(moment, box->displayFormat());
}

class TypedDateBoxes : public NewDatabase
{
protected:
    // Types every entry, state and form into the box; `held` gives what the
    // program holds from the box (invalid when it holds nothing).
    void typeInto(QDateTimeEdit* box, const QString& where, const std::function<QDateTime()>& held)
    {
        if (!box->isVisible() || !box->isEnabled() || box->isReadOnly())
            return;
        walked << where;
        const QString format = box->displayFormat();
        const QString full = shownParts(box, kTyped);
        QString digits = full;
        digits.remove(QRegularExpression(QStringLiteral("\\D")));
        const struct
        {
            const char* name;
            QString typed;
        } forms[] = {{"full", full}, {"digits", digits}, {"short", QLocale().toString(kTyped, shortestTypedFormat(format))}};
        const bool mayBeEmpty = !box->specialValueText().isEmpty();
        for (const bool filled : {true, false}) {
            if (!filled && !mayBeEmpty)
                continue;
            for (const BoxEntryCase& entry : kBoxEntries) {
                for (const auto& form : forms) {
                    const QString run = QStringLiteral("%1, %2, %3, %4 \"%5\"")
                                            .arg(where, filled ? QStringLiteral("filled") : QStringLiteral("empty"),
                                                 QLatin1String(entry.name), QLatin1String(form.name), form.typed);
                    const QDateTime start = filled ? withShownParts(box, box->dateTime(), kFilled) : box->minimumDateTime();
                    box->setDateTime(start);
                    const QDateTime want = withShownParts(box, box->dateTime(), kTyped);
                    if (want < box->minimumDateTime() || want > box->maximumDateTime()) {
                        faults << run + QStringLiteral(": the box's range leaves out the moment typed");
                        return;
                    }
                    if (!enterBox(box, entry.entry)) {
                        faults << run + QStringLiteral(": not entered");
                        continue;
                    }
                    QTest::keyClicks(box, form.typed);
                    QTest::keyClick(box, Qt::Key_Tab);
                    const QDateTime holds = held ? held() : box->dateTime();
                    if (box->hasFocus() || box->dateTime() != want || box->text() != shownParts(box, want)
                        || withShownParts(box, want, holds) != want) {
                        faults << run
                                      + QStringLiteral(": shows \"%1\", holds %2, wanted %3")
                                            .arg(box->text(), holds.toString(Qt::ISODate), want.toString(Qt::ISODate));
                    }
                }
            }
        }
    }

    // Every box of a dialog; a box bound to a field of the dialog's record is
    // checked against that field.
    void typeIntoDialog(QWidget* window)
    {
        const QString name = QString::fromLatin1(window->metaObject()->className());
        const auto* dialog = qobject_cast<TfrmEditTemplate*>(window);
        const DataSet* data = dialog ? dialog->MainDataSet() : nullptr;
        for (QDateTimeEdit* box : window->findChildren<QDateTimeEdit*>()) {
            const QString fieldName = GetDataFieldName(box);
            const Field* field = data && !fieldName.isEmpty() ? data->findField(fieldName) : nullptr;
            typeInto(box, name + u'.' + box->objectName(),
                     field ? std::function<QDateTime()>([field] { return field->isNull() ? QDateTime() : field->asDateTime(); })
                           : std::function<QDateTime()>());
        }
    }

    // Every date kind of field of a filter panel, on a condition of its own:
    // the value the condition compares with.
    void typeIntoFilter(FilterBox& filters, const QString& where)
    {
        if (!filters.isVisible())
            return;
        const int row = filters.addCondition();
        QComboBox* fieldList = nullptr;
        for (auto* list : filters.findChildren<QComboBox*>(QStringLiteral("field")))
            if (list->isVisible())
                fieldList = list;
        if (!fieldList)
            return;
        QStringList fields;
        for (int i = 0; i < fieldList->count(); ++i)
            fields << fieldList->itemData(i).toString();
        for (const QString& field : fields) {
            filters.setField(row, field);
            QDateTimeEdit* box = nullptr;
            for (auto* e : filters.findChildren<QDateTimeEdit*>(QStringLiteral("value0")))
                if (e->isVisible())
                    box = e;
            if (!box)
                continue;
            typeInto(box, where + u'.' + field, [&filters, row, box] {
                const QVariant value = filters.model().at(row).values.value(0);
                if (value.typeId() == QMetaType::QTime)
                    return QDateTime(box->date(), value.toTime());
                return variantToDateTime(value);
            });
        }
        filters.clear();
    }

    QStringList walked; // "window.box" of every box typed into
    QStringList faults;
};

// The buttons that add a record on a page: the dialogs they open are walked.
QList<QAbstractButton*> addButtons(QWidget* page)
{
    QList<QAbstractButton*> found;
    for (auto* button : page->findChildren<QAbstractButton*>())
        if ((button->objectName().startsWith(QStringLiteral("btnNew")) || button->objectName().startsWith(QStringLiteral("btnAdd")))
            && button->isVisible() && button->isEnabled())
            found << button;
    return found;
}

// Disabled for now: the walk types into the companies' filter panel and the
// document, plan and interest dialogs as meant, then waits for good on the
// add button of the companies' "tsAss" detail page (a window the driver does
// not answer); it is to be finished before it joins the suite.
TEST_P(TypedDateBoxes, DISABLED_EveryDateBoxTakesATypedMomentWhole)
{
    // a company and a contact to whom the detail pages add their records
    exec(QStringLiteral("insert into cm_Company (Name) values ('Volga Ltd')"));
    exec(QStringLiteral("insert into cm_Contact (Name, Company_id) select 'Ivan Petrov', id from cm_Company"));
    for (const char* rights : {"cm_admCompanyRight:cm_Company", "cm_admContactRight:cm_Contact"}) {
        const QStringList parts = QString::fromLatin1(rights).split(u':');
        exec(QStringLiteral("insert into %1 (Subj_id, Contact_id, CanRead, CanWrite) select id, %2, 1, 1 from %3")
                 .arg(parts[0])
                 .arg(m_adminId)
                 .arg(parts[1]));
    }
    ModalDriver driver(logIn);
    driver.giveUpMs = 600000; // a dialog is typed into box after box
    driver.onOther = [&](QWidget* window) {
        typeIntoDialog(window);
        if (auto* dialog = qobject_cast<QDialog*>(window))
            dialog->reject();
        else
            window->close();
    };
    // a button that drops a menu down is answered by closing the menu
    QTimer menus;
    menus.setInterval(100);
    QObject::connect(&menus, &QTimer::timeout, [] {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
    menus.start();
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();

    for (const QString& button : sectionOpenerButtons()) {
        SCOPED_TRACE(button.toStdString());
        const QList<QWidget*> before = QApplication::topLevelWidgets();
        frmMain->sectionButton(button)->trigger();
        QWidget* section = frmMain->CurrentSection();
        if (!section)
            continue;
        // the section's own boxes (its period) and its filter panel
        typeIntoDialog(section);
        for (FilterBox* filters : section->findChildren<FilterBox*>())
            typeIntoFilter(*filters, button + QStringLiteral(".filter"));
        // its New button and the New buttons of its detail pages
        QWidget* add = nullptr;
        if (auto* inner = qobject_cast<TfmInnerTemplate*>(section))
            add = inner->btnNew();
        else if (auto* records = qobject_cast<TfmSectionTemplate*>(section); records && records->Data())
            add = &records->Data()->btnAddItem();
        if (add && add->isVisible() && add->isEnabled())
            QTest::mouseClick(add, Qt::LeftButton);
        // the detail pages (the record list itself was walked by its New button)
        TWebPageControl* details = nullptr;
        if (auto* inner = qobject_cast<TfmInnerTemplate*>(section))
            details = inner->pcDetail();
        else if (auto* records = qobject_cast<TfmSectionTemplate*>(section))
            details = records->pcDetails();
        for (TWebPageControl* pages : {details}) {
            if (!pages)
                continue;
            for (int i = 0; i < pages->pageCount(); ++i) {
                pages->setActivePage(pages->page(i));
                typeIntoDialog(pages->page(i));
                for (QAbstractButton* pageAdd : addButtons(pages->page(i)))
                    QTest::mouseClick(pageAdd, Qt::LeftButton);
            }
        }
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && !before.contains(window) && window != frmMain && window != frmProgress)
                window->close();
    }
    for (const char* box : {"vcrm::TfrmTaskEdit.edtStartDate", "vcrm::TfrmTaskEdit.edtStartTime",
                            "vcrm::TfrmSaleEdit.edtStartDate", "vcrm::TfrmMarketingEdit.edtStartDate"})
        EXPECT_TRUE(walked.contains(QLatin1String(box))) << box << " in " << walked.join(u' ').toStdString();
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " of " << walked.size() << " boxes:\n"
                                  << faults.join(u'\n').toStdString();
    std::cout << "date boxes walked: " << walked.join(u' ').toStdString() << std::endl;
}

INSTANTIATE_TEST_SUITE_P(InEachLanguage, TypedDateBoxes, ::testing::Values(int(Dictionary::English), int(Dictionary::Russian)),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == Dictionary::Russian ? std::string("Russian") : std::string("English");
                         });

} // namespace
} // namespace vcrm::test
