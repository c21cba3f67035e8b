/*
 * Turns a text listing into the bytes of a map file in two stages: parsing fills an
 * SMAPFILESOURCE, and MapFileBuildImage serialises that for the version it names. Parsing collects
 * lines in an SLISTINGSTATE and keeps grid rows raw until the last line is read, so cell
 * definitions, layer counts and the version may follow the grid, while the size has to precede it.
 * The version is then checked against the features in use, because the serialiser silently omits
 * what an older layout has no place for. Parse helpers hand back a reason, to which their callers
 * add the line number and the path.
 */
#include "tools/MapFiles/MapFileWriter.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <sstream>

#include "tools/Listings/ListingFiles.h"

namespace
{

// First versions of the parts of the format.
constexpr int32_t VERSION_UNITS = 2;
constexpr int32_t VERSION_TILE_FILES = 3;
constexpr int32_t VERSION_LAYER_COUNTS = 4;
constexpr int32_t VERSION_UNIT_FLAGS = 6;
constexpr int32_t VERSION_ACT = 8;
constexpr int32_t VERSION_SKIPPED_PAIR = 9;
// Unlike its neighbours this is a last version, and it is inclusive: versions 9 to 13 carry the
// pair, 14 does not.
constexpr int32_t VERSION_SKIPPED_PAIR_LAST = 13;
constexpr int32_t VERSION_SUBST_TYPE = 10;
constexpr int32_t VERSION_CLUSTERS = 12;
constexpr int32_t VERSION_VARIANTS = 13;
constexpr int32_t VERSION_PATHS = 14;
constexpr int32_t VERSION_PATH_ACTIONS = 15;
constexpr int32_t VERSION_FLOOR_COUNT = 16;
constexpr int32_t VERSION_CLUSTER_WORD = 18;

constexpr int32_t MAX_ACT = 4;
constexpr int32_t MAX_SUBST_TYPE = 2;
// Bounds the memory of a parsed map: a layer has one cell more than the size on each side, so at
// most 1025 * 1025 cells.
constexpr int32_t MAX_MAP_SIDE = 1024;

// Wall, Orientation and Floor are picked by an index as well; Shadow and Tag exist once per map
// and leave the index at 0.
enum class ELAYERKIND
{
    Wall,
    Orientation,
    Floor,
    Shadow,
    Tag,
};

// One assignment of a cell line, such as floor0=0x10. A grid character owns a list of these, and
// each is stored in its layer wherever the character is drawn.
struct SCELLVALUE
{
    ELAYERKIND eKind;
    int32_t nIndex;
    uint32_t dwValue;
};

// Layer counts stay here and not in the source, since the layers are sized only once the whole
// listing is read. Both default to 1, the count that versions without a count field imply.
struct SLISTINGSTATE
{
    SMAPFILESOURCE tSource;
    // Set by a valid size line; "grid" needs it to know how many rows to take.
    bool bSized = false;
    int32_t nWalls = 1;
    int32_t nFloors = 1;
    // Keys come from fields split at whitespace, so a blank can never be a defined cell, and a
    // blank in a grid row is an error.
    std::map<char, std::vector<SCELLVALUE>> mCells;
    std::vector<std::string> vGrid;
    int nGridLine = 0;     // the line of "grid", 0 before it
    int nGridRowsLeft = 0; // rows still to take as they are
};

struct SUNITTYPENAME
{
    const char* szName;
    int32_t nType;
};
constexpr SUNITTYPENAME sgctUnitTypes[] = {{"monster", 1}, {"object", 2}, {"item", 4}, {"tile", 5}};

// The constant false lets a caller set the message and fail in one return statement.
bool sLineFail(std::string* psError, int nLine, const std::string& sWhat)
{
    *psError = "line " + std::to_string(nLine) + ": " + sWhat;
    return false;
}

// The bounds passed in must lie within 32 bits, or the cast could change the value. On failure
// *pnValue is not touched.
bool sInt(const std::string& sText, int64_t nMin, int64_t nMax, int32_t* pnValue)
{
    int64_t nValue = 0;
    if (!ListingParseNumber(sText, nMin, nMax, &nValue))
    {
        return false;
    }
    *pnValue = static_cast<int32_t>(nValue);
    return true;
}

// The numbers of the fields as 32-bit values.
bool sInts(const std::vector<std::string>& vFields, size_t nFirst, std::vector<int32_t>* pvValues)
{
    // Values are appended without clearing, so callers pass an empty vector; after a failure it
    // still holds the numbers before the bad field.
    for (size_t nField = nFirst; nField < vFields.size(); ++nField)
    {
        int32_t nValue = 0;
        if (!sInt(vFields[nField], INT32_MIN, INT32_MAX, &nValue))
        {
            return false;
        }
        pvValues->push_back(nValue);
    }
    return true;
}

// Empty parts in the middle are kept, and later fail as numbers, but a trailing separator adds no
// part: "3,4," splits like "3,4".
std::vector<std::string> sSplit(const std::string& sText, char cSeparator)
{
    std::vector<std::string> vParts;
    std::string sPart;
    std::istringstream tStream(sText);
    while (std::getline(tStream, sPart, cSeparator))
    {
        vParts.push_back(sPart);
    }
    return vParts;
}

bool sParseLayerName(const std::string& sName, ELAYERKIND* peKind, int32_t* pnIndex)
{
    // nLayers is the number of indexes a name may carry; 0 marks a kind that takes no number at
    // all.
    const struct
    {
        const char* szPrefix;
        ELAYERKIND eKind;
        int32_t nLayers;
    } atLayers[] = {{"wall", ELAYERKIND::Wall, MAPFILE_MAX_WALL_LAYERS},
                    {"orientation", ELAYERKIND::Orientation, MAPFILE_MAX_WALL_LAYERS},
                    {"floor", ELAYERKIND::Floor, MAPFILE_MAX_FLOOR_LAYERS},
                    {"shadow", ELAYERKIND::Shadow, 0},
                    {"tag", ELAYERKIND::Tag, 0}};
    for (const auto& tLayer : atLayers)
    {
        const size_t nPrefix = std::strlen(tLayer.szPrefix);
        if (sName.compare(0, nPrefix, tLayer.szPrefix) != 0)
        {
            continue;
        }
        *peKind = tLayer.eKind;
        *pnIndex = 0;
        if (tLayer.nLayers == 0)
        {
            // The name must end with the prefix here, so "shadow0" is refused.
            return sName.size() == nPrefix;
        }
        // A bare "wall" fails because empty text is not a number. The index is held only to the
        // format's maximum here; the map's own count may come on a later line, so sLayerOf checks
        // it when the grid is drawn.
        return sInt(sName.substr(nPrefix), 0, tLayer.nLayers - 1, pnIndex);
    }
    return false;
}

// All values are gathered before the cell is stored, so a bad field leaves mCells as it was.
bool sParseCell(const std::vector<std::string>& vFields, SLISTINGSTATE* ptState, std::string* psWhy)
{
    if (vFields.size() < 3 || vFields[1].size() != 1)
    {
        *psWhy = "expected cell <char> <layer>=<value> ...";
        return false;
    }
    std::vector<SCELLVALUE> vValues;
    for (size_t nField = 2; nField < vFields.size(); ++nField)
    {
        const size_t nEquals = vFields[nField].find('=');
        SCELLVALUE tValue{};
        int64_t nValue = 0;
        if (nEquals == std::string::npos ||
            !sParseLayerName(vFields[nField].substr(0, nEquals), &tValue.eKind, &tValue.nIndex) ||
            !ListingParseNumber(vFields[nField].substr(nEquals + 1), INT32_MIN, UINT32_MAX, &nValue))
        {
            *psWhy = "'" + vFields[nField] + "' is not <layer>=<32-bit value>";
            return false;
        }
        // The accepted range spans signed and unsigned 32-bit values, so -1 and 0xFFFFFFFF store
        // the same bits.
        tValue.dwValue = static_cast<uint32_t>(nValue);
        vValues.push_back(tValue);
    }
    // emplace does not replace an existing entry, and its false result is what reveals a second
    // definition of the character.
    if (!ptState->mCells.emplace(vFields[1][0], vValues).second)
    {
        *psWhy = "the cell '" + vFields[1] + "' is defined twice";
        return false;
    }
    return true;
}

// The usage message is set up front so that each failing return shares it; after a success the
// caller ignores it.
bool sParseUnit(const std::vector<std::string>& vFields, SMAPFILESOURCE* ptSource, std::string* psWhy)
{
    *psWhy = "expected unit <type> <id> <x> <y> [<flags>]";
    if (vFields.size() < 5 || vFields.size() > 6)
    {
        return false;
    }
    SMAPFILEUNIT tUnit{};
    const auto* ptName =
        std::find_if(std::begin(sgctUnitTypes), std::end(sgctUnitTypes),
                     [&](const SUNITTYPENAME& rtName) { return vFields[1] == rtName.szName; });
    // A known name wins, and other text has to be a number, so "monster" and "1" give the same
    // type.
    if (ptName != std::end(sgctUnitTypes))
    {
        tUnit.nType = ptName->nType;
    }
    else if (!sInt(vFields[1], INT32_MIN, INT32_MAX, &tUnit.nType))
    {
        return false;
    }
    std::vector<int32_t> vValues;
    if (!sInts(vFields, 2, &vValues))
    {
        return false;
    }
    // The field count of 5 or 6 checked above leaves 3 or 4 values here, so the first three
    // indexes exist.
    tUnit.nId = vValues[0];
    tUnit.nX = vValues[1];
    tUnit.nY = vValues[2];
    tUnit.dwFlags = vValues.size() > 3 ? static_cast<uint32_t>(vValues[3]) : 0;
    ptSource->vUnits.push_back(tUnit);
    return true;
}

// At least one step is required. For example "path 10 12 11,12 12,12,3" starts at (10, 12) and has
// two steps, the first with the default action 1, the second with action 3.
bool sParsePath(const std::vector<std::string>& vFields, SMAPFILESOURCE* ptSource, std::string* psWhy)
{
    SMAPFILEPATH tPath{};
    *psWhy = "expected path <x> <y> <x,y[,action]> ...";
    if (vFields.size() < 4 || !sInt(vFields[1], INT32_MIN, INT32_MAX, &tPath.nX) ||
        !sInt(vFields[2], INT32_MIN, INT32_MAX, &tPath.nY))
    {
        return false;
    }
    for (size_t nField = 3; nField < vFields.size(); ++nField)
    {
        // Declared inside the loop because sInts appends; a shared vector would keep returning the
        // first step's numbers.
        std::vector<int32_t> vValues;
        const std::vector<std::string> vParts = sSplit(vFields[nField], ',');
        if (vParts.size() < 2 || vParts.size() > 3 || !sInts(vParts, 0, &vValues))
        {
            return false;
        }
        // The default 1 matches sVersionProblem, which counts only other actions as needing a
        // version that stores them.
        tPath.vSteps.push_back({vValues[0], vValues[1], vValues.size() > 2 ? vValues[2] : 1});
    }
    ptSource->vPaths.push_back(tPath);
    return true;
}

bool sParseCluster(const std::vector<std::string>& vFields, SMAPFILESOURCE* ptSource, std::string* psWhy)
{
    std::vector<int32_t> vValues;
    if (vFields.size() < 5 || vFields.size() > 6 || !sInts(vFields, 1, &vValues))
    {
        *psWhy = "expected cluster <x> <y> <w> <h> [<variants>]";
        return false;
    }
    // Without the fifth number the variants are 0, which sVersionProblem treats as unused, so such
    // a cluster is accepted from version 12 rather than 13.
    ptSource->vClusters.push_back(
        {vValues[0], vValues[1], vValues[2], vValues[3], vValues.size() > 4 ? vValues[4] : 0});
    return true;
}

// One header or record line.
bool sParseLine(const std::vector<std::string>& vFields, SLISTINGSTATE* ptState, std::string* psWhy)
{
    SMAPFILESOURCE& rtSource = ptState->tSource;
    const std::string& sKey = vFields[0];
    // Handles the lines that hold a single bounded number. The message is built from the same
    // bounds as the test, so the two cannot drift apart.
    const auto fnOne = [&](int64_t nMin, int64_t nMax, int32_t* pnValue)
    {
        if (vFields.size() != 2 || !sInt(vFields[1], nMin, nMax, pnValue))
        {
            *psWhy = "expected " + sKey + " <" + std::to_string(nMin) + ".." + std::to_string(nMax) + ">";
            return false;
        }
        return true;
    };
    if (sKey == "version")
    {
        return fnOne(1, MAPFILE_NEWEST_VERSION, &rtSource.nVersion);
    }
    if (sKey == "size")
    {
        // The message is written even when the line is good; it is read only when false is
        // returned.
        ptState->bSized = vFields.size() == 3 && sInt(vFields[1], 0, MAX_MAP_SIDE, &rtSource.nSizeX) &&
                          sInt(vFields[2], 0, MAX_MAP_SIDE, &rtSource.nSizeY);
        *psWhy = "expected size <width> <height> (0.." + std::to_string(MAX_MAP_SIDE) + ")";
        return ptState->bSized;
    }
    if (sKey == "act")
    {
        return fnOne(0, MAX_ACT, &rtSource.nAct);
    }
    if (sKey == "substitution")
    {
        return fnOne(0, MAX_SUBST_TYPE, &rtSource.nSubstType);
    }
    if (sKey == "walls")
    {
        return fnOne(0, MAPFILE_MAX_WALL_LAYERS, &ptState->nWalls);
    }
    if (sKey == "floors")
    {
        return fnOne(0, MAPFILE_MAX_FLOOR_LAYERS, &ptState->nFloors);
    }
    // A name containing a space splits into more than two fields, misses this branch and ends at
    // the unknown-line message.
    if (sKey == "tilefile" && vFields.size() == 2)
    {
        rtSource.vTileFiles.push_back(vFields[1]);
        return true;
    }
    if (sKey == "cell")
    {
        return sParseCell(vFields, ptState, psWhy);
    }
    if (sKey == "unit")
    {
        return sParseUnit(vFields, &rtSource, psWhy);
    }
    if (sKey == "path")
    {
        return sParsePath(vFields, &rtSource, psWhy);
    }
    if (sKey == "cluster")
    {
        return sParseCluster(vFields, &rtSource, psWhy);
    }
    *psWhy = "unknown line '" + sKey + "'";
    return false;
}

// What the version cannot hold; empty when it holds everything.
std::string sVersionProblem(const SLISTINGSTATE& rtState)
{
    const SMAPFILESOURCE& rtSource = rtState.tSource;
    const int32_t nVersion = rtSource.nVersion;
    const auto bStepAction = [](const SMAPFILEPATH& rtPath)
    {
        return std::any_of(rtPath.vSteps.begin(), rtPath.vSteps.end(),
                           [](const SMAPFILESTEP& rtStep) { return rtStep.nAction != 1; });
    };
    const auto bVariants = [](const SMAPFILECLUSTER& rtCluster) { return rtCluster.nVariants != 0; };
    // Each bUsed tests for a departure from the default an older layout implies. The first match
    // is reported, so units with flags in a version 1 listing give "units need version 2", and the
    // flags are named only once the version is at least 2.
    const struct
    {
        bool bUsed;
        int32_t nNeeded;
        const char* szWhat;
    } atFeatures[] = {
        {!rtSource.vUnits.empty(), VERSION_UNITS, "units"},
        {!rtSource.vTileFiles.empty(), VERSION_TILE_FILES, "tile-file names"},
        {rtState.nWalls != 1, VERSION_LAYER_COUNTS, "a wall layer count other than 1"},
        {std::any_of(rtSource.vUnits.begin(), rtSource.vUnits.end(),
                     [](const SMAPFILEUNIT& rtUnit) { return rtUnit.dwFlags != 0; }),
         VERSION_UNIT_FLAGS, "unit flags"},
        {rtSource.nAct != 0, VERSION_ACT, "an act other than 0"},
        {rtSource.nSubstType != 0, VERSION_SUBST_TYPE, "a substitution type"},
        {!rtSource.vClusters.empty(), VERSION_CLUSTERS, "clusters"},
        {std::any_of(rtSource.vClusters.begin(), rtSource.vClusters.end(), bVariants), VERSION_VARIANTS,
         "cluster variants"},
        {!rtSource.vPaths.empty(), VERSION_PATHS, "paths"},
        {std::any_of(rtSource.vPaths.begin(), rtSource.vPaths.end(), bStepAction), VERSION_PATH_ACTIONS,
         "path actions other than 1"},
        {rtState.nFloors != 1, VERSION_FLOOR_COUNT, "a floor layer count other than 1"},
    };
    for (const auto& tFeature : atFeatures)
    {
        if (tFeature.bUsed && nVersion < tFeature.nNeeded)
        {
            return std::string(tFeature.szWhat) + " need version " + std::to_string(tFeature.nNeeded);
        }
    }
    // Clusters are written only for substitution types 1 and 2, so without one they would vanish
    // from the file.
    if (!rtSource.vClusters.empty() && rtSource.nSubstType == 0)
    {
        return "clusters need a substitution type";
    }
    return {};
}

// Points into the source, so the result holds only while its layer vectors are not resized. It is
// null when the index is beyond the map's count, as for wall2 in a map with two walls.
std::vector<uint32_t>* sLayerOf(SMAPFILESOURCE& rtSource, const SCELLVALUE& rtValue)
{
    const auto fnIndexed = [&rtValue](std::vector<std::vector<uint32_t>>& vLayers)
    { return rtValue.nIndex < static_cast<int32_t>(vLayers.size()) ? &vLayers[rtValue.nIndex] : nullptr; };
    switch (rtValue.eKind)
    {
    case ELAYERKIND::Wall:
        return fnIndexed(rtSource.vWalls);
    case ELAYERKIND::Orientation:
        return fnIndexed(rtSource.vOrientations);
    case ELAYERKIND::Floor:
        return fnIndexed(rtSource.vFloors);
    case ELAYERKIND::Shadow:
        return &rtSource.vShadow;
    case ELAYERKIND::Tag:
        return &rtSource.vTag;
    }
    return nullptr;
}

// Sizes the layers and draws the grid into them.
bool sApplyGrid(SLISTINGSTATE* ptState, std::string* psError)
{
    SMAPFILESOURCE& rtSource = ptState->tSource;
    // Only the layers are copied from the sized source; assigning it whole would wipe the units,
    // paths, clusters and names already parsed.
    const SMAPFILESOURCE tSized = MapFileNewSource(rtSource.nVersion, rtSource.nSizeX, rtSource.nSizeY,
                                                   ptState->nWalls, ptState->nFloors);
    rtSource.vWalls = tSized.vWalls;
    rtSource.vOrientations = tSized.vOrientations;
    rtSource.vFloors = tSized.vFloors;
    rtSource.vShadow = tSized.vShadow;
    rtSource.vTag = tSized.vTag;
    // No rows means there was no grid line, as even height 0 asks for one row and a short grid is
    // refused earlier. The layers then stay all zero.
    if (ptState->vGrid.empty())
    {
        return true;
    }
    // The upper bound is inclusive: a size of 2 by 1 is drawn as 2 rows of 3 characters.
    for (int32_t nY = 0; nY <= rtSource.nSizeY; ++nY)
    {
        const std::string& sRow = ptState->vGrid[static_cast<size_t>(nY)];
        const int nLine = ptState->nGridLine + 1 + nY;
        if (sRow.size() != static_cast<size_t>(rtSource.nSizeX) + 1)
        {
            return sLineFail(psError, nLine, "a grid row has width + 1 characters");
        }
        for (int32_t nX = 0; nX <= rtSource.nSizeX; ++nX)
        {
            const auto itCell = ptState->mCells.find(sRow[static_cast<size_t>(nX)]);
            if (itCell == ptState->mCells.end())
            {
                return sLineFail(psError, nLine,
                                 std::string("the character '") + sRow[static_cast<size_t>(nX)] +
                                     "' is not a defined cell");
            }
            // Values are applied in the order of the cell line, so if one layer is named twice the
            // later value stays.
            for (const SCELLVALUE& rtValue : itCell->second)
            {
                std::vector<uint32_t>* pvLayer = sLayerOf(rtSource, rtValue);
                if (pvLayer == nullptr)
                {
                    return sLineFail(psError, nLine,
                                     std::string("the cell '") + itCell->first +
                                         "' uses a layer the map lacks");
                }
                MapFileCell(*pvLayer, rtSource, nX, nY) = rtValue.dwValue;
            }
        }
    }
    return true;
}

// Copies the word in the byte order of the machine. Unsigned values pass through a cast that keeps
// their bits.
void sPut(std::vector<uint8_t>* pvBytes, int32_t nValue)
{
    uint8_t abWord[4];
    std::memcpy(abWord, &nValue, sizeof(abWord));
    pvBytes->insert(pvBytes->end(), abWord, abWord + sizeof(abWord));
}

// Writes exactly nCells words whatever the layer holds: a null or short layer is filled up with
// zeros and a longer one is cut. This keeps the parts that follow at their expected offsets.
void sPutLayer(std::vector<uint8_t>* pvBytes, const std::vector<uint32_t>* pvLayer, size_t nCells)
{
    for (size_t nCell = 0; nCell < nCells; ++nCell)
    {
        const uint32_t dwCell = pvLayer != nullptr && nCell < pvLayer->size() ? (*pvLayer)[nCell] : 0;
        sPut(pvBytes, static_cast<int32_t>(dwCell));
    }
}

// Null stands for a layer the source lacks, which sPutLayer writes as zeros.
const std::vector<uint32_t>* sLayerAt(const std::vector<std::vector<uint32_t>>& vLayers, size_t nIndex)
{
    return nIndex < vLayers.size() ? &vLayers[nIndex] : nullptr;
}

void sPutLayers(std::vector<uint8_t>* pvBytes, const SMAPFILESOURCE& rtSource, int32_t nVersion)
{
    // Negative sizes are raised to 0 before the cast, which would otherwise turn them into a huge
    // count.
    const size_t nCells = (static_cast<size_t>(std::max(rtSource.nSizeX, 0)) + 1) *
                          (static_cast<size_t>(std::max(rtSource.nSizeY, 0)) + 1);
    const bool bSubst = rtSource.nSubstType == 1 || rtSource.nSubstType == 2;
    // Without count fields the order is fixed: wall, floor, orientation, tag, then the shadow
    // below. Only the first wall and floor layers can be stored.
    if (nVersion < VERSION_LAYER_COUNTS)
    {
        sPutLayer(pvBytes, sLayerAt(rtSource.vWalls, 0), nCells);
        sPutLayer(pvBytes, sLayerAt(rtSource.vFloors, 0), nCells);
        sPutLayer(pvBytes, sLayerAt(rtSource.vOrientations, 0), nCells);
        sPutLayer(pvBytes, &rtSource.vTag, nCells);
    }
    else
    {
        sPut(pvBytes, static_cast<int32_t>(rtSource.vWalls.size()));
        if (nVersion >= VERSION_FLOOR_COUNT)
        {
            sPut(pvBytes, static_cast<int32_t>(rtSource.vFloors.size()));
        }
        // Each wall layer is followed at once by its orientation. With 2 walls and 1 floor,
        // version 16 gives: 2, 1, wall 0, orientation 0, wall 1, orientation 1, floor 0, shadow.
        for (size_t nWall = 0; nWall < rtSource.vWalls.size(); ++nWall)
        {
            sPutLayer(pvBytes, &rtSource.vWalls[nWall], nCells);
            sPutLayer(pvBytes, sLayerAt(rtSource.vOrientations, nWall), nCells);
        }
        // Before floor counts the format holds exactly one floor layer.
        const size_t nFloors = nVersion >= VERSION_FLOOR_COUNT ? rtSource.vFloors.size() : 1;
        // If the source has no floor layer, versions 4 to 15 still get one, made of zeros.
        for (size_t nFloor = 0; nFloor < nFloors; ++nFloor)
        {
            sPutLayer(pvBytes, sLayerAt(rtSource.vFloors, nFloor), nCells);
        }
    }
    sPutLayer(pvBytes, &rtSource.vShadow, nCells);
    if (bSubst)
    {
        sPutLayer(pvBytes, &rtSource.vTag, nCells);
    }
}

} // namespace

