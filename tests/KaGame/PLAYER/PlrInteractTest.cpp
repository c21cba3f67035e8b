// Clicking a unit: acting on it when near, running to it and acting on
// arrival, the units that cannot be clicked, and clicking oneself.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/UnitObject.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/SCmdWire.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitInactive.h"
#include "PlayerFixture.h"
#include "support/ItemUnits.h"
#include "support/ScopedRow.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace PlrInteractTestLocal
{

namespace
{

constexpr int32_t kAiEventKind = 2;
// Written into the monster row's nAI by the halt test, so that the NPC runs this AI row while its
// hold is watched.
constexpr int16_t kTownRow = 32;

// Each test sends a raw click message through the dispatcher and then looks at the player's mode,
// the pending flag and the interaction partner. Time stands still in between: a run only advances
// when a test raises dwFrame and processes the events itself.
class PlrInteractTest : public katest::PlayerFixture
{
protected:
    // A standing player with stamina to run and an inventory.
    // A monster whose class talks (for the length of the test).
    HUNIT Talker()
    {
        // The row belongs to the monster class, not to one monster, so the flag set here shows on
        // every unit of that class. The guard is made before the flag is set, so that it holds the
        // unchanged row.
        auto* ptRow = const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(MONSTER_THRALL));
        m_pTalkRow = std::make_unique<katest::ScopedRow<SMONSTERSTATS>>(ptRow);
        ptRow->dwFlags |= 1u << MONSTATSFLAG_INTERACT;
        return Monster();
    }
    // Kept in the fixture because a guard local to Talker() would end on return, before the test
    // sends its click.
    std::unique_ptr<katest::ScopedRow<SMONSTERSTATS>> m_pTalkRow;
    HUNIT Clicker()
    {
        HUNIT hPlayer = Player();
        // The stat takes the value shifted left by eight: 100000 << 8 is 25600000, which still
        // fits an int32_t.
        StatsSetUnitStat(hPlayer, STAT_STAMINA, 100000 << 8, 0);
        hPlayer->ptInventory = INVENTORYAlloc(m_ptGame->hMemPool, hPlayer);
        return hPlayer;
    }
    // The unit placed to the right of the player at the first offset whose
    // distance is nDistance.
    static void PutBeside(HUNIT hPlayer, HUNIT hUnit, int32_t nDistance)
    {
        // The distance function need not return the plain offset, so offsets 1 to 79 are tried
        // until it gives the wanted value. If none does, the failure is recorded but the test goes
        // on, with the unit left at offset 79.
        for (int32_t nOffset = 1; nOffset < 80; ++nOffset)
        {
            MoveTo(hUnit, UnitGetPosX(hPlayer) + nOffset, UnitGetPosY(hPlayer));
            if (UnitGetDistance(hPlayer, hUnit) == nDistance)
            {
                return;
            }
        }
        ADD_FAILURE() << "no offset gives distance " << nDistance;
    }
    // The same search along y. It keeps the unit off the line of a player who is running along x.
    static void PutBelow(HUNIT hPlayer, HUNIT hUnit, int32_t nDistance)
    {
        for (int32_t nOffset = 1; nOffset < 80; ++nOffset)
        {
            MoveTo(hUnit, UnitGetPosX(hPlayer), UnitGetPosY(hPlayer) + nOffset);
            if (UnitGetDistance(hPlayer, hUnit) == nDistance)
            {
                return;
            }
        }
        ADD_FAILURE() << "no offset gives distance " << nDistance;
    }
    // Here nDistance is a plain x offset, not a result of UnitGetDistance, so a test that depends
    // on reach has to check the distance itself.
    HUNIT GroundItem(HUNIT hPlayer, int32_t nDistance)
    {
        SITEMCREATE tCreate{};
        tCreate.ptGame = m_ptGame;
        tCreate.nItemIndex = katest::ItemIndex("hax");
        tCreate.nItemLevel = 1;
        tCreate.hRoom = UnitGetRoom(hPlayer);
        tCreate.eMode = ITEM_MODE_ONGROUND;
        tCreate.nX = UnitGetPosX(hPlayer) + nDistance;
        tCreate.nY = UnitGetPosY(hPlayer);
        tCreate.wUnitFlags = 1;
        return ITEMSCreateItem(m_ptGame, &tCreate, 0);
    }
    // A negative nFlag leaves the last field out: one command byte and two dwords make 9 bytes,
    // and a flag makes 13. Zero is a real flag value and is sent. The return value is the
    // dispatcher's own answer.
    int32_t Send(HUNIT hPlayer, uint8_t bCmd, uint32_t dwType, uint32_t dwId, int32_t nFlag = -1)
    {
        std::vector<uint8_t> vMessage(nFlag < 0 ? 9 : 13);
        SCmdPutByte(vMessage.data(), 0, bCmd);
        SCmdPutDword(vMessage.data(), 1, dwType);
        SCmdPutDword(vMessage.data(), 5, dwId);
        if (nFlag >= 0)
        {
            SCmdPutDword(vMessage.data(), 9, static_cast<uint32_t>(nFlag));
        }
        return PlayerMsgDispatch(m_ptGame, hPlayer, vMessage.data(), static_cast<int32_t>(vMessage.size()));
    }
    // Frames until the player no longer moves (at most 200).
    void Arrive(HUNIT hPlayer)
    {
        // The bound of 400 frames turns a player who never stops into a failed check below instead
        // of an endless loop.
        for (int32_t i = 0; i < 400 && SUnitIsMoving(hPlayer); ++i)
        {
            // Events are due at a frame number, so the counter has to go up before they are
            // processed.
            ++m_ptGame->dwFrame;
            EventProcessEvents(m_ptGame);
        }
        // A fatal check in a helper leaves only the helper; the calling test still runs its
        // remaining checks.
        ASSERT_FALSE(SUnitIsMoving(hPlayer));
    }
    // Only these three modes count as moving, so any other mode ends the waiting loops.
    static bool SUnitIsMoving(HUNIT hPlayer)
    {
        return hPlayer->nMode == PMODE_WALK || hPlayer->nMode == PMODE_RUN ||
               hPlayer->nMode == PMODE_TOWNWALK;
    }
    static bool Pending(HUNIT hPlayer) { return UnitGetPlayerInfo(hPlayer)->bPendingInteract != 0; }
    static uint32_t Partner(HUNIT hPlayer, int32_t* peType)
    {
        // Both results are preset, so with no partner written the caller reads id 0 and type -1.
        // peType must not be null.
        uint32_t dwId = 0;
        *peType = -1;
        SUnitGetInteract(hPlayer, peType, &dwId);
        return dwId;
    }
};

TEST_F(PlrInteractTest, ANpcWithinRunningReachIsRunToAndTalkedToOnArrival)
{
    HUNIT hPlayer = Clicker();
    HUNIT hNpc = Talker();
    PutBeside(hPlayer, hNpc, 8);
    ASSERT_EQ(UnitGetDistance(hPlayer, hNpc), 8);
    EXPECT_EQ(Send(hPlayer, 19, UNIT_MONSTER, UnitGetId(hNpc)), 0);
    EXPECT_EQ(hPlayer->nMode, PMODE_RUN);
    EXPECT_TRUE(Pending(hPlayer));
    Arrive(hPlayer);
    int32_t eType = 0;
    EXPECT_EQ(Partner(hPlayer, &eType), UnitGetId(hNpc));
    EXPECT_EQ(eType, UNIT_MONSTER);
    EXPECT_FALSE(Pending(hPlayer));
}

TEST_F(PlrInteractTest, ATalkingNpcTooFarIsOnlyHalted)
{
    auto* ptRow = const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(MONSTER_THRALL));
    ASSERT_NE(ptRow, nullptr);
    // The flags are put back by hand right after the click, so the NPC is a talker only while it
    // is made and clicked.
    const uint32_t dwFlags = ptRow->dwFlags;
    ptRow->dwFlags |= 1u << MONSTATSFLAG_NPC | 1u << MONSTATSFLAG_INTERACT;
    HUNIT hPlayer = Clicker();
    HUNIT hNpc = Monster();
    // Distance 12 is beyond running reach, while the test above shows that 8 is within it.
    PutBeside(hPlayer, hNpc, 12);
    const int32_t eMode = hPlayer->nMode;
    EXPECT_EQ(Send(hPlayer, 19, UNIT_MONSTER, UnitGetId(hNpc)), 0);
    ptRow->dwFlags = dwFlags;
    EXPECT_EQ(hPlayer->nMode, eMode);
    EXPECT_FALSE(Pending(hPlayer));
    int32_t eType = 0;
    EXPECT_EQ(Partner(hPlayer, &eType), 0u);
    const int32_t nNext = static_cast<int32_t>(m_ptGame->dwFrame) + 1;
    EXPECT_EQ(Events(hNpc, {kAiEventKind}), (std::vector<katest::UnitEvent>{{kAiEventKind, nNext, 0, 0}}))
        << "the NPC thinks again next frame";
    // Its halt point is where it stands: a town character keeps still there.
    EXPECT_EQ(AIGetParam(hNpc, 1), 40);
    EXPECT_EQ(AIGetParam(hNpc, 2), UnitGetPosX(hNpc));
    EXPECT_EQ(AIGetParam(hNpc, 3), UnitGetPosY(hNpc));
    // Taken after the flags were restored, so that ending the guard undoes only the change to nAI.
    katest::ScopedRow<SMONSTERSTATS> tRow(ptRow);
    ptRow->nAI = kTownRow;
    // The NPC was made before nAI changed, so its AI state is set again before the frames run.
    AISetState(m_ptGame, hNpc, SUnitGetAiControl(hNpc), 0);
    const int32_t nX = UnitGetPosX(hNpc);
    for (int32_t nFrame = 0; nFrame < 60; ++nFrame)
    {
        ++m_ptGame->dwFrame;
        EventProcessEvents(m_ptGame);
        // Checked on each frame, because a step away and back would not show in the final
        // position.
        EXPECT_NE(hNpc->nMode, MONMODE_WALK);
    }
    EXPECT_EQ(UnitGetPosX(hNpc), nX);
    EXPECT_LT(AIGetParam(hNpc, 1), 40) << "the hold counts down";
}

