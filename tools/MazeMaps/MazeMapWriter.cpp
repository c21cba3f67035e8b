/*
 * Turns a maze-room listing into map files. Each listing line is parsed into SMAZEMAP records, and
 * one rooms, specials or series line can expand into many of them. Each record is then laid out as
 * floor, wall and marker cells, turned into a file image by MapFileBuildImage and written under
 * the output root. The parser checks sizes, masks and unit positions, and the image builder relies
 * on those checks without repeating them. Unit lines add to the last record in the vector, so
 * their place in the listing matters. Writing starts only once the whole listing has parsed.
 */
#include "tools/MazeMaps/MazeMapWriter.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "tools/Listings/ListingFiles.h"
#include "tools/MapFiles/MapFileWriter.h"

namespace
{

// A side of 3 is the smallest at which the centre cell, at side / 2 = 1, stays off the outer cells
// 0 and 2 that the walls take.
constexpr int32_t MIN_SIDE = 3;
constexpr int32_t MAX_SIDE = 64;
constexpr int32_t MAX_ACT = 4;
// The four exit bits together: 1 + 2 + 4 + 8 = 15, so every value from 0 to 15 is a valid mask.
constexpr int32_t MAX_EXITS = 15;
// Variants are named by one letter, so 26 of them reach from 'a' to 'z'.
constexpr int32_t MAX_VARIANTS = 26;
// Series numbers start at 0, so 100 maps end at 99 and the names keep two digits.
constexpr int32_t MAX_SERIES = 100;

constexpr uint32_t EXIT_WEST = 1;
constexpr uint32_t EXIT_EAST = 2;
constexpr uint32_t EXIT_SOUTH = 4;
constexpr uint32_t EXIT_NORTH = 8;

// Cell words: a floor of style 0 with its sequence; walls of style 0 with
// their orientations (1 along x, 2 along y, 3 and 4 a corner or pillar).
constexpr uint32_t CELL_FLOOR = 0x2;
constexpr uint32_t CELL_WALL = 0x1;
constexpr uint32_t CELL_HIDDEN = 0x80000000U;
constexpr int CELL_SEQUENCE_SHIFT = 8;
constexpr int CELL_STYLE_SHIFT = 20;
constexpr uint32_t ORIENT_ALONG_X = 1;
constexpr uint32_t ORIENT_ALONG_Y = 2;
constexpr uint32_t ORIENT_CORNER = 3;
constexpr uint32_t ORIENT_CORNER_TOP = 4;
// A corner needs two wall pieces in one cell, orientation 3 in layer 0 and orientation 4 in layer
// 1, so sSetWall needs both layers to exist.
constexpr int32_t MAP_WALL_LAYERS = 2;

const char* const sgcRoomsFolder = "DATA/GLOBAL/TILES";
const char* const sgcListingName = "MazeRooms.txt";

// Returns false in every case, so a parser can set the message and fail in one return statement.
// psError must not be null.
bool sFail(std::string* psError, int nLine, const std::string& sWhy)
{
    *psError = "line " + std::to_string(nLine) + ": " + sWhy;
    return false;
}

bool sParseMarker(const std::string& sWord, EMAZEMARKER* peMarker)
{
    if (sWord == "entrance")
    {
        *peMarker = EMAZEMARKER::Entrance;
    }
    else if (sWord == "exit")
    {
        *peMarker = EMAZEMARKER::Exit;
    }
    else if (sWord == "point")
    {
        *peMarker = EMAZEMARKER::Point;
    }
    else
    {
        return false;
    }
    return true;
}

// Gives the kind letter in the names of special rooms. The specials branch calls it only after
// sParseMarker has succeeded, so None and its '?' do not reach a file name.
char sMarkerLetter(EMAZEMARKER eMarker)
{
    switch (eMarker)
    {
    case EMAZEMARKER::Entrance:
        return 'e';
    case EMAZEMARKER::Exit:
        return 'x';
    case EMAZEMARKER::Point:
        return 'p';
    case EMAZEMARKER::None:
        break;
    }
    return '?';
}

// Pads to two digits, so 5 becomes "05" and 12 stays "12". Masks end at 15, so two digits are
// enough.
std::string sMaskText(uint32_t dwExits)
{
    std::string sText = std::to_string(dwExits);
    if (dwExits < 10)
    {
        sText.insert(sText.begin(), '0');
    }
    return sText;
}

// Reads "<act> <width> <height>" into the map.
bool sParseShape(std::istringstream& rtWords, SMAZEMAP* ptMap)
{
    std::string sAct;
    std::string sWidth;
    std::string sHeight;
    int64_t nAct = 0;
    int64_t nWidth = 0;
    int64_t nHeight = 0;
    // The map is written to only after all three words have passed their range checks, so a failed
    // parse leaves it as it was.
    if (!(rtWords >> sAct >> sWidth >> sHeight) || !ListingParseNumber(sAct, 0, MAX_ACT, &nAct) ||
        !ListingParseNumber(sWidth, MIN_SIDE, MAX_SIDE, &nWidth) ||
        !ListingParseNumber(sHeight, MIN_SIDE, MAX_SIDE, &nHeight))
    {
        return false;
    }
    ptMap->nAct = static_cast<int32_t>(nAct);
    ptMap->nWidth = static_cast<int32_t>(nWidth);
    ptMap->nHeight = static_cast<int32_t>(nHeight);
    return true;
}

bool sParseMask(const std::string& sWord, uint32_t* pdwExits)
{
    int64_t nExits = 0;
    if (!ListingParseNumber(sWord, 0, MAX_EXITS, &nExits))
    {
        return false;
    }
    *pdwExits = static_cast<uint32_t>(nExits);
    return true;
}

struct SUNITTYPEWORD
{
    const char* szWord;
    int32_t nType;
};

// The words cover types 1, 2, 4 and 5; a listing reaches types 0 and 3 by writing the number.
constexpr SUNITTYPEWORD sgcUnitTypes[] = {
    {"monster", 1},
    {"object", 2},
    {"item", 4},
    {"tile", 5},
};

// "unit <type> <id> <x> <y> [<flags>]": a unit of the map of the last map line.
bool sParseUnit(std::istringstream& rtWords, int nLine, bool bAfterMap, std::vector<SMAZEMAP>* pvMaps,
                std::string* psError)
{
    // back() is the right map only while nothing but unit lines has followed the map line. After a
    // rooms, specials or series line it would be the last generated room, so such a unit is
    // refused.
    if (!bAfterMap || pvMaps->empty())
    {
        return sFail(psError, nLine, "a unit line follows a map line");
    }
    SMAZEMAP& rtMap = pvMaps->back();
    std::vector<std::string> vWords;
    std::string sWord;
    while (rtWords >> sWord)
    {
        vWords.push_back(sWord);
    }
    // The type, id, x and y are required and the flags optional. The check also makes the indexing
    // of vWords[0] to vWords[3] below valid.
    if (vWords.size() < 4 || vWords.size() > 5)
    {
        return sFail(psError, nLine, "expected 'unit <type> <id> <x> <y> [<flags>]'");
    }
    SMAPFILEUNIT tUnit{};
    int64_t nValue = 0;
    const auto* ptType =
        std::find_if(std::begin(sgcUnitTypes), std::end(sgcUnitTypes),
                     [&](const SUNITTYPEWORD& rtType) { return vWords[0] == rtType.szWord; });
    if (ptType != std::end(sgcUnitTypes))
    {
        tUnit.nType = ptType->nType;
    }
    else if (ListingParseNumber(vWords[0], 0, 5, &nValue))
    {
        tUnit.nType = static_cast<int32_t>(nValue);
    }
    else
    {
        return sFail(psError, nLine, "the unit type must be monster, object, item, tile or a number 0 to 5");
    }
    int64_t nId = 0;
    int64_t nX = 0;
    int64_t nY = 0;
    int64_t nFlags = 0;
    // Positions are in subtiles, five to a tile, so a map 8 tiles wide accepts x from 0 to 39.
    // Without a fifth word nFlags keeps its 0.
    if (!ListingParseNumber(vWords[1], 0, INT32_MAX, &nId) ||
        !ListingParseNumber(vWords[2], 0, 5 * rtMap.nWidth - 1, &nX) ||
        !ListingParseNumber(vWords[3], 0, 5 * rtMap.nHeight - 1, &nY) ||
        (vWords.size() == 5 && !ListingParseNumber(vWords[4], 0, UINT32_MAX, &nFlags)))
    {
        return sFail(psError, nLine, "a unit needs an id of 0 or more and a position inside its map");
    }
    tUnit.nId = static_cast<int32_t>(nId);
    tUnit.nX = static_cast<int32_t>(nX);
    tUnit.nY = static_cast<int32_t>(nY);
    tUnit.dwFlags = static_cast<uint32_t>(nFlags);
    rtMap.vUnits.push_back(tUnit);
    return true;
}

// Parses one line that is neither blank nor a comment and appends what it names to pvMaps. The
// unit kind is split off first because it has no name or shape; the other kinds share "<name>
// <act> <width> <height>", which is read before the kind is looked at. An unknown kind with a
// malformed shape therefore gets the shape message.
bool sParseLine(const std::string& sLine, int nLine, bool bAfterMap, std::vector<SMAZEMAP>* pvMaps,
                std::string* psError)
{
    std::istringstream tWords(sLine);
    std::string sKind;
    tWords >> sKind;
    if (sKind == "unit")
    {
        return sParseUnit(tWords, nLine, bAfterMap, pvMaps, psError);
    }
    std::string sName;
    tWords >> sName;
    SMAZEMAP tMap;
    if (sName.empty() || !sParseShape(tWords, &tMap))
    {
        return sFail(psError, nLine, "expected '" + sKind + " <name> <act> <width> <height> ...'");
    }
    std::string sWord;
    if (sKind == "rooms")
    {
        int64_t nVariants = 0;
        if (!(tWords >> sWord) || !ListingParseNumber(sWord, 1, MAX_VARIANTS, &nVariants))
        {
            return sFail(psError, nLine, "the variant count must be 1 to 26");
        }
        // Makes one record for each pair of mask and variant: 2 variants give 16 * 2 = 32 rooms,
        // from E00a and E00b to E15a and E15b.
        for (uint32_t dwExits = 0; dwExits <= MAX_EXITS; ++dwExits)
        {
            for (int32_t nVariant = 0; nVariant < nVariants; ++nVariant)
            {
                SMAZEMAP tRoom = tMap;
                tRoom.sName = sName + "/E" + sMaskText(dwExits) + static_cast<char>('a' + nVariant) + ".km1";
                tRoom.dwExits = dwExits;
                tRoom.nVariant = nVariant;
                pvMaps->push_back(tRoom);
            }
        }
    }
    else if (sKind == "specials")
    {
        EMAZEMARKER eMarker = EMAZEMARKER::None;
        if (!(tWords >> sWord) || !sParseMarker(sWord, &eMarker))
        {
            return sFail(psError, nLine, "the kind must be entrance, exit or point");
        }
        bool bAny = false;
        // Each remaining word is one mask and gives one room, so masks 1 and 12 with the kind exit
        // name S01x and S12x. Rooms before a bad mask are already in pvMaps when the line fails.
        while (tWords >> sWord)
        {
            SMAZEMAP tRoom = tMap;
            if (!sParseMask(sWord, &tRoom.dwExits))
            {
                return sFail(psError, nLine, "an exits mask must be 0 to 15: '" + sWord + "'");
            }
            tRoom.eMarker = eMarker;
            tRoom.sName = sName + "/S" + sMaskText(tRoom.dwExits) + sMarkerLetter(eMarker) + ".km1";
            pvMaps->push_back(tRoom);
            bAny = true;
        }
        if (!bAny)
        {
            return sFail(psError, nLine, "a specials line names at least one exits mask");
        }
    }
    else if (sKind == "map")
    {
        if (!(tWords >> sWord) || !sParseMask(sWord, &tMap.dwExits))
        {
            return sFail(psError, nLine, "the exits mask must be 0 to 15");
        }
        // The marker is optional. When the word is missing the stream goes into its failed state,
        // so the check for a further word below fails too and the marker stays None.
        if (tWords >> sWord && !sParseMarker(sWord, &tMap.eMarker))
        {
            return sFail(psError, nLine, "the kind must be entrance, exit or point");
        }
        if (tWords >> sWord)
        {
            return sFail(psError, nLine, "unexpected '" + sWord + "'");
        }
        tMap.sName = sName + ".km1";
        pvMaps->push_back(tMap);
    }
    else if (sKind == "series")
    {
        // "<prefix><nn>" for nn = 00 .. count - 1, all of one shape and mask.
        int64_t nCount = 0;
        if (!(tWords >> sWord) || !sParseMask(sWord, &tMap.dwExits))
        {
            return sFail(psError, nLine, "the exits mask must be 0 to 15");
        }
        if (!(tWords >> sWord) || !ListingParseNumber(sWord, 1, MAX_SERIES, &nCount))
        {
            return sFail(psError, nLine, "the map count must be 1 to 100");
        }
        if (tWords >> sWord)
        {
            return sFail(psError, nLine, "unexpected '" + sWord + "'");
        }
        for (int64_t i = 0; i < nCount; ++i)
        {
            SMAZEMAP tPiece = tMap;
            tPiece.sName = sName + (i < 10 ? "0" : "") + std::to_string(i) + ".km1";
            pvMaps->push_back(tPiece);
        }
    }
    else
    {
        return sFail(psError, nLine, "unknown line kind '" + sKind + "'");
    }
    return true;
}

// Puts a wall piece into layer 0 and resolves meetings with a wall already there. For example, the
// north wall gives cell (0, 0) orientation 1; the west wall then arrives with 2, which differs, so
// the cell becomes 3 and layer 1 gets 4. The result does not depend on which wall comes first, and
// a cell that is already a corner stays one. Passing ORIENT_CORNER makes a corner piece on an
// empty cell at once.
void sSetWall(SMAPFILESOURCE& rtSource, int32_t nX, int32_t nY, uint32_t dwOrientation)
{
    MapFileCell(rtSource.vWalls[0], rtSource, nX, nY) = CELL_WALL;
    uint32_t& rdwOrientation = MapFileCell(rtSource.vOrientations[0], rtSource, nX, nY);
    // Where two walls meet the cell becomes a corner: 3 below, 4 above.
    if (rdwOrientation != 0 && rdwOrientation != dwOrientation)
    {
        dwOrientation = ORIENT_CORNER;
    }
    rdwOrientation = dwOrientation;
    if (dwOrientation == ORIENT_CORNER)
    {
        MapFileCell(rtSource.vWalls[1], rtSource, nX, nY) = CELL_WALL;
        MapFileCell(rtSource.vOrientations[1], rtSource, nX, nY) = ORIENT_CORNER_TOP;
    }
}

} // namespace

