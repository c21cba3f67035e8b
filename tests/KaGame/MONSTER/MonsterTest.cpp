// Monster units: their creation-time stats, the player-count scaling, mode
// changes with their paths, the event table, and freeing and changing a
// monster's data in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "KaGame/UNIT/ServerUnitFixture.h"
#include "KaCommon/DATATBLS/AnimData.h"
#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/Missiles.h"
#include "KaCommon/MISSILES/Missile.h"
#include "KaCommon/DATATBLS/MonLevels.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/MonTypes.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/SrvMonitor.h"
#include "KaGame/MONSTER/MonsterModeInternal.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "support/ItemUnits.h"
#include "support/PoolLeak.h"
#include "support/ScopedRow.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace MonsterTestLocal
{

namespace
{

using katest::ScopedRow;
using katest::ServerUnitFixture;

SMONSTERSTATS* MutableRow(int32_t nClass)
{
    return const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(nClass));
}

SMONSTERSTATS2* MutableRow2(int32_t nClass)
{
    return const_cast<SMONSTERSTATS2*>(DataTablesGetMonStats2ByClass(nClass));
}

// Rooms of a level outside the town, where monsters find paths.
class MonsterTest : public ServerUnitFixture
{
protected:
    MonsterTest() : ServerUnitFixture(3, 1, 2) {}

    void RunFrames(int32_t nFrames)
    {
        for (int32_t n = 0; n < nFrames; ++n)
        {
            ++m_ptGame->dwFrame;
            EventProcessEvents(m_ptGame);
        }
    }
    SMONMODEINFO* ModeInfo(HUNIT hMonster) { return hMonster->uTypeData.ptMonsterData->ptModeInfo; }
    int32_t SetMode(HUNIT hMonster, int32_t eMode, HUNIT hTarget, int32_t nX, int32_t nY)
    {
        SMONSTERMODEPARAM tParam{};
        if (!MonModeInitParam(hMonster, eMode, &tParam))
        {
            return -1;
        }
        tParam.hTarget = hTarget;
        tParam.nX = nX;
        tParam.nY = nY;
        return MonModeSetMode(m_ptGame, &tParam, 0);
    }
};

TEST_F(MonsterTest, PlayerCountBonusAndScaling)
{
    struct Case
    {
        int32_t nPlayers;
        int32_t nLife;
        int32_t nExperience;
    };
    const Case tCases[] = {{1, 0, 0},     {2, 50, 50},   {3, 100, 100}, {4, 150, 150}, {5, 200, 200},
                           {6, 250, 250}, {7, 300, 300}, {8, 350, 350}, {9, 350, 350}, {10, 400, 360}};
    EXPECT_EQ(MonsterGetPlayerCountBonus(0), 0);
    const ScopedRow<SMONSTERSTATS> tRow(MutableRow(MONSTER_THRALL));
    tRow->nAlign = 0;
    HUNIT hMonster = Monster();
    int32_t nPlayers = 0;
    for (const Case& tCase : tCases)
    {
        while (nPlayers < tCase.nPlayers)
        {
            Player();
            ++nPlayers;
        }
        EXPECT_EQ(MonsterGetPlayerCountBonus(tCase.nPlayers), tCase.nLife) << tCase.nPlayers;
        SMONSTERSCALING tScaling{};
        MonsterGetPlayerScaling(m_ptGame, Room(), hMonster, &tScaling);
        EXPECT_EQ(tScaling.nLifePercent, tCase.nLife) << tCase.nPlayers;
        EXPECT_EQ(tScaling.nExperiencePercent, tCase.nExperience) << tCase.nPlayers;
        EXPECT_EQ(tScaling.nPlayerCount, tCase.nPlayers);
    }
    tRow->nAlign = 1;
    SMONSTERSCALING tScaling{};
    MonsterGetPlayerScaling(m_ptGame, Room(), hMonster, &tScaling);
    EXPECT_EQ(tScaling.nLifePercent, 0);
    EXPECT_EQ(tScaling.nExperiencePercent, 0);
    EXPECT_EQ(tScaling.nPlayerCount, 1);
}

// A life past the cap is stored capped, and its regeneration does not
// overflow: (4 x 0x7FFFFF x 256) >> 12.
TEST_F(MonsterTest, LifeIsCappedAndItsRegenerationComputedWide)
{
    const ScopedRow<SMONSTERSTATS> tRow(MutableRow(MONSTER_THRALL));
    for (int d = 0; d < NUM_DIFFICULTIES; ++d)
    {
        tRow->nLevel[d] = 1;
        tRow->nMinHP[d] = 1024;
        tRow->nMaxHP[d] = 1024;
    }
    tRow->nDamageRegen = 4;
    const ScopedRow<SMONLEVELSTATS> tLevel(&sgptDataTables->ptMonLevelStats[1]);
    for (auto& tByExpansion : tLevel->nPercent[MONLEVEL_HP])
    {
        for (int32_t& nPercent : tByExpansion)
        {
            nPercent = 819200; // 1024 x 8192 = 0x800000
        }
    }
    HUNIT hMonster = Monster();
    EXPECT_EQ(StatsGetUnitStat(hMonster, STAT_MAX_LIFE, 0), 0x7FFFFF * 256);
    EXPECT_EQ(StatsGetUnitStat(hMonster, STAT_LIFE, 0), 0x7FFFFF * 256);
    EXPECT_EQ(StatsGetUnitStat(hMonster, STAT_LIFE_REGEN_PER_FRAME, 0), 2097151);
}

// A region node with stored looks gives each monster of its class one of
// them, chosen by one draw of the unit's seed; without any, every component
// is drawn.
TEST_F(MonsterTest, ComponentsComeFromTheRegionNodesLooks)
{
    SMONSTERNODE tNode{};
    tNode.wClass = MONSTER_THRALL;
    tNode.bSetCount = 2;
    for (int nPart = 0; nPart < MONSTER_COMPONENTS; ++nPart)
    {
        tNode.abSets[0][nPart] = static_cast<uint8_t>(40 + nPart);
        tNode.abSets[1][nPart] = static_cast<uint8_t>(80 + nPart);
    }
    // The game's seed is drawn anew each run: make monsters until both looks
    // have come up (12 in a row alike is 1 in 2048; 64 is never).
    bool abSeen[2] = {false, false};
    for (int nMonster = 0; nMonster < 64 && !(abSeen[0] && abSeen[1]); ++nMonster)
    {
        HUNIT hMonster = Monster();
        SSEED tExpected = hMonster->tSeed;
        const auto nSet = static_cast<size_t>(SeedRandomRange(&tExpected, tNode.bSetCount));
        MonsterChooseComponents(&tNode, hMonster);
        const uint8_t* pbParts = hMonster->uTypeData.ptMonsterData->abComponents;
        EXPECT_EQ(std::vector<uint8_t>(pbParts, pbParts + MONSTER_COMPONENTS),
                  std::vector<uint8_t>(tNode.abSets[nSet], tNode.abSets[nSet] + MONSTER_COMPONENTS));
        EXPECT_EQ(hMonster->tSeed.dwLow, tExpected.dwLow) << "one draw";
        EXPECT_EQ(hMonster->tSeed.dwHigh, tExpected.dwHigh);
        abSeen[nSet] = true;
    }
    EXPECT_TRUE(abSeen[0] && abSeen[1]);

    tNode.bSetCount = 0;
    HUNIT hMonster = Monster();
    MonsterChooseComponents(&tNode, hMonster);
    for (int nPart = 0; nPart < MONSTER_COMPONENTS; ++nPart)
    {
        const int32_t nCount = MonsterGetComponentCount(hMonster, nPart);
        EXPECT_LT(hMonster->uTypeData.ptMonsterData->abComponents[nPart], std::max(nCount, 1)) << nPart;
    }
}

// One regeneration step from a point below that capped life ends at the
// maximum: the sum is taken wide, so it neither wraps nor kills the monster.
TEST_F(MonsterTest, RegenerationAtTheLifeCapStopsAtTheMaximum)
{
    const ScopedRow<SMONSTERSTATS> tRow(MutableRow(MONSTER_THRALL));
    for (int d = 0; d < NUM_DIFFICULTIES; ++d)
    {
        tRow->nLevel[d] = 1;
        tRow->nMinHP[d] = 1024;
        tRow->nMaxHP[d] = 1024;
    }
    tRow->nDamageRegen = 4;
    const ScopedRow<SMONLEVELSTATS> tLevel(&sgptDataTables->ptMonLevelStats[1]);
    for (auto& tByExpansion : tLevel->nPercent[MONLEVEL_HP])
    {
        for (int32_t& nPercent : tByExpansion)
        {
            nPercent = 819200;
        }
    }
    HUNIT hMonster = Monster();
    constexpr int32_t kMax = 0x7FFFFF * 256;
    ASSERT_EQ(StatsGetMaxLife(hMonster), kMax);
    StatsSetUnitStat(hMonster, STAT_LIFE, kMax - 256, 0);
    MonModeRegenEvent(m_ptGame, hMonster, 0, 0);
    EXPECT_EQ(StatsGetUnitStat(hMonster, STAT_LIFE, 0), kMax);
    EXPECT_NE(hMonster->nMode, MONMODE_DEATH);
    EXPECT_NE(hMonster->nMode, MONMODE_DEAD);
}

// The exploding class hurts those around it by its class's life at its level
// in whole points (60 to 100 % of it, times the difficulty's percent), not by
// its own life in 256ths.
TEST_F(MonsterTest, TheExplodingClassHurtsByItsTablesLifeInWholePoints)
{
    constexpr int32_t kLevel = 3;
    constexpr int32_t kTableLife = 14;
    const ScopedRow<SMONSTERSTATS> tRow(MutableRow(MONSTER_THRALL));
    tRow->nBaseId = 212;
    tRow->dwFlags |= 1u << MONSTATSFLAG_DEATHDMG;
    for (int d = 0; d < NUM_DIFFICULTIES; ++d)
    {
        tRow->nLevel[d] = kLevel;
        tRow->nMinHP[d] = kTableLife;
        tRow->nMaxHP[d] = kTableLife;
    }
    SMONSCALEDSTATS tScaled{};
    ASSERT_TRUE(DataTablesGetScaledMonStats(MONSTER_THRALL, 0, 0, kLevel, MONSCALED_LIFE, &tScaled));
    const int64_t nHigh =
        static_cast<int64_t>(tScaled.nMaxHP) * DataTablesGetDifficultyLevel(0)->nMonsterCEDamagePercent / 100;
    const int64_t nLow = nHigh * 60 / 100;
    ASSERT_GT(nHigh, 0);
    // The blast's missile is the bundled table's row 117.
    constexpr int32_t kBlast = 117;
    ASSERT_GT(sgtDataTables.nMissileStats, kBlast);
    HUNIT hPlayer = Player();
    constexpr int32_t kFull = 100000 * 256;
    StatsSetUnitStat(hPlayer, STAT_MAX_LIFE, kFull, 0);
    HUNIT hMonster = Monster();
    // The player stands right beside it, inside the blast.
    PathSetFixedX(hPlayer->hPath, static_cast<uint32_t>(UnitGetPosX(hMonster) + 1) << 16 | 0x8000);
    PathSetFixedY(hPlayer->hPath, static_cast<uint32_t>(UnitGetPosY(hMonster)) << 16 | 0x8000);
    int64_t nTaken = 0;
    for (int nDeath = 0; nDeath < 20; ++nDeath)
    {
        StatsSetUnitStat(hPlayer, STAT_LIFE, kFull, 0);
        hMonster->nMode = MONMODE_NEUTRAL;
        SMONSTERMODEPARAM tParam{};
        tParam.hMonster = hMonster;
        MonModeStartDeath(m_ptGame, &tParam);
        const int64_t nLoss = kFull - StatsGetUnitStat(hPlayer, STAT_LIFE, 0);
        EXPECT_LE(nLoss, nHigh * 128) << "death " << nDeath;
        nTaken += nLoss;
    }
    EXPECT_GE(nTaken, nLow * 128) << "the blast reached the player";
}

// The bundled tables place a class that bursts when it dies: level 4 draws
// it, its rows let it walk, strike and die, and killed beside a player it
// hurts him through the blast's missile, by its table life in whole points.
TEST_F(MonsterTest, TheFensBloaterBurstsWhenItDies)
{
    constexpr int32_t kBurstingBase = 212;
    constexpr int32_t kBlast = 117;
    constexpr int32_t kMissileTable = 4; // the game's unit lists: missiles
    const SLEVELDATA* ptLevel = DataTablesGetLevelData(LEVEL_GREYWATER_FEN);
    ASSERT_NE(ptLevel, nullptr);
    int32_t nClass = -1;
    for (int32_t i = 0; i < ptLevel->nMonCount; ++i)
    {
        const SMONSTERSTATS* ptRow = DataTablesGetMonStats(ptLevel->nMon[i]);
        if (ptRow != nullptr && ptRow->nBaseId == kBurstingBase &&
            DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_DEATHDMG))
        {
            nClass = ptLevel->nMon[i];
        }
    }
    ASSERT_EQ(nClass, kBurstingBase) << "level 4 draws the bursting class";
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(nClass);
    EXPECT_TRUE(DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_ISSPAWN));
    EXPECT_TRUE(DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_KILLABLE));
    EXPECT_GT(ptRow->nAI, 1) << "it thinks";
    for (const int32_t eMode : {MONMODE_WALK, MONMODE_ATTACK1, MONMODE_DEATH})
    {
        EXPECT_NE(DataTablesGetUnitAnimData(nullptr, nClass, eMode, UNIT_MONSTER, nullptr),
                  &sgtDataTables.pAnimData->tDefault)
            << "mode " << eMode;
    }

    HUNIT hPlayer = Player();
    constexpr int32_t kFull = 100000 * 256;
    StatsSetUnitStat(hPlayer, STAT_MAX_LIFE, kFull, 0);
    StatsSetUnitStat(hPlayer, STAT_LIFE, kFull, 0);
    HUNIT hMonster = Place(UNIT_MONSTER, nClass);
    ASSERT_NE(hMonster, nullptr);
    PathSetFixedX(hPlayer->hPath, static_cast<uint32_t>(UnitGetPosX(hMonster) + 1) << 16 | 0x8000);
    PathSetFixedY(hPlayer->hPath, static_cast<uint32_t>(UnitGetPosY(hMonster)) << 16 | 0x8000);
    const auto nBlasts = [this]
    {
        int32_t nCount = 0;
        for (int32_t nList = 0; nList < GAME_UNIT_BUCKETS; ++nList)
        {
            for (HUNIT hUnit = m_ptGame->ptUnitLists[kMissileTable][nList]; hUnit != nullptr;
                 hUnit = SUnitGetNextUnit(hUnit))
            {
                nCount += UnitGetClass(hUnit) == kBlast ? 1 : 0;
            }
        }
        return nCount;
    };
    const int32_t nBefore = nBlasts();
    SUnitDmgKillUnit(m_ptGame, hMonster, hPlayer, 0);
    EXPECT_EQ(UnitGetMode(hMonster), MONMODE_DEATH);
    EXPECT_EQ(nBlasts(), nBefore + 1);
    SMONSCALEDSTATS tScaled{};
    ASSERT_TRUE(DataTablesGetScaledMonStats(nClass, 0, 0, StatsGetUnitStat(hMonster, STAT_LEVEL, 0),
                                            MONSCALED_LIFE, &tScaled));
    const int64_t nHigh =
        static_cast<int64_t>(tScaled.nMaxHP) * DataTablesGetDifficultyLevel(0)->nMonsterCEDamagePercent / 100;
    const int64_t nLoss = kFull - StatsGetUnitStat(hPlayer, STAT_LIFE, 0);
    EXPECT_GT(nLoss, 0) << "the blast reached the player";
    EXPECT_LE(nLoss, nHigh * 128);
}

