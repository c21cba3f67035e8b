#pragma once
// Treasure classes: what a monster, chest or quest drops. The classes are
// built at start-up from the item types marked for automatic classes and from
// the rows of "treasureclassex"; every entry carries its cumulative starts so
// that a drop picks an entry with one random number. Also the small
// "monitempercent" table.
#include <cstddef>
#include <cstdint>

#include "KaCommon/DATATBLS/DataTbls.h"

constexpr int NUM_TREASURE_CLASS_ITEMS = 10;
constexpr int TREASURE_CLASS_NAME_SIZE = 32;
constexpr int TREASURE_CLASS_ITEM_SIZE = 64;
constexpr int NUM_CHEST_KINDS = 3;
constexpr int NUM_CHEST_DIFFICULTIES = 3;

// Flags of an entry.
constexpr uint8_t TCITEM_UNIQUE = 0x01;
constexpr uint8_t TCITEM_SET = 0x02;
constexpr uint8_t TCITEM_TREASURE_CLASS = 0x04;
constexpr uint8_t TCITEM_EXPANSION = 0x10;

// One entry of a class.
struct STREASURECLASSITEM
{
    int32_t nStartClassic; // the class's classic total before this entry
    int32_t nStart;        // the class's total before this entry
    int16_t nIndex;        // base item, or treasure class (TCITEM_TREASURE_CLASS)
    int16_t nIndexEx;      // unique or set item index; "mul", "ma", "mg" overwrite it
    uint8_t nFlags;
    int16_t nCm;
    int16_t nCr;
    int16_t nCs;
    int16_t nCu;
    int16_t nCe;
    int16_t nCg;
};

// One treasure class.
struct STREASURECLASSEX
{
    int16_t nGroup; // 0: no group; a group's classes follow each other by level
    int16_t nLevel; // lowest monster level for which the class replaces its group's first
    int32_t nItems;
    int32_t nProbClassic; // weights of the entries that are not expansion-only
    int32_t nProb;        // weights of all entries
    int32_t nPicks;       // never 0
    int32_t nNoDrop;
    int16_t nMagic;
    int16_t nRare;
    int16_t nSet;
    int16_t nUnique;
    int16_t nQuality5;
    int16_t nQuality6;
    STREASURECLASSITEM* ptEntries;
};

// One row of "treasureclassex", 736 bytes: only the compiled form; each row
// becomes a class and the rows are freed.
struct STREASURECLASSTXT
{
    char szName[TREASURE_CLASS_NAME_SIZE];                           // 0   `treasure class`
    int32_t nPicks;                                                  // 32  `picks`
    int16_t nGroup;                                                  // 36  `group`
    int16_t nLevel;                                                  // 38  `level`
    int16_t nMagic;                                                  // 40  `magic`
    int16_t nRare;                                                   // 42  `rare`
    int16_t nSet;                                                    // 44  `set`
    int16_t nUnique;                                                 // 46  `unique`
    int16_t nQuality5;                                               // 48  (no column)
    int16_t nQuality6;                                               // 50  (no column)
    int32_t nNoDrop;                                                 // 52  `nodrop`
    char szItem[NUM_TREASURE_CLASS_ITEMS][TREASURE_CLASS_ITEM_SIZE]; // 56  `item1` .. `item10`
    int32_t nProb[NUM_TREASURE_CLASS_ITEMS];                         // 696 `prob1` .. `prob10`
};
static_assert(sizeof(STREASURECLASSTXT) == 736);
static_assert(offsetof(STREASURECLASSTXT, nPicks) == 32);
static_assert(offsetof(STREASURECLASSTXT, nGroup) == 36);
static_assert(offsetof(STREASURECLASSTXT, nLevel) == 38);
static_assert(offsetof(STREASURECLASSTXT, nMagic) == 40);
static_assert(offsetof(STREASURECLASSTXT, nUnique) == 46);
static_assert(offsetof(STREASURECLASSTXT, nNoDrop) == 52);
static_assert(offsetof(STREASURECLASSTXT, szItem) == 56);
static_assert(offsetof(STREASURECLASSTXT, nProb) == 696);

// One row of "monitempercent".
struct SMONITEMPERCENT
{
    uint8_t nHeartPercent;         // 0 `HeartPercent`
    uint8_t nBodyPartPercent;      // 1 `BodyPartPercent`
    uint8_t nTreasureClassPercent; // 2 `TreasureClassPercent`
    uint8_t nComponentPercent;     // 3 `ComponentPercent`
};
static_assert(sizeof(SMONITEMPERCENT) == 4);

struct SMONITEMPERCENTDATATBLDESC
{
    int32_t nPercent;
    SMONITEMPERCENT* ptPercent;
};

extern SMONITEMPERCENTDATATBLDESC sgtMonItemPercentDataTblDesc;

// Exported accessors.
STREASURECLASSEX* DataTablesGetTreasureClassByName(const char* szName);
// The class to drop for a monster level: the class of the index (low 16 bits,
// never 0), or a later class of its group whose level the monster reaches.
STREASURECLASSEX* DataTablesGetTreasureClassEx(int nIndex, int nLevel);
// The chest class of a difficulty, act and kind, each clamped; may be null.
STREASURECLASSEX* DataTablesGetChestTreasureClass(int nDifficulty, int nAct, int nKind);
int DataTablesNotInExpansion();
SMONITEMPERCENTDATATBLDESC* DataTablesGetMonItemPercentDesc();
SMONITEMPERCENT* DataTablesGetMonItemPercent(int nIndex);

// Monster-table steps: class 0 and the automatic item-type classes, then the
// classes of "treasureclassex", then the chest table with the count check.
// The treasure-class link table must exist before the first.
void DataTablesBuildItemTypeTreasureClasses();
void DataTablesLoadTreasureClasses(void* pArchive);
void DataTablesBuildChestTreasureClasses();
// All three steps, the link table created first; and their release.
void DataTablesLoadAllTreasureClasses(void* pArchive);
void DataTablesFreeTreasureClasses();

// Load-all step "monitempercent" and its free-all step.
void DataTablesLoadMonItemPercent(void* pArchive);
void DataTablesFreeMonItemPercent();
