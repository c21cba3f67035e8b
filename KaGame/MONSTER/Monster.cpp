// Monster units: their data made, kept and freed, their creation-time stats,
// skills, inventory and look, the player-count scaling, the class change in
// place, and the accessors of the monster data.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "KaCommon/Chat/Chat.h"
#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/ItemProperty.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/MonLevels.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/MonTypes.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemMods.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SrvHost.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/UNIT/Proxy.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"

namespace
{

constexpr uint16_t sgcNoNameSeed = 5382;
// Marks a monster that is no superunique. Being the largest 16-bit value, it can't be told from a
// stored index of 65535.
constexpr uint16_t sgcNoSuperUnique = 0xFFFF;
// Life is stored multiplied by 256, and this is the largest value for which that fits 32 bits with
// its sign: 0x7FFFFF times 256 is 0x7FFFFF00.
constexpr int32_t sgcMaxLife = 0x7FFFFF;
constexpr int32_t sgcMaxDifficulty = 2;
// Up to this many players the life and experience bonuses are equal. Above it they follow separate
// formulas.
constexpr int32_t sgcBonusCap = 8;

// Resistances in the order of the row's resistance columns.
constexpr int32_t sgcResistStats[NUM_MONSTER_RESISTANCES] = {
    STAT_DAMAGE_RESIST_PERCENT, STAT_MAGIC_RESIST, STAT_FIRE_RESIST,
    STAT_LIGHTNING_RESIST,      STAT_COLD_RESIST,  STAT_POISON_RESIST};

// Unit flags set here.
constexpr uint32_t UNITFLAG_MONSTER_NEW = 0x2 | 0x8;
constexpr uint32_t UNITFLAG_ATTACKABLE = 0x4;
constexpr uint32_t UNITFLAG_PETIGNORE = 0x40000000;

// The attack values' list that the mode change refills (flags 1).
constexpr uint32_t STATLIST_ATTACK = 0x1;
constexpr int32_t sgcPropertyListFlags = 64;

// Classes whose component 10 (and 11) are drawn once more.
constexpr int32_t sgcRestartBaseIds[] = {MONSTER_RESERVED110, MONSTER_RESERVED118, MONSTER_RESERVED136,
                                         MONSTER_RESERVED247};

// Null for a null unit, another unit type or a monster without data. The accessors below rely on
// it and answer with a default value in those cases.
SMONSTERDATA* sData(HUNIT hUnit)
{
    return hUnit != nullptr && hUnit->eType == UNIT_MONSTER ? hUnit->uTypeData.ptMonsterData : nullptr;
}

// Takes the row cached in the monster data, not a fresh lookup by class, so it is valid only once
// MonsterInitUnit has set the pointer.
const SMONSTERSTATS* sRow(HUNIT hUnit)
{
    const SMONSTERDATA* ptData = sData(hUnit);
    return ptData != nullptr ? ptData->ptMonsterStats : nullptr;
}

bool sHasFlag(const SMONSTERSTATS* ptRow, int nFlag)
{
    return ptRow != nullptr && DataTablesMonStatsHasFlag(*ptRow, nFlag);
}

bool sUsesAltColumns(const SGAMEDATA* ptGame)
{
    return ptGame->bGameType != 0 || ptGame->dwLadder != 0;
}

// Stat 74: (DamageRegen x life x 256) >> 12, in 64 bits so that a life near
// the cap does not overflow.
int32_t sLifeRegen(int32_t nDamageRegen, int32_t nLife)
{
    // DamageRegen 2 and life 1000 give 512000, shifted down to 125.
    const int64_t llRegen = (static_cast<int64_t>(nDamageRegen) * nLife * 256) >> 12;
    return static_cast<int32_t>(std::clamp<int64_t>(llRegen, INT32_MIN, INT32_MAX));
}

void sApplyMonProps(HUNIT hUnit, const SMONSTERSTATS* ptRow, int32_t nDifficulty)
{
    const int32_t nProp = ptRow->nMonProp;
    // A class without a property row, or with one outside the table, gets no properties.
    if (nProp < 0 || nProp >= sgptDataTables->nMonPropStats || sgptDataTables->ptMonPropStats == nullptr)
    {
        return;
    }
    const SMONPROPSTATS& tRow = sgptDataTables->ptMonPropStats[nProp];
    for (int nSlot = 0; nSlot < NUM_MONPROP_SLOTS; ++nSlot)
    {
        const SMONPROP& tSlot = tRow.tProps[nDifficulty][nSlot];
        // The first empty slot ends the list for this difficulty, so slots behind it aren't
        // applied.
        if (tSlot.nProp < 0)
        {
            return;
        }
        const int32_t nChance = tRow.nChance[nDifficulty][nSlot];
        // A chance of 0 means the property is certain, and no random number is drawn for it. With
        // a chance of 30, draws 0 to 29 apply it, and a failed roll moves on to the next slot.
        if (nChance != 0 && static_cast<int32_t>(SeedNextRandom(&hUnit->tSeed) % 100) >= nChance)
        {
            continue;
        }
        const SPROPERTY tProperty{tSlot.nProp, tSlot.nPar, tSlot.nMin, tSlot.nMax};
        ITEMSApplyProperty(0, hUnit, hUnit, nullptr, nSlot, 0, &tProperty, 0, sgcPropertyListFlags, nullptr);
    }
}

void sGiveSkills(HUNIT hUnit, const SMONSTERSTATS* ptRow, int32_t nSkillBonus)
{
    // An existing list is released first, because the pointer is about to be overwritten by the
    // new one.
    if (hUnit->ptSkillList != nullptr)
    {
        SkillsFreeList(hUnit);
    }
    hUnit->ptSkillList = SkillsAllocList(hUnit->hPool);
    for (int nSlot = 0; nSlot < NUM_MONSTER_SKILLS; ++nSlot)
    {
        const int32_t nSkill = ptRow->nSkill[nSlot];
        const int32_t nLevel = ptRow->nSkillLevel[nSlot];
        // Tested before the bonus is added, so a slot with level 0 isn't turned into a skill by
        // the difficulty's bonus.
        if (nSkill < 0 || nLevel <= 0)
        {
            continue;
        }
        SkillsGiveSkill(hUnit, nSkill, nLevel + nSkillBonus, 0);
        // An unset mode column reads as 0xFF.
        const int8_t nMode = static_cast<int8_t>(ptRow->nSkillMode[nSlot]);
        // 0xFF becomes -1 as a signed byte, and the skill then keeps its own animation mode.
        if (nMode >= 0)
        {
            SkillsSetAnimMode(SkillsGetSkillById(hUnit, nSkill), nMode);
        }
    }
}

} // namespace

