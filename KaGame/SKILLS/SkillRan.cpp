// The Ranger's bow, spear and javelin skills: blows with a worn weapon,
// volleys and multi-strikes that keep their count in the skill record, fans,
// guided and splitting arrows, summoned fighters and decoys, and the
// charging blows that build progressive charges; with the steps all class
// handlers share.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "KaGame/SKILLS/SkillsClassInternal.h"
#include "KaGame/SKILLS/SkillsDoChartInternal.h"
#include "KaGame/SKILLS/SkillsInternal.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/SKILLS/SkillsStartChartInternal.h"

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/MISSILES/Missile.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/SKILLS/SkillsCalc.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/GAME/Targets.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/MISSILES/MissileServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "Platform/Palu/Palu.h"

namespace
{

// Bit in the unit's dwFlags that the do handlers and SkillsClassSummonFighter set. sSrvDoFunc035
// is the one place that clears it, for the first strike of a two-weapon blow.
constexpr uint32_t sgcSkillDoneFlag = 0x40;
constexpr uint16_t sgcHitLanded = 0x1;
constexpr uint16_t sgcHitKill = 0x2;
constexpr uint16_t sgcHitKnockback = 0x8;
constexpr uint32_t sgcDamageRolled = 0x1;
// The damage share used when a row leaves nSrcDam at 0, and the share for a hit whose row share
// has already gone into its damage roll.
constexpr int32_t sgcFullShare = 128;
constexpr uint32_t sgcFilterEnemies = 0x3;
// The bits of sgcFilterEnemies plus 0x20000. The multi-strike handlers pass this one, the volley
// and bolt handlers the plain one, so a count and the later searches for the same skill must use
// the same filter.
constexpr uint32_t sgcFilterMeleeEnemies = 0x20003;
constexpr int32_t sgcMeleeExtraRange = 4;
constexpr int32_t sgcNoTargetType = 1;
// Marks an empty target in the skill record. It is also what a radius search gets when no unit is
// to be left out, so an empty record can be passed straight on as the excluded id.
constexpr uint32_t sgcNoTargetId = 0xFFFFFFFF;
constexpr int32_t sgcMaxCharges = 3;
constexpr int32_t sgcEventAiThink = 2;
constexpr int32_t sgcEventModifierTimer = 7;
constexpr int32_t sgcDecoyThinkDelay = 20;
constexpr int32_t sgcFighterOverlay = 171;
constexpr uint16_t sgcMonsterFlagChampion = 8;
constexpr int32_t sgcBodyRightHand = 4;
constexpr int32_t sgcBodyLeftHand = 5;

// The log lines of rows whose formulas ask for too much, once per skill.
std::array<std::atomic<bool>, 4096> sgbCapLogged{};

// Damage, life and durability sums are built in 64 bits and narrowed here, so a result past the
// int32 range stops at the limit instead of changing sign: 2147483647 + 10 stays 2147483647.
int32_t sClampToInt(int64_t nValue)
{
    return static_cast<int32_t>(std::clamp<int64_t>(nValue, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Writes *phTarget on every path, so the caller holds null after a false result. The actor test
// comes first, which keeps a null unit or one that is neither player nor monster away from
// SUnitGetPathTarget.
bool sHasPathTarget(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT* phTarget)
{
    *phTarget = SkillsClassIsActor(hUnit) ? SUnitGetPathTarget(ptGame, hUnit) : nullptr;
    return *phTarget != nullptr;
}

// The skill in use of a player or monster, when there is one.
HSKILL sSkillInUse(HUNIT hUnit)
{
    return SkillsClassIsActor(hUnit) ? UnitGetUsedSkill(hUnit) : nullptr;
}

// The reach for counting and finding melee targets is the unit's own range plus 4, so a range of 2
// searches a radius of 6. The start and do handlers must share it, or blows would be counted for
// enemies the later search cannot find.
int32_t sMeleeRadius(HUNIT hUnit)
{
    return UnitGetMeleeRange(hUnit) + sgcMeleeExtraRange;
}

// The missile creation callback of DO10 and DO12: the new missile's damage
// percent (stat 25) grows by the value.
void sSkillsMissileDamageBonusCallback(HUNIT hMissile, void* pValue)
{
    const auto nValue = static_cast<int32_t>(reinterpret_cast<intptr_t>(pValue));
    // sSrvDoFunc012 installs this callback even when its bonus comes out as 0, so the zero case is
    // dropped here and no stat is added.
    if (nValue != 0)
    {
        StatsAddUnitStat(hMissile, STAT_DAMAGE_PERCENT, nValue, 0);
    }
}

// Packs a number into the pointer-sized argument of a missile callback. It is never an address:
// the callbacks undo the same two casts, and going through intptr_t keeps a negative value intact.
// Nothing is allocated, so nothing has to be freed.
void* sValueArg(int32_t nValue)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(nValue));
}

// sSrvDoFunc011 passes the bolt's index as the value, which is the one thing that differs between
// the bolts of a cast.
void sSkillsInitMissilePathCallback(HUNIT hMissile, void* pValue)
{
    SkillsInitMissilePath(hMissile, static_cast<int32_t>(reinterpret_cast<intptr_t>(pValue)));
}

// The remove callback of a charge list: the state ends on the unit.
void sSkillsChargeStateRemoved(HUNIT hUnit, int32_t nState, SSTATLIST*)
{
    if (hUnit != nullptr)
    {
        StatsSetState(hUnit, nState, 0);
    }
}

// DO6's per-unit step: the state request goes to the unit found.
struct STARGETSTATE
{
    // The request with all but hTarget filled in; the callback supplies the target for each unit
    // found.
    SSKILLSTATEREQUEST tRequest;
};

// Works on a copy of the request, so the shared one keeps its empty target and nothing
// SkillsApplyState might write into it reaches the next unit. Returns 1 for a unit that received
// the state, 0 for one that did not.
int32_t sSkillsApplyTargetStateCallback(SSKILLRADIUSCONTEXT* ptContext, HUNIT hUnit)
{
    SSKILLSTATEREQUEST tRequest = static_cast<STARGETSTATE*>(ptContext->pData)->tRequest;
    tRequest.hTarget = hUnit;
    return SkillsApplyState(&tRequest) != nullptr ? 1 : 0;
}

// The melee hit of a skill on the path target, queued: null without one.
HUNIT sQueueSkillHit(SGAMEDATA* ptGame, HUNIT hUnit, const SSKILLSTATS* ptRow, int32_t nSkill, int32_t nLevel,
                     int32_t nPercent, bool bApply)
{
    HUNIT hTarget = nullptr;
    if (!sHasPathTarget(ptGame, hUnit, &hTarget))
    {
        return nullptr;
    }
    // Starts zeroed because SkillsClassRollHit fills in just the result flags on a miss. A miss is
    // queued like a hit, so the returned target means that a blow was made, not that it landed.
    SDAMAGE tDamage{};
    SkillsClassRollHit(ptGame, hUnit, hTarget, ptRow, nSkill, nLevel, nPercent, true, &tDamage);
    SUnitDmgQueueHit(ptGame, hUnit, hTarget, &tDamage, SkillsClassShare(ptRow));
    if (bApply)
    {
        SUnitDmgApplyQueuedHit(ptGame, hUnit, hTarget);
    }
    return hTarget;
}

// The weapon of a thrown or swung blow wears: a stack loses one item, another
// weapon durability, each with the chance.
void sWearWeapon(SGAMEDATA* ptGame, HUNIT hUnit, const SSKILLSTATS* ptRow, int32_t nSkill, int32_t nLevel)
{
    if (UnitGetType(hUnit) != UNIT_PLAYER)
    {
        return;
    }
    // Wear needs a player whose active item has durability and counts as a weapon; otherwise the
    // function leaves before any chance is drawn.
    const HUNIT hItem = PlayerGetActiveWeapon(ptGame, hUnit);
    if (hItem == nullptr || !ITEMSHasDurability(hItem) || ITEMSIsA(hItem, ITEMTYPE_WEAPON) == 0)
    {
        return;
    }
    const int32_t nChance = SkillsClassEval(hUnit, ptRow->nCalc[1], nSkill, nLevel);
    // A stack with items left is settled inside this branch whether or not the draw succeeds, so
    // its durability stays untouched. A stackable item with quantity 0 falls through to the
    // durability part.
    if (ITEMSIsStackable(hItem) && StatsGetUnitStat(hItem, STAT_QUANTITY, 0) > 0)
    {
        // calc2 is the chance in percent: at 25, a draw of 24 uses up an item and a draw of 25
        // does not. The durability branch tests the same chance the other way round.
        if (SkillsDrawBelow(hUnit, 100) < nChance)
        {
            SkillsUseQuantity(ptGame, hUnit);
        }
        return;
    }
    if (SkillsDrawBelow(hUnit, 100) >= nChance)
    {
        return;
    }
    // calc3 is the durability lost. With 12 left and a loss of 5, 7 is stored and sent to the
    // client; with 3 left the result is -2 and the weapon breaks instead, without a durability
    // value being written here.
    const int64_t nLeft = static_cast<int64_t>(StatsGetUnitStat(hItem, STAT_DURABILITY, 0)) -
                          SkillsClassEval(hUnit, ptRow->nCalc[2], nSkill, nLevel);
    if (nLeft <= 0)
    {
        ITEMSSetBroken(ptGame, hUnit, hItem);
        return;
    }
    StatsSetUnitStat(hItem, STAT_DURABILITY, sClampToInt(nLeft), 0);
    if (SCLIENT* ptClient = UnitGetClient(hUnit, __FILE__, __LINE__); ptClient != nullptr)
    {
        SCmdSendItemStat(ptClient, hItem, 0, STAT_DURABILITY, static_cast<uint32_t>(nLeft), 0);
    }
}

// The knockback chance of a blow by the kind of target: calc4 for players
// and special monsters, calc3 for bosses, calc2 for champions, else calc1.
int32_t sKnockbackChance(HUNIT hUnit, HUNIT hTarget, const SSKILLSTATS* ptRow, int32_t nSkill, int32_t nLevel)
{
    // calc1 goes in as the fallback, so it serves ordinary monsters as well as targets that are
    // neither player nor monster.
    return SkillsClassEval(hUnit, SkillsClassCalcByKind(hTarget, ptRow, ptRow->nCalc[0]), nSkill, nLevel);
}

} // namespace

// ---------------------------------------------------------------------------
// Steps the class handlers share
// ---------------------------------------------------------------------------

const SSKILLSTATS* SkillsClassRow(int32_t nSkill)
{
    // Turns an id outside the skill table into null, so handlers can test the row instead of
    // checking the range themselves.
    return nSkill >= 0 && nSkill < sgtDataTables.nSkillStats ? DataTablesGetSkillStats(nSkill) : nullptr;
}

// Takes the formula held in a row's field, not the field's position: callers pass ptRow->nCalc[0]
// for calc1. The result can be zero or negative, and limits are left to the caller.
int32_t SkillsClassEval(HUNIT hUnit, int32_t nCalc, int32_t nSkill, int32_t nLevel)
{
    return SkillsEvalCalc(hUnit, nCalc, nSkill, nLevel);
}

// A row value of 0 stands for the full share and not for no damage: 64 is passed on as 64, 0
// becomes 128. A row therefore cannot ask for a zero share through this field.
int32_t SkillsClassShare(const SSKILLSTATS* ptRow)
{
    return ptRow->nSrcDam != 0 ? ptRow->nSrcDam : sgcFullShare;
}

// Bounds the work one cast can cause, whatever a row's formula yields. Only the upper end is
// limited: zero and negative counts come back unchanged, so loops and callers have to cope with
// them.
int32_t SkillsClassCap(int32_t nCount, int32_t nSkill, const char* szWhat)
{
    if (nCount <= SKILLS_CLASS_MAX_PER_CAST)
    {
        return nCount;
    }
    // The remainder keeps the index inside the array for any id, negative ones included. Ids that
    // are 4096 apart share a slot, so after one of them has logged, the other stays silent.
    const size_t nSlot = static_cast<size_t>(nSkill) % sgbCapLogged.size();
    // The exchange reads and sets the mark in one step, so of several threads arriving together
    // just one writes the line.
    if (!sgbCapLogged[nSlot].exchange(true))
    {
        PaluWriteLog("skill %d asks for %d %s in one cast, makes %d", nSkill, nCount, szWhat,
                     SKILLS_CLASS_MAX_PER_CAST);
    }
    return SKILLS_CLASS_MAX_PER_CAST;
}

bool SkillsIsMissileRow(int32_t nMissile)
{
    return nMissile >= 0 && nMissile < sgtDataTables.nMissileStats;
}

// Weapon class 1 takes missile A. Other classes take missile B when the row names one and fall
// back to A when it is negative. The result is a valid missile row or -1, so a test for a negative
// value is enough for callers.
int32_t SkillsClassWeaponMissile(HUNIT hUnit, const SSKILLSTATS* ptRow)
{
    int32_t nMissile = ptRow->nSrvMissileA;
    if (UnitGetWeaponClass(hUnit) != 1 && ptRow->nSrvMissileB >= 0)
    {
        nMissile = ptRow->nSrvMissileB;
    }
    return SkillsIsMissileRow(nMissile) ? nMissile : -1;
}

// Accepts null and answers false for it, which lets handlers pass a unit on without a check of
// their own.
bool SkillsClassIsActor(HUNIT hUnit)
{
    return hUnit != nullptr && (UnitGetType(hUnit) == UNIT_PLAYER || UnitGetType(hUnit) == UNIT_MONSTER);
}

// Adds the row's elemental conversion, with calc4 as the percentage. Without an element type the
// damage record is left as it was. With one, the percentage is stored even when it is zero or
// negative, but the type is set just for a positive one. calc4 is also read by
// SkillsClassCalcByKind, so a row used with both would share the value.
void SkillsClassConvert(HUNIT hUnit, const SSKILLSTATS* ptRow, int32_t nSkill, int32_t nLevel,
                        SDAMAGE* ptDamage)
{
    if (ptRow->nEType == 0)
    {
        return;
    }
    ptDamage->nConvertPercent = SkillsClassEval(hUnit, ptRow->nCalc[3], nSkill, nLevel);
    if (ptDamage->nConvertPercent > 0)
    {
        ptDamage->bConvertType = static_cast<uint8_t>(ptRow->nEType);
    }
}

// The caller passes a zeroed record. The result flags are always written; damage percent,
// conversion and elemental damage follow only when the landed bit is set, so a miss can be queued
// with no damage from here.
void SkillsClassRollHit(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hTarget, const SSKILLSTATS* ptRow,
                        int32_t nSkill, int32_t nLevel, int32_t nPercent, bool bElemental, SDAMAGE* ptDamage)
{
    ptDamage->wResultFlags =
        SUnitDmgRollHit(ptGame, hUnit, hTarget, SkillsGetToHit(hUnit, nSkill, nLevel), 0);
    if ((ptDamage->wResultFlags & sgcHitLanded) == 0)
    {
        return;
    }
    ptDamage->nDamagePercent = nPercent;
    SkillsClassConvert(hUnit, ptRow, nSkill, nLevel, ptDamage);
    if (bElemental)
    {
        SkillsRollElementalDamage(hUnit, ptDamage, nSkill, nLevel);
    }
}

// Type and id are written together, since the id alone does not name a unit for SUnitFindUnit.
// Null stores the empty marker, which replaces a target left from an earlier use of the skill.
void SkillsClassStoreTarget(HSKILL hSkill, HUNIT hTarget)
{
    SkillsSetTargetType(hSkill, hTarget != nullptr ? UnitGetType(hTarget) : sgcNoTargetType);
    SkillsSetTargetId(hSkill, hTarget != nullptr ? UnitGetId(hTarget) : sgcNoTargetId);
}

// Looks the unit up again from type and id because the record outlives a single call and holds no
// handle. The empty test rests on the id alone; the stored type is not consulted for it.
HUNIT SkillsClassStoredTarget(SGAMEDATA* ptGame, HSKILL hSkill)
{
    const uint32_t dwId = SkillsGetTargetId(hSkill);
    if (dwId == sgcNoTargetId)
    {
        return nullptr;
    }
    return SUnitFindUnit(ptGame, SkillsGetTargetType(hSkill), dwId);
}

// Returns null for a unit that is not an actor, for a negative summon class, or when
// SkillsSummonPet yields nothing. Life, level, owner and timers are left to the calling do
// handler, which must do them after this returns.
HUNIT SkillsClassSummonFighter(SGAMEDATA* ptGame, HUNIT hUnit, const SSKILLSTATS* ptRow, int32_t nSkill,
                               int32_t nLevel)
{
    if (!SkillsClassIsActor(hUnit))
    {
        return nullptr;
    }
    int32_t nMode = 0;
    const int32_t nClass = SkillsGetSummonClass(hUnit, 0, nSkill, nLevel, &nMode, nullptr, nullptr);
    if (nClass < 0)
    {
        return nullptr;
    }
    // A pet type outside the table becomes type 0, and below a mode outside the monster modes
    // becomes neutral, so bad row values do not reach the summon request.
    const int32_t nPetType =
        ptRow->nPetType >= 0 && ptRow->nPetType < sgtDataTables.nPetTypeStats ? ptRow->nPetType : 0;
    // Set once a class is known but before the pet is made, so the flag stays set even if the
    // summon then fails.
    hUnit->dwFlags |= sgcSkillDoneFlag;
    SSKILLSUMMONREQUEST tRequest{};
    tRequest.hOwner = hUnit;
    tRequest.nMonsterClass = nClass;
    tRequest.nMode = nMode >= 0 && nMode < NUM_MONSTERMODES ? nMode : MONMODE_NEUTRAL;
    tRequest.nPetType = nPetType;
    tRequest.nPetMax = SkillsClassEval(hUnit, ptRow->nPetMax, nSkill, nLevel);
    return SkillsSummonPet(ptGame, &tRequest);
}

const SSKILLSTATS* SkillsClassActorRow(HUNIT hUnit, int32_t nSkill)
{
    return SkillsClassIsActor(hUnit) ? SkillsClassRow(nSkill) : nullptr;
}

// Gives null when no skill is in use or the id has no row, so one test of the result covers both.
// The reverse does not hold: *phSkill can be set while the row is null.
const SSKILLSTATS* SkillsClassCastRow(HUNIT hUnit, int32_t nSkill, HSKILL* phSkill)
{
    *phSkill = sSkillInUse(hUnit);
    return *phSkill != nullptr ? SkillsClassRow(nSkill) : nullptr;
}

// Prefers the unit's path target and falls back to a search around the unit. The path target is
// not tested against the radius or the filter, so a target can come back with a count of 0 when it
// stands too far away.
HUNIT SkillsClassTargetAround(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nRadius, uint32_t dwFilter,
                              int32_t* pnCount)
{
    const int32_t nX = UnitGetPosX(hUnit);
    const int32_t nY = UnitGetPosY(hUnit);
    *pnCount = 0;
    if (HUNIT hTarget = SUnitGetPathTarget(ptGame, hUnit); hTarget != nullptr)
    {
        *pnCount = SkillsCountUnitsInRadius(ptGame, hUnit, nX, nY, nRadius, dwFilter);
        return hTarget;
    }
    return SkillsFindUnitInRadius(ptGame, hUnit, nX, nY, nRadius, dwFilter, sgcNoTargetId, pnCount);
}

// Keeps to the stored target while it exists and, if bInReach is set, while it can be struck.
// Otherwise it searches for another, leaving out the stored id so that a target just rejected as
// out of reach is not picked again.
HUNIT SkillsClassStoredOrNext(SGAMEDATA* ptGame, HUNIT hUnit, HSKILL hSkill, int32_t nRadius,
                              uint32_t dwFilter, bool bInReach)
{
    HUNIT hTarget = SkillsClassStoredTarget(ptGame, hSkill);
    if (hTarget != nullptr && (!bInReach || UnitIsInAttackRange(hUnit, hTarget, 0)))
    {
        return hTarget;
    }
    return SkillsFindUnitInRadius(ptGame, hUnit, UnitGetPosX(hUnit), UnitGetPosY(hUnit), nRadius, dwFilter,
                                  SkillsGetTargetId(hSkill), nullptr);
}

// The order decides for monsters that fit several kinds: one with a special class takes calc4 even
// if it is also a boss, and a boss that is also a champion takes calc3.
int32_t SkillsClassCalcByKind(HUNIT hTarget, const SSKILLSTATS* ptRow, int32_t nOther)
{
    if (UnitGetType(hTarget) == UNIT_PLAYER || MonsterGetSpecialClass(hTarget) != 0)
    {
        return ptRow->nCalc[3];
    }
    // Units of other types must leave here, since the lines below read the unit's class as a
    // monster row and test monster flags.
    if (UnitGetType(hTarget) != UNIT_MONSTER)
    {
        return nOther;
    }
    if (MonsterIsBoss(DataTablesGetMonStats(UnitGetClass(hTarget)), hTarget) != 0)
    {
        return ptRow->nCalc[2];
    }
    return MonsterTestFlags(hTarget, sgcMonsterFlagChampion) ? ptRow->nCalc[1] : nOther;
}

// Moves the unit's seed one step and starts a separate seed from its low part. Draws made on the
// local seed then leave the unit's own sequence alone, so it advances by one step per call however
// many draws follow.
void SkillsClassLocalSeed(HUNIT hUnit, SSEED* ptSeed)
{
    SeedNextRandom(&hUnit->tSeed);
    SeedInit(ptSeed, SeedGetLow(&hUnit->tSeed));
}

int32_t SkillsClassDraw(SSEED* ptSeed, int32_t nRange)
{
    return static_cast<int32_t>(SeedRandomRange(ptSeed, nRange));
}

// The low eight bits of the position are a fraction and are dropped: 0x100 is step 1 and odd,
// 0x2FF is still step 2 and even.
bool SkillsClassSequenceOdd(HUNIT hUnit)
{
    return ((hUnit->nSeqPosition >> 8) & 1) != 0;
}

// Finds the unit's list for a state or makes one. Flags, end frame, owner and remove callback
// apply to a new list alone; an existing one is returned untouched, so a caller that wants a later
// end must set it itself. Null means the allocation failed, and then no state is set.
SSTATLIST* SkillsClassStateList(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hOwner, int32_t nState,
                                uint32_t dwFlags, int32_t nEndFrame, PFNSKILLSCLASSREMOVE pfnRemove,
                                bool* pbNew)
{
    if (pbNew != nullptr)
    {
        *pbNew = false;
    }
    SSTATLIST* ptList = StatsGetListByState(hUnit, nState);
    if (ptList != nullptr)
    {
        return ptList;
    }
    ptList = StatsAllocList(ptGame->hMemPool, dwFlags, nEndFrame, hOwner != nullptr ? UnitGetType(hOwner) : 0,
                            hOwner != nullptr ? UnitGetId(hOwner) : sgcNoTargetId);
    if (ptList == nullptr)
    {
        return nullptr;
    }
    // State and callback are put on the list before it is attached, so it is complete by the time
    // the unit owns it. The unit's state is switched on last, when there is a list behind it.
    StatsSetListState(ptList, nState);
    StatsSetListRemoveCallback(ptList, pfnRemove);
    StatsAttachList(hUnit, ptList, 1);
    StatsSetState(hUnit, nState, 1);
    if (pbNew != nullptr)
    {
        *pbNew = true;
    }
    return ptList;
}

// Expects pData to point to the damage shared by the whole area. Each unit gets its own copy, so
// changes made while one hit is applied do not carry over to the next unit.
int32_t SkillsAreaHitCallback(SSKILLRADIUSCONTEXT* ptContext, HUNIT hUnit)
{
    SDAMAGE tCopy = *static_cast<const SDAMAGE*>(ptContext->pData);
    SkillsApplyAreaHit(ptContext->ptGame, ptContext->hSource, hUnit, &tCopy);
    return 1;
}

// ---------------------------------------------------------------------------
// Start handlers
// ---------------------------------------------------------------------------

// A blow whose weapon damage is rolled at the start; the weapon wears.
int32_t sSrvStFunc07(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    HUNIT hTarget = nullptr;
    if (ptRow == nullptr || !sHasPathTarget(ptGame, hUnit, &hTarget) ||
        !SUnitAreHostile(ptGame, hUnit, hTarget))
    {
        return 0;
    }
    SDAMAGE tDamage{};
    tDamage.wResultFlags = SUnitDmgRollHit(ptGame, hUnit, hTarget, SkillsGetToHit(hUnit, nSkill, nLevel), 0);
    if ((tDamage.wResultFlags & sgcHitLanded) != 0)
    {
        // calc1 is the damage percentage. The row's share already enters this roll, which is why
        // the hit is queued below with the full share; passing the row's share there too would
        // count it twice.
        tDamage.nPhysical = SUnitDmgRollWeaponDamage(hUnit, 1, nullptr, 0, 0,
                                                     SkillsClassEval(hUnit, ptRow->nCalc[0], nSkill, nLevel),
                                                     0, SkillsClassShare(ptRow));
        SkillsClassConvert(hUnit, ptRow, nSkill, nLevel, &tDamage);
        SkillsRollElementalDamage(hUnit, &tDamage, nSkill, nLevel);
        // Marks the physical damage as already rolled in this record.
        tDamage.dwAttackFlags = sgcDamageRolled;
    }
    // Wear comes after the roll but outside the landed branch, so a miss can wear the weapon too.
    sWearWeapon(ptGame, hUnit, ptRow, nSkill, nLevel);
    SUnitDmgQueueHit(ptGame, hUnit, hTarget, &tDamage, sgcFullShare);
    return 1;
}

// A volley's shot count: the enemies in range between calc3 and calc1.
int32_t sSrvStFunc08(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    HSKILL hSkill = nullptr;
    const SSKILLSTATS* ptRow = SkillsClassCastRow(hUnit, nSkill, &hSkill);
    if (ptRow == nullptr)
    {
        return 0;
    }
    // Without ammunition the volley does not start. For a player the weapons are restored and
    // broken items checked before leaving, and the skill record is not touched.
    if (!SkillsCheckQuantity(hUnit))
    {
        if (UnitGetType(hUnit) == UNIT_PLAYER)
        {
            PlayerModeRestoreWeapons(ptGame, hUnit);
            PlayerModeCheckBrokenItems(ptGame, hUnit);
        }
        return 0;
    }
    int32_t nCount = 0;
    const HUNIT hTarget =
        SkillsClassTargetAround(ptGame, hUnit, SkillsClassEval(hUnit, ptRow->nAuraRangeCalc, nSkill, nLevel),
                                sgcFilterEnemies, &nCount);
    const int32_t nMost =
        SkillsClassCap(SkillsClassEval(hUnit, ptRow->nCalc[0], nSkill, nLevel), nSkill, "shots");
    // calc3 is the least and calc1 the most, with the most winning if they conflict. With calc3 at
    // 3 and calc1 at 10, one enemy gives 3 shots, five give 5 and fourteen give 10.
    int32_t nShots = std::min(SkillsClassEval(hUnit, ptRow->nCalc[2], nSkill, nLevel), nMost);
    nShots = std::min(std::max(nShots, nCount), nMost);
    SkillsSetValueA(hSkill, nShots);
    SkillsClassStoreTarget(hSkill, hTarget);
    // Quantity is used once here for the whole volley; sSrvDoFunc012 does not use any for the
    // single shots.
    SkillsUseQuantity(ptGame, hUnit);
    return 1;
}

// A multi-strike's blow count: the enemies in reach, at most calc1.
int32_t sSrvStFunc09(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    HSKILL hSkill = nullptr;
    const SSKILLSTATS* ptRow = SkillsClassCastRow(hUnit, nSkill, &hSkill);
    if (ptRow == nullptr)
    {
        return 0;
    }
    int32_t nCount = 0;
    const HUNIT hTarget =
        SkillsClassTargetAround(ptGame, hUnit, sMeleeRadius(hUnit), sgcFilterMeleeEnemies, &nCount);
    if (hTarget == nullptr)
    {
        // With nobody in reach the count is cleared so that no blows from an earlier use remain,
        // and the start still succeeds.
        SkillsSetValueA(hSkill, 0);
        return 1;
    }
    const int32_t nMost =
        SkillsClassCap(SkillsClassEval(hUnit, ptRow->nCalc[0], nSkill, nLevel), nSkill, "blows");
    // One blow per enemy found, up to calc1: three enemies with calc1 at 5 give 3 blows.
    // sSrvDoFunc013 counts this value down.
    SkillsSetValueA(hSkill, std::min(nCount, nMost));
    SkillsClassStoreTarget(hSkill, hTarget);
    return 1;
}

// A lightning blow rolled at the start.
int32_t sSrvStFunc10(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    HUNIT hTarget = nullptr;
    if (ptRow == nullptr || sSkillInUse(hUnit) == nullptr || !sHasPathTarget(ptGame, hUnit, &hTarget))
    {
        return 0;
    }
    SDAMAGE tDamage{};
    // The roll gets 0 where the other blows pass the skill's own chance to hit, so that value
    // plays no part here.
    tDamage.wResultFlags = SUnitDmgRollHit(ptGame, hUnit, hTarget, 0, 0);
    if ((tDamage.wResultFlags & sgcHitLanded) != 0)
    {
        const int32_t nMin = SkillsGetElemMinDamage(hUnit, nSkill, nLevel, 1);
        // The difference is taken in 64 bits because two int32 bounds can lie further apart than
        // an int32 holds. With bounds 5 and 9 the span is 4, and a draw of 3 gives 8.
        const int64_t nSpan = static_cast<int64_t>(SkillsGetElemMaxDamage(hUnit, nSkill, nLevel, 1)) - nMin;
        const int32_t nDraw = SkillsDrawBelow(
            hUnit, static_cast<int32_t>(std::min<int64_t>(nSpan, std::numeric_limits<int32_t>::max())));
        tDamage.nLightning = sClampToInt(static_cast<int64_t>(nMin) + nDraw);
        tDamage.nDamagePercent = SkillsClassEval(hUnit, ptRow->nCalc[0], nSkill, nLevel);
        SkillsClassConvert(hUnit, ptRow, nSkill, nLevel, &tDamage);
    }
    SUnitDmgQueueHit(ptGame, hUnit, hTarget, &tDamage, SkillsClassShare(ptRow));
    return 1;
}

// A target outside town that is a player or a monster.
int32_t sSrvStFunc22(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, int32_t)
{
    HUNIT hTarget = nullptr;
    if (!sHasPathTarget(ptGame, hUnit, &hTarget))
    {
        return 0;
    }
    // Both ends are checked, so neither a unit in town nor a target in town passes, and a unit
    // without a room counts as a failure. sSrvDoFunc033 calls this again, because the target may
    // have moved since the start.
    const HROOM hRoom = UnitGetRoom(hUnit);
    const HROOM hTargetRoom = UnitGetRoom(hTarget);
    if (hRoom == nullptr || hTargetRoom == nullptr || DungeonIsRoomInTown(hRoom) ||
        DungeonIsRoomInTown(hTargetRoom))
    {
        return 0;
    }
    return SkillsClassIsActor(hTarget) ? 1 : 0;
}

// A target within attack range.
int32_t sSrvStFunc23(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, int32_t)
{
    HUNIT hTarget = nullptr;
    // The target is fetched before the range test in the same expression; the && keeps a null
    // target out of UnitIsInAttackRange.
    return sHasPathTarget(ptGame, hUnit, &hTarget) && UnitIsInAttackRange(hUnit, hTarget, 0) ? 1 : 0;
}

// A multi-strike of calc1 blows on the target or the next enemy in reach.
int32_t sSrvStFunc37(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    HSKILL hSkill = nullptr;
    const SSKILLSTATS* ptRow = SkillsClassCastRow(hUnit, nSkill, &hSkill);
    if (ptRow == nullptr)
    {
        return 0;
    }
    HUNIT hTarget = SUnitGetPathTarget(ptGame, hUnit);
    if (hTarget == nullptr)
    {
        hTarget = SkillsFindUnitInRadius(ptGame, hUnit, UnitGetPosX(hUnit), UnitGetPosY(hUnit),
                                         sMeleeRadius(hUnit), sgcFilterMeleeEnemies, sgcNoTargetId, nullptr);
    }
    if (hTarget == nullptr)
    {
        SkillsSetValueA(hSkill, 0);
        return 0;
    }
    // Here calc1 is the count itself, however many enemies stand in reach, where sSrvStFunc09
    // takes the number of enemies and uses calc1 as its limit.
    SkillsSetValueA(hSkill,
                    SkillsClassCap(SkillsClassEval(hUnit, ptRow->nCalc[0], nSkill, nLevel), nSkill, "blows"));
    SkillsClassStoreTarget(hSkill, hTarget);
    return 1;
}

// ---------------------------------------------------------------------------
// Do handlers
// ---------------------------------------------------------------------------

// A timed state with one stat on every unit of the area.
int32_t sSrvDoFunc006(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    if (ptRow == nullptr || !SkillsIsStateRow(ptRow->nAuraTargetState) ||
        !SkillsIsStatRow(ptRow->nAuraStat[0]))
    {
        return 0;
    }
    STARGETSTATE tState{};
    tState.tRequest.hSource = hUnit;
    tState.tRequest.nSkill = nSkill;
    tState.tRequest.nSkillLevel = nLevel;
    // Duration and stat value are worked out once, from the caster, before the search, so all
    // units in the area get the same values. Success does not depend on how many units were found.
    tState.tRequest.nDuration = SkillsClassEval(hUnit, ptRow->nAuraLenCalc, nSkill, nLevel);
    tState.tRequest.nStat = ptRow->nAuraStat[0];
    tState.tRequest.nStatValue = SkillsClassEval(hUnit, ptRow->nAuraStatCalc[0], nSkill, nLevel);
    tState.tRequest.nState = ptRow->nAuraTargetState;
    SkillsForEachUnitInRadius(ptGame, hUnit, UnitGetPosX(hUnit), UnitGetPosY(hUnit),
                              SkillsClassEval(hUnit, ptRow->nAuraRangeCalc, nSkill, nLevel),
                              static_cast<uint32_t>(ptRow->nAuraFilter), sSkillsApplyTargetStateCallback,
                              &tState, 0, __FILE__, __LINE__);
    return 1;
}

// A skill hit applied at once.
int32_t sSrvDoFunc007(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassActorRow(hUnit, nSkill);
    if (ptRow == nullptr)
    {
        return 0;
    }
    if (UnitGetType(hUnit) == UNIT_MONSTER)
    {
        // A monster's attack stats are set for its skill mode before the hit is rolled from them.
        MonsterSetAttackStats(hUnit, MONMODE_SKILL1);
    }
    // The result tells whether there was a target: a blow that misses still returns 1.
    return sQueueSkillHit(ptGame, hUnit, ptRow, nSkill, nLevel,
                          SkillsClassEval(hUnit, ptRow->nCalc[0], nSkill, nLevel), true) != nullptr
               ? 1
               : 0;
}

// A fan of arrows across the aim line; the outer ones carry the data flag.
int32_t sSrvDoFunc008(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassActorRow(hUnit, nSkill);
    if (ptRow == nullptr)
    {
        return 0;
    }
    hUnit->dwFlags |= sgcSkillDoneFlag;
    int32_t nTargetX = 0;
    int32_t nTargetY = 0;
    if (!SkillsGetTargetCoords(ptGame, hUnit, &nTargetX, &nTargetY))
    {
        return 1;
    }
    const int32_t nCount =
        SkillsClassCap(SkillsClassEval(hUnit, ptRow->nCalc[0], nSkill, nLevel), nSkill, "missiles");
    const int32_t nMissile = SkillsClassWeaponMissile(hUnit, ptRow);
    if (nCount <= 0 || nMissile < 0)
    {
        return 1;
    }
    int32_t nStepX = nTargetX - UnitGetPosX(hUnit);
    int32_t nStepY = nTargetY - UnitGetPosY(hUnit);
    // The aim vector is lengthened and then turned by a right angle, so the step between
    // neighbouring arrows runs across the line of fire. The order matters, as the turned vector is
    // derived from the lengthened one.
    SkillsExtendVector(&nStepX, &nStepY);
    SkillsPerpendicularVector(&nStepX, &nStepY);
    // Begins half the fan's width to one side of the target; the loop then moves one step per
    // arrow. With five arrows and a step of 2 along one axis, the aims lie at -5, -3, -1, 1 and 3
    // from the target.
    int32_t nAimX = nTargetX + nCount * nStepX / -2;
    int32_t nAimY = nTargetY + nCount * nStepY / -2;
    int32_t nPlain = SkillsClassEval(hUnit, ptRow->nCalc[2], nSkill, nLevel);
    // calc3 is the number of plain arrows in the middle, and 0 means all of them. Ten arrows with
    // calc3 at 4 leave three flagged on each side, so indexes 3 to 6 are plain. If the rest is
    // odd, the extra flagged arrow comes at the end.
    nPlain = nPlain == 0 ? nCount : std::clamp(nPlain, 0, nCount);
    const int32_t nBefore = (nCount - nPlain) / 2;
    SMISSILEPARAM tParam{};
    tParam.dwFlags = MISSILEPARAM_ACTIVATE | MISSILEPARAM_TARGETPOS;
    tParam.hOwner = hUnit;
    tParam.hSource = hUnit;
    tParam.nMissile = nMissile;
    tParam.nSkill = nSkill;
    tParam.nSkillLevel = nLevel;
    tParam.nActivateFrame = SkillsClassEval(hUnit, ptRow->nCalc[1], nSkill, nLevel);
    for (int32_t i = 0; i < nCount; ++i)
    {
        const bool bPlain = i >= nBefore && i < nBefore + nPlain;
        // A copy per arrow, so the data flag of an outer arrow does not stay set for the plain
        // ones after it.
        SMISSILEPARAM tShot = tParam;
        tShot.dwFlags |= bPlain ? 0 : MISSILEPARAM_DATAFLAG;
        tShot.nTargetX = nAimX;
        tShot.nTargetY = nAimY;
        MissileCreate(ptGame, &tShot);
        nAimX += nStepX;
        nAimY += nStepY;
    }
    return 1;
}

// A guided arrow: its parameter tells a target unit from a point, its
// counter holds the aim's offset.
int32_t sSrvDoFunc010(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassActorRow(hUnit, nSkill);
    if (ptRow == nullptr)
    {
        return 0;
    }
    hUnit->dwFlags |= sgcSkillDoneFlag;
    const HUNIT hTarget = SUnitGetPathTarget(ptGame, hUnit);
    int32_t nTargetX = 0;
    int32_t nTargetY = 0;
    if (!SkillsGetTargetCoords(ptGame, hUnit, &nTargetX, &nTargetY))
    {
        return 0;
    }
    const int32_t nMissile = SkillsClassWeaponMissile(hUnit, ptRow);
    const int64_t nDx = static_cast<int64_t>(nTargetX) - UnitGetPosX(hUnit);
    const int64_t nDy = static_cast<int64_t>(nTargetY) - UnitGetPosY(hUnit);
    // The counter keeps each difference in 16 bits: a farther point would
    // wrap around to another one.
    if (nMissile < 0 || nDx < std::numeric_limits<int16_t>::min() ||
        nDx > std::numeric_limits<int16_t>::max() || nDy < std::numeric_limits<int16_t>::min() ||
        nDy > std::numeric_limits<int16_t>::max())
    {
        return 0;
    }
    SMISSILEPARAM tParam{};
    // Without a target unit the arrow is given the range to the aimed point as well; with one, the
    // point is just where it starts heading.
    tParam.dwFlags =
        hTarget != nullptr ? MISSILEPARAM_TARGETPOS : MISSILEPARAM_TARGETPOS | MISSILEPARAM_RANGETOTARGET;
    tParam.hOwner = hUnit;
    tParam.hSource = hUnit;
    tParam.hTarget = hTarget;
    tParam.nMissile = nMissile;
    tParam.nTargetX = nTargetX;
    tParam.nTargetY = nTargetY;
    tParam.nSkill = nSkill;
    tParam.nSkillLevel = nLevel;
    const int32_t nBonus = SkillsClassEval(hUnit, ptRow->nCalc[0], nSkill, nLevel);
    if (nBonus != 0)
    {
        tParam.pfnInit = sSkillsMissileDamageBonusCallback;
        tParam.pInitArg = sValueArg(nBonus);
    }
    if (HUNIT hMissile = MissileCreate(ptGame, &tParam); hMissile != nullptr)
    {
        MissileSetParam(hMissile, hTarget != nullptr ? 1 : 2);
        // Packs both differences into one value, y in the upper half and x in the lower. For x -3
        // and y 5 this is 327677: the low 16 bits read as signed give -3, and adding 3 back before
        // dividing by 65536 gives 5. A reader must take x out first, since a negative x borrows
        // from the upper half.
        MissileSetCounter(hMissile, static_cast<int32_t>(nDy * 65536 + nDx));
    }
    return 1;
}

// Bolts out of the hit target, on beyond it.
int32_t sSrvDoFunc011(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    HUNIT hTarget = nullptr;
    if (ptRow == nullptr || !sHasPathTarget(ptGame, hUnit, &hTarget))
    {
        return 0;
    }
    hUnit->dwFlags |= sgcSkillDoneFlag;
    // Applies the blow queued by the start handler. It comes before the missile checks, so the hit
    // takes effect even if no bolt can be made and 0 is returned.
    SUnitDmgApplyQueuedHit(ptGame, hUnit, hTarget);
    const int32_t nCount =
        SkillsClassCap(SkillsClassEval(hUnit, ptRow->nCalc[0], nSkill, nLevel), nSkill, "missiles");
    const int32_t nMissile = SkillsGetProgressiveMissile(hUnit, nSkill);
    if (!SkillsIsMissileRow(nMissile))
    {
        return 0;
    }
    SMISSILEPARAM tParam{};
    tParam.dwFlags = MISSILEPARAM_STARTPOS | MISSILEPARAM_TARGETPOS;
    tParam.hOwner = hUnit;
    tParam.hSource = hUnit;
    tParam.nMissile = nMissile;
    tParam.nX = UnitGetPosX(hTarget);
    tParam.nY = UnitGetPosY(hTarget);
    // Mirrors the unit's position through the target, so the bolts travel on in the direction of
    // the blow: a unit at 10 and a target at 14 give an aim of 18.
    tParam.nTargetX = 2 * tParam.nX - UnitGetPosX(hUnit);
    tParam.nTargetY = 2 * tParam.nY - UnitGetPosY(hUnit);
    tParam.nSkill = nSkill;
    tParam.nSkillLevel = nLevel;
    tParam.pfnInit = sSkillsInitMissilePathCallback;
    for (int32_t i = 0; i < nCount; ++i)
    {
        tParam.pInitArg = sValueArg(i);
        MissileCreate(ptGame, &tParam);
    }
    return 1;
}

// One shot of a volley; the mode repeats while shots and targets are left.
int32_t sSrvDoFunc012(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    HSKILL hSkill = nullptr;
    const SSKILLSTATS* ptRow = SkillsClassCastRow(hUnit, nSkill, &hSkill);
    if (ptRow == nullptr)
    {
        return 0;
    }
    const int32_t nLeft = SkillsGetValueA(hSkill);
    // A spent count ends the volley before a target is looked up.
    if (nLeft == 0)
    {
        return 0;
    }
    const int32_t nRadius = SkillsClassEval(hUnit, ptRow->nAuraRangeCalc, nSkill, nLevel);
    const int32_t nX = UnitGetPosX(hUnit);
    const int32_t nY = UnitGetPosY(hUnit);
    const HUNIT hTarget = SkillsClassStoredOrNext(ptGame, hUnit, hSkill, nRadius, sgcFilterEnemies, false);
    if (hTarget == nullptr)
    {
        return 1;
    }
    // The shot may go to a different unit than the one first clicked, so the unit's target is
    // updated before the missile is made.
    UnitSetTargetUnit(hUnit, hTarget);
    const int32_t nMissile = SkillsClassWeaponMissile(hUnit, ptRow);
    if (nMissile >= 0)
    {
        SMISSILEPARAM tParam{};
        tParam.dwFlags = MISSILEPARAM_STARTPOS | MISSILEPARAM_TARGETPOS;
        tParam.hOwner = hUnit;
        tParam.hSource = hUnit;
        tParam.nMissile = nMissile;
        tParam.nX = nX;
        tParam.nY = nY;
        tParam.nTargetX = UnitGetPosX(hTarget);
        tParam.nTargetY = UnitGetPosY(hTarget);
        tParam.nSkill = nSkill;
        tParam.nSkillLevel = nLevel;
        tParam.pfnInit = sSkillsMissileDamageBonusCallback;
        tParam.pInitArg = sValueArg(SkillsClassEval(hUnit, ptRow->nCalc[1], nSkill, nLevel));
        MissileCreate(ptGame, &tParam);
    }
    // The shot is counted even when the row has no usable missile, so a bad row cannot keep the
    // volley going without end.
    SkillsSetValueA(hSkill, nLeft - 1);
    if (nLeft <= 1)
    {
        return 0;
    }
    // The search leaves out the unit just shot at, so the volley moves from enemy to enemy. Two
    // enemies get the shots in turn, since the exclusion covers just the latest one.
    const HUNIT hNext =
        SkillsFindUnitInRadius(ptGame, hUnit, nX, nY, nRadius, sgcFilterEnemies, UnitGetId(hTarget), nullptr);
    if (hNext == nullptr)
    {
        return 1;
    }
    SkillsClassStoreTarget(hSkill, hNext);
    // Reached when both a shot and another enemy remain, with the next target already stored for
    // the following call.
    SUnitScaleModeTime(ptGame, hUnit, ptRow->nParam[5]);
    return 1;
}

// One blow of a multi-strike; the mode repeats while blows and targets are
// left. Always 0.
int32_t sSrvDoFunc013(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    HSKILL hSkill = nullptr;
    const SSKILLSTATS* ptRow = SkillsClassCastRow(hUnit, nSkill, &hSkill);
    if (ptRow == nullptr)
    {
        return 0;
    }
    const int32_t nRadius = sMeleeRadius(hUnit);
    const int32_t nX = UnitGetPosX(hUnit);
    const int32_t nY = UnitGetPosY(hUnit);
    // Reach is demanded here, unlike in the volley, because the stored enemy may have stepped away
    // between two blows.
    const HUNIT hTarget =
        SkillsClassStoredOrNext(ptGame, hUnit, hSkill, nRadius, sgcFilterMeleeEnemies, true);
    if (hTarget == nullptr)
    {
        return 0;
    }
    SDAMAGE tDamage{};
    // calc2 is the damage percentage, as calc1 already served the start handler as the number of
    // blows. Elemental damage is rolled just for rows with an element type.
    SkillsClassRollHit(ptGame, hUnit, hTarget, ptRow, nSkill, nLevel,
                       SkillsClassEval(hUnit, ptRow->nCalc[1], nSkill, nLevel), ptRow->nEType != 0, &tDamage);
    SUnitDmgQueueHit(ptGame, hUnit, hTarget, &tDamage, SkillsClassShare(ptRow));
    SUnitDmgApplyQueuedHit(ptGame, hUnit, hTarget);
    const int32_t nLeft = SkillsGetValueA(hSkill);
    SkillsSetValueA(hSkill, nLeft - 1);
    if (nLeft <= 1)
    {
        return 0;
    }
    const HUNIT hNext = SkillsFindUnitInRadius(ptGame, hUnit, nX, nY, nRadius, sgcFilterMeleeEnemies,
                                               UnitGetId(hTarget), nullptr);
    if (hNext == nullptr)
    {
        return 0;
    }
    // The next target must be in the record before the mode is set to go on, since the following
    // call begins from the stored one.
    SkillsClassStoreTarget(hSkill, hNext);
    SUnitScaleModeTime(ptGame, hUnit, ptRow->nParam[1]);
    return 0;
}

// A bolt from the hit target on to another enemy near it.
int32_t sSrvDoFunc014(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    HUNIT hTarget = nullptr;
    if (ptRow == nullptr || !sHasPathTarget(ptGame, hUnit, &hTarget))
    {
        return 0;
    }
    // The blow itself is settled first and does not depend on the bolt: with no second enemy near,
    // the target is still hit and the result is 0.
    SUnitDmgApplyQueuedHit(ptGame, hUnit, hTarget);
    // The radius in calc1 is measured from the target and not from the unit, and the target's own
    // id is left out.
    const HUNIT hNext = SkillsFindUnitInRadius(ptGame, hUnit, UnitGetPosX(hTarget), UnitGetPosY(hTarget),
                                               SkillsClassEval(hUnit, ptRow->nCalc[0], nSkill, nLevel),
                                               sgcFilterEnemies, UnitGetId(hTarget), nullptr);
    const int32_t nMissile = SkillsGetProgressiveMissile(hUnit, nSkill);
    if (hNext == nullptr || hNext == hTarget || !SkillsIsMissileRow(nMissile))
    {
        return 0;
    }
    SMISSILEPARAM tParam{};
    tParam.dwFlags = MISSILEPARAM_TARGETPOS;
    tParam.hOwner = hUnit;
    // The bolt starts from the struck target while the unit stays its owner.
    tParam.hSource = hTarget;
    tParam.nMissile = nMissile;
    tParam.nTargetX = UnitGetPosX(hNext);
    tParam.nTargetY = UnitGetPosY(hNext);
    tParam.nSkill = nSkill;
    tParam.nSkillLevel = nLevel;
    if (HUNIT hMissile = MissileCreate(ptGame, &tParam); hMissile != nullptr)
    {
        MissileSetParam(hMissile, SkillsClassEval(hUnit, ptRow->nCalc[1], nSkill, nLevel));
    }
    return 1;
}

// A summoned fighter with a share of the owner's life and a limited life
// span.
int32_t sSrvDoFunc015(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    if (ptRow == nullptr)
    {
        return 0;
    }
    const HUNIT hPet = SkillsClassSummonFighter(ptGame, hUnit, ptRow, nSkill, nLevel);
    if (hPet == nullptr)
    {
        return 0;
    }
    UnitSetOwner(hPet, hUnit);
    // The product is taken in 64 bits before the division. An owner with 800 life and calc3 at 25
    // gives the fighter 200; a share that rounds to 0 is raised to 1, so the fighter does not
    // appear with no life.
    const int64_t nLife = static_cast<int64_t>(StatsGetMaxLife(hUnit)) *
                          SkillsClassEval(hUnit, ptRow->nCalc[2], nSkill, nLevel) / 100;
    const int32_t nPetLife =
        static_cast<int32_t>(std::clamp<int64_t>(nLife, 1, std::numeric_limits<int32_t>::max()));
    // The maximum is written before the current life, so the fighter starts full.
    StatsSetUnitStat(hPet, STAT_MAX_LIFE, nPetLife, 0);
    StatsSetUnitStat(hPet, STAT_LIFE, nPetLife, 0);
    StatsSetUnitStat(hPet, STAT_LEVEL, StatsGetUnitStat(hUnit, STAT_LEVEL, 0), 0);
    SkillsSetPetLevel(ptGame, hUnit, hPet, 0, nLevel);
    SkillsInitPet(ptGame, hUnit, hPet, nSkill, nLevel, 0);
    const int64_t nEnd =
        static_cast<int64_t>(ptGame->dwFrame) + SkillsClassEval(hUnit, ptRow->nCalc[1], nSkill, nLevel);
    // The end lies at least one frame ahead, even if calc2 gives zero or less: at frame 1000 with
    // a span of 0 the event falls on 1001. The timed-death modifier added below goes with this
    // timer.
    EventAddUnitEvent(ptGame, hPet, sgcEventModifierTimer,
                      static_cast<int32_t>(std::clamp<int64_t>(nEnd, ptGame->dwFrame + 1,
                                                               std::numeric_limits<int32_t>::max())),
                      0, 0);
    MonUniqueAddModifier(ptGame, hPet, MONUMOD_TIMEDDEATH, 0);
    UnitSetStateStat(hPet, sgcFighterOverlay, 0);
    // The fighter joins its owner's target list, which puts both on the same side for target
    // searches.
    TargetsAddTarget(ptGame, hPet, 0, hUnit->nTargetListNo);
    return 1;
}

// A summoned decoy that draws the enemies.
int32_t sSrvDoFunc016(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    if (ptRow == nullptr)
    {
        return 0;
    }
    const HUNIT hPet = SkillsClassSummonFighter(ptGame, hUnit, ptRow, nSkill, nLevel);
    if (hPet == nullptr)
    {
        return 0;
    }
    SkillsSetPetLevel(ptGame, hUnit, hPet, 0, nLevel);
    SkillsInitPet(ptGame, hUnit, hPet, nSkill, nLevel,
                  SkillsClassEval(hUnit, ptRow->nCalc[1], nSkill, nLevel));
    // Think events already waiting are removed first, so the decoy has just the one set here: made
    // at frame 500, it thinks at 520. This has to follow SkillsInitPet to cover events added by
    // then.
    EventRemoveUnitEvents(ptGame, hPet, sgcEventAiThink, 0);
    EventAddUnitEvent(ptGame, hPet, sgcEventAiThink,
                      static_cast<int32_t>(ptGame->dwFrame) + sgcDecoyThinkDelay, 0, 0);
    StatsSetState(hPet, STATE_MINION, 1);
    UnitSetOwner(hPet, hUnit);
    TargetsAddTarget(ptGame, hPet, 0, hUnit->nTargetListNo);
    return 1;
}

// A knockback blow of the skill's damage.
int32_t sSrvDoFunc033(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    // The start check is repeated here and also guarantees that the path target fetched next
    // exists and is an actor.
    if (ptRow == nullptr || sSrvStFunc22(ptGame, hUnit, nSkill, nLevel) == 0)
    {
        return 0;
    }
    const HUNIT hTarget = SUnitGetPathTarget(ptGame, hUnit);
    SDAMAGE tDamage{};
    SUnitDmgRollSkillDamage(hUnit, nSkill, nLevel, &tDamage);
    SUnitDmgResolveHit(ptGame, hUnit, hTarget, 1, &tDamage);
    // The landed bit is forced after the hit is resolved, so this blow always counts as landed.
    tDamage.wResultFlags |= sgcHitLanded;
    if (SkillsDrawBelow(hUnit, 100) < sKnockbackChance(hUnit, hTarget, ptRow, nSkill, nLevel))
    {
        tDamage.wResultFlags |= sgcHitKnockback;
    }
    // Reads the life before this blow's damage is applied, in the stat's raw units: 255 sets the
    // kill bit, 256 does not.
    if (StatsGetUnitStat(hTarget, STAT_LIFE, 0) < 256)
    {
        tDamage.wResultFlags |= sgcHitKill;
    }
    SUnitDmgApplyDamage(ptGame, hUnit, hTarget, &tDamage);
    return 1;
}

// A charging blow: every landed one adds a charge, at most three, and keeps
// the charges another `auralencalc` frames.
int32_t sSrvDoFunc034(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    HUNIT hTarget = nullptr;
    if (ptRow == nullptr || !SkillsIsStateRow(ptRow->nAuraState) || !SkillsIsStatRow(ptRow->nAuraStat[0]) ||
        !sHasPathTarget(ptGame, hUnit, &hTarget))
    {
        return 0;
    }
    SDAMAGE tDamage{};
    tDamage.wResultFlags = SUnitDmgRollHit(ptGame, hUnit, hTarget, SkillsGetToHit(hUnit, nSkill, nLevel), 0);
    SUnitDmgQueueHit(ptGame, hUnit, hTarget, &tDamage, SkillsClassShare(ptRow));
    // The landed bit is read from the queued record and not from the local one, so the charge
    // follows the hit as it stands in the queue.
    const SDAMAGE* ptQueued = SUnitDmgFindQueuedHit(hUnit, hTarget);
    if (ptQueued != nullptr && (ptQueued->wResultFlags & sgcHitLanded) != 0)
    {
        const int64_t nEnd = static_cast<int64_t>(ptGame->dwFrame) +
                             SkillsClassEval(hUnit, ptRow->nAuraLenCalc, nSkill, nLevel);
        // At least one frame ahead, so a duration of zero or less still leaves a list that ends on
        // the next frame.
        const int32_t nEndFrame = static_cast<int32_t>(
            std::clamp<int64_t>(nEnd, ptGame->dwFrame + 1, std::numeric_limits<int32_t>::max()));
        bool bNew = false;
        SSTATLIST* ptList = SkillsClassStateList(ptGame, hUnit, hUnit, ptRow->nAuraState, STATLIST_TIMED,
                                                 nEndFrame, sSkillsChargeStateRemoved, &bNew);
        if (ptList == nullptr)
        {
            // Without a list there is no charge, but the queued blow must still be applied.
            SUnitDmgApplyQueuedHit(ptGame, hUnit, hTarget);
            return 1;
        }
        if (bNew)
        {
            // Skill and level are written when the list is made; later blows leave them as they
            // are for as long as the list lives.
            StatsSetListStat(ptList, STAT_STATE_SKILL_ID, nSkill, 0);
            StatsSetListStat(ptList, STAT_STATE_SKILL_LEVEL, nLevel, 0);
        }
        // Needed for a list that already existed, which SkillsClassStateList returns with its old
        // end. It is done for every landed blow, so hits at full charges still prolong them.
        StatsSetListExpireFrame(ptList, nEndFrame);
        EventAddUnitEvent(ptGame, hUnit, UNIT_EVENT_LIST_EXPIRES, nEndFrame, 0, 0);
        const int32_t nCharges = StatsGetListStat(ptList, ptRow->nAuraStat[0], 0);
        const int32_t nNew = std::min(nCharges + 1, sgcMaxCharges);
        // The second stat grows together with the charge count. With a value of 20 per blow it
        // goes 20, 40, 60, and a fourth blow leaves both at three charges and 60.
        if (nNew != nCharges)
        {
            StatsSetListStat(ptList, ptRow->nAuraStat[0], nNew, 0);
            if (SkillsIsStatRow(ptRow->nAuraStat[1]))
            {
                const int64_t nValue =
                    static_cast<int64_t>(StatsGetListStat(ptList, ptRow->nAuraStat[1], 0)) +
                    SkillsClassEval(hUnit, ptRow->nAuraStatCalc[1], nSkill, nLevel);
                StatsSetListStat(ptList, ptRow->nAuraStat[1], sClampToInt(nValue), 0);
            }
            StatsSetState(hUnit, ptRow->nAuraState, 1);
            StatsSetStateChanged(hUnit, ptRow->nAuraState, 1);
        }
    }
    SUnitDmgApplyQueuedHit(ptGame, hUnit, hTarget);
    return 1;
}

// A charging blow with a weapon in each hand: the two hands strike in turn.
int32_t sSrvDoFunc035(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    if (!SkillsClassIsActor(hUnit))
    {
        return 0;
    }
    bool bTwoWeapons = false;
    if (SINVENTORY* ptInventory = hUnit->ptInventory; ptInventory != nullptr)
    {
        const HUNIT hRight = INVENTORYGetBodyItemByLocation(ptInventory, sgcBodyRightHand);
        const HUNIT hLeft = INVENTORYGetBodyItemByLocation(ptInventory, sgcBodyLeftHand);
        // Two different, usable weapons are required. One item found at both hands does not count
        // as a pair.
        bTwoWeapons = hRight != nullptr && hLeft != nullptr && hRight != hLeft &&
                      ITEMSIsNotDisabled(hRight) && ITEMSIsNotDisabled(hLeft) &&
                      ITEMSIsA(hRight, ITEMTYPE_WEAPON) != 0 && ITEMSIsA(hLeft, ITEMTYPE_WEAPON) != 0;
    }
    // The flag is set for a single weapon or on the odd step of the sequence. On the even step
    // with two weapons it is cleared, so the second hand still gets its strike.
    if (!bTwoWeapons || SkillsClassSequenceOdd(hUnit))
    {
        hUnit->dwFlags |= sgcSkillDoneFlag;
    }
    else
    {
        hUnit->dwFlags &= ~sgcSkillDoneFlag;
    }
    // The outcome is dropped on purpose of the sequence: a strike without a target or a usable row
    // still returns 1.
    sSrvDoFunc034(ptGame, hUnit, nSkill, nLevel);
    return 1;
}
