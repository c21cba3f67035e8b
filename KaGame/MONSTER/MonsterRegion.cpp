// The monster regions of a game: one per level, made once from the levels
// table, with the classes a level uses, their appearance sets and the counts
// that follow the monsters as they spawn, change sides and die.
#include <algorithm>
#include <array>
#include <cstring>

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/MONSTER/MonsterServices.h"

namespace
{

// The game's region array: entry 0 is not used. A game's table is made empty
// with what its regions are drawn from and is filled on its first look-up:
// the regions take some hundred kilobytes, and a game no player enters never
// needs them. The draws come from a seed of the table's own, so they do not
// depend on when they are made.
struct SREGIONTABLE
{
    int32_t nCount;            // entries, level ids 0 .. nCount - 1
    SREGIONSTATS** pptRegions; // null until filled; the regions follow in its block
    HPALUPOOL hPool;
    // Set by MonRegionCreateAll and read when MonRegionGet fills the table; MonRegionFill draws
    // from its caller's seed instead.
    uint32_t dwSeed;
    int32_t nDifficulty;
    BOOL bExpansion;
};

constexpr int32_t sgcMaxVariantWeight = 254;
// Redraws allowed for the first pick of a level that wants a ranged class.
constexpr int32_t sgcRangedRetries = 20;
// Draws made for one extra appearance set; the last is kept even if it repeats a stored set.
constexpr int32_t sgcSetRetries = 3;
// Classes that never get a node.
constexpr std::array<int32_t, 4> sgcNoNodeClasses = {MONSTER_RESERVED195, MONSTER_RESERVED196,
                                                     MONSTER_RESERVED294, MONSTER_RESERVED296};
// Moves between this alignment and 0 leave nLiveCount alone in MonRegionOnAlignChange.
constexpr int32_t sgcAlignAlly = 4;

// Null for a null unit or one that is not a monster, so the type data is read as monster data only
// when it is.
SMONSTERDATA* sData(HUNIT hUnit)
{
    return hUnit != nullptr && hUnit->eType == UNIT_MONSTER ? hUnit->uTypeData.ptMonsterData : nullptr;
}

// The region comes from the index kept in the monster's data, not from the room it stands in, so a
// monster that walks into another level still counts for its own region.
SREGIONSTATS* sRegionOfUnit(void* ptRegions, HUNIT hUnit)
{
    const SMONSTERDATA* ptData = sData(hUnit);
    return ptData != nullptr ? MonRegionGet(ptRegions, ptData->nRegionIndex) : nullptr;
}

// Expects a zero-filled region and a difficulty already checked by sNewTable, since it indexes the
// per-difficulty columns directly. The node and monster counts are not set here and start from
// that zero fill.
void sFillRegion(SREGIONSTATS* ptRegion, const SLEVELDATA* ptLevel, int32_t nLevelId, int32_t nDifficulty,
                 BOOL bExpansion)
{
    ptRegion->bAct = ptLevel->nAct;
    ptRegion->nDensity = ptLevel->nMonDen[nDifficulty];
    ptRegion->bUniqueMin = ptLevel->nMonUMin[nDifficulty];
    ptRegion->bUniqueMax = ptLevel->nMonUMax[nDifficulty];
    ptRegion->bWandererChance = ptLevel->nMonWndr;
    ptRegion->nLevelId = nLevelId;
    ptRegion->bQuestLevel = ptLevel->nQuest;
    const int32_t nMonsterLevel =
        bExpansion ? ptLevel->nMonLvlEx[nDifficulty] : ptLevel->nMonLvl[nDifficulty];
    ptRegion->nMonsterLevel[0] = nMonsterLevel;
    ptRegion->nMonsterLevel[1] = nMonsterLevel;
    // These two start at -1, which the zero fill of the block would not give them.
    ptRegion->nAttackChoice = -1;
    ptRegion->nRoomCount = -1;
}

// Draws the level's classes from its candidate list into the region's nodes.
void sPickClasses(SREGIONSTATS* ptRegion, const SLEVELDATA* ptLevel, int32_t nDifficulty, SSEED* hRand)
{
    // Difficulty 0 has its own candidate list; the higher difficulties share the other one.
    const int16_t* pnList = nDifficulty == 0 ? ptLevel->nMon : ptLevel->nNMon;
    int32_t nCandidates = nDifficulty == 0 ? ptLevel->nMonCount : ptLevel->nNMonCount;
    // Keeps the copy below inside the local array, whatever count the table row holds.
    nCandidates = std::clamp(nCandidates, 0, LEVEL_MONSTER_SLOTS);
    std::array<int16_t, LEVEL_MONSTER_SLOTS> anCandidates{};
    std::copy_n(pnList, nCandidates, anCandidates.begin());
    // The MONSTER_NODES bound also keeps the node index in range, as each pick adds at most one
    // node to a region that starts with none.
    const int32_t nPicks = std::min<int32_t>({ptLevel->nNumMon, MONSTER_NODES, nCandidates});
    for (int32_t nPick = 0; nPick < nPicks && nCandidates > 0; ++nPick)
    {
        int32_t nIndex = static_cast<int32_t>(SeedRandomRange(hRand, nCandidates));
        if (nPick == 0 && ptLevel->nRangedSpawn != 0)
        {
            // A candidate that is not ranged is drawn again, up to 20 times. The twentieth redraw
            // is used without a check, so a list with no ranged class still ends the loop and
            // yields a pick.
            for (int32_t nTry = 0; nTry < sgcRangedRetries; ++nTry)
            {
                const SMONSTERSTATS* ptRow = DataTablesGetMonStats(anCandidates[nIndex]);
                if (ptRow != nullptr && DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_RANGEDTYPE))
                {
                    break;
                }
                nIndex = static_cast<int32_t>(SeedRandomRange(hRand, nCandidates));
            }
        }
        const int32_t nClass = anCandidates[nIndex];
        // Closes the gap so the same entry cannot be drawn twice: with four candidates and nIndex
        // 1, entries 2 and 3 move down to 1 and 2, and the next draw is out of three.
        std::copy(anCandidates.begin() + nIndex + 1, anCandidates.begin() + nCandidates,
                  anCandidates.begin() + nIndex);
        --nCandidates;
        const SMONSTERSTATS* ptRow = DataTablesGetMonStats(nClass);
        // A class that may not spawn has already used up its pick, so a region can end with fewer
        // nodes than nNumMon.
        if (ptRow == nullptr || !DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_ISSPAWN))
        {
            continue;
        }
        SMONSTERNODE& tNode = ptRegion->tNodes[ptRegion->bNodeCount];
        tNode.wClass = static_cast<uint16_t>(nClass);
        tNode.bRarity = ptRow->nRarity;
        ptRegion->bTotalRarity = static_cast<uint8_t>(ptRegion->bTotalRarity + ptRow->nRarity);
        // Counts only the classes drawn here, while bNodeCount also grows later when
        // MonRegionGetRowForMonster adds a node.
        ++ptRegion->bLevelClasses;
        ++ptRegion->bNodeCount;
    }
    // The appearance sets are drawn after all the classes, from the same seed. Changing this order
    // would change what a given seed produces.
    for (int32_t nNode = 0; nNode < ptRegion->bNodeCount; ++nNode)
    {
        MonChooseComponentSets(hRand, &ptRegion->tNodes[nNode], MONSTER_NODE_SETS);
    }
}

