// The Warlock's skills that use corpses, items on the ground and summoned
// monsters, and the pet set-up that the summoning skills of every class
// share: the pet's level, its stats, skills, events and gear, the owner's
// resistance bonus, the look of raised monsters, and the golem's share of
// its owner's healing.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "KaGame/SKILLS/SkillsDoChartInternal.h"
#include "KaGame/SKILLS/SkillsInternal.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/SKILLS/SkillsStartChartInternal.h"

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/ItemStatCost.h"
#include "KaCommon/DATATBLS/Missiles.h"
#include "KaCommon/DATATBLS/MonLevels.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/MISSILES/Missile.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/SKILLS/SkillsCalc.h"
#include "KaCommon/SKILLS/SkillsUse.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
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
#include "KaGame/UNIT/SUnitEvent.h"

namespace
{

// Set in the caster's dwFlags by the do handlers 032, 056, 057, 060 and 062 as soon as their first
// checks pass, so it stays set even when the summon that follows fails.
constexpr uint32_t sgcSkillDoneFlag = 0x40;
constexpr int32_t sgcRoomEventUnitGone = 1;
constexpr int32_t sgcHandlerKindItem = 2;
// Handlers of this kind are keyed by a state row, those of the item kind by a stat key.
// SkillsInitPet clears by kind and key together, so the two sets don't disturb each other.
constexpr int32_t sgcHandlerKindState = 1;
constexpr int32_t sgcEventAiThink = 2;
constexpr int32_t sgcEventModifierTimer = 7;
constexpr int32_t sgcEventPeriodic = 8;
// Counted in game frames: it is added to ptGame->dwFrame to time the first think of a revived
// monster.
constexpr int32_t sgcReviveThinkDelay = 15;
constexpr int32_t sgcSummonedTargetList = 9;
constexpr int32_t sgcTemplarClass = 3;
constexpr int32_t sgcGolemPetType = 3;
constexpr uint32_t sgcItemFlagIdentified = 0x10;
constexpr uint32_t sgcSelfHitDamageFlag = 0x1000;
constexpr uint16_t sgcSelfHitResultFlag = 0x4;
constexpr uint16_t sgcHitLanded = 0x1;
// The source damage share that sSrvStFunc16 passes when the skill's row has 0 in nSrcDam.
constexpr int32_t sgcFullShare = 128;
constexpr uint32_t sgcReviveSpotMask = 0x3C01;
constexpr uint32_t sgcRevivedUnitFlags = 0x4 | 0x8 | 0x2 | 0x4000000 | 0x20000;
constexpr uint32_t sgcSummonedUnitFlag = 0x80000000;

// The look of a raised monster by its tier: nine columns per row.
constexpr int32_t sgcComponentTiers = 11;
// Columns are not component numbers. sSkillsSetPetComponents holds the mapping, so a change of the
// column order here needs the same change there.
constexpr int32_t sgcComponentColumns = 9;
// The row index is the raise tier after clamping to 0 through 10, so the number of rows has to
// stay equal to sgcComponentTiers.
constexpr std::array<std::array<uint8_t, sgcComponentColumns>, sgcComponentTiers> sgcRaisedPetComponentTable{{
    /* 0 */ {0, 0, 0, 0, 0, 0, 0, 0, 0},
    /* 1 */ {0, 0, 0, 0, 0, 0, 0, 0, 0},
    /* 2 */ {0, 1, 0, 0, 0, 0, 0, 0, 1},
    /* 3 */ {0, 1, 0, 0, 0, 0, 0, 1, 1},
    /* 4 */ {1, 1, 0, 0, 0, 0, 1, 1, 2},
    /* 5 */ {1, 1, 0, 0, 0, 0, 1, 1, 2},
    /* 6 */ {1, 1, 1, 0, 0, 1, 1, 1, 3},
    /* 7 */ {2, 2, 1, 0, 0, 1, 1, 1, 3},
    /* 8 */ {2, 2, 1, 0, 0, 1, 1, 2, 4},
    /* 9 */ {2, 3, 1, 0, 0, 1, 2, 2, 4},
    /* 10 */ {2, 3, 1, 0, 0, 1, 2, 2, 4},
}};

// The pet-type resistance bonus: each resistance, and the absorb stat that
// makes a pet go without it.
struct SRESISTBONUS
{
    // The stat that receives the bonus, written to the pet's own bonus list.
    int32_t nResist;
    int32_t nAbsorb; // -1: always given
};
// The first three resistances are withheld from a pet whose paired absorb stat is above 0. The
// last has no pair and is given in any case.
constexpr std::array<SRESISTBONUS, 4> sgcPetResistBonus{{{39, 142}, {41, 144}, {43, 148}, {45, -1}}};

bool sIsActor(HUNIT hUnit)
{
    // Null counts as no actor, so the handlers can use this as their first guard before they read
    // the caster's flags or ask for its path target.
    return hUnit != nullptr && (UnitGetType(hUnit) == UNIT_PLAYER || UnitGetType(hUnit) == UNIT_MONSTER);
}

int32_t sEval(HUNIT hUnit, int32_t nCalc, int32_t nSkill, int32_t nLevel)
{
    return SkillsEvalCalc(hUnit, nCalc, nSkill, nLevel);
}

int32_t sClampToInt(int64_t nValue, int32_t nMin = std::numeric_limits<int32_t>::min())
{
    // Callers do their arithmetic in 64 bits and narrow it here, so a huge product ends at the
    // int32 limit instead of wrapping to a negative number. Life values pass 1 as the minimum,
    // which keeps a pet from starting with no life.
    return static_cast<int32_t>(std::clamp<int64_t>(nValue, nMin, std::numeric_limits<int32_t>::max()));
}

// a × b / c in 64 bits, clamped to int32 (0 for c = 0).
int32_t sMulDiv(int64_t nA, int64_t nB, int64_t nC)
{
    // The product is formed before the division, which keeps the precision: 7 × 50 / 100 gives 3,
    // whereas dividing first would give 0. Two int32 factors cannot overflow the 64-bit product.
    return nC != 0 ? sClampToInt(nA * nB / nC) : 0;
}

bool sNotInTown(HUNIT hUnit)
{
    const HROOM hRoom = hUnit != nullptr ? UnitGetRoom(hUnit) : nullptr;
    // A unit without a room counts as not being outside town, so it is refused in the same way as
    // one that stands in town.
    return hRoom != nullptr && !DungeonIsRoomInTown(hRoom);
}

// The path target when it stands outside town; null otherwise.
HUNIT sTargetOutsideTown(SGAMEDATA* ptGame, HUNIT hUnit)
{
    const HUNIT hTarget = sIsActor(hUnit) ? SUnitGetPathTarget(ptGame, hUnit) : nullptr;
    return hTarget != nullptr && sNotInTown(hTarget) ? hTarget : nullptr;
}

// A skill's pet type, 0 for a value outside the pettype table.
int32_t sPetType(const SSKILLSTATS* ptRow)
{
    // Falling back to 0 keeps the index within the table. sSrvDoFunc031 does not use this helper:
    // it refuses the cast when the pet type is out of range.
    return ptRow->nPetType >= 0 && ptRow->nPetType < sgtDataTables.nPetTypeStats ? ptRow->nPetType : 0;
}

int32_t sSummonMode(const SSKILLSTATS* ptRow)
{
    // A mode outside the monster modes falls back to neutral, so a bad table value never reaches
    // the summon request.
    return ptRow->nSumMode >= 0 && ptRow->nSumMode < NUM_MONSTERMODES ? ptRow->nSumMode : MONMODE_NEUTRAL;
}

void sGiveTargetList(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hPet)
{
    // The pet joins the list that its owner is in. The owner is read without a check, so it must
    // not be null.
    TargetsAddTarget(ptGame, hPet, 0, hOwner->nTargetListNo);
}

// The handlers that a stat with item events gives its unit: keyed and
// identified by the stat's full identifier, as the stat change code of
// units keys them, so that a pet has one handler per stat and loses it with
// the stat.
void sRegisterItemEvents(SGAMEDATA* ptGame, HUNIT hPet, int32_t nStat)
{
    const SSTATSDESC* ptDesc = DataTablesGetStatsDesc(nStat);
    // The first event decides for both: a stat whose first event is 0 or less gets no handler,
    // even if a second event is filled in.
    if (ptDesc == nullptr || ptDesc->nItemEvent1 <= 0)
    {
        return;
    }
    const int32_t nKey = StatsMakeKey(nStat, 0);
    // The same stat may stand among both the passive and the aura stats of a skill, and
    // SkillsInitPet calls this for each. The lookup makes the second call do nothing, so an event
    // isn't handled twice.
    if (SUnitEventFindHandler(ptGame, hPet, sgcHandlerKindItem, static_cast<uint32_t>(nKey),
                              static_cast<uint32_t>(nKey)) != nullptr)
    {
        return;
    }
    SkillsRegisterEventFunc(ptGame, hPet, ptDesc->nItemEvent1, nKey, 0, ptDesc->nItemEventFunc1,
                            sgcHandlerKindItem, nKey);
    // Both events share one key. The lookup above runs before either is registered, so the first
    // registration does not keep the second one out.
    if (ptDesc->nItemEvent2 > 0)
    {
        SkillsRegisterEventFunc(ptGame, hPet, ptDesc->nItemEvent2, nKey, 0, ptDesc->nItemEventFunc2,
                                sgcHandlerKindItem, nKey);
    }
}

// A pet's right skill. The selection code takes the skill and the owning
// item (none: the pet's own skill).
void sSelectPetRightSkill(HUNIT hPet, int32_t nSkill)
{
    SkillsSetActiveSkill(hPet, 0, nSkill, SKILLS_OWN_SKILL);
}

// A Templar pays for a raise with an eighth of its maximum life.
void sSelfHit(SGAMEDATA* ptGame, HUNIT hCaster)
{
    if (UnitGetType(hCaster) != UNIT_PLAYER || UnitGetClass(hCaster) != sgcTemplarClass)
    {
        return;
    }
    SDAMAGE tDamage{};
    tDamage.dwAttackFlags = sgcSelfHitDamageFlag;
    tDamage.wResultFlags = sgcSelfHitResultFlag;
    // The division truncates: a maximum of 1000 costs 125, and a maximum below 8 costs nothing.
    tDamage.nPhysical = StatsGetMaxLife(hCaster) / 8;
    tDamage.nTotal = tDamage.nPhysical;
    // The caster is both source and target. Resolving comes first because the same damage record
    // is then handed on to be applied.
    SUnitDmgResolveHit(ptGame, hCaster, hCaster, 0, &tDamage);
    SUnitDmgApplyDamage(ptGame, hCaster, hCaster, &tDamage);
}

// A revived monster follows its reviver: owner, forced target, a think soon,
// its side and, with calc2 above 0, the end of its life span.
void sSkillsBindRevivedPet(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hPet, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
    // Without a valid skill the monster is left as it was: no owner, no state and no end of life
    // are set.
    if (nSkill == 0 || ptRow == nullptr)
    {
        return;
    }
    if (hOwner != nullptr)
    {
        AISetOwner(ptGame, hPet, UnitGetId(hOwner), UnitGetType(hOwner), 0, 0);
    }
    else
    {
        // An id of all ones with the type count as type names no unit, which is how a pet without
        // an owner is recorded.
        AISetOwner(ptGame, hPet, 0xFFFFFFFF, NUM_UNITTYPE, 0, 0);
    }
    AISetForcedTarget(hPet, hOwner);
    // The pending think is dropped before the new one is queued, so the pet doesn't think on its
    // old schedule as well. The new think falls 15 frames from now.
    EventRemoveUnitEvents(ptGame, hPet, sgcEventAiThink, 0);
    EventAddUnitEvent(ptGame, hPet, sgcEventAiThink,
                      static_cast<int32_t>(ptGame->dwFrame) + sgcReviveThinkDelay, 0, 0);
    SUnitSetAlignment(hPet, ALIGNMENT_GOOD, 0);
    MonsterAIClearCommand(hPet);
    hPet->dwFlags |= sgcSummonedUnitFlag;
    StatsSetState(hPet, STATE_REVIVED, 1);
    // The life span is worked out with the owner's values and counted in frames. Without an owner,
    // or with a result of 0 or less, no timer is queued and the pet isn't bound to a time.
    const int32_t nLife = hOwner != nullptr ? sEval(hOwner, ptRow->nCalc[1], nSkill, nLevel) : 0;
    if (nLife > 0)
    {
        // The modifier and its timer event go together. With the game at frame 10000 and a life
        // span of 4500, the event is due at frame 14500; the sum is clamped so that it can't wrap
        // into the past.
        MonUniqueAddModifier(ptGame, hPet, MONUMOD_TIMEDDEATH, 0);
        EventAddUnitEvent(ptGame, hPet, sgcEventModifierTimer,
                          sClampToInt(static_cast<int64_t>(ptGame->dwFrame) + nLife), 0, 0);
    }
}

// The damage of a corpse explosion on one unit: the elemental part
// everywhere, the physical part only within the inner radius.
struct SCORPSEBLAST
{
    // The damage shared by the whole blast. The callback works on a copy, so what it changes for
    // one unit does not carry over to the next.
    const SDAMAGE* ptDamage;
    int32_t nX;
    int32_t nY;
    // Kept squared so that it can be compared with a squared distance without taking a root.
    int64_t nInnerRadiusSquared;
};

int32_t sSkillsCorpseBlastCallback(SSKILLRADIUSCONTEXT* ptContext, HUNIT hUnit)
{
    const auto* ptBlast = static_cast<const SCORPSEBLAST*>(ptContext->pData);
    SDAMAGE tDamage = *ptBlast->ptDamage;
    // A unit exactly on the inner radius still takes the physical part. With an inner radius of 3
    // the limit is 9: a squared distance of 9 keeps it, 10 loses it.
    if (PathDistanceSquared(UnitGetPosX(hUnit), UnitGetPosY(hUnit), ptBlast->nX, ptBlast->nY) >
        ptBlast->nInnerRadiusSquared)
    {
        tDamage.nPhysical = 0;
    }
    // The hit is resolved for this unit on the copied record, and the same record is then applied,
    // so the order of the two calls matters.
    SUnitDmgResolveHit(ptContext->ptGame, ptContext->hSource, hUnit, 1, &tDamage);
    SUnitDmgApplyDamage(ptContext->ptGame, ptContext->hSource, hUnit, &tDamage);
    return 1;
}

// The summoned pet's set-up shared by the plain summons.
void sSetUpSummon(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hPet, int32_t nSkill, int32_t nLevel)
{
    // The 0 asks SkillsSetPetLevel to derive the level from the owner and the skill level instead
    // of taking a fixed one.
    SkillsSetPetLevel(ptGame, hOwner, hPet, 0, nLevel);
    SkillsInitPet(ptGame, hOwner, hPet, nSkill, nLevel, 0);
    // This has to follow SkillsInitPet: the bonus depends on the pet's absorb stats, and the
    // skill's own stats may just have raised them.
    sSkillsAddPetResistBonus(hOwner, hPet);
    // A client is looked up for player owners only, since monsters can cast summons too. A player
    // whose client can't be found still gets the pet, just without the party update.
    if (UnitGetType(hOwner) == UNIT_PLAYER)
    {
        SCLIENT* ptClient = UnitGetClient(hOwner, __FILE__, __LINE__);
        if (ptClient != nullptr)
        {
            SCmdSendPartyMemberUpdate(ptClient, hPet, 1);
        }
    }
    sGiveTargetList(ptGame, hOwner, hPet);
}

SSKILLSUMMONREQUEST sRequest(uint32_t dwFlags, HUNIT hOwner, int32_t nClass, int32_t nMode, int32_t nX,
                             int32_t nY, const SSKILLSTATS* ptRow, int32_t nPetType, int32_t nSkill,
                             int32_t nLevel)
{
    // The request is filled by position, so this list has to follow the member order of
    // SSKILLSUMMONREQUEST. The pet limit is evaluated here, with the owner's values at the time of
    // the cast.
    return SSKILLSUMMONREQUEST{
        dwFlags, hOwner, nClass, 0, nMode, nX, nY, nPetType, sEval(hOwner, ptRow->nPetMax, nSkill, nLevel)};
}

// An item lying on the ground that may become a pet.
bool sIsAnimatableItem(HUNIT hItem)
{
    // Null is accepted and refused here, so the handlers can pass the path target straight in.
    if (hItem == nullptr || UnitGetType(hItem) != UNIT_ITEM || UnitGetMode(hItem) != ITEM_MODE_ONGROUND)
    {
        return false;
    }
    if (ITEMSGetBitfield1Bit1(UnitGetClass(hItem)) == 0 ||
        ITEMSCheckItemFlag(hItem, sgcItemFlagIdentified, __LINE__, __FILE__) == 0)
    {
        return false;
    }
    // An item whose stats are still attached to some unit is refused, even if it passed the tests
    // of mode and flag.
    return StatsGetAttachedToUnit(hItem, nullptr) == nullptr;
}

// A dead monster that may be revived.
bool sIsRevivable(HUNIT hTarget)
{
    // The start handler sSrvStFunc21 and the do handler sSrvDoFunc058 both run this test, because
    // the corpse may have changed or gone between the start of the cast and its effect.
    if (hTarget == nullptr || UnitGetType(hTarget) != UNIT_MONSTER)
    {
        return false;
    }
    const SMONSTERSTATS2* ptRow2 = DataTablesGetMonStats2ByClass(UnitGetClass(hTarget));
    // All the conditions must hold together: the class allows a revive, the monster is dead, its
    // corpse qualifies and the summoned state may be applied to it.
    return ptRow2 != nullptr && DataTablesMonStats2HasFlag(*ptRow2, MONSTATS2FLAG_REVIVE) &&
           SUnitIsDead(hTarget) && SkillsIsCorpseWithVelocity(hTarget, 0) &&
           SkillsCanApplySpecialState(hTarget, AI_SPECIAL_SUMMONED);
}

// The room of a point among the unit's room and its near rooms, outside
// town; null otherwise.
HROOM sFieldRoomAt(HUNIT hUnit, int32_t nX, int32_t nY)
{
    const HROOM hRoom = CollisionFindRoomAt(UnitGetRoom(hUnit), nX, nY);
    return hRoom != nullptr && !DungeonIsRoomInTown(hRoom) ? hRoom : nullptr;
}

int32_t sRaiseTier(HUNIT hCaster)
{
    // Without the state, or with the state but no list behind it, the tier is 1. Otherwise it is
    // the skill level stored in the state's list. It isn't limited here; sSkillsSetPetComponents
    // clamps it.
    if (StatsGetState(hCaster, STATE_SUMMONTIER) == 0)
    {
        return 1;
    }
    SSTATLIST* ptList = StatsGetListByState(hCaster, STATE_SUMMONTIER);
    return ptList != nullptr ? StatsGetListStat(ptList, STAT_STATE_SKILL_LEVEL, 0) : 1;
}

} // namespace

