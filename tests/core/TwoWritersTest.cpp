/*
 * Runs two helper processes and a loop of its own against one database, then compares tallies.
 * Each helper prints how many rows landed and failed, and the test adds its own count to theirs.
 * The tables are counted only after both helpers have exited, so the totals are final. Name
 * prefixes tell the writers apart: A and B for the helpers, C for this process.
 */
#include "CoreDataFixture.h"
#include "CountryDataSet.h"

#include <QCoreApplication>
#include <QProcess>

namespace vcrm::test {
namespace {

using TwoWriters = CoreDataFixture;

// Two processes append to one database at the same time while this one
// writes too: every write either lands or is reported, none is lost, and each
// landed row has its change-log row.
TEST_F(TwoWriters, EveryWriteLandsOrIsReported)
{
    constexpr int kRows = 150;
    const QString helper = QCoreApplication::applicationDirPath() + QStringLiteral("/core_writer_helper");
    QProcess first, second;
    // The label and a counter make the row names, so the first helper writes A0 to A149.
    for (auto [process, label] : {std::pair{&first, "A"}, std::pair{&second, "B"}})
        process->start(helper, {m_db.connectionString(), QString::fromLatin1(label), QString::number(kRows)});
    ASSERT_TRUE(first.waitForStarted() && second.waitForStarted());

    CountryDataSet countries(db());
    int landedHere = 0;
    for (int i = 0; i < kRows; ++i) {
        countries.add(QStringLiteral("C%1").arg(i));
        ++landedHere;
    }
    ASSERT_TRUE(first.waitForFinished(120000) && second.waitForFinished(120000));

    int landed = landedHere;
    for (auto [process, label] : {std::pair{&first, "A"}, std::pair{&second, "B"}}) {
        SCOPED_TRACE(label);
        ASSERT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
        // The output is one line, landed before failed, such as "150 0".
        const QList<QByteArray> counts = process->readAllStandardOutput().trimmed().split(' ');
        ASSERT_EQ(counts.size(), 2);
        const int landedThere = counts[0].toInt(), failedThere = counts[1].toInt();
        EXPECT_EQ(landedThere + failedThere, kRows);
        EXPECT_EQ(failedThere, 0) << "a writer waits its turn instead of failing";
        const QString prefix = db().dialect().stringLiteral(QString::fromLatin1(label) + u'%');
        EXPECT_EQ(count(QStringLiteral("cm_Country"), db().dialect().like(QStringLiteral("Name"), prefix)), landedThere);
        landed += landedThere;
    }
    EXPECT_EQ(count(QStringLiteral("cm_Country")), landed);
    EXPECT_EQ(count(QStringLiteral("cm_ChangeLog"), QStringLiteral("Action_id = 1")), landed);
    // The join drops log rows whose Subj_id matches no country, so a wrong id would lower this
    // count.
    EXPECT_EQ(count(QStringLiteral("cm_ChangeLog l join cm_Country c on c.id = l.Subj_id"), QStringLiteral("l.Action_id = 1")),
              landed)
        << "every log row names its own record";
}

} // namespace
} // namespace vcrm::test
