#pragma once
// The player-side tables: character stats ("charstats", one row per class),
// experience per level ("experience") and the difficulty levels
// ("difficultylevels"), with their accessors and the "compcode" accessor.
#include <cstddef>
#include <cstdint>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "Platform/KaLang/KaLang.h"

// Character classes 0-6, named by the experience table's columns in this order.
enum CHARCLASS : int32_t
{
    CHARCLASS_RANGER = 0,
    CHARCLASS_MAGE = 1,
    CHARCLASS_WARLOCK = 2,
    CHARCLASS_TEMPLAR = 3,
    CHARCLASS_WARRIOR = 4,
    CHARCLASS_SHAMAN = 5,
    CHARCLASS_SHADE = 6,
};
constexpr int NUM_CHARSTATS_CLASSES = 7;
constexpr int NUM_DIFFICULTY_LEVELS = 3;
constexpr int CHARSTATS_NAME_CHARS = 16;
constexpr int CHARSTATS_CLASS_KEY_CHARS = 15;
constexpr int CHARSTATS_START_ITEMS = 10;
constexpr int CHARSTATS_START_SKILLS = 10;

// One starting item of a class (8 bytes).
struct SCHARSTARTITEM
{
    uint32_t dwItemCode; // "itemN": item code (four blanks when empty)
    int8_t nItemLoc;     // "itemNloc": body location (bodylocs), -1 for none
    uint8_t nItemCount;  // "itemNcount"
    uint8_t nPad[2];
};
static_assert(sizeof(SCHARSTARTITEM) == 8);

// One row of "charstats" (196 bytes, the compiled file format), indexed by
// the class number. The localised class name is filled after every load, so
// the compiled file holds zeros there.
struct SCHARSTATS
{
    Unicode wszClassName[CHARSTATS_NAME_CHARS];   // 0   localised class name
    char szClass[CHARSTATS_CLASS_KEY_CHARS + 1];  // 32  "class": string key of the name
    uint8_t nStr;                                 // 48  "str"
    uint8_t nDex;                                 // 49  "dex"
    uint8_t nInt;                                 // 50  "int"
    uint8_t nVit;                                 // 51  "vit"
    uint8_t nStamina;                             // 52  "stamina"
    uint8_t nHpAdd;                               // 53  "hpadd"
    uint8_t nPercentStr;                          // 54  "PercentStr"
    uint8_t nPercentInt;                          // 55  "PercentInt"
    uint8_t nPercentDex;                          // 56  "PercentDex"
    uint8_t nPercentVit;                          // 57  "PercentVit"
    uint8_t nManaRegen;                           // 58  "ManaRegen"
    uint8_t nPad59;                               // 59
    int32_t nToHitFactor;                         // 60  "ToHitFactor"
    uint8_t nWalkVelocity;                        // 64  "WalkVelocity"
    uint8_t nRunVelocity;                         // 65  "RunVelocity"
    uint8_t nRunDrain;                            // 66  "RunDrain"
    uint8_t nLifePerLevel;                        // 67  "LifePerLevel"
    uint8_t nStaminaPerLevel;                     // 68  "StaminaPerLevel"
    uint8_t nManaPerLevel;                        // 69  "ManaPerLevel"
    uint8_t nLifePerVitality;                     // 70  "LifePerVitality"
    uint8_t nStaminaPerVitality;                  // 71  "StaminaPerVitality"
    uint8_t nManaPerMagic;                        // 72  "ManaPerMagic"
    uint8_t nBlockFactor;                         // 73  "BlockFactor"
    uint8_t nPad74[2];                            // 74
    uint32_t dwBaseWClass;                        // 76  "basewclass": weapon class code
    uint8_t nStatPerLevel;                        // 80  "StatPerLevel"
    uint8_t nPad81;                               // 81
    uint16_t wStrAllSkills;                       // 82  "StrAllSkills"
    uint16_t wStrSkillTab[3];                     // 84  "StrSkillTab1".."StrSkillTab3"
    uint16_t wStrClassOnly;                       // 90  "StrClassOnly"
    SCHARSTARTITEM tItems[CHARSTATS_START_ITEMS]; // 92  "item1".."item10" with location and count
    int16_t nStartSkill;                          // 172 "StartSkill"
    int16_t nSkill[CHARSTATS_START_SKILLS];       // 174 "Skill 1".."Skill 10"
    uint8_t nPad194[2];                           // 194
};
static_assert(sizeof(SCHARSTATS) == 196);
static_assert(offsetof(SCHARSTATS, wszClassName) == 0);
static_assert(offsetof(SCHARSTATS, szClass) == 32);
static_assert(offsetof(SCHARSTATS, nStr) == 48);
static_assert(offsetof(SCHARSTATS, nDex) == 49);
static_assert(offsetof(SCHARSTATS, nInt) == 50);
static_assert(offsetof(SCHARSTATS, nVit) == 51);
static_assert(offsetof(SCHARSTATS, nStamina) == 52);
static_assert(offsetof(SCHARSTATS, nHpAdd) == 53);
static_assert(offsetof(SCHARSTATS, nPercentStr) == 54);
static_assert(offsetof(SCHARSTATS, nPercentInt) == 55);
static_assert(offsetof(SCHARSTATS, nPercentDex) == 56);
static_assert(offsetof(SCHARSTATS, nPercentVit) == 57);
static_assert(offsetof(SCHARSTATS, nManaRegen) == 58);
static_assert(offsetof(SCHARSTATS, nToHitFactor) == 60);
static_assert(offsetof(SCHARSTATS, nWalkVelocity) == 64);
static_assert(offsetof(SCHARSTATS, nRunVelocity) == 65);
static_assert(offsetof(SCHARSTATS, nRunDrain) == 66);
static_assert(offsetof(SCHARSTATS, nLifePerLevel) == 67);
static_assert(offsetof(SCHARSTATS, nStaminaPerLevel) == 68);
static_assert(offsetof(SCHARSTATS, nManaPerLevel) == 69);
static_assert(offsetof(SCHARSTATS, nLifePerVitality) == 70);
static_assert(offsetof(SCHARSTATS, nStaminaPerVitality) == 71);
static_assert(offsetof(SCHARSTATS, nManaPerMagic) == 72);
static_assert(offsetof(SCHARSTATS, nBlockFactor) == 73);
static_assert(offsetof(SCHARSTATS, dwBaseWClass) == 76);
static_assert(offsetof(SCHARSTATS, nStatPerLevel) == 80);
static_assert(offsetof(SCHARSTATS, wStrAllSkills) == 82);
static_assert(offsetof(SCHARSTATS, wStrSkillTab) == 84);
static_assert(offsetof(SCHARSTATS, wStrClassOnly) == 90);
static_assert(offsetof(SCHARSTATS, tItems) == 92);
static_assert(offsetof(SCHARSTATS, tItems) + offsetof(SCHARSTARTITEM, nItemLoc) == 96);
static_assert(offsetof(SCHARSTATS, tItems) + offsetof(SCHARSTARTITEM, nItemCount) == 97);
static_assert(offsetof(SCHARSTATS, nStartSkill) == 172);
static_assert(offsetof(SCHARSTATS, nSkill) == 174);