// The owner's resistance bonus for pets, in a list of its own on the pet.
void sSkillsAddPetResistBonus(HUNIT hOwner, HUNIT hPet)
{
    const int32_t nBonus = StatsGetUnitStat(hOwner, STAT_PET_RESIST_BONUS, 0);
    // Only 0 means no bonus. A negative value goes on and lowers the pet's resistances.
    if (nBonus == 0)
    {
        return;
    }
    // Each call makes a new list, so this should run once in a pet's set-up: a second call would
    // put a second bonus beside the first. If no list can be had, the pet simply goes without.
    SSTATLIST* ptList = StatsAllocList(hPet->hPool, 0, 0, UnitGetType(hPet), UnitGetId(hPet));
    if (ptList == nullptr)
    {
        return;
    }
    StatsAttachList(hPet, ptList, 1);
    for (const SRESISTBONUS& tBonus : sgcPetResistBonus)
    {
        // With a bonus of 20 and a pet that has 5 in stat 144, stats 39, 43 and 45 get 20 each and
        // stat 41 gets nothing.
        if (tBonus.nAbsorb < 0 || StatsGetUnitStat(hPet, tBonus.nAbsorb, 0) <= 0)
        {
            StatsSetListStatChecked(ptList, tBonus.nResist, nBonus, 0);
        }
    }
}