// An empty table for the levels table's rows; null when there are too few
// rows or the difficulty is out of range.
SREGIONTABLE* sNewTable(HPALUPOOL hPool, int32_t nDifficulty, BOOL bExpansion)
{
    // A missing difficulty row is only logged; the checks below decide whether a table is made.
    if (DataTablesGetDifficultyLevel(nDifficulty) == nullptr)
    {
        PaluWriteLog("pctDifficultyLevel");
    }
    const int32_t nLevels = sgtDataTables.nLevelData;
    // Level id 0 has no region, so at least two rows are needed for a single usable level.
    if (nLevels < 2 || nDifficulty < 0 || nDifficulty >= NUM_DIFFICULTIES)
    {
        return nullptr;
    }
    auto* ptTable =
        static_cast<SREGIONTABLE*>(PaluAllocPoolMemory(hPool, sizeof(SREGIONTABLE), __FILE__, __LINE__));
    if (ptTable != nullptr)
    {
        // pptRegions is not set here: the pool memory is relied on to be zero-filled, and the null
        // pointer is what tells MonRegionGet that the table still has to be filled.
        ptTable->nCount = nLevels;
        ptTable->hPool = hPool;
        ptTable->nDifficulty = nDifficulty;
        ptTable->bExpansion = bExpansion;
    }
    return ptTable;
}

