// An arrow shot through the client across open ground of a field level
// with no monsters: it flies its speed every frame until its range ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/MISSILES/Missile.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/Stats/Stats.h"
#include "KaGame/GAME/SCmdWire.h"
#include "KaGame/UNIT/SUnit.h"
#include "tests/KaGame/QUESTS/QuestHostFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace MissileFlightHostTestLocal
{

namespace
{

constexpr int32_t kSeed = 5;
constexpr uint8_t kLeftSkillAtSpot = 5;
constexpr int32_t kReach = 40;             // free subtiles wanted ahead of the archer
constexpr uint32_t kStops = 0x105;         // walls, what stops missiles, monsters
constexpr int32_t kStrong = 100;           // strength and dexterity past the bow's need
constexpr int32_t kSubtileVelocity = 4096; // a velocity that moves a subtile per frame
constexpr int kMaxFrames = 200;
constexpr int32_t kArrows = 100;
constexpr uint8_t kRemoveBodyItem = 28;

struct SHEADING
{
    int32_t nDX;
    int32_t nDY;
};
constexpr SHEADING kHeadings[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};

// What was seen of the archer's first arrow, frame by frame.
struct SFLIGHT
{
    uint32_t dwId = 0;
    int nFirstFrame = -1;
    int nLastFrame = -1;
    int32_t nFirstX = 0;
    int32_t nFirstY = 0;
    int32_t nLastX = 0;
    int32_t nLastY = 0;
    int32_t nVelocity = 0;
    int32_t nTotalFrames = 0;
};

class MissileFlightHostTest : public katest::QuestHostFixture
{
protected:
    // The field places no monsters as its rooms come alive.
    void EmptyField() { QuietLevel(LEVEL_THORNFIELD); }

    // A heading from the player along which kReach subtiles lie in rooms
    // and hold nothing a missile meets; false when none does.
    bool FindOpenHeading(SHEADING* ptHeading)
    {
        bool bFound = false;
        WithGame(
            [&](SGAMEDATA*, HUNIT hPlayer)
            {
                const int32_t nX = UnitGetPosX(hPlayer);
                const int32_t nY = UnitGetPosY(hPlayer);
                for (const SHEADING& tHeading : kHeadings)
                {
                    bool bOpen = true;
                    for (int32_t nStep = 1; nStep <= kReach && bOpen; ++nStep)
                    {
                        const int32_t nCellX = nX + nStep * tHeading.nDX;
                        const int32_t nCellY = nY + nStep * tHeading.nDY;
                        const HROOM hRoom = CollisionFindRoomAt(UnitGetRoom(hPlayer), nCellX, nCellY);
                        bOpen = hRoom != nullptr && CollisionCheckMask(hRoom, nCellX, nCellY, kStops) == 0;
                    }
                    if (bOpen && !bFound)
                    {
                        *ptHeading = tHeading;
                        bFound = true;
                    }
                }
            });
        return bFound;
    }

    void Watch(int nFrame, SFLIGHT* ptFlight)
    {
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT hPlayer)
            {
                for (SUNIT* ptBucket : ptGame->ptUnitLists[UNITKIND_MISSILE])
                {
                    for (HUNIT hMissile = ptBucket; hMissile != nullptr;
                         hMissile = SUnitGetNextUnit(hMissile))
                    {
                        if (SUnitGetOwner(ptGame, hMissile) != hPlayer ||
                            (ptFlight->dwId != 0 && UnitGetId(hMissile) != ptFlight->dwId))
                        {
                            continue;
                        }
                        if (ptFlight->dwId == 0)
                        {
                            ptFlight->dwId = UnitGetId(hMissile);
                            ptFlight->nFirstFrame = nFrame;
                            ptFlight->nFirstX = UnitGetPosX(hMissile);
                            ptFlight->nFirstY = UnitGetPosY(hMissile);
                            ptFlight->nVelocity = PathGetVelocity(hMissile->hPath);
                            ptFlight->nTotalFrames = MissileGetTotalFrames(hMissile);
                        }
                        ptFlight->nLastFrame = nFrame;
                        ptFlight->nLastX = UnitGetPosX(hMissile);
                        ptFlight->nLastY = UnitGetPosY(hMissile);
                    }
                }
            });
    }

    std::unique_ptr<katest::ScriptedClient> m_pClient;
};

TEST_F(MissileFlightHostTest, AnArrowOverOpenGroundFliesItsSpeedEveryFrameOfItsRange)
{
    FixSeed(kSeed);
    JoinGame("Flight", "Archer", &m_pClient, CHARCLASS_RANGER);
    EmptyField();
    ASSERT_TRUE(WarpTo(LEVEL_THORNFIELD));
    WithGame(
        [&](SGAMEDATA*, HUNIT hPlayer)
        {
            StatsSetUnitStat(hPlayer, STAT_STRENGTH, kStrong, 0);
            StatsSetUnitStat(hPlayer, STAT_DEXTERITY, kStrong, 0);
        });
    // The shield leaves the left hand, the bow takes the right (a javelin
    // there goes) and a quiver the left.
    SendGame({kRemoveBodyItem, static_cast<uint8_t>(INVBODYLOC_LARM), 0});
    DropCursorItem();
    Wield("sbw", INVBODYLOC_RARM);
    PutOn("aqv", INVBODYLOC_LARM, kArrows);
    SHEADING tHeading{};
    ASSERT_TRUE(FindOpenHeading(&tHeading));
    int32_t nX = 0;
    int32_t nY = 0;
    WithGame(
        [&](SGAMEDATA*, HUNIT hPlayer)
        {
            nX = UnitGetPosX(hPlayer) + 10 * tHeading.nDX;
            nY = UnitGetPosY(hPlayer) + 10 * tHeading.nDY;
        });
    std::vector<uint8_t> vShoot(5, kLeftSkillAtSpot);
    SCmdPutWord(vShoot.data(), 1, static_cast<uint32_t>(nX));
    SCmdPutWord(vShoot.data(), 3, static_cast<uint32_t>(nY));
    SendGame(vShoot);

    SFLIGHT tFlight;
    for (int nFrame = 0; nFrame < kMaxFrames && (tFlight.dwId == 0 || tFlight.nLastFrame == nFrame - 1);
         ++nFrame)
    {
        Step(1);
        Watch(nFrame, &tFlight);
    }
    ASSERT_NE(tFlight.dwId, 0u) << "the arrow was shot";
    ASSERT_GT(tFlight.nVelocity, 0);
    const int nFrames = tFlight.nLastFrame - tFlight.nFirstFrame;
    EXPECT_GE(nFrames + 2, tFlight.nTotalFrames) << "the arrow flew until its range ended";
    const int32_t nExpected = nFrames * tFlight.nVelocity / kSubtileVelocity;
    const int32_t nAlong =
        (tFlight.nLastX - tFlight.nFirstX) * tHeading.nDX + (tFlight.nLastY - tFlight.nFirstY) * tHeading.nDY;
    EXPECT_NEAR(nAlong, nExpected, 1) << "subtiles flown in " << nFrames << " frames";
    EXPECT_EQ((tFlight.nLastX - tFlight.nFirstX) * tHeading.nDY, 0) << "straight along the heading";
    EXPECT_EQ((tFlight.nLastY - tFlight.nFirstY) * tHeading.nDX, 0) << "straight along the heading";
}

} // namespace

} // namespace MissileFlightHostTestLocal
