// The Shade's skills that do not strike in melee, and the two routines that
// other parts of the server call: the gear of summoned and new monsters from
// the monequip table, and the end of the states a hit breaks.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaGame/SKILLS/SkillsClassInternal.h"
#include "KaGame/SKILLS/SkillsDoChartInternal.h"
#include "KaGame/SKILLS/SkillsStartChartInternal.h"
#include "KaGame/SKILLS/SkillsInternal.h"
#include "KaGame/SKILLS/SkillsServices.h"

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonTables.h"
#include "KaCommon/DATATBLS/States.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/SKILLS/SkillsCalc.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/Targets.h"
#include "KaGame/MISSILES/MissileServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "KaGame/UNIT/SUnitInactive.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "Platform/Palu/Palu.h"

namespace
{

// Equips monsters from table rows, ends states that a hit breaks, and runs skill functions that
// channel missiles, spread states, summon pets and turn monsters to the caster's side. Timed
// effects live in stat lists attached to a unit: a list carries the state, its end frame and a
// remove callback that undoes the effect, so a start and its callback must be changed together.
// Channelling is split between sSrvStFunc26, which holds the state, and sSrvDoFunc048, which
// shoots and keeps the next due frame in value A of the skill. Control runs from sSrvDoFunc051
// through its radius callback into SkillsClassTakeControl and is unwound by
// sSkillsControlStateRemoved.
constexpr uint32_t sgcOwnersItemCode = 0x20202020; // four blanks
// A row's nMod above this is replaced by 0 in sEquipFromRow before the item is made; 7 itself
// still passes.
constexpr int32_t sgcHighestQuality = 7;

// Null for a row below 0 or at or past the table's count. The walk in SkillsEquipSummonedMonster
// relies on that null as its end test, so it can step past the last row.
const SMONEQUIPSTATS* sEquipRow(int32_t nRow)
{
    return nRow >= 0 && nRow < sgtDataTables.nMonEquipStats ? &sgtDataTables.ptMonEquipStats[nRow] : nullptr;
}

// One row's item: one of its leading valid locations drawn from the
// monster's seed, made when the monster wears nothing there.
void sEquipFromRow(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hMonster, const SMONEQUIPSTATS& tRow,
                   int32_t nItemLevel)
{
    // Counts up to the first location outside the valid range, so a gap hides what follows: valid,
    // valid, invalid, valid gives 2, and the fourth entry cannot be drawn.
    int32_t nCount = 0;
    while (nCount < NUM_MONEQUIP_SLOTS && tRow.nLoc[nCount] >= MONEQUIP_FIRST_LOCATION &&
           tRow.nLoc[nCount] <= MONEQUIP_LAST_LOCATION)
    {
        ++nCount;
    }
    // Without a valid location there is nothing to draw from, so the row is dropped before k is
    // formed.
    if (nCount < 1)
    {
        return;
    }
    // The one index k picks location, quality and item code, so the three arrays of a row must
    // stay parallel.
    const int32_t k = SkillsDrawBelow(hMonster, nCount);
    const int32_t nLocation = tRow.nLoc[k];
    // The draw is not repeated when the place is taken. A row can therefore yield nothing, and an
    // earlier row wins over a later one that lands on the same location.
    if (INVENTORYGetBodyItemByLocation(hMonster->ptInventory, nLocation) != nullptr)
    {
        return;
    }
    const int32_t nQuality = tRow.nMod[k] <= sgcHighestQuality ? tRow.nMod[k] : 0;
    uint32_t dwCode = tRow.dwItem[k];
    // A blank code copies the code of the item the owner wears at the drawn location. An owner
    // with no inventory, or with nothing worn there, makes the row yield no item.
    if (dwCode == sgcOwnersItemCode && hOwner != nullptr)
    {
        const HUNIT hWorn = hOwner->ptInventory != nullptr
                                ? INVENTORYGetBodyItemByLocation(hOwner->ptInventory, nLocation)
                                : nullptr;
        if (hWorn == nullptr)
        {
            return;
        }
        dwCode = ITEMSGetCode(hWorn);
    }
    const SMONSTERITEMSPEC tSpec{dwCode, static_cast<uint8_t>(nLocation)};
    MonsterCreateItem(ptGame, hMonster, &tSpec, nItemLevel, nQuality);
}

} // namespace

// Starts at the class's first equip row, skips rows above nLevel and gives sEquipFromRow each
// remaining row of the class. This counts on the rows of one class standing together, with the
// highest level first. Nothing is reported back: a monster that fails a test simply keeps what it
// wears.
void SkillsEquipSummonedMonster(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hMonster, int32_t, int32_t nLevel,
                                int32_t nItemLevel, BOOL bOnInit)
{
    // The class is checked before it serves as a table index, and the inventory because
    // sEquipFromRow passes it on without a test of its own.
    if (hMonster == nullptr || UnitGetType(hMonster) != UNIT_MONSTER || UnitGetClass(hMonster) < 0 ||
        UnitGetClass(hMonster) >= sgtDataTables.nMonsterStats || hMonster->ptInventory == nullptr)
    {
        return;
    }
    const int32_t nClass = UnitGetClass(hMonster);
    const SMONSTERSTATS* ptClass = DataTablesGetMonStats(nClass);
    // A class without a stats row gives -1, which sEquipRow turns into null.
    int32_t nRow = ptClass != nullptr ? ptClass->wFirstEquip : -1;
    const SMONEQUIPSTATS* ptRow = sEquipRow(nRow);
    // For bOnInit calls the class's first row alone decides, before levels are looked at: nOnInit
    // 0 there means no gear at all.
    if (ptRow == nullptr || (bOnInit != 0 && ptRow->nOnInit == 0))
    {
        return;
    }
    // The walk stops at the monster's last row and at the table's end.
    while (ptRow != nullptr && ptRow->nMonster == nClass && ptRow->nLevel > nLevel)
    {
        ptRow = sEquipRow(++nRow);
    }
    // The level is not tested again here. With rows at levels 20, 10 and 1 and nLevel 12, the
    // first is skipped and the other two each get a draw.
    for (; ptRow != nullptr && ptRow->nMonster == nClass; ptRow = sEquipRow(++nRow))
    {
        sEquipFromRow(ptGame, hOwner, hMonster, *ptRow, nItemLevel);
    }
}

