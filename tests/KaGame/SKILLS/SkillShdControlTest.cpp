// The gear a monster gets from the monequip table: the rows of its class
// from its level on, the leading valid locations, and the owner's item for
// a code of four blanks.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonTables.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/UNIT/ServerUnitFixture.h"
#include "SkillClassFixture.h"
#include "support/ScopedRow.h"

namespace katest
{
namespace
{

class SkillShdEquipTest : public ServerUnitFixture
{
protected:
    SkillShdEquipTest() : ServerUnitFixture(3, 1, 2), m_tLast(&sgtDataTables.ptMonEquipStats[Last()]) {}

    static int32_t Last() { return sgtDataTables.nMonEquipStats - 1; }

    // A monster of the last row's class with an inventory.
    HUNIT Armed()
    {
        HUNIT hUnit = Place(UNIT_MONSTER, m_tLast->nMonster);
        if (hUnit->ptInventory == nullptr)
        {
            INVENTORYAlloc(hUnit->hPool, hUnit);
        }
        return hUnit;
    }
    static uint32_t RightHand(HUNIT hUnit)
    {
        HUNIT hItem = INVENTORYGetBodyItemByLocation(hUnit->ptInventory, INVBODYLOC_RARM);
        return hItem != nullptr ? ITEMSGetCode(hItem) : 0;
    }

