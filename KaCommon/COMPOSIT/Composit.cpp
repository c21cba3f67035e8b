// Composit names and weapon classes. A unit's animation is found by the name
// of its composit file: the unit's type token, its mode token and the weapon
// class it shows, each token cut at its first blank (three characters at
// most). The animation rules of the server look their data up by that name.
#include "KaCommon/COMPOSIT/Composit.h"

#include <cstdio>

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Tokens.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/UNITS/Units.h"

namespace
{

// Works out which weapon class a unit shows and joins it with a type token and a mode token into
// an animation name. Requests for a name or its codes go through one dispatcher, which picks the
// player, monster or object rule and fills a small record of parts that the name builder cuts and
// prints. The weapon class can also be asked for directly. Asking is not always free of side
// effects: for a player with two weapons it may record a wielded weapon in the inventory. Separate
// from this, the end maps components to bytes of a component record.
constexpr uint32_t sgcHandToHand = KaCode("hth ");
constexpr uint32_t sgcGetHitToken = KaCode("gh  ");
constexpr uint32_t sgcOneHandSwing = KaCode("1hs ");
constexpr uint32_t sgcOneHandThrust = KaCode("1ht ");
constexpr uint32_t sgcTwoSwords = KaCode("1ss ");
constexpr uint32_t sgcSwingAndThrust = KaCode("1js ");
constexpr uint32_t sgcTwoThrusts = KaCode("1jt ");
constexpr uint32_t sgcThrustAndSwing = KaCode("1st ");
constexpr uint32_t sgcTwoClaws = KaCode("ht2 ");

struct SWEAPONCLASS
{
    uint32_t dwCode;
    int32_t nNumber;
};

// Searched from the front, so the order carries no meaning. "hth " has no row here and therefore
// gets the number 0, the same as an unknown code.
constexpr SWEAPONCLASS sgcWeaponClasses[] = {
    {KaCode("1hs "), 2},  {KaCode("1ht "), 3}, {KaCode("bow "), 1}, {KaCode("2hs "), 5},
    {KaCode("2ht "), 6},  {KaCode("1js "), 8}, {KaCode("1jt "), 9}, {KaCode("1ss "), 10},
    {KaCode("1st "), 11}, {KaCode("stf "), 4}, {KaCode("xbw "), 7}, {KaCode("ht1 "), 12},
    {KaCode("ht2 "), 13},
};

// The codes a throwing player keeps; any other shows empty hands.
constexpr uint32_t sgcThrowCodes[] = {sgcOneHandSwing, sgcOneHandThrust, sgcSwingAndThrust,
                                      sgcTwoThrusts,   sgcTwoSwords,     sgcThrustAndSwing};

// Body locations and components number the hands differently: the right hand is location 4 but
// component 5, the left hand location 5 but component 6. The value 5 thus means a different hand
// in each, so the two sets must not be mixed.
constexpr int32_t sgcRightHand = 4;
constexpr int32_t sgcLeftHand = 5;
constexpr uint8_t sgcComponentRightHand = 5;
constexpr uint8_t sgcComponentLeftHand = 6;

constexpr const char* sgcszCharsFolder = "DATA\\GLOBAL\\CHARS";
constexpr const char* sgcszMonstersFolder = "DATA\\GLOBAL\\MONSTERS";
constexpr const char* sgcszObjectsFolder = "DATA\\GLOBAL\\OBJECTS";

constexpr int TOKEN_TEXT_SIZE = 4;

// The first three characters of a code, ending at a blank or zero.
void sTokenText(uint32_t dwCode, char (&szText)[TOKEN_TEXT_SIZE])
{
    int nLength = 0;
    for (; nLength < TOKEN_TEXT_SIZE - 1; ++nLength)
    {
        // Characters sit in the code from the lowest byte up. 0x20206867 gives 'g' (0x67), then
        // 'h' (0x68), and stops at the blank 0x20, so the text is "gh".
        const char cChar = static_cast<char>((dwCode >> (8 * nLength)) & 0xFF);
        if (cChar == ' ' || cChar == '\0')
        {
            break;
        }
        szText[nLength] = cChar;
    }
    szText[nLength] = '\0';
}

bool sIsModeDeathOrDead(int32_t nMode)
{
    return nMode == MONMODE_DEATH || nMode == MONMODE_DEAD;
}

// The current animation mode: a player's or monster's sequence frame shows
// its own mode.
int32_t sCompositCurrentAnimMode(const SUNIT* ptUnit)
{
    if (ptUnit == nullptr)
    {
        return 0;
    }
    const bool bSequenceType = ptUnit->eType == UNIT_PLAYER || ptUnit->eType == UNIT_MONSTER;
    return bSequenceType && ptUnit->ptSeqFrames != nullptr ? ptUnit->nSeqMode : ptUnit->nMode;
}

// The look of a disguised unit (type, class and mode of its disguise state).
// The disguise rules of the skills come with the skill checks; until then a
// disguised unit keeps its own look.
void sCompositGetDisguiseAnim(const SUNIT* /*ptUnit*/, int32_t* /*peType*/, int32_t* /*pnClass*/,
                              int32_t* /*pnMode*/)
{
}

// The enabled item worn in a body location, or null.
HUNIT sCompositUsableBodyItem(SINVENTORY* hInventory, int32_t nLocation)
{
    const HUNIT hItem = INVENTORYGetBodyItemByLocation(hInventory, nLocation);
    return hItem != nullptr && ITEMSIsNotDisabled(hItem) ? hItem : nullptr;
}

bool sIsWeapon(HUNIT hItem)
{
    return hItem != nullptr && ITEMSIsA(hItem, ITEMTYPE_WEAPON) != 0;
}

// The weapon class of two weapons held by a two-weapon fighter: the wielded
// one's kind first. With no wielded weapon recorded, the right hand's becomes it.
uint32_t sCompositTwoWeaponClass(SINVENTORY* hInventory, HUNIT hRight, HUNIT hLeft)
{
    const bool bLeftWielded = static_cast<int32_t>(UnitGetId(hLeft)) == hInventory->nWieldedWeaponId;
    // This is a write inside a query: when neither held weapon has the recorded id, the right
    // one's id is stored, so that later calls agree on which weapon is the wielded one.
    if (!bLeftWielded && static_cast<int32_t>(UnitGetId(hRight)) != hInventory->nWieldedWeaponId)
    {
        hInventory->nWieldedWeaponId = static_cast<int32_t>(UnitGetId(hRight));
    }
    const HUNIT hWielded = bLeftWielded ? hLeft : hRight;
    const HUNIT hOther = bLeftWielded ? hRight : hLeft;
    const uint32_t dwWielded = ITEMSGetWeaponClassCode(hWielded);
    const uint32_t dwOther = ITEMSGetWeaponClassCode(hOther);
    // The wielded weapon decides which mixed class results: 1hs with 1ht gives 1js, while 1ht with
    // 1hs gives 1st. Two 1ht give 1jt, and everything else, two 1hs included, gives 1ss.
    if (dwWielded == sgcOneHandSwing && dwOther == sgcOneHandThrust)
    {
        return sgcSwingAndThrust;
    }
    if (dwWielded == sgcOneHandThrust)
    {
        return dwOther == sgcOneHandThrust  ? sgcTwoThrusts
               : dwOther == sgcOneHandSwing ? sgcThrustAndSwing
                                            : sgcTwoSwords;
    }
    return sgcTwoSwords;
}

uint32_t sCompositPlayerWeaponClass(HUNIT hUnit, int32_t nClass, int32_t nMode, SINVENTORY* hInventory)
{
    const SCHARSTATS* ptCharStats = DataTablesGetCharStatsTable();
    const bool bClass = ptCharStats != nullptr && nClass >= 0 && nClass < sgtDataTables.nCharStats;
    const uint32_t dwBase = bClass ? ptCharStats[nClass].dwBaseWClass : sgcHandToHand;

    HUNIT hHand = sCompositUsableBodyItem(hInventory, sgcRightHand);
    // The right hand is used only if its item belongs to component 5 or 6; otherwise the left hand
    // is tried. A right hand that is empty, disabled or holds an item of another component thus
    // does not hide a weapon on the left.
    if (hHand == nullptr || (ITEMSGetComponent(hHand) != sgcComponentRightHand &&
                             ITEMSGetComponent(hHand) != sgcComponentLeftHand))
    {
        hHand = sCompositUsableBodyItem(hInventory, sgcLeftHand);
    }
    // The component is tested again because hHand may now be the left item, which has not been
    // checked yet. Death and dead modes give the class's base code whatever is held.
    if (nMode == PMODE_DEATH || nMode == PMODE_DEAD || hHand == nullptr ||
        (ITEMSGetComponent(hHand) != sgcComponentRightHand &&
         ITEMSGetComponent(hHand) != sgcComponentLeftHand))
    {
        return dwBase;
    }
    const HUNIT hRight = sCompositUsableBodyItem(hInventory, sgcRightHand);
    const HUNIT hLeft = sCompositUsableBodyItem(hInventory, sgcLeftHand);
    if (sIsWeapon(hRight) && sIsWeapon(hLeft))
    {
        if (nClass == CHARCLASS_WARRIOR)
        {
            return sCompositTwoWeaponClass(hInventory, hRight, hLeft);
        }
        if (nClass == CHARCLASS_SHADE)
        {
            return sgcTwoClaws;
        }
    }
    // A handling of 2 selects the item's two-handed code, so the same weapon can show different
    // classes according to how it is held.
    return INVENTORYGetWeaponHandling(hUnit, hInventory) == 2 ? ITEMSGetTwoHandedWeaponClassCode(hHand)
                                                              : ITEMSGetWeaponClassCode(hHand);
}

// The tokens and folder of a unit type's class in a mode; false when a row is missing.
struct SCMFPARTS
{
    uint32_t dwTypeToken;
    uint32_t dwModeToken;
    uint32_t dwCode;
    const char* szFolder;
};

bool sCompositPlayerParts(HUNIT hUnit, int32_t nClass, int32_t nMode, SINVENTORY* hInventory,
                          uint32_t dwCodeIn, BOOL bCompute, SCMFPARTS* ptParts)
{
    // The class number selects the type token and the mode number the mode token. Both rows must
    // exist, even for modes whose token is replaced below.
    const STOKENSTATS* ptType = DataTablesGetPlayerTokens(nClass, TOKEN_KIND_TYPE);
    const STOKENSTATS* ptMode = DataTablesGetPlayerTokens(nMode, TOKEN_KIND_MODE);
    if (ptType == nullptr || ptMode == nullptr)
    {
        return false;
    }
    uint32_t dwCode = dwCodeIn;
    if (bCompute)
    {
        // Names use hand-to-hand for a dead player, whereas CompositGetWeaponClass would answer
        // the character class's base code for the same modes.
        dwCode = nMode == PMODE_DEATH || nMode == PMODE_DEAD
                     ? sgcHandToHand
                     : CompositGetWeaponClass(hUnit, UNIT_PLAYER, nClass, nMode, hInventory, nullptr);
    }
    // Applies to a code handed in by the caller as well as to a computed one: a throw with "bow "
    // becomes "hth ", while "1js " stays.
    if (nMode == PMODE_THROW)
    {
        bool bKept = false;
        for (const uint32_t dwThrow : sgcThrowCodes)
        {
            bKept = bKept || dwThrow == dwCode;
        }
        dwCode = bKept ? dwCode : sgcHandToHand;
    }
    // These two modes borrow the get-hit token in the name; the weapon class above was still
    // computed from the real mode.
    const bool bGetHit = nMode == PMODE_SEQUENCE || nMode == PMODE_KNOCKBACK;
    *ptParts = {ptType->dwToken, bGetHit ? sgcGetHitToken : ptMode->dwToken, dwCode, sgcszCharsFolder};
    return true;
}

bool sCompositMonsterParts(HUNIT hUnit, int32_t nClass, int32_t nMode, SINVENTORY* hInventory,
                           SCMFPARTS* ptParts)
{
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(nClass);
    const STOKENSTATS* ptMode = DataTablesGetMonsterTokens(nMode, TOKEN_KIND_MODE);
    if (ptRow == nullptr || ptMode == nullptr)
    {
        return false;
    }
    const SMONSTERSTATS2* ptRow2 = DataTablesGetMonStats2ByClass(nClass);
    const bool bCompositeDeath =
        ptRow2 != nullptr && DataTablesMonStats2HasFlag(*ptRow2, MONSTATS2FLAG_COMPOSITEDEATH);
    // A monster without the composite-death flag is hand-to-hand when dying or dead; with it, the
    // corpse keeps the weapon class of its second stats row. A class with no such row counts as
    // not having the flag.
    const uint32_t dwCode =
        sIsModeDeathOrDead(nMode) && !bCompositeDeath
            ? sgcHandToHand
            : CompositGetWeaponClass(hUnit, UNIT_MONSTER, nClass, nMode, hInventory, nullptr);
    *ptParts = {ptRow->dwCode, nMode == MONMODE_KNOCKBACK ? sgcGetHitToken : ptMode->dwToken, dwCode,
                sgcszMonstersFolder};
    return true;
}

bool sCompositObjectParts(int32_t nClass, int32_t nMode, SCMFPARTS* ptParts)
{
    const STOKENSTATS* ptType = DataTablesGetObjectTokens(nClass, TOKEN_KIND_TYPE);
    const STOKENSTATS* ptMode = DataTablesGetObjectTokens(nMode, TOKEN_KIND_MODE);
    if (ptType == nullptr || ptMode == nullptr)
    {
        return false;
    }
    *ptParts = {ptType->dwToken, ptMode->dwToken, sgcHandToHand, sgcszObjectsFolder};
    return true;
}

// dwCodeIn and bComputeWeapon matter for players only: monsters have their class computed
// regardless, and objects are given hand-to-hand. On false, ptParts has not been written, so its
// contents mean nothing.
bool sCompositParts(HUNIT hUnit, int32_t nClass, int32_t nMode, int32_t eUnitType, SINVENTORY* hInventory,
                    uint32_t dwCodeIn, BOOL bComputeWeapon, SCMFPARTS* ptParts)
{
    switch (eUnitType)
    {
    case UNIT_PLAYER:
        return sCompositPlayerParts(hUnit, nClass, nMode, hInventory, dwCodeIn, bComputeWeapon, ptParts);
    case UNIT_MONSTER:
        return sCompositMonsterParts(hUnit, nClass, nMode, hInventory, ptParts);
    case UNIT_OBJECT:
        return sCompositObjectParts(nClass, nMode, ptParts);
    default:
        return false;
    }
}

} // namespace

