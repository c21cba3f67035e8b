// Items acting through skills: auras of worn items, casts aimed by the
// skill's `ItemTarget`, and the hit and kill callbacks of item stats.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "SkillsFixture.h"

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "KaGame/UNIT/SUnitEvent.h"

namespace
{

// Most tests put an item stat on a player with Wearer, call one slot of the skill event chart with
// Fire, and read the effect on the target's state lists, life, mana or damage record. The others
// use the services for item auras, item casts and stat changes, and check the events or handlers
// they leave on the unit. Chances are checked by copying the wearer's seed and drawing from the
// copy before the handler draws from the real one. Table rows a test alters are held by a
// ScopedRow, since other tests read the same tables.
constexpr int32_t kItemPeriodic = 9;
constexpr int32_t kStrike = 5; // the unit event kinds of a strike and of damage dealt
constexpr int32_t kDealt = 6;

// Fire goes straight to the chart and does not need a handler on the unit, while Handlers reads
// the unit's own event list. An effect and its registration are therefore tested apart.
class SkillItemEventTest : public katest::SkillsFixture
{
protected:
    // The handler of the event chart's slot called as a unit event would be.
    int32_t Fire(int32_t nSlot, int32_t nKind, HUNIT hUnit, HUNIT hOther, SDAMAGE* ptDamage, int32_t nStat,
                 int32_t nParam = 0)
    {
        // A slot without a handler fails the test here and yields 0, so a caller that expects 0
        // still cannot pass by accident.
        const PTSKILLEVENTFUNC pfn = SkillsChartHandler(sgSkillEventFuncTable, nSlot);
        EXPECT_NE(pfn, nullptr) << nSlot;
        // The stat goes in the upper 16 bits of the key and its parameter in the lower 16. A
        // parameter wider than 16 bits, or a negative one, would spill into the stat's half.
        return pfn != nullptr ? pfn(m_ptGame, nKind, hUnit, hOther, ptDamage,
                                    static_cast<uint32_t>(nStat) << 16 | static_cast<uint32_t>(nParam), 0)
                              : 0;
    }
    // A wearer with the item stat's value.
    HUNIT Wearer(int32_t nStat, int32_t nValue, int32_t nParam = 0)
    {
        // Each wearer is a new player at level 30 with the same seed, so the draws repeat from run
        // to run. A test that needs another level sets it after this call.
        HUNIT hUnit = Player();
        StatsSetUnitStat(hUnit, nStat, nValue, nParam);
        StatsSetUnitStat(hUnit, STAT_LEVEL, 30, 0);
        hUnit->tSeed = {4321, 99};
        return hUnit;
    }
    static int32_t ListStat(HUNIT hUnit, int32_t nState, int32_t nStat)
    {
        SSTATLIST* ptList = StatsGetListByState(hUnit, nState);
        // A missing list and a stat of 0 both read as 0, so the tests expect values other than 0
        // to prove that the state was given.
        return ptList != nullptr ? StatsGetListStat(ptList, nStat, 0) : 0;
    }
    // The monsters other than the corpse that the owner's AI owns.
    std::vector<HUNIT> Pets(HUNIT hOwner, HUNIT hCorpse) const
    {
        std::vector<HUNIT> vPets;
        for (SUNIT* ptBucket : m_ptGame->ptUnitLists[UNITKIND_MONSTER])
        {
            for (SUNIT* ptPet = ptBucket; ptPet != nullptr; ptPet = ptPet->ptGameListNext)
            {
                // The corpse stays in the game's lists after death, so it is left out by pointer
                // and only the risen monster can count.
                if (ptPet != hCorpse && AIGetOwner(ptPet) == hOwner)
                {
                    vPets.push_back(ptPet);
                }
            }
        }
        return vPets;
    }
    // The count goes by event kind alone, not by stat or slot, so a check of 1 relies on the unit
    // having no other handler of that kind.
    static int32_t Handlers(HUNIT hUnit, int32_t nKind)
    {
        int32_t nCount = 0;
        for (const SUNITEVENT* ptEvent = hUnit->ptUnitEvents; ptEvent != nullptr; ptEvent = ptEvent->ptNext)
        {
            nCount += ptEvent->bKind == nKind ? 1 : 0;
        }
        return nCount;
    }
};

TEST_F(SkillItemEventTest, AnItemAuraTicksOnceAndStopsWithItsState)
{
    HUNIT hUnit = Player();
    constexpr uint32_t kItem = 77;
    SkillsStartItemAura(m_ptGame, hUnit, kItem, SKILL_BANNER_OF_THE_OX, 3);
    // The repeated start with the same item and skill must not add a second tick; otherwise one
    // worn item would pulse twice.
    SkillsStartItemAura(m_ptGame, hUnit, kItem, SKILL_BANNER_OF_THE_OX, 3);
    const std::vector<katest::UnitEvent> vTicks = Events(hUnit, {kItemPeriodic});
    ASSERT_EQ(vTicks.size(), 1U);
    // The tick carries the item's id as its data and the skill as its value, which is how ticks of
    // the same skill from two items are told apart.
    EXPECT_EQ(vTicks[0].nData, static_cast<int32_t>(kItem));
    EXPECT_EQ(vTicks[0].nValue, SKILL_BANNER_OF_THE_OX);
    // A second item's aura of the same skill has its own tick.
    SkillsStartItemAura(m_ptGame, hUnit, kItem + 1, SKILL_BANNER_OF_THE_OX, 1);
    EXPECT_EQ(Events(hUnit, {kItemPeriodic}).size(), 2U);

    const int32_t nState = Row(SKILL_BANNER_OF_THE_OX)->nAuraState;
    // The state is set by hand because no tick has run. Stopping the first item's aura clears it,
    // and only the second item's tick remains.
    StatsSetState(hUnit, nState, 1);
    SkillsStopItemAura(m_ptGame, hUnit, kItem, SKILL_BANNER_OF_THE_OX);
    EXPECT_EQ(StatsGetState(hUnit, nState), 0);
    ASSERT_EQ(Events(hUnit, {kItemPeriodic}).size(), 1U);
    EXPECT_EQ(Events(hUnit, {kItemPeriodic})[0].nData, static_cast<int32_t>(kItem + 1));
    // Skills without an aura state start nothing.
    SkillsStartItemAura(m_ptGame, hUnit, kItem, kSkill, 1);
    EXPECT_EQ(Events(hUnit, {kItemPeriodic}).size(), 1U);
}

TEST_F(SkillItemEventTest, ACastWithNoFreeSpotFailsAndPutsTheAimBack)
{
    katest::ScopedRow<SSKILLSTATS> tRow(Row(kSkill));
    tRow->nItemTarget = 2;
    HUNIT hUnit = Player(1); // the middle room: spots on every side
    hUnit->tSeed = {777, 5};
    HUNIT hAimed = Monster();
    SetMana(hUnit, 0); // an item cast costs nothing
    // The unit's own collision bits over every cell within 20 subtiles.
    const uint32_t dwMask = PathGetCollisionMask(hUnit->hPath);
    const auto fnWalls = [&](bool bSet)
    {
        for (int32_t nDx = -20; nDx <= 20; ++nDx)
        {
            for (int32_t nDy = -20; nDy <= 20; ++nDy)
            {
                (bSet ? CollisionSetMask : CollisionResetMask)(UnitGetRoom(hUnit), UnitGetPosX(hUnit) + nDx,
                                                               UnitGetPosY(hUnit) + nDy, dwMask);
            }
        }
    };
    for (const bool bBlocked : {true, false})
    {
        // Flag 0x40 is tried both clear and set, because the cast must bring back the value it
        // found and not just clear or set it.
        for (const uint32_t dwDone : {0u, 0x40u})
        {
            const int32_t nMissiles = MissileCount();
            // The aim is renewed for each run, and the cast itself is given no target. Finding
            // hAimed on the path afterwards shows that the cast put the old aim back.
            UnitSetTargetUnit(hUnit, hAimed);
            hUnit->dwFlags = (hUnit->dwFlags & ~0x40u) | dwDone;
            if (bBlocked)
            {
                // The walls stand only during the cast and come down before the checks, since the
                // later runs need the cells open.
                fnWalls(true);
            }
            int32_t eType = 0;
            uint32_t dwId = 0;
            int32_t nX = 0;
            int32_t nY = 0;
            const int32_t nResult =
                SkillsCastFromItem(m_ptGame, hUnit, kSkill, 1, nullptr, 1, 1, &eType, &dwId, &nX, &nY, 0);
            if (bBlocked)
            {
                // A failed cast makes no missile and leaves the position output at its starting 0,
                // though the target type is still reported as 6, as in a cast that works.
                fnWalls(false);
                EXPECT_EQ(nResult, 0);
                EXPECT_EQ(MissileCount(), nMissiles);
                EXPECT_EQ(nX, 0);
            }
            else
            {
                EXPECT_NE(nResult, 0);
                EXPECT_EQ(MissileCount(), nMissiles + 1);
                EXPECT_LE(std::abs(nX - UnitGetPosX(hUnit)), 20);
                EXPECT_LE(std::abs(nY - UnitGetPosY(hUnit)), 20);
            }
            EXPECT_EQ(eType, 6);
            EXPECT_EQ(PathGetTargetUnit(hUnit->hPath), hAimed) << bBlocked;
            EXPECT_EQ(hUnit->dwFlags & 0x40u, dwDone) << bBlocked;
        }
    }
    // A skill without an item effect is never cast from an item.
    tRow->nItemEffect = 0;
    int32_t eType = 0;
    uint32_t dwId = 0;
    int32_t nX = 0;
    int32_t nY = 0;
    EXPECT_EQ(SkillsCastFromItem(m_ptGame, hUnit, kSkill, 1, hAimed, 0, 0, &eType, &dwId, &nX, &nY, 0), 0);
}

TEST_F(SkillItemEventTest, KnockbackAlwaysOnSmallNeverOnLargeAboveAQuarter)
{
    // The table hands out const rows, so the cast is needed to alter the size flags; the ScopedRow
    // restores them when the test ends, even after a failed check.
    auto* ptDisplay = const_cast<SMONSTERSTATS2*>(DataTablesGetMonStats2ByClass(MONSTER_THRALL));
    ASSERT_NE(ptDisplay, nullptr);
    katest::ScopedRow<SMONSTERSTATS2> tDisplay(ptDisplay);
    HUNIT hUnit = Wearer(STAT_KNOCKBACK, 1);
    HUNIT hMonster = Monster();
    for (const int32_t nFlag : {MONSTATS2FLAG_SMALL, MONSTATS2FLAG_LARGE})
    {
        // Both size bits are cleared first, so that each pass has exactly one of them whatever the
        // table held.
        ptDisplay->dwFlags &= ~(1u << MONSTATS2FLAG_SMALL | 1u << MONSTATS2FLAG_LARGE);
        ptDisplay->dwFlags |= 1u << nFlag;
        int32_t nKnocked = 0;
        for (int i = 0; i < 200; ++i)
        {
            // Drawing from a copy foretells the handler's draw without moving the wearer's seed.
            SSEED tSeed = hUnit->tSeed;
            const uint32_t dwDraw = SeedRandomRange(&tSeed, 128);
            SDAMAGE tDamage{};
            Fire(7, kStrike, hUnit, hMonster, &tDamage, STAT_KNOCKBACK);
            const bool bKnocked = (tDamage.wResultFlags & HITFLAG_KNOCKBACK) != 0;
            nKnocked += bKnocked ? 1 : 0;
            if (nFlag == MONSTATS2FLAG_SMALL)
            {
                EXPECT_TRUE(bKnocked);
            }
            else if (dwDraw >= 32)
            {
                EXPECT_FALSE(bKnocked) << dwDraw;
            }
        }
        // Draws below 32 are not checked one by one, so this catches a handler that never moves a
        // large monster.
        EXPECT_GT(nKnocked, 0);
    }
    EXPECT_EQ(Fire(7, kStrike, hUnit, hMonster, nullptr, STAT_KNOCKBACK), 0) << "no damage record";
}

TEST_F(SkillItemEventTest, SlowsAreCappedByTheTargetsStrength)
{
    struct Case
    {
        uint16_t wFlags;
        bool bBoss;
        int32_t nCap;
    };
    auto* ptRow = const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(MONSTER_THRALL));
    katest::ScopedRow<SMONSTERSTATS> tRow(ptRow);
    HUNIT hUnit = Wearer(STAT_SLOW_TARGET_PERCENT, 100);
    // The wearer asks for 100 percent, above every cap, so the value stored is the cap itself: 90
    // for a plain monster, 75 for a superunique, 50 for a champion or a boss.
    for (const Case& c : {Case{0, false, 90}, Case{MONFLAG_SUPERUNIQUE, false, 75},
                          Case{MONFLAG_CHAMPION, false, 50}, Case{0, true, 50}})
    {
        // Boss is a flag of the class row, unlike the superunique and champion flags, which are
        // set on the single monster. The row is changed before the monster is made.
        ptRow->dwFlags =
            c.bBoss ? ptRow->dwFlags | 1u << MONSTATSFLAG_BOSS : ptRow->dwFlags & ~(1u << MONSTATSFLAG_BOSS);
        // A new monster for each case keeps the slow of the case before from being read again.
        HUNIT hMonster = Monster();
        MonsterChangeFlags(hMonster, c.wFlags, 1);
        EXPECT_EQ(Fire(19, kStrike, hUnit, hMonster, nullptr, STAT_SLOW_TARGET_PERCENT), 1);
        for (const int32_t nStat : {67, 68, 69})
        {
            // The slow is stored as a negative amount, and the same one on all three stats.
            EXPECT_EQ(ListStat(hMonster, STATE_SLOWED, nStat), -c.nCap)
                << c.wFlags << " " << c.bBoss << " " << nStat;
        }
    }
    HUNIT hPlayer = Player();
    Fire(19, kStrike, hUnit, hPlayer, nullptr, STAT_SLOW_TARGET_PERCENT);
    // A player is capped at 50 like a champion.
    EXPECT_EQ(ListStat(hPlayer, STATE_SLOWED, 67), -50);
}

