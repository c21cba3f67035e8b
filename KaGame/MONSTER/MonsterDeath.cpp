// A monster's death: the death sequence, its treasure drop, its death
// effects, and the life regeneration event that may also kill it.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/Chat/Chat.h"
#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/MonLevels.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/SuperUniques.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/QuestRecord/QuestRecord.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/Targets.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/MISSILES/MissileServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "KaGame/UNIT/SUnitEvent.h"
#include "KaGame/UNIT/SUnitMsg.h"

namespace
{

// Collision bits at the monster's position that suppress the drop in MonsterDeathDropCheck.
constexpr uint32_t sgcNoDropMask = 0x801;
// MonModeRegenEvent books this event for the next frame and removes it when there is nothing left
// to regenerate.
constexpr int32_t sgcEventRegen = 3;
constexpr int32_t sgcEventAi = 2;
// Fired on the dead monster with its killer as the other unit; sgcUnitEventKilled is fired the
// other way round.
constexpr int32_t sgcUnitEventDied = 10;
constexpr int32_t sgcUnitEventKilled = 9;
constexpr int32_t sgcUnitEventCorpse = 13;
constexpr uint32_t sgcOverheadChanged = 0x100;
constexpr uint32_t sgcDeathClearedFlags = 0x4 | 0x8 | 0x8000;
constexpr uint32_t sgcHideFlag = 0x2;
// Either of these flags in the quest's record is enough to rule out the quest drop.
constexpr int32_t sgcQuestDoneFlags[] = {15, 1};

// Turns a unit of another type into null, so it can be wrapped around a unit before sRow.
HUNIT sMonster(HUNIT hUnit)
{
    return hUnit != nullptr && hUnit->eType == UNIT_MONSTER ? hUnit : nullptr;
}

// Looks the row up by class number without testing the unit type. A unit that may not be a monster
// must go through sMonster first, or its class number would pick an unrelated row.
const SMONSTERSTATS* sRow(HUNIT hUnit)
{
    return hUnit != nullptr ? DataTablesGetMonStats(hUnit->nClass) : nullptr;
}

// The treasure class of the monster's kind for the difficulty.
int32_t sTreasureClass(HUNIT hMonster, const SMONSTERSTATS* ptRow, int32_t nDifficulty)
{
    // The order sets the priority: a super unique is tested before the champion and boss flags. In
    // the class table, column 0 is the ordinary drop, 1 the champion, 2 the boss and 3 the quest
    // drop.
    if (MonsterTestFlags(hMonster, MONFLAG_SUPERUNIQUE))
    {
        const SSUPERUNIQUESTATS* ptSuper = DataTablesGetSuperUnique(MonsterGetSuperUniqueId(hMonster));
        // A super unique without a row of its own falls back to the boss column.
        return ptSuper != nullptr ? ptSuper->nTC[nDifficulty] : ptRow->nTreasureClass[nDifficulty][2];
    }
    if (MonsterTestFlags(hMonster, MONFLAG_CHAMPION))
    {
        return ptRow->nTreasureClass[nDifficulty][1];
    }
    if (MonsterTestFlags(hMonster, MONFLAG_COUNTED_BOSS))
    {
        return ptRow->nTreasureClass[nDifficulty][2];
    }
    return ptRow->nTreasureClass[nDifficulty][0];
}

// The player the quest drop is for, or NULL.
HUNIT sQuestKiller(SGAMEDATA* ptGame, HUNIT hKiller)
{
    // A player passes straight through. Any other killer is traced to its owner, and then, if its
    // states call for it, to the owner of its 0x800 stat list.
    if (hKiller != nullptr && hKiller->eType != UNIT_PLAYER)
    {
        HUNIT hOwner = AIGetOwner(hKiller);
        // A killer without an owner stays the candidate, since the state list below may still lead
        // to a player.
        hKiller = hOwner != nullptr ? hOwner : hKiller;
        if (StatsTestExpStates(hKiller))
        {
            SSTATLIST* ptList = StatsGetListByFlags(hKiller, 0x800);
            if (ptList != nullptr)
            {
                hKiller = SUnitFindUnit(ptGame, StatsGetListOwnerType(ptList), StatsGetListOwnerId(ptList));
            }
        }
    }
    // Whatever the trace ended at, only a player is returned; an owner that is another monster
    // gives null.
    return hKiller != nullptr && hKiller->eType == UNIT_PLAYER ? hKiller : nullptr;
}

// The drop is wanted while the player's record for this difficulty has neither a done flag nor the
// checkpoint flag of the row. A player without a record gets the ordinary drop.
bool sQuestDropWanted(HUNIT hPlayer, const SMONSTERSTATS* ptRow, int32_t nDifficulty)
{
    SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
    SQUESTRECORD* ptRecord = ptInfo != nullptr ? ptInfo->ptQuestRecord[nDifficulty] : nullptr;
    if (ptRecord == nullptr)
    {
        return false;
    }
    for (const int32_t nFlag : sgcQuestDoneFlags)
    {
        if (QuestRecordGetFlag(ptRecord, ptRow->nTCQuestId, nFlag))
        {
            return false;
        }
    }
    return !QuestRecordGetFlag(ptRecord, ptRow->nTCQuestId, ptRow->nTCQuestCP);
}

// Finds the unit behind a state from the owner type and id stored in the state's stat list.
// MonModeRegenEvent uses it to credit a death by poison or bleeding.
HUNIT sStateOwner(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nState)
{
    SSTATLIST* ptList = StatsGetListByState(hUnit, nState);
    return ptList != nullptr
               ? SUnitFindUnit(ptGame, StatsGetListOwnerType(ptList), StatsGetListOwnerId(ptList))
               : nullptr;
}

// The exploding class: its death missile hurts the hostile units around it.
void sDeathExplosion(SGAMEDATA* ptGame, HUNIT hUnit)
{
    SMISSILEPARAM tParam{};
    tParam.hOwner = hUnit;
    tParam.hSource = hUnit;
    tParam.nMissile = MISSILE_CARCASS_BURST;
    tParam.nX = UnitGetPosX(hUnit);
    tParam.nY = UnitGetPosY(hUnit);
    // The missile is aimed at its own starting point, so the burst stays where the monster died.
    tParam.nTargetX = tParam.nX;
    tParam.nTargetY = tParam.nY;
    tParam.nSkillLevel = 1;
    HUNIT hMissile = MissileCreate(ptGame, &tParam);
    const SDIFFICULTYLEVEL* ptLevel = DataTablesGetDifficultyLevel(ptGame->bDifficulty);
    // The missile has been created by now, so a missing difficulty row leaves it in place without
    // this area damage.
    if (hMissile == nullptr || ptLevel == nullptr)
    {
        return;
    }
    // The class's life at the unit's level in whole points (not the unit's
    // own life, which is in 256ths and carries its bonuses).
    SMONSCALEDSTATS tScaled{};
    DataTablesGetScaledMonStats(hUnit->nClass, ptGame->dwLadder != 0, ptGame->bDifficulty,
                                StatsGetUnitStat(hUnit, STAT_LEVEL, 0), MONSCALED_LIFE, &tScaled);
    const int64_t llDamage =
        std::max<int64_t>(static_cast<int64_t>(tScaled.nMaxHP) * ptLevel->nMonsterCEDamagePercent / 100, 0);
    // The roll starts at 60 percent of the damage and spans the rest: a life of 200 at 50 percent
    // gives 100, so the roll runs from 60 to 99.
    const int64_t llLow = llDamage * 60 / 100;
    const auto nSpan = static_cast<int32_t>(std::min<int64_t>(llDamage - llLow, INT32_MAX));
    const int64_t llRoll = llLow + SeedRandomRange(&hUnit->tSeed, nSpan);
    SDAMAGE tDamage{};
    // With 256 to a point, the factor 128 deals half of the roll: 80 becomes 10240, which is 40
    // points. The product is capped to fit the field.
    tDamage.nPhysical = static_cast<int32_t>(std::min<int64_t>(llRoll * 128, INT32_MAX));
    SUnitDmgIterateArea(ptGame, hMissile, tParam.nX, tParam.nY, 5, &tDamage, 0, 0, nullptr, 0x581);
}

} // namespace

