// The monster AI: frames of a game of 200 awake monsters of one melee row
// around 4 players, the AI's own share of such a frame, the same with the
// bundled classes on their own fighting rows, one think of each fighting row,
// one think that starts a walk (compare with GameFrameBench's
// BM_MonsterModeChangeWithPath), the target finder over 8 full target
// lists, an end boss's think over 8 players and their pets, a ritual
// gathering, the AI's share of a frame on the burrower, spawner, ritual,
// rider, boss and small rows, the same for 8 walking owners' hirelings and
// summons, one think of a skill-choosing pet among enemies, the AI's share
// of a frame in a town of 20 characters and 8 idle players, and one greeting
// search whose quest check walks the game's 40 quests.
#include <benchmark/benchmark.h>

#include <vector>

#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/Ai/AiThinkInternal.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/Targets.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/QUESTS/QuestsInternal.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitInactive.h"
#include "support/BundledTables.h"
#include "support/PacketReader.h"
#include "support/ScopedRow.h"
#include "support/UnitGame.h"

namespace
{

constexpr int32_t kWild = 2;
constexpr int32_t kMeleeRow = 2;
constexpr uint32_t kTargetable = 0x4;

// A plain melee think: strike what is in reach, else walk up to it.
void sMeleeThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    if (ptParms->bInRange && AIDoModeAtUnit(ptGame, hUnit, MONMODE_ATTACK1, ptParms->hTarget) != 0)
    {
        return;
    }
    if (AIWalkToUnit(ptGame, hUnit, ptParms->hTarget, AIMOVE_FALLBACK) == 0)
    {
        AIIdle(ptGame, hUnit, 10);
    }
}

// The bundled tables with the fixture class on the melee row, whose think the
// charts name.
class AiBench
{
public:
    AiBench()
        : m_tRow(const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(MONSTER_THRALL))),
          m_tRow2(const_cast<SMONSTERSTATS2*>(MonsterGetStats2Row(MONSTER_THRALL))), m_tGame(3, 3, 8, kWild)
    {
        m_tRow->nAI = kMeleeRow;
        m_tRow2->dwModes |= 1u << MONMODE_WALK | 1u << MONMODE_ATTACK1 | 1u << MONMODE_NEUTRAL;
        m_tMain = *AIGetBuiltInCharts().ptMain;
        m_tMain[kMeleeRow] = {AITARGET_ACQUIRE, nullptr, sMeleeThink, nullptr};
        m_tCharts = {&m_tMain, AIGetBuiltInCharts().ptStates};
        AIInstallCharts(&m_tCharts);
    }
    ~AiBench() { AIInstallCharts(nullptr); }
    AiBench(const AiBench&) = delete;
    AiBench& operator=(const AiBench&) = delete;

    SGAMEDATA* Game() { return m_tGame.Game(); }
    HUNIT Place(int32_t eType, int32_t nRoom, int32_t nDX, int32_t nDY, int32_t nClass = MONSTER_THRALL)
    {
        const HROOM hRoom = m_tGame.Rooms()[static_cast<size_t>(nRoom)];
        HUNIT hUnit = SUnitAllocUnit(eType, eType == UNIT_MONSTER ? nClass : 0, hRoom->tCoords.nX + nDX,
                                     hRoom->tCoords.nY + nDY, Game(), hRoom, SUNIT_ALLOC_PLACE,
                                     katest::StandingMode(eType), 0);
        if (hUnit != nullptr)
        {
            if (hUnit->ptStatList == nullptr)
            {
                StatsAllocUnitList(hUnit, 0, nullptr, nullptr);
            }
            hUnit->dwFlags |= kTargetable;
        }
        return hUnit;
    }
    HUNIT Player(int32_t nRoom, int32_t nDX, int32_t nDY)
    {
        HUNIT hPlayer = Place(UNIT_PLAYER, nRoom, nDX, nDY);
        TargetsCreatePlayerList(Game(), hPlayer, 0);
        return hPlayer;
    }
    // 200 monsters spread over the nine rooms, awake and hostile: of the
    // fixture class, or drawn in turn from the given classes.
    std::vector<HUNIT> Monsters(const std::vector<int32_t>& vClasses = {MONSTER_THRALL})
    {
        std::vector<HUNIT> vMonsters;
        for (int32_t n = 0; vMonsters.size() < 200 && n < 400; ++n)
        {
            const int32_t nSpot = n / 9;
            const int32_t nClass = vClasses[static_cast<size_t>(n) % vClasses.size()];
            if (HUNIT hUnit = Place(UNIT_MONSTER, n % 9, 3 + 5 * (nSpot % 7), 3 + 5 * (nSpot / 7), nClass))
            {
                SUnitSetAlignment(hUnit, 0, 0);
                AIScheduleThink(Game(), hUnit, 1 + n % 15);
                vMonsters.push_back(hUnit);
            }
        }
        return vMonsters;
    }

