// Movement of units and what clients see of it: room changes told to
// exactly the clients whose view changed, steps, warps with their marks and
// the player's warp record, path targets, and portals.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/LevelPresets.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/UnitObject.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/GAME/SCmdWire.h"
#include "KaGame/UNIT/SUnit.h"
#include "support/PacketReader.h"
#include "tests/KaGame/UNIT/ServerUnitFixture.h"

namespace
{

using katest::ServerCommand;
using UnitKey = std::pair<int32_t, uint32_t>; // type, id

constexpr int32_t kItemClass = 0;

// The base builds a grid of three by three rooms, addressed by index through Room(). Tests
// register clients with rooms by hand through See, move a unit, and then compare the packets found
// in each client's queue.
class SUnitMoveTest : public katest::ServerUnitFixture
{
protected:
    SUnitMoveTest() : ServerUnitFixture(3, 3) {}

    void TearDown() override
    {
        // The rooms hold bare client pointers, so each pair recorded by See is taken out of its
        // room before the clients are removed from the game below.
        for (auto& [hRoom, ptClient] : m_vSeen)
        {
            DungeonRemoveRoomClient(hRoom, ptClient);
        }
        // Removal changes the game's list, so the loop asks for the first client again each time
        // instead of walking on from a removed one.
        while (SCLIENT* ptClient = ClientGetFirstOfGame(m_ptGame))
        {
            ClientRemoveFromGame(m_ptGame, ClientGetId(ptClient), 0);
        }
    }

    // A client of the game that sees the rooms; with a player unit it plays it.
    SCLIENT* Client(std::initializer_list<size_t> tRooms, HUNIT hPlayer = nullptr)
    {
        // The id is raised before use, so the first client gets 1 and no two share one. TearDown
        // removes clients by this id.
        SCLIENT* ptClient = ClientAddToGame(m_ptGame, ++m_dwClientId, 1, "Watcher", "", 0, 0);
        if (hPlayer != nullptr)
        {
            ClientSetPlayerUnit(ptClient, hPlayer);
            ClientSetUnitCached(ptClient);
        }
        for (size_t nRoom : tRooms)
        {
            See(ptClient, nRoom);
        }
        return ptClient;
    }
    // Puts the client into the room's list directly and records the pair for TearDown. A view set
    // up in another way would not be undone there.
    void See(SCLIENT* ptClient, size_t nRoom)
    {
        DungeonAddRoomClient(Room(nRoom), ptClient);
        m_vSeen.emplace_back(Room(nRoom), ptClient);
    }

    // Takes the packets out of the queue, so each call returns only what was queued since the last
    // one. Tests also call it just to empty the queue. A malformed queue fails the test, but the
    // commands read are still returned.
    static std::vector<ServerCommand> Sent(SCLIENT* ptClient)
    {
        bool bValid = false;
        std::vector<ServerCommand> vCommands = katest::TakeQueuedCommands(ptClient, &bValid);
        EXPECT_TRUE(bValid);
        return vCommands;
    }
    // The units a client was told of (+1) and told gone (-1) in its packets.
    static std::map<UnitKey, int> Told(const std::vector<ServerCommand>& vSent)
    {
        // The counts are sums: a unit described twice stands at 2, and one described and removed
        // in the same batch stays in the map at 0. Comparing with a map that holds 1 or -1
        // therefore also catches repeated or cancelled messages.
        std::map<UnitKey, int> tTold;
        for (const ServerCommand& vPacket : vSent)
        {
            if (vPacket[0] == SCMD_REMOVEUNIT)
            {
                // The removal packet names the unit's type in byte 1 and its id from byte 2. The
                // two assign packets below have no type byte, so there the id starts at byte 1 and
                // the type follows from the command.
                --tTold[{vPacket[1], SCmdGetDword(vPacket.data(), 2)}];
            }
            else if (vPacket[0] == SCMD_MONSTERASSIGN)
            {
                ++tTold[{UNIT_MONSTER, SCmdGetDword(vPacket.data(), 1)}];
            }
            else if (vPacket[0] == SCMD_PLAYERASSIGN)
            {
                ++tTold[{UNIT_PLAYER, SCmdGetDword(vPacket.data(), 1)}];
            }
        }
        return tTold;
    }
    // The type is part of the key, so a player and a monster with the same id stay apart.
    static UnitKey Key(HUNIT hUnit) { return {UnitGetType(hUnit), UnitGetId(hUnit)}; }

    // Moves the unit's path into another room as a step would.
    static void StepInto(HUNIT hUnit, HROOM hRoom)
    {
        ASSERT_TRUE(
            PathPlaceUnit(hUnit->hPath, hUnit, hRoom, hRoom->tCoords.nX + 20, hRoom->tCoords.nY + 20));
        // SUnitUpdateRoomClients depends on this flag and clears it, so a placement that did not
        // set it would make the tests below pass or fail for the wrong reason. A failed ASSERT
        // here leaves only this helper, not the calling test.
        ASSERT_TRUE(UnitGetStaticFlag(hUnit));
    }