// Detaches the monster from the things that treat it as alive: its overhead message, leadership,
// target lists, states and events. It leaves the mode alone; MonModeStartDeath sets that
// beforehand.
void MonsterDeathCommon(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nDirection)
{
    if (sMonster(hUnit) == nullptr)
    {
        return;
    }
    if (hUnit->ptOverheadMsg != nullptr)
    {
        // The pointer is set to null in the same step as the message is freed, so the unit does
        // not keep a dangling pointer.
        ChatFreeMessage(hUnit->hPool, std::exchange(hUnit->ptOverheadMsg, nullptr));
        UnitMarkChanged(hUnit);
        hUnit->dwFlags |= sgcOverheadChanged;
    }
    AIPassLeadership(hUnit);
    TargetsRemoveUnit(ptGame, hUnit);
    hUnit->dwFlags &= ~sgcDeathClearedFlags;
    StatsFreeAttachedLists(hUnit);
    // Whether the monster counts as a boss is passed along, as it affects which states are
    // cleared.
    StatsClearStatesOnDeath(hUnit, MonsterIsBoss(sRow(hUnit), hUnit) != 0);
    // Asked after the states have been cleared, so the flag goes by what is left of them.
    if (StatsTestHideStates(hUnit))
    {
        hUnit->dwFlags &= ~sgcHideFlag;
    }
    const SMONSTERSTATS2* ptRow2 = MonsterGetStats2Row(hUnit->nClass);
    // A missing row counts as one without the flag, so the corpse collision is then set too.
    if (ptRow2 == nullptr || !DataTablesMonStats2HasFlag(*ptRow2, MONSTATS2FLAG_DEADCOL))
    {
        PathSetCorpseCollision(hUnit, 1);
    }
    PathSetDirection(hUnit->hPath, nDirection);
    MonsterCancelEvents(ptGame, hUnit);
}

