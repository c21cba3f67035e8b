// Joins the game refuses: what a refused character leaves behind (nothing),
// later joins into the same game, and ending the game afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/JoinErrors.h"
#include "KaGame/GAME/SCmdQueue.h"
#include "KaGame/GAME/SrvHost.h"
#include "KaGame/GAME/SrvJoin.h"
#include "KaGame/GAME/SrvNetwork.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/KaNet/KaNet.h"
#include "support/BundledTables.h"
#include "support/GameHost.h"
#include "support/PacketReader.h"
#include "support/PoolLeak.h"
#include "support/ScriptedClient.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace JoinRefusalTestLocal
{

namespace
{

using katest::Bytes;

constexpr uint32_t FIRST_CLIENT = 71;

class JoinRefusalTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { sm_pTables = std::make_unique<katest::BundledTables>(); }
    static void TearDownTestSuite() { sm_pTables.reset(); }

    // Joins a new character and asks for the act; answers whether the client
    // reached the game within 50 frames.
    bool JoinNew(uint32_t dwClientId, uint16_t wGameId, const std::string& sName)
    {
        katest::ScriptedClient tClient(dwClientId, wGameId, sName);
        tClient.Join();
        SrvPumpNetwork();
        tClient.JoinAct();
        SrvPumpNetwork();
        return m_tHost.StepUntilInGame(dwClientId, 50);
    }

    // The units of a type listed in the game (a player not yet placed is
    // not listed; his items are).
    static int Units(SGAMEDATA* ptGame, int32_t eType)
    {
        int nUnits = 0;
        const int32_t nTable = eType == UNIT_ITEM ? 3 : eType;
        for (SUNIT* ptHead : ptGame->ptUnitLists[nTable])
        {
            for (SUNIT* ptUnit = ptHead; ptUnit != nullptr; ptUnit = ptUnit->ptGameListNext)
            {
                ++nUnits;
            }
        }
        return nUnits;
    }

    static inline std::unique_ptr<katest::BundledTables> sm_pTables;
    katest::GameHost m_tHost;
    katest::HostCallbacks m_tCallbacks;
};

// New characters are classic ones: an expansion game refuses each after it
// made him, and leaves no unit of his behind; ending the game then is quiet.
TEST_F(JoinRefusalTest, RefusedCharactersLeaveNothingAndTheGameEnds)
{
    const katest::PoolBlocks tHeap = katest::HeapBlocks();
    const uint16_t wGameId = m_tHost.CreateGame("Refusing", GAMEFLAG_REQUIRED | GAMEFLAG_EXPANSION);
    ASSERT_NE(wGameId, 0);
    SGAMEDATA* ptGame = SrvLockGameByKey(SrvGetSlotKey(wGameId));
    ASSERT_NE(ptGame, nullptr);
    const int nItemsBefore = Units(ptGame, UNIT_ITEM);
    SrvUnlockGame(ptGame);
    for (uint32_t dwClient = FIRST_CLIENT; dwClient < FIRST_CLIENT + 4; ++dwClient)
    {
        const std::string sName =
            "Refused" + std::string(1, static_cast<char>('a' + dwClient - FIRST_CLIENT));
        EXPECT_FALSE(JoinNew(dwClient, wGameId, sName)) << sName;
        EXPECT_TRUE(ClientIsIdFree(dwClient, nullptr)) << sName;
        const std::vector<Bytes> vSystem = katest::TakeSystemMessages(dwClient);
        EXPECT_TRUE(std::any_of(vSystem.begin(), vSystem.end(),
                                [](const Bytes& v) {
                                    return v.size() == 5 && v[0] == SCMD_JOIN_ERROR &&
                                           v[1] == SYSERROR_EXPANSIONGAME;
                                }))
            << sName << " is told why";
    }
    ptGame = SrvLockGameByKey(SrvGetSlotKey(wGameId));
    ASSERT_NE(ptGame, nullptr);
    EXPECT_EQ(Units(ptGame, UNIT_PLAYER), 0);
    EXPECT_EQ(Units(ptGame, UNIT_ITEM), nItemsBefore) << "the refused characters' starting items";
    SrvUnlockGame(ptGame);
    SrvDeleteGame(SrvGetSlotKey(wGameId));
    EXPECT_TRUE(tHeap.Unchanged()) << "nothing was queued for the gone clients";
}

// A game ended with its player still in it: freeing his unit and items after
// his client record sends nothing (a packet buffer queued for the freed
// record was the general heap's block lost per game).
TEST_F(JoinRefusalTest, DeletingAGameWithAPlayerFreesEverything)
{
    const katest::PoolBlocks tHeap = katest::HeapBlocks();
    for (int nGame = 0; nGame < 3; ++nGame)
    {
        const uint16_t wGameId = m_tHost.CreateGame("Held");
        ASSERT_TRUE(JoinNew(FIRST_CLIENT + nGame, wGameId, "Holder"));
        SrvDeleteGame(SrvGetSlotKey(wGameId));
    }
    EXPECT_TRUE(tHeap.Unchanged());
}

} // namespace

} // namespace JoinRefusalTestLocal
