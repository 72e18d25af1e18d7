/*
 * Tests three parts of the products module against a database: storing and clearing a product's
 * picture, entering prices, and sorting products into ABC classes. Each part has a fixture whose
 * SetUp inserts the rows first and then binds or opens what is under test, so that the rows are
 * there to be read. The tests drive the forms and compare what these show with what the tables
 * hold, read through scalar(). Message boxes are recorded in boxes, which also takes the answers
 * to give; it must be cleared before a step whose messages are counted.
 */
#include "ProductsFixture.h"

#include "controls/TWebStyleButton.h"
#include "forms/EditFormRoutines.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridTypes.h"
#include "platform/util/Error.h"
#include "products/ProductsModule.h"
#include "products/TdmProducts.h"
#include "products/TfmPicture.h"
#include "products/TfrmProductPriceEdit.h"
#include "sales/TfmABC.h"
#include <QTemporaryDir>

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QtEndian>

#include <gmock/gmock.h>

using namespace vcrm;
using namespace vcrm::test;

namespace {

// ---- the picture frame

QByteArray encoded(const char* format, int width = 3, int height = 2)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The CRC-32 that ends every PNG chunk, worked out bit by bit with the lowest bit first. 0u - (crc
// & 1u) is all ones when the low bit is set and 0 otherwise, so the polynomial is mixed in only
// for a set bit.
quint32 crc32(const QByteArray& data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : data) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG whose header states Width x Height and whose image data is a few bytes.
QByteArray pngClaiming(quint32 width, quint32 height)
{
    // The checksum covers a chunk's type and data but not its length, so the type opens the array
    // that crc32() gets.
    QByteArray ihdr("IHDR");
    char size[8];
    // PNG numbers are big-endian; width takes the first four bytes and height the next four.
    qToBigEndian(width, size);
    qToBigEndian(height, size + 4);
    ihdr.append(size, 8);
    ihdr.append("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, no interlace
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    char length[4];
    // 13 counts the header's data alone: 4 bytes of width, 4 of height and the 5 after them. The
    // four letters of the type are left out.
    qToBigEndian(quint32(13), length);
    png.append(length, 4).append(ihdr);
    char crc[4];
    qToBigEndian(crc32(ihdr), crc);
    png.append(crc, 4);
    // Length, type, two data bytes and a checksum: 4 + 4 + 2 + 4 = 14. The size is passed because
    // the zero bytes would otherwise end the string early.
    png.append(QByteArray("\x00\x00\x00\x02IDAT\x78\x9c\x00\x00\x00\x00", 14));
    return png;
}

class PictureFrame : public ProductsFixture
{
protected:
    void SetUp() override
    {
        ProductsFixture::SetUp();
        exec("insert into cm_Product (id, Name) values (1, 'Anvil')");
        // The frame is built together with the fixture, before there is a product to show, so it
        // gets its table and then its record only here. The right to change comes before the
        // record.
        frame.Bind(QStringLiteral("cm_Product"));
        frame.SetReadOnly(false);
        frame.SetRecordId(1);
    }
    // Writes the bytes under the given name in the temporary directory and returns the path. A
    // second call with the same name replaces the contents. The check is an EXPECT because an
    // ASSERT cannot be used in a function that returns a value.
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // A NULL picture arrives here as an empty array. The type stays a QVariant, so a test can tell
    // NULL from an empty text.
    QByteArray storedBytes() { return scalar("select Picture from cm_Product where id = 1").toByteArray(); }
    QVariant storedType() { return scalar("select PictureType from cm_Product where id = 1"); }

    QTemporaryDir dir;
    TfmPicture frame;
};

TEST_F(PictureFrame, AFileIsStoredAsItsOwnBytesWithItsExtensionAndReadBackFromMemory)
{
    const QByteArray jpeg = encoded("JPG", 40, 30);
    ASSERT_TRUE(frame.LoadFile(file(QStringLiteral("photo.JPG"), jpeg)));
    EXPECT_EQ(storedBytes(), jpeg) << "never re-encoded";
    EXPECT_EQ(storedType().toString(), QStringLiteral(".JPG"));
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();

    // A second frame has seen no file, so what it shows can only come from the table.
    TfmPicture again;
    again.Bind(QStringLiteral("cm_Product"));
    again.SetRecordId(1);
    EXPECT_EQ(again.Image().size(), QSize(40, 30));
    EXPECT_EQ(again.PictureType(), QStringLiteral(".JPG"));

    // Clear empties both columns
    frame.btnClear()->click();
    EXPECT_TRUE(storedBytes().isEmpty());
    EXPECT_TRUE(storedType().isNull());
    EXPECT_TRUE(frame.Image().isNull());
}

TEST_F(PictureFrame, WhatIsNoPictureWithinTheLimitsIsToldAndTheStoredPictureStays)
{
    const QByteArray png = encoded("PNG");
    ASSERT_TRUE(frame.LoadFile(file(QStringLiteral("kept.png"), png)));
    // 64 x 64 gives the JPEG enough data that its first half still starts like a picture but lacks
    // the rest.
    const QByteArray jpeg = encoded("JPG", 64, 64);
    const struct
    {
        const char* name;
        QByteArray bytes;
        const char* says;
    } cases[] = {
        {"truncated.jpg", jpeg.left(jpeg.size() / 2), "truncated.jpg"},
        {"huge.png", pngClaiming(100000, 100000), "100000"},
        {"notes.jpg", QByteArray("These are notes, not a picture.\n"), "notes.jpg"},
        {"empty.jpg", QByteArray(), "empty.jpg"},
        {"large.png", png + QByteArray(int(kMaxPictureBytes), '\0'), "large.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        EXPECT_FALSE(frame.LoadFile(file(QString::fromLatin1(c.name), c.bytes)));
        ASSERT_EQ(boxes.texts().size(), 1);
        EXPECT_THAT(boxes.texts().first().toStdString(), testing::HasSubstr(c.says));
        // kept.png was loaded before the loop, and every refusal must leave its bytes, its type
        // and its image as they were. That also lets the cases run in any order.
        EXPECT_EQ(storedBytes(), png);
        EXPECT_EQ(storedType().toString(), QStringLiteral(".png"));
        EXPECT_EQ(frame.Image().size(), QSize(3, 2)) << "the frame still shows the stored picture";
    }
}

// Two instances show the product's picture. The other one stores a new
// picture; this one, still showing the old, clicks Clear: he is asked, and
// each answer does what it says. A file loaded over a picture stored
// meanwhile is asked about alike.
TEST_F(PictureFrame, APictureStoredMeanwhileIsAskedAboutNotOverwritten)
{
    // The pictures differ in size, so the dimensions alone tell whose picture the frame shows: 5 x
    // 5 the old one, 7 x 7 theirs, 9 x 9 mine.
    const QByteArray old = encoded("PNG", 5, 5);
    const QByteArray theirs = encoded("PNG", 7, 7);
    // The other instance is played by a connection of its own, which writes the table without the
    // frame learning of it.
    Connection other;
    other.open(m_db.connectionString());
    const auto store = [&](const QByteArray& bytes) {
        SqlQuery q(&other);
        q.setSql(QStringLiteral("update cm_Product set Picture = :Picture, PictureType = '.png' where id = 1"));
        q.paramByName(QStringLiteral("Picture")).setAsBlob(bytes);
        q.execSql();
    };
    struct Case
    {
        const char* name;
        TMsgDlgBtn answer;
        bool cleared;    // stored and shown afterwards: nothing, else theirs
    };
    const Case cases[] = {
        {"keep mine", mbYes, true},
        {"take the stored one", mbNo, false},
        {"back", mbCancel, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts afresh: the old picture is stored, the frame reads it by setting the
        // same record id again, and only then does the other instance store its own. With the last
        // two steps swapped the frame would already know the newer picture and there would be
        // nothing to ask.
        store(old);
        frame.SetRecordId(1);
        ASSERT_EQ(frame.Image().size(), QSize(5, 5));
        store(theirs);
        boxes.clear();
        boxes.answerWith({c.answer});
        QTest::mouseClick(frame.btnClear(), Qt::LeftButton);
        ASSERT_EQ(boxes.boxes().size(), 1) << "asked once";
        EXPECT_TRUE(boxes.boxes().front().text.contains(QStringLiteral("after you opened")))
            << boxes.boxes().front().text.toStdString();
        // Only Yes clears. After No and Cancel alike the stored picture stays and the frame
        // changes from 5 x 5 to 7 x 7.
        EXPECT_EQ(storedBytes(), c.cleared ? QByteArray() : theirs);
        EXPECT_EQ(storedType().isNull(), c.cleared);
        EXPECT_EQ(frame.Image().size(), c.cleared ? QSize(0, 0) : QSize(7, 7)) << "the frame shows what is stored";
    }

    store(old);
    frame.SetRecordId(1);
    store(theirs);
    boxes.clear();
    boxes.answerWith({mbNo});
    const QByteArray mine = encoded("PNG", 9, 9);
    // No gives up the load, and the frame takes over the stored picture. The same file then goes
    // in without a question, which the box count, still 1 at the end, confirms.
    EXPECT_FALSE(frame.LoadFile(file(QStringLiteral("mine.png"), mine)));
    EXPECT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(storedBytes(), theirs);
    EXPECT_TRUE(frame.LoadFile(file(QStringLiteral("mine.png"), mine))) << "no newer picture now: stored at once";
    EXPECT_EQ(storedBytes(), mine);
    EXPECT_EQ(boxes.boxes().size(), 1);
}

TEST_F(PictureFrame, LoadingAndClearingNeedARecordAndTheRightToChangeIt)
{
    EXPECT_TRUE(frame.btnLoad()->isEnabled());
    EXPECT_TRUE(frame.pmiClear()->isEnabled());
    const QString path = file(QStringLiteral("p.png"), encoded("PNG"));

    // -1 stands for no record. Loading is then refused through the button, the menu item and the
    // direct call alike.
    frame.SetRecordId(-1);
    EXPECT_FALSE(frame.btnLoad()->isEnabled()) << "a picture shown without a record would be lost";
    EXPECT_FALSE(frame.pmiLoad()->isEnabled());
    EXPECT_FALSE(frame.LoadFile(path));

    // The record is set again first, so that read-only is the one reason left for refusing.
    frame.SetRecordId(1);
    frame.SetReadOnly(true);
    EXPECT_FALSE(frame.btnLoad()->isEnabled());
    EXPECT_FALSE(frame.btnClear()->isEnabled());
    EXPECT_FALSE(frame.pmiClear()->isEnabled());
    EXPECT_FALSE(frame.LoadFile(path));
    EXPECT_TRUE(storedBytes().isEmpty());
    // These refusals are silent, unlike those of an unusable file, which show a box.
    EXPECT_TRUE(boxes.texts().isEmpty());
    // Bind accepts a table's name, not any text: more than a name ends in an Error.
    EXPECT_THROW(frame.Bind(QStringLiteral("cm_Product; drop table cm_Product")), Error);
}

// ---- prices

class Prices : public ProductsFixture
{
protected:
    void SetUp() override
    {
        ProductsFixture::SetUp();
        exec("insert into cm_Product (id, Name) values (1, 'Anvil')");
        // Neither currency is the default, so the base currency that a new price gets must be
        // another row, one already there.
        exec("insert into cm_Currency (id, Name, Code, isDefault) values (31, 'Lira', 'ITL', 0), "
             "(32, 'Euro', 'EUR', 0)");
        exec("insert into cm_PriceType (id, Name) values (1, 'Retail'), (2, 'Wholesale')");
        exec("insert into cm_ProductPrice (id, Product_id, PriceType_id, Currency_id, Coeficient, Price) values "
             "(1, 1, 1, 32, 1, 120)");
        // The rows above carry fixed ids. The identity counters have to be moved beyond them, or a
        // price posted later without an id could collide with id 1.
        SchemaInstaller::moveIdentitiesPastRows(db());
        // Opened last, so that the dataset loads the price inserted above.
        dmSales->OpenPricesOfProduct(1);
    }
};

TEST_F(Prices, LettersInAPriceAreToldAndTheCopyOfAPriceTypeIsRefused)
{
    ClientDataSet& prices = dmSales->cdProductPrice();
    ASSERT_EQ(prices.recordCount(), 1);
    EXPECT_EQ(prices.fieldByName("PriceTypeName").asString(), QStringLiteral("Retail"));

    prices.insert();
    prices.fieldByName("Product_id").setAsInteger(1);
    TfrmProductPriceEdit dialog;
    dialog.show(); // a new price is in the base currency
    EXPECT_EQ(prices.fieldByName("Currency_id").asInteger(), scalar("select id from cm_Currency where isDefault = 1").toLongLong());
    EXPECT_FALSE(prices.fieldByName("CurrencyName").asString().isEmpty());
    dialog.hide();
    const struct
    {
        const char* typed;
        double stored;
        bool told;
    } cases[] = {{"12abc", 0, true}, {"abc", 0, true}, {"12.5", 12.5, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        boxes.clear();
        dialog.edtPrice->setText(QString::fromLatin1(c.typed));
        // setText does not count as finished editing in Qt, so the check is called directly.
        dialog.ValidatePrice();
        EXPECT_EQ(boxes.texts().size(), c.told ? 1 : 0);
        if (c.told) {
            EXPECT_THAT(boxes.texts().first().toStdString(), testing::HasSubstr(c.typed));
            EXPECT_EQ(dialog.edtPrice->text(), QStringLiteral("0"));
        }
        EXPECT_DOUBLE_EQ(prices.fieldByName("Price").asFloat(), c.stored);
    }
    EXPECT_DOUBLE_EQ(prices.fieldByName("Coeficient").asFloat(), 1.0) << "a new price's coefficient";

    // a second Retail price: told, not a constraint error; Wholesale is taken
    boxes.clear();
    prices.fieldByName("PriceType_id").setAsInteger(1);
    prices.fieldByName("PriceTypeName").setAsString(QStringLiteral("Retail"));
    // The stored Retail price is in currency 32 and this one in 31. It is refused all the same, so
    // a different currency does not make room for a second price of one type.
    prices.fieldByName("Currency_id").setAsInteger(31);
    EXPECT_THROW(prices.post(), Abort);
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_THAT(boxes.texts().first().toStdString(), testing::HasSubstr("Retail"));
    EXPECT_EQ(scalar("select count(*) from cm_ProductPrice").toInt(), 1);
    // The refused post leaves the record in insert mode with its values, so changing the type is
    // enough to post it again.
    prices.fieldByName("PriceType_id").setAsInteger(2);
    prices.post();
    EXPECT_EQ(scalar("select count(*) from cm_ProductPrice where Product_id = 1").toInt(), 2);
    // changing the one price of a type keeps it
    ASSERT_TRUE(prices.locate("id", 1));
    // The check for a taken type must leave out the record being edited, or price 1 would be
    // refused because of itself.
    prices.edit();
    prices.fieldByName("Price").setValue(130.0);
    prices.post();
    EXPECT_DOUBLE_EQ(scalar("select Price from cm_ProductPrice where id = 1").toDouble(), 130.0);
}

TEST_F(Prices, ACopyOfAPriceHasNoIdUntilSavedAndItsTakenTypeIsToldInWords)
{
    ClientDataSet& prices = dmSales->cdProductPrice();
    ASSERT_EQ(prices.recordCount(), 1);
    DataGrid grid;
    grid.setDataSet(&prices);
    TfrmProductPriceEdit dialog;
    // the user presses OK on the unchanged copy (Retail again), is told, and cancels
    QVariant copyId = QStringLiteral("not read");
    // CopyWithEditForm does not return until the dialog is closed. The user's steps are therefore
    // queued beforehand and run from the dialog's event loop, once it is visible.
    QTimer::singleShot(0, &dialog, [&] {
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isVisible(); }, 10000));
        copyId = prices.fieldByName("id").value();
        dialog.btnOK()->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.texts().isEmpty(); }, 10000));
        dialog.btnCancel()->click();
    });
    boxes.answerWith({mbYes}); // "the records are identical": save anyway
    // False because the dialog ends with Cancel; the row count below shows that nothing was saved
    // on the way.
    EXPECT_FALSE(CopyWithEditForm(&dialog, QStringLiteral("Copy price"), &grid, {}, false, false));
    EXPECT_TRUE(copyId.isNull()) << copyId.toString().toStdString();
    const QString told = boxes.texts().join(u'\n');
    EXPECT_THAT(told.toStdString(), testing::HasSubstr("Retail"));
    EXPECT_THAT(told.toStdString(), testing::Not(testing::HasSubstr("INSERT")));
    EXPECT_THAT(told.toStdString(), testing::Not(testing::HasSubstr("constraint")));
    EXPECT_EQ(scalar("select count(*) from cm_ProductPrice").toInt(), 1);
}

