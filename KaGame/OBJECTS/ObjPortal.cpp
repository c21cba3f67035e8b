// Objects that move players: town portals and their partners, level
// portals, waypoints and their travel menu, warp-tile objects, twin objects
// and the quest-bound level warps.
#include <array>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/Objects.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/QuestRecord/QuestIds.h"
#include "KaCommon/QuestRecord/QuestRecord.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/UnitObject.h"
#include "KaCommon/UNITS/Units.h"
#include "KaCommon/Waypoint/Waypoint.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/Level.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/OBJECTS/ObjectInternal.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/UNIT/PlayerList.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/Palu/Palu.h"
#include "Platform/Win32/Win32.h"

namespace
{

// These bits are OR-ed into an object's flags. A partner portal made in this code gets 0x1 | 0x2 =
// 0x3, a portal or way that was walked through gets 0x1 | 0x4 = 0x5. The 0x1 bit alone is enough
// to make ObjModeRetargetPortal turn a portal down.
constexpr uint8_t sgcFlagUsed = 0x1;
constexpr uint8_t sgcFlagPartner = 0x2;
constexpr uint8_t sgcFlagTravelled = 0x4;
// Shared by both free-spot searches, so an arrival by portal and one by twin object meet the same
// collision test.
constexpr uint32_t sgcSpotMask = 0x1C09;
constexpr uint16_t sgcCodeRefused = 19;
constexpr uint16_t sgcCodeArrived = 8;
// Milliseconds since the player's relation tick. The test is "less than", so 4999 is refused and
// 5000 passes.
constexpr DWORD sgcPortalDelayMs = 5000;
constexpr DWORD sgcWaypointDelayMs = 10000;
// Needs its own test before two party ids are compared: two players without a party both carry
// this value and would look like members of one party.
constexpr uint16_t sgcNoParty = 0xFFFF;
constexpr uint32_t sgcNoUnit = 0xFFFFFFFF;
constexpr int32_t sgcRoomEventFreed = 2;
constexpr int32_t sgcArrivalFrames = 75;
constexpr int32_t sgcArrivalEvent = 12;
constexpr uint32_t sgcArrivalListFlags = 2;
// The operate function number in an object's row that marks a waypoint. ObjModeTakeWarp gets just
// an object id and tells by this number that the id names a waypoint.
constexpr int32_t sgcWaypointFunction = 23;
constexpr int32_t sgcTownKind = 13;
// Levels that get the town arrival kind in ObjModeTakeWarp whatever DrlgIsTownLevel says of them.
constexpr std::array<LEVELID, 2> sgcTownKindLevels = {LEVEL_MIRAGE_SEA, LEVEL_HOLLOW_THRONE};
constexpr uint32_t sgcFlag2LoadRoom = 0x10000;

// Queues the refusal code with the player as its own subject. It decides nothing about the
// outcome, so the caller still has to return.
void sRefuse(HUNIT hPlayer)
{
    SUnitQueueEventCode(hPlayer, sgcCodeRefused, hPlayer);
}

// Accepts null, so callers can test a handle before they read a field of it.
bool sIsPlayer(HUNIT hUnit)
{
    return hUnit != nullptr && hUnit->eType == UNIT_PLAYER;
}

// The operator must be a player; a monster allowed to operate such an
// object by its row gets nothing, with a log line.
bool sRequirePlayer(const SOBJECTPARAM* ptParam)
{
    if (sIsPlayer(ptParam->hPlayer))
    {
        return true;
    }
    PaluWriteLog("object %u class %d: operated by a unit that is not a player\n", ptParam->hObject->dwUnitId,
                 ptParam->hObject->nClass);
    return false;
}

// The unit must be an object, since other unit types keep different data behind uTypeData. For
// portals, bAttributes in this data is the destination level, held in one byte.
SOBJECTUNITDATA* sData(HUNIT hObject)
{
    return hObject->uTypeData.ptObjectData;
}

// Reads the flags and writes them back with the new bits, so bits set earlier survive.
void sAddObjectFlags(HUNIT hObject, uint8_t bFlags)
{
    UnitSetObjectFlags(hObject, UnitGetObjectFlags(hObject) | bFlags);
}

// The act number is range-checked before it indexes ptAct. Callers must expect null, for a level
// outside the acts as well as for an act whose slot is empty.
SACT* sActOfLevel(SGAMEDATA* ptGame, LEVELID eLevel)
{
    const int32_t nAct = DrlgGetActNum(eLevel);
    return nAct >= 0 && nAct < SRV_NUM_ACTS ? ptGame->ptAct[nAct] : nullptr;
}

// A free spot of the player's size near the point; moves the player there.
// FALSE when there is no spot or the move failed.
bool sWarpNear(SGAMEDATA* ptGame, HUNIT hPlayer, HROOM hRoom, SCOLLISIONPOINT* ptSpot, int32_t nSize,
               HUNIT hObject)
{
    // ptSpot goes in as the point to search around and comes back as the spot found, which callers
    // go on using. A null room counts as no spot.
    HROOM hSpotRoom =
        hRoom != nullptr ? CollisionGetFreeCoordinate(hRoom, ptSpot, nSize, sgcSpotMask, 0) : nullptr;
    if (hSpotRoom == nullptr)
    {
        return false;
    }
    // The warp takes the room the search returned, not hRoom, because the coordinates belong to
    // that room.
    if (SUnitWarpUnit(ptGame, hPlayer, hSpotRoom, ptSpot->nX, ptSpot->nY, 0, 0) == 0)
    {
        PaluWriteLog("object %u class %d: the warp to a free spot failed (fRet)\n", hObject->dwUnitId,
                     hObject->nClass);
        return false;
    }
    return true;
}

// Quest records are kept per difficulty, so the game's difficulty picks the entry. Null means that
// the player has no info or the difficulty is out of range, and callers must handle it.
HQUESTRECORD sQuestRecord(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
    return ptInfo != nullptr && ptGame->bDifficulty < NUM_PLAYER_DIFFICULTIES
               ? ptInfo->ptQuestRecord[ptGame->bDifficulty]
               : nullptr;
}

// Picks the history by difficulty as sQuestRecord does: a waypoint found on one difficulty is not
// known on another.
SWAYPOINTHISTORY* sWaypoints(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
    return ptInfo != nullptr && ptGame->bDifficulty < NUM_PLAYER_DIFFICULTIES
               ? ptInfo->ptWaypointHistory[ptGame->bDifficulty]
               : nullptr;
}

// Frees a portal, telling its room and letting the room go again.
void sRemovePortal(SGAMEDATA* ptGame, HUNIT hPortal)
{
    // The room has to be fetched first, because the portal can no longer be asked for it once it
    // is freed.
    HROOM hRoom = UnitGetRoom(hPortal);
    if (hRoom != nullptr)
    {
        // Must come before the free, while the handle still names a living unit.
        DungeonAddRoomEvent(hRoom, sgcRoomEventFreed, hPortal);
    }
    SUnitFreeUnit(ptGame, hPortal);
    if (hRoom != nullptr)
    {
        // Undoes the 0 that ObjEventFunc11 sets to hold a portal's room.
        DungeonSetRoomReleaseFlag(hRoom, 1);
    }
}

// A player may use a portal another player opened only from the owner's
// party; an owner who left no longer blocks it.
bool sMayUsePortal(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwOwnerId)
{
    // A portal without an owner, or the player's own, needs no party.
    if (dwOwnerId == sgcNoUnit || dwOwnerId == hPlayer->dwUnitId)
    {
        return true;
    }
    const uint16_t wParty = SUnitGetPartyId(hPlayer);
    // Decided before the owner is looked up, so a player without a party is turned away from
    // another's portal in either case.
    if (wParty == sgcNoParty)
    {
        return false;
    }
    HUNIT hOwner = SUnitFindUnit(ptGame, UNIT_PLAYER, dwOwnerId);
    return hOwner == nullptr || SUnitGetPartyId(hOwner) == wParty;
}

// Gives an arriving player STATE_PORTALSAFE for a limited time. The state hangs on a stat list
// that expires after sgcArrivalFrames, and a unit event is set for the same frame: an arrival at
// frame 1000 runs out at 1075.
void sProtectArrival(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    const int32_t nExpire = static_cast<int32_t>(ptGame->dwFrame) + sgcArrivalFrames;
    SSTATLIST* ptList =
        StatsAllocList(ptGame->hMemPool, sgcArrivalListFlags, nExpire, UNIT_PLAYER, sgcNoUnit);
    // Without a list nothing would end the state, so a failed allocation leaves the player
    // unprotected instead of protected for good.
    if (ptList == nullptr)
    {
        return;
    }
    EventAddUnitEvent(ptGame, hPlayer, sgcArrivalEvent, nExpire, 0, 0);
    StatsSetState(hPlayer, STATE_PORTALSAFE, 1);
    StatsSetListState(ptList, STATE_PORTALSAFE);
    // The callback ties the state to the list: it runs when the list is removed. It is set before
    // the list is attached, so an attached list has its way to clean up.
    StatsSetListRemoveCallback(ptList, SkillsRemoveStateCallback);
    StatsAttachList(hPlayer, ptList, 1);
}

// Returns the first tile in the order of the room's unit list. A null room gives null, which lets
// sFindNear pass on whatever room the object has.
HUNIT sFirstWarpTile(HROOM hRoom)
{
    for (SUNIT* ptUnit = hRoom != nullptr ? *DungeonGetRoomUnitListHead(hRoom) : nullptr; ptUnit != nullptr;
         ptUnit = ptUnit->ptRoomNext)
    {
        if (ptUnit->eType == UNIT_TILE)
        {
            return ptUnit;
        }
    }
    return nullptr;
}

// Skips the object itself, since it stands in the searched room and has the right class, and would
// otherwise be found as its own twin.
HUNIT sFirstOfClass(HROOM hRoom, HUNIT hObject)
{
    for (SUNIT* ptUnit = hRoom != nullptr ? *DungeonGetRoomUnitListHead(hRoom) : nullptr; ptUnit != nullptr;
         ptUnit = ptUnit->ptRoomNext)
    {
        if (ptUnit != hObject && ptUnit->eType == UNIT_OBJECT && ptUnit->nClass == hObject->nClass)
        {
            return ptUnit;
        }
    }
    return nullptr;
}

// The first match in the object's room, else in its near rooms in order.
template <typename Find> HUNIT sFindNear(HUNIT hObject, Find fnFind)
{
    HROOM hRoom = UnitGetRoom(hObject);
    if (HUNIT hFound = fnFind(hRoom))
    {
        return hFound;
    }
    HROOM* phNear = nullptr;
    int32_t nNear = 0;
    // An object without a room has no near rooms to ask for: nNear stays 0 and the loop below does
    // not run.
    if (hRoom != nullptr)
    {
        DungeonGetNearRooms(hRoom, &phNear, &nNear);
    }
    for (int32_t nIndex = 0; nIndex < nNear; ++nIndex)
    {
        // The near list may hold the object's own room, which was searched first.
        if (phNear[nIndex] == hRoom)
        {
            continue;
        }
        if (HUNIT hFound = fnFind(phNear[nIndex]))
        {
            return hFound;
        }
    }
    return nullptr;
}

// Does nothing, and logs nothing, when there is no tile in reach or the operator is not a player.
// Callers return their own result and do not learn whether a warp took place.
void sWarpThroughNearTile(SOBJECTPARAM* ptParam)
{
    HUNIT hTile = sFindNear(ptParam->hObject, sFirstWarpTile);
    if (hTile != nullptr && sIsPlayer(ptParam->hPlayer))
    {
        SUnitUseWarpTile(ptParam->ptGame, ptParam->hPlayer, hTile);
    }
}

} // namespace

