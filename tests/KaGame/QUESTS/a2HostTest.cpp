// Quest 8 of act 2 as a client plays it in a host game: it travels to act 2,
// takes the quest from the field physician, the monster linked to the quest
// dies beside it, the book drops, and the physician rewards it once.
#include <gtest/gtest.h>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/PLAYER/PlrSaveInternal.h"
#include "KaGame/QUESTS/QuestsInternal.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "Platform/Palu/Palu.h"
#include "tests/KaGame/QUESTS/QuestHostFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace A2HostTestLocal
{

namespace
{

constexpr uint32_t CLIENT = 24;
constexpr int kItemTable = 3; // the game's unit lists: items
constexpr int32_t kSeed = 4242;

class A2HostTest : public katest::QuestHostFixture
{
protected:
    A2HostTest() : QuestHostFixture(CLIENT) {}

    void EndTalk(uint32_t dwNpc)
    {
        SendUnitCommand(48, UNIT_MONSTER, dwNpc);
        Step(2);
    }
    void WarpToLevel(LEVELID eLevelId)
    {
        WithGame([&](SGAMEDATA* ptGame, HUNIT hPlayer) { LevelWarpPlayer(ptGame, hPlayer, eLevelId, 0); });
        Step(25);
        ASSERT_EQ(PlayerLevel(), eLevelId);
    }
    // Puts the player at a subtile of a preset level, counted from the
    // level's corner.
    bool WarpToLevelPoint(LEVELID eLevelId, int32_t nX, int32_t nY)
    {
        bool bWarped = false;
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT hPlayer)
            {
                SDRLGLEVEL* ptLevel =
                    DrlgGetLevel(DungeonGetActDrlg(ptGame->ptAct[DrlgGetActNum(eLevelId)]), eLevelId);
                const int32_t nAtX = ptLevel->tTileRect.nX * 5 + nX;
                const int32_t nAtY = ptLevel->tTileRect.nY * 5 + nY;
                for (SDRLGROOM* ptRoom = ptLevel->ptRoomFirst; ptRoom != nullptr && !bWarped;
                     ptRoom = ptRoom->ptNextRoom)
                {
                    const SDRLGRECT& rtRect = ptRoom->tTileRect;
                    if (nAtX >= rtRect.nX * 5 && nAtX < (rtRect.nX + rtRect.nWidth) * 5 &&
                        nAtY >= rtRect.nY * 5 && nAtY < (rtRect.nY + rtRect.nHeight) * 5)
                    {
                        bWarped = SUnitWarpUnit(ptGame, hPlayer, DrlgEnsureActiveRoom(ptRoom), nAtX, nAtY, 0,
                                                1) != 0;
                    }
                }
            });
        Step(25);
        return bWarped;
    }
    int32_t Books()
    {
        int32_t nBooks = 0;
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT)
            {
                for (int32_t nList = 0; nList < GAME_UNIT_BUCKETS; ++nList)
                {
                    for (HUNIT hUnit = ptGame->ptUnitLists[kItemTable][nList]; hUnit != nullptr;
                         hUnit = SUnitGetNextUnit(hUnit))
                    {
                        nBooks += ITEMSGetCode(hUnit) == KaCode("ass ") ? 1 : 0;
                    }
                }
            });
        return nBooks;
    }
};

TEST_F(A2HostTest, AClientTakesQuestEightFromTheTalkToTheReward)
{
    const uint16_t wGameId = m_tHost.CreateGame("Sewers");
    Enter(wGameId, "Seeker");
    ASSERT_EQ(PlayerLevel(), 1);
    uint32_t dwNpc = 0;
    ASSERT_TRUE(TalkTo(MONSTER_VILLAGE_ELDER, LEVEL_HEARTHOLD, &dwNpc));
    SetFlag(6, 0);
    ASSERT_TRUE(TravelWith(dwNpc, LEVEL_SANDREACH));

    ASSERT_TRUE(TalkTo(MONSTER_FIELD_PHYSICIAN, LEVEL_SANDREACH, &dwNpc))
        << "the act-2 town places the field physician";
    SendWord(dwNpc, 304);
    EndTalk(dwNpc);
    EXPECT_EQ(QuestState(8), 2);
    EXPECT_TRUE(Flag(QUESTINDEX_A2_BOOK, 2));

    // The linked monster (its class links it) dies beside the player.
    WithGame(
        [&](SGAMEDATA* ptGame, HUNIT hPlayer)
        {
            const HUNIT hMonster =
                QUESTSSpawnMonsterNear(ptGame, UnitGetPosX(hPlayer) + 3, UnitGetPosY(hPlayer),
                                       UnitGetRoom(hPlayer), 0, MONSTER_SEWER_HIEROPHANT);
            ASSERT_NE(hMonster, nullptr);
            QUESTSMonsterKilled(ptGame, hMonster, hPlayer);
        });
    EXPECT_EQ(QuestState(8), 4);
    EXPECT_TRUE(Flag(QUESTINDEX_A2_BOOK, 13));
    EXPECT_TRUE(Flag(QUESTINDEX_A2_BOOK, 1));
    EXPECT_EQ(Books(), 1);

    ASSERT_TRUE(TalkTo(MONSTER_FIELD_PHYSICIAN, LEVEL_SANDREACH, &dwNpc));
    SendWord(dwNpc, 334);
    EndTalk(dwNpc);
    EXPECT_TRUE(Flag(QUESTINDEX_A2_BOOK, 0));
    EXPECT_FALSE(Flag(QUESTINDEX_A2_BOOK, 1));
    EXPECT_EQ(QuestState(8), 5);
    ASSERT_TRUE(TalkTo(MONSTER_FIELD_PHYSICIAN, LEVEL_SANDREACH, &dwNpc));
    SendWord(dwNpc, 334);
    EndTalk(dwNpc);
    EXPECT_EQ(Books(), 1) << "nothing more";
}

