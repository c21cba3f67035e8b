// The AI driver: the two charts, the AI event of a monster with its door,
// forced-target, target and common steps before the installed think, the
// state changes, flight from a caster, and the sleep think that stands in
// for every row without a think of its own.
#include <algorithm>
#include <array>

#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/Objects.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/UnitObject.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiThinkInternal.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/HandlerChart.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/Palu/Palu.h"

// ---------------------------------------------------------------------------
// The charts
// ---------------------------------------------------------------------------

namespace
{

// Rows are {target mode, init, think, leave}, commented with the row's name
// in the AI column's table. A NULL think sleeps until the row's think exists.
constexpr AIMAINCHART sgAiFunctionTable = {{
    /* 0 None */ {0, nullptr, AIEmptyThink, nullptr},
    /* 1 Sleep */ {0, nullptr, AISleepThink, nullptr},
    /* 2 Melee2 */ {1, nullptr, AIThinkRow2, nullptr},
    /* 3 Melee3 */ {1, nullptr, AIThinkRow3, nullptr},
    /* 4 Skirmish4 */ {1, nullptr, AIThinkRow4, nullptr},
    /* 5 Skirmish5 */ {1, nullptr, AIThinkRow5, nullptr},
    /* 6 Group6 */ {1, nullptr, AIThinkRow6, nullptr},
    /* 7 Skirmish7 */ {1, nullptr, AIThinkRow7, nullptr},
    /* 8 Group8 */ {1, nullptr, AIThinkRow8, nullptr},
    /* 9 Melee9 */ {1, nullptr, AIThinkRow9, nullptr},
    /* 10 Skirmish10 */ {1, nullptr, AIThinkRow10, nullptr},
    /* 11 Skirmish11 */ {1, nullptr, AIThinkRow11, AILeaveRow11},
    /* 12 Melee12 */ {1, nullptr, AIThinkRow12, nullptr},
    /* 13 Group13 */ {1, nullptr, AIThinkRow13, nullptr},
    /* 14 Group14 */ {1, nullptr, AIThinkRow14, nullptr},
    /* 15 Caster15 */ {4, nullptr, AIThinkRow15, AILeaveRow15},
    /* 16 Caster16 */ {1, nullptr, AIThinkRow16, nullptr},
    /* 17 Caster17 */ {1, nullptr, AIThinkRow17, nullptr},
    /* 18 Group18 */ {1, nullptr, AIThinkRow18, nullptr},
    /* 19 Melee19 */ {1, nullptr, AIThinkRow12, nullptr},
    /* 20 Group20 */ {1, nullptr, AIThinkRow20, nullptr},
    /* 21 Skirmish21 */ {1, nullptr, AIThinkRow21, nullptr},
    /* 22 Group22 */ {1, nullptr, AIThinkRow22, nullptr},
    /* 23 Burrow23 */ {1, nullptr, AIThinkRow23, nullptr},
    /* 24 Skirmish24 */ {1, nullptr, AIThinkRow24, nullptr},
    /* 25 RitualDance */ {1, nullptr, AIThinkRow25, nullptr},
    /* 26 Skirmish26 */ {1, nullptr, AIThinkRow26, nullptr},
    /* 27 Caster27 */ {1, nullptr, AIThinkRow27, nullptr},
    /* 28 Skirmish28 */ {1, nullptr, AIThinkRow28, nullptr},
    /* 29 Skirmish29 */ {1, nullptr, AIThinkRow29, AILeaveRow29},
    /* 30 Group30 */ {1, nullptr, AIThinkRow30, nullptr},
    /* 31 ExitingNpc */ {0, nullptr, AIExitingNpcThink, nullptr},
    /* 32 TownNpc */ {0, nullptr, AITownNpcThink, nullptr},
    /* 33 Shooter33 */ {1, nullptr, AIThinkRow33, nullptr},
    /* 34 Caster34 */ {1, nullptr, AIThinkRow34, nullptr},
    /* 35 Caster35 */ {1, nullptr, AIThinkRow35, nullptr},
    /* 36 Caster36 */ {1, nullptr, AIThinkRow36, nullptr},
    /* 37 Skirmish37 */ {1, nullptr, AIThinkRow37, nullptr},
    /* 38 Melee38 */ {1, nullptr, AIThinkRow38, nullptr},
    /* 39 Melee39 */ {1, nullptr, AIThinkRow39, nullptr},
    /* 40 Spawn40 */ {1, nullptr, AIThinkRow40, nullptr},
    /* 41 ScriptedNpc */ {0, nullptr, AIScriptedNpcThink, nullptr},
    /* 42 OccasionalCast */ {0, nullptr, AIOccasionalCastThink, nullptr},
    /* 43 Spawn43 */ {1, AIInitTimerParams, AIThinkRow43, nullptr},
    /* 44 Caster44 */ {1, nullptr, AIThinkRow44, nullptr},
    /* 45 Spawn45 */ {1, AIInitTimerParams, AIThinkRow45, nullptr},
    /* 46 Spawn46 */ {1, nullptr, AIThinkRow46, nullptr},
    /* 47 Melee47 */ {1, nullptr, AIThinkRow47, nullptr},
    /* 48 Skirmish48 */ {1, nullptr, AIThinkRow48, nullptr},
    /* 49 Caster49 */ {1, nullptr, AIThinkRow49, nullptr},
    /* 50 Shooter50 */ {1, nullptr, AIThinkRow50, nullptr},
    /* 51 BossTwin */ {1, nullptr, AIBossTwinThink, AIBossTwinLeave},
    /* 52 Burrow52 */ {5, nullptr, AIThinkRow52, AILeaveRow52},
    /* 53 Caster53 */ {1, nullptr, AIThinkRow53, nullptr},
    /* 54 LeavingNpc */ {0, nullptr, AILeavingNpcThink, nullptr},
    /* 55 Caster55 */ {1, nullptr, AIThinkRow55, nullptr},
    /* 56 Burrow56 */ {2, nullptr, AIThinkRow56, nullptr},
    /* 57 Burrow57 */ {2, nullptr, AIThinkRow57, nullptr},
    /* 58 GuardNpc */ {0, nullptr, AIGuardNpcThink, nullptr},
    /* 59 HomeGuard */ {1, AIHomeGuardInit, AIHomeGuardThink, nullptr},
    /* 60 NeutralFightNear */ {0, nullptr, AINeutralFightNearThink, nullptr},
    /* 61 Hireling */ {0, nullptr, AIThinkState4, AILeaveState4},
    /* 62 AttackNearest */ {1, nullptr, AIAttackNearestThink, nullptr},
    /* 63 Shooter63 */ {1, nullptr, AIThinkRow63, nullptr},
    /* 64 Shooter64 */ {1, nullptr, AIThinkRow64, nullptr},
    /* 65 Group65 */ {1, nullptr, AIThinkRow65, AILeaveState4},
    /* 66 Spawn66 */ {0, nullptr, AIThinkRow66, nullptr},
    /* 67 SummonedCaster */ {0, nullptr, AIThinkState7, nullptr},
    /* 68 Spawn68 */ {1, nullptr, AIThinkRow68, nullptr},
    /* 69 Melee69 */ {1, nullptr, AIThinkRow69, nullptr},
    /* 70 Skirmish70 */ {1, nullptr, AIThinkRow70, nullptr},
    /* 71 Group71 */ {1, nullptr, AIThinkRow71, nullptr},
    /* 72 Melee72 */ {1, nullptr, AIThinkRow72, nullptr},
    /* 73 Skirmish73 */ {1, nullptr, AIThinkRow73, nullptr},
    /* 74 Shooter74 */ {1, nullptr, AIThinkRow74, nullptr},
    /* 75 Group75 */ {1, nullptr, AIThinkRow75, nullptr},
    /* 76 Spawn76 */ {1, nullptr, AIThinkRow76, nullptr},
    /* 77 Spawn77 */ {2, nullptr, AIThinkRow77, nullptr},
    /* 78 Shooter78 */ {1, nullptr, AIThinkRow78, nullptr},
    /* 79 Shooter79 */ {1, nullptr, AIThinkRow79, nullptr},
    /* 80 Spawn80 */ {2, nullptr, AIThinkRow80, nullptr},
    /* 81 QuestFollowerNpc */ {0, nullptr, AIQuestFollowerNpcThink, nullptr},
    /* 82 Spawn82 */ {1, nullptr, AIThinkRow82, nullptr},
    /* 83 Spawn83 */ {0, nullptr, AIThinkRow83, nullptr},
    /* 84 Spawn84 */ {0, AIInitRow84, AIThinkRow84, nullptr},
    /* 85 Shooter85 */ {1, nullptr, AIThinkRow85, nullptr},
    /* 86 TimedCaster */ {2, nullptr, AITimedCasterThink, nullptr},
    /* 87 Melee87 */ {1, nullptr, AIThinkRow87, nullptr},
    /* 88 SingleStrike */ {1, nullptr, AISingleStrikeThink, nullptr},
    /* 89 Caster89 */ {1, nullptr, AIThinkRow89, nullptr},
    /* 90 PlainMelee */ {1, nullptr, AIPlainMeleeThink, nullptr},
    /* 91 QuestWalkerNpc */ {1, nullptr, AIQuestWalkerNpcThink, nullptr},
    /* 92 Spawn92 */ {1, nullptr, AIThinkRow80, nullptr},
    /* 93 Shooter93 */ {1, nullptr, AIThinkRow93, nullptr},
    /* 94 Shooter94 */ {1, nullptr, AIThinkRow94, nullptr},
    /* 95 Group95 */ {1, nullptr, AIThinkRow95, nullptr},
    /* 96 Group96 */ {1, nullptr, AIThinkRow96, nullptr},
    /* 97 Melee97 */ {1, nullptr, AIThinkRow97, nullptr},
    /* 98 Melee98 */ {1, nullptr, AIThinkRow98, nullptr},
    /* 99 DirectionalAttack */ {1, nullptr, AIDirectionalAttackThink, nullptr},
    /* 100 Dormant */ {0, nullptr, AISleepThink, nullptr},
    /* 101 ChargedShooter */ {0, AIChargedPetInit, AIChargedShooterThink, nullptr},
    /* 102 Shuttle */ {0, AIShuttleInit, AIShuttleThink, nullptr},
    /* 103 OwnerCaster */ {0, nullptr, AIOwnerCasterThink, nullptr},
    /* 104 CorpseShooter */ {0, AIChargedPetInit, AICorpseShooterThink, nullptr},
    /* 105 Mimic */ {2, AIMimicInit, AIMimicThink, nullptr},
    /* 106 SkillPet */ {2, AISkillPetInit, AISkillPetThink, nullptr},
    /* 107 Familiar */ {2, AIFamiliarInit, AIFamiliarThink, nullptr},
    /* 108 Companion */ {0, nullptr, AICompanionThink, nullptr},
    /* 109 WarpingPet */ {0, nullptr, AIWarpingPetThink, nullptr},
    /* 110 PoisonerPet */ {2, AIHelperPetInit, AIPoisonerPetThink, nullptr},
    /* 111 SupportPet */ {2, AIHelperPetInit, AISupportPetThink, nullptr},
    /* 112 GuardianPet */ {0, nullptr, AIGuardianPetThink, nullptr},
    /* 113 Rider113 */ {1, nullptr, AIThinkRow113, nullptr},
    /* 114 Caster114 */ {1, nullptr, AIThinkRow114, nullptr},
    /* 115 Rider115 */ {1, nullptr, AIThinkRow115, nullptr},
    /* 116 Group116 */ {1, nullptr, AIThinkRow116, nullptr},
    /* 117 SelfDestruct */ {1, nullptr, AIThinkState15, nullptr},
    /* 118 Shooter118 */ {1, nullptr, AIThinkRow118, nullptr},
    /* 119 Shooter119 */ {1, nullptr, AIThinkRow119, nullptr},
    /* 120 Group120 */ {1, nullptr, AIThinkRow120, nullptr},
    /* 121 Shooter121 */ {1, AIInitTimerParams, AIThinkRow121, nullptr},
    /* 122 Rider122 */ {1, AIInitRow122, AIThinkRow122, nullptr},
    /* 123 Melee123 */ {1, nullptr, AIThinkRow123, nullptr},
    /* 124 Caster124 */ {1, nullptr, AIThinkRow124, nullptr},
    /* 125 Melee125 */ {1, nullptr, AIThinkRow125, nullptr},
    /* 126 Artillery */ {1, nullptr, AIArtilleryThink, nullptr},
    /* 127 Roamer */ {2, AIEmptyThink, AIRoamerThink, nullptr},
    /* 128 SupportCaster */ {2, AIEmptyThink, AISupportCasterThink, AILeaveState4},
    /* 129 Spawner */ {1, AISpawnerInit, AISpawnerThink, nullptr},
    /* 130 SimpleCaster */ {1, nullptr, AISimpleCasterThink, nullptr},
    /* 131 GroupExit */ {2, nullptr, AIGroupExitThink, nullptr},
    /* 132 PortalWatch */ {0, nullptr, AIPortalWatchThink, nullptr},
    /* 133 Trio */ {2, nullptr, AITrioThink, nullptr},
    /* 134 WaveMaster */ {2, AIEmptyThink, AIWaveMasterThink, nullptr},
    /* 135 Boss */ {0, nullptr, AIBossThink, AIBossLeave},
    /* 136 Stalker */ {1, nullptr, AIStalkerThink, nullptr},
    /* 137 MonsterHunter */ {1, nullptr, AIMonsterHunterThink, nullptr},
    /* 138 ExitSeeker */ {1, nullptr, AIExitSeekerThink, nullptr},
    /* 139 TimedMinion */ {1, nullptr, AITimedMinionThink, nullptr},
    /* 140 BossClone */ {0, nullptr, AIBossCloneThink, AIBossLeave},
    /* 141 PlainSkill */ {1, nullptr, AIPlainSkillThink, nullptr},
    /* 142 Caster142 */ {1, nullptr, AIThinkRow142, nullptr},
    /* 143 SkillPetBasic */ {2, AISkillPetBasicInit, AISkillPetThink, nullptr},
}};
// A monster's nAI value is used directly as the index into this chart, so a row added or removed
// in the middle would give later monsters another row's think. The assert checks the count and not
// the order; the numbers in the row comments are the guide for that.
static_assert(sgAiFunctionTable.size() == NUM_AI_ROWS);

// Rows have the same four columns as the main chart but are indexed by the state in the AI
// control, not by monster class. Row 0 is empty because AIGetFunctionEntry sends state 0 to the
// main chart and does not read it here.
constexpr AISTATECHART sgAiSpecialStateTable = {{
    /* 0 (the main chart) */ {0, nullptr, nullptr, nullptr},
    /* 1 sleep */ {0, nullptr, AISleepThink, nullptr},
    /* 2 hover */ {1, nullptr, AIThinkState2, nullptr},
    /* 3 group patrol */ {1, AIGroupPatrolInit, AIGroupPatrolThink, nullptr},
    /* 4 hireling */ {0, nullptr, AIThinkState4, AILeaveState4},
    /* 5 neutral fight near */ {0, nullptr, AINeutralFightNearThink, nullptr},
    /* 6 neutral fight */ {0, nullptr, AINeutralFightThink, nullptr},
    /* 7 summoned fighter or caster */ {0, nullptr, AIThinkState7, nullptr},
    /* 8 attack nearest */ {1, nullptr, AIAttackNearestThink, nullptr},
    /* 9 group wait */ {1, nullptr, AIGroupWaitThink, nullptr},
    /* 10 melee only */ {1, nullptr, AIMeleeOnlyThink, nullptr},
    /* 11 flee */ {1, AIFleeInit, AIFleeThink, nullptr},
    /* 12 attracted */ {0, nullptr, AIAttractedThink, nullptr},
    /* 13 guard home */ {1, nullptr, AIGuardHomeThink, nullptr},
    /* 14 */ {1, nullptr, AIThinkState14, nullptr},
    /* 15 */ {1, nullptr, AIThinkState15, nullptr},
    /* 16 */ {1, AIInitState16, AIThinkState16, nullptr},
    /* 17 melee only */ {2, nullptr, AIMeleeOnlyThink, nullptr},
}};
// AISetState accepts states from 0 up to NUM_AI_STATES - 1, so the chart must hold exactly that
// many rows for each accepted state to have one.
static_assert(sgAiSpecialStateTable.size() == NUM_AI_STATES);

constexpr SAICHARTS sgcBuiltInCharts = {&sgAiFunctionTable, &sgAiSpecialStateTable};
// The charts in force; only tests install others.
const SAICHARTS* sgptCharts = &sgcBuiltInCharts;

} // namespace

