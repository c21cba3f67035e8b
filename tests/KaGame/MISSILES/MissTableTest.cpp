// The missile handler tables: slots and bounds, the do, hit and damage
// handlers on real units in real rooms, the spawn patterns, the bound on
// immediate hits and the determinism of seeded sub-missiles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/Missiles.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/MISSILES/Missile.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SrvMonitor.h"
#include "KaGame/GAME/Targets.h"
#include "KaGame/MISSILES/MissTablesInternal.h"
#include "KaGame/MISSILES/MissileServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "KaGame/UNIT/SUnitInactive.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "support/ScopedRow.h"
#include "support/TestSupport.h"
#include "tests/KaGame/UNIT/ServerUnitFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace MissTableTestLocal
{

namespace
{

// Drives the missile handlers by slot number on a small game with one hero, and checks what they
// return, which units they make and what they change. The fixture turns missile rows 0 and 1 into
// a neutral parent and child; a test then sets the fields its slot reads, fires a missile and
// calls the handler directly or runs the event wheel. Results are read back from the missile's
// parameter, counter, frame and path, and from the missiles with a higher unit id. The rows and
// the game are shared within a test, so many blocks free the missiles before the next one starts.
constexpr int32_t kParent = 0;
// The row used as sub-missile. Having a class of its own lets a test tell what a handler made from
// the missile that made it.
constexpr int32_t kChild = 1;

using Point = std::pair<int32_t, int32_t>;

// Gives each test a game, a good-aligned hero who owns the missiles, and two editable missile
// rows. The helpers build on one another: Fire makes a missile, Do runs its row's do handler once,
// After collects what came of it, and Aim or Offset turns the result into coordinates that don't
// depend on where the hero stands.
class MissTableTest : public katest::ServerUnitFixture
{
protected:
    // The tables hand out const rows, so the const is cast away to edit them in place. The rows
    // must be neutral before the first missile is fired.
    MissTableTest()
        : ServerUnitFixture(3, 1, LEVEL_THORNFIELD),
          m_tParent(const_cast<SMISSILESTATS*>(DataTablesGetMissileStats(kParent))),
          m_tChild(const_cast<SMISSILESTATS*>(DataTablesGetMissileStats(kChild)))
    {
        // Both rows get the same baseline, so a test has to set only the fields its handler
        // depends on. Fields not listed here, such as nSrvCalc1, keep their loaded values, and
        // DamageHandlers borrows that one.
        for (SMISSILESTATS* ptRow : {&*m_tParent, &*m_tChild})
        {
            ptRow->dwFlags = 0;
            // Slot 1 holds a handler, while 0 would mean none; the hit and damage slots below do
            // start at none.
            ptRow->nSrvDoFunc = 1;
            ptRow->nSrvHitFunc = 0;
            ptRow->nSrvDmgFunc = 0;
            // Missiles start with 40 frames to live unless a test says otherwise, so the frame
            // numbers set by hand further down count down within this range.
            ptRow->nRange = 40;
            ptRow->nLevRange = 0;
            ptRow->nVel = 0;
            ptRow->nVelLev = 0;
            ptRow->nMaxVel = 255;
            ptRow->nAccel = 0;
            ptRow->nActivate = 0;
            ptRow->nCollideType = 0;
            ptRow->nCollideKill = 0;
            ptRow->nToHit = 0;
            ptRow->nAlwaysExplode = 0;
            ptRow->nSize = 1;
            ptRow->nSubStart = 0;
            ptRow->nSubStop = 0;
            ptRow->nSubLoop = 0;
            std::fill(std::begin(ptRow->nParam), std::end(ptRow->nParam), 0);
            std::fill(std::begin(ptRow->nSHitPar), std::end(ptRow->nSHitPar), 0);
            std::fill(std::begin(ptRow->nDParam), std::end(ptRow->nDParam), 0);
            // No sub-missile is -1 and not 0, because 0 is a real row, here the parent itself.
            std::fill(std::begin(ptRow->nSubMissile), std::end(ptRow->nSubMissile), int16_t{-1});
            std::fill(std::begin(ptRow->nHitSubMissile), std::end(ptRow->nHitSubMissile), int16_t{-1});
        }
        m_hHero = Player();
        // The alignment decides who counts as friend or foe: Foe() makes evil monsters, and the
        // aura test makes a good one as an ally.
        SUnitSetAlignment(m_hHero, ALIGNMENT_GOOD, 0);
    }

    // A missile of the hero at its position, aimed (dx, dy) away.
    HUNIT Fire(int32_t nRow = kParent, int32_t nDX = 10, int32_t nDY = 0, int32_t nLevel = 1)
    {
        SMISSILEPARAM tParam{};
        // With this flag nTargetX and nTargetY are read as an offset, so 10, 0 means ten subtiles
        // along x and not the map point (10, 0).
        tParam.dwFlags = MISSILEPARAM_TARGETOFFSET;
        tParam.hOwner = m_hHero;
        tParam.hSource = m_hHero;
        tParam.nMissile = nRow;
        tParam.nTargetX = nDX;
        tParam.nTargetY = nDY;
        // Skill 0 ties each fired missile to skill row 0. Tests that edit that row thereby steer
        // the handlers that look up the missile's skill.
        tParam.nSkill = 0;
        tParam.nSkillLevel = nLevel;
        return MissileCreate(m_ptGame, &tParam);
    }

    // The missiles of the game in the order they were made.
    std::vector<HUNIT> Missiles() const
    {
        // The game keeps its units in buckets, each a chain through ptGameListNext, so walking
        // them gives no useful order until the sort below.
        std::vector<HUNIT> vUnits;
        for (SUNIT* ptBucket : m_ptGame->ptUnitLists[UNITKIND_MISSILE])
        {
            for (SUNIT* ptUnit = ptBucket; ptUnit != nullptr; ptUnit = ptUnit->ptGameListNext)
            {
                vUnits.push_back(ptUnit);
            }
        }
        // Ids grow as units are made, so sorting by id restores the order of creation, which the
        // tests of patterns compare point by point.
        std::sort(vUnits.begin(), vUnits.end(), [](HUNIT a, HUNIT b) { return UnitGetId(a) < UnitGetId(b); });
        return vUnits;
    }
    // The missiles made after hFirst, in order.
    std::vector<HUNIT> After(HUNIT hFirst) const
    {
        std::vector<HUNIT> vUnits;
        for (HUNIT hUnit : Missiles())
        {
            // The strict comparison leaves hFirst itself out. Missiles from earlier calls on the
            // same hFirst still count, so a block that wants only its own must free the old ones
            // or fire a new missile first.
            if (UnitGetId(hUnit) > UnitGetId(hFirst))
            {
                vUnits.push_back(hUnit);
            }
        }
        return vUnits;
    }
    // Where a missile aims, relative to a unit.
    static Point Aim(HUNIT hMissile, HUNIT hFrom)
    {
        // Reads the target from the path and not the place the missile has reached, so it gives
        // the same answer for a standing missile. The missile must have a path.
        return {PathGetTargetX(hMissile->hPath) - UnitGetPosX(hFrom),
                PathGetTargetY(hMissile->hPath) - UnitGetPosY(hFrom)};
    }
    // Where a missile stands relative to a unit, as opposed to Aim, which tells where it is
    // heading.
    static Point Offset(HUNIT hMissile, HUNIT hFrom)
    {
        return {UnitGetPosX(hMissile) - UnitGetPosX(hFrom), UnitGetPosY(hMissile) - UnitGetPosY(hFrom)};
    }
    // A monster hostile to the hero. The two flags are added to those it already has.
    HUNIT Foe()
    {
        HUNIT hUnit = Monster();
        SUnitSetAlignment(hUnit, ALIGNMENT_EVIL, 0);
        hUnit->dwFlags |= UNITFLAG_FINDCLASSA | UNITFLAG_FINDCLASSB;
        return hUnit;
    }
    // Runs the event wheel frame by frame until the missile is freed; the
    // frames it lived, or -1 when it outlived nMax frames.
    int32_t FramesUntilFreed(HUNIT hMissile, int32_t nMax)
    {
        // The id is taken first because the missile may be freed inside the loop, after which its
        // handle must not be read.
        const uint32_t dwId = UnitGetId(hMissile);
        for (int32_t nFrame = 1; nFrame <= nMax; ++nFrame)
        {
            // The frame has to move on before the events are processed, since timed events are due
            // at a frame number.
            ++m_ptGame->dwFrame;
            EventProcessEvents(m_ptGame);
            if (SUnitFindUnit(m_ptGame, UNIT_MISSILE, dwId) == nullptr)
            {
                return nFrame;
            }
        }
        return -1;
    }
    // Runs the do handler once without the event wheel. The slot is read from the row at the time
    // of the call, so a test can choose it by editing the row.
    int32_t Do(HUNIT hMissile)
    {
        return MissModeCallDoFunc(m_ptGame, hMissile, MissModeGetRow(hMissile)->nSrvDoFunc);
    }

    // Edits through these two reach the live table rows, so handlers see a changed parameter even
    // on a missile that is already flying.
    katest::ScopedRow<SMISSILESTATS> m_tParent;
    katest::ScopedRow<SMISSILESTATS> m_tChild;
    HUNIT m_hHero = nullptr;
};

// Checks the three tables from outside: which slots have a handler, and what a call with an index
// beyond the table returns.
TEST(MissTables, SlotZeroEmptySlotsAndIndexesOutsideMeanNoHandler)
{
    // One table under test: its lookup, its size and the slots inside it that must be empty.
    struct SChart
    {
        const char* szName;
        bool (*pfnHas)(int32_t);
        int32_t nSlots;
        std::vector<int32_t> vEmpty;
    };
    std::vector<int32_t> vDoEmpty = {0, 4};
    std::vector<int32_t> vHitEmpty = {0, 30, 34, 41, 42, 46, 49};
    // From slot 38 to the end the do table holds nothing, so the tail is filled in up to the
    // table's size instead of being listed.
    for (int32_t n = 38; n < MISSILE_DO_SLOTS; ++n)
    {
        vDoEmpty.push_back(n);
    }
    for (int32_t n = 60; n < MISSILE_HIT_SLOTS; ++n)
    {
        vHitEmpty.push_back(n);
    }
    std::vector<int32_t> vDmgEmpty = {0};
    for (int32_t n = 15; n < MISSILE_DMG_SLOTS; ++n)
    {
        vDmgEmpty.push_back(n);
    }
    const SChart kCharts[] = {
        {"do", MissModeHasDoFunc, MISSILE_DO_SLOTS, vDoEmpty},
        {"hit", MissModeHasHitFunc, MISSILE_HIT_SLOTS, vHitEmpty},
        {"damage", MissModeHasDmgFunc, MISSILE_DMG_SLOTS, vDmgEmpty},
    };
    for (const SChart& tChart : kCharts)
    {
        SCOPED_TRACE(tChart.szName);
        // Runs from two below zero to one past the first index outside, so both ends are crossed:
        // for a table of n slots the last indexes tried are n and n + 1.
        for (int32_t nSlot = -2; nSlot <= tChart.nSlots + 1; ++nSlot)
        {
            // The range test comes first, so an index outside counts as empty without being listed
            // in vEmpty.
            const bool bEmpty = nSlot < 0 || nSlot >= tChart.nSlots ||
                                std::count(tChart.vEmpty.begin(), tChart.vEmpty.end(), nSlot) != 0;
            EXPECT_EQ(tChart.pfnHas(nSlot), !bEmpty) << "slot " << nSlot;
        }
    }
    // The null game and units may be passed only because these indexes reach no handler that would
    // use them.
    EXPECT_EQ(MissModeCallDoFunc(nullptr, nullptr, MISSILE_DO_SLOTS), MISSILE_NO_HANDLER);
    EXPECT_EQ(MissModeCallHitFunc(nullptr, nullptr, nullptr, -1), MISSILE_NO_HANDLER);
    // A damage call without a handler gives 0, unlike the do and hit calls, which have a value of
    // their own for it.
    EXPECT_EQ(MissModeCallDmgFunc(nullptr, nullptr, nullptr, nullptr, MISSILE_DMG_SLOTS), 0);
}

// Rules every edit of the bundled tables must keep (ctest -L rules).
using MissTableRules = MissTableTest;

// Checks the slot numbers in the loaded rows against the table sizes. An empty slot inside a table
// is accepted; only a number outside fails.
TEST_F(MissTableRules, EveryRowNamesSlotsInsideTheTables)
{
    // Rows from 2 on hold the bundled data as loaded.
    int32_t nRows = 0;
    // Walks until the lookup returns null, so nRows is the row index in the loop and the number of
    // rows after it.
    for (const SMISSILESTATS* ptRow = DataTablesGetMissileStats(0); ptRow != nullptr;
         ptRow = DataTablesGetMissileStats(++nRows))
    {
        EXPECT_TRUE(ptRow->nSrvDoFunc >= 0 && ptRow->nSrvDoFunc < MISSILE_DO_SLOTS) << nRows;
        EXPECT_TRUE(ptRow->nSrvHitFunc >= 0 && ptRow->nSrvHitFunc < MISSILE_HIT_SLOTS) << nRows;
        EXPECT_TRUE(ptRow->nSrvDmgFunc >= 0 && ptRow->nSrvDmgFunc < MISSILE_DMG_SLOTS) << nRows;
    }
    // Without this an empty table would pass, as the loop body would not run once.
    EXPECT_GT(nRows, 0);
}

// Pins three points by hand and the rest by two rules: the distance from the centre and the
// symmetry under a quarter turn.
TEST(MissTables, TheCircleHasItsGivenPointsAndRadiusThirty)
{
    EXPECT_EQ(gcMissileCircle[0].nX, 30);
    EXPECT_EQ(gcMissileCircle[0].nY, 0);
    EXPECT_EQ(gcMissileCircle[1].nX, 29);
    EXPECT_EQ(gcMissileCircle[1].nY, 2);
    EXPECT_EQ(gcMissileCircle[16].nX, 0);
    EXPECT_EQ(gcMissileCircle[16].nY, 30);
    for (size_t k = 0; k < gcMissileCircle.size(); ++k)
    {
        // Squared lengths avoid roots: the point (29, 2) gives 841 + 4 = 845, which lies above 28
        // x 28 = 784 and not above 30 x 30 = 900.
        const int32_t nSquare =
            gcMissileCircle[k].nX * gcMissileCircle[k].nX + gcMissileCircle[k].nY * gcMissileCircle[k].nY;
        EXPECT_LE(nSquare, 900) << k;
        EXPECT_GT(nSquare, 28 * 28) << k;
        // A quarter turn further is the point turned by 90 degrees.
        const auto& tTurned = gcMissileCircle[(k + 16) % gcMissileCircle.size()];
        // Turning (x, y) by 90 degrees gives (-y, x), so point 0 at (30, 0) must lead to point 16
        // at (0, 30). The index wraps at the end of the circle.
        EXPECT_EQ(tTurned.nX, -gcMissileCircle[k].nY) << k;
        EXPECT_EQ(tTurned.nY, gcMissileCircle[k].nX) << k;
    }
}

// Runs four do handlers in separate blocks. They share the parent row, so each block sets its slot
// and parameters again and frees its missiles at the end.
TEST_F(MissTableTest, DoHandlers)
{
    // Rotating emitter: every frame one child toward circle points 0, 16, 32, 48.
    {
        m_tParent->nSrvDoFunc = 15;
        m_tParent->nSubMissile[0] = kChild;
        m_tParent->nParam[0] = 1;
        // The step along the circle per child: with 16 the four calls use points 0, 16, 32 and 48,
        // a quarter turn apart.
        m_tParent->nParam[1] = 16;
        HUNIT hEmitter = Fire();
        ASSERT_NE(hEmitter, nullptr);
        for (int32_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ(Do(hEmitter), MISSILE_FLIES);
        }
        std::vector<Point> vAims;
        for (HUNIT hChild : After(hEmitter))
        {
            vAims.push_back(Aim(hChild, hEmitter));
        }
        EXPECT_EQ(vAims, (std::vector<Point>{{30, 0}, {0, 30}, {-30, 0}, {0, -30}}));
        // Without this the emitter and its children would still be in the game when the next block
        // fires.
        MissileFreeAll(m_ptGame);
    }
    // Spiral closing in from (16, 0).
    {
        m_tParent->nSrvDoFunc = 16;
        m_tParent->nParam[0] = 100;
        m_tParent->nParam[1] = 1;
        HUNIT hSpiral = Fire();
        // The spiral keeps its offset in the missile itself, x in the parameter and y in the
        // counter, so these two lines put it at (16, 0).
        MissileSetParam(hSpiral, 16);
        MissileSetCounter(hSpiral, 0);
        std::vector<Point> vOffsets;
        for (int32_t i = 0; i < 4; ++i)
        {
            Do(hSpiral);
            vOffsets.push_back({MissileGetParam(hSpiral), MissileGetCounter(hSpiral)});
        }
        // Each step takes half the difference as the new x and half the sum as the new y: (16, 0)
        // gives (8, 8), then (0, 8), then (-4, 4), then (-4, 0). That turns the offset by 45
        // degrees while it shrinks.
        EXPECT_EQ(vOffsets, (std::vector<Point>{{8, 8}, {0, 8}, {-4, 4}, {-4, 0}}));
        MissileFreeAll(m_ptGame);
    }
    // Summoner: ends without a count; flies while it stands still; once it
    // moves and the owner's skill has no summon class it answers 0 without
    // a flight step and keeps its count.
    {
        m_tParent->nSrvDoFunc = 13;
        HUNIT hSummoner = Fire();
        // The counter is the number of summons left; at 0 the missile has nothing more to do.
        MissileSetCounter(hSummoner, 0);
        EXPECT_EQ(Do(hSummoner), MISSILE_DONE);
        MissileSetCounter(hSummoner, 3);
        EXPECT_EQ(Do(hSummoner), MISSILE_FLIES);
        // The speed is set before the second missile is fired, since this part needs one that
        // moves.
        m_tParent->nVel = 8;
        HUNIT hMoving = Fire(kParent, 20, 0);
        MissileSetCounter(hMoving, 3);
        // The number of steps before the path reports a move is not fixed, so this tries up to ten
        // and the assertion after it catches a missile that never moved.
        for (int32_t i = 0; i < 10 && PathTestMoved(hMoving->hPath) == 0; ++i)
        {
            MissileStep(m_ptGame, hMoving);
        }
        ASSERT_NE(PathTestMoved(hMoving->hPath), 0);
        // The place is noted before the call, because the point of the check is that the handler
        // takes no flight step.
        const Point tAt{UnitGetPosX(hMoving), UnitGetPosY(hMoving)};
        EXPECT_EQ(Do(hMoving), 0);
        EXPECT_EQ((Point{UnitGetPosX(hMoving), UnitGetPosY(hMoving)}), tAt);
        EXPECT_EQ(MissileGetCounter(hMoving), 3);
        // Back to standing still, so the wander block below starts from the neutral speed.
        m_tParent->nVel = 0;
        MissileFreeAll(m_ptGame);
    }
    // Wander: never a zero component, whatever the seed and vector.
    {
        m_tParent->nSrvDoFunc = 35;
        m_tParent->nParam[0] = 1;
        HUNIT hWander = Fire();
        int32_t nZero = 0;
        // The two remainders take both components through -3 to 3, so all 49 pairs occur, among
        // them (0, 0) at nSeed 24, the case most likely to yield a zero component.
        for (int32_t nSeed = 0; nSeed < 1000; ++nSeed)
        {
            const int32_t nDX = nSeed % 7 - 3;
            const int32_t nDY = nSeed / 7 % 7 - 3;
            MissileSetParam(hWander, nSeed * 7919);
            // The vector is packed into one counter, y in the high 16 bits and x in the low ones:
            // (2, -3) becomes 0xFFFD0002. Without the mask the sign bits of a negative x would
            // overwrite y.
            MissileSetCounter(hWander, static_cast<int32_t>((static_cast<uint32_t>(nDY) << 16) |
                                                            (static_cast<uint32_t>(nDX) & 0xFFFF)));
            // Each round starts with the same frames left, so the rounds differ only in seed and
            // vector.
            MissileSetCurrentFrame(hWander, 40);
            Do(hWander);
            const uint32_t dwVector = static_cast<uint32_t>(MissileGetCounter(hWander));
            // Adds 1 for each result with a zero half, so one failing count stands for a thousand
            // rounds.
            nZero +=
                static_cast<int16_t>(dwVector & 0xFFFF) == 0 || static_cast<int16_t>(dwVector >> 16) == 0;
        }
        EXPECT_EQ(nZero, 0);
        MissileFreeAll(m_ptGame);
    }
}

TEST_F(MissTableTest, ContainerMissileOpensItsObjectOnceAndScattersGold)
{
    // Slot 18 works on an object named by the missile: its unit id is in the parameter, and the
    // counter tells whether it has been opened.
    m_tParent->nSrvDoFunc = 18;
    m_tParent->nParam[0] = 5;
    m_tParent->nParam[1] = 1;
    m_tParent->nParam[2] = 2;
    HUNIT hChest = Place(UNIT_OBJECT, OBJECT_GUARDED_CHEST, 1, 0);
    ASSERT_NE(hChest, nullptr);
    auto Gold = [&]()
    {
        int32_t nGold = 0;
        // Dropped gold lies in the rooms as item units, so the count goes through each room's unit
        // list.
        for (const HROOM hRoom : m_vRooms)
        {
            for (HUNIT hUnit = hRoom->ptUnitFirst; hUnit != nullptr; hUnit = hUnit->ptRoomNext)
            {
                nGold += UnitGetType(hUnit) == UNIT_ITEM && ITEMSGetCode(hUnit) == KaCode("gld ") ? 1 : 0;
            }
        }
        return nGold;
    };
    HUNIT hMissile = Fire();
    // The missile finds its chest by this id and not by its own position.
    MissileSetParam(hMissile, static_cast<int32_t>(hChest->dwUnitId));
    MissileSetCounter(hMissile, 0);
    // The frames count down. At 36 the chest must still be closed; at 35, five frames into a range
    // of 40 and matching nParam[0], it opens.
    MissileSetCurrentFrame(hMissile, 36);
    Do(hMissile);
    EXPECT_EQ(hChest->nMode, OBJECTMODE_NEUTRAL);
    EXPECT_EQ(Gold(), 0);
    MissileSetCurrentFrame(hMissile, 35);
    Do(hMissile);
    EXPECT_NE(hChest->nMode, OBJECTMODE_NEUTRAL);
    // The counter is now 1, which keeps the later frames from opening the chest again.
    EXPECT_EQ(MissileGetCounter(hMissile), 1);
    // Opening the chest may drop gold of its own, so the scattered piles are counted from here on.
    const int32_t nAfterOpen = Gold();
    for (int32_t nFrame = 34; nFrame >= 2; --nFrame)
    {
        MissileSetCurrentFrame(hMissile, nFrame);
        Do(hMissile);
    }
    // A pile every fourth frame of the countdown (32, 28, ..., 4).
    EXPECT_EQ(Gold() - nAfterOpen, 8);
    // The last frame is run apart from the loop, since it also leaves an event code on the chest.
    MissileSetCurrentFrame(hMissile, 1);
    Do(hMissile);
    EXPECT_EQ(hChest->wEventCode, 92);
    MissileFreeAll(m_ptGame);
}

TEST_F(MissTableTest, BoundMissilesEndWithWhatTheyAreBoundTo)
{
    // Bound to the owner: never runs out while the owner lives.
    m_tParent->nSrvDoFunc = 20;
    // Five frames would end an ordinary missile long before the 60 frames watched below, so
    // surviving them shows that the bond to the owner holds it.
    m_tParent->nRange = 5;
    HUNIT hAura = Fire();
    ASSERT_NE(hAura, nullptr);
    EXPECT_EQ(FramesUntilFreed(hAura, 60), -1);
    MissileFreeAll(m_ptGame);

    // Bound emitter: ends with MissModeHit once the bound unit is gone, or
    // for a type outside the unit types.
    m_tParent->nSrvDoFunc = 30;
    // Long enough that the emitter cannot end by running out of frames during the test.
    m_tParent->nRange = 200;
    m_tParent->nSubMissile[0] = kChild;
    m_tParent->nParam[0] = 50;
    m_tParent->nParam[1] = 2;
    m_tParent->nSrvHitFunc = 33; // leaves a trace-free end: the room may be released
    for (const bool bBadType : {false, true})
    {
        SCOPED_TRACE(bBadType ? "type outside the unit types" : "bound unit freed");
        HUNIT hFoe = Foe();
        HUNIT hEmitter = Fire();
        ASSERT_NE(hEmitter, nullptr);
        // The parameter names the type of the bound unit and the counter its id. Type 9 is no unit
        // type, so no unit can be found with it.
        MissileSetParam(hEmitter, bBadType ? 9 : UNIT_MONSTER);
        MissileSetCounter(hEmitter, static_cast<int32_t>(UnitGetId(hFoe)));
        // Only the first case frees the foe, after showing that the emitter flies while it exists.
        // In the other case the foe lives on, so the bad type alone must end the missile.
        if (!bBadType)
        {
            EXPECT_EQ(Do(hEmitter), MISSILE_FLIES);
            SUnitFreeUnit(m_ptGame, hFoe);
        }
        EXPECT_EQ(Do(hEmitter), MISSILE_DONE);
        MissileFreeAll(m_ptGame);
    }
}

TEST_F(MissTableTest, HitHandlers)
{
    // One foe and one missile serve all the slots below. The handlers are called by number, so
    // later slots see the parameter, levels and row values left by the earlier ones.
    HUNIT hFoe = Foe();
    // Slot 8: the owner passes with state 13 and is damaged without it.
    m_tParent->nSrvHitFunc = 8;
    HUNIT hMissile = Fire();
    // The same missile meets the same hero with and without the state, so the state alone explains
    // the different answers.
    StatsSetState(m_hHero, STATE_STATEMISSILE, 1);
    EXPECT_EQ(MissModeCallHitFunc(m_ptGame, hMissile, m_hHero, 8), 0);
    StatsSetState(m_hHero, STATE_STATEMISSILE, 0);
    EXPECT_EQ(MissModeCallHitFunc(m_ptGame, hMissile, m_hHero, 8), MISSILEHIT_DAMAGE);
    EXPECT_EQ(MissModeCallHitFunc(m_ptGame, hMissile, hFoe, 8), MISSILEHIT_DAMAGE);

    // Slot 12: a chain with one jump left hits once and jumps no further.
    MissileSetParam(hMissile, 1);
    const size_t nBefore = Missiles().size();
    EXPECT_EQ(MissModeCallHitFunc(m_ptGame, hMissile, hFoe, 12), MISSILEHIT_END | MISSILEHIT_DAMAGE);
    // A further jump would be a new missile, so an unchanged count proves that the chain ended.
    EXPECT_EQ(Missiles().size(), nBefore);

    // Slot 17: a weaker monster flees from the owner; the owner never does.
    // Fleeing needs a class that can switch its AI and walk.
    {
        katest::ScopedRow tRow(const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(MONSTER_THRALL)));
        katest::ScopedRow tRow2(const_cast<SMONSTERSTATS2*>(MonsterGetStats2Row(MONSTER_THRALL)));
        katest::ScopedRow tSkill(const_cast<SSKILLSTATS*>(DataTablesGetSkillStats(0)));
        // Both bits are needed for the flight to start: one allows the change of AI, the other
        // gives the monster a walk to flee with.
        tRow->dwFlags |= 1u << MONSTATSFLAG_SWITCHAI;
        tRow2->dwModes |= 1u << MONMODE_WALK;
        // Level 10 against level 5 makes the foe the weaker one, which is what lets slot 17
        // frighten it.
        StatsSetUnitStat(m_hHero, STAT_LEVEL, 10, 0);
        StatsSetUnitStat(hFoe, STAT_LEVEL, 5, 0);
        // A flight of no frames (Param5 0 at level 1) is none.
        tSkill->nParam[4] = 0;
        EXPECT_EQ(MissModeCallHitFunc(m_ptGame, hMissile, hFoe, 17), 0);
        EXPECT_EQ(AIGetState(SUnitGetAiControl(hFoe)), 0);
        tSkill->nParam[4] = 40;
        // The handler answers 0 whether or not it frightens anyone, so the AI state below is what
        // tells the two apart.
        EXPECT_EQ(MissModeCallHitFunc(m_ptGame, hMissile, hFoe, 17), 0);
        EXPECT_EQ(MissModeCallHitFunc(m_ptGame, hMissile, m_hHero, 17), 0);
        // State 11 is the flight. It is read after the hero was hit too, which must not have
        // disturbed it.
        EXPECT_EQ(AIGetState(SUnitGetAiControl(hFoe)), 11);
        // The fleeing monster's target is the missile's owner, the unit it runs from, and not the
        // missile.
        EXPECT_EQ(SUnitGetPathTarget(m_ptGame, hFoe), m_hHero);
    }

    // Slot 5: every sHitPar1-th circle point; each child keeps its point
    // for the spiral.
    m_tParent->nHitSubMissile[0] = kChild;
    // With every 16th point there are four children. The slots called before on this missile made
    // none, so After returns just these.
    m_tParent->nSHitPar[0] = 16;
    EXPECT_EQ(MissModeCallHitFunc(m_ptGame, hMissile, nullptr, 5), MISSILEHIT_END | MISSILEHIT_DAMAGE);
    std::vector<Point> vKept;
    for (HUNIT hChild : After(hMissile))
    {
        // The point a child aims at must equal the pair in its parameter and counter, which is the
        // form the spiral handler reads.
        EXPECT_EQ(Aim(hChild, hMissile), (Point{MissileGetParam(hChild), MissileGetCounter(hChild)}));
        vKept.push_back({MissileGetParam(hChild), MissileGetCounter(hChild)});
    }
    EXPECT_EQ(vKept, (std::vector<Point>{{30, 0}, {0, 30}, {-30, 0}, {0, -30}}));

    // Slot 55: a share of a player's stored mana, at least one unit; a
    // monster keeps its mana.
    m_tParent->nSHitPar[0] = 1;
    // One case of the mana burn: what the unit has before the hit and what must be left.
    struct SBurn
    {
        HUNIT hUnit;
        int32_t nMana;
        int32_t nLeft;
    };
    for (const SBurn& tCase :
         {SBurn{m_hHero, 10240, 10138}, SBurn{m_hHero, 90, 89}, SBurn{hFoe, 10240, 10240}})
    {
        StatsSetUnitStat(tCase.hUnit, STAT_MANA, tCase.nMana, 0);
        EXPECT_EQ(MissModeCallHitFunc(m_ptGame, hMissile, tCase.hUnit, 55), MISSILEHIT_DAMAGE);
        EXPECT_EQ(StatsGetUnitStat(tCase.hUnit, STAT_MANA, 0), tCase.nLeft);
    }
}

// A flight from a missile's owner (slot 17) ends, once the fear is over, in
// the monster's own row with exactly one AI event pending.
TEST_F(MissTableTest, Slot17FlightEndsInTheOwnRowWithOneAiEvent)
{
    // The same preparation as for slot 17 above: the monster class must be able to change its AI
    // and to walk, or no flight would begin.
    katest::ScopedRow tRow(const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(MONSTER_THRALL)));
    katest::ScopedRow tRow2(const_cast<SMONSTERSTATS2*>(MonsterGetStats2Row(MONSTER_THRALL)));
    tRow->dwFlags |= 1u << MONSTATSFLAG_SWITCHAI;
    tRow2->dwModes |= 1u << MONMODE_WALK;
    // The fear lasts the skill's param5 frames at level 1.
    katest::ScopedRow<SSKILLSTATS> tSkill(const_cast<SSKILLSTATS*>(DataTablesGetSkillStats(0)));
    constexpr int32_t kFearFrames = 40;
    tSkill->nParam[4] = kFearFrames;
    HUNIT hFoe = Foe();
    m_tParent->nSrvHitFunc = 17;
    HUNIT hMissile = Fire();
    StatsSetUnitStat(m_hHero, STAT_LEVEL, 10, 0);
    StatsSetUnitStat(hFoe, STAT_LEVEL, 5, 0);
    // As in a game, the hero's units can be targeted.
    TargetsCreatePlayerList(m_ptGame, m_hHero, 0);
    // The flag is added after the target list is made and before the hit, so the hero is a valid
    // target by the time the AI runs.
    m_hHero->dwFlags |= 0x4;
    EXPECT_EQ(MissModeCallHitFunc(m_ptGame, hMissile, hFoe, 17), 0);
    ASSERT_EQ(AIGetState(SUnitGetAiControl(hFoe)), 11);
    int32_t nFrames = 0;
    // The limit of 3000 frames turns a flight that never ends into a failed check instead of an
    // endless test.
    for (; AIGetState(SUnitGetAiControl(hFoe)) == 11 && nFrames < 3000; ++nFrames)
    {
        ++m_ptGame->dwFrame;
        EventProcessEvents(m_ptGame);
    }
    EXPECT_EQ(AIGetState(SUnitGetAiControl(hFoe)), 0);
    // The flight may last longer than the fear, as the AI acts only when its event comes due, but
    // it must not be shorter.
    EXPECT_GE(nFrames, kFearFrames);
    int32_t nAiEvents = 0;
    // Counts the events still pending on the monster. None would leave it standing for good, and
    // two would make it act twice as often.
    for (const SEVENT* ptEvent = hFoe->ptTimedEvents; ptEvent != nullptr; ptEvent = ptEvent->ptUnitNext)
    {
        nAiEvents += ptEvent->eKind == UNIT_EVENT_AI ? 1 : 0;
    }
    EXPECT_EQ(nAiEvents, 1);
}

