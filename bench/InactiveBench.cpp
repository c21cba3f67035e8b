// Releasing and restoring a room of 20 monsters, 10 objects and 10 ground
// items, against making the same units new.
#include <benchmark/benchmark.h>

#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/Objects.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/Stats/Stats.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitInactive.h"
#include "support/BundledTables.h"
#include "support/ItemUnits.h"
#include "support/ScopedRow.h"
#include "support/UnitGame.h"

namespace
{

// The tables with the monster and the chest kept when their room goes.
class Room
{
public:
    // Both row pointers come from the loaded tables, so a BundledTables must be alive before a
    // Room is made and until it is gone; each benchmark declares it first for that reason. The
    // getters' const is cast away because the body writes to the rows.
    Room()
        : m_tRow2(const_cast<SMONSTERSTATS2*>(DataTablesGetMonStats2ByClass(MONSTER_THRALL))),
          m_tChest(const_cast<SOBJECTDATA*>(DataTablesGetObjectData(OBJECT_WOODEN_CHEST))), m_tGame(1, 1)
    {
        m_tRow2->nRestore = 2;
        m_tChest->nRestore = 1;
    }
    // The body runs before the members are destroyed, so the game still exists while its inactive
    // units are freed.
    ~Room() { SUnitInactiveFreeAll(m_tGame.Game()); }

    HROOM Handle() { return m_tGame.Rooms()[0]; }
    SGAMEDATA* Game() { return m_tGame.Game(); }

    // Places 40 units in rows of 12 spots, three apart. Spot 13 lands at offset 4, 4 from the
    // room's corner, and the last one, spot 39, at 10, 10. The count restarts at 0 in each call,
    // so a second Fill uses the same positions again.
    void Fill()
    {
        int nSpot = 0;
        const auto fnPlace = [&](int32_t eType, int32_t nClass, int32_t nMode)
        {
            const HROOM hRoom = Handle();
            const int32_t nX = hRoom->tCoords.nX + 1 + 3 * (nSpot % 12);
            const int32_t nY = hRoom->tCoords.nY + 1 + 3 * (nSpot / 12);
            ++nSpot;
            HUNIT hUnit = SUnitAllocUnit(eType, nClass, nX, nY, Game(), hRoom, SUNIT_ALLOC_PLACE, nMode, 0);
            // Only a unit that came without a stat list gets one here, so a list made during
            // allocation is kept.
            if (hUnit->ptStatList == nullptr)
            {
                StatsAllocUnitList(hUnit, 0, nullptr, nullptr);
            }
            return hUnit;
        };
        for (int i = 0; i < 20; ++i)
        {
            fnPlace(UNIT_MONSTER, MONSTER_THRALL, 1);
        }
        for (int i = 0; i < 10; ++i)
        {
            fnPlace(UNIT_OBJECT, OBJECT_WOODEN_CHEST, 0)->dwFlags |= UNITFLAG_PRESETB;
        }
        for (int i = 0; i < 10; ++i)
        {
            HUNIT hItem = fnPlace(UNIT_ITEM, katest::ItemIndex("hax"), 3);
            ITEMSSetItemQuality(hItem, ITEMQUALITY_NORMAL);
            ITEMSSetItemLevel(hItem, 1);
        }
    }
    void Release()
    {
        for (HUNIT hUnit = Handle()->ptUnitFirst; hUnit != nullptr;)
        {
            // The next unit is read before the release, so the walk does not depend on the state
            // the released unit is left in.
            const HUNIT hNext = hUnit->ptRoomNext;
            SUnitInactiveReleaseUnit(Game(), hUnit);
            hUnit = hNext;
        }
    }
    void Restore() { SUnitInactiveRestoreRoom(Game(), Handle()); }
    void FreeUnits() { m_tGame.FreeAllUnits(); }

private:
    katest::ScopedRow<SMONSTERSTATS2> m_tRow2;
    katest::ScopedRow<SOBJECTDATA> m_tChest;
    // Declared last so that it is destroyed first, while both row holders still exist.
    katest::UnitGame m_tGame;
};

void BM_ReleaseAndRestoreRoom(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    Room tRoom;
    tRoom.Fill();
    for (auto _ : tState)
    {
        // Each pass relies on Restore to refill the room, since Fill runs only once, before the
        // loop.
        tRoom.Release();
        tRoom.Restore();
    }
}
BENCHMARK(BM_ReleaseAndRestoreRoom)->Unit(benchmark::kMicrosecond);

void BM_RestoreRoom(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    Room tRoom;
    tRoom.Fill();
    for (auto _ : tState)
    {
        tState.PauseTiming();
        // Untimed, so that only the restore is measured.
        tRoom.Release();
        tState.ResumeTiming();
        tRoom.Restore();
    }
}
BENCHMARK(BM_RestoreRoom)->Unit(benchmark::kMicrosecond);

// The same 40 units made new in the room (and freed, untimed).
void BM_MakeRoomUnitsNew(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    Room tRoom;
    for (auto _ : tState)
    {
        tRoom.Fill();
        tState.PauseTiming();
        // Empties the room for the next Fill, which would otherwise pile units onto the same
        // spots.
        tRoom.FreeUnits();
        tState.ResumeTiming();
    }
}
BENCHMARK(BM_MakeRoomUnitsNew)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
