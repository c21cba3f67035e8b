/*
 * Writes a 360-row stat table to a scratch directory, loads it through the normal table loader and
 * swaps in three small state masks, so the stat tests run on known rules. SetUp keeps the global
 * state count and mask pointers it replaces, and TearDown puts them back. Units and items come
 * from one pool and are listed in creation order, which lets a test free one early or leave it to
 * TearDown. Plain lists from MakeList are not tracked, so a test has to attach or free them
 * itself.
 */
#pragma once
// A small item stat cost table written for the stat tests, a states setup
// with a few flag masks, and helpers that make units and items from one pool.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "KaCommon/DATATBLS/ItemStatCost.h"
#include "KaCommon/DATATBLS/States.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "support/PoolLeak.h"
#include "support/TestSupport.h"

namespace statstest
{

// Stats of the test table by number.
constexpr int kSaved = 32;      // saved, plain
constexpr int kSavedOther = 33; // saved, plain
constexpr int kUnsaved = 50;    // not saved
constexpr int kDamage = 21;     // damagerelated (also 22, 23, 24)
constexpr int kFmin = 30;       // fmin, minaccr 5, valshift 8
constexpr int kKeepZero = 40;   // keepzero
constexpr int kNumRows = 360;
// States of the test setup.
constexpr int kNumStates = 100;
constexpr int kStayDeathState = 7;    // plrstaydeath
constexpr int kMonStayDeathState = 8; // monstaydeath
constexpr int kDisguiseState = 9;     // disguise

// Row numbers double as stat numbers, so every row from 0 up must be written, even one with
// nothing set. A flag that is off becomes an empty cell. Row 30, for example, has fmin 1, valshift
// 8 and minaccr 5, and its other flags are empty.
inline std::string TableText()
{
    std::string sText = "stat\tdamagerelated\tfmin\tfcallback\tsaved\tvalshift\tminaccr\tkeepzero\n";
    for (int nRow = 0; nRow < kNumRows; ++nRow)
    {
        const bool bDamage = nRow >= 21 && nRow <= 24;
        const bool bFmin = nRow == kFmin;
        // kSaved carries fcallback as well as the saved flag, so it is not quite a plain stat.
        const bool bCallback = nRow == STAT_MAX_LIFE || nRow == kSaved;
        const bool bSaved = (nRow >= STAT_LIFE && nRow <= STAT_GOLD) || nRow == kSaved || nRow == kSavedOther;
        sText += "s" + std::to_string(nRow) + "\t" + (bDamage ? "1" : "") + "\t" + (bFmin ? "1" : "") + "\t" +
                 (bCallback ? "1" : "") + "\t" + (bSaved ? "1" : "") + "\t" + (bFmin ? "8" : "") + "\t" +
                 (bFmin ? "5" : "") + "\t" + (nRow == kKeepZero ? "1" : "") + "\n";
    }
    return sText;
}

class StatsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The file has to exist and the data root has to point at it before the load further down.
        m_tData.Write("DATA/GLOBAL/EXCEL/itemstatcost.txt", TableText());
        PaluSetDataRoot(m_tData.Path().c_str());
        PaluSetOutputRoot(m_tOut.Path().c_str());
        DataTablesSetCompileMode(0);
        DataTablesLoadItemStatCost(nullptr);
        ASSERT_EQ(sgtDataTables.nNumStats, kNumRows);

