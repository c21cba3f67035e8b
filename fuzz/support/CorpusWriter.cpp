// Writes the seeds of the item stream and compiled table corpora from the
// bundled tables: CorpusWriter <corpus folder> fills <folder>/ItemStream and
// <folder>/CompiledTable. Seeds cover what mutation hardly reaches: each kind
// of item body (scrolls, charms, body parts, quest items, set members with
// bonus lists, ears, gold, stacks, socketed and named items) and, for every
// table the item stream reads through, one row as the bundled file holds it.
//
// An item seed is a byte for form and version (bit 0 the save form, the
// upper bits the version above 72), then the item. A table seed is the
// table's number, the first row (16 bits), the byte count (16 bits) and the
// bytes written over the rows, then optionally an item seed.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "KaCommon/DATATBLS/Affixes.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/ItemStatCost.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsStream.h"
#include "KaCommon/Stats/Stats.h"
#include "Platform/Palu/Palu.h"
#include "fuzz/support/FuzzTables.h"
#include "support/ItemStreamBits.h"
#include "support/ItemUnits.h"

namespace
{

constexpr uint32_t sgcBufferSize = 1024;

void sWriteFile(const std::filesystem::path& tPath, const std::vector<uint8_t>& vBytes)
{
    std::ofstream tOut(tPath, std::ios::binary | std::ios::trunc);
    tOut.write(reinterpret_cast<const char*>(vBytes.data()), static_cast<std::streamsize>(vBytes.size()));
    if (!tOut)
    {
        std::fprintf(stderr, "cannot write %s\n", tPath.c_str());
        std::exit(1);
    }
}

// The byte for form and version.
uint8_t sOptionByte(int32_t nVersion, bool bSave)
{
    return static_cast<uint8_t>(((nVersion - ITEMS_STREAM_OLDEST_VERSION) << 1) | (bSave ? 1 : 0));
}

class SCORPUSWRITER
{
public:
    explicit SCORPUSWRITER(const std::filesystem::path& tRoot)
        : m_tItems(tRoot / "ItemStream"), m_tTables(tRoot / "CompiledTable")
    {
        std::filesystem::create_directories(m_tItems);
        std::filesystem::create_directories(m_tTables);
        m_hPool = PaluCreatePool("corpus writer");
        const SMAGICITEMMODSDATATBLDESC* ptAffixes = DataTablesGetMagicAffixDesc();
        m_nSuffixes = static_cast<int32_t>(ptAffixes->ptPrefix - ptAffixes->ptSuffix);
    }
    ~SCORPUSWRITER() { PaluFreePool(m_hPool); }
    SCORPUSWRITER(const SCORPUSWRITER&) = delete;
    SCORPUSWRITER& operator=(const SCORPUSWRITER&) = delete;

    HUNIT Item(const char* szCode) { return katest::NewItem(m_hPool, szCode); }

    // A list of the item with the state and flags, attached.
    SSTATLIST* List(HUNIT hItem, int32_t nState, uint32_t dwFlags)
    {
        SSTATLIST* ptList = StatsAllocList(m_hPool, dwFlags, 0, UNIT_ITEM, hItem->dwUnitId);
        StatsAttachList(hItem, ptList, 1);
        StatsSetListState(ptList, nState);
        return ptList;
    }

    uint16_t Prefix(int nRow) const { return static_cast<uint16_t>(m_nSuffixes + nRow); }

    // The item in the newest layout, as the writer makes it.
    std::vector<uint8_t> ItemSeed(HUNIT hItem, bool bSave) const
    {
        std::vector<uint8_t> vBytes(sgcBufferSize);
        const uint32_t nBytes = ITEMSWriteToBitStream(hItem, vBytes.data(), sgcBufferSize, bSave, 0, 0);
        if (nBytes == 0)
        {
            std::fprintf(stderr, "an item of class %d was not written\n", UnitGetClass(hItem));
            std::exit(1);
        }
        vBytes.resize(nBytes);
        vBytes.insert(vBytes.begin(), sOptionByte(ITEMS_STREAM_VERSION, bSave));
        return vBytes;
    }

