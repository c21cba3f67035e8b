#pragma once
// Environment cycles: the day of each act, its cycles and their values, and
// the light (intensity, colour and sun vector) that follows the time.
// Null handles: a null act is a fatal assertion ("ptAct"); an act without
// environment answers 0 or leaves the outputs alone; a null room has level 0.
#include <cstdint>

#include "KaHeaders/KaTypes.h"
#include "Platform/Palu/Palu.h"

constexpr int32_t NUM_CYCLES = 6;

// One act's day, from the game's pool.
struct SENVIRONMENT
{
    int32_t nCycle; // 0..NUM_CYCLES - 1
    int32_t nValue; // the current cycle's value from its table
    int32_t nTime;  // 0 <= nTime < nLength * 360; the angle is nTime / nLength
    int32_t nIntensity;
    uint32_t dwCreateTick;
    uint32_t dwReserved;
    uint8_t bRed;
    uint8_t bGreen;
    uint8_t bBlue;
    float fSunX;
    float fSunY;
    float fSunZ;
    int32_t nLength; // ticks per degree
    int32_t nLengthIndex;
    BOOL bSpecial;
    int32_t nLastAngle;
};

SENVIRONMENT* EnvAlloc(HPALUPOOL hPool);
void EnvFree(HPALUPOOL hPool, SENVIRONMENT* ptEnvironment);
// Advances the act's day by one tick: 1 when the cycle or its value changed or
// the angle moved more than 16 degrees since last reported.
BOOL EnvUpdate(SACT* ptAct, int32_t nAct);
// Advances the day with the light of the room's level: 1 when the value changed.
BOOL EnvUpdateWithRoom(SACT* ptAct, HROOM hRoom);
// The value of the act's current cycle, and the day angle in degrees.
int32_t EnvGetCycleAngle(SACT* ptAct, int32_t* pnAngle);
void EnvGetState(SACT* ptAct, int32_t* pnCycle, int32_t* pnTime, BOOL* pbSpecial);
int32_t EnvGetCycle(SACT* ptAct);
int32_t EnvGetIntensity(SACT* ptAct);
void EnvGetColour(SACT* ptAct, uint8_t* pbRed, uint8_t* pbGreen, uint8_t* pbBlue);
void EnvGetLightVector(SACT* ptAct, float* pfX, float* pfY, float* pfZ, int32_t* pnW);
int32_t EnvGetCycleLength(SACT* ptAct);
uint32_t EnvGetReserved(SACT* ptAct);
void EnvSetCycle(SACT* ptAct, HROOM hRoom, int32_t nIndex, int32_t nTime, BOOL bSpecial);
void EnvNextCycle(SACT* ptAct, HROOM hRoom);
void EnvNextCycleSpeed(SACT* ptAct, HROOM hRoom);
void EnvSetSpecialCycles(SACT* ptAct);
void EnvSetNormalCycles(SACT* ptAct);
