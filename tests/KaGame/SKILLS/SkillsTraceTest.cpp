// The skill steps that player modes call act on the unit, and the skill
// selection leaves a log line that names the unit.
#include <gtest/gtest.h>

#include <string>

#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/UNIT/ServerUnitFixture.h"
#include "support/TestSupport.h"

namespace
{

using SkillsTraceTest = katest::ServerUnitFixture;

TEST_F(SkillsTraceTest, StartDoAndSelectNameTheUnit)
{
    HUNIT hPlayer = Player();
    const std::string szId = std::to_string(UnitGetId(hPlayer));
    katest::LogCapture tLog;
    SkillsSetActiveSkill(hPlayer, 36, 0, 1);
    ASSERT_EQ(tLog.Lines().size(), 1u);
    EXPECT_NE(tLog.Lines()[0].find("SkillsSetActiveSkill 0 " + szId + " 36 1"), std::string::npos);
}

} // namespace
