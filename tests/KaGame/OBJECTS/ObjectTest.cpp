// Object units: init functions, preset objects, link records, regions and
// their spacing rules, operating objects and their events.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/Objects.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/UNITS/UnitObject.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "Platform/Palu/Palu.h"
#include "Platform/Win32/Win32.h"
#include "KaGame/UNIT/ServerUnitFixture.h"
#include "RowEdit.h"
#include "support/ScopedRow.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace ObjectTestLocal
{

namespace
{

// Makes objects from table rows in the game of the base fixture and checks the state creation
// leaves, the per-level region records, and how operating moves an object between modes. A test
// that needs a special row edits it first and only then calls Object(), because the edit has to be
// in place when the unit is made; the edit is undone at the end of its scope. The regions and
// their seed belong to the game and not to one object, so tests that depend on them reset them by
// hand. Later tests derive from this fixture to add a clock they control.
class ObjectTest : public katest::ServerUnitFixture
{
protected:
    ObjectTest() : ServerUnitFixture(3, 1, 2) {}

    HUNIT Object(int32_t nClass, int32_t nMode = OBJECTMODE_NEUTRAL)
    {
        return Place(UNIT_OBJECT, nClass, 0, nMode);
    }
    static uint8_t Attributes(HUNIT hObject) { return hObject->uTypeData.ptObjectData->bAttributes; }
};

// Attackable and selectable are switched on in the row so that both bits of 0x6 must appear on the
// unit. The attributes, mode and event list then have to stay untouched, which shows that these
// four init numbers add nothing of their own.
TEST_F(ObjectTest, InitFunctionsWithoutBehaviourStillGiveFlagsAndALinkRecord)
{
    for (const uint8_t bInit : {0, 35, 36, 40})
    {
        RowEdit tRow(OBJECT_TORCH);
        tRow->nInitFn = bInit;
        tRow->nIsAttackable = 1;
        tRow->nSelectable[0] = 1;
        tRow->nPreOperate = 0;
        HUNIT hObject = Object(OBJECT_TORCH, 0);
        ASSERT_NE(hObject, nullptr);
        EXPECT_EQ(hObject->dwFlags & 0x6, 0x6u) << int(bInit);
        EXPECT_EQ(Attributes(hObject), 0) << int(bInit);
        EXPECT_EQ(hObject->nMode, OBJECTMODE_NEUTRAL) << int(bInit);
        EXPECT_TRUE(Events(hObject, {0, 1, 3, 8}).empty()) << int(bInit);
        // A new object already answers with 0xFFFFFFFF, the same value a null unit gives, so a
        // caller can't tell "no link set" from "no object" by this id alone.
        EXPECT_EQ(ObjectGetLinkId(hObject), 0xFFFFFFFFu);
        ObjectSetLinkId(hObject, 42);
        EXPECT_EQ(ObjectGetLinkId(hObject), 42u);
        SUnitFreeUnit(m_ptGame, hObject);
    }
    EXPECT_EQ(ObjectGetLinkId(nullptr), 0xFFFFFFFFu);
}

// A nest in a room of 40 x 40 makes monsters of its two classes on spots
// away from the room's edges and opens; the same seed gives the same spots.
TEST_F(ObjectTest, ANestSpawnsItsTwoClassesOnUsableSpotsAndOpens)
{
    // Both monster rows are guarded before they are overwritten, since the table is shared and
    // later tests need its real contents back.
    katest::ScopedRow<SMONSTERSTATS> tRowA(
        const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(MONSTER_NEST_SKITTER)));
    katest::ScopedRow<SMONSTERSTATS> tRowB(
        const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(MONSTER_NEST_CREEPER)));
    *tRowA = *DataTablesGetMonStats(MONSTER_THRALL);
    *tRowB = *DataTablesGetMonStats(MONSTER_THRALL);
    // The copies above bring the source row's wId along, so the ids must be written after them;
    // set earlier, they would be overwritten and both rows would carry the same number.
    tRowA->wId = 403;
    tRowB->wId = 404;
    RowEdit tRow(OBJECT_TORCH);
    tRow->nInitFn = 46;
    tRow->nPreOperate = 0;
    const SCOORDS& r = Room(0)->tCoords;
    // The limits further down use the literal 40, so the test stops here if the room has another
    // width.
    ASSERT_EQ(r.nSizeGameX, 40);
    std::vector<std::pair<int32_t, int32_t>> vFirst;
    for (int32_t nRun = 0; nRun < 2; ++nRun)
    {
        // The seed is put back before the object is made because creation draws the spots from it.
        // Without this the second run would continue from where the first stopped and give other
        // spots.
        ObjRgnGetRoot(m_ptGame)->tSeed = {1234, 99};
        HUNIT hObject = Object(OBJECT_TORCH, 0);
        ASSERT_NE(hObject, nullptr);
        std::vector<std::pair<int32_t, int32_t>> vSpots;
        std::vector<HUNIT> vMonsters;
        // This walk takes in the monsters of the whole game, so it relies on none being there
        // before the nest is made. Units are only collected here, since freeing one while
        // following ptGameListNext would break the walk.
        for (SUNIT* ptHead : m_ptGame->ptUnitLists[UNIT_MONSTER])
        {
            for (SUNIT* ptUnit = ptHead; ptUnit != nullptr; ptUnit = ptUnit->ptGameListNext)
            {
                const int32_t nClass = UnitGetClass(ptUnit);
                EXPECT_TRUE(nClass == 403 || nClass == 404) << nClass;
                const int32_t nX = UnitGetPosX(ptUnit);
                const int32_t nY = UnitGetPosY(ptUnit);
                // Together the four limits allow offsets 2 to 36 on both axes: a monster at r.nX +
                // 1 or r.nX + 37 already fails.
                EXPECT_GT(nX, r.nX + 1);
                EXPECT_GT(nY, r.nY + 1);
                EXPECT_LT(nX, r.nX + 40 - 3); // the spot, or one step beside it
                EXPECT_LT(nY, r.nY + 40 - 3);
                vSpots.emplace_back(nX, nY);
                vMonsters.push_back(ptUnit);
            }
        }
        EXPECT_FALSE(vSpots.empty());
        // Mode 2 is expected only if something spawned. The check before it does not end the test,
        // so an empty nest is still compared with the closed mode 0.
        EXPECT_EQ(hObject->nMode, vSpots.empty() ? 0 : 2);
        // Sorting makes the comparison depend on the spots alone and not on the order in which the
        // unit lists hold the monsters.
        std::sort(vSpots.begin(), vSpots.end());
        if (nRun == 0)
        {
            vFirst = vSpots;
        }
        else
        {
            EXPECT_EQ(vSpots, vFirst);
        }
        // The monsters of this run must go before the next one, or the second walk would count
        // them again and the two spot lists would differ.
        for (HUNIT hMonster : vMonsters)
        {
            SUnitFreeUnit(m_ptGame, hMonster);
        }
        SUnitFreeUnit(m_ptGame, hObject);
    }
}