// One row of "experience" (32 bytes). Row 0 holds each class's maximum level;
// row L + 1 the experience of level L per class and the ratio of level L.
struct SEXPERIENCESTATS
{
    uint32_t dwClass[NUM_CHARSTATS_CLASSES]; // 0   "Ranger".."Shade"
    int32_t nExpRatio;                       // 28  "ExpRatio"
};
static_assert(sizeof(SEXPERIENCESTATS) == 32);
static_assert(offsetof(SEXPERIENCESTATS, dwClass) == 0);
static_assert(offsetof(SEXPERIENCESTATS, nExpRatio) == 28);

// One row of "difficultylevels" (88 bytes), one per difficulty level 0-2.
struct SDIFFICULTYLEVEL
{
    int32_t nResistPenalty;             // 0
    int32_t nDeathExpPenalty;           // 4
    int32_t nUberCodeOddsNormal;        // 8
    int32_t nUberCodeOddsGood;          // 12
    int32_t nMonsterSkillBonus;         // 16
    int32_t nMonsterFreezeDivisor;      // 20
    int32_t nMonsterColdDivisor;        // 24
    int32_t nAiCurseDivisor;            // 28
    int32_t nUltraCodeOddsNormal;       // 32
    int32_t nUltraCodeOddsGood;         // 36
    int32_t nLifeStealDivisor;          // 40
    int32_t nManaStealDivisor;          // 44
    int32_t nUniqueDamageBonus;         // 48
    int32_t nChampionDamageBonus;       // 52
    int32_t nHireableBossDamagePercent; // 56
    int32_t nMonsterCEDamagePercent;    // 60
    int32_t nStaticFieldMin;            // 64
    int32_t nGambleRare;                // 68
    int32_t nGambleSet;                 // 72
    int32_t nGambleUnique;              // 76
    int32_t nGambleUber;                // 80
    int32_t nGambleUltra;               // 84
};
static_assert(sizeof(SDIFFICULTYLEVEL) == 88);
static_assert(offsetof(SDIFFICULTYLEVEL, nAiCurseDivisor) == 28);
static_assert(offsetof(SDIFFICULTYLEVEL, nStaticFieldMin) == 64);
static_assert(offsetof(SDIFFICULTYLEVEL, nGambleUltra) == 84);

// Step 12 of load-all: the charstats rows with their localised class names.
void DataTablesLoadCharStats(void* pArchive);
// Step 17 of load-all: the experience rows.
void DataTablesLoadExperience(void* pArchive);
// Step 28 of load-all: exactly three difficulty rows (fatal otherwise).
void DataTablesLoadDifficultyLevels(void* pArchive);
// The free-all steps of the three tables.
void DataTablesFreeCharStats();
void DataTablesFreeExperience();
void DataTablesFreeDifficultyLevels();

// Exported accessors.
SCHARSTATS* DataTablesGetCharStatsTable();
// The experience of a level for a class (a class outside 0-6 counts as class
// 0). A level past the table's last level answers the last level's
// experience, a negative level that of level 0; 0 without a table.
uint32_t DataTablesGetExperienceForLevel(int nClass, int nLevel);
// The class's maximum level (row 0); class 0's for a class outside 0-6.
int DataTablesGetMaxLevel(int nClass);
// The level that an amount of experience reaches, at most the class's
// maximum level and never past the table.
int DataTablesGetLevelFromExperience(int nClass, uint32_t dwExperience);
// The experience ratio of a level: row 0's for a level of 0 or less, 0 above
// class 0's maximum level, past the table, or without a table.
int DataTablesGetExpRatio(int nLevel);
// The difficulty row, the difficulty clamped to the table; null without one.
SDIFFICULTYLEVEL* DataTablesGetDifficultyLevel(int nDifficulty);
// The code of a "compcode" row; 0 outside the list.
uint32_t DataTablesGetCompCode(int nIndex);