// Takes a player through a portal. The checks come first and change nothing; then the portal is
// marked used, the quests are told, and the player is warped to the partner or, without one, to a
// spawn spot of the destination level. Removing the pair and protecting the player happen only
// after a warp that worked.
int32_t ObjOperateFunc15(SOBJECTPARAM* ptParam)
{
    SGAMEDATA* ptGame = ptParam->ptGame;
    HUNIT hPortal = ptParam->hObject;
    HUNIT hPlayer = ptParam->hPlayer;
    if (!sRequirePlayer(ptParam))
    {
        return 0;
    }
    // A busy player, or a hostile one at another's portal, is quietly not
    // taken: his click is no cheat.
    const uint32_t dwOwnerId = ObjectGetLinkId(hPortal);
    if (PlayerIsBusy(hPlayer) || (PlayerIsHostileToAnyone(ptGame, hPlayer) && dwOwnerId != hPlayer->dwUnitId))
    {
        return 1;
    }
    if (TickElapsed(GetTickCount(), PlayerListGetRelationTick(hPlayer, nullptr)) < sgcPortalDelayMs ||
        !sMayUsePortal(ptGame, hPlayer, dwOwnerId))
    {
        sRefuse(hPlayer);
        return 1;
    }
    // A partner that is not an object is treated as none, which sends the player to the level's
    // spawn spot instead.
    HUNIT hPartner = SUnitGetPortalPartner(ptGame, hPortal);
    if (hPartner != nullptr && hPartner->eType != UNIT_OBJECT)
    {
        hPartner = nullptr;
    }
    const LEVELID eDest = sData(hPortal)->bAttributes;
    // Can name either end of the pair. It is compared with both for the quest check, but with the
    // partner alone when deciding whether the pair goes.
    const uint32_t dwOwnPortal = PlayerGetPortalId(hPlayer);
    if (UnitGetRoom(hPortal) != nullptr)
    {
        HQUESTRECORD hRecord = sQuestRecord(ptGame, hPlayer);
        const SLEVELDEF* ptDest = DataTablesGetLevelDef(eDest);
        if (hRecord == nullptr || ptDest == nullptr)
        {
            sRefuse(hPlayer);
            return 1;
        }
        // Keeps a player from using someone else's town portal to reach a level his own quests
        // have not opened. Owning either end of the pair lifts the check.
        if (hPortal->nClass == OBJECT_TOWN_PORTAL && hPartner != nullptr &&
            dwOwnPortal != hPortal->dwUnitId && dwOwnPortal != hPartner->dwUnitId)
        {
            // The expansion has its own quest column. A value of 0 or less means that the level
            // asks for no quest.
            const int32_t nQuest = ptGame->dwExpansion != 0 ? ptDest->nQuestFlagEx : ptDest->nQuestFlag;
            if (nQuest > 0 && QuestRecordGetFlag(hRecord, nQuest, QUESTFLAG_COMPLETED) == 0)
            {
                sRefuse(hPlayer);
                return 1;
            }
        }
    }
    SCOLLISIONPOINT tSpot{};
    HROOM hDestRoom = nullptr;
    if (hPartner != nullptr)
    {
        hDestRoom = UnitGetRoom(hPartner);
        tSpot = SCOLLISIONPOINT{UnitGetPosX(hPartner), UnitGetPosY(hPartner)};
    }
    else if (SACT* ptAct = sActOfLevel(ptGame, eDest))
    {
        hDestRoom = DungeonFindSpawnLocation(ptAct, eDest, 0, &tSpot.nX, &tSpot.nY, 3);
    }
    // Set before the warp is tried, so a trip that finds no free spot still marks the portal, and
    // it can no longer be retargeted.
    sAddObjectFlags(hPortal, sgcFlagUsed | sgcFlagTravelled);
    HROOM hFrom = UnitGetRoom(hPlayer);
    // Sent while the player still stands in town, since the level he leaves is read from his
    // present room. Departures from outside a town are not reported here.
    if (hFrom != nullptr && DungeonIsRoomInTown(hFrom))
    {
        QUESTSChangedLevel(ptGame, DungeonGetRoomLevelId(hFrom), eDest, hPlayer);
    }
    if (!sWarpNear(ptGame, hPlayer, hDestRoom, &tSpot, UnitGetSizeX(hPlayer), hPortal))
    {
        // No room to arrive in is the level's lack, not the player's fault.
        return 1;
    }
    SUnitQueueEventCode(hPlayer, sgcCodeArrived, nullptr);
    // Walks the player off the arrival spot: from (100, 200) he heads for (105, 205). The client
    // is sent the same point, so both sides agree on where he ends.
    StartModeXY(ptGame, hPlayer, nullptr, PMODE_WALK, tSpot.nX + 5, tSpot.nY + 5, 0);
    if (SCLIENT* ptClient = UnitGetClient(hPlayer, __FILE__, __LINE__))
    {
        SCmdSendUnitModeAt(ptClient, UNIT_PLAYER, hPlayer->dwUnitId, PMODE_NEUTRAL, tSpot.nX + 5,
                           tSpot.nY + 5, 0, 0);
    }
    if (hPartner != nullptr && hPortal->nClass != OBJECT_LASTING_PORTAL)
    {
        // Say the player's portal is 40 and its partner 41. Going through 40 leaves both, as its
        // partner 41 is not his id. Coming back through 41 finds partner 40, which is his, and
        // both are freed.
        if (dwOwnPortal == hPartner->dwUnitId)
        {
            // Back through the player's own pair: both go. The portal is not
            // touched after it is freed.
            sRemovePortal(ptGame, hPortal);
            // The quest code gets the partner's handle, so it has to be told before the partner is
            // freed.
            A5Q5PortalRemoved(ptGame, hPartner);
            sRemovePortal(ptGame, hPartner);
        }
    }
    else if (hPortal->nMode == OBJECTMODE_OPERATING)
    {
        ObjectAddEvent(ptGame, hPortal, OBJ_EVENT_ENDOPERATE,
                       ObjectModeFrames(UnitGetObjectRow(hPortal), OBJECTMODE_OPERATING));
    }
    sProtectArrival(ptGame, hPlayer);
    // A player's use of a portal is lawful, refused or not: 0 would make the
    // interaction drop him as a cheat.
    return 1;
}