// 200 lies beyond both charts (80 init and 101 operate entries). Creation must still return an
// object, with the odd starting mode 9 replaced by neutral, and operating it returns 0 while
// setting the result to 1.
TEST_F(ObjectTest, RowsTheChartsCannotServeAreLoggedNotFatal)
{
    RowEdit tRow(OBJECT_TORCH);
    tRow->nInitFn = 200;
    tRow->nOperateFn = 200;
    HUNIT hObject = Object(OBJECT_TORCH, 9);
    ASSERT_NE(hObject, nullptr);
    EXPECT_EQ(hObject->nMode, OBJECTMODE_NEUTRAL);
    int32_t nResult = 0;
    EXPECT_EQ(ObjModeOperate(m_ptGame, nullptr, UNIT_OBJECT, hObject->dwUnitId, &nResult), 0);
    EXPECT_EQ(nResult, 1);
}

// Rules every edit of the bundled tables must keep (ctest -L rules).
using ObjectRules = ObjectTest;

// The alias gives these checks a suite name of their own while they run on the same fixture.
TEST_F(ObjectRules, OurObjectsRowsIndexTheChartsInRange)
{
    // This goes over the bundled rows as they are, with no edit active, so a row added with a
    // number past a chart's end is reported with its class.
    for (int32_t nClass = 0; nClass < sgtObjectDataTable.nObjectCount; ++nClass)
    {
        const SOBJECTDATA& tRow = sgtObjectDataTable.ptRows[nClass];
        EXPECT_LT(tRow.nInitFn, 80) << nClass;
        EXPECT_LT(tRow.nOperateFn, 101) << nClass;
        EXPECT_LT(tRow.nPopulateFn, 10) << nClass;
    }
    // The edges of the charts: the last rows serve, one past them does not.
    for (const uint8_t bOperate : {100, 101, 255})
    {
        // The values 100, 101 and 255 are the last valid index, the first invalid one and the
        // largest a byte can hold. They share one expectation: the call returns 0 and the door
        // stays neutral.
        RowEdit tRow(OBJECT_OAK_DOOR);
        tRow->nOperateFn = bOperate;
        HUNIT hDoor = Object(OBJECT_OAK_DOOR);
        int32_t nResult = 0;
        EXPECT_EQ(ObjModeOperate(m_ptGame, nullptr, UNIT_OBJECT, hDoor->dwUnitId, &nResult), 0);
        EXPECT_EQ(hDoor->nMode, OBJECTMODE_NEUTRAL);
        SUnitFreeUnit(m_ptGame, hDoor);
    }
    for (const uint8_t bInit : {79, 80})
    {
        RowEdit tRow(OBJECT_TORCH);
        tRow->nInitFn = bInit;
        HUNIT hObject = Object(OBJECT_TORCH);
        ASSERT_NE(hObject, nullptr);
        // Extra data must exist for init number 80 as well, so creation allocates it whether or
        // not the number has a chart entry.
        EXPECT_NE(UnitGetExtraData(hObject), nullptr);
        SUnitFreeUnit(m_ptGame, hObject);
    }
}

