// Monster placement: the one placement routine and its wrappers, the
// population of a room that becomes active, wanderers and preset monsters
// by id.
#include <algorithm>
#include <array>

#include "KaCommon/QuestRecord/QuestIds.h"
#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/SuperUniques.h"
#include "KaCommon/DRLG/DrlgLogic.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "KaCommon/DRLG/DrlgTile.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/Targets.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/KaCMP/KaCMP.h"

namespace
{

// Finds a free point for a monster class, allocates the unit there and gives it alignment,
// modifiers, quest links, items and minions. Wrappers fill an SMONSTERSPAWNPARAM for
// MonSpawnPlace, which may place minions through those wrappers again; MONSPAWN_NO_MINIONS ends
// that recursion. Room population tests cells against a density, chooses a class by rarity and
// places bosses or groups in a logical room. Preset ids are split into classes, super uniques and
// special numbers. Random choices advance the seeds of the game, the room or a leader, so adding
// or reordering draws changes later results.
constexpr int32_t sgcSubtilesPerTile = 5;
// In subtiles. It is both the spacing of the search rings around a point and the side of the
// square cells that room population counts, so changing it alters search reach and monster numbers
// together.
constexpr int32_t sgcCellSize = 3;
constexpr int32_t sgcFindTries = 20;
// Upper limit for a region's density. Measured against the range of 100000 it lets about one cell
// in ten try to place something.
constexpr int32_t sgcDensityFull = 10000;
constexpr int32_t sgcDensityRange = 100000;
constexpr int32_t sgcKeepPercent = 20;
constexpr int32_t sgcMaxWanderers = 3;
constexpr int32_t sgcWandererActs = 5;
constexpr uint32_t sgcTileFlagSpawn = 0x2;
constexpr uint32_t sgcTileCentreBlock = 0x100;
constexpr uint32_t sgcTileSideMask = 0x1C09;
// Values of the nAlign column, which are not the numbers SUnitSetAlignment takes: row 1 becomes
// alignment 2 and row 2 becomes alignment 1.
constexpr int32_t sgcAlignFromRowAlly = 1;
constexpr int32_t sgcAlignFromRowNeutral = 2;

// The wall that closes around a unit: four pieces of the classes 340 to 343
// on the four sides of the point, placed in their first skill mode.
constexpr std::array<SMONFORMATIONENTRY, 4> sgcWallPieces = {{
    {0, -3, MONFORMATION_PLAIN},
    {3, 0, MONFORMATION_PLAIN},
    {0, 3, MONFORMATION_PLAIN},
    {-3, 0, MONFORMATION_PLAIN},
}};
// The growing class flag adds the entry's index to the class, so the order of the pieces decides
// which class stands on which side, and a fifth piece would need a fifth consecutive class.
constexpr SMONFORMATION sgcWallFormation = {static_cast<uint8_t>(sgcWallPieces.size()),
                                            MONFORMATION_GROWING_CLASS, sgcWallPieces.data()};

// One modifier for an inclusive range of base classes. A class may match several rows and then
// receives each of their modifiers, as MONSTER_WAR_BULL does.
struct SMODIFIERINIT
{
    int32_t nFirst;
    // Inclusive; equal to nFirst when the row is for one class. A range relies on the class ids
    // between its ends being consecutive.
    int32_t nLast;
    int32_t nModifier;
    BOOL bArgument;
};

// Built-in modifiers by base class.
constexpr std::array<SMODIFIERINIT, 12> sgcBuiltInModifiers = {{
    {MONSTER_CINDER_HOUND, MONSTER_CINDER_HOUND, MONUMOD_HITBONUSBOSS, 0},
    {MONSTER_RESERVED91, MONSTER_RESERVED91, MONUMOD_FROSTCROSS, 0},
    {MONSTER_HIVE_DRONE, MONSTER_HIVE_DRONE, MONUMOD_DEATHMISSILE, 0},
    {MONSTER_WAR_BULL, MONSTER_WAR_BULL, MONUMOD_PLACED, 0},
    {MONSTER_WAR_BULL, MONSTER_WAR_BULL, MONUMOD_BOSSMARK, 1},
    {MONSTER_VAULT_GUARDIAN, MONSTER_RESERVED330, MONUMOD_AREALEVEL, 0},
    {MONSTER_CLOSING_WALL, MONSTER_RESERVED343, MONUMOD_OWNERBOUND, 0},
    {MONSTER_RESERVED354, MONSTER_RESERVED354, MONUMOD_AREALEVEL, 0},
    {MONSTER_SHIELD_BRUTE, MONSTER_SHIELD_BRUTE, MONUMOD_REVIVING, 0},
    {MONSTER_RESERVED461, MONSTER_RESERVED461, MONUMOD_TYPEDBURST, 0},
    {MONSTER_RESERVED501, MONSTER_RESERVED501, MONUMOD_DEATHSTATE, 0},
    {MONSTER_PIT_JUMPER, MONSTER_MIRE_WARDEN, MONUMOD_BOSSMARK, 1},
}};

// A class that joins no quest by its setup.
constexpr int32_t sgcNoQuest = 0;

// Matched on the base class, so variants of a class share its row. Unlike the built-in modifiers,
// these are applied even when the caller passes MONSPAWN_NO_MODIFIERS.
struct SCLASSSETUP
{
    int32_t nBase;
    // Zero stands for no quest, so a quest with id 0 could not be linked through this table.
    int32_t nQuestA;
    int32_t nQuestB;
    int32_t nModifier; // with argument 1
    // Nonzero sets UNIT_MASK_SPAWNNOITEM on the unit.
    BOOL bNoItem;
};

// Quest links and fixed modifiers by base class.
constexpr std::array<SCLASSSETUP, 17> sgcClassSetups = {{
    {MONSTER_MARSH_TYRANT, QUESTID_A1_LAST, sgcNoQuest, MONUMOD_BOSSMARK, 0},
    {MONSTER_WAR_BULL, QUESTID_A2_LAST, QUESTID_A2_ITEMS, MONUMOD_NONE, 0},
    {MONSTER_SEWER_HIEROPHANT, QUESTID_A2_BOOK, sgcNoQuest, MONUMOD_NONE, 0},
    {MONSTER_RESERVED242, QUESTID_A3_LAST, sgcNoQuest, MONUMOD_BOSSMARK, 0},
    {MONSTER_ASH_LORD, QUESTID_A4_LAST, sgcNoQuest, MONUMOD_BOSSMARK, 0},
    {MONSTER_TOMB_KEEPER, QUESTID_A2_TOMB, sgcNoQuest, MONUMOD_NONE, 0},
    {MONSTER_CINDER_WARLORD, QUESTID_A4_CAPTAIN, sgcNoQuest, MONUMOD_BOSSMARK, 0},
    {MONSTER_DROWNED_MATRON, QUESTID_A1_BOSS, sgcNoQuest, MONUMOD_BOSSMARK, 0},
    {MONSTER_COLUMN_NEST, sgcNoQuest, sgcNoQuest, MONUMOD_BOSSMARK, 0},
    {MONSTER_GATE_GUARDIAN, QUESTID_A3_HUNT, sgcNoQuest, MONUMOD_BOSSMARK, 1},
    {MONSTER_RESERVED402, sgcNoQuest, sgcNoQuest, MONUMOD_BOSSMARK, 0},
    {MONSTER_REED_CHIEFTAIN, QUESTID_A3_DAGGER, sgcNoQuest, MONUMOD_NONE, 0},
    {MONSTER_BOG_RUNNER, QUESTID_A4_STONE, sgcNoQuest, MONUMOD_NONE, 0},
    {MONSTER_STOCKADE_JAILER, QUESTID_A5_CAPTIVES, sgcNoQuest, MONUMOD_NONE, 0},
    {MONSTER_BROOD_NEST, QUESTID_A5_PORTAL, sgcNoQuest, MONUMOD_BOSSMARK, 0},
    {MONSTER_PIT_JUMPER, sgcNoQuest, sgcNoQuest, MONUMOD_AIRESTART, 0},
    {MONSTER_HORDE_CALLER, QUESTID_A5_LAST, sgcNoQuest, MONUMOD_BOSSMARK, 0},
}};

// Rooms made without logical rooms (some generated kinds) answer none here
// instead of failing.
bool sHasLogical(HROOM hRoom)
{
    const SDRLGROOM* ptDrlgRoom = hRoom != nullptr ? DungeonGetRoomDrlgRoom(hRoom) : nullptr;
    return ptDrlgRoom != nullptr && ptDrlgRoom->ptLogicalRoomInfo != nullptr;
}

// Null means either that the room has no logical rooms or that the lookup found none at the point;
// callers treat both alike.
SLOGICALROOM* sLogicalAt(HROOM hRoom, int32_t nX, int32_t nY)
{
    return sHasLogical(hRoom) ? DungeonGetLogicalInfo(hRoom, nX, nY) : nullptr;
}

// The first table is asked before the second, so a class without a MonStats row gives null and its
// id never reaches the MonStats2 lookup.
const SMONSTERSTATS2* sRow2(int32_t nClass)
{
    return DataTablesGetMonStats(nClass) != nullptr ? DataTablesGetMonStats2ByClass(nClass) : nullptr;
}

bool sHasFlag(int32_t nClass, int32_t nFlag)
{
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(nClass);
    return ptRow != nullptr && DataTablesMonStatsHasFlag(*ptRow, nFlag);
}

// Logical rooms are kept in tiles while units stand on subtiles, hence the factor of 5: tiles 10
// to 18 become subtiles 50 to 90. The right and bottom edges are exclusive, as sInRect reads them.
RECT sLogicalRect(const SLOGICALROOM* ptLogical)
{
    return RECT{ptLogical->nX0 * sgcSubtilesPerTile, ptLogical->nY0 * sgcSubtilesPerTile,
                ptLogical->nX1 * sgcSubtilesPerTile, ptLogical->nY1 * sgcSubtilesPerTile};
}

RECT sRoomRect(HROOM hRoom)
{
    SCOORDS tCoords{};
    DungeonGetRoomCoords(hRoom, &tCoords);
    return RECT{tCoords.nX, tCoords.nY, tCoords.nX + tCoords.nSizeGameX, tCoords.nY + tCoords.nSizeGameY};
}

// Half open: the left and top edges belong to the rectangle, the right and bottom ones do not, so
// a point on the border of two adjoining rectangles is in just one of them.
bool sInRect(const RECT& rc, int32_t nX, int32_t nY)
{
    return nX >= rc.left && nX < rc.right && nY >= rc.top && nY < rc.bottom;
}

// Turns the row's nSpawnCol into the collision bits that forbid a point. Value 3 gives an empty
// mask, which leaves nothing for the check to match, and values outside 1 to 3 share the default.
// Only the ring search uses the result.
uint32_t sSpawnMask(int32_t nSpawnCol)
{
    switch (nSpawnCol)
    {
    case 1:
        return 0x1C0;
    case 2:
        return 0x3F11;
    case 3:
        return 0;
    default:
        return 0x3C01;
    }
}

// Classes with spawn collision 1 stand on flagged tiles instead of near a requested point. The
// class MONSTER_RESERVED153 and those from MONSTER_RESERVED258 to MONSTER_RESERVED263 have the
// same column value but still use the ring search. The class itself is tested here, not its base.
bool sUsesTilePlacement(const SMONSTERSTATS2* ptRow2, int32_t nClass)
{
    return ptRow2->nSpawnCol == 1 && nClass != MONSTER_RESERVED153 &&
           (nClass < MONSTER_RESERVED258 || nClass > MONSTER_RESERVED263);
}

// A tile with the spawn flag whose centre and one side are free.
bool sFindTilePosition(HROOM hRoom, int32_t* pnX, int32_t* pnY)
{
    int32_t nTiles = 0;
    SDRLGTILE* ptTiles = DungeonGetRoomWallTiles(hRoom, &nTiles);
    if (ptTiles == nullptr || nTiles <= 0)
    {
        return false;
    }
    SCOORDS tCoords{};
    DungeonGetRoomCoords(hRoom, &tCoords);
    constexpr std::array<std::array<int32_t, 2>, 4> sgcSides = {{{0, -3}, {3, 0}, {0, 3}, {-3, 0}}};
    // A draw of 0 is raised to 1, so with more than one tile the search never begins at tile 0.
    // The modulo below still brings it round, and each tile is looked at once at most.
    const int32_t nStart = std::max<int32_t>(1, static_cast<int32_t>(SeedRandomRange(&hRoom->tSeed, nTiles)));
    for (int32_t nStep = 0; nStep < nTiles; ++nStep)
    {
        const SDRLGTILE& tTile = ptTiles[(nStart + nStep) % nTiles];
        if ((KaCMPGetTileFlags(tTile.hTile) & sgcTileFlagSpawn) == 0)
        {
            continue;
        }
        // Tile positions are relative to the room. With the room at tile 100 and this tile at 4,
        // the point is 104 * 5 + 3 = 523, inside the tile's subtiles 520 to 524.
        const int32_t nX = (tCoords.nTileX + tTile.nTileX) * sgcSubtilesPerTile + 3;
        const int32_t nY = (tCoords.nTileY + tTile.nTileY) * sgcSubtilesPerTile + 3;
        if (CollisionCheckMask(hRoom, nX, nY, sgcTileCentreBlock) != 0)
        {
            continue;
        }
        for (const auto& tSide : sgcSides)
        {
            // One open side is enough. The four probes lie 3 subtiles from the point, and the
            // first clear one accepts the tile.
            if (CollisionCheckMaskWithSize(hRoom, nX + tSide[0], nY + tSide[1], 2, sgcTileSideMask) == 0)
            {
                *pnX = nX;
                *pnY = nY;
                return true;
            }
        }
    }
    return false;
}

// The square rings around the point, from a drawn start on each ring. A point
// is taken only in a room that holds it (the area may reach past the room's
// edge), and that room is answered with it.
bool sFindRingPosition(const SMONSTERSPAWNPARAM* ptParam, const SMONSTERSTATS2* ptRow2, uint32_t dwMask,
                       const RECT& rcArea, int32_t* pnX, int32_t* pnY, HROOM* phRoom)
{
    SSEED* ptSeed = &ptParam->hRoom->tSeed;
    // A negative distance means the exact point: both limits are 0 and the loop runs once. A
    // positive distance begins at radius 3, so the point itself is not tried; distance 4 covers
    // the radii 3, 6, 9 and 12. Distance 0 leaves the loop empty and finds nothing.
    const int32_t nStart = ptParam->nDistance < 0 ? 0 : sgcCellSize;
    const int32_t nMax = ptParam->nDistance < 0 ? 0 : sgcCellSize * ptParam->nDistance;
    for (int32_t nR = nStart; nR <= nMax; nR += sgcCellSize)
    {
        int32_t nDx = 0;
        int32_t nDy = 0;
        if (nR > 0)
        {
            // Chooses a side of the ring and an offset along it. At radius 3, an offset of 2 with
            // sign -1 and the horizontal case starts at (-2, -3). These three draws are made once
            // for each ring, and none are made for the exact point.
            const int32_t nAlong = static_cast<int32_t>(SeedRandomRange(ptSeed, nR));
            const int32_t nSign = (SeedNextRandom(ptSeed) & 1) != 0 ? -1 : 1;
            const bool bHorizontal = (SeedNextRandom(ptSeed) & 1) != 0;
            nDx = bHorizontal ? nAlong * nSign : nR * nSign;
            nDy = bHorizontal ? nR * nSign : nAlong * nSign;
        }
        // The outline of a square of radius nR holds 8 * nR points: at radius 3 the side is 7
        // points long and 49 - 25 = 24 lie on the edge. One step for each point therefore visits
        // the whole ring once, whatever the start.
        const int32_t nPoints = nR > 0 ? 8 * nR : 1;
        for (int32_t nPoint = 0; nPoint < nPoints; ++nPoint)
        {
            const int32_t nX = ptParam->nX + nDx;
            const int32_t nY = ptParam->nY + nDy;
            const HROOM hAt = sInRect(rcArea, nX, nY) ? CollisionFindRoomAt(ptParam->hRoom, nX, nY) : nullptr;
            // The tests run in order, and the room must be known before the later ones can use it.
            // A given logical room must also own the point, since its rectangle alone does not
            // decide that. MONSPAWN_IGNORE_COLLISION skips only the collision mask; the class's
            // own rule in MonsterCanPlaceAt still applies.
            if (hAt != nullptr &&
                (ptParam->ptLogicalRoom == nullptr ||
                 sLogicalAt(ptParam->hRoom, nX, nY) == ptParam->ptLogicalRoom) &&
                MonsterCanPlaceAt(ptParam->nClass, hAt, nX, nY, 1) &&
                ((ptParam->wFlags & MONSPAWN_IGNORE_COLLISION) != 0 ||
                 CollisionCheckMaskWithSize(hAt, nX, nY, ptRow2->nSizeX, dwMask) == 0))
            {
                *pnX = nX;
                *pnY = nY;
                *phRoom = hAt;
                return true;
            }
            // Walk the ring clockwise, turning at the corners.
            if (nDy == -nR && nDx < nR)
            {
                ++nDx;
            }
            else if (nDx == nR && nDy < nR)
            {
                ++nDy;
            }
            else if (nDy == nR && nDx > -nR)
            {
                --nDx;
            }
            else
            {
                --nDy;
            }
        }
    }
    return false;
}

constexpr int32_t sgcEquippedItemQuality = 4;

// The four items each of the classes MONSTER_PIT_JUMPER to MONSTER_MIRE_WARDEN wears.
constexpr std::array<std::array<SMONSTERITEMSPEC, 4>, 3> sgcEquippedItems = {{
    {{{KaCode("bsd "), 4}, {KaCode("tow "), 5}, {KaCode("fld "), 3}, {KaCode("hbt "), 9}}},
    {{{KaCode("tax "), 4}, {KaCode("tax "), 5}, {KaCode("hgl "), 10}, {KaCode("hbt "), 9}}},
    {{{KaCode("vou "), 4}, {KaCode("rin "), 6}, {KaCode("fld "), 3}, {KaCode("crn "), 1}}},
}};

// Equips a monster of the classes MONSTER_PIT_JUMPER to MONSTER_MIRE_WARDEN at its level; the harder
// difficulties swap each item for its better row.
void sEquipPitClass(SGAMEDATA* ptGame, HUNIT hMonster)
{
    // The row is counted from the unit's own class, not its base class, so the three consecutive
    // classes each get their own set although they are reached through one base. The range check
    // protects the table index.
    const int32_t nRow = hMonster->nClass - MONSTER_PIT_JUMPER;
    if (nRow < 0 || nRow >= static_cast<int32_t>(sgcEquippedItems.size()))
    {
        return;
    }
    const int32_t nLevel = StatsGetUnitStat(hMonster, STAT_LEVEL, 0);
    // Taken by value on purpose: the code may be exchanged below, and the table is constant and
    // shared by later spawns.
    for (SMONSTERITEMSPEC tSpec : sgcEquippedItems[static_cast<size_t>(nRow)])
    {
        const SITEMSTATS* ptItem = DataTablesGetItemStatsByCode(tSpec.dwCode, nullptr);
        // Difficulty 1 takes the uber code and 2 the ultra code. At difficulty 0, or when the code
        // has no item row, the listed code is used as it stands.
        if (ptItem != nullptr && ptGame->bDifficulty == 1)
        {
            tSpec.dwCode = ptItem->dwUberCode;
        }
        else if (ptItem != nullptr && ptGame->bDifficulty == 2)
        {
            tSpec.dwCode = ptItem->dwUltraCode;
        }
        MonsterCreateItem(ptGame, hMonster, &tSpec, nLevel, sgcEquippedItemQuality);
    }
}

// Gives a new unit what its base class calls for: ranged modifiers, worn items, then quest links
// and fixed modifiers, and last the cases that fit neither table. It runs before the unit's
// minions are placed, and ptParam->hRoom must already be the room the unit stands in, because the
// quest call reports it.
void sApplySetUp(SGAMEDATA* ptGame, HUNIT hUnit, const SMONSTERSPAWNPARAM* ptParam)
{
    const int32_t nBase = MonsterGetBaseId(hUnit);
    // The flag holds back only this table. Modifiers from the class setups and the special cases
    // below are still added.
    if ((ptParam->wFlags & MONSPAWN_NO_MODIFIERS) == 0)
    {
        for (const SMODIFIERINIT& tInit : sgcBuiltInModifiers)
        {
            if (nBase >= tInit.nFirst && nBase <= tInit.nLast)
            {
                MonUniqueAddModifier(ptGame, hUnit, tInit.nModifier, tInit.bArgument);
            }
        }
    }
    if (nBase == MONSTER_PIT_JUMPER)
    {
        sEquipPitClass(ptGame, hUnit);
    }
    for (const SCLASSSETUP& tSetUp : sgcClassSetups)
    {
        if (tSetUp.nBase != nBase)
        {
            continue;
        }
        if (tSetUp.nModifier != MONUMOD_NONE)
        {
            MonUniqueAddModifier(ptGame, hUnit, tSetUp.nModifier, 1);
        }
        if (tSetUp.nQuestA != sgcNoQuest)
        {
            QUESTSAttachUnitToQuest(ptGame, hUnit, tSetUp.nQuestA);
        }
        if (tSetUp.nQuestB != sgcNoQuest)
        {
            QUESTSAttachUnitToQuest(ptGame, hUnit, tSetUp.nQuestB);
        }
        if (tSetUp.bNoItem)
        {
            hUnit->dwFlags |= UNIT_MASK_SPAWNNOITEM;
        }
    }
    // A single chain on the base class, so at most one of these cases applies. They add to what
    // the tables gave: MONSTER_DROWNED_MATRON gets its quest and boss mark above and a second
    // modifier and a state here.
    if (nBase == MONSTER_DESERT_WARDEN)
    {
        QUESTSMonsterSpawned(ptGame, ptParam->hRoom, UnitGetPosX(hUnit), UnitGetPosY(hUnit),
                             MONSTER_DESERT_WARDEN);
    }
    else if (nBase == MONSTER_TOMB_KEEPER)
    {
        hUnit->dwFlags |= 0x800;
        MonsterChangeFlagsEx(hUnit, 0x1, 1);
    }
    else if (nBase == MONSTER_DROWNED_MATRON)
    {
        MonUniqueAddModifier(ptGame, hUnit, MONUMOD_HITBONUS, 1);
        StatsSetState(hUnit, STATE_CORPSECLAIMED, 1);
    }
    else if (nBase == MONSTER_COLUMN_NEST)
    {
        MonUniqueAddModifier(ptGame, hUnit, MONUMOD_VENOMCROSS, 1);
    }
    else if (nBase == MONSTER_RESERVED292)
    {
        MonUniqueAddModifier(ptGame, hUnit, MONUMOD_FIXEDBURST, 0);
    }
    else if (nBase >= MONSTER_CLOSING_WALL && nBase <= MONSTER_RESERVED343)
    {
        hUnit->dwFlags |= UNIT_MASK_SPAWNNOITEM;
    }
}

// Ties both ends of the bond: the minion records the leader's unit id as its owner, and the leader
// takes the minion into its own group. Doing only one would leave the two disagreeing.
void sJoinLeader(SGAMEDATA* ptGame, HUNIT hLeader, HUNIT hMinion)
{
    AISetOwner(ptGame, hMinion, hLeader->dwUnitId, UNIT_MONSTER, 0, 0);
    AIAddMinion(ptGame, hLeader, hMinion);
}

// Places the party named in the leader's row. It needs a valid first minion class; otherwise
// nothing happens, and the leader is not made an owner either. Only the game and the flags are
// read from ptParam, while the position comes from the leader.
void sSpawnMinions(SMONSTERSPAWNPARAM* ptParam, HUNIT hLeader)
{
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(hLeader->nClass);
    if (ptRow == nullptr || DataTablesGetMonStats(ptRow->nMinion[0]) == nullptr)
    {
        return;
    }
    SGAMEDATA* ptGame = ptParam->ptGame;
    const bool bRing = MonsterGetBaseId(hLeader) == MONSTER_RESERVED261;
    const bool bSetBoss = DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_SETBOSS);
    if (bRing || bSetBoss)
    {
        // The leader becomes its own owner before any minion is placed, so the group already has
        // its head when the first one joins.
        AISetOwner(ptGame, hLeader, hLeader->dwUnitId, UNIT_MONSTER, 1,
                   DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_BOSSXFER));
    }
    // The party size is inclusive at both ends: 2 to 4 gives 2 plus a draw of 0, 1 or 2. When the
    // minimum is not below the maximum, the minimum is used and no draw is made.
    const int32_t nCount =
        ptRow->nPartyMin < ptRow->nPartyMax
            ? ptRow->nPartyMin + static_cast<int32_t>(SeedRandomRange(
                                     &hLeader->tSeed, ptRow->nPartyMax - ptRow->nPartyMin + 1))
            : ptRow->nPartyMin;
    if (bRing)
    {
        // Here the minions take fixed offsets around the leader instead of searched points.
        // MONSPAWN_MINION_RING selects offset set 0, its absence set 1. The leader is always
        // joined by these minions, whether or not its row has the set boss flag.
        MonSpawnAroundUnit(ptGame, hLeader, ptRow->nMinion[0], MONMODE_NEUTRAL, nCount,
                           (ptParam->wFlags & MONSPAWN_MINION_RING) != 0 ? 0 : 1, MONSPAWN_NO_MINIONS);
        return;
    }
    const bool bTwo = DataTablesGetMonStats(ptRow->nMinion[1]) != nullptr;
    for (int32_t nMinion = 0; nMinion < nCount; ++nMinion)
    {
        // With two valid minion classes they alternate, starting with the first: a party of 5 has
        // three of the first and two of the second.
        const int32_t nClass = bTwo ? ptRow->nMinion[nMinion & 1] : ptRow->nMinion[0];
        // MONSPAWN_NO_MINIONS keeps a minion from bringing a party of its own; a class that names
        // itself as minion would otherwise go on placing without end. Distance 4 searches up to 12
        // subtiles from the leader, and with no logical room given the minions may stand outside
        // the leader's.
        HUNIT hMinion =
            MonSpawnNearUnit(ptGame, nullptr, hLeader, nClass, MONMODE_NEUTRAL, 4, MONSPAWN_NO_MINIONS);
        if (hMinion != nullptr && bSetBoss)
        {
            sJoinLeader(ptGame, hLeader, hMinion);
        }
    }
}