private:
    katest::BundledTables m_tTables;
    katest::ScopedRow<SMONSTERSTATS> m_tRow;
    katest::ScopedRow<SMONSTERSTATS2> m_tRow2;
    katest::UnitGame m_tGame;
    AIMAINCHART m_tMain{};
    SAICHARTS m_tCharts{};
};

// Whole frames: the 200 monsters think on their AI events and walk, strike
// and stand; the players stand in four rooms.
void BM_FrameOf200AwakeMonsters(benchmark::State& tState)
{
    AiBench tBench;
    for (const int32_t nRoom : {0, 2, 4, 8})
    {
        tBench.Player(nRoom, 20, 20);
    }
    const std::vector<HUNIT> vMonsters = tBench.Monsters();
    SGAMEDATA* ptGame = tBench.Game();
    for (auto _ : tState)
    {
        ++ptGame->dwFrame;
        EventProcessEvents(ptGame);
    }
    tState.counters["monsters"] = static_cast<double>(vMonsters.size());
    tState.SetItemsProcessed(tState.iterations());
}
BENCHMARK(BM_FrameOf200AwakeMonsters)->Unit(benchmark::kMicrosecond)->Iterations(500);

// The AI's part of such a frame: one fifteenth of the monsters think (their
// think interval), and nothing else runs. The modes they start are part of
// the think.
void BM_AiShareOfAFrame(benchmark::State& tState)
{
    AiBench tBench;
    for (const int32_t nRoom : {0, 2, 4, 8})
    {
        tBench.Player(nRoom, 20, 20);
    }
    const std::vector<HUNIT> vMonsters = tBench.Monsters();
    SGAMEDATA* ptGame = tBench.Game();
    size_t nNext = 0;
    for (auto _ : tState)
    {
        for (size_t n = 0; n < vMonsters.size() / 15; ++n)
        {
            AIThink(ptGame, vMonsters[nNext], 0, 0);
            nNext = (nNext + 1) % vMonsters.size();
        }
    }
    tState.SetItemsProcessed(tState.iterations());
}
BENCHMARK(BM_AiShareOfAFrame)->Unit(benchmark::kMicrosecond)->Iterations(500);

// The bundled classes that fight, each on its own row of the built-in chart
// (plain melee, skirmishers, chargers, retreaters, stationary plants).
const std::vector<int32_t> sgcFightingClasses = {
    MONSTER_SHADE_THRALL,    MONSTER_MUD_COLOSSUS, MONSTER_INGOT_COLOSSUS, MONSTER_SCRAP_COLOSSUS,
    MONSTER_CINDER_COLOSSUS, MONSTER_ROOTLING,     MONSTER_BARK_SPRITE,    MONSTER_PACK_LURCHER,
    MONSTER_CAVE_URSID,      MONSTER_THORN_SPRITE, MONSTER_DUSK_DOUBLE,    MONSTER_ECHO_WISP,
    MONSTER_BOG_RUNNER,      MONSTER_BOG_SPRINTER};

// Whole frames as above, with the bundled classes on their own rows.
void BM_FrameOf200MonstersOnTheirRows(benchmark::State& tState)
{
    AiBench tBench;
    AIInstallCharts(nullptr);
    for (const int32_t nRoom : {0, 2, 4, 8})
    {
        tBench.Player(nRoom, 20, 20);
    }
    const std::vector<HUNIT> vMonsters = tBench.Monsters(sgcFightingClasses);
    SGAMEDATA* ptGame = tBench.Game();
    for (auto _ : tState)
    {
        ++ptGame->dwFrame;
        EventProcessEvents(ptGame);
    }
    tState.counters["monsters"] = static_cast<double>(vMonsters.size());
    tState.SetItemsProcessed(tState.iterations());
}
BENCHMARK(BM_FrameOf200MonstersOnTheirRows)->Unit(benchmark::kMicrosecond)->Iterations(500);

