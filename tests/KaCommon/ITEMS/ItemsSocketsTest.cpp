// Sockets, rune words, the vendor tests and charged skills over the bundled
// tables: socket caps by level, quality and size, rune words whose runes must
// lie in order, and the neutral answers for units that are not items.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/ITEMS/ItemsPacked.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/ITEMS/ItemsSockets.h"
#include "KaCommon/Stats/Stats.h"
#include "support/BundledTables.h"
#include "support/ItemUnits.h"
#include "support/ScopedRow.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace ItemsSocketsTestLocal
{

namespace
{

// ITEMSFindChargedSkill looks only into stat lists that carry this flag; a list without it is
// passed over.
constexpr uint32_t kItemListFlag = 0x40;

// Restores a base row when the test ends.
class ScopedRow : public katest::ScopedRow<SITEMSTATS>
{
public:
    // Looks the row up by its item code. Inside this namespace the name hides the general
    // template, and the base class undoes the changes even when an assertion leaves the test
    // early.
    explicit ScopedRow(const char* szCode) : katest::ScopedRow<SITEMSTATS>(katest::ItemRow(szCode)) {}
};

// The tables are loaded once for the whole suite, while the memory pool and the units are new for
// each test. Table changes therefore outlive a test unless a ScopedRow guards them, but unit
// changes do not.
class ItemsSocketsTest : public ::testing::Test
{
protected:
    // Translate the bundled tables, then load them from the compiled files.
    static void SetUpTestSuite() { sm_pTables = std::make_unique<katest::BundledTables>(); }
    static void TearDownTestSuite() { sm_pTables.reset(); }

    void SetUp() override
    {
        m_hPool = PaluCreatePool("items sockets test");
        // The monster stands for a unit that is not an item. It gets a stat list so that a test
        // can read its socket stat afterwards and see that nothing was written.
        m_hMonster = UnitAllocRecord(m_hPool, UNIT_MONSTER);
        StatsAllocUnitList(m_hMonster, 0, nullptr, nullptr);
    }
    // Units, inventories and lists are allocated from this pool and are not freed one by one; no
    // handle may be kept beyond the test.
    void TearDown() override { PaluFreePool(m_hPool); }

    // An item of the base row with its data and stat list.
    HUNIT Item(const char* szCode, int32_t nQuality = ITEMQUALITY_NORMAL, int32_t nLevel = 1)
    {
        // Names an unknown code in the output. The check is not fatal, so the helper still goes on
        // to create the item.
        EXPECT_GE(katest::ItemIndex(szCode), 0) << szCode;
        HUNIT hItem = katest::NewItem(m_hPool, szCode);
        ITEMSSetItemQuality(hItem, nQuality);
        ITEMSSetItemLevel(hItem, nLevel);
        return hItem;
    }

    // Puts items of the codes into the item's sockets, in order.
    void Socket(HUNIT hItem, const std::vector<const char*>& vCodes)
    {
        // An inventory that is already there is kept, so a second call would add to the items in
        // it. Neither the socket count nor the socketed flag is set here; tests that need them do
        // so themselves.
        if (hItem->ptInventory == nullptr)
        {
            INVENTORYAlloc(m_hPool, hItem);
        }
        for (const char* szCode : vCodes)
        {
            // A failed ASSERT returns from this helper only. The calling test carries on with
            // fewer items in the sockets.
            ASSERT_TRUE(INVENTORYAddItem(hItem->ptInventory, Item(szCode), 0)) << szCode;
        }
    }

    // A stat list with the item-list flag attached to the unit.
    SSTATLIST* ItemList(HUNIT hUnit, uint32_t dwFlags = kItemListFlag)
    {
        // Passing 0 for the flags makes a list that the charged skill search must ignore.
        SSTATLIST* ptList = StatsAllocList(m_hPool, dwFlags, 0, UNIT_ITEM, 0);
        StatsAttachList(hUnit, ptList, 1);
        return ptList;
    }

    // Reads the raw stat, so the setters can be checked without relying on ITEMSGetSockets.
    static int32_t Sockets(HUNIT hItem) { return StatsGetUnitStat(hItem, STAT_SOCKETS, 0); }
    static bool Socketed(HUNIT hItem) { return (ITEMSGetItemFlags(hItem) & ITEMFLAG_SOCKETED) != 0; }

    static inline std::unique_ptr<katest::BundledTables> sm_pTables;
    HPALUPOOL m_hPool = nullptr;
    HUNIT m_hMonster = nullptr;
};

// ---------------------------------------------------------------------------
// Socket counts
// ---------------------------------------------------------------------------

TEST_F(ItemsSocketsTest, MaxSocketsFollowTheLevelAndTheBaseRow)
{
    // Body armour: the type allows 2 / 3 / 4 sockets.
    ScopedRow tArmor("qui");
    // The result is the smaller of the type's limit for the item level and the row's nGemSockets.
    // The limit steps up after levels 25 and 40, so both sides of each step are tried. At level 41
    // the type allows 4, but a row with 2 gives 2.
    const struct
    {
        int32_t nLevel;
        uint8_t nGemSockets;
        int32_t nMax;
    } kCases[] = {{1, 4, 2},  {25, 4, 2}, {26, 4, 3}, {30, 4, 3},
                  {40, 4, 3}, {41, 4, 4}, {41, 2, 2}, {30, 0, 0}};
    for (const auto& tCase : kCases)
    {
        SCOPED_TRACE(std::to_string(tCase.nLevel) + " / " + std::to_string(tCase.nGemSockets));
        tArmor->nGemSockets = tCase.nGemSockets;
        EXPECT_EQ(ITEMSGetMaxSockets(Item("qui", ITEMQUALITY_NORMAL, tCase.nLevel)), tCase.nMax);
    }
    // Rings have no socket maximum; neither has a base row without a type row.
    EXPECT_EQ(ITEMSGetMaxSockets(Item("rin", ITEMQUALITY_NORMAL, 50)), 0);
    // -1 names no type, so there is no limit to read and the answer is 0 even though the row still
    // has its own socket number.
    tArmor->nType = -1;
    EXPECT_EQ(ITEMSGetMaxSockets(Item("qui", ITEMQUALITY_NORMAL, 50)), 0);
}

TEST_F(ItemsSocketsTest, SetSocketsCapsByQualityLevelAndSize)
{
    ScopedRow tArmor("qui"); // 2 x 3, the type allows 3 at levels 26 to 40
    ScopedRow tBlade("tsw"); // 2 x 4, the type allows 6 above level 40
    // The rows are set to high socket numbers so that level, quality and size do the limiting.
    tArmor->nGemSockets = 4;
    tBlade->nGemSockets = 6;
    // Wanted counts below 1 are raised to 1, then the lowest cap wins: 4 for magic, 3 for crafted
    // and named, 2 for rare, 1 for unique and set. A unique or set item that already has 2 keeps
    // them, whether 4 or 1 is wanted. At level 10 the type's 3 is below the magic cap of 4.
    const struct
    {
        const char* szCode;
        int32_t nQuality, nLevel, nHas, nWanted, nCount;
    } kCases[] = {
        {"qui", ITEMQUALITY_NORMAL, 30, 0, 5, 3},
        {"qui", ITEMQUALITY_NORMAL, 30, 0, 0, 1},
        {"qui", ITEMQUALITY_NORMAL, 30, 0, -4, 1},
        {"tsw", ITEMQUALITY_NORMAL, 50, 0, 6, 6},
        {"tsw", ITEMQUALITY_NORMAL, 50, 0, 9, 6},
        {"tsw", ITEMQUALITY_LOW, 50, 0, 6, 6},
        {"tsw", ITEMQUALITY_MAGIC, 50, 0, 6, 4},
        {"tsw", ITEMQUALITY_RARE, 50, 0, 6, 2},
        {"tsw", ITEMQUALITY_LEVELED, 50, 0, 6, 3},
        {"tsw", ITEMQUALITY_NAMED, 50, 0, 6, 3},
        {"tsw", ITEMQUALITY_UNIQUE, 50, 0, 4, 1},
        {"tsw", ITEMQUALITY_SET, 50, 0, 4, 1},
        {"tsw", ITEMQUALITY_UNIQUE, 50, 2, 4, 2}, // keeps the sockets it has
        {"tsw", ITEMQUALITY_SET, 50, 2, 1, 2},
        {"tsw", ITEMQUALITY_MAGIC, 10, 0, 6, 3}, // the level's cap is lower
    };
    for (const auto& tCase : kCases)
    {
        SCOPED_TRACE(std::string(tCase.szCode) + " quality " + std::to_string(tCase.nQuality) + " wanted " +
                     std::to_string(tCase.nWanted));
        HUNIT hItem = Item(tCase.szCode, tCase.nQuality, tCase.nLevel);
        // The present count must be in place before the call, because the unique and set cases
        // depend on it.
        StatsSetUnitStat(hItem, STAT_SOCKETS, tCase.nHas, 0);
        ITEMSSetSockets(hItem, tCase.nWanted);
        EXPECT_EQ(Sockets(hItem), tCase.nCount);
        EXPECT_EQ(ITEMSGetSockets(hItem), tCase.nCount);
        EXPECT_TRUE(Socketed(hItem));
    }
}

TEST_F(ItemsSocketsTest, SizeCapsSockets)
{
    ScopedRow tBlade("tsw");
    tBlade->nGemSockets = 6;
    // The cap is width x height: 2 x 2 gives 4. 3 x 3 would give 9, but the 6 asked for and
    // allowed by the row holds. A side of 0 leaves no cells, and then neither the count nor the
    // flag is set.
    const struct
    {
        uint8_t nWidth, nHeight;
        int32_t nCount; // 0: nothing is set
    } kCases[] = {{1, 1, 1}, {1, 2, 2}, {2, 2, 4}, {3, 3, 6}, {0, 4, 0}, {2, 0, 0}};
    for (const auto& tCase : kCases)
    {
        SCOPED_TRACE(std::to_string(tCase.nWidth) + " x " + std::to_string(tCase.nHeight));
        tBlade->nInvWidth = tCase.nWidth;
        tBlade->nInvHeight = tCase.nHeight;
        // Both setters obey the size, so each case runs through both with the same expected count.
        for (const bool bAnyQuality : {false, true})
        {
            HUNIT hItem = Item("tsw", ITEMQUALITY_NORMAL, 50);
            bAnyQuality ? ITEMSSetSocketsAnyQuality(hItem, 6) : ITEMSSetSockets(hItem, 6);
            EXPECT_EQ(Sockets(hItem), tCase.nCount);
            EXPECT_EQ(Socketed(hItem), tCase.nCount > 0);
        }
    }
}

TEST_F(ItemsSocketsTest, AnyQualityIgnoresTheQualityAndMaySetZero)
{
    ScopedRow tBlade("tsw");
    tBlade->nGemSockets = 6;
    HUNIT hMagic = Item("tsw", ITEMQUALITY_MAGIC, 50);
    // The plain setter would stop at 4 for a magic item of this size and level.
    ITEMSSetSocketsAnyQuality(hMagic, 6);
    EXPECT_EQ(Sockets(hMagic), 6);

    HUNIT hUnique = Item("tsw", ITEMQUALITY_UNIQUE, 50);
    // The present 2 is overwritten by 5 here, while ITEMSSetSockets would have kept the 2 on a
    // unique item.
    StatsSetUnitStat(hUnique, STAT_SOCKETS, 2, 0);
    ITEMSSetSocketsAnyQuality(hUnique, 5);
    EXPECT_EQ(Sockets(hUnique), 5);

    // A jewel is 1 x 1 but its type allows no sockets: the plain setter does
    // nothing, the other marks it socketed with a count of 0.
    HUNIT hJewel = Item("jew");
    ITEMSSetSockets(hJewel, 1);
    EXPECT_FALSE(Socketed(hJewel));
    ITEMSSetSocketsAnyQuality(hJewel, 1);
    EXPECT_TRUE(Socketed(hJewel));
    EXPECT_EQ(Sockets(hJewel), 0);
}

// ---------------------------------------------------------------------------
// Rune words
// ---------------------------------------------------------------------------

TEST_F(ItemsSocketsTest, RuneWordsNeedTheirRunesInOrderInEverySocket)
{
    // A word is found only if the number of sockets, the number of runes and their order all fit,
    // and the item is of low, normal or high quality. The item type must be one the word includes
    // and not one it excludes: "Iron Oath" works in the sword but not in the knife.
    const struct
    {
        const char* szItem;
        int32_t nQuality;
        int32_t nSockets;
        std::vector<const char*> vRunes;
        const char* szWord; // null: none
    } kCases[] = {
        {"ssd", ITEMQUALITY_NORMAL, 2, {"r01", "r03"}, "Kindling"},
        {"ssd", ITEMQUALITY_LOW, 2, {"r01", "r03"}, "Kindling"},
        {"ssd", ITEMQUALITY_HIQUALITY, 2, {"r01", "r03"}, "Kindling"},
        {"ssd", ITEMQUALITY_NORMAL, 2, {"r03", "r01"}, nullptr},        // other order
        {"ssd", ITEMQUALITY_NORMAL, 3, {"r01", "r03"}, nullptr},        // an empty socket
        {"ssd", ITEMQUALITY_NORMAL, 3, {"r01", "r03", "r05"}, nullptr}, // more runes than the word
        {"ssd", ITEMQUALITY_NORMAL, 1, {"r01"}, nullptr},
        {"ssd", ITEMQUALITY_NORMAL, 2, {}, nullptr},
        {"ssd", ITEMQUALITY_MAGIC, 2, {"r01", "r03"}, nullptr},
        {"ssd", ITEMQUALITY_UNIQUE, 2, {"r01", "r03"}, nullptr},
        {"leg", ITEMQUALITY_NORMAL, 2, {"r01", "r03"}, nullptr}, // quest item
        {"qui", ITEMQUALITY_NORMAL, 3, {"r03", "r02", "r07"}, "Lockkeeper"},
        {"ssd", ITEMQUALITY_NORMAL, 3, {"r03", "r02", "r07"}, nullptr},       // not of its type
        {"ssd", ITEMQUALITY_NORMAL, 3, {"r11", "r07", "r12"}, "Iron Oath"},   // melee
        {"dgr", ITEMQUALITY_NORMAL, 3, {"r11", "r07", "r12"}, nullptr},       // melee, but a knife
        {"ssd", ITEMQUALITY_NORMAL, 3, {"r08", "r09", "r10"}, "Gale Ledger"}, // weapon
        {"jav", ITEMQUALITY_NORMAL, 3, {"r08", "r09", "r10"}, nullptr},       // weapon, but thrown
        {"cap", ITEMQUALITY_NORMAL, 2, {"r15", "r16"}, nullptr},              // word not complete
        {"cap", ITEMQUALITY_NORMAL, 2, {"r04", "r01"}, "Banked Coals"},
        {"ssd", ITEMQUALITY_NORMAL, 2, {"gcv", "r03"}, nullptr},
    };
    for (const auto& tCase : kCases)
    {
        SCOPED_TRACE(std::string(tCase.szItem) + " quality " + std::to_string(tCase.nQuality) + " sockets " +
                     std::to_string(tCase.nSockets) + " runes " + std::to_string(tCase.vRunes.size()));
        HUNIT hItem = Item(tCase.szItem, tCase.nQuality);
        ITEMSSetItemFlag(hItem, ITEMFLAG_SOCKETED, 1);
        // The count is set apart from the runes put in, which is how a case can leave a socket
        // empty.
        StatsSetUnitStat(hItem, STAT_SOCKETS, tCase.nSockets, 0);
        Socket(hItem, tCase.vRunes);
        const SRUNEWORD* ptWord = ITEMSFindRuneWord(hItem);
        if (tCase.szWord == nullptr)
        {
            // The streamed name is evaluated only when the comparison fails, and then ptWord is
            // not null.
            EXPECT_EQ(ptWord, nullptr) << ptWord->szName;
        }
        else
        {
            // Fatal on purpose, because the next check reads through the pointer.
            ASSERT_NE(ptWord, nullptr);
            EXPECT_STREQ(ptWord->szName, tCase.szWord);
        }
    }
}

TEST_F(ItemsSocketsTest, SocketCountIsReadFromItsLowByte)
{
    HUNIT hItem = Item("ssd");
    // 0x100 | 2 is 258; its low byte is 2 and matches the two runes. Compared as a whole number,
    // the word would not be found.
    StatsSetUnitStat(hItem, STAT_SOCKETS, 0x100 | 2, 0);
    Socket(hItem, {"r01", "r03"});
    ASSERT_NE(ITEMSFindRuneWord(hItem), nullptr);
    EXPECT_STREQ(ITEMSFindRuneWord(hItem)->szName, "Kindling");
    // Without an inventory there is nothing to spell.
    HUNIT hBare = Item("ssd");
    StatsSetUnitStat(hBare, STAT_SOCKETS, 2, 0);
    EXPECT_EQ(ITEMSFindRuneWord(hBare), nullptr);
}

// ---------------------------------------------------------------------------
// Vendor tests
// ---------------------------------------------------------------------------

TEST_F(ItemsSocketsTest, VendorTestsFollowTheItemAndItsRows)
{
    ScopedRow tSword("ssd");
    ScopedRow tKnife("tkf");
    ScopedRow tLeg("leg");
    ScopedRow tQuest("hdm");
    ScopedRow tArrows("aqv");
    // operator-> is called by name to get the plain row pointers out of the guards, so that one
    // loop can prepare all five rows.
    for (SITEMSTATS* ptRow : {tSword.operator->(), tKnife.operator->(), tLeg.operator->(),
                              tQuest.operator->(), tArrows.operator->()})
    {
        // Bit 0 is the one the upgrade test depends on. With all three fields set, a refusal in
        // the table below comes from the item, its type or the change made by the case.
        ptRow->dwBitfield1 |= 1;
        ptRow->nNameable = 1;
        ptRow->nGemSockets = 2;
    }
    using PFNSETUP = std::function<void(HUNIT)>;
    const PFNSETUP fnNone = [](HUNIT) {};
    // The inner lambda has to copy dwFlag, since it runs long after the call that made it has
    // returned.
    const auto fnFlag = [](uint32_t dwFlag) { return [dwFlag](HUNIT h) { ITEMSSetItemFlag(h, dwFlag, 1); }; };
    // Each case makes one change and gives the answers in the order upgrade, name, sockets. For
    // example, the socketed flag blocks upgrading and adding sockets but not naming, while a
    // socket count of 1 without the flag blocks only the sockets.
    const struct
    {
        const char* szName;
        const char* szCode;
        int32_t nQuality;
        PFNSETUP fnSetup;
        BOOL bUpgrade, bName, bSockets;
    } kCases[] = {
        {"plain sword", "ssd", ITEMQUALITY_NORMAL, fnNone, 1, 1, 1},
        {"low quality", "ssd", ITEMQUALITY_LOW, fnNone, 1, 1, 1},
        {"magic", "ssd", ITEMQUALITY_MAGIC, fnNone, 0, 1, 1},
        {"rare", "ssd", ITEMQUALITY_RARE, fnNone, 0, 1, 1},
        {"no sale", "ssd", ITEMQUALITY_NORMAL, fnFlag(ITEMFLAG_NOSELL), 0, 0, 0},
        {"broken", "ssd", ITEMQUALITY_NORMAL, fnFlag(ITEMFLAG_BROKEN), 1, 0, 0},
        {"named", "ssd", ITEMQUALITY_NORMAL, fnFlag(ITEMFLAG_NAMED), 1, 0, 1},
        {"socketed", "ssd", ITEMQUALITY_NORMAL, fnFlag(ITEMFLAG_SOCKETED), 0, 1, 0},
        {"socket count", "ssd", ITEMQUALITY_NORMAL, [](HUNIT h) { StatsSetUnitStat(h, STAT_SOCKETS, 1, 0); },
         1, 1, 0},
        {"socket count high byte", "ssd", ITEMQUALITY_NORMAL,
         [](HUNIT h) { StatsSetUnitStat(h, STAT_SOCKETS, 0x100, 0); }, 1, 1, 1},
        {"not upgradeable", "ssd", ITEMQUALITY_NORMAL, [&](HUNIT) { tSword->dwBitfield1 = 0; }, 0, 1, 1},
        {"not nameable", "ssd", ITEMQUALITY_NORMAL, [&](HUNIT) { tSword->nNameable = 0; }, 1, 0, 1},
        {"compact", "ssd", ITEMQUALITY_NORMAL, [&](HUNIT) { tSword->nCompactSave = 1; }, 1, 0, 1},
        {"no type row", "ssd", ITEMQUALITY_NORMAL, [&](HUNIT) { tSword->nType = 1000; }, 1, 1, 0},
        {"no sockets by level", "ssd", ITEMQUALITY_NORMAL, [&](HUNIT) { tSword->nGemSockets = 0; }, 1, 1, 0},
        {"thrown", "tkf", ITEMQUALITY_NORMAL, fnNone, 0, 1, 0},
        {"thrown with requirements", "tkf", ITEMQUALITY_NORMAL,
         [](HUNIT h) { h->dwFlags2 |= UNITFLAG2_REQUIREMENTS; }, 1, 1, 0},
        {"quest item", "hdm", ITEMQUALITY_NORMAL, fnNone, 0, 1, 0},
        {"quest leg", "leg", ITEMQUALITY_NORMAL, fnNone, 1, 1, 1},
        {"arrows", "aqv", ITEMQUALITY_NORMAL, fnNone, 1, 0, 0},
        {"gold", "gld", ITEMQUALITY_NORMAL, fnNone, 0, 0, 0},
    };
    for (const auto& tCase : kCases)
    {
        SCOPED_TRACE(tCase.szName);
        // Saves the row as the loop above prepared it and puts that state back after each case, so
        // a setup that clears a field of tSword does not spoil the next case. It must be built
        // before fnSetup runs.
        ScopedRow tRestore(tCase.szCode);
        // The item is made before the setup, so a case that changes the row changes it under an
        // item that already exists.
        HUNIT hItem = Item(tCase.szCode, tCase.nQuality);
        tCase.fnSetup(hItem);
        EXPECT_EQ(ITEMSCanUpgradeQuality(hItem), tCase.bUpgrade);
        EXPECT_EQ(ITEMSIsNameable(hItem), tCase.bName);
        EXPECT_EQ(ITEMSCanAddSockets(hItem), tCase.bSockets);
    }

    // An item holding another can neither be upgraded nor socketed.
    HUNIT hHolder = Item("ssd");
    // No socket count or flag is set on the holder, so the item inside it is the sole reason for
    // the two refusals.
    Socket(hHolder, {"r01"});
    EXPECT_EQ(ITEMSCanUpgradeQuality(hHolder), 0);
    EXPECT_EQ(ITEMSCanAddSockets(hHolder), 0);
    EXPECT_EQ(ITEMSIsNameable(hHolder), 1);
}

// ---------------------------------------------------------------------------
// Charged skills
// ---------------------------------------------------------------------------

int32_t ChargedParam(int32_t nSkill, int32_t nLevel)
{
    // Builds the stat parameter that names one skill at one level: the skill above, the level in
    // the low bits kept by the mask. It reads the loaded tables, so it can be called only once the
    // suite has set them up.
    return (nSkill << sgtDataTables.nStatParamBits) +
           (nLevel & static_cast<int32_t>(sgtDataTables.dwStatParamMask));
}

TEST_F(ItemsSocketsTest, ChargedSkillIsFoundOnTheItemOrItsSocketedItems)
{
    HUNIT hItem = Item("sst");
    SSTATLIST* ptPlain = ItemList(hItem, 0); // not an item property list
    SSTATLIST* ptOwn = ItemList(hItem);
    // The value holds the maximum in the second byte and the charges left in the low byte. Skill
    // 12 is stored only in this unflagged list, so finding it would mean the flag was not checked.
    StatsSetListStat(ptPlain, STAT_CHARGED_SKILL, (9 << 8) | 9, ChargedParam(12, 4));
    StatsSetListStat(ptOwn, STAT_CHARGED_SKILL, (10 << 8) | 7, ChargedParam(5, 3));
    Socket(hItem, {"jew", "jew"});
    // The list goes on the second jewel, which proves that the search walks on past a socketed
    // item without charges.
    HUNIT hSecond = INVENTORYGetNextItem(INVENTORYGetFirstItem(hItem->ptInventory));
    SSTATLIST* ptSocketed = ItemList(hSecond);
    StatsSetListStat(ptSocketed, STAT_CHARGED_SKILL, (20 << 8) | 11, ChargedParam(6, 2));

    // Skill and level must both match: skill 5 is stored at level 3 and is not found at level 4.
    // Skill -1 and a skill one past the last row must be refused as well.
    const struct
    {
        int32_t nSkill, nLevel;
        BOOL bFound;
        int32_t nCharges;
        SSTATLIST* ptList;
    } kCases[] = {
        {5, 3, 1, 7, ptOwn},    {6, 2, 1, 11, ptSocketed},
        {5, 4, 0, 0, nullptr},  {12, 4, 0, 0, nullptr},
        {5, 0, 0, 0, nullptr},  {5, 64, 0, 0, nullptr},
        {-1, 3, 0, 0, nullptr}, {sgtDataTables.nSkillStats, 3, 0, 0, nullptr},
    };
    for (const auto& tCase : kCases)
    {
        SCOPED_TRACE(std::to_string(tCase.nSkill) + " level " + std::to_string(tCase.nLevel));
        // Both outputs start with values that no case expects, so a failed search must be seen to
        // write 0 and null.
        int32_t nCharges = -1;
        SSTATLIST* ptList = ptPlain;
        EXPECT_EQ(ITEMSFindChargedSkill(hItem, tCase.nSkill, tCase.nLevel, &nCharges, &ptList), tCase.bFound);
        EXPECT_EQ(nCharges, tCase.nCharges);
        EXPECT_EQ(ptList, tCase.ptList);
        EXPECT_EQ(ITEMSFindChargedSkill(hItem, tCase.nSkill, tCase.nLevel, nullptr, nullptr), tCase.bFound);
    }
    int32_t nCharges = -1;
    SSTATLIST* ptList = ptOwn;
    EXPECT_EQ(ITEMSFindChargedSkill(m_hMonster, 5, 3, &nCharges, &ptList), 0);
    EXPECT_EQ(nCharges, 0);
    EXPECT_EQ(ptList, nullptr);
    EXPECT_EQ(ITEMSFindChargedSkill(nullptr, 5, 3, nullptr, nullptr), 0);
}

TEST_F(ItemsSocketsTest, SettingChargesClampsToTheMaximum)
{
    // The new count is held between 0 and the maximum: with (5 << 8) | 2, a wish for 9 stores 5
    // and a wish for -3 stores 0, the maximum staying 5. 0xFF has a maximum of 0; that value, one
    // beyond two bytes and a negative one are refused and left as they were.
    const struct
    {
        int32_t nValue, nWanted;
        BOOL bSet;
        int32_t nStored;
    } kCases[] = {
        {(5 << 8) | 2, 9, 1, (5 << 8) | 5},
        {(5 << 8) | 2, -3, 1, 5 << 8},
        {(5 << 8) | 2, 4, 1, (5 << 8) | 4},
        {(5 << 8) | 2, 0, 1, 5 << 8},
        {0xFF, 3, 0, 0xFF},
        {0x10000 | 2, 1, 0, 0x10000 | 2},
        {-5, 1, 0, -5},
    };
    for (const auto& tCase : kCases)
    {
        SCOPED_TRACE(std::to_string(tCase.nValue) + " <- " + std::to_string(tCase.nWanted));
        // A new item for each case, so no charges from the case before can be found.
        HUNIT hItem = Item("sst");
        SSTATLIST* ptList = ItemList(hItem);
        StatsSetListStat(ptList, STAT_CHARGED_SKILL, tCase.nValue, ChargedParam(5, 3));
        EXPECT_EQ(ITEMSSetChargedSkillCharges(hItem, 5, 3, tCase.nWanted), tCase.bSet);
        EXPECT_EQ(StatsGetListStat(ptList, STAT_CHARGED_SKILL, ChargedParam(5, 3)), tCase.nStored);
    }

    // A socketed item's charges are set when the item itself has none.
    HUNIT hItem = Item("sst");
    Socket(hItem, {"jew"});
    SSTATLIST* ptSocketed = ItemList(INVENTORYGetFirstItem(hItem->ptInventory));
    StatsSetListStat(ptSocketed, STAT_CHARGED_SKILL, (8 << 8) | 8, ChargedParam(7, 1));
    EXPECT_EQ(ITEMSSetChargedSkillCharges(hItem, 7, 1, 3), 1);
    // Only the low byte changes; the maximum of 8 stays.
    EXPECT_EQ(StatsGetListStat(ptSocketed, STAT_CHARGED_SKILL, ChargedParam(7, 1)), (8 << 8) | 3);
    // The jewel has the skill at level 1, so level 2 finds nothing to set.
    EXPECT_EQ(ITEMSSetChargedSkillCharges(hItem, 7, 2, 3), 0);
    EXPECT_EQ(ITEMSSetChargedSkillCharges(m_hMonster, 7, 1, 3), 0);
    EXPECT_EQ(ITEMSSetChargedSkillCharges(nullptr, 7, 1, 3), 0);
}

// ---------------------------------------------------------------------------
// Units that are not items
// ---------------------------------------------------------------------------

TEST_F(ItemsSocketsTest, UnitsThatAreNotItemsGetNeutralAnswers)
{
    // The cast gives both elements of the list the same type, which the range loop needs to deduce
    // it.
    for (HUNIT hUnit : {m_hMonster, static_cast<HUNIT>(nullptr)})
    {
        EXPECT_EQ(ITEMSGetMaxSockets(hUnit), 0);
        ITEMSSetSockets(hUnit, 3);
        ITEMSSetSocketsAnyQuality(hUnit, 3);
        EXPECT_EQ(ITEMSFindRuneWord(hUnit), nullptr);
    }
    // Confirms that the two setters left the monster untouched in the loop above.
    EXPECT_EQ(StatsGetUnitStat(m_hMonster, STAT_SOCKETS, 0), 0);
    // These three are asked about the monster only. With a null item they end the process, as the
    // assertion test shows.
    EXPECT_EQ(ITEMSCanUpgradeQuality(m_hMonster), 0);
    EXPECT_EQ(ITEMSIsNameable(m_hMonster), 0);
    EXPECT_EQ(ITEMSCanAddSockets(m_hMonster), 0);
}

TEST_F(ItemsSocketsTest, AssertionsNameWhatIsMissing)
{
    HUNIT hNoRow = Item("ssd");
    // Row numbers run from 0 to nItemStats - 1, so this class is one past the end and the item has
    // no base row.
    hNoRow->nClass = sgtItemStatsDataTblDesc.nItemStats;
    // The statement runs in a child process, so the test itself goes on. ITEMSGetSockets insists
    // on an item, while ITEMSGetMaxSockets answers 0 for null and stops only for an item without a
    // base row.
    EXPECT_EXIT(ITEMSGetSockets(nullptr), ::testing::ExitedWithCode(255), "hItem");
    EXPECT_EXIT(ITEMSGetSockets(m_hMonster), ::testing::ExitedWithCode(255),
                "UnitGetType\\(hItem\\) == UNIT_ITEM");
    EXPECT_EXIT(ITEMSGetMaxSockets(hNoRow), ::testing::ExitedWithCode(255), "ptItemStats");
    EXPECT_EXIT(ITEMSCanUpgradeQuality(nullptr), ::testing::ExitedWithCode(255), "hItem");
    EXPECT_EXIT(ITEMSCanUpgradeQuality(hNoRow), ::testing::ExitedWithCode(255), "ptItemStats");
    EXPECT_EXIT(ITEMSIsNameable(nullptr), ::testing::ExitedWithCode(255), "hItem");
    EXPECT_EXIT(ITEMSIsNameable(hNoRow), ::testing::ExitedWithCode(255), "ptItemStats");
    EXPECT_EXIT(ITEMSCanAddSockets(nullptr), ::testing::ExitedWithCode(255), "hItem");
    // Setting sockets on an item without a base row does nothing.
    ITEMSSetSockets(hNoRow, 2);
    EXPECT_FALSE(Socketed(hNoRow));
}

} // namespace

} // namespace ItemsSocketsTestLocal
