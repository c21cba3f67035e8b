#pragma once
// The item bit stream: the one bit-packed form in which an item leaves a
// game, inside a character save (save form) or inside a server packet (network
// form). The writer packs an item and, when asked, its socketed items; the
// reader fills an item unit from the bits of a save or packet, which come from
// outside and are bounded by the data size given; the peek reads the leading
// fields of one saved item without creating anything.
#include <cstdint>

#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/UNITS/Units.h"

// First 16 bits of an item in the save form.
constexpr uint16_t ITEMS_STREAM_MARKER = 0x4D4A;

// Stream versions the reader knows: older saves are converted from their
// version on; the writer always writes the newest layout.
constexpr int32_t ITEMS_STREAM_OLDEST_VERSION = 72;
constexpr int32_t ITEMS_STREAM_VERSION = 96;

// Leading fields of one item in the stream, read by ITEMSPeekBitStreamHeader.
struct SITEMSTREAMHEADER
{
    int32_t nItemIndex;       // base row of the code, negative when the code is unknown
    uint16_t wX;              // x position field
    uint16_t wY;              // y position field
    uint8_t nMode;            // item mode field
    uint32_t dwFlags;         // the item flag word as stored
    uint8_t nPage;            // page field - 1; ITEMS_NO_PAGE when none
    uint8_t nBodyLoc;         // body location field
    uint32_t dwSocketedItems; // socketed items that follow; 0 for compact and simple items
};

// Writes the item over the buffer from its first bit (the buffer is cleared
// first) and, with bSocketed and not bSimple, each of its socketed items from
// the next byte boundary on. Returns the bytes used (a partial last byte
// counts), or 0 when nothing usable was written: the buffer was too small, or
// an item to be written in full has a quality outside 1..9, which the reader
// would refuse (the item is left unchanged and a log line names the quality).
// Asserts "hItem", "UnitGetType(hItem) == UNIT_ITEM", "ptItemData" and
// "ptItemStats" (an item without a base row).
uint32_t ITEMSWriteToBitStream(HUNIT hItem, uint8_t* pBuffer, uint32_t nBufferSize, BOOL bSave,
                               BOOL bSocketed, BOOL bSimple);

// Fills the item unit (allocated with its item data by the caller) from the
// data, of stream version 72..96, reading nothing past nDataSize bytes.
// Returns the bytes used. The out error (may be null) is 0 on success and 1
// when the item must be discarded: a wrong marker in the save form, an
// unknown version (both with result 0), or a malformed item (the item keeps
// what was read so far). Malformed are: data that ends inside the item, a
// name of more than 15 characters, a quality outside 1..9, two stat ids 0 in
// a row, a set or affix field out of its range, and a code without a base row
// where one is needed. The out socketed count (may be null) receives the
// count field: 0 for a compact item, unchanged for a simple one.
uint32_t ITEMSReadFromBitStream(HUNIT hItem, const uint8_t* pData, uint32_t nDataSize, BOOL bSave,
                                int32_t* pnSocketed, int32_t nVersion, int32_t* pnError);

// Reads the marker (when bMarker), flag word, version, mode, position, code
// and socketed count of one item. FALSE when the marker is wrong or the data
// ends before those fields.
BOOL ITEMSPeekBitStreamHeader(const uint8_t* pData, uint32_t nDataSize, BOOL bMarker,
                              SITEMSTREAMHEADER* ptHeader);
