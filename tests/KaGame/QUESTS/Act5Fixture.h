#pragma once
// The game of Act4Fixture in act 5 (act index 4): the town (109) and the
// levels a test names among 110 to 132, expansion by default, players whose
// clients stand in act 5 with a record for each difficulty, the town
// characters, units linked to a quest, and the game type and difficulty.
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "KaCommon/DATATBLS/LevelPresets.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "tests/KaGame/QUESTS/Act4Fixture.h"

namespace katest
{

class Act5Fixture : public Act4Fixture
{
protected:
    explicit Act5Fixture(std::initializer_list<int32_t> tLevels = {LEVEL_FROSTHOLD}, bool bExpansion = true)
        : Act4Fixture(tLevels, bExpansion)
    {
    }

    // A player of the character class in the level's first room.
    HUNIT Act5Player(int32_t nLevel = LEVEL_FROSTHOLD, int32_t nClass = 0, SCLIENT** pptClient = nullptr)
    {
        return Act4Player(nLevel, nClass, pptClient);
    }
    HUNIT TownNpc(int32_t nClass) { return Act4Npc(nClass, LEVEL_FROSTHOLD); }
    HUNIT Linked(int32_t nQuest, int32_t nClass, int32_t nLevel)
    {
        HUNIT hMonster = Place(UNIT_MONSTER, nClass, RoomOf(nLevel));
        EXPECT_TRUE(QUESTSAttachUnitToQuest(m_ptGame, hMonster, nQuest));
        return hMonster;
    }
    // A flag of the player's record of another difficulty than the game's.
    void SetFlagOf(HUNIT hPlayer, int32_t nDifficulty, int32_t nIndex, int nFlag)
    {
        QuestRecordSetFlag(UnitGetPlayerInfo(hPlayer)->ptQuestRecord[nDifficulty], nIndex, nFlag);
    }
    void SetDifficulty(uint8_t bDifficulty) { m_ptGame->bDifficulty = bDifficulty; }
    void SetGameType(uint8_t bType) { m_ptGame->bGameType = bType; }
    // An object init request as the object code makes it.
    SOBJECTINITPARAM InitRequest(HUNIT hObject)
    {
        SOBJECTINITPARAM tParam{};
        tParam.ptGame = m_ptGame;
        tParam.hObject = hObject;
        tParam.hRoom = UnitGetRoom(hObject);
        tParam.nX = UnitGetPosX(hObject);
        tParam.nY = UnitGetPosY(hObject);
        return tParam;
    }
    // A warp between the rooms both ways with a tile in each; the tile of
    // the first room.
    HUNIT WarpBetween(HROOM hRoom, HROOM hOther)
    {
        constexpr int32_t kStairs = 1; // a lvlwarp row that fits both directions
        HUNIT hTile = nullptr;
        for (const auto& [hFrom, hTo] : {std::pair{hRoom, hOther}, std::pair{hOther, hRoom}})
        {
            SDRLGROOM* ptRoom = hFrom->ptDrlgRoom;
            auto* ptWarp = static_cast<SDRLGWARP*>(PaluAllocPoolMemory(
                ptRoom->ptDrlgLevel->ptDrlg->hPool, sizeof(SDRLGWARP), __FILE__, __LINE__));
            *ptWarp = {};
            ptWarp->ptOtherRoom = hTo->ptDrlgRoom;
            ptWarp->ptDef = DataTablesFindWarpDef(kStairs, 'b');
            ptWarp->bEnabled = 1;
            ptWarp->ptNext = ptRoom->ptWarpFirst;
            ptRoom->ptWarpFirst = ptWarp;
            const HUNIT hNew =
                SUnitAllocUnit(UNIT_TILE, kStairs, hFrom->tCoords.nX + 20, hFrom->tCoords.nY + 30, m_ptGame,
                               hFrom, SUNIT_ALLOC_PLACE, 0, 0);
            hTile = hTile != nullptr ? hTile : hNew;
        }
        return hTile;
    }
    static int32_t LevelOf(HUNIT hUnit)
    {
        return UnitGetRoom(hUnit) != nullptr ? DungeonGetRoomLevelId(UnitGetRoom(hUnit)) : 0;
    }
    SOBJECTPARAM OperateRequest(HUNIT hObject, HUNIT hPlayer)
    {
        SOBJECTPARAM tParam{};
        tParam.ptGame = m_ptGame;
        tParam.hObject = hObject;
        tParam.hPlayer = hPlayer;
        tParam.nClass = UnitGetClass(hObject);
        return tParam;
    }
};

} // namespace katest