// A preset number stands for a group of shrine rows. The object made has class 136 whichever
// number was asked for, and the row chosen is found in its attribute byte.
TEST_F(ObjectTest, PresetShrinesTakeTheirRowsOnly)
{
    struct Case
    {
        int32_t nClass;
        std::set<int> tAllowed;
    };
    const Case atCases[] = {{575, {7}}, {574, {2, 3}}, {576, {8, 9, 10}}, {578, {1, 2, 3}}};
    for (const Case& tCase : atCases)
    {
        std::set<int> tSeen;
        // One try shows one row, so many are needed to see a whole group; for 576 the set has to
        // collect 8, 9 and 10 within 60 objects.
        for (int nTry = 0; nTry < 60; ++nTry)
        {
            HUNIT hObject = ObjectCreatePresetStuff(m_ptGame, Room(1), tCase.nClass, Room(1)->tCoords.nX + 10,
                                                    Room(1)->tCoords.nY + 10, 0);
            ASSERT_NE(hObject, nullptr);
            EXPECT_EQ(hObject->nClass, 136);
            tSeen.insert(Attributes(hObject));
            EXPECT_EQ(UnitGetShrineData(hObject), DataTablesGetShrineData(Attributes(hObject)));
            SUnitFreeUnit(m_ptGame, hObject);
        }
        for (const int nRow : tSeen)
        {
            EXPECT_TRUE(tCase.tAllowed.contains(nRow)) << tCase.nClass << " gave row " << nRow;
        }
        // The loop above proves that nothing outside the group came up. With equal sizes as well,
        // the two sets are identical, so a row that is never chosen fails here.
        EXPECT_EQ(tSeen.size(), tCase.tAllowed.size()) << tCase.nClass;
    }
    // 573 is the direct neighbour of 574, which does make an object, so this also fixes the lower
    // edge of that group.
    for (const int32_t nClass : {0, 573, 583, 1000})
    {
        EXPECT_EQ(ObjectCreatePresetStuff(m_ptGame, Room(1), nClass, 10, 10, 0), nullptr) << nClass;
    }
}

// The attribute byte of a chest holds two things: bit 0x80 for the lock and the low seven bits for
// the trap. A value of 0x85, for example, reads as locked with trap 5.
TEST_F(ObjectTest, ChestsLockOnlyWhenLockable)
{
    for (const uint8_t bLockable : {0, 1})
    {
        RowEdit tRow(OBJECT_WOODEN_CHEST);
        tRow->nLockable = bLockable;
        std::set<int> tTraps;
        bool bLocked = false;
        for (int nTry = 0; nTry < 400; ++nTry)
        {
            HUNIT hObject = Object(OBJECT_WOODEN_CHEST);
            ASSERT_NE(hObject, nullptr);
            // The flag gathers over 400 chests, so it ends up true if a single one was locked. For
            // the row that is not lockable it therefore proves that none was.
            bLocked |= (Attributes(hObject) & 0x80) != 0;
            tTraps.insert(Attributes(hObject) & 0x7F);
            SUnitFreeUnit(m_ptGame, hObject);
        }
        EXPECT_EQ(bLocked, bLockable != 0);
        EXPECT_TRUE(tTraps.contains(0));
        EXPECT_GE(*tTraps.begin(), 0);
        // The set is ordered, so its last element is the largest trap number seen, and checking it
        // covers the others.
        EXPECT_LE(*tTraps.rbegin(), 8);
    }
}

