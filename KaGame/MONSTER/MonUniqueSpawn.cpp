// Bosses: unique monsters with random modifiers and a group of minions,
// champions, superuniques with their fixed set-up, the restore of stored
// bosses and minions, and existing monsters turned into bosses. Every draw
// comes from the boss's own seed, so a group is reproducible from it.
#include <algorithm>
#include <array>
#include <cstdint>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/MonTypes.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/SuperUniques.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/QuestRecord/QuestIds.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/MONSTER/MonUniqueInternal.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/UNIT/SUnitInactive.h"

namespace
{

// The slot count doubles as the "no slot" answer: sMonUniqueFirstFreeSlot returns it when every
// slot is taken, so it must never be used as an index.
constexpr int32_t NO_SLOT = NUM_MONSTER_MODIFIERS;
// Asks for a newly assigned unit id. Any other value sends MonUniqueSpawnOne through sPlaceWithId,
// which keeps the given id, unless a logical room is passed.
constexpr uint32_t NO_UNIT_ID = 0xFFFFFFFFu;
// Spawn flags: a new unit id, or the unit id handed in (both without the
// class's own minions and modifiers).
constexpr uint16_t SPAWN_NEW_ID = MONSPAWN_NO_MINIONS;
constexpr uint32_t SPAWN_GIVEN_ID = MONSPAWN_NO_MINIONS | MONSPAWN_ALLOC3 | MONSPAWN_NO_MODIFIERS;
// The first attempt of a placement takes the exact point. The wider searches below are fallbacks
// for when that attempt returns no unit.
constexpr int32_t SEARCH_POINT_ONLY = -1;
constexpr int32_t SEARCH_NEAR = 5;
constexpr int32_t SEARCH_MINION = 3;
constexpr int32_t SEARCH_RESTORED_MINION = 4;
constexpr int32_t SPIRAL_SIZE = 1;
constexpr uint32_t SPIRAL_MASK = 0x3C01;
constexpr int32_t AI_OWNER_MONSTER = 1;
// Difficulties from this value up are refused, because the difficulty is used directly as an index
// into the pick weight columns.
constexpr int32_t FIRST_OUT_DIFFICULTY = 3;
constexpr int32_t CHAMPION_CHANCE_CONSTANT = 0;
// Modifier rows with a version of 100 or more need an expansion game.
constexpr int32_t VERSION_EXPANSION_ROW = 100;
// Values of a row's `nFPick` that add a condition on the monster. Any other value adds none.
constexpr int32_t FPICK_ATTACK = 1;
constexpr int32_t FPICK_NO_MELEE = 2;
constexpr int32_t FPICK_WALK = 3;
// Superunique set-up continues only while the first free slot is 0 to 4. From 5 on, the boss is
// returned without minions or the steps after them.
constexpr int32_t SUPERUNIQUE_LAST_SET_UP_SLOT = 5;
// These init handlers run for a boss and its minions, and for a restored minion, ahead of those of
// the slots. The ids don't have to be stored in a slot.
constexpr std::array<int32_t, 4> sgcAlwaysInitIds = {MONUMOD_RANDNAME, MONUMOD_LIFESCALE,
                                                     MONUMOD_LIGHTMULTIPLY, MONUMOD_LEVELRAISE};
// Marks a monster that already existed when MonUniqueMakeBoss turned it into a boss.
// MonUniqueMakeChampion doesn't set it.
constexpr uint32_t UNITFLAG_MADE_BOSS = 0x800;
constexpr uint16_t MONFLAGEX_MADE_BOSS = 0x1;

// One candidate of a weighted pick: a monumod row and its weight.
struct SMODPICK
{
    // A byte, like the modifier slot that the picked id ends up in.
    uint8_t bId;
    int32_t nWeight;
};

// A pick list holds at most one entry per row a slot can name.
class CModPickList
{
public:
    // An entry beyond the capacity is dropped together with its weight, so the total stays the sum
    // of the weights actually held. Counting a dropped weight would let a draw run past the last
    // entry.
    void Add(int32_t nId, int32_t nWeight)
    {
        if (m_nCount < static_cast<int32_t>(m_tEntries.size()))
        {
            m_tEntries[m_nCount++] = {static_cast<uint8_t>(nId), nWeight};
            m_nTotal += nWeight;
        }
    }
    // The entry whose weight exceeds what is left of a draw below the sum
    // after the earlier weights; 0 for an empty list.
    int32_t Pick(SSEED* ptSeed) const
    {
        // With weights 3, 5 and 2 the total is 10. A draw of 6 passes the first entry and leaves
        // 3, and the second entry's 5 exceeds that, so the second is picked. The draw comes from
        // the seed handed in, so every pick affects the later draws of that monster.
        int32_t nLeft = static_cast<int32_t>(SeedRandomRange(ptSeed, m_nTotal));
        for (int32_t nIndex = 0; nIndex < m_nCount; ++nIndex)
        {
            if (m_tEntries[nIndex].nWeight > nLeft)
            {
                return m_tEntries[nIndex].bId;
            }
            nLeft -= m_tEntries[nIndex].nWeight;
        }
        // Callers read 0 as "no modifier", and sStoreModifier refuses it as well.
        return 0;
    }

private:
    std::array<SMODPICK, MAX_MONUMODS> m_tEntries{};
    int32_t m_nCount = 0;
    int32_t m_nTotal = 0;
};

// A byte flag per monumod row a slot can name: the ids a boss already has.
using MODUSED = std::array<uint8_t, MAX_MONUMODS>;

// Ids outside the array are ignored. They may come straight from a monster's slot bytes, which
// nothing here limits to the rows a slot can name.
void sMarkUsed(MODUSED& tUsed, int32_t nId)
{
    if (nId >= 0 && nId < MAX_MONUMODS)
    {
        tUsed[nId] = 1;
    }
}

// The rows a pick may consider: the loaded ones a slot can name.
int32_t sPickableRows()
{
    // Without loaded tables the count is 0, so the pick loops do nothing and the row pointer isn't
    // touched. The upper bound keeps row ids inside MODUSED, which the pickers index by row.
    return sgptDataTables != nullptr ? std::clamp(sgptDataTables->nMonUModStats, 0, MAX_MONUMODS) : 0;
}

// Null for a null unit, a unit of another type or a monster without data, so callers need a single
// check before using the result. The type is tested before the monster pointer is read.
SMONSTERDATA* sMonUniqueGetData(HUNIT hUnit)
{
    return hUnit != nullptr && hUnit->eType == UNIT_MONSTER ? hUnit->uTypeData.ptMonsterData : nullptr;
}

// Slots are filled from the front and 0 marks an empty one, so the result is also the number of
// modifiers held. Ids 7, 12, 0 give 2, and a full array gives NO_SLOT.
int32_t sMonUniqueFirstFreeSlot(const SMONSTERDATA* ptData)
{
    const uint8_t* pbEnd = std::end(ptData->abModifierIds);
    return static_cast<int32_t>(std::find(std::begin(ptData->abModifierIds), pbEnd, 0) -
                                std::begin(ptData->abModifierIds));
}

// Stores an id in the first empty slot; FALSE when none is left or the id
// cannot be held by a slot.
bool sStoreModifier(SMONSTERDATA* ptData, int32_t nId)
{
    const int32_t nSlot = sMonUniqueFirstFreeSlot(ptData);
    // An id of 0 would leave the slot looking empty, so it is refused like an id past the rows.
    // Duplicates aren't checked here; callers that care keep a MODUSED beside the slots.
    if (nSlot >= NO_SLOT || nId <= 0 || nId >= MAX_MONUMODS)
    {
        return false;
    }
    ptData->abModifierIds[nSlot] = static_cast<uint8_t>(nId);
    return true;
}

// A missing game counts as out of range too, so callers may use ptGame after this test fails.
bool sOutOfDifficulty(const SGAMEDATA* ptGame)
{
    return ptGame == nullptr || ptGame->bDifficulty >= FIRST_OUT_DIFFICULTY;
}

// A boss counts once in its region's boss count.
void sCountBoss(SGAMEDATA* ptGame, HUNIT hMonster, SMONSTERDATA* ptData)
{
    // The flag makes repeated calls harmless: MonUniqueSpawnSuperUnique calls this again after
    // MonUniqueSpawnOne has done so, and the region's count rises once.
    if ((ptData->wFlags & MONFLAG_COUNTED_BOSS) == 0)
    {
        SREGIONSTATS* ptRegion = ptGame != nullptr
                                     ? MonRegionGet(ptGame->ptMonsterRegions, MonsterGetRegionIndex(hMonster))
                                     : nullptr;
        if (ptRegion != nullptr)
        {
            ++ptRegion->nUniques;
        }
    }
    // Set even when no region was found, so a boss without one isn't counted by a later call
    // either.
    ptData->wFlags |= MONFLAG_COUNTED_BOSS;
}

// Each mode is one bit of the row's mask, at the position of its number. A class without a second
// stats row has no modes.
bool sHasModeBit(int32_t nClass, int32_t eMode)
{
    const SMONSTERSTATS2* ptRow = MonsterGetStats2Row(nClass);
    return ptRow != nullptr && ((ptRow->dwModes >> eMode) & 1u) != 0;
}

// Both pickers use this, for unique and champion modifiers alike. A row must be enabled, match the
// game's version, not exclude the monster's type and meet its `nFPick` condition.
bool sMonUniqueChampionModAllowed(HUNIT hMonster, const SMONUMODSTATS& tRow, BOOL bExpansion)
{
    if (tRow.nEnabled == 0 || (!bExpansion && tRow.nVersion >= VERSION_EXPANSION_ROW))
    {
        return false;
    }
    // Without a monster or a stats row the exclusions below can't be checked and are passed over.
    const SMONSTERSTATS* ptStats = hMonster != nullptr ? DataTablesGetMonStats(hMonster->nClass) : nullptr;
    for (const int16_t nExclude : tRow.nExclude)
    {
        // The equivalence row of the excluded type, at the monster's type.
        if (nExclude > 0 && ptStats != nullptr && DataTablesMonTypeIsA(nExclude, ptStats->nMonType) != 0)
        {
            return false;
        }
    }
    switch (tRow.nFPick)
    {
    case FPICK_ATTACK:
        return hMonster != nullptr && sHasModeBit(hMonster->nClass, MONMODE_ATTACK1);
    case FPICK_NO_MELEE:
        // A missing stats row passes here, while the attack and walk conditions need a row to
        // succeed. With a row, either of the two flags rules the modifier out.
        return ptStats == nullptr || (!DataTablesMonStatsHasFlag(*ptStats, MONSTATSFLAG_ISMELEE) &&
                                      !DataTablesMonStatsHasFlag(*ptStats, MONSTATSFLAG_NOMULTISHOT));
    case FPICK_WALK:
        return hMonster != nullptr && sHasModeBit(hMonster->nClass, MONMODE_WALK);
    default:
        return true;
    }
}

// Weighted pick among the unique modifiers for the game's difficulty, leaving out the ids in
// tUsed. Returns 0 when the difficulty is out of range or no row qualifies.
int32_t sMonUniquePickUniqueMod(SGAMEDATA* ptGame, HUNIT hMonster, const MODUSED& tUsed)
{
    if (sOutOfDifficulty(ptGame))
    {
        return 0;
    }
    const int32_t nDifficulty = ptGame->bDifficulty;
    CModPickList tList;
    for (int32_t nId = 0; nId < sPickableRows(); ++nId)
    {
        const SMONUMODSTATS& tRow = sgptDataTables->ptMonUModStats[nId];
        // Rows with `nChampion` set belong to sMonUniquePickChampionMod, so the two pickers never
        // offer the same row. A weight of 0 takes a row out for that difficulty.
        if (tRow.nUPick[nDifficulty] > 0 && tRow.nChampion == 0 && tUsed[nId] == 0 &&
            sMonUniqueChampionModAllowed(hMonster, tRow, ptGame->dwExpansion != 0))
        {
            tList.Add(nId, tRow.nUPick[nDifficulty]);
        }
    }
    return tList.Pick(&hMonster->tSeed);
}

// Reads the game without testing it: the caller must already have ruled out a null game and an
// out-of-range difficulty, as MonUniqueSetModifiers does. There is no used list, because a
// champion gets a single pick.
int32_t sMonUniquePickChampionMod(SGAMEDATA* ptGame, HUNIT hMonster)
{
    const int32_t nDifficulty = ptGame->bDifficulty;
    CModPickList tList;
    for (int32_t nId = 0; nId < sPickableRows(); ++nId)
    {
        const SMONUMODSTATS& tRow = sgptDataTables->ptMonUModStats[nId];
        if (tRow.nCPick[nDifficulty] > 0 && tRow.nChampion != 0 &&
            sMonUniqueChampionModAllowed(hMonster, tRow, ptGame->dwExpansion != 0))
        {
            tList.Add(nId, tRow.nCPick[nDifficulty]);
        }
    }
    return tList.Pick(&hMonster->tSeed);
}

// Carries the modifier id through the untyped argument of AIForEachMinion. It lives on the
// caller's stack for the length of that call.
struct SMINIONINIT
{
    int32_t nModifier;
};

// Passes 0 for bBoss, so a handler can tell a minion from its boss.
void sMonUniqueInitMinionCb(HUNIT hMinion, void* pArgument, int32_t*)
{
    MonUniqueRunInit(hMinion, static_cast<const SMINIONINIT*>(pArgument)->nModifier, 0);
}

// The boss's modifiers whose rows pass on, in slot order, into the minion's
// free slots.
void sCopyTransferMods(const SMONSTERDATA* ptBoss, SMONSTERDATA* ptMinion)
{
    // Reads the slots up to the first empty one; ids behind a gap would not be seen.
    const int32_t nBossSlots = sMonUniqueFirstFreeSlot(ptBoss);
    for (int32_t nSlot = 0; nSlot < nBossSlots; ++nSlot)
    {
        const SMONUMODSTATS* ptRow = MonUniqueGetModRow(ptBoss->abModifierIds[nSlot]);
        // The copy ends at the first id the minion can't store. With its slots full, the later
        // ones would fail as well.
        if (ptRow != nullptr && ptRow->nXfer != 0 && !sStoreModifier(ptMinion, ptBoss->abModifierIds[nSlot]))
        {
            return;
        }
    }
}

// The quest links and states of a superunique by its index, shared by the
// spawn (keyed by the row's `hcIdx`) and the restore (keyed by the index).
void sSuperUniqueQuestSetUp(SGAMEDATA* ptGame, HUNIT hBoss, int32_t nKey)
{
    switch (nKey)
    {
    case SUPERUNIQUE_WARDEN_06:
        StatsSetState(hBoss, STATE_CORPSECLAIMED, 1);
        QUESTSAttachUnitToQuest(ptGame, hBoss, QUESTID_A1_GUARD);
        break;
    case SUPERUNIQUE_BOG_SEER:
    case SUPERUNIQUE_REED_WARLOCK:
    case SUPERUNIQUE_MIRE_SAGE:
        QUESTSAttachUnitToQuest(ptGame, hBoss, QUESTID_A3_HUNT);
        break;
    case SUPERUNIQUE_CINDER_HERALD:
    case SUPERUNIQUE_ASH_ORACLE:
    case SUPERUNIQUE_SLAG_MARSHAL:
        QUESTSAttachUnitToQuest(ptGame, hBoss, QUESTID_A4_LAST);
        break;
    case SUPERUNIQUE_WARDEN_39:
        QUESTSAttachUnitToQuest(ptGame, hBoss, QUESTID_A1_STONES);
        break;
    case SUPERUNIQUE_WARDEN_42:
        StatsSetState(hBoss, STATE_CORPSECLAIMED, 1);
        QUESTSAttachUnitToQuest(ptGame, hBoss, QUESTID_A5_HUNT);
        break;
    case SUPERUNIQUE_WARDEN_43:
    case SUPERUNIQUE_WARDEN_44:
    case SUPERUNIQUE_WARDEN_45:
        QUESTSAttachUnitToQuest(ptGame, hBoss, QUESTID_A5_RITUAL);
        break;
    case SUPERUNIQUE_WARDEN_60:
        QUESTSAttachUnitToQuest(ptGame, hBoss, QUESTID_A5_PORTAL);
        break;
    default:
        break;
    }
}

// The special set-up of a freshly spawned superunique by its row's `hcIdx`.
void sSuperUniqueSpawnSetUp(SGAMEDATA* ptGame, HUNIT hBoss, int32_t nHcIdx)
{
    switch (nHcIdx)
    {
    case SUPERUNIQUE_WARDEN_06:
        sSuperUniqueQuestSetUp(ptGame, hBoss, nHcIdx);
        // The quest link is made first, then the guard's AI state is set.
        AISetState(ptGame, hBoss, SUnitGetAiControl(hBoss), AI_SPECIAL_GUARD_HOME);
        break;
    case SUPERUNIQUE_WARDEN_10:
    {
        // A remainder of 0 to 4 gives a group of 2 to 6, drawn from the boss's seed. One monster
        // of each class in the list below is added whatever the draw.
        const int32_t nCount = 2 + static_cast<int32_t>(SeedNextRandom(&hBoss->tSeed) % 5);
        for (int32_t nIndex = 0; nIndex < nCount; ++nIndex)
        {
            MonSpawnAtUnit(ptGame, hBoss, MONSTER_MUD_COLOSSUS, MONMODE_NEUTRAL, 4, SPAWN_NEW_ID);
        }
        for (const int32_t nClass :
             {MONSTER_RESERVED276, MONSTER_RESERVED382, MONSTER_RESERVED385, MONSTER_RESERVED389})
        {
            MonSpawnAtUnit(ptGame, hBoss, nClass, MONMODE_NEUTRAL, 4, SPAWN_NEW_ID);
        }
        break;
    }
    case SUPERUNIQUE_BOG_SEER:
    case SUPERUNIQUE_REED_WARLOCK:
    case SUPERUNIQUE_MIRE_SAGE:
    case SUPERUNIQUE_WARDEN_43:
    case SUPERUNIQUE_WARDEN_44:
    case SUPERUNIQUE_WARDEN_45:
        sSuperUniqueQuestSetUp(ptGame, hBoss, nHcIdx);
        // The quest code is told of the spawn after the boss has been attached to its quest.
        QUESTSSuperUniqueSpawned(ptGame, hBoss);
        break;
    case SUPERUNIQUE_WARDEN_42:
        MonSpawnMinionsOf(ptGame, hBoss, MONSTER_SHIFTING_HUSK, MONMODE_NEUTRAL, 20, 20, 0);
        sSuperUniqueQuestSetUp(ptGame, hBoss, nHcIdx);
        QUESTSSuperUniqueSpawned(ptGame, hBoss);
        break;
    case SUPERUNIQUE_WARDEN_60:
        // The boss is set as its own owner, as MonUniqueSpawnOne has already done for each boss
        // with monster data.
        AISetOwner(ptGame, hBoss, UnitGetId(hBoss), AI_OWNER_MONSTER, 1, 0);
        // The class is first replaced by its variant for the boss's room, unlike the fixed class
        // used for SUPERUNIQUE_WARDEN_42.
        MonSpawnMinionsOf(ptGame, hBoss, MonsterGetLevelVariant(UnitGetRoom(hBoss), MONSTER_SHIFTING_HUSK),
                          MONMODE_NEUTRAL, 10, 20, SPAWN_NEW_ID);
        sSuperUniqueQuestSetUp(ptGame, hBoss, nHcIdx);
        break;
    case SUPERUNIQUE_WARDEN_62:
        MonSpawnMinionsOf(ptGame, hBoss, MONSTER_RESERVED634, MONMODE_NEUTRAL, 20, 10, SPAWN_NEW_ID);
        break;
    default:
        // Rows with a quest link but no extra spawns end here too, such as SUPERUNIQUE_WARDEN_39.
        // An index without a link changes nothing.
        sSuperUniqueQuestSetUp(ptGame, hBoss, nHcIdx);
        break;
    }
}

// One bit per superunique, eight to a byte: index 13 is bit 5 of byte 1. An index outside the bit
// array reads as not spawned.
bool sSuperUniqueSpawned(const SGAMEDATA* ptGame, int32_t nIndex)
{
    return nIndex >= 0 && nIndex < ptGame->nSuperUniqueBits &&
           (ptGame->pbSuperUniqueSpawned[nIndex / 8] & (1u << (nIndex % 8))) != 0;
}

// An index outside the array is dropped silently, so that superunique can be spawned again in the
// same game.
void sMarkSuperUniqueSpawned(SGAMEDATA* ptGame, int32_t nIndex)
{
    if (nIndex >= 0 && nIndex < ptGame->nSuperUniqueBits)
    {
        ptGame->pbSuperUniqueSpawned[nIndex / 8] |= static_cast<uint8_t>(1u << (nIndex % 8));
    }
}

// Places a monster with its stored unit id: at the point, then near it, then
// at a free spot of the room, then at the nearest free subtile of any room.
HUNIT sPlaceWithId(SGAMEDATA* ptGame, HROOM hRoom, int32_t nX, int32_t nY, int32_t nClass, uint32_t dwUnitId)
{
    // Each later step runs only while no unit has been made, and all of them use the same stored
    // id and SPAWN_GIVEN_ID.
    HUNIT hMonster = MonSpawnAtEx(ptGame, hRoom, nX, nY, nClass, MONMODE_NEUTRAL, dwUnitId, SEARCH_POINT_ONLY,
                                  SPAWN_GIVEN_ID);
    if (hMonster == nullptr)
    {
        hMonster = MonSpawnAtEx(ptGame, hRoom, nX, nY, nClass, MONMODE_NEUTRAL, dwUnitId, SEARCH_NEAR,
                                SPAWN_GIVEN_ID);
    }
    int32_t nFoundX = 0;
    int32_t nFoundY = 0;
    if (hMonster == nullptr && MonSpawnFindPosition(ptGame, hRoom, nullptr, nClass, &nFoundX, &nFoundY, 0))
    {
        hMonster = MonSpawnAtEx(ptGame, hRoom, nFoundX, nFoundY, nClass, MONMODE_NEUTRAL, dwUnitId,
                                SEARCH_POINT_ONLY, SPAWN_GIVEN_ID);
    }
    // The spiral search needs a room to start from. tPoint goes in as the requested point and is
    // read back as the found one, while hFound stays null if nothing turned up.
    if (hMonster == nullptr && hRoom != nullptr)
    {
        SCOLLISIONPOINT tPoint{nX, nY};
        HROOM hFound = nullptr;
        CollisionSpiralFindFreeCoordinate(hRoom, &tPoint, SPIRAL_SIZE, SPIRAL_MASK, &hFound);
        if (hFound != nullptr)
        {
            // Spawns in hFound rather than hRoom, because the free subtile may lie in another
            // room.
            hMonster = MonSpawnAtEx(ptGame, hFound, tPoint.nX, tPoint.nY, nClass, MONMODE_NEUTRAL, dwUnitId,
                                    SEARCH_POINT_ONLY, SPAWN_GIVEN_ID);
        }
    }
    return hMonster;
}

} // namespace

