// The fighters and casters of the later areas: artillery that shells the
// ground near its target in volleys, a roamer that sweeps its area, a
// support caster, a spawner with a budget, a simple caster, a stalker that
// pounces on a target standing still, a hunter of other monsters, a minion
// that lives as long as its owner and its time, and a plain skill user.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/Ai/AiThinkInternal.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/Targets.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "KaGame/UNIT/SUnitInactive.h"

namespace
{

// Collision mask handed to the free coordinate search when the artillery looks for a place to land
// a shell.
constexpr uint32_t sgcCollisionShell = 0x805;
// The artillery keeps an index into this array in nParam1. Both the draw and the lookup take the
// remainder by the array's size, so an added skill joins the choice without further changes.
constexpr std::array<int32_t, 5> sgcShellSkills = {SKILL_ARTILLERY_ROAR, SKILL_ARTILLERY_QUILL,
                                                   SKILL_ARTILLERY_SPIT, SKILL_ARTILLERY_HOWL,
                                                   SKILL_ARTILLERY_CHARGE};
// Subtracted from the artillery's own class number to get the companion's: class 100 would look
// for class 81. The rows of the two chains must keep this spacing in the monster table.
constexpr int32_t sgcCompanionOffset = 19;
constexpr int32_t sgcDirectionChainLength = 4;
// Exclusive limit: prey at distance 25 is accepted, prey at 26 is not.
constexpr int32_t sgcHuntRange = 26;
constexpr int32_t sgcSearchKindCaller = 1;
constexpr int32_t sgcSupportReach = 625;
constexpr int32_t sgcSupportLife = 50;
constexpr uint32_t sgcNoDropFlag = 0x20000;

// The monster's own skill of the class's skill column (NULL without one).
HSKILL sOwnSkill(HUNIT hUnit, const SAIPARMS* ptParms, int32_t nSlot)
{
    // AIGetClassSkill answers -1 for a missing monster row or a slot out of range, and that is
    // turned into NULL here without a lookup. A skill number of 0 is still looked up.
    const int32_t nSkill = AIGetClassSkill(ptParms, nSlot);
    return nSkill >= 0 ? SkillsGetSkillByIdAndOwner(hUnit, nSkill, 0xFFFFFFFF) : nullptr;
}

// The skill column's skill used at the target in its mode column; whether
// it started. A skill that did not start (a mode column past the monster
// modes starts nothing and schedules nothing) leaves the monster waiting.
bool sUseSlot(SGAMEDATA* ptGame, HUNIT hUnit, const SAIPARMS* ptParms, int32_t nSlot, HUNIT hTarget)
{
    // AIUseClassSkill reads the mode column without checking the slot, so callers make sure
    // through AIGetClassSkill that the column holds a skill first. A false result means that the
    // wait of 10 frames is already scheduled.
    return AIOrWait(ptGame, hUnit, AIUseClassSkill(ptGame, hUnit, ptParms, nSlot, hTarget), 10) != 0;
}

// Whether a monster of the given class could be placed exactly where this monster stands. A
// monster without a room answers false, so callers may use its room after a true result.
bool sCanStandAt(int32_t nClass, HUNIT hUnit)
{
    const HROOM hRoom = UnitGetRoom(hUnit);
    return hRoom != nullptr && MonsterCanPlaceAt(nClass, hRoom, UnitGetPosX(hUnit), UnitGetPosY(hUnit), 0);
}

// Kills the monster without naming a killer. Should it still be alive afterwards, the short wait
// gives it another think, in which the caller's condition is tested again.
void sKillSelf(SGAMEDATA* ptGame, HUNIT hUnit)
{
    SUnitDmgKillUnit(ptGame, hUnit, nullptr, 1);
    if (!SUnitIsDead(hUnit))
    {
        AIIdle(ptGame, hUnit, 10);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Row 126: artillery
// ---------------------------------------------------------------------------

namespace
{

// Whether the companion (the class 19 rows before) lies dead one to three
// room sizes behind the monster.
bool sCompanionDeadBehind(SGAMEDATA* ptGame, HUNIT hUnit, HROOM hRoom)
{
    // The direction table knows the first four classes of a chain only.
    const int32_t nChainPos = DataTablesGetMonStatsChainPos(UnitGetClass(hUnit), nullptr, nullptr);
    if (nChainPos < 0 || nChainPos >= sgcDirectionChainLength)
    {
        return false;
    }
    SCOORDS tCoords{};
    DungeonGetRoomCoords(hRoom, &tCoords);
    int32_t nDX = 0;
    int32_t nDY = 0;
    MonsterGetDirectionOffset(hUnit, &nDX, &nDY);
    // The offset points where the monster faces, so both parts are negated to look behind it.
    nDX = -nDX;
    nDY = -nDY;
    const int32_t nCompanion = UnitGetClass(hUnit) - sgcCompanionOffset;
    for (int32_t k = 1; k <= 3; ++k)
    {
        // Room origin plus k room sizes against the facing. With origin 100, size 40 and a negated
        // offset of -1, the points are 60, 20 and -20, and the last one is skipped by the test
        // below. An axis with offset 0 keeps the room's own coordinate.
        const int32_t nX = tCoords.nX + k * tCoords.nSizeGameX * nDX;
        const int32_t nY = tCoords.nY + k * tCoords.nSizeGameY * nDY;
        // Points off the map's positive quarter name no room.
        if (nX > 0 && nY > 0 && SUnitInactiveHasDeadMonster(ptGame, hRoom, nX, nY, nCompanion))
        {
            return true;
        }
    }
    return false;
}

} // namespace

void AIArtilleryThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    HUNIT hTarget = ptParms->hTarget;
    const HROOM hRoom = UnitGetRoom(hUnit);
    // Without a room there is nothing to shell nor a companion to look for.
    if (hRoom == nullptr)
    {
        AIIdle(ptGame, hUnit, 25);
        return;
    }
    // nParam3 is 0 only until the first think gets past this step, so the companion is looked for
    // at the start and after that on a 3 percent roll. The roll comes before the search, which
    // keeps the costly probing of three rooms rare.
    if ((ptAi->nParam3 == 0 || AIChance(hUnit, 3)) && sCompanionDeadBehind(ptGame, hUnit, hRoom))
    {
        // With the companion dead behind it, the artillery goes into its own death mode instead of
        // shelling.
        AIOrWait(ptGame, hUnit, AIDoModeAtUnit(ptGame, hUnit, MONMODE_DEATH, hTarget), 10);
        return;
    }
    // From here on nParam3 is the frame of the last shell. The 1 marks the first think as done
    // without holding the monster back, except in the first frames of a game.
    ptAi->nParam3 = ptAi->nParam3 == 0 ? 1 : ptAi->nParam3;
    const int32_t nPause = AIGetAip(ptGame, ptParms, 2);
    // With a last shell at frame 1000 and a pause of 50, nothing is fired before frame 1050. The
    // idle lasts a full pause from now, so a think at 1030 looks again at 1080.
    if (AINow(ptGame) < ptAi->nParam3 + nPause)
    {
        AIIdle(ptGame, hUnit, nPause);
        return;
    }
    if (hTarget == nullptr || !AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)))
    {
        AIIdle(ptGame, hUnit, nPause);
        return;
    }
    // nParam2 counts the further shells of the same kind. With aip5 at 3, the shell that picks the
    // skill is followed by three more, so a volley has four shells. The count drops before the
    // landing point is searched, so a shell that finds no free point uses up its place in the
    // volley.
    if (ptAi->nParam2 > 0)
    {
        --ptAi->nParam2;
    }
    else
    {
        ptAi->nParam1 = static_cast<int32_t>(AISeedStep(hUnit) % sgcShellSkills.size());
        ptAi->nParam2 = AIGetAip(ptGame, ptParms, 5);
    }
    // AIDraw yields 0 up to one less than its limit. A spread of 5 therefore draws 0 to 9 and
    // moves the point by -5 to +4 on each axis around the target.
    const int32_t nSpread = AIGetAip(ptGame, ptParms, 4);
    SCOLLISIONPOINT tPoint{UnitGetPosX(hTarget) + AIDraw(hUnit, 2 * nSpread) - nSpread,
                           UnitGetPosY(hTarget) + AIDraw(hUnit, 2 * nSpread) - nSpread};
    // The search gets the point by address, and the shell is aimed at whatever the point holds
    // afterwards. On failure nParam3 stays as it was, so the retry after 15 frames need not sit
    // out another pause.
    if (CollisionGetFreeCoordinateWithStep(hRoom, &tPoint, 2, sgcCollisionShell, 3) == nullptr)
    {
        AIIdle(ptGame, hUnit, 15);
        return;
    }
    // The remainder is taken again because nParam1 is a plain AI field. Whatever it holds, even a
    // negative number, the index stays inside the array.
    const auto nIndex = static_cast<size_t>(ptAi->nParam1) % sgcShellSkills.size();
    // The shell is aimed at the ground: no target unit is passed, only the coordinates.
    AIDoSkill(ptGame, hUnit, MONMODE_ATTACK1, sgcShellSkills[nIndex], nullptr, tPoint.nX, tPoint.nY);
    // Starts the pause that the next thinks measure against.
    ptAi->nParam3 = AINow(ptGame);
}