// Adds one to three more champions of the class near the first. The number is an upper limit,
// since a placement that fails is skipped and not repeated. No flags are passed, so each of them
// may bring minions if its row has any.
void sMakeChampions(SGAMEDATA* ptGame, SLOGICALROOM* ptLogical, HUNIT hBoss, int32_t nClass)
{
    const int32_t nMore = 1 + static_cast<int32_t>(SeedRandomRange(&hBoss->tSeed, 3));
    for (int32_t nIndex = 0; nIndex < nMore; ++nIndex)
    {
        HUNIT hChampion = MonSpawnNearUnit(ptGame, ptLogical, hBoss, nClass, MONMODE_NEUTRAL, 4, 0);
        if (hChampion != nullptr)
        {
            MonUniqueMakeChampion(ptGame, hChampion, MONUMOD_CHAMPIONTYPE);
        }
    }
}

// The parameter block is filled by position, so the order of values here must follow the order of
// the fields in SMONSTERSPAWNPARAM.
HUNIT sPlace(SGAMEDATA* ptGame, HROOM hRoom, SLOGICALROOM* ptLogical, int32_t nX, int32_t nY, int32_t nClass,
             int32_t nMode, int32_t nExtra, int32_t nDistance, uint16_t wFlags)
{
    SMONSTERSPAWNPARAM tParam{ptGame, hRoom, ptLogical, nClass, nMode, nExtra, nX, nY, nDistance, wFlags};
    return MonSpawnPlace(&tParam);
}

} // namespace

