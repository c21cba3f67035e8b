// Frames of 1024 empty games on one thread, and of one game with eight
// players: the cost per game frame. A game of 200 monsters changing modes,
// and one monster's mode change with a path beside the path computation alone.
#include <benchmark/benchmark.h>

#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Frame.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "support/BundledTables.h"
#include "support/GameHost.h"
#include "support/PacketReader.h"
#include "support/UnitGame.h"

namespace
{

void BM_FrameOf1024EmptyGames(benchmark::State& tState)
{
    katest::GameHost tHost;
    for (int nGame = 0; nGame < MAX_GAMES; ++nGame)
    {
        tHost.CreateGame("bench");
    }
    for (auto _ : tState)
    {
        Win32AdvanceClock(SrvGetFramePeriod());
        benchmark::DoNotOptimize(SrvProcessAllGames(1));
    }
    // items_per_second is game frames a second; its inverse is the cost of one game frame.
    tState.SetItemsProcessed(tState.iterations() * MAX_GAMES);
}
BENCHMARK(BM_FrameOf1024EmptyGames)->Unit(benchmark::kMicrosecond);

// Frames of one game with 8 players that regenerate life, mana and stamina
// on the event wheel, take a hit now and then, and get their vitals as the
// send step asks for them.
void BM_FrameOfAGameWith8Players(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    katest::UnitGame tGame(3, 1);
    SGAMEDATA* ptGame = tGame.Game();
    constexpr int kPlayers = 8;
    constexpr int32_t kPoint = 256;
    std::vector<HUNIT> vPlayers;
    std::vector<SCLIENT*> vClients;
    for (int nPlayer = 0; nPlayer < kPlayers; ++nPlayer)
    {
        const HROOM hRoom = tGame.Rooms()[static_cast<size_t>(nPlayer % 3)];
        HUNIT hPlayer =
            SUnitAllocUnit(UNIT_PLAYER, nPlayer % 7, hRoom->tCoords.nX + 3 + nPlayer, hRoom->tCoords.nY + 3,
                           ptGame, hRoom, SUNIT_ALLOC_PLACE, PMODE_NEUTRAL, 0);
        SCLIENT* ptClient = ClientAddToGame(ptGame, static_cast<uint32_t>(nPlayer + 1), 0, "Bench", "", 0, 0);
        ClientSetPlayerUnit(ptClient, hPlayer);
        ClientSetUnitCached(ptClient);
        SUnitSetClient(hPlayer, ptClient);
        // Every client sees every room, so no room goes idle.
        for (HROOM hSeen : tGame.Rooms())
        {
            DungeonAddRoomClient(hSeen, ptClient);
        }
        StatsSetUnitStat(hPlayer, STAT_MAX_LIFE, 400 * kPoint, 0);
        StatsSetUnitStat(hPlayer, STAT_LIFE, 400 * kPoint, 0);
        StatsSetUnitStat(hPlayer, STAT_MAX_MANA, 200 * kPoint, 0);
        StatsSetUnitStat(hPlayer, STAT_MAX_STAMINA, 100 * kPoint, 0);
        StatsSetUnitStat(hPlayer, STAT_LIFE_REGEN_PER_FRAME, kPoint / 2, 0);
        vPlayers.push_back(hPlayer);
        vClients.push_back(ptClient);
    }
    int64_t nFrames = 0;
    for (auto _ : tState)
    {
        // One player is hit every few frames; regeneration brings it back.
        HUNIT hHit = vPlayers[static_cast<size_t>(nFrames % kPlayers)];
        if (nFrames % 3 == 0)
        {
            StatsSetUnitStat(hHit, STAT_LIFE, StatsGetUnitStat(hHit, STAT_LIFE, 0) * 4 / 5, 0);
            StatsSetUnitStat(hHit, STAT_MANA, 0, 0);
        }
        SrvProcessGameFrame(ptGame);
        for (HUNIT hPlayer : vPlayers)
        {
            benchmark::DoNotOptimize(PlayerMsgSendLife(hPlayer, hPlayer, nFrames % 10 == 0));
        }
        if (++nFrames % 64 == 0)
        {
            tState.PauseTiming();
            for (SCLIENT* ptClient : vClients)
            {
                katest::TakeQueuedCommands(ptClient);
            }
            tState.ResumeTiming();
        }
    }
    for (SCLIENT* ptClient : vClients)
    {
        for (HROOM hSeen : tGame.Rooms())
        {
            DungeonRemoveRoomClient(hSeen, ptClient);
        }
        ClientRemoveFromGame(ptGame, ClientGetId(ptClient), 0);
    }
    tState.SetItemsProcessed(tState.iterations());
}
BENCHMARK(BM_FrameOfAGameWith8Players)->Unit(benchmark::kMicrosecond);

HUNIT sPlaceMonster(katest::UnitGame& tGame, int32_t nIndex)
{
    const std::vector<HROOM>& vRooms = tGame.Rooms();
    const HROOM hRoom = vRooms[static_cast<size_t>(nIndex) % vRooms.size()];
    const int32_t nSpot = nIndex / static_cast<int32_t>(vRooms.size());
    return SUnitAllocUnit(UNIT_MONSTER, MONSTER_THRALL, hRoom->tCoords.nX + 4 + 4 * (nSpot % 8),
                          hRoom->tCoords.nY + 4 + 4 * (nSpot / 8), tGame.Game(), hRoom, SUNIT_ALLOC_PLACE,
                          MONMODE_NEUTRAL, 0);
}

void sRequestMode(SGAMEDATA* ptGame, HUNIT hMonster, int32_t eMode, int32_t nDx)
{
    SMONSTERMODEPARAM tParam{};
    MonModeInitParam(hMonster, eMode, &tParam);
    tParam.nX = UnitGetPosX(hMonster) + nDx;
    tParam.nY = UnitGetPosY(hMonster);
    MonModeSetMode(ptGame, &tParam, 0);
}

// A frame of a game of 200 monsters that change modes as thinking monsters
// do, each every tenth frame (20 a frame): walks alternate with standing,
// then the game's events run (their walks among them).
void BM_FrameOf200MonstersChangingModes(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    // A level outside the town, where monsters find paths.
    katest::UnitGame tGame(5, 5, 8, LEVEL_THORNFIELD);
    std::vector<HUNIT> vMonsters;
    for (int32_t n = 0; n < 200; ++n)
    {
        vMonsters.push_back(sPlaceMonster(tGame, n));
    }
    SGAMEDATA* ptGame = tGame.Game();
    uint32_t dwTurn = 0;
    for (auto _ : tState)
    {
        const uint32_t dwGroup = dwTurn % 10;
        const bool bWalk = (dwTurn / 10 & 1) == 0;
        ++dwTurn;
        for (size_t n = dwGroup; n < vMonsters.size(); n += 10)
        {
            sRequestMode(ptGame, vMonsters[n], bWalk ? MONMODE_WALK : MONMODE_NEUTRAL, bWalk ? 3 : 0);
        }
        ++ptGame->dwFrame;
        EventProcessEvents(ptGame);
    }
    tState.SetItemsProcessed(tState.iterations());
}
BENCHMARK(BM_FrameOf200MonstersChangingModes)->Unit(benchmark::kMicrosecond);

// One walk request toward a point twelve subtiles away, path included; compare
// with BM_MonsterPathAlone (the target: at most twice its time).
void BM_MonsterModeChangeWithPath(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    katest::UnitGame tGame(3, 1, 8, LEVEL_THORNFIELD);
    HUNIT hMonster = sPlaceMonster(tGame, 0);
    const int32_t nX = UnitGetPosX(hMonster);
    const int32_t nY = UnitGetPosY(hMonster);
    for (auto _ : tState)
    {
        SMONSTERMODEPARAM tParam{};
        MonModeInitParam(hMonster, MONMODE_WALK, &tParam);
        tParam.nX = nX + 12;
        tParam.nY = nY;
        benchmark::DoNotOptimize(MonModeSetMode(tGame.Game(), &tParam, 0));
    }
}
BENCHMARK(BM_MonsterModeChangeWithPath);

void BM_MonsterPathAlone(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    katest::UnitGame tGame(3, 1, 8, LEVEL_THORNFIELD);
    HUNIT hMonster = sPlaceMonster(tGame, 0);
    const int32_t nX = UnitGetPosX(hMonster);
    const int32_t nY = UnitGetPosY(hMonster);
    for (auto _ : tState)
    {
        // As a walk request sets the path up.
        PathSetTargetPos(hMonster->hPath, nX + 12, nY);
        PathSetDistance(hMonster->hPath, 20);
        PathSetDistMax(hMonster->hPath, 5);
        PathSetType(hMonster->hPath, 13);
        benchmark::DoNotOptimize(PathUpdate(hMonster->hPath, hMonster, 0));
    }
}
BENCHMARK(BM_MonsterPathAlone);

} // namespace

BENCHMARK_MAIN();
