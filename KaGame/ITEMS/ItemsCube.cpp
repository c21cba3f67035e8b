// Cube transmutation: the items on a player's cube page are tested against
// the loaded recipe rows in table order, and the first recipe whose
// conditions and inputs all match turns them into its outputs.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/CubeMain.h"
#include "KaCommon/DATATBLS/ItemProperty.h"
#include "KaCommon/DATATBLS/ItemStatCost.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/ITEMS/ItemMods.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/ITEMS/ItemsSockets.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/ITEMS/ItemsInternal.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/Palu/Palu.h"

namespace
{

constexpr uint8_t sgcPageMain = 0;
constexpr uint8_t sgcPageCube = 3;
constexpr uint16_t sgcEventCodeTransmuted = 4;
constexpr uint32_t sgcGoneFlags = 0x20;
constexpr uint8_t sgcAnyClass = 0xFF;
// Rows with a version below this one are open to games without the expansion; rows at or above it
// need the expansion.
constexpr int16_t sgcExpansionVersion = 100;
constexpr uint32_t sgcBlankCode = 0x20202020; // "    "
constexpr uint32_t sgcCodeStaff = 0x20747368; // "hst "
constexpr uint32_t sgcCodeFlail = 0x20326671; // "qf2 "
// Bounds the fixed array in sPlayerTradePickItemOfType; the search stops once that many rows are
// collected.
constexpr int32_t sgcMaxTypeCandidates = 256;
constexpr int32_t sgcChanceAlways = 100;

// Recipe conditions (`op`).
constexpr int32_t sgcOpDayOfMonth = 1;
// The player and item blocks hold twelve ops each, and sStatConditionHolds relies on that layout:
// three kinds of value times four compares.
constexpr int32_t sgcOpDayOfWeek = 2;
constexpr int32_t sgcOpPlayerFirst = 3;
constexpr int32_t sgcOpPlayerLast = 14;
constexpr int32_t sgcOpItemFirst = 15;
constexpr int32_t sgcOpItemLast = 26;
constexpr int32_t sgcOpFileIndex = 27;
constexpr int32_t sgcOpQuestDifficulty = 28;

// Input flags as one word (the row keeps them in two bytes).
constexpr uint32_t sgcInItem = 0x1;
constexpr uint32_t sgcInType = 0x2;
constexpr uint32_t sgcInNoSocket = 0x4;
constexpr uint32_t sgcInSocketed = 0x8;
constexpr uint32_t sgcInEthereal = 0x10;
constexpr uint32_t sgcInNotEthereal = 0x20;
constexpr uint32_t sgcInNamed = 0x40;
constexpr uint32_t sgcInUpgraded = 0x80;
constexpr uint32_t sgcInNormal = 0x100;
constexpr uint32_t sgcInExceptional = 0x200;
constexpr uint32_t sgcInElite = 0x400;
constexpr uint32_t sgcInNoRunes = 0x800;

// Output flags as one word.
constexpr uint32_t sgcOutMod = 0x1;
constexpr uint32_t sgcOutSocket = 0x2;
constexpr uint32_t sgcOutEthereal = 0x4;
constexpr uint32_t sgcOutUnsocket = 0x10;
constexpr uint32_t sgcOutRemove = 0x20;
constexpr uint32_t sgcOutRegenerate = 0x40;
constexpr uint32_t sgcOutExceptional = 0x80;
constexpr uint32_t sgcOutElite = 0x100;
constexpr uint32_t sgcOutRepair = 0x200;
constexpr uint32_t sgcOutRecharge = 0x400;

// Null means the system's local time. The pointer is atomic, so replacing it while another thread
// starts a transmutation cannot tear it.
std::atomic<PFNCUBELOCALDATE> sgpfnCubeLocalDate{nullptr};

// What input 1 matched, kept for each output.
struct SCUBERESULT
{
    // It still points at the original on the cube page, so it may be used only until
    // sRemoveCubeItems runs.
    HUNIT hItem;    // the matched item when the output is made from it
    int32_t nRow;   // the base row to use, -1 for none
    int32_t nLevel; // the matched item's level
};
using SCUBERESULTS = std::array<SCUBERESULT, CUBE_OUTPUTS>;

// The items on the cube page and which of them an input took already. The
// marks cover every item, however many the inventory holds.
struct SCUBEPAGE
{
    std::vector<HUNIT> vItems;
    // Runs parallel to vItems: entry i belongs to item i. It is cleared before each recipe is
    // tried.
    std::vector<uint8_t> vUsed;
};

// The second byte lands in bits 8 to 15, so a value of 0x2 there reads as 0x200, the exceptional
// tier flag. The cast widens the byte before the shift.
uint32_t sInputFlags(const SCUBEINPUT& tInput)
{
    return tInput.nFlags | static_cast<uint32_t>(tInput.nFlags2) << 8;
}

uint32_t sOutputFlags(const SCUBEOUTPUT& tOutput)
{
    return tOutput.nFlags | static_cast<uint32_t>(tOutput.nFlags2) << 8;
}

// Kinds 0 to 3 are the op's offset modulo 4; the default case is therefore the equality test of
// kind 3.
bool sCompare(int32_t nKind, int32_t nHave, int32_t nWant)
{
    switch (nKind)
    {
    case 0:
        return nHave >= nWant;
    case 1:
        return nHave <= nWant;
    case 2:
        return nHave != nWant;
    default:
        return nHave == nWant;
    }
}

// The stat tests of ops 3..26 on a unit, from the op's offset inside its
// block of twelve: full stat, base stat or bonus, each with four compares.
bool sStatConditionHolds(HUNIT hUnit, const SCUBERECIPE& tRecipe, int32_t nOffset)
{
    // A recipe without a usable stat, or a missing unit, counts as holding, so the condition is
    // dropped rather than the recipe.
    const SSTATSDESC* ptStat = tRecipe.nParam >= 0 ? DataTablesGetStatsDesc(tRecipe.nParam) : nullptr;
    if (ptStat == nullptr || hUnit == nullptr)
    {
        return true;
    }
    const int32_t nFull = StatsGetUnitStat(hUnit, tRecipe.nParam, 0);
    const int32_t nBase = StatsGetUnitBaseStat(hUnit, tRecipe.nParam, 0);
    // Offset / 4 picks the value and offset % 4 the compare. Op 8 on the player has offset 5: 5 /
    // 4 is 1, the base stat, and 5 % 4 is 1, "at most". The bonus is what the full stat has beyond
    // the base.
    const int32_t nHave = nOffset / 4 == 0 ? nFull : nOffset / 4 == 1 ? nBase : nFull - nBase;
    // The recipe value is scaled down by the stat's shift before the compare: 2560 with a shift of
    // 8 is tested as 10.
    return sCompare(nOffset % 4, nHave, tRecipe.nValue >> ptStat->nValShift);
}

// Covers only the ops that can be decided without an item. Others pass here and are tested later,
// by sFirstInputHolds or sItemMatchesInput.
bool sRecipeConditionHolds(HUNIT hPlayer, const SCUBERECIPE& tRecipe, const SYSTEMTIME& tDate)
{
    const int32_t nOp = tRecipe.nOp;
    if (nOp == sgcOpDayOfMonth)
    {
        // Both ends count: with nParam 10 and nValue 15 the recipe works from the 10th through the
        // 15th.
        return tDate.wDay >= tRecipe.nParam && tDate.wDay <= tRecipe.nValue;
    }
    if (nOp == sgcOpDayOfWeek)
    {
        // SYSTEMTIME counts days from Sunday as 0, while the recipe counts from 1, so nValue 1 is
        // Sunday and 7 is Saturday.
        return tDate.wDayOfWeek + 1 == tRecipe.nValue;
    }
    if (nOp >= sgcOpPlayerFirst && nOp <= sgcOpPlayerLast)
    {
        return sStatConditionHolds(hPlayer, tRecipe, nOp - sgcOpPlayerFirst);
    }
    return true;
}

// The cheap tests that need no look at single items. The input count must equal the number of
// items on the page exactly; a stack counts as one item there, whatever its quantity. This matters
// for safety of the player's goods, since a success clears the whole page.
bool sRecipeAllowed(SGAMEDATA* ptGame, HUNIT hPlayer, const SCUBERECIPE& tRecipe, int32_t nItems,
                    const SYSTEMTIME& tDate)
{
    return tRecipe.nEnabled != 0 && (ptGame->dwExpansion != 0 || tRecipe.nVersion < sgcExpansionVersion) &&
           (tRecipe.nLadder == 0 || ptGame->dwLadder != 0 || ptGame->bGameType != 0) &&
           ptGame->bDifficulty >= tRecipe.nMinDiff &&
           (tRecipe.nClass == sgcAnyClass || tRecipe.nClass == UnitGetClass(hPlayer)) &&
           tRecipe.nNumInputs == nItems && sRecipeConditionHolds(hPlayer, tRecipe, tDate);
}

bool sItemRowAllowed(SGAMEDATA* ptGame, const SITEMSTATS* ptRow)
{
    return ptRow != nullptr && (ptGame->dwExpansion != 0 || ptRow->nVersion < sgcExpansionVersion);
}

// Either sign is enough: the socketed flag or a positive socket stat. The input tests and
// sFinishOutput share this answer, so both agree on which items already have sockets.
bool sHasSockets(HUNIT hItem)
{
    return ITEMSCheckItemFlag(hItem, ITEMFLAG_SOCKETED, __LINE__, __FILE__) != 0 ||
           StatsGetUnitStat(hItem, STAT_SOCKETS, 0) > 0;
}

// With the tier flag an item of the named base matches through its own
// tier: normal items the normal code, exceptional ones the normal or
// exceptional code, elite ones any of the three.
bool sTierMatches(const SITEMSTATS& tItemRow, uint32_t dwItemCode, uint32_t dwInputCode)
{
    if (dwItemCode == tItemRow.dwNormCode)
    {
        return dwInputCode == tItemRow.dwNormCode;
    }
    if (dwItemCode == tItemRow.dwUberCode)
    {
        return dwInputCode == tItemRow.dwNormCode || dwInputCode == tItemRow.dwUberCode;
    }
    if (dwItemCode == tItemRow.dwUltraCode)
    {
        return dwInputCode == tItemRow.dwNormCode || dwInputCode == tItemRow.dwUberCode ||
               dwInputCode == tItemRow.dwUltraCode;
    }
    return false;
}

// nItem has two readings: a base row with the item flag, an item type without it. The item flag is
// looked at first and wins when both are set. The tier flag has an effect only together with the
// item flag.
bool sKindMatches(HUNIT hItem, const SITEMSTATS& tItemRow, const SCUBEINPUT& tInput, uint32_t dwFlags)
{
    if (tInput.nItem == CUBEINPUT_ANY_ITEM)
    {
        return true;
    }
    if ((dwFlags & sgcInItem) != 0)
    {
        if ((dwFlags & sgcInUpgraded) != 0)
        {
            const SITEMSTATS* ptInputRow = DataTablesGetItemStats(tInput.nItem);
            return ptInputRow != nullptr && sTierMatches(tItemRow, ITEMSGetCode(hItem), ptInputRow->dwCode);
        }
        return UnitGetClass(hItem) == tInput.nItem;
    }
    return ITEMSIsA(hItem, tInput.nItem) != 0;
}

// Each test rejects on its own, so an item matches only when it passes all the constraints the
// input sets. A quality of 0 and a clear flag place no constraint.
bool sItemMatchesInput(SGAMEDATA* ptGame, HUNIT hItem, const SITEMSTATS& tItemRow, const SCUBERECIPE& tRecipe,
                       const SCUBEINPUT& tInput)
{
    const uint32_t dwFlags = sInputFlags(tInput);
    if (!sKindMatches(hItem, tItemRow, tInput, dwFlags))
    {
        return false;
    }
    if (tInput.nQuality != 0 && ITEMSGetItemQuality(hItem) != tInput.nQuality)
    {
        return false;
    }
    // Named ids in recipes are one higher than file indexes: an item with file index 41 answers to
    // wNamedId 42.
    if ((dwFlags & sgcInNamed) != 0 && ITEMSGetFileIndex(hItem) + 1 != tInput.wNamedId)
    {
        return false;
    }
    // With both socket flags set, only the "no socket" one is tested. The ethereal pair below
    // works the same way, with "not ethereal" going first.
    if ((dwFlags & sgcInNoSocket) != 0 ? sHasSockets(hItem)
                                       : (dwFlags & sgcInSocketed) != 0 && !sHasSockets(hItem))
    {
        return false;
    }
    const bool bEthereal = ITEMSIsEthereal(hItem) != 0;
    if ((dwFlags & sgcInNotEthereal) != 0 ? bEthereal : (dwFlags & sgcInEthereal) != 0 && !bEthereal)
    {
        return false;
    }
    const uint32_t dwCode = ITEMSGetCode(hItem);
    // The first tier flag set decides, in the order normal, exceptional, elite; the others are
    // then ignored.
    if ((dwFlags & sgcInNormal) != 0        ? dwCode != tItemRow.dwNormCode
        : (dwFlags & sgcInExceptional) != 0 ? dwCode != tItemRow.dwUberCode
        : (dwFlags & sgcInElite) != 0       ? dwCode != tItemRow.dwUltraCode
                                            : false)
    {
        return false;
    }
    if ((dwFlags & sgcInNoRunes) != 0 &&
        ITEMSCheckItemFlag(hItem, ITEMFLAG_RUNEWORD, __LINE__, __FILE__) != 0)
    {
        return false;
    }
    // Only op 28 looks at the quest difficulty, and only for quest items whose row asks for the
    // check. Such an item must carry a difficulty no lower than that of the current game.
    return tRecipe.nOp != sgcOpQuestDifficulty || tItemRow.nQuest == 0 || tItemRow.nQuestDiffCheck == 0 ||
           StatsGetUnitStat(hItem, STAT_QUEST_DIFFICULTY, 0) >= ptGame->bDifficulty;
}

// The item conditions of input 1 (ops 15..27) and the socket ability an
// output made from it needs.
bool sFirstInputHolds(HUNIT hItem, const SCUBERECIPE& tRecipe)
{
    const SCUBEOUTPUT& tOutput = tRecipe.tOutputs[0];
    const bool bFromItem =
        tOutput.nType == CUBEOUTPUT_TYPE_USEITEM || tOutput.nType == CUBEOUTPUT_TYPE_USETYPE;
    // Checked while matching, so an item that cannot hold sockets makes the recipe fail before
    // anything is consumed. Only output 0 is looked at.
    if (bFromItem && (sOutputFlags(tOutput) & sgcOutSocket) != 0 && ITEMSGetMaxSockets(hItem) <= 0)
    {
        return false;
    }
    const int32_t nOp = tRecipe.nOp;
    if (nOp >= sgcOpItemFirst && nOp <= sgcOpItemLast)
    {
        return sStatConditionHolds(hItem, tRecipe, nOp - sgcOpItemFirst);
    }
    // Op 27 excludes a file index: the item passes when its index differs from nValue. Ops outside
    // the item block pass here.
    return nOp != sgcOpFileIndex || ITEMSGetFileIndex(hItem) != tRecipe.nValue;
}

// The base row of the matched item's better tier (ubercode or ultracode),
// or nRow when it has none the game allows.
int32_t sUpgradedRow(SGAMEDATA* ptGame, uint32_t dwCode, int32_t nRow)
{
    int nIndex = 0;
    if (dwCode == sgcBlankCode || dwCode == 0)
    {
        return nRow;
    }
    const SITEMSTATS* ptRow = DataTablesGetItemStatsByCode(dwCode, &nIndex);
    // nIndex is used only when the lookup gave a row this game allows. Otherwise the caller's row
    // stands, which may be -1.
    return sItemRowAllowed(ptGame, ptRow) ? nIndex : nRow;
}

// The flags and type of output 0 alone decide what is kept, and the same result is then copied to
// the entries of the other outputs. Those outputs therefore see a matched item only if output 0
// asked for one.
void sFillResults(SGAMEDATA* ptGame, HUNIT hItem, const SITEMSTATS& tItemRow, const SCUBERECIPE& tRecipe,
                  SCUBERESULTS& tResults)
{
    const SCUBEOUTPUT& tOutput = tRecipe.tOutputs[0];
    const uint32_t dwFlags = sOutputFlags(tOutput);
    SCUBERESULT tResult{nullptr, -1, ITEMSGetItemLevel(hItem)};
    if ((dwFlags & sgcOutMod) != 0 || tOutput.nType == CUBEOUTPUT_TYPE_USEITEM ||
        tOutput.nType == CUBEOUTPUT_TYPE_USETYPE)
    {
        tResult.hItem = hItem;
    }
    if (tOutput.nType == CUBEOUTPUT_TYPE_USETYPE)
    {
        tResult.nRow = UnitGetClass(hItem);
    }
    if ((dwFlags & sgcOutExceptional) != 0)
    {
        // The exceptional flag goes before the elite one. For a "use item" output nRow is still -1
        // here, so a missing better tier leaves -1 and sOutputRow falls back to the item's own
        // base.
        tResult.nRow = sUpgradedRow(ptGame, tItemRow.dwUberCode, tResult.nRow);
    }
    else if ((dwFlags & sgcOutElite) != 0)
    {
        tResult.nRow = sUpgradedRow(ptGame, tItemRow.dwUltraCode, tResult.nRow);
    }
    tResults.fill(tResult);
}

// Walks the whole page and marks each unused item that fits, without stopping at the needed count.
// Marks of earlier inputs are respected, so the order of inputs matters: a broad input placed
// first can take items a narrower one needs. On failure the marks stay until the next recipe
// clears them.
BOOL sPlayerTradeMatchCubeInput(SGAMEDATA* ptGame, SCUBEPAGE& tPage, const SCUBERECIPE& tRecipe,
                                int32_t nInput, SCUBERESULTS& tResults)
{
    const SCUBEINPUT& tInput = tRecipe.tInputs[nInput];
    const uint32_t dwFlags = sInputFlags(tInput);
    // An input with neither flag is an empty slot and holds without taking an item. If input 1 is
    // empty, the results keep the defaults set by PlayerTradeTransmute.
    if ((dwFlags & (sgcInItem | sgcInType)) == 0)
    {
        return 1;
    }
    const int32_t nNeeded = tInput.nQuantity != 0 ? tInput.nQuantity : 1;
    int32_t nCount = 0;
    bool bAnyStackable = false;
    for (size_t i = 0; i < tPage.vItems.size(); ++i)
    {
        const HUNIT hItem = tPage.vItems[i];
        const SITEMSTATS* ptItemRow = ITEMSGetBaseRow(hItem);
        if (tPage.vUsed[i] != 0 || ptItemRow == nullptr ||
            !sItemMatchesInput(ptGame, hItem, *ptItemRow, tRecipe, tInput))
        {
            continue;
        }
        if (nInput == 0)
        {
            if (!sFirstInputHolds(hItem, tRecipe))
            {
                continue;
            }
            // Runs for each item that fits input 1, so when several do, the last one in page order
            // is the one the outputs are made from.
            sFillResults(ptGame, hItem, *ptItemRow, tRecipe, tResults);
        }
        ++nCount;
        bAnyStackable = bAnyStackable || ITEMSIsStackable(hItem) != 0;
        tPage.vUsed[i] = 1;
    }
    // Without stackables the count must be exact: three matching gems fail an input that wants
    // two. One stackable among the matches relaxes this to "at least". Items are counted here, not
    // the quantity inside a stack.
    return (bAnyStackable ? nCount >= nNeeded : nCount == nNeeded) ? 1 : 0;
}

// Collects the spawnable rows of the type that the level and game version allow, then draws one.
// The game seed is used once for the start and again only when two or more rows qualify. Changing
// the number of draws would change later random results of the game.
int32_t sPlayerTradePickItemOfType(SGAMEDATA* ptGame, int32_t nLevel, int32_t nType)
{
    const SITEMSTATSDATATBLDESC* ptDesc = DataTablesGetItemStatsDesc();
    const int32_t nRows = ptDesc != nullptr ? ptDesc->nItemStats : 0;
    if (nRows <= 0)
    {
        return 0;
    }
    const bool bExpansionItems = ITEMSGetGameItemVersion(ptGame) >= sgcExpansionVersion;
    // The random start decides which rows are kept when more than the array holds would qualify.
    // With 500 rows and start 498 the walk goes 498, 499, 0, 1 and on to 497.
    const int32_t nStart = static_cast<int32_t>(SeedRandomRange(&ptGame->tGameSeed, nRows));
    std::array<int32_t, sgcMaxTypeCandidates> anCandidates{};
    int32_t nCandidates = 0;
    // Every row is a candidate once, the one before the start too.
    for (int32_t nStep = 0; nStep < nRows && nCandidates < sgcMaxTypeCandidates; ++nStep)
    {
        const int32_t nRow = (nStart + nStep) % nRows;
        const SITEMSTATS* ptRow = DataTablesGetItemStats(nRow);
        if (ptRow != nullptr && ITEMSCheckItemTypeId(nRow, nType) != 0 && ptRow->nSpawnable != 0 &&
            (ptRow->nVersion < sgcExpansionVersion || bExpansionItems) && ptRow->nLevel <= nLevel)
        {
            anCandidates[nCandidates++] = nRow;
        }
    }
    if (nCandidates <= 1)
    {
        return nCandidates == 1 ? anCandidates[0] : 0;
    }
    return anCandidates[SeedRandomRange(&ptGame->tGameSeed, nCandidates)];
}

// A fixed level wins; 0 means a mix of player and item level in percent. With nPLvl 50, nILvl 50,
// a level 80 player and a level 61 item the parts are 40 and 30, each rounded down, so 70.
int32_t sOutputLevel(HUNIT hPlayer, const SCUBEOUTPUT& tOutput, const SCUBERESULT& tResult)
{
    int32_t nLevel = tOutput.nLvl;
    if (nLevel == 0)
    {
        nLevel = tOutput.nPLvl * StatsGetUnitStat(hPlayer, STAT_LEVEL, 0) / 100 +
                 tOutput.nILvl * tResult.nLevel / 100;
    }
    // The inner max keeps the upper bound at 1 or more; std::clamp is undefined when its upper
    // bound lies below the lower.
    return std::clamp(nLevel, 1, std::max(DataTablesGetMaxLevel(0), 1));
}

// The base row an output gives the item made from the matched one; -1 when
// no row fits (a type no row of the level has).
int32_t sOutputRow(SGAMEDATA* ptGame, const SCUBEOUTPUT& tOutput, const SCUBERESULT& tResult, int32_t nLevel)
{
    switch (tOutput.nType)
    {
    case CUBEOUTPUT_TYPE_USEITEM:
        // Without a better tier the item keeps its own base.
        return tResult.nRow >= 0 || tResult.hItem == nullptr ? tResult.nRow : UnitGetClass(tResult.hItem);
    case CUBEOUTPUT_TYPE_USETYPE:
        return tResult.nRow;
    case CUBEOUTPUT_TYPE_ITEM:
        return tOutput.nItem;
    case CUBEOUTPUT_TYPE_ITEMTYPE:
    {
        // The picker answers 0 also when nothing fits; row 0 counts only
        // when it is of the type.
        const int32_t nRow = sPlayerTradePickItemOfType(ptGame, nLevel, tOutput.nItem);
        return ITEMSCheckItemTypeId(nRow, tOutput.nItem) != 0 ? nRow : -1;
    }
    default:
        return 0;
    }
}

// The socketed items are copied along unless an output flag strips them. With the remove flag
// sCopySocketed saves them separately; with the unsocket flag alone they are not carried over.
HUNIT sCopyMatched(SGAMEDATA* ptGame, HUNIT hSource, uint32_t dwFlags)
{
    const BOOL bWithSocketed = (dwFlags & (sgcOutUnsocket | sgcOutRemove)) == 0 ? 1 : 0;
    HUNIT hCopy = ITEMSCopyItem(ptGame, hSource, 0, bWithSocketed);
    if (hCopy != nullptr)
    {
        UnitSetMode(hCopy, ITEM_MODE_ONCURSOR);
    }
    return hCopy;
}

// Flag 0x1: the matched item again with a new base row.
HUNIT sRebaseMatched(SGAMEDATA* ptGame, const SCUBEOUTPUT& tOutput, const SCUBERESULT& tResult,
                     int32_t nLevel)
{
    const int32_t nRow = sOutputRow(ptGame, tOutput, tResult, nLevel);
    // A failed rebase makes nothing. The row test also catches the -1 that sOutputRow gives when
    // no base fits.
    if (tResult.hItem == nullptr || DataTablesGetItemStats(nRow) == nullptr)
    {
        return nullptr;
    }
    HUNIT hCopy = sCopyMatched(ptGame, tResult.hItem, sOutputFlags(tOutput));
    if (hCopy == nullptr)
    {
        return nullptr;
    }
    // The class must change before the base stats are set up, since that call is given no row of
    // its own and has only the item to go by.
    hCopy->nClass = nRow;
    ITEMSInitBaseStats(ptGame, hCopy, nullptr, 0);
    UnitSetMode(hCopy, ITEM_MODE_ONCURSOR);
    return hCopy;
}

// Builds a new item from the output's own fields instead of copying the matched one. It returns
// null when the row does not exist or the creation fails, and sMakeOutput then counts no output.
HUNIT sCreateOutput(SGAMEDATA* ptGame, HUNIT hPlayer, const SCUBEOUTPUT& tOutput, const SCUBERESULT& tResult,
                    int32_t nLevel)
{
    const int32_t nRow = sOutputRow(ptGame, tOutput, tResult, nLevel);
    if (DataTablesGetItemStats(nRow) == nullptr)
    {
        return nullptr;
    }
    const uint32_t dwFlags = sOutputFlags(tOutput);
    SITEMCREATE tCreate{};
    tCreate.hOwner = hPlayer;
    tCreate.ptGame = ptGame;
    tCreate.nItemLevel = nLevel;
    tCreate.nItemIndex = nRow;
    tCreate.eMode = ITEM_MODE_ONCURSOR;
    tCreate.wUnitFlags = 1;
    tCreate.nQuality = tOutput.nQuality;
    tCreate.nFileIndex = tOutput.wNamedId;
    // Regeneration creates the same item anew: quality, identity and level come from the matched
    // item and replace the output's values. The + 1 turns the file index into the numbering that
    // wNamedId uses.
    if (tOutput.nType == CUBEOUTPUT_TYPE_USETYPE && (dwFlags & sgcOutRegenerate) != 0 &&
        tResult.hItem != nullptr)
    {
        tCreate.nQuality = ITEMSGetItemQuality(tResult.hItem);
        tCreate.nFileIndex = ITEMSGetFileIndex(tResult.hItem) + 1;
        tCreate.nItemLevel = ITEMSGetItemLevel(tResult.hItem);
    }
    tCreate.wVersion = ITEMSGetGameItemVersion(ptGame);
    for (int32_t i = 0; i < CUBE_OUTPUT_AFFIXES; ++i)
    {
        tCreate.nPrefix[i] = tOutput.wPrefix[i];
        tCreate.nSuffix[i] = tOutput.wSuffix[i];
    }
    // A quantity of 0 leaves the sockets to the item creation. With a quantity given, creation
    // must add none, because sFinishOutput skips items that already have sockets and could not set
    // the wanted number.
    tCreate.dwCreateFlags =
        (dwFlags & sgcOutSocket) != 0 && tOutput.nQuantity == 0 ? ITEMCREATE_SOCKETS : ITEMCREATE_NOSOCKETS;
    tCreate.dwCreateFlags |= (dwFlags & sgcOutEthereal) != 0 ? ITEMCREATE_ETHEREAL : ITEMCREATE_NOETHEREAL;
    // A unique that was still free in this game stays free for its drops.
    const auto adwUniques = std::to_array(ptGame->dwUniqueDropped);
    HUNIT hItem = ITEMSCreateItem(ptGame, &tCreate, 0);
    if (hItem != nullptr && ITEMSGetItemQuality(hItem) == ITEMQUALITY_UNIQUE)
    {
        const int32_t nUnique = ITEMSGetFileIndex(hItem);
        // Index 70 is bit 6 of word 2. The bit is cleared only if it was clear in the copy, so a
        // unique that had dropped earlier stays marked as dropped.
        if (nUnique >= 0 && nUnique < GAME_UNIQUE_DROP_BITS &&
            (adwUniques[nUnique / 32] & 1u << nUnique % 32) == 0)
        {
            ptGame->dwUniqueDropped[nUnique / 32] &= ~(1u << nUnique % 32);
        }
    }
    return hItem;
}

// The count is capped at the item's own stack limit: 500 on an item that stacks to 350 gives 350.
void sSetQuantity(HUNIT hItem, int32_t nCount)
{
    StatsSetUnitStat(hItem, STAT_QUANTITY, std::min(ITEMSGetTotalMaxStack(hItem), nCount), 0);
}

void sApplyMods(SGAMEDATA* ptGame, HUNIT hItem, const SCUBEOUTPUT& tOutput)
{
    for (const SCUBEMOD& tMod : tOutput.tMods)
    {
        if (tMod.nProperty < 0)
        {
            continue;
        }
        // A chance of 0 means no roll at all, so the mod applies just as with 100 or more. Such
        // mods take nothing from the item's seed.
        if (tMod.nChance != 0 && tMod.nChance < sgcChanceAlways)
        {
            SSEED* ptSeed = ITEMSGetSeed(hItem);
            if (ptSeed == nullptr || SeedNextRandom(ptSeed) % 100 > tMod.nChance)
            {
                continue;
            }
        }
        const SPROPERTY tProperty{tMod.nProperty, tMod.nParam, tMod.nMin, tMod.nMax};
        ITEMSApplyExtraProperty(hItem, &tProperty, static_cast<int32_t>(ptGame->dwExpansion));
    }
}

// Mods go on first, so the stack limit, durability and socket limit are read from the item with
// its mods. bMods is false when the rare naming failed; the item then gets no mods but the other
// steps still run.
void sFinishOutput(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hItem, const SCUBEOUTPUT& tOutput, bool bMods)
{
    const uint32_t dwFlags = sOutputFlags(tOutput);
    if (bMods)
    {
        sApplyMods(ptGame, hItem, tOutput);
    }
    const bool bStackable = ITEMSIsStackable(hItem) != 0;
    // Here the stack size is set even if the socket flag is on. Further down, nQuantity is a stack
    // size only without that flag and a socket count with it.
    if ((dwFlags & sgcOutRepair) != 0)
    {
        if (bStackable && tOutput.nQuantity > 0)
        {
            sSetQuantity(hItem, tOutput.nQuantity);
        }
        // A broken item goes through ITEMSSetRepaired; one that is merely worn only has its
        // durability raised to the maximum.
        if (ITEMSCheckItemFlag(hItem, ITEMFLAG_BROKEN, __LINE__, __FILE__) != 0)
        {
            ITEMSSetRepaired(ptGame, hPlayer, hItem);
        }
        else if (const int32_t nMax = StatsGetUnitStat(hItem, STAT_MAX_DURABILITY, 0);
                 StatsGetUnitStat(hItem, STAT_DURABILITY, 0) < nMax)
        {
            StatsSetUnitStat(hItem, STAT_DURABILITY, nMax, 0);
        }
    }
    if ((dwFlags & sgcOutRecharge) != 0)
    {
        ITEMSRechargeSkills(ptGame, hPlayer, hItem);
    }
    if ((dwFlags & sgcOutSocket) == 0)
    {
        if (tOutput.nQuantity > 0 && bStackable)
        {
            sSetQuantity(hItem, tOutput.nQuantity);
        }
        return;
    }
    // With quantity 0 the sockets were settled at creation, and sockets carried over from a copied
    // item are kept as they are.
    if (tOutput.nQuantity == 0 || sHasSockets(hItem))
    {
        return;
    }
    // The lowest limit wins: a quantity of 6 on a magic item with room for 4 gives 4, then 3
    // through the quality cap. The same item in the quality range below would get 1.
    int32_t nSockets = std::min<int32_t>(tOutput.nQuantity, ITEMSGetMaxSockets(hItem));
    const int32_t nQuality = ITEMSGetItemQuality(hItem);
    if (nQuality == ITEMQUALITY_MAGIC || nQuality == ITEMQUALITY_NAMED)
    {
        nSockets = std::min(nSockets, 3);
    }
    else if (nQuality >= ITEMQUALITY_SET && nQuality <= ITEMQUALITY_LEVELED)
    {
        nSockets = std::min(nSockets, 1);
    }
    if (nSockets > 0)
    {
        ITEMSSetItemFlag(hItem, ITEMFLAG_SOCKETED, 1);
        ITEMSSetSockets(hItem, nSockets);
    }
}

// Copies of the items socketed in the matched item, to be placed with the outputs.
void sCopySocketed(SGAMEDATA* ptGame, HUNIT hSource, std::vector<HUNIT>& vCarried)
{
    if (hSource == nullptr || hSource->ptInventory == nullptr)
    {
        return;
    }
    // The originals go away with the source when the cube page is cleared, so copies are what
    // survives. They are read from the source because the output was copied without them.
    for (HUNIT hInner = INVENTORYGetFirstItem(hSource->ptInventory); hInner != nullptr;
         hInner = INVENTORYGetNextItem(hInner))
    {
        if (HUNIT hCopy = ITEMSCopyItem(ptGame, hInner, 0, 0))
        {
            UnitSetMode(hCopy, ITEM_MODE_ONCURSOR);
            vCarried.push_back(hCopy);
        }
    }
}

// One output: the item made (null when none, or for the portal, which sets
// bMade alone).
HUNIT sMakeOutput(SGAMEDATA* ptGame, HUNIT hPlayer, const SCUBEOUTPUT& tOutput, const SCUBERESULT& tResult,
                  std::vector<HUNIT>& vCarried, bool& bMade)
{
    const uint32_t dwFlags = sOutputFlags(tOutput);
    const int32_t nLevel = sOutputLevel(hPlayer, tOutput, tResult);
    // Types below 2 yield no item. The portal still sets bMade, which lets a recipe that only
    // opens a portal consume its inputs.
    if (tOutput.nType < 2)
    {
        if (tOutput.nType == CUBEOUTPUT_TYPE_PORTAL)
        {
            A1Q4OpenCubePortal(ptGame, hPlayer);
            bMade = true;
        }
        return nullptr;
    }
    HUNIT hItem = nullptr;
    bool bMods = true;
    // The mod flag goes before the type, so even an output that names a fixed item is made by
    // rebasing the matched one when the flag is set.
    if ((dwFlags & sgcOutMod) != 0)
    {
        hItem = sRebaseMatched(ptGame, tOutput, tResult, nLevel);
    }
    else if (tOutput.nType == CUBEOUTPUT_TYPE_USEITEM)
    {
        hItem = tResult.hItem != nullptr ? sCopyMatched(ptGame, tResult.hItem, dwFlags) : nullptr;
        if (hItem != nullptr && tOutput.nQuality == ITEMQUALITY_NAMED)
        {
            // The quality changes only after names were assigned. If that fails, the copy is still
            // delivered with its old quality, but without the recipe's mods.
            bMods = ITEMSAssignRareNames(hItem) != 0;
            if (bMods)
            {
                ITEMSSetItemQuality(hItem, ITEMQUALITY_NAMED);
            }
        }
    }
    else
    {
        hItem = sCreateOutput(ptGame, hPlayer, tOutput, tResult, nLevel);
    }
    if (hItem == nullptr)
    {
        return nullptr;
    }
    bMade = true;
    if ((dwFlags & (sgcOutUnsocket | sgcOutRemove)) != 0)
    {
        // The rune word is taken off the output before the mods are applied, so the removal works
        // on the copied state and not on the recipe's additions.
        ITEMSRemoveRuneWord(ptGame, hItem);
        if ((dwFlags & sgcOutRemove) != 0)
        {
            sCopySocketed(ptGame, tResult.hItem, vCarried);
        }
    }
    sFinishOutput(ptGame, hPlayer, hItem, tOutput, bMods);
    return hItem;
}

// Puts a held-nowhere item on a page of the player at the first free place.
bool sPlaceOnPage(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hItem, uint8_t nPage)
{
    SINVENTORY* ptInventory = hPlayer->ptInventory;
    // The insertion takes the cursor item; the one the player holds waits.
    const HUNIT hHeld = INVENTORYGetCursorItem(ptInventory);
    // The insertion works on the player's cursor item, so the output poses as one: mode, page and
    // cursor pointer are set before the call.
    UnitSetMode(hItem, ITEM_MODE_ONCURSOR);
    ITEMSSetInvPage(hItem, nPage);
    INVENTORYSetCursorItem(ptInventory, hItem);
    const bool bPlaced = ITEMSInsertInventoryGrid(__FILE__, __LINE__, ptGame, hPlayer, UnitGetId(hItem), 0, 0,
                                                  1, 1, nullptr) != 0;
    // The held item is put back whether or not the insertion worked. Otherwise the player would
    // lose the cursor item from the inventory's view.
    INVENTORYSetCursorItem(ptInventory, hHeld);
    if (!bPlaced)
    {
        ITEMSSetInvPage(hItem, ITEMS_NO_PAGE);
    }
    return bPlaced;
}

// An output goes to the cube page, else the main grid, else the floor near
// the player; it is never thrown away.
void sPlaceOutput(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hItem)
{
    // The second attempt runs only if the cube page had no room. The page was cleared before, so
    // space is normally short only when several or large outputs follow one another.
    if (sPlaceOnPage(ptGame, hPlayer, hItem, sgcPageCube) ||
        sPlaceOnPage(ptGame, hPlayer, hItem, sgcPageMain))
    {
        ITEMSSetItemFlag(hItem, ITEMFLAG_IDENTIFIED, 1);
        return;
    }
    ITEMSSetItemFlag(hItem, ITEMFLAG_IDENTIFIED, 1);
    const SCOLLISIONPOINT tPoint{UnitGetPosX(hPlayer), UnitGetPosY(hPlayer)};
    SCOLLISIONPOINT tSpot{};
    HROOM hRoom = ITEMSFindDropPosition(UnitGetRoom(hPlayer), &tPoint, &tSpot, 1);
    if (hRoom == nullptr)
    {
        // No free floor spot: it lies where the player stands.
        hRoom = UnitGetRoom(hPlayer);
        tSpot = tPoint;
    }
    if (hRoom == nullptr)
    {
        PaluWriteLog("[PlayerTradeTransmute] output %u finds no place and is freed", UnitGetId(hItem));
        ITEMSFreeItem(ptGame, hItem);
        return;
    }
    ITEMSDropToFloor(ptGame, hPlayer, hItem, hRoom, tSpot.nX, tSpot.nY);
}

// The row's quest field filters out ordinary items; the item code then picks which quest hears of
// the transmutation. Other quest items pass without a call.
void sRunQuestHook(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hItem)
{
    const SITEMSTATS* ptRow = ITEMSGetBaseRow(hItem);
    if (ptRow == nullptr || ptRow->nQuest == 0)
    {
        return;
    }
    const uint32_t dwCode = ITEMSGetCode(hItem);
    if (dwCode == sgcCodeStaff)
    {
        A2Q4ItemTransmuted(ptGame, hPlayer);
    }
    else if (dwCode == sgcCodeFlail)
    {
        A3Q2ItemTransmuted(ptGame, hPlayer);
    }
}

void sRemoveCubeItems(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    SCLIENT* ptClient = UnitGetClient(hPlayer, __FILE__, __LINE__);
    for (HUNIT hItem = INVENTORYGetFirstItem(hPlayer->ptInventory); hItem != nullptr;)
    {
        // The successor is fetched first because the item may be freed before the loop advances.
        const HUNIT hNext = INVENTORYGetNextItem(hItem);
        if (ITEMSGetInvPage(hItem) == sgcPageCube && INVENTORYGetItemNodeKind(hItem) == INVNODE_STORED)
        {
            ITEMSSetPrevInvPage(hItem, sgcPageCube);
            if (ptClient != nullptr)
            {
                // The client is told while the item still exists; after the next call its handle
                // can no longer be used.
                SCmdSendOwnedItemAction05(ptClient, hPlayer, ptClient, hItem, sgcGoneFlags);
            }
            ITEMSRemoveAndFree(ptGame, hPlayer, hItem, 0);
        }
        hItem = hNext;
    }
}

// The order is fixed: make the outputs while their sources exist, clear the page, then place, so
// that the outputs can use the freed cells. Since the inputs go as soon as one output was made,
// another output that failed does not bring them back.
HUNIT sPlayerTradeMakeCubeOutputs(SGAMEDATA* ptGame, HUNIT hPlayer, const SCUBERECIPE& tRecipe,
                                  const SCUBERESULTS& tResults)
{
    std::array<HUNIT, CUBE_OUTPUTS> ahOutputs{};
    std::vector<HUNIT> vCarried;
    bool bMade = false;
    for (int32_t h = 0; h < CUBE_OUTPUTS; ++h)
    {
        ahOutputs[h] = sMakeOutput(ptGame, hPlayer, tRecipe.tOutputs[h], tResults[h], vCarried, bMade);
    }
    // Nothing was made, so the inputs stay on the page and the player loses nothing.
    if (!bMade)
    {
        return nullptr;
    }
    sRemoveCubeItems(ptGame, hPlayer);
    SUnitQueueEventCode(hPlayer, sgcEventCodeTransmuted, hPlayer);
    for (HUNIT hItem : ahOutputs)
    {
        if (hItem != nullptr)
        {
            sPlaceOutput(ptGame, hPlayer, hItem);
            sRunQuestHook(ptGame, hPlayer, hItem);
        }
    }
    for (HUNIT hItem : vCarried)
    {
        sPlaceOutput(ptGame, hPlayer, hItem);
    }
    // Null here does not mean the transmutation failed: a recipe whose first output is the portal
    // also ends with a null entry.
    return ahOutputs[0];
}

} // namespace

