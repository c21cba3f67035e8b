// The bundled act-1 town as a host game plays it: a client walks up to the
// herbwife, who greets him (her quest marks her for him), talks to her while
// she stands still, and halts her at a point she then walks to.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/UNIT/SUnitInactive.h"
#include "tests/KaGame/QUESTS/QuestHostFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace AiTownHostTestLocal
{

namespace
{

constexpr uint8_t kNpcMark = 0x8A;
constexpr uint8_t kTalkAnswer = 0x27;
constexpr uint8_t kHalt = 89;

class AiTownHostTest : public katest::QuestHostFixture
{
protected:
    AiTownHostTest() : QuestHostFixture(31) {}

    struct SNPC
    {
        int32_t nX = 0;
        int32_t nY = 0;
        int32_t eMode = -1;
        int32_t nCountdown = 0;
        int32_t nPlayerX = 0;
        int32_t nPlayerY = 0;
    };
    SNPC Look(uint32_t dwNpc)
    {
        SNPC tNpc;
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT hPlayer)
            {
                tNpc.nPlayerX = UnitGetPosX(hPlayer);
                tNpc.nPlayerY = UnitGetPosY(hPlayer);
                if (HUNIT hNpc = SUnitFindUnit(ptGame, UNIT_MONSTER, dwNpc))
                {
                    tNpc.nX = UnitGetPosX(hNpc);
                    tNpc.nY = UnitGetPosY(hNpc);
                    tNpc.eMode = UnitGetMode(hNpc);
                    tNpc.nCountdown = SUnitGetAiControl(hNpc)->nGreetCountdown;
                }
            });
        return tNpc;
    }
};

TEST_F(AiTownHostTest, TheHerbwifeGreetsKeepsStillWhileTalkingAndWalksToTheHaltPoint)
{
    std::unique_ptr<katest::ScriptedClient> pClient;
    JoinGame("Town talk", "Greeter", &pClient);
    const uint32_t dwHerbwife = FindUnit(UNIT_MONSTER, MONSTER_HERBWIFE);
    ASSERT_NE(dwHerbwife, 0u);
    ASSERT_TRUE(WalkUpTo(UNIT_MONSTER, dwHerbwife));

    // Her greeting search finds the player through her quest's mark.
    EXPECT_TRUE(StepUntil(kNpcMark, 80)) << "the mark of her quest";
    EXPECT_GT(Look(dwHerbwife).nCountdown, 0) << "she greeted him";

    // Talking, she keeps still.
    SendUnitCommand(19, UNIT_MONSTER, dwHerbwife);
    ASSERT_TRUE(StepUntil(kTalkAnswer, 50));
    const SNPC tTalk = Look(dwHerbwife);
    for (int32_t nFrame = 0; nFrame < 40; ++nFrame)
    {
        Step(1);
        const SNPC tNow = Look(dwHerbwife);
        EXPECT_EQ(tNow.nX, tTalk.nX);
        EXPECT_EQ(tNow.nY, tTalk.nY);
        EXPECT_NE(tNow.eMode, MONMODE_WALK);
    }

    // Halted at a point 4 to her west, she walks there.
    const int32_t nPointX = tTalk.nX - 4;
    const int32_t nPointY = tTalk.nY;
    std::vector<uint8_t> vHalt(17, 0);
    vHalt[0] = kHalt;
    SCmdPutDword(vHalt.data(), 1, UNIT_MONSTER);
    SCmdPutDword(vHalt.data(), 5, dwHerbwife);
    SCmdPutDword(vHalt.data(), 9, static_cast<uint32_t>(nPointX));
    SCmdPutDword(vHalt.data(), 13, static_cast<uint32_t>(nPointY));
    SendGame(vHalt);
    bool bWalked = false;
    for (int32_t nFrame = 0; nFrame < 80; ++nFrame)
    {
        Step(1);
        bWalked = bWalked || Look(dwHerbwife).eMode == MONMODE_WALK;
    }
    const SNPC tHalted = Look(dwHerbwife);
    EXPECT_TRUE(bWalked);
    EXPECT_LE(std::abs(tHalted.nX - nPointX), 2);
    EXPECT_LE(std::abs(tHalted.nY - nPointY), 2);

    pClient->Leave();
    SrvPumpNetwork();
    Step(5);
}

} // namespace

} // namespace AiTownHostTestLocal