    void SaveItem(const std::string& sName, HUNIT hItem, bool bSave) const
    {
        sWriteFile(m_tItems / (sName + ".bin"), ItemSeed(hItem, bSave));
    }

    // A table seed: the bytes over the rows from the first row, then the item.
    void SaveTable(const std::string& sName, size_t nTable, uint16_t wFirstRow,
                   const std::vector<uint8_t>& vPatch, const std::vector<uint8_t>& vItem) const
    {
        std::vector<uint8_t> vSeed = {static_cast<uint8_t>(nTable), static_cast<uint8_t>(wFirstRow & 0xFF),
                                      static_cast<uint8_t>(wFirstRow >> 8),
                                      static_cast<uint8_t>(vPatch.size() & 0xFF),
                                      static_cast<uint8_t>(vPatch.size() >> 8)};
        vSeed.insert(vSeed.end(), vPatch.begin(), vPatch.end());
        vSeed.insert(vSeed.end(), vItem.begin(), vItem.end());
        sWriteFile(m_tTables / (sName + ".bin"), vSeed);
    }

private:
    std::filesystem::path m_tItems;
    std::filesystem::path m_tTables;
    HPALUPOOL m_hPool = nullptr;
    int32_t m_nSuffixes = 0;
};

void sWriteItemSeeds(SCORPUSWRITER& rtWriter)
{
    HUNIT hGold = rtWriter.Item("gld");
    StatsSetUnitStat(hGold, STAT_GOLD, 5000, 0);
    rtWriter.SaveItem("gold", hGold, true);

    HUNIT hSword = rtWriter.Item("lsd");
    ITEMSSetItemQuality(hSword, ITEMQUALITY_MAGIC);
    ITEMSSetItemFlag(hSword, ITEMFLAG_IDENTIFIED, 1);
    ITEMSSetMagicPrefix(hSword, rtWriter.Prefix(1), 0);
    ITEMSSetMagicSuffix(hSword, 3, 0);
    StatsSetUnitStat(hSword, STAT_MAX_DURABILITY, 40, 0);
    StatsSetUnitStat(hSword, STAT_DURABILITY, 30, 0);
    SSTATLIST* ptList = rtWriter.List(hSword, 0, STATLIST_ITEM);
    StatsSetListStat(ptList, STAT_MAX_DAMAGE_PERCENT, 30, 0);
    StatsSetListStat(ptList, STAT_MIN_DAMAGE_PERCENT, 30, 0);
    StatsSetListStat(ptList, STAT_POISON_MIN_DAMAGE, 10, 0);
    StatsSetListStat(ptList, STAT_POISON_MAX_DAMAGE, 20, 0);
    StatsSetListStat(ptList, STAT_POISON_LENGTH, 50, 0);
    StatsSetListStat(ptList, STAT_CHARGED_SKILL, 5 + 10 * 256, 12 << sgtDataTables.nStatParamBits);
    rtWriter.SaveItem("magic_sword", hSword, true);
    rtWriter.SaveItem("magic_sword_network", hSword, false);

    HUNIT hCap = rtWriter.Item("cap");
    ITEMSSetItemQuality(hCap, ITEMQUALITY_RARE);
    ITEMSSetItemFlag(hCap, ITEMFLAG_SOCKETED | ITEMFLAG_NAMED, 1);
    ITEMSSetOwnerName(hCap, "Corvina");
    StatsSetUnitStat(hCap, STAT_SOCKETS, 2, 0);
    ITEMSSetRarePrefix(hCap, 2);
    ITEMSSetMagicPrefix(hCap, rtWriter.Prefix(2), 1);
    ITEMSSetMagicSuffix(hCap, 7, 2);
    StatsSetUnitStat(hCap, STAT_DEFENSE, 6, 0);
    StatsSetUnitStat(hCap, STAT_MAX_DURABILITY, 12, 0);
    StatsSetUnitStat(hCap, STAT_DURABILITY, 12, 0);
    rtWriter.SaveItem("rare_helm", hCap, true);
    rtWriter.SaveItem("rare_helm_network", hCap, false);

    HUNIT hEar = rtWriter.Item("ear");
    ITEMSSetItemFlag(hEar, ITEMFLAG_EAR, 1);
    ITEMSSetFileIndex(hEar, 2);
    ITEMSSetEarLevel(hEar, 30);
    ITEMSSetOwnerName(hEar, "Halvard");
    rtWriter.SaveItem("ear", hEar, true);

    HUNIT hArrows = rtWriter.Item("aqv");
    StatsSetUnitStat(hArrows, STAT_QUANTITY, 250, 0);
    rtWriter.SaveItem("arrows", hArrows, true);

    HUNIT hTome = rtWriter.Item("tbk");
    StatsSetUnitStat(hTome, STAT_QUANTITY, 12, 0);
    rtWriter.SaveItem("tome", hTome, true);

    HUNIT hRing = rtWriter.Item("rin");
    ITEMSSetItemQuality(hRing, ITEMQUALITY_UNIQUE);
    ITEMSSetFileIndex(hRing, 3);
    ITEMSSetOwnerData(hRing, 7, 9);
    StatsSetListStat(rtWriter.List(hRing, 0, STATLIST_ITEM), STAT_CLASS_SKILL_LEVELS, 2, 3);
    rtWriter.SaveItem("unique_ring", hRing, true);

    // Scrolls: compact items whose code sets the books row.
    rtWriter.SaveItem("scroll_town", rtWriter.Item("tsc"), true);
    rtWriter.SaveItem("scroll_insight", rtWriter.Item("isc"), false);

    // Charms: a prefix or a suffix behind the presence bit.
    HUNIT hSmallCharm = rtWriter.Item("cm1");
    ITEMSSetItemFlag(hSmallCharm, ITEMFLAG_IDENTIFIED, 1);
    ITEMSSetMagicPrefix(hSmallCharm, rtWriter.Prefix(2), 0);
    StatsSetListStat(rtWriter.List(hSmallCharm, 0, STATLIST_ITEM), STAT_MAX_LIFE, 10 << 8, 0);
    rtWriter.SaveItem("charm_prefix", hSmallCharm, true);
    HUNIT hLargeCharm = rtWriter.Item("cm3");
    ITEMSSetItemFlag(hLargeCharm, ITEMFLAG_IDENTIFIED, 1);
    ITEMSSetMagicSuffix(hLargeCharm, 5, 0);
    rtWriter.SaveItem("charm_suffix_network", hLargeCharm, false);

    // A body part: a quest item of normal quality with its 10-bit file index.
    HUNIT hBodyPart = rtWriter.Item("qey");
    ITEMSSetFileIndex(hBodyPart, 300);
    rtWriter.SaveItem("body_part", hBodyPart, true);

    // Quest items in the full form, one of them an amulet.
    rtWriter.SaveItem("quest_item", rtWriter.Item("tr1"), true);
    HUNIT hQuestAmulet = rtWriter.Item("vip");
    ITEMSSetItemFlag(hQuestAmulet, ITEMFLAG_IDENTIFIED, 1);
    rtWriter.SaveItem("quest_amulet_network", hQuestAmulet, false);

    // Set members: each with its base list and some of its five bonus lists.
    struct SSETMEMBER
    {
        const char* szName;
        const char* szCode;
        int32_t nSetItem;
        uint32_t dwBonusLists; // bit i: bonus list i
    };
    const SSETMEMBER atMembers[] = {
        {"set_crown", "crn", 0, 0x02},
        {"set_bow", "sbw", 1, 0x03},
        {"set_gauntlets", "hgl", 3, 0x1F},
        {"set_shield", "kit", 4, 0x10},
    };
    for (const SSETMEMBER& tMember : atMembers)
    {
        HUNIT hSet = rtWriter.Item(tMember.szCode);
        ITEMSSetItemQuality(hSet, ITEMQUALITY_SET);
        ITEMSSetFileIndex(hSet, tMember.nSetItem);
        ITEMSSetItemFlag(hSet, ITEMFLAG_IDENTIFIED, 1);
        StatsSetListStat(rtWriter.List(hSet, 0, STATLIST_ITEM), STAT_FIRE_RESIST, 15, 0);
        for (int nList = 0; nList < NUM_ITEMSET_STATES; ++nList)
        {
            if ((tMember.dwBonusLists & (1u << nList)) != 0)
            {
                StatsSetListStat(rtWriter.List(hSet, STATE_ITEMSET1 + nList, STATLIST_STORED | STATLIST_ITEM),
                                 41 + nList, 10 + nList, 0);
            }
        }
        rtWriter.SaveItem(tMember.szName, hSet, true);
    }
}

void sWriteTableSeeds(SCORPUSWRITER& rtWriter)
{
    // For every table, one row as the bundled file holds it (the middle one),
    // and nothing else changed.
    const auto atTables = kafuzz::ItemStreamTables();
    for (size_t nTable = 0; nTable < atTables.size(); ++nTable)
    {
        std::ifstream tIn(kafuzz::CompiledTablePath(atTables[nTable].szName), std::ios::binary);
        const std::vector<uint8_t> vFile((std::istreambuf_iterator<char>(tIn)),
                                         std::istreambuf_iterator<char>());
        int32_t nRows = 0;
        if (vFile.size() > sizeof(nRows))
        {
            std::copy_n(vFile.data(), sizeof(nRows), reinterpret_cast<uint8_t*>(&nRows));
        }
        if (nRows <= 0)
        {
            continue;
        }
        const size_t nRowSize = (vFile.size() - sizeof(nRows)) / static_cast<size_t>(nRows);
        const auto wRow = static_cast<uint16_t>(nRows / 2);
        const auto itRow = vFile.begin() + static_cast<std::ptrdiff_t>(sizeof(nRows) + wRow * nRowSize);
        rtWriter.SaveTable(atTables[nTable].szName, nTable, wRow,
                           std::vector<uint8_t>(itRow, itRow + static_cast<std::ptrdiff_t>(nRowSize)), {});
    }

    // A stat of the widest shift and a save add of INT32_MIN, and a ring that
    // carries it in 32 bits with the top bit set: the read value less the
    // add, shifted, passes 64 bits unless computed unsigned.
    constexpr int nStat = 39;
    SSTATSDESC tRow = sgtDataTables.ptStatsDesc[nStat];
    tRow.nValShift = 31;
    tRow.nSaveBits = 32;
    tRow.nSaveAdd = INT32_MIN;
    std::vector<uint8_t> vRow(sizeof(tRow));
    std::copy_n(reinterpret_cast<const uint8_t*>(&tRow), sizeof(tRow), vRow.begin());
    katest::BitPacker tBits;
    katest::PutItemHead(tBits, true, ITEMFLAG_STREAMED, 0, 0, 0, 0, 1);
    katest::PutSavedBodyStart(tBits, "rin", 3, ITEMQUALITY_NORMAL);
    tBits.Put(0, 1).Put(nStat, 9).Put(0, tRow.nSaveParamBits).Put(0xFFFFFFFF, 32).Put(0x1FF, 9);
    std::vector<uint8_t> vItem = tBits.Bytes();
    vItem.insert(vItem.begin(), sOptionByte(ITEMS_STREAM_VERSION, true));
    for (size_t nTable = 0; nTable < atTables.size(); ++nTable)
    {
        if (std::string(atTables[nTable].szName) == "itemstatcost")
        {
            rtWriter.SaveTable("widest_shift", nTable, nStat, vRow, vItem);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    kafuzz::LoadBundledTables();
    SCORPUSWRITER tWriter(argv[1]);
    sWriteItemSeeds(tWriter);
    sWriteTableSeeds(tWriter);
    DataTablesFreeAll();
    return 0;
}