    ScopedRow<SMONEQUIPSTATS> m_tLast;
};

TEST_F(SkillShdEquipTest, TheLeadingLocationsAndTheOwnersItemDecide)
{
    ASSERT_GE(Last(), 0);
    struct SCase
    {
        uint32_t dwCode;
        int8_t nLoc1;
        int8_t nLoc2;
        bool bOwnerWears;
        int32_t nLevel;
        uint32_t dwExpected;
    };
    const SCase kCases[] = {
        {KaCode("axe "), INVBODYLOC_RARM, 0, false, 5, KaCode("axe ")},
        {KaCode("axe "), 0, INVBODYLOC_RARM, false, 5, 0},             // loc1 0: nothing from the row
        {KaCode("axe "), INVBODYLOC_RARM, 0, false, 0, 0},             // every row above the level
        {KaCode("    "), INVBODYLOC_RARM, 0, true, 5, KaCode("hax ")}, // the owner's item
        {KaCode("    "), INVBODYLOC_RARM, 0, false, 5, 0},             // the owner wears nothing there
    };
    for (const SCase& tCase : kCases)
    {
        m_tLast->nLevel = 1;
        m_tLast->nOnInit = 0;
        m_tLast->dwItem[0] = tCase.dwCode;
        m_tLast->nLoc[0] = tCase.nLoc1;
        m_tLast->nLoc[1] = tCase.nLoc2;
        m_tLast->dwItem[1] = KaCode("axe ");
        m_tLast->nMod[0] = 200; // outside 0..7: normal
        HUNIT hOwner = Armed();
        if (tCase.bOwnerWears)
        {
            const SMONSTERITEMSPEC tSpec{KaCode("hax "), INVBODYLOC_RARM};
            MonsterCreateItem(m_ptGame, hOwner, &tSpec, 1, 2);
            ASSERT_EQ(RightHand(hOwner), KaCode("hax "));
        }
        HUNIT hMonster = Armed();
        SkillsEquipSummonedMonster(m_ptGame, hOwner, hMonster, 0, tCase.nLevel, 3, 0);
        EXPECT_EQ(RightHand(hMonster), tCase.dwExpected) << tCase.nLevel << " " << int(tCase.nLoc1);
    }
}

constexpr int32_t kChannelSkill = 261; // a Shade row the tests fill
constexpr int32_t kMissile = 1;

class SkillShdChannelTest : public SkillClassFixture
{
protected:
    SkillShdChannelTest() : SkillClassFixture(kChannelSkill)
    {
        Skill().nSrvMissileA = kMissile;
        Skill().nPrgCalc[0] = Calc("3");
        Skill().nStartMana = 10;
        Skill().nMana = 0;
        Skill().nLvlMana = 0;
        Skill().nMinMana = 0;
        Use(1);
        PathSetTargetPos(m_hCaster->hPath, m_nX + 6, m_nY);
    }
    int32_t Start() { return sSrvStFunc26(m_ptGame, m_hCaster, kChannelSkill, 1); }
    int32_t Left()
    {
        SSTATLIST* ptList = StatsGetListByState(m_hCaster, STATE_CHANNELING);
        return ptList != nullptr ? StatsGetListExpireFrame(ptList) - static_cast<int32_t>(m_ptGame->dwFrame)
                                 : -1;
    }
    size_t Shots() const { return MissilesOf(kMissile).size(); }
};

TEST_F(SkillShdChannelTest, TheFirstStartNeedsItsManaAndLaterOnesKeepTheStateAlive)
{
    m_ptGame->dwFrame = 100;
    SetMana(m_hCaster, 5 * kPoint);
    EXPECT_EQ(Start(), 0);
    EXPECT_EQ(StatsGetState(m_hCaster, STATE_CHANNELING), 0);

    SetMana(m_hCaster, 10 * kPoint);
    EXPECT_EQ(Start(), 1);
    EXPECT_NE(StatsGetState(m_hCaster, STATE_CHANNELING), 0);
    EXPECT_EQ(Left(), 21);
    EXPECT_EQ(Shots(), 0u);

    // Later starts are not refused for mana; a shot every n - 1 = 2 frames.
    SetMana(m_hCaster, 0);
    std::vector<size_t> vShots;
    for (int32_t i = 0; i < 7; ++i)
    {
        ++m_ptGame->dwFrame;
        EXPECT_EQ(Start(), 1);
        EXPECT_EQ(Left(), 7);
        vShots.push_back(Shots());
    }
    EXPECT_EQ(vShots, (std::vector<size_t>{1, 1, 2, 2, 3, 3, 4}));
}

TEST_F(SkillShdChannelTest, AShotEveryFrameOrLessNeverFires)
{
    Skill().nPrgCalc[0] = Calc("1");
    m_ptGame->dwFrame = 100;
    EXPECT_EQ(sSrvDoFunc048(m_ptGame, m_hCaster, kChannelSkill, 1), 0);
    EXPECT_EQ(Shots(), 0u);
    Skill().nPrgCalc[0] = Calc("2");
    EXPECT_EQ(sSrvDoFunc048(m_ptGame, m_hCaster, kChannelSkill, 1), 1);
    EXPECT_EQ(sSrvDoFunc048(m_ptGame, m_hCaster, kChannelSkill, 1), 0) << "not twice in one frame";
    EXPECT_EQ(Shots(), 1u);
}

TEST_F(SkillShdChannelTest, AControlledMonsterTakesTheCastersLevelAndGetsItBack)
{
    Skill().nParam[2] = 50; // base length
    Skill().nParam[3] = 0;
    Skill().nParam[4] = 100; // chance 100
    Skill().nParam[5] = 100;
    Skill().nAuraFilter = 0x8003;
    Skill().nPrgCalc[0] = Calc("4");
    m_ptGame->dwFrame = 100;
    StatsSetUnitStat(m_hCaster, STAT_LEVEL, 5, 0);
    HUNIT hFoe = Foe(3, 0);
    StatsSetUnitStat(hFoe, STAT_LEVEL, 10, 0);
    StatsSetUnitStat(hFoe, STAT_MAX_LIFE, 1000 * kPoint, 0);
    StatsSetUnitStat(hFoe, STAT_LIFE, 500 * kPoint, 0);
    PathSetTargetPos(m_hCaster->hPath, m_nX + 3, m_nY);
    ScopedRow<SMONSTERSTATS> tClass(const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(MONSTER_THRALL)));
    tClass->dwFlags |= 1u << MONSTATSFLAG_SWITCHAI; // its AI may be turned
    ASSERT_NE(SkillsCanApplySpecialState(hFoe, 11), 0);
    EXPECT_EQ(sSrvDoFunc051(m_ptGame, m_hCaster, kChannelSkill, 1), 1);
    ASSERT_NE(StatsGetState(hFoe, STATE_DOMINATED), 0);
    EXPECT_EQ(StatsGetAlignment(hFoe), 2);
    EXPECT_EQ(StatsGetUnitStat(hFoe, STAT_LEVEL, 0), 5);
    EXPECT_EQ(StatsGetUnitStat(hFoe, STAT_MAX_LIFE, 0), 500 * kPoint);
    EXPECT_EQ(StatsGetUnitStat(hFoe, STAT_LIFE, 0), 250 * kPoint);

