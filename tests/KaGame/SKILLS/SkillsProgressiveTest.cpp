// Progressive charges: the finishing blow runs the effect of the reached
// count (or every count up to it), each seeing its own count, never again
// from inside an effect, and leaves the attacker's seed as it was.
#include <gtest/gtest.h>

#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "SkillsFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace SkillsProgressiveTestLocal
{

namespace
{

using katest::ScopedRow;

// STATE_CHARGE_GATHER: a pgsv state
constexpr int32_t kChargeStat = 31;
// The copied chart gets its three recording effects at slots 187, 188 and 189, so the row's
// function for count i + 1 is 187 + i.
constexpr int32_t kFirstSlot = 187;

// The fixture turns one skill row into a progressive skill whose three effects only record what
// they see. Charge puts a charge list on the attacker, Release reports a landed blow, and the
// effects append to sm_vSeen, which the tests compare as a whole.
class SkillsProgressiveTest : public katest::SkillsFixture
{
protected:
    SkillsProgressiveTest() : m_tRow(Row(kSkill))
    {
        SetFlag(&*m_tRow, SKILLFLAG_PROGRESSIVE, true);
        // State and stat must be the ones Charge writes, or the charges it attaches would not
        // belong to this skill.
        m_tRow->nAuraState = STATE_CHARGE_GATHER;
        m_tRow->nAuraStat[0] = kChargeStat;
        // Missile ids equal the charge count that picks them, so an effect that notes missile 2
        // ran while the count read as 2.
        m_tRow->nSrvMissileA = 1;
        m_tRow->nSrvMissileB = 2;
        m_tRow->nSrvMissileC = 3;
        for (int32_t i = 0; i < 3; ++i)
        {
            m_tRow->nSrvPrgFunc[i] = static_cast<int16_t>(kFirstSlot + i);
        }
        // Starting from a copy of the real table keeps its other slots working and leaves the
        // shared table untouched.
        m_tChart = sgSkillSrvDoFuncTable;
        m_tChart[kFirstSlot] = sEffect<1>;
        m_tChart[kFirstSlot + 1] = sEffect<2>;
        m_tChart[kFirstSlot + 2] = sEffect<3>;
        // The skill code now holds the address of a fixture member, so the chart has to be taken
        // out again before the fixture goes.
        SkillsSetDoChart(&m_tChart);
        // Effects are plain static functions without a fixture object, so their notes live in
        // statics that would otherwise carry over from the previous test.
        sm_vSeen.clear();
        sm_nNested = 0;

        const HROOM hRoom = Room(0);
        const int32_t nX = hRoom->tCoords.nX + 20;
        const int32_t nY = hRoom->tCoords.nY + 20;
        m_hAttacker =
            SUnitAllocUnit(UNIT_PLAYER, 0, nX, nY, m_ptGame, hRoom, SUNIT_ALLOC_PLACE, PMODE_NEUTRAL, 0);
        m_hTarget = SUnitAllocUnit(UNIT_MONSTER, MONSTER_THRALL, nX + 1, nY, m_ptGame, hRoom,
                                   SUNIT_ALLOC_PLACE, MONMODE_NEUTRAL, 0);
        // Charges are attached to the attacker's stat list and stats are read from it, so a unit
        // allocated without one gets one here.
        for (HUNIT hUnit : {m_hAttacker, m_hTarget})
        {
            if (hUnit->ptStatList == nullptr)
            {
                StatsAllocUnitList(hUnit, 0, nullptr, nullptr);
            }
        }
        UnitSetTargetUnit(m_hAttacker, m_hTarget);
        m_hAttacker->tSeed.dwLow = 4321;
        m_hAttacker->tSeed.dwHigh = 99;
    }
    // The destructor body runs before the members are destroyed, so the chart pointer is cleared
    // while m_tChart still exists.
    ~SkillsProgressiveTest() override { SkillsSetDoChart(nullptr); }

    // Builds the charge list by hand: the count under the row's stat, plus the skill and level
    // that own it. The list and the unit's state bit are set separately, and both are needed. A
    // caller that charges again first detaches the old list, so that only one is present.
    void Charge(int32_t nCharges)
    {
        SSTATLIST* ptList = StatsAllocList(m_ptGame->hMemPool, 0, 0, UNIT_PLAYER, UnitGetId(m_hAttacker));
        StatsSetListState(ptList, STATE_CHARGE_GATHER);
        StatsSetListStat(ptList, kChargeStat, nCharges, 0);
        StatsSetListStat(ptList, STAT_STATE_SKILL_ID, kSkill, 0);
        StatsSetListStat(ptList, STAT_STATE_SKILL_LEVEL, 1, 0);
        StatsAttachList(m_hAttacker, ptList, 1);
        StatsSetState(m_hAttacker, STATE_CHARGE_GATHER, 1);
    }
    void Release()
    {
        // Only result bit 0x1 is set; the same call with an empty SDAMAGE counts as a miss and
        // spends nothing.
        SDAMAGE tHit{};
        tHit.wResultFlags = 0x1;
        SkillsReleaseProgressiveCharges(m_ptGame, m_hAttacker, &tHit);
    }

    // Each effect notes its slot and the missile the charges choose, and
    // tries to finish again.
    template <int N> static int32_t sEffect(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t)
    {
        // The note is made before the nested release, so nBefore already counts this effect. Any
        // growth after that comes from an effect started inside this one, and sm_nNested stays 0
        // when the nested call is refused.
        sm_vSeen.push_back({N, SkillsGetProgressiveMissile(hUnit, nSkill)});
        const size_t nBefore = sm_vSeen.size();
        SDAMAGE tHit{};
        tHit.wResultFlags = 0x1;
        SkillsReleaseProgressiveCharges(ptGame, hUnit, &tHit);
        sm_nNested += static_cast<int32_t>(sm_vSeen.size() - nBefore);
        return 1;
    }

    struct SSeen
    {
        int32_t nSlot;
        int32_t nMissile;
        bool operator==(const SSeen&) const = default;
    };
    static inline std::vector<SSeen> sm_vSeen;
    static inline int32_t sm_nNested = 0;

    ScopedRow<SSKILLSTATS> m_tRow;
    SKILLDOCHART m_tChart{};
    HUNIT m_hAttacker = nullptr;
    HUNIT m_hTarget = nullptr;
};

TEST_F(SkillsProgressiveTest, AReleaseRunsTheReachedCountOnly)
{
    Charge(3);
    EXPECT_EQ(SkillsGetProgressiveMissile(m_hAttacker, kSkill), 3);
    const SSEED tSeed = m_hAttacker->tSeed;
    Release();
    EXPECT_EQ(sm_vSeen, (std::vector<SSeen>{{3, 3}}));
    EXPECT_EQ(sm_nNested, 0) << "no release from inside an effect";
    EXPECT_EQ(StatsGetState(m_hAttacker, STATE_CHARGE_GATHER), 0);
    EXPECT_EQ(StatsGetListByState(m_hAttacker, STATE_CHARGE_GATHER), nullptr);
    EXPECT_EQ(m_hAttacker->tSeed.dwLow, tSeed.dwLow);
    EXPECT_EQ(m_hAttacker->tSeed.dwHigh, tSeed.dwHigh);
    EXPECT_NE(m_hAttacker->dwFlags & 0x40, 0u);
    EXPECT_EQ(SkillsGetProgressiveMissile(m_hAttacker, kSkill), 1) << "no charges: the first missile";
}

// With the stack flag, three charges run slots 1, 2 and 3 in order. Each effect must see its own
// count and not the full three, hence the pairs {1, 1}, {2, 2}, {3, 3}.
TEST_F(SkillsProgressiveTest, AStackingReleaseRunsEveryCountInTurn)
{
    SetFlag(&*m_tRow, SKILLFLAG_PRGSTACK, true);
    Charge(3);
    Release();
    EXPECT_EQ(sm_vSeen, (std::vector<SSeen>{{1, 1}, {2, 2}, {3, 3}}));
    EXPECT_EQ(sm_nNested, 0);
}

// No landed hit, no target or a target out of reach: nothing is spent.
TEST_F(SkillsProgressiveTest, AReleaseNeedsALandedHitOnATargetInReach)
{
    // The two refusals are tried one after the other on the same charges: first a miss with a
    // target set, then a landed hit with the target cleared. The missile still being 2 shows that
    // both charges survived.
    Charge(2);
    SDAMAGE tMissed{};
    SkillsReleaseProgressiveCharges(m_ptGame, m_hAttacker, &tMissed);
    UnitSetTargetUnit(m_hAttacker, nullptr);
    Release();
    EXPECT_TRUE(sm_vSeen.empty());
    EXPECT_NE(StatsGetListByState(m_hAttacker, STATE_CHARGE_GATHER), nullptr);
    EXPECT_EQ(SkillsGetProgressiveMissile(m_hAttacker, kSkill), 2);
    // A skill id outside the table yields -1, unlike a valid skill without charges, which yields
    // its first missile.
    EXPECT_EQ(SkillsGetProgressiveMissile(m_hAttacker, 100000), -1);
}

// The extra damage of the charges on a landed blow by `prgdam`.
TEST_F(SkillsProgressiveTest, ChargesAddDamageByKind)
{
    m_tRow->nParam[0] = 10;
    m_tRow->nParam[1] = 4;
    struct Case
    {
        int32_t nCharges;
        int32_t nLife;
        int32_t nMana;
    };
    // Kind 2 at skill level 1 works in units of nParam[0], here 10: one charge drains 10 life, the
    // second adds 10 mana, and the third doubles both to 20.
    m_tRow->nPrgDam = 2;
    for (const Case& tCase : {Case{1, 10, 0}, Case{2, 10, 10}, Case{3, 20, 20}})
    {
        Charge(tCase.nCharges);
        SDAMAGE tHit{};
        tHit.wResultFlags = 0x1;
        SkillsAddProgressiveDamage(m_hAttacker, &tHit);
        EXPECT_EQ(tHit.nLifeDrain, tCase.nLife) << tCase.nCharges;
        EXPECT_EQ(tHit.nManaDrain, tCase.nMana) << tCase.nCharges;
        SDAMAGE tMissed{};
        SkillsAddProgressiveDamage(m_hAttacker, &tMissed);
        EXPECT_EQ(tMissed.nLifeDrain, 0);
        // Adding damage does not spend the charges, so the list is detached by hand before the
        // next round attaches its own.
        StatsDetachList(m_hAttacker, StatsGetListByState(m_hAttacker, STATE_CHARGE_GATHER));
    }
    // For these kinds only the result bit 0x4000 and some fire damage out of 100 physical are
    // required; the exact amounts are left open.
    for (const uint8_t nKind : {3, 4})
    {
        m_tRow->nPrgDam = nKind;
        Charge(3);
        SDAMAGE tHit{};
        tHit.wResultFlags = 0x1;
        tHit.nPhysical = 100;
        SkillsAddProgressiveDamage(m_hAttacker, &tHit);
        EXPECT_NE(tHit.wResultFlags & 0x4000, 0) << int(nKind);
        EXPECT_GT(tHit.nFire, 0) << int(nKind);
        StatsDetachList(m_hAttacker, StatsGetListByState(m_hAttacker, STATE_CHARGE_GATHER));
    }
}

} // namespace

} // namespace SkillsProgressiveTestLocal
