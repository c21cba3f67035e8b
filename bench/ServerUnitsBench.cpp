// Creating, placing and freeing 10,000 monsters spread over a level of 100
// hand-built rooms, and finding units by id among them.
#include <benchmark/benchmark.h>

#include <vector>

#include "KaGame/GAME/Game.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "support/BundledTables.h"
#include "support/UnitGame.h"

namespace
{

constexpr int kMonsters = 10000;

// One monster in each room in turn, at a spot of the room's 40 x 40 subtiles.
void sCreateMonsters(katest::UnitGame& tGame)
{
    const std::vector<HROOM>& vRooms = tGame.Rooms();
    for (int nMonster = 0; nMonster < kMonsters; ++nMonster)
    {
        const HROOM hRoom = vRooms[static_cast<size_t>(nMonster) % vRooms.size()];
        // With 100 rooms each room gets 100 monsters, on spots 0 to 99 in rows of 40. Monster 4250
        // goes to room 50 at spot 42, which is 2 subtiles across and 1 down.
        const int32_t nSpot = nMonster / static_cast<int32_t>(vRooms.size());
        SUnitAllocUnit(UNIT_MONSTER, MONSTER_THRALL, hRoom->tCoords.nX + nSpot % 40,
                       hRoom->tCoords.nY + nSpot / 40, tGame.Game(), hRoom, SUNIT_ALLOC_PLACE,
                       MONMODE_NEUTRAL, 0);
    }
}

void BM_CreatePlaceFree10000Monsters(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    katest::UnitGame tGame(10, 10);
    for (auto _ : tState)
    {
        sCreateMonsters(tGame);
        // Freeing is timed too, and it empties the game so that the next pass does not add to the
        // last one's monsters.
        MonsterFreeAll(tGame.Game());
    }
    tState.SetItemsProcessed(tState.iterations() * kMonsters);
}
BENCHMARK(BM_CreatePlaceFree10000Monsters)->Unit(benchmark::kMillisecond);

void BM_FindAmong10000Monsters(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    katest::UnitGame tGame(10, 10);
    sCreateMonsters(tGame);
    // This takes the counter as the last id handed out: at 10000 the first monster has id 1.
    const uint32_t dwFirst = tGame.Game()->dwNextUnitId[UNIT_MONSTER] - kMonsters + 1;
    uint32_t dwStep = 0;
    for (auto _ : tState)
    {
        // 7919 shares no factor with 10000, so the offsets 0, 7919, 5838 and so on reach each
        // monster once before repeating. The lookups thus jump about instead of following creation
        // order. When the product wraps at 32 bits, the remainder still keeps the id in range.
        const uint32_t dwId = dwFirst + (dwStep * 7919) % kMonsters;
        benchmark::DoNotOptimize(SUnitFindUnit(tGame.Game(), UNIT_MONSTER, dwId));
        ++dwStep;
    }
}
BENCHMARK(BM_FindAmong10000Monsters);

} // namespace

BENCHMARK_MAIN();
