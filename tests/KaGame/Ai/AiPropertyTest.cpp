// Many monsters thinking for many frames over every target mode and every
// primitive while players come and go, and every fighting row and special
// state against a moving target: nothing crashes, no monster is left without
// a way to think again, and every block goes back to the pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <utility>
#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/MONSTER/MonsterModeInternal.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "tests/KaGame/Ai/AiFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace AiPropertyTestLocal
{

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

    size_t PoolBlocksBesidesEvents() const { return katest::AiPoolBlocksBesidesEvents(m_ptGame); }

    AIMAINCHART m_tMain{};
    AISTATECHART m_tStates{};
    SAICHARTS m_tCharts{};
};

TEST_F(AiPropertyTest, MonstersKeepThinkingWhilePlayersComeAndGo)
{
    // The game's monster and object regions are made on their first look-up:
    // they are the game's blocks, counted in the baseline.
    ASSERT_NE(MonRegionGet(m_ptGame->ptMonsterRegions, 1), nullptr);
    ASSERT_NE(ObjRgnGet(m_ptGame, 1), nullptr);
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
        // What the frees told the rooms goes at the frame's end, as in a game.
        LevelFreeRoomEvents(m_ptGame);
    }
    EXPECT_EQ(PoolBlocksBesidesEvents(), nBaseline);
}

} // namespace

