// The objects and monsters of the act-5 quests as a client meets them in a
// host game: the bundled levels place them (the game makes them with their
// rooms), and the quests run through them: the bosses of quests 31 and 34
// stand in their levels, a jailer's death frees the captives of his pen, the
// prison opened with the thaw item lets the prisoner out, the ritual stone's
// word calls up the altars' superuniques (the won ritual's door leads on through
// its warp to level 128, and only the won ritual lets the client back to level
// 118), the summit herald frees the way to the last level, and the summit
// gate then takes the client there, where the last boss waits.
#include <gtest/gtest.h>

#include <vector>

#include "KaCommon/DATATBLS/MonTables.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/Level.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/QUESTS/QuestsInternal.h"
#include "KaGame/QUESTS/QuestsScriptsInternal.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "tests/KaGame/QUESTS/QuestHostFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace A5PlaceHostTestLocal
{

namespace
{

constexpr uint32_t CLIENT = 28;
constexpr int32_t kSeed = 5403;
constexpr uint32_t kNoNpc = 0xFFFFFFFF; // a word answering an object's text

class A5PlaceHostTest : public katest::QuestHostFixture
{
protected:
    A5PlaceHostTest() : QuestHostFixture(CLIENT) {}

    // A new character in a new game, brought to the act's town.
    void EnterActFive(const char* pszGame)
    {
        FixSeed(kSeed);
        Enter(m_tHost.CreateGame(pszGame), "Climber");
        ASSERT_TRUE(WarpTo(LEVEL_FROSTHOLD)) << "arrived in the fifth act";
    }

    // The monsters of the class within the distance of the unit.
    int32_t CountNear(int32_t nClass, int32_t eType, uint32_t dwId, int32_t nDistance)
    {
        int32_t nCount = 0;
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT)
            {
                HUNIT hCentre = SUnitFindUnit(ptGame, eType, dwId);
                for (int32_t nList = 0; hCentre != nullptr && nList < GAME_UNIT_BUCKETS; ++nList)
                {
                    for (HUNIT hUnit = ptGame->ptUnitLists[UNIT_MONSTER][nList]; hUnit != nullptr;
                         hUnit = SUnitGetNextUnit(hUnit))
                    {
                        nCount += UnitGetClass(hUnit) == nClass && UnitGetRoom(hUnit) != nullptr &&
                                          UnitGetDistance(hCentre, hUnit) <= nDistance
                                      ? 1
                                      : 0;
                    }
                }
            });
        return nCount;
    }

    // Walks up to the object and operates it.
    void Operate(uint32_t dwObject, int nFrames)
    {
        ASSERT_TRUE(WalkUpTo(UNIT_OBJECT, dwObject));
        SendUnitCommand(19, UNIT_OBJECT, dwObject);
        Step(nFrames);
    }

    // The monster dies at the player's hand, as the quests learn of it.
    void Kill(int32_t eType, uint32_t dwId)
    {
        WithGame([&](SGAMEDATA* ptGame, HUNIT hPlayer)
                 { QUESTSMonsterKilled(ptGame, SUnitFindUnit(ptGame, eType, dwId), hPlayer); });
    }

    // Kills every monster of the level but the herald in its two forms, as
    // the player would; the herald waits while its wave stands.
    void KillAllBut(LEVELID eLevelId, int32_t nClass1, int32_t nClass2)
    {
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT hPlayer)
            {
                std::vector<HUNIT> vDoomed;
                for (int32_t nList = 0; nList < GAME_UNIT_BUCKETS; ++nList)
                {
                    for (HUNIT hUnit = ptGame->ptUnitLists[UNIT_MONSTER][nList]; hUnit != nullptr;
                         hUnit = SUnitGetNextUnit(hUnit))
                    {
                        if (UnitGetClass(hUnit) != nClass1 && UnitGetClass(hUnit) != nClass2 &&
                            !SUnitIsDead(hUnit) && UnitGetRoom(hUnit) != nullptr &&
                            DungeonGetRoomLevelId(UnitGetRoom(hUnit)) == eLevelId)
                        {
                            vDoomed.push_back(hUnit);
                        }
                    }
                }
                for (HUNIT hUnit : vDoomed)
                {
                    SUnitDmgKillUnit(ptGame, hUnit, hPlayer, 0);
                }
            });
    }

    // The warp tile of the player's level nearest to him (0: none).
    uint32_t NearestWarpTile()
    {
        uint32_t dwId = 0;
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT hPlayer)
            {
                int32_t nBest = INT32_MAX;
                for (HUNIT hTile = ptGame->ptWarpTileList; hTile != nullptr; hTile = SUnitGetNextUnit(hTile))
                {
                    if (UnitGetRoom(hTile) != nullptr && UnitGetRoom(hPlayer) != nullptr &&
                        DungeonGetRoomLevelId(UnitGetRoom(hTile)) ==
                            DungeonGetRoomLevelId(UnitGetRoom(hPlayer)) &&
                        UnitGetDistance(hPlayer, hTile) < nBest)
                    {
                        nBest = UnitGetDistance(hPlayer, hTile);
                        dwId = UnitGetId(hTile);
                    }
                }
            });
        return dwId;
    }

    int32_t ObjectMode(uint32_t dwObject)
    {
        int32_t nMode = -1;
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT)
            {
                if (HUNIT hObject = SUnitFindUnit(ptGame, UNIT_OBJECT, dwObject))
                {
                    nMode = UnitGetMode(hObject);
                }
            });
        return nMode;
    }
};