// None has no style and gives -1, which must not be shifted into a cell word; MazeMapBuildImage
// tests for None before it calls this.
int32_t MazeMapMarkerStyle(EMAZEMARKER eMarker)
{
    switch (eMarker)
    {
    case EMAZEMARKER::Entrance:
        return 0;
    case EMAZEMARKER::Exit:
        return 1;
    case EMAZEMARKER::Point:
        return 32;
    case EMAZEMARKER::None:
        break;
    }
    return -1;
}

// Appends to pvMaps without clearing it, and on failure the maps of the earlier lines stay in it,
// so the caller should pass an empty vector and use it only on success.
bool MazeMapParseListing(const std::string& sText, std::vector<SMAZEMAP>* pvMaps, std::string* psError)
{
    std::istringstream tStream(sText);
    std::string sLine;
    int nLine = 0;
    // Unit lines belong to the map line before them (comments may come between).
    bool bAfterMap = false;
    while (std::getline(tStream, sLine))
    {
        // Counted before blank and comment lines are skipped, so that messages give the line's
        // real place in the listing.
        ++nLine;
        if (!sLine.empty() && sLine.back() == '\r')
        {
            sLine.pop_back();
        }
        // The first character that is not a blank decides, so an indented '#' also starts a
        // comment. Skipped lines leave bAfterMap unchanged.
        if (sLine.find_first_not_of(" \t") == std::string::npos ||
            sLine[sLine.find_first_not_of(" \t")] == '#')
        {
            continue;
        }
        if (!sParseLine(sLine, nLine, bAfterMap, pvMaps, psError))
        {
            return false;
        }
        std::string sKind;
        std::istringstream(sLine) >> sKind;
        // A unit line keeps the state but cannot start it, so several units may follow one map
        // line, and any other kind ends the run.
        bAfterMap = sKind == "map" || (bAfterMap && sKind == "unit");
    }
    return true;
}

