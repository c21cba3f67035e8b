#pragma once
// Column-list helpers of the monster tables, whose columns come in triples
// by difficulty ("Level", "Level(N)", "Level(H)").
#include <set>
#include <string>

#include "KaCommon/DATATBLS/DataTbls.h"

// A column name built at run time, kept for the life of the program.
inline const char* DataTablesColumnName(const std::string& sName)
{
    static std::set<std::string> sgtNames;
    return sgtNames.insert(sName).first->c_str();
}

// The three difficulty columns of sBase at nOffset, nStride bytes apart;
// szSeparator goes between the name and "(N)" / "(H)".
template <typename ROW>
void DataTablesAddTriple(SCOLUMNLIST<ROW>& tColumns, const std::string& sBase, FIELDTYPE eType,
                         int32_t nOffset, int32_t nStride, void* pLink = nullptr,
                         const char* szSeparator = "")
{
    const std::string asNames[] = {sBase, sBase + szSeparator + "(N)", sBase + szSeparator + "(H)"};
    for (int nDifficulty = 0; nDifficulty < 3; ++nDifficulty)
    {
        tColumns.AddAt(DataTablesColumnName(asNames[nDifficulty]), eType, nOffset + nDifficulty * nStride, 0,
                       pLink);
    }
}

// The same for an array field of three elements.
template <typename ROW, typename T>
void DataTablesAddTriple(SCOLUMNLIST<ROW>& tColumns, const char* szBase, FIELDTYPE eType,
                         T (ROW::*paField)[3], void* pLink = nullptr)
{
    DataTablesAddTriple(tColumns, szBase, eType, DataTablesFieldOffset(paField),
                        static_cast<int32_t>(sizeof(T)), pLink);
}
