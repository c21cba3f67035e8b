// The character save reader on damaged saves. Each input edits the valid save
// of a fixed character (items in the pack, on the body, in the belt, on the
// cursor and on a corpse): byte 0 holds the switches (bit 0 cut the save at
// the length in bytes 1 and 2, bit 1 keep the stored length and checksum
// instead of setting them again, bit 2 an expansion game), then records
// {offset low, offset high, xor} change single bytes. Saves that are sealed
// again reach the section readers. Nothing may crash, and a refused save
// leaves the game's pool as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/PLAYER/PlrSaveInternal.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/Palu/Palu.h"
#include "fuzz/support/FuzzTables.h"
#include "support/GameHost.h"
#include "support/ItemUnits.h"

namespace
{

constexpr uint8_t FUZZ_CUT = 0x1;
constexpr uint8_t FUZZ_KEEP_SEAL = 0x2;
constexpr uint8_t FUZZ_EXPANSION = 0x4;

HUNIT sItem(SGAMEDATA* ptGame, const char* szCode, int32_t nMode)
{
    HUNIT hItem = SUnitAllocUnit(UNIT_ITEM, katest::ItemIndex(szCode), 0, 0, ptGame, nullptr, 0, nMode, 0);
    if (hItem == nullptr)
    {
        std::abort();
    }
    ITEMSSetItemQuality(hItem, ITEMQUALITY_NORMAL);
    ITEMSSetItemLevel(hItem, 1);
    return hItem;
}

void sToGrid(SGAMEDATA* ptGame, HUNIT hOwner, const char* szCode, int32_t nX, int32_t nY)
{
    HUNIT hItem = sItem(ptGame, szCode, 0);
    const int32_t nRecord = UnitGetInventoryRecordIndex(hOwner, 0, ptGame->dwExpansion != 0);
    INVENTORYPlaceItemAtPosition(hOwner->ptInventory, hItem, nX, nY, nRecord, 0, 0);
    ITEMSSetInvPage(hItem, 0);
    UnitSetStaticX(hItem, nX);
    UnitSetStaticY(hItem, nY);
}

// The fixed character of the client.
HUNIT sCharacter(SGAMEDATA* ptGame, SCLIENT* ptClient)
{
    HUNIT hPlayer = SUnitAllocUnit(UNIT_PLAYER, 0, 0, 0, ptGame, nullptr, 0, PMODE_NEUTRAL, 0);
    ClientSetPlayerUnit(ptClient, hPlayer);
    SUnitSetClient(hPlayer, ptClient);
    sToGrid(ptGame, hPlayer, "rin", 2, 1);
    HUNIT hAxe = sItem(ptGame, "hax", 1);
    INVENTORYPlaceItemAtBodyLocation(hPlayer->ptInventory, hAxe, 4);
    ITEMSSetBodyLocation(hAxe, 4);
    HUNIT hPotion = sItem(ptGame, "hp1", 2);
    INVENTORYPlaceItemInBeltSlot(hPlayer->ptInventory, hPotion, 3);
    UnitSetStaticX(hPotion, 3);
    INVENTORYSetCursorItem(hPlayer->ptInventory, sItem(ptGame, "amu", 4));
    HUNIT hCorpse = SUnitAllocUnit(UNIT_PLAYER, 0, 10, 12, ptGame, nullptr, SUNIT_ALLOC_PLACE, PMODE_DEAD, 0);
    sToGrid(ptGame, hCorpse, "jew", 0, 0);
    INVENTORYAddCorpse(hPlayer->ptInventory, UnitGetId(hCorpse), 0, 1);
    return hPlayer;
}

void sReseal(std::vector<uint8_t>* pvSave)
{
    std::vector<uint8_t>& vSave = *pvSave;
    if (vSave.size() < SAVE_HEADER_SIZE)
    {
        return;
    }
    PlrSavePut(vSave.data(), SAVE_LENGTH_FIELD, static_cast<uint32_t>(vSave.size()));
    PlrSavePut(vSave.data(), SAVE_CHECKSUM_FIELD, 0);
    PlrSavePut(vSave.data(), SAVE_CHECKSUM_FIELD,
               PaluComputeChecksum(vSave.data(), static_cast<uint32_t>(vSave.size())));
}

void sRun(const uint8_t* pData, size_t nSize)
{
    const uint8_t bSwitches = nSize > 0 ? pData[0] : 0;
    katest::GameHost tHost;
    SGAMEDATA* ptGame = SrvLockGameByKey(SrvGetSlotKey(tHost.CreateGame("FuzzSave")));
    ptGame->dwExpansion = (bSwitches & FUZZ_EXPANSION) != 0 ? 1 : 0;
    SCLIENT* ptOwner = ClientAddToGame(ptGame, 1, 0, "Fuzzer", "", 0, 0);
    std::vector<uint8_t> vSave(SAVE_BUFFER_SIZE);
    int32_t nLength = 0;
    if (PLAYERSAVEWriteSave(ptGame, sCharacter(ptGame, ptOwner), vSave.data(), &nLength,
                            CHARACTER_SAVE_LARGEST, 0, 0) != 0)
    {
        std::abort();
    }
    vSave.resize(static_cast<size_t>(nLength));

    size_t nAt = 1;
    if ((bSwitches & FUZZ_CUT) != 0 && nSize >= 3)
    {
        vSave.resize(static_cast<size_t>(pData[1] | pData[2] << 8) % (vSave.size() + 1));
        nAt = 3;
    }
    for (; nAt + 3 <= nSize && !vSave.empty(); nAt += 3)
    {
        vSave[static_cast<size_t>(pData[nAt] | pData[nAt + 1] << 8) % vSave.size()] ^= pData[nAt + 2];
    }
    if ((bSwitches & FUZZ_KEEP_SEAL) == 0)
    {
        sReseal(&vSave);
    }

    SCLIENT* ptReader = ClientAddToGame(ptGame, 2, 0, "Fuzzer", "", 0, 0);
    ClientSetUnitCached(ptReader);
    const size_t nBlocks = PaluGetPoolBlockCount(ptGame->hMemPool);
    HUNIT hLoaded = nullptr;
    const int32_t nError =
        PLAYERSAVEReadSave(ptGame, ptReader, vSave.data(), static_cast<int32_t>(vSave.size()), &hLoaded);
    if ((nError != 0) != (hLoaded == nullptr) ||
        (nError != 0 && PaluGetPoolBlockCount(ptGame->hMemPool) != nBlocks))
    {
        std::abort();
    }
    ClientRemoveFromGame(ptGame, 2, 0);
    ClientRemoveFromGame(ptGame, 1, 0);
    SrvUnlockGame(ptGame);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    kafuzz::LoadBundledTables();
    kafuzz::RunWithoutLeaks(sRun, pData, nSize);
    return 0;
}