TEST_F(PlrInteractTest, AGroundItemIsRunToAndLandsOnTheCursor)
{
    HUNIT hPlayer = Clicker();
    HUNIT hItem = GroundItem(hPlayer, 10);
    ASSERT_NE(hItem, nullptr);
    ASSERT_GT(UnitGetDistance(hPlayer, hItem), 4) << "out of reach";
    EXPECT_EQ(Send(hPlayer, 22, UNIT_ITEM, UnitGetId(hItem), 1), 0);
    EXPECT_EQ(hPlayer->nMode, PMODE_RUN);
    EXPECT_EQ(INVENTORYGetCursorItem(hPlayer->ptInventory), nullptr) << "nothing before the arrival";
    Arrive(hPlayer);
    EXPECT_EQ(INVENTORYGetCursorItem(hPlayer->ptInventory), hItem);
    EXPECT_EQ(UnitGetMode(hItem), ITEM_MODE_ONCURSOR) << "on the cursor";
}

TEST_F(PlrInteractTest, UnitsThatCannotBeClickedAnswerOne)
{
    HUNIT hPlayer = Clicker();
    // A second player with an inventory of its own is needed to have the item on someone else's
    // cursor.
    HUNIT hOther = Clicker();
    HUNIT hHeld = GroundItem(hOther, 2);
    BOOL bCheat = 0;
    ITEMSGroundToCursor(m_ptGame, hOther, UnitGetId(hHeld), &bCheat);
    ASSERT_EQ(INVENTORYGetCursorItem(hOther->ptInventory), hHeld);
    HUNIT hMissile = Missile();
    HUNIT hFar = Monster();
    MoveTo(hFar, UnitGetPosX(hPlayer) + 70, UnitGetPosY(hPlayer));
    ASSERT_GT(UnitGetDistance(hPlayer, hFar), 50);
    struct Case
    {
        const char* szWhat;
        uint32_t dwType;
        uint32_t dwId;
    } const tCases[] = {
        {"item held by another player", UNIT_ITEM, UnitGetId(hHeld)},
        {"missile", UNIT_MISSILE, UnitGetId(hMissile)},
        {"unit farther than 50", UNIT_MONSTER, UnitGetId(hFar)},
        {"unknown id", UNIT_MONSTER, 99999},
    };
    for (const Case& tCase : tCases)
    {
        SCOPED_TRACE(tCase.szWhat);
        EXPECT_EQ(Send(hPlayer, 22, tCase.dwType, tCase.dwId, 0), 1);
        EXPECT_FALSE(Pending(hPlayer));
    }
    // The id belongs to a real monster, so the different answer, 2 instead of 1, comes from the
    // type alone.
    EXPECT_EQ(Send(hPlayer, 19, 6, UnitGetId(hFar)), 2) << "type above 5";
}

