// Movement of path units and what clients see of it: a unit that changed
// rooms is described to the clients that now see it and removed from those
// that no longer do; steps along a path, warps to a free spot, the passage of
// a player through a warp tile, and the linking of two portals.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/LevelPresets.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/UnitObject.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Frame.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitMsg.h"

namespace
{

// The scale of one movement event of a step.
constexpr int32_t sgcStepScale = 0x400;
// The mode code the client is told when a player walks out of a warp.
constexpr uint8_t sgcWarpWalkMessage = 1;
// Levels whose entry a quest may close.
constexpr std::array<int32_t, 5> sgcQuestGatedLevels = {LEVEL_CROWNLESS_CRYPT_5, LEVEL_RUST_POOLS,
                                                        LEVEL_SUMMIT_PATH, LEVEL_RIMESTONE_CELLAR,
                                                        LEVEL_SHROUDED_HALL};

// The room's clients: count and array (an empty list for no room).
struct SCLIENTLIST
{
    SCLIENT* const* phClients;
    int32_t nCount;
};

SCLIENTLIST sRoomClients(HROOM hRoom, const char* szCheck)
{
    if (hRoom == nullptr)
    {
        return {nullptr, 0};
    }
    const SCLIENTLIST tList{hRoom->phClients, hRoom->nNumClients};
    PALU_ASSERT_TEXT(tList.nCount <= 0 || tList.phClients != nullptr, szCheck);
    return tList;
}

// The previous room of a path while it is still an active room of the act of
// the unit's level; forgotten otherwise.
HROOM sKeptPrevRoom(SGAMEDATA* ptGame, HUNIT hUnit, HROOM hRoom)
{
    HPATH hPath = hUnit->hPath;
    if (UnitIsStaticType(UnitGetType(hUnit)) || hPath == nullptr)
    {
        return nullptr;
    }
    const HROOM hPrev = PathGetPrevRoom(hPath);
    const int32_t nAct = hRoom != nullptr ? DrlgGetActNum(DungeonGetRoomLevelId(hRoom)) : -1;
    SACT* ptAct = nAct >= 0 && nAct < SRV_NUM_ACTS ? ptGame->ptAct[nAct] : nullptr;
    if (hPrev != nullptr && ptAct != nullptr)
    {
        for (HROOM hActive = DungeonGetFirstRoom(ptAct); hActive != nullptr; hActive = hActive->ptNextRoom)
        {
            if (hActive == hPrev)
            {
                return hPrev;
            }
        }
    }
    PathClearPrevRoom(hPath);
    return nullptr;
}

// The room of the unit or one of its near rooms whose game rectangle holds
// the point.
HROOM sRoomAtPoint(HUNIT hUnit, int32_t nX, int32_t nY)
{
    const HROOM hRoom = UnitGetRoom(hUnit);
    if (hRoom == nullptr)
    {
        return nullptr;
    }
    if (DungeonTestCoordsContain(&hRoom->tCoords, nX, nY))
    {
        return hRoom;
    }
    HROOM* phNear = nullptr;
    int32_t nNear = 0;
    DungeonGetNearRooms(hRoom, &phNear, &nNear);
    for (int32_t nIndex = 0; nIndex < nNear; ++nIndex)
    {
        if (phNear[nIndex] != nullptr && DungeonTestCoordsContain(&phNear[nIndex]->tCoords, nX, nY))
        {
            return phNear[nIndex];
        }
    }
    return nullptr;
}

// The first warp of a player clears his pending target 50 frames later; the
// events of the later warps go with it.
void sSUnitWarpSettledCb(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, int32_t, int32_t)
{
    if (hUnit == nullptr || UnitGetType(hUnit) != UNIT_PLAYER)
    {
        return;
    }
    SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hUnit);
    if (ptInfo == nullptr)
    {
        return;
    }
    ptInfo->bWarpPending = 0;
    ptInfo->tPendingWarp = {};
    EventRemoveUnitEventsByCallback(ptGame, hUnit, UNIT_EVENT_WARP_SETTLED, &sSUnitWarpSettledCb);
}

