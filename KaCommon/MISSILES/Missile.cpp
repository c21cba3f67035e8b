// The missile data of missile units and its accessors.
#include "KaCommon/MISSILES/Missile.h"

#include <algorithm>
#include <climits>

#include "KaCommon/DATATBLS/Missiles.h"

namespace
{

// The missile data of a missile unit, or null.
SMISSILEDATA* sMissileData(HUNIT hUnit)
{
    // The type is tested before the union is read, because the same storage holds other data for
    // other unit types.
    return hUnit != nullptr && hUnit->eType == UNIT_MISSILE ? hUnit->uTypeData.ptMissileData : nullptr;
}

int16_t sSaturate16(int32_t nValue)
{
    // Out-of-range values stop at the nearest limit, so 40000 becomes 32767 and does not turn
    // negative.
    return static_cast<int16_t>(std::clamp<int32_t>(nValue, INT16_MIN, INT16_MAX));
}

int16_t sLow16(int32_t nValue)
{
    // Keeps the bit pattern instead of limiting the value: 70000 becomes 4464, and 40000 reads
    // back as -25536.
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(nValue)));
}

// A field of the missile data, or the fallback without data.
template <typename T> int32_t sGet(HUNIT hUnit, T SMISSILEDATA::*pField, int32_t nFallback = 0)
{
    const SMISSILEDATA* ptData = sMissileData(hUnit);
    // Everything is returned as int32_t, so this suits the number fields only; pointer fields have
    // getters of their own.
    return ptData != nullptr ? static_cast<int32_t>(ptData->*pField) : nFallback;
}

template <typename T> void sSet(HUNIT hUnit, T SMISSILEDATA::*pField, T nValue)
{
    if (SMISSILEDATA* ptData = sMissileData(hUnit); ptData != nullptr)
    {
        ptData->*pField = nValue;
    }
}

// The missiles row of a missile unit, or null.
const SMISSILESTATS* sMissileRow(HUNIT hUnit)
{
    // Needs only the unit's type and class, so it works before the missile data exists.
    return hUnit != nullptr && hUnit->eType == UNIT_MISSILE ? DataTablesGetMissileStats(hUnit->nClass)
                                                            : nullptr;
}

bool sKeepsLastHit(HUNIT hUnit)
{
    const SMISSILESTATS* ptRow = sMissileRow(hUnit);
    return ptRow != nullptr && (ptRow->dwFlags & MISSILEFLAG_LASTCOLLIDE) != 0;
}

} // namespace

void MissileAllocData(HUNIT hUnit)
{
    // Existing data is kept, so a second call neither leaks the record nor resets it.
    if (hUnit == nullptr || hUnit->eType != UNIT_MISSILE || hUnit->uTypeData.ptMissileData != nullptr)
    {
        return;
    }
    auto* ptData = static_cast<SMISSILEDATA*>(
        PaluAllocPoolMemory(hUnit->hPool, sizeof(SMISSILEDATA), __FILE__, __LINE__));
    // After a failed allocation the missile simply has no data, which the accessors already
    // handle.
    if (ptData == nullptr)
    {
        return;
    }
    *ptData = SMISSILEDATA{};
    // The zero fill would leave 0 here, which could be read as a unit's id.
    ptData->dwLastHitId = MISSILE_NO_UNIT_ID;
    hUnit->uTypeData.ptMissileData = ptData;
}

void MissileFreeData(HUNIT hUnit)
{
    if (SMISSILEDATA* ptData = sMissileData(hUnit); ptData != nullptr)
    {
        // The stream record is reachable only through this data and is not freed here, so
        // MisStreamFree has to run before.
        PaluFreePoolMemory(hUnit->hPool, ptData, __FILE__, __LINE__);
        // Clearing the pointer makes a second call harmless and lets MissileAllocData attach a new
        // record.
        hUnit->uTypeData.ptMissileData = nullptr;
    }
}

