// The modifier fan-out of one missile: a boss with nine modifiers (the
// element roll and the side shots among them) creates a missile, which
// raises the missile event for every slot.
#include <benchmark/benchmark.h>

#include <vector>

#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "support/BundledTables.h"
#include "support/UnitGame.h"

namespace
{

constexpr int32_t kMonsterClass = 2;
constexpr int32_t kMissileClass = 0;

void BM_MissileEventOfANineModifierBoss(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    katest::UnitGame tGame(3, 1, 8, 2);
    SGAMEDATA* ptGame = tGame.Game();
    const HROOM hRoom = tGame.Rooms()[0];
    HUNIT hBoss = SUnitAllocUnit(UNIT_MONSTER, kMonsterClass, hRoom->tCoords.nX + 4, hRoom->tCoords.nY + 4,
                                 ptGame, hRoom, SUNIT_ALLOC_PLACE, 1, 0);
    HUNIT hMissile = SUnitAllocUnit(UNIT_MISSILE, kMissileClass, hRoom->tCoords.nX + 8, hRoom->tCoords.nY + 4,
                                    ptGame, hRoom, SUNIT_ALLOC_PLACE, 1, 0);
    if (hBoss == nullptr || hMissile == nullptr)
    {
        tState.SkipWithError("units not placed");
        return;
    }
    StatsAllocUnitList(hBoss, 0, nullptr, nullptr);
    if (hMissile->ptStatList == nullptr)
    {
        StatsAllocUnitList(hMissile, 0, nullptr, nullptr);
    }
    StatsSetUnitStat(hBoss, 12, 30, 0);
    SMONSTERDATA* ptData = hBoss->uTypeData.ptMonsterData;
    ptData->wFlags |= MONFLAG_UNIQUE | MONFLAG_COUNTED_BOSS;
    const uint8_t abIds[NUM_MONSTER_MODIFIERS] = {1, 5, 8, 27, 29, 19, 9, 16, 30};
    std::copy(std::begin(abIds), std::end(abIds), ptData->abModifierIds);
    for (auto _ : tState)
    {
        MonUniqueOnMissile(ptGame, hBoss, hMissile);
    }
}
BENCHMARK(BM_MissileEventOfANineModifierBoss)->Unit(benchmark::kNanosecond);

} // namespace

BENCHMARK_MAIN();
