// Populating every room of a level of 20 x 20 hand-built rooms with monster
// groups from the level's region.
#include <benchmark/benchmark.h>

#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/DrlgLogic.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/Level.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "support/BundledTables.h"
#include "support/UnitGame.h"

namespace
{

// Times MonSpawnPopulateRoom over all rooms of a level whose region offers just these three
// classes. The level row and the three monster rows are edited first, then the regions are rebuilt
// and the logical rooms made, all outside the timing. After each pass the clock is paused while
// the monsters are counted and freed and the region is reset. The edited rows are written back at
// the end.
constexpr int32_t kClasses[] = {MONSTER_THRALL, MONSTER_SHADE_THRALL, MONSTER_MUD_COLOSSUS};

void BM_PopulateEveryRoomOf20x20(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    katest::UnitGame tGame(20, 20, 8, LEVEL_THORNFIELD);
    SGAMEDATA* ptGame = tGame.Game();
    SLEVELDATA* ptLevel = DataTablesGetLevelData(LEVEL_THORNFIELD);
    const SLEVELDATA tLevel = *ptLevel;
    SMONSTERSTATS tSaved[3];
    // The 3 here, in tSaved, in the level's counts and in the restoring loop must match the number
    // of entries in kClasses.
    for (int32_t nIndex = 0; nIndex < 3; ++nIndex)
    {
        auto* ptRow = const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(kClasses[nIndex]));
        tSaved[nIndex] = *ptRow;
        ptRow->dwFlags |= 1u << MONSTATSFLAG_ISSPAWN;
        ptRow->nRarity = 1;
        ptRow->nMinGrp = 1;
        ptRow->nMaxGrp = 3;
        ptLevel->nMon[nIndex] = static_cast<int16_t>(kClasses[nIndex]);
    }
    ptLevel->nMonCount = 3;
    ptLevel->nNumMon = 3;
    // The regions are dropped and filled again only after the rows are edited, so that they are
    // built from the new values. The pointer to the region is fetched after this for the same
    // reason.
    MonRegionFreeAll(ptGame->hMemPool, &ptGame->ptMonsterRegions);
    SSEED tSeed{};
    // A fixed seed gives the region the same starting point in every run.
    SeedInit(&tSeed, 77);
    MonRegionFill(ptGame->hMemPool, &ptGame->ptMonsterRegions, &tSeed, 77, 0, 0);
    for (const HROOM hRoom : tGame.Rooms())
    {
        DrlgBuildUniformLogicalRoom(hRoom->ptDrlgRoom);
    }
    // Each pass populates the level afresh: its region as it was made.
    SREGIONSTATS* ptRegion = MonRegionGet(ptGame->ptMonsterRegions, LEVEL_THORNFIELD);
    // Taken before the first pass, while the region is still unused.
    const SREGIONSTATS tRegion = *ptRegion;
    int64_t nMonsters = 0;
    for (auto _ : tState)
    {
        for (const HROOM hRoom : tGame.Rooms())
        {
            MonSpawnPopulateRoom(ptGame, hRoom);
        }
        tState.PauseTiming();
        for (SUNIT* ptBucket : ptGame->ptUnitLists[UNIT_MONSTER])
        {
            for (SUNIT* ptUnit = ptBucket; ptUnit != nullptr; ptUnit = ptUnit->ptGameListNext)
            {
                ++nMonsters;
            }
        }
        for (const HROOM hRoom : tGame.Rooms())
        {
            // Reads the head of the list anew each time, so no link of a freed unit is followed.
            while (hRoom->ptUnitFirst != nullptr)
            {
                SUnitFreeUnit(ptGame, hRoom->ptUnitFirst);
            }
        }
        *ptRegion = tRegion;
        tState.ResumeTiming();
    }
    // An item is one room: a pass counts 400, and ten passes count 4000.
    tState.SetItemsProcessed(tState.iterations() * static_cast<int64_t>(tGame.Rooms().size()));
    tState.counters["monsters_per_pass"] =
        static_cast<double>(nMonsters) / static_cast<double>(tState.iterations());
    *ptLevel = tLevel;
    for (int32_t nIndex = 0; nIndex < 3; ++nIndex)
    {
        *const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(kClasses[nIndex])) = tSaved[nIndex];
    }
}
BENCHMARK(BM_PopulateEveryRoomOf20x20)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
