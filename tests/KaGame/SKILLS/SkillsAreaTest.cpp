// Skill areas: the filter word, the radius walks and their picks, area
// effects and area damage on many units, walks whose callbacks free units,
// and the damage rolls by element type.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitFinds.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "SkillsFixture.h"

namespace
{

constexpr uint32_t kMonstersOnly = 0x2;

class SkillsAreaTest : public katest::SkillsFixture
{
protected:
    // A unit at (dx, dy) from the centre of room 0's open ground.
    HUNIT At(int32_t eType, int32_t nClass, int32_t nDX, int32_t nDY, int32_t nMode = 1)
    {
        const HROOM hRoom = Room(0);
        HUNIT hUnit = SUnitAllocUnit(eType, nClass, CentreX() + nDX, CentreY() + nDY, m_ptGame, hRoom,
                                     SUNIT_ALLOC_PLACE, nMode, 0);
        EXPECT_NE(hUnit, nullptr);
        if (hUnit != nullptr && hUnit->ptStatList == nullptr)
        {
            StatsAllocUnitList(hUnit, 0, nullptr, nullptr);
        }
        return hUnit;
    }
    int32_t CentreX() const { return Room(0)->tCoords.nX + 20; }
    int32_t CentreY() const { return Room(0)->tCoords.nY + 20; }