// Fan rows (hit 45: sHitPar1 missiles; hit 38: sHitPar1 + (level - 1) x
// sHitPar2) fire exactly their count of sub-missiles; at-target rows (hit 36
// without a unit hit, do 21 once moved) make one at the missile's place.
TEST_F(MissTableTest, FanAndAtTargetRowsMakeTheirMissiles)
{
    m_tParent->nHitSubMissile[0] = kChild;
    // One row of the fan test: the slot, its two hit parameters, the level fired at and the number
    // of missiles expected.
    struct SFan
    {
        int32_t nSlot;
        int32_t nPar1;
        int32_t nPar2;
        int32_t nLevel;
        size_t nMissiles;
    };
    // For slot 38, 3 and 2 at level 4 give 3 + 3 x 2 = 9, and 1 and 1 at level 30 give 30. The
    // slot 45 case with 9 and 1 shows that the second parameter adds nothing there.
    for (const SFan& tCase :
         {SFan{45, 1, 0, 1, 1}, SFan{45, 2, 0, 1, 2}, SFan{45, 9, 1, 1, 9}, SFan{45, 10, 0, 1, 10},
          SFan{45, 40, 0, 1, 40}, SFan{38, 3, 2, 1, 3}, SFan{38, 3, 2, 4, 9}, SFan{38, 1, 1, 30, 30}})
    {
        SCOPED_TRACE(::testing::Message() << "slot " << tCase.nSlot << " par " << tCase.nPar1 << "/"
                                          << tCase.nPar2 << " level " << tCase.nLevel);
        m_tParent->nSHitPar[0] = tCase.nPar1;
        m_tParent->nSHitPar[1] = tCase.nPar2;
        HUNIT hMissile = Fire(kParent, 10, 0, tCase.nLevel);
        ASSERT_NE(hMissile, nullptr);
        // Only the end bit is compared, so a slot may add other bits, such as damage, to its
        // answer.
        EXPECT_EQ(MissModeCallHitFunc(m_ptGame, hMissile, nullptr, tCase.nSlot) & MISSILEHIT_END,
                  MISSILEHIT_END);
        const std::vector<HUNIT> vMade = After(hMissile);
        EXPECT_EQ(vMade.size(), tCase.nMissiles);
        for (HUNIT hChild : vMade)
        {
            EXPECT_EQ(UnitGetClass(hChild), kChild);
        }
        // The next case fires a new missile, and the largest fans would otherwise pile up in the
        // same room.
        MissileFreeAll(m_ptGame);
    }

    HUNIT hMissile = Fire();
    EXPECT_EQ(MissModeCallHitFunc(m_ptGame, hMissile, nullptr, 36), MISSILEHIT_END);
    std::vector<HUNIT> vMade = After(hMissile);
    ASSERT_EQ(vMade.size(), 1u);
    // The child starts at the missile's own place, without any offset.
    EXPECT_EQ(Offset(vMade[0], hMissile), (Point{0, 0}));
    EXPECT_EQ(MissModeCallHitFunc(m_ptGame, hMissile, m_hHero, 36), 0) << "a unit hit makes none";
    // The count still includes the child made by the first call, so 1 means that the hit on a unit
    // added nothing.
    EXPECT_EQ(After(hMissile).size(), 1u);
    MissileFreeAll(m_ptGame);

    m_tParent->nSrvDoFunc = 21;
    m_tParent->nSubMissile[0] = kChild;
    m_tParent->nVel = 8;
    HUNIT hMoving = Fire(kParent, 20, 0);
    ASSERT_NE(hMoving, nullptr);
    // Slot 21 makes its child only once the missile has moved, so the missile is stepped until its
    // path reports a move.
    for (int32_t i = 0; i < 10 && PathTestMoved(hMoving->hPath) == 0; ++i)
    {
        MissileStep(m_ptGame, hMoving);
    }
    ASSERT_NE(PathTestMoved(hMoving->hPath), 0);
    // Taken before the call, since the handler may move the missile on and the child belongs where
    // the missile was.
    const Point tAt{UnitGetPosX(hMoving), UnitGetPosY(hMoving)};
    Do(hMoving);
    vMade = After(hMoving);
    ASSERT_EQ(vMade.size(), 1u);
    EXPECT_EQ(UnitGetClass(vMade[0]), kChild);
    EXPECT_EQ((Point{UnitGetPosX(vMade[0]), UnitGetPosY(vMade[0])}), tAt) << "where the missile was";
    MissileFreeAll(m_ptGame);
}

