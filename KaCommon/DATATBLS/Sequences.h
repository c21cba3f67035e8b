#pragma once
// Skill animation sequences: the frames of a unit's current skill when the
// skill plays a sequence of frames taken from several modes. Monsters take
// their sequences from "monseq"; the players' sequences are built in, one
// per sequence number and weapon class.
#include <cstdint>

#include "KaCommon/DATATBLS/MonTables.h"
#include "KaCommon/UNITS/Units.h"

constexpr int NUM_PLAYER_SEQUENCES = 24; // sequence numbers 1 .. 23; 0 has none
constexpr int NUM_SEQUENCE_WEAPON_CLASSES = 14;
constexpr int SEQUENCE_POSITION_SHIFT = 8; // positions count 1/256 frames

// The frames of the unit's current sequence, or null when it has none.
const SMONSEQSTATS* DataTablesGetUnitSequence(HUNIT hUnit);
// The sequence's length in 1/256 frames, or 0.
int32_t DataTablesGetUnitSequenceLength(HUNIT hUnit);
// The sequence's frame count, or 0.
int32_t DataTablesGetUnitSequenceFrames(HUNIT hUnit);
// The mode, frame and direction of the frame at the position, and the event:
// the frame's own when the position did not move, else the last nonzero event
// of the frames passed since the previous position. Null frames give 0s.
void DataTablesGetSequenceFrameInfo(const SMONSEQSTATS* ptFrames, int32_t nPosition, int32_t nPrevious,
                                    int32_t* pnMode, int32_t* pnFrame, int32_t* pnDirection,
                                    int32_t* pnEvent);
// The event of the frame at the position; 0 for null frames.
void DataTablesGetSequenceFrameEvent(const SMONSEQSTATS* ptFrames, int32_t nPosition, int32_t* pnEvent);

// A built-in player sequence: the record of a sequence number (1 .. 23) for a
// weapon class index (0 .. 13); null outside them.
const SSEQUENCE* DataTablesGetPlayerSequence(int32_t nSequence, int32_t nWeaponClass);
