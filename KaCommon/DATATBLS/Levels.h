#pragma once
// The level tables: "levels" (what the game rules need of a level) and
// "leveldefs" (what the map generator needs), both indexed by level id and
// both translated from the text of "levels", with the list of portal levels
// whose order gives each one its bit in a player's portal-level mask.
#include <cstddef>
#include <cstdint>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaHeaders/KaTypes.h"
#include "Platform/KaLang/KaLang.h"

// Level ids lie below this; the levels table holds at most 1023 rows.
constexpr int MAX_LEVEL_ID = 1024;
constexpr int LEVEL_MONSTER_SLOTS = 25;
constexpr int LEVEL_CMON_SLOTS = 4;
constexpr int LEVEL_OBJECT_GROUPS = 8;
constexpr int LEVEL_NEIGHBOURS = 8;
constexpr int LEVEL_TEXT_SIZE = 40; // key texts and localised texts, with the terminator
// A player's portal-level mask has one bit per portal level.
constexpr int MAX_PORTAL_LEVELS = 32;
// The `Waypoint` value of a level without a waypoint.
constexpr uint8_t LEVEL_NO_WAYPOINT = 255;

// One row of "levels" (544 bytes, the compiled file format). Row i is level id i.
struct SLEVELDATA
{
    uint8_t nId;                           // 0   `Id`
    uint8_t bUnused1;                      // 1
    uint8_t nPal;                          // 2   `Pal`
    uint8_t nAct;                          // 3   `Act`
    uint8_t nTeleport;                     // 4   `Teleport`
    uint8_t nRain;                         // 5   `Rain`
    uint8_t nMud;                          // 6   `Mud`
    uint8_t nNoPer;                        // 7   `NoPer`
    uint8_t nIsInside;                     // 8   `IsInside`
    uint8_t nDrawEdges;                    // 9   `DrawEdges`
    uint8_t abUnused10[2];                 // 10
    int32_t nWarpDist;                     // 12  `WarpDist`
    int16_t nMonLvl[NUM_DIFFICULTIES];     // 16  `MonLvl1` .. `MonLvl3`
    int16_t nMonLvlEx[NUM_DIFFICULTIES];   // 22  `MonLvl1Ex` .. `MonLvl3Ex`
    int32_t nMonDen[NUM_DIFFICULTIES];     // 28  `MonDen`, `MonDen(N)`, `MonDen(H)`
    uint8_t nMonUMin[NUM_DIFFICULTIES];    // 40  `MonUMin`, `MonUMin(N)`, `MonUMin(H)`
    uint8_t nMonUMax[NUM_DIFFICULTIES];    // 43  `MonUMax`, `MonUMax(N)`, `MonUMax(H)`
    uint8_t nMonWndr;                      // 46  `MonWndr`
    uint8_t nMonSpcWalk;                   // 47  `MonSpcWalk`
    uint8_t nQuest;                        // 48  `Quest`
    uint8_t nRangedSpawn;                  // 49  `rangedspawn`
    uint8_t nNumMon;                       // 50  `NumMon`
    uint8_t nMonCount;                     // 51  derived: valid `mon` entries
    uint8_t nNMonCount;                    // 52  derived: valid `nmon` entries
    uint8_t nUMonCount;                    // 53  derived: valid `umon` entries
    int16_t nMon[LEVEL_MONSTER_SLOTS];     // 54  `mon1` .. `mon25` (monstats rows)
    int16_t nNMon[LEVEL_MONSTER_SLOTS];    // 104 `nmon1` .. `nmon25`
    int16_t nUMon[LEVEL_MONSTER_SLOTS];    // 154 `umon1` .. `umon25`
    int16_t nCMon[LEVEL_CMON_SLOTS];       // 204 `cmon1` .. `cmon4`
    int16_t nCPct[LEVEL_CMON_SLOTS];       // 212 `cpct1` .. `cpct4`
    int16_t nCAmt[LEVEL_CMON_SLOTS];       // 220 `camt1` .. `camt4`
    uint8_t nWaypoint;                     // 228 `Waypoint` (LEVEL_NO_WAYPOINT: none)
    uint8_t nObjGrp[LEVEL_OBJECT_GROUPS];  // 229 `ObjGrp0` .. `ObjGrp7`
    uint8_t nObjPrb[LEVEL_OBJECT_GROUPS];  // 237 `ObjPrb0` .. `ObjPrb7`
    char szLevelName[LEVEL_TEXT_SIZE];     // 245 `LevelName` (string key)
    char szLevelWarp[LEVEL_TEXT_SIZE];     // 285 `LevelWarp` (string key)
    char szEntryFile[LEVEL_TEXT_SIZE];     // 325 `EntryFile`
    uint8_t bUnused365;                    // 365
    Unicode wszLevelName[LEVEL_TEXT_SIZE]; // 366 derived: localised level name
    Unicode wszLevelWarp[LEVEL_TEXT_SIZE]; // 446 derived: localised warp text
    uint8_t abUnused526[2];                // 526
    int32_t nThemes;                       // 528 `Themes`
    int32_t nFloorFilter;                  // 532 `FloorFilter`
    int32_t nBlankScreen;                  // 536 `BlankScreen`
    uint8_t nSoundEnv;                     // 540 `SoundEnv`
    uint8_t abUnused541[3];                // 541
};
static_assert(sizeof(SLEVELDATA) == 544);
static_assert(offsetof(SLEVELDATA, nPal) == 2);
static_assert(offsetof(SLEVELDATA, nDrawEdges) == 9);
static_assert(offsetof(SLEVELDATA, nWarpDist) == 12);
static_assert(offsetof(SLEVELDATA, nMonLvl) == 16);
static_assert(offsetof(SLEVELDATA, nMonLvlEx) == 22);
static_assert(offsetof(SLEVELDATA, nMonDen) == 28);
static_assert(offsetof(SLEVELDATA, nMonUMin) == 40);
static_assert(offsetof(SLEVELDATA, nMonUMax) == 43);
static_assert(offsetof(SLEVELDATA, nMonWndr) == 46);
static_assert(offsetof(SLEVELDATA, nQuest) == 48);
static_assert(offsetof(SLEVELDATA, nNumMon) == 50);
static_assert(offsetof(SLEVELDATA, nMonCount) == 51);
static_assert(offsetof(SLEVELDATA, nUMonCount) == 53);
static_assert(offsetof(SLEVELDATA, nMon) == 54);
static_assert(offsetof(SLEVELDATA, nNMon) == 104);
static_assert(offsetof(SLEVELDATA, nUMon) == 154);
static_assert(offsetof(SLEVELDATA, nCMon) == 204);
static_assert(offsetof(SLEVELDATA, nCPct) == 212);
static_assert(offsetof(SLEVELDATA, nCAmt) == 220);
static_assert(offsetof(SLEVELDATA, nWaypoint) == 228);
static_assert(offsetof(SLEVELDATA, nObjGrp) == 229);
static_assert(offsetof(SLEVELDATA, nObjPrb) == 237);
static_assert(offsetof(SLEVELDATA, szLevelName) == 245);
static_assert(offsetof(SLEVELDATA, szLevelWarp) == 285);
static_assert(offsetof(SLEVELDATA, szEntryFile) == 325);
static_assert(offsetof(SLEVELDATA, wszLevelName) == 366);
static_assert(offsetof(SLEVELDATA, wszLevelWarp) == 446);
static_assert(offsetof(SLEVELDATA, nThemes) == 528);
static_assert(offsetof(SLEVELDATA, nFloorFilter) == 532);
static_assert(offsetof(SLEVELDATA, nBlankScreen) == 536);
static_assert(offsetof(SLEVELDATA, nSoundEnv) == 540);

