/*
 * Checks the two-way mapping between a SyncItem and iCalendar text by calling
 * ICalendarMapping::write and read directly, with no server or database. The first cases build an
 * item, write it and read it back. Later ones start from text such as another program keeps,
 * change fields of the item that read returned, and compare what write gives with the original
 * bytes. Those cases pass write the item that came from read, or a copy of it, because lines with
 * no mapped field have to come out again too.
 */
#include "sync/ICalendarMapping.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace vcrm;

namespace {

// Item times are given in UTC, so expected values built from them do not depend on the zone of the
// machine running the tests.
QDateTime utc(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
}

// A task whose values are hard to carry: the subject holds a non-ASCII letter, a semicolon, a
// comma and a backslash, the body holds a line break, and one recipient contains quotes. The
// comma, semicolon, backslash and line break all need escaping in iCalendar text.
SyncItem sampleTask()
{
    SyncItem t;
    t.kind = SyncItemKind::Task;
    // A hex escape takes in every hex digit after it. This one ends properly because "l" is not a
    // hex digit; a letter from a to f there would become part of the escape.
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
    // Stops here on a failed read, so that the field checks below do not bury the parser's own
    // message.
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
    // sampleTask sets neither a uid nor a modification time, so both values must arise on the way
    // through write and read.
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
    // Only the distance to the start is set here. The text must carry it as a relative trigger,
    // and read must work out the absolute time: 09:00 less 15 minutes is the 08:45 expected below.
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
    // Three of the five statuses share the word NEEDS-ACTION, so that line alone cannot tell them
    // apart on reading. Waiting and Deferred come back only if write records them in some further
    // way that read looks at.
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
    // Only the standard line is altered, as by a client that knows nothing of the program's own
    // statuses. The text now says both waiting and completed, and the standard word has to win,
    // setting the complete flag as well.
    text.replace("STATUS:NEEDS-ACTION", "STATUS:COMPLETED");
    EXPECT_EQ(ICalendarMapping::read(text).item.status, SyncTaskStatus::Complete);
    EXPECT_TRUE(ICalendarMapping::read(text).item.complete);
}

TEST(ICalendarMapping, TimesHonourTheirZones)
{
    struct Case { const char* name; QByteArray dtstart; QDateTime expected; };
    // "My Berlin" is no name from the zone database, so its times can be worked out only from the
    // rules given here. Noon in July is at +0200 and gives 10:00 UTC; noon in January is at +0100
    // and gives 11:00 UTC.
    const QByteArray berlinZone = "BEGIN:VTIMEZONE\r\nTZID:My Berlin\r\nBEGIN:STANDARD\r\nDTSTART:19701025T030000\r\n"
                                  "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n"
                                  "END:STANDARD\r\nBEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\n"
                                  "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
                                  "END:DAYLIGHT\r\nEND:VTIMEZONE\r\n";
    // The New York case has no VTIMEZONE in the text and must come from the zone database: noon in
    // January at five hours behind UTC is 17:00. The last two expected values are built in the
    // machine's local zone, since such times name no zone.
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
    // Two fields change on the item that was read. Each line checked below must then be either one
    // of these two or an untouched line of the original, including the category, the priority and
    // the unknown property.
    r.item.subject = "new";
    r.item.billingInformation = "7";
    const QByteArray text = ICalendarMapping::write(r.item);
    for (const char* kept : {"UID:keep-me", "CATEGORIES:Work", "X-OTHER-APP:value", "PRIORITY:1", "SUMMARY:new",
                             "X-VANTORELL-ID:7"})
        EXPECT_TRUE(text.contains(kept)) << kept;
    // The new summary has to replace the old line, not stand beside it.
    EXPECT_FALSE(text.contains("SUMMARY:old"));
}

TEST(ICalendarMapping, BrokenCalendarsAreErrors)
{
    // Four ways to hold no usable item: empty input, text that is no calendar, a calendar without
    // components, and one whose only component is neither an event nor a to-do. Each must give a
    // message as well as the failure flag.
    for (const QByteArray& text : {QByteArray(), QByteArray("garbage"), QByteArray("BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n"),
                                   QByteArray("BEGIN:VCALENDAR\r\nBEGIN:VJOURNAL\r\nEND:VJOURNAL\r\nEND:VCALENDAR\r\n")}) {
        SCOPED_TRACE(text.constData());
        const auto r = ICalendarMapping::read(text);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.isEmpty());
    }
}