// The AI's part of such a frame: one fifteenth of the monsters think.
void BM_AiShareOfAFrameOnTheirRows(benchmark::State& tState)
{
    AiBench tBench;
    AIInstallCharts(nullptr);
    for (const int32_t nRoom : {0, 2, 4, 8})
    {
        tBench.Player(nRoom, 20, 20);
    }
    const std::vector<HUNIT> vMonsters = tBench.Monsters(sgcFightingClasses);
    SGAMEDATA* ptGame = tBench.Game();
    size_t nNext = 0;
    for (auto _ : tState)
    {
        for (size_t n = 0; n < vMonsters.size() / 15; ++n)
        {
            AIThink(ptGame, vMonsters[nNext], 0, 0);
            nNext = (nNext + 1) % vMonsters.size();
        }
    }
    tState.SetItemsProcessed(tState.iterations());
}
BENCHMARK(BM_AiShareOfAFrameOnTheirRows)->Unit(benchmark::kMicrosecond)->Iterations(500);

// A leader's order to 15 minions; each minion pops it again so that the
// rings stay as small as in a game (the pops are part of the figure).
void BM_LeaderBroadcastTo15Minions(benchmark::State& tState)
{
    AiBench tBench;
    SGAMEDATA* ptGame = tBench.Game();
    HUNIT hLeader = tBench.Place(UNIT_MONSTER, 4, 20, 20);
    AISetOwner(ptGame, hLeader, UnitGetId(hLeader), UNIT_MONSTER, 1, 1);
    std::vector<HUNIT> vMinions;
    for (int32_t i = 0; i < 15; ++i)
    {
        vMinions.push_back(tBench.Place(UNIT_MONSTER, 4, 3 + 3 * (i % 5), 3 + 3 * (i / 5)));
        AISetOwner(ptGame, vMinions.back(), UnitGetId(hLeader), UNIT_MONSTER, 1, 1);
        AIAddMinion(ptGame, hLeader, vMinions.back());
    }
    SAICOMMAND tCommand{};
    tCommand.eType = 1;
    for (auto _ : tState)
    {
        AIBroadcastCommand(ptGame, hLeader, &tCommand);
        for (HUNIT hMinion : vMinions)
        {
            AIPopCommand(ptGame, hMinion);
        }
    }
}
BENCHMARK(BM_LeaderBroadcastTo15Minions);

// The tactician's search for the weakest hostile among 200 monsters and four
// players in the 3 x 3 rooms.
void BM_Row50HostileSearch(benchmark::State& tState)
{
    AiBench tBench;
    for (const int32_t nRoom : {0, 2, 4, 8})
    {
        tBench.Player(nRoom, 20, 20);
    }
    const std::vector<HUNIT> vMonsters = tBench.Monsters();
    for (auto _ : tState)
    {
        SAISEARCHNEAREST tRecord{nullptr, AI_NO_DISTANCE};
        const SAISEARCH tSearch{&tRecord, AISearchHostiles, 1};
        AISearchUnits(tBench.Game(), vMonsters[100], &tSearch);
        benchmark::DoNotOptimize(tRecord.hBest);
    }
}
BENCHMARK(BM_Row50HostileSearch);

// The AI's part of a frame with 200 monsters on the group, caster and shooter
// rows (the fixture class with two skills, a row per monster in turn).
void BM_AiShareOfAFrameOnGroupAndShooterRows(benchmark::State& tState)
{
    AiBench tBench;
    AIInstallCharts(nullptr);
    auto* ptRow = const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(MONSTER_THRALL));
    const int16_t anAip[8] = {50, 20, 50, 50, 8, 5, 30, 15};
    for (int32_t i = 0; i < 8; ++i)
    {
        ptRow->nAiParam[i][0] = anAip[i];
    }
    for (const int32_t nRoom : {0, 2, 4, 8})
    {
        tBench.Player(nRoom, 20, 20);
    }
    const std::vector<HUNIT> vMonsters = tBench.Monsters();
    const int16_t anRows[] = {6,  8,  13, 14, 15, 16,  17,  18,  20,  22,  27,  30,  33, 34, 35,
                              36, 44, 49, 50, 53, 55,  63,  64,  65,  71,  74,  75,  78, 79, 85,
                              89, 93, 94, 95, 96, 114, 116, 118, 119, 120, 121, 124, 142};
    SGAMEDATA* ptGame = tBench.Game();
    size_t nNext = 0;
    for (auto _ : tState)
    {
        for (size_t n = 0; n < vMonsters.size() / 15; ++n)
        {
            ptRow->nAI = anRows[nNext % std::size(anRows)];
            AIThink(ptGame, vMonsters[nNext], 0, 0);
            nNext = (nNext + 1) % vMonsters.size();
        }
    }
    tState.SetItemsProcessed(tState.iterations());
}
BENCHMARK(BM_AiShareOfAFrameOnGroupAndShooterRows)->Unit(benchmark::kMicrosecond)->Iterations(500);