// ---------------------------------------------------------------------------
// Row 127: the roamer
// ---------------------------------------------------------------------------

void AIRoamerThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    // The roamer enters itself in the player side's target list. The test keeps it from being
    // added again on later thinks.
    if (hUnit->nTargetListNo == UNIT_NO_TARGET_LIST)
    {
        TargetsAddTargetEx(ptGame, hUnit, 0, TARGETS_LIST_PLAYERSIDE);
    }
    HUNIT hTarget = ptParms->hTarget;
    if (hTarget != nullptr)
    {
        if (ptParms->bInRange)
        {
            AIDoModeAtUnit(ptGame, hUnit, MONMODE_ATTACK1, hTarget);
            // The next think is scheduled here in any case, aip1 frames on, so the result of the
            // attack need not be checked.
            AIScheduleThink(ptGame, hUnit, AIGetAip(ptGame, ptParms, 1));
            return;
        }
        // A target out of reach is chased only when it is nearer than aip3 and the aip2 roll
        // succeeds. Otherwise the roamer goes on sweeping as if it had no target.
        if (ptParms->nDistance < AIGetAip(ptGame, ptParms, 3) &&
            AIChance(hUnit, AIGetAip(ptGame, ptParms, 2)))
        {
            AISetPathParams(hUnit, 0, 100, 0);
            AIOrWait(ptGame, hUnit, AIRunToUnitPlain(ptGame, hUnit, hTarget), 10);
            return;
        }
    }
    const int32_t nX = UnitGetPosX(hUnit);
    const int32_t nY = UnitGetPosY(hUnit);
    // Gives 0 to 19. Each call steps the monster's seed, so the order of the draws below decides
    // the points that come out.
    const auto sStep = [hUnit]() { return static_cast<int32_t>(AISeedStep(hUnit) % 20); };
    // The first choice always heads towards lower X: 21 to 40 less than now, with Y changing by
    // -10 to +9. From X 200 the goal lies between 160 and 179.
    const int32_t nX1 = nX - 40 + sStep();
    const int32_t nY1 = nY - 10 + sStep();
    if (AIWalkToPointDrop(ptGame, hUnit, nX1, nY1) != 0)
    {
        return;
    }
    // Reached when the first walk did not start. The coin picks which side along Y is tried first,
    // and the third attempt takes the other one.
    const int32_t nSide = (AISeedStep(hUnit) & 1) != 0 ? 1 : -1;
    const int32_t nX2 = nX - 10 + sStep();
    // With nSide 1 the Y offset is -40 to -21, with nSide -1 it is +20 to +39. X stays within -10
    // to +9.
    const int32_t nY2 = nY - 10 + sStep() - 30 * nSide;
    if (AIWalkToPointDrop(ptGame, hUnit, nX2, nY2) != 0)
    {
        return;
    }
    const int32_t nX3 = nX - 10 + sStep();
    // Here 30 * nSide is added instead of subtracted, which mirrors the second attempt: nSide 1
    // now gives +20 to +39.
    const int32_t nY3 = nY - 10 + AIDraw(hUnit, 20) + 30 * nSide;
    if (AIWalkToPointDrop(ptGame, hUnit, nX3, nY3) != 0)
    {
        return;
    }
    AIIdle(ptGame, hUnit, 15);
}

