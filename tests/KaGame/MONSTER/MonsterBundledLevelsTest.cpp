// The bundled world populated as a game populates it, in each difficulty and
// for several seeds: every level an act builds outside its town holds
// monsters, every monster placed has a display row and strikes for damage,
// the monsters of the field level of the first quest drop items, and a
// pack whose leader falls stays one pack under a new leader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <set>
#include <vector>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/MonLevels.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Frame.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/Level.h"
#include "KaGame/GAME/SrvHost.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "KaGame/UNIT/SUnitInactive.h"
#include "support/BundledTables.h"
#include "support/GameHost.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace MonsterBundledLevelsTestLocal
{

namespace
{

constexpr uint32_t kSeeds = 2;
constexpr int32_t kFirstSeed = 3100;
constexpr uint8_t kActs = 5;
constexpr uint32_t kDifficultyShift = 12;
constexpr int kItemList = 3; // the game's unit lists: items
constexpr int kKills = 100;
// A level whose packs follow a leader that hands its lead on.
constexpr uint32_t kPackSeeds = 8;
// The levels made of one preset room (a boss room or a prison) whose map has
// no spawn region yet: their monsters come from presets only.
constexpr LEVELID kSingleRoomLevels[] = {61, 114, 116, 119};

struct SWORLD
{
    std::map<int32_t, int> mMonsters; // by level
    std::set<int32_t> sBare;          // classes without a display row
    std::set<int32_t> sHarmless;      // fighting classes that strike for nothing here
    std::vector<HUNIT> vField;        // the monsters of the field level
    std::vector<HUNIT> vAll;          // every monster of the levels filled
};

int sItems(SGAMEDATA* ptGame)
{
    int nItems = 0;
    for (int nList = 0; nList < GAME_UNIT_BUCKETS; ++nList)
    {
        for (HUNIT hUnit = ptGame->ptUnitLists[kItemList][nList]; hUnit != nullptr;
             hUnit = SUnitGetNextUnit(hUnit))
        {
            ++nItems;
        }
    }
    return nItems;
}

// Builds and fills every room of one level in a game of its own (levels
// built side by side without the warps between them may overlap); counts its
// monsters and notes classes without a display row or without damage at the
// level's monster level.
void sFillLevel(SGAMEDATA* ptGame, LEVELID eLevelId, SWORLD* ptWorld)
{
    SACT* ptAct = LevelGetAct(ptGame, static_cast<uint8_t>(DrlgGetActNum(eLevelId)));
    ASSERT_NE(ptAct, nullptr);
    SDRLGLEVEL* ptLevel = DrlgGetLevel(DungeonGetActDrlg(ptAct), eLevelId);
    ASSERT_NE(ptLevel, nullptr) << "level " << eLevelId;
    ptWorld->mMonsters[eLevelId] += 0;
    if (ptLevel->ptRoomFirst == nullptr)
    {
        DrlgGenerateLevel(ptLevel);
    }
    for (const SDRLGROOM* ptRoom = ptLevel->ptRoomFirst; ptRoom != nullptr; ptRoom = ptRoom->ptNextRoom)
    {
        DungeonActivateRoomAtTile(ptAct, eLevelId, ptRoom->tTileRect.nX, ptRoom->tTileRect.nY, nullptr);
    }
    for (SROOM* ptRoom = ptAct->ptRoomFirst; ptRoom != nullptr; ptRoom = ptRoom->ptNextRoom)
    {
        SrvActivateRoom(ptGame, ptRoom);
    }
    ptAct->bRoomsAdded = 0;
    for (SROOM* ptRoom = ptAct->ptRoomFirst; ptRoom != nullptr; ptRoom = ptRoom->ptNextRoom)
    {
        if (DungeonGetRoomLevelId(ptRoom) != eLevelId)
        {
            continue;
        }
        for (HUNIT hUnit = ptRoom->ptUnitFirst; hUnit != nullptr; hUnit = hUnit->ptRoomNext)
        {
            if (hUnit->eType != UNIT_MONSTER)
            {
                continue;
            }
            ++ptWorld->mMonsters[eLevelId];
            ptWorld->vAll.push_back(hUnit);
            if (DataTablesGetMonStats2ByClass(hUnit->nClass) == nullptr)
            {
                ptWorld->sBare.insert(hUnit->nClass);
            }
            if (eLevelId == LEVEL_MURKWATER_MARSH)
            {
                ptWorld->vField.push_back(hUnit);
            }
            const SMONSTERSTATS* ptRow = DataTablesGetMonStats(hUnit->nClass);
            SMONSCALEDSTATS tScaled{};
            const int nLevel = DataTablesGetLevelMonsterLevel(eLevelId, ptGame->bDifficulty, 1);
            if (ptRow != nullptr && ptRow->nA1MaxD[0] > 0 &&
                (!DataTablesGetScaledMonStats(hUnit->nClass, 1, ptGame->bDifficulty, nLevel,
                                              MONSCALED_ATTACK1, &tScaled) ||
                 tScaled.nA1MaxD <= 0 || tScaled.nToHit <= 0))
            {
                ptWorld->sHarmless.insert(hUnit->nClass);
            }
        }
    }
}

TEST(MonsterBundledLevelsRules, EveryLevelOutsideTheTownsHoldsMonstersInEachDifficulty)
{
    const katest::BundledTables tTables;
    for (uint32_t dwDifficulty = 0; dwDifficulty < 3; ++dwDifficulty)
    {
        for (uint32_t dwSeed = kFirstSeed; dwSeed < kFirstSeed + kSeeds; ++dwSeed)
        {
            SCOPED_TRACE(testing::Message() << "difficulty " << dwDifficulty << " seed " << dwSeed);
            const int32_t nOldSeed = SrvGetFixedSeed();
            SrvSetFixedSeed(static_cast<int32_t>(dwSeed));
            SWORLD tWorld;
            int nDropped = 0;
            katest::GameHost tHost;
            for (LEVELID eLevelId = 1;
                 eLevelId < sgtDataTables.nLevelData && !testing::Test::HasFatalFailure(); ++eLevelId)
            {
                if (DrlgIsTownLevel(eLevelId) || DrlgGetActNum(eLevelId) >= kActs)
                {
                    continue;
                }
                SGAMEDATA* ptGame = SrvLockGameByKey(SrvGetSlotKey(tHost.CreateGame(
                    "Levels", GAMEFLAG_REQUIRED | GAMEFLAG_EXPANSION | (dwDifficulty << kDifficultyShift))));
                ASSERT_NE(ptGame, nullptr);
                ASSERT_EQ(ptGame->bDifficulty, dwDifficulty);
                ASSERT_EQ(ptGame->dwInitSeed, dwSeed) << "level " << eLevelId;
                sFillLevel(ptGame, eLevelId, &tWorld);
                if (eLevelId == LEVEL_MURKWATER_MARSH)
                {
                    // The field level's monsters drop what their treasure classes give.
                    const int nBefore = sItems(ptGame);
                    for (size_t nKill = 0; nKill < tWorld.vField.size() && nKill < kKills; ++nKill)
                    {
                        MonsterDropItemsOnKill(ptGame, tWorld.vField[nKill], nullptr);
                    }
                    nDropped = sItems(ptGame) - nBefore;
                }
                SrvUnlockGame(ptGame);
                tHost.Reset();
            }
            SrvSetFixedSeed(nOldSeed);
            ASSERT_FALSE(testing::Test::HasFatalFailure());
            EXPECT_GE(tWorld.mMonsters.size(), 120u) << "levels outside the towns";
            EXPECT_GE(tWorld.vField.size(), 20u) << "monsters in level " << LEVEL_MURKWATER_MARSH;
            EXPECT_GT(nDropped, 0) << "items dropped in level " << LEVEL_MURKWATER_MARSH;
            for (const auto& [nLevel, nCount] : tWorld.mMonsters)
            {
                if (std::find(std::begin(kSingleRoomLevels), std::end(kSingleRoomLevels), nLevel) !=
                    std::end(kSingleRoomLevels))
                {
                    continue;
                }
                EXPECT_GT(nCount, 0) << "level " << nLevel << " holds no monster";
            }
            for (const int32_t nClass : tWorld.sBare)
            {
                ADD_FAILURE() << "class " << nClass << " has no display row";
            }
            for (const int32_t nClass : tWorld.sHarmless)
            {
                ADD_FAILURE() << "class " << nClass << " strikes for no damage";
            }
        }
    }
}

// A level's pack whose leader falls stays one pack: the spawn links the
// minions to their leader, and at its death the first of them takes the lead.
// Packs whose group is spawned to outlive its leader are the ones checked;
// the others break up by design.
TEST(MonsterBundledLevels, APackLeaderOfTheLevelsHandsItsLeadOnWhenItFalls)
{
    const katest::BundledTables tTables;
    const int32_t nOldSeed = SrvGetFixedSeed();
    bool bPassed = false;
    for (uint32_t dwSeed = kFirstSeed; dwSeed < kFirstSeed + kPackSeeds && !bPassed; ++dwSeed)
    {
        SrvSetFixedSeed(static_cast<int32_t>(dwSeed));
        katest::GameHost tHost;
        SGAMEDATA* ptGame = SrvLockGameByKey(SrvGetSlotKey(tHost.CreateGame("Packs")));
        ASSERT_NE(ptGame, nullptr);
        SWORLD tWorld;
        sFillLevel(ptGame, LEVEL_LANTERN_HALL, &tWorld);
        for (HUNIT hLeader : tWorld.vAll)
        {
            std::vector<HUNIT> vPack;
            for (HUNIT hUnit : tWorld.vAll)
            {
                if (hUnit != hLeader && AIGetOwner(hUnit) == hLeader)
                {
                    vPack.push_back(hUnit);
                }
            }
            const SAICONTROL* ptLeaderAi = SUnitGetAiControl(hLeader);
            if (AIGetOwner(hLeader) != hLeader || vPack.size() < 2 || ptLeaderAi == nullptr ||
                !AITestFlag(ptLeaderAi, AIFLAG_PASS_LEADER))
            {
                continue;
            }
            SUnitDmgKillUnit(ptGame, hLeader, nullptr, 0);
            HUNIT hNext = AIGetOwner(vPack[0]);
            ASSERT_NE(hNext, nullptr);
            EXPECT_NE(hNext, hLeader);
            EXPECT_EQ(AIGetOwner(hNext), hNext) << "the new leader leads itself";
            for (HUNIT hMember : vPack)
            {
                EXPECT_EQ(AIGetOwner(hMember), hNext) << "class " << hMember->nClass;
            }
            bPassed = true;
            break;
        }
        SrvUnlockGame(ptGame);
    }
    SrvSetFixedSeed(nOldSeed);
    EXPECT_TRUE(bPassed) << "no pack in level " << LEVEL_LANTERN_HALL << " whose group outlives its leader";
}

// The siege levels' pillar gaps hold both pillars, each on the object it
// stands on, in a game as it is played; a pillar that falls opens its gap.
TEST(MonsterBundledLevelsTest, TheSiegeLevelsPillarsStandOnTheirObjectsUntilTheyFall)
{
    const katest::BundledTables tTables;
    const int32_t nOldSeed = SrvGetFixedSeed();
    SrvSetFixedSeed(static_cast<int32_t>(kFirstSeed));
    katest::GameHost tHost;
    for (const LEVELID eLevelId : {LEVELID{111}, LEVELID{112}, LEVELID{117}})
    {
        SCOPED_TRACE(testing::Message() << "level " << eLevelId);
        SGAMEDATA* ptGame = SrvLockGameByKey(
            SrvGetSlotKey(tHost.CreateGame("Pillars", GAMEFLAG_REQUIRED | GAMEFLAG_EXPANSION)));
        ASSERT_NE(ptGame, nullptr);
        SWORLD tWorld;
        sFillLevel(ptGame, eLevelId, &tWorld);
        std::map<int32_t, int> mPillars;
        for (const HUNIT hPillar : tWorld.vAll)
        {
            const int32_t nBase = hPillar->nClass == MONSTER_STONE_PILLAR   ? OBJECT_STONE_PILLAR_BASE
                                  : hPillar->nClass == MONSTER_EMBER_PILLAR ? OBJECT_EMBER_PILLAR_BASE
                                                                            : -1;
            if (nBase < 0)
            {
                continue;
            }
            ++mPillars[hPillar->nClass];
            HUNIT hBase = nullptr;
            for (HUNIT hUnit = UnitGetRoom(hPillar)->ptUnitFirst; hUnit != nullptr; hUnit = hUnit->ptRoomNext)
            {
                if (hUnit->eType == UNIT_OBJECT && hUnit->nClass == nBase &&
                    UnitGetPosX(hUnit) == UnitGetPosX(hPillar) && UnitGetPosY(hUnit) == UnitGetPosY(hPillar))
                {
                    hBase = hUnit;
                }
            }
            ASSERT_NE(hBase, nullptr) << "class " << hPillar->nClass;
            EXPECT_EQ(hBase->nMode, OBJECTMODE_NEUTRAL);
            SUnitDmgKillUnit(ptGame, hPillar, nullptr, 0);
            EXPECT_EQ(hBase->nMode, OBJECTMODE_OPENED);
        }
        EXPECT_EQ(mPillars, (std::map<int32_t, int>{{MONSTER_STONE_PILLAR, 1}, {MONSTER_EMBER_PILLAR, 1}}));
        SrvUnlockGame(ptGame);
        tHost.Reset();
    }
    SrvSetFixedSeed(nOldSeed);
}

} // namespace

} // namespace MonsterBundledLevelsTestLocal