// The first touch starts the waypoint's opening; later touches, once it is operating or opened,
// send the travel menu. The trip itself is made by ObjModeTakeWarp when a level has been chosen.
int32_t ObjOperateFunc23(SOBJECTPARAM* ptParam)
{
    SGAMEDATA* ptGame = ptParam->ptGame;
    HUNIT hWaypoint = ptParam->hObject;
    HUNIT hPlayer = ptParam->hPlayer;
    if (!sRequirePlayer(ptParam))
    {
        return 1;
    }
    uint16_t wWaypoint = 0;
    SWAYPOINTHISTORY* ptHistory = sWaypoints(ptGame, hPlayer);
    // Done ahead of the mode and busy checks, so the touch that opens the waypoint already records
    // it for the player. A level without a waypoint records nothing.
    if (ptHistory != nullptr &&
        WaypointGetFromLevel(DungeonGetRoomLevelId(UnitGetRoom(hWaypoint)), &wWaypoint))
    {
        WaypointSet(ptHistory, wWaypoint);
    }
    if (hWaypoint->nMode == OBJECTMODE_NEUTRAL)
    {
        ObjectStartOperating(ptGame, hWaypoint);
        UnitSetMode(hWaypoint, OBJECTMODE_OPERATING);
        return 1;
    }
    if (hWaypoint->nMode != OBJECTMODE_OPERATING && hWaypoint->nMode != OBJECTMODE_OPENED)
    {
        return 1;
    }
    if (PlayerIsBusy(hPlayer))
    {
        return 1;
    }
    if (TickElapsed(GetTickCount(), PlayerListGetRelationTick(hPlayer, nullptr)) < sgcWaypointDelayMs)
    {
        sRefuse(hPlayer);
        return 0;
    }
    // Layout of the menu message: one code byte, four bytes of object id, sixteen bytes of
    // waypoint history, 21 in all.
    std::array<uint8_t, 21> abMenu{};
    abMenu[0] = 0x63;
    for (int32_t nByte = 0; nByte < 4; ++nByte)
    {
        // Writes the id low byte first: 0x12345678 becomes 78 56 34 12 in bytes 1 to 4.
        abMenu[1 + nByte] = static_cast<uint8_t>(hWaypoint->dwUnitId >> (8 * nByte));
    }
    // Without a history the last sixteen bytes stay zero from the initialiser.
    if (ptHistory != nullptr)
    {
        WaypointSave(ptHistory, &abMenu[5]);
    }
    if (SCLIENT* ptClient = UnitGetClient(hPlayer, __FILE__, __LINE__))
    {
        SCmdSendWaypointMenu(ptClient, abMenu.data());
    }
    // Ties the player to this waypoint until ObjModeTakeWarp clears the interaction.
    SUnitSetInteract(hPlayer, UNIT_OBJECT, hWaypoint->dwUnitId);
    return 1;
}

