// Client commands that move the player or use its left or right skill, the
// run toggles and the client's report of where its player stands. The client
// moves its player ahead of the server; the server keeps the authority: it
// checks that the point or unit a command names is plausible before a mode
// starts, and corrects the client when the two drift apart.
#include <cstdlib>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/SKILLS/SkillsUse.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/GAME/SCmdWire.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/MISSILES/MissileServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/PLAYER/PlrMsgInternal.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/Palu/Palu.h"

namespace
{

constexpr int32_t sgcMsgDone = 0;
constexpr int32_t sgcMsgIgnored = 1;
constexpr int32_t sgcMsgRefused = 2;
constexpr int32_t sgcMsgMalformed = 3;

// Message fields: a point (x, y of 16 bits) or a unit (type, id of 32
// bits) after the command byte; the sizes are the chart's.
constexpr int32_t sgcFieldX = 1;
constexpr int32_t sgcFieldY = 3;
constexpr int32_t sgcFieldType = 1;
constexpr int32_t sgcFieldId = 5;

// A point or unit named by the client counts as near inside this box.
constexpr int32_t sgcReachBox = 50;
// Frames after the last accepted position in which a far point is only ignored.
constexpr uint32_t sgcCorrectionGraceFrames = 25;

constexpr int32_t sgcLastUnitType = UNIT_TILE;

// Range types of a skill that walk toward a target first.
constexpr int32_t sgcRangeMelee = 1;
constexpr int32_t sgcRangeApproach = 4;

// The system message of a refused skill: event 14, the refusal in byte 2.
constexpr int32_t sgcSystemMessageSize = 40;
constexpr uint8_t sgcSkillRefusedEvent = 14;

// The client's report of its position: nearer than this is ignored, between
// the teleport bounds a short teleport is tried, else the player walks.
constexpr int32_t sgcReportIgnoreDistance = 5;
constexpr int32_t sgcTeleportMinDistance = 15;
constexpr int32_t sgcTeleportMaxDistance = 45;
// The way test of a short teleport.
constexpr uint32_t sgcTeleportBlockMask = 0x409;
constexpr int32_t sgcTeleportMaxPathDistance = 77;
// Delays after a short teleport; with every recent-warp slot in use a game
// of type 0 draws a longer one.
constexpr int32_t sgcTeleportDelay = 125;
constexpr uint8_t sgcGameTypeTeleportLimited = 0;
constexpr int32_t sgcTimedStatList = 2;
constexpr int32_t sgcEventExpireStatLists = 12;

struct STELEPORTDELAY
{
    int32_t nPercent;
    int32_t nFrames;
};
constexpr STELEPORTDELAY sgcnTeleportDelayChart[] = {{50, 1500}, {25, 3000}, {25, 4500}};

SCLIENT* sClientOf(HUNIT hPlayer)
{
    return UnitGetClient(hPlayer, __FILE__, __LINE__);
}

// A player standing in no room (taken out of the map for a moment) has no
// place to move or aim from.
bool sStandsInRoom(HUNIT hPlayer)
{
    return hPlayer != nullptr && UnitGetRoom(hPlayer) != nullptr;
}

// On 0 the outputs hold the point the client names; a point far from the
// server's position is ignored, and once the last accepted one is old the
// client is told where its player stands.
int32_t sPlayerMsgCheckPosition(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize,
                                int32_t* pnX, int32_t* pnY)
{
    *pnX = 0;
    *pnY = 0;
    if (!PlrMsgMessageSizeFits(pbMessage, nSize))
    {
        return sgcMsgMalformed;
    }
    SPLAYERINFO* ptInfo = hPlayer != nullptr ? UnitGetPlayerInfo(hPlayer) : nullptr;
    if (ptInfo == nullptr || !sStandsInRoom(hPlayer))
    {
        return sgcMsgRefused;
    }
    const int32_t nX = SCmdGetWord(pbMessage, sgcFieldX);
    const int32_t nY = SCmdGetWord(pbMessage, sgcFieldY);
    const int32_t nPosX = UnitGetPosX(hPlayer);
    const int32_t nPosY = UnitGetPosY(hPlayer);
    if (std::abs(nX - nPosX) <= sgcReachBox && std::abs(nY - nPosY) <= sgcReachBox)
    {
        ptInfo->dwLastPositionFrame = ptGame->dwFrame;
        *pnX = nX;
        *pnY = nY;
        return sgcMsgDone;
    }
    if (ptGame->dwFrame - ptInfo->dwLastPositionFrame <= sgcCorrectionGraceFrames)
    {
        return sgcMsgIgnored;
    }
    // The accepted frame stays, so every later far point is corrected too.
    if (SCLIENT* ptClient = sClientOf(hPlayer))
    {
        SCmdSendUnitPosition(ptClient, UnitGetType(hPlayer), UnitGetId(hPlayer), nPosX, nPosY, 1);
    }
    return sgcMsgIgnored;
}

// 0 when the unit the message names may be acted on. Held items of the
// player are always near; any other unit must stand in a room of the
// player's act and inside the reach box. A unit without a room (an item
// another unit holds) has no act and is ignored.
int32_t sPlayerMsgCheckTarget(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize,
                              int32_t* peType, uint32_t* pdwId)
{
    if (!PlrMsgMessageSizeFits(pbMessage, nSize))
    {
        return sgcMsgMalformed;
    }
    const uint32_t dwType = SCmdGetDword(pbMessage, sgcFieldType);
    const uint32_t dwId = SCmdGetDword(pbMessage, sgcFieldId);
    if (dwType > static_cast<uint32_t>(sgcLastUnitType) || !sStandsInRoom(hPlayer))
    {
        return sgcMsgRefused;
    }
    HUNIT hTarget = SUnitFindUnit(ptGame, static_cast<int32_t>(dwType), dwId);
    if (hTarget == nullptr)
    {
        return sgcMsgIgnored;
    }
    *peType = static_cast<int32_t>(dwType);
    *pdwId = dwId;
    if (UnitGetType(hTarget) == UNIT_ITEM && hPlayer->ptInventory != nullptr &&
        ITEMSIsInInventory(hPlayer, hTarget, nullptr))
    {
        return sgcMsgDone;
    }
    return PlayerMsgCheckReach(hPlayer, hTarget, sgcReachBox);
}

bool sIsSwingingWeapon(HUNIT hItem)
{
    return hItem != nullptr && ITEMSIsA(hItem, ITEMTYPE_WEAPON) != 0 &&
           ITEMSIsA(hItem, ITEMTYPE_THROWING_POTION) == 0 && ITEMSIsNotDisabled(hItem) != 0;
}

void sRaiseSkillCommandCount(HUNIT hPlayer)
{
    StatsSetUnitStat(hPlayer, STAT_COUNTER, StatsGetUnitBaseStat(hPlayer, STAT_COUNTER, 0) + 1, 0);
}

// The skill to use after the dual-wield swap and the fallback to the basic
// attack; *pnUse receives the use check of the skill returned, *pnUse of
// SKILLUSE_NOT_IN_GAME and null without a skills row.
HSKILL sPlayerMsgChooseSkill(HUNIT hPlayer, HSKILL hSkill, int32_t* pnUse)
{
    *pnUse = SKILLUSE_NOT_IN_GAME;
    if (UnitCanWieldTwoWeapons(hPlayer))
    {
        hSkill = sPlayerMsgSwapAttackSkill(hPlayer, hSkill);
    }
    if (hSkill == nullptr || SkillsGetData(hSkill) == nullptr)
    {
        return nullptr;
    }
    int32_t nUse = SkillsCheckUse(hPlayer, hSkill);
    const bool bMayAttackInstead =
        nUse == SKILLUSE_NO_MANA || nUse == SKILLUSE_NO_ITEM || nUse == SKILLUSE_RESTRICTED;
    if (bMayAttackInstead &&
        DataTablesTestSkillFlag(SkillsGetType(hSkill, __FILE__, __LINE__), SKILLFLAG_ATTACKNOMANA) != 0)
    {
        hSkill = SkillsGetSkillByIdAndOwner(hPlayer, SKILL_PLAIN_BLOW, SKILLS_OWN_SKILL);
        if (hSkill == nullptr || SkillsGetData(hSkill) == nullptr)
        {
            return nullptr;
        }
        nUse = SkillsCheckUse(hPlayer, hSkill);
    }
    *pnUse = nUse;
    return hSkill;
}

bool sMayUseSkill(HUNIT hPlayer)
{
    return sStandsInRoom(hPlayer) && UnitGetMode(hPlayer) != PMODE_DEATH &&
           UnitGetMode(hPlayer) != PMODE_DEAD;
}

HSKILL sSideSkill(HUNIT hPlayer, bool bLeft)
{
    if (hPlayer->ptSkillList == nullptr)
    {
        return nullptr;
    }
    return bLeft ? UnitGetLeftSkill(hPlayer) : UnitGetRightSkill(hPlayer);
}

int32_t sSkillAt(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize, bool bLeft)
{
    int32_t nX = 0;
    int32_t nY = 0;
    const int32_t nResult = sPlayerMsgCheckPosition(ptGame, hPlayer, pbMessage, nSize, &nX, &nY);
    if (nResult != sgcMsgDone)
    {
        return nResult;
    }
    HSKILL hSkill = sSideSkill(hPlayer, bLeft);
    if (hSkill == nullptr)
    {
        return sgcMsgMalformed;
    }
    sRaiseSkillCommandCount(hPlayer);
    // A refusal has told the client what it needs to know.
    PlayerMsgUseSkillAt(ptGame, hPlayer, hSkill, nX, nY);
    return sgcMsgDone;
}

int32_t sSkillOn(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize, bool bLeft,
                 BOOL bMayMove)
{
    int32_t eType = 0;
    uint32_t dwId = 0;
    const int32_t nResult = sPlayerMsgCheckTarget(ptGame, hPlayer, pbMessage, nSize, &eType, &dwId);
    if (nResult != sgcMsgDone)
    {
        return nResult;
    }
    HSKILL hSkill = sSideSkill(hPlayer, bLeft);
    if (hSkill == nullptr)
    {
        return sgcMsgMalformed;
    }
    sRaiseSkillCommandCount(hPlayer);
    PlayerMsgUseSkillOn(ptGame, hPlayer, hSkill, eType, dwId, bMayMove);
    return sgcMsgDone;
}

int32_t sMoveXY(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize, int32_t eMode)
{
    int32_t nX = 0;
    int32_t nY = 0;
    const int32_t nResult = sPlayerMsgCheckPosition(ptGame, hPlayer, pbMessage, nSize, &nX, &nY);
    if (nResult != sgcMsgDone)
    {
        return nResult;
    }
    StartModeXY(ptGame, hPlayer, nullptr, eMode, nX, nY, 0);
    return sgcMsgDone;
}

int32_t sMoveID(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize, int32_t eMode)
{
    int32_t eType = 0;
    uint32_t dwId = 0;
    const int32_t nResult = sPlayerMsgCheckTarget(ptGame, hPlayer, pbMessage, nSize, &eType, &dwId);
    if (nResult != sgcMsgDone)
    {
        return nResult;
    }
    StartModeID(ptGame, hPlayer, nullptr, eMode, eType, dwId, 0);
    return sgcMsgDone;
}

// Whether a path of the short teleport's kind leads from the player exactly
// to the point. The path's settings are put back whatever the answer.
bool sTeleportWayIsClear(HUNIT hPlayer, int32_t nX, int32_t nY)
{
    HPATH hPath = hPlayer->hPath;
    const uint32_t dwBlockMask = PathGetBlockingMask(hPath);
    const int32_t eType = PathGetType(hPath);
    const int32_t nDistMax = PathGetDistMax(hPath);
    HUNIT hTarget = PathGetTargetUnit(hPath);
    const int32_t nTargetX = PathGetTargetX(hPath);
    const int32_t nTargetY = PathGetTargetY(hPath);

    PathSetBlockingMask(hPath, sgcTeleportBlockMask);
    PathSetType(hPath, PATH_TYPE_WALL);
    PathSetDistMax(hPath, sgcTeleportMaxPathDistance);
    PathSetTargetPos(hPath, nX, nY);
    const int32_t nSteps = PathUpdate(hPath, hPlayer, 0);
    SPATHPOINT* ptSteps = nullptr;
    const int32_t nStored = PathGetSteps(hPath, &ptSteps);
    const bool bClear = nSteps > 0 && nStored > 0 && ptSteps != nullptr && ptSteps[nStored - 1].wX == nX &&
                        ptSteps[nStored - 1].wY == nY;

    PathSetBlockingMask(hPath, dwBlockMask);
    PathSetType(hPath, eType);
    PathSetDistMax(hPath, nDistMax);
    if (hTarget != nullptr)
    {
        PathSetTargetUnit(hPath, hTarget);
    }
    else
    {
        PathSetTargetPos(hPath, nTargetX, nTargetY);
    }
    return bClear;
}

// The frames the short teleport is blocked after a warp: longer, by a draw,
// for a player that warped in every recent-warp slot in a game of type 0.
int32_t sTeleportDelay(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    if (!ClientCountRecentActions(ptGame, hPlayer) || ptGame->bGameType != sgcGameTypeTeleportLimited)
    {
        return sgcTeleportDelay;
    }
    int32_t nDraw = static_cast<int32_t>(SeedRandomRange(&hPlayer->tSeed, 100));
    for (const STELEPORTDELAY& tRow : sgcnTeleportDelayChart)
    {
        if (nDraw < tRow.nPercent)
        {
            return tRow.nFrames;
        }
        nDraw -= tRow.nPercent;
    }
    return sgcTeleportDelay;
}

void sBlockShortTeleport(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nDelay)
{
    const int32_t nExpire = static_cast<int32_t>(ptGame->dwFrame) + nDelay;
    SSTATLIST* ptList =
        StatsAllocList(ptGame->hMemPool, sgcTimedStatList, nExpire, UnitGetType(hPlayer), UnitGetId(hPlayer));
    if (ptList == nullptr)
    {
        // Without the list nothing would ever end the state.
        return;
    }
    StatsSetState(hPlayer, STATE_WARPED, 1);
    StatsSetListState(ptList, STATE_WARPED);
    StatsSetListRemoveCallback(ptList, MissModeClearStateCallback);
    StatsAttachList(hPlayer, ptList, 1);
    EventAddUnitEvent(ptGame, hPlayer, sgcEventExpireStatLists, nExpire, 0, 0);
}

// TRUE when the player was moved to the point.
bool sTryShortTeleport(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nX, int32_t nY)
{
    HROOM hRoom = UnitGetRoom(hPlayer);
    if (hRoom == nullptr || StatsGetState(hPlayer, STATE_UNINTERRUPTABLE) != 0 ||
        StatsGetState(hPlayer, STATE_WARPED) != 0)
    {
        return false;
    }
    SCOORDS tCoords{};
    DungeonGetRoomCoords(hRoom, &tCoords);
    if (!DungeonTestCoordsContain(&tCoords, nX, nY) || !sTeleportWayIsClear(hPlayer, nX, nY) ||
        !SUnitWarpUnit(ptGame, hPlayer, hRoom, nX, nY, 0, 0))
    {
        return false;
    }
    ClientAddRecentAction(ptGame, hPlayer);
    sBlockShortTeleport(ptGame, hPlayer, sTeleportDelay(ptGame, hPlayer));
    return true;
}

} // namespace

