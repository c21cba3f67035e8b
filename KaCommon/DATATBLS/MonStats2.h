#pragma once
// The monster display statistics table "monstats2": size and footprint,
// selection and drawing flags, modes and their directions, and the composite
// parts of a monster class with their variants.
#include <cstddef>
#include <cstdint>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/Monsters/MonsterData.h"

constexpr int MONSTATS2_MAX_VARIANTS = 12;
constexpr int NUM_MONSTER_MODES = 16;
constexpr uint8_t MONSTATS2_NO_VARIANT = 0xFF;
constexpr int MONSTATS2_MAX_EXTRA_VARIANTS = 254;

// Flag bits of SMONSTERSTATS2::dwFlags.
enum MONSTATS2FLAG : int32_t
{
    MONSTATS2FLAG_NOGFXHITTEST = 0,
    MONSTATS2FLAG_NOMAP = 1,
    MONSTATS2FLAG_NOOVLY = 2,
    MONSTATS2FLAG_ISSEL = 3,
    MONSTATS2FLAG_ALSEL = 4,
    MONSTATS2FLAG_NOSEL = 5,
    MONSTATS2FLAG_SHIFTSEL = 6,
    MONSTATS2FLAG_CORPSESEL = 7,
    MONSTATS2FLAG_REVIVE = 8,
    MONSTATS2FLAG_ISATT = 9,
    MONSTATS2FLAG_SMALL = 10,
    MONSTATS2FLAG_LARGE = 11,
    MONSTATS2FLAG_SOFT = 12,
    MONSTATS2FLAG_CRITTER = 13,
    MONSTATS2FLAG_SHADOW = 14,
    MONSTATS2FLAG_NOUNIQUESHIFT = 15,
    MONSTATS2FLAG_COMPOSITEDEATH = 16,
    MONSTATS2FLAG_INERT = 17,
    MONSTATS2FLAG_OBJCOL = 18,
    MONSTATS2FLAG_DEADCOL = 19,
    MONSTATS2FLAG_UNFLATDEAD = 20,
};

// One row of "monstats2" (the compiled row format).
struct SMONSTERSTATS2
{
    int16_t wId;                           // 0   "Id"
    uint8_t nPad2[2];                      // 2
    uint32_t dwFlags;                      // 4
    uint8_t nSizeX;                        // 8
    uint8_t nSizeY;                        // 9
    uint8_t nSpawnCol;                     // 10
    uint8_t nHeight;                       // 11
    uint8_t nOverlayHeight;                // 12
    uint8_t nPixHeight;                    // 13
    uint8_t nMeleeRng;                     // 14
    uint8_t nPad15;                        // 15
    uint32_t dwBaseW;                      // 16  base weapon class code
    uint8_t nHitClass;                     // 20
    uint8_t nVariantCount[NUM_COMPONENTS]; // 21
    uint8_t nExtraVariants;                // 37  derived: sum of (count - 1) over counts above 1
    uint8_t nVariants[NUM_COMPONENTS][MONSTATS2_MAX_VARIANTS]; // 38  compcode indexes, 0xFF none
    uint8_t nPad230[2];                                        // 230
    uint32_t dwComponents;                                     // 232 bit c: component c exists
    uint8_t nTotalPieces;                                      // 236
    uint8_t nPad237[3];                                        // 237
    uint32_t dwModes;                                          // 240 bit m: the class has mode m
    uint8_t nDirections[NUM_MONSTER_MODES];                    // 244
    uint32_t dwMoveModes;                                      // 260 bit m: the class moves in mode m
    uint8_t nInfernoLen;                                       // 264
    uint8_t nInfernoAnim;                                      // 265
    uint8_t nInfernoRollback;                                  // 266
    int8_t nResurrectMode;                                     // 267
    int16_t nResurrectSkill;                                   // 268
    int16_t nHtTop;                                            // 270
    int16_t nHtLeft;                                           // 272
    int16_t nHtWidth;                                          // 274
    int16_t nHtHeight;                                         // 276
    uint8_t nPad278[2];                                        // 278
    int32_t nAutomapCel;                                       // 280
    uint8_t nLocalBlood;                                       // 284
    uint8_t nBleed;                                            // 285
    uint8_t nLight;                                            // 286
    uint8_t nLightR;                                           // 287
    uint8_t nLightG;                                           // 288
    uint8_t nLightB;                                           // 289
    uint8_t nUtrans[3];                                        // 290
    uint8_t nPad293[3];                                        // 293
    uint32_t dwHeart;                                          // 296
    uint32_t dwBodyPart;                                       // 300
    uint8_t nRestore;                                          // 304
    uint8_t nPad305[3];                                        // 305
};
static_assert(sizeof(SMONSTERSTATS2) == 308);
static_assert(offsetof(SMONSTERSTATS2, dwFlags) == 4);
static_assert(offsetof(SMONSTERSTATS2, nSizeX) == 8);
static_assert(offsetof(SMONSTERSTATS2, nMeleeRng) == 14);
static_assert(offsetof(SMONSTERSTATS2, dwBaseW) == 16);
static_assert(offsetof(SMONSTERSTATS2, nVariantCount) == 21);
static_assert(offsetof(SMONSTERSTATS2, nExtraVariants) == 37);
static_assert(offsetof(SMONSTERSTATS2, nVariants) == 38);
static_assert(offsetof(SMONSTERSTATS2, dwComponents) == 232);
static_assert(offsetof(SMONSTERSTATS2, nTotalPieces) == 236);
static_assert(offsetof(SMONSTERSTATS2, dwModes) == 240);
static_assert(offsetof(SMONSTERSTATS2, nDirections) == 244);
static_assert(offsetof(SMONSTERSTATS2, dwMoveModes) == 260);
static_assert(offsetof(SMONSTERSTATS2, nResurrectMode) == 267);
static_assert(offsetof(SMONSTERSTATS2, nResurrectSkill) == 268);
static_assert(offsetof(SMONSTERSTATS2, nHtHeight) == 276);
static_assert(offsetof(SMONSTERSTATS2, nAutomapCel) == 280);
static_assert(offsetof(SMONSTERSTATS2, nLocalBlood) == 284);
static_assert(offsetof(SMONSTERSTATS2, nUtrans) == 290);
static_assert(offsetof(SMONSTERSTATS2, dwHeart) == 296);
static_assert(offsetof(SMONSTERSTATS2, dwBodyPart) == 300);
static_assert(offsetof(SMONSTERSTATS2, nRestore) == 304);

inline bool DataTablesMonStats2HasFlag(const SMONSTERSTATS2& tRow, int nFlag)
{
    return ((tRow.dwFlags >> nFlag) & 1u) != 0;
}

// The display row of a monster class (through its MonStatsEx), or null when
// the class or its MonStatsEx lies outside its table.
const SMONSTERSTATS2* DataTablesGetMonStats2ByClass(int nClass);
// The display row of an index; null outside the table.
const SMONSTERSTATS2* DataTablesGetMonStats2(int nIndex);

// The kind 23 callback of the sixteen variant columns (nOffset: the component).
void sDataTablesParseCompVariants(const char* szText, void* pRow, int32_t nComponent, int32_t nRow);

// Loads "monstats2" (its link table first).
void DataTablesLoadMonStats2(void* pArchive);
void DataTablesFreeMonStats2();