// ---- the ABC tab

class ABCTab : public ProductsFixture
{
protected:
    void SetUp() override
    {
        ProductsFixture::SetUp();
        exec("insert into cm_ABCMeasure (id, Name, SQLText, DataType) values (1, 'Price', 'cm_Product.Price', 2)");
        // Two calculations with the same measure, period and percentages: after one is run again
        // for fewer products, any difference between them comes from that run.
        exec("insert into cm_ABCCalculation (id, Name, DataType, Responsible_id, Measure_id, DateBegin, DateEnd, APercent, "
             "BPercent, CPercent) values (1, 'By price', 2, 15, 1, '2025-01-01 00:00:00', '2025-12-31 00:00:00', 80, 15, 5),"
             " (2, 'Again', 2, 15, 1, '2025-01-01 00:00:00', '2025-12-31 00:00:00', 80, 15, 5)");
        SchemaInstaller::moveIdentitiesPastRows(db());
        tab.SetConnection(&db());
        // The same data type as in the measure and calculation rows above.
        tab.SetDataType(2);
    }
    // Replaces all products, numbering them from 1 in the order of the prices: {50, 30} gives P1
    // at 50 and P2 at 30. The first arg fills both places marked %1, so id and name match.
    void products(const std::vector<double>& prices)
    {
        exec("delete from cm_Product");
        int id = 0;
        for (double price : prices)
            exec(QStringLiteral("insert into cm_Product (id, Name, Price) values (%1, 'P%1', %2)").arg(++id).arg(price));
    }
    // Runs the tab's chosen calculation for the tab's condition.
    void calculate(int calculation)
    {
        // The list is emptied first, so the calculation given is the only one there to be chosen.
        tab.dxCalculations()->clear();
        tab.AddCalculation(QStringLiteral("c"), calculation);
        ClientDataSet& calc = dmCalculations->cdCalculation();
        // Closed and opened again so that the run starts from the calculation's row as it is
        // stored now.
        calc.close();
        calc.open();
        tab.Calculate();
    }
    // "P1:A P2:B", by product id, as the tab lists them.
    QString listed()
    {
        QStringList rows;
        SqlQuery* q = tab.qrCalcVal();
        if (!q->isActive())
            return QStringLiteral("<closed>");
        // Adds one class for each calculation in the list, T1Category, T2Category and so on, so
        // "P2:C:A" is C in the first and A in the second. A column that is not in the query is
        // passed over, which leaves the name alone.
        for (q->first(); !q->eof(); q->next()) {
            QString row = q->fieldByName("Name").asString();
            for (int i = 1; i <= tab.dxCalculations()->count(); ++i)
                if (q->findField(QStringLiteral("T%1Category").arg(i)))
                    row += u':' + q->fieldByName(QStringLiteral("T%1Category").arg(i)).asString();
            rows << row;
        }
        // Sorted as text, so the order of the query does not matter. With ten or more products P10
        // would come before P2.
        rows.sort();
        return rows.join(u' ');
    }
    void show(std::initializer_list<int> calculations)
    {
        tab.dxCalculations()->clear();
        for (int id : calculations)
            tab.AddCalculation(QStringLiteral("calc %1").arg(id), id);
        tab.BuildGrid();
    }

