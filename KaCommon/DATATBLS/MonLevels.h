#pragma once
// Monster levels ("monlvl") and the monster values scaled by level and
// difficulty.
#include <cstddef>
#include <cstdint>

#include "KaCommon/DATATBLS/DataTbls.h"

// The kinds of a monlvl percentage.
enum MONLEVELKIND : int32_t
{
    MONLEVEL_AC = 0,
    MONLEVEL_TH = 1,
    MONLEVEL_HP = 2,
    MONLEVEL_DM = 3,
    MONLEVEL_XP = 4,
    NUM_MONLEVEL_KINDS = 5,
};

// One row of "monlvl": percentage [kind][expansion][difficulty].
struct SMONLEVELSTATS
{
    int32_t nPercent[NUM_MONLEVEL_KINDS][2][3];
};
static_assert(sizeof(SMONLEVELSTATS) == 120);

// The groups of DataTablesGetScaledMonStats, in the order they are filled.
constexpr uint32_t MONSCALED_LIFE = 0x1;
constexpr uint32_t MONSCALED_DEFENSE = 0x2;
constexpr uint32_t MONSCALED_EXPERIENCE = 0x4;
constexpr uint32_t MONSCALED_ATTACK1 = 0x8;
constexpr uint32_t MONSCALED_ATTACK2 = 0x10;
constexpr uint32_t MONSCALED_SKILL1 = 0x20;
constexpr uint32_t MONSCALED_ELEMENT1 = 0x40; // element e at 0x40 << (e - 1)

// The caller's record of scaled values.
struct SMONSCALEDSTATS
{
    int32_t nMinHP;
    int32_t nMaxHP;
    int32_t nAC;
    int32_t nToHit;
    int32_t nExp;
    int32_t nA1MinD;
    int32_t nA1MaxD;
    int32_t nA2MinD;
    int32_t nA2MaxD;
    int32_t nS1MinD;
    int32_t nS1MaxD;
    int32_t nElMinD;
    int32_t nElMaxD;
    int32_t nElDur;
};
static_assert(sizeof(SMONSCALEDSTATS) == 56);

// a × b / c without 32-bit overflow for large a or b; 0 when c is 0.
int32_t MonsterMulDiv(int32_t nA, int32_t nB, int32_t nC);

// Fills the groups of the mask with the class's values scaled for level and
// difficulty: 1, or 0 (nothing written) when the class or level has no row.
int DataTablesGetScaledMonStats(int nClass, int bExpansion, int nDifficulty, int nLevel, uint32_t dwMask,
                                SMONSCALEDSTATS* ptOut);

void DataTablesLoadMonLevels(void* pArchive);
void DataTablesFreeMonLevels();