// Goes through the set bits of the unit's states, and for each state flagged STATEFLAG_REMHIT
// frees its list and switches the state off. The test up front lets a unit without such states
// leave before its bits are copied.
void SkillsRemoveFlaggedStates(SGAMEDATA*, HUNIT hUnit)
{
    if (hUnit == nullptr || StatsTestRemhitStates(hUnit) == 0)
    {
        return;
    }
    const uint32_t* pdwBits = StatsGetStateBits(hUnit);
    if (pdwBits == nullptr)
    {
        return;
    }
    // A copy: removing a state changes the unit's bits under the walk.
    const std::vector<uint32_t> vBits(pdwBits, pdwBits + StatsGetStateDwordCount());
    for (size_t nWord = 0; nWord < vBits.size(); ++nWord)
    {
        uint32_t dwBits = vBits[nWord];
        while (dwBits != 0)
        {
            const int32_t nBit = PaluFindSetBit(dwBits);
            // Drops the lowest set bit, so PaluFindSetBit must name that same bit: 0b10100 becomes
            // 0b10000 and then 0. It stands before the `continue` because an unflagged state would
            // otherwise keep the loop running forever.
            dwBits &= dwBits - 1;
            // A state's id is its bit position over the 32-bit words: bit 5 of word 2 is state 69.
            const auto nState = static_cast<int32_t>(nWord * 32) + nBit;
            if (DataTablesTestStateFlag(nState, STATEFLAG_REMHIT) == 0)
            {
                continue;
            }
            // A state can be on without a list, so the list is optional here, while the state
            // itself is switched off below in both cases.
            if (SSTATLIST* ptList = StatsGetListByState(hUnit, nState); ptList != nullptr)
            {
                StatsDetachList(hUnit, ptList);
                StatsFreeList(ptList);
            }
            StatsSetState(hUnit, nState, 0);
        }
    }
}

// ---------------------------------------------------------------------------
// Channelled missiles, self states, summons and control of monsters
// ---------------------------------------------------------------------------

