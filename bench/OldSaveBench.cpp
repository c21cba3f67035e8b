// Reading a version 89 character save (60 items and a hireling) beside the
// current-format save of the same character.
#include <benchmark/benchmark.h>

#include <vector>

#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/SKILLS/SkillsUse.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/PLAYER/PlrSaveInternal.h"
#include "KaGame/UNIT/SUnit.h"
#include "support/BundledTables.h"
#include "support/GameHost.h"
#include "support/ItemUnits.h"
#include "support/OldSave.h"

namespace
{

// The number of rings offered to the player. AddRing frees a ring that fits nowhere, so this is an
// upper limit on what the saves hold.
constexpr int32_t kItems = 60;

// Builds one character in a locked game and keeps two saves of it, one written by the current
// writer and one put together from fields. Read then times either of them with the reader it is
// given.
class OldSaveWorld
{
public:
    OldSaveWorld()
    {
        // The game stays locked for the life of the object. The destructor body unlocks it before
        // the members, the host among them, are destroyed.
        m_ptGame = SrvLockGameByKey(SrvGetSlotKey(m_tHost.CreateGame("OldSaveBench")));
        SCLIENT* ptClient = ClientAddToGame(m_ptGame, 1, 0, "Bencher", "", 0, 0);
        HUNIT hPlayer = SUnitAllocUnit(UNIT_PLAYER, 0, 0, 0, m_ptGame, nullptr, 0, PMODE_NEUTRAL, 0);
        ClientSetPlayerUnit(ptClient, hPlayer);
        SUnitSetClient(hPlayer, ptClient);
        for (int32_t i = 0; i < kItems; ++i)
        {
            AddRing(hPlayer);
        }
        // The writer needs the full buffer size up front. The vector is cut to the length it
        // reports afterwards, so that Read passes on only the bytes of the save.
        m_vCurrent.resize(SAVE_BUFFER_SIZE);
        int32_t nLength = 0;
        PLAYERSAVEWriteSave(m_ptGame, hPlayer, m_vCurrent.data(), &nLength, CHARACTER_SAVE_LARGEST, 0, 0);
        m_vCurrent.resize(static_cast<size_t>(nLength));

        // The item list is written a second time on its own, from the same player, so that the old
        // save carries the same rings as the current one.
        std::vector<uint8_t> vList(SAVE_BUFFER_SIZE);
        vList.resize(static_cast<size_t>(PLAYERSAVEWriteItemList(m_ptGame, hPlayer, vList.data(),
                                                                 static_cast<int32_t>(vList.size()), 0, 0)));
        katest::OldSaveFields tFields;
        tFields.sName = "Bencher";
        tFields.vStats = {{0, 40}, {12, 30}, {13, 500000}, {14, 1000}};
        // Gives level 1 to every skill of class 0, the class the player was created with.
        tFields.vSkillLevels.assign(static_cast<size_t>(SkillsGetClassSkillCount(0)), 1);
        tFields.vItems = vList;
        tFields.vMerc = katest::OldSaveMerc(0, 1234, 1, 2, 72600, {0x4A, 0x4D, 0, 0});
        tFields.vTrailing = katest::OldSaveTrailing({1, 2, 3}, true, 0, 0);
        m_vOld = katest::OldSaveBuild(tFields);
    }
    ~OldSaveWorld() { SrvUnlockGame(m_ptGame); }

    // Reads the save as a new joining client, then removes the client
    // outside the timing.
    template <typename FnRead>
    void Read(benchmark::State& tState, const std::vector<uint8_t>& vSave, FnRead fnRead)
    {
        // Counts up before use, so the first reader joins as 101. That keeps the readers clear of
        // client 1, which the constructor added and which stays in the game.
        uint32_t dwClientId = 100;
        for (auto _ : tState)
        {
            SCLIENT* ptReader = ClientAddToGame(m_ptGame, ++dwClientId, 0, "Bencher", "", 0, 0);
            ClientSetUnitCached(ptReader);
            HUNIT hLoaded = nullptr;
            benchmark::DoNotOptimize(
                fnRead(m_ptGame, ptReader, vSave.data(), static_cast<int32_t>(vSave.size()), &hLoaded));
            tState.PauseTiming();
            // Takes out the client that has just joined, by the same number, so that clients do
            // not pile up over the iterations.
            ClientRemoveFromGame(m_ptGame, dwClientId, 0);
            tState.ResumeTiming();
        }
        tState.counters["bytes"] = static_cast<double>(vSave.size());
    }

    std::vector<uint8_t> m_vCurrent;
    std::vector<uint8_t> m_vOld;

private:
    // Puts one ring into the first page that has room, or frees it if none has.
    void AddRing(HUNIT hOwner)
    {
        HUNIT hItem = SUnitAllocUnit(UNIT_ITEM, katest::ItemIndex("rin"), 0, 0, m_ptGame, nullptr, 0, 0, 0);
        ITEMSSetItemQuality(hItem, ITEMQUALITY_NORMAL);
        ITEMSSetItemLevel(hItem, 1);
        // The pages are tried in this order, and the next one is reached only when finding a place
        // or placing the ring failed on the current one.
        for (int32_t nPage : {0, 3, 4})
        {
            // The inventory record depends on the page, so it is looked up again for each one.
            const int32_t nRecord = UnitGetInventoryRecordIndex(hOwner, nPage, 0);
            int32_t nX = 0;
            int32_t nY = 0;
            if (INVENTORYFindFreePosition(hOwner->ptInventory, hItem, nRecord, &nX, &nY, nPage) &&
                INVENTORYPlaceItemAtPosition(hOwner->ptInventory, hItem, nX, nY, nRecord, 0, nPage))
            {
                // Placing puts the ring into the owner's grid. The page and position are then also
                // stored on the ring itself.
                ITEMSSetInvPage(hItem, static_cast<uint8_t>(nPage));
                UnitSetStaticX(hItem, nX);
                UnitSetStaticY(hItem, nY);
                return;
            }
        }
        // Without this, a ring that found no place would stay in the game with no owner.
        SUnitFreeUnit(m_ptGame, hItem);
    }

    katest::GameHost m_tHost;
    SGAMEDATA* m_ptGame = nullptr;
};

void BM_ReadVersion89Save(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    // Declared after the tables, so the world is built once they are loaded and destroyed before
    // they are.
    OldSaveWorld tWorld;
    tWorld.Read(tState, tWorld.m_vOld, PLAYERSAVEReadOldSave);
}
BENCHMARK(BM_ReadVersion89Save);

void BM_ReadCurrentSaveOfTheSameCharacter(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    OldSaveWorld tWorld;
    tWorld.Read(tState, tWorld.m_vCurrent, PLAYERSAVEReadSave);
}
BENCHMARK(BM_ReadCurrentSaveOfTheSameCharacter);

} // namespace

BENCHMARK_MAIN();
