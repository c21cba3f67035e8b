// The item stat cost table: loading, the op relations in both directions,
// the check that they form no cycle, and the description order.
#include "KaCommon/DATATBLS/ItemStatCost.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{

constexpr const char* sgcszTable = "itemstatcost";
constexpr int FLAGS_OFFSET = offsetof(SSTATSDESC, dwFlags);

// The column descriptors. The name lookups of this table resolve through the
// table's own name link table, the item events through the "events" list.
void sDataTablesBuildStatsDescFields(std::vector<SFIELDDESC>& vFields)
{
    void* const pStats = &sgtDataTables.hStatsDescLink;
    void* const pEvents = &sgtDataTables.hEventsLink;
    void* const pStringKey = PaluFieldCallback(&sDataTablesStringKeyToId);
    vFields = {
        {"stat", FIELDTYPE_NAME_KEY16, 0, offsetof(SSTATSDESC, wStat), pStats},
        {"send other", FIELDTYPE_FLAG, 0, FLAGS_OFFSET, nullptr},
        {"signed", FIELDTYPE_FLAG, 1, FLAGS_OFFSET, nullptr},
        {"damagerelated", FIELDTYPE_FLAG, 2, FLAGS_OFFSET, nullptr},
        {"itemspecific", FIELDTYPE_FLAG, 3, FLAGS_OFFSET, nullptr},
        {"direct", FIELDTYPE_FLAG, 4, FLAGS_OFFSET, nullptr},
        {"updateanimrate", FIELDTYPE_FLAG, 9, FLAGS_OFFSET, nullptr},
        {"fmin", FIELDTYPE_FLAG, 10, FLAGS_OFFSET, nullptr},
        {"fcallback", FIELDTYPE_FLAG, 11, FLAGS_OFFSET, nullptr},
        {"saved", FIELDTYPE_FLAG, 12, FLAGS_OFFSET, nullptr},
        {"csvsigned", FIELDTYPE_FLAG, 13, FLAGS_OFFSET, nullptr},
        {"send bits", FIELDTYPE_INT8, 0, offsetof(SSTATSDESC, nSendBits), nullptr},
        {"send param bits", FIELDTYPE_INT8, 0, offsetof(SSTATSDESC, nSendParamBits), nullptr},
        {"csvbits", FIELDTYPE_INT8, 0, offsetof(SSTATSDESC, nCsvBits), nullptr},
        {"csvparam", FIELDTYPE_INT8, 0, offsetof(SSTATSDESC, nCsvParam), nullptr},
        {"divide", FIELDTYPE_INT32, 0, offsetof(SSTATSDESC, nDivide), nullptr},
        {"multiply", FIELDTYPE_INT32, 0, offsetof(SSTATSDESC, nMultiply), nullptr},
        {"add", FIELDTYPE_INT32, 0, offsetof(SSTATSDESC, nAdd), nullptr},
        {"valshift", FIELDTYPE_INT8, 0, offsetof(SSTATSDESC, nValShift), nullptr},
        {"save bits", FIELDTYPE_INT8, 0, offsetof(SSTATSDESC, nSaveBits), nullptr},
        {"1.09-save bits", FIELDTYPE_INT8, 0, offsetof(SSTATSDESC, nSaveBits109), nullptr},
        {"save add", FIELDTYPE_INT32, 0, offsetof(SSTATSDESC, nSaveAdd), nullptr},
        {"1.09-save add", FIELDTYPE_INT32, 0, offsetof(SSTATSDESC, nSaveAdd109), nullptr},
        {"save param bits", FIELDTYPE_INT32, 0, offsetof(SSTATSDESC, nSaveParamBits), nullptr},
        {"minaccr", FIELDTYPE_INT32, 0, offsetof(SSTATSDESC, nMinAccr), nullptr},
        {"encode", FIELDTYPE_INT8, 0, offsetof(SSTATSDESC, nEncode), nullptr},
        {"maxstat", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSTATSDESC, nMaxStat), pStats},
        {"descpriority", FIELDTYPE_INT16, 0, offsetof(SSTATSDESC, nDescPriority), nullptr},
        {"descfunc", FIELDTYPE_INT8, 0, offsetof(SSTATSDESC, nDescFunc), nullptr},
        {"descval", FIELDTYPE_INT8, 0, offsetof(SSTATSDESC, nDescVal), nullptr},
        {"descstrpos", FIELDTYPE_STRING_KEY, 0, offsetof(SSTATSDESC, wDescStrPos), pStringKey},
        {"descstrneg", FIELDTYPE_STRING_KEY, 0, offsetof(SSTATSDESC, wDescStrNeg), pStringKey},
        {"descstr2", FIELDTYPE_STRING_KEY, 0, offsetof(SSTATSDESC, wDescStr2), pStringKey},
        {"dgrp", FIELDTYPE_INT16, 0, offsetof(SSTATSDESC, nDgrp), nullptr},
        {"dgrpfunc", FIELDTYPE_INT8, 0, offsetof(SSTATSDESC, nDgrpFunc), nullptr},
        {"dgrpval", FIELDTYPE_INT8, 0, offsetof(SSTATSDESC, nDgrpVal), nullptr},
        {"dgrpstrpos", FIELDTYPE_STRING_KEY, 0, offsetof(SSTATSDESC, wDgrpStrPos), pStringKey},
        {"dgrpstrneg", FIELDTYPE_STRING_KEY, 0, offsetof(SSTATSDESC, wDgrpStrNeg), pStringKey},
        {"dgrpstr2", FIELDTYPE_STRING_KEY, 0, offsetof(SSTATSDESC, wDgrpStr2), pStringKey},
        {"itemevent1", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSTATSDESC, nItemEvent1), pEvents},
        {"itemevent2", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSTATSDESC, nItemEvent2), pEvents},
        {"itemeventfunc1", FIELDTYPE_INT16, 0, offsetof(SSTATSDESC, nItemEventFunc1), nullptr},
        {"itemeventfunc2", FIELDTYPE_INT16, 0, offsetof(SSTATSDESC, nItemEventFunc2), nullptr},
        {"keepzero", FIELDTYPE_INT8, 0, offsetof(SSTATSDESC, nKeepZero), nullptr},
        {"op", FIELDTYPE_INT8, 0, offsetof(SSTATSDESC, nOp), nullptr},
        {"op param", FIELDTYPE_INT8, 0, offsetof(SSTATSDESC, nOpParam), nullptr},
        {"op base", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSTATSDESC, wOpBase), pStats},
        {"op stat1", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSTATSDESC, awOpStat), pStats},
        {"op stat2", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSTATSDESC, awOpStat) + 2, pStats},
        {"op stat3", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSTATSDESC, awOpStat) + 4, pStats},
        {"stuff", FIELDTYPE_INT32, 0, offsetof(SSTATSDESC, nStuff), nullptr},
        {"end", FIELDTYPE_END, 0, 0, nullptr},
    };
}