// The baseline is taken after the fixture has built its game, so only memory of the objects
// counts. Fifty rounds let a small loss per object add up.
TEST_F(ObjectTest, MadeAndFreedObjectsLeaveThePoolAtItsBaseline)
{
    const size_t nBaseline = PaluGetPoolUsage(m_ptGame->hMemPool);
    for (int nRound = 0; nRound < 50; ++nRound)
    {
        for (const int32_t nClass : {OBJECT_WOODEN_CHEST, OBJECT_OAK_DOOR, 4, OBJECT_TORCH, 7, 136})
        {
            // The handles are dropped on purpose: ObjectFreeAll has to find the objects through
            // the game, with no help from the caller.
            Object(nClass);
        }
        ObjectCreatePresetStuff(m_ptGame, Room(0), 581, Room(0)->tCoords.nX + 20, Room(0)->tCoords.nY + 20,
                                0);
        ObjectFreeAll(m_ptGame);
    }
    EXPECT_EQ(PaluGetPoolUsage(m_ptGame->hMemPool), nBaseline);
}

// Covers three rules of a level's region: how many shrines its room count allows, how many spots
// the list can store, and how far apart spots must lie. Level numbers with no region, here 0, 5000
// and -1, give null.
TEST_F(ObjectTest, ShrineAndSpacedListsFillByTheRoomsOfTheLevel)
{
    SOBJECTREGION* ptRegion = ObjRgnGet(m_ptGame, 2);
    ASSERT_NE(ptRegion, nullptr);
    EXPECT_EQ(ObjRgnGet(m_ptGame, 0), nullptr);
    EXPECT_EQ(ObjRgnGet(m_ptGame, 5000), nullptr);
    EXPECT_EQ(ObjRgnGet(m_ptGame, -1), nullptr);
    struct Case
    {
        int32_t nRooms;
        int32_t nFullAt;
    };
    for (const Case tCase : {Case{15, 2}, Case{80, 10}, Case{200, 10}, Case{7, 1}})
    {
        *ptRegion = SOBJECTREGION{};
        ptRegion->nRoomsTotal = tCase.nRooms;
        // The check comes before the add, so nIndex is the number of spots already stored. With 15
        // rooms the list is open at 0 and 1 spots and full from 2 on.
        for (int32_t nIndex = 0; nIndex < 12; ++nIndex)
        {
            EXPECT_EQ(ObjRgnShrinesFull(m_ptGame, 2) != 0, nIndex >= tCase.nFullAt)
                << tCase.nRooms << " " << nIndex;
            ObjRgnShrineAdd(m_ptGame, 2, 1000 * nIndex, 1000 * nIndex);
        }
        // Adding does not ask whether the level is full: with 7 rooms one spot is enough for that,
        // yet ten get stored. Only the list's size stops it, so the last two of the twelve adds
        // are dropped.
        EXPECT_EQ(ptRegion->nShrineSpots, 10);
    }
    *ptRegion = SOBJECTREGION{};
    ObjRgnShrineAdd(m_ptGame, 2, 100, 100);
    // The distance is judged per axis, and one near axis is enough to refuse. Here x differs by 49
    // and y by 200; in the next line y differs by 40; at 50 on both axes the spot is accepted.
    EXPECT_FALSE(ObjRgnShrineFarEnough(m_ptGame, 2, 149, 300));
    EXPECT_FALSE(ObjRgnShrineFarEnough(m_ptGame, 2, 300, 60));
    EXPECT_TRUE(ObjRgnShrineFarEnough(m_ptGame, 2, 150, 150));
    ObjRgnSpacedAdd(m_ptGame, 2, 100, 100);
    // The spaced list follows the same rule with 100 in place of 50: a difference of 99 on x
    // refuses although y is 300 away.
    EXPECT_FALSE(ObjRgnSpacedFarEnough(m_ptGame, 2, 199, 400));
    EXPECT_TRUE(ObjRgnSpacedFarEnough(m_ptGame, 2, 200, 200));
}

