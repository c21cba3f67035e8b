#include "bench/BusyGame/BusyClients.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/SKILLS/SkillsUse.h"
#include "KaCommon/Stats/Stats.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Level.h"
#include "KaGame/GAME/SrvMonitor.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "Platform/KaNet/KaNet.h"

namespace
{

// A player sends a walk or a blow every this many frames, the players of a
// game in turn.
constexpr uint32_t BUSY_COMMAND_FRAMES = 4;
// A player strikes monsters this near (subtiles), else walks about its spot.
constexpr int32_t BUSY_ENGAGE_DISTANCE = 12;
constexpr int32_t BUSY_WANDER = 8;
// Arrows fly at the nearest monster this near their player.
constexpr int32_t BUSY_HUNT_DISTANCE = 40;
constexpr int BUSY_ARROWS_PER_GAME = 240;
constexpr int BUSY_ARROWS_PER_FRAME = 24;
// Monsters that refill the field stand this near a player's spot (subtiles
// on either axis); the tries a monster may take.
constexpr int32_t BUSY_CROWD = 24;
constexpr int BUSY_SPAWN_TRIES = 8;
// A caster casts at monsters this near (subtiles); the server walks it into
// the skill's reach when needed. A use whose skill has not started after
// this many frames (the walk included) did not start.
constexpr int32_t BUSY_CAST_DISTANCE = 20;
constexpr uint32_t BUSY_START_FRAMES = 50;
// A player clicks its corpse again after this many frames, a few times.
constexpr uint32_t BUSY_LOOT_FRAMES = 25;
constexpr int BUSY_LOOT_TRIES = 4;

// The players' level in the field: what a character has after some hours in
// the first act, enough for two tiers of skills.
constexpr int32_t BUSY_PLAYER_LEVEL = 12;
// The skills each class casts, first choice first (all start and hurt, or
// weaken, a monster in the field; none takes a shape, which would bar every
// other skill while it lasts).
constexpr std::array<std::array<int16_t, 3>, BUSY_CLASSES> sgcnCastSkills = {{
    {11, 9, 6},      // Kindled Nock, Shaft Cast, Needle Draw
    {41, 36, 40},    // Rime Dart, Cinder Flick, Wandering Arcs
    {67, 74, 66},    // Marrow Chip, Charnel Hedge, Brittle Sign
    {105, 100, 96},  // Lantern Bolt, Threefold Swing, Pious Blow
    {133, 126, 130}, // Ebb and Flow, Brute Blow, Fright Stamp
    {224, 225, 230}, // Ashfurrow, Kiln Breath, Tumbling Ember
    {256, 251, 255}, // Sparking Caltrops, Cinder Flask, Heel Drop
}};

// The client commands the players send.
constexpr uint8_t BUSY_CMD_WALK = 0x01;
constexpr uint8_t BUSY_CMD_LEFT_SKILL_ON_UNIT = 0x06;
constexpr uint8_t BUSY_CMD_RIGHT_SKILL_ON_UNIT = 0x0D;
constexpr uint8_t BUSY_CMD_INTERACT = 0x13;
constexpr uint8_t BUSY_CMD_ADD_STAT_POINT = 0x3A;
constexpr uint8_t BUSY_CMD_ADD_SKILL_POINT = 0x3B;
constexpr uint8_t BUSY_CMD_SELECT_SKILL = 0x3C;
constexpr uint8_t BUSY_CMD_REVIVE = 0x41;
// Points one stat command spends at most.
constexpr int32_t BUSY_STAT_POINTS_PER_COMMAND = 100;

// Item modes of an item on the floor or falling to it.
constexpr int32_t BUSY_ITEM_ON_GROUND = 3;
constexpr int32_t BUSY_ITEM_DROPPING = 5;

template <typename FN> void sForEachUnit(SGAMEDATA* ptGame, int32_t eKind, FN&& fn)
{
    for (SUNIT* ptBucket : ptGame->ptUnitLists[eKind])
    {
        for (SUNIT* ptUnit = ptBucket; ptUnit != nullptr; ptUnit = ptUnit->ptGameListNext)
        {
            fn(ptUnit);
        }
    }
}

bool sIsAlive(HUNIT hUnit)
{
    return hUnit != nullptr && UnitGetRoom(hUnit) != nullptr && !SUnitIsDead(hUnit);
}

bool sInField(HUNIT hUnit)
{
    return UnitGetRoom(hUnit) != nullptr && DungeonGetRoomLevelId(UnitGetRoom(hUnit)) == LEVEL_THORNFIELD;
}

// A hostile monster of the field, alive: what the players fight.
bool sIsFieldFoe(HUNIT hMonster)
{
    return sIsAlive(hMonster) && sInField(hMonster) && StatsGetAlignment(hMonster) == ALIGNMENT_EVIL;
}

// A player acts as a client lets it: no new command while an action runs.
bool sIsBusy(HUNIT hPlayer)
{
    switch (UnitGetMode(hPlayer))
    {
    case PMODE_NEUTRAL:
    case PMODE_WALK:
    case PMODE_RUN:
    case PMODE_TOWNNEUTRAL:
    case PMODE_TOWNWALK:
        return false;
    default:
        return true;
    }
}

bool sIsMoving(HUNIT hPlayer)
{
    const int32_t eMode = UnitGetMode(hPlayer);
    return eMode == PMODE_WALK || eMode == PMODE_RUN || eMode == PMODE_TOWNWALK;
}

HUNIT sPlayerOf(SGAMEDATA* ptGame, const SBUSYPLAYER& tPlayer)
{
    SCLIENT* ptClient = ClientGetFromId(ptGame, tPlayer.dwClientId);
    return ptClient != nullptr ? ClientGetPlayerUnit(ptClient, 0) : nullptr;
}

// Whether a missile of the player reaches the point: nothing that stops
// missiles lies on the line between them, traced as the server traces a
// skill's line: from the point to the player.
bool sClearShot(HUNIT hPlayer, int32_t nX, int32_t nY)
{
    return SkillsIsLineClearToUnit(nX, nY, hPlayer, COLLISION_MISSILE) != 0;
}

// The nearest monster within the distance; with bInSight only one that a
// missile of the player reaches.
HUNIT sNearest(HUNIT hFrom, const std::vector<SBUSYMONSTER>& vMonsters, int32_t nWithin,
               bool bInSight = false)
{
    const int32_t nX = UnitGetPosX(hFrom);
    const int32_t nY = UnitGetPosY(hFrom);
    HUNIT hBest = nullptr;
    int32_t nBest = nWithin + 1;
    for (const SBUSYMONSTER& tMonster : vMonsters)
    {
        const int32_t nDistance = std::max(std::abs(tMonster.nX - nX), std::abs(tMonster.nY - nY));
        if (nDistance < nBest && (!bInSight || sClearShot(hFrom, tMonster.nX, tMonster.nY)))
        {
            nBest = nDistance;
            hBest = tMonster.hUnit;
        }
    }
    return hBest;
}

int32_t sRandom(SBUSYGAME& tGame, int32_t nRange)
{
    tGame.dwRandom = tGame.dwRandom * 1664525u + 1013904223u;
    return static_cast<int32_t>((tGame.dwRandom >> 8) % static_cast<uint32_t>(2 * nRange + 1)) - nRange;
}

void sPutDword(uint8_t* pbTo, uint32_t dwValue)
{
    for (int nByte = 0; nByte < 4; ++nByte)
    {
        pbTo[nByte] = static_cast<uint8_t>(dwValue >> (8 * nByte));
    }
}

void sSend(uint32_t dwClientId, const uint8_t* pbCommand, int nSize)
{
    KaNetQueueIncoming(KANET_CHANNEL_GAME, dwClientId, pbCommand, nSize);
}

// A command that names a unit: the command byte, the unit's type and id.
void sSendOnUnit(uint32_t dwClientId, uint8_t bCommand, uint32_t dwType, uint32_t dwId)
{
    uint8_t bBytes[9] = {bCommand};
    sPutDword(bBytes + 1, dwType);
    sPutDword(bBytes + 5, dwId);
    sSend(dwClientId, bBytes, sizeof(bBytes));
}

// ---------------------------------------------------------------------------
// Growing the players
// ---------------------------------------------------------------------------

// The order in which a character learns the skills, each after what it
// requires, and then more points into them in turn; nPoints at most.
std::vector<int32_t> sLearningOrder(HUNIT hPlayer, const std::array<int16_t, 3>& nSkills, int32_t nPoints)
{
    std::map<int32_t, int32_t> tLevels;
    auto fnLevel = [&](int32_t nSkill) -> int32_t&
    {
        if (tLevels.count(nSkill) == 0)
        {
            const HSKILL hSkill = SkillsGetSkillById(hPlayer, nSkill);
            tLevels[nSkill] = hSkill != nullptr ? SkillsGetLevel(hPlayer, hSkill, 0) : 0;
        }
        return tLevels[nSkill];
    };
    std::vector<int32_t> vOrder;
    auto fnLearn = [&](auto&& fnSelf, int32_t nSkill) -> void
    {
        const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
        if (ptRow == nullptr || fnLevel(nSkill) > 0)
        {
            return;
        }
        for (const int16_t nRequired : ptRow->nReqSkill)
        {
            if (nRequired >= 0)
            {
                fnSelf(fnSelf, nRequired);
            }
        }
        vOrder.push_back(nSkill);
        fnLevel(nSkill) = 1;
    };
    for (const int16_t nSkill : nSkills)
    {
        fnLearn(fnLearn, nSkill);
    }
    // A skill rises one level for every level of the character past its own.
    for (bool bRaised = true; bRaised && static_cast<int32_t>(vOrder.size()) < nPoints;)
    {
        bRaised = false;
        for (const int16_t nSkill : nSkills)
        {
            const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
            if (static_cast<int32_t>(vOrder.size()) < nPoints && ptRow != nullptr &&
                ptRow->nReqLevel + fnLevel(nSkill) <= BUSY_PLAYER_LEVEL)
            {
                vOrder.push_back(nSkill);
                ++fnLevel(nSkill);
                bRaised = true;
            }
        }
    }
    vOrder.resize(std::min(vOrder.size(), static_cast<size_t>(std::max(nPoints, 0))));
    return vOrder;
}

// Spends nPoints on the stat through the client.
void sSpendStatPoints(uint32_t dwClientId, int32_t nStat, int32_t nPoints)
{
    while (nPoints > 0)
    {
        const int32_t nNow = std::min(nPoints, BUSY_STAT_POINTS_PER_COMMAND);
        const uint8_t bCommand[3] = {BUSY_CMD_ADD_STAT_POINT, static_cast<uint8_t>(nStat),
                                     static_cast<uint8_t>(nNow - 1)};
        sSend(dwClientId, bCommand, sizeof(bCommand));
        nPoints -= nNow;
    }
}

// ---------------------------------------------------------------------------
// What the clients see
// ---------------------------------------------------------------------------

// The monsters: the hostile ones of the field alive (the players' foes) and
// the deaths since the last look.
void sLookAtMonsters(SGAMEDATA* ptGame, SBUSYGAME& tGame)
{
    tGame.vMonsters.clear();
    std::vector<uint32_t> vDead;
    sForEachUnit(ptGame, UNITKIND_MONSTER,
                 [&](HUNIT hMonster)
                 {
                     if (sIsFieldFoe(hMonster))
                     {
                         tGame.vMonsters.push_back({hMonster, UnitGetPosX(hMonster), UnitGetPosY(hMonster)});
                     }
                     else if (UnitGetRoom(hMonster) != nullptr && SUnitIsDead(hMonster))
                     {
                         vDead.push_back(UnitGetId(hMonster));
                     }
                 });
    std::sort(vDead.begin(), vDead.end());
    for (const uint32_t dwId : vDead)
    {
        tGame.tCounts.nKills +=
            !std::binary_search(tGame.vDeadMonsters.begin(), tGame.vDeadMonsters.end(), dwId);
    }
    tGame.vDeadMonsters = std::move(vDead);
}

// The items that fell to the ground since the last look.
void sLookAtItems(SGAMEDATA* ptGame, SBUSYGAME& tGame)
{
    uint32_t dwLast = tGame.dwLastItemId;
    sForEachUnit(ptGame, UNITKIND_ITEM,
                 [&](HUNIT hItem)
                 {
                     const uint32_t dwId = UnitGetId(hItem);
                     if (dwId <= tGame.dwLastItemId)
                     {
                         return;
                     }
                     dwLast = std::max(dwLast, dwId);
                     const int32_t eMode = UnitGetMode(hItem);
                     tGame.tCounts.nDrops += eMode == BUSY_ITEM_ON_GROUND || eMode == BUSY_ITEM_DROPPING;
                 });
    tGame.dwLastItemId = dwLast;
}

// A player: whether it fell, whether its last skill use started.
void sLookAtPlayer(SGAMEDATA* ptGame, SBUSYGAME& tGame, SBUSYPLAYER& tPlayer, HUNIT hPlayer)
{
    const int32_t eMode = UnitGetMode(hPlayer);
    const bool bDown = eMode == PMODE_DEATH || eMode == PMODE_DEAD;
    tGame.tCounts.nDeaths += bDown && !tPlayer.bDown;
    tPlayer.bDown = bDown;
    if (tPlayer.nAwaited < 0)
    {
        return;
    }
    const HSKILL hUsed = hPlayer->ptSkillList != nullptr ? UnitGetUsedSkill(hPlayer) : nullptr;
    if (hUsed != nullptr && SkillsGetType(hUsed, __FILE__, __LINE__) == tPlayer.nAwaited && sIsBusy(hPlayer))
    {
        // A use counts where its cast was counted.
        tGame.tCounts.nStarts += tPlayer.dwAwaitedSince >= tGame.dwCountedFrom;
        tPlayer.nAwaited = -1;
    }
    else if (bDown || !sIsMoving(hPlayer) || ptGame->dwFrame - tPlayer.dwAwaitedSince > BUSY_START_FRAMES)
    {
        // The client saw its player stand still: it walks before it tries again.
        tPlayer.bStuck = !bDown;
        tPlayer.nAwaited = -1;
    }
}

// What the clients see since their last look: the monsters, the items, the
// players (those standing in the scene's place listed).
void sLook(SGAMEDATA* ptGame, SBUSYGAME& tGame, EBusyScene eScene)
{
    sLookAtMonsters(ptGame, tGame);
    sLookAtItems(ptGame, tGame);
    tGame.vPlayers.clear();
    for (SBUSYPLAYER& tPlayer : tGame.tPlayers)
    {
        HUNIT hPlayer = sPlayerOf(ptGame, tPlayer);
        if (hPlayer == nullptr)
        {
            continue;
        }
        sLookAtPlayer(ptGame, tGame, tPlayer, hPlayer);
        if (sIsAlive(hPlayer) && (eScene == EBusyScene::Town || sInField(hPlayer)))
        {
            tGame.vPlayers.push_back(hPlayer);
        }
    }
}

// ---------------------------------------------------------------------------
// What the clients send
// ---------------------------------------------------------------------------

// Whether the skill suits the monster as a player sees it: a blow only at a
// monster in reach of a few steps, a skill that needs a clear line only when
// nothing that stops missiles lies between them.
bool sSuits(const SSKILLSTATS& tRow, HUNIT hPlayer, HUNIT hMonster)
{
    if (tRow.nRange == SKILLRANGE_H2H &&
        std::max(std::abs(UnitGetPosX(hMonster) - UnitGetPosX(hPlayer)),
                 std::abs(UnitGetPosY(hMonster) - UnitGetPosY(hPlayer))) > BUSY_ENGAGE_DISTANCE)
    {
        return false;
    }
    return tRow.nLineOfSight == 0 || sClearShot(hPlayer, UnitGetPosX(hMonster), UnitGetPosY(hMonster));
}

// The next of the player's class skills that it can use now (mana, weapon,
// form, delay) and that suits the monster, selected as the right skill when
// it is not yet, then used at the monster. False when none fits.
bool sCast(SGAMEDATA* ptGame, SBUSYGAME& tGame, SBUSYPLAYER& tPlayer, HUNIT hPlayer, HUNIT hMonster)
{
    const size_t nSkills = tPlayer.vSkills.size();
    for (size_t nTry = 0; nTry < nSkills; ++nTry)
    {
        const size_t nIndex = (tPlayer.nNextSkill + nTry) % nSkills;
        const int32_t nSkill = tPlayer.vSkills[nIndex];
        const HSKILL hSkill = SkillsGetSkillById(hPlayer, nSkill);
        const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
        if (hSkill == nullptr || ptRow == nullptr || SkillsCheckUse(hPlayer, hSkill) != SKILLUSE_OK ||
            !sSuits(*ptRow, hPlayer, hMonster))
        {
            continue;
        }
        tPlayer.nNextSkill = nIndex + 1;
        if (tPlayer.nSelected != nSkill)
        {
            uint8_t bSelect[9] = {BUSY_CMD_SELECT_SKILL};
            sPutDword(bSelect + 1, static_cast<uint32_t>(nSkill)); // bit 31 clear: the right skill
            sPutDword(bSelect + 5, SKILLS_OWN_SKILL);
            sSend(tPlayer.dwClientId, bSelect, sizeof(bSelect));
            tPlayer.nSelected = nSkill;
        }
        sSendOnUnit(tPlayer.dwClientId, BUSY_CMD_RIGHT_SKILL_ON_UNIT, UNIT_MONSTER, UnitGetId(hMonster));
        ++tGame.tCounts.nCasts;
        tPlayer.nAwaited = nSkill;
        tPlayer.dwAwaitedSince = ptGame->dwFrame;
        return true;
    }
    return false;
}

// A walk to a point about the player's spot.
void sWalk(SBUSYGAME& tGame, const SBUSYPLAYER& tPlayer)
{
    const auto nX = static_cast<uint16_t>(tPlayer.nSpotX + sRandom(tGame, BUSY_WANDER));
    const auto nY = static_cast<uint16_t>(tPlayer.nSpotY + sRandom(tGame, BUSY_WANDER));
    const uint8_t bCommand[5] = {BUSY_CMD_WALK, static_cast<uint8_t>(nX), static_cast<uint8_t>(nX >> 8),
                                 static_cast<uint8_t>(nY), static_cast<uint8_t>(nY >> 8)};
    sSend(tPlayer.dwClientId, bCommand, sizeof(bCommand));
}

// A player's blow at the nearest monster in reach, else a walk.
void sStrikeOrWalk(SBUSYGAME& tGame, const SBUSYPLAYER& tPlayer, HUNIT hPlayer)
{
    if (HUNIT hMonster = sNearest(hPlayer, tGame.vMonsters, BUSY_ENGAGE_DISTANCE))
    {
        sSendOnUnit(tPlayer.dwClientId, BUSY_CMD_LEFT_SKILL_ON_UNIT, UNIT_MONSTER, UnitGetId(hMonster));
        return;
    }
    sWalk(tGame, tPlayer);
}

// A fallen player: revived by its client once dead; then (in the field
// scenes) brought back to the field, where it clicks its corpse until its
// belongings are back. True while this keeps the player from fighting.
bool sComeBack(SGAMEDATA* ptGame, SBUSYPLAYER& tPlayer, HUNIT hPlayer, EBusyScene eScene)
{
    const int32_t eMode = UnitGetMode(hPlayer);
    if (eMode == PMODE_DEAD)
    {
        if (!tPlayer.bReviveSent)
        {
            const uint8_t bRevive = BUSY_CMD_REVIVE;
            sSend(tPlayer.dwClientId, &bRevive, 1);
            tPlayer.bReviveSent = true;
        }
        return true;
    }
    if (eMode == PMODE_DEATH)
    {
        return true;
    }
    if (tPlayer.bReviveSent)
    {
        tPlayer.bReviveSent = false;
        const SCORPSE* ptCorpse =
            hPlayer->ptInventory != nullptr ? INVENTORYGetFirstCorpse(hPlayer->ptInventory) : nullptr;
        tPlayer.dwCorpseId = ptCorpse != nullptr ? INVENTORYGetCorpseUnitId(ptCorpse) : 0;
        tPlayer.nLootTries = 0;
        tPlayer.bReturning = eScene != EBusyScene::Town && !sInField(hPlayer);
    }
    if (tPlayer.bReturning)
    {
        return true;
    }
    if (tPlayer.dwCorpseId == 0)
    {
        return false;
    }
    if (SUnitFindUnit(ptGame, UNIT_PLAYER, tPlayer.dwCorpseId) == nullptr ||
        tPlayer.nLootTries >= BUSY_LOOT_TRIES)
    {
        tPlayer.dwCorpseId = 0;
        return false;
    }
    if (!sIsBusy(hPlayer) && !sIsMoving(hPlayer) &&
        (tPlayer.nLootTries == 0 || ptGame->dwFrame - tPlayer.dwLootFrame >= BUSY_LOOT_FRAMES))
    {
        sSendOnUnit(tPlayer.dwClientId, BUSY_CMD_INTERACT, UNIT_PLAYER, tPlayer.dwCorpseId);
        tPlayer.dwLootFrame = ptGame->dwFrame;
        ++tPlayer.nLootTries;
    }
    return true;
}

// Where the players' arrows fly this frame: at the nearest monsters (or
// ahead of the players) until the game has BUSY_ARROWS_PER_GAME of them, at
// most BUSY_ARROWS_PER_FRAME more a frame. As a player aims, an arrow goes
// only where it can fly: at a monster, or a spot ahead, along a line that
// nothing stopping missiles crosses (ground that stops missiles may still be
// walked on); a player with no such aim looses none in its turn.
void sAimArrows(SGAMEDATA* ptGame, SBUSYGAME& tGame)
{
    tGame.vArrows.clear();
    if (tGame.vPlayers.empty())
    {
        return;
    }
    int nArrows = 0;
    sForEachUnit(ptGame, UNITKIND_MISSILE, [&](HUNIT) { ++nArrows; });
    for (int nMade = 0; nArrows < BUSY_ARROWS_PER_GAME && nMade < BUSY_ARROWS_PER_FRAME; ++nMade)
    {
        HUNIT hPlayer = tGame.vPlayers[static_cast<size_t>(nMade) % tGame.vPlayers.size()];
        HUNIT hMonster = sNearest(hPlayer, tGame.vMonsters, BUSY_HUNT_DISTANCE, true);
        SMISSILEPARAM tParam{};
        tParam.dwFlags = MISSILEPARAM_TARGETPOS;
        tParam.hOwner = hPlayer;
        tParam.hSource = hPlayer;
        tParam.nMissile = MISSILE_ARROW;
        tParam.nTargetX =
            hMonster != nullptr ? UnitGetPosX(hMonster) : UnitGetPosX(hPlayer) + sRandom(tGame, 20);
        tParam.nTargetY = hMonster != nullptr ? UnitGetPosY(hMonster) : UnitGetPosY(hPlayer) + 20;
        if (hMonster == nullptr && !sClearShot(hPlayer, tParam.nTargetX, tParam.nTargetY))
        {
            continue;
        }
        tGame.vArrows.push_back(tParam);
        ++nArrows;
    }
}

// One monster of the field's classes in the field near a player; false when
// no try found a place.
bool sSpawnMonster(SGAMEDATA* ptGame, SBUSYGAME& tGame)
{
    constexpr uint16_t wFlags = MONSPAWN_NO_MODIFIERS | MONSPAWN_NO_MINIONS;
    const int32_t nClass = tGame.vMonsterClasses[tGame.nNextClass % tGame.vMonsterClasses.size()];
    for (int nTry = 0; nTry < BUSY_SPAWN_TRIES; ++nTry)
    {
        const size_t nAt = static_cast<size_t>(tGame.dwRandom >> 8) % tGame.vPlayers.size();
        HUNIT hPlayer = tGame.vPlayers[nAt];
        const int32_t nX = UnitGetPosX(hPlayer) + sRandom(tGame, BUSY_CROWD);
        const int32_t nY = UnitGetPosY(hPlayer) + sRandom(tGame, BUSY_CROWD);
        const HROOM hRoom = CollisionFindRoomAt(UnitGetRoom(hPlayer), nX, nY);
        if (hRoom != nullptr && DungeonGetRoomLevelId(hRoom) == LEVEL_THORNFIELD &&
            MonSpawnAt(ptGame, hRoom, nX, nY, nClass, MONMODE_NEUTRAL, 4, wFlags) != nullptr)
        {
            ++tGame.nNextClass;
            return true;
        }
    }
    return false;
}

} // namespace

