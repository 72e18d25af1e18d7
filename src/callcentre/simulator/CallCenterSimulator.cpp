/*
 * Runs a call-centre server inside the current process and lets the caller play the telephone
 * side. A start builds the servants around one SimServer, registers the environment object with
 * the process's ORB and stores the server in m_server, whose presence is what "running" means
 * here. Call actions find a SimLine under the server's mutex, take a reference to it, and act on
 * it after the mutex is released. Bursts raise events from threads of their own, which
 * stopEnvironment joins before it takes the server apart.
 */
#include "callcentre/simulator/CallCenterSimulator.h"

#include "callcentre/IiopProfile.h"
#include "callcentre/simulator/SimDatabase.h"
#include "callcentre/simulator/SimEnvironment.h"
#include "callcentre/simulator/SimLines.h"
#include "callcentre/simulator/SimOperator.h"
#include "callcentre/simulator/SimOperators.h"
#include "callcentre/simulator/SimServer.h"
#include "platform/util/Error.h"

namespace vcrm {

CallCenterSimulator::CallCenterSimulator(std::vector<SimLineConfig> lines, const SimLimits& limits)
    : m_lineConfigs(std::move(lines))
    , m_limits(limits)
{
}

CallCenterSimulator::~CallCenterSimulator()
{
    // Also covers an explicit earlier stop: with no bursts left and m_server empty, the second
    // call does nothing.
    stopEnvironment();
}

std::vector<SimLineConfig> CallCenterSimulator::defaultLines()
{
    return {
        {101, QStringLiteral("Line 1"), QStringLiteral("201"), false},
        {102, QStringLiteral("Line 2"), QStringLiteral("202"), false},
        {103, QStringLiteral("Line 3"), QStringLiteral("203"), false},
        {900, QStringLiteral("City line"), QStringLiteral("4951234567"), true},
    };
}

void CallCenterSimulator::runEnvironment(const QString& computerName, quint16 port)
{
    // The POA manager is not touched here; activating it is the separate step of initEnvironment,
    // which startDistributed takes by itself.
    start(CallCenter::Local, computerName, port);
}

void CallCenterSimulator::initEnvironment()
{
    Orb orb = Orb::instance();
    // Without an ORB this is a silent no-op, so calling it before runEnvironment activates
    // nothing.
    if (!orb.isNil())
        orb.activatePoaManager();
}

void CallCenterSimulator::startDistributed(const QString& host, quint16 port)
{
    start(CallCenter::Distributed, host, port);
    initEnvironment();
}

void CallCenterSimulator::start(CallCenter::ServerType type, const QString& host, quint16 port)
{
    if (m_server)
        throw Error(QStringLiteral("The call-centre simulator is already running."));
    Orb orb = Orb::instance();
    // An ORB already present in the process is reused, and then host and port have no effect; they
    // count only when this call creates the ORB. port() reads the port back from the published
    // reference instead of repeating the one asked for.
    if (orb.isNil()) {
        OrbOptions options;
        options.endpointHost = host;
        options.endpointPort = port;
        orb = Orb::init(options);
    }

    auto server = std::make_shared<SimServer>(orb, type, m_limits);
    // Held until the set-up is complete. Being declared after the server pointer, the lock is
    // released before that pointer is, also when a step throws.
    std::lock_guard lock(server->mutex());
    // each servant starts with one reference, which the server keeps
    auto* environment = new SimEnvironment(*server);
    auto* database = new SimDatabase(*server);
    auto* operators = new SimOperators(*server);
    auto* lines = new SimLines(*server);
    CORBA::Object_var self = orb.registerObject(QLatin1String(Orb::environmentObjectName), environment);
    environment->setSelf(self);
    environment->SimBaseServant::SetObjectName("Call centre simulator");
    for (SimBaseServant* object : std::initializer_list<SimBaseServant*>{database, operators, lines})
        server->activate(object);
    for (const SimLineConfig& config : m_lineConfigs) {
        auto* line = new SimLine(*server, config);
        server->activate(line);
        lines->append(line);
        line->SimBaseServant::SetObjectName(config.name.toUtf8().constData());
    }
    server->setObjects(environment, database, operators, lines);
    server->journal().clear(); // the set-up above is not a request
    // Set last, so a throw in any step above leaves isRunning() false.
    m_server = server;
}

void CallCenterSimulator::stopEnvironment()
{
    // Waits until each burst has raised all its events, so a long one delays the stop. The join
    // comes first because the threads still use lines of the server that is released below.
    for (std::thread& burst : m_bursts)
        burst.join();
    m_bursts.clear();
    if (!m_server)
        return;
    m_server->releaseObjects();
    m_server->orb().unregisterObject(QLatin1String(Orb::environmentObjectName));
    // Drops the simulator's hold on the server. The ORB is not shut down, and a later start finds
    // it through Orb::instance().
    m_server.reset();
}

bool CallCenterSimulator::isRunning() const
{
    return m_server != nullptr;
}

QString CallCenterSimulator::environmentReference() const
{
    if (!m_server)
        return QString();
    std::lock_guard lock(m_server->mutex());
    return m_server->environment() ? m_server->orb().objectToString(m_server->environment()->self()) : QString();
}

quint16 CallCenterSimulator::port() const
{
    const auto profile = IiopProfile::fromIor(environmentReference());
    // Gives 0 when no profile can be read from the reference.
    return profile ? profile->port : 0;
}

SimJournal& CallCenterSimulator::journal() const
{
    // A reference can't express "none", so this throws where the other accessors return an empty
    // or zero value. Don't keep the result past stopEnvironment.
    if (!m_server)
        throw Error(QStringLiteral("The call-centre simulator is not running."));
    return m_server->journal();
}

qint64 CallCenterSimulator::requests() const
{
    return m_server ? m_server->requests() : 0;
}

void CallCenterSimulator::setStallMs(int ms, const QString& operation)
{
    if (m_server)
        m_server->setStallMs(ms, operation);
}

void CallCenterSimulator::ignoreNext(const QString& operation)
{
    if (m_server)
        m_server->ignoreNext(operation);
}

PortableServer::Servant_var<SimLine> CallCenterSimulator::line(CORBA::Long deviceId) const
{
    PortableServer::Servant_var<SimLine> result;
    if (!m_server)
        return result;
    std::lock_guard lock(m_server->mutex());
    if (SimLine* found = m_server->lineById(deviceId)) {
        // Servant_var takes over a reference without adding one, hence the explicit _add_ref. It
        // keeps the line alive for the caller once the mutex is released.
        found->_add_ref();
        result = found;
    }
    return result;
}

PortableServer::Servant_var<SimLine> CallCenterSimulator::lineOfCall(CORBA::Long callId) const
{
    PortableServer::Servant_var<SimLine> result;
    if (!m_server)
        return result;
    std::lock_guard lock(m_server->mutex());
    // Searches the configured lines in order, and the first that lists the call id wins; an
    // unknown id gives an empty result.
    for (const SimLineConfig& config : m_lineConfigs) {
        SimLine* found = m_server->lineById(config.deviceId);
        if (!found)
            continue;
        const auto ids = found->callIds();
        if (std::find(ids.begin(), ids.end(), callId) != ids.end()) {
            found->_add_ref();
            result = found;
            break;
        }
    }
    return result;
}

bool CallCenterSimulator::onLineOfCall(CORBA::Long callId, const std::function<bool(SimLine&)>& step) const
{
    auto target = lineOfCall(callId);
    // The step runs without the server's mutex, which lineOfCall has already released. False means
    // either that no line has the call or that the step itself returned false.
    return target.in() && step(*target.in());
}

CORBA::Long CallCenterSimulator::incomingCall(CORBA::Long deviceId, const QString& callerNumber)
{
    auto target = line(deviceId);
    // 0 stands for an unknown device or a stopped simulator.
    return target.in() ? target->incoming(callerNumber) : 0;
}

CORBA::Long CallCenterSimulator::handset(CORBA::Long deviceId)
{
    auto target = line(deviceId);
    return target.in() ? target->handset() : 0;
}

bool CallCenterSimulator::answer(CORBA::Long callId)
{
    return onLineOfCall(callId, [&](SimLine& line) { return line.answer(callId); });
}

bool CallCenterSimulator::connect(CORBA::Long callId)
{
    return onLineOfCall(callId, [&](SimLine& line) { return line.connect(callId); });
}

bool CallCenterSimulator::busy(CORBA::Long callId)
{
    return onLineOfCall(callId, [&](SimLine& line) { return line.busy(callId); });
}

bool CallCenterSimulator::redirect(CORBA::Long callId, const QString& number)
{
    return onLineOfCall(callId, [&](SimLine& line) { return line.redirect(callId, number); });
}

bool CallCenterSimulator::hold(CORBA::Long callId)
{
    return onLineOfCall(callId, [&](SimLine& line) { return line.hold(callId, false); });
}

bool CallCenterSimulator::transfer(CORBA::Long callId)
{
    // Same operation as hold(), told apart only by the flag.
    return onLineOfCall(callId, [&](SimLine& line) { return line.hold(callId, true); });
}

bool CallCenterSimulator::unhold(CORBA::Long callId)
{
    return onLineOfCall(callId, [&](SimLine& line) { return line.unhold(callId); });
}

bool CallCenterSimulator::finish(CORBA::Long callId)
{
    return onLineOfCall(callId, [&](SimLine& line) { return line.finish(callId); });
}

bool CallCenterSimulator::raiseEvent(CORBA::Long deviceId, CallCenter::CallEventType event, CORBA::Long callId)
{
    auto target = line(deviceId);
    if (!target.in())
        return false;
    // The call id is passed on without a lookup, so events can be raised for calls the line
    // doesn't have; true only says that the line was found.
    target->raise(event, callId);
    return true;
}

bool CallCenterSimulator::raiseError(const QString& objectName, const QString& text)
{
    if (!m_server)
        return false;
    PortableServer::Servant_var<SimBaseServant> target;
    {
        std::lock_guard lock(m_server->mutex());
        // The order decides between equal names: the four main objects come first, then the
        // operators, then the lines.
        std::vector<SimBaseServant*> candidates = {m_server->environment(), m_server->database(),
                                                   m_server->operators(), m_server->lines()};
        for (SimContainerServant* container :
             std::initializer_list<SimContainerServant*>{m_server->operators(), m_server->lines()}) {
            for (SimItemServant* item : container->items())
                candidates.push_back(item);
        }
        for (SimBaseServant* candidate : candidates) {
            if (candidate && candidate->journalName() == objectName) {
                candidate->_add_ref();
                target = candidate;
                break;
            }
        }
    }
    if (!target.in())
        return false;
    // Raised outside the block above, so the mutex is free by now and only the reference in target
    // holds the servant.
    target->raiseError(text);
    return true;
}

bool CallCenterSimulator::burst(CORBA::Long deviceId, int count)
{
    auto target = line(deviceId);
    if (!target.in())
        return false;
    // The lambda copies target, giving the thread its own reference to the line. The call returns
    // without waiting for the events: a count of 3 raises ids 1, 2 and 3 in the background, and a
    // count of 0 raises none but still returns true.
    m_bursts.emplace_back([target, count] {
        // numbered from 1, so that a client can tell that none was lost or overtaken
        for (int i = 1; i <= count; ++i)
            target->raise(CallCenter::CallState, i);
    });
    return true;
}

} // namespace vcrm