static void sSkillsSetMonsterComponent(HUNIT hMonster, int32_t nComponent, int32_t nValue)
{
    SMONSTERDATA* ptData =
        UnitGetType(hMonster) == UNIT_MONSTER ? hMonster->uTypeData.ptMonsterData : nullptr;
    // An unknown component number or a unit that isn't a monster is ignored, which protects the
    // array from a write outside its bounds. The value is cut to a byte.
    if (ptData != nullptr && nComponent >= 0 && nComponent < NUM_COMPONENTS)
    {
        ptData->abComponents[nComponent] = static_cast<uint8_t>(nValue);
    }
}

// The look of a raised monster: the table's row of the tier, its columns
// put on the components (column 1 only for the extra variant, column 8 only
// without the random pair).
void sSkillsSetPetComponents(HUNIT hCaster, HUNIT hPet, int32_t nTier, bool bExtra, bool bRandom)
{
    if (UnitGetType(hPet) != UNIT_MONSTER || hPet->uTypeData.ptMonsterData == nullptr)
    {
        return;
    }
    // A tier of 15 uses row 10 and a negative one row 0, so the table is never read outside its
    // rows.
    const auto& tRow = sgcRaisedPetComponentTable[std::clamp(nTier, 0, sgcComponentTiers - 1)];
    struct SCOLUMN
    {
        int32_t nColumn;
        int32_t nComponent;
    };
    // Pairs of table column and component number. Columns 1 and 8 are left out because they depend
    // on the arguments. For tier 8, column 7 holds 2, so component 4 is set to 2.
    constexpr std::array<SCOLUMN, 7> tAlways{{{0, 0}, {2, 1}, {3, 8}, {4, 9}, {5, 2}, {6, 3}, {7, 4}}};
    for (const SCOLUMN& tColumn : tAlways)
    {
        sSkillsSetMonsterComponent(hPet, tColumn.nComponent, tRow[tColumn.nColumn]);
    }
    // Without the extra variant component 7 is left as it was, not reset to 0.
    if (bExtra)
    {
        sSkillsSetMonsterComponent(hPet, 7, tRow[1]);
    }
    if (bRandom)
    {
        // One draw serves both components, so they always match. Its low two bits give 0 to 3: a
        // draw of 6 puts 2 in both. The draw advances the caster's seed, not the pet's.
        const uint32_t dwDraw = SeedNextRandom(&hCaster->tSeed);
        sSkillsSetMonsterComponent(hPet, 11, static_cast<int32_t>(dwDraw & 3));
        sSkillsSetMonsterComponent(hPet, 12, static_cast<int32_t>(dwDraw & 3));
        AISetParams(hPet->uTypeData.ptMonsterData->ptAi, 1, 0, AI_PARAM_KEEP);
    }
    else
    {
        // Component 5 is written in this branch only; the random variant leaves it untouched.
        sSkillsSetMonsterComponent(hPet, 5, tRow[8]);
    }
}

// ---------------------------------------------------------------------------
// Pet set-up
// ---------------------------------------------------------------------------