std::vector<uint8_t> MazeMapBuildImage(const SMAZEMAP& rtMap)
{
    SMAPFILESOURCE tSource =
        MapFileNewSource(MAPFILE_NEWEST_VERSION, rtMap.nWidth, rtMap.nHeight, MAP_WALL_LAYERS, 1);
    tSource.nAct = rtMap.nAct;
    const int32_t nW = rtMap.nWidth;
    const int32_t nH = rtMap.nHeight;
    // Even variants get sequence 0 and odd ones 1, so the floor word is 0x002 for variant 'a' and
    // 0x102 for 'b'.
    const auto dwSequence = static_cast<uint32_t>(rtMap.nVariant % 2);
    // Only the nW x nH tiles are filled. The layers also have an extra right column and bottom
    // row, which keep the zeros of MapFileNewSource.
    for (int32_t nY = 0; nY < nH; ++nY)
    {
        for (int32_t nX = 0; nX < nW; ++nX)
        {
            MapFileCell(tSource.vFloors[0], tSource, nX, nY) = CELL_FLOOR | dwSequence << CELL_SEQUENCE_SHIFT;
        }
    }
    for (int32_t nX = 0; nX < nW; ++nX)
    {
        if ((rtMap.dwExits & EXIT_NORTH) == 0)
        {
            sSetWall(tSource, nX, 0, ORIENT_ALONG_X);
        }
        if ((rtMap.dwExits & EXIT_SOUTH) == 0)
        {
            sSetWall(tSource, nX, nH - 1, ORIENT_ALONG_X);
        }
    }
    // This pass meets the cells of the first one at the ends of the rows, and sSetWall makes the
    // corners there. Where only one of the two sides is closed, the end cell stays a plain wall
    // piece.
    for (int32_t nY = 0; nY < nH; ++nY)
    {
        if ((rtMap.dwExits & EXIT_WEST) == 0)
        {
            sSetWall(tSource, 0, nY, ORIENT_ALONG_Y);
        }
        if ((rtMap.dwExits & EXIT_EAST) == 0)
        {
            sSetWall(tSource, nW - 1, nY, ORIENT_ALONG_Y);
        }
    }
    if (rtMap.nVariant >= 2)
    {
        // A pillar, placed by the variant, clear of the walls and the centre.
        const int32_t nX = 1 + (rtMap.nVariant % (nW / 2 - 1));
        sSetWall(tSource, nX, nH - 2, ORIENT_CORNER);
    }
    // Written after the walls, straight into the cell and not through sSetWall, which would set a
    // plain wall word. The style sits above bit 20: an exit gives 0x80100001 and a point
    // 0x82000001. An 8 x 8 room has its marker at (4, 4).
    if (rtMap.eMarker != EMAZEMARKER::None)
    {
        const auto dwStyle = static_cast<uint32_t>(MazeMapMarkerStyle(rtMap.eMarker));
        MapFileCell(tSource.vWalls[0], tSource, nW / 2, nH / 2) =
            CELL_HIDDEN | CELL_WALL | dwStyle << CELL_STYLE_SHIFT;
        MapFileCell(tSource.vOrientations[0], tSource, nW / 2, nH / 2) = MAZEMAP_MARKER_ORIENTATION;
    }
    tSource.vUnits = rtMap.vUnits;
    return MapFileBuildImage(tSource);
}

