/*
 * Tests for the product lines of projects and documents, the contents of product packages and the
 * links between analogue products. The tests run the real frames and editors against a seeded
 * database, then compare the fields, the button states, the message boxes and the stored rows with
 * what is expected. Commands that open modal windows block until those are closed, so a
 * timer-driven script of answers is queued before such a command is called. A recording script
 * caller stands in for the host and notes the routines the frame asks it to run. The fixtures
 * build on one another, so the same four products and three projects underlie the later groups
 * too.
 */
#include "ProductsFixture.h"

#include "controls/TWebStyleButton.h"
#include "core/ServiceRoutines.h"
#include "forms/IScriptCaller.h"
#include "framework/TfmSectionData.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/db/SchemaInstaller.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/TreeList.h"
#include "platform/i18n/Dictionary.h"
#include "platform/i18n/InterfaceLocale.h"
#include "products/TfmProduct.h"
#include "products/TfmProductAnalogues.h"
#include "products/TfmProductIntegration.h"
#include "products/TfmProductsIn.h"
#include "products/TfrmProductAnalogueEdit.h"
#include "products/TfrmProductIntegrationEdit.h"
#include "products/TfrmProductsInEdit.h"
#include "products/TfrmSelectProducts.h"
#include "support/BuildPaths.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>

#include <deque>
#include <functional>

using namespace vcrm;
using namespace vcrm::test;
using testing::HasSubstr;

namespace {

// Answers the modal windows the code under test opens, in order: each step
// waits for a window of its class (message boxes are left to the recorder).
class DialogScript
{
public:
    // The timer keeps firing inside the event loop of a modal window, which gives the test its
    // turn while the command under test is still waiting for that window to close.
    DialogScript()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }
    // Queues one step and returns the script, so steps chain in the order the windows are
    // expected. The type test uses qobject_cast, so a window of a class derived from T matches as
    // well, and Act receives it already cast.
    template <class T>
    DialogScript& then(std::function<void(T&)> Act)
    {
        m_steps.push_back({[](QWidget* w) { return qobject_cast<T*>(w) != nullptr; },
                           [Act](QWidget* w) { Act(*qobject_cast<T*>(w)); }});
        return *this;
    }
    // The picker on product Id, confirmed; or cancelled.
    DialogScript& pick(qint64 Id)
    {
        return then<TfrmSelectProducts>([Id](TfrmSelectProducts& d) {
            ASSERT_TRUE(d.SectionFrame()->Data()->LocateId(Id));
            d.SectionFrame()->btnOk()->click();
        });
    }
    // Ends the picker with no product chosen, which is how a test stops AddInCycle at its picker.
    DialogScript& cancelPick()
    {
        return then<TfrmSelectProducts>([](TfrmSelectProducts& d) { d.SectionFrame()->btnCancel()->click(); });
    }
    template <class T>
    DialogScript& ok()
    {
        return then<T>([](T& d) { d.btnOK()->click(); });
    }
    template <class T>
    DialogScript& cancel()
    {
        return then<T>([](T& d) { d.btnCancel()->click(); });
    }
    // Steps no window has taken yet. A step leaves the queue when its window is found, so 0 after
    // a command means that as many expected windows came up as were scripted.
    size_t remaining() const { return m_steps.size(); }

private:
    // The window type is erased here, so steps for different window classes can share one queue.
    struct Step
    {
        std::function<bool(QWidget*)> matches;
        std::function<void(QWidget*)> act;
    };
    void poll()
    {
        // For pick(1).ok<TfrmProductsInEdit>() the picker takes the first step and becomes
        // m_current. Later ticks leave it alone until the editor is the active modal window; that
        // differs from m_current, which is reset, and the second step matches.
        QWidget* w = QApplication::activeModalWidget();
        if (w != m_current)
            m_current = nullptr;
        // Only the front step is compared. A window that does not match it is left open and the
        // step stays queued, so the order of the steps is kept.
        if (!w || m_current || m_steps.empty() || !m_steps.front().matches(w))
            return;
        m_current = w;
        // Copied before pop_front(), which destroys the queued element.
        const Step step = m_steps.front();
        m_steps.pop_front();
        // The zero timer lets poll() return before the step clicks a button, since that click may
        // open the next window. With w as the context object, the call is dropped if the window is
        // destroyed first.
        QTimer::singleShot(0, w, [this, step, w] {
            step.act(w);
            // a window closed at once may come back before the next look (the picker)
            if (!w->isVisible())
                m_current = nullptr;
        });
    }

    QTimer m_timer;
    // The window already answered, so that a further tick while it is still closing does not spend
    // the next step on it. As a QPointer it turns null when the window is deleted.
    QPointer<QWidget> m_current;
    std::deque<Step> m_steps;
};

