// Travel in the bundled world as a client does it: a returning character
// walks out of the first town into the level beside it by walk commands
// alone, walks back to the town's waypoint, opens it and travels to a level
// whose waypoint its save knows.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DRLG/Activate.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/UNITS/Units.h"
#include "KaCommon/Waypoint/Waypoint.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmdQueue.h"
#include "KaGame/GAME/SCmdWire.h"
#include "KaGame/GAME/SrvHost.h"
#include "KaGame/GAME/SrvNetwork.h"
#include "KaGame/PLAYER/PlrSaveInternal.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/KaNet/KaNet.h"
#include "support/BundledTables.h"
#include "support/GameHost.h"
#include "support/PacketReader.h"
#include "support/PoolLeak.h"
#include "support/ScriptedClient.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace TravelTestLocal
{

namespace
{

using katest::Bytes;

constexpr uint32_t CLIENT = 31;
constexpr size_t UPLOAD_CHUNK = 200;
constexpr LEVELID TOWN = 1;
constexpr LEVELID BESIDE_TOWN = 2;
// A level of the first act with a waypoint, not beside the town.
constexpr LEVELID WAYPOINT_LEVEL = 3;
constexpr LEVELID UNKNOWN_WAYPOINT_LEVEL = 5;
constexpr int32_t SUBTILES = 5;
constexpr uint32_t PLAYER_BLOCK = 0x1C09;
// How far ahead along the route each walk command aims.
constexpr size_t HOP = 8;
// A layout of the first act whose level 2 lies west of the town, with plain
// border cells beside the town's west gate.
constexpr int32_t FIXED_SEED = 15838;

std::vector<Bytes> sgvSaves;

void sSave(uint32_t*, const char*, const char*, const void* pBlock, uint32_t dwSize, uint32_t)
{
    const auto* pbBlock = static_cast<const uint8_t*>(pBlock);
    sgvSaves.emplace_back(pbBlock, pbBlock + dwSize);
}

struct SPOINT
{
    int32_t nX;
    int32_t nY;
    bool operator==(const SPOINT&) const = default;
};

// The save with the waypoint of the level known in its first difficulty, its
// checksum made again.
Bytes sSaveKnowingWaypoint(Bytes vSave, LEVELID eLevel)
{
    const uint8_t bSection[] = {0x57, 0x53, 0x01, 0x00, 0x00, 0x00, SAVE_WAYPOINT_SIZE, 0x00};
    const auto itSection = std::search(vSave.begin(), vSave.end(), std::begin(bSection), std::end(bSection));
    EXPECT_NE(itSection, vSave.end());
    if (itSection == vSave.end())
    {
        return vSave;
    }
    uint8_t* pHistory = &*itSection + SAVE_WAYPOINT_HEAD;
    SWAYPOINTHISTORY tHistory{};
    EXPECT_TRUE(WaypointLoad(&tHistory, pHistory));
    uint16_t wWaypoint = 0;
    EXPECT_TRUE(WaypointGetFromLevel(eLevel, &wWaypoint));
    WaypointSet(&tHistory, wWaypoint);
    WaypointSave(&tHistory, pHistory);
    PlrSavePut(vSave.data(), SAVE_CHECKSUM_FIELD, 0);
    PlrSavePut(vSave.data(), SAVE_CHECKSUM_FIELD,
               PaluComputeChecksum(vSave.data(), static_cast<uint32_t>(vSave.size())));
    return vSave;
}

class TravelTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { sm_pTables = std::make_unique<katest::BundledTables>(); }
    static void TearDownTestSuite() { sm_pTables.reset(); }

    void SetUp() override
    {
        sgvSaves.clear();
        m_tCallbacks.Table()->fpSaveDatabaseCharacter = &sSave;
    }

    void TearDown() override
    {
        SrvSetFixedSeed(m_nOldSeed);
        if (m_ptMap != nullptr)
        {
            DungeonFreeAct(m_ptMap);
        }
    }

    void SendGame(const Bytes& vCommand)
    {
        KaNetQueueIncoming(KANET_CHANNEL_GAME, CLIENT, vCommand.data(), static_cast<int>(vCommand.size()));
        SrvPumpNetwork();
    }

    // Runs the frames and answers the ids of the game commands the client got.
    std::vector<uint8_t> Frames(int nFrames)
    {
        std::vector<uint8_t> vIds;
        for (int nFrame = 0; nFrame < nFrames; ++nFrame)
        {
            m_tHost.Step(40);
            bool bValid = false;
            for (const katest::ServerCommand& tCommand : katest::TakeServerCommands(CLIENT, &bValid))
            {
                vIds.push_back(tCommand[0]);
            }
            EXPECT_TRUE(bValid);
        }
        return vIds;
    }

    // Joins the game with the save (a new character when empty) and runs
    // frames until the client is in the game.
    void Enter(uint16_t wGameId, const Bytes& vSave)
    {
        katest::ScriptedClient tClient(CLIENT, wGameId, "Traveller");
        tClient.Join();
        SrvPumpNetwork();
        for (size_t nAt = 0; nAt < vSave.size(); nAt += UPLOAD_CHUNK)
        {
            const size_t nLength = std::min(UPLOAD_CHUNK, vSave.size() - nAt);
            katest::SendSystem(
                CLIENT, katest::SysUpload(static_cast<uint8_t>(nLength), static_cast<uint32_t>(vSave.size()),
                                          Bytes(vSave.begin() + static_cast<std::ptrdiff_t>(nAt),
                                                vSave.begin() + static_cast<std::ptrdiff_t>(nAt + nLength))));
        }
        SrvPumpNetwork();
        tClient.JoinAct();
        SrvPumpNetwork();
        bool bInGame = false;
        for (int nFrame = 0; nFrame < 50 && !bInGame; ++nFrame)
        {
            const std::vector<uint8_t> vIds = Frames(1);
            bInGame = std::find(vIds.begin(), vIds.end(), SYSBYTE_IN_GAME) != vIds.end();
        }
        ASSERT_TRUE(bInGame);
    }

    void Leave()
    {
        katest::ScriptedClient(CLIENT, 0, "Traveller").Leave();
        SrvPumpNetwork();
        Frames(10);
    }

    // The client's player: its spot and its level (0 when it has none).
    LEVELID Where(SPOINT* ptPoint)
    {
        LEVELID eLevel = 0;
        SGAMEDATA* ptGame = SrvLockGame(CLIENT);
        SCLIENT* ptClient = ptGame != nullptr ? ClientGetFromId(ptGame, CLIENT) : nullptr;
        HUNIT hPlayer = ptClient != nullptr ? ClientGetPlayerUnit(ptClient, 0) : nullptr;
        if (hPlayer != nullptr && UnitGetRoom(hPlayer) != nullptr)
        {
            *ptPoint = {UnitGetPosX(hPlayer), UnitGetPosY(hPlayer)};
            eLevel = DungeonGetRoomLevelId(UnitGetRoom(hPlayer));
        }
        if (ptGame != nullptr)
        {
            SrvUnlockGame(ptGame);
        }
        return eLevel;
    }

    // The waypoint object of the client's game: its id and spot.
    uint32_t FindWaypoint(SPOINT* ptPoint)
    {
        SGAMEDATA* ptGame = SrvLockGame(CLIENT);
        uint32_t dwFound = 0;
        for (uint32_t dwId = 0; dwId < 4096 && dwFound == 0 && ptGame != nullptr; ++dwId)
        {
            HUNIT hObject = SUnitFindUnit(ptGame, UNIT_OBJECT, dwId);
            if (hObject != nullptr && UnitGetClass(hObject) == OBJECT_WAYPOINT &&
                UnitGetRoom(hObject) != nullptr && DungeonGetRoomLevelId(UnitGetRoom(hObject)) == TOWN)
            {
                dwFound = dwId;
                *ptPoint = {UnitGetPosX(hObject), UnitGetPosY(hObject)};
            }
        }
        if (ptGame != nullptr)
        {
            SrvUnlockGame(ptGame);
        }
        return dwFound;
    }

    // The game's first act generated once more from its seed (town and the
    // level beside it), for the test's own map of where a player may stand.
    void MapTheAct()
    {
        SGAMEDATA* ptGame = SrvLockGame(CLIENT);
        ASSERT_NE(ptGame, nullptr);
        const uint32_t dwSeed = ptGame->dwInitSeed;
        SrvUnlockGame(ptGame);
        m_ptMap = DungeonAllocAct(0, dwSeed, 0, nullptr, 0, m_tPool.Get(), TOWN, nullptr, nullptr);
        for (const LEVELID eLevel : {TOWN, BESIDE_TOWN})
        {
            SDRLGLEVEL* ptLevel = DrlgGetLevel(DungeonGetActDrlg(m_ptMap), eLevel);
            if (ptLevel->ptRoomFirst == nullptr)
            {
                DrlgGenerateLevel(ptLevel);
            }
            for (SDRLGROOM* ptRoom = ptLevel->ptRoomFirst; ptRoom != nullptr; ptRoom = ptRoom->ptNextRoom)
            {
                DrlgEnsureActiveRoom(ptRoom);
            }
        }
    }

    // The room of the test's map that holds the subtile, and whether the
    // subtile is free for a player.
    SDRLGROOM* RoomAt(SPOINT tPoint, bool* pbFree)
    {
        for (const LEVELID eLevel : {TOWN, BESIDE_TOWN})
        {
            SDRLGLEVEL* ptLevel = DrlgGetLevel(DungeonGetActDrlg(m_ptMap), eLevel);
            SDRLGROOM* ptRoom = DrlgFindLevelRoomAtTile(ptLevel, tPoint.nX / SUBTILES, tPoint.nY / SUBTILES);
            if (ptRoom != nullptr && ptRoom->hRoom != nullptr)
            {
                *pbFree = CollisionCheckMask(ptRoom->hRoom, tPoint.nX, tPoint.nY, PLAYER_BLOCK) == 0;
                return ptRoom;
            }
        }
        *pbFree = false;
        return nullptr;
    }

    // The room holding the subtile when it is free for a player, else none.
    SDRLGROOM* FreeRoomAt(SPOINT tPoint)
    {
        bool bFree = false;
        SDRLGROOM* ptRoom = RoomAt(tPoint, &bFree);
        return bFree ? ptRoom : nullptr;
    }

    LEVELID FreeLevelAt(SPOINT tPoint)
    {
        const SDRLGROOM* ptRoom = FreeRoomAt(tPoint);
        return ptRoom != nullptr ? ptRoom->ptDrlgLevel->eLevelId : 0;
    }

    // Whether a player steps from the one subtile onto a free next one: across
    // rooms only into a room the game counts as near this one.
    bool Steps(SPOINT tFrom, SPOINT tTo)
    {
        bool bFree = false;
        SDRLGROOM* ptFrom = RoomAt(tFrom, &bFree);
        SDRLGROOM* ptTo = FreeRoomAt(tTo);
        return ptFrom != nullptr && ptTo != nullptr &&
               (ptFrom == ptTo || std::find(ptFrom->pptRoomsNear, ptFrom->pptRoomsNear + ptFrom->nRoomsNear,
                                            ptTo) != ptFrom->pptRoomsNear + ptFrom->nRoomsNear);
    }

    // The shortest route over free subtiles of the two levels from the point
    // to one the goal takes; empty when there is none.
    std::vector<SPOINT> Route(SPOINT tFrom, const std::function<bool(SPOINT)>& fnGoal)
    {
        SDRLG* ptDrlg = DungeonGetActDrlg(m_ptMap);
        const SDRLGRECT& rtTown = DrlgGetLevel(ptDrlg, TOWN)->tTileRect;
        const SDRLGRECT& rtOther = DrlgGetLevel(ptDrlg, BESIDE_TOWN)->tTileRect;
        const int32_t nX0 = std::min(rtTown.nX, rtOther.nX) * SUBTILES;
        const int32_t nY0 = std::min(rtTown.nY, rtOther.nY) * SUBTILES;
        const int32_t nW = std::max(rtTown.nX + rtTown.nWidth, rtOther.nX + rtOther.nWidth) * SUBTILES - nX0;
        const int32_t nH =
            std::max(rtTown.nY + rtTown.nHeight, rtOther.nY + rtOther.nHeight) * SUBTILES - nY0;
        const auto fnIndex = [&](SPOINT tPoint)
        { return static_cast<size_t>((tPoint.nY - nY0) * nW + tPoint.nX - nX0); };
        // Where each subtile was reached from; -1 for not reached.
        std::vector<int64_t> vFrom(static_cast<size_t>(nW) * static_cast<size_t>(nH), -1);
        std::deque<SPOINT> vQueue = {tFrom};
        vFrom[fnIndex(tFrom)] = static_cast<int64_t>(fnIndex(tFrom));
        while (!vQueue.empty())
        {
            const SPOINT tPoint = vQueue.front();
            vQueue.pop_front();
            if (fnGoal(tPoint))
            {
                std::vector<SPOINT> vRoute = {tPoint};
                while (!(vRoute.back() == tFrom))
                {
                    const auto nFrom = static_cast<int32_t>(vFrom[fnIndex(vRoute.back())]);
                    vRoute.push_back({nX0 + nFrom % nW, nY0 + nFrom / nW});
                }
                std::reverse(vRoute.begin(), vRoute.end());
                return vRoute;
            }
            for (const SPOINT tStep : {SPOINT{1, 0}, SPOINT{-1, 0}, SPOINT{0, 1}, SPOINT{0, -1}})
            {
                const SPOINT tNext{tPoint.nX + tStep.nX, tPoint.nY + tStep.nY};
                if (tNext.nX >= nX0 && tNext.nY >= nY0 && tNext.nX < nX0 + nW && tNext.nY < nY0 + nH &&
                    vFrom[fnIndex(tNext)] < 0 && Steps(tPoint, tNext))
                {
                    vFrom[fnIndex(tNext)] = static_cast<int64_t>(fnIndex(tPoint));
                    vQueue.push_back(tNext);
                }
            }
        }
        return {};
    }

    // Walks the route by walk commands aimed a few subtiles ahead; answers
    // whether the player reached its end.
    bool WalkAlong(const std::vector<SPOINT>& vRoute)
    {
        size_t nAt = 0;
        int nStuck = 0;
        while (nAt + 1 < vRoute.size() && nStuck < 40)
        {
            const size_t nAim = std::min(vRoute.size() - 1, nAt + HOP + static_cast<size_t>(nStuck / 4));
            Bytes vWalk(5, 0x01);
            SCmdPutWord(vWalk.data(), 1, static_cast<uint32_t>(vRoute[nAim].nX));
            SCmdPutWord(vWalk.data(), 3, static_cast<uint32_t>(vRoute[nAim].nY));
            SendGame(vWalk);
            Frames(12);
            SPOINT tHere{};
            if (Where(&tHere) == 0)
            {
                return false;
            }
            // The farthest point of the route the player stands on or next to.
            size_t nReached = nAt;
            for (size_t nPoint = nAt; nPoint <= nAim; ++nPoint)
            {
                if (std::abs(vRoute[nPoint].nX - tHere.nX) <= 1 &&
                    std::abs(vRoute[nPoint].nY - tHere.nY) <= 1)
                {
                    nReached = nPoint;
                }
            }
            nStuck = nReached > nAt ? 0 : nStuck + 1;
            nAt = nReached;
        }
        return nAt + 1 >= vRoute.size();
    }

    static inline std::unique_ptr<katest::BundledTables> sm_pTables;
    katest::GameHost m_tHost;
    katest::HostCallbacks m_tCallbacks;
    katest::TestPool m_tPool{"TravelTest"};
    SACT* m_ptMap = nullptr;
    int32_t m_nOldSeed = -1;
};

TEST_F(TravelTest, AClientWalksOutOfTheFirstTownAndTravelsByItsWaypoint)
{
    // One layout of the act for every run.
    m_nOldSeed = SrvGetFixedSeed();
    SrvSetFixedSeed(FIXED_SEED);
    // A new character's save, as its client keeps it, now knowing the
    // waypoint of a further level.
    Enter(m_tHost.CreateGame("First"), {});
    Leave();
    ASSERT_EQ(sgvSaves.size(), 1u);
    const Bytes vSave =
        sSaveKnowingWaypoint(Bytes(sgvSaves[0].begin() + 2, sgvSaves[0].end()), WAYPOINT_LEVEL);

    const uint16_t wGameId = m_tHost.CreateGame("Travel");
    {
        SGAMEDATA* ptGame = SrvLockGameByKey(SrvGetSlotKey(wGameId));
        ASSERT_NE(ptGame, nullptr);
        ptGame->bGameType = 1; // a game whose clients keep their saves
        SrvUnlockGame(ptGame);
    }
    Enter(wGameId, vSave);
    MapTheAct();
    SPOINT tStart{};
    ASSERT_EQ(Where(&tStart), TOWN);

    // Out of the town on foot.
    const std::vector<SPOINT> vOut =
        Route(tStart, [&](SPOINT tPoint) { return FreeLevelAt(tPoint) == BESIDE_TOWN; });
    ASSERT_FALSE(vOut.empty()) << "no way out of the town in the map";
    ASSERT_TRUE(WalkAlong(vOut));
    SPOINT tOutside{};
    Frames(5);
    ASSERT_EQ(Where(&tOutside), BESIDE_TOWN);

    // Back to the town's waypoint (open since the player came to the town)
    // and a touch shows its menu.
    SPOINT tWaypoint{};
    const uint32_t dwWaypoint = FindWaypoint(&tWaypoint);
    ASSERT_NE(dwWaypoint, 0u) << "no waypoint in the town";
    const std::vector<SPOINT> vBack =
        Route(tOutside, [&](SPOINT tPoint)
              { return std::abs(tPoint.nX - tWaypoint.nX) <= 2 && std::abs(tPoint.nY - tWaypoint.nY) <= 2; });
    ASSERT_FALSE(vBack.empty()) << "no way back to the waypoint in the map";
    ASSERT_TRUE(WalkAlong(vBack));
    Bytes vTouch(9, 19);
    SCmdPutDword(vTouch.data(), 1, UNIT_OBJECT);
    SCmdPutDword(vTouch.data(), 5, dwWaypoint);
    SendGame(vTouch);
    const std::vector<uint8_t> vMenu = Frames(30);
    ASSERT_NE(std::find(vMenu.begin(), vMenu.end(), 0x63), vMenu.end()) << "no waypoint menu";

    // A level whose waypoint the save does not know is refused; the known
    // one takes the player there.
    for (const LEVELID eLevel : {UNKNOWN_WAYPOINT_LEVEL, WAYPOINT_LEVEL})
    {
        Bytes vTravel(9, 73);
        SCmdPutDword(vTravel.data(), 1, dwWaypoint);
        SCmdPutWord(vTravel.data(), 5, static_cast<uint32_t>(eLevel));
        SCmdPutWord(vTravel.data(), 7, 0);
        SendGame(vTravel);
        Frames(10);
        SPOINT tNow{};
        EXPECT_EQ(Where(&tNow), eLevel == WAYPOINT_LEVEL ? WAYPOINT_LEVEL : TOWN)
            << "asked for level " << eLevel;
    }
    Leave();
}

} // namespace

} // namespace TravelTestLocal