    StatsSetUnitStat(hFoe, STAT_LIFE, 100 * kPoint, 0); // hurt while controlled: a fifth of its life
    StatsExpireTimedLists(hFoe, 100 + 50);
    EXPECT_EQ(StatsGetState(hFoe, STATE_DOMINATED), 0);
    EXPECT_EQ(StatsGetAlignment(hFoe), 0);
    EXPECT_EQ(StatsGetUnitStat(hFoe, STAT_LEVEL, 0), 10);
    EXPECT_EQ(StatsGetUnitStat(hFoe, STAT_MAX_LIFE, 0), 1000 * kPoint);
    EXPECT_EQ(StatsGetUnitStat(hFoe, STAT_LIFE, 0), 200 * kPoint);
}

// The self states, spreading states and summons of the Shade.
class SkillShdSelfTest : public SkillClassFixture
{
protected:
    static constexpr int32_t kSelfState = 112; // stunguard
    static constexpr int32_t kSpreadState = 113;
    static constexpr int32_t kAuraStat = 27;

    SkillShdSelfTest() : SkillClassFixture(kChannelSkill)
    {
        Skill().nSrvMissileA = kMissile;
        Skill().nAuraState = kSelfState;
        Skill().nAuraLenCalc = Calc("40");
        Skill().nAuraStat[0] = kAuraStat;
        Skill().nAuraStatCalc[0] = Calc("7");
        Skill().nSummon = MONSTER_THRALL;
        Skill().nPetType = 1;
        Skill().nPetMax = Calc("10");
        m_ptGame->dwFrame = 100;
        StatsSetUnitStat(m_hCaster, STAT_LEVEL, 9, 0);
        Use(1);
        PathSetTargetPos(m_hCaster->hPath, m_nX + 8, m_nY + 3);
    }