TEST_F(A5PlaceHostTest, EveryQuestObjectOfTheActsLevelsIsMadeInItsLevel)
{
    const int32_t nSuperUnique42 = DataTablesGetCombinedMonsterIndex(MONPRESET_SUPERUNIQUE, 42);
    const struct
    {
        LEVELID eLevelId;
        int32_t eType;
        int32_t nClass;
        const char* pszWhat;
    } atPlaces[] = {
        {LEVEL_SCARRED_PASS, UNIT_MONSTER, nSuperUnique42, "the superunique of the runesmith's hunt"},
        {LEVEL_WHITECAP_HEIGHTS, UNIT_OBJECT, OBJECT_CAPTIVE_PEN, "a captive pen"},
        {LEVEL_WHITECAP_HEIGHTS, UNIT_MONSTER, MONSTER_STOCKADE_JAILER, "its jailer"},
        {LEVEL_FROST_CAVES_LEVEL_2, UNIT_OBJECT, OBJECT_PRISON, "the prison"},
        {LEVEL_SUMMIT_HALLS, UNIT_OBJECT, OBJECT_ALTAR_NORTH, "the north altar"},
        {LEVEL_SUMMIT_HALLS, UNIT_OBJECT, OBJECT_ALTAR_WEST, "the west altar"},
        {LEVEL_SUMMIT_HALLS, UNIT_OBJECT, OBJECT_ALTAR_EAST, "the east altar"},
        {LEVEL_SUMMIT_HALLS, UNIT_OBJECT, OBJECT_RITUAL_STONE, "the ritual stone"},
        {LEVEL_SUMMIT_HALLS, UNIT_OBJECT, OBJECT_HOLD_BANNER, "the banner"},
        {LEVEL_SUMMIT_HALLS, UNIT_OBJECT, OBJECT_RITUAL_DOOR, "the ritual door"},
        {LEVEL_SUMMIT_HALLS, UNIT_OBJECT, OBJECT_RITUAL_PASSAGE, "the ritual passage"},
        {LEVEL_SUMMIT_HALLS_LEVEL_2, UNIT_OBJECT, OBJECT_BOSS_MARK, "the boss mark"},
        {LEVEL_LOST_PASS, UNIT_OBJECT, OBJECT_SUMMIT_GATE, "the summit gate"},
        {LEVEL_LOST_PASS, UNIT_OBJECT, OBJECT_WAY_MARK, "the way mark"},
        {LEVEL_SHROUDED_HALL, UNIT_OBJECT, OBJECT_THRONE_A, "the throne"},
        {LEVEL_SHROUDED_HALL, UNIT_OBJECT, OBJECT_THRONE_WARP, "the final warp"},
        {LEVEL_SHROUDED_HALL, UNIT_OBJECT, OBJECT_ZOO_MARK, "the zoo mark"},
        {LEVEL_SHROUDED_HALL, UNIT_OBJECT, OBJECT_SUMMIT_GATE, "the gate back"},
        {LEVEL_SHROUDED_HALL, UNIT_MONSTER, MONSTER_HORDE_CALLER, "the last boss"},
    };
    EnterActFive("Summit places");
    for (const auto& rtPlace : atPlaces)
    {
        SCOPED_TRACE(testing::Message() << "level " << rtPlace.eLevelId << ", " << rtPlace.pszWhat);
        if (PlayerLevel() != rtPlace.eLevelId)
        {
            ASSERT_TRUE(WarpTo(rtPlace.eLevelId));
        }
        ASSERT_TRUE(WarpBeside(rtPlace.eLevelId, rtPlace.eType, rtPlace.nClass));
        const uint32_t dwId = rtPlace.nClass == nSuperUnique42
                                  ? FindSuperUnique(SUPERUNIQUE_WARDEN_42, rtPlace.eLevelId)
                                  : FindUnit(rtPlace.eType, rtPlace.nClass, rtPlace.eLevelId);
        EXPECT_NE(dwId, 0u) << "made with its room";
    }
    Leave();
}

