// The gear a monster gets from the monequip table: the rows of its class
// from its level on, the leading valid locations, and the owner's item for
// a code of four blanks.
#include <gtest/gtest.h>

#include <vector>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonTables.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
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
constexpr int32_t kStateChannel = 12;
constexpr int32_t kStateControlled = 53;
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
        SSTATLIST* ptList = StatsGetListByState(m_hCaster, kStateChannel);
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
    EXPECT_EQ(StatsGetState(m_hCaster, kStateChannel), 0);

    SetMana(m_hCaster, 10 * kPoint);
    EXPECT_EQ(Start(), 1);
    EXPECT_NE(StatsGetState(m_hCaster, kStateChannel), 0);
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
    StatsSetUnitStat(m_hCaster, 12, 5, 0);
    HUNIT hFoe = Foe(3, 0);
    StatsSetUnitStat(hFoe, 12, 10, 0);
    StatsSetUnitStat(hFoe, 7, 1000 * kPoint, 0);
    StatsSetUnitStat(hFoe, 6, 500 * kPoint, 0);
    PathSetTargetPos(m_hCaster->hPath, m_nX + 3, m_nY);
    ScopedRow<SMONSTERSTATS> tClass(const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(kMonsterClass)));
    tClass->dwFlags |= 1u << MONSTATSFLAG_SWITCHAI; // its AI may be turned
    ASSERT_NE(SkillsCanApplySpecialState(hFoe, 11), 0);
    EXPECT_EQ(sSrvDoFunc051(m_ptGame, m_hCaster, kChannelSkill, 1), 1);
    ASSERT_NE(StatsGetState(hFoe, kStateControlled), 0);
    EXPECT_EQ(StatsGetAlignment(hFoe), 2);
    EXPECT_EQ(StatsGetUnitStat(hFoe, 12, 0), 5);
    EXPECT_EQ(StatsGetUnitStat(hFoe, 7, 0), 500 * kPoint);
    EXPECT_EQ(StatsGetUnitStat(hFoe, 6, 0), 250 * kPoint);

    StatsSetUnitStat(hFoe, 6, 100 * kPoint, 0); // hurt while controlled: a fifth of its life
    StatsExpireTimedLists(hFoe, 100 + 50);
    EXPECT_EQ(StatsGetState(hFoe, kStateControlled), 0);
    EXPECT_EQ(StatsGetAlignment(hFoe), 0);
    EXPECT_EQ(StatsGetUnitStat(hFoe, 12, 0), 10);
    EXPECT_EQ(StatsGetUnitStat(hFoe, 7, 0), 1000 * kPoint);
    EXPECT_EQ(StatsGetUnitStat(hFoe, 6, 0), 200 * kPoint);
}

} // namespace
} // namespace katest
