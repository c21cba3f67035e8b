// The bundled act 1 as a host game plays it: a scripted client takes quest 1
// at the herbwife, then plays quest 3: it opens the town's anvil that holds
// the hammer, picks the hammer up and brings it to the smith. Another goes to
// level 38, finds the cage that the level's quest room holds and frees the
// captive of quest 4.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "KaCommon/DRLG/Activate.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DRLG/DrlgPresetLevel.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/QuestRecord/QuestRecord.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/Level.h"
#include "KaGame/GAME/SCmdQueue.h"
#include "KaGame/GAME/SCmdWire.h"
#include "KaGame/GAME/SrvNetwork.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/QUESTS/QuestsInternal.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/KaNet/KaNet.h"
#include "support/BundledTables.h"
#include "support/GameHost.h"
#include "support/PacketReader.h"
#include "support/ScriptedClient.h"

namespace
{

constexpr uint32_t CLIENT = 22;
constexpr int32_t kAnvilClass = 22;
constexpr int32_t kCageClass = 26;
constexpr int32_t kCaptiveClass = 146;
constexpr LEVELID kCageLevel = 38;
// Level 38's quest room (lvlprest 1099 to 1102) and the cage's spot in its map.
constexpr int32_t kCageRoomFirst = 1099;
constexpr int32_t kCageRoomLast = 1102;
constexpr int32_t kCageInRoom = 20;
constexpr uint32_t kHammer = KaCode("hdm ");
constexpr int kItemTable = 3; // the game's unit lists: items

class A1HostTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { sm_pTables = std::make_unique<katest::BundledTables>(); }
    static void TearDownTestSuite() { sm_pTables.reset(); }

    void Step(int nFrames)
    {
        for (int nFrame = 0; nFrame < nFrames; ++nFrame)
        {
            m_tHost.Step(40);
            katest::TakeServerCommands(CLIENT, nullptr);
        }
    }
    bool StepUntil(uint8_t bId, int nFrames)
    {
        for (int nFrame = 0; nFrame < nFrames; ++nFrame)
        {
            m_tHost.Step(40);
            for (const katest::ServerCommand& tCommand : katest::TakeServerCommands(CLIENT, nullptr))
            {
                if (tCommand[0] == bId)
                {
                    return true;
                }
            }
        }
        return false;
    }
    void SendGame(std::vector<uint8_t> vCommand)
    {
        KaNetQueueIncoming(KANET_CHANNEL_GAME, CLIENT, vCommand.data(), static_cast<int>(vCommand.size()));
        SrvPumpNetwork();
    }
    void SendUnitCommand(uint8_t bCommand, int32_t eType, uint32_t dwId)
    {
        std::vector<uint8_t> vCommand(9, bCommand);
        SCmdPutDword(vCommand.data(), 1, static_cast<uint32_t>(eType));
        SCmdPutDword(vCommand.data(), 5, dwId);
        SendGame(vCommand);
    }
    void SendWord(uint32_t dwNpcId, uint16_t wWord)
    {
        std::vector<uint8_t> vCommand(9, 0);
        vCommand[0] = 49;
        SCmdPutDword(vCommand.data(), 1, dwNpcId);
        SCmdPutWord(vCommand.data(), 5, wWord);
        SendGame(vCommand);
        Step(2);
    }

    // Runs fn(game, player) under the game's lock.
    template <typename Fn> void WithGame(Fn&& fn)
    {
        SGAMEDATA* ptGame = SrvLockGame(CLIENT);
        ASSERT_NE(ptGame, nullptr);
        SCLIENT* ptClient = ClientGetFromId(ptGame, CLIENT);
        HUNIT hPlayer = ptClient != nullptr ? ClientGetPlayerUnit(ptClient, 0) : nullptr;
        if (hPlayer != nullptr)
        {
            fn(ptGame, hPlayer);
        }
        SrvUnlockGame(ptGame);
        ASSERT_NE(hPlayer, nullptr);
    }

