#pragma once
// The arena tables: the score rules of the arena kind and the ready-made
// characters an arena game hands to players, found by level and number.
#include <cstddef>
#include <cstdint>

#include "KaCommon/DATATBLS/DataTbls.h"

constexpr int NUM_ARENA_TYPES = 1;
constexpr int CHAR_TEMPLATE_NAME_SIZE = 30;
constexpr int CHAR_TEMPLATE_SKILLS = 9;
constexpr int CHAR_TEMPLATE_ITEMS = 15;
// The level index has one entry per level: template levels stay below it.
constexpr int CHAR_TEMPLATE_LEVELS = 64;

// One row of "arena" (28 bytes, the compiled file format).
struct SARENASTATS
{
    int32_t nSuicide;            // 0  "Suicide"
    int32_t nPlayerKill;         // 4  "PlayerKill"
    int32_t nPlayerKillPercent;  // 8  "PlayerKillPercent"
    int32_t nMonsterKill;        // 12 "MonsterKill"
    int32_t nPlayerDeath;        // 16 "PlayerDeath"
    int32_t nPlayerDeathPercent; // 20 "PlayerDeathPercent"
    int32_t nMonsterDeath;       // 24 "MonsterDeath"
};
static_assert(sizeof(SARENASTATS) == 28);
static_assert(offsetof(SARENASTATS, nPlayerKillPercent) == 8);
static_assert(offsetof(SARENASTATS, nMonsterDeath) == 24);

// A starting item of a template.
struct SCHARTEMPLATEITEM
{
    uint32_t dwCode; // "item<n>": item code
    uint8_t nLoc;    // "item<n>loc": body location
    uint8_t nCount;  // "item<n>count": quantity
    uint8_t nPad[2];
};
static_assert(sizeof(SCHARTEMPLATEITEM) == 8);

// One row of "chartemplate" (240 bytes, the compiled file format).
struct SCHARTEMPLATE
{
    char szName[CHAR_TEMPLATE_NAME_SIZE];          // 0   "Name"
    uint8_t nClass;                                // 30  "class" (playerclass row)
    uint8_t nLevel;                                // 31  "level"
    uint8_t nAct;                                  // 32  "act"
    uint8_t nStr;                                  // 33  "str"
    uint8_t nDex;                                  // 34  "dex"
    uint8_t nInt;                                  // 35  "int"
    uint8_t nVit;                                  // 36  "vit"
    uint8_t nMana;                                 // 37  "Mana"
    uint8_t nHitpoints;                            // 38  "Hitpoints"
    uint8_t nManaRegenBonus;                       // 39  "ManaRegenBonus"
    uint8_t nVelocity;                             // 40  "Velocity"
    uint8_t nAttackRate;                           // 41  "AttackRate"
    uint8_t nOtherRate;                            // 42  "OtherRate"
    uint8_t nPad43;                                // 43
    int32_t nRightSkill;                           // 44  "RightSkill"
    int32_t nSkill[CHAR_TEMPLATE_SKILLS];          // 48  "Skill1".."Skill9"
    int32_t nSkillLevel[CHAR_TEMPLATE_SKILLS];     // 84  "SkillLevel1".."SkillLevel9"
    SCHARTEMPLATEITEM tItems[CHAR_TEMPLATE_ITEMS]; // 120 "item1".."item15" with loc and count
};
static_assert(sizeof(SCHARTEMPLATE) == 240);
static_assert(offsetof(SCHARTEMPLATE, nClass) == 30);
static_assert(offsetof(SCHARTEMPLATE, nLevel) == 31);
static_assert(offsetof(SCHARTEMPLATE, nOtherRate) == 42);
static_assert(offsetof(SCHARTEMPLATE, nRightSkill) == 44);
static_assert(offsetof(SCHARTEMPLATE, nSkill) == 48);
static_assert(offsetof(SCHARTEMPLATE, nSkillLevel) == 84);
static_assert(offsetof(SCHARTEMPLATE, tItems) == 120);
static_assert(offsetof(SCHARTEMPLATE, tItems[1].nLoc) == 132);
static_assert(offsetof(SCHARTEMPLATE, tItems[14].nCount) == 237);

void DataTablesLoadArena(void* pArchive);
void DataTablesFreeArena();
// A template level of 64 or more is refused: the load ends naming the row.
void DataTablesLoadCharTemplates(void* pArchive);
void DataTablesFreeCharTemplates();

// The arena row; any type other than 0 fails "nArenaType < NUM_ARENA_TYPES".
SARENASTATS* DataTablesGetArenaStats(int32_t nArenaType);
int32_t DataTablesGetCharTemplateCount();
// The nTemplate-th row (from 1) counted from the first row of the level;
// fails "nTemplate > 0" and "nIndex < sgnCharTemplates".
SCHARTEMPLATE* DataTablesGetCharTemplate(int32_t nTemplate, int32_t nLevel);
uint8_t DataTablesGetCharTemplateClass(int32_t nTemplate, int32_t nLevel);
// The first row of a level (0 for a level without templates or outside the index).
int32_t DataTablesGetCharTemplateLevelStart(int32_t nLevel);
