// Monster levels and scaled monster values: the class's values of a
// difficulty times the monster level's percentage of their kind.
#include "KaCommon/DATATBLS/MonLevels.h"

#include <algorithm>
#include <string>

#include "KaCommon/DATATBLS/MonStats.h"

namespace
{

// Both limits are tested with a strict greater-than, so a first factor of exactly 1,048,576 or a
// second factor of exactly 65,536 still counts as small.
constexpr int32_t sgcLargeA = 0x100000;
constexpr int32_t sgcLargeB = 0x10000;
constexpr int32_t sgcPercent = 100;

// The column names of the kinds, classic form.
// The percentage columns by kind, then expansion ("L-" for the expansion).
const char* const sgcszPercentColumns[NUM_MONLEVEL_KINDS * 2] = {"AC",   "L-AC", "TH",   "L-TH", "HP",
                                                                 "L-HP", "DM",   "L-DM", "XP",   "L-XP"};

// The product is formed in 64 bits before the division, so two full 32-bit factors cannot overflow
// it. The divisor must not be zero, which MonsterMulDiv checks beforehand. The quotient drops its
// fraction.
int32_t sQuotient64(int32_t nA, int32_t nB, int32_t nC)
{
    return static_cast<int32_t>(static_cast<int64_t>(nA) * nB / nC);
}

// One scaled value: the class's value as is for a class without ratio,
// otherwise times the level's percentage.
struct SSCALER
{
    const SMONLEVELSTATS& tLevel;
    bool bRaw;
    int nExpansion;
    int nDifficulty;

    // With a level percentage of 150 a class value of 33 gives 150 × 33 / 100 = 49, the fraction
    // dropped. A raw class returns 33 and never reads the level row.
    int32_t operator()(const int16_t (&anValues)[NUM_DIFFICULTIES], MONLEVELKIND eKind) const
    {
        const int32_t nValue = anValues[nDifficulty];
        return bRaw ? nValue
                    : MonsterMulDiv(tLevel.nPercent[eKind][nExpansion][nDifficulty], nValue, sgcPercent);
    }
};

} // namespace

int32_t MonsterMulDiv(int32_t nA, int32_t nB, int32_t nC)
{
    if (nC == 0)
    {
        return 0;
    }
    if (nA > sgcLargeA)
    {
        // Dividing first loses the remainder, so it is done only when the divisor is at most a
        // sixteenth of the factor. With 2,000,050, 3 and 100 it gives 20,000 × 3 = 60,000, where
        // multiplying first would give 60,001.
        return nC > (nA >> 4) ? sQuotient64(nA, nB, nC)
                              : static_cast<int32_t>(static_cast<int64_t>(nA / nC) * nB);
    }
    if (nB > sgcLargeB)
    {
        // Reached only when the first factor is within its limit. The scaler passes a 16-bit class
        // value as the second factor, so its calls never come here.
        return nC > (nB >> 4) ? sQuotient64(nA, nB, nC)
                              : static_cast<int32_t>(static_cast<int64_t>(nB / nC) * nA);
    }
    return sQuotient64(nA, nB, nC);
}

int DataTablesGetScaledMonStats(int nClass, int bExpansion, int nDifficulty, int nLevel, uint32_t dwMask,
                                SMONSCALEDSTATS* ptOut)
{
    const SDATATABLES& tTables = sgtDataTables;
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(nClass);
    if (ptRow == nullptr || ptOut == nullptr || tTables.ptMonLevelStats == nullptr)
    {
        return 0;
    }
    // A level past the end of the table uses the last row. A negative level, or a table without
    // rows, leaves a negative index and is refused below.
    const int nLevelRow = std::min(nLevel, tTables.nMonLevelStats - 1);
    if (nLevelRow < 0)
    {
        return 0;
    }
    const int nD = std::clamp(nDifficulty, 0, NUM_DIFFICULTIES - 1);
    // The expansion argument becomes exactly 0 or 1 because it is used as an array index.
    const SSCALER tScale{tTables.ptMonLevelStats[nLevelRow],
                         DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_NORATIO), bExpansion != 0 ? 1 : 0,
                         nD};
    const SMONSTERSTATS& tRow = *ptRow;
    if (dwMask & MONSCALED_LIFE)
    {
        ptOut->nMinHP = tScale(tRow.nMinHP, MONLEVEL_HP);
        ptOut->nMaxHP = tScale(tRow.nMaxHP, MONLEVEL_HP);
    }
    if (dwMask & MONSCALED_DEFENSE)
    {
        ptOut->nAC = tScale(tRow.nAC, MONLEVEL_AC);
    }
    if (dwMask & MONSCALED_EXPERIENCE)
    {
        ptOut->nExp = tScale(tRow.nExp, MONLEVEL_XP);
    }
    if (dwMask & MONSCALED_ATTACK1)
    {
        // The attack and skill groups share this one to-hit field. When the mask names several,
        // the last one filled wins: attack 1 together with skill 1 leaves the to-hit of skill 1.
        ptOut->nToHit = tScale(tRow.nA1TH, MONLEVEL_TH);
        ptOut->nA1MinD = tScale(tRow.nA1MinD, MONLEVEL_DM);
        ptOut->nA1MaxD = tScale(tRow.nA1MaxD, MONLEVEL_DM);
    }
    if (dwMask & MONSCALED_ATTACK2)
    {
        ptOut->nToHit = tScale(tRow.nA2TH, MONLEVEL_TH);
        ptOut->nA2MinD = tScale(tRow.nA2MinD, MONLEVEL_DM);
        ptOut->nA2MaxD = tScale(tRow.nA2MaxD, MONLEVEL_DM);
    }
    if (dwMask & MONSCALED_SKILL1)
    {
        ptOut->nToHit = tScale(tRow.nS1TH, MONLEVEL_TH);
        ptOut->nS1MinD = tScale(tRow.nS1MinD, MONLEVEL_DM);
        ptOut->nS1MaxD = tScale(tRow.nS1MaxD, MONLEVEL_DM);
    }
    // All elements write the same three output fields, so with several element bits set the
    // highest one remains.
    for (int nElement = 0; nElement < NUM_MONSTER_ELEMENTS; ++nElement)
    {
        if (dwMask & (MONSCALED_ELEMENT1 << nElement))
        {
            ptOut->nElMinD = tScale(tRow.nElMinD[nElement], MONLEVEL_DM);
            ptOut->nElMaxD = tScale(tRow.nElMaxD[nElement], MONLEVEL_DM);
            // The duration is copied as it stands; the level percentage applies to the damage
            // alone.
            ptOut->nElDur = tRow.nElDur[nElement][nD];
        }
    }
    return 1;
}

void DataTablesLoadMonLevels(void* pArchive)
{
    SDATATABLES& tTables = sgtDataTables;
    SCOLUMNLIST<SMONLEVELSTATS> tColumns;
    // The names must stay in step with the array: "L-HP" is entry 5, which is kind 2, expansion 1.
    tColumns.Difficulties(sgcszPercentColumns, FIELDTYPE_INT32, &SMONLEVELSTATS::nPercent);
    DataTablesLoadRows(pArchive, "monlvl", tColumns, tTables.ptMonLevelStats, tTables.nMonLevelStats);
}

void DataTablesFreeMonLevels()
{
    DataTablesFreeRows(sgtDataTables.ptMonLevelStats, sgtDataTables.nMonLevelStats);
}
