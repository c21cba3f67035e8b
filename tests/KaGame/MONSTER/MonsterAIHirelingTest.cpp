// Hirelings: a hire replaces the old hireling, and the level-based stats of
// the hireling table (life floor, 64-bit life, resistances, skill levels,
// the experience of the next level).
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/Hirelings.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/SUnitMsg.h"
#include "support/ScopedRow.h"
#include "tests/KaGame/PLAYER/PlayerFixture.h"

namespace
{

// The tests drive the hireling code on units of the player fixture and judge it by what it leaves
// behind: unit stats, the player's pet list and the commands waiting for a client. Apart from the
// hiring test, each one lists a plain monster as the player's hireling and then calls
// MonsterAIUpdateHireling with a level. Where exact numbers matter, the test first writes them
// into the table row held by m_tRow, since the update derives its stats from that row. Tests that
// look at sent commands empty the client's queue beforehand, so that only the call under test is
// measured.
constexpr int32_t kHirelingId = 1; // expansion rows from level 1, then 16
constexpr int32_t kRowLevel = 1;

class MonsterAIHirelingTest : public katest::PlayerFixture
{
protected:
    // The getter hands out a const row, and the cast makes it writable for the tests. The first
    // argument, 1, selects the expansion rows, so the game is switched to expansion as well.
    MonsterAIHirelingTest()
        : m_tRow(const_cast<SHIRELINGSTATS*>(DataTablesGetHirelingStats(1, kHirelingId, kRowLevel)))
    {
        m_ptGame->dwExpansion = 1;
    }

    // A monster listed as the player's hireling of the test row.
    HUNIT Hireling(HUNIT hPlayer)
    {
        HUNIT hMonster = Monster();
        // MonsterAIUpdateHireling is given no hireling id, so the pet record is what ties this
        // monster to the test row.
        PlayerPetsAdd(m_ptGame, hPlayer, hMonster, PLAYER_PET_HIRELING, SPETRECORD{7, 0, kHirelingId});
        return hMonster;
    }
    static int32_t Stat(HUNIT hUnit, int32_t nStat) { return StatsGetUnitBaseStat(hUnit, nStat, 0); }
    // A skill of the table that a level-1 hireling may have.
    static int32_t FirstLowSkill()
    {
        // The search starts at 1 because 0 is the answer for "none found", which the caller
        // rejects. The null check comes first, so a gap in the table is passed over before its
        // required level is asked for.
        for (int32_t nSkill = 1; nSkill < 400; ++nSkill)
        {
            if (DataTablesGetSkillStats(nSkill) != nullptr && SkillsGetReqLevel(nSkill) <= kRowLevel)
            {
                return nSkill;
            }
        }
        return 0;
    }

