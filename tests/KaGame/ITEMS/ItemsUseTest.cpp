// Item use: what a use takes (a tome's charge, a scroll, a key), scrolls
// into tomes, transmogrifying and recharging, and uses that are refused
// leaving every item as it was.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/ITEMS/ItemMods.h"
#include "KaCommon/ITEMS/ItemsPacked.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/QuestRecord/QuestRecord.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaGame/ITEMS/ItemsInternal.h"
#include "KaGame/ITEMS/ItemsMoveFixture.h"
#include "KaGame/SKILLS/SkillsServices.h"

namespace
{

// Given as the owner in every skill lookup and selection here. Tomes of one spell share a single
// skill entry under it, so their quantities add up there.
constexpr uint32_t kNoOwner = 0xFFFFFFFFu;

class ItemsUseTest : public katest::ItemsMoveFixture
{
protected:
    // An item of the code with the quantity, put into the main grid (so that
    // a scroll or tome grants its skill for that quantity).
    HUNIT Stored(HUNIT hPlayer, const char* szCode, int32_t nQuantity, uint8_t nPage = 0)
    {
        HUNIT hItem = Make(hPlayer, szCode);
        StatsSetUnitStat(hItem, STAT_QUANTITY, nQuantity, 0);
        // The item goes through the cursor on its way to the grid: it is made the cursor item,
        // given the matching mode and page, and only then inserted. The quantity is set even
        // earlier, since the insert is what grants the skill.
        INVENTORYSetCursorItem(hPlayer->ptInventory, hItem);
        UnitSetMode(hItem, ITEM_MODE_ONCURSOR);
        ITEMSSetInvPage(hItem, nPage);
        // A failed insert is reported, but the item is still returned, so later checks in the test
        // may fail as a consequence.
        EXPECT_TRUE(ITEMSInsertInventoryGrid(__FILE__, __LINE__, m_ptGame, hPlayer, UnitGetId(hItem), 0, 0, 1,
                                             0, nullptr));
        return hItem;
    }
    static int32_t Quantity(HUNIT hItem) { return StatsGetUnitStat(hItem, STAT_QUANTITY, 0); }
    // Returns -1 when the player has no such skill entry, which keeps that case apart from an
    // entry whose quantity has run down to 0.
    static int32_t SkillQuantity(HUNIT hPlayer, HUNIT hItem)
    {
        const HSKILL hSkill = SkillsGetSkillByIdAndOwner(hPlayer, sItemsGetGrantedSkill(hItem), kNoOwner);
        return hSkill != nullptr ? SkillsGetQuantity(hSkill) : -1;
    }
    // Compares handles without reading through hItem, so it can be asked about an item that has
    // already been freed.
    bool Exists(HUNIT hItem) const
    {
        for (HUNIT hUnit : AllItems())
        {
            if (hUnit == hItem)
            {
                return true;
            }
        }
        return false;
    }
};

TEST_F(ItemsUseTest, ATomeGivesOneChargeAndAScrollIsUsedUp)
{
    SCLIENT* ptClient = nullptr;
    HUNIT hPlayer = Hero(&ptClient);
    // Each call stores a new cap and clears its identified flag, because the uses below need a
    // target that still has something to identify.
    const auto fnUnidentified = [&]
    {
        HUNIT hCap = Stored(hPlayer, "cap", 0);
        ITEMSSetItemFlag(hCap, ITEMFLAG_IDENTIFIED, 0);
        return hCap;
    };
    // Identifying takes two uses: the first arms the tome and takes nothing,
    // the second on an item identifies it for one charge.
    HUNIT hTome = Stored(hPlayer, "ibk", 5);
    ASSERT_EQ(SkillQuantity(hPlayer, hTome), 5);
    int32_t nCheat = 0;
    HUNIT hCap = fnUnidentified();
    // False does not mean a refusal here: the tome is now armed, and the call below depends on
    // that.
    EXPECT_FALSE(ITEMSUseItem(m_ptGame, hPlayer, UnitGetId(hTome), 0, 0, &nCheat));
    EXPECT_EQ(Quantity(hTome), 5);
    EXPECT_TRUE(ITEMSUseItemOnItem(m_ptGame, hPlayer, UnitGetId(hCap), UnitGetId(hTome), &nCheat));
    EXPECT_NE(ITEMSCheckItemFlag(hCap, ITEMFLAG_IDENTIFIED, __LINE__, __FILE__), 0U);
    EXPECT_EQ(Quantity(hTome), 4);
    // The item's own stat and the skill's quantity are kept separately, so both have to go from 5
    // to 4.
    EXPECT_EQ(SkillQuantity(hPlayer, hTome), 4);

    // The last scroll of a skill selected on the right leaves skill 0 there.
    HUNIT hScroll = Stored(hPlayer, "isc", 0);
    const int32_t nSkill = sItemsGetGrantedSkill(hScroll);
    // The scroll was stored with quantity 0 and still counts as one use of the skill.
    ASSERT_EQ(SkillQuantity(hPlayer, hScroll), 1);
    SkillsSetRightSkill(hPlayer, nSkill, kNoOwner);
    ASSERT_EQ(SkillsGetType(SkillsGetRightSkill(hPlayer->ptSkillList), __FILE__, __LINE__), nSkill);
    // The id is read while the scroll exists. Once the scroll is used up, the same id serves below
    // as that of a missing item.
    const uint32_t dwScrollId = UnitGetId(hScroll);
    hCap = fnUnidentified();
    EXPECT_FALSE(ITEMSUseItem(m_ptGame, hPlayer, dwScrollId, 0, 0, &nCheat));
    EXPECT_TRUE(Exists(hScroll));
    // Called for its side effect: it takes the selections queued so far, so the later call sees
    // only what the use itself sent.
    SkillSelections(ptClient);
    EXPECT_TRUE(ITEMSUseItemOnItem(m_ptGame, hPlayer, UnitGetId(hCap), dwScrollId, &nCheat));
    EXPECT_FALSE(Exists(hScroll));
    // The skill entry outlives the last scroll with quantity 0; it is not removed.
    EXPECT_EQ(SkillsGetQuantity(SkillsGetSkillByIdAndOwner(hPlayer, nSkill, kNoOwner)), 0);
    EXPECT_EQ(SkillSelections(ptClient), (std::vector<std::pair<uint8_t, uint16_t>>{{0, 0}}));
    EXPECT_EQ(SkillsGetType(UnitGetRightSkill(hPlayer), __FILE__, __LINE__), 0);

    // An empty tome, a missing item and a page-1 copy are refused.
    HUNIT hEmpty = Stored(hPlayer, "ibk", 0);
    HUNIT hCopy = Stored(hPlayer, "hp1", 1, 1);
    EXPECT_FALSE(ITEMSUseItem(m_ptGame, hPlayer, UnitGetId(hEmpty), 0, 0, &nCheat));
    // An empty tome is an ordinary refusal. The missing item and the page-1 copy below are
    // reported as cheats instead.
    EXPECT_EQ(nCheat, 0);
    for (const uint32_t dwId : {dwScrollId, UnitGetId(hCopy)})
    {
        EXPECT_FALSE(ITEMSUseItem(m_ptGame, hPlayer, dwId, 0, 0, &nCheat));
        EXPECT_EQ(nCheat, 1);
    }
    EXPECT_TRUE(Exists(hCopy));
}

TEST_F(ItemsUseTest, QuestItemsNeedTheirQuestFlag)
{
    struct Case
    {
        const char* szCode;
        int32_t nQuest;
        int32_t nNeedFlag;
        int32_t nStat;
        int32_t nGain;
    };
    for (const Case& c : {Case{"ass", 9, 5, 5, 1}, Case{"xyz", 20, 5, STAT_MAX_LIFE, 5120}})
    {
        SCOPED_TRACE(c.szCode);
        // Each case gets a new hero, so the quest flags and the base stat start untouched by the
        // case before.
        HUNIT hPlayer = Hero();
        HQUESTRECORD hRecord = UnitGetPlayerInfo(hPlayer)->ptQuestRecord[m_ptGame->bDifficulty];
        ASSERT_NE(hRecord, nullptr);
        HUNIT hItem = Stored(hPlayer, c.szCode, 0);
        const int32_t nBefore = StatsGetUnitBaseStat(hPlayer, c.nStat, 0);
        int32_t nCheat = 0;
        // Without the flag the item stays and the player is told why.
        EXPECT_TRUE(ITEMSUseItem(m_ptGame, hPlayer, UnitGetId(hItem), 0, 0, &nCheat));
        EXPECT_TRUE(Exists(hItem));
        EXPECT_EQ(StatsGetUnitBaseStat(hPlayer, c.nStat, 0), nBefore);
        QuestRecordSetFlag(hRecord, c.nQuest, c.nNeedFlag);
        EXPECT_TRUE(ITEMSUseItem(m_ptGame, hPlayer, UnitGetId(hItem), 0, 0, &nCheat));
        EXPECT_FALSE(Exists(hItem));
        EXPECT_EQ(StatsGetUnitBaseStat(hPlayer, c.nStat, 0), nBefore + c.nGain);
        // A successful use also clears the flag, so one quest reward pays for one item.
        EXPECT_EQ(QuestRecordGetFlag(hRecord, c.nQuest, c.nNeedFlag), 0);
    }
}

TEST_F(ItemsUseTest, AKeyIsUsedOneAtATime)
{
    struct Case
    {
        int32_t nQuantity;
        bool bStays;
        int32_t nLeft;
    };
    // The last key is freed and leaves nothing to count, while a stack of three loses one and
    // keeps two. nLeft is read only when bStays is true.
    for (const Case& c : {Case{1, false, 0}, Case{3, true, 2}})
    {
        SCOPED_TRACE(c.nQuantity);
        HUNIT hPlayer = Hero();
        // The hero has no key yet, so this must fail; the new hero in each round keeps that true.
        EXPECT_FALSE(ITEMSConsumeKey(m_ptGame, hPlayer));
        HUNIT hKey = Stored(hPlayer, "key", c.nQuantity);
        EXPECT_TRUE(ITEMSConsumeKey(m_ptGame, hPlayer));
        // This must stop the test on a mismatch, since the quantity below would otherwise be read
        // from a key that is gone.
        ASSERT_EQ(Exists(hKey), c.bStays);
        if (c.bStays)
        {
            EXPECT_EQ(Quantity(hKey), c.nLeft);
        }
    }
}

TEST_F(ItemsUseTest, ScrollsGoIntoTomesOfTheirSpellOnly)
{
    HUNIT hPlayer = Hero();
    // One below the full count of 20, so a single scroll fills this tome and the next is turned
    // away.
    HUNIT hTome = Stored(hPlayer, "tbk", 19);
    HUNIT hOther = Stored(hPlayer, "ibk", 3);
    // Returns the id and not the handle, because a scroll that goes into a tome is used up and its
    // handle must not be read again.
    const auto fnScroll = [&](const char* szCode)
    {
        HUNIT hScroll = OnCursor(hPlayer, szCode);
        return UnitGetId(hScroll);
    };
    int32_t nCheat = 0;
    // Another spell: a cheat without effect; the scroll stays in hand.
    const uint32_t dwInsight = fnScroll("isc");
    EXPECT_FALSE(ITEMSScrollToBook(m_ptGame, hPlayer, dwInsight, UnitGetId(hTome), &nCheat));
    EXPECT_EQ(nCheat, 1);
    EXPECT_EQ(UnitGetId(INVENTORYGetCursorItem(hPlayer->ptInventory)), dwInsight);
    EXPECT_EQ(Quantity(hTome), 19);
    // The right spell fills the tome; a full tome refuses without a cheat.
    EXPECT_TRUE(ITEMSScrollToBook(m_ptGame, hPlayer, dwInsight, UnitGetId(hOther), &nCheat));
    EXPECT_EQ(Quantity(hOther), 4);
    EXPECT_EQ(SkillQuantity(hPlayer, hOther), 4);
    EXPECT_EQ(INVENTORYGetCursorItem(hPlayer->ptInventory), nullptr);
    const uint32_t dwReturn = fnScroll("tsc");
    EXPECT_TRUE(ITEMSScrollToBook(m_ptGame, hPlayer, dwReturn, UnitGetId(hTome), &nCheat));
    EXPECT_EQ(Quantity(hTome), 20);
    const uint32_t dwMore = fnScroll("tsc");
    EXPECT_FALSE(ITEMSScrollToBook(m_ptGame, hPlayer, dwMore, UnitGetId(hTome), &nCheat));
    // The first call in this test left a 1 here, so the 0 also shows that later calls write the
    // value afresh.
    EXPECT_EQ(nCheat, 0);
    EXPECT_EQ(Quantity(hTome), 20);
    // The refused scroll must not be lost, even though the tome took nothing.
    EXPECT_NE(SUnitFindUnit(m_ptGame, UNIT_ITEM, dwMore), nullptr);
    // A target that is not a tome is a cheat.
    HUNIT hPotion = Stored(hPlayer, "hp1", 1);
    EXPECT_FALSE(ITEMSScrollToBook(m_ptGame, hPlayer, dwMore, UnitGetId(hPotion), &nCheat));
    EXPECT_EQ(nCheat, 1);
}

TEST_F(ItemsUseTest, ATomeForAScrollIsTheFirstWithRoom)
{
    HUNIT hPlayer = Hero();
    HUNIT hScroll = Make(hPlayer, "tsc");
    int32_t nRoom = 0;
    // With no tome at all the search returns null.
    EXPECT_EQ(ITEMSFindBookForScroll(m_ptGame, hPlayer, hScroll, &nRoom), nullptr);
    Stored(hPlayer, "tbk", 20);
    Stored(hPlayer, "ibk", 3);
    HUNIT hTome = Stored(hPlayer, "tbk", 17);
    // The first tbk is full at 20 and the ibk belongs to another spell, so the third tome is
    // chosen. Its room is 20 - 17 = 3.
    EXPECT_EQ(ITEMSFindBookForScroll(m_ptGame, hPlayer, hScroll, &nRoom), hTome);
    EXPECT_EQ(nRoom, 3);
    ITEMSAddQuantity(m_ptGame, hPlayer, hTome, 2);
    EXPECT_EQ(Quantity(hTome), 19);
    // The skill counts the charges of both tbk tomes, the full one and the one raised from 17 to
    // 19, giving 39. The ibk adds nothing.
    EXPECT_EQ(SkillQuantity(hPlayer, hTome), 20 + 19);
}

TEST_F(ItemsUseTest, AnItemJustPutBackInHandIsIdentifiedAsUsual)
{
    HUNIT hPlayer = Hero();
    HUNIT hCap = Stored(hPlayer, "cap", 0);
    ITEMSSetItemFlag(hCap, ITEMFLAG_IDENTIFIED, 0);
    // Set by hand to put the item in the state of one just returned to the cursor. Identifying
    // must still set both the identified and the changed flag.
    ITEMSDataSetCmdFlags(hCap, ITEM_CMDFLAG_SETHANDITEM, 1);
    ITEMSIdentifyItem(m_ptGame, hPlayer, hCap);
    EXPECT_NE(ITEMSCheckItemFlag(hCap, ITEMFLAG_IDENTIFIED, __LINE__, __FILE__), 0U);
    EXPECT_NE(ITEMSCheckItemFlag(hCap, ITEMFLAG_CHANGED, __LINE__, __FILE__), 0U);
}

TEST_F(ItemsUseTest, AUseOnABeltOrCursorTargetTakesNothing)
{
    HUNIT hPlayer = Hero();
    HUNIT hTome = Stored(hPlayer, "ibk", 5);
    HUNIT hPotion = OnCursor(hPlayer, "hp1");
    int32_t nCheat = 0;
    // The belt is reached from the cursor, and the rest of the test needs the potion there, so a
    // failure here ends the test.
    ASSERT_TRUE(ITEMSCursorToBelt(m_ptGame, hPlayer, UnitGetId(hPotion), 0, 1, &nCheat));
    EXPECT_FALSE(ITEMSUseItemOnItem(m_ptGame, hPlayer, UnitGetId(hPotion), UnitGetId(hTome), &nCheat));
    EXPECT_EQ(Quantity(hTome), 5);
    HUNIT hScroll = Stored(hPlayer, "isc", 0);
    EXPECT_FALSE(ITEMSUseItemOnItem(m_ptGame, hPlayer, UnitGetId(hPotion), UnitGetId(hScroll), &nCheat));
    // A scroll has no charge to compare, so its survival is what shows that the refused use took
    // nothing.
    EXPECT_TRUE(Exists(hScroll));
    EXPECT_TRUE(Exists(hPotion));
    // On a stored target the armed tome gives a charge.
    HUNIT hCap = Stored(hPlayer, "cap", 0);
    ITEMSSetItemFlag(hCap, ITEMFLAG_IDENTIFIED, 0);
    EXPECT_FALSE(ITEMSUseItem(m_ptGame, hPlayer, UnitGetId(hTome), 0, 0, &nCheat));
    EXPECT_TRUE(ITEMSUseItemOnItem(m_ptGame, hPlayer, UnitGetId(hCap), UnitGetId(hTome), &nCheat));
    EXPECT_EQ(Quantity(hTome), 4);
}

TEST_F(ItemsUseTest, TransmogrifyGivesTheRangeWithoutItsTopAndNeedsAPlace)
{
    HUNIT hPlayer = Hero();
    // The rows are found through the codes of two throwaway items. They belong to the shared
    // tables, so both are copied before the edits and written back at the end.
    SITEMSTATS* ptRow = DataTablesGetItemStatsByCode(ITEMSGetCode(Make(hPlayer, "tch")), nullptr);
    SITEMSTATS* ptKey = DataTablesGetItemStatsByCode(ITEMSGetCode(Make(hPlayer, "key")), nullptr);
    ASSERT_NE(ptRow, nullptr);
    ASSERT_NE(ptKey, nullptr);
    const SITEMSTATS tSavedRow = *ptRow;
    const SITEMSTATS tSavedKey = *ptKey;
    ptRow->nTransmogrify = 1;
    ptRow->dwTMogType = ptKey->dwCode;
    // The quantity range is set on the row of the item that is made, not on the torch that is
    // converted. With 2 and 5 the results may be 2, 3 or 4, because the top is left out.
    ptKey->nTMogMin = 2;
    ptKey->nTMogMax = 5;
    // A fixed seed makes the forty rolls the same in every run, so the exact set of quantities
    // below can be relied on.
    hPlayer->tSeed = {12345, 678};
    std::set<int32_t> sQuantities;
    for (int i = 0; i < 40; ++i)
    {
        HUNIT hTorch = Stored(hPlayer, "tch", 0);
        // The position is noted first because the conversion consumes the torch. The key has to
        // appear in the very same cell.
        const int32_t nX = UnitGetPosX(hTorch);
        const int32_t nY = UnitGetPosY(hTorch);
        ASSERT_TRUE(ITEMSTransmogrify(m_ptGame, hPlayer, hTorch));
        HUNIT hKey = nullptr;
        for (HUNIT hItem = INVENTORYGetFirstItem(hPlayer->ptInventory); hItem != nullptr;
             hItem = INVENTORYGetNextItem(hItem))
        {
            hKey = ITEMSGetCode(hItem) == ptKey->dwCode ? hItem : hKey;
        }
        ASSERT_NE(hKey, nullptr);
        EXPECT_EQ(UnitGetPosX(hKey), nX);
        EXPECT_EQ(UnitGetPosY(hKey), nY);
        sQuantities.insert(Quantity(hKey));
        // Removing the key leaves the next round with only its own to find, and frees the cell
        // again.
        ITEMSRemoveAndFree(m_ptGame, hPlayer, hKey, 0);
    }
    EXPECT_EQ(sQuantities, (std::set<int32_t>{2, 3, 4}));

    // Nowhere to go (a full grid, no floor): refused, the old item stays.
    HUNIT hCube = OnCursor(hPlayer, "box");
    ITEMSSetInvPage(hCube, 3);
    HUNIT hTorch = Stored(hPlayer, "tch", 0, 3);
    FillGrid(hPlayer);
    int32_t nX = 0;
    int32_t nY = 0;
    // Taking the player out of his room removes the floor as a last resort. The room and position
    // are kept for Reenter at the end.
    const HROOM hRoom = Leave(hPlayer, &nX, &nY);
    // Copied before the call, since a refused conversion must not advance the torch's seed.
    const SSEED tSeed = *ITEMSGetSeed(hTorch);
    EXPECT_FALSE(ITEMSTransmogrify(m_ptGame, hPlayer, hTorch));
    EXPECT_TRUE(Exists(hTorch));
    EXPECT_EQ(ITEMSGetSeed(hTorch)->dwLow, tSeed.dwLow);
    EXPECT_EQ(ITEMSGetSeed(hTorch)->dwHigh, tSeed.dwHigh);
    EXPECT_EQ(UnitGetMode(hTorch), ITEM_MODE_STORED);
    Reenter(hPlayer, hRoom, nX, nY);
    *ptRow = tSavedRow;
    *ptKey = tSavedKey;
}

TEST_F(ItemsUseTest, TheItemSkillCommandConvertsOnlyForAnArmedSkill)
{
    SCLIENT* ptClient = nullptr;
    HUNIT hPlayer = Hero(&ptClient);
    SITEMSTATS* ptRow = DataTablesGetItemStatsByCode(ITEMSGetCode(Make(hPlayer, "tch")), nullptr);
    SITEMSTATS* ptKey = DataTablesGetItemStatsByCode(ITEMSGetCode(Make(hPlayer, "key")), nullptr);
    ASSERT_NE(ptRow, nullptr);
    ASSERT_NE(ptKey, nullptr);
    const SITEMSTATS tSavedRow = *ptRow;
    ptRow->nTransmogrify = 1;
    ptRow->dwTMogType = ptKey->dwCode;
    // A skill used on items, which the player knows.
    constexpr int32_t kItemSkill = 6;
    // The lookup returns a const row, and the test needs the flag set in the shared table, so the
    // const is cast away and the old row restored at the end.
    auto* ptSkill = const_cast<SSKILLSTATS*>(DataTablesGetSkillStats(kItemSkill));
    const SSKILLSTATS tSavedSkill = *ptSkill;
    // The flags are spread over 32-bit words: the quotient picks the word and the remainder the
    // bit. A flag numbered 37, for example, would be bit 5 of word 1.
    ptSkill->dwFlags[SKILLFLAG_TARGETITEM / 32] |= 1u << (SKILLFLAG_TARGETITEM % 32);
    SkillsSetLevel(hPlayer, kItemSkill, 1, 0, __FILE__, __LINE__);
    // Counts the queued commands whose first byte is 0x3F. Counting also empties the queue, so
    // each call covers only what was sent since the last one.
    const auto fnNotices = [ptClient]
    {
        int32_t nNotices = 0;
        for (const katest::ServerCommand& tCommand : katest::TakeQueuedCommands(ptClient, nullptr))
        {
            nNotices += tCommand[0] == 0x3F ? 1 : 0;
        }
        return nNotices;
    };

    // Not armed: nothing is converted, the client hears back.
    HUNIT hTorch = Stored(hPlayer, "tch", 0);
    // The count is thrown away; the call only clears what the setup queued.
    fnNotices();
    SkillsUseTargetItem(m_ptGame, hPlayer, hTorch);
    EXPECT_TRUE(Exists(hTorch));
    EXPECT_EQ(hPlayer->dwFlags & UNITFLAG_EVENTCODE, 0U);
    EXPECT_EQ(fnNotices(), 1);

    // Armed by selecting the skill: one conversion, then disarmed.
    SkillsSetActiveSkill(hPlayer, 0, kItemSkill, kNoOwner);
    EXPECT_NE(hPlayer->dwFlags2 & SKILLS_TARGETITEM_ARMED, 0U);
    SkillsUseTargetItem(m_ptGame, hPlayer, hTorch);
    EXPECT_FALSE(Exists(hTorch));
    EXPECT_NE(hPlayer->dwFlags & UNITFLAG_EVENTCODE, 0U);
    // The conversion clears the armed bit, so the second torch below is left alone although the
    // skill is still known.
    EXPECT_EQ(hPlayer->dwFlags2 & SKILLS_TARGETITEM_ARMED, 0U);
    HUNIT hSecond = Stored(hPlayer, "tch", 0);
    SkillsUseTargetItem(m_ptGame, hPlayer, hSecond);
    EXPECT_TRUE(Exists(hSecond));
    *ptRow = tSavedRow;
    *ptSkill = tSavedSkill;
}

TEST_F(ItemsUseTest, RechargeFillsOnlyTheEntriesBelowTheirMaximum)
{
    HUNIT hPlayer = Hero();
    HUNIT hWand = Stored(hPlayer, "cap", 0);
    SSTATLIST* ptList = ITEMSGetPropertyList(hWand);
    // The parameter packs the skill above the level, with the table's bit count as the shift. With
    // a shift of 6, for example, skill 3 at level 2 would be 3 * 64 + 2 = 194.
    const auto fnParam = [](int32_t nSkill, int32_t nLevel)
    { return (nSkill << sgtDataTables.nStatParamBits) | nLevel; };
    // The value holds the maximum in the high byte and the current charges in the low one. This
    // entry is full at 10 of 10, and the next has 3 of 10.
    StatsSetListStatEx(ptList, STAT_CHARGED_SKILL, (10 << 8) | 10, fnParam(3, 2), hWand);
    StatsSetListStatEx(ptList, STAT_CHARGED_SKILL, (10 << 8) | 3, fnParam(4, 1), hWand);
    EXPECT_TRUE(ITEMSRechargeSkills(m_ptGame, hPlayer, hWand));
    int32_t nCharges = 0;
    for (const auto& [nSkill, nLevel] : {std::pair{3, 2}, std::pair{4, 1}})
    {
        ASSERT_TRUE(ITEMSFindChargedSkill(hWand, nSkill, nLevel, &nCharges, nullptr));
        // The full entry must stay at 10 and the other must rise from 3 to 10.
        EXPECT_EQ(nCharges, 10) << nSkill;
    }
    // Nothing is below its maximum any more, so a second recharge reports that it did no work.
    EXPECT_FALSE(ITEMSRechargeSkills(m_ptGame, hPlayer, hWand));
}

} // namespace
