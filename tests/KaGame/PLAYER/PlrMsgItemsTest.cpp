// The item commands of a client: the answers of each command's own rules,
// and random commands that never answer outside 0..3, change nothing when
// they do not answer 0, and lose no item.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaGame/INVENTORY/InventoryServices.h"
#include "KaGame/ITEMS/ItemsMoveFixture.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/SKILLS/SkillsServices.h"

namespace
{

// Sends the item commands of a client to PlayerMsgDispatch and compares the items before and
// after. Message lays out the bytes, Stored, Worn and Belted put items in place by way of the
// cursor, and Snapshot records place and quantity of each item by its id. A table checks the
// answers to single situations, further tests follow items through several commands, and a seeded
// random run checks after each step that a refusal changed nothing and that each remaining item
// still has a place. The fixture for outside the town differs in the level number it passes on.
constexpr uint32_t kMissingId = 999999;

// Writes each field as four bytes, lowest first, from byte 1 on, and drops whatever does not fit
// in nSize. Message(26, {id, 11}, 9) has the id in bytes 1 to 4 and 11 in bytes 5 to 8; command 28
// with its 3 bytes keeps just the low half of its field.
std::vector<uint8_t> Message(uint8_t bCmd, std::initializer_list<uint32_t> tFields, size_t nSize)
{
    // One byte is the minimum, since the command id is written even for a size of 0. Command 96
    // shortened by one in the random run is therefore still a whole message.
    std::vector<uint8_t> vMessage(std::max<size_t>(nSize, 1), 0);
    vMessage[0] = bCmd;
    size_t nOffset = 1;
    for (const uint32_t dwField : tFields)
    {
        for (int i = 0; i < 4 && nOffset < nSize; ++i, ++nOffset)
        {
            vMessage[nOffset] = static_cast<uint8_t>(dwField >> (8 * i));
        }
    }
    return vMessage;
}

// Where an item is and how much of it there is.
struct SITEMSTATE
{
    int32_t nMode;
    uint8_t nPage;
    int32_t nX;
    int32_t nY;
    HROOM hRoom;
    bool bHeld;
    bool bCursor;
    int32_t nQuantity;
    // The defaulted comparison covers every member, so a field added here takes part in the before
    // and after checks by itself.
    bool operator==(const SITEMSTATE&) const = default;
};

class PlrMsgItemsTest : public katest::ItemsMoveFixture
{
protected:
    explicit PlrMsgItemsTest(int32_t nLevel = 1) : ItemsMoveFixture(nLevel) {}

    int32_t Send(HUNIT hPlayer, const std::vector<uint8_t>& vMessage)
    {
        return PlayerMsgDispatch(m_ptGame, hPlayer, vMessage.data(), static_cast<int32_t>(vMessage.size()));
    }
    // The item passes through the cursor, so anything already there would lose its place. Tests
    // that also need an item in hand store first and fill the cursor last.
    HUNIT Stored(HUNIT hPlayer, const char* szCode, uint8_t nPage = 0, int32_t nQuantity = 0)
    {
        HUNIT hItem = Make(hPlayer, szCode);
        StatsSetUnitStat(hItem, STAT_QUANTITY, nQuantity, 0);
        INVENTORYSetCursorItem(hPlayer->ptInventory, hItem);
        UnitSetMode(hItem, ITEM_MODE_ONCURSOR);
        // The page is set on the item before the insert because the call itself is not given one.
        ITEMSSetInvPage(hItem, nPage);
        EXPECT_TRUE(ITEMSInsertInventoryGrid(__FILE__, __LINE__, m_ptGame, hPlayer, UnitGetId(hItem), 0, 0, 1,
                                             0, nullptr));
        return hItem;
    }
    // Goes through the cursor as well and checks the placing at once, so a setup that fails is
    // reported with the item's code.
    HUNIT Worn(HUNIT hPlayer, const char* szCode, int32_t nLoc)
    {
        HUNIT hItem = OnCursor(hPlayer, szCode);
        int32_t nCheat = 0;
        EXPECT_TRUE(ITEMSCursorToBody(m_ptGame, hPlayer, UnitGetId(hItem), nLoc, 1, &nCheat)) << szCode;
        return hItem;
    }
    HUNIT Belted(HUNIT hPlayer, const char* szCode)
    {
        HUNIT hItem = OnCursor(hPlayer, szCode);
        int32_t nCheat = 0;
        EXPECT_TRUE(ITEMSCursorToBelt(m_ptGame, hPlayer, UnitGetId(hItem), 0, 1, &nCheat)) << szCode;
        return hItem;
    }

