// Portals between rooms, who may use them and when, the removal of a
// player's own pair, retargeting, waypoints and the warp objects.
#include <gtest/gtest.h>

#include "KaCommon/DATATBLS/Objects.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/UnitObject.h"
#include "KaCommon/Waypoint/Waypoint.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/Friendly.h"
#include "KaGame/UNIT/Party.h"
#include "Platform/Win32/Win32.h"
#include "RowEdit.h"
#include "KaGame/UNIT/ServerUnitFixture.h"

namespace
{

// Sends players through linked portals, waypoints and warp objects and checks whether they changed
// rooms, were told of a refusal by event code 19, or got a menu. A portal pair stands in rooms 0
// and 2 while the traveller starts in room 1, so being in room 2 proves the journey. The clock is
// frozen for each test, which makes the waits after a relation change exact to the millisecond.
// Permission depends on the owner id stored in the portals, on party and hostility, and on the
// time of the last relation change. Later tests cover retargeting and the list of arrivals that
// opens waypoints.
constexpr int32_t kWaypointClass = 7;
constexpr DWORD kNow = 1000000;

class ObjPortalTest : public katest::ServerUnitFixture
{
protected:
    // Both rows lose their init function, so placing an object does not start behaviour of its
    // own; the tests set the state they need.
    ObjPortalTest() : ServerUnitFixture(3, 1, 2), m_tPortal(OBJECT_TOWN_PORTAL), m_tWaypoint(kWaypointClass)
    {
        m_tPortal->nInitFn = 0;
        m_tPortal->nOperateFn = 15;
        m_tWaypoint->nInitFn = 0;
        m_tWaypoint->nOperateFn = 23;
    }
    // With a fixed clock a difference of 4999 stays 4999 however long the test takes to run.
    void SetUp() override { Win32SetClock(kNow); }
    // The clock is shared by the whole process, so the real one is given back for the tests that
    // follow.
    void TearDown() override { Win32UseRealClock(); }

    // A pair of portals in rooms 0 and 2 leading to level 2, opened by the
    // owner (-1: nobody).
    std::pair<HUNIT, HUNIT> Pair(uint32_t dwOwnerId)
    {
        HUNIT hHere = Place(UNIT_OBJECT, OBJECT_TOWN_PORTAL, 0, 0);
        HUNIT hThere = Place(UNIT_OBJECT, OBJECT_TOWN_PORTAL, 2, 0);
        // The two portals are linked to each other and each is also made the other's owner. The
        // player who opened them is recorded separately, in the link id below.
        SUnitLinkUnitPair(hHere, hThere);
        UnitSetOwner(hHere, hThere);
        UnitSetOwner(hThere, hHere);
        for (HUNIT hPortal : {hHere, hThere})
        {
            // The attribute byte holds the destination level, here 2, the level the fixture's
            // rooms belong to.
            hPortal->uTypeData.ptObjectData->bAttributes = 2;
            ObjectSetLinkId(hPortal, dwOwnerId);
        }
        return {hHere, hThere};
    }

    // The default of 60000 ms lies well beyond the waits of 5000 for portals and 10000 for
    // waypoints, so time matters only to tests that pass a smaller value.
    HUNIT Traveller(DWORD dwSinceRelationChange = 60000)
    {
        HUNIT hPlayer = Player(1);
        // For 4999 the stored tick is 1000000 - 4999 = 995001.
        UnitGetPlayerInfo(hPlayer)->dwLastRelationTick = kNow - dwSinceRelationChange;
        // Clears the player's own portal id, so going through a pair does not count as returning
        // through his own unless a test sets it.
        PlayerSetPortalId(hPlayer, 0xFFFFFFFF);
        return hPlayer;
    }

    void Operate(HUNIT hPlayer, HUNIT hObject)
    {
        int32_t nResult = 0;
        ObjModeOperate(m_ptGame, hPlayer, UNIT_OBJECT, hObject->dwUnitId, &nResult);
    }

    // Room 2 holds the far portal of the pair, and travellers start in room 1.
    bool Travelled(HUNIT hPlayer) const { return UnitGetRoom(hPlayer) == Room(2); }

