// The map generator of an act: the act record, levels created on first use
// and generated from their own seed, the level connections of the act, the
// client references that keep levels alive and the release of unused levels.
#include "KaCommon/DRLG/Drlg.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/Activate.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "KaCommon/DRLG/DrlgLayout.h"
#include "KaCommon/DRLG/DrlgOutdoor.h"
#include "KaCommon/DRLG/DrlgSteps.h"
#include "KaCommon/DRLG/DrlgTile.h"
#include "KaCommon/DUNGEON/Dungeon.h"

namespace
{

// The first level id of each act, then the end of the level ids.
constexpr std::array<LEVELID, 6> sgcActBounds = {LEVEL_HEARTHOLD,  LEVEL_SANDREACH, LEVEL_MOSSPORT,
                                                 LEVEL_ASHEN_GATE, LEVEL_FROSTHOLD, MAX_LEVEL_ID};
// The same five ids that open the acts in sgcActBounds, without its end marker: each act's first
// level is its town.
constexpr std::array<LEVELID, 5> sgcTownLevels = {LEVEL_HEARTHOLD, LEVEL_SANDREACH, LEVEL_MOSSPORT,
                                                  LEVEL_ASHEN_GATE, LEVEL_FROSTHOLD};
// Levels with no row, and connections of no level.
constexpr std::array<LEVELID, DRLG_LEVEL_NEIGHBOURS> sgcNoVisIds = {};
// Written out in full because an empty initialiser would give 0, while a connection without a warp
// is -1. A larger DRLG_LEVEL_NEIGHBOURS would need more entries here, or the added ones become 0.
constexpr std::array<int32_t, DRLG_LEVEL_NEIGHBOURS> sgcNoWarpIds = {-1, -1, -1, -1, -1, -1, -1, -1};
constexpr uint32_t sgcRoomInRing = DRLGROOM_STATUS_RING3; // statuses 0..3 are in a ring
// Room for the matches KaCMPFindTiles may hand back in DrlgInitTownTile, which then uses only the
// first.
constexpr int sgcMaxFoundTiles = 40;

// The town tile file of each act index and the floor tile taken from it;
// acts without a file have a null name.
struct STOWNTILE
{
    const char* szFile;
    // Style and sequence, together with the floor orientation, are the key of the tile search in
    // DrlgInitTownTile.
    int32_t nStyle;
    int32_t nSequence;
};
// Indexed by the act record's bAct, counted from 0. Both users compare bAct with the size and test
// the name for null before they touch the file.
constexpr std::array<STOWNTILE, 5> sgcTownTiles = {{
    {"DATA\\GLOBAL\\Tiles\\Act1\\Town\\Floor.kt1", 0, 0},
    {"DATA\\GLOBAL\\Tiles\\Act2\\Town\\Ground.kt1", 0, 1},
    {"DATA\\GLOBAL\\Tiles\\Act3\\Town\\sets.kt1", 29, 12},
    {nullptr, 0, 0},
    {nullptr, 0, 0},
}};

// Linear search of the act's override records. DrlgGetVisInfo looks here before it adds one, so a
// level has at most one record; null means the level has no override and its leveldefs row
// applies.
SDRLGVISINFO* sDrlgFindVisInfo(SDRLG* ptDrlg, LEVELID eLevelId)
{
    for (SDRLGVISINFO* ptVisInfo = ptDrlg->ptVisInfoFirst; ptVisInfo != nullptr;
         ptVisInfo = ptVisInfo->ptNext)
    {
        if (ptVisInfo->eLevelId == LEVEL_ID_NONE)
        {
            // A record without a level id is only reported; the search goes on past it.
            PaluAssertWarn("ptVisInfo->eLevelId != LEVEL_ID_NONE", __FILE__, __LINE__);
        }
        if (ptVisInfo->eLevelId == eLevelId)
        {
            return ptVisInfo;
        }
    }
    return nullptr;
}

// Runs the level's generator by its type.
void sDrlgRunGenerator(SDRLGLEVEL* ptDrlgLevel)
{
    // A type outside these three generates nothing and leaves the level without rooms, which is
    // why sDrlgGenerate tests ptRoomFirst afterwards.
    switch (ptDrlgLevel->eDrlgType)
    {
    case DRLGTYPE_MAZE:
        MazeLevelGenerate(ptDrlgLevel);
        break;
    case DRLGTYPE_PRESET:
        DrlgGeneratePresetLevel(ptDrlgLevel);
        break;
    case DRLGTYPE_OUTDOOR:
        DrlgInitOutdoorLevel(ptDrlgLevel);
        break;
    default:
        break;
    }
}

// Lists the level's special rooms and the rooms whose exits lead through a
// warp as special points in subtiles; the arrays keep the first nine.
void sDrlgListSpecialPoints(SDRLGLEVEL* ptDrlgLevel)
{
    SDRLG* ptDrlg = ptDrlgLevel->ptDrlg;
    // Goes through the act's overrides, so a connection changed by DrlgSetVisInfoLink before
    // generation counts here.
    const int32_t* pnWarps = DrlgGetLevelWarpIds(ptDrlg, ptDrlgLevel->eLevelId);
    for (const SDRLGROOM* ptRoom = ptDrlgLevel->ptRoomFirst; ptRoom != nullptr; ptRoom = ptRoom->ptNextRoom)
    {
        bool bListed = (ptRoom->dwFlags & DRLGROOM_FLAG_SPECIAL) != 0;
        for (int32_t nExit = 0; nExit < DRLG_LEVEL_NEIGHBOURS && !bListed; ++nExit)
        {
            // An exit whose warp id is -1 is walked over and gives no special point; one exit with
            // a warp is enough to list the room.
            bListed = (ptRoom->dwFlags & (DRLGROOM_FLAG_EXIT0 << nExit)) != 0 && pnWarps[nExit] != -1;
        }
        // Rooms past the ninth hit in list order are dropped, which keeps the index below inside
        // both arrays.
        if (!bListed || ptDrlgLevel->nSpecialPoints >= DRLG_MAX_SPECIAL_POINTS)
        {
            continue;
        }
        const SDRLGRECT& tRect = ptRoom->tTileRect;
        // The middle of the room at five subtiles per tile, with the half size rounded down: a
        // room at tile x 100 and 8 or 9 tiles wide gives (100 + 4) * 5 = 520.
        ptDrlgLevel->nSpecialX[ptDrlgLevel->nSpecialPoints] = (tRect.nX + tRect.nWidth / 2) * 5;
        ptDrlgLevel->nSpecialY[ptDrlgLevel->nSpecialPoints] = (tRect.nY + tRect.nHeight / 2) * 5;
        ++ptDrlgLevel->nSpecialPoints;
    }
}

// Re-seeds and generates the level, gives its rooms back their saved
// populated bits and lists its special points.
void sDrlgGenerate(SDRLGLEVEL* ptDrlgLevel)
{
    // Starts again from the value DrlgAllocLevel used, so draws made since then have no effect and
    // a level generated anew after a release starts from the same seed. The saved populated bits
    // below depend on that.
    SeedInit(&ptDrlgLevel->tSeed,
             ptDrlgLevel->ptDrlg->dwLevelSeedBase + static_cast<uint32_t>(ptDrlgLevel->eLevelId));
    sDrlgRunGenerator(ptDrlgLevel);
    if (ptDrlgLevel->ptRoomFirst != nullptr && ptDrlgLevel->nRooms > 0 &&
        ptDrlgLevel->pnSavedPopulated != nullptr)
    {
        // Saved words belong to rooms by list position alone. They fit only while the generator
        // makes the same rooms in the same order for the same seed.
        int32_t nIndex = 0;
        for (SDRLGROOM* ptRoom = ptDrlgLevel->ptRoomFirst;
             ptRoom != nullptr && nIndex < ptDrlgLevel->nSavedPopulated;
             ptRoom = ptRoom->ptNextRoom, ++nIndex)
        {
            // DrlgFreeLevelData stores the masked flag bit, so any value other than 0 counts as
            // populated.
            if (ptDrlgLevel->pnSavedPopulated[nIndex] != 0)
            {
                ptRoom->dwFlags2 |= DRLGROOM_FLAG2_POPULATED;
            }
        }
    }
    sDrlgListSpecialPoints(ptDrlgLevel);
}

// A leveldefs column of the level; 0 for a level without a row.
int32_t sDrlgLevelDefColumn(LEVELID eLevelId, int32_t SLEVELDEF::*pnColumn)
{
    // The column is a pointer to member, so one null check on the row serves all the getters at
    // the end.
    const SLEVELDEF* ptDef = DataTablesGetLevelDef(eLevelId);
    return ptDef != nullptr ? ptDef->*pnColumn : 0;
}

// A room that keeps its level alive: in a ring or with an active room.
bool sDrlgRoomInUse(const SDRLGROOM* ptRoom)
{
    // Status 4 means no ring refers to the room. An active room can outlast the rings, so the
    // built flag is tested as well.
    return ptRoom->bStatus <= sgcRoomInRing || (ptRoom->dwFlags & DRLGROOM_FLAG_BUILT) != 0;
}

// Adds the change to the level's client references (never below 0) and to
// those of each level it sees, and restarts their countdowns.
void sDrlgChangeLevelRefs(SDRLG* ptDrlg, LEVELID eLevelId, int32_t nChange)
{
    // Applied to the level and then to each level it sees, so neighbours of an occupied level are
    // kept too. A null level, from an id without a row, is skipped.
    auto sChange = [nChange](SDRLGLEVEL* ptLevel)
    {
        if (ptLevel == nullptr)
        {
            return;
        }
        ptLevel->nClientRefs += nChange;
        if (ptLevel->nClientRefs <= 0)
        {
            // DrlgFreeUnusedLevels treats every count other than 0 as in use, so a negative count
            // would keep the level's rooms for good. The count can fall short when a level's vis
            // list changes between the +1 and the matching -1.
            ptLevel->nClientRefs = 0;
        }
        // Restarted on a rise as well as on a drop. The countdown does not run while references
        // remain, so a level that loses its last one waits the full time.
        ptLevel->nReleaseCountdown = DRLG_RELEASE_COUNTDOWN;
    };
    // DrlgGetLevel creates missing levels, so a client's arrival may add records for the
    // neighbours; their rooms are not generated here.
    sChange(DrlgGetLevel(ptDrlg, eLevelId));
    const LEVELID* peVis = DrlgGetLevelVisIds(ptDrlg, eLevelId);
    for (int32_t nVis = 0; nVis < DRLG_LEVEL_NEIGHBOURS; ++nVis)
    {
        if (peVis[nVis] != LEVEL_ID_NONE)
        {
            sChange(DrlgGetLevel(ptDrlg, peVis[nVis]));
        }
    }
}

// The exit bits of a level whose vis entries name the other level.
uint32_t sDrlgExitsTo(SDRLG* ptDrlg, LEVELID eFrom, LEVELID eTo)
{
    // Several exits can lead to the same level: with vis entries 7, 3, 7 and none after them, the
    // mask for level 7 holds the bits of exits 0 and 2.
    uint32_t dwMask = 0;
    const LEVELID* peVis = DrlgGetLevelVisIds(ptDrlg, eFrom);
    for (int32_t nExit = 0; nExit < DRLG_LEVEL_NEIGHBOURS; ++nExit)
    {
        if (peVis[nExit] == eTo)
        {
            dwMask |= DRLGROOM_FLAG_EXIT0 << nExit;
        }
    }
    return dwMask;
}

// Step 4 of freeing a level. The rooms at the exits of every level that
// leads here hold this level's rooms as near rooms and warp links, whether
// or not this level's own list names that level back (a list may change
// while the act runs). While such a room is in use the level stays;
// otherwise those rooms forget their near rooms and warp links. Answers true
// when the level must stay.
bool sDrlgCutVisLevels(SDRLG* ptDrlg, SDRLGLEVEL* ptDrlgLevel)
{
    // Walks the exit rooms of the other levels that lead to this one. The visitor answers false to
    // stop the walk, and the walk then answers false itself; the two passes below share it.
    const auto fnForEachExitRoom = [ptDrlg, ptDrlgLevel](auto&& fnVisit)
    {
        for (SDRLGLEVEL* ptOther = ptDrlg->ptLevelFirst; ptOther != nullptr; ptOther = ptOther->ptNextLevel)
        {
            // A level without rooms holds no pointers into this one. The level's own rooms are
            // left out because they are freed with it.
            if (ptOther == ptDrlgLevel || ptOther->ptRoomFirst == nullptr)
            {
                continue;
            }
            // The exits are taken from the other level's list, not from this level's, since a
            // connection may be named on one side only.
            const uint32_t dwMask = sDrlgExitsTo(ptDrlg, ptOther->eLevelId, ptDrlgLevel->eLevelId);
            for (SDRLGROOM* ptRoom = ptOther->ptRoomFirst; ptRoom != nullptr && dwMask != 0;
                 ptRoom = ptRoom->ptNextRoom)
            {
                if ((ptRoom->dwFlags & dwMask) != 0 && !fnVisit(ptRoom))
                {
                    return false;
                }
            }
        }
        return true;
    };
    // A full test pass runs before anything is cut. One pass doing both could strip the near rooms
    // of some exits and then find a room in use that keeps the level.
    if (!fnForEachExitRoom([](const SDRLGROOM* ptRoom) { return !sDrlgRoomInUse(ptRoom); }))
    {
        // Puts off the next try by a whole countdown instead of walking every exit room again on
        // the next pass.
        ptDrlgLevel->nReleaseCountdown = DRLG_RELEASE_COUNTDOWN;
        return true;
    }
    fnForEachExitRoom(
        [ptDrlg](SDRLGROOM* ptRoom)
        {
            // Warp links and near lists hold plain pointers to rooms that DrlgFreeLevelData is
            // about to free. The near list goes as a whole, including its entries for rooms of
            // other levels.
            DrlgFreeRoomWarpLinks(ptDrlg->hPool, ptRoom);
            PaluFreePoolMemory(ptDrlg->hPool, ptRoom->pptRoomsNear, __FILE__, __LINE__);
            ptRoom->pptRoomsNear = nullptr;
            // Cleared together with the pointer: DrlgFindRoomAtTile loops up to this count without
            // testing the array.
            ptRoom->nRoomsNear = 0;
            return true;
        });
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// Act record and levels
// ---------------------------------------------------------------------------

SDRLG* DrlgAlloc(SACT* ptAct, uint8_t bAct, uint32_t pReserved, uint32_t dwActSeed, LEVELID eLevelToGenerate,
                 BOOL bClient, SGAMEDATA* ptGame, uint8_t bDifficulty, PFNAUTOMAPROOM pfnAutomapRoom,
                 PFNAUTOMAPLEVEL pfnAutomapLevel)
{
    PALU_ASSERT(ptAct);
    // Nothing below sets ptLevelFirst or ptVisInfoFirst, so both lists start out empty only if the
    // pool hands out zeroed memory.
    auto* ptDrlg = static_cast<SDRLG*>(PaluAllocPoolMemory(ptAct->hPool, sizeof(SDRLG), __FILE__, __LINE__));
    PALU_ASSERT(ptDrlg);
    ptDrlg->ptAct = ptAct;
    ptDrlg->hPool = ptAct->hPool;
    ptDrlg->pReserved = pReserved;
    ptDrlg->bAct = bAct;

    // The order of draws is part of the map: the first becomes the base of all level seeds, and
    // the act's own choices below take the next ones. An extra draw in front would change every
    // level of the act.
    SeedInit(&ptDrlg->tSeed, dwActSeed);
    ptDrlg->dwLevelSeedBase = SeedNextRandom(&ptDrlg->tSeed);
    ptDrlg->dwActSeed = dwActSeed;
    // Reduced to 0 or 1 because DrlgTestClient looks at the lowest bit only; a BOOL of 2 stored as
    // it is would read as a server.
    ptDrlg->bClient = bClient != 0 ? 1 : 0;
    ptDrlg->ptGame = ptGame;
    ptDrlg->bDifficulty = bDifficulty;
    ptDrlg->pfnAutomapRoom = pfnAutomapRoom;
    ptDrlg->pfnAutomapLevel = pfnAutomapLevel;

    if (bAct == 1)
    {
        uint32_t dwFirst = 0;
        uint32_t dwSecond = 0;
        // Draws both again until they differ, so the two tomb levels are never the same. Draws of
        // 9 and 16 both give 2 and are repeated; 9 and 17 give 2 and 3, the third and fourth tomb
        // levels.
        do
        {
            dwFirst = SeedNextRandom(&ptDrlg->tSeed) % DRLG_TOMB_LEVELS;
            dwSecond = SeedNextRandom(&ptDrlg->tSeed) % DRLG_TOMB_LEVELS;
        } while (dwFirst == dwSecond);
        ptDrlg->eTombLevel = DRLG_FIRST_TOMB_LEVEL + static_cast<LEVELID>(dwFirst);
        ptDrlg->eTombLevel2 = DRLG_FIRST_TOMB_LEVEL + static_cast<LEVELID>(dwSecond);
    }
    else if (bAct == 2)
    {
        ptDrlg->bActChoice = SeedNextRandom(&ptDrlg->tSeed) & 1;
    }

    if (bAct < sgcTownTiles.size() && sgcTownTiles[bAct].szFile != nullptr)
    {
        KaCMPLoadTileFile(&ptDrlg->tTownTiles, sgcTownTiles[bAct].szFile);
    }
    // The ring lists must exist before the first rooms do, so this comes ahead of the generation
    // at the end.
    DrlgInitActivateLists(ptDrlg);
    DrlgLayoutActOutdoors(ptDrlg);

    if (eLevelToGenerate != LEVEL_ID_NONE)
    {
        // Only the requested level gets its rooms now; other levels wait until DrlgFindRoomAtTile
        // or DrlgGenerateLevel needs them.
        SDRLGLEVEL* ptDrlgLevel = DrlgGetLevel(ptDrlg, eLevelToGenerate);
        if (ptDrlgLevel != nullptr)
        {
            sDrlgGenerate(ptDrlgLevel);
        }
    }
    return ptDrlg;
}

// Accepts null. Levels go first, while the act record and the ring lists their rooms may be linked
// in still exist; the record itself goes last.
void DrlgFree(SDRLG* ptDrlg)
{
    if (ptDrlg == nullptr)
    {
        return;
    }
    const HPALUPOOL hPool = ptDrlg->hPool;
    SDRLGLEVEL* ptDrlgLevel = ptDrlg->ptLevelFirst;
    while (ptDrlgLevel != nullptr)
    {
        // Read before the level is freed, as the link lies inside the record.
        SDRLGLEVEL* ptNext = ptDrlgLevel->ptNextLevel;
        // Passing 0 drops what a mere release would keep, such as the saved populated words and
        // the jungle definitions.
        DrlgFreeLevelData(hPool, ptDrlgLevel, 0);
        PaluFreePoolMemory(hPool, ptDrlgLevel, __FILE__, __LINE__);
        ptDrlgLevel = ptNext;
    }
    DrlgFreeChain(hPool, ptDrlg->ptVisInfoFirst);
    DrlgFreeActivateLists(ptDrlg);
    KaCMPFreeTileLibrary(&ptDrlg->tTownTiles);
    PaluFreePoolMemory(hPool, ptDrlg, __FILE__, __LINE__);
}

// Does not look for an existing level of that id. DrlgGetLevel does, and is the way to ask for a
// level without getting a second record.
SDRLGLEVEL* DrlgAllocLevel(SDRLG* ptDrlg, LEVELID eLevelId)
{
    PALU_ASSERT(ptDrlg);
    const SLEVELDEF* ptDef = DataTablesGetLevelDef(eLevelId);
    if (ptDef == nullptr)
    {
        // A level without a leveldefs row has nothing to generate from.
        PaluAssertWarn("DataTablesGetLevelDef(eLevelId)", __FILE__, __LINE__);
        return nullptr;
    }
    auto* ptDrlgLevel =
        static_cast<SDRLGLEVEL*>(PaluAllocPoolMemory(ptDrlg->hPool, sizeof(SDRLGLEVEL), __FILE__, __LINE__));
    PALU_ASSERT(ptDrlgLevel);
    ptDrlgLevel->ptDrlg = ptDrlg;
    ptDrlgLevel->eLevelId = eLevelId;
    ptDrlgLevel->eLevelType = ptDef->nLevelType;
    ptDrlgLevel->eDrlgType = ptDef->nDrlgType;
    ptDrlgLevel->nRegionIds = 1;
    if (DrlgTestClient(ptDrlg))
    {
        ptDrlgLevel->dwFlags |= DRLGLEVEL_FLAG_CLIENT;
    }
    // Seeded before the type's own setup runs, so that setup may draw from it; sDrlgGenerate seeds
    // again before the rooms are made.
    SeedInit(&ptDrlgLevel->tSeed, ptDrlg->dwLevelSeedBase + static_cast<uint32_t>(eLevelId));
    switch (ptDrlgLevel->eDrlgType)
    {
    case DRLGTYPE_MAZE:
        MazeInitLevel(ptDrlgLevel);
        break;
    case DRLGTYPE_PRESET:
        DrlgInitPresetLevel(ptDrlgLevel);
        break;
    case DRLGTYPE_OUTDOOR:
        DrlgAllocOutdoorLevel(ptDrlgLevel);
        break;
    default:
        break;
    }
    // Linked only after the setup above. Levels which that setup creates therefore stand behind
    // this one, and the setup must not ask DrlgGetLevel for its own id: the search would miss it
    // and create another record.
    ptDrlgLevel->ptNextLevel = ptDrlg->ptLevelFirst;
    ptDrlg->ptLevelFirst = ptDrlgLevel;
    return ptDrlgLevel;
}

// Answers null only when the id has no leveldefs row. A level created here has no rooms yet, so
// callers must expect an empty ptRoomFirst.
SDRLGLEVEL* DrlgGetLevel(SDRLG* ptDrlg, LEVELID eLevelId)
{
    PALU_ASSERT(ptDrlg);
    for (SDRLGLEVEL* ptDrlgLevel = ptDrlg->ptLevelFirst; ptDrlgLevel != nullptr;
         ptDrlgLevel = ptDrlgLevel->ptNextLevel)
    {
        if (ptDrlgLevel->eLevelId == eLevelId)
        {
            return ptDrlgLevel;
        }
    }
    return DrlgAllocLevel(ptDrlg, eLevelId);
}

// Generates without asking whether the level already has rooms. DrlgFindRoomAtTile calls the same
// step only for a level without any, and new callers should keep to that.
void DrlgGenerateLevel(SDRLGLEVEL* ptDrlgLevel)
{
    PALU_ASSERT(ptDrlgLevel);
    sDrlgGenerate(ptDrlgLevel);
}

// Searches the rooms that exist and generates nothing. A level without rooms is reported and gives
// null; a point between rooms gives null without a report.
SDRLGROOM* DrlgFindLevelRoomAtTile(SDRLGLEVEL* ptDrlgLevel, int32_t nTileX, int32_t nTileY)
{
    if (ptDrlgLevel == nullptr)
    {
        PaluAssertWarn("ptDrlgLevel", __FILE__, __LINE__);
        return nullptr;
    }
    if (ptDrlgLevel->ptRoomFirst == nullptr)
    {
        PaluAssertWarn("ptDrlgLevel->ptRoomFirst", __FILE__, __LINE__);
        return nullptr;
    }
    for (SDRLGROOM* ptRoom = ptDrlgLevel->ptRoomFirst; ptRoom != nullptr; ptRoom = ptRoom->ptNextRoom)
    {
        if (DrlgRectContains(&ptRoom->tTileRect, nTileX, nTileY))
        {
            return ptRoom;
        }
    }
    return nullptr;
}

// Tries the cheapest source first: the hint room, its near rooms, then the whole level. A hit
// through the hint is returned even when it lies in another level than ptDrlgLevel.
SDRLGROOM* DrlgFindRoomAtTile(int32_t nTileX, int32_t nTileY, SDRLG* ptDrlg, SDRLGROOM* ptDrlgRoomHint,
                              SDRLGLEVEL* ptDrlgLevel)
{
    if (ptDrlgRoomHint != nullptr)
    {
        if (DrlgRectContains(&ptDrlgRoomHint->tTileRect, nTileX, nTileY))
        {
            return ptDrlgRoomHint;
        }
        for (int32_t nNear = 0; nNear < ptDrlgRoomHint->nRoomsNear; ++nNear)
        {
            SDRLGROOM* ptNear = ptDrlgRoomHint->pptRoomsNear[nNear];
            // The near list may name the hint room itself, which has already been tested.
            if (ptNear != nullptr && ptNear != ptDrlgRoomHint &&
                DrlgRectContains(&ptNear->tTileRect, nTileX, nTileY))
            {
                return ptNear;
            }
        }
    }
    PALU_ASSERT(ptDrlg);
    if (ptDrlgLevel == nullptr)
    {
        LEVELID eLevelId = LEVEL_ID_NONE;
        // Only levels that already have a record are searched, newest first, so a tile of a level
        // nobody has asked for yet is not found this way.
        for (const SDRLGLEVEL* ptLevel = ptDrlg->ptLevelFirst; ptLevel != nullptr;
             ptLevel = ptLevel->ptNextLevel)
        {
            if (DrlgRectContains(&ptLevel->tTileRect, nTileX, nTileY))
            {
                eLevelId = ptLevel->eLevelId;
                break;
            }
        }
        ptDrlgLevel = DrlgGetLevel(ptDrlg, eLevelId);
        if (ptDrlgLevel == nullptr)
        {
            return nullptr;
        }
    }
    if (ptDrlgLevel->ptRoomFirst == nullptr)
    {
        // First use of the level: its rooms are made here, which makes this lookup far more costly
        // than later ones.
        sDrlgGenerate(ptDrlgLevel);
    }
    return DrlgFindLevelRoomAtTile(ptDrlgLevel, nTileX, nTileY);
}

// Moves one client reference between levels; null on either side stands for entering or leaving
// the act. Rooms of the same level change nothing, so walking about inside a level does not
// restart its countdown.
void DrlgActivateChangeLevel(SDRLGROOM* ptDrlgRoomOld, SDRLGROOM* ptDrlgRoomNew)
{
    SDRLGLEVEL* ptOld = ptDrlgRoomOld != nullptr ? ptDrlgRoomOld->ptDrlgLevel : nullptr;
    SDRLGLEVEL* ptNew = ptDrlgRoomNew != nullptr ? ptDrlgRoomNew->ptDrlgLevel : nullptr;
    if (ptOld == ptNew)
    {
        return;
    }
    if (ptOld != nullptr)
    {
        // Dropping before adding is harmless, because levels are freed only in
        // DrlgFreeUnusedLevels. For levels A and B that see each other, one client moving from A
        // to B takes both counts from 1 to 0 and back to 1.
        sDrlgChangeLevelRefs(ptOld->ptDrlg, ptOld->eLevelId, -1);
    }
    if (ptNew != nullptr)
    {
        sDrlgChangeLevelRefs(ptNew->ptDrlg, ptNew->eLevelId, 1);
    }
}

// One pass over the act's levels, releasing the rooms of those no client stands in or sees. The
// level records stay in the list, so the walk goes on after a release and the level can be
// generated again later.
void DrlgFreeUnusedLevels(SDRLG* ptDrlg)
{
    PALU_ASSERT(ptDrlg);
    for (SDRLGLEVEL* ptDrlgLevel = ptDrlg->ptLevelFirst; ptDrlgLevel != nullptr;
         ptDrlgLevel = ptDrlgLevel->ptNextLevel)
    {
        // A level without rooms has nothing to release, and its countdown stands still.
        if (ptDrlgLevel->nClientRefs != 0 || ptDrlgLevel->ptRoomFirst == nullptr)
        {
            continue;
        }
        if (ptDrlgLevel->nReleaseCountdown != 0)
        {
            // From a countdown of 10, ten passes take it to 0 and the eleventh tries the release.
            --ptDrlgLevel->nReleaseCountdown;
            continue;
        }
        bool bInUse = false;
        // Client references count levels, not rooms. A room can still be in a ring through a
        // reference without a client, or keep its active room, after the last client has gone.
        for (const SDRLGROOM* ptRoom = ptDrlgLevel->ptRoomFirst; ptRoom != nullptr && !bInUse;
             ptRoom = ptRoom->ptNextRoom)
        {
            bInUse = sDrlgRoomInUse(ptRoom);
        }
        if (bInUse)
        {
            ptDrlgLevel->nReleaseCountdown = DRLG_RELEASE_COUNTDOWN;
            continue;
        }
        // Must come directly before the release: it either refuses or removes the pointers that
        // other levels hold to these rooms.
        if (sDrlgCutVisLevels(ptDrlg, ptDrlgLevel))
        {
            continue;
        }
        DrlgFreeLevelData(ptDrlg->hPool, ptDrlgLevel, 1);
    }
}

// Frees a level's rooms and generator data but not the level record. With bKeepFlags set, as in a
// release, the populated bits are saved for sDrlgGenerate to put back; with 0, as in DrlgFree, the
// saved words go too.
void DrlgFreeLevelData(HPALUPOOL hPool, SDRLGLEVEL* ptDrlgLevel, BOOL bKeepFlags)
{
    PALU_ASSERT(ptDrlgLevel);
    if (bKeepFlags)
    {
        // Allocated on the first release only. Later releases write into the same array, whose
        // length stays in nSavedPopulated.
        if (ptDrlgLevel->pnSavedPopulated == nullptr && ptDrlgLevel->nRooms > 0)
        {
            ptDrlgLevel->pnSavedPopulated = static_cast<int32_t*>(PaluAllocPoolMemory(
                hPool, sizeof(int32_t) * static_cast<size_t>(ptDrlgLevel->nRooms), __FILE__, __LINE__));
            ptDrlgLevel->nSavedPopulated = ptDrlgLevel->nRooms;
        }
    }
    else if (ptDrlgLevel->pnSavedPopulated != nullptr)
    {
        PaluFreePoolMemory(hPool, ptDrlgLevel->pnSavedPopulated, __FILE__, __LINE__);
        ptDrlgLevel->pnSavedPopulated = nullptr;
        ptDrlgLevel->nSavedPopulated = 0;
    }
    int32_t nIndex = 0;
    SDRLGROOM* ptRoom = ptDrlgLevel->ptRoomFirst;
    while (ptRoom != nullptr)
    {
        // The next room and the populated bit are both read before DrlgFreeRoom, after which the
        // room may no longer be touched.
        SDRLGROOM* ptNext = ptRoom->ptNextRoom;
        // The saved array keeps the room count of the first release; a level
        // that comes back with more rooms saves only that many.
        if (ptDrlgLevel->pnSavedPopulated != nullptr && nIndex < ptDrlgLevel->nSavedPopulated)
        {
            ptDrlgLevel->pnSavedPopulated[nIndex] =
                static_cast<int32_t>(ptRoom->dwFlags2 & DRLGROOM_FLAG2_POPULATED);
        }
        ++nIndex;
        DrlgFreeRoom(ptRoom);
        ptRoom = ptNext;
    }
    // An empty list marks the level as not generated: DrlgFindRoomAtTile then makes the rooms anew
    // and DrlgFreeUnusedLevels passes the level by.
    ptDrlgLevel->ptRoomFirst = nullptr;
    ptDrlgLevel->nRooms = 0;

    PresetFreeLevelRegions(ptDrlgLevel);
    switch (ptDrlgLevel->eDrlgType)
    {
    case DRLGTYPE_MAZE:
        MazeResetLevel(ptDrlgLevel, bKeepFlags);
        break;
    case DRLGTYPE_PRESET:
        DrlgFreePresetLevel(ptDrlgLevel, bKeepFlags);
        break;
    case DRLGTYPE_OUTDOOR:
        DrlgFreeOutdoorLevel(ptDrlgLevel, bKeepFlags);
        break;
    default:
        break;
    }

    std::fill(std::begin(ptDrlgLevel->tMarkers), std::end(ptDrlgLevel->tMarkers), SDRLGMARKER{});
    ptDrlgLevel->nMarkers = 0;
    std::fill(std::begin(ptDrlgLevel->nSpecialX), std::end(ptDrlgLevel->nSpecialX), 0);
    std::fill(std::begin(ptDrlgLevel->nSpecialY), std::end(ptDrlgLevel->nSpecialY), 0);
    // sDrlgListSpecialPoints appends at this count, so without the reset a regenerated level would
    // add its points behind the old ones or find the arrays full.
    ptDrlgLevel->nSpecialPoints = 0;
    // The jungle definitions survive a release and are freed only when bKeepFlags is 0.
    if (!bKeepFlags && ptDrlgLevel->pnJungleDefs != nullptr)
    {
        PaluFreePoolMemory(hPool, ptDrlgLevel->pnJungleDefs, __FILE__, __LINE__);
        ptDrlgLevel->pnJungleDefs = nullptr;
    }
    // Dropped on a release too, so a regenerated level begins each preset's turn through its files
    // from the start, as it did the first time.
    DrlgFreeChain(hPool, ptDrlgLevel->ptFileCycles);
    ptDrlgLevel->ptFileCycles = nullptr;
}

BOOL DrlgTestClient(const SDRLG* ptDrlg)
{
    PALU_ASSERT(ptDrlg);
    return (ptDrlg->bClient & 1) != 0;
}

// Unlike most functions here it accepts null. DrlgAlloc chooses a tomb level only for act index 1.
LEVELID DrlgGetChosenTombLevel(const SDRLG* ptDrlg)
{
    return ptDrlg != nullptr ? ptDrlg->eTombLevel : LEVEL_ID_NONE;
}

// Answers the override record of a level, making it on first use as a copy of the leveldefs
// connections. From then on DrlgGetLevelVisIds and DrlgGetLevelWarpIds read the record, so later
// changes reach the whole act without touching the shared table.
SDRLGVISINFO* DrlgGetVisInfo(SDRLG* ptDrlg, LEVELID eLevelId)
{
    PALU_ASSERT(ptDrlg);
    SDRLGVISINFO* ptVisInfo = sDrlgFindVisInfo(ptDrlg, eLevelId);
    if (ptVisInfo != nullptr)
    {
        return ptVisInfo;
    }
    ptVisInfo = static_cast<SDRLGVISINFO*>(
        PaluAllocPoolMemory(ptDrlg->hPool, sizeof(SDRLGVISINFO), __FILE__, __LINE__));
    PALU_ASSERT(ptVisInfo);
    ptVisInfo->eLevelId = eLevelId;
    const SLEVELDEF* ptDef = DataTablesGetLevelDef(eLevelId);
    for (int32_t nVis = 0; nVis < DRLG_LEVEL_NEIGHBOURS; ++nVis)
    {
        // A level without a row starts with the same empty connections that sgcNoVisIds and
        // sgcNoWarpIds stand for.
        ptVisInfo->eVis[nVis] = ptDef != nullptr ? ptDef->nVis[nVis] : LEVEL_ID_NONE;
        ptVisInfo->nWarp[nVis] = ptDef != nullptr ? ptDef->nWarp[nVis] : -1;
    }
    ptVisInfo->ptNext = ptDrlg->ptVisInfoFirst;
    ptDrlg->ptVisInfoFirst = ptVisInfo;
    return ptVisInfo;
}

// Sets one connection in an override record. A level already listed keeps its slot and only gets
// the new warp, whatever nIndex says; otherwise nIndex names the slot, or -1 asks for the first
// free one.
void DrlgSetVisInfoLink(SDRLGVISINFO* ptVisInfo, LEVELID eLevelId, int32_t nWarpId, int32_t nIndex)
{
    PALU_ASSERT(ptVisInfo);
    for (int32_t nVis = 0; nVis < DRLG_LEVEL_NEIGHBOURS; ++nVis)
    {
        if (ptVisInfo->eVis[nVis] == eLevelId)
        {
            ptVisInfo->nWarp[nVis] = nWarpId;
            return;
        }
    }
    if (nIndex == -1)
    {
        for (int32_t nVis = 0; nVis < DRLG_LEVEL_NEIGHBOURS && nIndex == -1; ++nVis)
        {
            // Free means that both halves are empty. With level 12 in slot 0 and the rest empty,
            // linking level 20 with -1 takes slot 1, while linking 12 again changes the warp of
            // slot 0.
            if (ptVisInfo->eVis[nVis] == LEVEL_ID_NONE && ptVisInfo->nWarp[nVis] == -1)
            {
                nIndex = nVis;
            }
        }
    }
    // Also reached with -1 when all eight slots are taken; the link is then dropped without a
    // report.
    if (nIndex < 0 || nIndex >= DRLG_LEVEL_NEIGHBOURS)
    {
        return;
    }
    // A slot named by the caller is overwritten even if it holds another level's connection.
    ptVisInfo->eVis[nIndex] = eLevelId;
    ptVisInfo->nWarp[nIndex] = nWarpId;
}

// The result points into the override record or the table itself, never to a copy. A pointer to
// the table row does not follow an override made later, so ask again after DrlgGetVisInfo.
const LEVELID* DrlgGetLevelVisIds(SDRLG* ptDrlg, LEVELID eLevelId)
{
    PALU_ASSERT(ptDrlg);
    if (const SDRLGVISINFO* ptVisInfo = sDrlgFindVisInfo(ptDrlg, eLevelId))
    {
        return ptVisInfo->eVis;
    }
    const SLEVELDEF* ptDef = DataTablesGetLevelDef(eLevelId);
    return ptDef != nullptr ? ptDef->nVis : sgcNoVisIds.data();
}

// Same choice of source as DrlgGetLevelVisIds, so entry n of both arrays describes the same exit.
const int32_t* DrlgGetLevelWarpIds(SDRLG* ptDrlg, LEVELID eLevelId)
{
    PALU_ASSERT(ptDrlg);
    if (const SDRLGVISINFO* ptVisInfo = sDrlgFindVisInfo(ptDrlg, eLevelId))
    {
        return ptVisInfo->nWarp;
    }
    const SLEVELDEF* ptDef = DataTablesGetLevelDef(eLevelId);
    return ptDef != nullptr ? ptDef->nWarp : sgcNoWarpIds.data();
}

int32_t DrlgGetLevelWarpId(SDRLGLEVEL* ptDrlgLevel, int32_t nExit)
{
    PALU_ASSERT(ptDrlgLevel);
    if (nExit < 0 || nExit >= DRLG_LEVEL_NEIGHBOURS)
    {
        return -1;
    }
    return DrlgGetLevelWarpIds(ptDrlgLevel->ptDrlg, ptDrlgLevel->eLevelId)[nExit];
}

// Sets the level's rectangle from its leveldefs row; a level without a row keeps the rectangle it
// has.
void DrlgInitLevelCoords(SDRLG* ptDrlg, SDRLGLEVEL* ptDrlgLevel)
{
    PALU_ASSERT(ptDrlg);
    PALU_ASSERT(ptDrlgLevel);
    const SLEVELDEF* ptDef = DataTablesGetLevelDef(ptDrlgLevel->eLevelId);
    if (ptDef == nullptr)
    {
        return;
    }
    // A difficulty outside the table falls back to the first column. Only the sizes differ by
    // difficulty, the offsets do not.
    const int32_t nDifficulty = ptDrlg->bDifficulty < NUM_DIFFICULTIES ? ptDrlg->bDifficulty : 0;
    ptDrlgLevel->tTileRect.nWidth = ptDef->nSizeX[nDifficulty];
    ptDrlgLevel->tTileRect.nHeight = ptDef->nSizeY[nDifficulty];
    ptDrlgLevel->tTileRect.nX = ptDef->nOffsetX;
    ptDrlgLevel->tTileRect.nY = ptDef->nOffsetY;
    // The offsets of a dependent level count from the other level's corner: offsets (40, -20) from
    // a level at (1000, 500) give (1040, 480). A row naming its own level is taken as independent.
    if (ptDef->nDepend != LEVEL_ID_NONE && ptDef->nDepend != ptDrlgLevel->eLevelId)
    {
        // Creates the other level when needed. Its corner is read once, so moving that level
        // afterwards does not move this one.
        if (const SDRLGLEVEL* ptDepend = DrlgGetLevel(ptDrlg, ptDef->nDepend))
        {
            ptDrlgLevel->tTileRect.nX += ptDepend->tTileRect.nX;
            ptDrlgLevel->tTileRect.nY += ptDepend->tTileRect.nY;
        }
    }
}

// The smallest rectangle around all rooms of the level. The maxima are one past the last tile, so
// maximum minus minimum is the size.
void DrlgGetLevelRoomBounds(const SDRLGLEVEL* ptDrlgLevel, int32_t* pnMinX, int32_t* pnMinY, int32_t* pnMaxX,
                            int32_t* pnMaxY)
{
    PALU_ASSERT(ptDrlgLevel);
    // The search starts from the first room's edges, not from 0, which would pull the bounds to
    // the origin for rooms lying away from it.
    const SDRLGROOM* ptFirst = ptDrlgLevel->ptRoomFirst;
    if (ptFirst == nullptr)
    {
        *pnMinX = *pnMinY = *pnMaxX = *pnMaxY = 0;
        return;
    }
    *pnMinX = ptFirst->tTileRect.nX;
    *pnMinY = ptFirst->tTileRect.nY;
    *pnMaxX = ptFirst->tTileRect.nX + ptFirst->tTileRect.nWidth;
    *pnMaxY = ptFirst->tTileRect.nY + ptFirst->tTileRect.nHeight;
    for (const SDRLGROOM* ptRoom = ptFirst; ptRoom != nullptr; ptRoom = ptRoom->ptNextRoom)
    {
        const SDRLGRECT& tRect = ptRoom->tTileRect;
        *pnMinX = std::min(*pnMinX, tRect.nX);
        *pnMinY = std::min(*pnMinY, tRect.nY);
        *pnMaxX = std::max(*pnMaxX, tRect.nX + tRect.nWidth);
        *pnMaxY = std::max(*pnMaxY, tRect.nY + tRect.nHeight);
    }
}

// Shifts all rooms by one common distance so that their upper left bound lands on the corner of
// the level's rectangle; their places relative to each other stay the same.
void DrlgAlignLevelRooms(SDRLGLEVEL* ptDrlgLevel)
{
    if (ptDrlgLevel == nullptr)
    {
        PaluAssertWarn("ptDrlgLevel", __FILE__, __LINE__);
        return;
    }
    if (ptDrlgLevel->ptRoomFirst == nullptr)
    {
        PaluAssertWarn("ptDrlgLevel->ptRoomFirst", __FILE__, __LINE__);
        return;
    }
    int32_t nMinX = 0;
    int32_t nMinY = 0;
    int32_t nMaxX = 0;
    int32_t nMaxY = 0;
    DrlgGetLevelRoomBounds(ptDrlgLevel, &nMinX, &nMinY, &nMaxX, &nMaxY);
    if (ptDrlgLevel->tTileRect.nWidth < nMaxX - nMinX)
    {
        // Too large a layout is only reported. The rooms are still moved and then reach past the
        // far edge of the level.
        PaluAssertWarn("ptCoordsLevel->nSizeTileX >= nTileMaxX - nTileMinX", __FILE__, __LINE__);
    }
    if (ptDrlgLevel->tTileRect.nHeight < nMaxY - nMinY)
    {
        PaluAssertWarn("ptCoordsLevel->nSizeTileY >= nTileMaxY - nTileMinY", __FILE__, __LINE__);
    }
    // With the level at (1000, 2000) and the rooms' bound at (-16, 8) the move is (1016, 1992),
    // which takes that bound to (1000, 2000).
    const int32_t nMoveX = ptDrlgLevel->tTileRect.nX - nMinX;
    const int32_t nMoveY = ptDrlgLevel->tTileRect.nY - nMinY;
    for (SDRLGROOM* ptRoom = ptDrlgLevel->ptRoomFirst; ptRoom != nullptr; ptRoom = ptRoom->ptNextRoom)
    {
        ptRoom->tTileRect.nX += nMoveX;
        ptRoom->tTileRect.nY += nMoveY;
    }
}

// Hands out the level's own X array, not a copy. DrlgFreeLevelData sets its values to 0 when the
// rooms are released.
int32_t* DrlgGetLevelSpecialPoints(SDRLGLEVEL* ptDrlgLevel)
{
    PALU_ASSERT(ptDrlgLevel);
    return ptDrlgLevel->nSpecialX;
}

// Counts the rooms without the no-spawn flag. It may create the level record but never generates,
// so a level without rooms answers 0.
int32_t DrlgCountSpawnRooms(SDRLG* ptDrlg, LEVELID eLevelId)
{
    const SDRLGLEVEL* ptDrlgLevel = DrlgGetLevel(ptDrlg, eLevelId);
    if (ptDrlgLevel == nullptr)
    {
        return 0;
    }
    int32_t nCount = 0;
    for (const SDRLGROOM* ptRoom = ptDrlgLevel->ptRoomFirst; ptRoom != nullptr; ptRoom = ptRoom->ptNextRoom)
    {
        nCount += (ptRoom->dwFlags & DRLGROOM_FLAG_NOSPAWN) == 0 ? 1 : 0;
    }
    return nCount;
}

int32_t DrlgCountRooms(SDRLG* ptDrlg, LEVELID eLevelId)
{
    const SDRLGLEVEL* ptDrlgLevel = DrlgGetLevel(ptDrlg, eLevelId);
    int32_t nCount = 0;
    for (const SDRLGROOM* ptRoom = ptDrlgLevel != nullptr ? ptDrlgLevel->ptRoomFirst : nullptr;
         ptRoom != nullptr; ptRoom = ptRoom->ptNextRoom)
    {
        ++nCount;
    }
    return nCount;
}

void DrlgInitTownTile(SDRLG* ptDrlg, SDRLGTILE* ptTile)
{
    PALU_ASSERT(ptDrlg);
    PALU_ASSERT(ptTile);
    *ptTile = SDRLGTILE{};
    // The same test as in DrlgAlloc, so the library is searched only where a file was loaded; in
    // other acts the tile stays blank.
    if (ptDrlg->bAct >= sgcTownTiles.size() || sgcTownTiles[ptDrlg->bAct].szFile == nullptr)
    {
        return;
    }
    const STOWNTILE& tTown = sgcTownTiles[ptDrlg->bAct];
    std::array<HKACMPTILE, sgcMaxFoundTiles> ahTiles{};
    const int nSize = KaCMPFindTiles(&ptDrlg->tTownTiles, DRLGTILE_ORIENTATION_FLOOR, tTown.nStyle,
                                     tTown.nSequence, ahTiles.data(), sgcMaxFoundTiles);
    // No match is fatal, since the first entry is read right below.
    PALU_ASSERT(nSize);
    // A floor tile at (0, 0) of no room, with the tile's own flags and layer 1.
    const uint32_t dwLibraryFlags = KaCMPGetTileFlags(ahTiles[0]);
    ptTile->nScreenX = -80;
    ptTile->nScreenY = 80;
    ptTile->hTile = ahTiles[0];
    ptTile->nOrientation = DRLGTILE_ORIENTATION_FLOOR;
    // Only bits 0 and 2 of the library's flags are carried over, each to its own tile flag: 0x5
    // sets both, 0x2 sets neither.
    ptTile->dwFlags = ((dwLibraryFlags & 0x1) != 0 ? DRLGTILE_FLAG_LIBRARY0 : 0) |
                      ((dwLibraryFlags & 0x4) != 0 ? DRLGTILE_FLAG_LIBRARY2 : 0) |
                      (1U << DRLGTILE_LAYER_SHIFT);
    ptTile->bAlpha = 255;
    ptTile->bFadeFrom = 255;
    ptTile->bFadeTo = 255;
}

// ---------------------------------------------------------------------------
// Rules by level id
// ---------------------------------------------------------------------------

int32_t DrlgGetActNum(LEVELID eLevelId)
{
    // Compares with the start of the next act, so the loop begins at 1. Level 50 is not below 40
    // but is below 75, found at i = 2, and gives act 1. An id past the last bound falls through to
    // 0.
    for (size_t i = 1; i < sgcActBounds.size(); ++i)
    {
        if (eLevelId < sgcActBounds[i])
        {
            return static_cast<int32_t>(i - 1);
        }
    }
    return 0;
}

BOOL DrlgTestTownLevel(LEVELID eLevelId)
{
    for (const LEVELID eTown : sgcTownLevels)
    {
        if (eLevelId == eTown)
        {
            return 1;
        }
    }
    return 0;
}

// Gives the same answer as DrlgTestTownLevel under a second name; change the rule there.
BOOL DrlgIsTownLevel(LEVELID eLevelId)
{
    return DrlgTestTownLevel(eLevelId);
}

// This getter and the two below read the table alone, so they need neither an act record nor a
// created level.
int32_t DrlgGetLevelType(LEVELID eLevelId)
{
    return sDrlgLevelDefColumn(eLevelId, &SLEVELDEF::nLevelType);
}

int32_t DrlgGetLevelSaveMonsters(LEVELID eLevelId)
{
    return sDrlgLevelDefColumn(eLevelId, &SLEVELDEF::nSaveMonsters);
}

int32_t DrlgGetLevelLOSDraw(LEVELID eLevelId)
{
    return sDrlgLevelDefColumn(eLevelId, &SLEVELDEF::nLOSDraw);
}
