// The item types table: loading, the check that the equivalents form no
// cycle, and the equivalence matrix.
#include "KaCommon/DATATBLS/ItemTypes.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{

constexpr const char* sgcszTable = "itemtypes";

// The key column of the main conversion stores codes only: the link table is
// filled beforehand (compile mode) or afterwards (normal mode).
HPALULINK sghNoLink = nullptr;

void sDataTablesAddItemTypeColumns(SCOLUMNLIST<SITEMTYPESTATS>& tColumns)
{
    SDATATABLES& tTables = sgtDataTables;
    tColumns.Link("code", FIELDTYPE_CODE_KEY, &SITEMTYPESTATS::dwCode, &sghNoLink)
        .Link("equiv1", FIELDTYPE_CODE_LOOKUP16, &SITEMTYPESTATS::nEquiv1, &tTables.hItemTypeStatsLink)
        .Link("equiv2", FIELDTYPE_CODE_LOOKUP16, &SITEMTYPESTATS::nEquiv2, &tTables.hItemTypeStatsLink)
        .Add("repair", FIELDTYPE_INT8, &SITEMTYPESTATS::nRepair)
        .Add("body", FIELDTYPE_INT8, &SITEMTYPESTATS::nBody)
        .Link("bodyloc1", FIELDTYPE_CODE_LOOKUP8, &SITEMTYPESTATS::nBodyLoc1, &tTables.hBodyLocsLink)
        .Link("bodyloc2", FIELDTYPE_CODE_LOOKUP8, &SITEMTYPESTATS::nBodyLoc2, &tTables.hBodyLocsLink)
        .Link("shoots", FIELDTYPE_CODE_LOOKUP16, &SITEMTYPESTATS::nShoots, &tTables.hItemTypeStatsLink)
        .Link("quiver", FIELDTYPE_CODE_LOOKUP16, &SITEMTYPESTATS::nQuiver, &tTables.hItemTypeStatsLink)
        .Add("throwable", FIELDTYPE_INT8, &SITEMTYPESTATS::nThrowable)
        .Add("reload", FIELDTYPE_INT8, &SITEMTYPESTATS::nReload)
        .Add("reequip", FIELDTYPE_INT8, &SITEMTYPESTATS::nReEquip)
        .Add("autostack", FIELDTYPE_INT8, &SITEMTYPESTATS::nAutoStack)
        .Add("magic", FIELDTYPE_INT8, &SITEMTYPESTATS::nMagic)
        .Add("rare", FIELDTYPE_INT8, &SITEMTYPESTATS::nRare)
        .Add("normal", FIELDTYPE_INT8, &SITEMTYPESTATS::nNormal)
        .Add("charm", FIELDTYPE_INT8, &SITEMTYPESTATS::nCharm)
        .Add("gem", FIELDTYPE_INT8, &SITEMTYPESTATS::nGem)
        .Add("beltable", FIELDTYPE_INT8, &SITEMTYPESTATS::nBeltable)
        .Add("maxsock1", FIELDTYPE_INT8, &SITEMTYPESTATS::nMaxSock1)
        .Add("maxsock25", FIELDTYPE_INT8, &SITEMTYPESTATS::nMaxSock25)
        .Add("maxsock40", FIELDTYPE_INT8, &SITEMTYPESTATS::nMaxSock40)
        .Add("treasureclass", FIELDTYPE_INT8, &SITEMTYPESTATS::nTreasureClass)
        .Add("rarity", FIELDTYPE_INT8, &SITEMTYPESTATS::nRarity)
        .Link("staffmods", FIELDTYPE_CODE_LOOKUP8, &SITEMTYPESTATS::nStaffMods, &tTables.hPlayerClassLink)
        .Add("costformula", FIELDTYPE_INT8, &SITEMTYPESTATS::nCostFormula)
        .Link("class", FIELDTYPE_CODE_LOOKUP8, &SITEMTYPESTATS::nClass, &tTables.hPlayerClassLink)
        .Link("storepage", FIELDTYPE_CODE_LOOKUP8, &SITEMTYPESTATS::nStorePage, &tTables.hStorePageLink)
        .Add("varinvgfx", FIELDTYPE_INT8, &SITEMTYPESTATS::nVarInvGfx)
        .Numbered("invgfx%d", FIELDTYPE_STRING, &SITEMTYPESTATS::szInvGfx, 1, ITEMTYPE_INVGFX_SIZE - 1);
}

