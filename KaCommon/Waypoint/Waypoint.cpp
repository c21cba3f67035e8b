// The waypoint history: eight little-endian words from the owner's pool, the
// field address table, and the levels' waypoint numbers.
#include "KaCommon/Waypoint/Waypoint.h"

#include <array>

#include "KaCommon/DATATBLS/Levels.h"

namespace
{

// Seven of the eight history words hold fields, so 7 * 16 = 112 is all that fits; field 112 would
// fall in word 8, past the end of the record.
constexpr int BITS_PER_WORD = 16;

// Where a field lives: its word and its bit mask.
struct SWAYPOINTADDRESS
{
    uint16_t wWord;
    uint16_t wMask;
};

constexpr std::array<SWAYPOINTADDRESS, MAX_WAYPOINT_FIELDS> sBuildAddresses()
{
    std::array<SWAYPOINTADDRESS, MAX_WAYPOINT_FIELDS> atAddresses{};
    for (int nField = 0; nField < MAX_WAYPOINT_FIELDS; ++nField)
    {
        // Word 0 is the marker, so the fields start in word 1. Field 20 gives word 1 + 20 / 16 = 2
        // and mask 1 << 4 = 0x10.
        atAddresses[nField] = {static_cast<uint16_t>(1 + nField / BITS_PER_WORD),
                               static_cast<uint16_t>(1u << (nField % BITS_PER_WORD))};
    }
    return atAddresses;
}

constexpr std::array<SWAYPOINTADDRESS, MAX_WAYPOINT_FIELDS> sgNumAddress = sBuildAddresses();
static_assert(sgNumAddress.size() == MAX_WAYPOINT_FIELDS);
// Pins the two ends of the layout at compile time: field 16 opens the second field word, and field
// 111 is the top bit of the last one.
static_assert(sgNumAddress[16].wWord == 2 && sgNumAddress[111].wMask == 0x8000);

bool sWaypointIsKnownMarker(uint16_t wMarker)
{
    return wMarker == WAYPOINT_MARKER_CURRENT || wMarker == WAYPOINT_MARKER_EMPTY ||
           wMarker == WAYPOINT_MARKER_OLD;
}

// The history in memory always holds a known marker: loading refuses others.
void sWaypointUpgradeMarker(SWAYPOINTHISTORY* pHistory)
{
    PALU_ASSERT(pHistory);
    const uint16_t wMarker = pHistory->pHistory[0];
    if (wMarker == WAYPOINT_MARKER_CURRENT)
    {
        return;
    }
    if (!sWaypointIsKnownMarker(wMarker))
    {
        PaluAssertFail("pHistory[0] == 0 || pHistory[0] == 0x101", __FILE__, __LINE__);
    }
    // Only the marker is rewritten here; the field words keep their bits, unlike in WaypointLoad,
    // which zeroes the record for an older form.
    pHistory->pHistory[0] = WAYPOINT_MARKER_CURRENT;
}

// Both WaypointTest and WaypointSet come through here, so the null and range checks stand before
// every use of the address table.
const SWAYPOINTADDRESS& sWaypointAddress(const SWAYPOINTHISTORY* pHistory, uint16_t wField)
{
    if (pHistory == nullptr)
    {
        PaluAssertFail("pHistory != NULL", __FILE__, __LINE__);
    }
    if (wField >= MAX_WAYPOINT_FIELDS)
    {
        PaluAssertFail("wField < MAX_WAYPOINT_FIELDS", __FILE__, __LINE__);
    }
    return sgNumAddress[wField];
}

// Built byte by byte, so the source needs no alignment and the machine's byte order does not
// matter: the bytes 02 01 read as 0x0102.
uint16_t sReadWord(const uint8_t* pBytes, int nWord)
{
    return static_cast<uint16_t>(pBytes[2 * nWord] | (pBytes[2 * nWord + 1] << 8));
}

} // namespace

SWAYPOINTHISTORY* WaypointAlloc(HPALUPOOL hPool)
{
    auto* pHistory = static_cast<SWAYPOINTHISTORY*>(
        PaluAllocPoolMemory(hPool, sizeof(SWAYPOINTHISTORY), __FILE__, __LINE__));
    PALU_ASSERT(pHistory);
    *pHistory = SWAYPOINTHISTORY{};
    // The zeroed record would carry the empty marker, so the current one is written explicitly.
    pHistory->pHistory[0] = WAYPOINT_MARKER_CURRENT;
    WaypointSet(pHistory, 0);
    return pHistory;
}

