// Pets and hirelings near their owner: the move a pet chooses, the owner's
// trail, teleports, and the hireling's follow, fight and skill choice.
#include <gtest/gtest.h>

#include <vector>

#include "KaCommon/DATATBLS/Hirelings.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaGame/GAME/SCmdWire.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "tests/KaGame/Ai/AiRowFixture.h"

namespace
{

constexpr int32_t kRowHireling = 61;
constexpr int32_t kRowSummon = 67;

class AiFollowTest : public katest::AiRowFixture
{
protected:
    // The owner stands at (nDX, 60); the pet e to its east (edge distance).
    HUNIT Owner(int32_t eMode = PMODE_NEUTRAL, int32_t nDX = 4)
    {
        HUNIT hOwner = PlayerAt(nDX, 60);
        hOwner->nMode = eMode;
        return hOwner;
    }
    HUNIT PetAt(HUNIT hOwner, int32_t nDistance, int32_t nRow = kRowSummon)
    {
        m_tRow->nAI = static_cast<int16_t>(nRow);
        const int32_t nDX = UnitGetPosX(hOwner) - OriginX();
        HUNIT hProbe = MonsterAt(nDX + 10, 60);
        const int32_t nSize = 10 - AIGetDistance(hProbe, hOwner);
        SUnitFreeUnit(m_ptGame, hProbe);
        HUNIT hPet = MonsterAt(nDX + nDistance + nSize, 60);
        EXPECT_EQ(AIGetDistance(hPet, hOwner), nDistance);
        AISetOwner(m_ptGame, hPet, UnitGetId(hOwner), UNIT_PLAYER, 0, 0);
        Settle(hPet);
        return hPet;
    }
    // The row's state set up anew (a row with a leave function completes the
    // change at one think).
    void Settle(HUNIT hUnit)
    {
        AISetState(m_ptGame, hUnit, Ai(hUnit), 0);
        if ((Ai(hUnit)->wFlags & AIFLAG_LEAVE_PENDING) != 0)
        {
            AIThink(m_ptGame, hUnit, 0, 0);
        }
    }
    static SPLAYERINFO* Info(HUNIT hOwner) { return UnitGetPlayerInfo(hOwner); }
};

TEST_F(AiFollowTest, APetChoosesItsMoveByDistanceOwnerAndTarget)
{
    struct Case
    {
        int32_t nDistance;
        int32_t eOwnerMode;
        bool bTarget;
        bool bArrivalNear;
        int32_t eExpected;
    };
    const Case kCases[] = {
        {1, PMODE_NEUTRAL, false, false, AIPETMOVE_CLOSE},
        {5, PMODE_WALK, false, false, AIPETMOVE_AHEAD},
        {5, PMODE_NEUTRAL, false, false, AIPETMOVE_IDLE},
        {5, PMODE_NEUTRAL, false, true, AIPETMOVE_UNCROWD},
        {20, PMODE_NEUTRAL, false, false, AIPETMOVE_TRAIL},
        {40, PMODE_NEUTRAL, false, false, AIPETMOVE_TRAIL},
        {55, PMODE_WALK, false, false, AIPETMOVE_TELEPORT},
        {60, PMODE_NEUTRAL, true, false, AIPETMOVE_NONE},
        {85, PMODE_NEUTRAL, true, false, AIPETMOVE_TELEPORT},
    };
    for (const Case& tCase : kCases)
    {
        SCOPED_TRACE(testing::Message() << "distance " << tCase.nDistance << " mode " << tCase.eOwnerMode);
        HUNIT hOwner = Owner(tCase.eOwnerMode);
        HUNIT hPet = PetAt(hOwner, tCase.nDistance);
        HUNIT hTarget = tCase.bTarget ? MonsterAt(10, 10) : nullptr;
        if (tCase.bArrivalNear)
        {
            Info(hOwner)->bWarpPending = 1;
            Info(hOwner)->tPendingWarp = {UnitGetPosX(hPet) + 3, UnitGetPosY(hPet)};
        }
        int32_t nSpread = 0;
        EXPECT_EQ(AIPetChooseKind(m_ptGame, hPet, hTarget, hOwner, 0, 0, 6, &nSpread), tCase.eExpected);
        EXPECT_EQ(nSpread, 6);
        // With the flag set, an idle pet leaves the think to fight.
        if (tCase.eExpected == AIPETMOVE_IDLE)
        {
            EXPECT_EQ(AIPetChooseKind(m_ptGame, hPet, hTarget, hOwner, 0, 1, 6, &nSpread), AIPETMOVE_NONE);
        }
        for (HUNIT hUnit : {hOwner, hPet, hTarget})
        {
            if (hUnit != nullptr)
            {
                SUnitFreeUnit(m_ptGame, hUnit);
            }
        }
    }
}

// The trail is read backwards from the cursor; a cursor the player code left
// at 20 or more is read inside the ring; an empty trail wanders near.
TEST_F(AiFollowTest, TheTrailIsReadBackwardsInsideTheRing)
{
    struct Case
    {
        uint8_t bCursor;
        int32_t nNewest; // the slot that must be walked to
        int32_t nOlder;
    };
    const Case kCases[] = {{0, 19, 18}, {25, 4, 3}, {7, 6, 5}};
    for (const Case& tCase : kCases)
    {
        SCOPED_TRACE(testing::Message() << "cursor " << int{tCase.bCursor});
        HUNIT hOwner = Owner();
        HUNIT hPet = PetAt(hOwner, 20);
        SPLAYERINFO* ptInfo = Info(hOwner);
        for (auto& tPoint : ptInfo->tWarpRing)
        {
            tPoint = {};
        }
        ptInfo->bWarpRingIndex = tCase.bCursor;
        ptInfo->tWarpRing[tCase.nNewest] = {OriginX() + 40, OriginY() + 62};
        ptInfo->tWarpRing[tCase.nOlder] = {OriginX() + 45, OriginY() + 62};
        ASSERT_TRUE(AIPetMoveNearOwner(m_ptGame, hOwner, {hPet, AIPETMOVE_TRAIL, 0, 50, 0}));
        EXPECT_EQ(UnitGetMode(hPet), MONMODE_WALK);
        EXPECT_EQ(PathGetTargetX(hPet->hPath), OriginX() + 40);
        SUnitFreeUnit(m_ptGame, hPet);
        SUnitFreeUnit(m_ptGame, hOwner);
    }
    HUNIT hOwner = Owner();
    HUNIT hPet = PetAt(hOwner, 20);
    for (auto& tPoint : Info(hOwner)->tWarpRing)
    {
        tPoint = {};
    }
    EXPECT_TRUE(AIPetMoveNearOwner(m_ptGame, hOwner, {hPet, AIPETMOVE_TRAIL, 0, 50, 0}));
    EXPECT_EQ(UnitGetMode(hPet), MONMODE_WALK);
    EXPECT_LE(AIGetDistanceToPoint(hOwner, PathGetTargetX(hPet->hPath), PathGetTargetY(hPet->hPath)), 30);
}

TEST_F(AiFollowTest, AFarPetTeleportsToItsOwnerAndALostOneFindsHimById)
{
    HUNIT hOwner = Owner();
    HUNIT hPet = PetAt(hOwner, 70);
    Think(hPet);
    EXPECT_LT(AIGetDistance(hPet, hOwner), 51);
    EXPECT_NE(hPet->dwFlags2 & 0x10000, 0u);
    EXPECT_EQ(Ai(hPet)->nParam3, static_cast<int32_t>(UnitGetId(hOwner)));
    // The owner link is lost; the id it kept finds him again.
    HUNIT hFar = MonsterAt(110, 110);
    Ai(hFar)->nParam3 = static_cast<int32_t>(UnitGetId(hOwner));
    m_tRow->nAI = kRowSummon;
    Settle(hFar);
    Ai(hFar)->nParam3 = static_cast<int32_t>(UnitGetId(hOwner));
    Think(hFar);
    EXPECT_LT(AIGetDistance(hFar, hOwner), 51);
    EXPECT_NE(Wait(hFar), kNoThink);
}

TEST_F(AiFollowTest, TheHirelingsAttackChanceGrowsWithMisses)
{
    struct Case
    {
        int32_t nLevel;
        int32_t nMisses;
        int32_t nChance;
    };
    const Case kCases[] = {{1, 0, 42}, {10, 20, 80}, {20, 20, 95}, {30, 0, 95}, {1, 60, 95}};
    HUNIT hHireling = MonsterAt(10, 10);
    for (const Case& tCase : kCases)
    {
        StatsSetUnitStat(hHireling, STAT_LEVEL, tCase.nLevel, 0);
        EXPECT_EQ(AIHirelingAttackChance(hHireling, tCase.nMisses), tCase.nChance);
    }
    HUNIT hGuard = At(UNIT_MONSTER, MONSTER_GUARD_HIRELING, 20, 20);
    ASSERT_NE(hGuard, nullptr);
    StatsSetUnitStat(hGuard, STAT_LEVEL, 1, 0);
    EXPECT_EQ(AIHirelingAttackChance(hGuard, 0), 98);
}

// The attack roll takes the whole new low word modulo 100: with chance 98 a
// low word of 65598 (98 modulo 100, 62 in its low 16 bits) is a miss.
TEST_F(AiFollowTest, TheHirelingsAttackRollTakesTheWholeLowWord)
{
    struct Case
    {
        uint32_t dwLow;
        bool bAttacks;
    };
    const Case kCases[] = {{65598, false}, {65597, true}, {97, true}, {98, false}, {131170, true}};
    HUNIT hOwner = Owner(PMODE_NEUTRAL, 30);
    PlayerPetsInit(m_ptGame, hOwner);
    HUNIT hGuard = At(UNIT_MONSTER, MONSTER_GUARD_HIRELING, UnitGetPosX(hOwner) - OriginX() + 3, 60);
    ASSERT_NE(hGuard, nullptr);
    PlayerPetsAdd(m_ptGame, hOwner, hGuard, PLAYER_PET_HIRELING, SPETRECORD{1, 2, 1});
    AISetOwner(m_ptGame, hGuard, UnitGetId(hOwner), UNIT_PLAYER, 0, 0);
    ASSERT_EQ(AIHirelingAttackChance(hGuard, 0), 98);
    HUNIT hTarget = MonsterAt(50, 60);
    for (const Case& tCase : kCases)
    {
        SCOPED_TRACE(tCase.dwLow);
        SAIPARMS tParms{};
        tParms.ptAi = Ai(hGuard);
        tParms.ptAi->nParam1 = 0;
        // From (0, w) one draw gives the low word w.
        SeedSet(&hGuard->tSeed, 0, tCase.dwLow);
        AIHirelingFight(m_ptGame, hGuard, MONSTER_GUARD_HIRELING, hOwner, hTarget, &hGuard->tSeed, &tParms);
        EXPECT_EQ(tParms.ptAi->nParam1, tCase.bAttacks ? 0 : 10);
    }
}

TEST_F(AiFollowTest, AHirelingTeleportsFromAfarAndRunsTheTrailFromMidway)
{
    HUNIT hOwner = PlayerAt(4, 4);
    m_tRow->nAI = kRowHireling;
    HUNIT hFar = MonsterAt(80, 80);
    AISetOwner(m_ptGame, hFar, UnitGetId(hOwner), UNIT_PLAYER, 0, 0);
    Settle(hFar);
    ASSERT_GE(AIGetDistance(hFar, hOwner), 101);
    Think(hFar);
    EXPECT_LT(AIGetDistance(hFar, hOwner), 101);
    EXPECT_NE(Wait(hFar), kNoThink);

    // The owner came from the east in steps of 7: the hireling takes the
    // newest point of his trail that it can reach.
    HUNIT hLeader = Owner();
    SPLAYERINFO* ptInfo = Info(hLeader);
    ptInfo->bWarpRingIndex = 8;
    for (int32_t i = 0; i < 8; ++i)
    {
        ptInfo->tWarpRing[i] = {UnitGetPosX(hLeader) + 56 - 7 * i, UnitGetPosY(hLeader)};
    }
    HUNIT hMid = PetAt(hLeader, 50, kRowHireling);
    Think(hMid);
    EXPECT_TRUE(UnitGetMode(hMid) == MONMODE_WALK || UnitGetMode(hMid) == MONMODE_RUN);
    const int32_t nStep = UnitGetPosX(hLeader) + 56 - PathGetTargetX(hMid->hPath);
    EXPECT_TRUE(nStep > 0 && nStep % 7 == 0) << nStep;
    // Moving, it schedules nothing: the end of the move brings its next think.
    EventRemoveUnitEvents(m_ptGame, hMid, UNIT_EVENT_AI, 0);
    AIThink(m_ptGame, hMid, 0, 0);
    EXPECT_EQ(AiEvents(hMid), 0);
}

TEST_F(AiFollowTest, AHirelingWhoseOwnerIsNoPlayerLeavesForStateSix)
{
    HUNIT hOwner = MonsterAt(60, 60);
    m_tRow->nAI = kRowHireling;
    HUNIT hHireling = MonsterAt(70, 60);
    AISetOwner(m_ptGame, hHireling, UnitGetId(hOwner), UNIT_MONSTER, 0, 0);
    Settle(hHireling);
    StatsSetState(hHireling, STATE_CHANNELING, 1);
    Think(hHireling);
    Think(hHireling);
    EXPECT_EQ(Ai(hHireling)->eState, 6);
    EXPECT_EQ(StatsGetState(hHireling, STATE_CHANNELING), 0);
    EXPECT_NE(Wait(hHireling), kNoThink);
}

// A hireling without any usable table skill always takes its class's
// fallback; an aura whose state it holds is never cast again.
TEST_F(AiFollowTest, TheHirelingsSkillChoiceFallsBackAndKeepsHeldAuras)
{
    const SHIRELINGSTATS* ptStats = DataTablesGetHirelingStats(0, 0, 1);
    ASSERT_NE(ptStats, nullptr);
    katest::ScopedRow<SHIRELINGSTATS> tRow(const_cast<SHIRELINGSTATS*>(ptStats));
    HUNIT hTarget = MonsterAt(30, 30);
    HUNIT hGuard = At(UNIT_MONSTER, MONSTER_GUARD_HIRELING, 31, 30);
    ASSERT_NE(hGuard, nullptr);
    StatsSetUnitStat(hGuard, STAT_LEVEL, tRow->nLevel, 0);
    tRow->nDefaultChance = 30;
    for (int32_t i = 0; i < 30; ++i)
    {
        AIIdle(m_ptGame, hGuard, 1);
        AIHirelingChooseSkill(m_ptGame, hGuard, MONSTER_GUARD_HIRELING, 0, hTarget, &hGuard->tSeed);
        ASSERT_EQ(UnitGetMode(hGuard), MONMODE_ATTACK1) << "think " << i;
    }
    // An aura skill (aitype 1) whose state the guard already holds.
    int32_t nAura = -1;
    for (int32_t nSkill = 1; nSkill < 400 && nAura < 0; ++nSkill)
    {
        const SSKILLSTATS* ptSkill = DataTablesGetSkillStats(nSkill);
        if (ptSkill != nullptr && DataTablesTestSkillFlag(nSkill, SKILLFLAG_AURA) && ptSkill->nAuraState > 0)
        {
            nAura = nSkill;
        }
    }
    ASSERT_GT(nAura, 0);
    katest::ScopedRow<SSKILLSTATS> tAura(const_cast<SSKILLSTATS*>(DataTablesGetSkillStats(nAura)));
    tAura->nAiType = 1;
    tRow->nSkill[0] = nAura;
    tRow->nChance[0] = 100;
    tRow->nDefaultChance = 0;
    SkillsSetLevel(hGuard, nAura, 1, 0, __FILE__, __LINE__);
    HSKILL hAuraSkill = SkillsGetSkillByIdAndOwner(hGuard, nAura, 0xFFFFFFFF);
    ASSERT_NE(hAuraSkill, nullptr);
    StatsSetState(hGuard, tAura->nAuraState, 1);
    for (int32_t i = 0; i < 30; ++i)
    {
        AIHirelingChooseSkill(m_ptGame, hGuard, MONSTER_GUARD_HIRELING, 0, hTarget, &hGuard->tSeed);
        ASSERT_NE(UnitGetRightSkill(hGuard), hAuraSkill);
    }
    StatsSetState(hGuard, tAura->nAuraState, 0);
    AIHirelingChooseSkill(m_ptGame, hGuard, MONSTER_GUARD_HIRELING, 0, hTarget, &hGuard->tSeed);
    EXPECT_EQ(UnitGetRightSkill(hGuard), hAuraSkill);
}

// The owner's orders through the client commands: a move order (71) walks the
// hireling to the point at its next think; an attack order (70, which clears
// the ring first) sends it at the unit until the unit is dead.
TEST_F(AiFollowTest, TheHirelingWalksToTheOrderedPointThenAttacksTheOrderedUnit)
{
    for (auto& nAip1 : m_tRow->nAiParam[0])
    {
        nAip1 = 1; // a melee hireling
    }
    HUNIT hOwner = Owner(PMODE_NEUTRAL, 30);
    PlayerPetsInit(m_ptGame, hOwner);
    HUNIT hHireling = PetAt(hOwner, 3, kRowHireling);
    PlayerPetsAdd(m_ptGame, hOwner, hHireling, PLAYER_PET_HIRELING, SPETRECORD{1, 2, 1});
    SUnitSetAlignment(hHireling, 2, 0);
    HUNIT hTarget = MonsterAt(50, 60);
    SUnitSetAlignment(hTarget, 0, 0);
    ASSERT_TRUE(SUnitAreHostile(m_ptGame, hHireling, hTarget));
    const auto Send = [&](uint8_t bCommand, uint32_t dwA, uint32_t dwB)
    {
        std::vector<uint8_t> vMessage(13);
        vMessage[0] = bCommand;
        SCmdPutDword(vMessage.data(), 1, UnitGetId(hHireling));
        SCmdPutDword(vMessage.data(), 5, dwA);
        SCmdPutDword(vMessage.data(), 9, dwB);
        return PlayerMsgDispatch(m_ptGame, hOwner, vMessage.data(), 13);
    };
    const int32_t nX = UnitGetPosX(hOwner) + 8;
    const int32_t nY = UnitGetPosY(hOwner) + 6;
    ASSERT_EQ(Send(71, static_cast<uint32_t>(nX), static_cast<uint32_t>(nY)), 0);
    Think(hHireling);
    EXPECT_EQ(UnitGetMode(hHireling), MONMODE_WALK);
    EXPECT_EQ(PathGetTargetX(hHireling->hPath), nX);
    EXPECT_EQ(PathGetTargetY(hHireling->hPath), nY);
    EXPECT_EQ(AIGetCurrentCommand(hHireling), nullptr);
    ASSERT_EQ(Send(70, UnitGetId(hTarget), UNIT_MONSTER), 0);
    Think(hHireling);
    EXPECT_EQ(SUnitGetPathTarget(m_ptGame, hHireling), hTarget);
    EXPECT_NE(AIGetCurrentCommand(hHireling), nullptr);
    // A dead target ends the order.
    hTarget->nMode = MONMODE_DEAD;
    Think(hHireling);
    EXPECT_EQ(AIGetCurrentCommand(hHireling), nullptr);
}

} // namespace
