// One frame of 100 missiles whose rows run a mix of do handlers (trail,
// homing, rotating emitter, spiral, damage aura, wander), one in ten of them
// also hitting a monster through its hit and damage handlers. Budget: under
// 25 % of one game frame (78 us), so under 19.5 us for the frame. The
// missiles and what they spawned are made afresh between frames, outside
// the timing.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Missiles.h"
#include "KaCommon/MISSILES/Missile.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SrvMonitor.h"
#include "KaGame/MISSILES/MissileServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "support/BundledTables.h"
#include "support/ScopedRow.h"
#include "support/UnitGame.h"

namespace
{

constexpr int kMissiles = 100;
constexpr int kHitEvery = 10;
constexpr int32_t kSpawned = 5; // the row the handlers spawn: plain flight
constexpr std::array<int16_t, 5> kDoSlots = {2, 7, 15, 16, 35};

std::vector<HUNIT> sMissiles(SGAMEDATA* ptGame)
{
    std::vector<HUNIT> vMissiles;
    for (SUNIT* ptBucket : ptGame->ptUnitLists[UNITKIND_MISSILE])
    {
        for (SUNIT* ptUnit = ptBucket; ptUnit != nullptr; ptUnit = ptUnit->ptGameListNext)
        {
            vMissiles.push_back(ptUnit);
        }
    }
    return vMissiles;
}

HUNIT sMonster(SGAMEDATA* ptGame, HROOM hRoom, int32_t nDX, int32_t nDY)
{
    HUNIT hUnit =
        SUnitAllocUnit(UNIT_MONSTER, MONSTER_THRALL, hRoom->tCoords.nX + nDX, hRoom->tCoords.nY + nDY, ptGame,
                       hRoom, SUNIT_ALLOC_PLACE, MONMODE_NEUTRAL, 0);
    StatsAllocUnitList(hUnit, 0, nullptr, nullptr);
    StatsSetUnitStat(hUnit, STAT_MAX_LIFE, 1000000 * 256, 0);
    StatsSetUnitStat(hUnit, STAT_LIFE, 1000000 * 256, 0);
    SUnitSetAlignment(hUnit, 2, 0);
    hUnit->dwFlags |= UNITFLAG_FINDCLASSA | UNITFLAG_FINDCLASSB;
    return hUnit;
}

void BM_MissileHandlersOneFrame(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    katest::UnitGame tGame(3, 3, 8, LEVEL_THORNFIELD);
    SGAMEDATA* ptGame = tGame.Game();
    std::vector<std::unique_ptr<katest::ScopedRow<SMISSILESTATS>>> vRows;
    vRows.reserve(kDoSlots.size() + 1);
    for (size_t i = 0; i <= kDoSlots.size(); ++i)
    {
        vRows.push_back(std::make_unique<katest::ScopedRow<SMISSILESTATS>>(
            const_cast<SMISSILESTATS*>(DataTablesGetMissileStats(static_cast<int32_t>(i)))));
        SMISSILESTATS& tRow = **vRows.back();
        const bool bSpawned = static_cast<int32_t>(i) == kSpawned;
        tRow.dwFlags = 0;
        tRow.nSrvDoFunc = bSpawned ? int16_t{1} : kDoSlots[i];
        tRow.nSrvHitFunc = bSpawned ? int16_t{0} : int16_t{44};
        tRow.nSrvDmgFunc = bSpawned ? int16_t{0} : int16_t{14};
        tRow.nRange = bSpawned ? int16_t{10} : int16_t{200};
        tRow.nVel = 10;
        tRow.nCollideType = 3;
        tRow.nCollideKill = 0;
        tRow.nToHit = 0;
        tRow.nSubLoop = 0;
        for (int32_t& nParam : tRow.nParam)
        {
            nParam = 4;
        }
        tRow.nSHitPar[0] = 4;
        tRow.nDParam[0] = 1;
        tRow.nDParam[1] = 20;
        tRow.nSubMissile[0] = kSpawned;
        tRow.nHitSubMissile[0] = -1;
    }
    const HROOM hRoom = tGame.Rooms()[4];
    HUNIT hOwner = sMonster(ptGame, hRoom, 4, 4);
    HUNIT hTarget = sMonster(ptGame, hRoom, 20, 20);
    int64_t nMissiles = 0;
    for (auto _ : tState)
    {
        tState.PauseTiming();
        MissileFreeAll(ptGame);
        for (int n = 0; n < kMissiles; ++n)
        {
            SMISSILEPARAM tParam{};
            tParam.dwFlags = MISSILEPARAM_TARGETOFFSET;
            tParam.hOwner = hOwner;
            tParam.hSource = hOwner;
            tParam.hTarget = hTarget;
            tParam.nMissile = n % static_cast<int>(kDoSlots.size());
            tParam.nTargetX = 30 - n % 61;
            tParam.nTargetY = 20 - n % 41;
            tParam.nSkillLevel = 2;
            HUNIT hMissile = MissileCreate(ptGame, &tParam);
            // Homing on, the spiral's first offset (16, 0), the wander's
            // step (2, 3); the frames flown differ, so that the periodic
            // handlers act on a share of the frames only.
            const int16_t nSlot = kDoSlots[static_cast<size_t>(tParam.nMissile)];
            MissileSetParam(hMissile, nSlot == 7 ? 0x1 : nSlot == 16 ? 16 : n);
            MissileSetCounter(hMissile, nSlot == 35 ? 0x00030002 : 0);
            MissileSetCurrentFrame(hMissile, MissileGetTotalFrames(hMissile) - n % 4);
        }
        const std::vector<HUNIT> vMissiles = sMissiles(ptGame);
        ++ptGame->dwFrame;
        tState.ResumeTiming();
        int nIndex = 0;
        for (HUNIT hMissile : vMissiles)
        {
            if (++nIndex % kHitEvery == 0)
            {
                MissModeHit(ptGame, hMissile, hTarget, 0);
            }
            MissModeDoFrame(ptGame, hMissile, 0);
        }
        nMissiles += static_cast<int64_t>(vMissiles.size());
    }
    tState.SetItemsProcessed(nMissiles);
    MissileFreeAll(ptGame);
}
BENCHMARK(BM_MissileHandlersOneFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
