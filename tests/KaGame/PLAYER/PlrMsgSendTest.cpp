// What clients are told about players: the own vitals and their pacing, the
// mode messages of other players and the own one, and public stats.
#include <gtest/gtest.h>

#include <array>

#include "PlayerFixture.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/PLAYER/PlayerServices.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace PlrMsgSendTestLocal
{

namespace
{

using katest::PlayerFixture;

// Life is stored in 1/256 of a point, so 100 points are the stat value 25600.
constexpr int32_t kPoint = 256;
// The message id expected when the life has changed enough to be sent.
constexpr uint8_t kVitalsPos = 0x95;
// The message id expected when the vitals are unchanged and only the position has moved.
constexpr uint8_t kStaminaPos = 0x96;

// Starts each test with 100 of 100 life already sent and an empty queue, so later updates are
// measured from a known record.
class PlrMsgSendTest : public PlayerFixture
{
protected:
    void SetUp() override
    {
        m_hPlayer = PlayerWithClient(&m_ptClient);
        StatsSetUnitStat(m_hPlayer, STAT_MAX_LIFE, 100 * kPoint, 0);
        StatsSetUnitStat(m_hPlayer, STAT_LIFE, 100 * kPoint, 0);
        MoveTo(m_hPlayer, UnitGetPosX(m_hPlayer), UnitGetPosY(m_hPlayer));
        // The first update fills the client's record.
        EXPECT_EQ(PlayerMsgSendLife(m_hPlayer, m_hPlayer, 1), 1);
        // SentIds also empties the queue; calling it without using the result discards what was
        // sent so far.
        SentIds(m_ptClient);
    }
    // Takes life in whole points and returns whether the update sent anything.
    int32_t Life(int32_t nPoints, BOOL bForce = 0)
    {
        StatsSetUnitStat(m_hPlayer, STAT_LIFE, nPoints * kPoint, 0);
        return PlayerMsgSendLife(m_hPlayer, m_hPlayer, bForce);
    }

    SCLIENT* m_ptClient = nullptr;
    HUNIT m_hPlayer = nullptr;
};

// With a maximum of 100, one percent is one point. The life sent last is the base, and the step is
// a share of the maximum.
TEST_F(PlrMsgSendTest, NinePercentOfMaximumLifeSendsNothingTenPercentSends)
{
    EXPECT_EQ(Life(91), 0);
    EXPECT_TRUE(SentIds(m_ptClient).empty());
    // 109 is 9 away from the 100 sent in SetUp but 18 away from 91, so a value that was not sent
    // does not become the new base.
    EXPECT_EQ(Life(109), 0);
    EXPECT_EQ(Life(90), 1);
    EXPECT_EQ(SentIds(m_ptClient), (std::vector<uint8_t>{kVitalsPos}));
    // Measured from what was sent last.
    EXPECT_EQ(Life(81), 0);
    EXPECT_EQ(Life(80), 1);
    EXPECT_EQ(SentIds(m_ptClient), (std::vector<uint8_t>{kVitalsPos}));
}

TEST_F(PlrMsgSendTest, UnchangedVitalsWaitFourUpdatesThenAMoveOfMoreThanOneSubtile)
{
    const int32_t nX = UnitGetPosX(m_hPlayer);
    const int32_t nY = UnitGetPosY(m_hPlayer);
    for (int nUpdate = 0; nUpdate < 4; ++nUpdate)
    {
        // The position alternates between nX and nX + 5, so there is movement enough to send. Only
        // the count of updates holds it back.
        MoveTo(m_hPlayer, nX + 5 * (nUpdate % 2), nY);
        PlayerMsgSendLife(m_hPlayer, m_hPlayer, 1);
        EXPECT_TRUE(SentIds(m_ptClient).empty()) << nUpdate;
    }
    // The four updates are over, but one subtile on each axis is still too small a move.
    MoveTo(m_hPlayer, nX + 1, nY - 1);
    PlayerMsgSendLife(m_hPlayer, m_hPlayer, 1);
    EXPECT_TRUE(SentIds(m_ptClient).empty());
    // Two subtiles on one axis are enough, and the position goes out without the life.
    MoveTo(m_hPlayer, nX, nY + 2);
    PlayerMsgSendLife(m_hPlayer, m_hPlayer, 1);
    EXPECT_EQ(SentIds(m_ptClient), (std::vector<uint8_t>{kStaminaPos}));
    // The counter starts again after a send.
    MoveTo(m_hPlayer, nX + 9, nY + 9);
    // A move of 9 on both axes is far enough, yet it stays quiet because the count has only just
    // restarted.
    PlayerMsgSendLife(m_hPlayer, m_hPlayer, 1);
    EXPECT_TRUE(SentIds(m_ptClient).empty());
}

TEST_F(PlrMsgSendTest, GoldAndExperienceGoOutWhenTheyChange)
{
    StatsSetUnitStat(m_hPlayer, STAT_GOLD, 500, 0);
    StatsSetUnitStat(m_hPlayer, STAT_EXPERIENCE, 70000, 0);
    PlayerMsgSendLife(m_hPlayer, m_hPlayer, 1);
    // One message for each changed stat. No position message joins them, because these updates
    // still fall within the four quiet ones.
    EXPECT_EQ(SentIds(m_ptClient).size(), 2u);
    PlayerMsgSendLife(m_hPlayer, m_hPlayer, 1);
    EXPECT_TRUE(SentIds(m_ptClient).empty());
}

TEST_F(PlrMsgSendTest, AHealingListForecastsTheLifeItReachesClampedTo100)
{
    StatsSetUnitStat(m_hPlayer, STAT_LIFE, 50 * kPoint, 0);
    // The list runs out 100 frames from now, and that remaining time is what the forecast
    // multiplies the healing by.
    SSTATLIST* ptList = StatsAllocList(m_ptGame->hMemPool, 2, static_cast<int32_t>(m_ptGame->dwFrame) + 100,
                                       UNIT_PLAYER, UnitGetId(m_hPlayer));
    StatsSetListState(ptList, STATE_HEALING);
    // 100 frames of 0x7FFFFFFF each would overflow 32 bits many times over.
    StatsSetListStat(ptList, STAT_LIFE_REGEN_PER_FRAME, 0x7FFFFFFF, 0);
    StatsAttachList(m_hPlayer, ptList, 1);
    // Falling from 100 to 50 is well past ten percent, so it goes out unforced. With the healing
    // list attached, the message is 0x18 instead of the usual 0x95.
    EXPECT_EQ(PlayerMsgSendLife(m_hPlayer, m_hPlayer, 0), 1);
    EXPECT_EQ(SentIds(m_ptClient), (std::vector<uint8_t>{0x18}));
    EXPECT_EQ(ClientGetVitalsRecord(m_ptClient)->bLifeForecast, 100);
    // 25 * 256 / 100 is 64 per frame, and 100 frames make 6400, which is 25 points. Added to the
    // current 50, that forecasts 75.
    StatsSetListStat(ptList, STAT_LIFE_REGEN_PER_FRAME, 25 * kPoint / 100, 0);
    PlayerMsgSendLife(m_hPlayer, m_hPlayer, 1);
    EXPECT_EQ(ClientGetVitalsRecord(m_ptClient)->bLifeForecast, 75);
}

TEST_F(PlrMsgSendTest, NoClientOrNoLifeSendsNothing)
{
    // Player() makes a unit without a client, unlike the fixture's own player.
    HUNIT hLoner = Player();
    StatsSetUnitStat(hLoner, STAT_MAX_LIFE, 100 * kPoint, 0);
    EXPECT_EQ(PlayerMsgSendLife(hLoner, hLoner, 1), 0);
    EXPECT_EQ(PlayerMsgSendLife(nullptr, m_hPlayer, 1), 0);
    // 255 is less than one whole point of 256, so the maximum counts as zero and even a forced
    // update sends nothing.
    StatsSetUnitStat(m_hPlayer, STAT_MAX_LIFE, 255, 0);
    EXPECT_EQ(PlayerMsgSendLife(m_hPlayer, m_hPlayer, 1), 0);
    // A stat for a receiver without a client goes nowhere.
    PlayerMsgSendStat(m_hPlayer, STAT_LEVEL, 3, hLoner);
    EXPECT_TRUE(SentIds(m_ptClient).empty());
}

TEST_F(PlrMsgSendTest, WalksNeverReachTheOwnClientSkillsOnlyWithFlagBit2)
{
    SCLIENT* ptWatcher = nullptr;
    PlayerWithClient(&ptWatcher);
    // Discards what the watcher was sent on joining, so the first case sees only its own messages.
    SentIds(ptWatcher);
    struct Case
    {
        const char* szWhat;
        int32_t nMode;
        uint32_t dwSkillFlags;
        std::vector<uint8_t> vOwn;
        std::vector<uint8_t> vOther;
    };
    // Each row lists the ids expected by the player's own client and by the watcher. The own
    // client hears get-hit and knockback, but a skill only when 0x4 is set; 0x3 is not enough.
    // NUM_PLAYERMODES lies one past the last mode and sends nothing to either, even with the bit
    // set.
    const Case tCases[] = {
        {"walk", PMODE_WALK, 0, {}, {0x0F}},
        {"run", PMODE_RUN, 0, {}, {0x0F}},
        {"standing", PMODE_NEUTRAL, 0, {}, {0x0D}},
        {"get-hit", PMODE_GETHIT, 0, {0x0D}, {0x0D}},
        {"knockback", PMODE_KNOCKBACK, 0, {0x0F}, {0x0F}},
        {"skill", PMODE_ATTACK1, 0, {}, {0x4D}},
        {"skill with bit 2", PMODE_ATTACK1, 0x4, {0x4D}, {0x4D}},
        {"skill with other bits", PMODE_CAST, 0x3, {}, {0x4D}},
        {"out of the chart", NUM_PLAYERMODES, 0x4, {}, {}},
    };
    HSKILL hSkill = SkillsGetSkillById(m_hPlayer, 0);
    ASSERT_NE(hSkill, nullptr);
    // The cases change the flags of this skill object, so it has to be the one the player is
    // using.
    UnitSetUsedSkill(m_hPlayer, hSkill);
    for (const Case& tCase : tCases)
    {
        SCOPED_TRACE(tCase.szWhat);
        m_hPlayer->nMode = tCase.nMode;
        hSkill->dwFlags = tCase.dwSkillFlags;
        PlayerMsgSendMode(m_ptGame, m_hPlayer, m_ptClient);
        PlayerMsgSendMode(m_ptGame, m_hPlayer, ptWatcher);
        EXPECT_EQ(SentIds(m_ptClient), tCase.vOwn);
        EXPECT_EQ(SentIds(ptWatcher), tCase.vOther);
    }
}

// A skill mode's level as two watchers are told it by the unit-state update,
// 0 for none sent.
std::array<int, 2> sToldLevels(SGAMEDATA* ptGame, HUNIT hPlayer, const std::array<SCLIENT*, 2>& ptWatchers)
{
    // The index of the level byte in the message; the size check below keeps a shorter message
    // from being read past its end.
    constexpr size_t nLevelAt = 10;
    std::array<int, 2> nLevels{};
    for (size_t n = 0; n < ptWatchers.size(); ++n)
    {
        // Set before each watcher's update, so that the second is told the mode as well as the
        // first.
        hPlayer->dwFlags |= 0x1; // the mode changed
        PlayerSendUnitState(ptGame, hPlayer, ptWatchers[n], 1);
        bool bValid = false;
        for (const katest::ServerCommand& tCommand : katest::TakeQueuedCommands(ptWatchers[n], &bValid))
        {
            if (tCommand[0] == SCMD_SKILLATXY && tCommand.size() > nLevelAt)
            {
                nLevels[n] = tCommand[nLevelAt];
            }
        }
    }
    return nLevels;
}

TEST_F(PlrMsgSendTest, ASkillModesLevelIsWorkedOutOncePerSendPassAndAnewAfterAChange)
{
    std::array<SCLIENT*, 2> ptWatchers{};
    PlayerWithClient(&ptWatchers[0]);
    PlayerWithClient(&ptWatchers[1]);
    HSKILL hSkill = SkillsGetSkillById(m_hPlayer, 0);
    ASSERT_NE(hSkill, nullptr);
    UnitSetUsedSkill(m_hPlayer, hSkill);
    m_hPlayer->nMode = PMODE_ATTACK1;
    // Read before any bonus is set, so the levels below can be given as this base plus the bonus.
    const auto nBase = static_cast<int>(SkillsGetLevel(m_hPlayer, hSkill, 1));
    const auto sTold = [&] { return sToldLevels(m_ptGame, m_hPlayer, ptWatchers); };
    // Outside a send pass every client's message reads the unit as it is.
    EXPECT_EQ(sTold(), (std::array<int, 2>{nBase, nBase}));
    StatsSetUnitStat(m_hPlayer, STAT_ALL_SKILL_LEVELS, 2, 0);
    EXPECT_EQ(sTold(), (std::array<int, 2>{nBase + 2, nBase + 2}));
    // In a pass both are told what was worked out for the first ...
    SrvNextSendPass(m_ptGame);
    // From here until the flag is cleared, a level worked out for one client may be used again for
    // the next.
    m_ptGame->bInSendPass = 1;
    EXPECT_EQ(sTold(), (std::array<int, 2>{nBase + 2, nBase + 2}));
    // ... until the game may have changed: the next pass, or a change within one.
    StatsSetUnitStat(m_hPlayer, STAT_ALL_SKILL_LEVELS, 3, 0);
    SrvNextSendPass(m_ptGame);
    // The bonus is 3 now. A level kept from the last pass would still give nBase + 2 to both.
    EXPECT_EQ(sTold(), (std::array<int, 2>{nBase + 3, nBase + 3}));
    m_ptGame->bInSendPass = 0;
    StatsSetUnitStat(m_hPlayer, STAT_ALL_SKILL_LEVELS, 1, 0);
    // No new pass was started here, yet the bonus of 1 shows at once, because outside a pass the
    // unit is read directly.
    EXPECT_EQ(sTold(), (std::array<int, 2>{nBase + 1, nBase + 1}));
}

TEST_F(PlrMsgSendTest, PublicStatsGoToOthersAndChangedOnesAsOwnStats)
{
    SCLIENT* ptWatcher = nullptr;
    PlayerWithClient(&ptWatcher);
    SentIds(ptWatcher);
    // The player's own client gets nothing from the public list.
    PlayerMsgSendStatList(m_hPlayer, m_ptClient);
    EXPECT_TRUE(SentIds(m_ptClient).empty());
    PlayerMsgSendStatList(m_hPlayer, ptWatcher);
    // The parentheses matter: they make five entries of 0x20, whereas braces would make the two
    // entries 5 and 0x20.
    EXPECT_EQ(SentIds(ptWatcher), (std::vector<uint8_t>(5, 0x20)));
    // Forgets earlier changes, so that the unit state updates below report only the two stats set
    // next.
    SUnitClearChanges(m_ptGame, m_hPlayer);
    StatsSetUnitStat(m_hPlayer, STAT_LEVEL, 7, 0);
    StatsSetUnitStat(m_hPlayer, STAT_GOLD, 7, 0);
    PlayerSendUnitState(m_ptGame, m_hPlayer, m_ptClient, 1);
    PlayerSendUnitState(m_ptGame, m_hPlayer, ptWatcher, 1);
    // Two stats changed, but each client gets a single message: the own client as 0x1D, the
    // watcher as 0x20. Gold reaches its owner through PlayerMsgSendLife, as the gold test shows.
    EXPECT_EQ(SentIds(m_ptClient), (std::vector<uint8_t>{0x1D}));
    EXPECT_EQ(SentIds(ptWatcher), (std::vector<uint8_t>{0x20}));
}

} // namespace

} // namespace PlrMsgSendTestLocal