TEST_F(MissTableTest, ARandomMonsterOfTheLevelAppearsWhereTheMissileHits)
{
    // Collects every monster in the game, so that the new one can be found by comparing the lists
    // before and after the hit.
    auto Monsters = [this]
    {
        std::vector<HUNIT> vUnits;
        for (SUNIT* ptBucket : m_ptGame->ptUnitLists[UNITKIND_MONSTER])
        {
            for (SUNIT* ptUnit = ptBucket; ptUnit != nullptr; ptUnit = ptUnit->ptGameListNext)
            {
                vUnits.push_back(ptUnit);
            }
        }
        return vUnits;
    };
    HUNIT hMissile = Fire();
    const std::vector<HUNIT> vBefore = Monsters();
    EXPECT_EQ(MissModeCallHitFunc(m_ptGame, hMissile, nullptr, 39), MISSILEHIT_END);
    const std::vector<HUNIT> vAfter = Monsters();
    // Exactly one more: neither a failed spawn nor a group passes.
    ASSERT_EQ(vAfter.size(), vBefore.size() + 1);
    const SLEVELDATA* ptLevel = DataTablesGetLevelData(LEVEL_THORNFIELD);
    ASSERT_NE(ptLevel, nullptr);
    for (HUNIT hUnit : vAfter)
    {
        if (std::count(vBefore.begin(), vBefore.end(), hUnit) != 0)
        {
            continue;
        }
        // The level's list is valid only up to nMonCount, so the search ends there; finding
        // nothing returns the end pointer, which is the failing case.
        const int16_t* pnEnd = ptLevel->nMon + ptLevel->nMonCount;
        EXPECT_NE(std::find(ptLevel->nMon, pnEnd, UnitGetClass(hUnit)), pnEnd);
        // The monster need not stand on the point of impact, as a free place may have to be found,
        // but it must be within five subtiles on each axis.
        EXPECT_LE(std::abs(UnitGetPosX(hUnit) - UnitGetPosX(hMissile)), 5);
        EXPECT_LE(std::abs(UnitGetPosY(hUnit) - UnitGetPosY(hMissile)), 5);
    }
}