// Carries out a choice from the waypoint menu. The object id and level arrive as plain numbers, so
// both are checked again here: the object must be a waypoint, and the level must be another one
// whose waypoint this player has recorded.
void ObjModeTakeWarp(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwObjectId, uint16_t wLevelId)
{
    HUNIT hWaypoint = SUnitFindUnit(ptGame, UNIT_OBJECT, dwObjectId);
    if (hWaypoint == nullptr || !sIsPlayer(hPlayer) || UnitGetObjectRow(hWaypoint) == nullptr ||
        UnitGetObjectRow(hWaypoint)->nOperateFn != sgcWaypointFunction)
    {
        return;
    }
    // Comes before the destination is judged, so choosing no level or one that is refused also
    // ends the interaction.
    SUnitClearInteract(hPlayer);
    const LEVELID eDest = wLevelId;
    uint16_t wWaypoint = 0;
    SWAYPOINTHISTORY* ptHistory = sWaypoints(ptGame, hPlayer);
    // The order matters: WaypointGetFromLevel fills wWaypoint, which WaypointTest then looks up,
    // and the history must be known to exist by then.
    if (eDest == LEVEL_ID_NONE || eDest == DungeonGetRoomLevelId(UnitGetRoom(hWaypoint)) ||
        ptHistory == nullptr || !WaypointGetFromLevel(eDest, &wWaypoint) ||
        WaypointTest(ptHistory, wWaypoint) == 0)
    {
        return;
    }
    const bool bTownKind =
        DrlgIsTownLevel(eDest) || eDest == sgcTownKindLevels[0] || eDest == sgcTownKindLevels[1];
    const int32_t nKind = bTownKind ? sgcTownKind : 0;
    LevelWarpPlayer(ptGame, hPlayer, eDest, nKind);
    // The warp's outcome is read from where the player now stands, so the room must be fetched
    // after LevelWarpPlayer.
    HROOM hRoom = UnitGetRoom(hPlayer);
    // A refused trip (no free spot at the arrival) leaves the player where
    // he stood: nothing of the arrival happens.
    if (hRoom == nullptr || DungeonGetRoomLevelId(hRoom) != eDest)
    {
        return;
    }
    int32_t nTileX = 0;
    int32_t nTileY = 0;
    SACT* ptAct = sActOfLevel(ptGame, eDest);
    // Holds only when the player landed in the level's warp room for this kind. The lookup must
    // use the same nKind as the warp, or it could name a different room.
    if (ptAct != nullptr && DungeonFindWarpRoom(ptAct, eDest, nKind, &nTileX, &nTileY) == hRoom)
    {
        const int32_t nX = UnitGetPosX(hPlayer);
        const int32_t nY = UnitGetPosY(hPlayer);
        StartModeXY(ptGame, hPlayer, nullptr, PMODE_WALK, nX, nY, 0);
        if (SCLIENT* ptClient = UnitGetClient(hPlayer, __FILE__, __LINE__))
        {
            SCmdSendUnitModeAt(ptClient, UNIT_PLAYER, hPlayer->dwUnitId, PMODE_NEUTRAL, nX + 3, nY + 3, 0, 0);
        }
    }
    ObjRgnAddWarpArrival(ptGame, hPlayer, hRoom);
}