// Rows convert one after the other, so a stat name would only be found once
// its own row has converted. Adding every name in row order first lets the op
// and cap columns name later rows; the key column then finds each name at the
// same index it would have added it at.
void sDataTablesPreloadStatNames(void* pArchive)
{
    const SFIELDDESC atFields[] = {
        {"stat", FIELDTYPE_NAME_KEY16, 0, offsetof(SKEYLIST, wKey), &sgtDataTables.hStatsDescLink},
        {"end", FIELDTYPE_END, 0, 0, nullptr},
    };
    DataTablesPreloadKeys(pArchive, sgcszTable, atFields, sizeof(SKEYLIST));
}

const char* sDataTablesStatName(int nStat)
{
    const char* szName = PaluGetLinkName(sgtDataTables.hStatsDescLink, nStat);
    return szName != nullptr ? szName : "";
}

void sDataTablesReportFullList(int nLimit, int nStat)
{
    if (sgtDataTables.bCompileTxt)
    {
        PaluWriteLog("Error: greater than %d ops applied to target %s\n", nLimit, sDataTablesStatName(nStat));
    }
}

// Relations are rebuilt from the columns on every load: whatever a compiled
// file holds in the derived fields does not count.
void sDataTablesClearDerived(SSTATSDESC& tRow)
{
    tRow.dwFlags &= ~STATSDESCFLAG_DERIVED;
    tRow.bInOp = 0;
    tRow.bOpTarget = 0;
    tRow.bOpBaseOfUnit = 0;
    std::fill(std::begin(tRow.awBaseList), std::end(tRow.awBaseList), STATSDESC_NO_STAT);
    std::fill(std::begin(tRow.atOpEntries), std::end(tRow.atOpEntries), SSTATOPENTRY{});
}

// A shift wider than a 32-bit stat value is lowered to the widest one; the
// stat is named in the log, also for a compiled file, which may be damaged.
void sDataTablesLimitValShift(SSTATSDESC& tRow, int nStat)
{
    if (tRow.nValShift <= STATSDESC_MAX_VALSHIFT)
    {
        return;
    }
    const char* szName = sDataTablesStatName(nStat);
    const std::string sStat =
        szName[0] != '\0' ? std::to_string(nStat) + " '" + szName + "'" : std::to_string(nStat);
    PaluWriteLog(
        "Table 'itemstatcost': stat %s has valshift %d, more than the %d bits a stat value can shift; "
        "%d is used",
        sStat.c_str(), tRow.nValShift, STATSDESC_MAX_VALSHIFT, STATSDESC_MAX_VALSHIFT);
    tRow.nValShift = STATSDESC_MAX_VALSHIFT;
}