// Extra room some base classes need beyond the usual collision test, checked at an offset from the
// point. With bFlag set, as in the ring search, MONSTER_SUN_HATCHLING and MONSTER_BROOD_CALLER
// pass without a check. Other classes always fit, and a class without a row is compared by its own
// id.
BOOL MonsterCanPlaceAt(int32_t nClass, HROOM hRoom, int32_t nX, int32_t nY, BOOL bFlag)
{
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(nClass);
    const int32_t nBase = ptRow != nullptr ? ptRow->nBaseId : nClass;
    const auto sFree = [hRoom](int32_t nPx, int32_t nPy, uint32_t dwMask) -> BOOL
    {
        // The probed spot may lie in another room than the unit's point, so its room is looked up
        // first. No room there counts as not free.
        HROOM hAt = CollisionFindRoomAt(hRoom, nPx, nPy);
        return hAt != nullptr && CollisionCheckMaskWithSize(hAt, nPx, nPy, 2, dwMask) == 0;
    };
    switch (nBase)
    {
    case MONSTER_SUN_WHELP:
        return sFree(nX, nY + 3, 0x3C01);
    case MONSTER_SUN_CUB:
        return sFree(nX, nY + 2, 0x3C01);
    case MONSTER_SUN_HATCHLING:
        return bFlag ? 1 : sFree(nX, nY, 0x3C01);
    case MONSTER_CLIFF_NEST:
        return sFree(nX - 2, nY - 2, 0x1C0);
    case MONSTER_BROOD_CALLER:
        return bFlag ? 1 : sFree(nX + 2, nY + 4, 0x3C01);
    default:
        return 1;
    }
}