void sRecordPlayerWarp(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nX, int32_t nY)
{
    SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
    if (ptInfo != nullptr)
    {
        ptInfo->tPendingWarp = {nX, nY};
        ptInfo->bWarpPending = 1;
        ptInfo->dwLastWarpTick = GetTickCount();
        ptInfo->tWarpRing[ptInfo->bWarpRingIndex % PLAYER_WARP_RING_SIZE] = {nX, nY};
        ptInfo->bWarpRingIndex = static_cast<uint8_t>((ptInfo->bWarpRingIndex + 1) % PLAYER_WARP_RING_SIZE);
    }
    EventAddUnitEventEx(ptGame, hPlayer, UNIT_EVENT_WARP_SETTLED,
                        static_cast<int32_t>(ptGame->dwFrame) + UNIT_WARP_SETTLE_FRAMES, &sSUnitWarpSettledCb,
                        0, 0);
    PlayerPetsFollowOwner(ptGame, hPlayer, nX, nY);
}

SCOORDS sRoomCoords(HROOM hRoom)
{
    SCOORDS tCoords{};
    DungeonGetRoomCoords(hRoom, &tCoords);
    return tCoords;
}

// A portal's data takes its partner's position and the tile origin of the
// partner's room.
void sLinkPortal(HUNIT hPortal, HUNIT hPartner)
{
    SOBJECTUNITDATA* ptData = hPortal->uTypeData.ptObjectData;
    if (ptData == nullptr)
    {
        return;
    }
    ptData->nPartnerX = UnitGetPosX(hPartner);
    ptData->nPartnerY = UnitGetPosY(hPartner);
    if (const HROOM hRoom = UnitGetRoom(hPartner))
    {
        const SCOORDS tCoords = sRoomCoords(hRoom);
        ptData->nTileX = tCoords.nTileX;
        ptData->nTileY = tCoords.nTileY;
    }
}

// Whether a path can stand on the point: it keeps positions in 16 bits.
bool sPathCanHold(const SCOLLISIONPOINT& rtPoint)
{
    constexpr int32_t nLimit = std::numeric_limits<uint16_t>::max();
    return rtPoint.nX >= 0 && rtPoint.nY >= 0 && rtPoint.nX <= nLimit && rtPoint.nY <= nLimit;
}

} // namespace

void SUnitUpdateRoomClients(SGAMEDATA* ptGame, HUNIT hUnit, HROOM hRoomPrev)
{
    if (!UnitGetStaticFlag(hUnit))
    {
        return;
    }
    const HROOM hRoom = UnitGetRoom(hUnit);
    const HROOM hPrev = hRoomPrev != nullptr ? hRoomPrev : sKeptPrevRoom(ptGame, hUnit, hRoom);
    if (hPrev == hRoom)
    {
        return;
    }
    if (UnitGetType(hUnit) == UNIT_MONSTER && hUnit->uTypeData.ptMonsterData != nullptr)
    {
        hUnit->uTypeData.ptMonsterData->nSpawnRegionId = 0;
    }
    // Both lists are sorted by client id: one merge finds who sees only the
    // new room, only the old one, or both.
    const SCLIENTLIST tCurr = sRoomClients(hRoom, "phClientsCurr");
    const SCLIENTLIST tPrev = sRoomClients(hPrev, "phClientsPrev");
    const auto tBefore = [](const SCLIENT* ptFirst, const SCLIENT* ptSecond)
    { return ptFirst->dwClientId < ptSecond->dwClientId; };
    int32_t nCurr = 0;
    int32_t nPrev = 0;
    while (nCurr < tCurr.nCount || nPrev < tPrev.nCount)
    {
        SCLIENT* ptCurr = nCurr < tCurr.nCount ? tCurr.phClients[nCurr] : nullptr;
        SCLIENT* ptPrev = nPrev < tPrev.nCount ? tPrev.phClients[nPrev] : nullptr;
        if (ptPrev == nullptr || (ptCurr != nullptr && tBefore(ptCurr, ptPrev)))
        {
            if (ClientGetPlayerUnit(ptCurr, 0) != hUnit)
            {
                SUnitMsgSendUnit(ptGame, hUnit, ptCurr);
            }
            ++nCurr;
        }
        else if (ptCurr == nullptr || tBefore(ptPrev, ptCurr))
        {
            if (ClientGetPlayerUnit(ptPrev, 0) != hUnit)
            {
                SUnitMsgSendRemove(hUnit, ptPrev);
            }
            ++nPrev;
        }
        else
        {
            ++nCurr;
            ++nPrev;
        }
    }
    UnitSetStaticFlag(hUnit, 0);
}

