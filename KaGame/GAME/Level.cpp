// Acts and levels of a game: acts, room views, warps and act changes.
#include "KaGame/GAME/Level.h"

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/ENVIRONMENT/Env.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/SKILLS/SkillsUse.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Arena.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/MISSILES/MissileServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/Proxy.h"
#include "KaGame/UNIT/PlayerList.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/UNIT/SUnitMsg.h"
#include "Platform/Palu/Palu.h"

namespace
{

// Keeps each client's picture of the game's acts in step with the server. Acts are created on
// first request, and a room entering or leaving a view becomes messages plus a change to that
// room's client list. Per-frame changes wait on lists held by the rooms: LevelSendRoomEvents and
// LevelSendChangedUnits read them for one client at a time, so every client must be served before
// LevelFreeRoomEvents and LevelProcessChangedUnits empty them. A warp within the act only moves
// the unit, while LevelChangeAct finds the arrival spot, takes the player out of the old act and
// then enters it in the new one.
constexpr int sgcEnvironmentSize = SCMD_LENGTH<SCMD_ENVIRONMENT>;

// Takes the caller's line number so that the failure points at the calling function and not at
// this helper.
void sAssertRoom(HROOM hRoom, int nLine)
{
    if (hRoom == nullptr)
    {
        PaluAssertFail("hRoom", __FILE__, nLine);
    }
}

// The act's town level, or the arena's level in a game whose arena says so.
LEVELID sActStartLevel(SGAMEDATA* ptGame, uint8_t bAct)
{
    return ArenaTestFlag2(ptGame) ? static_cast<LEVELID>(ArenaGetValue(ptGame))
                                  : DungeonGetActTownLevel(bAct);
}

SACT* sCreateAct(SGAMEDATA* ptGame, uint8_t bAct, LEVELID eStartLevel)
{
    // A reference to the game's own slot, so the assignment below records the new act in the game.
    SACT*& ptAct = ptGame->ptAct[bAct];
    // eStartLevel matters only when the act is created; an existing act is returned as it is,
    // whatever level is passed.
    if (ptAct == nullptr)
    {
        ptAct = DungeonAllocAct(bAct, ptGame->dwInitSeed, 0, ptGame, ptGame->bDifficulty, ptGame->hMemPool,
                                eStartLevel, nullptr, nullptr);
        // Runs once per created act, and only after the slot is filled, so the act can already be
        // reached through ptGame.
        A2Q3OnActCreated(ptGame, bAct);
    }
    return ptAct;
}

// 0x07 or 0x08 for the room: its level and tile position.
void sSendRoom(SCLIENT* ptClient, HROOM hRoom, bool bLoad)
{
    SCOORDS tCoords;
    DungeonGetRoomCoords(hRoom, &tCoords);
    const LEVELID eLevel = DungeonGetRoomLevelId(hRoom);
    if (bLoad)
    {
        SCmdSendLoadRoom(ptClient, tCoords.nTileX, tCoords.nTileY, static_cast<int32_t>(eLevel));
    }
    else
    {
        SCmdSendUnloadRoom(ptClient, tCoords.nTileX, tCoords.nTileY, static_cast<int32_t>(eLevel));
    }
}

bool sRoomHasClient(HROOM hRoom, const SCLIENT* ptClient)
{
    for (int32_t i = 0; i < hRoom->nNumClients; ++i)
    {
        if (hRoom->phClients[i] == ptClient)
        {
            return true;
        }
    }
    return false;
}

template <typename FN> void sForEachNearRoom(HROOM hRoom, FN&& fn)
{
    // The array is borrowed from the dungeon code and is not freed here.
    HROOM* phRooms = nullptr;
    int32_t nRooms = 0;
    DungeonGetNearRooms(hRoom, &phRooms, &nRooms);
    for (int32_t i = 0; i < nRooms; ++i)
    {
        fn(phRooms[i]);
    }
}

bool sIsUnit(HUNIT hUnit, HUNIT hOther)
{
    // The type is compared along with the id, so two units of different types with the same id do
    // not match. A null hOther matches nothing.
    return hOther != nullptr && UnitGetType(hUnit) == UnitGetType(hOther) &&
           UnitGetId(hUnit) == UnitGetId(hOther);
}

// What a client is told each frame about a changed unit, by its type.
void sSendChangedUnit(SGAMEDATA* ptGame, HUNIT hUnit, SCLIENT* ptClient, HUNIT hPlayer)
{
    // The client's own player never counts as new here, so it is not sent again, but its state
    // update below still goes out.
    const bool bNew = (hUnit->dwFlags & UNITFLAG_NEW) != 0 && !sIsUnit(hUnit, hPlayer);
    if (bNew)
    {
        if (UnitGetType(hUnit) == UNIT_MISSILE)
        {
            // A new missile ends here with nothing sent, and one that is not new falls to the
            // empty default case, so this function sends nothing for missiles.
            return;
        }
        SUnitMsgSendUnit(ptGame, hUnit, ptClient);
    }
    // Also reached by a unit just sent as new, so the client first gets the unit and then its
    // state. Only the player and monster updates are told which case it is.
    switch (UnitGetType(hUnit))
    {
    case UNIT_PLAYER:
        PlayerSendUnitState(ptGame, hUnit, ptClient, bNew);
        break;
    case UNIT_MONSTER:
        MonMsgUpdateClient(ptGame, hUnit, ptClient, bNew);
        break;
    case UNIT_OBJECT:
        ObjModeUpdateClient(ptGame, hUnit, ptClient);
        break;
    case UNIT_ITEM:
        ITEMSSendUpdatedGroundItem(hUnit, ptClient);
        break;
    default:
        break;
    }
}

// The spawn spot at entry nTarget of the level and a free coordinate near it:
// the room, or null when either search fails.
HROOM sFindArrival(SACT* ptAct, HUNIT hUnit, int32_t nLevel, int32_t nTarget, SCOLLISIONPOINT* ptPoint)
{
    // The first search writes the spawn spot into ptPoint and the second starts from it. The
    // caller must use the returned room, which goes with the final point, and must not rely on the
    // point when null comes back.
    HROOM hSpawn = DungeonFindSpawnLocation(ptAct, static_cast<LEVELID>(nLevel), nTarget, &ptPoint->nX,
                                            &ptPoint->nY, UnitGetSizeX(hUnit));
    if (hSpawn == nullptr)
    {
        return nullptr;
    }
    return CollisionGetFreeCoordinateWithStep(hSpawn, ptPoint, UnitGetSizeX(hUnit), LEVEL_ACTCHANGE_MASK,
                                              LEVEL_ACTCHANGE_STEP);
}

} // namespace

