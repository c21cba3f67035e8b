// Stat lists: attaching and detaching, item lists through two levels, the
// disabled and stored forms, the second weapon set, expiry, the removal walks
// and the freeing of a unit list with everything that hangs off it.
#include "StatsFixture.h"

#include <algorithm>

namespace statstest
{
namespace
{

// One call of the remove callback, with the arguments as they were passed.
struct SREMOVECALL
{
    HUNIT hUnit;
    int32_t nState;
    SSTATLIST* ptList;
};

// The remove callback is a plain function without a context argument, so it finds the running
// test's vector through this pointer. Null means that nothing is recorded.
std::vector<SREMOVECALL>* sgpvRemoveCalls = nullptr;

void sRecordRemove(HUNIT hUnit, int32_t nState, SSTATLIST* ptList)
{
    if (sgpvRemoveCalls != nullptr)
    {
        sgpvRemoveCalls->push_back({hUnit, nState, ptList});
    }
}

class StatsListTest : public StatsTest
{
protected:
    void SetUp() override
    {
        StatsTest::SetUp();
        sgpvRemoveCalls = &m_vRemoveCalls;
    }
    void TearDown() override
    {
        // The base class frees units first, while the vector is still there to record into. The
        // pointer is cleared afterwards because the vector dies with the fixture.
        StatsTest::TearDown();
        sgpvRemoveCalls = nullptr;
    }

    // The list gives kSaved a value equal to its state number, so a unit's total shows which lists
    // count: states 3 and 4 together give 7. The callback is set on every such list, so an
    // unexpected removal shows up in m_vRemoveCalls.
    SSTATLIST* MakeStateList(int32_t nState, uint32_t dwFlags = 0, int32_t nExpire = 0)
    {
        SSTATLIST* ptList = MakeList(dwFlags, nExpire);
        StatsSetListState(ptList, nState);
        StatsSetListRemoveCallback(ptList, &sRecordRemove);
        StatsSetListStat(ptList, kSaved, nState, 0);
        return ptList;
    }