// Large operands are divided before the multiplication to keep the product small: 8000000 at 350
// percent is 80000 times 350, or 28000000, where the direct product would not fit 32 bits. The
// cost is the remainder: 1048699 at 50 percent gives 524300, not 524349.
int32_t MonsterPercent(int32_t nValue, int32_t nPercent)
{
    if (nValue > 0x100000)
    {
        return nValue / 100 * nPercent;
    }
    if (nPercent > 0x10000)
    {
        return nPercent / 100 * nValue;
    }
    return nValue * nPercent / 100;
}

// Each player beyond the first adds 50 percent, with one step left out after the cap: 1 player
// gives 0, 2 give 50, 8 and 9 both give 350, and 10 give 400. Counts below 1 are treated as 1.
int32_t MonsterGetPlayerCountBonus(int32_t nPlayers)
{
    const int32_t n = std::max(nPlayers, 1);
    return n <= sgcBonusCap ? 50 * (n - 1) : 50 * n - 100;
}

void MonsterGetPlayerScaling(SGAMEDATA* ptGame, HROOM, HUNIT hUnit, SMONSTERSCALING* ptScaling)
{
    *ptScaling = SMONSTERSCALING{};
    const SMONSTERSTATS* ptRow = sRow(hUnit);
    // A monster with a non-zero alignment isn't scaled: its percentages stay 0 from the reset
    // above and it counts one player. The skill bonus and difficulty below still apply to it.
    if (ptRow != nullptr && ptRow->nAlign != 0)
    {
        ptScaling->nPlayerCount = 1;
    }
    else
    {
        const int32_t n = std::max(PlayerCountInGame(ptGame), 1);
        ptScaling->nLifePercent = MonsterGetPlayerCountBonus(n);
        // Above 8 players experience grows by 10 percent per player, while life goes on by 50: 10
        // players give 360 against 400 for life.
        ptScaling->nExperiencePercent = n <= sgcBonusCap ? ptScaling->nLifePercent : 10 * n + 260;
        ptScaling->nPlayerCount = n;
    }
    // Lowers the value in the game itself, not a copy, so every later reader of the difficulty
    // sees the corrected one.
    if (ptGame->bDifficulty > sgcMaxDifficulty)
    {
        ptGame->bDifficulty = sgcMaxDifficulty;
    }
    const SDIFFICULTYLEVEL* ptLevel = DataTablesGetDifficultyLevel(ptGame->bDifficulty);
    ptScaling->nSkillBonus = ptLevel != nullptr ? ptLevel->nMonsterSkillBonus : 0;
    ptScaling->nDifficulty = ptGame->bDifficulty;
}