// One think of a row: the fixture class on the row, its player 12 subtiles
// away, middling aip values; the think is run from the neutral mode each time.
void BM_ThinkOfARow(benchmark::State& tState)
{
    AiBench tBench;
    AIInstallCharts(nullptr);
    auto* ptRow = const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(MONSTER_THRALL));
    ptRow->nAI = static_cast<int16_t>(tState.range(0));
    const int16_t anAip[8] = {50, 20, 50, 50, 8, 5, 30, 15};
    for (int32_t i = 0; i < 8; ++i)
    {
        ptRow->nAiParam[i][0] = anAip[i];
    }
    HUNIT hPlayer = tBench.Player(4, 26, 20);
    HUNIT hMonster = tBench.Place(UNIT_MONSTER, 4, 14, 20);
    SUnitSetAlignment(hMonster, 0, 0);
    SAICONTROL* ptAi = SUnitGetAiControl(hMonster);
    ptAi->wFlags |= AIFLAG_HAD_TARGET;
    AISetState(tBench.Game(), hMonster, ptAi, 0);
    for (auto _ : tState)
    {
        AIIdle(tBench.Game(), hMonster, 1);
        AIThink(tBench.Game(), hMonster, 0, 0);
        benchmark::DoNotOptimize(UnitGetMode(hMonster));
    }
    benchmark::DoNotOptimize(hPlayer);
}
BENCHMARK(BM_ThinkOfARow)
    ->ArgName("row")
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Arg(5)
    ->Arg(7)
    ->Arg(9)
    ->Arg(10)
    ->Arg(11)
    ->Arg(12)
    ->Arg(21)
    ->Arg(24)
    ->Arg(26)
    ->Arg(28)
    ->Arg(29)
    ->Arg(37)
    ->Arg(38)
    ->Arg(39)
    ->Arg(47)
    ->Arg(48)
    ->Arg(60)
    ->Arg(62)
    ->Arg(69)
    ->Arg(70)
    ->Arg(72)
    ->Arg(73)
    ->Arg(87)
    ->Arg(97)
    ->Arg(98)
    ->Arg(117)
    ->Arg(123)
    ->Arg(125);

// One think that finds the player 12 subtiles away and starts a walk to him.
void BM_AiThinkThatStartsAWalk(benchmark::State& tState)
{
    AiBench tBench;
    HUNIT hPlayer = tBench.Player(4, 26, 20);
    HUNIT hMonster = tBench.Place(UNIT_MONSTER, 4, 14, 20);
    SUnitSetAlignment(hMonster, 0, 0);
    SAICONTROL* ptAi = SUnitGetAiControl(hMonster);
    ptAi->wFlags |= AIFLAG_HAD_TARGET;
    for (auto _ : tState)
    {
        AIThink(tBench.Game(), hMonster, 0, 0);
        benchmark::DoNotOptimize(UnitGetMode(hMonster));
    }
    benchmark::DoNotOptimize(hPlayer);
}
BENCHMARK(BM_AiThinkThatStartsAWalk);

// 8 players in as many rooms, each with 6 summons on his target list.
void sPlayersWithPets(AiBench& tBench)
{
    for (int32_t nPlayer = 0; nPlayer < 8; ++nPlayer)
    {
        HUNIT hPlayer = tBench.Player(nPlayer, 20, 20);
        for (int32_t nPet = 0; nPet < 6; ++nPet)
        {
            if (HUNIT hPet = tBench.Place(UNIT_MONSTER, nPlayer, 5 + 5 * nPet, 30))
            {
                AISetOwner(tBench.Game(), hPet, UnitGetId(hPlayer), UNIT_PLAYER, 0, 0);
                TargetsAddTarget(tBench.Game(), hPet, 0, hPlayer->nTargetListNo);
            }
        }
    }
}

