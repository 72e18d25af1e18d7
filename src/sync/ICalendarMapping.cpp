#include "sync/ICalendarMapping.h"

#include <QTimeZone>
#include <QUrl>
#include <QUuid>

#include <libical/ical.h>

#include <cstdlib>
#include <memory>

namespace vcrm {

namespace {

constexpr qsizetype kMaxCalendarText = 4 * 1024 * 1024;
const char* const kIdProperty = "X-VANTORELL-ID";
const char* const kStatusProperty = "X-VANTORELL-STATUS";
const char* const kWorkProperty = "X-VANTORELL-ACTUAL-WORK";
const char* const kCompaniesProperty = "X-VANTORELL-COMPANIES";
const char* const kNameUrn = "urn:x-vantorell:name:";

struct ComponentDeleter
{
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentDeleter>;

// The status words iCalendar lacks: kept beside STATUS:NEEDS-ACTION.
struct StatusWord
{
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
        icalproperty* next = icalcomponent_get_next_property(comp, ICAL_X_PROPERTY);
        const char* n = icalproperty_get_x_name(p);
        if (n && qstricmp(n, name) == 0) {
            icalcomponent_remove_property(comp, p);
            icalproperty_free(p);
        }
        p = next;
    }
}

void setX(icalcomponent* comp, const char* name, const QString& value)
{
    removeX(comp, name);
    if (value.isEmpty())
        return;
    icalproperty* p = icalproperty_new_x(value.toUtf8().constData());
    icalproperty_set_x_name(p, name);
    icalcomponent_add_property(comp, p);
}

void removeAll(icalcomponent* comp, icalproperty_kind kind)
{
    while (icalproperty* p = icalcomponent_get_first_property(comp, kind)) {
        icalcomponent_remove_property(comp, p);
        icalproperty_free(p);
    }
}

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
    if (!v || icalvalue_isa(v) != ICAL_TEXT_VALUE)
        return {};
    const char* s = icalvalue_get_text(v);
    return s ? QString::fromUtf8(s) : QString();
}

// A time of a property with its zone resolved: UTC, a TZID of the calendar
// or of the zone database, or floating (taken as local time).
QDateTime toDateTime(icalproperty* prop, icalcomponent* comp)
{
    if (!prop)
        return {};
    const icaltimetype t = icalproperty_get_datetime_with_component(prop, comp);
    if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t))
        return {};
    const QDate date(t.year, t.month, t.day);
    if (t.is_date)
        return QDateTime(date, QTime(0, 0));
    const QTime time(t.hour, t.minute, qBound(0, t.second, 59));
    if (icaltime_is_utc(t))
        return QDateTime(date, time, Qt::UTC).toLocalTime();
    if (t.zone)
        return QDateTime::fromSecsSinceEpoch(icaltime_as_timet_with_zone(t, t.zone));
    if (icalparameter* tz = icalproperty_get_first_parameter(prop, ICAL_TZID_PARAMETER)) {
        const QTimeZone zone(QByteArray(icalparameter_get_tzid(tz)));
        if (zone.isValid())
            return QDateTime(date, time, zone).toLocalTime();
    }
    return QDateTime(date, time);
}

icaltimetype toIcal(const QDateTime& dt)
{
    return icaltime_from_timet_with_zone(dt.toSecsSinceEpoch(), 0, icaltimezone_get_utc_timezone());
}

void setTime(icalcomponent* comp, icalproperty_kind kind, const QDateTime& dt)
{
    removeAll(comp, kind);
    if (!dt.isValid())
        return;
    icalproperty* p = icalproperty_new(kind);
    icalproperty_set_value(p, icalvalue_new_datetime(toIcal(dt)));
    icalcomponent_add_property(comp, p);
}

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
        at = base.addSecs(secs);
        minutesBefore = int(at.secsTo(item.start) / 60);
    }
    item.reminderSet = at.isValid();
    item.reminderTime = at;
    item.reminderMinutesBeforeStart = qMax(0, minutesBefore);
}

void writeAlarm(icalcomponent* comp, const SyncItem& item)
{
    while (icalcomponent* old = icalcomponent_get_first_component(comp, ICAL_VALARM_COMPONENT)) {
        icalcomponent_remove_component(comp, old);
        icalcomponent_free(old);
    }
    if (!item.reminderSet)
        return;
    icaltriggertype trigger = icaltriggertype_from_int(0);
    if (item.kind == SyncItemKind::Appointment) {
        trigger.duration = icaldurationtype_from_int(-60 * qMax(0, item.reminderMinutesBeforeStart));
    } else {
        if (!item.reminderTime.isValid())
            return;
        trigger.time = toIcal(item.reminderTime);
    }
    icalcomponent* alarm = icalcomponent_new(ICAL_VALARM_COMPONENT);
    icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
    icalcomponent_add_property(alarm, icalproperty_new_description(item.subject.toUtf8().constData()));
    icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
    icalcomponent_add_component(comp, alarm);
}

icalcomponent* itemComponent(icalcomponent* root)
{
    if (icalcomponent_isa(root) == ICAL_VTODO_COMPONENT || icalcomponent_isa(root) == ICAL_VEVENT_COMPONENT)
        return root;
    if (icalcomponent* c = icalcomponent_get_first_component(root, ICAL_VTODO_COMPONENT))
        return c;
    return icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT);
}

ComponentPtr parse(const QByteArray& text)
{
    icalerror_set_errors_are_fatal(0);
    return ComponentPtr(icalparser_parse_string(text.constData()));
}

} // namespace

