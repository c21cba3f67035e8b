// Monster skills of riders and their mounts, class changes in place, the
// death-spawn mark, spawns at a chosen point and in packs, carrier missiles,
// attack orders to a leader's minions and the restoring start.
#include <algorithm>
#include <array>
#include <cstdint>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaGame/SKILLS/SkillsClassInternal.h"
#include "KaGame/SKILLS/SkillsDoChartInternal.h"
#include "KaGame/SKILLS/SkillsInternal.h"
#include "KaGame/SKILLS/SkillsMonstInternal.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/SKILLS/SkillsStartChartInternal.h"

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/Missiles.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/MISSILES/MissileServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "KaGame/UNIT/SUnitInactive.h"
#include "KaGame/UNIT/SUnitMsg.h"

namespace
{

constexpr uint32_t sgcSelectable = 0x2 | 0x4 | 0x8;
constexpr uint32_t sgcSpawnedFlag = 0x4000000;
constexpr uint32_t sgcNoItemFlag = 0x20000;
constexpr uint32_t sgcMaskMonster = 0x100;
constexpr std::array<int32_t, 2> sgcMountBases = {MONSTER_BONE_STEED, MONSTER_DUNE_STRIDER};
constexpr int32_t sgcAiChanged = 15;
constexpr int32_t sgcAiRiding = 16;
constexpr int32_t sgcEventSkillTick = 5;
constexpr int32_t sgcLowestRiderLife = 9;
constexpr int32_t sgcAttackCommand = 1;
constexpr int32_t sgcPackSpread = 18;
constexpr int32_t sgcPackThinkDelay = 15;
constexpr int32_t sgcSecondTry = 4;

bool sIsMonster(HUNIT hUnit)
{
    return hUnit != nullptr && UnitGetType(hUnit) == UNIT_MONSTER;
}

bool sStateValid(int32_t nState)
{
    return nState >= 0 && nState < sgtDataTables.nStateStats;
}

// The unit the unit's own owner link names (a rider's mount, a mount's
// rider), looked up by type and id; null without a link or once it went.
HUNIT sLinkedUnit(SGAMEDATA* ptGame, HUNIT hUnit)
{
    return hUnit != nullptr && (hUnit->dwFlags2 & UNITFLAG2_HASOWNER) != 0
               ? SUnitFindUnit(ptGame, hUnit->eOwnerType, hUnit->dwOwnerId)
               : nullptr;
}

bool sRiderAndMount(HUNIT hRider, HUNIT hMount)
{
    return sIsMonster(hRider) && sIsMonster(hMount) && MonsterGetBaseId(hRider) == MONSTER_BONE_RIDER &&
           std::find(sgcMountBases.begin(), sgcMountBases.end(), MonsterGetBaseId(hMount)) !=
               sgcMountBases.end();
}

// The rider back on its own feet: no riding state, no links, and (unless it
// is to die) targetable again, without its riding tick, AI state 0.
void sLeaveMount(SGAMEDATA* ptGame, HUNIT hRider, int32_t nSkill)
{
    hRider->dwFlags |= sgcSelectable;
    EventRemoveUnitEvents(ptGame, hRider, sgcEventSkillTick, nSkill);
    AISetState(ptGame, hRider, SUnitGetAiControl(hRider), 0);
}

void sUnlinkRider(HUNIT hRider, HUNIT hMount)
{
    StatsSetState(hRider, STATE_MOUNTED, 0);
    UnitSetOwner(hRider, nullptr);
    if (hMount != nullptr)
    {
        UnitSetOwner(hMount, nullptr);
    }
}

// A rider takes its mount: linked both ways, riding state and tick, no
// longer targetable.
void sSkillsMountRider(SGAMEDATA* ptGame, HUNIT hRider, HUNIT hMount, int32_t nSkill, int32_t nLevel)
{
    if (!sRiderAndMount(hRider, hMount))
    {
        return;
    }
    StatsSetState(hRider, STATE_MOUNTED, 1);
    UnitSetOwner(hRider, hMount);
    UnitSetOwner(hMount, hRider);
    EventRemoveUnitEvents(ptGame, hRider, sgcEventSkillTick, nSkill);
    EventAddUntimedEvent(ptGame, hRider, sgcEventSkillTick, nSkill, nLevel);
    hRider->dwFlags &= ~sgcSelectable;
    AISetState(ptGame, hRider, SUnitGetAiControl(hRider), sgcAiRiding);
}

// A rider leaves its mount; one left with too little life dies.
void sSkillsDismountRider(SGAMEDATA* ptGame, HUNIT hRider, HUNIT hMount, int32_t nSkill, int32_t)
{
    if (!sRiderAndMount(hRider, hMount))
    {
        return;
    }
    sUnlinkRider(hRider, hMount);
    if (UnitGetLifePercent(hRider) > sgcLowestRiderLife)
    {
        sLeaveMount(ptGame, hRider, nSkill);
        return;
    }
    SUnitDmgKillUnit(ptGame, hRider, nullptr, 1);
}

} // namespace