    TfmABC tab;
};

TEST_F(ABCTab, TheClassesOfTheProductsAreShownAsTheCalculationSortedThem)
{
    const struct
    {
        const char* name;
        std::vector<double> prices;
        const char* shown;
    } cases[] = {
        {"50/30/15/5 with A 80 and B 15", {50, 30, 15, 5}, "P1:A P2:A P3:B P4:C"},
        {"one product makes the whole total", {10}, "P1:C"},
        {"a negative value lowers the running share", {40, 30, -10}, "P1:A P2:C P3:C"},
        {"a total of 0 gives every product 0 %", {0, 0}, "P1:A P2:A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        products(c.prices);
        calculate(1);
        show({1});
        EXPECT_EQ(listed(), QString::fromLatin1(c.shown));
    }
    EXPECT_THAT(boxes.texts().last().toStdString(), testing::HasSubstr("Products")) << "the section of products";
}

// The tab's rows look as the sections' lists do: every second data row
// striped, the focused one in the selection's colour.
TEST_F(ABCTab, RowsAreStripedAsInTheSectionsLists)
{
    products({50, 30, 15, 5});
    calculate(1);
    show({1});
    DataGrid* grid = tab.grdABC();
    QAbstractItemModel* model = grid->view()->model();
    const int nameColumn = grid->columnOfField(QStringLiteral("Name"));
    ASSERT_GE(nameColumn, 0);
    // The focused row is skipped below because its colour hides the stripe.
    const int focused = grid->view()->currentIndex().row();
    int checked = 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        if (row == focused)
            continue;
        const GridCellStyle cell = grid->cellStyle(model->index(row, nameColumn), false);
        // Compares both ways: rows 0 and 2 must have the grey, rows 1 and 3 must not.
        EXPECT_EQ(cell.background == QColor(0xF2, 0xF2, 0xF2), row % 2 == 0) << "row " << row;
        ++checked;
    }
    // Four products less the focused row leave three. Without this an empty grid would pass.
    EXPECT_GE(checked, 3);
}

