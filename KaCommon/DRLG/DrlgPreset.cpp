// Preset map files: the parser and the shared cache. A map file is read whole,
// every count and layer is checked against the image's length, the layers are
// copied once into one aligned block, and the units, paths and clusters become
// records of the process-wide heap. The cache holds one record per file name,
// counted references, newest first; its lock is the tile substitutions'
// map-file lock, which exists only while the files are not all loaded at
// start-up.
#include "KaCommon/DRLG/DrlgPreset.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/MonTables.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/SuperUniques.h"
#include "KaCommon/DATATBLS/TileSubs.h"
#include "KaCommon/DRLG/DrlgActObjects.h"
#include "KaCommon/DRLG/DrlgTileSub.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaHeaders/KaTypes.h"
#include "KaHell/SRC/Archive/Archive.h"

namespace
{

// Room for 259 characters and the terminator; PresetLoadFile cuts a longer name to that.
constexpr size_t PRESET_NAME_SIZE = 260;

// The parsed file is held inside the record rather than pointed to. Callers receive the address of
// tFile, and PresetFreeFile finds the record again by comparing that address, so a record must not
// move while it is in use.
struct SDRLGFILELINK
{
    char szName[PRESET_NAME_SIZE];
    int32_t nRefCount; // changed only by atomic increment and decrement
    SDRLGFILE tFile;
    SDRLGFILELINK* ptNext;
};

SDRLGFILELINK* sgptDrlgFileList = nullptr;

// Holds the map-file lock, when it exists, for one cache operation.
class CSUBSFILESLOCK
{
public:
    // The section pointer is copied once, so the destructor leaves exactly what the constructor
    // entered, even if the global has changed in between.
    CSUBSFILESLOCK() : m_ptSection(gptSubsFilesCS)
    {
        if (m_ptSection != nullptr)
        {
            PaluEnterCriticalSection(m_ptSection, __LINE__);
        }
    }
    ~CSUBSFILESLOCK()
    {
        if (m_ptSection != nullptr)
        {
            PaluLeaveCriticalSection(m_ptSection, __LINE__);
        }
    }
    // A copy would leave the section a second time, so copying is ruled out.
    CSUBSFILESLOCK(const CSUBSFILESLOCK&) = delete;
    CSUBSFILESLOCK& operator=(const CSUBSFILESLOCK&) = delete;

private:
    CRITICAL_SECTION* m_ptSection;
};

// ---------------------------------------------------------------------------
// Reading the image
// ---------------------------------------------------------------------------

constexpr int32_t MAPFILE_LAYERS_OLD_FORMAT = 4;    // versions 1 to 3: wall, floor, orientation, tag
constexpr int32_t MAPFILE_FIRST_COUNTED_LAYERS = 4; // nWalls from this version
// The names with FIRST give the first version that has a feature and are compared with >= or <;
// those with LAST are inclusive ends of a range.
constexpr int32_t MAPFILE_FIRST_UNITS = 2;
constexpr int32_t MAPFILE_FIRST_NAMES = 3;
constexpr int32_t MAPFILE_LAST_UNCONVERTED_MONSTER = 4;
constexpr int32_t MAPFILE_FIRST_ITEM_CODE = 5;
constexpr int32_t MAPFILE_FIRST_UNIT_FLAGS = 6;
constexpr int32_t MAPFILE_FIRST_NEW_OBJECT_IDS = 6;
constexpr int32_t MAPFILE_FIRST_NEW_ORIENTATIONS = 7;
constexpr int32_t MAPFILE_FIRST_ACT = 8;
constexpr int32_t MAPFILE_FIRST_SKIPPED_PAIR = 9;
constexpr int32_t MAPFILE_LAST_SKIPPED_PAIR = 13;
constexpr int32_t MAPFILE_FIRST_SUBST_TYPE = 10;
constexpr int32_t MAPFILE_FIRST_CLUSTERS = 12;
constexpr int32_t MAPFILE_FIRST_VARIANTS = 13;
constexpr int32_t MAPFILE_FIRST_PATHS = 14;
constexpr int32_t MAPFILE_FIRST_PATH_ACTIONS = 15;
constexpr int32_t MAPFILE_FIRST_FLOOR_COUNT = 16;
constexpr int32_t MAPFILE_MAX_ACT = 4;
constexpr int32_t MAPFILE_MAX_SUBST_TYPE = 2;
// Kept in 64 bits so that a map size multiplied by it in sOnMap cannot overflow.
constexpr int64_t MAPFILE_SUBTILES_PER_TILE = 5;

// Object ids of version 6 and later: below this, entries of the act's object
// list; from it, classes plus this base.
constexpr int32_t MAPFILE_OBJECT_CLASS_BASE = 150;
// In files before version 6 this object id becomes class -1, which makes sReadUnits leave the unit
// out.
constexpr int32_t MAPFILE_OLD_DROPPED_OBJECT = 573;
// The item that item id 0 names.
constexpr char sgcszMapItemCode[] = "HDM";

// Monster classes that stand for objects in the maps of one act.
struct SMAPMONSTEROBJECT
{
    int32_t nAct;
    int32_t nMonster;
    int32_t nObject;
};
constexpr SMAPMONSTEROBJECT sgctMapMonsterObjects[] = {
    {2, MONSTER_BOG_ELDER, OBJECT_RUBBLE_382},   {2, MONSTER_GATE_GUARDIAN, OBJECT_RUBBLE_404},
    {4, MONSTER_PEDDLER, OBJECT_PEDDLER_SPOT},   {4, MONSTER_PIT_KEEPER, OBJECT_ALTAR_EAST},
    {4, MONSTER_RESERVED538, OBJECT_ALTAR_WEST}, {4, MONSTER_PIT_STEWARD, OBJECT_ALTAR_NORTH},
};

// The old orientation numbering (files before version 7) in today's.
constexpr int32_t sgcnOldOrientations[] = {0, 1, 2,  1,  2,  3,  3,  5,  5,  6,  6,  7, 7,
                                           8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20};

// A cursor over the image. nAt must never exceed nSize, because sRemaining subtracts them unsigned
// and would wrap to a huge value; every advance is therefore preceded by a length check.
struct SMAPREADER
{
    const uint8_t* pImage;
    uint32_t nSize;
    uint32_t nAt;
    const char* szError;
};

// What the header says, beyond what the record keeps.
struct SMAPHEADER
{
    int32_t nVersion;
    int32_t nAct;
};

// Returns false so that a caller can record the reason and give up in one statement. Only the
// pointer is kept, and it is read after parsing has ended, so the text must be a literal or live
// as long.
bool sFail(SMAPREADER& rtReader, const char* szWhy)
{
    rtReader.szError = szWhy;
    return false;
}

uint32_t sRemaining(const SMAPREADER& rtReader)
{
    return rtReader.nSize - rtReader.nAt;
}

// On failure neither the cursor nor the value changes. The word is copied bytewise because
// tile-file names have arbitrary lengths and can leave the cursor at an address not aligned for an
// integer.
bool sReadWord(SMAPREADER& rtReader, int32_t* pnValue)
{
    if (sRemaining(rtReader) < sizeof(int32_t))
    {
        return sFail(rtReader, "the file ends inside its data");
    }
    std::memcpy(pnValue, rtReader.pImage + rtReader.nAt, sizeof(int32_t));
    rtReader.nAt += sizeof(int32_t);
    return true;
}

// True when nCount records of nWords words each fit in what is left.
bool sFits(const SMAPREADER& rtReader, int64_t nCount, int64_t nWords)
{
    // Dividing what is left avoids a product of count and size that might overflow. With 50 bytes
    // left and records of 3 words, 50 / 12 allows 4 records. nWords must not be 0.
    return nCount >= 0 && nCount <= static_cast<int64_t>(sRemaining(rtReader)) / (nWords * 4);
}

bool sSkipWords(SMAPREADER& rtReader, int64_t nWords)
{
    if (!sFits(rtReader, nWords, 1))
    {
        return sFail(rtReader, "the file ends inside its data");
    }
    rtReader.nAt += static_cast<uint32_t>(nWords * 4);
    return true;
}

// A count that must not be negative and whose records of nWords words must fit.
bool sReadCount(SMAPREADER& rtReader, int64_t nWords, const char* szWhy, int32_t* pnCount)
{
    if (!sReadWord(rtReader, pnCount))
    {
        return false;
    }
    // Once this holds, the reads of those records cannot run out of data, which is why the loops
    // over units and clusters ignore the result of sReadWord.
    if (!sFits(rtReader, *pnCount, nWords))
    {
        return sFail(rtReader, szWhy);
    }
    return true;
}

// Reads the fields in file order, each only if the version has it. An absent field keeps the value
// it had, so the record and the header must come in zeroed.
bool sReadHeader(SMAPREADER& rtReader, SDRLGFILE* ptFile, SMAPHEADER* ptHeader)
{
    if (!sReadWord(rtReader, &ptHeader->nVersion) || !sReadWord(rtReader, &ptFile->nSizeX) ||
        !sReadWord(rtReader, &ptFile->nSizeY))
    {
        return false;
    }
    if (ptHeader->nVersion < 1)
    {
        return sFail(rtReader, "the version is below 1");
    }
    // A newer version number is read by the rules of the newest layout known here. Clamping it
    // also lets later tests compare with DRLGFILE_VERSION directly.
    ptHeader->nVersion = std::min(ptHeader->nVersion, DRLGFILE_VERSION);
    if (ptFile->nSizeX < 0 || ptFile->nSizeY < 0)
    {
        return sFail(rtReader, "a negative map size");
    }
    if (ptHeader->nVersion >= MAPFILE_FIRST_ACT)
    {
        if (!sReadWord(rtReader, &ptHeader->nAct))
        {
            return false;
        }
        if (ptHeader->nAct < 0)
        {
            return sFail(rtReader, "a negative act");
        }
        ptHeader->nAct = std::min(ptHeader->nAct, MAPFILE_MAX_ACT);
    }
    if (ptHeader->nVersion >= MAPFILE_FIRST_SUBST_TYPE)
    {
        if (!sReadWord(rtReader, &ptFile->nSubstType))
        {
            return false;
        }
        if (ptFile->nSubstType < 0 || ptFile->nSubstType > MAPFILE_MAX_SUBST_TYPE)
        {
            return sFail(rtReader, "a substitution type other than 0, 1 or 2");
        }
    }
    if (ptHeader->nVersion >= MAPFILE_FIRST_NAMES)
    {
        int32_t nNames = 0;
        if (!sReadWord(rtReader, &nNames))
        {
            return false;
        }
        // A name takes at least one byte, so a count above the bytes left is impossible. This
        // bounds the loop before it begins.
        if (nNames < 0 || static_cast<uint32_t>(nNames) > sRemaining(rtReader))
        {
            return sFail(rtReader, "more tile-file names than the file holds");
        }
        for (int32_t nName = 0; nName < nNames; ++nName)
        {
            const uint8_t* pName = rtReader.pImage + rtReader.nAt;
            // The search is limited to the bytes left, so a missing terminator cannot lead past
            // the image. The names are checked and stepped over; none is stored.
            const void* pEnd = std::memchr(pName, 0, sRemaining(rtReader));
            if (pEnd == nullptr)
            {
                return sFail(rtReader, "a tile-file name without its end");
            }
            // A count above the names there are takes the words after them
            // for names: empty, or holding bytes no file name holds.
            const auto* pNameEnd = static_cast<const uint8_t*>(pEnd);
            if (pNameEnd == pName ||
                std::any_of(pName, pNameEnd, [](uint8_t b) { return b < 0x20 || b == 0x7F; }))
            {
                return sFail(rtReader, "a tile-file name count that its names do not match");
            }
            // The step past the terminator can leave the cursor off a multiple of four; the
            // readers that follow copy bytes and do not mind.
            rtReader.nAt = static_cast<uint32_t>(pNameEnd - rtReader.pImage) + 1;
        }
    }
    if (ptHeader->nVersion >= MAPFILE_FIRST_SKIPPED_PAIR && ptHeader->nVersion <= MAPFILE_LAST_SKIPPED_PAIR)
    {
        return sSkipWords(rtReader, 2);
    }
    return true;
}

// These types carry two extras that must be read in step with the file: a tag layer after the
// shadow, and a cluster list after the units.
bool sHasSubstitutions(const SDRLGFILE* ptFile)
{
    return ptFile->nSubstType == 1 || ptFile->nSubstType == 2;
}

// Rewrites the orientation layers in place. They belong to the record's own block, so the image
// keeps its old numbers.
bool sConvertOldOrientations(SMAPREADER& rtReader, SDRLGFILE* ptFile, int64_t nCells)
{
    for (int32_t nWall = 0; nWall < ptFile->nWalls; ++nWall)
    {
        uint32_t* pdwCells = ptFile->apdwOrientations[nWall];
        for (int64_t nCell = 0; nCell < nCells; ++nCell)
        {
            // The signed cast turns a cell with its top bit set into a negative number, so one
            // range test rejects both ends.
            const auto nOld = static_cast<int32_t>(pdwCells[nCell]);
            if (nOld < 0 || nOld >= static_cast<int32_t>(std::size(sgcnOldOrientations)))
            {
                return sFail(rtReader, "an orientation of the old numbering outside 0..24");
            }
            pdwCells[nCell] = static_cast<uint32_t>(PresetConvertOrientation(nOld));
        }
    }
    return true;
}

// Locates the layers and copies them into the record's aligned block.
bool sReadLayers(SMAPREADER& rtReader, SDRLGFILE* ptFile, const SMAPHEADER& rtHeader)
{
    const int32_t nVersion = rtHeader.nVersion;
    // One wall and one floor are what a file without counts has. Versions 4 to 15 replace only the
    // wall count and keep the single floor.
    ptFile->nWalls = 1;
    ptFile->nFloors = 1;
    if (nVersion >= MAPFILE_FIRST_COUNTED_LAYERS)
    {
        if (!sReadWord(rtReader, &ptFile->nWalls) ||
            (nVersion >= MAPFILE_FIRST_FLOOR_COUNT && !sReadWord(rtReader, &ptFile->nFloors)))
        {
            return false;
        }
        if (ptFile->nWalls < 0 || ptFile->nWalls > DRLGFILE_MAX_WALLS)
        {
            return sFail(rtReader, "a wall layer count outside 0..4");
        }
        if (ptFile->nFloors < 0 || ptFile->nFloors > DRLGFILE_MAX_FLOORS)
        {
            return sFail(rtReader, "a floor layer count outside 0..2");
        }
    }
    const bool bOldFormat = nVersion < MAPFILE_FIRST_COUNTED_LAYERS;
    // The layers have one column and one row more than the map has tiles: 8 x 8 gives 81 cells.
    // The sum is done in 64 bits because each size may be as large as a 32-bit integer allows.
    const int64_t nCells =
        (static_cast<int64_t>(ptFile->nSizeX) + 1) * (static_cast<int64_t>(ptFile->nSizeY) + 1);
    // The old format's four layers, or the counted ones; then the shadow, and
    // the tag layer of substitution files after it.
    const int64_t nLayers = (bOldFormat ? MAPFILE_LAYERS_OLD_FORMAT : 2 * ptFile->nWalls + ptFile->nFloors) +
                            1 + (sHasSubstitutions(ptFile) ? 1 : 0);
    // The first test bounds nCells before sFits multiplies it by 4, which could overflow for
    // extreme sizes. As an example, two walls, one floor, the shadow and a tag layer make 7
    // layers, and at 81 cells each they need 2268 bytes.
    if (nCells > static_cast<int64_t>(sRemaining(rtReader)) / 4 || !sFits(rtReader, nLayers, nCells))
    {
        return sFail(rtReader, "the layers do not fit in the file");
    }
    const auto nBytes = static_cast<size_t>(nLayers * nCells * 4);
    // One block holds all the layers, so one release frees them. The copy also gives the words
    // proper alignment and lets old orientations be rewritten.
    ptFile->pdwLayerBlock = DataTablesAllocZeroed<uint32_t>(nLayers * nCells);
    std::memcpy(ptFile->pdwLayerBlock, rtReader.pImage + rtReader.nAt, nBytes);
    rtReader.nAt += static_cast<uint32_t>(nBytes);

    uint32_t* pdwNext = ptFile->pdwLayerBlock;
    // Hands out the block layer by layer. The calls below must follow the file's order and add up
    // to nLayers; one call too many would give a pointer past the block.
    const auto fnTake = [&pdwNext, nCells]
    {
        uint32_t* pdwLayer = pdwNext;
        pdwNext += nCells;
        return pdwLayer;
    };
    if (bOldFormat)
    {
        // The old order is wall, floor, orientation and tag, while counted files pair each wall
        // with its orientation and put the floors after all the pairs.
        ptFile->apdwWalls[0] = fnTake();
        ptFile->apdwFloors[0] = fnTake();
        ptFile->apdwOrientations[0] = fnTake();
        ptFile->pdwTag = fnTake();
    }
    else
    {
        for (int32_t nWall = 0; nWall < ptFile->nWalls; ++nWall)
        {
            ptFile->apdwWalls[nWall] = fnTake();
            ptFile->apdwOrientations[nWall] = fnTake();
        }
        for (int32_t nFloor = 0; nFloor < ptFile->nFloors; ++nFloor)
        {
            ptFile->apdwFloors[nFloor] = fnTake();
        }
    }
    ptFile->pdwShadow = fnTake();
    if (sHasSubstitutions(ptFile))
    {
        ptFile->pdwTag = fnTake();
    }
    // Only files before version 7 go through the conversion, whose failure fails the whole parse.
    return nVersion >= MAPFILE_FIRST_NEW_ORIENTATIONS || sConvertOldOrientations(rtReader, ptFile, nCells);
}

// Looks the id up in the preset monsters of the file's act. The answer -1, for a file of version 4
// or below, an id outside the list or a place of another kind, makes sReadUnits drop the unit
// without failing the file.
int32_t sMonsterClass(int32_t nId, const SMAPHEADER& rtHeader)
{
    if (rtHeader.nVersion <= MAPFILE_LAST_UNCONVERTED_MONSTER)
    {
        return -1;
    }
    int nPresets = 0;
    const SMONPRESETSTATS* ptPresets = DataTablesGetActMonPresets(rtHeader.nAct, &nPresets);
    if (ptPresets == nullptr || nId < 0 || nId >= nPresets)
    {
        return -1;
    }
    const SMONPRESETSTATS& rtPreset = ptPresets[nId];
    switch (rtPreset.nPlace)
    {
    case MONPRESET_MONPLACE:
    case MONPRESET_CLASS:
    case MONPRESET_SUPERUNIQUE:
        return DataTablesGetCombinedMonsterIndex(rtPreset.nPlace, rtPreset.nIndex);
    default:
        return -1;
    }
}

// From version 6 an id of 152 is class 2, while an id of 20 is looked up in the act's own object
// list. Older files hold the class itself. A negative result drops the unit.
int32_t sObjectClass(int32_t nId, const SMAPHEADER& rtHeader)
{
    if (rtHeader.nVersion < MAPFILE_FIRST_NEW_OBJECT_IDS)
    {
        return nId == MAPFILE_OLD_DROPPED_OBJECT ? -1 : nId;
    }
    if (nId >= MAPFILE_OBJECT_CLASS_BASE)
    {
        return nId - MAPFILE_OBJECT_CLASS_BASE;
    }
    return nId >= 0 ? DrlgGetActObject(rtHeader.nAct, nId) : -1;
}

// Lowers the three letters of the item code and pads them with a space to four characters, so
// "HDM" is looked up as "hdm ".
int32_t sItemClass()
{
    char szCode[5] = {};
    for (size_t nChar = 0; nChar < 3; ++nChar)
    {
        szCode[nChar] = static_cast<char>(std::tolower(static_cast<unsigned char>(sgcszMapItemCode[nChar])));
    }
    szCode[3] = ' ';
    int nIndex = 0;
    DataTablesGetItemStatsByCode(KaCode(szCode), &nIndex);
    return nIndex;
}

// Turns a file unit into a preset unit's type, class and mode; false for a
// unit the format cannot hold.
bool sConvertUnit(SMAPREADER& rtReader, const SMAPHEADER& rtHeader, int32_t nId, SPRESETUNIT* ptUnit)
{
    switch (ptUnit->eType)
    {
    case UNIT_MONSTER:
    {
        ptUnit->eMode = MONMODE_NEUTRAL;
        ptUnit->nClass = sMonsterClass(nId, rtHeader);
        // A class outside the monster table cannot match an entry of the list below, so the search
        // is skipped. True only means that the unit is well formed; sReadUnits still drops a
        // negative class.
        if (ptUnit->nClass < 0 || ptUnit->nClass >= sgtDataTables.nMonsterStats)
        {
            return true;
        }
        for (const SMAPMONSTEROBJECT& rtObject : sgctMapMonsterObjects)
        {
            // Act and class must both match, so the same monster in another act's map stays a
            // monster. Type, mode and class change together, since a mode belongs to its unit
            // type.
            if (rtObject.nAct == rtHeader.nAct && rtObject.nMonster == ptUnit->nClass)
            {
                ptUnit->eType = UNIT_OBJECT;
                ptUnit->eMode = OBJECTMODE_NEUTRAL;
                ptUnit->nClass = rtObject.nObject;
                break;
            }
        }
        return true;
    }
    case UNIT_OBJECT:
        ptUnit->eMode = OBJECTMODE_NEUTRAL;
        ptUnit->nClass = sObjectClass(nId, rtHeader);
        return true;
    case UNIT_ITEM:
        ptUnit->eMode = ITEM_MODE_ONGROUND;
        // Before version 5 the id is the item class itself; later files allow only id 0, which
        // stands for one fixed item.
        if (rtHeader.nVersion < MAPFILE_FIRST_ITEM_CODE)
        {
            ptUnit->nClass = nId;
            return true;
        }
        if (nId != 0)
        {
            return sFail(rtReader, "an item id other than 0");
        }
        ptUnit->nClass = sItemClass();
        return true;
    default:
        if (ptUnit->eType < 0 || ptUnit->eType >= NUM_UNITTYPE)
        {
            return sFail(rtReader, "a unit type outside 0..5");
        }
        ptUnit->eMode = 0;
        ptUnit->nClass = nId;
        return true;
    }
}

// Whether a unit's or a path step's position lies on the map: subtiles from
// its top-left corner, five to a tile.
bool sOnMap(const SDRLGFILE* ptFile, int32_t nX, int32_t nY)
{
    // Both upper bounds are exclusive: a map 8 tiles wide accepts x from 0 to 39, and a map of
    // size 0 accepts nothing.
    return nX >= 0 && nY >= 0 && nX < static_cast<int64_t>(ptFile->nSizeX) * MAPFILE_SUBTILES_PER_TILE &&
           nY < static_cast<int64_t>(ptFile->nSizeY) * MAPFILE_SUBTILES_PER_TILE;
}

// Builds the unit list from records of 4 words, or 5 once units have flags. If it fails midway,
// the units already linked stay on the record, and PresetParseMapImage frees them.
bool sReadUnits(SMAPREADER& rtReader, SDRLGFILE* ptFile, const SMAPHEADER& rtHeader)
{
    const int32_t nWords = rtHeader.nVersion >= MAPFILE_FIRST_UNIT_FLAGS ? 5 : 4;
    int32_t nUnits = 0;
    if (!sReadCount(rtReader, nWords, "more units than the file holds", &nUnits))
    {
        return false;
    }
    for (int32_t nUnit = 0; nUnit < nUnits; ++nUnit)
    {
        SPRESETUNIT tUnit{};
        int32_t nId = 0;
        sReadWord(rtReader, &tUnit.eType);
        sReadWord(rtReader, &nId);
        sReadWord(rtReader, &tUnit.nX);
        sReadWord(rtReader, &tUnit.nY);
        if (nWords == 5)
        {
            int32_t nFlags = 0;
            sReadWord(rtReader, &nFlags);
            tUnit.dwFlags = static_cast<uint32_t>(nFlags);
        }
        // Tested before the conversion, so a unit that would be dropped anyway still fails the
        // file when it lies off the map.
        if (!sOnMap(ptFile, tUnit.nX, tUnit.nY))
        {
            return sFail(rtReader, "a unit outside the map");
        }
        if (!sConvertUnit(rtReader, rtHeader, nId, &tUnit))
        {
            return false;
        }
        if (tUnit.nClass < 0)
        {
            continue;
        }
        auto* ptUnit = DataTablesAllocZeroed<SPRESETUNIT>(1);
        *ptUnit = tUnit;
        // Each unit goes to the front, so the list runs in the reverse of the file's order.
        ptUnit->ptNext = ptFile->ptUnitFirst;
        ptFile->ptUnitFirst = ptUnit;
    }
    return true;
}

bool sReadClusters(SMAPREADER& rtReader, SDRLGFILE* ptFile, const SMAPHEADER& rtHeader)
{
    // The newest version has one more word ahead of the count. Without skipping it, that word
    // would be taken for the number of clusters.
    if (rtHeader.nVersion >= DRLGFILE_VERSION && !sSkipWords(rtReader, 1))
    {
        return false;
    }
    const int32_t nWords = rtHeader.nVersion >= MAPFILE_FIRST_VARIANTS ? 5 : 4;
    int32_t nClusters = 0;
    if (!sReadCount(rtReader, nWords, "more clusters than the file holds", &nClusters))
    {
        return false;
    }
    if (nClusters == 0)
    {
        return true;
    }
    // The array goes on the record before it is filled, so a bad cluster further on needs no
    // cleanup here: the parser's failure path frees it.
    ptFile->ptClusters = DataTablesAllocZeroed<SDRLGCLUSTER>(nClusters);
    ptFile->nClusters = nClusters;
    for (int32_t nCluster = 0; nCluster < nClusters; ++nCluster)
    {
        SDRLGCLUSTER& rtCluster = ptFile->ptClusters[nCluster];
        sReadWord(rtReader, &rtCluster.nX);
        sReadWord(rtReader, &rtCluster.nY);
        sReadWord(rtReader, &rtCluster.nWidth);
        sReadWord(rtReader, &rtCluster.nHeight);
        if (nWords == 5)
        {
            sReadWord(rtReader, &rtCluster.nVariants);
        }
        // The pattern and every variant to its right lie in the map's cells.
        const int64_t nRight = static_cast<int64_t>(rtCluster.nX) +
                               (static_cast<int64_t>(rtCluster.nWidth) + 1) * rtCluster.nVariants +
                               rtCluster.nWidth;
        const int64_t nBottom = static_cast<int64_t>(rtCluster.nY) + rtCluster.nHeight;
        // Each variant is as wide as the pattern and starts one column after the piece before it.
        // With x = 2, width 3 and 2 variants the pieces cover 2..4, 6..8 and 10..12, so nRight is
        // 2 + 4 x 2 + 3 = 13. The limits are size + 1 because the layers have that extra column
        // and row.
        if (rtCluster.nX < 0 || rtCluster.nY < 0 || rtCluster.nWidth < 1 || rtCluster.nHeight < 1 ||
            rtCluster.nVariants < 0 || nRight > static_cast<int64_t>(ptFile->nSizeX) + 1 ||
            nBottom > static_cast<int64_t>(ptFile->nSizeY) + 1)
        {
            return sFail(rtReader, "a cluster or its variants outside the map");
        }
    }
    return true;
}

// Needs an exact match and takes the first one. As the list is in reverse file order, of several
// units at one place the last in the file is found.
SPRESETUNIT* sFindUnitAt(SPRESETUNIT* ptUnit, int32_t nX, int32_t nY)
{
    while (ptUnit != nullptr && (ptUnit->nX != nX || ptUnit->nY != nY))
    {
        ptUnit = ptUnit->ptNext;
    }
    return ptUnit;
}

void sFreePath(SPRESETPATH* ptPath)
{
    if (ptPath != nullptr)
    {
        PaluFreeMemory(ptPath->ptSteps, __FILE__, __LINE__);
        PaluFreeMemory(ptPath, __FILE__, __LINE__);
    }
}

// Attaches paths to units by position, so the units must have been read already. The count is
// checked against the 3 words that open each path, and the steps against their own count.
bool sReadPaths(SMAPREADER& rtReader, SDRLGFILE* ptFile, const SMAPHEADER& rtHeader)
{
    const int32_t nStepWords = rtHeader.nVersion >= MAPFILE_FIRST_PATH_ACTIONS ? 3 : 2;
    int32_t nPaths = 0;
    if (!sReadCount(rtReader, 3, "more paths than the file holds", &nPaths))
    {
        return false;
    }
    for (int32_t nPath = 0; nPath < nPaths; ++nPath)
    {
        int32_t nSteps = 0;
        int32_t nX = 0;
        int32_t nY = 0;
        if (!sReadWord(rtReader, &nSteps) || !sReadWord(rtReader, &nX) || !sReadWord(rtReader, &nY))
        {
            return false;
        }
        // Has to come before the vector is sized: it rejects a negative count and keeps a false
        // one from asking for a huge allocation.
        if (!sFits(rtReader, nSteps, nStepWords))
        {
            return sFail(rtReader, "more path steps than the file holds");
        }
        // The steps are gathered in a temporary first. A bad step then leaves nothing to free by
        // hand, and a path that is later ignored has still been read past, so the next one starts
        // at the right word.
        std::vector<SPRESETPATHSTEP> vSteps(static_cast<size_t>(nSteps));
        for (SPRESETPATHSTEP& rtStep : vSteps)
        {
            // Files before version 15 store no action, so each of their steps keeps this 1.
            rtStep.nAction = 1;
            sReadWord(rtReader, &rtStep.nX);
            sReadWord(rtReader, &rtStep.nY);
            if (nStepWords == 3)
            {
                sReadWord(rtReader, &rtStep.nAction);
            }
            if (!sOnMap(ptFile, rtStep.nX, rtStep.nY))
            {
                return sFail(rtReader, "a path step outside the map");
            }
        }
        SPRESETUNIT* ptUnit = sFindUnitAt(ptFile->ptUnitFirst, nX, nY);
        // A path whose unit was dropped or never existed is ignored rather than treated as an
        // error, and so is one without steps.
        if (ptUnit == nullptr || nSteps == 0)
        {
            continue;
        }
        auto* ptPath = DataTablesAllocZeroed<SPRESETPATH>(1);
        ptPath->ptSteps = DataTablesAllocZeroed<SPRESETPATHSTEP>(nSteps);
        ptPath->nSteps = nSteps;
        std::copy(vSteps.begin(), vSteps.end(), ptPath->ptSteps);
        // A second path at the same place replaces the first rather than leak it.
        sFreePath(ptUnit->ptPath);
        ptUnit->ptPath = ptPath;
    }
    return true;
}

} // namespace