uint32_t sDataTablesOpPoolFlags(int nSource, int nTarget)
{
    const auto sInvolves = [nSource, nTarget](int nStat) { return nSource == nStat || nTarget == nStat; };
    if (sInvolves(7))
    {
        return STATSDESCFLAG_OPMAXPOOL | STATSDESCFLAG_OPMAXLIFE;
    }
    if (sInvolves(9))
    {
        return STATSDESCFLAG_OPMAXPOOL | STATSDESCFLAG_OPMAXMANA;
    }
    if (sInvolves(11))
    {
        return STATSDESCFLAG_OPMAXPOOL | STATSDESCFLAG_OPMAXSTAMINA;
    }
    return 0;
}

// Records stat i as a dependent of its op base and as a source of its op stats.
void sDataTablesLinkOps(SSTATSDESC* ptRows, int nRows, int nStat)
{
    SSTATSDESC& tRow = ptRows[nStat];
    if (tRow.nOp == 0 || tRow.nOp > STATSDESC_MAX_OP)
    {
        tRow.nOp = 0;
        return;
    }

    const int nBase = tRow.wOpBase;
    if (nBase < nRows)
    {
        SSTATSDESC& tBase = ptRows[nBase];
        tBase.bInOp = 1;
        uint16_t* const pwFree = std::find_if(std::begin(tBase.awBaseList), std::end(tBase.awBaseList),
                                              [nRows](uint16_t wEntry) { return wEntry >= nRows; });
        if (pwFree != std::end(tBase.awBaseList))
        {
            *pwFree = static_cast<uint16_t>(nStat);
        }
        else
        {
            sDataTablesReportFullList(STATSDESC_BASE_LIST_SIZE, nBase);
        }
        if (tRow.nOp == 4 || tRow.nOp == 5)
        {
            tRow.bOpBaseOfUnit = 1;
        }
    }

    for (const uint16_t wTarget : tRow.awOpStat)
    {
        if (wTarget >= nRows)
        {
            break;
        }
        tRow.bInOp = 1;
        SSTATSDESC& tTarget = ptRows[wTarget];
        SSTATOPENTRY* const ptFree =
            std::find_if(std::begin(tTarget.atOpEntries), std::end(tTarget.atOpEntries),
                         [](const SSTATOPENTRY& tEntry) { return tEntry.nOp == 0; });
        if (ptFree == std::end(tTarget.atOpEntries))
        {
            sDataTablesReportFullList(STATSDESC_OP_ENTRIES, wTarget);
            continue;
        }
        *ptFree = SSTATOPENTRY{tRow.wOpBase, static_cast<uint16_t>(nStat), tRow.nOp, tRow.nOpParam};
        tTarget.bOpTarget = 1;
        tRow.dwFlags |= sDataTablesOpPoolFlags(nStat, wTarget);
    }
}

// The stats that the op computations recurse into from a stat: its op stats
// (followed while it takes part in an op) and the dependents of its base list.
std::vector<int> sDataTablesOpSuccessors(const SSTATSDESC* ptRows, int nRows, int nStat)
{
    std::vector<int> vNext;
    const SSTATSDESC& tRow = ptRows[nStat];
    if (tRow.bInOp)
    {
        for (const uint16_t wTarget : tRow.awOpStat)
        {
            if (wTarget >= nRows)
            {
                break;
            }
            vNext.push_back(wTarget);
        }
    }
    for (const uint16_t wDependent : tRow.awBaseList)
    {
        if (wDependent < nRows)
        {
            vNext.push_back(wDependent);
        }
    }
    return vNext;
}

std::string sDataTablesDescribeCycle(const std::vector<int>& vPath)
{
    std::string sText = "Op relations of table 'itemstatcost' form a cycle through the stats ";
    for (size_t nStep = 0; nStep < vPath.size(); ++nStep)
    {
        if (nStep > 0)
        {
            sText += " -> ";
        }
        sText += std::to_string(vPath[nStep]);
        const char* szName = sDataTablesStatName(vPath[nStep]);
        if (szName[0] != '\0')
        {
            sText += " '";
            sText += szName;
            sText += "'";
        }
    }
    sText += "; the op computation would never end.";
    return sText;
}

