/*
 * Describes a monster class as one fixed 424-byte record and declares the calls that load, read
 * and change such records. The record's layout is a file format, so field order, widths and
 * explicit padding are pinned by static asserts. Loading has to come first: it brings in the rows
 * and then works out the fields marked derived, which the lookups and the chain query depend on.
 * The yes/no properties share one 32-bit word, read with a bit number from the flag enum.
 */
#pragma once
// The monster statistics table "monstats": one row per monster class, its
// chains of related classes and its derived walk and run animation rates;
// and the loader of the whole set of monster tables.
#include <cstddef>
#include <cstdint>

#include "KaCommon/DATATBLS/DataTbls.h"

// These counts size arrays inside SMONSTERSTATS, so changing one shifts every field behind its
// array and stops the build at the asserts. Eight missiles of two bytes, for example, fill bytes
// 58 to 73 and put nChainSize at 74.
constexpr int NUM_MONSTER_MISSILES = 8;
constexpr int NUM_MONSTER_AI_PARAMS = 8;
constexpr int NUM_MONSTER_TREASURE_CLASSES = 4;
constexpr int NUM_MONSTER_ELEMENTS = 3;
constexpr int NUM_MONSTER_RESISTANCES = 6;
constexpr int NUM_MONSTER_SKILLS = 8;
// The largest number a uint8_t holds. nChainSize and nChainPos are single bytes, so a longer chain
// could not be stored in them.
constexpr int MONSTATS_MAX_CHAIN = 255;

// Rows below this one take half their base's walk rate as run rate.
constexpr int MONSTATS_FIRST_ANIMATED_RUN = 410;

// Flag bits of SMONSTERSTATS::dwFlags.
enum MONSTATSFLAG : int32_t
{
    // The values are bit numbers, not masks. MONSTATSFLAG_BOSS is 6 and stands for the mask 1 << 6
    // = 64; using the 6 itself as a mask would test bits 1 and 2 instead.
    MONSTATSFLAG_ISSPAWN = 0,
    MONSTATSFLAG_ISMELEE = 1,
    MONSTATSFLAG_NORATIO = 2,
    MONSTATSFLAG_OPENDOORS = 3,
    MONSTATSFLAG_SETBOSS = 4,
    MONSTATSFLAG_BOSSXFER = 5,
    MONSTATSFLAG_BOSS = 6,
    MONSTATSFLAG_ARCHFIEND = 7,
    MONSTATSFLAG_NPC = 8,
    MONSTATSFLAG_INTERACT = 9,
    MONSTATSFLAG_INTOWN = 10,
    MONSTATSFLAG_LUNDEAD = 11,
    MONSTATSFLAG_HUNDEAD = 12,
    MONSTATSFLAG_DEMON = 13,
    MONSTATSFLAG_FLYING = 14,
    MONSTATSFLAG_KILLABLE = 15,
    MONSTATSFLAG_SWITCHAI = 16,
    MONSTATSFLAG_NOMULTISHOT = 17,
    MONSTATSFLAG_NEVERCOUNT = 18,
    MONSTATSFLAG_PETIGNORE = 19,
    MONSTATSFLAG_DEATHDMG = 20,
    MONSTATSFLAG_GENERICSPAWN = 21,
    MONSTATSFLAG_ZOO = 22,
    MONSTATSFLAG_PLACESPAWN = 23,
    MONSTATSFLAG_INVENTORY = 24,
    MONSTATSFLAG_ENABLED = 25,
    MONSTATSFLAG_NOSHLDBLOCK = 26,
    MONSTATSFLAG_NOAURA = 27,
    // Bit 28 is the highest one named, so bits 29 to 31 of dwFlags have no name in this enum.
    MONSTATSFLAG_RANGEDTYPE = 28,
};