HUNIT MonUniqueSpawnOne(SGAMEDATA* ptGame, HROOM hRoom, SLOGICALROOM* ptLogicalRoom, int32_t nX, int32_t nY,
                        uint32_t dwUnitId, int32_t nClass, BOOL bSearch)
{
    // Both coordinates must be 0 to ask for a search: a point like (0, 40) is taken as given. The
    // found position replaces nX and nY for all the spawn paths below.
    if (nX == 0 && nY == 0 && !MonSpawnFindPosition(ptGame, hRoom, ptLogicalRoom, nClass, &nX, &nY, bSearch))
    {
        return nullptr;
    }
    HUNIT hBoss = nullptr;
    // A logical room takes precedence: dwUnitId isn't used on this path, and there is one attempt,
    // at the exact point.
    if (ptLogicalRoom != nullptr)
    {
        hBoss = MonSpawnAtLogical(ptGame, hRoom, ptLogicalRoom, nX, nY, nClass, MONMODE_NEUTRAL,
                                  SEARCH_POINT_ONLY, SPAWN_NEW_ID);
    }
    else if (dwUnitId == NO_UNIT_ID)
    {
        hBoss = MonSpawnAt(ptGame, hRoom, nX, nY, nClass, MONMODE_NEUTRAL, SEARCH_POINT_ONLY, SPAWN_NEW_ID);
        if (hBoss == nullptr)
        {
            hBoss = MonSpawnAt(ptGame, hRoom, nX, nY, nClass, MONMODE_NEUTRAL, SEARCH_NEAR, SPAWN_NEW_ID);
        }
    }
    else
    {
        hBoss = sPlaceWithId(ptGame, hRoom, nX, nY, nClass, dwUnitId);
    }
    SMONSTERDATA* ptData = sMonUniqueGetData(hBoss);
    if (ptData == nullptr)
    {
        // Null when the placement failed. A unit without monster data is handed back as it is,
        // uncounted and unflagged.
        return hBoss;
    }
    sCountBoss(ptGame, hBoss, ptData);
    // The unique flag is in place before the quest code hears of the boss.
    ptData->wFlags |= MONFLAG_UNIQUE;
    QUESTSUniqueSpawned(ptGame, hBoss);
    // The boss becomes its own owner. MonUniqueSpawnMinions later gives the minions this same
    // owner id, with 0 in place of the 1 passed here.
    AISetOwner(ptGame, hBoss, UnitGetId(hBoss), AI_OWNER_MONSTER, 1, 0);
    return hBoss;
}

