// Opening containers: a chest of the deepest tier whose treasure class drops
// six items, and the cascade chest's fallback (up to ten magic wishes, the
// fill-up drops, gold and potions).
#include <benchmark/benchmark.h>

#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/Objects.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/TreasureClasses.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "support/BundledTables.h"
#include "support/UnitGame.h"

namespace
{

// Runs one opening per iteration; objects and items are freed untimed.
void RunChest(benchmark::State& tState, int32_t nClass, int32_t nPicks)
{
    const katest::BundledTables tTables;
    // The act's last level: tier 2.
    katest::UnitGame tGame(3, 3, 8, LEVEL_MOSS_GROTTO);
    SGAMEDATA* ptGame = tGame.Game();
    const HROOM hRoom = tGame.Rooms()[4];
    // A reference into the shared table: the edits below act on the row that the game code reads,
    // which is why a copy is kept to put back at the end.
    SOBJECTDATA& tRow = sgtObjectDataTable.ptRows[nClass];
    const SOBJECTDATA tSavedRow = tRow;
    tRow.nInitFn = 0;
    tRow.nOperateFn = 4;
    tRow.nPreOperate = 0;
    tRow.nMode[OBJECTMODE_OPERATING] = 1;
    STREASURECLASSEX* ptClass =
        DataTablesGetChestTreasureClass(0, 0, ObjModeChestTier(ptGame, LEVEL_MOSS_GROTTO));
    // The copy keeps the pointer to the real entries. They are not edited themselves, so restoring
    // the struct is enough to bring them back.
    const STREASURECLASSEX tSavedClass = *ptClass;
    STREASURECLASSITEM tEntry{};
    tEntry.nIndex = static_cast<int16_t>(DataTablesGetItemIndexByCode(KaCode("hax ")));
    // tEntry lives on this function's stack, so the class has to be restored before the return, or
    // the table would be left pointing at a dead local.
    ptClass->ptEntries = &tEntry;
    ptClass->nItems = 1;
    ptClass->nProb = ptClass->nProbClassic = 1;
    // With one entry and no weight for an empty drop, nPicks alone sets how much the class yields.
    ptClass->nNoDrop = 0;
    ptClass->nPicks = nPicks;
    int64_t nItems = 0;
    int64_t nOpened = 0;
    for (auto _ : tState)
    {
        tState.PauseTiming();
        if (nClass == OBJECT_ASH_SPAWN_POINT)
        {
            // The cascade draw lands in the fallback.
            SSEED& tSeed = ObjRgnGetRoot(ptGame)->tSeed;
            // Each round tries the next draw on a copy and advances the real seed only if that
            // draw is below 54. With draws of 12, 53 and 70 ahead, the first two are used up and
            // 70 is left as the next one.
            for (SSEED tPeek = tSeed; SeedNextRandom(&tPeek) % 100 < 54; tPeek = tSeed)
            {
                SeedNextRandom(&tSeed);
            }
        }
        HUNIT hChest = SUnitAllocUnit(UNIT_OBJECT, nClass, hRoom->tCoords.nX + 10, hRoom->tCoords.nY + 10,
                                      ptGame, hRoom, SUNIT_ALLOC_PLACE, OBJECTMODE_NEUTRAL, 0);
        SUnitSetSpecialFlags(hChest, nClass == OBJECT_GUARDED_CHEST ? 1 : 0);
        tState.ResumeTiming();
        int32_t nResult = 0;
        ObjModeOperate(ptGame, nullptr, UNIT_OBJECT, hChest->dwUnitId, &nResult);
        tState.PauseTiming();
        // An object still in its neutral mode was not opened, so the "opened" counter shows 1 only
        // if every operation took effect.
        nOpened += hChest->nMode != OBJECTMODE_NEUTRAL ? 1 : 0;
        // Drops may land outside the chest's own room, so the lists of all rooms are searched.
        for (const HROOM hEach : tGame.Rooms())
        {
            for (HUNIT hUnit = hEach->ptUnitFirst; hUnit != nullptr; hUnit = hUnit->ptRoomNext)
            {
                nItems += UnitGetType(hUnit) == UNIT_ITEM ? 1 : 0;
            }
        }
        // Must follow the count. It also gives the next iteration an unopened chest and keeps old
        // drops from being counted again.
        ObjectFreeAll(ptGame);
        ITEMSFreeAll(ptGame);
        tState.ResumeTiming();
    }
    // Divided as doubles to keep fractions: 9 items over 2 openings give 4.5.
    tState.counters["items_per_opening"] =
        static_cast<double>(nItems) / static_cast<double>(tState.iterations());
    tState.counters["opened"] = static_cast<double>(nOpened) / static_cast<double>(tState.iterations());
    *ptClass = tSavedClass;
    tRow = tSavedRow;
}

void BM_OpenTier2Chest(benchmark::State& tState)
{
    RunChest(tState, OBJECT_GUARDED_CHEST, 6);
}
BENCHMARK(BM_OpenTier2Chest)->Unit(benchmark::kMicrosecond);

void BM_OpenCascadeChestFallback(benchmark::State& tState)
{
    RunChest(tState, OBJECT_ASH_SPAWN_POINT, 1);
}
BENCHMARK(BM_OpenCascadeChestFallback)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