// The bosses of quests 31 and 34 stand where the levels put them: the
// superunique of level 110's column, and the one the boss mark of level 121
// calls up once the town has moved (entering level 121 closes quest 33 and
// moves it). Their deaths credit the client.
TEST_F(A5PlaceHostTest, TheBossesOfQuestsThirtyOneAndThirtyFourStandInTheirLevels)
{
    EnterActFive("Summit bosses");
    ASSERT_TRUE(WarpTo(LEVEL_SCARRED_PASS));
    const int32_t nSuperUnique42 = DataTablesGetCombinedMonsterIndex(MONPRESET_SUPERUNIQUE, 42);
    ASSERT_TRUE(WarpBeside(LEVEL_SCARRED_PASS, UNIT_MONSTER, nSuperUnique42, 6));
    const uint32_t dwHunted = FindSuperUnique(SUPERUNIQUE_WARDEN_42, LEVEL_SCARRED_PASS);
    ASSERT_NE(dwHunted, 0u);
    Kill(UNIT_MONSTER, dwHunted);
    EXPECT_TRUE(Flag(35, 13)) << "quest 31: the client beside the kill took part";
    EXPECT_TRUE(Flag(35, 1));

    SetFlag(37, 0);
    ASSERT_TRUE(WarpTo(LEVEL_SUMMIT_HALLS_LEVEL_2));
    EXPECT_EQ(QuestState(33), 6) << "closed by reaching level 121";
    ASSERT_TRUE(WarpBeside(LEVEL_SUMMIT_HALLS_LEVEL_2, UNIT_OBJECT, OBJECT_BOSS_MARK));
    const uint32_t dwBoss = FindSuperUnique(SUPERUNIQUE_WARDEN_60, LEVEL_SUMMIT_HALLS_LEVEL_2);
    ASSERT_NE(dwBoss, 0u) << "the boss mark called up its superunique";
    Kill(UNIT_MONSTER, dwBoss);
    EXPECT_EQ(QuestState(34), 4);
    EXPECT_TRUE(Flag(38, 1)) << "quest 34: credited";
    Leave();
}