TEST_F(SkillItemEventTest, BleedingFollowsTheLevelTable)
{
    struct Case
    {
        int32_t nLevel;
        int32_t nTable;
    };
    // The levels sit at the ends of the table's bands, where the gain per level changes: 9 up to
    // level 15, then 18, 27, 36 and 45 above level 60. Level 30 gives 14 x 9 + 15 x 18 = 396, and
    // level 61 gives 1341 + 45 = 1386.
    for (const Case& c :
         {Case{1, 0}, Case{15, 126}, Case{30, 396}, Case{45, 801}, Case{60, 1341}, Case{61, 1386}})
    {
        HUNIT hUnit = Wearer(STAT_OPEN_WOUNDS_CHANCE, 100);
        // Wearer has already set level 30, so the case's level must be written after it.
        StatsSetUnitStat(hUnit, STAT_LEVEL, c.nLevel, 0);
        HUNIT hMonster = Monster();
        HUNIT hPlayer = Player();
        EXPECT_EQ(Fire(15, kStrike, hUnit, hMonster, nullptr, STAT_OPEN_WOUNDS_CHANCE), 1);
        // A flat 40 is added to the table's value and the sum is stored as a loss. At level 15
        // that is 126 + 40 = 166 for a monster, 166 / 4 = 41 for a struck player and 166 / 8 = 20
        // on the damage-dealt event, with fractions dropped.
        EXPECT_EQ(ListStat(hMonster, STATE_BLEEDING, 74), -(c.nTable + 40)) << c.nLevel;
        // Players bleed a quarter, an eighth on the damage-dealt event.
        Fire(15, kStrike, hUnit, hPlayer, nullptr, STAT_OPEN_WOUNDS_CHANCE);
        EXPECT_EQ(ListStat(hPlayer, STATE_BLEEDING, 74), -((c.nTable + 40) / 4)) << c.nLevel;
        // A second player takes the damage-dealt event, so the list left by the strike cannot be
        // mistaken for this one.
        HUNIT hStruck = Player();
        Fire(15, kDealt, hUnit, hStruck, nullptr, STAT_OPEN_WOUNDS_CHANCE);
        EXPECT_EQ(ListStat(hStruck, STATE_BLEEDING, 74), -((c.nTable + 40) / 8)) << c.nLevel;
    }
    // Nothing without the stat.
    EXPECT_EQ(Fire(15, kStrike, Player(), Monster(), nullptr, STAT_OPEN_WOUNDS_CHANCE), 0);
}