// Sizes and counts must not be negative, since they are cast to size_t unchecked. A size of 2 by 1
// gives layers of 3 * 2 = 6 cells, and there are as many orientation layers as walls.
SMAPFILESOURCE MapFileNewSource(int32_t nVersion, int32_t nSizeX, int32_t nSizeY, int32_t nWalls,
                                int32_t nFloors)
{
    SMAPFILESOURCE tSource;
    tSource.nVersion = nVersion;
    tSource.nSizeX = nSizeX;
    tSource.nSizeY = nSizeY;
    const size_t nCells = (static_cast<size_t>(nSizeX) + 1) * (static_cast<size_t>(nSizeY) + 1);
    const std::vector<uint32_t> vEmpty(nCells, 0);
    tSource.vWalls.assign(static_cast<size_t>(nWalls), vEmpty);
    tSource.vOrientations.assign(static_cast<size_t>(nWalls), vEmpty);
    tSource.vFloors.assign(static_cast<size_t>(nFloors), vEmpty);
    tSource.vShadow = vEmpty;
    tSource.vTag = vEmpty;
    return tSource;
}

// Cells lie row by row with a stride of width + 1: at width 2, cell (1, 1) is index 1 * 3 + 1 = 4.
// at() throws beyond the layer's end, but it does not check nX by itself: (3, 0) is index 3, the
// same cell as (0, 1).
uint32_t& MapFileCell(std::vector<uint32_t>& vLayer, const SMAPFILESOURCE& rtSource, int32_t nX, int32_t nY)
{
    return vLayer.at(static_cast<size_t>(nY) * (static_cast<size_t>(rtSource.nSizeX) + 1) +
                     static_cast<size_t>(nX));
}