// Quest 32: the pen made its group of five captives when its room came; the
// death of the jailer beside it frees all five, once.
TEST_F(A5PlaceHostTest, AJailersDeathFreesTheCaptivesOfThePenBesideHim)
{
    EnterActFive("Summit pens");
    ASSERT_TRUE(WarpTo(LEVEL_WHITECAP_HEIGHTS));
    ASSERT_TRUE(WarpBeside(LEVEL_WHITECAP_HEIGHTS, UNIT_OBJECT, OBJECT_CAPTIVE_PEN, 10, 3));
    const uint32_t dwPen = FindUnit(UNIT_OBJECT, OBJECT_CAPTIVE_PEN, LEVEL_WHITECAP_HEIGHTS);
    ASSERT_NE(dwPen, 0u);
    EXPECT_EQ(CountNear(534, UNIT_OBJECT, dwPen, 10), 5) << "the pen's group";
    EXPECT_GE(QuestState(32), 2) << "the group made advanced the quest";

    int32_t nRemaining = 0;
    WithGame([&](SGAMEDATA* ptGame, HUNIT)
             { nRemaining = A5Q2CountRemaining(QUESTSGetQuestInfo(ptGame, QUESTID_A5_CAPTIVES)); });
    uint32_t dwJailer = 0;
    WithGame(
        [&](SGAMEDATA* ptGame, HUNIT hPlayer)
        {
            HUNIT hPen = SUnitFindUnit(ptGame, UNIT_OBJECT, dwPen);
            for (int32_t nList = 0; nList < GAME_UNIT_BUCKETS; ++nList)
            {
                for (HUNIT hUnit = ptGame->ptUnitLists[UNIT_MONSTER][nList]; hUnit != nullptr;
                     hUnit = SUnitGetNextUnit(hUnit))
                {
                    if (UnitGetClass(hUnit) == 434 && UnitGetDistance(hPen, hUnit) <= 10)
                    {
                        dwJailer = UnitGetId(hUnit);
                    }
                }
            }
            ASSERT_NE(dwJailer, 0u) << "the jailer stands beside his pen";
            HUNIT hJailer = SUnitFindUnit(ptGame, UNIT_MONSTER, dwJailer);
            QUESTSMonsterKilled(ptGame, hJailer, hPlayer);
            QUESTSMonsterKilled(ptGame, hJailer, hPlayer);
            EXPECT_EQ(A5Q2CountRemaining(QUESTSGetQuestInfo(ptGame, QUESTID_A5_CAPTIVES)), nRemaining - 5)
                << "five freed, each once";
        });
    Leave();
}

// Quest 32 as the captives play it: when their jailer lies dead near the
// client, the group's way out opens beside him and the five captives walk
// out through it and are gone, and the quest counts the group as freed.
TEST_F(A5PlaceHostTest, CaptivesWalkOutThroughTheWayThatTheirJailersDeathOpens)
{
    EnterActFive("Summit walkout");
    ASSERT_TRUE(WarpTo(LEVEL_WHITECAP_HEIGHTS));
    ASSERT_TRUE(WarpBeside(LEVEL_WHITECAP_HEIGHTS, UNIT_OBJECT, OBJECT_CAPTIVE_PEN, 10, 3));
    const uint32_t dwPen = FindUnit(UNIT_OBJECT, OBJECT_CAPTIVE_PEN, LEVEL_WHITECAP_HEIGHTS);
    ASSERT_NE(dwPen, 0u);
    ASSERT_EQ(CountNear(534, UNIT_OBJECT, dwPen, 10), 5);
    WithGame(
        [&](SGAMEDATA* ptGame, HUNIT hPlayer)
        {
            HUNIT hPen = SUnitFindUnit(ptGame, UNIT_OBJECT, dwPen);
            HUNIT hJailer = nullptr;
            for (int32_t nList = 0; nList < GAME_UNIT_BUCKETS; ++nList)
            {
                for (HUNIT hUnit = ptGame->ptUnitLists[UNIT_MONSTER][nList]; hUnit != nullptr;
                     hUnit = SUnitGetNextUnit(hUnit))
                {
                    if (UnitGetClass(hUnit) == 434 && UnitGetDistance(hPen, hUnit) <= 10)
                    {
                        hJailer = hUnit;
                    }
                }
            }
            ASSERT_NE(hJailer, nullptr);
            SUnitDmgKillUnit(ptGame, hJailer, hPlayer, 0);
        });
    int32_t nLeft = 5;
    for (int32_t nStep = 0; nStep < 60 && nLeft > 0; ++nStep)
    {
        Step(10);
        nLeft = CountNear(534, UNIT_OBJECT, dwPen, 40);
    }
    EXPECT_EQ(nLeft, 0) << "every captive walked out";
    EXPECT_NE(FindUnit(UNIT_OBJECT, OBJECT_WAY_OUT, LEVEL_WHITECAP_HEIGHTS), 0u)
        << "the group's way out stands";
    Leave();
}