// A number outside the old table comes back unchanged, so a caller that must reject it has to test
// the range itself, as sConvertOldOrientations does. Within the table, old 4 becomes 2 and old 24
// becomes 20.
int32_t PresetConvertOrientation(int32_t nOld)
{
    if (nOld < 0 || nOld >= static_cast<int32_t>(std::size(sgcnOldOrientations)))
    {
        return nOld;
    }
    return sgcnOldOrientations[nOld];
}

// Parses an image into an empty record: header, layers, units, clusters and paths, in the file's
// order, stopping at the first failure. On failure the record is emptied again and the reason
// handed out. The image stays the caller's in either case.
bool PresetParseMapImage(SDRLGFILE* ptFile, const uint8_t* pImage, uint32_t nSize, const char** pszError)
{
    PALU_ASSERT(ptFile);
    // A null image is given size 0, so the first read fails cleanly instead of touching the
    // pointer.
    SMAPREADER tReader{pImage, pImage != nullptr ? nSize : 0, 0, nullptr};
    SMAPHEADER tHeader{};
    bool bParsed = sReadHeader(tReader, ptFile, &tHeader) && sReadLayers(tReader, ptFile, tHeader);
    if (bParsed && tHeader.nVersion >= MAPFILE_FIRST_UNITS)
    {
        bParsed = sReadUnits(tReader, ptFile, tHeader);
    }
    // The version alone is not enough: a file without substitutions has no cluster list, and
    // reading one would consume the words of the paths.
    if (bParsed && tHeader.nVersion >= MAPFILE_FIRST_CLUSTERS && sHasSubstitutions(ptFile))
    {
        bParsed = sReadClusters(tReader, ptFile, tHeader);
    }
    if (bParsed && tHeader.nVersion >= MAPFILE_FIRST_PATHS)
    {
        bParsed = sReadPaths(tReader, ptFile, tHeader);
    }
    // Every count is checked against the file: a count that disagrees with
    // what follows it leaves bytes over, or runs out.
    if (bParsed && sRemaining(tReader) != 0)
    {
        bParsed = sFail(tReader, "bytes after the map's last part (a count disagrees with the file)");
    }
    if (!bParsed)
    {
        // Releases whatever the earlier steps had built. pFileImage is not set during parsing, so
        // for a record that came in empty this does not free the caller's image.
        PresetFreeFileContents(ptFile);
        if (pszError != nullptr)
        {
            *pszError = tReader.szError;
        }
    }
    return bParsed;
}