// ---------------------------------------------------------------------------
// Shared routines
// ---------------------------------------------------------------------------

// The class reached from the class along its chain: its base class for 0
// steps, else the class `steps` links on. A link outside the table ends the
// walk and is the answer; an invalid class gives -1.
int32_t sSkillsWalkClassChain(int32_t nClass, int32_t nSteps)
{
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(nClass);
    if (ptRow == nullptr)
    {
        return -1;
    }
    if (nSteps == 0)
    {
        return ptRow->nBaseId;
    }
    int32_t nReached = nClass;
    for (int32_t n = 0; n < nSteps; ++n)
    {
        nReached = ptRow->nNextInClass;
        ptRow = DataTablesGetMonStats(nReached);
        if (ptRow == nullptr)
        {
            break;
        }
    }
    return nReached;
}

// The end of the death-spawn mark: a dead monster leaves the skill's summon
// (or the default class) near it.
void sSkillsDeathSpawnStateRemoved(HUNIT hUnit, int32_t nState, SSTATLIST* ptList)
{
    StatsSetState(hUnit, nState, 0);
    int32_t nClass = MONSTER_GRAVE_MITE;
    int32_t nMode = MONMODE_NEUTRAL;
    const SSKILLSTATS* ptRow =
        ptList != nullptr ? SkillsClassRow(StatsGetListStat(ptList, STAT_STATE_SKILL_ID, 0)) : nullptr;
    if (ptRow != nullptr)
    {
        nClass = ptRow->nSummon >= 1 && MonsterValidateClass(ptRow->nSummon) >= 0 ? ptRow->nSummon
                                                                                  : MONSTER_GRAVE_MITE;
        nMode =
            ptRow->nSumMode >= 0 && ptRow->nSumMode < NUM_MONSTERMODES ? ptRow->nSumMode : MONMODE_NEUTRAL;
    }
    if (SUnitIsDead(hUnit) && hUnit->ptGame != nullptr)
    {
        MonSpawnDeathSpawn(hUnit->ptGame, hUnit, nClass, nMode);
    }
}

// ---------------------------------------------------------------------------
// Start handlers
// ---------------------------------------------------------------------------

// A monster brought back whole but not yet targetable.
int32_t sSrvStFunc61(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, int32_t)
{
    if (!sIsMonster(hUnit))
    {
        return 0;
    }
    sSkillsRestoreUnit(ptGame, hUnit);
    hUnit->dwFlags &= ~sgcSelectable;
    if (hUnit->hPath != nullptr)
    {
        PathSetCollisionMask(hUnit->hPath, sgcMaskMonster);
    }
    return 1;
}

// The class, mode and spot of a spawn kept for the do step.
int32_t sSrvStFunc62(SGAMEDATA*, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const HSKILL hSkill = SkillsMonstSkillInUse(hUnit);
    if (hSkill == nullptr)
    {
        return 0;
    }
    int32_t nMode = MONMODE_NEUTRAL;
    int32_t nX = 0;
    int32_t nY = 0;
    const int32_t nClass = SkillsGetSummonClass(hUnit, 1, nSkill, nLevel, &nMode, &nX, &nY);
    SkillsSetValueA(hSkill, nClass);
    SkillsSetTargetType(hSkill, nX);
    SkillsSetTargetId(hSkill, static_cast<uint32_t>(nY));
    SkillsSetValueB(hSkill, nMode);
    return 1;
}