// A host's script: the routines it was asked to run, with their parameters.
class RecordingScript : public IScriptCaller
{
public:
    QString GetScriptObjectName() const override { return QStringLiteral("fmTestHost"); }
    QString GetDefaultScript() const override { return {}; }
    IAddInfoFrame* GetTypeFrame() const override { return nullptr; }
    // A reference has no empty value to return, so a call to this ends the test program at once.
    ScriptEngine& GetScripter() override { std::abort(); }
    QString GetScriptText() const override { return {}; }
    void SetScriptText(const QString&) override {}
    // Writes a call as one string with the parameters joined by bare commas, for example
    // "OnLinkProduct(12,1)", so a test can compare the whole sequence with a QStringList. The
    // caller gets an invalid QVariant back.
    QVariant RunScriptMethod(const QString& Name, const QVariantList& Params) override
    {
        QStringList values;
        for (const QVariant& p : Params)
            values << p.toString();
        calls << Name + u'(' + values.join(u',') + u')';
        return {};
    }
    QStringList calls;
};

// Midnight of the day Offset days from today, as the text the inserts use. Counting from today
// keeps "valid" and "expired" periods true whenever the tests run.
QString day(int Offset)
{
    return QDate::currentDate().addDays(Offset).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}

// Products 1 Anvil (card 120 in euros; retail 100), 2 Bellows (card price 0,
// no currency), 3 Chisel (card 15 in euros, wholesale only), 4 Drill (card 7
// in yen, which has no rate). Companies: 100 has retail valid today, 101 had
// it until yesterday, 102 has none; projects 10, 11, 12 belong to them.
class ProductLines : public ProductsFixture
{
protected:
    void SetUp() override
    {
        // The inserts below need the database of the base fixture, so its set-up comes first.
        ProductsFixture::SetUp();
        Dictionary::instance().load(test::BuiltDictionary());
        // The tests look for English words in the message boxes, such as "price type", so the
        // language is fixed here.
        Dictionary::instance().setLanguage(Dictionary::English);
        // Rows that others refer to go in first: currencies before rates and products, price types
        // before prices. The euro's rate is 180 for 2 units, which is where the 90 expected by the
        // tests comes from; the yen gets no rate row on purpose.
        for (const QString& sql : {
                 QStringLiteral("insert into cm_SaleType (id, Name) values (1, 'Deal')"),
                 QStringLiteral("insert into cm_Currency (id, Name, Code, isDefault) values (50, 'Euro', 'EUR', 0), "
                                "(51, 'Yen', 'JPY', 0)"),
                 QStringLiteral("insert into cm_CurrencyRate (Currency_id, DateBegin, DateEnd, Rate, CurCount) "
                                "values (50, '%1', '%2', 180, 2)")
                     .arg(day(-10), day(10)),
                 QStringLiteral("insert into cm_PriceType (id, Name) values (60, 'Retail'), (61, 'Wholesale')"),
                 QStringLiteral("insert into cm_Product (id, Name, Currency_id, Price) values (1, 'Anvil', 50, 120), "
                                "(2, 'Bellows', null, 0), (3, 'Chisel', 50, 15), (4, 'Drill', 51, 7)"),
                 QStringLiteral("insert into cm_ProductPrice (id, Product_id, PriceType_id, Currency_id, Price) values "
                                "(70, 1, 60, 50, 100), (71, 3, 61, 50, 12)"),
                 QStringLiteral("insert into cm_PriceTypeInCompany (Company_id, PriceType_id, DateBegin, DateEnd) "
                                "values (100, 60, '%1', '%2'), (101, 60, '%3', '%4')")
                     .arg(day(-5), day(5), day(-30), day(-1)),
                 QStringLiteral("insert into cm_Sale (id, Name, SaleType_id, StartDate, CurrencyRate, Company_id) "
                                "values (10, 'Alpha deal', 1, '%1', 1, 100), (11, 'Beta deal', 1, '%1', 1, 101), "
                                "(12, 'Gamma deal', 1, '%1', 1, 102)")
                     .arg(day(0)),
             })
            exec(sql);
        // The rows above carry ids of their own choosing. The identity counters are moved past
        // them so that lines the program adds later do not get an id already in use.
        SchemaInstaller::moveIdentitiesPastRows(db());
    }
    void TearDown() override
    {
        // The picker is released while everything the base fixture set up is still there.
        TfrmSelectProducts::Release();
        ProductsFixture::TearDown();
    }
    // A project's lines frame as a host sets it up, on project Sale.
    std::unique_ptr<TfmProductsIn> projectLines(qint64 Sale)
    {
        // The frame has no parent, so the returned pointer is its only owner. The script caller
        // and the write state are set before the project, so they are in place when its lines are
        // shown. The frame keeps a pointer to the fixture's script and must not outlive the
        // fixture.
        auto frame = std::make_unique<TfmProductsIn>(nullptr, TProductsInParams::ProjectLines());
        frame->Initialize();
        frame->Activate();
        frame->ScriptCaller = &script;
        frame->SetReadOnly(false);
        frame->SetSubjectId(Sale);
        return frame;
    }
    // The editor of a new line of Product on project Sale, opened as Add opens it.
    std::unique_ptr<TfrmProductsInEdit> newLine(TfmProductsIn& Frame, qint64 Product)
    {
        // A Product of -1 opens the editor without a catalogue product, as the free-name cases
        // need.
        std::unique_ptr<TfrmProductsInEdit> form = Frame.CreateEditForm();
        Frame.PrepareEditForm(*form, TfrmProductsInEdit::emInsert, false, -1, Product, -1);
        return form;
    }
    // Reads the editor's data set and not its boxes, so an empty field comes back as a null
    // QVariant that the tests can tell from 0.
    QVariant value(TfrmProductsInEdit& Form, const char* Field)
    {
        return Form.GetDataSet().fieldByName(QString::fromLatin1(Field)).value();
    }
    int count(const QString& sql) { return scalar(sql).toInt(); }