BOOL CompositGetCmfCodes(HUNIT hUnit, int32_t nClass, int32_t nMode, int32_t eUnitType,
                         SINVENTORY* hInventory, uint32_t* pdwTypeToken, uint32_t* pdwModeToken,
                         uint32_t* pdwCode)
{
    SCMFPARTS tParts{};
    if (!sCompositParts(hUnit, nClass, nMode, eUnitType, hInventory, sgcHandToHand, 1, &tParts))
    {
        return 0;
    }
    *pdwTypeToken = tParts.dwTypeToken;
    *pdwModeToken = tParts.dwModeToken;
    *pdwCode = tParts.dwCode;
    return 1;
}

int CompositBuildCmfName(HUNIT hUnit, int32_t nClass, int32_t nMode, int32_t eUnitType,
                         SINVENTORY* hInventory, char* szBuffer, uint32_t* pdwCode, BOOL bFullPath,
                         BOOL bComputeWeapon)
{
    SCMFPARTS tParts{};
    // *pdwCode is both input and output: with bComputeWeapon 0 a player's name uses the code found
    // there, and afterwards it holds the code really used, which can differ in throw mode.
    const bool bBuilt =
        sCompositParts(hUnit, nClass, nMode, eUnitType, hInventory,
                       pdwCode != nullptr ? *pdwCode : sgcHandToHand, bComputeWeapon, &tParts);
    if (!bBuilt || szBuffer == nullptr)
    {
        return 0;
    }
    if (pdwCode != nullptr)
    {
        *pdwCode = tParts.dwCode;
    }
    char szType[TOKEN_TEXT_SIZE];
    char szMode[TOKEN_TEXT_SIZE];
    char szCode[TOKEN_TEXT_SIZE];
    sTokenText(tParts.dwTypeToken, szType);
    sTokenText(tParts.dwModeToken, szMode);
    sTokenText(tParts.dwCode, szCode);
    // The size bound is not reached: with three-character tokens the longest path is 20 for the
    // monster folder, 1 for the separator, 3 for the type, 5 for the CMF folder with its
    // separators, 9 for the name and 4 for the extension, 42 characters in all. The returned
    // length is therefore the length written.
    const int nLength = bFullPath
                            ? std::snprintf(szBuffer, COMPOSIT_NAME_SIZE, "%s\\%s\\CMF\\%s%s%s.CMF",
                                            tParts.szFolder, szType, szType, szMode, szCode)
                            : std::snprintf(szBuffer, COMPOSIT_NAME_SIZE, "%s%s%s", szType, szMode, szCode);
    return nLength;
}