// *ptSource is assigned only after every check has passed, so a failed parse leaves the caller's
// source alone.
bool MapFileParseListing(const std::string& sText, SMAPFILESOURCE* ptSource, std::string* psError)
{
    SLISTINGSTATE tState;
    std::istringstream tStream(sText);
    std::string sLine;
    int nLine = 0;
    while (std::getline(tStream, sLine))
    {
        ++nLine;
        // Listings are read in binary mode, so a CR LF ending leaves the CR here; in a grid row it
        // would count as one character too many.
        if (!sLine.empty() && sLine.back() == '\r')
        {
            sLine.pop_back();
        }
        // Has to come before the comment and blank-line test, because inside the grid '#' is an
        // ordinary cell character.
        if (tState.nGridRowsLeft > 0)
        {
            tState.vGrid.push_back(sLine); // grid rows are taken as they are
            --tState.nGridRowsLeft;
            continue;
        }
        std::istringstream tFields(sLine);
        std::vector<std::string> vFields;
        for (std::string sField; tFields >> sField;)
        {
            vFields.push_back(sField);
        }
        // The test for no fields comes first, so sLine[0] is read only from a line that has text.
        // Only a '#' in the first column starts a comment.
        if (vFields.empty() || sLine[0] == '#')
        {
            continue;
        }
        if (vFields[0] == "grid")
        {
            if (vFields.size() != 1 || !tState.bSized || tState.nGridLine != 0)
            {
                return sLineFail(psError, nLine, "one grid line, after the size");
            }
            tState.nGridLine = nLine;
            // A height of 1 takes the next 2 lines as rows, blank ones included.
            tState.nGridRowsLeft = tState.tSource.nSizeY + 1;
            continue;
        }
        std::string sWhy;
        if (!sParseLine(vFields, &tState, &sWhy))
        {
            return sLineFail(psError, nLine, sWhy);
        }
    }
    if (!tState.bSized)
    {
        *psError = "the listing has no size line";
        return false;
    }
    // sApplyGrid indexes a row for each y up to the height, so a grid cut short by the end of the
    // text must stop here.
    if (tState.nGridRowsLeft > 0)
    {
        *psError = "the grid has fewer than height + 1 rows";
        return false;
    }
    // Checked after the last line because the version line may stand anywhere outside the grid.
    const std::string sProblem = sVersionProblem(tState);
    if (!sProblem.empty())
    {
        *psError = sProblem;
        return false;
    }
    if (!sApplyGrid(&tState, psError))
    {
        return false;
    }
    *ptSource = std::move(tState.tSource);
    return true;
}