void MonUniqueSetModifiers(SGAMEDATA* ptGame, HUNIT hMonster, BOOL bChampionAllowed)
{
    SMONSTERDATA* ptData = sMonUniqueGetData(hMonster);
    // Needs at least two free slots. With one or none left, the monster keeps the modifiers it has
    // and no draw is made.
    if (sOutOfDifficulty(ptGame) || ptData == nullptr || sMonUniqueFirstFreeSlot(ptData) >= NO_SLOT - 1)
    {
        return;
    }
    // The percentage is constant 0: a value of 20 makes draws 0 to 19 a champion. With champions
    // not allowed, the roll is skipped and the seed isn't advanced for it.
    if (bChampionAllowed && static_cast<int32_t>(SeedNextRandom(&hMonster->tSeed) % 100) <
                                MonUniqueGetConstant(CHAMPION_CHANCE_CONSTANT))
    {
        // The flag stays even if no champion modifier qualifies, and it stops
        // MonUniqueSpawnMinions from giving this boss minions.
        ptData->wFlags |= MONFLAG_CHAMPION;
        sStoreModifier(ptData, sMonUniquePickChampionMod(ptGame, hMonster));
        return;
    }
    const int32_t nFirst = sMonUniqueFirstFreeSlot(ptData);
    // Difficulty 2 asks for 3 modifiers when the draw adds 0. The free slots cap the count, so
    // modifiers already present reduce what can be added.
    const int32_t nCount = std::min<int32_t>(ptGame->bDifficulty + 1 +
                                                 static_cast<int32_t>(SeedRandomRange(&hMonster->tSeed, 1)),
                                             NO_SLOT - nFirst);
    MODUSED tUsed{};
    // Modifiers the monster already carries count as used, so the picks below can't repeat them.
    for (int32_t nSlot = 0; nSlot < nFirst; ++nSlot)
    {
        sMarkUsed(tUsed, ptData->abModifierIds[nSlot]);
    }
    for (int32_t nIndex = 0; nIndex < nCount; ++nIndex)
    {
        const int32_t nId = sMonUniquePickUniqueMod(ptGame, hMonster, tUsed);
        // An empty pick ends the loop: the used list only grows, so another round would find
        // nothing either.
        if (nId == 0 || !sStoreModifier(ptData, nId))
        {
            return;
        }
        sMarkUsed(tUsed, nId);
    }
}