// The routine behind the wrappers: find the point, stop here if only testing, allocate, count the
// unit in its region, then fill in region, alignment, setup and minions. Returns null when a data
// row or the room is missing, no point fits or allocation fails. Minions that fail to find a place
// do not change the result.
HUNIT MonSpawnPlace(SMONSTERSPAWNPARAM* ptParam)
{
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(ptParam->nClass);
    const SMONSTERSTATS2* ptRow2 = sRow2(ptParam->nClass);
    if (ptRow == nullptr || ptRow2 == nullptr || ptParam->hRoom == nullptr)
    {
        return nullptr;
    }
    const uint32_t dwMask = sSpawnMask(ptRow2->nSpawnCol);
    const RECT rcArea =
        ptParam->ptLogicalRoom != nullptr ? sLogicalRect(ptParam->ptLogicalRoom) : sRoomRect(ptParam->hRoom);
    int32_t nX = 0;
    int32_t nY = 0;
    HROOM hRoom = ptParam->hRoom;
    // Tile placement takes no notice of the requested point, distance or logical room, so the unit
    // can stand far from the coordinates the caller gave. Callers that need the real position must
    // read it from the unit.
    if (sUsesTilePlacement(ptRow2, ptParam->nClass))
    {
        if (!sFindTilePosition(hRoom, &nX, &nY))
        {
            return nullptr;
        }
        hRoom = CollisionFindRoomAt(hRoom, nX, nY);
        if (hRoom == nullptr)
        {
            return nullptr;
        }
    }
    else if (!sFindRingPosition(ptParam, ptRow2, dwMask, rcArea, &nX, &nY, &hRoom))
    {
        // The ring answers the room that holds its point: a logical room's
        // area reaches one tile past its room, into the neighbour.
        return nullptr;
    }
    // Leaves before anything is allocated or counted. The returned pointer is the room in
    // disguise, so a caller that passes MONSPAWN_TEST may compare it with null but must never use
    // it as a unit. Draws made during the search stay spent.
    if ((ptParam->wFlags & MONSPAWN_TEST) != 0)
    {
        // Any non-NULL value: the caller only tests it.
        return reinterpret_cast<HUNIT>(hRoom);
    }
    const uint32_t dwAlloc = (ptParam->wFlags & MONSPAWN_ALLOC3) != 0
                                 ? SUNIT_ALLOC_PLACE | SUNIT_ALLOC_GIVEN_ID
                                 : SUNIT_ALLOC_PLACE;
    HUNIT hUnit = SUnitAllocUnit(UNIT_MONSTER, ptParam->nClass, nX, nY, ptParam->ptGame, hRoom, dwAlloc,
                                 ptParam->nMode, static_cast<uint32_t>(ptParam->nExtra));
    if (hUnit == nullptr)
    {
        return nullptr;
    }
    if (hUnit->ptStatList == nullptr)
    {
        StatsAllocUnitList(hUnit, 0, nullptr, nullptr);
    }
    // Either the caller's flag or the row's own is enough to keep the unit out of the count, so a
    // wrapper that forgets the flag still gets the row's rule.
    const BOOL bNotCounted = (ptParam->wFlags & MONSPAWN_UNCOUNTED) != 0 ||
                             DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_NEVERCOUNT);
    MonRegionOnSpawn(ptParam->ptGame->ptMonsterRegions, hRoom, hUnit, bNotCounted);
    SMONSTERDATA* ptData = hUnit->uTypeData.ptMonsterData;
    if (ptData != nullptr)
    {
        // A logical room named by the caller wins over a lookup at the final point. Where neither
        // exists the region id is 0, the value room population also treats as no region.
        const SLOGICALROOM* ptRegion =
            ptParam->ptLogicalRoom != nullptr ? ptParam->ptLogicalRoom : sLogicalAt(hRoom, nX, nY);
        ptData->nSpawnLevelId = DungeonGetRoomLevelId(hRoom);
        ptData->nSpawnRegionId = ptRegion != nullptr ? ptRegion->nRegionId : 0;
    }
    // Row value 1 gives alignment 2 and no items, row value 2 gives alignment 1, and anything else
    // gives 0.
    if (ptRow->nAlign == sgcAlignFromRowAlly)
    {
        SUnitSetAlignment(hUnit, 2, 1);
        hUnit->dwFlags |= UNIT_MASK_SPAWNNOITEM;
    }
    else
    {
        SUnitSetAlignment(hUnit, ptRow->nAlign == sgcAlignFromRowNeutral ? 1 : 0, 1);
    }
    // A copy, so the caller's block keeps its own room while setup and minions see the room that
    // really holds the unit. The two differ when the search ended in a neighbour.
    SMONSTERSPAWNPARAM tPlaced = *ptParam;
    tPlaced.hRoom = hRoom;
    sApplySetUp(ptParam->ptGame, hUnit, &tPlaced);
    if ((ptParam->wFlags & MONSPAWN_NO_MINIONS) == 0)
    {
        sSpawnMinions(&tPlaced, hUnit);
    }
    return hUnit;
}

HUNIT MonSpawnAt(SGAMEDATA* ptGame, HROOM hRoom, int32_t nX, int32_t nY, int32_t nClass, int32_t nMode,
                 int32_t nDistance, uint16_t wFlags)
{
    return sPlace(ptGame, hRoom, nullptr, nX, nY, nClass, nMode, 0, nDistance, wFlags);
}

// The distance of -1 allows only the exact point, so this fails where MonSpawnAt with a positive
// distance would look further out.
HUNIT MonSpawnAtDefault(SGAMEDATA* ptGame, HROOM hRoom, int32_t nX, int32_t nY, int32_t nClass, int32_t nMode,
                        uint16_t wFlags)
{
    return sPlace(ptGame, hRoom, nullptr, nX, nY, nClass, nMode, 0, -1, wFlags);
}

// The only wrapper that passes an extra value on to the allocation. The flags arrive in 32 bits
// but only the lower 16 are kept, so a flag above those would be lost without notice.
HUNIT MonSpawnAtEx(SGAMEDATA* ptGame, HROOM hRoom, int32_t nX, int32_t nY, int32_t nClass, int32_t nMode,
                   uint32_t dwExtra, int32_t nDistance, uint32_t dwSpawnFlags)
{
    return sPlace(ptGame, hRoom, nullptr, nX, nY, nClass, nMode, static_cast<int32_t>(dwExtra), nDistance,
                  static_cast<uint16_t>(dwSpawnFlags));
}

HUNIT MonSpawnAtLogical(SGAMEDATA* ptGame, HROOM hRoom, SLOGICALROOM* ptLogicalRoom, int32_t nX, int32_t nY,
                        int32_t nClass, int32_t nMode, int32_t nDistance, uint16_t wFlags)
{
    return sPlace(ptGame, hRoom, ptLogicalRoom, nX, nY, nClass, nMode, 0, nDistance, wFlags);
}

// Uses the unit's room and position as the start. With a positive distance the unit's own point is
// not tried; with a negative one it is the only candidate.
HUNIT MonSpawnAtUnit(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nClass, int32_t nMode, int32_t nDistance,
                     uint16_t wFlags)
{
    return hUnit != nullptr ? sPlace(ptGame, UnitGetRoom(hUnit), nullptr, UnitGetPosX(hUnit),
                                     UnitGetPosY(hUnit), nClass, nMode, 0, nDistance, wFlags)
                            : nullptr;
}

// As MonSpawnAtUnit, but a given logical room confines the search to its area. Null lets the
// search use the whole of the unit's room.
HUNIT MonSpawnNearUnit(SGAMEDATA* ptGame, SLOGICALROOM* ptLogicalRoom, HUNIT hUnit, int32_t nClass,
                       int32_t nMode, int32_t nDistance, uint16_t wFlags)
{
    return hUnit != nullptr ? sPlace(ptGame, UnitGetRoom(hUnit), ptLogicalRoom, UnitGetPosX(hUnit),
                                     UnitGetPosY(hUnit), nClass, nMode, 0, nDistance, wFlags)
                            : nullptr;
}

// Places minions on fixed points around the leader and joins each to it. Returns 1 if at least one
// stood, so the result does not tell how many of nCount were placed.
BOOL MonSpawnAroundUnit(SGAMEDATA* ptGame, HUNIT hLeader, int32_t nClass, int32_t nMode, int32_t nCount,
                        int32_t nRing, uint16_t wFlags)
{
    constexpr int32_t sgcRingPoints = 6;
    constexpr std::array<std::array<std::array<int32_t, 2>, sgcRingPoints>, 2> sgcOffsets = {{
        {{{-1, -4}, {1, 4}, {1, -3}, {-1, 3}, {0, 2}, {0, -2}}},
        {{{-3, -1}, {3, 1}, {2, -1}, {-2, 1}, {1, 0}, {-1, 0}}},
    }};
    // nRing indexes the offset table directly, so anything but 0 or 1 has to be turned away here.
    if (hLeader == nullptr || nRing < 0 || nRing > 1)
    {
        return 0;
    }
    BOOL bPlaced = 0;
    // Only the start is random, drawn from the leader's seed. The order after it is fixed.
    int32_t nIndex = static_cast<int32_t>(SeedNextRandom(&hLeader->tSeed) % sgcRingPoints);
    for (int32_t nMinion = 0; nMinion < nCount; ++nMinion)
    {
        const auto& tOffset = sgcOffsets[nRing][nIndex];
        HUNIT hMinion = MonSpawnAt(ptGame, UnitGetRoom(hLeader), UnitGetPosX(hLeader) + tOffset[0],
                                   UnitGetPosY(hLeader) + tOffset[1], nClass, nMode, -1, wFlags);
        if (hMinion != nullptr)
        {
            sJoinLeader(ptGame, hLeader, hMinion);
            bPlaced = 1;
        }
        // Adding 5 modulo 6 steps back by one: a start of 2 gives 2, 1, 0, 5, 4, 3. The index
        // moves on after a failure too, so a blocked point is not tried again until six minions
        // later, when the offsets repeat.
        nIndex = (nIndex + 5) % sgcRingPoints;
    }
    return bPlaced;
}