// Slot 0 has chance 0 and applies; slot 1 always wins its draw; slot 2 has no
// property, so slot 3 is never reached.
TEST_F(MonsterTest, PropertySetsApplyUntilTheFirstEmptySlot)
{
    constexpr int32_t kStrengthProperty = 7;
    ASSERT_GT(sgptDataTables->nMonPropStats, 0);
    const ScopedRow<SMONSTERSTATS> tRow(MutableRow(MONSTER_THRALL));
    tRow->nMonProp = 0;
    const ScopedRow<SMONPROPSTATS> tProps(&sgptDataTables->ptMonPropStats[0]);
    const SMONPROP tSlots[] = {{kStrengthProperty, 0, 3, 3},
                               {kStrengthProperty, 0, 4, 4},
                               {-1, 0, 0, 0},
                               {kStrengthProperty, 0, 50, 50}};
    const uint8_t bChances[] = {0, 100, 0, 0};
    for (int d = 0; d < NUM_MONPROP_DIFFICULTIES; ++d)
    {
        for (int nSlot = 0; nSlot < NUM_MONPROP_SLOTS; ++nSlot)
        {
            tProps->tProps[d][nSlot] = nSlot < 4 ? tSlots[nSlot] : SMONPROP{-1, 0, 0, 0};
            tProps->nChance[d][nSlot] = nSlot < 4 ? bChances[nSlot] : 0;
        }
    }
    HUNIT hMonster = Monster();
    EXPECT_EQ(StatsGetUnitStat(hMonster, STAT_STRENGTH, 0), 7);
}

