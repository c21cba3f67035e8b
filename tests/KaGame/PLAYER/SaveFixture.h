#pragma once
// Player units with clients, items in every place a character keeps them,
// and the character save written from them and read back.
#include <algorithm>
#include <cstring>
#include <vector>

#include "PlayerFixture.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaGame/PLAYER/PlrSaveInternal.h"
#include "Platform/Palu/Palu.h"
#include "support/ItemUnits.h"

namespace katest
{

using SaveBytes = std::vector<uint8_t>;

class SaveFixture : public PlayerFixture
{
public:
    static void PutLE(SaveBytes* pvSave, size_t nOffset, int nWidth, uint32_t dwValue)
    {
        for (int i = 0; i < nWidth; ++i)
        {
            (*pvSave)[nOffset + static_cast<size_t>(i)] = static_cast<uint8_t>(dwValue >> (8 * i));
        }
    }
    static uint32_t GetLE(const SaveBytes& vSave, size_t nOffset, int nWidth)
    {
        uint32_t dwValue = 0;
        for (int i = 0; i < nWidth; ++i)
        {
            dwValue |= static_cast<uint32_t>(vSave[nOffset + static_cast<size_t>(i)]) << (8 * i);
        }
        return dwValue;
    }

protected:
    static constexpr int32_t kInventoryPage = 0;

    // A normal-quality item unit of the game, held nowhere yet.
    HUNIT NewGameItem(const char* szCode)
    {
        HUNIT hItem = SUnitAllocUnit(UNIT_ITEM, ItemIndex(szCode), 0, 0, m_ptGame, nullptr, 0, 4, 0);
        EXPECT_NE(hItem, nullptr) << szCode;
        ITEMSSetItemQuality(hItem, ITEMQUALITY_NORMAL);
        ITEMSSetItemLevel(hItem, 1);
        return hItem;
    }

    bool ToGrid(HUNIT hOwner, HUNIT hItem, int32_t nX, int32_t nY, int32_t nPage)
    {
        const int32_t nRecord = UnitGetInventoryRecordIndex(hOwner, nPage, m_ptGame->dwExpansion != 0);
        if (!INVENTORYPlaceItemAtPosition(hOwner->ptInventory, hItem, nX, nY, nRecord, 0, nPage))
        {
            return false;
        }
        hItem->nMode = ITEM_MODE_STORED;
        ITEMSSetInvPage(hItem, static_cast<uint8_t>(nPage));
        UnitSetStaticX(hItem, nX);
        UnitSetStaticY(hItem, nY);
        return true;
    }

    bool ToBody(HUNIT hOwner, HUNIT hItem, int32_t nBodyLoc)
    {
        if (!INVENTORYPlaceItemAtBodyLocation(hOwner->ptInventory, hItem, nBodyLoc))
        {
            return false;
        }
        hItem->nMode = ITEM_MODE_INVBODY;
        ITEMSSetBodyLocation(hItem, static_cast<uint8_t>(nBodyLoc));
        INVENTORYUpdateWieldedWeaponOnEquip(hOwner->ptInventory, hItem);
        return true;
    }

    bool ToBelt(HUNIT hOwner, HUNIT hItem, int32_t nSlot)
    {
        if (!INVENTORYPlaceItemInBeltSlot(hOwner->ptInventory, hItem, nSlot))
        {
            return false;
        }
        hItem->nMode = ITEM_MODE_BELT;
        UnitSetStaticX(hItem, nSlot);
        return true;
    }

    static void ToCursor(HUNIT hOwner, HUNIT hItem)
    {
        INVENTORYSetCursorItem(hOwner->ptInventory, hItem);
        hItem->nMode = ITEM_MODE_ONCURSOR;
    }

    // A dead body of the player holding one item, on the player's corpse list.
    HUNIT AddCorpse(HUNIT hPlayer, const char* szCode, int32_t nX, int32_t nY)
    {
        HUNIT hCorpse = SUnitAllocUnit(UNIT_PLAYER, UnitGetClass(hPlayer), 20 + nX, 30, m_ptGame, nullptr,
                                       SUNIT_ALLOC_PLACE, PMODE_DEAD, 0);
        HUNIT hItem = NewGameItem(szCode);
        EXPECT_TRUE(ToGrid(hCorpse, hItem, nX, nY, kInventoryPage));
        INVENTORYAddCorpse(hPlayer->ptInventory, UnitGetId(hCorpse), 0, 1);
        return hCorpse;
    }

    SaveBytes Write(HUNIT hPlayer, int32_t nExpectedError = 0)
    {
        std::vector<uint8_t> vBuffer(SAVE_BUFFER_SIZE);
        int32_t nLength = -1;
        EXPECT_EQ(
            PLAYERSAVEWriteSave(m_ptGame, hPlayer, vBuffer.data(), &nLength, CHARACTER_SAVE_LARGEST, 0, 0),
            nExpectedError);
        vBuffer.resize(static_cast<size_t>(nLength));
        return vBuffer;
    }

    // A new client of the name reads the save: the join error, the player.
    int32_t Read(const SaveBytes& vSave, HUNIT* phPlayer, const char* szName = "Tester")
    {
        SCLIENT* ptClient = ClientAddToGame(m_ptGame, ++m_dwClientId, 0, szName, "", 0, 0);
        ClientSetUnitCached(ptClient); // as a joining client is, until its player is placed
        return PLAYERSAVEReadSave(m_ptGame, ptClient, vSave.data(), static_cast<int32_t>(vSave.size()),
                                  phPlayer);
    }

    // Sets the length and the save checksum after a change, as a writer would.
    static void Reseal(SaveBytes* pvSave)
    {
        SaveBytes& vSave = *pvSave;
        if (vSave.size() < 16)
        {
            return;
        }
        PutLE(&vSave, 8, 4, static_cast<uint32_t>(vSave.size()));
        PutLE(&vSave, 12, 4, 0);
        PutLE(&vSave, 12, 4, PaluComputeChecksum(vSave.data(), static_cast<uint32_t>(vSave.size())));
    }

    // The first offset at which two saves differ, -1 when they do not.
    static int64_t FirstDifference(const SaveBytes& vA, const SaveBytes& vB)
    {
        const auto tPair = std::mismatch(vA.begin(), vA.end(), vB.begin(), vB.end());
        return tPair.first == vA.end() && tPair.second == vB.end() ? -1 : tPair.first - vA.begin();
    }

    // The save with the writing time and the save checksum blanked.
    static SaveBytes Stable(SaveBytes vSave)
    {
        if (vSave.size() >= 52)
        {
            PutLE(&vSave, 12, 4, 0);
            PutLE(&vSave, 48, 4, 0);
        }
        return vSave;
    }
};

} // namespace katest