void BusyGrowPlayers(SGAMEDATA* ptGame, SBUSYGAME& tGame)
{
    for (const SBUSYPLAYER& tPlayer : tGame.tPlayers)
    {
        HUNIT hPlayer = sPlayerOf(ptGame, tPlayer);
        if (hPlayer == nullptr)
        {
            continue;
        }
        const int32_t nClass = UnitGetClass(hPlayer);
        const auto dwNeeded = DataTablesGetExperienceForLevel(nClass, BUSY_PLAYER_LEVEL - 1);
        const auto dwHas = static_cast<uint32_t>(StatsGetUnitStat(hPlayer, STAT_EXPERIENCE, 0));
        if (dwNeeded > dwHas)
        {
            SUnitDmgAwardExperience(ptGame, hPlayer, static_cast<int32_t>(dwNeeded - dwHas));
        }
        const std::vector<int32_t> vOrder =
            sLearningOrder(hPlayer, sgcnCastSkills[static_cast<size_t>(nClass) % BUSY_CLASSES],
                           StatsGetUnitStat(hPlayer, STAT_UNSPENT_SKILL_POINTS, 0));
        // Strength and dexterity as far as the skills need, the rest into vitality.
        int32_t nStrength = 0;
        int32_t nDexterity = 0;
        for (const int32_t nSkill : vOrder)
        {
            const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
            nStrength = std::max<int32_t>(nStrength, ptRow->nReqStr);
            nDexterity = std::max<int32_t>(nDexterity, ptRow->nReqDex);
        }
        int32_t nPoints = StatsGetUnitStat(hPlayer, STAT_UNSPENT_STAT_POINTS, 0);
        for (const auto& [nStat, nWanted] :
             {std::pair{STAT_STRENGTH, nStrength}, std::pair{STAT_DEXTERITY, nDexterity}})
        {
            const int32_t nSpend = std::clamp(nWanted - StatsGetUnitStat(hPlayer, nStat, 0), 0, nPoints);
            sSpendStatPoints(tPlayer.dwClientId, nStat, nSpend);
            nPoints -= nSpend;
        }
        sSpendStatPoints(tPlayer.dwClientId, STAT_VITALITY, nPoints);
        for (const int32_t nSkill : vOrder)
        {
            const uint8_t bCommand[3] = {BUSY_CMD_ADD_SKILL_POINT, static_cast<uint8_t>(nSkill),
                                         static_cast<uint8_t>(nSkill >> 8)};
            sSend(tPlayer.dwClientId, bCommand, sizeof(bCommand));
        }
    }
}

