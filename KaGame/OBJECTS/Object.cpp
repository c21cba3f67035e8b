// Object units: their flags, init functions and link record, the preset
// classes that become a randomly chosen object, and their release.
#include <algorithm>
#include <array>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/Chat/Chat.h"
#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/Objects.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/UnitObject.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/HandlerChart.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/OBJECTS/ObjectInternal.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/UNIT/SUnit.h"

namespace
{

using PTOBJECTINIT = void (*)(SOBJECTINITPARAM*);

// Unit flag bits that this code changes or tests. ObjectSetSelectable derives the first from the
// mode, ObjectInit takes the second from the objects row and clears the third, and the fourth
// exempts an object from the random opening in ObjectInit.
constexpr uint32_t sgcFlagSelectable = 0x2;
constexpr uint32_t sgcFlagAttackable = 0x4;
constexpr uint32_t sgcFlagClear8 = 0x8;
constexpr uint32_t sgcFlagPreOperated = 0x80;
// Top bit of bAttributes for lockable objects. The values drawn by sObjInitFunc02 go up to 8, so
// the bit can share the byte with them.
constexpr uint8_t sgcLockBit = 0x80;
// Stands for an empty link id and an empty user slot alike. ObjModeEndInteraction compares with
// the same value written out, so the two must agree.
constexpr uint32_t sgcNoLink = 0xFFFFFFFF;
constexpr int32_t sgcShrineTries = 8;

// Node of the list in a link record. ObjectInit makes a single node, whose id serves as the
// object's user slot.
struct SOBJLINKNODE
{
    uint32_t nUnitId;
    SOBJLINKNODE* ptNext;
};

// Record hung on an object as its extra data. It keeps two independent ids: nLinkId, and the user
// slot in the first node. ObjectInit allocates it and ObjectFree releases it.
struct SOBJLINK
{
    SOBJLINKNODE* ptNodes;
    uint32_t nLinkId;
};

SOBJECTUNITDATA* sData(HUNIT hObject)
{
    return hObject->uTypeData.ptObjectData;
}

const SLEVELDATA* sRoomLevel(HROOM hRoom)
{
    return hRoom != nullptr ? DataTablesGetLevelData(DungeonGetRoomLevelId(hRoom)) : nullptr;
}

// A room without a level row counts as level 0, so the chances built on this fall back to their
// base value.
int32_t sRoomMonLevel(HROOM hRoom)
{
    const SLEVELDATA* ptLevel = sRoomLevel(hRoom);
    return ptLevel != nullptr ? ptLevel->nMonLvl[0] : 0;
}

// Stores the row number in bAttributes and attaches the row itself, so both describe the same
// shrine. A row outside the table is logged and leaves the object as it was.
void sSetShrine(HUNIT hObject, int32_t nRow)
{
    if (nRow < 0 || nRow >= DataTablesGetShrineCount())
    {
        PaluWriteLog("object %u: shrine row %d is not in the shrines table\n", hObject->dwUnitId, nRow);
        return;
    }
    sData(hObject)->bAttributes = static_cast<uint8_t>(nRow);
    UnitSetShrineData(hObject, DataTablesGetShrineData(nRow));
}

// A shrine row of an effect class that the level is deep enough for.
int32_t sObjPickShrineRow(SGAMEDATA* ptGame, uint8_t bClass, LEVELID eLevelId)
{
    // Only classes 1 to 4 index the population lists; other values are treated as class 2.
    if (bClass == 0 || bClass > 4)
    {
        bClass = 2;
    }
    const SOBJECTSHRINEPOP* ptShrinePop = ObjRgnGetShrinePop(ptGame);
    if (ptShrinePop == nullptr || ptShrinePop->NumShrineSubTypes[bClass] == 0)
    {
        // A shrine class without rows gives no shrine rather than stopping.
        PaluWriteLog("shrines: effect class %u has no rows\n", bClass);
        return 0;
    }
    int32_t nRow = 0;
    // Each try draws a row and accepts it if the level is deep enough. After eight failures the
    // last row drawn is returned anyway, so the minimum level is a strong preference and not a
    // guarantee.
    for (int32_t nTry = 0; nTry < sgcShrineTries; ++nTry)
    {
        const uint32_t dwPick = ObjectDrawBelow(ptGame, ptShrinePop->NumShrineSubTypes[bClass]);
        nRow = ptShrinePop->ShrineSubTypes[bClass][dwPick];
        if (nRow == 0)
        {
            nRow = 1;
        }
        if (nRow < DataTablesGetShrineCount() && eLevelId >= DataTablesGetShrineData(nRow)->nLevelMin)
        {
            break;
        }
    }
    return nRow;
}

void sObjInitFunc01(SOBJECTINITPARAM* ptParam)
{
    SGAMEDATA* ptGame = ptParam->ptGame;
    const LEVELID eLevel = DungeonGetRoomLevelId(ptParam->hRoom);
    int32_t nRow = 0;
    // The first parameter of the objects row picks the source: 0 draws from the whole table, 1
    // takes effect class 2, 2 takes class 3, and other values take class 1 one time in ten and
    // class 4 otherwise.
    switch (ptParam->ptTypeData->nParm[0])
    {
    case 0:
        for (int32_t nTry = 0; nTry < sgcShrineTries; ++nTry)
        {
            // Row 0 is left out by drawing below the count less one and adding 1: with 20 rows, a
            // draw of 0 to 18 gives row 1 to 19.
            nRow = 1 + static_cast<int32_t>(ObjectDrawBelow(ptGame, DataTablesGetShrineCount() - 1));
            if (nRow < DataTablesGetShrineCount() && eLevel >= DataTablesGetShrineData(nRow)->nLevelMin)
            {
                break;
            }
        }
        break;
    case 1:
        nRow = sObjPickShrineRow(ptGame, 2, eLevel);
        break;
    case 2:
        nRow = sObjPickShrineRow(ptGame, 3, eLevel);
        break;
    default:
        nRow = sObjPickShrineRow(ptGame, ObjectDraw(ptGame) % 10 == 0 ? 1 : 4, eLevel);
        break;
    }
    // Replaces rows 5, 4 and 16 by 3, 2 and 18 after the pick. Only one replacement applies, and
    // the new row is not held against the level's depth again. Preset shrines have a mapping of
    // their own in sObjPresetShrine.
    nRow = nRow == 5 ? 3 : nRow == 4 ? 2 : nRow == 16 ? 18 : nRow;
    sSetShrine(ptParam->hObject, nRow);
}

// The chance in percent grows with the monster level of the room: level 40 gives 40 / 8 + 5 = 10.
// A success stores 1 to 8 and a failure 0; the second draw is made only on success.
void sObjInitFunc02(SOBJECTINITPARAM* ptParam)
{
    SGAMEDATA* ptGame = ptParam->ptGame;
    const int32_t nChance = sRoomMonLevel(ptParam->hRoom) / 8 + 5;
    sData(ptParam->hObject)->bAttributes = static_cast<int32_t>(ObjectDraw(ptGame) % 100) < nChance
                                               ? static_cast<uint8_t>(1 + (ObjectDraw(ptGame) & 7))
                                               : 0;
}

// The first step overwrites the whole attribute byte, so the lock bit has to be decided after it.
void sObjInitFunc03(SOBJECTINITPARAM* ptParam)
{
    SGAMEDATA* ptGame = ptParam->ptGame;
    sObjInitFunc02(ptParam);
    SOBJECTUNITDATA* ptData = sData(ptParam->hObject);
    if (ptParam->ptTypeData->nLockable != 0)
    {
        // The lock has its own chance in percent: monster level 40 gives 40 / 2 + 8 = 28.
        const int32_t nChance = sRoomMonLevel(ptParam->hRoom) / 2 + 8;
        if (static_cast<int32_t>(ObjectDraw(ptGame) % 100) < nChance)
        {
            ptData->bAttributes |= sgcLockBit;
        }
        else
        {
            ptData->bAttributes &= static_cast<uint8_t>(~sgcLockBit);
        }
    }
    // The object gets a seed of its own between 1 and 65534, so the start value is never 0.
    SeedInit(&ptParam->hObject->tSeed, 1 + ObjectDraw(ptGame) % 65534);
}

void sObjInitFunc08(SOBJECTINITPARAM* ptParam)
{
    ptParam->hObject->nMode = OBJECTMODE_OPENED;
}

// In one level the object keeps its mode and gets a lights event after 60 frames; elsewhere it
// starts opened with a hurt event after 25.
void sObjInitFunc10(SOBJECTINITPARAM* ptParam)
{
    if (DungeonGetRoomLevelId(ptParam->hRoom) == LEVEL_HEARTHOLD)
    {
        ObjectAddEvent(ptParam->ptGame, ptParam->hObject, OBJ_EVENT_LIGHTS, 60);
        return;
    }
    ptParam->hObject->nMode = OBJECTMODE_OPENED;
    ObjectAddEvent(ptParam->ptGame, ptParam->hObject, OBJ_EVENT_HURT, 25);
}

// For objects that begin life in their operating mode: sets their collision at the spot and queues
// the end of the animation, which ObjectStartOperating would otherwise queue.
void sCollideAndEndOperating(SOBJECTINITPARAM* ptParam)
{
    UnitSetCollisionAt(ptParam->hObject, ptParam->hRoom, ptParam->nX, ptParam->nY);
    ObjectAddEvent(ptParam->ptGame, ptParam->hObject, OBJ_EVENT_ENDOPERATE,
                   ObjectModeFrames(ptParam->ptTypeData, OBJECTMODE_OPERATING));
}

// Stores the town level of the room's act as the destination in bAttributes. That field is one
// byte, hence the assertion on 255. A room without a level row is treated as act 0.
void sObjInitFunc11(SOBJECTINITPARAM* ptParam)
{
    const SLEVELDATA* ptLevel = sRoomLevel(ptParam->hRoom);
    const LEVELID eTown = DungeonGetActTownLevel(ptLevel != nullptr ? ptLevel->nAct : 0);
    PALU_ASSERT_TEXT(eTown <= 255, "eLevelId <= 255");
    sData(ptParam->hObject)->bAttributes = static_cast<uint8_t>(eTown);
    if (ptParam->hObject->nMode == OBJECTMODE_OPERATING)
    {
        sCollideAndEndOperating(ptParam);
    }
}

struct SPORTALPAIR
{
    LEVELID eFrom;
    LEVELID eTo;
};
// Fixed portal connections. Each direction is a row of its own, so the 14 rows make 7 connections,
// and a new connection needs two rows. The crypt and the chosen tomb are absent because that
// pairing is only known at run time.
constexpr std::array<SPORTALPAIR, 14> sgcPortalPairs = {{
    {LEVEL_HEARTHOLD, LEVEL_EMBER_CELLAR},
    {LEVEL_EMBER_CELLAR, LEVEL_HEARTHOLD},
    {LEVEL_GREYWATER_FEN, LEVEL_LANTERN_HALL},
    {LEVEL_LANTERN_HALL, LEVEL_GREYWATER_FEN},
    {LEVEL_MIRAGE_SEA, LEVEL_HOLLOW_THRONE},
    {LEVEL_HOLLOW_THRONE, LEVEL_MIRAGE_SEA},
    {LEVEL_FROSTHOLD, LEVEL_SUMMIT_HALLS_LEVEL_2},
    {LEVEL_SUMMIT_HALLS_LEVEL_2, LEVEL_FROSTHOLD},
    {LEVEL_SEALED_CHAMBER, LEVEL_WHITECAP_HEIGHTS},
    {LEVEL_STILLWATER_ICE, LEVEL_ICEFLOE_ROAD},
    {LEVEL_SNOWDRIFT_GROTTO, LEVEL_SHARDGLASS_CAVERNS_LEVEL_2},
    {LEVEL_WHITECAP_HEIGHTS, LEVEL_SEALED_CHAMBER},
    {LEVEL_ICEFLOE_ROAD, LEVEL_STILLWATER_ICE},
    {LEVEL_SHARDGLASS_CAVERNS_LEVEL_2, LEVEL_SNOWDRIFT_GROTTO},
}};

// Opens a portal and works out its destination level, first from the tomb chosen for this game and
// then from sgcPortalPairs.
void sObjInitFunc12(SOBJECTINITPARAM* ptParam)
{
    HUNIT hObject = ptParam->hObject;
    if (hObject->nMode == OBJECTMODE_NEUTRAL)
    {
        hObject->nMode = OBJECTMODE_OPERATING;
        sCollideAndEndOperating(ptParam);
    }
    const LEVELID eLevel = DungeonGetRoomLevelId(ptParam->hRoom);
    SACT* ptAct = ptParam->ptGame->ptAct[1];
    // The second act may not exist yet, in which case there is no tomb to compare with and only
    // the table can supply a destination.
    const LEVELID eTomb = ptAct != nullptr ? DungeonGetChosenTombLevel(ptAct) : LEVEL_ID_NONE;
    LEVELID eDest = LEVEL_ID_NONE;
    if (eLevel == LEVEL_CROWNLESS_CRYPT_5)
    {
        eDest = eTomb;
    }
    else if (eTomb != LEVEL_ID_NONE && eLevel == eTomb)
    {
        eDest = LEVEL_CROWNLESS_CRYPT_5;
    }
    // A match here replaces a destination found above. There is no early exit, so with two rows
    // for one level the last would win; the table has one row per level.
    for (const SPORTALPAIR& tPair : sgcPortalPairs)
    {
        if (tPair.eFrom == eLevel)
        {
            eDest = tPair.eTo;
        }
    }
    // The destination must fit the single byte of bAttributes. Without a usable one the attribute
    // keeps the value it had, which is 0 on a first init.
    if (eDest == LEVEL_ID_NONE || eDest > 255)
    {
        return;
    }
    SOBJECTUNITDATA* ptData = sData(hObject);
    // Compared before the new value is stored, so running this again with the same destination
    // does not queue another partner event. That event is limited to three levels, the starting
    // levels of the table's last three rows.
    const bool bChanged = ptData->bAttributes != eDest;
    ptData->bAttributes = static_cast<uint8_t>(eDest);
    if (bChanged && (eLevel == LEVEL_WHITECAP_HEIGHTS || eLevel == LEVEL_ICEFLOE_ROAD ||
                     eLevel == LEVEL_SHARDGLASS_CAVERNS_LEVEL_2))
    {
        ObjectAddEvent(ptParam->ptGame, hObject, OBJ_EVENT_PARTNERPORTAL, 1);
    }
}

// Serves rows 14 and 26 of sgInitTable, so a change here affects both kinds of object.
void sObjInitFunc14(SOBJECTINITPARAM* ptParam)
{
    ptParam->hObject->nMode = OBJECTMODE_OPERATING;
}

// A well starts with its full number of charges, the same limit that ObjModeWellRegenerate refills
// to.
void sObjInitFunc16(SOBJECTINITPARAM* ptParam)
{
    sData(ptParam->hObject)->bAttributes = static_cast<uint8_t>(ObjectRegenerateMax(ptParam->ptTypeData));
}

void sObjInitFunc22(SOBJECTINITPARAM* ptParam)
{
    const SOBJECTDATA* ptRow = ptParam->ptTypeData;
    // A type that has an opened mode but no neutral one cannot stand in neutral, so it starts
    // opened.
    if (ptRow->nMode[OBJECTMODE_OPENED] != 0 && ptRow->nMode[OBJECTMODE_NEUTRAL] == 0 &&
        ptParam->hObject->nMode == OBJECTMODE_NEUTRAL)
    {
        ptParam->hObject->nMode = OBJECTMODE_OPENED;
    }
    ObjectAddEvent(ptParam->ptGame, ptParam->hObject, OBJ_EVENT_HURT, 25);
}

void sObjInitFunc24(SOBJECTINITPARAM* ptParam)
{
    ObjectAddEvent(ptParam->ptGame, ptParam->hObject, OBJ_EVENT_FLOORTRAP, 25);
}

void sObjInitFunc27(SOBJECTINITPARAM* ptParam)
{
    // A draw of 0 to 332 out of 1000 stores 3, about one object in three; the rest get 0.
    sData(ptParam->hObject)->bAttributes = ObjectDraw(ptParam->ptGame) % 1000 < 333 ? 3 : 0;
}

// Scatters up to nine piles of gold beside the object. Moving from neutral to opened first means
// that a second call finds the mode changed and drops nothing.
void sObjInitFunc28(SOBJECTINITPARAM* ptParam)
{
    constexpr uint32_t sgcGoldSpotMask = 0x3F11;
    constexpr uint32_t sgcGoldPiles = 9;
    HUNIT hObject = ptParam->hObject;
    if (hObject->nMode != OBJECTMODE_NEUTRAL)
    {
        return;
    }
    hObject->nMode = OBJECTMODE_OPENED;
    SCOORDS tRoom{};
    DungeonGetRoomCoords(ptParam->hRoom, &tRoom);
    const uint32_t nPiles = 1 + ObjectDraw(ptParam->ptGame) % sgcGoldPiles;
    for (uint32_t i = 0; i < nPiles; ++i)
    {
        // Offsets are 0 to 3 in both directions, so piles lie at or beyond the object's own
        // coordinates and not before them. A spot outside the room or blocked is skipped without a
        // replacement, so fewer piles than drawn may appear, even none.
        const int32_t nX = ptParam->nX + static_cast<int32_t>(ObjectDraw(ptParam->ptGame) & 3);
        const int32_t nY = ptParam->nY + static_cast<int32_t>(ObjectDraw(ptParam->ptGame) & 3);
        const bool bInRoom = nX >= tRoom.nX && nX < tRoom.nX + tRoom.nSizeGameX && nY >= tRoom.nY &&
                             nY < tRoom.nY + tRoom.nSizeGameY;
        if (bInRoom && CollisionCheckMaskInRect(ptParam->hRoom, nX, nY, 1, 1, sgcGoldSpotMask) == 0)
        {
            const SCOLLISIONPOINT tPoint{nX, nY};
            ITEMSDropGoldAt(ptParam->ptGame, ptParam->hRoom, &tPoint);
        }
    }
}

void sObjInitFunc34(SOBJECTINITPARAM* ptParam)
{
    if ((ObjectDraw(ptParam->ptGame) & 1) != 0)
    {
        ptParam->hObject->nMode = OBJECTMODE_OPERATING;
    }
}

// A monster nest fills its room with a few groups of its two classes, each
// member on a spot with room around it.
constexpr int32_t sgcNestStarts = 12;
constexpr uint32_t sgcNestWideMask = 0xC01;
constexpr uint32_t sgcNestNearMask = 0x3F11;
// Read together with sgcNestDy: one index gives one of the eight neighbouring directions. The pair
// (0, 0) is absent, so each step moves the walk.
constexpr std::array<int32_t, 8> sgcNestDx = {-1, 0, 1, -1, 1, -1, 0, 1};
constexpr std::array<int32_t, 8> sgcNestDy = {-1, -1, -1, 0, 0, 1, 1, 1};

// A spot needs distance from the room's edges, a 10 by 10 area clear of the wide mask and a 3 by 3
// area clear of the near mask. In a room starting at 0 with a width of 40, nX may run from 2 to
// 34.
bool sNestSpotUsable(HROOM hRoom, int32_t nX, int32_t nY)
{
    const SCOORDS& r = hRoom->tCoords;
    const int32_t w = r.nSizeGameX;
    const int32_t h = r.nSizeGameY;
    return w > 4 && h > 4 && nX > r.nX + 1 && nY > r.nY + 1 && nX < r.nX + w - 5 && nY < r.nY + h - 5 &&
           CollisionCheckMaskInRect(hRoom, nX - 5, nY - 5, 10, 10, sgcNestWideMask) == 0 &&
           CollisionCheckMaskInRect(hRoom, nX - 1, nY - 1, 3, 3, sgcNestNearMask) == 0;
}

// One nest monster at the spot; the nest opens once one came out.
bool sNestSpawn(SGAMEDATA* ptGame, HUNIT hObject, HROOM hRoom, int32_t nX, int32_t nY)
{
    // Each of the two classes has an even chance. A failed spawn returns false, so the caller does
    // not count it and the nest does not open on its account.
    const int32_t nClass = (ObjectDraw(ptGame) & 1) != 0 ? MONSTER_NEST_CREEPER : MONSTER_NEST_SKITTER;
    if (MonSpawnAt(ptGame, hRoom, nX, nY, nClass, MONMODE_NEUTRAL, -1, 0) == nullptr)
    {
        return false;
    }
    hObject->nMode = OBJECTMODE_OPENED;
    return true;
}

// Spends a budget of monsters in groups. The shared room seed point moves with nX and nY, so each
// member is placed by walking on from the previous one.
void sObjInitFunc46(SOBJECTINITPARAM* ptParam)
{
    SGAMEDATA* ptGame = ptParam->ptGame;
    HUNIT hObject = ptParam->hObject;
    HROOM hRoom = ptParam->hRoom;
    if (hObject->nMode != OBJECTMODE_NEUTRAL || hRoom == nullptr)
    {
        return;
    }
    const SCOORDS& r = hRoom->tCoords;
    if (r.nSizeGameX <= 4 || r.nSizeGameY <= 4)
    {
        return;
    }
    // The budget grows with the room's area in coarse steps. A room of 80 by 80 gives 6400 >> 7 =
    // 50, times 30 is 1500, and >> 8 leaves 5. An area below 1152 comes out as 0 and the nest
    // stays empty.
    int32_t nCount = ((r.nSizeGameY * r.nSizeGameX) >> 7) * 30 >> 8;
    for (int32_t nStart = 0; nStart < sgcNestStarts && nCount > 0; ++nStart)
    {
        int32_t nX = r.nX + static_cast<int32_t>(ObjectDrawBelow(ptGame, r.nSizeGameX - 4));
        int32_t nY = r.nY + static_cast<int32_t>(ObjectDrawBelow(ptGame, r.nSizeGameY - 4));
        // An unusable start still uses up one of the twelve tries, so a crowded room ends with
        // fewer groups instead of looping on.
        if (!sNestSpotUsable(hRoom, nX, nY))
        {
            continue;
        }
        nCount -= sNestSpawn(ptGame, hObject, hRoom, nX, nY) ? 1 : 0;
        // The group grows from the spot: the first two always, then member k
        // with a chance of 1 in k / 2, each on the first usable spot of its
        // walk; a member without one ends the group.
        for (int32_t nMember = 1; nMember < 2 || ObjectDrawBelow(ptGame, nMember / 2) == 0; ++nMember)
        {
            // The budget is tested only between groups, so it can reach 0 or less while one is
            // growing. The floor of 4 keeps at least 12 attempts in that case; a budget of 10
            // allows 30.
            const int32_t nAttempts = std::max(nCount, 4) * 3;
            bool bPlaced = false;
            for (int32_t nTry = 0; nTry < nAttempts && !bPlaced; ++nTry)
            {
                const uint32_t dwDirection = ObjectDraw(ptGame) & 7;
                // Steps are even lengths from 10 to 18. The position moves on even when the spot
                // is rejected, so the next attempt starts from the rejected spot and the walk may
                // leave the room and come back.
                const int32_t nStep = (5 + static_cast<int32_t>(ObjectDraw(ptGame) % 5)) * 2;
                nX += sgcNestDx[dwDirection] * nStep;
                nY += sgcNestDy[dwDirection] * nStep;
                bPlaced = sNestSpotUsable(hRoom, nX, nY);
            }
            if (!bPlaced)
            {
                break;
            }
            nCount -= sNestSpawn(ptGame, hObject, hRoom, nX, nY) ? 1 : 0;
        }
    }
}

// The event is queued only for an object that is already operating or opened when it is created.
void sObjInitFunc51(SOBJECTINITPARAM* ptParam)
{
    const int32_t nMode = ptParam->hObject->nMode;
    if (nMode == OBJECTMODE_OPERATING || nMode == OBJECTMODE_OPENED)
    {
        ObjectAddEvent(ptParam->ptGame, ptParam->hObject, OBJ_EVENT_HURTTREASURE, 35);
    }
}

void sObjInitFunc57(SOBJECTINITPARAM* ptParam)
{
    sObjInitFunc03(ptParam);
    SUnitSetSpecialFlags(ptParam->hObject, 1);
}

// The delay is spread over 25 to 274 frames, so lights created together do not all act on the same
// frame.
void sObjInitFunc58(SOBJECTINITPARAM* ptParam)
{
    ObjectAddEvent(ptParam->ptGame, ptParam->hObject, OBJ_EVENT_LIGHTS,
                   25 + static_cast<int32_t>(ObjectDraw(ptParam->ptGame) % 250));
}

// Starts operating at once and queues two events: one for the quest after 27 frames, and the end
// of the animation. An object created in another mode gets neither.
void sObjInitFunc59(SOBJECTINITPARAM* ptParam)
{
    if (ptParam->hObject->nMode == OBJECTMODE_NEUTRAL)
    {
        ptParam->hObject->nMode = OBJECTMODE_OPERATING;
        ObjectAddEvent(ptParam->ptGame, ptParam->hObject, OBJ_EVENT_QUEST, 27);
        ObjectAddEvent(ptParam->ptGame, ptParam->hObject, OBJ_EVENT_ENDOPERATE,
                       ObjectModeFrames(ptParam->ptTypeData, OBJECTMODE_OPERATING));
    }
}

constexpr int32_t OBJ_INIT_FUNCTIONS = 80;
// Indexed by the nInitFn column of the objects row, so positions must not shift. A null entry
// means that no init is needed and passes silently, while a number beyond the table is logged by
// ObjectInit.
constexpr std::array<PTOBJECTINIT, OBJ_INIT_FUNCTIONS> sgInitTable = {
    /* 0 */ nullptr,
    /* 1 */ sObjInitFunc01,
    /* 2 */ sObjInitFunc02,
    /* 3 */ sObjInitFunc03,
    /* 4 */ A1Q5ObjInitFunc04,
    /* 5 */ QUESTSNullFunction,
    /* 6 */ A1Q4ObjInitFunc06,
    /* 7 */ QUESTSObjInitFunc07,
    /* 8 */ sObjInitFunc08,
    /* 9 */ A1Q4ObjInitFunc09,
    /* 10 */ sObjInitFunc10,
    /* 11 */ sObjInitFunc11,
    /* 12 */ sObjInitFunc12,
    /* 13 */ A1Q4ObjInitFunc13,
    /* 14 */ sObjInitFunc14,
    /* 15 */ QUESTSObjInitFunc15,
    /* 16 */ sObjInitFunc16,
    /* 17 */ ObjRgnOpenWarpOnArrival,
    /* 18 */ QUESTSObjInitFunc18,
    /* 19 */ QUESTSObjInitFunc19,
    /* 20 */ QUESTSObjInitFunc20,
    /* 21 */ A2Q6ObjInitFunc21,
    /* 22 */ sObjInitFunc22,
    /* 23 */ QUESTSObjInitFunc23,
    /* 24 */ sObjInitFunc24,
    /* 25 */ A3Q3ObjInitFunc25,
    /* 26 */ sObjInitFunc14,
    /* 27 */ sObjInitFunc27,
    /* 28 */ sObjInitFunc28,
    /* 29 */ A2Q4ObjInitFunc29,
    /* 30 */ A2Q4ObjInitFunc30,
    /* 31 */ QUESTSNullExport,
    /* 32 */ QUESTSNullExport,
    /* 33 */ QUESTSNullExport,
    /* 34 */ sObjInitFunc34,
    /* 35 */ nullptr,
    /* 36 */ nullptr,
    /* 37 */ A2Q6ObjInitFunc37,
    /* 38 */ A2Q6ObjInitFunc38,
    /* 39 */ A3Q3ObjInitFunc39,
    /* 40 */ nullptr,
    /* 41 */ A3Q2ObjInitFunc41,
    /* 42 */ A3Q2ObjInitFunc42,
    /* 43 */ A3Q7ObjInitFunc43,
    /* 44 */ A3Q6ObjInitFunc44,
    /* 45 */ A3Q6ObjInitFunc45,
    /* 46 */ sObjInitFunc46,
    /* 47 */ A1Q5ObjInitFunc47,
    /* 48 */ A4Q3ObjInitFunc48,
    /* 49 */ A3Q0ObjInitFunc49,
    /* 50 */ A3Q0ObjInitFunc50,
    /* 51 */ sObjInitFunc51,
    /* 52 */ A3Q6ObjInitFunc52,
    /* 53 */ A3Q5ObjInitFunc53,
    /* 54 */ A1Q4ObjInitFunc54,
    /* 55 */ A4Q2ObjInitFunc55,
    /* 56 */ QUESTSNullExport,
    /* 57 */ sObjInitFunc57,
    /* 58 */ sObjInitFunc58,
    /* 59 */ sObjInitFunc59,
    /* 60 */ A3Q5ObjInitFunc60,
    /* 61 */ A1Q4ObjInitFunc61,
    /* 62 */ A5Q2ObjInitFunc62,
    /* 63 */ A5Q5ObjInitFunc63,
    /* 64 */ A5Q5ObjInitFunc64,
    /* 65 */ A5Q5ObjInitFunc65,
    /* 66 */ A5Q3ObjInitFunc66,
    /* 67 */ A5Q3ObjInitFunc67,
    /* 68 */ A5Q3ObjInitFunc68,
    /* 69 */ A5Q3ObjInitFunc69,
    /* 70 */ QUESTSNullExport,
    /* 71 */ A5Q1ObjInitFunc71,
    /* 72 */ A5Q5ObjInitFunc72,
    /* 73 */ A5Q5ObjInitFunc73,
    /* 74 */ A5Q3ObjInitFunc74,
    /* 75 */ A5Q6ObjInitFunc75,
    /* 76 */ A5Q5ObjInitFunc76,
    /* 77 */ A5Q6ObjInitFunc77,
    /* 78 */ A4Q2ObjInitFunc78,
    /* 79 */ A5Q6ObjInitFunc79,
};
static_assert(sgInitTable.size() == OBJ_INIT_FUNCTIONS);

// Preset shrines: the object class, the first shrine row and the bound.
struct SPRESETSHRINE
{
    int32_t nClass;
    // The bound is exclusive when it is above nFirst: 8 and 11 allow rows 8 to 10. When both are
    // equal there is no draw and nFirst is used.
    int32_t nFirst;
    int32_t nBound;
};
// Runs parallel to the first six rows of sgPresetStuff; both are indexed by the preset class less
// PRESET_OBJECT_SPECIAL.
constexpr std::array<SPRESETSHRINE, 6> sgPresetShrineTable = {{
    /* 574 */ {OBJECT_WAYSIDE_SHRINE, 2, 6},
    /* 575 */ {OBJECT_WAYSIDE_SHRINE, 7, 7},
    /* 576 */ {OBJECT_WAYSIDE_SHRINE, 8, 11},
    /* 577 */ {OBJECT_WAYSIDE_SHRINE, 12, 12},
    /* 578 */ {OBJECT_WAYSIDE_SHRINE, 1, 5},
    /* 579 */ {OBJECT_WAYSIDE_SHRINE, 14, 14},
}};

// Preset tables can name a class that the loaded data lacks, so the row is looked up first.
// Callers must expect null, both from this check and from the allocation.
HUNIT sAllocObject(SGAMEDATA* ptGame, HROOM hRoom, int32_t nClass, int32_t nX, int32_t nY, int32_t nMode)
{
    if (DataTablesFindObjectData(nClass) == nullptr)
    {
        PaluWriteLog("objects: preset class %d has no objects row and is not made\n", nClass);
        return nullptr;
    }
    return SUnitAllocUnit(UNIT_OBJECT, nClass, nX, nY, ptGame, hRoom, SUNIT_ALLOC_PLACE, nMode, 0);
}

HUNIT sObjPresetShrine(SGAMEDATA* ptGame, HROOM hRoom, int32_t nClass, int32_t nX, int32_t nY, int32_t nMode)
{
    PALU_ASSERT_TEXT(hRoom != nullptr, "hRoom");
    const SPRESETSHRINE& tRow = sgPresetShrineTable[static_cast<size_t>(nClass - PRESET_OBJECT_SPECIAL)];
    HUNIT hObject = sAllocObject(ptGame, hRoom, tRow.nClass, nX, nY, nMode);
    if (hObject == nullptr)
    {
        return nullptr;
    }
    int32_t nRow = tRow.nFirst;
    if (tRow.nBound > tRow.nFirst)
    {
        nRow += static_cast<int32_t>(SeedRandomRange(&hObject->tSeed, tRow.nBound - tRow.nFirst));
    }
    // Rows 4 and 5 both become 2. For the first preset, drawn from 2 to 5, this leaves row 2 for
    // three of the four results and row 3 for the other.
    if (nRow == 4 || nRow == 5)
    {
        nRow = 2;
    }
    // Done after the allocation because ObjectInit clears bAttributes, where the row number is
    // kept.
    sSetShrine(hObject, nRow);
    return hObject;
}

// Picks a concrete class by act, with a special set for one level in each of acts 1 and 2. A room
// without a level row falls to the general list of 13.
int32_t sPickClassByAct(SGAMEDATA* ptGame, HROOM hRoom, int32_t nClass)
{
    constexpr std::array<int32_t, 4> sgcAct1Tomb = {OBJECT_RELIQUARY_A, OBJECT_RELIQUARY_B,
                                                    OBJECT_RELIQUARY_C, OBJECT_RELIQUARY_D};
    constexpr std::array<int32_t, 2> sgcAct1 = {OBJECT_RUBBLE_087, OBJECT_RUBBLE_088};
    constexpr std::array<int32_t, 4> sgcAct2Special = {OBJECT_TOMB_CHEST_A, OBJECT_TOMB_CHEST_B,
                                                       OBJECT_TOMB_CHEST_C, OBJECT_TOMB_CHEST_D};
    constexpr std::array<int32_t, 2> sgcAct2 = {OBJECT_URN_A, OBJECT_URN_B};
    constexpr std::array<int32_t, 13> sgcOther = {
        OBJECT_STONE_WALL,  OBJECT_TORCH,       OBJECT_CRATE_A,     OBJECT_CRATE_B, OBJECT_COFFER,
        OBJECT_SARCOPHAGUS, OBJECT_CHEST_LARGE, OBJECT_CHEST_SMALL, OBJECT_BASKET,  OBJECT_STRONGBOX,
        OBJECT_IRON_CHEST,  OBJECT_TRUNK,       OBJECT_LOCKBOX};
    const LEVELID eLevel = DungeonGetRoomLevelId(hRoom);
    const SLEVELDATA* ptLevel = DataTablesGetLevelData(eLevel);
    // Drawn before the ward stone is returned, so the shared seed advances by one whichever class
    // is asked for.
    const uint32_t dwDraw = ObjectDraw(ptGame);
    if (nClass == OBJECT_WARD_STONE)
    {
        return nClass;
    }
    switch (ptLevel != nullptr ? ptLevel->nAct : 0)
    {
    case 1:
        // The masks 3 and 1 rely on lists of exactly four and two entries. The general list has
        // 13, so it uses a remainder instead.
        return eLevel == LEVEL_HOLLOW_THRONE ? sgcAct1Tomb[dwDraw & 3] : sgcAct1[dwDraw & 1];
    case 2:
        return eLevel == LEVEL_SERPENT_CAVE ? sgcAct2Special[dwDraw & 3] : sgcAct2[dwDraw & 1];
    default:
        return sgcOther[dwDraw % sgcOther.size()];
    }
}

// The mode requested by the caller is ignored; the object is made neutral.
HUNIT sObjPresetByAct(SGAMEDATA* ptGame, HROOM hRoom, int32_t nClass, int32_t nX, int32_t nY, int32_t)
{
    PALU_ASSERT_TEXT(hRoom != nullptr, "hRoom");
    return sAllocObject(ptGame, hRoom, sPickClassByAct(ptGame, hRoom, nClass), nX, nY, OBJECTMODE_NEUTRAL);
}

HUNIT sObjPresetSpecial(SGAMEDATA* ptGame, HROOM hRoom, int32_t, int32_t nX, int32_t nY, int32_t nMode)
{
    PALU_ASSERT_TEXT(hRoom != nullptr, "hRoom");
    const LEVELID eLevel = DungeonGetRoomLevelId(hRoom);
    // The ward stone passes through sPickClassByAct unchanged, so the vault level gets that class,
    // while other levels get one chosen by act.
    HUNIT hObject = sObjPresetByAct(
        ptGame, hRoom, eLevel == LEVEL_BLEAK_KEEP_VAULTS_LEVEL_2 ? OBJECT_WARD_STONE : PRESETOBJECT_BY_ACT,
        nX, nY, nMode);
    if (hObject == nullptr)
    {
        return nullptr;
    }
    const bool bLateLevel =
        eLevel == LEVEL_SUN_TEMPLE || eLevel == LEVEL_MOON_TEMPLE || eLevel == LEVEL_STAR_TEMPLE;
    // On the three temple levels a draw of 51 to 99 leaves the object plain, 49 times in 100.
    // Elsewhere no draw is made and the object is special in each case.
    if (!(bLateLevel && ObjectDrawBelow(ptGame, 100) > 50))
    {
        SUnitSetSpecialFlags(hObject, 1);
        if (eLevel == LEVEL_BLEAK_KEEP_VAULTS_LEVEL_2)
        {
            sData(hObject)->bAttributes = 3;
        }
    }
    // Set together with the neutral mode once the object exists, which undoes an opened mode that
    // its init may have given it.
    hObject->dwFlags |= sgcFlagPreOperated;
    hObject->nMode = OBJECTMODE_NEUTRAL;
    return hObject;
}

HUNIT sObjPresetQuestChoice(SGAMEDATA* ptGame, HROOM hRoom, int32_t, int32_t nX, int32_t nY, int32_t)
{
    PALU_ASSERT_TEXT(hRoom != nullptr, "hRoom");
    return sAllocObject(ptGame, hRoom, A2Q6PickPresetObjectClass(ptGame), nX, nY, OBJECTMODE_NEUTRAL);
}

using PTPRESETSTUFF = HUNIT (*)(SGAMEDATA*, HROOM, int32_t, int32_t, int32_t, int32_t);
constexpr int32_t OBJ_PRESET_STUFF = 9;
// One creator for each preset class from 574 to 582, indexed from PRESET_OBJECT_SPECIAL. The
// shrine rows must stay first because sObjPresetShrine uses the same index in its own table.
constexpr std::array<PTPRESETSTUFF, OBJ_PRESET_STUFF> sgPresetStuff = {
    /* 574 */ sObjPresetShrine,
    /* 575 */ sObjPresetShrine,
    /* 576 */ sObjPresetShrine,
    /* 577 */ sObjPresetShrine,
    /* 578 */ sObjPresetShrine,
    /* 579 */ sObjPresetShrine,
    /* 580 */ sObjPresetSpecial,
    /* 581 */ sObjPresetByAct,
    /* 582 */ sObjPresetQuestChoice,
};
static_assert(sgPresetStuff.size() == OBJ_PRESET_STUFF);

SOBJLINK* sLink(HUNIT hObject)
{
    return hObject != nullptr ? static_cast<SOBJLINK*>(UnitGetExtraData(hObject)) : nullptr;
}

} // namespace