// Draws every level's region into one block: the level pointers, then the
// regions (zero-filled; a level without a row keeps a null entry).
void sFillTable(SREGIONTABLE* ptTable, SSEED* hRand)
{
    const auto nLevels = static_cast<size_t>(ptTable->nCount);
    // Rounds the pointer array up so that the first region behind it is aligned. For example, 40
    // pointer bytes with an alignment of 16 give 55 / 16 * 16 = 48.
    const size_t nPointerBytes = (sizeof(SREGIONSTATS*) * nLevels + alignof(SREGIONSTATS) - 1) /
                                 alignof(SREGIONSTATS) * alignof(SREGIONSTATS);
    auto* pbBlock = static_cast<uint8_t*>(PaluAllocPoolMemory(
        ptTable->hPool, nPointerBytes + sizeof(SREGIONSTATS) * nLevels, __FILE__, __LINE__));
    PALU_ASSERT_TEXT(pbBlock != nullptr, "ptRegions");
    auto* pptRegions = reinterpret_cast<SREGIONSTATS**>(pbBlock);
    auto* ptRegions = reinterpret_cast<SREGIONSTATS*>(pbBlock + nPointerBytes);
    // Regions are indexed by level id, so slot 0 stays zeroed and its pointer null.
    for (int32_t nLevelId = 1; nLevelId < ptTable->nCount; ++nLevelId)
    {
        const SLEVELDATA* ptLevel = DataTablesGetLevelData(nLevelId);
        if (ptLevel == nullptr)
        {
            continue;
        }
        SREGIONSTATS* ptRegion = &ptRegions[nLevelId];
        sFillRegion(ptRegion, ptLevel, nLevelId, ptTable->nDifficulty, ptTable->bExpansion);
        sPickClasses(ptRegion, ptLevel, ptTable->nDifficulty, hRand);
        pptRegions[nLevelId] = ptRegion;
    }
    // Stored last, once every region is drawn. It is also the start of the block, so freeing this
    // one pointer releases the regions too.
    ptTable->pptRegions = pptRegions;
}

} // namespace

// Null for a null table, an id outside 1 to nCount - 1, or a level without a row. The first
// look-up with a valid id allocates and draws all the regions, not just the one asked for; the
// pointers it returns last until MonRegionFreeAll.
SREGIONSTATS* MonRegionGet(void* ptRegions, int32_t nLevelId)
{
    auto* ptTable = static_cast<SREGIONTABLE*>(ptRegions);
    if (ptTable == nullptr || nLevelId <= 0 || nLevelId >= ptTable->nCount)
    {
        return nullptr;
    }
    if (ptTable->pptRegions == nullptr)
    {
        // A local seed is used so that filling the table does not advance the game's own seed.
        SSEED tSeed{};
        SeedInit(&tSeed, ptTable->dwSeed);
        sFillTable(ptTable, &tSeed);
    }
    return ptTable->pptRegions[nLevelId];
}

// Advances the game seed by one step and keeps its low part for the later fill. When no table can
// be made, ptMonsterRegions becomes null, which MonRegionGet accepts.
void MonRegionCreateAll(SGAMEDATA* ptGame)
{
    SeedNextRandom(&ptGame->tGameSeed);
    ptGame->dwMonsterRegionSeed = SeedGetLow(&ptGame->tGameSeed);
    SREGIONTABLE* ptTable = sNewTable(ptGame->hMemPool, ptGame->bDifficulty, ptGame->dwExpansion != 0);
    if (ptTable != nullptr)
    {
        ptTable->dwSeed = ptGame->dwMonsterRegionSeed;
    }
    ptGame->ptMonsterRegions = ptTable;
}