// Works in two parts: it spawns and links the minions if asked, then runs the init handlers for
// the boss and all its linked minions. The second part runs with bSpawn 0 as well, which is how
// MonUniqueMakeBoss and MonUniqueSpawnWithMods use it. Modifiers must be in the slots before this
// call to be initialised.
void MonUniqueSpawnMinions(SGAMEDATA* ptGame, HROOM, SLOGICALROOM* ptLogicalRoom, HUNIT hBoss, BOOL bSpawn,
                           int32_t nMin, int32_t nMax)
{
    SMONSTERDATA* ptBoss = sMonUniqueGetData(hBoss);
    if (ptBoss == nullptr)
    {
        return;
    }
    // A champion gets no minions whatever the caller asks for, so MonUniqueSetModifiers has to run
    // first.
    if (bSpawn && (ptBoss->wFlags & MONFLAG_CHAMPION) == 0)
    {
        const SMONSTERSTATS* ptStats = DataTablesGetMonStats(hBoss->nClass);
        // The first minion class of the boss's row is used if it names a valid row. Otherwise the
        // minions are of the boss's own class.
        const int32_t nMinionClass =
            ptStats != nullptr && DataTablesGetMonStats(ptStats->nMinion[0]) != nullptr ? ptStats->nMinion[0]
                                                                                        : hBoss->nClass;
        // Group sizes come from data: the sum is taken in 64 bits and a
        // maximum below the minimum draws nothing.
        const int64_t llRange = std::clamp<int64_t>(static_cast<int64_t>(nMax) - nMin + 1, 0, INT32_MAX);
        // For 3 to 6 minions the range is 4, the draw 0 to 3 and the count 3 to 6. For 0 and 0 the
        // range is 1 and the count 0.
        const int64_t llCount =
            nMin + static_cast<int64_t>(SeedRandomRange(&hBoss->tSeed, static_cast<int32_t>(llRange)));
        const int32_t nCount = static_cast<int32_t>(std::min<int64_t>(llCount, INT32_MAX));
        for (int32_t nIndex = 0; nIndex < nCount; ++nIndex)
        {
            HUNIT hMinion = ptLogicalRoom != nullptr
                                ? MonSpawnNearUnit(ptGame, ptLogicalRoom, hBoss, nMinionClass,
                                                   MONMODE_NEUTRAL, SEARCH_MINION, SPAWN_NEW_ID)
                                : MonSpawnAtUnit(ptGame, hBoss, nMinionClass, MONMODE_NEUTRAL, SEARCH_MINION,
                                                 SPAWN_NEW_ID);
            SMONSTERDATA* ptMinion = sMonUniqueGetData(hMinion);
            if (ptMinion == nullptr)
            {
                // A minion that can't be placed is skipped without a replacement, so the group may
                // end up smaller than the draw.
                continue;
            }
            sCopyTransferMods(ptBoss, ptMinion);
            AISetOwner(ptGame, hMinion, UnitGetId(hBoss), AI_OWNER_MONSTER, 0, 0);
            // The link to the boss has to exist before the init part below, which reaches the
            // minions through AIForEachMinion.
            AIAddMinion(ptGame, hBoss, hMinion);
            AISetForcedTarget(hMinion, hBoss);
            ptMinion->wFlags |= MONFLAG_MINION;
        }
    }
    // Runs one modifier for the boss and then for each minion. Minions therefore get the init
    // handlers of all the boss's modifiers, including those whose rows don't pass on into their
    // slots.
    const auto fnInit = [hBoss](int32_t nModifier)
    {
        MonUniqueRunInit(hBoss, nModifier, 1);
        SMINIONINIT tArgument{nModifier};
        int32_t nResult = 0;
        AIForEachMinion(hBoss, &tArgument, &nResult, sMonUniqueInitMinionCb);
    };
    for (const int32_t nModifier : sgcAlwaysInitIds)
    {
        fnInit(nModifier);
    }
    // The slots are read anew each time: an init handler may not change
    // them, but the count is bounded by the array either way.
    const int32_t nSlots = sMonUniqueFirstFreeSlot(ptBoss);
    for (int32_t nSlot = 0; nSlot < nSlots; ++nSlot)
    {
        fnInit(ptBoss->abModifierIds[nSlot]);
    }
}

