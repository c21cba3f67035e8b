// Every missile row, fired the way the game fires it: through each skill that
// names it (a player of the skill's class or a monster that has the skill
// uses it through the skill driver), as the sub-missile of a row so fired, or
// as the code or a thrown item makes it. Each hit on the foe carries damage
// within the range of the row that struck, at the firing skill's level and in
// the row's element; each missile ends. A row no one fires is listed with its
// reason, and each source of rows fires as many rows as it is known to.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/Missiles.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/MISSILES/Missile.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/SKILLS/SkillsCalc.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SrvMonitor.h"
#include "KaGame/MISSILES/MissileServices.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "KaGame/UNIT/SUnitDmgInternal.h"
#include "KaGame/UNIT/SUnitEvent.h"
#include "support/BundledTables.h"
#include "support/LevelBands.h"
#include "tests/KaGame/UNIT/ServerUnitFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace MissileRowsTestLocal
{

namespace
{

constexpr int32_t kWildLevel = 2;
constexpr int32_t kGameSeed = 4711;
// Life and mana (whole points) to take every hit and pay every cost.
constexpr int32_t kPlenty = 100000;
constexpr int32_t kFoeDistance = 3;
// The weapon damage of each fighter (whole points), which the rows that take
// a share of it carry.
constexpr int32_t kFistMin = 4;
constexpr int32_t kFistMax = 8;
// Where the foes stand from the owner: the one aimed at first, then a ring
// around the owner and two close beside the aim (for the missiles that sweep
// beside their aim or circle).
constexpr std::pair<int32_t, int32_t> kFoeSpots[] = {
    {kFoeDistance, 0},
    {-kFoeDistance, 0},
    {0, kFoeDistance},
    {0, -kFoeDistance},
    {kFoeDistance, kFoeDistance},
    {-kFoeDistance, kFoeDistance},
    {kFoeDistance, -kFoeDistance},
    {-kFoeDistance, -kFoeDistance},
    {1, 2},
    {1, -2},
};
// The level the skills are used at (past the first level band).
constexpr int32_t kSkillLevel = 4;
// The level the code gives the rows it makes.
constexpr int32_t kCodeLevel = 1;
// Frames a firing runs at least, for a skill that repeats its do step while
// its state lasts.
constexpr int32_t kLeastFrames = 50;
// Frames a firing may take before its missiles must have ended.
constexpr int32_t kMaxFrames = 400;
// A share of the weapon's damage in 128ths, whole, and a missile row's mark
// for no weapon share.
constexpr int32_t kWholeShare = 128;
constexpr int32_t kNoSourceDamage = 255;
// One point of damage, in 1/256 points.
constexpr int32_t kOnePoint = 256;
// The unit event kind of a missile's contact with a unit.
constexpr int32_t kMissileContact = 0;
// Owner kind of the test's event handlers on the foe.
constexpr uint32_t kHandlerOwner = 0x7E57;

// The skill do handlers that fire their missile row plus the monster's place
// in its class chain.
constexpr int16_t kChainDoFuncs[] = {85, 132};

enum class EOwner
{
    PLAYER,
    MONSTER,
};

// A row the game code makes by number: it must keep the name the code means.
struct SCODEROW
{
    int32_t nRow;
    const char* szName;
    EOwner eOwner;
    const char* szWhere;
};
constexpr SCODEROW kCodeRows[] = {
    {MISSILE_ARROW, "arrow", EOwner::PLAYER, "a bow's plain attack"},
    {MISSILE_BRIGHT_FLETCH, "bright_fletch", EOwner::PLAYER, "the ranged attack with magic arrows"},
    {MISSILE_CROSSBOW_BOLT, "crossbow_bolt", EOwner::PLAYER, "a crossbow's plain attack"},
    {MISSILE_BURSTING_FLETCH, "bursting_fletch", EOwner::PLAYER, "the ranged attack with bursting arrows"},
    {MISSILE_SEARING_TRAIL, "searing_trail", EOwner::MONSTER, "the trail ahead of a breathing monster"},
    {MISSILE_CARCASS_BURST, "carcass_burst", EOwner::MONSTER, "exploding monsters and the life burst"},
    {MISSILE_DYING_FLARE, "dying_flare", EOwner::MONSTER, "a unique monster's death missile"},
    {MISSILE_CROWN_SPARK, "crown_spark", EOwner::MONSTER, "a boss's missile ring"},
    {MISSILE_BOND_EMBER, "bond_ember", EOwner::MONSTER, "a minion boss's ring"},
    {MISSILE_CROSS_SPARK, "cross_spark", EOwner::MONSTER, "a boss's cross"},
    {MISSILE_CROSS_FROST, "cross_frost", EOwner::MONSTER, "a boss's cross"},
    {MISSILE_CROSS_EMBER, "cross_ember", EOwner::MONSTER, "a boss's cross"},
    {MISSILE_BURST_FLASH, "burst_flash", EOwner::MONSTER, "a unique monster's burst"},
    {MISSILE_BURST_FLASH_EMBER, "burst_flash_ember", EOwner::MONSTER, "a unique monster's burst"},
    {MISSILE_BURST_FLASH_RIME, "burst_flash_rime", EOwner::MONSTER, "a unique monster's burst"},
    {MISSILE_SHRINE_BOLT, "shrine_bolt", EOwner::PLAYER, "an exploding shrine"},
    {MISSILE_WARD_GOLD, "ward_gold", EOwner::MONSTER, "a quest's guard at its ward"},
    {MISSILE_WAY_OPENING, "way_opening", EOwner::MONSTER, "a quest's opening way"},
    {MISSILE_ALTAR_SOUL, "altar_soul", EOwner::MONSTER, "a quest's monster dying near an altar"},
    {MISSILE_LAST_LIGHT, "last_light", EOwner::MONSTER, "a quest's last light"},
    {MISSILE_CHOKING_FLASK_SPILL, "choking_flask_spill", EOwner::PLAYER, "a shrine's choking flasks"},
    {MISSILE_BLASTING_FLASK_SPILL, "blasting_flask_spill", EOwner::PLAYER, "a shrine's blasting flasks"},
    {MISSILE_STONE_RING_FLASH, "stone_ring_flash", EOwner::MONSTER, "the stone circle when it is done"},
    {MISSILE_DEATH_GLOW, "death_glow", EOwner::MONSTER, "a quest boss's death"},
    {MISSILE_DOOM_PULSE, "doom_pulse", EOwner::MONSTER, "a dying boss that takes the monsters around"},
    {MISSILE_STAIRS_OPENER, "stairs_opener", EOwner::MONSTER, "the gate guardian's death, at the stairs"},
    {MISSILE_FURNACE_WANDER, "furnace_wander", EOwner::MONSTER, "a wandering ring that names it"},
};

// Fired rows that hurt no one here, and why.
const std::map<std::string, std::string>& Harmless()
{
    static const std::map<std::string, std::string> tHarmless = {
        {"burst_flash", "marks the spot of a burst whose damage the monster code deals itself"},
        {"burst_flash_ember", "marks the spot of a burst whose damage the monster code deals itself"},
        {"burst_flash_rime", "marks the spot of a burst whose damage the monster code deals itself"},
        {"herald_call", "calls a monster at the end of its range (its hit handler), it does no damage"},
        {"shrine_bolt", "its hit handler strikes an area with no hit result (ResultFlags empty), so nothing "
                        "connects; the exploding shrine takes the life itself"},
        {"ward_gold", "a quest's mark, with no damage"},
        {"way_opening", "a quest's mark, with no damage"},
        {"altar_soul", "a quest's mark, with no damage"},
        {"last_light", "a quest's mark, with no damage"},
        {"choking_flask_spill", "shows the flasks a shrine gives: they go to the player as items"},
        {"blasting_flask_spill", "shows the flasks a shrine gives: they go to the player as items"},
        {"stone_ring_flash", "shows the stone circle done and keeps its room until it ends"},
        {"death_glow", "shows a quest boss's death"},
        {"doom_pulse", "shows the deaths around a dying boss, which the quest code deals"},
        {"stairs_opener", "opens the stairs whose id it holds where it ends (QuestsFXTest)"},
        {"choking_flask", "hurts with the thrown flask's own stats: SkillsThrowHostTest throws one at a foe"},
        {"blasting_flask",
         "hurts with the thrown flask's own stats: SkillsThrowHostTest throws one at a foe"},
    };
    return tHarmless;
}

// Rows that no skill, monster, item, missile or code of the server fires,
// and why; a row named "reserved<row>" is a reserved row and needs no entry.
const std::map<std::string, std::string>& Unfired()
{
    static const std::map<std::string, std::string> tUnfired = {
        {"split_arrow", "a spare arrow row: no skill names it"},
        {"rally_banner", "a spare row: no skill names it"},
        {"kinetic_bolt", "a spare row: no skill names it"},
        {"scatter_bolt", "the sub-missile of split_arrow, which no one fires"},
        {"crown_ring_pace", "the crown ring reads its speed from this row; it is never fired"},
    };
    return tUnfired;
}

// Rows a firer of the tables fires, but not in this test's set-up, and why.
const std::map<std::string, std::string>& FiredElsewhere()
{
    static const std::map<std::string, std::string> tElsewhere = {
        {"carcass_burst_large", "Corpse Cinder bursts a large corpse with it, and no monster class of the "
                                "bundled tables leaves a large soft corpse"},
    };
    return tElsewhere;
}

// Skills that fire rows but cannot be used in this test's set-up, and why;
// the rows they name have other firers here.
const std::map<std::string, std::string>& NotUsedHere()
{
    static const std::map<std::string, std::string> tNotUsed = {
        {"Hasty Fletch", "shoots only with a bow and arrows in hand (SkillsEveryClassSkillHostTest)"},
        {"Bramble Hail", "shoots only with a bow and arrows in hand (SkillRanTest, PlrVolleyTest)"},
        {"Corpse Tendril", "the vine uses it only in its master's name (SkillShamanMountTest)"},
    };
    return tNotUsed;
}

// Rows whose firing code makes them on their target, strikes with them and
// frees them in the same frame: they are not seen to fly.
const std::set<std::string>& StruckAtOnce()
{
    static const std::set<std::string> tStruck = {"arc_sentry_bolt"};
    return tStruck;
}

// How many rows each source of rows fires and the test sees fired.
struct SSOURCECOUNT
{
    const char* szSource;
    size_t nRows;
};
constexpr SSOURCECOUNT kSourceCounts[] = {
    {"the class mag skills", 9}, {"the class ran skills", 7}, {"the class sha skills", 5},
    {"the class shd skills", 6}, {"the class tem skills", 3}, {"the class war skills", 2},
    {"the class wlk skills", 3}, {"the monster skills", 12},  {"the sub-missile columns", 1},
    {"the game code", 27},       {"the thrown items", 5},
};

// One way of firing: a skill used by a unit, or a row made as the code makes
// it.
struct SFIRING
{
    std::string sSource;
    EOwner eOwner;
    int32_t nOwnerClass;
    int32_t nSkill; // -1: the row is made directly
    int32_t nLevel;
    int32_t nRow; // the row made directly
    std::string sWhat;
    int32_t nCorpseClass = -1; // the class of the corpse a skill aims at
};

// One hit on the foe as its damage stood before resistances, with the row
// that touched it (-1 for an area hit).
struct SHIT
{
    int32_t nRow;
    SDAMAGE tDamage;
};

// The hits on the foe, gathered by its event handlers.
std::vector<SHIT> sgvHits;
int32_t sgnContactRow = -1;

int32_t sOnContact(SGAMEDATA*, int32_t, HUNIT, HUNIT hMissile, SDAMAGE*, uint32_t, uint32_t)
{
    sgnContactRow = hMissile != nullptr ? hMissile->nClass : -1;
    return 0;
}

int32_t sOnResisting(SGAMEDATA*, int32_t, HUNIT, HUNIT, SDAMAGE* ptDamage, uint32_t, uint32_t)
{
    if (ptDamage != nullptr)
    {
        sgvHits.push_back({sgnContactRow, *ptDamage});
    }
    sgnContactRow = -1;
    return 0;
}

// The damage a row carries at a level: physical and the part of its element.
struct SRANGE
{
    int32_t nMin;
    int32_t nMax;
    int32_t nEType;
    int32_t nEMin;
    int32_t nEMax;
    // The damage percent the firing gave the row's missiles (their physical
    // part grows by it when they strike).
    int32_t nPercent = 0;
};

// The part of the damage of an element (none for physical and the others).
int32_t sElemPart(const SDAMAGE& tDamage, int32_t nEType)
{
    switch (nEType)
    {
    case ELEMTYPE_FIRE:
        return tDamage.nFire;
    case ELEMTYPE_LIGHTNING:
        return tDamage.nLightning;
    case ELEMTYPE_MAGIC:
        return tDamage.nMagic;
    case ELEMTYPE_COLD:
        return tDamage.nCold;
    case ELEMTYPE_POISON:
        return tDamage.nPoison;
    case ELEMTYPE_BURNING:
        return tDamage.nBurning;
    default:
        return 0;
    }
}

// Whether the element type is one of the elements a hit carries apart.
bool sIsElement(int32_t nEType)
{
    switch (nEType)
    {
    case ELEMTYPE_FIRE:
    case ELEMTYPE_LIGHTNING:
    case ELEMTYPE_MAGIC:
    case ELEMTYPE_COLD:
    case ELEMTYPE_POISON:
    case ELEMTYPE_BURNING:
        return true;
    default:
        return false;
    }
}

// The damage's elemental parts together.
int32_t sAllElems(const SDAMAGE& tDamage)
{
    return tDamage.nFire + tDamage.nLightning + tDamage.nMagic + tDamage.nCold + tDamage.nPoison +
           tDamage.nBurning;
}

// Whether the damage's elemental part is all of the element.
bool sInElement(const SDAMAGE& tDamage, int32_t nEType)
{
    return sAllElems(tDamage) == sElemPart(tDamage, nEType);
}

// A value plus its percent, toward zero.
int64_t sAddPercent(int64_t nValue, int32_t nPercent)
{
    return nValue + nValue * nPercent / 100;
}

// Whether the hit lies within the row's range, in its element.
bool sWithin(const SDAMAGE& tDamage, const SRANGE& tRange)
{
    const int32_t nElem = sElemPart(tDamage, tRange.nEType);
    const int64_t nLow = std::min<int64_t>(tRange.nMin, sAddPercent(tRange.nMin, tRange.nPercent));
    const int64_t nHigh = std::max<int64_t>(tRange.nMax, sAddPercent(tRange.nMax, tRange.nPercent));
    return sInElement(tDamage, tRange.nEType) && tDamage.nPhysical >= nLow && tDamage.nPhysical <= nHigh &&
           nElem >= tRange.nEMin && nElem <= tRange.nEMax;
}

// Whether a missile carries the row's range: its lowest and highest damage
// as the row's figures say, in the row's element.
bool sCarries(const SDAMAGE& tLow, const SDAMAGE& tHigh, const SRANGE& tRange)
{
    return sInElement(tLow, tRange.nEType) && sInElement(tHigh, tRange.nEType) &&
           tLow.nPhysical == tRange.nMin && tHigh.nPhysical == tRange.nMax &&
           sElemPart(tLow, tRange.nEType) == tRange.nEMin && sElemPart(tHigh, tRange.nEType) == tRange.nEMax;
}

std::string sDescribe(const SDAMAGE& tDamage)
{
    std::ostringstream tOut;
    tOut << "physical " << tDamage.nPhysical << ", fire " << tDamage.nFire << ", lightning "
         << tDamage.nLightning << ", magic " << tDamage.nMagic << ", cold " << tDamage.nCold << ", poison "
         << tDamage.nPoison << ", burning " << tDamage.nBurning;
    return tOut.str();
}

std::string sDescribe(const SRANGE& tRange)
{
    std::ostringstream tOut;
    tOut << "physical " << tRange.nMin << ".." << tRange.nMax << ", element " << tRange.nEType << " "
         << tRange.nEMin << ".." << tRange.nEMax;
    return tOut.str();
}

// A value scaled by a share in 128ths (a share of 128 or 0 keeps it).
int32_t sShare(int32_t nValue, int32_t nShare)
{
    return nShare == 0 || nShare == kWholeShare
               ? nValue
               : static_cast<int32_t>(static_cast<int64_t>(nValue) * nShare / kWholeShare);
}

// The owner's share of its weapon damage (whole points) in 1/256 points.
int32_t sWeaponPart(int32_t nDamage, int32_t nShare)
{
    return static_cast<int32_t>((static_cast<int64_t>(nDamage) << 8) * nShare / kWholeShare);
}

// Where a formula's percent of a damage column is taken: on the column's
// value, on it shifted, or (a skill's elemental minimum of at most a point
// that does not grow with the level) not at all.
enum class EPercent
{
    BEFORE_SHIFT,
    AFTER_SHIFT,
    NONE,
};

// What a damage column gives at the level: the column plus its bands,
// shifted, with its formula's percent.
int64_t sFigure(int32_t nBase, const int32_t (&anBands)[katest::kDamageLevelBands], int32_t nLevel,
                int32_t nShift, int32_t nPercent, EPercent ePercent)
{
    const int64_t nRaw = nBase + katest::DamageLevelBandsGain(nLevel, anBands);
    switch (ePercent)
    {
    case EPercent::BEFORE_SHIFT:
        return sAddPercent(nRaw, nPercent) << nShift;
    case EPercent::AFTER_SHIFT:
        return sAddPercent(nRaw << nShift, nPercent);
    default:
        return nRaw << nShift;
    }
}

// The range the row's figures give at the level, fired with the skill by
// the owner: the damage skill's columns for a row that takes a skill's
// damage, else the row's own; the owner's weapon share added to the
// physical part, and the elemental part scaled by the weapon share (or else
// the missile share).
SRANGE sRowRange(HUNIT hOwner, int32_t nRow, int32_t nSkill, int32_t nLevel, int32_t nOwnerMin,
                 int32_t nOwnerMax)
{
    const SMISSILESTATS* ptRow = DataTablesGetMissileStats(nRow);
    const bool bMissileSkill = (ptRow->dwFlags & MISSILEFLAG_MISSILESKILL) != 0;
    int64_t nMin = 0;
    int64_t nMax = 0;
    int64_t nEMin = 0;
    int64_t nEMax = 0;
    int32_t nEType = ptRow->nEType;
    int32_t nShare = 0;
    int32_t nWeaponShare = 0;
    int32_t nMissileShare = 0;
    if (ptRow->nSkill > 0 || bMissileSkill)
    {
        const int32_t nDamageSkill = bMissileSkill && nSkill > 0 ? nSkill : ptRow->nSkill;
        const SSKILLSTATS* ptSkill = DataTablesGetSkillStats(nDamageSkill);
        if (ptSkill == nullptr)
        {
            return {};
        }
        const auto nPercent = [&](int32_t nFormula)
        { return nFormula >= 0 ? SkillsEvalCalc(hOwner, nFormula, nDamageSkill, nLevel) : 0; };
        const int32_t nShift = ptSkill->nHitShift;
        nMin = sFigure(ptSkill->nMinDam, ptSkill->nMinLevDam, nLevel, nShift,
                       nPercent(ptSkill->nDmgSymPerCalc), EPercent::BEFORE_SHIFT);
        nMax = sFigure(ptSkill->nMaxDam, ptSkill->nMaxLevDam, nLevel, nShift,
                       nPercent(ptSkill->nDmgSymPerCalc), EPercent::BEFORE_SHIFT);
        const bool bSmallMin =
            sFigure(ptSkill->nEMin, ptSkill->nEMinLev, nLevel, nShift, 0, EPercent::NONE) <= kOnePoint &&
            ptSkill->nEMinLev[0] == 0;
        nEMin = sFigure(ptSkill->nEMin, ptSkill->nEMinLev, nLevel, nShift, nPercent(ptSkill->nEDmgSymPerCalc),
                        bSmallMin ? EPercent::NONE : EPercent::AFTER_SHIFT);
        nEMax = sFigure(ptSkill->nEMax, ptSkill->nEMaxLev, nLevel, nShift, nPercent(ptSkill->nEDmgSymPerCalc),
                        EPercent::AFTER_SHIFT);
        nEType = ptSkill->nEType;
        nShare = ptRow->nSrcDamage == kNoSourceDamage ? 0 : ptSkill->nSrcDam;
        nWeaponShare = nShare;
    }
    else
    {
        const auto nPercent = [&](int32_t nFormula)
        { return nFormula >= 0 ? MissileEvalCalc(nullptr, hOwner, nFormula, nRow, nLevel) : 0; };
        const int32_t nShift = ptRow->nHitShift;
        nMin = sFigure(ptRow->nMinDamage, ptRow->nMinLevDam, nLevel, nShift, nPercent(ptRow->nDmgSymPerCalc),
                       EPercent::BEFORE_SHIFT);
        nMax = sFigure(ptRow->nMaxDamage, ptRow->nMaxLevDam, nLevel, nShift, nPercent(ptRow->nDmgSymPerCalc),
                       EPercent::BEFORE_SHIFT);
        nEMin = sFigure(ptRow->nEMin, ptRow->nMinELev, nLevel, nShift, nPercent(ptRow->nEDmgSymPerCalc),
                        EPercent::BEFORE_SHIFT);
        nEMax = sFigure(ptRow->nEMax, ptRow->nMaxELev, nLevel, nShift, nPercent(ptRow->nEDmgSymPerCalc),
                        EPercent::BEFORE_SHIFT);
        nShare = ptRow->nSrcDamage != 0 ? ptRow->nSrcDamage : ptRow->nSrcMissDmg;
        nWeaponShare = ptRow->nSrcDamage;
        nMissileShare = nWeaponShare == 0 ? ptRow->nSrcMissDmg : 0;
    }
    const auto nClamp = [](int64_t nValue)
    { return static_cast<int32_t>(std::clamp<int64_t>(nValue, 0, INT32_MAX)); };
    // The owner's own damage joins as the weapon share (in whole points) or
    // else as the source's missile share (as the stat holds it); the owner
    // is the source of the missiles here.
    const auto nPhysical = [&](int64_t nValue, int32_t nOwn)
    {
        const int32_t nPart =
            nWeaponShare != 0
                ? sWeaponPart(nOwn, nWeaponShare)
                : static_cast<int32_t>(static_cast<int64_t>(nOwn) * nMissileShare / kWholeShare);
        return nClamp(nValue) + nPart;
    };
    const auto nElemental = [&](int64_t nValue) { return sShare(nClamp(nValue), nShare); };
    return {nPhysical(nMin, nOwnerMin), nPhysical(nMax, nOwnerMax), nEType, nElemental(nEMin),
            nElemental(nEMax)};
}

// What one firing showed: the rows seen, whether a missile of each was seen
// on two frames, whether one moved from where it was made and whether one
// was left at the end, and the hits.
struct SSEEN
{
    bool bFlew = false;
    bool bMoved = false;
    bool bLeft = false;
};
// One missile as the frames showed it: its row, the frames it was seen on,
// where it was last (in the path's fixed point) and whether it moved.
struct SFLIGHT
{
    int32_t nRow = -1;
    int32_t nFrames = 0;
    uint32_t dwX = 0;
    uint32_t dwY = 0;
    bool bMoved = false;
};
// The damage a missile carries: its lowest and its highest.
struct SCARRIED
{
    int32_t nRow;
    SDAMAGE tLow;
    SDAMAGE tHigh;
};
struct SOUTCOME
{
    std::map<int32_t, SSEEN> tRows;
    std::vector<SCARRIED> vCarried;
    std::vector<SHIT> vHits;
    std::map<int32_t, SRANGE> tRanges;
    // The hits before this one may come of the skill's do step itself.
    size_t nStruckByUse = 0;
    std::string sProblem;
};

// The rows each row spawns (its explosion, sub- and hit sub-missiles).
std::vector<int32_t> sSpawned(int32_t nRow)
{
    const SMISSILESTATS* ptRow = DataTablesGetMissileStats(nRow);
    std::vector<int32_t> vSpawned(std::begin(ptRow->nSubMissile), std::end(ptRow->nSubMissile));
    vSpawned.insert(vSpawned.end(), std::begin(ptRow->nHitSubMissile), std::end(ptRow->nHitSubMissile));
    vSpawned.push_back(ptRow->nExplosionMissile);
    std::erase_if(vSpawned, [](int32_t n) { return DataTablesGetMissileStats(n) == nullptr; });
    return vSpawned;
}

// The monster class a monster skill is used by: the first class that has it
// at the chain place asked (-1: any place), else the plain thrall.
int32_t sMonsterClassOf(int32_t nSkill, int32_t nChainPos)
{
    for (int32_t nClass = 0; nClass < sgtDataTables.nMonsterStats; ++nClass)
    {
        const SMONSTERSTATS* ptClass = DataTablesGetMonStats(nClass);
        if (std::find(std::begin(ptClass->nSkill), std::end(ptClass->nSkill), nSkill) !=
                std::end(ptClass->nSkill) &&
            (nChainPos < 0 || ptClass->nChainPos == nChainPos))
        {
            return nClass;
        }
    }
    return nChainPos < 0 ? MONSTER_THRALL : -1;
}

// Whether the skills row has the flag.
bool sHasFlag(const SSKILLSTATS* ptSkill, int32_t nFlag)
{
    return (ptSkill->dwFlags[nFlag / 32] >> (nFlag % 32) & 1) != 0;
}

// The first monster class whose corpse is soft and may be chosen, of the
// size (a monstats2 flag, or -1 for neither large nor small).
int32_t sSoftCorpseClass(int32_t nSizeFlag)
{
    for (int32_t nClass = 0; nClass < sgtDataTables.nMonsterStats; ++nClass)
    {
        const SMONSTERSTATS2* ptDisplay = DataTablesGetMonStats2ByClass(nClass);
        if (ptDisplay == nullptr || !DataTablesMonStats2HasFlag(*ptDisplay, MONSTATS2FLAG_SOFT) ||
            !DataTablesMonStats2HasFlag(*ptDisplay, MONSTATS2FLAG_CORPSESEL))
        {
            continue;
        }
        const bool bLarge = DataTablesMonStats2HasFlag(*ptDisplay, MONSTATS2FLAG_LARGE);
        const bool bSmall = DataTablesMonStats2HasFlag(*ptDisplay, MONSTATS2FLAG_SMALL);
        if (nSizeFlag == MONSTATS2FLAG_LARGE   ? bLarge
            : nSizeFlag == MONSTATS2FLAG_SMALL ? bSmall && !bLarge
                                               : !bLarge && !bSmall)
        {
            return nClass;
        }
    }
    return -1;
}

// Every firing of the tables and the code.
std::vector<SFIRING> sFirings(const katest::BundledTableText& tSkills)
{
    std::vector<SFIRING> vFirings;
    const size_t nClassColumn = tSkills.Column("charclass");
    for (int32_t nSkill = 0; nSkill < sgtDataTables.nSkillStats; ++nSkill)
    {
        const SSKILLSTATS* ptSkill = DataTablesGetSkillStats(nSkill);
        const int32_t anRows[] = {ptSkill->nSrvMissile, ptSkill->nSrvMissileA, ptSkill->nSrvMissileB,
                                  ptSkill->nSrvMissileC};
        if (std::none_of(std::begin(anRows), std::end(anRows),
                         [](int32_t n) { return DataTablesGetMissileStats(n) != nullptr; }))
        {
            continue;
        }
        const std::string sName = tSkills.vRows[static_cast<size_t>(nSkill)].front();
        if (ptSkill->nCharClass >= 0)
        {
            const std::string sClass =
                katest::BundledTableText::Cell(tSkills.vRows[static_cast<size_t>(nSkill)], nClassColumn);
            const SFIRING tFiring{"the class " + sClass + " skills",
                                  EOwner::PLAYER,
                                  ptSkill->nCharClass,
                                  nSkill,
                                  kSkillLevel,
                                  -1,
                                  "skill " + sName};
            if (!sHasFlag(ptSkill, SKILLFLAG_TARGETCORPSE))
            {
                vFirings.push_back(tFiring);
                continue;
            }
            // At a corpse of each size, which may choose the row.
            for (const int32_t nSize :
                 {-1, static_cast<int32_t>(MONSTATS2FLAG_SMALL), static_cast<int32_t>(MONSTATS2FLAG_LARGE)})
            {
                const int32_t nCorpseClass = sSoftCorpseClass(nSize);
                if (nCorpseClass < 0)
                {
                    continue;
                }
                vFirings.push_back(tFiring);
                vFirings.back().nCorpseClass = nCorpseClass;
                vFirings.back().sWhat +=
                    " at a corpse of monster class " + std::to_string(vFirings.back().nCorpseClass);
            }
            continue;
        }
        const bool bChain = std::find(std::begin(kChainDoFuncs), std::end(kChainDoFuncs),
                                      ptSkill->nSrvDoFunc) != std::end(kChainDoFuncs);
        std::set<int32_t> tChainPlaces;
        for (int32_t nClass = 0; bChain && nClass < sgtDataTables.nMonsterStats; ++nClass)
        {
            const SMONSTERSTATS* ptClass = DataTablesGetMonStats(nClass);
            if (std::find(std::begin(ptClass->nSkill), std::end(ptClass->nSkill), nSkill) !=
                std::end(ptClass->nSkill))
            {
                tChainPlaces.insert(ptClass->nChainPos);
            }
        }
        if (tChainPlaces.empty())
        {
            tChainPlaces.insert(-1);
        }
        for (const int32_t nPlace : tChainPlaces)
        {
            const int32_t nClass = sMonsterClassOf(nSkill, nPlace);
            vFirings.push_back({"the monster skills", EOwner::MONSTER, nClass, nSkill, kSkillLevel, -1,
                                "skill " + sName + " of monster class " + std::to_string(nClass)});
        }
    }
    for (const SCODEROW& tCode : kCodeRows)
    {
        vFirings.push_back({"the game code", tCode.eOwner,
                            tCode.eOwner == EOwner::PLAYER ? 0 : MONSTER_THRALL, -1, kCodeLevel, tCode.nRow,
                            tCode.szWhere});
    }
    std::set<int32_t> tThrown;
    const SITEMSTATSDATATBLDESC* ptItems = DataTablesGetItemStatsDesc();
    for (int32_t nItem = 0; nItem < ptItems->nItemStats; ++nItem)
    {
        const SITEMSTATS* ptItem = DataTablesGetItemStats(nItem);
        if (ITEMSItemTypeIsThrowable(ptItem->nType) &&
            DataTablesGetMissileStats(ptItem->nMissileType) != nullptr &&
            tThrown.insert(ptItem->nMissileType).second)
        {
            vFirings.push_back({"the thrown items", EOwner::PLAYER, 0, -1, kCodeLevel, ptItem->nMissileType,
                                "thrown item " + std::to_string(nItem)});
        }
    }
    return vFirings;
}

// The rows a firing fires itself (the others it shows are sub-missiles).
std::set<int32_t> sOwnRows(const SFIRING& tFiring, int32_t nChainPos)
{
    if (tFiring.nSkill < 0)
    {
        return {tFiring.nRow};
    }
    const SSKILLSTATS* ptSkill = DataTablesGetSkillStats(tFiring.nSkill);
    std::set<int32_t> tRows = {ptSkill->nSrvMissile, ptSkill->nSrvMissileA, ptSkill->nSrvMissileB,
                               ptSkill->nSrvMissileC};
    if (std::find(std::begin(kChainDoFuncs), std::end(kChainDoFuncs), ptSkill->nSrvDoFunc) !=
        std::end(kChainDoFuncs))
    {
        tRows.insert(ptSkill->nSrvMissileA + nChainPos);
    }
    return tRows;
}

// Every row the server's tables or code fire, with who fires it.
std::map<int32_t, std::string> sFiredRows(const std::vector<SFIRING>& vFirings)
{
    std::map<int32_t, std::string> tFired;
    for (const SFIRING& tFiring : vFirings)
    {
        const int32_t nChainPos =
            tFiring.eOwner == EOwner::MONSTER ? DataTablesGetMonStats(tFiring.nOwnerClass)->nChainPos : 0;
        for (const int32_t nRow : sOwnRows(tFiring, nChainPos))
        {
            if (DataTablesGetMissileStats(nRow) != nullptr)
            {
                tFired.emplace(nRow, tFiring.sWhat);
            }
        }
    }
    for (int32_t nClass = 0; nClass < sgtDataTables.nMonsterStats; ++nClass)
    {
        for (const int16_t nRow : DataTablesGetMonStats(nClass)->nMissile)
        {
            if (DataTablesGetMissileStats(nRow) != nullptr)
            {
                tFired.emplace(nRow, "the attack of monster class " + std::to_string(nClass));
            }
        }
    }
    std::vector<int32_t> vOpen;
    for (const auto& [nRow, sWho] : tFired)
    {
        vOpen.push_back(nRow);
    }
    while (!vOpen.empty())
    {
        const int32_t nParent = vOpen.back();
        vOpen.pop_back();
        for (const int32_t nRow : sSpawned(nParent))
        {
            if (tFired.emplace(nRow, "row " + std::to_string(nParent) + "'s sub-missile columns").second)
            {
                vOpen.push_back(nRow);
            }
        }
    }
    return tFired;
}

class MissileRowsTest : public katest::ServerUnitFixture
{
protected:
    MissileRowsTest() : ServerUnitFixture(3, 1, kWildLevel, kGameSeed) {}

    HUNIT PlaceAt(int32_t eType, int32_t nClass, int32_t nX, int32_t nY, int32_t nMode = 1)
    {
        const HROOM hRoom = Room(1);
        HUNIT hUnit = SUnitAllocUnit(eType, nClass, nX, nY, m_ptGame, hRoom, SUNIT_ALLOC_PLACE, nMode, 0);
        if (hUnit != nullptr && hUnit->ptStatList == nullptr)
        {
            StatsAllocUnitList(hUnit, 0, nullptr, nullptr);
        }
        return hUnit;
    }
    // A unit of its side with the life to take every hit and a fist's
    // weapon damage.
    HUNIT Fighter(EOwner eSide, int32_t nClass, int32_t nX, int32_t nY)
    {
        const bool bPlayer = eSide == EOwner::PLAYER;
        HUNIT hUnit = PlaceAt(bPlayer ? UNIT_PLAYER : UNIT_MONSTER, nClass, nX, nY);
        if (hUnit == nullptr)
        {
            return nullptr;
        }
        SUnitSetAlignment(hUnit, bPlayer ? ALIGNMENT_GOOD : ALIGNMENT_EVIL, 0);
        hUnit->dwFlags |= UNITFLAG_FINDCLASSA | UNITFLAG_FINDCLASSB;
        StatsSetUnitStat(hUnit, STAT_MIN_DAMAGE, kFistMin, 0);
        StatsSetUnitStat(hUnit, STAT_MAX_DAMAGE, kFistMax, 0);
        StatsSetUnitStat(hUnit, STAT_MAX_LIFE, kPlenty << 8, 0);
        StatsSetUnitStat(hUnit, STAT_LIFE, kPlenty << 8, 0);
        StatsSetUnitStat(hUnit, STAT_MAX_MANA, kPlenty << 8, 0);
        StatsSetUnitStat(hUnit, STAT_MANA, kPlenty << 8, 0);
        return hUnit;
    }
    void FreeMissiles()
    {
        for (SUNIT*& ptBucket : m_ptGame->ptUnitLists[UNITKIND_MISSILE])
        {
            while (ptBucket != nullptr)
            {
                SUnitFreeUnit(m_ptGame, ptBucket);
            }
        }
    }
    // Counts each missile seen once more under its row, and notes the
    // damage each carries when first seen.
    void Scan(std::map<uint32_t, SFLIGHT>* ptSeen, std::vector<SCARRIED>* pvCarried) const
    {
        for (const HUNIT hMissile : Missiles())
        {
            SFLIGHT& tFlight = (*ptSeen)[UnitGetId(hMissile)];
            tFlight.nRow = hMissile->nClass;
            const uint32_t dwX = hMissile->hPath != nullptr ? PathGetFixedX(hMissile->hPath) : 0;
            const uint32_t dwY = hMissile->hPath != nullptr ? PathGetFixedY(hMissile->hPath) : 0;
            tFlight.bMoved =
                tFlight.bMoved || (tFlight.nFrames > 0 && (dwX != tFlight.dwX || dwY != tFlight.dwY));
            tFlight.dwX = dwX;
            tFlight.dwY = dwY;
            if (tFlight.nFrames++ == 0)
            {
                pvCarried->push_back({hMissile->nClass, Carried(hMissile, false), Carried(hMissile, true)});
            }
        }
    }
    // The lowest or highest damage of each part that a missile carries.
    static SDAMAGE Carried(HUNIT hMissile, bool bHigh)
    {
        const auto nStat = [&](int32_t nLowStat, int32_t nHighStat)
        { return StatsGetUnitStat(hMissile, bHigh ? nHighStat : nLowStat, 0); };
        SDAMAGE tDamage{};
        tDamage.nPhysical = nStat(STAT_MIN_DAMAGE, STAT_MAX_DAMAGE);
        tDamage.nFire = nStat(STAT_FIRE_MIN_DAMAGE, STAT_FIRE_MAX_DAMAGE);
        tDamage.nLightning = nStat(STAT_LIGHTNING_MIN_DAMAGE, STAT_LIGHTNING_MAX_DAMAGE);
        tDamage.nMagic = nStat(STAT_MAGIC_MIN_DAMAGE, STAT_MAGIC_MAX_DAMAGE);
        tDamage.nCold = nStat(STAT_COLD_MIN_DAMAGE, STAT_COLD_MAX_DAMAGE);
        tDamage.nPoison = nStat(STAT_POISON_MIN_DAMAGE, STAT_POISON_MAX_DAMAGE);
        tDamage.nBurning = nStat(STAT_BURNING_MIN_DAMAGE, STAT_BURNING_MAX_DAMAGE);
        tDamage.nDamagePercent = StatsGetUnitStat(hMissile, STAT_DAMAGE_PERCENT, 0);
        return tDamage;
    }

    // The owner uses the firing's skill at the foe (or at a corpse beside
    // it, for a skill aimed at one); tells what went wrong, if anything.
    std::string UseSkill(const SFIRING& tFiring, HUNIT hOwner, HUNIT hFoe, int32_t nX, int32_t nY,
                         HUNIT* phCorpse)
    {
        SkillsSetLevel(hOwner, tFiring.nSkill, tFiring.nLevel, 0, __FILE__, __LINE__);
        UnitSetUsedSkill(hOwner, SkillsGetSkillByIdAndOwner(hOwner, tFiring.nSkill, SKILLS_OWN_SKILL));
        *phCorpse = tFiring.nCorpseClass >= 0
                        ? PlaceAt(UNIT_MONSTER, tFiring.nCorpseClass, nX + kFoeDistance, nY + 1, MONMODE_DEAD)
                        : nullptr;
        const HUNIT hAimed = *phCorpse != nullptr ? *phCorpse : hFoe;
        PathSetTargetPos(hOwner->hPath, UnitGetPosX(hAimed), UnitGetPosY(hAimed));
        UnitSetTargetUnit(hOwner, hAimed);
        if (SkillsStartUnitSkill(m_ptGame, hOwner) == 0)
        {
            return "the skill does not start";
        }
        SkillsDoUnitSkill(m_ptGame, hOwner);
        // A skill whose first do step puts its state on the caster and fires
        // nothing strikes on the next do step while the state lasts.
        const SSKILLSTATS* ptSkill = DataTablesGetSkillStats(tFiring.nSkill);
        if (!sHasFlag(ptSkill, SKILLFLAG_PERIODIC) && ptSkill->nAuraState >= 0 &&
            StatsGetState(hOwner, ptSkill->nAuraState) != 0 && Missiles().empty())
        {
            SkillsDoUnitSkill(m_ptGame, hOwner);
        }
        return "";
    }
    // The owner makes the firing's row as the code does, from its spot at the
    // foe (a row that stands, on the foe); tells what went wrong, if anything.
    std::string MakeRow(const SFIRING& tFiring, HUNIT hOwner, HUNIT hFoe, int32_t nX, int32_t nY)
    {
        const bool bStands = DataTablesGetMissileVelocity(tFiring.nRow, tFiring.nLevel) == 0;
        SMISSILEPARAM tParam{};
        tParam.dwFlags = MISSILEPARAM_STARTPOS | MISSILEPARAM_TARGETPOS;
        tParam.hOwner = hOwner;
        tParam.hSource = hOwner;
        tParam.nMissile = tFiring.nRow;
        tParam.nX = bStands ? UnitGetPosX(hFoe) : nX;
        tParam.nY = nY;
        tParam.nTargetX = UnitGetPosX(hFoe);
        tParam.nTargetY = UnitGetPosY(hFoe);
        tParam.nSkill = 0;
        tParam.nSkillLevel = tFiring.nLevel;
        return MissileCreate(m_ptGame, &tParam) != nullptr ? "" : "the row is not made";
    }

    // Fires the way the firing says at the foes around the owner, runs the
    // game until its missiles have ended and tells what it showed.
    SOUTCOME Fire(const SFIRING& tFiring)
    {
        SOUTCOME tOutcome;
        const HROOM hRoom = Room(1);
        const int32_t nX = hRoom->tCoords.nX + 12;
        const int32_t nY = hRoom->tCoords.nY + 12;
        const bool bPlayerOwner = tFiring.eOwner == EOwner::PLAYER;
        const HUNIT hOwner = Fighter(tFiring.eOwner, tFiring.nOwnerClass, nX, nY);
        // The foe aimed at, and more around the owner for missiles that
        // sweep aside or circle; none has another source of damage.
        std::vector<HUNIT> vFoes;
        for (const auto& [nDX, nDY] : kFoeSpots)
        {
            vFoes.push_back(Fighter(bPlayerOwner ? EOwner::MONSTER : EOwner::PLAYER,
                                    bPlayerOwner ? MONSTER_THRALL : 0, nX + nDX, nY + nDY));
        }
        const HUNIT hFoe = vFoes.front();
        if (hOwner == nullptr || std::find(vFoes.begin(), vFoes.end(), nullptr) != vFoes.end())
        {
            tOutcome.sProblem = "no room for the owner and the foes";
            vFoes.push_back(hOwner);
            std::erase(vFoes, nullptr);
            for (const HUNIT hEach : vFoes)
            {
                SUnitFreeUnit(m_ptGame, hEach);
            }
            return tOutcome;
        }
        for (const HUNIT hEach : vFoes)
        {
            SUnitEventAddHandler(m_ptGame, hEach, kMissileContact, 0, 0, sOnContact, kHandlerOwner, 1);
            SUnitEventAddHandler(m_ptGame, hEach, sunitdmg::UNITEVT_RESISTING, 0, 0, sOnResisting,
                                 kHandlerOwner, 2);
        }
        sgvHits.clear();
        sgnContactRow = -1;
        std::map<uint32_t, SFLIGHT> tSeen;
        HUNIT hCorpse = nullptr;
        tOutcome.sProblem = tFiring.nSkill >= 0 ? UseSkill(tFiring, hOwner, hFoe, nX, nY, &hCorpse)
                                                : MakeRow(tFiring, hOwner, hFoe, nX, nY);
        // A periodic skill repeats its do step, and its own strikes, while its
        // state lasts.
        const SSKILLSTATS* ptSkill = DataTablesGetSkillStats(tFiring.nSkill);
        tOutcome.nStruckByUse = ptSkill == nullptr                      ? 0
                                : sHasFlag(ptSkill, SKILLFLAG_PERIODIC) ? SIZE_MAX
                                                                        : sgvHits.size();
        // The owner's weapon damage as the missiles took it (a monster has
        // the damage of the attack it uses).
        const int32_t nOwnerMin = StatsGetUnitStat(hOwner, STAT_MIN_DAMAGE, 0);
        const int32_t nOwnerMax = StatsGetUnitStat(hOwner, STAT_MAX_DAMAGE, 0);
        Scan(&tSeen, &tOutcome.vCarried);
        for (int32_t nFrame = 0; nFrame < kMaxFrames && (nFrame < kLeastFrames || !Missiles().empty());
             ++nFrame)
        {
            // No monster thinks of attacks of its own meanwhile.
            EventRemoveUnitEvents(m_ptGame, hOwner, UNIT_EVENT_AI, 0);
            for (const HUNIT hEach : vFoes)
            {
                EventRemoveUnitEvents(m_ptGame, hEach, UNIT_EVENT_AI, 0);
            }
            ++m_ptGame->dwFrame;
            EventProcessEvents(m_ptGame);
            Scan(&tSeen, &tOutcome.vCarried);
            sgnContactRow = -1;
        }
        for (const auto& [dwId, tFlight] : tSeen)
        {
            SSEEN& tRow = tOutcome.tRows[tFlight.nRow];
            tRow.bFlew = tRow.bFlew || tFlight.nFrames > 1;
            tRow.bMoved = tRow.bMoved || tFlight.bMoved;
            tRow.bLeft = tRow.bLeft || SUnitFindUnit(m_ptGame, UNIT_MISSILE, dwId) != nullptr;
        }
        for (const SHIT& tHit : sgvHits)
        {
            if (tHit.nRow >= 0)
            {
                tOutcome.tRows[tHit.nRow];
            }
        }
        for (const auto& [nRow, tRow] : tOutcome.tRows)
        {
            tOutcome.tRanges[nRow] =
                sRowRange(hOwner, nRow, std::max(tFiring.nSkill, 0), tFiring.nLevel, nOwnerMin, nOwnerMax);
        }
        for (const SCARRIED& tCarried : tOutcome.vCarried)
        {
            int32_t& nPercent = tOutcome.tRanges[tCarried.nRow].nPercent;
            nPercent = std::max(nPercent, tCarried.tHigh.nDamagePercent);
        }
        tOutcome.vHits = sgvHits;
        FreeMissiles();
        SUnitFreeUnit(m_ptGame, hOwner);
        for (const HUNIT hEach : vFoes)
        {
            SUnitFreeUnit(m_ptGame, hEach);
        }
        if (hCorpse != nullptr)
        {
            SUnitFreeUnit(m_ptGame, hCorpse);
        }
        return tOutcome;
    }
};

TEST_F(MissileRowsTest, EveryRowFiredAsTheGameFiresItHurtsWithinItsRangeAndEnds)
{
    const katest::BundledTableText tText = katest::ReadBundledTable("missiles");
    ASSERT_EQ(tText.vRows.size(), static_cast<size_t>(sgtDataTables.nMissileStats));
    const auto sName = [&](int32_t nRow) { return tText.vRows[static_cast<size_t>(nRow)].front(); };
    for (const SCODEROW& tCode : kCodeRows)
    {
        EXPECT_EQ(sName(tCode.nRow), tCode.szName) << "the row that " << tCode.szWhere << " makes";
    }
    const katest::BundledTableText tSkills = katest::ReadBundledTable("skills");
    const auto sSkillName = [&](int32_t nSkill)
    { return tSkills.vRows[static_cast<size_t>(nSkill)].front(); };
    const std::vector<SFIRING> vFirings = sFirings(tSkills);
    std::map<std::string, std::set<int32_t>> tBySource;
    std::set<int32_t> tExercised;
    std::map<int32_t, bool> tHurt;
    std::map<int32_t, bool> tFlew;
    std::map<int32_t, bool> tMoved;
    // The rows that struck a foe they touched.
    std::set<int32_t> tStruckByContact;
    // The rows with an element, and whether one hurt in it.
    std::map<int32_t, bool> tHurtInElement;
    for (const SFIRING& tFiring : vFirings)
    {
        SCOPED_TRACE(testing::Message() << tFiring.sWhat << " (" << tFiring.sSource << ")");
        const SOUTCOME tOutcome = Fire(tFiring);
        const bool bNotUsed = tFiring.nSkill >= 0 && NotUsedHere().count(sSkillName(tFiring.nSkill)) != 0;
        EXPECT_EQ(tOutcome.sProblem, bNotUsed ? "the skill does not start" : "");
        const int32_t nChainPos =
            tFiring.eOwner == EOwner::MONSTER ? DataTablesGetMonStats(tFiring.nOwnerClass)->nChainPos : 0;
        const std::set<int32_t> tOwn = sOwnRows(tFiring, nChainPos);
        std::set<int32_t> tSpawnedHere;
        for (const auto& [nRow, tSeen] : tOutcome.tRows)
        {
            for (const int32_t nSpawned : sSpawned(nRow))
            {
                tSpawnedHere.insert(nSpawned);
            }
        }
        for (const auto& [nRow, tSeen] : tOutcome.tRows)
        {
            const std::string sRow = "row " + std::to_string(nRow) + " " + sName(nRow);
            // A row of the firing's own (or one its do handler makes of
            // itself), else a sub-missile of a row fired.
            const bool bSpawned = tOwn.count(nRow) == 0 && tSpawnedHere.count(nRow) != 0;
            tBySource[bSpawned ? "the sub-missile columns" : tFiring.sSource].insert(nRow);
            tExercised.insert(nRow);
            tHurt.emplace(nRow, false);
            tFlew[nRow] = tFlew[nRow] || tSeen.bFlew;
            tMoved[nRow] = tMoved[nRow] || tSeen.bMoved;
            if (sIsElement(tOutcome.tRanges.at(nRow).nEType))
            {
                tHurtInElement.emplace(nRow, false);
            }
            EXPECT_FALSE(tSeen.bLeft) << sRow << " still flies " << kMaxFrames << " frames on";
        }
        // Each missile carries its row's range, whatever it meets.
        for (const SCARRIED& tCarried : tOutcome.vCarried)
        {
            const SRANGE& tRange = tOutcome.tRanges.at(tCarried.nRow);
            EXPECT_TRUE(sCarries(tCarried.tLow, tCarried.tHigh, tRange))
                << "row " << tCarried.nRow << " " << sName(tCarried.nRow) << " carries "
                << sDescribe(tCarried.tLow) << " up to " << sDescribe(tCarried.tHigh)
                << ", its row's figures say " << sDescribe(tRange);
        }
        for (size_t nHit = 0; nHit < tOutcome.vHits.size(); ++nHit)
        {
            const SHIT& tHit = tOutcome.vHits[nHit];
            if (tHit.nRow >= 0)
            {
                tStruckByContact.insert(tHit.nRow);
            }
            std::vector<int32_t> vCandidates;
            for (const auto& [nRow, tRange] : tOutcome.tRanges)
            {
                if ((tHit.nRow < 0 || tHit.nRow == nRow) && sWithin(tHit.tDamage, tRange))
                {
                    vCandidates.push_back(nRow);
                }
            }
            const SSKILLSTATS* ptSkill = DataTablesGetSkillStats(tFiring.nSkill);
            if (vCandidates.empty() && nHit < tOutcome.nStruckByUse && tHit.nRow < 0 && ptSkill != nullptr &&
                sInElement(tHit.tDamage, ptSkill->nEType))
            {
                // The skill's own strike in its do step, no missile's.
                continue;
            }
            if (vCandidates.empty())
            {
                std::ostringstream tRanges;
                for (const auto& [nRow, tRange] : tOutcome.tRanges)
                {
                    tRanges << "; row " << nRow << " " << sName(nRow) << ": " << sDescribe(tRange);
                }
                ADD_FAILURE() << "a hit "
                              << (tHit.nRow >= 0
                                      ? "of row " + std::to_string(tHit.nRow) + " " + sName(tHit.nRow)
                                      : std::string("in an area"))
                              << " with " << sDescribe(tHit.tDamage)
                              << " lies outside the range of every row fired" << tRanges.str();
                continue;
            }
            for (const int32_t nRow : vCandidates)
            {
                tHurt[nRow] = tHurt[nRow] || tHit.tDamage.nPhysical + sAllElems(tHit.tDamage) > 0;
                if (tHurtInElement.count(nRow) != 0)
                {
                    tHurtInElement[nRow] = tHurtInElement[nRow] || sAllElems(tHit.tDamage) > 0;
                }
            }
        }
    }
    for (const auto& [nRow, bFlew] : tFlew)
    {
        EXPECT_TRUE(bFlew || StruckAtOnce().count(sName(nRow)) != 0)
            << "row " << nRow << " " << sName(nRow) << " lives one frame in every firing";
        // A missile that stands where it is made meets only what stands on
        // its spot: a row made to stand strikes around it, one that strikes
        // what it touches must fly at its speed (unless the code makes it on
        // its target).
        EXPECT_TRUE(tMoved[nRow] || tStruckByContact.count(nRow) == 0 ||
                    StruckAtOnce().count(sName(nRow)) != 0)
            << "row " << nRow << " " << sName(nRow)
            << " strikes the foe it touches, but never moves from where it is made";
    }
    for (const auto& [nRow, bHurt] : tHurtInElement)
    {
        EXPECT_TRUE(bHurt || Harmless().count(sName(nRow)) != 0)
            << "row " << nRow << " " << sName(nRow) << " never hurts the foe in its element";
    }
    for (const auto& [nRow, bHurt] : tHurt)
    {
        EXPECT_EQ(bHurt, Harmless().count(sName(nRow)) == 0)
            << "row " << nRow << " " << sName(nRow) << (bHurt ? " hurts the foe" : " never hurts the foe");
    }
    // Each row is fired and checked, or says why not; a row listed as unfired
    // has no firer.
    const std::map<int32_t, std::string> tFiredBy = sFiredRows(vFirings);
    for (int32_t nRow = 0; nRow < sgtDataTables.nMissileStats; ++nRow)
    {
        const std::string sRow = sName(nRow);
        const bool bListed = Unfired().count(sRow) != 0 || sRow == "reserved" + std::to_string(nRow);
        const auto tFirer = tFiredBy.find(nRow);
        if (tFirer != tFiredBy.end())
        {
            EXPECT_FALSE(bListed) << "row " << nRow << " " << sRow << " is listed as unfired, but "
                                  << tFirer->second << " fires it";
            if (FiredElsewhere().count(sRow) != 0)
            {
                EXPECT_EQ(tExercised.count(nRow), 0u)
                    << "row " << nRow << " " << sRow << " is listed as fired elsewhere, but is fired here";
            }
            else
            {
                EXPECT_EQ(tExercised.count(nRow), 1u) << "row " << nRow << " " << sRow << ", fired by "
                                                      << tFirer->second << ", was never seen fired";
            }
        }
        else
        {
            EXPECT_TRUE(bListed) << "row " << nRow << " " << sRow
                                 << " is neither fired nor listed with its reason";
        }
    }
    // Every list names rows and skills as they are now (a renamed or
    // refired row fails here by its old name).
    std::set<std::string> tExercisedNames;
    std::set<std::string> tFiredNames;
    std::set<std::string> tUsedSkills;
    for (const int32_t nRow : tExercised)
    {
        tExercisedNames.insert(sName(nRow));
    }
    for (const auto& [nRow, sWho] : tFiredBy)
    {
        tFiredNames.insert(sName(nRow));
    }
    for (const SFIRING& tFiring : vFirings)
    {
        tUsedSkills.insert(tFiring.nSkill >= 0 ? sSkillName(tFiring.nSkill) : "");
    }
    for (const auto& [sRow, sWhy] : Harmless())
    {
        EXPECT_EQ(tExercisedNames.count(sRow), 1u) << "the harmless row " << sRow << " is not fired here";
    }
    for (const std::string& sRow : StruckAtOnce())
    {
        EXPECT_EQ(tExercisedNames.count(sRow), 1u)
            << "the row struck at once " << sRow << " is not fired here";
    }
    for (const auto& [sRow, sWhy] : FiredElsewhere())
    {
        EXPECT_EQ(tFiredNames.count(sRow), 1u) << "the row fired elsewhere " << sRow << " has no firer";
    }
    for (const auto& tUnfired : Unfired())
    {
        const std::string& sRow = tUnfired.first;
        EXPECT_TRUE(std::any_of(tText.vRows.begin(), tText.vRows.end(),
                                [&](const std::vector<std::string>& vRow) { return vRow.front() == sRow; }))
            << "the unfired row " << sRow << " is no row of the table";
    }
    for (const auto& [sSkill, sWhy] : NotUsedHere())
    {
        EXPECT_EQ(tUsedSkills.count(sSkill), 1u) << "the skill not used here " << sSkill << " fires no row";
    }
    for (const SSOURCECOUNT& tSource : kSourceCounts)
    {
        std::ostringstream tRows;
        for (const int32_t nRow : tBySource[tSource.szSource])
        {
            tRows << " " << sName(nRow);
        }
        EXPECT_EQ(tBySource[tSource.szSource].size(), tSource.nRows)
            << tSource.szSource << " fire these rows here:" << tRows.str();
    }
    EXPECT_EQ(tBySource.size(), std::size(kSourceCounts)) << "a source of rows the test does not know";
}

} // namespace

} // namespace MissileRowsTestLocal
