#pragma once
// Four small item tables, each in a descriptor record of its own: "gems" (what
// a socketed item adds to a weapon, a helm or a shield), "books" (the skills
// of scrolls and tomes), "qualityitems" (superior items) and
// "lowqualityitems" (the names of the low-quality grades).
#include <cstddef>
#include <cstdint>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/ItemProperty.h"

// The three kinds of item a gem can be socketed into.
enum GEMTYPE : int32_t
{
    GEMTYPE_WEAPON = 0,
    GEMTYPE_HELM = 1,
    GEMTYPE_SHIELD = 2,
};
constexpr int NUM_GEM_TYPES = 3;
constexpr int GEM_PROPERTIES_PER_TYPE = 3;

// One row of "gems", 192 bytes; also the compiled file's row layout. The
// string id of the gem's code text is set after every load.
struct SGEMITEMMODS
{
    char szName[32];                                         // 0   `name`
    char szLetter[6];                                        // 32  `letter`
    uint8_t abUnused38[2];                                   // 38
    int32_t nItemIndex;                                      // 40  `code`: the base item (-1 none)
    uint16_t wCodeStringId;                                  // 44  string id of the code text
    uint8_t nNumMods;                                        // 46  `nummods`
    uint8_t nTransform;                                      // 47  `transform`
    SPROPERTY tMods[NUM_GEM_TYPES][GEM_PROPERTIES_PER_TYPE]; // 48  weapon, helm, shield mods 1..3
};
static_assert(sizeof(SGEMITEMMODS) == 192);
static_assert(offsetof(SGEMITEMMODS, szName) == 0);
static_assert(offsetof(SGEMITEMMODS, szLetter) == 32);
static_assert(offsetof(SGEMITEMMODS, nItemIndex) == 40);
static_assert(offsetof(SGEMITEMMODS, wCodeStringId) == 44);
static_assert(offsetof(SGEMITEMMODS, nNumMods) == 46);
static_assert(offsetof(SGEMITEMMODS, nTransform) == 47);
static_assert(offsetof(SGEMITEMMODS, tMods) == 48);

// One row of "books", 32 bytes; also the compiled file's row layout.
struct SBOOKITEMMODS
{
    uint16_t wName;             // 0   `name` (string key)
    uint8_t nSpellIcon;         // 2   `spellicon`
    uint8_t bUnused3;           // 3
    int32_t nSpell;             // 4   `pSpell`
    int32_t nScrollSkill;       // 8   `scrollskill` (-1 none)
    int32_t nBookSkill;         // 12  `bookskill` (-1 none)
    int32_t nBaseCost;          // 16  `basecost`
    int32_t nCostPerCharge;     // 20  `costpercharge`
    uint32_t dwScrollSpellCode; // 24 `scrollspellcode`: the scroll's item code
    uint32_t dwBookSpellCode;   // 28  `bookspellcode`: the tome's item code
};
static_assert(sizeof(SBOOKITEMMODS) == 32);
static_assert(offsetof(SBOOKITEMMODS, wName) == 0);
static_assert(offsetof(SBOOKITEMMODS, nSpellIcon) == 2);
static_assert(offsetof(SBOOKITEMMODS, nSpell) == 4);
static_assert(offsetof(SBOOKITEMMODS, nScrollSkill) == 8);
static_assert(offsetof(SBOOKITEMMODS, nBookSkill) == 12);
static_assert(offsetof(SBOOKITEMMODS, nBaseCost) == 16);
static_assert(offsetof(SBOOKITEMMODS, nCostPerCharge) == 20);
static_assert(offsetof(SBOOKITEMMODS, dwScrollSpellCode) == 24);
static_assert(offsetof(SBOOKITEMMODS, dwBookSpellCode) == 28);

// The kinds of item a qualityitems row fits, one byte each.
enum QUALITYITEMKIND : int32_t
{
    QUALITYITEMKIND_ARMOR = 0,
    QUALITYITEMKIND_WEAPON = 1,
    QUALITYITEMKIND_SHIELD = 2,
    QUALITYITEMKIND_SCEPTER = 3,
    QUALITYITEMKIND_WAND = 4,
    QUALITYITEMKIND_STAFF = 5,
    QUALITYITEMKIND_BOW = 6,
    QUALITYITEMKIND_BOOTS = 7,
    QUALITYITEMKIND_GLOVES = 8,
    QUALITYITEMKIND_BELT = 9,
};
constexpr int NUM_QUALITY_ITEM_KINDS = 10;
constexpr int QUALITY_ITEM_PROPERTIES = 2;