// Points a town portal at another level by replacing its partner. Returns 1 when the change was
// made and 0 when nothing was changed.
BOOL ObjModeRetargetPortal(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwObjectId, uint32_t dwParam2)
{
    PALU_ASSERT_TEXT(ptGame != nullptr, "ptGame");
    HUNIT hPortal = SUnitFindUnit(ptGame, UNIT_OBJECT, dwObjectId);
    // Only the player who opened the portal may point it elsewhere, once.
    if (hPortal == nullptr || !sIsPlayer(hPlayer) || hPortal->nClass != OBJECT_TOWN_PORTAL ||
        (UnitGetObjectFlags(hPortal) & sgcFlagUsed) != 0 || ObjectGetLinkId(hPortal) != hPlayer->dwUnitId ||
        dwParam2 > 255)
    {
        return 0;
    }
    // The existing partner must be a town portal too, because it is about to be freed.
    HUNIT hOldPartner = SUnitGetPortalPartner(ptGame, hPortal);
    if (hOldPartner == nullptr || hOldPartner->eType != UNIT_OBJECT ||
        hOldPartner->nClass != OBJECT_TOWN_PORTAL)
    {
        return 0;
    }
    // The new partner is made first: a destination without one changes
    // nothing.
    HUNIT hNewPartner =
        SkillsCreatePartnerPortal(ptGame, hPortal, static_cast<int32_t>(dwParam2),
                                  static_cast<int32_t>(DungeonGetRoomLevelId(UnitGetRoom(hPortal))));
    if (hNewPartner == nullptr)
    {
        PaluWriteLog("portal %u: no partner portal at level %u (hOtherPortal)\n", dwObjectId, dwParam2);
        return 0;
    }
    // The new partner exists and no step after this one can turn back, so the old end may go.
    sRemovePortal(ptGame, hOldPartner);
    SUnitLinkUnitPair(hPortal, hNewPartner);
    // ObjOperateFunc15 reads the destination from here, so it must match the new partner's level.
    // The limit of 255 checked above keeps the cast from changing it: 300 would become 44.
    sData(hPortal)->bAttributes = static_cast<uint8_t>(dwParam2);
    // This is what makes the change a single one: a second call finds the bit and stops.
    sAddObjectFlags(hPortal, sgcFlagUsed);
    UnitSetMode(hPortal, OBJECTMODE_SPECIAL1);
    sAddObjectFlags(hNewPartner, sgcFlagUsed | sgcFlagPartner);
    return 1;
}

