// A whole working day on a new database in either language: every edit
// dialog finds its required dictionaries filled, project lines add up, and
// the lists, documents and reports of a new database work as a user meets them.
#include "ProgramWalk.h"
#include "StarterProgram.h"

#include "core/DataChain.h"
#include "core/DataHelpers.h"
#include "core/Sections.h"
#include "core/SectionOpeners.h"
#include "documents/TfmDocument.h"
#include "documents/TfmDocumentData.h"
#include "documents/TfrmDocumentEdit.h"
#include "framework/TfmSectionData.h"
#include "controls/TWebTabSheet.h"
#include "platform/filter/FilterBox.h"
#include "forms/TfrmEditTemplate.h"
#include "framework/TfrmSectionEditItemTemplate.h"
#include "framework/addinfo/TfmAddInfoInner.h"
#include "framework/dictionaries/TdictTemplate.h"
#include "controls/TWebPanel.h"
#include "framework/groups/TfmSectionFilterTemplate.h"
#include "framework/templates/LinkBox.h"
#include "framework/templates/TDetailsPanel.h"
#include "framework/templates/TfmSectionReportsTemplate.h"
#include "framework/templates/TfmSectionTemplate.h"
#include "controls/TWebPageControl.h"
#include "controls/TWebStyleLabel.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/db/Connection.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/DataGridModel.h"
#include "platform/i18n/TranslateText.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/ReportPreview.h"
#include "platform/util/ColorContrast.h"
#include "products/TfmProduct.h"
#include "products/TfmProductsIn.h"
#include "products/TfrmProductEdit.h"
#include "products/TfrmProductsInEdit.h"
#include "products/TfrmSelectProducts.h"
#include "reports/TfmReport.h"
#include "reports/TfmReportPreview.h"
#include "reports/ServiceReportRoutines.h"
#include "reports/TdmReport.h"
#include "sales/TdmSales.h"
#include "sales/TfmSales.h"
#include "sales/TfrmSaleEdit.h"
#include "shell/ProgramBody.h"
#include "shell/StarterData.h"
#include "support/BuildPaths.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QToolButton>
#include <QTreeView>

#include <gmock/gmock.h>