// Every row starts and steps its mode; every mode of every class that asks
// for its own rows finds a row inside the chart, and the S3 of classes 543,
// 544 and 570 takes the SC row.
TEST_F(MonsterTest, ModeChartRowsAndClassRows)
{
    const auto& tTable = MonModeGetTable();
    for (const SMONMODEENTRY& tRow : tTable)
    {
        EXPECT_NE(tRow.pfnStart, nullptr);
        EXPECT_NE(tRow.pfnEvent0, nullptr);
    }
    EXPECT_NE(MonModeGetEventTable()[0], nullptr);
    HUNIT hMonster = Monster();
    const int32_t nOwnClass = hMonster->nClass;
    for (const int32_t nClass : {243, 333, 403, 417, 418, 543, 544, 570})
    {
        ScopedRow<SMONSTERSTATS> tRow(MutableRow(nClass));
        tRow->nSplGetModeChart = 1;
        hMonster->nClass = nClass;
        hMonster->uTypeData.ptMonsterData->ptMonsterStats = &*tRow;
        for (int32_t eMode = 0; eMode < NUM_MONSTERMODES; ++eMode)
        {
            const SMONMODEENTRY* ptRow = MonModeLookupRow(hMonster, eMode);
            ASSERT_NE(ptRow, nullptr) << nClass << " " << eMode;
            EXPECT_TRUE(ptRow >= tTable.data() && ptRow < tTable.data() + tTable.size()) << nClass;
        }
        const bool bCastRow = nClass >= 543;
        EXPECT_EQ(MonModeLookupRow(hMonster, MONMODE_SKILL3) == &tTable[MONMODE_CAST], bCastRow) << nClass;
    }
    hMonster->nClass = nOwnClass;
    hMonster->uTypeData.ptMonsterData->ptMonsterStats = DataTablesGetMonStats(nOwnClass);
}