    // Frames made by projectLines() point at this one recorder, so a test with several commands
    // clears its calls between them.
    RecordingScript script;
};

// ---- the price a new line takes

TEST_F(ProductLines, ANewLineTakesThePriceOfTheCompanysTypeValidTodayElseTheCardsPrice)
{
    // Anvil on project 10 costs 100, the retail price, because company 100 has that type today; on
    // project 11 the type ended yesterday and the card's 120 is taken. Chisel has only a wholesale
    // price, so company 100 gets the card's 15 and a message. The euro rate is 180 / 2 = 90; the
    // yen falls back to 1 with a message naming it.
    const struct
    {
        const char* name;
        qint64 sale;
        qint64 product;
        // In these three a null QVariant means that the field itself must be null.
        QVariant currency;
        QVariant price;
        QVariant rate;
        const char* priceType; // the list's choice
        const char* says;      // a message box; empty for none
    } cases[] = {
        {"type valid today", 10, 1, 50, 100.0, 90.0, "Retail", ""},
        {"type expired yesterday", 11, 1, 50, 120.0, 90.0, "", ""},
        {"no type", 12, 1, 50, 120.0, 90.0, "", ""},
        {"product lacks the type", 10, 3, 50, 15.0, 90.0, "", "price type"},
        {"card price 0", 12, 2, QVariant(), QVariant(), QVariant(), "", ""},
        {"currency without a rate", 12, 4, 51, 7.0, 1.0, "", "Yen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder belongs to the fixture, so boxes from the case before would spoil the count
        // of this one.
        boxes.clear();
        auto frame = projectLines(c.sale);
        auto form = newLine(*frame, c.product);
        EXPECT_EQ(value(*form, "Sale_id").toLongLong(), c.sale);
        EXPECT_EQ(value(*form, "SaleType_id").toInt(), 1) << "the line's type is the project's";
        const QVariant currency = value(*form, "Currency_id");
        EXPECT_EQ(currency.isNull(), c.currency.isNull());
        // Null is compared first and the value only when one is expected, because a null converted
        // to a number would read as 0.
        if (!c.currency.isNull()) {
            EXPECT_EQ(currency.toLongLong(), c.currency.toLongLong());
        }
        const QVariant price = value(*form, "PriceInCurrency");
        EXPECT_EQ(price.isNull(), c.price.isNull()) << "a card price of 0 leaves the price as it was";
        if (!c.price.isNull()) {
            EXPECT_DOUBLE_EQ(price.toDouble(), c.price.toDouble());
        }
        const QVariant rate = value(*form, "CurrencyRate");
        EXPECT_EQ(rate.isNull(), c.rate.isNull());
        if (!c.rate.isNull()) {
            EXPECT_DOUBLE_EQ(rate.toDouble(), c.rate.toDouble());
        }
        EXPECT_EQ(form->edtPriceType_id->currentText(), QString::fromLatin1(c.priceType));
        if (*c.says) {
            // ASSERT stops here when there is no box, because first() must not be called on an
            // empty list.
            ASSERT_EQ(boxes.texts().size(), 1) << boxes.texts().join(u'\n').toStdString();
            EXPECT_THAT(boxes.texts().first().toStdString(), HasSubstr(c.says));
        } else {
            EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();
        }
    }
}

// Project 12 is used because its company has no price type: the line starts on the card's price of
// 120 and a type is applied only when the test asks for it.
TEST_F(ProductLines, TheRateFollowsTheCurrencyUntilTheUserTypesOne)
{
    auto frame = projectLines(12);
    auto form = newLine(*frame, 1);
    ASSERT_DOUBLE_EQ(value(*form, "CurrencyRate").toDouble(), 90.0);

    // a price type chosen from the list: its price and currency
    ASSERT_EQ(form->edtPriceType_id->count(), 1);
    // Anvil has one price row, so index 0 is Retail. After the button is clicked the price goes
    // from the card's 120 to 100.
    form->edtPriceType_id->setCurrentIndex(0);
    form->btnSetPriceType->click();
    EXPECT_DOUBLE_EQ(value(*form, "PriceInCurrency").toDouble(), 100.0);

    // The currency is changed in the data set, and the rate is then looked up by an explicit call.
    // The yen has no rate, so 90 becomes 1 and one message appears.
    form->GetDataSet().fieldByName(QStringLiteral("Currency_id")).setValue(51);
    form->UpdateCurrencyRate();
    EXPECT_DOUBLE_EQ(value(*form, "CurrencyRate").toDouble(), 1.0);
    ASSERT_EQ(boxes.texts().size(), 1) << "no rate of the yen today is told";

    // Selecting the old text makes the keys replace it. Real key events are sent because a rate
    // counts as typed only when the user enters it, not when the program fills the box.
    form->edtCurrencyRate->selectAll();
    QTest::keyClicks(form->edtCurrencyRate, QStringLiteral("2.5"));
    EXPECT_TRUE(form->RateTyped());
    // Back in euros the looked-up rate would be 90 again; 2.5 shows that RateTyped() holds the
    // lookup off. The count of boxes also stays at 1.
    form->GetDataSet().fieldByName(QStringLiteral("Currency_id")).setValue(50);
    form->UpdateCurrencyRate();
    EXPECT_DOUBLE_EQ(value(*form, "CurrencyRate").toDouble(), 2.5) << "the typed rate stays";
    EXPECT_EQ(boxes.texts().size(), 1);
}

// In Russian the line's number boxes write and read a decimal comma, as every
// other number box of the program does: a price the script computed shows
// "333,33", and a rate typed with a comma is taken.
TEST_F(ProductLines, InRussianTheNumberBoxesWriteAndTakeTheDecimalComma)
{
    Dictionary::instance().setLanguage(Dictionary::Russian);
    applyInterfaceLocale(Dictionary::Russian);
    // Restores both settings even when an ASSERT leaves the test early, since they are global and
    // would reach the tests that run after this one. Declared before the frame and the editor, it
    // runs after they are destroyed.
    const auto back = qScopeGuard([] {
        Dictionary::instance().setLanguage(Dictionary::English);
        applyInterfaceLocale(Dictionary::English);
    });
    auto frame = projectLines(12);
    auto form = newLine(*frame, 1);
    // Values are set in the data set and read from the boxes, which tests the way from number to
    // text; the typing further down tests the way back.
    form->GetDataSet().fieldByName(QStringLiteral("PriceInCurrency")).setValue(333.33);
    form->GetDataSet().fieldByName(QStringLiteral("Quantity")).setValue(3);
    EXPECT_EQ(form->edtPriceInCurrency->text(), QStringLiteral("333,33"));
    EXPECT_EQ(form->edtQuantity->text(), QStringLiteral("3"));
    // money to the cent, as the lists write it; a quantity as it is
    form->GetDataSet().fieldByName(QStringLiteral("PriceInCurrency")).setValue(100.5);
    form->GetDataSet().fieldByName(QStringLiteral("Quantity")).setValue(2.5);
    EXPECT_EQ(form->edtPriceInCurrency->text(), QStringLiteral("100,50"));
    EXPECT_EQ(form->edtQuantity->text(), QStringLiteral("2,5"));

    // The window is shown because the click and the keys below depend on focus in the rate box.
    // Ctrl+A selects the rate already there, so "2,5" replaces it.
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QTest::mouseClick(form->edtCurrencyRate, Qt::LeftButton);
    QTest::keyClick(form->edtCurrencyRate, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(form->edtCurrencyRate, QStringLiteral("2,5"));
    EXPECT_EQ(form->edtCurrencyRate->text(), QStringLiteral("2,5"));
    // Checked while the box still has the focus: the typed text reaches the data set as 2.5
    // without leaving the box.
    EXPECT_DOUBLE_EQ(value(*form, "CurrencyRate").toDouble(), 2.5);
    form->hide();
}

// A line is accepted with either a product id or a typed name. With neither, CheckRequiredFields()
// returns false and shows exactly one box that names the missing field.
TEST_F(ProductLines, ALineNeedsACatalogueProductOrAFreeName)
{
    auto frame = projectLines(12);
    const struct
    {
        const char* name;
        qint64 product;
        const char* freeName;
        bool accepted;
    } cases[] = {
        {"catalogue product", 1, "", true},
        {"free name", -1, "Custom fitting", true},
        {"neither", -1, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        auto form = newLine(*frame, c.product);
        if (*c.freeName)
            QTest::keyClicks(form->edtProductName, QString::fromLatin1(c.freeName));
        EXPECT_EQ(form->CheckRequiredFields(), c.accepted);
        EXPECT_EQ(boxes.texts().size(), c.accepted ? 0 : 1);
        if (!c.accepted) {
            ASSERT_FALSE(boxes.texts().isEmpty());
            EXPECT_THAT(boxes.texts().first().toStdString(), HasSubstr("Product"));
        }
    }
    // typing a free name over a catalogue product lets the product go, once
    boxes.clear();
    auto form = newLine(*frame, 1);
    // Three keystrokes are three edits; the product id is null afterwards and no message has been
    // shown for any of them.
    QTest::keyClicks(form->edtProductName, QStringLiteral("Own"));
    EXPECT_TRUE(value(*form, "Product_id").isNull());
    EXPECT_TRUE(boxes.texts().isEmpty());
}

// ---- the commands, through the picker and the editor

TEST_F(ProductLines, AddToPackageMakesLevelsAndDeletingTheTopLineTakesAllBelowWithTheirValues)
{
    // The second argument of login() is the administrator flag; user 5 is the administrator in
    // these tests and 15 the ordinary user.
    login(5, true);
    exec("insert into cm_AddInfoType (id, Name, Code, DataType, FieldDataType) values (80, 'Note', 'Note', 16, 0)");
    auto frame = projectLines(12);
    EXPECT_TRUE(frame->btnAdd()->isEnabled());
    EXPECT_FALSE(frame->btnEdit()->isEnabled()) << "no line yet";

    DialogScript dialogs;
    // Steps are queued before the command, because AddProduct() does not return until its picker
    // and its editor are closed.
    dialogs.pick(1).ok<TfrmProductsInEdit>();
    ASSERT_TRUE(frame->AddProduct(-1));
    // After an add the new line is the current one, and AddToPackage() puts the next line under
    // the current one. That is how three adds in a row give top, middle and bottom.
    const qint64 top = frame->GetCurrentId();
    dialogs.pick(3).ok<TfrmProductsInEdit>();
    frame->AddToPackage();
    const qint64 middle = frame->GetCurrentId();
    dialogs.pick(2).ok<TfrmProductsInEdit>();
    frame->AddToPackage();
    const qint64 bottom = frame->GetCurrentId();
    EXPECT_EQ(dialogs.remaining(), 0u);

    EXPECT_EQ(frame->GetDataSet().recordCount(), 3);
    EXPECT_EQ(scalar(QStringLiteral("select Parent_id from cm_ProductInSale where id = %1").arg(middle)).toLongLong(), top);
    EXPECT_EQ(scalar(QStringLiteral("select Parent_id from cm_ProductInSale where id = %1").arg(bottom)).toLongLong(),
              middle);
    EXPECT_TRUE(scalar(QStringLiteral("select Parent_id from cm_ProductInSale where id = %1").arg(top)).isNull());
    // The parameters are the project and the product, so the calls follow the order of picking: 1,
    // 3, 2.
    EXPECT_EQ(script.calls, (QStringList{"OnLinkProduct(12,1)", "OnLinkProduct(12,3)", "OnLinkProduct(12,2)"}));
    // The values hang on the top and the bottom line, so deleting the top must reach through two
    // levels to remove both.
    exec(QStringLiteral("insert into cm_ProductInSaleInfo (Subj_id, InfoType_id, StringValue) values (%1, 80, 'x'), "
                        "(%2, 80, 'y')")
             .arg(bottom)
             .arg(top));

    // With the selection cleared, DeleteSelected() works on the current line, here the top one.
    ASSERT_TRUE(frame->LocateId(top));
    frame->grdData()->clearSelection();
    script.calls.clear();
    frame->DeleteSelected();
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_ProductInSale")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_ProductInSaleInfo")), 0) << "the values go with the lines";
    EXPECT_EQ(frame->GetDataSet().recordCount(), 0);
    // Three lines went, but the host is told once, with 0 in place of a product.
    EXPECT_EQ(script.calls, (QStringList{"OnLinkProduct(12,0)"}));
}

