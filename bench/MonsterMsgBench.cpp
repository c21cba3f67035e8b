// One frame's monster updates: 100 monsters told to 8 clients, as the unit
// update pass sends them. The argument is how many monsters in ten changed
// their mode (walking toward a player) and were hit this frame, and only
// those are passed, as the frame passes its changed units: 1 as in a game
// where each monster changes mode every tenth frame, 10 for every one.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmdQueue.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "support/BundledTables.h"
#include "support/UnitGame.h"

namespace
{

constexpr int kMonsters = 100;
constexpr int kClients = 8;
constexpr uint32_t kHitReaction = 0x8000;

void BM_MonsterUpdatesTo8Clients(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    katest::UnitGame tGame(3, 1, 8, 2);
    SGAMEDATA* ptGame = tGame.Game();
    const std::vector<HROOM>& vRooms = tGame.Rooms();
    std::array<SCLIENT, kClients> tClients{};
    for (SCLIENT& tClient : tClients)
    {
        tClient.ptGame = ptGame;
        for (HROOM hRoom : vRooms)
        {
            DungeonAddRoomClient(hRoom, &tClient);
        }
    }
    HUNIT hPlayer = SUnitAllocUnit(UNIT_PLAYER, 0, vRooms[1]->tCoords.nX + 4, vRooms[1]->tCoords.nY + 4,
                                   ptGame, vRooms[1], SUNIT_ALLOC_PLACE, PMODE_NEUTRAL, 0);
    std::vector<HUNIT> vMonsters;
    for (int n = 0; n < kMonsters; ++n)
    {
        const HROOM hRoom = vRooms[static_cast<size_t>(n % 3)];
        HUNIT hMonster = SUnitAllocUnit(UNIT_MONSTER, MONSTER_THRALL, hRoom->tCoords.nX + 1 + (n / 3) % 6 * 6,
                                        hRoom->tCoords.nY + 1 + (n / 18) % 6 * 6, ptGame, hRoom,
                                        SUNIT_ALLOC_PLACE, MONMODE_NEUTRAL, 0);
        if (hMonster == nullptr)
        {
            tState.SkipWithError("monster not placed");
            return;
        }
        SUnitSetMode(ptGame, hMonster, MONMODE_WALK);
        PathSetTargetUnit(hMonster->hPath, hPlayer);
        StatsSetUnitStat(hMonster, STAT_LIFE, StatsGetMaxLife(hMonster) / 2, 0);
        vMonsters.push_back(hMonster);
    }
    const auto nChangedInTen = static_cast<size_t>(tState.range(0));
    size_t nFrame = 0;
    for (auto _ : tState)
    {
        ++nFrame;
        for (size_t n = 0; n < vMonsters.size(); ++n)
        {
            // The frame passes only the units on the changed list.
            if ((n + nFrame) % 10 >= nChangedInTen)
            {
                continue;
            }
            HUNIT hMonster = vMonsters[n];
            hMonster->dwFlags |= UNITFLAG_SENDUPDATE | kHitReaction;
            for (SCLIENT& tClient : tClients)
            {
                MonMsgUpdateClient(ptGame, hMonster, &tClient, 0);
            }
        }
        for (SCLIENT& tClient : tClients)
        {
            while (SPACKETBUFFER* ptBuffer = ClientPopBuffer(&tClient))
            {
                ClientSpareBuffer(&tClient, ptBuffer);
            }
        }
    }
    // The time per iteration is one frame's updates; the budget of a game
    // frame is 78 us.
    tState.SetItemsProcessed(tState.iterations() * kMonsters * kClients);
    for (SCLIENT& tClient : tClients)
    {
        for (HROOM hRoom : vRooms)
        {
            DungeonRemoveRoomClient(hRoom, &tClient);
        }
        ClientFreeBuffers(&tClient);
    }
}
BENCHMARK(BM_MonsterUpdatesTo8Clients)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
