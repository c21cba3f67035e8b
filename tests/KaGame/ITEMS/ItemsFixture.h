#pragma once
// A game with rooms and the bundled tables for the item creation and drop
// tests: creation records of an item code, the items' bit streams, and the
// log lines written meanwhile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KaCommon/ITEMS/ItemsStream.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/UNIT/ServerUnitFixture.h"
#include "support/ItemUnits.h"

namespace katest
{

class ItemsFixture : public ServerUnitFixture
{
protected:
    // Rooms of the level given (level 1 is the town).
    explicit ItemsFixture(int32_t nLevel = 1) : ServerUnitFixture(3, 1, nLevel) {}

    void SetUp() override { PaluSetLogSink(&ItemsFixture::Sink, this); }
    void TearDown() override { PaluSetLogSink(nullptr, nullptr); }

    void SetExpansion(bool bExpansion) { m_ptGame->dwExpansion = bExpansion ? 1 : 0; }
    uint16_t ItemVersion() const { return m_ptGame->dwExpansion ? 100 : 0; }

    // A record for an item of the code held nowhere, with both seeds given.
    SITEMCREATE Request(const char* szCode, int32_t nLevel, int32_t nQuality = 0, uint32_t dwSeed = 1234)
    {
        SITEMCREATE tCreate{};
        tCreate.ptGame = m_ptGame;
        tCreate.nItemIndex = ItemIndex(szCode);
        tCreate.nItemLevel = nLevel;
        tCreate.nQuality = nQuality;
        tCreate.wUnitFlags = 1;
        tCreate.wVersion = ItemVersion();
        tCreate.dwUnitSeed = dwSeed;
        tCreate.dwItemSeed = dwSeed * 7919u + 13u;
        return tCreate;
    }
    HUNIT Create(SITEMCREATE& tCreate) { return ITEMSCreateItem(m_ptGame, &tCreate, 1); }

    static std::vector<uint8_t> Bits(HUNIT hItem)
    {
        std::vector<uint8_t> vBits(1024);
        const uint32_t nUsed =
            ITEMSWriteToBitStream(hItem, vBits.data(), static_cast<uint32_t>(vBits.size()), 1, 1, 0);
        vBits.resize(nUsed);
        return vBits;
    }

    bool Logged(const std::string& sText) const
    {
        for (const std::string& sLine : m_vLog)
        {
            if (sLine.find(sText) != std::string::npos)
            {
                return true;
            }
        }
        return false;
    }

    std::vector<std::string> m_vLog;

private:
    static void Sink(const char* szLine, void* pContext)
    {
        static_cast<ItemsFixture*>(pContext)->m_vLog.emplace_back(szLine);
    }
};

} // namespace katest