const SAICHARTS& AIGetCharts()
{
    return *sgptCharts;
}

const SAICHARTS& AIGetBuiltInCharts()
{
    return sgcBuiltInCharts;
}

// Keeps the pointer and copies nothing, so the caller's charts must outlive their use. Passing
// NULL puts the built-in pair back. Functions already installed in a monster's control stay there
// until its next state change.
void AIInstallCharts(const SAICHARTS* ptCharts)
{
    sgptCharts = ptCharts != nullptr ? ptCharts : &sgcBuiltInCharts;
}

namespace
{

// All bits set marks an AI control without a forced target; sAIHandleForcedTarget writes it back
// once the target is lost.
constexpr uint32_t sgcNoId = 0xFFFFFFFF;
constexpr int32_t sgcNoStat = -1;
// With the constant below this bounds an inclusive range of state numbers that is compared
// numerically. A state inserted between the two in the enumeration would fall under the
// MonsterCanSwitchAi rule as well.
constexpr int32_t sgcLastSwitchedState = AI_SPECIAL_ATTRACTED;
constexpr int32_t sgcFirstSwitchedState = AI_SPECIAL_MELEE_ONLY;
constexpr uint16_t sgcCollisionDoor = 0x800;
constexpr int32_t sgcDoorSearchSquared = 9;
constexpr int32_t sgcDoorSearchKind = 8;
constexpr int32_t sgcApproachSearchKind = 11;
constexpr uint16_t sgcEventCodeSighted = 16;
constexpr std::array<int32_t, 3> sgcStandingBaseIds = {MONSTER_PACK_LURCHER, MONSTER_RESERVED345,
                                                       MONSTER_RESERVED557};
constexpr uint32_t sgcUnitFlagTargetable = 0x4;
constexpr int32_t sgcSleepFrames = 200;

// Yields NULL for a missing unit, for anything but a monster and for a monster without its data,
// so the type is tested before the union member is read. AIThink and AISetState both stop on a
// NULL control.
SAICONTROL* sControl(HUNIT hUnit)
{
    if (hUnit == nullptr || UnitGetType(hUnit) != UNIT_MONSTER || hUnit->uTypeData.ptMonsterData == nullptr)
    {
        return nullptr;
    }
    return hUnit->uTypeData.ptMonsterData->ptAi;
}

bool sCanWalk(const SMONSTERSTATS2* ptRow2)
{
    // The shift binds tighter than the &, so this tests the single bit numbered MONMODE_WALK in
    // the mode mask. A missing row counts as unable to walk.
    return ptRow2 != nullptr && (ptRow2->dwModes >> MONMODE_WALK & 1) != 0;
}

bool sHasFlag(const SMONSTERSTATS* ptRow, int nFlag)
{
    return ptRow != nullptr && DataTablesMonStatsHasFlag(*ptRow, nFlag);
}

// The door a monster stands in, when it may open it: asks to operate it and
// waits 5 frames.
bool sOpenDoor(SGAMEDATA* ptGame, HUNIT hUnit, const SMONSTERSTATS* ptRow)
{
    // Three cheap tests come before the unit search: the class may open doors, the unit has a path
    // to ask, and the collision at its own position carries the door bit. Most events end here
    // without searching.
    if (!sHasFlag(ptRow, MONSTATSFLAG_OPENDOORS) || hUnit->hPath == nullptr ||
        (PathGetPositionCollision(hUnit->hPath) & sgcCollisionDoor) == 0)
    {
        return false;
    }
    SAISEARCHDOOR tRecord{nullptr, sgcDoorSearchSquared};
    const SAISEARCH tSearch{&tRecord, nullptr, sgcDoorSearchKind};
    AISearchUnits(ptGame, hUnit, &tSearch);
    const SOBJECTDATA* ptObject = tRecord.hBest != nullptr ? UnitGetObjectRow(tRecord.hBest) : nullptr;
    // Nothing found, a unit without an object row, or an object not open to monsters all mean that
    // no door is handled, and the event goes on to the later steps.
    if (ptObject == nullptr || ptObject->nMonsterOK == 0)
    {
        return false;
    }
    ObjModeOperateRequest(ptGame, hUnit, UNIT_OBJECT, UnitGetId(tRecord.hBest));
    // The idle also queues the next AI event. It is needed because returning true makes AIThink
    // stop before any think could schedule one.
    AIIdle(ptGame, hUnit, 5);
    return true;
}

// A monster with a forced target keeps near it; true when that ended the
// event.
bool sAIHandleForcedTarget(SGAMEDATA* ptGame, HUNIT hUnit, SAICONTROL* ptAi, const SMONSTERSTATS2* ptRow2)
{
    if (ptAi->dwForcedTargetId == sgcNoId)
    {
        return false;
    }
    HUNIT hTarget = SUnitFindUnit(ptGame, ptAi->eForcedTargetType, ptAi->dwForcedTargetId);
    // A target that is gone or dead, or a monster that cannot walk, drops the forced target for
    // good. Returning false lets the same event continue with the ordinary target search, so no
    // frame is lost.
    if (!sCanWalk(ptRow2) || hTarget == nullptr || SUnitIsDead(hTarget))
    {
        ptAi->dwForcedTargetId = sgcNoId;
        return false;
    }
    const int32_t nDistance = AIGetDistance(hUnit, hTarget);
    // Three bands follow. At distance 0 or 1 from a player the monster steps away, and if that
    // fails it wanders near the player instead. Beyond 20 it sets path parameters and wanders back
    // towards the target. From 2 to 20, or right beside a target that is not a player, it returns
    // false and the normal think runs: distance 12 changes nothing, distance 25 ends the event.
    if (nDistance <= 1 && UnitGetType(hTarget) == UNIT_PLAYER)
    {
        if (AIStepFromUnit(ptGame, hUnit, hTarget, 19, 1) != 0)
        {
            return true;
        }
    }
    else if (nDistance > 20)
    {
        AISetPathParams(hUnit, 7, 0, 40);
    }
    else
    {
        return false;
    }
    // A walk that cannot start would leave the monster without a next think.
    if (AIWanderNear(ptGame, hUnit, hTarget, 19) == 0)
    {
        AIIdle(ptGame, hUnit, 10);
    }
    return true;
}

// The room of the active rooms around the unit that holds the point.
HROOM sRoomAt(HUNIT hUnit, int32_t nX, int32_t nY)
{
    // The unit's own room is tried before the rooms near it. NULL means that the point lies in
    // none of them, and sFleeWhenHurt takes that as a refusal.
    const HROOM hRoom = UnitGetRoom(hUnit);
    if (hRoom == nullptr)
    {
        return nullptr;
    }
    HROOM* phRooms = nullptr;
    int32_t nRooms = 0;
    DungeonGetNearRooms(hRoom, &phRooms, &nRooms);
    if (DungeonTestCoordsContain(&hRoom->tCoords, nX, nY))
    {
        return hRoom;
    }
    for (int32_t i = 0; i < nRooms; ++i)
    {
        if (phRooms[i] != nullptr && DungeonTestCoordsContain(&phRooms[i]->tCoords, nX, nY))
        {
            return phRooms[i];
        }
    }
    return nullptr;
}

// A hurt monster that may flee runs off to a free spot, sometimes healing.
bool sFleeWhenHurt(SGAMEDATA* ptGame, HUNIT hUnit, SAICONTROL* ptAi, const SAIPARMS& tAiParms)
{
    // The flag, the death test and the first roll are cheap and stop most events before the life
    // and position work. The roll must come out below 40 to go on.
    if ((ptAi->wFlags & AIFLAG_FLEE_WHEN_HURT) == 0 || SUnitIsDead(hUnit) || AIRoll(hUnit) >= 40)
    {
        return false;
    }
    const int32_t nBaseId = MonsterGetBaseId(hUnit);
    // Melee classes and the listed base ids hold their ground: a close target alone does not drive
    // them off, only low life does.
    const bool bStands =
        sHasFlag(tAiParms.ptMonsterStats, MONSTATSFLAG_ISMELEE) ||
        std::find(sgcStandingBaseIds.begin(), sgcStandingBaseIds.end(), nBaseId) != sgcStandingBaseIds.end();
    const int32_t nLife = UnitGetLifePercent(hUnit);
    // Life below 30 percent qualifies any monster, and a target nearer than 10 qualifies those
    // that do not stand. At 80 percent life with the target at 6, a shooter passes and a melee
    // monster does not. Whoever qualifies still needs a draw below 15 out of 100, on top of the
    // first roll.
    if (!(nLife < 30 || (!bStands && tAiParms.nDistance < 10)) || AIDraw(hUnit, 100) >= 15)
    {
        return false;
    }
    const HROOM hRoom = UnitGetRoom(hUnit);
    int32_t nX = UnitGetPosX(hUnit);
    int32_t nY = UnitGetPosY(hUnit);
    // The search starts from the monster's own position and writes the spot it finds back into nX
    // and nY, so both must be filled in beforehand. The logical info is looked up only in rooms
    // that have such regions.
    if (hRoom == nullptr ||
        !MonSpawnFindPosition(ptGame, hRoom,
                              AIHasLogicalRegions(hRoom) ? DungeonGetLogicalInfo(hRoom, nX, nY) : nullptr,
                              nBaseId, &nX, &nY, 0))
    {
        return false;
    }
    const HROOM hTo = sRoomAt(hUnit, nX, nY);
    // A spot outside the unit's own and near rooms, or inside a town, is refused before anything
    // has been changed on the monster.
    if (hTo == nullptr || DungeonIsRoomInTown(hTo))
    {
        return false;
    }
    // The heal is a side effect of a flight already decided on: it needs life below 30 percent, a
    // draw below 25 and no festering state. A monster that flees merely because its target is
    // close gets none.
    if (nLife < 30 && AIDraw(hUnit, 100) < 25 && StatsGetState(hUnit, STATE_FESTERING) == 0)
    {
        const int32_t nHp = StatsGetUnitStat(hUnit, STAT_LIFE, 0);
        const int32_t nMax = StatsGetUnitStat(hUnit, STAT_MAX_LIFE, 0);
        // The gain is 256 raw life units per level, capped at what is missing. With 800 of 3000
        // left, level 5 adds 1280 and ends at 2080, while level 10 could add 2560 but is held to
        // 2200 and ends full. The max with 0 below keeps life from being lowered when it already
        // exceeds the maximum.
        const int32_t nAdd = std::min(StatsGetUnitStat(hUnit, STAT_LEVEL, 0) * 256, nMax - nHp);
        StatsSetUnitStat(hUnit, STAT_LIFE, nHp + std::max(0, nAdd), 0);
    }
    AIDoSkill(ptGame, hUnit, MONMODE_ATTACK1, SKILL_SCATTER, nullptr, nX, nY);
    return true;
}

// What every monster does before its think once it has a target: the pause
// on first sight of a player, flight when hurt, and a new target for a melee
// walker that cannot reach a far one. True when that ended the event.
bool sAICommonBehaviours(SGAMEDATA* ptGame, HUNIT hUnit, SAICONTROL* ptAi, SAIPARMS* ptParms)
{
    const bool bPauses = MonsterTestFlags(hUnit, MONFLAG_COUNTED_BOSS) != 0 ||
                         MonsterIsBoss(ptParms->ptMonsterStats, hUnit) != 0 ||
                         UnitGetClass(hUnit) == MONSTER_TOMB_KEEPER;
    // The flag in the control makes this a single pause: it is set before the idle, so the event
    // 20 frames later goes past this block. The target must be a player nearer than 20, and the
    // wait replaces the think for this event.
    if (bPauses && ptParms->nDistance < 20 && UnitGetType(ptParms->hTarget) == UNIT_PLAYER &&
        (ptAi->wFlags & AIFLAG_SIGHT_PAUSED) == 0)
    {
        SUnitQueueEventCode(hUnit, sgcEventCodeSighted, nullptr);
        ptAi->wFlags |= AIFLAG_SIGHT_PAUSED;
        AIIdle(ptGame, hUnit, 20);
        return true;
    }
    if (sFleeWhenHurt(ptGame, hUnit, ptAi, *ptParms))
    {
        return true;
    }
    // The rest concerns melee monsters that can walk. Others keep their target, however far off,
    // and go straight to their think.
    if (!sHasFlag(ptParms->ptMonsterStats, MONSTATSFLAG_ISMELEE) || !sCanWalk(ptParms->ptMonsterStats2))
    {
        return false;
    }
    const HROOM hRoom = UnitGetRoom(hUnit);
    const SLEVELDATA* ptLevel =
        hRoom != nullptr ? DataTablesGetLevelData(DungeonGetRoomLevelId(hRoom)) : nullptr;
    const int32_t nSpecialWalk = ptLevel != nullptr ? ptLevel->nMonSpcWalk : 0;
    // The level's nMonSpcWalk is the distance beyond which the approach is checked; 0 or a missing
    // level row turns the check off. With a value of 15, a target at 12 is accepted untested, and
    // one at 20 only if there is a line of approach to it.
    if (nSpecialWalk <= 0 || ptParms->nDistance <= nSpecialWalk || AIHasApproachLine(hUnit, ptParms->hTarget))
    {
        return false;
    }
    // The record starts with no unit and AI_NO_DISTANCE, and carries the present target for the
    // search to work with. The search leaves its result in hBest and nBest.
    SAISEARCHREACHABLE tRecord{nullptr, AI_NO_DISTANCE, ptParms->hTarget};
    const SAISEARCH tSearch{&tRecord, nullptr, sgcApproachSearchKind};
    AISearchUnits(ptGame, hUnit, &tSearch);
    if (tRecord.hBest == nullptr)
    {
        // With nobody better to go for, the monster wanders a little. If even that does not start
        // it idles 10 frames, since ending the event with neither would leave it without a next
        // think.
        if (AIWander(ptGame, hUnit, 4) == 0)
        {
            AIIdle(ptGame, hUnit, 10);
        }
        return true;
    }
    // The replacement goes into the shared parameter block, so the think that follows in the same
    // event receives the new target and distance. Returning false is what lets that think run.
    ptParms->hTarget = tRecord.hBest;
    ptParms->nDistance = tRecord.nBest;
    return false;
}

// The target of the row's mode; false when the event ends here.
bool sSearchTarget(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nTargetMode, SAIPARMS* ptParms)
{
    // Modes differ in what a missing target means. The two that return the target test end the
    // event without one, while the find mode and the wait-then-think mode go on and hand the think
    // a NULL hTarget. A think used with those modes, or with no search at all, has to test the
    // target before using it.
    SAICONTROL* ptAi = ptParms->ptAi;
    switch (nTargetMode)
    {
    case AITARGET_NONE:
        return true;
    case AITARGET_ACQUIRE:
        ptParms->hTarget = AIAcquireTarget(ptGame, hUnit, ptAi, &ptParms->nDistance, &ptParms->bInRange);
        return ptParms->hTarget != nullptr;
    case AITARGET_FIND:
        ptParms->hTarget = AIFindTarget(ptGame, hUnit, ptAi, &ptParms->nDistance, &ptParms->bInRange);
        return true;
    case AITARGET_ACQUIRE_OR_WAIT:
        ptParms->hTarget =
            AIAcquireTargetOrWait(ptGame, hUnit, ptAi, &ptParms->nDistance, &ptParms->bInRange);
        return ptParms->hTarget != nullptr;
    case AITARGET_WAIT_THEN_THINK:
        ptParms->hTarget =
            AIAcquireTargetOrWait(ptGame, hUnit, ptAi, &ptParms->nDistance, &ptParms->bInRange);
        return true;
    // A mode number outside the known ones ends the event, so a bad chart row results in no think
    // at all.
    default:
        return false;
    }
}

// The second row is looked up only when the first exists. Success means both pointers are set,
// which is why the thinks can read the two rows without testing them.
bool sFillRows(HUNIT hUnit, SAIPARMS* ptParms)
{
    ptParms->ptMonsterStats = DataTablesGetMonStats(UnitGetClass(hUnit));
    ptParms->ptMonsterStats2 =
        ptParms->ptMonsterStats != nullptr ? MonsterGetStats2Row(UnitGetClass(hUnit)) : nullptr;
    return ptParms->ptMonsterStats != nullptr && ptParms->ptMonsterStats2 != nullptr;
}

bool sSwitchesAi(HUNIT hUnit)
{
    return MonsterCanSwitchAi(UnitGetClass(hUnit)) != 0;
}

} // namespace