// The item curse's level grows as the draw falls below the chance, within
// 1..20; a weak wearer curses only on the lowest draw.
TEST_F(SkillItemEventTest, AnItemCurseIsLevelledByTheDraw)
{
    const int32_t nState = Row(SKILL_COWERING_SIGN)->nAuraTargetState;
    ASSERT_GT(nState, 0);
    // A monster class whose AI a curse may switch, able to walk.
    katest::ScopedRow<SMONSTERSTATS> tClass(
        const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(MONSTER_THRALL)));
    katest::ScopedRow<SMONSTERSTATS2> tDisplay(
        const_cast<SMONSTERSTATS2*>(DataTablesGetMonStats2ByClass(MONSTER_THRALL)));
    tClass->dwFlags |= 1u << MONSTATSFLAG_SWITCHAI;
    tDisplay->dwModes |= 1u << MONMODE_WALK;
    // The two wearers push the chance past both ends of its range, so it is held at 99 for one and
    // at 1 for the other.
    for (const int32_t nWearerLevel : {99, 1})
    {
        // (99 + 4 x 50 - 90 + 6) x 5 is far above 99; (1 + 4 - 90 + 6) x 5 far
        // below 1.
        HUNIT hUnit = Wearer(STAT_CURSE_ON_HIT, nWearerLevel == 99 ? 50 : 1);
        StatsSetUnitStat(hUnit, STAT_LEVEL, nWearerLevel, 0);
        for (int i = 0; i < 40; ++i)
        {
            // Each try gets a monster without the curse and frees it at the end; a curse left from
            // an earlier try would make a miss look like a hit.
            HUNIT hMonster = Monster();
            hMonster->dwFlags |= 0x2 | 0x4 | 0x8;
            SUnitSetAlignment(hMonster, 0, 0);
            StatsSetUnitStat(hMonster, STAT_LEVEL, 90, 0);
            // The copy foretells the draw only as long as the handler's chance roll is the first
            // thing it takes from the wearer's seed. Another draw placed before it would break
            // this test.
            SSEED tSeed = hUnit->tSeed;
            const int32_t nDraw = static_cast<int32_t>(SeedRandomRange(&tSeed, 100));
            // Chance 99 for the strong wearer, 1 for the weak one.
            const int32_t nChance = nWearerLevel == 99 ? 99 : 1;
            Fire(9, kStrike, hUnit, hMonster, nullptr, STAT_CURSE_ON_HIT);
            SSTATLIST* ptList = StatsGetListByState(hMonster, nState);
            // The comparison works both ways: the curse must be there when the draw is below the
            // chance and absent when it is not.
            ASSERT_EQ(ptList != nullptr, nDraw < nChance) << nWearerLevel << " " << nDraw;
            if (ptList != nullptr)
            {
                const int32_t nLevel = StatsGetListSkillLevel(ptList);
                // With a chance of 99, a draw of 0 gives 99 / 5 + 1 = 20, a draw of 50 gives 49 /
                // 5 + 1 = 10 and a draw of 98 gives 1. The weak wearer's only winning draw is 0,
                // which gives level 1.
                EXPECT_EQ(nLevel, std::clamp((nChance - nDraw) / 5 + 1, 1, 20));
                EXPECT_GE(nLevel, 1);
                EXPECT_LE(nLevel, 20);
            }
            SUnitFreeUnit(m_ptGame, hMonster);
        }
    }
}