// A re-aim in flight that points past the map's edge at 0 aims at the edge
// instead of wrapping to the far end of the map: the spiral, the wander and
// the second leg of a two-leg flight.
TEST_F(MissTableTest, ReAimsPastTheEdgeStayOnTheMap)
{
    // Names a handler that aims again in flight. A hit slot of 0 means that the do handler is the
    // one called.
    struct Case
    {
        const char* szWhat;
        int32_t nDoFunc;
        int32_t nHitFunc;
    } const tCases[] = {{"spiral", 16, 0}, {"wander", 35, 0}, {"second leg", 1, 10}};
    for (const Case& tCase : tCases)
    {
        SCOPED_TRACE(tCase.szWhat);
        m_tParent->nSrvDoFunc = tCase.nDoFunc;
        m_tParent->nSrvHitFunc = tCase.nHitFunc;
        // The spiral takes 100 here as in DoHandlers; the other two use 1.
        m_tParent->nParam[0] = tCase.nDoFunc == 16 ? 100 : 1;
        m_tParent->nParam[1] = 1;
        HUNIT hMissile = Fire();
        ASSERT_NE(hMissile, nullptr);
        ASSERT_NE(hMissile->hPath, nullptr);
        // Offsets that reach well past x = 0 and y = 0.
        const int32_t nDX = -2 * (UnitGetPosX(hMissile) + 50);
        const int32_t nDY = -2 * (UnitGetPosY(hMissile) + 50);
        // The offsets travel in 16-bit halves, so they must fit; a smaller value would wrap to a
        // positive one and the edge would not be tested.
        ASSERT_GT(nDX, INT16_MIN);
        ASSERT_GT(nDY, INT16_MIN);
        const int32_t nVector =
            static_cast<int32_t>((static_cast<uint32_t>(nDY) << 16) | (static_cast<uint32_t>(nDX) & 0xFFFF));
        // No frames left is what makes slot 10 see its first leg as finished; the do handlers get
        // a missile in mid-flight.
        MissileSetCurrentFrame(hMissile, tCase.nHitFunc != 0 ? 0 : 40);
        if (tCase.nDoFunc == 16)
        {
            // Undoes the spiral's step in advance. It takes half of parameter minus counter as x
            // and half of their sum as y, so these values come out as nDX and nDY.
            MissileSetParam(hMissile, nDX + nDY);
            MissileSetCounter(hMissile, nDY - nDX);
            Do(hMissile);
        }
        else if (tCase.nDoFunc == 35)
        {
            MissileSetParam(hMissile, 7919);
            MissileSetCounter(hMissile, nVector);
            Do(hMissile);
        }
        else
        {
            MissileSetParam(hMissile, 0x2);
            MissileSetCounter(hMissile, nVector);
            MissModeCallHitFunc(m_ptGame, hMissile, nullptr, tCase.nHitFunc);
        }
        // The nearest coordinate a re-aim may give is 1, not 0, on both axes.
        EXPECT_EQ(PathGetTargetX(hMissile->hPath), 1);
        EXPECT_EQ(PathGetTargetY(hMissile->hPath), 1);
        MissileFreeAll(m_ptGame);
    }
}