// ---------------------------------------------------------------------------
// The driver
// ---------------------------------------------------------------------------

const SAIFUNCTIONENTRY* AIGetFunctionEntry(HUNIT hUnit, int32_t nState)
{
    const SAICHARTS& tCharts = AIGetCharts();
    // State 0 means the class's own think. The states from melee only to attracted also resolve to
    // that own row when the class may not switch AI, so such a monster keeps its usual behaviour
    // even if eState says flee. States outside that range come from the state chart, whatever the
    // class allows.
    const bool bOwnRow = nState == 0 || (nState >= sgcFirstSwitchedState && nState <= sgcLastSwitchedState &&
                                         !sSwitchesAi(hUnit));
    if (!bOwnRow)
    {
        return ChartGetRow(*tCharts.ptStates, nState);
    }
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(UnitGetClass(hUnit));
    const SAIFUNCTIONENTRY* ptEntry = ptRow != nullptr ? ChartGetRow(*tCharts.ptMain, ptRow->nAI) : nullptr;
    // A class without a row, or with an nAI that has no chart row, falls back to row 0, whose
    // built-in think does nothing. This fallback covers the main chart; for the state chart the
    // callers test for NULL themselves.
    return ptEntry != nullptr ? ptEntry : &(*tCharts.ptMain)[0];
}

