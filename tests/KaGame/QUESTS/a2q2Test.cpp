// Quest 9 of act 2: each player's status from his items and flags, the
// oasis keeper's talk about each item, the game-wide counts of the carriers
// and the three chests.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/QUESTS/QuestsHelpers.h"
#include "KaGame/QUESTS/QuestsAct2.h"
#include "tests/KaGame/QUESTS/Act2Fixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace A2q2TestLocal
{

namespace
{

using Texts = std::vector<uint16_t>;

// The item code of a three-letter name.
uint32_t CodeOf(const char* szCode)
{
    // Packs the letters low byte first and fills the fourth byte with a space: "tr1" gives 0x74,
    // 0x72, 0x31 and 0x20, so 0x20317274. The step through uint8_t keeps a char above 0x7F from
    // being sign-extended over the higher bytes. Exactly three characters are read and the length
    // is not checked, so a shorter name must not be passed.
    return static_cast<uint32_t>(static_cast<uint8_t>(szCode[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(szCode[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(szCode[2])) << 16 | uint32_t{' '} << 24;
}

class A2Q2Test : public katest::Act2Fixture
{
protected:
    A2Q2Test() { RemakeQuests(); }

    SQUESTINFO* Quest9() { return Quest(QUESTID_A2_ITEMS); }
    SA2Q2DATA* Data() { return A2Q2GetData(m_ptGame); }
    uint8_t Status(HUNIT hPlayer)
    {
        // No case expects 0xEE, so a filter that returns 1 but leaves the status unwritten still
        // fails the comparison in the caller. The check on the return value is not fatal, so the
        // status is handed back either way.
        uint8_t bStatus = 0xEE;
        EXPECT_EQ(Quest9()->pStatusFilter(Quest9(), hPlayer, nullptr, Record(hPlayer), &bStatus), 1);
        return bStatus;
    }
    HUNIT Chest(int32_t nClass) { return Place(UNIT_OBJECT, nClass, RoomOf(LEVEL_SANDREACH), 0); }
    int32_t Operate(HUNIT hChest, HUNIT hPlayer, int32_t (*pfnOperate)(SOBJECTPARAM*))
    {
        // The parameter block lives on the stack just for this call. The caller chooses the
        // operate function, so nothing here ties the chest's class to the handler; each case must
        // name a matching pair.
        SOBJECTPARAM tParam{m_ptGame, hChest, hPlayer, nullptr, UnitGetClass(hChest)};
        return pfnOperate(&tParam);
    }
    bool Carries(HUNIT hPlayer, const char* szCode)
    {
        return ITEMSFindPlayerItemByCode(m_ptGame, hPlayer, CodeOf(szCode)) != nullptr;
    }
};

TEST_F(A2Q2Test, EachPlayersStatusFollowsHisItemsAndFlags)
{
    // Each pair in tFlags is a record index and a flag number. The initializer lists do not own
    // their strings and pairs: the arrays behind them live as long as tCases, so a row copied
    // somewhere that outlives it would dangle.
    struct SCase
    {
        const char* szWhat;
        std::initializer_list<const char*> tItems;
        std::initializer_list<std::pair<int32_t, int>> tFlags;
        bool bBoxLost;
        uint8_t bStatus;
    };
    // The rows also fix which condition wins. Three parts give 4, but with flag 3 set they give 2,
    // and with flag 6 set they give 3. Flag 3 wins over a lost part too: 9 becomes 2. Dropping {7,
    // 0} gives 0 even with the scroll carried, and flag 13 turns the finished act's 11 into 13.
    const SCase tCases[] = {
        {"act 1 not done", {"tr1"}, {}, false, 0},
        {"nothing carried, nothing talked", {}, {{7, 0}}, false, 0},
        {"nothing carried, the scroll talked", {}, {{7, 0}, {QUESTINDEX_A2_ITEMS, 3}}, false, 2},
        {"a part lost", {}, {{7, 0}}, true, 9},
        {"a part lost, the scroll talked", {}, {{7, 0}, {QUESTINDEX_A2_ITEMS, 3}}, true, 2},
        {"the scroll", {"tr1"}, {{7, 0}}, false, 1},
        {"one part", {"vip"}, {{7, 0}}, false, 4},
        {"three parts", {"msf", "box", "vip"}, {{7, 0}}, false, 4},
        {"three parts, the scroll talked",
         {"msf", "box", "vip"},
         {{7, 0}, {QUESTINDEX_A2_ITEMS, 3}},
         false,
         2},
        {"three parts, the box talked", {"msf", "box", "vip"}, {{7, 0}, {QUESTINDEX_A2_ITEMS, 6}}, false, 3},
        {"the staff", {"hst"}, {{7, 0}}, false, 6},
        {"the staff talked", {"hst"}, {{7, 0}, {QUESTINDEX_A2_ITEMS, 10}}, false, 5},
        {"reward due", {}, {{7, 0}, {QUESTINDEX_A2_ITEMS, 1}}, false, 6},
        {"act 2 done, credited",
         {},
         {{7, 0}, {QUESTINDEX_A2_ITEMS, 0}, {14, 0}, {QUESTINDEX_A2_ITEMS, 13}},
         false,
         13},
        {"act 2 done", {}, {{7, 0}, {QUESTINDEX_A2_ITEMS, 0}, {14, 0}}, false, 11},
    };
    // One player, his items and flags set anew for each case.
    const HUNIT hPlayer = Act2Player();
    for (const SCase& tCase : tCases)
    {
        // The player is shared by the rows, so what an earlier row gave must go first: the scroll
        // of the first row would otherwise turn the 0 or 2 expected of the next ones into
        // something else. An item code added to the table must be added to this list as well.
        for (const char* szCode : {"tr1", "vip", "box", "msf", "hst"})
        {
            QUESTSRemovePlayerItem(m_ptGame, hPlayer, CodeOf(szCode));
        }
        // The three record indexes the rows write to, each cleared over flags 0 to 15. A row that
        // uses another index would leak its flag into the rows after it unless that index is added
        // here.
        for (const int32_t nIndex : {7, QUESTINDEX_A2_ITEMS, 14})
        {
            for (int nFlag = 0; nFlag < 16; ++nFlag)
            {
                QuestRecordClearFlag(Record(hPlayer), nIndex, nFlag);
            }
        }
        for (const char* szCode : tCase.tItems)
        {
            GiveItem(hPlayer, szCode);
        }
        for (const auto& [nIndex, nFlag] : tCase.tFlags)
        {
            SetFlag(hPlayer, nIndex, nFlag);
        }
        // The lost box is kept in the quest's data and not with the player, so the clean-up above
        // does not reach it; it is written in both directions for each row.
        Data()->bBoxDropped = tCase.bBoxLost ? 1 : 0;
        EXPECT_EQ(Status(hPlayer), tCase.bStatus) << tCase.szWhat;
    }
}

TEST_F(A2Q2Test, TheKeeperTalksOfEachItemOnceUntilItIsDropped)
{
    const HUNIT hNpc = Act2Npc(MONSTER_OASIS_KEEPER);
    const HUNIT hPlayer = Act2Player();
    EXPECT_FALSE(Marked(hPlayer, hNpc));
    EXPECT_EQ(Offered(hPlayer, hNpc), Texts{}) << "nothing carried, nothing talked";

    GiveItem(hPlayer, "tr1");
    EXPECT_TRUE(Marked(hPlayer, hNpc));
    EXPECT_EQ(Offered(hPlayer, hNpc), Texts{335});
    Say(hPlayer, hNpc, 335);
    EXPECT_FALSE(Carries(hPlayer, "tr1")) << "the keeper takes the scroll";
    EXPECT_TRUE(Flag(hPlayer, QUESTINDEX_A2_ITEMS, 3));
    // The scroll is gone by now, so the repeat cannot rest on carrying it; the talk is remembered
    // through the player's record.
    EXPECT_EQ(Offered(hPlayer, hNpc), Texts{335}) << "the repeat";

    // A new item takes over the offer: the list holds 336 alone, without the repeat of 335. The
    // handle is kept because the drop and pickup hooks below are called with this very item.
    const HUNIT hAmulet = GiveItem(hPlayer, "vip");
    EXPECT_TRUE(Marked(hPlayer, hNpc));
    EXPECT_EQ(Offered(hPlayer, hNpc), Texts{336});
    Say(hPlayer, hNpc, 336);
    EXPECT_TRUE(Flag(hPlayer, QUESTINDEX_A2_ITEMS, 4));
    EXPECT_FALSE(Marked(hPlayer, hNpc));

    // Dropping the part and picking it up again offers its first talk again.
    QUESTSItemDropped(m_ptGame, hPlayer, hAmulet);
    EXPECT_FALSE(Flag(hPlayer, QUESTINDEX_A2_ITEMS, 4));
    // Set to 0 so that the 2 checked next can only come from the pickup call.
    Quest9()->bStatus = 0;
    QUESTSItemPickedUp(m_ptGame, hPlayer, hAmulet);
    EXPECT_EQ(Quest9()->bStatus, 2) << "the scroll was talked about";
    EXPECT_TRUE(Marked(hPlayer, hNpc));

    // One word settles several talks at once. Flag 4 was cleared by the drop, and 5, 6 and 10 had
    // no talk of their own in this test, yet all are set afterwards together with the older flag
    // 3.
    Say(hPlayer, hNpc, 339);
    for (const int nFlag : {3, 4, 5, 6, 10})
    {
        EXPECT_TRUE(Flag(hPlayer, QUESTINDEX_A2_ITEMS, nFlag)) << nFlag;
    }
    EXPECT_TRUE(QUESTSQuestHasPlayer(Quest9(), UnitGetId(hPlayer)));
    ChangeLevel(hPlayer, LEVEL_SANDREACH, LEVEL_DUNE_ROAD);
    EXPECT_FALSE(QUESTSQuestHasPlayer(Quest9(), UnitGetId(hPlayer))) << "left the town";
}

TEST_F(A2Q2Test, TheCarriersAreCountedAtEntryAndWhenTheyLeave)
{
    const HUNIT hFirst = Act2Player();
    GiveItem(hFirst, "msf");
    GiveItem(hFirst, "vip");
    const HUNIT hSecond = Act2Player();
    GiveItem(hSecond, "hst");
    GiveItem(hSecond, "box");
    Head()->bPickedSet = 0;
    // The items are handed out before the entry calls because the entry is what counts them. The
    // counts of 1 after two entries show that the second player adds his staff and box without
    // counting the first player's parts again.
    QUESTSPlayerEnterGame(m_ptGame, hFirst, 0);
    QUESTSPlayerEnterGame(m_ptGame, hSecond, 0);
    EXPECT_EQ(Data()->nShaftCount, 1);
    EXPECT_EQ(Data()->nAmuletCount, 1);
    EXPECT_EQ(Data()->nStaffCount, 1);
    EXPECT_EQ(Data()->nBoxCount, 1);

    // Leaving takes off what the leaver carries and nothing else: staff and box go from 1 to 0,
    // while the first player's shaft stays at 1.
    QUESTSPlayerLeaveGame(m_ptGame, hSecond);
    EXPECT_EQ(Data()->nStaffCount, 0);
    EXPECT_EQ(Data()->nBoxCount, 0);
    EXPECT_EQ(Data()->bLostSignalled, 0) << "no box dropped by the chest: nothing lost";
    EXPECT_EQ(Data()->nShaftCount, 1);
}

TEST_F(A2Q2Test, TheFirstPlayerIsTalkedToAgainOfThePartsHeNoLongerCarries)
{
    const HUNIT hPlayer = Act2Player();
    GiveItem(hPlayer, "vip");
    // All three flags are set beforehand, so the cleared 5 and 6 are the work of the entry call
    // and not just an untouched record. Flag 4 survives because its item is still carried.
    for (const int nFlag : {4, 5, 6})
    {
        SetFlag(hPlayer, QUESTINDEX_A2_ITEMS, nFlag);
    }
    Head()->bPickedSet = 0;
    QUESTSPlayerEnterGame(m_ptGame, hPlayer, 0);
    EXPECT_TRUE(Flag(hPlayer, QUESTINDEX_A2_ITEMS, 4)) << "he carries the amulet";
    EXPECT_FALSE(Flag(hPlayer, QUESTINDEX_A2_ITEMS, 5));
    EXPECT_FALSE(Flag(hPlayer, QUESTINDEX_A2_ITEMS, 6));
}

TEST_F(A2Q2Test, EachChestDropsItsItemPerPlayerInNeedAndOpensOnce)
{
    // Three kinds of player share the game: one with no flags, one who has talked of the scroll,
    // and one already rewarded who also carries a box. The scroll chest serves the first alone,
    // the other two chests serve the first two.
    const HUNIT hNeedy = Act2Player();
    const HUNIT hTalked = Act2Player();
    SetFlag(hTalked, QUESTINDEX_A2_ITEMS, 3);
    const HUNIT hDone = Act2Player();
    SetFlag(hDone, QUESTINDEX_A2_ITEMS, 0);
    GiveItem(hDone, "box");

    struct SCase
    {
        int32_t nClass;
        int32_t (*pfnOperate)(SOBJECTPARAM*);
        const char* szCode;
        size_t nDrops;
    };
    const SCase tCases[] = {
        {OBJECT_SCROLL_CHEST, A2Q2ObjOperateFunc40, "tr1",
         1}, // neither to the rewarded nor to the one who talked of it
        {OBJECT_SEWER_BOX_CHEST, A2Q2ObjOperateFunc39, "box", 2}, // every player without a box
        {OBJECT_SHAFT_CHEST, A2Q2ObjOperateFunc41, "msf", 2},     // not to the rewarded
    };
    for (const SCase& tCase : tCases)
    {
        const HUNIT hChest = Chest(tCase.nClass);
        // Gold and items pile up from chest to chest, and the rewarded player's own box is among
        // the items found, so both amounts are measured as differences from the state before the
        // opening.
        const size_t nGold = Items(KaCode("gld ")).size();
        const size_t nBefore = Items(CodeOf(tCase.szCode)).size();
        EXPECT_EQ(Operate(hChest, hNeedy, tCase.pfnOperate), 1) << tCase.szCode;
        const std::vector<HUNIT> vDrops = Items(CodeOf(tCase.szCode));
        EXPECT_EQ(vDrops.size() - nBefore, tCase.nDrops) << tCase.szCode;
        const size_t nNewGold = Items(KaCode("gld ")).size() - nGold;
        EXPECT_GE(nNewGold, 5u) << tCase.szCode;
        EXPECT_LE(nNewGold, 9u) << tCase.szCode;

        // A second operation returns 0 and must leave the item count where the first one left it,
        // whoever is still in need.
        EXPECT_EQ(Operate(hChest, hNeedy, tCase.pfnOperate), 0) << "open already: " << tCase.szCode;
        EXPECT_EQ(Items(CodeOf(tCase.szCode)).size(), vDrops.size()) << tCase.szCode;
    }
    // The 2 stands for the two boxes dropped; the one given to the rewarded player is not in it,
    // since no entry call counted him.
    EXPECT_EQ(Data()->nBoxCount, 2);
    EXPECT_EQ(Data()->bBoxDropped, 1);
    EXPECT_EQ(Data()->nShaftCount, 2);
    EXPECT_EQ(Data()->bShaftDropped, 1);
    // No player was given a shaft in this test, so each one found came from the chest and has to
    // bear the mark.
    for (const HUNIT hShaft : Items(KaCode("msf ")))
    {
        EXPECT_NE(ITEMSCheckItemFlag(hShaft, 0x10, __LINE__, __FILE__), 0u) << "marked as a quest drop";
    }
}

TEST_F(A2Q2Test, AChestWithNoPlayerInNeedDropsOnlyItsTreasureAndGold)
{
    const HUNIT hPlayer = Act2Player();
    SetFlag(hPlayer, QUESTINDEX_A2_ITEMS, 0);
    const HUNIT hChest = Chest(OBJECT_SHAFT_CHEST);
    // The operation still returns 1: the chest opens as usual, and just the quest item and its
    // dropped mark are left out.
    EXPECT_EQ(Operate(hChest, hPlayer, A2Q2ObjOperateFunc41), 1);
    EXPECT_TRUE(Items(KaCode("msf ")).empty());
    EXPECT_EQ(Data()->bShaftDropped, 0);
    // No other chest was opened in this test, so the total is checked directly and not as a
    // difference.
    const size_t nGold = Items(KaCode("gld ")).size();
    EXPECT_GE(nGold, 5u);
    EXPECT_LE(nGold, 9u);
}

} // namespace

} // namespace A2q2TestLocal
