// Target and unit search: the AI distances, the target lists with their
// hidden and dead players and the aidist limit, lists headed by something
// other than a player, and the search kinds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/UNIT/SUnit.h"
#include "support/TestSupport.h"
#include "tests/KaGame/Ai/AiFixture.h"

namespace
{

class AiSearchTest : public katest::AiFixture
{
protected:
    AiSearchTest()
    {
        // No line tests: the monster has had a target.
        m_hMonster = MonsterAt(10, 60);
        Ai(m_hMonster)->wFlags |= AIFLAG_HAD_TARGET;
        SUnitSetAlignment(m_hMonster, 0, 0);
    }
    HUNIT Find(int32_t* pnDistance = nullptr)
    {
        int32_t nDistance = 0;
        BOOL bInRange = 0;
        HUNIT hFound = AIFindTarget(m_ptGame, m_hMonster, Ai(m_hMonster), &nDistance, &bInRange);
        if (pnDistance != nullptr)
        {
            *pnDistance = nDistance;
        }
        return hFound;
    }
    HUNIT PetOf(HUNIT hPlayer, int32_t nDX, int32_t nDY)
    {
        HUNIT hPet = MonsterAt(nDX, nDY);
        SUnitSetAlignment(hPet, 1, 0);
        AISetOwner(m_ptGame, hPet, UnitGetId(hPlayer), UNIT_PLAYER, 0, 0);
        TargetsAddTarget(m_ptGame, hPet, 0, hPlayer->nTargetListNo);
        return hPet;
    }