SACT* LevelGetAct(SGAMEDATA* ptGame, uint8_t bAct)
{
    return sCreateAct(ptGame, bAct, sActStartLevel(ptGame, bAct));
}

void LevelSendEnvironment(SCLIENT* ptClient, SACT* ptAct)
{
    int32_t nCycle = 0;
    int32_t nTime = 0;
    BOOL bSpecial = 0;
    EnvGetState(ptAct, &nCycle, &nTime, &bSpecial);
    // The layout is the message id at byte 0, the cycle at 1 to 4, the time at 5 to 8 and the flag
    // at 9, so the message needs ten bytes. The flag is reduced to 0 or 1.
    uint8_t bPacket[sgcEnvironmentSize] = {SCMD_ENVIRONMENT};
    SCmdPutDword(bPacket, 1, static_cast<uint32_t>(nCycle));
    SCmdPutDword(bPacket, 5, static_cast<uint32_t>(nTime));
    SCmdPutByte(bPacket, 9, bSpecial ? 1 : 0);
    SCmdSendEnvironment(ptClient, bPacket);
}

void LevelSendActInit(SGAMEDATA* ptGame, SCLIENT* ptClient)
{
    const uint8_t bAct = ClientGetAct(ptClient);
    // May create the act, so the start level and day-time state sent below always have a record to
    // come from.
    SACT* ptAct = LevelGetAct(ptGame, bAct);
    SCmdSendActInit(ptClient, bAct, ptGame->dwInitSeed, static_cast<uint16_t>(DungeonGetActStartLevel(ptAct)),
                    ptGame->dwObjectSeed);
    LevelSendEnvironment(ptClient, ptAct);
}