HSKILL sPlayerMsgSwapAttackSkill(HUNIT hPlayer, HSKILL hSkill)
{
    if (hSkill == nullptr || SkillsGetType(hSkill, __FILE__, __LINE__) != SKILL_PLAIN_BLOW ||
        hPlayer->ptInventory == nullptr)
    {
        return hSkill;
    }
    if (!sIsSwingingWeapon(INVENTORYGetBodyItemByLocation(hPlayer->ptInventory, INVBODYLOC_RARM)) ||
        !sIsSwingingWeapon(INVENTORYGetBodyItemByLocation(hPlayer->ptInventory, INVBODYLOC_LARM)))
    {
        return hSkill;
    }
    if (SkillsGetValueB(hSkill) != 0)
    {
        SkillsSetValueB(hSkill, 0);
        return hSkill;
    }
    // A player without the other hand's attack (a save or the tables can
    // leave one so) keeps swinging the first hand.
    HSKILL hSwapSkill = SkillsGetSkillById(hPlayer, SKILL_OFFHAND_SWEEP);
    if (hSwapSkill == nullptr)
    {
        return hSkill;
    }
    SkillsSetValueB(hSkill, SKILL_OFFHAND_SWEEP);
    return hSwapSkill;
}

int32_t PlayerMsgUseSkillAt(SGAMEDATA* ptGame, HUNIT hPlayer, HSKILL hSkill, int32_t nX, int32_t nY)
{
    if (!sMayUseSkill(hPlayer))
    {
        return sgcMsgRefused;
    }
    int32_t nUse = SKILLUSE_NOT_IN_GAME;
    hSkill = sPlayerMsgChooseSkill(hPlayer, hSkill, &nUse);
    if (hSkill == nullptr)
    {
        return sgcMsgRefused;
    }
    const int32_t eMode = SkillsGetAnimMode(hPlayer, hSkill);
    if (eMode == 0)
    {
        return sgcMsgRefused;
    }
    if (nUse == SKILLUSE_OK)
    {
        StartModeXY(ptGame, hPlayer, hSkill, eMode, nX, nY, 0);
        return sgcMsgDone;
    }
    if (nUse == SKILLUSE_NO_MANA)
    {
        if (SCLIENT* ptClient = sClientOf(hPlayer))
        {
            uint8_t bMessage[sgcSystemMessageSize] = {};
            bMessage[0] = SCMD_SYSTEM_MESSAGE;
            bMessage[1] = sgcSkillRefusedEvent;
            bMessage[2] = static_cast<uint8_t>(nUse);
            SCmdSendSystemMessage(ptClient, bMessage);
        }
    }
    return sgcMsgRefused;
}

