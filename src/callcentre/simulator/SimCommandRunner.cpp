/*
 * Turns one line of text into a call on the simulator and the outcome into reply lines. execute
 * splits the line into words and matches the first one, case-sensitively, against the commands;
 * steps that need nothing but a call id share a table, the others have a branch each. A branch
 * checks its arguments before it calls the simulator, so a usage error changes nothing there. The
 * quit flag is the only state kept from one command to the next.
 */
#include "callcentre/simulator/SimCommandRunner.h"

#include "callcentre/simulator/CallCenterSimulator.h"
#include "callcentre/simulator/SimJournal.h"

#include <QRegularExpression>

#include <functional>
#include <map>

namespace vcrm {

namespace {

QStringList ok(const QString& detail = QString())
{
    // A detail follows after one space, so call id 17 is answered as "ok 17".
    return {detail.isEmpty() ? QStringLiteral("ok") : QStringLiteral("ok ") + detail};
}

QStringList error(const QString& why)
{
    return {QStringLiteral("error ") + why};
}

// The whole word must be a decimal number that fits an int: "12x" and "99999999999" both give
// nullopt.
std::optional<CORBA::Long> toLong(const QString& text)
{
    bool valid = false;
    const int value = text.toInt(&valid);
    return valid ? std::optional<CORBA::Long>(value) : std::nullopt;
}

std::optional<CallCenter::CallEventType> eventNamed(const QString& name)
{
    // The names come from the type code generated from the IDL, so the command follows the enum
    // without a list here. IDL enum members are numbered from 0 without gaps, which lets the index
    // serve as the value.
    for (CORBA::ULong i = 0; i < CallCenter::_tc_CallEventType->member_count(); ++i) {
        if (name == QLatin1String(CallCenter::_tc_CallEventType->member_name(i)))
            return CallCenter::CallEventType(i);
    }
    return std::nullopt;
}

} // namespace

SimCommandRunner::SimCommandRunner(CallCenterSimulator& simulator)
    : m_simulator(simulator)
{
}

QStringList SimCommandRunner::execute(const QString& line)
{
    // Runs of blanks count as one separator: "  hold   5 " gives "hold" and "5". A blank line
    // gives no words, which must be caught before first() is called.
    const QStringList words = line.trimmed().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return error(QStringLiteral("empty command"));
    const QString command = words.first();
    // Index 0 is the command itself. A missing word and one that is not a number look the same
    // here, so both end in the usage text.
    const auto arg = [&](int i) { return i < words.size() ? toLong(words[i]) : std::nullopt; };

    using CallStep = std::function<bool(CORBA::Long)>;
    CallCenterSimulator& sim = m_simulator;
    const std::map<QString, CallStep> callSteps = {
        {QStringLiteral("answer"), [&](CORBA::Long id) { return sim.answer(id); }},
        {QStringLiteral("connect"), [&](CORBA::Long id) { return sim.connect(id); }},
        {QStringLiteral("busy"), [&](CORBA::Long id) { return sim.busy(id); }},
        {QStringLiteral("hold"), [&](CORBA::Long id) { return sim.hold(id); }},
        {QStringLiteral("transfer"), [&](CORBA::Long id) { return sim.transfer(id); }},
        {QStringLiteral("unhold"), [&](CORBA::Long id) { return sim.unhold(id); }},
        {QStringLiteral("finish"), [&](CORBA::Long id) { return sim.finish(id); }},
    };

    if (command == QLatin1String("ping"))
        return ok();
    if (command == QLatin1String("quit")) {
        // Only records the wish; whoever feeds the commands has to ask quitRequested after each
        // one.
        m_quit = true;
        return ok();
    }
    if (const auto step = callSteps.find(command); step != callSteps.end()) {
        const auto callId = arg(1);
        if (!callId)
            return error(QStringLiteral("usage: %1 <call id>").arg(command));
        // The step returns false both for an unknown call and for one in the wrong state, so the
        // text covers both.
        return step->second(*callId) ? ok() : error(QStringLiteral("no call %1 in a state for %2").arg(*callId).arg(command));
    }
    if (command == QLatin1String("incoming") || command == QLatin1String("handset")) {
        const auto device = arg(1);
        const bool incoming = command == QLatin1String("incoming");
        // Only incoming needs a third word, and this check is what makes words[2] valid below. The
        // number stays text, so leading zeros survive.
        if (!device || (incoming && words.size() < 3))
            return error(QStringLiteral("usage: incoming <device> <number> | handset <device>"));
        const CORBA::Long id = incoming ? sim.incomingCall(*device, words[2]) : sim.handset(*device);
        return id > 0 ? ok(QString::number(id)) : error(QStringLiteral("no line %1").arg(*device));
    }
    if (command == QLatin1String("redirect")) {
        const auto callId = arg(1);
        if (!callId || words.size() < 3)
            return error(QStringLiteral("usage: redirect <call id> <number>"));
        return sim.redirect(*callId, words[2]) ? ok() : error(QStringLiteral("no call %1").arg(*callId));
    }
    if (command == QLatin1String("event")) {
        const auto device = arg(1);
        // An event name that is missing or not in the enum gives nullopt and so the usage text.
        const auto event = words.size() > 2 ? eventNamed(words[2]) : std::nullopt;
        const auto callId = arg(3);
        if (!device || !event || !callId)
            return error(QStringLiteral("usage: event <device> <CallEventType member> <call id>"));
        return sim.raiseEvent(*device, *event, *callId) ? ok() : error(QStringLiteral("no line %1").arg(*device));
    }
    if (command == QLatin1String("error")) {
        if (words.size() < 2)
            return error(QStringLiteral("usage: error <object> <text>"));
        // Takes everything from the third word on with its inner spacing kept, which joining the
        // words would lose. The line is trimmed first because a leading blank would shift the
        // sections by one. Without a text, an empty error is reported.
        const QString text = line.trimmed().section(QRegularExpression(QStringLiteral("\\s+")), 2);
        return sim.raiseError(words[1], text) ? ok() : error(QStringLiteral("no object %1").arg(words[1]));
    }
    if (command == QLatin1String("burst")) {
        const auto device = arg(1);
        const auto count = arg(2);
        if (!device || !count)
            return error(QStringLiteral("usage: burst <device> <count>"));
        // An ok means that the burst was accepted; its events may still be on their way.
        return sim.burst(*device, *count) ? ok() : error(QStringLiteral("no line %1").arg(*device));
    }
    if (command == QLatin1String("stall")) {
        const auto ms = arg(1);
        if (!ms || *ms < 0 || words.size() > 3)
            return error(QStringLiteral("usage: stall <ms> [operation]"));
        // value(2) gives an empty string when no operation is named, and the delay then applies to
        // every request.
        sim.setStallMs(*ms, words.value(2));
        return ok();
    }
    if (command == QLatin1String("ignore")) {
        if (words.size() != 2 || words[1] != QLatin1String("Dial"))
            return error(QStringLiteral("usage: ignore Dial"));
        sim.ignoreNext(words[1]);
        return ok();
    }
    if (command == QLatin1String("journal")) {
        QStringList out;
        // The prefix keeps an entry that itself begins with "ok" or "error" from being taken for
        // the closing line.
        for (const QString& entry : sim.journal().lines())
            out.append(QStringLiteral("J ") + entry);
        // The size is taken before the closing line is added: three entries end with "ok 3".
        out.append(ok(QString::number(out.size())));
        return out;
    }
    if (command == QLatin1String("requests"))
        return {ok(QString::number(sim.requests()))};
    if (command == QLatin1String("clear")) {
        sim.journal().clear();
        return ok();
    }
    return error(QStringLiteral("unknown command %1").arg(command));
}

} // namespace vcrm