// The pool argument is unnamed and unused; the image is loaded and released with a null pool.
// Failure is not returned but shows as an empty record and a warning.
void PresetParseMapFile(SDRLGFILE* ptFile, HPALUPOOL, const char* szName)
{
    PALU_ASSERT(ptFile);
    PALU_ASSERT(szName);
    uint32_t nSize = 0;
    auto* pImage = static_cast<uint8_t*>(ARCHIVELoadFile(nullptr, szName, &nSize, __FILE__, __LINE__));
    char szMessage[PRESET_NAME_SIZE + 96];
    if (pImage == nullptr)
    {
        // The archive reader has logged the file; the record stays empty and
        // the levels and substitutions that name it get nothing from it.
        std::snprintf(szMessage, sizeof(szMessage),
                      "Map file '%s' could not be read; nothing is built from it", szName);
        PaluAssertWarn(szMessage, __FILE__, __LINE__);
        return;
    }
    const char* szError = nullptr;
    if (!PresetParseMapImage(ptFile, pImage, nSize, &szError))
    {
        // Refused like a file that cannot be read: reported, and the record
        // stays empty, so the levels that name it get no rooms from it.
        PaluFreePoolMemory(nullptr, pImage, __FILE__, __LINE__);
        std::snprintf(szMessage, sizeof(szMessage),
                      "Map file '%s' is malformed: %s; nothing is built from it", szName, szError);
        PaluAssertWarn(szMessage, __FILE__, __LINE__);
        return;
    }
    // From here the record owns the image, and PresetFreeFileContents releases it. The layers do
    // not point into it; they were copied to their own block.
    ptFile->pFileImage = pImage;
}