HUNIT MonUniqueSpawnBoss(SGAMEDATA* ptGame, HROOM hRoom, SLOGICALROOM* ptLogicalRoom, int32_t nClass,
                         BOOL bChampionAllowed, int32_t nX, int32_t nY, BOOL bSearch)
{
    if (sOutOfDifficulty(ptGame))
    {
        return nullptr;
    }
    // The coordinates are cut to 16 bits before use. If both come out as 0, the position is
    // searched for instead.
    HUNIT hBoss = MonUniqueSpawnOne(ptGame, hRoom, ptLogicalRoom, static_cast<uint16_t>(nX),
                                    static_cast<uint16_t>(nY), NO_UNIT_ID, nClass, bSearch);
    if (hBoss == nullptr)
    {
        return nullptr;
    }
    MonUniqueSetModifiers(ptGame, hBoss, bChampionAllowed);
    // Asks for 3 to 6 minions. If MonUniqueSetModifiers made the boss a champion, none are spawned
    // and just the init handlers run.
    MonUniqueSpawnMinions(ptGame, hRoom, ptLogicalRoom, hBoss, 1, 3, 6);
    return hBoss;
}

HUNIT MonUniqueSpawnSuperUnique(SGAMEDATA* ptGame, HROOM hRoom, int32_t nX, int32_t nY, int32_t nId)
{
    const SSUPERUNIQUESTATS* ptRow = DataTablesGetSuperUnique(nId);
    if (sOutOfDifficulty(ptGame) || ptRow == nullptr || ptRow->nClass < 0)
    {
        return nullptr;
    }
    // A row with `nStacks` 0 may appear once per game. Other rows are spawned again even though
    // their bit is set.
    if (ptRow->nStacks == 0 && sSuperUniqueSpawned(ptGame, nId))
    {
        return nullptr;
    }
    // Clearing both coordinates makes MonUniqueSpawnOne search for a spot itself.
    if (ptRow->nAutoPos != 0)
    {
        nX = 0;
        nY = 0;
    }
    HUNIT hBoss = MonUniqueSpawnOne(ptGame, hRoom, nullptr, nX, nY, NO_UNIT_ID, ptRow->nClass, 0);
    SMONSTERDATA* ptData = sMonUniqueGetData(hBoss);
    if (ptData == nullptr)
    {
        return hBoss;
    }
    // Marked after the spawn has succeeded, so a failed placement leaves the superunique available
    // for another attempt.
    sMarkSuperUniqueSpawned(ptGame, nId);
    ptData->wFlags |= MONFLAG_SUPERUNIQUE;
    ptData->wSuperUniqueId = static_cast<uint16_t>(nId);
    if (sMonUniqueFirstFreeSlot(ptData) >= SUPERUNIQUE_LAST_SET_UP_SLOT)
    {
        return hBoss;
    }
    MODUSED tUsed{};
    bool bAura = false;
    for (const int32_t nMod : ptRow->nMod)
    {
        if (nMod == MONUMOD_NONE)
        {
            // The first empty column ends the row's list, and columns behind it aren't read.
            break;
        }
        // This modifier is left out of the slots and of tUsed, but the columns after it are still
        // read.
        if (nMod == MONUMOD_KNOCKFLASK)
        {
            continue;
        }
        bAura = bAura || nMod == MONUMOD_AURABORNE;
        // Only ids that were really stored are marked. A column repeating an earlier id would
        // still take a second slot.
        if (sStoreModifier(ptData, nMod))
        {
            sMarkUsed(tUsed, nMod);
        }
    }
    // Each difficulty step above 0 adds one random modifier: none at 0, one at 1, two at 2, fewer
    // if the slots or the candidates run out.
    for (int32_t nIndex = 0; nIndex < ptGame->bDifficulty; ++nIndex)
    {
        const int32_t nPicked = sMonUniquePickUniqueMod(ptGame, hBoss, tUsed);
        if (nPicked == 0 || !sStoreModifier(ptData, nPicked))
        {
            break;
        }
        sMarkUsed(tUsed, nPicked);
    }
    int32_t nMin = ptRow->nMinGrp;
    int32_t nMax = ptRow->nMaxGrp;
    // A group of 4 to 6 becomes 6 to 8 at difficulty 2. If either bound is 0, both are left as the
    // row has them, so a row without minions stays without.
    if (nMin != 0 && nMax != 0)
    {
        nMin = static_cast<int32_t>(
            std::min<int64_t>(static_cast<int64_t>(nMin) + ptGame->bDifficulty, INT32_MAX));
        nMax = static_cast<int32_t>(
            std::min<int64_t>(static_cast<int64_t>(nMax) + ptGame->bDifficulty, INT32_MAX));
    }
    MonUniqueSpawnMinions(ptGame, hRoom, nullptr, hBoss, 1, nMin, nMax);
    if (bAura)
    {
        // The aura follows the name seed the group's init has just drawn.
        MonUniqueRunInit(hBoss, MONUMOD_AURABORNE, 1);
    }
    sSuperUniqueSpawnSetUp(ptGame, hBoss, ptRow->nHcIdx);
    sCountBoss(ptGame, hBoss, ptData);
    // Stored after the minions were spawned, so it isn't copied to them, and after the group's
    // init, so its handler has to be run here for the boss alone.
    if (sStoreModifier(ptData, MONUMOD_BOSSMARK))
    {
        MonUniqueRunInit(hBoss, MONUMOD_BOSSMARK, 1);
    }
    return hBoss;
}

