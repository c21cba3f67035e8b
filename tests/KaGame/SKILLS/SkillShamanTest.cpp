// The shape-change, stacking and summoning skills: a shape taken and left
// (the second use starts the cooldown that refuses the next start), the
// strike in shape, stacks by landed blows, the end of a repeating state,
// leech through a pet's owner, bursts and flights by distance, the absorb
// pool, the target state of a missile and the two AI target tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/Missiles.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/SKILLS/SkillsEventChartInternal.h"
#include "SkillClassFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace SkillShamanTestLocal
{

namespace
{

// SKILL_HOUND_SHAPE: a row the tests fill
constexpr int32_t kStackState = 103;  // rising_fury
constexpr int32_t kTargetState = 117; // pinned
constexpr int32_t kRepeatState = 125; // spare125
constexpr int32_t kPoolState = 78;    // spare78
constexpr int32_t kStacks = 169;
constexpr int32_t kAuraStat = 27;  // damage_percent
constexpr int32_t kPoolLeft = 233; // spare stats
constexpr int32_t kPoolSize = 234;
// SKILL_LEFT_AND_RIGHT: calc1 is lvl * 10
constexpr int32_t kMissile = 6; // scatter_bolt
constexpr int32_t kStateTick = 5;

class SkillShamanTest : public katest::SkillClassFixture
{
protected:
    SkillShamanTest() : SkillClassFixture(SKILL_HOUND_SHAPE)
    {
        for (int32_t& nCalc : Skill().nCalc)
        {
            nCalc = -1;
        }
        Skill().nAuraState = STATE_SHAPE_HOUND;
        Skill().nAuraTargetState = -1;
        Skill().nAuraLenCalc = Calc("500");
        Skill().nAuraStat[0] = kAuraStat;
        Skill().nAuraStatCalc[0] = Row(SKILL_LEFT_AND_RIGHT)->nCalc[0];
    }
    int32_t Life(HUNIT hUnit) const { return StatsGetUnitStat(hUnit, STAT_LIFE, 0); }
};

// A first use takes the shape with the skill's stats; a second one leaves it
// and starts the cooldown, so that the next start is refused.
TEST_F(SkillShamanTest, ASecondUseLeavesTheShapeAndTheCooldownRefusesTheNext)
{
    Skill().nDelay = Calc("25");
    const HSKILL hSkill = Use(2);
    StatsSetUnitStat(m_hCaster, STAT_MANA, 1000 * 256, 0);
    EXPECT_EQ(SkillsSrvStart(m_ptGame, m_hCaster, m_nSkill, 2, 0), 1);
    EXPECT_EQ(sSrvDoFunc116(m_ptGame, m_hCaster, m_nSkill, 2), 1);
    SSTATLIST* ptList = StatsGetListByState(m_hCaster, STATE_SHAPE_HOUND);
    ASSERT_NE(ptList, nullptr);
    EXPECT_EQ(StatsGetListStat(ptList, kAuraStat, 0), 20);
    EXPECT_EQ(StatsGetListStat(ptList, STAT_STATE_SKILL_ID, 0), m_nSkill);
    EXPECT_EQ(StatsGetListExpireFrame(ptList), static_cast<int32_t>(m_ptGame->dwFrame) + 500);
    EXPECT_EQ(SkillsGetAnimMode(m_hCaster, hSkill), 10);
    EXPECT_EQ(StatsGetState(m_hCaster, STATE_COOLDOWN), 0) << "taking the shape costs no cooldown";

    EXPECT_EQ(sSrvDoFunc116(m_ptGame, m_hCaster, m_nSkill, 2), 0);
    EXPECT_EQ(StatsGetListByState(m_hCaster, STATE_SHAPE_HOUND), nullptr);
    EXPECT_EQ(StatsGetState(m_hCaster, STATE_SHAPE_HOUND), 0);
    EXPECT_NE(StatsGetState(m_hCaster, STATE_COOLDOWN), 0);
    EXPECT_EQ(SkillsSrvStart(m_ptGame, m_hCaster, m_nSkill, 2, 0), 0) << "the cooldown runs";
    StatsFreeList(StatsGetListByState(m_hCaster, STATE_COOLDOWN));
    EXPECT_EQ(SkillsSrvStart(m_ptGame, m_hCaster, m_nSkill, 2, 0), 1) << "the cooldown is over";
}

// The strike in shape: a landed start lets the do step strike and leave the
// target state; a missed one makes the do step refuse.
TEST_F(SkillShamanTest, TheStrikeInShapeFollowsTheStartsRoll)
{
    Skill().nAuraTargetState = kTargetState;
    Skill().nELen = 40;
    Skill().nCalc[0] = Calc("100");
    const HUNIT hFoe = Foe(2, 0);
    for (const bool bLand : {true, false})
    {
        const HSKILL hSkill = Use(1, hFoe);
        EXPECT_EQ(sSrvStFunc57(m_ptGame, m_hCaster, m_nSkill, 1), 0) << "not in the shape";
        StatsSetState(m_hCaster, STATE_SHAPE_HOUND, 1);
        SeedForHit(hFoe, SkillsGetToHit(m_hCaster, m_nSkill, 1), bLand);
        EXPECT_EQ(sSrvStFunc57(m_ptGame, m_hCaster, m_nSkill, 1), bLand ? 1 : 0);
        EXPECT_EQ(SkillsGetValueA(hSkill), bLand ? 1 : 0);
        EXPECT_EQ(sSrvDoFunc121(m_ptGame, m_hCaster, m_nSkill, 1), bLand ? 1 : 0);
        EXPECT_EQ(SkillsGetValueA(hSkill), 0);
        SSTATLIST* ptList = StatsGetListByState(hFoe, kTargetState);
        EXPECT_EQ(ptList != nullptr, bLand);
        if (ptList != nullptr)
        {
            EXPECT_EQ(StatsGetListExpireFrame(ptList), static_cast<int32_t>(m_ptGame->dwFrame) + 40);
            StatsFreeList(ptList);
        }
        EXPECT_EQ(SUnitDmgFindQueuedHit(m_hCaster, hFoe), nullptr) << "every hit is dealt";
        StatsSetState(m_hCaster, STATE_SHAPE_HOUND, 0);
    }
}

// Stacks grow by one per landed blow up to calc2, the aura formulas seeing
// the count as their level; a missed blow adds none.
TEST_F(SkillShamanTest, StacksCountLandedBlowsUpToCalcTwo)
{
    Skill().nAuraState = kStackState;
    Skill().nCalc[1] = Calc("3");
    const HUNIT hFoe = Foe(2, 0);
    const HSKILL hSkill = Use(9, hFoe);
    SkillsSetValueA(hSkill, 0);
    EXPECT_EQ(sSrvDoFunc120(m_ptGame, m_hCaster, m_nSkill, 9), 1);
    EXPECT_EQ(StatsGetListByState(m_hCaster, kStackState), nullptr) << "the blow missed";
    SkillsSetValueA(hSkill, 1);
    for (const int32_t nStacks : {1, 2, 3, 3})
    {
        EXPECT_EQ(sSrvDoFunc120(m_ptGame, m_hCaster, m_nSkill, 9), 1);
        SSTATLIST* ptList = StatsGetListByState(m_hCaster, kStackState);
        ASSERT_NE(ptList, nullptr);
        EXPECT_EQ(StatsGetListStat(ptList, kStacks, 0), nStacks);
        EXPECT_EQ(StatsGetListStat(ptList, kAuraStat, 0), 10 * nStacks);
    }
    SkillsSetValueA(hSkill, 0);
    EXPECT_EQ(sSrvDoFunc120(m_ptGame, m_hCaster, m_nSkill, 9), 1);
    EXPECT_EQ(StatsGetListStat(StatsGetListByState(m_hCaster, kStackState), kStacks, 0), 3);
}

// A repeating state ticks while it lasts; cured after the first tick, the
// next tick finds it gone, removes the pending ticks and answers 0.
TEST_F(SkillShamanTest, ACuredRepeatingStateEndsItsChainAtTheNextTick)
{
    Skill().nAuraState = kRepeatState;
    Skill().nAuraRangeCalc = Calc("6");
    Skill().nParam[3] = 8;
    Use(1);
    EXPECT_EQ(sSrvDoFunc124(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    const auto nNow = static_cast<int32_t>(m_ptGame->dwFrame);
    EXPECT_EQ(EventGetUnitEventFrame(m_hCaster, kStateTick), nNow + 8);
    m_ptGame->dwFrame += 8;
    EXPECT_EQ(sSrvDoFunc145(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    EXPECT_EQ(EventGetUnitEventFrame(m_hCaster, kStateTick), nNow + 16);
    StatsFreeList(StatsGetListByState(m_hCaster, kRepeatState));
    EXPECT_EQ(StatsGetState(m_hCaster, kRepeatState), 0);
    m_ptGame->dwFrame += 8;
    EXPECT_EQ(sSrvDoFunc145(m_ptGame, m_hCaster, m_nSkill, 1), 0);
    EXPECT_EQ(EventGetUnitEventFrame(m_hCaster, kStateTick), 0) << "no tick after";
    EXPECT_EQ(sSrvDoFunc146(m_ptGame, m_hCaster, m_nSkill, 1), 0);
}

// The start's blow says in value A whether it landed and queues the hit
// with the skill's damage percent.
TEST_F(SkillShamanTest, AStartBlowKeepsWhetherItLanded)
{
    Skill().nCalc[0] = Calc("70");
    const HUNIT hFoe = Foe(2, 0);
    for (const bool bLand : {true, false})
    {
        const HSKILL hSkill = Use(1, hFoe);
        SkillsSetValueA(hSkill, 7);
        SeedForHit(hFoe, SkillsGetToHit(m_hCaster, m_nSkill, 1), bLand);
        EXPECT_EQ(sSrvStFunc56(m_ptGame, m_hCaster, m_nSkill, 1), 1);
        EXPECT_EQ(SkillsGetValueA(hSkill), bLand ? 1 : 0);
        const SDAMAGE* ptQueued = SUnitDmgFindQueuedHit(m_hCaster, hFoe);
        ASSERT_NE(ptQueued, nullptr);
        EXPECT_EQ(ptQueued->nDamagePercent, bLand ? 70 : 0);
        SUnitDmgRemoveQueuedHit(m_ptGame, m_hCaster, hFoe);
    }
    Use(1);
    EXPECT_EQ(sSrvStFunc56(m_ptGame, m_hCaster, m_nSkill, 1), 0) << "no target";
}

// A channelled flame repeats its action 3 frames on while the channel lasts
// and state 12 is on; after that the player's channel and mode end (a
// monster thinks again 13 frames on instead).
TEST_F(SkillShamanTest, AChannelledFlameRepeatsUntilItsEndFrame)
{
    Skill().nSrvMissileA = kMissile;
    Skill().nCalc[0] = Calc("10");
    const HSKILL hSkill = Use(1);
    PathSetTargetPos(m_hCaster->hPath, m_nX + 8, m_nY);
    EXPECT_EQ(sSrvStFunc59(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    const auto nStart = static_cast<int32_t>(m_ptGame->dwFrame);
    EXPECT_EQ(SkillsGetValueA(hSkill), nStart + 10);
    EXPECT_NE(StatsGetState(m_hCaster, STATE_CHANNELING), 0);
    EXPECT_EQ(sSrvDoFunc126(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    EXPECT_EQ(MissilesOf(kMissile).size(), 1u);
    EXPECT_EQ(EventGetUnitEventFrame(m_hCaster, UNIT_EVENT_FRAME_MARK), nStart + 3);
    m_ptGame->dwFrame += 10;
    EXPECT_EQ(sSrvDoFunc126(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    EXPECT_EQ(EventGetUnitEventFrame(m_hCaster, UNIT_EVENT_FRAME_MARK), 0);
    EXPECT_EQ(EventGetUnitEventFrame(m_hCaster, UNIT_EVENT_AI), 0) << "a player has no think to wake";
    EXPECT_EQ(EventGetUnitEventFrame(m_hCaster, UNIT_EVENT_MODE_END), nStart + 10 + 1);
    EXPECT_EQ(StatsGetState(m_hCaster, STATE_CHANNELING), 0);
}

// The chain blows up every hostile corpse around the unit.
TEST_F(SkillShamanTest, AChainBlowsUpTheCorpsesAround)
{
    Skill().nParam[4] = 8;
    Skill().nParam[5] = 1;
    std::vector<HUNIT> vCorpses;
    for (const auto& [nDX, nDY] : {std::pair{3, 0}, std::pair{-3, 2}})
    {
        vCorpses.push_back(Foe(nDX, nDY));
        UnitSetMode(vCorpses.back(), MONMODE_DEAD);
    }
    const HUNIT hFar = Foe(20, 0);
    UnitSetMode(hFar, MONMODE_DEAD);
    Use(1);
    EXPECT_EQ(sSrvDoFunc141(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    for (HUNIT hCorpse : vCorpses)
    {
        EXPECT_NE(StatsGetState(hCorpse, STATE_EXPLODED), 0);
    }
    EXPECT_EQ(StatsGetState(hFar, STATE_EXPLODED), 0) << "beyond Param5 + Param6 x (level - 1)";
}

// A tick of random missiles puts one at a free point within the radius and
// draws from the seed its state keeps.
TEST_F(SkillShamanTest, ATickDropsAMissileNearTheUnit)
{
    Skill().nAuraState = kRepeatState;
    Skill().nSrvMissileA = kMissile;
    Skill().nAuraRangeCalc = Calc("4");
    Skill().nParam[3] = 5;
    const HSKILL hSkill = Use(1);
    EXPECT_EQ(sSrvDoFunc124(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    const int32_t nSeed = SkillsGetValueA(hSkill);
    EXPECT_EQ(sSrvDoFunc146(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    EXPECT_NE(SkillsGetValueA(hSkill), nSeed);
    const std::vector<HUNIT> vMade = MissilesOf(kMissile);
    ASSERT_EQ(vMade.size(), 1u);
    EXPECT_LE(std::abs(UnitGetPosX(vMade[0]) - m_nX), 4);
    EXPECT_LE(std::abs(UnitGetPosY(vMade[0]) - m_nY), 4);
    EXPECT_NE(EventGetUnitEventFrame(m_hCaster, kStateTick), 0) << "the next tick";
}

// Five missiles of a burst start at the target point, the fifth along (0, 1)
// again; a formula asking for more than a cast makes is cut.
TEST_F(SkillShamanTest, ABurstTurnsThroughTheFourAxes)
{
    Skill().nSrvMissileA = kMissile;
    for (const auto& [szCount, nMade] : {std::pair{"5", 5}, std::pair{"500", SKILLS_CLASS_MAX_PER_CAST}})
    {
        Skill().nCalc[0] = Calc(szCount);
        Use(1);
        PathSetTargetPos(m_hCaster->hPath, m_nX + 6, m_nY + 4);
        EXPECT_EQ(sSrvDoFunc130(m_ptGame, m_hCaster, m_nSkill, 1), 1);
        const std::vector<HUNIT> vMade = MissilesOf(kMissile);
        EXPECT_EQ(static_cast<int32_t>(vMade.size()), nMade);
        std::map<std::pair<int32_t, int32_t>, int32_t> tAxes;
        for (HUNIT hMissile : vMade)
        {
            EXPECT_EQ(UnitGetPosX(hMissile), m_nX + 6);
            EXPECT_EQ(UnitGetPosY(hMissile), m_nY + 4);
            const int32_t nDX = PathGetTargetX(hMissile->hPath) - (m_nX + 6);
            const int32_t nDY = PathGetTargetY(hMissile->hPath) - (m_nY + 4);
            ++tAxes[{(nDX > 0) - (nDX < 0), (nDY > 0) - (nDY < 0)}];
        }
        if (nMade == 5)
        {
            EXPECT_EQ(tAxes, (std::map<std::pair<int32_t, int32_t>, int32_t>{
                                 {{0, 1}, 2}, {{0, -1}, 1}, {{1, 0}, 1}, {{-1, 0}, 1}}));
        }
        MissileFreeAll(m_ptGame);
    }
}

// A volley of one is one missile: aimed straight by the first kind, on its
// own path by the second; the others of a volley follow their own paths.
TEST_F(SkillShamanTest, AVolleyAimsItsFirstMissileOrNone)
{
    Skill().nSrvMissileA = kMissile;
    struct Case
    {
        bool bFirstAimed;
        const char* szCount;
        int32_t nStraight;
        int32_t nWandering;
    };
    for (const Case& tCase : {Case{true, "1", 1, 0}, Case{true, "3", 1, 2}, Case{false, "1", 0, 1},
                              Case{false, "3", 0, 3}, Case{true, "0", 0, 0}})
    {
        Skill().nCalc[0] = Calc(tCase.szCount);
        Use(1);
        PathSetTargetPos(m_hCaster->hPath, m_nX + 9, m_nY + 2);
        const auto pfnDo = tCase.bFirstAimed ? sSrvDoFunc117 : sSrvDoFunc118;
        EXPECT_EQ(pfnDo(m_ptGame, m_hCaster, m_nSkill, 1), tCase.nStraight + tCase.nWandering > 0 ? 1 : 0);
        int32_t nStraight = 0;
        int32_t nWandering = 0;
        for (HUNIT hMissile : MissilesOf(kMissile))
        {
            (PathGetType(hMissile->hPath) == 10 ? nWandering : nStraight) += 1;
        }
        EXPECT_EQ(nStraight, tCase.nStraight) << tCase.szCount;
        EXPECT_EQ(nWandering, tCase.nWandering) << tCase.szCount;
        MissileFreeAll(m_ptGame);
    }
}

// A flight at the target lasts by the distance: 24 frames at 20 subtiles
// give 40, at the unit's own spot 24 / 24 + 12 = 13.
TEST_F(SkillShamanTest, AFlightLastsByTheDistance)
{
    katest::ScopedRow<SMISSILESTATS> tMissile(
        const_cast<SMISSILESTATS*>(DataTablesGetMissileStats(kMissile)));
    tMissile->nRange = 24;
    tMissile->nLevRange = 0;
    Skill().nSrvMissileA = kMissile;
    for (const auto& [nDistance, nFrames] : {std::pair{20, 40}, std::pair{0, 13}})
    {
        Use(1);
        PathSetTargetPos(m_hCaster->hPath, m_nX + nDistance, m_nY);
        EXPECT_EQ(sSrvDoFunc136(m_ptGame, m_hCaster, m_nSkill, 1), 1);
        const std::vector<HUNIT> vMade = MissilesOf(kMissile);
        ASSERT_EQ(vMade.size(), 1u);
        EXPECT_EQ(MissileGetTotalFrames(vMade[0]), nFrames) << nDistance;
        MissileFreeAll(m_ptGame);
    }
}

// The absorb pool takes fire, cold and lightning in that order; the share
// shown changes only by more than 4; the state ends with the pool.
TEST_F(SkillShamanTest, AnAbsorbPoolTakesItsElementsUntilItIsGone)
{
    Skill().nAuraState = kPoolState;
    Skill().nAuraStat[0] = kPoolLeft;
    Skill().nAuraStat[1] = kPoolSize;
    const auto sPool = [&](int32_t nLeft, int32_t nSize)
    {
        SSTATLIST* ptList = StatsAllocList(m_ptGame->hMemPool, STATLIST_TIMED, 0, UNIT_PLAYER, 0);
        StatsSetListState(ptList, kPoolState);
        StatsAttachList(m_hCaster, ptList, 1);
        StatsSetState(m_hCaster, kPoolState, 1);
        StatsSetListStat(ptList, kPoolLeft, nLeft, 0);
        StatsSetListStat(ptList, kPoolSize, nSize, 0);
        StatsSetListStat(ptList, STAT_ABSORB_POOL_PERCENT, 100, 0);
        return ptList;
    };
    const auto sHit = [&](int32_t nFire, int32_t nCold, int32_t nLightning)
    {
        SDAMAGE tDamage{};
        tDamage.nFire = nFire;
        tDamage.nCold = nCold;
        tDamage.nLightning = nLightning;
        EXPECT_EQ(sEventFunc25(m_ptGame, 0, m_hCaster, nullptr, &tDamage, static_cast<uint32_t>(m_nSkill), 1),
                  1);
        return tDamage;
    };
    sPool(100, 100);
    const SDAMAGE tFirst = sHit(30, 50, 40);
    EXPECT_EQ(tFirst.nFire, 0);
    EXPECT_EQ(tFirst.nCold, 0);
    EXPECT_EQ(tFirst.nLightning, 20);
    EXPECT_EQ(StatsGetListByState(m_hCaster, kPoolState), nullptr);
    EXPECT_EQ(StatsGetState(m_hCaster, kPoolState), 0);

    SSTATLIST* ptList = sPool(1000, 1000);
    sHit(40, 0, 0);
    EXPECT_EQ(StatsGetListStat(ptList, kPoolLeft, 0), 960);
    EXPECT_EQ(StatsGetListStat(ptList, STAT_ABSORB_POOL_PERCENT, 0), 100) << "96 differs by 4 only";
    sHit(10, 0, 0);
    EXPECT_EQ(StatsGetListStat(ptList, kPoolLeft, 0), 950);
    EXPECT_EQ(StatsGetListStat(ptList, STAT_ABSORB_POOL_PERCENT, 0), 95);
    StatsFreeList(ptList);
}

// A missile's target state takes the caster's stats; without a caster
// nothing is put on the target.
TEST_F(SkillShamanTest, AMissilesTargetStateNeedsItsCaster)
{
    Skill().nAuraTargetState = kTargetState;
    const HUNIT hFoe = Foe(3, 0);
    EXPECT_EQ(SkillsApplyTargetState(m_ptGame, nullptr, hFoe, 30, m_nSkill, 2), 0);
    EXPECT_EQ(StatsGetListByState(hFoe, kTargetState), nullptr);
    EXPECT_EQ(SkillsApplyTargetState(m_ptGame, m_hCaster, hFoe, 30, m_nSkill, 0), 0) << "level 0";
    EXPECT_EQ(SkillsApplyTargetState(m_ptGame, m_hCaster, hFoe, 30, m_nSkill, 2), 1);
    SSTATLIST* ptList = StatsGetListByState(hFoe, kTargetState);
    ASSERT_NE(ptList, nullptr);
    EXPECT_EQ(StatsGetListStat(ptList, kAuraStat, 0), 20);
    EXPECT_EQ(StatsGetListExpireFrame(ptList), static_cast<int32_t>(m_ptGame->dwFrame) + 30);
    EXPECT_EQ(SkillsApplyTargetState(m_ptGame, m_hCaster, hFoe, 90, m_nSkill, 2), 1);
    EXPECT_EQ(StatsGetListExpireFrame(ptList), static_cast<int32_t>(m_ptGame->dwFrame) + 30) << "kept";
}

// A monster hunter chases living monsters of ordinary classes that are
// neither marked nor on the players' side.
TEST_F(SkillShamanTest, AHunterChasesOnlyOrdinaryLivingMonsters)
{
    katest::ScopedRow<SMONSTERSTATS> tClass(
        const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(MONSTER_THRALL)));
    const HUNIT hFoe = Foe(3, 0);
    EXPECT_TRUE(SkillsTestMonsterTarget(nullptr, hFoe));
    EXPECT_FALSE(SkillsTestMonsterTarget(m_ptGame, nullptr));
    EXPECT_FALSE(SkillsTestMonsterTarget(m_ptGame, m_hCaster)) << "a player";
    for (const int16_t nBase : {int16_t{546}, int16_t{551}})
    {
        tClass->nBaseId = nBase;
        EXPECT_FALSE(SkillsTestMonsterTarget(m_ptGame, hFoe)) << nBase;
    }
    tClass->nBaseId = static_cast<int16_t>(MONSTER_THRALL);
    StatsSetState(hFoe, STATE_DEATHSPAWN, 1);
    EXPECT_FALSE(SkillsTestMonsterTarget(m_ptGame, hFoe)) << "marked";
    StatsSetState(hFoe, STATE_DEATHSPAWN, 0);
    SUnitSetAlignment(hFoe, ALIGNMENT_GOOD, 0);
    EXPECT_FALSE(SkillsTestMonsterTarget(m_ptGame, hFoe)) << "on the players' side";
    SUnitSetAlignment(hFoe, 0, 0);
    UnitSetMode(hFoe, MONMODE_DEAD);
    EXPECT_FALSE(SkillsTestMonsterTarget(m_ptGame, hFoe)) << "dead";
}

// The corpse search passes over living monsters and friendly corpses.
TEST_F(SkillShamanTest, TheCorpseSearchTakesOnlyHostileCorpses)
{
    Foe(3, 0);
    const HUNIT hFriend = Foe(0, 3);
    SUnitSetAlignment(hFriend, ALIGNMENT_GOOD, 0);
    UnitSetMode(hFriend, MONMODE_DEAD);
    EXPECT_EQ(SkillsFindTargetInRadius(m_ptGame, m_hCaster, nullptr, 10), nullptr);
    const HUNIT hCorpse = Foe(-3, 0);
    UnitSetMode(hCorpse, MONMODE_DEAD);
    EXPECT_EQ(SkillsFindTargetInRadius(m_ptGame, m_hCaster, nullptr, 10), hCorpse);
    EXPECT_EQ(SkillsFindTargetInRadius(m_ptGame, m_hCaster, nullptr, 1), nullptr) << "out of the radius";
}

// Leech from a queued hit: a player heals nobody; a monster heals its owner,
// up to the owner's maximum.
TEST_F(SkillShamanTest, ALeechingPetHealsItsOwnerUpToItsMaximum)
{
    Skill().nCalc[0] = Calc("50");
    const HUNIT hFoe = Foe(2, 0);
    const auto sQueue = [&](HUNIT hAttacker, int32_t nPhysical)
    {
        SDAMAGE tDamage{};
        tDamage.wResultFlags = 0x1;
        tDamage.nPhysical = nPhysical;
        SUnitDmgQueueHit(m_ptGame, hAttacker, hFoe, &tDamage, 128);
    };
    StatsSetUnitStat(m_hCaster, STAT_LIFE, 100 * kPoint, 0);
    Use(1, hFoe);
    sQueue(m_hCaster, 200 * kPoint);
    EXPECT_EQ(sSrvDoFunc127(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    EXPECT_EQ(Life(m_hCaster), 100 * kPoint) << "a player heals nobody";
    EXPECT_EQ(SUnitDmgFindQueuedHit(m_hCaster, hFoe), nullptr) << "the hit is dealt";

    const HUNIT hPet = Foe(-2, 0);
    SUnitSetAlignment(hPet, ALIGNMENT_GOOD, 0);
    AISetOwner(m_ptGame, hPet, UnitGetId(m_hCaster), UNIT_PLAYER, 0, 0);
    ASSERT_EQ(AIGetOwner(hPet), m_hCaster);
    SkillsSetLevel(hPet, m_nSkill, 1, 0, __FILE__, __LINE__);
    UnitSetUsedSkill(hPet, SkillsGetSkillByIdAndOwner(hPet, m_nSkill, SKILLS_OWN_SKILL));
    UnitSetTargetUnit(hPet, hFoe);
    const int32_t nMax = StatsGetMaxLife(m_hCaster);
    for (const int32_t nStart : {100 * kPoint, nMax - 10 * kPoint})
    {
        StatsSetUnitStat(m_hCaster, STAT_LIFE, nStart, 0);
        sQueue(hPet, 100 * kPoint);
        // The queue adds the pet's own damage to the blow.
        const int32_t nQueued = SUnitDmgFindQueuedHit(hPet, hFoe)->nPhysical;
        EXPECT_EQ(sSrvDoFunc127(m_ptGame, hPet, m_nSkill, 1), 1);
        EXPECT_EQ(Life(m_hCaster), std::min(nStart + nQueued / 2, nMax)) << nStart;
    }
}

} // namespace

} // namespace SkillShamanTestLocal
