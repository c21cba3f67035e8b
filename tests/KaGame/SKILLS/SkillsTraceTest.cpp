// The skill steps that player modes call leave a log line that names the
// unit, so mode tests can see them run.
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
    SkillsStartUnitSkill(m_ptGame, hPlayer);
    SkillsDoUnitSkill(m_ptGame, hPlayer);
    SkillsSetActiveSkill(hPlayer, 36, 0, 1);
    ASSERT_EQ(tLog.Lines().size(), 3u);
    EXPECT_NE(tLog.Lines()[0].find("SkillsStartUnitSkill 0 " + szId), std::string::npos);
    EXPECT_NE(tLog.Lines()[1].find("SkillsDoUnitSkill 0 " + szId), std::string::npos);
    EXPECT_NE(tLog.Lines()[2].find("SkillsSetActiveSkill 0 " + szId + " 36 1"), std::string::npos);
}

} // namespace