TEST_F(MonsterTest, AccessorsOfOtherUnitsAnswerTheirDefaults)
{
    HUNIT hPlayer = Player();
    EXPECT_FALSE(MonsterIsUnitMonster(hPlayer));
    EXPECT_EQ(MonsterGetLastMode(hPlayer), 1);
    EXPECT_EQ(MonsterGetNameSeed(hPlayer), 5382);
    EXPECT_EQ(MonsterGetSuperUniqueId(hPlayer), 0xFFFF);
    EXPECT_EQ(MonsterGetSuperUniqueIdIfSet(hPlayer), -1);
    EXPECT_EQ(MonsterGetBaseId(hPlayer), -1);
    EXPECT_EQ(MonsterGetModifierIds(hPlayer), nullptr);
    EXPECT_EQ(MonsterGetRegionIndex(hPlayer), 0);
    EXPECT_FALSE(MonsterTestFlags(hPlayer, 0xFFFF));
    HUNIT hMonster = Monster();
    EXPECT_TRUE(MonsterIsUnitMonster(hMonster));
    EXPECT_EQ(MonsterGetSuperUniqueId(hMonster), 0xFFFF);
    EXPECT_EQ(MonsterValidateClass(-1), -1);
    EXPECT_EQ(MonsterValidateClass(MONSTER_THRALL), MONSTER_THRALL);
}