    std::vector<SREMOVECALL> m_vRemoveCalls;
};

// Covers the plain list life cycle on one unit: attach, find by state or flags, attach again,
// detach, free.
TEST_F(StatsListTest, AttachDetachAndLookups)
{
    HUNIT hUnit = MakeUnit(UNIT_MONSTER);
    SSTATLIST* ptFirst = MakeStateList(3, 0x8);
    SSTATLIST* ptSecond = MakeStateList(4, 0x20);
    StatsAttachList(hUnit, ptFirst, 1);
    StatsAttachList(hUnit, ptSecond, 1);
    EXPECT_EQ(StatsGetUnitStat(hUnit, kSaved, 0), 7);
    EXPECT_EQ(UnitList(hUnit)->ptActiveChain, ptSecond) << "attached at the head";
    EXPECT_EQ(StatsGetListByState(hUnit, 3), ptFirst);
    EXPECT_EQ(StatsGetListByState(hUnit, 0), nullptr);
    EXPECT_EQ(StatsGetListByFlags(hUnit, 0x8), ptFirst);
    // A flag mask matches a list that has any of its bits. 0x28 fits both lists, so the head of
    // the chain is found first, and the next lookup goes on from there to ptFirst with its 0x8.
    EXPECT_EQ(StatsGetListByFlags(hUnit, 0x28), ptSecond);
    EXPECT_EQ(StatsGetNextListByFlags(ptSecond, 0x28), ptFirst);
    // No list has state 0, so here the flag alone finds the list.
    EXPECT_EQ(StatsGetListByStateOrFlags(hUnit, 0, 0x20), ptSecond);
    // State 3 belongs to ptFirst, but that list has 0x8 and not 0x20, and both conditions must
    // hold. With flags 0, as in the next check, only the state counts.
    EXPECT_EQ(StatsGetListByStateAndFlags(hUnit, 3, 0x20), nullptr);
    EXPECT_EQ(StatsGetListByStateAndFlags(hUnit, 3, 0), ptFirst);

    // Attaching again where it is: subtracted and added again, net no change.
    StatsAttachList(hUnit, ptFirst, 1);
    EXPECT_EQ(StatsGetUnitStat(hUnit, kSaved, 0), 7);
    EXPECT_EQ(UnitList(hUnit)->ptActiveChain, ptFirst);

    // Cleared so that the count below covers the detach alone.
    m_vRemoveCalls.clear();
    // Without a unit argument the list's own parent is used, and the callback still receives
    // hUnit.
    StatsDetachList(nullptr, ptSecond);
    EXPECT_EQ(StatsGetUnitStat(hUnit, kSaved, 0), 3);
    ASSERT_EQ(m_vRemoveCalls.size(), 1u);
    EXPECT_EQ(m_vRemoveCalls[0].hUnit, hUnit);
    EXPECT_EQ(m_vRemoveCalls[0].nState, 4);
    EXPECT_EQ(m_vRemoveCalls[0].ptList, ptSecond);
    // Detaching only unhooks the list; it is still the test's to free.
    StatsFreeList(ptSecond);

    // A unit list is never attached below itself.
    HUNIT hItem = MakeItem();
    StatsAttachItemList(hUnit, hItem, 1);
    // The item already hangs below the unit, so this attach would close a loop of parents. It must
    // be refused, as must the direct attach to itself below.
    StatsAttachList(hItem, hUnit->ptStatList, 1);
    EXPECT_EQ(hUnit->ptStatList->ptParent, nullptr);
    StatsAttachList(hUnit, hUnit->ptStatList, 1);
    EXPECT_EQ(hUnit->ptStatList->ptParent, nullptr);
}

// The gem sits in the item and the item on the wearer, so the total is built from 10 for the
// properties, 100 for the gem and 1000 of the wearer's own, 1110 in all. The base value leaves out
// whatever is attached.
TEST_F(StatsListTest, ItemValuesReachTheWearerThroughTwoLevels)
{
    HUNIT hWearer = MakeUnit(UNIT_PLAYER);
    HUNIT hItem = MakeItem();
    HUNIT hGem = MakeItem();
    SSTATLIST* ptProperties = MakeList(0x40);
    StatsSetListStat(ptProperties, kSaved, 10, 0);
    StatsAttachList(hItem, ptProperties, 1);
    StatsSetUnitStat(hGem, kSaved, 100, 0);
    StatsAttachItemList(hItem, hGem, 1);
    StatsSetUnitStat(hWearer, kSaved, 1000, 0);
    StatsAttachItemList(hWearer, hItem, 1);
    EXPECT_EQ(StatsGetUnitStat(hWearer, kSaved, 0), 1110);
    EXPECT_EQ(StatsGetUnitBaseStat(hWearer, kSaved, 0), 1000);

    BOOL bEnabled = 0;
    EXPECT_EQ(StatsGetAttachedToUnit(hItem, &bEnabled), hWearer);
    EXPECT_EQ(bEnabled, 1);
    // The lookup gives the direct parent, here the item, and not the wearer at the top. The
    // enabled pointer may be null.
    EXPECT_EQ(StatsGetAttachedToUnit(hGem, nullptr), hItem);
    EXPECT_EQ(StatsGetAttachedToUnit(hWearer, &bEnabled), nullptr);
    // The flag was 1 from the earlier call, so this shows it is written even when there is no
    // parent.
    EXPECT_EQ(bEnabled, 0);

    // Changes below travel up.
    StatsAddListStat(ptProperties, kSaved, 5, 0);
    StatsSetUnitStat(hGem, kSaved, 200, 0);
    EXPECT_EQ(StatsGetUnitStat(hWearer, kSaved, 0), 1215);
    EXPECT_EQ(StatsGetUnitStat(hItem, kSaved, 0), 215);

    StatsDetachUnitList(nullptr, hItem);
    EXPECT_EQ(StatsGetUnitStat(hWearer, kSaved, 0), 1000);
    // Only the wearer's own kSaved entry is left.
    EXPECT_EQ(StatsGetUnitFullStatCount(hWearer), 1);
}

// A disabled list stays attached and passes on its ordinary stats, but holds back those marked
// damagerelated. Both the first attach and later changes to the item must keep to this split.
TEST_F(StatsListTest, DisabledItemListCountsOnlyStatsWithoutDamage)
{
    HUNIT hWearer = MakeUnit(UNIT_PLAYER);
    HUNIT hItem = MakeItem(INVBODYLOC_RARM);
    StatsSetUnitStat(hItem, kDamage, 5, 0);
    StatsSetUnitStat(hItem, kSaved, 7, 0);
    StatsAttachItemList(hWearer, hItem, 0);
    EXPECT_EQ(StatsGetUnitStat(hWearer, kDamage, 0), 0);
    EXPECT_EQ(StatsGetUnitStat(hWearer, kSaved, 0), 7);
    BOOL bEnabled = 1;
    EXPECT_EQ(StatsGetAttachedToUnit(hItem, &bEnabled), hWearer);
    EXPECT_EQ(bEnabled, 0);

    // While disabled, only stats without damage reach the wearer.
    StatsSetUnitStat(hItem, kDamage, 6, 0);
    StatsSetUnitStat(hItem, kSaved, 8, 0);
    EXPECT_EQ(StatsGetUnitStat(hWearer, kDamage, 0), 0);
    EXPECT_EQ(StatsGetUnitStat(hWearer, kSaved, 0), 8);

    // One switch call, the result it should return and the wearer's damage afterwards.
    struct SSTEP
    {
        int32_t (*pfnSwitch)(HUNIT, HUNIT);
        int32_t nResult;
        int32_t nDamage;
    };
    // A switch returns 1 when it changes something and 0 when the list is already in that form.
    // Each repeated call checks that the damage of 6 is not added or taken away twice.
    const SSTEP atSteps[] = {
        {&StatsEnableItemList, 1, 6},  {&StatsEnableItemList, 0, 6}, {&StatsDisableItemList, 1, 0},
        {&StatsDisableItemList, 0, 0}, {&StatsEnableItemList, 1, 6},
    };
    for (const SSTEP& tStep : atSteps)
    {
        EXPECT_EQ(tStep.pfnSwitch(hWearer, hItem), tStep.nResult);
        EXPECT_EQ(StatsGetUnitStat(hWearer, kDamage, 0), tStep.nDamage);
        EXPECT_EQ(StatsGetUnitStat(hWearer, kSaved, 0), 8);
    }
    // The item was left enabled by the last step, so this attach has to take the 6 damage back
    // while kSaved stays at 8.
    StatsAttachItemList(hWearer, hItem, 0);
    EXPECT_EQ(StatsGetUnitStat(hWearer, kDamage, 0), 0) << "attach with bEnabled 0 disables";
    EXPECT_EQ(StatsGetUnitStat(hWearer, kSaved, 0), 8);
    StatsDetachList(nullptr, hItem->ptStatList);
    // Only the 8 of kSaved had been added. Taking the damage off as well would leave an entry of
    // -6 on the wearer, and the count would not be 0.
    EXPECT_EQ(StatsGetUnitFullStatCount(hWearer), 0) << "a detached disabled list takes away what it added";

    // A disabled plain list holds its damage back in the same way.
    SSTATLIST* ptList = MakeList();
    StatsSetListStat(ptList, kDamage, 3, 0);
    StatsAttachList(hWearer, ptList, 0);
    StatsSetListStat(ptList, kDamage, 4, 0);
    EXPECT_EQ(StatsGetUnitStat(hWearer, kDamage, 0), 0);
    // The list is freed while still attached, and the damage it held back must leave no entry
    // behind on the wearer.
    StatsFreeList(ptList);
    EXPECT_EQ(StatsGetUnitFullStatCount(hWearer), 0);
}

// Runs both second-set locations with either enabled flag, each time on a new wearer and item.
// Such an item is not attached at all, so even its ordinary stats stay away, unlike those of a
// disabled item.
TEST_F(StatsListTest, SecondWeaponSetNeverCounts)
{
    for (const uint8_t nBodyLoc : {INVBODYLOC_RARM2, INVBODYLOC_LARM2})
    {
        for (const BOOL bEnabled : {0, 1})
        {
            SCOPED_TRACE(testing::Message() << "location " << int{nBodyLoc} << ", enabled " << bEnabled);
            HUNIT hWearer = MakeUnit(UNIT_PLAYER);
            HUNIT hItem = MakeItem(nBodyLoc);
            StatsSetUnitStat(hItem, kSaved, 9, 0);
            StatsSetUnitStat(hItem, kDamage, 9, 0);
            StatsAttachItemList(hWearer, hItem, bEnabled);
            EXPECT_EQ(StatsGetAttachedToUnit(hItem, nullptr), nullptr);
            // The item has no parent here, so there is nothing to enable and the result is 0.
            EXPECT_EQ(StatsEnableItemList(hWearer, hItem), 0);
            EXPECT_EQ(StatsGetUnitFullStatCount(hWearer), 0);

            // Moved there while worn: the next attach only detaches it.
            ITEMSSetBodyLocation(hItem, INVBODYLOC_RARM);
            StatsAttachItemList(hWearer, hItem, 1);
            EXPECT_EQ(StatsGetUnitStat(hWearer, kSaved, 0), 9);
            ITEMSSetBodyLocation(hItem, nBodyLoc);
            StatsAttachItemList(hWearer, hItem, bEnabled);
            EXPECT_EQ(StatsGetUnitFullStatCount(hWearer), 0);
        }
    }
}

// Stored lists hang on a chain of their own: they can be looked up, but their values stay out of
// the unit's totals.
TEST_F(StatsListTest, StoredListsNeverChangeValuesNorCallRemove)
{
    HUNIT hUnit = MakeUnit(UNIT_MONSTER);
    SSTATLIST* ptStored = MakeStateList(5, STATLIST_STORED | 0x40);
    StatsAttachList(hUnit, ptStored, 1);
    EXPECT_EQ(StatsGetUnitFullStatCount(hUnit), 0);
    EXPECT_EQ(StatsGetListByState(hUnit, 5), ptStored) << "found on the stored chain";
    EXPECT_EQ(StatsGetListByFlags(hUnit, STATLIST_STORED | 0x40), ptStored);
    // The same list has the 0x40 bit, but the stored chain is only searched when the mask contains
    // STATLIST_STORED.
    EXPECT_EQ(StatsGetListByFlags(hUnit, 0x40), nullptr);
    // The value goes from 5 to 50 while stored. The unit sees nothing of it now, and gets 50, not
    // 5, once the list is made active.
    StatsSetListStat(ptStored, kSaved, 50, 0);
    EXPECT_EQ(StatsGetUnitFullStatCount(hUnit), 0);

    // Moved to the active chain its values count; moved back they go.
    EXPECT_EQ(StatsSetListStored(hUnit, 5, 0), 1);
    // The list is already active, so nothing moves and the result is 0. State 6 below gives 0
    // because no list has it.
    EXPECT_EQ(StatsSetListStored(hUnit, 5, 0), 0);
    EXPECT_EQ(StatsGetUnitStat(hUnit, kSaved, 0), 50);
    EXPECT_EQ(StatsSetListStored(hUnit, 5, 1), 1);
    EXPECT_EQ(StatsGetUnitFullStatCount(hUnit), 0);
    EXPECT_EQ(StatsSetListStored(hUnit, 6, 1), 0);

    m_vRemoveCalls.clear();
    // Detached from the stored chain, so unlike an active list it makes no remove call.
    StatsDetachList(hUnit, ptStored);
    StatsFreeList(ptStored);
    EXPECT_TRUE(m_vRemoveCalls.empty());
    EXPECT_EQ(StatsGetUnitFullStatCount(hUnit), 0);
}

// One expiry run: the frame set on the list, the frame passed to the walk and what should become
// of the list. A walk with frame 0 counts down instead of comparing. The last field is only
// checked for lists that survive.
struct SEXPIRYCASE
{
    int32_t nExpire;
    int32_t nFrame;
    bool bFreed;
    int32_t nExpireAfter;
};

TEST_F(StatsListTest, TimedListsExpireOnTheirFrame)
{
    // With a real frame, 10 survives frame 9 and goes at 10 or later. With frame 0 each walk takes
    // one off: 1 reaches 0 and is freed, 3 becomes 2 and stays.
    const SEXPIRYCASE atCases[] = {
        {10, 9, false, 10}, {10, 10, true, 0}, {10, 11, true, 0}, {1, 0, true, 0}, {3, 0, false, 2},
    };
    for (const SEXPIRYCASE& tCase : atCases)
    {
        SCOPED_TRACE(testing::Message() << "expire " << tCase.nExpire << ", frame " << tCase.nFrame);
        HUNIT hUnit = MakeUnit(UNIT_PLAYER);
        SSTATLIST* ptTimed = MakeStateList(3);
        StatsSetListExpireFrame(ptTimed, tCase.nExpire);
        EXPECT_NE(ptTimed->dwFlags & STATLIST_TIMED, 0u);
        StatsAttachList(hUnit, ptTimed, 1);
        // A list that expires sooner, ahead of it on the chain.
        SSTATLIST* ptSooner = MakeStateList(4, STATLIST_TIMED, tCase.nFrame == 0 ? 1 : tCase.nFrame);
        StatsAttachList(hUnit, ptSooner, 1);
        m_vRemoveCalls.clear();
        StatsExpireTimedLists(hUnit, tCase.nFrame);
        EXPECT_EQ(StatsGetListByState(hUnit, 4), nullptr);
        EXPECT_EQ(StatsGetListByState(hUnit, 3) == nullptr, tCase.bFreed);
        // One call for the sooner list, and a second when ptTimed goes too.
        EXPECT_EQ(m_vRemoveCalls.size(), tCase.bFreed ? 2u : 1u);
        // ptTimed may only be read if the walk did not free it.
        if (!tCase.bFreed)
        {
            EXPECT_EQ(StatsGetListExpireFrame(ptTimed), tCase.nExpireAfter) << "counted down once";
        }
        // State 3 put 3 into kSaved; the sooner list's 4 must be gone either way.
        EXPECT_EQ(StatsGetUnitStat(hUnit, kSaved, 0), tCase.bFreed ? 0 : 3);
    }

    // Frame 0 stores 0 and leaves the timed flag as it was.
    SSTATLIST* ptList = MakeList();
    StatsSetListExpireFrame(ptList, 0);
    EXPECT_EQ(ptList->dwFlags & STATLIST_TIMED, 0u);
    StatsFreeList(ptList);
}

// Freeing the temporary lists also clears the states they carry, while an ordinary list on the
// same unit is untouched.
TEST_F(StatsListTest, TemporaryListsGoWithTheirStates)
{
    HUNIT hUnit = MakeUnit(UNIT_PLAYER);
    SSTATLIST* ptTemporary = MakeStateList(kDisguiseState, STATLIST_TEMPORARY);
    // The state is set on its own, apart from the list that carries its number, and it also raises
    // the disguise flag on the unit.
    StatsSetState(hUnit, kDisguiseState, 1);
    EXPECT_NE(hUnit->dwFlags2 & UNITFLAG2_DISGUISED, 0u);
    StatsAttachList(hUnit, ptTemporary, 1);
    SSTATLIST* ptKept = MakeStateList(11);
    StatsAttachList(hUnit, ptKept, 1);
    // The unit list itself has the timed flag while a temporary list hangs on it, and loses it
    // again once that list is gone, although ptKept remains.
    EXPECT_NE(UnitList(hUnit)->dwFlags & STATLIST_TIMED, 0u);

    StatsFreeTemporaryLists(hUnit);
    EXPECT_EQ(StatsGetListByState(hUnit, kDisguiseState), nullptr);
    EXPECT_EQ(StatsGetListByState(hUnit, 11), ptKept);
    EXPECT_EQ(UnitList(hUnit)->dwFlags & STATLIST_TIMED, 0u);
    EXPECT_EQ(UnitList(hUnit)->pdwStateBits[0], 0u) << "the state is cleared";
    EXPECT_EQ(hUnit->dwFlags2 & UNITFLAG2_DISGUISED, 0u);
    // The state bits come first and an equal number of words with the changed bits follows. Bit 9,
    // 0x200, stays set there although the state itself is off again.
    EXPECT_EQ(UnitList(hUnit)->pdwStateBits[StatsGetStateDwordCount()], 1u << kDisguiseState)
        << "changed bit";
}

// Death frees the plain lists except those protected by a flag, by an owner of type item or by a
// state that stays on death for this unit type. vKept holds the expected survivors in attach
// order.
TEST_F(StatsListTest, FreeAttachedListsKeepsWhatStaysOnDeath)
{
    HUNIT hUnit = MakeUnit(UNIT_PLAYER);
    HUNIT hItem = MakeItem();
    StatsAttachItemList(hUnit, hItem, 1);
    SSTATLIST* ptItemOwned = StatsAllocList(m_hPool, 0, 0, UNIT_ITEM, 9);
    StatsAttachList(hUnit, ptItemOwned, 1);
    std::vector<SSTATLIST*> vKept = {ptItemOwned};
    for (const uint32_t dwFlags : {STATLIST_KEEP, STATLIST_OVERLAY, STATLIST_MARK})
    {
        // State 20 is in none of the masks, so only the flag can save these three lists.
        vKept.push_back(MakeStateList(20, dwFlags));
        StatsAttachList(hUnit, vKept.back(), 1);
    }
    vKept.push_back(MakeStateList(kStayDeathState));
    StatsAttachList(hUnit, vKept.back(), 1);
    // None of these may survive. State 8 stays on death for monsters only, and this unit is a
    // player; 12 and 0 are in no mask.
    for (const int32_t nState : {kMonStayDeathState, 12, 0})
    {
        StatsAttachList(hUnit, MakeStateList(nState), 1);
    }

    StatsFreeAttachedLists(hUnit);
    std::vector<SSTATLIST*> vLeft;
    for (SSTATLIST* ptList = UnitList(hUnit)->ptActiveChain; ptList != nullptr; ptList = ptList->ptNext)
    {
        // The worn item's list is on the same chain and also survives, but it is checked
        // separately through its parent.
        if (ptList != hItem->ptStatList)
        {
            vLeft.push_back(ptList);
        }
    }
    std::reverse(vLeft.begin(), vLeft.end()); // the chain runs newest first
    EXPECT_EQ(vLeft, vKept);
    EXPECT_EQ(StatsGetAttachedToUnit(hItem, nullptr), hUnit);
    // The same question is answered by unit type: for a player, state 7 stays and state 8 does
    // not.
    EXPECT_EQ(StatsIsStayDeathState(hUnit, kStayDeathState), 1);
    EXPECT_EQ(StatsIsStayDeathState(hUnit, kMonStayDeathState), 0);
}

// Setting and clearing the mark must leave the overlay list without stats and the unit without
// totals. The list is read after the clear, so it is emptied and not freed.
TEST_F(StatsListTest, OverlayListIsEmptiedWithTheMark)
{
    HUNIT hUnit = MakeUnit(UNIT_PLAYER);
    SSTATLIST* ptOverlay = MakeStateList(0, STATLIST_OVERLAY);
    StatsAttachList(hUnit, ptOverlay, 1);
    StatsSetUnitListMark(hUnit);
    EXPECT_EQ(StatsTestUnitListMark(hUnit), 1);
    StatsClearUnitListMark(hUnit);
    EXPECT_EQ(StatsTestUnitListMark(hUnit), 0);
    EXPECT_EQ(StatsGetListStatCount(ptOverlay), 0);
    EXPECT_EQ(StatsGetUnitFullStatCount(hUnit), 0);
}

// Checks the simple list fields, then the order, limits and counts of the calls that copy stats
// out.
TEST_F(StatsListTest, FieldsAndCopies)
{
    SSTATLIST* ptList = StatsAllocList(m_hPool, STATLIST_UNITFORM | 0x8, 0, UNIT_MONSTER, 77);
    EXPECT_EQ(ptList->dwFlags, 0x8u) << "the unit-form bit is never taken from a caller";
    EXPECT_EQ(StatsGetListOwnerType(ptList), UNIT_MONSTER);
    // A null list gives the count of unit types, a value that no real type has.
    EXPECT_EQ(StatsGetListOwnerType(nullptr), NUM_UNITTYPE);
    EXPECT_EQ(StatsGetListOwnerId(ptList), 77u);
    StatsSetListSkill(ptList, 40);
    StatsSetListSkillLevel(ptList, 6);
    EXPECT_EQ(StatsGetListSkill(ptList), 40);
    EXPECT_EQ(StatsGetListSkillLevel(ptList), 6);
    // The parameters go in out of order, while entries are kept sorted by stat and then parameter.
    // Index 0 is therefore parameter 1 with the value 10.
    for (const int nParam : {3, 1, 2})
    {
        StatsSetListStat(ptList, kSaved, 10 * nParam, nParam);
    }
    StatsSetListStat(ptList, kUnsaved, 4, 0);
    EXPECT_EQ(StatsGetListStatByIndex(ptList, 0), 10);
    // Three kSaved entries and one kUnsaved fill indexes 0 to 3, so 4 is past the end and reads as
    // 0.
    EXPECT_EQ(StatsGetListStatByIndex(ptList, 4), 0);
    SSTATENTRY atEntries[8] = {};
    // Room for two entries stops the copy after parameters 1 and 2; the result is the number
    // written, not the number held.
    EXPECT_EQ(StatsCopyListStats(ptList, atEntries, 2), 2);
    EXPECT_EQ(atEntries[1].nKey, StatsMakeKey(kSaved, 2));
    // Only the entries of the one stat are copied, so the third is parameter 3 with the value 30.
    EXPECT_EQ(StatsGetListStatEntries(ptList, kSaved, atEntries, 8), 3);
    EXPECT_EQ(atEntries[2].nValue, 30);
    EXPECT_EQ(StatsGetListStatEntries(ptList, kUnsaved, atEntries, 8), 1);

    HUNIT hUnit = MakeUnit(UNIT_PLAYER);
    StatsAttachList(hUnit, ptList, 1);
    EXPECT_EQ(StatsCopyUnitFullStats(hUnit, atEntries, 8), 4);
    // The unit has three kSaved entries, but the array is offered as two long. A null unit below
    // gives 0.
    EXPECT_EQ(StatsGetUnitStatArray(hUnit, kSaved, atEntries, 2), 2);
    EXPECT_EQ(StatsGetUnitStatArray(nullptr, kSaved, atEntries, 2), 0);
}

// An owner is kept on the pet as a list with the state STATE_OWNED, holding the owner's type and
// id as two stats.
TEST_F(StatsListTest, UnitOwnerTravelsAsStatsOfTheOwnerState)
{
    HUNIT hOwner = MakeUnit(UNIT_PLAYER);
    HUNIT hPet = MakeUnit(UNIT_MONSTER);
    UnitSetOwner(hPet, hOwner);
    UnitSetOwnerTypeAndId(hPet, UNIT_PLAYER, hOwner->dwUnitId); // the list is taken again, not doubled
    SSTATLIST* ptOwnerList = StatsGetListByState(hPet, STATE_OWNED);
    ASSERT_NE(ptOwnerList, nullptr);
    // Asked for any flag at all, the chain has no further list after the owner list.
    EXPECT_EQ(StatsGetNextListByFlags(ptOwnerList, ~0u), nullptr);
    EXPECT_EQ(StatsGetUnitStat(hPet, STAT_OWNER_TYPE, 0), UNIT_PLAYER);
    EXPECT_EQ(StatsGetUnitStat(hPet, STAT_OWNER_ID, 0), static_cast<int32_t>(hOwner->dwUnitId));
    // State bits are packed 32 to a word: the quotient picks the word and the remainder the bit.
    const uint32_t dwOwnerBit = 1u << (STATE_OWNED % 32);
    EXPECT_EQ(UnitList(hPet)->pdwStateBits[STATE_OWNED / 32], dwOwnerBit);

    // A null owner must take away the list, both of its stats and the state bit together.
    UnitSetOwner(hPet, nullptr);
    EXPECT_EQ(StatsGetListByState(hPet, STATE_OWNED), nullptr);
    EXPECT_EQ(StatsGetUnitFullStatCount(hPet), 0);
    EXPECT_EQ(UnitList(hPet)->pdwStateBits[STATE_OWNED / 32], 0u);
}

// Remove callbacks of lists freed with their unit list must not run.
TEST_F(StatsListTest, DeepChainOfItemListsFreesWithoutLeak)
{
    HUNIT hWearer = MakeUnit(UNIT_PLAYER);
    for (int nList = 0; nList < 3; ++nList)
    {
        // The active lists add 30, 31 and 32 to the wearer; the stored ones with 40 to 42 must add
        // nothing.
        StatsAttachList(hWearer, MakeStateList(30 + nList), 1);
        StatsAttachList(hWearer, MakeStateList(40 + nList, STATLIST_STORED), 1);
    }
    // Twelve worn items, each holding a socketed item, each with active and
    // stored plain lists of its own.
    std::vector<HUNIT> vItems;
    for (int nItem = 0; nItem < 12; ++nItem)
    {
        HUNIT hItem = MakeItem();
        HUNIT hSocketed = MakeItem();
        // Each holder counts 1 of its own and 50 from its active list, while the stored 51 is left
        // out. That is 51 per holder and 102 for an item with its socketed one.
        for (HUNIT hHolder : {hItem, hSocketed})
        {
            StatsSetUnitStat(hHolder, kSaved, 1, 0);
            StatsAttachList(hHolder, MakeStateList(50), 1);
            StatsAttachList(hHolder, MakeStateList(51, STATLIST_STORED), 1);
        }
        StatsAttachItemList(hItem, hSocketed, 1);
        StatsAttachItemList(hWearer, hItem, 1);
        vItems.push_back(hItem);
        vItems.push_back(hSocketed);
    }
    // Twelve items at 102 make 1224, and the wearer's own lists add 93, so the total is 1317.
    EXPECT_EQ(StatsGetUnitStat(hWearer, kSaved, 0), 12 * (1 + 50 + 1 + 50) + 30 + 31 + 32);

    m_vRemoveCalls.clear();
    // Freed by hand and not in TearDown, so the state of the items and the callbacks can be
    // checked afterwards.
    FreeUnit(hWearer);
    EXPECT_TRUE(m_vRemoveCalls.empty());
    EXPECT_EQ(StatsGetAttachedToUnit(vItems[0], nullptr), nullptr) << "worn items are only unhooked";
    // The item keeps its full 102, so the socketed item is still attached to it after the wearer
    // is gone.
    EXPECT_EQ(StatsGetUnitStat(vItems[0], kSaved, 0), 102);
    // Each item comes ahead of its socketed item in vItems, so it is freed while that one still
    // hangs below it.
    for (HUNIT hItem : vItems)
    {
        FreeUnit(hItem);
    }
    EXPECT_TRUE(m_vRemoveCalls.empty());
    // All 25 units are freed by now, so the pool must be empty before TearDown runs.
    EXPECT_TRUE(m_tPool.Holds(0));
}

} // namespace
} // namespace statstest