// Restores a boss from stored values: unit id, modifiers, name seed and superunique index. No new
// modifiers are picked and no minions are spawned; MonUniqueSpawnAt restores a minion.
HUNIT MonUniqueSpawnWithMods(SGAMEDATA* ptGame, HROOM hRoom, int32_t nX, int32_t nY, int32_t nClass,
                             uint32_t dwUnitId, uint16_t wNameSeed, BOOL bChampion, BOOL bSuperUnique,
                             uint16_t wSuperUniqueId, const uint8_t* pbModifierIds)
{
    HUNIT hBoss = MonUniqueSpawnOne(ptGame, hRoom, nullptr, nX, nY, dwUnitId, nClass, 1);
    SMONSTERDATA* ptData = sMonUniqueGetData(hBoss);
    if (ptData == nullptr)
    {
        return hBoss;
    }
    // The stored state decides in both directions, so a champion flag already on the unit is
    // cleared if the stored boss had none.
    ptData->wFlags = bChampion ? (ptData->wFlags | MONFLAG_CHAMPION) : (ptData->wFlags & ~MONFLAG_CHAMPION);
    bool bAura = false;
    if (pbModifierIds != nullptr)
    {
        // All the slots are overwritten, so the caller must hand in a full array of
        // NUM_MONSTER_MODIFIERS ids, with 0 for the empty ones.
        std::copy_n(pbModifierIds, NUM_MONSTER_MODIFIERS, ptData->abModifierIds);
        bAura = std::find(pbModifierIds, pbModifierIds + NUM_MONSTER_MODIFIERS, MONUMOD_AURABORNE) !=
                pbModifierIds + NUM_MONSTER_MODIFIERS;
    }
    MonUniqueSpawnMinions(ptGame, hRoom, nullptr, hBoss, 0, 0, 0);
    // Written after the group's init, which would otherwise have the last word on the name seed.
    // The aura handler below then runs with the stored seed.
    ptData->wNameSeed = wNameSeed;
    if (bAura)
    {
        MonUniqueRunInit(hBoss, MONUMOD_AURABORNE, 1);
    }
    if (bSuperUnique)
    {
        ptData->wFlags |= MONFLAG_SUPERUNIQUE;
        ptData->wSuperUniqueId = wSuperUniqueId;
        // Only the quest links and states are repeated here. The extra monsters of
        // sSuperUniqueSpawnSetUp aren't spawned a second time.
        sSuperUniqueQuestSetUp(ptGame, hBoss, wSuperUniqueId);
    }
    return hBoss;
}

