#pragma once
// A host game with one scripted client, for tests that play quests as a
// client does: steps, commands, finds of units by class, walking up to a unit,
// the player's quest flags and a warp into a level's quest room.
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
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmdQueue.h"
#include "KaGame/GAME/SCmdWire.h"
#include "KaGame/GAME/SrvHost.h"
#include "KaGame/GAME/SrvNetwork.h"
#include "KaGame/QUESTS/QuestsInternal.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/KaNet/KaNet.h"
#include "support/BundledTables.h"
#include "support/GameHost.h"
#include "support/PacketReader.h"
#include "support/ScriptedClient.h"

namespace katest
{

class QuestHostFixture : public ::testing::Test
{
protected:
    static constexpr uint32_t kClient = 22;
    static constexpr int kItemTable = 3; // the game's unit lists: items

    static void SetUpTestSuite() { sm_pTables = std::make_unique<BundledTables>(); }
    static void TearDownTestSuite() { sm_pTables.reset(); }

    void Step(int nFrames)
    {
        for (int nFrame = 0; nFrame < nFrames; ++nFrame)
        {
            m_tHost.Step(40);
            TakeServerCommands(kClient, nullptr);
        }
    }
    bool StepUntil(uint8_t bId, int nFrames)
    {
        for (int nFrame = 0; nFrame < nFrames; ++nFrame)
        {
            m_tHost.Step(40);
            for (const ServerCommand& tCommand : TakeServerCommands(kClient, nullptr))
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
        KaNetQueueIncoming(KANET_CHANNEL_GAME, kClient, vCommand.data(), static_cast<int>(vCommand.size()));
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
        SGAMEDATA* ptGame = SrvLockGame(kClient);
        ASSERT_NE(ptGame, nullptr);
        SCLIENT* ptClient = ClientGetFromId(ptGame, kClient);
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

    void JoinGame(const char* pszGame, const char* pszName, std::unique_ptr<ScriptedClient>* pptClient)
    {
        const uint16_t wGameId = m_tHost.CreateGame(pszGame);
        *pptClient = std::make_unique<ScriptedClient>(kClient, wGameId, pszName);
        (*pptClient)->Join();
        SrvPumpNetwork();
        (*pptClient)->JoinAct();
        SrvPumpNetwork();
        ASSERT_TRUE(StepUntil(SYSBYTE_IN_GAME, 50));
        Step(25);
    }

    // Moves the player of a game in the level to a spot of the level's quest
    // room (one of the lvlprest rows nFirstDef..nLastDef, whose map is cut into
    // rooms: (nX, nY) are subtiles from its top-left corner). The maze between
    // is not walked.
    bool WarpIntoQuestRoom(LEVELID eLevelId, int32_t nFirstDef, int32_t nLastDef, int32_t nX, int32_t nY)
    {
        bool bWarped = false;
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT hPlayer)
            {
                SDRLGLEVEL* ptLevel =
                    DrlgGetLevel(DungeonGetActDrlg(ptGame->ptAct[DrlgGetActNum(eLevelId)]), eLevelId);
                SDRLGROOM* ptCorner = nullptr;
                for (SDRLGROOM* ptRoom = ptLevel != nullptr ? ptLevel->ptRoomFirst : nullptr;
                     ptRoom != nullptr; ptRoom = ptRoom->ptNextRoom)
                {
                    const int32_t nDef = PresetGetRoomDef(ptRoom);
                    if (nDef >= nFirstDef && nDef <= nLastDef &&
                        (ptCorner == nullptr || ptRoom->tTileRect.nX < ptCorner->tTileRect.nX ||
                         ptRoom->tTileRect.nY < ptCorner->tTileRect.nY))
                    {
                        ptCorner = ptRoom;
                    }
                }
                if (ptCorner != nullptr)
                {
                    bWarped = SUnitWarpUnit(ptGame, hPlayer, DrlgEnsureActiveRoom(ptCorner),
                                            ptCorner->tTileRect.nX * 5 + nX, ptCorner->tTileRect.nY * 5 + nY,
                                            0, 1) != 0;
                }
            });
        Step(25);
        return bWarped;
    }
    LEVELID PlayerLevel()
    {
        LEVELID eLevelId = LEVEL_ID_NONE;
        WithGame([&](SGAMEDATA*, HUNIT hPlayer) { eLevelId = DungeonGetRoomLevelId(UnitGetRoom(hPlayer)); });
        return eLevelId;
    }

    // Games made after this take the seed (the generated levels with it).
    void FixSeed(int32_t nSeed)
    {
        if (!m_bSeedFixed)
        {
            m_nOldSeed = SrvGetFixedSeed();
            m_bSeedFixed = true;
        }
        SrvSetFixedSeed(nSeed);
    }
    void TearDown() override
    {
        if (m_bSeedFixed)
        {
            SrvSetFixedSeed(m_nOldSeed);
        }
    }

    static inline std::unique_ptr<BundledTables> sm_pTables;
    GameHost m_tHost;
    HostCallbacks m_tCallbacks;
    int32_t m_nOldSeed = -1;
    bool m_bSeedFixed = false;
};

} // namespace katest