// Draws from the one seed that the game's object regions share. Adding, removing or reordering a
// draw changes the results of the ones after it.
uint32_t ObjectDraw(SGAMEDATA* ptGame)
{
    return SeedNextRandom(&ObjRgnGetRoot(ptGame)->tSeed);
}

uint32_t ObjectDrawBelow(SGAMEDATA* ptGame, int32_t nRange)
{
    return SeedRandomRange(&ObjRgnGetRoot(ptGame)->tSeed, nRange);
}

// Frame counts are stored in 1/256 of a frame. 5120 gives 20 + 1 = 21; the extra frame places the
// event just past the end of the animation and keeps a count of 0 from giving no delay.
int32_t ObjectModeFrames(const SOBJECTDATA* ptTypeData, int32_t nMode)
{
    return ptTypeData->nFrameCnt[nMode] / 256 + 1;
}

// Takes a delay and turns it into an absolute frame by adding the game's current one, so callers
// must not pass a frame number.
void ObjectAddEvent(SGAMEDATA* ptGame, HUNIT hObject, int32_t eEvent, int32_t nFrames)
{
    EventAddUnitEvent(ptGame, hObject, eEvent, static_cast<int32_t>(ptGame->dwFrame) + nFrames, 0, 0);
}

void ObjectStartOperating(SGAMEDATA* ptGame, HUNIT hObject)
{
    hObject->nMode = OBJECTMODE_OPERATING;
    ObjectAddEvent(ptGame, hObject, OBJ_EVENT_ENDOPERATE,
                   ObjectModeFrames(UnitGetObjectRow(hObject), OBJECTMODE_OPERATING));
}