// A crushing blow takes a share of the other's life: a quarter of a plain
// monster's, less against stronger or more numerous foes and on the
// damage-dealt event, less the other's damage resistance.
TEST_F(SkillItemEventTest, ACrushingBlowTakesAShareOfTheLife)
{
    struct Case
    {
        bool bPlayer;
        uint16_t wFlags;
        int32_t nPlayers;
        int32_t nKind;
        int32_t nResist;
        int32_t nLoss; // points of 1000
    };
    // The plain case loses 1000 / 4 = 250. Three players, a superunique, the damage-dealt event or
    // a resistance of 50 each halve that to 125, and a struck player loses a tenth, 100. A
    // resistance of 300 must stop at no loss and not turn into healing.
    for (const Case& c : {Case{false, 0, 1, kStrike, 0, 250}, Case{false, 0, 3, kStrike, 0, 125},
                          Case{false, MONFLAG_SUPERUNIQUE, 1, kStrike, 0, 125},
                          Case{true, 0, 1, kStrike, 0, 100}, Case{false, 0, 1, kDealt, 0, 125},
                          Case{false, 0, 1, kStrike, 50, 125}, Case{false, 0, 1, kStrike, 300, 0}})
    {
        HUNIT hUnit = Wearer(STAT_CRUSHING_BLOW_CHANCE, 100);
        HUNIT hOther = c.bPlayer ? Player() : Monster();
        if (!c.bPlayer)
        {
            MonsterChangeFlags(hOther, c.wFlags, 1);
        }
        // The number of players is read from a stat on the struck unit, so no further players have
        // to join the game.
        StatsSetUnitStat(hOther, STAT_PLAYER_COUNT, c.nPlayers, 0);
        StatsSetUnitStat(hOther, STAT_DAMAGE_RESIST_PERCENT, c.nResist, 0);
        StatsSetUnitStat(hOther, STAT_MAX_LIFE, 1000 * kPoint, 0);
        StatsSetUnitStat(hOther, STAT_LIFE, 1000 * kPoint, 0);
        SDAMAGE tDamage{};
        EXPECT_EQ(Fire(16, c.nKind, hUnit, hOther, &tDamage, STAT_CRUSHING_BLOW_CHANCE), 1);
        // Life is kept in kPoint units per point, so both the starting life and the expected loss
        // are scaled by it.
        EXPECT_EQ(StatsGetUnitStat(hOther, STAT_LIFE, 0), (1000 - c.nLoss) * kPoint)
            << c.bPlayer << " " << c.wFlags << " " << c.nPlayers << " " << c.nKind << " " << c.nResist;
        EXPECT_EQ(tDamage.wResultFlags & HITFLAG_KILL, 0);
    }
}

