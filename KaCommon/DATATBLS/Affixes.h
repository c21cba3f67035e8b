#pragma once
// Magic and rare affixes. The magic affixes are one joined list of the rows of
// "magicsuffix", "magicprefix" and "automagic" (in that order); the rare
// affixes one joined list of "raresuffix" and "rareprefix". Items name an
// affix by its 1-based position in its list, 0 for none.
#include <cstddef>
#include <cstdint>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/ItemProperty.h"

constexpr int MAGIC_AFFIX_MODS = 3;
constexpr int MAGIC_AFFIX_ITYPES = 7;
constexpr int MAGIC_AFFIX_ETYPES = 5;
constexpr int RARE_AFFIX_ITYPES = 7;
constexpr int RARE_AFFIX_ETYPES = 4;
constexpr int AFFIX_NAME_SIZE = 32;
// A class or colour column that named nothing.
constexpr uint8_t AFFIX_NONE = 0xFF;

// One magic affix row (144 bytes, the compiled file format of the three magic
// tables). The string id is set after every load.
struct SMAGICITEMMODS
{
    char szName[AFFIX_NAME_SIZE];       // 0   "name"
    uint16_t wStringId;                 // 32  string id of the name, 0 when unknown
    int16_t nVersion;                   // 34  "version"
    SPROPERTY tMods[MAGIC_AFFIX_MODS];  // 36  "mod1code" "mod1param" "mod1min" "mod1max" ..
    uint8_t nSpawnable;                 // 84  "spawnable"
    uint8_t nPad85;                     // 85
    uint8_t nTransformColor;            // 86  "transformcolor" ("colors", 0xFF none)
    uint8_t nPad87;                     // 87
    int32_t nLevel;                     // 88  "level"
    int32_t nGroup;                     // 92  "group"
    int32_t nMaxLevel;                  // 96  "maxlevel"
    uint8_t nRare;                      // 100 "rare"
    uint8_t nLevelReq;                  // 101 "levelreq"
    uint8_t nClassSpecific;             // 102 "classspecific" ("playerclass", 0xFF none)
    uint8_t nClass;                     // 103 "class" ("playerclass", 0xFF none)
    uint8_t nClassLevelReq;             // 104 "classlevelreq"
    uint8_t nPad105;                    // 105
    int16_t nIType[MAGIC_AFFIX_ITYPES]; // 106 "itype1".."itype7": types it may appear on
    int16_t nEType[MAGIC_AFFIX_ETYPES]; // 120 "etype1".."etype5": types that exclude it
    uint8_t nFrequency;                 // 130 "frequency"
    uint8_t nPad131;                    // 131
    int32_t nDivide;                    // 132 "divide"
    int32_t nMultiply;                  // 136 "multiply"
    int32_t nAdd;                       // 140 "add"
};
static_assert(sizeof(SMAGICITEMMODS) == 144);
static_assert(offsetof(SMAGICITEMMODS, szName) == 0);
static_assert(offsetof(SMAGICITEMMODS, wStringId) == 32);
static_assert(offsetof(SMAGICITEMMODS, nVersion) == 34);
static_assert(offsetof(SMAGICITEMMODS, tMods) == 36);
static_assert(offsetof(SMAGICITEMMODS, nSpawnable) == 84);
static_assert(offsetof(SMAGICITEMMODS, nTransformColor) == 86);
static_assert(offsetof(SMAGICITEMMODS, nLevel) == 88);
static_assert(offsetof(SMAGICITEMMODS, nGroup) == 92);
static_assert(offsetof(SMAGICITEMMODS, nMaxLevel) == 96);
static_assert(offsetof(SMAGICITEMMODS, nRare) == 100);
static_assert(offsetof(SMAGICITEMMODS, nLevelReq) == 101);
static_assert(offsetof(SMAGICITEMMODS, nClassSpecific) == 102);
static_assert(offsetof(SMAGICITEMMODS, nClass) == 103);
static_assert(offsetof(SMAGICITEMMODS, nClassLevelReq) == 104);
static_assert(offsetof(SMAGICITEMMODS, nIType) == 106);
static_assert(offsetof(SMAGICITEMMODS, nEType) == 120);
static_assert(offsetof(SMAGICITEMMODS, nFrequency) == 130);
static_assert(offsetof(SMAGICITEMMODS, nDivide) == 132);
static_assert(offsetof(SMAGICITEMMODS, nMultiply) == 136);
static_assert(offsetof(SMAGICITEMMODS, nAdd) == 140);

// One rare affix row (72 bytes, the compiled file format of both rare tables).
// The string id is set after every load.
struct SRAREITEMMODS
{
    uint8_t nPad0[12];                 // 0
    uint16_t wStringId;                // 12  string id of the name, 0 when unknown
    int16_t nVersion;                  // 14  "version"
    int16_t nIType[RARE_AFFIX_ITYPES]; // 16  "itype1".."itype7"
    int16_t nEType[RARE_AFFIX_ETYPES]; // 30  "etype1".."etype4"
    char szName[AFFIX_NAME_SIZE];      // 38  "name"
    uint8_t nPad70[2];                 // 70
};
static_assert(sizeof(SRAREITEMMODS) == 72);
static_assert(offsetof(SRAREITEMMODS, wStringId) == 12);
static_assert(offsetof(SRAREITEMMODS, nVersion) == 14);
static_assert(offsetof(SRAREITEMMODS, nIType) == 16);
static_assert(offsetof(SRAREITEMMODS, nEType) == 30);
static_assert(offsetof(SRAREITEMMODS, szName) == 38);

// The joined magic affix list. Its address is exported, so the field order is
// fixed. The sub-list sizes are the differences of the starts.
struct SMAGICITEMMODSDATATBLDESC
{
    int32_t nItemMods;           // suffixes + prefixes + automatic affixes
    SMAGICITEMMODS* ptItemMods;  // the joined rows (general heap)
    SMAGICITEMMODS* ptSuffix;    // first suffix (= ptItemMods)
    SMAGICITEMMODS* ptPrefix;    // first prefix
    SMAGICITEMMODS* ptAutoMagic; // first automatic affix
};

// The joined rare affix list; field order fixed as above.
struct SRAREITEMMODSDATATBLDESC
{
    int32_t nItemMods;         // rare suffixes + rare prefixes
    SRAREITEMMODS* ptItemMods; // the joined rows (general heap)
    SRAREITEMMODS* ptSuffix;   // first rare suffix (= ptItemMods)
    SRAREITEMMODS* ptPrefix;   // first rare prefix
};

extern SMAGICITEMMODSDATATBLDESC sgtMagicItemModsDataTblDesc;
extern SRAREITEMMODSDATATBLDESC sgtRareItemModsDataTblDesc;

// Load-all steps: build the joined lists (the loaded tables are freed once
// their rows are copied) and set the string ids.
void DataTablesLoadMagicAffixes(void* pArchive);
void DataTablesLoadRareAffixes(void* pArchive);
// Free the joined rows and clear the descriptors.
void DataTablesFreeMagicAffixes();
void DataTablesFreeRareAffixes();

SMAGICITEMMODSDATATBLDESC* DataTablesGetMagicAffixDesc();
// The row of a magic affix number (1 to the count), null for any other number.
// The list must be loaded (otherwise the process ends).
const SMAGICITEMMODS* DataTablesGetMagicAffix(int nAffix);
SRAREITEMMODSDATATBLDESC* DataTablesGetRareAffixDesc();
// The row of a rare affix number, null for a number outside the list; the
// list must be loaded for a number inside it.
const SRAREITEMMODS* DataTablesGetRareAffix(int nAffix);