void AIThink(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, int32_t)
{
    SAIPARMS tAiParms{};
    tAiParms.ptAi = sControl(hUnit);
    // The parameter block starts zeroed, so the target is NULL and the distance 0 until
    // sSearchTarget fills them. Without a control or both data rows the event ends and queues
    // nothing.
    if (tAiParms.ptAi == nullptr || !sFillRows(hUnit, &tAiParms))
    {
        return;
    }
    // A stunned monster does nothing but look again in 3 frames. The test comes before the door
    // and forced-target steps, so a stun holds those back too.
    if (StatsGetState(hUnit, STATE_STUNNED) != 0)
    {
        AIIdle(ptGame, hUnit, 3);
        return;
    }
    // The order gives the door precedence over the forced target, and both over the think. Each
    // returns true only after it has started something or queued a wait, so stopping here does not
    // strand the monster.
    if (sOpenDoor(ptGame, hUnit, tAiParms.ptMonsterStats) ||
        sAIHandleForcedTarget(ptGame, hUnit, tAiParms.ptAi, tAiParms.ptMonsterStats2))
    {
        return;
    }
    // The entry is used here for its target mode. While a leave is pending, eState already names
    // the next state, so the search follows that state's mode although the function about to run
    // belongs to the old one.
    const SAIFUNCTIONENTRY* ptEntry = AIGetFunctionEntry(hUnit, tAiParms.ptAi->eState);
    if (ptEntry == nullptr || !sSearchTarget(ptGame, hUnit, ptEntry->nTargetMode, &tAiParms))
    {
        return;
    }
    // The common steps read the target's type and distance, so they are skipped when the mode
    // allowed a think without a target.
    if (tAiParms.hTarget != nullptr && sAICommonBehaviours(ptGame, hUnit, tAiParms.ptAi, &tAiParms))
    {
        return;
    }
    // The function comes from the control and not from the chart entry, because AISetState may
    // have put a leave function or the sleep think there instead of the row's think.
    const PFNAIFUNCTION pfnAi = tAiParms.ptAi->pfnAi;
    ChartCheckHandler(pfnAi, "tAiParms.ptAi->pfnAi");
    // A leave function runs now: its own state change installs the new state.
    tAiParms.ptAi->wFlags &= static_cast<uint16_t>(~AIFLAG_LEAVE_PENDING);
    // The think may free the monster or change its class: nothing of the unit
    // is read after it.
    pfnAi(ptGame, hUnit, &tAiParms);
}