// A type as "<number> '<code>'" for messages, the code without its blanks.
std::string sDataTablesDescribeItemType(const SITEMTYPESTATS* ptRows, int nType)
{
    std::string sCode;
    for (int nChar = 0; nChar < 4; ++nChar)
    {
        const char cChar = static_cast<char>((ptRows[nType].dwCode >> (8 * nChar)) & 0xFF);
        if (cChar != ' ' && cChar != '\0')
        {
            sCode += cChar;
        }
    }
    return std::to_string(nType) + " '" + sCode + "'";
}

// The types a walk goes on to from a type: `equiv1`, and `equiv2` only when
// `equiv1` is set. Types outside the table are not returned; *pbOutside says
// whether one was named.
int sDataTablesEquivalents(const SITEMTYPESTATS& tRow, int nRows, int anNext[2], bool* pbOutside)
{
    int nCount = 0;
    *pbOutside = false;
    if (tRow.nEquiv1 >= 1)
    {
        for (const int nNext : {static_cast<int>(tRow.nEquiv1), static_cast<int>(tRow.nEquiv2)})
        {
            if (nNext >= nRows)
            {
                *pbOutside = true;
            }
            else if (nNext >= 1)
            {
                anNext[nCount++] = nNext;
            }
        }
    }
    return nCount;
}

// A cycle met by the walk below: the types from the open one back to it.
[[noreturn]] void sDataTablesRefuseItemTypeCycle(const SITEMTYPESTATS* ptRows, const std::vector<int>& vOpen,
                                                 int nNext)
{
    std::string sText = "Item types of table 'itemtypes' form a cycle through their equivalents: ";
    for (auto itFrom = std::find(vOpen.begin(), vOpen.end(), nNext); itFrom != vOpen.end(); ++itFrom)
    {
        sText += sDataTablesDescribeItemType(ptRows, *itFrom) + " -> ";
    }
    sText += sDataTablesDescribeItemType(ptRows, nNext);
    sText += "; the type hierarchy would never close.";
    PaluFatalErrorEx(3, sText.c_str(), __FILE__, __LINE__);
}

