// The bundled first town as it ships: a client joins a host game, finds the
// act's town characters standing in the town, walks up to each and talks.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmdQueue.h"
#include "KaGame/GAME/SCmdWire.h"
#include "KaGame/GAME/SrvNetwork.h"
#include "KaGame/QUESTS/QuestsInternal.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/KaNet/KaNet.h"
#include "support/BundledTables.h"
#include "support/GameHost.h"
#include "support/PacketReader.h"
#include "support/ScriptedClient.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace QuestsTownTestLocal
{

namespace
{

constexpr uint32_t CLIENT = 21;

class QuestsTownTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { sm_pTables = std::make_unique<katest::BundledTables>(); }
    static void TearDownTestSuite() { sm_pTables.reset(); }

    // Runs frames until a command with the id arrives (or the frames run out).
    bool StepUntil(uint8_t bId, int nFrames)
    {
        for (int nFrame = 0; nFrame < nFrames; ++nFrame)
        {
            m_tHost.Step(40);
            bool bValid = false;
            for (const katest::ServerCommand& tCommand : katest::TakeServerCommands(CLIENT, &bValid))
            {
                if (tCommand[0] == bId)
                {
                    return true;
                }
            }
            EXPECT_TRUE(bValid);
        }
        return false;
    }

    // The town characters of the client's game by class, with their ids.
    std::vector<std::pair<int32_t, uint32_t>> TownCharacters()
    {
        std::vector<std::pair<int32_t, uint32_t>> vFound;
        SGAMEDATA* ptGame = SrvLockGame(CLIENT);
        EXPECT_NE(ptGame, nullptr);
        if (ptGame == nullptr)
        {
            return vFound;
        }
        SUnitIterateUnits(ptGame, SUNIT_LIST_MONSTERS, &vFound,
                          [](SGAMEDATA*, HUNIT hUnit, void* pData)
                          {
                              static_cast<std::vector<std::pair<int32_t, uint32_t>>*>(pData)->emplace_back(
                                  UnitGetClass(hUnit), UnitGetId(hUnit));
                              return 0;
                          });
        SrvUnlockGame(ptGame);
        return vFound;
    }

    // The distance from the client's player to the unit, and the unit's spot;
    // -1 when either is gone.
    int32_t Distance(uint32_t dwNpcId, int32_t* pnX, int32_t* pnY)
    {
        SGAMEDATA* ptGame = SrvLockGame(CLIENT);
        if (ptGame == nullptr)
        {
            return -1;
        }
        SCLIENT* ptClient = ClientGetFromId(ptGame, CLIENT);
        HUNIT hPlayer = ptClient != nullptr ? ClientGetPlayerUnit(ptClient, 0) : nullptr;
        HUNIT hNpc = SUnitFindUnit(ptGame, UNIT_MONSTER, dwNpcId);
        int32_t nDistance = -1;
        if (hPlayer != nullptr && hNpc != nullptr)
        {
            nDistance = UnitGetDistance(hPlayer, hNpc);
            *pnX = UnitGetPosX(hNpc);
            *pnY = UnitGetPosY(hNpc);
            m_nPlayerX = UnitGetPosX(hPlayer);
            m_nPlayerY = UnitGetPosY(hPlayer);
        }
        SrvUnlockGame(ptGame);
        return nDistance;
    }

    void SendGame(std::vector<uint8_t> vCommand)
    {
        KaNetQueueIncoming(KANET_CHANNEL_GAME, CLIENT, vCommand.data(), static_cast<int>(vCommand.size()));
        SrvPumpNetwork();
    }

    // Runs toward the unit until it is within talking reach.
    bool WalkUpTo(uint32_t dwNpcId)
    {
        for (int nTry = 0; nTry < 60; ++nTry)
        {
            int32_t nX = 0;
            int32_t nY = 0;
            const int32_t nDistance = Distance(dwNpcId, &nX, &nY);
            if (nDistance < 0)
            {
                return false;
            }
            if (nDistance <= 5)
            {
                return true;
            }
            // A run target lies within the reach box around the player.
            const auto Toward = [](int32_t nFrom, int32_t nTo)
            { return nFrom + std::clamp(nTo - nFrom, -30, 30); };
            std::vector<uint8_t> vRun(5, 3);
            SCmdPutWord(vRun.data(), 1, static_cast<uint32_t>(Toward(m_nPlayerX, nX + 2)));
            SCmdPutWord(vRun.data(), 3, static_cast<uint32_t>(Toward(m_nPlayerY, nY + 2)));
            SendGame(vRun);
            StepUntil(0xFF, 10);
        }
        return false;
    }

    static inline std::unique_ptr<katest::BundledTables> sm_pTables;
    int32_t m_nPlayerX = 0;
    int32_t m_nPlayerY = 0;
    katest::GameHost m_tHost;
    katest::HostCallbacks m_tCallbacks;
};

TEST_F(QuestsTownTest, AJoiningClientWalksUpToEachTownCharacterAndTalks)
{
    const uint16_t wGameId = m_tHost.CreateGame("Town");
    katest::ScriptedClient tClient(CLIENT, wGameId, "Wanderer");
    tClient.Join();
    SrvPumpNetwork();
    tClient.JoinAct();
    SrvPumpNetwork();
    ASSERT_TRUE(StepUntil(SYSBYTE_IN_GAME, 50));
    // Let the town's rooms around the player fill.
    StepUntil(0xFF, 25);

    const std::vector<std::pair<int32_t, uint32_t>> vCharacters = TownCharacters();
    const std::vector<int32_t> vClasses = {148, 154, 150, 147, 155, 266};
    for (const int32_t nClass : vClasses)
    {
        const auto itFound = std::find_if(vCharacters.begin(), vCharacters.end(),
                                          [&](const auto& tCharacter) { return tCharacter.first == nClass; });
        ASSERT_NE(itFound, vCharacters.end()) << "class " << nClass << " is not in the town";
        ASSERT_TRUE(WalkUpTo(itFound->second)) << "class " << nClass << " out of reach";
        // Clicking the character opens the talk with its texts.
        std::vector<uint8_t> vTalk(9, 19);
        SCmdPutDword(vTalk.data(), 1, UNIT_MONSTER);
        SCmdPutDword(vTalk.data(), 5, itFound->second);
        SendGame(vTalk);
        EXPECT_TRUE(StepUntil(0x27, 50)) << "no talk with class " << nClass;
        std::vector<uint8_t> vEnd(9, 48);
        SCmdPutDword(vEnd.data(), 1, UNIT_MONSTER);
        SCmdPutDword(vEnd.data(), 5, itFound->second);
        SendGame(vEnd);
        StepUntil(0xFF, 2);
    }
    tClient.Leave();
    SrvPumpNetwork();
    StepUntil(0xFF, 5);
}

} // namespace

} // namespace QuestsTownTestLocal
