#pragma once

#include "callcentre/Orb.h"

#include <gtest/gtest.h>

namespace vcrm::test {

// Options for a test's ORB: loopback only, a free port, short time-outs so
// that no test can hang on a peer.
OrbOptions loopbackOrbOptions(quint32 callTimeoutMs = 3000);

// Starts the process's ORB for one test and destroys it afterwards, so that
// every test (also in one process) begins without an ORB.
class OrbTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    Orb m_orb;
};

} // namespace vcrm::test