BOOL AIStateAllowed(HUNIT hUnit, int32_t nState, BOOL bTestSuperUnique)
{
    // The switching rules cover only the range from melee only to attracted. Any other state
    // number is allowed here, and its validity is left to AISetState.
    if (nState < sgcFirstSwitchedState || nState > sgcLastSwitchedState)
    {
        return 1;
    }
    // Superuniques are refused only when the caller asks for that test; AICanEnterState does.
    if (bTestSuperUnique && MonsterTestFlags(hUnit, MONFLAG_SUPERUNIQUE))
    {
        return 0;
    }
    return sSwitchesAi(hUnit) ? 1 : 0;
}

BOOL AICanEnterState(HUNIT hUnit, int32_t nState)
{
    // The type is checked before the states and class are read. AI_SPECIAL_ANY is the highest
    // number accepted and acts as a wildcard, not as a state to install.
    if (hUnit == nullptr || UnitGetType(hUnit) != UNIT_MONSTER || nState > AI_SPECIAL_ANY ||
        StatsGetState(hUnit, STATE_UNINTERRUPTABLE) != 0 || !sSwitchesAi(hUnit))
    {
        return 0;
    }
    // The targetable flag is required of living monsters only; a corpse gets past this test
    // without it.
    if (!SUnitIsDead(hUnit) && (hUnit->dwFlags & sgcUnitFlagTargetable) == 0)
    {
        return 0;
    }
    if (MonsterTestFlags(hUnit, MONFLAG_SUPERUNIQUE | MONFLAG_COUNTED_BOSS))
    {
        return 0;
    }
    // With the wildcard the question is merely whether the monster can be switched at all, which
    // the tests above have answered. A concrete state still goes through AIStateAllowed.
    return nState == AI_SPECIAL_ANY ? 1 : AIStateAllowed(hUnit, nState, 1);
}

