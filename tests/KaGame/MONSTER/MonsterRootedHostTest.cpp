// Monsters that never leave their spot, on the bundled tables: a rootling of
// the first field, which strikes players and drops treasure, is hurt by a
// blow and by a thrown javelin a client orders at it; and every class the
// levels draw that fights can be picked out and struck as the walking ones
// can.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/SKILLS/SkillsUse.h"
#include "KaCommon/Stats/Stats.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "tests/KaGame/QUESTS/QuestHostFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace MonsterRootedHostTestLocal
{

namespace
{

constexpr uint8_t kLeftSkillAtUnit = 6;
constexpr uint8_t kRightSkillAtUnit = 13;
constexpr uint8_t kSelectSkill = 60;
constexpr int32_t kSeed = 23;
constexpr int32_t kFrames = 80;
constexpr int32_t kRetry = 10;
constexpr int32_t kPlenty = 5000 << 8;
constexpr int32_t kAttackRating = 5000;
constexpr uint32_t kStopsMissiles = 0x5;
constexpr std::pair<int32_t, int32_t> kSpots[] = {{2, 0}, {0, 2},  {-2, 0}, {0, -2},
                                                  {2, 2}, {-2, 2}, {2, -2}, {-2, -2}};
constexpr int32_t kAttackModes[] = {MONMODE_ATTACK1, MONMODE_ATTACK2, MONMODE_CAST,  MONMODE_SKILL1,
                                    MONMODE_SKILL2,  MONMODE_SKILL3,  MONMODE_SKILL4};

struct SSTRIKECASE
{
    const char* szWhat;
    uint8_t bClass;
    int32_t nSkill; // selected on the right first; -1: the blow of the left side
    uint8_t bCommand;
};

const SSTRIKECASE sgcStrikes[] = {
    {"a blow", CHARCLASS_WARRIOR, -1, kLeftSkillAtUnit},
    {"a hurled javelin", CHARCLASS_RANGER, SKILL_HURL, kRightSkillAtUnit},
};

class MonsterRootedHostTest : public katest::QuestHostFixture
{
protected:
    // A rootling beside the player with nothing between them that stops a
    // missile; its id and life.
    void PlantRootling()
    {
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT hPlayer)
            {
                StatsSetUnitStat(hPlayer, STAT_ATTACK_RATING, kAttackRating, 0);
                const int32_t nX = UnitGetPosX(hPlayer);
                const int32_t nY = UnitGetPosY(hPlayer);
                for (const auto& [nDX, nDY] : kSpots)
                {
                    HUNIT hRootling =
                        SkillsIsLineClear(nX, nY, nX + nDX, nY + nDY, UnitGetRoom(hPlayer), kStopsMissiles)
                            ? QUESTSSpawnMonsterNear(ptGame, nX + nDX, nY + nDY, UnitGetRoom(hPlayer), 0,
                                                     MONSTER_ROOTLING)
                            : nullptr;
                    if (hRootling != nullptr && !SkillsIsLineClearToUnit(nX, nY, hRootling, kStopsMissiles))
                    {
                        SUnitFreeUnit(ptGame, hRootling);
                        hRootling = nullptr;
                    }
                    if (hRootling != nullptr)
                    {
                        m_dwRootling = UnitGetId(hRootling);
                        m_nLife = StatsGetUnitStat(hRootling, STAT_LIFE, 0);
                        return;
                    }
                }
            });
    }

    bool Hurt()
    {
        bool bHurt = false;
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT hPlayer)
            {
                StatsSetUnitStat(hPlayer, STAT_MAX_LIFE, kPlenty, 0);
                StatsSetUnitStat(hPlayer, STAT_LIFE, kPlenty, 0);
                const HUNIT hRootling = SUnitFindUnit(ptGame, UNIT_MONSTER, m_dwRootling);
                bHurt = hRootling == nullptr || SUnitIsDead(hRootling) ||
                        StatsGetUnitStat(hRootling, STAT_LIFE, 0) < m_nLife;
            });
        return bHurt;
    }

    std::unique_ptr<katest::ScriptedClient> m_pClient;
    uint32_t m_dwRootling = 0;
    int32_t m_nLife = 0;
};

TEST_F(MonsterRootedHostTest, ARootlingIsHurtByTheBlowsAndThrowsAClientOrdersAtIt)
{
    for (const SSTRIKECASE& tCase : sgcStrikes)
    {
        SCOPED_TRACE(tCase.szWhat);
        FixSeed(kSeed);
        JoinGame("Roots", "Weeder", &m_pClient, tCase.bClass);
        ASSERT_TRUE(WarpTo(LEVEL_THORNFIELD));
        m_dwRootling = 0;
        PlantRootling();
        ASSERT_NE(m_dwRootling, 0u);
        ASSERT_GT(m_nLife, 0);
        if (tCase.nSkill >= 0)
        {
            std::vector<uint8_t> vSelect(9, kSelectSkill);
            SCmdPutDword(vSelect.data(), 1, static_cast<uint32_t>(tCase.nSkill));
            SCmdPutDword(vSelect.data(), 5, SKILLS_OWN_SKILL);
            SendGame(vSelect);
            Step(1);
        }
        bool bHurt = false;
        for (int nFrame = 0; nFrame < kFrames && !bHurt; ++nFrame)
        {
            if (nFrame % kRetry == 0)
            {
                SendUnitCommand(tCase.bCommand, UNIT_MONSTER, m_dwRootling);
            }
            Step(1);
            bHurt = Hurt();
        }
        EXPECT_TRUE(bHurt) << "the rootling was struck";
        Leave();
    }
}

// A class drawn by a level that is hostile, can be killed and has a mode to
// strike or cast in is picked out and struck by its display row.
TEST_F(MonsterRootedHostTest, EveryFightingClassTheLevelsDrawCanBePickedAndStruck)
{
    std::set<int32_t> tDrawn;
    for (int32_t nLevel = 0; nLevel < sgtDataTables.nLevelData; ++nLevel)
    {
        if (const SLEVELDATA* ptLevel = DataTablesGetLevelData(static_cast<LEVELID>(nLevel)))
        {
            tDrawn.insert(std::begin(ptLevel->nMon), std::end(ptLevel->nMon));
            tDrawn.insert(std::begin(ptLevel->nNMon), std::end(ptLevel->nNMon));
            tDrawn.insert(std::begin(ptLevel->nUMon), std::end(ptLevel->nUMon));
        }
    }
    int32_t nFighters = 0;
    for (const int32_t nClass : tDrawn)
    {
        const SMONSTERSTATS* ptRow = nClass >= 0 ? DataTablesGetMonStats(nClass) : nullptr;
        const SMONSTERSTATS2* ptRow2 = nClass >= 0 ? DataTablesGetMonStats2ByClass(nClass) : nullptr;
        if (ptRow == nullptr || ptRow2 == nullptr || ptRow->nAlign != 0 ||
            !DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_KILLABLE))
        {
            continue;
        }
        bool bFights = false;
        for (const int32_t nMode : kAttackModes)
        {
            bFights = bFights || ((ptRow2->dwModes >> nMode) & 1) != 0;
        }
        if (!bFights)
        {
            continue;
        }
        ++nFighters;
        EXPECT_TRUE(DataTablesMonStats2HasFlag(*ptRow2, MONSTATS2FLAG_ISSEL)) << "class " << nClass;
        EXPECT_TRUE(DataTablesMonStats2HasFlag(*ptRow2, MONSTATS2FLAG_ISATT)) << "class " << nClass;
    }
    EXPECT_GT(nFighters, 200);
}

} // namespace

} // namespace MonsterRootedHostTestLocal