TEST_F(MonsterTest, RefusedRequests)
{
    HUNIT hMonster = Monster();
    SMONSTERMODEPARAM tParam{};
    EXPECT_FALSE(MonModeInitParam(hMonster, NUM_MONSTERMODES, &tParam));
    EXPECT_FALSE(MonModeInitParam(hMonster, -1, &tParam));
    EXPECT_EQ(MonModeLookupRow(hMonster, NUM_MONSTERMODES), nullptr);
    // An uninterruptible monster keeps its mode.
    StatsSetState(hMonster, STATE_UNINTERRUPTABLE, 1);
    EXPECT_EQ(SetMode(hMonster, MONMODE_BLOCK, nullptr, 0, 0), 0);
    EXPECT_EQ(hMonster->nMode, MONMODE_NEUTRAL);
    StatsSetState(hMonster, STATE_UNINTERRUPTABLE, 0);
    EXPECT_EQ(SetMode(hMonster, MONMODE_BLOCK, nullptr, 0, 0), 1);
    EXPECT_EQ(hMonster->nMode, MONMODE_BLOCK);
    // A class that is not enabled is not taken.
    const ScopedRow<SMONSTERSTATS> tRow(MutableRow(MONSTER_THRALL + 1));
    tRow->dwFlags &= ~(1u << MONSTATSFLAG_ENABLED);
    EXPECT_FALSE(MonsterChangeClass(m_ptGame, hMonster, MONSTER_THRALL + 1, MONMODE_NEUTRAL));
    EXPECT_EQ(hMonster->nClass, MONSTER_THRALL);
}

TEST_F(MonsterTest, GetHitLeavesThePathTargetAndEndsWithPathTypeZero)
{
    const ScopedRow<SMONSTERSTATS2> tRow2(MutableRow2(MONSTER_THRALL));
    tRow2->dwModes |= 1u << MONMODE_GETHIT;
    HUNIT hMonster = Monster();
    HUNIT hOther = Monster();
    const int32_t nX = UnitGetPosX(hMonster) + 4;
    const int32_t nY = UnitGetPosY(hMonster);
    PathSetTargetPos(hMonster->hPath, nX, nY);
    PathSetType(hMonster->hPath, 2);
    EXPECT_EQ(SetMode(hMonster, MONMODE_GETHIT, hOther, UnitGetPosX(hOther), UnitGetPosY(hOther)), 1);
    EXPECT_EQ(hMonster->nMode, MONMODE_GETHIT);
    EXPECT_EQ(PathGetTargetUnit(hMonster->hPath), nullptr);
    EXPECT_EQ(PathGetTargetX(hMonster->hPath), nX);
    EXPECT_EQ(PathGetType(hMonster->hPath), 0);
    EXPECT_EQ(PathGetDistMax(hMonster->hPath), 0);
}

TEST_F(MonsterTest, AWalkWithoutStepsEndsNeutralWithANewAiEvent)
{
    HUNIT hMonster = Monster();
    MonsterCancelEvents(m_ptGame, hMonster);
    ASSERT_TRUE(Events(hMonster, {UNIT_EVENT_AI}).empty());
    EXPECT_EQ(SetMode(hMonster, MONMODE_WALK, nullptr, UnitGetPosX(hMonster), UnitGetPosY(hMonster)), 0);
    EXPECT_EQ(hMonster->nMode, MONMODE_NEUTRAL);
    EXPECT_EQ(Events(hMonster, {UNIT_EVENT_AI}).size(), 1u);
}

TEST_F(MonsterTest, MovingPathsAndTheNextValues)
{
    HUNIT hMonster = Monster();
    Monster();
    HUNIT hFar = Monster();
    SMONMODEINFO* ptInfo = ModeInfo(hMonster);
    const int32_t nX = UnitGetPosX(hMonster);
    const int32_t nY = UnitGetPosY(hMonster);
    PathSetTargetUnit(hMonster->hPath, hFar);
    EXPECT_EQ(MonModeUpdatePath(hMonster, ptInfo, 13, 5), 13);
    PathSetTargetUnit(hMonster->hPath, nullptr);
    PathSetTargetPos(hMonster->hPath, nX, nY);
    EXPECT_EQ(MonModeUpdatePath(hMonster, ptInfo, 13, 5), 15);
    // Another type keeps its own even without steps.
    EXPECT_EQ(MonModeUpdatePath(hMonster, ptInfo, 4, 5), 4);

    MonsterSetNextModeInfo(ptInfo, 100, 50, 200);
    EXPECT_EQ(ptInfo->bNextDistance, 77);
    EXPECT_EQ(ptInfo->nNextVelocity, 50);
    SetMode(hMonster, MONMODE_NEUTRAL, nullptr, nX, nY);
    EXPECT_EQ(ptInfo->nNextPathType, 0);
    EXPECT_EQ(ptInfo->nNextVelocity, 0);
    EXPECT_EQ(ptInfo->bNextDistance, 0);
}

