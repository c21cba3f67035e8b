// Missile streams.
#include "KaCommon/MISSILES/MisStream.h"

#include <algorithm>
#include <cstddef>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/MISSILES/Missile.h"
#include "KaCommon/PATH/Path.h"

namespace
{

// Recomputes a missile's path and walks its steps, either to place a chain of caller-owned
// elements along them or to report units standing on them. MisStreamAlloc must attach a stream
// record to the missile before MisStreamUpdate can run, while MisStreamHitTest needs only the
// path. The update keeps the handles in an array that grows and is not shrunk, and MisStreamFree
// gives back array and record. Memory comes from the missile's pool, or from a null pool for a
// null unit.
HPALUPOOL sPoolOf(HUNIT hUnit)
{
    return hUnit != nullptr ? hUnit->hPool : nullptr;
}

// The missile's path recomputed as a stream sees it; its steps and their count.
int32_t sMisStreamSteps(HUNIT hMissile, SPATHPOINT** pptSteps)
{
    *pptSteps = nullptr;
    // A missing missile or path gives 0 steps, so the callers' loops do not run and the null step
    // pointer is not read.
    const HPATH hPath = hMissile != nullptr ? hMissile->hPath : nullptr;
    if (hPath == nullptr)
    {
        return 0;
    }
    // The type is set before the update that is to use it, and nothing here puts the former type
    // back.
    PathSetType(hPath, PATH_TYPE_IDASTAR2);
    PathUpdate(hPath, hMissile, 0);
    return PathGetSteps(hPath, pptSteps);
}

void sAssertCode(const void* pfnCode, const char* szName)
{
    // IsBadCodePtr also reports a null pointer, so a forgotten callback is named in the assertion
    // before it is called.
    if (IsBadCodePtr(pfnCode))
    {
        PaluAssertFail(szName, "MisStream", __LINE__);
    }
}

BOOL sAcceptAnyUnit(HUNIT, void*)
{
    return 1;
}

// Makes the array hold at least nNeeded entries; new entries are empty.
void sMisStreamReserve(HUNIT hMissile, SMISSTREAM* ptStream, int32_t nNeeded)
{
    // The array only grows: after a shorter path nCount stays at the larger size, and
    // MisStreamUpdate clears the entries left over.
    if (ptStream->nCount >= nNeeded)
    {
        return;
    }
    // The block may move here, so an element pointer read before this call must not be used after
    // it.
    ptStream->pdwElements = static_cast<uint32_t*>(
        PaluReallocPoolMemory(sPoolOf(hMissile), ptStream->pdwElements,
                              sizeof(uint32_t) * static_cast<size_t>(nNeeded), __FILE__, __LINE__));
    PALU_ASSERT(ptStream->pdwElements);
    ptStream->nCount = nNeeded;
}

} // namespace

SMISSTREAM* MisStreamAlloc(HUNIT hMissile)
{
    SMISSTREAM* ptStream = MissileGetStream(hMissile);
    // A repeated call hands back the record already attached, with its elements intact.
    if (ptStream != nullptr)
    {
        return ptStream;
    }
    ptStream = static_cast<SMISSTREAM*>(
        PaluAllocPoolMemory(sPoolOf(hMissile), sizeof(SMISSTREAM), __FILE__, __LINE__));
    PALU_ASSERT(ptStream);
    *ptStream = SMISSTREAM{};
    // The setter does nothing without missile data, so MissileAllocData has to run before this.
    MissileSetStream(hMissile, ptStream);
    return ptStream;
}

void MisStreamFree(HUNIT hMissile)
{
    SMISSTREAM* ptStream = MissileGetStream(hMissile);
    if (ptStream == nullptr)
    {
        return;
    }
    const HPALUPOOL hPool = sPoolOf(hMissile);
    // The array goes first because its address is stored in the record freed next.
    if (ptStream->pdwElements != nullptr)
    {
        PaluFreePoolMemory(hPool, ptStream->pdwElements, __FILE__, __LINE__);
    }
    PaluFreePoolMemory(hPool, ptStream, __FILE__, __LINE__);
    // The missile must not name the freed record.
    MissileSetStream(hMissile, nullptr);
}

