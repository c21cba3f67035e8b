// Client commands to objects, quest items and the player's hireling, and the
// command that holds an NPC: the reach of each, the town portal's and the
// waypoint's checks, and orders to a hireling that is not the player's.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/UnitObject.h"
#include "KaCommon/Waypoint/Waypoint.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/SCmdWire.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/OBJECTS/RowEdit.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/PLAYER/PlrTradeInternal.h"
#include "PlayerFixture.h"
#include "support/ScopedRow.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace PlrMsgObjectTestLocal
{

namespace
{

// The fixture edits this object row for the waypoint tests; the object and exchange tests use the
// same class as an ordinary target.
constexpr int32_t kWaypointClass = 7;
// Passed to Events to pick out an NPC's think events, which a hold reschedules.
constexpr int32_t kAiEventKind = 2;
// Written into the monster row's nAI for the last part of the hold test, where the NPC has to walk
// and stand by itself.
constexpr int16_t kTownRow = 32;

// Each test builds a raw client message, sends it through the command chart and compares the
// result. The number depends on the command: 1 usually answers a unit that is unknown or too far
// away, 2 and 3 other refusals. A 0 does not prove that something happened, so the tests also look
// at the state left behind.
class PlrMsgObjectTest : public katest::PlayerFixture
{
protected:
    // The constructor runs before the test body, so the row is already changed when At allocates
    // the first object of this class.
    PlrMsgObjectTest() : m_tWaypoint(kWaypointClass)
    {
        m_tWaypoint->nInitFn = 0;
        m_tWaypoint->nOperateFn = 23;
    }

    // A unit of the type nDx subtiles to the right of the player.
    HUNIT At(HUNIT hPlayer, int32_t eType, int32_t nClass, int32_t nDx, int32_t nMode = 0)
    {
        const int32_t nX = UnitGetPosX(hPlayer) + nDx;
        const int32_t nY = UnitGetPosY(hPlayer);
        // The rectangles are half open, so a point on a shared edge belongs to one room only. With
        // nX 100 and a width of 40, subtile 139 is still inside and 140 falls to the neighbour.
        for (HROOM hRoom : m_vRooms)
        {
            const SCOORDS& tCoords = hRoom->tCoords;
            if (nX >= tCoords.nX && nX < tCoords.nX + tCoords.nSizeGameX && nY >= tCoords.nY &&
                nY < tCoords.nY + tCoords.nSizeGameY)
            {
                return SUnitAllocUnit(eType, nClass, nX, nY, m_ptGame, hRoom, SUNIT_ALLOC_PLACE, nMode, 0);
            }
        }
        // ADD_FAILURE marks the test as failed but does not leave it, so the null return still
        // reaches the caller.
        ADD_FAILURE() << "no room at " << nX << ", " << nY;
        return nullptr;
    }

    // The message starts out zeroed, so a field that is not listed is sent as 0. Send(hPlayer, 61,
    // 5, {{1, id}}) gives byte 61 followed by the id in bytes 1 to 4. Each offset needs four bytes
    // before nSize, because SCmdPutDword writes a whole 32-bit value.
    int32_t Send(HUNIT hPlayer, uint8_t bCmd, int32_t nSize,
                 std::initializer_list<std::pair<int32_t, uint32_t>> tFields)
    {
        std::vector<uint8_t> vMessage(static_cast<size_t>(nSize));
        vMessage[0] = bCmd;
        for (const auto& [nOffset, dwValue] : tFields)
        {
            SCmdPutDword(vMessage.data(), nOffset, dwValue);
        }
        return PlayerMsgDispatch(m_ptGame, hPlayer, vMessage.data(), nSize);
    }

    // Returns the id of the unit the player interacts with, or 0 when there is none, so an
    // expected 0 means that the interaction was closed.
    static uint32_t Partner(HUNIT hPlayer)
    {
        int32_t eType = 0;
        uint32_t dwId = 0;
        return SUnitGetInteract(hPlayer, &eType, &dwId) != 0 ? dwId : 0;
    }

    RowEdit m_tWaypoint;
};

// The reach is inclusive: 10 subtiles are accepted and 11 refused, for the object command 61 and
// the quest item command 62 alike.
TEST_F(PlrMsgObjectTest, ObjectAndQuestItemCommandsReachTen)
{
    for (const int32_t nDx : {10, 11})
    {
        SCOPED_TRACE(nDx);
        // A new player for each distance keeps the first pass from influencing the second.
        HUNIT hPlayer = Player();
        hPlayer->ptInventory = INVENTORYAlloc(m_ptGame->hMemPool, hPlayer);
        const int32_t nExpected = nDx <= 10 ? 0 : 1;
        HUNIT hObject = At(hPlayer, UNIT_OBJECT, kWaypointClass, nDx);
        EXPECT_EQ(Send(hPlayer, 61, 5, {{1, UnitGetId(hObject)}}), nExpected);
        HUNIT hItem = At(hPlayer, UNIT_ITEM, 0, nDx, 3);
        EXPECT_EQ(Send(hPlayer, 62, 5, {{1, UnitGetId(hItem)}}), nExpected);
    }
    HUNIT hPlayer = Player();
    // An id that no unit has gets the same answer as a unit out of reach.
    EXPECT_EQ(Send(hPlayer, 61, 5, {{1, 0xDEAD}}), 1);
    EXPECT_EQ(Send(hPlayer, 62, 5, {{1, 0xDEAD}}), 1);
}

TEST_F(PlrMsgObjectTest, WaypointReachDependsOnTheClassAndRefusalsCloseTheMenu)
{
    struct Case
    {
        int32_t nClass;
        int32_t nDx;
        int32_t nResult;
    };
    // Class 0 reaches 10 subtiles and class 1 reaches 22, each tested at the limit and one past
    // it. Class 2 is refused at 11, so the longer reach is not shared by the other classes tested.
    for (const Case& tCase : {Case{0, 10, 0}, Case{0, 11, 1}, Case{1, 22, 0}, Case{1, 23, 1}, Case{2, 11, 1}})
    {
        SCOPED_TRACE(testing::Message() << "class " << tCase.nClass << " at " << tCase.nDx);
        HUNIT hPlayer = Place(UNIT_PLAYER, tCase.nClass);
        HUNIT hWaypoint = At(hPlayer, UNIT_OBJECT, kWaypointClass, tCase.nDx);
        // The interaction is opened first, otherwise the check for no partner would pass without
        // the command closing anything. It must be closed after a refusal too.
        SUnitSetInteract(hPlayer, UNIT_OBJECT, UnitGetId(hWaypoint));
        // Level 0 closes the menu without travel.
        EXPECT_EQ(Send(hPlayer, 73, 9, {{1, UnitGetId(hWaypoint)}, {5, 0}}), tCase.nResult);
        EXPECT_EQ(Partner(hPlayer), 0u);
    }
}

TEST_F(PlrMsgObjectTest, AWaypointLevelMustExistAndHaveBeenFound)
{
    HUNIT hPlayer = Player();
    HUNIT hWaypoint = At(hPlayer, UNIT_OBJECT, kWaypointClass, 3);
    LEVELID eWithWaypoint = 0;
    LEVELID eWithout = 0;
    uint16_t wWaypoint = 0;
    // The conditional chooses which variable is assigned, so each ends up with the highest level
    // of its kind. If levels 1 to 5 exist and 2 and 4 have waypoints, eWithWaypoint ends as 4 and
    // eWithout as 5.
    for (LEVELID eLevel = 1; DataTablesGetLevelData(eLevel) != nullptr; ++eLevel)
    {
        (WaypointGetFromLevel(eLevel, &wWaypoint) != 0 ? eWithWaypoint : eWithout) = eLevel;
    }
    // 0 would mean that the tables hold no level of that kind, and the cases below would then test
    // nothing.
    ASSERT_NE(eWithWaypoint, 0);
    ASSERT_NE(eWithout, 0);
    struct Case
    {
        LEVELID eLevel;
        int32_t nResult;
    };
    // The larger of the two is the last level the loop saw, so one more is the level at which it
    // found no data: 6 in the example above.
    const LEVELID eBeyond = eWithWaypoint > eWithout ? eWithWaypoint + 1 : eWithout + 1;
    // A level that does not exist and one without a waypoint both answer 3. A level with a
    // waypoint that this player has not found answers 2.
    for (const Case& tCase : {Case{eBeyond, 3}, Case{eWithout, 3}, Case{eWithWaypoint, 2}})
    {
        SCOPED_TRACE(tCase.eLevel);
        // Set again in each pass, because the refusal before it closed the interaction.
        SUnitSetInteract(hPlayer, UNIT_OBJECT, UnitGetId(hWaypoint));
        EXPECT_EQ(Send(hPlayer, 73, 9, {{1, UnitGetId(hWaypoint)}, {5, static_cast<uint32_t>(tCase.eLevel)}}),
                  tCase.nResult);
        EXPECT_EQ(Partner(hPlayer), 0u);
    }
    // Level 0 is accepted with a waypoint in reach, so the 1 here comes from the unknown object.
    EXPECT_EQ(Send(hPlayer, 73, 9, {{1, 0xDEAD}, {5, 0}}), 1);
}

// The refusals come first, while the player lacks the level's bit. The bit is then granted and the
// same message succeeds.
TEST_F(PlrMsgObjectTest, ATownPortalNeedsAPortalLevelOfThePlayer)
{
    RowEdit tPortal(OBJECT_TOWN_PORTAL);
    tPortal->nInitFn = 0;
    HUNIT hPlayer = Player();
    HUNIT hPortal = At(hPlayer, UNIT_OBJECT, OBJECT_TOWN_PORTAL, 3);
    // In reach but of another class, to show that the command checks what kind of object it is
    // given.
    HUNIT hWaypoint = At(hPlayer, UNIT_OBJECT, kWaypointClass, 4);
    // Recognisable values that the accepted command at the end must leave as they are.
    hPortal->uTypeData.ptObjectData->bAttributes = 2;
    ObjectSetLinkId(hPortal, 0xFFFFFFFF);
    int32_t nPortalLevels = 0;
    const int32_t* pnPortalLevels = DataTablesGetPortalLevels(&nPortalLevels);
    ASSERT_GT(nPortalLevels, 0);
    const auto dwLevel = static_cast<uint32_t>(pnPortalLevels[0]);
    const uint32_t dwBit = DungeonGetPortalLevelBit(static_cast<LEVELID>(dwLevel));
    ASSERT_NE(dwBit, 0u);
    // Every bit but the one under test is set, so a refusal can only come from that bit. A dwBit
    // of 0x4 would give the mask 0xFFFFFFFB.
    UnitSetPortalLevelMask(hPlayer, ~dwBit);
    // Level 0 and an object that is no town portal both answer 3. A correct request without the
    // level's bit answers 2, and an unknown object 1.
    EXPECT_EQ(Send(hPlayer, 69, 9, {{1, UnitGetId(hPortal)}, {5, 0}}), 3);
    EXPECT_EQ(Send(hPlayer, 69, 9, {{1, UnitGetId(hWaypoint)}, {5, dwLevel}}), 3);
    EXPECT_EQ(Send(hPlayer, 69, 9, {{1, UnitGetId(hPortal)}, {5, dwLevel}}), 2);
    EXPECT_EQ(Send(hPlayer, 69, 9, {{1, 0xDEAD}, {5, dwLevel}}), 1);
    // With the bit, another player's portal keeps its destination.
    UnitSetPortalLevelMask(hPlayer, dwBit);
    EXPECT_EQ(Send(hPlayer, 69, 9, {{1, UnitGetId(hPortal)}, {5, dwLevel}}), 0);
    EXPECT_EQ(hPortal->uTypeData.ptObjectData->bAttributes, 2);
    EXPECT_EQ(UnitGetObjectFlags(hPortal), 0u);
    // One subtile past the reach of 10; the player has the bit by now, so only the distance can
    // refuse it.
    HUNIT hFar = At(hPlayer, UNIT_OBJECT, OBJECT_TOWN_PORTAL, 11);
    EXPECT_EQ(Send(hPlayer, 69, 9, {{1, UnitGetId(hFar)}, {5, dwLevel}}), 1);
}

// The object id is at offset 5, the item id at 9 and the kind at 13.
TEST_F(PlrMsgObjectTest, ExchangeKindsAndTheCursorItem)
{
    HUNIT hPlayer = Player();
    hPlayer->ptInventory = INVENTORYAlloc(m_ptGame->hMemPool, hPlayer);
    HUNIT hObject = At(hPlayer, UNIT_OBJECT, kWaypointClass, 30);
    HUNIT hItem = Place(UNIT_ITEM, 0);
    const uint32_t dwObject = UnitGetId(hObject);
    const uint32_t dwItem = UnitGetId(hItem);
    // Kind 4 is refused with 2 although the object and the item both exist.
    EXPECT_EQ(Send(hPlayer, 68, 17, {{5, dwObject}, {9, dwItem}, {13, 4}}), 2);
    // An item that is not on the cursor is not placed.
    EXPECT_EQ(Send(hPlayer, 68, 17, {{5, dwObject}, {9, dwItem}, {13, 3}}), 1);
    // The refusal must leave the item in the game, neither freed nor moved to another id.
    EXPECT_EQ(SUnitFindUnit(m_ptGame, UNIT_ITEM, dwItem), hItem);
    SUnitSetInteract(hPlayer, UNIT_OBJECT, dwObject);
    // Kind 2 needs no item, so that field stays 0. It succeeds at 30 subtiles and closes the
    // interaction.
    EXPECT_EQ(Send(hPlayer, 68, 17, {{5, dwObject}, {13, 2}}), 0);
    EXPECT_EQ(Partner(hPlayer), 0u);
    // 51 subtiles are too far while 30 were accepted, so this command reaches much further than
    // the object command's 10.
    HUNIT hFar = At(hPlayer, UNIT_OBJECT, kWaypointClass, 51);
    EXPECT_EQ(Send(hPlayer, 68, 17, {{5, UnitGetId(hFar)}, {13, 2}}), 1);
    EXPECT_EQ(Send(hPlayer, 68, 17, {{5, 0xDEAD}, {13, 2}}), 1);
}

// The same kind 2 message that succeeds in the test above is refused with 3 while a trade is open.
TEST_F(PlrMsgObjectTest, ATradingPlayerMayNotExchange)
{
    HUNIT hPlayer = PlayerInGame("Alice");
    HUNIT hPartner = PlayerInGame("Bob");
    for (HUNIT hUnit : {hPlayer, hPartner})
    {
        UnitSetPlayerName(hUnit, hUnit == hPlayer ? "Alice" : "Bob");
        hUnit->ptInventory = INVENTORYAlloc(m_ptGame->hMemPool, hUnit);
    }
    HUNIT hObject = At(hPlayer, UNIT_OBJECT, kWaypointClass, 3);
    PlayerTradeRequest(m_ptGame, hPlayer, hPartner);
    // These are assertions because the result 3 below says nothing about trading unless the trade
    // really opened.
    ASSERT_EQ(PlayerTradeCommand(m_ptGame, hPartner, TRADECMD_ACCEPT_REQUEST, 0), 0);
    ASSERT_EQ(PlrTradeGetState(hPlayer), TRADESTATE_OPEN);
    EXPECT_EQ(Send(hPlayer, 68, 17, {{5, UnitGetId(hObject)}, {13, 2}}), 3);
    // Closes the trade before the fixture takes the two players down.
    PlayerTradeEnd(m_ptGame, hPlayer);
}

// Refused orders come first, so that the event code and the command ring are still untouched when
// the accepted ones are checked.
TEST_F(PlrMsgObjectTest, OrdersGoToTheOwnHirelingOnly)
{
    HUNIT hPlayer = Player();
    HUNIT hHireling = Monster();
    HUNIT hForeign = Monster();
    HUNIT hTarget = Monster();
    // Only hHireling becomes the player's pet; hForeign is the same kind of monster without that
    // tie.
    PlayerPetsAdd(m_ptGame, hPlayer, hHireling, PLAYER_PET_HIRELING, SPETRECORD{1, 2, 1});
    const uint32_t dwX = static_cast<uint32_t>(UnitGetPosX(hPlayer) + 5);
    const uint32_t dwY = static_cast<uint32_t>(UnitGetPosY(hPlayer));
    // For a hireling that is not the player's, the attack order answers 1 but the move order
    // answers 0. The event code below shows that the move was dropped all the same.
    EXPECT_EQ(Send(hPlayer, 70, 13, {{1, UnitGetId(hForeign)}, {5, UnitGetId(hTarget)}, {9, UNIT_MONSTER}}),
              1);
    EXPECT_EQ(Send(hPlayer, 71, 13, {{1, UnitGetId(hForeign)}, {5, dwX}, {9, dwY}}), 0);
    EXPECT_NE(hForeign->wEventCode, 15);
    // Unit type 6 is refused with 2, before an unknown target id with a valid type is refused with
    // 1.
    EXPECT_EQ(Send(hPlayer, 70, 13, {{1, UnitGetId(hHireling)}, {5, UnitGetId(hTarget)}, {9, 6}}), 2);
    EXPECT_EQ(Send(hPlayer, 70, 13, {{1, UnitGetId(hHireling)}, {5, 0xDEAD}, {9, UNIT_MONSTER}}), 1);
    // dwX is already 5 subtiles from the player, so this point is 56 away.
    EXPECT_EQ(Send(hPlayer, 71, 13, {{1, UnitGetId(hHireling)}, {5, dwX + 51}, {9, dwY}}), 1);
    EXPECT_NE(hHireling->wEventCode, 15);
    EXPECT_EQ(Send(hPlayer, 70, 13, {{1, UnitGetId(hHireling)}, {5, UnitGetId(hTarget)}, {9, UNIT_MONSTER}}),
              0);
    EXPECT_EQ(hHireling->wEventCode, 15);
    const SAICOMMAND* ptAttack = AIGetCurrentCommand(hHireling);
    ASSERT_NE(ptAttack, nullptr);
    EXPECT_EQ(ptAttack->eType, AI_COMMAND_HIRELING_ATTACK);
    // The attack carries the target's id and then its unit type; the move further down carries x
    // and y in the same two slots.
    EXPECT_EQ(static_cast<uint32_t>(ptAttack->anArgs[0]), UnitGetId(hTarget));
    EXPECT_EQ(ptAttack->anArgs[1], UNIT_MONSTER);
    EXPECT_EQ(AIGetCurrentCommand(hForeign), nullptr);
    // Cleared so that the 15 expected next can only come from the move order.
    hHireling->wEventCode = 0;
    EXPECT_EQ(Send(hPlayer, 71, 13, {{1, UnitGetId(hHireling)}, {5, dwX}, {9, dwY}}), 0);
    EXPECT_EQ(hHireling->wEventCode, 15);
    // A new order replaces the old one: the ring holds the move alone.
    const SAICOMMAND* ptMove = AIGetCurrentCommand(hHireling);
    ASSERT_NE(ptMove, nullptr);
    EXPECT_EQ(ptMove->eType, AI_COMMAND_HIRELING_MOVE);
    EXPECT_EQ(ptMove->anArgs[0], static_cast<int32_t>(dwX));
    EXPECT_EQ(ptMove->anArgs[1], static_cast<int32_t>(dwY));
    // In a ring of one the node is its own successor. Had the attack stayed queued, ptNext would
    // lead to it.
    EXPECT_EQ(ptMove->ptNext, ptMove);
}

// Holding an NPC: only a talking NPC near the player, with its standing
// point near the player too; a refusal leaves the NPC alone.
TEST_F(PlrMsgObjectTest, HoldingAnNpcNeedsBothFlagsAndANearPoint)
{
    // The row is shared table data, so a change made here applies to each thrall the test creates.
    auto* ptRow = const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(MONSTER_THRALL));
    katest::ScopedRow<SMONSTERSTATS> tRow(ptRow);
    const uint32_t dwBoth = 1u << MONSTATSFLAG_NPC | 1u << MONSTATSFLAG_INTERACT;
    struct Case
    {
        uint32_t dwFlags;
        uint32_t dwType;
        int32_t nDx;      // the NPC's distance
        int32_t nPointDx; // the standing point's distance
        int32_t nResult;
    };
    // After the accepted case, each row spoils one condition: a flag missing, the point too far on
    // either side, the NPC too far, an invalid unit type, or a valid type that is not the NPC's.
    // Only the invalid type answers 2.
    const Case kCases[] = {
        {dwBoth, UNIT_MONSTER, 5, 5, 0},
        {1u << MONSTATSFLAG_NPC, UNIT_MONSTER, 5, 5, 1},
        {1u << MONSTATSFLAG_INTERACT, UNIT_MONSTER, 5, 5, 1},
        {dwBoth, UNIT_MONSTER, 5, 60, 1},
        {dwBoth, UNIT_MONSTER, 5, -51, 1},
        {dwBoth, UNIT_MONSTER, 51, 5, 1},
        {dwBoth, 6, 5, 5, 2},
        {dwBoth, UNIT_OBJECT, 5, 5, 1},
    };
    for (const Case& tCase : kCases)
    {
        SCOPED_TRACE(testing::Message() << "flags " << tCase.dwFlags << " type " << tCase.dwType << " at "
                                        << tCase.nDx << " point " << tCase.nPointDx);
        // Clears both flags before setting the case's own, so nothing carries over from the
        // previous case and the row's other flags stay.
        ptRow->dwFlags = (ptRow->dwFlags & ~dwBoth) | tCase.dwFlags;
        HUNIT hPlayer = Player();
        HUNIT hNpc = At(hPlayer, UNIT_MONSTER, MONSTER_THRALL, tCase.nDx, 1);
        ASSERT_NE(hNpc, nullptr);
        // Taken before the command, so that a refusal can be shown to leave the think schedule
        // exactly as it was.
        const auto vBefore = Events(hNpc, {kAiEventKind});
        const int32_t nResult = Send(hPlayer, 89, 17,
                                     {{1, tCase.dwType},
                                      {5, UnitGetId(hNpc)},
                                      {9, static_cast<uint32_t>(UnitGetPosX(hPlayer) + tCase.nPointDx)},
                                      {13, static_cast<uint32_t>(UnitGetPosY(hPlayer))}});
        EXPECT_EQ(nResult, tCase.nResult);
        if (nResult == 0)
        {
            const auto vAfter = Events(hNpc, {kAiEventKind});
            // A hold leaves a single think event, due on the next frame, rather than adding one to
            // those already waiting.
            ASSERT_EQ(vAfter.size(), 1u);
            EXPECT_EQ(vAfter[0].nFrame, static_cast<int32_t>(m_ptGame->dwFrame + 1));
            EXPECT_EQ(AIGetParam(hNpc, 2), UnitGetPosX(hPlayer) + tCase.nPointDx);
            EXPECT_EQ(AIGetParam(hNpc, 3), UnitGetPosY(hPlayer));
        }
        else
        {
            EXPECT_EQ(Events(hNpc, {kAiEventKind}), vBefore);
            EXPECT_EQ(AIGetParam(hNpc, 2), 0);
        }
    }

    // A town character held 4 from its point walks there at its next
    // thinks, then stands while the hold lasts.
    ptRow->dwFlags |= dwBoth;
    ptRow->nAI = kTownRow;
    HUNIT hPlayer = Player();
    HUNIT hNpc = At(hPlayer, UNIT_MONSTER, MONSTER_THRALL, 5, 1);
    ASSERT_NE(hNpc, nullptr);
    // The NPC stands at 5 and its point is at 9, which leaves it 4 subtiles to walk.
    const int32_t nPointX = UnitGetPosX(hPlayer) + 9;
    const int32_t nPointY = UnitGetPosY(hPlayer);
    ASSERT_EQ(Send(hPlayer, 89, 17,
                   {{1, UNIT_MONSTER},
                    {5, UnitGetId(hNpc)},
                    {9, static_cast<uint32_t>(nPointX)},
                    {13, static_cast<uint32_t>(nPointY)}}),
              0);
    int32_t nWalked = 0;
    for (int32_t nFrame = 0; nFrame < 120; ++nFrame)
    {
        // Events fall due by frame number, so the counter has to advance before they are
        // processed.
        ++m_ptGame->dwFrame;
        EventProcessEvents(m_ptGame);
        nWalked += UnitGetMode(hNpc) == MONMODE_WALK ? 1 : 0;
    }
    // Counting the frames spent walking shows that the NPC walked there and was not simply placed
    // at the point. Stopping within 2 subtiles counts as arrival.
    EXPECT_GT(nWalked, 0);
    EXPECT_LE(AIGetDistanceToPoint(hNpc, nPointX, nPointY), 2) << "at its point";
    EXPECT_EQ(UnitGetMode(hNpc), MONMODE_NEUTRAL) << "and standing";
    EXPECT_GT(AIGetParam(hNpc, 1), 0) << "the hold still lasts";
}

} // namespace

} // namespace PlrMsgObjectTestLocal