namespace vcrm::test {
namespace {

// Fixture for the tests below, which run in both languages. They seed rows with plain SQL, mostly
// before runStartup, then drive the real windows with clicks and keys and read the database again
// through a query of their own. A seeded record of a section gets its rights row from grantAll
// where the test needs it listed.
class WorkingDay : public NewDatabase
{
protected:
    // The table a column refers to, as the schema declares it; empty when it
    // declares none.
    QString referencedTable(const QString& table, const QString& column)
    {
        // Runs on the test's own connection. Callers get an empty string both for a column without
        // a foreign key and for a query that failed, the latter with a test failure recorded.
        QSqlQuery q(m_db.connection().database());
        if (m_db.connection().dialect().isServer()) {
            // Three views are needed: table_constraints tells a foreign key from other
            // constraints, key_column_usage names the referring column, and
            // constraint_column_usage names the table referred to. The joins compare the schema as
            // well as the name, so an equally named constraint of another schema does not mix in.
            q.prepare(QStringLiteral(
                "select ccu.table_name from information_schema.table_constraints tc "
                "join information_schema.key_column_usage kcu on kcu.constraint_name = tc.constraint_name "
                "and kcu.table_schema = tc.table_schema "
                "join information_schema.constraint_column_usage ccu on ccu.constraint_name = tc.constraint_name "
                "and ccu.table_schema = tc.table_schema "
                "where tc.constraint_type = 'FOREIGN KEY' and tc.table_schema = current_schema() "
                "and lower(tc.table_name) = lower(?) and lower(kcu.column_name) = lower(?)"));
        } else {
            q.prepare(QStringLiteral("select \"table\" from pragma_foreign_key_list(?) where lower(\"from\") = lower(?)"));
        }
        // Both statements take the table first and the column second, so one pair of binds serves
        // either dialect. Keep that order when changing one of them.
        q.addBindValue(table);
        q.addBindValue(column);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        // No row means the column has no foreign key. Of several rows the first is taken.
        return q.next() ? q.value(0).toString() : QString();
    }
    // The table name is joined into the statement because a placeholder can stand for a value but
    // not for a table.
    qint64 rowsOf(const QString& table) { return count(QStringLiteral("select count(*) from ") + table); }
    // Writes one rights row, read and write, for the administrator per record the table holds at
    // this moment. Call it after the inserts: a record added later gets no row from it.
    void grantAll(const char* rights, const char* table)
    {
        exec(QStringLiteral("insert into %1 (Subj_id, Contact_id, CanRead, CanWrite) select id, %2, 1, 1 from %3")
                 .arg(QLatin1String(rights))
                 .arg(m_adminId)
                 .arg(QLatin1String(table)));
    }
    // The preview of the report a click on its link in the section's reports
    // panel prints; nullptr when the panel lists no such report or nothing
    // was previewed.
    static TfmReportPreview* printFromPanel(QWidget& section, const QString& report)
    {
        // Takes the first reports panel found at any depth under the section.
        auto* panel = section.findChild<TfmSectionReportsTemplate*>();
        if (!panel)
            return nullptr;
        // The link is matched by its exact caption, so the caller passes it in the language of the
        // database under test.
        for (QWidget* control : panel->ShownControls())
            if (auto* label = qobject_cast<TWebStyleLabel*>(control); label && label->text() == report) {
                QTest::mouseClick(label, Qt::LeftButton);
                // Read straight after the click, so the preview has to be the current section by
                // the time the click returns. If the section stayed as it was, the cast yields
                // nullptr.
                return qobject_cast<TfmReportPreview*>(frmMain->CurrentSection());
            }
        return nullptr;
    }
    // A project "Deal" of today's (the Projects section lists this year's)
    // for Volga Ltd, the only company.
    void addTodaysDeal()
    {
        // The start and closing dates are taken from the clock at run time, so the project stays
        // inside the current year whenever the test runs.
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        // The company goes in before the project, whose insert picks it up with min(c.id).
        exec(QStringLiteral("insert into cm_Company (Name, Address) values ('Volga Ltd', '1 Quay')"));
        // The two tables are joined without a condition, but min() without a group by folds the
        // product into one row, so exactly one project is made however many project types there
        // are.
        exec(QStringLiteral("insert into cm_Sale (Name, SaleType_id, StartDate, CloseByDate, CurrencyRate, Amount, "
                            "Company_id) select 'Deal', min(t.id), '%1 00:00:00', '%1 00:00:00', 1, 0, min(c.id) "
                            "from cm_SaleType t, cm_Company c")
                 .arg(today));
        // Comes after the insert, as the rights are built from the projects already in the table.
        grantAll("cm_admSaleRight", "cm_Sale");
    }
    // That project with a catalogue product's line (its unit and every
    // amount) that the Bill prints.
    void addBilledProject()
    {
        // The project has to exist first: the line's insert below reads its id from cm_Sale.
        addTodaysDeal();
        // The product takes the unit with the lowest id; the Bill test expects it printed as "pcs"
        // or "шт" beside the quantity.
        exec(QStringLiteral("insert into cm_Product (Name, Price, DefaultUnit_id) select 'Anvil', 333.33, min(id) "
                            "from cm_Unit"));
        // The three tables are joined without a condition, so this adds a line per combination of
        // project, currency and product. One of each gives one line of 3 x 333.33 = 999.99; a
        // second currency seeded earlier would give two lines and double the Bill's total.
        exec(QStringLiteral("insert into cm_ProductInSale (Sale_id, Product_id, Quantity, PriceInCurrency, Price, "
                            "Currency_id, CurrencyRate, Amount, AmountInCurrency, DiscountAmount, TaxAmount, "
                            "AmountWithTax) select s.id, p.id, 3, 333.33, 333.33, c.id, 1, 999.99, 999.99, 0, 0, "
                            "999.99 from cm_Sale s, cm_Currency c, cm_Product p"));
    }
    // The preview of the Bill printed from the Projects section's reports
    // panel; nullptr when the section did not open or nothing was previewed.
    TfmReportPreview* printBillFromProjects()
    {
        // The section is made current first, since the reports panel is looked for inside it.
        frmMain->sectionButton(QStringLiteral("bSales"))->trigger();
        auto* sales = qobject_cast<TfmSales*>(frmMain->CurrentSection());
        return sales ? printFromPanel(*sales, text("Bill", "Счёт")) : nullptr;
    }
    // The captions of the preview's side column drawn past its right edge,
    // or past the scroll bar of the link box that holds them.
    static QStringList cutSideCaptions(TfmReportPreview& preview)
    {
        QStringList texts;
        // Positions below are mapped to this column, so widgets nested at different depths are
        // measured on one scale.
        QWidget* column = preview.pnlActionsArea();
        for (QWidget* w : column->findChildren<QWidget*>()) {
            const auto* label = qobject_cast<QLabel*>(w);
            const auto* button = qobject_cast<QAbstractButton*>(w);
            // Labels and buttons are the two kinds that carry a caption here; other widgets yield
            // an empty text and are skipped.
            const QString caption = label ? label->text() : button ? button->text() : QString();
            // isVisibleTo asks whether the widget would show if the column did, so a column not
            // yet on screen is measured too. A caller that needs it on screen checks that
            // separately.
            if (caption.isEmpty() || !w->isVisibleTo(column))
                continue;
            // The limit is the column's own right edge, unless a scroll area lies between the
            // widget and the column; then the nearest one sets it.
            int limit = column->width();
            for (QWidget* p = w->parentWidget(); p && p != column; p = p->parentWidget())
                if (auto* box = qobject_cast<QScrollArea*>(p)) {
                    // The viewport leaves out the vertical scroll bar. Its right edge, mapped to
                    // the column, is therefore where a caption begins to be covered.
                    limit = box->viewport()->mapTo(column, QPoint(box->viewport()->width(), 0)).x();
                    break;
                }
            // The end of the caption is the widget's left edge plus the text's width in its own
            // font, whatever width the widget has. A text 90 wide starting at 20 ends at 110:
            // whole with a limit of 110, cut with 109.
            if (w->mapTo(column, QPoint(w->fontMetrics().horizontalAdvance(caption), 0)).x() > limit)
                texts << caption;
        }
        return texts;
    }
    // Every text of a prepared report, page after page.
    static QString reportText(const PreparedReport& report)
    {
        QStringList texts;
        for (const auto& page : report.pages)
            for (const auto& item : page.items)
                if (!item.text.isEmpty())
                    texts << item.text;
        // The bar lets a test split the text again and look at neighbours, such as a total's label
        // and the amount after it. Empty items were left out, so the neighbour is the next printed
        // text.
        return texts.join(u'|');
    }
};

// Whether the dialog will not close without a value in the box.
bool isRequired(TfrmEditTemplate& dialog, QComboBox* box)
{
    // A dialog can demand a value in two ways: by listing the control itself, or through a
    // required field of its data. Either is enough.
    if (auto* item = qobject_cast<TfrmSectionEditItemTemplate*>(&dialog))
        if (item->RequiredControls().contains(box))
            return true;
    // A dialog without data, a box bound to no field and a field the data does not have all end in
    // a null field, which counts as not required.
    const DataSet* data = dialog.MainDataSet();
    const QString field = GetDataFieldName(box);
    const Field* f = data && !field.isEmpty() ? data->findField(field) : nullptr;
    return f && f->isRequired();
}

// Looks for empty lookups in two ways. First the schema: a required column's foreign key leads to
// a table that must hold rows. Then the windows: the New button of each section is clicked and the
// required combo boxes of the dialog are counted. The first pass also reaches columns whose dialog
// the second does not open.
TEST_P(WorkingDay, EveryRequiredLookupOfTheEditDialogsOffersARow)
{
    QStringList walked;    // the edit dialogs a section's New button opened
    QStringList deadEnds;  // a required lookup with nothing to pick
    int requiredBoxes = 0;
    ModalDriver driver(logIn);
    driver.onOther = [&](QWidget* window) {
        // Edit dialogs are inspected; other windows that come up during the walk are just
        // dismissed at the end of the handler.
        if (auto* dialog = qobject_cast<TfrmEditTemplate*>(window)) {
            const QString name = QString::fromLatin1(window->metaObject()->className());
            walked << name;
            // The boxes are sorted by what they offer before anything is chosen, so that the empty
            // ones can be looked at again after the others are filled.
            QList<QComboBox*> empty;
            QList<QComboBox*> offering;
            for (QComboBox* box : dialog->findChildren<QComboBox*>()) {
                if (!isRequired(*dialog, box))
                    continue;
                ++requiredBoxes;
                (box->count() == 0 ? empty : offering) << box;
            }
            // a list that follows another choice (a document's states follow
            // its type) offers its rows once the other lists are chosen, as
            // the user chooses them
            if (!empty.isEmpty()) {
                // Focus works only inside the active window, so the dialog is made active before
                // its boxes take it.
                QApplication::setActiveWindow(dialog);
                // Boxes with a preset value are left as they are. For the rest one Down moves from
                // no choice (-1) to the first row.
                for (QComboBox* box : offering)
                    if (box->isVisible() && box->isEnabled() && box->currentIndex() < 0) {
                        box->setFocus(Qt::TabFocusReason);
                        QTest::keyClick(box, Qt::Key_Down);
                    }
            }
            // A box still without rows after the other choices is a dead end: the user could not
            // complete the record.
            for (QComboBox* box : empty)
                if (box->count() == 0)
                    deadEnds << name + u'.' + box->objectName();
        }
        // Dismissed without saving, so the walk adds no records. A dialog left open would hold the
        // click that opened it until the driver's time limit.
        dismissWindow(window);
    };
    // Created after the driver and so destroyed before it: the driver and its handlers outlive the
    // program's objects. The same order is kept in the other tests.
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();

    // the record writers' required columns that name a dictionary (not a
    // record of a section, which the user makes himself)
    QStringList sectionTables{QStringLiteral("cm_contact")};
    // Names are put into lower case here and at the lookups below, since the schema may spell a
    // table differently from the program's own lists.
    for (const TSectionInfo& section : Sections)
        sectionTables << section.TableName.toLower();
    QStringList emptyDictionaries;
    int dictionaries = 0;
    for (const TRequiredColumn& column : RequiredWriterColumns()) {
        const QString target = referencedTable(column.Table, column.Field).toLower();
        // Skipped are columns without a foreign key, columns that refer to their own table, and
        // those that refer to a section's records, which are rightly absent in a new database.
        if (target.isEmpty() || target == column.Table.toLower() || sectionTables.contains(target))
            continue;
        // Counts columns, not distinct dictionaries: two columns that refer to the same dictionary
        // add two.
        ++dictionaries;
        if (rowsOf(target) == 0)
            emptyDictionaries << column.Table + u'.' + column.Field + QStringLiteral(" -> ") + target;
    }
    // Without this floor the next check would pass for nothing if no foreign key were found, as
    // the list of empty dictionaries would then be empty too.
    EXPECT_GE(dictionaries, 10) << "the walk reads the writers' required columns";
    EXPECT_TRUE(emptyDictionaries.isEmpty()) << emptyDictionaries.join(u'\n').toStdString();

    // every section's New button, as the user clicks it
    for (const QString& button : sectionOpenerButtons()) {
        SCOPED_TRACE(button.toStdString());
        // Remembered before the section is opened, so that windows which appear through it can be
        // told from those already there.
        const QList<QWidget*> before = QApplication::topLevelWidgets();
        frmMain->sectionButton(button)->trigger();
        QWidget* add = sectionAddButton(frmMain->CurrentSection());
        // A section may have no add button, or one that is hidden or disabled; it is then opened
        // but adds nothing to the walk.
        if (add && add->isVisible() && add->isEnabled())
            QTest::mouseClick(add, Qt::LeftButton);
        // a window of its own (a message being written) is closed again
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && !before.contains(window) && window != frmMain && window != frmProgress)
                window->close();
    }
    // These dialogs must have been met by name. Otherwise an empty list of dead ends could mean
    // that nothing was opened.
    for (const char* dialog : {"vcrm::TfrmProductEdit", "vcrm::TfrmDocumentEdit", "vcrm::TfrmLibraryEdit",
                               "vcrm::TfrmSaleEdit", "vcrm::TfrmTaskEdit"})
        EXPECT_TRUE(walked.contains(QLatin1String(dialog))) << dialog << " in " << walked.join(u' ').toStdString();
    EXPECT_GE(requiredBoxes, 5);
    EXPECT_TRUE(deadEnds.isEmpty()) << deadEnds.join(u'\n').toStdString();
}

// Three windows open on top of each other: the product, the dictionary of types and the editor of
// one type. The handler is entered again for each while its earlier call still waits inside
// mouseClick, and the calls finish in the reverse order.
TEST_P(WorkingDay, ATypeMadeThroughTheDotsButtonShowsItsName)
{
    QString shown;
    ModalDriver driver(logIn);
    driver.onOther = [&](QWidget* window) {
        // The product's dialog is itself a TfrmEditTemplate, so it has to be tested before the
        // general branch below, which would type the type's name into it.
        if (auto* product = qobject_cast<TfrmProductEdit*>(window)) {
            auto* frame = product->findChild<TfmAddInfoInner*>(QStringLiteral("TypeFrame"));
            // An ASSERT inside the handler leaves only the handler. The dialog then stays up until
            // the driver closes it after giveUpMs and notes it among the messages.
            ASSERT_NE(frame, nullptr);
            // Returns after the dictionary and the type's editor have closed, so the box read next
            // already shows the outcome.
            QTest::mouseClick(frame->btnSubjectType(), Qt::LeftButton);
            shown = product->findChild<QComboBox*>(QStringLiteral("edtSubjectType"))->currentText();
            // The product is cancelled, yet the type has to remain: the dictionary stored it by
            // itself, as the count at the end confirms.
            product->reject();
        } else if (auto* types = qobject_cast<TdictTemplate*>(window)) {
            // The New click comes back once the type's editor is done; OK then returns to the
            // product with the type just made.
            QTest::mouseClick(types->btnNew(), Qt::LeftButton);
            QTest::mouseClick(types->btnOK(), Qt::LeftButton);
        } else if (auto* edit = qobject_cast<TfrmEditTemplate*>(window)) {
            // The first line edit found in the type's editor is taken for its name.
            auto* name = edit->findChild<QLineEdit*>();
            ASSERT_NE(name, nullptr);
            QTest::keyClicks(name, QStringLiteral("Gadget"));
            QTest::mouseClick(edit->btnOK(), Qt::LeftButton);
        } else if (auto* dialog = qobject_cast<QDialog*>(window)) {
            dialog->reject();
        }
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    frmMain->sectionButton(QStringLiteral("bProducts"))->trigger();
    auto* products = qobject_cast<TfmSectionTemplate*>(frmMain->CurrentSection());
    ASSERT_NE(products, nullptr);
    // This one click runs the whole chain of windows, so the database and the text shown can be
    // checked right after it.
    QTest::mouseClick(&products->Data()->btnAddItem(), Qt::LeftButton);
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_ProductType where Name = 'Gadget'")), 1)
        << driver.messages.join(u'\n').toStdString();
    EXPECT_EQ(shown, QStringLiteral("Gadget"));
}

// One line goes through its editor twice: added with quantity 3, then edited to carry a discount
// of 100 and the tax. The stored row is compared after each pass, so that a wrong amount can be
// traced to the step that wrote it.
TEST_P(WorkingDay, AProductLineEnteredThroughItsEditorStoresEveryAmount)
{
    // a currency at 1.5 today: 333.33 x 1.5 = 499.995 is 500.00 to the cent,
    // which binary arithmetic alone rounds down
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    exec(QStringLiteral("insert into cm_Currency (Name, Code, isDefault) values ('Euro', 'EUR', 0)"));
    // The period runs from 2000 to 2100, so the rate of 1.5 holds on the day of the run. Today's
    // date is not needed here.
    exec(QStringLiteral("insert into cm_CurrencyRate (Currency_id, DateBegin, DateEnd, Rate, CurCount) select id, "
                        "'2000-01-01 00:00:00', '2100-12-31 00:00:00', 1.5, 1 from cm_Currency where Code = 'EUR'"));
    exec(QStringLiteral("insert into cm_Product (Name, Price, Currency_id) select 'P1', 333.33, id from cm_Currency "
                        "where Code = 'EUR'"));
    exec(QStringLiteral("insert into cm_Tax (Name, PercentAmount, FixedAmount) values ('VAT', 20, 0.5)"));
    // The project itself is kept at rate 1; the 1.5 expected in the line can therefore come only
    // from the product's currency.
    exec(QStringLiteral("insert into cm_Sale (Name, SaleType_id, StartDate, CloseByDate, CurrencyRate, Amount) "
                        "select 'Deal', min(id), '%1 00:00:00', '%1 00:00:00', 1, 0 from cm_SaleType")
             .arg(today));
    grantAll("cm_admSaleRight", "cm_Sale");
    const qint64 p1 = count(QStringLiteral("select id from cm_Product where Name = 'P1'"));
    // the line as it comes, then edited to have a discount and the tax
    bool taxed = false;
    QString shownWithTax;
    ModalDriver driver(logIn);
    driver.onOther = [&](QWidget* window) {
        // The line begins with the choice of a product; P1 is located by its id rather than by its
        // place in the list.
        if (auto* picker = qobject_cast<TfrmSelectProducts*>(window)) {
            picker->SectionFrame()->Data()->LocateId(p1);
            picker->SectionFrame()->btnOk()->click();
        } else if (auto* line = qobject_cast<TfrmProductsInEdit*>(window)) {
            // The flag is set at the end of the first pass, so this one handler enters a quantity
            // the first time and a discount with the tax the second.
            if (taxed) {
                QTest::mouseClick(line->edtDiscountAmount, Qt::LeftButton);
                // The old text is selected so that the typed digits replace it instead of being
                // added to it.
                line->edtDiscountAmount->selectAll();
                QTest::keyClicks(line->edtDiscountAmount, QStringLiteral("100"));
                line->edtTax_id->setFocus();
                // Steps down until the box reads VAT. The bound of five keeps a missing tax from
                // looping without end; the stored tax would then differ from the expected one.
                for (int i = 0; i < 5 && line->edtTax_id->currentText() != QLatin1String("VAT"); ++i)
                    QTest::keyClick(line->edtTax_id, Qt::Key_Down);
            } else {
                QTest::mouseClick(line->edtQuantity, Qt::LeftButton);
                line->edtQuantity->selectAll();
                QTest::keyClicks(line->edtQuantity, QStringLiteral("3"));
            }
            // Read before OK, while the editor is still open.
            shownWithTax = line->edtAmountWithTax->text();
            QTest::mouseClick(line->btnOK(), Qt::LeftButton);
        } else if (auto* dialog = qobject_cast<QDialog*>(window)) {
            dialog->reject();
        }
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    frmMain->sectionButton(QStringLiteral("bSales"))->trigger();
    auto* sales = qobject_cast<TfmSales*>(frmMain->CurrentSection());
    ASSERT_NE(sales, nullptr);
    TDetailsPanel* pages = sales->DetailsPanel();
    // The page is brought to the front first, because its buttons are clicked with the mouse
    // further down.
    sales->pcDetail()->setActivePage(pages->Page(QStringLiteral("tsProductInSale")));
    auto* lines = dynamic_cast<TfmProductsIn*>(pages->Content(QStringLiteral("tsProductInSale")));
    ASSERT_NE(lines, nullptr);

    // The amount comes from the unrounded sum, not from the rounded price: 3 x 333.33 = 999.99,
    // times 1.5 = 1499.985, stored as 1499.99, whereas 3 x 500.00 would give 1500.00. With the
    // discount 1399.99 remain; the tax is 279.998 + 0.50 = 280.498, stored as 280.50, and together
    // they make 1680.49.
    struct Expected
    {
        const char* name;
        double discount, amount, tax, withTax;
    };
    // 1499.985 is 1499.99 to the cent; the tax is 20 % of 1399.99 plus 0.50
    const Expected expected[] = {
        {"plain", 0, 1499.99, 0, 1499.99},
        {"discount and tax", 100, 1399.99, 280.50, 1680.49},
    };
    for (const Expected& line : expected) {
        SCOPED_TRACE(line.name);
        // The first pass adds the line, the second edits that same line.
        QTest::mouseClick(taxed ? lines->btnEdit() : lines->btnAdd(), Qt::LeftButton);
        EXPECT_FALSE(shownWithTax.isEmpty()) << "the editor shows the amount with tax";
        // A fresh query per pass reads what the editor has just stored, not the values the window
        // holds.
        QSqlQuery stored(m_db.connection().database());
        ASSERT_TRUE(stored.exec(QStringLiteral("select Quantity, PriceInCurrency, CurrencyRate, Price, AmountInCurrency, "
                                               "DiscountAmount, Amount, TaxAmount, AmountWithTax from cm_ProductInSale")));
        ASSERT_TRUE(stored.next()) << driver.messages.join(u'\n').toStdString();
        EXPECT_DOUBLE_EQ(stored.value(0).toDouble(), 3);
        EXPECT_DOUBLE_EQ(stored.value(1).toDouble(), 333.33);
        EXPECT_DOUBLE_EQ(stored.value(2).toDouble(), 1.5);
        EXPECT_DOUBLE_EQ(stored.value(3).toDouble(), 500.00);
        EXPECT_DOUBLE_EQ(stored.value(4).toDouble(), 999.99);
        for (int column = 5; column <= 8; ++column)
            EXPECT_FALSE(stored.value(column).isNull()) << "column " << column << " is stored";
        EXPECT_DOUBLE_EQ(stored.value(5).toDouble(), line.discount);
        EXPECT_DOUBLE_EQ(stored.value(6).toDouble(), line.amount);
        EXPECT_DOUBLE_EQ(stored.value(7).toDouble(), line.tax);
        EXPECT_DOUBLE_EQ(stored.value(8).toDouble(), line.withTax);
        // A second row would mean that the edit had inserted a new line instead of changing the
        // first.
        EXPECT_FALSE(stored.next()) << "one line";
        // Switches both the handler and the button above to the editing pass.
        taxed = true;
    }
    // Neither pass may bring up a message box; the driver would have kept its text.
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
}

// Enters quantity 3 by keyboard and picks the tax from the dropped list by mouse, then reads the
// editor before OK is pressed. Focus need not leave the tax box in between, which is where a
// calculation tied to leaving a field would come too late.
TEST_P(WorkingDay, ATaxChosenWithTheMouseRecalculatesTheProductLineBeforeOK)
{
    exec(QStringLiteral("insert into cm_Product (Name, Price) values ('P1', 100)"));
    exec(QStringLiteral("insert into cm_Tax (Name, PercentAmount, FixedAmount) values ('VAT', 20, 0.5)"));
    addTodaysDeal();
    const qint64 p1 = count(QStringLiteral("select id from cm_Product where Name = 'P1'"));
    // what the line shows and holds right after the tax was chosen
    QString shownTax, shownWithTax;
    // The text shown and the value in the record are kept apart, as one could be recalculated
    // without the other.
    QVariant heldTax, heldWithTax;
    ModalDriver driver(logIn);
    driver.onOther = [&](QWidget* window) {
        if (auto* picker = qobject_cast<TfrmSelectProducts*>(window)) {
            picker->SectionFrame()->Data()->LocateId(p1);
            picker->SectionFrame()->btnOk()->click();
        } else if (auto* line = qobject_cast<TfrmProductsInEdit*>(window)) {
            QTest::mouseClick(line->edtQuantity, Qt::LeftButton);
            QTest::keyClick(line->edtQuantity, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(line->edtQuantity, QStringLiteral("3"));
            // the tax's list dropped down with the mouse, its row clicked
            QComboBox* tax = line->edtTax_id;
            QTest::mouseClick(tax, Qt::LeftButton);
            const int vat = tax->findText(QStringLiteral("VAT"));
            // If the list did not drop down or has no VAT row, no row is clicked and the amounts
            // checked at the end reveal it.
            if (tax->view()->isVisible() && vat >= 0) {
                // The row's rectangle is given in the viewport's coordinates, so the mouse events
                // go to the viewport and not to the view.
                const QRect row = tax->view()->visualRect(tax->model()->index(vat, 0));
                QTest::mouseMove(tax->view()->viewport(), row.center());
                QTest::mouseClick(tax->view()->viewport(), Qt::LeftButton, {}, row.center());
            }
            // Everything is collected before OK, since a calculation done while saving would hide
            // one missing after the choice.
            DataSet* data = line->MainDataSet();
            shownTax = line->edtTaxAmount->text();
            shownWithTax = line->edtAmountWithTax->text();
            heldTax = data->fieldByName(QStringLiteral("TaxAmount")).value();
            heldWithTax = data->fieldByName(QStringLiteral("AmountWithTax")).value();
            QTest::mouseClick(line->btnOK(), Qt::LeftButton);
        } else if (auto* dialog = qobject_cast<QDialog*>(window)) {
            dialog->reject();
        }
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    frmMain->sectionButton(QStringLiteral("bSales"))->trigger();
    auto* sales = qobject_cast<TfmSales*>(frmMain->CurrentSection());
    ASSERT_NE(sales, nullptr);
    TDetailsPanel* pages = sales->DetailsPanel();
    sales->pcDetail()->setActivePage(pages->Page(QStringLiteral("tsProductInSale")));
    auto* lines = dynamic_cast<TfmProductsIn*>(pages->Content(QStringLiteral("tsProductInSale")));
    ASSERT_NE(lines, nullptr);
    QTest::mouseClick(lines->btnAdd(), Qt::LeftButton);

    // 3 x 100 = 300; the tax is 20 % of it plus 0.50
    EXPECT_DOUBLE_EQ(heldTax.toDouble(), 60.5);
    // The sum with tax: 300 + 60.5 = 360.5.
    EXPECT_DOUBLE_EQ(heldWithTax.toDouble(), 360.5);
    // The editor writes amounts with two decimals and the locale's separator, so 60.5 is expected
    // as 60.50 or 60,50.
    EXPECT_EQ(shownTax, QLocale().toString(60.5, 'f', 2));
    EXPECT_EQ(shownWithTax, QLocale().toString(360.5, 'f', 2));
    // The same two amounts once more, now as OK stored them.
    QSqlQuery stored(m_db.connection().database());
    ASSERT_TRUE(stored.exec(QStringLiteral("select TaxAmount, AmountWithTax from cm_ProductInSale")));
    ASSERT_TRUE(stored.next()) << driver.messages.join(u'\n').toStdString();
    EXPECT_DOUBLE_EQ(stored.value(0).toDouble(), 60.5);
    EXPECT_DOUBLE_EQ(stored.value(1).toDouble(), 360.5);
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
}

// Runs the command twice over three lines, of which one has every amount. The first question is
// answered No and must change nothing, the second Yes and must replace the project's sums.
TEST_P(WorkingDay, TheSumByThePlanNamesALineWithoutAnAmountAndAsksFirst)
{
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // The project starts with figures of its own, 1000.30 and a discount of 15 percent, which
    // differ from the lines' sums; so it shows whether they were kept or replaced.
    exec(QStringLiteral("insert into cm_Sale (Name, SaleType_id, StartDate, CloseByDate, CurrencyRate, "
                        "AmountInCurrency, Amount, DiscountPercent) select 'Deal', min(id), '%1 00:00:00', "
                        "'%1 00:00:00', 1, 1000.30, 1000.30, 15 from cm_SaleType")
             .arg(today));
    grantAll("cm_admSaleRight", "cm_Sale");
    // a line with every amount (as its editor's script writes them), one
    // without any, and one written before lines carried their tax
    exec(QStringLiteral("insert into cm_ProductInSale (Sale_id, ProductName, Quantity, PriceInCurrency, Currency_id, "
                        "CurrencyRate, Amount, AmountInCurrency, DiscountAmount, TaxAmount, AmountWithTax) select s.id, "
                        "'Counted', 3, 333.33, c.id, 1, 999.99, 999.99, 0, 0, 999.99 from cm_Sale s, cm_Currency c"));
    // This line has a quantity and a price but no amount at all, so the question has to name it.
    exec(QStringLiteral("insert into cm_ProductInSale (Sale_id, ProductName, Quantity, PriceInCurrency, Currency_id, "
                        "CurrencyRate) select s.id, 'P1', 3, 333.33, c.id, 1 from cm_Sale s, cm_Currency c"));
    // This one has its amount but neither discount nor tax, and so counts as incomplete as well.
    exec(QStringLiteral("insert into cm_ProductInSale (Sale_id, ProductName, Quantity, PriceInCurrency, Currency_id, "
                        "CurrencyRate, Amount, AmountInCurrency) select s.id, 'Untaxed', 1, 5, c.id, 1, 5, 5 from "
                        "cm_Sale s, cm_Currency c"));
    // The answers in the order they are given. The queue outlives a single command, so the second
    // run finds Yes at its head.
    QList<TMsgDlgBtn> answers{mbNo, mbYes};
    ModalDriver driver(logIn);
    driver.onMessage = [&](TMessageFormEx& box) {
        // A box without the button that is next in turn, or one that comes when the queue is
        // empty, is left to its default button. The summary after Yes is answered that way.
        if (answers.isEmpty() || !box.button(answers.first()))
            return false;
        // The answer is taken off the queue before the click, so a box opened by the click already
        // meets the next one.
        box.button(answers.takeFirst())->click();
        return true;
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    frmMain->sectionButton(QStringLiteral("bSales"))->trigger();
    auto* sales = qobject_cast<TfmSales*>(frmMain->CurrentSection());
    ASSERT_NE(sales, nullptr);
    // Amounts are compared as whole cents, which avoids comparing fractions: 1000.30 reads as
    // 100030. No project is named, as the table holds just one.
    const auto cents = [&](const char* column) {
        return count(QStringLiteral("select cast(round(%1 * 100) as integer) from cm_Sale").arg(QLatin1String(column)));
    };

    // No: the project keeps its figures
    click(*sales, QStringLiteral("SUMBYPLAN"));
    // One question and no summary yet, since the answer was No.
    ASSERT_EQ(driver.messages.size(), 1) << driver.messages.join(u'\n').toStdString();
    // The names are looked for with their quotes, as the question prints them; the complete line
    // must not be mentioned.
    EXPECT_THAT(driver.messages[0].toStdString(), ::testing::HasSubstr("\"P1\""));
    EXPECT_THAT(driver.messages[0].toStdString(), ::testing::HasSubstr("\"Untaxed\""));
    EXPECT_THAT(driver.messages[0].toStdString(), ::testing::Not(::testing::HasSubstr("Counted")));
    EXPECT_EQ(cents("Amount"), 100030);
    // Yes: the sums of the lines that have every amount, never a 0 for what
    // a line lacks, and the summary
    click(*sales, QStringLiteral("SUMBYPLAN"));
    // The driver's list goes on growing: the first question, the same question again, and the
    // summary make three.
    EXPECT_EQ(driver.messages.size(), 3) << driver.messages.join(u'\n').toStdString();
    // The 5.00 of the Untaxed line stays out: with it the sum would be 1004.99, or 100499 cents.
    EXPECT_EQ(cents("Amount"), 99999);
    EXPECT_EQ(cents("AmountInCurrency"), 99999);
    EXPECT_EQ(cents("TaxAmount"), 0);
    EXPECT_EQ(cents("AmountWithTax"), 99999);
    // The sum of the lines' discounts, not 15 percent of the amount.
    EXPECT_EQ(cents("DiscountAmount"), 0);
}

TEST_P(WorkingDay, AProjectMadeForACompanyShowsTheCompanyInTheProjectsList)
{
    exec(QStringLiteral("insert into cm_Company (Name) values ('Volga Ltd')"));
    // Gives the administrator rights to the company, on which the command is run.
    grantAll("cm_admCompanyRight", "cm_Company");
    ModalDriver driver(logIn);
    driver.onOther = [&](QWidget* window) {
        // Fills in what the dialog needs to close with OK: a name and a type. A type that is
        // already preset is kept.
        if (auto* sale = qobject_cast<TfrmSaleEdit*>(window)) {
            QTest::keyClicks(sale->edtName, QStringLiteral("First deal"));
            auto* type = sale->findChild<QComboBox*>(QStringLiteral("edtSubjectType"));
            if (type && type->currentIndex() < 0) {
                type->setFocus();
                QTest::keyClick(type, Qt::Key_Down);
            }
            sale->btnOK()->click();
        } else if (auto* dialog = qobject_cast<QDialog*>(window)) {
            dialog->reject();
        }
    };
    // both questions (build the Projects section, go to the project) are answered Yes
    driver.onMessage = answerYes;
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    frmMain->sectionButton(QStringLiteral("bCompany"))->trigger();
    auto* companies = qobject_cast<TfmInnerTemplate*>(frmMain->CurrentSection());
    ASSERT_NE(companies, nullptr);
    // The command runs with Volga Ltd, the only company, as the current one. Its questions and the
    // project's dialog are answered by the driver before the click returns.
    click(*companies, QStringLiteral("NEWSALE"));
    // The join counts the project only if its Company_id leads to Volga Ltd; a project stored
    // without a company gives 0.
    ASSERT_EQ(count(QStringLiteral("select count(*) from cm_Sale s join cm_Company c on c.id = s.Company_id where "
                                   "c.Name = 'Volga Ltd'")),
              1)
        << driver.messages.join(u'\n').toStdString();
    frmMain->sectionButton(QStringLiteral("bSales"))->trigger();
    auto* sales = qobject_cast<TfmSales*>(frmMain->CurrentSection());
    ASSERT_NE(sales, nullptr);
    // Puts the data on the new project, because the cell below is read from the grid's current
    // row.
    ASSERT_TRUE(dmSales->cdSale().locate(QStringLiteral("Name"), QStringLiteral("First deal")));
    // the cell the user reads
    DataGrid* grid = sales->grdData();
    const QAbstractItemModel* model = grid->view()->model();
    QString shown;
    // The column is found by its translated heading, so the test depends neither on the language
    // nor on the order of the columns. Without such a column the text stays empty and the check
    // fails.
    for (int column = 0; column < model->columnCount(); ++column)
        if (model->headerData(column, Qt::Horizontal).toString() == TranslateText(QStringLiteral("Company")))
            shown = model->index(grid->view()->currentIndex().row(), column).data().toString();
    EXPECT_EQ(shown, QStringLiteral("Volga Ltd"));
}

// One new document serves both questions. Its dialog is taken through the document types while the
// states offered are written down, then it is saved, and the stored row shows whether the
// project's company came along.
TEST_P(WorkingDay, DocumentStatesFollowTheTypeAndADocumentOfAProjectTakesItsCompany)
{
    addTodaysDeal();
    QMap<QString, QStringList> statesByType;
    ModalDriver driver(logIn);
    driver.onOther = [&](QWidget* window) {
        auto* document = qobject_cast<TfrmDocumentEdit*>(window);
        if (!document) {
            if (auto* dialog = qobject_cast<QDialog*>(window))
                dialog->reject();
            return;
        }
        QComboBox* type = document->edDocumentType();
        // Each type is reached with a key press from the row before it: for row 0 the choice is
        // first cleared to -1, for row 2 it is set to 1, and Down does the rest. This makes the
        // choice a user's one, as setCurrentIndex by itself does not emit the activated signal.
        for (int i = 0; i < type->count(); ++i) {
            type->setFocus();
            type->setCurrentIndex(i == 0 ? -1 : i - 1);
            QTest::keyClick(type, Qt::Key_Down);
            QStringList states;
            for (int s = 0; s < document->edState->count(); ++s)
                states << document->edState->itemText(s);
            // Kept under the type's name as shown, which is also the key of the list read from the
            // database.
            statesByType[type->currentText()] = states;
        }
        // The last type of the walk is still chosen here, and the document is saved with it.
        QTest::keyClicks(document->edName, QStringLiteral("Offer for Volga"));
        document->btnOK()->click();
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    frmMain->sectionButton(QStringLiteral("bSales"))->trigger();
    auto* sales = qobject_cast<TfmSales*>(frmMain->CurrentSection());
    ASSERT_NE(sales, nullptr);
    click(*sales, QStringLiteral("NEWDOCUMENT"));
    // Three types were walked. This also shows that the document's dialog came up at all.
    ASSERT_EQ(statesByType.size(), 3) << driver.messages.join(u'\n').toStdString();
    QSqlQuery states(m_db.connection().database());
    ASSERT_TRUE(states.exec(QStringLiteral("select t.Name, s.Name from cm_DocumentState s join cm_DocumentType t on "
                                           "t.id = s.DocumentType_id order by s.id")));
    QMap<QString, QStringList> stored;
    // Collects the states the database holds for a type, to be set against those the dialog
    // offered.
    while (states.next())
        stored[states.value(0).toString()] << states.value(1).toString();
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        // value() gives an empty list for a type the dialog did not offer, so such a type fails
        // the comparison below.
        QStringList offered = statesByType.value(it.key());
        QStringList expected = it.value();
        // Both lists are sorted, as it matters here which states are offered and not in what
        // order.
        offered.sort();
        expected.sort();
        EXPECT_EQ(offered, expected);
    }
    // Demands both links at once: the document belongs to the project, and its company is the one
    // the project has.
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_Document d join cm_Company c on c.id = d.Company_id where "
                                   "d.Name = 'Offer for Volga' and c.Name = 'Volga Ltd' and d.Sale_id is not null")),
              1)
        << driver.messages.join(u'\n').toStdString();
}

// Exports the Bill to a file, deletes it and imports it twice: on the root group, where a message
// must explain the refusal, and in the first ordinary group, where the report must arrive.
TEST_P(WorkingDay, AReportIsImportedIntoTheFirstGroupAndTheRootSaysWhyNot)
{
    ModalDriver driver(logIn);
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    frmMain->sectionButton(QStringLiteral("bReport"))->trigger();
    auto* reports = qobject_cast<TfmReport*>(frmMain->CurrentSection());
    ASSERT_NE(reports, nullptr);
    const QString file = m_appDir.filePath(QStringLiteral("bill.rtp"));
    // Stands in for the file dialog. It returns the same path whether asked for a file to write or
    // to read, so the import reads what the export wrote.
    TfmReport::SetFileChooser([&](bool, const QString&) { return file; });
    // The export takes the current report, so the list is put on the Bill first.
    ASSERT_TRUE(dmReport->cdReport.locate(QStringLiteral("Code"), QStringLiteral("RPT_SALE_BILL")));
    click(*reports, QStringLiteral("EXPORT"));
    // With the row deleted, a report of this code found later can only have come from the import.
    exec(QStringLiteral("delete from cm_Report where Code = 'RPT_SALE_BILL'"));

    ASSERT_TRUE(reports->tlReportGroup()->locateKey(count(QStringLiteral("select id from cm_ReportGroup where IsRoot = 1"))));
    click(*reports, QStringLiteral("IMPORT"));
    // The whole list is compared: one message from the import, and none from the export before it.
    EXPECT_EQ(driver.messages, QStringList{TranslateText(QStringLiteral("msgImportReportIntoGroup"))});
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_Report where Code = 'RPT_SALE_BILL'")), 0);

    // count() returns the first value of the result, so here it fetches the id of a group that is
    // not the root.
    const qint64 first = count(QStringLiteral("select id from cm_ReportGroup where IsRoot = 0"));
    ASSERT_GT(first, 0) << "a new database has a first report group";
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_ReportGroup where id = %1 and Name = '%2'")
                        .arg(first)
                        .arg(text("General reports", "Общие отчёты"))),
              1);
    ASSERT_TRUE(reports->tlReportGroup()->locateKey(first));
    click(*reports, QStringLiteral("IMPORT"));
    // The chooser refers to the local file name, so it is taken off once the last import is done.
    TfmReport::SetFileChooser({});
    // The group is part of the condition: the report has to land in the selected group, not just
    // anywhere.
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_Report where Code = 'RPT_SALE_BILL' and ReportGroup_id = %1")
                        .arg(first)),
              1);
}