// ---------------------------------------------------------------------------
// Row 128: the support caster
// ---------------------------------------------------------------------------

namespace
{

// Casts the first column's skill around the monster. The mode comes from hSkill while the skill
// number is read from column 1, so hSkill must be the monster's own skill of that same column.
void sCastAroundSelf(SGAMEDATA* ptGame, HUNIT hUnit, const SAIPARMS* ptParms, HSKILL hSkill)
{
    AIOrWait(ptGame, hUnit,
             AIDoSkillAroundSelf(hUnit, AIGetAip(ptGame, ptParms, 2), AIGetClassSkill(ptParms, 1),
                                 SkillsGetMode(hSkill)),
             10);
}

// Step 6: heal or raise kin with the second skill, else call a spawn with the
// fifth. FALSE when the step is not entered.
bool sSupportKin(SGAMEDATA* ptGame, HUNIT hUnit, const SAIPARMS* ptParms)
{
    const int32_t nSkill2 = AIGetClassSkill(ptParms, 2);
    // Numbers of 0 and below count as no skill here. The table is asked before the roll, so a
    // class without a second skill draws nothing from the seed in this step.
    if (nSkill2 <= 0 || !AIChance(hUnit, AIGetAip(ptGame, ptParms, 4)) || !AIMonsterHasSkill(hUnit, nSkill2))
    {
        return false;
    }
    // The search function leaves its find in this record, and hCommon is read from it after the
    // search. The record lives on the stack and must not be kept beyond this call.
    SAISEARCHSUPPORT tRecord{nullptr, nullptr, 0, 0, sgcSupportReach, sgcSupportLife};
    const SAISEARCH tSearch{&tRecord, AISearchSupportTargets, sgcSearchKindCaller};
    AISearchUnits(ptGame, hUnit, &tSearch);
    if (tRecord.hCommon != nullptr)
    {
        // Returns true even when the skill does not start, since sUseSlot has then scheduled a
        // wait and the think must end here.
        sUseSlot(ptGame, hUnit, ptParms, 2, tRecord.hCommon);
        return true;
    }
    if (AIGetClassSkill(ptParms, 5) > 0 && sCanStandAt(AIClassIfPresent(MONSTER_BROOD_CALLER), hUnit))
    {
        // The spawn class is stored in the AI control before the fifth skill is used. UnitGetRoom
        // cannot give NULL at this point, because sCanStandAt has already refused a monster
        // without a room.
        ptParms->ptAi->nSpawnClass =
            MonsterGetLevelVariant(UnitGetRoom(hUnit), AIClassIfPresent(MONSTER_SHIFTING_HUSK));
        sUseSlot(ptGame, hUnit, ptParms, 5, ptParms->hTarget);
        return true;
    }
    // With no kin to help and no spawn to call, the monster wanders. Once past the first test, the
    // step ends the think in every case.
    AIWanderOrWait(ptGame, hUnit, 6);
    return true;
}

} // namespace

void AISupportCasterThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    A5Q4AiRaiseStatus(ptGame);
    // The state is ended at the start of each think, ahead of every return, so channeling from an
    // earlier cast does not last into the next action.
    if (StatsGetState(hUnit, STATE_CHANNELING) != 0)
    {
        StatsSetState(hUnit, STATE_CHANNELING, 0);
    }
    HUNIT hTarget = ptParms->hTarget;
    HSKILL hSkill1 = sOwnSkill(hUnit, ptParms, 1);
    if (hTarget == nullptr)
    {
        // Without a target the skill around itself answers only a recent hit. Otherwise the caster
        // rests 25 frames.
        if (hSkill1 != nullptr && AIWasJustHit(hUnit))
        {
            sCastAroundSelf(ptGame, hUnit, ptParms, hSkill1);
            return;
        }
        AIIdle(ptGame, hUnit, 25);
        return;
    }
    if (hSkill1 != nullptr && ptParms->bInRange && AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)))
    {
        sCastAroundSelf(ptGame, hUnit, ptParms, hSkill1);
        return;
    }
    // Steps back from a target nearer than aip5 on a 40 percent roll. If the step does not start,
    // the think goes on to the skills.
    if (ptParms->nDistance < AIGetAip(ptGame, ptParms, 5) && AIChance(hUnit, 40) &&
        AIStepFromUnit(ptGame, hUnit, hTarget, 5, 1) != 0)
    {
        return;
    }
    const int32_t nSkill3 = AIGetClassSkill(ptParms, 3);
    if (nSkill3 > 0 && sOwnSkill(hUnit, ptParms, 3) != nullptr &&
        AIChance(hUnit, AIGetAip(ptGame, ptParms, 3)))
    {
        // The third skill is not aimed at the current target itself but at a unit the search finds
        // from it, using the level at which this monster has the skill.
        HUNIT hNear = SkillsFindTargetNear(hUnit, hTarget, nSkill3, AIGetOwnSkillLevel(hUnit, nSkill3));
        if (hNear != nullptr && sUseSlot(ptGame, hUnit, ptParms, 3, hNear))
        {
            return;
        }
    }
    // Worked out once because the fourth skill is offered twice: on a 60 percent roll before the
    // support step, and without a roll after it. For a target nearer than 14, support therefore
    // gets its turn only when that first roll fails.
    const bool bSkill4 = AIGetClassSkill(ptParms, 4) > 0 && sOwnSkill(hUnit, ptParms, 4) != nullptr;
    if (bSkill4 && AIChance(hUnit, 60) && ptParms->nDistance < 14)
    {
        sUseSlot(ptGame, hUnit, ptParms, 4, hTarget);
        return;
    }
    if (sSupportKin(ptGame, hUnit, ptParms))
    {
        return;
    }
    if (bSkill4 && ptParms->nDistance < 14)
    {
        sUseSlot(ptGame, hUnit, ptParms, 4, hTarget);
        return;
    }
    // Left for a target too far for the fourth skill, or a caster without that skill: it mostly
    // walks closer and otherwise waits a moment.
    if (AIChance(hUnit, 60))
    {
        AIOrWait(ptGame, hUnit, AIWalkToUnitPlain(ptGame, hUnit, hTarget), 10);
        return;
    }
    AIIdle(ptGame, hUnit, 5);
}

