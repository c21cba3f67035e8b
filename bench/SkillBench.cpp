// One frame of skill use: 8 players and 50 monsters each run the start and
// do steps of a missile skill (the missiles made are freed outside the
// timing). Budget: the frame within 25 % of the 78 us game frame. A second
// case sets the driver's own cost (a do step of a skill whose do slot holds
// a handler and that fires nothing) beside a direct call of that handler:
// the driver should stay within 2x of it.
#include <benchmark/benchmark.h>

#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/MISSILES/MissileServices.h"
#include "KaGame/SKILLS/SkillsInternal.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "support/BundledTables.h"
#include "support/ScopedRow.h"
#include "support/UnitGame.h"

namespace
{

// Times the server side of skill use at two scales. BM_SkillFrame fills a small world through
// sUnit and runs the start step and then the do step for each unit in turn, with clean-up and
// refills done while the timer is paused. BM_DriverDoStep and BM_DirectHandlerCall reach the same
// tiny sHandler, one through SkillsSrvDo and a replaced chart slot, the other through a function
// pointer, so the gap between them is the driver's own cost.
constexpr int kPlayers = 8;
constexpr int kMonsters = 50;

// Units stand on a grid three apart: index 57 gives column 7 and row 5, so offsets 24 and 18 from
// the room's corner. Indices below 100 get distinct cells. The skill has to be learned before it
// is selected, because the selection looks it up on the unit.
HUNIT sUnit(SGAMEDATA* ptGame, HROOM hRoom, int32_t eType, int32_t nClass, int nIndex)
{
    HUNIT hUnit = SUnitAllocUnit(eType, nClass, hRoom->tCoords.nX + 3 + 3 * (nIndex % 10),
                                 hRoom->tCoords.nY + 3 + 3 * (nIndex / 10 % 10), ptGame, hRoom,
                                 SUNIT_ALLOC_PLACE, katest::StandingMode(eType), 0);
    if (hUnit->ptStatList == nullptr)
    {
        StatsAllocUnitList(hUnit, 0, nullptr, nullptr);
    }
    SkillsSetLevel(hUnit, SKILL_CINDER_SHOT, 1, 0, __FILE__, __LINE__);
    UnitSetUsedSkill(hUnit, SkillsGetSkillByIdAndOwner(hUnit, SKILL_CINDER_SHOT, SKILLS_OWN_SKILL));
    PathSetTargetPos(hUnit->hPath, UnitGetPosX(hUnit) + 6, UnitGetPosY(hUnit) + 4);
    return hUnit;
}

void BM_SkillFrame(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    katest::UnitGame tGame(3, 3, 8, LEVEL_THORNFIELD);
    SGAMEDATA* ptGame = tGame.Game();
    std::vector<HUNIT> vUnits;
    const std::vector<HROOM>& vRooms = tGame.Rooms();
    for (int i = 0; i < kPlayers + kMonsters; ++i)
    {
        const bool bPlayer = i < kPlayers;
        vUnits.push_back(sUnit(ptGame, vRooms[static_cast<size_t>(i) % vRooms.size()],
                               bPlayer ? UNIT_PLAYER : UNIT_MONSTER, bPlayer ? 0 : MONSTER_THRALL, i));
    }
    for (auto _ : tState)
    {
        tState.PauseTiming();
        // Runs with the timer stopped: the previous pass's missiles go and mana returns to 256000,
        // so neither builds up or runs down over the passes.
        MissileFreeAll(ptGame);
        for (HUNIT hUnit : vUnits)
        {
            StatsSetUnitStat(hUnit, STAT_MANA, 1000 * 256, 0);
        }
        tState.ResumeTiming();
        for (HUNIT hUnit : vUnits)
        {
            SkillsStartUnitSkill(ptGame, hUnit);
            SkillsDoUnitSkill(ptGame, hUnit);
        }
    }
    // One item is one unit's start and do pair, 58 for each pass.
    tState.SetItemsProcessed(tState.iterations() * (kPlayers + kMonsters));
    // The loop frees at its head, so the last pass's missiles are still there to free.
    MissileFreeAll(ptGame);
}
BENCHMARK(BM_SkillFrame)->Unit(benchmark::kMicrosecond);

int32_t sHandler(SGAMEDATA*, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    benchmark::DoNotOptimize(hUnit);
    return nSkill + nLevel > 0 ? 1 : 0;
}

constexpr int32_t kSlot = 190;

void BM_DriverDoStep(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    katest::UnitGame tGame(1, 1, 8, LEVEL_THORNFIELD);
    SGAMEDATA* ptGame = tGame.Game();
    HUNIT hMonster = sUnit(ptGame, tGame.Rooms()[0], UNIT_MONSTER, MONSTER_THRALL, 0);
    katest::ScopedRow<SSKILLSTATS> tRow(const_cast<SSKILLSTATS*>(DataTablesGetSkillStats(SKILL_CINDER_SHOT)));
    tRow->nSrvMissile = -1;
    tRow->nSrvDoFunc = kSlot;
    tRow->nDelay = -1;
    // The test handler goes into a copy, which leaves the global chart as it is. Being static, the
    // copy outlives this call.
    static SKILLDOCHART stChart = sgSkillSrvDoFuncTable;
    stChart[kSlot] = sHandler;
    SkillsSetDoChart(&stChart);
    for (auto _ : tState)
    {
        benchmark::DoNotOptimize(SkillsSrvDo(ptGame, hMonster, SKILL_CINDER_SHOT, 1, 1, 0, 0));
    }
    SkillsSetDoChart(nullptr);
}
BENCHMARK(BM_DriverDoStep);

void BM_DirectHandlerCall(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    katest::UnitGame tGame(1, 1, 8, LEVEL_THORNFIELD);
    SGAMEDATA* ptGame = tGame.Game();
    HUNIT hMonster = sUnit(ptGame, tGame.Rooms()[0], UNIT_MONSTER, MONSTER_THRALL, 0);
    PTSKILLDOFUNC pfnHandler = sHandler;
    // Hides the pointer's value from the optimizer, which could otherwise inline sHandler and
    // leave no call to time.
    benchmark::DoNotOptimize(pfnHandler);
    for (auto _ : tState)
    {
        benchmark::DoNotOptimize(pfnHandler(ptGame, hMonster, SKILL_CINDER_SHOT, 1));
    }
}
BENCHMARK(BM_DirectHandlerCall);

} // namespace

BENCHMARK_MAIN();
