// Monsters that produce other monsters or act a limited number of times and
// then die: spawners and nests that make monsters of a chosen class near
// themselves, summoners that cast only where their summon fits, monsters
// with a budget of blows or skill uses, a timed monster that dies when the
// life time taken from its skill runs out, and two that destroy themselves
// after one or two blows.
#include <cstdint>
#include <cstdlib>

#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/Ai/AiThinkInternal.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"

namespace
{

// Set on every monster a spawner or nest makes.
constexpr uint32_t sgcUnitFlagSpawned = 0x04000000;
constexpr int32_t sgcSpawnDistance = 2;
constexpr uint16_t sgcSpawnFlags = 0x42;
constexpr int32_t sgcKinRadius = 25;

BOOL sFitsHere(int32_t nFitClass, HUNIT hUnit)
{
    HROOM hRoom = UnitGetRoom(hUnit);
    return hRoom != nullptr &&
           MonsterCanPlaceAt(AIClassIfPresent(nFitClass), hRoom, UnitGetPosX(hUnit), UnitGetPosY(hUnit), 0);
}

// The monster dies in its death mode; without drop it leaves no item.
void sDie(SGAMEDATA* ptGame, HUNIT hUnit, BOOL bNoDrop)
{
    if (bNoDrop)
    {
        hUnit->dwFlags |= UNIT_MASK_SPAWNNOITEM;
    }
    AIOrWait(ptGame, hUnit, AIDoModeAtPoint(ptGame, hUnit, MONMODE_DEATH, 0, 0), 10);
}

// The monster kills itself; a monster the kill did not take (a class that
// cannot die) waits instead of standing up from a death it never had.
void sKillSelf(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hKiller, int32_t nWait)
{
    SUnitDmgKillUnit(ptGame, hUnit, hKiller, 1);
    if (MonsterIsDead(hUnit) == 0)
    {
        AIIdle(ptGame, hUnit, nWait);
    }
}

HUNIT sOwnPathTarget(SGAMEDATA* ptGame, HUNIT hUnit)
{
    return hUnit->hPath != nullptr ? SUnitGetPathTarget(ptGame, hUnit) : nullptr;
}

void sMode(SGAMEDATA* ptGame, HUNIT hUnit, int32_t eMode, HUNIT hTarget)
{
    AIOrWait(ptGame, hUnit, AIDoModeAtUnit(ptGame, hUnit, eMode, hTarget), 10);
}

void sSkill1(SGAMEDATA* ptGame, HUNIT hUnit, const SAIPARMS* ptParms, HUNIT hTarget)
{
    AIUseClassSkill(ptGame, hUnit, ptParms, 1, hTarget);
}

BOOL sHasSkill1(const SAIPARMS* ptParms)
{
    return AIGetClassSkill(ptParms, 1) >= 0;
}

// A monster of the spawner's choice near it: the room that holds the chosen
// spot (its own or a near one), none when no room holds it.
HUNIT sSpawn(SGAMEDATA* ptGame, HUNIT hUnit, PFNSPAWNCLASS pfnClass)
{
    int32_t nClass = -1;
    int32_t nX = 0;
    int32_t nY = 0;
    int32_t eMode = MONMODE_NEUTRAL;
    MonsterChooseSpawnClass(hUnit, &nClass, &nX, &nY, &eMode, 0, pfnClass);
    HROOM hRoom = UnitGetRoom(hUnit);
    if (hRoom == nullptr)
    {
        return nullptr;
    }
    if (!DungeonTestCoordsContain(&hRoom->tCoords, nX, nY))
    {
        HROOM* phNear = nullptr;
        int32_t nNear = 0;
        DungeonGetNearRooms(hRoom, &phNear, &nNear);
        hRoom = nullptr;
        for (int32_t i = 0; i < nNear && hRoom == nullptr; ++i)
        {
            if (phNear[i] != nullptr && DungeonTestCoordsContain(&phNear[i]->tCoords, nX, nY))
            {
                hRoom = phNear[i];
            }
        }
        if (hRoom == nullptr)
        {
            return nullptr;
        }
    }
    return MonSpawnAt(ptGame, hRoom, nX, nY, nClass, eMode, sgcSpawnDistance, sgcSpawnFlags);
}

void sWaitAFew(SGAMEDATA* ptGame, HUNIT hUnit)
{
    AIIdle(ptGame, hUnit, 20 + AIDraw(hUnit, 10));
}

} // namespace