// Whether an object can be selected depends on its mode, so the flag goes stale when nMode is
// written directly and this has to run again. The range check comes first because the mode is used
// as an index.
void ObjectSetSelectable(HUNIT hObject)
{
    const SOBJECTDATA* ptRow = UnitGetObjectRow(hObject);
    const int32_t nMode = hObject->nMode;
    const bool bSelectable = nMode >= 0 && nMode < NUM_OBJECTMODES && ptRow->nSelectable[nMode] != 0;
    UnitChangeFlags(hObject, sgcFlagSelectable, bSelectable ? 1 : 0);
}

// Brings a new object into its starting state. The order matters: defaults and the event list
// first, then the init function of its class, then the steps that depend on the mode it chose.
void ObjectInit(SGAMEDATA* ptGame, HUNIT hObject, uint32_t dwUnitId, HROOM hRoom, int32_t nX, int32_t nY)
{
    SOBJECTUNITDATA* ptData = sData(hObject);
    const SOBJECTDATA* ptTypeData = ptData->ptObjectData;
    hObject->dwUnitId = dwUnitId;
    SUnitSetSpecialFlags(hObject, 0);
    hObject->ptOverheadMsg = nullptr;
    hObject->dwFlags &= ~sgcFlagClear8;
    if (hObject->nMode < 0 || hObject->nMode >= NUM_OBJECTMODES)
    {
        // A mode the objects cannot have is logged and made neutral.
        PaluWriteLog("object class %d: mode %d is not an object mode\n", hObject->nClass, hObject->nMode);
        hObject->nMode = OBJECTMODE_NEUTRAL;
    }
    UnitChangeFlags(hObject, sgcFlagAttackable, ptTypeData->nIsAttackable != 0 ? 1 : 0);
    // Must come before the init function, which may store a shrine row, a level id or a charge
    // count here.
    ptData->bAttributes = 0;
    // Many init functions queue events, so the unit's event list has to exist before they run.
    EventInitUnitEvents(ptGame, hObject);

    const PTOBJECTINIT* ppfnInit = ChartGetRow(sgInitTable, ptTypeData->nInitFn);
    if (hObject->nClass < 0 || hObject->nClass >= NUM_OBJECTS || ppfnInit == nullptr)
    {
        // Rows the table cannot serve get no init behaviour, with a log line.
        PaluWriteLog("object class %d: init function %u is not served\n", hObject->nClass,
                     ptTypeData->nInitFn);
    }
    else if (*ppfnInit != nullptr)
    {
        SOBJECTINITPARAM tParam{ptGame, hObject, hRoom, ObjRgnGetRoot(ptGame), ptTypeData, nX, nY};
        (*ppfnInit)(&tParam);
    }

    // Run after the init function, since many of those write nMode directly.
    ObjectSetSelectable(hObject);
    // Rows that allow it have one chance in 14 to start opened. The draw comes last in the
    // condition, so objects that do not qualify leave the shared seed alone.
    if (ptTypeData->nPreOperate != 0 && (hObject->dwFlags & sgcFlagPreOperated) == 0 &&
        ObjectDraw(ptGame) % 14 == 0)
    {
        hObject->nMode = OBJECTMODE_OPENED;
    }

    // The record is made new after the init function, with both ids empty, so an id set during
    // init would not survive.
    auto* ptLink = static_cast<SOBJLINK*>(SrvAllocGameMemory(ptGame, sizeof(SOBJLINK), __LINE__));
    auto* ptNode = static_cast<SOBJLINKNODE*>(SrvAllocGameMemory(ptGame, sizeof(SOBJLINKNODE), __LINE__));
    PALU_ASSERT(ptLink && ptNode);
    *ptNode = SOBJLINKNODE{sgcNoLink, nullptr};
    *ptLink = SOBJLINK{ptNode, sgcNoLink};
    UnitSetExtraData(hObject, ptLink);
}