    std::vector<HUNIT> Pets() const
    {
        std::vector<HUNIT> vPets;
        for (SUNIT* ptHead : m_ptGame->ptUnitLists[UNITKIND_MONSTER])
        {
            for (SUNIT* ptUnit = ptHead; ptUnit != nullptr; ptUnit = ptUnit->ptGameListNext)
            {
                if (ptUnit != m_hCaster && AIGetOwner(ptUnit) == m_hCaster)
                {
                    vPets.push_back(ptUnit);
                }
            }
        }
        return vPets;
    }
};

// The state on oneself needs a missile, a length and a state; it carries the
// aura stats and the skill.
TEST_F(SkillShdSelfTest, AStateOnOneselfNeedsAMissileALengthAndAState)
{
    Skill().nSrvMissileA = -1;
    EXPECT_EQ(sSrvStFunc28(m_ptGame, m_hCaster, m_nSkill, 1), 0);
    Skill().nSrvMissileA = kMissile;
    Skill().nAuraLenCalc = Calc("0");
    EXPECT_EQ(sSrvStFunc28(m_ptGame, m_hCaster, m_nSkill, 1), 0);
    EXPECT_EQ(StatsGetState(m_hCaster, kSelfState), 0);
    Skill().nAuraLenCalc = Calc("40");
    ASSERT_EQ(sSrvStFunc28(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    SSTATLIST* ptList = StatsGetListByState(m_hCaster, kSelfState);
    ASSERT_NE(ptList, nullptr);
    EXPECT_EQ(StatsGetListStat(ptList, kAuraStat, 0), 7);
    EXPECT_EQ(StatsGetListStat(ptList, STAT_STATE_SKILL_ID, 0), m_nSkill);
    EXPECT_EQ(StatsGetListExpireFrame(ptList), 140);
}

// The spreading state: once on the caster (not again while it lasts); the
// units around get the target state with the aura stats, and without a
// target state the handler answers 0 though the caster keeps its own.
TEST_F(SkillShdSelfTest, ASpreadingStateReachesTheUnitsAround)
{
    Skill().nAuraRangeCalc = Calc("6");
    Skill().nAuraFilter = 0x8003;
    Skill().nAuraTargetState = -1;
    EXPECT_EQ(sSrvDoFunc047(m_ptGame, m_hCaster, m_nSkill, 1), 0);
    EXPECT_NE(StatsGetState(m_hCaster, kSelfState), 0);
    StatsSetState(m_hCaster, kSelfState, 0);
    StatsExpireTimedLists(m_hCaster, 1000);

    Skill().nAuraTargetState = kSpreadState;
    const HUNIT hNear = Foe(3, 0);
    const HUNIT hFar = Foe(20, 0);
    EXPECT_EQ(sSrvDoFunc047(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    EXPECT_EQ(sSrvDoFunc047(m_ptGame, m_hCaster, m_nSkill, 1), 0) << "the caster has it already";
    SSTATLIST* ptList = StatsGetListByState(hNear, kSpreadState);
    ASSERT_NE(ptList, nullptr);
    EXPECT_EQ(StatsGetListStat(ptList, kAuraStat, 0), 7);
    EXPECT_EQ(StatsGetListByState(hFar, kSpreadState), nullptr);
}

// The blast around the unit lands on every foe in its radius with the row's
// damage, and on none beyond it.
TEST_F(SkillShdSelfTest, ABlastAroundTheUnitHurtsTheFoesInItsRadius)
{
    Skill().nAuraRangeCalc = Calc("6");
    Skill().nAuraFilter = 0x8003;
    Skill().nMinDam = 20;
    Skill().nMaxDam = 20;
    Skill().nHitShift = 8;
    Skill().nResultFlags = 0;
    const HUNIT hNear = Foe(3, 0);
    const HUNIT hFar = Foe(20, 0);
    for (const HUNIT hFoe : {hNear, hFar})
    {
        StatsSetUnitStat(hFoe, STAT_MAX_LIFE, 100 << 8, 0);
        StatsSetUnitStat(hFoe, STAT_LIFE, 100 << 8, 0);
    }
    EXPECT_EQ(sSrvDoFunc053(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    EXPECT_LT(StatsGetUnitStat(hNear, STAT_LIFE, 0), 100 << 8);
    EXPECT_EQ(StatsGetUnitStat(hFar, STAT_LIFE, 0), 100 << 8);
}

// The summons: at the target point (DO45), or out of the caster walking to
// it with the caster's level (DO44); the fighter (DO49) with its life grown
// by Param1 percent per level above the first and the aura stats.
TEST_F(SkillShdSelfTest, SummonsComeOutWhereTheirSlotSays)
{
    EXPECT_EQ(sSrvDoFunc045(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    EXPECT_NE(m_hCaster->dwFlags & 0x40u, 0u);
    std::vector<HUNIT> vPets = Pets();
    ASSERT_EQ(vPets.size(), 1u);
    EXPECT_LE(UnitGetDistanceToPoint(vPets[0], m_nX + 8, m_nY + 3), 3);

    EXPECT_EQ(sSrvDoFunc044(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    vPets = Pets();
    ASSERT_EQ(vPets.size(), 2u);
    const HUNIT hWalker =
        UnitGetDistanceToPoint(vPets[0], m_nX, m_nY) < UnitGetDistanceToPoint(vPets[1], m_nX, m_nY)
            ? vPets[0]
            : vPets[1];
    EXPECT_LE(UnitGetDistanceToPoint(hWalker, m_nX, m_nY), 3);
    EXPECT_EQ(StatsGetUnitStat(hWalker, STAT_LEVEL, 0), 9);
    EXPECT_NE(AIGetCurrentCommand(hWalker), nullptr);

    Skill().nParam[0] = 50;
    ScopedRow<SMONSTERSTATS> tClass(const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(MONSTER_THRALL)));
    for (int32_t i = 0; i < NUM_DIFFICULTIES; ++i)
    {
        tClass->nMinHP[i] = 10; // every fighter of the class starts with the same life
        tClass->nMaxHP[i] = 10;
    }
    const auto sFighter = [this](int32_t nLevel)
    {
        Use(nLevel);
        const std::vector<HUNIT> vBefore = Pets();
        EXPECT_EQ(sSrvDoFunc049(m_ptGame, m_hCaster, m_nSkill, nLevel), 1);
        for (HUNIT hPet : Pets())
        {
            if (std::find(vBefore.begin(), vBefore.end(), hPet) == vBefore.end())
            {
                return hPet;
            }
        }
        return static_cast<HUNIT>(nullptr);
    };
    const HUNIT hFirst = sFighter(1);
    const HUNIT hFighter = sFighter(3);
    ASSERT_NE(hFirst, nullptr);
    ASSERT_NE(hFighter, nullptr);
    EXPECT_EQ(StatsGetUnitStat(hFighter, STAT_LEVEL, 0), 9);
    EXPECT_EQ(StatsGetUnitStat(hFighter, kAuraStat, 0), 7);
    EXPECT_EQ(StatsGetMaxLife(hFighter), StatsGetUnitStat(hFighter, STAT_LIFE, 0));
    // M + M x (3 - 1) x 50 % = 2M, where the first-level fighter keeps M.
    EXPECT_EQ(StatsGetMaxLife(hFighter), 2 * StatsGetMaxLife(hFirst));
}

} // namespace
} // namespace katest