TEST_F(PlrInteractTest, ClickingOneselfChangesNothing)
{
    HUNIT hPlayer = Clicker();
    const int32_t eMode = hPlayer->nMode;
    // The two commands answer differently for oneself, 3 and 0, yet neither may start a move or
    // leave an interaction pending.
    EXPECT_EQ(Send(hPlayer, 22, UNIT_PLAYER, UnitGetId(hPlayer), 0), 3);
    EXPECT_EQ(Send(hPlayer, 19, UNIT_PLAYER, UnitGetId(hPlayer)), 0);
    EXPECT_EQ(hPlayer->nMode, eMode);
    EXPECT_FALSE(Pending(hPlayer));
    int32_t eType = 0;
    EXPECT_EQ(Partner(hPlayer, &eType), 0u);
}

// A walk arrives with an interaction pending, but the unit has moved on:
// the interaction's new run goes on instead of the player standing.
// The NPC keeps 8 below the running player, so that the walk arrives with
// it in running reach.
TEST_F(PlrInteractTest, ARunStartedOnArrivalGoesOn)
{
    HUNIT hPlayer = Clicker();
    HUNIT hNpc = Talker();
    // This run is started directly and without a target unit. A path that later targets the NPC
    // therefore comes from the interaction handled on arrival.
    StartModeXY(m_ptGame, hPlayer, nullptr, PMODE_RUN, UnitGetPosX(hPlayer) + 4, UnitGetPosY(hPlayer), 0);
    ASSERT_EQ(hPlayer->nMode, PMODE_RUN);
    UnitSetPendingInteract(hPlayer, -1, UNIT_MONSTER, UnitGetId(hNpc));
    bool bRanAgain = false;
    for (int32_t i = 0; i < 400 && SUnitIsMoving(hPlayer); ++i)
    {
        // The NPC is moved along only until the second run begins. After that it stands still, so
        // that the player can reach it and talk.
        if (!bRanAgain)
        {
            PutBelow(hPlayer, hNpc, 8);
        }
        ++m_ptGame->dwFrame;
        EventProcessEvents(m_ptGame);
        // Once seen, the second run stays recorded, although the player has stopped by the end of
        // the loop. If arrival merely made the player stand, the loop would end with this still
        // false.
        bRanAgain = bRanAgain || (PathGetTargetUnit(hPlayer->hPath) == hNpc && SUnitIsMoving(hPlayer));
    }
    EXPECT_TRUE(bRanAgain) << "the run toward the NPC was not cancelled";
    int32_t eType = 0;
    EXPECT_EQ(Partner(hPlayer, &eType), UnitGetId(hNpc)) << "talking once there";
}