// Sets the mode, runs the common clean-up, drops the treasure, reports the death to the regions
// and the room, and ends with the death effect of the class. ptParam and its monster must not be
// null, as they are used untested.
int32_t MonModeStartDeath(SGAMEDATA* ptGame, SMONSTERMODEPARAM* ptParam)
{
    HUNIT hUnit = ptParam->hMonster;
    SUnitSetMode(ptGame, hUnit, MONMODE_DEATH);
    MonsterDeathCommon(ptGame, hUnit, ptParam->bDirection);
    // Passes 0 as the flag, while MonsterDropItemsOnKill passes 1. The killer travels in ptParam
    // as its target.
    MonsterDeathDropCheck(ptGame, ptParam, 0);
    MonRegionOnDeath(ptGame->ptMonsterRegions, hUnit);
    HROOM hRoom = UnitGetRoom(hUnit);
    if (hRoom != nullptr)
    {
        // Records the unit id in the room, not a pointer to the unit.
        DungeonPushRoomCorpseId(hRoom, hUnit->dwUnitId);
    }
    const SMONSTERSTATS* ptRow = sRow(hUnit);
    if (ptRow != nullptr && DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_DEATHDMG))
    {
        // The base id is compared, not the class itself. Two base classes have effects of their
        // own, and the others with this flag hurt the players close by.
        const int32_t nBase = MonsterGetBaseId(hUnit);
        if (nBase == MONSTER_BOG_BLOATER)
        {
            sDeathExplosion(ptGame, hUnit);
        }
        else if (nBase == MONSTER_DUNE_STRIDER)
        {
            MonsterDeathOwnerCast(ptGame, hUnit);
        }
        else
        {
            MonsterDeathDamage(ptGame, hUnit);
        }
    }
    return 1;
}