// Like MonSpawnAroundUnit, but each minion searches the rings out to nDistance, so blocked ground
// near the leader costs fewer of them. A null leader ends the loop at once and gives 0.
BOOL MonSpawnMinionsOf(SGAMEDATA* ptGame, HUNIT hLeader, int32_t nClass, int32_t nMode, int32_t nDistance,
                       int32_t nCount, uint16_t wFlags)
{
    BOOL bPlaced = 0;
    for (int32_t nMinion = 0; hLeader != nullptr && nMinion < nCount; ++nMinion)
    {
        HUNIT hMinion = MonSpawnNearUnit(ptGame, nullptr, hLeader, nClass, nMode, nDistance, wFlags);
        if (hMinion != nullptr)
        {
            sJoinLeader(ptGame, hLeader, hMinion);
            bPlaced = 1;
        }
    }
    return bPlaced;
}

// Exchanges the class for the variant that suits the unit's level before placing it. A room whose
// spawn level is 0 gets nothing, which also means that this can fail where MonSpawnNearUnit would
// succeed.
HUNIT MonSpawnNearUnitByType(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nClass, int32_t nMode, int32_t nDistance,
                             uint16_t wFlags)
{
    HROOM hRoom = hUnit != nullptr ? UnitGetRoom(hUnit) : nullptr;
    if (hRoom == nullptr || DungeonGetRoomSpawnLevelId(hRoom) == 0)
    {
        return nullptr;
    }
    return MonSpawnNearUnit(ptGame, nullptr, hUnit, MonsterGetLevelVariant(hRoom, nClass), nMode, nDistance,
                            wFlags);
}

// Stands in for bad input instead of failing: an unknown class becomes MONSTER_GRAVE_MITE in
// neutral mode, and a mode out of range becomes neutral. The replacement's own row is checked as
// well. Distance 1 searches just the 24 points of the ring at radius 3, and the class may still
// change to the level's variant.
HUNIT MonSpawnDeathSpawn(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nClass, int32_t nMode)
{
    if (DataTablesGetMonStats(nClass) == nullptr)
    {
        nClass = MONSTER_GRAVE_MITE;
        nMode = MONMODE_NEUTRAL;
        if (DataTablesGetMonStats(nClass) == nullptr)
        {
            return nullptr;
        }
    }
    if (nMode < 0 || nMode >= NUM_MONSTERMODES)
    {
        nMode = MONMODE_NEUTRAL;
    }
    return MonSpawnNearUnitByType(ptGame, hUnit, nClass, nMode, 1, 0);
}

// Places a list of pieces at exact offsets from a point and links them by kind. Order in the list
// matters: a minion joins the latest leader placed before it, and one without such a leader stays
// unattached. With MONSPAWN_TEST nothing is placed, and the answer is whether all pieces would
// fit.
BOOL MonSpawnFormation(SGAMEDATA* ptGame, HROOM hRoom, int32_t nX, int32_t nY, HUNIT hOwner, int32_t nClass,
                       int32_t nMode, const SMONFORMATION* ptFormation, uint16_t wFlags)
{
    if (ptGame == nullptr || hRoom == nullptr || ptFormation == nullptr || ptFormation->ptEntries == nullptr)
    {
        return 0;
    }
    BOOL bPlaced = 0;
    HUNIT hLeader = nullptr;
    for (int32_t nEntry = 0; nEntry < ptFormation->nCount; ++nEntry)
    {
        const SMONFORMATIONENTRY& tEntry = ptFormation->ptEntries[nEntry];
        // A test treats each entry as required, so one blocked piece makes the whole test fail.
        // Entries that a real run skips or may do without are tested too.
        const int32_t nKind = (wFlags & MONSPAWN_TEST) != 0 ? MONFORMATION_REQUIRED : tEntry.nKind;
        if (nKind > MONFORMATION_OWNED)
        {
            continue;
        }
        // The index counts skipped and failed entries as well, so each piece keeps its own class:
        // with a base class of 340, the third entry is 342 even if the second found no place.
        const int32_t nEntryClass =
            (ptFormation->bFlags & MONFORMATION_GROWING_CLASS) != 0 ? nClass + nEntry : nClass;
        const int32_t nPx = nX + tEntry.nDX;
        const int32_t nPy = nY + tEntry.nDY;
        // Looked up for each piece, as an offset can cross the border into a neighbouring room.
        HROOM hAt = CollisionFindRoomAt(hRoom, nPx, nPy);
        HUNIT hUnit =
            hAt != nullptr ? MonSpawnAt(ptGame, hAt, nPx, nPy, nEntryClass, nMode, -1, wFlags) : nullptr;
        if (hUnit == nullptr)
        {
            if (nKind == MONFORMATION_REQUIRED)
            {
                // Ends the run at the first required piece that fails. Pieces placed before it
                // remain, so a caller that wants all or nothing has to make a test run first.
                return 0;
            }
            continue;
        }
        bPlaced = 1;
        // In a test hUnit is really a room, so this must come before the branches below, which
        // read and write it as a unit.
        if ((wFlags & MONSPAWN_TEST) != 0 || nKind == MONFORMATION_PLAIN || nKind == MONFORMATION_REQUIRED)
        {
            continue;
        }
        if (nKind == MONFORMATION_MINION)
        {
            if (hLeader != nullptr)
            {
                sJoinLeader(ptGame, hLeader, hUnit);
            }
        }
        else if (nKind == MONFORMATION_OWNED)
        {
            if (hOwner != nullptr)
            {
                AISetOwner(ptGame, hUnit, hOwner->dwUnitId, static_cast<int32_t>(UnitGetType(hOwner)), 0, 0);
            }
        }
        else
        {
            // Both leader kinds own themselves; the handover kind differs only in the last
            // argument. From here on this unit receives the minions that follow in the list.
            AISetOwner(ptGame, hUnit, hUnit->dwUnitId, UNIT_MONSTER, 1,
                       nKind == MONFORMATION_LEADER_HANDOVER);
            hLeader = hUnit;
        }
    }
    return bPlaced;
}

// Handles the closing wall and answers 0 for other classes. Around a unit at (100, 200) the pieces
// stand at (100, 197), (103, 200), (100, 203) and (97, 200). They have no owner, and 1 means that
// at least one of them was placed, unless the flags ask for a test.
BOOL MonSpawnSpecialClass(SGAMEDATA* ptGame, HROOM hRoom, HUNIT hUnit, int32_t nClass, uint16_t wFlags)
{
    if (nClass != MONSTER_CLOSING_WALL || hUnit == nullptr)
    {
        return 0;
    }
    return MonSpawnFormation(ptGame, hRoom, UnitGetPosX(hUnit), UnitGetPosY(hUnit), nullptr, nClass,
                             MONMODE_SKILL1, &sgcWallFormation, wFlags);
}

BOOL MonSpawnRandomForLevel(SGAMEDATA* ptGame, HROOM hRoom, int32_t nX, int32_t nY)
{
    const SLEVELDATA* ptLevel =
        hRoom != nullptr ? DataTablesGetLevelData(DungeonGetRoomLevelId(hRoom)) : nullptr;
    // The count is held to the size of the class array, so a larger number in the level's row
    // cannot read past it.
    const int32_t nCount =
        ptLevel != nullptr ? std::min<int32_t>(ptLevel->nMonCount, LEVEL_MONSTER_SLOTS) : 0;
    if (nCount <= 0)
    {
        PaluWriteLog("ptLevelData->bMonTot");
        return 0;
    }
    // Starts at a random entry and wraps around. Entries without the spawn flag are passed over,
    // which makes the first usable class after them more likely than the others.
    const int32_t nStart = static_cast<int32_t>(SeedRandomRange(&hRoom->tSeed, nCount));
    for (int32_t nStep = 0; nStep < nCount; ++nStep)
    {
        const int32_t nClass = ptLevel->nMon[(nStart + nStep) % nCount];
        if (sHasFlag(nClass, MONSTATSFLAG_ISSPAWN))
        {
            // The first usable class is the only one tried. If it finds no place within five rings
            // the answer is 0, although other classes of the level might have fitted.
            return MonSpawnAt(ptGame, hRoom, nX, nY, nClass, MONMODE_NEUTRAL, 5, 0) != nullptr;
        }
    }
    PaluWriteLog("i < ptLevelData->bMonTot");
    return 0;
}

