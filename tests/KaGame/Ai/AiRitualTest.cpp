// Ritual dancers, riders and mounts: the gathering that needs four or five
// kin, the one bonus list a player keeps however many stages end, mounts
// that claim free riders only, and riders without their fixed table rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/MONSTER/MonsterModeInternal.h"
#include "tests/KaGame/Ai/AiRowFixture.h"

namespace
{

constexpr int32_t kRitualKin = 118;
constexpr uint32_t kFindable = 0x2 | 0x4 | 0x8;

class AiRitualTest : public katest::AiRowFixture
{
protected:
    AiRitualTest() { RunFrames(1); }
    HUNIT Dancer(int32_t nDX, int32_t nDY)
    {
        HUNIT hUnit = Thinker(25, nDX, nDY);
        hUnit->dwFlags |= kFindable;
        return hUnit;
    }
    // The timed lists on the player that carry the ritual's stat.
    static int32_t BonusLists(HUNIT hPlayer)
    {
        int32_t nCount = 0;
        for (SSTATLIST* ptList = StatsGetListByFlags(hPlayer, STATLIST_TIMED); ptList != nullptr;
             ptList = StatsGetNextListByFlags(ptList, STATLIST_TIMED))
        {
            nCount += StatsGetListStat(ptList, STAT_MAGIC_FIND_PERCENT, 0) != 0 ? 1 : 0;
        }
        return nCount;
    }
};

// The starter gathers the kin within reach: four make the four-member
// figure, five the five-member one, three or six none.
TEST_F(AiRitualTest, AGatheringNeedsFourOrFiveDancers)
{
    m_tRow->nBaseId = kRitualKin;
    HUNIT hPlayer = PlayerAt(20, 60);
    for (const auto& [nDancers, nFigure] :
         {std::pair{3, 2}, std::pair{4, 6}, std::pair{5, 5}, std::pair{6, 2}})
    {
        SCOPED_TRACE(nDancers);
        std::vector<HUNIT> vDancers;
        for (int32_t i = 0; i < nDancers; ++i)
        {
            vDancers.push_back(Dancer(10 + 3 * i, 56));
        }
        Ai(vDancers[0])->nParam1 = 4;
        Think(vDancers[0]);
        std::vector<int32_t> vSlots;
        for (HUNIT hDancer : vDancers)
        {
            if (nFigure == 2)
            {
                EXPECT_EQ(Ai(hDancer)->nParam1, hDancer == vDancers[0] ? 2 : 0);
                continue;
            }
            EXPECT_EQ(Ai(hDancer)->nParam1, nFigure);
            EXPECT_EQ(Ai(hDancer)->nParam2, 0);
            vSlots.push_back(Ai(hDancer)->nParam3);
            // All start on the next bar.
            EXPECT_EQ(NextThink(hDancer) % 337, 0);
        }
        std::sort(vSlots.begin(), vSlots.end());
        for (size_t i = 0; i < vSlots.size(); ++i)
        {
            EXPECT_EQ(vSlots[i], static_cast<int32_t>(i) + 1);
        }
        for (HUNIT hDancer : vDancers)
        {
            SUnitFreeUnit(m_ptGame, hDancer);
        }
    }
    SUnitFreeUnit(m_ptGame, hPlayer);
}

// Members in place cast on the beat and end their stage after three casts;
// every stage end of every member renews one list on the player, worth
// 50 for each difficulty step.
TEST_F(AiRitualTest, RitualsLeaveOneBonusListPerPlayer)
{
    for (const uint8_t bDifficulty : {uint8_t{0}, uint8_t{2}})
    {
        SCOPED_TRACE(static_cast<int>(bDifficulty));
        m_ptGame->bDifficulty = bDifficulty;
        HUNIT hPlayer = PlayerAt(40, 60);
        for (int32_t nRitual = 0; nRitual < 2; ++nRitual)
        {
            // Slot 1 of stage 6 stands at (-10, -3) from the player.
            HUNIT hDancer = Dancer(30, 57);
            SAICONTROL* ptAi = Ai(hDancer);
            ptAi->nParam1 = 6;
            ptAi->nParam3 = 1;
            AIScheduleThink(m_ptGame, hDancer, 1);
            int32_t nCasts = 0;
            // A cast begins in a frame or in the think that a forced end of the
            // walk runs at once: the dancer's own seed decides how long it walks.
            int32_t eSeen = UnitGetMode(hDancer);
            const auto fnSeeCast = [&]
            {
                const int32_t eNow = UnitGetMode(hDancer);
                if (eNow == MONMODE_CAST && eSeen != MONMODE_CAST)
                {
                    ++nCasts;
                    EXPECT_EQ(Now() % 67, 0);
                }
                eSeen = eNow;
            };
            for (const int32_t nUntil : {7, 2})
            {
                int32_t nInMode = 0;
                for (int32_t nFrame = 0; nFrame < 2000 && ptAi->nParam1 != nUntil; ++nFrame)
                {
                    const int32_t eBefore = UnitGetMode(hDancer);
                    RunFrames(1);
                    fnSeeCast();
                    nInMode = UnitGetMode(hDancer) == eBefore ? nInMode + 1 : 0;
                    if (nInMode >= 12 && UnitGetMode(hDancer) != MONMODE_NEUTRAL)
                    {
                        MonModeEndAction(m_ptGame, hDancer, 0);
                        fnSeeCast();
                    }
                }
                EXPECT_EQ(ptAi->nParam1, nUntil);
                EXPECT_EQ(BonusLists(hPlayer), 1);
                EXPECT_EQ(StatsGetUnitStat(hPlayer, STAT_MAGIC_FIND_PERCENT, 0), 50 * (bDifficulty + 1));
                // The last stage ends the figure and bars a new one.
                ptAi->nParam1 = nUntil == 7 ? 12 : ptAi->nParam1;
            }
            EXPECT_EQ(nCasts, 6);
            EXPECT_GT(ptAi->nParam3, Now() + 1700);
            SUnitFreeUnit(m_ptGame, hDancer);
        }
        SUnitFreeUnit(m_ptGame, hPlayer);
    }
}

// A mount claims the nearest free rider; a claimed rider, a rider of
// another side or a mount that already carries one makes no claim.
TEST_F(AiRitualTest, MountsClaimOnlyFreeRiders)
{
    HUNIT hPlayer = PlayerAt(24, 60);
    m_tRow->nBaseId = MONSTER_BONE_RIDER;
    HUNIT hRider = MonsterAt(14, 60);
    SUnitSetAlignment(hRider, 0, 0);
    AISetParam(hRider, 1, -1);
    HUNIT hMount = Thinker(113, 10, 60);
    HUNIT hSecond = Thinker(113, 18, 60);
    Think(hMount);
    EXPECT_EQ(AIGetParam(hRider, 1), static_cast<int32_t>(UnitGetId(hMount)));
    Think(hSecond);
    EXPECT_EQ(AIGetParam(hRider, 1), static_cast<int32_t>(UnitGetId(hMount)));

    AISetParam(hRider, 1, -1);
    AISetOwner(m_ptGame, hSecond, UnitGetId(hMount), UNIT_MONSTER, 0, 0);
    Think(hSecond);
    EXPECT_EQ(AIGetParam(hRider, 1), -1);
    (void)hPlayer;
}

// With the bundled placeholders for the fixed rider rows a rider fights on
// foot and a riding one gets off its state; with usable rows a claimed
// rider walks to its mount.
TEST_F(AiRitualTest, RidersWithoutTheirFixedRowsFightOnFoot)
{
    HUNIT hPlayer = PlayerAt(12, 60);
    HUNIT hRider = Thinker(122, 10, 60);
    EXPECT_EQ(Ai(hRider)->nParam1, -1);
    Think(hRider);
    EXPECT_EQ(UnitGetMode(hRider), MONMODE_ATTACK1);

    MonModeEndAction(m_ptGame, hRider, 0);
    AISetState(m_ptGame, hRider, Ai(hRider), 16);
    Think(hRider);
    EXPECT_EQ(AIGetState(Ai(hRider)), 0);

    std::vector<std::unique_ptr<katest::ScopedRow<SMONSTERSTATS>>> vRows;
    for (int32_t nClass = 492; nClass <= 495; ++nClass)
    {
        vRows.push_back(std::make_unique<katest::ScopedRow<SMONSTERSTATS>>(
            const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(nClass))));
        **vRows.back() = *DataTablesGetMonStats(MONSTER_THRALL);
        (*vRows.back())->nAiParam[0][0] = 3; // a mount farther than 3 is walked to
    }
    HUNIT hMount = MonsterAt(40, 60);
    SUnitSetAlignment(hMount, 0, 0);
    MonModeEndAction(m_ptGame, hRider, 0);
    AISetState(m_ptGame, hRider, Ai(hRider), 0);
    Ai(hRider)->nParam1 = static_cast<int32_t>(UnitGetId(hMount));
    Think(hRider);
    EXPECT_EQ(UnitGetMode(hRider), MONMODE_WALK);
    EXPECT_EQ(Ai(hRider)->nParam1, static_cast<int32_t>(UnitGetId(hMount)));
    (void)hPlayer;
}

} // namespace