void LevelAddRoomToClient(SGAMEDATA* ptGame, HROOM hRoom, SCLIENT* ptClient)
{
    sAssertRoom(hRoom, __LINE__);
    // The room is announced before its units, so that the client knows the room when they arrive.
    sSendRoom(ptClient, hRoom, true);
    DungeonAddRoomClient(hRoom, ptClient);
    // The client has just been added, so a count of 1 means that nobody was viewing the room
    // before. Its monsters had their events cancelled when the last viewer left and need their AI
    // event again.
    if (hRoom->nNumClients <= 1)
    {
        for (HUNIT hUnit = hRoom->ptUnitFirst; hUnit != nullptr; hUnit = hUnit->ptRoomNext)
        {
            if (UnitGetType(hUnit) == UNIT_MONSTER)
            {
                MonsterRestartAiEvent(ptGame, hUnit);
            }
        }
    }
    HUNIT hPlayer = ClientGetPlayerUnit(ptClient, 0);
    for (HUNIT hUnit = hRoom->ptUnitFirst; hUnit != nullptr; hUnit = hUnit->ptRoomNext)
    {
        // The client's own player is left out. If the client has no player unit, the comparison
        // excludes nothing and every unit is sent.
        if (hUnit != hPlayer)
        {
            SUnitMsgSendUnit(ptGame, hUnit, ptClient);
        }
    }
}

// Mirrors LevelAddRoomToClient in reverse: the units are removed first, then the client leaves the
// list, and the unload message goes last.
void LevelRemoveRoomFromClient(SGAMEDATA* ptGame, HROOM hRoom, SCLIENT* ptClient)
{
    sAssertRoom(hRoom, __LINE__);
    for (HUNIT hUnit = hRoom->ptUnitFirst; hUnit != nullptr; hUnit = hUnit->ptRoomNext)
    {
        SUnitMsgSendRemove(hUnit, ptClient);
    }
    DungeonRemoveRoomClient(hRoom, ptClient);
    // Tested after the client is off the list, so it is true just when the last viewer has gone.
    // LevelAddRoomToClient restarts the monsters when someone returns.
    if (hRoom->nNumClients == 0)
    {
        for (HUNIT hUnit = hRoom->ptUnitFirst; hUnit != nullptr; hUnit = hUnit->ptRoomNext)
        {
            if (UnitGetType(hUnit) == UNIT_MONSTER)
            {
                MonsterCancelEvents(ptGame, hUnit);
            }
        }
    }
    sSendRoom(ptClient, hRoom, false);
}

// Changes only the client lists: unlike LevelRemoveRoomFromClient it sends the client nothing and
// leaves monster events alone, even when a list becomes empty.
void LevelRemoveClientFromRooms(HROOM hRoom, SCLIENT* ptClient)
{
    sAssertRoom(hRoom, __LINE__);
    // Only the rooms whose list holds the client: taking a client off a list
    // without it is fatal for the room code.
    sForEachNearRoom(hRoom,
                     [&](HROOM hNear)
                     {
                         if (hNear != nullptr && sRoomHasClient(hNear, ptClient))
                         {
                             DungeonRemoveRoomClient(hNear, ptClient);
                         }
                     });
}

// The events stay on the rooms after sending, because other clients near the same rooms need them
// too; LevelFreeRoomEvents drops them at the end of the frame.
void LevelSendRoomEvents(HROOM hRoom, SCLIENT* ptClient)
{
    sAssertRoom(hRoom, __LINE__);
    HUNIT hPlayer = ClientGetPlayerUnit(ptClient, 0);
    PALU_ASSERT_TEXT(hPlayer != nullptr, "hUnit");
    sForEachNearRoom(hRoom,
                     [&](HROOM hNear)
                     {
                         for (SROOMEVENT* ptEvent = DungeonGetRoomEvents(hNear); ptEvent != nullptr;
                              ptEvent = ptEvent->ptNext)
                         {
                             // The event's unit may be freed by now: only its
                             // recorded type and id are read.
                             const bool bOwnPlayer = ptEvent->nUnitType == UnitGetType(hPlayer) &&
                                                     ptEvent->dwUnitId == UnitGetId(hPlayer);
                             // The unit pointer is only tested for null, never followed. Events
                             // about the client's own player are skipped, so a client is not told
                             // to remove itself.
                             if (ptEvent->hUnit != nullptr && !bOwnPlayer)
                             {
                                 SCmdSendRemoveUnit(ptClient, ptEvent->nUnitType, ptEvent->dwUnitId);
                             }
                         }
                     });
}

void LevelSendChangedUnits(SGAMEDATA* ptGame, HROOM hRoom, SCLIENT* ptClient)
{
    // Reads the slot directly instead of calling LevelGetAct, so a refresh never creates an act.
    // The act's flag spares the walk over the near rooms when nothing changed.
    SACT* ptAct = ptGame->ptAct[ClientGetAct(ptClient)];
    if (ptAct == nullptr || !ptAct->bChangedUnits)
    {
        return;
    }
    HUNIT hPlayer = ClientGetPlayerUnit(ptClient, 0);
    sForEachNearRoom(hRoom,
                     [&](HROOM hNear)
                     {
                         sAssertRoom(hNear, __LINE__);
                         for (HUNIT hUnit = *DungeonGetRoomChangedList(hNear, 0); hUnit != nullptr;
                              hUnit = hUnit->ptChangedNext)
                         {
                             sSendChangedUnit(ptGame, hUnit, ptClient, hPlayer);
                         }
                     });
}