namespace {

// Shared as a constant so that the export test can look for the whole block, byte for byte, in the
// written text.
const QByteArray kBerlinZone =
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
    "TZNAME:CEST\r\nDTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\n"
    "BEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nTZNAME:CET\r\nDTSTART:19701025T030000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";

// What another person's program wrote: a zone, two attendees with their
// roles (one line folded), an organiser, its own property and an alarm the
// program does not map.
QByteArray sharedEvent(const QByteArray& rule, const QByteArray& before = {})
{
    // The rule goes between DTEND and SUMMARY, so it must be empty or consist of whole lines
    // ending in CRLF. The other argument goes ahead of the main event and may hold a complete
    // component. The event itself is on Monday 8 January 2024, from 10:00 to 11:00 Berlin time.
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//Calendar//EN\r\n" + kBerlinZone + before
        + "BEGIN:VEVENT\r\nUID:jour-fixe\r\nDTSTAMP:20240101T080000Z\r\n"
          "DTSTART;TZID=Europe/Berlin:20240108T100000\r\nDTEND;TZID=Europe/Berlin:20240108T110000\r\n"
        + rule
        + "SUMMARY:Jour fixe\r\nORGANIZER;CN=Anna Berg:mailto:anna@example.org\r\n"
          "ATTENDEE;CN=Maria Sidorova;ROLE=REQ-PARTICIPANT;PARTSTAT=ACCEPTED:mailto:maria@example.org\r\n"
          "ATTENDEE;ROLE=OPT-PARTICIPANT;PARTSTAT=NEEDS-ACTION;RSVP=TRUE:mailto:iv\r\n an@example.org\r\n"
          "X-OTHER-APP-COLOUR:teal\r\n"
          "BEGIN:VALARM\r\nACTION:AUDIO\r\nTRIGGER;RELATED=END:-PT5M\r\nEND:VALARM\r\n"
          "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

// The text without the program's link lines.
QByteArray withoutLink(const QByteArray& text)
{
    // Splitting at the newline leaves any carriage return on its line, so both kinds of line
    // ending survive. Text ending in a newline yields a last empty piece, which gains a newline of
    // its own; the chop removes it. "a\nb\n" thus comes back unchanged.
    QByteArray out;
    for (const QByteArray& line : text.split('\n'))
        if (!line.startsWith("X-VANTORELL-ID"))
            out += line + '\n';
    out.chop(1);
    return out;
}

} // namespace

TEST(ICalendarMapping, ALinkChangesOnlyTheLinkLine)
{
    const QByteArray todo = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nBEGIN:VTODO\r\nUID:t1\r\nSUMMARY:Call\r\n"
                            "DUE;VALUE=DATE:20300110\r\n"
                            "ATTENDEE;CN=Maria Sidorova;ROLE=CHAIR:mailto:maria@example.org\r\nX-FOO;X-P=1:bar\r\n"
                            "BEGIN:X-THEIRS\r\nX-KEY:v\r\nEND:X-THEIRS\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
    // Has the same UID as the series and stands before it in the text, so taking simply the first
    // event would give the subject "Moved once" instead of the series' own.
    const QByteArray override = "BEGIN:VEVENT\r\nUID:jour-fixe\r\nRECURRENCE-ID;TZID=Europe/Berlin:20240115T100000\r\n"
                                "DTSTART;TZID=Europe/Berlin:20240115T120000\r\nDTEND;TZID=Europe/Berlin:20240115T130000\r\n"
                                "SUMMARY:Moved once\r\nEND:VEVENT\r\n";
    QByteArray bareNewlines = sharedEvent("RRULE:FREQ=WEEKLY;BYDAY=MO\r\n");
    bareNewlines.replace("\r\n", "\n");
    // Already carries a link to record 7. After the new link is written, reading must give 42.
    QByteArray linkedBefore = todo;
    linkedBefore.replace("SUMMARY:Call\r\n", "SUMMARY:Call\r\nX-VANTORELL-ID:7\r\n");
    struct Case { const char* name; QByteArray text; };
    const Case cases[] = {
        {"weekly zoned event", sharedEvent("RRULE:FREQ=WEEKLY;BYDAY=MO\r\n")},
        {"single zoned event", sharedEvent({})},
        {"bare newlines", bareNewlines},
        {"to-do with an unknown component", todo},
        {"linked to another record before", linkedBefore},
        {"a zone nobody knows", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nBEGIN:VEVENT\r\nUID:m\r\n"
                                "DTSTART;TZID=Mars/Olympus:20300107T100000\r\nSUMMARY:s\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"},
        {"changed occurrence before the series", sharedEvent("RRULE:FREQ=WEEKLY;BYDAY=MO\r\n", override)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = ICalendarMapping::read(c.text);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        r.item.billingInformation = "42";
        const QByteArray linked = ICalendarMapping::write(r.item);
        // The link is the sole difference allowed: zones, folding, line endings and even DTSTAMP
        // stay as they were. The link lines are taken out of both texts, because one case has such
        // a line from the start.
        EXPECT_EQ(withoutLink(linked), withoutLink(c.text)) << linked.constData();
        const auto back = ICalendarMapping::read(linked);
        ASSERT_TRUE(back.ok);
        EXPECT_EQ(back.item.billingInformation, "42");
        EXPECT_EQ(back.item.subject, r.item.subject); // the series, not the changed occurrence
        // nothing to change: the very same text
        EXPECT_EQ(ICalendarMapping::write(back.item), linked);
    }
}

TEST(ICalendarMapping, AnExportWritesOnlyTheChangedFieldsInTheirOwnForm)
{
    const QByteArray text = sharedEvent({});
    auto r = ICalendarMapping::read(text);
    ASSERT_TRUE(r.ok);
    EXPECT_FALSE(r.item.recurring);
    EXPECT_EQ(r.item.recipients, (QStringList{"Maria Sidorova", "ivan@example.org"}));
    SyncItem changed = r.item;
    changed.subject = "Jour fixe (moved)";
    // One hour later: 10:00 to 11:00 becomes 11:00 to 12:00 in Berlin, which the lines checked
    // below must show as local time with the zone's name.
    changed.start = r.item.start.addSecs(3600);
    changed.end = r.item.end.addSecs(3600);
    changed.recipients = QStringList{"Pavel Orlov"}; // the program names another participant
    const QByteArray out = ICalendarMapping::write(changed);
    // the new times stay in the event's zone, as its local time
    EXPECT_TRUE(out.contains("DTSTART;TZID=Europe/Berlin:20240108T110000\r\n")) << out.constData();
    EXPECT_TRUE(out.contains("DTEND;TZID=Europe/Berlin:20240108T120000\r\n")) << out.constData();
    EXPECT_TRUE(out.contains("SUMMARY:Jour fixe (moved)\r\n"));
    // The original has no SEQUENCE, which iCalendar counts as 0, so the first real change writes
    // 1.
    EXPECT_TRUE(out.contains("SEQUENCE:1\r\n"));
    // everybody else's lines keep their bytes, the folded one too
    for (const char* kept :
         {"ATTENDEE;CN=Maria Sidorova;ROLE=REQ-PARTICIPANT;PARTSTAT=ACCEPTED:mailto:maria@example.org\r\n",
          "ATTENDEE;ROLE=OPT-PARTICIPANT;PARTSTAT=NEEDS-ACTION;RSVP=TRUE:mailto:iv\r\n an@example.org\r\n",
          "ORGANIZER;CN=Anna Berg:mailto:anna@example.org\r\n", "X-OTHER-APP-COLOUR:teal\r\n",
          "BEGIN:VALARM\r\nACTION:AUDIO\r\nTRIGGER;RELATED=END:-PT5M\r\nEND:VALARM\r\n", kBerlinZone.constData()})
        EXPECT_TRUE(out.contains(kept)) << kept;
    EXPECT_FALSE(out.contains("DTSTAMP:20240101T080000Z"));
    const auto back = ICalendarMapping::read(out);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.item.start, changed.start);
    EXPECT_EQ(back.item.recipients, (QStringList{"Maria Sidorova", "ivan@example.org", "Pavel Orlov"}));

    // a participant the program wrote and no longer names goes; nobody else does
    SyncItem fewer = back.item;
    // Drops both Pavel and Ivan from the list. Pavel's line came from the program's own write and
    // goes; Ivan's came from the other program and stays.
    fewer.recipients = QStringList{"Maria Sidorova"};
    const auto again = ICalendarMapping::read(ICalendarMapping::write(fewer));
    EXPECT_EQ(again.item.recipients, (QStringList{"Maria Sidorova", "ivan@example.org"}));
}

TEST(ICalendarMapping, ASeriesIsReadAsItsNextOccurrenceAndItsTimesAreNeverWritten)
{
    const QByteArray text = sharedEvent("RRULE:FREQ=WEEKLY;BYDAY=MO\r\nEXDATE;TZID=Europe/Berlin:20240115T100000\r\n");
    auto r = ICalendarMapping::read(text);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.item.recurring);
    const QTimeZone berlin("Europe/Berlin");
    const QDateTime local = r.item.start.toTimeZone(berlin);
    EXPECT_EQ(local.time(), QTime(10, 0)); // in summer and winter alike
    EXPECT_EQ(local.date().dayOfWeek(), 1);
    const QDateTime now = QDateTime::currentDateTime();
    // A meeting still under way counts as the next one, so it is the end that must lie ahead. Just
    // after 11:00 on a Monday the next start is 6 days and 23 hours away, within the week allowed
    // below.
    EXPECT_GT(r.item.end, now);
    EXPECT_LE(r.item.start, now.addDays(7));
    EXPECT_EQ(r.item.start.secsTo(r.item.end), 3600);

    // Moving a single occurrence says nothing about the whole series, so write must return the
    // original bytes, with no new stamp or sequence either.
    SyncItem moved = r.item;
    moved.start = moved.start.addDays(1);
    moved.end = moved.end.addDays(1);
    EXPECT_EQ(ICalendarMapping::write(moved), text);

    // a series that ended is read as its first occurrence
    const auto ended = ICalendarMapping::read(sharedEvent("RRULE:FREQ=WEEKLY;COUNT=3\r\n"));
    ASSERT_TRUE(ended.ok);
    EXPECT_TRUE(ended.item.recurring);
    // Three weekly meetings from 8 January 2024 fall on the 8th, 15th and 22nd, all of them past.
    // With no next one to choose, the first stands for the series.
    EXPECT_EQ(ended.item.start.toTimeZone(berlin), QDateTime(QDate(2024, 1, 8), QTime(10, 0), berlin));
}