// Frees what the record owns and then resets it, so it can be filled again and a second call finds
// nothing left over. The wall, floor, orientation, shadow and tag pointers lead into the layer
// block and are not freed one by one.
void PresetFreeFileContents(SDRLGFILE* ptFile)
{
    if (ptFile == nullptr)
    {
        return;
    }
    PaluFreePoolMemory(nullptr, ptFile->pFileImage, __FILE__, __LINE__);
    PaluFreeMemory(ptFile->pdwLayerBlock, __FILE__, __LINE__);
    PaluFreeMemory(ptFile->ptClusters, __FILE__, __LINE__);
    SPRESETUNIT* ptUnit = ptFile->ptUnitFirst;
    while (ptUnit != nullptr)
    {
        // The link is read before the unit is freed, since it cannot be read afterwards.
        SPRESETUNIT* ptNext = ptUnit->ptNext;
        sFreePath(ptUnit->ptPath);
        PaluFreeMemory(ptUnit, __FILE__, __LINE__);
        ptUnit = ptNext;
    }
    *ptFile = SDRLGFILE{};
}

// Gives the caller a counted reference to the cached file and parses it only on the first request.
// Each call must be matched by one PresetFreeFile.
void PresetLoadFile(SDRLGFILE** ppFile, HPALUPOOL hPool, const char* szName)
{
    PALU_ASSERT(ppFile);
    PALU_ASSERT(szName);
    const CSUBSFILESLOCK tLock;
    for (SDRLGFILELINK* ptLink = sgptDrlgFileList; ptLink != nullptr; ptLink = ptLink->ptNext)
    {
        // The comparison is exact, so two spellings of one name that differ in case make two
        // records.
        if (std::strcmp(ptLink->szName, szName) == 0)
        {
            // Interlocked: in preload mode the cache runs without its lock.
            std::atomic_ref<int32_t>(ptLink->nRefCount).fetch_add(1);
            *ppFile = &ptLink->tFile;
            return;
        }
    }
    // The record joins the cache even if its file turns out to be missing or malformed. Later
    // requests then share the same empty record and do not try the file again until the last
    // reference is gone.
    auto* ptLink = DataTablesAllocZeroed<SDRLGFILELINK>(1);
    std::snprintf(ptLink->szName, sizeof(ptLink->szName), "%s", szName);
    ptLink->nRefCount = 1;
    ptLink->ptNext = sgptDrlgFileList;
    sgptDrlgFileList = ptLink;
    *ppFile = &ptLink->tFile;
    // Parsed inside the lock: a second caller of the same name waits and then
    // finds the finished record.
    PresetParseMapFile(&ptLink->tFile, hPool, szName);
}