// Handles class numbers above the normal objects, which stand for a choice and not for an object.
// Null means either that the number is no preset or that the object could not be made.
HUNIT ObjectCreatePresetStuff(SGAMEDATA* ptGame, HROOM hRoom, int32_t nClass, int32_t nX, int32_t nY,
                              int32_t nMode)
{
    const PTPRESETSTUFF* ppfnPreset =
        nClass > NUM_OBJECTS ? ChartGetRow(sgPresetStuff, nClass - PRESET_OBJECT_SPECIAL) : nullptr;
    if (ppfnPreset == nullptr)
    {
        return nullptr;
    }
    ChartCheckHandler(*ppfnPreset, "sgPresetStuff[idx]");
    return (*ppfnPreset)(ptGame, hRoom, nClass, nX, nY, nMode);
}

// Releases what hangs on the object, not the object itself. Pointers are cleared after each
// release, so a second call would not free the message or the link record twice.
void ObjectFree(SGAMEDATA* ptGame, HUNIT hObject)
{
    if (hObject->ptOverheadMsg != nullptr)
    {
        ChatFreeMessage(hObject->hPool, hObject->ptOverheadMsg);
        hObject->ptOverheadMsg = nullptr;
    }
    if (SOBJLINK* ptLink = sLink(hObject))
    {
        while (ptLink->ptNodes != nullptr)
        {
            // The next pointer is read before its node is freed, and the list head is advanced
            // each time, so the record does not keep pointing at freed memory.
            SOBJLINKNODE* ptNext = ptLink->ptNodes->ptNext;
            SrvFreeGameMemory(ptGame, ptLink->ptNodes, __LINE__);
            ptLink->ptNodes = ptNext;
        }
        SrvFreeGameMemory(ptGame, ptLink, __LINE__);
        UnitSetExtraData(hObject, nullptr);
    }
    EventFreeUnitEvents(ptGame, hObject);
}