// Fills the monster's look, either from one of the sets prepared for its region or part by part.
// All the random numbers come from the monster's own seed.
void MonsterChooseComponents(const SMONSTERNODE* ptMonsterNode, HUNIT hUnit)
{
    SMONSTERDATA* ptData = sData(hUnit);
    if (ptData == nullptr)
    {
        return;
    }
    // Monsters of a class share one of the looks their level's region drew.
    const int32_t nSets =
        ptMonsterNode != nullptr ? std::min<int32_t>(ptMonsterNode->bSetCount, MONSTER_NODE_SETS) : 0;
    if (nSets > 0)
    {
        // One draw picks a whole set, so the parts of a look stay together and are not mixed
        // between sets.
        const auto nSet = static_cast<size_t>(SeedRandomRange(&hUnit->tSeed, nSets));
        static_assert(sizeof(ptData->abComponents) == sizeof(ptMonsterNode->abSets[0]));
        std::memcpy(ptData->abComponents, ptMonsterNode->abSets[nSet], sizeof(ptData->abComponents));
        return;
    }
    for (int nPart = 0; nPart < NUM_COMPONENTS; ++nPart)
    {
        const int32_t nCount = MonsterGetComponentCount(hUnit, nPart);
        // A part without variants is set to 0 and takes no number from the seed.
        ptData->abComponents[nPart] =
            static_cast<uint8_t>(nCount > 0 ? SeedRandomRange(&hUnit->tSeed, nCount) : 0);
    }
}

