// Shape-change skills in one frame: 8 players in a shape striking with a
// stacking state among 50 monsters, and 8 players whose three pets each leech
// through a queued blow (goal: the frame within 40 % of the 78 us budget);
// beside it one strike in shape against one plain attack (goal: within 1.5x).
#include <benchmark/benchmark.h>

#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/SKILLS/SkillsDoChartInternal.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/SKILLS/SkillsStartChartInternal.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "support/BundledTables.h"
#include "support/UnitGame.h"

namespace
{

// Measures fighting in a changed shape by calling the skill handlers directly instead of going
// through the driver. SWorld sets up the monsters, the shaped players and their pets, and Use
// gives each attacker its skill and target before any handler runs. The three benchmarks then time
// strikes with a stacking state plus pet leeching, a single shaped strike, and a plain attack.
// After each pass NextFrame restores the units with the timer paused, so passes stay comparable.
constexpr int32_t kLevel = 5;
constexpr int32_t kPlayers = 8;
constexpr int32_t kMonsters = 50;
constexpr int32_t kPetsEach = 3;
constexpr int32_t kHuge = 1000000 * 256;

struct SWorld
{
    katest::BundledTables tTables;
    katest::UnitGame tGame{3, 3, 8, LEVEL_THORNFIELD};
    std::vector<HUNIT> vPlayers;
    std::vector<HUNIT> vMonsters;
    std::vector<HUNIT> vPets;

