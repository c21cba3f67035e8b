// The first town's characters outlive a player's trip out of town: their
// rooms are released while he is away, and each character is stored with its
// room and stands there again when he comes back.
#include <gtest/gtest.h>

#include <memory>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/UNITS/Units.h"
#include "QuestHostFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace QuestsTownStayTestLocal
{

namespace
{

using QuestsTownStayTest = katest::QuestHostFixture;

constexpr int32_t kTownCharacters[] = {147, 148, 150, 154, 155, 266};

TEST_F(QuestsTownStayTest, TheTownCharactersAreThereAfterFiveHundredFramesInLevelEight)
{
    for (const int32_t nSeed : {7, 19, 23})
    {
        SCOPED_TRACE(testing::Message() << "seed " << nSeed);
        FixSeed(nSeed);
        std::unique_ptr<katest::ScriptedClient> pClient;
        JoinGame("Stay", "Traveller", &pClient);
        for (const int32_t nClass : kTownCharacters)
        {
            EXPECT_NE(FindUnit(UNIT_MONSTER, nClass, LEVEL_HEARTHOLD), 0u)
                << "class " << nClass << " before the trip";
        }
        ASSERT_TRUE(WarpTo(LEVEL_MURKWATER_MARSH));
        Step(500);
        ASSERT_TRUE(WarpTo(LEVEL_HEARTHOLD));
        for (const int32_t nClass : kTownCharacters)
        {
            EXPECT_NE(FindUnit(UNIT_MONSTER, nClass, LEVEL_HEARTHOLD), 0u)
                << "class " << nClass << " after the trip";
        }
        pClient->Leave();
        SrvPumpNetwork();
        Step(5);
    }
}

} // namespace

} // namespace QuestsTownStayTestLocal
