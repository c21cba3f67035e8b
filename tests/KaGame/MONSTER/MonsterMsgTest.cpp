// What a client is told of a monster: the packet and code of every mode with
// its target visible or not, the neutral report, the life byte of a hit
// reaction, the boss data, and the updates that send nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaGame/UNIT/ServerUnitFixture.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/SCmdQueue.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "support/PacketReader.h"

namespace
{

using katest::ServerCommand;

// Puts a monster into a chosen state, has the server report it to one hand-built client, and
// compares the bytes that end up in that client's queue. The monster stands in room 0, where the
// client is registered from setup on. The player used as its target stands in room 2, so adding or
// removing the client there makes the target visible or hidden. Draining the queue separates one
// round of checks from the next, and a log sink collects what is logged meanwhile.
constexpr uint8_t kNone = 0;

// The rooms and the log sink hold pointers to this object or its client, so whatever SetUp
// registers TearDown must take back before the members go.
class MonsterMsgTest : public katest::ServerUnitFixture
{
protected:
    MonsterMsgTest() : ServerUnitFixture(3, 1, 2) {}

    void SetUp() override
    {
        m_hMonster = Monster(0);
        m_hPlayer = Player(2);
        // A monster with a used skill is reported through the skill packets, so the mode tests
        // need it cleared.
        UnitSetUsedSkill(m_hMonster, nullptr);
        m_tClient.ptGame = m_ptGame;
        DungeonAddRoomClient(Room(0), &m_tClient);
        PaluSetLogSink(&MonsterMsgTest::Sink, this);
    }
    void TearDown() override
    {
        // The sink goes first because its context is this object. The client then leaves both
        // rooms before its buffers are freed, so neither room keeps a pointer to it.
        PaluSetLogSink(nullptr, nullptr);
        SetTargetVisible(false);
        DungeonRemoveRoomClient(Room(0), &m_tClient);
        ClientFreeBuffers(&m_tClient);
    }
    static void Sink(const char* szLine, void* pContext)
    {
        static_cast<MonsterMsgTest*>(pContext)->m_vLog.emplace_back(szLine);
    }

    // Acts only on a change, so each add to room 2 is matched by one removal. Repeated calls are
    // harmless, which lets TearDown ask for false without knowing how the test ended.
    void SetTargetVisible(bool bVisible)
    {
        if (bVisible != m_bVisible)
        {
            bVisible ? DungeonAddRoomClient(Room(2), &m_tClient)
                     : DungeonRemoveRoomClient(Room(2), &m_tClient);
            m_bVisible = bVisible;
        }
    }
    // Takes the commands out of the queue in the order sent, so a call returns only what was
    // queued since the previous one. It also fails the test if the queued bytes do not parse as
    // valid commands.
    std::vector<ServerCommand> Sent()
    {
        bool bValid = false;
        std::vector<ServerCommand> vSent = katest::TakeQueuedCommands(&m_tClient, &bValid);
        EXPECT_TRUE(bValid);
        return vSent;
    }
    void SetFullLife(HUNIT hUnit)
    {
        // Life carries eight fractional bits: 100 points are stored as 100 << 8 = 25600.
        StatsSetUnitStat(hUnit, STAT_MAX_LIFE, 100 << 8, 0);
        StatsSetUnitStat(hUnit, STAT_LIFE, 100 << 8, 0);
    }

