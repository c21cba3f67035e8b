// The aftermath of some boss deaths (the monsters around die one after
// another, or a missile is fired) and the stairs missile of the act-3 gate.
#include <algorithm>

#include "KaCommon/DATATBLS/Missiles.h"
#include "KaCommon/DATATBLS/Objects.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/MISSILES/Missile.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/UnitFinds.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/MISSILES/MissileServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/QUESTS/QuestsInternal.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "Platform/Palu/Palu.h"

namespace
{

constexpr uint32_t sgcFindFilter = 0x583;
constexpr int32_t sgcDeathEvent = 7;
constexpr int32_t sgcObjectEventEndOperate = 1;

// One kind of aftermath: how far it reaches and how many frames each monster waits before it dies.
// nDelayMax must be greater than nDelayMin, as QuestsFXScheduleMonsters asserts.
struct SQUESTFXROW
{
    int32_t nRadius;
    int32_t nDelayMin;
    int32_t nDelayMax;
    BOOL bUndeadOnly;
};

// The roll spans 51 - 1 = 50 frames on top of a delay of 1, so the deaths are spread out.
constexpr SQUESTFXROW sgcKillSoon = {35, 1, 51, 0};
// Three times the radius of the other rows, but a span of just 2 - 1 = 1 frame, so the monsters
// fall nearly together.
constexpr SQUESTFXROW sgcKillWide = {105, 1, 2, 0};
constexpr SQUESTFXROW sgcKillFlagged = {35, 25, 125, 1};
constexpr SQUESTFXROW sgcKillLate = {35, 25, 125, 0};

void sSchedule(SGAMEDATA* ptGame, HUNIT hSource, const SQUESTFXROW& tRow)
{
    QuestsFXScheduleMonsters(ptGame, hSource, tRow.nRadius, tRow.nDelayMin, tRow.nDelayMax, tRow.bUndeadOnly);
}

// The first stairs object in the near rooms of the room.
HUNIT sFindStairs(HROOM hRoom)
{
    return UnitFindsVisitNearRooms(
        hRoom, [](HUNIT hUnit)
        { return UnitGetType(hUnit) == UNIT_OBJECT && UnitGetClass(hUnit) == OBJECT_HIDDEN_STAIRS; });
}

} // namespace

// Gives each fitting monster around the source its own random time of death, so that they fall one
// after another. Nothing dies inside this call. A source that is null or in no room schedules
// nothing.
void QuestsFXScheduleMonsters(SGAMEDATA* ptGame, HUNIT hSource, int32_t nRadius, int32_t nDelayMin,
                              int32_t nDelayMax, BOOL bUndeadOnly)
{
    PALU_ASSERT_TEXT(nDelayMax != 0, "nDelayMax");
    PALU_ASSERT_TEXT(nDelayMax > nDelayMin, "nDelayMax > nDelayMin");
    const HROOM hRoom = hSource != nullptr ? UnitGetRoom(hSource) : nullptr;
    if (ptGame == nullptr || hRoom == nullptr)
    {
        return;
    }
    const int32_t nX = UnitGetPosX(hSource);
    const int32_t nY = UnitGetPosY(hSource);
    SUNITFINDFILTER tFilter{};
    tFilter.dwFlags = sgcFindFilter;
    tFilter.hSource = hSource;
    tFilter.nX = nX;
    tFilter.nY = nY;
    tFilter.nRadius = nRadius;
    SUNITFIND tFind{};
    UnitFindsInit(ptGame->hMemPool, &tFind, hRoom, nX, nY, nRadius, nullptr, &tFilter);
    UnitFindsCollect(&tFind);
    for (int32_t i = 0; i < tFind.nCount; ++i)
    {
        const HUNIT hUnit = tFind.phUnitsArray[i];
        // Only monsters of alignment 0 are taken, and with bUndeadOnly only the undead among them.
        // The rest of what the search found is left alone.
        if (hUnit == nullptr || UnitGetType(hUnit) != UNIT_MONSTER || StatsGetAlignment(hUnit) != 0 ||
            (bUndeadOnly && !MonsterIsUndead(hUnit)))
        {
            continue;
        }
        // Rolled anew for each monster from the source's seed. With delays 25 and 125 at frame
        // 1000, the roll covers 100 frames and is added to 1025.
        const auto nDelay =
            nDelayMin + static_cast<int32_t>(SeedRandomRange(&hSource->tSeed, nDelayMax - nDelayMin));
        EventAddUnitEvent(ptGame, hUnit, sgcDeathEvent, static_cast<int32_t>(ptGame->dwFrame) + nDelay, 0, 0);
        // Each monster gets both the event and this modifier, so keep the two calls together.
        MonUniqueAddModifier(ptGame, hUnit, MONUMOD_TIMEDDEATH, 0);
    }
    // The search took its memory from the game's pool, so each way out after UnitFindsInit has to
    // pass here.
    UnitFindsFree(&tFind);
}