// The Bill gets two lines, a catalogue product of 999.99 and a free line of 2.5 x 40.2 = 100.50.
// The texts of the prepared report are then searched for names, amounts, unit and total in the
// database's language.
TEST_P(WorkingDay, TheBillIsPrintedFromTheProjectsPanelInTheDatabasesLanguage)
{
    addBilledProject();
    // and a free line written before lines carried their tax
    exec(QStringLiteral("insert into cm_ProductInSale (Sale_id, ProductName, Quantity, PriceInCurrency, Price, "
                        "Currency_id, CurrencyRate, Amount, AmountInCurrency) select s.id, 'Rope', 2.5, 40.2, 40.2, "
                        "c.id, 1, 100.5, 100.5 from cm_Sale s, cm_Currency c"));
    // Asked before the program starts, so the report must come with the new database itself, named
    // in its language and placed in the Projects section.
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_Report where Code = 'RPT_SALE_BILL' and Name = '%1' and "
                                   "Chapter = 3")
                        .arg(text("Bill", "Счёт"))),
              1);
    ModalDriver driver(logIn);
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    TfmReportPreview* preview = printBillFromProjects();
    ASSERT_NE(preview, nullptr) << driver.messages.join(u'\n').toStdString();
    const PreparedReport& bill = *preview->frPreview->report();
    const QString printed = reportText(bill);
    for (const QString& expected : {QStringLiteral("Deal"), QStringLiteral("Volga Ltd"), QStringLiteral("1 Quay"),
                                    QStringLiteral("Anvil"), QStringLiteral("Rope"), text("999.99", "999,99")})
        EXPECT_THAT(printed.toStdString(), ::testing::HasSubstr(expected.toStdString()));
    // the total to pay is what the lines add up to, their quantities as
    // they are and the product's unit beside its quantity
    const QStringList items = printed.split(u'|');
    // The amount is the item printed right after this label. The two asserts below make sure that
    // both exist before they are read.
    const qsizetype total = items.indexOf(text("Total to pay:", "Итого к оплате:"));
    ASSERT_GE(total, 0) << printed.toStdString();
    ASSERT_LT(total + 1, items.size());
    // Separators differ between the languages, so spaces, commas and dots are taken out before
    // comparing: 999.99 + 100.50 = 1100.49 becomes 110049 in either.
    EXPECT_EQ(QString(items[total + 1]).remove(QRegularExpression(QStringLiteral("[\\s,.\u00a0]"))),
              QStringLiteral("110049"))
        << items[total + 1].toStdString();
    // An item that is exactly "3" is the quantity of the first line. value() gives an empty text
    // if nothing follows it.
    const qsizetype quantity = items.indexOf(QStringLiteral("3"));
    ASSERT_GE(quantity, 0) << printed.toStdString();
    EXPECT_EQ(items.value(quantity + 1), text("pcs", "шт"));
    // The free line's quantity keeps its fraction and is not rounded to whole pieces.
    EXPECT_TRUE(items.contains(text("2.5", "2,5"))) << printed.toStdString();
    EXPECT_TRUE(bill.warnings.isEmpty()) << bill.warnings.join(u'\n').toStdString();
    // the preview's side column shows each of its captions whole
    ASSERT_TRUE(QTest::qWaitFor([&] { return cutSideCaptions(*preview).isEmpty(); }, 10000));
    EXPECT_TRUE(cutSideCaptions(*preview).isEmpty()) << cutSideCaptions(*preview).join(u'|').toStdString();
    if (russian()) {
        EXPECT_THAT(printed.toStdString(), ::testing::Not(::testing::HasSubstr("Total to pay")));
    }

    // run without a project (the Reports section's own run): it says so, no empty bill
    SetReportParam(QStringLiteral("Sale_id"), QVariant());
    // The parameter was emptied just before, because the print above may have left its project
    // there.
    const PreparedReport alone = PrepareReportByCode(QStringLiteral("RPT_SALE_BILL"));
    const QString empty = reportText(alone);
    EXPECT_THAT(empty.toStdString(), ::testing::HasSubstr(text("No project is selected", "Проект не выбран").toStdString()));
    EXPECT_THAT(empty.toStdString(), ::testing::Not(::testing::HasSubstr(text("Total to pay:", "Итого к оплате:").toStdString())));
}