// ---------------------------------------------------------------------------
// Spawners and nests
// ---------------------------------------------------------------------------

// Row 66: a spawner that brings forth its summon class up to a count.
void AIThinkRow66(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    const int32_t nWait = AIGetAip(ptGame, ptParms, 2);
    if (ptAi->nParam3 != 0)
    {
        AIIdle(ptGame, hUnit, 25 * nWait);
        ptAi->nParam3 = 0;
        return;
    }
    if (ptAi->nParam2 == 0)
    {
        if (ptAi->nParam1 < AIGetAip(ptGame, ptParms, 1))
        {
            AIDoModeAtPointPath(ptGame, hUnit, UnitGetPosX(hUnit), UnitGetPosY(hUnit), MONMODE_SKILL1);
            AIScheduleThink(ptGame, hUnit, nWait);
            ptAi->nParam2 = 1;
        }
        // Spent: the spawner thinks no more.
        return;
    }
    if (HUNIT hSpawned = sSpawn(ptGame, hUnit, AIGetSpawnClass))
    {
        hSpawned->dwFlags |= sgcUnitFlagSpawned;
        ++ptAi->nParam1;
    }
    AIScheduleThink(ptGame, hUnit, nWait);
    ptAi->nParam2 = 0;
    ptAi->nParam3 = 1;
}

// Row 76: a nest that opens, spawns and dies.
void AIThinkRow76(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    const int32_t nNow = AINow(ptGame);
    if (ptAi->nParam1 < 1)
    {
        ptAi->nParam1 = nNow + AIGetAip(ptGame, ptParms, 2);
        ptAi->nParam2 = AIGetAip(ptGame, ptParms, 1);
    }
    const int32_t eMode = UnitGetMode(hUnit);
    if (eMode == MONMODE_NEUTRAL)
    {
        if (ptParms->nDistance > 5)
        {
            AIIdle(ptGame, hUnit, 5);
            return;
        }
        AIDoModeAtPoint(ptGame, hUnit, MONMODE_SKILL3, 0, 0); // the nest opens
        AIScheduleThink(ptGame, hUnit, 20);
        return;
    }
    if (eMode == MONMODE_SKILL3)
    {
        AIDoModeAtPoint(ptGame, hUnit, MONMODE_SKILL4, 0, 0); // and stands open
        AIScheduleThink(ptGame, hUnit, 20);
        return;
    }
    if (eMode == MONMODE_SKILL4 && ptAi->nParam2 > 0)
    {
        if (ptAi->nParam1 < nNow)
        {
            ptAi->nParam1 = nNow + AIGetAip(ptGame, ptParms, 2);
            // The class chooser is asked only by the classes whose spawn the
            // server chooses; a nest of such a class brings forth its own
            // spawn class, as the summon spawner does.
            if (HUNIT hSpawned = sSpawn(ptGame, hUnit, AIGetSpawnClass))
            {
                hSpawned->dwFlags |= sgcUnitFlagSpawned | UNIT_MASK_SPAWNNOITEM;
                --ptAi->nParam2;
            }
        }
        AIScheduleThink(ptGame, hUnit, AIGetAip(ptGame, ptParms, 2));
        return;
    }
    sDie(ptGame, hUnit, 0);
}