// mazemap-build hands this function to ListingToolMain, so its signature has to keep fitting that
// parameter. A malformed listing writes nothing, while a failed write stops the loop and leaves
// the maps written before it in place.
bool MazeMapBuildFromListing(const std::string& sListingPath, const std::string& sOutputRoot,
                             std::string* psError)
{
    std::string sText;
    if (!ListingReadText(sListingPath, &sText))
    {
        *psError = sListingPath + ": cannot be read";
        return false;
    }
    std::vector<SMAZEMAP> vMaps;
    if (!MazeMapParseListing(sText, &vMaps, psError))
    {
        *psError = sListingPath + ": " + *psError;
        return false;
    }
    for (const SMAZEMAP& rtMap : vMaps)
    {
        if (!ListingWriteFile(sOutputRoot + "/" + rtMap.sName, MazeMapBuildImage(rtMap), psError))
        {
            return false;
        }
    }
    return true;
}

bool MazeMapsBuildBundled(const std::string& sDataFolder, const std::string& sOutputRoot,
                          std::string* psError)
{
    const std::string sListing = sDataFolder + "/" + sgcRoomsFolder + "/" + sgcListingName;
    // A data folder without this listing counts as success, with nothing written and psError
    // untouched.
    if (!std::filesystem::exists(sListing))
    {
        return true;
    }
    return MazeMapBuildFromListing(sListing, sOutputRoot + "/" + sgcRoomsFolder, psError);
}