// Event 10 clears the pending AI command, event 12 ends timed stat lists;
// state 1 holds back every event but 3, 4, 5, 8 and 12 while the monster
// lives.
TEST_F(MonsterTest, StateOneHoldsBackTheAiEvents)
{
    m_ptGame->dwFrame = 10;
    struct Case
    {
        const char* szWhat;
        int32_t eEvent;
        bool bHeld;
        bool bDead;
        bool bRuns;
    };
    const Case tCases[] = {
        {"command, free", 10, false, false, true},        {"command, held", 10, true, false, false},
        {"command, held but dead", 10, true, true, true}, {"stat lists, held", 12, true, false, true},
        {"stat lists, free", 12, false, false, true},
    };
    for (const Case& tCase : tCases)
    {
        HUNIT hMonster = Monster();
        StatsSetState(hMonster, STATE_FROZEN, tCase.bHeld);
        if (tCase.bDead)
        {
            hMonster->nMode = MONMODE_DEAD;
        }
        hMonster->uTypeData.ptMonsterData->nAiCommand = 7;
        SSTATLIST* ptList = StatsAllocList(hMonster->hPool, 0, static_cast<int32_t>(m_ptGame->dwFrame), 1,
                                           hMonster->dwUnitId);
        StatsSetListState(ptList, STATE_POISONED);
        StatsSetListExpireFrame(ptList, static_cast<int32_t>(m_ptGame->dwFrame));
        StatsAttachList(hMonster, ptList, 1);
        MonModeRunEvent(m_ptGame, hMonster, tCase.eEvent, 0, 0);
        const bool bRan = tCase.eEvent == 10 ? hMonster->uTypeData.ptMonsterData->nAiCommand == 0
                                             : StatsGetListByState(hMonster, STATE_POISONED) == nullptr;
        EXPECT_EQ(bRan, tCase.bRuns) << tCase.szWhat;
        SUnitFreeUnit(m_ptGame, hMonster);
    }
    // Events outside the table do nothing.
    HUNIT hMonster = Monster();
    MonModeRunEvent(m_ptGame, hMonster, -1, 0, 0);
    MonModeRunEvent(m_ptGame, hMonster, NUM_EVENTTYPES, 0, 0);
}

TEST_F(MonsterTest, SkillThreeBecomesSkillFourWithTheAiFifteenFramesLater)
{
    HUNIT hMonster = Monster();
    MonsterCancelEvents(m_ptGame, hMonster);
    ASSERT_EQ(SetMode(hMonster, MONMODE_SKILL3, nullptr, UnitGetPosX(hMonster), UnitGetPosY(hMonster)), 1);
    ASSERT_EQ(hMonster->nMode, MONMODE_SKILL3);
    // An animation of four frames.
    hMonster->nAnimFrame = 0;
    hMonster->nAnimLength = 4 * 256;
    hMonster->nAnimRate = 256;
    for (int n = 0; n < 500 && hMonster->nMode == MONMODE_SKILL3; ++n)
    {
        MonModeRunEvent(m_ptGame, hMonster, UNIT_EVENT_FRAME_MARK, 0, 0);
    }
    EXPECT_EQ(hMonster->nMode, MONMODE_SKILL4);
    const int32_t nDue = static_cast<int32_t>(m_ptGame->dwFrame) + 15;
    EXPECT_EQ(Events(hMonster, {UNIT_EVENT_AI}),
              (std::vector<katest::UnitEvent>{{UNIT_EVENT_AI, nDue, 0, 0}}));
}

// A melee frame lands the hit queued on the path's target; a freed monster's
// queued hits go with it.
TEST_F(MonsterTest, AttacksLandQueuedHitsAndFreeingDropsThem)
{
    const ScopedRow<SMONSTERSTATS> tRow(MutableRow(MONSTER_THRALL));
    for (int16_t& nMissile : tRow->nMissile)
    {
        nMissile = -1;
    }
    HUNIT hTarget = Monster();
    HUNIT hAttacker = Monster();
    ASSERT_EQ(SetMode(hAttacker, MONMODE_ATTACK1, hTarget, 0, 0), 1);
    SDAMAGE tDamage{};
    tDamage.nPhysical = 256;
    SUnitDmgQueueHit(m_ptGame, hAttacker, hTarget, &tDamage, 0);
    ASSERT_NE(SUnitDmgFindQueuedHit(hAttacker, hTarget), nullptr);
    MonModeActionFrame(m_ptGame, hAttacker, 2); // not the attack frame
    EXPECT_NE(SUnitDmgFindQueuedHit(hAttacker, hTarget), nullptr);
    MonModeActionFrame(m_ptGame, hAttacker, 1);
    EXPECT_EQ(SUnitDmgFindQueuedHit(hAttacker, hTarget), nullptr);

    const katest::PoolBlocks tBlocks(m_ptGame->hMemPool, "game");
    HUNIT hOther = Monster();
    SUnitDmgQueueHit(m_ptGame, hOther, hTarget, &tDamage, 0);
    SUnitFreeUnit(m_ptGame, hOther);
    EXPECT_TRUE(tBlocks.Unchanged());
}