// Fills the table at once from hRand, which moves on with the draws, rather than waiting for the
// first look-up.
void MonRegionFill(HPALUPOOL hPool, void** ppRegions, SSEED* hRand, uint32_t, int32_t nDifficulty,
                   BOOL bExpansion)
{
    SREGIONTABLE* ptTable = sNewTable(hPool, nDifficulty, bExpansion);
    *ppRegions = ptTable;
    if (ptTable != nullptr)
    {
        sFillTable(ptTable, hRand);
    }
}

// hPool must be the pool the table was made from. The caller's pointer is cleared first, so a
// second call finds null and does nothing.
void MonRegionFreeAll(HPALUPOOL hPool, void** ppRegions)
{
    auto* ptTable = static_cast<SREGIONTABLE*>(*ppRegions);
    *ppRegions = nullptr;
    if (ptTable == nullptr)
    {
        return;
    }
    // A table that was never looked up has no region block to free.
    if (ptTable->pptRegions != nullptr)
    {
        PaluFreePoolMemory(hPool, ptTable->pptRegions, __FILE__, __LINE__);
    }
    PaluFreePoolMemory(hPool, ptTable, __FILE__, __LINE__);
}

// Adds up to nSets appearance sets to the node, whose wClass must already be set. The first set of
// a node draws every part on its own; each later one copies set 0 and redraws at most two parts.
void MonChooseComponentSets(SSEED* hRand, SMONSTERNODE* ptMonsterNode, int32_t nSets)
{
    PALU_ASSERT_TEXT(hRand != nullptr, "hRand");
    PALU_ASSERT_TEXT(ptMonsterNode != nullptr, "ptMonsterNode");
    const SMONSTERSTATS2* ptRow2 = DataTablesGetMonStats2ByClass(ptMonsterNode->wClass);
    if (ptRow2 == nullptr)
    {
        return;
    }
    std::array<int32_t, MONSTER_COMPONENTS> anVariants{};
    std::array<int32_t, MONSTER_COMPONENTS> anMulti{};
    int32_t nMulti = 0;
    for (int32_t nPart = 0; nPart < MONSTER_COMPONENTS && nPart < NUM_COMPONENTS; ++nPart)
    {
        anVariants[nPart] = ptRow2->nVariantCount[nPart];
        if (anVariants[nPart] > 1)
        {
            // Only parts with more than one variant can change a monster's look, so the later sets
            // choose from this list.
            anMulti[nMulti++] = nPart;
        }
    }
    const int32_t nStored = ptMonsterNode->bSetCount;
    const int32_t nWeight = std::min<int32_t>(ptRow2->nExtraVariants, sgcMaxVariantWeight);
    int32_t nLimit = std::min(nSets, MONSTER_NODE_SETS - nStored);
    // Caps the stored sets at 2 to the power of nWeight: a weight of 0 allows one set, and a
    // weight of 3 with two stored leaves 8 - 2 = 6. Weights of 31 and up skip this, as the shift
    // would not fit the integer.
    if (nWeight < 31)
    {
        nLimit = std::min(nLimit, (1 << nWeight) - nStored);
    }
    if (nLimit <= 0)
    {
        return;
    }
    int32_t nFirst = 0;
    if (ptMonsterNode->bSetCount == 0)
    {
        uint8_t* pbSet = ptMonsterNode->abSets[0];
        for (int32_t nPart = 0; nPart < MONSTER_COMPONENTS; ++nPart)
        {
            pbSet[nPart] =
                static_cast<uint8_t>(anVariants[nPart] > 1 ? SeedRandomRange(hRand, anVariants[nPart]) : 0);
        }
        ptMonsterNode->bSetCount = 1;
        // The set just drawn counts toward nLimit; a node that already had sets starts at 0,
        // because its limit covers new sets only.
        nFirst = 1;
    }
    for (int32_t nSet = nFirst; nSet < nLimit && ptMonsterNode->bSetCount < MONSTER_NODE_SETS; ++nSet)
    {
        std::array<int32_t, MONSTER_COMPONENTS> anList = anMulti;
        int32_t nList = nMulti;
        int32_t nC1 = 0;
        int32_t nC2 = 0;
        if (nList > 0)
        {
            const int32_t nPick = static_cast<int32_t>(SeedRandomRange(hRand, nList));
            nC1 = anList[nPick];
            // Moving the first pick to the end keeps it out of the second draw. With parts 2, 5
            // and 7 and nPick 0, nC1 is 2 and nC2 comes from 7 and 5. When a single part varies,
            // both indexes name it.
            std::swap(anList[nPick], anList[nList - 1]);
            --nList;
            nC2 = nList > 0 ? anList[SeedRandomRange(hRand, nList)] : nC1;
        }
        uint8_t* pbSet = ptMonsterNode->abSets[ptMonsterNode->bSetCount];
        std::memcpy(pbSet, ptMonsterNode->abSets[0], MONSTER_COMPONENTS);
        for (int32_t nTry = 0; nTry < sgcSetRetries; ++nTry)
        {
            pbSet[nC1] = static_cast<uint8_t>(SeedRandomRange(hRand, anVariants[nC1]));
            pbSet[nC2] = static_cast<uint8_t>(SeedRandomRange(hRand, anVariants[nC2]));
            bool bSame = false;
            // The set being built is not yet in bSetCount, so it is compared only with the
            // finished ones.
            for (int32_t nOld = 0; nOld < ptMonsterNode->bSetCount; ++nOld)
            {
                bSame = bSame || std::memcmp(pbSet, ptMonsterNode->abSets[nOld], MONSTER_COMPONENTS) == 0;
            }
            if (!bSame)
            {
                break;
            }
        }
        ++ptMonsterNode->bSetCount;
    }
}