// ---------------------------------------------------------------------------
// Row 129: the spawner
// ---------------------------------------------------------------------------

void AISpawnerInit(SGAMEDATA* ptGame, HUNIT, SAIPARMS* ptParms)
{
    // nParam1 is the frame of the last spawn and nParam2 the number of spawns so far. Starting
    // from the current frame makes the first spawn wait a full interval. The class -1 means not
    // chosen yet.
    ptParms->ptAi->nParam1 = AINow(ptGame);
    ptParms->ptAi->nParam2 = 0;
    ptParms->ptAi->nSpawnClass = -1;
}

namespace
{

bool sGenericSpawn(int32_t nClass)
{
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(nClass);
    return ptRow != nullptr && DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_GENERICSPAWN);
}

// A class of the level's monster list that may be spawned anywhere: a
// random entry, else the first that fits, else the fallback class.
int32_t sChooseSpawnClass(SGAMEDATA* ptGame, HUNIT hUnit)
{
    const SREGIONSTATS* ptRegion = MonRegionGet(ptGame->ptMonsterRegions, MonsterGetRegionIndex(hUnit));
    // The count is capped at MONSTER_NODES, so the loops below never go past that many entries. A
    // missing region counts as an empty list and leads to the fallback class.
    const int32_t nCount = ptRegion != nullptr ? std::min<int32_t>(ptRegion->bNodeCount, MONSTER_NODES) : 0;
    if (nCount > 0)
    {
        const int32_t nClass = ptRegion->tNodes[AIDraw(hUnit, nCount)].wClass;
        if (sGenericSpawn(nClass))
        {
            return nClass;
        }
        // Takes the first fitting entry when the drawn one does not fit, which favours entries
        // near the front. With four entries of which 1 and 3 fit, draws 0, 1 and 2 all give entry
        // 1 and only draw 3 gives entry 3.
        for (int32_t i = 0; i < nCount; ++i)
        {
            if (sGenericSpawn(ptRegion->tNodes[i].wClass))
            {
                return ptRegion->tNodes[i].wClass;
            }
        }
    }
    return MonsterValidateClass(MONSTER_STRAY_SPAWN);
}

} // namespace

void AISpawnerThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    HUNIT hTarget = ptParms->hTarget;
    if (hTarget == nullptr)
    {
        AIIdle(ptGame, hUnit, 20);
        return;
    }
    // Chosen at the first think with a target and then kept, so one spawner brings out a single
    // class.
    if (ptAi->nSpawnClass == -1)
    {
        ptAi->nSpawnClass = sChooseSpawnClass(ptGame, hUnit);
    }
    if (ptParms->nDistance <= 20)
    {
        // aip3 is the budget. With 3, the spawner makes three spawns, and the next think with a
        // target within 20 sends it into its death mode. The flag is set before that mode starts.
        if (ptAi->nParam2 >= AIGetAip(ptGame, ptParms, 3))
        {
            hUnit->dwFlags |= sgcNoDropFlag;
            AIOrWait(ptGame, hUnit, AIDoModeAtPoint(ptGame, hUnit, MONMODE_DEATH, 0, 0), 10);
            return;
        }
        if (std::abs(AINow(ptGame) - ptAi->nParam1) >= AIGetAip(ptGame, ptParms, 1))
        {
            // The interval restarts before the place is tested. A spot where nothing can stand
            // costs another full interval but nothing from the budget.
            ptAi->nParam1 = AINow(ptGame);
            if (sCanStandAt(AIClassIfPresent(MONSTER_BROOD_CALLER), hUnit))
            {
                // Counted when the spawn is attempted, before it is known whether the skill
                // starts.
                ++ptAi->nParam2;
                AIOrWait(ptGame, hUnit,
                         AIDoSkillNow(ptGame, hUnit, SKILL_DORMANT_GAZE, hTarget, UnitGetPosX(hTarget),
                                      UnitGetPosY(hTarget)),
                         20);
                return;
            }
        }
    }
    AIIdle(ptGame, hUnit, 20);
}

// ---------------------------------------------------------------------------
// Rows 130, 136, 137, 139 and 141
// ---------------------------------------------------------------------------

void AISimpleCasterThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    HUNIT hTarget = ptParms->hTarget;
    // In reach only the plain attack is considered. The skill below is for targets outside attack
    // range.
    if (ptParms->bInRange)
    {
        if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)))
        {
            AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hTarget);
            return;
        }
        AIIdle(ptGame, hUnit, 15);
        return;
    }
    const int32_t nSkill = AIGetClassSkill(ptParms, 1);
    // A skill number of 0 passes here, unlike in the support caster, but the number must have a
    // row in the skill table. The distance and chance tests come last, so no roll is spent on a
    // class without the skill.
    if (nSkill >= 0 && DataTablesGetSkillStats(nSkill) != nullptr &&
        ptParms->nDistance < AIGetAip(ptGame, ptParms, 3) && AIChance(hUnit, AIGetAip(ptGame, ptParms, 4)))
    {
        sUseSlot(ptGame, hUnit, ptParms, 1, hTarget);
        return;
    }
    if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 2)))
    {
        AIWalkToOrWait(ptGame, hUnit, hTarget, 0);
        return;
    }
    AIIdle(ptGame, hUnit, 15);
}

// Counts in nParam1 the thinks in a row that find the target in neutral mode, and pounces when the
// count passes aip2. Until then it keeps up with the target, by a warp when far off and by walking
// otherwise.
void AIStalkerThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    HUNIT hTarget = ptParms->hTarget;
    const int32_t eType = UnitGetType(hTarget);
    if ((eType == UNIT_PLAYER || eType == UNIT_MONSTER) && UnitGetMode(hTarget) == MONMODE_NEUTRAL)
    {
        // With aip2 at 3, the fourth such think pounces. The count restarts at 0, so the next
        // pounce needs the full wait again.
        if (++ptAi->nParam1 > AIGetAip(ptGame, ptParms, 2))
        {
            ptAi->nParam1 = 0;
            AIDoSkill(ptGame, hUnit, MONMODE_ATTACK1, SKILL_STALKER_POUNCE, hTarget, UnitGetPosX(hTarget),
                      UnitGetPosY(hTarget));
            return;
        }
    }
    else
    {
        ptAi->nParam1 = 0;
    }
    // The warp is tried before the walk, because a target beyond this limit would normally pass
    // the walking test too. If the warp fails, the stalker falls back to walking.
    if (ptParms->nDistance > AIGetAip(ptGame, ptParms, 3) &&
        SUnitWarpUnit(ptGame, hUnit, UnitGetRoom(hTarget), UnitGetPosX(hTarget), UnitGetPosY(hTarget), 0, 0))
    {
        AIIdle(ptGame, hUnit, 25);
        return;
    }
    if (ptParms->nDistance > AIGetAip(ptGame, ptParms, 1))
    {
        AIOrWait(ptGame, hUnit, AIWalkToUnitPlain(ptGame, hUnit, hTarget), 10);
        return;
    }
    AIIdle(ptGame, hUnit, 25);
}

