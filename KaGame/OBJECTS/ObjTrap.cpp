// Objects that hurt: trapped objects firing their traps, floor traps, burning
// objects, explosive objects and objects that hurt whoever operates them.
// Every direct hit goes through ObjEvalTrapDamage.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/Objects.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/UnitObject.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/OBJECTS/ObjectInternal.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "Platform/Palu/Palu.h"

namespace
{

// Passed to ObjectAddEvent by ObjModeTriggerTrap, so a triggered trap does not spring in the same
// call. The event code is queued at once, ahead of the trap itself.
constexpr int32_t TRAP_FIRE_DELAY = 35;
constexpr uint16_t TRAP_EVENT_CODE = 13;
constexpr int32_t OBJ_EVENT_FIRETRAP = 4;
// The low seven bits of bAttributes hold the trap type and the top bit is dropped, so 0x88 reads
// as type 8.
constexpr uint8_t TRAP_TYPE_MASK = 0x7F;
constexpr int32_t TRAP_FIREBOLT = 2;
constexpr uint32_t TRAP_LINE_MASK = 0x804;
constexpr uint32_t TRAP_FREE_MASK = 0x3F11;
constexpr uint32_t UNITFLAG_SELECTABLE = 0x2;

enum FLOORTRAPSTATE : uint8_t
{
    FLOORTRAP_IDLE = 0,
    FLOORTRAP_ARMED = 1,
    FLOORTRAP_SPRUNG = 2,
};

using PFNTRAP = void (*)(SOBJECTPARAM* ptParam);

// Acts count from zero here. An object without a room counts as outside the first act.
bool sIsInFirstAct(HROOM hRoom)
{
    return hRoom != nullptr && DrlgGetActNum(DungeonGetRoomLevelId(hRoom)) == 0;
}

bool sIsLivePlayer(HUNIT hUnit)
{
    return hUnit->eType == UNIT_PLAYER && UnitGetMode(hUnit) != PMODE_DEAD;
}

// The units of the object's room that pass the test, collected before any is
// hit: a hit can kill and so add or remove units of the room.
template <typename TEST> std::vector<HUNIT> sCollectVictims(HUNIT hObject, TEST&& fnTest)
{
    std::vector<HUNIT> vVictims;
    HROOM hRoom = UnitGetRoom(hObject);
    for (SUNIT* ptUnit = hRoom != nullptr ? hRoom->ptUnitFirst : nullptr; ptUnit != nullptr;
         ptUnit = ptUnit->ptRoomNext)
    {
        if (ptUnit != hObject && fnTest(ptUnit))
        {
            vVictims.push_back(ptUnit);
        }
    }
    return vVictims;
}

// Tries the object's own spot first. If that spawn fails, it searches outward for a free spot and
// tries once more there, now with a reach of 3. If both fail, the trap springs without a monster.
void sTrapMonster(SOBJECTPARAM* ptParam, int32_t nClass)
{
    constexpr uint32_t SPAWN_EXACT = 0x88; // not counted, collision ignored
    constexpr uint32_t SPAWN_NOT_COUNTED = 0x8;
    HUNIT hObject = ptParam->hObject;
    HROOM hRoom = UnitGetRoom(hObject);
    const int32_t nX = UnitGetPosX(hObject);
    const int32_t nY = UnitGetPosY(hObject);
    if (MonSpawnAtEx(ptParam->ptGame, hRoom, nX, nY, nClass, MONMODE_NEUTRAL, 0, -1, SPAWN_EXACT) != nullptr)
    {
        return;
    }
    SCOLLISIONPOINT tPoint{nX, nY};
    HROOM hFound = nullptr;
    CollisionSpiralFindFreeCoordinate(hRoom, &tPoint, 0, TRAP_FREE_MASK, &hFound);
    // The spiral can end in a neighbouring room, so the second spawn must use hFound and not the
    // object's hRoom.
    if (hFound != nullptr)
    {
        MonSpawnAtEx(ptParam->ptGame, hFound, tPoint.nX, tPoint.nY, nClass, MONMODE_NEUTRAL, 0, 3,
                     SPAWN_NOT_COUNTED);
    }
}

void sObjTrapFunc01(SOBJECTPARAM* ptParam)
{
    sTrapMonster(ptParam, MONSTER_RESERVED330);
}

void sObjTrapFunc02(SOBJECTPARAM* ptParam)
{
    sTrapMonster(ptParam, MONSTER_VAULT_GUARDIAN);
}

void sObjTrapFunc03(SOBJECTPARAM* ptParam)
{
    sTrapMonster(ptParam, MONSTER_RESERVED329);
}

void sObjTrapFunc04(SOBJECTPARAM* ptParam)
{
    sTrapMonster(ptParam, MONSTER_RESERVED369);
}

HUNIT sTrapObject(SGAMEDATA* ptGame, HROOM hRoom, int32_t nClass, int32_t nX, int32_t nY)
{
    // Not kept when the room is released.
    constexpr uint8_t SPECIAL_NOT_KEPT = 2;
    HUNIT hUnit = SUnitAllocUnit(UNIT_OBJECT, nClass, nX, nY, ptGame, hRoom, SUNIT_ALLOC_PLACE,
                                 OBJECTMODE_OPERATING, 0);
    if (hUnit != nullptr)
    {
        SUnitSetSpecialFlags(hUnit, SPECIAL_NOT_KEPT);
    }
    return hUnit;
}

// Places one piece of rubble on the object and a second one step along x, the second only if that
// step is still inside the room.
void sObjTrapFunc05(SOBJECTPARAM* ptParam)
{
    HUNIT hObject = ptParam->hObject;
    HROOM hRoom = UnitGetRoom(hObject);
    const int32_t nX = UnitGetPosX(hObject);
    const int32_t nY = UnitGetPosY(hObject);
    sTrapObject(ptParam->ptGame, hRoom, OBJECT_RUBBLE_162, nX, nY);
    SCOORDS tCoords{};
    DungeonGetRoomCoords(hRoom, &tCoords);
    // The room's far edge is exclusive. With a room starting at x 100 and 40 wide, an object at
    // 138 gets its second piece at 139, while one at 139 would need 140 and gets none.
    if (nX + 1 >= tCoords.nX && nX + 1 < tCoords.nX + tCoords.nSizeGameX)
    {
        sTrapObject(ptParam->ptGame, hRoom, OBJECT_RUBBLE_160, nX + 1, nY);
    }
}

// The sign test must come first so that a negative class never reaches the table lookup.
bool sValidMonsterClass(int32_t nClass)
{
    return nClass >= 0 && DataTablesGetMonStats(nClass) != nullptr;
}

// Makes one or two spawn calls, as the low bit of the draw decides. The draw comes before the
// class check, so it is taken even when the class is invalid and nothing spawns.
void sObjTrapFunc08(SOBJECTPARAM* ptParam)
{
    const int32_t nCount = 1 + static_cast<int32_t>(ObjectDraw(ptParam->ptGame) & 1);
    const int32_t nClass = ObjRgnGetTrapMonsterClass(ptParam);
    if (!sValidMonsterClass(nClass))
    {
        return;
    }
    for (int32_t i = 0; i < nCount; ++i)
    {
        ObjSpawnTrapMonsters(ptParam, nClass, MONMODE_SKILL1);
    }
}

// Indexed by trap type, so the order of the entries is fixed. Type 0 has no handler and does
// nothing. Several types share a handler, and ObjModeTriggerTrap compares handler pointers so that
// its first act rule covers both 8 and 9.
constexpr std::array<PFNTRAP, 10> sgObjectTrapHandlers = {
    /* 0 */ nullptr,
    /* 1 */ sObjTrapFunc01,
    /* 2 */ sObjTrapFunc02,
    /* 3 */ sObjTrapFunc03,
    /* 4 */ sObjTrapFunc04,
    /* 5 */ sObjTrapFunc05,
    /* 6 */ sObjTrapFunc02,
    /* 7 */ sObjTrapFunc05,
    /* 8 */ sObjTrapFunc08,
    /* 9 */ sObjTrapFunc08,
};
constexpr int32_t sgnObjectTrapHandlers = static_cast<int32_t>(sgObjectTrapHandlers.size());

// Trap kinds 1, 3 and 4 fire a fire-bolt before the second act's town (kind 3
// not in the lower vaults), kind 8 from the third act's town on.
bool sFiresFireBolt(int32_t nType, int32_t nLevel)
{
    switch (nType)
    {
    case 8:
        return nLevel >= LEVEL_MOSSPORT;
    case 3:
        return nLevel < LEVEL_SANDREACH && nLevel != LEVEL_BLEAK_KEEP_VAULTS_LEVEL_2;
    case 1:
    case 4:
        return nLevel < LEVEL_SANDREACH;
    default:
        return false;
    }
}

// Builds the parameter for a trap fired by an event, where nobody is operating the object. Trap
// handlers must therefore not count on hPlayer being set.
SOBJECTPARAM sParamFor(SGAMEDATA* ptGame, HUNIT hObject)
{
    SOBJECTPARAM tParam{};
    tParam.ptGame = ptGame;
    tParam.hObject = hObject;
    tParam.nClass = hObject->nClass;
    return tParam;
}

// The exchange returns the old value, so the missing damage scale is reported once per run and not
// on every hit.
std::atomic<bool> sgbWarnedNoDamage{false};

// Sets off the object and, by calling itself, neutral bushes within 2 of it, so a row of bushes
// goes off as a chain. Living players and monsters within 3 take a physical hit through
// ObjEvalTrapDamage.
int32_t sExplode(SOBJECTPARAM* ptParam)
{
    HUNIT hObject = ptParam->hObject;
    if (hObject->nMode != OBJECTMODE_NEUTRAL)
    {
        return 0;
    }
    // The mode must change before the victims are handled. Two bushes in reach of each other would
    // otherwise set each other off without end, as the mode test above is what stops the
    // recursion.
    UnitSetMode(hObject, OBJECTMODE_OPERATING);
    hObject->dwFlags &= ~UNITFLAG_SELECTABLE;
    const SUNITPOINT tCenter{UnitGetPosX(hObject), UnitGetPosY(hObject)};
    std::vector<HUNIT> vVictims =
        sCollectVictims(hObject,
                        [&](HUNIT hUnit)
                        {
                            if (hUnit->eType == UNIT_TILE)
                            {
                                return false;
                            }
                            if (hUnit->eType == UNIT_OBJECT)
                            {
                                return hUnit->nClass == OBJECT_BUSH && hUnit->nMode == OBJECTMODE_NEUTRAL &&
                                       UnitGetDistanceToUnit(hObject, hUnit) <= 2;
                            }
                            const bool bAlive = sIsLivePlayer(hUnit) || (hUnit->eType == UNIT_MONSTER &&
                                                                         UnitGetMode(hUnit) != MONMODE_DEAD);
                            return bAlive && UnitIsNearPoint(hUnit, &tCenter, 3);
                        });
    for (HUNIT hVictim : vVictims)
    {
        if (hVictim->eType == UNIT_OBJECT)
        {
            // Already set off by a neighbour when no longer in mode 0.
            SOBJECTPARAM tNext = *ptParam;
            tNext.hObject = hVictim;
            sExplode(&tNext);
        }
        else
        {
            ObjEvalTrapDamage(ptParam->ptGame, hObject, hVictim, 0);
        }
    }
    UnitResetCollision(hObject);
    const SOBJECTDATA* ptRow = DataTablesGetObjectData(ptParam->nClass);
    // The end event is timed to the length of the operating animation.
    ObjectAddEvent(
        ptParam->ptGame, hObject, OBJ_EVENT_ENDOPERATE,
        ObjectModeFrames(ptRow != nullptr ? ptRow : UnitGetObjectRow(hObject), OBJECTMODE_OPERATING));
    return 0;
}

} // namespace