int32_t SkillsSetPetLevel(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hPet, int32_t nLevel, int32_t nSkillLevel)
{
    if (ptGame == nullptr || hPet == nullptr)
    {
        return 0;
    }
    // A level above 0 is taken as given. At 0 or below it is derived from the owner, which is how
    // the summons in these handlers call it.
    if (nLevel <= 0)
    {
        const int32_t nOwnerLevel = hOwner != nullptr ? StatsGetUnitStat(hOwner, STAT_LEVEL, 0) : 0;
        // Skill level plus three quarters of the owner's level. An owner of level 40 with skill
        // level 5 wants 35; with skill level 20 it wants 50, which the next line cuts to 40.
        const int64_t nWanted = static_cast<int64_t>(nSkillLevel) + static_cast<int64_t>(nOwnerLevel) * 3 / 4;
        // The cap at the owner's level is applied last and beats the floor of 1, so a missing
        // owner or one of level 0 gives 0.
        nLevel = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(nWanted, 1), nOwnerLevel));
    }
    // A derived level of 0 leaves the level that the pet already has.
    if (nLevel != 0)
    {
        StatsSetUnitStat(hPet, STAT_LEVEL, nLevel, 0);
    }
    // Levels past the end of the table use its last row. The result is negative when the table is
    // empty, and then no row is read.
    const int32_t nRow = std::min(nLevel, sgtDataTables.nMonLevelStats - 1);
    if (nRow < 0)
    {
        return 0;
    }
    const int32_t nDifficulty = std::clamp<int32_t>(ptGame->bDifficulty, 0, 2);
    // Either a non-zero game type or a non-zero ladder value selects the second set of columns.
    const int32_t nExpansion = ptGame->bGameType != 0 || ptGame->dwLadder != 0 ? 1 : 0;
    const SMONLEVELSTATS& tRow = sgtDataTables.ptMonLevelStats[nRow];
    // Defense and attack rating are added to what the pet already has, not set. Calling this twice
    // on one pet would therefore add the row twice.
    StatsAddUnitStat(hPet, STAT_DEFENSE, tRow.nPercent[MONLEVEL_AC][nExpansion][nDifficulty], 0);
    StatsAddUnitStat(hPet, STAT_ATTACK_RATING, tRow.nPercent[MONLEVEL_TH][nExpansion][nDifficulty], 0);
    return 1;
}

// Applies the skill's row to a pet in a fixed order: passive stats, aura stats, state, life,
// skills, events, modifier, overlay and gear last. Formulas are evaluated with the owner's values,
// not the pet's. An nItemLevel of 0 means that the gear's level is derived. Several steps add to
// the pet, so it is meant to run once per pet.
int32_t SkillsInitPet(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hPet, int32_t nSkill, int32_t nLevel,
                      int32_t nItemLevel)
{
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
    if (nSkill == 0 || ptRow == nullptr || ptGame == nullptr || hOwner == nullptr || hPet == nullptr)
    {
        return 0;
    }
    for (int32_t i = 0; i < 5; ++i)
    {
        const int32_t nStat = ptRow->nPassiveStat[i];
        if (SkillsIsStatRow(nStat))
        {
            // Passive stats go straight onto the unit, and their events are registered even when
            // the value comes out as 0. Aura stats below differ in both points.
            StatsAddUnitStat(hPet, nStat, sEval(hOwner, ptRow->nPassiveCalc[i], nSkill, nLevel), 0);
            sRegisterItemEvents(ptGame, hPet, nStat);
        }
    }
    // The list is made at the first aura stat with a value, so a skill without any leaves no empty
    // list on the pet.
    SSTATLIST* ptList = nullptr;
    for (int32_t i = 0; i < 6; ++i)
    {
        const int32_t nStat = ptRow->nAuraStat[i];
        if (!SkillsIsStatRow(nStat))
        {
            continue;
        }
        const int32_t nValue = sEval(hOwner, ptRow->nAuraStatCalc[i], nSkill, nLevel);
        if (nValue == 0)
        {
            continue;
        }
        if (ptList == nullptr)
        {
            ptList = StatsAllocList(hPet->hPool, 0, 0, UnitGetType(hPet), UnitGetId(hPet));
            if (ptList == nullptr)
            {
                return 0;
            }
            StatsAttachList(hPet, ptList, 1);
        }
        StatsSetListStatChecked(ptList, nStat, nValue, 0);
        sRegisterItemEvents(ptGame, hPet, nStat);
    }
    const int32_t nAuraState = ptRow->nAuraState;
    if (nAuraState >= 1 && SkillsIsStateRow(nAuraState))
    {
        StatsSetState(hPet, nAuraState, 1);
        // The state is set even if no aura stat had a value. When there is a list, it is tied to
        // the state so that the two belong together.
        if (ptList != nullptr)
        {
            StatsSetListState(ptList, nAuraState);
        }
    }
    // Read after the stats above have been added, so a gain in maximum life from them is raised by
    // the percentage as well.
    const int64_t nMaxLife = StatsGetUnitStat(hPet, STAT_MAX_LIFE, 0);
    // Calc1 is a percentage on top: a maximum of 1000 with 50 becomes 1500. The floor of 1 holds
    // even if the calc is -100 or lower.
    const int32_t nLife =
        sClampToInt(nMaxLife + nMaxLife * sEval(hOwner, ptRow->nCalc[0], nSkill, nLevel) / 100, 1);
    StatsSetUnitStat(hPet, STAT_MAX_LIFE, nLife, 0);
    // The pet starts at full life, whatever it had before.
    StatsSetUnitStat(hPet, STAT_LIFE, nLife, 0);
    for (int32_t i = 0; i < 5; ++i)
    {
        const int32_t nGiven = ptRow->nSumSkill[i];
        const SSKILLSTATS* ptGiven = nGiven > 0 ? DataTablesGetSkillStats(nGiven) : nullptr;
        if (ptGiven == nullptr)
        {
            continue;
        }
        const int32_t nGivenLevel = sEval(hOwner, ptRow->nSumSkCalc[i], nSkill, nLevel);
        // A skill whose level comes out at 0 or less isn't given, so a table can hold back a skill
        // until the summoning skill is high enough.
        if (nGivenLevel > 0)
        {
            SkillsGiveSkill(hPet, nGiven, nGivenLevel, 0);
            // Skill flags are stored 32 to a word: flag 37 would be bit 5 of word 1. An aura is
            // also made the pet's right skill; if several are given, the last one stays selected.
            if (((ptGiven->dwFlags[SKILLFLAG_AURA / 32] >> (SKILLFLAG_AURA % 32)) & 1) != 0)
            {
                sSelectPetRightSkill(hPet, nGiven);
            }
        }
    }
    if (ptRow->nAuraEvent[0] >= 0)
    {
        // Handlers left under the same state are removed first, so setting up a unit that already
        // had them doesn't make its events fire twice.
        SUnitEventRemoveHandler(ptGame, hPet, sgcHandlerKindState, static_cast<uint32_t>(nAuraState));
        // The slots are read in order up to the first negative one, so an event behind an empty
        // slot isn't registered.
        for (int32_t i = 0; i < 3 && ptRow->nAuraEvent[i] >= 0; ++i)
        {
            SkillsRegisterEventFunc(ptGame, hPet, ptRow->nAuraEvent[i], nSkill, nLevel,
                                    ptRow->nAuraEventFunc[i], sgcHandlerKindState, nAuraState);
        }
    }
    // Both ends are excluded, so no modifier and the reserved value are skipped along with
    // whatever lies beyond them.
    if (ptRow->nSumUMod > MONUMOD_NONE && ptRow->nSumUMod < MONUMOD_RESERVED43)
    {
        MonUniqueAddModifier(ptGame, hPet, ptRow->nSumUMod, 1);
    }
    if (ptRow->nSumOverlay >= 1 && ptRow->nSumOverlay < sgtDataTables.nOverlayStats)
    {
        UnitSetStateStat(hPet, ptRow->nSumOverlay, 0);
    }
    if (nItemLevel == 0)
    {
        // Three times the skill level, at least 1 and at most the owner's level. With an owner of
        // level 30, skill level 4 gives 12 and skill level 15 gives 30, not 45.
        nItemLevel =
            std::min(StatsGetUnitStat(hOwner, STAT_LEVEL, 0), std::max(sClampToInt(nLevel * int64_t{3}), 1));
    }
    SkillsEquipSummonedMonster(ptGame, hOwner, hPet, nSkill, nLevel, nItemLevel, 0);
    return 1;
}