// The target finder of a monster over 8 players' lists, each with 6 summons.
void BM_AiFindTargetOver8Lists(benchmark::State& tState)
{
    AiBench tBench;
    sPlayersWithPets(tBench);
    HUNIT hMonster = tBench.Place(UNIT_MONSTER, 8, 20, 20);
    SUnitSetAlignment(hMonster, 0, 0);
    SAICONTROL* ptAi = SUnitGetAiControl(hMonster);
    ptAi->wFlags |= AIFLAG_HAD_TARGET;
    for (auto _ : tState)
    {
        int32_t nDistance = 0;
        BOOL bInRange = 0;
        benchmark::DoNotOptimize(AIFindTarget(tBench.Game(), hMonster, ptAi, &nDistance, &bInRange));
    }
}
BENCHMARK(BM_AiFindTargetOver8Lists);

// The bundled tables' AI charts with the fixture class on the row and
// middling aip values.
SMONSTERSTATS* sOnBuiltInRow(int16_t nRow)
{
    AIInstallCharts(nullptr);
    auto* ptRow = const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(MONSTER_THRALL));
    ptRow->nAI = nRow;
    const int16_t anAip[8] = {50, 20, 50, 50, 8, 5, 30, 15};
    for (int32_t i = 0; i < 8; ++i)
    {
        ptRow->nAiParam[i][0] = anAip[i];
    }
    return ptRow;
}

// One think of the end boss (row 135) from the neutral mode, its target
// scored over 8 players' lists with 6 summons each.
void BM_BossThinkOver8PlayersAndPets(benchmark::State& tState)
{
    AiBench tBench;
    sOnBuiltInRow(135);
    sPlayersWithPets(tBench);
    HUNIT hBoss = tBench.Place(UNIT_MONSTER, 8, 20, 20);
    SUnitSetAlignment(hBoss, 0, 0);
    SAICONTROL* ptAi = SUnitGetAiControl(hBoss);
    ptAi->wFlags |= AIFLAG_HAD_TARGET;
    AISetState(tBench.Game(), hBoss, ptAi, 0);
    for (auto _ : tState)
    {
        AIIdle(tBench.Game(), hBoss, 1);
        AIThink(tBench.Game(), hBoss, 0, 0);
        benchmark::DoNotOptimize(UnitGetMode(hBoss));
    }
}
BENCHMARK(BM_BossThinkOver8PlayersAndPets);

// The ritual starter gathering four kin around a player (row 25): each run
// starts from the same parameters.
void BM_RitualGather(benchmark::State& tState)
{
    constexpr int16_t kRitualKin = 118;
    constexpr uint32_t kFindable = 0x2 | 0x4 | 0x8;
    AiBench tBench;
    SMONSTERSTATS* ptRow = sOnBuiltInRow(25);
    const int16_t nBaseId = ptRow->nBaseId;
    ptRow->nBaseId = kRitualKin;
    tBench.Player(4, 20, 30);
    std::vector<HUNIT> vDancers;
    std::vector<SAICONTROL> vStart;
    for (int32_t i = 0; i < 5; ++i)
    {
        HUNIT hDancer = tBench.Place(UNIT_MONSTER, 4, 10 + 3 * i, 26);
        SUnitSetAlignment(hDancer, 0, 0);
        hDancer->dwFlags |= kFindable;
        SAICONTROL* ptAi = SUnitGetAiControl(hDancer);
        ptAi->wFlags |= AIFLAG_HAD_TARGET;
        AISetState(tBench.Game(), hDancer, ptAi, 0);
        vDancers.push_back(hDancer);
        vStart.push_back(*ptAi);
    }
    vStart[0].nParam1 = 4;
    for (auto _ : tState)
    {
        for (size_t i = 0; i < vDancers.size(); ++i)
        {
            SAICONTROL* ptAi = SUnitGetAiControl(vDancers[i]);
            ptAi->nParam1 = vStart[i].nParam1;
            ptAi->nParam2 = vStart[i].nParam2;
            ptAi->nParam3 = vStart[i].nParam3;
        }
        AIIdle(tBench.Game(), vDancers[0], 1);
        EventRemoveUnitEvents(tBench.Game(), vDancers[0], UNIT_EVENT_AI, 0);
        AIThink(tBench.Game(), vDancers[0], 0, 0);
        benchmark::DoNotOptimize(SUnitGetAiControl(vDancers[1])->nParam1);
    }
    // Five kin make the five-member figure.
    tState.counters["figure"] = SUnitGetAiControl(vDancers[1])->nParam1;
    ptRow->nBaseId = nBaseId;
}
BENCHMARK(BM_RitualGather);

