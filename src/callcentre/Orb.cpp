#include "callcentre/Orb.h"

#include "callcentre/CorbaText.h"
#include "platform/util/Error.h"

#include <mutex>
#include <string>

namespace vcrm {

namespace {

constexpr const char* kCharCodeSet = "UTF-8";
constexpr const char* kWCharCodeSet = "UTF-16";

// omniORB keeps one ORB per process; we remember the one init() started so
// that instance() never starts one by accident (ORB_init would).
std::mutex& processOrbMutex()
{
    static std::mutex mutex;
    return mutex;
}

CORBA::ORB_ptr& processOrb()
{
    static CORBA::ORB_ptr orb = CORBA::ORB::_nil();
    return orb;
}

std::string endpoint(const OrbOptions& options)
{
    std::string text = "giop:tcp:" + options.endpointHost.toStdString() + ":";
    if (options.endpointPort != 0)
        text += std::to_string(options.endpointPort);
    return text;
}

PortableServer::POA_ptr insPoa(CORBA::ORB_ptr orb)
{
    CORBA::Object_var object = orb->resolve_initial_references("omniINSPOA");
    return PortableServer::POA::_narrow(object);
}

} // namespace

Orb::Orb(CORBA::ORB_ptr orb)
    : m_orb(orb)
{
}

Orb::Orb(const Orb& other)
    : m_orb(CORBA::ORB::_duplicate(other.m_orb))
{
}

Orb& Orb::operator=(const Orb& other)
{
    if (this != &other) {
        CORBA::release(m_orb);
        m_orb = CORBA::ORB::_duplicate(other.m_orb);
    }
    return *this;
}

Orb::~Orb()
{
    CORBA::release(m_orb);
}

Orb Orb::init(const OrbOptions& options)
{
    std::lock_guard lock(processOrbMutex());
    if (!CORBA::is_nil(processOrb()))
        throw Error(QStringLiteral("The ORB of this process is already running."));

    const std::string endPoint = endpoint(options);
    const std::string callTimeout = std::to_string(options.callTimeoutMs);
    const std::string connectTimeout = std::to_string(options.connectTimeoutMs);
    // The options of ORB_init rank above the ORB's environment variables and
    // its configuration file, so what is set here holds whatever they say.
    const char* settings[][2] = {
        {"endPoint", endPoint.c_str()},
        {"clientCallTimeOutPeriod", callTimeout.c_str()},
        {"clientConnectTimeOutPeriod", connectTimeout.c_str()},
        // One request at a time per connection keeps the server's one-way
        // call events in the order it sent them.
        {"maxServerThreadPerConnection", "1"},
        // Our strings are UTF-8 and the ORB is told so: it converts them
        // for a peer that negotiates another code set, and announces UTF-8
        // in our references. A reference or request that names no code set
        // (a corbaloc reference, an older peer) is read and written as UTF-8
        // too, so texts cross unchanged between two ends of ours either way.
        {"nativeCharCodeSet", kCharCodeSet},
        {"defaultCharCodeSet", kCharCodeSet},
        {"nativeWCharCodeSet", kWCharCodeSet},
        {"defaultWCharCodeSet", kWCharCodeSet},
        {nullptr, nullptr}};
    int argc = 0;
    char* argv[] = {nullptr};
    CORBA::ORB_ptr orb = CORBA::ORB_init(argc, argv, "omniORB4", settings);
    processOrb() = CORBA::ORB::_duplicate(orb);
    return Orb(orb);
}

Orb Orb::instance()
{
    std::lock_guard lock(processOrbMutex());
    return Orb(CORBA::ORB::_duplicate(processOrb()));
}

bool Orb::isNil() const
{
    return CORBA::is_nil(m_orb);
}

PortableServer::POA_ptr Orb::rootPoa() const
{
    if (isNil())
        throw Error(QStringLiteral("The ORB is not running."));
    CORBA::Object_var object = m_orb->resolve_initial_references("RootPOA");
    return PortableServer::POA::_narrow(object);
}

void Orb::activatePoaManager() const
{
    PortableServer::POA_var poa = rootPoa();
    PortableServer::POAManager_var manager = poa->the_POAManager();
    manager->activate();
}

CORBA::Object_ptr Orb::stringToObject(const QString& text) const
{
    if (text.isEmpty())
        return CORBA::Object::_nil();
    if (isNil())
        throw Error(QStringLiteral("The ORB is not running."));
    return m_orb->string_to_object(text.toUtf8().constData());
}

QString Orb::objectToString(CORBA::Object_ptr object) const
{
    if (CORBA::is_nil(object) || isNil())
        return QString();
    CORBA::String_var text = m_orb->object_to_string(object);
    return fromCorbaString(text);
}

CORBA::Object_ptr Orb::bind(const char* repositoryId, const QString& host, quint16 port) const
{
    // The address names GIOP 1.2: without a version a corbaloc address means
    // 1.0, which has no code sets and carries Latin-1 only, so a Cyrillic
    // text to or from the environment would fail. An IPv6 address is written
    // in brackets.
    const QString address = host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('['))
                                ? QLatin1Char('[') + host + QLatin1Char(']')
                                : host;
    const QString location = QStringLiteral("corbaloc::1.2@%1:%2/%3")
                                 .arg(address)
                                 .arg(port)
                                 .arg(QLatin1String(environmentObjectName));
    CORBA::Object_var object = stringToObject(location);
    if (!object->_is_a(repositoryId))
        return CORBA::Object::_nil();
    return object._retn();
}

CORBA::Object_ptr Orb::registerObject(const QString& name, PortableServer::Servant servant) const
{
    if (isNil())
        throw Error(QStringLiteral("The ORB is not running."));
    PortableServer::POA_var poa = insPoa(m_orb);
    PortableServer::ObjectId_var id = PortableServer::string_to_ObjectId(name.toUtf8().constData());
    poa->activate_object_with_id(id, servant);
    PortableServer::POAManager_var manager = poa->the_POAManager();
    manager->activate();
    return poa->id_to_reference(id);
}

void Orb::unregisterObject(const QString& name) const
{
    if (isNil())
        return;
    PortableServer::POA_var poa = insPoa(m_orb);
    PortableServer::ObjectId_var id = PortableServer::string_to_ObjectId(name.toUtf8().constData());
    try {
        poa->deactivate_object(id);
    } catch (const PortableServer::POA::ObjectNotActive&) {
        // already gone: nothing to undo
    }
}

CORBA::Object_ptr Orb::findObject(const QString& name) const
{
    if (isNil())
        throw Error(QStringLiteral("The ORB is not running."));
    PortableServer::POA_var poa = insPoa(m_orb);
    PortableServer::ObjectId_var id = PortableServer::string_to_ObjectId(name.toUtf8().constData());
    try {
        return poa->id_to_reference(id);
    } catch (const PortableServer::POA::ObjectNotActive&) {
        return CORBA::Object::_nil();
    }
}

void Orb::run() const
{
    if (!isNil())
        m_orb->run();
}

void Orb::shutdown() const
{
    if (!isNil())
        m_orb->shutdown(false);
}

void Orb::destroy()
{
    if (isNil())
        return;
    bool running = false;
    {
        std::lock_guard lock(processOrbMutex());
        running = processOrb() == m_orb; // duplicates of the pseudo object share the pointer
        if (running) {
            CORBA::release(processOrb());
            processOrb() = CORBA::ORB::_nil();
        }
    }
    if (running)
        m_orb->destroy();
    CORBA::release(m_orb);
    m_orb = CORBA::ORB::_nil();
}

} // namespace vcrm
