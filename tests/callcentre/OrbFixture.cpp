/*
 * Builds loopback options and gives each fixture test a started ORB whose POA manager is active,
 * so its servants can take requests.
 */
#include "OrbFixture.h"

namespace vcrm::test {

OrbOptions loopbackOrbOptions(quint32 callTimeoutMs)
{
    OrbOptions options;
    options.endpointHost = QStringLiteral("127.0.0.1");
    options.callTimeoutMs = callTimeoutMs;
    options.connectTimeoutMs = 2000;
    return options;
}

void OrbTest::SetUp()
{
    m_orb = Orb::init(loopbackOrbOptions());
    m_orb.activatePoaManager();
}

void OrbTest::TearDown()
{
    m_orb.destroy();
}

} // namespace vcrm::test
