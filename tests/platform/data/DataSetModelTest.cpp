/*
 * Checks the item model that presents a dataset to Qt views, in both directions. Changes made to
 * the table must arrive as precise model signals: a row inserted, a row removed, one cell changed,
 * or a single reset after the controls were disabled. Writes through the model must move the
 * cursor, open an edit and report failures. Qt's model tester watches the model in both tests, and
 * the signal spies count on from step to step, so the expected numbers depend on the order of the
 * operations.
 */
#include "platform/data/DataErrorReporter.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/Field.h"
#include "platform/data/MemTable.h"
#include "platform/util/Error.h"
#include "support/WarningsFail.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vcrm;

namespace {

using TesterWarningsFail = vcrm::test::WarningsFail;

// Three posted rows, n1 to n3, with Done set only on the second. The cursor is left on the last
// row.
std::unique_ptr<MemTable> makeTable()
{
    auto t = std::make_unique<MemTable>();
    t->createDataSet({{"Id", FieldType::Integer}, {"Name", FieldType::String}, {"Done", FieldType::Boolean},
                      {"Hidden", FieldType::String}, {"Amount", FieldType::Float}});
    // Hidden sits before Amount, so leaving it out moves Amount from field position 4 to model
    // column 3.
    t->fieldByName("Hidden").setVisible(false);
    t->fieldByName("Name").setDisplayLabel("Full name");
    for (int i = 1; i <= 3; ++i) {
        t->append();
        t->fieldByName("Id").setAsInteger(i);
        t->fieldByName("Name").setAsString(QStringLiteral("n%1").arg(i));
        t->fieldByName("Done").setAsBoolean(i == 2);
        t->post();
    }
    return t;
}

} // namespace

TEST(DataSetModels, FollowTheDataSetUnderTheModelTester)
{
    // In Warning mode the model tester logs a broken rule instead of aborting, so the guard is set
    // up before the tester starts.
    TesterWarningsFail failOnWarning;
    auto t = makeTable();
    DataSetModel model(t.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);

    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 4); // the hidden field has no column
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Full name");
    EXPECT_EQ(model.columnOf("hidden"), -1);
    EXPECT_EQ(model.fieldAt(3)->fieldName(), "Amount");
    EXPECT_EQ(model.data(model.index(1, 2), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_EQ(model.data(model.index(0, 0), Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignRight | Qt::AlignVCenter);

    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    // With the cursor on the first row the new row takes model row 0, where the checks below look
    // for it.
    t->first();
    t->insert(); // the new row shows at once, before the current one
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(model.rowCount(), 4);
    t->fieldByName("Name").setAsString("new");
    ASSERT_GE(changed.count(), 1);
    // Several changes may be reported, but the last one must cover just the Name cell: both
    // corners are row 0, column 1.
    const auto cell = changed.last();
    EXPECT_EQ(cell.at(0).toModelIndex(), model.index(0, 1)); // a precise change
    EXPECT_EQ(cell.at(1).toModelIndex(), model.index(0, 1));
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "new");
    t->cancel();
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(model.rowCount(), 3);

    t->last();
    t->deleteRecord();
    // The spy still holds the removal caused by the cancel above, so this deletion makes it two.
    EXPECT_EQ(removed.count(), 2);
    EXPECT_EQ(model.rowCount(), 2);

    t->disableControls();
    t->append();
    t->fieldByName("Name").setAsString("quiet");
    t->post();
    EXPECT_EQ(model.rowCount(), 2); // no word while disabled
    t->enableControls();
    // The append, the write and the post together reach the model as one reset when the controls
    // are enabled again.
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.rowCount(), 3);

    // Only the second row has Done set, so one row is left. Clearing its flag and posting then
    // empties the view.
    t->setFilter("Done = 1");
    t->setFiltered(true);
    EXPECT_EQ(model.rowCount(), 1);
    t->edit(); // a posted row the filter no longer lets through leaves the view
    t->fieldByName("Done").setAsBoolean(false);
    t->post();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(t->isEmpty());
    t->close();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(DataSetModels, EditingACellWritesTheFieldAndFailuresAreReported)
{
    TesterWarningsFail failOnWarning;
    auto t = makeTable();
    t->setObjectName("tasks");
    DataSetModel model(t.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    QString reported;
    setDataErrorHandler([&](const QString& message) { reported = message; });

    // Model rows count from 0 and record numbers from 1, so writing to row 2 moves the cursor to
    // record 3.
    EXPECT_TRUE(model.setData(model.index(2, 1), "edited"));
    EXPECT_EQ(t->recNo(), 3);
    EXPECT_EQ(t->state(), DataSet::State::Edit);
    EXPECT_TRUE(model.setData(model.index(0, 2), int(Qt::Checked), Qt::CheckStateRole));
    EXPECT_EQ(t->state(), DataSet::State::Edit); // the edit of row 3 was posted on the way
    t->post();
    EXPECT_EQ(model.data(model.index(2, 1)).toString(), "edited");
    EXPECT_TRUE(t->lookup("Id", 1, "Done").toBool());

    // The refused text leaves an edit open, and the cancel below closes it before the next step.
    EXPECT_FALSE(model.setData(model.index(1, 0), "not a number"));
    EXPECT_TRUE(reported.contains("Id") && reported.contains("tasks")) << reported.toStdString();
    t->cancel();
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), "2");

    t->setBeforeEdit([](DataSet&) { throw Abort(); });
    reported.clear();
    EXPECT_FALSE(model.setData(model.index(1, 1), "vetoed"));
    EXPECT_TRUE(reported.isEmpty()); // Abort is silent
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), "n2");
    // The handler refers to a local string and has to go before the test ends.
    setDataErrorHandler(nullptr);

    t->fieldByName("Name").setReadOnly(true);
    EXPECT_FALSE(model.flags(model.index(0, 1)).testFlag(Qt::ItemIsEditable));
}
