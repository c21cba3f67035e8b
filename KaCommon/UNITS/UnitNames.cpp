// Unit names for messages: a player by its class, a monster or item by its
// localised name, an object by its table name; a generic text otherwise.
#include "KaCommon/UNITS/UnitNames.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/Objects.h"
#include "KaCommon/UNITS/Units.h"
#include "Platform/KaLang/KaLang.h"

namespace
{

// Localised names are narrowed to at most this many characters.
constexpr int UNIT_NAME_MAX_CHARS = 64;

// Copies an 8-bit text cut to the buffer; false (nothing written) when it is empty.
bool sCopyName(const char* szName, size_t nMaxChars, char* szBuffer, size_t nSize)
{
    const size_t nLength = strnlen(szName, nMaxChars);
    if (nLength == 0)
    {
        return false;
    }
    std::snprintf(szBuffer, nSize, "%.*s", static_cast<int>(nLength), szName);
    return true;
}

// Narrows a localised string; false when the id has no text.
bool sCopyLocalisedName(uint16_t wNameId, char* szBuffer, size_t nSize)
{
    if (wNameId == KALANG_STRING_MISSING)
    {
        return false;
    }
    const Unicode* const pName = KaLangGetStringById(wNameId);
    if (pName == nullptr)
    {
        return false;
    }
    const int nMax = std::min(UNIT_NAME_MAX_CHARS, static_cast<int>(nSize) - 1);
    Unicode::unicode2Win(szBuffer, pName, nMax);
    return true;
}

bool sPlayerName(int32_t nClass, char* szBuffer, size_t nSize)
{
    if (nClass < 0 || nClass >= sgtDataTables.nCharStats || sgtDataTables.ptCharStats == nullptr)
    {
        return false;
    }
    const SCHARSTATS& tRow = sgtDataTables.ptCharStats[nClass];
    return sCopyName(tRow.szClass, sizeof(tRow.szClass), szBuffer, nSize);
}

bool sMonsterName(int32_t nClass, char* szBuffer, size_t nSize)
{
    if (nClass < 0 || nClass >= sgtDataTables.nMonsterStats || sgtDataTables.ptMonsterStats == nullptr)
    {
        return false;
    }
    return sCopyLocalisedName(sgtDataTables.ptMonsterStats[nClass].wNameStr, szBuffer, nSize);
}

bool sObjectName(int32_t nClass, char* szBuffer, size_t nSize)
{
    // Bounded: a class outside the table falls back instead of ending the process.
    const SOBJECTDATA* const ptObject = DataTablesFindObjectData(nClass);
    return ptObject != nullptr && sCopyName(ptObject->szName, sizeof(ptObject->szName) - 1, szBuffer, nSize);
}

bool sItemName(int32_t nClass, char* szBuffer, size_t nSize)
{
    const SITEMSTATS* const ptItemStats = DataTablesGetItemStats(nClass);
    return ptItemStats != nullptr && sCopyLocalisedName(ptItemStats->wNameStr, szBuffer, nSize);
}

// The name of a valid type (0 to 4) and class.
void sUnitName(int32_t eType, int32_t nClass, char* szBuffer, size_t nSize)
{
    const char* szGeneric = nullptr;
    bool bNamed = false;
    switch (eType)
    {
    case UNIT_PLAYER:
        bNamed = sPlayerName(nClass, szBuffer, nSize);
        szGeneric = "player %d";
        break;
    case UNIT_MONSTER:
        bNamed = sMonsterName(nClass, szBuffer, nSize);
        szGeneric = "monster %d";
        break;
    case UNIT_OBJECT:
        bNamed = sObjectName(nClass, szBuffer, nSize);
        szGeneric = "object %d";
        break;
    case UNIT_MISSILE:
        szGeneric = "missile %d";
        break;
    default:
        bNamed = sItemName(nClass, szBuffer, nSize);
        szGeneric = "item %d";
        break;
    }
    if (!bNamed)
    {
        std::snprintf(szBuffer, nSize, szGeneric, nClass);
    }
}

bool sUsableBuffer(const char* szBuffer, size_t nSize)
{
    return szBuffer != nullptr && nSize > 0;
}

} // namespace

char* DataTablesGetUnitName(const SUNIT* ptUnit, char* szBuffer, size_t nSize)
{
    if (!sUsableBuffer(szBuffer, nSize))
    {
        return szBuffer;
    }
    szBuffer[0] = '\0';
    if (ptUnit == nullptr)
    {
        std::snprintf(szBuffer, nSize, "NULL Unit");
    }
    else if (ptUnit->eType < UNIT_PLAYER || ptUnit->eType > UNIT_ITEM)
    {
        std::snprintf(szBuffer, nSize, "Invalid Unit");
    }
    else
    {
        sUnitName(ptUnit->eType, ptUnit->nClass, szBuffer, nSize);
    }
    return szBuffer;
}

char* DataTablesGetUnitNameByType(int32_t eType, int32_t nClass, char* szBuffer, size_t nSize)
{
    if (!sUsableBuffer(szBuffer, nSize))
    {
        return szBuffer;
    }
    szBuffer[0] = '\0';
    if (eType < UNIT_PLAYER || eType > UNIT_ITEM)
    {
        std::snprintf(szBuffer, nSize, "Invalid Unit Type");
        return szBuffer;
    }
    sUnitName(eType, static_cast<int16_t>(nClass), szBuffer, nSize);
    return szBuffer;
}