// Closes the hierarchy in one depth-first pass over the types: a type's
// matrix row is finished right after the rows of its equivalents, as its own
// bit, bit 0 and their rows, so every type's ancestors are gathered once and
// the cost is linear in the size of the matrix. A type that reaches itself
// would make the hierarchy endless: such data is refused, naming the types of
// the cycle. A type that names a type outside the table (a corrupt compiled
// file) is logged and counts as itself and type 0 only.
void sDataTablesCloseItemTypes(const SITEMTYPESTATS* ptRows, int nRows, uint32_t* pdwMatrix, int nWords)
{
    enum class EVisit : uint8_t
    {
        New,
        Open,
        Done,
    };
    struct SFRAME
    {
        int nType;
        int anNext[2];
        int nCount;
        int nNext;
        bool bOutside;
    };
    const auto sRowOf = [&](int nType) { return pdwMatrix + static_cast<size_t>(nType) * nWords; };
    const auto sSetBit = [](uint32_t* pdwRow, int nBit) { pdwRow[nBit / 32] |= 1u << (nBit % 32); };
    sSetBit(sRowOf(0), 0);

    std::vector<EVisit> vState(static_cast<size_t>(nRows), EVisit::New);
    std::vector<SFRAME> vStack;
    std::vector<int> vOpen; // the types of vStack, for the cycle message
    const auto sPush = [&](int nType)
    {
        SFRAME tFrame{nType, {0, 0}, 0, 0, false};
        tFrame.nCount = sDataTablesEquivalents(ptRows[nType], nRows, tFrame.anNext, &tFrame.bOutside);
        vState[static_cast<size_t>(nType)] = EVisit::Open;
        vStack.push_back(tFrame);
        vOpen.push_back(nType);
    };
    for (int nStart = 1; nStart < nRows; ++nStart)
    {
        if (vState[static_cast<size_t>(nStart)] != EVisit::New)
        {
            continue;
        }
        sPush(nStart);
        while (!vStack.empty())
        {
            SFRAME& tFrame = vStack.back();
            if (tFrame.nNext < tFrame.nCount)
            {
                const int nNext = tFrame.anNext[tFrame.nNext++];
                if (vState[static_cast<size_t>(nNext)] == EVisit::Open)
                {
                    sDataTablesRefuseItemTypeCycle(ptRows, vOpen, nNext);
                }
                if (vState[static_cast<size_t>(nNext)] == EVisit::New)
                {
                    sPush(nNext);
                }
                continue;
            }
            uint32_t* const pdwRow = sRowOf(tFrame.nType);
            sSetBit(pdwRow, 0);
            sSetBit(pdwRow, tFrame.nType);
            if (tFrame.bOutside)
            {
                PaluWriteLog("Invalid item type at line %d of file %s", __LINE__, __FILE__);
            }
            else
            {
                for (int nEquiv = 0; nEquiv < tFrame.nCount; ++nEquiv)
                {
                    const uint32_t* pdwEquiv = sRowOf(tFrame.anNext[nEquiv]);
                    std::transform(pdwRow, pdwRow + nWords, pdwEquiv, pdwRow, std::bit_or<uint32_t>());
                }
            }
            vState[static_cast<size_t>(tFrame.nType)] = EVisit::Done;
            vStack.pop_back();
            vOpen.pop_back();
        }
    }
}

// One equivalence walk. The visited marks (one per type, current when equal
// to the stamp) keep a type that is reached along several paths from being
// walked again.
int sDataTablesWalkItemTypes(const SITEMTYPESTATS* ptRows, int nRows, int nType, int nOfType,
                             std::vector<uint32_t>& vVisited, uint32_t& dwStamp)
{
    if (nOfType < 1)
    {
        return 1;
    }
    if (ptRows == nullptr || nType < 1 || nType >= nRows)
    {
        return 0;
    }
    if (++dwStamp == 0)
    {
        std::fill(vVisited.begin(), vVisited.end(), 0u);
        dwStamp = 1;
    }
    const auto sUnvisited = [&](int nNext)
    {
        if (nNext >= nRows)
        {
            return true; // outside the table: reported when popped
        }
        if (vVisited[static_cast<size_t>(nNext)] == dwStamp)
        {
            return false;
        }
        vVisited[static_cast<size_t>(nNext)] = dwStamp;
        return true;
    };

    int anStack[ITEMTYPE_WALK_STACK];
    int nTop = 0;
    anStack[nTop++] = nType;
    vVisited[static_cast<size_t>(nType)] = dwStamp;
    while (nTop > 0)
    {
        const int nEntry = anStack[--nTop];
        if (nEntry == nOfType)
        {
            return 1;
        }
        if (nEntry >= nRows)
        {
            PaluWriteLog("Invalid item type at line %d of file %s", __LINE__, __FILE__);
            return 0;
        }
        if (nTop > ITEMTYPE_WALK_LIMIT)
        {
            return 0;
        }
        const SITEMTYPESTATS& tRow = ptRows[nEntry];
        if (tRow.nEquiv1 >= 1)
        {
            if (sUnvisited(tRow.nEquiv1))
            {
                anStack[nTop++] = tRow.nEquiv1;
            }
            if (tRow.nEquiv2 >= 1 && sUnvisited(tRow.nEquiv2))
            {
                anStack[nTop++] = tRow.nEquiv2;
            }
        }
    }
    return 0;
}

