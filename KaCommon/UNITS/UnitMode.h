#pragma once
// Unit modes and animation: the mode change, the set-up of a mode's
// animation (start frame, length, rate, skill sequences, the run velocity
// bonus), the rate and velocity rules with their stat bonuses, the per-frame
// advance with its frame events, and the small animation accessors. Frame
// values count 1/256 frames.
#include <cstdint>

#include "KaCommon/DATATBLS/Objects.h"
#include "KaCommon/UNITS/Units.h"

// Objects have this many modes (the name the mode assertion uses).
constexpr int32_t NUM_OBJECTMODES = NUM_OBJECT_MODES;
// Frame events lie in frames 0 to this - 1 of an animation.
constexpr int32_t UNIT_MAX_EVENT_FRAMES = 144;

// FALSE for a null unit, a warp tile and the mode it is in already.
BOOL UnitSetMode(HUNIT hUnit, int32_t nMode);
BOOL UnitInitModeAnimation(HUNIT hUnit);
// An item lying still (its last frame) or falling (played from the first).
void UnitInitItemAnimation(HUNIT hUnit, int32_t nMode);
const SANIMDATA* UnitSetAnimData(HUNIT hUnit, int32_t eType, int32_t nClass, int32_t nMode);
void UnitUpdateAnimRateAndVel(HUNIT hUnit, const char* szFile, int32_t nLine);
// Stores the rate clamped to 0..32767 and answers it.
int32_t UnitSetAnimRate(HUNIT hUnit, int32_t nRate);
int32_t UnitGetCurrentAnimMode(HUNIT hUnit);
void UnitSetCurrentAnimMode(HUNIT hUnit, int32_t nMode);
void UnitStartSequence(HUNIT hUnit);
void UnitSetAnimFrameBase(HUNIT hUnit, int32_t nFrame);
// One game frame of animation, recording the frame event of the frames passed.
void UnitAdvanceAnimFrame(HUNIT hUnit);
void UnitStepAnimFrame(HUNIT hUnit);
void UnitStepAnimFrameLooped(HUNIT hUnit, int32_t nFirst, int32_t nLast);
BOOL UnitIsAnimFinished(HUNIT hUnit);
// Whole frames.
void UnitGetAnimFrameAndLength(HUNIT hUnit, int32_t* pnFrame, int32_t* pnLength);
// 1/256 frames.
void UnitGetAnimFrameAndLengthRaw(HUNIT hUnit, int32_t* pnFrame, int32_t* pnLength);
void UnitSetFrameEventFromAnimData(HUNIT hUnit, int32_t nFrame);
int32_t UnitGetFrameEvent(HUNIT hUnit, int32_t nFrame);
// The start frame of a player's attack by its weapon class and character class.
int32_t UnitGetWeaponModeVariant(HUNIT hUnit);
BOOL UnitIsInMovingMode(HUNIT hUnit);
BOOL UnitIsMoving(HUNIT hUnit);
