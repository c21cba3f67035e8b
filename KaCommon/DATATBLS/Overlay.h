#pragma once
// The overlay table: animated graphics drawn over a unit or a place (auras,
// curses, spell effects) with their light, and the accessors a drawing
// client reads.
#include <cstddef>
#include <cstdint>

#include "KaCommon/DATATBLS/DataTbls.h"

constexpr int OVERLAY_FILENAME_SIZE = 64;
constexpr int OVERLAY_HEIGHTS = 4;

// One row of "overlay" (132 bytes, the compiled file format). The overlay
// number is the row index.
struct SOVERLAYSTATS
{
    uint16_t wOverlay;                      // 0   "overlay": own index, key of hOverlayStatsLink
    char szFilename[OVERLAY_FILENAME_SIZE]; // 2   "Filename"
    int16_t nVersion;                       // 66  "version"
    int32_t nFrames;                        // 68  "Frames"
    uint8_t nPreDraw;                       // 72  "PreDraw"
    uint8_t nPad73[3];                      // 73
    int32_t n1ofN;                          // 76  "1ofN"
    uint8_t nDir;                           // 80  "Dir"
    uint8_t nOpen;                          // 81  "Open"
    uint8_t nBeta;                          // 82  "Beta"
    uint8_t nPad83;                         // 83
    int32_t nXOffset;                       // 84  "Xoffset"
    int32_t nYOffset;                       // 88  "Yoffset"
    int32_t nHeight[OVERLAY_HEIGHTS];       // 92  "Height1".."Height4"
    int32_t nAnimRate;                      // 108 "AnimRate"
    int32_t nInitRadius;                    // 112 "InitRadius"
    int32_t nRadius;                        // 116 "Radius"
    int32_t nLoopWaitTime;                  // 120 "LoopWaitTime"
    uint8_t nTrans;                         // 124 "Trans"
    uint8_t nRed;                           // 125 "Red"
    uint8_t nGreen;                         // 126 "Green"
    uint8_t nBlue;                          // 127 "Blue"
    uint8_t nNumDirections;                 // 128 "NumDirections"
    uint8_t nLocalBlood;                    // 129 "LocalBlood"
    uint8_t nPad130[2];                     // 130
};
static_assert(sizeof(SOVERLAYSTATS) == 132);
static_assert(offsetof(SOVERLAYSTATS, wOverlay) == 0);
static_assert(offsetof(SOVERLAYSTATS, szFilename) == 2);
static_assert(offsetof(SOVERLAYSTATS, nVersion) == 66);
static_assert(offsetof(SOVERLAYSTATS, nFrames) == 68);
static_assert(offsetof(SOVERLAYSTATS, nPreDraw) == 72);
static_assert(offsetof(SOVERLAYSTATS, n1ofN) == 76);
static_assert(offsetof(SOVERLAYSTATS, nDir) == 80);
static_assert(offsetof(SOVERLAYSTATS, nOpen) == 81);
static_assert(offsetof(SOVERLAYSTATS, nBeta) == 82);
static_assert(offsetof(SOVERLAYSTATS, nXOffset) == 84);
static_assert(offsetof(SOVERLAYSTATS, nYOffset) == 88);
static_assert(offsetof(SOVERLAYSTATS, nHeight) == 92);
static_assert(offsetof(SOVERLAYSTATS, nAnimRate) == 108);
static_assert(offsetof(SOVERLAYSTATS, nInitRadius) == 112);
static_assert(offsetof(SOVERLAYSTATS, nRadius) == 116);
static_assert(offsetof(SOVERLAYSTATS, nLoopWaitTime) == 120);
static_assert(offsetof(SOVERLAYSTATS, nTrans) == 124);
static_assert(offsetof(SOVERLAYSTATS, nRed) == 125);
static_assert(offsetof(SOVERLAYSTATS, nGreen) == 126);
static_assert(offsetof(SOVERLAYSTATS, nBlue) == 127);
static_assert(offsetof(SOVERLAYSTATS, nNumDirections) == 128);
static_assert(offsetof(SOVERLAYSTATS, nLocalBlood) == 129);

// Step 6 of load-all: creates the overlay link table, then loads the rows.
void DataTablesLoadOverlays(void* pArchive);
// Frees the link table and the rows and clears both.
void DataTablesFreeOverlays();

// Accessors for a drawing client; an index outside the table is no overlay
// and answers 0.
int32_t DataTablesGetOverlayFrames(int32_t nOverlay);
int32_t DataTablesGetOverlayPreDraw(int32_t nOverlay);
int32_t DataTablesGetOverlayXOffset(int32_t nOverlay);
int32_t DataTablesGetOverlayYOffset(int32_t nOverlay);
int32_t DataTablesGetOverlayTrans(int32_t nOverlay);
// Fills the light of the overlay and answers TRUE when it has a radius or an
// initial radius; no overlay clears all five and answers FALSE.
BOOL DataTablesGetOverlayLight(int32_t nOverlay, int32_t* pnInitRadius, int32_t* pnRadius, uint8_t* pnRed,
                               uint8_t* pnGreen, uint8_t* pnBlue);
int32_t DataTablesGetOverlay1ofN(int32_t nOverlay);
int32_t DataTablesGetOverlayDir(int32_t nOverlay);