// Draws up to 20 points and tests each for the class. The outputs are written only on success, and
// nothing is placed. With bAvoidWarps set, points near a warp are refused; a level without a row
// has no such limit.
BOOL MonSpawnFindPosition(SGAMEDATA* ptGame, HROOM hRoom, SLOGICALROOM* ptLogicalRoom, int32_t nClass,
                          int32_t* pnX, int32_t* pnY, BOOL bAvoidWarps)
{
    if (hRoom == nullptr)
    {
        return 0;
    }
    const SLEVELDATA* ptLevel = bAvoidWarps ? DataTablesGetLevelData(DungeonGetRoomLevelId(hRoom)) : nullptr;
    // Monsters keep the level's distance from the room's warps.
    const auto sNearWarp = [hRoom, ptLevel](int32_t nX, int32_t nY)
    {
        for (HUNIT hUnit = hRoom->ptUnitFirst; ptLevel != nullptr && hUnit != nullptr;
             hUnit = hUnit->ptRoomNext)
        {
            // Squared distances are compared, so nWarpDist must hold a squared value. The
            // differences are widened to 64 bits before they are multiplied so that the squares
            // cannot overflow. A point exactly at the limit is allowed, and only warps in this
            // room's unit list count.
            const int64_t llDX = UnitGetPosX(hUnit) - nX;
            const int64_t llDY = UnitGetPosY(hUnit) - nY;
            if (hUnit->eType == UNIT_TILE && llDX * llDX + llDY * llDY < ptLevel->nWarpDist)
            {
                return true;
            }
        }
        return false;
    };
    RECT rc = ptLogicalRoom != nullptr ? sLogicalRect(ptLogicalRoom) : sRoomRect(hRoom);
    // One less than the full width, together with the added 1 below, leaves out the left edge: for
    // 50 to 90 the width is 39, the draw 0 to 38 and the point 51 to 89. Height works the same
    // way.
    const int32_t nWidth = rc.right - rc.left - 1;
    const int32_t nHeight = rc.bottom - rc.top - 1;
    for (int32_t nTry = 0; nTry < sgcFindTries; ++nTry)
    {
        const int32_t nX = rc.left + 1 + static_cast<int32_t>(SeedRandomRange(&hRoom->tSeed, nWidth));
        const int32_t nY = rc.top + 1 + static_cast<int32_t>(SeedRandomRange(&hRoom->tSeed, nHeight));
        // Tested with distance -1, so the ring search may accept only the drawn point. For a
        // logical room its ownership of the point is checked first, as its rectangle can reach
        // beyond the room.
        const bool bFits =
            !sNearWarp(nX, nY) &&
            (ptLogicalRoom == nullptr
                 ? MonSpawnAt(ptGame, hRoom, nX, nY, nClass, MONMODE_NEUTRAL, -1, MONSPAWN_TEST) != nullptr
                 : sLogicalAt(hRoom, nX, nY) == ptLogicalRoom &&
                       MonSpawnAtLogical(ptGame, hRoom, ptLogicalRoom, nX, nY, nClass, MONMODE_NEUTRAL, -1,
                                         MONSPAWN_TEST) != nullptr);
        if (bFits)
        {
            *pnX = nX;
            *pnY = nY;
            return 1;
        }
    }
    return 0;
}

// Places a leader at a drawn point and the rest of the group within three rings of it. Returns the
// leader, or null for a minimum below 1, a reversed range or no position. The followers are not
// joined to the leader, and their failures go unreported.
HUNIT MonSpawnGroup(SGAMEDATA* ptGame, HROOM hRoom, SLOGICALROOM* ptLogicalRoom, int32_t nClass, int32_t nMin,
                    int32_t nMax)
{
    if (nMin < 1 || nMin > nMax)
    {
        return nullptr;
    }
    int32_t nX = 0;
    int32_t nY = 0;
    if (!MonSpawnFindPosition(ptGame, hRoom, ptLogicalRoom, nClass, &nX, &nY, 1))
    {
        return nullptr;
    }
    HUNIT hLeader = MonSpawnAtLogical(ptGame, hRoom, ptLogicalRoom, nX, nY, nClass, MONMODE_NEUTRAL, -1, 0);
    if (hLeader == nullptr)
    {
        return nullptr;
    }
    const SMONSTERSTATS2* ptRow2 = sRow2(nClass);
    // For this class the object is placed at the drawn point, but only after the leader stands, so
    // a failed group leaves no object behind.
    if (nClass == MONSTER_BROOD_CALLER && ptRow2 != nullptr &&
        DataTablesMonStats2HasFlag(*ptRow2, MONSTATS2FLAG_OBJCOL))
    {
        SUnitAllocUnit(UNIT_OBJECT, OBJECT_RUBBLE_562, nX, nY, ptGame, UnitGetRoom(hLeader),
                       SUNIT_ALLOC_PLACE, OBJECTMODE_NEUTRAL, 0);
    }
    // The leader counts toward the group, hence nMin - 1. For 2 to 4 this gives 1 plus a draw of 0
    // to 2, a total of 2 to 4 if all find room.
    const int32_t nMore = nMin - 1 + static_cast<int32_t>(SeedRandomRange(&hLeader->tSeed, nMax - nMin + 1));
    for (int32_t nIndex = 0; nIndex < nMore; ++nIndex)
    {
        MonSpawnNearUnit(ptGame, ptLogicalRoom, hLeader, nClass, MONMODE_NEUTRAL, 3, 0);
    }
    return hLeader;
}

int32_t MonChooseClass(SGAMEDATA*, SREGIONSTATS* ptRegion, HROOM hRoom, const SMONSTERSTATS** pptMonsterStats,
                       int32_t nKeepPercent, BOOL bUniqueList)
{
    *pptMonsterStats = nullptr;
    SSEED* ptSeed = &hRoom->tSeed;
    if (bUniqueList)
    {
        // Every difficulty reads the unique list: its entries are classes of
        // the level at any difficulty.
        const SLEVELDATA* ptLevel = DataTablesGetLevelData(ptRegion->nLevelId);
        const int32_t nCount =
            ptLevel != nullptr ? std::min<int32_t>(ptLevel->nUMonCount, LEVEL_MONSTER_SLOTS) : 0;
        if (nCount <= 0)
        {
            return 0;
        }
        const int32_t nClass = ptLevel->nUMon[SeedRandomRange(ptSeed, nCount)];
        *pptMonsterStats = DataTablesGetMonStats(nClass);
        return *pptMonsterStats != nullptr ? nClass : 0;
    }
    if (ptRegion->bLevelClasses == 0)
    {
        return 0;
    }
    // Weighted choice. With rarities 3, 2 and 5 a draw of 3 gives nLeft = 4; the first node leaves
    // 1 and the second leaves -1, so the second is taken. Adding 1 to the draw keeps a node with
    // rarity 0 from winning as the first entry.
    int32_t nLeft = static_cast<int32_t>(SeedRandomRange(ptSeed, ptRegion->bTotalRarity)) + 1;
    // The last class is the fallback if the total is larger than the sum of the rarities and the
    // loop ends without a choice.
    int32_t nClass = ptRegion->tNodes[ptRegion->bLevelClasses - 1].wClass;
    for (int32_t nNode = 0; nNode < ptRegion->bLevelClasses; ++nNode)
    {
        nLeft -= ptRegion->tNodes[nNode].bRarity;
        if (nLeft <= 0)
        {
            nClass = ptRegion->tNodes[nNode].wClass;
            break;
        }
    }
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(nClass);
    // May exchange the class for the one in its nSpawn column. With a keep value of 20, draws 0 to
    // 20 keep the class and 21 to 99 replace it. The draw is made only if the flag is set and the
    // other class has a row, so the seed advances differently for different classes.
    if (ptRow != nullptr && DataTablesGetMonStats(ptRow->nSpawn) != nullptr &&
        DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_PLACESPAWN) &&
        static_cast<int32_t>(SeedRandomRange(ptSeed, 100)) > nKeepPercent)
    {
        nClass = ptRow->nSpawn;
        ptRow = DataTablesGetMonStats(nClass);
    }
    *pptMonsterStats = ptRow;
    // The class and the row agree: when the row is null, the class is 0. Callers test the row,
    // because that is the clearer sign of failure.
    return ptRow != nullptr ? nClass : 0;
}

// Answers 0 for a boss and 1 or 2 for an ordinary group; room population treats the last two
// alike. The same percentage draw serves each test, so one call costs exactly one draw.
int32_t MonChooseSpawnKind(SREGIONSTATS* ptRegion, HROOM hRoom)
{
    const int32_t nPercent = static_cast<int32_t>(SeedNextRandom(&hRoom->tSeed) % 100);
    // While the region is short of its minimum, the chance of a boss grows with the share of rooms
    // activated: 4 of 10 rooms give 40 percent, and once all are active it is certain. The test
    // for a room count of 0 guards the division.
    if (ptRegion->nUniques < ptRegion->bUniqueMin && ptRegion->nRoomCount != 0 &&
        nPercent < ptRegion->nRoomsActivated * 100 / ptRegion->nRoomCount)
    {
        return 0;
    }
    // Between the minimum and the maximum, draws 0 to 5 still give a boss, which is 6 in 100.
    if (ptRegion->nUniques < ptRegion->bUniqueMax && nPercent <= 5)
    {
        return 0;
    }
    return nPercent < 36 ? 1 : 2;
}