// The op computations recurse along the relations without a depth limit, so
// a cycle is refused here, naming its stats.
void sDataTablesCheckOpCycles(const SSTATSDESC* ptRows, int nRows)
{
    const std::vector<int> vCycle = DataTablesFindCycle(
        nRows, 0, [&](int nStat) { return sDataTablesOpSuccessors(ptRows, nRows, nStat); });
    if (!vCycle.empty())
    {
        PaluFatalErrorEx(3, sDataTablesDescribeCycle(vCycle).c_str(), __FILE__, __LINE__);
    }
}

struct SDESCORDER
{
    uint16_t wStat;
    int16_t nPriority;
};

bool sDataTablesCompareDescPriority(const SDESCORDER& tFirst, const SDESCORDER& tSecond)
{
    return tFirst.nPriority < tSecond.nPriority;
}

void sDataTablesBuildDescOrder(const SSTATSDESC* ptRows, int nRows)
{
    std::vector<SDESCORDER> vOrder;
    for (int nStat = 0; nStat < nRows; ++nStat)
    {
        if (ptRows[nStat].nDescFunc != 0)
        {
            vOrder.push_back({static_cast<uint16_t>(nStat), ptRows[nStat].nDescPriority});
        }
    }
    // Stats of equal priority keep their stat order.
    std::stable_sort(vOrder.begin(), vOrder.end(), &sDataTablesCompareDescPriority);

    sgtDataTables.pwStatsDescOrder = nullptr;
    sgtDataTables.nStatsDescOrder = 0;
    if (vOrder.empty())
    {
        return;
    }
    auto* pwOrder =
        static_cast<uint16_t*>(PaluAllocMemory(vOrder.size() * sizeof(uint16_t), __FILE__, __LINE__));
    PALU_ASSERT(pwOrder);
    for (size_t nIndex = 0; nIndex < vOrder.size(); ++nIndex)
    {
        pwOrder[nIndex] = vOrder[nIndex].wStat;
    }
    sgtDataTables.pwStatsDescOrder = pwOrder;
    sgtDataTables.nStatsDescOrder = static_cast<int32_t>(vOrder.size());
}

} // namespace

void DataTablesLoadItemStatCost(void* pArchive)
{
    sgtDataTables.hStatsDescLink = PaluCreateLinkTable(__FILE__, __LINE__);
    if (sgtDataTables.bCompileTxt)
    {
        sDataTablesPreloadStatNames(pArchive);
    }
    std::vector<SFIELDDESC> vFields;
    sDataTablesBuildStatsDescFields(vFields);
    int nRows = 0;
    auto* ptRows = static_cast<SSTATSDESC*>(
        DataTablesLoadTable(pArchive, sgcszTable, vFields.data(), &nRows, sizeof(SSTATSDESC)));
    sgtDataTables.ptStatsDesc = ptRows;
    sgtDataTables.nNumStats = nRows;
    PALU_ASSERT(sgtDataTables.nNumStats <= MAX_STATS);

    int nParamBits = nRows > 0 ? ptRows[0].nStuff : 0;
    if (nParamBits < 1 || nParamBits > 8)
    {
        nParamBits = STATSDESC_DEFAULT_PARAM_BITS;
    }
    sgtDataTables.nStatParamBits = nParamBits;
    sgtDataTables.dwStatParamMask = (1u << nParamBits) - 1;

    for (int nStat = 0; nStat < nRows; ++nStat)
    {
        sDataTablesClearDerived(ptRows[nStat]);
        sDataTablesLimitValShift(ptRows[nStat], nStat);
    }
    for (int nStat = 0; nStat < nRows; ++nStat)
    {
        sDataTablesLinkOps(ptRows, nRows, nStat);
    }
    sDataTablesCheckOpCycles(ptRows, nRows);
    sDataTablesBuildDescOrder(ptRows, nRows);
}

void DataTablesFreeItemStatCost()
{
    DataTablesFreeTable(sgtDataTables.ptStatsDesc);
    sgtDataTables.ptStatsDesc = nullptr;
    PaluFreeLinkTable(sgtDataTables.hStatsDescLink);
    sgtDataTables.hStatsDescLink = nullptr;
    PaluFreeMemory(sgtDataTables.pwStatsDescOrder, __FILE__, __LINE__);
    sgtDataTables.pwStatsDescOrder = nullptr;
    sgtDataTables.nNumStats = 0;
    sgtDataTables.nStatsDescOrder = 0;
}

const SSTATSDESC* DataTablesGetStatsDesc(int nStat)
{
    return DataTablesGetRow(sgtDataTables.ptStatsDesc, sgtDataTables.nNumStats, nStat);
}

int DataTablesGetStatsDescOrder(int nIndex)
{
    const uint16_t* pwStat =
        DataTablesGetRow(sgtDataTables.pwStatsDescOrder, sgtDataTables.nStatsDescOrder, nIndex);
    return pwStat != nullptr ? *pwStat : -1;
}