int CompositBuildUnitCmfName(HUNIT hUnit, char* szBuffer, uint32_t* pdwCode, BOOL bFullPath,
                             BOOL bComputeWeapon, SINVENTORY* hInventory, int32_t nMode)
{
    PALU_ASSERT(hUnit);
    int32_t eType = hUnit->eType;
    int32_t nClass = hUnit->nClass;
    // -1 stands for the current mode, which may come from a running sequence; any other value is
    // used as it is, so a name can be built for a mode the unit is not in.
    int32_t nUnitMode = nMode == -1 ? sCompositCurrentAnimMode(hUnit) : nMode;
    sCompositGetDisguiseAnim(hUnit, &eType, &nClass, &nUnitMode);
    return CompositBuildCmfName(hUnit, nClass, nUnitMode, eType, hInventory, szBuffer, pdwCode, bFullPath,
                                bComputeWeapon);
}

uint32_t CompositGetWeaponClass(HUNIT hUnit, int32_t eUnitType, int32_t nClass, int32_t nMode,
                                SINVENTORY* hInventory, int32_t* pnNumber)
{
    // The 0 survives only for unit types the switch does not handle; it matches no row of the
    // class table, so their number is 0.
    uint32_t dwCode = 0;
    switch (eUnitType)
    {
    case UNIT_OBJECT:
        dwCode = sgcHandToHand;
        break;
    case UNIT_MONSTER:
    {
        const SMONSTERSTATS2* ptRow2 = DataTablesGetMonStats2ByClass(nClass);
        if (ptRow2 == nullptr)
        {
            dwCode = sgcHandToHand;
        }
        else
        {
            const bool bShowsWeapon = !sIsModeDeathOrDead(nMode) ||
                                      DataTablesMonStats2HasFlag(*ptRow2, MONSTATS2FLAG_COMPOSITEDEATH);
            dwCode = bShowsWeapon ? ptRow2->dwBaseW : sgcHandToHand;
        }
        break;
    }
    case UNIT_PLAYER:
        dwCode = sCompositPlayerWeaponClass(hUnit, nClass, nMode, hInventory);
        break;
    default:
        break;
    }
    if (pnNumber != nullptr)
    {
        *pnNumber = CompositGetWeaponClassNumber(dwCode);
    }
    return dwCode;
}