// The dead mode has no end handler: the end of a death animation that had
// already made the corpse leaves it dead.
TEST_F(MonsterTest, ACorpseStaysDeadAtItsModesEnd)
{
    HUNIT hMonster = Monster();
    SUnitSetMode(m_ptGame, hMonster, MONMODE_DEAD);
    EventAddUnitEvent(m_ptGame, hMonster, UNIT_EVENT_MODE_END, static_cast<int32_t>(m_ptGame->dwFrame) + 1, 0,
                      0);
    EventAddUnitEvent(m_ptGame, hMonster, UNIT_EVENT_FRAME_MARK, static_cast<int32_t>(m_ptGame->dwFrame) + 2,
                      1, 0);
    RunFrames(3);
    EXPECT_EQ(hMonster->nMode, MONMODE_DEAD);
    EXPECT_TRUE(Events(hMonster, {UNIT_EVENT_FRAME_MARK, UNIT_EVENT_MODE_END}).empty());
    // A living monster whose mode has no end handler stands.
    HUNIT hAlive = Monster();
    hAlive->nMode = MONMODE_WALK;
    MonModeRunEvent(m_ptGame, hAlive, UNIT_EVENT_MODE_END, 0, 0);
    EXPECT_EQ(hAlive->nMode, MONMODE_NEUTRAL);
}

TEST_F(MonsterTest, AThousandMonstersMadeAndFreedLeaveThePoolAtItsBaseline)
{
    // Half of them walk for a few frames before they go.
    const auto fnRound = [this]
    {
        std::vector<HUNIT> vMonsters;
        for (int n = 0; n < 1000; ++n)
        {
            vMonsters.push_back(Monster(static_cast<size_t>(n) % m_vRooms.size()));
        }
        for (size_t n = 0; n < vMonsters.size(); n += 2)
        {
            SetMode(vMonsters[n], MONMODE_WALK, nullptr, UnitGetPosX(vMonsters[n]) + 3,
                    UnitGetPosY(vMonsters[n]));
        }
        RunFrames(3);
        for (HUNIT hMonster : vMonsters)
        {
            SUnitFreeUnit(m_ptGame, hMonster);
        }
    };
    // The wheel keeps the records that the first round's events took.
    fnRound();
    const katest::PoolBlocks tBlocks(m_ptGame->hMemPool, "game");
    fnRound();
    EXPECT_TRUE(tBlocks.Unchanged());
}

// A monster whose own event frees and makes again its data and events (the
// class change at the end of a death); the other events of the frame still
// run or go, and the wheel stays sound.
TEST_F(MonsterTest, TheWheelSurvivesAHandlerThatRemakesItsUnitsEvents)
{
    HUNIT hMonster = Monster();
    HUNIT hNeighbour = Monster();
    static int32_t snNeighbourRuns;
    snNeighbourRuns = 0;
    const int32_t nDue = static_cast<int32_t>(m_ptGame->dwFrame) + 1;
    const PFNEVENTCALLBACK pfnChange = [](SGAMEDATA* ptGame, HUNIT hUnit, int32_t, int32_t, int32_t)
    {
        ASSERT_NE(hUnit, nullptr);
        EXPECT_TRUE(MonsterChangeClass(ptGame, hUnit, MONSTER_SHADE_THRALL, MONMODE_DEAD));
        // The new data schedules events of the same frame and later.
        EventAddUnitEvent(ptGame, hUnit, 12, static_cast<int32_t>(ptGame->dwFrame) + 1, 0, 0);
    };
    const PFNEVENTCALLBACK pfnCount = [](SGAMEDATA*, HUNIT, int32_t, int32_t, int32_t) { ++snNeighbourRuns; };
    EventAddUnitEvent(m_ptGame, hMonster, 12, nDue, 0, 0);
    EventAddUnitEventEx(m_ptGame, hMonster, 1, nDue, pfnChange, 0, 0);
    EventAddUnitEvent(m_ptGame, hMonster, UNIT_EVENT_AI, nDue, 0, 0);
    EventAddUnitEventEx(m_ptGame, hNeighbour, 12, nDue, pfnCount, 0, 0);
    EventAddUnitEvent(m_ptGame, hMonster, 6, nDue + 64, 0, 0);
    RunFrames(70);
    EXPECT_EQ(hMonster->nClass, MONSTER_THRALL + 1);
    EXPECT_EQ(hMonster->nMode, MONMODE_DEAD);
    EXPECT_EQ(snNeighbourRuns, 1);
    EXPECT_NE(hMonster->uTypeData.ptMonsterData->ptModeInfo, nullptr);
    const katest::PoolBlocks tBlocks(m_ptGame->hMemPool, "game");
    EXPECT_TRUE(MonsterChangeClass(m_ptGame, hMonster, MONSTER_THRALL, MONMODE_NEUTRAL));
    EXPECT_TRUE(tBlocks.Unchanged());
}