// Gives the type whose handler ObjModeFireTrap would run: type 1 becomes 2 on a level below
// LEVEL_SANDREACH and stays 1 elsewhere.
int32_t ObjTrapResolveType(int32_t nType, int32_t nLevel)
{
    return sFiresFireBolt(nType, nLevel) ? TRAP_FIREBOLT : nType;
}

// Rolls one hit on hEnemy, with damage taken from the victim's current life and scaled by the
// object's table row. Nothing happens in town or when the line between the two is blocked. nKind
// picks the damage type: 1 fire, 2 lightning, 3 cold, anything else physical.
void ObjEvalTrapDamage(SGAMEDATA* ptGame, HUNIT hObject, HUNIT hEnemy, int32_t nKind)
{
    if (DungeonIsRoomInTown(UnitGetRoom(hObject)))
    {
        return;
    }
    PALU_ASSERT_TEXT(hEnemy != nullptr, "hEnemy != NULL");
    if (UnitTestLineBetweenWithoutUnits(hEnemy, hObject, TRAP_LINE_MASK))
    {
        return;
    }
    SSEED* ptSeed = &hObject->tSeed;
    const int32_t nLife = StatsGetUnitStat(hEnemy, STAT_LIFE, 0);
    // The bounds are 1/32 and 1/8 of the victim's life, with the minimum kept at 1 or more and the
    // maximum above it. A life of 3200 gives 100 and 400; a life of 40 gives 1 and 5.
    int32_t nMinD = nLife >> 5;
    if (nMinD <= 1)
    {
        nMinD = 1;
    }
    int32_t nMaxD = nLife >> 3;
    if (nMaxD <= nMinD + 1)
    {
        nMaxD = nMinD + 1;
    }
    const int32_t nLevel = StatsGetUnitStat(hEnemy, STAT_LEVEL, 0);
    // All rolls here draw from the object's own seed, in the order level, hit, damage. Reordering
    // them changes the outcome for a given seed.
    const int32_t nRoll = static_cast<int32_t>(SeedRandomRange(ptSeed, nLevel >> 2));
    const int64_t llT = static_cast<uint8_t>(nRoll + nLevel);
    const int64_t llDexterity = StatsGetUnitStat(hEnemy, STAT_DEXTERITY, 0);
    const int64_t llDefense = StatsGetUnitStat(hEnemy, STAT_DEFENSE, 0);
    // The level cancels out while the sum above fits in a byte, leaving twice the roll. At level
    // 20 with a roll of 3, dexterity 10 and defense 0 this is 2 * (23 - 25 - 20) + 125 = 81. With
    // defense 30 it would be 51, which the floor lifts to 65.
    const int64_t llChance =
        std::max<int64_t>(2 * (llT - 5 * (llDexterity >> 1) - nLevel) - llDefense + 125, 65);
    if (SeedRandomRange(ptSeed, 100) >= llChance)
    {
        return;
    }
    PALU_ASSERT_TEXT(nMinD <= nMaxD, "nMinD <= nMaxD");
    // The extra 256 widens the roll past nMaxD, so nMaxD is not a cap. With bounds 100 and 400 the
    // range is 556; a roll of 200 gives 300, which a scale of 50 turns into 150.
    const int64_t llD = nMinD + static_cast<int64_t>(SeedRandomRange(ptSeed, nMaxD - nMinD + 256));
    const SOBJECTDATA* ptRow = DataTablesGetObjectData(hObject->nClass);
    const int64_t llScale = ptRow != nullptr ? ptRow->nDamage : 0;
    if (llScale == 0 && !sgbWarnedNoDamage.exchange(true))
    {
        PaluAssertWarn("ptObjectData->bDamage", __FILE__, __LINE__);
    }
    // A 64-bit product: the life of a strong victim times the scale passes 32 bits.
    const int32_t nAmount = static_cast<int32_t>(std::min<int64_t>(llD * llScale / 100, INT32_MAX));
    // Reached with a zero scale, but also when a small product rounds down: 1 * 50 / 100 is 0.
    if (nAmount == 0)
    {
        return;
    }
    SDAMAGE tDamage{};
    switch (nKind)
    {
    case 1:
        tDamage.nFire = nAmount, tDamage.dwHitClass = 0x20;
        break;
    case 2:
        tDamage.nLightning = nAmount, tDamage.dwHitClass = 0x40;
        break;
    case 3:
        tDamage.nCold = nAmount, tDamage.dwHitClass = 0x30;
        break;
    default:
        tDamage.nPhysical = nAmount;
        break;
    }
    tDamage.wResultFlags = 0x1;
    // The 0x4 result flag is left off for a victim in the uninterruptable state.
    if (!StatsGetState(hEnemy, STATE_UNINTERRUPTABLE))
    {
        tDamage.wResultFlags |= 0x4;
    }
    // The three calls share tDamage and build on one another: resistances change the amounts
    // first, then the hit is resolved, then the result is applied.
    SUnitDmgApplyResistances(ptGame, hObject, hEnemy, &tDamage);
    SUnitDmgResolveHit(ptGame, hObject, hEnemy, 0, &tDamage);
    SUnitDmgApplyDamage(ptGame, hObject, hEnemy, &tDamage);
}

