// Set items and set bonuses over the bundled five-member set: the wearer's
// partial and full bonuses by the members worn, the members' own bonus lists
// switched by the other members or their number, and the six wearer lists.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/ITEMS/ItemMods.h"
#include "KaCommon/ITEMS/ItemsSets.h"
#include "support/UnitRulesFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace ItemsSetsTestLocal
{

namespace
{

// The bundled set "Stormward Array": its members by position, with the body
// location each is worn at. The cap switches its lists by the number worn,
// the mail and the grips by the other members worn.
constexpr int32_t kStormwardSet = 3;
struct SMEMBER
{
    const char* szCode;
    int32_t nRow;
    int32_t nBodyLoc;
};
constexpr std::array<SMEMBER, 5> kMembers = {{
    {"cap", 9, INVBODYLOC_HEAD},
    {"chn", 10, INVBODYLOC_TORSO},
    {"lgl", 11, INVBODYLOC_GLOVES},
    {"hbt", 12, INVBODYLOC_FEET},
    {"lbl", 13, INVBODYLOC_BELT},
}};

class ItemsSetsTest : public katest::UnitRulesTest
{
protected:
    void SetUp() override
    {
        UnitRulesTest::SetUp();
        m_hPlayer = Unit(UNIT_PLAYER, 0);
    }

    // A member with its own properties and bonus lists.
    HUNIT Member(int32_t nPosition)
    {
        HUNIT hItem = Item(kMembers[nPosition].szCode, ITEMQUALITY_SET);
        ITEMSSetFileIndex(hItem, kMembers[nPosition].nRow);
        ITEMSApplyQualityMods(ITEMMOD_SET, nullptr, hItem, nullptr, 0, 0);
        return hItem;
    }

    // Puts the members on, one after another, each announced to the set rules.
    std::vector<HUNIT> PutOn(const std::vector<int32_t>& vPositions)
    {
        std::vector<HUNIT> vItems;
        for (const int32_t nPosition : vPositions)
        {
            HUNIT hItem = Member(nPosition);
            Wear(m_hPlayer, hItem, kMembers[nPosition].nBodyLoc);
            EXPECT_TRUE(ITEMSUpdateSetBonuses(m_hPlayer, hItem, ITEMSSETOP_PUT_ON, 0));
            vItems.push_back(hItem);
        }
        return vItems;
    }

    // The wearer's list of the set, or null.
    SSTATLIST* SetList(int32_t nSet = kStormwardSet) const
    {
        for (int32_t nState = STATE_ITEMSET1; nState < STATE_ITEMSET1 + NUM_WEARER_SET_STATES; ++nState)
        {
            SSTATLIST* ptList = StatsGetListByState(m_hPlayer, nState);
            if (ptList != nullptr && StatsGetListStat(ptList, STAT_BONUS_VALUE, 0) == nSet)
            {
                return ptList;
            }
        }
        return nullptr;
    }

    // Which of the item's five bonus lists count.
    static std::vector<bool> ListsOn(HUNIT hItem)
    {
        std::vector<bool> vOn;
        for (int32_t nList = 0; nList < NUM_ITEMSET_STATES; ++nList)
        {
            SSTATLIST* ptList = StatsGetListByState(hItem, STATE_ITEMSET1 + nList);
            vOn.push_back(ptList != nullptr && !(ptList->dwFlags & STATLIST_STORED));
        }
        return vOn;
    }

    HUNIT m_hPlayer = nullptr;
};

TEST_F(ItemsSetsTest, WearerBonusesGrowWithTheMembersWorn)
{
    const struct
    {
        std::vector<int32_t> vWorn;
        int32_t nStrength, nVitality, nMaxLife, nAllSkills;
    } kCases[] = {
        {{0}, 0, 0, 0, 0},
        {{0, 1}, 2, 0, 0, 0},
        {{0, 1, 2}, 2, 3, 0, 0},
        {{0, 1, 2, 3}, 2, 3, 2560, 0},
        {{0, 1, 2, 3, 4}, 2, 3, 2560, 1},
    };
    for (const auto& tCase : kCases)
    {
        SCOPED_TRACE(std::to_string(tCase.vWorn.size()) + " worn");
        m_hPlayer = Unit(UNIT_PLAYER, 0);
        PutOn(tCase.vWorn);
        SSTATLIST* ptList = SetList();
        ASSERT_NE(ptList, nullptr);
        EXPECT_EQ(StatsGetListStat(ptList, STAT_STRENGTH, 0), tCase.nStrength);
        EXPECT_EQ(StatsGetListStat(ptList, STAT_VITALITY, 0), tCase.nVitality);
        EXPECT_EQ(StatsGetListStat(ptList, STAT_ENERGY, 0), tCase.nVitality);
        EXPECT_EQ(StatsGetListStat(ptList, STAT_MAX_LIFE, 0), tCase.nMaxLife);
        EXPECT_EQ(StatsGetListStat(ptList, STAT_ALL_SKILL_LEVELS, 0), tCase.nAllSkills);
        EXPECT_EQ(StatsGetListStat(ptList, STAT_MAGIC_FIND_PERCENT, 0), tCase.nAllSkills * 25);
        // The bonus for five partial members never comes: the fifth completes the set.
        EXPECT_EQ(StatsGetListStat(ptList, STAT_FIRE_RESIST, 0), 0);
        EXPECT_EQ(StatsGetUnitStat(m_hPlayer, STAT_STRENGTH, 0), tCase.nStrength);
    }
}

TEST_F(ItemsSetsTest, OwnListsFollowTheOtherMembersOrTheirNumber)
{
    // Grips (position 2, by the other members) with positions 0 and 4 worn.
    std::vector<HUNIT> vItems = PutOn({0, 4, 2});
    EXPECT_EQ(ITEMSGetWornSetMask(m_hPlayer, vItems[2], 1), 0x15u);
    EXPECT_EQ(ITEMSGetWornSetMask(m_hPlayer, vItems[2], 0), 0x11u);
    EXPECT_EQ(ListsOn(vItems[2]), (std::vector<bool>{true, false, false, true, false}));
    // The cap (by number) was put on alone: all off; then three worn: two on.
    EXPECT_EQ(ListsOn(vItems[0]), std::vector<bool>(5, false));
    ITEMSUpdateSetBonuses(m_hPlayer, vItems[0], ITEMSSETOP_PUT_ON, 0);
    EXPECT_EQ(ListsOn(vItems[0]), (std::vector<bool>{true, true, false, false, false}));
    // The first two lists of the cap now count: 10 + 20 attack rating.
    EXPECT_EQ(StatsGetUnitStat(vItems[0], STAT_ATTACK_RATING, 0), 30);
}

TEST_F(ItemsSetsTest, BrokenAndDisabledMembersDoNotCount)
{
    std::vector<HUNIT> vItems = PutOn({0, 1, 2});
    EXPECT_EQ(ITEMSGetWornSetMask(m_hPlayer, vItems[0], 1), 0x7u);
    ITEMSSetItemFlag(vItems[1], ITEMFLAG_BROKEN, 1);
    ITEMSSetItemFlag(vItems[2], ITEMFLAG_DISABLED, 1);
    EXPECT_EQ(ITEMSGetWornSetMask(m_hPlayer, vItems[0], 1), 0x1u);
    EXPECT_EQ(ITEMSGetWornSetMask(nullptr, vItems[0], 1), 0u);
    EXPECT_EQ(ITEMSGetWornSetMask(m_hPlayer, Item("cap"), 1), 0u);
}

TEST_F(ItemsSetsTest, TakingOffRemovesTheWearerList)
{
    std::vector<HUNIT> vItems = PutOn({1});
    ASSERT_NE(SetList(), nullptr);
    INVENTORYRemoveItem(m_hPlayer->ptInventory, vItems[0]);
    EXPECT_TRUE(ITEMSUpdateSetBonuses(m_hPlayer, vItems[0], ITEMSSETOP_TAKEN_OFF, 0));
    EXPECT_EQ(SetList(), nullptr);
    // Again: there is no list left to remove.
    EXPECT_TRUE(ITEMSUpdateSetBonuses(m_hPlayer, vItems[0], ITEMSSETOP_TAKEN_OFF, 0));
    EXPECT_EQ(SetList(), nullptr);
}

TEST_F(ItemsSetsTest, ASeventhSetFindsNoFreeState)
{
    for (int32_t nState = STATE_ITEMSET1; nState < STATE_ITEMSET1 + NUM_WEARER_SET_STATES; ++nState)
    {
        SSTATLIST* ptList = StatsAllocList(m_hPool, 0, 0, UNIT_ITEM, 0);
        StatsAttachList(m_hPlayer, ptList, 1);
        StatsSetListState(ptList, nState);
        StatsAddListStat(ptList, STAT_BONUS_VALUE, 100 + nState, 0);
    }
    PutOn({0, 1});
    EXPECT_EQ(SetList(), nullptr);
    EXPECT_EQ(StatsGetUnitStat(m_hPlayer, STAT_STRENGTH, 0), 0);
}

TEST_F(ItemsSetsTest, ItemsWithoutASetRow)
{
    HUNIT hItem = Item("cap", ITEMQUALITY_SET);
    ITEMSSetFileIndex(hItem, -1);
    EXPECT_EQ(ITEMSGetSetItemRow(hItem), nullptr);
    EXPECT_EQ(ITEMSGetSetItemPosition(hItem), -1);
    Wear(m_hPlayer, hItem, INVBODYLOC_HEAD);
    EXPECT_TRUE(ITEMSUpdateSetBonuses(m_hPlayer, hItem, ITEMSSETOP_PUT_ON, 1));
    EXPECT_EQ(StatsGetListByState(m_hPlayer, STATE_ITEMSET1), nullptr);
    EXPECT_FALSE(ITEMSUpdateSetBonuses(Unit(UNIT_PLAYER, 0), hItem, ITEMSSETOP_PUT_ON, 0)); // no inventory
    EXPECT_EQ(ITEMSGetSetItemPosition(Member(3)), 3);
}

} // namespace

} // namespace ItemsSetsTestLocal