    uint32_t FindUnit(int32_t eType, int32_t nClass)
    {
        uint32_t dwId = 0;
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT)
            {
                for (int32_t nList = 0; nList < GAME_UNIT_BUCKETS; ++nList)
                {
                    for (HUNIT hUnit = ptGame->ptUnitLists[eType == UNIT_ITEM ? kItemTable : eType][nList];
                         hUnit != nullptr; hUnit = SUnitGetNextUnit(hUnit))
                    {
                        const bool bMatch = eType == UNIT_ITEM
                                                ? ITEMSGetCode(hUnit) == static_cast<uint32_t>(nClass)
                                                : UnitGetClass(hUnit) == nClass;
                        dwId = bMatch ? UnitGetId(hUnit) : dwId;
                    }
                }
            });
        return dwId;
    }

    // Runs toward the unit until it is within talking reach.
    bool WalkUpTo(int32_t eType, uint32_t dwId)
    {
        for (int nTry = 0; nTry < 60; ++nTry)
        {
            int32_t nDistance = -1;
            int32_t nX = 0;
            int32_t nY = 0;
            int32_t nPlayerX = 0;
            int32_t nPlayerY = 0;
            WithGame(
                [&](SGAMEDATA* ptGame, HUNIT hPlayer)
                {
                    if (HUNIT hUnit = SUnitFindUnit(ptGame, eType, dwId))
                    {
                        nDistance = UnitGetDistance(hPlayer, hUnit);
                        nX = UnitGetPosX(hUnit);
                        nY = UnitGetPosY(hUnit);
                        nPlayerX = UnitGetPosX(hPlayer);
                        nPlayerY = UnitGetPosY(hPlayer);
                    }
                });
            if (nDistance < 0)
            {
                return false;
            }
            if (nDistance <= 4)
            {
                return true;
            }
            const auto Toward = [](int32_t nFrom, int32_t nTo)
            { return nFrom + std::clamp(nTo - nFrom, -30, 30); };
            std::vector<uint8_t> vRun(5, 3);
            SCmdPutWord(vRun.data(), 1, static_cast<uint32_t>(Toward(nPlayerX, nX + 2)));
            SCmdPutWord(vRun.data(), 3, static_cast<uint32_t>(Toward(nPlayerY, nY + 2)));
            SendGame(vRun);
            Step(10);
        }
        return false;
    }

    bool Flag(int32_t nIndex, int nFlag)
    {
        bool bSet = false;
        WithGame([&](SGAMEDATA* ptGame, HUNIT hPlayer)
                 { bSet = QuestRecordGetFlag(QUESTSGetPlayerRecord(ptGame, hPlayer), nIndex, nFlag) != 0; });
        return bSet;
    }
    int32_t QuestState(int32_t nId)
    {
        int32_t nState = -1;
        WithGame([&](SGAMEDATA* ptGame, HUNIT) { nState = QUESTSGetQuestInfo(ptGame, nId)->bState; });
        return nState;
    }

    void JoinGame(const char* pszGame, const char* pszName,
                  std::unique_ptr<katest::ScriptedClient>* pptClient)
    {
        const uint16_t wGameId = m_tHost.CreateGame(pszGame);
        *pptClient = std::make_unique<katest::ScriptedClient>(CLIENT, wGameId, pszName);
        (*pptClient)->Join();
        SrvPumpNetwork();
        (*pptClient)->JoinAct();
        SrvPumpNetwork();
        ASSERT_TRUE(StepUntil(SYSBYTE_IN_GAME, 50));
        Step(25);
    }

    static inline std::unique_ptr<katest::BundledTables> sm_pTables;
    katest::GameHost m_tHost;
    katest::HostCallbacks m_tCallbacks;
};

TEST_F(A1HostTest, AClientTakesQuestOneAndBringsTheHammerBack)
{
    const uint16_t wGameId = m_tHost.CreateGame("Act one");
    katest::ScriptedClient tClient(CLIENT, wGameId, "Smithy");
    tClient.Join();
    SrvPumpNetwork();
    tClient.JoinAct();
    SrvPumpNetwork();
    ASSERT_TRUE(StepUntil(SYSBYTE_IN_GAME, 50));
    Step(25);

    // Quest 1: the herbwife's word.
    const uint32_t dwHerbwife = FindUnit(UNIT_MONSTER, 148);
    ASSERT_NE(dwHerbwife, 0u);
    ASSERT_TRUE(WalkUpTo(UNIT_MONSTER, dwHerbwife));
    SendUnitCommand(19, UNIT_MONSTER, dwHerbwife);
    ASSERT_TRUE(StepUntil(0x27, 50));
    SendWord(dwHerbwife, 64);
    EXPECT_EQ(QuestState(1), 2);
    EXPECT_TRUE(Flag(1, 2));
    SendUnitCommand(48, UNIT_MONSTER, dwHerbwife);
    Step(2);

    // Quest 3: the town's anvil, as the town map places it, opened by a
    // player of character level 8.
    WithGame([&](SGAMEDATA*, HUNIT hPlayer) { StatsSetUnitStat(hPlayer, 12, 8, 0); });
    const uint32_t dwAnvil = FindUnit(UNIT_OBJECT, kAnvilClass);
    ASSERT_NE(dwAnvil, 0u) << "the town places the anvil";
    ASSERT_TRUE(WalkUpTo(UNIT_OBJECT, dwAnvil));
    SendUnitCommand(19, UNIT_OBJECT, dwAnvil);
    Step(30);
    EXPECT_EQ(QuestState(3), 4) << "the anvil dropped the hammer";
    const uint32_t dwHammer = FindUnit(UNIT_ITEM, static_cast<int32_t>(kHammer));
    ASSERT_NE(dwHammer, 0u);
    SendUnitCommand(19, UNIT_ITEM, dwHammer);
    Step(30);
    bool bCarried = false;
    WithGame([&](SGAMEDATA* ptGame, HUNIT hPlayer)
             { bCarried = ITEMSFindPlayerItemByCode(ptGame, hPlayer, kHammer) != nullptr; });
    ASSERT_TRUE(bCarried) << "picked up";

    const uint32_t dwSmith = FindUnit(UNIT_MONSTER, 154);
    ASSERT_NE(dwSmith, 0u);
    ASSERT_TRUE(WalkUpTo(UNIT_MONSTER, dwSmith));
    SendUnitCommand(19, UNIT_MONSTER, dwSmith);
    ASSERT_TRUE(StepUntil(0x27, 50));
    SendWord(dwSmith, 163);
    EXPECT_TRUE(Flag(3, 13));
    EXPECT_TRUE(Flag(3, 1));
    EXPECT_EQ(QuestState(3), 5);
    WithGame([&](SGAMEDATA* ptGame, HUNIT hPlayer)
             { EXPECT_EQ(ITEMSFindPlayerItemByCode(ptGame, hPlayer, kHammer), nullptr) << "delivered"; });

    tClient.Leave();
    SrvPumpNetwork();
    Step(5);
}

