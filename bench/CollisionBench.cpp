// Line of sight across collision maps: a clear line corner to corner of one
// room, and one that crosses a grid of rooms; a free spot asked for a size
// that has no footprint shape.
#include <benchmark/benchmark.h>

#include "support/CollisionWorld.h"

namespace
{

constexpr int32_t kRoomSize = 40; // subtiles
constexpr int32_t kRooms = 3;     // a 3 x 3 grid
constexpr uint32_t kSightMask = 0x0004;

// A grid of rooms with a footprint on every eighth subtile, off the traced lines.
class SightWorld
{
public:
    SightWorld()
    {
        for (int32_t nRow = 0; nRow < kRooms; ++nRow)
        {
            for (int32_t nColumn = 0; nColumn < kRooms; ++nColumn)
            {
                m_tWorld.AddRoom(nColumn * kRoomSize, nRow * kRoomSize, kRoomSize, kRoomSize);
            }
        }
        m_tWorld.Build();
        for (int32_t nY = 4; nY < kRooms * kRoomSize; nY += 8)
        {
            for (int32_t nX = 0; nX < kRooms * kRoomSize; nX += 8)
            {
                CollisionSetMask(m_tWorld.Room(0), nX, nY, 0x0100);
            }
        }
    }
    HROOM Room() { return m_tWorld.Room(0); }

private:
    katest::CollisionWorld m_tWorld{"CollisionBench"};
};

void sTrace(benchmark::State& tState, SCOLLISIONPOINT tFrom, SCOLLISIONPOINT tTo)
{
    SightWorld tWorld;
    for (auto _ : tState)
    {
        SCOLLISIONPOINT tEnd = tTo;
        benchmark::DoNotOptimize(CollisionTraceLine(tWorld.Room(), &tFrom, &tEnd, kSightMask));
        benchmark::DoNotOptimize(tEnd);
    }
}

void BM_LineOfSightAcrossARoom(benchmark::State& tState)
{
    sTrace(tState, {0, 0}, {kRoomSize - 1, kRoomSize * 2 / 3});
}
BENCHMARK(BM_LineOfSightAcrossARoom);

void BM_LineOfSightAcrossRooms(benchmark::State& tState)
{
    sTrace(tState, {0, 0}, {kRooms * kRoomSize - 1, kRooms * kRoomSize * 2 / 3});
}
BENCHMARK(BM_LineOfSightAcrossRooms);

// No spot is ever free for a size without a shape: the answer is the
// fallback room, whatever the rings hold.
void BM_FreeSpotForAnUnknownSize(benchmark::State& tState)
{
    SightWorld tWorld;
    for (auto _ : tState)
    {
        SCOLLISIONPOINT tPoint{kRoomSize + 5, kRoomSize + 5};
        benchmark::DoNotOptimize(CollisionGetFreeCoordinate(tWorld.Room(), &tPoint, 9, kSightMask, 1));
    }
}
BENCHMARK(BM_FreeSpotForAnUnknownSize);

} // namespace

BENCHMARK_MAIN();