// The AI's part of a frame with 200 monsters on the burrower, spawner,
// ritual, rider, boss and small rows (a row per monster in turn); compare
// with 20 % of the 78 us frame budget.
void BM_AiShareOfAFrameOnSpecialRows(benchmark::State& tState)
{
    AiBench tBench;
    SMONSTERSTATS* ptRow = sOnBuiltInRow(2);
    for (const int32_t nRoom : {0, 2, 4, 8})
    {
        tBench.Player(nRoom, 20, 20);
    }
    const std::vector<HUNIT> vMonsters = tBench.Monsters();
    const int16_t anRows[] = {23, 52, 56, 57,  40,  43,  45,  46,  66, 68, 76, 77, 80, 92, 82,
                              83, 84, 25, 113, 115, 122, 135, 140, 51, 42, 59, 86, 88, 90, 99};
    SGAMEDATA* ptGame = tBench.Game();
    size_t nNext = 0;
    for (auto _ : tState)
    {
        for (size_t n = 0; n < vMonsters.size() / 15; ++n)
        {
            ptRow->nAI = anRows[nNext % std::size(anRows)];
            AIThink(ptGame, vMonsters[nNext], 0, 0);
            nNext = (nNext + 1) % vMonsters.size();
        }
    }
    tState.SetItemsProcessed(tState.iterations());
}
BENCHMARK(BM_AiShareOfAFrameOnSpecialRows)->Unit(benchmark::kMicrosecond)->Iterations(500);

// The AI's part of a frame for 8 walking owners, each with a hireling and 5
// summons (48 pets, a follow or pet row per pet in turn): one fifteenth of
// the pets think; compare with 25 % of the 78 us frame budget.
void BM_AiShareOfAFrameOnPetRows(benchmark::State& tState)
{
    AiBench tBench;
    SMONSTERSTATS* ptRow = sOnBuiltInRow(61);
    std::vector<HUNIT> vPets;
    for (int32_t nOwner = 0; nOwner < 8; ++nOwner)
    {
        HUNIT hOwner = tBench.Player(nOwner, 20, 20);
        hOwner->nMode = PMODE_WALK;
        for (int32_t nPet = 0; nPet < 6; ++nPet)
        {
            if (HUNIT hPet = tBench.Place(UNIT_MONSTER, nOwner, 8 + 5 * nPet, 28))
            {
                SUnitSetAlignment(hPet, 2, 0);
                AISetOwner(tBench.Game(), hPet, UnitGetId(hOwner), UNIT_PLAYER, 0, 0);
                vPets.push_back(hPet);
            }
        }
    }
    for (const int32_t nRoom : {0, 3, 5, 7})
    {
        for (int32_t i = 0; i < 4; ++i)
        {
            SUnitSetAlignment(tBench.Place(UNIT_MONSTER, nRoom, 6 + 8 * i, 8), 0, 0);
        }
    }
    // Every sixth pet is the hireling (row 61); the others run the pet rows.
    const int16_t anRows[] = {61, 67, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 143};
    SGAMEDATA* ptGame = tBench.Game();
    size_t nNext = 0;
    for (auto _ : tState)
    {
        for (size_t n = 0; n < vPets.size() / 15; ++n)
        {
            ptRow->nAI = nNext % 6 == 0 ? anRows[0] : anRows[1 + nNext % (std::size(anRows) - 1)];
            AIThink(ptGame, vPets[nNext], 0, 0);
            nNext = (nNext + 1) % vPets.size();
        }
    }
    tState.counters["pets"] = static_cast<double>(vPets.size());
    tState.SetItemsProcessed(tState.iterations());
}
BENCHMARK(BM_AiShareOfAFrameOnPetRows)->Unit(benchmark::kMicrosecond)->Iterations(500);