int32_t SUnitStepUnit(SGAMEDATA* ptGame, HUNIT hUnit)
{
    PALU_ASSERT(ptGame);
    SUnitUpdatePathTarget(ptGame, hUnit);
    const BOOL bStepped = PathStepUnit(hUnit, sgcStepScale);
    if (UnitGetStaticFlag(hUnit))
    {
        SUnitUpdateRoomClients(ptGame, hUnit, nullptr);
    }
    return bStepped ? 1 : 2;
}

void SUnitUpdatePathTarget(SGAMEDATA* ptGame, HUNIT hUnit)
{
    PALU_ASSERT(hUnit);
    PALU_ASSERT(ptGame);
    HPATH hPath = hUnit->hPath;
    PALU_ASSERT(hPath);
    const HUNIT hTarget = PathGetTargetUnit(hPath);
    if (hTarget == nullptr)
    {
        return;
    }
    int32_t eType = 0;
    uint32_t dwUnitId = 0;
    PathGetTargetTypeAndId(hPath, &eType, &dwUnitId);
    const HUNIT hFound = SUnitFindUnit(ptGame, eType, dwUnitId);
    if (hFound != hTarget)
    {
        PathSetTargetUnit(hPath, nullptr);
    }
    // An item taken up (equipped or in a belt) is no longer on the ground to walk to.
    if (hFound != nullptr && UnitGetType(hFound) == UNIT_ITEM &&
        (UnitGetMode(hFound) == ITEM_MODE_INVBODY || UnitGetMode(hFound) == ITEM_MODE_BELT))
    {
        PathSetTargetUnit(hPath, nullptr);
    }
}

HUNIT SUnitGetPathTarget(SGAMEDATA* ptGame, HUNIT hUnit)
{
    SUnitUpdatePathTarget(ptGame, hUnit);
    const HUNIT hTarget = PathGetTargetUnit(hUnit->hPath);
    return hTarget != hUnit ? hTarget : nullptr;
}

BOOL SUnitWarpUnit(SGAMEDATA* ptGame, HUNIT hUnit, HROOM hRoom, int32_t nX, int32_t nY, BOOL bExactSpot,
                   BOOL bMark)
{
    PALU_ASSERT(hUnit);
    PALU_ASSERT_TEXT(!UnitIsStaticType(UnitGetType(hUnit)) && hUnit->hPath != nullptr, "hPath");
    SkillsEndMovement(ptGame, hUnit);
    if (hRoom == nullptr)
    {
        hRoom = sRoomAtPoint(hUnit, nX, nY);
        if (hRoom == nullptr)
        {
            return 0;
        }
    }
    SCOLLISIONPOINT tPoint{nX, nY};
    if (!bExactSpot)
    {
        hRoom = CollisionGetFreeCoordinate(hRoom, &tPoint, UnitGetSizeX(hUnit), UNIT_WARP_BLOCK_MASK, 0);
        if (hRoom == nullptr)
        {
            return 0;
        }
    }
    // A path keeps its position in 16 bits: a room lying outside them (at
    // negative coordinates) would take the unit out of its room into none.
    if (!sPathCanHold(tPoint))
    {
        return 0;
    }
    if (!PathPlaceUnit(hUnit->hPath, hUnit, hRoom, tPoint.nX, tPoint.nY))
    {
        return 0;
    }
    const bool bPlayer = UnitGetType(hUnit) == UNIT_PLAYER;
    if (bPlayer)
    {
        if (SCLIENT* ptClient = UnitGetClient(hUnit, __FILE__, __LINE__))
        {
            const SCOORDS tCoords = sRoomCoords(hRoom);
            SCmdSendLoadRoom(ptClient, tCoords.nTileX, tCoords.nTileY,
                             static_cast<int32_t>(DungeonGetRoomLevelId(hRoom)));
        }
    }
    UnitMarkChanged(hUnit);
    hUnit->dwFlags2 |= bMark ? UNITFLAG2_WARPMARK : UNITFLAG2_WARPED;
    SUnitUpdateRoomClients(ptGame, hUnit, nullptr);
    if (bPlayer)
    {
        sRecordPlayerWarp(ptGame, hUnit, tPoint.nX, tPoint.nY);
    }
    return 1;
}