    SCLIENT m_tClient{};
    HUNIT m_hMonster = nullptr;
    HUNIT m_hPlayer = nullptr;
    // Mirrors whether the client is registered in room 2; change it only through SetTargetVisible.
    bool m_bVisible = false;
    std::vector<std::string> m_vLog;
};

// The sixteen modes, each with its target visible and hidden: the packet
// and the client's mode code (0 for the stop packet, which has none).
TEST_F(MonsterMsgTest, EveryModeSendsItsPacketAndCode)
{
    struct Case
    {
        int32_t eMode;
        uint8_t bSeenId;
        uint8_t bSeenCode;
        uint8_t bHiddenId;
        uint8_t bHiddenCode;
    };
    // A walk, for instance, is packet 0x68 with code 0 while the target is seen, but 0x67 with
    // code 1 when hidden. A block changes only its packet and keeps code 18, and a knockback is
    // the same both ways.
    const Case tCases[] = {
        {MONMODE_DEATH, 0x69, 8, 0x69, 8},      {MONMODE_NEUTRAL, 0x6D, 0, 0x6D, 0},
        {MONMODE_WALK, 0x68, 0, 0x67, 1},       {MONMODE_GETHIT, 0x69, 6, 0x69, 6},
        {MONMODE_ATTACK1, 0x6C, 10, 0x6B, 11},  {MONMODE_ATTACK2, 0x6C, 16, 0x6B, 17},
        {MONMODE_BLOCK, 0x6A, 18, 0x69, 18},    {MONMODE_CAST, 0x6C, 5, 0x6B, 4},
        {MONMODE_SKILL1, 0x6C, 13, 0x6B, 12},   {MONMODE_SKILL2, 0x6C, 15, 0x6B, 14},
        {MONMODE_SKILL3, 0x6C, 27, 0x6B, 26},   {MONMODE_SKILL4, 0x6C, 29, 0x6B, 28},
        {MONMODE_DEAD, 0x69, 9, 0x69, 9},       {MONMODE_KNOCKBACK, 0x67, 20, 0x67, 20},
        {MONMODE_SEQUENCE, kNone, 0, kNone, 0}, {MONMODE_RUN, 0x68, 24, 0x67, 23},
    };
    for (const Case& tCase : tCases)
    {
        for (const bool bVisible : {true, false})
        {
            SCOPED_TRACE(testing::Message() << "mode " << tCase.eMode << (bVisible ? " seen" : " hidden"));
            SUnitSetMode(m_ptGame, m_hMonster, tCase.eMode);
            // Path type and target are set after the mode, so the report finds these values
            // whatever the mode change did to the path.
            PathSetType(m_hMonster->hPath, 0);
            PathSetTargetUnit(m_hMonster->hPath, m_hPlayer);
            SetTargetVisible(bVisible);
            MonMsgSendMode(m_ptGame, m_hMonster, &m_tClient);
            const std::vector<ServerCommand> vSent = Sent();
            const uint8_t bId = bVisible ? tCase.bSeenId : tCase.bHiddenId;
            // Nothing may be queued here, and the continue keeps the checks below from indexing an
            // empty list.
            if (bId == kNone)
            {
                EXPECT_TRUE(vSent.empty());
                continue;
            }
            ASSERT_EQ(vSent.size(), 1u);
            EXPECT_EQ(vSent[0][0], bId);
            if (bId != 0x6D)
            {
                EXPECT_EQ(vSent[0][5], bVisible ? tCase.bSeenCode : tCase.bHiddenCode);
                // The unit id travels as 16 bits, low byte first: 0x1234 would arrive as 0x34,
                // 0x12.
                EXPECT_EQ(vSent[0][1] | vSent[0][2] << 8, static_cast<int>(UnitGetId(m_hMonster) & 0xFFFF));
            }
        }
    }
}

// A monster with a used skill is told through the skill packets, whatever
// its mode; in the sequence mode without one nothing goes.
TEST_F(MonsterMsgTest, UsedSkillSendsTheSkillPacketsAndSequenceWithoutOneNothing)
{
    SUnitSetMode(m_ptGame, m_hMonster, MONMODE_SEQUENCE);
    PathSetTargetUnit(m_hMonster->hPath, m_hPlayer);
    MonMsgSendMode(m_ptGame, m_hMonster, &m_tClient);
    EXPECT_TRUE(Sent().empty());

    // The client's own player stands by the target.
    m_tClient.hUnit = m_hPlayer;
    m_tClient.dwStateFlags |= CLIENTSTATEFLAG_UNIT_CACHED;
    HSKILL hSkill = SkillsAddSkill(m_hMonster, 1);
    ASSERT_NE(hSkill, nullptr);
    UnitSetUsedSkill(m_hMonster, hSkill);
    // Two different modes must give the same pair of packets, which shows that the used skill
    // outranks the mode.
    for (const int32_t eMode : {14, 4})
    {
        SUnitSetMode(m_ptGame, m_hMonster, eMode);
        PathSetTargetUnit(m_hMonster->hPath, m_hPlayer);
        SetTargetVisible(true);
        MonMsgSendMode(m_ptGame, m_hMonster, &m_tClient);
        // Both reports are queued before the single Sent, so entry 0 is the one with the target
        // seen and entry 1 the one with it hidden.
        SetTargetVisible(false);
        MonMsgSendMode(m_ptGame, m_hMonster, &m_tClient);
        const std::vector<ServerCommand> vSent = Sent();
        ASSERT_EQ(vSent.size(), 2u);
        EXPECT_EQ(vSent[0][0], 0x4C);
        EXPECT_EQ(vSent[1][0], 0x4D);
    }
}

TEST_F(MonsterMsgTest, EachNeutralReportRaisesItsCounter)
{
    SUnitSetMode(m_ptGame, m_hMonster, MONMODE_NEUTRAL);
    SetFullLife(m_hMonster);
    // The counter is compared with its starting value, so the test does not depend on where it
    // begins.
    const int32_t nBefore = StatsGetUnitBaseStat(m_hMonster, STAT_COUNTER, 0);
    for (int n = 1; n <= 3; ++n)
    {
        MonMsgSendMode(m_ptGame, m_hMonster, &m_tClient);
        EXPECT_EQ(StatsGetUnitBaseStat(m_hMonster, STAT_COUNTER, 0), nBefore + n);
    }
    const std::vector<ServerCommand> vSent = Sent();
    ASSERT_EQ(vSent.size(), 3u);
    EXPECT_EQ(vSent[2][0], 0x6D);
    EXPECT_EQ(vSent[2][9], 128); // the life scale at full life
}

// The life byte of a hit reaction and of the get-hit mode: 127 at full life,
// 255 with the monster flag 0x100; a negative life gives 0, never a wrapped
// byte.
TEST_F(MonsterMsgTest, HitReactionCarriesTheLifeByte)
{
    struct Case
    {
        int32_t nLife;
        bool bMark;
        uint8_t bByte;
        int32_t nShown;
    };
    // Without the mark the byte is one below the shown scale and stops at 0: 128 gives 127, 64
    // gives 63, 0 stays 0. The mark adds 0x80, so 127 becomes 255 and 0 becomes 0x80.
    const Case tCases[] = {{100, false, 127, 128},
                           {100, true, 255, 128},
                           {50, false, 63, 64},
                           {-5, false, 0, 0},
                           {-5, true, 0x80, 0}};
    SMONSTERDATA* ptData = m_hMonster->uTypeData.ptMonsterData;
    for (const Case& tCase : tCases)
    {
        SCOPED_TRACE(testing::Message() << "life " << tCase.nLife << " mark " << tCase.bMark);
        StatsSetUnitStat(m_hMonster, STAT_MAX_LIFE, 100 << 8, 0);
        // Multiplied rather than shifted because the life can be negative: -5 becomes -1280.
        StatsSetUnitStat(m_hMonster, STAT_LIFE, tCase.nLife * 256, 0);
        // The same monster serves all the cases, so the mark is explicitly set or cleared each
        // time while its other flags are kept.
        ptData->wFlags =
            static_cast<uint16_t>(tCase.bMark ? ptData->wFlags | 0x100 : ptData->wFlags & ~0x100);
        // This value must come back in both packets, at byte 7 of the hit reaction and byte 11 of
        // the mode report.
        m_hMonster->dwLastHitClass = 3;
        // Bit 0x8000 asks for the hit reaction. It is dropped again after the update, so the mode
        // report that follows runs without it.
        m_hMonster->dwFlags = (m_hMonster->dwFlags | 0x8000) & ~UNITFLAG_SENDUPDATE;
        MonMsgUpdateClient(m_ptGame, m_hMonster, &m_tClient, 1);
        m_hMonster->dwFlags &= ~0x8000u;
        SUnitSetMode(m_ptGame, m_hMonster, MONMODE_GETHIT);
        MonMsgSendMode(m_ptGame, m_hMonster, &m_tClient);
        const std::vector<ServerCommand> vSent = Sent();
        ASSERT_EQ(vSent.size(), 2u);
        EXPECT_EQ(vSent[0][0], 0x0C);
        EXPECT_EQ(vSent[0][6], 19);
        EXPECT_EQ(vSent[0][7], 3);
        EXPECT_EQ(vSent[0][8], tCase.bByte);
        EXPECT_EQ(StatsGetUnitStat(m_hMonster, STAT_LIFE_SCALE_SHOWN, 0), tCase.nShown);
        EXPECT_EQ(vSent[1][0], 0x69);
        EXPECT_EQ(vSent[1][10], tCase.bByte);
        EXPECT_EQ(vSent[1][11], 3);
    }
}

TEST_F(MonsterMsgTest, BossDataGoesWithItsModifiers)
{
    // The entries not listed are zero, as the language fills them.
    const uint8_t bMods[NUM_MONSTER_MODIFIERS] = {MONUMOD_EXTRASTRONG, MONUMOD_CURSEONHIT, MONUMOD_FIREBLAST};
    HUNIT hBoss =
        MonUniqueSpawnWithMods(m_ptGame, Room(0), UnitGetPosX(m_hMonster) + 4, UnitGetPosY(m_hMonster) + 4,
                               MONSTER_THRALL, 9999, 77, 1, 0, 0, bMods);
    ASSERT_NE(hBoss, nullptr);
    // Bit 0x800 alone is not enough, as the first update shows. It stays set for the second one,
    // where only the monster flag 0x1 has changed.
    hBoss->dwFlags = (hBoss->dwFlags | 0x800) & ~UNITFLAG_SENDUPDATE;
    MonMsgUpdateClient(m_ptGame, hBoss, &m_tClient, 1);
    EXPECT_TRUE(Sent().empty()); // not marked as having boss data
    MonsterChangeFlagsEx(hBoss, 0x1, 1);
    MonMsgUpdateClient(m_ptGame, hBoss, &m_tClient, 1);
    const std::vector<ServerCommand> vSent = Sent();
    ASSERT_EQ(vSent.size(), 1u);
    // The numbers given to the spawn return low byte first: 9999 is 0x270F, sent as 0x0F, 0x27, 0,
    // 0, and 77 is sent as 77, 0. The modifiers follow in the order they were passed.
    const ServerCommand vExpected = {
        0x57, 0x0F, 0x27, 0, 0, 1, 77, 0, MONUMOD_EXTRASTRONG, MONUMOD_CURSEONHIT, MONUMOD_FIREBLAST,
        0,    1,    0};
    EXPECT_EQ(vSent[0], vExpected);
}

// A store update for a client whose player is not there yet, and a mode
// report of a monster without a path, send nothing; the latter is logged
// once.
TEST_F(MonsterMsgTest, UpdatesWithoutPlayerOrPathSendNothing)
{
    // SetUp gives the client no unit, so this update has no player to work with.
    m_hMonster->dwFlags &= ~UNITFLAG_SENDUPDATE;
    m_hMonster->dwFlags2 |= 0x1;
    MonMsgUpdateClient(m_ptGame, m_hMonster, &m_tClient, 1);
    EXPECT_TRUE(Sent().empty());

    SUnitSetMode(m_ptGame, m_hMonster, MONMODE_WALK);
    // The path is only detached for the two reports and put back before teardown, so the monster
    // does not lose it.
    HPATH hPath = m_hMonster->hPath;
    m_hMonster->hPath = nullptr;
    MonMsgSendMode(m_ptGame, m_hMonster, &m_tClient);
    // The repeat is what tests that the message is logged once and not per report.
    MonMsgSendMode(m_ptGame, m_hMonster, &m_tClient);
    m_hMonster->hPath = hPath;
    EXPECT_TRUE(Sent().empty());
    int nLogged = 0;
    for (const std::string& sLine : m_vLog)
    {
        // Other lines may reach the sink too, so only those naming the missing path are counted.
        nLogged += sLine.find("no path") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(nLogged, 1);
}

} // namespace
