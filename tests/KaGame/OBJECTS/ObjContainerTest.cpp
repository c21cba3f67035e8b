// Containers: locks, the empty-chest draw, quality wishes, the cascade
// chest, chest tiers, treasure that opens a container only when something
// dropped, and containers opened by a missile or after a delay.
#include <gtest/gtest.h>

#include <map>

#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/TreasureClasses.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/UnitObject.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "RowEdit.h"
#include "KaGame/UNIT/ServerUnitFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace ObjContainerTestLocal
{

namespace
{

// Operates containers one at a time on a live game and reads the outcome from three places: the
// object's mode, its attribute byte and the items lying in the rooms. The fixture swaps the
// level's chest treasure class for one that drops a single hatchet or nothing, so an item count
// shows directly how many drops were made. Where an outcome depends on chance, a test peeks at the
// object seed first and works out the expected result from that draw. The peek has to come after
// the container is placed and its flags are set, and right before it is operated. Loops free
// objects and items between rounds so that counts start again from zero.
constexpr uint8_t kLocked = 0x80;

class ObjContainerTest : public katest::ServerUnitFixture
{
protected:
    // The saved copy is taken in the initializer list, before SetTreasure overwrites the class in
    // the body. This relies on m_ptClass being declared ahead of m_tSavedClass, since members are
    // initialized in the order of declaration.
    ObjContainerTest()
        : ServerUnitFixture(3, 1, LEVEL_THORNFIELD), m_tChest(OBJECT_GUARDED_CHEST),
          m_tCascade(OBJECT_ASH_SPAWN_POINT), m_ptClass(DataTablesGetChestTreasureClass(0, 0, 0)),
          m_tSavedClass(*m_ptClass)
    {
        // Both rows get the same plain setup: no init function, operate function 4 and no
        // pre-operate. A test that wants another function changes the row before it operates the
        // container.
        for (RowEdit* ptRow : {&m_tChest, &m_tCascade})
        {
            (*ptRow)->nInitFn = 0;
            (*ptRow)->nOperateFn = 4;
            (*ptRow)->nPreOperate = 0;
            (*ptRow)->nMode[1] = 1;
        }
        // The index is looked up by item code, so the tests do not depend on where the hatchet
        // stands in the item tables.
        m_tEntry.nIndex = static_cast<int16_t>(DataTablesGetItemIndexByCode(KaCode("hax ")));
        SetTreasure(true);
    }
    // The treasure class belongs to the shared tables and its entry pointer leads into this
    // fixture. Without the restore, later tests would read an entry that no longer exists.
    ~ObjContainerTest() override { *m_ptClass = m_tSavedClass; }

    // The level's chest class drops one hatchet, or never anything.
    void SetTreasure(bool bDrops)
    {
        m_ptClass->ptEntries = &m_tEntry;
        m_ptClass->nItems = 1;
        m_ptClass->nPicks = 1;
        // The entry's weight is set against the no-drop weight. With 1 against 0 the single pick
        // must give the hatchet; with 0 against 100 it must give nothing.
        m_ptClass->nProb = m_ptClass->nProbClassic = bDrops ? 1 : 0;
        m_ptClass->nNoDrop = bDrops ? 0 : 100;
    }

    // The attributes are written after placement, so they replace whatever placing the object left
    // there.
    HUNIT Container(int32_t nClass = OBJECT_GUARDED_CHEST, uint8_t bAttributes = 0)
    {
        HUNIT hObject = Place(UNIT_OBJECT, nClass, 0, 0);
        hObject->uTypeData.ptObjectData->bAttributes = bAttributes;
        return hObject;
    }

    // Returns the operate function's own return value and discards the separate result parameter.
    // A return of 1 does not mean that the container opened: the locked chest answers 1 too.
    int32_t Operate(HUNIT hPlayer, HUNIT hObject)
    {
        int32_t nResult = 0;
        return ObjModeOperate(m_ptGame, hPlayer, UNIT_OBJECT, hObject->dwUnitId, &nResult);
    }

    // The next draw of the object seed, without taking it.
    uint32_t PeekDraw() const
    {
        // The seed is copied by value, so drawing from the copy leaves the game's seed where it
        // was and the next real draw gives the same number.
        SSEED tSeed = ObjRgnGetRoot(m_ptGame)->tSeed;
        return SeedNextRandom(&tSeed);
    }

    // Ground items by code.
    std::map<uint32_t, int32_t> Items() const
    {
        std::map<uint32_t, int32_t> tItems;
        for (const HROOM hRoom : m_vRooms)
        {
            // Follows the unit list of the room, which holds units of other types as well, hence
            // the type check before the item code is read.
            for (HUNIT hUnit = hRoom->ptUnitFirst; hUnit != nullptr; hUnit = hUnit->ptRoomNext)
            {
                if (UnitGetType(hUnit) == UNIT_ITEM)
                {
                    ++tItems[ITEMSGetCode(hUnit)];
                }
            }
        }
        return tItems;
    }
    // Adds up the items under all codes. Five hatchets and two potions count as 7, not as 2 codes.
    int32_t ItemCount() const
    {
        int32_t nCount = 0;
        for (const auto& [dwCode, nItems] : Items())
        {
            nCount += nItems;
        }
        return nCount;
    }

    RowEdit m_tChest;
    RowEdit m_tCascade;
    // Points at the live table record, so writes through it change what the game drops.
    STREASURECLASSEX* m_ptClass;
    STREASURECLASSEX m_tSavedClass;
    // The live treasure class points here while a test runs, so the entry must live as long as the
    // fixture.
    STREASURECLASSITEM m_tEntry{};
};

TEST_F(ObjContainerTest, LockedChestNeedsAKeyUnlessTheOperatorMayOpenIt)
{
    // The attribute byte is 0x83: the lock bit together with a low value of 3. The low value lets
    // the test see that unlocking clears the lock bit alone.
    HUNIT hChest = Container(OBJECT_GUARDED_CHEST, kLocked | 3);
    HUNIT hPlayer = Player();
    EXPECT_EQ(Operate(hPlayer, hChest), 1);
    EXPECT_EQ(hChest->nMode, OBJECTMODE_NEUTRAL);
    EXPECT_EQ(hChest->uTypeData.ptObjectData->bAttributes, kLocked | 3);
    // The refusal shows in the event code, the unchanged mode and the missing items, as the return
    // value is 1 either way.
    EXPECT_EQ(hPlayer->wEventCode, 22);
    EXPECT_EQ(ItemCount(), 0);

    // Class 6 opens it without a key: code 11, two drops, never empty.
    HUNIT hOpener = Place(UNIT_PLAYER, 6, 0);
    EXPECT_EQ(Operate(hOpener, hChest), 1);
    EXPECT_EQ(hOpener->wEventCode, 11);
    EXPECT_EQ(hChest->nMode, OBJECTMODE_OPERATING);
    // 0x83 without the lock bit 0x80 leaves 3.
    EXPECT_EQ(hChest->uTypeData.ptObjectData->bAttributes, 3);
    EXPECT_EQ(ItemCount(), 2);
    EXPECT_EQ(hChest->dwFlags & 0x2, 0u);

    // Opened, it gives nothing more.
    EXPECT_EQ(Operate(hOpener, hChest), 1);
    EXPECT_EQ(ItemCount(), 2);
}

TEST_F(ObjContainerTest, PlainChestIsEmptyExactlyWhenTheDrawIsBelow25)
{
    int32_t nEmpty = 0;
    for (int i = 0; i < 100; ++i)
    {
        HUNIT hChest = Container();
        // Remainders 0 to 24 mean an empty chest and 25 to 99 a single drop. A draw of 124 gives
        // 24 and is empty, while 125 gives 25 and drops.
        const bool bEmpty = PeekDraw() % 100 < 25;
        Operate(Player(), hChest);
        EXPECT_EQ(ItemCount(), bEmpty ? 0 : 1) << i;
        EXPECT_EQ(hChest->nMode, OBJECTMODE_OPERATING);
        nEmpty += bEmpty ? 1 : 0;
        // Items outlive the chest they came from, so both kinds are freed; otherwise the next
        // round would count this round's hatchet too.
        ObjectFreeAll(m_ptGame);
        ITEMSFreeAll(m_ptGame);
    }
    // About 25 of 100 chests should be empty. The wide bounds show that both outcomes really
    // occurred, which the check per chest cannot show.
    EXPECT_GT(nEmpty, 5);
    EXPECT_LT(nEmpty, 50);
}

TEST_F(ObjContainerTest, SpecialChestWishesRareBelow5ElseMagicAndIsNeverEmpty)
{
    std::map<int32_t, int32_t> tQualities;
    for (int i = 0; i < 200; ++i)
    {
        HUNIT hChest = Container();
        // The flag is set before the peek, so the draw read below is the one the special chest
        // will use for its quality.
        SUnitSetSpecialFlags(hChest, 1);
        const int32_t nWish = PeekDraw() % 100 < 5 ? ITEMQUALITY_RARE : ITEMQUALITY_MAGIC;
        Operate(Player(), hChest);
        // An assertion that stops the test, because the quality check below would otherwise pass
        // silently when no item was there to look at.
        ASSERT_EQ(ItemCount(), 1) << i;
        for (HUNIT hUnit = Room(0)->ptUnitFirst; hUnit != nullptr; hUnit = hUnit->ptRoomNext)
        {
            if (UnitGetType(hUnit) == UNIT_ITEM)
            {
                EXPECT_EQ(ITEMSGetItemQuality(hUnit), nWish) << i;
                ++tQualities[ITEMSGetItemQuality(hUnit)];
            }
        }
        ObjectFreeAll(m_ptGame);
        ITEMSFreeAll(m_ptGame);
    }
    // With 5 remainders in 100 giving rare, about 190 of 200 items should be magic, so 150 leaves
    // ample room.
    EXPECT_GT(tQualities[ITEMQUALITY_MAGIC], 150);
}

TEST_F(ObjContainerTest, CascadeChestFallbackFillsToFourWithGoldAndPotions)
{
    // Skip object-seed draws until the cascade draw falls in the fallback.
    while (PeekDraw() % 100 < 54)
    {
        // A reference, unlike the copy in PeekDraw: here the game's own seed has to move on, or
        // the loop would never end.
        SSEED& tSeed = ObjRgnGetRoot(m_ptGame)->tSeed;
        SeedNextRandom(&tSeed);
    }
    HUNIT hChest = Container(OBJECT_ASH_SPAWN_POINT);
    EXPECT_EQ(Operate(Player(), hChest), 1);
    // The first magic wish gives a magic axe and ends the wishes; with no
    // plain item among them, four quality-0 drops follow; then five gold
    // piles, two and two potions.
    const auto tItems = Items();
    // One magic axe and four plain drops make 5. The map counts by code alone, so the two
    // qualities fall under the same key.
    EXPECT_EQ(tItems.at(KaCode("hax ")), 5);
    EXPECT_EQ(tItems.at(KaCode("gld ")), 5);
    EXPECT_EQ(tItems.at(KaCode("hp3 ")), 2);
    EXPECT_EQ(tItems.at(KaCode("mp3 ")), 2);
}

TEST_F(ObjContainerTest, ContainerWithoutTreasureStaysClosedAndCanBeTriedAgain)
{
    m_tChest->nOperateFn = 1;
    SetTreasure(false);
    HUNIT hUrn = Container();
    EXPECT_EQ(Operate(Player(), hUrn), 1);
    EXPECT_EQ(hUrn->nMode, OBJECTMODE_NEUTRAL);
    EXPECT_EQ(ItemCount(), 0);
    // The flag 0x2 is still set on the urn that stayed closed, whereas the locked chest test finds
    // it cleared after opening.
    EXPECT_NE(hUrn->dwFlags & 0x2, 0u);

    // The same urn is used again, which shows that the failed attempt did not use it up.
    SetTreasure(true);
    EXPECT_EQ(Operate(Player(), hUrn), 1);
    EXPECT_EQ(hUrn->nMode, OBJECTMODE_OPERATING);
    EXPECT_EQ(ItemCount(), 1);
    EXPECT_EQ(Operate(Player(), hUrn), 1);
    EXPECT_EQ(ItemCount(), 1);
}

TEST_F(ObjContainerTest, OtherContainersOpenOnceWithTheirTreasure)
{
    struct Case
    {
        int32_t nFunction;
        int32_t nResult;
        int32_t nMode;     // -1: by the draw, checked below
        int32_t nMaxItems; // at most, from one opening
    };
    for (const Case& tCase :
         {Case{14, 1, OBJECTMODE_OPERATING, 1}, Case{3, 1, OBJECTMODE_OPERATING, 1},
          Case{5, 0, OBJECTMODE_OPERATING, 1}, Case{19, 1, OBJECTMODE_OPENED, 1},
          Case{20, 1, OBJECTMODE_OPENED, 1}, Case{26, 1, OBJECTMODE_OPENED, 1}, Case{48, 0, -1, 1}})
    {
        SCOPED_TRACE(tCase.nFunction);
        m_tChest->nOperateFn = static_cast<uint8_t>(tCase.nFunction);
        HUNIT hObject = Container();
        // Taken after placement and before the touch, so it is the draw on which functions 3 and
        // 48 decide.
        const uint32_t dwDraw = PeekDraw() % 100;
        int32_t nResult = 0;
        // No player operates the object, so these functions must cope with a null operator.
        EXPECT_EQ(ObjModeOperate(m_ptGame, nullptr, UNIT_OBJECT, hObject->dwUnitId, &nResult), tCase.nResult);
        const int32_t nItems = ItemCount();
        EXPECT_LE(nItems, tCase.nMaxItems);
        if (tCase.nFunction == 14)
        {
            EXPECT_EQ(nItems, 1);
        }
        if (tCase.nFunction == 3)
        {
            // The bound is inclusive: a remainder of 20 still drops and 21 does not, which makes
            // 21 chances in 100.
            EXPECT_EQ(nItems, dwDraw <= 20 ? 1 : 0);
        }
        if (tCase.nFunction == 26)
        {
            const auto tItems = Items();
            // Stops the test when nothing dropped, since reading the first element of an empty map
            // would be invalid.
            ASSERT_EQ(tItems.size(), 1u);
            const uint32_t dwCode = tItems.begin()->first;
            // None of these codes is the fixture's hatchet, so the function chooses its item
            // without the level's treasure class.
            EXPECT_TRUE(dwCode == KaCode("isc ") || dwCode == KaCode("tsc ") || dwCode == KaCode("ibk ") ||
                        dwCode == KaCode("tbk "));
        }
        if (tCase.nFunction == 48)
        {
            // One draw settles both mode and treasure: 0 to 89 gives the special mode and an item,
            // 90 to 99 plain operating and nothing.
            EXPECT_EQ(hObject->nMode, dwDraw < 90 ? OBJECTMODE_SPECIAL3 : OBJECTMODE_OPERATING);
            EXPECT_EQ(nItems, dwDraw < 90 ? 1 : 0);
        }
        else
        {
            EXPECT_EQ(hObject->nMode, tCase.nMode);
        }
        // Opened, it gives nothing more.
        ObjModeOperate(m_ptGame, nullptr, UNIT_OBJECT, hObject->dwUnitId, &nResult);
        EXPECT_EQ(ItemCount(), nItems);
        ObjectFreeAll(m_ptGame);
        ITEMSFreeAll(m_ptGame);
    }
}

TEST_F(ObjContainerTest, ChestTierByMonsterLevelWithinTheAct)
{
    SLEVELDATA* ptFirst = DataTablesGetLevelData(2);
    SLEVELDATA* ptLast = DataTablesGetLevelData(37);
    SLEVELDATA* ptMiddle = DataTablesGetLevelData(5);
    // Whole rows are copied, to be put back at the end. The checks in the loop do not stop the
    // test, so the restore is reached even when a case fails.
    const SLEVELDATA tFirst = *ptFirst, tLast = *ptLast, tMiddle = *ptMiddle;
    struct Case
    {
        int32_t nFirst, nLast, nLevel, nTier;
    };
    // Monster levels 1 and 19: thirds of 6. Equal levels: third 0, never 1.
    for (const Case& tCase :
         {Case{1, 19, 6, 0}, Case{1, 19, 7, 1}, Case{1, 19, 12, 1}, Case{1, 19, 13, 2}, Case{19, 1, 13, 0},
          Case{10, 10, 9, 0}, Case{10, 10, 10, 2}, Case{10, 10, 40, 2}})
    {
        ptFirst->nMonLvl[0] = static_cast<uint8_t>(tCase.nFirst);
        ptLast->nMonLvl[0] = static_cast<uint8_t>(tCase.nLast);
        ptMiddle->nMonLvl[0] = static_cast<uint8_t>(tCase.nLevel);
        // From 1 to 19 the span is 18 and a third is 6, so tier 1 starts at 1 + 6 = 7 and tier 2
        // at 7 + 6 = 13. Levels 6 and 12 are the last below each step. With both ends at 10 the
        // steps coincide, so 9 gives 0 and 10 gives 2.
        EXPECT_EQ(ObjModeChestTier(m_ptGame, 5), tCase.nTier)
            << tCase.nFirst << " " << tCase.nLast << " " << tCase.nLevel;
    }
    *ptFirst = tFirst;
    *ptLast = tLast;
    *ptMiddle = tMiddle;
}

TEST_F(ObjContainerTest, MissileOpensAClosedContainerOnce)
{
    HUNIT hChest = Container();
    SOBJECTPARAM tParam{m_ptGame, hChest, nullptr, ObjRgnGetRoot(m_ptGame), OBJECT_GUARDED_CHEST};
    ObjModeOpenByMissile(&tParam);
    const auto tItems = Items();
    EXPECT_EQ(tItems.at(KaCode("hax ")), 3);
    EXPECT_EQ(tItems.at(KaCode("hp1 ")), 2);
    EXPECT_EQ(tItems.at(KaCode("mp1 ")), 2);
    EXPECT_EQ(hChest->nMode, OBJECTMODE_OPERATING);
    ObjModeOpenByMissile(&tParam);
    // 3 + 2 + 2 items from the first hit; the second finds the container no longer closed and adds
    // none.
    EXPECT_EQ(ItemCount(), 7);
}

TEST_F(ObjContainerTest, DelayedTreasureDropsForTheOperator)
{
    m_tChest->nOperateFn = 51;
    m_tChest->nParm[1] = 30;
    HUNIT hChest = Container();
    HUNIT hPlayer = Player();
    const int32_t nFrame = static_cast<int32_t>(m_ptGame->dwFrame);
    EXPECT_EQ(Operate(hPlayer, hChest), 1);
    // The link id keeps the operator until the delayed event, which is run without naming a
    // player.
    EXPECT_EQ(ObjectGetLinkId(hChest), hPlayer->dwUnitId);
    // The row's delay of 30 comes out as 31 frames after the touch.
    EXPECT_EQ(Events(hChest, {10}), (std::vector<katest::UnitEvent>{{10, nFrame + 31, 0, 0}}));
    EXPECT_EQ(ItemCount(), 0);
    // The event is run by hand instead of stepping the game through the delay.
    ObjModeRunEvent(m_ptGame, hChest, 10);
    EXPECT_EQ(ItemCount(), 1);
}

TEST_F(ObjContainerTest, HurtThenTreasureRunsByMode)
{
    HUNIT hPile = Container();
    ObjModeRunEvent(m_ptGame, hPile, 9);
    EXPECT_EQ(hPile->nMode, OBJECTMODE_NEUTRAL);
    UnitSetMode(hPile, OBJECTMODE_OPENED);
    // The attribute byte serves as the counter here, so it is cleared after the mode change to
    // make the next event count as the first.
    hPile->uTypeData.ptObjectData->bAttributes = 0;
    ObjModeRunEvent(m_ptGame, hPile, 9); // counter 1: burns, no treasure yet
    EXPECT_EQ(ItemCount(), 0);
    ObjModeRunEvent(m_ptGame, hPile, 9); // counter 2: treasure and mode 3
    EXPECT_EQ(ItemCount(), 1);
    EXPECT_EQ(hPile->nMode, OBJECTMODE_SPECIAL1);
    ObjModeRunEvent(m_ptGame, hPile, 9);
    EXPECT_EQ(hPile->nMode, OBJECTMODE_SPECIAL2);
    ObjModeRunEvent(m_ptGame, hPile, 9);
    // The last mode is final: a further event changes neither the mode nor the number of items.
    EXPECT_EQ(hPile->nMode, OBJECTMODE_SPECIAL2);
    EXPECT_EQ(ItemCount(), 1);
}

} // namespace

} // namespace ObjContainerTestLocal