// Gives a portal its partner, with the destination chosen by the level the portal stands in, and
// holds the rooms at both ends. sRemovePortal lets the rooms go again.
void ObjEventFunc11(SGAMEDATA* ptGame, HUNIT hPortal)
{
    HROOM hRoom = UnitGetRoom(hPortal);
    const LEVELID eLevel = DungeonGetRoomLevelId(hRoom);
    // Two levels have their own destination; a portal in another level leads to
    // LEVEL_SNOWDRIFT_GROTTO.
    const int32_t nDest = eLevel == LEVEL_WHITECAP_HEIGHTS ? LEVEL_SEALED_CHAMBER
                          : eLevel == LEVEL_ICEFLOE_ROAD   ? LEVEL_STILLWATER_ICE
                                                           : LEVEL_SNOWDRIFT_GROTTO;
    if (HUNIT hPartner = SkillsCreatePartnerPortal(ptGame, hPortal, nDest, static_cast<int32_t>(eLevel)))
    {
        // The used bit keeps the partner from being retargeted.
        sAddObjectFlags(hPartner, sgcFlagUsed | sgcFlagPartner);
        if (HROOM hPartnerRoom = UnitGetRoom(hPartner))
        {
            DungeonSetRoomReleaseFlag(hPartnerRoom, 0);
        }
    }
    // Separate from the partner's success: the portal's own room is held even when no partner
    // could be made.
    if (hRoom != nullptr)
    {
        DungeonSetRoomReleaseFlag(hRoom, 0);
    }
}

