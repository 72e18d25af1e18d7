// Every date, time and date-time box a user meets in the program, found by
// walking it on a new database in each language (every section's New button,
// its detail pages and their add buttons, its filter panel, its period, the
// filter dialog of its reports, the settings, the synchronisation dialog and
// every dictionary of the main menu with the dialog of its new row), takes a
// moment typed with real keys whole. The first box of each kind (date, time,
// date-time; in a dialog, a filter panel, a report filter) gets every entry
// (a click at the left edge, on a digit, on the month, on the year, a
// double-click, Tab), state (filled, empty) and form (the language's full
// form, digits alone, the short form); every other box a click at its left
// edge over a filled value in the full and the short form, and digits alone
// after a click on its month. Once left, the box shows what the program
// holds: the field it is bound to, the filter's value.
#include "ProgramWalk.h"

#include "controls/TWebPageControl.h"
#include "controls/TWebStyleButton.h"
#include "controls/TWebStyleLabel.h"
#include "controls/TWebTabSheet.h"
#include "core/DataHelpers.h"
#include "core/SectionOpeners.h"
#include "forms/TfrmEditTemplate.h"
#include "framework/TfmSectionData.h"
#include "framework/dictionaries/TdictTemplate.h"
#include "framework/templates/TDetailsPanel.h"
#include "framework/templates/TfmSectionReportsTemplate.h"
#include "framework/templates/TfmSectionTemplate.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/MemTable.h"
#include "platform/filter/FilterBox.h"
#include "platform/util/DateTimeUtil.h"
#include "reports/ReportFilterSet.h"
#include "reports/TCustomFilterPage.h"
#include "reports/TNullableDateEdit.h"
#include "shell/ProgramBody.h"
#include "support/TypedDates.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QMap>
#include <QMenu>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSet>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <iostream>

namespace vcrm::test {
namespace {

// The moment typed, and the one a filled box holds before; a box that takes
// no moment ahead (a birth date) gets the past ones.
const QDateTime kTyped(QDate(2028, 4, 3), QTime(9, 30));
const QDateTime kFilled(QDate(2027, 2, 25), QTime(14, 45));
const QDateTime kTypedPast(QDate(2003, 4, 3), QTime(9, 30));
const QDateTime kFilledPast(QDate(2002, 2, 25), QTime(14, 45));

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

// One way of typing into a box: how it is entered, whether it holds a
// moment before, and the form typed.
enum class Form { Full, Digits, Short };
struct Typing
{
    BoxEntry entry;
    bool filled;
    Form form;
};

// The three forms of a moment in a format: the format itself, its digits
// alone and its shortest typed form.
QString typedForm(const QDateTime& moment, const QString& format, Form form)
{
    QString text = QLocale().toString(moment, form == Form::Short ? shortestTypedFormat(format) : format);
    if (form == Form::Digits)
        text.remove(QRegularExpression(QStringLiteral("\\D")));
    return text;
}

const char* formName(Form form)
{
    return form == Form::Full ? "full" : form == Form::Digits ? "digits" : "short";
}

class TypedDateBoxes : public WalkedProgram
{
protected:
    // The typings a box gets: the first box of each kind every entry, state
    // and form; every other one a click at the left edge over a filled value
    // in the full and the short form, and a click on its second number
    // before typing digits alone.
    QList<Typing> typingsFor(const QString& kind, bool mayBeEmpty)
    {
        QList<Typing> typings;
        if (!m_wholeTable.contains(kind)) {
            m_wholeTable.insert(kind, m_walked.last());
            for (const bool filled : {true, false})
                for (const BoxEntryCase& entry : kBoxEntries)
                    for (const Form form : {Form::Full, Form::Digits, Form::Short})
                        if (filled || mayBeEmpty)
                            typings.append({entry.entry, filled, form});
            return typings;
        }
        return {{BoxEntry::LeftEdge, true, Form::Full},
                {BoxEntry::LeftEdge, true, Form::Short},
                {BoxEntry::OnSecond, true, Form::Digits}};
    }

