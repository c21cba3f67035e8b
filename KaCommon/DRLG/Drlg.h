#pragma once
// The map generator of an act: its record, its levels created on first use
// from their leveldefs rows and seeded from the act, the level connections of
// the act, and the act and level rules asked by level id.
// Null handles: a null act record or level is a fatal assertion unless a
// function says otherwise; level ids outside leveldefs give no level.
#include <cstdint>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/UNITS/Seed.h"
#include "Platform/KaCMP/KaCMP.h"
#include "KaHeaders/KaTypes.h"
#include "Platform/Palu/Palu.h"
#include "Platform/Win32/Win32.h"

struct SDRLGROOM;
struct SDRLGLEVEL;
struct SLEVELDEF;
struct SMAZEDEF;

constexpr int DRLG_LEVEL_NEIGHBOURS = 8;
constexpr int DRLG_MAX_MARKERS = 32;
constexpr int DRLG_MAX_SPECIAL_POINTS = 9;
constexpr int DRLG_ACTIVATE_LISTS = 4;
// Passes a level waits unused before it is freed, restarted by every change.
constexpr int32_t DRLG_RELEASE_COUNTDOWN = 10;
// Draws whose results are the two tomb levels of act index 1 (the first tomb
// level + draw % 7).
constexpr LEVELID DRLG_FIRST_TOMB_LEVEL = LEVEL_DUST_TEMPLE;
constexpr uint32_t DRLG_TOMB_LEVELS = 7;

// leveldefs "DrlgType".
constexpr int32_t DRLGTYPE_MAZE = 1;
constexpr int32_t DRLGTYPE_PRESET = 2;
constexpr int32_t DRLGTYPE_OUTDOOR = 3;

// dwFlags of a level.
constexpr uint32_t DRLGLEVEL_FLAG_CLIENT = 0x10; // a client program's map

using PFNAUTOMAPROOM = void (*)(HROOM hRoom);
using PFNAUTOMAPLEVEL = void (*)(LEVELID eLevelId, int32_t nFile, int32_t nX, int32_t nY);

// A tile library area: owned by its record, zero (empty) until the first
// load, handed to the tile library by address and released with
// KaCMPFreeTileLibrary.
using HKACMPLIBRARY = void*;
static_assert(sizeof(HKACMPLIBRARY) >= KACMP_LIBRARY_SIZE);

// A tile rectangle in the act's tile space.
struct SDRLGRECT
{
    int32_t nX;
    int32_t nY;
    int32_t nWidth;
    int32_t nHeight;
};

// A position marker of a preset level, in tiles.
struct SDRLGMARKER
{
    int32_t nX;
    int32_t nY;
    int32_t nKind;
};

// The act's overrides of one level's connections.
struct SDRLGVISINFO
{
    LEVELID eLevelId;
    LEVELID eVis[DRLG_LEVEL_NEIGHBOURS];
    int32_t nWarp[DRLG_LEVEL_NEIGHBOURS]; // lvlwarp ids, -1 = walked over
    SDRLGVISINFO* ptNext;
};

// One level of an act, from the game's pool.
struct SDRLGLEVEL
{
    struct SDRLG* ptDrlg;
    LEVELID eLevelId;
    int32_t eLevelType;
    int32_t eDrlgType;
    uint32_t dwFlags;
    SSEED tSeed;
    SDRLGRECT tTileRect;
    SDRLGROOM* ptRoomFirst; // through the room's ptNextRoom
    int32_t nRooms;
    void* pGeneratorData;
    void* ptPresetRegions;
    int32_t nRegionIds;
    SDRLGMARKER tMarkers[DRLG_MAX_MARKERS];
    int32_t nMarkers;
    int32_t nSpecialX[DRLG_MAX_SPECIAL_POINTS];
    int32_t nSpecialY[DRLG_MAX_SPECIAL_POINTS];
    int32_t nSpecialPoints;
    int32_t* pnJungleDefs;
    int32_t nJungleSpecials;
    struct SMAZEFILECYCLE* ptFileCycles;
    const SMAZEDEF* ptMazeDef; // maze levels: the lvlmaze row, from creation to release
    int32_t nClientRefs;
    int32_t nReleaseCountdown;
    int32_t* pnSavedPopulated; // one word per room while the rooms are freed
    int32_t nSavedPopulated;   // the words in pnSavedPopulated
    SDRLGLEVEL* ptNextLevel;
};

// A level's turn through the map files of one preset, made on the preset's
// first use in the level; freed with the level data.
struct SMAZEFILECYCLE
{
    int32_t nPreset; // lvlprest row
    int32_t nFiles;  // its "Files"
    int32_t nCurrent;
    SMAZEFILECYCLE* ptNext;
};

// The map generator record of one act, from the game's pool.
struct SDRLG
{
    SDRLGLEVEL* ptLevelFirst; // newest first, through ptNextLevel
    HPALUPOOL hPool;
    uint32_t pReserved; // always 0
    SACT* ptAct;
    uint8_t bAct;
    SSEED tSeed;
    uint32_t dwLevelSeedBase; // a level's seed is this plus its id
    uint32_t dwActSeed;
    uint32_t bClient;
    SDRLGROOM* ptActivateList; // the sentinel rooms of the ring 0..3 lists
    SDRLGROOM* ptBuildCursor;
    uint8_t nBuiltThisFrame;
    uint8_t nBuildCountdown;
    int32_t nRoomsBuilt;
    int32_t nRoomsReleased;
    SGAMEDATA* ptGame;
    uint8_t bDifficulty;
    PFNAUTOMAPROOM pfnAutomapRoom;
    PFNAUTOMAPLEVEL pfnAutomapLevel;
    LEVELID eTombLevel;
    LEVELID eTombLevel2;
    HKACMPLIBRARY tTownTiles; // the town tile file of the act
    uint32_t bActChoice;
    SDRLGVISINFO* ptVisInfoFirst;
    uint32_t dwLevel104Flags; // act index 3: the outdoor flags its layout gives level 104
};