void QuestsFXKillAroundSoon(SGAMEDATA* ptGame, HUNIT hMonster)
{
    sSchedule(ptGame, hMonster, sgcKillSoon);
}

void QuestsFXKillAroundWide(SGAMEDATA* ptGame, HUNIT hMonster)
{
    sSchedule(ptGame, hMonster, sgcKillWide);
}

void QuestsFXKillAroundFlagged(SGAMEDATA* ptGame, HUNIT hMonster)
{
    sSchedule(ptGame, hMonster, sgcKillFlagged);
}

void QuestsFXKillAroundLate(SGAMEDATA* ptGame, HUNIT hMonster)
{
    sSchedule(ptGame, hMonster, sgcKillLate);
}

void QuestsFXKillAroundWithSkill(SGAMEDATA* ptGame, HUNIT hMonster)
{
    const SMISSILESTATS* ptRow = DataTablesGetMissileStats(MISSILE_DOOM_PULSE);
    // The longest delay follows the missile's range: 300 gives 200 and 180 gives 100. The floor of
    // 100, also reached when the row is missing, keeps it above the shortest delay of 40, as the
    // scheduler demands.
    const int32_t nRange = ptRow != nullptr ? ptRow->nRange : 100;
    sSchedule(ptGame, hMonster, {35, 40, std::max(nRange - 100, 100), 0});
    if (hMonster != nullptr)
    {
        // The target is the monster's own position, so the missile is aimed at the spot where it
        // stands.
        SkillsCreateMissileAtTarget(ptGame, hMonster, 0, 1, MISSILE_DOOM_PULSE, UnitGetPosX(hMonster),
                                    UnitGetPosY(hMonster));
    }
}

void QuestsFXDeathMissile(SGAMEDATA* ptGame, HUNIT hMonster)
{
    SMISSILEPARAM tParam{};
    tParam.dwFlags = MISSILEPARAM_RANGE;
    tParam.hOwner = hMonster;
    tParam.hSource = hMonster;
    tParam.nMissile = MISSILE_DEATH_GLOW;
    tParam.nSkillLevel = 1;
    tParam.nRange = 100;
    MissileCreate(ptGame, &tParam);
}

// Fires a missile from the unit at the stairs nearby. If no missile can be made, the stairs are
// set in motion directly, so the way does not depend on the missile.
void QuestsFXStairsMissile(SGAMEDATA* ptGame, HUNIT hUnit)
{
    const HROOM hRoom = hUnit != nullptr ? UnitGetRoom(hUnit) : nullptr;
    const HUNIT hStairs = hRoom != nullptr ? sFindStairs(hRoom) : nullptr;
    // Without stairs near the gate there is nothing to fire at.
    if (ptGame == nullptr || hStairs == nullptr)
    {
        return;
    }
    SMISSILEPARAM tParam{};
    tParam.dwFlags = 0x420;
    tParam.hOwner = hUnit;
    tParam.hSource = hUnit;
    tParam.nMissile = MISSILE_STAIRS_OPENER;
    tParam.nTargetX = UnitGetPosX(hStairs);
    tParam.nTargetY = UnitGetPosY(hStairs);
    tParam.nSkillLevel = 1;
    if (const HUNIT hMissile = MissileCreate(ptGame, &tParam))
    {
        // The missile carries the stairs' unit id rather than a pointer, so the stairs can be
        // looked up from it later.
        MissileSetParam(hMissile, static_cast<int32_t>(UnitGetId(hStairs)));
        DungeonSetRoomReleaseFlag(UnitGetRoom(hStairs), 0);
        return;
    }
    // Only stairs still at rest are started; in another mode they are left as they are, so an
    // opening under way is not restarted.
    if (UnitGetMode(hStairs) == OBJECTMODE_NEUTRAL)
    {
        UnitSetMode(hStairs, OBJECTMODE_OPERATING);
        const SOBJECTDATA* ptRow = DataTablesGetObjectData(OBJECT_HIDDEN_STAIRS);
        // The frame count is stored in 256ths, so 5120 gives 20 frames. The end event is set for
        // the moment the operating mode has run that long, or for the current frame if the row is
        // missing.
        const int32_t nFrames = ptRow != nullptr ? ptRow->nFrameCnt[OBJECTMODE_OPERATING] >> 8 : 0;
        EventAddUnitEvent(ptGame, hStairs, sgcObjectEventEndOperate,
                          static_cast<int32_t>(ptGame->dwFrame) + nFrames, 0, 0);
    }
}
