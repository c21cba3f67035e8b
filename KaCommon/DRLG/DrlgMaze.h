#pragma once
// Maze levels: equal rooms grown from a centre room, linked through their open
// sides, given presets by the pattern of those sides, turned partly into
// special rooms and realised as preset rooms. Every draw comes from the level's
// seed or a room's own seed, in a fixed order, so that a level regenerates
// identically. The steps shared by the maze and its special rooms are here.
#include <cstdint>
#include <vector>

#include "KaCommon/DRLG/Drlg.h"
#include "KaHeaders/KaTypes.h"

struct SDRLGROOM;

// Directions of a new room beside its host: 0..3 the sides (-x, -y, +x, +y),
// 4..7 the corners.
constexpr int32_t MAZE_DIRECTIONS = 8;
constexpr int32_t MAZE_SIDES = 4;
// A file index that the realisation chooses.
constexpr int32_t MAZE_FILE_ANY = -1;
// Maze rooms wider or higher than this are realised as rooms of 8 x 8 tiles.
constexpr int32_t MAZE_SINGLE_ROOM_MAX = 12;
// Consecutive attempts without a new room after which growing gives up.
constexpr int32_t MAZE_MAX_FAILED_GROWTHS = 10000;

// One special-room placement: the preset to replace, the new preset, its file
// index and the side on which a new room is attached.
struct SMAZESPECIAL
{
    int32_t nMatch;
    int32_t nPreset;
    int32_t nFile;
    int32_t nDir;
};

// 1 when maze levels of the level type have a recipe.
BOOL MazeHasRecipe(int32_t eLevelType);

// The room's preset and file index while the maze is built, and its fixed flag.
int32_t MazeGetRoomPreset(const SDRLGROOM* ptDrlgRoom);
int32_t MazeGetRoomFile(const SDRLGROOM* ptDrlgRoom);
BOOL MazeTestRoomFixed(const SDRLGROOM* ptDrlgRoom);
void MazeSetRoomPreset(SDRLGROOM* ptDrlgRoom, int32_t nPreset, int32_t nFile, BOOL bFixed);
// The exits mask of a room from its links: -x 1, +x 2, +y 4, -y 8.
uint32_t MazeGetRoomExits(const SDRLGROOM* ptDrlgRoom);
// Gives the room the preset of its exits by its level type (fixed when
// bNormal is 0); a preset of 0 changes nothing.
void MazeSetRoomPresetByExits(SDRLGROOM* ptDrlgRoom, BOOL bNormal);

// A new room of the level's room size (one draw from the level's seed).
SDRLGROOM* MazeAllocRoom(SDRLGLEVEL* ptDrlgLevel);
// Places a new room beside its host: 1 when it overlaps no room.
BOOL MazePlaceRoom(SDRLGROOM* ptNew, SDRLGROOM* ptHost, int32_t nDir);
// A new room placed in direction nDir of the host, linked to it and added to
// the level; null, with its draw taken and the room freed, when it does not fit.
SDRLGROOM* MazeAttachRoom(SDRLGROOM* ptHost, int32_t nDir);
// The same, then the host's preset recomputed by its exits and the new room
// given a fixed preset and file.
SDRLGROOM* MazePlaceFixedRoom(SDRLGROOM* ptHost, int32_t nDir, int32_t nPreset, int32_t nFile);
// A room attached in direction nDir of the host, merged with its neighbours
// when bMerge; with bPresets the host's preset (when merging) and the new
// room's are recomputed. Null, with the draw taken, when it does not fit.
SDRLGROOM* MazeGrowRoom(SDRLGROOM* ptHost, int32_t nDir, BOOL bMerge, BOOL bPresets);
// Grows rooms from random rooms until the level has its wanted count; a long
// run of attempts without a new room stops it, reported, with the rooms kept.
void MazeGrowToSize(SDRLGLEVEL* ptDrlgLevel);
// 1 when a room would fit in direction nDir of the room (a probe: the room is
// allocated, placed and freed again, taking its draw).
BOOL MazeCanAttachRoom(SDRLGROOM* ptDrlgRoom, int32_t nDir);
// The edge rooms: the greatest x (direction 2), y (3), the least x (0) or
// y (1) among the rooms a probe in that direction fits; null when none.
SDRLGROOM* MazeFindEdgeRoom(SDRLGLEVEL* ptDrlgLevel, int32_t nDir);
// Moves every room by (nDX, nDY) and makes the level's rectangle their bounds.
void MazeMoveRooms(SDRLGLEVEL* ptDrlgLevel, int32_t nDX, int32_t nDY);

// Special rooms: one placement (advancing the cursor when given), the tables
// of the recipes, and the named placement recipes.
BOOL MazePlaceSpecialRoom(SDRLGLEVEL* ptDrlgLevel, const SMAZESPECIAL& rtEntry, int32_t* pnCursor);
// The four dead-end entries of a table given by its new presets, on base B.
void MazePlaceDeadEndRow(SDRLGLEVEL* ptDrlgLevel, int32_t nBase, const int32_t (&anPresets)[4], int32_t nRow,
                         int32_t* pnCursor);
void MazePlaceRecipeSpecials(SDRLGLEVEL* ptDrlgLevel);
// The dead-end tables of the recipes (for tests): entry i of each replaces
// the room whose only exit has the mask MazeDeadEndExit(i).
std::vector<const int32_t*> MazeDeadEndTables();
int32_t MazeDeadEndExit(int32_t nRow);
void MazePlaceLevelStuff(SDRLGLEVEL* ptDrlgLevel);
// The quest room of a level made of a ring alone, in place of its first room.
void MazePlaceRingQuestRoom(SDRLGLEVEL* ptDrlgLevel, SDRLGROOM* ptFirst);
// The special rooms of level 28's join to level 27 for the tower side k.
void MazePlaceJoinSpecials(SDRLGLEVEL* ptDrlgLevel, int32_t nSide);
// Replaces the preset of the first non-fixed room that has nMatch; 0 when none does.
BOOL MazeReplaceRoomPreset(SDRLGLEVEL* ptDrlgLevel, int32_t nMatch, int32_t nPreset, int32_t nFile);