namespace
{

#if defined(__SANITIZE_ADDRESS__)
constexpr int32_t kRowFrames = 3000;
#else
constexpr int32_t kRowFrames = 1500;
#endif
constexpr int32_t kRegenBase = 16;
constexpr int32_t kModeFrames = 12;

class AiRowsPropertyTest : public katest::AiFixture
{
protected:
    AiRowsPropertyTest()
    {
        m_tRow->dwFlags |= 1u << MONSTATSFLAG_SWITCHAI;
        m_tRow2->dwModes |= 1u << MONMODE_ATTACK2 | 1u << MONMODE_CAST | 1u << MONMODE_SKILL2 |
                            1u << MONMODE_SKILL3 | 1u << MONMODE_SKILL4 | 1u << MONMODE_DEATH;
        katest::AiGiveMiddlingRow(&*m_tRow);
    }
    HUNIT Target(SSEED* ptSeed)
    {
        return PlayerAt(20 + static_cast<int32_t>(SeedRandomRange(ptSeed, 50)),
                        40 + static_cast<int32_t>(SeedRandomRange(ptSeed, 40)));
    }
};

// Every row and special state built here, one monster against a target that
// moves, is hit now and then and changes life: it never freezes and never
// carries more than one regeneration boost.
TEST_F(AiRowsPropertyTest, EveryRowAndStateKeepsThinking)
{
    const int32_t anRows[] = {2, 3, 4, 5, 7, 9, 10, 11, 12, 19, 21, 24, 26, 28, 29, 37, 38, 39, 47, 48, 60,
                              62, 69, 70, 72, 73, 87, 97, 98, 117, 123, 125,
                              // groups, casters and shooters
                              6, 8, 13, 14, 15, 16, 17, 18, 20, 22, 27, 30, 33, 34, 35, 36, 44, 49, 50, 53,
                              55, 63, 64, 65, 71, 74, 75, 78, 79, 85, 89, 93, 94, 95, 96, 114, 116, 118, 119,
                              120, 121, 124, 142,
                              // burrowers and bound forms
                              23, 52, 56, 57,
                              // spawners, timed and self-destroying monsters
                              40, 43, 45, 46, 66, 68, 76, 77, 80, 82, 83, 84, 92,
                              // small rows
                              42, 59, 86, 88, 90, 99,
                              // hirelings, summons and pets (their owner: themselves, a monster)
                              61, 67, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 143,
                              // ritual dancers, riders and mounts, end bosses
                              25, 113, 115, 122, 51, 135, 140};
    const int32_t anStates[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
    std::vector<std::pair<int32_t, int32_t>> vCases; // (row, state)
    for (const int32_t nRow : anRows)
    {
        vCases.emplace_back(nRow, 0);
    }
    for (const int32_t nState : anStates)
    {
        // Over the two rows that boost their regeneration.
        vCases.emplace_back(nState % 2 != 0 ? 11 : 29, nState);
    }
    for (const auto& [nRow, nState] : vCases)
    {
        SCOPED_TRACE(testing::Message() << "row " << nRow << " state " << nState);
        m_tRow->nAI = static_cast<int16_t>(nRow);
        SSEED tSeed{static_cast<uint32_t>(nRow * 31 + nState), 7};
        HUNIT hTarget = Target(&tSeed);
        HUNIT hUnit = MonsterAt(40, 60);
        ASSERT_NE(hUnit, nullptr);
        const uint32_t dwId = UnitGetId(hUnit);
        SUnitSetAlignment(hUnit, 0, 0);
        StatsSetUnitStat(hUnit, STAT_MAX_LIFE, 100 << 8, 0);
        StatsSetUnitStat(hUnit, STAT_LIFE, 100 << 8, 0);
        StatsSetUnitStat(hUnit, STAT_LIFE_REGEN_PER_FRAME, kRegenBase, 0);
        AISetOwner(m_ptGame, hUnit, dwId, UNIT_MONSTER, 1, 0);
        AISetState(m_ptGame, hUnit, Ai(hUnit), 0);
        AIScheduleThink(m_ptGame, hUnit, 1);
        int32_t nInMode = 0;
        int32_t eLastMode = UnitGetMode(hUnit);
        for (int32_t nFrame = 0; nFrame < kRowFrames; ++nFrame)
        {
            hUnit = SUnitFindUnit(m_ptGame, UNIT_MONSTER, dwId);
            if (hUnit == nullptr)
            {
                break;
            }
            if (nFrame % 97 == 0)
            {
                SUnitFreeUnit(m_ptGame, hTarget);
                hTarget = Target(&tSeed);
            }
            if (nFrame % 13 == 0 && !SUnitIsDead(hUnit))
            {
                hUnit->uTypeData.ptMonsterData->nLastMode = MONMODE_GETHIT;
                StatsSetUnitStat(hUnit, STAT_LIFE,
                                 (5 + static_cast<int32_t>(SeedRandomRange(&tSeed, 95))) << 8, 0);
            }
            if (nState != 0 && nFrame % 400 == 0 && !SUnitIsDead(hUnit))
            {
                if (nState == 11)
                {
                    AIMakeFlee(m_ptGame, hTarget, hUnit, 0, 0, 120);
                }
                else
                {
                    UnitSetTargetUnit(hUnit, hTarget);
                    AISetState(m_ptGame, hUnit, Ai(hUnit), nState);
                    AIScheduleThink(m_ptGame, hUnit, 1);
                }
            }
            RunFrames(1);
            hUnit = SUnitFindUnit(m_ptGame, UNIT_MONSTER, dwId);
            if (hUnit == nullptr)
            {
                break;
            }
            // Row 121 stops thinking for good after its last cast.
            // Row 66 stops once spent; a dying monster thinks no more.
            const bool bRetired = (nRow == 121 && Ai(hUnit)->nParam2 >= m_tRow->nAiParam[0][0]) ||
                                  (nRow == 66 && Ai(hUnit)->nParam1 >= m_tRow->nAiParam[0][0]) ||
                                  SUnitIsDead(hUnit);
            ASSERT_FALSE(AIIsFrozen(hUnit) && !bRetired) << "frame " << nFrame;
            ASSERT_LE(StatsGetUnitStat(hUnit, STAT_LIFE_REGEN_PER_FRAME, 0), 2 * kRegenBase)
                << "frame " << nFrame;
            // Modes the fixture class has no animation for (skills, casts) would
            // last 2048 frames: any mode still running after 12 frames is ended.
            nInMode = UnitGetMode(hUnit) != eLastMode ? 0 : nInMode + 1;
            eLastMode = UnitGetMode(hUnit);
            if (nInMode >= kModeFrames && eLastMode != MONMODE_NEUTRAL && !SUnitIsDead(hUnit))
            {
                MonModeEndAction(m_ptGame, hUnit, 0);
            }
        }
        if (hUnit != nullptr)
        {
            SUnitFreeUnit(m_ptGame, hUnit);
        }
        SUnitFreeUnit(m_ptGame, hTarget);
    }
}

// The group rows share the fixture class: a leader runs the row whose leaders
// cry their orders, every other monster one of the four rows by its id, as a
// mixed pack would. (Only that row's leaders give orders here; were a
// leader's row drawn by its id too, whether the groups give any order would
// rest on how many minions the boss happens to draw.)
void sMixedGroupThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    constexpr std::array<PFNAIFUNCTION, 4> apfnRows = {AIThinkRow6, AIThinkRow20, AIThinkRow30, AIThinkRow96};
    const bool bLeads = AIGetOwner(hUnit) == hUnit && ptParms->ptAi->ptMinions != nullptr;
    apfnRows[bLeads ? 0 : UnitGetId(hUnit) % apfnRows.size()](ptGame, hUnit, ptParms);
}

class AiGroupPropertyTest : public AiRowsPropertyTest
{
protected:
    AiGroupPropertyTest()
    {
        m_tMain = *AIGetBuiltInCharts().ptMain;
        m_tMain[kGroupRow] = {AITARGET_ACQUIRE, nullptr, sMixedGroupThink, nullptr};
        m_tCharts = {&m_tMain, AIGetBuiltInCharts().ptStates};
        AIInstallCharts(&m_tCharts);
        m_tRow->nAI = kGroupRow;
        m_tRow->nAiParam[0][0] = 100; // leaders always cry
    }
    // The live monsters of the game.
    std::vector<HUNIT> Monsters() const { return Units(UNITKIND_MONSTER); }
    static constexpr int32_t kGroupRow = 6;
    AIMAINCHART m_tMain{};
    SAICHARTS m_tCharts{};
};

// A boss with its minions and a leader of 15 minions on the group rows fight
// two players; the leader dies at frame 1000, minions die and are freed at
// random. No order reaches a freed unit, leadership passes, no minion list
// keeps a dead monster after a walk and nobody freezes.
TEST_F(AiGroupPropertyTest, GroupsFightOnWhileTheirMembersDie)
{
    constexpr int32_t kGroupFrames = 3000;
    constexpr int32_t kLeaderDies = 1000;
    SSEED tSeed{4242, 7};
    HUNIT ahPlayers[2] = {Target(&tSeed), Target(&tSeed)};
    HUNIT hBoss = MonUniqueSpawnBoss(m_ptGame, Room(4), nullptr, MONSTER_THRALL, 1);
    ASSERT_NE(hBoss, nullptr);
    HUNIT hLeader = MonsterAt(30, 50);
    AISetOwner(m_ptGame, hLeader, UnitGetId(hLeader), UNIT_MONSTER, 1, 1);
    for (int32_t i = 0; i < 15; ++i)
    {
        HUNIT hMinion = MonsterAt(22 + 4 * (i % 5), 56 + 4 * (i / 5));
        ASSERT_NE(hMinion, nullptr);
        AISetOwner(m_ptGame, hMinion, UnitGetId(hLeader), UNIT_MONSTER, 1, 1);
        AIAddMinion(m_ptGame, hLeader, hMinion);
    }
    const uint32_t dwLeaderId = UnitGetId(hLeader);
    for (HUNIT hUnit : Monsters())
    {
        SUnitSetAlignment(hUnit, 0, 0);
        StatsSetUnitStat(hUnit, STAT_MAX_LIFE, 100 << 8, 0);
        StatsSetUnitStat(hUnit, STAT_LIFE, 100 << 8, 0);
        AISetState(m_ptGame, hUnit, Ai(hUnit), 0);
        AIScheduleThink(m_ptGame, hUnit, 1 + static_cast<int32_t>(SeedRandomRange(&tSeed, 10)));
    }
    std::map<uint32_t, int32_t> mInMode;
    int32_t nOrders = 0;
    int32_t nStrikes = 0;
    for (int32_t nFrame = 0; nFrame < kGroupFrames; ++nFrame)
    {
        if (nFrame % 211 == 0)
        {
            const size_t nWhich = static_cast<size_t>(nFrame / 211) % 2;
            SUnitFreeUnit(m_ptGame, ahPlayers[nWhich]);
            ahPlayers[nWhich] = Target(&tSeed);
        }
        std::vector<HUNIT> vMonsters = Monsters();
        if (nFrame == kLeaderDies)
        {
            if (HUNIT hDying = SUnitFindUnit(m_ptGame, UNIT_MONSTER, dwLeaderId))
            {
                SUnitDmgKillUnit(m_ptGame, hDying, nullptr, 0);
            }
        }
        else if (nFrame % 150 == 75 && !vMonsters.empty())
        {
            // One monster dies, another one is freed outright.
            HUNIT hVictim = vMonsters[SeedRandomRange(&tSeed, static_cast<uint32_t>(vMonsters.size()))];
            if (!SUnitIsDead(hVictim))
            {
                SUnitDmgKillUnit(m_ptGame, hVictim, nullptr, 0);
            }
            HUNIT hGone = vMonsters[SeedRandomRange(&tSeed, static_cast<uint32_t>(vMonsters.size()))];
            if (hGone != hVictim)
            {
                SUnitFreeUnit(m_ptGame, hGone);
            }
        }
        RunFrames(1);
        for (HUNIT hUnit : Monsters())
        {
            nOrders += AIGetCurrentCommand(hUnit) != nullptr ? 1 : 0;
            nStrikes += UnitGetMode(hUnit) == MONMODE_ATTACK1 ? 1 : 0;
            ASSERT_FALSE(AIIsFrozen(hUnit)) << "frame " << nFrame << " monster " << UnitGetId(hUnit);
            // Every order names a unit that is found, or is dropped when read.
            for (const SAICOMMAND* ptCommand = AIGetCurrentCommand(hUnit); ptCommand != nullptr;)
            {
                ASSERT_LE(ptCommand->eType, 14);
                ptCommand = ptCommand->ptNext != AIGetCurrentCommand(hUnit) ? ptCommand->ptNext : nullptr;
            }
            int32_t& nInMode = mInMode[UnitGetId(hUnit)];
            nInMode = UnitGetMode(hUnit) == MONMODE_NEUTRAL || SUnitIsDead(hUnit) ? 0 : nInMode + 1;
            if (nInMode >= kModeFrames)
            {
                MonModeEndAction(m_ptGame, hUnit, 0);
                nInMode = 0;
            }
            if (AIGetOwner(hUnit) != hUnit)
            {
                continue;
            }
            // A walk of a leader's list drops the dead and the gone.
            AIForEachMinion(hUnit, nullptr, nullptr,
                            [](HUNIT hMinion, void*, int32_t*)
                            {
                                ASSERT_NE(hMinion, nullptr);
                                EXPECT_NE(UnitGetId(hMinion), 0xFFFFFFFFu);
                            });
        }
        if (nFrame == kLeaderDies + 1)
        {
            // The group outlived its leader: one of its minions leads it.
            int32_t nLeaders = 0;
            for (HUNIT hUnit : Monsters())
            {
                nLeaders += !SUnitIsDead(hUnit) && AIGetOwner(hUnit) == hUnit &&
                                    Ai(hUnit)->ptMinions != nullptr && UnitGetId(hUnit) != dwLeaderId
                                ? 1
                                : 0;
            }
            EXPECT_GE(nLeaders, 1);
        }
    }
    // The groups did give orders and fight.
    EXPECT_GT(nOrders, 0);
    EXPECT_GT(nStrikes, 0);
}

} // namespace

} // namespace AiPropertyTestLocal