TEST_F(ABCTab, AGroupRunReplacesTheValuesAndOnlyProductsValuedInEveryCalculationAreListed)
{
    products({50, 30, 15, 5});
    // Both calculations start with values for all four products, so a later difference in the
    // counts comes from the group run alone.
    calculate(1);
    calculate(2);
    // the group: products 1 and 2, the condition's values bound
    tab.SetCondition({QStringLiteral("cm_Product.id in (:first, :second)"), {{"first", 1}, {"second", 2}}});
    calculate(1);
    EXPECT_EQ(scalar("select count(*) from cm_ABCProductValue where Calculation_id = 1").toInt(), 2);
    EXPECT_EQ(scalar("select count(*) from cm_ABCProductValue where Calculation_id = 2").toInt(), 4);
    // The condition also narrows what is listed, so it is lifted to show all the values each
    // calculation holds.
    tab.SetCondition({});
    show({1});
    EXPECT_EQ(listed(), QStringLiteral("P1:A P2:C")) << "62.5 % and 100 % within the group";
    show({2});
    EXPECT_EQ(listed(), QStringLiteral("P1:A P2:A P3:B P4:C"));
    show({1, 2});
    // P3 and P4 have values only in calculation 2 and drop out. P2 is C within the group, at 100
    // %, but A among all four, at 80 %.
    EXPECT_EQ(listed(), QStringLiteral("P1:A:A P2:C:A"));
    // the tab's condition narrows what it shows
    tab.SetCondition({QStringLiteral("cm_Product.id = :only"), {{"only", 2}}});
    // Refreshing is enough to apply a new condition, and the classes stay as calculated: P2 alone
    // would make up 100 %, yet its A in calculation 2 remains.
    tab.RefreshValues();
    EXPECT_EQ(listed(), QStringLiteral("P2:C:A"));

    // the boxes choose the columns; with none ticked the names alone
    tab.dxPercent()->click();
    EXPECT_GE(tab.grdABC()->columnOfField(QStringLiteral("T2PercentOfTotal")), 0);
    // Category and values were ticked from the start and percent has just been ticked, so one
    // click on each unticks all three.
    for (QCheckBox* b : {tab.dxCategory(), tab.dxValues(), tab.dxPercent()})
        b->click();
    EXPECT_EQ(tab.grdABC()->columnCount(), 2) << "id (hidden) and Name";
    EXPECT_EQ(listed(), QStringLiteral("P2"));
    // without calculations the hint covers the grid
    tab.dxCalculations()->clear();
    tab.BuildGrid();
    // With an empty list BuildGrid leaves the query closed, and there is nothing to calculate
    // either.
    EXPECT_FALSE(tab.qrCalcVal()->isActive());
    EXPECT_FALSE(tab.btnCalculate()->isEnabled());
}

} // namespace
