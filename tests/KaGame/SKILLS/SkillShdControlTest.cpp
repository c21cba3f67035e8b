// The gear a monster gets from the monequip table: the rows of its class
// from its level on, the leading valid locations, and the owner's item for
// a code of four blanks.
#include <gtest/gtest.h>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/MonTables.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/UNIT/ServerUnitFixture.h"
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

} // namespace
} // namespace katest
