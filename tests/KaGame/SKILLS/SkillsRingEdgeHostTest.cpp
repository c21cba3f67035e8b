// A ring of missiles cast through the client by a caster standing near the
// map's west edge (a maze level whose rooms start at x = 0): the points of
// the ring that lie past the edge still give every missile a path, and the
// server warns of no missile fired too far.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/PATH/Path.h"
#include "KaGame/UNIT/SUnit.h"
#include "support/TestSupport.h"
#include "tests/KaGame/SKILLS/SkillsLearnHostFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace SkillsRingEdgeHostTestLocal
{

namespace
{

constexpr uint8_t kMage = 1;
// SKILL_RING_OF_RIME: a ring of missiles around the caster
// The murkwater marsh is a maze level whose rooms start at x = 0.
constexpr int32_t kRingRadius = 30;     // the ring's points lie this far from its centre
constexpr int32_t kNearEdge = 12;       // the caster stands this near x = 0
constexpr uint32_t kStandMask = 0x1C0D; // what stops a player, and missiles
constexpr uint8_t kUseAtSpot = 12;
constexpr int kFrames = 40;

class SkillsRingEdgeHostTest : public katest::SkillsLearnHostFixture
{
protected:
    // Puts the player on a free cell of the level no further than kNearEdge
    // from x = 0; false when the level has none.
    bool StandNearTheWestEdge()
    {
        bool bPlaced = false;
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT hPlayer)
            {
                SDRLGLEVEL* ptLevel =
                    DrlgGetLevel(DungeonGetActDrlg(ptGame->ptAct[DrlgGetActNum(LEVEL_MURKWATER_MARSH)]),
                                 LEVEL_MURKWATER_MARSH);
                for (SDRLGROOM* ptRoom = ptLevel != nullptr ? ptLevel->ptRoomFirst : nullptr;
                     ptRoom != nullptr && !bPlaced; ptRoom = ptRoom->ptNextRoom)
                {
                    const int32_t nLeft = ptRoom->tTileRect.nX * 5;
                    const int32_t nTop = ptRoom->tTileRect.nY * 5;
                    if (nLeft > kNearEdge)
                    {
                        continue;
                    }
                    const HROOM hRoom = DrlgEnsureActiveRoom(ptRoom);
                    for (int32_t nY = nTop + 1; nY < nTop + ptRoom->tTileRect.nHeight * 5 - 1 && !bPlaced;
                         ++nY)
                    {
                        for (int32_t nX = std::max(nLeft, 1); nX <= kNearEdge && !bPlaced; ++nX)
                        {
                            if (CollisionCheckMask(hRoom, nX, nY, kStandMask) == 0 &&
                                SUnitWarpUnit(ptGame, hPlayer, hRoom, nX, nY, 1, 1) != 0)
                            {
                                bPlaced = true;
                            }
                        }
                    }
                }
            });
        Step(25);
        return bPlaced && PlayerLevel() == LEVEL_MURKWATER_MARSH;
    }

    std::unique_ptr<katest::ScriptedClient> m_pClient;
};

TEST_F(SkillsRingEdgeHostTest, ARingCastAtTheMapsEdgeGivesEveryMissileAPath)
{
    FixSeed(17);
    JoinGame("Edge", "Ringer", &m_pClient, kMage);
    GrowPlayer();
    const std::vector<int32_t> vOrder = LearningOrder(kMage);
    ASSERT_NE(std::find(vOrder.begin(), vOrder.end(), SKILL_RING_OF_RIME), vOrder.end());
    for (const int32_t nSkill : vOrder)
    {
        ASSERT_TRUE(SpendPoint(nSkill)) << "skill " << nSkill;
    }
    Toughen();
    ASSERT_TRUE(WarpTo(LEVEL_MURKWATER_MARSH));
    ASSERT_TRUE(StandNearTheWestEdge());
    int32_t nX = 0;
    int32_t nY = 0;
    uint32_t dwPlayer = 0;
    WithGame(
        [&](SGAMEDATA*, HUNIT hPlayer)
        {
            nX = UnitGetPosX(hPlayer);
            nY = UnitGetPosY(hPlayer);
            dwPlayer = UnitGetId(hPlayer);
        });
    ASSERT_LT(nX, kRingRadius) << "points of the ring lie past the edge";

    katest::LogCapture tLog;
    Select(SKILL_RING_OF_RIME);
    Step(1);
    std::vector<uint8_t> vUse(5, kUseAtSpot);
    SCmdPutWord(vUse.data(), 1, static_cast<uint32_t>(nX));
    SCmdPutWord(vUse.data(), 3, static_cast<uint32_t>(nY));
    SendGame(vUse);
    std::set<uint32_t> tSeen;
    int32_t nWithoutPath = 0;
    for (int nFrame = 0; nFrame < kFrames; ++nFrame)
    {
        Step(1);
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT hPlayer)
            {
                for (SUNIT* ptBucket : ptGame->ptUnitLists[UNITKIND_MISSILE])
                {
                    for (HUNIT hMissile = ptBucket; hMissile != nullptr;
                         hMissile = SUnitGetNextUnit(hMissile))
                    {
                        if (SUnitGetOwner(ptGame, hMissile) == hPlayer &&
                            tSeen.insert(UnitGetId(hMissile)).second &&
                            PathGetVelocity(hMissile->hPath) != 0 && hMissile->hPath->nNumSteps == 0)
                        {
                            ++nWithoutPath;
                        }
                    }
                }
            });
    }
    EXPECT_GT(tSeen.size(), 0u) << "the ring was cast (player " << dwPlayer << ")";
    EXPECT_EQ(nWithoutPath, 0) << "missiles without a path";
    EXPECT_EQ(tLog.Count("Missile Firing too far"), 0u);
}

} // namespace

} // namespace SkillsRingEdgeHostTestLocal
