// Class skills in one frame: 8 players each firing a fan of 20 arrows and 8
// releasing 3 charges (a scatter, a ring and an attack around them) among 50
// monsters (goal: within half of the 78 us frame budget); beside it the
// missile creations alone for the same count of missiles (goal: the class
// skills within 2x of them).
#include <benchmark/benchmark.h>

#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SrvMonitor.h"
#include "KaGame/MISSILES/MissileServices.h"
#include "KaGame/SKILLS/SkillsDoChartInternal.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "support/BundledTables.h"
#include "support/UnitGame.h"

namespace
{

// Measures two class skills against the bare cost of making missiles. Both benchmarks build the
// same SWorld, whose constructor places monsters, archers and fighters in one room.
// BM_ClassSkillFrame charges the fighters off the clock, then times the archers' fans followed by
// the fighters' releases; BM_MissileCreateAlone times only direct MissileCreate calls for the
// archers. Both free the missiles with the timer paused, so no pass inherits those of an earlier
// one.
constexpr int32_t kFanLevel = 18; // 20 arrows
constexpr int32_t kPlayers = 8;
constexpr int32_t kMonsters = 50;

// Member order matters: the tables are built before the game and destroyed after it. The
// constructor makes the monsters first because the fighters take their targets from vMonsters.
struct SWorld
{
    katest::BundledTables tTables;
    katest::UnitGame tGame{3, 3, 8, LEVEL_THORNFIELD};
    std::vector<HUNIT> vArchers;
    std::vector<HUNIT> vFighters;
    std::vector<HUNIT> vMonsters;

    SWorld()
    {
        const HROOM hRoom = tGame.Rooms()[4];
        for (int32_t i = 0; i < kMonsters; ++i)
        {
            // Ten columns by five rows, three apart: monster 7 stands at offset 25, 14 and monster
            // 49 at 31, 26.
            HUNIT hMonster = Make(hRoom, UNIT_MONSTER, MONSTER_THRALL, 4 + 3 * (i % 10), 14 + 3 * (i / 10));
            hMonster->dwFlags |= 0x2 | 0x4 | 0x8;
            SUnitSetAlignment(hMonster, 0, 0);
            // Life is not refilled between passes, so it starts at 256,000,000, which still fits a
            // signed 32-bit value and leaves room for the damage of many passes.
            StatsSetUnitStat(hMonster, STAT_MAX_LIFE, 1000000 * 256, 0);
            StatsSetUnitStat(hMonster, STAT_LIFE, 1000000 * 256, 0);
            vMonsters.push_back(hMonster);
        }
        for (int32_t i = 0; i < kPlayers; ++i)
        {
            HUNIT hArcher = Make(hRoom, UNIT_PLAYER, 0, 4 + 4 * i, 6);
            SkillsSetLevel(hArcher, SKILL_FORKED_LOOSE, kFanLevel, 0, __FILE__, __LINE__);
            PathSetTargetPos(hArcher->hPath, UnitGetPosX(hArcher), UnitGetPosY(hArcher) + 12);
            vArchers.push_back(hArcher);
            // Each fighter stands next to a monster of the first row.
            HUNIT hFighter = Make(hRoom, UNIT_PLAYER, 6, 4 + 3 * i, 12);
            SUnitSetAlignment(hFighter, ALIGNMENT_GOOD, 0);
            SkillsSetLevel(hFighter, SKILL_FROST_JAB, 5, 0, __FILE__, __LINE__);
            UnitSetTargetUnit(hFighter, vMonsters[static_cast<size_t>(i)]);
            vFighters.push_back(hFighter);
        }
    }

    HUNIT Make(HROOM hRoom, int32_t eType, int32_t nClass, int32_t nDX, int32_t nDY)
    {
        HUNIT hUnit = SUnitAllocUnit(eType, nClass, hRoom->tCoords.nX + nDX, hRoom->tCoords.nY + nDY,
                                     tGame.Game(), hRoom, SUNIT_ALLOC_PLACE, katest::StandingMode(eType), 0);
        if (hUnit->ptStatList == nullptr)
        {
            StatsAllocUnitList(hUnit, 0, nullptr, nullptr);
        }
        return hUnit;
    }