void MisStreamHitTest(HUNIT hMissile, uint32_t dwMask, int32_t nSize, PFNMISSTREAMHIT pfnHit)
{
    SPATHPOINT* ptSteps = nullptr;
    const int32_t nSteps = sMisStreamSteps(hMissile, &ptSteps);
    const HROOM hRoom = UnitGetRoom(hMissile);
    // No earlier hit is remembered, so a unit found on two steps is reported twice.
    for (int32_t nStep = 0; nStep < nSteps; ++nStep)
    {
        const int32_t nX = ptSteps[nStep].wX;
        const int32_t nY = ptSteps[nStep].wY;
        // The mask only decides whether the step is searched; the search below does not get it and
        // may yield no unit.
        if (CollisionCheckMaskWithSize(hRoom, nX, nY, nSize, dwMask) == 0)
        {
            continue;
        }
        const HUNIT hHit = UnitFindAtPosition(hRoom, nX, nY, &sAcceptAnyUnit, nullptr, nSize);
        if (hHit != nullptr)
        {
            sAssertCode(reinterpret_cast<const void*>(pfnHit), "pfnHit");
            pfnHit(hMissile, hHit);
        }
    }
}

int32_t MisStreamUpdate(void* pContext, HUNIT hMissile, int32_t nTotalLength, int32_t nSegmentLength,
                        PFNMISSTREAMCREATE pfnCreate, PFNMISSTREAMFREE pfnFree)
{
    SPATHPOINT* ptSteps = nullptr;
    const int32_t nSteps = sMisStreamSteps(hMissile, &ptSteps);
    // An entry needs a following step for its direction; with fewer than two steps the stream is
    // left as it was.
    if (nSteps <= 1)
    {
        return nSteps;
    }
    SMISSTREAM* ptStream = MissileGetStream(hMissile);
    PALU_ASSERT(ptStream);
    // Without a whole segment there is nothing to divide the steps by.
    if (nSegmentLength <= 0 || nTotalLength < nSegmentLength)
    {
        PaluAssertWarn("nSegmentLength > 0 && nTotalLength >= nSegmentLength", __FILE__, __LINE__);
        return 0;
    }
    // At least 1 here, and nSegments is at least 1 after the check above, so both divisions below
    // are defined.
    const int32_t nEntries = nSteps - 1;
    const int32_t nSegments = nTotalLength / nSegmentLength;
    sMisStreamReserve(hMissile, ptStream, std::max(nEntries, nSegments));
    const bool bFewerSteps = nEntries < nSegments;
    // With 9 steps, total 40 and segment length 10 there are 8 entries, 4 segments and 2 steps per
    // segment: entries 0 and 1 are plain steps, and segments start at entries 2, 4 and 6.
    const int32_t nStepsPerSegment = nEntries / nSegments;
    const int32_t nExtraQuarters = bFewerSteps ? 4 * (nSegments - nEntries) / nEntries : 0;
    sAssertCode(reinterpret_cast<const void*>(pfnCreate), "pfnCreate");

    // Read only after the reserve, which may have moved the array.
    uint32_t* pdwElements = ptStream->pdwElements;
    int32_t nRemaining = nTotalLength;
    int32_t nRun = 0;
    int32_t nPhase = 4;
    for (int32_t nEntry = 0; nEntry < nEntries; ++nEntry)
    {
        const int32_t nX = ptSteps[nEntry].wX;
        const int32_t nY = ptSteps[nEntry].wY;
        const auto nDirection = static_cast<uint8_t>(
            PathComputeDirection(ptSteps[nEntry + 1].wX, ptSteps[nEntry + 1].wY, nX, nY));
        uint32_t& dwElement = pdwElements[nEntry];
        if (nRun < nStepsPerSegment)
        {
            ++nRun;
            dwElement = pfnCreate(pContext, dwElement, nX, nY, nRemaining, MISSTREAM_STEP, nDirection);
            continue;
        }
        // The entry's current handle goes in and the result replaces it, so each extra call below
        // receives what the call before it returned.
        dwElement = pfnCreate(pContext, dwElement, nX, nY, nRemaining, MISSTREAM_SEGMENT, nDirection);
        nRemaining -= nSegmentLength;
        nRun = 1;
        if (!bFewerSteps)
        {
            continue;
        }
        // With 4 entries and 10 segments nExtraQuarters is 4 * 6 / 4 = 6; nPhase runs 4, 3, 2, 1
        // and the entries get 1, 1, 1 and 2 extra calls.
        const int32_t nExtra = nExtraQuarters / 4 + (nPhase < nExtraQuarters % 4 ? 1 : 0);
        if (--nPhase == 0)
        {
            nPhase = 4;
        }
        for (int32_t nCall = 0; nCall < nExtra; ++nCall)
        {
            dwElement = pfnCreate(pContext, dwElement, nX, nY, nRemaining, MISSTREAM_EXTRA, nDirection);
            nRemaining -= nSegmentLength;
        }
    }
    for (int32_t nEntry = nEntries; nEntry < ptStream->nCount; ++nEntry)
    {
        if (pfnFree != nullptr)
        {
            pfnFree(pdwElements[nEntry]);
        }
        // Cleared even without a free callback, so a later, longer path starts these entries from
        // 0.
        pdwElements[nEntry] = 0;
    }
    return ptStream->nCount;
}