// Fills a room when it becomes active. Two region records take part: the room's own level counts
// activations and rooms, while the spawn level supplies density, classes and the count of
// populated rooms. They are the same record when both levels agree.
void MonSpawnPopulateRoom(SGAMEDATA* ptGame, HROOM hRoom)
{
    SREGIONSTATS* ptRegion = MonRegionGet(ptGame->ptMonsterRegions, DungeonGetRoomLevelId(hRoom));
    if (ptRegion == nullptr)
    {
        return;
    }
    // Counted before the early exits, so rooms that receive no monsters still raise the share that
    // MonChooseSpawnKind reads.
    ++ptRegion->nRoomsActivated;
    const LEVELID eSpawnLevel = DungeonGetRoomSpawnLevelId(hRoom);
    if (eSpawnLevel == 0)
    {
        return;
    }
    // A negative count means that the rooms have not been counted yet. The result is stored, so
    // the level is walked once and later rooms reuse it.
    if (ptRegion->nRoomCount < 0)
    {
        ptRegion->nRoomCount = DrlgCountLevelRooms(ptGame->ptAct[ptRegion->bAct], eSpawnLevel);
    }
    if (ptRegion->nDensity == 0 || ptRegion->nRoomCount == 0 ||
        (DungeonGetRoomLevelId(hRoom) == LEVEL_ASH_THRONE && A4Q2IsSpawnBlocked(ptGame)))
    {
        return;
    }
    SLOGICALROOM* ptLogical = sHasLogical(hRoom) ? DungeonGetLogicalRooms(hRoom) : nullptr;
    SREGIONSTATS* ptSpawn = MonRegionGet(ptGame->ptMonsterRegions, eSpawnLevel);
    if (ptLogical == nullptr || ptSpawn == nullptr)
    {
        return;
    }
    // The limit is written back into the region, so it holds for later rooms as well.
    ptSpawn->nDensity = std::min(ptSpawn->nDensity, sgcDensityFull);
    bool bPopulated = false;
    for (; ptLogical != nullptr; ptLogical = ptLogical->ptNext)
    {
        if (ptLogical->nRegionId == 0 || ptLogical->bKind || (ptLogical->nX0 == 0 && ptLogical->nX1 == 0))
        {
            continue;
        }
        const RECT rc = sLogicalRect(ptLogical);
        // The cells only set how many chances there are; the position is chosen separately. A
        // logical room of 8 by 8 tiles is 40 subtiles wide, giving 13 * 13 = 169 cells and, at
        // full density, about 17 attempts.
        const int32_t nCells = ((rc.right - rc.left) / sgcCellSize) * ((rc.bottom - rc.top) / sgcCellSize);
        for (int32_t nCell = 0; nCell < nCells; ++nCell)
        {
            // The density and sparse draws use the game's seed, while class and kind use the
            // room's. The results therefore depend on the order in which rooms are activated.
            if (static_cast<int32_t>(SeedNextRandom(&ptGame->tGameSeed) % sgcDensityRange) >
                ptSpawn->nDensity)
            {
                continue;
            }
            const SMONSTERSTATS* ptRow = nullptr;
            const int32_t nClass = MonChooseClass(ptGame, ptSpawn, hRoom, &ptRow, sgcKeepPercent, 0);
            if (ptRow == nullptr)
            {
                // No class to choose ends the whole room, not just this cell. Groups already
                // placed must still be counted here, since the count after the loops is not
                // reached.
                if (bPopulated)
                {
                    ++ptSpawn->nRoomsPopulated;
                }
                return;
            }
            const int32_t nKind = MonChooseSpawnKind(ptSpawn, hRoom);
            HUNIT hPlaced = nullptr;
            if (nKind == 0)
            {
                const SMONSTERSTATS* ptUniqueRow = nullptr;
                // A boss takes its class from the unique list, so the class drawn above is
                // dropped. If the list has none, the cell stays empty and no ordinary group takes
                // its place.
                const int32_t nUnique = MonChooseClass(ptGame, ptSpawn, hRoom, &ptUniqueRow, 0, 1);
                hPlaced = ptUniqueRow != nullptr ? MonUniqueSpawnBoss(ptGame, hRoom, ptLogical, nUnique, 1)
                                                 : nullptr;
                // A boss that came out as a champion gets companions of its own class.
                if (hPlaced != nullptr && MonsterTestFlags(hPlaced, MONFLAG_CHAMPION))
                {
                    sMakeChampions(ptGame, ptLogical, hPlaced, nUnique);
                }
            }
            else
            {
                const bool bSingle =
                    ptRow->nBaseId == MONSTER_ECHO_WISP || ptRow->nBaseId == MONSTER_RESERVED91;
                const int32_t nMin = bSingle ? 1 : ptRow->nMinGrp;
                const int32_t nMax = bSingle ? 1 : ptRow->nMaxGrp;
                // Thins out some classes: a value of 50 lets draws 0 to 50 pass, and 0 turns the
                // thinning off.
                if (ptRow->nSparsePopulate != 0 &&
                    static_cast<int32_t>(SeedNextRandom(&ptGame->tGameSeed) % 100) > ptRow->nSparsePopulate)
                {
                    continue;
                }
                hPlaced = MonSpawnGroup(ptGame, hRoom, ptLogical, nClass, nMin, nMax);
            }
            bPopulated = bPopulated || hPlaced != nullptr;
        }
    }
    if (bPopulated)
    {
        ++ptSpawn->nRoomsPopulated;
    }
}

// Very rarely adds a roaming monster to a room without clients. The first draw passes once in
// 32768 calls and the second 3 times in 100, about one in 1.09 million together. Only levels with
// wanderers enabled in act index 0 qualify, up to three for each region.
void MonSpawnWanderer(SGAMEDATA* ptGame, HROOM hRoom)
{
    if ((SeedNextRandom(&hRoom->tSeed) & 0x7FFF) != 0 || hRoom->nNumClients != 0)
    {
        return;
    }
    const SLEVELDATA* ptLevel = DataTablesGetLevelData(DungeonGetRoomLevelId(hRoom));
    if (ptLevel == nullptr || ptLevel->nMonWndr == 0 || SeedNextRandom(&hRoom->tSeed) % 100 >= 3)
    {
        return;
    }
    SREGIONSTATS* ptRegion = MonRegionGet(ptGame->ptMonsterRegions, DungeonGetRoomLevelId(hRoom));
    if (ptRegion == nullptr || ptRegion->nWanderers >= sgcMaxWanderers || ptRegion->bAct >= sgcWandererActs ||
        ptRegion->bAct != 0)
    {
        return;
    }
    // Only the first act has a wanderer class; the draw is kept for its list.
    const int32_t nClass = std::array<int32_t, 1>{MONSTER_ROAD_WANDERER}[SeedRandomRange(&hRoom->tSeed, 1)];
    int32_t nX = 0;
    int32_t nY = 0;
    // Warps are not avoided here, unlike for groups.
    if (!MonSpawnFindPosition(ptGame, hRoom, nullptr, nClass, &nX, &nY, 0))
    {
        return;
    }
    HUNIT hWanderer = MonSpawnAt(ptGame, hRoom, nX, nY, nClass, MONMODE_NEUTRAL, -1, 0);
    if (hWanderer != nullptr)
    {
        // Registration and count follow only a successful placement, so failed attempts do not use
        // up the region's limit.
        TargetsAddTargetEx(ptGame, hWanderer, 0, TARGETS_LIST_PLAYERSIDE);
        ++ptRegion->nWanderers;
    }
}