// One think of a skill-choosing pet (row 106) with 40 skills among 15
// enemies in its reach but none pressing on it, so that every skill is scored.
void BM_SkillPetThinkWith40SkillsAmong15Enemies(benchmark::State& tState)
{
    AiBench tBench;
    SMONSTERSTATS* ptRow = sOnBuiltInRow(106);
    ptRow->nAiParam[0][NUM_DIFFICULTIES - 1] = 0;
    ptRow->nAiParam[1][NUM_DIFFICULTIES - 1] = 40; // the owner is within its leash
    HUNIT hOwner = tBench.Player(4, 20, 30);
    HUNIT hPet = tBench.Place(UNIT_MONSTER, 4, 20, 20);
    SUnitSetAlignment(hPet, 2, 0);
    AISetOwner(tBench.Game(), hPet, UnitGetId(hOwner), UNIT_PLAYER, 0, 0);
    for (int32_t nSkill = 1, nGiven = 0; nGiven < 40 && nSkill < 1000; ++nSkill)
    {
        if (DataTablesGetSkillStats(nSkill) != nullptr)
        {
            SkillsSetLevel(hPet, nSkill, 3, 0, __FILE__, __LINE__);
            ++nGiven;
        }
    }
    std::vector<HUNIT> vEnemies;
    for (int32_t i = 0; i < 15; ++i)
    {
        HUNIT hEnemy = tBench.Place(UNIT_MONSTER, 4, 8 + 4 * (i % 5), 4 + 3 * (i / 5));
        SUnitSetAlignment(hEnemy, 0, 0);
        vEnemies.push_back(hEnemy);
    }
    SAICONTROL* ptAi = SUnitGetAiControl(hPet);
    for (auto _ : tState)
    {
        AIIdle(tBench.Game(), hPet, 1);
        SAIPARMS tParms{ptAi,
                        vEnemies[7],
                        12,
                        0,
                        DataTablesGetMonStats(MONSTER_THRALL),
                        MonsterGetStats2Row(MONSTER_THRALL)};
        AISkillPetThink(tBench.Game(), hPet, &tParms);
        benchmark::DoNotOptimize(UnitGetMode(hPet));
    }
    // The mode the last think started (the skill it chose, or a move).
    tState.counters["mode"] = UnitGetMode(hPet);
}
BENCHMARK(BM_SkillPetThinkWith40SkillsAmong15Enemies);

// A town (level 1) of 3 x 3 rooms with the bundled town characters at their
// homes and idle players whose clients every room knows, in a game whose
// quests have begun.
class TownBench
{
public:
    TownBench() : m_tGame(3, 3, 8, 1) { QUESTSGetHead(Game())->bPickedSet = 1; }
    ~TownBench()
    {
        for (SCLIENT* ptClient : m_vClients)
        {
            for (HROOM hRoom : m_tGame.Rooms())
            {
                DungeonRemoveRoomClient(hRoom, ptClient);
            }
            SUnitSetClient(ClientGetPlayerUnit(ptClient, 0), nullptr);
            ClientRemoveFromGame(Game(), ClientGetId(ptClient), 0);
        }
    }
    TownBench(const TownBench&) = delete;
    TownBench& operator=(const TownBench&) = delete;

    SGAMEDATA* Game() { return m_tGame.Game(); }
    HUNIT Place(int32_t eType, int32_t nClass, int32_t nRoom, int32_t nDX, int32_t nDY)
    {
        const HROOM hRoom = m_tGame.Rooms()[static_cast<size_t>(nRoom)];
        HUNIT hUnit = SUnitAllocUnit(eType, nClass, hRoom->tCoords.nX + nDX, hRoom->tCoords.nY + nDY, Game(),
                                     hRoom, SUNIT_ALLOC_PLACE, katest::StandingMode(eType), 0);
        if (hUnit != nullptr && hUnit->ptStatList == nullptr)
        {
            StatsAllocUnitList(hUnit, 0, nullptr, nullptr);
        }
        return hUnit;
    }
    HUNIT Player(int32_t nRoom, int32_t nDX, int32_t nDY)
    {
        HUNIT hPlayer = Place(UNIT_PLAYER, 0, nRoom, nDX, nDY);
        SCLIENT* ptClient =
            ClientAddToGame(Game(), static_cast<uint32_t>(m_vClients.size() + 1), 0, "Bench", "", 0, 0);
        ClientSetPlayerUnit(ptClient, hPlayer);
        ClientSetUnitCached(ptClient);
        SUnitSetClient(hPlayer, ptClient);
        for (HROOM hRoom : m_tGame.Rooms())
        {
            DungeonAddRoomClient(hRoom, ptClient);
        }
        QUESTSPlayerEnterGame(Game(), hPlayer, 0);
        m_vClients.push_back(ptClient);
        return hPlayer;
    }
    // Drops what the clients were sent.
    void Drain()
    {
        for (SCLIENT* ptClient : m_vClients)
        {
            katest::TakeQueuedCommands(ptClient);
        }
    }

private:
    katest::BundledTables m_tTables;
    katest::UnitGame m_tGame;
    std::vector<SCLIENT*> m_vClients;
};