    static QString runName(const QString& where, const Typing& t, const QString& typed)
    {
        const auto entry = std::find_if(std::begin(kBoxEntries), std::end(kBoxEntries),
                                        [&t](const BoxEntryCase& c) { return c.entry == t.entry; });
        return QStringLiteral("%1, %2, %3, %4 \"%5\"")
            .arg(where, t.filled ? QStringLiteral("filled") : QStringLiteral("empty"), QLatin1String(entry->name),
                 QLatin1String(formName(t.form)), typed);
    }

    // Whether the box is one to type into now: brought into view, and each
    // box once (a dialog kept for the next record is met again). A box the
    // user cannot type into is noted.
    bool takeBox(QWidget* box, const QString& where)
    {
        if (m_seen.contains(where))
            return false;
        m_seen.insert(where);
        reveal(box);
        if (!box->isVisible())
            chooseToShow(box);
        if (box->isVisible() && !box->isEnabled())
            tickToEnable(box);
        if (!box->isVisible())
            m_unchecked << where + QStringLiteral(" (not shown)");
        else if (!box->isEnabled())
            m_unchecked << where + QStringLiteral(" (disabled)");
        else
            return true;
        return false;
    }

    // Types every typing of its kind into the box; `held` gives what the
    // program holds from the box (invalid when it holds nothing).
    void typeInto(QDateTimeEdit* box, const QString& where, const QString& context,
                  const std::function<QDateTime()>& held)
    {
        if (!takeBox(box, where))
            return;
        if (box->isReadOnly()) {
            m_readOnly << where;
            return;
        }
        m_walked << where;
        const bool ahead = kTyped <= box->maximumDateTime() && kFilled <= box->maximumDateTime();
        const QDateTime typedMoment = ahead ? kTyped : kTypedPast;
        const QDateTime filledMoment = ahead ? kFilled : kFilledPast;
        const QString kind = context + (showsDate(box) && showsTime(box) ? QStringLiteral(" date-time")
                                        : showsDate(box)                 ? QStringLiteral(" date")
                                                                         : QStringLiteral(" time"));
        for (const Typing& t : typingsFor(kind, !box->specialValueText().isEmpty())) {
            const QString typed = typedForm(typedMoment, box->displayFormat(), t.form);
            const QString run = runName(where, t, typed);
            box->setDateTime(t.filled ? withShownParts(box, box->dateTime(), filledMoment) : box->minimumDateTime());
            const QDateTime want = withShownParts(box, box->dateTime(), typedMoment);
            if (want < box->minimumDateTime() || want > box->maximumDateTime()) {
                m_faults << run + QStringLiteral(": the box's range leaves out the moment typed");
                return;
            }
            if (!enterBox(box, t.entry)) {
                m_faults << run + QStringLiteral(": not entered");
                continue;
            }
            QTest::keyClicks(box, typed);
            QTest::keyClick(box, Qt::Key_Tab);
            const QDateTime holds = held ? held() : box->dateTime();
            const QString shown = QLocale().toString(want, box->displayFormat());
            if (box->hasFocus() || box->dateTime() != want || box->text() != shown
                || withShownParts(box, want, holds) != want) {
                m_faults << run
                                + QStringLiteral(": shows \"%1\", holds %2, wanted %3")
                                      .arg(box->text(), holds.toString(Qt::ISODate), want.toString(Qt::ISODate));
            }
        }
    }