int32_t PlayerMsgUseSkillOn(SGAMEDATA* ptGame, HUNIT hPlayer, HSKILL hSkill, int32_t eType, uint32_t dwId,
                            BOOL bMayMove)
{
    if (!sMayUseSkill(hPlayer))
    {
        return sgcMsgRefused;
    }
    int32_t nUse = SKILLUSE_NOT_IN_GAME;
    hSkill = sPlayerMsgChooseSkill(hPlayer, hSkill, &nUse);
    if (hSkill == nullptr || nUse != SKILLUSE_OK)
    {
        return sgcMsgRefused;
    }
    const int32_t eMode = SkillsGetAnimMode(hPlayer, hSkill);
    if (eMode == 0)
    {
        return sgcMsgRefused;
    }
    const int32_t nSkillId = SkillsGetType(hSkill, __FILE__, __LINE__);
    if (DataTablesTestSkillFlag(nSkillId, SKILLFLAG_TARGETITEM) == 0 && eType != UNIT_PLAYER &&
        eType != UNIT_MONSTER && eType != UNIT_MISSILE)
    {
        return sgcMsgRefused;
    }
    HUNIT hTarget = SUnitFindUnit(ptGame, eType, dwId);
    if (hTarget != nullptr && StatsGetState(hTarget, STATE_MOUNTED) != 0)
    {
        if (HUNIT hOwner = SUnitGetOwner(ptGame, hTarget))
        {
            hTarget = hOwner;
            eType = UnitGetType(hOwner);
            dwId = UnitGetId(hOwner);
        }
    }
    if (bMayMove && hTarget != nullptr)
    {
        const int32_t eRange = SkillsGetRangeType(hPlayer, hSkill);
        const bool bApproach =
            eRange == sgcRangeApproach ||
            (eRange == sgcRangeMelee && !UnitIsInAttackRange(hPlayer, hTarget, UnitIsMoving(hTarget)));
        if (bApproach)
        {
            // The skill starts when the run ends (the pending interaction).
            StartModeID(ptGame, hPlayer, nullptr, PMODE_RUN, eType, dwId, 0);
            UnitSetPendingInteract(hPlayer, nSkillId, eType, dwId);
            return sgcMsgDone;
        }
    }
    StartModeID(ptGame, hPlayer, hSkill, eMode, eType, dwId, 0);
    return sgcMsgDone;
}