// The preview's side column shows its captions whole in the language of the
// day whatever width the sessions before left: a session that never opened
// the preview stores no width for it (its splitter was never laid out on the
// screen), a stored width too narrow for this language's captions widens to
// them, and a wider one stays. A window made shorter, so that the view's
// commands scroll, widens the column by the scroll bar.
TEST_P(WorkingDay, ThePreviewsSideColumnFitsItsCaptionsWhateverWidthWasStoredBefore)
{
    // Seeded once: the four cases below run against the same database, with a new start of the
    // program in each.
    addBilledProject();
    const QString frame = QStringLiteral("fmReportPreview");
    const QString value = QStringLiteral("pnlActionsAreaWidth");
    // The second and fourth cases go straight to the print; in the others a session that does not
    // open the preview runs first and must leave the stored width as it was.
    const struct
    {
        const char* before;
        int stored;          // the width stored before the day; -1: none
        bool printedNothing; // a session that never opened the preview came first
        int kept;            // the column's width when the stored one stays; 0: the captions'
        bool shortened;      // the window is made short after the print
    } cases[] = {
        {"a session that printed nothing", -1, true, 0, false},
        {"a narrow width stored before", 60, false, 0, false},
        {"a wide width stored before", 300, true, 300, false},
        {"a window made short after the print", -1, false, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        // Clears what the previous case's session may have stored, so each case begins with just
        // the width it names.
        SharedRegistry().deleteKey(TStorage::defaultRoot() + u'\\' + frame);
        if (c.stored > 0)
            WriteRegistryInteger(frame, value, c.stored);
        // The block makes this a complete session: its program objects are gone at the closing
        // brace, before the stored width is read.
        if (c.printedNothing) {
            ModalDriver driver(logIn);
            TProgramObjects objects;
            ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
        }
        // Checks the case's starting point. The default of -1 stands for no stored width, so this
        // one line covers both a width that was kept and one that was not written.
        EXPECT_EQ(ReadRegistryInteger(frame, value, -1), c.stored);
        ModalDriver driver(logIn);
        TProgramObjects objects;
        ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
        TfmReportPreview* preview = printBillFromProjects();
        ASSERT_NE(preview, nullptr) << driver.messages.join(u'\n').toStdString();
        // Waits up to ten seconds for the layout to settle. The column has to be on screen as
        // well, since cutSideCaptions also measures a hidden one.
        const auto whole = [preview] {
            return QTest::qWaitFor(
                [preview] { return preview->pnlActionsArea()->isVisible() && cutSideCaptions(*preview).isEmpty(); },
                10000);
        };
        EXPECT_TRUE(whole()) << cutSideCaptions(*preview).join(u'|').toStdString();
        if (c.kept > 0) {
            // The first pane of the splitter is the side column; a stored 300 is wider than the
            // captions need and has to stay to the pixel.
            EXPECT_EQ(preview->spCommandManager()->sizes().value(0), c.kept);
        }
        if (c.shortened) {
            QScrollBar* bar = preview->pnlAditionalMain()->verticalScrollBar();
            // No scroll bar may be there yet, otherwise its appearance would not be the work of
            // the resize.
            ASSERT_FALSE(bar->isVisible());
            // Only the height changes, so a wider column is due to the scroll bar and not to a
            // different window width.
            frmMain->resize(frmMain->width(), 420);
            ASSERT_TRUE(QTest::qWaitFor([bar] { return bar->isVisible(); }, 10000));
            // Measured against the narrower viewport now, so a column that had kept its width
            // under the bar would show cut captions.
            EXPECT_TRUE(whole()) << cutSideCaptions(*preview).join(u'|').toStdString();
        }
    }
}

// Takes the template out of the documentation, stores it as a report of the Companies section and
// prints it from that section's panel. A change to the guide's example is thereby tested along
// with the program.
TEST_P(WorkingDay, TheWorkedExampleOfTheTemplateGuideRunsFromTheCompaniesSection)
{
    // the example exactly as the guide prints it, placed where it says
    QFile guide(SourcePath(QStringLiteral("docs/report-templates.md")));
    ASSERT_TRUE(guide.open(QIODevice::ReadOnly));
    const QString doc = QString::fromUtf8(guide.readAll());
    const qsizetype section = doc.indexOf(QStringLiteral("## A worked example"));
    ASSERT_GE(section, 0);
    // The search starts at the heading, so an earlier example in the guide is not picked up. The
    // opening mark with its line end is 7 characters long, which is the 7 in the lines below.
    const qsizetype from = doc.indexOf(QStringLiteral("```xml\n"), section);
    const qsizetype to = doc.indexOf(QStringLiteral("```"), from + 7);
    // A heading without an example after it leaves -1 here and stops the test before anything is
    // cut out.
    ASSERT_TRUE(from > 0 && to > from);
    // With the mark at 100 and the closing one at 150, the body starts at 107 and is 43 characters
    // long.
    const QString body = doc.mid(from + 7, to - from - 7);
    exec(QStringLiteral("insert into cm_City (Name, Country_id) select 'Kazan', min(id) from cm_Country"));
    // One company has a city and a contact, the other has neither, so the printed text tells which
    // of them was current.
    exec(QStringLiteral("insert into cm_Company (Name, City_id) select 'Volga Ltd', min(id) from cm_City"));
    exec(QStringLiteral("insert into cm_Company (Name) values ('Oka Trading')"));
    exec(QStringLiteral("insert into cm_Contact (Name, Company_id) select 'Ivanov', id from cm_Company where Name = "
                        "'Volga Ltd'"));
    grantAll("cm_admCompanyRight", "cm_Company");
    // The template is bound as a value, because its quotes would otherwise end the SQL text.
    QSqlQuery insert(m_db.connection().database());
    insert.prepare(QStringLiteral("insert into cm_Report (Name, Code, Body, ReportGroup_id, Chapter, NeedFilterForm, "
                                  "IsInternal) select 'Companies by city', 'GUIDE', :Body, id, 1, 0, 0 from "
                                  "cm_ReportGroup where IsRoot = 1"));
    insert.bindValue(QStringLiteral(":Body"), body);
    ASSERT_TRUE(insert.exec()) << insert.lastError().text().toStdString();
    ModalDriver driver(logIn);
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    frmMain->sectionButton(QStringLiteral("bCompany"))->trigger();
    QWidget* companies = frmMain->CurrentSection();
    ASSERT_NE(companies, nullptr);
    TfmReportPreview* preview = printFromPanel(*companies, QStringLiteral("Companies by city"));
    ASSERT_NE(preview, nullptr) << driver.messages.join(u'\n').toStdString();
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
    // the section's current company, by its city, with its contact
    const QString printed = reportText(*preview->frPreview->report());
    const QStringList items = printed.split(u'|');
    // Exactly one of the two may appear: Kazan stands for Volga Ltd, the other name for itself.
    // Both would mean the report ran over the whole list, neither that it printed no company.
    EXPECT_TRUE(items.contains(QStringLiteral("Kazan")) != items.contains(QStringLiteral("Oka Trading")))
        << "one company, the current one: " << printed.toStdString();
    EXPECT_THAT(printed.toStdString(), ::testing::HasSubstr("1 companies"));
}

// Compares the name in four places: the section's button, the list of sections for reports, the
// command that creates a project and the dictionary of its types. Each may take its text from a
// different translation entry.
TEST_P(WorkingDay, TheProjectsSectionHasOneNameEverywhere)
{
    ModalDriver driver(logIn);
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    const QString name = text("Projects", "Проекты");
    // The ampersand marks the shortcut letter and is not part of the name; the captions below are
    // stripped of it too.
    EXPECT_EQ(frmMain->sectionButton(QStringLiteral("bSales"))->text().remove(u'&'), name);
    // the section a report is placed in, as the Reports list and the report's editor name it
    TListItems chapters;
    FillReportSectionList(chapters, nullptr, sectionKinds({0, 1}));
    // Sections are told apart by number in this list; 3 is also the Chapter under which the Bill
    // is stored.
    const auto projects = std::find_if(chapters.cbegin(), chapters.cend(), [](const TListItem& i) { return i.Object == 3; });
    ASSERT_NE(projects, chapters.cend());
    EXPECT_EQ(projects->Text, name);
    // the command that makes one, and the dictionaries of the main menu
    for (const auto& [command, caption] :
         {std::pair{"Create Opportunity", text("Create Project", "Создать проект")},
          std::pair{"Opportunity types", text("Project types", "Типы проектов")}}) {
        // An action is found either by its object name or by its translated text, as the place it
        // is used in decides which of the two carries the command.
        QStringList shown;
        for (QAction* action : frmMain->findChildren<QAction*>())
            if (action->objectName() == QLatin1String(command) || action->text() == TranslateText(QLatin1String(command)))
                shown << action->text().remove(u'&');
        // Without a find the loop below would check nothing and pass.
        EXPECT_FALSE(shown.isEmpty()) << command;
        for (const QString& s : shown)
            EXPECT_EQ(s, caption) << command;
    }
}

// Draws two documents, one in a white state and one in a navy state, each plain and selected, and
// checks the colours the grid would paint with.
TEST_P(WorkingDay, AWhiteStateIsDrawnReadableAndTheSelectionKeepsItsOwnText)
{
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // Whitens every state first. The navy update further down changes one of them afterwards; in
    // the other order it would be overwritten.
    exec(QStringLiteral("update cm_DocumentState set Color = 16777215"));
    exec(QStringLiteral("insert into cm_Document (Name, DocumentType_id, DocumentState_id, DocumentDate) select "
                        "'Pale', DocumentType_id, id, '%1 00:00:00' from cm_DocumentState where IsStart = 1 and "
                        "DocumentType_id = 1")
             .arg(today));
    // The document refers to the finish state by id, so the colour given to that state below
    // applies to it although it is set later.
    exec(QStringLiteral("insert into cm_Document (Name, DocumentType_id, DocumentState_id, DocumentDate) select "
                        "'Navy', DocumentType_id, id, '%1 00:00:00' from cm_DocumentState where IsFinish = 1 and "
                        "DocumentType_id = 1")
             .arg(today));
    // The stored number carries blue in its high byte: 8388608 is 128 x 65536, which the grid is
    // expected to draw as QColor(0, 0, 128).
    exec(QStringLiteral("update cm_DocumentState set Color = 8388608 where IsFinish = 1 and DocumentType_id = 1"));
    grantAll("cm_AdmDocumentRight", "cm_Document");
    ModalDriver driver(logIn);
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    frmMain->sectionButton(QStringLiteral("bDocuments"))->trigger();
    auto* documents = qobject_cast<TfmDocument*>(frmMain->CurrentSection());
    ASSERT_NE(documents, nullptr);
    DataGrid& grid = documents->GetDocumentData().GetGrid();
    const QAbstractItemModel* model = grid.view()->model();
    // Both documents have to be listed: they are dated today and have their rights rows.
    ASSERT_EQ(model->rowCount(), 2) << driver.messages.join(u'\n').toStdString();
    const QColor navy = QColor(0, 0, 128);
    QStringList seen;
    for (int row = 0; row < model->rowCount(); ++row) {
        for (const bool selected : {false, true}) {
            const GridCellStyle style = grid.cellStyle(model->index(row, 0), selected);
            // The name is read through the source row that came with the style, so the check does
            // not rely on the order in which the grid shows the documents.
            const QString name = grid.valueAt(style.sourceRow, QStringLiteral("Name")).toString();
            SCOPED_TRACE(name.toStdString() + (selected ? " selected" : ""));
            seen << name;
            // Identical colours have a contrast of 1, so white text on a white row fails by far; 3
            // is the least accepted here, selected or not.
            EXPECT_GE(contrastRatio(style.textColor, style.background), 3.0)
                << style.textColor.name().toStdString() << " on " << style.background.name().toStdString();
            // the state's colour where it reads well, the selection's own text on the bar
            if (name == QLatin1String("Navy")) {
                // Works both ways: unselected, the text must be navy; selected, it must not be.
                EXPECT_EQ(style.textColor == navy, !selected) << style.textColor.name().toStdString();
            }
        }
    }
    // Twice per name, once plain and once selected. This also proves that the Navy branch above
    // was reached.
    EXPECT_EQ(seen.count(QStringLiteral("Navy")), 2);
    EXPECT_EQ(seen.count(QStringLiteral("Pale")), 2);
}

// A document added on a company's Документы tab: the tab's buttons follow
// the new row at once, and the Documents section, read before, lists it when
// the user comes back to it.
TEST_P(WorkingDay, ADocumentAddedOnACompanysTabIsWorkedOnAtOnceAndListedInTheDocumentsSection)
{
    exec(QStringLiteral("insert into cm_Company (Name) values ('Volga Ltd')"));
    grantAll("cm_admCompanyRight", "cm_Company");
    ModalDriver driver(logIn);
    driver.onOther = [&](QWidget* window) {
        // Gives the document a name and, if none is preset, the first type, then saves it.
        if (auto* document = qobject_cast<TfrmDocumentEdit*>(window)) {
            QTest::keyClicks(document->edName, QStringLiteral("Offer for Volga"));
            QComboBox* type = document->edDocumentType();
            if (type->currentIndex() < 0) {
                type->setFocus();
                QTest::keyClick(type, Qt::Key_Down);
            }
            QTest::mouseClick(document->btnOK(), Qt::LeftButton);
        } else if (auto* dialog = qobject_cast<QDialog*>(window)) {
            dialog->reject();
        }
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    // The Documents section is opened while it is still empty, so that its list has been read
    // before the document exists.
    frmMain->sectionButton(QStringLiteral("bDocuments"))->trigger();
    auto* documents = qobject_cast<TfmDocument*>(frmMain->CurrentSection());
    ASSERT_NE(documents, nullptr);
    // The same model is asked again at the end, which shows whether the list already open was
    // brought up to date.
    const QAbstractItemModel* listed = documents->GetDocumentData().GetGrid().view()->model();
    EXPECT_EQ(listed->rowCount(), 0);

    frmMain->sectionButton(QStringLiteral("bCompany"))->trigger();
    auto* companies = qobject_cast<TfmInnerTemplate*>(frmMain->CurrentSection());
    ASSERT_NE(companies, nullptr);
    ASSERT_NE(companies->DetailsPanel(), nullptr);
    TWebTabSheet* sheet = companies->DetailsPanel()->Page(QStringLiteral("tsDocument"));
    ASSERT_NE(sheet, nullptr);
    companies->pcDetail()->setActivePage(sheet);
    // Searched inside the sheet and not in the whole section, which may hold other lists of this
    // kind.
    auto* tab = sheet->findChild<TfmSectionData*>();
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(tab->isVisible());
    EXPECT_FALSE(tab->btnEditItem().isEnabled()) << "an empty list has nothing to edit";
    ASSERT_TRUE(tab->btnAddItem().isEnabled());
    // The dialog is answered and closed before this returns, so the buttons are judged without any
    // further event being waited for.
    QTest::mouseClick(&tab->btnAddItem(), Qt::LeftButton);
    ASSERT_EQ(count(QStringLiteral("select count(*) from cm_Document where Name = 'Offer for Volga'")), 1)
        << driver.messages.join(u'\n').toStdString();
    EXPECT_EQ(tab->GetGrid().view()->model()->rowCount(), 1);
    EXPECT_TRUE(tab->btnCopyItem().isEnabled());
    EXPECT_TRUE(tab->btnEditItem().isEnabled());
    EXPECT_TRUE(tab->btnDeleteItem().isEnabled());

    frmMain->sectionButton(QStringLiteral("bDocuments"))->trigger();
    // The section must be the very object opened before; a newly built one would list the document
    // without any refresh.
    ASSERT_EQ(frmMain->CurrentSection(), documents);
    ASSERT_EQ(listed->rowCount(), 1) << "no refresh button pressed";
    EXPECT_EQ(documents->GetDocumentData().GetGrid().valueAt(0, QStringLiteral("Name")).toString(),
              QStringLiteral("Offer for Volga"));
}

// The filter panel's «Щелкните здесь, чтобы добавить условие» adds a
// condition in every section of a new database that has the panel, and
// Apply is offered only once there is a condition to apply (or one applied
// to take away).
TEST_P(WorkingDay, EveryFilterPanelsLinkAddsACondition)
{
    ModalDriver driver(logIn);
    driver.onOther = [](QWidget* window) {
        dismissWindow(window);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    QStringList panels;
    QStringList deadLinks;
    // Faults are gathered with the section's button instead of stopping the walk, so one run
    // reports them for all the sections visited.
    QStringList applyOffered; // Apply enabled with nothing to apply, and when
    for (const QString& button : sectionOpenerButtons()) {
        frmMain->sectionButton(button)->trigger();
        QWidget* section = frmMain->CurrentSection();
        if (!section)
            continue;
        for (FilterBox* filters : section->findChildren<FilterBox*>()) {
            auto* link = filters->findChild<QLabel*>(QStringLiteral("addLink"));
            // Filter boxes that are hidden, or whose link is, cannot be clicked by a user and are
            // passed over.
            if (!link || !filters->isVisible() || !link->isVisible())
                continue;
            panels << button;
            TfmSectionFilterTemplate* panel = nullptr;
            // Climbs from the box through its parents to the panel that owns the Apply and Clear
            // buttons.
            for (QWidget* w = filters; w && !panel; w = w->parentWidget())
                panel = qobject_cast<TfmSectionFilterTemplate*>(w);
            if (!panel) {
                deadLinks << button + QStringLiteral(": a filter box outside a filter panel");
                continue;
            }
            QPushButton& apply = panel->btnApply();
            // Nothing has been entered yet, so an enabled Apply is noted as a fault of the freshly
            // opened panel.
            if (apply.isEnabled())
                applyOffered << button + QStringLiteral(": opened");
            const int before = filters->model().count();
            // on the link's first letters, as the user clicks it
            const QPoint at(link->contentsRect().left() + 4,
                            link->contentsRect().top() + std::min(link->height() / 2, link->fontMetrics().height() / 2 + 1));
            QTest::mouseClick(link, Qt::LeftButton, {}, at);
            // Exactly one more condition: a dead link adds none, and a click handled twice would
            // add two.
            if (filters->model().count() != before + 1)
                deadLinks << button + QStringLiteral(": ") + link->text();
            EXPECT_TRUE(apply.isEnabled()) << button.toStdString() << ": a condition added, Apply not offered";
            // the condition applied, then taken away with Clear: nothing left to apply either time
            QTest::mouseClick(&apply, Qt::LeftButton);
            // The condition is in force now, and applying it a second time would change nothing.
            if (apply.isEnabled())
                applyOffered << button + QStringLiteral(": applied");
            QTest::mouseClick(&panel->btnClear(), Qt::LeftButton);
            // Clear has to leave neither a condition in the box nor an enabled Apply.
            if (apply.isEnabled() || filters->model().count() != 0)
                applyOffered << button + QStringLiteral(": cleared");
        }
    }
    // These sections must be among those walked, so that the empty fault lists below stand for
    // panels really tried.
    for (const char* button : {"bCompany", "bMarketing", "bLibrary"})
        EXPECT_TRUE(panels.contains(QLatin1String(button))) << button << " in " << panels.join(u' ').toStdString();
    EXPECT_TRUE(deadLinks.isEmpty()) << deadLinks.join(u'\n').toStdString();
    EXPECT_TRUE(applyOffered.isEmpty()) << applyOffered.join(u'\n').toStdString();
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
}

// A list the filter panel narrows to no row leaves its details panel naming
// no row: the caption said the last row shown before, in every section with
// a filter panel and a row to show.
TEST_P(WorkingDay, AListFilteredToNothingLeavesNoDetailsNamingItsLastRow)
{
    exec(QStringLiteral("insert into cm_Company (Name) values ('Volga Trading')"));
    grantAll("cm_admCompanyRight", "cm_Company");
    ModalDriver driver(logIn);
    driver.onOther = [](QWidget* window) {
        dismissWindow(window);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    // The caption the details panel is expected to carry when there is no row to name.
    const QString history = TranslateText(QStringLiteral("History"));
    QStringList walked;
    for (const QString& button : sectionOpenerButtons()) {
        SCOPED_TRACE(button.toStdString());
        frmMain->sectionButton(button)->trigger();
        QWidget* section = frmMain->CurrentSection();
        DataGrid* grid = nullptr;
        // The two kinds of section keep their caption in different places. A function hides that
        // and reads it anew at each call, which is needed because it is compared before and after
        // the filter.
        std::function<QString()> detailsCaption;
        if (auto* inner = qobject_cast<TfmInnerTemplate*>(section); inner && inner->wpDetail()) {
            grid = inner->grdData();
            detailsCaption = [inner] { return inner->wpDetail()->caption().trimmed(); };
        } else if (auto* records = qobject_cast<TfmSectionTemplate*>(section); records && records->Data()) {
            grid = &records->Data()->GetGrid();
            detailsCaption = [records] { return records->GetDetailsCaption().trimmed(); };
        }
        // A section without rows, or whose caption already names none, could not show the change
        // and is left out.
        if (!grid || !detailsCaption || grid->model()->rowCount() == 0 || detailsCaption() == history)
            continue;
        FilterBox* filters = nullptr;
        for (FilterBox* box : section->findChildren<FilterBox*>())
            if (box->isVisible())
                filters = box;
        TfmSectionFilterTemplate* panel = nullptr;
        // With no visible filter box the loop does not start and the panel stays null, so the
        // section is skipped before the box is used.
        for (QWidget* w = filters; w && !panel; w = w->parentWidget())
            panel = qobject_cast<TfmSectionFilterTemplate*>(w);
        if (!panel)
            continue;
        // a condition on the offered field, a text no row holds, applied
        auto* link = filters->findChild<QLabel*>(QStringLiteral("addLink"));
        ASSERT_NE(link, nullptr);
        QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(link->contentsRect().left() + 4, link->height() / 2));
        QLineEdit* value = nullptr;
        // Several editors may share this name; the visible one belongs to the field being offered.
        for (QLineEdit* line : filters->findChildren<QLineEdit*>(QStringLiteral("value0")))
            if (line->isVisible())
                value = line;
        if (!value) {
            // Takes away the condition that the link has just added before going on to the next
            // section.
            QTest::mouseClick(&panel->btnClear(), Qt::LeftButton);
            continue; // the offered field takes no typed text
        }
        QTest::mouseClick(value, Qt::LeftButton);
        QTest::keyClicks(value, QStringLiteral("no row holds this 7q"));
        QTest::mouseClick(&panel->btnApply(), Qt::LeftButton);
        // The list may be read again some time after the click, so up to 20 seconds are allowed.
        // The caption is looked at only once no row is left.
        ASSERT_TRUE(QTest::qWaitFor([grid] { return grid->model()->rowCount() == 0; }, 20000));
        walked << button;
        EXPECT_EQ(detailsCaption().toStdString(), history.toStdString()) << "the details name a row no longer listed";
        QTest::mouseClick(&panel->btnClear(), Qt::LeftButton);
        QTest::mouseClick(&panel->btnApply(), Qt::LeftButton);
    }
    // Both sections have a row in a new database with one company added, so a walk that skipped
    // them would have proved too little.
    for (const char* button : {"bCompany", "bContact"})
        EXPECT_TRUE(walked.contains(QLatin1String(button))) << button << " in " << walked.join(u' ').toStdString();
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
}

// The filter panel's "Refresh lookups" shows what another user added to a
// lookup among the value's choices, and the chosen value stays chosen.
TEST_P(WorkingDay, RefreshingTheFilterLookupsOffersWhatAnotherUserAddedAndKeepsTheChoice)
{
    // The first company, present before the start, is the value to be chosen; the second is added
    // later behind the program's back.
    exec(QStringLiteral("insert into cm_Company (Name) values ('Volga Trading')"));
    ModalDriver driver(logIn);
    driver.onOther = [](QWidget* window) {
        dismissWindow(window);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    frmMain->sectionButton(QStringLiteral("bContact"))->trigger();
    QWidget* section = frmMain->CurrentSection();
    ASSERT_NE(section, nullptr);
    FilterBox* filters = nullptr;
    for (FilterBox* box : section->findChildren<FilterBox*>())
        if (box->isVisible())
            filters = box;
    ASSERT_NE(filters, nullptr);
    // Looks the box up by name at the moment of the call, as the editors change with the field
    // chosen and with the refresh.
    const auto shown = [filters](const char* name) -> QComboBox* {
        for (QComboBox* box : filters->findChildren<QComboBox*>(QLatin1String(name)))
            if (box->isVisible())
                return box;
        return nullptr;
    };
    // Goes to the first row and steps down until the wanted one is current, at most as many times
    // as there are rows. The result tells whether it got there, so a missing row fails instead of
    // looping.
    const auto choose = [](QComboBox* box, const std::function<bool(int)>& wanted) {
        QTest::keyClick(box, Qt::Key_Home);
        for (int i = 0; i < box->count() && !wanted(box->currentIndex()); ++i)
            QTest::keyClick(box, Qt::Key_Down);
        return wanted(box->currentIndex());
    };
    // a condition on the field whose choices are the companies
    auto* link = filters->findChild<QLabel*>(QStringLiteral("addLink"));
    ASSERT_NE(link, nullptr);
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(link->contentsRect().left() + 4, link->height() / 2));
    // The field is recognised by its choices and not by its name: it is the one whose lookup lists
    // the seeded company. Fields without a lookup have no function to call and are skipped.
    QString companyField;
    for (const FilterField& field : filters->model().fields())
        if (field.lookupItems)
            for (const FilterLookupItem& item : field.lookupItems())
                if (item.caption == QStringLiteral("Volga Trading"))
                    companyField = field.name;
    ASSERT_FALSE(companyField.isEmpty());
    QComboBox* field = shown("field");
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(choose(field, [field, &companyField](int) { return field->currentData().toString() == companyField; }));
    // Asked for after the field was chosen, since the kind of value editor depends on the field.
    QComboBox* value = shown("value0");
    ASSERT_NE(value, nullptr);
    ASSERT_TRUE(choose(value, [value](int) { return value->currentText() == QStringLiteral("Volga Trading"); }));
    // A copy of the condition's values, to compare with after the refresh; the text alone would
    // not show a changed key behind it.
    const QVariantList chosen = filters->model().at(0).values;

    // Written straight to the database after the choices were read, as another user's program
    // would do it, so only the refresh can bring it in.
    exec(QStringLiteral("insert into cm_Company (Name) values ('Amur Shipping')"));
    // the right-click's menu request under the add link (the offscreen
    // platform makes none of a right-click on the box)
    const QPoint underLink = link->mapTo(filters, QPoint(link->width() / 2, link->height() + 3));
    // The event carries the point twice, relative to the filter box and on the screen, where the
    // menu is to open.
    QContextMenuEvent request(QContextMenuEvent::Mouse, underLink, filters->mapToGlobal(underLink));
    QApplication::sendEvent(filters, &request);
    // The menu is still open when sendEvent returns, so it can be found as the active popup and
    // clicked like any other widget.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction* refresh = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == TranslateText(QStringLiteral("Refresh lookups")))
            refresh = a;
    ASSERT_NE(refresh, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(refresh).center());
    // Fetched again because the refresh may have put a new box in place of the one chosen from
    // before.
    value = shown("value0");
    ASSERT_NE(value, nullptr);
    EXPECT_GE(value->findText(QStringLiteral("Amur Shipping")), 0) << "the company another user added";
    EXPECT_EQ(value->currentText(), QStringLiteral("Volga Trading"));
    // The condition itself must hold the same values as before, not merely show the same name.
    EXPECT_EQ(filters->model().at(0).values, chosen);
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
}

// Runs each test of the fixture once per language; the parameter is what the fixture's
// language-dependent texts follow.
INSTANTIATE_TEST_SUITE_P(InEachLanguage, WorkingDay, ::testing::Values(int(Dictionary::English), int(Dictionary::Russian)),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // The returned word ends the test's name in reports and filters. It
                             // has to differ between the two parameters and consist of plain
                             // letters.
                             return info.param == Dictionary::Russian ? std::string("Russian") : std::string("English");
                         });

} // namespace
} // namespace vcrm::test
