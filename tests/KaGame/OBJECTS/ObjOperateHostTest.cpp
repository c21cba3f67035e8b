// A client touches objects whose use takes it elsewhere (portals, twin
// objects, level warps): a lawful touch, whatever it leads to, keeps the
// client in the game.
#include <gtest/gtest.h>

#include <memory>

#include "KaCommon/DATATBLS/Objects.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaGame/UNIT/SUnit.h"
#include "tests/KaGame/OBJECTS/RowEdit.h"
#include "tests/KaGame/QUESTS/QuestHostFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace ObjOperateHostTestLocal
{

namespace
{

struct SOPERATECASE
{
    int32_t nOperateFn;
    int32_t nClass; // given the function for the case
    int32_t nMode;
    LEVELID eArrives; // LEVEL_ID_NONE: stays where he joined
};

constexpr SOPERATECASE satCases[] = {
    {15, 59, OBJECTMODE_OPENED, LEVEL_ID_NONE},            // a town portal without a partner or destination
    {27, OBJECT_TORCH, OBJECTMODE_OPENED, LEVEL_ID_NONE},  // a twin object alone on its level
    {34, OBJECT_TORCH, OBJECTMODE_NEUTRAL, LEVEL_ID_NONE}, // the first touch opens it
    {34, OBJECT_TORCH, OBJECTMODE_OPENED, LEVEL_ID_NONE},  // outside its two levels it leads nowhere
    {43, 100, OBJECTMODE_NEUTRAL,
     LEVEL_ID_NONE}, // the warp to level 73, not made while its act is not loaded
    {43, 377, OBJECTMODE_NEUTRAL, LEVEL_ID_NONE},          // the warp to its attribute level
    {50, OBJECT_TORCH, OBJECTMODE_NEUTRAL, LEVEL_ID_NONE}, // a warp not opened yet does nothing
    {65, OBJECT_TORCH, OBJECTMODE_NEUTRAL, LEVEL_ID_NONE}, // a quest object whose script is not written yet
};

class ObjOperateHostTest : public katest::QuestHostFixture, public ::testing::WithParamInterface<SOPERATECASE>
{
};

TEST_P(ObjOperateHostTest, ALawfulTouchOfAWarpObjectDoesNotDropTheClient)
{
    const SOPERATECASE& rtCase = GetParam();
    const int32_t nClass = rtCase.nClass;
    RowEdit tRow(nClass);
    tRow->nOperateFn = static_cast<decltype(tRow->nOperateFn)>(rtCase.nOperateFn);

    std::unique_ptr<katest::ScriptedClient> pClient;
    JoinGame("Touches", "Toucher", &pClient);
    const LEVELID eJoined = PlayerLevel();
    uint32_t dwObject = 0;
    WithGame(
        [&](SGAMEDATA* ptGame, HUNIT hPlayer)
        {
            HUNIT hObject =
                SUnitAllocUnit(UNIT_OBJECT, nClass, UnitGetPosX(hPlayer) + 2, UnitGetPosY(hPlayer), ptGame,
                               UnitGetRoom(hPlayer), SUNIT_ALLOC_PLACE, rtCase.nMode, 0);
            dwObject = hObject != nullptr ? UnitGetId(hObject) : 0;
        });
    ASSERT_NE(dwObject, 0u) << nClass;
    ASSERT_TRUE(WalkUpTo(UNIT_OBJECT, dwObject)) << nClass;
    SendUnitCommand(19, UNIT_OBJECT, dwObject);
    Step(30);
    SGAMEDATA* ptGame = SrvLockGame(m_dwClient);
    EXPECT_NE(ptGame, nullptr) << "operate function " << rtCase.nOperateFn << ", class " << nClass
                               << ", mode " << rtCase.nMode;
    if (ptGame != nullptr)
    {
        SrvUnlockGame(ptGame);
        StepUntil(SYSBYTE_IN_GAME, 50);
        EXPECT_EQ(PlayerLevel(), rtCase.eArrives != LEVEL_ID_NONE ? rtCase.eArrives : eJoined);
        pClient->Leave();
        SrvPumpNetwork();
    }
    Step(5);
}

INSTANTIATE_TEST_SUITE_P(WarpObjects, ObjOperateHostTest, ::testing::ValuesIn(satCases));

} // namespace

} // namespace ObjOperateHostTestLocal