ICalendarMapping::ReadResult ICalendarMapping::read(const QByteArray& text)
{
    ReadResult r;
    if (text.size() > kMaxCalendarText) {
        r.error = QStringLiteral("the calendar item is too large");
        return r;
    }
    const ComponentPtr root = parse(text);
    icalcomponent* comp = root ? itemComponent(root.get()) : nullptr;
    if (!comp) {
        r.error = QStringLiteral("no task or appointment in the calendar item");
        return r;
    }
    SyncItem& item = r.item;
    const bool isTask = icalcomponent_isa(comp) == ICAL_VTODO_COMPONENT;
    item.kind = isTask ? SyncItemKind::Task : SyncItemKind::Appointment;
    item.source = text;
    if (const char* uid = icalcomponent_get_uid(comp))
        item.uid = QString::fromUtf8(uid);
    item.subject = textOf(comp, ICAL_SUMMARY_PROPERTY);
    item.body = textOf(comp, ICAL_DESCRIPTION_PROPERTY);
    item.billingInformation = xValue(comp, kIdProperty).trimmed();
    item.companies = xValue(comp, kCompaniesProperty);
    item.lastModificationTime = toDateTime(icalcomponent_get_first_property(comp, ICAL_LASTMODIFIED_PROPERTY), comp);
    if (!item.lastModificationTime.isValid())
        item.lastModificationTime = toDateTime(icalcomponent_get_first_property(comp, ICAL_DTSTAMP_PROPERTY), comp);
    item.start = toDateTime(icalcomponent_get_first_property(comp, ICAL_DTSTART_PROPERTY), comp);
    item.end = toDateTime(icalcomponent_get_first_property(comp, isTask ? ICAL_DUE_PROPERTY : ICAL_DTEND_PROPERTY), comp);
    if (!isTask && !item.end.isValid() && item.start.isValid()) {
        if (icalproperty* d = icalcomponent_get_first_property(comp, ICAL_DURATION_PROPERTY))
            item.end = item.start.addSecs(icaldurationtype_as_int(icalproperty_get_duration(d)));
        else
            item.end = item.start;
    }
    if (isTask) {
        item.dateCompleted = toDateTime(icalcomponent_get_first_property(comp, ICAL_COMPLETED_PROPERTY), comp);
        if (icalproperty* p = icalcomponent_get_first_property(comp, ICAL_PERCENTCOMPLETE_PROPERTY))
            item.percentComplete = qBound(0, icalproperty_get_percentcomplete(p), 100);
        const icalproperty* sp = icalcomponent_get_first_property(comp, ICAL_STATUS_PROPERTY);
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
        item.complete = st == ICAL_STATUS_COMPLETED || item.dateCompleted.isValid();
        bool ok = false;
        const int work = xValue(comp, kWorkProperty).toInt(&ok);
        item.actualWork = ok && work >= 0 ? work : 0;
    }
    for (icalproperty* p = icalcomponent_get_first_property(comp, ICAL_ATTENDEE_PROPERTY); p;
         p = icalcomponent_get_next_property(comp, ICAL_ATTENDEE_PROPERTY))
        item.recipients.append(attendeeName(p));
    item.contactNames = item.recipients.join(QStringLiteral("; "));
    readAlarm(comp, item);
    r.ok = true;
    return r;
}

QByteArray ICalendarMapping::write(const SyncItem& item)
{
    const bool isTask = item.kind == SyncItemKind::Task;
    const icalcomponent_kind kind = isTask ? ICAL_VTODO_COMPONENT : ICAL_VEVENT_COMPONENT;
    ComponentPtr root = item.source.isEmpty() ? nullptr : parse(item.source);
    icalcomponent* comp = nullptr;
    if (root && icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT)
        comp = icalcomponent_get_first_component(root.get(), kind);
    if (!comp) {
        root.reset(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
        icalcomponent_add_property(root.get(), icalproperty_new_version("2.0"));
        icalcomponent_add_property(root.get(), icalproperty_new_prodid("-//Vantorell//Vantorell CRM//EN"));
        comp = icalcomponent_new(kind);
        icalcomponent_add_component(root.get(), comp);
    }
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
        for (const StatusWord& w : kStatusWords)
            if (w.status == item.status) {
                replace(comp, ICAL_STATUS_PROPERTY, icalproperty_new_status(w.ical));
                setX(comp, kStatusProperty, w.extra ? QString::fromLatin1(w.extra) : QString());
            }
        setX(comp, kWorkProperty, item.actualWork > 0 ? QString::number(item.actualWork) : QString());
    } else {
        removeAll(comp, ICAL_DURATION_PROPERTY);
        setTime(comp, ICAL_DTEND_PROPERTY, item.end);
    }
    removeAll(comp, ICAL_ATTENDEE_PROPERTY);
    for (const QString& name : item.recipients) {
        const QString trimmed = name.trimmed();
        if (trimmed.isEmpty())
            continue;
        const QByteArray address = trimmed.contains(u'@') && !trimmed.contains(u' ')
            ? QByteArray("mailto:" + trimmed.toUtf8())
            : QByteArray(kNameUrn + QUrl::toPercentEncoding(trimmed));
        icalproperty* p = icalproperty_new_attendee(address.constData());
        icalproperty_add_parameter(p, icalparameter_new_cn(trimmed.toUtf8().constData()));
        icalcomponent_add_property(comp, p);
    }
    writeAlarm(comp, item);
    char* s = icalcomponent_as_ical_string_r(root.get());
    QByteArray out(s);
    std::free(s);
    return out;
}

} // namespace vcrm
