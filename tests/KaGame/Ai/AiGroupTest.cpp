// Groups: a leader's cry reaches each of its minions, orders name units in
// their producer's argument order and are dropped when the unit is gone,
// monsters step away from a dying comrade, corpse feeders give up, and the
// searches keep their ties.
#include <gtest/gtest.h>

#include <vector>

#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "tests/KaGame/Ai/AiRowFixture.h"

namespace
{

// The type AIOrderTimedAttack writes. The tests also set it by hand on orders that name no unit,
// where every argument stays 0.
constexpr int32_t kCharge = 1;
constexpr int32_t kGoToCorpse = 14;

class AiGroupTest : public katest::AiRowFixture
{
protected:
    // Writes the dead mode straight onto a live monster, so no death processing runs. The unit
    // stays allocated, and a test that loops must free it itself or the next round would find it
    // too.
    HUNIT Corpse(int32_t nDX, int32_t nDY)
    {
        HUNIT hCorpse = MonsterAt(nDX, nDY);
        SUnitSetAlignment(hCorpse, 0, 0);
        hCorpse->nMode = MONMODE_DEAD;
        hCorpse->dwFlags |= 0x2;
        return hCorpse;
    }
};

// Two argument orders exist: the id first and then the type, or the type first and then the id. A
// reader paired with the wrong producer would look up a type as an id, so each pair is checked as
// a round trip, on a player and on a monster.
TEST_F(AiGroupTest, EachReaderFindsTheUnitItsProducerNamed)
{
    HUNIT hPlayer = PlayerAt(20, 60);
    HUNIT hMonster = MonsterAt(30, 60);
    for (HUNIT hUnit : {hPlayer, hMonster})
    {
        SAICOMMAND tIdType{};
        AIOrderNameIdType(&tIdType, hUnit);
        EXPECT_EQ(AIOrderUnitIdType(m_ptGame, &tIdType), hUnit);
        SAICOMMAND tTypeId{};
        AIOrderNameTypeId(&tTypeId, hUnit);
        EXPECT_EQ(AIOrderUnitTypeId(m_ptGame, &tTypeId), hUnit);
        // The timed order keeps the type-then-id layout and adds its last frame as the third
        // argument, so the plain type-then-id reader can read it too.
        SAICOMMAND tTimed{};
        AIOrderTimedAttack(&tTimed, hUnit, 77);
        EXPECT_EQ(tTimed.eType, kCharge);
        EXPECT_EQ(tTimed.anArgs[2], 77);
        EXPECT_EQ(AIOrderUnitTypeId(m_ptGame, &tTimed), hUnit);
    }
    // No unit, a gone unit and an unknown type name nothing.
    SAICOMMAND tNone{};
    AIOrderNameIdType(&tNone, nullptr);
    // Without a unit the order still gets explicit values, id -1 and type 6. Left at 0, the
    // arguments could pass for a real id and type.
    EXPECT_EQ(tNone.anArgs[0], -1);
    EXPECT_EQ(tNone.anArgs[1], 6);
    EXPECT_EQ(AIOrderUnitIdType(m_ptGame, &tNone), nullptr);
    SAICOMMAND tGone{};
    // An order holds the unit's id and type, not its handle. Freeing the unit therefore leaves
    // nothing dangling: the later lookup simply comes back empty.
    AIOrderNameTypeId(&tGone, hMonster);
    SUnitFreeUnit(m_ptGame, hMonster);
    EXPECT_EQ(AIOrderUnitTypeId(m_ptGame, &tGone), nullptr);
    // One pair of arguments serves both readers: read as id then type it is id 1 of the unknown
    // type 1000, and read as type then id it is type 1 with id 1000, which must belong to no unit
    // here.
    const SAICOMMAND tBad{nullptr, nullptr, kCharge, {1, 1000, 0, 0}};
    EXPECT_EQ(AIOrderUnitIdType(m_ptGame, &tBad), nullptr);
    EXPECT_EQ(AIOrderUnitTypeId(m_ptGame, &tBad), nullptr);
}

TEST_F(AiGroupTest, ALeaderCriesAChargeEveryMinionObeys)
{
    // The row's modes are a bit mask indexed by mode number. The leader's cry is expected to play
    // in this mode, so the row has to own it.
    m_tRow2->dwModes |= 1u << MONMODE_SKILL2;
    SetAip({100, 0, 0, 0});
    PlayerAt(20, 60);
    HUNIT hLeader = Thinker(6);
    std::vector<HUNIT> vMinions;
    for (int32_t i = 0; i < 4; ++i)
    {
        vMinions.push_back(Thinker(6, 6 + 2 * i, 70));
    }
    Lead(hLeader, {vMinions[0], vMinions[1], vMinions[2], vMinions[3]});
    // Only the leader thinks here, so the orders found on the minions below can have come only
    // from its cry.
    Think(hLeader);
    EXPECT_EQ(UnitGetMode(hLeader), MONMODE_SKILL2);
    ASSERT_NE(AIGetCurrentCommand(hLeader), nullptr);
    EXPECT_EQ(AIGetCurrentCommand(hLeader)->eType, kCharge);
    for (HUNIT hMinion : vMinions)
    {
        const SAICOMMAND* ptCommand = AIGetCurrentCommand(hMinion);
        ASSERT_NE(ptCommand, nullptr);
        EXPECT_EQ(ptCommand->eType, kCharge);
    }
    // A minion out of reach walks at the target on its next think.
    Think(vMinions[0]);
    EXPECT_EQ(UnitGetMode(vMinions[0]), MONMODE_WALK);
}

// A charge that has arrived ends: with its skill it is used, without one the
// order is dropped and the monster fights from where it stands; it never
// walks at a target it already reaches. Out of reach it walks, and a walk
// that cannot start drops the order too.
TEST_F(AiGroupTest, AChargeThatHasArrivedEndsAndNeverWalksInPlace)
{
    // One round: whether the row has a skill, where the player stands, and the mode and order
    // expected after a single think.
    struct SCASE
    {
        bool bSkill;
        int32_t nPlayerX;
        int16_t nStrike; // aip1: the chance of a blow in reach
        int32_t eMode;
        bool bOrderKept;
    };
    // The thinker stands at x 10, so 11 is within reach and 40 is 30 away.
    constexpr int32_t kNear = 11;
    constexpr int32_t kFar = 40;
    constexpr int32_t kAnyButWalk = -1; // the skill's own mode, or standing when it fails
    // In reach the order goes in all three cases, whether the monster uses its skill, strikes
    // (chance 100) or just stands (chance 0). Out of reach it walks and keeps the order, with or
    // without a skill.
    const SCASE atCases[] = {
        {true, kNear, 0, kAnyButWalk, false},      {false, kNear, 100, MONMODE_ATTACK1, false},
        {false, kNear, 0, MONMODE_NEUTRAL, false}, {false, kFar, 100, MONMODE_WALK, true},
        {true, kFar, 100, MONMODE_WALK, true},
    };
    for (const SCASE& tCase : atCases)
    {
        SCOPED_TRACE(testing::Message() << "skill " << tCase.bSkill << " player at " << tCase.nPlayerX);
        // The row is shared by all rounds. Without emptying the first slot, the skill given in the
        // first round would still be there in the rounds that test a monster without one.
        m_tRow->nSkill[0] = -1;
        if (tCase.bSkill)
        {
            GiveSkills({{1, MONMODE_SKILL1}});
        }
        SetAip({tCase.nStrike, 100, 7, 100});
        HUNIT hPlayer = PlayerAt(tCase.nPlayerX, 60);
        HUNIT hUnit = Thinker(20);
        SAICOMMAND tCharge{};
        tCharge.eType = kCharge;
        AIPushCommand(m_ptGame, hUnit, &tCharge);
        Think(hUnit);
        if (tCase.eMode == kAnyButWalk)
        {
            EXPECT_NE(UnitGetMode(hUnit), MONMODE_WALK);
        }
        else
        {
            EXPECT_EQ(UnitGetMode(hUnit), tCase.eMode);
        }
        EXPECT_EQ(AIGetCurrentCommand(hUnit) != nullptr, tCase.bOrderKept);
        EXPECT_FALSE(AIIsFrozen(hUnit));
        SUnitFreeUnit(m_ptGame, hUnit);
        SUnitFreeUnit(m_ptGame, hPlayer);
    }
}

// A walk at a unit the monster already reaches would end on its first step:
// it does not start, and the monster stands with a think ahead.
TEST_F(AiGroupTest, AWalkAtAUnitAlreadyInReachDoesNotStart)
{
    HUNIT hUnit = Thinker(20);
    HUNIT hPlayer = PlayerAt(13, 60);
    // The distance is not the plain difference of positions: 10 and 13 are 3 apart but measure 1.
    // The test depends on this counting as in reach.
    ASSERT_EQ(AIGetDistance(hUnit, hPlayer), 1);
    // Plans a think 5 frames ahead. The refused walk must leave that plan alone, so the wait is
    // still 5 afterwards; if it were lost, the monster would stand with nothing to wake it.
    AIIdle(m_ptGame, hUnit, 5);
    EXPECT_EQ(AIWalkToUnit(m_ptGame, hUnit, hPlayer, 0), 0);
    EXPECT_EQ(UnitGetMode(hUnit), MONMODE_NEUTRAL);
    EXPECT_EQ(Wait(hUnit), 5);
    // Out of reach the same walk starts.
    HUNIT hFar = PlayerAt(40, 60);
    EXPECT_NE(AIWalkToUnit(m_ptGame, hUnit, hFar, 0), 0);
    EXPECT_EQ(UnitGetMode(hUnit), MONMODE_WALK);
}

TEST_F(AiGroupTest, ABroadcastSkipsMinionsThatWereFreed)
{
    HUNIT hLeader = Thinker(20);
    std::vector<HUNIT> vMinions;
    for (int32_t i = 0; i < 15; ++i)
    {
        vMinions.push_back(Thinker(30, 4 + 4 * (i % 5), 30 + 4 * (i / 5)));
        AISetOwner(m_ptGame, vMinions.back(), UnitGetId(hLeader), UNIT_MONSTER, 1, 1);
        AIAddMinion(m_ptGame, hLeader, vMinions.back());
    }
    AISetOwner(m_ptGame, hLeader, UnitGetId(hLeader), UNIT_MONSTER, 1, 1);
    // Frees the first, a middle and the last minion, so the walk over the list has to get past a
    // gone unit at both ends and in between.
    for (int32_t i : {0, 7, 14})
    {
        SUnitFreeUnit(m_ptGame, vMinions[static_cast<size_t>(i)]);
        // Cleared because the handle is dead after the free; the count below skips null entries
        // instead of reading freed units.
        vMinions[static_cast<size_t>(i)] = nullptr;
    }
    SAICOMMAND tCommand{};
    tCommand.eType = kCharge;
    AIBroadcastCommand(m_ptGame, hLeader, &tCommand);
    int32_t nOrdered = 0;
    for (HUNIT hMinion : vMinions)
    {
        nOrdered += hMinion != nullptr && AIGetCurrentCommand(hMinion) != nullptr ? 1 : 0;
    }
    // 15 minions less the 3 freed. The leader is not in the list, so an order on it would not
    // count.
    EXPECT_EQ(nOrdered, 12);
}

TEST_F(AiGroupTest, AComradeDyingNearbyMakesItStepAway)
{
    PlayerAt(20, 60);
    HUNIT hUnit = Thinker(6);
    HUNIT hDying = MonsterAt(14, 60);
    hDying->nMode = MONMODE_DEATH;
    // Setting the mode by hand enters nothing in the room's list of corpse ids, so the id is
    // pushed here as well.
    DungeonPushRoomCorpseId(UnitGetRoom(hDying), UnitGetId(hDying));
    SAICOMMAND tCommand{};
    tCommand.eType = kCharge;
    // The pending charge shows which wins: the monster steps away, and the order is gone after the
    // same think.
    AIPushCommand(m_ptGame, hUnit, &tCommand);
    Think(hUnit);
    EXPECT_EQ(UnitGetMode(hUnit), MONMODE_WALK);
    EXPECT_EQ(Ai(hUnit)->nParam1, 1);
    EXPECT_EQ(AIGetCurrentCommand(hUnit), nullptr);
    // One step in about twenty shows the fear to the clients (code 17).
    int32_t nShown = 0;
    // The seeds are fixed, so the count is the same on each run. One in twenty of 400 thinks is
    // about 20, and the bounds of 5 and 45 leave wide room around it.
    for (uint32_t nSeed = 1; nSeed <= 400; ++nSeed)
    {
        // Reset before each think, or a code 17 left by an earlier round would be counted again.
        hUnit->wEventCode = 0;
        hUnit->tSeed = SSEED{nSeed, 3};
        Think(hUnit);
        ASSERT_EQ(UnitGetMode(hUnit), MONMODE_WALK);
        nShown += hUnit->wEventCode == 17 ? 1 : 0;
    }
    EXPECT_GT(nShown, 5);
    EXPECT_LT(nShown, 45);
}

TEST_F(AiGroupTest, ARaiserSearchesItsOwnDeadByReachOrItsKindBySquaredDistance)
{
    m_tRow2->dwModes |= 1u << MONMODE_SEQUENCE;
    m_tRow->nBaseId = 19;
    GiveSkills({{1, MONMODE_CAST}});
    // The fourth value sets the limit, 4 x 4 = 16. The corpse is 10 away: 10 is within 16, but 10
    // x 10 = 100 is not.
    SetAip({100, 0, 0, 4});
    PlayerAt(40, 60);
    for (const bool bUnique : {false, true})
    {
        SCOPED_TRACE(bUnique);
        HUNIT hRaiser = Thinker(13);
        HUNIT hCorpse = Corpse(20, 60);
        Lead(hRaiser, {hCorpse});
        if (bUnique)
        {
            MonsterChangeFlags(hRaiser, MONFLAG_COUNTED_BOSS, 1);
        }
        Think(hRaiser);
        // A non-unique reaches its dead minion 10 away (octagonal, within 4 x 4);
        // a unique compares 10 x 10 with the limit and finds nothing.
        EXPECT_EQ(UnitGetMode(hRaiser) == MONMODE_SEQUENCE, !bUnique);
        // Both go before the next round, so the unique raiser has only its own corpse to judge.
        SUnitFreeUnit(m_ptGame, hRaiser);
        SUnitFreeUnit(m_ptGame, hCorpse);
    }
}

TEST_F(AiGroupTest, EachRowTakesItsOneAction)
{
    struct SCASE
    {
        int32_t nRow;
        // Values left out of a case are 0, so each case names just the parameters that lead to its
        // action.
        std::array<int16_t, 8> anAip;
        int32_t nPlayerX;
        int32_t eMode;
        // The frames until the next planned think. An attack or a walk plans none, hence kNoThink;
        // a monster left standing must have one.
        int32_t nWait;
    };
    constexpr int32_t kNear = 11;
    constexpr int32_t kFar = 40;
    // The standing cases show where the wait comes from: rows 18 and 116 take it from their fourth
    // parameter (17 and 12), while row 65 waits 10 with no parameters at all.
    const SCASE atCases[] = {
        {6, {0, 0, 100, 100}, kNear, MONMODE_ATTACK1, kNoThink},
        {6, {0, 50, 0, 0}, kFar, MONMODE_WALK, kNoThink},
        {8, {0, 0, 100, 0, 5, 0, 0}, kNear, MONMODE_ATTACK1, kNoThink},
        {13, {0, 0, 100}, kNear, MONMODE_ATTACK1, kNoThink},
        {14, {}, kNear, MONMODE_ATTACK1, kNoThink},
        {18, {0, 100}, kNear, MONMODE_ATTACK1, kNoThink},
        {18, {0, 0, 0, 17}, kNear, MONMODE_NEUTRAL, 17},
        {20, {100, 100}, kNear, MONMODE_ATTACK1, kNoThink},
        {22, {100}, kNear, MONMODE_ATTACK1, kNoThink},
        {30, {100}, kNear, MONMODE_ATTACK1, kNoThink},
        {30, {}, kFar, MONMODE_WALK, kNoThink},
        {65, {}, kNear, MONMODE_NEUTRAL, 10},
        {71, {100}, kNear, MONMODE_ATTACK1, kNoThink},
        {75, {100}, kNear, MONMODE_ATTACK1, kNoThink},
        {75, {0, 100}, kFar, MONMODE_WALK, kNoThink},
        {95, {0, 100, 0, 0, 0, 30}, kNear, MONMODE_ATTACK1, kNoThink},
        {96, {50}, kNear, MONMODE_ATTACK1, kNoThink},
        {116, {100, 0}, kNear, MONMODE_ATTACK1, kNoThink},
        {116, {0, 0, 0, 12}, kFar, MONMODE_NEUTRAL, 12},
        {120, {}, kFar, MONMODE_WALK, kNoThink},
    };
    for (const SCASE& tCase : atCases)
    {
        SCOPED_TRACE(testing::Message() << "row " << tCase.nRow << " player at " << tCase.nPlayerX);
        SetAip(tCase.anAip);
        HUNIT hPlayer = PlayerAt(tCase.nPlayerX, 60);
        HUNIT hUnit = Thinker(tCase.nRow);
        if (tCase.nRow == 120)
        {
            // Without kin the row walks at its target 60 % of the time.
            hUnit->tSeed = SSEED{1, 1};
        }
        Think(hUnit);
        // Row 120 decides by a roll, so its mode and wait are not compared; it is held only to the
        // frozen check below.
        if (tCase.nRow != 120)
        {
            EXPECT_EQ(UnitGetMode(hUnit), tCase.eMode);
            EXPECT_EQ(Wait(hUnit), tCase.nWait);
        }
        EXPECT_FALSE(AIIsFrozen(hUnit));
        SUnitFreeUnit(m_ptGame, hUnit);
        SUnitFreeUnit(m_ptGame, hPlayer);
    }
}

TEST_F(AiGroupTest, OrdersNamingAGoneUnitAreDroppedAndTheThinkGoesOn)
{
    PlayerAt(11, 60);
    for (const int32_t nRow : {14, 30, 96, 116})
    {
        SCOPED_TRACE(nRow);
        SetAip({100, 0, 100});
        HUNIT hUnit = Thinker(nRow);
        // Each row reads the order its producer writes, naming a unit since freed.
        HUNIT hGone = MonsterAt(30, 30);
        SAICOMMAND tCommand{};
        tCommand.eType = kCharge;
        // Rows 30 and 96 read the id first, rows 14 and 116 the type first with a last frame. The
        // wrong layout would make the order fail for another reason than the freed unit.
        if (nRow == 30 || nRow == 96)
        {
            AIOrderNameIdType(&tCommand, hGone);
        }
        else
        {
            // The last frame is 100 ahead, so the order cannot be dropped for its age, only
            // because its unit is gone.
            AIOrderTimedAttack(&tCommand, hGone, Now() + 100);
        }
        SUnitFreeUnit(m_ptGame, hGone);
        AIPushCommand(m_ptGame, hUnit, &tCommand);
        Think(hUnit);
        EXPECT_EQ(AIGetCurrentCommand(hUnit), nullptr);
        // The same think must go on to strike the player beside it; dropping the order does not
        // use up the turn.
        EXPECT_EQ(UnitGetMode(hUnit), MONMODE_ATTACK1);
        SUnitFreeUnit(m_ptGame, hUnit);
    }
}

TEST_F(AiGroupTest, ATimedOrderHoldsUntilItsLastFrame)
{
    // With a strike chance of 0 the row would only wait its 30 frames, so an attack below can come
    // only from the order.
    SetAip({0, 0, 0, 30});
    PlayerAt(40, 60);
    HUNIT hOrdered = MonsterAt(11, 60);
    SUnitSetAlignment(hOrdered, 1, 0);
    HUNIT hUnit = Thinker(116);
    SAICOMMAND tCommand{};
    AIOrderTimedAttack(&tCommand, hOrdered, Now() + 50);
    AIPushCommand(m_ptGame, hUnit, &tCommand);
    Think(hUnit);
    EXPECT_EQ(UnitGetMode(hUnit), MONMODE_ATTACK1); // forced at the named unit
    EXPECT_NE(AIGetCurrentCommand(hUnit), nullptr);
    // With the current frame as its last, the order is already spent when the next think reads it.
    AIOrderTimedAttack(&tCommand, hOrdered, Now());
    // The first order still has frames left. If it stayed in the ring, a command would remain
    // after the spent one is dropped and the null check would fail.
    AIClearCommands(m_ptGame, hUnit);
    AIPushCommand(m_ptGame, hUnit, &tCommand);
    Think(hUnit);
    EXPECT_EQ(AIGetCurrentCommand(hUnit), nullptr); // past its last frame
    EXPECT_EQ(Wait(hUnit), 30);
}

TEST_F(AiGroupTest, Row65WithoutItsSkillReachesOnlyDistanceZero)
{
    GiveSkills({{1, MONMODE_CAST}});
    HUNIT hLeader = Thinker(65);
    HUNIT hMinion = Thinker(65, 14, 70);
    Lead(hLeader, {hMinion});
    // At this spot the player measures distance 1 in the walk test above, just beyond a reach of
    // 0. The leader therefore neither casts nor orders its minion, and waits its usual 10 frames.
    PlayerAt(13, 60);
    // Row 65 leaves a state through the hireling's leave: it completes first.
    if ((Ai(hLeader)->wFlags & AIFLAG_LEAVE_PENDING) != 0)
    {
        Think(hLeader);
    }
    Think(hLeader);
    EXPECT_EQ(AIGetCurrentCommand(hMinion), nullptr);
    EXPECT_NE(UnitGetMode(hLeader), MONMODE_CAST);
    EXPECT_EQ(Wait(hLeader), 10);
}

TEST_F(AiGroupTest, ACorpseFeederGivesUpAfterSixTries)
{
    PlayerAt(25, 60);
    HUNIT hCorpse = Corpse(60, 20);
    HUNIT hUnit = Thinker(71);
    // The feeder keeps its progress in its parameters: the first is the stage, the second the
    // corpse's id, the third the number of failed tries.
    Ai(hUnit)->nParam2 = static_cast<int32_t>(UnitGetId(hCorpse));
    for (int32_t nTry = 0; nTry <= 5; ++nTry)
    {
        // A failed try moves the stage from 2 to 3. Setting it back makes each think a new try at
        // the same corpse, with the count going from 1 to 6.
        Ai(hUnit)->nParam1 = 2;
        Think(hUnit);
        EXPECT_EQ(Ai(hUnit)->nParam1, 3);
        EXPECT_EQ(Ai(hUnit)->nParam3, nTry + 1);
        EXPECT_EQ(Wait(hUnit), 8);
    }
    // The seventh think finds six tries spent and clears all three parameters, so the corpse is
    // forgotten and a later search starts from nothing.
    Ai(hUnit)->nParam1 = 2;
    Think(hUnit);
    EXPECT_EQ(Ai(hUnit)->nParam1, 0);
    EXPECT_EQ(Ai(hUnit)->nParam2, 0);
    EXPECT_EQ(Ai(hUnit)->nParam3, 0);
    EXPECT_FALSE(AIIsFrozen(hUnit));
}

TEST_F(AiGroupTest, SearchesKeepTheirTies)
{
    m_tRow2->dwFlags |= 1u << MONSTATS2FLAG_SOFT;
    m_tRow->dwFlags |= 1u << MONSTATSFLAG_LUNDEAD;
    HUNIT hSearcher = Thinker(71);
    // The two corpses lie 4 to either side of the searcher at (10, 60), so their distances are
    // equal and only the order of the calls can decide.
    HUNIT hFirst = Corpse(10, 64);
    HUNIT hSecond = Corpse(10, 56);
    for (HUNIT hCorpse : {hFirst, hSecond})
    {
        hCorpse->nMode = MONMODE_DEAD;
    }
    // The record carries the best corpse from call to call. It starts with no distance, so the
    // first corpse is taken, and the second replaces it only if an equal distance is accepted.
    SAISEARCHDEADMINION tSoft{nullptr, 0, AI_NO_DISTANCE, 100};
    AISearchSoftCorpse(m_ptGame, hSearcher, hFirst, &tSoft);
    AISearchSoftCorpse(m_ptGame, hSearcher, hSecond, &tSoft);
    EXPECT_EQ(tSoft.hLast, hSecond); // a later equal one wins
    // The raiser of row 22 may take unique corpses only where allowed.
    MonsterChangeFlags(hFirst, MONFLAG_COUNTED_BOSS, 1);
    for (const BOOL bAllowed : {0, 1})
    {
        // A new record each round starts with no corpse, so a null result means that the unique
        // one was refused.
        SAISEARCHHEAL tHeal{};
        tHeal.nMax = 100;
        tHeal.bUniquesAllowed = bAllowed;
        AISearchHealTarget(m_ptGame, hSearcher, hFirst, &tHeal);
        EXPECT_EQ(tHeal.hCorpse, bAllowed ? hFirst : nullptr);
    }
}

TEST_F(AiGroupTest, AHoveringMonsterReturnsToItsRowWhenApproached)
{
    PlayerAt(12, 60);
    HUNIT hUnit = Thinker(2);
    // This 2 is a state, unrelated to the row number 2 above. State 0 is the row's own behaviour,
    // and one think with the player 2 away must lead back to it.
    AISetState(m_ptGame, hUnit, Ai(hUnit), 2);
    Think(hUnit);
    EXPECT_EQ(Ai(hUnit)->eState, 0);
    EXPECT_EQ(Wait(hUnit), 10);
}

} // namespace
