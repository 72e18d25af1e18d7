#include "sync/ICalendarMapping.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace vcrm;

namespace {

QDateTime utc(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
}

SyncItem sampleTask()
{
    SyncItem t;
    t.kind = SyncItemKind::Task;
    t.subject = QString::fromUtf8("Call M\xC3\xBCller; bring, the \\ file");
    t.body = "line 1\nline 2";
    t.companies = "Acme";
    t.start = utc(2026, 3, 1, 8, 0);
    t.end = utc(2026, 3, 2, 17, 30);
    t.complete = true;
    t.dateCompleted = utc(2026, 3, 2, 16, 0);
    t.percentComplete = 100;
    t.status = SyncTaskStatus::Complete;
    t.reminderSet = true;
    t.reminderTime = utc(2026, 3, 1, 7, 45);
    t.actualWork = 95;
    t.recipients = {"Anna Berg", "o'Brien \"Bob\"", "x@y.org"};
    t.billingInformation = "42";
    return t;
}

} // namespace

TEST(ICalendarMapping, TaskRoundTripKeepsEveryMappedField)
{
    const SyncItem t = sampleTask();
    const auto r = ICalendarMapping::read(ICalendarMapping::write(t));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const SyncItem& b = r.item;
    EXPECT_EQ(b.kind, SyncItemKind::Task);
    EXPECT_EQ(b.subject, t.subject);
    EXPECT_EQ(b.body, t.body);
    EXPECT_EQ(b.companies, t.companies);
    EXPECT_EQ(b.start, t.start);
    EXPECT_EQ(b.end, t.end);
    EXPECT_TRUE(b.complete);
    EXPECT_EQ(b.dateCompleted, t.dateCompleted);
    EXPECT_EQ(b.percentComplete, 100);
    EXPECT_EQ(b.status, SyncTaskStatus::Complete);
    EXPECT_TRUE(b.reminderSet);
    EXPECT_EQ(b.reminderTime, t.reminderTime);
    EXPECT_EQ(b.actualWork, 95);
    EXPECT_EQ(b.recipients, t.recipients);
    EXPECT_EQ(b.billingInformation, "42");
    EXPECT_FALSE(b.uid.isEmpty());
    EXPECT_TRUE(b.lastModificationTime.isValid());
}

TEST(ICalendarMapping, AppointmentRoundTripWithRelativeReminder)
{
    SyncItem a;
    a.kind = SyncItemKind::Appointment;
    a.subject = "Meeting";
    a.start = utc(2026, 5, 4, 9, 0);
    a.end = utc(2026, 5, 4, 10, 0);
    a.reminderSet = true;
    a.reminderMinutesBeforeStart = 15;
    a.recipients = {"Anna Berg"};
    const QByteArray text = ICalendarMapping::write(a);
    EXPECT_TRUE(text.contains("BEGIN:VEVENT"));
    EXPECT_TRUE(text.contains("TRIGGER:-PT15M"));
    const auto r = ICalendarMapping::read(text);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.item.kind, SyncItemKind::Appointment);
    EXPECT_EQ(r.item.start, a.start);
    EXPECT_EQ(r.item.end, a.end);
    EXPECT_EQ(r.item.reminderMinutesBeforeStart, 15);
    EXPECT_EQ(r.item.reminderTime, utc(2026, 5, 4, 8, 45));
    EXPECT_EQ(r.item.recipients, QStringList{"Anna Berg"});
}

TEST(ICalendarMapping, EveryStatusSurvivesARoundTrip)
{
    struct Case { SyncTaskStatus status; const char* icalWord; };
    const Case cases[] = {
        {SyncTaskStatus::NotStarted, "STATUS:NEEDS-ACTION"}, {SyncTaskStatus::InProgress, "STATUS:IN-PROCESS"},
        {SyncTaskStatus::Complete, "STATUS:COMPLETED"},      {SyncTaskStatus::Waiting, "STATUS:NEEDS-ACTION"},
        {SyncTaskStatus::Deferred, "STATUS:NEEDS-ACTION"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.status));
        SyncItem t;
        t.subject = "s";
        t.status = c.status;
        const QByteArray text = ICalendarMapping::write(t);
        EXPECT_TRUE(text.contains(c.icalWord));
        EXPECT_EQ(ICalendarMapping::read(text).item.status, c.status);
    }
}