uint32_t MissileGetFlags(HUNIT hUnit)
{
    // The trip through int32_t keeps the bits, so a set top flag survives the cast back.
    return static_cast<uint32_t>(sGet(hUnit, &SMISSILEDATA::dwFlags));
}

void MissileSetFlags(HUNIT hUnit, uint32_t dwFlags)
{
    sSet(hUnit, &SMISSILEDATA::dwFlags, dwFlags);
}

int32_t MissileGetSkill(HUNIT hUnit)
{
    return sGet(hUnit, &SMISSILEDATA::nSkill);
}

void MissileSetSkill(HUNIT hUnit, int32_t nSkill)
{
    // Negative skills become 0, which the damage code treats as no skill stored on the missile.
    sSet(hUnit, &SMISSILEDATA::nSkill, static_cast<int16_t>(std::clamp<int32_t>(nSkill, 0, INT16_MAX)));
}

int32_t MissileGetLevel(HUNIT hUnit)
{
    return sGet(hUnit, &SMISSILEDATA::nLevel);
}

void MissileSetLevel(HUNIT hUnit, int32_t nLevel)
{
    sSet(hUnit, &SMISSILEDATA::nLevel, sLow16(nLevel));
}

int32_t MissileGetTotalFrames(HUNIT hUnit)
{
    return sGet(hUnit, &SMISSILEDATA::nTotalFrames);
}

void MissileSetTotalFrames(HUNIT hUnit, int32_t nFrames)
{
    sSet(hUnit, &SMISSILEDATA::nTotalFrames, sSaturate16(nFrames));
}

int32_t MissileGetCurrentFrame(HUNIT hUnit)
{
    return sGet(hUnit, &SMISSILEDATA::nCurrentFrame);
}

void MissileSetCurrentFrame(HUNIT hUnit, int32_t nFrame)
{
    sSet(hUnit, &SMISSILEDATA::nCurrentFrame, sSaturate16(nFrame));
}

HROOM MissileGetOutOfTownRoom(HUNIT hUnit)
{
    const SMISSILEDATA* ptData = sMissileData(hUnit);
    return ptData != nullptr ? ptData->hOutOfTownRoom : nullptr;
}

void MissileSetOutOfTownRoom(HUNIT hUnit, HROOM hRoom)
{
    sSet(hUnit, &SMISSILEDATA::hOutOfTownRoom, hRoom);
}

int32_t MissileGetRemainingFrames(HUNIT hUnit)
{
    // With 50 total frames and frame 12 reached this gives 38; it goes negative once the current
    // frame passes the total, and is 0 without data.
    return MissileGetTotalFrames(hUnit) - MissileGetCurrentFrame(hUnit);
}

int32_t MissileGetActivateFrame(HUNIT hUnit)
{
    return sGet(hUnit, &SMISSILEDATA::nActivateFrame);
}

void MissileSetActivateFrame(HUNIT hUnit, int32_t nFrame)
{
    sSet(hUnit, &SMISSILEDATA::nActivateFrame, sSaturate16(nFrame));
}

int32_t MissileGetExtraA(HUNIT hUnit)
{
    return sGet(hUnit, &SMISSILEDATA::nExtraA, -1);
}

void MissileSetExtraA(HUNIT hUnit, int32_t nValue)
{
    sSet(hUnit, &SMISSILEDATA::nExtraA, sLow16(nValue));
}

int32_t MissileGetExtraB(HUNIT hUnit)
{
    return sGet(hUnit, &SMISSILEDATA::nExtraB);
}

void MissileSetExtraB(HUNIT hUnit, int32_t nValue)
{
    sSet(hUnit, &SMISSILEDATA::nExtraB, sLow16(nValue));
}

int32_t MissileGetParam(HUNIT hUnit)
{
    return sGet(hUnit, &SMISSILEDATA::nParam);
}