// Finds the class's node in the region of the room's level, and may add one for a class the level
// did not draw. Null for the excluded classes, a room without a region, or a full node list.
const SMONSTERNODE* MonRegionGetRowForMonster(void* ptRegions, HROOM hRoom, HUNIT hUnit)
{
    if (hUnit == nullptr || std::ranges::find(sgcNoNodeClasses, hUnit->nClass) != sgcNoNodeClasses.end())
    {
        return nullptr;
    }
    SREGIONSTATS* ptRegion = MonRegionGet(ptRegions, DungeonGetRoomLevelId(hRoom));
    if (ptRegion == nullptr)
    {
        return nullptr;
    }
    for (int32_t nNode = 0; nNode < ptRegion->bNodeCount; ++nNode)
    {
        if (ptRegion->tNodes[nNode].wClass == hUnit->nClass)
        {
            return &ptRegion->tNodes[nNode];
        }
    }
    if (ptRegion->bNodeCount >= MONSTER_NODES)
    {
        return nullptr;
    }
    SMONSTERNODE* ptNode = &ptRegion->tNodes[ptRegion->bNodeCount];
    const SMONSTERSTATS2* ptRow2 = DataTablesGetMonStats2ByClass(hUnit->nClass);
    // A node added here leaves bTotalRarity and bLevelClasses as sPickClasses set them. Its sets
    // are drawn from the unit's own seed, since the region's draws are long finished.
    if (ptRow2 != nullptr && ptRow2->nTotalPieces > 2)
    {
        ptNode->wClass = static_cast<uint16_t>(hUnit->nClass);
        const SMONSTERSTATS* ptRow = DataTablesGetMonStats(hUnit->nClass);
        ptNode->bRarity = ptRow != nullptr ? ptRow->nRarity : 0;
        ++ptRegion->bNodeCount;
        MonChooseComponentSets(&hUnit->tSeed, ptNode, MONSTER_NODE_SETS);
    }
    return ptNode;
}

// Writes at most nMax classes and returns how many; 0 when the level has no region. Classes added
// by MonRegionGetRowForMonster are included.
int32_t MonRegionGetClasses(SGAMEDATA* ptGame, LEVELID eLevelId, int32_t* pnClasses, int32_t nMax)
{
    const SREGIONSTATS* ptRegion = MonRegionGet(ptGame->ptMonsterRegions, eLevelId);
    int32_t nCount = 0;
    for (int32_t nNode = 0; ptRegion != nullptr && nNode < ptRegion->bNodeCount && nCount < nMax; ++nNode)
    {
        pnClasses[nCount++] = ptRegion->tNodes[nNode].wClass;
    }
    return nCount;
}