int32_t SkillsShareHealingWithPet(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nAmount)
{
    const HUNIT hPet = PlayerPetsGetFirstOfType(ptGame, hPlayer, sgcGolemPetType, 0);
    // Without the right golem the whole amount goes back to the caller. The return value is what
    // is left for the player.
    if (hPet == nullptr || UnitGetType(hPet) != UNIT_MONSTER || UnitGetClass(hPet) != MONSTER_GORE_COLOSSUS)
    {
        return nAmount;
    }
    const int32_t nMaxLife = StatsGetMaxLife(hPet);
    const int32_t nLife = StatsGetUnitStat(hPet, STAT_LIFE, 0);
    // An amount of 0 stands for a full heal: the golem is filled to its maximum and nothing is
    // left to share out.
    if (nAmount == 0)
    {
        StatsSetUnitStat(hPet, STAT_LIFE, nMaxLife, 0);
        return 0;
    }
    const SMONSTERSTATS* ptClass = DataTablesGetMonStats(MONSTER_GORE_COLOSSUS);
    const SSKILLSTATS* ptSkill = ptClass != nullptr ? DataTablesGetSkillStats(ptClass->nSkill[0]) : nullptr;
    // The percentage comes from the golem's own first skill, not from the skill that summoned it.
    // With 30 there, a healing of 200 sets 60 aside.
    const int32_t nShare = ptSkill != nullptr ? sMulDiv(nAmount, ptSkill->nParam[5], 100) : 0;
    if (nShare <= 0)
    {
        return nAmount;
    }
    // The golem takes no more than it lacks. If it misses 40 of those 60, it gets 40 and the
    // player keeps 160. The lower limit of 0 prevents a golem above its maximum from losing life.
    const int32_t nGiven = static_cast<int32_t>(
        std::clamp<int64_t>(std::min<int64_t>(nShare, static_cast<int64_t>(nMaxLife) - nLife), 0, nShare));
    StatsSetUnitStat(hPet, STAT_LIFE, nLife + nGiven, 0);
    return nAmount - nGiven;
}

// ---------------------------------------------------------------------------
// Start handlers
// ---------------------------------------------------------------------------

// A corpse that can walk again.
int32_t sSrvStFunc15(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, int32_t)
{
    const HUNIT hTarget = sTargetOutsideTown(ptGame, hUnit);
    // The start only tests the corpse. sSrvDoFunc031 tests it again before it uses it up.
    return hTarget != nullptr && SkillsIsCorpseWithVelocity(hTarget, 0) ? 1 : 0;
}

// A melee hit queued at the start with the skill's damage percent and its
// elemental conversion.
int32_t sSrvStFunc16(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const HUNIT hTarget = sTargetOutsideTown(ptGame, hUnit);
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
    if (hTarget == nullptr || ptRow == nullptr)
    {
        return 0;
    }
    SDAMAGE tDamage{};
    // The roll is made at the start of the swing and kept in the record, so sSrvDoFunc032 doesn't
    // roll again when the blow lands.
    tDamage.wResultFlags = SUnitDmgRollHit(ptGame, hUnit, hTarget, SkillsGetToHit(hUnit, nSkill, nLevel), 0);
    if ((tDamage.wResultFlags & sgcHitLanded) != 0)
    {
        tDamage.nDamagePercent = sEval(hUnit, ptRow->nCalc[0], nSkill, nLevel);
        if (ptRow->nEType != 0)
        {
            const int32_t nConvert = sEval(hUnit, ptRow->nCalc[3], nSkill, nLevel);
            if (nConvert > 0)
            {
                tDamage.nConvertPercent = nConvert;
                tDamage.bConvertType = static_cast<uint8_t>(ptRow->nEType);
            }
            // Elemental damage is rolled for any skill with an element, whether or not a part of
            // the physical damage is converted.
            SkillsRollElementalDamage(hUnit, &tDamage, nSkill, nLevel);
        }
    }
    // A miss is queued too, with no damage percent or element filled in, and the handler still
    // returns 1.
    SUnitDmgQueueHit(ptGame, hUnit, hTarget, &tDamage, ptRow->nSrcDam != 0 ? ptRow->nSrcDam : sgcFullShare);
    return 1;
}

// A corpse that can be selected.
int32_t sSrvStFunc17(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, int32_t)
{
    const HUNIT hTarget = sTargetOutsideTown(ptGame, hUnit);
    return hTarget != nullptr && SkillsIsSelectableCorpse(hTarget) ? 1 : 0;
}

// Any target outside town.
int32_t sSrvStFunc19(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, int32_t)
{
    return sTargetOutsideTown(ptGame, hUnit) != nullptr ? 1 : 0;
}

// An item on the ground that may come alive.
int32_t sSrvStFunc20(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, int32_t)
{
    return sIsActor(hUnit) && sIsAnimatableItem(SUnitGetPathTarget(ptGame, hUnit)) ? 1 : 0;
}