// Restores a minion under its stored unit id. It tries the point, then a search around it, then a
// free position in the room, and returns null if all three fail.
HUNIT MonUniqueSpawnAt(SGAMEDATA* ptGame, HROOM hRoom, int32_t nX, int32_t nY, int32_t nClass,
                       uint32_t dwUnitId, const uint8_t* pbModifierIds)
{
    HUNIT hMinion = MonSpawnAtEx(ptGame, hRoom, nX, nY, nClass, MONMODE_NEUTRAL, dwUnitId, SEARCH_POINT_ONLY,
                                 SPAWN_GIVEN_ID);
    if (hMinion == nullptr)
    {
        hMinion = MonSpawnAtEx(ptGame, hRoom, nX, nY, nClass, MONMODE_NEUTRAL, dwUnitId,
                               SEARCH_RESTORED_MINION, SPAWN_GIVEN_ID);
    }
    int32_t nFoundX = 0;
    int32_t nFoundY = 0;
    if (hMinion == nullptr && MonSpawnFindPosition(ptGame, hRoom, nullptr, nClass, &nFoundX, &nFoundY, 1))
    {
        hMinion = MonSpawnAtEx(ptGame, hRoom, nFoundX, nFoundY, nClass, MONMODE_NEUTRAL, dwUnitId,
                               SEARCH_POINT_ONLY, SPAWN_GIVEN_ID);
    }
    SMONSTERDATA* ptData = sMonUniqueGetData(hMinion);
    if (ptData == nullptr)
    {
        return hMinion;
    }
    if (pbModifierIds != nullptr)
    {
        std::copy_n(pbModifierIds, NUM_MONSTER_MODIFIERS, ptData->abModifierIds);
    }
    ptData->wFlags |= MONFLAG_MINION;
    for (const int32_t nModifier : sgcAlwaysInitIds)
    {
        MonUniqueRunInit(hMinion, nModifier, 0);
    }
    // Empty slots are passed on too; MonUniqueRunInit does nothing for an id without a handler.
    // The handlers run with bBoss 0, as for minions spawned with their boss.
    for (const uint8_t bId : ptData->abModifierIds)
    {
        MonUniqueRunInit(hMinion, bId, 0);
    }
    return hMinion;
}