// A carrier missile takes the target to the caster's AI owner.
int32_t sSrvStFunc63(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = sIsMonster(hUnit) ? SkillsClassRow(nSkill) : nullptr;
    if (ptRow == nullptr || ptRow->nSrvMissileA <= 0 || !SkillsIsMissileRow(ptRow->nSrvMissileA))
    {
        return 0;
    }
    const HUNIT hOwner = AIGetOwner(hUnit);
    const HUNIT hTarget = hOwner != nullptr ? SkillsMonstPathTarget(ptGame, hUnit) : nullptr;
    if (hTarget == nullptr || StatsGetState(hTarget, STATE_CORPSECLAIMED) != 0)
    {
        return 0;
    }
    StatsSetState(hTarget, STATE_CORPSECLAIMED, 1);
    UnitMarkChanged(hTarget);
    SMISSILEPARAM tParam{};
    tParam.hOwner = hOwner;
    tParam.hSource = hTarget;
    tParam.nMissile = ptRow->nSrvMissileA;
    tParam.nSkill = nSkill;
    tParam.nSkillLevel = nLevel;
    MissileCreate(ptGame, &tParam);
    SUnitMsgQueueSkillMsg(hUnit, hTarget, static_cast<uint16_t>(nSkill), 1, 0, 0, 0);
    return 1;
}

// ---------------------------------------------------------------------------
// Do handlers
// ---------------------------------------------------------------------------

// An attack order to every minion of the caster's leader.
int32_t sSrvDoFunc128(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = sIsMonster(hUnit) ? SkillsClassRow(nSkill) : nullptr;
    const HUNIT hTarget = ptRow != nullptr ? SkillsMonstPathTarget(ptGame, hUnit) : nullptr;
    if (hTarget == nullptr)
    {
        return 0;
    }
    SAICOMMAND tCommand{};
    tCommand.eType = sgcAttackCommand;
    tCommand.anArgs[0] = UnitGetType(hTarget);
    tCommand.anArgs[1] = static_cast<int32_t>(UnitGetId(hTarget));
    tCommand.anArgs[2] = static_cast<int32_t>(
        std::min<int64_t>(static_cast<int64_t>(ptGame->dwFrame) +
                              std::max(SkillsClassEval(hUnit, ptRow->nCalc[0], nSkill, nLevel), 1),
                          INT32_MAX));
    AIBroadcastCommand(ptGame, hUnit, &tCommand);
    if (SkillsMonstOverlayValid(ptRow->nSrvOverlay, 1))
    {
        UnitSetStateStat(hTarget, ptRow->nSrvOverlay, 0);
    }
    return 1;
}

// Mount a free mount, or leave the one ridden at the target point.
int32_t sSrvDoFunc129(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassActorRow(hUnit, nSkill);
    if (ptRow == nullptr || !sStateValid(ptRow->nAuraState) || hUnit->hPath == nullptr)
    {
        return 0;
    }
    if (const HUNIT hMount = sLinkedUnit(ptGame, hUnit); hMount != nullptr)
    {
        SUnitWarpUnit(ptGame, hUnit, nullptr, PathGetTargetX(hUnit->hPath), PathGetTargetY(hUnit->hPath), 0,
                      0);
        sSkillsDismountRider(ptGame, hUnit, hMount, nSkill, nLevel);
        return 1;
    }
    const HUNIT hTarget = SkillsMonstPathTarget(ptGame, hUnit);
    if (hTarget == nullptr)
    {
        return sSrvDoFunc098(ptGame, hUnit, nSkill, nLevel);
    }
    if ((hTarget->dwFlags2 & UNITFLAG2_HASOWNER) != 0 || SUnitIsDead(hTarget) ||
        UnitGetRoom(hTarget) == nullptr)
    {
        return 0;
    }
    if (!SUnitWarpUnit(ptGame, hUnit, UnitGetRoom(hTarget), UnitGetPosX(hTarget), UnitGetPosY(hTarget), 1, 0))
    {
        return 0;
    }
    sSkillsMountRider(ptGame, hUnit, hTarget, nSkill, nLevel);
    return 1;
}

