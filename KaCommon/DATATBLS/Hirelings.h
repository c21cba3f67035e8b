#pragma once
// The hireling table: the hirelings town characters offer, by kind, game
// version, difficulty and level step.
#include <cstddef>
#include <cstdint>

#include "KaCommon/DATATBLS/DataTbls.h"

constexpr int MAX_HIRELING_ID = NUM_HIRELING_INDEXES;
constexpr int NUM_HIRELING_SKILLS = 6;
constexpr int HIRELING_NAME_SIZE = 32;
constexpr int16_t HIRELING_VERSION_EXPANSION = 100;
// The most names one row's name range may hold (an NPC's name list).
constexpr int HIRELING_MAX_NAMES = 69;

// One row of "hireling", 280 bytes (the compiled row format).
struct SHIRELINGSTATS
{
    int16_t nVersion;                           // 0   `version`: 0 classic, 100 expansion
    uint8_t nPad2[2];                           // 2
    int32_t nId;                                // 4   `id`
    int32_t nClass;                             // 8   `class`
    int32_t nAct;                               // 12  `act`, from 1
    int32_t nDifficulty;                        // 16  `difficulty`, from 1
    int32_t nSeller;                            // 20  `seller`
    int32_t nGold;                              // 24  `gold`
    int32_t nLevel;                             // 28  `level`
    int32_t nExpPerLvl;                         // 32  `exp/lvl`
    int32_t nHp;                                // 36  `hp`
    int32_t nHpPerLvl;                          // 40  `hp/lvl`
    int32_t nDefense;                           // 44  `defense`
    int32_t nDefPerLvl;                         // 48  `def/lvl`
    int32_t nStr;                               // 52  `str`
    int32_t nStrPerLvl;                         // 56  `str/lvl`
    int32_t nDex;                               // 60  `dex`
    int32_t nDexPerLvl;                         // 64  `dex/lvl`
    int32_t nAr;                                // 68  `ar`
    int32_t nArPerLvl;                          // 72  `ar/lvl`
    int32_t nShare;                             // 76  `share`
    int32_t nDmgMin;                            // 80  `dmg-min`
    int32_t nDmgMax;                            // 84  `dmg-max`
    int32_t nDmgPerLvl;                         // 88  `dmg/lvl`
    int32_t nResist;                            // 92  `resist`
    int32_t nResistPerLvl;                      // 96  `resist/lvl`
    int32_t nDefaultChance;                     // 100 `defaultchance`
    int32_t nHead;                              // 104 `head`
    int32_t nTorso;                             // 108 `torso`
    int32_t nWeapon;                            // 112 `weapon`
    int32_t nShield;                            // 116 `shield`
    int32_t nSkill[NUM_HIRELING_SKILLS];        // 120 `skill1` .. `skill6`
    int32_t nChance[NUM_HIRELING_SKILLS];       // 144 `chance1` ..
    int32_t nChancePerLvl[NUM_HIRELING_SKILLS]; // 168 `chanceperlvl1` ..
    uint8_t nMode[NUM_HIRELING_SKILLS];         // 192 `mode1` ..
    uint8_t nSkillLevel[NUM_HIRELING_SKILLS];   // 198 `level1` ..
    uint8_t nLvlPerLvl[NUM_HIRELING_SKILLS];    // 204 `lvlperlvl1` ..
    int8_t nHireDesc;                           // 210 `hiredesc`
    char szNameFirst[HIRELING_NAME_SIZE];       // 211 `namefirst`
    char szNameLast[HIRELING_NAME_SIZE];        // 243 `namelast`
    uint8_t nPad275;                            // 275
    uint16_t wNameFirst;                        // 276 derived: string id of `namefirst`
    uint16_t wNameLast;                         // 278 derived: string id of `namelast`
};
static_assert(sizeof(SHIRELINGSTATS) == 280);
static_assert(offsetof(SHIRELINGSTATS, nId) == 4);
static_assert(offsetof(SHIRELINGSTATS, nExpPerLvl) == 32);
static_assert(offsetof(SHIRELINGSTATS, nHp) == 36);
static_assert(offsetof(SHIRELINGSTATS, nResistPerLvl) == 96);
static_assert(offsetof(SHIRELINGSTATS, nDefaultChance) == 100);
static_assert(offsetof(SHIRELINGSTATS, nShield) == 116);
static_assert(offsetof(SHIRELINGSTATS, nSkill) == 120);
static_assert(offsetof(SHIRELINGSTATS, nChance) == 144);
static_assert(offsetof(SHIRELINGSTATS, nChancePerLvl) == 168);
static_assert(offsetof(SHIRELINGSTATS, nMode) == 192);
static_assert(offsetof(SHIRELINGSTATS, nSkillLevel) == 198);
static_assert(offsetof(SHIRELINGSTATS, nLvlPerLvl) == 204);
static_assert(offsetof(SHIRELINGSTATS, nHireDesc) == 210);
static_assert(offsetof(SHIRELINGSTATS, szNameFirst) == 211);
static_assert(offsetof(SHIRELINGSTATS, szNameLast) == 243);
static_assert(offsetof(SHIRELINGSTATS, wNameFirst) == 276);
static_assert(offsetof(SHIRELINGSTATS, wNameLast) == 278);

// Exported accessors. Act and difficulty count from 0; a nonzero expansion
// flag reads the version-100 rows, else the version-0 rows.
const SHIRELINGSTATS* DataTablesGetHirelingStats(int bExpansion, int nId, int nLevel);
const SHIRELINGSTATS* DataTablesGetHirelingByNameId(int bExpansion, int nStringId,
                                                    const SHIRELINGSTATS* ptPrevious);
const SHIRELINGSTATS* DataTablesGetNextHirelingByClass(int bExpansion, int nClass,
                                                       const SHIRELINGSTATS* ptPrevious);
const SHIRELINGSTATS* DataTablesGetNextHirelingBySeller(int bExpansion, int nSeller, int nDifficulty,
                                                        const SHIRELINGSTATS* ptPrevious);
const SHIRELINGSTATS* DataTablesGetNextHirelingByActAndDifficulty(int bExpansion, int nAct, int nDifficulty,
                                                                  const SHIRELINGSTATS* ptPrevious);

// The total experience a hireling needs for a level, from its row's
// experience per level: exp/lvl x level x level x (level + 1), saturated to
// 32 bits; it grows with the level. 0 for a level below 1.
uint32_t DataTablesGetHirelingExperience(int nLevel, int nExpPerLvl);

// Monster-table steps and their release (the release of the hirelings also
// empties the id indexes).
void DataTablesLoadHirelings(void* pArchive);
void DataTablesFreeHirelings();