// Quest 33: the client carrying the thaw item opens the prison of level 114;
// two runs of the release timer later the prisoner stands there.
TEST_F(A5PlaceHostTest, TheThawItemOpensThePrisonOfLevel114AndThePrisonerComesOut)
{
    EnterActFive("Summit prison");
    ASSERT_TRUE(WarpTo(LEVEL_FROST_CAVES_LEVEL_2));
    ASSERT_TRUE(WarpBeside(LEVEL_FROST_CAVES_LEVEL_2, UNIT_OBJECT, OBJECT_PRISON));
    const uint32_t dwPrison = FindUnit(UNIT_OBJECT, OBJECT_PRISON, LEVEL_FROST_CAVES_LEVEL_2);
    ASSERT_NE(dwPrison, 0u);
    WithGame([&](SGAMEDATA* ptGame, HUNIT hPlayer)
             { ASSERT_NE(QUESTSCreateItemForPlayer(ptGame, hPlayer, KaCode("ice "), 0, 2, 1), nullptr); });
    Operate(dwPrison, 100);
    EXPECT_EQ(ObjectMode(dwPrison), 2) << "the prison opened";
    EXPECT_TRUE(Flag(37, 1)) << "the opener is credited";
    EXPECT_EQ(QuestState(33), 5);
    EXPECT_NE(FindUnit(UNIT_MONSTER, MONSTER_CHAINED_PRISONER, LEVEL_FROST_CAVES_LEVEL_2), 0u)
        << "the prisoner is out";
    EXPECT_EQ(PlayerLevel(), 114) << "the client stays in the game";
    Leave();
}

// Quest 35: operating the ritual stone shows its word; the client's answer
// starts the ritual, each of the room's three altars calls up its
// superunique, and their deaths win it; the ritual door then leads on.
TEST_F(A5PlaceHostTest, TheRitualStonesWordCallsUpTheSuperuniquesOfTheThreeAltars)
{
    EnterActFive("Summit ritual");
    ASSERT_TRUE(WarpTo(LEVEL_SUMMIT_HALLS));
    ASSERT_TRUE(WarpBeside(LEVEL_SUMMIT_HALLS, UNIT_OBJECT, OBJECT_RITUAL_STONE));
    const uint32_t dwStone = FindUnit(UNIT_OBJECT, OBJECT_RITUAL_STONE, LEVEL_SUMMIT_HALLS);
    ASSERT_NE(dwStone, 0u);
    Operate(dwStone, 5);
    EXPECT_EQ(ObjectMode(dwStone), 1);
    SendWord(kNoNpc, 20002);
    Step(60);
    for (const int32_t nRow : {SUPERUNIQUE_WARDEN_43, SUPERUNIQUE_WARDEN_44, SUPERUNIQUE_WARDEN_45})
    {
        EXPECT_NE(FindSuperUnique(nRow, LEVEL_SUMMIT_HALLS), 0u) << "superunique " << nRow;
    }
    EXPECT_EQ(ObjectMode(FindUnit(UNIT_OBJECT, OBJECT_ALTAR_NORTH, LEVEL_SUMMIT_HALLS)), 4)
        << "the altar called its monster";

    // Their three deaths win the ritual: its mark stands, and the last quest starts.
    for (const int32_t nRow : {SUPERUNIQUE_WARDEN_43, SUPERUNIQUE_WARDEN_44, SUPERUNIQUE_WARDEN_45})
    {
        Kill(UNIT_MONSTER, FindSuperUnique(nRow, LEVEL_SUMMIT_HALLS));
    }
    EXPECT_EQ(QuestState(35), 5);
    EXPECT_NE(FindUnit(UNIT_OBJECT, OBJECT_RITUAL_WIN, LEVEL_SUMMIT_HALLS), 0u) << "the win's mark";
    EXPECT_EQ(QuestState(36), 2);

    // The won ritual's door opens, and then takes the client through its
    // room's warp, on to the level beside.
    ASSERT_TRUE(WarpBeside(LEVEL_SUMMIT_HALLS, UNIT_OBJECT, OBJECT_RITUAL_DOOR));
    const uint32_t dwDoor = FindUnit(UNIT_OBJECT, OBJECT_RITUAL_DOOR, LEVEL_SUMMIT_HALLS);
    Operate(dwDoor, 25);
    EXPECT_EQ(ObjectMode(dwDoor), 0) << "opened";
    EXPECT_EQ(PlayerLevel(), 120);
    Operate(dwDoor, 25);
    EXPECT_EQ(PlayerLevel(), 128) << "through the ritual door";
    Leave();
}