namespace
{

// Set by the summon functions before they act and by the end of a channel; sSrvDoFunc048 clears it
// while shots go on.
constexpr uint32_t sgcSkillDoneFlag = 0x40;
// Cleared on the walking pet as the last step of sSrvDoFunc044, when its position, command and
// first think event are in place.
constexpr uint32_t sgcPetHidden = 0x8;
constexpr int32_t sgcEventAiThink = 2;
constexpr int32_t sgcEventModifierTimer = 7;
// The fighter of sSrvDoFunc049 waits this many frames before its first think; the walking pet of
// sSrvDoFunc044 waits 1.
constexpr int32_t sgcSummonThinkDelay = 20;
constexpr int32_t sgcChannelFirst = 21;
constexpr int32_t sgcChannelMore = 7;
constexpr uint32_t sgcListTimed = 0x802;
constexpr uint32_t sgcListFlag8 = 0x8;
// Life and mana are stored in 1/256 points. Multiplying by this turns whole points into the stored
// form, and `>> 8` goes back and drops the fraction: 2600 >> 8 is 10.
constexpr int32_t sgcPoint = 256;

// Pins a 64-bit result to the 32-bit range instead of letting it wrap: 3000000000 becomes
// 2147483647.
int32_t sClamp(int64_t nValue)
{
    return static_cast<int32_t>(std::clamp<int64_t>(nValue, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Detaches before freeing, so the unit does not keep a pointer to freed memory. A null list is
// accepted, which spares callers the test.
void sFreeStateList(HUNIT hUnit, SSTATLIST* ptList)
{
    if (ptList != nullptr)
    {
        StatsDetachList(hUnit, ptList);
        StatsFreeList(ptList);
    }
}

// Asks for a matching list afresh after each free, because stepping on from a freed list is not
// possible. The loop ends only because a detached list is no longer found.
void sFreeFlaggedLists(HUNIT hUnit)
{
    for (SSTATLIST* ptList = StatsGetListByFlags(hUnit, sgcListFlag8); ptList != nullptr;
         ptList = StatsGetListByFlags(hUnit, sgcListFlag8))
    {
        sFreeStateList(hUnit, ptList);
    }
}

// The timer that ends a timed list: its expiry and the unit's event 12.
void sEndListAt(SGAMEDATA* ptGame, HUNIT hUnit, SSTATLIST* ptList, int32_t nFrame)
{
    // List and event must name the same frame. The event of an earlier end is not removed here.
    StatsSetListExpireFrame(ptList, nFrame);
    EventAddUnitEvent(ptGame, hUnit, UNIT_EVENT_LIST_EXPIRES, nFrame, 0, 0);
}

// Remove callback of the list sSrvStFunc26 attaches. It puts sgcSkillDoneFlag back, which
// sSrvDoFunc048 had cleared for the time of the channel.
void sSkillsChannelStateRemoved(HUNIT hUnit, int32_t nState, SSTATLIST*)
{
    if (hUnit != nullptr)
    {
        StatsSetState(hUnit, nState, 0);
        hUnit->dwFlags |= sgcSkillDoneFlag;
    }
}

// The level and life a controlled monster had before: its life share is
// kept, never above the old maximum. A maximum below one point restores
// life 1.
void sRestoreLevel(HUNIT hUnit)
{
    SSTATLIST* ptList = StatsGetListByState(hUnit, STATE_LEVELADJUST);
    // No list means sAdjustLevel left this monster alone, so there is nothing to restore.
    if (ptList == nullptr)
    {
        return;
    }
    const int64_t nMax = StatsGetMaxLife(hUnit);
    // The old maximum was saved in whole points. Raising it to at least 1 keeps the clamp below
    // valid, whose lower bound must not exceed its upper one.
    const int64_t nOldMax = std::max(StatsGetListStat(ptList, STAT_MAX_LIFE_BEFORE_ADJUST, 0), 1);
    int64_t nLife = 1;
    // From 256 on, `nMax >> 8` is at least 1, so the division below cannot be by zero.
    if (nMax >= sgcPoint)
    {
        // With 50 points of a present maximum of 100 and an old maximum of 300, this gives 50 *
        // 300 / 100 = 150 points. Multiplying first keeps the share from being rounded away, and
        // the clamp lifts a result of 0 to 1.
        nLife = std::clamp<int64_t>((StatsGetUnitStat(hUnit, STAT_LIFE, 0) >> 8) * nOldMax / (nMax >> 8), 1,
                                    nOldMax);
    }
    // Must be read before the list is freed on the next line.
    const int32_t nOldLevel = StatsGetListStat(ptList, STAT_LEVEL_BEFORE_ADJUST, 0);
    sFreeStateList(hUnit, ptList);
    StatsSetUnitStat(hUnit, STAT_LEVEL, nOldLevel, 0);
    StatsSetUnitStat(hUnit, STAT_MAX_LIFE, sClamp(nOldMax * sgcPoint), 0);
    StatsSetUnitStat(hUnit, STAT_LIFE, sClamp(nLife * sgcPoint), 0);
}

// Remove callback of the control state and the counterpart of SkillsClassTakeControl: alignment,
// state, target list, level and life, then the lists with flag 8. Alignment goes back to 0, the
// value sSkillsControlCallback asks for in a monster it may turn.
void sSkillsControlStateRemoved(HUNIT hUnit, int32_t nState, SSTATLIST*)
{
    if (hUnit == nullptr)
    {
        return;
    }
    SUnitSetAlignment(hUnit, 0, 1);
    StatsSetState(hUnit, nState, 0);
    // The callback gets no game argument, so the game comes from the unit; without one the target
    // list step is skipped and the rest still runs.
    if (hUnit->ptGame != nullptr)
    {
        TargetsRemoveUnit(hUnit->ptGame, hUnit);
    }
    sRestoreLevel(hUnit);
    sFreeFlaggedLists(hUnit);
}

// A controlled monster drops to the caster's level with its life scaled
// (64-bit products; level 0 skips).
void sAdjustLevel(SGAMEDATA* ptGame, HUNIT hCaster, HUNIT hUnit)
{
    const int64_t nOwn = StatsGetUnitStat(hUnit, STAT_LEVEL, 0);
    const int64_t nCaster = StatsGetUnitStat(hCaster, STAT_LEVEL, 0);
    // Only lowers a level: a caster of equal or higher level changes nothing. An adjustment
    // already in place also stops it, since a second one would save the reduced values as if they
    // were the old ones. The test for 0 guards the divisions below.
    if (nOwn <= 0 || nCaster >= nOwn || StatsGetListByState(hUnit, STATE_LEVELADJUST) != nullptr)
    {
        return;
    }
    SSTATLIST* ptList = StatsAllocList(ptGame->hMemPool, 0, 0, UnitGetType(hCaster), UnitGetId(hCaster));
    if (ptList == nullptr)
    {
        return;
    }
    // Whole points, the form in which sRestoreLevel reads the saved maximum back.
    const int64_t nMax = StatsGetMaxLife(hUnit) >> 8;
    StatsSetListState(ptList, STATE_LEVELADJUST);
    StatsSetListStat(ptList, STAT_LEVEL_BEFORE_ADJUST, sClamp(nOwn), 0);
    StatsSetListStat(ptList, STAT_MAX_LIFE_BEFORE_ADJUST, sClamp(nMax), 0);
    StatsAttachList(hUnit, ptList, 1);
    StatsSetState(hUnit, STATE_LEVELADJUST, 1);
    // A level 40 monster with 200 points, taken by a level 30 caster, gets 200 * 30 / 40 = 150
    // points, stored as 38400. The floor of 1 is in stored units, so it is 1/256 point and not a
    // whole one.
    const int64_t nNewMax = std::max<int64_t>(nMax * nCaster / nOwn * sgcPoint, 1);
    const int64_t nLife =
        std::max<int64_t>((StatsGetUnitStat(hUnit, STAT_LIFE, 0) >> 8) * nCaster / nOwn * sgcPoint, 1);
    StatsSetUnitStat(hUnit, STAT_LEVEL, sClamp(nCaster), 0);
    StatsSetUnitStat(hUnit, STAT_MAX_LIFE, sClamp(nNewMax), 0);
    // The cap holds life at the new maximum even if it stood above the old one.
    StatsSetUnitStat(hUnit, STAT_LIFE, sClamp(std::min(nLife, nNewMax)), 0);
}

// What sSrvDoFunc051 prepares once per blast and sSkillsControlCallback reads for each unit. The
// damage is rolled once, so the units it strikes start from the same numbers.
struct SCONTROL
{
    SDAMAGE tDamage;
    int32_t nChance;
    // Frames of control that a turned monster gets in any case.
    int32_t nBase;
    // Bound of the random frames on top; 0 or less adds nothing and makes no draw.
    int32_t nExtra;
    int32_t nSkill;
    int32_t nLevel;
};

// Handles one unit of the blast. It is turned when it is a monster of special class 0 with
// alignment 0 that accepts the flee state and the chance draw passes; otherwise it takes the
// damage. The result is 1 either way.
int32_t sSkillsControlCallback(SSKILLRADIUSCONTEXT* ptArea, HUNIT hUnit)
{
    const auto* ptControl = static_cast<const SCONTROL*>(ptArea->pData);
    SGAMEDATA* ptGame = ptArea->ptGame;
    const HUNIT hCaster = ptArea->hSource;
    const bool bQualifies = UnitGetType(hUnit) == UNIT_MONSTER && MonsterGetSpecialClass(hUnit) == 0 &&
                            StatsGetAlignment(hUnit) == 0 &&
                            SkillsCanApplySpecialState(hUnit, AI_SPECIAL_FLEE) != 0;
    // The draw comes second, so a unit that does not qualify uses none.
    if (!bQualifies || SkillsDrawBelow(hCaster, 100) > ptControl->nChance)
    {
        // The hit functions take the record by pointer, so each unit gets its own copy and nothing
        // written for one carries over to the next.
        SDAMAGE tCopy = ptControl->tDamage;
        SUnitDmgResolveHit(ptGame, hCaster, hUnit, 1, &tCopy);
        SUnitDmgApplyDamage(ptGame, hCaster, hUnit, &tCopy);
        return 1;
    }
    // Added up in 64 bits and clamped later by SkillsClassTakeControl. At frame 1000 with base 100
    // and extra 50, the end falls between 1100 and 1149.
    const int64_t nEnd = static_cast<int64_t>(ptGame->dwFrame) + ptControl->nBase +
                         (ptControl->nExtra > 0 ? SkillsDrawBelow(hCaster, ptControl->nExtra) : 0);
    SkillsClassTakeControl(ptGame, hCaster, hUnit, STATE_DOMINATED, nEnd);
    return 1;
}

// Filled once by sSrvDoFunc047. The values are evaluated on the caster, so the units reached get
// equal ones whatever their own stats are.
struct SSPREAD
{
    const SSKILLSTATS* ptRow;
    int32_t nSkill;
    int32_t nLevel;
    int32_t nDuration;
    // Slot 0 travels in the state request, slots 1 to 5 are written straight into the list, where
    // a negative id marks an unused slot.
    int32_t nStat[6];
    int32_t nValue[6];
};

// Puts the row's target state on one living unit and switches a monster that accepts it to the
// melee-only AI state. Dead units and a state that could not be applied give 0.
int32_t sSkillsSpreadStateCallback(SSKILLRADIUSCONTEXT* ptArea, HUNIT hUnit)
{
    const auto* ptSpread = static_cast<const SSPREAD*>(ptArea->pData);
    if (SUnitIsDead(hUnit) != 0)
    {
        return 0;
    }
    SSKILLSTATEREQUEST tRequest{};
    tRequest.hSource = ptArea->hSource;
    tRequest.hTarget = hUnit;
    tRequest.nSkill = ptSpread->nSkill;
    tRequest.nSkillLevel = ptSpread->nLevel;
    tRequest.nDuration = ptSpread->nDuration;
    tRequest.nStat = ptSpread->nStat[0] >= 1 ? ptSpread->nStat[0] : -1;
    tRequest.nStatValue = ptSpread->nValue[0];
    tRequest.nState = ptSpread->ptRow->nAuraTargetState;
    tRequest.pfnRemove = SkillsRemoveAiCurseCallback;
    SSTATLIST* ptList = SkillsApplyState(&tRequest);
    if (ptList == nullptr)
    {
        return 0;
    }
    for (int32_t i = 1; i < 6; ++i)
    {
        if (ptSpread->nStat[i] >= 0)
        {
            StatsSetListStat(ptList, ptSpread->nStat[i], ptSpread->nValue[i], 0);
        }
    }
    // Comes after the state is in place, so a monster on which it failed keeps its AI state.
    if (UnitGetType(hUnit) == UNIT_MONSTER && SkillsCanApplySpecialState(hUnit, AI_SPECIAL_MELEE_ONLY) != 0)
    {
        if (SAICONTROL* ptAi = SUnitGetAiControl(hUnit); ptAi != nullptr)
        {
            AISetState(ptArea->ptGame, hUnit, ptAi, AI_SPECIAL_MELEE_ONLY);
        }
    }
    return 1;
}

// Looks for the room at the point, starting from the unit's own room; if either is missing, the
// point counts as out of reach. A town room passes only when the skill row carries
// SKILLFLAG_INTOWN.
bool sInReachableRoom(HUNIT hUnit, const SSKILLSTATS* ptRow, int32_t nX, int32_t nY)
{
    const HROOM hRoom = UnitGetRoom(hUnit);
    const HROOM hAt = hRoom != nullptr ? CollisionFindRoomAt(hRoom, nX, nY) : nullptr;
    // The row's flags lie in 32-bit words: a flag numbered 37 would be bit 5 of word 1.
    return hAt != nullptr && (!DungeonIsRoomInTown(hAt) ||
                              (ptRow->dwFlags[SKILLFLAG_INTOWN / 32] & (1u << (SKILLFLAG_INTOWN % 32))) != 0);
}

// Shared by sSrvDoFunc044 and sSrvDoFunc045. It settles class, owner and point before it asks for
// the pet, so a failed test leaves nothing behind, and null means that no pet was made. Class and
// limit are worked out for hUnit, while the pet belongs to hOwner.
HUNIT sSkillsSummonAtPoint(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nX, int32_t nY, const SSKILLSTATS* ptRow,
                           int32_t nSkill, int32_t nLevel)
{
    int32_t nMode = 0;
    const int32_t nClass = SkillsGetSummonClass(hUnit, 0, nSkill, nLevel, &nMode, nullptr, nullptr);
    if (nClass < 0 || nClass >= sgtDataTables.nMonsterStats)
    {
        return nullptr;
    }
    // A pet type outside the table falls back to 0 and does not stop the summon.
    const int32_t nPetType =
        ptRow->nPetType >= 0 && ptRow->nPetType < sgtDataTables.nPetTypeStats ? ptRow->nPetType : 0;
    // A coordinate of 0 means that no point was given. The unit's own position steps in, and if
    // that holds a 0 too, the owner's target point is asked for further down.
    if (nX == 0 || nY == 0)
    {
        nX = UnitGetPosX(hUnit);
        nY = UnitGetPosY(hUnit);
    }
    HUNIT hOwner = hUnit;
    // Climbs from a summoning monster to an owner that is not a monster. A monster that is its own
    // owner would loop forever, so it ends the climb with null and no pet is made.
    while (hOwner != nullptr && UnitGetType(hOwner) == UNIT_MONSTER)
    {
        const HUNIT hNext = AIGetOwner(hOwner);
        hOwner = hNext != hOwner ? hNext : nullptr;
    }
    if (hOwner == nullptr)
    {
        return nullptr;
    }
    if ((nX == 0 || nY == 0) && !SkillsGetTargetCoords(ptGame, hOwner, &nX, &nY))
    {
        return nullptr;
    }
    if (!sInReachableRoom(hOwner, ptRow, nX, nY))
    {
        return nullptr;
    }
    SSKILLSUMMONREQUEST tRequest{};
    tRequest.dwSummonFlags = 1;
    tRequest.hOwner = hOwner;
    tRequest.nMonsterClass = nClass;
    tRequest.nMode = nMode;
    tRequest.nX = nX;
    tRequest.nY = nY;
    tRequest.nPetType = nPetType;
    tRequest.nPetMax = SkillsClassEval(hUnit, ptRow->nPetMax, nSkill, nLevel);
    const HUNIT hPet = SkillsSummonPet(ptGame, &tRequest);
    if (hPet == nullptr)
    {
        return nullptr;
    }
    SkillsSetPetLevel(ptGame, hOwner, hPet, 0, nLevel);
    SkillsInitPet(ptGame, hOwner, hPet, nSkill, nLevel, 0);
    // Alignment 2 is what a turned monster gets as well. The control callback accepts only
    // alignment 0, so a pet that holds 2 is not turned.
    SUnitSetAlignment(hPet, 2, 1);
    SMONSTERMODEPARAM tMode{};
    // A mode that cannot be set up only skips the change; the pet is still returned.
    if (MonModeInitParam(hPet, nMode, &tMode) != 0)
    {
        MonModeSetMode(ptGame, &tMode, 0);
    }
    return hPet;
}

} // namespace

// A channelled missile: the first use needs `startmana` and starts state
// 12 for 21 frames; each further use keeps it 7 frames more and fires when
// the shot is due.
int32_t sSrvStFunc26(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassActorRow(hUnit, nSkill);
    const HSKILL hSkill = ptRow != nullptr ? SkillsGetSkillById(hUnit, nSkill) : nullptr;
    if (hSkill == nullptr || SkillsGetProgressiveMissile(hUnit, nSkill) < 0)
    {
        return 0;
    }
    const int32_t nFrame = static_cast<int32_t>(ptGame->dwFrame);
    if (SSTATLIST* ptList = StatsGetListByState(hUnit, STATE_CHANNELING); ptList != nullptr)
    {
        // The end is set anew from the present frame, not added to the old one. A channel begun at
        // frame 100 ends at 121; a use at 118 moves that to 125, a use at 105 to 112.
        sEndListAt(ptGame, hUnit, ptList, nFrame + sgcChannelMore);
        // The same test as in sSrvDoFunc048, so a call that passes here finds its shot due there
        // too.
        if (SkillsGetValueA(hSkill) <= nFrame)
        {
            const int32_t nResult = sSrvDoFunc048(ptGame, hUnit, nSkill, nLevel);
            if (nResult != 0)
            {
                // The cost follows the shot: a result of 0, as without a target point, charges
                // nothing.
                SkillsPayCost(ptGame, hUnit, nSkill, nLevel);
            }
            return nResult;
        }
        // Between shots the mode is only prolonged, at no cost, and the use still counts as done.
        SUnitDelayMode(ptGame, hUnit, 1);
        return 1;
    }
    // The row counts in whole points: nStartMana 10 asks for 2560 stored. This is a threshold
    // only, and nothing is taken here.
    if (ptRow->nStartMana > 0 &&
        StatsGetUnitStat(hUnit, STAT_MANA, 0) < static_cast<int32_t>(ptRow->nStartMana) * sgcPoint)
    {
        return 0;
    }
    SSTATLIST* ptList =
        StatsAllocList(ptGame->hMemPool, 2, nFrame + sgcChannelFirst, UnitGetType(hUnit), UnitGetId(hUnit));
    if (ptList == nullptr)
    {
        return 0;
    }
    // The list was created with this end frame, so only the event is left to queue.
    EventAddUnitEvent(ptGame, hUnit, UNIT_EVENT_LIST_EXPIRES, nFrame + sgcChannelFirst, 0, 0);
    StatsSetListRemoveCallback(ptList, sSkillsChannelStateRemoved);
    StatsSetListState(ptList, STATE_CHANNELING);
    StatsAttachList(hUnit, ptList, 1);
    StatsSetState(hUnit, STATE_CHANNELING, 1);
    // Value A is the frame from which a shot is due. With 0, the next use of the channel can fire
    // at once.
    SkillsSetValueA(hSkill, 0);
    return 1;
}

// A timed state with the aura stats on the unit itself.
int32_t sSrvStFunc28(SGAMEDATA*, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassActorRow(hUnit, nSkill);
    if (ptRow == nullptr || SkillsGetSkillById(hUnit, nSkill) == nullptr ||
        SkillsGetProgressiveMissile(hUnit, nSkill) <= 0 || !SkillsIsStateRow(ptRow->nAuraState))
    {
        return 0;
    }
    const int32_t nLength = SkillsClassEval(hUnit, ptRow->nAuraLenCalc, nSkill, nLevel);
    if (nLength <= 0)
    {
        return 0;
    }
    // Comes after the tests, so a use that fails them leaves the unit's present states alone.
    SkillsRemoveStateGroup(hUnit, ptRow->nAuraState, 0);
    SSKILLSTATEREQUEST tRequest{};
    tRequest.hSource = hUnit;
    tRequest.hTarget = hUnit;
    tRequest.nSkill = nSkill;
    tRequest.nSkillLevel = nLevel;
    tRequest.nDuration = nLength;
    // No stat travels in the request; SkillsSetAuraStats fills the list afterwards.
    tRequest.nStat = -1;
    tRequest.nState = ptRow->nAuraState;
    SSTATLIST* ptList = SkillsApplyState(&tRequest);
    if (ptList == nullptr)
    {
        return 0;
    }
    SkillsSetAuraStats(hUnit, ptList, ptRow, nSkill, nLevel);
    StatsSetListStat(ptList, STAT_STATE_SKILL_ID, nSkill, 0);
    StatsSetListStat(ptList, STAT_STATE_SKILL_LEVEL, nLevel, 0);
    // Flagged last, when the list holds its stats, skill and level.
    StatsSetStateChanged(hUnit, ptRow->nAuraState, 1);
    return 1;
}

// A summon that walks from the caster to the target point.
int32_t sSrvDoFunc044(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassActorRow(hUnit, nSkill);
    int32_t nMode = 0;
    // The class is looked up here only as a test, and sSkillsSummonAtPoint finds it again. Failing
    // at this point leaves sgcSkillDoneFlag as it was.
    if (ptRow == nullptr || SkillsGetSummonClass(hUnit, 0, nSkill, nLevel, &nMode, nullptr, nullptr) < 0)
    {
        return 0;
    }
    // Set ahead of the target lookup, so it stands even when the summon fails below.
    hUnit->dwFlags |= sgcSkillDoneFlag;
    int32_t nX = 0;
    int32_t nY = 0;
    if (!SkillsGetTargetCoords(ptGame, hUnit, &nX, &nY))
    {
        return 0;
    }
    // The pet appears at the caster, so the room and town test inside looks at the caster's
    // position. The target point goes into the command alone.
    const HUNIT hPet =
        sSkillsSummonAtPoint(ptGame, hUnit, UnitGetPosX(hUnit), UnitGetPosY(hUnit), ptRow, nSkill, nLevel);
    if (hPet == nullptr)
    {
        return 0;
    }
    // Written after SkillsSetPetLevel has run inside the summon, so the caster's own level is the
    // one that stays.
    StatsSetUnitStat(hPet, STAT_LEVEL, StatsGetUnitStat(hUnit, STAT_LEVEL, 0), 0);
    SUnitWarpUnit(ptGame, hPet, UnitGetRoom(hUnit), UnitGetPosX(hUnit), UnitGetPosY(hUnit), 0, 0);
    SAICOMMAND tCommand{};
    tCommand.eType = 0;
    // The first pair is the start of the walk, the second its end.
    tCommand.anArgs[0] = UnitGetPosX(hUnit);
    tCommand.anArgs[1] = UnitGetPosY(hUnit);
    tCommand.anArgs[2] = nX;
    tCommand.anArgs[3] = nY;
    AIPushCommand(ptGame, hPet, &tCommand);
    // The waiting think event is dropped before a new one is queued for the next frame; the pet
    // takes up its command then and not at some later time.
    EventRemoveUnitEvents(ptGame, hPet, sgcEventAiThink, 0);
    EventAddUnitEvent(ptGame, hPet, sgcEventAiThink, static_cast<int32_t>(ptGame->dwFrame) + 1, 0, 0);
    hPet->dwFlags &= ~sgcPetHidden;
    return 1;
}

// A summon at the target point.
int32_t sSrvDoFunc045(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassActorRow(hUnit, nSkill);
    if (ptRow == nullptr)
    {
        return 0;
    }
    hUnit->dwFlags |= sgcSkillDoneFlag;
    int32_t nX = 0;
    int32_t nY = 0;
    if (!SkillsGetTargetCoords(ptGame, hUnit, &nX, &nY))
    {
        return 0;
    }
    // Here the target point is the summon point, so the room and town test applies to it.
    return sSkillsSummonAtPoint(ptGame, hUnit, nX, nY, ptRow, nSkill, nLevel) != nullptr ? 1 : 0;
}

// A state on the unit that spreads to the units around.
int32_t sSrvDoFunc047(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassActorRow(hUnit, nSkill);
    // A caster that still bears the state is refused, so this skill cannot renew it early.
    if (ptRow == nullptr || !SkillsIsStateRow(ptRow->nAuraState) ||
        StatsGetState(hUnit, ptRow->nAuraState) != 0)
    {
        return 0;
    }
    SSKILLSTATEREQUEST tRequest{};
    tRequest.hSource = hUnit;
    tRequest.hTarget = hUnit;
    tRequest.nSkill = nSkill;
    tRequest.nSkillLevel = nLevel;
    tRequest.nDuration = SkillsClassEval(hUnit, ptRow->nAuraLenCalc, nSkill, nLevel);
    tRequest.nStat = ptRow->nPassiveStat[0];
    tRequest.nStatValue = SkillsClassEval(hUnit, ptRow->nPassiveCalc[0], nSkill, nLevel);
    tRequest.nState = ptRow->nAuraState;
    tRequest.pfnRemove = SkillsRemoveStateCallback;
    SSTATLIST* ptList = SkillsApplyState(&tRequest);
    if (ptList == nullptr)
    {
        return 0;
    }
    // Slot 0 went with the request. A value of 0 is not written.
    for (int32_t i = 1; i < 5; ++i)
    {
        const int32_t nValue = SkillsClassEval(hUnit, ptRow->nPassiveCalc[i], nSkill, nLevel);
        if (ptRow->nPassiveStat[i] >= 0 && nValue != 0)
        {
            StatsSetListStat(ptList, ptRow->nPassiveStat[i], nValue, 0);
        }
    }
    StatsSetListStat(ptList, STAT_STATE_SKILL_ID, nSkill, 0);
    StatsSetListStat(ptList, STAT_STATE_SKILL_LEVEL, nLevel, 0);
    StatsSetStateChanged(hUnit, ptRow->nAuraState, 1);
    // The caster's own state is already on at this point: a result of 0 here means that nothing
    // was spread, not that nothing happened.
    if (!SkillsIsStateRow(ptRow->nAuraTargetState))
    {
        return 0;
    }
    SSPREAD tSpread{};
    tSpread.ptRow = ptRow;
    tSpread.nSkill = nSkill;
    tSpread.nLevel = nLevel;
    tSpread.nDuration = tRequest.nDuration;
    for (int32_t i = 0; i < 6; ++i)
    {
        tSpread.nStat[i] = ptRow->nAuraStat[i];
        tSpread.nValue[i] =
            ptRow->nAuraStat[i] >= 0 ? SkillsClassEval(hUnit, ptRow->nAuraStatCalc[i], nSkill, nLevel) : 0;
    }
    SkillsForEachUnitInRadius(ptGame, hUnit, 0, 0,
                              SkillsClassEval(hUnit, ptRow->nAuraRangeCalc, nSkill, nLevel),
                              static_cast<uint32_t>(ptRow->nAuraFilter), sSkillsSpreadStateCallback, &tSpread,
                              0, __FILE__, __LINE__);
    return 1;
}

// One channelled shot, at most once every n - 1 frames (n at least 2).
int32_t sSrvDoFunc048(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassActorRow(hUnit, nSkill);
    const HSKILL hSkill = ptRow != nullptr ? SkillsGetSkillById(hUnit, nSkill) : nullptr;
    const int32_t nMissile = hSkill != nullptr ? SkillsGetProgressiveMissile(hUnit, nSkill) : -1;
    const int32_t nEvery = hSkill != nullptr ? SkillsGetProgressiveCalc(hUnit, nSkill, nLevel) : 0;
    // An interval of 1 would make the next shot due on the present frame, which is no wait at all.
    if (hSkill == nullptr || !SkillsIsMissileRow(nMissile) || nEvery < 2)
    {
        return 0;
    }
    hUnit->dwFlags &= ~sgcSkillDoneFlag;
    int32_t nX = 0;
    int32_t nY = 0;
    if (!SkillsGetTargetCoords(ptGame, hUnit, &nX, &nY))
    {
        return 0;
    }
    int32_t nResult = 0;
    const int32_t nFrame = static_cast<int32_t>(ptGame->dwFrame);
    // Due from the frame value A names on, as the channel's start tests it:
    // a shot every n - 1 frames.
    if (SkillsGetValueA(hSkill) <= nFrame)
    {
        SMISSILEPARAM tParam{};
        tParam.dwFlags = MISSILEPARAM_TARGETPOS;
        tParam.hOwner = hUnit;
        tParam.hSource = hUnit;
        tParam.nMissile = nMissile;
        tParam.nSkill = nSkill;
        tParam.nSkillLevel = nLevel;
        tParam.nTargetX = nX;
        tParam.nTargetY = nY;
        MissileCreate(ptGame, &tParam);
        // With an interval of 8, a shot at frame 200 makes the next one due at 207. The result of
        // 1 tells sSrvStFunc26 to charge for it.
        SkillsSetValueA(hSkill, sClamp(static_cast<int64_t>(nFrame) + nEvery - 1));
        nResult = 1;
    }
    // Without the channel state the shot still goes out, but the mode is not prolonged.
    if (StatsGetState(hUnit, STATE_CHANNELING) != 0)
    {
        SUnitDelayMode(ptGame, hUnit, 1);
    }
    return nResult;
}

// A summoned fighter with stats, a modifier and gear.
int32_t sSrvDoFunc049(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassActorRow(hUnit, nSkill);
    if (ptRow == nullptr)
    {
        return 0;
    }
    hUnit->dwFlags |= sgcSkillDoneFlag;
    const HUNIT hPet = SkillsClassSummonFighter(ptGame, hUnit, ptRow, nSkill, nLevel);
    if (hPet == nullptr)
    {
        return 0;
    }
    StatsSetUnitStat(hPet, STAT_LEVEL, StatsGetUnitStat(hUnit, STAT_LEVEL, 0), 0);
    if (nLevel >= 2)
    {
        const int64_t nMax = StatsGetMaxLife(hPet);
        // With nParam[0] 10, a level 5 skill turns 100 points into 100 + 100 * 4 * 10 / 100 = 140.
        // The 64-bit nMax widens the product, and below level 2 there is no bonus to add.
        const int32_t nLife = sClamp(nMax + nMax * (nLevel - 1) * ptRow->nParam[0] / 100);
        StatsSetUnitStat(hPet, STAT_MAX_LIFE, nLife, 0);
        StatsSetUnitStat(hPet, STAT_LIFE, nLife, 0);
    }
    // A list without state or end frame, so the stats do not run out on a timer. If it cannot be
    // had, the pet goes without them but is kept.
    if (SSTATLIST* ptList = StatsAllocList(ptGame->hMemPool, 0, 0, UnitGetType(hPet), UnitGetId(hPet));
        ptList != nullptr)
    {
        StatsAttachList(hPet, ptList, 1);
        for (int32_t i = 0; i < 6; ++i)
        {
            // The ids come from a table and are checked against the stat count. The values are
            // evaluated on the pet, not on the caster.
            if (ptRow->nAuraStat[i] >= 0 && ptRow->nAuraStat[i] < sgtDataTables.nNumStats)
            {
                StatsSetListStat(ptList, ptRow->nAuraStat[i],
                                 SkillsClassEval(hPet, ptRow->nAuraStatCalc[i], nSkill, nLevel), 0);
            }
        }
        // Written into the same list after the aura stats, so a stat named in both sets keeps its
        // passive value.
        for (int32_t i = 0; i < 5; ++i)
        {
            if (ptRow->nPassiveStat[i] >= 0 && ptRow->nPassiveStat[i] < sgtDataTables.nNumStats)
            {
                StatsSetListStat(ptList, ptRow->nPassiveStat[i],
                                 SkillsClassEval(hPet, ptRow->nPassiveCalc[i], nSkill, nLevel), 0);
            }
        }
    }
    if (ptRow->nSumUMod > MONUMOD_NONE && ptRow->nSumUMod < MONUMOD_RESERVED43)
    {
        MonUniqueAddModifier(ptGame, hPet, ptRow->nSumUMod, 1);
    }
    // With nParam[4] 10 and nParam[5] 2, skill level 6 gives 10 + 5 * 2 = 20. Below level 1 the
    // result is 0, which the clamp lifts to 1.
    int64_t nItemLevel =
        nLevel >= 1 ? ptRow->nParam[4] + static_cast<int64_t>(nLevel - 1) * ptRow->nParam[5] : 0;
    nItemLevel = std::clamp<int64_t>(nItemLevel, 1, std::max(DataTablesGetMaxLevel(0), 1));
    // The caster is passed as owner, so rows with a blank code copy its worn items. With bOnInit 0
    // the first row's nOnInit is not looked at.
    SkillsEquipSummonedMonster(ptGame, hUnit, hPet, nSkill, nLevel, static_cast<int32_t>(nItemLevel), 0);
    EventRemoveUnitEvents(ptGame, hPet, sgcEventAiThink, 0);
    EventAddUnitEvent(ptGame, hPet, sgcEventAiThink,
                      static_cast<int32_t>(ptGame->dwFrame) + sgcSummonThinkDelay, 0, 0);
    // Only the state is set, with no list behind it, so neither an end frame nor a remove callback
    // belongs to it.
    if (ptRow->nAuraState >= 1 && SkillsIsStateRow(ptRow->nAuraState))
    {
        StatsSetState(hPet, ptRow->nAuraState, 1);
    }
    UnitSetOwner(hPet, hUnit);
    const int32_t nLength = SkillsClassEval(hUnit, ptRow->nAuraLenCalc, nSkill, nLevel);
    // A length of 0 or less leaves out both the timer and the modifier, so this function sets the
    // pet no time limit.
    if (nLength > 0)
    {
        EventAddUnitEvent(ptGame, hPet, sgcEventModifierTimer,
                          sClamp(static_cast<int64_t>(ptGame->dwFrame) + nLength), 0, 0);
        MonUniqueAddModifier(ptGame, hPet, MONUMOD_TIMEDDEATH, 0);
    }
    TargetsAddTarget(ptGame, hPet, 0, hUnit->nTargetListNo);
    return 1;
}

// A blast at the target point that turns monsters to the caster's side for
// a while and damages what it does not turn.
int32_t sSrvDoFunc051(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassActorRow(hUnit, nSkill);
    int32_t nX = 0;
    int32_t nY = 0;
    if (ptRow == nullptr || !SkillsGetTargetCoords(ptGame, hUnit, &nX, &nY))
    {
        return 0;
    }
    // The skill's progressive value comes first, and the row's range counts only when that is 0.
    int32_t nRadius = SkillsGetProgressiveCalc(hUnit, nSkill, nLevel);
    if (nRadius == 0)
    {
        nRadius = SkillsClassEval(hUnit, ptRow->nAuraRangeCalc, nSkill, nLevel);
    }
    SCONTROL tControl{};
    SkillsRollPhysicalDamage(hUnit, &tControl.tDamage, nSkill, nLevel);
    SkillsRollElementalDamage(hUnit, &tControl.tDamage, nSkill, nLevel);
    // Merged by OR, so flags the damage rolls have set stay in place.
    tControl.tDamage.wResultFlags |= static_cast<uint16_t>(ptRow->nResultFlags);
    tControl.tDamage.dwAttackFlags |= ptRow->dwHitFlags;
    tControl.nChance = SkillsCalcParam56(nLevel, nSkill);
    tControl.nBase = ptRow->nParam[2];
    tControl.nExtra = ptRow->nParam[3];
    tControl.nSkill = nSkill;
    tControl.nLevel = nLevel;
    SkillsForEachUnitInRadius(ptGame, hUnit, nX, nY, nRadius, static_cast<uint32_t>(ptRow->nAuraFilter),
                              sSkillsControlCallback, &tControl, 0, __FILE__, __LINE__);
    return 1;
}

// Puts hUnit under the caster's control until nEnd. Without a list it returns 0 before changing
// owner, alignment or level. What is changed here in alignment, target list and level must be
// undone in sSkillsControlStateRemoved; the break with a former owner or minions is not.
int32_t SkillsClassTakeControl(SGAMEDATA* ptGame, HUNIT hCaster, HUNIT hUnit, int32_t nState, int64_t nEnd)
{
    // The end is the next frame at the earliest, so an nEnd in the past still gives a short
    // control with a proper end.
    const int32_t nEndFrame = sClamp(std::max<int64_t>(nEnd, static_cast<int64_t>(ptGame->dwFrame) + 1));
    SSTATLIST* ptList = SkillsClassStateList(ptGame, hUnit, hCaster, nState, sgcListTimed, nEndFrame,
                                             sSkillsControlStateRemoved, nullptr);
    if (ptList == nullptr)
    {
        return 0;
    }
    sEndListAt(ptGame, hUnit, ptList, nEndFrame);
    // A unit that is its own owner leads others and lets them go; a different one is taken out of
    // its owner's group.
    if (AIGetOwner(hUnit) == hUnit)
    {
        AIReleaseMinions(hUnit);
    }
    else
    {
        AIRemoveFromOwner(hUnit);
    }
    SUnitSetAlignment(hUnit, 2, 1);
    TargetsAddTarget(ptGame, hUnit, 0, hCaster->nTargetListNo);
    sFreeFlaggedLists(hUnit);
    UnitSetTargetUnit(hCaster, nullptr);
    // The lists with flag 8 are gone by now, so the maximum life saved here is read without them.
    sAdjustLevel(ptGame, hCaster, hUnit);
    return 1;
}
