// Creating, placing and freeing 10,000 monsters spread over a level of 100
// hand-built rooms, and finding units by id among them.
#include <benchmark/benchmark.h>

#include <vector>

#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/UnitNeighbours.h"
#include "support/BundledTables.h"
#include "support/GameHost.h"
#include "support/KaDrlg.h"

namespace
{

constexpr LEVELID kTown = 1;
constexpr int32_t kThrall = 2;
constexpr int32_t kRoomSize = 8; // tiles
constexpr int kMonsters = 10000;

// A locked game with one act whose town level holds a 10 x 10 grid of rooms.
class BenchGame
{
public:
    BenchGame()
    {
        m_ptGame = SrvLockGameByKey(SrvGetSlotKey(m_tHost.CreateGame("bench")));
        m_ptAct = DungeonAllocAct(0, 1, 0, m_ptGame, 0, m_ptGame->hMemPool, kTown, nullptr, nullptr);
        m_ptGame->ptAct[0] = m_ptAct;
        m_vRooms = katest::BuildRoomGrid(m_ptAct, DrlgGetLevel(DungeonGetActDrlg(m_ptAct), kTown), 10, 10,
                                         kRoomSize);
    }
    ~BenchGame()
    {
        MonsterFreeAll(m_ptGame);
        DungeonFreeAct(m_ptAct);
        m_ptGame->ptAct[0] = nullptr;
        SrvUnlockGame(m_ptGame);
    }
    BenchGame(const BenchGame&) = delete;
    BenchGame& operator=(const BenchGame&) = delete;

    // One monster in each room in turn, at a spot of the room's 40 x 40 subtiles.
    void CreateMonsters()
    {
        for (int nMonster = 0; nMonster < kMonsters; ++nMonster)
        {
            const HROOM hRoom = m_vRooms[static_cast<size_t>(nMonster) % m_vRooms.size()];
            const int32_t nSpot = nMonster / static_cast<int32_t>(m_vRooms.size());
            SUnitAllocUnit(UNIT_MONSTER, kThrall, hRoom->tCoords.nX + nSpot % 40,
                           hRoom->tCoords.nY + nSpot / 40, m_ptGame, hRoom, SUNIT_ALLOC_PLACE, 1, 0);
        }
    }
    SGAMEDATA* Game() { return m_ptGame; }

private:
    const katest::BundledTables m_tTables;
    katest::GameHost m_tHost;
    SGAMEDATA* m_ptGame = nullptr;
    SACT* m_ptAct = nullptr;
    std::vector<HROOM> m_vRooms;
};

void BM_CreatePlaceFree10000Monsters(benchmark::State& tState)
{
    BenchGame tGame;
    for (auto _ : tState)
    {
        tGame.CreateMonsters();
        MonsterFreeAll(tGame.Game());
    }
    tState.SetItemsProcessed(tState.iterations() * kMonsters);
}
BENCHMARK(BM_CreatePlaceFree10000Monsters)->Unit(benchmark::kMillisecond);

void BM_FindAmong10000Monsters(benchmark::State& tState)
{
    BenchGame tGame;
    tGame.CreateMonsters();
    const uint32_t dwFirst = tGame.Game()->dwNextUnitId[UNIT_MONSTER] - kMonsters + 1;
    uint32_t dwStep = 0;
    for (auto _ : tState)
    {
        const uint32_t dwId = dwFirst + (dwStep * 7919) % kMonsters;
        benchmark::DoNotOptimize(SUnitFindUnit(tGame.Game(), UNIT_MONSTER, dwId));
        ++dwStep;
    }
}
BENCHMARK(BM_FindAmong10000Monsters);

} // namespace

BENCHMARK_MAIN();