    // A report filter's date line: what the page's condition reads from it.
    void typeInto(TNullableDateEdit* edit, const QString& where)
    {
        if (!takeBox(edit, where))
            return;
        m_walked << where;
        QLineEdit* line = edit->lineEdit();
        for (const Typing& t : typingsFor(QStringLiteral("report filter date line"), true)) {
            const QString typed = typedForm(kTyped, shortDateFormat(), t.form);
            const QString run = runName(where, t, typed);
            edit->setDate(t.filled ? kFilled.date() : QDate());
            if (!enterBox(line, t.entry)) {
                m_faults << run + QStringLiteral(": not entered");
                continue;
            }
            QTest::keyClicks(line, typed);
            QTest::keyClick(line, Qt::Key_Tab);
            if (line->hasFocus() || edit->date() != kTyped.date() || edit->text() != formatShortDate(kTyped.date())) {
                m_faults << run
                                + QStringLiteral(": shows \"%1\", the filter reads %2")
                                      .arg(edit->text(), edit->date().toString(Qt::ISODate));
            }
        }
    }

    // Every box of a dialog, a page or a section (named by the caller); a
    // box bound to a field of the dialog's record is checked against that field.
    void typeIntoWindow(QWidget* window, QString name = QString())
    {
        if (name.isEmpty())
            name = QString::fromLatin1(window->metaObject()->className());
        const auto* dialog = qobject_cast<TfrmEditTemplate*>(window);
        const DataSet* data = dialog ? dialog->MainDataSet() : nullptr;
        // the later box of a pair first: a start typed never passes its end
        QList<QDateTimeEdit*> boxes = window->findChildren<QDateTimeEdit*>();
        std::reverse(boxes.begin(), boxes.end());
        for (QDateTimeEdit* box : boxes) {
            // a condition's value is walked with its panel, a dialog of the
            // section's own as a window
            if (enclosing<FilterBox>(box) || box->window() != window->window())
                continue;
            const QString fieldName = GetDataFieldName(box);
            const Field* field = data && !fieldName.isEmpty() ? data->findField(fieldName) : nullptr;
            // a box made for a kind of additional field has no name of its own
            QString boxName = box->objectName();
            if (boxName.isEmpty())
                boxName = QStringLiteral("(%1 %2)").arg(QString::fromLatin1(box->parent()->metaObject()->className()))
                              .arg(boxes.indexOf(box));
            if (!field && !m_unbound.contains(name + u'.' + boxName))
                m_unbound << name + u'.' + boxName;
            typeInto(box, name + u'.' + boxName, QStringLiteral("box"),
                     field ? std::function<QDateTime()>([field] { return field->isNull() ? QDateTime() : field->asDateTime(); })
                           : std::function<QDateTime()>());
        }
        for (TNullableDateEdit* edit : window->findChildren<TNullableDateEdit*>()) {
            if (edit->window() != window->window())
                continue;
            const auto* page = enclosing<TCustomFilterPage>(edit);
            typeInto(edit, name + u'.' + (page ? page->FilterCaption + u'.' : QString()) + edit->objectName());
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
            typeInto(box, where + u'.' + field, QStringLiteral("filter"), [&filters, row, box] {
                const QVariant value = filters.model().at(row).values.value(0);
                if (value.typeId() == QMetaType::QTime)
                    return QDateTime(box->date(), value.toTime());
                return variantToDateTime(value);
            });
        }
        filters.clear();
    }

    // A report with a date page and a period of two date pages in its filter
    // set, placed in the companies' reports panel.
    void addDatedReport()
    {
        exec(QStringLiteral("insert into cm_Report (Name, Code, Body, ReportGroup_id, Chapter, NeedFilterForm, IsInternal) "
                            "select 'Companies by date', 'DATED', '', id, 1, 1, 0 from cm_ReportGroup where IsRoot = 1"));
        MemTable set;
        CreateFilterSetTable(set);
        int order = 0;
        for (const char* name : {"Created", "Changed"}) {
            set.append();
            set.fieldByName(QStringLiteral("Name")).setValue(QString::fromLatin1(name));
            set.fieldByName(QStringLiteral("FilterTypeIndex")).setValue(QString::number(kDateFilterCode));
            set.fieldByName(QStringLiteral("FieldSQLName")).setValue(QStringLiteral("cm_Company.CreatedDate"));
            set.fieldByName(QStringLiteral("Order")).setValue(++order);
            set.fieldByName(QStringLiteral("Group")).setValue(1);
            set.post();
        }
        QSqlQuery store(m_db.connection().database());
        store.prepare(QStringLiteral("update cm_Report set FilterSet = :set where Code = 'DATED'"));
        store.bindValue(QStringLiteral(":set"), SaveFilterSet(set));
        EXPECT_TRUE(store.exec()) << store.lastError().text().toStdString();
    }