void sDataTablesBuildItemTypeMatrix(const SITEMTYPESTATS* ptRows, int nRows)
{
    sgtDataTables.nItemTypeWords = (nRows + 31) / 32;
    sgtDataTables.pdwItemTypeEquiv = nullptr;
    if (nRows <= 0)
    {
        return;
    }
    const size_t nWords = static_cast<size_t>(nRows) * static_cast<size_t>(sgtDataTables.nItemTypeWords);
    auto* pdwMatrix = static_cast<uint32_t*>(PaluAllocMemory(nWords * sizeof(uint32_t), __FILE__, __LINE__));
    PALU_ASSERT(pdwMatrix);
    std::fill(pdwMatrix, pdwMatrix + nWords, 0u);
    sgtDataTables.pdwItemTypeEquiv = pdwMatrix;
    sDataTablesCloseItemTypes(ptRows, nRows, pdwMatrix, sgtDataTables.nItemTypeWords);
}

} // namespace

void DataTablesLoadItemTypes(void* pArchive)
{
    sgtDataTables.hItemTypeStatsLink = PaluCreateLinkTable(__FILE__, __LINE__);
    if (sgtDataTables.bCompileTxt)
    {
        // Rows convert one after the other, so a lookup would only find the
        // types of earlier rows. Entering every code in row order first lets
        // `equiv`, `shoots` and `quiver` name any row (a launcher and its
        // ammunition name each other); each code still gets its row's index.
        DataTablesPreloadKeyList<SCODELIST>(pArchive, sgcszTable, "code", sgtDataTables.hItemTypeStatsLink);
    }
    SCOLUMNLIST<SITEMTYPESTATS> tColumns;
    sDataTablesAddItemTypeColumns(tColumns);
    DataTablesLoadRows(pArchive, sgcszTable, tColumns, sgtDataTables.ptItemTypeStats,
                       sgtDataTables.nItemTypeStats);
    SITEMTYPESTATS* const ptRows = sgtDataTables.ptItemTypeStats;
    const int nRows = sgtDataTables.nItemTypeStats;
    if (!sgtDataTables.bCompileTxt)
    {
        DataTablesLinkCodes(sgtDataTables.hItemTypeStatsLink, ptRows, nRows, &SITEMTYPESTATS::dwCode);
    }
    // Compiled files are outside input: a graphics name always ends in its field.
    for (int nType = 0; nType < nRows; ++nType)
    {
        for (char* szGfx : ptRows[nType].szInvGfx)
        {
            szGfx[ITEMTYPE_INVGFX_SIZE - 1] = '\0';
        }
    }

    sDataTablesBuildItemTypeMatrix(ptRows, nRows);
}

void DataTablesFreeItemTypes()
{
    DataTablesFreeBlock(sgtDataTables.pdwItemTypeEquiv);
    sgtDataTables.nItemTypeWords = 0;
    DataTablesFreeRows(sgtDataTables.ptItemTypeStats, sgtDataTables.nItemTypeStats,
                       sgtDataTables.hItemTypeStatsLink);
}

int sDataTablesIsItemTypeEquivalent(int nType, int nOfType)
{
    const int nRows = sgtDataTables.ptItemTypeStats != nullptr ? sgtDataTables.nItemTypeStats : 0;
    std::vector<uint32_t> vVisited(static_cast<size_t>(std::max(nRows, 0)), 0u);
    uint32_t dwStamp = 0;
    return sDataTablesWalkItemTypes(sgtDataTables.ptItemTypeStats, nRows, nType, nOfType, vVisited, dwStamp);
}

const SITEMTYPESTATS* DataTablesGetItemTypeStats(int nType)
{
    return DataTablesGetRow(sgtDataTables.ptItemTypeStats, sgtDataTables.nItemTypeStats, nType);
}

int DataTablesItemTypeIsA(int nType, int nOfType)
{
    const int nRows = sgtDataTables.nItemTypeStats;
    if (sgtDataTables.pdwItemTypeEquiv == nullptr || nType < 0 || nType >= nRows || nOfType < 0 ||
        nOfType >= nRows)
    {
        return 0;
    }
    const uint32_t* pdwRow =
        sgtDataTables.pdwItemTypeEquiv + static_cast<size_t>(nType) * sgtDataTables.nItemTypeWords;
    return (pdwRow[nOfType / 32] >> (nOfType % 32)) & 1u;
}