// Change a monster of the changing kind into the class its chain gives, or
// put the skill's state on the target.
int32_t sSrvDoFunc131(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassActorRow(hUnit, nSkill);
    const HUNIT hTarget = ptRow != nullptr && sStateValid(ptRow->nAuraTargetState)
                              ? SkillsMonstPathTarget(ptGame, hUnit)
                              : nullptr;
    if (hTarget == nullptr || SUnitIsDead(hTarget))
    {
        return 0;
    }
    if (sIsMonster(hTarget) && MonsterGetBaseId(hTarget) == MONSTER_SHIFTING_HUSK)
    {
        const uint32_t dwDraw = SeedNextRandom(&hUnit->tSeed);
        if (static_cast<int32_t>(dwDraw % 100) >= SkillsClassEval(hUnit, ptRow->nCalc[0], nSkill, nLevel) &&
            StatsGetState(hTarget, ptRow->nAuraTargetState) == 0)
        {
            int32_t nMode = MONMODE_NEUTRAL;
            const int32_t nSummon = SkillsGetSummonClass(hUnit, 0, nSkill, nLevel, &nMode, nullptr, nullptr);
            if (nSummon < 0)
            {
                return 1;
            }
            int32_t nChainSize = 0;
            int32_t nChainPos = 0;
            DataTablesGetMonStatsChainPos(UnitGetClass(hTarget), &nChainSize, &nChainPos);
            const int32_t nClass = sSkillsWalkClassChain(nSummon, nChainPos);
            // A walk ending on a broken link leaves the monster as it is.
            if (MonsterValidateClass(nClass) < 0 || !MonsterChangeClass(ptGame, hTarget, nClass, nMode))
            {
                return 1;
            }
            AISetState(ptGame, hTarget, SUnitGetAiControl(hTarget), sgcAiChanged);
            SMONSTERMODEPARAM tParam{};
            if (MonModeInitParam(hTarget, nMode, &tParam))
            {
                MonModeSetMode(ptGame, &tParam, 1);
            }
            if (SSTATLIST* ptList = SkillsClassStateList(ptGame, hTarget, hUnit, STATE_RESHAPED, 0, 0,
                                                         SkillsRemoveStateCallback, nullptr))
            {
                StatsSetListStat(ptList, STAT_CHANGED_CLASS, nClass, 0);
            }
            if (ptRow->nSumUMod > MONUMOD_NONE && ptRow->nSumUMod < MONUMOD_RESERVED43)
            {
                MonUniqueAddModifier(ptGame, hTarget, ptRow->nSumUMod, 0);
            }
            return 1;
        }
    }
    SSKILLSTATEREQUEST tRequest{};
    tRequest.hSource = hUnit;
    tRequest.hTarget = hTarget;
    tRequest.nSkill = nSkill;
    tRequest.nSkillLevel = nLevel;
    tRequest.nDuration = SkillsClassEval(hUnit, ptRow->nAuraLenCalc, nSkill, nLevel);
    tRequest.nStat = -1;
    tRequest.nState = ptRow->nAuraTargetState;
    if (SSTATLIST* ptList = SkillsApplyState(&tRequest); ptList != nullptr)
    {
        SkillsSetAuraStats(hUnit, ptList, ptRow, nSkill, nLevel);
    }
    return 1;
}

// Mark a monster to leave another behind when it dies.
int32_t sSrvDoFunc133(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    if (!SkillsClassIsActor(hUnit))
    {
        return 0;
    }
    SkillsMonstMarkDone(hUnit);
    const HUNIT hTarget = SkillsMonstPathTarget(ptGame, hUnit);
    if (hTarget == nullptr || !SkillsTestMonsterTarget(ptGame, hTarget))
    {
        return 0;
    }
    SSKILLSTATEREQUEST tRequest{};
    tRequest.hSource = hUnit;
    tRequest.hTarget = hTarget;
    tRequest.nSkill = nSkill;
    tRequest.nSkillLevel = nLevel;
    tRequest.nStat = -1;
    tRequest.nState = STATE_DEATHSPAWN;
    tRequest.pfnRemove = sSkillsDeathSpawnStateRemoved;
    SkillsApplyState(&tRequest);
    return 1;
}