    SWorld()
    {
        const HROOM hRoom = tGame.Rooms()[4];
        SGAMEDATA* ptGame = tGame.Game();
        for (int32_t i = 0; i < kMonsters; ++i)
        {
            // Monsters come first because players and pets pick their targets from this vector by
            // index.
            HUNIT hMonster = Make(hRoom, UNIT_MONSTER, MONSTER_THRALL, 2 + 3 * (i % 10), 14 + 3 * (i / 10));
            hMonster->dwFlags |= 0x2 | 0x4 | 0x8;
            vMonsters.push_back(hMonster);
        }
        for (int32_t i = 0; i < kPlayers; ++i)
        {
            HUNIT hPlayer = Make(hRoom, UNIT_PLAYER, 1, 4 + 4 * i, 10);
            SUnitSetAlignment(hPlayer, ALIGNMENT_GOOD, 0);
            // All three skills are learned up front, since Use can only select a skill that its
            // lookup finds on the unit.
            for (const int32_t nSkill : {SKILL_HOUND_SHAPE, SKILL_QUICKENING_HUNT, SKILL_FROTHING_BITE})
            {
                SkillsSetLevel(hPlayer, nSkill, kLevel, 0, __FILE__, __LINE__);
            }
            // The shape handler runs once here, outside any timing, and the striking skill is
            // selected only afterwards. The shape has no target, hence the null.
            Use(hPlayer, SKILL_HOUND_SHAPE, nullptr);
            sSrvDoFunc116(ptGame, hPlayer, SKILL_HOUND_SHAPE, kLevel);
            Use(hPlayer, SKILL_QUICKENING_HUNT, vMonsters[static_cast<size_t>(i)]);
            vPlayers.push_back(hPlayer);
            for (int32_t n = 0; n < kPetsEach; ++n)
            {
                HUNIT hPet = Make(hRoom, UNIT_MONSTER, MONSTER_THRALL, 4 + 4 * i, 4 + 2 * n);
                SUnitSetAlignment(hPet, ALIGNMENT_GOOD, 0);
                AISetOwner(ptGame, hPet, UnitGetId(hPlayer), UNIT_PLAYER, 0, 0);
                SkillsSetLevel(hPet, SKILL_GNAWING_BITE, kLevel, 0, __FILE__, __LINE__);
                // Targets start after the eight monsters the players strike, so no two attackers
                // share one: player 0's pets take 10 to 12 and player 7's take 31 to 33, within
                // the 50 made.
                Use(hPet, SKILL_GNAWING_BITE, vMonsters[static_cast<size_t>(10 + i * kPetsEach + n)]);
                vPets.push_back(hPet);
            }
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
        StatsSetUnitStat(hUnit, STAT_MAX_LIFE, kHuge, 0);
        StatsSetUnitStat(hUnit, STAT_LIFE, kHuge, 0);
        return hUnit;
    }

    // Selects the skill and the target together; the benchmark loops later read that target back
    // through SUnitGetPathTarget. The skill must already be learned.
    static void Use(HUNIT hUnit, int32_t nSkill, HUNIT hTarget)
    {
        UnitSetUsedSkill(hUnit, SkillsGetSkillByIdAndOwner(hUnit, nSkill, SKILLS_OWN_SKILL));
        UnitSetTargetUnit(hUnit, hTarget);
    }

    // Every unit back at full life, the timed events of the frame dropped.
    void NextFrame()
    {
        SGAMEDATA* ptGame = tGame.Game();
        ptGame->dwFrame += 1;
        // Lists pointers, so the vectors are not copied. Pets are included because they have life
        // and events of their own to reset. States are not removed here, so a benchmark that needs
        // them gone does it itself.
        for (const std::vector<HUNIT>* pvUnits : {&vPlayers, &vMonsters, &vPets})
        {
            for (HUNIT hUnit : *pvUnits)
            {
                StatsSetUnitStat(hUnit, STAT_LIFE, kHuge, 0);
                EventFreeUnitEvents(ptGame, hUnit);
            }
        }
    }
};

void BM_ShapeFrame(benchmark::State& tState)
{
    SWorld tWorld;
    SGAMEDATA* ptGame = tWorld.tGame.Game();
    for (auto _ : tState)
    {
        for (HUNIT hPlayer : tWorld.vPlayers)
        {
            // The start handler comes before the do handler, as in a real use of the skill.
            sSrvStFunc56(ptGame, hPlayer, SKILL_QUICKENING_HUNT, kLevel);
            sSrvDoFunc120(ptGame, hPlayer, SKILL_QUICKENING_HUNT, kLevel);
        }
        for (HUNIT hPet : tWorld.vPets)
        {
            SDAMAGE tDamage{};
            tDamage.wResultFlags = 0x1;
            tDamage.nPhysical = 40 * 256;
            // The blow has to be queued before the leech handler runs, since that handler works
            // through it. Its physical damage is 40 x 256 = 10240.
            SUnitDmgQueueHit(ptGame, hPet, SUnitGetPathTarget(ptGame, hPet), &tDamage, 128);
            sSrvDoFunc127(ptGame, hPet, SKILL_GNAWING_BITE, kLevel);
        }
        tState.PauseTiming();
        tWorld.NextFrame();
        tState.ResumeTiming();
    }
}
BENCHMARK(BM_ShapeFrame)->Unit(benchmark::kMicrosecond);

// One strike in shape (the start's roll, then the plain hit, the target's
// state and the elemental hit) by each of the 8 players.
void BM_ShapeStrike(benchmark::State& tState)
{
    SWorld tWorld;
    SGAMEDATA* ptGame = tWorld.tGame.Game();
    for (HUNIT hPlayer : tWorld.vPlayers)
    {
        // The target is read before Use sets it again, so each player keeps the monster the
        // constructor gave it and only the skill changes.
        SWorld::Use(hPlayer, SKILL_FROTHING_BITE, SUnitGetPathTarget(ptGame, hPlayer));
    }
    for (auto _ : tState)
    {
        for (HUNIT hPlayer : tWorld.vPlayers)
        {
            sSrvStFunc57(ptGame, hPlayer, SKILL_FROTHING_BITE, kLevel);
            // Set after the start step, so it replaces whatever the roll left there and the do
            // step gets the same input on every strike.
            SkillsSetValueA(UnitGetUsedSkill(hPlayer), 1);
            sSrvDoFunc121(ptGame, hPlayer, SKILL_FROTHING_BITE, kLevel);
        }
        tState.PauseTiming();
        // The target's state goes, so that every strike puts it on again.
        for (HUNIT hMonster : tWorld.vMonsters)
        {
            // A monster without the state yields null and is skipped. The scan covers all 50,
            // though the players aim only at the first eight.
            if (SSTATLIST* ptList = StatsGetListByState(hMonster, STATE_FROTHING); ptList != nullptr)
            {
                StatsFreeList(ptList);
            }
        }
        tWorld.NextFrame();
        tState.ResumeTiming();
    }
}
BENCHMARK(BM_ShapeStrike)->Unit(benchmark::kMicrosecond);

// The plain attack of the same 8 players, dealt at once.
void BM_PlainStrike(benchmark::State& tState)
{
    SWorld tWorld;
    SGAMEDATA* ptGame = tWorld.tGame.Game();
    for (HUNIT hPlayer : tWorld.vPlayers)
    {
        // The constructor does not teach this skill, so it is learned here before Use looks it up.
        // The world is otherwise the one BM_ShapeStrike uses, which keeps the two times
        // comparable.
        SkillsSetLevel(hPlayer, SKILL_PLAIN_BLOW, 1, 0, __FILE__, __LINE__);
        SWorld::Use(hPlayer, SKILL_PLAIN_BLOW, SUnitGetPathTarget(ptGame, hPlayer));
    }
    for (auto _ : tState)
    {
        for (HUNIT hPlayer : tWorld.vPlayers)
        {
            sSrvDoFunc001(ptGame, hPlayer, SKILL_PLAIN_BLOW, 1);
            // Deals the hit within the timed part, straight after the do step; a pass is eight
            // complete attacks, as in BM_ShapeStrike.
            SUnitDmgApplyQueuedHit(ptGame, hPlayer, SUnitGetPathTarget(ptGame, hPlayer));
        }
        tState.PauseTiming();
        tWorld.NextFrame();
        tState.ResumeTiming();
    }
}
BENCHMARK(BM_PlainStrike)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