    uint32_t m_dwClientId = 0;
    std::vector<std::pair<HROOM, SCLIENT*>> m_vSeen;
};

TEST_F(SUnitMoveTest, ARoomChangeIsToldOnlyWhereTheViewChanged)
{
    // The monster goes from room 0 to room 1. A sees only the old room, B sees both and C only the
    // new one, which covers the three possible outcomes: removed, nothing and described.
    HUNIT hMonster = Monster(0);
    SCLIENT* ptA = Client({0});
    SCLIENT* ptB = Client({0, 1});
    SCLIENT* ptC = Client({1});
    StepInto(hMonster, Room(1));
    SUnitUpdateRoomClients(m_ptGame, hMonster, nullptr);
    EXPECT_EQ(Told(Sent(ptA)), (std::map<UnitKey, int>{{Key(hMonster), -1}}));
    EXPECT_TRUE(Sent(ptB).empty());
    // Kept in a variable because it is examined twice and a second call to Sent would find the
    // queue empty.
    const std::vector<ServerCommand> vC = Sent(ptC);
    ASSERT_FALSE(vC.empty());
    // The description has to come first. Other packets about the monster may follow it, and Told
    // skips those it does not know.
    EXPECT_EQ(vC[0][0], SCMD_MONSTERASSIGN);
    EXPECT_EQ(Told(vC), (std::map<UnitKey, int>{{Key(hMonster), 1}}));
    EXPECT_FALSE(UnitGetStaticFlag(hMonster));

    // Told once: a second call finds the flag clear.
    SUnitUpdateRoomClients(m_ptGame, hMonster, nullptr);
    EXPECT_TRUE(Sent(ptC).empty());

    // Rooms seen by the same clients: nobody hears of the move.
    SCLIENT* ptD = Client({3, 4});
    // This move is not reported to the clients. The one checked is the next, from room 3 to room
    // 4, both of which only D sees. C still sees room 1 and must hear nothing either, so the
    // comparison is with the room left last.
    StepInto(hMonster, Room(3));
    // Empties the queues, so that the check below counts only what the last update sends.
    Sent(ptB);
    Sent(ptC);
    Sent(ptD);
    StepInto(hMonster, Room(4));
    SUnitUpdateRoomClients(m_ptGame, hMonster, nullptr);
    for (SCLIENT* ptClient : {ptA, ptB, ptC, ptD})
    {
        EXPECT_TRUE(Sent(ptClient).empty());
    }
}

TEST_F(SUnitMoveTest, APlayersOwnClientIsNotToldOfItsMoves)
{
    HUNIT hPlayer = Player(0);
    // Both clients see only the new room, so the player unit that the first one plays is the only
    // difference between them.
    SCLIENT* ptOwn = Client({1}, hPlayer);
    SCLIENT* ptOther = Client({1});
    StepInto(hPlayer, Room(1));
    SUnitUpdateRoomClients(m_ptGame, hPlayer, nullptr);
    // Goes through Told, because only descriptions and removals of units matter here and other
    // packets may be queued.
    EXPECT_TRUE(Told(Sent(ptOwn)).empty());
    EXPECT_EQ(Told(Sent(ptOther)), (std::map<UnitKey, int>{{Key(hPlayer), 1}}));
}

TEST_F(SUnitMoveTest, AReleasedPreviousRoomIsForgottenAndEveryoneIsTold)
{
    HUNIT hMonster = Monster(0);
    // A sees both rooms, so with the old room still active it would be told nothing, as B was in
    // the first test. Here it must get the description again, since there is no old room left to
    // compare with.
    SCLIENT* ptA = Client({0, 1});
    SCLIENT* ptB = Client({1});
    StepInto(hMonster, Room(1));
    // Confirms that the path still remembers room 0. Without that, the update would have nothing
    // to forget.
    ASSERT_EQ(PathGetPrevRoom(hMonster->hPath), Room(0));
    // The old room leaves the act's active rooms before the clients are told.
    SACT* ptAct = m_ptGame->ptAct[0];
    // The order is copied first because the loop below rewrites the links it would otherwise be
    // walking along.
    std::vector<HROOM> vKept;
    for (HROOM hRoom = ptAct->ptRoomFirst; hRoom != nullptr; hRoom = hRoom->ptNextRoom)
    {
        vKept.push_back(hRoom);
    }
    // phLink is the address of the pointer to be written next: first the act's head, then the
    // ptNextRoom of the room just linked. Skipping room 0 thus joins its neighbours, and the room
    // itself stays allocated.
    HROOM* phLink = &ptAct->ptRoomFirst;
    for (HROOM hRoom : vKept)
    {
        if (hRoom != Room(0))
        {
            *phLink = hRoom;
            phLink = &hRoom->ptNextRoom;
        }
    }
    *phLink = nullptr;
    SUnitUpdateRoomClients(m_ptGame, hMonster, nullptr);
    // These checks are EXPECT and not ASSERT, because an early return would leave room 0 out of
    // the act's list and skip the repair below.
    EXPECT_EQ(PathGetPrevRoom(hMonster->hPath), nullptr);
    EXPECT_EQ(Told(Sent(ptA)), (std::map<UnitKey, int>{{Key(hMonster), 1}}));
    EXPECT_EQ(Told(Sent(ptB)), (std::map<UnitKey, int>{{Key(hMonster), 1}}));
    // Put the act's list back as it was.
    phLink = &ptAct->ptRoomFirst;
    // The copy still holds room 0 at its old position, so linking all its entries again gives the
    // first order back.
    for (HROOM hRoom : vKept)
    {
        *phLink = hRoom;
        phLink = &hRoom->ptNextRoom;
    }
    *phLink = nullptr;
}

TEST_F(SUnitMoveTest, AClientListWithACountAndNoArrayIsFatal)
{
    HUNIT hMonster = Monster(0);
    StepInto(hMonster, Room(1));
    HROOM hRoom = Room(1);
    // Both fields are saved, since the room stays in use by the fixture after the check.
    SCLIENT** phSaved = hRoom->phClients;
    const int32_t nSaved = hRoom->nNumClients;
    hRoom->phClients = nullptr;
    hRoom->nNumClients = 1;
    // The call runs in a child process, so the abort does not end this one and the monster here
    // stays as it was. The text must occur in the message of the failed check.
    EXPECT_DEATH(SUnitUpdateRoomClients(m_ptGame, hMonster, nullptr), "phClientsCurr");
    hRoom->phClients = phSaved;
    hRoom->nNumClients = nSaved;
}

TEST_F(SUnitMoveTest, WarpsMarkTheUnitForOneFrame)
{
    // A mark of 1 must give UNITFLAG2_WARPMARK and a mark of 0 UNITFLAG2_WARPED. Each turn makes a
    // new monster, so no flag is carried over.
    for (const BOOL bMark : {1, 0})
    {
        HUNIT hMonster = Monster(0);
        const int32_t nX = Room(1)->tCoords.nX + 10;
        const int32_t nY = Room(1)->tCoords.nY + 10;
        // The monster of the first turn is still standing on this point when the second one is
        // warped there, and the position must nevertheless be exact.
        ASSERT_TRUE(SUnitWarpUnit(m_ptGame, hMonster, Room(1), nX, nY, 1, bMark));
        EXPECT_EQ(UnitGetRoom(hMonster), Room(1));
        EXPECT_EQ(UnitGetPosX(hMonster), nX);
        EXPECT_EQ(UnitGetPosY(hMonster), nY);
        // Both flags are in the mask, so the check also fails when the right one is set together
        // with the other.
        EXPECT_EQ(hMonster->dwFlags2 & (UNITFLAG2_WARPMARK | UNITFLAG2_WARPED),
                  bMark ? UNITFLAG2_WARPMARK : UNITFLAG2_WARPED);
        SUnitClearChanges(m_ptGame, hMonster);
        EXPECT_EQ(hMonster->dwFlags2 & (UNITFLAG2_WARPMARK | UNITFLAG2_WARPED), 0u);
    }
}

TEST_F(SUnitMoveTest, AWarpOutsideTheRoomAndItsNearRoomsIsRefused)
{
    HUNIT hMonster = Monster(0);
    const HROOM hRoom = Room(0);
    // The position is noted first, because a refused warp must leave the place, the room and both
    // flags as they were.
    const int32_t nX = UnitGetPosX(hMonster);
    const int32_t nY = UnitGetPosY(hMonster);
    // Beyond the grid: in no room near the monster's.
    EXPECT_FALSE(
        SUnitWarpUnit(m_ptGame, hMonster, nullptr, hRoom->tCoords.nX + 1000, hRoom->tCoords.nY, 0, 0));
    EXPECT_EQ(UnitGetPosX(hMonster), nX);
    EXPECT_EQ(UnitGetPosY(hMonster), nY);
    EXPECT_EQ(UnitGetRoom(hMonster), hRoom);
    EXPECT_EQ(hMonster->dwFlags2 & (UNITFLAG2_WARPMARK | UNITFLAG2_WARPED), 0u);
    // In a near room it goes to a free spot near the point.
    const HROOM hNear = Room(1);
    // Without a room given, the target is looked for in the unit's own room and the rooms near it.
    // Room 1 lies beside room 0, so the same kind of call succeeds here.
    EXPECT_TRUE(
        SUnitWarpUnit(m_ptGame, hMonster, nullptr, hNear->tCoords.nX + 20, hNear->tCoords.nY + 20, 0, 0));
    EXPECT_EQ(UnitGetRoom(hMonster), hNear);
    // The unit may be put on a free spot beside the point asked for, so a difference of up to 3 is
    // accepted.
    EXPECT_LE(std::abs(UnitGetPosX(hMonster) - (hNear->tCoords.nX + 20)), 3);
}

TEST_F(SUnitMoveTest, APlayersWarpsFillTheRingAndTheFirstSettlesThePendingTarget)
{
    HUNIT hPlayer = Player(4);
    SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
    ASSERT_NE(ptInfo, nullptr);
    // The frame of the first warp, from which the settling time is counted below.
    const uint32_t dwStart = m_ptGame->dwFrame;
    std::vector<std::pair<int32_t, int32_t>> vTargets;
    for (int nWarp = 0; nWarp < 6; ++nWarp)
    {
        // The rooms go 0, 1, 2, 0, 1, 2 and the X offset grows by 3 from 6 to 21, so the six
        // targets differ and a wrong ring slot shows up.
        const HROOM hRoom = Room(static_cast<size_t>(nWarp % 3));
        ASSERT_TRUE(SUnitWarpUnit(m_ptGame, hPlayer, hRoom, hRoom->tCoords.nX + 6 + 3 * nWarp,
                                  hRoom->tCoords.nY + 12, 0, 1));
        // Records where the player really arrived, which need not be the point asked for.
        vTargets.emplace_back(UnitGetPosX(hPlayer), UnitGetPosY(hPlayer));
        EXPECT_TRUE(ptInfo->bWarpPending);
        // Each warp replaces the pending target, although the time until it settles keeps running
        // from the first.
        EXPECT_EQ(ptInfo->tPendingWarp.nX, vTargets.back().first);
        for (int nFrame = 0; nFrame < 5; ++nFrame)
        {
            // Five frames pass after each warp, so the six warps happen at frames 0, 5, 10, 15, 20
            // and 25 after dwStart, and the loop ends at 30.
            ++m_ptGame->dwFrame;
            EventProcessEvents(m_ptGame);
        }
    }
    for (size_t n = 0; n < vTargets.size(); ++n)
    {
        EXPECT_EQ(ptInfo->tWarpRing[n].nX, vTargets[n].first) << n;
        EXPECT_EQ(ptInfo->tWarpRing[n].nY, vTargets[n].second) << n;
    }
    // The index names the slot to be written next, so after slots 0 to 5 it is 6.
    EXPECT_EQ(ptInfo->bWarpRingIndex, 6);
    // Runs up to one frame before the limit. With 50 frames to settle that is dwStart + 49, where
    // the target must still be pending.
    while (m_ptGame->dwFrame < dwStart + UNIT_WARP_SETTLE_FRAMES - 1)
    {
        ++m_ptGame->dwFrame;
        EventProcessEvents(m_ptGame);
    }
    EXPECT_TRUE(ptInfo->bWarpPending);
    ++m_ptGame->dwFrame;
    EventProcessEvents(m_ptGame);
    // The last warp was only 25 frames ago, so this fails if a later warp restarts the count.
    EXPECT_FALSE(ptInfo->bWarpPending) << "50 frames after the first warp";
    // A frame of 0 means that no such event is left: the later warps have not queued one of their
    // own.
    EXPECT_EQ(EventGetUnitEventFrame(hPlayer, UNIT_EVENT_WARP_SETTLED), 0);

    // The ring wraps after twenty warps.
    for (int nWarp = 6; nWarp < 21; ++nWarp)
    {
        ASSERT_TRUE(SUnitWarpUnit(m_ptGame, hPlayer, Room(4), Room(4)->tCoords.nX + 10,
                                  Room(4)->tCoords.nY + 10, 0, 0));
    }
    // Six warps and fifteen more make 21. In a ring of twenty slots the last one overwrites slot 0
    // and leaves the index at 1.
    EXPECT_EQ(ptInfo->bWarpRingIndex, 1);
    EXPECT_EQ(ptInfo->tWarpRing[0].nX, UnitGetPosX(hPlayer));
}

TEST_F(SUnitMoveTest, APathTargetGoesWhenItIsFreedOrPickedUp)
{
    HUNIT hMonster = Monster(0);
    struct SCASE
    {
        int32_t nMode;
        bool bKept;
    };
    // Modes 1 and 2 make a path drop the item, while 0, 3 and 4 let it stay the target.
    const SCASE tCases[] = {{0, true}, {1, false}, {2, false}, {3, true}, {4, true}};
    for (const SCASE& tCase : tCases)
    {
        HUNIT hItem = Place(UNIT_ITEM, kItemClass, 0, 3);
        // Only the mode is changed. The item stays placed in the room, so nothing but the mode can
        // decide whether it is dropped.
        hItem->nMode = tCase.nMode;
        UnitSetTargetUnit(hMonster, hItem);
        SUnitUpdatePathTarget(m_ptGame, hMonster);
        // The first check reads the path after the update, the second asks the lookup. Both have
        // to agree in every mode.
        EXPECT_EQ(PathGetTargetUnit(hMonster->hPath) == hItem, tCase.bKept) << tCase.nMode;
        EXPECT_EQ(SUnitGetPathTarget(m_ptGame, hMonster) == hItem, tCase.bKept) << tCase.nMode;
        // The item stays in the room after its turn, so it gets back the mode that fits lying
        // there.
        hItem->nMode = ITEM_MODE_ONGROUND;
    }
    HUNIT hPrey = Monster(0);
    UnitSetTargetUnit(hMonster, hPrey);
    EXPECT_EQ(SUnitGetPathTarget(m_ptGame, hMonster), hPrey);
    SUnitFreeUnit(m_ptGame, hPrey);
    EXPECT_EQ(SUnitGetPathTarget(m_ptGame, hMonster), nullptr);
    // A unit set as its own target is accepted by the path, but the lookup must not return it.
    UnitSetTargetUnit(hMonster, hMonster);
    EXPECT_EQ(SUnitGetPathTarget(m_ptGame, hMonster), nullptr) << "the unit itself";
}

// Each kind of unit freed while a player, a monster and a missile follow it:
// the paths let go of it at once, since sends and steps read the target
// before anything looks it up again.
TEST_F(SUnitMoveTest, AFreedUnitLeavesEveryPathThatFollowedIt)
{
    struct SCASE
    {
        const char* szKind;
        int32_t eType;
        int32_t nClass;
        int32_t nMode;
    };
    const SCASE tCases[] = {
        {"monster", UNIT_MONSTER, MONSTER_THRALL, MONMODE_NEUTRAL},
        {"corpse", UNIT_MONSTER, MONSTER_THRALL, MONMODE_DEAD},
        {"ground item", UNIT_ITEM, kItemClass, 3},
        {"missile", UNIT_MISSILE, kMissileClass, 1},
        {"player", UNIT_PLAYER, 0, PMODE_NEUTRAL},
    };
    // The followers are made once and stand in another room than the targets. Each turn gives them
    // a new target, so a path that was let go must be able to follow again.
    const HUNIT hFollowers[] = {Player(1), Monster(1), Missile(1)};
    for (const SCASE& tCase : tCases)
    {
        HUNIT hTarget = Place(tCase.eType, tCase.nClass, 0, tCase.nMode);
        ASSERT_NE(hTarget, nullptr) << tCase.szKind;
        for (HUNIT hFollower : hFollowers)
        {
            UnitSetTargetUnit(hFollower, hTarget);
        }
        SUnitFreeUnit(m_ptGame, hTarget);
        for (HUNIT hFollower : hFollowers)
        {
            // Reads the path itself. SUnitGetPathTarget makes its own checks and could return null
            // while a pointer to the freed unit was still in the path.
            EXPECT_EQ(PathGetTargetUnit(hFollower->hPath), nullptr)
                << tCase.szKind << " followed by a unit of type " << UnitGetType(hFollower);
        }
    }
}

TEST_F(SUnitMoveTest, LinkedPortalsKnowEachOtherAndThePartnersRoom)
{
    HUNIT hFirst = Place(UNIT_OBJECT, OBJECT_OAK_DOOR, 0, 0);
    HUNIT hSecond = Place(UNIT_OBJECT, OBJECT_OAK_DOOR, 5, 0);
    // The object data is dereferenced from here on, so the test stops if the object came without
    // it.
    ASSERT_NE(hFirst->uTypeData.ptObjectData, nullptr);
    SUnitLinkUnitPair(hFirst, hSecond);
    const SOBJECTUNITDATA* ptFirst = hFirst->uTypeData.ptObjectData;
    const SOBJECTUNITDATA* ptSecond = hSecond->uTypeData.ptObjectData;
    // Each side stores the position of the other unit and the tile coordinates of the other unit's
    // room, not its own: the first portal in room 0 holds those of room 5.
    EXPECT_EQ(ptFirst->nPartnerX, UnitGetPosX(hSecond));
    EXPECT_EQ(ptFirst->nPartnerY, UnitGetPosY(hSecond));
    EXPECT_EQ(ptFirst->nTileX, Room(5)->tCoords.nTileX);
    EXPECT_EQ(ptFirst->nTileY, Room(5)->tCoords.nTileY);
    EXPECT_EQ(ptSecond->nPartnerX, UnitGetPosX(hFirst));
    EXPECT_EQ(ptSecond->nTileX, Room(0)->tCoords.nTileX);

    // The partner is the unit recorded as the portal's owner, while it exists.
    hFirst->uTypeData.ptObjectData->eDestLevel = 1;
    // Linking stores only coordinates. Even with a destination level there is no partner until an
    // owner is set.
    EXPECT_EQ(SUnitGetPortalPartner(m_ptGame, hFirst), nullptr);
    UnitSetOwner(hFirst, hSecond);
    EXPECT_EQ(SUnitGetPortalPartner(m_ptGame, hFirst), hSecond);
    SUnitFreeUnit(m_ptGame, hSecond);
    // The first portal still records the freed unit as its owner, so the partner has to be looked
    // up each time and not kept as a pointer.
    EXPECT_EQ(SUnitGetPortalPartner(m_ptGame, hFirst), nullptr);
    EXPECT_DEATH(SUnitLinkUnitPair(hFirst, nullptr), "ptSecond");
}

// A player passing a warp tile: a room of level 2 is linked both ways with a
// room of the grid by the stairs row, each side with its warp tile.
class SUnitWarpTileTest : public SUnitMoveTest
{
protected:
    static constexpr int32_t kStairs = 1; // lvlwarp 1 fits both directions
    static constexpr int32_t kOtherLevel = 2;