// Hits living players within distance 2 who have no obstacle between them and the monster. Only
// the unit list of the monster's own room is walked, so a player just across a room border is not
// reached.
void MonsterDeathDamage(SGAMEDATA* ptGame, HUNIT hMonster)
{
    HROOM hRoom = UnitGetRoom(hMonster);
    for (HUNIT hPlayer = hRoom != nullptr ? hRoom->ptUnitFirst : nullptr; hPlayer != nullptr;
         hPlayer = hPlayer->ptRoomNext)
    {
        if (hPlayer->eType != UNIT_PLAYER || hPlayer->nMode == PMODE_DEAD ||
            UnitGetDistanceToUnit(hPlayer, hMonster) > 2 ||
            UnitTestLineBetweenWithoutUnits(hPlayer, hMonster, 0x3C01) != 0)
        {
            continue;
        }
        SDAMAGE tDamage{};
        // Bit 0x4 is left out for a player in the uninterruptable state.
        tDamage.dwAttackFlags = 0x1 | (StatsGetState(hPlayer, STATE_UNINTERRUPTABLE) ? 0 : 0x4);
        // One 32nd of the player's current life, not of the maximum: 3200 gives 100.
        tDamage.nPhysical = StatsGetUnitStat(hPlayer, STAT_LIFE, 0) >> 5;
        // The three calls work on the same record, so resistances must be applied before the hit
        // is resolved and the damage is dealt.
        SUnitDmgApplyResistances(ptGame, hMonster, hPlayer, &tDamage);
        SUnitDmgResolveHit(ptGame, hMonster, hPlayer, 0, &tDamage);
        SUnitDmgApplyDamage(ptGame, hMonster, hPlayer, &tDamage);
    }
}

// The dying monster makes its owner cast the owner's first skill at a free spot near itself, or
// else the owner dies. An owner that is missing or is not a monster is left alone.
void MonsterDeathOwnerCast(SGAMEDATA* ptGame, HUNIT hMonster)
{
    HUNIT hOwner = SUnitGetOwner(ptGame, hMonster);
    const SMONSTERSTATS* ptOwnerRow = sRow(sMonster(hOwner));
    if (ptOwnerRow == nullptr)
    {
        return;
    }
    SCOLLISIONPOINT tPoint{UnitGetPosX(hOwner), UnitGetPosY(hOwner)};
    const HROOM hFree =
        CollisionGetFreeCoordinate(UnitGetRoom(hOwner), &tPoint, UnitGetSizeX(hOwner), 0x3C01, 0);
    // The conditions run in order, so the cast is tried only when the dying monster has no
    // alignment state and a spot was found. If any of them fails, the owner is killed below.
    if (StatsGetListByState(hMonster, STATE_ALIGNMENT) == nullptr && hFree != nullptr &&
        AIDoSkill(ptGame, hOwner, ptOwnerRow->nSkillMode[0], ptOwnerRow->nSkill[0], nullptr, tPoint.nX,
                  tPoint.nY))
    {
        // Once the cast has begun, the AI events already booked for the owner are removed.
        EventRemoveUnitEvents(ptGame, hOwner, sgcEventAi, 0);
        return;
    }
    SUnitDmgKillUnit(ptGame, hOwner, nullptr, 1);
}

int32_t MonModeEndDeath(SGAMEDATA* ptGame, HUNIT hUnit)
{
    SUnitSetMode(ptGame, hUnit, MONMODE_DEAD);
    // Fired before a possible change of class, so its handlers still see the class that died.
    SUnitEventFire(ptGame, sgcUnitEventCorpse, hUnit, nullptr, nullptr);
    const SMONSTERSTATS* ptRow = sRow(hUnit);
    if (ptRow == nullptr)
    {
        return 1;
    }
    // With the value 1 the corpse becomes the class of its first minion, provided that class has a
    // row. If it has none, nothing more happens.
    if (ptRow->nSplEndDeath == 1 && DataTablesGetMonStats(ptRow->nMinion[0]) != nullptr)
    {
        // The AI is restarted only if the change succeeded; otherwise the monster stays dead.
        if (MonsterChangeClass(ptGame, hUnit, ptRow->nMinion[0], MONMODE_NEUTRAL))
        {
            MonsterRestartAiEvent(ptGame, hUnit);
        }
    }
    else if (ptRow->nSplEndDeath == 2)
    {
        HUNIT hOwner = SUnitGetOwner(ptGame, hUnit);
        if (hOwner != nullptr)
        {
            SUnitDmgKillUnit(ptGame, hOwner, nullptr, 1);
        }
    }
    return 1;
}