TEST_F(A1HostTest, AClientFindsTheCageOfLevel38AndFreesTheCaptive)
{
    std::unique_ptr<katest::ScriptedClient> pClient;
    JoinGame("Act one cage", "Warden", &pClient);

    // Into level 38, then beside its quest room: the maze is not walked.
    WithGame([&](SGAMEDATA* ptGame, HUNIT hPlayer) { LevelWarpPlayer(ptGame, hPlayer, kCageLevel, 0); });
    Step(25);
    bool bWarped = false;
    WithGame(
        [&](SGAMEDATA* ptGame, HUNIT hPlayer)
        {
            ASSERT_EQ(DungeonGetRoomLevelId(UnitGetRoom(hPlayer)), kCageLevel);
            SDRLGLEVEL* ptLevel = DrlgGetLevel(DungeonGetActDrlg(ptGame->ptAct[0]), kCageLevel);
            ASSERT_NE(ptLevel, nullptr);
            SDRLGROOM* ptCageRoom = nullptr;
            for (SDRLGROOM* ptRoom = ptLevel->ptRoomFirst; ptRoom != nullptr; ptRoom = ptRoom->ptNextRoom)
            {
                const int32_t nDef = PresetGetRoomDef(ptRoom);
                // The quest room's map is cut into rooms; the cage stands in the top-left one.
                if (nDef >= kCageRoomFirst && nDef <= kCageRoomLast &&
                    (ptCageRoom == nullptr || ptRoom->tTileRect.nX < ptCageRoom->tTileRect.nX ||
                     ptRoom->tTileRect.nY < ptCageRoom->tTileRect.nY))
                {
                    ptCageRoom = ptRoom;
                }
            }
            ASSERT_NE(ptCageRoom, nullptr) << "level 38 has its quest room";
            const HROOM hRoom = DrlgEnsureActiveRoom(ptCageRoom);
            bWarped = SUnitWarpUnit(ptGame, hPlayer, hRoom, ptCageRoom->tTileRect.nX * 5 + kCageInRoom + 6,
                                    ptCageRoom->tTileRect.nY * 5 + kCageInRoom, 0, 1) != 0;
        });
    ASSERT_TRUE(bWarped);
    Step(25);

    const uint32_t dwCage = FindUnit(UNIT_OBJECT, kCageClass);
    ASSERT_NE(dwCage, 0u) << "the quest room's cage was made with its room";
    ASSERT_TRUE(WalkUpTo(UNIT_OBJECT, dwCage));
    SendUnitCommand(19, UNIT_OBJECT, dwCage);
    Step(40);
    EXPECT_TRUE(Flag(4, 13)) << "the opener is credited";
    EXPECT_TRUE(Flag(4, 1));
    EXPECT_NE(FindUnit(UNIT_MONSTER, kCaptiveClass), 0u) << "the captive stands beside the cage";
    WithGame(
        [&](SGAMEDATA* ptGame, HUNIT)
        { EXPECT_EQ(UnitGetMode(SUnitFindUnit(ptGame, UNIT_OBJECT, dwCage)), 3) << "the cage is open"; });

    pClient->Leave();
    SrvPumpNetwork();
    Step(5);
}

} // namespace
