#pragma once
// Missile streams: a chain of the caller's elements laid along the steps of a
// missile's path, and a hit test over those steps. The rules keep only the
// element handles; the caller's callbacks make, move and drop the elements.
#include <cstdint>

#include "KaCommon/UNITS/Units.h"

struct SMISSTREAM
{
    uint32_t* pdwElements; // one opaque handle of the caller's per entry, or null
    int32_t nCount;        // entries of the array
};

// Kinds of element a create callback is asked for.
enum MISSTREAMKIND : int32_t
{
    MISSTREAM_STEP = 0,    // a step inside a segment
    MISSTREAM_SEGMENT = 1, // the first step of a segment
    MISSTREAM_EXTRA = 2,   // an extra element when the path has fewer steps than segments
};

// Makes or moves the element of one entry; the result replaces the entry.
using PFNMISSTREAMCREATE = uint32_t (*)(void* pContext, uint32_t dwOld, int32_t nX, int32_t nY,
                                        int32_t nRemaining, int32_t eKind, uint8_t nDirection);
// Releases one element (called for empty entries too).
using PFNMISSTREAMFREE = void (*)(uint32_t dwElement);
// Told of a unit found on a step.
using PFNMISSTREAMHIT = void (*)(HUNIT hMissile, HUNIT hHit);

// The missile's stream, made from the unit's pool (the general heap for a
// null unit) and stored in its missile data when it has none.
SMISSTREAM* MisStreamAlloc(HUNIT hMissile);
// Frees the stream's array and record and clears the missile's stream field;
// the elements themselves are not released.
void MisStreamFree(HUNIT hMissile);
// Tests every step of the recomputed path and reports each unit found on a
// step whose collision bits meet the mask.
void MisStreamHitTest(HUNIT hMissile, uint32_t dwMask, int32_t nSize, PFNMISSTREAMHIT pfnHit);
// Lays the elements along the recomputed path: a segment of nSegmentLength
// starts every steps-per-segment steps. Answers the array size (the step
// count for paths of fewer than 2 steps). The create callback gets pContext
// for every kind. A segment length of 0 or below, or a total below one
// segment, is refused with a warning and answers 0.
int32_t MisStreamUpdate(void* pContext, HUNIT hMissile, int32_t nTotalLength, int32_t nSegmentLength,
                        PFNMISSTREAMCREATE pfnCreate, PFNMISSTREAMFREE pfnFree);