// The bRoomEvents flag of each act saves walking all its rooms in frames without events. It is
// cleared only after every room's events are freed.
void LevelFreeRoomEvents(SGAMEDATA* ptGame)
{
    for (SACT* ptAct : ptGame->ptAct)
    {
        if (ptAct == nullptr || !ptAct->bRoomEvents)
        {
            continue;
        }
        for (HROOM hRoom = ptAct->ptRoomFirst; hRoom != nullptr; hRoom = hRoom->ptNextRoom)
        {
            DungeonFreeRoomEvents(hRoom);
        }
        ptAct->bRoomEvents = 0;
    }
}

void LevelProcessChangedUnits(SGAMEDATA* ptGame)
{
    for (SACT* ptAct : ptGame->ptAct)
    {
        if (ptAct == nullptr || !ptAct->bChangedUnits)
        {
            continue;
        }
        // Only the rooms whose lists took a unit; the list is taken first, so
        // that a room marked meanwhile goes on a fresh one.
        HROOM hRoom = ptAct->ptChangedRoomFirst;
        ptAct->ptChangedRoomFirst = nullptr;
        while (hRoom != nullptr)
        {
            // Read before the link is cleared on the next line, or the walk would lose the rest of
            // the list.
            const HROOM hNext = hRoom->ptNextChangedRoom;
            hRoom->ptNextChangedRoom = nullptr;
            // With the link and this mark reset, the room can be put on the act's list again.
            hRoom->bOnChangedRooms = 0;
            for (HUNIT hUnit = hRoom->ptChangedUnitFirst; hUnit != nullptr; hUnit = hUnit->ptChangedNext)
            {
                SUnitClearChanges(ptGame, hUnit);
            }
            // The loop above follows ptChangedNext, so the room's list is taken apart only once
            // each unit has been handled.
            UnitClearChangedList(hRoom);
            hRoom = hNext;
        }
        ptAct->bChangedUnits = 0;
    }
    // Outside the loop, so it runs each time, even when no act had changed units.
    ArenaClearScoreFlag(ptGame);
}

void LevelWarpPlayer(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nLevel, int32_t nTarget)
{
    SCLIENT* ptClient = SCmdGetPlayerClient(hPlayer);
    PALU_ASSERT_TEXT(ptClient != nullptr, "hClient");
    // The target level decides the act, and the act decides the route: the client's own act means
    // a plain move, any other a full act change.
    const int32_t nAct = DrlgGetActNum(static_cast<LEVELID>(nLevel));
    if (nAct == ClientGetAct(ptClient))
    {
        int32_t nX = 0;
        int32_t nY = 0;
        HROOM hRoom = DungeonFindSpawnLocation(ptGame->ptAct[nAct], static_cast<LEVELID>(nLevel), nTarget,
                                               &nX, &nY, UnitGetSizeX(hPlayer));
        // A refused warp leaves the player where he stands, in his room.
        if (hRoom == nullptr || !SUnitWarpUnit(ptGame, hPlayer, hRoom, nX, nY, 0, 1))
        {
            PaluWriteLog("player %u: no arrival at entry %d of level %d, the warp is refused",
                         UnitGetId(hPlayer), nTarget, nLevel);
        }
        return;
    }
    const HROOM hRoom = UnitGetRoom(hPlayer);
    // The level being left has to be read before LevelChangeAct moves the player. A player without
    // a room reports level 0.
    ProxyPlayerChangedLevel(
        ptGame, hPlayer, hRoom != nullptr ? static_cast<int32_t>(DungeonGetRoomLevelId(hRoom)) : 0, nLevel);
    LevelChangeAct(ptGame, ptClient, nLevel, nTarget);
}

