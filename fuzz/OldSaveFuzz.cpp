// The reader of old-form character saves (versions 71 to 91) on damaged
// saves. Byte 0 holds the switches: bits 0-1 pick the form (version 71, 80
// or 89), bit 2 cuts the save at the length in bytes 1 and 2, bit 3 makes an
// expansion game; then records {offset low, offset high, xor} change single
// bytes. Nothing may crash, a refused save leaves no player and the game's
// pool as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/Units.h"
#include "KaCommon/SKILLS/SkillsUse.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/PLAYER/PlrSaveInternal.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/Palu/Palu.h"
#include "fuzz/support/FuzzTables.h"
#include "support/GameHost.h"
#include "support/ItemUnits.h"
#include "support/OldSave.h"

namespace
{

// Builds an undamaged old-form save inside a fresh game, damages it as the input says and gives it
// to the reader on behalf of a client that has just joined. sRun sets the game's type first, since
// sSave and sItemList both read it while they build. The cut comes before the edits, whose offsets
// wrap at the length that is left. The pool is counted just before the read, so what the building
// and the joining allocated does not enter the comparison.
constexpr uint8_t FUZZ_CUT = 0x4;
constexpr uint8_t FUZZ_EXPANSION = 0x8;
// Indexed by the low two switch bits: the fourth entry repeats 89 so that the value 3 stays inside
// the array.
constexpr uint32_t sgcVersions[] = {71, 80, 89, 89};

// The item list of a character with a ring in the pack and an axe in hand.
std::vector<uint8_t> sItemList(SGAMEDATA* ptGame)
{
    HUNIT hPlayer = SUnitAllocUnit(UNIT_PLAYER, 0, 0, 0, ptGame, nullptr, 0, PMODE_NEUTRAL, 0);
    HUNIT hRing = SUnitAllocUnit(UNIT_ITEM, katest::ItemIndex("rin"), 0, 0, ptGame, nullptr, 0, 0, 0);
    HUNIT hAxe = SUnitAllocUnit(UNIT_ITEM, katest::ItemIndex("hax"), 0, 0, ptGame, nullptr, 0, 1, 0);
    if (hPlayer == nullptr || hRing == nullptr || hAxe == nullptr)
    {
        std::abort();
    }
    for (HUNIT hItem : {hRing, hAxe})
    {
        ITEMSSetItemQuality(hItem, ITEMQUALITY_NORMAL);
        ITEMSSetItemLevel(hItem, 1);
    }
    INVENTORYPlaceItemAtPosition(hPlayer->ptInventory, hRing, 1, 1,
                                 UnitGetInventoryRecordIndex(hPlayer, 0, ptGame->dwExpansion != 0), 0, 0);
    ITEMSSetInvPage(hRing, 0);
    UnitSetStaticX(hRing, 1);
    UnitSetStaticY(hRing, 1);
    INVENTORYPlaceItemAtBodyLocation(hPlayer->ptInventory, hAxe, 4);
    ITEMSSetBodyLocation(hAxe, 4);
    std::vector<uint8_t> vList(SAVE_BUFFER_SIZE);
    const int32_t nUsed =
        PLAYERSAVEWriteItemList(ptGame, hPlayer, vList.data(), static_cast<int32_t>(vList.size()), 0, 0);
    // An empty or failed list would leave nothing to damage, so it stops the run as a setup error.
    if (nUsed <= 0)
    {
        std::abort();
    }
    vList.resize(static_cast<size_t>(nUsed));
    SUnitFreeUnit(ptGame, hPlayer);
    return vList;
}

std::vector<uint8_t> sSave(SGAMEDATA* ptGame, uint32_t dwVersion)
{
    katest::OldSaveFields tFields;
    tFields.dwVersion = dwVersion;
    tFields.dwStatus = ptGame->dwExpansion != 0 ? 0x20 : 0;
    tFields.bHotkeys[0] = 160;
    tFields.vStats = {{0, 30}, {6, 50}, {12, 9}, {14, 300}};
    tFields.vSkillLevels.assign(static_cast<size_t>(SkillsGetClassSkillCount(0)), 1);
    // Version 71 keeps the defaults of these four fields. The others carry the same list twice,
    // for the character and for a corpse.
    if (dwVersion > 71)
    {
        const std::vector<uint8_t> vList = sItemList(ptGame);
        tFields.vItems = vList;
        tFields.vCorpses = katest::OldSaveCorpses(1, vList);
        tFields.vMerc = katest::OldSaveMerc(0, 5, 1, 0, 5000, {0x4A, 0x4D, 0, 0});
        tFields.vTrailing = katest::OldSaveTrailing({1, 2, 160}, true, 3, 4);
    }
    return katest::OldSaveBuild(tFields);
}

void sRun(const uint8_t* pData, size_t nSize)
{
    const uint8_t bSwitches = nSize > 0 ? pData[0] : 0;
    katest::GameHost tHost;
    SGAMEDATA* ptGame = SrvLockGameByKey(SrvGetSlotKey(tHost.CreateGame("FuzzOldSave")));
    ptGame->dwExpansion = (bSwitches & FUZZ_EXPANSION) != 0 ? 1 : 0;
    std::vector<uint8_t> vSave = sSave(ptGame, sgcVersions[bSwitches & 3]);
    size_t nAt = 1;
    if ((bSwitches & FUZZ_CUT) != 0 && nSize >= 3)
    {
        // The modulus is one more than the size, so the result runs from 0 to the full length and
        // never grows the save: with 1000 bytes, 1000 keeps all and 1001 gives 0.
        vSave.resize(static_cast<size_t>(pData[1] | pData[2] << 8) % (vSave.size() + 1));
        nAt = 3;
    }
    // An emptied save takes no edits, as the modulus below would be zero; a last record of fewer
    // than three bytes is dropped.
    for (; nAt + 3 <= nSize && !vSave.empty(); nAt += 3)
    {
        // In a save of 200 bytes the record {0x05, 0x01, 0x80} means offset 261, wraps to 61 and
        // flips the top bit there.
        vSave[static_cast<size_t>(pData[nAt] | pData[nAt + 1] << 8) % vSave.size()] ^= pData[nAt + 2];
    }

    SCLIENT* ptReader = ClientAddToGame(ptGame, 2, 0, "Tester", "", 0, 0);
    ClientSetUnitCached(ptReader);
    const size_t nBlocks = PaluGetPoolBlockCount(ptGame->hMemPool);
    HUNIT hLoaded = nullptr;
    const int32_t nError =
        PLAYERSAVEReadOldSave(ptGame, ptReader, vSave.data(), static_cast<int32_t>(vSave.size()), &hLoaded);
    // Error and player must exclude each other: success without a player fails here just as an
    // error with one does. The block count is compared only after an error, since a loaded player
    // may hold blocks.
    if ((nError != 0) != (hLoaded == nullptr) ||
        (nError != 0 && PaluGetPoolBlockCount(ptGame->hMemPool) != nBlocks))
    {
        std::abort();
    }
    ClientRemoveFromGame(ptGame, 2, 0);
    SrvUnlockGame(ptGame);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    // The tables are loaded outside the leak check, so their blocks are not taken for a leak of
    // this input.
    kafuzz::LoadBundledTables();
    kafuzz::RunWithoutLeaks(sRun, pData, nSize);
    return 0;
}