void AISetState(SGAMEDATA* ptGame, HUNIT hUnit, SAICONTROL* ptAi, int32_t nState)
{
    // This only warns; the state change below is carried out all the same. Callers that want the
    // state respected ask AICanEnterState first.
    if (hUnit != nullptr && StatsGetState(hUnit, STATE_UNINTERRUPTABLE) != 0)
    {
        PaluAssertWarn("! StatsGetState (hUnit, STATE_UNINTERRUPTABLE)", __FILE__, __LINE__);
    }
    if (ptGame == nullptr || hUnit == nullptr || ptAi == nullptr || nState >= NUM_AI_STATES || nState < 0 ||
        UnitGetType(hUnit) != UNIT_MONSTER)
    {
        return;
    }
    // A class without a data row has no think of its own to look up, so the requested state is
    // replaced by sleep.
    if (DataTablesGetMonStats(UnitGetClass(hUnit)) == nullptr)
    {
        nState = AI_SPECIAL_SLEEP;
    }
    // While a leave function waits for its event, further changes only name
    // the state it will hand over to.
    if ((ptAi->wFlags & AIFLAG_LEAVE_PENDING) != 0)
    {
        // pfnAi keeps pointing at the leave function, so of several changes made before the next
        // AI event the last one wins and the leave still runs once.
        ptAi->eState = nState;
        return;
    }
    if (ptAi->pfnAi != nullptr)
    {
        const SAIFUNCTIONENTRY* ptOld = AIGetFunctionEntry(hUnit, ptAi->eState);
        // The leave is due only if the old row's think is really the installed function. The test
        // also lets the second call through: going from state 4 to flee installs AILeaveState4 and
        // sets eState to flee. When that leave calls AISetState, its own address is compared with
        // the flee think, differs, and the change is completed below.
        if (ptOld != nullptr && ptAi->pfnAi == ptOld->pfnThink && ptOld->pfnLeave != nullptr)
        {
            ptAi->eState = nState;
            ptAi->pfnAi = ptOld->pfnLeave;
            ptAi->wFlags |= AIFLAG_LEAVE_PENDING;
            return;
        }
    }
    // The thinks use these three numbers for their own purposes, such as deadlines, counters or
    // phases, so a value left over from the old state would be misread by the new one. Whoever
    // wants to preset one must do it after this call or in the init function.
    ptAi->nParam1 = 0;
    ptAi->nParam2 = 0;
    ptAi->nParam3 = 0;
    AIClearCommands(ptGame, hUnit);
    const SAIFUNCTIONENTRY* ptEntry = AIGetFunctionEntry(hUnit, nState);
    if (ptEntry != nullptr && ptEntry->pfnInit != nullptr)
    {
        // An init gets the control and the two data rows but no target: hTarget is NULL and
        // nDistance is 0, as no search has been made.
        SAIPARMS tAiParms{};
        tAiParms.ptAi = ptAi;
        if (!sFillRows(hUnit, &tAiParms))
        {
            return;
        }
        // An init that cannot set its state up hands over to another state
        // through AISetState; that change stands.
        ptAi->eState = nState;
        ptEntry->pfnInit(ptGame, hUnit, &tAiParms);
        // A different state now means that the init called AISetState itself and everything is
        // installed already. Going on would overwrite that choice with the state that could not be
        // set up.
        if (ptAi->eState != nState)
        {
            return;
        }
    }
    ptAi->eState = nState;
    // The control is not left with a NULL function, since AIThink calls pfnAi whatever the chart
    // row held.
    ptAi->pfnAi = ptEntry != nullptr && ptEntry->pfnThink != nullptr ? ptEntry->pfnThink : AISleepThink;
    ChartCheckHandler(ptAi->pfnAi, "pfnFunction");
}

void AIMakeFlee(SGAMEDATA* ptGame, HUNIT hCaster, HUNIT hUnit, int32_t, int32_t, int32_t nFrames)
{
    // A flight of no length is none: a state of 0 frames would never expire
    // and the monster would flee for good.
    if (hUnit == nullptr || nFrames <= 0 || SUnitIsDead(hUnit) || !AICanEnterState(hUnit, AI_SPECIAL_FLEE))
    {
        return;
    }
    // The bewilder state carries the length of the flight: it is applied with nFrames as its
    // duration and changes no stat.
    SSKILLSTATEREQUEST tRequest{};
    tRequest.hSource = hCaster;
    tRequest.hTarget = hUnit;
    tRequest.nSkill = SKILL_MUD_HULK;
    tRequest.nSkillLevel = 1;
    tRequest.nDuration = nFrames;
    tRequest.nStat = sgcNoStat;
    tRequest.nStatValue = 0;
    tRequest.nState = STATE_BEWILDER;
    SkillsApplyState(&tRequest);
    // The caster is recorded before the state change because AISetState may run the flee state's
    // init on the spot.
    UnitSetTargetUnit(hUnit, hCaster);
    AISetState(ptGame, hUnit, sControl(hUnit), AI_SPECIAL_FLEE);
    // The change of state only installs the function. This call brings the next think forward to
    // the following frame, so the monster does not first wait out an idle it had begun.
    AIScheduleThink(ptGame, hUnit, 1);
}

// The result is 1 whatever the six arguments are. C linkage keeps the exported name free of C++
// decoration.
extern "C" int32_t AIReturnTrueExport(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)
{
    return 1;
}

BOOL AIIsFrozen(HUNIT hUnit)
{
    if (hUnit == nullptr || UnitGetType(hUnit) != UNIT_MONSTER || SUnitIsDead(hUnit))
    {
        return 0;
    }
    // A living monster that stands in neutral mode with no AI event pending has nothing left to
    // wake it. Frame 0 is taken to mean that no such event is queued.
    return EventGetUnitEventFrame(hUnit, UNIT_EVENT_AI) == 0 && UnitGetMode(hUnit) == MONMODE_NEUTRAL;
}

// ---------------------------------------------------------------------------
// The rows of this file
// ---------------------------------------------------------------------------

void AIEmptyThink(SGAMEDATA*, HUNIT, SAIPARMS*) {}

void AISleepThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS*)
{
    // Each run queues the next one 200 frames ahead, which keeps the monster's AI alive at little
    // cost. For a unit that is in no room the chain ends here.
    if (UnitGetRoom(hUnit) != nullptr)
    {
        AIIdle(ptGame, hUnit, sgcSleepFrames);
    }
}

// ---------------------------------------------------------------------------
// Small rows that stand alone
// ---------------------------------------------------------------------------

namespace
{

constexpr uint32_t sgcNoDropFlag = 0x20000;
constexpr int32_t sgcHomeCommand = AI_COMMAND_HOME;

int32_t sFrame(const SGAMEDATA* ptGame)
{
    return static_cast<int32_t>(ptGame->dwFrame);
}

// A move that did not start leaves the monster without a next think: it
// waits instead of dropping its pending events.
void sMoveOrWait(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nStarted)
{
    AIOrWait(ptGame, hUnit, nStarted, 10);
}

// The mode is tried against the unit, and if it does not start the monster waits 10 frames, so a
// caller can return right afterwards without scheduling anything.
void sModeAt(SGAMEDATA* ptGame, HUNIT hUnit, int32_t eMode, HUNIT hTarget)
{
    AIOrWait(ptGame, hUnit, AIDoModeAtUnit(ptGame, hUnit, eMode, hTarget), 10);
}

void sDieInPlace(SGAMEDATA* ptGame, HUNIT hUnit)
{
    AIOrWait(ptGame, hUnit, AIDoModeAtPoint(ptGame, hUnit, MONMODE_DEATH, 0, 0), 10);
}

} // namespace

void AIOccasionalCastThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS*)
{
    // One event in five tries the first skill mode, with no target and the point 0, 0. Either
    // outcome keeps a pace of 30 frames: the idle directly, and a cast that fails to start through
    // AIOrWait.
    if (AIChance(hUnit, 20))
    {
        AIOrWait(ptGame, hUnit, AIDoModeAtPoint(ptGame, hUnit, MONMODE_SKILL1, 0, 0), 30);
        return;
    }
    AIIdle(ptGame, hUnit, 30);
}

void AIPlainMeleeThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    // In range the monster attacks 80 times in 100; out of range it walks up 50 times in 100. Both
    // misses fall through to the same idle of 10 frames, which makes it hesitate instead of acting
    // on each event.
    if (ptParms->bInRange)
    {
        if (AIChance(hUnit, 80))
        {
            sModeAt(ptGame, hUnit, MONMODE_ATTACK1, ptParms->hTarget);
            return;
        }
    }
    else if (AIChance(hUnit, 50))
    {
        sMoveOrWait(ptGame, hUnit, AIWalkToUnit(ptGame, hUnit, ptParms->hTarget, 7));
        return;
    }
    AIIdle(ptGame, hUnit, 10);
}

void AITimedCasterThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    // nParam1 holds the last frame of its life. With 500 it still acts on frame 500 and dies at
    // its first think after that. AISetState clears the field, so the deadline has to be written
    // after the state is set; left at 0, the first think past frame 0 ends it.
    if (sFrame(ptGame) > ptParms->ptAi->nParam1)
    {
        sDieInPlace(ptGame, hUnit);
        return;
    }
    // The target may be NULL in this think, so it is tested first. The skill is tried only after
    // the roll succeeds, and a skill that does not start falls through to the idle.
    if (ptParms->hTarget != nullptr && ptParms->nDistance < 25 && AIChance(hUnit, 60) &&
        AITrySkill(ptGame, hUnit, ptParms, 1, ptParms->hTarget))
    {
        return;
    }
    AIIdle(ptGame, hUnit, 10);
}

void AISingleStrikeThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    // The think runs in two phases kept in nParam2: the first event strikes and sets it to 1, the
    // second dies.
    if (ptParms->ptAi->nParam2 == 1)
    {
        // The flag goes on before the death mode is started, so it is in place while the death is
        // carried out.
        hUnit->dwFlags |= sgcNoDropFlag;
        sDieInPlace(ptGame, hUnit);
        return;
    }
    // The strike is aimed at a fixed point 10 to the lower x of the monster's own position; where
    // the target stands does not matter.
    AIOrWait(ptGame, hUnit,
             AIDoModeAtPoint(ptGame, hUnit, MONMODE_ATTACK1, UnitGetPosX(hUnit) - 10, UnitGetPosY(hUnit)),
             10);
    ptParms->ptAi->nParam2 = 1;
}

int32_t AIGetDirectionalAttackMode(const SUNITPOINT& tMonster, const SUNITPOINT& tTarget)
{
    // The comparisons are made unsigned, so a negative coordinate would rank as a very large one.
    const auto nMX = static_cast<uint32_t>(tMonster.nX);
    const auto nMY = static_cast<uint32_t>(tMonster.nY);
    const auto nTX = static_cast<uint32_t>(tTarget.nX);
    const auto nTY = static_cast<uint32_t>(tTarget.nY);
    // The plane around the monster is split by the signs of the two differences. Seen from 100,
    // 100, a target at 95, 104 gives ATTACK1, one at 105, 97 gives ATTACK2, and 105, 104 or 95, 97
    // gives SKILL1. Points on an axis belong to one of the first two, and a target on the very
    // same spot gives ATTACK1 because that test comes first.
    if (nTX <= nMX && nTY >= nMY)
    {
        return MONMODE_ATTACK1;
    }
    if (nTX >= nMX && nTY <= nMY)
    {
        return MONMODE_ATTACK2;
    }
    return MONMODE_SKILL1;
}

void AIDirectionalAttackThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    HUNIT hTarget = ptParms->hTarget;
    const int32_t nNow = sFrame(ptGame);
    hUnit->dwFlags |= sgcNoDropFlag;
    if (ptParms->nDistance < 5)
    {
        // nParam1 is 0 until a target first comes nearer than 5. That first approach plays SKILL2
        // once and starts the clock in nParam2; from then on the monster counts as awake.
        if (ptAi->nParam1 == 0)
        {
            sModeAt(ptGame, hUnit, MONMODE_SKILL2, hTarget);
            ptAi->nParam1 = 1;
            ptAi->nParam2 = nNow;
            return;
        }
        // nParam2 is the last frame on which a new directional attack is barred. The comparison is
        // strict, so the earliest attack comes one frame after it.
        if (ptParms->bInRange && nNow > ptAi->nParam2)
        {
            SUNITPOINT tMonster{};
            SUNITPOINT tTarget{};
            UnitGetCoords(hUnit, &tMonster);
            UnitGetCoords(hTarget, &tTarget);
            const int32_t eMode = AIGetDirectionalAttackMode(tMonster, tTarget);
            // The two attack modes cost 35 frames and the third 5. An ATTACK1 at frame 1000 bars
            // the next until 1036, while a SKILL1 at that frame allows one from 1006.
            ptAi->nParam2 = nNow + (eMode == MONMODE_SKILL1 ? 5 : 35);
            sModeAt(ptGame, hUnit, eMode, hTarget);
            return;
        }
        // A target that is close but out of range, or still inside the waiting time, gets SKILL1
        // without moving the clock.
        sModeAt(ptGame, hUnit, MONMODE_SKILL1, hTarget);
        return;
    }
    // With the target at 5 or more, a monster not yet woken just checks again in 15 frames. Once
    // woken it keeps playing SKILL1 at the target.
    if (ptAi->nParam1 == 0)
    {
        AIIdle(ptGame, hUnit, 15);
        return;
    }
    sModeAt(ptGame, hUnit, MONMODE_SKILL1, hTarget);
}

void AIHomeGuardInit(SGAMEDATA*, HUNIT, SAIPARMS* ptParms)
{
    // AISetState has zeroed the three parameters before this runs. AIHomeGuardThink uses nParam1
    // as the growing chance of a burst, nParam2 as the number of bursts spent, and nParam3 as the
    // mark that it is on its way home.
    ptParms->ptAi->nParam3 = 0;
}

