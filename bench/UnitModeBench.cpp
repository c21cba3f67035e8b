// A unit's mode start on the event wheel (16 frames at one frame a frame,
// three marks), and one step of a monster into the next room watched by
// eight clients, four of which see only the room it leaves and four only the
// room it enters.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "KaCommon/DATATBLS/AnimData.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/UNIT/SUnit.h"
#include "support/BundledTables.h"
#include "support/PacketReader.h"
#include "support/UnitGame.h"

namespace
{

constexpr int kClientsPerRoom = 4;

HUNIT sMonster(katest::UnitGame& tGame, HROOM hRoom, int32_t nDX, int32_t nDY)
{
    return SUnitAllocUnit(UNIT_MONSTER, MONSTER_THRALL, hRoom->tCoords.nX + nDX, hRoom->tCoords.nY + nDY,
                          tGame.Game(), hRoom, SUNIT_ALLOC_PLACE, MONMODE_NEUTRAL, 0);
}

void BM_ModeStart(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    katest::UnitGame tGame(1, 1);
    SGAMEDATA* ptGame = tGame.Game();
    HUNIT hUnit = sMonster(tGame, tGame.Rooms()[0], 10, 10);
    SANIMDATA tAnim{};
    tAnim.dwFramesPerDir = 16;
    tAnim.nFrameEvent[4] = 1;
    tAnim.nFrameEvent[8] = 3;
    tAnim.nFrameEvent[12] = 2;
    hUnit->ptSeqFrames = nullptr;
    hUnit->ptAnimData = &tAnim;
    hUnit->nAnimRate = 256;
    hUnit->nAnimLength = 16 * 256;
    ptGame->dwFrame = 1000;
    for (auto _ : tState)
    {
        EventCancelModeEvents(ptGame, hUnit);
        SUnitScheduleModeEvents(ptGame, hUnit);
    }
    EventCancelModeEvents(ptGame, hUnit);
}
BENCHMARK(BM_ModeStart);

void BM_StepIntoARoomSeenByEightClients(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    katest::UnitGame tGame(2, 1);
    SGAMEDATA* ptGame = tGame.Game();
    const std::vector<HROOM>& vRooms = tGame.Rooms();
    std::vector<SCLIENT*> vClients;
    for (int nClient = 0; nClient < 2 * kClientsPerRoom; ++nClient)
    {
        SCLIENT* ptClient =
            ClientAddToGame(ptGame, static_cast<uint32_t>(nClient + 1), 1, "Watcher", "", 0, 0);
        DungeonAddRoomClient(vRooms[static_cast<size_t>(nClient / kClientsPerRoom)], ptClient);
        vClients.push_back(ptClient);
    }
    // The monster stands by the edge between the rooms and crosses it with each step.
    const int32_t nEdge = vRooms[1]->tCoords.nX;
    const int32_t nY = vRooms[0]->tCoords.nY + 20;
    HUNIT hUnit = sMonster(tGame, vRooms[0], vRooms[0]->tCoords.nSizeGameX - 1, 20);
    PathSetVelocity(hUnit->hPath, 2048 * 2, __FILE__, __LINE__);
    bool bEast = true;
    int64_t nChanges = 0;
    // Only the step is timed: draining the clients and planning the next
    // step happen outside it.
    for (auto _ : tState)
    {
        for (SCLIENT* ptClient : vClients)
        {
            katest::TakeQueuedCommands(ptClient);
        }
        PathSetTargetPos(hUnit->hPath, bEast ? nEdge + 1 : nEdge - 2, nY);
        PathUpdate(hUnit->hPath, hUnit, 1);
        const HROOM hBefore = UnitGetRoom(hUnit);
        const auto tStart = std::chrono::steady_clock::now();
        SUnitStepUnit(ptGame, hUnit);
        tState.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count());
        nChanges += UnitGetRoom(hUnit) != hBefore ? 1 : 0;
        bEast = !bEast;
    }
    tState.counters["room changes"] =
        benchmark::Counter(static_cast<double>(nChanges) / static_cast<double>(tState.iterations()));
    for (size_t nClient = 0; nClient < vClients.size(); ++nClient)
    {
        DungeonRemoveRoomClient(vRooms[nClient / kClientsPerRoom], vClients[nClient]);
    }
    while (SCLIENT* ptClient = ClientGetFirstOfGame(ptGame))
    {
        ClientRemoveFromGame(ptGame, ClientGetId(ptClient), 0);
    }
}
BENCHMARK(BM_StepIntoARoomSeenByEightClients)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
