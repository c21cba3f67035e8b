// Traps and hurting objects: the damage evaluation, trap firing by type and
// level, floor traps, burning and explosive objects.
#include <gtest/gtest.h>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/UNITS/UnitObject.h"
#include "KaGame/OBJECTS/ObjectInternal.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "RowEdit.h"
#include "KaGame/UNIT/ServerUnitFixture.h"
#include "support/UnitGame.h"

namespace
{

// Checks how traps and explosive objects pick their effect and whom they hurt, mostly by calling
// the object functions directly instead of letting the game clock run. The fixture gives both
// edited object rows a damage of 100 and places units by offset from one common point, so distance
// alone decides who is in reach. Tests then read the victim's life, the object's mode and
// attribute byte, or its pending events.
constexpr int32_t kTrapClass = 5;
constexpr int32_t kLife = 1000 * 256;

class ObjTrapTest : public katest::ServerUnitFixture
{
protected:
    // The level is a parameter so that the town fixture can run the same setup on level 1.
    explicit ObjTrapTest(int32_t nLevel = 2)
        : ServerUnitFixture(3, 1, nLevel), m_tTrap(kTrapClass), m_tExplosive(OBJECT_BUSH)
    {
        m_tTrap->nDamage = 100;
        m_tExplosive->nDamage = 100;
    }

    // Offsets count from the point 6, 6 inside the first room, so equal offsets mean the same spot
    // and small negative ones stay in the room.
    HUNIT At(int32_t eType, int32_t nClass, int32_t nDx, int32_t nDy)
    {
        const HROOM hRoom = Room(0);
        HUNIT hUnit = SUnitAllocUnit(
            eType, nClass, hRoom->tCoords.nX + 6 + nDx, hRoom->tCoords.nY + 6 + nDy, m_ptGame, hRoom,
            SUNIT_ALLOC_PLACE, eType == UNIT_OBJECT ? OBJECTMODE_NEUTRAL : katest::StandingMode(eType), 0);
        // A failed expectation does not end the function, which is why the unit is tested for null
        // again below.
        EXPECT_NE(hUnit, nullptr);
        // Objects carry no stats (and so count as hostile to players).
        if (hUnit != nullptr && eType != UNIT_OBJECT && hUnit->ptStatList == nullptr)
        {
            StatsAllocUnitList(hUnit, 0, nullptr, nullptr);
        }
        return hUnit;
    }
    HUNIT Victim(int32_t nDx, int32_t nDy, int32_t nLife = kLife)
    {
        HUNIT hPlayer = At(UNIT_PLAYER, 0, nDx, nDy);
        StatsSetUnitStat(hPlayer, STAT_MAX_LIFE, nLife, 0);
        StatsSetUnitStat(hPlayer, STAT_LIFE, nLife, 0);
        return hPlayer;
    }
    // Returned by reference so that a test can set the byte as well as read it.
    static uint8_t& State(HUNIT hObject) { return hObject->uTypeData.ptObjectData->bAttributes; }
    int32_t Life(HUNIT hUnit) { return StatsGetUnitStat(hUnit, STAT_LIFE, 0); }

