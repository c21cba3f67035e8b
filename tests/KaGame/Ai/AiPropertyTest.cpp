// Many monsters thinking for many frames over every target mode and every
// primitive while players come and go: nothing crashes, no monster is left
// without a way to think again, and every block goes back to the pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/UNIT/SUnit.h"
#include "tests/KaGame/Ai/AiFixture.h"

namespace
{

#if defined(__SANITIZE_ADDRESS__)
constexpr int32_t kFrames = 500;
#else
constexpr int32_t kFrames = 2000;
#endif
constexpr int32_t kMonsters = 50;
constexpr int32_t kPlayers = 4;

// Every primitive once in a while, then whatever keeps the monster awake.
void sAnyPrimitiveThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    HUNIT hTarget = ptParms->hTarget;
    const int32_t nX = UnitGetPosX(hUnit);
    const int32_t nY = UnitGetPosY(hUnit);
    int32_t nStarted = 0;
    switch (AIDraw(hUnit, 20))
    {
    case 0:
        nStarted = AIWalkToUnit(ptGame, hUnit, hTarget, AIMOVE_FALLBACK);
        break;
    case 1:
        nStarted = AIRunToUnitRange(ptGame, hUnit, hTarget, 3);
        break;
    case 2:
        nStarted = AIStepFromUnit(ptGame, hUnit, hTarget, 8, 1);
        break;
    case 3:
        nStarted = AIRunFromUnit(ptGame, hUnit, hTarget, 4, 0);
        break;
    case 4:
        nStarted = AIWander(ptGame, hUnit, 6);
        break;
    case 5:
        nStarted = AIWanderNear(ptGame, hUnit, hTarget, 5);
        break;
    case 6:
        nStarted = AIRunNear(ptGame, hUnit, hTarget, 4);
        break;
    case 7:
        nStarted = hTarget != nullptr ? AICircleTarget(ptGame, hUnit, hTarget, 4, 1) : 0;
        break;
    case 8:
        nStarted = hTarget != nullptr ? AIWalkKeepDistance(ptGame, hUnit, hTarget, 3, 6) : 0;
        break;
    case 9:
        nStarted = hTarget != nullptr ? AIDoModeAtUnit(ptGame, hUnit, MONMODE_ATTACK1, hTarget) : 0;
        break;
    case 10:
        nStarted = AIDoSkill(ptGame, hUnit, MONMODE_SKILL1, 0, hTarget, nX, nY);
        break;
    case 11:
        nStarted = AIDoSkillAroundSelf(hUnit, 3, 0, MONMODE_SKILL1);
        break;
    case 12:
        nStarted = AIWalkToPointDrop(ptGame, hUnit, nX + 3, nY - 2);
        break;
    case 13:
        nStarted = AIWalkToUnitType13(ptGame, hUnit, hTarget, 0);
        break;
    case 14:
        nStarted = hTarget != nullptr ? AIWalkToDistanceFrom(ptGame, hUnit, ptParms->ptAi, hTarget, 5) : 0;
        break;
    case 15:
        AISetPathParams(hUnit, 2, 120, 10);
        nStarted = AIRunToPoint(ptGame, hUnit, nX - 4, nY + 1);
        break;
    case 16:
        AIScheduleThinkKeepEarlier(ptGame, hUnit, 9);
        nStarted = 1;
        break;
    default:
        AIIdle(ptGame, hUnit, AIDraw(hUnit, 12));
        nStarted = 1;
        break;
    }
    if (nStarted == 0)
    {
        AIIdle(ptGame, hUnit, 4);
    }
}

