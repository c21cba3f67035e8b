// Characters of every class in a host game learn all their class skills on
// the bundled tables through the client's skill-point command, in an order
// that the required levels and prerequisite skills allow; the server answers
// each point with the skill at level 1.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaGame/GAME/SCmdWire.h"
#include "tests/KaGame/QUESTS/QuestHostFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace SkillsLearnHostTestLocal
{

namespace
{

constexpr uint8_t kSpendPoint = 59;
constexpr int32_t kLevel = 30;
constexpr int32_t kPoints = 60;
constexpr int32_t kUnspentSkillPoints = 5;

// The class's skills in table order, each placed after its prerequisites and
// sorted by required level; a skill whose prerequisites are not all class
// skills of the class is left out (the test then misses it).
std::vector<int32_t> LearningOrder(int32_t nClass)
{
    std::vector<int32_t> vOrder;
    std::set<int32_t> tLearnt;
    const int32_t nCount = DataTablesGetClassSkillCount(nClass);
    for (int32_t nLevel = 0; nLevel <= kLevel; ++nLevel)
    {
        bool bAdded = true;
        while (bAdded)
        {
            bAdded = false;
            for (int32_t nIndex = 0; nIndex < nCount; ++nIndex)
            {
                const int32_t nSkill = DataTablesGetClassSkill(nClass, nIndex);
                const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
                if (tLearnt.count(nSkill) != 0 || ptRow->nReqLevel > nLevel)
                {
                    continue;
                }
                bool bReady = true;
                for (const int16_t nRequired : ptRow->nReqSkill)
                {
                    bReady = bReady && (nRequired < 0 || tLearnt.count(nRequired) != 0);
                }
                if (bReady)
                {
                    vOrder.push_back(nSkill);
                    tLearnt.insert(nSkill);
                    bAdded = true;
                }
            }
        }
    }
    return vOrder;
}

class SkillsLearnHostTest : public katest::QuestHostFixture
{
protected:
    // Spends one point on the skill through the client command; true when
    // the server answered with the skill at level 1.
    bool SpendPoint(int32_t nSkill)
    {
        std::vector<uint8_t> vCommand(3, kSpendPoint);
        SCmdPutWord(vCommand.data(), 1, static_cast<uint32_t>(nSkill));
        SendGame(vCommand);
        bool bAnswered = false;
        for (int nFrame = 0; nFrame < 2 && !bAnswered; ++nFrame)
        {
            m_tHost.Step(40);
            for (const katest::ServerCommand& tCommand : katest::TakeServerCommands(kClient, nullptr))
            {
                bAnswered = bAnswered || (tCommand[0] == SCMD_UNITSKILL && tCommand.size() >= 10 &&
                                          (tCommand[7] | tCommand[8] << 8) == nSkill && tCommand[9] == 1);
            }
        }
        return bAnswered;
    }
};

TEST_F(SkillsLearnHostTest, EveryClassLearnsAllItsClassSkillsThroughTheClient)
{
    for (uint8_t bClass = 0; bClass < NUM_CHARACTER_CLASSES; ++bClass)
    {
        SCOPED_TRACE(static_cast<int>(bClass));
        const std::vector<int32_t> vOrder = LearningOrder(bClass);
        EXPECT_EQ(static_cast<int32_t>(vOrder.size()), DataTablesGetClassSkillCount(bClass))
            << "some class skills need a skill outside the class or a level past " << kLevel;
        EXPECT_GE(vOrder.size(), 30U);
        std::unique_ptr<katest::ScriptedClient> pClient;
        JoinGame("Learn", "Learner", &pClient, bClass);
        WithGame(
            [&](SGAMEDATA*, HUNIT hPlayer)
            {
                StatsSetUnitStat(hPlayer, STAT_LEVEL, kLevel, 0);
                StatsSetUnitStat(hPlayer, kUnspentSkillPoints, kPoints, 0);
            });
        for (const int32_t nSkill : vOrder)
        {
            EXPECT_TRUE(SpendPoint(nSkill)) << "skill " << nSkill;
        }
        int32_t nLearnt = 0;
        WithGame(
            [&](SGAMEDATA*, HUNIT hPlayer)
            {
                for (const int32_t nSkill : vOrder)
                {
                    HSKILL hSkill = SkillsGetSkillById(hPlayer, nSkill);
                    nLearnt += hSkill != nullptr && SkillsGetLevel(hPlayer, hSkill, 0) == 1 ? 1 : 0;
                }
            });
        EXPECT_EQ(nLearnt, static_cast<int32_t>(vOrder.size()));
        Leave();
    }
}

} // namespace

} // namespace SkillsLearnHostTestLocal