std::string BusyPlacePlayers(SGAMEDATA* ptGame, SBUSYGAME& tGame, EBusyScene eScene)
{
    for (SBUSYPLAYER& tPlayer : tGame.tPlayers)
    {
        HUNIT hPlayer = sPlayerOf(ptGame, tPlayer);
        if (hPlayer == nullptr)
        {
            return "a player left before the scene began";
        }
        if (eScene != EBusyScene::Town)
        {
            LevelWarpPlayer(ptGame, hPlayer, LEVEL_THORNFIELD, 0);
        }
        tPlayer.nSpotX = UnitGetPosX(hPlayer);
        tPlayer.nSpotY = UnitGetPosY(hPlayer);
        tPlayer.nSelected = -1;
        if (eScene != EBusyScene::Skills)
        {
            continue;
        }
        const int32_t nClass = UnitGetClass(hPlayer);
        for (const int16_t nSkill : sgcnCastSkills[static_cast<size_t>(nClass) % BUSY_CLASSES])
        {
            const HSKILL hSkill = SkillsGetSkillById(hPlayer, nSkill);
            if (hSkill == nullptr || SkillsGetLevel(hPlayer, hSkill, 0) <= 0)
            {
                return "a player of class " + std::to_string(nClass) + " did not learn skill " +
                       std::to_string(nSkill);
            }
            tPlayer.vSkills.push_back(nSkill);
        }
    }
    tGame.bPlaying = true;
    return std::string();
}

