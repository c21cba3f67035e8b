// Using items: identify in two steps, town portals from scrolls and tomes,
// potions at once and over time, cures, stamina, elixirs, and the do step
// that uses a scroll or tome for its skill.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/Stats/Stats.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/ITEMS/ItemsMoveFixture.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "support/ItemUnits.h"
#include "support/KaDrlg.h"
#include "support/ScopedRow.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace SkillItemTestLocal
{

namespace
{

// Life, mana and stamina are held in 256ths of a point, so 1000 * kPoint + 77 means 1000 points
// and 77/256.
constexpr int32_t kPoint = 256;
// First byte of the command that follows a refused second step; the item's id sits in bytes 2 to
// 5.
constexpr uint8_t kUsedItem = 0x7C;
// First byte of the command sent when an item is armed: byte 1 picks the icon and bytes 2 to 5
// hold the item's id.
constexpr uint8_t kItemNotice = 0x3F;

// Puts a user in the field and town rooms in the same act. The helpers wrap one use of an item and
// read back what it leaves behind: the item's in-use flag, the user's stats and the commands
// queued for the client.
class SkillItemTest : public katest::ItemsMoveFixture
{
protected:
    // A field level (2) with the act's town beside it.
    SkillItemTest() : ItemsMoveFixture(2)
    {
        SACT* ptAct = m_ptGame->ptAct[0];
        m_vTown =
            katest::BuildRoomGrid(ptAct, DrlgGetLevel(DungeonGetActDrlg(ptAct), LEVEL_HEARTHOLD), 2, 1, 8);
    }

    // Without a target the item is its own target, which is how a first step is asked for. The
    // cast point is the user's own position, so tests of other points call SkillsUseItem directly.
    int32_t Use(HUNIT hUser, HUNIT hItem, HUNIT hTarget = nullptr)
    {
        return SkillsUseItem(m_ptGame, hUser, hItem, hTarget != nullptr ? hTarget : hItem, UnitGetPosX(hUser),
                             UnitGetPosY(hUser));
    }
    // The in-use flag marks a two-step item that has had its first step and waits for a target.
    static bool Armed(HUNIT hItem)
    {
        return ITEMSCheckItemFlag(hItem, ITEMFLAG_INUSE, __LINE__, __FILE__) != 0;
    }
    static int32_t Stat(HUNIT hUnit, int32_t nStat) { return StatsGetUnitStat(hUnit, nStat, 0); }
    static void Set(HUNIT hUnit, int32_t nStat, int32_t nValue) { StatsSetUnitStat(hUnit, nStat, nValue, 0); }
    // A cap from InGrid counts as identified, so the flag has to be cleared before an identify can
    // show an effect.
    HUNIT Unidentified(HUNIT hPlayer)
    {
        HUNIT hCap = InGrid(hPlayer, "cap");
        ITEMSSetItemFlag(hCap, ITEMFLAG_IDENTIFIED, 0);
        return hCap;
    }
    // The commands of the kind the client was sent since they were last
    // taken.
    static std::vector<katest::ServerCommand> Sent(SCLIENT* ptClient, uint8_t bKind)
    {
        std::vector<katest::ServerCommand> vSent;
        // Taking empties the whole queue, so commands of other kinds are dropped too. Tests call
        // this with kind 0 and ignore the result to clear the queue before the step they measure.
        for (const katest::ServerCommand& tCommand : katest::TakeQueuedCommands(ptClient, nullptr))
        {
            if (tCommand[0] == bKind)
            {
                vSent.push_back(tCommand);
            }
        }
        return vSent;
    }
    // Reads four bytes with the lowest first: 78 56 34 12 in hex gives 0x12345678.
    static uint32_t Dword(const katest::ServerCommand& tCommand, size_t nAt)
    {
        // The top byte is widened to unsigned before its shift, because a byte promoted to int
        // would reach the sign bit from 0x80 up.
        return tCommand[nAt] | tCommand[nAt + 1] << 8 | tCommand[nAt + 2] << 16 |
               static_cast<uint32_t>(tCommand[nAt + 3]) << 24;
    }
    // A player with a client standing in the town.
    HUNIT TownHero(SCLIENT** pptClient)
    {
        HUNIT hPlayer = Hero(pptClient);
        const HROOM hTown = m_vTown[0];
        // Hero() has already placed the player in a room, so it leaves that one before it is put
        // into the town.
        UnitRemoveFromRoom(hPlayer);
        SUnitRestoreToRoom(m_ptGame, hPlayer, hTown, hTown->tCoords.nX + 10, hTown->tCoords.nY + 10);
        return hPlayer;
    }
    // A player with life and mana well below maxima of 1000 points and a
    // fraction.
    HUNIT Wounded(int32_t nClass = 0)
    {
        HUNIT hPlayer = Hero();
        hPlayer->nClass = nClass;
        for (const auto& [nStat, nMax] :
             {std::pair{STAT_LIFE, STAT_MAX_LIFE}, std::pair{STAT_MANA, STAT_MAX_MANA}})
        {
            // The odd 77/256 tells a fill to the exact maximum apart from one that stops at whole
            // points. Starting at 10 points leaves room for 990 more, so smaller gains show
            // uncapped.
            Set(hPlayer, nMax, 1000 * kPoint + 77);
            Set(hPlayer, nStat, 10 * kPoint);
        }
        return hPlayer;
    }

    std::vector<HROOM> m_vTown;
};

TEST_F(SkillItemTest, OnlyUseNumbersOfTheChartWithAHandlerAct)
{
    HUNIT hPlayer = Wounded();
    for (const int32_t nSpell : {0, -1, 12, 30, 31, 1000})
    {
        // Only the use number of the potion's row changes; its stats and length stay, so a number
        // wrongly taken for a healing use would show up as STATE_HEALING.
        katest::ScopedRow<SITEMSTATS> tRow(katest::ItemRow("hp1"));
        tRow->nSpell = nSpell;
        HUNIT hPotion = InGrid(hPlayer, "hp1");
        EXPECT_EQ(Use(hPlayer, hPotion), 0) << nSpell;
        EXPECT_FALSE(Armed(hPotion));
        EXPECT_EQ(StatsGetState(hPlayer, STATE_HEALING), 0) << nSpell;
    }
    // Neither users nor items of other kinds.
    HUNIT hPotion = InGrid(hPlayer, "hp1");
    // The user passed as the item, an item passed as the user, and no user at all.
    EXPECT_EQ(SkillsUseItem(m_ptGame, hPlayer, hPlayer, hPlayer, 0, 0), 0);
    EXPECT_EQ(SkillsUseItem(m_ptGame, hPotion, hPotion, hPotion, 0, 0), 0);
    EXPECT_EQ(SkillsUseItem(m_ptGame, nullptr, hPotion, hPotion, 0, 0), 0);
}

TEST_F(SkillItemTest, IdentifyingArmsFirstAndIdentifiesSecond)
{
    SCLIENT* ptClient = nullptr;
    HUNIT hPlayer = Hero(&ptClient);
    HUNIT hScroll = InGrid(hPlayer, "isc");
    HUNIT hCap = Unidentified(hPlayer);
    // Drops what the setup queued, so that the one notice counted below can only come from the
    // first step.
    Sent(ptClient, 0);
    // A result of 0 is no refusal here: the first step only arms the scroll and asks the client
    // for a target. The second step returns 1, identifies the cap and clears the flag.
    EXPECT_EQ(Use(hPlayer, hScroll), 0);
    EXPECT_TRUE(Armed(hScroll));
    const std::vector<katest::ServerCommand> vNotices = Sent(ptClient, kItemNotice);
    ASSERT_EQ(vNotices.size(), 1U);
    EXPECT_EQ(vNotices[0][1], 2) << "the insight book's icon";
    EXPECT_EQ(Dword(vNotices[0], 2), UnitGetId(hScroll));
    EXPECT_EQ(Use(hPlayer, hScroll, hCap), 1);
    EXPECT_NE(ITEMSCheckItemFlag(hCap, ITEMFLAG_IDENTIFIED, __LINE__, __FILE__), 0U);
    EXPECT_FALSE(Armed(hScroll));
}

TEST_F(SkillItemTest, ARefusedSecondStepDisarmsEveryItem)
{
    SCLIENT* ptClient = nullptr;
    HUNIT hPlayer = Hero(&ptClient);
    HUNIT hScroll = InGrid(hPlayer, "isc");
    HUNIT hTome = InGrid(hPlayer, "ibk");
    // The tome needs charges to be armed as the scroll's companion below.
    StatsSetUnitStat(hTome, STAT_QUANTITY, 3, 0);
    HUNIT hKnown = InGrid(hPlayer, "cap");
    HUNIT hElsewhere = Make(hPlayer, "cap");
    ITEMSSetItemFlag(hElsewhere, ITEMFLAG_IDENTIFIED, 0);
    // Two grounds for refusal: a cap in the grid that is already identified, and an unidentified
    // one that is not in the user's grid.
    for (HUNIT hTarget : {hKnown, hElsewhere})
    {
        Use(hPlayer, hTome);
        Use(hPlayer, hScroll);
        // Checked after the scroll was armed as well, so both items are armed at once when the
        // second step is refused.
        ASSERT_TRUE(Armed(hTome));
        Sent(ptClient, 0);
        EXPECT_EQ(Use(hPlayer, hScroll, hTarget), 0);
        EXPECT_FALSE(Armed(hScroll));
        EXPECT_FALSE(Armed(hTome));
        const std::vector<katest::ServerCommand> vUsed = Sent(ptClient, kUsedItem);
        // Two items are disarmed but one command goes out, and it names the scroll whose step was
        // refused.
        ASSERT_EQ(vUsed.size(), 1U);
        EXPECT_EQ(Dword(vUsed[0], 2), UnitGetId(hScroll));
    }
    EXPECT_EQ(ITEMSCheckItemFlag(hElsewhere, ITEMFLAG_IDENTIFIED, __LINE__, __FILE__), 0U)
        << "not the user's";
}

TEST_F(SkillItemTest, AnArmedItemThatLeavesItsOwnerIsDisarmed)
{
    HUNIT hPlayer = Hero();
    HUNIT hScroll = InGrid(hPlayer, "isc");
    HUNIT hCap = Unidentified(hPlayer);
    Use(hPlayer, hScroll);
    ASSERT_TRUE(Armed(hScroll));
    INVENTORYRemoveItem(hPlayer->ptInventory, hScroll);
    EXPECT_FALSE(Armed(hScroll));
    // Back in the grid, its use starts over with the first step.
    INVENTORYSetCursorItem(hPlayer->ptInventory, hScroll);
    // The insertion below takes the item from the cursor, so both the cursor slot and the item's
    // mode are set by hand first.
    UnitSetMode(hScroll, ITEM_MODE_ONCURSOR);
    ASSERT_TRUE(ITEMSInsertInventoryGrid(__FILE__, __LINE__, m_ptGame, hPlayer, UnitGetId(hScroll), 0, 0, 1,
                                         0, nullptr));
    // The cap is already given as the target, but a disarmed scroll only arms itself again: the
    // result is 0 and the cap stays unidentified.
    EXPECT_EQ(Use(hPlayer, hScroll, hCap), 0);
    EXPECT_EQ(ITEMSCheckItemFlag(hCap, ITEMFLAG_IDENTIFIED, __LINE__, __FILE__), 0U);
    EXPECT_TRUE(Armed(hScroll));
}

TEST_F(SkillItemTest, ATownPortalOpensOnlyInTheFieldAndReplacesTheOldOne)
{
    constexpr uint16_t kNoPortalInTown = 24;
    SCLIENT* ptClient = nullptr;
    HUNIT hInTown = TownHero(&ptClient);
    HUNIT hScroll = InGrid(hInTown, "tsc");
    EXPECT_EQ(Use(hInTown, hScroll), 0);
    EXPECT_EQ(hInTown->wEventCode, kNoPortalInTown);
    // An id of 0xFFFFFFFF means the player has no portal, so the refused scroll left none behind.
    EXPECT_EQ(PlayerGetPortalId(hInTown), 0xFFFFFFFFu);

    HUNIT hPlayer = Hero();
    HUNIT hTome = InGrid(hPlayer, "tbk");
    // Five charges outlast the two portals opened below, so the hireling's refusal at the end does
    // not come from an empty tome.
    StatsSetUnitStat(hTome, STAT_QUANTITY, 5, 0);
    uint32_t dwOld = 0xFFFFFFFF;
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(Use(hPlayer, hTome), 1) << i;
        const uint32_t dwPortal = PlayerGetPortalId(hPlayer);
        HUNIT hPortal = SUnitFindUnit(m_ptGame, UNIT_OBJECT, dwPortal);
        ASSERT_NE(hPortal, nullptr) << i;
        HUNIT hPartner = SUnitGetPortalPartner(m_ptGame, hPortal);
        ASSERT_NE(hPartner, nullptr) << i;
        EXPECT_EQ(DungeonGetRoomLevelId(UnitGetRoom(hPartner)), LEVEL_HEARTHOLD);
        // Both ends carry the id of the player who opened them, the field end as well as its
        // partner in town.
        EXPECT_EQ(ObjectGetLinkId(hPortal), UnitGetId(hPlayer));
        EXPECT_EQ(ObjectGetLinkId(hPartner), UnitGetId(hPlayer));
        EXPECT_NE(hPlayer->dwFlags & 0x40, 0U);
        if (i == 1)
        {
            EXPECT_EQ(SUnitFindUnit(m_ptGame, UNIT_OBJECT, dwOld), nullptr) << "the old portal is gone";
        }
        dwOld = dwPortal;
    }
    // A hireling opens no portal.
    HUNIT hMonster = Monster();
    EXPECT_EQ(Use(hMonster, hTome), 0);
}

TEST_F(SkillItemTest, AClassScaledPotionMayBeDoubled)
{
    // An instant healing potion of 45 points: class 0 gains half as much
    // again (in whole points); a vitality far above the draw's range doubles
    // it.
    katest::ScopedRow<SITEMSTATS> tRow(katest::ItemRow("hp1"));
    // A length of -1 turns the timed potion into an instant one that adds its amount straight to
    // the stat.
    tRow->nLen = -1;
    tRow->nStat1 = STAT_LIFE;
    for (const int32_t nVitality : {0, 1000000})
    {
        HUNIT hPlayer = Wounded();
        Set(hPlayer, 3, nVitality);
        // A fixed seed makes the draw for doubling the same on each run.
        hPlayer->tSeed = {12345, 678};
        EXPECT_EQ(Use(hPlayer, InGrid(hPlayer, "hp1")), 1);
        // Half of 45 is cut to 22, so the gain is 67 points, or 134 when doubled. Life goes from
        // 2560 to 19712 or 36864 in 256ths.
        const int32_t nGain = (45 + 45 / 2) * (nVitality != 0 ? 2 : 1) * kPoint;
        EXPECT_EQ(Stat(hPlayer, STAT_LIFE), 10 * kPoint + nGain) << nVitality;
    }
    // A gore colossus takes its share of the gain first.
    HUNIT hOwner = Wounded();
    HUNIT hGolem = Place(UNIT_MONSTER, MONSTER_GORE_COLOSSUS);
    PlayerPetsAddSummon(m_ptGame, hOwner, hGolem, 3, 1);
    // With 10 of 100 points the golem has room to take its share.
    Set(hGolem, STAT_MAX_LIFE, 100 * kPoint);
    Set(hGolem, STAT_LIFE, 10 * kPoint);
    EXPECT_EQ(Use(hOwner, InGrid(hOwner, "hp1")), 1);
    const int32_t nGolemGain = Stat(hGolem, STAT_LIFE) - 10 * kPoint;
    EXPECT_GT(nGolemGain, 0);
    // The sum is checked, not the split: whatever the golem gains is taken off the owner's 67
    // points.
    EXPECT_EQ(Stat(hOwner, STAT_LIFE) - 10 * kPoint + nGolemGain, 67 * kPoint);
    // A monster's life gain is doubled by its scale; the cap holds.
    HUNIT hMonster = Monster();
    Set(hMonster, STAT_MAX_LIFE, 50 * kPoint);
    Set(hMonster, STAT_LIFE, 10 * kPoint);
    EXPECT_EQ(Use(hMonster, InGrid(Hero(), "hp1")), 1);
    // From 10 points even a gain of 45 would pass the maximum of 50, so life stops there.
    EXPECT_EQ(Stat(hMonster, STAT_LIFE), 50 * kPoint);
}

TEST_F(SkillItemTest, PlainAndPercentPotions)
{
    HUNIT hPlayer = Wounded();
    EXPECT_EQ(Use(hPlayer, InGrid(hPlayer, "rvs")), 1);
    // Class 0 gets no extra half here: life rises by 100 points and mana by 60.
    EXPECT_EQ(Stat(hPlayer, STAT_LIFE), 110 * kPoint);
    EXPECT_EQ(Stat(hPlayer, STAT_MANA), 70 * kPoint);
    // 100 percent is exactly the cap, fraction and all.
    EXPECT_EQ(Use(hPlayer, InGrid(hPlayer, "rvl")), 1);
    EXPECT_EQ(Stat(hPlayer, STAT_LIFE), 1000 * kPoint + 77);
    EXPECT_EQ(Stat(hPlayer, STAT_MANA), 1000 * kPoint + 77);
    // The stats stop at the first that is none.
    katest::ScopedRow<SITEMSTATS> tRow(katest::ItemRow("rvl"));
    // With no first stat the second is not looked at, so mana stays at 10 and the use counts as
    // failed.
    tRow->nStat1 = -1;
    HUNIT hOther = Wounded();
    EXPECT_EQ(Use(hOther, InGrid(hOther, "rvl")), 0);
    EXPECT_EQ(Stat(hOther, STAT_MANA), 10 * kPoint);
}

TEST_F(SkillItemTest, ASecondTimedPotionSpreadsWhatIsLeftOverTheNewLength)
{
    HUNIT hPlayer = Wounded(1); // a class without scaling
    EXPECT_EQ(Use(hPlayer, InGrid(hPlayer, "hp1")), 1);
    SSTATLIST* ptList = StatsGetListByState(hPlayer, STATE_HEALING);
    ASSERT_NE(ptList, nullptr);
    // 45 * 256 / 175 is 11520 / 175, cut to 65 per frame.
    const int32_t nFirst = 45 * kPoint / 175;
    EXPECT_EQ(StatsGetListStat(ptList, STAT_LIFE_REGEN_PER_FRAME, 0), nFirst);
    EXPECT_EQ(StatsGetListExpireFrame(ptList), static_cast<int32_t>(m_ptGame->dwFrame) + 175);
    // 135 frames later 40 are left: one list of 175 + 40 frames.
    m_ptGame->dwFrame += 135;
    EXPECT_EQ(Use(hPlayer, InGrid(hPlayer, "hp1")), 1);
    // The second potion changes the list already there instead of adding another, so the pointer
    // stays the same.
    EXPECT_EQ(StatsGetListByState(hPlayer, STATE_HEALING), ptList);
    EXPECT_EQ(StatsGetListExpireFrame(ptList), static_cast<int32_t>(m_ptGame->dwFrame) + 215);
    // The new amount plus what the old rate still owed, over the joined length: (11520 + 40 * 65)
    // / 215 is 14120 / 215, again cut to 65.
    EXPECT_EQ(StatsGetListStat(ptList, STAT_LIFE_REGEN_PER_FRAME, 0), (45 * kPoint + 40 * nFirst) / 215);
    // A list past its end counts nothing left.
    m_ptGame->dwFrame += 1000;
    // Adding to dwFrame runs no timed events. The earlier end lies 785 frames back, and that must
    // count as 0 left rather than shorten the new length or amount.
    EXPECT_EQ(Use(hPlayer, InGrid(hPlayer, "hp1")), 1);
    EXPECT_EQ(StatsGetListExpireFrame(ptList), static_cast<int32_t>(m_ptGame->dwFrame) + 175);
    EXPECT_EQ(StatsGetListStat(ptList, STAT_LIFE_REGEN_PER_FRAME, 0), nFirst);
}

// Each timed potion moves the one end timer of its list: three potions leave
// one timer, at the list's end.
TEST_F(SkillItemTest, TimedPotionsKeepOneEndTimer)
{
    constexpr int32_t kStateEndEvent = 12;
    HUNIT hPlayer = Wounded(1);
    for (const char* szCode : {"hp1", "hp1", "vps", "vps"})
    {
        SCOPED_TRACE(szCode);
        // The gap gives each use its own end frame, so a stale timer would show. Counted from the
        // start, the healing list ends at 195 and then 370, the stamina list at 810 and then 1560;
        // only 370 and 1560 may remain.
        m_ptGame->dwFrame += 20;
        EXPECT_EQ(Use(hPlayer, InGrid(hPlayer, szCode)), 1);
    }
    std::vector<int32_t> vTimers;
    for (const SEVENT* ptEvent = hPlayer->ptTimedEvents; ptEvent != nullptr; ptEvent = ptEvent->ptUnitNext)
    {
        if (ptEvent->eKind == kStateEndEvent)
        {
            vTimers.push_back(ptEvent->nFrame);
        }
    }
    // Both lists are sorted because the order of the unit's events says nothing about which state
    // they end.
    std::sort(vTimers.begin(), vTimers.end());
    std::vector<int32_t> vEnds;
    for (const int32_t nState : {STATE_HEALING, 71})
    {
        const SSTATLIST* ptList = StatsGetListByState(hPlayer, nState);
        ASSERT_NE(ptList, nullptr);
        vEnds.push_back(StatsGetListExpireFrame(const_cast<SSTATLIST*>(ptList)));
    }
    std::sort(vEnds.begin(), vEnds.end());
    EXPECT_EQ(vTimers, vEnds) << "one timer a list";
}

TEST_F(SkillItemTest, TimedStatesCuresAndStamina)
{
    HUNIT hPlayer = Hero();
    StatsSetState(hPlayer, STATE_FROZEN, 1);
    EXPECT_EQ(Use(hPlayer, InGrid(hPlayer, "wms")), 1);
    EXPECT_EQ(StatsGetState(hPlayer, STATE_FROZEN), 0);
    EXPECT_EQ(StatsGetState(hPlayer, STATE_CHILLED), 0);
    SSTATLIST* ptThaw = StatsGetListByState(hPlayer, STATE_THAWING);
    ASSERT_NE(ptThaw, nullptr);
    EXPECT_EQ(StatsGetListExpireFrame(ptThaw), static_cast<int32_t>(m_ptGame->dwFrame) + 750);
    EXPECT_EQ(StatsGetListStat(ptThaw, STAT_COLD_RESIST, 0), 50);

    // Stamina starts from its maximum, not above it.
    Set(hPlayer, STAT_MAX_STAMINA, 100 * kPoint);
    Set(hPlayer, STAT_STAMINA, 3 * kPoint);
    EXPECT_EQ(Use(hPlayer, InGrid(hPlayer, "vps")), 1);
    // The fill to the maximum is immediate; the faster regeneration comes on top as a timed list.
    EXPECT_EQ(Stat(hPlayer, STAT_STAMINA), 100 * kPoint);
    SSTATLIST* ptBoost = StatsGetListByState(hPlayer, STATE_STAMINA_POTION);
    ASSERT_NE(ptBoost, nullptr);
    EXPECT_EQ(StatsGetListStat(ptBoost, STAT_STAMINA_REGEN_PERCENT, 0), 50);
    // With 40 frames left a second one makes one list of 750 + 40 frames.
    m_ptGame->dwFrame += 710;
    EXPECT_EQ(Use(hPlayer, InGrid(hPlayer, "vps")), 1);
    EXPECT_EQ(StatsGetListByState(hPlayer, STATE_STAMINA_POTION), ptBoost);
    EXPECT_EQ(StatsGetListExpireFrame(ptBoost), static_cast<int32_t>(m_ptGame->dwFrame) + 790);

    // Without a length or a state a timed row does nothing.
    katest::ScopedRow<SITEMSTATS> tRow(katest::ItemRow("vps"));
    // A length of -1 makes a healing potion instant, but this use has nothing to do without a
    // length and returns 0.
    tRow->nLen = -1;
    EXPECT_EQ(Use(hPlayer, InGrid(hPlayer, "vps")), 0);
}

TEST_F(SkillItemTest, AnElixirRaisesTheStatItsIndexNames)
{
    // The stat on the elixir that holds how much it adds; the file index holds which of the
    // player's stats is raised.
    constexpr int32_t kAmount = 71;
    struct Case
    {
        int32_t nIndex;
        int32_t nAmount;
        bool bUsed;
    };
    // One good case, then an amount of zero and three indexes that are refused: 0, one far too
    // high and one below zero.
    for (const Case& c : {Case{STAT_DEXTERITY, 5, true}, Case{STAT_DEXTERITY, 0, false}, Case{0, 5, false},
                          Case{100000, 5, false}, Case{-3, 5, false}})
    {
        HUNIT hPlayer = Hero();
        HUNIT hElixir = InGrid(hPlayer, "elx");
        ITEMSSetFileIndex(hElixir, c.nIndex);
        StatsSetUnitStat(hElixir, kAmount, c.nAmount, 0);
        EXPECT_EQ(Use(hPlayer, hElixir), c.bUsed ? 1 : 0) << c.nIndex << " " << c.nAmount;
        // Each case has a new hero with a base dexterity of 20, so 5 more gives 25 and a refusal
        // leaves 20. The base value is read, so the raise must be permanent rather than a bonus
        // from a list.
        EXPECT_EQ(StatsGetUnitBaseStat(hPlayer, STAT_DEXTERITY, 0), c.bUsed ? 25 : 20);
        // Never for a hireling.
        EXPECT_EQ(Use(Monster(), hElixir), 0);
    }
}

// Uses meant for players refuse a hireling (it takes nothing) and a bolt
// from an item goes only to a point the user could reach.
TEST_F(SkillItemTest, PlayerOnlyUsesAndCastPoints)
{
    HUNIT hMonster = Monster();
    HUNIT hPlayer = Hero();
    for (const int32_t nSpell : {2, 7, 8})
    {
        katest::ScopedRow<SITEMSTATS> tRow(katest::ItemRow("hp1"));
        tRow->nSpell = nSpell;
        EXPECT_EQ(Use(hMonster, InGrid(hPlayer, "hp1")), 0) << nSpell;
    }
    katest::ScopedRow<SITEMSTATS> tRow(katest::ItemRow("hp1"));
    tRow->nSpell = 11;
    HUNIT hBolt = InGrid(hPlayer, "hp1");
    const int32_t nX = UnitGetPosX(hPlayer);
    const int32_t nY = UnitGetPosY(hPlayer);
    // Too far along x, too far along y, and a point with negative coordinates. The last call, 6
    // and 3 away, shows that the same item does work within reach.
    for (const auto& [nAtX, nAtY] : {std::pair{nX + 5000, nY}, std::pair{nX, nY - 3000}, std::pair{-5, -5}})
    {
        EXPECT_EQ(SkillsUseItem(m_ptGame, hPlayer, hBolt, hBolt, nAtX, nAtY), 0) << nAtX << " " << nAtY;
    }
    EXPECT_EQ(SkillsUseItem(m_ptGame, hPlayer, hBolt, hBolt, nX + 6, nY + 3), 1);
}

// The cube opens its own screen: the player operates the item (trade code
// 21) and the cube stays.
TEST_F(SkillItemTest, TheCubeOpensItsScreen)
{
    SCLIENT* ptClient = nullptr;
    HUNIT hPlayer = Hero(&ptClient);
    HUNIT hCube = InGrid(hPlayer, "box");
    Sent(ptClient, 0);
    // Opening the screen uses nothing up, so the result is 0, as for an armed item, but the in-use
    // flag stays clear.
    EXPECT_EQ(Use(hPlayer, hCube), 0);
    int32_t eType = -1;
    uint32_t dwId = 0;
    SUnitGetInteract(hPlayer, &eType, &dwId);
    EXPECT_EQ(eType, UNIT_ITEM);
    EXPECT_EQ(dwId, UnitGetId(hCube));
    const std::vector<katest::ServerCommand> vTrade = Sent(ptClient, 0x77);
    ASSERT_FALSE(vTrade.empty());
    EXPECT_EQ(vTrade[0][1], 21);
    EXPECT_FALSE(Armed(hCube));
}

TEST_F(SkillItemTest, TheScrollSkillUsesTheFirstScrollOrChargedTome)
{
    HUNIT hPlayer = Hero();
    HUNIT hEmpty = InGrid(hPlayer, "tbk");
    StatsSetUnitStat(hEmpty, STAT_QUANTITY, 0, 0);
    EXPECT_EQ(SkillsCallDoFunc(m_ptGame, hPlayer, 113, SKILL_READ_GATE_LEDGER, 1), 0)
        << "an empty tome is passed over";
    HUNIT hTome = InGrid(hPlayer, "tbk");
    // This tome comes second, after the empty one. The skill has to go on past the empty tome and
    // take one charge here, 3 to 2, without pushing the empty one below 0.
    StatsSetUnitStat(hTome, STAT_QUANTITY, 3, 0);
    EXPECT_EQ(SkillsCallDoFunc(m_ptGame, hPlayer, 113, SKILL_READ_GATE_LEDGER, 1), 1);
    EXPECT_EQ(StatsGetUnitStat(hTome, STAT_QUANTITY, 0), 2);
    EXPECT_EQ(StatsGetUnitStat(hEmpty, STAT_QUANTITY, 0), 0);
    EXPECT_NE(SUnitFindUnit(m_ptGame, UNIT_OBJECT, PlayerGetPortalId(hPlayer)), nullptr);
    // A scroll skill without its scroll does nothing.
    EXPECT_EQ(SkillsCallDoFunc(m_ptGame, hPlayer, 113, SKILL_READ_GATE_LEDGER - 2, 1), 0);
}

} // namespace

} // namespace SkillItemTestLocal