// A monster wears a made item whole and marked; an unknown code makes
// nothing, and a location the item does not fit frees it again.
// A walking monster in state 13 fires the missile of the skill its state's
// list names, and in state 22 drops the missile of skill 173 ahead of itself,
// on the frames its path moves it.
TEST_F(MonsterTest, AWalkingMonsterFiresItsStatesMissiles)
{
    // SKILL_CRACKLE_STREAM: its missile fires from a state-13 list
    // SKILL_SEARING_BREATH: the level of the missile ahead
    const int32_t nStateMissile = DataTablesGetSkillStats(SKILL_CRACKLE_STREAM)->nSrvMissileA;
    ASSERT_GE(nStateMissile, 0);
    ASSERT_GT(sgtDataTables.nMissileStats, MISSILE_SEARING_TRAIL);
    HUNIT hMonster = Monster();
    SkillsSetLevel(hMonster, SKILL_SEARING_BREATH, 2, 0, __FILE__, __LINE__);
    SSTATLIST* ptList = StatsAllocList(m_ptGame->hMemPool, 0, 0, UNIT_MONSTER, UnitGetId(hMonster));
    StatsSetListState(ptList, STATE_STATEMISSILE);
    StatsSetListStat(ptList, STAT_STATE_SKILL_ID, SKILL_CRACKLE_STREAM, 0);
    StatsSetListStat(ptList, STAT_STATE_SKILL_LEVEL, 3, 0);
    StatsAttachList(hMonster, ptList, 1);
    StatsSetState(hMonster, STATE_STATEMISSILE, 1);
    StatsSetState(hMonster, STATE_HARDENED, 1);
    ASSERT_EQ(SetMode(hMonster, MONMODE_WALK, nullptr, UnitGetPosX(hMonster) + 6, UnitGetPosY(hMonster)), 1);
    RunFrames(4);
    int32_t nState = 0;
    int32_t nAhead = 0;
    for (SUNIT* ptHead : m_ptGame->ptUnitLists[UNITKIND_MISSILE])
    {
        for (SUNIT* ptUnit = ptHead; ptUnit != nullptr; ptUnit = ptUnit->ptGameListNext)
        {
            nState += UnitGetClass(ptUnit) == nStateMissile ? 1 : 0;
            if (UnitGetClass(ptUnit) == MISSILE_SEARING_TRAIL)
            {
                ++nAhead;
                EXPECT_EQ(MissileGetLevel(ptUnit), 2);
            }
        }
    }
    EXPECT_GT(nState, 0);
    EXPECT_GT(nAhead, 0);
    EXPECT_EQ(nState, nAhead) << "both fire on every frame that moved the monster";
}

TEST_F(MonsterTest, MadeItemsAreWornOrGone)
{
    HUNIT hMonster = Monster();
    const SMONSTERITEMSPEC tCap{PaluMakeCode("cap"), INVBODYLOC_HEAD};
    MonsterCreateItem(m_ptGame, hMonster, &tCap, 5, 2);
    ASSERT_NE(hMonster->ptInventory, nullptr);
    HUNIT hCap = INVENTORYGetBodyItemByLocation(hMonster->ptInventory, INVBODYLOC_HEAD);
    ASSERT_NE(hCap, nullptr);
    EXPECT_EQ(hCap->nClass, katest::ItemIndex("cap"));
    EXPECT_NE(ITEMSCheckItemFlag(hCap, 0x1000, __LINE__, __FILE__), 0);
    EXPECT_GT(StatsGetMaxDurability(hCap), 0);
    EXPECT_EQ(StatsGetUnitStat(hCap, STAT_DURABILITY, 0), StatsGetMaxDurability(hCap));
    EXPECT_EQ(INVENTORYGetCursorItem(hMonster->ptInventory), nullptr);

    HUNIT hOther = Monster();
    if (hOther->ptInventory == nullptr)
    {
        INVENTORYAlloc(hOther->hPool, hOther);
    }
    const katest::PoolBlocks tBlocks(m_ptGame->hMemPool, "game");
    const SMONSTERITEMSPEC tUnknown{PaluMakeCode("zz9"), INVBODYLOC_HEAD};
    const SMONSTERITEMSPEC tCapOnFeet{PaluMakeCode("cap"), INVBODYLOC_FEET};
    MonsterCreateItem(m_ptGame, hOther, &tUnknown, 5, 2);
    MonsterCreateItem(m_ptGame, hOther, &tCapOnFeet, 5, 2);
    EXPECT_EQ(INVENTORYGetFirstItem(hOther->ptInventory), nullptr);
    EXPECT_EQ(INVENTORYGetCursorItem(hOther->ptInventory), nullptr);
    EXPECT_TRUE(tBlocks.Unchanged());
}

} // namespace

} // namespace MonsterTestLocal