// Decides whether a death may drop anything and leaves the choice of treasure to MonsterDropItems.
// The unit flag, the bone wall class and a blocked position each stop the drop.
void MonsterDeathDropCheck(SGAMEDATA* ptGame, SMONSTERMODEPARAM* ptParam, BOOL bFlag)
{
    HUNIT hUnit = ptParam != nullptr ? ptParam->hMonster : nullptr;
    if (hUnit == nullptr)
    {
        PaluWriteLog("Monster death drop without a unit: nothing dropped.");
        return;
    }
    if ((hUnit->dwFlags & UNIT_MASK_SPAWNNOITEM) != 0)
    {
        return;
    }
    if (hUnit->nClass == MONSTER_RESERVED344)
    {
        // A bone wall must never drop; log it and drop nothing rather than
        // end the process.
        PaluWriteLog("A bone wall died and didn't have the UNIT_MASK_SPAWNNOITEM bit set!");
        return;
    }
    HROOM hRoom = UnitGetRoom(hUnit);
    // Without a room this test is skipped, and MonsterDropItems then logs the missing room and
    // drops nothing.
    if (hRoom != nullptr &&
        CollisionCheckMask(hRoom, UnitGetPosX(hUnit), UnitGetPosY(hUnit), sgcNoDropMask) != 0)
    {
        return;
    }
    MonsterDropItems(ptGame, hUnit, bFlag, ptParam);
}

// Picks the treasure class from the kind of monster and the difficulty, lets a quest drop replace
// it, and hands the result to the item code. It does not make the tests of MonsterDeathDropCheck.
void MonsterDropItems(SGAMEDATA* ptGame, HUNIT hMonster, BOOL bFlag, SMONSTERMODEPARAM* ptParam)
{
    const SMONSTERSTATS* ptRow = sRow(sMonster(hMonster));
    HROOM hRoom = hMonster != nullptr ? UnitGetRoom(hMonster) : nullptr;
    if (hMonster == nullptr || hRoom == nullptr || ptRow == nullptr)
    {
        // Names the first thing that is missing, in the order unit, room, row. A unit that is not
        // a monster is reported as lacking its row.
        PaluWriteLog("Monster drop without %s (class %d): nothing dropped.",
                     hMonster == nullptr ? "hUnit"
                     : hRoom == nullptr  ? "hRoom"
                                         : "ptMonsterStats",
                     hMonster != nullptr ? hMonster->nClass : -1);
        return;
    }
    const int32_t nLevel = ITEMSGetDropLevel(hMonster, DungeonGetRoomLevelId(hRoom));
    // A difficulty beyond the table becomes 0, because it indexes the treasure columns.
    const int32_t nDifficulty = ptGame->bDifficulty < NUM_DIFFICULTIES ? ptGame->bDifficulty : 0;
    int32_t nTreasureClass = sTreasureClass(hMonster, ptRow, nDifficulty);
    HUNIT hKiller = ptParam != nullptr ? ptParam->hTarget : nullptr;
    // Needs a quest in the row, a quest column for this difficulty and a known killer. The quest
    // class takes the place of the ordinary one and is not dropped in addition.
    if (ptRow->nTCQuestId != 0 && ptRow->nTreasureClass[nDifficulty][3] != 0 && hKiller != nullptr)
    {
        HUNIT hPlayer = sQuestKiller(ptGame, hKiller);
        if (hPlayer != nullptr && sQuestDropWanted(hPlayer, ptRow, nDifficulty))
        {
            nTreasureClass = ptRow->nTreasureClass[nDifficulty][3];
        }
        // The player found gets the credit even when the quest drop is not wanted. If none was
        // found, the original killer is kept.
        hKiller = hPlayer != nullptr ? hPlayer : hKiller;
    }
    ITEMSDropMonsterTreasure(ptGame, hMonster, hKiller, nTreasureClass, 0, nLevel, bFlag, nullptr, nullptr,
                             0);
}

// Wraps the two units in a mode parameter so that the drop can run outside the death sequence. The
// tests of MonsterDeathDropCheck are bypassed.
void MonsterDropItemsOnKill(SGAMEDATA* ptGame, HUNIT hMonster, HUNIT hKiller)
{
    SMONSTERMODEPARAM tParam{};
    tParam.hMonster = hMonster;
    tParam.hTarget = hKiller;
    MonsterDropItems(ptGame, hMonster, 1, &tParam);
}

