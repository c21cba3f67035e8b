// Making the act 1 town active: an act is made (with its town tile file), the
// town generated from its map files (held, as the table loader holds them),
// and a client enters the room at the town's centre, which loads the tile
// files of every room within three steps and builds the active rooms within
// one. Cold: the tile files are read from disk for every act; cached: the
// parsed tile files are shared from the first act on.
#include <benchmark/benchmark.h>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/Activate.h"
#include "KaCommon/DRLG/DrlgPreset.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "Platform/KaCMP/KaCMP.h"
#include "support/BundledTables.h"

namespace
{

constexpr const char* kTownMaps[] = {"DATA\\GLOBAL\\TILES\\Act1\\Town\\Town1A.km1",
                                     "DATA\\GLOBAL\\TILES\\Act1\\Town\\Town1B.km1"};

void sMakeTownActive(benchmark::State& tState, bool bCold)
{
    const katest::BundledTables tTables;
    const HPALUPOOL hPool = PaluCreatePool("TownActivateBench");
    SDRLGFILE* aptHeld[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        PresetLoadFile(&aptHeld[i], nullptr, kTownMaps[i]);
    }
    int64_t nRooms = 0;
    for (auto _ : tState)
    {
        if (bCold)
        {
            KaCMPFlushTileCache();
        }
        SACT* ptAct = DungeonAllocAct(0, 77, 0, nullptr, 0, hPool, LEVEL_HEARTHOLD, nullptr, nullptr);
        SDRLG* ptDrlg = DungeonGetActDrlg(ptAct);
        SDRLGLEVEL* ptLevel = DrlgGetLevel(ptDrlg, LEVEL_HEARTHOLD);
        const SDRLGRECT& rtRect = ptLevel->tTileRect;
        SDRLGROOM* ptRoom = DrlgFindRoomAtTile(rtRect.nX + rtRect.nWidth / 2, rtRect.nY + rtRect.nHeight / 2,
                                               ptDrlg, nullptr, ptLevel);
        DrlgActivateChangeRoom(nullptr, ptRoom);
        nRooms += ptDrlg->nRoomsBuilt;
        DrlgActivateChangeRoom(ptRoom, nullptr);
        DungeonFreeAct(ptAct);
    }
    tState.counters["rooms built"] =
        benchmark::Counter(static_cast<double>(nRooms), benchmark::Counter::kAvgIterations);
    for (SDRLGFILE*& rptHeld : aptHeld)
    {
        PresetFreeFile(&rptHeld);
    }
    PaluFreePool(hPool);
}

void BM_TownActiveCold(benchmark::State& tState)
{
    sMakeTownActive(tState, true);
}
BENCHMARK(BM_TownActiveCold)->Unit(benchmark::kMicrosecond);

void BM_TownActiveCached(benchmark::State& tState)
{
    sMakeTownActive(tState, false);
}
BENCHMARK(BM_TownActiveCached)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
