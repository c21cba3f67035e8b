// Loading one table again while the others stay loaded: the table's step and
// the later steps that read or mark its rows run again, so that the tables
// end as a full load leaves them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "KaCommon/DATATBLS/Affixes.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/GemsBooks.h"
#include "KaCommon/DATATBLS/ItemStatCost.h"
#include "KaCommon/DATATBLS/ItemTypes.h"
#include "KaCommon/DATATBLS/ItemRatio.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DATATBLS/States.h"
#include "support/BundledTables.h"

namespace ka_reload_table_test
{

void sAppend(std::vector<uint8_t>& vBytes, const void* pData, size_t nBytes)
{
    if (pData != nullptr && nBytes > 0)
    {
        const auto* pbData = static_cast<const uint8_t*>(pData);
        vBytes.insert(vBytes.end(), pbData, pbData + nBytes);
    }
}

template <typename T> void sAppendRows(std::vector<uint8_t>& vBytes, const T* ptRows, int64_t nRows)
{
    sAppend(vBytes, ptRows, static_cast<size_t>(nRows > 0 ? nRows : 0) * sizeof(T));
}

// The rows and derived lists of the item tables and of the tables that read
// or mark them while they load.
std::vector<uint8_t> sSnapshot()
{
    std::vector<uint8_t> vBytes;
    const SDATATABLES& tTables = sgtDataTables;
    sAppendRows(vBytes, tTables.ptStatsDesc, tTables.nNumStats);
    sAppendRows(vBytes, tTables.pwStatsDescOrder, tTables.nStatsDescOrder);
    sAppendRows(vBytes, tTables.ptItemTypeStats, tTables.nItemTypeStats);
    sAppendRows(vBytes, tTables.pdwItemTypeEquiv,
                static_cast<int64_t>(tTables.nItemTypeStats) * tTables.nItemTypeWords);
    sAppendRows(vBytes, tTables.ptSkillStats, tTables.nSkillStats);
    sAppendRows(vBytes, tTables.pwClassSkillList,
                static_cast<int64_t>(NUM_CHARACTER_CLASSES) * tTables.nClassSkillListSize);
    sAppendRows(vBytes, tTables.ptPetTypeStats, tTables.nPetTypeStats);
    sAppendRows(vBytes, tTables.ptSetStats, tTables.nSetStats);
    sAppendRows(vBytes, tTables.ptSetItemStats, tTables.nSetItemStats);
    const SITEMSTATSDATATBLDESC* ptItems = DataTablesGetItemStatsDesc();
    sAppendRows(vBytes, ptItems->ptItemStats, ptItems->nItemStats);
    const SGEMITEMMODSDESC* ptGems = DataTablesGetGemsDesc();
    sAppendRows(vBytes, ptGems->ptItemMods, ptGems->nCount);
    const SGAMBLEDATATBLDESC* ptGamble = DataTablesGetGambleDesc();
    sAppendRows(vBytes, ptGamble->pnItems, ptGamble->nGambleItems);
    sAppend(vBytes, ptGamble->anLevelTable, sizeof(ptGamble->anLevelTable));
    const SMAGICITEMMODSDATATBLDESC* ptMagic = DataTablesGetMagicAffixDesc();
    sAppendRows(vBytes, ptMagic->ptItemMods, ptMagic->nItemMods);
    return vBytes;
}

// A table loaded again after derived data that its reload must rebuild was
// spoiled in memory.
struct SCASE
{
    const char* szTable;
    std::function<void()> fnSpoil;
};

} // namespace ka_reload_table_test

namespace
{

TEST(ReloadTable, OneTableLoadedAgainEndsAsTheFullLoad)
{
    using ka_reload_table_test::SCASE;
    const katest::BundledTables tTables;
    const std::vector<uint8_t> vLoaded = ka_reload_table_test::sSnapshot();
    ASSERT_GT(DataTablesGetGambleDesc()->nGambleItems, 0);
    ASSERT_GT(DataTablesGetGemsDesc()->nCount, 0);

    const auto sSpoilItems = []
    {
        SITEMSTATSDATATBLDESC* ptItems = DataTablesGetItemStatsDesc();
        for (int nItem = 0; nItem < ptItems->nItemStats; ++nItem)
        {
            ptItems->ptItemStats[nItem].nGemOffset = 12345;
        }
        DataTablesGetGambleDesc()->pnItems[0] = -7;
    };
    const SCASE atCases[] = {
        // The gems mark their base items: the base items load again first.
        {"gems", sSpoilItems},
        // Gamble takes the base items' levels.
        {"armor", sSpoilItems},
        {"weapons", [] { DataTablesGetGambleDesc()->anLevelTable[1] = 999; }},
        {"misc", [] {}},
        // The skills rebuild the pet types' skill lists.
        {"skills", [] { sgtDataTables.ptPetTypeStats[0].wSkills[0] = 999; }},
        {"skilldesc", [] { sgtDataTables.pwClassSkillList[0] = 999; }},
        {"itemstatcost", [] { sgtDataTables.pwStatsDescOrder[0] = 999; }},
        {"itemtypes", [] { sgtDataTables.pdwItemTypeEquiv[0] = 0; }},
        {"setitems", [] {}},
        {"magicprefix", [] {}},
        {"properties", [] {}},
        {"runes", [] {}},
    };
    for (const SCASE& tCase : atCases)
    {
        tCase.fnSpoil();
        EXPECT_EQ(DataTablesReloadTable(nullptr, tCase.szTable), 1) << tCase.szTable;
        EXPECT_TRUE(ka_reload_table_test::sSnapshot() == vLoaded) << tCase.szTable;
    }
    EXPECT_EQ(DataTablesReloadTable(nullptr, "levels"), 0);
    EXPECT_TRUE(ka_reload_table_test::sSnapshot() == vLoaded);
}

} // namespace