TEST_F(MissTableTest, TwoLegFlightPassesUnitsThenEndsOnItsSecondLeg)
{
    m_tParent->nSrvHitFunc = 10;
    // Differs from the default of 40, so the frame check below can tell that the second leg took
    // its length from the row.
    m_tParent->nRange = 12;
    HUNIT hFoe = Foe();
    HUNIT hMissile = Fire();
    MissileSetParam(hMissile, 0x2);
    // Packs the point (7, -5): -5 becomes 0xFFFB in the high half and 7 stays in the low one,
    // giving 0xFFFB0007. The cast to 16 bits stops the sign from spreading.
    MissileSetCounter(hMissile,
                      static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(-5)) << 16) | 7));
    // First leg: through every unit.
    EXPECT_EQ(MissModeCallHitFunc(m_ptGame, hMissile, hFoe, 10), MISSILEHIT_STOP);
    // The first leg is over: no unit around, so it turns to the point of its
    // counter and flies on.
    MissileSetCurrentFrame(hMissile, 0);
    EXPECT_EQ(MissModeCallHitFunc(m_ptGame, hMissile, nullptr, 10), MISSILEHIT_STOP);
    // The handler added 0x4 to the 0x2 set at the start. This bit marks the second leg and is why
    // the same two calls give other answers below.
    EXPECT_EQ(MissileGetParam(hMissile), 0x6);
    EXPECT_EQ(MissileGetCurrentFrame(hMissile), 12);
    // Measured from the missile's own position, the new target is the packed vector unchanged.
    EXPECT_EQ(Aim(hMissile, hMissile), (Point{7, -5}));
    // Second leg: a contact ends it with damage, the end of flight ends it.
    EXPECT_EQ(MissModeCallHitFunc(m_ptGame, hMissile, hFoe, 10), MISSILEHIT_END | MISSILEHIT_DAMAGE);
    EXPECT_EQ(MissModeCallHitFunc(m_ptGame, hMissile, nullptr, 10), MISSILEHIT_END);
}

