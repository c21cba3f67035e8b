// Frames of 1024 empty games on one thread, and of one game with eight
// players: the cost per game frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/Stats/Stats.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Frame.h"
#include "KaGame/GAME/Game.h"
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
        HUNIT hPlayer = SUnitAllocUnit(UNIT_PLAYER, nPlayer % 7, hRoom->tCoords.nX + 3 + nPlayer,
                                       hRoom->tCoords.nY + 3, ptGame, hRoom, SUNIT_ALLOC_PLACE, 1, 0);
        SCLIENT* ptClient = ClientAddToGame(ptGame, static_cast<uint32_t>(nPlayer + 1), 0, "Bench", "", 0, 0);
        ClientSetPlayerUnit(ptClient, hPlayer);
        ClientSetUnitCached(ptClient);
        SUnitSetClient(hPlayer, ptClient);
        // Every client sees every room, so no room goes idle.
        for (HROOM hSeen : tGame.Rooms())
        {
            DungeonAddRoomClient(hSeen, ptClient);
        }
        StatsSetUnitStat(hPlayer, STAT_MAXLIFE, 400 * kPoint, 0);
        StatsSetUnitStat(hPlayer, STAT_LIFE, 400 * kPoint, 0);
        StatsSetUnitStat(hPlayer, STAT_MAXMANA, 200 * kPoint, 0);
        StatsSetUnitStat(hPlayer, STAT_MAXSTAMINA, 100 * kPoint, 0);
        StatsSetUnitStat(hPlayer, 74, kPoint / 2, 0);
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

} // namespace

BENCHMARK_MAIN();
