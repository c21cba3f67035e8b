#pragma once
// The waypoint history: which waypoints a player has activated, kept per
// player and difficulty, with its 16-byte save form and the mapping between
// levels and waypoint numbers.
//
// Null handles: WaypointFree ignores a null history and WaypointLoad answers
// 0 for a null history or source; the other functions take a history and
// outputs that exist (they assert).
#include <cstdint>

#include "KaHeaders/KaTypes.h"
#include "Platform/Palu/Palu.h"

constexpr int MAX_WAYPOINT_FIELDS = 112;
constexpr int WAYPOINT_HISTORY_WORDS = 8;
constexpr int WAYPOINT_HISTORY_SIZE = WAYPOINT_HISTORY_WORDS * 2;
// Word 0: the form of the record. 0 (empty) and the older form are upgraded
// to the current one, which clears every field of the older form.
constexpr uint16_t WAYPOINT_MARKER_EMPTY = 0;
constexpr uint16_t WAYPOINT_MARKER_OLD = 0x101;
constexpr uint16_t WAYPOINT_MARKER_CURRENT = 0x102;

// Eight 16-bit words: the marker, then fields 0..111 (field w is bit w % 16
// of word 1 + w / 16). Field 0 is always set.
struct SWAYPOINTHISTORY
{
    uint16_t pHistory[WAYPOINT_HISTORY_WORDS];
};
static_assert(sizeof(SWAYPOINTHISTORY) == WAYPOINT_HISTORY_SIZE);

// A new history from the pool with the current marker and field 0 set.
SWAYPOINTHISTORY* WaypointAlloc(HPALUPOOL hPool);
// Upgrades the marker and returns the history to the pool; null is ignored.
void WaypointFree(HPALUPOOL hPool, SWAYPOINTHISTORY* pHistory);
// Non-zero when the field is set. Assert "pHistory != NULL" and
// "wField < MAX_WAYPOINT_FIELDS".
uint32_t WaypointTest(const SWAYPOINTHISTORY* pHistory, uint16_t wField);
void WaypointSet(SWAYPOINTHISTORY* pHistory, uint16_t wField);
// Reads the 16 bytes of a save. A record of the current form keeps its
// fields; an empty or older one is reset; field 0 is set. A record with any
// other marker (or a null history or source) is refused: the answer is 0 and
// the history is unchanged. 1 when loaded.
BOOL WaypointLoad(SWAYPOINTHISTORY* pHistory, const void* pSource);
// Writes the 16 bytes, upgrading the marker first.
void WaypointSave(SWAYPOINTHISTORY* pHistory, void* pDest);
// The waypoint number of a level: 1 with it, else 0 with 255.
BOOL WaypointGetFromLevel(LEVELID eLevelId, uint16_t* pwWaypoint);
// The lowest level id above 0 with that waypoint number: 1 with it, else 0 with 0.
BOOL WaypointGetLevel(uint16_t wWaypoint, LEVELID* peLevelId);