void MonRegionOnSpawn(void* ptRegions, HROOM hRoom, HUNIT hUnit, BOOL bNotCounted)
{
    if (bNotCounted)
    {
        // The mark makes the side change, death and removal handlers pass this monster over, so
        // they never adjust a count it did not enter.
        MonsterChangeFlagsEx(hUnit, MONFLAGEX_UNCOUNTED, 1);
        return;
    }
    SREGIONSTATS* ptRegion = MonRegionGet(ptRegions, DungeonGetRoomLevelId(hRoom));
    if (ptRegion != nullptr)
    {
        ++ptRegion->nLiveCount;
    }
}

void MonRegionOnAlignChange(SGAMEDATA* ptGame, HUNIT hMonster, int32_t eOld, int32_t eNew)
{
    // A dying or dead monster no longer changes nLiveCount by switching sides.
    if (sData(hMonster) == nullptr || eOld == eNew || MonsterTestFlagsEx(hMonster, MONFLAGEX_UNCOUNTED) ||
        hMonster->nMode == MONMODE_DEATH || hMonster->nMode == MONMODE_DEAD)
    {
        return;
    }
    SREGIONSTATS* ptRegion = sRegionOfUnit(ptGame->ptMonsterRegions, hMonster);
    if (ptRegion == nullptr || ptRegion->bQuestLevel != 0)
    {
        return;
    }
    // Leaving alignment 0 for 1 or 2 takes the monster off the live count, and coming back adds it
    // again: 10 goes to 9 and back to 10.
    if (eOld == 0 && (eNew == 1 || eNew == 2))
    {
        --ptRegion->nLiveCount;
    }
    else if (eNew == 0 && eOld != sgcAlignAlly)
    {
        ++ptRegion->nLiveCount;
    }
}

// Raises nKillCount for a counted monster that is still of alignment 0 and leaves nLiveCount as it
// is.
void MonRegionOnDeath(void* ptRegions, HUNIT hUnit)
{
    SREGIONSTATS* ptRegion = sRegionOfUnit(ptRegions, hUnit);
    if (ptRegion != nullptr && !MonsterTestFlagsEx(hUnit, MONFLAGEX_UNCOUNTED) &&
        StatsGetAlignment(hUnit) == 0)
    {
        ++ptRegion->nKillCount;
    }
}

// Takes one back from nKillCount under the same tests as MonRegionOnDeath, so a death followed by
// a removal leaves the count where it was, provided the flag and alignment have not changed
// between them.
void MonRegionOnRemove(void* ptRegions, HUNIT hUnit)
{
    SREGIONSTATS* ptRegion = sRegionOfUnit(ptRegions, hUnit);
    if (ptRegion != nullptr && !MonsterTestFlagsEx(hUnit, MONFLAGEX_UNCOUNTED) &&
        StatsGetAlignment(hUnit) == 0)
    {
        --ptRegion->nKillCount;
    }
}

// With a unit, the monster is assigned to nIndexA and the counts of nIndexB's region are lowered.
// Without one, only the live count of nIndexA's region can change. Either region may be null.
void MonRegionMoveMonster(void* ptRegions, int32_t nIndexA, int32_t nIndexB, int32_t bA, BOOL bB, BOOL bC,
                          HUNIT hUnit)
{
    SREGIONSTATS* ptRegionA = MonRegionGet(ptRegions, nIndexA);
    SREGIONSTATS* ptRegionB = MonRegionGet(ptRegions, nIndexB);
    if (hUnit != nullptr)
    {
        if (ptRegionA != ptRegionB)
        {
            MonsterSetRegionIndex(hUnit, nIndexA);
        }
        if (!bC && StatsGetAlignment(hUnit) == 0 && ptRegionB != nullptr)
        {
            --ptRegionB->nLiveCount;
            // A unique monster is held in two counts, so both must drop together.
            if (MonsterTestFlags(hUnit, MONFLAG_UNIQUE))
            {
                --ptRegionB->nUniques;
            }
        }
        return;
    }
    if (bA == 0 && !bB && !bC && ptRegionA != nullptr)
    {
        --ptRegionA->nLiveCount;
    }
}