// A cast on a strike that got through goes at the other; a tag marks it.
TEST_F(SkillItemEventTest, ACastOnStrikeAndATag)
{
    // The shift binds before the OR, so the skill sits above nStatParamBits and the low bits hold
    // 1. The whole must fit in 16 bits, because Fire puts the stat above it.
    const int32_t nParam = kSkill << sgtDataTables.nStatParamBits | 1;
    HUNIT hUnit = Wearer(STAT_CAST_ON_STRIKE_CHANCE, 100, nParam);
    // With no mana left, the cast further down can only work if the item's cast is free.
    SetMana(hUnit, 0);
    HUNIT hMonster = Monster();
    SDAMAGE tDamage{};
    // The chance is 100, so only the missing HITFLAG_GETHIT in the damage record can hold the cast
    // back.
    EXPECT_EQ(Fire(21, kStrike, hUnit, hMonster, &tDamage, STAT_CAST_ON_STRIKE_CHANCE, nParam), 0)
        << "no hit got through";
    const int32_t nMissiles = MissileCount();
    tDamage.wResultFlags = HITFLAG_GETHIT;
    EXPECT_EQ(Fire(21, kStrike, hUnit, hMonster, &tDamage, STAT_CAST_ON_STRIKE_CHANCE, nParam), 1);
    EXPECT_EQ(MissileCount(), nMissiles + 1);

    StatsSetUnitStat(hUnit, STAT_MARK_TARGET, 1, 0);
    // The tag is fired with the same damage record, which still carries the flag of a hit that got
    // through.
    EXPECT_EQ(Fire(29, kStrike, hUnit, hMonster, &tDamage, STAT_MARK_TARGET), 1);
    EXPECT_NE(StatsGetState(hMonster, STATE_TAGGED), 0);
}