// One row of "monstats" (the compiled row format). Triples are indexed by
// difficulty.
struct SMONSTERSTATS
{
    int16_t wId;                                               // 0   "Id"
    int16_t nBaseId;                                           // 2   "BaseId"
    int16_t nNextInClass;                                      // 4   "NextInClass"
    uint16_t wNameStr;                                         // 6   "NameStr"
    uint16_t wDescStr;                                         // 8   "DescStr"
    // Fills the gap up to offset 12, because the four-byte dwFlags needs an offset divisible by
    // four. Spelling the padding out keeps every byte of the record accounted for.
    uint8_t nPad10[2];                                         // 10
    uint32_t dwFlags;                                          // 12
    uint32_t dwCode;                                           // 16  "Code"
    int16_t nMonSound;                                         // 20
    int16_t nUMonSound;                                        // 22
    // Row index into "monstats2". DataTablesGetMonStats2ByClass follows it and returns null when
    // it lies outside that table, so a valid class can still have no display row.
    int16_t nMonStatsEx;                                       // 24
    int16_t nMonProp;                                          // 26
    int16_t nMonType;                                          // 28
    int16_t nAI;                                               // 30
    int16_t nSpawn;                                            // 32
    uint8_t nSpawnX;                                           // 34
    uint8_t nSpawnY;                                           // 35
    int8_t nSpawnMode;                                         // 36
    uint8_t nPad37;                                            // 37
    int16_t nMinion[2];                                        // 38
    int16_t wFirstEquip;                                       // 42  derived: first monequip row, -1 none
    uint8_t nPartyMin;                                         // 44
    uint8_t nPartyMax;                                         // 45
    uint8_t nRarity;                                           // 46
    uint8_t nMinGrp;                                           // 47
    uint8_t nMaxGrp;                                           // 48
    uint8_t nSparsePopulate;                                   // 49
    int16_t nVelocity;                                         // 50
    int16_t nRun;                                              // 52
    int16_t wWalkRate;                                         // 54  derived
    int16_t wRunRate;                                          // 56  derived
    int16_t nMissile[NUM_MONSTER_MISSILES];                    // 58
    uint8_t nChainSize;                                        // 74  derived
    uint8_t nChainPos;                                         // 75  derived
    uint8_t nAlign;                                            // 76
    uint8_t nTransLvl;                                         // 77
    uint8_t nThreat;                                           // 78
    // The two byte triples run from 79 to 84, which leaves an odd offset; nPad85 restores the even
    // one that the int16_t array after it needs.
    uint8_t nAiDel[NUM_DIFFICULTIES];                          // 79
    uint8_t nAiDist[NUM_DIFFICULTIES];                         // 82
    uint8_t nPad85;                                            // 85
    // The parameter comes first and the difficulty second, so nAiParam[2][1] is entry 2 * 3 + 1 =
    // 7 and sits at byte 86 + 14 = 100.
    int16_t nAiParam[NUM_MONSTER_AI_PARAMS][NUM_DIFFICULTIES]; // 86
    // Here the difficulty is the first index, the reverse of nAiParam. nTreasureClass[1][2] is
    // entry 1 * 4 + 2 = 6, at byte 134 + 12 = 146. Swapped indexes can still compile and read
    // another entry.
    int16_t nTreasureClass[NUM_DIFFICULTIES][NUM_MONSTER_TREASURE_CLASSES]; // 134
    uint8_t nTCQuestId;                                                     // 158
    uint8_t nTCQuestCP;                                                     // 159
    uint8_t nDrain[NUM_DIFFICULTIES];                                       // 160
    uint8_t nToBlock[NUM_DIFFICULTIES];                                     // 163
    uint8_t nCrit;                                                          // 166
    uint8_t nPad167;                                                        // 167
    int16_t nSkillDamage;                                                   // 168
    int16_t nLevel[NUM_DIFFICULTIES];                                       // 170
    int16_t nMinHP[NUM_DIFFICULTIES];                                       // 176
    int16_t nMaxHP[NUM_DIFFICULTIES];                                       // 182
    int16_t nAC[NUM_DIFFICULTIES];                                          // 188
    int16_t nA1TH[NUM_DIFFICULTIES];                                        // 194
    int16_t nA2TH[NUM_DIFFICULTIES];                                        // 200
    int16_t nS1TH[NUM_DIFFICULTIES];                                        // 206
    int16_t nExp[NUM_DIFFICULTIES];                                         // 212
    int16_t nA1MinD[NUM_DIFFICULTIES];                                      // 218
    int16_t nA1MaxD[NUM_DIFFICULTIES];                                      // 224
    int16_t nA2MinD[NUM_DIFFICULTIES];                                      // 230
    int16_t nA2MaxD[NUM_DIFFICULTIES];                                      // 236
    int16_t nS1MinD[NUM_DIFFICULTIES];                                      // 242
    int16_t nS1MaxD[NUM_DIFFICULTIES];                                      // 248
    // Indexed by element slot, as is nElType. The length of three matches the difficulty triples
    // only because both counts are 3.
    int8_t nElMode[NUM_MONSTER_ELEMENTS];                                   // 254
    int8_t nElType[NUM_MONSTER_ELEMENTS];                                   // 257
    // Element slot first, then difficulty, the same order as nElMinD, nElMaxD and nElDur. The nine
    // bytes end at 268, and one pad byte realigns the int16_t arrays.
    uint8_t nElPct[NUM_MONSTER_ELEMENTS][NUM_DIFFICULTIES];                 // 260
    uint8_t nPad269;                                                        // 269
    int16_t nElMinD[NUM_MONSTER_ELEMENTS][NUM_DIFFICULTIES];                // 270
    int16_t nElMaxD[NUM_MONSTER_ELEMENTS][NUM_DIFFICULTIES];                // 288
    int16_t nElDur[NUM_MONSTER_ELEMENTS][NUM_DIFFICULTIES];                 // 306
    int16_t nResist[NUM_MONSTER_RESISTANCES][NUM_DIFFICULTIES];             // 324
    uint8_t nColdEffect[NUM_DIFFICULTIES];                                  // 360
    uint8_t nPad363;                                                        // 363
    uint32_t dwSendSkills;                                                  // 364
    // nSkill, nSkillMode, wSkillSeq and nSkillLevel are parallel arrays, so one slot number must
    // be used across all four. Slot 3 has its skill at byte 374, its mode at 387, its sequence at
    // 398 and its level at 411.
    int16_t nSkill[NUM_MONSTER_SKILLS];                                     // 368
    uint8_t nSkillMode[NUM_MONSTER_SKILLS];                                 // 384
    int16_t wSkillSeq[NUM_MONSTER_SKILLS];   // 392 monseq sequence of a slot, -1 none
    uint8_t nSkillLevel[NUM_MONSTER_SKILLS]; // 408
    int32_t nDamageRegen;                    // 416
    uint8_t nSplEndDeath;                    // 420
    uint8_t nSplGetModeChart;                // 421
    uint8_t nSplEndGeneric;                  // 422
    // The four single bytes from 420 complete the record at 424, a multiple of four, so no tail
    // padding is needed.
    uint8_t nSplClientEnd;                   // 423
};
// The size is also the distance between rows in an array of them. The size assert catches a change
// in total length, while the offset asserts catch moves that cancel out over the whole record.
// Neighbours of equal width without an assert of their own, such as nMonSound and nUMonSound, can
// trade places unnoticed, so their order has to be kept by hand.
static_assert(sizeof(SMONSTERSTATS) == 424);
static_assert(offsetof(SMONSTERSTATS, dwFlags) == 12);
static_assert(offsetof(SMONSTERSTATS, dwCode) == 16);
static_assert(offsetof(SMONSTERSTATS, nSpawnMode) == 36);
static_assert(offsetof(SMONSTERSTATS, wFirstEquip) == 42);
static_assert(offsetof(SMONSTERSTATS, nVelocity) == 50);
static_assert(offsetof(SMONSTERSTATS, wWalkRate) == 54);
static_assert(offsetof(SMONSTERSTATS, nMissile) == 58);
static_assert(offsetof(SMONSTERSTATS, nChainSize) == 74);
static_assert(offsetof(SMONSTERSTATS, nAiDel) == 79);
static_assert(offsetof(SMONSTERSTATS, nAiParam) == 86);
static_assert(offsetof(SMONSTERSTATS, nTreasureClass) == 134);
static_assert(offsetof(SMONSTERSTATS, nTCQuestId) == 158);
static_assert(offsetof(SMONSTERSTATS, nDrain) == 160);
static_assert(offsetof(SMONSTERSTATS, nCrit) == 166);
static_assert(offsetof(SMONSTERSTATS, nSkillDamage) == 168);
static_assert(offsetof(SMONSTERSTATS, nLevel) == 170);
static_assert(offsetof(SMONSTERSTATS, nExp) == 212);
static_assert(offsetof(SMONSTERSTATS, nA1MinD) == 218);
static_assert(offsetof(SMONSTERSTATS, nS1MaxD) == 248);
static_assert(offsetof(SMONSTERSTATS, nElMode) == 254);
static_assert(offsetof(SMONSTERSTATS, nElPct) == 260);
static_assert(offsetof(SMONSTERSTATS, nElMinD) == 270);
static_assert(offsetof(SMONSTERSTATS, nElMaxD) == 288);
static_assert(offsetof(SMONSTERSTATS, nElDur) == 306);
static_assert(offsetof(SMONSTERSTATS, nResist) == 324);
static_assert(offsetof(SMONSTERSTATS, nColdEffect) == 360);
static_assert(offsetof(SMONSTERSTATS, dwSendSkills) == 364);
static_assert(offsetof(SMONSTERSTATS, nSkill) == 368);
static_assert(offsetof(SMONSTERSTATS, nSkillMode) == 384);
static_assert(offsetof(SMONSTERSTATS, wSkillSeq) == 392);
static_assert(offsetof(SMONSTERSTATS, nSkillLevel) == 408);
static_assert(offsetof(SMONSTERSTATS, nDamageRegen) == 416);
static_assert(offsetof(SMONSTERSTATS, nSplClientEnd) == 423);