    // The units a walk passes, in the order passed.
    std::vector<HUNIT> Walk(HUNIT hUnit, int32_t nRadius, uint32_t dwFilter)
    {
        std::vector<HUNIT> vSeen;
        SkillsForEachUnitInRadius(
            m_ptGame, hUnit, CentreX(), CentreY(), nRadius, dwFilter,
            [](SSKILLRADIUSCONTEXT* ptContext, HUNIT hFound) -> int32_t
            {
                static_cast<std::vector<HUNIT>*>(ptContext->pData)->push_back(hFound);
                return 1;
            },
            &vSeen, 0, __FILE__, __LINE__);
        return vSeen;
    }
    static bool Has(const std::vector<HUNIT>& vUnits, HUNIT hUnit)
    {
        return std::find(vUnits.begin(), vUnits.end(), hUnit) != vUnits.end();
    }
};

// Radius 5 takes (3, 4) and not (4, 4); the walking unit is never passed to
// its own walk, while the walk around its target passes it when the filter
// word admits it.
TEST_F(SkillsAreaTest, TheRadiusIsADistanceAndTheWalkerIsLeftOut)
{
    HUNIT hCaster = At(UNIT_PLAYER, 0, 0, 0);
    HUNIT hNear = At(UNIT_MONSTER, MONSTER_THRALL, 3, 4);
    HUNIT hFar = At(UNIT_MONSTER, MONSTER_THRALL, 4, 4);
    const std::vector<HUNIT> vSeen = Walk(hCaster, 5, kMonstersOnly | 0x1);
    EXPECT_TRUE(Has(vSeen, hNear));
    EXPECT_FALSE(Has(vSeen, hFar));
    EXPECT_FALSE(Has(vSeen, hCaster));

    PathSetTargetPos(hCaster->hPath, CentreX(), CentreY());
    std::vector<HUNIT> vAround;
    EXPECT_EQ(SkillsForEachUnitAroundTarget(
                  m_ptGame, 0x3, hCaster, 5,
                  [](HUNIT hFound, void* pData)
                  { static_cast<std::vector<HUNIT>*>(pData)->push_back(hFound); },
                  &vAround),
              1);
    EXPECT_TRUE(Has(vAround, hCaster));
    EXPECT_TRUE(Has(vAround, hNear));
    EXPECT_FALSE(Has(vAround, hFar));
    PathSetTargetPos(hCaster->hPath, 0, 0);
    EXPECT_EQ(SkillsForEachUnitAroundTarget(
                  m_ptGame, 0x3, hCaster, 5, [](HUNIT, void*) {}, nullptr),
              0)
        << "no target";
}

// With 0x1000 only corpses (monster mode 12) pass; without it the dying (0)
// and the dead are refused.
TEST_F(SkillsAreaTest, CorpsesAndTheLivingAreApart)
{
    HUNIT hCaster = At(UNIT_PLAYER, 0, 0, 0);
    HUNIT hAlive = At(UNIT_MONSTER, MONSTER_THRALL, 2, 0);
    HUNIT hDying = At(UNIT_MONSTER, MONSTER_THRALL, 0, 2, 0);
    HUNIT hDead = At(UNIT_MONSTER, MONSTER_THRALL, -2, 0, 12);
    struct Case
    {
        HUNIT hUnit;
        bool bLiving;
        bool bCorpse;
    };
    for (const Case& tCase :
         {Case{hAlive, true, false}, Case{hDying, false, false}, Case{hDead, false, true}})
    {
        EXPECT_EQ(SkillsTestTargetFilter(hCaster, tCase.hUnit, kMonstersOnly) != 0, tCase.bLiving);
        EXPECT_EQ(SkillsTestTargetFilter(hCaster, tCase.hUnit, kMonstersOnly | 0x1000) != 0, tCase.bCorpse);
    }
    EXPECT_EQ(SkillsTestTargetFilter(hCaster, hAlive, 0x1), 0) << "players only";
    EXPECT_EQ(SkillsTestTargetFilter(hCaster, nullptr, 0xFFFFFFFF), 0);
}

// The round-robin pick takes the smallest id above the last one, else wraps
// to the smallest; the count goes out.
TEST_F(SkillsAreaTest, TheRoundRobinPickWrapsAround)
{
    HUNIT hCaster = At(UNIT_PLAYER, 0, 0, 0);
    SUnitSetAlignment(hCaster, ALIGNMENT_GOOD, 0);
    std::vector<HUNIT> vFoes;
    for (int32_t i = 0; i < 3; ++i)
    {
        HUNIT hFoe = At(UNIT_MONSTER, MONSTER_THRALL, 2 + 2 * i, 0);
        SUnitSetAlignment(hFoe, ALIGNMENT_EVIL, 0);
        hFoe->dwFlags |= 0x4 | 0x8;
        vFoes.push_back(hFoe);
    }
    std::sort(vFoes.begin(), vFoes.end(), [](HUNIT a, HUNIT b) { return UnitGetId(a) < UnitGetId(b); });
    struct Case
    {
        uint32_t dwLast;
        HUNIT hPicked;
    };
    for (const Case& tCase : {Case{UnitGetId(vFoes[0]), vFoes[1]}, Case{UnitGetId(vFoes[2]), vFoes[0]},
                              Case{0, vFoes[0]}, Case{0xFFFFFFFF, vFoes[0]}})
    {
        int32_t nCount = -1;
        EXPECT_EQ(SkillsFindUnitInRadius(m_ptGame, hCaster, 0, 0, 20, 0, tCase.dwLast, &nCount),
                  tCase.hPicked);
        EXPECT_EQ(nCount, 3);
    }
    EXPECT_EQ(SkillsCountUnitsInRadius(m_ptGame, hCaster, 0, 0, 20, 0), 3);
    EXPECT_EQ(SkillsFindNearestUnit(m_ptGame, hCaster, 20, nullptr), vFoes[0]);
}

// Forty monsters in the area are all reached by an area effect and by area
// damage (a unit find holds more than 15); a record without hit flags hurts
// nobody.
TEST_F(SkillsAreaTest, EveryUnitOfALargeAreaIsReached)
{
    HUNIT hCaster = At(UNIT_PLAYER, 0, 0, 0);
    SUnitSetAlignment(hCaster, ALIGNMENT_GOOD, 0);
    std::vector<HUNIT> vFoes;
    for (int32_t i = 0; i < 40; ++i)
    {
        HUNIT hFoe = At(UNIT_MONSTER, MONSTER_THRALL, -9 + 2 * (i % 10), -8 + 4 * (i / 10) + (i % 2));
        SUnitSetAlignment(hFoe, ALIGNMENT_EVIL, 0);
        hFoe->dwFlags |= 0x4 | 0x8;
        StatsSetUnitStat(hFoe, STAT_LIFE, 1000 * kPoint, 0);
        vFoes.push_back(hFoe);
    }
    static std::set<HUNIT> stReached;
    stReached.clear();
    // Without a radius of its own the effect takes the skill's Param1 +
    // Param2 x (level - 1).
    katest::ScopedRow<SSKILLSTATS> tRow(Row(kSkill));
    tRow->nParam[0] = 16;
    tRow->nParam[1] = 2;
    SkillsDoAreaEffect(m_ptGame, 0x2, CentreX(), CentreY(), hCaster, kSkill, 3,
                       [](SGAMEDATA*, HUNIT, HUNIT hUnit, int32_t, int32_t) -> int32_t
                       {
                           stReached.insert(hUnit);
                           return 1;
                       });
    EXPECT_EQ(stReached.size(), 40u);
    SSKILLAREAEFFECT tEffect{};
    tEffect.filter = 0x2;
    tEffect.hOwner = hCaster;
    tEffect.nSkill = kSkill;
    tEffect.nX = CentreX();
    tEffect.nY = CentreY();
    tEffect.nRadius = 20;
    tEffect.nSkillLevel = 1;
    tEffect.pfnAreaAffect = [](SGAMEDATA*, HUNIT, HUNIT hUnit, int32_t, int32_t) -> int32_t
    {
        stReached.insert(hUnit);
        return 1;
    };
    stReached.clear();
    SkillsAreaEffect(m_ptGame, &tEffect);
    EXPECT_EQ(stReached.size(), 40u);

    SDAMAGE tDamage{};
    tDamage.nPhysical = 10 * kPoint;
    SkillsAreaDamage(m_ptGame, hCaster, CentreX(), CentreY(), 20, &tDamage, 0);
    for (HUNIT hFoe : vFoes)
    {
        EXPECT_EQ(StatsGetUnitStat(hFoe, STAT_LIFE, 0), 1000 * kPoint) << "hit flags 0 hurt nobody";
    }
    tDamage.wResultFlags = 0x1;
    tDamage.dwAttackFlags = DAMAGEFLAG_ANYTARGET;
    SkillsAreaDamage(m_ptGame, hCaster, CentreX(), CentreY(), 20, &tDamage, 0);
    int32_t nHurt = 0;
    for (HUNIT hFoe : vFoes)
    {
        nHurt += StatsGetUnitStat(hFoe, STAT_LIFE, 0) < 1000 * kPoint;
    }
    EXPECT_EQ(nHurt, 40);
}

// A callback may free units of the walk: a unit gone before its turn is
// passed over, never read.
TEST_F(SkillsAreaTest, ACallbackThatFreesTheNextUnitIsSafe)
{
    HUNIT hCaster = At(UNIT_PLAYER, 0, 0, 0);
    for (int32_t i = 0; i < 6; ++i)
    {
        At(UNIT_MONSTER, MONSTER_THRALL, -5 + 2 * i, 2);
    }
    struct SContext
    {
        SGAMEDATA* ptGame;
        std::vector<uint32_t> vSeen;
    } tContext{m_ptGame, {}};
    SkillsForEachUnitInRadius(
        m_ptGame, hCaster, CentreX(), CentreY(), 10, kMonstersOnly,
        [](SSKILLRADIUSCONTEXT* ptRadius, HUNIT hFound) -> int32_t
        {
            auto* ptContext = static_cast<SContext*>(ptRadius->pData);
            ptContext->vSeen.push_back(UnitGetId(hFound));
            // Free every other monster of the area but this one.
            for (SUNIT* ptUnit = *DungeonGetRoomUnitListHead(UnitGetRoom(hFound)); ptUnit != nullptr;)
            {
                SUNIT* ptNext = ptUnit->ptRoomNext;
                if (ptUnit != hFound && UnitGetType(ptUnit) == UNIT_MONSTER)
                {
                    SUnitFreeUnit(ptContext->ptGame, ptUnit);
                }
                ptUnit = ptNext;
            }
            return 1;
        },
        &tContext, 0, __FILE__, __LINE__);
    EXPECT_EQ(tContext.vSeen.size(), 1u);
}

// Type 10 draws one of 1, 2, 4 and 5 with length 50 when none is given;
// each type fills its field, length, hit class and stat.
TEST_F(SkillsAreaTest, ElementalDamageByType)
{
    HUNIT hUnit = At(UNIT_PLAYER, 0, 0, 0);
    struct Case
    {
        int32_t nType;
        int32_t SDAMAGE::*pnField;
        int32_t SDAMAGE::*pnLength; // null: none written
        uint32_t dwHitClass;        // 0xFF: unchanged
        int32_t nStat;
    };
    const Case atCases[] = {
        {1, &SDAMAGE::nFire, nullptr, 0x20, 39},
        {2, &SDAMAGE::nLightning, nullptr, 0x40, 41},
        {3, &SDAMAGE::nMagic, nullptr, 0xFF, 37},
        {4, &SDAMAGE::nCold, &SDAMAGE::nColdLength, 0x30, 43},
        {5, &SDAMAGE::nPoison, &SDAMAGE::nPoisonLength, 0x50, 45},
        {6, &SDAMAGE::nLifeDrain, nullptr, 0xFF, -1},
        {7, &SDAMAGE::nManaDrain, nullptr, 0xFF, -1},
        {8, &SDAMAGE::nStaminaDrain, nullptr, 0xFF, -1},
        {11, &SDAMAGE::nBurning, &SDAMAGE::nBurnLength, 0xFF, -1},
        {12, &SDAMAGE::nCold, &SDAMAGE::nFreezeLength, 0x30, 43},
        {0, &SDAMAGE::nPhysical, nullptr, 0xFF, -1},
        {13, &SDAMAGE::nPhysical, nullptr, 0xFF, -1},
    };
    for (const Case& tCase : atCases)
    {
        SCOPED_TRACE(tCase.nType);
        SDAMAGE tDamage{};
        tDamage.dwHitClass = 0xFF;
        tDamage.*tCase.pnField = 5;
        int32_t nStat = 99;
        int32_t nType = 99;
        SkillsAddElementalDamage(hUnit, &tDamage, tCase.nType, 7, 30, &nStat, &nType);
        EXPECT_EQ(tDamage.*tCase.pnField, 12) << "added";
        if (tCase.pnLength != nullptr)
        {
            EXPECT_EQ(tDamage.*tCase.pnLength, 30);
        }
        EXPECT_EQ(tDamage.dwHitClass, tCase.dwHitClass);
        EXPECT_EQ(nStat, tCase.nStat);
        EXPECT_EQ(nType, tCase.nType);
    }
    // Stun: the length grows by value and length, and saturates.
    SDAMAGE tStun{};
    tStun.nStunLength = INT32_MAX - 5;
    SkillsAddElementalDamage(hUnit, &tStun, 9, 7, 30, nullptr, nullptr);
    EXPECT_EQ(tStun.nStunLength, INT32_MAX);
    EXPECT_EQ(tStun.dwHitClass, 0x60u);
    SDAMAGE tFire{};
    tFire.nFire = INT32_MAX - 1;
    SkillsAddElementalDamage(hUnit, &tFire, 1, 1000, 0, nullptr, nullptr);
    EXPECT_EQ(tFire.nFire, INT32_MAX);

    hUnit->tSeed.dwLow = 12345;
    hUnit->tSeed.dwHigh = 678;
    std::set<int32_t> stTypes;
    for (int32_t i = 0; i < 64; ++i)
    {
        SDAMAGE tDamage{};
        int32_t nType = 0;
        SkillsAddElementalDamage(hUnit, &tDamage, 10, 1, 0, nullptr, &nType);
        stTypes.insert(nType);
        const int32_t nLength = nType == 4 ? tDamage.nColdLength : nType == 5 ? tDamage.nPoisonLength : 50;
        EXPECT_EQ(nLength, 50);
    }
    EXPECT_EQ(stTypes, (std::set<int32_t>{1, 2, 4, 5}));
}

// The rolls draw from the unit's seed: the same seed gives the same roll.
TEST_F(SkillsAreaTest, RollsFollowTheUnitsSeed)
{
    HUNIT hUnit = At(UNIT_PLAYER, 0, 0, 0);
    SkillsSetLevel(hUnit, kSkill, 3, 0, __FILE__, __LINE__);
    const SSEED tSeed = hUnit->tSeed;
    SDAMAGE tFirst{};
    const int32_t nFirst = SkillsRollElementalDamage(hUnit, &tFirst, kSkill, 3);
    SkillsRollPhysicalDamage(hUnit, &tFirst, kSkill, 3);
    hUnit->tSeed = tSeed;
    SDAMAGE tSecond{};
    EXPECT_EQ(SkillsRollElementalDamage(hUnit, &tSecond, kSkill, 3), nFirst);
    SkillsRollPhysicalDamage(hUnit, &tSecond, kSkill, 3);
    EXPECT_EQ(tSecond.nFire, tFirst.nFire);
    EXPECT_EQ(tSecond.nPhysical, tFirst.nPhysical);
    EXPECT_GT(tFirst.nFire, 0) << "the skill burns";
    EXPECT_EQ(SkillsRollElementalDamage(hUnit, &tSecond, 100000, 3), 0);
}

} // namespace