// Search callback: returning the candidate accepts it, NULL rejects it. Only monsters that pass
// the skill target test and lie within the hunting range are accepted.
HUNIT AISearchSkillTarget(SGAMEDATA* ptGame, HUNIT hSearcher, HUNIT hCandidate, void*)
{
    // The hunter never hunts itself.
    if (hCandidate == hSearcher || UnitGetType(hCandidate) != UNIT_MONSTER ||
        !SkillsTestMonsterTarget(ptGame, hCandidate) || AIGetDistance(hSearcher, hCandidate) >= sgcHuntRange)
    {
        return nullptr;
    }
    return hCandidate;
}

// Strikes its regular target when in reach, then looks for other monsters to hunt, and backs away
// from the target only when there is no prey.
void AIMonsterHunterThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    HUNIT hTarget = ptParms->hTarget;
    if (ptParms->bInRange)
    {
        AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hTarget);
        return;
    }
    // No record is passed, since the callback ignores its last parameter. The prey comes back as
    // the result of the search itself.
    const SAISEARCH tSearch{nullptr, AISearchSkillTarget, sgcSearchKindCaller};
    HUNIT hPrey = AISearchUnits(ptGame, hUnit, &tSearch);
    if (hPrey != nullptr)
    {
        if (UnitIsInAttackRange(hUnit, hPrey, 0))
        {
            AIDoSkill(ptGame, hUnit, MONMODE_SKILL2, SKILL_HUNTING_MAW, hPrey, UnitGetPosX(hPrey),
                      UnitGetPosY(hPrey));
            return;
        }
        AIOrWait(ptGame, hUnit, AIWalkToUnitPlain(ptGame, hUnit, hPrey), 10);
        return;
    }
    if (ptParms->nDistance < AIGetAip(ptGame, ptParms, 1))
    {
        AIOrWait(ptGame, hUnit, AIStepFromUnit(ptGame, hUnit, hTarget, AIGetAip(ptGame, ptParms, 2), 0), 10);
        return;
    }
    AIIdle(ptGame, hUnit, 25);
}

// Dies with its owner or when its time is up, whichever a think notices first. Both tests come
// before the attack, so a minion past its end does not strike again.
void AITimedMinionThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    HUNIT hOwner = SUnitGetOwner(ptGame, hUnit);
    if (hOwner == nullptr || SUnitIsDead(hOwner))
    {
        sKillSelf(ptGame, hUnit);
        return;
    }
    if (ptAi->nParam3 == 0)
    {
        const int32_t nTime = AIGetAip(ptGame, ptParms, 3);
        // nParam3 holds the last frame of its life, and 0 means not set yet, so the time is drawn
        // once. With aip3 at 10 the draw adds 0 to 9, which gives 25 * 10 to 25 * 19, or 250 to
        // 475 frames.
        ptAi->nParam3 = AINow(ptGame) + 25 * (nTime + AIDraw(hUnit, nTime));
    }
    if (AINow(ptGame) > ptAi->nParam3)
    {
        sKillSelf(ptGame, hUnit);
        return;
    }
    if (ptParms->bInRange && AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)))
    {
        AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, ptParms->hTarget);
        return;
    }
    AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 2));
}

void AIPlainSkillThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    HUNIT hTarget = ptParms->hTarget;
    const int32_t nWait = AIGetAip(ptGame, ptParms, 4);
    if (ptParms->bInRange)
    {
        if (!AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)))
        {
            AIIdle(ptGame, hUnit, nWait);
        }
        else if (AIGetClassSkill(ptParms, 1) < 0 || !AIChance(hUnit, AIGetAip(ptGame, ptParms, 3)))
        {
            AIDoModeAtUnit(ptGame, hUnit, MONMODE_ATTACK1, hTarget);
        }
        else
        {
            sUseSlot(ptGame, hUnit, ptParms, 1, hTarget);
        }
    }
    else if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 2)))
    {
        // The result of the walk is not needed, because the think scheduled at the end comes
        // whether or not the walk started.
        AIWalkToUnitPlain(ptGame, hUnit, hTarget);
    }
    // Whatever was scheduled above, the next think comes after aip4 frames.
    AIScheduleThink(ptGame, hUnit, nWait);
}
