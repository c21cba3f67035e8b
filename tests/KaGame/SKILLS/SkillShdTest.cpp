// The martial-arts handlers: kicks, rings, scatters and the local seeds
// their patterns come from.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "support/ItemUnits.h"
#include "SkillClassFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace SkillShdTestLocal
{

namespace
{

// SKILL_FLAME_FAN_TRAP: a ring at the target point
constexpr int32_t kMissile = 6; // scatter_bolt

class SkillShdTest : public katest::SkillClassFixture
{
protected:
    SkillShdTest() : SkillClassFixture(SKILL_FLAME_FAN_TRAP)
    {
        Skill().nSrvMissileA = kMissile;
        Skill().nAuraRangeCalc = -1;
        Skill().nPrgCalc[0] = -1;
    }
    void AimAt(int32_t nDX, int32_t nDY)
    {
        Use(1);
        PathSetTargetPos(m_hCaster->hPath, m_nX + nDX, m_nY + nDY);
    }
    // The caster's seed after n draws from the pinned one.
    SSEED After(uint32_t dwSeed, int32_t nDraws) const
    {
        SSEED tSeed{dwSeed, kSeedHigh};
        for (int32_t i = 0; i < nDraws; ++i)
        {
            SeedNextRandom(&tSeed);
        }
        return tSeed;
    }
    static bool Same(const SSEED& a, const SSEED& b) { return a.dwLow == b.dwLow && a.dwHigh == b.dwHigh; }
    int32_t Draws(uint32_t dwSeed) const
    {
        for (int32_t n = 0; n < 1000; ++n)
        {
            if (Same(After(dwSeed, n), m_hCaster->tSeed))
            {
                return n;
            }
        }
        return -1;
    }
};

// The ring takes every step-th of its 64 points: step 3 makes 22 missiles,
// 64 one; a step below 1 is taken as 1, so the ring ends with all 64.
TEST_F(SkillShdTest, ARingTakesEveryStepthPointAndAlwaysEnds)
{
    for (const auto& [szStep, nMissiles] : {std::pair{"3", 22}, std::pair{"64", 1}, std::pair{"100", 1},
                                            std::pair{"0", 64}, std::pair{"-5", 64}})
    {
        SCOPED_TRACE(szStep);
        Skill().nAuraRangeCalc = Calc(szStep);
        AimAt(8, 0);
        Pin(7);
        EXPECT_EQ(sSrvDoFunc037(m_ptGame, m_hCaster, m_nSkill, 1), 1);
        EXPECT_EQ(static_cast<int32_t>(MissilesOf(kMissile).size()), nMissiles);
        EXPECT_EQ(Draws(7), 1 + nMissiles) << "one draw for the ring, one per missile made";
        MissileFreeAll(m_ptGame);
    }
}

// The scatter around the target point: any seed, never a zero offset, and
// the caster's seed goes one draw on (and one per missile made, which each
// creation takes).
TEST_F(SkillShdTest, AScatterNeverHasAZeroOffset)
{
    Skill().nPrgCalc[0] = Calc("4");
    AimAt(6, 2);
    for (uint32_t dwSeed = 1; dwSeed <= 1000; ++dwSeed)
    {
        Pin(dwSeed);
        ASSERT_EQ(sSrvDoFunc041(m_ptGame, m_hCaster, m_nSkill, 1), 1);
        const std::vector<HUNIT> vMade = MissilesOf(kMissile);
        ASSERT_EQ(vMade.size(), 4u);
        for (HUNIT hMissile : vMade)
        {
            const int32_t nCounter = MissileGetCounter(hMissile);
            const auto nX = static_cast<int16_t>(nCounter & 0xFFFF);
            const auto nY = static_cast<int16_t>(nCounter >> 16);
            ASSERT_TRUE(nX != 0 || nY != 0) << "seed " << dwSeed;
            ASSERT_TRUE(nX >= -20 && nX <= 20 && nY >= -20 && nY < 20) << "(0, 0) becomes (20, 0)";
        }
        ASSERT_EQ(Draws(dwSeed), 1 + 4);
        MissileFreeAll(m_ptGame);
    }
    Skill().nPrgCalc[0] = Calc("0");
    EXPECT_EQ(sSrvDoFunc041(m_ptGame, m_hCaster, m_nSkill, 1), 0) << "no count";
}

// Scattered missiles: a spread or count below 2 makes one missile at the
// target point; otherwise up to count, from a local seed, so the caster's
// own seed moves by one draw besides the one each creation takes.
TEST_F(SkillShdTest, ScatteredMissilesDrawFromALocalSeed)
{
    AimAt(12, 0);
    struct Case
    {
        int32_t nCount;
        int32_t nSpread;
        size_t nMost;
        size_t nLeast;
    };
    for (const Case& tCase : {Case{5, 1, 1, 1}, Case{1, 9, 1, 1}, Case{6, 4, 6, 1}, Case{500, 3, 64, 1}})
    {
        SCOPED_TRACE(::testing::Message() << tCase.nCount << " spread " << tCase.nSpread);
        Pin(11);
        EXPECT_EQ(SkillsCreateScatteredMissiles(m_ptGame, m_hCaster, m_hCaster, kMissile, tCase.nCount,
                                                tCase.nSpread, m_nSkill, 1),
                  1);
        const size_t nMade = MissilesOf(kMissile).size();
        EXPECT_LE(nMade, tCase.nMost);
        EXPECT_GE(nMade, tCase.nLeast);
        EXPECT_EQ(Draws(11), 1 + static_cast<int32_t>(nMade));
        MissileFreeAll(m_ptGame);
    }
    PathSetTargetPos(m_hCaster->hPath, 0, 0);
    EXPECT_EQ(SkillsCreateScatteredMissiles(m_ptGame, m_hCaster, m_hCaster, kMissile, 3, 3, m_nSkill, 1), 0);
}

// A multi-kick of one kick: the first kick is the last and knocks back.
TEST_F(SkillShdTest, AMultiKickOfOneKnocksBackAtOnce)
{
    Skill().nCalc[0] = Calc("1");
    Skill().nParam[0] = 10;
    Skill().nParam[1] = 5;
    const HUNIT hFoe = Foe(1, 0);
    const HSKILL hSkill = Use(3, hFoe);
    SeedForHit(hFoe,
               SkillsGetToHit(m_hCaster, m_nSkill, 3) + StatsGetUnitStat(m_hCaster, STAT_TO_HIT_BONUS, 0),
               true);
    EXPECT_EQ(sSrvStFunc24(m_ptGame, m_hCaster, m_nSkill, 3), 1);
    EXPECT_EQ(SkillsGetValueA(hSkill), 0);
    const SDAMAGE* ptKick = SUnitDmgFindQueuedHit(m_hCaster, hFoe);
    ASSERT_NE(ptKick, nullptr);
    EXPECT_EQ(ptKick->wResultFlags & 0xD, 0xD) << "hit, get-hit and knockback";
    EXPECT_EQ(ptKick->nDamagePercent, 10 + 2 * 5);
    EXPECT_EQ(ptKick->dwHitClass, 1u);
    SUnitDmgRemoveQueuedHit(m_ptGame, m_hCaster, hFoe);
    // More kicks: the first one does not knock back.
    Skill().nCalc[0] = Calc("3");
    SeedForHit(hFoe, SkillsGetToHit(m_hCaster, m_nSkill, 3), true);
    EXPECT_EQ(sSrvStFunc24(m_ptGame, m_hCaster, m_nSkill, 3), 1);
    EXPECT_EQ(SkillsGetValueA(hSkill), 2);
    ptKick = SUnitDmgFindQueuedHit(m_hCaster, hFoe);
    ASSERT_NE(ptKick, nullptr);
    EXPECT_EQ(ptKick->wResultFlags & 0x8, 0);
    SUnitDmgRemoveQueuedHit(m_ptGame, m_hCaster, hFoe);
    UnitSetTargetUnit(m_hCaster, nullptr);
    EXPECT_EQ(sSrvStFunc24(m_ptGame, m_hCaster, m_nSkill, 3), 0) << "no target";
    EXPECT_EQ(SkillsGetValueA(hSkill), 0);
}

// A single kick that misses refuses the start, so the driver takes no mana;
// one that lands starts the skill.
TEST_F(SkillShdTest, AMissedKickRefusesTheStartAndCostsNothing)
{
    Skill().nSrvStFunc = 27;
    Skill().nSrvDoFunc = 0;
    Skill().nParam[3] = 0;
    const HUNIT hFoe = Foe(1, 0);
    Use(1, hFoe);
    SetMana(m_hCaster, 100 * kPoint);
    const int32_t nBonus =
        SkillsGetToHit(m_hCaster, m_nSkill, 1) + StatsGetUnitStat(m_hCaster, STAT_TO_HIT_BONUS, 0);
    SeedForHit(hFoe, nBonus, false);
    EXPECT_EQ(SkillsSrvStart(m_ptGame, m_hCaster, m_nSkill, 1, 0), 0);
    EXPECT_EQ(Mana(m_hCaster), 100 * kPoint);
    EXPECT_EQ(SUnitDmgFindQueuedHit(m_hCaster, hFoe), nullptr);
    SeedForHit(hFoe, nBonus, true);
    EXPECT_NE(SkillsSrvStart(m_ptGame, m_hCaster, m_nSkill, 1, 0), 0);
    EXPECT_NE(SUnitDmgFindQueuedHit(m_hCaster, hFoe), nullptr);
}

// A kick takes both hands' weapons out of its attack roll; afterwards the
// wielded weapon counts again and the other hand's does not, whatever the
// lists were before (here both on).
TEST_F(SkillShdTest, AKickLeavesOnlyTheWieldedWeaponCounting)
{
    Skill().nParam[3] = 0;
    INVENTORYAlloc(m_hCaster->hPool, m_hCaster);
    HUNIT ahWeapons[2] = {};
    for (int32_t nHand = 0; nHand < 2; ++nHand)
    {
        HUNIT hItem = katest::NewItem(m_ptGame->hMemPool, "axe");
        ASSERT_NE(hItem, nullptr);
        ASSERT_NE(ITEMSIsA(hItem, ITEMTYPE_WEAPON), 0u) << "a weapon";
        ASSERT_TRUE(INVENTORYPlaceItemAtBodyLocation(m_hCaster->ptInventory, hItem, 4 + nHand));
        ITEMSSetBodyLocation(hItem, static_cast<uint8_t>(4 + nHand));
        StatsAttachItemList(m_hCaster, hItem, 1);
        ahWeapons[nHand] = hItem;
    }
    m_hCaster->ptInventory->nWieldedWeaponId = static_cast<int32_t>(UnitGetId(ahWeapons[0]));
    const HUNIT hWielded = INVENTORYGetWieldedWeapon(m_hCaster->ptInventory);
    ASSERT_TRUE(hWielded == ahWeapons[0] || hWielded == ahWeapons[1]);
    const HUNIT hFoe = Foe(1, 0);
    Use(1, hFoe);
    SeedForHit(hFoe,
               SkillsGetToHit(m_hCaster, m_nSkill, 1) + StatsGetUnitStat(m_hCaster, STAT_TO_HIT_BONUS, 0),
               true);
    ASSERT_EQ(sSrvStFunc27(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    for (HUNIT hItem : ahWeapons)
    {
        BOOL bEnabled = 0;
        EXPECT_EQ(StatsGetAttachedToUnit(hItem, &bEnabled), m_hCaster);
        EXPECT_EQ(bEnabled != 0, hItem == hWielded) << (hItem == hWielded ? "wielded" : "other hand");
    }
    for (HUNIT hItem : ahWeapons)
    {
        INVENTORYUnlinkItem(hItem);
    }
}

// The leap of the even step goes to the target's spot only within the
// skill's range.
TEST_F(SkillShdTest, ALeapStaysWithinItsRange)
{
    Skill().nAuraRangeCalc = Calc("10");
    m_hCaster->nSeqPosition = 2 * 256; // an even sequence frame: the leap
    struct Case
    {
        int32_t nDX;
        int32_t nDY;
        int32_t nResult;
    };
    for (const Case& tCase : {Case{25, 0, 0}, Case{6, 6, 1}})
    {
        const HUNIT hFoe = Foe(tCase.nDX, tCase.nDY);
        Use(1, hFoe);
        const int32_t nX = UnitGetPosX(m_hCaster);
        EXPECT_EQ(sSrvDoFunc052(m_ptGame, m_hCaster, m_nSkill, 1), tCase.nResult) << tCase.nDX;
        if (tCase.nResult == 0)
        {
            EXPECT_EQ(UnitGetPosX(m_hCaster), nX) << "not moved";
        }
        else
        {
            EXPECT_LE(std::abs(UnitGetPosX(m_hCaster) - UnitGetPosX(hFoe)), 3) << "next to the target";
        }
    }
}

} // namespace

} // namespace SkillShdTestLocal
