// Unit modes and animation over the bundled tables: setting the same mode,
// the run list, object and item frames, frame events of skipped frames and
// frame loops that cannot end, and the rate rules of each kind of mode.
#include <gtest/gtest.h>

#include <string>

#include "KaCommon/DATATBLS/AnimData.h"
#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsRequirements.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "support/KaWorld.h"
#include "support/UnitRulesFixture.h"

namespace
{

// Puts units into modes, steps their animations and compares the frames, rates, velocities and
// stat lists that result. Frames and lengths are fixed-point numbers with 256 to a frame, so 5 *
// 256 is frame 5 and a rate of 512 moves two frames a step. Tests go through UnitSetMode when the
// change of mode itself matters, and write nMode directly when they want just the animation set-up
// or the rate rules of that mode. Warrior supplies a player with a path, which the velocity checks
// need.
constexpr int32_t kObjectClass = 1;

class UnitModeTest : public katest::UnitRulesTest
{
protected:
    HUNIT Warrior()
    {
        HUNIT hUnit = SkillUnit(UNIT_PLAYER, CHARCLASS_WARRIOR);
        // The path belongs to no room; the tests here use it for its velocity, not for its
        // position.
        katest::GivePath(hUnit, nullptr, 10, 10);
        return hUnit;
    }
};

TEST_F(UnitModeTest, SettingTheSameMode)
{
    HUNIT hPlayer = Warrior();
    hPlayer->nMode = PMODE_NEUTRAL;
    hPlayer->nAnimFrame = 5 * 256;
    // The call reports no change, yet a player is still marked for an update. A monster in the
    // same situation, below, is not.
    EXPECT_FALSE(UnitSetMode(hPlayer, PMODE_NEUTRAL));
    EXPECT_TRUE(hPlayer->dwFlags & UNITFLAG_SENDUPDATE);
    EXPECT_EQ(hPlayer->nAnimFrame, 5 * 256); // not restarted
    HUNIT hMonster = Unit(UNIT_MONSTER, MONSTER_KESTREL);
    hMonster->nMode = MONMODE_NEUTRAL;
    EXPECT_FALSE(UnitSetMode(hMonster, MONMODE_NEUTRAL));
    EXPECT_FALSE(hMonster->dwFlags & UNITFLAG_SENDUPDATE);
    // A missing unit and a tile are both turned down with false.
    EXPECT_FALSE(UnitSetMode(nullptr, PMODE_WALK));
    EXPECT_FALSE(UnitSetMode(Unit(UNIT_TILE, 0), PMODE_WALK));
}

TEST_F(UnitModeTest, RunningAddsAModeBoundVelocityList)
{
    const SCHARSTATS& tClass = sgtDataTables.ptCharStats[CHARCLASS_WARRIOR];
    // The walk velocity is the divisor of the expected bonus, so zero has to be ruled out first.
    ASSERT_NE(tClass.nWalkVelocity, 0);
    HUNIT hPlayer = Warrior();
    EXPECT_TRUE(UnitSetMode(hPlayer, PMODE_RUN));
    SSTATLIST* ptList = StatsGetListByFlags(hPlayer, STATLIST_TEMPORARY);
    ASSERT_NE(ptList, nullptr);
    // The list holds the gain of running over walking in percent. With a walk velocity of 6 and a
    // run velocity of 9, for example, 900 / 6 - 100 gives 50.
    EXPECT_EQ(StatsGetListStat(ptList, STAT_VELOCITY_PERCENT, 0),
              tClass.nRunVelocity * 100 / tClass.nWalkVelocity - 100);
    // Leaving the run mode must take its list away, or the walking player would keep the speed of
    // a run.
    EXPECT_TRUE(UnitSetMode(hPlayer, PMODE_WALK));
    EXPECT_EQ(StatsGetListByFlags(hPlayer, STATLIST_TEMPORARY), nullptr);
}

TEST_F(UnitModeTest, ObjectAndItemFrames)
{
    auto* ptRow = const_cast<SOBJECTDATA*>(DataTablesGetObjectData(kObjectClass));
    ASSERT_NE(ptRow, nullptr);
    katest::ScopedRow tRow(ptRow);
    // The row's arrays are indexed by mode, and entry 1 serves the operating mode set below.
    tRow->nFrameDelta[1] = 64;
    tRow->nFrameCnt[1] = 6 * 256;
    tRow->nStart[1] = 2;
    tRow->nSync = 0;
    HUNIT hObject = Unit(UNIT_OBJECT, kObjectClass);
    hObject->nMode = OBJECTMODE_OPERATING;
    ASSERT_TRUE(UnitInitModeAnimation(hObject));
    // Without nSync the rate may differ a little from the row's 64, from 60 up to 67. With nSync
    // set, further down, it is exactly 64.
    EXPECT_GE(hObject->nAnimRate, 60);
    EXPECT_LT(hObject->nAnimRate, 68);
    EXPECT_EQ(hObject->nAnimFrame, 2 * 256);
    int32_t nFrame = 0;
    int32_t nLength = 0;
    UnitGetAnimFrameAndLength(hObject, &nFrame, &nLength);
    // This accessor gives whole frames: 2 * 256 is reported as 2 and the length 6 * 256 as 6.
    EXPECT_EQ(nFrame, 2);
    EXPECT_EQ(nLength, 6);
    tRow->nSync = 1;
    UnitInitModeAnimation(hObject);
    EXPECT_EQ(hObject->nAnimRate, 64);
    // The count of modes is one past the last valid mode, so it must trip the assertion.
    hObject->nMode = NUM_OBJECTMODES;
    EXPECT_DEATH(UnitInitModeAnimation(hObject), "nNewMode < NUM_OBJECTMODES");

    HUNIT hItem = Item("ssd");
    hItem->nMode = ITEM_MODE_DROPPING; // dropping: 17 frames at one frame a game frame
    UnitInitModeAnimation(hItem);
    EXPECT_EQ(hItem->nAnimRate, 256);
    EXPECT_EQ(hItem->nAnimLength, 17 * 256);
    hItem->nMode = ITEM_MODE_ONGROUND; // on the ground: the last frame, standing still
    UnitInitModeAnimation(hItem);
    EXPECT_EQ(hItem->nAnimRate, 0);
    // The last of 17 frames has index 16, and with a rate of 0 the advance below leaves it there.
    EXPECT_EQ(hItem->nAnimFrame, 16 * 256);
    UnitAdvanceAnimFrame(hItem);
    EXPECT_EQ(hItem->nAnimFrame, 16 * 256);
}

TEST_F(UnitModeTest, EventsOfSkippedFramesAndLoopsThatCannotEnd)
{
    SANIMDATA tAnim{};
    tAnim.nFrameEvent[3] = 1;
    tAnim.nFrameEvent[9] = 2;
    tAnim.nFrameEvent[11] = 7; // not an event code
    HUNIT hUnit = Unit(UNIT_MONSTER, MONSTER_KESTREL);
    hUnit->ptAnimData = &tAnim;
    hUnit->nAnimLength = 10 * 256;
    hUnit->nAnimFrame = 2 * 256;
    // A rate of 512 takes frame 2 to frame 4 in one step, so the event on frame 3 is reported
    // although the animation never stops on it.
    hUnit->nAnimRate = 512;
    UnitAdvanceAnimFrame(hUnit); // frames 3 and 4: frame 3's event
    EXPECT_EQ(hUnit->bFrameEvent, 1);
    EXPECT_EQ(hUnit->nAnimFrame, 4 * 256);
    // 8 * 256 + 512 equals the length of 10 * 256, so the frame wraps to 0; the event on frame 9
    // must not get lost on the way.
    hUnit->nAnimFrame = 8 * 256;
    UnitAdvanceAnimFrame(hUnit); // frames 9 and, wrapped, 0
    EXPECT_EQ(hUnit->bFrameEvent, 2);
    EXPECT_EQ(hUnit->nAnimFrame, 0);
    // The plain lookup hands back whatever the record holds, even 7, and gives 0 for index 144.
    EXPECT_EQ(UnitGetFrameEvent(hUnit, 11), 7);
    EXPECT_EQ(UnitGetFrameEvent(hUnit, 144), 0);
    // The setter, unlike the lookup, ignores the 7, so the 2 from the step before remains.
    UnitSetFrameEventFromAnimData(hUnit, 11);
    EXPECT_EQ(hUnit->bFrameEvent, 2);
    // Without a record the frame moves on and no event is reported.
    hUnit->ptAnimData = nullptr;
    hUnit->nAnimFrame = 2 * 256;
    UnitAdvanceAnimFrame(hUnit);
    EXPECT_EQ(hUnit->bFrameEvent, 0);
    EXPECT_EQ(hUnit->nAnimFrame, 4 * 256);
    // An animation of no frames ends at once instead of looping forever.
    hUnit->ptAnimData = &tAnim;
    hUnit->nAnimLength = 0;
    UnitAdvanceAnimFrame(hUnit);
    EXPECT_EQ(hUnit->nAnimFrame, 0);
    EXPECT_TRUE(UnitIsAnimFinished(hUnit));
    // A player's attack restarts at its start frame (one frame in for a
    // ranger without a weapon); an animation no longer than that restarts at 0.
    HUNIT hPlayer = SkillUnit(UNIT_PLAYER, CHARCLASS_RANGER);
    hPlayer->nMode = PMODE_ATTACK1;
    ASSERT_EQ(UnitGetWeaponModeVariant(hPlayer), 1);
    hPlayer->ptAnimData = &tAnim;
    // The start frame, 1 * 256, equals the length. Restarting there would be at the end again, so
    // the frame has to fall back to 0 first. The rate of 300 passes the end in a single step.
    hPlayer->nAnimLength = 256;
    hPlayer->nAnimRate = 300;
    UnitAdvanceAnimFrame(hPlayer);
    EXPECT_LT(hPlayer->nAnimFrame, 256);
}

TEST_F(UnitModeTest, RateRulesByMode)
{
    // The bundled animation data runs every warrior animation at 256.
    const struct
    {
        const char* szName;
        int32_t nMode;
        int32_t nStat;
        int32_t nValue;
        int32_t nState;
        // The expected rates use integer division, as in 256 * 74 / 100 = 189. The cast, recovery
        // and attack speed bonuses fit 120 * n / (120 + n): a stat of 40 gives 4800 / 160 = 30,
        // hence 130 %, and 120 gives 60. Recovery starts from 50 %, so 30 gives 50 + 24 = 74.
        int32_t nRate;
        int32_t nVelocity; // -1: not changed
    } kCases[] = {
        {"cast", PMODE_CAST, STAT_CAST_RATE_PERCENT, 120, 0, 256 * 160 / 100, -1},
        {"cast at most 175 %", PMODE_CAST, STAT_CAST_RATE_PERCENT, 1000, 0, 256 * 175 / 100, -1},
        {"block", PMODE_BLOCK, STAT_BLOCK_RATE_PERCENT, 0, 0, 128, -1},
        {"block in the bulwark state", PMODE_BLOCK, STAT_BLOCK_RATE_PERCENT, 0, STATE_BULWARK, 256, -1},
        {"get hit", PMODE_GETHIT, STAT_HIT_RECOVERY_PERCENT, 30, 0, 256 * 74 / 100, -1},
        {"knock-back", PMODE_KNOCKBACK, STAT_HIT_RECOVERY_PERCENT, 0, 0, 213, 4096},
        {"walk", PMODE_WALK, STAT_VELOCITY_PERCENT, 100, 0, 213, 6 * 256},
        {"walk faster", PMODE_WALK, STAT_WALK_RUN_SPEED_PERCENT, 150, 0, 213 * 175 / 100,
         6 * 256 * 175 / 100},
        {"walk at least 25 %", PMODE_WALK, STAT_VELOCITY_PERCENT, 0, 0, 213 * 25 / 100, 6 * 256 * 25 / 100},
        {"run", PMODE_RUN, STAT_VELOCITY_PERCENT, 100, 0, 101, 6 * 256},
        {"attack", PMODE_ATTACK1, STAT_ATTACK_RATE, 100, 0, 256, -1},
        {"attack faster", PMODE_ATTACK1, STAT_ATTACK_SPEED_PERCENT, 40, 0, 256 * 130 / 100, -1},
        {"attack at least 15 %", PMODE_ATTACK1, STAT_ATTACK_RATE, 0, 0, 256 * 15 / 100, -1},
        {"death plays as recorded", PMODE_DEATH, STAT_OTHER_ANIM_RATE, 0, 0, 256, -1},
        {"other modes at least 15 %", PMODE_NEUTRAL, STAT_OTHER_ANIM_RATE, 0, 0, 256 * 15 / 100, -1},
        {"other modes", PMODE_NEUTRAL, STAT_OTHER_ANIM_RATE, 100, 0, 256, -1},
    };
    for (const auto& tCase : kCases)
    {
        SCOPED_TRACE(tCase.szName);
        HUNIT hPlayer = Warrior();
        // The velocity of 1 is a marker: cases with nVelocity -1 expect to find it untouched.
        PathSetVelocity(hPlayer->hPath, 1, __FILE__, __LINE__);
        // The base rates count 100 % unless a case says otherwise.
        StatsSetUnitStat(hPlayer, STAT_VELOCITY_PERCENT, 100, 0);
        StatsSetUnitStat(hPlayer, STAT_ATTACK_RATE, 100, 0);
        // The case's own stat is set last, so that a case with a velocity or attack rate of 0
        // replaces the 100 set above.
        StatsSetUnitStat(hPlayer, tCase.nStat, tCase.nValue, 0);
        if (tCase.nState != 0)
        {
            StatsSetState(hPlayer, tCase.nState, 1);
        }
        hPlayer->nMode = tCase.nMode;
        UnitUpdateAnimRateAndVel(hPlayer, __FILE__, __LINE__);
        EXPECT_EQ(hPlayer->nAnimRate, tCase.nRate);
        EXPECT_EQ(PathGetVelocity(hPlayer->hPath), tCase.nVelocity == -1 ? 1 : tCase.nVelocity);
    }
    // Rates are held between 0 and 32767, and the limited value is returned even when there is no
    // unit to store it in.
    EXPECT_EQ(UnitSetAnimRate(nullptr, 40000), 32767);
    EXPECT_EQ(UnitSetAnimRate(nullptr, -5), 0);
}

TEST_F(UnitModeTest, MovingModesAndAnimationAccessors)
{
    HUNIT hPlayer = Warrior();
    for (int32_t nMode : {PMODE_WALK, PMODE_RUN, PMODE_TOWNWALK})
    {
        hPlayer->nMode = nMode;
        EXPECT_TRUE(UnitIsMoving(hPlayer)) << nMode;
    }
    hPlayer->nMode = PMODE_ATTACK1;
    EXPECT_FALSE(UnitIsInMovingMode(hPlayer));
    HUNIT hMonster = Unit(UNIT_MONSTER, MONSTER_KESTREL);
    hMonster->nMode = MONMODE_RUN;
    EXPECT_TRUE(UnitIsInMovingMode(hMonster));
    EXPECT_FALSE(UnitIsInMovingMode(nullptr));
    // A missing unit answers false, but a missile ends the process.
    EXPECT_DEATH(UnitIsInMovingMode(Unit(UNIT_MISSILE, 0)), "UnitGetType \\(hUnit\\) != UNIT_MISSILE");

    EXPECT_EQ(UnitGetCurrentAnimMode(hPlayer), PMODE_ATTACK1);
    UnitSetCurrentAnimMode(hPlayer, PMODE_ATTACK2);
    EXPECT_EQ(hPlayer->nMode, PMODE_ATTACK2);
    hPlayer->nSeqPosition = 0x1234;
    UnitSetAnimFrameBase(hPlayer, 3);
    // The low byte 0x34 is kept and the new base replaces what stood above it: 3 * 256 + 0x34 =
    // 0x334.
    EXPECT_EQ(hPlayer->nSeqPosition, 0x334);
    hPlayer->nAnimFrame = 256;
    hPlayer->nAnimRate = 512;
    hPlayer->nAnimLength = 1024;
    UnitStepAnimFrame(hPlayer);
    EXPECT_EQ(hPlayer->nAnimFrame, 768);
    // 768 + 512 = 1280 passes the length of 1024, and the excess of 256 is carried over instead of
    // restarting at 0.
    UnitStepAnimFrame(hPlayer);
    EXPECT_EQ(hPlayer->nAnimFrame, 256);
    UnitStepAnimFrameLooped(hPlayer, 1, 2);
    EXPECT_EQ(hPlayer->nAnimFrame, 512);
    int32_t nFrame = -1;
    int32_t nLength = -1;
    // The outputs start at -1 to show that both are written even without a unit.
    UnitGetAnimFrameAndLengthRaw(nullptr, &nFrame, &nLength);
    EXPECT_EQ(nFrame, 0);
    EXPECT_EQ(nLength, 0);
    // A player's first attack starts one frame in without a weapon.
    hPlayer->nMode = PMODE_ATTACK1;
    // Class and mode both count: a ranger outside the attack mode gives 0, and so does an
    // attacking warrior.
    EXPECT_EQ(UnitGetWeaponModeVariant(SkillUnit(UNIT_PLAYER, CHARCLASS_RANGER)), 0);
    HUNIT hRanger = SkillUnit(UNIT_PLAYER, CHARCLASS_RANGER);
    hRanger->nMode = PMODE_ATTACK1;
    EXPECT_EQ(UnitGetWeaponModeVariant(hRanger), 1);
    EXPECT_EQ(UnitGetWeaponModeVariant(hPlayer), 0);
}

TEST_F(UnitModeTest, WeaponAttackSpeedFromTheAnimationData)
{
    HUNIT hWarrior = Warrior();
    HUNIT hSword = Item("ssd");
    // The warrior's one-handed swing: 16 frames at 256.
    EXPECT_EQ(ITEMSGetWeaponAttackSpeed(hWarrior, hSword), 16 * 256 / 256);
    StatsSetUnitStat(hSword, STAT_ATTACK_SPEED_PERCENT, 60, 0);
    // 60 % more speed gives a rate of 256 * 160 / 100 = 409, and 4096 / 409 comes to 10 game
    // frames after rounding down.
    EXPECT_EQ(ITEMSGetWeaponAttackSpeed(hWarrior, hSword), 16 * 256 / (256 * 160 / 100));
    // A bonus of -100 % or less counts a frame rate of 1.
    StatsSetUnitStat(hSword, STAT_ATTACK_SPEED_PERCENT, -150, 0);
    // -150 % would make the rate negative; counted as 1 instead, it also keeps the division away
    // from zero.
    EXPECT_EQ(ITEMSGetWeaponAttackSpeed(hWarrior, hSword), 16 * 256);
    // No animation for the class and weapon (a claw, which only the shade wields): 45.
    EXPECT_EQ(ITEMSGetWeaponAttackSpeed(SkillUnit(UNIT_PLAYER, CHARCLASS_RANGER), Item("ktr")),
              ITEMS_DEFAULT_ATTACK_SPEED);
}

} // namespace