TEST_F(SkillItemEventTest, ManaAndLifeGainsStopAtTheMaximum)
{
    HUNIT hUnit = Wearer(STAT_MANA_LEECH_ON_DAMAGE, 50);
    StatsSetUnitStat(hUnit, STAT_HEAL_AFTER_KILL, 7, 0);
    StatsSetUnitStat(hUnit, STAT_MAX_MANA, 100 * kPoint, 0);
    StatsSetUnitStat(hUnit, STAT_MANA, 10 * kPoint, 0);
    StatsSetUnitStat(hUnit, STAT_MAX_LIFE, 100 * kPoint, 0);
    StatsSetUnitStat(hUnit, STAT_LIFE, 95 * kPoint, 0);
    HUNIT hMonster = Monster();
    SDAMAGE tDamage{};
    tDamage.nTotal = 40 * kPoint;
    EXPECT_EQ(Fire(13, kStrike, hUnit, hMonster, &tDamage, STAT_MANA_LEECH_ON_DAMAGE), 1);
    // Half of the 40 points of damage is 20, added to the 10 the wearer had.
    EXPECT_EQ(Mana(hUnit), 30 * kPoint);
    // 2^30 x 50 is about 53.7 billion, while a signed 32-bit value ends near 2.1 billion. A
    // wrapped product could lower the mana or add too little, so the full 100 points are expected.
    tDamage.nTotal = 1 << 30; // the product needs more than 32 bits
    Fire(13, kStrike, hUnit, hMonster, &tDamage, STAT_MANA_LEECH_ON_DAMAGE);
    EXPECT_EQ(Mana(hUnit), 100 * kPoint);
    Fire(28, 10, hUnit, hMonster, nullptr, STAT_HEAL_AFTER_KILL);
    // The kill's 7 points would bring 95 to 102, so the gain is cut at the maximum of 100.
    EXPECT_EQ(StatsGetUnitStat(hUnit, STAT_LIFE, 0), 100 * kPoint);
}