    katest::ScopedRow<SHIRELINGSTATS> m_tRow;
};

TEST_F(MonsterAIHirelingTest, HiringASecondRemovesTheFirstFromTheWorldAndThePets)
{
    SCLIENT* ptClient = nullptr;
    HUNIT hPlayer = PlayerWithClient(&ptClient);
    StatsSetUnitStat(hPlayer, STAT_LEVEL, 10, 0);
    const SHIRELINGHIRE tHire{0, 12345};
    HUNIT hFirst = Monster();
    MonsterAIHireling(m_ptGame, hPlayer, hFirst, 0xFFFF, &tHire, 1);
    ASSERT_EQ(PlayerPetsGetFirstOfType(m_ptGame, hPlayer, PLAYER_PET_HIRELING, 1), hFirst);
    EXPECT_EQ(AIGetOwner(hFirst), hPlayer);
    EXPECT_NE(hFirst->dwFlags & 0x80000000u, 0u);
    // A new hire starts with the experience of its level.
    const int32_t nLevel = Stat(hFirst, STAT_LEVEL);
    // The hire fills the pet record itself, so the hireling id is read back from it and not
    // assumed to be kHirelingId.
    const SPETRECORD* ptRecord = PlayerPetsGetPetRecord(m_ptGame, hPlayer, UnitGetId(hFirst));
    ASSERT_NE(ptRecord, nullptr);
    const SHIRELINGSTATS* ptRow = DataTablesGetHirelingStats(1, ptRecord->nHirelingId, nLevel);
    ASSERT_NE(ptRow, nullptr);
    EXPECT_EQ(static_cast<uint32_t>(Stat(hFirst, STAT_EXPERIENCE)),
              DataTablesGetHirelingExperience(nLevel, ptRow->nExpPerLvl));
    // Reading the ids also empties the queue. Without this the HIRELINGSTATE check below could be
    // met by a command of the first hire.
    SentIds(ptClient);

    // The id is taken while the first hireling still exists. After the second hire its handle must
    // not be used, and only a lookup by id can show that the unit is gone.
    const uint32_t dwFirstId = UnitGetId(hFirst);
    HUNIT hSecond = Monster();
    MonsterAIHireling(m_ptGame, hPlayer, hSecond, 0xFFFF, &tHire, 1);
    EXPECT_EQ(SUnitFindUnit(m_ptGame, UNIT_MONSTER, dwFirstId), nullptr);
    EXPECT_EQ(PlayerPetsGetFirstOfType(m_ptGame, hPlayer, PLAYER_PET_HIRELING, 1), hSecond);
    EXPECT_EQ(PlayerPetsCount(hPlayer), 1);
    const std::vector<uint8_t> vIds = SentIds(ptClient);
    EXPECT_NE(std::find(vIds.begin(), vIds.end(), SCMD_HIRELINGSTATE), vIds.end());
}

TEST_F(MonsterAIHirelingTest, LevelStatsFollowTheRowIn64Bits)
{
    struct SCASE
    {
        const char* szName;
        int32_t nLevel;
        int32_t nHp;
        int32_t nHpPerLvl;
        int32_t nResistPerLvl;
        int64_t nLife; // expected maximum life
        int32_t nResist;
    };
    // Growth counts from the row's level 1, and life is in 1/256 points. The first case gives 10 +
    // 1 * 2 = 12 points, which is raised to the floor of 40 * 256 = 0x2800. Resistance adds a
    // quarter of nResistPerLvl per level, rounded down: at level 4 that is 10 + 9 / 4 = 12. Every
    // level stays below 16, where the next row would take over from the edited one.
    const SCASE atCases[] = {
        {"life below 40 points", 3, 10, 1, 4, 0x2800, 12},
        {"plain life", 5, 100, 10, 3, (100 + 10 * 4) * 256, 10 + 3 * 4 / 4},
        {"a quarter of resist/lvl", 4, 100, 10, 3, (100 + 10 * 3) * 256, 10 + 3 * 3 / 4},
        // 29,000,000 points x 256 do not fit 32 bits: clamped, never wrapped.
        {"large row", 10, 20000000, 1000000, 0, INT32_MAX, 10},
    };
    HUNIT hPlayer = Player();
    HUNIT hHireling = Hireling(hPlayer);
    for (const SCASE& tCase : atCases)
    {
        // The row must be rewritten before the update reads it. One hireling serves all cases, and
        // its level also drops from 5 to 4, so each update has to replace the earlier values and
        // not add to them.
        m_tRow->nHp = tCase.nHp;
        m_tRow->nHpPerLvl = tCase.nHpPerLvl;
        m_tRow->nResist = 10;
        m_tRow->nResistPerLvl = tCase.nResistPerLvl;
        MonsterAIUpdateHireling(m_ptGame, hPlayer, hHireling, tCase.nLevel);
        EXPECT_EQ(Stat(hHireling, STAT_LEVEL), tCase.nLevel) << tCase.szName;
        EXPECT_EQ(Stat(hHireling, STAT_MAX_LIFE), tCase.nLife) << tCase.szName;
        // Current life equals the maximum after each update, so a change of level also fills the
        // hireling up.
        EXPECT_EQ(StatsGetUnitStat(hHireling, STAT_LIFE, 0), tCase.nLife) << tCase.szName;
        for (int32_t nStat : {39, 41, 43, 45})
        {
            EXPECT_EQ(Stat(hHireling, nStat), tCase.nResist) << tCase.szName << " stat " << nStat;
        }
    }
}

TEST_F(MonsterAIHirelingTest, ASkillWithLvlPerLvl16GainsALevelEveryTwoLevels)
{
    const int32_t nSkill = FirstLowSkill();
    ASSERT_GT(nSkill, 0);
    m_tRow->nSkill[0] = nSkill;
    m_tRow->nMode[0] = 1;
    m_tRow->nSkillLevel[0] = 1;
    m_tRow->nLvlPerLvl[0] = 16;
    // Empties the second slot, so that the table's own skill there plays no part.
    m_tRow->nSkill[1] = 0;
    HUNIT hPlayer = Player();
    HUNIT hHireling = Hireling(hPlayer);
    // The pairs follow 1 + (level - 1) * 16 / 32, rounded down: level 2 gives 1 + 16 / 32 = 1,
    // level 3 gives 1 + 32 / 32 = 2 and level 5 gives 1 + 64 / 32 = 3.
    for (auto [nLevel, nSkillLevel] : {std::pair{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}})
    {
        MonsterAIUpdateHireling(m_ptGame, hPlayer, hHireling, nLevel);
        EXPECT_EQ(SkillsGetLevelById(hHireling, nSkill), nSkillLevel) << "level " << nLevel;
    }
}

TEST_F(MonsterAIHirelingTest, TheNextLevelsExperienceEndsBeforeTheMaximumLevel)
{
    HUNIT hPlayer = Player();
    HUNIT hHireling = Hireling(hPlayer);
    const int32_t nMax = DataTablesGetMaxLevel(0);
    ASSERT_GT(nMax, 3);
    for (int32_t nLevel : {nMax - 2, nMax - 1, nMax})
    {
        MonsterAIUpdateHireling(m_ptGame, hPlayer, hHireling, nLevel);
        // The row is looked up again for each level, because levels this high can belong to a
        // later row than the one in m_tRow.
        const SHIRELINGSTATS* ptRow = DataTablesGetHirelingStats(1, kHirelingId, nLevel);
        ASSERT_NE(ptRow, nullptr);
        // Only nMax - 2 still has a next level to reach. If the maximum were 99, level 97 would
        // expect the experience of 98, while 98 and 99 would both expect 0.
        const uint32_t dwNext =
            nLevel < nMax - 1 ? DataTablesGetHirelingExperience(nLevel + 1, ptRow->nExpPerLvl) : 0;
        EXPECT_EQ(static_cast<uint32_t>(Stat(hHireling, STAT_LEVEL_EXPERIENCE)), dwNext) << nLevel;
        EXPECT_GE(static_cast<uint32_t>(Stat(hHireling, STAT_EXPERIENCE)),
                  DataTablesGetHirelingExperience(nLevel, ptRow->nExpPerLvl));
    }
}

// A level-up shows the owner's client the number 3452 over the hireling.
TEST_F(MonsterAIHirelingTest, ALevelUpShowsItsNumberToTheOwner)
{
    SCLIENT* ptClient = nullptr;
    HUNIT hPlayer = PlayerWithClient(&ptClient);
    HUNIT hHireling = Hireling(hPlayer);
    SentIds(ptClient);
    MonsterAIUpdateHireling(m_ptGame, hPlayer, hHireling, 5);
    bool bValid = false;
    int32_t nShown = 0;
    for (const katest::ServerCommand& tCommand : katest::TakeQueuedCommands(ptClient, &bValid))
    {
        if (tCommand[0] == 0x27)
        {
            // The size is asserted before the fixed offsets below are read.
            ASSERT_EQ(tCommand.size(), 40u);
            EXPECT_EQ(tCommand[1], UNIT_MONSTER);
            // The id is stored low byte first. The top byte is made unsigned before the shift, so
            // an id with its highest bit set does not overflow a signed int.
            EXPECT_EQ(tCommand[2] | tCommand[3] << 8 | tCommand[4] << 16 |
                          static_cast<uint32_t>(tCommand[5]) << 24,
                      UnitGetId(hHireling));
            EXPECT_EQ(tCommand[6], 1);
            EXPECT_EQ(tCommand[8], 3);
            EXPECT_EQ(tCommand[10] | tCommand[11] << 8, 3452);
            ++nShown;
        }
    }
    EXPECT_TRUE(bValid);
    EXPECT_EQ(nShown, 1);
}

TEST_F(MonsterAIHirelingTest, TheOwnersClientHearsTheHirelingsStatsInOrder)
{
    SCLIENT* ptClient = nullptr;
    HUNIT hPlayer = PlayerWithClient(&ptClient);
    HUNIT hHireling = Hireling(hPlayer);
    MonsterAIUpdateHireling(m_ptGame, hPlayer, hHireling, 5);
    // Messages can wait in two places, on the hireling and on its owner's client. Both are emptied
    // here, so that stats queued by the update do not mix with those of the sync.
    SUnitMsgFreeQueue(hHireling);
    SentIds(ptClient);
    MonsterAISyncHirelingStats(m_ptGame, hPlayer, 1);
    SUnitMsgSendQueued(hHireling, ptClient);
    bool bValid = false;
    std::vector<uint8_t> vStats;
    for (const katest::ServerCommand& tCommand : katest::TakeQueuedCommands(ptClient, &bValid))
    {
        // A stat travels in one of three command forms, and byte 1 holds its id in each. Comparing
        // the ids alone checks order, gaps and repeats whatever the form.
        if (tCommand[0] == SCMD_UNITSTATBYTE || tCommand[0] == SCMD_UNITSTATWORD ||
            tCommand[0] == SCMD_UNITSTATFULL)
        {
            vStats.push_back(tCommand[1]);
        }
    }
    EXPECT_TRUE(bValid);
    EXPECT_EQ(vStats, (std::vector<uint8_t>{12, 0, 2, 7, 6, 31, 13, 30, 21, 22, 39, 41, 43, 45}));
}

} // namespace