TEST_F(MissTableTest, ATimedStateIsCreatedOrRefreshed)
{
    katest::ScopedRow<SSKILLSTATS> tSkill(const_cast<SSKILLSTATS*>(DataTablesGetSkillStats(0)));
    constexpr int32_t kState = 20;
    tSkill->nAuraTargetState = kState;
    tSkill->nCalc[3] = -1; // no formula: the shortest duration, 5 frames
    HUNIT hFoe = Foe();
    HUNIT hMissile = Fire();
    // The unit must start without the state, or the first hit would refresh a list instead of
    // making one.
    ASSERT_EQ(StatsGetListByState(hFoe, kState), nullptr);
    EXPECT_EQ(MissModeCallHitFunc(m_ptGame, hMissile, hFoe, 16), 0);
    SSTATLIST* ptList = StatsGetListByState(hFoe, kState);
    ASSERT_NE(ptList, nullptr);
    EXPECT_NE(StatsGetState(hFoe, kState), 0);
    EXPECT_EQ(StatsGetListExpireFrame(ptList), static_cast<int32_t>(m_ptGame->dwFrame) + 5);
    // Three frames pass, fewer than the five the state lasts, so the list is still there to be
    // refreshed.
    m_ptGame->dwFrame += 3;
    EXPECT_EQ(MissModeCallHitFunc(m_ptGame, hMissile, hFoe, 16), 0);
    // The same list as before: a second hit moves its end from frame 5 to frame 8, counted from
    // the first hit, and does not stack another one.
    EXPECT_EQ(StatsGetListByState(hFoe, kState), ptList);
    EXPECT_EQ(StatsGetListExpireFrame(ptList), static_cast<int32_t>(m_ptGame->dwFrame) + 5);
}

// Hit 53 puts the skill's target state on the unit hit for the frames the
// missile has left, with the owner's aura stats and a missile riding on it.
TEST_F(MissTableTest, AHitLeavesTheSkillsStateForTheFramesLeft)
{
    katest::ScopedRow<SSKILLSTATS> tSkill(const_cast<SSKILLSTATS*>(DataTablesGetSkillStats(0)));
    constexpr int32_t kState = 117;   // pinned
    constexpr int32_t kAuraStat = 27; // damage_percent
    // The state, the stat and the riding missile come from the skill row, not from the missile
    // row.
    tSkill->nAuraTargetState = kState;
    tSkill->nAuraStat[0] = kAuraStat;
    // Borrows the position of a formula already compiled for another skill, so that the value
    // depends on the level.
    tSkill->nAuraStatCalc[0] = DataTablesGetSkillStats(140)->nCalc[0]; // lvl * 10
    // Longer than the 30 frames the missile has left, so the two possible durations cannot be
    // confused.
    tSkill->nELen = 100;
    tSkill->nSrvMissileA = kChild;
    tSkill->nSrvMissileB = -1;
    tSkill->nSrvMissileC = -1;
    HUNIT hFoe = Foe();
    HUNIT hMissile = Fire(kParent, 10, 0, 2);
    // Slot 53 reads the parameter as an absolute frame number, the one at which the missile ends.
    MissileSetParam(hMissile, static_cast<int32_t>(m_ptGame->dwFrame) + 30);
    EXPECT_EQ(MissModeCallHitFunc(m_ptGame, hMissile, hFoe, 53), MISSILEHIT_DAMAGE);
    SSTATLIST* ptList = StatsGetListByState(hFoe, kState);
    ASSERT_NE(ptList, nullptr);
    EXPECT_EQ(StatsGetListExpireFrame(ptList), static_cast<int32_t>(m_ptGame->dwFrame) + 30);
    // The missile was fired at level 2, so ten per level gives 20.
    EXPECT_EQ(StatsGetListStat(ptList, kAuraStat, 0), 20);
    const std::vector<HUNIT> vRiders = After(hMissile);
    ASSERT_EQ(vRiders.size(), 1u);
    EXPECT_EQ(UnitGetClass(vRiders[0]), kChild);
    // The rider carries the type and id of the hero, in the same parameter and counter that slot
    // 30 uses for a bound unit. They name the owner and not the unit hit.
    EXPECT_EQ(MissileGetParam(vRiders[0]), UNIT_PLAYER);
    EXPECT_EQ(MissileGetCounter(vRiders[0]), static_cast<int32_t>(UnitGetId(m_hHero)));
    // Nine frames or fewer left: nothing more.
    MissileSetParam(hMissile, static_cast<int32_t>(m_ptGame->dwFrame) + 9);
    // A new foe is hit, so the state left on the first one has no part in the answer.
    EXPECT_EQ(MissModeCallHitFunc(m_ptGame, hMissile, Foe(), 53), MISSILEHIT_END);
}

TEST_F(MissTableTest, DamageHandlers)
{
    HUNIT hFoe = Foe();
    // Slot 1: DmgCalc1 percent of the physical part moves to the element.
    m_tParent->nEType = 1;
    m_tParent->nDmgCalc1 = DataTablesGetMissileStats(kParent)->nSrvCalc1; // par1 + lvl
    HUNIT hMissile = Fire();
    // With 49 the formula gives 49 + 1 = 50 percent, which moves 100 of 200. With 249 it gives 250
    // percent, and the move stops at the whole 200 instead of making the physical part negative.
    for (const auto& [nParam, nMoved] : {std::pair{49, 100}, std::pair{249, 200}})
    {
        m_tParent->nParam[0] = nParam;
        // A new record for each round, since the handler changes it in place.
        SDAMAGE tDamage{};
        tDamage.nPhysical = 200;
        EXPECT_NE(MissModeCallDmgFunc(m_ptGame, hMissile, hFoe, &tDamage, 1), 0);
        EXPECT_EQ(tDamage.nPhysical, 200 - nMoved);
        EXPECT_EQ(tDamage.nFire, nMoved);
    }
    // Slot 3: dParam1 128 always gives a soft hit.
    m_tParent->nDParam[0] = 128;
    // The result depends on a draw for smaller values, so one success would prove little; 200 in a
    // row show that 128 leaves nothing to chance.
    for (int32_t i = 0; i < 200; ++i)
    {
        SDAMAGE tDamage{};
        MissModeCallDmgFunc(m_ptGame, hMissile, hFoe, &tDamage, 3);
        ASSERT_NE(tDamage.wResultFlags & 0x4000, 0);
    }
    // Slot 11: a parameter 9 frames or less ahead clears the poison.
    MissileSetParam(hMissile, static_cast<int32_t>(m_ptGame->dwFrame) + 9);
    SDAMAGE tPoison{};
    tPoison.nPoison = 50;
    tPoison.nPoisonLength = 100;
    MissModeCallDmgFunc(m_ptGame, hMissile, hFoe, &tPoison, 11);
    EXPECT_EQ(tPoison.nPoison, 0);
    EXPECT_EQ(tPoison.nPoisonLength, 0);
    // Slot 2: freeze by dParam1 percent of the cold length.
    StatsSetUnitStat(hMissile, STAT_COLD_LENGTH, 50, 0);
    m_tParent->nDParam[0] = 40;
    SDAMAGE tCold{};
    tCold.nColdLength = 50;
    MissModeCallDmgFunc(m_ptGame, hMissile, hFoe, &tCold, 2);
    EXPECT_EQ(tCold.nFreezeLength, 20);
    EXPECT_EQ(tCold.nColdLength, 0);
}