    RowEdit m_tPortal;
    RowEdit m_tWaypoint;
};

TEST_F(ObjPortalTest, APortalWaitsFiveSecondsAfterARelationChange)
{
    // The limit is inclusive: 4999 ms refuses and 5000 ms lets the player through.
    for (const auto& [dwSince, bTravels] : {std::pair{4999u, false}, std::pair{5000u, true}})
    {
        auto [hHere, hThere] = Pair(0xFFFFFFFF);
        HUNIT hPlayer = Traveller(dwSince);
        Operate(hPlayer, hHere);
        EXPECT_EQ(Travelled(hPlayer), bTravels) << dwSince;
        // Compares two truths, so the code must appear on refusal and must be absent after a
        // journey.
        EXPECT_EQ(hPlayer->wEventCode == 19, !bTravels) << dwSince;
    }
}

TEST_F(ObjPortalTest, AnotherPlayersPortalServesHisPartyOnly)
{
    enum class Party
    {
        None,
        Same,
        Other,
        OwnerLeft,
    };
    for (const Party eParty : {Party::None, Party::Same, Party::Other, Party::OwnerLeft})
    {
        HUNIT hOwner = Player(0);
        HUNIT hPlayer = Traveller();
        // The traveller joins a party in all cases but None, so Other tests two different parties
        // and None two players without any.
        if (eParty == Party::Same || eParty == Party::Other || eParty == Party::OwnerLeft)
        {
            const uint16_t wParty = PartyCreateParty(m_ptGame);
            PartyAddMember(m_ptGame, wParty, hPlayer);
            if (eParty == Party::Same)
            {
                PartyAddMember(m_ptGame, wParty, hOwner);
            }
            else if (eParty == Party::Other)
            {
                PartyAddMember(m_ptGame, PartyCreateParty(m_ptGame), hOwner);
            }
        }
        auto [hHere, hThere] = Pair(hOwner->dwUnitId);
        if (eParty == Party::OwnerLeft)
        {
            // Freed after the pair has stored his id, which leaves portals whose owner can no
            // longer be found. Such a pair serves anyone, as the traveller's party does not
            // contain him.
            SUnitFreeUnit(m_ptGame, hOwner);
        }
        Operate(hPlayer, hHere);
        const bool bAllowed = eParty == Party::Same || eParty == Party::OwnerLeft;
        EXPECT_EQ(Travelled(hPlayer), bAllowed) << static_cast<int>(eParty);
        EXPECT_EQ(hPlayer->wEventCode == 19, !bAllowed) << static_cast<int>(eParty);
        PartyRemoveMember(m_ptGame, hPlayer);
    }
}

TEST_F(ObjPortalTest, AHostilePlayerTravelsOnlyThroughHisOwnPortalAndIsNotTold)
{
    HUNIT hEnemy = Player(0);
    HUNIT hPlayer = Traveller();
    // Hostility towards any player is enough: the enemy has no part in either pair of portals.
    FriendlySetHostile(m_ptGame, hPlayer, hEnemy);
    auto [hNobodys, hNobodysPartner] = Pair(0xFFFFFFFF);
    Operate(hPlayer, hNobodys);
    EXPECT_FALSE(Travelled(hPlayer));
    // Unlike the refusals for time or party, this one sets no event code 19.
    EXPECT_NE(hPlayer->wEventCode, 19);
    // The hostility still stands here, so the journey succeeds because of the owner id alone.
    auto [hOwn, hOwnPartner] = Pair(hPlayer->dwUnitId);
    Operate(hPlayer, hOwn);
    EXPECT_TRUE(Travelled(hPlayer));
}

TEST_F(ObjPortalTest, GoingBackThroughOnesOwnPairRemovesItOnly)
{
    for (const bool bOwn : {false, true})
    {
        HUNIT hPlayer = Traveller();
        auto [hHere, hThere] = Pair(bOwn ? hPlayer->dwUnitId : 0xFFFFFFFF);
        // The ids are read before the touch, because the portals may be freed by it and their
        // handles must not be used afterwards.
        const uint32_t dwHere = hHere->dwUnitId;
        const uint32_t dwThere = hThere->dwUnitId;
        // The player's own portal is the one the pair leads back to.
        PlayerSetPortalId(hPlayer, bOwn ? dwThere : 0xFFFFFFFF);
        Operate(hPlayer, hHere);
        EXPECT_TRUE(Travelled(hPlayer));
        // Both ends go or both stay: with the player's own pair neither id is found any more, with
        // nobody's pair both are.
        EXPECT_EQ(SUnitFindUnit(m_ptGame, UNIT_OBJECT, dwHere) == nullptr, bOwn);
        EXPECT_EQ(SUnitFindUnit(m_ptGame, UNIT_OBJECT, dwThere) == nullptr, bOwn);
        EXPECT_NE(StatsGetState(hPlayer, STATE_PORTALSAFE), 0) << "arrival protection";
    }
}

TEST_F(ObjPortalTest, RetargetingIsRefusedWithNothingChanged)
{
    HUNIT hOwner = Traveller();
    HUNIT hOther = Traveller();
    auto [hHere, hThere] = Pair(hOwner->dwUnitId);
    const uint32_t dwThere = hThere->dwUnitId;
    // Another player's portal, and a destination without a partner portal
    // (a level of an act the game has not made).
    EXPECT_FALSE(ObjModeRetargetPortal(m_ptGame, hOther, hHere->dwUnitId, 3));
    EXPECT_FALSE(ObjModeRetargetPortal(m_ptGame, hOwner, hHere->dwUnitId, 40));
    // 256 is the first number that does not fit in a byte; cut down to one it would become 0.
    EXPECT_FALSE(ObjModeRetargetPortal(m_ptGame, hOwner, hHere->dwUnitId, 256));
    // A refusal must come before any change, so destination, flags, mode and the far portal are
    // all compared with their state before the calls.
    EXPECT_EQ(hHere->uTypeData.ptObjectData->bAttributes, 2);
    EXPECT_EQ(UnitGetObjectFlags(hHere), 0);
    EXPECT_EQ(hHere->nMode, OBJECTMODE_NEUTRAL);
    EXPECT_EQ(SUnitFindUnit(m_ptGame, UNIT_OBJECT, dwThere), hThere);
}

TEST_F(ObjPortalTest, WaypointTravelThatCannotHappenOnlyEndsTheMenu)
{
    HUNIT hWaypoint = Place(UNIT_OBJECT, kWaypointClass, 0, 0);
    // Waypoints wait longer than portals: 9999 ms still refuses and 10000 ms opens the menu.
    for (const auto& [dwSince, bMenu] : {std::pair{9999u, false}, std::pair{10000u, true}})
    {
        HUNIT hPlayer = Traveller(dwSince);
        // An open waypoint is needed, since touching a closed one opens it instead of showing the
        // menu.
        hWaypoint->nMode = OBJECTMODE_OPENED;
        Operate(hPlayer, hWaypoint);
        EXPECT_EQ(SUnitGetInteractUnit(m_ptGame, hPlayer) == hWaypoint, bMenu) << dwSince;
        EXPECT_EQ(hPlayer->wEventCode == 19, !bMenu) << dwSince;
    }
    HUNIT hPlayer = Traveller();
    const HROOM hRoom = UnitGetRoom(hPlayer);
    for (const uint16_t wLevel : {0, 2, 3})
    {
        // Set anew for each level, because the call below ends the interaction even when no travel
        // follows.
        SUnitSetInteract(hPlayer, UNIT_OBJECT, hWaypoint->dwUnitId);
        ObjModeTakeWarp(m_ptGame, hPlayer, hWaypoint->dwUnitId, wLevel);
        EXPECT_EQ(SUnitGetInteractUnit(m_ptGame, hPlayer), nullptr) << wLevel;
        EXPECT_EQ(UnitGetRoom(hPlayer), hRoom) << wLevel;
    }
}

// The bundled waypoint row as it stands: the first touch opens it and marks
// the level's waypoint as found; once open, a touch shows the menu.
TEST_F(ObjPortalTest, TheBundledWaypointOpensOnTheFirstTouchAndThenShowsItsMenu)
{
    // Guards the premise: this test uses the row as loaded, and with another operate function the
    // checks below would mean nothing.
    ASSERT_EQ(DataTablesGetObjectData(OBJECT_WAYPOINT)->nOperateFn, 23);
    HUNIT hWaypoint = Place(UNIT_OBJECT, OBJECT_WAYPOINT, 0, 0);
    ASSERT_NE(hWaypoint, nullptr);
    HUNIT hPlayer = Traveller();
    uint16_t wField = 0;
    // Level 2 is the level of the fixture's rooms, so this is the history entry that the touch has
    // to mark.
    ASSERT_TRUE(WaypointGetFromLevel(2, &wField));
    SWAYPOINTHISTORY* ptHistory = UnitGetPlayerInfo(hPlayer)->ptWaypointHistory[m_ptGame->bDifficulty];
    EXPECT_EQ(WaypointTest(ptHistory, wField), 0);
    Operate(hPlayer, hWaypoint);
    EXPECT_EQ(hWaypoint->nMode, OBJECTMODE_OPERATING);
    EXPECT_NE(WaypointTest(ptHistory, wField), 0);
    // Opening and showing the menu are separate touches, so the first must not start an
    // interaction.
    EXPECT_EQ(SUnitGetInteractUnit(m_ptGame, hPlayer), nullptr);
    // Set by hand in place of waiting for the opening to run its course.
    hWaypoint->nMode = OBJECTMODE_OPENED;
    Operate(hPlayer, hWaypoint);
    EXPECT_EQ(SUnitGetInteractUnit(m_ptGame, hPlayer), hWaypoint);
}

// A waypoint made in a room opens for an arrival by waypoint that happened
// in that room, and only there: not in a room beside it, nor in a room that
// took the address of the arrival's room once that was freed. One arrival a
// room is kept, and a match forgets them all.
TEST_F(ObjPortalTest, AWaypointOpensOnlyForAnArrivalInItsOwnRoom)
{
    constexpr int32_t kOpenOnArrival = 17;
    m_tWaypoint->nInitFn = kOpenOnArrival;
    SOBJECTREGIONROOT* ptRoot = ObjRgnGetRoot(m_ptGame);
    const auto fnArrivals = [ptRoot]()
    {
        int nCount = 0;
        for (const SOBJWARPARRIVAL* ptArrival = ptRoot->ptWarpArrivals; ptArrival != nullptr;
             ptArrival = ptArrival->ptNext)
        {
            ++nCount;
        }
        return nCount;
    };
    // A closed waypoint's init in the room; answers whether it opened.
    const auto fnOpensIn = [this, ptRoot](HROOM hRoom)
    {
        // The waypoint stands in room 1, where no arrival is recorded, while the room under test
        // is passed in the parameter. The answer thus depends on the room handed in and not on
        // where the object is.
        HUNIT hWaypoint = Place(UNIT_OBJECT, kWaypointClass, 1, 0);
        SOBJECTINITPARAM tParam{m_ptGame,
                                hWaypoint,
                                hRoom,
                                ptRoot,
                                DataTablesGetObjectData(kWaypointClass),
                                UnitGetPosX(hWaypoint),
                                UnitGetPosY(hWaypoint)};
        ObjRgnOpenWarpOnArrival(&tParam);
        return hWaypoint->nMode == OBJECTMODE_OPERATING;
    };
    HUNIT hPlayer = Player(0);
    for (int nTrip = 0; nTrip < 3; ++nTrip)
    {
        ObjRgnAddWarpArrival(m_ptGame, hPlayer, Room(0));
    }
    // Three arrivals in the same room leave one entry, so the list cannot grow with repeated
    // trips.
    EXPECT_EQ(fnArrivals(), 1);
    EXPECT_FALSE(fnOpensIn(Room(1)));
    // The arrival's room freed and another made at its address, elsewhere.
    const SCOORDS tCoords = Room(0)->tCoords;
    // Moves the room by ten of its own widths, so the address stays the same while the place
    // differs. A match by address alone would open the waypoint here.
    Room(0)->tCoords.nX += 10 * tCoords.nSizeGameX;
    const bool bOpenedElsewhere = fnOpensIn(Room(0));
    // Put back before the checks, because the later steps need room 0 at its real place.
    Room(0)->tCoords = tCoords;
    EXPECT_FALSE(bOpenedElsewhere) << "a room at the address of the arrival's room is another room";
    // Neither failed attempt has used up the arrival; it is still there for the match below.
    EXPECT_EQ(fnArrivals(), 1);
    ObjRgnAddWarpArrival(m_ptGame, Player(2), Room(2));
    EXPECT_EQ(fnArrivals(), 2);
    EXPECT_TRUE(fnOpensIn(Room(0)));
    // The match was in room 0, yet the entry for room 2 is gone as well.
    EXPECT_EQ(fnArrivals(), 0);
}

TEST_F(ObjPortalTest, WarpObjectsWithoutAWayOnRefuseQuietly)
{
    for (const uint8_t bOperate : {16, 43, 47, 50})
    {
        // Made inside the loop on a class the fixture has already edited, so it is destroyed
        // before the fixture's own edit, at the end of each round.
        RowEdit tRow(kWaypointClass);
        tRow->nOperateFn = bOperate;
        HUNIT hObject = Place(UNIT_OBJECT, kWaypointClass, 0, 2);
        HUNIT hPlayer = Traveller();
        const HROOM hRoom = UnitGetRoom(hPlayer);
        Operate(hPlayer, hObject);
        // The room is compared and not the return value, so a refusal may answer as it likes as
        // long as the player stays where he was.
        EXPECT_EQ(UnitGetRoom(hPlayer), hRoom) << int(bOperate);
    }
}

} // namespace
