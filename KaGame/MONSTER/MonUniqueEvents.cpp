// What a boss's modifiers do when a modifier event reaches it: timers armed
// on death or on a hit, deaths of the group, element rolls and extra shots
// on its missiles, missile crosses.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/MonLevels.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/Missiles.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/SKILLS/SkillsCalc.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/SKILLS/SkillsUse.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/MISSILES/Missile.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/MISSILES/MissileServices.h"
#include "KaGame/MONSTER/MonUniqueInternal.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/Palu/Palu.h"

namespace
{

// The event type handed to EventAddUnitEvent by sArmTimer. sMonUniqueArmRevive removes events of
// this same type, so arming and cancelling have to keep using one constant.
constexpr int32_t EVENT_MODIFIER_TIMER = 7;
constexpr int32_t BELT_SLOTS = 16;
// Rolls run from 0 to 99 and those below this value are dropped, so 0 to 29 do nothing and 30 to
// 99 go on: 70 hits in 100 pass. Raising the number makes the knock rarer.
constexpr uint32_t KNOCK_CHANCE_FLOOR = 30;
// Set in the owner's monster data only while sMonUniqueMultiShot creates its side shots, then
// cleared again.
constexpr uint16_t MONFLAG_MULTISHOT = 0x80;
constexpr uint16_t MONFLAG_CROSS_FIRED = 0x100;
constexpr uint32_t CROSS_COOLDOWN_FRAMES = 10;

// Gives the monster data, or null for a null unit and for units of another type. Many handlers use
// it as their only type check, so it must keep covering both cases.
SMONSTERDATA* sData(HUNIT hUnit)
{
    return hUnit != nullptr && hUnit->eType == UNIT_MONSTER ? hUnit->uTypeData.ptMonsterData : nullptr;
}

// Arms the modifier timer nDelay frames from now. The event system takes an absolute frame, so at
// frame 1000 a delay of 4 is stored as 1004. A null unit is ignored here, which the callers
// testing with sDyingOrNone depend on.
void sArmTimer(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nDelay)
{
    if (hUnit != nullptr)
    {
        EventAddUnitEvent(ptGame, hUnit, EVENT_MODIFIER_TIMER, static_cast<int32_t>(ptGame->dwFrame) + nDelay,
                          0, 0);
    }
}

// True for a null unit as well as for one in death mode. A caller that goes on after a true result
// must therefore cope with null, as sArmTimer does.
bool sDyingOrNone(HUNIT hUnit)
{
    return hUnit == nullptr || UnitGetMode(hUnit) == MONMODE_DEATH;
}

// Switches the monster's mode only when MonModeInitParam accepts the request. On refusal the
// monster stays in its current mode and the caller is not told.
void sSetMode(SGAMEDATA* ptGame, HUNIT hMonster, int32_t eMode)
{
    SMONSTERMODEPARAM tParam{};
    if (MonModeInitParam(hMonster, eMode, &tParam))
    {
        MonModeSetMode(ptGame, &tParam, 1);
    }
}

// Arms the timer for the boss alone; other units that carry the modifier are passed over. The
// effect itself sits in the third slot of the same table row.
void sMonUniqueBossDeathTimer(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, BOOL bBoss)
{
    if (bBoss && sDyingOrNone(hUnit))
    {
        sArmTimer(ptGame, hUnit, 4);
    }
}

// Shared by several table rows, hence the look at nModifier: MONUMOD_RIMERING arms for the boss
// only, while the other rows using this handler arm for whichever unit is dying.
void sMonUniqueDeathTimer(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nModifier, BOOL bBoss)
{
    if ((nModifier != MONUMOD_RIMERING || bBoss) && sDyingOrNone(hUnit))
    {
        sArmTimer(ptGame, hUnit, 4);
    }
}

void sMonUniqueGetHitTimer(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, BOOL bBoss)
{
    if (bBoss && hUnit != nullptr && UnitGetMode(hUnit) == MONMODE_GETHIT)
    {
        sArmTimer(ptGame, hUnit, 2);
    }
}

void sMonUniqueHitOrDeathTimer(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, BOOL)
{
    // The order matters: sDyingOrNone catches null first, so UnitGetMode in the second half runs
    // only on a real unit.
    if (sDyingOrNone(hUnit) || UnitGetMode(hUnit) == MONMODE_GETHIT)
    {
        sArmTimer(ptGame, hUnit, 2);
    }
}

// Turns a hit into a death: a unit in get-hit mode is put into death mode and the timer is armed
// for the burst that follows. A unit already dying or dead only gets the timer.
void sMonUniqueGetHitKill(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, BOOL)
{
    if (hUnit == nullptr)
    {
        return;
    }
    const int32_t eMode = UnitGetMode(hUnit);
    if (eMode == MONMODE_GETHIT)
    {
        sSetMode(ptGame, hUnit, MONMODE_DEATH);
        sArmTimer(ptGame, hUnit, 4);
    }
    else if (eMode == MONMODE_DEATH || eMode == MONMODE_DEAD)
    {
        sArmTimer(ptGame, hUnit, 4);
    }
}

void sMonUniqueDeathState(SGAMEDATA*, HUNIT hUnit, int32_t, BOOL)
{
    if (hUnit != nullptr && UnitGetMode(hUnit) == MONMODE_DEATH)
    {
        // The state is set only in death mode; a unit that has already moved on to dead mode is
        // left as it is.
        StatsSetState(hUnit, STATE_NUMBED, 1);
    }
}

void sMonUniqueDeathSpawn(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, BOOL)
{
    if (sData(hUnit) != nullptr && UnitGetMode(hUnit) == MONMODE_DEATH)
    {
        MonSpawnDeathSpawn(ptGame, hUnit, MONSTER_GRAVE_MITE, MONMODE_NEUTRAL);
        StatsSetState(hUnit, STATE_EXPLODED, 1);
    }
}

// Cuts a unit out of its group: no owner any more.
void sClearOwner(SGAMEDATA* ptGame, HUNIT hUnit)
{
    AISetOwner(ptGame, hUnit, 0xFFFFFFFFu, 1, 0, 0);
}

void sCollectMinion(HUNIT hMinion, void* pArgument, int32_t*)
{
    static_cast<std::vector<HUNIT>*>(pArgument)->push_back(hMinion);
}

// The links are cut before the mode changes. If setting death mode raises the group death again
// for this minion, AIGetOwner should then find no owner and the handler stops there. A minion
// already in death mode is unlinked but not put into that mode again.
void sMonUniqueKillMinion(SGAMEDATA* ptGame, HUNIT hMinion)
{
    AIRemoveFromOwner(hMinion);
    sClearOwner(ptGame, hMinion);
    if (UnitGetMode(hMinion) != MONMODE_DEATH)
    {
        sSetMode(ptGame, hMinion, MONMODE_DEATH);
    }
}

// The death of one member takes the whole group along: the owner is looked up from the dying unit,
// each of its minions is killed, and the owner goes last. Without an owner nothing happens.
void sMonUniqueGroupDeath(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, BOOL)
{
    if (hUnit == nullptr || UnitGetMode(hUnit) != MONMODE_DEATH)
    {
        return;
    }
    HUNIT hOwner = AIGetOwner(hUnit);
    if (hOwner == nullptr)
    {
        return;
    }
    // Killing a minion unlinks it from the list being walked, so the group is
    // collected before anyone dies.
    std::vector<HUNIT> vMinions;
    int32_t nResult = 0;
    AIForEachMinion(hOwner, &vMinions, &nResult, sCollectMinion);
    for (HUNIT hMinion : vMinions)
    {
        sMonUniqueKillMinion(ptGame, hMinion);
    }
    // The owner's own link is cleared before it dies, as for the minions. The test against hUnit
    // keeps the unit that started this from being killed a second time, and the type test keeps an
    // owner that is not a monster alive.
    sClearOwner(ptGame, hOwner);
    if (hOwner != hUnit && hOwner->eType == UNIT_MONSTER && UnitGetMode(hOwner) != MONMODE_DEATH)
    {
        sSetMode(ptGame, hOwner, MONMODE_DEATH);
    }
}

// The monster's monstats row and the game's difficulty (0..2).
const SMONSTERSTATS* sRow(HUNIT hUnit)
{
    const SMONSTERDATA* ptData = sData(hUnit);
    return ptData != nullptr ? ptData->ptMonsterStats : nullptr;
}

int32_t sDifficultyOf(SGAMEDATA* ptGame)
{
    // The result is used as a column index into the AI parameters, so an out-of-range difficulty
    // is pulled to the nearest valid column rather than read past the array.
    return std::clamp<int32_t>(ptGame->bDifficulty, 0, NUM_DIFFICULTIES - 1);
}

// AI parameter n (1-based, as the columns are named) of the game's difficulty.
int32_t sAip(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nParam)
{
    const SMONSTERSTATS* ptRow = sRow(hUnit);
    // nParam must be at least 1: parameter 8 reads nAiParam[7]. A unit without a monstats row
    // yields 0, which callers see as a zero chance, delay or radius.
    return ptRow != nullptr ? ptRow->nAiParam[nParam - 1][sDifficultyOf(ptGame)] : 0;
}

int32_t sLevelOf(HUNIT hUnit)
{
    return StatsGetUnitStat(hUnit, STAT_LEVEL, 0);
}

// Creates the missile on the unit's own position and returns it, or null when none was made. The
// bursts use the returned missile as the source of their damage, so they have to test it.
HUNIT sMissileAtSelf(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nMissile, int32_t nLevel)
{
    return SkillsCreateMissile(ptGame, nMissile, hUnit, 0, nLevel, 0, 0, UnitGetPosX(hUnit),
                               UnitGetPosY(hUnit), 1);
}

void sMonUniqueDeathMissile(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, BOOL)
{
    if (sData(hUnit) != nullptr)
    {
        sMissileAtSelf(ptGame, hUnit, MISSILE_DYING_FLARE, std::max(sLevelOf(hUnit), 1));
    }
}

void sMonUniqueMissileRing(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, BOOL bBoss)
{
    if (bBoss && sData(hUnit) != nullptr)
    {
        // The missiles get half the monster's level, at least 1: level 31 gives 15 and level 1
        // gives 1. Their speed is read from the MISSILE_CROWN_RING_PACE row and not from the
        // missile that is fired, so retuning the pace means editing that other row.
        SkillsCreateMissileRing(ptGame, hUnit, hUnit, MISSILE_CROWN_SPARK, 0,
                                std::max(sLevelOf(hUnit) / 2, 1),
                                DataTablesGetMissileVelocity(MISSILE_CROWN_RING_PACE, 0));
    }
}

// Fires the ring at level 1 unless the owner has the skill and the unit is at 10 percent life or
// less. Then half the skill level plus one is used, held to 1 to 15: skill level 20 gives 11, and
// from level 28 on it stays at 15.
void sMonUniqueOwnerSkillRing(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, BOOL bBoss)
{
    if (!bBoss || sData(hUnit) == nullptr)
    {
        return;
    }
    int32_t nLevel = 1;
    HUNIT hOwner = AIGetOwner(hUnit);
    HSKILL hSkill = hOwner != nullptr ? SkillsGetSkillById(hOwner, SKILL_MIRROR_FIGHTER) : nullptr;
    if (hSkill != nullptr && UnitGetLifePercent(hUnit) <= 10)
    {
        nLevel = std::clamp(SkillsGetLevel(hOwner, hSkill, 1) / 2 + 1, 1, 15);
    }
    SkillsCreateMissileRing(ptGame, hUnit, hUnit, MISSILE_BOND_EMBER, 0, nLevel,
                            DataTablesGetMissileVelocity(MISSILE_BOND_EMBER, 0));
}

// Picks a quest effect by monster class, once the unit is in death mode. Classes without a case do
// nothing, so a new boss needs its own entry here.
void sMonUniqueClassDeathEffect(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, BOOL)
{
    if (hUnit == nullptr || UnitGetMode(hUnit) != MONMODE_DEATH)
    {
        return;
    }
    switch (hUnit->nClass)
    {
    case MONSTER_MARSH_TYRANT:
        QuestsFXKillAroundSoon(ptGame, hUnit);
        break;
    case MONSTER_SEWER_HIEROPHANT:
        QuestsFXKillAroundWithSkill(ptGame, hUnit);
        break;
    case MONSTER_RESERVED242:
        QuestsFXDeathMissile(ptGame, hUnit);
        break;
    case MONSTER_CINDER_WARLORD:
        QuestsFXKillAroundWide(ptGame, hUnit);
        break;
    case MONSTER_DROWNED_MATRON:
        QuestsFXKillAroundFlagged(ptGame, hUnit);
        break;
    case MONSTER_RESERVED479:
        QuestsFXKillAroundLate(ptGame, hUnit);
        break;
    default:
        break; // 540 to 542 have an empty quest hook
    }
}

// Sets a monster's level from the area it stands in, then derives attack rating and, for a few
// classes, other stats from that level. Those stats are overwritten, not added to, so running it
// again in the same area gives the same result.
void sMonUniqueAreaLevel(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, BOOL)
{
    PALU_ASSERT_TEXT(hUnit != nullptr && hUnit->eType == UNIT_MONSTER, "UnitGetType (hUnit) == UNIT_MONSTER");
    HROOM hRoom = UnitGetRoom(hUnit);
    const LEVELID eLevel = hRoom != nullptr ? DungeonGetRoomLevelId(hRoom) : static_cast<LEVELID>(0);
    // Level 2 is the fallback when the unit has no room or the room reports level id 0. A level
    // taken from the tables is raised to at least 1.
    int32_t nL = 2;
    if (eLevel != 0)
    {
        nL = std::max(1,
                      DataTablesGetLevelMonsterLevel(eLevel, ptGame->bDifficulty, ptGame->dwExpansion != 0));
    }
    StatsSetUnitStat(hUnit, STAT_LEVEL, nL, 0);
    // Attack rating is the level plus 50, capped at 90: level 20 gives 70, and from level 40 on it
    // stays at 90.
    StatsSetUnitStat(hUnit, STAT_ATTACK_RATING, std::min(nL + 50, 90), 0);
    // The class stats below go into this list. Without it the handler ends here, with level and
    // attack rating already set.
    SSTATLIST* ptList = StatsGetListByFlags(hUnit, 1);
    if (ptList == nullptr)
    {
        return;
    }
    const auto fnSet = [ptList](int32_t nStat, int32_t nValue)
    { StatsSetListStatChecked(ptList, nStat, nValue, 0); };
    switch (hUnit->nClass)
    {
    case MONSTER_VAULT_GUARDIAN:
        // With nL at 20 this writes 10 to stat 48 and 30 to stat 49, and clears 21 and 22. Integer
        // division rounds down, so nL at 1 gives 0 and 1.
        fnSet(21, 0), fnSet(22, 0), fnSet(48, nL / 2), fnSet(49, 3 * nL / 2);
        break;
    case MONSTER_RESERVED327:
    case MONSTER_RESERVED328:
        fnSet(21, std::min(nL / 2 + 1, nL)), fnSet(22, nL);
        break;
    case MONSTER_RESERVED329:
        fnSet(21, 0), fnSet(22, 0), fnSet(57, nL), fnSet(58, 2 * nL), fnSet(59, 2 * nL);
        break;
    case MONSTER_RESERVED330:
    case MONSTER_RESERVED369:
        fnSet(21, 0), fnSet(22, 0), fnSet(50, nL / 2), fnSet(51, 3 * nL / 2);
        break;
    default:
        break;
    }
}

void sMonUniqueArmRevive(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, BOOL)
{
    if (!sDyingOrNone(hUnit) || StatsGetAlignment(hUnit) != 0)
    {
        return;
    }
    // A timer still pending is dropped first, so that at most one modifier timer decides about
    // this corpse.
    EventRemoveUnitEvents(ptGame, hUnit, EVENT_MODIFIER_TIMER, 0);
    // The roll of 0 to 99 must be below AI parameter 8: a value of 30 revives in 30 of 100 cases,
    // and 0 never does. The delay is ten times parameter 1 plus one, so 5 means 51 frames.
    if (static_cast<int32_t>(SeedNextRandom(&hUnit->tSeed) % 100) < sAip(ptGame, hUnit, 8))
    {
        sArmTimer(ptGame, hUnit, sAip(ptGame, hUnit, 1) * 10 + 1);
    }
}

// Runs when the revive timer fires. It stops the monster's AI events, checks that the corpse may
// still come back and that its spot is free, then has it use the revive skill and plans its next
// AI step.
void sMonUniqueRevive(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, BOOL)
{
    constexpr int32_t EVENT_AI = 2;
    constexpr uint32_t BLOCKING_MASK = 0x3C01;
    constexpr uint32_t UNITFLAG_REVIVE_CLEAR = 0x20000 | 0x4000000;
    SMONSTERDATA* ptData = sData(hUnit);
    if (ptData == nullptr)
    {
        return;
    }
    EventRemoveUnitEvents(ptGame, hUnit, EVENT_AI, 0);
    if (!SUnitIsDead(hUnit) || StatsTestUdeadStates(hUnit) || (ptData->wFlags & MONFLAG_COUNTED_BOSS) != 0 ||
        StatsGetAlignment(hUnit) == 2)
    {
        return;
    }
    if (CollisionCheckMaskWithPattern(UnitGetRoom(hUnit), UnitGetPosX(hUnit), UnitGetPosY(hUnit), 1,
                                      BLOCKING_MASK) != 0)
    {
        // Something stands on the corpse, so the attempt is put off by the same delay as the first
        // one and made again until the spot is free or an earlier check ends it.
        sArmTimer(ptGame, hUnit, sAip(ptGame, hUnit, 1) * 10 + 1);
        return;
    }
    // AI parameter 1 counts the revivals. Each success adds one and a count of 2 or more refuses,
    // so a count starting at 0 allows two.
    if (AIGetParam(hUnit, 1) < 2 && SkillsIsCorpseWithVelocity(hUnit, 0) && StatsGetAlignment(hUnit) == 0)
    {
        AIDoSkill(ptGame, hUnit, MONMODE_SKILL1, SKILL_DEATH_BLOOM, nullptr, 0, 0);
        hUnit->dwFlags &= ~UNITFLAG_REVIVE_CLEAR;
        AISetParam(hUnit, 1, AIGetParam(hUnit, 1) + 1);
        // Removed a second time because using the skill may have queued an AI event. The one added
        // next, 51 frames ahead, is then the only one of this type left.
        EventRemoveUnitEvents(ptGame, hUnit, EVENT_AI, 0);
        EventAddUnitEvent(ptGame, hUnit, EVENT_AI, static_cast<int32_t>(ptGame->dwFrame) + 51, 0, 0);
    }
}

// The bursts hurt hostile units around the monster.
void sBurst(SGAMEDATA* ptGame, HUNIT hSource, HUNIT hCenter, int32_t nRadius, SDAMAGE* ptDamage,
            uint32_t dwFilter)
{
    // The source and the centre are separate units: most bursts name the missile as the source of
    // the damage but measure the area from the monster's position.
    SUnitDmgIterateArea(ptGame, hSource, UnitGetPosX(hCenter), UnitGetPosY(hCenter), nRadius, ptDamage, 0, 0,
                        nullptr, dwFilter);
}

int32_t sDrawBetween(HUNIT hUnit, int32_t nMin, int32_t nMax)
{
    // The draw comes from the unit's own seed, so each call moves that seed on and changes the
    // unit's later rolls. nMin must not be above nMax.
    return nMin + static_cast<int32_t>(SeedRandomRange(&hUnit->tSeed, nMax - nMin));
}

// Damage is a share of the monster's scaled maximum life, set by the difficulty and drawn between
// 60 and 100 percent of that share. With 1000 life and 50 percent the share is 500 and the draw
// starts at 300. The same amount is dealt as physical and as fire.
void sMonUniqueLifeBurst(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, BOOL)
{
    if (sData(hUnit) == nullptr)
    {
        return;
    }
    HUNIT hMissile = sMissileAtSelf(ptGame, hUnit, MISSILE_CARCASS_BURST, 1);
    if (hMissile == nullptr)
    {
        return;
    }
    SMONSCALEDSTATS tScaled{};
    DataTablesGetScaledMonStats(hUnit->nClass, ptGame->bGameType != 0 || ptGame->dwLadder != 0,
                                ptGame->bDifficulty, sLevelOf(hUnit), MONSCALED_LIFE, &tScaled);
    const SDIFFICULTYLEVEL* ptDifficulty = DataTablesGetDifficultyLevel(ptGame->bDifficulty);
    const int32_t nPercent = ptDifficulty != nullptr ? ptDifficulty->nMonsterCEDamagePercent : 0;
    const int32_t nV = MonsterMulDiv(tScaled.nMaxHP, nPercent, 100);
    const int32_t nLow = MonsterMulDiv(nV, 60, 100);
    // Widened to 64 bits before the multiplication, so that a huge life total is capped at
    // INT32_MAX on the next step instead of overflowing.
    const int64_t llDamage = static_cast<int64_t>(sDrawBetween(hUnit, nLow, nV)) * 16;
    SDAMAGE tDamage{};
    tDamage.nPhysical = static_cast<int32_t>(std::min<int64_t>(llDamage, INT32_MAX));
    tDamage.nFire = tDamage.nPhysical;
    // The radius grows with the difficulty: 4, 5 and 6 for difficulties 0 to 2.
    sBurst(ptGame, hMissile, hUnit, ptGame->bDifficulty + 4, &tDamage, 0x581);
}

void sMonUniqueFixedBurst(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, BOOL)
{
    if (sData(hUnit) == nullptr)
    {
        return;
    }
    HUNIT hMissile = sMissileAtSelf(ptGame, hUnit, MISSILE_CARCASS_BURST, 1);
    if (hMissile != nullptr)
    {
        SDAMAGE tDamage{};
        tDamage.nPhysical = 25600;
        tDamage.nFire = 25600;
        sBurst(ptGame, hMissile, hUnit, 6, &tDamage, 0x583);
    }
}

void sMonUniqueElementBurst(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, BOOL)
{
    const SMONSTERSTATS* ptRow = sRow(hUnit);
    if (ptRow == nullptr)
    {
        return;
    }
    SDAMAGE tDamage{};
    const int64_t llDamage =
        static_cast<int64_t>(sDrawBetween(hUnit, ptRow->nElMinD[0][0], ptRow->nElMaxD[0][0])) * 256;
    tDamage.nFire = static_cast<int32_t>(std::clamp<int64_t>(llDamage, 0, INT32_MAX));
    sBurst(ptGame, hUnit, hUnit, sLevelOf(hUnit) * sAip(ptGame, hUnit, 3), &tDamage, 0);
}

// AI parameter 1 picks the kind of burst: 1 adds fire equal to the physical damage, 2 or more adds
// cold, and anything lower stays physical. Parameter 4 is the radius. If the flash missile cannot
// be created, no damage is dealt.
void sMonUniqueTypedBurst(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, BOOL)
{
    if (sRow(hUnit) == nullptr)
    {
        return;
    }
    const int32_t nKind = sAip(ptGame, hUnit, 1);
    SMONSCALEDSTATS tScaled{};
    DataTablesGetScaledMonStats(hUnit->nClass, ptGame->bGameType != 0 || ptGame->dwLadder != 0,
                                ptGame->bDifficulty, sLevelOf(hUnit), MONSCALED_ATTACK1, &tScaled);
    // The attack damage is scaled by 256: a draw of 15 becomes 3840. The clamp also turns a
    // negative result into 0.
    const int64_t llDamage =
        static_cast<int64_t>(sDrawBetween(hUnit, tScaled.nA1MinD, tScaled.nA1MaxD)) * 256;
    SDAMAGE tDamage{};
    tDamage.dwAttackFlags |= 0x8;
    tDamage.nPhysical = static_cast<int32_t>(std::clamp<int64_t>(llDamage, 0, INT32_MAX));
    int32_t nMissile = MISSILE_BURST_FLASH;
    if (nKind == 1)
    {
        tDamage.nFire = tDamage.nPhysical;
        nMissile = MISSILE_BURST_FLASH_EMBER;
    }
    else if (nKind >= 2)
    {
        tDamage.nCold = tDamage.nPhysical;
        // The parameter does double duty here: 25 selects cold and is also written as the cold
        // length.
        tDamage.nColdLength = nKind;
        nMissile = MISSILE_BURST_FLASH_RIME;
    }
    HUNIT hMissile = sMissileAtSelf(ptGame, hUnit, nMissile, 1);
    if (hMissile != nullptr)
    {
        sBurst(ptGame, hMissile, hUnit, sAip(ptGame, hUnit, 4), &tDamage, 0x581);
    }
}

// Guards against a state id from the skill table that lies outside the loaded state rows, and
// against tables that are not loaded.
bool sValidState(int32_t nState)
{
    return nState >= 0 && sgptDataTables != nullptr && nState < sgptDataTables->nStateStats;
}

// Callback that SkillsCurseArea gets from sMonUniqueCurseOnHit. It applies the skill's state to
// one hostile unit, with lengths and values worked out from the skill row's formulas. Units that
// are not hostile are skipped.
int32_t sMonUniqueApplyCurse(SGAMEDATA* ptGame, HUNIT hCaster, HUNIT hUnit, int32_t nLevel)
{
    const SSKILLSTATS* ptSkill = DataTablesGetSkillStats(SKILL_BRITTLE_SIGN);
    // The first aura stat may be -1 but nothing lower; the value goes into the request as it
    // stands.
    if (ptSkill == nullptr || hUnit == nullptr || !SUnitAreHostile(ptGame, hCaster, hUnit) ||
        ptSkill->nAuraStat[0] < -1 || !sValidState(ptSkill->nAuraTargetState))
    {
        return 0;
    }
    SSKILLSTATEREQUEST tRequest{};
    tRequest.hSource = hCaster;
    tRequest.hTarget = hUnit;
    tRequest.nSkill = SKILL_BRITTLE_SIGN;
    tRequest.nSkillLevel = nLevel;
    tRequest.nDuration = SkillsEvalCalc(hUnit, ptSkill->nAuraLenCalc, SKILL_BRITTLE_SIGN, nLevel);
    tRequest.nStat = ptSkill->nAuraStat[0];
    tRequest.nStatValue = SkillsEvalCalc(hUnit, ptSkill->nAuraStatCalc[0], SKILL_BRITTLE_SIGN, nLevel);
    tRequest.nState = ptSkill->nAuraTargetState;
    SSTATLIST* ptList = SkillsApplyState(&tRequest);
    // The request carries only the first stat, so stats 1 to 5 are added to the list it returned.
    // A negative stat id or a zero value marks an unused slot, and a null list skips the loop
    // altogether.
    for (int32_t i = 1; ptList != nullptr && i < 6; ++i)
    {
        const int32_t nValue = SkillsEvalCalc(hUnit, ptSkill->nAuraStatCalc[i], SKILL_BRITTLE_SIGN, nLevel);
        if (ptSkill->nAuraStat[i] >= 0 && nValue != 0)
        {
            StatsSetListStatChecked(ptList, ptSkill->nAuraStat[i], nValue, 0);
        }
    }
    return 0;
}

void sMonUniqueCurseOnHit(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, BOOL bBoss)
{
    // The low two bits are zero for one roll in four, and that roll does nothing; the other three
    // curse.
    if (!bBoss || sData(hUnit) == nullptr || (SeedNextRandom(&hUnit->tSeed) & 0x3) == 0)
    {
        return;
    }
    // One curse level per five monster levels, starting at 1: level 4 gives 1, level 42 gives 9.
    const int32_t nLevel = std::max(sLevelOf(hUnit) / 5 + 1, 1);
    const SSKILLSTATS* ptSkill = DataTablesGetSkillStats(SKILL_BRITTLE_SIGN);
    if (ptSkill == nullptr)
    {
        return;
    }
    // The clamp keeps a formula that yields 0 or a very large number from making the area empty or
    // huge.
    const int32_t nRadius =
        std::clamp(SkillsEvalCalc(hUnit, ptSkill->nAuraRangeCalc, SKILL_BRITTLE_SIGN, nLevel), 1, 40);
    SkillsCurseArea(ptGame, 3, hUnit, nLevel, nRadius, sMonUniqueApplyCurse);
}

// A hit knocks the first belt item of the player it targets onto the floor.
// The floor spot is found first and the item is copied before the original
// goes, so a knock with nowhere to land, or a failed copy, takes nothing.
void sMonUniqueKnockPotion(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, BOOL bBoss)
{
    if (!bBoss || sData(hUnit) == nullptr || SeedNextRandom(&hUnit->tSeed) % 100 < KNOCK_CHANCE_FLOOR)
    {
        return;
    }
    // The path is tested first because the target is looked up through it; a unit without one has
    // nobody to hit.
    const HUNIT hPlayer = hUnit->hPath != nullptr ? SUnitGetPathTarget(ptGame, hUnit) : nullptr;
    if (hPlayer == nullptr || UnitGetType(hPlayer) != UNIT_PLAYER || hPlayer->ptInventory == nullptr)
    {
        return;
    }
    SINVENTORY* ptInventory = hPlayer->ptInventory;
    int32_t nSlot = 0;
    while (nSlot < BELT_SLOTS && INVENTORYGetBeltItem(ptInventory, nSlot) == nullptr)
    {
        ++nSlot;
    }
    const HUNIT hItem = INVENTORYGetBeltItem(ptInventory, nSlot);
    // A player who holds an item on the cursor is spared, and the item found must really be in
    // belt mode.
    if (hItem == nullptr || UnitGetMode(hItem) != ITEM_MODE_BELT ||
        INVENTORYGetCursorItem(ptInventory) != nullptr)
    {
        return;
    }
    const SCOLLISIONPOINT tPoint{UnitGetPosX(hPlayer), UnitGetPosY(hPlayer)};
    SCOLLISIONPOINT tSpot{};
    const HROOM hRoom = ITEMSFindDropPosition(UnitGetRoom(hPlayer), &tPoint, &tSpot, 1);
    if (hRoom == nullptr)
    {
        return;
    }
    const HUNIT hCopy = ITEMSCopyItem(ptGame, hItem, 0, 1);
    if (hCopy == nullptr)
    {
        return;
    }
    ITEMSSetItemFlag(hCopy, ITEMFLAG_NEWITEM, 1);
    ITEMSDropToFloor(ptGame, hPlayer, hCopy, hRoom, tSpot.nX, tSpot.nY);
    ITEMSDeleteInventoryItem(ptGame, hPlayer, hItem);
    // Comes after the deletion, when the slot is free, so the rest of that belt column can move up
    // into it.
    ITEMSBeltShiftColumn(ptGame, hPlayer, nSlot);
}

void sMonUniqueTimedDeath(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, BOOL)
{
    if (hUnit == nullptr || SUnitIsDead(hUnit))
    {
        return;
    }
    if (StatsGetState(hUnit, STATE_UNINTERRUPTABLE))
    {
        // While the state lasts the death is put off, with a new look every 3 frames.
        sArmTimer(ptGame, hUnit, 3);
        return;
    }
    // A player's summon leaves its owner's pets as it dies.
    if (HUNIT hOwner = AIGetOwner(hUnit); hOwner != nullptr && UnitGetType(hOwner) == UNIT_PLAYER)
    {
        PlayerPetsRemovePet(ptGame, hOwner, UnitGetId(hUnit), 1);
        return;
    }
    sSetMode(ptGame, hUnit, MONMODE_DEATH);
}

// Keeps itself going: each run restarts the AI event and arms the next run 75 frames later. Once
// the unit is dead no new timer is armed and the chain ends.
void sMonUniqueAiRestart(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, BOOL)
{
    if (hUnit != nullptr && !SUnitIsDead(hUnit))
    {
        MonsterRestartAiEvent(ptGame, hUnit);
        sArmTimer(ptGame, hUnit, 75);
    }
}

void sMonUniqueHirelingDamage(SGAMEDATA*, HUNIT hUnit, int32_t, BOOL)
{
    // The bow hireling is left out because its bonus goes onto its missiles instead, in
    // sMonUniqueHirelingMissileDamage.
    if (hUnit == nullptr || hUnit->nClass == MONSTER_BOW_HIRELING)
    {
        return;
    }
    const int32_t nMin = StatsGetUnitStat(hUnit, STAT_MIN_DAMAGE, 0);
    const int32_t nMax = StatsGetUnitStat(hUnit, STAT_MAX_DAMAGE, 0);
    SSTATLIST* ptList = StatsGetListByFlags(hUnit, 1);
    if (nMax > 0 && ptList != nullptr)
    {
        // Adds the two-handed damage less one: a minimum of 10 with a two-handed minimum of 5
        // becomes 14. The sum is read from the unit's total but written into its list, so a second
        // run would add the bonus again.
        const int64_t llMin =
            static_cast<int64_t>(nMin) + StatsGetUnitStat(hUnit, STAT_TWOHAND_MIN_DAMAGE, 0) - 1;
        const int64_t llMax =
            static_cast<int64_t>(nMax) + StatsGetUnitStat(hUnit, STAT_TWOHAND_MAX_DAMAGE, 0) - 1;
        StatsSetListStatChecked(ptList, STAT_MIN_DAMAGE,
                                static_cast<int32_t>(std::clamp<int64_t>(llMin, 0, INT32_MAX)), 0);
        StatsSetListStatChecked(ptList, STAT_MAX_DAMAGE,
                                static_cast<int32_t>(std::clamp<int64_t>(llMax, 0, INT32_MAX)), 0);
    }
}

// The counterpart of sMonUniqueHirelingDamage for missiles whose owner is the bow hireling.
// Missiles without damage of their own get none from here.
void sMonUniqueHirelingMissileDamage(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, BOOL)
{
    if (hUnit == nullptr || hUnit->eType != UNIT_MISSILE)
    {
        return;
    }
    HUNIT hOwner = SUnitGetOwner(ptGame, hUnit);
    const int32_t nMin = StatsGetUnitStat(hUnit, STAT_MIN_DAMAGE, 0);
    const int32_t nMax = StatsGetUnitStat(hUnit, STAT_MAX_DAMAGE, 0);
    if (nMax <= 0 || hOwner == nullptr || hOwner->nClass != MONSTER_BOW_HIRELING)
    {
        return;
    }
    // Missile damage is kept in 256ths, so the owner's whole points are scaled up: a missile
    // minimum of 512 with an owner value of 5 gives 512 + 1280 - 256 = 1536, which is 2 + 5 - 1 =
    // 6 points.
    const int64_t llMin = nMin + 256LL * StatsGetUnitStat(hOwner, STAT_TWOHAND_MIN_DAMAGE, 0) - 256;
    const int64_t llMax = nMax + 256LL * StatsGetUnitStat(hOwner, STAT_TWOHAND_MAX_DAMAGE, 0) - 256;
    StatsSetUnitStat(hUnit, STAT_MIN_DAMAGE, static_cast<int32_t>(std::clamp<int64_t>(llMin, 0, INT32_MAX)),
                     0);
    StatsSetUnitStat(hUnit, STAT_MAX_DAMAGE, static_cast<int32_t>(std::clamp<int64_t>(llMax, 0, INT32_MAX)),
                     0);
}

struct SELEMENTSTATS
{
    int32_t nMin;
    int32_t nMax;
    int32_t nLength; // 0 for none
};

// Each entry holds stat ids, not amounts: minimum, maximum and, where the element has one, length.
// sRollElement picks an entry by the array's size, so adding one changes the odds of all the
// others.
constexpr std::array<SELEMENTSTATS, 5> sgcRolledElements = {{
    {48, 49, 0},
    {50, 51, 0},
    {52, 53, 0},
    {54, 55, 56},
    {57, 58, 59},
}};

bool sMissileHasFlag(HUNIT hMissile, uint32_t dwFlag)
{
    const SMISSILESTATS* ptRow = DataTablesGetMissileStats(hMissile->nClass);
    return ptRow != nullptr && (ptRow->dwFlags & dwFlag) != 0;
}

// Gives a unit one random element, with damage taken from its level. The minimum and maximum are
// replaced, while the length is added to what is there. Two rolls that pick different elements
// leave both on the unit.
void sRollElement(SGAMEDATA* ptGame, HUNIT hUnit)
{
    // Drawn before the missile check, so the seed moves on even for a missile that turns out to be
    // barred from modifiers.
    const SELEMENTSTATS& tElement =
        sgcRolledElements[SeedNextRandom(&hUnit->tSeed) % sgcRolledElements.size()];
    if (hUnit->eType == UNIT_MISSILE && sMissileHasFlag(hUnit, MISSILEFLAG_NOUNIQUEMOD))
    {
        return;
    }
    const int64_t llD = MonUniqueGetLevelDamage(ptGame, hUnit);
    // The constants are percentages of the level damage: 50 damage with a constant of 40 gives 20.
    // The product is 64 bits wide and narrowed only after the division.
    const int32_t nMin = static_cast<int32_t>(llD * MonUniqueGetConstant(28) / 100);
    const int32_t nMax = static_cast<int32_t>(llD * MonUniqueGetConstant(31) / 100);
    if (hUnit->eType == UNIT_MONSTER)
    {
        SSTATLIST* ptList = StatsGetListByFlags(hUnit, 1);
        if (ptList != nullptr)
        {
            StatsSetListStatChecked(ptList, tElement.nMin, nMin, 0);
            StatsSetListStatChecked(ptList, tElement.nMax, nMax, 0);
        }
    }
    else
    {
        StatsSetUnitStat(hUnit, tElement.nMin, nMin, 0);
        StatsSetUnitStat(hUnit, tElement.nMax, nMax, 0);
    }
    if (tElement.nLength != 0)
    {
        // Each roll of an element with a length adds another 40, so repeated rolls on the same
        // unit last longer.
        StatsSetUnitStat(hUnit, tElement.nLength, StatsGetUnitStat(hUnit, tElement.nLength, 0) + 40, 0);
    }
}

void sMonUniqueRollElement(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, BOOL bBoss)
{
    if (bBoss && hUnit != nullptr)
    {
        sRollElement(ptGame, hUnit);
    }
}

void sMonUniqueRollMissileElement(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, BOOL bBoss)
{
    if (bBoss && hUnit != nullptr && hUnit->eType == UNIT_MISSILE)
    {
        sRollElement(ptGame, hUnit);
    }
}

int32_t sSign(int32_t n)
{
    return (n > 0) - (n < 0);
}

// Adds two side shots to a missile by aiming one step to either side of the target. They copy the
// class, skill and level of the first missile and start from the same owner.
void sMonUniqueMultiShot(SGAMEDATA* ptGame, HUNIT hMissile, int32_t, BOOL bBoss)
{
    if (!bBoss || hMissile == nullptr || hMissile->eType != UNIT_MISSILE ||
        sMissileHasFlag(hMissile, MISSILEFLAG_NOMULTISHOT))
    {
        return;
    }
    HUNIT hOwner = SUnitGetOwner(ptGame, hMissile);
    SMONSTERDATA* ptOwnerData = sData(hOwner);
    if (hOwner == nullptr || (ptOwnerData != nullptr && (ptOwnerData->wFlags & MONFLAG_MULTISHOT) != 0))
    {
        return;
    }
    int32_t nTargetX = 0;
    int32_t nTargetY = 0;
    // The owner's current target is preferred; the point the missile itself is flying to serves
    // only when the owner has none.
    if (HUNIT hTarget = SUnitGetPathTarget(ptGame, hOwner); hTarget != nullptr)
    {
        nTargetX = UnitGetPosX(hTarget);
        nTargetY = UnitGetPosY(hTarget);
    }
    else if (hMissile->hPath != nullptr)
    {
        nTargetX = PathGetTargetX(hMissile->hPath);
        nTargetY = PathGetTargetY(hMissile->hPath);
    }
    // Only the direction is kept, as -1, 0 or 1 per axis, and the aim points are shifted at right
    // angles to it. For an owner at (10,10) and a target at (20,10) the signs are -1 and 0, so the
    // two shots aim at (20,9) and (20,11).
    int32_t nSx = sSign(UnitGetPosX(hOwner) - nTargetX);
    int32_t nSy = sSign(UnitGetPosY(hOwner) - nTargetY);
    // For these missile classes the shift is dropped, so both extra shots aim at the very same
    // point as the target.
    if (hMissile->nClass >= MISSILE_RESERVED63 && hMissile->nClass <= MISSILE_RESERVED66)
    {
        nSx = 0;
        nSy = 0;
    }
    const int32_t nClass = hMissile->nClass;
    const int32_t nSkill = MissileGetSkill(hMissile);
    const int32_t nLevel = MissileGetLevel(hMissile);
    // The flag keeps the side shots, which raise this event themselves, from
    // multiplying again.
    if (ptOwnerData != nullptr)
    {
        ptOwnerData->wFlags |= MONFLAG_MULTISHOT;
    }
    SkillsCreateMissile(ptGame, nClass, hOwner, nSkill, nLevel, 0, 0, nTargetX - nSy, nTargetY + nSx, 0);
    SkillsCreateMissile(ptGame, nClass, hOwner, nSkill, nLevel, 0, 0, nTargetX + nSy, nTargetY - nSx, 0);
    if (ptOwnerData != nullptr)
    {
        ptOwnerData->wFlags &= ~MONFLAG_MULTISHOT;
    }
}

void sInitCrossMissile(HUNIT hMissile, void* pArgument)
{
    // The pointer carries a small number, not an address. sFireCross packs it the same way, so
    // both casts must change together.
    SkillsInitMissilePath(hMissile, static_cast<int32_t>(reinterpret_cast<intptr_t>(pArgument)));
}

// Eight missiles: two along each of the four straight directions.
void sFireCross(SGAMEDATA* ptGame, HUNIT hMonster, int32_t nMissile, int32_t nLevel)
{
    // Unit steps on the map. The aim point is just one step from the monster, so it sets a
    // direction rather than a range.
    constexpr std::array<std::array<int32_t, 2>, 4> tDirections = {{{0, -1}, {1, 0}, {0, 1}, {-1, 0}}};
    SMISSILEPARAM tParam{};
    tParam.dwFlags = MISSILEPARAM_STARTPOS | MISSILEPARAM_TARGETPOS;
    tParam.hOwner = hMonster;
    tParam.nX = UnitGetPosX(hMonster);
    tParam.nY = UnitGetPosY(hMonster);
    tParam.nMissile = nMissile;
    tParam.nSkillLevel = nLevel;
    tParam.pfnInit = sInitCrossMissile;
    for (const auto& tDirection : tDirections)
    {
        tParam.nTargetX = tParam.nX + tDirection[0];
        tParam.nTargetY = tParam.nY + tDirection[1];
        for (intptr_t nArgument = 0; nArgument < 2; ++nArgument)
        {
            // The two missiles of a direction differ only in this argument, 0 or 1, which
            // sInitCrossMissile passes on when the path is set up.
            tParam.pInitArg = reinterpret_cast<void*>(nArgument);
            MissileCreate(ptGame, &tParam);
        }
    }
}

void sMonUniqueCross195(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, BOOL bBoss)
{
    SMONSTERDATA* ptData = sData(hUnit);
    if (!bBoss || ptData == nullptr)
    {
        return;
    }
    // Wrap-safe: the distance between the frames either way round.
    const uint32_t dwSince = ptGame->dwFrame - ptData->dwTimerValue;
    // With the current frame at 100 and a stored frame of 104, the subtraction wraps to a huge
    // number, but its negation is 4, which still counts as within the cooldown.
    if (std::min(dwSince, 0u - dwSince) < CROSS_COOLDOWN_FRAMES)
    {
        ptData->wFlags &= ~MONFLAG_CROSS_FIRED;
        return;
    }
    // The frame is stored only when a cross is really fired. Calls refused by the cooldown do not
    // extend it.
    ptData->dwTimerValue = ptGame->dwFrame;
    ptData->wFlags |= MONFLAG_CROSS_FIRED;
    sFireCross(ptGame, hUnit, MISSILE_CROSS_SPARK, std::max(StatsGetUnitStat(hUnit, STAT_LEVEL, 0) / 2, 1));
}

void sMonUniqueCross195OnGetHit(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nModifier, BOOL bBoss)
{
    if (hUnit != nullptr && UnitGetMode(hUnit) != MONMODE_GETHIT)
    {
        sMonUniqueCross195(ptGame, hUnit, nModifier, bBoss);
    }
}

void sMonUniqueCross225(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, BOOL)
{
    if (sData(hUnit) != nullptr)
    {
        // The full level is used here and in sMonUniqueCross321, with no halving and no cooldown,
        // unlike sMonUniqueCross195.
        sFireCross(ptGame, hUnit, MISSILE_CROSS_FROST, StatsGetUnitStat(hUnit, STAT_LEVEL, 0));
    }
}

void sMonUniqueCross321(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, BOOL)
{
    if (sData(hUnit) != nullptr)
    {
        sFireCross(ptGame, hUnit, MISSILE_CROSS_EMBER, StatsGetUnitStat(hUnit, STAT_LEVEL, 0));
    }
}

using EVENTROW = std::array<PFNMONUNIQUEEVENT, NUM_MONUNIQUE_EVENTS>;

// Rows not listed are empty.
constexpr std::array<EVENTROW, NUM_MONUNIQUE_ROWS> sgMonUniqueEventTable = []
{
    // Handlers are placed by position, so the order within a row must match the event numbers. In
    // many rows the second slot arms a timer and the third holds the effect to run for it;
    // changing one without the other breaks the pair. The handlers in the last slot accept only
    // missiles.
    std::array<EVENTROW, NUM_MONUNIQUE_ROWS> t{};
    t[MONUMOD_CURSEONHIT] = {nullptr, nullptr, nullptr, sMonUniqueCurseOnHit, nullptr, nullptr};
    t[MONUMOD_FIREBLAST] = {nullptr, sMonUniqueBossDeathTimer, sMonUniqueLifeBurst, nullptr, nullptr,
                            nullptr};
    t[MONUMOD_DEATHMISSILE] = {nullptr, sMonUniqueDeathTimer, sMonUniqueDeathMissile, nullptr, nullptr,
                               nullptr};
    t[MONUMOD_AREALEVEL] = {sMonUniqueAreaLevel, nullptr, nullptr, nullptr, nullptr, nullptr};
    t[MONUMOD_OWNERBOUND] = {nullptr, sMonUniqueGroupDeath, nullptr, nullptr, nullptr, nullptr};
    t[MONUMOD_SPARKCROSS] = {nullptr, sMonUniqueGetHitTimer,      sMonUniqueCross195,
                             nullptr, sMonUniqueCross195OnGetHit, nullptr};
    t[MONUMOD_RIMERING] = {nullptr, sMonUniqueDeathTimer, sMonUniqueMissileRing, nullptr, nullptr, nullptr};
    t[MONUMOD_HIRELING] = {sMonUniqueHirelingDamage,       nullptr, nullptr, nullptr, nullptr,
                           sMonUniqueHirelingMissileDamage};
    t[MONUMOD_FROSTCROSS] = {nullptr, sMonUniqueHitOrDeathTimer, sMonUniqueCross225, nullptr, nullptr,
                             nullptr};
    t[MONUMOD_TIMEDDEATH] = {nullptr, nullptr, sMonUniqueTimedDeath, nullptr, nullptr, nullptr};
    t[MONUMOD_BOSSMARK] = {nullptr, sMonUniqueClassDeathEffect, nullptr, nullptr, nullptr, nullptr};
    t[MONUMOD_VENOMCROSS] = {sMonUniqueCross321, nullptr, nullptr, nullptr, nullptr, nullptr};
    t[MONUMOD_KNOCKFLASK] = {nullptr, nullptr, nullptr, sMonUniqueKnockPotion, nullptr, nullptr};
    t[MONUMOD_SHIFTINGELEMENT] = {sMonUniqueRollElement,       nullptr, nullptr, nullptr, nullptr,
                                  sMonUniqueRollMissileElement};
    t[MONUMOD_VOLLEYSHOT] = {nullptr, nullptr, nullptr, nullptr, nullptr, sMonUniqueMultiShot};
    t[MONUMOD_FIXEDBURST] = {nullptr, sMonUniqueDeathTimer, sMonUniqueFixedBurst, nullptr, nullptr, nullptr};
    t[MONUMOD_ELEMENTBURST] = {nullptr, sMonUniqueDeathTimer, sMonUniqueElementBurst, nullptr, nullptr,
                               nullptr};
    t[MONUMOD_TYPEDBURST] = {nullptr, sMonUniqueGetHitKill, sMonUniqueTypedBurst, nullptr, nullptr, nullptr};
    t[MONUMOD_REVIVING] = {nullptr, sMonUniqueArmRevive, sMonUniqueRevive, nullptr, nullptr, nullptr};
    t[MONUMOD_DEATHSTATE] = {nullptr, sMonUniqueDeathState, nullptr, nullptr, nullptr, nullptr};
    t[MONUMOD_DEATHSPAWN] = {nullptr, sMonUniqueDeathSpawn, nullptr, nullptr, nullptr, nullptr};
    t[MONUMOD_AIRESTART] = {nullptr, nullptr, sMonUniqueAiRestart, nullptr, nullptr, nullptr};
    t[MONUMOD_OWNERRING] = {nullptr, sMonUniqueDeathTimer, sMonUniqueOwnerSkillRing, nullptr, nullptr,
                            nullptr};
    return t;
}();

} // namespace

// Returns null both for numbers out of range and for an empty slot, so a caller has to test the
// result before calling it and cannot tell the two cases apart.
PFNMONUNIQUEEVENT MonUniqueGetEventHandler(int32_t nModifier, int32_t nEvent)
{
    if (nModifier < 0 || nModifier >= NUM_MONUNIQUE_ROWS || nEvent < 0 || nEvent >= NUM_MONUNIQUE_EVENTS)
    {
        return nullptr;
    }
    return sgMonUniqueEventTable[nModifier][nEvent];
}
