#pragma once
// Rules on monster classes and monster units: flag tests, components and the
// light of a monster's equipment, the missile of a mode, direction tables,
// spawns and summons, level variants, classic difficulty scaling, level
// costs, hireling offers and preset rolls, and monster names.
#include <cstdint>

#include "KaCommon/UNITS/Units.h"
#include "Platform/KaLang/KaLang.h"

struct SMONSTERSTATS;

constexpr int NUM_HIRELING_CANDIDATES = 16;
constexpr int NUM_PRESET_ROLL_VALUES = 13;
constexpr int NUM_PRESET_ROLL_KINDS = 4;
constexpr int NUM_PRESET_TYPE_NAMES = 9;

// The hireling offer MonsterPickRandomRow fills.
struct SHIRELINGOFFER
{
    int32_t nId;
    int32_t nLevel;
    int32_t nLife;
    int32_t nStrength;
    int32_t nDexterity;
    int32_t nGold;
    int32_t nExperience;
    int32_t nDefense;
    int32_t nMinDamage;
    int32_t nMaxDamage;
    int32_t nShare;
    int32_t nResist;
    int32_t nHireDesc;
    int32_t nOne;   // always 1
    uint16_t wZero; // always 0
};

// The record MonsterRollPresetRecord fills; the caller sets the kind.
struct SPRESETROLL
{
    int32_t nKind;                          // 0 .. 3
    int32_t nValue[NUM_PRESET_ROLL_VALUES]; // value 1 .. value 13
    uint16_t wFlags;                        // bit 0 used
};

// The class a spawner brings forth, decided by the game server.
using PFNSPAWNCLASS = int32_t (*)(HUNIT hUnit);

int32_t MonsterIsBaseClass78(HUNIT hUnit, int32_t nFlag);
int32_t MonsterIsDemon(HUNIT hUnit);
int32_t MonsterIsUndead(HUNIT hUnit);
// The `boss` bit (0x40) of the given row, or of the unit's class row.
uint32_t MonsterIsBoss(const SMONSTERSTATS* ptRow, HUNIT hUnit);
uint32_t MonsterIsArchfiend(HUNIT hUnit);
int32_t MonsterIsDead(HUNIT hUnit);
int32_t MonsterGetSpecialClass(HUNIT hUnit);
int32_t MonsterIsNpcOrInTown(HUNIT hUnit);

int32_t MonsterGetComponentCount(HUNIT hUnit, int32_t nComponent);
uint32_t MonsterGetComponentCode(HUNIT hUnit, int32_t nComponent, int32_t nVariant);
uint32_t MonsterGetClassComponentCode(int32_t nClass, int32_t nComponent, int32_t nVariant);
int32_t MonsterGetEquipmentLightRadius(HUNIT hUnit);
int32_t MonsterGetModeMissile(HUNIT hUnit, int32_t bCheckFrame);

// Entries of the fixed direction tables; 0 past their ends.
uint8_t MonsterGetDirectionTableA(int32_t nIndex);
uint8_t MonsterGetDirectionTableB(int32_t nIndex);
uint8_t MonsterGetDirectionTableC(int32_t nIndex);
int32_t MonsterGetDirectionPair(int32_t nIndex, int32_t* pnDx, int32_t* pnDy);
void MonsterGetDirectionOffset(HUNIT hMonster, int32_t* pnDx, int32_t* pnDy);

void MonsterChooseSpawnClass(HUNIT hUnit, int32_t* pnClass, int32_t* pnX, int32_t* pnY, int32_t* pnMode,
                             int32_t n, PFNSPAWNCLASS pfnSpawnClass);
int32_t MonsterGetSummonSpawn(HUNIT hUnit, int32_t bFromMonster, int32_t nSkill, int32_t nIgnored,
                              int32_t* pnMode, int32_t* pnX, int32_t* pnY);
int32_t MonsterGetLevelVariant(HROOM hRoom, int32_t nClass);
void MonsterApplyDifficulty(HUNIT hUnit, int32_t bExpansion, int32_t nDifficulty);
uint32_t MonsterGetLevelCost(HUNIT hUnit);

int32_t MonsterPickRandomRow(int32_t bExpansion, HUNIT hPlayer, uint32_t dwSeed, int32_t nAct,
                             int32_t nDifficulty, SHIRELINGOFFER* ptOffer);
int32_t MonsterGetHirelingAct(int32_t bExpansion, int32_t nClass, int32_t nStringId);
int32_t MonsterRollPresetRecord(uint32_t dwSeed, SPRESETROLL* ptRecord, int32_t nDifficulty);
const Unicode* MonsterGetPresetTypeName(int32_t nIndex);
// Gives the monster a copy of the text as its name (from the unit's pool;
// a name set before is released) and answers the copy.
Unicode* MonsterSetName(HUNIT hUnit, const Unicode* pText);