    HUNIT m_hMonster = nullptr;
};

TEST_F(AiSearchTest, DistancesReduceByTheFirstUnitsSize)
{
    HUNIT hSmall = MonsterAt(30, 30);
    HUNIT hLarge = MonsterAt(38, 33);
    const int32_t nDX = std::abs(UnitGetPosX(hLarge) - UnitGetPosX(hSmall));
    const int32_t nDY = std::abs(UnitGetPosY(hLarge) - UnitGetPosY(hSmall));
    ASSERT_GE(std::min(nDX, nDY), 3);
    const auto fnOctagonal = [](int32_t nA, int32_t nB)
    { return (std::min(nA, nB) + 2 * std::max(nA, nB)) / 2; };
    // The class is shared, so its size is set between the two measures: the
    // first unit's size is what is taken off.
    m_tRow2->nSizeX = 1;
    const int32_t nSmallFirst = AIGetDistance(hSmall, hLarge);
    m_tRow2->nSizeX = 3;
    const int32_t nLargeFirst = AIGetDistance(hSmall, hLarge);
    EXPECT_EQ(nSmallFirst, fnOctagonal(nDX - 1, nDY - 1));
    EXPECT_EQ(nLargeFirst, fnOctagonal(nDX - 3, nDY - 3));
    EXPECT_NE(nSmallFirst, nLargeFirst);
    // Between a size-1 monster and a size-3 one (here a player of another
    // size) the order of the arguments matters.
    HUNIT hPlayer = PlayerAt(46, 36);
    for (const uint8_t nSize : {uint8_t{1}, uint8_t{3}})
    {
        m_tRow2->nSizeX = nSize;
        if (UnitGetSizeX(hPlayer) != nSize)
        {
            EXPECT_NE(AIGetDistance(hLarge, hPlayer), AIGetDistance(hPlayer, hLarge)) << int(nSize);
        }
    }
    EXPECT_EQ(AIGetDistanceToPoint(hSmall, UnitGetPosX(hSmall) + 8, UnitGetPosY(hSmall) + 3), 9);
    EXPECT_EQ(AIGetEdgeDistanceToPoint(hSmall, UnitGetPosX(hSmall) + 8, UnitGetPosY(hSmall) + 3),
              fnOctagonal(8 - (3 / 2 + 1), 3 - (3 / 2 + 1)));
}

TEST_F(AiSearchTest, APlayerFarAwayHidesHisWholeList)
{
    struct SCASE
    {
        int32_t nPlayerX;
        bool bPetFound;
    };
    for (const SCASE& tCase : {SCASE{10 + 56, false}, SCASE{10 + 54, true}})
    {
        SCOPED_TRACE(tCase.nPlayerX);
        HUNIT hPlayer = PlayerAt(tCase.nPlayerX, 60);
        HUNIT hPet = PetOf(hPlayer, 16, 60);
        int32_t nDistance = 0;
        EXPECT_EQ(Find(&nDistance), tCase.bPetFound ? hPet : nullptr);
        if (!tCase.bPetFound)
        {
            // Without a target the distance is that of the nearest player seen.
            EXPECT_EQ(nDistance, tCase.nPlayerX - 10);
        }
        SUnitFreeUnit(m_ptGame, hPet);
        SUnitFreeUnit(m_ptGame, hPlayer);
    }
}

TEST_F(AiSearchTest, ADeadPlayersSummonsRemainCandidates)
{
    HUNIT hPlayer = PlayerAt(14, 60);
    HUNIT hPet = PetOf(hPlayer, 30, 60);
    EXPECT_EQ(Find(), hPlayer);
    hPlayer->dwFlags |= UNITFLAG_DEAD;
    EXPECT_EQ(Find(), hPet);
}

TEST_F(AiSearchTest, TheAiDistLimitIs35WhenTheColumnIsZero)
{
    struct SCASE
    {
        uint8_t nAiDist;
        int32_t nAway;
        bool bFound;
    };
    for (const SCASE& tCase :
         {SCASE{0, 36, false}, SCASE{0, 34, true}, SCASE{40, 36, true}, SCASE{20, 30, false}})
    {
        SCOPED_TRACE(tCase.nAway);
        m_tRow->nAiDist[0] = tCase.nAiDist;
        HUNIT hPlayer = PlayerAt(10 + tCase.nAway, 60);
        EXPECT_EQ(Find() != nullptr, tCase.bFound);
        SUnitFreeUnit(m_ptGame, hPlayer);
    }
}

TEST_F(AiSearchTest, AListHeadedByAPetIsSkippedAndReportedOnce)
{
    HUNIT hPlayer = PlayerAt(20, 60);
    PetOf(hPlayer, 16, 60);
    // The player goes first: his pet now heads his list.
    STARGETNODE* ptList = m_ptGame->ptTargetLists[hPlayer->nTargetListNo];
    ASSERT_NE(ptList, nullptr);
    std::swap(ptList->hUnit, ptList->ptNext->hUnit);
    katest::LogCapture tLog;
    EXPECT_EQ(Find(), nullptr);
    EXPECT_EQ(Find(), nullptr);
    EXPECT_EQ(tLog.Count("not headed by a player"), 1u);
    std::swap(ptList->hUnit, ptList->ptNext->hUnit);
}

TEST_F(AiSearchTest, SearchKindsCountAndFind)
{
    HUNIT hFriend = MonsterAt(16, 60);
    HUNIT hOther = MonsterAt(40, 60);
    SAISEARCHFRIENDS tFriends{nullptr, AI_NO_DISTANCE, 0, 20};
    const SAISEARCH tCount{&tFriends, nullptr, 3};
    EXPECT_EQ(AISearchUnits(m_ptGame, m_hMonster, &tCount), nullptr);
    EXPECT_EQ(tFriends.nCount, 1);
    EXPECT_EQ(tFriends.hBest, hFriend);

    SAISEARCHCLASS tClass{MONSTER_THRALL, 100, 0};
    const SAISEARCH tClassSearch{&tClass, nullptr, 12};
    AISearchUnits(m_ptGame, m_hMonster, &tClassSearch);
    EXPECT_EQ(tClass.nCount, 3);
    (void)hOther;

    // Kinds outside the table and kinds without any callback find nothing.
    for (const int32_t nKind : {-1, 0, NUM_AI_SEARCH_KINDS})
    {
        const SAISEARCH tSearch{nullptr, nullptr, nKind};
        EXPECT_EQ(AISearchUnits(m_ptGame, m_hMonster, &tSearch), nullptr) << nKind;
    }
}

} // namespace