// Turns an existing monster into a champion with the given modifier. Returns 0 for an unusable
// game or unit or an existing champion, which stops the init handlers from being run on it twice.
BOOL MonUniqueMakeChampion(SGAMEDATA* ptGame, HUNIT hMonster, int32_t nModifier)
{
    SMONSTERDATA* ptData = sMonUniqueGetData(hMonster);
    if (sOutOfDifficulty(ptGame) || ptData == nullptr || (ptData->wFlags & MONFLAG_CHAMPION) != 0)
    {
        return 0;
    }
    sCountBoss(ptGame, hMonster, ptData);
    ptData->wFlags |= MONFLAG_UNIQUE | MONFLAG_CHAMPION;
    // With every slot taken, the monster still becomes a champion and the result is 1, but nothing
    // is stored and no init handler runs.
    if (sMonUniqueFirstFreeSlot(ptData) < NO_SLOT)
    {
        // The champion flag keeps minions away: only the group's init runs.
        sStoreModifier(ptData, nModifier);
        MonUniqueSpawnMinions(ptGame, UnitGetRoom(hMonster), nullptr, hMonster, 1, 0, 0);
    }
    return 1;
}

// Turns an existing monster into a boss with random modifiers, or into a champion if the roll in
// MonUniqueSetModifiers says so.
void MonUniqueMakeBoss(SGAMEDATA* ptGame, HUNIT hMonster)
{
    SMONSTERDATA* ptData = sMonUniqueGetData(hMonster);
    if (sOutOfDifficulty(ptGame) || ptData == nullptr)
    {
        return;
    }
    ptData->wFlags |= MONFLAG_UNIQUE;
    sCountBoss(ptGame, hMonster, ptData);
    MonUniqueSetModifiers(ptGame, hMonster, 1);
    // With bSpawn 0 no minions are made; the call is there for the init handlers of the new
    // modifiers.
    MonUniqueSpawnMinions(ptGame, UnitGetRoom(hMonster), nullptr, hMonster, 0, 0, 0);
    hMonster->dwFlags |= UNITFLAG_MADE_BOSS;
    MonsterChangeFlagsEx(hMonster, MONFLAGEX_MADE_BOSS, 1);
}