// The act-1 town characters of the bundled tables (row 32).
constexpr int32_t sgcTownClasses[] = {MONSTER_TRINKET_SELLER, MONSTER_HERBWIFE,      MONSTER_WATCH_CAPTAIN,
                                      MONSTER_TOWN_SMITH,     MONSTER_VILLAGE_ELDER, MONSTER_WANDERING_BARD};

// The AI's part of a frame in a town of 20 characters and 8 players standing
// among them (a character thinks about every 8 frames: its greeting, walks
// and idle pauses); compare with 10 % of the 78 us frame budget.
void BM_AiShareOfAFrameInATownOf20Npcs(benchmark::State& tState)
{
    TownBench tTown;
    SGAMEDATA* ptGame = tTown.Game();
    std::vector<HUNIT> vNpcs;
    for (int32_t n = 0; n < 20; ++n)
    {
        if (HUNIT hNpc = tTown.Place(UNIT_MONSTER, sgcTownClasses[n % std::size(sgcTownClasses)], n % 9,
                                     6 + 12 * (n / 9), 10))
        {
            vNpcs.push_back(hNpc);
        }
    }
    for (int32_t n = 0; n < 8; ++n)
    {
        tTown.Player(n, 14, 18);
    }
    // The clearing quest has begun: the herbwife is marked for every player.
    QUESTSGetQuestInfo(ptGame, QUESTID_A1_CLEARING)->bInGame = 1;
    QUESTSGetQuestInfo(ptGame, QUESTID_A1_CLEARING)->bState = 1;
    size_t nNext = 0;
    int32_t nFrames = 0;
    for (auto _ : tState)
    {
        ++ptGame->dwFrame;
        for (size_t n = 0; n < (vNpcs.size() + 7) / 8; ++n)
        {
            AIThink(ptGame, vNpcs[nNext], 0, 0);
            nNext = (nNext + 1) % vNpcs.size();
        }
        if (++nFrames == 50)
        {
            tState.PauseTiming();
            tTown.Drain();
            nFrames = 0;
            tState.ResumeTiming();
        }
    }
    tState.counters["npcs"] = static_cast<double>(vNpcs.size());
    tState.SetItemsProcessed(tState.iterations());
}
BENCHMARK(BM_AiShareOfAFrameInATownOf20Npcs)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// One greeting search of the herbwife with a player beside her: the quest
// check walks the game's 40 quests and finds her marked (quest 1 begun), so
// the search also sends the player the mark.
void BM_GreetingSearchOverFortyQuests(benchmark::State& tState)
{
    TownBench tTown;
    SGAMEDATA* ptGame = tTown.Game();
    HUNIT hNpc = tTown.Place(UNIT_MONSTER, MONSTER_HERBWIFE, 4, 10, 10);
    tTown.Player(4, 13, 10);
    SQUESTINFO* pQuest = QUESTSGetQuestInfo(ptGame, QUESTID_A1_CLEARING);
    pQuest->bInGame = 1;
    pQuest->bState = 1;
    int32_t nQuests = 0;
    for (SQUESTINFO* pInfo = QUESTSGetHead(ptGame)->pQuestList; pInfo != nullptr; pInfo = pInfo->pNext)
    {
        ++nQuests;
    }
    int32_t nSearches = 0;
    int32_t nFound = 0;
    for (auto _ : tState)
    {
        BOOL bClose = 0;
        nFound += AIFindNearestPlayer(ptGame, hNpc, &bClose) != nullptr ? 1 : 0;
        if (++nSearches == 200)
        {
            tState.PauseTiming();
            tTown.Drain();
            nSearches = 0;
            tState.ResumeTiming();
        }
    }
    tState.counters["quests"] = nQuests;
    tState.counters["found"] = nFound == static_cast<int32_t>(tState.iterations()) ? 1 : 0;
}
BENCHMARK(BM_GreetingSearchOverFortyQuests);

} // namespace

BENCHMARK_MAIN();
