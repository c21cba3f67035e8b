// The item stat cost table: loading, the op relations in both directions,
// the check that they form no cycle, and the description order.
#include "KaCommon/DATATBLS/ItemStatCost.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

namespace
{

constexpr const char* sgcszTable = "itemstatcost";
// A flag column's bit from its flag's mask.
constexpr int32_t sFlagBit(uint32_t dwMask)
{
    return std::countr_zero(dwMask);
}

// The flag columns, in column order.
const SFLAGCOLUMN sgcStatsDescFlagColumns[] = {
    {"send other", sFlagBit(STATSDESCFLAG_SENDOTHER)},
    {"signed", sFlagBit(STATSDESCFLAG_SIGNED)},
    {"damagerelated", sFlagBit(STATSDESCFLAG_DAMAGERELATED)},
    {"itemspecific", sFlagBit(STATSDESCFLAG_ITEMSPECIFIC)},
    {"direct", sFlagBit(STATSDESCFLAG_DIRECT)},
    {"updateanimrate", sFlagBit(STATSDESCFLAG_UPDATEANIMRATE)},
    {"fmin", sFlagBit(STATSDESCFLAG_FMIN)},
    {"fcallback", sFlagBit(STATSDESCFLAG_FCALLBACK)},
    {"saved", sFlagBit(STATSDESCFLAG_SAVED)},
    {"csvsigned", sFlagBit(STATSDESCFLAG_CSVSIGNED)},
};

// The columns. The name lookups of this table resolve through the table's
// own name link table, the item events through the "events" list.
void sDataTablesAddStatsDescColumns(SCOLUMNLIST<SSTATSDESC>& tColumns)
{
    SDATATABLES& tTables = sgtDataTables;
    tColumns.Link("stat", FIELDTYPE_NAME_KEY16, &SSTATSDESC::wStat, &tTables.hStatsDescLink)
        .Flags(sgcStatsDescFlagColumns, &SSTATSDESC::dwFlags)
        .Add("send bits", FIELDTYPE_INT8, &SSTATSDESC::nSendBits)
        .Add("send param bits", FIELDTYPE_INT8, &SSTATSDESC::nSendParamBits)
        .Add("csvbits", FIELDTYPE_INT8, &SSTATSDESC::nCsvBits)
        .Add("csvparam", FIELDTYPE_INT8, &SSTATSDESC::nCsvParam)
        .Add("divide", FIELDTYPE_INT32, &SSTATSDESC::nDivide)
        .Add("multiply", FIELDTYPE_INT32, &SSTATSDESC::nMultiply)
        .Add("add", FIELDTYPE_INT32, &SSTATSDESC::nAdd)
        .Add("valshift", FIELDTYPE_INT8, &SSTATSDESC::nValShift)
        .Add("save bits", FIELDTYPE_INT8, &SSTATSDESC::nSaveBits)
        .Add("1.09-save bits", FIELDTYPE_INT8, &SSTATSDESC::nSaveBits109)
        .Add("save add", FIELDTYPE_INT32, &SSTATSDESC::nSaveAdd)
        .Add("1.09-save add", FIELDTYPE_INT32, &SSTATSDESC::nSaveAdd109)
        .Add("save param bits", FIELDTYPE_INT32, &SSTATSDESC::nSaveParamBits)
        .Add("minaccr", FIELDTYPE_INT32, &SSTATSDESC::nMinAccr)
        .Add("encode", FIELDTYPE_INT8, &SSTATSDESC::nEncode)
        .Link("maxstat", FIELDTYPE_NAME_LOOKUP16, &SSTATSDESC::nMaxStat, &tTables.hStatsDescLink)
        .Add("descpriority", FIELDTYPE_INT16, &SSTATSDESC::nDescPriority)
        .Add("descfunc", FIELDTYPE_INT8, &SSTATSDESC::nDescFunc)
        .Add("descval", FIELDTYPE_INT8, &SSTATSDESC::nDescVal)
        .Callback("descstrpos", FIELDTYPE_STRING_KEY, &SSTATSDESC::wDescStrPos, &sDataTablesStringKeyToId)
        .Callback("descstrneg", FIELDTYPE_STRING_KEY, &SSTATSDESC::wDescStrNeg, &sDataTablesStringKeyToId)
        .Callback("descstr2", FIELDTYPE_STRING_KEY, &SSTATSDESC::wDescStr2, &sDataTablesStringKeyToId)
        .Add("dgrp", FIELDTYPE_INT16, &SSTATSDESC::nDgrp)
        .Add("dgrpfunc", FIELDTYPE_INT8, &SSTATSDESC::nDgrpFunc)
        .Add("dgrpval", FIELDTYPE_INT8, &SSTATSDESC::nDgrpVal)
        .Callback("dgrpstrpos", FIELDTYPE_STRING_KEY, &SSTATSDESC::wDgrpStrPos, &sDataTablesStringKeyToId)
        .Callback("dgrpstrneg", FIELDTYPE_STRING_KEY, &SSTATSDESC::wDgrpStrNeg, &sDataTablesStringKeyToId)
        .Callback("dgrpstr2", FIELDTYPE_STRING_KEY, &SSTATSDESC::wDgrpStr2, &sDataTablesStringKeyToId)
        .Link("itemevent1", FIELDTYPE_NAME_LOOKUP16, &SSTATSDESC::nItemEvent1, &tTables.hEventsLink)
        .Link("itemevent2", FIELDTYPE_NAME_LOOKUP16, &SSTATSDESC::nItemEvent2, &tTables.hEventsLink)
        .Add("itemeventfunc1", FIELDTYPE_INT16, &SSTATSDESC::nItemEventFunc1)
        .Add("itemeventfunc2", FIELDTYPE_INT16, &SSTATSDESC::nItemEventFunc2)
        .Add("keepzero", FIELDTYPE_INT8, &SSTATSDESC::nKeepZero)
        .Add("op", FIELDTYPE_INT8, &SSTATSDESC::nOp)
        .Add("op param", FIELDTYPE_INT8, &SSTATSDESC::nOpParam)
        .Link("op base", FIELDTYPE_NAME_LOOKUP16, &SSTATSDESC::wOpBase, &tTables.hStatsDescLink)
        .NumberedLink("op stat%d", FIELDTYPE_NAME_LOOKUP16, &SSTATSDESC::awOpStat, &tTables.hStatsDescLink)
        .Add("stuff", FIELDTYPE_INT32, &SSTATSDESC::nStuff);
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
    // Plain fills: the row is cleared for every stat of every load.
    static_assert(STATSDESC_NO_STAT == 0xFFFF, "a byte fill of 0xFF writes the empty entry");
    std::memset(tRow.awBaseList, 0xFF, sizeof(tRow.awBaseList));
    std::memset(tRow.atOpEntries, 0, sizeof(tRow.atOpEntries));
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

// Appends the stats that the op computations recurse into from a stat: its
// op stats (followed while it takes part in an op) and the dependents of its
// base list.
void sDataTablesOpSuccessors(const SSTATSDESC* ptRows, int nRows, int nStat, std::vector<int>& vNext)
{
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
    // The base list fills from the front: its first free entry ends it.
    for (const uint16_t wDependent : tRow.awBaseList)
    {
        if (wDependent >= nRows)
        {
            break;
        }
        vNext.push_back(wDependent);
    }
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
        nRows, 0,
        [&](int nStat, std::vector<int>& vNext) { sDataTablesOpSuccessors(ptRows, nRows, nStat, vNext); });
    if (!vCycle.empty())
    {
        PaluFatalErrorEx(3, sDataTablesDescribeCycle(vCycle).c_str(), __FILE__, __LINE__);
    }
}

// A stat's place in the description order as one sortable key: its priority
// (offset so that the signed order holds) above its stat number, so that
// stats of equal priority keep their stat order.
uint32_t sDataTablesDescOrderKey(int16_t nPriority, int nStat)
{
    return static_cast<uint32_t>(static_cast<uint16_t>(nPriority) ^ 0x8000u) << 16 |
           static_cast<uint16_t>(nStat);
}

void sDataTablesBuildDescOrder(const SSTATSDESC* ptRows, int nRows)
{
    std::vector<uint32_t> vOrder;
    for (int nStat = 0; nStat < nRows; ++nStat)
    {
        if (ptRows[nStat].nDescFunc != 0)
        {
            vOrder.push_back(sDataTablesDescOrderKey(ptRows[nStat].nDescPriority, nStat));
        }
    }
    std::sort(vOrder.begin(), vOrder.end());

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
        pwOrder[nIndex] = static_cast<uint16_t>(vOrder[nIndex] & 0xFFFF);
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
        // Rows convert one after the other, so a stat name would only be
        // found once its own row has converted. Entering every name in row
        // order first lets the op and cap columns name later rows; the key
        // column then finds each name at the index it would have given it.
        DataTablesPreloadKeyList<SKEYLIST>(pArchive, sgcszTable, "stat", sgtDataTables.hStatsDescLink);
    }
    SCOLUMNLIST<SSTATSDESC> tColumns;
    sDataTablesAddStatsDescColumns(tColumns);
    DataTablesLoadRows(pArchive, sgcszTable, tColumns, sgtDataTables.ptStatsDesc, sgtDataTables.nNumStats);
    SSTATSDESC* const ptRows = sgtDataTables.ptStatsDesc;
    const int nRows = sgtDataTables.nNumStats;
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
    DataTablesFreeRows(sgtDataTables.ptStatsDesc, sgtDataTables.nNumStats, sgtDataTables.hStatsDescLink);
    DataTablesFreeBlock(sgtDataTables.pwStatsDescOrder);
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