// A dead monster that may be revived.
int32_t sSrvStFunc21(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, int32_t)
{
    return sIsActor(hUnit) && sIsRevivable(SUnitGetPathTarget(ptGame, hUnit)) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Do handlers
// ---------------------------------------------------------------------------

// Raise a corpse as a pet of the skill's class; raised warriors and mages
// look by the caster's raise tier.
int32_t sSrvDoFunc031(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const HUNIT hCorpse = sIsActor(hUnit) ? SUnitGetPathTarget(ptGame, hUnit) : nullptr;
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
    if (hCorpse == nullptr || ptRow == nullptr || !SkillsIsCorpseWithVelocity(hCorpse, 0))
    {
        return 0;
    }
    int32_t nMode = 0;
    const int32_t nClass = SkillsGetSummonClass(hUnit, 0, nSkill, nLevel, &nMode, 0, 0);
    // These checks come before the life payment and before the corpse is freed, so a cast refused
    // here costs nothing and leaves the corpse in place.
    if (nClass < 0 || ptRow->nPetType < 0 || ptRow->nPetType >= sgtDataTables.nPetTypeStats)
    {
        return 0;
    }
    sSelfHit(ptGame, hUnit);
    // Position and room are read now because the corpse's handle must not be used once
    // SUnitFreeUnit has run.
    const int32_t nX = UnitGetPosX(hCorpse);
    const int32_t nY = UnitGetPosY(hCorpse);
    const HROOM hRoom = UnitGetRoom(hCorpse);
    if (hRoom != nullptr)
    {
        // The room is told while the corpse still exists, since the event names the unit.
        DungeonAddRoomEvent(hRoom, sgcRoomEventUnitGone, hCorpse);
    }
    SUnitFreeUnit(ptGame, hCorpse);
    SSKILLSUMMONREQUEST tRequest =
        sRequest(SUMMON_AT_POINT, hUnit, nClass, nMode, nX, nY, ptRow, ptRow->nPetType, nSkill, nLevel);
    const HUNIT hPet = SkillsSummonPet(ptGame, &tRequest);
    if (hPet == nullptr)
    {
        return 0;
    }
    SkillsSetPetLevel(ptGame, hUnit, hPet, 0, nLevel);
    if (nClass == MONSTER_RAISED_THRALL)
    {
        const int32_t nTier = sRaiseTier(hUnit);
        // The draw lies between 0 and 99, so a parameter of 30 gives the extra look in 30 of 100
        // cases. At skill levels 1 and 2 no number is drawn at all.
        const bool bExtra = nLevel > 2 && SkillsDrawBelow(hUnit, 100) < ptRow->nParam[0];
        sSkillsSetPetComponents(hUnit, hPet, nTier, bExtra, false);
    }
    else if (nClass == MONSTER_RAISED_SHADE)
    {
        // This class never gets the extra look but does get the random pair, the reverse of the
        // branch above.
        sSkillsSetPetComponents(hUnit, hPet, sRaiseTier(hUnit), false, true);
    }
    SkillsInitPet(ptGame, hUnit, hPet, nSkill, nLevel, 0);
    // Kept behind SkillsInitPet for the same reason as in sSetUpSummon: the pet's absorb stats
    // have to be in place first.
    sSkillsAddPetResistBonus(hUnit, hPet);
    sGiveTargetList(ptGame, hUnit, hPet);
    return 1;
}

// The hit queued at the start lands.
int32_t sSrvDoFunc032(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, int32_t)
{
    if (!sIsActor(hUnit))
    {
        return 0;
    }
    hUnit->dwFlags |= sgcSkillDoneFlag;
    const HUNIT hTarget = SUnitGetPathTarget(ptGame, hUnit);
    if (hTarget == nullptr)
    {
        return 0;
    }
    // The other half of sSrvStFunc16: the hit, its roll and its damage were fixed there and are
    // only carried out here.
    SUnitDmgApplyQueuedHit(ptGame, hUnit, hTarget);
    return 1;
}

// Corpse explosion: a share of the corpse's life hits every unit around it,
// the physical part only close by.
int32_t sSrvDoFunc055(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const HUNIT hCorpse = sIsActor(hUnit) ? SUnitGetPathTarget(ptGame, hUnit) : nullptr;
    if (hCorpse == nullptr || !SkillsIsSelectableCorpse(hCorpse))
    {
        return 0;
    }
    // The corpse is marked before the blast is worked out. Unlike in sSrvDoFunc031 it isn't freed,
    // so its level, life and position can still be read below.
    StatsSetState(hCorpse, STATE_EXPLODED, 1);
    StatsSetStateChanged(hCorpse, STATE_EXPLODED, 1);
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
    if (nSkill == 0 || ptRow == nullptr)
    {
        return 0;
    }
    const int32_t nCorpseLevel = StatsGetUnitStat(hCorpse, STAT_LEVEL, 0);
    // Used as it stands for a corpse that isn't a monster's. For a monster the scaled table values
    // replace it.
    int64_t nBase = StatsGetUnitBaseStat(hCorpse, STAT_MAX_LIFE, 0);
    if (UnitGetType(hCorpse) == UNIT_MONSTER)
    {
        SMONSCALEDSTATS tScaled{};
        DataTablesGetScaledMonStats(UnitGetClass(hCorpse), ptGame->bGameType != 0 || ptGame->dwLadder != 0,
                                    ptGame->bDifficulty, nCorpseLevel, MONSCALED_LIFE, &tScaled);
        // Life is counted in 256ths of a point, so the sum times 128 is the average times 256. For
        // 20 to 30 points: 50 × 128 = 6400, which is 25 points.
        nBase = (static_cast<int64_t>(tScaled.nMinHP) + tScaled.nMaxHP) * 128;
    }
    const int32_t nRange = sEval(hUnit, ptRow->nAuraRangeCalc, nSkill, nLevel);
    // The range is halved twice, rounded down for the physical part and up for the search. A range
    // of 7 gives an inner radius of 3 and a search radius of 4; a range of 6 gives 3 for both.
    const int64_t nInner = nRange / 2;
    const int32_t nRadius = sClampToInt((static_cast<int64_t>(nRange) + 1) / 2);
    const int64_t nLow = nBase * sEval(hUnit, ptRow->nCalc[0], nSkill, nLevel) / 100;
    const int64_t nHigh = nBase * sEval(hUnit, ptRow->nCalc[1], nSkill, nLevel) / 100;
    // With a base of 6400 and calcs of 60 and 100, the limits are 3840 and 6400 and the result
    // lies between 3840 and 6399. If the upper limit isn't above the lower, nothing is drawn and
    // the lower one counts.
    int64_t nDamage = nLow + (nHigh - nLow > 0 ? SkillsDrawBelow(hCorpse, sClampToInt(nHigh - nLow)) : 0);
    const int32_t nCasterLevel = StatsGetUnitStat(hUnit, STAT_LEVEL, 0);
    // A corpse above the caster's level is scaled down by the ratio of the levels: 5000 damage
    // with a caster of 20 and a corpse of 25 becomes 4000.
    if (nCorpseLevel != 0 && nCorpseLevel > nCasterLevel)
    {
        nDamage = nDamage * nCasterLevel / nCorpseLevel;
    }
    SDAMAGE tDamage{};
    // The percentage moved from physical to elemental. The clamp keeps both parts from going
    // negative. With 40, a damage of 1000 splits into 400 elemental and 600 physical.
    const int32_t nElement = std::clamp(sEval(hUnit, ptRow->nCalc[2], nSkill, nLevel), 0, 100);
    if (nElement > 0 && ptRow->nEType != 0)
    {
        SkillsAddElementalDamage(hUnit, &tDamage, ptRow->nEType, sClampToInt(nDamage * nElement / 100),
                                 SkillsGetElemLength(hUnit, nSkill, nLevel, 1), nullptr, nullptr);
        // Reduced only after the elemental part has been taken, because that part is a share of
        // the full damage.
        nDamage = nDamage * (100 - nElement) / 100;
    }
    tDamage.nPhysical = sClampToInt(nDamage);
    // The blast points to the local damage record, which is fine because the callback runs within
    // the call below. The corpse is the centre, not the caster.
    SCORPSEBLAST tBlast{&tDamage, UnitGetPosX(hCorpse), UnitGetPosY(hCorpse), nInner * nInner};
    SkillsForEachUnitInRadius(ptGame, hUnit, tBlast.nX, tBlast.nY, nRadius,
                              static_cast<uint32_t>(ptRow->nAuraFilter), sSkillsCorpseBlastCallback, &tBlast,
                              0, __FILE__, __LINE__);
    return 1;
}

// Summon the skill's monster next to the caster.
int32_t sSrvDoFunc056(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    if (!sIsActor(hUnit))
    {
        return 0;
    }
    hUnit->dwFlags |= sgcSkillDoneFlag;
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
    // The row must name an existing monster class, since nSummon goes into the request unchanged.
    if (nSkill == 0 || ptRow == nullptr || DataTablesGetMonStats(ptRow->nSummon) == nullptr)
    {
        return 0;
    }
    // The 0, 0 is no position: SUMMON_AT_POINT isn't set, so the spot is left to SkillsSummonPet.
    SSKILLSUMMONREQUEST tRequest =
        sRequest(0, hUnit, ptRow->nSummon, sSummonMode(ptRow), 0, 0, ptRow, sPetType(ptRow), nSkill, nLevel);
    const HUNIT hPet = SkillsSummonPet(ptGame, &tRequest);
    if (hPet == nullptr)
    {
        return 0;
    }
    sSetUpSummon(ptGame, hUnit, hPet, nSkill, nLevel);
    return 1;
}

// An item on the ground comes alive as a pet that wears it.
int32_t sSrvDoFunc057(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const HUNIT hItem = sIsActor(hUnit) ? SUnitGetPathTarget(ptGame, hUnit) : nullptr;
    if (!sIsAnimatableItem(hItem))
    {
        return 0;
    }
    hUnit->dwFlags |= sgcSkillDoneFlag;
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
    if (nSkill == 0 || ptRow == nullptr)
    {
        return 0;
    }
    int32_t nMode = 0;
    // The class comes from a lookup for this cast, which also fills in the mode, not directly from
    // nSummon as in sSrvDoFunc056.
    const int32_t nClass = SkillsGetSummonClass(hUnit, 0, nSkill, nLevel, &nMode, 0, 0);
    // The pet wears the item: a class without an inventory could not hold it.
    const SMONSTERSTATS* ptClass = nClass >= 0 ? DataTablesGetMonStats(nClass) : nullptr;
    if (ptClass == nullptr || !DataTablesMonStatsHasFlag(*ptClass, MONSTATSFLAG_INVENTORY))
    {
        return 0;
    }
    SSKILLSUMMONREQUEST tRequest = sRequest(SUMMON_AT_POINT, hUnit, nClass, nMode, UnitGetPosX(hItem),
                                            UnitGetPosY(hItem), ptRow, sPetType(ptRow), nSkill, nLevel);
    // The pet is made while the item still lies on the ground. If the summon fails, the item
    // hasn't been touched and stays where it is.
    const HUNIT hPet = SkillsSummonPet(ptGame, &tRequest);
    if (hPet == nullptr)
    {
        return 0;
    }
    // The room has to be read and told before the item is taken out of it below.
    const HROOM hRoom = UnitGetRoom(hItem);
    if (hRoom != nullptr)
    {
        DungeonAddRoomEvent(hRoom, sgcRoomEventUnitGone, hItem);
    }
    UnitResetCollision(hItem);
    UnitRemoveFromRoom(hItem);
    // An item only given a spot (the golem's item of a joining player) was
    // never listed in the room: a worn item keeps no room either way.
    UnitClearRoom(hItem);
    // The item passes through the pet's cursor slot on its way to the body, so its mode has to
    // match that slot first.
    UnitSetMode(hItem, ITEM_MODE_ONCURSOR);
    int32_t nBodyLoc = 0;
    int32_t nOtherLoc = 0;
    // An item may fit two places; the first of them is used for the pet.
    ITEMSGetBodyLocations(hItem, &nBodyLoc, &nOtherLoc);
    // The body move takes the item from the pet's hand; should the move be
    // refused the pet keeps holding it, so the item is never lost.
    if (hPet->ptInventory == nullptr)
    {
        INVENTORYAlloc(hPet->hPool, hPet);
    }
    INVENTORYSetCursorItem(hPet->ptInventory, hItem);
    ITEMSCursorToBody(ptGame, hPet, UnitGetId(hItem), nBodyLoc, 1, nullptr);
    // The set-up runs after the item has been put on, so the pet's life and resistances are worked
    // out with the item already worn.
    sSetUpSummon(ptGame, hUnit, hPet, nSkill, nLevel);
    return 1;
}

// Revive: a dead monster stands up again on a free spot as the caster's
// pet for a while. Without a free spot nothing changes.
int32_t sSrvDoFunc058(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
    const HUNIT hTarget = sIsActor(hUnit) ? SUnitGetPathTarget(ptGame, hUnit) : nullptr;
    if (nSkill == 0 || ptRow == nullptr || !sIsRevivable(hTarget))
    {
        return 0;
    }
    // The monster's own footprint would otherwise block the very spot it lies on. Whether anything
    // was lifted is remembered, so the failure path puts back only what was there.
    const bool bFootprintLifted = PathRemoveUnitCollision(hTarget, 1) != 0;
    SCOLLISIONPOINT tSpot{UnitGetPosX(hTarget), UnitGetPosY(hTarget)};
    // The point is both input and output: it starts at the corpse and ends at the free spot that
    // was found, which the warp below uses.
    const HROOM hRoom =
        CollisionGetFreeCoordinate(UnitGetRoom(hTarget), &tSpot, UnitGetSizeX(hTarget), sgcReviveSpotMask, 0);
    if (hRoom == nullptr)
    {
        if (bFootprintLifted)
        {
            PathAddUnitCollision(hTarget);
        }
        return 0;
    }
    // Payment waits until a free spot is certain, so a failed cast costs no life.
    sSelfHit(ptGame, hUnit);
    hTarget->dwFlags |= sgcRevivedUnitFlags;
    MonsterRestartAiEvent(ptGame, hTarget);
    SMONSTERMODEPARAM tMode{};
    if (MonModeInitParam(hTarget, MONMODE_NEUTRAL, &tMode))
    {
        MonModeSetMode(ptGame, &tMode, 0);
    }
    // Ties to its former leader are cut before sSkillsBindRevivedPet makes the caster its owner.
    SkillsDetachFromMonsterOwner(hTarget);
    EventRemoveUnitEvents(ptGame, hTarget, sgcEventPeriodic, 0);
    SkillsSetRightSkill(hTarget, SKILL_PLAIN_BLOW, SKILLS_OWN_SKILL);
    PathRestoreMonsterCollision(hTarget, 0);
    SUnitWarpUnit(ptGame, hTarget, hRoom, tSpot.nX, tSpot.nY, 1, 0);

    const int32_t nTargetLevel = StatsGetUnitStat(hTarget, STAT_LEVEL, 0);
    SMONSCALEDSTATS tScaled{};
    DataTablesGetScaledMonStats(UnitGetClass(hTarget), ptGame->bGameType != 0 || ptGame->dwLadder != 0,
                                ptGame->bDifficulty, nTargetLevel, MONSCALED_LIFE, &tScaled);
    // The maximum can be drawn because 1 is added to the spread: for 20 to 30 the draw lies
    // between 0 and 10. The result is then turned into 256ths, so 25 points become 6400.
    const int64_t nSpread = static_cast<int64_t>(tScaled.nMaxHP) - tScaled.nMinHP;
    int64_t nLife =
        (tScaled.nMinHP + (nSpread > 0 ? SkillsDrawBelow(hTarget, sClampToInt(nSpread + 1)) : 0)) *
        int64_t{256};
    const int32_t nCasterLevel = StatsGetUnitStat(hUnit, STAT_LEVEL, 0);
    // A monster above the caster's level is brought down to it, and its life in proportion: level
    // 40 under a caster of 30 turns 6400 into 4800. A weaker one keeps its level;
    // SkillsSetPetLevel isn't used here.
    if (nTargetLevel != 0 && nTargetLevel > nCasterLevel)
    {
        nLife = std::max<int64_t>(nLife * nCasterLevel / nTargetLevel, 1);
        StatsSetUnitStat(hTarget, STAT_LEVEL, nCasterLevel, 0);
    }
    // Maximum life has to be set before SkillsInitPet, which reads it and raises it by the skill's
    // percentage.
    StatsSetUnitStat(hTarget, STAT_MAX_LIFE, sClampToInt(nLife, 1), 0);
    StatsSetUnitStat(hTarget, STAT_LIFE, sClampToInt(nLife, 1), 0);
    SkillsInitPet(ptGame, hUnit, hTarget, nSkill, nLevel, 0);
    sSkillsBindRevivedPet(ptGame, hUnit, hTarget, nSkill, nLevel);
    // The monster wasn't made by SkillsSummonPet, so it has to be entered among the caster's pets
    // here. The limit is at least 1, which leaves room for this one.
    PlayerPetsAddSummon(ptGame, hUnit, hTarget, sPetType(ptRow),
                        std::max(sEval(hUnit, ptRow->nPetMax, nSkill, nLevel), 1));
    sGiveTargetList(ptGame, hUnit, hTarget);
    PathUpdateSize(hTarget);
    return 1;
}

// Summon at the target point, flanked by two missiles that carry the pet's
// id.
int32_t sSrvDoFunc060(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    int32_t nX = 0;
    int32_t nY = 0;
    // The order matters: the coordinates are asked for only from a valid actor, and the room is
    // looked up only once they are filled in.
    if (!sIsActor(hUnit) || !SkillsGetTargetCoords(ptGame, hUnit, &nX, &nY) ||
        sFieldRoomAt(hUnit, nX, nY) == nullptr)
    {
        return 0;
    }
    hUnit->dwFlags |= sgcSkillDoneFlag;
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
    if (nSkill == 0 || ptRow == nullptr)
    {
        return 0;
    }
    int32_t nMode = 0;
    const int32_t nClass = SkillsGetSummonClass(hUnit, 0, nSkill, nLevel, &nMode, 0, 0);
    if (nClass < 0)
    {
        return 0;
    }
    SSKILLSUMMONREQUEST tRequest = sRequest(SUMMON_AT_POINT | SUMMON_NO_SUMMONED_FLAG, hUnit, nClass, nMode,
                                            nX, nY, ptRow, sPetType(ptRow), nSkill, nLevel);
    const HUNIT hPet = SkillsSummonPet(ptGame, &tRequest);
    if (hPet == nullptr)
    {
        return 0;
    }
    AISetOwner(ptGame, hPet, UnitGetId(hUnit), UnitGetType(hUnit), 0, 1);
    MonUniqueAddModifier(ptGame, hPet, MONUMOD_OWNERBOUND, 0);
    SkillsInitPet(ptGame, hUnit, hPet, nSkill, nLevel, 0);
    // The pet goes into a fixed list, not into the caster's as in sGiveTargetList.
    TargetsAddTargetEx(ptGame, hPet, 0, sgcSummonedTargetList);
    // Half of calc2 becomes the counter of each missile: 9 gives 4. With a counter of 1 or less no
    // missiles are made, but the summon still counts as done.
    const int32_t nCount = sEval(hUnit, ptRow->nCalc[1], nSkill, nLevel) / 2;
    if (nCount <= 1 || DataTablesGetMissileStats(ptRow->nSrvMissileA) == nullptr)
    {
        return 1;
    }
    const int32_t nPetX = UnitGetPosX(hPet);
    const int32_t nPetY = UnitGetPosY(hPet);
    int32_t nDx = nPetX - UnitGetPosX(hUnit);
    int32_t nDy = nPetY - UnitGetPosY(hUnit);
    // A pet standing exactly on the caster gives no direction, and both missiles would aim at
    // their own start. Any non-zero offset avoids that.
    if (nDx == 0 && nDy == 0)
    {
        nDx = -1;
    }
    // The offset from caster to pet is turned a quarter to either side. With the caster at 7, 10
    // and the pet at 10, 10 the offset is 3, 0, and the targets are 10, 7 and 10, 13.
    const std::array<std::array<int32_t, 2>, 2> tTargets{
        {{nPetX + nDy, nPetY - nDx}, {nPetX - nDy, nPetY + nDx}}};
    for (const auto& tTarget : tTargets)
    {
        SMISSILEPARAM tParam{};
        tParam.dwFlags = MISSILEPARAM_STARTPOS | MISSILEPARAM_TARGETPOS;
        tParam.hOwner = hUnit;
        tParam.nMissile = ptRow->nSrvMissileA;
        tParam.nSkill = nSkill;
        tParam.nSkillLevel = nLevel;
        tParam.nX = nPetX;
        tParam.nY = nPetY;
        tParam.nTargetX = tTarget[0];
        tParam.nTargetY = tTarget[1];
        const HUNIT hMissile = MissileCreate(ptGame, &tParam);
        if (hMissile != nullptr)
        {
            // The id is stored instead of the handle. A missile that couldn't be made is skipped,
            // and the other is still tried.
            MissileSetParam(hMissile, static_cast<int32_t>(UnitGetId(hPet)));
            MissileSetCounter(hMissile, nCount);
        }
    }
    return 1;
}

// A ring of twelve summons around the target point: the first leads the
// others, the caster owns them all.
int32_t sSrvDoFunc062(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    int32_t nX = 0;
    int32_t nY = 0;
    if (!sIsActor(hUnit) || !SkillsGetTargetCoords(ptGame, hUnit, &nX, &nY))
    {
        return 0;
    }
    hUnit->dwFlags |= sgcSkillDoneFlag;
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
    // The order counts: the first point where a summon succeeds provides the leader.
    constexpr std::array<std::array<int32_t, 2>, 12> tOffsets{{{-1, -4},
                                                               {1, -4},
                                                               {3, -3},
                                                               {4, -1},
                                                               {4, 1},
                                                               {3, 3},
                                                               {-1, 4},
                                                               {1, 4},
                                                               {-3, 3},
                                                               {-4, -1},
                                                               {-4, 1},
                                                               {-3, -3}}};
    HUNIT hLeader = nullptr;
    for (const auto& tOffset : tOffsets)
    {
        const int32_t nPointX = nX + tOffset[0];
        const int32_t nPointY = nY + tOffset[1];
        int32_t nMode = 0;
        const int32_t nClass = nSkill != 0 && ptRow != nullptr
                                   ? SkillsGetSummonClass(hUnit, 0, nSkill, nLevel, &nMode, 0, 0)
                                   : -1;
        // A point in town, outside the near rooms or without a class is left out, and the ring
        // goes on with the rest. The handler returns 1 however many were made.
        if (nClass < 0 || sFieldRoomAt(hUnit, nPointX, nPointY) == nullptr)
        {
            continue;
        }
        SSKILLSUMMONREQUEST tRequest =
            sRequest(SUMMON_AT_POINT | SUMMON_NO_SUMMONED_FLAG, hUnit, nClass, nMode, nPointX, nPointY, ptRow,
                     sPetType(ptRow), nSkill, nLevel);
        const HUNIT hPet = SkillsSummonPet(ptGame, &tRequest);
        if (hPet == nullptr)
        {
            continue;
        }
        SkillsInitPet(ptGame, hUnit, hPet, nSkill, nLevel, 0);
        MonUniqueAddModifier(ptGame, hPet, MONUMOD_OWNERBOUND, 0);
        TargetsAddTargetEx(ptGame, hPet, 0, sgcSummonedTargetList);
        // The leader is the first pet actually made, not the one at the first offset, so a blocked
        // first point doesn't leave the others without a leader.
        if (hLeader == nullptr)
        {
            hLeader = hPet;
            AISetOwner(ptGame, hPet, UnitGetId(hUnit), UnitGetType(hUnit), 0, 1);
        }
        else
        {
            // For the AI the others belong to the leader, who also lists them as minions; the AI
            // of the leader alone answers to the caster directly.
            AISetOwner(ptGame, hPet, UnitGetId(hLeader), UnitGetType(hLeader), 0, 0);
            AIAddMinion(ptGame, hLeader, hPet);
        }
        // This owner link is separate from the AI's and names the caster for followers too.
        UnitSetOwner(hPet, hUnit);
        if (hPet->hPath != nullptr)
        {
            // Each one is turned towards the middle of the ring, the target point.
            PathSetDirection(hPet->hPath, PathComputeDirection(UnitGetPosX(hPet), UnitGetPosY(hPet), nX, nY));
        }
    }
    return 1;
}

// A missile from a corpse, which is used up.
int32_t sSrvDoFunc063(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
    if (nSkill == 0 || ptRow == nullptr)
    {
        return 0;
    }
    // A skill without a valid missile ends here as done, before the corpse is looked at, so the
    // corpse isn't used up.
    if (DataTablesGetMissileStats(ptRow->nSrvMissileA) == nullptr)
    {
        return 1;
    }
    const HUNIT hCorpse = sIsActor(hUnit) ? SUnitGetPathTarget(ptGame, hUnit) : nullptr;
    if (hCorpse == nullptr || !SkillsIsSelectableCorpse(hCorpse))
    {
        return 0;
    }
    // The corpse is claimed before the missile is made. It isn't freed, because the next call
    // still needs it.
    StatsSetState(hCorpse, STATE_CORPSECLAIMED, 1);
    StatsSetStateChanged(hCorpse, STATE_CORPSECLAIMED, 1);
    MissileCreateAimed(ptGame, hUnit, hCorpse, ptRow->nSrvMissileA, nSkill, nLevel, 0, 2, 0);
    return 1;
}
