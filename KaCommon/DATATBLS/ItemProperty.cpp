// Loader helpers of the item tables that hold property entries.
#include "KaCommon/DATATBLS/ItemProperty.h"

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/ItemFormula.h"
#include "Platform/KaLang/KaLang.h"

// Builds the column list that fills one SPROPERTY from four named cells, and cuts string ids down
// to 16 bits.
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
        // The callback writes the same 32-bit field as the plain column, but lets the cell hold a
        // name as well as a number.
        tColumns.Callback(szParam, FIELDTYPE_CALLBACK, &SPROPERTY::nParam, &sDataTablesParseModParam);
    }
    tColumns.Add(szMin, FIELDTYPE_INT32, &SPROPERTY::nModMin)
        .Add(szMax, FIELDTYPE_INT32, &SPROPERTY::nModMax);
    return tColumns;
}

uint16_t DataTablesGetStringId16(const char* szKey)
{
    if (szKey == nullptr || szKey[0] == '\0')
    {
        return 0;
    }
    // Only the low 16 bits survive: an id of 0x10005 would come back as 5.
    return static_cast<uint16_t>(KaLangGetStringId(szKey, nullptr) & 0xFFFF);
}