    RowEdit m_tTrap;
    RowEdit m_tExplosive;
};

class ObjTrapTownTest : public ObjTrapTest
{
protected:
    ObjTrapTownTest() : ObjTrapTest(1) {}
};

TEST_F(ObjTrapTownTest, NoDamageInTown)
{
    HUNIT hTrap = At(UNIT_OBJECT, kTrapClass, 0, 0);
    HUNIT hPlayer = Victim(1, 0);
    for (int32_t nKind = 0; nKind < 5; ++nKind)
    {
        // Hits are a matter of chance, so each kind is tried twenty times; a single miss would
        // prove nothing.
        for (int32_t i = 0; i < 20; ++i)
        {
            ObjEvalTrapDamage(m_ptGame, hTrap, hPlayer, nKind);
        }
    }
    EXPECT_EQ(Life(hPlayer), kLife);
}

// Very high dexterity and defence still leave 65 hits in 100; a huge life
// does not overflow the amount; a "Damage" of 0 never hurts.
TEST_F(ObjTrapTest, HitChanceAmountAndScale)
{
    HUNIT hTrap = At(UNIT_OBJECT, kTrapClass, 0, 0);
    // Life of 2 to the power 30 overflows 32 bits as soon as it is multiplied by 2, so a careless
    // percentage would go wrong here.
    HUNIT hPlayer = Victim(1, 0, 1 << 30);
    StatsSetUnitStat(hPlayer, STAT_DEXTERITY, 5000, 0);
    StatsSetUnitStat(hPlayer, STAT_DEFENSE, 100000, 0);
    int32_t nHits = 0;
    for (int32_t i = 0; i < 100; ++i)
    {
        const int32_t nBefore = Life(hPlayer);
        ObjEvalTrapDamage(m_ptGame, hTrap, hPlayer, 0);
        const int32_t nAfter = Life(hPlayer);
        EXPECT_LE(nAfter, nBefore);
        nHits += nAfter < nBefore;
        // Life is refilled each round so that every try starts from the same amount and a hit
        // always shows.
        StatsSetUnitStat(hPlayer, STAT_LIFE, 1 << 30, 0);
    }
    // The bounds lie 25 either side of the expected 65, wide enough for the spread of 100 random
    // tries.
    EXPECT_GT(nHits, 40);
    EXPECT_LT(nHits, 90);

    // Life below 64 units still costs at least one unit.
    HUNIT hWeak = Victim(0, 1, 40);
    // Stops at the first hit; at 65 hits in 100, twenty misses in a row come up less than once in
    // a billion runs.
    for (int32_t i = 0; i < 20 && Life(hWeak) == 40; ++i)
    {
        ObjEvalTrapDamage(m_ptGame, hTrap, hWeak, 0);
    }
    EXPECT_LT(Life(hWeak), 40);

    m_tTrap->nDamage = 0;
    HUNIT hOther = Victim(-1, 0);
    for (int32_t i = 0; i < 20; ++i)
    {
        ObjEvalTrapDamage(m_ptGame, hTrap, hOther, 0);
    }
    EXPECT_EQ(Life(hOther), kLife);
}

TEST_F(ObjTrapTest, FiringTypeByLevel)
{
    struct Case
    {
        int32_t nType;
        int32_t nLevel;
        int32_t nFired;
    };
    // The pairs sit on the borders: type 1 fires as 2 up to level 39, type 3 as 2 up to 24, and
    // type 8 as 2 from 75 on. Types 5 and 9 come back unchanged.
    const Case tCases[] = {{1, 39, 2}, {1, 40, 1}, {3, 25, 3}, {3, 24, 2}, {3, 40, 3},
                           {4, 39, 2}, {8, 74, 8}, {8, 75, 2}, {5, 1, 5},  {9, 80, 9}};
    for (const Case& tCase : tCases)
    {
        EXPECT_EQ(ObjTrapResolveType(tCase.nType, tCase.nLevel), tCase.nFired)
            << tCase.nType << " " << tCase.nLevel;
    }
}

// A trap whose monster is class 234 does not fire in the first act; another
// trap fires 35 frames after it is armed.
TEST_F(ObjTrapTest, ArmingByTrapMonster)
{
    HUNIT hChest = At(UNIT_OBJECT, kTrapClass, 0, 0);
    SOBJECTPARAM tParam{m_ptGame, hChest, nullptr, nullptr, kTrapClass};
    // The first act's level: its trap monster decides whether type 8 fires.
    const bool bSilent = ObjRgnGetTrapMonsterClass(&tParam) == 234;
    ObjModeTriggerTrap(&tParam, 8);
    EXPECT_EQ(Events(hChest, {4}).empty(), bSilent);
    // The pending event is removed so that the next check sees only what types 10 and 0 arm, which
    // is nothing.
    EventRemoveUnitEvents(m_ptGame, hChest, 4, 0);
    ObjModeTriggerTrap(&tParam, 10);
    ObjModeTriggerTrap(&tParam, 0);
    EXPECT_TRUE(Events(hChest, {4}).empty());
    ObjModeTriggerTrap(&tParam, 1);
    EXPECT_EQ(Events(hChest, {4}),
              (std::vector<katest::UnitEvent>{{4, static_cast<int32_t>(m_ptGame->dwFrame) + 35, 0, 0}}));
}

TEST_F(ObjTrapTest, FloorTrapSpringsOnTheSecondCheck)
{
    // The attribute byte steps 0, 1, 2 and back to 0, one step per check. The first check with a
    // player on the trap only moves it to 1 and costs no life; the next one springs it, and the
    // one after that resets it.
    HUNIT hTrap = At(UNIT_OBJECT, kTrapClass, 0, 0);
    State(hTrap) = 0;
    ObjEventFunc03(m_ptGame, hTrap); // nobody there
    EXPECT_EQ(State(hTrap), 0);
    HUNIT hPlayer = Victim(0, 0);
    ObjEventFunc03(m_ptGame, hTrap);
    EXPECT_EQ(State(hTrap), 1);
    EXPECT_EQ(Life(hPlayer), kLife);
    ObjEventFunc03(m_ptGame, hTrap);
    EXPECT_EQ(State(hTrap), 2);
    EXPECT_EQ(hTrap->nMode, OBJECTMODE_OPERATING);
    ObjEventFunc03(m_ptGame, hTrap);
    EXPECT_EQ(State(hTrap), 0);
    EXPECT_EQ(hTrap->nMode, OBJECTMODE_NEUTRAL);
}

TEST_F(ObjTrapTest, NeighbouringExplosivesGoOffOnce)
{
    HUNIT hFirst = At(UNIT_OBJECT, OBJECT_BUSH, 0, 0);
    HUNIT hSecond = At(UNIT_OBJECT, OBJECT_BUSH, 2, 0);
    HUNIT hFar = At(UNIT_OBJECT, OBJECT_BUSH, 8, 0);
    SOBJECTPARAM tParam{m_ptGame, hFirst, nullptr, nullptr, OBJECT_BUSH};
    // The return value is 0 whether or not the bush goes off, so the modes and events tell the
    // outcome. The bush 2 away goes off too, the one 8 away does not.
    EXPECT_EQ(ObjOperateFunc07(&tParam), 0);
    EXPECT_EQ(hFirst->nMode, OBJECTMODE_OPERATING);
    EXPECT_EQ(hSecond->nMode, OBJECTMODE_OPERATING);
    EXPECT_EQ(hFar->nMode, OBJECTMODE_NEUTRAL);
    EXPECT_EQ(Events(hFirst, {1}).size(), 1u);
    EXPECT_EQ(Events(hSecond, {1}).size(), 1u);
    // Operated again: no longer in mode 0, nothing happens.
    EXPECT_EQ(ObjOperateFunc07(&tParam), 0);
    EXPECT_EQ(Events(hFirst, {1}).size(), 1u);
}

} // namespace