// Schedules the trap and queues its event code. Types out of range or without a handler are
// ignored. The type is not passed with the event, so ObjModeFireTrap reads it again from the
// object's bAttributes.
void ObjModeTriggerTrap(SOBJECTPARAM* ptParam, int32_t nTrapType)
{
    if (nTrapType < 0 || nTrapType >= sgnObjectTrapHandlers || sgObjectTrapHandlers[nTrapType] == nullptr)
    {
        return;
    }
    // The lurker is barred from the first act. ObjSpawnTrapMonsters refuses it as well, but
    // testing here also keeps the event code from being queued for a trap that would spawn
    // nothing.
    if (sgObjectTrapHandlers[nTrapType] == sObjTrapFunc08 &&
        ObjRgnGetTrapMonsterClass(ptParam) == MONSTER_TRAP_LURKER &&
        sIsInFirstAct(UnitGetRoom(ptParam->hObject)))
    {
        return;
    }
    ObjectAddEvent(ptParam->ptGame, ptParam->hObject, OBJ_EVENT_FIRETRAP, TRAP_FIRE_DELAY);
    SUnitQueueEventCode(ptParam->hObject, TRAP_EVENT_CODE, nullptr);
}

// Runs the handler for the type stored in the object, or the one at TRAP_FIREBOLT where
// sFiresFireBolt says so for this level. The mask rules out a negative index, so the upper bound
// is the only one tested.
void ObjModeFireTrap(SGAMEDATA* ptGame, HUNIT hObject)
{
    const int32_t nType = hObject->uTypeData.ptObjectData->bAttributes & TRAP_TYPE_MASK;
    const int32_t nLevel = DungeonGetRoomLevelId(UnitGetRoom(hObject));
    if (nType >= sgnObjectTrapHandlers)
    {
        return;
    }
    const PFNTRAP pfnTrap =
        sFiresFireBolt(nType, nLevel) ? sgObjectTrapHandlers[TRAP_FIREBOLT] : sgObjectTrapHandlers[nType];
    if (pfnTrap != nullptr)
    {
        SOBJECTPARAM tParam = sParamFor(ptGame, hObject);
        pfnTrap(&tParam);
    }
}

