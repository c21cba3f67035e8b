// The TCP transport on its own (no server): what a connection sent before it
// went is never taken after its removal, while the others' messages stay.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/KaNet/KaNet.h"
#include "Platform/KaNet/KaNetTcp.h"
#include "support/TcpClient.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace NetTcpTestLocal
{

namespace
{

constexpr int WAIT_MS = 5000;

std::atomic<uint32_t> sgdwRemoved{0};

void sRecordRemoval(uint32_t dwClientId, const char* szFile, int nLine)
{
    KaNetRemoveClient(dwClientId, szFile, nLine);
    sgdwRemoved.store(dwClientId);
}

bool sWaitFor(const std::function<bool()>& fnDone)
{
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_MS);
    while (!fnDone())
    {
        if (std::chrono::steady_clock::now() >= tEnd)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Connects a client and answers the id the transport gave it.
uint32_t sConnect(katest::TcpClient* ptClient, size_t nOpenBefore)
{
    EXPECT_TRUE(ptClient->Connect("127.0.0.1", KaNetTcpGetPort()));
    std::vector<uint32_t> vIds;
    EXPECT_TRUE(sWaitFor(
        [&]
        {
            vIds = KaNetTcpListClients();
            return vIds.size() == nOpenBefore + 1;
        }));
    return vIds.empty() ? 0 : *std::max_element(vIds.begin(), vIds.end());
}

class NetTcpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KaNetReset();
        sgdwRemoved.store(0);
        std::string sError;
        ASSERT_TRUE(KaNetTcpStart(SKANETTCPSETTINGS{}, &sError)) << sError;
        KaNetSetRemoveClientCallback(&sRecordRemoval);
    }
    void TearDown() override { KaNetReset(); }
};

TEST_F(NetTcpTest, MessagesOfAClosedConnectionAreDroppedBeforeItsRemoval)
{
    katest::TcpClient tGone;
    katest::TcpClient tStays;
    const uint32_t dwGone = sConnect(&tGone, 0);
    const uint32_t dwStays = sConnect(&tStays, 1);
    ASSERT_NE(dwGone, dwStays);
    // A create and a game message from the client that then closes, one from the other.
    ASSERT_TRUE(tGone.Send(KANET_CHANNEL_SYSTEM, {0x66, 1, 2, 3}));
    ASSERT_TRUE(tStays.Send(KANET_CHANNEL_SYSTEM, {0x6A}));
    ASSERT_TRUE(tGone.Send(KANET_CHANNEL_GAME, {0x01, 5}));
    ASSERT_TRUE(sWaitFor([] { return KaNetTcpGetStats().nFramesIn == 3; }));
    tGone.Close();
    ASSERT_TRUE(sWaitFor([dwGone] { return sgdwRemoved.load() == dwGone; }));
    uint8_t bBuffer[KANET_MAX_MESSAGE];
    ASSERT_EQ(KaNetReceiveSystemMessage(bBuffer, sizeof(bBuffer)), 5);
    uint32_t dwClient = 0;
    std::memcpy(&dwClient, bBuffer, 4);
    EXPECT_EQ(dwClient, dwStays);
    EXPECT_EQ(bBuffer[4], 0x6A);
    EXPECT_EQ(KaNetReceiveSystemMessage(bBuffer, sizeof(bBuffer)), -1);
    EXPECT_EQ(KaNetReceiveGameMessage(bBuffer, sizeof(bBuffer)), -1);
}

TEST_F(NetTcpTest, MessagesOfAConnectionTheServerRemovedAreDropped)
{
    katest::TcpClient tClient;
    const uint32_t dwId = sConnect(&tClient, 0);
    ASSERT_TRUE(tClient.Send(KANET_CHANNEL_SYSTEM, {0x66, 1}));
    ASSERT_TRUE(tClient.Send(KANET_CHANNEL_SYSTEM, {0x68, 2}));
    ASSERT_TRUE(sWaitFor([] { return KaNetTcpGetStats().nFramesIn == 2; }));
    KaNetRemoveClient(dwId, __FILE__, __LINE__);
    uint8_t bBuffer[KANET_MAX_MESSAGE];
    EXPECT_EQ(KaNetReceiveSystemMessage(bBuffer, sizeof(bBuffer)), -1);
    EXPECT_TRUE(tClient.WaitClosed(WAIT_MS));
    // The removal is the server's own: the callback never runs for it.
    EXPECT_EQ(sgdwRemoved.load(), 0u);
}

// Addresses are IPv4 in dotted form or the name localhost, which people type
// for the loopback; no other name is looked up.
TEST(NetTcpAddressTest, DottedAddressesAndLocalhostAreTakenNothingElse)
{
    struct SCASE
    {
        const char* szAddress;
        bool bTaken;
        uint32_t dwHostOrder;
    };
    const SCASE atCases[] = {
        {"127.0.0.1", true, 0x7F000001},
        {"localhost", true, 0x7F000001},
        {"0.0.0.0", true, 0},
        {"10.1.2.3", true, 0x0A010203},
        {"", false, 0},
        {"localhost.", false, 0},
        {"127.1", false, 0},
        {"256.0.0.1", false, 0},
        {"::1", false, 0},
        {"example", false, 0},
    };
    for (const SCASE& tCase : atCases)
    {
        uint32_t dwAddress = 0xFFFFFFFF;
        EXPECT_EQ(KaNetTcpParseAddress(tCase.szAddress, &dwAddress), tCase.bTaken) << tCase.szAddress;
        if (tCase.bTaken)
        {
            EXPECT_EQ(ntohl(dwAddress), tCase.dwHostOrder) << tCase.szAddress;
        }
    }
}

TEST_F(NetTcpTest, ATransportOnLocalhostTakesAClientOfLocalhost)
{
    KaNetTcpStop();
    SKANETTCPSETTINGS tSettings;
    tSettings.sAddress = "localhost";
    std::string sError;
    ASSERT_TRUE(KaNetTcpStart(tSettings, &sError)) << sError;
    katest::TcpClient tClient;
    ASSERT_TRUE(tClient.Connect("localhost", KaNetTcpGetPort()));
    ASSERT_TRUE(tClient.Send(KANET_CHANNEL_SYSTEM, {0x66, 1}));
    EXPECT_TRUE(sWaitFor([] { return KaNetTcpGetStats().nFramesIn == 1; }));
}

} // namespace

} // namespace NetTcpTestLocal
