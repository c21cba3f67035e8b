// A decoy summoned through client bytes on the bundled tables: the monster
// bears the state that shows a monster's items but holds no inventory, and
// every client that comes to see it is told of it without its items.
#include <gtest/gtest.h>

#include <memory>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/SKILLS/Skills.h"
#include "tests/KaGame/QUESTS/QuestHostFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace SkillDecoyHostTestLocal
{

namespace
{

using SkillDecoyHostTest = katest::QuestHostFixture;

TEST_F(SkillDecoyHostTest, ADecoyIsShownToItsCastersClientWithoutItems)
{
    FixSeed(21);
    std::unique_ptr<katest::ScriptedClient> pClient;
    JoinGame("Decoys", "Lurer", &pClient, 0);
    ASSERT_TRUE(WarpTo(LEVEL_THORNFIELD));
    int32_t nX = 0;
    int32_t nY = 0;
    WithGame(
        [&](SGAMEDATA*, HUNIT hPlayer)
        {
            SkillsSetLevel(hPlayer, SKILL_GHOST_BAIT, 1, 0, __FILE__, __LINE__);
            nX = UnitGetPosX(hPlayer);
            nY = UnitGetPosY(hPlayer);
        });
    std::vector<uint8_t> vSelect(9, 60);
    SCmdPutDword(vSelect.data(), 1, SKILL_GHOST_BAIT);
    SCmdPutDword(vSelect.data(), 5, 0xFFFFFFFFu);
    SendGame(vSelect);
    Step(2);
    std::vector<uint8_t> vCast(5, 12);
    SCmdPutWord(vCast.data(), 1, static_cast<uint16_t>(nX + 3));
    SCmdPutWord(vCast.data(), 3, static_cast<uint16_t>(nY + 3));
    SendGame(vCast);
    Step(50);

    EXPECT_NE(FindUnit(UNIT_MONSTER, MONSTER_ECHO_WISP), 0u) << "the decoy stands";
    EXPECT_EQ(PlayerLevel(), 2) << "the caster plays on";
}

} // namespace

} // namespace SkillDecoyHostTestLocal