TEST_F(ProductLines, AddInCycleAddsLinesUntilThePickerOrTheEditorIsCancelled)
{
    login(5, true);
    auto frame = projectLines(12);
    DialogScript dialogs;
    // Two rounds of picker and editor each add a line, and cancelling the third picker ends the
    // loop. The two lines already added stay.
    dialogs.pick(1).ok<TfrmProductsInEdit>().pick(3).ok<TfrmProductsInEdit>().cancelPick();
    frame->AddInCycle();
    EXPECT_EQ(dialogs.remaining(), 0u);
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_ProductInSale where Sale_id = 12")), 2);
    EXPECT_EQ(script.calls, (QStringList{"OnLinkProduct(12,1)", "OnLinkProduct(12,3)"}));

    script.calls.clear();
    // Cancelling the editor ends the loop as well: no new picker comes, the count stays at 2 and
    // the host is not called. The message about the yen still appears, since the editor looks up
    // the rate when it opens.
    dialogs.pick(4).cancel<TfrmProductsInEdit>();
    frame->AddInCycle();
    EXPECT_EQ(dialogs.remaining(), 0u);
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_ProductInSale where Sale_id = 12")), 2);
    EXPECT_TRUE(script.calls.isEmpty());
    EXPECT_FALSE(boxes.texts().filter(QStringLiteral("Yen")).isEmpty()) << "the yen had no rate";
}