    SUnitWarpTileTest()
    {
        // The rooms of the grid already exist here because the base constructor builds them, so
        // they can be linked at once.
        SDRLGLEVEL* ptLevel = DrlgGetLevel(DungeonGetActDrlg(m_ptGame->ptAct[0]), kOtherLevel);
        m_hFar = katest::BuildRoomGrid(m_ptGame->ptAct[0], ptLevel, 1, 1, 8)[0];
        m_ptBack = Link(Room(0), m_hFar);
        Link(m_hFar, Room(0));
        // Only the near room gets its tile here. Each test adds the tile in the far room itself,
        // so the passage without a way back can be tried too.
        m_hTile = Tile(Room(0), kStairs);
    }

    // A warp link from the room to the other room; the room frees it with its other links.
    static const SWARPDEF* Link(HROOM hRoom, HROOM hOther)
    {
        SDRLGROOM* ptRoom = hRoom->ptDrlgRoom;
        // Taken from the pool of the room's own Drlg, because the link is released with the room
        // and never by the test.
        auto* ptWarp = static_cast<SDRLGWARP*>(
            PaluAllocPoolMemory(ptRoom->ptDrlgLevel->ptDrlg->hPool, sizeof(SDRLGWARP), __FILE__, __LINE__));
        ptWarp->ptOtherRoom = hOther->ptDrlgRoom;
        ptWarp->ptDef = DataTablesFindWarpDef(kStairs, 'b');
        ptWarp->bEnabled = 1;
        // The new link goes to the head of the list, so links the room already has stay reachable
        // behind it.
        ptWarp->ptNext = ptRoom->ptWarpFirst;
        ptRoom->ptWarpFirst = ptWarp;
        return ptWarp->ptDef;
    }
    // A warp tile of the class in the room, away from the placed units.
    HUNIT Tile(HROOM hRoom, int32_t nClass) const
    {
        return SUnitAllocUnit(UNIT_TILE, nClass, hRoom->tCoords.nX + 20, hRoom->tCoords.nY + 30, m_ptGame,
                              hRoom, SUNIT_ALLOC_PLACE, 0, 0);
    }