namespace
{

// Runs to the point (home, or near the target): TRUE when the run started;
// a run that did not start drops the pending AI events and the think goes on.
BOOL sRunHome(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nX, int32_t nY)
{
    AISetPathParams(hUnit, 7, 100, 0);
    if (AIRunToPoint(ptGame, hUnit, nX, nY) != 0)
    {
        return 1;
    }
    // The caller carries on with its think after a failed run and will start or queue something
    // else. Dropping the pending AI events keeps an older one from firing alongside it.
    EventRemoveUnitEvents(ptGame, hUnit, UNIT_EVENT_AI, 0);
    return 0;
}

BOOL sRunNear(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hTarget, int32_t nDistance)
{
    AISetPathParams(hUnit, 7, 100, 0);
    if (AIRunNear(ptGame, hUnit, hTarget, nDistance) != 0)
    {
        return 1;
    }
    EventRemoveUnitEvents(ptGame, hUnit, UNIT_EVENT_AI, 0);
    return 0;
}

// Row 59's burst: skill 1 at a point L subtiles off the target on one axis
// and less on the other, signs drawn.
void sHomeGuardBurst(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    // The remainder is 0 to 14, so L runs from 5 to 19. One axis gets L itself and the other a
    // smaller draw, which keeps the point at least 5 off the target. With L 12 and a draw of 7,
    // the first axis chosen and its sign flipped, the offset is -12, 7. The order of the draws
    // matters, as each one steps the unit's seed.
    const int32_t nL = static_cast<int32_t>(AISeedStep(hUnit) % 15) + 5;
    int32_t nDX = 0;
    int32_t nDY = 0;
    if ((AISeedStep(hUnit) & 1) != 0)
    {
        nDX = nL;
        nDY = AIDraw(hUnit, nL);
    }
    else
    {
        nDX = AIDraw(hUnit, nL);
        nDY = nL;
    }
    nDX = (AISeedStep(hUnit) & 1) != 0 ? -nDX : nDX;
    nDY = (AISeedStep(hUnit) & 1) != 0 ? -nDY : nDY;
    // Class skills are numbered from 1 and nSkillMode from 0, so entry 0 belongs to skill 1.
    const int32_t eMode = ptParms->ptMonsterStats->nSkillMode[0];
    AIOrWait(ptGame, hUnit,
             AIDoSkill(ptGame, hUnit, eMode, AIGetClassSkill(ptParms, 1), nullptr,
                       UnitGetPosX(ptParms->hTarget) + nDX, UnitGetPosY(ptParms->hTarget) + nDY),
             10);
}

} // namespace

void AIHomeGuardThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    HUNIT hTarget = ptParms->hTarget;
    int32_t nD = ptParms->nDistance;
    SAICOMMAND* ptHome = AIFindCommand(hUnit, sgcHomeCommand, 0);
    // The first think without a stored home records the present position as home. The command is
    // looked up again after the push because tHome is a local that ends with this block. Should
    // the lookup still fail, the current position serves as home for this event.
    if (ptHome == nullptr)
    {
        SAICOMMAND tHome{};
        tHome.eType = sgcHomeCommand;
        tHome.anArgs[0] = UnitGetPosX(hUnit);
        tHome.anArgs[1] = UnitGetPosY(hUnit);
        AIPushCommand(ptGame, hUnit, &tHome);
        ptHome = AIFindCommand(hUnit, sgcHomeCommand, 0);
    }
    const int32_t nHomeX = ptHome != nullptr ? ptHome->anArgs[0] : UnitGetPosX(hUnit);
    const int32_t nHomeY = ptHome != nullptr ? ptHome->anArgs[1] : UnitGetPosY(hUnit);
    // nC is how far the target is from home, not from the monster; nD is the distance between the
    // two of them.
    const int32_t nC = AIGetEdgeDistanceToPoint(hTarget, nHomeX, nHomeY);
    if (nD > 45)
    {
        AIIdle(ptGame, hUnit, 5);
        return;
    }
    // This is the leash: a target 50 or more from home, or a monster that has strayed beyond 50,
    // sends it back. If the run does not start, control falls through with nParam3 set, and the
    // next test tries once more.
    if (nC >= 50 || AIGetEdgeDistanceToPoint(hUnit, nHomeX, nHomeY) > 50)
    {
        ptAi->nParam3 = 1;
        if (sRunHome(ptGame, hUnit, nHomeX, nHomeY))
        {
            return;
        }
    }
    // Once turned back, the monster keeps running until it is within 5 of home. At 51 it turns, at
    // 30 it still heads home although the leash would allow a fight, and at 5 the mark is cleared
    // below. Without the mark it would turn around as soon as it was inside the leash.
    if (ptAi->nParam3 != 0 && AIGetEdgeDistanceToPoint(hUnit, nHomeX, nHomeY) > 5 &&
        sRunHome(ptGame, hUnit, nHomeX, nHomeY))
    {
        return;
    }
    ptAi->nParam3 = 0;
    if (nD > 20 && nC < 50)
    {
        // The new gap is half the distance but 12 at the least: 21 to 23 give 12, 30 gives 15 and
        // 45 gives 22. nD is overwritten, so if the run fails the tests further down work with
        // this value instead of the real distance.
        nD = nD > 23 ? nD / 2 : 12;
        if (sRunNear(ptGame, hUnit, hTarget, nD))
        {
            return;
        }
    }
    const int32_t nDifficulty = std::min<int32_t>(ptGame->bDifficulty, 2);
    // The chance grows by 3 with each event that gets this far, so it reads 3, 6, 9 percent and so
    // on until a burst resets it to 0. The budget is 8, 10 or 12 bursts for difficulty 0, 1 and 2
    // or above, and this think does not refill it.
    ptAi->nParam1 += 3;
    if (AIGetClassSkill(ptParms, 1) >= 0 && !ptParms->bInRange && ptAi->nParam2 < 2 * nDifficulty + 8 &&
        AIChance(hUnit, ptAi->nParam1))
    {
        sHomeGuardBurst(ptGame, hUnit, ptParms);
        ptAi->nParam1 = 0;
        ++ptAi->nParam2;
        return;
    }
    if (nD > 5)
    {
        // One time in twenty the monster repositions to about 12 from the target, provided the
        // target is still inside the leash. The run is backed by a wait, so the event ends here
        // either way.
        if (AIChance(hUnit, 5) && nC < 50)
        {
            AISetPathParams(hUnit, 7, 100, 0);
            AIOrWait(ptGame, hUnit, AIRunNear(ptGame, hUnit, hTarget, 12), 10);
            return;
        }
        int32_t nNear = AI_NO_DISTANCE;
        BOOL bNearInRange = 0;
        HUNIT hNear = AIFindTargetNear(ptGame, hUnit, &nNear, &bNearInRange);
        // The unit struck here is the one AIFindTargetNear returns, which need not be the think's
        // target. A monster that was just hit skips this and goes on to circling.
        if (hNear != nullptr && !AIWasJustHit(hUnit) && AIChance(hUnit, 80))
        {
            // Skill 2 is preferred with a chance of 40, 50 or 60 percent as the difficulty rises
            // from 0 to 2. A class without that skill uses the plain attack.
            if (AIGetClassSkill(ptParms, 2) >= 0 && AIChance(hUnit, 10 * (nDifficulty + 4)))
            {
                AIUseClassSkill(ptGame, hUnit, ptParms, 2, hNear);
            }
            else
            {
                sModeAt(ptGame, hUnit, MONMODE_ATTACK1, hNear);
            }
            return;
        }
        AISetPathParams(hUnit, 0, 50, 0);
        if (AICircleTarget(ptGame, hUnit, hTarget, 4, 1) != 0)
        {
            return;
        }
    }
    // Backing off makes up the gap to 12, so at distance 4 it asks for a run of 8. The limit on nD
    // keeps the length above 0.
    if (AIChance(hUnit, 30) && nD < 12)
    {
        AISetPathParams(hUnit, 7, 100, 0);
        if (AIRunFromUnit(ptGame, hUnit, hTarget, 12 - nD, 0) != 0)
        {
            return;
        }
        EventRemoveUnitEvents(ptGame, hUnit, UNIT_EVENT_AI, 0);
    }
    // Everything that did not start a move ends in this attack, whose built-in wait makes sure
    // that a next think follows.
    sModeAt(ptGame, hUnit, MONMODE_ATTACK1, hTarget);
}