TEST_F(MissTableTest, KnockbackBySize)
{
    const SMONSTERSTATS* ptMon = DataTablesGetMonStats(MONSTER_THRALL);
    ASSERT_NE(ptMon, nullptr);
    // Goes through the index in the monster's main row, as the second table is not indexed by
    // class.
    const SMONSTERSTATS2* ptRow2 = MonsterGetStats2RowByIndex(ptMon->nMonStatsEx);
    ASSERT_NE(ptRow2, nullptr);
    // An index below or beyond the table must give null instead of memory outside it.
    EXPECT_EQ(MonsterGetStats2RowByIndex(-1), nullptr);
    EXPECT_EQ(MonsterGetStats2RowByIndex(100000), nullptr);
    katest::ScopedRow<SMONSTERSTATS2> tRow2(const_cast<SMONSTERSTATS2*>(ptRow2));
    HUNIT hFoe = Foe();
    HUNIT hMissile = Fire();
    // A size, the two damage parameters and whether a knockback may ever happen with them.
    struct SCase
    {
        const char* szCase;
        uint32_t dwSizeFlags;
        int32_t nKind;
        int32_t nChance;
        bool bEver;
    };
    // The first parameter sets the size that can still be pushed: large monsters need 2, while 0
    // is enough for small ones. A monster with neither size flag is not moved at 0, whatever the
    // chance.
    const SCase kCases[] = {
        {"large, dParam1 1", 1u << MONSTATS2FLAG_LARGE, 1, 100, false},
        {"large, dParam1 2", 1u << MONSTATS2FLAG_LARGE, 2, 100, true},
        {"small, dParam1 0", 1u << MONSTATS2FLAG_SMALL, 0, 50, true},
        {"neither, dParam1 0", 0, 0, 100, false},
    };
    for (const SCase& tCase : kCases)
    {
        SCOPED_TRACE(tCase.szCase);
        // Both size bits are cleared first, or the size of the previous case would remain in the
        // row.
        tRow2->dwFlags = (ptRow2->dwFlags & ~((1u << MONSTATS2FLAG_LARGE) | (1u << MONSTATS2FLAG_SMALL))) |
                         tCase.dwSizeFlags;
        m_tParent->nDParam[0] = tCase.nKind;
        m_tParent->nDParam[1] = tCase.nChance;
        bool bKnocked = false;
        // With a chance of 50 percent a single try may fail, but a hundred failures in a row are
        // practically impossible. For the cases that must never knock back, each try counts.
        for (int32_t i = 0; i < 100; ++i)
        {
            SDAMAGE tDamage{};
            MissModeCallDmgFunc(m_ptGame, hMissile, hFoe, &tDamage, 14);
            bKnocked = bKnocked || (tDamage.wResultFlags & 0x8) != 0;
        }
        EXPECT_EQ(bKnocked, tCase.bEver);
    }
}

TEST_F(MissTableTest, SpawnPatterns)
{
    HUNIT hCentre = Fire();
    ASSERT_NE(hCentre, nullptr);
    // Takes the unit to measure from and the missile to count from separately, in the style of
    // After and Aim.
    const auto sAims = [this](HUNIT hFrom, HUNIT hAfter)
    {
        std::vector<Point> vAims;
        for (HUNIT hUnit : After(hAfter))
        {
            vAims.push_back(Aim(hUnit, hFrom));
        }
        return vAims;
    };
    // Points come in the order of creation, so a pattern that starts elsewhere or turns the other
    // way fails too.
    const std::vector<Point> kCross = {{0, 2}, {2, 0}, {0, -2}, {-2, 0}};
    // Aimed with step 4 and the ring with step 2: the same four points.
    EXPECT_NE(MissileCreateAimed(m_ptGame, m_hHero, hCentre, kChild, 0, 1, 0, 4, 0), 0);
    EXPECT_EQ(sAims(hCentre, hCentre), kCross);
    // A row that does not exist makes nothing and answers 0.
    EXPECT_EQ(MissileCreateAimed(m_ptGame, m_hHero, hCentre, 9999, 0, 1, 0, 4, 0), 0);
    MissileFreeAll(m_ptGame);
    // Freeing all missiles took the centre with it, so a new one is fired before the next pattern.
    hCentre = Fire();
    EXPECT_NE(MissModeCreateRing(m_ptGame, m_hHero, hCentre, kChild, 0, 1, 2), 0);
    EXPECT_EQ(sAims(hCentre, hCentre), kCross);
    MissileFreeAll(m_ptGame);

    // In a radius: 0 gives the own subtile, 1 the centre and its four neighbours.
    for (const auto& [nRadius, nCount] : {std::pair{0, size_t{1}}, std::pair{1, size_t{5}}})
    {
        hCentre = Fire();
        MissileCreateInRadius(m_ptGame, hCentre, nRadius, kChild, 0);
        const std::vector<HUNIT> vMade = After(hCentre);
        EXPECT_EQ(vMade.size(), nCount);
        for (HUNIT hUnit : vMade)
        {
            const Point tOffset = Offset(hUnit, hCentre);
            EXPECT_LE(std::abs(tOffset.first) + std::abs(tOffset.second), nRadius);
        }
        MissileFreeAll(m_ptGame);
    }

    // Nearby with radius 1: always the own subtile.
    hCentre = Fire();
    for (int32_t nFlown = 0; nFlown < 5; ++nFlown)
    {
        HUNIT hNew = MissModeCreateNearby(m_ptGame, hCentre, 1, 1, kChild, 0);
        ASSERT_NE(hNew, nullptr);
        EXPECT_EQ(Offset(hNew, hCentre), (Point{0, 0}));
        // Takes one frame off the centre, so each round sees a missile that has flown a little
        // longer and the result must not change with it.
        MissileSetCurrentFrame(hCentre, MissileGetCurrentFrame(hCentre) - 1);
    }
    MissileFreeAll(m_ptGame);

    // A trail of a level-1 skill loops 0 times; of level 3, 4 times.
    m_tChild->nSubStart = 0;
    m_tChild->nSubStop = 3;
    m_tChild->nSubLoop = 1;
    m_tChild->nRange = 10;
    // Frames 0 to 3 form a loop of three frames. Level 3 repeats it four times, so the trail lasts
    // 10 + 4 x 3 = 22 frames, and level 1 keeps the plain 10.
    for (const auto& [nLevel, nFrames] : {std::pair{1, 10}, std::pair{3, 22}})
    {
        m_tParent->nVel = 8;
        HUNIT hMover = Fire(kParent, 20, 0, nLevel);
        ASSERT_NE(hMover, nullptr);
        for (int32_t i = 0; i < 10 && PathTestMoved(hMover->hPath) == 0; ++i)
        {
            MissileStep(m_ptGame, hMover);
        }
        MissileCreateTrail(m_ptGame, hMover, kChild, 0, 1);
        const std::vector<HUNIT> vMade = After(hMover);
        ASSERT_EQ(vMade.size(), 1u);
        EXPECT_EQ(MissileGetTotalFrames(vMade[0]), nFrames);
        // The trail stays where it was dropped, although the missile that left it moves.
        EXPECT_EQ(PathGetVelocity(vMade[0]->hPath), 0);
        MissileFreeAll(m_ptGame);
    }
}

TEST_F(MissTableTest, AHitThatMakesItsOwnRowStopsAtTheNestingBound)
{
    katest::LogCapture tLog;
    // Row 1 names itself as its own hit sub-missile, so each hit would cause another without end
    // if nothing stopped it.
    m_tChild->nSrvHitFunc = 4;
    m_tChild->nHitSubMissile[0] = kChild;
    m_tChild->nSHitPar[0] = 1;
    HUNIT hMissile = Fire(kChild);
    ASSERT_NE(hMissile, nullptr);
    MissModeHit(m_ptGame, hMissile, nullptr, 1);
    const size_t nMade = After(hMissile).size();
    // Each permitted level makes one missile, the outermost hit included, hence the bound plus
    // one.
    EXPECT_EQ(nMade, static_cast<size_t>(MISSILE_MAX_HIT_NESTING + 1));
    // The refusal is logged once, by the innermost hit, and not again by each level on the way
    // out.
    EXPECT_EQ(tLog.Count("nest too deep"), 1u);
}

