// Boss modifiers that reach a player's belt or the floor: the knocked belt
// item lands on the floor exactly once (or stays where it was), and the
// death spawn of the level's variant.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/ITEMS/ItemsMoveFixture.h"
#include "KaGame/MONSTER/MonUniqueInternal.h"

namespace
{

// A 70 % knock misses 40 times running with a chance of about 0.3^40, so the loops may count on a
// hit. The refusal test uses the same count the other way round: 40 calls in a row must change
// nothing.
constexpr int kTries = 40; // enough draws that a 70 % knock happens

class MonUniqueKnockTest : public katest::ItemsMoveFixture
{
protected:
    MonUniqueKnockTest() : ItemsMoveFixture(2) {}

    // The monster gets no boss flags here, because the handler is told whether it is a boss
    // through its last argument. The target may be null, which leaves the path without a target
    // unit.
    HUNIT BossTargeting(HUNIT hTarget)
    {
        HUNIT hBoss = Monster();
        PathSetTargetUnit(hBoss->hPath, hTarget);
        return hBoss;
    }
    // The potion passes over the cursor on its way to the belt, so any item that is to stay on the
    // cursor has to be put there afterwards.
    HUNIT InBelt(HUNIT hPlayer, int32_t nSlot)
    {
        HUNIT hPotion = OnCursor(hPlayer, "hp1");
        int32_t nCheat = 0;
        EXPECT_TRUE(ITEMSCursorToBelt(m_ptGame, hPlayer, UnitGetId(hPotion), nSlot, 0, &nCheat));
        return hPotion;
    }
    // Calls the handler taken from the event table directly, so no real hit has to be staged. The
    // helper must return void for ASSERT_NE to compile, and a failed assert leaves this helper
    // only, not the test that called it.
    void Knock(HUNIT hBoss, BOOL bBoss = 1, int nTimes = 1)
    {
        const PFNMONUNIQUEEVENT pfnKnock = MonUniqueGetEventHandler(MONUMOD_KNOCKFLASK, 3);
        ASSERT_NE(pfnKnock, nullptr);
        for (int i = 0; i < nTimes; ++i)
        {
            pfnKnock(m_ptGame, hBoss, MONUMOD_KNOCKFLASK, bBoss);
        }
    }
    // Empty slots are kept as null entries, so comparing two snapshots also shows an item that
    // moved to another slot.
    std::vector<HUNIT> Belt(HUNIT hPlayer) const
    {
        std::vector<HUNIT> vBelt;
        for (int32_t nSlot = 0; nSlot < 16; ++nSlot)
        {
            vBelt.push_back(INVENTORYGetBeltItem(hPlayer->ptInventory, nSlot));
        }
        return vBelt;
    }
};

// Slots 1 and 5 lie in one column, since 5 = 1 + 4. When the item in slot 1 goes, the one above
// drops from 5 to 1 and keeps its handle, while the knocked item turns up on the floor as a new
// unit.
TEST_F(MonUniqueKnockTest, KnockedItemLandsOnTheFloorOnceAndTheColumnCloses)
{
    HUNIT hPlayer = Hero();
    HUNIT hLow = InBelt(hPlayer, 1);
    HUNIT hHigh = InBelt(hPlayer, 5);
    HUNIT hBoss = BossTargeting(hPlayer);
    const std::vector<HUNIT> vBefore = AllItems();

    // Stops at the first knock that succeeds, which is seen by slot 5 becoming empty. Further
    // draws could take the second potion too.
    for (int i = 0; i < kTries && INVENTORYGetBeltItem(hPlayer->ptInventory, 5) != nullptr; ++i)
    {
        Knock(hBoss);
    }
    EXPECT_EQ(INVENTORYGetBeltItem(hPlayer->ptInventory, 1), hHigh);
    EXPECT_EQ(INVENTORYGetBeltItem(hPlayer->ptInventory, 5), nullptr);
    const std::vector<HUNIT> vAfter = AllItems();
    ASSERT_EQ(vAfter.size(), vBefore.size()); // neither lost nor doubled
    EXPECT_EQ(std::count(vAfter.begin(), vAfter.end(), hLow), 0);
    std::vector<HUNIT> vNew;
    std::copy_if(vAfter.begin(), vAfter.end(), std::back_inserter(vNew),
                 [&](HUNIT h) { return std::count(vBefore.begin(), vBefore.end(), h) == 0; });
    ASSERT_EQ(vNew.size(), 1U);
    EXPECT_EQ(UnitGetMode(vNew[0]), ITEM_MODE_ONGROUND);
    EXPECT_NE(UnitGetRoom(vNew[0]), nullptr);
    EXPECT_NE(ITEMSCheckItemFlag(vNew[0], ITEMFLAG_NEWITEM, __LINE__, __FILE__), 0U);
    // The handle of the knocked potion is no longer in the game, so the remaining one stands in
    // for it: both were made from the code "hp1".
    EXPECT_EQ(ITEMSGetCode(vNew[0]), ITEMSGetCode(hHigh));
}

// Every refusal leaves the belt and the game's items exactly as they were.
TEST_F(MonUniqueKnockTest, RefusedKnocksTakeNothing)
{
    // Each value breaks one condition of the knock while the others are kept, so a refusal can be
    // put down to that condition.
    enum class Why
    {
        NotBoss,
        NoTarget,
        MonsterTarget,
        EmptyBelt,
        CursorItem,
        NoFloor,
    };
    for (const Why eWhy :
         {Why::NotBoss, Why::NoTarget, Why::MonsterTarget, Why::EmptyBelt, Why::CursorItem, Why::NoFloor})
    {
        SCOPED_TRACE(static_cast<int>(eWhy));
        HUNIT hPlayer = Hero();
        if (eWhy != Why::EmptyBelt)
        {
            InBelt(hPlayer, 2);
        }
        if (eWhy == Why::CursorItem)
        {
            OnCursor(hPlayer, "cap");
        }
        HUNIT hTarget = eWhy == Why::NoTarget ? nullptr : eWhy == Why::MonsterTarget ? Monster() : hPlayer;
        HUNIT hBoss = BossTargeting(hTarget);
        int32_t nX = 0;
        int32_t nY = 0;
        const HROOM hRoom = eWhy == Why::NoFloor ? Leave(hPlayer, &nX, &nY) : nullptr;
        // Both snapshots are taken after the whole set-up, since the set-up itself adds items. The
        // game is shared by all the rounds, so items of earlier rounds are in the list as well.
        const std::vector<HUNIT> vBelt = Belt(hPlayer);
        const std::vector<HUNIT> vItems = AllItems();

        Knock(hBoss, eWhy != Why::NotBoss, kTries);

        EXPECT_EQ(Belt(hPlayer), vBelt);
        EXPECT_EQ(AllItems(), vItems);
        if (hRoom != nullptr)
        {
            Reenter(hPlayer, hRoom, nX, nY);
        }
    }
}

TEST_F(MonUniqueKnockTest, DeathSpawnPlacesTheLevelsVariantNearTheDyingMonster)
{
    const PFNMONUNIQUEEVENT pfnSpawn = MonUniqueGetEventHandler(MONUMOD_DEATHSPAWN, 1);
    ASSERT_NE(pfnSpawn, nullptr);
    HUNIT hMonster = Monster();
    // The handler places the variant that belongs to the room's level, so the test resolves the
    // class from the same room instead of looking for the base monster.
    const int32_t nVariant = MonsterGetLevelVariant(UnitGetRoom(hMonster), MONSTER_GRAVE_MITE);
    auto Spawned = [&]
    {
        std::vector<HUNIT> vFound;
        // Each entry is the head of a chain linked through ptGameListNext; an empty one is null
        // and is passed over by the inner loop.
        for (SUNIT* ptHead : m_ptGame->ptUnitLists[UNIT_MONSTER])
        {
            for (SUNIT* ptUnit = ptHead; ptUnit != nullptr; ptUnit = ptUnit->ptGameListNext)
            {
                if (ptUnit->nClass == nVariant)
                {
                    vFound.push_back(ptUnit);
                }
            }
        }
        return vFound;
    };

    pfnSpawn(m_ptGame, hMonster, MONUMOD_DEATHSPAWN, 0); // alive: nothing
    EXPECT_TRUE(Spawned().empty());
    EXPECT_EQ(StatsGetState(hMonster, STATE_EXPLODED), 0);

    // The handler acts on a dying monster only, so the same call that did nothing before now
    // spawns one unit and sets the exploded state.
    UnitSetMode(hMonster, MONMODE_DEATH);
    pfnSpawn(m_ptGame, hMonster, MONUMOD_DEATHSPAWN, 0);
    const std::vector<HUNIT> vFound = Spawned();
    ASSERT_EQ(vFound.size(), 1U);
    EXPECT_LE(UnitGetDistanceToUnit(vFound[0], hMonster), 6);
    EXPECT_NE(StatsGetState(hMonster, STATE_EXPLODED), 0);
    pfnSpawn(m_ptGame, nullptr, MONUMOD_DEATHSPAWN, 0); // no unit: nothing to spawn near
    EXPECT_EQ(Spawned().size(), 1U);
}

} // namespace
