// Boss modifiers: which slots reach their handlers, ids past the tables,
// the aura pick, life bonuses and their limits, the timers and the cross
// cool-down, and the extra shots on a boss's missiles.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <set>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaGame/UNIT/ServerUnitFixture.h"
#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/Missiles.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DATATBLS/SuperUniques.h"
#include "KaCommon/MISSILES/Missile.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaGame/GAME/SrvMonitor.h"
#include "KaGame/MISSILES/MissileServices.h"
#include "KaGame/MONSTER/MonUniqueInternal.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "support/ScopedRow.h"

namespace
{

constexpr int32_t kTimerEvent = 7;
constexpr int32_t kDeathMark = 107;
// The order matters: the first six are open at low level, the seventh joins at level 20 and the
// eighth is open at level 75. The level test takes a prefix of this list as its expected set.
constexpr std::array<int32_t, 8> kAuraSkills = {98, 102, 108, 114, 123, 122, 118, 103};

// Tests put modifiers on a monster in two ways. SetSlots writes the ids straight into the slots
// without running any init, which suits tests of the event handlers; MonUniqueAddModifier stores
// the id and runs its init as well. The results are read from stats, states, queued unit events
// and the missiles in the game.
class MonUniqueTest : public katest::ServerUnitFixture
{
protected:
    MonUniqueTest() : ServerUnitFixture(3, 1, 2) {}

