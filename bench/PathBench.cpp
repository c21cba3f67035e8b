// Path finding and walking: A* and IDA* over 30 subtiles of open ground,
// around a U-shaped wall and into a walled room (paths per second on one
// core), and one step of a walking unit with and without a subtile crossing.
#include <benchmark/benchmark.h>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/PATH/PathInternal.h"
#include "KaCommon/UNITS/Units.h"
#include "support/CollisionWorld.h"

namespace
{

constexpr int32_t kLeft = 100;
constexpr int32_t kSize = 80;
constexpr uint32_t kWall = 0x0001;

enum class GROUND
{
    OPEN,
    UWALL, // a U open away from the start, the target inside it
    ROOM,  // a walled room with one door on the far side
};

// One room of ground and a player standing on it, footprint of one cell.
class PathGround
{
public:
    explicit PathGround(GROUND eGround)
    {
        m_hRoom = m_tWorld.AddRoom(kLeft, kLeft, kSize, kSize);
        m_tWorld.Build();
        if (eGround == GROUND::UWALL)
        {
            for (int32_t i = 0; i <= 10; ++i)
            {
                Block(135, 135 + i);
                Block(135 + i, 135);
                Block(135 + i, 145);
            }
        }
        else if (eGround == GROUND::ROOM)
        {
            for (int32_t i = 0; i <= 12; ++i)
            {
                Block(134, 134 + i);
                Block(134 + i, 134);
                Block(134 + i, 146);
                if (i != 6)
                {
                    Block(146, 134 + i);
                }
            }
        }
        m_hUnit = UnitAllocRecord(m_tWorld.Pool(), UNIT_PLAYER);
        PathAlloc(m_tWorld.Pool(), nullptr, 110, 140, m_hUnit, 0);
        m_hUnit->hPath->nPattern = 0;
        PathPlaceUnit(m_hUnit->hPath, m_hUnit, m_hRoom, 110, 140);
    }
    ~PathGround() { PathPlaceUnit(m_hUnit->hPath, m_hUnit, nullptr, 0, 0); }
    PathGround(const PathGround&) = delete;
    PathGround& operator=(const PathGround&) = delete;

    SPATHINFO Info(int32_t nX, int32_t nY) const
    {
        SPATH* ptPath = m_hUnit->hPath;
        SPATHINFO tInfo{};
        tInfo.tStartCoord = {PathGetX(ptPath), PathGetY(ptPath)};
        tInfo.tTarget = {static_cast<uint16_t>(nX), static_cast<uint16_t>(nY)};
        tInfo.hRoomStart = m_hRoom;
        tInfo.hRoomTarget = m_hRoom;
        tInfo.bTargetKind = 1;
        tInfo.nDistMax = ptPath->bDistMax;
        tInfo.bLimit = ptPath->bLimit;
        tInfo.nPattern = ptPath->nPattern;
        tInfo.dwBlockMask = ptPath->dwBlockMask;
        tInfo.ptPath = ptPath;
        return tInfo;
    }
    HUNIT Unit() const { return m_hUnit; }

private:
    void Block(int32_t nX, int32_t nY) { CollisionSetMask(m_hRoom, nX, nY, kWall); }

    katest::CollisionWorld m_tWorld{"PathBench"};
    HROOM m_hRoom = nullptr;
    HUNIT m_hUnit = nullptr;
};

template <int32_t (*SEARCH)(SPATHINFO*)> void BM_PathSearch(benchmark::State& tState)
{
    const auto eGround = static_cast<GROUND>(tState.range(0));
    PathGround tGround(eGround);
    int64_t nSteps = 0;
    for (auto _ : tState)
    {
        SPATHINFO tInfo = tGround.Info(140, eGround == GROUND::OPEN ? 147 : 140);
        nSteps += SEARCH(&tInfo);
    }
    tState.SetItemsProcessed(tState.iterations());
    tState.counters["steps"] =
        benchmark::Counter(static_cast<double>(nSteps), benchmark::Counter::kAvgIterations);
}

BENCHMARK_TEMPLATE(BM_PathSearch, &PathAStar)->ArgName("ground")->DenseRange(0, 2);
BENCHMARK_TEMPLATE(BM_PathSearch, &PathIdaStar)->ArgName("ground")->DenseRange(0, 2);

// One PathStepUnit call: a quarter subtile inside the subtile, or half a
// subtile across its edge (the footprint test and move included).
void BM_PathStepUnit(benchmark::State& tState)
{
    const bool bCross = tState.range(0) != 0;
    PathGround tGround(GROUND::OPEN);
    const HUNIT hUnit = tGround.Unit();
    SPATH* ptPath = hUnit->hPath;
    PathSetTargetPos(ptPath, 150, 140);
    PathUpdate(ptPath, hUnit, 0);
    PathSetVelocity(ptPath, bCross ? 2048 : 1024, __FILE__, __LINE__);
    const uint32_t dwStartX = PathGetFixedX(ptPath) + (bCross ? 0x4000 : 0);
    for (auto _ : tState)
    {
        PathSetFixedX(ptPath, dwStartX);
        benchmark::DoNotOptimize(PathStepUnit(hUnit, 1024));
    }
    tState.SetItemsProcessed(tState.iterations());
}

BENCHMARK(BM_PathStepUnit)->ArgName("crossing")->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