// Builds the creation-time state in a fixed order: look, scaling, level, stat list, stats, then
// inventory, skills and properties. The look, the life and the properties draw from the same unit
// seed, so moving one of these steps changes the results of those after it.
void MonsterInitStats(SGAMEDATA* ptGame, HROOM hRoom, HUNIT hUnit, const SMONSTERNODE* ptMonsterNode)
{
    SMONSTERDATA* ptData = sData(hUnit);
    const SMONSTERSTATS* ptRow = sRow(hUnit);
    // A unit without monster data has no row either, so ptData may be used without a test of its
    // own after this check.
    if (ptRow == nullptr || MonsterGetStats2Row(hUnit->nClass) == nullptr)
    {
        return;
    }
    MonsterChooseComponents(ptMonsterNode, hUnit);
    // Component 10 is drawn again from 0 to 3 here, replacing what MonsterChooseComponents chose.
    if (hUnit->nClass == MONSTER_PATCHWORK_BRUTE)
    {
        ptData->abComponents[10] = static_cast<uint8_t>(SeedNextRandom(&hUnit->tSeed) & 3);
    }
    else if (hUnit->nClass == MONSTER_PATCHWORK_TWINS)
    {
        // One draw serves both components, so the two parts always match.
        const auto bPart = static_cast<uint8_t>(SeedNextRandom(&hUnit->tSeed) & 3);
        ptData->abComponents[10] = bPart;
        ptData->abComponents[11] = bPart;
    }

    SMONSTERSCALING tScaling;
    MonsterGetPlayerScaling(ptGame, hRoom, hUnit, &tScaling);
    // A special class reads the columns of difficulty 0 whatever the game's difficulty is.
    const int32_t nDifficulty = MonsterGetSpecialClass(hUnit) != 0
                                    ? 0
                                    : std::clamp<int32_t>(ptGame->bDifficulty, 0, sgcMaxDifficulty);
    const BOOL bExpansion = ptGame->dwExpansion != 0;
    int32_t nLevel = ptRow->nLevel[nDifficulty];
    // In expansion games above difficulty 0 the monster takes the level set for its area. Bosses,
    // classes flagged as having no ratio and monsters without a room keep the level of their own
    // row.
    if (bExpansion && nDifficulty > 0 && !sHasFlag(ptRow, MONSTATSFLAG_NORATIO) &&
        !sHasFlag(ptRow, MONSTATSFLAG_BOSS) && hRoom != nullptr)
    {
        nLevel = DataTablesGetLevelMonsterLevel(DungeonGetRoomLevelId(hRoom),
                                                static_cast<uint8_t>(nDifficulty), bExpansion);
    }

    // The unit's stat list has to exist before the stats below are set.
    StatsAllocUnitList(hUnit, 0, ITEMSStatChangedCallback, ptGame);
    StatsSetUnitStat(hUnit, STAT_LEVEL, nLevel, 0);
    StatsSetUnitStat(hUnit, STAT_PLAYER_COUNT, tScaling.nPlayerCount, 0);
    for (int nResist = 0; nResist < NUM_MONSTER_RESISTANCES; ++nResist)
    {
        StatsSetUnitStat(hUnit, sgcResistStats[nResist], ptRow->nResist[nResist][nDifficulty], 0);
    }
    StatsSetUnitStat(hUnit, STAT_BLOCK_CHANCE, ptRow->nToBlock[nDifficulty], 0);
    StatsSetUnitStat(hUnit, STAT_ATTACK_RATE, 100, 0);
    StatsSetUnitStat(hUnit, STAT_VELOCITY_PERCENT, 75, 0);
    StatsSetUnitStat(hUnit, STAT_OTHER_ANIM_RATE, 100, 0);
    StatsSetUnitStat(hUnit, STAT_LIFE_SCALE_SHOWN, 128, 0);

    SMONSCALEDSTATS tScaled{};
    // Life, defense and experience are looked up for nLevel, so the level must be final by now,
    // including the area's replacement.
    DataTablesGetScaledMonStats(hUnit->nClass, sUsesAltColumns(ptGame), nDifficulty, nLevel,
                                MONSCALED_LIFE | MONSCALED_DEFENSE | MONSCALED_EXPERIENCE, &tScaled);
    // The span includes both ends: 10 to 14 life is 5 possible values. A maximum below the minimum
    // gives the minimum, without a draw.
    const int32_t nSpan = tScaled.nMaxHP - tScaled.nMinHP + 1;
    int64_t llLife =
        tScaled.nMinHP + static_cast<int32_t>(nSpan > 0 ? SeedRandomRange(&hUnit->tSeed, nSpan) : 0);
    // The player bonus is added to the drawn life: 400 with 2 players gains 50 percent and becomes
    // 600. The sum is kept in 64 bits and limited to the cap afterwards.
    llLife +=
        MonsterPercent(static_cast<int32_t>(std::min<int64_t>(llLife, sgcMaxLife)), tScaling.nLifePercent);
    const auto nLife = static_cast<int32_t>(std::clamp<int64_t>(llLife, INT32_MIN, sgcMaxLife));
    // Life is kept in 256ths of a point, so 600 is stored as 153600. Current and maximum life
    // start out equal.
    StatsSetUnitStat(hUnit, STAT_MAX_LIFE, nLife * 256, 0);
    StatsSetUnitStat(hUnit, STAT_LIFE, nLife * 256, 0);
    StatsSetUnitStat(hUnit, STAT_DEFENSE, tScaled.nAC, 0);
    StatsSetUnitStat(hUnit, STAT_EXPERIENCE,
                     tScaled.nExp + MonsterPercent(tScaled.nExp, tScaling.nExperiencePercent), 0);
    // Uses the life after the player bonus, in whole points, since sLifeRegen does the
    // multiplication by 256 itself.
    StatsSetUnitStat(hUnit, STAT_LIFE_REGEN_PER_FRAME, sLifeRegen(ptRow->nDamageRegen, nLife), 0);

    // Receives the game's difficulty, not nDifficulty, so a special class is treated here by the
    // real difficulty although its columns came from 0.
    MonsterApplyDifficulty(hUnit, bExpansion, ptGame->bDifficulty);

    SSTATLIST* ptAttack = StatsAllocList(hUnit->hPool, STATLIST_ATTACK, 0, UNIT_MONSTER, hUnit->dwUnitId);
    StatsAttachList(hUnit, ptAttack, 1);

    if (sHasFlag(ptRow, MONSTATSFLAG_INVENTORY))
    {
        if (sHasFlag(ptRow, MONSTATSFLAG_INTERACT))
        {
            // The inventory of an interacting monster comes from the NPC proxy and isn't owned by
            // the unit, which is why MonsterFree just drops the pointer.
            hUnit->ptInventory = ProxyGetNpcData(ptGame, hUnit->nClass);
        }
        else if (hUnit->ptInventory == nullptr)
        {
            INVENTORYAlloc(hUnit->hPool, hUnit);
        }
    }

    // The skill bonus is the one MonsterGetPlayerScaling read from the difficulty row.
    sGiveSkills(hUnit, ptRow, tScaling.nSkillBonus);
    if (MonsterStats2TestFlag(hUnit->nClass, MONSTATS2FLAG_ISATT))
    {
        hUnit->dwFlags |= UNITFLAG_ATTACKABLE;
    }
    if (sHasFlag(ptRow, MONSTATSFLAG_PETIGNORE))
    {
        hUnit->dwFlags |= UNITFLAG_PETIGNORE;
    }
    sApplyMonProps(hUnit, ptRow, nDifficulty);
    SkillsEquipSummonedMonster(ptGame, nullptr, hUnit, -1, nLevel, nLevel, 1);
}