void SUnitUseWarpTile(SGAMEDATA* ptGame, HUNIT hTarget, HUNIT hWarpTile)
{
    PALU_ASSERT(ptGame);
    PALU_ASSERT(hTarget);
    const HROOM hTileRoom = hWarpTile != nullptr ? UnitGetRoom(hWarpTile) : nullptr;
    if (hTileRoom == nullptr)
    {
        return;
    }
    const SWARPDEF* ptWarpDef = nullptr;
    const HUNIT hDest = DungeonGetWarpDestTile(hTileRoom, UnitGetClass(hWarpTile), &ptWarpDef);
    if (hDest == nullptr)
    {
        return;
    }
    SCOLLISIONPOINT tPoint{UnitGetPosX(hDest), UnitGetPosY(hDest)};
    HROOM hRoom = UnitGetRoom(hDest);
    PALU_ASSERT_TEXT(UnitGetType(hTarget) == UNIT_PLAYER, "UnitGetType( hTarget ) == UNIT_PLAYER");
    hRoom = CollisionGetFreeCoordinate(hRoom, &tPoint, UnitGetSizeX(hTarget), UNIT_WARP_BLOCK_MASK, 1);
    if (hRoom == nullptr)
    {
        return;
    }
    const auto nToLevel = static_cast<int32_t>(DungeonGetRoomLevelId(hRoom));
    if (std::find(sgcQuestGatedLevels.begin(), sgcQuestGatedLevels.end(), nToLevel) !=
        sgcQuestGatedLevels.end())
    {
        const auto nFromLevel = static_cast<int32_t>(DungeonGetRoomLevelId(hTileRoom));
        if (QUESTSIsLevelEntryBlocked(ptGame, hTarget, nFromLevel, nToLevel))
        {
            return;
        }
    }
    if (!SUnitWarpUnit(ptGame, hTarget, hRoom, tPoint.nX, tPoint.nY, 0, 0))
    {
        return;
    }
    // The player walks out of the arrival by the warp's exit offsets.
    const int32_t nWalkX = UnitGetPosX(hTarget) + (ptWarpDef != nullptr ? ptWarpDef->nExitWalkX : 0);
    const int32_t nWalkY = UnitGetPosY(hTarget) + (ptWarpDef != nullptr ? ptWarpDef->nExitWalkY : 0);
    StartModeXY(ptGame, hTarget, nullptr, PMODE_WALK, nWalkX, nWalkY, 0);
    if (SCLIENT* ptClient = UnitGetClient(hTarget, __FILE__, __LINE__))
    {
        SCmdSendUnitModeAt(ptClient, UnitGetType(hTarget), UnitGetId(hTarget), sgcWarpWalkMessage, nWalkX,
                           nWalkY, 0, static_cast<uint8_t>(UnitGetLifePercent(hTarget)));
    }
}

void SUnitLinkUnitPair(HUNIT ptFirst, HUNIT ptSecond)
{
    PALU_ASSERT(ptFirst);
    PALU_ASSERT(ptSecond);
    sLinkPortal(ptFirst, ptSecond);
    sLinkPortal(ptSecond, ptFirst);
}

HUNIT SUnitGetPortalPartner(SGAMEDATA* ptGame, HUNIT hPortal)
{
    const SUNIT* ptPortal = hPortal;
    PALU_ASSERT(ptPortal);
    PALU_ASSERT(ptGame);
    const SOBJECTUNITDATA* ptData =
        UnitGetType(hPortal) == UNIT_OBJECT ? hPortal->uTypeData.ptObjectData : nullptr;
    // A portal that leads nowhere yet has no room to build.
    if (ptData != nullptr && ptData->eDestLevel != LEVEL_ID_NONE)
    {
        const int32_t nAct = DrlgGetActNum(static_cast<LEVELID>(ptData->eDestLevel));
        SACT* ptAct = nAct >= 0 && nAct < SRV_NUM_ACTS ? ptGame->ptAct[nAct] : nullptr;
        if (ptAct != nullptr && DungeonFindRoomAtTileInAct(ptAct, ptData->nTileX, ptData->nTileY) == nullptr)
        {
            if (const HROOM hRoom = DungeonGetRoomAtTile(ptAct, ptData->nTileX, ptData->nTileY))
            {
                SrvActivateRoom(ptGame, hRoom);
            }
        }
    }
    return SUnitGetOwner(ptGame, hPortal);
}