// A monster at the spot the start kept.
int32_t sSrvDoFunc135(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t)
{
    const HSKILL hSkill = SkillsMonstSkillInUse(hUnit);
    const HROOM hHere = hSkill != nullptr ? UnitGetRoom(hUnit) : nullptr;
    if (hHere == nullptr)
    {
        return 0;
    }
    const int32_t nX = SkillsGetTargetType(hSkill);
    const int32_t nY = static_cast<int32_t>(SkillsGetTargetId(hSkill));
    const int32_t nClass = SkillsGetValueA(hSkill);
    const int32_t nMode = SkillsGetValueB(hSkill);
    const HROOM hRoom = CollisionFindRoomAt(hHere, nX, nY);
    if (hRoom == nullptr || MonsterValidateClass(nClass) < 0)
    {
        return 0;
    }
    HUNIT hSpawn = MonSpawnAt(ptGame, hRoom, nX, nY, nClass, nMode, -1, 0);
    if (hSpawn == nullptr)
    {
        hSpawn = MonSpawnAt(ptGame, hRoom, nX, nY, nClass, nMode, sgcSecondTry, 0);
    }
    if (hSpawn == nullptr)
    {
        return 0;
    }
    hSpawn->dwFlags |= sgcSpawnedFlag | sgcNoItemFlag;
    UnitSetOwner(hSpawn, hUnit);
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    if (ptRow != nullptr && SkillsMonstOverlayValid(ptRow->nSumOverlay, 0))
    {
        UnitSetStateStat(hSpawn, ptRow->nSumOverlay, 0);
    }
    return 1;
}

// A pack of the spawner's kind around the target (or the unit), larger in
// the harder difficulties.
int32_t sSrvDoFunc140(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, int32_t)
{
    if (hUnit == nullptr || UnitGetRoom(hUnit) == nullptr)
    {
        return 0;
    }
    const uint32_t dwDraw = SeedNextRandom(&hUnit->tSeed);
    int32_t nClass = -1;
    int32_t nMode = MONMODE_NEUTRAL;
    int32_t nSpotX = 0;
    int32_t nSpotY = 0;
    MonsterChooseSpawnClass(hUnit, &nClass, &nSpotX, &nSpotY, &nMode, ptGame->bDifficulty, AIGetSpawnClass);
    if (MonsterValidateClass(nClass) < 0)
    {
        return 1;
    }
    const HUNIT hTarget = SkillsClassIsActor(hUnit) ? SUnitGetPathTarget(ptGame, hUnit) : nullptr;
    const HUNIT hCentre = hTarget != nullptr ? hTarget : hUnit;
    const int32_t nCount = ptGame->bDifficulty + static_cast<int32_t>(dwDraw % 3) + 2;
    for (int32_t n = 0; n < nCount; ++n)
    {
        const int32_t nX =
            UnitGetPosX(hCentre) + static_cast<int32_t>(SeedNextRandom(&hUnit->tSeed) % sgcPackSpread) - 9;
        const int32_t nY =
            UnitGetPosY(hCentre) + static_cast<int32_t>(SeedNextRandom(&hUnit->tSeed) % sgcPackSpread) - 9;
        const HROOM hRoom = CollisionFindRoomAt(UnitGetRoom(hUnit), nX, nY);
        if (hRoom == nullptr)
        {
            continue;
        }
        const HUNIT hSpawn = MonSpawnAt(ptGame, hRoom, nX, nY, nClass, nMode, -1, 0);
        if (hSpawn == nullptr)
        {
            continue;
        }
        hSpawn->dwFlags |= sgcSpawnedFlag | sgcNoItemFlag;
        AIScheduleThink(ptGame, hSpawn, sgcPackThinkDelay);
        UnitSetOwner(hSpawn, hUnit);
    }
    return 1;
}

// The riding tick: the rider stays on its mount; a rider whose mount went
// is on its own feet again.
int32_t sSrvDoFunc147(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t)
{
    if (!SkillsClassIsActor(hUnit) || hUnit->hPath == nullptr)
    {
        return 0;
    }
    const HUNIT hMount = sLinkedUnit(ptGame, hUnit);
    if (hMount != nullptr && hMount->hPath != nullptr)
    {
        PathFollowHorse(hUnit, hMount);
        return 1;
    }
    if (StatsGetState(hUnit, STATE_MOUNTED) != 0)
    {
        sUnlinkRider(hUnit, nullptr);
        sLeaveMount(ptGame, hUnit, nSkill);
    }
    return 1;
}