// Makes a monster complete: its id, event list, AI control, mode info, interact list and row
// pointer, then its stats, AI state and quest link. MonsterChangeClass runs it again on the same
// unit after MonsterFree. The unit's class and mode must be set beforehand, as both are read here.
void MonsterInitUnit(SGAMEDATA* ptGame, HROOM hRoom, HUNIT hUnit, uint32_t dwUnitId)
{
    SMONSTERDATA* ptData = sData(hUnit);
    if (ptData == nullptr)
    {
        return;
    }
    hUnit->dwUnitId = dwUnitId;
    hUnit->dwFlags |= UNITFLAG_MONSTER_NEW;
    EventInitUnitEvents(ptGame, hUnit);
    ptData->ptAi = AIAllocControl(ptGame);
    ptData->ptModeInfo = MonModeAllocInfo(ptGame);
    ptData->pptInteractList = MonsterAIInteractAllocList(ptGame);
    // Must come before MonsterInitStats, which reads the row through this pointer and returns
    // without doing anything if it is null.
    ptData->ptMonsterStats = DataTablesGetMonStats(hUnit->nClass);
    ptData->wSuperUniqueId = sgcNoSuperUnique;
    const SMONSTERNODE* ptNode = MonRegionGetRowForMonster(ptGame->ptMonsterRegions, hRoom, hUnit);
    MonsterInitStats(ptGame, hRoom, hUnit, ptNode);
    AISetState(ptGame, hUnit, ptData->ptAi, 0);
    // A monster made without a room gets index 0, the same value that MonsterGetRegionIndex gives
    // for a unit without monster data.
    ptData->nRegionIndex = hRoom != nullptr ? DungeonGetRoomLevelId(hRoom) : 0;
    // A monster made dead starts as a corpse.
    if (hUnit->nMode != MONMODE_DEATH && hUnit->nMode != MONMODE_DEAD)
    {
        QUESTSAttachUnitToLevelQuest(ptGame, hUnit, hRoom, 1);
    }
    else
    {
        // The mode is set again to the value it already has, so that the server's mode change runs
        // for the corpse. Such a monster isn't attached to the level's quest.
        SUnitSetMode(ptGame, hUnit, hUnit->nMode);
    }
    SUnitResetAnimation(hUnit);
}

// Releases what MonsterInitUnit and later play attached to the unit, but not the unit itself or
// its monster data. That lets MonsterChangeClass set the same unit up again.
void MonsterFree(SGAMEDATA* ptGame, HUNIT hUnit)
{
    SMONSTERDATA* ptData = sData(hUnit);
    // Queued hits are released even for a unit without monster data.
    SUnitDmgFreeQueuedHits(ptGame, hUnit);
    if (ptData == nullptr)
    {
        return;
    }
    if (!sHasFlag(ptData->ptMonsterStats, MONSTATSFLAG_INTERACT))
    {
        if (hUnit->ptInventory != nullptr)
        {
            // The items go first, then the inventory that held them.
            SUnitFreeInventory(ptGame, hUnit);
            INVENTORYFree(hUnit->ptInventory);
        }
    }
    else
    {
        // The store belongs to the NPC proxy.
        hUnit->ptInventory = nullptr;
    }
    if (hUnit->ptOverheadMsg != nullptr)
    {
        ChatFreeMessage(hUnit->hPool, std::exchange(hUnit->ptOverheadMsg, nullptr));
    }
    // Each pointer is cleared as its object is handed over for release, so the monster data
    // doesn't keep pointing at freed memory.
    AIFreeControl(ptGame, std::exchange(ptData->ptAi, nullptr));
    MonModeFreeInfo(ptGame, std::exchange(ptData->ptModeInfo, nullptr));
    MonsterAIInteractFreeList(ptGame, std::exchange(ptData->pptInteractList, nullptr));
    EventFreeUnitEvents(ptGame, hUnit);
}