// The object seed is the whole low word of one draw of the game seed.
TEST_F(ObjectTest, TheObjectSeedIsTheWholeLowWordOfAGameSeedDraw)
{
    // The fixture's game already has its regions, so they are freed before ObjRgnCreate makes new
    // ones from the prepared seed.
    ObjRgnFree(m_ptGame);
    // From (0, w) one draw gives the low word w.
    SeedSet(&m_ptGame->tGameSeed, 0, 0x12345678);
    // Both halves of 0x12345678 are non-zero, so a seed cut to 16 bits would show up. The high
    // word is the fixed default and not part of the draw.
    EXPECT_EQ(ObjRgnCreate(m_ptGame), 0x12345678u);
    EXPECT_EQ(SeedGetLow(&ObjRgnGetRoot(m_ptGame)->tSeed), 0x12345678u);
    EXPECT_EQ(SeedGetHigh(&ObjRgnGetRoot(m_ptGame)->tSeed), SEED_DEFAULT_HIGH);
}

TEST_F(ObjectTest, TrapMonsterClassComesFromTheLevelsMonsters)
{
    SREGIONSTATS* ptMonsters = MonRegionGet(m_ptGame->ptMonsterRegions, 2);
    ASSERT_NE(ptMonsters, nullptr);
    HUNIT hObject = Object(OBJECT_WOODEN_CHEST);
    SOBJECTPARAM tParam{m_ptGame, hObject, nullptr, ObjRgnGetRoot(m_ptGame), OBJECT_WOODEN_CHEST};
    struct Case
    {
        int16_t nMonster;
        int32_t nExpected;
    };
    // The first node stays at 60 while the second changes, and the answer changes with it, so the
    // search must look past the first entry. Class 7 there gives 5, and 390 gives 387.
    for (const Case tCase : {Case{2, 0}, Case{7, 5}, Case{172, 170}, Case{390, 387}, Case{50, 234}})
    {
        ptMonsters->tNodes[0].wClass = 60;
        ptMonsters->tNodes[1].wClass = static_cast<uint16_t>(tCase.nMonster);
        ptMonsters->bNodeCount = 2;
        // The region stores the class, so it goes back to -1 for each case; otherwise the answer
        // of the case before could be returned again.
        ObjRgnGet(m_ptGame, 2)->nTrapMonsterClass = -1;
        EXPECT_EQ(ObjRgnGetTrapMonsterClass(&tParam), tCase.nExpected) << tCase.nMonster;
    }
}

// For these kinds, the out-of-range -1 among them, running the event must leave the door as it
// was.
TEST_F(ObjectTest, ObjectEventsWithoutHandlersDoNothing)
{
    HUNIT hObject = Object(OBJECT_OAK_DOOR);
    for (const int32_t eKind : {2, 3, 4, 5, 9, 10, 11, 12, 13, 14, 15, -1})
    {
        ObjModeRunEvent(m_ptGame, hObject, eKind);
        EXPECT_EQ(hObject->nMode, OBJECTMODE_NEUTRAL) << eKind;
    }
    // The mode is written directly, which gets the door into the operating state without running
    // its operate function.
    hObject->nMode = OBJECTMODE_OPERATING;
    ObjModeRunEvent(m_ptGame, hObject, 1);
    EXPECT_EQ(hObject->nMode, OBJECTMODE_OPERATING); // the door's row has no mode 2
}

// Runs on a clock that moves only when a test advances it, so waiting times can be checked to the
// millisecond. The real clock has to be restored afterwards, or later tests would run on the
// stopped one.
class ObjectModeTest : public ObjectTest
{
protected:
    void SetUp() override { Win32SetClock(100000); }
    void TearDown() override { Win32UseRealClock(); }
    // Hands back the value written through the pointer, not the function's own return value. It
    // starts at 0, so a 1 was set by the call.
    int32_t Operate(HUNIT hOperator, HUNIT hObject)
    {
        int32_t nResult = 0;
        ObjModeOperate(m_ptGame, hOperator, UNIT_OBJECT, hObject->dwUnitId, &nResult);
        return nResult;
    }
};