uint32_t CompositGetWeaponClassCode(HUNIT hUnit, SINVENTORY* hInventory, int32_t* pnNumber, int32_t nMode,
                                    BOOL bDisguiseMode)
{
    // A null unit is answered as hand-to-hand with number 0, which lets CompositHasRangedWeapon
    // pass null straight through.
    if (hUnit == nullptr)
    {
        if (pnNumber != nullptr)
        {
            *pnNumber = WEAPONCLASS_NONE;
        }
        return sgcHandToHand;
    }
    int32_t eType = hUnit->eType;
    int32_t nClass = hUnit->nClass;
    int32_t nUnitMode = nMode == -1 ? sCompositCurrentAnimMode(hUnit) : nMode;
    if ((hUnit->dwFlags2 & UNITFLAG2_DISGUISED) != 0)
    {
        int32_t nDisguiseMode = nUnitMode;
        sCompositGetDisguiseAnim(hUnit, &eType, &nClass, &nDisguiseMode);
        nUnitMode = bDisguiseMode ? nDisguiseMode : nUnitMode;
    }
    return CompositGetWeaponClass(hUnit, eType, nClass, nUnitMode, hInventory, pnNumber);
}

int32_t CompositGetWeaponClassNumber(uint32_t dwCode)
{
    for (const SWEAPONCLASS& tClass : sgcWeaponClasses)
    {
        if (tClass.dwCode == dwCode)
        {
            return tClass.nNumber;
        }
    }
    return WEAPONCLASS_NONE;
}