// Works in two touches: the first opens the object, with no check on who touches it, and a later
// one sends a player through the warp tile. The tile must be in the object's own room; near rooms
// are not searched.
int32_t ObjOperateFunc16(SOBJECTPARAM* ptParam)
{
    HUNIT hObject = ptParam->hObject;
    if (hObject->nMode == OBJECTMODE_NEUTRAL)
    {
        UnitSetMode(hObject, OBJECTMODE_OPENED);
    }
    else if (hObject->nMode == OBJECTMODE_OPENED && sRequirePlayer(ptParam))
    {
        HUNIT hTile = sFirstWarpTile(UnitGetRoom(hObject));
        if (hTile == nullptr)
        {
            PaluWriteLog("object %u class %d: its room has no warp tile (hUnit)\n", hObject->dwUnitId,
                         hObject->nClass);
            return 1;
        }
        SUnitUseWarpTile(ptParam->ptGame, ptParam->hPlayer, hTile);
    }
    return 1;
}

// The first touch starts the opening. While the object is operating a touch does nothing; once it
// is opened, the touch warps through the nearest tile found.
int32_t ObjOperateFunc47(SOBJECTPARAM* ptParam)
{
    HUNIT hObject = ptParam->hObject;
    if (hObject->nMode == OBJECTMODE_NEUTRAL)
    {
        ObjectStartOperating(ptParam->ptGame, hObject);
        UnitSetMode(hObject, OBJECTMODE_OPERATING);
    }
    else if (hObject->nMode == OBJECTMODE_OPENED)
    {
        sWarpThroughNearTile(ptParam);
    }
    return 1;
}

// Unlike ObjOperateFunc47, a touch does not open this object; it has to be opened by other means
// first.
int32_t ObjOperateFunc50(SOBJECTPARAM* ptParam)
{
    if (ptParam->hObject->nMode != OBJECTMODE_OPENED)
    {
        // A player touching a warp that is not open yet broke no rule: 0
        // would have the interaction drop him as a cheat.
        return sIsPlayer(ptParam->hPlayer) ? 1 : 0;
    }
    sWarpThroughNearTile(ptParam);
    return 1;
}

// Moves a player to the nearest other object of the same class, looked for in this room and then
// in the near ones. With a pair in reach of each other, each leads to the other.
int32_t ObjOperateFunc27(SOBJECTPARAM* ptParam)
{
    HUNIT hObject = ptParam->hObject;
    HUNIT hPlayer = ptParam->hPlayer;
    // The lambda carries hObject along, because sFindNear hands its search function just a room.
    HUNIT hTwin = sFindNear(hObject, [hObject](HROOM hRoom) { return sFirstOfClass(hRoom, hObject); });
    if (!sRequirePlayer(ptParam))
    {
        return 0;
    }
    // From here on the touch is a player's and lawful: 0 would make the
    // interaction drop him as a cheat, also when there is no way to go.
    if (hTwin == nullptr)
    {
        return 1;
    }
    HROOM hRoom = UnitGetRoom(hTwin);
    SCOLLISIONPOINT tSpot{UnitGetPosX(hTwin), UnitGetPosY(hTwin)};
    if (hRoom == nullptr || CollisionGetFreeCoordinate(hRoom, &tSpot, 3, sgcSpotMask, 0) == nullptr ||
        SUnitWarpUnit(ptParam->ptGame, hPlayer, hRoom, tSpot.nX, tSpot.nY, 0, 0) == 0)
    {
        return 1;
    }
    // Sent after the warp has succeeded, so a failed one does not make the client load a room the
    // player is not in.
    if (SCLIENT* ptClient = UnitGetClient(hPlayer, __FILE__, __LINE__))
    {
        SCOORDS tCoords{};
        DungeonGetRoomCoords(hRoom, &tCoords);
        SCmdSendLoadRoom(ptClient, tCoords.nTileX, tCoords.nTileY, DungeonGetRoomLevelId(hRoom));
    }
    UnitMarkChanged(hPlayer);
    hPlayer->dwFlags2 |= sgcFlag2LoadRoom;
    return 1;
}