// The way back from the ritual level to level 118 (its entrance's warp tile)
// holds while the ritual is not won, and takes the client once it is.
TEST_F(A5PlaceHostTest, TheWayBackToLevel118HoldsUntilTheRitualIsWon)
{
    EnterActFive("Summit way back");
    ASSERT_TRUE(WarpTo(LEVEL_SUMMIT_HALLS));
    const uint32_t dwTile = NearestWarpTile();
    ASSERT_NE(dwTile, 0u) << "he arrived by the entrance's tile";
    const auto fnPass = [&]
    {
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT hPlayer)
            {
                HUNIT hTile = SUnitFindUnit(ptGame, UNIT_TILE, dwTile);
                ASSERT_NE(hTile, nullptr);
                SUnitWarpUnit(ptGame, hPlayer, UnitGetRoom(hTile), UnitGetPosX(hTile) + 2, UnitGetPosY(hTile),
                              0, 1);
            });
        Step(5);
        SendUnitCommand(19, UNIT_TILE, dwTile);
        Step(25);
        return PlayerLevel();
    };
    EXPECT_EQ(fnPass(), 120) << "held before the win";

    ASSERT_TRUE(WarpBeside(LEVEL_SUMMIT_HALLS, UNIT_OBJECT, OBJECT_RITUAL_STONE));
    Operate(FindUnit(UNIT_OBJECT, OBJECT_RITUAL_STONE, LEVEL_SUMMIT_HALLS), 5);
    SendWord(kNoNpc, 20002);
    Step(60);
    for (const int32_t nRow : {SUPERUNIQUE_WARDEN_43, SUPERUNIQUE_WARDEN_44, SUPERUNIQUE_WARDEN_45})
    {
        const uint32_t dwWarden = FindSuperUnique(nRow, LEVEL_SUMMIT_HALLS);
        ASSERT_NE(dwWarden, 0u) << "superunique " << nRow;
        KillAtHand(dwWarden);
    }
    ASSERT_EQ(QuestState(35), 5) << "won";
    EXPECT_EQ(fnPass(), 118) << "the way back is free";
    Leave();
}

