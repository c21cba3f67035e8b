// The properties table: a plain table without processing after loading.
#include "KaCommon/DATATBLS/Properties.h"

#include <iterator>
#include <string>
#include <vector>

namespace
{

constexpr const char* sgcszTable = "properties";

struct SPROPERTYCOLUMNS
{
    std::vector<std::string> vNames;
    std::vector<SFIELDDESC> vFields;
};

// `code` first, then the four column groups of the steps, each from 1 to 7.
void sDataTablesBuildPropertyFields(SPROPERTYCOLUMNS& tColumns)
{
    struct SGROUP
    {
        const char* szPrefix;
        int32_t eType;
        size_t nOffset;
        size_t nWidth;
        void* pLink;
    };
    const SGROUP atGroups[] = {
        {"set", FIELDTYPE_INT8, offsetof(SPROPERTYSTATS, anSet), 1, nullptr},
        {"val", FIELDTYPE_INT16, offsetof(SPROPERTYSTATS, anVal), 2, nullptr},
        {"func", FIELDTYPE_INT8, offsetof(SPROPERTYSTATS, anFunc), 1, nullptr},
        {"stat", FIELDTYPE_NAME_LOOKUP16, offsetof(SPROPERTYSTATS, anStat), 2, &sgtDataTables.hStatsDescLink},
    };
    tColumns.vNames.clear();
    tColumns.vNames.reserve(std::size(atGroups) * PROPERTY_STEPS);
    tColumns.vFields = {
        {"code", FIELDTYPE_NAME_KEY16, 0, offsetof(SPROPERTYSTATS, wCode), &sgtDataTables.hPropertyStatsLink},
    };
    for (const SGROUP& tGroup : atGroups)
    {
        for (int nStep = 0; nStep < PROPERTY_STEPS; ++nStep)
        {
            const std::string& sName =
                tColumns.vNames.emplace_back(tGroup.szPrefix + std::to_string(nStep + 1));
            tColumns.vFields.push_back({sName.c_str(), tGroup.eType, 0,
                                        static_cast<int32_t>(tGroup.nOffset + nStep * tGroup.nWidth),
                                        tGroup.pLink});
        }
    }
    tColumns.vFields.push_back({"end", FIELDTYPE_END, 0, 0, nullptr});
}

} // namespace

void DataTablesLoadProperties(void* pArchive)
{
    sgtDataTables.hPropertyStatsLink = PaluCreateLinkTable(__FILE__, __LINE__);
    SPROPERTYCOLUMNS tColumns;
    sDataTablesBuildPropertyFields(tColumns);
    int nRows = 0;
    sgtDataTables.ptPropertyStats = static_cast<SPROPERTYSTATS*>(
        DataTablesLoadTable(pArchive, sgcszTable, tColumns.vFields.data(), &nRows, sizeof(SPROPERTYSTATS)));
    sgtDataTables.nPropertyStats = nRows;
}

void DataTablesFreeProperties()
{
    DataTablesFreeRows(sgtDataTables.ptPropertyStats, sgtDataTables.nPropertyStats);
    PaluFreeLinkTable(sgtDataTables.hPropertyStatsLink);
    sgtDataTables.hPropertyStatsLink = nullptr;
}

const SPROPERTYSTATS* DataTablesGetPropertyStats(int nProperty)
{
    return DataTablesGetRow(sgtDataTables.ptPropertyStats, sgtDataTables.nPropertyStats, nProperty);
}