        // States: only the count and the flag masks the stat rules read.
        m_nSavedStates = sgtDataTables.nStateStats;
        // Each mask is cleared after it is saved, so flags other than the three set below have no
        // mask during a test.
        for (int nFlag = 0; nFlag < NUM_STATE_FLAGS; ++nFlag)
        {
            m_apSavedMasks[nFlag] = sgtDataTables.pdwStateFlagMask[nFlag];
            sgtDataTables.pdwStateFlagMask[nFlag] = nullptr;
        }
        sgtDataTables.nStateStats = kNumStates;
        // One bit per state, 32 to a word: states 7, 8 and 9 all fall in word 0, as 0x80, 0x100
        // and 0x200. Four words hold 128 bits, enough for the 100 states.
        m_adwPlrStay[0] = 1u << kStayDeathState;
        m_adwMonStay[0] = 1u << kMonStayDeathState;
        m_adwDisguise[0] = 1u << kDisguiseState;
        sgtDataTables.pdwStateFlagMask[STATEFLAG_PLRSTAYDEATH] = m_adwPlrStay.data();
        sgtDataTables.pdwStateFlagMask[STATEFLAG_MONSTAYDEATH] = m_adwMonStay.data();
        sgtDataTables.pdwStateFlagMask[STATEFLAG_DISGUISE] = m_adwDisguise.data();
    }

    void TearDown() override
    {
        for (auto it = m_vUnits.rbegin(); it != m_vUnits.rend(); ++it)
        {
            FreeUnit(*it);
        }
        sgtDataTables.nStateStats = m_nSavedStates;
        for (int nFlag = 0; nFlag < NUM_STATE_FLAGS; ++nFlag)
        {
            // The global table still points into this fixture's arrays, so the old pointers must
            // be back before the fixture is destroyed.
            sgtDataTables.pdwStateFlagMask[nFlag] = m_apSavedMasks[nFlag];
        }
        DataTablesFreeItemStatCost();
        DataTablesSetCompileMode(1);
    }

    // A unit with a unit list; freed by the fixture unless freed before.
    HUNIT MakeUnit(UNITTYPE eType, PFNSTATSCHANGE pfnChange = nullptr, void* pDatum = nullptr)
    {
        HUNIT hUnit = UnitAllocRecord(m_hPool, eType);
        hUnit->dwUnitId = static_cast<uint32_t>(m_vUnits.size() + 1);
        if (eType == UNIT_ITEM)
        {
            hUnit->uTypeData.ptItemData =
                static_cast<SITEMDATA*>(PaluAllocPoolMemory(m_hPool, sizeof(SITEMDATA), __FILE__, __LINE__));
        }
        StatsAllocUnitList(hUnit, 0, pfnChange, pDatum);
        m_vUnits.push_back(hUnit);
        return hUnit;
    }

    HUNIT MakeItem(uint8_t nBodyLoc = INVBODYLOC_TORSO)
    {
        HUNIT hItem = MakeUnit(UNIT_ITEM);
        ITEMSSetBodyLocation(hItem, nBodyLoc);
        return hItem;
    }

    // A unit that is no longer listed is left alone, which is what makes an early free by a test
    // possible.
    void FreeUnit(HUNIT hUnit)
    {
        auto it = std::find(m_vUnits.begin(), m_vUnits.end(), hUnit);
        if (it == m_vUnits.end())
        {
            return;
        }
        m_vUnits.erase(it);
        // The unit list goes with the unit record.
        if (hUnit->eType == UNIT_ITEM && hUnit->uTypeData.ptItemData != nullptr)
        {
            // The item data is reached through the unit record, so it has to go first.
            PaluFreePoolMemory(m_hPool, hUnit->uTypeData.ptItemData, __FILE__, __LINE__);
            hUnit->uTypeData.ptItemData = nullptr;
        }
        UnitFreeRecord(hUnit);
    }

    // The owner is recorded as player 1, whatever unit the list is attached to later.
    // FreeAttachedLists tests need another owner type and call StatsAllocList directly.
    SSTATLIST* MakeList(uint32_t dwFlags = 0, int32_t nExpire = 0)
    {
        return StatsAllocList(m_hPool, dwFlags, nExpire, UNIT_PLAYER, 1);
    }

    static SSTATLISTEX* UnitList(HUNIT hUnit) { return static_cast<SSTATLISTEX*>(hUnit->ptStatList); }

    // Must stay declared ahead of m_hPool, which is initialised from it.
    katest::TestPool m_tPool{"stats test"};
    HPALUPOOL m_hPool = m_tPool.Get();
    std::vector<HUNIT> m_vUnits;

private:
    katest::ScratchDir m_tData;
    katest::ScratchDir m_tOut;
    int32_t m_nSavedStates = 0;
    std::array<uint32_t*, NUM_STATE_FLAGS> m_apSavedMasks{};
    std::array<uint32_t, 4> m_adwPlrStay{};
    std::array<uint32_t, 4> m_adwMonStay{};
    std::array<uint32_t, 4> m_adwDisguise{};
};

} // namespace statstest