// Frees every record of a chain linked through ptNext back to the pool.
template <typename RECORD> void DrlgFreeChain(HPALUPOOL hPool, RECORD* ptFirst)
{
    while (ptFirst != nullptr)
    {
        RECORD* ptNext = ptFirst->ptNext;
        PaluFreePoolMemory(hPool, ptFirst, __FILE__, __LINE__);
        ptFirst = ptNext;
    }
}

// ---------------------------------------------------------------------------
// Act record and levels
// ---------------------------------------------------------------------------

SDRLG* DrlgAlloc(SACT* ptAct, uint8_t bAct, uint32_t pReserved, uint32_t dwActSeed, LEVELID eLevelToGenerate,
                 BOOL bClient, SGAMEDATA* ptGame, uint8_t bDifficulty, PFNAUTOMAPROOM pfnAutomapRoom,
                 PFNAUTOMAPLEVEL pfnAutomapLevel);
void DrlgFree(SDRLG* ptDrlg);
// A new level prepended to the act's list, initialised but not generated;
// null for a level id outside leveldefs.
SDRLGLEVEL* DrlgAllocLevel(SDRLG* ptDrlg, LEVELID eLevelId);
// The level of that id, created on first use.
SDRLGLEVEL* DrlgGetLevel(SDRLG* ptDrlg, LEVELID eLevelId);
void DrlgGenerateLevel(SDRLGLEVEL* ptDrlgLevel);
// The generated room holding a tile point, generating its level when needed.
SDRLGROOM* DrlgFindRoomAtTile(int32_t nTileX, int32_t nTileY, SDRLG* ptDrlg, SDRLGROOM* ptDrlgRoomHint,
                              SDRLGLEVEL* ptDrlgLevel);
SDRLGROOM* DrlgFindLevelRoomAtTile(SDRLGLEVEL* ptDrlgLevel, int32_t nTileX, int32_t nTileY);
void DrlgActivateChangeLevel(SDRLGROOM* ptDrlgRoomOld, SDRLGROOM* ptDrlgRoomNew);
void DrlgFreeUnusedLevels(SDRLG* ptDrlg);
void DrlgFreeLevelData(HPALUPOOL hPool, SDRLGLEVEL* ptDrlgLevel, BOOL bKeepFlags);
BOOL DrlgTestClient(const SDRLG* ptDrlg);
LEVELID DrlgGetChosenTombLevel(const SDRLG* ptDrlg);
SDRLGVISINFO* DrlgGetVisInfo(SDRLG* ptDrlg, LEVELID eLevelId);
void DrlgSetVisInfoLink(SDRLGVISINFO* ptVisInfo, LEVELID eLevelId, int32_t nWarpId, int32_t nIndex);
// The eight vis level ids of a level: the act's override, else leveldefs.
const LEVELID* DrlgGetLevelVisIds(SDRLG* ptDrlg, LEVELID eLevelId);
// The eight lvlwarp ids of a level's connections, and the one of exit j
// (-1 for an exit outside 0..7).
const int32_t* DrlgGetLevelWarpIds(SDRLG* ptDrlg, LEVELID eLevelId);
int32_t DrlgGetLevelWarpId(SDRLGLEVEL* ptDrlgLevel, int32_t nExit);
void DrlgInitLevelCoords(SDRLG* ptDrlg, SDRLGLEVEL* ptDrlgLevel);
void DrlgGetLevelRoomBounds(const SDRLGLEVEL* ptDrlgLevel, int32_t* pnMinX, int32_t* pnMinY, int32_t* pnMaxX,
                            int32_t* pnMaxY);
void DrlgAlignLevelRooms(SDRLGLEVEL* ptDrlgLevel);
int32_t* DrlgGetLevelSpecialPoints(SDRLGLEVEL* ptDrlgLevel);
int32_t DrlgCountSpawnRooms(SDRLG* ptDrlg, LEVELID eLevelId);
// Every room of a level, the no-spawn rooms included (0 for a level without rooms).
int32_t DrlgCountRooms(SDRLG* ptDrlg, LEVELID eLevelId);
// Fills the act's town floor tile; see the tile records of the rooms.
void DrlgInitTownTile(SDRLG* ptDrlg, struct SDRLGTILE* ptTile);

// ---------------------------------------------------------------------------
// Rules by level id
// ---------------------------------------------------------------------------

// The act of a level, counted from 0: below 40 act 0, below 75 act 1, below
// 103 act 2, below 109 act 3, below 1024 act 4, and 0 from 1024 on.
int32_t DrlgGetActNum(LEVELID eLevelId);
// 1 for the five town levels.
BOOL DrlgIsTownLevel(LEVELID eLevelId);
BOOL DrlgTestTownLevel(LEVELID eLevelId);
// leveldefs "LevelType", "SaveMonsters" and "LOSDraw"; 0 outside leveldefs.
int32_t DrlgGetLevelType(LEVELID eLevelId);
int32_t DrlgGetLevelSaveMonsters(LEVELID eLevelId);
int32_t DrlgGetLevelLOSDraw(LEVELID eLevelId);