void MissileSetParam(HUNIT hUnit, int32_t nValue)
{
    sSet(hUnit, &SMISSILEDATA::nParam, nValue);
}

int32_t MissileGetCounter(HUNIT hUnit)
{
    return sGet(hUnit, &SMISSILEDATA::nCounter);
}

void MissileSetCounter(HUNIT hUnit, int32_t nValue)
{
    sSet(hUnit, &SMISSILEDATA::nCounter, nValue);
}

int32_t MissileGetAnimRate(HUNIT hUnit)
{
    // The rate is a field of the unit itself, yet it is readable and writable only when the
    // missile has data.
    return sMissileData(hUnit) != nullptr ? hUnit->nAnimRate : 0;
}

void MissileSetAnimRate(HUNIT hUnit, int32_t nRate)
{
    if (sMissileData(hUnit) != nullptr)
    {
        hUnit->nAnimRate = sSaturate16(nRate);
    }
}

void MissileSetTargetUnit(HUNIT hUnit, HUNIT hTarget)
{
    SMISSILEDATA* ptData = sMissileData(hUnit);
    if (ptData == nullptr)
    {
        return;
    }
    // The target is kept as type and id, not as a handle, so nothing here dangles if that unit
    // goes away.
    ptData->eTargetType = hTarget != nullptr ? hTarget->eType : 0;
    ptData->dwTargetId = hTarget != nullptr ? hTarget->dwUnitId : MISSILE_NO_UNIT_ID;
}

// Both output pointers are written without a test, so neither may be null.
void MissileGetTargetUnit(HUNIT hUnit, int32_t* peType, uint32_t* pdwId)
{
    const SMISSILEDATA* ptData = sMissileData(hUnit);
    *peType = ptData != nullptr ? ptData->eTargetType : 0;
    *pdwId = ptData != nullptr ? ptData->dwTargetId : MISSILE_NO_UNIT_ID;
}

void MissileRecordHitUnit(HUNIT hUnit, HUNIT hHit)
{
    SMISSILEDATA* ptData = sMissileData(hUnit);
    // Without the row flag nothing is recorded, and MissileWasUnitHit then answers 0 for every
    // unit.
    if (ptData == nullptr || !sKeepsLastHit(hUnit))
    {
        return;
    }
    if (hHit == nullptr)
    {
        ptData->dwLastHitId = MISSILE_NO_UNIT_ID;
        return;
    }
    ptData->eLastHitType = hHit->eType;
    ptData->dwLastHitId = hHit->dwUnitId;
}

BOOL MissileWasUnitHit(HUNIT hUnit, HUNIT hOther)
{
    const SMISSILEDATA* ptData = sMissileData(hUnit);
    if (ptData == nullptr || hOther == nullptr || !sKeepsLastHit(hUnit))
    {
        return 0;
    }
    // Type and id must both match. Only the latest unit is remembered: after hits on one unit and
    // then another, the first no longer counts as hit.
    return ptData->eLastHitType == hOther->eType && ptData->dwLastHitId == hOther->dwUnitId ? 1 : 0;
}

int32_t MissileGetClass(HUNIT hUnit)
{
    return hUnit != nullptr && hUnit->eType == UNIT_MISSILE ? hUnit->nClass : 0;
}

int32_t MissileGetHitClass(HUNIT hUnit)
{
    const SMISSILESTATS* ptRow = sMissileRow(hUnit);
    return ptRow != nullptr ? ptRow->nHitClass : 0;
}

void MissileSetStream(HUNIT hUnit, SMISSTREAM* ptStream)
{
    // Only the pointer is replaced; a record stored before is not freed.
    sSet(hUnit, &SMISSILEDATA::ptStream, ptStream);
}

SMISSTREAM* MissileGetStream(HUNIT hUnit)
{
    const SMISSILEDATA* ptData = sMissileData(hUnit);
    return ptData != nullptr ? ptData->ptStream : nullptr;
}
