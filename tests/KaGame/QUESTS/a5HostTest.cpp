// Quest 34 of act 5 as a client plays it in a host game: it arrives in the
// act's town (whose camp object made the runesmith) having finished quest
// 33, takes the quest from the chronicler, whose talk opens the portal to
// level 121, the monster linked to the quest dies beside the client, and
// the chronicler takes the reward word. And the reward stats of quest 33 on
// the entry into an expansion game.
#include <gtest/gtest.h>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/Level.h"
#include "KaGame/QUESTS/QuestsInternal.h"
#include "KaGame/PLAYER/PlrSaveInternal.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "Platform/Palu/Palu.h"
#include "tests/KaGame/QUESTS/QuestHostFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace A5HostTestLocal
{

namespace
{

constexpr uint32_t CLIENT = 27;
constexpr int32_t kLinkedClass = 2; // an enabled monster; the test links it
constexpr int32_t kSeed = 5401;

class A5HostTest : public katest::QuestHostFixture
{
protected:
    A5HostTest() : QuestHostFixture(CLIENT) {}

    // A unit of the class placed beside the player (the town map does not
    // place the chronicler: the quest brings him back near its anchor).
    uint32_t SpawnBeside(int32_t nClass, int32_t nQuest)
    {
        uint32_t dwId = 0;
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT hPlayer)
            {
                const HUNIT hUnit = QUESTSSpawnMonsterNear(
                    ptGame, UnitGetPosX(hPlayer) + 4, UnitGetPosY(hPlayer), UnitGetRoom(hPlayer), 0, nClass);
                if (hUnit != nullptr && nQuest > 0)
                {
                    QUESTSAttachUnitToQuest(ptGame, hUnit, nQuest);
                }
                dwId = hUnit != nullptr ? UnitGetId(hUnit) : 0;
            });
        return dwId;
    }
    int32_t Portals()
    {
        int32_t nCount = 0;
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT)
            {
                for (int32_t nList = 0; nList < GAME_UNIT_BUCKETS; ++nList)
                {
                    for (HUNIT hUnit = ptGame->ptUnitLists[UNIT_OBJECT][nList]; hUnit != nullptr;
                         hUnit = SUnitGetNextUnit(hUnit))
                    {
                        nCount += UnitGetClass(hUnit) == OBJECT_LASTING_PORTAL ? 1 : 0;
                    }
                }
            });
        return nCount;
    }
};

TEST_F(A5HostTest, AClientTakesQuestThirtyFourFromTheTalkToTheKill)
{
    FixSeed(kSeed);
    const uint16_t wGameId = m_tHost.CreateGame("Summit");
    Enter(wGameId, "Climber");
    ASSERT_TRUE(WarpTo(LEVEL_FROSTHOLD)) << "arrived in the fifth act";
    // The town's camp made the runesmith.
    EXPECT_NE(FindUnit(UNIT_MONSTER, MONSTER_RUNESMITH, LEVEL_FROSTHOLD), 0u);
    SetFlag(37, 0);
    WithGame([&](SGAMEDATA* ptGame, HUNIT) { QUESTSGetQuestInfo(ptGame, QUESTID_A5_PORTAL)->bState = 1; });

    const uint32_t dwChronicler = SpawnBeside(MONSTER_CHRONICLER, 0);
    ASSERT_TRUE(TalkTo(dwChronicler));
    const int32_t nPortals = Portals();
    Say(dwChronicler, 20137);
    EXPECT_EQ(QuestState(34), 2);
    EXPECT_GT(Portals(), nPortals) << "the portal to level 121 beside the chronicler";

    // The linked monster dies beside the player.
    const uint32_t dwMonster = SpawnBeside(kLinkedClass, 34);
    ASSERT_NE(dwMonster, 0u);
    WithGame([&](SGAMEDATA* ptGame, HUNIT hPlayer)
             { QUESTSMonsterKilled(ptGame, SUnitFindUnit(ptGame, UNIT_MONSTER, dwMonster), hPlayer); });
    EXPECT_EQ(QuestState(34), 4);
    EXPECT_TRUE(Flag(QUESTINDEX_A5_PORTAL, 1));
    EXPECT_TRUE(Flag(QUESTINDEX_A5_PORTAL, 13));

    ASSERT_TRUE(TalkTo(dwChronicler));
    Say(dwChronicler, 20148);
    EXPECT_TRUE(Flag(QUESTINDEX_A5_PORTAL, 4));
    EXPECT_EQ(QuestState(34), 5);
    Leave();
}

// The reward stats come with the entry into an expansion game; using the
// reward item afterwards replaces them instead of adding to them.
TEST_F(A5HostTest, EnteringAnExpansionGameAppliesTheRewardStatsOnce)
{
    KeepSaves();
    Enter(m_tHost.CreateGame("Before"), "Veteran");
    WithGame(
        [&](SGAMEDATA*, HUNIT hPlayer)
        {
            for (const int32_t nDifficulty : {0, 1})
            {
                QuestRecordSetFlag(UnitGetPlayerInfo(hPlayer)->ptQuestRecord[nDifficulty], 37, 7);
            }
        });
    Leave();
    ASSERT_EQ(m_vSaves.size(), 1u);
    katest::Bytes vSave = m_vSaves[0];
    PlrSavePut(vSave.data(), SAVE_STATUS_FIELD,
               PlrSaveGet(vSave.data(), SAVE_STATUS_FIELD) | SAVESTATUS_EXPANSION);
    PlrSavePut(vSave.data(), SAVE_CHECKSUM_FIELD, 0);
    PlrSavePut(vSave.data(), SAVE_CHECKSUM_FIELD,
               PaluComputeChecksum(vSave.data(), static_cast<uint32_t>(vSave.size())));

    Enter(m_tHost.CreateGame("After", GAMEFLAG_REQUIRED | GAMEFLAG_EXPANSION), "Veteran", vSave);
    const auto fnResistance = [&]
    {
        int32_t nValue = -1;
        WithGame([&](SGAMEDATA*, HUNIT hPlayer) { nValue = StatsGetUnitStat(hPlayer, STAT_FIRE_RESIST, 0); });
        return nValue;
    };
    EXPECT_EQ(fnResistance(), 20);
    WithGame([&](SGAMEDATA* ptGame, HUNIT hPlayer) { A5Q3ApplyRewardStats(ptGame, hPlayer); });
    EXPECT_EQ(fnResistance(), 20) << "the item's use replaces, not adds";
    Leave();
}

} // namespace

} // namespace A5HostTestLocal