int32_t AIGetRow68SummonClass(int32_t nOwnClass)
{
    if (DataTablesGetMonStats(MONSTER_SUN_BROOD) == nullptr)
    {
        return -1;
    }
    const int32_t nPos = DataTablesGetMonStatsChainPos(nOwnClass, nullptr, nullptr);
    if (nPos < 1)
    {
        return DataTablesGetMonStats(MONSTER_SUN_BROOD)->nBaseId;
    }
    int32_t nClass = MONSTER_SUN_BROOD;
    for (int32_t i = 0; i < nPos; ++i)
    {
        const SMONSTERSTATS* ptRow = DataTablesGetMonStats(nClass);
        if (ptRow == nullptr || DataTablesGetMonStats(ptRow->nNextInClass) == nullptr)
        {
            break;
        }
        nClass = ptRow->nNextInClass;
    }
    return nClass;
}

// Row 68: summons variants of class 301 around itself.
void AIThinkRow68(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    HUNIT hTarget = ptParms->hTarget;
    const int32_t nBudget = AIGetAip(ptGame, ptParms, 1);
    if (ptAi->nParam1 < nBudget && StatsGetAlignment(hUnit) == 0 &&
        AIChance(hUnit, AIGetAip(ptGame, ptParms, 3)))
    {
        SAISEARCHCLASS tKin{AIGetRow68SummonClass(UnitGetClass(hUnit)), sgcKinRadius, 0};
        const SAISEARCH tSearch{&tKin, nullptr, 12};
        if (tKin.nClass >= 0)
        {
            AISearchUnits(ptGame, hUnit, &tSearch);
        }
        HROOM hRoom = UnitGetRoom(hUnit);
        if (tKin.nCount < AIGetAip(ptGame, ptParms, 2) && hRoom != nullptr && sHasSkill1(ptParms))
        {
            static constexpr int32_t anPairs[8] = {6, 4, 2, 2, 2, 0, 6, 6};
            int32_t nC = MonsterGetDirectionTableB(
                UnitGetDirectionToPoint(hUnit, UnitGetPosX(hTarget), UnitGetPosY(hTarget)));
            const int32_t nFit = AIClassIfPresent(MONSTER_SUN_HATCHLING);
            for (int32_t nTry = 0; nTry < 8; ++nTry)
            {
                int32_t nDX = 0;
                int32_t nDY = 0;
                MonsterGetDirectionPair(anPairs[nC % 8], &nDX, &nDY);
                const int32_t nX = UnitGetPosX(hUnit) + 3 * nDX;
                const int32_t nY = UnitGetPosY(hUnit) + 3 * nDY;
                if (MonsterCanPlaceAt(nFit, hRoom, nX, nY, 0))
                {
                    const int32_t eMode = ptParms->ptMonsterStats->nSkillMode[0];
                    AIOrWait(ptGame, hUnit,
                             AIDoSkill(ptGame, hUnit, eMode, AIGetClassSkill(ptParms, 1), nullptr, nX, nY),
                             10);
                    ++ptAi->nParam1;
                    return;
                }
                nC = nC % 8 + 1;
            }
        }
    }
    if (ptParms->bInRange)
    {
        if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 4)))
        {
            sMode(ptGame, hUnit, MONMODE_ATTACK1, hTarget);
            return;
        }
        AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 7));
        return;
    }
    if (ptAi->nParam1 < nBudget && AIRoll(hUnit) >= AIGetAip(ptGame, ptParms, 5))
    {
        if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 6)))
        {
            AIOrWait(ptGame, hUnit, AICircleTarget(ptGame, hUnit, hTarget, 4, 0), 10);
        }
        else
        {
            AIIdle(ptGame, hUnit, 15);
        }
        return;
    }
    AIOrWait(ptGame, hUnit, AIWalkToUnit(ptGame, hUnit, hTarget, 7), 10);
}

