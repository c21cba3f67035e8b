// Skill areas: the radius walk over a 3 x 3 room game holding 200 units
// (radius 10 and 30) beside a flat scan of the same units with the same
// distance and filter test (goal: the walk within 3x of the scan), and one
// area-damage cast on 50 monsters (goal: within 10 % of the 78 us frame).
#include <benchmark/benchmark.h>

#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "support/BundledTables.h"
#include "support/UnitGame.h"

namespace
{

// Shared by the walk and the flat scan, so that both put the same question to each unit.
constexpr uint32_t kFilter = 0x3;

struct SAREA
{
    // The tables come before the game, as members are built in this order and destroyed in
    // reverse.
    katest::BundledTables tTables;
    katest::UnitGame tGame{3, 3, 8, LEVEL_THORNFIELD};
    HUNIT hCaster = nullptr;
    std::vector<HUNIT> vUnits;

    explicit SAREA(int nUnits)
    {
        const std::vector<HROOM>& vRooms = tGame.Rooms();
        // Index 4 is the middle of the 3 x 3 rooms, whether they are listed by row or by column,
        // so the radius can reach out on all sides.
        const HROOM hCentre = vRooms[4];
        hCaster = Make(hCentre, UNIT_PLAYER, 0, 20, 20);
        for (int i = 0; i < nUnits; ++i)
        {
            // Units are dealt to the nine rooms in turn, and i / 9 is the spot within the room, 12
            // to a row and 3 subtiles apart. Unit 130 lands in room 4 at spot 14, offset 8, 5.
            // With 200 units the offsets stay within 35 across and 5 down.
            const HROOM hRoom = vRooms[static_cast<size_t>(i) % vRooms.size()];
            vUnits.push_back(
                Make(hRoom, UNIT_MONSTER, MONSTER_THRALL, 2 + 3 * (i / 9 % 12), 2 + 3 * (i / 9 / 12)));
        }
    }
    HUNIT Make(HROOM hRoom, int32_t eType, int32_t nClass, int32_t nDX, int32_t nDY)
    {
        HUNIT hUnit = SUnitAllocUnit(eType, nClass, hRoom->tCoords.nX + nDX, hRoom->tCoords.nY + nDY,
                                     tGame.Game(), hRoom, SUNIT_ALLOC_PLACE, katest::StandingMode(eType), 0);
        // A list is added only where the allocation left none, so an existing one is not replaced.
        if (hUnit->ptStatList == nullptr)
        {
            StatsAllocUnitList(hUnit, 0, nullptr, nullptr);
        }
        return hUnit;
    }
};

// Does no work of its own, so the time measured is that of the walk and its filter.
int32_t sCount(SSKILLRADIUSCONTEXT*, HUNIT)
{
    return 1;
}

void BM_RadiusWalk(benchmark::State& tState)
{
    SAREA tArea(200);
    const auto nRadius = static_cast<int32_t>(tState.range(0));
    for (auto _ : tState)
    {
        SkillsForEachUnitInRadius(tArea.tGame.Game(), tArea.hCaster, 0, 0, nRadius, kFilter, sCount, nullptr,
                                  0, __FILE__, __LINE__);
    }
}
BENCHMARK(BM_RadiusWalk)->Arg(10)->Arg(30);

void BM_FlatScan(benchmark::State& tState)
{
    SAREA tArea(200);
    // Held in 64 bits, so the square below is computed in 64 bits as well.
    const auto nRadius = static_cast<int64_t>(tState.range(0));
    const int32_t nX = UnitGetPosX(tArea.hCaster);
    const int32_t nY = UnitGetPosY(tArea.hCaster);
    for (auto _ : tState)
    {
        int32_t nCount = 0;
        for (HUNIT hUnit : tArea.vUnits)
        {
            // Squares are compared, which spares a root: at radius 10, a unit 6 across and 8 down
            // gives 100 and still counts. The filter is asked only about units that pass the
            // distance test.
            if (PathDistanceSquared(nX, nY, UnitGetPosX(hUnit), UnitGetPosY(hUnit)) <= nRadius * nRadius &&
                SkillsTestTargetFilter(tArea.hCaster, hUnit, kFilter))
            {
                ++nCount;
            }
        }
        // Without a use of the count the compiler could drop the whole scan.
        benchmark::DoNotOptimize(nCount);
    }
}
BENCHMARK(BM_FlatScan)->Arg(10)->Arg(30);

void BM_AreaDamageCast(benchmark::State& tState)
{
    katest::BundledTables tTables;
    katest::UnitGame tGame(3, 3, 8, LEVEL_THORNFIELD);
    const HROOM hRoom = tGame.Rooms()[4];
    // Captures the game and the room by reference, so it can be used only while both are in scope.
    auto fnMake = [&](int32_t eType, int32_t nClass, int32_t nDX, int32_t nDY)
    {
        HUNIT hUnit = SUnitAllocUnit(eType, nClass, hRoom->tCoords.nX + nDX, hRoom->tCoords.nY + nDY,
                                     tGame.Game(), hRoom, SUNIT_ALLOC_PLACE, katest::StandingMode(eType), 0);
        if (hUnit->ptStatList == nullptr)
        {
            StatsAllocUnitList(hUnit, 0, nullptr, nullptr);
        }
        return hUnit;
    };
    HUNIT hCaster = fnMake(UNIT_PLAYER, 0, 20, 20);
    SUnitSetAlignment(hCaster, ALIGNMENT_GOOD, 0);
    std::vector<HUNIT> vFoes;
    for (int i = 0; i < 50; ++i)
    {
        // Ten foes to a row and five rows, at offsets 6 to 33 across and 8 to 20 down. The
        // farthest from the caster at 20, 20 is 14 across and 12 down, a squared distance of 340
        // against 900 for the 30 given to the cast.
        HUNIT hFoe = fnMake(UNIT_MONSTER, MONSTER_THRALL, 6 + 3 * (i % 10), 8 + 3 * (i / 10));
        SUnitSetAlignment(hFoe, ALIGNMENT_EVIL, 0);
        hFoe->dwFlags |= 0x4 | 0x8;
        vFoes.push_back(hFoe);
    }
    for (auto _ : tState)
    {
        // Life is refilled outside the timing, so each cast meets the same 50 living foes. The
        // amount is 100,000 times the 256 of physical damage set below.
        tState.PauseTiming();
        for (HUNIT hFoe : vFoes)
        {
            StatsSetUnitStat(hFoe, STAT_LIFE, 100000 * 256, 0);
        }
        tState.ResumeTiming();
        // Built afresh for each cast, because it is handed over by pointer and a changed record
        // must not carry into the next pass. The braces zero the fields not set here.
        SDAMAGE tDamage{};
        tDamage.wResultFlags = 0x1;
        tDamage.nPhysical = 256;
        SkillsAreaDamage(tGame.Game(), hCaster, 0, 0, 30, &tDamage, 0);
    }
}
BENCHMARK(BM_AreaDamageCast)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
