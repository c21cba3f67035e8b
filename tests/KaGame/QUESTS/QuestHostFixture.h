#pragma once
// A host game played by one scripted client, for tests that play as a client
// does: joins (new or from a save) and leaves, frames, the client's commands
// (unit commands, words to an NPC, runs toward a unit), finds of units by
// class (or superunique row), kills at the player's hand, the quest notices
// the client is sent, the player's quest flags, warps into a level's quest
// room or beside a preset unit, a fixed game seed and the saves the host is
// handed.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/Activate.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DRLG/DrlgPresetLevel.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/QuestRecord/QuestRecord.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/Level.h"
#include "KaGame/GAME/SCmdQueue.h"
#include "KaGame/GAME/SCmdWire.h"
#include "KaGame/GAME/SrvHost.h"
#include "KaGame/GAME/SrvNetwork.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/QUESTS/QuestsInternal.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "Platform/KaNet/KaNet.h"
#include "support/BundledTables.h"
#include "support/GameHost.h"
#include "support/ItemUnits.h"
#include "support/PacketReader.h"
#include "support/ScriptedClient.h"

namespace katest
{

class QuestHostFixture : public ::testing::Test
{
protected:
    static constexpr uint32_t kClient = 22;
    static constexpr int kItemTable = 3; // the game's unit lists: items
    static constexpr int32_t kFirstQuietLevel = 6;

    explicit QuestHostFixture(uint32_t dwClient = kClient) : m_dwClient(dwClient) {}

    static void SetUpTestSuite() { sm_pTables = std::make_unique<BundledTables>(); }
    static void TearDownTestSuite() { sm_pTables.reset(); }