// Row 82: spawns its level's variant while a target is near, on a budget, then dies.
void AIThinkRow82(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    if (ptAi->nParam1 == 0)
    {
        ptAi->nParam2 = AIGetAip(ptGame, ptParms, 1);
    }
    HROOM hRoom = UnitGetRoom(hUnit);
    if (ptParms->nDistance <= AIGetAip(ptGame, ptParms, 2) && hRoom != nullptr)
    {
        if (ptAi->nParam2 < 1)
        {
            sDie(ptGame, hUnit, 0);
            return;
        }
        if (AINow(ptGame) >= ptAi->nParam1)
        {
            const int32_t nClass = MonsterGetLevelVariant(hRoom, AIClassIfPresent(MONSTER_HIVE_DRONE));
            int32_t nX = 0;
            int32_t nY = 0;
            if (nClass >= 0 && MonSpawnFindPosition(ptGame, hRoom, nullptr, nClass, &nX, &nY, 0) &&
                MonSpawnAt(ptGame, hRoom, nX, nY, nClass, MONMODE_NEUTRAL, sgcSpawnDistance, sgcSpawnFlags) !=
                    nullptr)
            {
                --ptAi->nParam2;
                ptAi->nParam1 = AINow(ptGame) + AIGetAip(ptGame, ptParms, 3);
            }
        }
    }
    AIIdle(ptGame, hUnit, 15);
}

// ---------------------------------------------------------------------------
// Budgets of skill uses and blows
// ---------------------------------------------------------------------------

// Row 43: summons with its skill on a budget, then dies.
void AIThinkRow43(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    if (ptParms->nDistance >= 21)
    {
        AIIdle(ptGame, hUnit, 25);
        return;
    }
    if (ptAi->nParam2 >= AIGetAip(ptGame, ptParms, 3))
    {
        sDie(ptGame, hUnit, 1);
        return;
    }
    const int32_t nNow = AINow(ptGame);
    if (sHasSkill1(ptParms) &&
        std::abs(static_cast<int64_t>(nNow) - ptAi->nParam1) >= AIGetAip(ptGame, ptParms, 1))
    {
        ptAi->nParam1 = nNow;
        if (sFitsHere(MONSTER_SUN_WHELP, hUnit))
        {
            ++ptAi->nParam2;
            sSkill1(ptGame, hUnit, ptParms, ptParms->hTarget);
            return;
        }
    }
    sWaitAFew(ptGame, hUnit);
}

// Row 45: as row 43, with one use more and waiting time kept until its class fits.
void AIThinkRow45(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    if (ptParms->nDistance >= 26)
    {
        AIIdle(ptGame, hUnit, 25);
        return;
    }
    if (ptAi->nParam2 > AIGetAip(ptGame, ptParms, 3))
    {
        sDie(ptGame, hUnit, 1);
        return;
    }
    const int32_t nNow = AINow(ptGame);
    if (sHasSkill1(ptParms) &&
        std::abs(static_cast<int64_t>(nNow) - ptAi->nParam1) >= AIGetAip(ptGame, ptParms, 1) &&
        sFitsHere(MONSTER_SUN_CUB, hUnit))
    {
        ptAi->nParam1 = nNow;
        ++ptAi->nParam2;
        sSkill1(ptGame, hUnit, ptParms, ptParms->hTarget);
        return;
    }
    sWaitAFew(ptGame, hUnit);
}

// Row 77: strikes a few times while a target is near, then dies.
void AIThinkRow77(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    if (ptParms->hTarget != nullptr && ptParms->nDistance <= AIGetAip(ptGame, ptParms, 1) &&
        ptAi->nParam1 < AIGetAip(ptGame, ptParms, 2))
    {
        if (ptAi->nParam2 != 0)
        {
            ptAi->nParam2 = 0;
            AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 3));
            return;
        }
        sMode(ptGame, hUnit, MONMODE_ATTACK1, ptParms->hTarget);
        ptAi->nParam2 = 1;
        ++ptAi->nParam1;
        return;
    }
    sDie(ptGame, hUnit, 1);
}

// Rows 80 and 92: use their skill a few times while a target is near, then die.
void AIThinkRow80(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    if (ptParms->hTarget != nullptr && ptParms->nDistance <= AIGetAip(ptGame, ptParms, 1) &&
        ptAi->nParam1 < AIGetAip(ptGame, ptParms, 2))
    {
        if (!sHasSkill1(ptParms) || ptAi->nParam2 != 0)
        {
            ptAi->nParam2 = 0;
            AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 3));
            return;
        }
        sSkill1(ptGame, hUnit, ptParms, ptParms->hTarget);
        ptAi->nParam2 = 1;
        ++ptAi->nParam1;
        return;
    }
    sDie(ptGame, hUnit, 1);
}

