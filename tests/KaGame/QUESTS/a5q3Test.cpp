// Quest 33 of act 5: the healer's thawing item (one at a time), the town
// moves, the prison freeing the prisoner after two timer runs (retried when
// the spawn fails), the reward stats (one list, values replaced), the
// chronicler's class item by tier, the closing by levels 121 to 124.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "tests/KaGame/QUESTS/Act5Fixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace A5q3TestLocal
{

namespace
{

constexpr uint32_t kThaw = KaCode("ice ");
constexpr std::array<int32_t, 4> kRewardStats = {39, 41, 43, 45};

bool Has(const std::vector<uint16_t>& vIds, uint16_t wId)
{
    return std::find(vIds.begin(), vIds.end(), wId) != vIds.end();
}

class A5Q3Test : public katest::Act5Fixture
{
protected:
    A5Q3Test() : Act5Fixture({LEVEL_FROSTHOLD, LEVEL_FROST_CAVES}) {}

    HUNIT Prison()
    {
        const HUNIT hPrison = Place(UNIT_OBJECT, OBJECT_OAK_DOOR, RoomOf(LEVEL_FROST_CAVES));
        SOBJECTINITPARAM tInit = InitRequest(hPrison);
        A5Q3ObjInitFunc74(&tInit);
        return hPrison;
    }
    int32_t Operate(HUNIT hObject, HUNIT hPlayer)
    {
        SOBJECTPARAM tParam = OperateRequest(hObject, hPlayer);
        return A5Q3ObjOperateFunc67(&tParam);
    }
};

TEST_F(A5Q3Test, TheHealerGivesOneThawingItemWhileNoneIsCarried)
{
    SQUESTINFO* pQuest = Quest(QUESTID_A5_PRISONER);
    const HUNIT hHealer = TownNpc(MONSTER_MOUNTAIN_HEALER);
    const HUNIT hFirst = Act5Player();
    const HUNIT hSecond = Act5Player();
    pQuest->bState = 4;
    EXPECT_TRUE(Has(Offered(hFirst, hHealer), 20127));
    Say(hFirst, hHealer, 20127);
    EXPECT_EQ(Items(kThaw).size(), 1u);
    EXPECT_EQ(pQuest->bStatus, 4);
    EXPECT_FALSE(Has(Offered(hSecond, hHealer), 20127)) << "one is carried";
    Word(hSecond, hHealer, 20127);
    EXPECT_EQ(Items(kThaw).size(), 1u);
}

TEST_F(A5Q3Test, ThePrisonFreesThePrisonerAfterTwoRunsAndTheTownMoves)
{
    SQUESTINFO* pQuest = Quest(QUESTID_A5_PRISONER);
    // The peddler stands at his object until the players advance.
    const HUNIT hPeddlerSpot = Place(UNIT_OBJECT, OBJECT_OAK_DOOR, RoomOf(LEVEL_FROSTHOLD));
    SOBJECTINITPARAM tSpot = InitRequest(hPeddlerSpot);
    A5Q3ObjInitFunc68(&tSpot);
    ASSERT_EQ(Monsters(MONSTER_PEDDLER).size(), 1u);
    const HUNIT hPeddler = Monsters(MONSTER_PEDDLER).front();
    const HUNIT hPlayer = Act5Player(LEVEL_FROST_CAVES);
    const HUNIT hOther = Act5Player(LEVEL_FROSTHOLD);
    ChangeLevel(hPlayer, LEVEL_ICEFLOE_ROAD, LEVEL_FROST_CAVES);
    EXPECT_EQ(pQuest->bState, 3);
    EXPECT_EQ(UnitGetMode(hPeddler), MONMODE_DEAD) << "the peddler died";

    // Without the item the prison only speaks.
    const HUNIT hPrison = Prison();
    EXPECT_EQ(pQuest->bStatus, 2) << "the prison announces itself";
    pQuest->bStatus = 1;
    Operate(hPrison, hPlayer);
    EXPECT_EQ(pQuest->bStatus, 3);
    EXPECT_FALSE(Flag(hPlayer, QUESTINDEX_A5_PRISONER, 1));

    GiveItem(hPlayer, "ice");
    Operate(hPrison, hPlayer);
    EXPECT_TRUE(Items(kThaw).empty());
    EXPECT_EQ(pQuest->bState, 5);
    EXPECT_TRUE(Flag(hPlayer, QUESTINDEX_A5_PRISONER, 1));
    EXPECT_TRUE(Flag(hPlayer, QUESTINDEX_A5_PRISONER, 13));
    EXPECT_TRUE(Flag(hOther, QUESTINDEX_A5_PRISONER, 14));
    EXPECT_FALSE(A5Q3NpcMustWait(m_ptGame));
    RunTimers(2);
    EXPECT_EQ(UnitGetMode(hPrison), OBJECTMODE_OPENED) << "first run: the prison opens";
    EXPECT_TRUE(Monsters(MONSTER_CHAINED_PRISONER).empty());
    RunTimers(2);
    ASSERT_EQ(Monsters(MONSTER_CHAINED_PRISONER).size(), 1u) << "second run: the prisoner stands";
    EXPECT_EQ(UnitGetRoom(hPrison), nullptr);
    EXPECT_EQ(Quest(QUESTID_A5_PORTAL)->bState, 1) << "the chain passed on";

    // The prisoner's exit opens where he stood and he leaves through it.
    const HUNIT hPrisoner = Monsters(MONSTER_CHAINED_PRISONER).front();
    A5Q3NpcExitStart(m_ptGame, hPrisoner);
    EXPECT_TRUE(A5Q3NpcOpenExit(m_ptGame, hPrisoner));
    SUNITPOINT tExit{};
    EXPECT_TRUE(A5Q3NpcGetExitPoint(m_ptGame, hPrisoner, &tExit));
    EXPECT_EQ(tExit.nX, UnitGetPosX(hPrisoner));
    A5Q3NpcExitDone(m_ptGame, hPrisoner);
    EXPECT_TRUE(A5Q3NpcGetExitPoint(m_ptGame, hPrisoner, &tExit));

    // A second operate with the item changes nothing.
    GiveItem(hPlayer, "ice");
    Operate(hPrison, hPlayer);
    EXPECT_EQ(Items(kThaw).size(), 1u);
}

TEST_F(A5Q3Test, AFailedReleaseSpawnIsTriedAgainAtTheNextRun)
{
    const HUNIT hPlayer = Act5Player(LEVEL_FROST_CAVES);
    const HUNIT hPrison = Prison();
    GiveItem(hPlayer, "ice");
    Operate(hPrison, hPlayer);
    RunTimers(2);
    // No monster row for the prisoner for one run: the spawn fails.
    const int32_t nRows = sgtDataTables.nMonsterStats;
    sgtDataTables.nMonsterStats = MONSTER_CHAINED_PRISONER;
    RunTimers(2);
    sgtDataTables.nMonsterStats = nRows;
    EXPECT_TRUE(Monsters(MONSTER_CHAINED_PRISONER).empty());
    RunTimers(2);
    EXPECT_EQ(Monsters(MONSTER_CHAINED_PRISONER).size(), 1u) << "retried";
}

// An exit point no room holds walks off by (3, 3) per try; after 16 tries
// the prisoner's own place serves.
TEST_F(A5Q3Test, ThePrisonersExitFallsBackToHisPlaceAfterSixteenTries)
{
    const HUNIT hPlayer = Act5Player(LEVEL_FROST_CAVES);
    const HUNIT hPrison = Prison();
    const HUNIT hPrisoner = Place(UNIT_MONSTER, MONSTER_CHAINED_PRISONER, RoomOf(LEVEL_FROST_CAVES));
    EXPECT_FALSE(A5Q3NpcOpenExit(m_ptGame, hPrisoner)) << "he waits while frozen";
    EXPECT_TRUE(A5Q3NpcMustWait(m_ptGame));
    GiveItem(hPlayer, "ice");
    Operate(hPrison, hPlayer);
    const int32_t nX = UnitGetPosX(hPrisoner);
    const int32_t nY = UnitGetPosY(hPrisoner);
    MoveTo(hPrisoner, nX + 5000, nY + 5000);
    A5Q3NpcExitStart(m_ptGame, hPrisoner);
    MoveTo(hPrisoner, nX, nY);
    for (int32_t nTry = 1; nTry < 16; ++nTry)
    {
        EXPECT_FALSE(A5Q3NpcOpenExit(m_ptGame, hPrisoner)) << nTry;
    }
    EXPECT_TRUE(A5Q3NpcOpenExit(m_ptGame, hPrisoner));
    SUNITPOINT tExit{};
    ASSERT_TRUE(A5Q3NpcGetExitPoint(m_ptGame, hPrisoner, &tExit));
    EXPECT_EQ(tExit.nX, nX);
    EXPECT_EQ(tExit.nY, nY);
}

// The prisoner's exit think: while he may not go the open-exit hook fails
// and he stays at stage 1, retrying; once it opens, the stage rises each
// think while he walks, and at stage 8 he is gone through it.
TEST_F(A5Q3Test, ThePrisonerRetriesHisExitThenLeavesByTheEighthStage)
{
    const HUNIT hPlayer = Act5Player(LEVEL_FROST_CAVES);
    const HUNIT hPrison = Prison();
    const HUNIT hPrisoner = Place(UNIT_MONSTER, MONSTER_CHAINED_PRISONER, RoomOf(LEVEL_FROST_CAVES));
    const int32_t nX = UnitGetPosX(hPrisoner);
    const int32_t nY = UnitGetPosY(hPrisoner);
    ThinkNow(hPrisoner);
    SAICOMMAND* ptExit = AIFindCommand(hPrisoner, 3, 0);
    ASSERT_NE(ptExit, nullptr);
    EXPECT_EQ(ptExit->anArgs[0], nX + 3);
    EXPECT_EQ(ptExit->anArgs[2], 1);
    // He stands 10 from where the exit will open, on his own walk point.
    MoveTo(hPrisoner, nX + 10, nY);
    ptExit->anArgs[0] = nX + 10;
    ptExit->anArgs[1] = nY;
    for (int32_t nThink = 0; nThink < 3; ++nThink)
    {
        ThinkNow(hPrisoner);
        EXPECT_EQ(ptExit->anArgs[2], 1) << "the exit does not open yet";
        EXPECT_EQ(ptExit->anArgs[3], 1);
    }
    GiveItem(hPlayer, "ice");
    Operate(hPrison, hPlayer);
    for (int32_t nStage = 3; nStage < 8; ++nStage)
    {
        ThinkNow(hPrisoner);
        EXPECT_EQ(ptExit->anArgs[2], nStage);
        EXPECT_EQ(UnitGetMode(hPrisoner), MONMODE_WALK);
        UnitSetMode(hPrisoner, MONMODE_NEUTRAL);
    }
    EXPECT_FALSE(A5Q3NpcMustWait(m_ptGame));
    ThinkNow(hPrisoner);
    EXPECT_EQ(UnitGetMode(hPrisoner), MONMODE_DEAD) << "gone through the exit";
    EXPECT_EQ(StatsGetUnitStat(hPrisoner, STAT_LIFE, 0), 0);
}

TEST_F(A5Q3Test, TheRewardStatsAreOneListWhoseValuesAreReplaced)
{
    const HUNIT hPlayer = Act5Player();
    A5Q3ApplyRewardStats(m_ptGame, hPlayer);
    EXPECT_EQ(StatsGetUnitStat(hPlayer, STAT_FIRE_RESIST, 0), 0);
    SetFlagOf(hPlayer, 0, QUESTINDEX_A5_PRISONER, 7);
    SetFlagOf(hPlayer, 1, QUESTINDEX_A5_PRISONER, 7);
    // Entering the game, then using the item.
    A5Q3ApplyRewardStats(m_ptGame, hPlayer);
    A5Q3ApplyRewardStats(m_ptGame, hPlayer);
    for (const int32_t nStat : kRewardStats)
    {
        EXPECT_EQ(StatsGetUnitStat(hPlayer, nStat, 0), 20) << nStat;
    }
    SetFlagOf(hPlayer, 2, QUESTINDEX_A5_PRISONER, 7);
    A5Q3ApplyRewardStats(m_ptGame, hPlayer);
    EXPECT_EQ(StatsGetUnitStat(hPlayer, STAT_POISON_RESIST, 0), 30);
}

// The chronicler's item: tier 1 on difficulty 1 in a game of type 3 for a
// level-20 player, tier 0 on difficulty 0.
TEST_F(A5Q3Test, TheClassItemComesFromTheTierOfTheDifficulty)
{
    struct Case
    {
        uint8_t bDifficulty;
        uint8_t bGameType;
        char cTier; // the fourth letter of the Ranger's codes of the tier
    };
    for (const Case& tCase : {Case{1, 3, '1'}, Case{0, 3, '0'}, Case{1, 0, '0'}})
    {
        SetDifficulty(tCase.bDifficulty);
        SetGameType(tCase.bGameType);
        RemakeQuests();
        const HUNIT hChronicler = TownNpc(MONSTER_CHRONICLER);
        const HUNIT hPlayer = Act5Player();
        SetLevel(hPlayer, 20);
        SetFlag(hPlayer, QUESTINDEX_A5_PRISONER, 1);
        SetFlag(hPlayer, QUESTINDEX_A5_PRISONER, 13);
        EXPECT_TRUE(Marked(hPlayer, hChronicler));
        Say(hPlayer, hChronicler, 20136);
        EXPECT_TRUE(Flag(hPlayer, QUESTINDEX_A5_PRISONER, 9));
        HUNIT hGiven = nullptr;
        for (HUNIT hItem = INVENTORYGetFirstItem(hPlayer->ptInventory); hItem != nullptr;
             hItem = INVENTORYGetNextItem(hItem))
        {
            hGiven = hItem;
        }
        ASSERT_NE(hGiven, nullptr);
        const uint32_t dwCode = ITEMSGetCode(hGiven);
        const char cThird = static_cast<char>((dwCode >> 16) & 0xFF);
        const bool bTier1 = (cThird >= '6' && cThird <= '9') || cThird == 'a';
        EXPECT_EQ(bTier1, tCase.cTier == '1') << int{tCase.bDifficulty} << " " << int{tCase.bGameType};
    }
}

TEST_F(A5Q3Test, ReachingLevel123BeforeThePrisonOpensClosesTheQuest)
{
    SQUESTINFO* pQuest = Quest(QUESTID_A5_PRISONER);
    const HUNIT hPlayer = Act5Player();
    pQuest->bState = 3;
    ChangeLevel(hPlayer, LEVEL_SUMMIT_HALLS_LEVEL_3, LEVEL_ETERNAL_GATE);
    EXPECT_EQ(pQuest->bState, 6);
    EXPECT_TRUE(Flag(hPlayer, QUESTINDEX_A5_PRISONER, 14));
    EXPECT_FALSE(A5Q3NpcMustWait(m_ptGame));
}

} // namespace

} // namespace A5q3TestLocal