    // Three charges of the release skill on the fighter.
    void Charge(HUNIT hFighter)
    {
        const SSKILLSTATS* ptRow = DataTablesGetSkillStats(SKILL_FROST_JAB);
        // The list names the fighter itself as its source. State, charge count, skill and level
        // are filled in before the list is attached, and the state is switched on last. State and
        // count stat come from the skill's row, so a change there carries over; level 5 matches
        // what the constructor taught.
        SSTATLIST* ptList = StatsAllocList(tGame.Game()->hMemPool, 0, 0, UNIT_PLAYER, UnitGetId(hFighter));
        StatsSetListState(ptList, ptRow->nAuraState);
        StatsSetListStat(ptList, ptRow->nAuraStat[0], 3, 0);
        StatsSetListStat(ptList, STAT_STATE_SKILL_ID, SKILL_FROST_JAB, 0);
        StatsSetListStat(ptList, STAT_STATE_SKILL_LEVEL, 5, 0);
        StatsAttachList(hFighter, ptList, 1);
        StatsSetState(hFighter, ptRow->nAuraState, 1);
    }

    int32_t Missiles()
    {
        int32_t nCount = 0;
        // Follows each bucket's chain to its null end, so an empty bucket adds nothing. The result
        // covers the missiles present at the call, so count before freeing.
        for (SUNIT* ptBucket : tGame.Game()->ptUnitLists[UNITKIND_MISSILE])
        {
            for (SUNIT* ptUnit = ptBucket; ptUnit != nullptr; ptUnit = ptUnit->ptGameListNext)
            {
                ++nCount;
            }
        }
        return nCount;
    }
};

void BM_ClassSkillFrame(benchmark::State& tState)
{
    SWorld tWorld;
    SGAMEDATA* ptGame = tWorld.tGame.Game();
    int64_t nMissiles = 0;
    for (auto _ : tState)
    {
        tState.PauseTiming();
        for (HUNIT hFighter : tWorld.vFighters)
        {
            tWorld.Charge(hFighter);
        }
        tState.ResumeTiming();
        for (HUNIT hArcher : tWorld.vArchers)
        {
            sSrvDoFunc008(ptGame, hArcher, SKILL_FORKED_LOOSE, kFanLevel);
        }
        for (HUNIT hFighter : tWorld.vFighters)
        {
            // A new zeroed record for each fighter keeps anything one release writes into it from
            // reaching the next.
            SDAMAGE tHit{};
            tHit.wResultFlags = 0x1;
            SkillsReleaseProgressiveCharges(ptGame, hFighter, &tHit);
        }
        tState.PauseTiming();
        // Adds up over all passes; kAvgIterations then divides by the pass count. The fans alone
        // should account for 8 x 20 = 160 of the reported average.
        nMissiles += tWorld.Missiles();
        MissileFreeAll(ptGame);
        tState.ResumeTiming();
    }
    tState.counters["missiles"] =
        benchmark::Counter(static_cast<double>(nMissiles), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ClassSkillFrame)->Unit(benchmark::kMicrosecond);

// The same count of arrows as the fans make, created one by one.
void BM_MissileCreateAlone(benchmark::State& tState)
{
    SWorld tWorld;
    SGAMEDATA* ptGame = tWorld.tGame.Game();
    // Level 18 gives 20 creations for each archer, 160 in a pass.
    const int32_t nArrows = kFanLevel + 2;
    for (auto _ : tState)
    {
        for (HUNIT hArcher : tWorld.vArchers)
        {
            for (int32_t i = 0; i < nArrows; ++i)
            {
                SMISSILEPARAM tParam{};
                tParam.dwFlags = MISSILEPARAM_TARGETPOS;
                tParam.hOwner = hArcher;
                tParam.hSource = hArcher;
                // Spreads the targets over a row one apart, from 10 left of the archer to 9 right
                // of it, 12 further along y.
                tParam.nTargetX = UnitGetPosX(hArcher) - nArrows / 2 + i;
                tParam.nTargetY = UnitGetPosY(hArcher) + 12;
                tParam.nSkill = SKILL_FORKED_LOOSE;
                tParam.nSkillLevel = kFanLevel;
                MissileCreate(ptGame, &tParam);
            }
        }
        tState.PauseTiming();
        MissileFreeAll(ptGame);
        tState.ResumeTiming();
    }
}
BENCHMARK(BM_MissileCreateAlone)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