// The first argument of ShowRecord() is the right to write, the second the project, with 0 for
// none. Lacking either one disables adding.
TEST_F(ProductLines, AProjectWithoutARecordOrRightIsReadOnly)
{
    auto frame = projectLines(12);
    frame->ShowRecord(false, 12);
    EXPECT_FALSE(frame->btnAdd()->isEnabled());
    EXPECT_FALSE(frame->btnAddMany()->isEnabled());
    frame->ShowRecord(true, 0);
    EXPECT_FALSE(frame->btnAdd()->isEnabled());
    EXPECT_EQ(frame->GetDataSet().recordCount(), 0);
    // No DialogScript exists in this test, so a picker opened here would never be answered;
    // AddProduct() has to return before it opens one.
    EXPECT_FALSE(frame->AddProduct(-1)) << "no picker is shown";
    // The read-only state is not lasting: the next call with both a right and a project enables
    // adding again.
    frame->ShowRecord(true, 12);
    EXPECT_TRUE(frame->btnAdd()->isEnabled());
}

TEST_F(ProductLines, TheLinesOfACompanysOrCampaignsDocumentsFollowTheDocumentsReadRights)
{
    for (const char* sql : {
             "insert into cm_MarketingEvent (id, Name) values (40, 'Fair')",
             "insert into cm_Document (id, Name, Company_id, MarketingEvent_id) values (30, 'Offer', 100, 40), "
             "(31, 'Invoice', 100, null), (32, 'Other', 101, 40)",
             "insert into cm_ProductInDocument (Document_id, ProductName) values (30, 'Bolt'), (31, 'Nut'), "
             "(32, 'Gear')",
             "insert into cm_AdmDocumentRight (Subj_id, Contact_id, CanRead, CanWrite) values (30, 15, 1, 0)",
         })
        exec(sql);
    // Company 100 has documents 30 and 31, campaign 40 has 30 and 32. User 15 may read only 30 and
    // so sees Bolt either way, while the administrator also gets Nut or Gear.
    const struct
    {
        const char* name;
        bool admin;
        const char* filter;
        qint64 subject;
        QStringList lines;
    } cases[] = {
        {"company, user", false, "Company_id", 100, {"Bolt"}},
        {"company, administrator", true, "Company_id", 100, {"Bolt", "Nut"}},
        {"campaign, user", false, "MarketingEvent_id", 40, {"Bolt"}},
        {"campaign, administrator", true, "MarketingEvent_id", 40, {"Bolt", "Gear"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The user is set before the frame is made, since the lines it loads depend on that user's
        // rights.
        login(c.admin ? 5 : 15, c.admin);
        TfmProductsIn frame(nullptr, TProductsInParams::DocumentLinesBy(QString::fromLatin1(c.filter)));
        frame.Initialize();
        frame.ShowRecord(true, c.subject);
        QStringList names;
        ClientDataSet& lines = frame.GetDataSet();
        for (lines.first(); !lines.eof(); lines.next())
            names << lines.fieldByName(QStringLiteral("ProductName")).asString();
        // Sorted because this test is about which lines are shown, not their order.
        names.sort();
        EXPECT_EQ(names, c.lines);
        // These lines are for viewing only, so the administrator gets no buttons or editing
        // either.
        EXPECT_TRUE(frame.pnlButtons()->isHidden());
        EXPECT_TRUE(frame.ReadOnly());
        EXPECT_FALSE(frame.CanEdit());
    }
}

// ---- package contents

class PackageContents : public ProductLines
{
protected:
    // The tree's rows as "name" / "name!" (met higher up), each indented by its level.
    QStringList tree(TfmProductIntegration& Frame)
    {
        // Relies on a parent row coming before its children, because a row's level is worked out
        // from the level already stored for its parent. Parent_id refers to the Auto_id of another
        // row, not to the id of the stored line.
        MemTable& rows = Frame.GetDataSet();
        QHash<qint64, int> level;
        QStringList shown;
        for (int r = 0; r < rows.recordCount(); ++r) {
            // Record numbers start at 1, while IsRepeatedNode() takes a row index from 0.
            rows.setRecNo(r + 1);
            const Field& parent = rows.fieldByName(QStringLiteral("Parent_id"));
            // A row without a parent is at level 0 and gets no dots; "..Bellows!" is a row at
            // level 2 whose product was met above it.
            const int depth = parent.isNull() ? 0 : level.value(parent.asInteger()) + 1;
            level.insert(rows.fieldByName(QStringLiteral("Auto_id")).asInteger(), depth);
            shown << QString(depth, u'.') + rows.fieldByName(QStringLiteral("EnteringProductName")).asString()
                         + (Frame.IsRepeatedNode(r) ? QStringLiteral("!") : QString());
        }
        return shown;
    }
    // Puts one piece of Entering into Package and returns the new line's id, which is the highest
    // because ids are handed out in rising order.
    qint64 line(qint64 Package, qint64 Entering)
    {
        exec(QStringLiteral("insert into cm_ProductIntegration (Product_id, EnteringProduct_id, Quantity) "
                            "values (%1, %2, 1)")
                 .arg(Package)
                 .arg(Entering));
        return scalar(QStringLiteral("select max(id) from cm_ProductIntegration")).toLongLong();
    }
};

TEST_F(PackageContents, EachBranchEndsWhereItsProductWasMetBefore)
{
    // Each pair is package and contained product. Only the way up to the package counts as met:
    // Chisel appears both under Bellows and beside it without a mark, while 1-2, 2-3, 3-2 stops at
    // the second Bellows because the first is above it.
    const struct
    {
        const char* name;
        std::vector<std::pair<int, int>> contents;
        QStringList shown; // Anvil's tree
    } cases[] = {
        {"contains itself", {{1, 1}}, {"Anvil!"}},
        {"through another package", {{1, 2}, {2, 1}}, {"Bellows", ".Anvil!"}},
        {"shared part, no cycle", {{1, 2}, {1, 3}, {2, 3}}, {"Bellows", ".Chisel", "Chisel"}},
        {"cycle below the package", {{1, 2}, {2, 3}, {3, 2}}, {"Bellows", ".Chisel", "..Bellows!"}},
        {"no contents", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so the pairs of the case before are removed first.
        exec("delete from cm_ProductIntegration");
        for (const auto& [package, entering] : c.contents)
            line(package, entering);
        TfmProductIntegration frame;
        frame.Initialize();
        frame.ShowRecord(true, 1);
        EXPECT_EQ(tree(frame), c.shown);
    }
}

TEST_F(PackageContents, OnlyTheProductsOwnLinesAreEditedOrDeletedAndTheirValuesGoWithThem)
{
    exec("insert into cm_AddInfoType (id, Name, Code, DataType, FieldDataType) values (81, 'Note', 'Note', 11, 0)");
    // Anvil holds Bellows and Chisel, and Bellows holds Chisel. The page on Anvil therefore shows
    // three rows, of which the inner one belongs to Bellows.
    const qint64 own = line(1, 2);
    const qint64 second = line(1, 3);
    const qint64 inner = line(2, 3);
    exec(QStringLiteral("insert into cm_ProductIntegrationInfo (Subj_id, InfoType_id, StringValue) values (%1, 81, 'x')")
             .arg(own));
    TfmProductIntegration frame;
    frame.Initialize();
    frame.ShowRecord(true, 1);
    ASSERT_EQ(frame.GetDataSet().recordCount(), 3);
    ASSERT_TRUE(frame.GetDataSet().locate(QStringLiteral("id"), inner));
    EXPECT_FALSE(frame.CanEdit()) << "a line of the inner package";
    EXPECT_FALSE(frame.btnDelete()->isEnabled());
    ASSERT_TRUE(frame.GetDataSet().locate(QStringLiteral("id"), own));
    EXPECT_TRUE(frame.btnEdit()->isEnabled());

    // a new line starts at 0 with the package's type
    exec("insert into cm_ProductType (id, Name) values (90, 'Kit')");
    exec("update cm_Product set ProductType_id = 90 where id = 1");
    // The type was given to the product after the page was shown, so the product is set again
    // before the editor opens.
    frame.SetProductId(1);
    std::unique_ptr<TfrmProductIntegrationEdit> form = frame.CreateEditForm();
    frame.PrepareEditForm(*form, 0, -1);
    for (const char* zero : {"Quantity", "Price", "CurrencyRate", "PriceInCurrency", "Amount", "AmountInCurrency"})
        EXPECT_EQ(form->GetDataSet().fieldByName(QString::fromLatin1(zero)).asFloat(), 0.0) << zero;
    EXPECT_EQ(form->GetDataSet().fieldByName(QStringLiteral("ProductType_id")).asInteger(), 90);
    EXPECT_EQ(form->GetDataSet().fieldByName(QStringLiteral("Product_id")).asInteger(), 1);
    EXPECT_FALSE(form->CheckRequiredFields()) << "the contained product is required";
    boxes.clear();
    form.reset();

    ASSERT_TRUE(frame.GetDataSet().locate(QStringLiteral("id"), own));
    // The selection covers all three rows, the inner one included, and the delete has to pass over
    // that one.
    frame.grdData()->selectAll();
    frame.DeleteSelected();
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_ProductIntegration where id in (%1, %2)").arg(own).arg(second)),
              0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_ProductIntegration where id = %1").arg(inner)), 1)
        << "the inner package keeps its contents";
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_ProductIntegrationInfo")), 0);
    // The inner line is still stored but no longer shown, because it was reached only through the
    // deleted Bellows line.
    EXPECT_EQ(frame.GetDataSet().recordCount(), 0);

    frame.ShowRecord(false, 1);
    EXPECT_FALSE(frame.btnAdd()->isEnabled());
}

// ---- analogues

class Analogues : public ProductLines
{
protected:
    void SetUp() override
    {
        ProductLines::SetUp();
        // Anvil -> Bellows both ways; Anvil -> Chisel one way; Bellows -> Chisel both ways
        exec("insert into cm_ProductAnalogue (id, Product_id, AnalogueProduct_id, Reversable) values "
             "(1, 1, 2, 1), (2, 1, 3, 0), (3, 2, 3, 1)");
        // Needed again because the links above were added with fixed ids after the first call.
        SchemaInstaller::moveIdentitiesPastRows(db());
    }
    // Names in the order of the page's rows, not sorted here, so comparing the lists checks the
    // order too.
    QStringList names(TfmProductAnalogues& Page)
    {
        QStringList shown;
        ClientDataSet& rows = Page.GetDataSet();
        for (rows.first(); !rows.eof(); rows.next())
            shown << rows.fieldByName(QStringLiteral("AnalogueProductName")).asString();
        return shown;
    }
};

TEST_F(Analogues, EachPageNamesTheProductAtTheOtherEnd)
{
    login(5, true);
    // Bellows shows Anvil because link 1 is reversible, and Chisel through its own link 3. Chisel
    // shows only Bellows, since link 2 from Anvil goes one way. Drill has no links.
    const struct
    {
        qint64 product;
        QStringList shown;
    } cases[] = {{1, {"Bellows", "Chisel"}}, {2, {"Anvil", "Chisel"}}, {3, {"Bellows"}}, {4, {}}};
    // One page serves all the cases, so each ShowRecord() must also replace the rows of the
    // product before.
    TfmProductAnalogues page;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.product);
        page.ShowRecord(true, c.product);
        EXPECT_EQ(names(page), c.shown);
    }
}

TEST_F(Analogues, ALinkIsChangedOnlyWithTheRightOnTheProductItStartsFrom)
{
    // the user reads Anvil and writes Bellows; Chisel he may not change
    exec("insert into cm_admProductRight (Subj_id, Contact_id, CanRead, CanWrite) values (1, 15, 1, 0), "
         "(2, 15, 1, 1)");
    // What counts is the product the link starts from, not the page it is seen on. Link 1 starts
    // from Anvil and stays locked on Bellows' page; link 3 starts from Bellows and can be changed
    // even on Chisel's page.
    const struct
    {
        const char* name;
        qint64 page;
        qint64 link;
        bool canEdit;
    } cases[] = {
        {"Anvil's own link on Anvil's page", 1, 1, false},
        {"Anvil's link on Bellows' page", 2, 1, false},
        {"Bellows' link on Bellows' page", 2, 3, true},
        {"Bellows' link on Chisel's page", 3, 3, true},
    };
    TfmProductAnalogues page;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        page.ShowRecord(TfmProductAnalogues::CanWriteProduct(c.page), c.page);
        ASSERT_TRUE(page.GetDataSet().locate(QStringLiteral("id"), c.link));
        // Without a selection the current row decides, and UpdateButtons() is called after the
        // move so that the buttons reflect that row.
        page.grdData()->clearSelection();
        page.UpdateButtons();
        EXPECT_EQ(page.CanEdit(), c.canEdit);
        EXPECT_EQ(page.btnEdit()->isEnabled(), c.canEdit);
        EXPECT_EQ(page.btnDelete()->isEnabled(), c.canEdit);
    }
    EXPECT_FALSE(page.btnAdd()->isEnabled()) << "Chisel's page is read-only";
}