    void Step(int nFrames)
    {
        for (int nFrame = 0; nFrame < nFrames; ++nFrame)
        {
            m_tHost.Step(40);
            TakeServerCommands(m_dwClient, nullptr);
        }
    }
    bool StepUntil(uint8_t bId, int nFrames)
    {
        for (int nFrame = 0; nFrame < nFrames; ++nFrame)
        {
            m_tHost.Step(40);
            for (const ServerCommand& tCommand : TakeServerCommands(m_dwClient, nullptr))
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
        KaNetQueueIncoming(KANET_CHANNEL_GAME, m_dwClient, vCommand.data(),
                           static_cast<int>(vCommand.size()));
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
        SGAMEDATA* ptGame = SrvLockGame(m_dwClient);
        ASSERT_NE(ptGame, nullptr);
        SCLIENT* ptClient = ClientGetFromId(ptGame, m_dwClient);
        HUNIT hPlayer = ptClient != nullptr ? ClientGetPlayerUnit(ptClient, 0) : nullptr;
        if (hPlayer != nullptr)
        {
            fn(ptGame, hPlayer);
        }
        SrvUnlockGame(ptGame);
        ASSERT_NE(hPlayer, nullptr);
    }

    // A unit of the class (an item: of the code) in the game; with a level,
    // only one standing in that level.
    uint32_t FindUnit(int32_t eType, int32_t nClass, LEVELID eLevelId = LEVEL_ID_NONE)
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
                        const bool bWhere = eLevelId == LEVEL_ID_NONE ||
                                            (UnitGetRoom(hUnit) != nullptr &&
                                             DungeonGetRoomLevelId(UnitGetRoom(hUnit)) == eLevelId);
                        dwId = bMatch && bWhere ? UnitGetId(hUnit) : dwId;
                    }
                }
            });
        return dwId;
    }

    // Gives the player life and mana enough to stay up among a level's
    // monsters, whose missiles hurt, and to pay for every use, while a test
    // watches something else.
    void Toughen(int32_t nPoints = 1000000)
    {
        WithGame(
            [&](SGAMEDATA*, HUNIT hPlayer)
            {
                for (const int32_t nStat : {STAT_MAX_LIFE, STAT_LIFE, STAT_MAX_MANA, STAT_MANA})
                {
                    StatsSetUnitStat(hPlayer, nStat, nPoints << 8, 0);
                }
            });
    }

    // Heals the player and fills his mana.
    void Refill()
    {
        WithGame(
            [&](SGAMEDATA*, HUNIT hPlayer)
            {
                StatsSetUnitStat(hPlayer, STAT_LIFE, StatsGetUnitStat(hPlayer, STAT_MAX_LIFE, 0), 0);
                StatsSetUnitStat(hPlayer, STAT_MANA, StatsGetUnitStat(hPlayer, STAT_MAX_MANA, 0), 0);
            });
    }

    // The client takes the item in the body location off and drops it; a
    // new item of the code comes to his cursor and he puts it there.
    void Wield(const char* szCode, int32_t nBodyLoc)
    {
        constexpr uint8_t kRemoveBodyItem = 28;
        SendGame({kRemoveBodyItem, static_cast<uint8_t>(nBodyLoc), 0});
        DropCursorItem();
        PutOn(szCode, nBodyLoc);
    }

    // The client drops what is on his cursor.
    void DropCursorItem()
    {
        constexpr uint8_t kDropCursorItem = 23;
        uint32_t dwItem = 0;
        WithGame(
            [&](SGAMEDATA*, HUNIT hPlayer)
            {
                const HUNIT hCursor = INVENTORYGetCursorItem(hPlayer->ptInventory);
                dwItem = hCursor != nullptr ? UnitGetId(hCursor) : 0;
            });
        ASSERT_NE(dwItem, 0u);
        std::vector<uint8_t> vDrop(5, kDropCursorItem);
        SCmdPutDword(vDrop.data(), 1, dwItem);
        SendGame(vDrop);
        Step(2);
    }

    // A new item of the code (a stack of nQuantity when that is above 0)
    // comes to the empty cursor; the client puts it into the empty body
    // location.
    void PutOn(const char* szCode, int32_t nBodyLoc, int32_t nQuantity = 0)
    {
        constexpr uint8_t kInsertBodyItem = 26;
        uint32_t dwNew = 0;
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT hPlayer)
            {
                ASSERT_EQ(INVENTORYGetCursorItem(hPlayer->ptInventory), nullptr);
                const HUNIT hItem = ITEMSCreateItemForOwner(hPlayer, ItemIndex(szCode), ptGame,
                                                            ITEM_MODE_ONCURSOR, 2, 1, 1, 1, 1, 77, 78);
                ASSERT_NE(hItem, nullptr);
                if (nQuantity > 0)
                {
                    StatsSetUnitStat(hItem, STAT_QUANTITY, nQuantity, 0);
                }
                INVENTORYSetCursorItem(hPlayer->ptInventory, hItem);
                UnitSetMode(hItem, ITEM_MODE_ONCURSOR);
                dwNew = UnitGetId(hItem);
            });
        std::vector<uint8_t> vInsert(9, kInsertBodyItem);
        SCmdPutDword(vInsert.data(), 1, dwNew);
        SCmdPutDword(vInsert.data(), 5, static_cast<uint32_t>(nBodyLoc));
        SendGame(vInsert);
        Step(2);
        WithGame(
            [&](SGAMEDATA*, HUNIT hPlayer)
            {
                const HUNIT hHeld = INVENTORYGetBodyItemByLocation(hPlayer->ptInventory, nBodyLoc);
                ASSERT_NE(hHeld, nullptr);
                EXPECT_EQ(UnitGetId(hHeld), dwNew) << szCode << " is in its place";
            });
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

    // Runs the frames and answers the highest status of the notices of the
    // quest that the client was sent in them (-1: none).
    int32_t StepSeeingStatus(int nFrames, int32_t nQuest)
    {
        int32_t nStatus = -1;
        for (int nFrame = 0; nFrame < nFrames; ++nFrame)
        {
            m_tHost.Step(40);
            for (const ServerCommand& tCommand : TakeServerCommands(m_dwClient, nullptr))
            {
                if (tCommand.size() > 3 && tCommand[0] == SCMD_QUESTNOTICE && tCommand[1] == nQuest)
                {
                    nStatus = std::max<int32_t>(nStatus, tCommand[3]);
                }
            }
        }
        return nStatus;
    }
    // The monster dies at the player's hand, through the game's death path.
    void KillAtHand(uint32_t dwMonster)
    {
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT hPlayer)
            {
                HUNIT hMonster = SUnitFindUnit(ptGame, UNIT_MONSTER, dwMonster);
                ASSERT_NE(hMonster, nullptr);
                SUnitDmgKillUnit(ptGame, hMonster, hPlayer, 0);
            });
    }

    bool Flag(int32_t nIndex, int nFlag)
    {
        bool bSet = false;
        WithGame([&](SGAMEDATA* ptGame, HUNIT hPlayer)
                 { bSet = QuestRecordGetFlag(QUESTSGetPlayerRecord(ptGame, hPlayer), nIndex, nFlag) != 0; });
        return bSet;
    }
    // Marks the quest flag as the player's save would carry it.
    void SetFlag(int32_t nIndex, int nFlag)
    {
        WithGame([&](SGAMEDATA* ptGame, HUNIT hPlayer)
                 { QuestRecordSetFlag(QUESTSGetPlayerRecord(ptGame, hPlayer), nIndex, nFlag); });
    }
    int32_t QuestStatus(int32_t nId)
    {
        int32_t nStatus = -1;
        WithGame([&](SGAMEDATA* ptGame, HUNIT) { nStatus = QUESTSGetQuestInfo(ptGame, nId)->bStatus; });
        return nStatus;
    }
    int32_t QuestState(int32_t nId)
    {
        int32_t nState = -1;
        WithGame([&](SGAMEDATA* ptGame, HUNIT) { nState = QUESTSGetQuestInfo(ptGame, nId)->bState; });
        return nState;
    }

    // Our levels beyond the first field levels fill with hostile monsters as
    // their rooms come alive; the walks of these tests are about quests,
    // objects and warps, so the game's regions there place none (but in
    // m_eLoudLevel, where a test fights).
    void QuietLevels()
    {
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT)
            {
                for (int32_t nLevel = kFirstQuietLevel; nLevel < sgtDataTables.nLevelData; ++nLevel)
                {
                    SREGIONSTATS* ptRegion = MonRegionGet(ptGame->ptMonsterRegions, nLevel);
                    if (ptRegion != nullptr && nLevel != m_eLoudLevel)
                    {
                        PlaceNoMonsters(ptRegion);
                    }
                }
            });
    }

    // The level's region places no monsters as its rooms come alive.
    void QuietLevel(int32_t nLevel)
    {
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT)
            {
                SREGIONSTATS* ptRegion = MonRegionGet(ptGame->ptMonsterRegions, nLevel);
                ASSERT_NE(ptRegion, nullptr);
                PlaceNoMonsters(ptRegion);
            });
    }

    static void PlaceNoMonsters(SREGIONSTATS* ptRegion)
    {
        ptRegion->nDensity = 0;
        ptRegion->bUniqueMin = 0;
        ptRegion->bUniqueMax = 0;
    }
    // Makes a game and joins it as a new character (of the class).
    void JoinGame(const char* pszGame, const char* pszName, std::unique_ptr<ScriptedClient>* pptClient,
                  uint8_t bClass = 0)
    {
        const uint16_t wGameId = m_tHost.CreateGame(pszGame);
        *pptClient = std::make_unique<ScriptedClient>(m_dwClient, wGameId, pszName, bClass);
        (*pptClient)->Join();
        SrvPumpNetwork();
        (*pptClient)->JoinAct();
        SrvPumpNetwork();
        ASSERT_TRUE(StepUntil(SYSBYTE_IN_GAME, 50));
        QuietLevels();
        Step(25);
    }
    // Joins the game as a new character (or with the save, uploaded as its
    // client sends it) and runs frames until it is in.
    void Enter(uint16_t wGameId, const char* pszName, const Bytes& vSave = {})
    {
        ScriptedClient tClient(m_dwClient, wGameId, pszName);
        tClient.Join();
        SrvPumpNetwork();
        constexpr size_t kChunk = 200;
        for (size_t nAt = 0; nAt < vSave.size(); nAt += kChunk)
        {
            const size_t nLength = std::min(kChunk, vSave.size() - nAt);
            SendSystem(m_dwClient,
                       SysUpload(static_cast<uint8_t>(nLength), static_cast<uint32_t>(vSave.size()),
                                 Bytes(vSave.begin() + static_cast<std::ptrdiff_t>(nAt),
                                       vSave.begin() + static_cast<std::ptrdiff_t>(nAt + nLength))));
        }
        SrvPumpNetwork();
        tClient.JoinAct();
        SrvPumpNetwork();
        ASSERT_TRUE(StepUntil(SYSBYTE_IN_GAME, 50));
        QuietLevels();
        Step(25);
    }
    void Leave()
    {
        ScriptedClient(m_dwClient, 0, "").Leave();
        SrvPumpNetwork();
        Step(5);
    }
    // The character (whose saves are kept) leaves; he joins a new game with
    // the save the host was handed, and answers whether it carries the quest
    // flag.
    bool NextGameCarries(const char* pszName, int32_t nIndex, int nFlag)
    {
        Leave();
        EXPECT_EQ(m_vSaves.size(), 1u);
        if (m_vSaves.empty())
        {
            return false;
        }
        const Bytes vSave = m_vSaves.back();
        Enter(m_tHost.CreateGame("Next"), pszName, vSave);
        const bool bCarries = Flag(nIndex, nFlag);
        Leave();
        return bCarries;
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
    // The level the player stands in, LEVEL_ID_NONE without a room.
    LEVELID PlayerLevel()
    {
        LEVELID eLevelId = LEVEL_ID_NONE;
        WithGame(
            [&](SGAMEDATA*, HUNIT hPlayer)
            {
                eLevelId = UnitGetRoom(hPlayer) != nullptr ? DungeonGetRoomLevelId(UnitGetRoom(hPlayer))
                                                           : LEVEL_ID_NONE;
            });
        return eLevelId;
    }

    // Puts the player nDX subtiles east of the first preset unit of the type
    // and class that the level's generated rooms hold; the game makes the
    // units of the rooms around him in the frames after.
    bool WarpBeside(LEVELID eLevelId, int32_t eType, int32_t nClass, int32_t nDX = 3, int nFrames = 25)
    {
        bool bWarped = false;
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT hPlayer)
            {
                SDRLGLEVEL* ptLevel =
                    DrlgGetLevel(DungeonGetActDrlg(ptGame->ptAct[DrlgGetActNum(eLevelId)]), eLevelId);
                for (SDRLGROOM* ptRoom = ptLevel != nullptr ? ptLevel->ptRoomFirst : nullptr;
                     ptRoom != nullptr && !bWarped; ptRoom = ptRoom->ptNextRoom)
                {
                    HROOM hRoom = DrlgEnsureActiveRoom(ptRoom);
                    for (const SPRESETUNIT* ptUnit = ptRoom->ptPresetUnitFirst; ptUnit != nullptr && !bWarped;
                         ptUnit = ptUnit->ptNext)
                    {
                        if (ptUnit->eType == eType && ptUnit->nClass == nClass)
                        {
                            bWarped = SUnitWarpUnit(ptGame, hPlayer, hRoom,
                                                    ptRoom->tTileRect.nX * 5 + ptUnit->nX + nDX,
                                                    ptRoom->tTileRect.nY * 5 + ptUnit->nY, 0, 1) != 0;
                        }
                    }
                }
            });
        Step(nFrames);
        return bWarped && PlayerLevel() == eLevelId;
    }

    // The superunique of the row standing in the level (0: none).
    uint32_t FindSuperUnique(int32_t nRow, LEVELID eLevelId)
    {
        uint32_t dwId = 0;
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT)
            {
                for (int32_t nList = 0; nList < GAME_UNIT_BUCKETS; ++nList)
                {
                    for (HUNIT hUnit = ptGame->ptUnitLists[UNIT_MONSTER][nList]; hUnit != nullptr;
                         hUnit = SUnitGetNextUnit(hUnit))
                    {
                        if (MonsterGetSuperUniqueIdIfSet(hUnit) == nRow && UnitGetRoom(hUnit) != nullptr &&
                            DungeonGetRoomLevelId(UnitGetRoom(hUnit)) == eLevelId)
                        {
                            dwId = UnitGetId(hUnit);
                        }
                    }
                }
            });
        return dwId;
    }

    // The player walks up to the NPC and starts talking to him; true once the
    // talk's answer came.
    bool TalkTo(uint32_t dwNpc)
    {
        if (dwNpc == 0 || !WalkUpTo(UNIT_MONSTER, dwNpc))
        {
            return false;
        }
        SendUnitCommand(19, UNIT_MONSTER, dwNpc);
        return StepUntil(0x27, 50);
    }
    // The same with the first NPC of the class in the level, whose id is kept.
    bool TalkTo(int32_t nClass, int32_t nLevel, uint32_t* pdwNpc)
    {
        *pdwNpc = FindUnit(UNIT_MONSTER, nClass, nLevel);
        return TalkTo(*pdwNpc);
    }
    // The player says the word to the NPC and ends the talk.
    void Say(uint32_t dwNpc, uint16_t wWord)
    {
        SendWord(dwNpc, wWord);
        SendUnitCommand(48, UNIT_MONSTER, dwNpc);
        Step(2);
    }
    // The id of a warp tile standing in the level, 0 when none.
    uint32_t WarpTileIn(LEVELID eLevelId)
    {
        uint32_t dwId = 0;
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT)
            {
                for (HUNIT hTile = ptGame->ptWarpTileList; hTile != nullptr; hTile = SUnitGetNextUnit(hTile))
                {
                    if (UnitGetRoom(hTile) != nullptr &&
                        DungeonGetRoomLevelId(UnitGetRoom(hTile)) == eLevelId)
                    {
                        dwId = UnitGetId(hTile);
                    }
                }
            });
        return dwId;
    }
    // The player is warped into the level; true once he stands in it.
    bool WarpTo(LEVELID eLevel)
    {
        WithGame([&](SGAMEDATA* ptGame, HUNIT hPlayer) { LevelWarpPlayer(ptGame, hPlayer, eLevel, 0); });
        StepUntil(SYSBYTE_IN_GAME, 50);
        Step(20);
        return PlayerLevel() == eLevel;
    }

    // The NPC action of kind 0 (a journey for the travel characters); true
    // when the client heard of it (the quest UI code) and stands in the level.
    bool TravelWith(uint32_t dwNpc, int32_t nLevel)
    {
        std::vector<uint8_t> vAction(13, 0);
        vAction[0] = 56;
        SCmdPutDword(vAction.data(), 5, dwNpc);
        SendGame(vAction);
        const bool bTold = StepUntil(SCMD_QUESTUICODE, 10);
        StepUntil(SYSBYTE_IN_GAME, 100);
        if (bTold)
        {
            // The client closes the journey's screen.
            SendGame({72});
        }
        Step(10);
        return bTold && PlayerLevel() == nLevel;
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

    // Keeps the saves the host is handed (the two bytes before each save are
    // not part of it).
    void KeepSaves()
    {
        sm_pvSaves = &m_vSaves;
        m_tCallbacks.Table()->fpSaveDatabaseCharacter =
            [](uint32_t*, const char*, const char*, const void* pBlock, uint32_t dwSize, uint32_t)
        {
            const auto* pbBlock = static_cast<const uint8_t*>(pBlock);
            if (sm_pvSaves != nullptr && dwSize > 2)
            {
                sm_pvSaves->emplace_back(pbBlock + 2, pbBlock + dwSize);
            }
        };
    }

    void TearDown() override
    {
        sm_pvSaves = nullptr;
        if (m_bSeedFixed)
        {
            SrvSetFixedSeed(m_nOldSeed);
        }
    }

    static inline std::unique_ptr<BundledTables> sm_pTables;
    static inline std::vector<Bytes>* sm_pvSaves = nullptr;
    std::vector<Bytes> m_vSaves;
    GameHost m_tHost;
    HostCallbacks m_tCallbacks;
    uint32_t m_dwClient;
    int32_t m_nOldSeed = -1;
    bool m_bSeedFixed = false;
    LEVELID m_eLoudLevel = LEVEL_ID_NONE;
};

} // namespace katest
