// Loader helpers of the item tables that hold property entries.
#include "KaCommon/DATATBLS/ItemProperty.h"

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/ItemFormula.h"
#include "Platform/KaLang/KaLang.h"

SCOLUMNLIST<SPROPERTY> DataTablesPropertyColumns(const char* szCode, const char* szParam, const char* szMin,
                                                 const char* szMax, bool bPlainParam)
{
    SCOLUMNLIST<SPROPERTY> tColumns;
    tColumns.Link(szCode, FIELDTYPE_NAME_LOOKUP32, &SPROPERTY::nProperty, &sgtDataTables.hPropertyStatsLink);
    if (bPlainParam)
    {
        tColumns.Add(szParam, FIELDTYPE_INT32, &SPROPERTY::nParam);
    }
    else
    {
        tColumns.Callback(szParam, FIELDTYPE_CALLBACK, &SPROPERTY::nParam, &sDataTablesParseModParam);
    }
    tColumns.Add(szMin, FIELDTYPE_INT32, &SPROPERTY::nModMin)
        .Add(szMax, FIELDTYPE_INT32, &SPROPERTY::nModMax);
    return tColumns;
}

void DataTablesFieldListAdd(SFIELDLIST& tList, const std::string& sName, int32_t eType, int32_t nParam,
                            size_t nOffset, void* pLink)
{
    const std::string& sStored = tList.tNames.emplace_back(sName);
    tList.vFields.push_back(SFIELDDESC{sStored.c_str(), eType, nParam, static_cast<int32_t>(nOffset), pLink});
}

void DataTablesFieldListAddProperty(SFIELDLIST& tList, const std::string& sCode, const std::string& sParam,
                                    const std::string& sMin, const std::string& sMax, size_t nOffset,
                                    bool bPlainParam)
{
    DataTablesFieldListAdd(tList, sCode, FIELDTYPE_NAME_LOOKUP32, 0, nOffset + offsetof(SPROPERTY, nProperty),
                           DataTablesLinkSlot(&sgtDataTables.hPropertyStatsLink));
    if (bPlainParam)
    {
        DataTablesFieldListAdd(tList, sParam, FIELDTYPE_INT32, 0, nOffset + offsetof(SPROPERTY, nParam),
                               nullptr);
    }
    else
    {
        DataTablesFieldListAdd(tList, sParam, FIELDTYPE_CALLBACK, 0, nOffset + offsetof(SPROPERTY, nParam),
                               PaluFieldCallback(&sDataTablesParseModParam));
    }
    DataTablesFieldListAdd(tList, sMin, FIELDTYPE_INT32, 0, nOffset + offsetof(SPROPERTY, nModMin), nullptr);
    DataTablesFieldListAdd(tList, sMax, FIELDTYPE_INT32, 0, nOffset + offsetof(SPROPERTY, nModMax), nullptr);
}

const SFIELDDESC* DataTablesFieldListFinish(SFIELDLIST& tList)
{
    tList.vFields.push_back(SFIELDDESC{"end", FIELDTYPE_END, 0, 0, nullptr});
    return tList.vFields.data();
}

uint16_t DataTablesGetStringId16(const char* szKey)
{
    if (szKey == nullptr || szKey[0] == '\0')
    {
        return 0;
    }
    return static_cast<uint16_t>(KaLangGetStringId(szKey, nullptr) & 0xFFFF);
}