void LevelChangeAct(SGAMEDATA* ptGame, SCLIENT* ptClient, int32_t nLevel, int32_t nTarget)
{
    // With this arena flag set players keep their act, so the request ends before anything is
    // changed or sent.
    if (ArenaTestFlag2(ptGame))
    {
        return;
    }
    const int32_t nNewAct = DrlgGetActNum(static_cast<LEVELID>(nLevel));
    // A change to the act the client is already in is fatal; LevelWarpPlayer handles that case
    // itself and never passes it on.
    PALU_ASSERT_TEXT(nNewAct != ClientGetAct(ptClient), "bNewAct != ptClient->bAct");
    const auto bNewAct = static_cast<uint8_t>(nNewAct);
    // The town level can be used directly, since the arena case that sActStartLevel allows for has
    // already returned.
    SACT* ptNewAct = sCreateAct(ptGame, bNewAct, DungeonGetActTownLevel(bNewAct));
    ClientSetState(ptClient, CLIENTSTATE_ACTCHANGE);
    HUNIT hUnit = ClientGetPlayerUnit(ptClient, 0);
    PALU_ASSERT_TEXT(hUnit != nullptr, "hUnit");
    // The arrival spot is found before anything of the player is taken away,
    // so that a failed search leaves the player as it was.
    SCOLLISIONPOINT tPoint = {};
    HROOM hNewRoom = sFindArrival(ptNewAct, hUnit, nLevel, nTarget, &tPoint);
    if (hNewRoom == nullptr)
    {
        PaluWriteLog("player %u: no arrival at entry %d of level %d, the act change is refused",
                     UnitGetId(hUnit), nTarget, nLevel);
        return;
    }
    // A talk, trade or object in use stays behind: the partner is in the old
    // act, and a player left marked busy could never interact again.
    int32_t eInteractType = 0;
    uint32_t dwInteractId = 0;
    if (SUnitGetInteract(hUnit, &eInteractType, &dwInteractId) != 0)
    {
        PlayerEndInteraction(ptGame, hUnit);
        SUnitClearInteract(hUnit);
    }
    // Without the expansion the pets are removed here, before the player leaves; otherwise they
    // are brought to the arrival point by the last call of this function.
    if (!ptGame->dwExpansion)
    {
        PlayerPetsRemoveAll(ptGame, hUnit);
    }
    SkillsRemoveDisguiseStates(hUnit);

    // Must be read before the placement below clears the player's room, as the room update still
    // needs to know which room was left.
    const HROOM hOldRoom = UnitGetRoom(hUnit);
    // A null room takes the player out of the old act's rooms. The placement is itself the
    // asserted expression, so this line does part of the move and is not just a check.
    PALU_ASSERT_TEXT(PathPlaceUnit(hUnit->hPath, hUnit, nullptr, 0, 0), "fRet");
    SUnitUpdateRoomClients(ptGame, hUnit, hOldRoom);
    PALU_ASSERT_TEXT(PathPlaceUnit(hUnit->hPath, hUnit, hNewRoom, tPoint.nX, tPoint.nY), "fRet");
    // The client has no room while its act is switched, so it never holds a room of one act
    // together with the number of another. The new room is set only after the act init and
    // environment messages.
    ClientSetRoom(ptClient, nullptr);
    SCmdSendSysByte(ptClient, SYSBYTE_GAME_END);
    // The act is held by the client, as a number in the unit and as a pointer in the unit; all
    // three have to change together.
    ClientSetAct(ptClient, bNewAct);
    hUnit->bActNum = bNewAct;
    hUnit->ptAct = ptNewAct;
    SCmdSendActInit(ptClient, bNewAct, ptGame->dwInitSeed,
                    static_cast<uint16_t>(DungeonGetActStartLevel(ptNewAct)), ptGame->dwObjectSeed);
    LevelSendEnvironment(ptClient, ptNewAct);
    ClientSetRoom(ptClient, hNewRoom);
    UnitMarkChanged(hUnit);
    hUnit->dwFlags2 |= UNITFLAG2_ACTCHANGED;
    // The second room update has no old room to pass, since the departure was already handled
    // above while the player was in no room.
    SUnitUpdateRoomClients(ptGame, hUnit, nullptr);
    UnitMarkChanged(hUnit);
    // Needs the player already placed, because the pets are sent to the same arrival point in the
    // new act.
    PlayerPetsFollowOwner(ptGame, hUnit, tPoint.nX, tPoint.nY);
}

// Works through the units type by type; the act records in ptGame->ptAct are not freed by this
// function.
void LevelFreeUnits(SGAMEDATA* ptGame)
{
    MonsterFreeAll(ptGame);
    ObjectFreeAll(ptGame);
    PlayerFreeAll(ptGame);
    ITEMSFreeAll(ptGame);
    MissileFreeAll(ptGame);
    SUnitFreeAllWarpTiles(ptGame);
}