void MonsterFreeAll(SGAMEDATA* ptGame)
{
    SUnitFreeAllOfType(ptGame, UNIT_MONSTER);
}

// Starts the current mode over with a new target and point. Returns 0 if no parameters can be made
// for that mode, otherwise the result of the mode change.
int32_t MonsterRestartMode(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hTarget, int32_t nX, int32_t nY)
{
    const SMONSTERSTATS* ptRow = sRow(hUnit);
    if (ptRow != nullptr && hUnit->hPath != nullptr)
    {
        // The walking speed is reset from the class row first, so an earlier change to it doesn't
        // carry over into the restarted mode.
        PathSetVelocity(hUnit->hPath, ptRow->nVelocity * 256, __FILE__, __LINE__);
        UnitUpdateAnimRateAndVel(hUnit, __FILE__, __LINE__);
    }
    SMONSTERMODEPARAM tParam{};
    if (!MonModeInitParam(hUnit, hUnit->nMode, &tParam))
    {
        return 0;
    }
    tParam.hTarget = hTarget;
    tParam.nX = nX;
    tParam.nY = nY;
    return MonModeSetMode(ptGame, &tParam, 1);
}

// Drops the pending AI event and plans a new one two frames ahead for a monster in neutral mode. A
// monster in another mode is left without one, unless its base class is in sgcRestartBaseIds and
// it isn't dying or dead.
void MonsterRestartAiEvent(SGAMEDATA* ptGame, HUNIT hUnit)
{
    EventRemoveUnitEvents(ptGame, hUnit, UNIT_EVENT_AI, 0);
    const auto nNow = static_cast<int32_t>(ptGame->dwFrame);
    if (hUnit->nMode == MONMODE_NEUTRAL)
    {
        EventAddUnitEvent(ptGame, hUnit, UNIT_EVENT_AI, nNow + 2, 0, 0);
    }
    if (hUnit->nMode == MONMODE_DEATH || hUnit->nMode == MONMODE_DEAD)
    {
        return;
    }
    const int32_t nBase = MonsterGetBaseId(hUnit);
    if (std::find(std::begin(sgcRestartBaseIds), std::end(sgcRestartBaseIds), nBase) !=
        std::end(sgcRestartBaseIds))
    {
        // A neutral monster of these classes has just been given an event above. Removing it first
        // keeps it from having two.
        EventRemoveUnitEvents(ptGame, hUnit, UNIT_EVENT_AI, 0);
        EventAddUnitEvent(ptGame, hUnit, UNIT_EVENT_AI, nNow + 2, 0, 0);
    }
}

void MonsterCancelEvents(SGAMEDATA* ptGame, HUNIT hUnit)
{
    EventRemoveUnitEvents(ptGame, hUnit, UNIT_EVENT_AI, 0);
    EventRemoveUnitEvents(ptGame, hUnit, 3, 0);
}

BOOL MonsterChangeClass(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nClass, int32_t nMode)
{
    const SMONSTERSTATS* ptNew = DataTablesGetMonStats(nClass);
    // Both checks come before anything is released, so a refused change leaves the monster as it
    // was.
    if (sData(hUnit) == nullptr || !sHasFlag(ptNew, MONSTATSFLAG_ENABLED))
    {
        return 0;
    }
    // Room and id are read before the old data is freed, because MonsterInitUnit needs both to set
    // the unit up again under the same id.
    const HROOM hRoom = UnitGetRoom(hUnit);
    const uint32_t dwId = hUnit->dwUnitId;
    MonsterFree(ptGame, hUnit);
    hUnit->nClass = nClass;
    MonsterInitUnit(ptGame, hRoom, hUnit, dwId);
    // MonsterInitUnit ran with the old mode still on the unit. The requested one is set at the
    // end.
    UnitSetMode(hUnit, nMode);
    return 1;
}

BOOL MonsterIsUnitMonster(HUNIT hUnit)
{
    return sData(hUnit) != nullptr;
}

const SMONSTERSTATS* MonsterGetStatsRow(int32_t nClass)
{
    return DataTablesGetMonStats(nClass);
}

const SMONSTERSTATS2* MonsterGetStats2Row(int32_t nClass)
{
    return DataTablesGetMonStats2ByClass(nClass);
}

