// Quest 15 of act 3 as a client plays it in a host game: it finds the book
// chest in level 86's quest room, opens it, picks the book up, brings it to
// the fortune teller in the act's town and gets the stat reward once; the
// save the host is handed carries the quest done into the next game.
#include <gtest/gtest.h>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/Stats/Stats.h"
#include "KaGame/GAME/Level.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/QUESTS/QuestsInternal.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "tests/KaGame/QUESTS/QuestHostFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace A3HostTestLocal
{

namespace
{

constexpr uint32_t CLIENT = 27;
// Level 86's quest room (lvlprest 1131 to 1134) and the chest's spot in it.
constexpr int32_t kRoomFirst = 1131;
constexpr int32_t kRoomLast = 1134;
constexpr int32_t kChestInRoom = 25;
constexpr uint32_t kBook = KaCode("bbb ");
constexpr int32_t kSeed = 4301;

class A3HostTest : public katest::QuestHostFixture
{
protected:
    A3HostTest() : QuestHostFixture(CLIENT) {}

    int32_t RewardStat()
    {
        int32_t nValue = -1;
        WithGame([&](SGAMEDATA*, HUNIT hPlayer)
                 { nValue = StatsGetUnitBaseStat(hPlayer, STAT_UNSPENT_STAT_POINTS, 0); });
        return nValue;
    }
    bool CarriesBook()
    {
        bool bCarries = false;
        WithGame([&](SGAMEDATA* ptGame, HUNIT hPlayer)
                 { bCarries = ITEMSFindPlayerItemByCode(ptGame, hPlayer, kBook) != nullptr; });
        return bCarries;
    }
};

// The client goes to level 86 before it first sees the act's town: a town
// left and entered again in a host game does not stand its characters up
// again (see the notes), so the hand-in is the town's first visit.
TEST_F(A3HostTest, AClientBringsTheBookFromItsChestToTheFortuneTeller)
{
    FixSeed(kSeed);
    KeepSaves();
    const uint16_t wGameId = m_tHost.CreateGame("Mossport");
    Enter(wGameId, "Reader");
    SetFlag(15, 0); // the second act is behind him

    ASSERT_TRUE(WarpTo(LEVEL_SWAMP_SHRINE));
    ASSERT_TRUE(WarpIntoQuestRoom(LEVEL_SWAMP_SHRINE, kRoomFirst, kRoomLast, kChestInRoom + 6, kChestInRoom))
        << "level 86 has its quest room";
    const uint32_t dwChest = FindUnit(UNIT_OBJECT, OBJECT_A3_BOOK_CHEST);
    ASSERT_NE(dwChest, 0u) << "the quest room's chest was made with its room";
    ASSERT_TRUE(WalkUpTo(UNIT_OBJECT, dwChest));
    SendUnitCommand(19, UNIT_OBJECT, dwChest);
    Step(30);
    EXPECT_EQ(QuestState(15), 3) << "the chest opened";
    const uint32_t dwBook = FindUnit(UNIT_ITEM, static_cast<int32_t>(kBook));
    ASSERT_NE(dwBook, 0u) << "the chest dropped the book";
    SendUnitCommand(19, UNIT_ITEM, dwBook);
    Step(30);
    ASSERT_TRUE(CarriesBook()) << "picked up";
    EXPECT_EQ(QuestState(15), 4);

    ASSERT_TRUE(WarpTo(LEVEL_MOSSPORT)) << "arrived in the act's town";
    const int32_t nBefore = RewardStat();
    uint32_t dwTeller = 0;
    ASSERT_TRUE(TalkTo(MONSTER_FORTUNE_TELLER, LEVEL_MOSSPORT, &dwTeller))
        << "the act-3 town places the fortune teller";
    Say(dwTeller, 564);
    EXPECT_FALSE(CarriesBook()) << "handed in";
    EXPECT_TRUE(Flag(QUESTINDEX_A3_BOOK, 0));
    EXPECT_TRUE(Flag(QUESTINDEX_A3_BOOK, 13));
    EXPECT_EQ(QuestState(15), 5);
    EXPECT_EQ(RewardStat(), nBefore + 5);
    ASSERT_TRUE(TalkTo(MONSTER_FORTUNE_TELLER, LEVEL_MOSSPORT, &dwTeller));
    Say(dwTeller, 564);
    EXPECT_EQ(RewardStat(), nBefore + 5) << "once";
    EXPECT_TRUE(NextGameCarries("Reader", QUESTINDEX_A3_BOOK, 0)) << "the save carries the quest done";
}

} // namespace

} // namespace A3HostTestLocal
