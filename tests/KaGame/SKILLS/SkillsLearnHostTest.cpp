// Characters of every class in a host game learn all their class skills on
// the bundled tables through the client's skill-point command, in an order
// that the required levels and prerequisite skills allow; the server answers
// each point with the skill at level 1.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/SKILLS/SkillsUse.h"
#include "tests/KaGame/SKILLS/SkillsLearnHostFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace SkillsLearnHostTestLocal
{

namespace
{

using SkillsLearnHostTest = katest::SkillsLearnHostFixture;

// Rules every edit of the bundled tables must keep (ctest -L rules).
using SkillsLearnHostRules = SkillsLearnHostTest;

TEST_F(SkillsLearnHostRules, EveryClassLearnsAllItsClassSkillsThroughTheClient)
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
        GrowPlayer();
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

TEST_F(SkillsLearnHostTest, AWeaponSkillWaitsForTheStrengthItNeeds)
{
    constexpr uint8_t kWarrior = 4;
    // SKILL_CRAG_HOP: a second-tier weapon skill without prerequisites
    constexpr uint8_t kAddStatPoint = 58;
    const int32_t nNeeded = DataTablesGetSkillStats(SKILL_CRAG_HOP)->nReqStr;
    std::unique_ptr<katest::ScriptedClient> pClient;
    JoinGame("Strength", "Lifter", &pClient, kWarrior);
    GrowPlayer(false);
    int32_t nStrength = 0;
    WithGame(
        [&](SGAMEDATA*, HUNIT hPlayer)
        {
            nStrength = StatsGetUnitStat(hPlayer, STAT_STRENGTH, 0);
            StatsSetUnitStat(hPlayer, STAT_UNSPENT_STAT_POINTS, nNeeded, 0);
            // A client asks for no point the server refuses (a refusal ends its game).
            EXPECT_EQ(SkillsCheckStatRequirements(hPlayer, SKILL_CRAG_HOP), 0);
        });
    ASSERT_GT(nNeeded, nStrength) << "the class starts below the skill's strength";
    for (; nStrength < nNeeded; ++nStrength)
    {
        std::vector<uint8_t> vCommand(3, kAddStatPoint);
        SCmdPutWord(vCommand.data(), 1, static_cast<uint32_t>(STAT_STRENGTH));
        SendGame(vCommand);
        Step(1);
    }
    EXPECT_TRUE(SpendPoint(SKILL_CRAG_HOP)) << "with the strength spent from stat points";
    Leave();
}

} // namespace

} // namespace SkillsLearnHostTestLocal