int32_t sWalkXY(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    return sMoveXY(ptGame, hPlayer, pbMessage, nSize, PMODE_WALK);
}

int32_t sWalkID(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    return sMoveID(ptGame, hPlayer, pbMessage, nSize, PMODE_WALK);
}

int32_t sRunXY(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    return sMoveXY(ptGame, hPlayer, pbMessage, nSize, PMODE_RUN);
}

int32_t sRunID(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    return sMoveID(ptGame, hPlayer, pbMessage, nSize, PMODE_RUN);
}

int32_t sLeftSkillXY(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    return sSkillAt(ptGame, hPlayer, pbMessage, nSize, true);
}

int32_t sLeftSkillID(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    return sSkillOn(ptGame, hPlayer, pbMessage, nSize, true, 1);
}

int32_t sLeftSkillIDNoMove(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    return sSkillOn(ptGame, hPlayer, pbMessage, nSize, true, 0);
}

int32_t sRightSkillXY(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    return sSkillAt(ptGame, hPlayer, pbMessage, nSize, false);
}

int32_t sRightSkillID(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    return sSkillOn(ptGame, hPlayer, pbMessage, nSize, false, 1);
}

int32_t sRightSkillIDNoMove(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    return sSkillOn(ptGame, hPlayer, pbMessage, nSize, false, 0);
}