TEST_F(Analogues, TheProductItselfAndLinksThatExistAreRefused)
{
    login(5, true);
    // Chisel may be linked to Anvil because the existing link between them runs only from Anvil.
    // Links added by one case remain for the next, which is why the count is read anew each time.
    const struct
    {
        const char* name;
        qint64 page;
        qint64 analogue;
        bool added;
    } cases[] = {
        {"itself", 1, 1, false},
        {"the same link again", 1, 2, false},
        {"the other way of a reversible link", 2, 1, false},
        {"the other way of a one-way link", 3, 1, true},
        {"a new one", 4, 2, true},
    };
    TfmProductAnalogues page;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        page.ShowRecord(true, c.page);
        const int before = count(QStringLiteral("select count(*) from cm_ProductAnalogue"));
        EXPECT_EQ(page.AddAnalogue(c.analogue), c.added);
        EXPECT_EQ(count(QStringLiteral("select count(*) from cm_ProductAnalogue")), before + (c.added ? 1 : 0));
    }
    // A link made by AddAnalogue() is reversible; this is the only one that starts from product 4.
    EXPECT_EQ(scalar("select Reversable from cm_ProductAnalogue where Product_id = 4").toInt(), 1);
    page.ShowRecord(true, 4);
    EXPECT_EQ(names(page), QStringList{"Bellows"});

    // the editor refuses the same
    page.ShowRecord(true, 1);
    TfrmProductAnalogueEdit editor;
    // The editor works on the page's own data set, so the row inserted below is the one it checks.
    editor.SetDataSet(&page.GetDataSet());
    const struct
    {
        QVariant analogue;
        const char* says;
    } edits[] = {{QVariant(), "analogue product"}, {1, "own analogue"}, {2, "linked"}, {4, ""}};
    // On Anvil's page an empty analogue, Anvil itself and the already linked Bellows each bring
    // one box with the quoted words. Drill has no link with Anvil and passes.
    for (const auto& e : edits) {
        SCOPED_TRACE(e.says);
        boxes.clear();
        page.GetDataSet().insert();
        page.GetDataSet().fieldByName(QStringLiteral("Product_id")).setValue(1);
        page.GetDataSet().fieldByName(QStringLiteral("AnalogueProduct_id")).setValue(e.analogue);
        EXPECT_EQ(editor.CheckFields(), !*e.says);
        if (*e.says) {
            ASSERT_EQ(boxes.texts().size(), 1);
            EXPECT_THAT(boxes.texts().first().toStdString(), HasSubstr(e.says));
        }
        // Drops the unsaved row, so nothing is stored and the next edit starts from a fresh
        // insert().
        page.GetDataSet().cancel();
    }
}

} // namespace