// The act's quest objects as a game builds them from the bundled maps, met
// where their quests need them; the client opens quest 10's chest, takes
// quest 13's way into level 73 and operates quest 11's end object.
TEST_F(A2HostTest, TheActsQuestObjectsStandWhereTheirQuestsNeedThem)
{
    FixSeed(kSeed);
    const uint16_t wGameId = m_tHost.CreateGame("Tombs");
    Enter(wGameId, "Seeker");
    uint32_t dwNpc = 0;
    ASSERT_TRUE(TalkTo(MONSTER_VILLAGE_ELDER, LEVEL_HEARTHOLD, &dwNpc));
    SetFlag(6, 0);
    ASSERT_TRUE(TravelWith(dwNpc, LEVEL_SANDREACH));

    // The town: the caravan guide from quest 11's early spot, the two
    // characters who give hints, and by the east wall the passage that the
    // marker makes, with the passage guide.
    EXPECT_NE(FindUnit(UNIT_OBJECT, OBJECT_MAGE_EARLY_SPOT, LEVEL_SANDREACH), 0u);
    EXPECT_NE(FindUnit(UNIT_MONSTER, MONSTER_CARAVAN_GUIDE, LEVEL_SANDREACH), 0u)
        << "the early spot calls up the caravan guide";
    EXPECT_NE(FindUnit(UNIT_MONSTER, MONSTER_DESERT_WANDERER, LEVEL_SANDREACH), 0u);
    EXPECT_NE(FindUnit(UNIT_MONSTER, MONSTER_PALACE_SCRIBE, LEVEL_SANDREACH), 0u);
    ASSERT_TRUE(WarpToLevelPoint(40, 280, 195));
    EXPECT_NE(FindUnit(UNIT_OBJECT, OBJECT_PASSAGE_MARKER, LEVEL_SANDREACH), 0u);
    EXPECT_NE(FindUnit(UNIT_OBJECT, OBJECT_PASSAGE, LEVEL_SANDREACH), 0u)
        << "the passage, made beside its marker";
    EXPECT_NE(FindUnit(UNIT_MONSTER, MONSTER_PASSAGE_GUIDE, LEVEL_SANDREACH), 0u)
        << "the passage guide at his post";

    // Level 57: quest 10's chest; its set-up starts the special cycle, and
    // opening it ends the quest.
    WarpToLevel(57);
    ASSERT_TRUE(WarpIntoQuestRoom(LEVEL_MANSE_HALLS, 476, 479, 20, 20));
    const uint32_t dwChest = FindUnit(UNIT_OBJECT, OBJECT_SAND_CHEST, LEVEL_MANSE_HALLS);
    ASSERT_NE(dwChest, 0u);
    EXPECT_EQ(QuestState(10), 3) << "the chest's set-up";
    ASSERT_TRUE(WalkUpTo(UNIT_OBJECT, dwChest));
    SendUnitCommand(19, UNIT_OBJECT, dwChest);
    Step(10);
    EXPECT_EQ(QuestState(10), 4) << "opened";
    EXPECT_EQ(PlayerLevel(), 57);

    // The tombs: the chosen one holds quest 13's socket, the way marker and
    // the chamber; a false one the sign the tomb presets give it.
    LEVELID eChosen = LEVEL_ID_NONE;
    WithGame([&](SGAMEDATA* ptGame, HUNIT) { eChosen = DungeonGetChosenTombLevel(ptGame->ptAct[1]); });
    ASSERT_GE(eChosen, 66);
    ASSERT_LE(eChosen, 72);
    WarpToLevel(eChosen);
    ASSERT_TRUE(WarpIntoQuestRoom(eChosen, 460, 463, 20, 30));
    for (const int32_t nClass : {152, 358, 359})
    {
        EXPECT_NE(FindUnit(UNIT_OBJECT, nClass, eChosen), 0u) << "class " << nClass;
    }
    // The staff placed in the socket (as the exchange places it): after the
    // delay of its missile row (10 quest ticks of 20 frames) the way stands
    // beside the marker and takes the client into level 73.
    const uint32_t dwSocket = FindUnit(UNIT_OBJECT, OBJECT_STAFF_SOCKET, eChosen);
    WithGame([&](SGAMEDATA* ptGame, HUNIT hPlayer)
             { A2Q6QuestItemPlaced(ptGame, hPlayer, SUnitFindUnit(ptGame, UNIT_OBJECT, dwSocket)); });
    Step(180);
    EXPECT_EQ(FindUnit(UNIT_OBJECT, OBJECT_CHAMBER_WAY, eChosen), 0u) << "not before its delay";
    Step(60);
    const uint32_t dwWay = FindUnit(UNIT_OBJECT, OBJECT_CHAMBER_WAY, eChosen);
    ASSERT_NE(dwWay, 0u);
    ASSERT_TRUE(WalkUpTo(UNIT_OBJECT, dwWay));
    SendUnitCommand(19, UNIT_OBJECT, dwWay);
    Step(25);
    EXPECT_EQ(PlayerLevel(), 73) << "the way leads into level 73";

    const LEVELID eFalse = eChosen == 66 ? 67 : 66;
    WarpToLevel(eFalse);
    ASSERT_TRUE(WarpIntoQuestRoom(eFalse, 1119, 1122, 20, 30));
    constexpr int32_t kSigns[] = {313, 312, 308, 310, 311, 309, 307}; // by tomb level - 66
    int32_t nSigns = 0;
    for (const int32_t nClass : kSigns)
    {
        const bool bFound = FindUnit(UNIT_OBJECT, nClass, eFalse) != 0;
        nSigns += bFound ? 1 : 0;
        EXPECT_FALSE(bFound && nClass == kSigns[eChosen - 66]) << "never the chosen tomb's sign";
    }
    EXPECT_EQ(nSigns, 1) << "one sign of the false tombs' classes";
    EXPECT_EQ(FindUnit(UNIT_OBJECT, 582, eFalse), 0u);

    // Level 73: the monster linked to quest 13, the servant and his portal;
    // level 74: quest 11's end object (operated below), the warp to level 54
    // and the monster linked to quest 12.
    WarpToLevel(73);
    ASSERT_TRUE(WarpIntoQuestRoom(LEVEL_CROWNLESS_CRYPT_5, 1123, 1126, 15, 15));
    EXPECT_NE(FindUnit(UNIT_OBJECT, OBJECT_SERVANT_PORTAL, LEVEL_CROWNLESS_CRYPT_5), 0u);
    EXPECT_NE(FindUnit(UNIT_MONSTER, MONSTER_WAR_BULL, LEVEL_CROWNLESS_CRYPT_5), 0u);
    EXPECT_NE(FindUnit(UNIT_MONSTER, MONSTER_TOMB_SERVANT, LEVEL_CROWNLESS_CRYPT_5), 0u);
    WarpToLevel(74);
    ASSERT_TRUE(WarpIntoQuestRoom(LEVEL_HOLLOW_THRONE, 1127, 1130, 15, 15));
    EXPECT_NE(FindUnit(UNIT_OBJECT, OBJECT_LEVEL_WARP, LEVEL_HOLLOW_THRONE), 0u);
    EXPECT_NE(FindUnit(UNIT_MONSTER, MONSTER_TOMB_KEEPER, LEVEL_HOLLOW_THRONE), 0u);
    const uint32_t dwAltar = FindUnit(UNIT_OBJECT, OBJECT_END_ALTAR, LEVEL_HOLLOW_THRONE);
    ASSERT_NE(dwAltar, 0u);
    ASSERT_TRUE(WalkUpTo(UNIT_OBJECT, dwAltar));
    SendUnitCommand(19, UNIT_OBJECT, dwAltar);
    Step(10);
    EXPECT_EQ(QuestState(11), 5) << "the end object completes quest 11";
    EXPECT_EQ(PlayerLevel(), 74);

    // The warp of level 74 opens at the first touch and takes the client to
    // level 54, where its partner stands.
    const uint32_t dwWarp = FindUnit(UNIT_OBJECT, OBJECT_LEVEL_WARP, LEVEL_HOLLOW_THRONE);
    ASSERT_TRUE(WalkUpTo(UNIT_OBJECT, dwWarp));
    SendUnitCommand(19, UNIT_OBJECT, dwWarp);
    Step(40);
    SendUnitCommand(19, UNIT_OBJECT, dwWarp);
    Step(25);
    EXPECT_EQ(PlayerLevel(), 54);
    EXPECT_NE(FindUnit(UNIT_OBJECT, OBJECT_LEVEL_WARP, LEVEL_SANDWORM_BURROW), 0u);
}

} // namespace

} // namespace A2HostTestLocal
