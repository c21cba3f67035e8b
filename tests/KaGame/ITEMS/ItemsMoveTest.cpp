// Item moves: every cheat and refusal leaves the world as it was, what the
// clients are told of a move, the cube and the belt losing nothing, and
// random moves by two players keeping every item in exactly one place.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <tuple>

#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaGame/INVENTORY/InventoryServices.h"
#include "KaGame/ITEMS/ItemsMoveFixture.h"

namespace
{

// Where one item is.
struct SPLACE
{
    // The raw unit mode. Together with the page it catches an item that stays with its holder but
    // changes state, for example from the grid to the body.
    int32_t nMode;
    uint8_t nPage;
    int32_t nX;
    int32_t nY;
    HROOM hRoom;
    HUNIT hHolder; // the unit whose item list or cursor holds it
    // Tells the two ways of being held apart, because hHolder is the same for an item on a
    // player's cursor and one in that player's list.
    bool bCursor;
    // The comparison of two whole maps rests on this. Each field takes part, so a move that alters
    // only the page or one coordinate still counts as a change.
    bool operator==(const SPLACE&) const = default;
};

// Adds two checks to the fixture: a snapshot of where the items are, and a count of the places
// each one is in. The using lines make three protected helpers public, because the lambdas of the
// case table are not members of this class and could not call them otherwise.
class ItemsMoveTest : public katest::ItemsMoveFixture
{
public:
    // The table rows below set up their cases with these.
    using ItemsMoveFixture::InGrid;
    using ItemsMoveFixture::OnCursor;
    using ItemsMoveFixture::OnGround;

protected:
    // Takes a snapshot of the game's items, to be compared with another one taken later. An item
    // held by none of the holders given keeps a null holder, so pass every player a move may
    // touch. An item created or freed in between changes the keys, and the maps then differ as
    // well.
    std::map<HUNIT, SPLACE> Places(std::initializer_list<HUNIT> tHolders)
    {
        std::map<HUNIT, SPLACE> mPlaces;
        for (HUNIT hItem : AllItems())
        {
            // Position and room are read whatever the mode is. Holder and cursor start empty and
            // are filled in by the loop below.
            SPLACE tPlace{UnitGetMode(hItem),
                          ITEMSGetInvPage(hItem),
                          UnitGetPosX(hItem),
                          UnitGetPosY(hItem),
                          UnitGetRoom(hItem),
                          nullptr,
                          false};
            for (HUNIT hHolder : tHolders)
            {
                // The cursor is asked first, so an item found in both cursor and list is noted as
                // on the cursor. If two holders had the same item, the later one would overwrite
                // the earlier here; ExpectConserved is the check that counts such a double.
                if (INVENTORYGetCursorItem(hHolder->ptInventory) == hItem)
                {
                    tPlace.hHolder = hHolder;
                    tPlace.bCursor = true;
                }
                else if (INVENTORYGetOwnedItem(hHolder->ptInventory, hItem) == hItem)
                {
                    tPlace.hHolder = hHolder;
                }
            }
            mPlaces[hItem] = tPlace;
        }
        return mPlaces;
    }