void BusyKeepMonsters(SGAMEDATA* ptGame, SBUSYGAME& tGame, int nMonsters)
{
    tGame.vMonsterClasses.clear();
    int nAlive = 0;
    sForEachUnit(ptGame, UNITKIND_MONSTER,
                 [&](HUNIT hMonster)
                 {
                     if (sIsFieldFoe(hMonster))
                     {
                         ++nAlive;
                         tGame.vMonsterClasses.push_back(UnitGetClass(hMonster));
                     }
                 });
    std::sort(tGame.vMonsterClasses.begin(), tGame.vMonsterClasses.end());
    tGame.vMonsterClasses.erase(std::unique(tGame.vMonsterClasses.begin(), tGame.vMonsterClasses.end()),
                                tGame.vMonsterClasses.end());
    tGame.nSteadyMonsters = tGame.vMonsterClasses.empty() ? 0 : (nMonsters > 0 ? nMonsters : nAlive);
    tGame.vPlayers.clear();
    for (const SBUSYPLAYER& tPlayer : tGame.tPlayers)
    {
        HUNIT hPlayer = sPlayerOf(ptGame, tPlayer);
        if (sIsAlive(hPlayer) && sInField(hPlayer))
        {
            tGame.vPlayers.push_back(hPlayer);
        }
    }
    if (tGame.vPlayers.empty())
    {
        return;
    }
    for (int nTry = 0; nAlive < tGame.nSteadyMonsters && nTry < tGame.nSteadyMonsters; ++nTry)
    {
        nAlive += sSpawnMonster(ptGame, tGame);
    }
}