// One row of "qualityitems", 112 bytes; also the compiled file's row layout.
// The parameters are plain integers. The effects' string ids are set after
// every load (0 for an empty effect).
struct SHIQUALITYITEMMODS
{
    uint8_t nKinds[NUM_QUALITY_ITEM_KINDS];   // 0   `armor` .. `belt` (QUALITYITEMKIND)
    uint8_t nNumMods;                         // 10  `nummods`
    uint8_t bUnused11;                        // 11
    SPROPERTY tMods[QUALITY_ITEM_PROPERTIES]; // 12  `mod1code` .. `mod2max`
    char szEffect1[32];                       // 44  `effect1`
    char szEffect2[32];                       // 76  `effect2`
    uint16_t wEffect1;                        // 108 string id of `effect1`
    uint16_t wEffect2;                        // 110 string id of `effect2`
};
static_assert(sizeof(SHIQUALITYITEMMODS) == 112);
static_assert(offsetof(SHIQUALITYITEMMODS, nKinds) == 0);
static_assert(offsetof(SHIQUALITYITEMMODS, nNumMods) == 10);
static_assert(offsetof(SHIQUALITYITEMMODS, tMods) == 12);
static_assert(offsetof(SHIQUALITYITEMMODS, tMods) + sizeof(SPROPERTY) == 28);
static_assert(offsetof(SHIQUALITYITEMMODS, szEffect1) == 44);
static_assert(offsetof(SHIQUALITYITEMMODS, szEffect2) == 76);
static_assert(offsetof(SHIQUALITYITEMMODS, wEffect1) == 108);
static_assert(offsetof(SHIQUALITYITEMMODS, wEffect2) == 110);

// One row of "lowqualityitems", 34 bytes; also the compiled file's row
// layout. The name's string id is set after every load.
struct SLOWQUALITYITEMMODS
{
    char szName[32];    // 0   `Name`
    uint16_t wStringId; // 32  string id of `Name`
};
static_assert(sizeof(SLOWQUALITYITEMMODS) == 34);
static_assert(offsetof(SLOWQUALITYITEMMODS, szName) == 0);
static_assert(offsetof(SLOWQUALITYITEMMODS, wStringId) == 32);

// The descriptor records: the row count, then the rows. Their addresses are
// exported, so the field order is fixed.
struct SGEMITEMMODSDESC
{
    int32_t nCount;
    SGEMITEMMODS* ptItemMods;
};

struct SBOOKITEMMODSDESC
{
    int32_t nCount;
    SBOOKITEMMODS* ptItemMods;
};

struct SHIQUALITYITEMMODSDESC
{
    int32_t nCount;
    SHIQUALITYITEMMODS* ptItemMods;
};

struct SLOWQUALITYITEMMODSDESC
{
    int32_t nCount;
    SLOWQUALITYITEMMODS* ptItemMods;
};

// Loaders (after the sets, in this order) and free steps.
// Gems also tell every base item they name its gems row (`gemoffset`); a
// later gem row naming the same base item wins.
void DataTablesLoadGems(void* pArchive);
void DataTablesLoadBooks(void* pArchive);
void DataTablesLoadQualityItems(void* pArchive);
void DataTablesLoadLowQualityItems(void* pArchive);
void DataTablesFreeGems();
void DataTablesFreeBooks();
void DataTablesFreeQualityItems();
void DataTablesFreeLowQualityItems();

// Descriptor records and rows. A row outside 0 .. count - 1 gives null;
// otherwise absent rows fail an assertion.
SGEMITEMMODSDESC* DataTablesGetGemsDesc();
SGEMITEMMODS* DataTablesGetGemMods(int nRow);
SBOOKITEMMODSDESC* DataTablesGetBooksDesc();
SBOOKITEMMODS* DataTablesGetBookMods(int nRow);
SHIQUALITYITEMMODSDESC* DataTablesGetQualityItemsDesc();
SHIQUALITYITEMMODS* DataTablesGetQualityItemMod(int nRow);
SLOWQUALITYITEMMODSDESC* DataTablesGetLowQualityDesc();
SLOWQUALITYITEMMODS* DataTablesGetLowQualityMod(int nRow);
