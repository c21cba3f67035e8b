// Missiles: creation from requests, flight, contacts by collide type,
// pierces, next-hit and last-collide, to-hit, range expiry, the defence
// change of a hit, the state sent to clients and the memory of a game's
// missiles.
#include <gtest/gtest.h>

#include <vector>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/Missiles.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/MISSILES/Missile.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/GAME/SCmdWire.h"
#include "KaGame/GAME/SrvMonitor.h"
#include "KaGame/MISSILES/MissileServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "support/PacketReader.h"
#include "support/PoolLeak.h"
#include "support/ScopedRow.h"
#include "support/TestSupport.h"
#include "tests/KaGame/UNIT/ServerUnitFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace MissileTestLocal
{

namespace
{

// Life and damage stats hold 256ths of a point here: 1000 life is stored as 256000 and a 10 point
// hit as 2560.
constexpr int32_t kPoint = 256;

// Each test edits missile row 0 through m_tRow, fires from the hero, then either calls the contact
// or step code directly or runs the event wheel. Requests are zero-filled, so their nMissile is 0
// and picks the same row.
class MissileTest : public katest::ServerUnitFixture
{
protected:
    // The level is a parameter so that the town fixture can reuse the whole setup. The table hands
    // out const rows, hence the const_cast before the row can be edited.
    explicit MissileTest(int32_t nLevel = LEVEL_THORNFIELD)
        : ServerUnitFixture(3, 1, nLevel), m_tRow(const_cast<SMISSILESTATS*>(DataTablesGetMissileStats(0)))
    {
        // A plain missile: flies straight, hits players and monsters, ends on
        // contact, no handlers beyond the flight step.
        m_tRow->dwFlags = 0;
        m_tRow->nSrvDoFunc = 1;
        m_tRow->nSrvHitFunc = 0;
        m_tRow->nSrvDmgFunc = 0;
        m_tRow->nRange = 40;
        m_tRow->nLevRange = 0;
        // With no slowing this gives a path velocity of 8 * 256 * 75 / 100 = 1536.
        m_tRow->nVel = 8;
        m_tRow->nVelLev = 0;
        m_tRow->nMaxVel = 255;
        m_tRow->nAccel = 0;
        m_tRow->nActivate = 0;
        m_tRow->nCollideType = 3;
        // With this set, a contact that isn't a pierce returns 2 and ends the missile. Tests that
        // need it to fly on after a hit set it to 0.
        m_tRow->nCollideKill = 1;
        m_tRow->nCollideFriend = 0;
        m_tRow->nCollision = 0;
        m_tRow->nNextHit = 0;
        m_tRow->nNextDelay = 0;
        m_tRow->nToHit = 0;
        m_tRow->nAlwaysExplode = 0;
        m_tRow->nKnockBack = 0;
        m_tRow->nSize = 1;
        m_tRow->nDamageRate = 0;
        m_tRow->nSubLoop = 0;
        m_hHero = Player();
        // The hero and the foes need opposite alignments: a unit on the hero's side is passed over
        // unless nCollideFriend is set.
        SUnitSetAlignment(m_hHero, ALIGNMENT_GOOD, 0);
        SetLife(m_hHero, 1000);
    }

    // A monster of the monsters' side that missiles may touch.
    HUNIT Foe(size_t nRoom = 0)
    {
        HUNIT hUnit = Monster(nRoom);
        SUnitSetAlignment(hUnit, ALIGNMENT_EVIL, 0);
        hUnit->dwFlags |= UNITFLAG_FINDCLASSA | UNITFLAG_FINDCLASSB;
        SetLife(hUnit, 1000);
        return hUnit;
    }
    // Also used to refill a unit between contacts, so that a later comparison with 1000 * kPoint
    // shows only the damage done since.
    static void SetLife(HUNIT hUnit, int32_t nPoints)
    {
        StatsSetUnitStat(hUnit, STAT_MAX_LIFE, nPoints * kPoint, 0);
        StatsSetUnitStat(hUnit, STAT_LIFE, nPoints * kPoint, 0);
    }
    static int32_t Stat(HUNIT hUnit, int32_t nStat) { return StatsGetUnitStat(hUnit, nStat, 0); }

    // A request of the hero aimed (dx, dy) away from it.
    SMISSILEPARAM Request(int32_t nDX = 10, int32_t nDY = 0) const
    {
        SMISSILEPARAM tParam{};
        // Makes nTargetX and nTargetY distances from the start. A test that assigns dwFlags
        // instead of adding to it drops this flag, and with it that meaning.
        tParam.dwFlags = MISSILEPARAM_TARGETOFFSET;
        tParam.hOwner = m_hHero;
        tParam.hSource = m_hHero;
        tParam.nTargetX = nDX;
        tParam.nTargetY = nDY;
        return tParam;
    }
    // A missile of the hero that hits for 10 points.
    HUNIT Fire(SMISSILEPARAM tParam)
    {
        // A refused request comes back as nullptr, so the damage is written only to a missile that
        // exists.
        HUNIT hMissile = MissileCreate(m_ptGame, &tParam);
        if (hMissile != nullptr)
        {
            // Equal minimum and maximum damage leave nothing to chance in the size of the hit.
            StatsSetUnitStat(hMissile, STAT_MIN_DAMAGE, 10 * kPoint, 0);
            StatsSetUnitStat(hMissile, STAT_MAX_DAMAGE, 10 * kPoint, 0);
        }
        return hMissile;
    }
    HUNIT Fire() { return Fire(Request()); }

    // Walks each bucket's chain in the game's own missile lists, so a missile that is linked but
    // was never returned to the caller is counted too.
    int32_t MissileCount() const
    {
        int32_t nCount = 0;
        for (SUNIT* ptBucket : m_ptGame->ptUnitLists[UNITKIND_MISSILE])
        {
            for (SUNIT* ptUnit = ptBucket; ptUnit != nullptr; ptUnit = ptUnit->ptGameListNext)
            {
                ++nCount;
            }
        }
        return nCount;
    }
    // Looks the missile up by id instead of by handle, because a handle must not be read once its
    // unit has been freed.
    bool Exists(uint32_t dwId) const { return SUnitFindUnit(m_ptGame, UNIT_MISSILE, dwId) != nullptr; }

    // Runs the event wheel frame by frame until the missile is freed; the
    // frames it lived, or -1 when it outlived nMax frames.
    int32_t FramesUntilFreed(HUNIT hMissile, int32_t nMax)
    {
        // Taken before the first frame runs; after the missile is freed the handle can no longer
        // supply it.
        const uint32_t dwId = UnitGetId(hMissile);
        for (int32_t nFrame = 1; nFrame <= nMax; ++nFrame)
        {
            // The frame advances before the events run, so a result of 1 means the missile went in
            // the first frame processed after the call.
            ++m_ptGame->dwFrame;
            EventProcessEvents(m_ptGame);
            if (!Exists(dwId))
            {
                return nFrame;
            }
        }
        return -1;
    }

    // Row edits also reach missiles already in flight: the town test changes the flags after
    // firing and sees the effect on the next frame.
    katest::ScopedRow<SMISSILESTATS> m_tRow;
    HUNIT m_hHero = nullptr;
};

TEST_F(MissileTest, VelocityFollowsTheRequestTheRowAndTheOwnersSlowing)
{
    struct SCase
    {
        const char* szCase;
        uint32_t dwFlags;
        int32_t nVelocity;
        int32_t nSlowPercent; // 0: the owner is not slowed
        int32_t nExpected;
    };
    // The 75 percent factor applies to all four cases: 8 gives 1536, half of that is 768, an
    // explicit 4 gives 768 as well, and a raw 1000 skips the factor of 256 and gives 750.
    const SCase kCases[] = {
        {"row velocity", 0, 0, 0, 8 * 256 * 75 / 100},
        {"slowed to half", 0, 0, 50, 768},
        {"explicit", MISSILEPARAM_VELOCITY, 4, 0, 4 * 256 * 75 / 100},
        {"explicit raw", MISSILEPARAM_VELOCITY | MISSILEPARAM_RAWVELOCITY, 1000, 0, 750},
    };
    // Lets the owner's slowing act on the row's missiles; it stays on for the cases without
    // slowing, which must not change because of it.
    m_tRow->dwFlags |= MISSILEFLAG_CANSLOW;
    for (const SCase& tCase : kCases)
    {
        SCOPED_TRACE(tCase.szCase);
        SSTATLIST* ptSlow = nullptr;
        if (tCase.nSlowPercent != 0)
        {
            // The slowing is built by hand: a list that carries the state and the percentage is
            // attached to the hero, and the state itself is then set on the unit.
            ptSlow = StatsAllocList(m_ptGame->hMemPool, 0, 0, UNIT_PLAYER, UnitGetId(m_hHero));
            StatsSetListState(ptSlow, STATE_MISSILESLOW);
            StatsSetListStat(ptSlow, STAT_MISSILE_VELOCITY_PERCENT, tCase.nSlowPercent, 0);
            StatsAttachList(m_hHero, ptSlow, 1);
            StatsSetState(m_hHero, STATE_MISSILESLOW, 1);
        }
        SMISSILEPARAM tParam = Request();
        tParam.dwFlags |= tCase.dwFlags;
        tParam.nVelocity = tCase.nVelocity;
        HUNIT hMissile = Fire(tParam);
        ASSERT_NE(hMissile, nullptr);
        EXPECT_EQ(PathGetVelocity(hMissile->hPath), tCase.nExpected);
        SUnitFreeUnit(m_ptGame, hMissile);
        if (ptSlow != nullptr)
        {
            // Undone before the next case, which expects an owner at full speed.
            StatsSetState(m_hHero, STATE_MISSILESLOW, 0);
            StatsFreeList(ptSlow);
        }
    }
}

// Each bad request differs from a good one in a single respect, so a refusal can be put down to
// that respect alone.
TEST_F(MissileTest, RequestsThatCannotBeMetCreateNothing)
{
    HUNIT hMonster = Foe();
    struct SCase
    {
        const char* szCase;
        SMISSILEPARAM tParam;
    };
    SMISSILEPARAM tFar = Request(100, 0);
    SMISSILEPARAM tNoOwner = Request();
    tNoOwner.hOwner = nullptr;
    SMISSILEPARAM tBadRow = Request();
    tBadRow.nMissile = 100000;
    SMISSILEPARAM tNoSource = Request();
    tNoSource.hSource = nullptr;
    SMISSILEPARAM tOutside = Request();
    tOutside.dwFlags |= MISSILEPARAM_STARTPOS;
    tOutside.nX = -1000;
    tOutside.nY = -1000;
    const SCase kCases[] = {
        {"target 100 subtiles away", tFar},
        {"no owner", tNoOwner},
        {"bad row", tBadRow},
        {"no source", tNoSource},
        {"start outside the rooms", tOutside},
    };
    for (const SCase& tCase : kCases)
    {
        SCOPED_TRACE(tCase.szCase);
        // Called directly, since a refused missile has no damage to set. The count after it shows
        // that no partly made missile stays linked in the game.
        EXPECT_EQ(MissileCreate(m_ptGame, &tCase.tParam), nullptr);
        EXPECT_EQ(MissileCount(), 0);
    }
    // 99 subtiles is still in reach, and a monster may own a missile.
    tFar.nTargetX = 99;
    // Pairs with the refused 100 to fix the limit from both sides.
    EXPECT_NE(MissileCreate(m_ptGame, &tFar), nullptr);
    SMISSILEPARAM tMonsterOwner = Request();
    // Only the owner changes here; the source, and so the start, is still the hero.
    tMonsterOwner.hOwner = hMonster;
    EXPECT_NE(MissileCreate(m_ptGame, &tMonsterOwner), nullptr);
}

TEST_F(MissileTest, TargetsRangesAndTheMissileRecord)
{
    SMISSILEPARAM tParam = Request(7, 8);
    tParam.dwFlags |= MISSILEPARAM_TARGETPOS | MISSILEPARAM_ATTACKRATING | MISSILEPARAM_DATAFLAG;
    tParam.nAttackRating = 333;
    tParam.nSkill = 12;
    tParam.nSkillLevel = 3;
    // Range grows with the skill level: 40 + 2 * 3 = 46 frames for this request of level 3.
    m_tRow->nLevRange = 2;
    m_tRow->nActivate = 5;
    m_tRow->nDamageRate = 512;
    m_tRow->nVel = 0; // a moving missile's path runs on past its target
    HUNIT hMissile = Fire(tParam);
    ASSERT_NE(hMissile, nullptr);
    // Both target flags: (7, 8) is an offset from the start, not a point.
    EXPECT_EQ(PathGetTargetX(hMissile->hPath), UnitGetPosX(m_hHero) + 7);
    EXPECT_EQ(PathGetTargetY(hMissile->hPath), UnitGetPosY(m_hHero) + 8);
    EXPECT_EQ(MissileGetTotalFrames(hMissile), 40 + 2 * 3);
    // The current frame counts down from the total, so a new missile has all 46 left.
    EXPECT_EQ(MissileGetCurrentFrame(hMissile), 46);
    // The activation delay is kept as a value of that countdown: 46 - 5 = 41.
    EXPECT_EQ(MissileGetActivateFrame(hMissile), 41);
    EXPECT_EQ(MissileGetSkill(hMissile), 12);
    EXPECT_EQ(MissileGetLevel(hMissile), 3);
    EXPECT_EQ(Stat(hMissile, STAT_ATTACK_RATING), 333);
    EXPECT_EQ(Stat(hMissile, STAT_DAMAGE_RATE), 512);
    EXPECT_EQ(MissileGetFlags(hMissile) & 0x2u, 0x2u);
    EXPECT_EQ(SUnitGetOwner(m_ptGame, hMissile), m_hHero);
    EXPECT_EQ(hMissile->nMode, 3);
    // A missile must not carry the class flag that Foe() sets to make a monster touchable.
    EXPECT_EQ(hMissile->dwFlags & UNITFLAG_FINDCLASSB, 0u);

    // The time to reach the target replaces the range left.
    m_tRow->nVel = 8;
    // This request leaves the skill level at 0, so nLevRange adds nothing and the total stays at
    // 40.
    SMISSILEPARAM tToTarget = Request(20, 0);
    tToTarget.dwFlags |= MISSILEPARAM_RANGETOTARGET;
    HUNIT hTimed = Fire(tToTarget);
    ASSERT_NE(hTimed, nullptr);
    const uint32_t dwDistance = static_cast<uint32_t>(
        UnitGetDistanceToPoint(hTimed, UnitGetPosX(m_hHero) + 20, UnitGetPosY(m_hHero)));
    // Travel time is distance * 65536 / (velocity * 16). At 1536 a distance of 20 gives 1310720 /
    // 24576 = 53 frames, rounded down, which shows that the frames left may exceed the total of
    // 40.
    EXPECT_EQ(MissileGetCurrentFrame(hTimed),
              static_cast<int32_t>(dwDistance * 65536u / (static_cast<uint32_t>(8 * 256 * 75 / 100) * 16u)));
    EXPECT_EQ(MissileGetTotalFrames(hTimed), 40);
}

TEST_F(MissileTest, AStandingMissileStaysUntilItsRangeEnds)
{
    m_tRow->nVel = 0;
    m_tRow->nRange = 12;
    HUNIT hMissile = Fire(Request(0, 0));
    ASSERT_NE(hMissile, nullptr);
    const int32_t nX = UnitGetPosX(hMissile);
    EXPECT_EQ(PathGetVelocity(hMissile->hPath), 0);
    EXPECT_EQ(PathGetNumSteps(hMissile->hPath), 0);
    // Runs one frame by hand, outside the event wheel. It uses up one of the 12 frames of range,
    // which is why the wheel needs only 11 more.
    MissModeDoFrame(m_ptGame, hMissile, 0);
    EXPECT_EQ(UnitGetPosX(hMissile), nX);
    EXPECT_EQ(FramesUntilFreed(hMissile, 100), 11);
}

// A do slot that leads to no handler must not leave a missile behind: it still ends after its 12
// frames, the same as one that flies. A start frame of 20 is already past the range and ends it in
// the first frame.
TEST_F(MissileTest, RangeExpiryAndTheMissileWithoutADoHandler)
{
    struct SCase
    {
        const char* szCase;
        int16_t nDoSlot;
        uint32_t dwFlags;
        int32_t nFrame;
        int32_t nExpected;
    };
    const SCase kCases[] = {
        {"flies its range", 1, 0, 0, 12},
        {"start frame beyond the range", 1, MISSILEPARAM_STARTFRAME, 20, 1},
        {"empty do slot", 4, 0, 0, 12},
        {"do slot out of range", 99, 0, 0, 12},
        {"negative do slot", -3, 0, 0, 12},
    };
    m_tRow->nRange = 12;
    // Type 0 touches no unit, so the range alone decides when the missile ends.
    m_tRow->nCollideType = 0;
    for (const SCase& tCase : kCases)
    {
        SCOPED_TRACE(tCase.szCase);
        m_tRow->nSrvDoFunc = tCase.nDoSlot;
        SMISSILEPARAM tParam = Request(30, 0);
        tParam.dwFlags |= tCase.dwFlags;
        tParam.nFrame = tCase.nFrame;
        HUNIT hMissile = Fire(tParam);
        ASSERT_NE(hMissile, nullptr);
        katest::LogCapture tLog;
        EXPECT_EQ(FramesUntilFreed(hMissile, 100), tCase.nExpected);
        // Expects one message per missile although it lives for 12 frames: the missing handler is
        // not reported again on every frame.
        EXPECT_EQ(tLog.Count("has no do handler"), tCase.nDoSlot == 1 ? 0u : 1u);
    }
    EXPECT_EQ(MissileCount(), 0);
}

// Covers the whole path from the event wheel through the flight to the contact, where
// ContactsByCollideType calls the hit code directly.
TEST_F(MissileTest, AMissileFliesIntoTheMonstersItsCollideTypeTouches)
{
    struct SCase
    {
        uint8_t nCollideType;
        bool bHits;
    };
    const SCase kCases[] = {{0, false}, {1, false}, {2, true}, {3, true}, {5, true}, {6, false}, {8, true}};
    m_tRow->nRange = 200; // each monster stands a little further away
    for (const SCase& tCase : kCases)
    {
        SCOPED_TRACE(::testing::Message() << "collide type " << int{tCase.nCollideType});
        m_tRow->nCollideType = tCase.nCollideType;
        HUNIT hFoe = Foe();
        SMISSILEPARAM tParam = Request();
        // Assigned, not added: the offset flag has to go, because the foe's position is a point on
        // the map.
        tParam.dwFlags = MISSILEPARAM_TARGETPOS;
        tParam.nTargetX = UnitGetPosX(hFoe);
        tParam.nTargetY = UnitGetPosY(hFoe);
        HUNIT hMissile = Fire(tParam);
        ASSERT_NE(hMissile, nullptr);
        // Range and limit are both 200, so a missile that touches nothing is freed in time as
        // well. Whether it hit is read from the foe's life alone.
        EXPECT_GT(FramesUntilFreed(hMissile, 200), 0);
        EXPECT_EQ(Stat(hFoe, STAT_LIFE) < 1000 * kPoint, tCase.bHits);
        // Removed so that it can't stand in the way of a later case's missile.
        SUnitFreeUnit(m_ptGame, hFoe);
    }
}

TEST_F(MissileTest, CollideTypeSevenTouchesOnlyMissilesThatCanBeDestroyed)
{
    // Row 1 becomes a copy of row 0 as the fixture set it up, then goes its own way: a standing
    // missile that touches nothing itself but has nCollision set so that others can meet it.
    katest::ScopedRow<SMISSILESTATS> tWall(const_cast<SMISSILESTATS*>(DataTablesGetMissileStats(1)));
    *tWall = *m_tRow;
    tWall->nVel = 0;
    tWall->nRange = 200;
    tWall->nCollideType = 0;
    tWall->nCollision = 1;
    m_tRow->nCollideType = 7;
    // Contact without damage, and the unit touched is recorded.
    m_tRow->dwFlags |= MISSILEFLAG_EXPLOSION | MISSILEFLAG_LASTCOLLIDE;
    m_tRow->nCollideFriend = 1; // the owners' sides are not what is tested here
    HUNIT hFoe = Foe();
    for (bool bCanDestroy : {false, true})
    {
        SCOPED_TRACE(::testing::Message() << "CanDestroy " << bCanDestroy);
        tWall->dwFlags = bCanDestroy ? uint32_t{MISSILEFLAG_CANDESTROY} : 0u;
        SMISSILEPARAM tWallParam = Request();
        // Assigned so that only the start position counts; the wall stands 8 subtiles from the
        // hero, on the line to the target 16 away.
        tWallParam.dwFlags = MISSILEPARAM_STARTPOS;
        tWallParam.hOwner = hFoe;
        tWallParam.nMissile = 1;
        tWallParam.nX = UnitGetPosX(m_hHero) + 8;
        tWallParam.nY = UnitGetPosY(m_hHero);
        HUNIT hWall = Fire(tWallParam);
        ASSERT_NE(hWall, nullptr);
        // A standing missile marks its own subtile, as its do handler would.
        CollisionSetMask(Room(), tWallParam.nX, tWallParam.nY, 0x40);
        const uint32_t dwWall = UnitGetId(hWall);
        HUNIT hMissile = Fire(Request(16, 0));
        ASSERT_NE(hMissile, nullptr);
        const uint32_t dwMissile = UnitGetId(hMissile);
        int32_t nResult = 1;
        // Steps the flying missile directly, without events, so the wall's own handler never runs
        // and the missile is still there to be questioned afterwards. A result of 1 means it flies
        // on; the limit of 25 steps ends the case where nothing is touched.
        for (int32_t nFrame = 0; nFrame < 25 && nResult == 1; ++nFrame)
        {
            nResult = MissileStep(m_ptGame, hMissile);
        }
        EXPECT_EQ(nResult, bCanDestroy ? 2 : 1);
        EXPECT_EQ(MissileWasUnitHit(hMissile, hWall) != 0, bCanDestroy);
        SUnitFreeUnit(m_ptGame, SUnitFindUnit(m_ptGame, UNIT_MISSILE, dwMissile));
        SUnitFreeUnit(m_ptGame, SUnitFindUnit(m_ptGame, UNIT_MISSILE, dwWall));
    }
}

TEST_F(MissileTest, ABlockingSubtileWithoutAUnitEndsTheFlight)
{
    const int32_t nX = UnitGetPosX(m_hHero) + 6;
    const int32_t nY = UnitGetPosY(m_hHero);
    // A barrier five subtiles wide across the line of flight, so that a small sideways drift can't
    // carry the missile past it.
    for (int32_t dy = -2; dy <= 2; ++dy)
    {
        CollisionSetMask(Room(), nX, nY + dy, 0x4);
    }
    HUNIT hMissile = Fire(Request(20, 0));
    ASSERT_NE(hMissile, nullptr);
    const int32_t nFrames = FramesUntilFreed(hMissile, 40);
    EXPECT_GT(nFrames, 0);
    // Left alone the missile would last its range of 40 frames, so an earlier end must come from
    // the barrier 6 subtiles out.
    EXPECT_LT(nFrames, 39);
}

// Calls the hit code with a chosen unit, so neither flight nor collision marks play a part. The
// result is 1 when the missile goes on and 2 when it ends; damage is checked separately because a
// contact can end it and still do none.
TEST_F(MissileTest, ContactsByCollideType)
{
    HUNIT hFoe = Foe();
    HUNIT hFriend = Foe();
    // Foe() makes it touchable and evil; only the side is changed, so alignment is the one
    // difference from hFoe.
    SUnitSetAlignment(hFriend, ALIGNMENT_GOOD, 0);
    struct SCase
    {
        uint8_t nCollideType;
        HUNIT hHit;
        uint8_t nCollideFriend;
        int32_t nResult;
        bool bDamaged;
    };
    const SCase kCases[] = {
        {0, hFoe, 0, 1, false},    // never collides
        {1, hFoe, 0, 1, false},    // players only
        {2, hFoe, 0, 2, true},     //
        {2, m_hHero, 0, 1, false}, // monsters only
        {3, hFoe, 0, 2, true},     //
        {8, hFoe, 0, 2, true},     //
        {3, hFriend, 0, 1, false}, // not hostile to the owner
        {3, hFriend, 1, 2, false}, // CollideFriend: touched, but the damage code spares friends
    };
    for (const SCase& tCase : kCases)
    {
        SCOPED_TRACE(::testing::Message() << "collide type " << int{tCase.nCollideType} << " friend "
                                          << int{tCase.nCollideFriend});
        m_tRow->nCollideType = tCase.nCollideType;
        m_tRow->nCollideFriend = tCase.nCollideFriend;
        // The same units serve several cases, so life is refilled before each contact.
        SetLife(tCase.hHit, 1000);
        HUNIT hMissile = Fire();
        ASSERT_NE(hMissile, nullptr);
        EXPECT_EQ(MissModeHit(m_ptGame, hMissile, tCase.hHit, 0), tCase.nResult);
        EXPECT_EQ(Stat(tCase.hHit, STAT_LIFE) < 1000 * kPoint, tCase.bDamaged);
        SUnitFreeUnit(m_ptGame, hMissile);
    }
}

TEST_F(MissileTest, PiercesComeFromTheOwnerAndLetTheMissileFlyOn)
{
    m_tRow->dwFlags |= MISSILEFLAG_PIERCE;
    // The two chances are added together. Here they make 100, which lets the test expect an exact
    // count of 4 on the new missile.
    StatsSetUnitStat(m_hHero, STAT_PIERCE_CHANCE_BONUS, 60, 0);
    StatsSetUnitStat(m_hHero, STAT_PIERCE_CHANCE, 40, 0);
    HUNIT hMissile = Fire();
    ASSERT_NE(hMissile, nullptr);
    EXPECT_EQ(Stat(hMissile, STAT_COUNTER), 4);

    // With two pierces left, CollideKill ends it at the third contact; each
    // contact does damage.
    StatsSetUnitStat(hMissile, STAT_COUNTER, 2, 0);
    const std::vector<int32_t> vExpected = {1, 1, 2};
    for (int32_t nResult : vExpected)
    {
        // A fresh foe for each contact, so that lost life can only come from that contact.
        HUNIT hFoe = Foe();
        EXPECT_EQ(MissModeHit(m_ptGame, hMissile, hFoe, 0), nResult);
        EXPECT_LT(Stat(hFoe, STAT_LIFE), 1000 * kPoint);
    }

    // An owner without pierce stats never spends the count.
    StatsSetUnitStat(m_hHero, STAT_PIERCE_CHANCE_BONUS, 0, 0);
    StatsSetUnitStat(m_hHero, STAT_PIERCE_CHANCE, 0, 0);
    HUNIT hPlain = Fire();
    StatsSetUnitStat(hPlain, STAT_COUNTER, 3, 0);
    EXPECT_EQ(MissModeHit(m_ptGame, hPlain, Foe(), 0), 2);
    EXPECT_EQ(Stat(hPlain, STAT_COUNTER), 3);
}

TEST_F(MissileTest, ANextHitUnitIsUntouchableByAnyNextHitMissileForTheDelay)
{
    m_tRow->nNextHit = 1;
    m_tRow->nNextDelay = 10;
    // Neither missile may end on contact, so a result of 1 alone can't tell a hit from a pass; the
    // foe's life has to.
    m_tRow->nCollideKill = 0;
    HUNIT hFoe = Foe();
    HUNIT hFirst = Fire();
    HUNIT hSecond = Fire();
    EXPECT_EQ(MissModeHit(m_ptGame, hFirst, hFoe, 0), 1);
    EXPECT_NE(StatsGetState(hFoe, STATE_NEXTHIT), 0);
    SSTATLIST* ptList = StatsGetListByState(hFoe, STATE_NEXTHIT);
    ASSERT_NE(ptList, nullptr);
    // The state's list and the event queued for the foe must name the same frame, 10 after the
    // hit.
    EXPECT_EQ(StatsGetListExpireFrame(ptList), static_cast<int32_t>(m_ptGame->dwFrame) + 10);
    EXPECT_EQ(Events(hFoe, {12}),
              (std::vector<katest::UnitEvent>{{12, static_cast<int32_t>(m_ptGame->dwFrame) + 10, 0, 0}}));

    // Refilled after the first hit, so that full life below proves the second missile did nothing.
    SetLife(hFoe, 1000);
    EXPECT_EQ(MissModeHit(m_ptGame, hSecond, hFoe, 0), 1);
    EXPECT_EQ(Stat(hFoe, STAT_LIFE), 1000 * kPoint) << "the second missile passed over it";

    // When the list goes, the state goes with it.
    StatsFreeList(ptList);
    EXPECT_EQ(StatsGetState(hFoe, STATE_NEXTHIT), 0);
}

// Only the latest unit is remembered. The first foe is skipped while it is the latest, but once
// the second has been hit it can be hit again.
TEST_F(MissileTest, ALastCollideMissileSkipsTheUnitItHitLast)
{
    m_tRow->dwFlags |= MISSILEFLAG_LASTCOLLIDE;
    m_tRow->nCollideKill = 0;
    HUNIT hFirst = Foe();
    HUNIT hSecond = Foe();
    HUNIT hMissile = Fire();
    EXPECT_TRUE(MissileWasUnitHit(hMissile, m_hHero)) << "its owner counts as hit last";
    MissModeHit(m_ptGame, hMissile, hFirst, 0);
    // Refilled between the two contacts, so the second one must leave it full and the last one is
    // what lowers it.
    SetLife(hFirst, 1000);
    MissModeHit(m_ptGame, hMissile, hFirst, 0);
    EXPECT_EQ(Stat(hFirst, STAT_LIFE), 1000 * kPoint);
    MissModeHit(m_ptGame, hMissile, hSecond, 0);
    MissModeHit(m_ptGame, hMissile, hFirst, 0);
    EXPECT_LT(Stat(hFirst, STAT_LIFE), 1000 * kPoint);
}

TEST_F(MissileTest, AMissedToHitRollEndsTheMissileWithoutDamage)
{
    m_tRow->nToHit = 1;
    // With CollideKill off an ordinary contact returns 1, so the expected 2 can only come from the
    // missed roll, here with nAlwaysExplode set.
    m_tRow->nCollideKill = 0;
    m_tRow->nAlwaysExplode = 1;
    HUNIT hFoe = Foe();
    HUNIT hMissile = Fire();
    UnitSetOwner(hMissile, nullptr); // without an owner it always misses
    EXPECT_EQ(MissModeHit(m_ptGame, hMissile, hFoe, 0), 2);
    EXPECT_EQ(Stat(hFoe, STAT_LIFE), 1000 * kPoint);
}

// The missile carries 10 points of damage in both rounds. CollideKill decides only whether the
// contact ends it, never whether the foe is hurt.
TEST_F(MissileTest, AnExplosionWithoutAHitHandlerDoesNoDamage)
{
    m_tRow->dwFlags |= MISSILEFLAG_EXPLOSION;
    for (uint8_t nKill : {0, 1})
    {
        SCOPED_TRACE(::testing::Message() << "CollideKill " << int{nKill});
        m_tRow->nCollideKill = nKill;
        HUNIT hFoe = Foe();
        HUNIT hMissile = Fire();
        EXPECT_EQ(MissModeHit(m_ptGame, hMissile, hFoe, 0), nKill != 0 ? 2 : 1);
        EXPECT_EQ(Stat(hFoe, STAT_LIFE), 1000 * kPoint);
    }
}

TEST_F(MissileTest, EachHitAddsTheDefenceChangeToTheTargetOnlyAndStopsAtZero)
{
    m_tRow->nCollideKill = 0;
    HUNIT hFoe = Foe();
    HUNIT hBystander = Foe();
    StatsSetUnitStat(hFoe, STAT_DEFENSE, 20, 0);
    StatsSetUnitStat(hBystander, STAT_DEFENSE, 20, 0);
    StatsSetUnitStat(m_hHero, STAT_DEFENSE, 20, 0);
    struct SCase
    {
        int32_t nChange;
        int32_t nExpected;
    };
    // The changes build up on one foe: 20 becomes 12, then 4, then 0 where plain sums would give
    // -4. The 5 is added to that 0, so the part cut off is not remembered.
    const SCase kCases[] = {{-8, 12}, {-8, 4}, {-8, 0}, {5, 5}, {0, 5}};
    for (const SCase& tCase : kCases)
    {
        // A new missile for each change, since the change is a stat of the missile. Five hits of
        // 10 points leave a foe of 1000 life well alive.
        HUNIT hMissile = Fire();
        StatsSetUnitStat(hMissile, STAT_TARGET_DEFENSE_CHANGE, tCase.nChange, 0);
        MissModeHit(m_ptGame, hMissile, hFoe, 0);
        EXPECT_EQ(Stat(hFoe, STAT_DEFENSE), tCase.nExpected) << "change " << tCase.nChange;
        SUnitFreeUnit(m_ptGame, hMissile);
    }
    EXPECT_EQ(Stat(hBystander, STAT_DEFENSE), 20);
    EXPECT_EQ(Stat(m_hHero, STAT_DEFENSE), 20);
}

TEST_F(MissileTest, TheMissileStateSentToAClient)
{
    SCLIENT* ptClient = ClientAddToGame(m_ptGame, 1, 0, "Tester", "", 0, 0);
    ClientSetPlayerUnit(ptClient, m_hHero);
    ClientSetUnitCached(ptClient);
    SUnitSetClient(m_hHero, ptClient);
    // Joining the game may have queued commands of its own; the queue is emptied so that what
    // follows counts only the missile's.
    katest::TakeQueuedCommands(ptClient);

    SMISSILEPARAM tParam = Request(7, 3);
    // The level has one byte in the command, so 0x105 is expected to arrive as 0x05.
    tParam.nSkillLevel = 0x105;
    m_tRow->dwFlags |= MISSILEFLAG_PIERCE;
    HUNIT hMissile = Fire(tParam);
    ASSERT_NE(hMissile, nullptr);
    StatsSetUnitStat(hMissile, STAT_COUNTER, 2, 0);

    MissileSendToClient(ptClient, m_ptGame, hMissile, 1);
    EXPECT_TRUE(katest::TakeQueuedCommands(ptClient).empty()) << "a row without ClientSend sends nothing";

    m_tRow->dwFlags |= MISSILEFLAG_CLIENTSEND;
    // The same missile is sent twice; without the target both target fields are zero and the
    // command keeps its length of 32 bytes.
    for (int32_t bWithTarget : {1, 0})
    {
        MissileSendToClient(ptClient, m_ptGame, hMissile, bWithTarget);
        bool bValid = false;
        const std::vector<katest::ServerCommand> vSent = katest::TakeQueuedCommands(ptClient, &bValid);
        EXPECT_TRUE(bValid);
        ASSERT_EQ(vSent.size(), 1u);
        const katest::ServerCommand& tCmd = vSent[0];
        ASSERT_EQ(tCmd.size(), 32u);
        EXPECT_EQ(tCmd[0], 0x73);
        EXPECT_EQ(SCmdGetDword(tCmd.data(), 1), 0u);
        EXPECT_EQ(SCmdGetWord(tCmd.data(), 5), 0u);
        EXPECT_EQ(SCmdGetDword(tCmd.data(), 7), static_cast<uint32_t>(UnitGetPosX(hMissile)));
        EXPECT_EQ(SCmdGetDword(tCmd.data(), 11), static_cast<uint32_t>(UnitGetPosY(hMissile)));
        // The target goes out as a point on the map: the offset of 7 from the request has been
        // added to the hero's position, where the missile started.
        EXPECT_EQ(SCmdGetDword(tCmd.data(), 15),
                  bWithTarget != 0 ? static_cast<uint32_t>(UnitGetPosX(m_hHero) + 7) : 0u);
        EXPECT_EQ(SCmdGetDword(tCmd.data(), 19),
                  bWithTarget != 0 ? static_cast<uint32_t>(UnitGetPosY(m_hHero) + 3) : 0u);
        // Still the full range of 40, because no frame has run since the missile was made.
        EXPECT_EQ(SCmdGetWord(tCmd.data(), 23), 40u);
        EXPECT_EQ(tCmd[25], UNIT_PLAYER);
        EXPECT_EQ(SCmdGetDword(tCmd.data(), 26), UnitGetId(m_hHero));
        EXPECT_EQ(tCmd[30], 0x05);
        EXPECT_EQ(tCmd[31], 2);
    }
    // The hero lets go of the client before the client is removed, so it never points at one that
    // is gone.
    SUnitSetClient(m_hHero, nullptr);
    ClientRemoveFromGame(m_ptGame, 1, 0);
}

TEST_F(MissileTest, AThousandMissilesMadeAndFreedLeaveThePoolAtItsBaseline)
{
    // The event wheel keeps the records it grew for the missiles' events
    // until the game ends; after one round the pool must not grow any more.
    auto tMakeAndFree = [this]
    {
        for (int32_t i = 0; i < 1000; ++i)
        {
            // Targets vary from 5 to 24 subtiles in x and 0 to 6 in y. A failed ASSERT_NE leaves
            // only this lambda, not the test, so the lines after the call still run.
            ASSERT_NE(Fire(Request(5 + i % 20, i % 7)), nullptr);
        }
        // No frame is run between making and freeing, so none of the thousand can have expired on
        // its own.
        EXPECT_EQ(MissileCount(), 1000);
        MissileFreeAll(m_ptGame);
        EXPECT_EQ(MissileCount(), 0);
    };
    tMakeAndFree();
    const katest::PoolBlocks tBaseline(m_ptGame->hMemPool, "game");
    for (int32_t nRound = 0; nRound < 3; ++nRound)
    {
        tMakeAndFree();
        EXPECT_TRUE(tBaseline.Unchanged()) << "round " << nRound;
    }
}

class MissileTownTest : public MissileTest
{
protected:
    // Same row and hero as the base fixture, but placed in the town level.
    MissileTownTest() : MissileTest(LEVEL_HEARTHOLD) {}
};

TEST_F(MissileTownTest, OnlyTownMissilesLiveInTown)
{
    HUNIT hOutsider = Fire();
    // Without the town flag the missile is gone after its first frame, far short of its range of
    // 40.
    EXPECT_EQ(FramesUntilFreed(hOutsider, 1), 1);
    m_tRow->dwFlags |= MISSILEFLAG_TOWN;
    HUNIT hTownsman = Fire();
    // -1 means it outlived the single frame allowed, so the same missile can be used for the next
    // check.
    EXPECT_EQ(FramesUntilFreed(hTownsman, 1), -1);
    // Added while the missile is in flight: the row is consulted again on the next frame, and with
    // an owner in town the missile ends there despite its town flag.
    m_tRow->dwFlags |= MISSILEFLAG_SRCTOWN;
    EXPECT_EQ(FramesUntilFreed(hTownsman, 1), 1) << "its owner stands in town";
}

} // namespace

} // namespace MissileTestLocal