void PresetFreeFile(SDRLGFILE** ppFile)
{
    if (ppFile == nullptr || *ppFile == nullptr)
    {
        return;
    }
    SDRLGFILELINK* ptFreed = nullptr;
    {
        const CSUBSFILESLOCK tLock;
        SDRLGFILELINK** pptLink = &sgptDrlgFileList;
        // The search goes by address, not name, and keeps a pointer to the link that leads to the
        // record, so the head and the middle of the list are unlinked in the same way.
        while (*pptLink != nullptr && &(*pptLink)->tFile != *ppFile)
        {
            pptLink = &(*pptLink)->ptNext;
        }
        // fetch_sub returns the count from before: 2 means another holder remains and the call
        // ends, 1 means this was the last reference. A file that is not in the cache is left
        // alone, and on this early return *ppFile keeps its value.
        if (*pptLink == nullptr || std::atomic_ref<int32_t>((*pptLink)->nRefCount).fetch_sub(1) > 1)
        {
            return;
        }
        // The record is taken off the list while the lock is held, and its contents are freed
        // after the lock is released, so other cache users do not wait for that work.
        ptFreed = *pptLink;
        *pptLink = ptFreed->ptNext;
    }
    // Unlinked: no other thread can reach the file any more.
    PresetFreeFileContents(&ptFreed->tFile);
    PaluFreeMemory(ptFreed, __FILE__, __LINE__);
    *ppFile = nullptr;
}

// Releases the row's grids and then its one reference to the map file. The file itself goes away
// only when no other holder is left, and the last release also clears ptWork->ptFile.
void DrlgFreeSubstitution(STILESUB* ptRow)
{
    TileSubFreeGrids(ptRow);
    STILESUBWORK* ptWork = DataTablesGetTileSubWork(ptRow);
    if (ptWork != nullptr && ptWork->ptFile != nullptr)
    {
        PresetFreeFile(&ptWork->ptFile);
    }
}

// Counts records, not references: a file held three times counts once, and one that could not be
// parsed still counts while it is held.
int32_t PresetGetCachedFileCount()
{
    const CSUBSFILESLOCK tLock;
    int32_t nCount = 0;
    for (const SDRLGFILELINK* ptLink = sgptDrlgFileList; ptLink != nullptr; ptLink = ptLink->ptNext)
    {
        ++nCount;
    }
    return nCount;
}