// Fields are written in a fixed order with no offsets or tags, so the version alone tells a reader
// which parts are present. Nothing is validated here; the source is expected to hold what its
// version can store.
std::vector<uint8_t> MapFileBuildImage(const SMAPFILESOURCE& rtSource)
{
    // A version above the newest is laid out like the newest, while the header keeps the number as
    // given.
    const int32_t nVersion = std::min(rtSource.nVersion, MAPFILE_NEWEST_VERSION);
    const bool bSubst = rtSource.nSubstType == 1 || rtSource.nSubstType == 2;
    std::vector<uint8_t> vBytes;
    sPut(&vBytes, rtSource.nVersion);
    sPut(&vBytes, rtSource.nSizeX);
    sPut(&vBytes, rtSource.nSizeY);
    if (nVersion >= VERSION_ACT)
    {
        sPut(&vBytes, rtSource.nAct);
    }
    if (nVersion >= VERSION_SUBST_TYPE)
    {
        sPut(&vBytes, rtSource.nSubstType);
    }
    if (nVersion >= VERSION_TILE_FILES)
    {
        // The count comes first, then each name with a terminating zero byte and no padding, so
        // later words need not be aligned to 4 bytes.
        sPut(&vBytes, static_cast<int32_t>(rtSource.vTileFiles.size()));
        for (const std::string& sName : rtSource.vTileFiles)
        {
            vBytes.insert(vBytes.end(), sName.begin(), sName.end());
            vBytes.push_back(0);
        }
    }
    if (nVersion >= VERSION_SKIPPED_PAIR && nVersion <= VERSION_SKIPPED_PAIR_LAST)
    {
        sPut(&vBytes, 0);
        sPut(&vBytes, 0);
    }
    sPutLayers(&vBytes, rtSource, nVersion);
    if (nVersion >= VERSION_UNITS)
    {
        sPut(&vBytes, static_cast<int32_t>(rtSource.vUnits.size()));
        for (const SMAPFILEUNIT& rtUnit : rtSource.vUnits)
        {
            for (const int32_t nWord : {rtUnit.nType, rtUnit.nId, rtUnit.nX, rtUnit.nY})
            {
                sPut(&vBytes, nWord);
            }
            // A unit takes 5 words from version 6 and 4 words before it.
            if (nVersion >= VERSION_UNIT_FLAGS)
            {
                sPut(&vBytes, static_cast<int32_t>(rtUnit.dwFlags));
            }
        }
    }
    // This zero word comes before the cluster count, and only when a substitution type is set.
    if (nVersion >= VERSION_CLUSTER_WORD && bSubst)
    {
        sPut(&vBytes, 0);
    }
    if (nVersion >= VERSION_CLUSTERS && bSubst)
    {
        sPut(&vBytes, static_cast<int32_t>(rtSource.vClusters.size()));
        for (const SMAPFILECLUSTER& rtCluster : rtSource.vClusters)
        {
            for (const int32_t nWord : {rtCluster.nX, rtCluster.nY, rtCluster.nWidth, rtCluster.nHeight})
            {
                sPut(&vBytes, nWord);
            }
            if (nVersion >= VERSION_VARIANTS)
            {
                sPut(&vBytes, rtCluster.nVariants);
            }
        }
    }
    if (nVersion >= VERSION_PATHS)
    {
        sPut(&vBytes, static_cast<int32_t>(rtSource.vPaths.size()));
        for (const SMAPFILEPATH& rtPath : rtSource.vPaths)
        {
            // The step count precedes the start position, and the start is not counted as a step.
            sPut(&vBytes, static_cast<int32_t>(rtPath.vSteps.size()));
            sPut(&vBytes, rtPath.nX);
            sPut(&vBytes, rtPath.nY);
            for (const SMAPFILESTEP& rtStep : rtPath.vSteps)
            {
                sPut(&vBytes, rtStep.nX);
                sPut(&vBytes, rtStep.nY);
                // Before version 15 a step is just x and y, and its action is dropped.
                if (nVersion >= VERSION_PATH_ACTIONS)
                {
                    sPut(&vBytes, rtStep.nAction);
                }
            }
        }
    }
    return vBytes;
}

// Matches PFNLISTINGBUILD, so both the command line and the folder walk can call it. The output is
// opened only after the parse has succeeded, so a malformed listing leaves an earlier output in
// place.
bool MapFileBuildFromListing(const std::string& sListingPath, const std::string& sOutputPath,
                             std::string* psError)
{
    std::string sText;
    if (!ListingReadText(sListingPath, &sText))
    {
        *psError = "cannot read " + sListingPath;
        return false;
    }
    SMAPFILESOURCE tSource;
    if (!MapFileParseListing(sText, &tSource, psError))
    {
        *psError = sListingPath + ", " + *psError;
        return false;
    }
    return ListingWriteFile(sOutputPath, MapFileBuildImage(tSource), psError);
}

// Picks up listings whose names end in ".km1.txt" and stops at the first that fails.
bool MapFilesBuildBundled(const std::string& sDataFolder, const std::string& sOutputRoot,
                          std::string* psError)
{
    return ListingsBuildTiles(sDataFolder, sOutputRoot, ".km1", &MapFileBuildFromListing, psError);
}
