#pragma once
// What the item stream tests share: a bit packer for the expected streams,
// the fixture with the bundled tables and item units, and list helpers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "KaCommon/DATATBLS/Affixes.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/ItemStatCost.h"
#include "KaCommon/DATATBLS/ItemTypes.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/ITEMS/ItemsStream.h"
#include "KaCommon/Stats/Stats.h"
#include "support/BundledTables.h"
#include "support/ItemStreamBits.h"
#include "support/ItemUnits.h"
#include "support/ScopedRow.h"
#include "support/TestSupport.h"

namespace itemsstreamtest
{

using Packer = katest::BitPacker;
using katest::PutItemHead;
using katest::PutSavedBodyStart;

inline uint32_t Code(const char* szCode)
{
    return PaluMakeCode(szCode);
}

using katest::ItemIndex;
using katest::ScopedRow;

// Magic suffix and prefix rows of the joined affix list.
inline int32_t S()
{
    const SMAGICITEMMODSDATATBLDESC* ptDesc = DataTablesGetMagicAffixDesc();
    return static_cast<int32_t>(ptDesc->ptPrefix - ptDesc->ptSuffix);
}
inline int32_t P()
{
    const SMAGICITEMMODSDATATBLDESC* ptDesc = DataTablesGetMagicAffixDesc();
    return static_cast<int32_t>(ptDesc->ptAutoMagic - ptDesc->ptPrefix);
}

constexpr uint32_t kStreamed = ITEMFLAG_STREAMED;
constexpr uint32_t kEnd = 0x1FF;

class ItemsStreamFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { sm_pTables = std::make_unique<katest::BundledTables>(); }
    static void TearDownTestSuite() { sm_pTables.reset(); }

    void SetUp() override { m_hPool = PaluCreatePool("item stream test"); }
    void TearDown() override { PaluFreePool(m_hPool); }

    // An item of the code in an inventory cell, with its data, static
    // position and unit list; quality normal, level 1.
    HUNIT Item(const char* szCode)
    {
        HUNIT hItem = katest::NewItem(m_hPool, szCode);
        EXPECT_GE(hItem->nClass, 0) << szCode;
        hItem->dwUnitId = ++m_nNextId;
        ITEMSSetInvPage(hItem, 0);
        return hItem;
    }

    // An empty item to read into.
    HUNIT Blank()
    {
        HUNIT hItem = UnitAllocRecord(m_hPool, UNIT_ITEM);
        hItem->dwUnitId = ++m_nNextId;
        ITEMSDataInit(m_hPool, hItem);
        UnitAllocStaticPath(hItem);
        return hItem;
    }

    // A list of the item with the state and flags, attached.
    SSTATLIST* List(HUNIT hItem, int32_t nState, uint32_t dwFlags)
    {
        SSTATLIST* ptList = StatsAllocList(m_hPool, dwFlags, 0, UNIT_ITEM, hItem->dwUnitId);
        StatsAttachList(hItem, ptList, 1);
        StatsSetListState(ptList, nState);
        return ptList;
    }

    static std::vector<uint8_t> Write(HUNIT hItem, bool bSave, bool bSocketed = false, bool bSimple = false)
    {
        std::vector<uint8_t> vBuffer(1024);
        const uint32_t nBytes = ITEMSWriteToBitStream(
            hItem, vBuffer.data(), static_cast<uint32_t>(vBuffer.size()), bSave, bSocketed, bSimple);
        vBuffer.resize(nBytes);
        return vBuffer;
    }

    struct SREAD
    {
        uint32_t nBytes;
        int32_t nError;
        int32_t nSocketed;
    };
    SREAD Read(HUNIT hItem, const std::vector<uint8_t>& vData, bool bSave, int32_t nVersion = 96,
               int32_t nSocketed = -5)
    {
        SREAD tRead{0, -1, nSocketed};
        tRead.nBytes = ITEMSReadFromBitStream(hItem, vData.data(), static_cast<uint32_t>(vData.size()), bSave,
                                              &tRead.nSocketed, nVersion, &tRead.nError);
        return tRead;
    }

    // Reads the bytes into a blank item and expects no error and every byte
    // used; the read's results go to *ptRead when given.
    HUNIT ReadWhole(const std::vector<uint8_t>& vData, bool bSave, SREAD* ptRead = nullptr)
    {
        HUNIT hRead = Blank();
        const SREAD tRead = Read(hRead, vData, bSave);
        EXPECT_EQ(tRead.nError, 0);
        EXPECT_EQ(tRead.nBytes, vData.size());
        if (ptRead != nullptr)
        {
            *ptRead = tRead;
        }
        return hRead;
    }

    HPALUPOOL m_hPool = nullptr;
    uint32_t m_nNextId = 0;
    inline static std::unique_ptr<katest::BundledTables> sm_pTables;
};

// The entries of a list as (key, value) pairs, for comparing.
inline std::vector<std::pair<int32_t, int32_t>> Entries(SSTATLIST* ptList)
{
    std::vector<std::pair<int32_t, int32_t>> vEntries;
    if (ptList == nullptr)
    {
        return vEntries;
    }
    std::vector<SSTATENTRY> vRaw(MAX_STATS);
    const int32_t nCount = StatsCopyListStats(ptList, vRaw.data(), MAX_STATS);
    for (int32_t n = 0; n < nCount; ++n)
    {
        vEntries.emplace_back(vRaw[n].nKey, vRaw[n].nValue);
    }
    return vEntries;
}

inline SSTATLIST* BaseList(HUNIT hItem)
{
    return StatsGetListByStateAndFlags(hItem, STATE_NONE, 0x40);
}

} // namespace itemsstreamtest