// Clicking an object in reach operates it, and the click is never a broken
// rule: an object that refuses the operator (a shrine someone already used,
// as when two players click it in the same moment) leaves it as it was and
// the client stays.
TEST_F(PlrInteractTest, AnObjectThatRefusesTheOperatorIsNoCheat)
{
    struct Case
    {
        const char* szWhat;
        int32_t nClass;
        uint32_t dwUserId;
        int32_t nResult;
    } const tCases[] = {
        {"door", OBJECT_OAK_DOOR, 0, 0},
        {"well", OBJECT_WELL, 0, 0},
        {"shrine someone used", OBJECT_PILLAR_SHRINE, 77, 0},
    };
    for (const Case& tCase : tCases)
    {
        SCOPED_TRACE(tCase.szWhat);
        HUNIT hPlayer = Clicker();
        HUNIT hObject = Place(UNIT_OBJECT, tCase.nClass, 0, 0);
        ASSERT_NE(hObject, nullptr);
        // Set directly in place of a real first user: 77 marks the shrine as taken, and 0 leaves
        // the door and the well unused.
        hObject->uTypeData.ptObjectData->nUserId = tCase.dwUserId;
        MoveTo(hPlayer, UnitGetPosX(hObject) + 1, UnitGetPosY(hObject));
        // The object must be in reach already, so that the click operates it at once and the
        // answer is that of the operation, not of a run toward it.
        ASSERT_TRUE(UnitCanOperateObject(hPlayer, hObject));
        EXPECT_EQ(Send(hPlayer, 19, UNIT_OBJECT, UnitGetId(hObject)), tCase.nResult);
        // Only the shrine case has an earlier user to compare with; the door and the well start at
        // 0.
        if (tCase.dwUserId != 0)
        {
            EXPECT_EQ(hObject->uTypeData.ptObjectData->nUserId, tCase.dwUserId)
                << "the shrine stays the other's";
        }
    }
}

} // namespace

} // namespace PlrInteractTestLocal