    // Every item lies in exactly one place and is reachable from it.
    void ExpectConserved(std::initializer_list<HUNIT> tHolders, const char* szStep)
    {
        // A count of 0 means an item was lost, and 2 or more that it is in several places at once.
        // An item taken onto a cursor that still has the ground mode and a room would give 1 + 1 =
        // 2.
        for (HUNIT hItem : AllItems())
        {
            int nPlaces = 0;
            for (HUNIT hHolder : tHolders)
            {
                // The conditional covers the whole "or", so one holder adds at most 1 even if both
                // cursor and list name the item. Two different holders add 1 each.
                nPlaces += INVENTORYGetCursorItem(hHolder->ptInventory) == hItem ||
                                   INVENTORYGetOwnedItem(hHolder->ptInventory, hItem) == hItem
                               ? 1
                               : 0;
            }
            // Both parts are needed: an item in ground mode without a room cannot be reached by
            // anyone and must count as nowhere.
            const bool bGround = UnitGetMode(hItem) == ITEM_MODE_ONGROUND && UnitGetRoom(hItem) != nullptr;
            // The mode alone decides here; the item that carries the filler is not looked up.
            const bool bSocketed = UnitGetMode(hItem) == ITEM_MODE_SOCKETED;
            nPlaces += bGround ? 1 : 0;
            nPlaces += bSocketed ? 1 : 0;
            EXPECT_EQ(nPlaces, 1) << szStep << ": item " << UnitGetId(hItem) << " mode "
                                  << UnitGetMode(hItem);
            // Ends at the first misplaced item, so one bad step does not report the whole game.
            // This only leaves the helper, so a caller that wants to stop has to ask HasFailure
            // itself.
            if (nPlaces != 1)
            {
                return;
            }
        }
    }
};

// One backend call with its expected answer and cheat flag.
struct SMOVECASE
{
    // Also becomes the last part of the test's name, so it must be unique in the table and hold
    // only letters, digits and underscores.
    const char* szName;
    // Sets up the case and answers the call to make.
    std::function<std::function<BOOL(int32_t*)>(ItemsMoveTest&, SGAMEDATA*, HUNIT, HUNIT)> fnSetUp;
    // For the moves that return nothing this is the constant 0 of sVoidCall, so in those rows the
    // cheat flag and the snapshot do the testing.
    BOOL bResult;
    // The flag after the call. It is 5 before it, so an expected 5 means the flag was not touched,
    // 0 an honest refusal and 1 a cheat.
    int32_t nCheat;
};

// Joins the helpers above with the row as test parameter. As it is an ItemsMoveTest, the test can
// hand itself to the row's set-up function.
class ItemsMoveCaseTest : public ItemsMoveTest, public ::testing::WithParamInterface<SMOVECASE>
{
};

// Gives a move without a return value the shape the table needs. The 0 says nothing about whether
// the move took place.
BOOL sVoidCall(const std::function<void(int32_t*)>& fnCall, int32_t* pnCheat)
{
    fnCall(pnCheat);
    return 0;
}

// Each row works in two stages: the outer lambda puts the items in place, and the inner one, which
// it returns, makes the call. The test takes its snapshot between the two. The inner lambdas
// capture by value, since the locals of the set-up are gone when the call is made. In all rows p
// is the player who acts and o the other one.
const SMOVECASE sgcMoveCases[] = {
    {"GroundToCursorWhileHolding",
     [](ItemsMoveTest& t, SGAMEDATA* g, HUNIT p, HUNIT)
     {
         // The occupied cursor is what stops the pick-up. The item on the ground is a proper
         // target, so the flag is expected to be 0.
         t.OnCursor(p, "cap");
         const uint32_t dwId = UnitGetId(t.OnGround(p, "hax"));
         return std::function<BOOL(int32_t*)>(
             [=](int32_t* c)
             { return sVoidCall([&](int32_t* n) { ITEMSGroundToCursor(g, p, dwId, n); }, c); });
     },
     0, 0},
    {"GroundToCursorOfAnInventoryItem",
     [](ItemsMoveTest& t, SGAMEDATA* g, HUNIT p, HUNIT o)
     {
         // The item exists but lies in the other player's grid. Naming it as a ground item is
         // expected to count as a cheat.
         const uint32_t dwId = UnitGetId(t.InGrid(o, "cap"));
         return std::function<BOOL(int32_t*)>(
             [=](int32_t* c)
             { return sVoidCall([&](int32_t* n) { ITEMSGroundToCursor(g, p, dwId, n); }, c); });
     },
     0, 1},
    {"GroundToInventoryOfAMissingItem",
     [](ItemsMoveTest&, SGAMEDATA* g, HUNIT p, HUNIT)
     {
         return std::function<BOOL(int32_t*)>(
             [=](int32_t* c)
             { return sVoidCall([&](int32_t* n) { ITEMSGroundToInventory(g, p, 999999, n); }, c); });
     },
     0, 1},
    {"InsertGridNotOnTheCursor",
     [](ItemsMoveTest& t, SGAMEDATA* g, HUNIT p, HUNIT)
     {
         // InGrid passes the item over the cursor into the grid, so the id names an item of the
         // player's own that is no longer on the cursor.
         const uint32_t dwId = UnitGetId(t.InGrid(p, "cap"));
         return std::function<BOOL(int32_t*)>(
             [=](int32_t*)
             { return ITEMSInsertInventoryGrid(__FILE__, __LINE__, g, p, dwId, 0, 0, 1, 1, nullptr); });
     },
     0, 5}, // the insertion has no cheat flag
    {"InsertGridOfAnotherPlayersCursorItem",
     [](ItemsMoveTest& t, SGAMEDATA* g, HUNIT p, HUNIT o)
     {
         const uint32_t dwId = UnitGetId(t.OnCursor(o, "cap"));
         return std::function<BOOL(int32_t*)>(
             [=](int32_t*)
             { return ITEMSInsertInventoryGrid(__FILE__, __LINE__, g, p, dwId, 0, 0, 1, 1, nullptr); });
     },
     0, 5}, // the insertion has no cheat flag
    {"GridToCursorWhileHolding",
     [](ItemsMoveTest& t, SGAMEDATA* g, HUNIT p, HUNIT)
     {
         // The order matters: InGrid uses the cursor itself, so the cap has to be stored before
         // the axe is put there.
         const uint32_t dwId = UnitGetId(t.InGrid(p, "cap"));
         t.OnCursor(p, "hax");
         return std::function<BOOL(int32_t*)>([=](int32_t* c)
                                              { return ITEMSGridToCursor(g, p, dwId, c, 1, 0, nullptr, 0); });
     },
     0, 0},
    {"GridToCursorOfTheCubePageWhileIdle",
     [](ItemsMoveTest& t, SGAMEDATA* g, HUNIT p, HUNIT)
     {
         // Page 3 is the cube's page, and nothing in this set-up opens the cube for the player.
         const uint32_t dwId = UnitGetId(t.InGrid(p, "cap", 3));
         return std::function<BOOL(int32_t*)>([=](int32_t* c)
                                              { return ITEMSGridToCursor(g, p, dwId, c, 1, 0, nullptr, 0); });
     },
     0, 1},
    {"GridToCursorOfAnotherPlayersItem",
     [](ItemsMoveTest& t, SGAMEDATA* g, HUNIT p, HUNIT o)
     {
         const uint32_t dwId = UnitGetId(t.InGrid(o, "cap"));
         return std::function<BOOL(int32_t*)>([=](int32_t* c)
                                              { return ITEMSGridToCursor(g, p, dwId, c, 1, 0, nullptr, 0); });
     },
     0, 1},
    {"CursorToBodyNotOnTheCursor",
     [](ItemsMoveTest& t, SGAMEDATA* g, HUNIT p, HUNIT)
     {
         const uint32_t dwId = UnitGetId(t.InGrid(p, "cap"));
         return std::function<BOOL(int32_t*)>([=](int32_t* c)
                                              { return ITEMSCursorToBody(g, p, dwId, 1, 0, c); });
     },
     0, 1},
    {"CursorToBodyAtAWrongLocation",
     [](ItemsMoveTest& t, SGAMEDATA* g, HUNIT p, HUNIT)
     {
         // A cap belongs at location 1, as other rows use it. Asking for 9 is refused without
         // being held against the player.
         const uint32_t dwId = UnitGetId(t.OnCursor(p, "cap"));
         return std::function<BOOL(int32_t*)>([=](int32_t* c)
                                              { return ITEMSCursorToBody(g, p, dwId, 9, 0, c); });
     },
     0, 0},
    {"CursorToBodyWithoutTheRequirements",
     [](ItemsMoveTest& t, SGAMEDATA* g, HUNIT p, HUNIT)
     {
         // Hero gives strength 20, which is below the 55 needed, while location 1 itself is right
         // for the item.
         const uint32_t dwId = UnitGetId(t.OnCursor(p, "crn")); // needs strength 55
         return std::function<BOOL(int32_t*)>([=](int32_t* c)
                                              { return ITEMSCursorToBody(g, p, dwId, 1, 0, c); });
     },
     0, 0}, // the equip check, which comes first, already tests the requirements
    {"RemoveOppositeAtLocationSix",
     [](ItemsMoveTest& t, SGAMEDATA* g, HUNIT p, HUNIT)
     {
         // Location 6 is not a hand, so there is no opposite hand to clear. The next row uses hand
         // 4, where the location is right but the other hand holds nothing to remove.
         const uint32_t dwId = UnitGetId(t.OnCursor(p, "hax"));
         return std::function<BOOL(int32_t*)>(
             [=](int32_t* c) { return ITEMSCursorToBodyRemoveOpposite(g, p, dwId, 6, 0, c); });
     },
     0, 1},
    {"RemoveOppositeWithAnEmptyOtherHand",
     [](ItemsMoveTest& t, SGAMEDATA* g, HUNIT p, HUNIT)
     {
         const uint32_t dwId = UnitGetId(t.OnCursor(p, "hax"));
         return std::function<BOOL(int32_t*)>(
             [=](int32_t* c) { return ITEMSCursorToBodyRemoveOpposite(g, p, dwId, 4, 0, c); });
     },
     0, 1},
    {"BodyToCursorOfAnEmptyLocation",
     [](ItemsMoveTest&, SGAMEDATA* g, HUNIT p, HUNIT)
     { return std::function<BOOL(int32_t*)>([=](int32_t* c) { return ITEMSBodyToCursor(g, p, 1, 0, c); }); },
     0, 0},
    {"BodyToCursorWhileHolding",
     [](ItemsMoveTest& t, SGAMEDATA* g, HUNIT p, HUNIT)
     {
         // The cap has to be worn before the axe goes onto the cursor, because equipping takes its
         // item from the cursor. The call then finds an item at location 1 but no free cursor.
         HUNIT hCap = t.OnCursor(p, "cap");
         int32_t nCheat = 0;
         EXPECT_TRUE(ITEMSCursorToBody(g, p, UnitGetId(hCap), 1, 1, &nCheat));
         t.OnCursor(p, "hax");
         return std::function<BOOL(int32_t*)>([=](int32_t* c) { return ITEMSBodyToCursor(g, p, 1, 0, c); });
     },
     0, 0},
    {"SwapWithBodyAtTheSecondSet",
     [](ItemsMoveTest& t, SGAMEDATA* g, HUNIT p, HUNIT)
     {
         const uint32_t dwId = UnitGetId(t.OnCursor(p, "hax"));
         return std::function<BOOL(int32_t*)>(
             [=](int32_t* c)
             {
                 *c = 7; // left as it was
                 // The 7 replaces the 5 of the test, so the row shows that this refusal leaves the
                 // flag alone. Had the call written to it, the answer would become 2, which
                 // matches no expected result.
                 const BOOL bResult = ITEMSSwapCursorWithBody(g, p, dwId, 11, 0, c);
                 return *c == 7 ? bResult : 2;
             });
     },
     0, 7},
    {"SwapWithBodyOfAnEmptyLocation",
     [](ItemsMoveTest& t, SGAMEDATA* g, HUNIT p, HUNIT)
     {
         const uint32_t dwId = UnitGetId(t.OnCursor(p, "cap"));
         return std::function<BOOL(int32_t*)>([=](int32_t* c)
                                              { return ITEMSSwapCursorWithBody(g, p, dwId, 1, 0, c); });
     },
     0, 0},
    {"SwapWithGridOnTheTradePage",
     [](ItemsMoveTest& t, SGAMEDATA* g, HUNIT p, HUNIT)
     {
         // The grid item is placed first, since InGrid needs the cursor that the axe takes
         // afterwards.
         const uint32_t dwGrid = UnitGetId(t.InGrid(p, "cap", 2));
         const uint32_t dwCursor = UnitGetId(t.OnCursor(p, "hax"));
         return std::function<BOOL(int32_t*)>(
             [=](int32_t* c) { return ITEMSSwapCursorWithGrid(g, p, dwCursor, dwGrid, 0, 0, c); });
     },
     0, 1},
    {"SwapTheCubeWithAnItemInTheCube",
     [](ItemsMoveTest& t, SGAMEDATA* g, HUNIT p, HUNIT)
     {
         const uint32_t dwGrid = UnitGetId(t.InGrid(p, "cap", 3));
         // The swap would put the cube onto its own page. It is refused, but the flag stays 0.
         const uint32_t dwCursor = UnitGetId(t.OnCursor(p, "box"));
         return std::function<BOOL(int32_t*)>(
             [=](int32_t* c) { return ITEMSSwapCursorWithGrid(g, p, dwCursor, dwGrid, 0, 0, c); });
     },
     0, 0},
    {"ItemToCubeOfAStoredItem",
     [](ItemsMoveTest& t, SGAMEDATA* g, HUNIT p, HUNIT)
     {
         const uint32_t dwCube = UnitGetId(t.InGrid(p, "box"));
         // The item must come from the cursor. Naming a stored one is expected to be a cheat,
         // while the ground item of the next row is refused with the flag at 0.
         const uint32_t dwItem = UnitGetId(t.InGrid(p, "cap"));
         return std::function<BOOL(int32_t*)>([=](int32_t* c)
                                              { return ITEMSItemToCube(g, p, dwItem, dwCube, c); });
     },
     0, 1},
    {"ItemToCubeOfAGroundItem",
     [](ItemsMoveTest& t, SGAMEDATA* g, HUNIT p, HUNIT)
     {
         const uint32_t dwCube = UnitGetId(t.InGrid(p, "box"));
         const uint32_t dwItem = UnitGetId(t.OnGround(p, "cap"));
         return std::function<BOOL(int32_t*)>([=](int32_t* c)
                                              { return ITEMSItemToCube(g, p, dwItem, dwCube, c); });
     },
     0, 0},
    {"ItemToCubeOfNoCube",
     [](ItemsMoveTest& t, SGAMEDATA* g, HUNIT p, HUNIT)
     {
         const uint32_t dwCube = UnitGetId(t.InGrid(p, "cap"));
         // The axe is properly on the cursor, so only the target, a cap in place of a cube, is
         // wrong.
         const uint32_t dwItem = UnitGetId(t.OnCursor(p, "hax"));
         return std::function<BOOL(int32_t*)>([=](int32_t* c)
                                              { return ITEMSItemToCube(g, p, dwItem, dwCube, c); });
     },
     0, 1},
    {"CursorToBeltOfAnItemNotOnTheCursor",
     [](ItemsMoveTest& t, SGAMEDATA* g, HUNIT p, HUNIT)
     {
         const uint32_t dwId = UnitGetId(t.OnGround(p, "hp1"));
         return std::function<BOOL(int32_t*)>([=](int32_t* c)
                                              { return ITEMSCursorToBelt(g, p, dwId, 0, 0, c); });
     },
     0, 1},
    {"CursorToBeltOfALargeItem",
     [](ItemsMoveTest& t, SGAMEDATA* g, HUNIT p, HUNIT)
     {
         const uint32_t dwId = UnitGetId(t.OnCursor(p, "hax"));
         return std::function<BOOL(int32_t*)>([=](int32_t* c)
                                              { return ITEMSCursorToBelt(g, p, dwId, 0, 0, c); });
     },
     0, 0},
    {"SocketIntoAnUnidentifiedHolder",
     [](ItemsMoveTest& t, SGAMEDATA* g, HUNIT p, HUNIT)
     {
         HUNIT hHolder = t.InGrid(p, "hax");
         // Make creates identified items, so the flag has to be cleared here for the case to
         // arise.
         ITEMSSetItemFlag(hHolder, ITEMFLAG_IDENTIFIED, 0);
         const uint32_t dwHolder = UnitGetId(hHolder);
         const uint32_t dwGem = UnitGetId(t.OnCursor(p, "gcv"));
         return std::function<BOOL(int32_t*)>([=](int32_t* c)
                                              { return ITEMSSocketItem(g, p, dwGem, dwHolder, c, 1, 1, 1); });
     },
     0, 0},
    {"SocketAFillerNotOnTheCursor",
     [](ItemsMoveTest& t, SGAMEDATA* g, HUNIT p, HUNIT)
     {
         const uint32_t dwHolder = UnitGetId(t.InGrid(p, "hax"));
         // Both items are the player's own and both are stored; the cursor is empty, so the filler
         // is not where a socketing has to take it from.
         const uint32_t dwGem = UnitGetId(t.InGrid(p, "gcv"));
         return std::function<BOOL(int32_t*)>([=](int32_t* c)
                                              { return ITEMSSocketItem(g, p, dwGem, dwHolder, c, 1, 1, 1); });
     },
     0, 1},
};

// Runs one row of the table: set-up, snapshot, call, then the answer, the flag and a second
// snapshot.
TEST_P(ItemsMoveCaseTest, ARefusedOrCheatingMoveChangesNothing)
{
    const SMOVECASE& tCase = GetParam();
    HUNIT hPlayer = Hero();
    HUNIT hOther = Hero();
    // The set-up moves items itself, so it must be finished before mBefore is taken, or its own
    // moves would look like changes.
    const std::function<BOOL(int32_t*)> fnCall = tCase.fnSetUp(*this, m_ptGame, hPlayer, hOther);
    const std::map<HUNIT, SPLACE> mBefore = Places({hPlayer, hOther});
    // Neither 0 nor 1, so that a flag that was never written can be told from one set to either.
    int32_t nCheat = 5;
    const BOOL bResult = fnCall(&nCheat);
    EXPECT_EQ(bResult, tCase.bResult);
    EXPECT_EQ(nCheat, tCase.nCheat);
    EXPECT_TRUE(Places({hPlayer, hOther}) == mBefore) << "the world changed";
    // Equal snapshots alone would not show an item that the set-up had already put into two
    // places, so the count is checked too.
    ExpectConserved({hPlayer, hOther}, tCase.szName);
}

INSTANTIATE_TEST_SUITE_P(Rules, ItemsMoveCaseTest, ::testing::ValuesIn(sgcMoveCases),
                         [](const ::testing::TestParamInfo<SMOVECASE>& tInfo) { return tInfo.param.szName; });

// Follows one cap from the ground to the cursor, onto the body and back, with a send to both
// clients after the first two moves. InvModeClearItemFlags closes each stage, so that the next
// send tells only of the next move.
TEST_F(ItemsMoveTest, TheClientsAreToldOfEachMoveAndFreedItemsGo)
{
    SCLIENT* ptOwn = nullptr;
    SCLIENT* ptOther = nullptr;
    HUNIT hPlayer = Hero(&ptOwn);
    Hero(&ptOther);
    // Reading the actions also takes the commands out of the queue. What joining the game queued
    // is dropped here, and each later call sees only what is new.
    ItemActions(ptOwn);
    ItemActions(ptOther);
    using Actions = std::vector<std::pair<uint8_t, uint8_t>>;

    HUNIT hCap = OnGround(hPlayer, "cap");
    int32_t nCheat = 0;
    ITEMSGroundToCursor(m_ptGame, hPlayer, UnitGetId(hCap), &nCheat);
    ASSERT_EQ(INVENTORYGetCursorItem(hPlayer->ptInventory), hCap);
    InvModeSendItemUpdates(m_ptGame, hPlayer, ptOwn, nullptr);
    InvModeSendItemUpdates(m_ptGame, hPlayer, ptOther, nullptr);
    EXPECT_EQ(ItemActions(ptOwn), (Actions{{0x9C, 0x01}}));
    // An item on the cursor concerns its holder alone, so the second client hears nothing. Once
    // the cap is worn, both clients are told the same.
    EXPECT_EQ(ItemActions(ptOther), Actions{});
    InvModeClearItemFlags(m_ptGame, hPlayer);
    EXPECT_FALSE(InvModeHasPendingUpdates(m_ptGame, hPlayer));

    ASSERT_TRUE(ITEMSCursorToBody(m_ptGame, hPlayer, UnitGetId(hCap), 1, 0, &nCheat));
    InvModeSendItemUpdates(m_ptGame, hPlayer, ptOwn, nullptr);
    InvModeSendItemUpdates(m_ptGame, hPlayer, ptOther, nullptr);
    EXPECT_EQ(ItemActions(ptOwn), (Actions{{0x9D, 0x06}}));
    EXPECT_EQ(ItemActions(ptOther), (Actions{{0x9D, 0x06}}));
    InvModeClearItemFlags(m_ptGame, hPlayer);

    ASSERT_TRUE(ITEMSBodyToCursor(m_ptGame, hPlayer, 1, 0, &nCheat));
    // The cap has left the body but still carries location 1. The clearing below is what resets it
    // to 0, so until then an update can still name the place it came from.
    EXPECT_EQ(ITEMSGetBodyLocation(hCap), 1);
    InvModeClearItemFlags(m_ptGame, hPlayer);
    EXPECT_EQ(ITEMSGetBodyLocation(hCap), 0);
    EXPECT_EQ(ITEMSDataGetCmdFlags(hCap), 0u);

    // Kept because hCap must not be used after the clearing below; the item can then be looked up
    // only by its id.
    const uint32_t dwId = UnitGetId(hCap);
    INVENTORYSetCursorItem(hPlayer->ptInventory, nullptr);
    // Off the cursor the cap is held nowhere. Marked by hand with flag 0x1 and entered in the
    // inventory's id list, it is freed by the clearing instead of merely losing its flags.
    ITEMSDataSetCmdFlags(hCap, 0x1, 1);
    INVENTORYAddItemId(hPlayer->ptInventory, hCap);
    InvModeClearItemFlags(m_ptGame, hPlayer);
    EXPECT_EQ(SUnitFindUnit(m_ptGame, UNIT_ITEM, dwId), nullptr);
}

TEST_F(ItemsMoveTest, ADroppedCubeLosesNothingWithAFullGrid)
{
    HUNIT hPlayer = Hero();
    HUNIT hCube = InGrid(hPlayer, "box");
    std::vector<HUNIT> vInCube;
    for (int i = 0; i < 3; ++i)
    {
        // Page 3 holds the cube's content as part of the player's own inventory, so the gems do
        // not move along when the cube is lifted.
        vInCube.push_back(InGrid(hPlayer, "gcv", 3));
    }
    int32_t nCheat = 0;
    ASSERT_TRUE(ITEMSGridToCursor(m_ptGame, hPlayer, UnitGetId(hCube), &nCheat, 1, 0, nullptr, 0));
    // FillGrid works through the cursor and leaves it empty, so the cube is set aside first and
    // put back afterwards. Without this the drop would find no cube in hand.
    HUNIT hHeld = INVENTORYGetCursorItem(hPlayer->ptInventory);
    INVENTORYSetCursorItem(hPlayer->ptInventory, nullptr);
    // Filled with the same kind of item as the cube holds, so no slot is left that one of the
    // three gems could use. The floor is the only way out for them.
    FillGrid(hPlayer, "gcv");
    INVENTORYSetCursorItem(hPlayer->ptInventory, hHeld);
    ITEMSCursorToGround(m_ptGame, hPlayer, UnitGetId(hCube));
    EXPECT_EQ(UnitGetMode(hCube), ITEM_MODE_ONGROUND);
    for (HUNIT hItem : vInCube)
    {
        EXPECT_EQ(UnitGetMode(hItem), ITEM_MODE_ONGROUND)
            << "on the floor next to the player, page " << int{ITEMSGetInvPage(hItem)} << " "
            << (m_vLog.empty() ? "" : m_vLog.back());
    }
    ExpectConserved({hPlayer}, "cube dropped");
}

TEST_F(ItemsMoveTest, TheCubeTakesWhatFitsAndRefusesTheRest)
{
    HUNIT hPlayer = Hero();
    HUNIT hCube = InGrid(hPlayer, "box");
    int32_t nCheat = 0;
    int nPlaced = 0;
    for (int i = 0; i < 100; ++i)
    {
        HUNIT hItem = OnCursor(hPlayer, "cap");
        // The cube is entered by changing the item's page to 3, so a refused attempt must put back
        // the page the item had before.
        const uint8_t nPage = ITEMSGetInvPage(hItem);
        if (!ITEMSItemToCube(m_ptGame, hPlayer, UnitGetId(hItem), UnitGetId(hCube), &nCheat))
        {
            // A full cube is an honest refusal, not a cheat.
            EXPECT_EQ(nCheat, 0);
            EXPECT_EQ(INVENTORYGetCursorItem(hPlayer->ptInventory), hItem) << "still in hand";
            EXPECT_EQ(ITEMSGetInvPage(hItem), nPage) << "its page as it was";
            break;
        }
        EXPECT_EQ(ITEMSGetInvPage(hItem), 3);
        ++nPlaced;
    }
    EXPECT_GT(nPlaced, 0);
    // The loop must end by a refusal. If all 100 caps went in, nPlaced would be 100 and this would
    // fail; the check above likewise catches a cube that takes nothing.
    EXPECT_LT(nPlaced, 100);
    ExpectConserved({hPlayer}, "cube full");
}

TEST_F(ItemsMoveTest, TakingOffTheBeltMovesOrKeepsEveryBeltItem)
{
    HUNIT hPlayer = Hero();
    HUNIT hBelt = OnCursor(hPlayer, "vbl");
    int32_t nCheat = 0;
    ASSERT_TRUE(ITEMSCursorToBody(m_ptGame, hPlayer, UnitGetId(hBelt), INVBODYLOC_BELT, 1, &nCheat));
    // A stored slot may be any of the 16, as the save readers need.
    std::vector<HUNIT> vPotions;
    // The first slot, one from the middle and the last one.
    for (const int32_t nSlot : {0, 9, 15})
    {
        HUNIT hPotion = OnCursor(hPlayer, "hp1");
        ASSERT_TRUE(ITEMSCursorToBelt(m_ptGame, hPlayer, UnitGetId(hPotion), nSlot, 0, &nCheat)) << nSlot;
        vPotions.push_back(hPotion);
    }
    // With the main page full of potions, those from the belt cannot move into the grid when the
    // belt comes off.
    FillGrid(hPlayer, "hp1");
    // No floor either: the far items stay in their slots.
    int32_t nAtX = 0;
    int32_t nAtY = 0;
    const HROOM hRoom = Leave(hPlayer, &nAtX, &nAtY);
    // Taking the belt off must succeed even though its potions have nowhere to go.
    ASSERT_TRUE(ITEMSBodyToCursor(m_ptGame, hPlayer, INVBODYLOC_BELT, 0, &nCheat));
    // The player has to stand in a room again before the test ends its checks and the game is torn
    // down.
    Reenter(hPlayer, hRoom, nAtX, nAtY);
    // Slot 9 is not looked at by itself; its potion is covered by the count below.
    EXPECT_EQ(INVENTORYGetBeltItem(hPlayer->ptInventory, 0), vPotions[0]);
    EXPECT_EQ(INVENTORYGetBeltItem(hPlayer->ptInventory, 15), vPotions[2]);
    ExpectConserved({hPlayer}, "belt off");
}

TEST_F(ItemsMoveTest, RandomMovesKeepEveryItemInOnePlace)
{
    HUNIT hA = Hero();
    HUNIT hB = Hero();
    const char* const aszCodes[] = {"cap", "hax", "hp1", "box", "lgl", "vbl", "gcv", "amu"};
    // A fixed seed, so a failing step number can be reached again by running the test once more.
    std::mt19937 tRandom(4242);
    for (int i = 0; i < 12; ++i)
    {
        // Eight codes for twelve items: one of each, then a second cap, axe, potion and cube. Even
        // numbers lie near the first player, odd ones near the second.
        OnGround(i % 2 == 0 ? hA : hB, aszCodes[i % 8]);
    }
    std::vector<uint32_t> vIds;
    for (HUNIT hItem : AllItems())
    {
        vIds.push_back(UnitGetId(hItem));
    }
    // An id that belongs to no item, so that the moves are also tried on something missing.
    vIds.push_back(999999);
    const auto fnId = [&] { return vIds[tRandom() % vIds.size()]; };
    for (int nStep = 0; nStep < 3000; ++nStep)
    {
        HUNIT hUnit = tRandom() % 2 == 0 ? hA : hB;
        const uint32_t nOp = tRandom() % 13;
        // Drawn before the move, because an insertion has to know its item in time to set the
        // page.
        const uint32_t dwPicked = fnId();
        // The page is part of a snapshot, so it must be set before mBefore is taken. Set later, a
        // refused insertion would look as if it had changed the item. About one in five goes to
        // the cube's page.
        if (HUNIT hItem = SUnitFindUnit(m_ptGame, UNIT_ITEM, dwPicked);
            nOp == 3 && hItem != nullptr && INVENTORYGetCursorItem(hUnit->ptInventory) == hItem)
        {
            // The caller names the page of an insertion.
            ITEMSSetInvPage(hItem, static_cast<uint8_t>(tRandom() % 5 == 0 ? 3 : 0));
        }
        const std::map<HUNIT, SPLACE> mBefore = Places({hA, hB});
        const size_t nItems = mBefore.size();
        int32_t nCheat = 0;
        // The first three moves return nothing, so this stays 1 for them and the check on refused
        // moves is skipped.
        BOOL bResult = 1;
        // The ranges reach past the valid places on purpose: locations run from 0 to 13, columns
        // from -1 to 10 and rows from -1 to 4.
        const int32_t nLoc = static_cast<int32_t>(tRandom() % 14);
        const int32_t nX = static_cast<int32_t>(tRandom() % 12) - 1;
        const int32_t nY = static_cast<int32_t>(tRandom() % 6) - 1;
        switch (nOp)
        {
        case 0:
            ITEMSGroundToCursor(m_ptGame, hUnit, fnId(), &nCheat);
            break;
        case 1:
            ITEMSGroundToInventory(m_ptGame, hUnit, fnId(), &nCheat);
            break;
        case 2:
            ITEMSCursorToGround(m_ptGame, hUnit, fnId());
            break;
        case 3:
            bResult = ITEMSInsertInventoryGrid(__FILE__, __LINE__, m_ptGame, hUnit, dwPicked, nX, nY,
                                               tRandom() % 2, 1, nullptr);
            break;
        case 4:
            bResult = ITEMSGridToCursor(m_ptGame, hUnit, fnId(), &nCheat, 1, 0, nullptr, 0);
            break;
        case 5:
            bResult = ITEMSCursorToBody(m_ptGame, hUnit, fnId(), nLoc, tRandom() % 2, &nCheat);
            break;
        case 6:
            bResult = ITEMSBodyToCursor(m_ptGame, hUnit, nLoc, 0, &nCheat);
            break;
        case 7:
            bResult = ITEMSSwapCursorWithBody(m_ptGame, hUnit, fnId(), nLoc, tRandom() % 2, &nCheat);
            break;
        case 8:
            bResult = ITEMSSwapCursorWithGrid(m_ptGame, hUnit, fnId(), fnId(), nX, nY, &nCheat);
            break;
        case 9:
            bResult = ITEMSItemToCube(m_ptGame, hUnit, fnId(), fnId(), &nCheat);
            break;
        case 10:
            // Here nLoc serves as the belt slot, so slots 0 to 13 are tried.
            bResult = ITEMSCursorToBelt(m_ptGame, hUnit, fnId(), nLoc, tRandom() % 2, &nCheat);
            break;
        case 11:
            bResult = ITEMSCursorToBodyRemoveOpposite(m_ptGame, hUnit, fnId(), nLoc, tRandom() % 2, &nCheat);
            break;
        default:
            bResult = ITEMSSocketItem(m_ptGame, hUnit, fnId(), fnId(), &nCheat, 1, 1, 1);
            break;
        }
        // Compared within one step only, and before the flags are cleared, since that clearing is
        // allowed to free items.
        ASSERT_EQ(AllItems().size(), nItems) << "step " << nStep << ": an item was freed";
        if (!bResult)
        {
            ASSERT_TRUE(Places({hA, hB}) == mBefore)
                << "step " << nStep << ": a refused move " << nOp << " changed something";
        }
        ExpectConserved({hA, hB}, "random move");
        // ExpectConserved only records its failures, so the run is stopped here, and the first bad
        // step is the last one reported.
        if (HasFailure())
        {
            FAIL() << "step " << nStep;
        }
        // Both players start the next step without pending updates, whichever of them moved.
        InvModeClearItemFlags(m_ptGame, hA);
        InvModeClearItemFlags(m_ptGame, hB);
    }
}

} // namespace
