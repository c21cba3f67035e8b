// Writing and reading a full character save of about 8 KB (rings filling the
// pack, the stash, the cube and corpses), and the check that tells an
// unchanged character from a changed one.
#include <benchmark/benchmark.h>

#include <vector>

#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/PLAYER/PlrSaveInternal.h"
#include "KaGame/UNIT/SUnit.h"
#include "support/BundledTables.h"
#include "support/GameHost.h"
#include "support/ItemUnits.h"

namespace
{

// A game with a character whose rings fill its save to about 8 KB.
class SaveWorld
{
public:
    // By the time this body runs, m_tHost has been built, so it can create the game at once. The
    // game lock taken first is held until the destructor.
    SaveWorld()
    {
        m_ptGame = SrvLockGameByKey(SrvGetSlotKey(m_tHost.CreateGame("SaveBench")));
        m_ptClient = ClientAddToGame(m_ptGame, 1, 0, "Bencher", "", 0, 0);
        m_hPlayer = SUnitAllocUnit(UNIT_PLAYER, 0, 0, 0, m_ptGame, nullptr, 0, PMODE_NEUTRAL, 0);
        ClientSetPlayerUnit(m_ptClient, m_hPlayer);
        SUnitSetClient(m_hPlayer, m_ptClient);
        // Write fills this vector through its raw pointer and never grows it, so it needs its full
        // size before the first call in the loop below.
        m_vSave.resize(SAVE_BUFFER_SIZE);
        // The whole save is written again before each pass, and the loop ends once it reaches 7600
        // bytes. Rings go to the player first; when one no longer fits, a new unit in PMODE_DEAD
        // becomes the owner, is hung on the player's inventory as a corpse, and takes the rings
        // that follow.
        for (HUNIT hOwner = m_hPlayer; Write() < 7600;)
        {
            if (!AddRing(hOwner))
            {
                hOwner = SUnitAllocUnit(UNIT_PLAYER, 0, 10, 10, m_ptGame, nullptr, SUNIT_ALLOC_PLACE,
                                        PMODE_DEAD, 0);
                INVENTORYAddCorpse(m_hPlayer->ptInventory, UnitGetId(hOwner), 0, 1);
            }
            ++m_nItems;
        }
        // The length is worked out before the resize, so the bytes of this last Write stay and
        // only the unused tail goes. The buffer then has no spare room: add nothing to the
        // character before calling Write again.
        m_vSave.resize(static_cast<size_t>(Write()));
    }
    // A destructor's body runs before its members are destroyed, so the game is unlocked while
    // m_tHost still exists.
    ~SaveWorld() { SrvUnlockGame(m_ptGame); }

    int32_t Write()
    {
        int32_t nLength = 0;
        PLAYERSAVEWriteSave(m_ptGame, m_hPlayer, m_vSave.data(), &nLength, CHARACTER_SAVE_LARGEST, 0, 0);
        return nLength;
    }

    SGAMEDATA* m_ptGame = nullptr;
    SCLIENT* m_ptClient = nullptr;
    HUNIT m_hPlayer = nullptr;
    std::vector<uint8_t> m_vSave;
    int64_t m_nItems = 0;

private:
    // A ring in the first free cell of the pack, the cube or the stash.
    bool AddRing(HUNIT hOwner)
    {
        // The ring starts with no room and belongs to no inventory. It must end up either placed
        // by the loop below or freed after it.
        HUNIT hItem = SUnitAllocUnit(UNIT_ITEM, katest::ItemIndex("rin"), 0, 0, m_ptGame, nullptr, 0, 0, 0);
        ITEMSSetItemQuality(hItem, ITEMQUALITY_NORMAL);
        ITEMSSetItemLevel(hItem, 1);
        for (int32_t nPage : {0, 3, 4})
        {
            const int32_t nRecord = UnitGetInventoryRecordIndex(hOwner, nPage, 0);
            int32_t nX = 0;
            int32_t nY = 0;
            // Placing is tried only when a free position was found. If either call fails, the next
            // page gets its turn.
            if (INVENTORYFindFreePosition(hOwner->ptInventory, hItem, nRecord, &nX, &nY, nPage) &&
                INVENTORYPlaceItemAtPosition(hOwner->ptInventory, hItem, nX, nY, nRecord, 0, nPage))
            {
                // The page and cell are noted on the ring itself only once the inventory has taken
                // it, so a ring that failed carries no stale position.
                ITEMSSetInvPage(hItem, static_cast<uint8_t>(nPage));
                UnitSetStaticX(hItem, nX);
                UnitSetStaticY(hItem, nY);
                return true;
            }
        }
        // No page had room, so the ring is freed rather than left in the game without an owner.
        // The false return makes the constructor open a corpse.
        SUnitFreeUnit(m_ptGame, hItem);
        return false;
    }

    katest::GameHost m_tHost;
};

void BM_WriteFullSave(benchmark::State& tState)
{
    // Declared before the world so that it is destroyed after it: the tables must outlast the
    // units built from them.
    const katest::BundledTables tTables;
    SaveWorld tWorld;
    for (auto _ : tState)
    {
        benchmark::DoNotOptimize(tWorld.Write());
    }
    tState.counters["bytes"] = static_cast<double>(tWorld.m_vSave.size());
    tState.counters["items"] = static_cast<double>(tWorld.m_nItems);
}
BENCHMARK(BM_WriteFullSave);

void BM_ReadFullSave(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    SaveWorld tWorld;
    // Raised before each use, so the first reader joins as 101, clear of the world's own client 1,
    // and no two passes share an id.
    uint32_t dwClientId = 100;
    for (auto _ : tState)
    {
        SCLIENT* ptReader = ClientAddToGame(tWorld.m_ptGame, ++dwClientId, 0, "Bencher", "", 0, 0);
        ClientSetUnitCached(ptReader); // as a joining client is, until its player is placed
        HUNIT hLoaded = nullptr;
        benchmark::DoNotOptimize(PLAYERSAVEReadSave(tWorld.m_ptGame, ptReader, tWorld.m_vSave.data(),
                                                    static_cast<int32_t>(tWorld.m_vSave.size()), &hLoaded));
        // Taking the reader out again keeps clients from piling up over the run. It is left out of
        // the time, while joining the game is part of it.
        tState.PauseTiming();
        ClientRemoveFromGame(tWorld.m_ptGame, dwClientId, 0);
        tState.ResumeTiming();
    }
    tState.counters["items"] = static_cast<double>(tWorld.m_nItems);
}
BENCHMARK(BM_ReadFullSave);

void BM_UnchangedCharacterCheck(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    SaveWorld tWorld;
    // A separate copy, so the check compares two buffers with equal contents rather than one
    // buffer with itself.
    const std::vector<uint8_t> vStored = tWorld.m_vSave;
    const auto nSize = static_cast<int32_t>(vStored.size());
    const uint32_t dwStored = PlrSaveChecksum(vStored.data(), nSize);
    for (auto _ : tState)
    {
        // The byte comparison runs only when the checksums agree. Here they do, so each pass pays
        // for both steps, the full price of finding a character unchanged.
        const bool bSame = PlrSaveChecksum(tWorld.m_vSave.data(), nSize) == dwStored &&
                           PlrSaveEqualIgnoringVolatile(vStored.data(), tWorld.m_vSave.data(), nSize);
        benchmark::DoNotOptimize(bSame);
    }
}
BENCHMARK(BM_UnchangedCharacterCheck);

} // namespace

BENCHMARK_MAIN();
