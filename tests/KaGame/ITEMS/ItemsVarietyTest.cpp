// The bundled affix and unique tables give varied items at every item
// level: many magic and rare affixes are drawn at low, middle and high
// levels alike, the high levels reach the affixes only they may carry, and
// unique requests across the levels find many different uniques.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "KaCommon/DATATBLS/Affixes.h"
#include "KaCommon/DATATBLS/UniqueItems.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaGame/ITEMS/ItemsFixture.h"

namespace
{

// Base items of every kind that carries affixes, low and high.
const char* const kBases[] = {"ssd", "axe", "lsd", "fla", "whm", "tsw", "sbw", "lxb", "sst",
                              "wnd", "cap", "crn", "qui", "chn", "fld", "buc", "tow", "lgl",
                              "hbt", "vbl", "rin", "amu", "am5", "ob9", "9tw", "ne7", "pa9",
                              "baa", "drb", "ci0", "am6", "pac", "ned", "obe", "amf", "7qr"};

struct SDRAWN
{
    std::set<int> tMagic; // magic affix numbers, prefixes and suffixes
    std::set<int> tRare;  // rare name parts
    int nHighestAffixLevel = 0;
};

class ItemsVarietyTest : public katest::ItemsFixture
{
protected:
    void SetUp() override
    {
        ItemsFixture::SetUp();
        SetExpansion(true);
    }

    // The affixes that magic and rare items of every base draw at the level.
    SDRAWN Draw(int32_t nLevel)
    {
        SDRAWN tDrawn;
        for (const char* szBase : kBases)
        {
            for (uint32_t dwSeed = 1; dwSeed <= 6; ++dwSeed)
            {
                for (const int32_t nQuality : {ITEMQUALITY_MAGIC, ITEMQUALITY_RARE})
                {
                    SITEMCREATE tCreate = Request(szBase, nLevel, nQuality, dwSeed * 101 + nLevel);
                    HUNIT hItem = Create(tCreate);
                    if (hItem == nullptr)
                    {
                        continue;
                    }
                    for (int32_t nSlot = 0; nSlot < 3; ++nSlot)
                    {
                        for (const int nAffix :
                             {ITEMSGetMagicPrefix(hItem, nSlot), ITEMSGetMagicSuffix(hItem, nSlot)})
                        {
                            if (nAffix != 0)
                            {
                                tDrawn.tMagic.insert(nAffix);
                                tDrawn.nHighestAffixLevel = std::max(tDrawn.nHighestAffixLevel,
                                                                     DataTablesGetMagicAffix(nAffix)->nLevel);
                            }
                        }
                    }
                    for (const int nPart : {ITEMSGetRarePrefix(hItem), ITEMSGetRareSuffix(hItem)})
                    {
                        if (nPart != 0)
                        {
                            tDrawn.tRare.insert(nPart);
                        }
                    }
                    SUnitFreeUnit(m_ptGame, hItem);
                }
            }
        }
        return tDrawn;
    }
};

TEST_F(ItemsVarietyTest, AffixesAreVariedAtEveryLevel)
{
    std::set<int> tAll;
    for (const int32_t nLevel : {3, 15, 30, 50, 75, 99})
    {
        SCOPED_TRACE(nLevel);
        const SDRAWN tDrawn = Draw(nLevel);
        EXPECT_GE(tDrawn.tMagic.size(), 15u);
        EXPECT_GE(tDrawn.tRare.size(), 10u);
        if (nLevel >= 50)
        {
            EXPECT_GE(tDrawn.nHighestAffixLevel, 40) << "high levels reach the high affixes";
        }
        tAll.insert(tDrawn.tMagic.begin(), tDrawn.tMagic.end());
    }
    EXPECT_GE(tAll.size(), 50u);
}

TEST_F(ItemsVarietyTest, UniqueRequestsFindManyUniquesAcrossTheLevels)
{
    std::set<int> tUniques;
    std::set<int> tHighUniques; // uniques of level 50 and above
    for (const int32_t nLevel : {10, 25, 45, 70, 99})
    {
        for (const char* szBase : kBases)
        {
            SITEMCREATE tCreate = Request(szBase, nLevel, ITEMQUALITY_UNIQUE, 77u + nLevel);
            HUNIT hItem = Create(tCreate);
            ASSERT_NE(hItem, nullptr) << szBase;
            if (ITEMSGetItemQuality(hItem) == ITEMQUALITY_UNIQUE)
            {
                const int nRow = ITEMSGetFileIndex(hItem);
                tUniques.insert(nRow);
                if (DataTablesGetUniqueItemStats(nRow)->nLevel >= 50)
                {
                    tHighUniques.insert(nRow);
                }
            }
            SUnitFreeUnit(m_ptGame, hItem);
        }
    }
    EXPECT_GE(tUniques.size(), 20u);
    EXPECT_GE(tHighUniques.size(), 4u);
}

} // namespace
