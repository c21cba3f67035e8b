// Elemental spells in one frame: 8 players keeping a charged stream (a start
// that renews the charge and fires, then the fire step) and 20 monsters
// breathing fire (goal: within 40 % of the 78 us frame budget); beside it
// the missile dropped ahead of a walking monster against a plain missile
// creation of the same row (goal: within 1.5x).
#include <benchmark/benchmark.h>

#include <vector>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/MISSILES/MissileServices.h"
#include "KaGame/SKILLS/SkillsDoChartInternal.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/SKILLS/SkillsStartChartInternal.h"
#include "KaGame/UNIT/SUnit.h"
#include "support/BundledTables.h"
#include "support/UnitGame.h"

namespace
{

constexpr int32_t kLevel = 5;
constexpr int32_t kStateEndEvent = 12;
constexpr int32_t kPlayers = 8;
constexpr int32_t kMonsters = 20;

struct SWorld
{
    katest::BundledTables tTables;
    katest::UnitGame tGame{3, 3, 8, LEVEL_THORNFIELD};
    std::vector<HUNIT> vCasters;
    std::vector<HUNIT> vBreathers;

    SWorld()
    {
        const HROOM hRoom = tGame.Rooms()[4];
        SGAMEDATA* ptGame = tGame.Game();
        for (int32_t i = 0; i < kPlayers; ++i)
        {
            HUNIT hCaster = Make(hRoom, UNIT_PLAYER, 1, 4 + 4 * i, 6);
            SUnitSetAlignment(hCaster, ALIGNMENT_GOOD, 0);
            StatsSetUnitStat(hCaster, STAT_MAX_MANA, 1000 * 256, 0);
            StatsSetUnitStat(hCaster, STAT_MANA, 1000 * 256, 0);
            Arm(hCaster, SKILL_CRACKLE_STREAM, UnitGetPosX(hCaster), UnitGetPosY(hCaster) + 12);
            sSrvStFunc11(ptGame, hCaster, SKILL_CRACKLE_STREAM, kLevel);
            vCasters.push_back(hCaster);
        }
        for (int32_t i = 0; i < kMonsters; ++i)
        {
            HUNIT hMonster = Make(hRoom, UNIT_MONSTER, MONSTER_THRALL, 4 + 3 * (i % 10), 16 + 4 * (i / 10));
            Arm(hMonster, SKILL_SEARING_BREATH, UnitGetPosX(hMonster), UnitGetPosY(hMonster) - 8);
            sSrvStFunc53(ptGame, hMonster, SKILL_SEARING_BREATH, kLevel);
            vBreathers.push_back(hMonster);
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

    static void Arm(HUNIT hUnit, int32_t nSkill, int32_t nX, int32_t nY)
    {
        SkillsSetLevel(hUnit, nSkill, kLevel, 0, __FILE__, __LINE__);
        UnitSetUsedSkill(hUnit, SkillsGetSkillByIdAndOwner(hUnit, nSkill, SKILLS_OWN_SKILL));
        PathSetTargetPos(hUnit->hPath, nX, nY);
    }
};

void BM_SpellFrame(benchmark::State& tState)
{
    SWorld tWorld;
    SGAMEDATA* ptGame = tWorld.tGame.Game();
    for (auto _ : tState)
    {
        for (HUNIT hCaster : tWorld.vCasters)
        {
            sSrvStFunc11(ptGame, hCaster, SKILL_CRACKLE_STREAM, kLevel);
            sSrvDoFunc019(ptGame, hCaster, SKILL_CRACKLE_STREAM, kLevel);
        }
        for (HUNIT hMonster : tWorld.vBreathers)
        {
            sSrvDoFunc095(ptGame, hMonster, SKILL_SEARING_BREATH, kLevel);
        }
        tState.PauseTiming();
        MissileFreeAll(ptGame);
        // The next frame: the events a real frame would run are dropped, and
        // the breaths are started again so that they go on.
        ptGame->dwFrame += 2; // the start and the fire step each delay the mode by one
        for (HUNIT hCaster : tWorld.vCasters)
        {
            EventRemoveUnitEvents(ptGame, hCaster, kStateEndEvent, 0);
            EventRemoveUnitEvents(ptGame, hCaster, UNIT_EVENT_FRAME_MARK, 0);
            EventRemoveUnitEvents(ptGame, hCaster, UNIT_EVENT_MODE_END, 0);
            // As if the cast mode had begun this frame.
            hCaster->nModeStartFrame = ptGame->dwFrame;
        }
        for (HUNIT hMonster : tWorld.vBreathers)
        {
            sSrvStFunc53(ptGame, hMonster, SKILL_SEARING_BREATH, kLevel);
        }
        tState.ResumeTiming();
    }
}
BENCHMARK(BM_SpellFrame)->Unit(benchmark::kMicrosecond);

// The missile ahead of 20 walking monsters.
void BM_MissileAhead(benchmark::State& tState)
{
    SWorld tWorld;
    SGAMEDATA* ptGame = tWorld.tGame.Game();
    for (HUNIT hMonster : tWorld.vBreathers)
    {
        hMonster->hPath->dwFlags |= PATH_MOVED_MASK;
    }
    for (auto _ : tState)
    {
        for (HUNIT hMonster : tWorld.vBreathers)
        {
            benchmark::DoNotOptimize(SkillsCreateMissileAhead(ptGame, hMonster));
        }
        tState.PauseTiming();
        MissileFreeAll(ptGame);
        tState.ResumeTiming();
    }
}
BENCHMARK(BM_MissileAhead)->Unit(benchmark::kMicrosecond);

// The same row made by a plain request from the same monsters.
void BM_MissileCreatePlain(benchmark::State& tState)
{
    SWorld tWorld;
    SGAMEDATA* ptGame = tWorld.tGame.Game();
    for (auto _ : tState)
    {
        for (HUNIT hMonster : tWorld.vBreathers)
        {
            SMISSILEPARAM tParam{};
            tParam.dwFlags = MISSILEPARAM_STARTPOS | MISSILEPARAM_TARGETPOS;
            tParam.hOwner = hMonster;
            tParam.nMissile = MISSILE_SEARING_TRAIL;
            tParam.nX = UnitGetPosX(hMonster) + 1;
            tParam.nY = UnitGetPosY(hMonster);
            tParam.nTargetX = tParam.nX + 2;
            tParam.nTargetY = tParam.nY;
            tParam.nSkill = SKILL_SEARING_BREATH;
            tParam.nSkillLevel = kLevel;
            benchmark::DoNotOptimize(MissileCreate(ptGame, &tParam));
        }
        tState.PauseTiming();
        MissileFreeAll(ptGame);
        tState.ResumeTiming();
    }
}
BENCHMARK(BM_MissileCreatePlain)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
