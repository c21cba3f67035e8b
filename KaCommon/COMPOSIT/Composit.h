#pragma once
// Composit names and weapon classes: the CMF name of a unit's animation
// (type token, mode token, weapon class) and the weapon class a unit shows.
#include <cstdint>

#include "KaHeaders/KaTypes.h"
#include "Platform/Win32/Win32.h"

struct SINVENTORY;

// The buffer CompositBuildCmfName writes into holds at least this many bytes.
constexpr int COMPOSIT_NAME_SIZE = 260;

// The weapon class numbers of the codes; any other code is 0.
constexpr int32_t WEAPONCLASS_NONE = 0;
constexpr int32_t WEAPONCLASS_BOW = 1;
constexpr int32_t WEAPONCLASS_CROSSBOW = 7;

// Writes the CMF name of a unit type's class in a mode into the buffer
// (COMPOSIT_NAME_SIZE bytes): "%s%s%s" (type token, mode token, weapon
// class), or with bFullPath "%s\%s\CMF\%s%s%s.CMF" under the type's folder.
// The weapon code used is stored through pdwCode. Answers the length; 0 and
// nothing written for another unit type or a monster class outside monstats.
int CompositBuildCmfName(HUNIT hUnit, int32_t nClass, int32_t nMode, int32_t eUnitType,
                         SINVENTORY* hInventory, char* szBuffer, uint32_t* pdwCode, BOOL bFullPath,
                         BOOL bComputeWeapon);
// The three codes such a name is made of (type token, mode token, weapon
// class, each up to its first blank or zero byte), the weapon class computed
// as CompositBuildCmfName does; FALSE where it writes nothing.
BOOL CompositGetCmfCodes(HUNIT hUnit, int32_t nClass, int32_t nMode, int32_t eUnitType,
                         SINVENTORY* hInventory, uint32_t* pdwTypeToken, uint32_t* pdwModeToken,
                         uint32_t* pdwCode);
// The same for a unit's own type, class and mode (-1: its current one), as
// its disguise shows it.
int CompositBuildUnitCmfName(HUNIT hUnit, char* szBuffer, uint32_t* pdwCode, BOOL bFullPath,
                             BOOL bComputeWeapon, SINVENTORY* hInventory, int32_t nMode);
// The weapon class code a unit shows; its number goes to the out when not null.
uint32_t CompositGetWeaponClass(HUNIT hUnit, int32_t eUnitType, int32_t nClass, int32_t nMode,
                                SINVENTORY* hInventory, int32_t* pnNumber);
uint32_t CompositGetWeaponClassCode(HUNIT hUnit, SINVENTORY* hInventory, int32_t* pnNumber, int32_t nMode,
                                    BOOL bDisguiseMode);
int32_t CompositGetWeaponClassNumber(uint32_t dwCode);
BOOL CompositHasRangedWeapon(HUNIT hUnit);
// The components that carry a byte of the 6-byte component record.
BOOL CompositHasComponentByte(int32_t eComponent);
uint8_t CompositGetComponentByte(int32_t eComponent, const uint8_t* pRecord);