TEST_F(SkillItemEventTest, ManyHitsOfTheRaiseLeaveOneHandlerAndOnePet)
{
    constexpr int32_t kCorpseEvent = 13;
    // The stat's parameter is the class of the monster to raise, so Fire must be given the same
    // parameter to find the wearer's chance.
    HUNIT hUnit = Wearer(STAT_REANIMATE_CHANCE, 100, MONSTER_THRALL);
    HUNIT hMonster = Monster();
    // Each strike could leave its own handler on the monster, and each handler would raise a pet
    // at its death; three strikes must still leave one.
    for (int i = 0; i < 3; ++i)
    {
        Fire(31, kStrike, hUnit, hMonster, nullptr, STAT_REANIMATE_CHANCE, MONSTER_THRALL);
    }
    EXPECT_EQ(Handlers(hMonster, kCorpseEvent), 1);
    // The monster dies and rises once as the player's pet.
    SUnitSetMode(m_ptGame, hMonster, MONMODE_DEAD);
    // The monster is put in its dead mode first and the event is then fired by hand. The handler
    // is gone once it has run, so one death cannot raise twice.
    SUnitEventFire(m_ptGame, kCorpseEvent, hMonster, nullptr, nullptr);
    EXPECT_EQ(Handlers(hMonster, kCorpseEvent), 0);
    const std::vector<HUNIT> vPets = Pets(hUnit, hMonster);
    ASSERT_EQ(vPets.size(), 1U);
    EXPECT_EQ(UnitGetClass(vPets[0]), MONSTER_THRALL);
    // The corpse is used up: another hit's handler raises nothing.
    Fire(31, kStrike, hUnit, hMonster, nullptr, STAT_REANIMATE_CHANCE, MONSTER_THRALL);
    SUnitEventFire(m_ptGame, kCorpseEvent, hMonster, nullptr, nullptr);
    EXPECT_EQ(Pets(hUnit, hMonster).size(), 1U);
}

TEST_F(SkillItemEventTest, AnItemStatChangedThreeTimesLeavesOneHandler)
{
    HUNIT hUnit = Player();
    // The key has the layout that Fire builds, the stat in the upper 16 bits, here with a
    // parameter of 0.
    const int32_t nKey = STAT_KNOCKBACK << 16;
    for (const int32_t nValue : {1, 2, 3})
    {
        // The pairs of old and new values are 0 to 1, 1 to 2 and 2 to 3. Only the first turns the
        // stat on; the other two must not add a handler, or a strike would run the effect more
        // than once.
        ITEMSStatChangedCallback(m_ptGame, hUnit, nullptr, nKey, nValue - 1, nValue);
    }
    EXPECT_EQ(Handlers(hUnit, kStrike), 1);
    // Going from 3 to 0 means the stat is gone, and its handler must go with it.
    ITEMSStatChangedCallback(m_ptGame, hUnit, nullptr, nKey, 3, 0);
    EXPECT_EQ(Handlers(hUnit, kStrike), 0);
}

} // namespace