// Returns the class itself if it has a row and -1 if not, so the result can stand in for the class
// directly.
int32_t MonsterValidateClass(int32_t nClass)
{
    return DataTablesGetMonStats(nClass) != nullptr ? nClass : -1;
}

int32_t MonsterGetBaseId(HUNIT hUnit)
{
    const SMONSTERSTATS* ptRow = sRow(hUnit);
    return ptRow != nullptr ? ptRow->nBaseId : -1;
}

BOOL MonsterStats2TestFlag(int32_t nClass, int32_t nBit)
{
    const SMONSTERSTATS2* ptRow = DataTablesGetMonStats2ByClass(nClass);
    // The bit number is checked before the shift, as shifting a 32-bit value by a negative count
    // or by 32 and more is undefined.
    return ptRow != nullptr && nBit >= 0 && nBit < 32 && (ptRow->dwFlags >> nBit & 1) != 0;
}

BOOL MonsterHasComponents(HUNIT hUnit)
{
    const SMONSTERDATA* ptData = sData(hUnit);
    // True if any part differs from 0. A monster whose parts were all chosen as 0 reads the same
    // as one without parts.
    return ptData != nullptr && std::any_of(std::begin(ptData->abComponents), std::end(ptData->abComponents),
                                            [](uint8_t bPart) { return bPart != 0; });
}

// Points into the monster's own data, not at a copy, so it shows later changes to the slots and
// must not outlive the unit's data.
const uint8_t* MonsterGetModifierIds(HUNIT hMonster)
{
    SMONSTERDATA* ptData = sData(hMonster);
    return ptData != nullptr ? ptData->abModifierIds : nullptr;
}

BOOL MonsterHasModifiers(HUNIT hUnit)
{
    const SMONSTERDATA* ptData = sData(hUnit);
    // Looking at the first slot is enough as long as slots are filled from the front.
    return ptData != nullptr && ptData->abModifierIds[0] != 0;
}

uint16_t MonsterGetNameSeed(HUNIT hMonster)
{
    const SMONSTERDATA* ptData = sData(hMonster);
    return ptData != nullptr ? ptData->wNameSeed : sgcNoNameSeed;
}

uint16_t MonsterGetSuperUniqueId(HUNIT hMonster)
{
    const SMONSTERDATA* ptData = sData(hMonster);
    return ptData != nullptr ? ptData->wSuperUniqueId : sgcNoSuperUnique;
}

// Differs from MonsterGetSuperUniqueId in testing the flag: a monster that isn't flagged as
// superunique gives -1, whatever its index field holds.
int32_t MonsterGetSuperUniqueIdIfSet(HUNIT hUnit)
{
    const SMONSTERDATA* ptData = sData(hUnit);
    return ptData != nullptr && (ptData->wFlags & MONFLAG_SUPERUNIQUE) != 0 ? ptData->wSuperUniqueId : -1;
}

BOOL MonsterTestFlags(HUNIT hMonster, uint16_t wMask)
{
    const SMONSTERDATA* ptData = sData(hMonster);
    // True if at least one bit of the mask is set. Testing for several flags at once doesn't tell
    // whether all of them are.
    return ptData != nullptr && (ptData->wFlags & wMask) != 0;
}

void MonsterChangeFlags(HUNIT hUnit, uint16_t wMask, BOOL bSet)
{
    SMONSTERDATA* ptData = sData(hUnit);
    if (ptData != nullptr)
    {
        // Bits outside the mask keep their value. The cast back is needed because the operators
        // widen the 16-bit operands to int.
        ptData->wFlags = static_cast<uint16_t>(bSet ? ptData->wFlags | wMask : ptData->wFlags & ~wMask);
    }
}

// Works on the second flag word. Its bits are numbered separately, so a mask for MonsterTestFlags
// means something else here.
BOOL MonsterTestFlagsEx(HUNIT hMonster, uint16_t wMask)
{
    const SMONSTERDATA* ptData = sData(hMonster);
    return ptData != nullptr && (ptData->wFlags2 & wMask) != 0;
}

void MonsterChangeFlagsEx(HUNIT hUnit, uint16_t wMask, BOOL bSet)
{
    SMONSTERDATA* ptData = sData(hUnit);
    if (ptData != nullptr)
    {
        ptData->wFlags2 = static_cast<uint16_t>(bSet ? ptData->wFlags2 | wMask : ptData->wFlags2 & ~wMask);
    }
}