void WaypointFree(HPALUPOOL hPool, SWAYPOINTHISTORY* pHistory)
{
    if (pHistory == nullptr)
    {
        return;
    }
    // This also asserts on a marker that is none of the known three, so a damaged history is
    // reported before its memory goes back to the pool.
    sWaypointUpgradeMarker(pHistory);
    PaluFreePoolMemory(hPool, pHistory, __FILE__, __LINE__);
}

uint32_t WaypointTest(const SWAYPOINTHISTORY* pHistory, uint16_t wField)
{
    const SWAYPOINTADDRESS& tAddress = sWaypointAddress(pHistory, wField);
    // The answer is the masked bit itself, not 0 or 1: field 20 answers 0x10. Compare it with zero
    // only.
    return pHistory->pHistory[tAddress.wWord] & tAddress.wMask;
}

void WaypointSet(SWAYPOINTHISTORY* pHistory, uint16_t wField)
{
    const SWAYPOINTADDRESS& tAddress = sWaypointAddress(pHistory, wField);
    pHistory->pHistory[tAddress.wWord] |= tAddress.wMask;
}

BOOL WaypointLoad(SWAYPOINTHISTORY* pHistory, const void* pSource)
{
    if (pHistory == nullptr || pSource == nullptr)
    {
        return 0;
    }
    // A save is outside input: an unknown form is the caller's load error.
    const auto* pBytes = static_cast<const uint8_t*>(pSource);
    // The marker is judged before anything is written, so a refusal can leave the history
    // untouched.
    const uint16_t wMarker = sReadWord(pBytes, 0);
    if (!sWaypointIsKnownMarker(wMarker))
    {
        return 0;
    }
    if (wMarker == WAYPOINT_MARKER_CURRENT)
    {
        // The loop starts at word 0, so the marker is copied along with the fields.
        for (int nWord = 0; nWord < WAYPOINT_HISTORY_WORDS; ++nWord)
        {
            pHistory->pHistory[nWord] = sReadWord(pBytes, nWord);
        }
    }
    else
    {
        // The older form's fields do not map onto the current ones: it starts over.
        *pHistory = SWAYPOINTHISTORY{};
        pHistory->pHistory[0] = WAYPOINT_MARKER_CURRENT;
    }
    // Runs for both forms, because a saved record may arrive with field 0 clear.
    WaypointSet(pHistory, 0);
    return 1;
}

void WaypointSave(SWAYPOINTHISTORY* pHistory, void* pDest)
{
    sWaypointUpgradeMarker(pHistory);
    PALU_ASSERT(pDest);
    auto* pBytes = static_cast<uint8_t*>(pDest);
    for (int nWord = 0; nWord < WAYPOINT_HISTORY_WORDS; ++nWord)
    {
        // Low byte first, the mirror of sReadWord; changing one without the other would break
        // saved records.
        pBytes[2 * nWord] = static_cast<uint8_t>(pHistory->pHistory[nWord] & 0xFF);
        pBytes[2 * nWord + 1] = static_cast<uint8_t>(pHistory->pHistory[nWord] >> 8);
    }
}

BOOL WaypointGetFromLevel(LEVELID eLevelId, uint16_t* pwWaypoint)
{
    PALU_ASSERT(pwWaypoint);
    *pwWaypoint = LEVEL_NO_WAYPOINT;
    const SLEVELDATA* ptLevel = DataTablesGetLevelData(eLevelId);
    if (ptLevel == nullptr)
    {
        return 0;
    }
    *pwWaypoint = ptLevel->nWaypoint;
    return ptLevel->nWaypoint != LEVEL_NO_WAYPOINT ? 1 : 0;
}

BOOL WaypointGetLevel(uint16_t wWaypoint, LEVELID* peLevelId)
{
    PALU_ASSERT(peLevelId);
    *peLevelId = LEVEL_ID_NONE;
    // The "no waypoint" number must be turned away here, or the scan would match the first level
    // that has no waypoint.
    if (wWaypoint >= LEVEL_NO_WAYPOINT)
    {
        return 0;
    }
    // Ascending order makes the lowest id win when several levels share a number.
    for (LEVELID eLevel = 1; eLevel < sgtDataTables.nLevelData; ++eLevel)
    {
        if (DataTablesGetLevelData(eLevel)->nWaypoint == wWaypoint)
        {
            *peLevelId = eLevel;
            return 1;
        }
    }
    return 0;
}