int32_t sRunToggleOn(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    if (!PlrMsgMessageSizeFits(pbMessage, nSize))
    {
        return sgcMsgMalformed;
    }
    // The mode alone changes: the walk's path goes on at running speed.
    if (UnitGetMode(hPlayer) == PMODE_WALK && StatsGetUnitStat(hPlayer, STAT_STAMINA, 0) != 0)
    {
        SUnitSetMode(ptGame, hPlayer, PMODE_RUN);
    }
    return sgcMsgDone;
}

int32_t sRunToggleOff(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    if (!PlrMsgMessageSizeFits(pbMessage, nSize))
    {
        return sgcMsgMalformed;
    }
    if (UnitGetMode(hPlayer) == PMODE_RUN)
    {
        SUnitSetMode(ptGame, hPlayer, PMODE_WALK);
    }
    return sgcMsgDone;
}

int32_t sUpdatePosition(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    if (!PlrMsgMessageSizeFits(pbMessage, nSize))
    {
        return sgcMsgMalformed;
    }
    const int32_t nX = SCmdGetWord(pbMessage, sgcFieldX);
    const int32_t nY = SCmdGetWord(pbMessage, sgcFieldY);
    // Only a client reports its player's position; a player without one
    // (a unit the server drives itself) has nothing to correct.
    SCLIENT* ptClient = sClientOf(hPlayer);
    if (ptClient == nullptr)
    {
        return sgcMsgDone;
    }
    if (!sStandsInRoom(hPlayer))
    {
        return sgcMsgRefused;
    }
    const bool bSkillInUse = hPlayer->ptSkillList != nullptr && UnitGetUsedSkill(hPlayer) != nullptr;
    if (bSkillInUse || SUnitIsDead(hPlayer))
    {
        return sgcMsgDone;
    }
    const int32_t nDistance = UnitGetDistanceToPoint(hPlayer, nX, nY);
    if (nDistance < sgcReportIgnoreDistance)
    {
        return sgcMsgDone;
    }
    if (StatsGetState(hPlayer, STATE_WARPED) != 0 || nDistance < sgcTeleportMinDistance ||
        nDistance > sgcTeleportMaxDistance)
    {
        if (PathGetTargetUnit(hPlayer->hPath) == nullptr)
        {
            const int32_t eMode = UnitGetMode(hPlayer) == PMODE_RUN ? PMODE_RUN : PMODE_WALK;
            StartModeXY(ptGame, hPlayer, nullptr, eMode, nX, nY, 0);
        }
        return sgcMsgDone;
    }
    if (!sTryShortTeleport(ptGame, hPlayer, nX, nY))
    {
        SCmdSendUnitPosition(ptClient, UnitGetType(hPlayer), UnitGetId(hPlayer), UnitGetPosX(hPlayer),
                             UnitGetPosY(hPlayer), 0);
    }
    return sgcMsgDone;
}
