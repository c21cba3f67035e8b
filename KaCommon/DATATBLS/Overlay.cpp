// The overlay table and its accessors.
#include "KaCommon/DATATBLS/Overlay.h"

#include "KaCommon/DATATBLS/ItemProperty.h"

namespace
{

// Loads the overlay table into the shared data tables and answers questions about single overlays
// by row index. Every accessor finds its row through this lookup, which gives null for an index
// outside the table. The single-value accessors go on through sOverlayField, which turns null into
// 0, while the light accessor handles the missing row itself. The rows and the link table over
// their names are loaded together and freed together.
const SOVERLAYSTATS* sGetOverlay(int32_t nOverlay)
{
    return DataTablesGetRow(sgtDataTables.ptOverlayStats, sgtDataTables.nOverlayStats, nOverlay);
}

// A field of the overlay's row as a 32-bit value, 0 for no overlay.
template <typename T> int32_t sOverlayField(int32_t nOverlay, T SOVERLAYSTATS::*pField)
{
    // The member pointer picks the field, so one body serves each field type. Byte fields are
    // unsigned and widen to 0 to 255: a stored 200 comes back as 200. A result of 0 may be a
    // stored 0 or a missing row, and callers can't tell which.
    const SOVERLAYSTATS* ptRow = sGetOverlay(nOverlay);
    return ptRow != nullptr ? static_cast<int32_t>(ptRow->*pField) : 0;
}

} // namespace

void DataTablesLoadOverlays(void* pArchive)
{
    SDATATABLES& tTables = sgtDataTables;
    SCOLUMNLIST<SOVERLAYSTATS> tColumns;
    // The link column stores a 16-bit number for the overlay's name and is tied to the same link
    // table that is passed to the row loader below; the two must stay the same. "Height%d" has no
    // start argument, so it covers "Height1" to "Height4".
    tColumns.Link("overlay", FIELDTYPE_NAME_KEY16, &SOVERLAYSTATS::wOverlay, &tTables.hOverlayStatsLink)
        .Text("Filename", &SOVERLAYSTATS::szFilename)
        .Add("version", FIELDTYPE_INT16, &SOVERLAYSTATS::nVersion)
        .Add("Frames", FIELDTYPE_INT32, &SOVERLAYSTATS::nFrames)
        .Add("PreDraw", FIELDTYPE_INT8, &SOVERLAYSTATS::nPreDraw)
        .Add("1ofN", FIELDTYPE_INT32, &SOVERLAYSTATS::n1ofN)
        .Add("Dir", FIELDTYPE_INT8, &SOVERLAYSTATS::nDir)
        .Add("Open", FIELDTYPE_INT8, &SOVERLAYSTATS::nOpen)
        .Add("Beta", FIELDTYPE_INT8, &SOVERLAYSTATS::nBeta)
        .Add("Xoffset", FIELDTYPE_INT32, &SOVERLAYSTATS::nXOffset)
        .Add("Yoffset", FIELDTYPE_INT32, &SOVERLAYSTATS::nYOffset)
        .Numbered("Height%d", FIELDTYPE_INT32, &SOVERLAYSTATS::nHeight)
        .Add("AnimRate", FIELDTYPE_INT32, &SOVERLAYSTATS::nAnimRate)
        .Add("LoopWaitTime", FIELDTYPE_INT32, &SOVERLAYSTATS::nLoopWaitTime)
        .Add("Trans", FIELDTYPE_INT8, &SOVERLAYSTATS::nTrans)
        .Add("InitRadius", FIELDTYPE_INT32, &SOVERLAYSTATS::nInitRadius)
        .Add("Radius", FIELDTYPE_INT32, &SOVERLAYSTATS::nRadius)
        .Add("Red", FIELDTYPE_INT8, &SOVERLAYSTATS::nRed)
        .Add("Green", FIELDTYPE_INT8, &SOVERLAYSTATS::nGreen)
        .Add("Blue", FIELDTYPE_INT8, &SOVERLAYSTATS::nBlue)
        .Add("NumDirections", FIELDTYPE_INT8, &SOVERLAYSTATS::nNumDirections)
        .Add("LocalBlood", FIELDTYPE_INT8, &SOVERLAYSTATS::nLocalBlood);

    DataTablesLoadRows(pArchive, "overlay", tColumns, tTables.ptOverlayStats, tTables.nOverlayStats,
                       tTables.hOverlayStatsLink);
    // Rows read from a compiled file carry whatever bytes it held.
    for (int nRow = 0; nRow < tTables.nOverlayStats; ++nRow)
    {
        DataTablesTerminateText(tTables.ptOverlayStats[nRow].szFilename);
    }
}

void DataTablesFreeOverlays()
{
    // The link goes along with the rows, as its names refer to row numbers that mean nothing once
    // the rows are gone.
    DataTablesFreeRows(sgtDataTables.ptOverlayStats, sgtDataTables.nOverlayStats,
                       sgtDataTables.hOverlayStatsLink);
}

int32_t DataTablesGetOverlayFrames(int32_t nOverlay)
{
    return sOverlayField(nOverlay, &SOVERLAYSTATS::nFrames);
}

int32_t DataTablesGetOverlayPreDraw(int32_t nOverlay)
{
    return sOverlayField(nOverlay, &SOVERLAYSTATS::nPreDraw);
}

// Offsets are signed, so negative values come through unchanged.
int32_t DataTablesGetOverlayXOffset(int32_t nOverlay)
{
    return sOverlayField(nOverlay, &SOVERLAYSTATS::nXOffset);
}

int32_t DataTablesGetOverlayYOffset(int32_t nOverlay)
{
    return sOverlayField(nOverlay, &SOVERLAYSTATS::nYOffset);
}

int32_t DataTablesGetOverlayTrans(int32_t nOverlay)
{
    return sOverlayField(nOverlay, &SOVERLAYSTATS::nTrans);
}

// All five outputs are written whether or not the row exists, so none of the pointers may be null.
BOOL DataTablesGetOverlayLight(int32_t nOverlay, int32_t* pnInitRadius, int32_t* pnRadius, uint8_t* pnRed,
                               uint8_t* pnGreen, uint8_t* pnBlue)
{
    const SOVERLAYSTATS* ptRow = sGetOverlay(nOverlay);
    // Clearing the outputs lets a caller use them without looking at the result first.
    if (ptRow == nullptr)
    {
        *pnInitRadius = 0;
        *pnRadius = 0;
        *pnRed = 0;
        *pnGreen = 0;
        *pnBlue = 0;
        return 0;
    }
    *pnInitRadius = ptRow->nInitRadius;
    *pnRadius = ptRow->nRadius;
    *pnRed = ptRow->nRed;
    *pnGreen = ptRow->nGreen;
    *pnBlue = ptRow->nBlue;
    // Only the radii decide, not the colour: an initial radius of 5 with a radius of 0 answers 1,
    // while a red of 255 with both radii 0 answers 0, though the colour has still been written.
    return ptRow->nRadius != 0 || ptRow->nInitRadius != 0 ? 1 : 0;
}

int32_t DataTablesGetOverlay1ofN(int32_t nOverlay)
{
    return sOverlayField(nOverlay, &SOVERLAYSTATS::n1ofN);
}

int32_t DataTablesGetOverlayDir(int32_t nOverlay)
{
    return sOverlayField(nOverlay, &SOVERLAYSTATS::nDir);
}