// Spawns at most one monster per call, trying reaches of -1, 1 and 3 in turn and stopping at the
// first success. If all are refused, nothing spawns.
void ObjSpawnTrapMonsters(SOBJECTPARAM* ptParam, int32_t nClass, int32_t eMode)
{
    HUNIT hObject = ptParam->hObject;
    if (!sValidMonsterClass(nClass) || (nClass == MONSTER_TRAP_LURKER && sIsInFirstAct(UnitGetRoom(hObject))))
    {
        return;
    }
    for (const int32_t nReach : {-1, 1, 3})
    {
        if (MonSpawnAtEx(ptParam->ptGame, UnitGetRoom(hObject), UnitGetPosX(hObject), UnitGetPosY(hObject),
                         nClass, eMode, 0, nReach, 0) != nullptr)
        {
            return;
        }
    }
}

// Deals fire damage to living players near the object. The reach is the row's first parameter plus
// one, so a parameter of 2 burns up to distance 3, and a missing row leaves a reach of 1.
void ObjTrapBurnPlayers(SGAMEDATA* ptGame, HUNIT hObject)
{
    const SOBJECTDATA* ptRow = UnitGetObjectRow(hObject);
    const int32_t nReach = (ptRow != nullptr ? ptRow->nParm[0] : 0) + 1;
    for (HUNIT hPlayer :
         sCollectVictims(hObject, [&](HUNIT hUnit)
                         { return sIsLivePlayer(hUnit) && UnitGetDistanceToUnit(hObject, hUnit) <= nReach; }))
    {
        ObjEvalTrapDamage(ptGame, hObject, hPlayer, 1);
    }
}