    // The names of the reports whose run asks for a filter first.
    QStringList reportsWithFilters()
    {
        QStringList names;
        QSqlQuery q(m_db.connection().database());
        EXPECT_TRUE(q.exec(QStringLiteral("select Name from cm_Report where FilterSet is not null")));
        while (q.next())
            names << q.value(0).toString();
        return names;
    }

    static constexpr int kDateFilterCode = 7;
    QStringList m_walked;    // "window.box" of every box typed into
    QStringList m_readOnly;  // boxes that show a moment the user does not type
    QStringList m_unbound;   // boxes of no field: what they show is what is read from them
    QStringList m_unchecked; // boxes found that could not be typed into
    QStringList m_faults;
    QSet<QString> m_seen;
    QMap<QString, QString> m_wholeTable; // kind: the box given every typing
};

TEST_P(TypedDateBoxes, EveryDateBoxTakesATypedMomentWhole)
{
    addWalkedRecords();
    addDatedReport();
    const QStringList filteredReports = reportsWithFilters();
    ModalDriver driver(logIn);
    driver.giveUpMs = 120000; // a dialog is typed into box after box
    driver.answerShownAgain = true; // "Add contact..." and "Add company..." open one dialog
    QStringList windows;      // the windows walked
    driver.onOther = [&](QWidget* window) {
        windows << QString::fromLatin1(window->metaObject()->className());
        // a dictionary: first the dialogs of a new row and of its pages' rows
        if (qobject_cast<TdictTemplate*>(window))
            clickAddButtons(window);
        typeIntoWindow(window);
        dismissWindow(window);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();

    walkProgram([this](QWidget* window, const QString& name) { typeIntoWindow(window, name); },
                [this](FilterBox& filters, const QString& where) { typeIntoFilter(filters, where); }, filteredReports);

    std::cout << "date boxes walked: " << m_walked.join(u' ').toStdString() << "\ngiven every typing: "
              << QStringList(m_wholeTable.values()).join(u' ').toStdString() << "\nof no field: "
              << m_unbound.join(u' ').toStdString() << "\nread-only: "
              << m_readOnly.join(u' ').toStdString() << "\nwindows: " << windows.join(u' ').toStdString() << std::endl;
    for (const char* box :
         {"vcrm::TfrmTaskEdit.edtStartDate", "vcrm::TfrmTaskEdit.edtStartTime", "vcrm::TfrmSaleEdit.edtStartDate",
          "vcrm::TfrmMarketingEdit.edtStartDate", "vcrm::TfrmOptions.edtStartTime", "vcrm::TfrmOutlookSynchronize.edtDate",
          "vcrm::TfrmOutlookSynchronize.edtTime", "vcrm::TfrmReportFilter.Created.edtFrom"})
        EXPECT_TRUE(m_walked.contains(QLatin1String(box))) << box << " in " << m_walked.join(u' ').toStdString();
    EXPECT_TRUE(m_unchecked.isEmpty()) << "found, not typed into:\n" << m_unchecked.join(u'\n').toStdString();
    EXPECT_TRUE(m_faults.isEmpty()) << m_faults.size() << " faults in " << m_walked.size() << " boxes:\n"
                                    << m_faults.join(u'\n').toStdString();
    EXPECT_TRUE(driver.messages.filter(QStringLiteral("left open")).isEmpty()) << driver.messages.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(InEachLanguage, TypedDateBoxes, ::testing::Values(int(Dictionary::English), int(Dictionary::Russian)),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == Dictionary::Russian ? std::string("Russian") : std::string("English");
                         });

} // namespace
} // namespace vcrm::test
