// A chat line to everyone in a game of eight players whose relations toward
// each other are all set (two of them squelched), through the dispatcher.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/PlayerList.h"
#include "KaGame/UNIT/SUnit.h"
#include "support/BundledTables.h"
#include "support/PacketReader.h"
#include "support/UnitGame.h"

namespace
{

// Times one chat message on its way through PlayerMsgDispatch, with player 0 as the sender. The
// setup runs in steps that build on each other: the player units, a client tied to each, then the
// relations, which need both units of a pair to exist. Sent lines pile up in the clients' queues,
// so these are drained during the run and once more before the clients are removed.
constexpr int kPlayers = 8;

void BM_ChatLineToEveryone(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    katest::UnitGame tGame(1, 1);
    SGAMEDATA* ptGame = tGame.Game();
    const HROOM hRoom = tGame.Rooms()[0];
    std::vector<HUNIT> vPlayers;
    std::vector<SCLIENT*> vClients;
    for (int i = 0; i < kPlayers; ++i)
    {
        // The x offsets run 2, 5, 8 and so on up to 23 on one y, so no two players ask for the
        // same spot.
        HUNIT hPlayer = SUnitAllocUnit(UNIT_PLAYER, 0, hRoom->tCoords.nX + 2 + 3 * i, hRoom->tCoords.nY + 2,
                                       ptGame, hRoom, SUNIT_ALLOC_PLACE, PMODE_NEUTRAL, 0);
        StatsAllocUnitList(hPlayer, 0, nullptr, nullptr);
        const std::string sName = "Player" + std::to_string(i);
        SCLIENT* ptClient = ClientAddToGame(ptGame, static_cast<uint32_t>(i + 1), 0, sName.c_str(), "", 0, 0);
        ClientSetPlayerUnit(ptClient, hPlayer);
        ClientSetUnitCached(ptClient);
        ClientSetState(ptClient, CLIENTSTATE_INGAME);
        SUnitSetClient(hPlayer, ptClient);
        vPlayers.push_back(hPlayer);
        vClients.push_back(ptClient);
    }
    for (HUNIT hPlayer : vPlayers)
    {
        // Covers ordered pairs, 8 x 8 = 64 calls, a player paired with itself among them.
        for (HUNIT hOther : vPlayers)
        {
            PlayerListEnsureRelation(ptGame, hPlayer, hOther);
        }
    }
    // Both flags touch the sender, but from opposite sides: player 3 comes first in this call,
    // player 0 in the next.
    PlayerListSetRelationFlag(ptGame, vPlayers[3], vPlayers[0], RELATIONFLAG_SWITCH3, 1);
    PlayerListSetRelationFlag(ptGame, vPlayers[0], vPlayers[5], RELATIONFLAG_SWITCH2, 1);

    const std::string sText = "meet me at the waypoint in the town square";
    // Three leading bytes, 42 characters of text and two closing zeros make a message of 47 bytes.
    std::vector<uint8_t> vMessage = {21, 0, 0};
    vMessage.insert(vMessage.end(), sText.begin(), sText.end());
    vMessage.push_back(0);
    vMessage.push_back(0);
    // Lines sent since the last drain; at 64 the queues are emptied and the count starts again.
    int nSent = 0;
    for (auto _ : tState)
    {
        benchmark::DoNotOptimize(
            PlayerMsgDispatch(ptGame, vPlayers[0], vMessage.data(), static_cast<int32_t>(vMessage.size())));
        // The send buffers are emptied now and then, outside the timing.
        if (++nSent == 64)
        {
            tState.PauseTiming();
            for (SCLIENT* ptClient : vClients)
            {
                katest::TakeQueuedCommands(ptClient);
            }
            nSent = 0;
            tState.ResumeTiming();
        }
    }
    for (SCLIENT* ptClient : vClients)
    {
        katest::TakeQueuedCommands(ptClient);
        ClientRemoveFromGame(ptGame, ClientGetId(ptClient), 0);
    }
}
BENCHMARK(BM_ChatLineToEveryone);

} // namespace

BENCHMARK_MAIN();