// Whether a monstats row carries a flag.
inline bool DataTablesMonStatsHasFlag(const SMONSTERSTATS& tRow, int nFlag)
{
    // Moves the wanted bit down to bit 0 and masks off the rest. With dwFlags 0x140, bits 6 and 8
    // are set: a shift by 6 gives 5, whose low bit is 1, while a shift by 7 gives 2, whose low bit
    // is 0. nFlag must lie in 0..31, since shifting a 32-bit value further is undefined.
    return ((tRow.dwFlags >> nFlag) & 1u) != 0;
}

// The row of a class, or null outside the table.
const SMONSTERSTATS* DataTablesGetMonStats(int nClass);

// The row's place in its chain (the outs, when not null, get the chain size
// and place); 0 and both outs 0 for a class outside the table.
int DataTablesGetMonStatsChainPos(int nClass, int* pnChainSize, int* pnChainPos);
// Writes a class's walking speed; fails when the table is not loaded.
void DataTablesSetMonsterVelocity(int nClass, int nVelocity);

// The kind 23 callback of "Sk1mode" .. "Sk8mode" (nSlot: the slot 0..7): a
// monster mode code, or the name of a monseq sequence (mode 14).
void sDataTablesParseMonSkillMode(const char* szText, void* pRow, int32_t nSlot, int32_t nRow);

// Loads "monstats" (its link table first) and derives its chains and rates.
void DataTablesLoadMonStats(void* pArchive);
// Loads the whole set of monster tables in their binding order, and frees it.
void DataTablesLoadMonsterTables(void* pArchive);
// Row pointers obtained from the lookups must not be used after this call, because the tables they
// belong to have been released.
void DataTablesFreeMonsterTables();