// One row of "leveldefs" (156 bytes, the compiled file format).
struct SLEVELDEF
{
    int32_t nQuestFlag;               // 0   `QuestFlag`
    int32_t nQuestFlagEx;             // 4   `QuestFlagEx`
    int32_t nLayer;                   // 8   `Layer`
    int32_t nSizeX[NUM_DIFFICULTIES]; // 12  `SizeX`, `SizeX(N)`, `SizeX(H)`
    int32_t nSizeY[NUM_DIFFICULTIES]; // 24  `SizeY`, `SizeY(N)`, `SizeY(H)`
    int32_t nOffsetX;                 // 36  `OffsetX`
    int32_t nOffsetY;                 // 40  `OffsetY`
    int32_t nDepend;                  // 44  `Depend`
    int32_t nDrlgType;                // 48  `DrlgType` (1 maze, 2 preset, 3 outdoor)
    int32_t nLevelType;               // 52  `LevelType`
    int32_t nSubType;                 // 56  `SubType`
    int32_t nSubTheme;                // 60  `SubTheme`
    int32_t nSubWaypoint;             // 64  `SubWaypoint`
    int32_t nSubShrine;               // 68  `SubShrine`
    int32_t nVis[LEVEL_NEIGHBOURS];   // 72  `Vis0` .. `Vis7`
    int32_t nWarp[LEVEL_NEIGHBOURS];  // 104 `Warp0` .. `Warp7`
    uint8_t nIntensity;               // 136 `Intensity`
    uint8_t nRed;                     // 137 `Red`
    uint8_t nGreen;                   // 138 `Green`
    uint8_t nBlue;                    // 139 `Blue`
    int32_t nPortal;                  // 140 `Portal`: nonzero for a portal level
    int32_t nPosition;                // 144 `Position`
    int32_t nSaveMonsters;            // 148 `SaveMonsters`
    int32_t nLOSDraw;                 // 152 `LOSDraw`
};
static_assert(sizeof(SLEVELDEF) == 156);
static_assert(offsetof(SLEVELDEF, nSizeX) == 12);
static_assert(offsetof(SLEVELDEF, nSizeY) == 24);
static_assert(offsetof(SLEVELDEF, nOffsetX) == 36);
static_assert(offsetof(SLEVELDEF, nDepend) == 44);
static_assert(offsetof(SLEVELDEF, nDrlgType) == 48);
static_assert(offsetof(SLEVELDEF, nSubShrine) == 68);
static_assert(offsetof(SLEVELDEF, nVis) == 72);
static_assert(offsetof(SLEVELDEF, nWarp) == 104);
static_assert(offsetof(SLEVELDEF, nIntensity) == 136);
static_assert(offsetof(SLEVELDEF, nBlue) == 139);
static_assert(offsetof(SLEVELDEF, nPortal) == 140);
static_assert(offsetof(SLEVELDEF, nPosition) == 144);
static_assert(offsetof(SLEVELDEF, nSaveMonsters) == 148);
static_assert(offsetof(SLEVELDEF, nLOSDraw) == 152);