// Row 83: casts its skill on a budget where its class fits, then dies.
void AIThinkRow83(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    const int32_t nDistance = ptParms->hTarget != nullptr ? ptParms->nDistance : 0;
    if (nDistance <= AIGetAip(ptGame, ptParms, 2))
    {
        if (ptAi->nParam2 > AIGetAip(ptGame, ptParms, 1))
        {
            sDie(ptGame, hUnit, 1);
            return;
        }
        const int32_t nNow = AINow(ptGame);
        if (sHasSkill1(ptParms) && ptAi->nParam1 < nNow && sFitsHere(MONSTER_CLIFF_NEST, hUnit))
        {
            ptAi->nParam1 = nNow + AIGetAip(ptGame, ptParms, 3);
            ++ptAi->nParam2;
            sSkill1(ptGame, hUnit, ptParms, nullptr);
            return;
        }
    }
    AIIdle(ptGame, hUnit, 25);
}

void AIInitRow84(SGAMEDATA* ptGame, HUNIT, SAIPARMS* ptParms)
{
    const int32_t nSkill = AIGetClassSkill(ptParms, 1);
    if (ptParms->ptMonsterStats == nullptr || nSkill <= 0)
    {
        return;
    }
    const SSKILLSTATS* ptSkill = DataTablesGetSkillStats(nSkill);
    ptParms->ptAi->nParam1 = AINow(ptGame) + (ptSkill != nullptr ? ptSkill->nParam[1] : 0);
}

// Row 84: lives for the frames its first skill's second parameter gives, then dies.
void AIThinkRow84(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    if (ptParms->ptAi->nParam1 >= AINow(ptGame))
    {
        AIIdle(ptGame, hUnit, 15);
        return;
    }
    sDie(ptGame, hUnit, 0);
}

// ---------------------------------------------------------------------------
// Self-destroying monsters
// ---------------------------------------------------------------------------

// Row 40: uses its skill once at its target, then kills itself.
void AIThinkRow40(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    const int32_t nWait = AIGetAip(ptGame, ptParms, 1);
    if (ptAi->nParam1 == 1)
    {
        sKillSelf(ptGame, hUnit, sOwnPathTarget(ptGame, hUnit), nWait);
        return;
    }
    if (sHasSkill1(ptParms) && AIChance(hUnit, AIGetAip(ptGame, ptParms, 2)))
    {
        sSkill1(ptGame, hUnit, ptParms, ptParms->hTarget);
        AIScheduleThink(ptGame, hUnit, nWait);
        ptAi->nParam1 = 1;
        return;
    }
    AIIdle(ptGame, hUnit, nWait);
}

// Row 46: opens when a target comes near or hits it, bursts at it and kills itself.
void AIThinkRow46(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    HUNIT hTarget = ptParms->hTarget;
    if (ptAi->nParam1 == 2)
    {
        sKillSelf(ptGame, hUnit, hTarget, AIGetAip(ptGame, ptParms, 3));
        return;
    }
    if (ptAi->nParam1 == 0)
    {
        if (ptParms->nDistance < AIGetAip(ptGame, ptParms, 2) || AIWasJustHit(hUnit))
        {
            sMode(ptGame, hUnit, MONMODE_SKILL1, hTarget);
            ptAi->nParam1 = 1;
            return;
        }
        AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 3));
        return;
    }
    if (ptParms->bInRange)
    {
        sMode(ptGame, hUnit, MONMODE_SKILL1, hTarget);
        EventAddUnitEvent(ptGame, hUnit, 0, AINow(ptGame) + 1, 0, 0);
        ptAi->nParam1 = 2;
        return;
    }
    if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)))
    {
        AIOrWait(ptGame, hUnit, AIWalkToUnit(ptGame, hUnit, hTarget, 0), 10);
        return;
    }
    AIOrWait(ptGame, hUnit, AIWander(ptGame, hUnit, 8), 10);
}