void ObjectFreeAll(SGAMEDATA* ptGame)
{
    for (SUNIT* ptBucket : ptGame->ptUnitLists[UNIT_OBJECT])
    {
        for (SUNIT* ptUnit = ptBucket; ptUnit != nullptr;)
        {
            // Saved first because the unit must not be read once SUnitFreeUnit has released it.
            SUNIT* ptNext = ptUnit->ptGameListNext;
            SUnitFreeUnit(ptGame, ptUnit);
            ptUnit = ptNext;
        }
    }
}

// Without a link record the id is dropped silently, and ObjectGetLinkId then reports sgcNoLink,
// just as for an object whose link was not set.
void ObjectSetLinkId(HUNIT hObject, uint32_t dwUnitId)
{
    if (SOBJLINK* ptLink = sLink(hObject))
    {
        ptLink->nLinkId = dwUnitId;
    }
}

uint32_t ObjectGetLinkId(HUNIT hObject)
{
    const SOBJLINK* ptLink = sLink(hObject);
    return ptLink != nullptr ? ptLink->nLinkId : sgcNoLink;
}

// Records which player is using the object; 0xFFFFFFFF frees it again. The slot lives in the first
// node and is separate from the link id.
void ObjectSetUserSlot(HUNIT hObject, uint32_t dwUnitId)
{
    SOBJLINK* ptLink = sLink(hObject);
    if (ptLink != nullptr && ptLink->ptNodes != nullptr)
    {
        ptLink->ptNodes->nUnitId = dwUnitId;
    }
}

uint32_t ObjectGetUserSlot(HUNIT hObject)
{
    const SOBJLINK* ptLink = sLink(hObject);
    return ptLink != nullptr && ptLink->ptNodes != nullptr ? ptLink->ptNodes->nUnitId : sgcNoLink;
}

// The same parameter is a well's number of charges per fill mode, and there are two steps from
// empty to full: 5 per mode makes 10 charges.
int32_t ObjectRegenerateMax(const SOBJECTDATA* ptTypeData)
{
    return 2 * ptTypeData->nParm[2];
}

// Equals the factor in ObjectRegenerateMax; a change to one needs the other to follow, along with
// the modes that sShowCharges computes.
int32_t ObjectRegenerateModes()
{
    return 2;
}