bool BusyClientsAct(SGAMEDATA* ptGame, SBUSYGAME& tGame, EBusyScene eScene)
{
    if (!tGame.bPlaying)
    {
        return false;
    }
    sLook(ptGame, tGame, eScene);
    const uint32_t dwTurn = ptGame->dwFrame % BUSY_COMMAND_FRAMES;
    bool bReturning = false;
    for (size_t nPlayer = 0; nPlayer < tGame.tPlayers.size(); ++nPlayer)
    {
        SBUSYPLAYER& tPlayer = tGame.tPlayers[nPlayer];
        HUNIT hPlayer = sPlayerOf(ptGame, tPlayer);
        if (hPlayer == nullptr || sComeBack(ptGame, tPlayer, hPlayer, eScene))
        {
            bReturning = bReturning || tPlayer.bReturning;
            continue;
        }
        // A use whose skill has yet to start (the player walks into its
        // reach) is not sent again.
        if (sIsBusy(hPlayer) || tPlayer.nAwaited >= 0)
        {
            continue;
        }
        if (tPlayer.bStuck)
        {
            tPlayer.bStuck = false;
            sWalk(tGame, tPlayer);
            continue;
        }
        // A caster casts again as soon as its cast is over; walks and blows
        // come in turns.
        HUNIT hTarget =
            tPlayer.vSkills.empty() ? nullptr : sNearest(hPlayer, tGame.vMonsters, BUSY_CAST_DISTANCE);
        if (hTarget != nullptr && sCast(ptGame, tGame, tPlayer, hPlayer, hTarget))
        {
            continue;
        }
        if (nPlayer % BUSY_COMMAND_FRAMES == dwTurn)
        {
            sStrikeOrWalk(tGame, tPlayer, hPlayer);
        }
    }
    tGame.nMonstersDue = tGame.vPlayers.empty()
                             ? 0
                             : std::max(0, tGame.nSteadyMonsters - static_cast<int>(tGame.vMonsters.size()));
    if (eScene == EBusyScene::FieldWithArrows)
    {
        sAimArrows(ptGame, tGame);
    }
    return bReturning || tGame.nMonstersDue > 0 || !tGame.vArrows.empty();
}