class AiPropertyTest : public katest::AiFixture
{
protected:
    AiPropertyTest()
    {
        m_tMain = *AIGetBuiltInCharts().ptMain;
        m_tStates = *AIGetBuiltInCharts().ptStates;
        // States 2 to 6 think with target modes 0, 1, 2, 4 and 5.
        const std::array<int32_t, 5> anModes = {AITARGET_NONE, AITARGET_ACQUIRE, AITARGET_FIND,
                                                AITARGET_ACQUIRE_OR_WAIT, AITARGET_WAIT_THEN_THINK};
        for (size_t i = 0; i < anModes.size(); ++i)
        {
            m_tStates[2 + i] = {anModes[i], nullptr, sAnyPrimitiveThink, nullptr};
        }
        m_tCharts = {&m_tMain, &m_tStates};
        AIInstallCharts(&m_tCharts);
    }

    // The game pool's blocks besides the event wheel's, which keeps the
    // records it once handed out.
    size_t PoolBlocksBesidesEvents() const
    {
        size_t nEvents = 0;
        for (const SEVENTBLOCK* ptBlock = m_ptGame->ptEventQueue->ptFirstBlock; ptBlock != nullptr;
             ptBlock = ptBlock->ptNextBlock)
        {
            nEvents += 1 + static_cast<size_t>(
                               std::count_if(std::begin(ptBlock->ptChunks), std::end(ptBlock->ptChunks),
                                             [](const SEVENT* ptChunk) { return ptChunk != nullptr; }));
        }
        return PaluGetPoolBlockCount(m_ptGame->hMemPool) - nEvents;
    }

    AIMAINCHART m_tMain{};
    AISTATECHART m_tStates{};
    SAICHARTS m_tCharts{};
};

TEST_F(AiPropertyTest, MonstersKeepThinkingWhilePlayersComeAndGo)
{
    const size_t nBaseline = PoolBlocksBesidesEvents();
    {
        SSEED tSeed{77, 666};
        std::vector<HUNIT> vMonsters;
        for (int32_t i = 0; i < kMonsters; ++i)
        {
            HUNIT hUnit = MonsterAt(6 + 11 * (i % 10), 6 + 22 * (i / 10));
            ASSERT_NE(hUnit, nullptr);
            SUnitSetAlignment(hUnit, i % 7 == 0 ? 1 : 0, 0);
            AISetState(m_ptGame, hUnit, Ai(hUnit), 2 + i % 5);
            AIScheduleThink(m_ptGame, hUnit, 1 + i % 10);
            vMonsters.push_back(hUnit);
        }
        std::vector<uint32_t> vPlayers;
        for (int32_t nFrame = 0; nFrame < kFrames; ++nFrame)
        {
            if (nFrame % 50 == 0)
            {
                // A player leaves and another comes, somewhere else.
                if (vPlayers.size() == kPlayers)
                {
                    const size_t nGone = SeedRandomRange(&tSeed, kPlayers);
                    if (HUNIT hGone = SUnitFindUnit(m_ptGame, UNIT_PLAYER, vPlayers[nGone]))
                    {
                        SUnitFreeUnit(m_ptGame, hGone);
                    }
                    vPlayers.erase(vPlayers.begin() + static_cast<std::ptrdiff_t>(nGone));
                }
                HUNIT hPlayer = PlayerAt(4 + static_cast<int32_t>(SeedRandomRange(&tSeed, 110)),
                                         4 + static_cast<int32_t>(SeedRandomRange(&tSeed, 110)));
                if (hPlayer != nullptr)
                {
                    vPlayers.push_back(UnitGetId(hPlayer));
                }
            }
            RunFrames(1);
            for (HUNIT hUnit : vMonsters)
            {
                ASSERT_FALSE(AIIsFrozen(hUnit)) << "monster " << UnitGetId(hUnit) << " frame " << nFrame;
            }
        }
        for (HUNIT hUnit : vMonsters)
        {
            SUnitFreeUnit(m_ptGame, hUnit);
        }
        for (uint32_t dwId : vPlayers)
        {
            if (HUNIT hPlayer = SUnitFindUnit(m_ptGame, UNIT_PLAYER, dwId))
            {
                SUnitFreeUnit(m_ptGame, hPlayer);
            }
        }
    }
    EXPECT_EQ(PoolBlocksBesidesEvents(), nBaseline);
}

} // namespace
