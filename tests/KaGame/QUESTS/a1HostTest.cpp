// The bundled act 1 as a host game plays it: a scripted client takes quest 1
// at the herbwife, then plays quest 3: it opens the town's anvil that holds
// the hammer, picks the hammer up and brings it to the smith. Another goes to
// level 38, finds the cage that the level's quest room holds and frees the
// captive of quest 4; another visits the quest rooms of levels 8, 17, 20 and
// 25 and finds their objects made with the rooms, and reads the tome.
#include <gtest/gtest.h>

#include <memory>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/Stats/Stats.h"
#include "KaGame/GAME/Level.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "tests/KaGame/QUESTS/QuestHostFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace A1HostTestLocal
{

namespace
{

// Level 38's quest room (lvlprest 1099 to 1102) and the cage's spot in its map.
constexpr int32_t kCageRoomFirst = 1099;
constexpr int32_t kCageRoomLast = 1102;
constexpr int32_t kCageInRoom = 20;
// The games of the quest-room tests are made from one seed, so that they meet
// the same levels every run.
constexpr int32_t kSeed = 4242;
constexpr uint32_t kHammer = KaCode("hdm ");

using A1HostTest = katest::QuestHostFixture;

TEST_F(A1HostTest, AClientTakesQuestOneAndBringsTheHammerBack)
{
    std::unique_ptr<katest::ScriptedClient> pClient;
    JoinGame("Act one", "Smithy", &pClient);

    // Quest 1: the herbwife's word.
    const uint32_t dwHerbwife = FindUnit(UNIT_MONSTER, MONSTER_HERBWIFE);
    ASSERT_NE(dwHerbwife, 0u);
    ASSERT_TRUE(WalkUpTo(UNIT_MONSTER, dwHerbwife));
    SendUnitCommand(19, UNIT_MONSTER, dwHerbwife);
    ASSERT_TRUE(StepUntil(0x27, 50));
    SendWord(dwHerbwife, 64);
    EXPECT_EQ(QuestState(1), 2);
    EXPECT_TRUE(Flag(1, 2));
    SendUnitCommand(48, UNIT_MONSTER, dwHerbwife);
    Step(2);

    // Quest 3: the town's anvil, as the town map places it, opened by a
    // player of character level 8.
    WithGame([&](SGAMEDATA*, HUNIT hPlayer) { StatsSetUnitStat(hPlayer, STAT_LEVEL, 8, 0); });
    const uint32_t dwAnvil = FindUnit(UNIT_OBJECT, OBJECT_HAMMER_ANVIL);
    ASSERT_NE(dwAnvil, 0u) << "the town places the anvil";
    ASSERT_TRUE(WalkUpTo(UNIT_OBJECT, dwAnvil));
    SendUnitCommand(19, UNIT_OBJECT, dwAnvil);
    Step(30);
    EXPECT_EQ(QuestState(3), 4) << "the anvil dropped the hammer";
    const uint32_t dwHammer = FindUnit(UNIT_ITEM, static_cast<int32_t>(kHammer));
    ASSERT_NE(dwHammer, 0u);
    SendUnitCommand(19, UNIT_ITEM, dwHammer);
    Step(30);
    bool bCarried = false;
    WithGame([&](SGAMEDATA* ptGame, HUNIT hPlayer)
             { bCarried = ITEMSFindPlayerItemByCode(ptGame, hPlayer, kHammer) != nullptr; });
    ASSERT_TRUE(bCarried) << "picked up";

    const uint32_t dwSmith = FindUnit(UNIT_MONSTER, MONSTER_TOWN_SMITH);
    ASSERT_NE(dwSmith, 0u);
    ASSERT_TRUE(WalkUpTo(UNIT_MONSTER, dwSmith));
    SendUnitCommand(19, UNIT_MONSTER, dwSmith);
    ASSERT_TRUE(StepUntil(0x27, 50));
    SendWord(dwSmith, 163);
    EXPECT_TRUE(Flag(3, 13));
    EXPECT_TRUE(Flag(3, 1));
    EXPECT_EQ(QuestState(3), 5);
    WithGame([&](SGAMEDATA* ptGame, HUNIT hPlayer)
             { EXPECT_EQ(ITEMSFindPlayerItemByCode(ptGame, hPlayer, kHammer), nullptr) << "delivered"; });

    pClient->Leave();
    SrvPumpNetwork();
    Step(5);
}

// A player credited with the clearing of quest 1 (flags 13 and 1, as the
// last kill leaves them) leaves before the herbwife rewards him. In his next
// game he takes the reward, and the quest stays open for the others there.
TEST_F(A1HostTest, ACreditFromAnEarlierGameDoesNotEndQuestOneInTheNext)
{
    KeepSaves();
    Enter(m_tHost.CreateGame("Cleared"), "Clearer");
    SetFlag(1, 13);
    SetFlag(1, 1);
    Leave();
    ASSERT_EQ(m_vSaves.size(), 1u);

    Enter(m_tHost.CreateGame("Next"), "Clearer", m_vSaves[0]);
    EXPECT_FALSE(Flag(1, 13)) << "the credit was the other game's";
    EXPECT_TRUE(Flag(1, 1));
    EXPECT_TRUE(Flag(1, 15));
    EXPECT_EQ(QuestState(1), 1);
    int32_t nPoints = 0;
    WithGame([&](SGAMEDATA*, HUNIT hPlayer)
             { nPoints = StatsGetUnitBaseStat(hPlayer, STAT_UNSPENT_SKILL_POINTS, 0); });

    uint32_t dwHerbwife = 0;
    ASSERT_TRUE(TalkTo(MONSTER_HERBWIFE, LEVEL_HEARTHOLD, &dwHerbwife));
    Say(dwHerbwife, 76);
    EXPECT_TRUE(Flag(1, 0)) << "rewarded";
    EXPECT_FALSE(Flag(1, 1));
    WithGame([&](SGAMEDATA*, HUNIT hPlayer)
             { EXPECT_EQ(StatsGetUnitBaseStat(hPlayer, STAT_UNSPENT_SKILL_POINTS, 0), nPoints + 1); });
    EXPECT_EQ(QuestState(1), 1) << "not ended for everyone in this game";
    Leave();
}

TEST_F(A1HostTest, AClientFindsTheCageOfLevel38AndFreesTheCaptive)
{
    FixSeed(kSeed);
    std::unique_ptr<katest::ScriptedClient> pClient;
    JoinGame("Act one cage", "Warden", &pClient);

    // Into level 38, then beside the cage in its quest room.
    WithGame([&](SGAMEDATA* ptGame, HUNIT hPlayer)
             { LevelWarpPlayer(ptGame, hPlayer, LEVEL_LANTERN_HALL, 0); });
    Step(25);
    ASSERT_EQ(PlayerLevel(), LEVEL_LANTERN_HALL);
    ASSERT_TRUE(
        WarpIntoQuestRoom(LEVEL_LANTERN_HALL, kCageRoomFirst, kCageRoomLast, kCageInRoom + 6, kCageInRoom))
        << "level 38 has its quest room";

    const uint32_t dwCage = FindUnit(UNIT_OBJECT, OBJECT_WOODEN_CAGE);
    ASSERT_NE(dwCage, 0u) << "the quest room's cage was made with its room";
    ASSERT_TRUE(WalkUpTo(UNIT_OBJECT, dwCage));
    SendUnitCommand(19, UNIT_OBJECT, dwCage);
    Step(40);
    EXPECT_TRUE(Flag(4, 13)) << "the opener is credited";
    EXPECT_TRUE(Flag(4, 1));
    EXPECT_NE(FindUnit(UNIT_MONSTER, MONSTER_BOUND_CAPTIVE), 0u) << "the captive stands beside the cage";
    WithGame(
        [&](SGAMEDATA* ptGame, HUNIT)
        {
            EXPECT_EQ(UnitGetMode(SUnitFindUnit(ptGame, UNIT_OBJECT, dwCage)), OBJECTMODE_SPECIAL1)
                << "the cage is open";
        });

    pClient->Leave();
    SrvPumpNetwork();
    Step(5);
}

// The objects the act's quest rooms hold, met in a game: for each level a
// client comes from town into the level and is put beside its quest room,
// where it finds every class.
TEST_F(A1HostTest, AClientFindsTheQuestObjectsOfTheActsLevelsAndReadsTheTome)
{
    FixSeed(kSeed);
    const struct
    {
        LEVELID eLevelId;
        int32_t nFirstDef;
        int32_t nLastDef;
        int32_t nX;
        int32_t nY;
        std::vector<int32_t> vClasses;
    } atRooms[] = {
        {8, 95, 98, 11, 17, {30}},                        // the scroll stand in the exit room
        {17, 108, 108, 20, 24, {17, 18, 19, 20, 21, 61}}, // the stone circle
        {25, 1095, 1098, 20, 20, {371}},                  // the ward stones
        {20, 1091, 1094, 20, 26, {23}},                   // the tome, read below
    };
    for (const auto& rtRoom : atRooms)
    {
        SCOPED_TRACE(testing::Message() << "level " << rtRoom.eLevelId);
        std::unique_ptr<katest::ScriptedClient> pClient;
        JoinGame("Act one rooms", "Seeker", &pClient);
        WithGame([&](SGAMEDATA* ptGame, HUNIT hPlayer)
                 { LevelWarpPlayer(ptGame, hPlayer, rtRoom.eLevelId, 0); });
        Step(25);
        ASSERT_EQ(PlayerLevel(), rtRoom.eLevelId);
        ASSERT_TRUE(
            WarpIntoQuestRoom(rtRoom.eLevelId, rtRoom.nFirstDef, rtRoom.nLastDef, rtRoom.nX, rtRoom.nY));
        for (const int32_t nClass : rtRoom.vClasses)
        {
            EXPECT_NE(FindUnit(UNIT_OBJECT, nClass), 0u) << "class " << nClass;
        }
        if (rtRoom.eLevelId == 20)
        {
            // Quest 5's tome (entering level 20 opened the quest): reading it
            // opens the book and keeps the client in the game.
            EXPECT_EQ(QuestState(5), 2);
            const uint32_t dwTome = FindUnit(UNIT_OBJECT, OBJECT_WARDEN_TOME);
            ASSERT_TRUE(WalkUpTo(UNIT_OBJECT, dwTome));
            SendUnitCommand(19, UNIT_OBJECT, dwTome);
            Step(10);
            WithGame(
                [&](SGAMEDATA* ptGame, HUNIT) {
                    EXPECT_NE(UnitGetMode(SUnitFindUnit(ptGame, UNIT_OBJECT, dwTome)), OBJECTMODE_NEUTRAL)
                        << "opened";
                });
            EXPECT_EQ(PlayerLevel(), 20);
            EXPECT_EQ(QuestState(5), 2);
        }
        pClient->Leave();
        SrvPumpNetwork();
        Step(5);
    }
}

} // namespace

} // namespace A1HostTestLocal
