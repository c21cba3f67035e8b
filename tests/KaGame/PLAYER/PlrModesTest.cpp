// Player modes: which mode may follow which, walks and runs in and out of
// town, knockbacks, starts the tables ask for that do not exist, the stamina
// running costs and the ring of recent positions.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/Logging/Logging.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/SrvMonitor.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/PLAYER/PlrModesInternal.h"
#include "KaGame/UNIT/ServerUnitFixture.h"
#include "Platform/Win32/Win32.h"
#include "support/ItemUnits.h"
#include "support/TestSupport.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace PlrModesTestLocal
{

namespace
{

// Distance of the test walks along x. It must not be 0: a walk to the player's own spot stands
// instead of walking. A walk this long must also end within the 100 frames the loops below allow.
constexpr int32_t kWalkDistance = 6;

// A game of three rooms on one level, players with a skill list, and the
// log file "kalog.txt" in a scratch folder.
class PlrModesFixture : public katest::ServerUnitFixture
{
protected:
    explicit PlrModesFixture(int32_t nLevel) : ServerUnitFixture(3, 1, nLevel) {}

    void SetUp() override
    {
        // The order matters. The old folder is kept before the change, and the log is switched on
        // only once the process is in the scratch folder, because LogLines reads kalog.txt from
        // there.
        m_tPrevious = std::filesystem::current_path();
        std::filesystem::current_path(m_tFolder.Path());
        LogEnable(1);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse. The members are destroyed after TearDown, so the process has
        // already left the scratch folder when m_tFolder goes away.
        LogEnable(0);
        std::filesystem::current_path(m_tPrevious);
    }

    // Gives a placed player of the class with a skill list from the game's pool, so that
    // SkillsAddSkill has somewhere to put a skill. Tests rely on the player being in PMODE_NEUTRAL
    // on return. Tests that loop over cases mostly call this once per case, so that modes, states
    // and events of one case do not reach the next.
    HUNIT Standing(int32_t nClass = 0)
    {
        HUNIT hPlayer = Place(UNIT_PLAYER, nClass);
        if (hPlayer->ptSkillList == nullptr)
        {
            hPlayer->ptSkillList = SkillsAllocList(m_ptGame->hMemPool);
        }
        return hPlayer;
    }
    // Allocates on the first call for a player and hands back the same inventory afterwards, so it
    // can be called again without losing items already placed.
    SINVENTORY* GiveInventory(HUNIT hPlayer)
    {
        if (hPlayer->ptInventory == nullptr)
        {
            hPlayer->ptInventory = INVENTORYAlloc(m_ptGame->hMemPool, hPlayer);
        }
        return hPlayer->ptInventory;
    }
    // The goal is worked out from where the player stands at the time of the call, so a second
    // call aims further on once the player has moved. Unlike Request it passes 0 as the last
    // argument.
    void WalkAhead(HUNIT hPlayer, int32_t eMode)
    {
        StartModeXY(m_ptGame, hPlayer, nullptr, eMode, UnitGetPosX(hPlayer) + kWalkDistance,
                    UnitGetPosY(hPlayer), 0);
    }
    // Follows the ptGameListNext chain of each missile bucket and counts missiles of every class.
    // A caller that wants the missiles of one action has to compare the count before and after it.
    int32_t MissileCount() const
    {
        int32_t nCount = 0;
        for (SUNIT* ptBucket : m_ptGame->ptUnitLists[UNITKIND_MISSILE])
        {
            for (SUNIT* ptUnit = ptBucket; ptUnit != nullptr; ptUnit = ptUnit->ptGameListNext)
            {
                ++nCount;
            }
        }
        return nCount;
    }
    // The frame number goes up before the events are processed, so an event set for frame N is
    // handled by the call that brings dwFrame to N. The loop in
    // ASkillModeRunsItsSkillAndEndsStanding counts on this.
    void RunFrame()
    {
        ++m_ptGame->dwFrame;
        EventProcessEvents(m_ptGame);
    }
    // Counts occurrences of the text, not lines: a line that held it twice would count as two. The
    // file is read afresh on each call, so a test can follow the count as it goes.
    size_t LogLines(const std::string& sText) const
    {
        const std::string sLog = m_tFolder.Read("kalog.txt");
        size_t nCount = 0;
        for (size_t nAt = sLog.find(sText); nAt != std::string::npos; nAt = sLog.find(sText, nAt + 1))
        {
            ++nCount;
        }
        return nCount;
    }

    katest::ScratchDir m_tFolder;
    // The working folder belongs to the whole process, so it has to be put back for the tests that
    // run afterwards.
    std::filesystem::path m_tPrevious;
};

// Runs in the field, where a walk keeps PMODE_WALK and standing is PMODE_NEUTRAL. In town the same
// requests end in PMODE_TOWNWALK and PMODE_TOWNNEUTRAL, and the modes expected below would not
// match.
class PlrModesTest : public PlrModesFixture
{
protected:
    PlrModesTest() : PlrModesFixture(LEVEL_THORNFIELD) {}
};

// Requests eMode and answers the mode the player is in afterwards. Death
// is aimed at the player itself; every other mode at a point ahead. The
// skill's own checks are skipped, so only the rules on leaving a mode count.
int32_t Request(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t eMode)
{
    // Death has no start toward a point, and standing, hit and dead have none toward a unit. A
    // request sent the wrong way would change nothing and look like a refusal.
    if (eMode == PMODE_DEATH)
    {
        StartModeID(ptGame, hPlayer, nullptr, eMode, UNIT_PLAYER, UnitGetId(hPlayer), 1);
    }
    else
    {
        StartModeXY(ptGame, hPlayer, nullptr, eMode, UnitGetPosX(hPlayer) + kWalkDistance,
                    UnitGetPosY(hPlayer), 1);
    }
    // A refused request leaves the old mode in place, so the answer tells refusal from success
    // only when eMode differs from the mode the player was in.
    return hPlayer->nMode;
}

// Puts a player straight into a mode, arranges the one condition the case is about and asks for
// another mode. A refusal shows as the old mode being kept.
TEST_F(PlrModesTest, LeavingAMode)
{
    enum class Setup
    {
        CursorItem,
        Plain,
        EndPlus5,
        EndPlus6,
        Class0,
        Class1,
        SeqInput,
        NoSeqInput,
    };
    struct Case
    {
        const char* szWhat;
        int32_t eCurrent;
        Setup eSetup;
        int32_t eRequest;
        bool bAllowed;
    };
    // Cases come in pairs around a limit. For mode 7 with its end on frame 40, frame 45 still lets
    // a walk start and frame 46 does not, while a hit gets through even at 46. For mode 13 the
    // class decides, and for mode 18 the skill row's nSeqInput.
    const Case tCases[] = {
        {"cursor item, walk", PMODE_NEUTRAL, Setup::CursorItem, PMODE_WALK, false},
        {"cursor item, dying", PMODE_NEUTRAL, Setup::CursorItem, PMODE_DEATH, true},
        {"cursor item, dead", PMODE_NEUTRAL, Setup::CursorItem, PMODE_DEAD, true},
        {"mode 9, walk", PMODE_BLOCK, Setup::Plain, PMODE_WALK, false},
        {"mode 9, standing", PMODE_BLOCK, Setup::Plain, PMODE_NEUTRAL, true},
        {"mode 9, dead", PMODE_BLOCK, Setup::Plain, PMODE_DEAD, true},
        {"mode 7 at its end + 5, walk", 7, Setup::EndPlus5, PMODE_WALK, true},
        {"mode 7 at its end + 6, walk", 7, Setup::EndPlus6, PMODE_WALK, false},
        {"mode 7 at its end + 6, hit", 7, Setup::EndPlus6, PMODE_GETHIT, true},
        {"mode 13, class 0, walk", 13, Setup::Class0, PMODE_WALK, false},
        {"mode 13, class 1, walk", 13, Setup::Class1, PMODE_WALK, true},
        {"mode 18, seqinput set, walk", PMODE_SEQUENCE, Setup::SeqInput, PMODE_WALK, true},
        {"mode 18, seqinput 0, walk", PMODE_SEQUENCE, Setup::NoSeqInput, PMODE_WALK, false},
    };
    constexpr uint32_t dwEnd = 40;
    // This is the shared table row, not a copy. The value read here is written back after the
    // loop, so that later tests see the row unchanged.
    SSKILLSTATS& tSkillRow = sgtDataTables.ptSkillStats[SKILL_PLAIN_BLOW];
    const uint8_t nSeqInput = tSkillRow.nSeqInput;
    for (const Case& tCase : tCases)
    {
        SCOPED_TRACE(tCase.szWhat);
        // Reset for each case, because the EndPlus cases leave the frame at 45 or 46. Their end
        // event for frame 40 has to be added while that frame still lies ahead.
        m_ptGame->dwFrame = 30;
        HUNIT hPlayer = Standing(tCase.eSetup == Setup::Class1 ? 1 : 0);
        HUNIT hCursor = nullptr;
        switch (tCase.eSetup)
        {
        case Setup::CursorItem:
            hCursor = katest::NewItem(m_ptGame->hMemPool, "hax");
            INVENTORYSetCursorItem(GiveInventory(hPlayer), hCursor);
            break;
        case Setup::EndPlus5:
        case Setup::EndPlus6:
            EventAddUnitEvent(m_ptGame, hPlayer, UNIT_EVENT_MODE_END, dwEnd, 0, 0);
            // Only the frame number is moved. No events are processed, so the end event stays
            // queued and its frame can be compared with the current one: 40 + 5 = 45 or 40 + 6 =
            // 46.
            m_ptGame->dwFrame = dwEnd + (tCase.eSetup == Setup::EndPlus5 ? 5 : 6);
            break;
        case Setup::SeqInput:
        case Setup::NoSeqInput:
            tSkillRow.nSeqInput = tCase.eSetup == Setup::SeqInput ? 1 : 0;
            // The seqinput rule is read from the row of the skill in use, so the skill has to be
            // set as the used one for these two cases.
            UnitSetUsedSkill(hPlayer, SkillsAddSkill(hPlayer, SKILL_PLAIN_BLOW));
            break;
        default:
            break;
        }
        // Written directly, so that no start function runs for the current mode and disturbs the
        // setup above.
        hPlayer->nMode = tCase.eCurrent;
        const int32_t eAfter = Request(m_ptGame, hPlayer, tCase.eRequest);
        EXPECT_EQ(eAfter, tCase.bAllowed ? tCase.eRequest : tCase.eCurrent);
        if (hCursor != nullptr)
        {
            // The inventory exists here, since hCursor is set only in the case that also called
            // GiveInventory.
            INVENTORYSetCursorItem(hPlayer->ptInventory, nullptr);
        }
    }
    tSkillRow.nSeqInput = nSeqInput;
}

// Walks and runs by place: {level, own spot, run with stamina, run without}.
class PlrModesMoveTest : public PlrModesFixture, public testing::WithParamInterface<int32_t>
{
protected:
    PlrModesMoveTest() : PlrModesFixture(GetParam()) {}
};

// The four steps build on each other with one player: each request starts from the mode the
// previous one left.
TEST_P(PlrModesMoveTest, WalksAndRunsTakeTheModeOfThePlace)
{
    const bool bTown = GetParam() == LEVEL_HEARTHOLD;
    HUNIT hPlayer = Standing();
    hPlayer->nMode = PMODE_SKILL2; // a skill mode that any walk may leave
    StartModeXY(m_ptGame, hPlayer, nullptr, PMODE_WALK, UnitGetPosX(hPlayer), UnitGetPosY(hPlayer), 0);
    EXPECT_EQ(hPlayer->nMode, bTown ? PMODE_TOWNNEUTRAL : PMODE_NEUTRAL) << "a walk to the own spot stands";

    WalkAhead(hPlayer, PMODE_WALK);
    EXPECT_EQ(hPlayer->nMode, bTown ? PMODE_TOWNWALK : PMODE_WALK);

    // The raw value is 10 << 8 = 2560. Running has no town mode of its own, so PMODE_RUN is
    // expected on both levels.
    StatsSetUnitStat(hPlayer, STAT_STAMINA, 10 << 8, 0);
    WalkAhead(hPlayer, PMODE_RUN);
    EXPECT_EQ(hPlayer->nMode, PMODE_RUN) << "running with stamina";

    // The player is still running at this point. No frame is processed, so the change to a walk
    // comes from the new request and not from the drain of a frame.
    StatsSetUnitStat(hPlayer, STAT_STAMINA, 0, 0);
    WalkAhead(hPlayer, PMODE_RUN);
    EXPECT_EQ(hPlayer->nMode, bTown ? PMODE_TOWNWALK : PMODE_WALK) << "running without stamina walks";
}

// The generator names the two instances Town and Field. Test names must be unique and may hold
// only letters, digits and underscores, so a new level here needs a name of its own.
INSTANTIATE_TEST_SUITE_P(TownAndField, PlrModesMoveTest, testing::Values(LEVEL_HEARTHOLD, LEVEL_THORNFIELD),
                         [](const testing::TestParamInfo<int32_t>& tInfo)
                         { return tInfo.param == LEVEL_HEARTHOLD ? "Town" : "Field"; });

TEST_F(PlrModesTest, AWalkEndsStanding)
{
    HUNIT hPlayer = Standing();
    WalkAhead(hPlayer, PMODE_WALK);
    ASSERT_EQ(hPlayer->nMode, PMODE_WALK);
    // Worked out after the start but before the first frame, while the player is still on the
    // starting spot, so it is the same goal WalkAhead asked for.
    const int32_t nTargetX = UnitGetPosX(hPlayer) + kWalkDistance;
    // The cap of 100 frames turns a walk that does not end into a failed check instead of a test
    // that hangs.
    for (int32_t nFrame = 0; nFrame < 100 && hPlayer->nMode == PMODE_WALK; ++nFrame)
    {
        RunFrame();
    }
    EXPECT_EQ(hPlayer->nMode, PMODE_NEUTRAL);
    EXPECT_NEAR(UnitGetPosX(hPlayer), nTargetX, 1);
}

// A walking player in state 13 fires the missile of the skill its state's
// list names, on the frames its path moves it.
TEST_F(PlrModesTest, AWalkInStateThirteenFiresTheStatesMissile)
{
    // Read from the skill's row, so the test follows the table. A negative number would name no
    // missile class, and the count below would then fail for a reason unrelated to walking.
    const int32_t nMissile = DataTablesGetSkillStats(SKILL_CRACKLE_STREAM)->nSrvMissileA;
    ASSERT_GE(nMissile, 0);
    HUNIT hPlayer = Standing();
    // The list carries the state's number together with the skill and level to fire. Attaching it
    // and switching the state on are two separate steps, and both are done before the walk starts.
    SSTATLIST* ptList = StatsAllocList(m_ptGame->hMemPool, 0, 0, UNIT_PLAYER, UnitGetId(hPlayer));
    StatsSetListState(ptList, STATE_STATEMISSILE);
    StatsSetListStat(ptList, STAT_STATE_SKILL_ID, SKILL_CRACKLE_STREAM, 0);
    StatsSetListStat(ptList, STAT_STATE_SKILL_LEVEL, 2, 0);
    StatsAttachList(hPlayer, ptList, 1);
    StatsSetState(hPlayer, STATE_STATEMISSILE, 1);
    WalkAhead(hPlayer, PMODE_WALK);
    ASSERT_EQ(hPlayer->nMode, PMODE_WALK);
    int32_t nSeen = 0;
    for (int32_t nFrame = 0; nFrame < 100 && hPlayer->nMode == PMODE_WALK; ++nFrame)
    {
        RunFrame();
        for (SUNIT* ptHead : m_ptGame->ptUnitLists[UNITKIND_MISSILE])
        {
            for (SUNIT* ptUnit = ptHead; ptUnit != nullptr; ptUnit = ptUnit->ptGameListNext)
            {
                // A missile that lives for several frames is counted on each of them, so the sum
                // shows only that some were fired, not how many.
                nSeen += UnitGetClass(ptUnit) == nMissile ? 1 : 0;
            }
        }
    }
    EXPECT_GT(nSeen, 0);
}

TEST_F(PlrModesTest, AGoneTargetIsLoggedAndChangesNothing)
{
    HUNIT hPlayer = Standing();
    HUNIT hMonster = Monster();
    // An id well above that of the test's one monster, so that the lookup finds no unit.
    const uint32_t dwGone = UnitGetId(hMonster) + 1000;
    StartModeID(m_ptGame, hPlayer, nullptr, PMODE_WALK, UNIT_MONSTER, dwGone, 0);
    EXPECT_EQ(hPlayer->nMode, PMODE_NEUTRAL);
    EXPECT_EQ(LogLines("StartModeID: Bad Target"), 1u);
}

TEST_F(PlrModesTest, AKnockbackAskedDuringOneKeepsIt)
{
    HUNIT hPlayer = Standing();
    HUNIT hMonster = Monster();
    hPlayer->nMode = PMODE_KNOCKBACK;
    // The path gets a point as its target, so it holds no target unit. If the second knockback
    // were taken, the monster would become the target. The mode cannot show the difference, being
    // PMODE_KNOCKBACK either way.
    PathSetTargetPos(hPlayer->hPath, UnitGetPosX(hPlayer) + 3, UnitGetPosY(hPlayer));
    StartModeID(m_ptGame, hPlayer, nullptr, PMODE_KNOCKBACK, UNIT_MONSTER, UnitGetId(hMonster), 0);
    EXPECT_EQ(hPlayer->nMode, PMODE_KNOCKBACK);
    EXPECT_EQ(PathGetTargetUnit(hPlayer->hPath), nullptr) << "the running knockback keeps its target";
}

TEST_F(PlrModesTest, TheEndOfAKnockbackStartsTheHitReaction)
{
    HUNIT hPlayer = Standing();
    // A knockback of a single step, so its end comes well within the loop's 100 frames.
    StartModeXY(m_ptGame, hPlayer, nullptr, PMODE_KNOCKBACK, UnitGetPosX(hPlayer) + 1, UnitGetPosY(hPlayer),
                0);
    ASSERT_EQ(hPlayer->nMode, PMODE_KNOCKBACK);
    for (int32_t nFrame = 0; nFrame < 100 && hPlayer->nMode == PMODE_KNOCKBACK; ++nFrame)
    {
        RunFrame();
    }
    EXPECT_EQ(hPlayer->nMode, PMODE_GETHIT);
    // A frame of 0 would mean that no end event is queued and the hit reaction would have nothing
    // to end it.
    EXPECT_NE(EventGetUnitEventFrame(hPlayer, UNIT_EVENT_MODE_END), 0)
        << "the hit reaction runs its animation";
}

// Modes outside the chart and rows without the start asked for: the tables
// may name them, and they change nothing but a log line.
TEST_F(PlrModesTest, AModeWithoutAStartChangesNothing)
{
    struct Case
    {
        bool bTowardUnit;
        int32_t eMode;
    };
    // NUM_PLAYERMODES is the first index past the chart, and -1 and 255 lie outside it too, so
    // these must be turned away before the chart is indexed. The other modes are in the chart but
    // lack the start asked for, and match bNoPoint and bNoUnit in PlrModesChartTest.
    const Case tCases[] = {{false, PMODE_DEATH},
                           {false, NUM_PLAYERMODES},
                           {false, -1},
                           {false, 255},
                           {true, PMODE_NEUTRAL},
                           {true, PMODE_GETHIT},
                           {true, PMODE_TOWNNEUTRAL},
                           {true, PMODE_BLOCK},
                           {true, PMODE_DEAD},
                           {true, NUM_PLAYERMODES}};
    HUNIT hPlayer = Standing();
    HUNIT hMonster = Monster();
    // Passed to each start, so that the check on the used skill below can show that a failed start
    // does not take the skill either.
    HSKILL hSkill = SkillsAddSkill(hPlayer, SKILL_PLAIN_BLOW);
    size_t nLines = 0;
    for (const Case& tCase : tCases)
    {
        SCOPED_TRACE(testing::Message()
                     << (tCase.bTowardUnit ? "toward a unit, mode " : "toward a point, mode ")
                     << tCase.eMode);
        if (tCase.bTowardUnit)
        {
            StartModeID(m_ptGame, hPlayer, hSkill, tCase.eMode, UNIT_MONSTER, UnitGetId(hMonster), 0);
        }
        else
        {
            StartModeXY(m_ptGame, hPlayer, hSkill, tCase.eMode, UnitGetPosX(hPlayer) + 3,
                        UnitGetPosY(hPlayer), 0);
        }
        EXPECT_EQ(hPlayer->nMode, PMODE_NEUTRAL);
        EXPECT_EQ(UnitGetUsedSkill(hPlayer), nullptr);
        // The text includes the player's id and the closing bracket, so id 1 does not match id 12.
        // Each case must add exactly one line: after the third case the count is 3.
        EXPECT_EQ(LogLines("has no start function (player " + std::to_string(UnitGetId(hPlayer)) + ")"),
                  ++nLines);
    }
}

// The chart rows: a start toward a point and one toward a unit exactly where
// the modes have them, and a do-function for every mode.
TEST(PlrModesChartTest, RowsHoldTheStartsOfTheirModes)
{
    // Needs no game or player: the chart and the do-functions are read as plain tables.
    const auto& tStarts = PlayerModeGetStartChart();
    const auto& tDo = PlayerModeGetDoFunctions();
    for (int32_t eMode = 0; eMode < NUM_PLAYERMODES; ++eMode)
    {
        SCOPED_TRACE(testing::Message() << "mode " << eMode);
        const bool bNoPoint = eMode == PMODE_DEATH;
        const bool bNoUnit = eMode == PMODE_NEUTRAL || eMode == PMODE_GETHIT || eMode == PMODE_TOWNNEUTRAL ||
                             eMode == PMODE_BLOCK || eMode == PMODE_DEAD;
        // Compared in both directions: a start that is gone fails the test, and so does one added
        // to a mode that should have none. A new start therefore has to be reflected in the flags
        // above.
        EXPECT_EQ(tStarts[eMode].pfnStartXY == nullptr, bNoPoint);
        EXPECT_EQ(tStarts[eMode].pfnStartID == nullptr, bNoUnit);
        EXPECT_NE(tDo[eMode], nullptr);
    }
}

// Stamina per frame of running: twice the class's drain, times the body
// armour's speed / 10 + 1, less stat 154 percent, at least 1.
TEST_F(PlrModesTest, RunDrain)
{
    struct Case
    {
        bool bArmor;
        int32_t nReduction;
        int32_t nDrain;
    };
    // With a class drain of 10 and an armour speed of 20: without armour 2 * 10 = 20, with it 20 *
    // (20 / 10 + 1) = 60. Less 50 percent that is 30, and less 200 percent it would be -60, which
    // the lower limit raises to 1.
    const Case tCases[] = {{false, 0, 20}, {true, 0, 60}, {true, 50, 30}, {true, 200, 1}};
    // Both rows are shared tables. Their old values are kept in nRunDrain and nSpeed and written
    // back at the end of the test.
    SCHARSTATS& tClass = sgtDataTables.ptCharStats[0];
    SITEMSTATS* ptArmorRow = katest::ItemRow("hax");
    ASSERT_NE(ptArmorRow, nullptr);
    const uint8_t nRunDrain = tClass.nRunDrain;
    const int32_t nSpeed = ptArmorRow->nSpeed;
    tClass.nRunDrain = 10;
    ptArmorRow->nSpeed = 20;
    HUNIT hPlayer = Standing();
    int32_t nDrain = 0;
    // The number of class rows is the first class index without a row. The class is set back to 0
    // before the player is used any further.
    hPlayer->nClass = sgtDataTables.nCharStats;
    EXPECT_FALSE(PlayerModeGetRunDrain(hPlayer, &nDrain)) << "no class row: no running";
    hPlayer->nClass = 0;
    SINVENTORY* ptInventory = GiveInventory(hPlayer);
    HUNIT hArmor = katest::NewItem(m_ptGame->hMemPool, "hax");
    for (const Case& tCase : tCases)
    {
        SCOPED_TRACE(testing::Message() << "armour " << tCase.bArmor << ", stat 154 " << tCase.nReduction);
        // The armour is put on in the first case that wants it and stays on, so the case without
        // armour has to come first.
        if (tCase.bArmor && INVENTORYGetBodyItemByLocation(ptInventory, 3) == nullptr)
        {
            ASSERT_TRUE(INVENTORYPlaceItemAtBodyLocation(ptInventory, hArmor, 3));
        }
        StatsSetUnitStat(hPlayer, STAT_STAMINA_DRAIN_PERCENT, tCase.nReduction, 0);
        ASSERT_TRUE(PlayerModeGetRunDrain(hPlayer, &nDrain));
        EXPECT_EQ(nDrain, tCase.nDrain);
    }

    // A frame of running that spends the last stamina walks on.
    StatsSetUnitStat(hPlayer, STAT_STAMINA_DRAIN_PERCENT, 0, 0);
    // The armour is still worn, so a frame costs 60 while only 30 raw points are left. The stat
    // must stop at 0 rather than go to -30, and the run turns into a walk in that same frame.
    StatsSetUnitStat(hPlayer, STAT_STAMINA, 30, 0);
    WalkAhead(hPlayer, PMODE_RUN);
    ASSERT_EQ(hPlayer->nMode, PMODE_RUN);
    RunFrame();
    EXPECT_EQ(StatsGetUnitStat(hPlayer, STAT_STAMINA, 0), 0);
    EXPECT_EQ(hPlayer->nMode, PMODE_WALK);

    INVENTORYUnlinkItem(hArmor);
    tClass.nRunDrain = nRunDrain;
    ptArmorRow->nSpeed = nSpeed;
}

// An entry needs more than 25 ms since the last one and a squared distance
// above 45 from it (49 is the next one a subtile offset has).
TEST_F(PlrModesTest, PositionRingTakesAnEntryPastBothLimits)
{
    struct Case
    {
        uint32_t dwElapsed;
        int32_t nDx;
        int32_t nDy;
        bool bTaken;
    };
    // 26 ms and 7 * 7 = 49 pass both limits. 25 ms is not more than 25, and 6 * 6 + 3 * 3 = 45 is
    // not more than 45. In the last case a long wait does not make up for standing still.
    const Case tCases[] = {{26, 7, 0, true}, {25, 7, 0, false}, {26, 6, 3, false}, {1000, 0, 0, false}};
    HUNIT hPlayer = Standing();
    SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
    const int32_t nX = UnitGetPosX(hPlayer);
    const int32_t nY = UnitGetPosY(hPlayer);
    for (const Case& tCase : tCases)
    {
        SCOPED_TRACE(testing::Message()
                     << tCase.dwElapsed << " ms, offset " << tCase.nDx << "," << tCase.nDy);
        Win32SetClock(5'000);
        // The index names the slot written next, so with index 0 the latest entry is in the last
        // slot. The player stays put, and that older entry is shifted away from it by the offset.
        // Slot 0 is cleared so that a write to it shows.
        ptInfo->bWarpRingIndex = 0;
        ptInfo->dwLastWarpTick = 5'000 - tCase.dwElapsed;
        ptInfo->tWarpRing[0] = {};
        ptInfo->tWarpRing[PLAYER_WARP_RING_SIZE - 1] = {nX - tCase.nDx, nY - tCase.nDy};
        PlayerModeRecordPosition(hPlayer);
        // A refused entry must leave index, slot and tick alone. If the tick moved on refusal,
        // frequent calls would keep putting off the next entry.
        EXPECT_EQ(ptInfo->bWarpRingIndex, tCase.bTaken ? 1 : 0);
        EXPECT_EQ(ptInfo->tWarpRing[0].nX, tCase.bTaken ? nX : 0);
        EXPECT_EQ(ptInfo->dwLastWarpTick, tCase.bTaken ? 5'000u : 5'000u - tCase.dwElapsed);
    }
    // The set clock holds beyond this test, so the real one is switched back on for those that
    // follow.
    Win32UseRealClock();
}

TEST_F(PlrModesTest, PositionRingWrapsAfterTwentyEntries)
{
    HUNIT hPlayer = Standing();
    SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
    Win32SetClock(1'000);
    for (int32_t nEntry = 1; nEntry <= PLAYER_WARP_RING_SIZE + 1; ++nEntry)
    {
        // One tick more than the minimum, since waiting exactly the minimum is not enough.
        Win32AdvanceClock(PLAYER_RING_MIN_TICKS + 1);
        // The player seems to have come from afar each time.
        const int32_t nPrevious =
            (ptInfo->bWarpRingIndex + PLAYER_WARP_RING_SIZE - 1) % PLAYER_WARP_RING_SIZE;
        ptInfo->tWarpRing[nPrevious] = {0, 0};
        if (nEntry == PLAYER_WARP_RING_SIZE + 1)
        {
            // Slot 0 still holds the first entry, which has the same position. Clearing it lets
            // the check after the loop prove that entry 21 was written there.
            ptInfo->tWarpRing[0] = {0, 0};
        }
        PlayerModeRecordPosition(hPlayer);
        // The index runs from 1 to 19, is 0 after entry 20 and 1 again after entry 21.
        EXPECT_EQ(ptInfo->bWarpRingIndex, nEntry % PLAYER_WARP_RING_SIZE) << "entry " << nEntry;
    }
    EXPECT_EQ(ptInfo->tWarpRing[0].nX, UnitGetPosX(hPlayer)) << "the 21st entry";
    Win32UseRealClock();
}

// The rules for a skill in use, with PlayerModeMayStart's full check. A
// resisting state (42 or 15) draws from the player's seed; a draw below the
// state's stat 164 holds the skill.
TEST_F(PlrModesTest, ASkillInUseDecidesWhatMayStart)
{
    // How the skill row is set up: Interrupt sets the row's interrupt flag, and Restarting gives
    // the row server do-function 67. None leaves the player without a used skill, though the skill
    // is still learned and passed to the check.
    enum class Skill
    {
        None,
        Plain,
        Interrupt,
        Restarting,
    };
    struct Case
    {
        const char* szWhat;
        Skill eSkill;
        int32_t nState;
        int32_t nChance;
        int32_t eCurrent;
        int32_t eRequest;
        bool bInEndWindow;
        bool bMay;
        // Whether the player's seed must have moved. A draw where none is due would shift the
        // results of later draws, so its absence is checked as well.
        bool bDraws;
        int32_t eAfter;
    };
    // Chance 0 cannot hold the skill, since no draw is below 0, and 100 is expected to hold it.
    // While standing, the draw is still made but does not stop the walk. The last three cases show
    // that the end window lets another skill start but not a walk.
    const Case tCases[] = {
        {"no skill in use", Skill::None, 0, 0, PMODE_ATTACK1, PMODE_WALK, false, true, false, PMODE_ATTACK1},
        {"the skill restarts itself", Skill::Restarting, 0, 0, PMODE_ATTACK1, PMODE_ATTACK1, false, true,
         false, PMODE_ATTACK1},
        {"state 42 holds the skill", Skill::Interrupt, 42, 100, PMODE_ATTACK1, PMODE_WALK, false, false, true,
         PMODE_ATTACK1},
        {"state 42 holds it while standing", Skill::Interrupt, 42, 100, PMODE_NEUTRAL, PMODE_WALK, false,
         true, true, PMODE_NEUTRAL},
        {"state 42 fails to hold it", Skill::Interrupt, 42, 0, PMODE_ATTACK1, PMODE_WALK, false, true, true,
         PMODE_ATTACK1},
        {"state 15 holds the skill", Skill::Interrupt, 15, 100, PMODE_ATTACK1, PMODE_WALK, false, false, true,
         PMODE_ATTACK1},
        {"interruptible, no state", Skill::Interrupt, 0, 0, PMODE_ATTACK1, PMODE_WALK, false, true, false,
         PMODE_ATTACK1},
        {"standing with a skill", Skill::Plain, 0, 0, PMODE_NEUTRAL, PMODE_WALK, false, true, false,
         PMODE_NEUTRAL},
        {"next skill at the end", Skill::Plain, 0, 0, PMODE_ATTACK1, PMODE_ATTACK2, true, true, false,
         PMODE_ATTACK1},
        {"next skill past the end", Skill::Plain, 0, 0, PMODE_ATTACK1, PMODE_ATTACK2, false, false, false,
         PMODE_ATTACK1},
        {"walk at the end", Skill::Plain, 0, 0, PMODE_ATTACK1, PMODE_WALK, true, false, false, PMODE_ATTACK1},
    };
    SSKILLSTATS& tRow = sgtDataTables.ptSkillStats[SKILL_PLAIN_BLOW];
    // The whole row is copied because the loop changes both its flags and its do-function. It is
    // restored before each case and once more after the loop.
    const SSKILLSTATS tSaved = tRow;
    // The flags lie in 32-bit words: flag n is bit n % 32 of word n / 32, so a flag 37 would be
    // bit 5 of word 1.
    constexpr uint32_t dwInterruptBit = 1u << (SKILLFLAG_INTERRUPT % 32);
    for (const Case& tCase : tCases)
    {
        SCOPED_TRACE(tCase.szWhat);
        m_ptGame->dwFrame = 50;
        tRow = tSaved;
        // Cleared first, so that the cases without Interrupt do not depend on what the table row
        // holds.
        tRow.dwFlags[SKILLFLAG_INTERRUPT / 32] &= ~dwInterruptBit;
        if (tCase.eSkill == Skill::Interrupt)
        {
            tRow.dwFlags[SKILLFLAG_INTERRUPT / 32] |= dwInterruptBit;
        }
        tRow.nSrvDoFunc = tCase.eSkill == Skill::Restarting ? 67 : 0;
        HUNIT hPlayer = Standing();
        HSKILL hSkill = SkillsAddSkill(hPlayer, SKILL_PLAIN_BLOW);
        if (tCase.eSkill != Skill::None)
        {
            UnitSetUsedSkill(hPlayer, hSkill);
        }
        if (tCase.nState != 0)
        {
            SSTATLIST* ptList =
                StatsAllocList(m_ptGame->hMemPool, 0, 0, UnitGetType(hPlayer), UnitGetId(hPlayer));
            StatsSetListState(ptList, tCase.nState);
            StatsSetListStat(ptList, STAT_MODE_INTERRUPT_CHANCE, tCase.nChance, 0);
            StatsAttachList(hPlayer, ptList, 1);
            StatsSetState(hPlayer, tCase.nState, 1);
        }
        // Seen from frame 100, an end at 96 is 4 frames past and inside the window of 5, while one
        // at 94 is 6 past and outside. The event is added at frame 50, when both still lie ahead.
        EventAddUnitEvent(m_ptGame, hPlayer, UNIT_EVENT_MODE_END, tCase.bInEndWindow ? 96 : 94, 0, 0);
        m_ptGame->dwFrame = 100;
        hPlayer->nMode = tCase.eCurrent;
        // Seeded last, right before the call, so that a change in dwLow can come only from a draw
        // made by PlayerModeMayStart.
        SeedInit(&hPlayer->tSeed, 0x1234);
        const uint32_t dwSeed = hPlayer->tSeed.dwLow;
        EXPECT_EQ(PlayerModeMayStart(m_ptGame, hPlayer, tCase.eRequest, 1, hSkill) != 0, tCase.bMay);
        EXPECT_EQ(hPlayer->tSeed.dwLow != dwSeed, tCase.bDraws);
        // PlayerModeMayStart only answers the question; starting the requested mode is left to its
        // caller, so the old mode must still be there.
        EXPECT_EQ(hPlayer->nMode, tCase.eAfter);
        if (tCase.eCurrent == PMODE_NEUTRAL && tCase.bMay)
        {
            // The answer does have one effect: a standing player loses the used skill, even when a
            // state won its draw.
            EXPECT_EQ(UnitGetUsedSkill(hPlayer), nullptr) << "standing starts again without the skill";
        }
    }
    tRow = tSaved;
}

// Worn weapons whose durability ran out are broken once each; the player
// stands. A worn weapon with durability left stays whole.
TEST_F(PlrModesTest, WornWeaponsWithoutDurabilityBreak)
{
    HUNIT hPlayer = Standing();
    SINVENTORY* ptInventory = GiveInventory(hPlayer);
    struct Worn
    {
        int32_t nBodyLoc;
        int32_t nDurability;
        HUNIT hItem;
    };
    // Locations 4 and 3 hold items with durability 0 and must break; location 5 has 7 of 10 left
    // and must not. With two items breaking in one call, the first must not end the search.
    Worn tWorn[] = {{4, 0, nullptr}, {5, 7, nullptr}, {3, 0, nullptr}};
    for (Worn& tItem : tWorn)
    {
        tItem.hItem = katest::NewItem(m_ptGame->hMemPool, "hax");
        // The maximum is set as well so that the item counts as having durability, which the
        // ASSERT below makes sure of. Without it a durability of 0 would say nothing about wear.
        StatsSetUnitStat(tItem.hItem, STAT_MAX_DURABILITY, 10, 0);
        StatsSetUnitStat(tItem.hItem, STAT_DURABILITY, tItem.nDurability, 0);
        ASSERT_TRUE(ITEMSHasDurability(tItem.hItem));
        ASSERT_TRUE(INVENTORYPlaceItemAtBodyLocation(ptInventory, tItem.hItem, tItem.nBodyLoc));
    }
    hPlayer->nMode = PMODE_ATTACK1;
    PlayerModeCheckBrokenItems(m_ptGame, hPlayer);
    EXPECT_EQ(hPlayer->nMode, PMODE_NEUTRAL);
    for (const Worn& tItem : tWorn)
    {
        SCOPED_TRACE(testing::Message() << "body location " << tItem.nBodyLoc);
        EXPECT_EQ((ITEMSGetItemFlags(tItem.hItem) & ITEMFLAG_BROKEN) != 0, tItem.nDurability == 0);
        INVENTORYUnlinkItem(tItem.hItem);
    }
}

// A hand item after a skill, by what is left of it. Until the item moves
// exist, a spent item cannot leave the hand, and then it must not be marked
// to be freed either: nothing is lost.
TEST_F(PlrModesTest, HandItemsAfterASkill)
{
    struct Case
    {
        const char* szWhat;
        const char* szCode;
        int32_t nReplenish;
        int32_t nQuantity;
        bool bMagic;
        int32_t nQuantityAfter;
        bool bBroken;
        int32_t eModeAfter;
    };
    // Only a spent normal item makes the player stand. A spent magic one is marked broken and the
    // mode goes on, and one that refills itself has its quantity raised from -1 to 0 without
    // breaking. The item that is not stacked shows that a quantity of 0 alone does not mean spent.
    const Case tCases[] = {
        {"pieces left", "tkf", 0, 3, false, 3, false, PMODE_ATTACK1},
        {"neither stacked nor thrown", "hax", 0, 0, false, 0, false, PMODE_ATTACK1},
        {"refills itself", "tkf", 1, -1, false, 0, false, PMODE_ATTACK1},
        {"magic and spent", "tkf", 0, 0, true, 0, true, PMODE_ATTACK1},
        {"spent", "tkf", 0, 0, false, 0, false, PMODE_NEUTRAL},
    };
    for (const Case& tCase : tCases)
    {
        SCOPED_TRACE(tCase.szWhat);
        HUNIT hPlayer = Standing();
        SINVENTORY* ptInventory = GiveInventory(hPlayer);
        HUNIT hItem = katest::NewItem(m_ptGame->hMemPool, tCase.szCode);
        ITEMSSetItemQuality(hItem, tCase.bMagic ? ITEMQUALITY_MAGIC : ITEMQUALITY_NORMAL);
        StatsSetUnitStat(hItem, STAT_QUANTITY_REPLENISH, tCase.nReplenish, 0);
        StatsSetUnitStat(hItem, STAT_QUANTITY, tCase.nQuantity, 0);
        ASSERT_TRUE(INVENTORYPlaceItemAtBodyLocation(ptInventory, hItem, 4));
        hPlayer->nMode = PMODE_ATTACK1;
        PlayerModeRestoreWeapons(m_ptGame, hPlayer);
        EXPECT_EQ(StatsGetUnitStat(hItem, STAT_QUANTITY, 0), tCase.nQuantityAfter);
        EXPECT_EQ((ITEMSGetItemFlags(hItem) & ITEMFLAG_BROKEN) != 0, tCase.bBroken);
        EXPECT_EQ(hPlayer->nMode, tCase.eModeAfter);
        // Checked in every case, the spent one included: the item is still in the hand, and flag
        // 0x1 is not set on it.
        EXPECT_EQ(INVENTORYGetBodyItemByLocation(ptInventory, 4), hItem);
        EXPECT_EQ(ITEMSDataTestCmdFlags(hItem, 0x1), 0u);
        INVENTORYUnlinkItem(hItem);
    }
}

TEST_F(PlrModesTest, ASkillModeRunsItsSkillAndEndsStanding)
{
    // A mage (its cast animation has an action frame) with a skill that
    // fires a server missile and costs mana, chosen as the right skill and
    // used at a point by the client's command 12 {x, y}.
    constexpr int32_t kMage = 1;
    constexpr uint8_t kRightSkillAtPoint = 12;
    HUNIT hPlayer = Standing(kMage);
    SkillsAddSkill(hPlayer, SKILL_CINDER_SHOT);
    SkillsSetRightSkill(hPlayer, SKILL_CINDER_SHOT, SKILLS_OWN_SKILL);
    HSKILL hSkill = UnitGetRightSkill(hPlayer);
    StatsSetUnitStat(hPlayer, STAT_MANA, 100 * 256, 0);
    const int32_t nX = UnitGetPosX(hPlayer) + 3;
    const int32_t nY = UnitGetPosY(hPlayer);
    // The command byte is followed by x and y as 16-bit numbers, low byte first: an x of 300 is
    // sent as 44, 1. That makes 5 bytes in all.
    const uint8_t bCommand[] = {kRightSkillAtPoint, static_cast<uint8_t>(nX), static_cast<uint8_t>(nX >> 8),
                                static_cast<uint8_t>(nY), static_cast<uint8_t>(nY >> 8)};
    ASSERT_EQ(PlayerMsgDispatch(m_ptGame, hPlayer, bCommand, sizeof(bCommand)), 0);
    // Asked of the skill rather than written down here, so the test holds whatever animation mode
    // the skill's row gives.
    const int32_t eMode = SkillsGetAnimMode(hPlayer, hSkill);
    ASSERT_EQ(hPlayer->nMode, eMode);
    EXPECT_EQ(UnitGetUsedSkill(hPlayer), hSkill);
    const auto dwEnd = static_cast<uint32_t>(EventGetUnitEventFrame(hPlayer, UNIT_EVENT_MODE_END));
    ASSERT_NE(dwEnd, 0u);
    // The missile may fly out of sight before the mode ends: count it on the
    // frame the skill action is carried out.
    const int32_t nMissiles = MissileCount();
    int32_t nFired = 0;
    // Stops one frame short of the end: with an end on frame 50 the last pass brings the game to
    // 49. The mode must still be running there, and the single RunFrame after the checks then
    // reaches the end.
    while (m_ptGame->dwFrame + 1 < dwEnd && hPlayer->nMode == eMode)
    {
        // The flag is read before and after the frame, and the frame on which it goes from clear
        // to set is the one that carried out the skill action.
        const bool bDone = (hPlayer->dwFlags & 0x40) != 0;
        RunFrame();
        if (!bDone && (hPlayer->dwFlags & 0x40) != 0)
        {
            nFired = MissileCount() - nMissiles;
        }
    }
    EXPECT_EQ(hPlayer->nMode, eMode) << "until its end frame";
    EXPECT_NE(hPlayer->dwFlags & 0x40, 0u) << "the skill action was carried out";
    EXPECT_EQ(nFired, 1) << "the server missile";
    EXPECT_LT(StatsGetUnitStat(hPlayer, STAT_MANA, 0), 100 * 256) << "the skill paid its mana";
    RunFrame();
    EXPECT_EQ(hPlayer->nMode, PMODE_NEUTRAL);
    EXPECT_EQ(UnitGetUsedSkill(hPlayer), nullptr);
}

} // namespace

} // namespace PlrModesTestLocal