// A two-way passage: the first touch opens it, and later touches send a player to whichever of the
// two levels he is not in.
int32_t ObjOperateFunc34(SOBJECTPARAM* ptParam)
{
    HUNIT hObject = ptParam->hObject;
    if (hObject->nMode == OBJECTMODE_NEUTRAL)
    {
        ObjectStartOperating(ptParam->ptGame, hObject);
        UnitSetMode(hObject, OBJECTMODE_OPERATING);
        // Opening it is a lawful touch: 0 would make the interaction drop
        // the player as a cheat.
        return 1;
    }
    if (!sRequirePlayer(ptParam))
    {
        return 0;
    }
    const LEVELID eLevel = DungeonGetRoomLevelId(UnitGetRoom(hObject));
    // The quest code is given the level the player left, not the one he reached. In a level other
    // than these two the touch has no effect.
    if (eLevel == LEVEL_HOLLOW_THRONE)
    {
        LevelWarpPlayer(ptParam->ptGame, ptParam->hPlayer, LEVEL_SANDWORM_BURROW, 0);
        A2Q4LevelWarpUsed(ptParam->ptGame, LEVEL_HOLLOW_THRONE);
    }
    else if (eLevel == LEVEL_SANDWORM_BURROW)
    {
        LevelWarpPlayer(ptParam->ptGame, ptParam->hPlayer, LEVEL_HOLLOW_THRONE, 11);
        A2Q4LevelWarpUsed(ptParam->ptGame, LEVEL_SANDWORM_BURROW);
    }
    return 1;
}

// Sends a player to a level's spawn spot. The class decides where: one class has a fixed
// destination, the other carries it in its data byte, and a different class leads nowhere.
int32_t ObjOperateFunc43(SOBJECTPARAM* ptParam)
{
    HUNIT hObject = ptParam->hObject;
    HUNIT hPlayer = ptParam->hPlayer;
    if (!sRequirePlayer(ptParam))
    {
        return 0;
    }
    sAddObjectFlags(hObject, sgcFlagUsed | sgcFlagTravelled);
    LEVELID eDest = LEVEL_ID_NONE;
    if (hObject->nClass == OBJECT_CHAMBER_WAY)
    {
        eDest = LEVEL_CROWNLESS_CRYPT_5;
    }
    else if (hObject->nClass == OBJECT_RUBBLE_377)
    {
        eDest = sData(hObject)->bAttributes;
    }
    // From here on the touch is a player's and lawful: 0 would make the
    // interaction drop him as a cheat, also when there is no way to go.
    if (eDest == LEVEL_ID_NONE)
    {
        return 1;
    }
    SACT* ptAct = sActOfLevel(ptParam->ptGame, eDest);
    SCOLLISIONPOINT tSpot{};
    // The spot is looked for with the player's own size, the same size sWarpNear then uses to find
    // free ground around it.
    HROOM hRoomDest = ptAct != nullptr ? DungeonFindSpawnLocation(ptAct, eDest, 0, &tSpot.nX, &tSpot.nY,
                                                                  UnitGetSizeX(hPlayer))
                                       : nullptr;
    if (hRoomDest == nullptr)
    {
        PaluWriteLog("object %u class %d: level %d has no entry spot (hRoomDest)\n", hObject->dwUnitId,
                     hObject->nClass, eDest);
        return 1;
    }
    // The result is not needed, as the touch counts as handled either way.
    sWarpNear(ptParam->ptGame, hPlayer, hRoomDest, &tSpot, UnitGetSizeX(hPlayer), hObject);
    return 1;
}

int32_t ObjOperateFunc46(SOBJECTPARAM* ptParam)
{
    HUNIT hObject = ptParam->hObject;
    HUNIT hPlayer = ptParam->hPlayer;
    if (!sRequirePlayer(ptParam))
    {
        return 0;
    }
    // A player's touch is lawful whether or not the gate is open yet: 0
    // would make the interaction drop him as a cheat.
    if (hObject->nMode == OBJECTMODE_NEUTRAL)
    {
        return 1;
    }
    HQUESTRECORD hRecord = sQuestRecord(ptParam->ptGame, hPlayer);
    const LEVELID eLevel = DungeonGetRoomLevelId(UnitGetRoom(hObject));
    // Either flag will do, so the quest code hears of the touch from a player who has the credit
    // as well as from one who has completed the quest.
    if (hRecord != nullptr && (QuestRecordGetFlag(hRecord, QUESTINDEX_A3_LAST, QUESTFLAG_CREDITED) != 0 ||
                               QuestRecordGetFlag(hRecord, QUESTINDEX_A3_LAST, QUESTFLAG_COMPLETED) != 0))
    {
        QUESTSObjectOperated(ptParam->ptGame, hPlayer, eLevel, hObject);
    }
    if (eLevel == LEVEL_DARK_SPIRE)
    {
        uint16_t wWaypoint = 0;
        SWAYPOINTHISTORY* ptHistory = sWaypoints(ptParam->ptGame, hPlayer);
        // Records the destination's waypoint before the trip, so the player has it without
        // touching it there.
        if (ptHistory != nullptr && WaypointGetFromLevel(LEVEL_ASHEN_GATE, &wWaypoint))
        {
            WaypointSet(ptHistory, wWaypoint);
        }
        LevelWarpPlayer(ptParam->ptGame, hPlayer, LEVEL_ASHEN_GATE, 0);
    }
    return 1;
}