BOOL CompositHasRangedWeapon(HUNIT hUnit)
{
    int32_t nNumber = WEAPONCLASS_NONE;
    CompositGetWeaponClassCode(hUnit, hUnit != nullptr ? hUnit->ptInventory : nullptr, &nNumber, -1, 1);
    return nNumber == WEAPONCLASS_BOW || nNumber == WEAPONCLASS_CROSSBOW;
}

namespace
{

// The byte of the 6-byte component record that each component keeps, -1 none.
constexpr int8_t sgcComponentBytes[NUM_COMPONENTS] = {-1, 2, 3,  0,  1,  -1, -1, -1,
                                                      4,  5, -1, -1, -1, -1, -1, -1};

} // namespace

BOOL CompositHasComponentByte(int32_t eComponent)
{
    // Both bounds are tested before the index is used. Components 1, 2, 3, 4, 8 and 9 answer true,
    // the same six that body armour fills.
    return eComponent >= 0 && eComponent < NUM_COMPONENTS && sgcComponentBytes[eComponent] >= 0;
}

// Component 8 reads pRecord[4] and component 3 reads pRecord[0], so the record needs all six
// bytes. A component without a byte ends in PaluFatalError, so test it with
// CompositHasComponentByte before calling.
uint8_t CompositGetComponentByte(int32_t eComponent, const uint8_t* pRecord)
{
    if (eComponent >= NUM_COMPONENTS)
    {
        PaluAssertFail("eComponent < NUM_COMPONENTS", __FILE__, __LINE__);
    }
    if (eComponent < 0 || sgcComponentBytes[eComponent] < 0)
    {
        PaluFatalError("", __FILE__, __LINE__);
    }
    return pRecord[sgcComponentBytes[eComponent]];
}
