// Hands: where an item goes on the body by the hand rules, a picked-up item
// equipped by itself, and the weapon sets exchanged and exchanged back.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaGame/ITEMS/ItemsInternal.h"
#include "KaGame/ITEMS/ItemsMoveFixture.h"

namespace
{

class ItemsHandsTest : public katest::ItemsMoveFixture
{
protected:
    HUNIT InHand(HUNIT hPlayer, const char* szCode, int32_t nLoc)
    {
        HUNIT hItem = OnCursor(hPlayer, szCode);
        int32_t nCheat = 0;
        EXPECT_TRUE(ITEMSCursorToBody(m_ptGame, hPlayer, UnitGetId(hItem), nLoc, 1, &nCheat)) << szCode;
        return hItem;
    }
    HUNIT Hand(HUNIT hPlayer, int32_t nLoc)
    {
        return INVENTORYGetBodyItemByLocation(hPlayer->ptInventory, nLoc);
    }
};

TEST_F(ItemsHandsTest, HandRulesNameTheFreeHandOrNone)
{
    struct SCASE
    {
        int32_t nClass;
        const char* szHand4; // null: empty
        const char* szNew;
        int32_t nExpected; // 0: no location
    };
    const SCASE atCases[] = {
        {4, "ssd", "ssd", INVBODYLOC_LARM}, // a dual holder takes a second one-handed weapon
        {0, "ssd", "ssd", 0},               // others put it into the grid
        {0, "ssd", "buc", INVBODYLOC_LARM}, // a shield beside a one-handed weapon
        {4, "ssd", "buc", INVBODYLOC_LARM},
        {0, nullptr, "aqv", 0},             // arrows need a bow in hand
        {0, "sbw", "aqv", INVBODYLOC_LARM}, // arrows beside the bow that shoots them
        {0, "tsw", "buc", 0},               // nothing beside a two-handed weapon
        {0, nullptr, "ssd", INVBODYLOC_RARM},
    };
    for (const SCASE& tCase : atCases)
    {
        HUNIT hPlayer = Hero();
        hPlayer->nClass = tCase.nClass;
        if (tCase.szHand4 != nullptr)
        {
            InHand(hPlayer, tCase.szHand4, INVBODYLOC_RARM);
        }
        HUNIT hNew = Make(hPlayer, tCase.szNew);
        int32_t nLoc = 0;
        const BOOL bFound = sItemsFindBodyLocation(hPlayer, hNew, &nLoc, 1);
        EXPECT_EQ(bFound != 0, tCase.nExpected != 0) << tCase.nClass << " " << tCase.szNew;
        if (bFound)
        {
            EXPECT_EQ(nLoc, tCase.nExpected) << tCase.nClass << " " << tCase.szNew;
        }
    }
}

TEST_F(ItemsHandsTest, AGroundWeaponGoesIntoTheFreeHandOrTheGrid)
{
    HUNIT hPlayer = Hero();
    HUNIT hSword = OnGround(hPlayer, "ssd");
    int32_t nCheat = 0;
    ITEMSGroundToInventory(m_ptGame, hPlayer, UnitGetId(hSword), &nCheat);
    EXPECT_EQ(nCheat, 0);
    EXPECT_EQ(Hand(hPlayer, INVBODYLOC_RARM), hSword);
    EXPECT_EQ(UnitGetMode(hSword), ITEM_MODE_INVBODY);
    // A second one goes to the grid for a holder of one weapon at a time.
    HUNIT hSecond = OnGround(hPlayer, "ssd");
    ITEMSGroundToInventory(m_ptGame, hPlayer, UnitGetId(hSecond), &nCheat);
    EXPECT_EQ(Hand(hPlayer, INVBODYLOC_LARM), nullptr);
    EXPECT_EQ(UnitGetMode(hSecond), ITEM_MODE_STORED);
    EXPECT_EQ(ITEMSGetInvPage(hSecond), 0);
}

// A missile weapon that the left skill cannot serve makes the left hand fall
// back on the throw (skill 2); when the throw cannot serve it either (a bow is
// not thrown), the stored left skill comes back at once. A sword changes
// nothing.
TEST_F(ItemsHandsTest, AMissileWeaponWithoutARangedLeftSkillSelectsTheFallback)
{
    using Told = std::vector<std::pair<uint8_t, uint16_t>>;
    struct SCASE
    {
        const char* szWeapon;
        Told vTold; // the left hand's selections the client is told
        int32_t nLeft;
    };
    const SCASE atCases[] = {
        {"gpm", {{1, 2}}, 2},         // a flask is thrown
        {"sbw", {{1, 2}, {1, 0}}, 0}, // a bow is not: the attack comes back
        {"ssd", {}, 0},
    };
    for (const SCASE& tCase : atCases)
    {
        SCLIENT* ptClient = nullptr;
        HUNIT hPlayer = Hero(&ptClient);
        SkillSelections(ptClient);
        InHand(hPlayer, tCase.szWeapon, INVBODYLOC_RARM);
        EXPECT_EQ(SkillSelections(ptClient), tCase.vTold) << tCase.szWeapon;
        EXPECT_EQ(SkillsGetType(UnitGetLeftSkill(hPlayer), __FILE__, __LINE__), tCase.nLeft)
            << tCase.szWeapon;
    }
}

TEST_F(ItemsHandsTest, TwoSwapsRestoreBothSetsAndTheSwitchSkills)
{
    SCLIENT* ptClient = nullptr;
    HUNIT hPlayer = Hero(&ptClient);
    HUNIT hSword = InHand(hPlayer, "ssd", INVBODYLOC_RARM);
    HUNIT hShield = InHand(hPlayer, "buc", INVBODYLOC_LARM);
    UnitSetSwitchLeftSkill(hPlayer, 0, 0xFFFFFFFF);
    UnitSetSwitchRightSkill(hPlayer, 0, 0xFFFFFFFF);
    const auto fnSkills = [&]
    {
        int32_t nLeft = 0;
        int32_t nRight = 0;
        uint32_t dwLeft = 0;
        uint32_t dwRight = 0;
        UnitGetSwitchLeftSkill(hPlayer, &nLeft, &dwLeft);
        UnitGetSwitchRightSkill(hPlayer, &nRight, &dwRight);
        return std::tuple(nLeft, dwLeft, nRight, dwRight);
    };
    const auto tBefore = fnSkills();
    int32_t nCheat = 0;
    ASSERT_TRUE(ITEMSSwapWeaponSet(m_ptGame, hPlayer, &nCheat));
    EXPECT_EQ(Hand(hPlayer, INVBODYLOC_RARM), nullptr);
    EXPECT_EQ(Hand(hPlayer, INVBODYLOC_LARM), nullptr);
    EXPECT_EQ(Hand(hPlayer, INVBODYLOC_RARM2), hSword);
    EXPECT_EQ(Hand(hPlayer, INVBODYLOC_LARM2), hShield);
    EXPECT_EQ(INVENTORYGetWieldedWeapon(hPlayer->ptInventory), nullptr);
    EXPECT_EQ(ClientGetWeaponSwitch(ptClient), 1);
    ASSERT_TRUE(ITEMSSwapWeaponSet(m_ptGame, hPlayer, &nCheat));
    EXPECT_EQ(Hand(hPlayer, INVBODYLOC_RARM), hSword);
    EXPECT_EQ(Hand(hPlayer, INVBODYLOC_LARM), hShield);
    EXPECT_EQ(Hand(hPlayer, INVBODYLOC_RARM2), nullptr);
    EXPECT_EQ(INVENTORYGetWieldedWeapon(hPlayer->ptInventory), hSword);
    EXPECT_EQ(ClientGetWeaponSwitch(ptClient), 0);
    EXPECT_EQ(fnSkills(), tBefore);
}

TEST_F(ItemsHandsTest, ARefusedSwapLeavesBothSetsAndSkills)
{
    SCLIENT* ptClient = nullptr;
    HUNIT hPlayer = Hero(&ptClient);
    HUNIT hSword = InHand(hPlayer, "ssd", INVBODYLOC_RARM);
    int32_t nCheat = 0;
    ASSERT_TRUE(ITEMSSwapWeaponSet(m_ptGame, hPlayer, &nCheat));
    HUNIT hAxe = InHand(hPlayer, "hax", INVBODYLOC_RARM);
    UnitSetSwitchRightSkill(hPlayer, 3, 0xFFFFFFFF);
    // The second set's item is not worn as it should be: nothing may move.
    UnitSetMode(hSword, ITEM_MODE_STORED);
    ASSERT_FALSE(ITEMSSwapWeaponSet(m_ptGame, hPlayer, &nCheat));
    EXPECT_EQ(nCheat, 1);
    EXPECT_EQ(Hand(hPlayer, INVBODYLOC_RARM), hAxe);
    EXPECT_EQ(Hand(hPlayer, INVBODYLOC_RARM2), hSword);
    EXPECT_EQ(ClientGetWeaponSwitch(ptClient), 1);
    int32_t nSkill = 0;
    uint32_t dwOwner = 0;
    UnitGetSwitchRightSkill(hPlayer, &nSkill, &dwOwner);
    EXPECT_EQ(nSkill, 3);
    UnitSetMode(hSword, ITEM_MODE_INVBODY);
}

} // namespace