void BusyServerPart(SGAMEDATA* ptGame, SBUSYGAME& tGame)
{
    for (const SMISSILEPARAM& tParam : tGame.vArrows)
    {
        if (MissileCreate(ptGame, &tParam) == nullptr)
        {
            break;
        }
    }
    tGame.vArrows.clear();
    for (; tGame.nMonstersDue > 0; --tGame.nMonstersDue)
    {
        sSpawnMonster(ptGame, tGame);
    }
    for (SBUSYPLAYER& tPlayer : tGame.tPlayers)
    {
        if (tPlayer.bReturning)
        {
            tPlayer.bReturning = false;
            if (HUNIT hPlayer = sPlayerOf(ptGame, tPlayer))
            {
                LevelWarpPlayer(ptGame, hPlayer, LEVEL_THORNFIELD, 0);
            }
        }
    }
}

SBUSYCOUNTS BusyTakeCounts(SGAMEDATA* ptGame, SBUSYGAME& tGame, EBusyScene eScene)
{
    if (tGame.bPlaying)
    {
        sLook(ptGame, tGame, eScene);
    }
    const SBUSYCOUNTS tCounts = tGame.tCounts;
    tGame.tCounts = SBUSYCOUNTS();
    tGame.dwCountedFrom = ptGame->dwFrame;
    return tCounts;
}