namespace
{

constexpr int32_t sgcSpecialRisingCorpse = 32;
constexpr int32_t sgcEventModifierTimer = 7;
constexpr int32_t sgcRiseDelay = 250;
constexpr int32_t sgcRiseSpread = 50;

// Classes that must stand on their exact point or not at all: sSpawnClass skips its wider second
// search for them.
bool sNeverRetries(int32_t nClass)
{
    return nClass == MONSTER_SEWER_HIEROPHANT ||
           (nClass >= MONSTER_COLUMN_NEST && nClass <= MONSTER_RESERVED288) ||
           nClass == MONSTER_RESERVED392 || nClass == MONSTER_RESERVED393;
}

uint16_t sCountFlags(int32_t nClass)
{
    return sHasFlag(nClass, MONSTATSFLAG_NEVERCOUNT) ? MONSPAWN_UNCOUNTED : 0;
}

// Tries the exact point first and then the rings out to 12 subtiles, so a preset keeps its spot
// when that is free and is moved only when it is blocked.
HUNIT sPlaceWithRetry(SGAMEDATA* ptGame, HROOM hRoom, int32_t nX, int32_t nY, int32_t nClass, int32_t nMode)
{
    const uint16_t wFlags = sCountFlags(nClass);
    HUNIT hUnit = MonSpawnAt(ptGame, hRoom, nX, nY, nClass, nMode, -1, wFlags);
    return hUnit != nullptr ? hUnit : MonSpawnAt(ptGame, hRoom, nX, nY, nClass, nMode, 4, wFlags);
}

// Places a preset that names a class directly. The exchanges come first, because the later checks,
// the row and the flags must all belong to the class that is really placed.
HUNIT sSpawnClass(SGAMEDATA* ptGame, HROOM hRoom, int32_t nClass, int32_t nX, int32_t nY, int32_t nMode)
{
    const LEVELID eLevel = DungeonGetRoomLevelId(hRoom);
    if (eLevel == LEVEL_SCARRED_PASS && QUESTSIsQuestInGame(ptGame, QUESTID_A5_HUNT))
    {
        nClass = nClass == MONSTER_RESERVED498   ? MONSTER_RESERVED499
                 : nClass == MONSTER_RESERVED517 ? MONSTER_RESERVED518
                                                 : nClass;
    }
    if (ptGame->bDifficulty != 0 && eLevel == LEVEL_SCARRED_PASS &&
        (nClass == MONSTER_SHIFTING_HUSK || nClass == MONSTER_RESERVED529))
    {
        return nullptr;
    }
    if (nClass == MONSTER_STOCKADE_JAILER)
    {
        --nX;
        // Without its quest in the game the jailer is placed dead, one subtile to the left of the
        // preset's point like the living one.
        nMode = QUESTSIsQuestInGame(ptGame, QUESTID_A5_CAPTIVES) ? nMode : MONMODE_DEAD;
    }
    const SMONSTERSTATS2* ptRow2 = sRow2(nClass);
    // Critters are refused here, and so is a class without both of its rows.
    if (ptRow2 == nullptr || DataTablesMonStats2HasFlag(*ptRow2, MONSTATS2FLAG_CRITTER))
    {
        return nullptr;
    }
    const uint16_t wFlags = sCountFlags(nClass);
    HUNIT hUnit = MonSpawnAt(ptGame, hRoom, nX, nY, nClass, nMode, -1, wFlags);
    if (hUnit == nullptr && !sNeverRetries(nClass))
    {
        hUnit = MonSpawnAt(ptGame, hRoom, nX, nY, nClass, nMode, 4, wFlags);
    }
    if (hUnit != nullptr && DataTablesMonStats2HasFlag(*ptRow2, MONSTATS2FLAG_OBJCOL) &&
        (nClass == MONSTER_STONE_PILLAR || nClass == MONSTER_EMBER_PILLAR))
    {
        // The object takes the unit's final position and room, not the preset's, because the
        // second search may have moved the unit.
        SUnitAllocUnit(UNIT_OBJECT,
                       nClass == MONSTER_STONE_PILLAR ? OBJECT_STONE_PILLAR_BASE : OBJECT_EMBER_PILLAR_BASE,
                       UnitGetPosX(hUnit), UnitGetPosY(hUnit), ptGame, UnitGetRoom(hUnit), SUNIT_ALLOC_PLACE,
                       OBJECTMODE_NEUTRAL, 0);
    }
    return hUnit;
}

// The level's variant of a class, with the fixed choices of some levels.
int32_t sVariantFor(HROOM hRoom, int32_t nClass)
{
    const LEVELID eLevel = DungeonGetRoomLevelId(hRoom);
    if (nClass == MONSTER_RESERVED58 && (eLevel == LEVEL_OLD_MILL_ROAD || eLevel == LEVEL_TANGLEWOOD))
    {
        return MONSTER_RESERVED59;
    }
    if (nClass == MONSTER_RESERVED58 &&
        (eLevel == LEVEL_BARROW_CRYPT || eLevel == LEVEL_SUNKEN_CHAPEL_LEVEL_2))
    {
        return MONSTER_RESERVED60;
    }
    if (nClass == MONSTER_ECHO_WISP && eLevel == LEVEL_OLD_MILL_ROAD)
    {
        return MONSTER_STONE_SENTINEL;
    }
    if (nClass == MONSTER_ECHO_WISP &&
        (eLevel == LEVEL_TANGLEWOOD || eLevel == LEVEL_BARROW_CRYPT || eLevel == LEVEL_SUNKEN_CHAPEL_LEVEL_2))
    {
        return MONSTER_EMBER_WISP;
    }
    return MonsterGetLevelVariant(hRoom, nClass);
}

// Places a living group at a preset point, at difficulty 0 only. The leader needs the exact point,
// while the others search three rings around it without being confined to its logical room. Party
// sizes of 0 or in the wrong order give null.
HUNIT sSpawnCorpseGroup(SGAMEDATA* ptGame, HROOM hRoom, int32_t nClass, int32_t nX, int32_t nY)
{
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(nClass);
    if (ptGame->bDifficulty != 0 || ptRow == nullptr || ptRow->nMinGrp == 0 || ptRow->nMaxGrp == 0 ||
        ptRow->nMinGrp > ptRow->nMaxGrp)
    {
        return nullptr;
    }
    HUNIT hLeader = MonSpawnAtLogical(ptGame, hRoom, sLogicalAt(hRoom, nX, nY), nX, nY, nClass,
                                      MONMODE_NEUTRAL, -1, sCountFlags(nClass));
    if (hLeader == nullptr)
    {
        return nullptr;
    }
    const int32_t nMore =
        ptRow->nMinGrp - 1 +
        static_cast<int32_t>(SeedRandomRange(&hLeader->tSeed, ptRow->nMaxGrp - ptRow->nMinGrp + 1));
    for (int32_t nIndex = 0; nIndex < nMore; ++nIndex)
    {
        MonSpawnNearUnit(ptGame, nullptr, hLeader, nClass, MONMODE_NEUTRAL, 3, sCountFlags(nClass));
    }
    return hLeader;
}

// Handles ids beyond the classes and super uniques; unknown numbers give null. nMode counts for
// only some of them: the groups of 24 and 26 are neutral and 29 to 32 are placed dead, whatever
// the caller passes.
HUNIT sSpawnSpecial(SGAMEDATA* ptGame, HROOM hRoom, int32_t nSpecial, int32_t nX, int32_t nY, int32_t nMode)
{
    const LEVELID eLevel = DungeonGetRoomLevelId(hRoom);
    SREGIONSTATS* ptSpawn = MonRegionGet(ptGame->ptMonsterRegions, DungeonGetRoomSpawnLevelId(hRoom));
    switch (nSpecial)
    {
    case 2:
    case 3:
    {
        const SMONSTERSTATS* ptRow = nullptr;
        // A null row covers both a region that does not exist and an empty unique list, so one
        // test below is enough.
        const int32_t nClass = ptSpawn != nullptr ? MonChooseClass(ptGame, ptSpawn, hRoom, &ptRow, 0, 1) : 0;
        if (ptRow == nullptr)
        {
            return nullptr;
        }
        if (nSpecial == 2)
        {
            // The boss is placed, but its caller is told nothing.
            MonUniqueSpawnBoss(ptGame, hRoom, nullptr, nClass, 1);
            return nullptr;
        }
        HUNIT hUnit = MonSpawnAt(ptGame, hRoom, nX, nY, nClass, nMode, -1, 0);
        // The companions follow only if the first unit was really made a champion; otherwise it
        // stays as an ordinary monster and is still returned.
        if (hUnit != nullptr && MonUniqueMakeChampion(ptGame, hUnit, MONUMOD_CHAMPIONTYPE))
        {
            sMakeChampions(ptGame, nullptr, hUnit, nClass);
        }
        return hUnit;
    }
    case 4:
        return MonSpawnAt(ptGame, hRoom, nX, nY, MONSTER_WANDERING_BARD, nMode, -1, 0);
    case 5:
        return MonSpawnAt(ptGame, hRoom, nX, nY, MONSTER_DROWNED_MATRON, nMode, -1, 0);
    case 8:
        return MonSpawnAt(ptGame, hRoom, nX, nY, MONSTER_COLUMN_NEST, nMode, -1, MONSPAWN_UNCOUNTED);
    case 10:
    case 11:
    {
        int32_t nClass = MONSTER_RESERVED261;
        // The number of steps along the row's nNextInClass chain: one between LEVEL_QUAY_ROAD and
        // LEVEL_SALLOW_FEN, two in the old drains, none elsewhere. The loop stays on the current
        // class if the next has no row.
        const int32_t nSteps = (eLevel >= LEVEL_QUAY_ROAD && eLevel <= LEVEL_SALLOW_FEN)            ? 1
                               : (eLevel == LEVEL_OLD_DRAINS || eLevel == LEVEL_OLD_DRAINS_LEVEL_2) ? 2
                                                                                                    : 0;
        for (int32_t nStep = 0; nStep < nSteps; ++nStep)
        {
            const SMONSTERSTATS* ptRow = DataTablesGetMonStats(nClass);
            nClass = ptRow != nullptr && DataTablesGetMonStats(ptRow->nNextInClass) != nullptr
                         ? ptRow->nNextInClass
                         : nClass;
        }
        // The two numbers differ only in the flag, which makes a leader with base
        // MONSTER_RESERVED261 use offset set 0 for 10 and set 1 for 11.
        return MonSpawnAt(ptGame, hRoom, nX, nY, nClass, nMode, -1,
                          nSpecial == 10 ? MONSPAWN_MINION_RING : 0);
    }
    case 17:
    case 18:
    case 22:
    case 23:
    {
        const int32_t nBase = nSpecial == 17   ? MONSTER_ECHO_WISP
                              : nSpecial == 18 ? MONSTER_RESERVED58
                              : nSpecial == 22 ? MONSTER_HORDE_RUNT
                                               : MONSTER_RESERVED278;
        return sPlaceWithRetry(ptGame, hRoom, nX, nY, sVariantFor(hRoom, nBase), nMode);
    }
    case 24:
        return sSpawnCorpseGroup(ptGame, hRoom,
                                 MonsterGetLevelVariant(hRoom, eLevel == LEVEL_SCARRED_PASS
                                                                   ? MONSTER_RESERVED529
                                                                   : MONSTER_BONE_RIDER),
                                 nX, nY);
    case 26:
        return sSpawnCorpseGroup(ptGame, hRoom, MonsterGetLevelVariant(hRoom, MONSTER_SHIFTING_HUSK), nX, nY);
    case 29:
    case 30:
    case 31:
    case 32:
    {
        const int32_t nClass = nSpecial == 29 ? MONSTER_SHIFTING_HUSK
                               : nSpecial == 30
                                   ? (eLevel == LEVEL_SCARRED_PASS ? MONSTER_RESERVED529 : MONSTER_BONE_RIDER)
                               : nSpecial == 31 ? MONSTER_RESERVED522
                                                : MONSTER_GRAVE_RISER;
        HUNIT hUnit = sPlaceWithRetry(ptGame, hRoom, nX, nY, nClass, MONMODE_DEAD);
        if (hUnit != nullptr)
        {
            hUnit->dwFlags |= UNITFLAG_PRESETB;
        }
        if (hUnit != nullptr && nSpecial == sgcSpecialRisingCorpse)
        {
            // This corpse gets up again: its modifiers' timer wakes it.
            const int32_t nDelay =
                sgcRiseDelay + static_cast<int32_t>(SeedRandomRange(&hUnit->tSeed, sgcRiseSpread));
            // The delay is 250 plus a draw of 0 to 49, so the event falls 250 to 299 frames after
            // the current one. The spread keeps corpses placed together from rising on the same
            // frame.
            EventAddUnitEvent(ptGame, hUnit, sgcEventModifierTimer,
                              static_cast<int32_t>(ptGame->dwFrame) + nDelay, 0, 0);
        }
        return hUnit;
    }
    default:
        return nullptr;
    }
}

} // namespace

// Ids run through three blocks in order. With 700 classes and 60 super uniques, 705 would be super
// unique 5 and 792 special number 32. The limits come from the loaded tables, so a table that
// grows shifts the ids after it.
HUNIT MonSpawnById(SGAMEDATA* ptGame, HROOM hRoom, int32_t nId, int32_t nX, int32_t nY, int32_t nMode)
{
    if (nId < 0 || hRoom == nullptr)
    {
        return nullptr;
    }
    const int32_t nClasses = sgtDataTables.nMonsterStats;
    if (nId < nClasses)
    {
        return sSpawnClass(ptGame, hRoom, nId, nX, nY, nMode);
    }
    const int32_t nSuperUniques = DataTablesGetSuperUniqueCount();
    if (nId < nClasses + nSuperUniques)
    {
        // nMode is not passed on here, so for super uniques the caller's mode has no effect.
        return MonUniqueSpawnSuperUnique(ptGame, hRoom, nX, nY, nId - nClasses);
    }
    return sSpawnSpecial(ptGame, hRoom, nId - nClasses - nSuperUniques, nX, nY, nMode);
}