TEST(ICalendarMapping, AClientThatFinishedAWaitingTaskWins)
{
    SyncItem t;
    t.subject = "s";
    t.status = SyncTaskStatus::Waiting;
    QByteArray text = ICalendarMapping::write(t);
    text.replace("STATUS:NEEDS-ACTION", "STATUS:COMPLETED");
    EXPECT_EQ(ICalendarMapping::read(text).item.status, SyncTaskStatus::Complete);
    EXPECT_TRUE(ICalendarMapping::read(text).item.complete);
}

TEST(ICalendarMapping, TimesHonourTheirZones)
{
    struct Case { const char* name; QByteArray dtstart; QDateTime expected; };
    const QByteArray berlinZone = "BEGIN:VTIMEZONE\r\nTZID:My Berlin\r\nBEGIN:STANDARD\r\nDTSTART:19701025T030000\r\n"
                                  "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n"
                                  "END:STANDARD\r\nBEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\n"
                                  "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
                                  "END:DAYLIGHT\r\nEND:VTIMEZONE\r\n";
    const Case cases[] = {
        {"utc", "DTSTART:20260701T120000Z", utc(2026, 7, 1, 12, 0)},
        {"own VTIMEZONE, summer", "DTSTART;TZID=My Berlin:20260701T120000", utc(2026, 7, 1, 10, 0)},
        {"own VTIMEZONE, winter", "DTSTART;TZID=My Berlin:20260115T120000", utc(2026, 1, 15, 11, 0)},
        {"zone database", "DTSTART;TZID=America/New_York:20260115T120000", utc(2026, 1, 15, 17, 0)},
        {"floating is local", "DTSTART:20260115T120000", QDateTime(QDate(2026, 1, 15), QTime(12, 0))},
        {"date only", "DTSTART;VALUE=DATE:20260115", QDateTime(QDate(2026, 1, 15), QTime(0, 0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n" + berlinZone
            + "BEGIN:VEVENT\r\nUID:1\r\n" + c.dtstart + "\r\nSUMMARY:s\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
        const auto r = ICalendarMapping::read(text);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.item.start.toUTC(), c.expected.toUTC());
    }
}

TEST(ICalendarMapping, WritingBackKeepsWhatIsNotMapped)
{
    const QByteArray original = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:other\r\nBEGIN:VTODO\r\nUID:keep-me\r\n"
                                "SUMMARY:old\r\nCATEGORIES:Work\r\nX-OTHER-APP:value\r\nPRIORITY:1\r\n"
                                "END:VTODO\r\nEND:VCALENDAR\r\n";
    auto r = ICalendarMapping::read(original);
    ASSERT_TRUE(r.ok);
    r.item.subject = "new";
    r.item.billingInformation = "7";
    const QByteArray text = ICalendarMapping::write(r.item);
    for (const char* kept : {"UID:keep-me", "CATEGORIES:Work", "X-OTHER-APP:value", "PRIORITY:1", "SUMMARY:new",
                             "X-VANTORELL-ID:7"})
        EXPECT_TRUE(text.contains(kept)) << kept;
    EXPECT_FALSE(text.contains("SUMMARY:old"));
}

TEST(ICalendarMapping, BrokenCalendarsAreErrors)
{
    for (const QByteArray& text : {QByteArray(), QByteArray("garbage"), QByteArray("BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n"),
                                   QByteArray("BEGIN:VCALENDAR\r\nBEGIN:VJOURNAL\r\nEND:VJOURNAL\r\nEND:VCALENDAR\r\n")}) {
        SCOPED_TRACE(text.constData());
        const auto r = ICalendarMapping::read(text);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.isEmpty());
    }
}