// Applies one frame of life regeneration, which may be negative, books itself for the next frame
// and kills the monster when its life reaches 0. Damage over time from poison or bleeding can end
// here.
void MonModeRegenEvent(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, int32_t)
{
    int32_t nRegen = StatsGetUnitStat(hUnit, STAT_LIFE_REGEN_PER_FRAME, 0);
    // Takes the monster's own regeneration out and keeps what was added to it: a total of 12 with
    // a base of 5 leaves 7.
    if (StatsTestLifeStates(hUnit))
    {
        nRegen -= StatsGetUnitBaseStat(hUnit, STAT_LIFE_REGEN_PER_FRAME, 0);
    }
    // Festering stops healing but not loss. Returning before the event is booked means that this
    // call does not continue the chain.
    if (StatsGetState(hUnit, STATE_FESTERING) && nRegen >= 0)
    {
        return;
    }
    // Booked before the early exits below, so those that should end the chain must remove it
    // again, as the zero case does next.
    EventAddUnitEvent(ptGame, hUnit, sgcEventRegen, static_cast<int32_t>(ptGame->dwFrame) + 1, 0, 0);
    if (nRegen == 0)
    {
        EventRemoveUnitEvents(ptGame, hUnit, sgcEventRegen, 0);
        return;
    }
    // In 64 bits: a step at a life near the 32-bit limit must not wrap.
    int64_t nLife = StatsGetUnitStat(hUnit, STAT_LIFE, 0);
    const int64_t nMax = StatsGetMaxLife(hUnit);
    // In town, or without a room, a monster losing life is not taken below its last point. The
    // event stays booked, so the loss can resume elsewhere.
    if (nRegen < 0 && nLife < 256)
    {
        HROOM hRoom = UnitGetRoom(hUnit);
        if (hRoom == nullptr || DungeonIsRoomInTown(hRoom))
        {
            return;
        }
    }
    nLife += nRegen;
    // Going past the maximum ends the chain. Landing exactly on it does not; the next frame then
    // overshoots and stops.
    if (nLife > nMax)
    {
        EventRemoveUnitEvents(ptGame, hUnit, sgcEventRegen, 0);
        nLife = nMax;
    }
    nLife = nLife < 1 ? 0 : nLife;
    StatsSetUnitStat(hUnit, STAT_LIFE, static_cast<int32_t>(std::min<int64_t>(nLife, INT32_MAX)), 0);
    const int32_t nScale = MonsterGetLifeScale(hUnit);
    const int32_t nOldScale = StatsGetUnitStat(hUnit, STAT_LIFE_SCALE_SHOWN, 0);
    // Clients are told only of a change of 5 or more on the scale of 128: with 100 shown, 96 is
    // held back and 95 is sent. The shown value changes only on sending, so small steps add up.
    if (nScale - nOldScale > 4 || nOldScale - nScale > 4)
    {
        SUnitMsgQueueState(hUnit, static_cast<uint8_t>(nScale));
        StatsSetUnitStat(hUnit, STAT_LIFE_SCALE_SHOWN, nScale, 0);
    }
    // A monster already dying or dead must not be killed a second time.
    if (nLife != 0 || hUnit->nMode == MONMODE_DEATH || hUnit->nMode == MONMODE_DEAD)
    {
        return;
    }
    // Poison has priority over bleeding when both are present. With neither owner found, the
    // monster dies without a killer.
    HUNIT hKiller = sStateOwner(ptGame, hUnit, STATE_POISONED);
    if (hKiller == nullptr)
    {
        hKiller = sStateOwner(ptGame, hUnit, STATE_BLEEDING);
    }
    hUnit->dwLastHitClass = 0;
    // In this state the monster is marked as doomed instead of being killed here, and no death
    // events are fired.
    if (StatsGetState(hUnit, STATE_UNINTERRUPTABLE))
    {
        StatsSetState(hUnit, STATE_DOOMED, 1);
        return;
    }
    // The kill comes before the events, so their handlers run after SUnitDmgKillUnit has done its
    // work.
    SUnitDmgKillUnit(ptGame, hUnit, hKiller, 1);
    SUnitEventFire(ptGame, sgcUnitEventDied, hUnit, hKiller, nullptr);
    if (hKiller != nullptr)
    {
        SUnitEventFire(ptGame, sgcUnitEventKilled, hKiller, hUnit, nullptr);
    }
}