    // An item that was freed or newly made changes the set of ids, so comparing two snapshots
    // notices that as well as a move or a changed quantity.
    std::map<uint32_t, SITEMSTATE> Snapshot(HUNIT hPlayer) const
    {
        std::map<uint32_t, SITEMSTATE> mState;
        for (HUNIT hItem : AllItems())
        {
            mState[UnitGetId(hItem)] = {UnitGetMode(hItem),
                                        ITEMSGetInvPage(hItem),
                                        UnitGetPosX(hItem),
                                        UnitGetPosY(hItem),
                                        UnitGetRoom(hItem),
                                        INVENTORYGetOwnedItem(hPlayer->ptInventory, hItem) == hItem,
                                        INVENTORYGetCursorItem(hPlayer->ptInventory) == hItem,
                                        StatsGetUnitStat(hItem, STAT_QUANTITY, 0)};
        }
        return mState;
    }

    // Every item is held, on the cursor, on the ground, or in a socket of an
    // item that is.
    void ExpectReachable(HUNIT hPlayer) const
    {
        for (HUNIT hItem : AllItems())
        {
            const bool bHeld = INVENTORYGetOwnedItem(hPlayer->ptInventory, hItem) == hItem ||
                               INVENTORYGetCursorItem(hPlayer->ptInventory) == hItem;
            // The mode alone is not enough: an item marked as lying on the ground but in no room
            // could not be picked up again.
            const bool bGround = UnitGetMode(hItem) == ITEM_MODE_ONGROUND && UnitGetRoom(hItem) != nullptr;
            const bool bSocketed = UnitGetMode(hItem) == ITEM_MODE_SOCKETED;
            EXPECT_TRUE(bHeld || bGround || bSocketed)
                << "item " << UnitGetId(hItem) << " mode " << UnitGetMode(hItem);
        }
    }
};

class PlrMsgItemsOutsideTownTest : public PlrMsgItemsTest
{
protected:
    PlrMsgItemsOutsideTownTest() : PlrMsgItemsTest(2) {}
};

// Each command's own rules, one situation a row.
TEST_F(PlrMsgItemsTest, EachCommandAnswersItsRules)
{
    struct Case
    {
        const char* szName;
        // The message is built by a function because it needs ids of items that exist only once
        // the row's player does.
        std::function<std::vector<uint8_t>(HUNIT)> fnSetUp;
        int32_t nResult;
    };
    const auto fnCursor = [&](HUNIT hPlayer) { return UnitGetId(OnCursor(hPlayer, "cap")); };
    // Commands with ids and numbers take 1 + 4 bytes a field, so 24 with its four fields has 17
    // and the page comes last. For 24, page 0 is accepted, page 1 answers 2, page 2 at an NPC
    // answers 3, and page 3 answers 2 while not interacting.
    const Case aCases[] = {
        {"24 page 3, not interacting",
         [&](HUNIT h) {
             return Message(24, {fnCursor(h), 0, 0, 3}, 17);
         },
         2},
        {"24 page 1",
         [&](HUNIT h) {
             return Message(24, {fnCursor(h), 0, 0, 1}, 17);
         },
         2},
        {"24 page 2 at an NPC",
         [&](HUNIT h)
         {
             SUnitSetInteract(h, 1, UnitGetId(Monster()));
             return Message(24, {fnCursor(h), 0, 0, 2}, 17);
         },
         3},
        {"24 page 0",
         [&](HUNIT h) {
             return Message(24, {fnCursor(h), 0, 0, 0}, 17);
         },
         0},
        {"24 short",
         [&](HUNIT h) {
             // The bytes that remain describe the same request as the row above, so the answer 3
             // comes from the size alone.
             return Message(24, {fnCursor(h), 0, 0, 0}, 16);
         },
         3},
        {"25 with a cursor item",
         [&](HUNIT h)
         {
             const uint32_t dwId = UnitGetId(Stored(h, "hp1"));
             fnCursor(h);
             return Message(25, {dwId}, 5);
         },
         2},
        {"25 from page 1", [&](HUNIT h) { return Message(25, {UnitGetId(Stored(h, "hp1", 1))}, 5); }, 3},
        {"26 location 11",
         [&](HUNIT h) {
             return Message(26, {fnCursor(h), 11}, 9);
         },
         2},
        {"30 location 7",
         [&](HUNIT h) {
             // Command 30 separates two kinds of bad location: 7 answers 3, while 11 answers 2 as
             // it does for command 26.
             return Message(30, {fnCursor(h), 7}, 9);
         },
         3},
        {"30 location 11",
         [&](HUNIT h) {
             return Message(30, {fnCursor(h), 11}, 9);
         },
         2},
        {"32 a page-1 copy",
         [&](HUNIT h) {
             return Message(32, {UnitGetId(Stored(h, "hp1", 1)), 0, 0}, 13);
         },
         3},
        {"33 the same item twice",
         [&](HUNIT h)
         {
             const uint32_t dwId = fnCursor(h);
             return Message(33, {dwId, dwId}, 9);
         },
         3},
        {"33 a source that is not the cursor item",
         [&](HUNIT h)
         {
             // Both ids name stacks in the grid while a cap is in hand, so the source exists and
             // is owned but is not what the cursor holds.
             const uint32_t dwA = UnitGetId(Stored(h, "key", 0, 3));
             const uint32_t dwB = UnitGetId(Stored(h, "key", 0, 3));
             fnCursor(h);
             return Message(33, {dwA, dwB}, 9);
         },
         3},
        {"34 an item in the grid", [&](HUNIT h) { return Message(34, {UnitGetId(Stored(h, "cap"))}, 5); }, 0},
        {"35 slot 12 with an 8-box belt",
         [&](HUNIT h)
         {
             // The belt goes on first and gives boxes 0 to 7, which puts slot 12 beyond its end.
             Worn(h, "lbl", 8);
             return Message(35, {UnitGetId(OnCursor(h, "hp1")), 12}, 9);
         },
         2},
        {"39 on a page-1 copy",
         [&](HUNIT h) {
             // The source lies on page 0 and the target on page 1, so the refusal is due to the
             // target.
             return Message(39, {UnitGetId(Stored(h, "ibk", 0, 4)), UnitGetId(Stored(h, "cap", 1))}, 9);
         },
         3},
        {"41 into a page-1 tome",
         [&](HUNIT h)
         {
             const uint32_t dwTome = UnitGetId(Stored(h, "ibk", 1, 4));
             return Message(41, {UnitGetId(OnCursor(h, "isc")), dwTome}, 9);
         },
         3},
        {"42 a missing item",
         [&](HUNIT h) {
             // This is the one row answered with 1, for an id that no item has.
             return Message(42, {kMissingId, UnitGetId(Stored(h, "box"))}, 9);
         },
         1},
        {"96 in a classic game", [&](HUNIT) { return Message(96, {}, 1); }, 3},
        {"99 from page 3", [&](HUNIT h) { return Message(99, {UnitGetId(Stored(h, "hp1", 3))}, 5); }, 3},
        {"99 something not beltable", [&](HUNIT h) { return Message(99, {UnitGetId(Stored(h, "cap"))}, 5); },
         2},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        SCLIENT* ptClient = nullptr;
        HUNIT hPlayer = Hero(&ptClient);
        const std::vector<uint8_t> vMessage = c.fnSetUp(hPlayer);
        // The commands caused by the setup are thrown away so that the notice looked for below can
        // come only from the message under test.
        katest::TakeQueuedCommands(ptClient, nullptr);
        const auto mBefore = Snapshot(hPlayer);
        EXPECT_EQ(Send(hPlayer, vMessage), c.nResult);
        // A refusal, and command 34 (which does nothing), leave every item.
        if (c.nResult != 0 || vMessage[0] == 34)
        {
            EXPECT_TRUE(Snapshot(hPlayer) == mBefore);
        }
        // Picking up with a full cursor is also explained to the player, by a 40-byte system
        // event, and not just refused.
        if (vMessage[0] == 25 && c.nResult == 2)
        {
            bool bNotice = false;
            for (const katest::ServerCommand& tCommand : katest::TakeQueuedCommands(ptClient, nullptr))
            {
                bNotice |=
                    tCommand.size() == 40 && tCommand[0] == 0x5A && tCommand[1] == 14 && tCommand[2] == 1;
            }
            EXPECT_TRUE(bNotice);
        }
        // A game takes only so many clients.
        ClientRemoveFromGame(m_ptGame, ClientGetId(ptClient), 0);
    }
}

TEST_F(PlrMsgItemsTest, APotionMovesFromTheGridToTheBelt)
{
    SCLIENT* ptClient = nullptr;
    HUNIT hPlayer = Hero(&ptClient);
    HUNIT hPotion = Stored(hPlayer, "hp1");
    ASSERT_EQ(Send(hPlayer, Message(99, {UnitGetId(hPotion)}, 5)), 0);
    EXPECT_EQ(UnitGetMode(hPotion), ITEM_MODE_BELT);
    // For an item in the belt the x position is the number of its box, and the inventory must find
    // the same item there.
    EXPECT_EQ(INVENTORYGetBeltItem(hPlayer->ptInventory, UnitGetPosX(hPotion)), hPotion);
    EXPECT_EQ(INVENTORYGetItemNodeKind(hPotion), INVNODE_BELT);
    // Used from the belt it is gone.
    const uint32_t dwId = UnitGetId(hPotion);
    EXPECT_EQ(Send(hPlayer, Message(38, {dwId, 0, 0}, 13)), 0);
    // The lookup uses the saved id because the potion's unit no longer exists.
    EXPECT_EQ(SUnitFindUnit(m_ptGame, UNIT_ITEM, dwId), nullptr);
}

// A client drinks a potion and reads an identify scroll through its own
// command bytes: use in the grid (32), then use on an item (39).
TEST_F(PlrMsgItemsTest, AClientDrinksAPotionAndReadsAScroll)
{
    HUNIT hPlayer = Hero();
    HUNIT hPotion = Stored(hPlayer, "hp2");
    const uint32_t dwPotion = UnitGetId(hPotion);
    // Command 32 carries the item and then a position, for which the player's own is sent: 1 + 3 *
    // 4 = 13 bytes.
    const auto fnUse = [&](uint32_t dwId)
    {
        return Send(hPlayer, Message(32,
                                     {dwId, static_cast<uint32_t>(UnitGetPosX(hPlayer)),
                                      static_cast<uint32_t>(UnitGetPosY(hPlayer))},
                                     13));
    };
    EXPECT_EQ(fnUse(dwPotion), 0);
    EXPECT_EQ(SUnitFindUnit(m_ptGame, UNIT_ITEM, dwPotion), nullptr);
    EXPECT_NE(StatsGetState(hPlayer, STATE_HEALING), 0);
    EXPECT_GT(StatsGetUnitStat(hPlayer, STAT_LIFE_REGEN_PER_FRAME, 0), 0);

    HUNIT hScroll = Stored(hPlayer, "isc");
    HUNIT hCap = Stored(hPlayer, "cap");
    // The cap is made unidentified first; otherwise the later check would pass without the scroll
    // having done anything.
    ITEMSSetItemFlag(hCap, ITEMFLAG_IDENTIFIED, 0);
    const uint32_t dwScroll = UnitGetId(hScroll);
    EXPECT_EQ(fnUse(dwScroll), 0);
    EXPECT_NE(SUnitFindUnit(m_ptGame, UNIT_ITEM, dwScroll), nullptr) << "the first use only arms it";
    // The second command names the scroll and its target, and this is the step that uses the
    // scroll up.
    EXPECT_EQ(Send(hPlayer, Message(39, {dwScroll, UnitGetId(hCap)}, 9)), 0);
    EXPECT_NE(ITEMSCheckItemFlag(hCap, ITEMFLAG_IDENTIFIED, __LINE__, __FILE__), 0U);
    EXPECT_EQ(SUnitFindUnit(m_ptGame, UNIT_ITEM, dwScroll), nullptr);
}

TEST_F(PlrMsgItemsOutsideTownTest, TheStashPageNeedsTheTown)
{
    HUNIT hPlayer = Hero();
    // Being busy opens the cube page further down, so the refusal of page 4 is not simply that of
    // a player who is doing nothing.
    UnitGetPlayerInfo(hPlayer)->bBusy = 1;
    HUNIT hCap = OnCursor(hPlayer, "cap");
    EXPECT_EQ(Send(hPlayer, Message(24, {UnitGetId(hCap), 0, 0, 4}, 17)), 3);
    EXPECT_TRUE(Logged("insert itemgrid error #1"));
    // The refused cap stays in hand, which also lets the next message send the same item.
    EXPECT_EQ(INVENTORYGetCursorItem(hPlayer->ptInventory), hCap);
    // The cube page is open while busy.
    EXPECT_EQ(Send(hPlayer, Message(24, {UnitGetId(hCap), 0, 0, 3}, 17)), 0);
    EXPECT_EQ(ITEMSGetInvPage(hCap), 3);
}

TEST_F(PlrMsgItemsTest, RandomCommandsKeepEveryItem)
{
    // Command 96 is answered with 3 in a classic game, so the expansion is switched on to let it
    // get further.
    SetExpansion(true);
    HUNIT hPlayer = Hero();
    Worn(hPlayer, "lbl", 8);
    Worn(hPlayer, "cap", 1);
    Stored(hPlayer, "ibk", 0, 5);
    Stored(hPlayer, "tbk", 0, 20);
    Stored(hPlayer, "key", 0, 3);
    Stored(hPlayer, "hp1");
    Stored(hPlayer, "isc");
    Stored(hPlayer, "box");
    Stored(hPlayer, "gcv", 3);
    Stored(hPlayer, "cap", 4);
    Stored(hPlayer, "hp1", 1);
    Belted(hPlayer, "hp1");
    Belted(hPlayer, "mp1");
    OnGround(hPlayer, "tsc");
    OnGround(hPlayer, "gcw");
    // The cursor is filled last because the helpers above pass their items through it.
    OnCursor(hPlayer, "isc");
    // The list is taken once and never shortened, so ids of items used up during the run turn into
    // further missing ids.
    std::vector<uint32_t> vIds;
    for (HUNIT hItem : AllItems())
    {
        vIds.push_back(UnitGetId(hItem));
    }
    vIds.push_back(kMissingId);
    const uint8_t abCommands[] = {23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33,
                                  34, 35, 36, 37, 38, 39, 40, 41, 42, 96, 99};
    // These are the exact sizes of the messages. A command added to the list above needs an entry
    // here, as at() throws for a missing one.
    const std::map<uint8_t, size_t> mSizes = {{23, 5}, {24, 17}, {25, 5},  {26, 9},  {27, 9}, {28, 3},
                                              {29, 9}, {30, 9},  {31, 17}, {32, 13}, {33, 9}, {34, 5},
                                              {35, 9}, {36, 5},  {37, 9},  {38, 13}, {39, 9}, {40, 9},
                                              {41, 9}, {42, 9},  {96, 1},  {99, 5}};
    // The fixed seed makes each run send the same sequence, so a reported step number can be
    // reached again.
    std::mt19937 tRandom(5150);
    const auto fnRand = [&](uint32_t nRange) { return static_cast<uint32_t>(tRandom() % nRange); };
    const auto fnId = [&] { return vIds[fnRand(static_cast<uint32_t>(vIds.size()))]; };
    const int32_t nGold = StatsGetUnitStat(hPlayer, STAT_GOLD, 0);
    for (int nStep = 0; nStep < 3000; ++nStep)
    {
        const uint8_t bCmd = abCommands[fnRand(std::size(abCommands))];
        size_t nSize = mSizes.at(bCmd);
        // About one message in twenty is a byte too long or too short, to try the size checks too.
        if (fnRand(20) == 0)
        {
            nSize = fnRand(2) == 0 ? nSize + 1 : nSize - 1;
        }
        // Ids, then small numbers for the positions, pages, locations and
        // slots the commands read.
        const HUNIT hHeld = INVENTORYGetCursorItem(hPlayer->ptInventory);
        // Command 28 has room for two bytes and gets a number from 0 to 11. The others name the
        // held item about half the time, since commands about the cursor would seldom get past
        // their first check with random ids.
        const uint32_t dwFirst = bCmd == 28                           ? fnRand(12)
                                 : hHeld != nullptr && fnRand(2) == 0 ? UnitGetId(hHeld)
                                                                      : fnId();
        // Small numbers from 0 to 15 run past the valid locations and slots on purpose. Command 24
        // always gets one, the others about one time in three.
        const uint32_t dwSecond = bCmd == 24 || fnRand(3) == 0 ? fnRand(16) : fnId();
        uint32_t dwThird = fnRand(10);
        uint32_t dwFourth = fnRand(6);
        if (bCmd == 32)
        {
            dwThird = static_cast<uint32_t>(UnitGetPosY(hPlayer));
        }
        std::vector<uint8_t> vMessage = Message(
            bCmd,
            {dwFirst, bCmd == 32 ? static_cast<uint32_t>(UnitGetPosX(hPlayer)) : dwSecond, dwThird, dwFourth},
            nSize);
        // Many commands empty the hand or need it full, so it is refilled now and then. This
        // happens before the snapshot, so that the move is not blamed on the command.
        if (INVENTORYGetCursorItem(hPlayer->ptInventory) == nullptr && fnRand(2) == 0)
        {
            // Something in hand again, from the ground or the grid.
            int32_t nCheat = 0;
            ITEMSGroundToCursor(m_ptGame, hPlayer, fnId(), &nCheat);
            ITEMSGridToCursor(m_ptGame, hPlayer, fnId(), &nCheat, 1, 0, nullptr, 0);
        }
        const auto mBefore = Snapshot(hPlayer);
        const int32_t nResult = Send(hPlayer, vMessage);
        ASSERT_GE(nResult, 0);
        ASSERT_LE(nResult, 3);
        if (nResult != 0)
        {
            ASSERT_TRUE(Snapshot(hPlayer) == mBefore) << "step " << nStep << ": command " << int(bCmd)
                                                      << " answered " << nResult << " and changed items";
        }
        else if (Snapshot(hPlayer).size() < mBefore.size())
        {
            // Only uses and merges take items away.
            ASSERT_TRUE(bCmd == 32 || bCmd == 33 || bCmd == 38 || bCmd == 39 || bCmd == 41)
                << "step " << nStep << ": command " << int(bCmd) << " freed an item";
        }
        ExpectReachable(hPlayer);
        // None of these commands may cost or earn gold, whatever it answers.
        ASSERT_EQ(StatsGetUnitStat(hPlayer, STAT_GOLD, 0), nGold);
        // ExpectReachable records failures without stopping, so the run ends here at the first bad
        // step and names it, before the remaining steps bury it.
        if (HasFailure())
        {
            FAIL() << "step " << nStep << " command " << int(bCmd);
        }
        InvModeClearItemFlags(m_ptGame, hPlayer);
    }
}

} // namespace
