// The fixed cost of the frame driver and the send step against a flat scan of
// the slot table, a frame of 1000 games with three clients each in town, and
// creating a game whose name 50 running games already carry, at 1000 games.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Frame.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SrvNetwork.h"
#include "support/BundledTables.h"
#include "support/GameHost.h"
#include "support/ScriptedClient.h"

namespace
{

constexpr int BENCH_GAMES = 1000;
constexpr int BENCH_CLIENTS_PER_GAME = 3;
constexpr int BENCH_NAME_TAKEN = 50;

// A character name of letters only, unique per client id.
std::string sLetterName(uint32_t dwClientId)
{
    std::string sName = "P";
    for (uint32_t dwRest = dwClientId; dwRest != 0; dwRest /= 26)
    {
        sName.push_back(static_cast<char>('a' + dwRest % 26));
    }
    return sName;
}

// The reference: reading 1024 slot words without any lock.
void BM_FlatScanOf1024Slots(benchmark::State& tState)
{
    std::array<uint32_t, MAX_GAMES> dwSlots{};
    dwSlots[0] = 1;
    for (auto _ : tState)
    {
        benchmark::DoNotOptimize(dwSlots.data());
        int nUsed = 0;
        for (const uint32_t dwSlot : dwSlots)
        {
            nUsed += dwSlot != 0;
        }
        benchmark::DoNotOptimize(nUsed);
    }
}
BENCHMARK(BM_FlatScanOf1024Slots);

// The driver with no game: its fixed cost alone (a frame is due each call).
void BM_DriverWithNoGame(benchmark::State& tState)
{
    katest::GameHost tHost;
    for (auto _ : tState)
    {
        Win32AdvanceClock(SrvGetFramePeriod());
        benchmark::DoNotOptimize(SrvProcessAllGames(1));
    }
}
BENCHMARK(BM_DriverWithNoGame);

// The driver with one empty game: its fixed cost plus one cheap game frame.
void BM_DriverWithOneGame(benchmark::State& tState)
{
    katest::GameHost tHost;
    tHost.CreateGame("one");
    for (auto _ : tState)
    {
        Win32AdvanceClock(SrvGetFramePeriod());
        benchmark::DoNotOptimize(SrvProcessAllGames(1));
    }
}
BENCHMARK(BM_DriverWithOneGame);

// The forced send step with one empty game.
void BM_SendStepWithOneGame(benchmark::State& tState)
{
    katest::GameHost tHost;
    tHost.CreateGame("one");
    for (auto _ : tState)
    {
        benchmark::DoNotOptimize(SrvSendAllMsgs(1, 0));
    }
}
BENCHMARK(BM_SendStepWithOneGame);

// 1000 games, each with three clients in the town of act 1, on one thread.
void BM_FrameOf1000GamesWith3TownClients(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    katest::GameHost tHost;
    katest::HostCallbacks tCallbacks;
    uint32_t dwClientId = 0;
    for (int nGame = 0; nGame < BENCH_GAMES; ++nGame)
    {
        const uint16_t wGameId = tHost.CreateGame("town");
        for (int nClient = 0; nClient < BENCH_CLIENTS_PER_GAME; ++nClient)
        {
            ++dwClientId;
            katest::ScriptedClient tClient(dwClientId, wGameId, sLetterName(dwClientId));
            tClient.Join();
            SrvPumpNetwork();
            tClient.JoinAct();
            SrvPumpNetwork();
        }
    }
    // The clients have no player units yet: they are put in game by hand.
    int nInGame = 0;
    SrvForEachGame(
        [&](SGAMEDATA* ptGame, uint32_t)
        {
            for (SCLIENT* ptClient = ClientGetFirstOfGame(ptGame); ptClient != nullptr;
                 ptClient = ClientGetNext(ptClient))
            {
                ptClient->eState = CLIENTSTATE_INGAME;
                ++nInGame;
            }
            return false;
        });
    if (nInGame != BENCH_GAMES * BENCH_CLIENTS_PER_GAME)
    {
        tState.SkipWithError(("not every client joined: " + std::to_string(nInGame)).c_str());
        return;
    }
    for (auto _ : tState)
    {
        Win32AdvanceClock(SrvGetFramePeriod());
        benchmark::DoNotOptimize(SrvProcessAllGames(1));
    }
    // items_per_second is game frames a second; its inverse is the cost of one game frame.
    tState.SetItemsProcessed(tState.iterations() * BENCH_GAMES);
}
BENCHMARK(BM_FrameOf1000GamesWith3TownClients)->Unit(benchmark::kMillisecond);

// Creating (and deleting, untimed) a game named "Repeat" while 1000 games run,
// "Repeat" and "Repeat~0" to "Repeat~48" among them.
void BM_CreateGameWithRepeatedNameAt1000Games(benchmark::State& tState)
{
    katest::GameHost tHost;
    for (int nGame = 0; nGame < BENCH_GAMES; ++nGame)
    {
        tHost.CreateGame(nGame < BENCH_NAME_TAKEN ? "Repeat" : ("G" + std::to_string(nGame)).c_str());
    }
    for (auto _ : tState)
    {
        const uint16_t wGameId = tHost.CreateGame("Repeat");
        tState.PauseTiming();
        if (wGameId == 0)
        {
            tState.SkipWithError("creation failed");
            break;
        }
        SrvDeleteGame(SrvGetSlotKey(wGameId));
        tState.ResumeTiming();
    }
}
BENCHMARK(BM_CreateGameWithRepeatedNameAt1000Games)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