void MonsterSetLastMode(HUNIT hMonster, int32_t nMode)
{
    SMONSTERDATA* ptData = sData(hMonster);
    if (ptData != nullptr)
    {
        ptData->nLastMode = nMode;
    }
}

// A unit without monster data answers with the neutral mode.
int32_t MonsterGetLastMode(HUNIT hMonster)
{
    const SMONSTERDATA* ptData = sData(hMonster);
    return ptData != nullptr ? ptData->nLastMode : MONMODE_NEUTRAL;
}

void MonsterSetRegionIndex(HUNIT hUnit, int32_t nIndex)
{
    SMONSTERDATA* ptData = sData(hUnit);
    if (ptData != nullptr)
    {
        ptData->nRegionIndex = nIndex;
    }
}

int32_t MonsterGetRegionIndex(HUNIT hMonster)
{
    const SMONSTERDATA* ptData = sData(hMonster);
    return ptData != nullptr ? ptData->nRegionIndex : 0;
}

namespace
{
constexpr uint32_t sgcMonsterItemFlag = 0x1000;
constexpr int32_t sgcMainPage = 0;

// An item made for no body location stays in the monster's main page when
// it fits there; otherwise it is freed, never left held nowhere.
void sStoreOrFree(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hItem)
{
    // The layout of the inventory differs with the expansion, so the record is chosen by the
    // game's version.
    const int32_t nRecord = UnitGetInventoryRecordIndex(hUnit, sgcMainPage, ptGame->dwExpansion != 0);
    if (INVENTORYPlaceItemAutomatically(hUnit->ptInventory, hItem, nRecord, 0, sgcMainPage) != 0)
    {
        ITEMSSetInvPage(hItem, sgcMainPage);
        UnitSetMode(hItem, ITEM_MODE_STORED);
        return;
    }
    SrvLog(SRVLOG_LEVEL_SERVER, "Monster %u has no room for item %u; the item is freed", UnitGetId(hUnit),
           UnitGetId(hItem));
    SUnitFreeUnit(ptGame, hItem);
}
} // namespace

// Makes one item for a monster and puts it on, or stores it when the spec names no body location.
// On failure nothing is reported to the caller, and an item that finds no place is freed.
void MonsterCreateItem(SGAMEDATA* ptGame, HUNIT hUnit, const SMONSTERITEMSPEC* ptSpec, int32_t nLevel,
                       int32_t nQuality)
{
    if (hUnit == nullptr || hUnit->eType != UNIT_MONSTER || ptSpec == nullptr)
    {
        return;
    }
    // Classes without the inventory flag have none yet, so it is made with their first item.
    // MonsterFree releases it again.
    if (hUnit->ptInventory == nullptr)
    {
        INVENTORYAlloc(hUnit->hPool, hUnit);
    }
    int nIndex = -1;
    // The lookup serves to turn the item code into the row index needed for creation. An unknown
    // code ends the call, but the inventory made above stays.
    if (DataTablesGetItemStatsByCode(ptSpec->dwCode, &nIndex) == nullptr)
    {
        return;
    }
    HUNIT hItem =
        ITEMSCreateItemForOwner(hUnit, nIndex, ptGame, ITEM_MODE_ONCURSOR, nQuality, 1, 1, nLevel, 0, 0, 0);
    if (hItem == nullptr)
    {
        return;
    }
    ITEMSSetItemFlag(hItem, sgcMonsterItemFlag, 1);
    ITEMSSetBodyLocation(hItem, ptSpec->bBodyLoc);
    if (ptSpec->bBodyLoc == 0)
    {
        sStoreOrFree(ptGame, hUnit, hItem);
        return;
    }
    // The body move takes the item from the unit's hand.
    INVENTORYSetCursorItem(hUnit->ptInventory, hItem);
    if (ITEMSCursorToBody(ptGame, hUnit, UnitGetId(hItem), ptSpec->bBodyLoc, 1, nullptr) == 0)
    {
        // The cursor is cleared before the item is freed, so the inventory isn't left pointing at
        // a released unit.
        INVENTORYSetCursorItem(hUnit->ptInventory, nullptr);
        SUnitFreeUnit(ptGame, hItem);
        return;
    }
    // A worn item starts at full durability. Stored items have returned earlier and keep the value
    // they were created with.
    StatsSetUnitStat(hItem, STAT_DURABILITY, StatsGetMaxDurability(hItem), 0);
}
