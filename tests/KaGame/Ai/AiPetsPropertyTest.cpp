// Pets with an owner who walks a random route over a level of 5 x 5 rooms,
// warps twice across it and then stands: one pet of each pet row and a
// hireling in turn. No pet is ever left without its next think unless it
// moves or is dead, and once the owner has stood still, every live pet that
// can walk back is beside him.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "KaCommon/UNITS/Seed.h"
#include "KaGame/MONSTER/MonsterModeInternal.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "tests/KaGame/Ai/AiRowFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace AiPetsPropertyTestLocal
{

namespace
{

constexpr int32_t kRowHireling = 61;
constexpr int32_t kRowCompanion = 108;
constexpr int32_t kFrames = 5000;
// The owner stands still over the last frames of the route.
constexpr int32_t kStillFrames = 400;
constexpr int32_t kWarpFrames[] = {1500, 3000};
// A mode the fixture class has no animation for would last 2048 frames.
constexpr int32_t kModeFrames = 12;
constexpr int32_t kGrid = 5 * 40;

class AiPetsPropertyTest : public katest::AiRowFixture
{
protected:
    AiPetsPropertyTest() : AiRowFixture(5, 5) {}

    // A point of the level at least 10 subtiles from its edges.
    static SUNITPOINT RandomPoint(SSEED* ptSeed)
    {
        return {10 + static_cast<int32_t>(SeedRandomRange(ptSeed, kGrid - 20)),
                10 + static_cast<int32_t>(SeedRandomRange(ptSeed, kGrid - 20))};
    }
    void WalkOwner(HUNIT hOwner, SSEED* ptSeed)
    {
        const SUNITPOINT tTo = RandomPoint(ptSeed);
        StartModeXY(m_ptGame, hOwner, nullptr, PMODE_WALK, OriginX() + tTo.nX, OriginY() + tTo.nY, 1);
    }
    void WarpOwner(HUNIT hOwner, SSEED* ptSeed)
    {
        const SUNITPOINT tTo = RandomPoint(ptSeed);
        const int32_t nX = OriginX() + tTo.nX;
        const int32_t nY = OriginY() + tTo.nY;
        EXPECT_TRUE(SUnitWarpUnit(m_ptGame, hOwner, RoomAt(nX, nY), nX, nY, 0, 1));
    }
};

TEST_F(AiPetsPropertyTest, PetsKeepThinkingAndComeBackToTheirOwner)
{
    const int32_t anRows[] = {kRowHireling, 67,  101, 102, 103, 104, 105, 106,
                              107,          108, 109, 110, 111, 112, 143};
    for (const int32_t nRow : anRows)
    {
        SCOPED_TRACE(testing::Message() << "row " << nRow);
        SSEED tSeed{static_cast<uint32_t>(nRow * 17 + 1), 5};
        HUNIT hOwner = PlayerAt(kGrid / 2, kGrid / 2);
        ASSERT_NE(hOwner, nullptr);
        m_tRow->nAI = static_cast<int16_t>(nRow);
        HUNIT hPet = MonsterAt(kGrid / 2 + 8, kGrid / 2);
        ASSERT_NE(hPet, nullptr);
        const uint32_t dwPet = UnitGetId(hPet);
        SUnitInitSeed(hPet, &tSeed);
        AISetOwner(m_ptGame, hPet, UnitGetId(hOwner), UNIT_PLAYER, 0, 0);
        AISetState(m_ptGame, hPet, Ai(hPet), 0);
        if ((Ai(hPet)->wFlags & AIFLAG_LEAVE_PENDING) != 0)
        {
            AIThink(m_ptGame, hPet, 0, 0);
        }
        AIScheduleThink(m_ptGame, hPet, 1);
        int32_t nInMode = 0;
        for (int32_t nFrame = 0; nFrame < kFrames; ++nFrame)
        {
            const bool bMoving = nFrame < kFrames - kStillFrames;
            if (std::find(std::begin(kWarpFrames), std::end(kWarpFrames), nFrame) != std::end(kWarpFrames))
            {
                WarpOwner(hOwner, &tSeed);
            }
            else if (bMoving && nFrame % 40 == 0)
            {
                WalkOwner(hOwner, &tSeed);
            }
            else if (nFrame == kFrames - kStillFrames)
            {
                // A walk to his own spot: he stands.
                StartModeXY(m_ptGame, hOwner, nullptr, PMODE_WALK, UnitGetPosX(hOwner), UnitGetPosY(hOwner),
                            1);
                EXPECT_EQ(UnitGetMode(hOwner), PMODE_NEUTRAL);
            }
            RunFrames(1);
            hPet = SUnitFindUnit(m_ptGame, UNIT_MONSTER, dwPet);
            if (hPet == nullptr)
            {
                break; // a spent pet is gone
            }
            if (SUnitIsDead(hPet))
            {
                continue;
            }
            ASSERT_TRUE(AiEvents(hPet) > 0 || UnitGetMode(hPet) != MONMODE_NEUTRAL)
                << "frame " << nFrame << ": a standing pet without its next think";
            nInMode = UnitGetMode(hPet) == MONMODE_NEUTRAL ? 0 : nInMode + 1;
            if (nInMode >= kModeFrames)
            {
                MonModeEndAction(m_ptGame, hPet, 0);
                nInMode = 0;
            }
        }
        // The companion (row 108) closes a gap past 50 only with its teleport
        // skill, which the fixture class lacks (its own test gives it one).
        if (hPet != nullptr && !SUnitIsDead(hPet) && nRow != kRowCompanion)
        {
            EXPECT_LE(AIGetDistance(hPet, hOwner), nRow == kRowHireling ? 101 : 51);
        }
        if (hPet != nullptr)
        {
            SUnitFreeUnit(m_ptGame, hPet);
        }
        SUnitFreeUnit(m_ptGame, hOwner);
    }
}

} // namespace

} // namespace AiPetsPropertyTestLocal