// Load-all steps, in this order, after the monster tables. Loading "levels"
// fills the localised texts and the monster-list counts; a table of 1024 rows
// or more ends the process.
void DataTablesLoadLevels(void* pArchive);
// Frees the rows; the row count becomes 0, so every accessor answers neutrally.
void DataTablesFreeLevels();
// Loads "leveldefs" and builds the portal-level list (at most 32 levels: the
// levels past the 32nd are reported and left out of the list).
void DataTablesLoadLevelDefs(void* pArchive);
void DataTablesFreeLevelDefs();

// The levels row of a level id; null for id <= 0 or id >= the row count.
SLEVELDATA* DataTablesGetLevelData(LEVELID eLevelId);
// Flag bytes of a level; 0 for an id the row accessor refuses.
uint8_t DataTablesGetLevelRain(LEVELID eLevelId);
uint8_t DataTablesGetLevelMud(LEVELID eLevelId);
uint8_t DataTablesGetLevelNoPer(LEVELID eLevelId);
// The monster level of the difficulty (expansion or classic column); 1 for a
// difficulty of 3 or more or an id the row accessor refuses.
int DataTablesGetLevelMonsterLevel(LEVELID eLevelId, uint8_t nDifficulty, int bExpansion);
// The leveldefs row of a level id; id 0 is accepted, null for id < 0 or id
// >= the row count.
SLEVELDEF* DataTablesGetLevelDef(LEVELID eLevelId);
// The portal levels in increasing level id order (entry k has bit k of a
// portal-level mask) and their count; null and 0 when there are none.
const int32_t* DataTablesGetPortalLevels(int32_t* pnCount);