// Collects the stored items of the cube page, reads the date once so that each recipe is judged by
// the same day, and tries the recipes in turn. Null comes back for missing arguments, an empty
// page or no match, but also in the cases where output 0 yields no item.
HUNIT PlayerTradeTransmute(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    if (ptGame == nullptr || hPlayer == nullptr || hPlayer->ptInventory == nullptr)
    {
        return nullptr;
    }
    SCUBEPAGE tPage;
    for (HUNIT hItem = INVENTORYGetFirstItem(hPlayer->ptInventory); hItem != nullptr;
         hItem = INVENTORYGetNextItem(hItem))
    {
        // The page number alone is not enough: the item must also sit on a stored node.
        // sRemoveCubeItems uses the same two tests, so it clears what was matched here.
        if (INVENTORYUnitIsItem(hItem) != nullptr && ITEMSGetInvPage(hItem) == sgcPageCube &&
            INVENTORYGetItemNodeKind(hItem) == INVNODE_STORED)
        {
            tPage.vItems.push_back(hItem);
        }
    }
    if (tPage.vItems.empty())
    {
        return nullptr;
    }
    tPage.vUsed.assign(tPage.vItems.size(), 0);
    SYSTEMTIME tDate{};
    const PFNCUBELOCALDATE pfnDate = sgpfnCubeLocalDate.load();
    (pfnDate != nullptr ? pfnDate : &GetLocalTime)(&tDate);

    const int32_t nItems = static_cast<int32_t>(tPage.vItems.size());
    const int32_t nRecipes = DataTablesGetCubeRecipeCount();
    for (int32_t nRecipe = 0; nRecipe < nRecipes; ++nRecipe)
    {
        const SCUBERECIPE& tRecipe = *DataTablesGetCubeRecipe(nRecipe);
        if (!sRecipeAllowed(ptGame, hPlayer, tRecipe, nItems, tDate))
        {
            continue;
        }
        // Results and marks start fresh for each recipe, as one that failed at a later input has
        // already filled both.
        SCUBERESULTS tResults;
        tResults.fill({nullptr, -1, 0});
        std::fill(tPage.vUsed.begin(), tPage.vUsed.end(), 0);
        bool bMatched = true;
        for (int32_t nInput = 0; nInput < CUBE_INPUTS && bMatched; ++nInput)
        {
            bMatched = sPlayerTradeMatchCubeInput(ptGame, tPage, tRecipe, nInput, tResults) != 0;
        }
        if (bMatched)
        {
            // The search ends with the first match even if it makes no output, so table order is
            // the priority between recipes that accept the same items.
            return sPlayerTradeMakeCubeOutputs(ptGame, hPlayer, tRecipe, tResults);
        }
    }
    return nullptr;
}

// Swaps the date source in one atomic step and returns the former one, so a caller can put it back
// later. Passing null returns to the system clock.
PFNCUBELOCALDATE PlayerTradeSetCubeDateSource(PFNCUBELOCALDATE pfnDate)
{
    return sgpfnCubeLocalDate.exchange(pfnDate);
}