// Quest 36: the summit gate of level 131 refuses until the way is free, then
// takes the client to level 132, whose gate takes him back.
TEST_F(A5PlaceHostTest, TheSummitGateTakesTheClientToTheLastLevelOnceTheWayIsFree)
{
    EnterActFive("Summit gate");
    ASSERT_TRUE(WarpTo(LEVEL_LOST_PASS));
    ASSERT_TRUE(WarpBeside(LEVEL_LOST_PASS, UNIT_OBJECT, OBJECT_SUMMIT_GATE));
    const uint32_t dwGate = FindUnit(UNIT_OBJECT, OBJECT_SUMMIT_GATE, LEVEL_LOST_PASS);
    ASSERT_NE(dwGate, 0u);
    Operate(dwGate, 20);
    EXPECT_EQ(PlayerLevel(), 131) << "the way is not free yet";

    // The monster of the way mark reports the way free (its AI's hook).
    WithGame([&](SGAMEDATA* ptGame, HUNIT) { A5Q6AiRaiseStatus(ptGame); });
    Operate(dwGate, 20);
    ASSERT_EQ(PlayerLevel(), 132);

    ASSERT_TRUE(WarpBeside(LEVEL_SHROUDED_HALL, UNIT_OBJECT, OBJECT_SUMMIT_GATE));
    const uint32_t dwBoss = FindUnit(UNIT_MONSTER, MONSTER_HORDE_CALLER, LEVEL_SHROUDED_HALL);
    ASSERT_NE(dwBoss, 0u) << "the last boss waits in the throne room";
    Kill(UNIT_MONSTER, dwBoss);
    EXPECT_EQ(QuestState(36), 5);
    EXPECT_TRUE(Flag(40, 0)) << "the client in level 132 is credited";
    Operate(FindUnit(UNIT_OBJECT, OBJECT_SUMMIT_GATE, LEVEL_SHROUDED_HALL), 20);
    EXPECT_EQ(PlayerLevel(), 131) << "back through the gate";
    Leave();
}

// Quest 36 in a real game: the summit herald by the way mark calls its five
// waves (a superunique warden with its minions each), which the player kills;
// it then takes its last form and walks into the mark; that reports the way
// free, and the summit gate then takes the client to level 132.
TEST_F(A5PlaceHostTest, TheSummitHeraldFreesTheWayAfterItsWaves)
{
    constexpr int kWaves = 5;
    EnterActFive("Summit herald");
    ASSERT_TRUE(WarpTo(LEVEL_LOST_PASS));
    ASSERT_TRUE(WarpBeside(LEVEL_LOST_PASS, UNIT_OBJECT, OBJECT_SUMMIT_GATE));
    ASSERT_NE(FindUnit(UNIT_MONSTER, MONSTER_SUMMIT_HERALD, LEVEL_LOST_PASS), 0u)
        << "the herald stands by the way mark";
    int nChangedAt = -1; // the second the herald took its last form
    bool bGone = false;
    bool bWaveCame[kWaves] = {};
    for (int nSecond = 0; nSecond < 200 && !bGone; ++nSecond)
    {
        Step(25);
        for (int nWave = 0; nWave < kWaves; ++nWave)
        {
            bWaveCame[nWave] =
                bWaveCame[nWave] || FindSuperUnique(SUPERUNIQUE_WARDEN_61 + nWave, LEVEL_LOST_PASS) != 0;
        }
        KillAllBut(131, MONSTER_SUMMIT_HERALD, MONSTER_HERALD_SHADE);
        nChangedAt = nChangedAt < 0 && FindUnit(UNIT_MONSTER, MONSTER_HERALD_SHADE, LEVEL_LOST_PASS) != 0
                         ? nSecond
                         : nChangedAt;
        bGone = nChangedAt >= 0 && FindUnit(UNIT_MONSTER, MONSTER_HERALD_SHADE, LEVEL_LOST_PASS) == 0;
    }
    for (int nWave = 0; nWave < kWaves; ++nWave)
    {
        EXPECT_TRUE(bWaveCame[nWave]) << "wave " << nWave << " came";
    }
    // Each of the five waves is announced, waited for (10 s) and called (4 s).
    EXPECT_GE(nChangedAt, 60) << "the waves done, the herald took its last form";
    ASSERT_TRUE(bGone) << "and walked into the way mark";
    EXPECT_EQ(FindUnit(UNIT_MONSTER, MONSTER_SUMMIT_HERALD, LEVEL_LOST_PASS), 0u);
    Operate(FindUnit(UNIT_OBJECT, OBJECT_SUMMIT_GATE, LEVEL_LOST_PASS), 20);
    EXPECT_EQ(PlayerLevel(), 132) << "the way is free";
    Leave();
}

} // namespace

} // namespace A5PlaceHostTestLocal