    HROOM m_hFar = nullptr;
    // The warp row that Link returned. Both directions use the same row, so its exit offsets also
    // hold for the tile in the far room.
    const SWARPDEF* m_ptBack = nullptr;
    HUNIT m_hTile = nullptr;
};

TEST_F(SUnitWarpTileTest, APlayerArrivesBesideTheTileLeadingBackAndWalksOut)
{
    HUNIT hPlayer = Player(0);
    // The client starts without any room in view, so a room load it receives must come from the
    // warp.
    SCLIENT* ptClient = Client({}, hPlayer);
    SUnitSetClient(hPlayer, ptClient);
    const HUNIT hBack = Tile(m_hFar, kStairs);
    ASSERT_NE(m_ptBack, nullptr);
    std::ignore = Sent(ptClient);

    // The expected spot is found before the warp. Afterwards the player would stand there himself
    // and the same search could give another place. The call starts from the tile's position and
    // replaces it with the free one.
    SCOLLISIONPOINT tSpot{UnitGetPosX(hBack), UnitGetPosY(hBack)};
    ASSERT_EQ(CollisionGetFreeCoordinate(m_hFar, &tSpot, UnitGetSizeX(hPlayer), UNIT_WARP_BLOCK_MASK, 1),
              m_hFar);
    SUnitUseWarpTile(m_ptGame, hPlayer, m_hTile);
    EXPECT_EQ(UnitGetRoom(hPlayer), m_hFar);
    EXPECT_EQ(DungeonGetRoomLevelId(UnitGetRoom(hPlayer)), kOtherLevel);
    EXPECT_EQ(UnitGetPosX(hPlayer), tSpot.nX);
    EXPECT_EQ(UnitGetPosY(hPlayer), tSpot.nY);
    EXPECT_EQ(UnitGetMode(hPlayer), PMODE_WALK) << "walking";

    // The walk out starts at the arrival spot, not at the tile. If the spot is (100, 200) and the
    // row's offsets are 3 and 0, the client must be told (103, 200).
    const int32_t nWalkX = tSpot.nX + m_ptBack->nExitWalkX;
    const int32_t nWalkY = tSpot.nY + m_ptBack->nExitWalkY;
    bool bLoad = false;
    bool bWalk = false;
    for (const ServerCommand& vPacket : Sent(ptClient))
    {
        if (vPacket[0] == SCMD_LOADROOM)
        {
            bLoad = true;
        }
        else if (vPacket[0] == SCMD_UNITMODEAT)
        {
            // The checks in this loop run only if the packet comes, so the flag is needed to fail
            // the test when it does not.
            bWalk = true;
            EXPECT_EQ(vPacket[1], UNIT_PLAYER);
            EXPECT_EQ(SCmdGetDword(vPacket.data(), 2), UnitGetId(hPlayer));
            EXPECT_EQ(vPacket[6], 1);
            // The packet carries the target as two 16-bit words, X at byte 7 and Y at byte 9,
            // after the type, the four bytes of the id and one more byte.
            EXPECT_EQ(SCmdGetWord(vPacket.data(), 7), static_cast<uint32_t>(nWalkX));
            EXPECT_EQ(SCmdGetWord(vPacket.data(), 9), static_cast<uint32_t>(nWalkY));
            EXPECT_EQ(vPacket[11], 0);
            EXPECT_EQ(vPacket[12], UnitGetLifePercent(hPlayer));
        }
    }
    EXPECT_TRUE(bLoad) << "the client loads the far room";
    EXPECT_TRUE(bWalk) << "the client sees the walk out";
    const SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
    ASSERT_NE(ptInfo, nullptr);
    EXPECT_TRUE(ptInfo->bWarpPending);
    EXPECT_EQ(ptInfo->tPendingWarp.nX, tSpot.nX);
}

TEST_F(SUnitWarpTileTest, APassageThatCannotEndLeavesThePlayerWhereHeWas)
{
    HUNIT hPlayer = Player(0);
    SCLIENT* ptClient = Client({}, hPlayer);
    SUnitSetClient(hPlayer, ptClient);
    const int32_t nX = UnitGetPosX(hPlayer);
    const int32_t nY = UnitGetPosY(hPlayer);
    const int32_t nMode = UnitGetMode(hPlayer);
    // Compares with the state noted above and empties the client's queue, so each case starts
    // clean. The text names the case in a failure.
    auto fnUnmoved = [&](const char* pszCase)
    {
        EXPECT_EQ(UnitGetRoom(hPlayer), Room(0)) << pszCase;
        EXPECT_EQ(UnitGetPosX(hPlayer), nX) << pszCase;
        EXPECT_EQ(UnitGetPosY(hPlayer), nY) << pszCase;
        EXPECT_EQ(UnitGetMode(hPlayer), nMode) << pszCase;
        EXPECT_TRUE(Sent(ptClient).empty()) << pszCase;
    };
    std::ignore = Sent(ptClient);

    SUnitUseWarpTile(m_ptGame, hPlayer, m_hTile);
    fnUnmoved("no tile leads back in the far room");
    // This tile stays in the far room for the rest of the test, so the later cases also show that
    // a tile of another warp is passed over.
    std::ignore = Tile(m_hFar, kStairs + 1);
    SUnitUseWarpTile(m_ptGame, hPlayer, m_hTile);
    fnUnmoved("the far room's tile is of another warp");

    // From here the right tile exists, and only the blocked ground can stop the passage.
    std::ignore = Tile(m_hFar, kStairs);
    const SCOORDS& r = m_hFar->tCoords;
    auto fnBlock = [&](bool bSet)
    {
        // Covers every cell of the far room, since a single free spot large enough for the player
        // would let the warp succeed.
        for (int32_t nCellY = r.nY; nCellY < r.nY + r.nSizeGameY; ++nCellY)
        {
            for (int32_t nCellX = r.nX; nCellX < r.nX + r.nSizeGameX; ++nCellX)
            {
                bSet ? CollisionSetMask(m_hFar, nCellX, nCellY, UNIT_WARP_BLOCK_MASK)
                     : CollisionResetMask(m_hFar, nCellX, nCellY, UNIT_WARP_BLOCK_MASK);
            }
        }
    };
    fnBlock(true);
    SUnitUseWarpTile(m_ptGame, hPlayer, m_hTile);
    fnUnmoved("the far room is blocked");
    fnBlock(false);

    HUNIT hMonster = Monster(0);
    // The parentheses are escaped because the expected text is a regular expression. The call
    // aborts in a child process, so the player here can still use the tile.
    EXPECT_DEATH(SUnitUseWarpTile(m_ptGame, hMonster, m_hTile), "UnitGetType\\( hTarget \\) == UNIT_PLAYER");
    // The same call succeeds once the cells are free, which shows that the blocked ground alone
    // caused the refusal before.
    SUnitUseWarpTile(m_ptGame, hPlayer, m_hTile);
    EXPECT_EQ(UnitGetRoom(hPlayer), m_hFar) << "free again";
}

// Monsters walk at random over a grid of rooms watched by clients that see
// some rooms each; after every frame each client knows exactly the units of
// the rooms it sees.
TEST_F(SUnitMoveTest, WalkingUnitsAreKnownExactlyByTheClientsThatSeeTheirRooms)
{
    // The seed is fixed, so views, targets and therefore any failure repeat from run to run.
    std::mt19937 tRandom(36);
    std::vector<SCLIENT*> vClients;
    for (int nClient = 0; nClient < 5; ++nClient)
    {
        SCLIENT* ptClient = Client({});
        for (size_t nRoom = 0; nRoom < m_vRooms.size(); ++nRoom)
        {
            // Each client sees about a third of the rooms, so the views overlap in part and moves
            // occur between seen and unseen rooms in both directions.
            if (tRandom() % 3 == 0)
            {
                See(ptClient, nRoom);
            }
        }
        vClients.push_back(ptClient);
    }
    std::vector<HUNIT> vWalkers;
    for (size_t nRoom = 0; nRoom < m_vRooms.size(); ++nRoom)
    {
        HUNIT hMonster = Monster(nRoom);
        PathSetVelocity(hMonster->hPath, 2048 * 3, __FILE__, __LINE__);
        vWalkers.push_back(hMonster);
    }
    auto tSees = [&](SCLIENT* ptClient, HROOM hRoom)
    {
        // A room with no clients gives an empty range, in which nothing is found.
        return hRoom != nullptr && std::find(hRoom->phClients, hRoom->phClients + hRoom->nNumClients,
                                             ptClient) != hRoom->phClients + hRoom->nNumClients;
    };
    // Works out the answer from the rooms' client lists and the units' present rooms, without
    // using any packet, so it can serve as the measure for what the packets told.
    auto tExpected = [&](SCLIENT* ptClient)
    {
        std::set<UnitKey> tUnits;
        for (HUNIT hUnit : vWalkers)
        {
            if (tSees(ptClient, UnitGetRoom(hUnit)))
            {
                tUnits.insert(Key(hUnit));
            }
        }
        return tUnits;
    };
    // What each client knows at the start, as the rooms coming into view told it.
    std::map<SCLIENT*, std::set<UnitKey>> tKnown;
    for (SCLIENT* ptClient : vClients)
    {
        // Packets are applied to this set from frame 0 on. A description of a unit in view that
        // was left in a queue would therefore fail as described while known.
        tKnown[ptClient] = tExpected(ptClient);
    }
    const int32_t nGridX = m_vRooms.front()->tCoords.nX;
    const int32_t nGridY = m_vRooms.front()->tCoords.nY;
    // The width of the three rooms in a row. It is used for both axes, so the rooms are taken as
    // square.
    const int32_t nSpan = 3 * m_vRooms.front()->tCoords.nSizeGameX;
    int nRoomChanges = 0;
    for (int nFrame = 0; nFrame < 400; ++nFrame)
    {
        for (HUNIT hUnit : vWalkers)
        {
            HPATH hPath = hUnit->hPath;
            // A new target is chosen when the path has run out, and otherwise about once in 40
            // frames, so that units also turn in the middle of a walk.
            if (!PathTestHasSteps(hPath) || tRandom() % 40 == 0)
            {
                // Keeps targets two cells inside the grid. With a span of 120 the random part is 0
                // to 115, so the offsets run from 2 to 117 out of 0 to 119.
                PathSetTargetPos(hPath, nGridX + 2 + static_cast<int32_t>(tRandom() % (nSpan - 4)),
                                 nGridY + 2 + static_cast<int32_t>(tRandom() % (nSpan - 4)));
                PathUpdate(hPath, hUnit, 1);
            }
            const HROOM hBefore = UnitGetRoom(hUnit);
            SUnitStepUnit(m_ptGame, hUnit);
            nRoomChanges += UnitGetRoom(hUnit) != hBefore ? 1 : 0;
        }
        for (SCLIENT* ptClient : vClients)
        {
            for (const auto& [tKey, nDelta] : Told(Sent(ptClient)))
            {
                // A sum of 0 fails as well: it means that the unit was described and removed
                // within the same frame.
                ASSERT_TRUE(nDelta == 1 || nDelta == -1) << "told twice in one frame";
                if (nDelta > 0)
                {
                    // The insertion reports false if the unit was already in the set, and the
                    // erase below returns 0 if it was not, so each message must change what the
                    // client knows.
                    ASSERT_TRUE(tKnown[ptClient].insert(tKey).second) << "described while known";
                }
                else
                {
                    ASSERT_EQ(tKnown[ptClient].erase(tKey), 1u) << "removed while unknown";
                }
            }
            // Stops at the first wrong frame, because the difference would carry over into the
            // following ones.
            ASSERT_EQ(tKnown[ptClient], tExpected(ptClient)) << "frame " << nFrame;
        }
    }
    // Without enough room changes the comparisons above would hold trivially, so the walk has to
    // cross borders more than 20 times.
    EXPECT_GT(nRoomChanges, 20);
}

} // namespace