// One step of the floor trap, which queues its own next step at the end whatever the state. It
// goes from idle to armed when a living player stands on it, then hits whoever is there at the
// next step. Leaving in time disarms it.
void ObjEventFunc03(SGAMEDATA* ptGame, HUNIT hObject)
{
    // A reference, so the assignments below are stored in the object. This is the same byte
    // ObjModeFireTrap reads as a trap type, so one object cannot serve both uses.
    uint8_t& bState = hObject->uTypeData.ptObjectData->bAttributes;
    const std::vector<HUNIT> vPlayers =
        sCollectVictims(hObject, [&](HUNIT hUnit)
                        { return sIsLivePlayer(hUnit) && UnitGetDistanceToUnit(hObject, hUnit) <= 0; });
    int32_t nNext = 15;
    switch (bState)
    {
    case FLOORTRAP_IDLE:
        // The event code is queued once per player standing on the trap, not once per arming.
        for (size_t i = 0; i < vPlayers.size(); ++i)
        {
            SUnitQueueEventCode(hObject, TRAP_EVENT_CODE, nullptr);
        }
        if (!vPlayers.empty())
        {
            bState = FLOORTRAP_ARMED;
            // The arming step waits 25 instead of the usual 15, which is the time a player has to
            // step off.
            nNext = 25;
        }
        break;
    case FLOORTRAP_ARMED:
        // The players are collected afresh at this step, so one who walked on after the arming is
        // hit too, and one who left is spared.
        for (HUNIT hPlayer : vPlayers)
        {
            ObjEvalTrapDamage(ptGame, hObject, hPlayer, 0);
        }
        if (!vPlayers.empty())
        {
            bState = FLOORTRAP_SPRUNG;
            UnitSetMode(hObject, OBJECTMODE_OPERATING);
        }
        else
        {
            bState = FLOORTRAP_IDLE;
        }
        nNext = ObjectModeFrames(UnitGetObjectRow(hObject), OBJECTMODE_OPERATING);
        break;
    case FLOORTRAP_SPRUNG:
        if (hObject->nMode != OBJECTMODE_NEUTRAL)
        {
            UnitSetMode(hObject, OBJECTMODE_NEUTRAL);
            bState = FLOORTRAP_IDLE;
        }
        break;
    default:
        break;
    }
    ObjectAddEvent(ptGame, hObject, OBJ_EVENT_FLOORTRAP, nNext);
}

int32_t ObjOperateFunc07(SOBJECTPARAM* ptParam)
{
    return sExplode(ptParam);
}

// Hits the operating player twice, once physical and once fire. Each call makes its own hit roll
// and reads the life anew, so either can miss alone. The mode test blocks further use until the
// object is neutral again.
int32_t ObjOperateFunc30(SOBJECTPARAM* ptParam)
{
    HUNIT hObject = ptParam->hObject;
    if (hObject->nMode != OBJECTMODE_NEUTRAL || ptParam->hPlayer == nullptr)
    {
        return 0;
    }
    ObjEvalTrapDamage(ptParam->ptGame, hObject, ptParam->hPlayer, 0);
    ObjEvalTrapDamage(ptParam->ptGame, hObject, ptParam->hPlayer, 1);
    UnitSetMode(hObject, OBJECTMODE_OPERATING);
    ObjectAddEvent(ptParam->ptGame, hObject, OBJ_EVENT_ENDOPERATE,
                   ObjectModeFrames(UnitGetObjectRow(hObject), OBJECTMODE_OPERATING));
    return 0;
}