TEST_F(MissTableTest, TheSameSeedAndRowGiveTheSameSubMissilesInTheSameOrder)
{
    m_tParent->nSrvDoFunc = 28;
    m_tParent->nSubMissile[0] = kChild;
    m_tParent->nParam[0] = 1;
    m_tParent->nParam[1] = 6;
    m_tParent->nParam[2] = -1;
    m_tParent->nParam[3] = 30;
    // One complete run: fires, seeds, makes ten calls, notes the aims and frees everything, so the
    // second run starts like the first.
    const auto sRun = [this]()
    {
        HUNIT hScatter = Fire();
        // The seed of the scatter is in the missile's parameter, so setting it again is enough to
        // repeat the sequence.
        MissileSetParam(hScatter, 12345);
        for (int32_t i = 0; i < 10; ++i)
        {
            Do(hScatter);
        }
        std::vector<Point> vAims;
        for (HUNIT hUnit : After(hScatter))
        {
            vAims.push_back(Aim(hUnit, hScatter));
        }
        MissileFreeAll(m_ptGame);
        return vAims;
    };
    const std::vector<Point> vFirst = sRun();
    EXPECT_EQ(vFirst.size(), 10u);
    EXPECT_EQ(sRun(), vFirst);
    // More than one distinct aim is required, because a handler that always chose the same point
    // would pass the comparison above.
    EXPECT_GT(std::set<Point>(vFirst.begin(), vFirst.end()).size(), 1u);
}

} // namespace

namespace
{

// Hit 40 scatters its sub-missiles around the missile's target point from a
// local seed: the missile's seed goes one draw on, and the owner's is not
// touched (never restarted from the point a client chose).
// Hit 18 puts the skill's aura state on an ally the missile reaches, not on
// a foe.
TEST_F(MissTableTest, AScatterOutOfAMissileAndTheAuraStateOfAnAlly)
{
    m_tParent->nHitSubMissile[0] = kChild;
    m_tParent->nSHitPar[0] = 12; // twelve missiles, spread 3
    HUNIT hMissile = Fire(kParent, 10, 0);
    ASSERT_NE(hMissile, nullptr);
    // Copies of both seeds from before the hit; they are compared with the live ones afterwards.
    const SSEED tMissileSeed = hMissile->tSeed;
    const SSEED tOwnerSeed = m_hHero->tSeed;
    EXPECT_EQ(MissModeCallHitFunc(m_ptGame, hMissile, nullptr, 40) & MISSILEHIT_END, MISSILEHIT_END);
    const std::vector<HUNIT> vMade = After(hMissile);
    ASSERT_FALSE(vMade.empty());
    // Twelve is the upper limit, as a child may fail to be made.
    EXPECT_LE(vMade.size(), 12u);
    // Counts the draws between two seeds by advancing a copy until it matches. It gives 0 for an
    // untouched seed and -1 when a hundred draws do not reach it.
    const auto sDraws = [](SSEED tFrom, const SSEED& tNow)
    {
        for (int32_t n = 0; n < 100; ++n)
        {
            if (tFrom.dwLow == tNow.dwLow && tFrom.dwHigh == tNow.dwHigh)
            {
                return n;
            }
            SeedNextRandom(&tFrom);
        }
        return -1;
    };
    EXPECT_EQ(sDraws(tMissileSeed, hMissile->tSeed), 1);
    EXPECT_EQ(sDraws(tOwnerSeed, m_hHero->tSeed), 0);
    // All aims are measured from the hero, so the children can be compared with the missile's own
    // target.
    const Point tCentre = Aim(hMissile, m_hHero);
    for (HUNIT hChild : vMade)
    {
        EXPECT_EQ(UnitGetClass(hChild), kChild);
        EXPECT_EQ(SUnitGetOwner(m_ptGame, hChild), m_hHero);
        const Point tAim = Aim(hChild, m_hHero);
        EXPECT_LE(std::abs(tAim.first - tCentre.first), 3);
        EXPECT_LE(std::abs(tAim.second - tCentre.second), 3);
    }
    MissileFreeAll(m_ptGame);

    katest::ScopedRow<SSKILLSTATS> tSkill(const_cast<SSKILLSTATS*>(DataTablesGetSkillStats(0)));
    constexpr int32_t kState = 112;
    tSkill->nAuraState = kState;
    // Compiles the formula 40 into the row, which makes the aura last 40 frames.
    sDataTablesSkillsFormula("40", &tSkill->nAuraLenCalc, 0);
    HUNIT hAlly = Monster();
    SUnitSetAlignment(hAlly, ALIGNMENT_GOOD, 0);
    HUNIT hFoe = Foe();
    HUNIT hAura = Fire();
    ASSERT_NE(hAura, nullptr);
    // The foe and the ally get the same answer of 0, so only the state list shows who was
    // affected.
    EXPECT_EQ(MissModeCallHitFunc(m_ptGame, hAura, hFoe, 18), 0);
    EXPECT_EQ(StatsGetListByState(hFoe, kState), nullptr);
    EXPECT_EQ(MissModeCallHitFunc(m_ptGame, hAura, hAlly, 18), 0);
    SSTATLIST* ptList = StatsGetListByState(hAlly, kState);
    ASSERT_NE(ptList, nullptr);
    EXPECT_NE(StatsGetState(hAlly, kState), 0);
    EXPECT_EQ(StatsGetListExpireFrame(ptList), static_cast<int32_t>(m_ptGame->dwFrame) + 40);
}

// The healing cloud: its owner (never the missile) consumes a corpse around
// it at the missile's level, by chance while the cloud lasts and for certain
// on its last frame.
TEST_F(MissTableTest, TheHealingCloudFeedsItsOwnerOnACorpse)
{
    // Compiles a formula and returns its position in the table. The start value of -1 means no
    // formula, as elsewhere in the skill rows.
    const auto sFormula = [](const char* szText)
    {
        int32_t nPosition = -1;
        sDataTablesSkillsFormula(szText, &nPosition, 0);
        return nPosition;
    };
    katest::ScopedRow<SSKILLSTATS> tSkill(
        const_cast<SSKILLSTATS*>(DataTablesGetSkillStats(SKILL_SALVING_LAMP)));
    tSkill->nCalc[0] = sFormula("0"); // no chance: only the last frame consumes
    // The life gained per corpse, in whole points.
    tSkill->nCalc[1] = sFormula("3");
    tSkill->nCalc[2] = sFormula("0");
    katest::ScopedRow<SMONSTERSTATS2> tDisplay(
        const_cast<SMONSTERSTATS2*>(DataTablesGetMonStats2ByClass(MONSTER_THRALL)));
    // The monster class must allow its corpse to be used, or the cloud would find nothing to
    // consume even on its last frame.
    tDisplay->dwFlags |= 1u << MONSTATS2FLAG_CORPSESEL;
    m_tParent->nSrvDoFunc = 19;
    // Life is stored in 256ths of a point. Starting at 50 of 100 leaves room for the healing to
    // show.
    StatsSetUnitStat(m_hHero, STAT_MAX_LIFE, 100 * 256, 0);
    StatsSetUnitStat(m_hHero, STAT_LIFE, 50 * 256, 0);
    HUNIT hMissile = Fire(kParent, 10, 0, 3);
    ASSERT_NE(hMissile, nullptr);
    HUNIT hCorpse = Monster();
    UnitSetMode(hCorpse, MONMODE_DEAD);
    // Puts the cloud exactly on the corpse, so the search around it does not depend on where the
    // two were made.
    PathPlaceUnit(hMissile->hPath, hMissile, UnitGetRoom(hCorpse), UnitGetPosX(hCorpse),
                  UnitGetPosY(hCorpse));
    // Stops at 2, because on frame 1 the corpse is consumed whatever the chance.
    for (int32_t nFrame = 24; nFrame >= 2; --nFrame)
    {
        MissileSetCurrentFrame(hMissile, nFrame);
        Do(hMissile);
    }
    EXPECT_EQ(StatsGetState(hCorpse, STATE_CONSUMED), 0);
    EXPECT_EQ(StatsGetUnitStat(m_hHero, STAT_LIFE, 0), 50 * 256);
    MissileSetCurrentFrame(hMissile, 1);
    Do(hMissile);
    EXPECT_NE(StatsGetState(hCorpse, STATE_CONSUMED), 0);
    // The 50 points have become 53, which shows that the healing reached the hero who owns the
    // cloud.
    EXPECT_EQ(StatsGetUnitStat(m_hHero, STAT_LIFE, 0), 53 * 256);
    MissileFreeAll(m_ptGame);
}

} // namespace

} // namespace MissTableTestLocal
