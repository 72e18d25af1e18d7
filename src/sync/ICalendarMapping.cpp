/*
 * Converts between iCalendar text and SyncItem. read() parses with libical, picks the one to-do or
 * event that stands for the item and keeps the raw text in item.source. write() reads that source
 * again, and update() writes only the fields that differ from it into the text line by line
 * through ContentLines, so what other programs stored survives. If there is no source, or it does
 * not fit the item, write() fills a libical tree and prints that instead. A repeating item is read
 * as a single occurrence, so its times and alarm are not written back into the source by update().
 */
#include "sync/ICalendarMapping.h"

#include "platform/i18n/TranslateText.h"
#include "sync/ContentLines.h"

#include <QSet>
#include <QTimeZone>
#include <QUrl>
#include <QUuid>

#include <libical/ical.h>

#include <cstdlib>
#include <memory>

namespace vcrm {

namespace {

// In bytes, 4 MiB; read() checks it before libical sees the text.
constexpr qsizetype kMaxCalendarText = 4 * 1024 * 1024;
// Holds SyncItem::billingInformation; update() treats a change of it as a link of ours and not as
// an edit of the item.
const char* const kIdProperty = "X-VANTORELL-ID";
const char* const kStatusProperty = "X-VANTORELL-STATUS";
const char* const kWorkProperty = "X-VANTORELL-ACTUAL-WORK";
const char* const kCompaniesProperty = "X-VANTORELL-COMPANIES";
// Stands in front of the percent-encoded name of a participant who has no mail address. It also
// marks attendees written by this program, the only ones update() may take off.
const char* const kNameUrn = "urn:x-vantorell:name:";

struct ComponentDeleter
{
    // Frees the whole tree with its properties and inner components, so a component inside a tree
    // must not get a ComponentPtr of its own.
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentDeleter>;

// The status words iCalendar lacks: kept beside STATUS:NEEDS-ACTION.
struct StatusWord
{
    // One row per status the program can write. Several rows may share an iCalendar word, but only
    // one of them may have no extra word: read() takes that one as the plain meaning.
    SyncTaskStatus status;
    icalproperty_status ical;
    const char* extra; // nullptr: the iCalendar word says it all
};
const StatusWord kStatusWords[] = {
    {SyncTaskStatus::NotStarted, ICAL_STATUS_NEEDSACTION, nullptr},
    {SyncTaskStatus::InProgress, ICAL_STATUS_INPROCESS, nullptr},
    {SyncTaskStatus::Complete, ICAL_STATUS_COMPLETED, nullptr},
    {SyncTaskStatus::Waiting, ICAL_STATUS_NEEDSACTION, "WAITING"},
    {SyncTaskStatus::Deferred, ICAL_STATUS_NEEDSACTION, "DEFERRED"},
};

// Returns the first match, compared without regard to case. An absent property and one without a
// value both come back empty.
QString xValue(icalcomponent* comp, const char* name)
{
    for (icalproperty* p = icalcomponent_get_first_property(comp, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(comp, ICAL_X_PROPERTY)) {
        const char* n = icalproperty_get_x_name(p);
        if (n && qstricmp(n, name) == 0) {
            const char* v = icalproperty_get_x(p);
            return v ? QString::fromUtf8(v) : QString();
        }
    }
    return {};
}

void removeX(icalcomponent* comp, const char* name)
{
    icalproperty* p = icalcomponent_get_first_property(comp, ICAL_X_PROPERTY);
    while (p) {
        // The next property is fetched before this one is freed. Removing only detaches a
        // property, so it has to be freed as well.
        icalproperty* next = icalcomponent_get_next_property(comp, ICAL_X_PROPERTY);
        const char* n = icalproperty_get_x_name(p);
        if (n && qstricmp(n, name) == 0) {
            icalcomponent_remove_property(comp, p);
            icalproperty_free(p);
        }
        p = next;
    }
}

// Leaves at most one property of that name, and none for an empty value, so clearing a field also
// clears its line.
void setX(icalcomponent* comp, const char* name, const QString& value)
{
    removeX(comp, name);
    if (value.isEmpty())
        return;
    icalproperty* p = icalproperty_new_x(value.toUtf8().constData());
    icalproperty_set_x_name(p, name);
    icalcomponent_add_property(comp, p);
}

// Starts again from the first match each time, which avoids stepping on from a property that was
// just freed.
void removeAll(icalcomponent* comp, icalproperty_kind kind)
{
    while (icalproperty* p = icalcomponent_get_first_property(comp, kind)) {
        icalcomponent_remove_property(comp, p);
        icalproperty_free(p);
    }
}

// The component takes over `p`; nullptr just removes the old ones.
void replace(icalcomponent* comp, icalproperty_kind kind, icalproperty* p)
{
    removeAll(comp, kind);
    if (p)
        icalcomponent_add_property(comp, p);
}

QString textOf(icalcomponent* comp, icalproperty_kind kind)
{
    icalproperty* p = icalcomponent_get_first_property(comp, kind);
    if (!p)
        return {};
    const icalvalue* v = icalproperty_get_value(p);
    // Checks the type first, as a property may carry a value of another kind than its usual text.
    if (!v || icalvalue_isa(v) != ICAL_TEXT_VALUE)
        return {};
    const char* s = icalvalue_get_text(v);
    return s ? QString::fromUtf8(s) : QString();
}

// A time with its zone resolved: UTC, a TZID of the calendar or of the
// zone database, or floating (taken as local time). `prop` gives the TZID
// libical did not resolve.
QDateTime timeOf(const icaltimetype& t, icalproperty* prop)
{
    // An absent or impossible time becomes an invalid QDateTime, which callers read as "not set".
    // Valid ones come back in local time.
    if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t))
        return {};
    const QDate date(t.year, t.month, t.day);
    // A date without a time stands for local midnight; timeText() relies on this to write such a
    // value back as a date.
    if (t.is_date)
        return QDateTime(date, QTime(0, 0));
    // iCalendar allows second 60 for a leap second, which QTime rejects, so it is held at 59.
    const QTime time(t.hour, t.minute, qBound(0, t.second, 59));
    if (icaltime_is_utc(t))
        return QDateTime(date, time, Qt::UTC).toLocalTime();
    if (t.zone)
        return QDateTime::fromSecsSinceEpoch(icaltime_as_timet_with_zone(t, t.zone));
    // Reached when the calendar has no definition for the TZID. Qt's zone database then gets a
    // try; a name unknown there too falls through and is taken as local time.
    if (icalparameter* tz = prop ? icalproperty_get_first_parameter(prop, ICAL_TZID_PARAMETER) : nullptr) {
        const QTimeZone zone(QByteArray(icalparameter_get_tzid(tz)));
        if (zone.isValid())
            return QDateTime(date, time, zone).toLocalTime();
    }
    return QDateTime(date, time);
}

// Passing the component lets libical look up a TZID among the calendar's own VTIMEZONE parts. A
// null property is allowed, so the result of a search can be handed in directly.
QDateTime toDateTime(icalproperty* prop, icalcomponent* comp)
{
    if (!prop)
        return {};
    return timeOf(icalproperty_get_datetime_with_component(prop, comp), prop);
}

// Gives UTC with whole seconds. The date must be valid: an invalid one would turn into the epoch,
// so callers test first.
icaltimetype toIcal(const QDateTime& dt)
{
    return icaltime_from_timet_with_zone(dt.toSecsSinceEpoch(), 0, icaltimezone_get_utc_timezone());
}

// An invalid time removes the property and writes nothing in its place.
void setTime(icalcomponent* comp, icalproperty_kind kind, const QDateTime& dt)
{
    removeAll(comp, kind);
    if (!dt.isValid())
        return;
    icalproperty* p = icalproperty_new(kind);
    icalproperty_set_value(p, icalvalue_new_datetime(toIcal(dt)));
    icalcomponent_add_property(comp, p);
}

// Prefers the display name, then the name inside our own URN, then the address without "mailto:".
// This undoes newAttendee(), so a name written by the program reads back the same.
QString attendeeName(icalproperty* p)
{
    if (icalparameter* cn = icalproperty_get_first_parameter(p, ICAL_CN_PARAMETER))
        if (const char* s = icalparameter_get_cn(cn); s && *s)
            return QString::fromUtf8(s);
    QString address = QString::fromUtf8(icalproperty_get_attendee(p));
    if (address.startsWith(QLatin1String(kNameUrn)))
        return QUrl::fromPercentEncoding(address.mid(int(strlen(kNameUrn))).toUtf8());
    if (address.startsWith(u"mailto:", Qt::CaseInsensitive))
        address = address.mid(7);
    return address;
}

// A participant the program names: an address when it is one, else its name.
icalproperty* newAttendee(const QString& name)
{
    // "Sales Team" becomes urn:x-vantorell:name:Sales%20Team, while text with an at sign and no
    // space becomes a mailto address. A name and address written together contain a space and so
    // count as a name. The full text goes into CN in either case.
    const QByteArray address = name.contains(u'@') && !name.contains(u' ')
        ? QByteArray("mailto:" + name.toUtf8())
        : QByteArray(kNameUrn + QUrl::toPercentEncoding(name));
    icalproperty* p = icalproperty_new_attendee(address.constData());
    icalproperty_add_parameter(p, icalparameter_new_cn(name.toUtf8().constData()));
    return p;
}

// Reads the first alarm only. Needs item.start and item.end set before, and for a series already
// moved to the occurrence shown, because a relative trigger is counted from them. Without a usable
// trigger or base time the reminder fields are left alone.
void readAlarm(icalcomponent* comp, SyncItem& item)
{
    icalcomponent* alarm = icalcomponent_get_first_component(comp, ICAL_VALARM_COMPONENT);
    if (!alarm)
        return;
    icalproperty* trigger = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
    if (!trigger)
        return;
    const icaltriggertype t = icalproperty_get_trigger(trigger);
    QDateTime at;
    int minutesBefore = 0;
    // A trigger is either a fixed moment or a duration; a null time means the duration applies. A
    // fixed time that is not UTC is taken as local.
    if (!icaltime_is_null_time(t.time)) {
        at = icaltime_is_utc(t.time) ? QDateTime::fromSecsSinceEpoch(icaltime_as_timet(t.time))
                                     : QDateTime(QDate(t.time.year, t.time.month, t.time.day),
                                                 QTime(t.time.hour, t.time.minute, qBound(0, t.time.second, 59)));
        if (item.start.isValid())
            minutesBefore = int(at.secsTo(item.start) / 60);
    } else {
        const int secs = icaldurationtype_as_int(t.duration);
        const icalparameter* related = icalproperty_get_first_parameter(trigger, ICAL_RELATED_PARAMETER);
        const bool fromEnd = related && icalparameter_get_related(related) == ICAL_RELATED_END;
        const QDateTime base = fromEnd ? item.end : item.start;
        if (!base.isValid())
            return;
        // Durations before the base are negative: -PT15M is -900 seconds, so a start at 10:00
        // gives 9:45 and 15 minutes. Counted from the end of a 10:00 to 11:00 meeting, the same
        // trigger gives 10:45, which is -45 minutes before the start.
        at = base.addSecs(secs);
        minutesBefore = int(at.secsTo(item.start) / 60);
    }
    item.reminderSet = at.isValid();
    item.reminderTime = at;
    // An alarm after the start cannot be expressed as minutes before it and shows 0 here;
    // reminderTime still has the exact moment.
    item.reminderMinutesBeforeStart = qMax(0, minutesBefore);
}

// The reminder as a display alarm; nullptr when the item has none.
icalcomponent* newAlarm(const SyncItem& item)
{
    // The caller owns the result until it adds it to a component or frees it.
    if (!item.reminderSet)
        return nullptr;
    icaltriggertype trigger = icaltriggertype_from_int(0);
    if (item.kind == SyncItemKind::Appointment) {
        // Appointments get a relative trigger, which moves along with the start: 15 minutes become
        // -900 seconds. Tasks may have no start, so theirs is a fixed UTC time, and without a
        // valid one there is no alarm.
        trigger.duration = icaldurationtype_from_int(-60 * qMax(0, item.reminderMinutesBeforeStart));
    } else {
        if (!item.reminderTime.isValid())
            return nullptr;
        trigger.time = toIcal(item.reminderTime);
    }
    icalcomponent* alarm = icalcomponent_new(ICAL_VALARM_COMPONENT);
    icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
    icalcomponent_add_property(alarm, icalproperty_new_description(item.subject.toUtf8().constData()));
    icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
    return alarm;
}

// Removes every old alarm before adding ours. Used only when the calendar is built through
// libical; update() keeps the other alarms.
void writeAlarm(icalcomponent* comp, const SyncItem& item)
{
    while (icalcomponent* old = icalcomponent_get_first_component(comp, ICAL_VALARM_COMPONENT)) {
        icalcomponent_remove_component(comp, old);
        icalcomponent_free(old);
    }
    if (icalcomponent* alarm = newAlarm(item))
        icalcomponent_add_component(comp, alarm);
}

// The item of the calendar: its to-do, else its event; of a series with
// changed occurrences (RECURRENCE-ID) the series itself. `index` is its
// place among the calendar's components of its kind.
icalcomponent* itemComponent(icalcomponent* root, int* index = nullptr)
{
    if (index)
        *index = 0;
    // The text may be a bare VTODO or VEVENT without a VCALENDAR around it; the index stays 0
    // then.
    const icalcomponent_kind own = icalcomponent_isa(root);
    if (own == ICAL_VTODO_COMPONENT || own == ICAL_VEVENT_COMPONENT)
        return root;
    // One to-do is enough to make the whole calendar a task, even if events stand beside it.
    const icalcomponent_kind kind =
        icalcomponent_get_first_component(root, ICAL_VTODO_COMPONENT) ? ICAL_VTODO_COMPONENT : ICAL_VEVENT_COMPONENT;
    icalcomponent* first = nullptr;
    int i = 0;
    for (icalcomponent* c = icalcomponent_get_first_component(root, kind); c;
         c = icalcomponent_get_next_component(root, kind), ++i) {
        // Kept for a calendar that holds nothing but changed occurrences. Its first component is
        // used then, and the index of 0 set above fits it.
        if (!first)
            first = c;
        if (!icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY)) {
            if (index)
                *index = i;
            return c;
        }
    }
    return first;
}

// A repeating item holds one occurrence: the next one not yet over, else
// (a series that ended) the first. The series itself is left as it is.
void takeOccurrence(icalcomponent* comp, SyncItem& item)
{
    icalproperty* rule = icalcomponent_get_first_property(comp, ICAL_RRULE_PROPERTY);
    // A series given only by RDATE is marked as recurring but keeps the times of its first
    // occurrence, since the search below works from a rule.
    if (!rule && !icalcomponent_get_first_property(comp, ICAL_RDATE_PROPERTY))
        return;
    item.recurring = true;
    icalproperty* dtstart = icalcomponent_get_first_property(comp, ICAL_DTSTART_PROPERTY);
    if (!rule || !dtstart || !item.start.isValid())
        return;
    const icaltimetype first = icalproperty_get_datetime_with_component(dtstart, comp);
    // Compared as seconds since the epoch, so an exclusion written in another zone still hits the
    // occurrence it means.
    QSet<qint64> excluded;
    for (icalproperty* p = icalcomponent_get_first_property(comp, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(comp, ICAL_EXDATE_PROPERTY))
        if (const QDateTime t = toDateTime(p, comp); t.isValid())
            excluded.insert(t.toSecsSinceEpoch());
    icalrecur_iterator* it = icalrecur_iterator_new(icalproperty_get_rrule(rule), first);
    if (!it)
        return;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Every occurrence is taken to be as long as the first; without an end the length is 0.
    const qint64 length = item.end.isValid() ? item.start.secsTo(item.end) : 0;
    QDateTime next;
    for (int i = 0; i < 100000; ++i) { // a bound for rules that never reach the present
        icaltimetype t = icalrecur_iterator_next(it);
        if (icaltime_is_null_time(t))
            break;
        // Gives the occurrence the zone of DTSTART, so timeOf() resolves it just as it did the
        // first one.
        t.zone = first.zone;
        const QDateTime at = timeOf(t, dtstart);
        if (!at.isValid() || excluded.contains(at.toSecsSinceEpoch()))
            continue;
        // Tests the end, not the start: at 9:30 an occurrence from 9:00 to 10:00 is still the
        // current one. With length 0 it is over at the very moment it starts.
        if (at.toSecsSinceEpoch() + length > now) {
            next = at;
            break;
        }
    }
    icalrecur_iterator_free(it);
    // No occurrence ahead: start and end keep the values of the first.
    if (!next.isValid())
        return;
    item.start = next;
    if (item.end.isValid())
        item.end = next.addSecs(length);
}

// Makes libical report malformed input through its error state instead of aborting the process.
// Text it can make nothing of gives an empty pointer, which callers have to test.
ComponentPtr parse(const QByteArray& text)
{
    icalerror_set_errors_are_fatal(0);
    return ComponentPtr(icalparser_parse_string(text.constData()));
}

} // namespace

// Fails only when the text is too large or holds no to-do or event; a field that is absent is left
// empty or at its default. The order matters near the end: the times come first, then the
// occurrence of a series, then the alarm that is counted from them.
ICalendarMapping::ReadResult ICalendarMapping::read(const QByteArray& text)
{
    ReadResult r;
    if (text.size() > kMaxCalendarText) {
        r.error = TranslateText(QStringLiteral("the calendar item is too large"));
        return r;
    }
    const ComponentPtr root = parse(text);
    icalcomponent* comp = root ? itemComponent(root.get()) : nullptr;
    if (!comp) {
        r.error = TranslateText(QStringLiteral("no task or appointment in the calendar item"));
        return r;
    }
    SyncItem& item = r.item;
    const bool isTask = icalcomponent_isa(comp) == ICAL_VTODO_COMPONENT;
    item.kind = isTask ? SyncItemKind::Task : SyncItemKind::Appointment;
    // Kept byte for byte, because write() later compares against it and edits it.
    item.source = text;
    if (const char* uid = icalcomponent_get_uid(comp))
        item.uid = QString::fromUtf8(uid);
    item.subject = textOf(comp, ICAL_SUMMARY_PROPERTY);
    item.body = textOf(comp, ICAL_DESCRIPTION_PROPERTY);
    item.billingInformation = xValue(comp, kIdProperty).trimmed();
    item.companies = xValue(comp, kCompaniesProperty);
    item.lastModificationTime = toDateTime(icalcomponent_get_first_property(comp, ICAL_LASTMODIFIED_PROPERTY), comp);
    // Not every program writes LAST-MODIFIED; DTSTAMP is the next best hint at the age of the
    // item.
    if (!item.lastModificationTime.isValid())
        item.lastModificationTime = toDateTime(icalcomponent_get_first_property(comp, ICAL_DTSTAMP_PROPERTY), comp);
    item.start = toDateTime(icalcomponent_get_first_property(comp, ICAL_DTSTART_PROPERTY), comp);
    item.end = toDateTime(icalcomponent_get_first_property(comp, isTask ? ICAL_DUE_PROPERTY : ICAL_DTEND_PROPERTY), comp);
    // An event may give a duration instead of an end: a start at 9:00 with PT1H30M ends at 10:30.
    // With neither it ends when it starts. Tasks without a due date keep an invalid end.
    if (!isTask && !item.end.isValid() && item.start.isValid()) {
        if (icalproperty* d = icalcomponent_get_first_property(comp, ICAL_DURATION_PROPERTY))
            item.end = item.start.addSecs(icaldurationtype_as_int(icalproperty_get_duration(d)));
        else
            item.end = item.start;
    }
    takeOccurrence(comp, item);
    if (isTask) {
        item.dateCompleted = toDateTime(icalcomponent_get_first_property(comp, ICAL_COMPLETED_PROPERTY), comp);
        if (icalproperty* p = icalcomponent_get_first_property(comp, ICAL_PERCENTCOMPLETE_PROPERTY)) {
            // The flag beside it tells a task at 0 percent from one that says nothing about
            // progress.
            item.percentComplete = qBound(0, icalproperty_get_percentcomplete(p), 100);
            item.hasPercentComplete = true;
        }
        const icalproperty* sp = icalcomponent_get_first_property(comp, ICAL_STATUS_PROPERTY);
        // A task without STATUS counts as NEEDS-ACTION, so it reads as NotStarted unless our extra
        // word refines it. A status outside the table, such as CANCELLED, leaves item.status at
        // its default.
        const icalproperty_status st = sp ? icalproperty_get_status(sp) : ICAL_STATUS_NEEDSACTION;
        for (const StatusWord& w : kStatusWords)
            if (w.ical == st && !w.extra) {
                item.status = w.status;
                break;
            }
        // the kept word counts only while the iCalendar word still agrees: a
        // client that finished the task has the last word
        const QString extra = xValue(comp, kStatusProperty).trimmed();
        if (st == ICAL_STATUS_NEEDSACTION)
            for (const StatusWord& w : kStatusWords)
                if (w.extra && extra.compare(QLatin1String(w.extra), Qt::CaseInsensitive) == 0)
                    item.status = w.status;
        // Either sign is enough, as some programs set only the status and others only the
        // completion date.
        item.complete = st == ICAL_STATUS_COMPLETED || item.dateCompleted.isValid();
        bool ok = false;
        const int work = xValue(comp, kWorkProperty).toInt(&ok);
        // A negative or unreadable number counts as not given and reads as 0.
        item.actualWork = ok && work >= 0 ? work : 0;
        item.hasActualWork = ok && work >= 0;
    }
    for (icalproperty* p = icalcomponent_get_first_property(comp, ICAL_ATTENDEE_PROPERTY); p;
         p = icalcomponent_get_next_property(comp, ICAL_ATTENDEE_PROPERTY))
        item.recipients.append(attendeeName(p));
    item.contactNames = item.recipients.join(QStringLiteral("; "));
    readAlarm(comp, item);
    r.ok = true;
    return r;
}

namespace {

// Prints the property as content lines and frees it, so the caller must not use `p` afterwards and
// must have detached it from any component. The _r functions return a buffer the caller has to
// free.
QByteArray propertyText(icalproperty* p)
{
    char* s = icalproperty_as_ical_string_r(p);
    QByteArray out(s);
    std::free(s);
    icalproperty_free(p);
    return out;
}

// Takes over the component in the same way; it must not belong to a tree.
QByteArray componentText(icalcomponent* c)
{
    char* s = icalcomponent_as_ical_string_r(c);
    QByteArray out(s);
    std::free(s);
    icalcomponent_free(c);
    return out;
}

// Empty text for an empty value makes ContentLines::replace take the line out.
QByteArray xText(const char* name, const QString& value)
{
    if (value.isEmpty())
        return {};
    icalproperty* p = icalproperty_new_x(value.toUtf8().constData());
    icalproperty_set_x_name(p, name);
    return propertyText(p);
}

// Compares whole seconds, because iCalendar has no fractions and a finer comparison would report
// changes that cannot be written. Two invalid times are equal.
bool sameTime(const QDateTime& a, const QDateTime& b)
{
    return a.isValid() == b.isValid() && (!a.isValid() || a.toSecsSinceEpoch() == b.toSecsSinceEpoch());
}

// Lets texts that differ only in their line breaks count as the same, so an editor's "\r\n" does
// not cause a write.
QString plainText(QString s)
{
    return s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

// Copies the clock digits without converting and names no zone; the caller first brings the time
// into the zone it wants written.
icaltimetype fieldsOf(const QDateTime& dt)
{
    icaltimetype t = icaltime_null_time();
    t.year = dt.date().year();
    t.month = dt.date().month();
    t.day = dt.date().day();
    t.hour = dt.time().hour();
    t.minute = dt.time().minute();
    t.second = dt.time().second();
    return t;
}

// A new value of a time property in the form the old one had: a date stays
// a date, a time of a zone stays in that zone (written as the zone's local
// time with its TZID), a floating time stays floating; else UTC.
QByteArray timeText(icalproperty_kind kind, const QDateTime& dt, icalproperty* old, icalcomponent* comp)
{
    // `dt` must be valid; callers send empty text instead to remove a property. `old` may be
    // nullptr, which gives UTC.
    icalproperty* p = icalproperty_new(kind);
    const QDateTime local = dt.toLocalTime();
    if (old) {
        const icaltimetype o = icalproperty_get_datetime_with_component(old, comp);
        icalparameter* tz = icalproperty_get_first_parameter(old, ICAL_TZID_PARAMETER);
        const char* tzid = tz ? icalparameter_get_tzid(tz) : nullptr;
        // A date stays one only while the new time is local midnight. An all-day item moved to
        // 14:30 needs a time and falls through to UTC at the end.
        if (o.is_date && local.time() == QTime(0, 0)) {
            icaltimetype d = fieldsOf(local);
            d.hour = d.minute = d.second = 0;
            d.is_date = 1;
            icalproperty_set_value(p, icalvalue_new_date(d));
            return propertyText(p);
        }
        // The calendar defines this zone itself, so its own rules are used for the conversion. An
        // item at 9:00 in that zone moved by an hour is written as 10:00 with the same TZID.
        if (tzid && o.zone && !icaltime_is_utc(o)) {
            icaltimetype t = icaltime_from_timet_with_zone(dt.toSecsSinceEpoch(), 0,
                                                           const_cast<icaltimezone*>(o.zone));
            t.zone = nullptr; // the TZID parameter names it
            icalproperty_set_value(p, icalvalue_new_datetime(t));
            icalproperty_add_parameter(p, icalparameter_new_tzid(tzid));
            return propertyText(p);
        }
        // The calendar names the zone without defining it, so Qt's database converts. A name it
        // does not know ends in UTC without a TZID.
        if (tzid) {
            const QTimeZone zone{QByteArray(tzid)};
            if (zone.isValid()) {
                icalproperty_set_value(p, icalvalue_new_datetime(fieldsOf(dt.toTimeZone(zone))));
                icalproperty_add_parameter(p, icalparameter_new_tzid(tzid));
                return propertyText(p);
            }
        } else if (!o.is_date && !icaltime_is_utc(o) && !icaltime_is_null_time(o)) {
            icalproperty_set_value(p, icalvalue_new_datetime(fieldsOf(local)));
            return propertyText(p);
        }
    }
    icalproperty_set_value(p, icalvalue_new_datetime(toIcal(dt)));
    return propertyText(p);
}

QByteArray utf8(const QString& s)
{
    return s.toUtf8();
}

// The server's calendar text with only what the item changed written over
// it; every other line keeps its bytes. Empty when the text has no item.
QByteArray update(const QByteArray& source, const SyncItem& before, const SyncItem& item)
{
    // The text is held twice: libical's tree serves to look things up, and ContentLines takes the
    // edits. The index from itemComponent() links them, being the position among the components of
    // the same kind in both. Edits do not reach the tree, so `comp` shows the old values
    // throughout.
    const ComponentPtr root = parse(source);
    int index = 0;
    icalcomponent* comp = root ? itemComponent(root.get(), &index) : nullptr;
    if (!comp)
        return {};
    const bool isTask = icalcomponent_isa(comp) == ICAL_VTODO_COMPONENT;
    ContentLines lines(source);
    // Stays invalid for a bare component, which makes children() search the outermost level.
    ContentLines::Range calendar;
    if (icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT) {
        const auto calendars = lines.children({}, "VCALENDAR");
        if (calendars.isEmpty())
            return {};
        calendar = calendars.first();
    }
    const auto items = lines.children(calendar, isTask ? "VTODO" : "VEVENT");
    // The two views disagree about the components; an empty result sends write() to its other way
    // rather than edit the wrong one.
    if (index >= items.size())
        return {};
    const ContentLines::Range target = items.at(index);
    // Works on a fixed `target` through all the edits: ContentLines marks removed lines and hangs
    // new ones onto existing lines, so the indexes do not move.
    const auto set = [&](icalproperty_kind kind, const QByteArray& text) {
        lines.replace(target, icalproperty_kind_to_string(kind), text);
    };
    bool changed = false; // a field people see, not only our link
    // Decides about SEQUENCE at the end; other edits renew only the time stamps.
    bool timesChanged = false;

    // `before` was trimmed when read, so the new value is trimmed too or stray blanks would look
    // like a change.
    if (item.billingInformation.trimmed() != before.billingInformation)
        lines.replace(target, kIdProperty, xText(kIdProperty, item.billingInformation.trimmed()));
    if (item.subject != before.subject) {
        set(ICAL_SUMMARY_PROPERTY, propertyText(icalproperty_new_summary(utf8(item.subject).constData())));
        changed = true;
    }
    if (plainText(item.body) != plainText(before.body)) {
        set(ICAL_DESCRIPTION_PROPERTY,
            item.body.isEmpty() ? QByteArray() : propertyText(icalproperty_new_description(utf8(item.body).constData())));
        changed = true;
    }
    if (item.companies != before.companies) {
        lines.replace(target, kCompaniesProperty, xText(kCompaniesProperty, item.companies));
        changed = true;
    }
    // a series keeps its times: the program holds one occurrence of it
    if (!before.recurring) {
        icalproperty* oldStart = icalcomponent_get_first_property(comp, ICAL_DTSTART_PROPERTY);
        if (!sameTime(item.start, before.start)) {
            set(ICAL_DTSTART_PROPERTY,
                item.start.isValid() ? timeText(ICAL_DTSTART_PROPERTY, item.start, oldStart, comp) : QByteArray());
            changed = timesChanged = true;
        }
        if (!sameTime(item.end, before.end)) {
            const icalproperty_kind endKind = isTask ? ICAL_DUE_PROPERTY : ICAL_DTEND_PROPERTY;
            icalproperty* oldEnd = icalcomponent_get_first_property(comp, endKind);
            // An event may have DTEND or DURATION but not both, so the duration goes when an end
            // is written.
            if (!isTask)
                set(ICAL_DURATION_PROPERTY, {});
            set(endKind, item.end.isValid() ? timeText(endKind, item.end, oldEnd ? oldEnd : oldStart, comp) : QByteArray());
            changed = timesChanged = true;
        }
    }
    if (isTask) {
        // A task that is no longer complete gets an invalid date here, which takes its COMPLETED
        // line out.
        const QDateTime done = item.complete ? item.dateCompleted : QDateTime();
        if (!sameTime(done, before.dateCompleted)) {
            set(ICAL_COMPLETED_PROPERTY, done.isValid() ? timeText(ICAL_COMPLETED_PROPERTY, done, nullptr, comp) : QByteArray());
            changed = true;
        }
        if (item.percentComplete != before.percentComplete) {
            set(ICAL_PERCENTCOMPLETE_PROPERTY,
                propertyText(icalproperty_new_percentcomplete(qBound(0, item.percentComplete, 100))));
            changed = true;
        }
        // Unknown means the program has no opinion, so the server's status stays.
        if (item.status != SyncTaskStatus::Unknown && item.status != before.status)
            for (const StatusWord& w : kStatusWords)
                if (w.status == item.status) {
                    set(ICAL_STATUS_PROPERTY, propertyText(icalproperty_new_status(w.ical)));
                    // Waiting is written as NEEDS-ACTION with WAITING beside it. Moving on to
                    // InProgress writes IN-PROCESS and, having no extra word, removes the old one.
                    lines.replace(target, kStatusProperty, xText(kStatusProperty, w.extra ? QString::fromLatin1(w.extra) : QString()));
                    changed = true;
                }
        if (item.actualWork != before.actualWork) {
            lines.replace(target, kWorkProperty,
                          xText(kWorkProperty, item.actualWork > 0 ? QString::number(item.actualWork) : QString()));
            changed = true;
        }
    }
    // a series keeps its alarm too, which belongs to every occurrence
    const bool sameAlarm = before.recurring
        || (item.reminderSet == before.reminderSet
            && (!item.reminderSet
                || (isTask ? sameTime(item.reminderTime, before.reminderTime)
                           : item.reminderMinutesBeforeStart == before.reminderMinutesBeforeStart)));
    if (!sameAlarm) {
        // the first alarm is the one the program shows; others stay
        const auto alarms = lines.children(target, "VALARM");
        icalcomponent* fresh = newAlarm(item);
        if (!fresh) {
            if (!alarms.isEmpty())
                lines.removeRange(alarms.first());
        } else if (!alarms.isEmpty()) {
            // An existing alarm gets only a new TRIGGER, so its action, text and repeats stay. The
            // trigger is detached first because propertyText() frees it, and freeing `fresh` would
            // otherwise free it a second time.
            icalproperty* trigger = icalcomponent_get_first_property(fresh, ICAL_TRIGGER_PROPERTY);
            icalcomponent_remove_property(fresh, trigger);
            lines.replace(alarms.first(), "TRIGGER", propertyText(trigger));
            icalcomponent_free(fresh);
        } else {
            // Placed before the END line, so the alarm lies inside the item.
            lines.insertBefore(target.end, componentText(fresh));
        }
        changed = true;
    }
    // participants: the program adds those it names and takes off only the
    // ones it wrote itself; everybody else's attendees stay as they are
    QSet<QString> wanted;
    for (const QString& name : item.recipients)
        if (!name.trimmed().isEmpty())
            wanted.insert(name.trimmed().toCaseFolded());
    QSet<QString> present;
    for (int line : lines.properties(target, "ATTENDEE")) {
        // Each line is parsed alone and unfolded, so the result still belongs to that line's index
        // and the line can be removed. Lines libical cannot read are left as they are.
        icalproperty* p = icalproperty_new_from_string(lines.unfolded(line).constData());
        if (!p)
            continue;
        const QString name = attendeeName(p).trimmed().toCaseFolded();
        QString address = QString::fromUtf8(icalproperty_get_attendee(p));
        icalproperty_free(p);
        const bool ours = address.startsWith(QLatin1String(kNameUrn));
        if (address.startsWith(u"mailto:", Qt::CaseInsensitive))
            address = address.mid(7);
        // Both the display name and the bare address are noted, so a participant the program knows
        // by either one is not added a second time.
        present.insert(name);
        present.insert(address.trimmed().toCaseFolded());
        if (ours && !wanted.contains(name)) {
            lines.remove(line);
            changed = true;
        }
    }
    for (const QString& name : item.recipients) {
        const QString trimmed = name.trimmed();
        // Also skips a name listed twice among the recipients, since each one added goes into the
        // set.
        if (trimmed.isEmpty() || present.contains(trimmed.toCaseFolded()))
            continue;
        present.insert(trimmed.toCaseFolded());
        lines.insertBefore(lines.propertyEnd(target), propertyText(newAttendee(trimmed)));
        changed = true;
    }

    // Without a visible change the stamps stay, so an unchanged item comes back byte for byte, and
    // storing only our link does not make it look edited.
    if (changed) {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        set(ICAL_DTSTAMP_PROPERTY, timeText(ICAL_DTSTAMP_PROPERTY, now, nullptr, comp));
        set(ICAL_LASTMODIFIED_PROPERTY, timeText(ICAL_LASTMODIFIED_PROPERTY, now, nullptr, comp));
        // A higher SEQUENCE tells other calendars that the schedule was revised: 2 becomes 3, and
        // an item without one gets 1.
        if (timesChanged)
            set(ICAL_SEQUENCE_PROPERTY, propertyText(icalproperty_new_sequence(icalcomponent_get_sequence(comp) + 1)));
    }
    return lines.text();
}

} // namespace

// Expects item.source to be the text the item was read from, or empty for a new item. The old
// state is read from it again, so no copy of the original fields has to be kept. For a series that
// second reading may land on a later occurrence, which does no harm because update() leaves its
// times alone.
QByteArray ICalendarMapping::write(const SyncItem& item)
{
    if (!item.source.isEmpty()) {
        const ReadResult before = read(item.source);
        // An item whose kind changed cannot be edited in place, as a to-do and an event use
        // different properties.
        if (before.ok && before.item.kind == item.kind)
            if (QByteArray text = update(item.source, before.item, item); !text.isEmpty())
                return text;
    }
    const bool isTask = item.kind == SyncItemKind::Task;
    const icalcomponent_kind kind = isTask ? ICAL_VTODO_COMPONENT : ICAL_VEVENT_COMPONENT;
    // The parsed source still serves as the base when it has a component of the right kind, so
    // properties not set below are carried over.
    ComponentPtr root = item.source.isEmpty() ? nullptr : parse(item.source);
    icalcomponent* comp = nullptr;
    if (root && icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT)
        comp = icalcomponent_get_first_component(root.get(), kind);
    if (!comp) {
        // Replaces a source that did not fit and frees its tree. VERSION and PRODID are mandatory
        // in a calendar, and the new component belongs to `root` from here on.
        root.reset(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
        icalcomponent_add_property(root.get(), icalproperty_new_version("2.0"));
        icalcomponent_add_property(root.get(), icalproperty_new_prodid("-//Vantorell//Vantorell CRM//EN"));
        comp = icalcomponent_new(kind);
        icalcomponent_add_component(root.get(), comp);
    }
    // A UID already there is kept, as it ties the item to its copies elsewhere. A newly made one
    // reaches the caller only inside the returned text, since `item` is const.
    if (!icalcomponent_get_uid(comp)) {
        const QString uid = item.uid.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : item.uid;
        icalcomponent_set_uid(comp, uid.toUtf8().constData());
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    setTime(comp, ICAL_DTSTAMP_PROPERTY, now);
    setTime(comp, ICAL_LASTMODIFIED_PROPERTY, now);
    replace(comp, ICAL_SUMMARY_PROPERTY, icalproperty_new_summary(item.subject.toUtf8().constData()));
    replace(comp, ICAL_DESCRIPTION_PROPERTY,
            item.body.isEmpty() ? nullptr : icalproperty_new_description(item.body.toUtf8().constData()));
    setX(comp, kIdProperty, item.billingInformation);
    setX(comp, kCompaniesProperty, item.companies);
    setTime(comp, ICAL_DTSTART_PROPERTY, item.start);
    if (isTask) {
        setTime(comp, ICAL_DUE_PROPERTY, item.end);
        setTime(comp, ICAL_COMPLETED_PROPERTY, item.complete ? item.dateCompleted : QDateTime());
        replace(comp, ICAL_PERCENTCOMPLETE_PROPERTY, icalproperty_new_percentcomplete(qBound(0, item.percentComplete, 100)));
        // Unknown matches no row, so a status carried over from the source stays.
        for (const StatusWord& w : kStatusWords)
            if (w.status == item.status) {
                replace(comp, ICAL_STATUS_PROPERTY, icalproperty_new_status(w.ical));
                setX(comp, kStatusProperty, w.extra ? QString::fromLatin1(w.extra) : QString());
            }
        setX(comp, kWorkProperty, item.actualWork > 0 ? QString::number(item.actualWork) : QString());
    } else {
        // A duration carried over from the source would contradict the DTEND written next.
        removeAll(comp, ICAL_DURATION_PROPERTY);
        setTime(comp, ICAL_DTEND_PROPERTY, item.end);
    }
    // Here the list is built anew from the recipients, without the distinction update() makes
    // between our attendees and others.
    removeAll(comp, ICAL_ATTENDEE_PROPERTY);
    for (const QString& name : item.recipients) {
        const QString trimmed = name.trimmed();
        if (trimmed.isEmpty())
            continue;
        icalcomponent_add_property(comp, newAttendee(trimmed));
    }
    writeAlarm(comp, item);
    // The text is a copy the caller has to free; the tree itself goes with `root`.
    char* s = icalcomponent_as_ical_string_r(root.get());
    QByteArray out(s);
    std::free(s);
    return out;
}

} // namespace vcrm