    // Sets the boss flags by hand, without the normal boss set-up, so the monster has no modifiers
    // but those the test gives it.
    HUNIT Boss(int32_t nLevel = 10)
    {
        HUNIT hMonster = Monster();
        StatsSetUnitStat(hMonster, STAT_LEVEL, nLevel, 0);
        Data(hMonster)->wFlags |= MONFLAG_UNIQUE | MONFLAG_COUNTED_BOSS;
        return hMonster;
    }
    static SMONSTERDATA* Data(HUNIT hMonster) { return hMonster->uTypeData.ptMonsterData; }
    // Clears all slots first, so nothing is left from an earlier set. The list must not be longer
    // than the slot array, as the copy does not check.
    static void SetSlots(HUNIT hMonster, std::initializer_list<uint8_t> tIds)
    {
        std::fill(std::begin(Data(hMonster)->abModifierIds), std::end(Data(hMonster)->abModifierIds), 0);
        std::copy(tIds.begin(), tIds.end(), Data(hMonster)->abModifierIds);
    }
    int32_t CountMissiles() const
    {
        int32_t nCount = 0;
        for (SUNIT* ptHead : m_ptGame->ptUnitLists[UNITKIND_MISSILE])
        {
            for (SUNIT* ptUnit = ptHead; ptUnit != nullptr; ptUnit = ptUnit->ptGameListNext)
            {
                ++nCount;
            }
        }
        return nCount;
    }
};

// The death missile arms a timer and the death state marks the monster when
// it starts dying:
// the fan-out visits every slot, but only when the first one is filled.
TEST_F(MonUniqueTest, EventFanOutBySlots)
{
    struct Case
    {
        std::initializer_list<uint8_t> tSlots;
        bool bTimer;
        bool bMark;
    };
    // An empty first slot stops everything, even with two working modifiers behind it, while a gap
    // further on is stepped over. An id without handlers in the first slot counts as filled, so
    // the death missile after 60 still arms its timer.
    const Case tCases[] = {
        {{0, MONUMOD_DEATHMISSILE, MONUMOD_DEATHSTATE}, false, false},
        {{MONUMOD_DEATHMISSILE, 0, MONUMOD_DEATHSTATE}, true, true},
        {{MONUMOD_DEATHSTATE}, false, true},
        {{60, 200, 255, MONUMOD_RESERVED43}, false, false}, // past the tables or without handlers
        {{60, MONUMOD_DEATHMISSILE}, true, false},
    };
    for (const Case& tCase : tCases)
    {
        HUNIT hMonster = Boss();
        SetSlots(hMonster, tCase.tSlots);
        // Both modifiers act on a dying monster only, so the mode has to be set before the event
        // is raised.
        UnitSetMode(hMonster, MONMODE_DEATH);
        MonUniqueOnModeEvent1(m_ptGame, hMonster);
        EXPECT_EQ(!Events(hMonster, {kTimerEvent}).empty(), tCase.bTimer) << int(*tCase.tSlots.begin());
        EXPECT_EQ(StatsGetState(hMonster, kDeathMark) != 0, tCase.bMark) << int(*tCase.tSlots.begin());
    }
}

TEST_F(MonUniqueTest, IdsPastTheTablesHaveNoHandlers)
{
    // Runs up to 255, the largest id a one-byte slot can hold.
    for (int32_t nId = MONUMOD_RESERVED43; nId < 256; ++nId)
    {
        for (int32_t nEvent = 0; nEvent < NUM_MONUNIQUE_EVENTS; ++nEvent)
        {
            EXPECT_EQ(MonUniqueGetEventHandler(nId, nEvent), nullptr) << nId;
        }
    }
    EXPECT_EQ(MonUniqueGetEventHandler(MONUMOD_FIREBLAST, NUM_MONUNIQUE_EVENTS), nullptr);
    EXPECT_EQ(MonUniqueGetEventHandler(-1, 0), nullptr);
    // The row count is the first index past the table, so it must give null just like -1.
    EXPECT_EQ(MonUniqueGetModRow(sgptDataTables->nMonUModStats), nullptr);
    EXPECT_EQ(MonUniqueGetModRow(-1), nullptr);

    // Added from data: stored, no init, no event handler, nothing read past.
    HUNIT hMonster = Boss();
    // Kept to show that neither the two additions nor any of the events changes the monster's
    // life.
    const int32_t nLife = StatsGetUnitStat(hMonster, STAT_MAX_LIFE, 0);
    MonUniqueAddModifier(m_ptGame, hMonster, 60, 1);
    MonUniqueAddModifier(m_ptGame, hMonster, 44, 1);
    EXPECT_EQ(Data(hMonster)->abModifierIds[0], 60);
    EXPECT_EQ(Data(hMonster)->abModifierIds[1], 44);
    for (int32_t nEvent = 0; nEvent < NUM_MONUNIQUE_EVENTS; ++nEvent)
    {
        MonUniqueRaiseEvent(m_ptGame, hMonster, nullptr, nEvent);
    }
    EXPECT_EQ(StatsGetUnitStat(hMonster, STAT_MAX_LIFE, 0), nLife);
    EXPECT_TRUE(Events(hMonster, {kTimerEvent}).empty());
}

TEST_F(MonUniqueTest, FullSlotsDropTheModifierButCountTheBoss)
{
    // A plain monster, because Boss() would already have set the counted flag that is checked
    // below.
    HUNIT hMonster = Monster();
    const uint8_t bFiller = MONUMOD_LIGHTMULTIPLY;
    SetSlots(hMonster, {bFiller, bFiller, bFiller, bFiller, bFiller, bFiller, bFiller, bFiller, bFiller});
    // The init of this modifier would queue a timer, so the missing timer shows that the modifier
    // was dropped before its init.
    MonUniqueAddModifier(m_ptGame, hMonster, MONUMOD_AIRESTART, 1);
    EXPECT_NE(Data(hMonster)->wFlags & MONFLAG_COUNTED_BOSS, 0);
    EXPECT_TRUE(Events(hMonster, {kTimerEvent}).empty()); // its init did not run
}

TEST_F(MonUniqueTest, AuraRowsByLevel)
{
    struct Case
    {
        int32_t nLevel;
        size_t nRows;
    };
    HUNIT hMonster = Boss();
    for (const Case& tCase : {Case{19, 6}, Case{20, 7}, Case{75, 8}})
    {
        StatsSetUnitStat(hMonster, STAT_LEVEL, tCase.nLevel, 0);
        std::set<int32_t> tSeen;
        for (uint32_t dwSeed = 0; dwSeed < 400; ++dwSeed)
        {
            // The step of 163 spreads 400 seeds over the 16-bit range without wrapping: the
            // largest is 399 * 163 = 65037.
            Data(hMonster)->wNameSeed = static_cast<uint16_t>(dwSeed * 163);
            tSeen.insert(MonUniquePickAura(hMonster).nSkill);
        }
        // At each level every open aura must turn up and no other: the first 6 at level 19, 7 at
        // level 20 and all 8 at level 75.
        const std::set<int32_t> tExpected(kAuraSkills.begin(), kAuraSkills.begin() + tCase.nRows);
        EXPECT_EQ(tSeen, tExpected) << tCase.nLevel;
    }
}

TEST_F(MonUniqueTest, AuraFixedSuperuniqueAndLowLevel)
{
    HUNIT hSuper = Boss(60);
    Data(hSuper)->wFlags |= MONFLAG_SUPERUNIQUE;
    Data(hSuper)->wSuperUniqueId = SUPERUNIQUE_ASH_ORACLE;
    for (uint16_t wSeed : {0, 1, 2, 3, 77})
    {
        Data(hSuper)->wNameSeed = wSeed;
        // This superunique has a fixed aura, so the name seed makes no difference. The aura's
        // level is a quarter of the monster's: 60 / 4 = 15.
        EXPECT_EQ(MonUniquePickAura(hSuper).nSkill, 122);
        EXPECT_EQ(MonUniquePickAura(hSuper).nLevel, 15);
    }
    HUNIT hLow = Boss(1);
    for (uint16_t wSeed : {0, 1, 2, 3, 77})
    {
        Data(hLow)->wNameSeed = wSeed;
        EXPECT_EQ(MonUniquePickAura(hLow).nLevel, 1); // a quarter of 1 is clamped up
    }
    // Same seed, same aura.
    Data(hLow)->wNameSeed = 4242;
    EXPECT_EQ(MonUniquePickAura(hLow).nSkill, MonUniquePickAura(hLow).nSkill);
}

TEST_F(MonUniqueTest, TheAuraModifierTwiceLeavesOneRightAuraTicking)
{
    constexpr int32_t kRightSkillTick = 8;
    HUNIT hBoss = Boss(75);
    // Two name seeds whose picks are auras of the bundled table.
    int nRuns = 0;
    // Some picks may be skills without the aura flag in the bundled table, so seeds are tried
    // until two give a real aura. Both are added to the same boss, so the second meets what the
    // first one set up.
    for (uint16_t wSeed = 0; wSeed < 2000 && nRuns < 2; ++wSeed)
    {
        Data(hBoss)->wNameSeed = wSeed;
        if (DataTablesTestSkillFlag(MonUniquePickAura(hBoss).nSkill, SKILLFLAG_AURA) != 0)
        {
            MonUniqueAddModifier(m_ptGame, hBoss, MONUMOD_AURABORNE, 1);
            ++nRuns;
        }
    }
    ASSERT_EQ(nRuns, 2);
    const int32_t nRight = SkillsGetType(UnitGetRightSkill(hBoss), __FILE__, __LINE__);
    EXPECT_NE(std::find(kAuraSkills.begin(), kAuraSkills.end(), nRight), kAuraSkills.end());
    const std::vector<katest::UnitEvent> vTicks = Events(hBoss, {kRightSkillTick});
    // Adding the aura again must not leave a second tick in the queue, or the skill would be run
    // twice as often.
    ASSERT_EQ(vTicks.size(), 1U);
    EXPECT_EQ(vTicks[0].nData, -1);
}

TEST_F(MonUniqueTest, LifeBonusByDifficultyAndKind)
{
    ASSERT_GT(sgptDataTables->nMonUModStats, 7);
    // At difficulty 0 the life bonus reads row 1 for a minion and row 7 for a boss. With 50 and
    // 200 percent, a life of 1000 becomes 1500 and 3000.
    katest::ScopedRow<SMONUMODSTATS> tMinion(&sgptDataTables->ptMonUModStats[1]);
    katest::ScopedRow<SMONUMODSTATS> tBoss(&sgptDataTables->ptMonUModStats[7]);
    tMinion->nConstants = 50;
    tBoss->nConstants = 200;
    struct Case
    {
        int32_t nDifficulty;
        BOOL bBoss;
        int32_t nExpected;
    };
    for (const Case& tCase : {Case{0, 0, 1500}, Case{0, 1, 3000}, Case{3, 0, 1000}, Case{3, 1, 1000}})
    {
        m_ptGame->bDifficulty = static_cast<uint8_t>(tCase.nDifficulty);
        HUNIT hMonster = Monster();
        StatsSetUnitStat(hMonster, STAT_MAX_LIFE, 1000, 0);
        StatsSetUnitStat(hMonster, STAT_LIFE, 1000, 0);
        // Any value but zero will do: it lets the test see that the boss's bonus clears the
        // regeneration.
        StatsSetUnitStat(hMonster, STAT_LIFE_REGEN_PER_FRAME, 9, 0);
        MonUniqueAddModifier(m_ptGame, hMonster, MONUMOD_LIFESCALE, tCase.bBoss);
        EXPECT_EQ(StatsGetUnitStat(hMonster, STAT_MAX_LIFE, 0), tCase.nExpected)
            << tCase.nDifficulty << tCase.bBoss;
        EXPECT_EQ(StatsGetUnitStat(hMonster, STAT_LIFE, 0), tCase.nExpected);
        if (tCase.bBoss && tCase.nDifficulty < 3)
        {
            EXPECT_EQ(StatsGetUnitStat(hMonster, STAT_LIFE_REGEN_PER_FRAME, 0), 0);
        }
    }
    m_ptGame->bDifficulty = 0;
}

// Twice 1 << 30 is 2^31, one more than a signed 32-bit value holds, so a plain doubling of any of
// these would turn negative. The life must instead never fall below where it started.
TEST_F(MonUniqueTest, DoubledLifeSaturates)
{
    for (int32_t nLife : {1 << 30, (1 << 30) + 12345, std::numeric_limits<int32_t>::max()})
    {
        HUNIT hMonster = Boss();
        StatsSetUnitStat(hMonster, STAT_MAX_LIFE, nLife, 0);
        MonUniqueAddModifier(m_ptGame, hMonster, MONUMOD_HULKING, 1);
        EXPECT_GE(StatsGetUnitStat(hMonster, STAT_MAX_LIFE, 0), nLife);
        EXPECT_GT(StatsGetUnitStat(hMonster, STAT_LIFE, 0), 0);
    }
}

TEST_F(MonUniqueTest, DeathTimersOnlyWhenDying)
{
    HUNIT hMonster = Boss();
    SetSlots(hMonster, {MONUMOD_FIREBLAST});
    UnitSetMode(hMonster, MONMODE_NEUTRAL);
    MonUniqueOnModeEvent1(m_ptGame, hMonster);
    EXPECT_TRUE(Events(hMonster, {kTimerEvent}).empty());
    UnitSetMode(hMonster, MONMODE_DEATH);
    MonUniqueOnModeEvent1(m_ptGame, hMonster);
    // The blast is due four frames after the death, not at once.
    const int32_t nDue = static_cast<int32_t>(m_ptGame->dwFrame) + 4;
    EXPECT_EQ(Events(hMonster, {kTimerEvent}), (std::vector<katest::UnitEvent>{{kTimerEvent, nDue, 0, 0}}));
    // The fire blast is for counted bosses only.
    HUNIT hPlain = Monster();
    SetSlots(hPlain, {MONUMOD_FIREBLAST});
    UnitSetMode(hPlain, MONMODE_DEATH);
    MonUniqueOnModeEvent1(m_ptGame, hPlain);
    EXPECT_TRUE(Events(hPlain, {kTimerEvent}).empty());
}

TEST_F(MonUniqueTest, CrossFiresAtMostOncePerTenFrames)
{
    HUNIT hMonster = Boss();
    SetSlots(hMonster, {MONUMOD_SPARKCROSS});
    struct Step
    {
        uint32_t dwFrame;
        bool bFired;
    };
    Data(hMonster)->dwTimerValue = 0xFFFFFFF0u;
    // The frames since the last shot are counted in unsigned arithmetic, so the wrap of the frame
    // counter does no harm. After a shot at 100, frames 105 and 109 are too early and 110 is ten
    // later. After 0xFFFFFFFC, frame 3 is 7 later and frame 6 is 10 later.
    for (const Step& tStep : {Step{100, true}, Step{105, false}, Step{109, false}, Step{110, true},
                              Step{0xFFFFFFFCu, true}, Step{3, false}, Step{6, true}})
    {
        m_ptGame->dwFrame = tStep.dwFrame;
        const int32_t nBefore = CountMissiles();
        MonUniqueOnTimedEvent(m_ptGame, hMonster, 0, 0);
        // The flag must follow each call, so a call that fires nothing has to clear what the shot
        // before it set.
        EXPECT_EQ((Data(hMonster)->wFlags & 0x100) != 0, tStep.bFired) << tStep.dwFrame;
        if (!tStep.bFired)
        {
            EXPECT_EQ(CountMissiles(), nBefore) << tStep.dwFrame;
        }
    }
}

// Each cross of the bundled rows: eight missiles of its class from the
// monster, two toward each straight direction, every one on a wandering path
// of at most 77 frames (the ember cross's longer range is cut to that).
TEST_F(MonUniqueTest, CrossMissilesWanderForAtMost77Frames)
{
    struct Case
    {
        uint8_t bModifier;
        int32_t nEvent;
        int32_t nMissile;
    };
    for (const Case& tCase :
         {Case{MONUMOD_SPARKCROSS, 2, MISSILE_CROSS_SPARK}, Case{MONUMOD_FROSTCROSS, 2, MISSILE_CROSS_FROST},
          Case{MONUMOD_VENOMCROSS, 0, MISSILE_CROSS_EMBER}})
    {
        SCOPED_TRACE(tCase.nMissile);
        const SMISSILESTATS* ptRow = DataTablesGetMissileStats(tCase.nMissile);
        ASSERT_NE(ptRow, nullptr);
        HUNIT hMonster = Boss();
        SetSlots(hMonster, {tCase.bModifier});
        m_ptGame->dwFrame = 1000;
        MonUniqueRaiseEvent(m_ptGame, hMonster, nullptr, tCase.nEvent);
        int32_t nMade = 0;
        for (SUNIT* ptHead : m_ptGame->ptUnitLists[UNITKIND_MISSILE])
        {
            for (SUNIT* ptUnit = ptHead; ptUnit != nullptr; ptUnit = ptUnit->ptGameListNext)
            {
                // Counts the cross's own class only, so other missiles in the game cannot make up
                // the eight.
                if (UnitGetClass(ptUnit) != tCase.nMissile)
                {
                    continue;
                }
                ++nMade;
                EXPECT_EQ(PathGetType(ptUnit->hPath), 10);
                EXPECT_EQ(MissileGetTotalFrames(ptUnit), std::min<int32_t>(ptRow->nRange, 77));
                EXPECT_EQ(UnitGetPosX(ptUnit), UnitGetPosX(hMonster));
                EXPECT_EQ(UnitGetPosY(ptUnit), UnitGetPosY(hMonster));
            }
        }
        EXPECT_EQ(nMade, 8);
        MissileFreeAll(m_ptGame);
    }
}

TEST_F(MonUniqueTest, TimedDeathWaitsOutUninterruptable)
{
    HUNIT hMonster = Monster();
    SetSlots(hMonster, {MONUMOD_TIMEDDEATH});
    StatsSetState(hMonster, STATE_UNINTERRUPTABLE, 1);
    MonUniqueOnTimedEvent(m_ptGame, hMonster, 0, 0);
    // While the state lasts the death is put off by queueing the timer again, so the monster is
    // not forgotten.
    EXPECT_EQ(Events(hMonster, {kTimerEvent}).size(), 1u);
    EXPECT_NE(UnitGetMode(hMonster), MONMODE_DEATH);
    StatsSetState(hMonster, STATE_UNINTERRUPTABLE, 0);
    MonUniqueOnTimedEvent(m_ptGame, hMonster, 0, 0);
    EXPECT_EQ(UnitGetMode(hMonster), MONMODE_DEATH);
}

// A player's summon with the timed death leaves its owner's pets and dies.
TEST_F(MonUniqueTest, TimedDeathOfASummonRemovesItFromItsOwnersPets)
{
    HUNIT hOwner = Player();
    HUNIT hSummon = Monster();
    PlayerPetsAddSummon(m_ptGame, hOwner, hSummon, 4, 5);
    AISetOwner(m_ptGame, hSummon, UnitGetId(hOwner), UNIT_PLAYER, 0, 0);
    ASSERT_EQ(PlayerPetsCount(hOwner), 1);
    SetSlots(hSummon, {MONUMOD_TIMEDDEATH});
    // The id is read before the event, since the handle may no longer be valid afterwards. The
    // unit is then looked up again, and both a freed summon and a dead one are accepted.
    const uint32_t dwSummon = UnitGetId(hSummon);
    MonUniqueOnTimedEvent(m_ptGame, hSummon, 0, 0);
    EXPECT_EQ(PlayerPetsCount(hOwner), 0);
    HUNIT hAfter = SUnitFindUnit(m_ptGame, UNIT_MONSTER, dwSummon);
    EXPECT_TRUE(hAfter == nullptr || SUnitIsDead(hAfter));
}

// Every missile a boss creates reaches its modifiers: with the shifting element each one rolls
// its own element (a third of the rolls carry a length), with the volley shot two side
// shots go with it (they do not multiply again) and leave the owner's flag
// clear. A plain monster's missiles roll nothing and have no side shots.
TEST_F(MonUniqueTest, MissilesOfABossRollTheirElements)
{
    HUNIT hTarget = Player();
    struct Case
    {
        bool bBoss;
        bool bLengths;
    };
    for (const Case& tCase : {Case{true, true}, Case{false, false}})
    {
        HUNIT hOwner = tCase.bBoss ? Boss() : Monster();
        SetSlots(hOwner, {MONUMOD_SHIFTINGELEMENT, MONUMOD_VOLLEYSHOT});
        int32_t nWithLength = 0;
        for (int32_t i = 0; i < 30; ++i)
        {
            SMISSILEPARAM tParam{};
            tParam.dwFlags = MISSILEPARAM_TARGETPOS;
            tParam.hOwner = hOwner;
            tParam.hSource = hOwner;
            tParam.nMissile = kMissileClass;
            tParam.nTargetX = UnitGetPosX(hTarget);
            tParam.nTargetY = UnitGetPosY(hTarget);
            const int32_t nBefore = CountMissiles();
            HUNIT hMissile = MissileCreate(m_ptGame, &tParam);
            ASSERT_NE(hMissile, nullptr);
            // Three stands for the missile itself and its two side shots; if those multiplied in
            // their turn, the count would be higher.
            EXPECT_EQ(CountMissiles() - nBefore, tCase.bBoss ? 3 : 1);
            // The comparison adds 1 when either length is at least 40, so a missile is counted
            // once even if it carried both.
            nWithLength += StatsGetUnitStat(hMissile, STAT_COLD_LENGTH, 0) >= 40 ||
                           StatsGetUnitStat(hMissile, STAT_POISON_LENGTH, 0) >= 40;
        }
        EXPECT_EQ(nWithLength > 0, tCase.bLengths);
        // Only some of the elements bring a length, so thirty out of thirty would mean that the
        // element is not rolled anew for each missile.
        EXPECT_LT(nWithLength, 30);
        EXPECT_EQ(Data(hOwner)->wFlags & 0x80, 0);
    }
}

// Reviving: a dead monster whose spot is taken (here by its own footprint) tries
// again later; a counted boss never rises nor retries.
TEST_F(MonUniqueTest, ReviveRetriesWhenBlockedNeverACountedBoss)
{
    constexpr int32_t kAiEvent = 2;
    for (const bool bBoss : {false, true})
    {
        HUNIT hMonster = bBoss ? Boss() : Monster();
        SetSlots(hMonster, {MONUMOD_REVIVING});
        UnitSetMode(hMonster, MONMODE_DEAD);
        // Makes sure the spot really is blocked; on a free one the monster could rise and the
        // retry would not be tested.
        ASSERT_NE(CollisionCheckMaskWithPattern(UnitGetRoom(hMonster), UnitGetPosX(hMonster),
                                                UnitGetPosY(hMonster), 1, 0x3C01),
                  0u);
        MonUniqueOnTimedEvent(m_ptGame, hMonster, 0, 0);
        EXPECT_TRUE(Events(hMonster, {kAiEvent}).empty()) << bBoss;
        // The plain monster has one new timer for its next try; the counted boss has none, so it
        // stays dead.
        EXPECT_EQ(Events(hMonster, {kTimerEvent}).size(), bBoss ? 0u : 1u) << bBoss;
    }
}

// Curse on hit: a boss's hits curse the units around its target (three hits in four),
// one curse list at a time; a plain monster curses nobody.
TEST_F(MonUniqueTest, ABossHitCursesAroundItsTarget)
{
    constexpr int32_t kCurseState = 14;
    for (const bool bBoss : {false, true})
    {
        HUNIT hTarget = Player();
        // The two are put on opposite sides, so that the player is an enemy the curse may fall on.
        SUnitSetAlignment(hTarget, ALIGNMENT_GOOD, 0);
        HUNIT hMonster = bBoss ? Boss() : Monster();
        SUnitSetAlignment(hMonster, ALIGNMENT_EVIL, 0);
        SetSlots(hMonster, {MONUMOD_CURSEONHIT});
        UnitSetTargetUnit(hMonster, hTarget);
        // A fixed seed makes the draws the same on every run. At three hits in four, eight misses
        // in a row would have a chance of only 1 in 65536.
        hMonster->tSeed.dwLow = 777;
        hMonster->tSeed.dwHigh = 5;
        for (int32_t i = 0; i < 8; ++i)
        {
            MonUniqueOnAttackHit(m_ptGame, hMonster, hTarget);
        }
        EXPECT_EQ(StatsGetState(hTarget, kCurseState) != 0, bBoss);
        int32_t nCurses = 0;
        // Counts the curse lists on the target. After eight hits there must still be one, so a new
        // curse takes the place of the old instead of piling up.
        for (SSTATLIST* ptList = StatsGetListByFlags(hTarget, 0x20); ptList != nullptr;
             ptList = StatsGetNextListByFlags(ptList, 0x20))
        {
            ++nCurses;
        }
        EXPECT_EQ(nCurses, bBoss ? 1 : 0);
    }
}

// Area level: the monster takes its area's level; the attack rating follows, up to 90.
TEST_F(MonUniqueTest, AreaLevelSetsLevelAndRating)
{
    HUNIT hMonster = Monster();
    SetSlots(hMonster, {MONUMOD_AREALEVEL});
    MonUniqueOnModeEvent0(m_ptGame, hMonster);
    const int32_t nLevel = StatsGetUnitStat(hMonster, STAT_LEVEL, 0);
    EXPECT_GE(nLevel, 1);
    // The rating is the level plus 50 until the limit is reached: level 10 gives 60, and from
    // level 40 on it stays at 90.
    EXPECT_EQ(StatsGetUnitBaseStat(hMonster, STAT_ATTACK_RATING, 0), std::min(nLevel + 50, 90));
}

} // namespace