TEST_F(ObjectModeTest, ADoorChangesOnceWithinHalfASecond)
{
    HUNIT hDoor = Object(OBJECT_OAK_DOOR);
    Operate(nullptr, hDoor);
    EXPECT_EQ(hDoor->nMode, OBJECTMODE_OPENED);
    Win32AdvanceClock(499);
    Operate(nullptr, hDoor);
    EXPECT_EQ(hDoor->nMode, OBJECTMODE_OPENED);
    // This reaches exactly 500 ms after the opening. The door closes now, so the refused try at
    // 499 ms did not start the wait anew.
    Win32AdvanceClock(1);
    Operate(nullptr, hDoor);
    EXPECT_EQ(hDoor->nMode, OBJECTMODE_NEUTRAL);
}

TEST_F(ObjectModeTest, ALockedDoorWithoutAKeyStaysLocked)
{
    HUNIT hDoor = Object(OBJECT_OAK_DOOR, 6);
    HUNIT hPlayer = Player();
    // The result is 1 even though the door did not open, so success has to be read from the mode.
    // The player is told through event code 22.
    EXPECT_EQ(Operate(hPlayer, hDoor), 1);
    EXPECT_EQ(hDoor->nMode, OBJECTMODE_SPECIAL4);
    EXPECT_EQ(hPlayer->wEventCode, 22);
}

TEST_F(ObjectModeTest, APlayerHoldingACursorItemOperatesOnlyTheStash)
{
    RowEdit tStash(267);
    tStash->nOperateFn = 8; // a door's behaviour shows whether it was operated
    HUNIT hPlayer = Player();
    HUNIT hItem = Place(UNIT_ITEM, 0);
    ASSERT_NE(hPlayer->ptInventory, nullptr);
    INVENTORYSetCursorItem(hPlayer->ptInventory, hItem);
    HUNIT hDoor = Object(OBJECT_OAK_DOOR);
    HUNIT hStash = Object(267);
    Operate(hPlayer, hDoor);
    Operate(hPlayer, hStash);
    EXPECT_EQ(hDoor->nMode, OBJECTMODE_NEUTRAL);
    EXPECT_EQ(hStash->nMode, OBJECTMODE_OPENED);
    INVENTORYSetCursorItem(hPlayer->ptInventory, nullptr);
    // The wait rules out the half-second limit as a reason for refusal. With the cursor empty the
    // same door opens, so the item alone had blocked it.
    Win32AdvanceClock(1000);
    Operate(hPlayer, hDoor);
    EXPECT_EQ(hDoor->nMode, OBJECTMODE_OPENED);
}

TEST_F(ObjectModeTest, RequestsOfUnitsTheObjectRefuses)
{
    // An id that matches no object gives 0, whereas an object that exists but refuses the unit
    // gives 1 and keeps its mode.
    EXPECT_EQ(ObjModeOperateRequest(m_ptGame, nullptr, UNIT_OBJECT, 12345), 0);
    RowEdit tRow(OBJECT_OAK_DOOR);
    tRow->nMonsterOK = 0;
    HUNIT hDoor = Object(OBJECT_OAK_DOOR);
    HUNIT hMonster = Monster();
    EXPECT_EQ(ObjModeOperateRequest(m_ptGame, hMonster, UNIT_OBJECT, hDoor->dwUnitId), 1);
    EXPECT_EQ(hDoor->nMode, OBJECTMODE_NEUTRAL);
    // An object without an operate function never changes.
    HUNIT hTorch = Object(OBJECT_TORCH);
    EXPECT_EQ(Operate(nullptr, hTorch), 1);
    EXPECT_EQ(hTorch->nMode, OBJECTMODE_NEUTRAL);
}

TEST_F(ObjectModeTest, ResetFreesTheUserSlotOrReturnsToNeutral)
{
    // The door starts in mode 2, so reaching neutral is a real change. The null call at the end
    // only has to return.
    HUNIT hDoor = Object(OBJECT_OAK_DOOR, 2);
    ObjModeReset(m_ptGame, hDoor);
    EXPECT_EQ(hDoor->nMode, OBJECTMODE_NEUTRAL);
    ObjModeReset(m_ptGame, nullptr);
}

} // namespace

} // namespace ObjectTestLocal
