// Missiles in flight: the frame of a missile on the event wheel, one step of
// flight with its contact search by collide type, contacts and the end of
// flight, and the damage a missile hands to the unit it hits.
#include <algorithm>
#include <array>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/Missiles.h"
#include "KaCommon/DATATBLS/MonLevels.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/MISSILES/Missile.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/MISSILES/MissModeInternal.h"
#include "KaGame/MISSILES/MissileServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "KaGame/UNIT/SUnitEvent.h"
#include "Platform/Palu/Palu.h"

namespace
{

// Collision bits of a subtile.
constexpr uint32_t sgcBlockWalk = 0x1;
// Bit 0x4 also sits in most masks of the collide table, which is how a contact search notices an
// obstacle as well as a unit.
constexpr uint32_t sgcBlockMissile = 0x4;
// The mark a missile leaves on the collision map; sLeave takes it off, and collide type 7 searches
// for it.
constexpr uint32_t sgcMissileFootprint = 0x40;

// Bits of a hit handler's result.
constexpr int32_t sgcHitEnd = 0x1;
// Also the default result of a row that lacks MISSILEFLAG_EXPLOSION, used when no hit handler
// answers.
constexpr int32_t sgcHitDamage = 0x2;
// Makes MissModeHit return at once with the missile still flying, ahead of damage, pierce and the
// end of flight.
constexpr int32_t sgcHitStop = 0x4;

// Result bits of the damage record set here.
constexpr uint16_t sgcResultDoubled = 0x2000;
// These two go into dwAttackFlags when the missile's own data flags carry the matching bit.
constexpr uint32_t sgcAttackFlagData1 = 0x20;
constexpr uint32_t sgcAttackFlagData2 = 0x80;

constexpr int32_t sgcAlignmentEvil = 2;
// Bonuses can't lower physical damage by more than 90 percent, so a positive roll doesn't turn
// negative.
constexpr int32_t sgcMinPercent = -90;
constexpr int32_t sgcCandidateFlags = UNITFLAG_FINDCLASSA | UNITFLAG_FINDCLASSB;

// Stats of the damage roll.
constexpr int32_t sgcNoStat = -1;

// What a contact search hands to the unit tests.
struct SMISSILECOLLISION
{
    // Filled once per step in MissileStep and handed to the tests as a plain pointer, so it must
    // outlive the search.
    SGAMEDATA* ptGame;
    HUNIT hMissile;
    HUNIT hOwner; // may be null
    const SMISSILESTATS* ptMissileStats;
};

bool sHasFlag(const SMISSILESTATS& tRow, uint32_t dwFlag)
{
    return (tRow.dwFlags & dwFlag) != 0;
}

bool sIsType(HUNIT hUnit, int32_t eType)
{
    return hUnit != nullptr && UnitGetType(hUnit) == eType;
}

// Null for a null handle or a unit that is no missile. The callers take that as a reason to stop,
// or as no match in a search.
const SMISSILESTATS* sRow(HUNIT hMissile)
{
    return hMissile != nullptr && UnitGetType(hMissile) == UNIT_MISSILE
               ? DataTablesGetMissileStats(MissileGetClass(hMissile))
               : nullptr;
}

// The rule every unit test shares once the candidate's type fits.
BOOL sMayHit(HUNIT hCandidate, const SMISSILECOLLISION& tContext)
{
    const SMISSILESTATS& tRow = *tContext.ptMissileStats;
    // Both find-class flags must be set; one alone isn't enough.
    if ((hCandidate->dwFlags & sgcCandidateFlags) != sgcCandidateFlags)
    {
        return 0;
    }
    // The next-hit state sits on the unit, not the missile, so one missile's hit shields the unit
    // from others whose row uses nNextHit. Rows with nNextHit 0 ignore it.
    if (tRow.nNextHit != 0 && StatsGetState(hCandidate, STATE_NEXTHIT) != 0)
    {
        return 0;
    }
    // Keeps a missile that overlaps a unit for several frames from choosing it again.
    if (MissileWasUnitHit(tContext.hMissile, hCandidate) != 0)
    {
        return 0;
    }
    // A missile without an owner has no side and may hit anyone. Otherwise the candidate must be
    // hostile to the owner unless the row collides with friends.
    return tContext.hOwner == nullptr || SUnitAreHostile(tContext.ptGame, tContext.hOwner, hCandidate) != 0 ||
                   tRow.nCollideFriend != 0
               ? 1
               : 0;
}

// Accepts players and also monsters of alignment 2, which is why its table row looks at both unit
// types.
BOOL sMissileCollidePlayer(HUNIT hCandidate, void* pContext)
{
    const bool bFits =
        sIsType(hCandidate, UNIT_PLAYER) ||
        (sIsType(hCandidate, UNIT_MONSTER) && StatsGetAlignment(hCandidate) == sgcAlignmentEvil);
    return bFits ? sMayHit(hCandidate, *static_cast<SMISSILECOLLISION*>(pContext)) : 0;
}

BOOL sMissileCollideMonster(HUNIT hCandidate, void* pContext)
{
    return sIsType(hCandidate, UNIT_MONSTER) ? sMayHit(hCandidate, *static_cast<SMISSILECOLLISION*>(pContext))
                                             : 0;
}

BOOL sMissileCollideUnit(HUNIT hCandidate, void* pContext)
{
    const bool bFits = sIsType(hCandidate, UNIT_PLAYER) || sIsType(hCandidate, UNIT_MONSTER);
    return bFits ? sMayHit(hCandidate, *static_cast<SMISSILECOLLISION*>(pContext)) : 0;
}

// Skips sMayHit: the context is unused, and neither owner, hostility nor earlier hits count. The
// candidate's own row alone decides.
BOOL sMissileCollideMissile(HUNIT hCandidate, void*)
{
    const SMISSILESTATS* ptRow = sRow(hCandidate);
    return ptRow != nullptr && sHasFlag(*ptRow, MISSILEFLAG_CANDESTROY) ? 1 : 0;
}

// One row per collide type. The mask is the cheap test of the ground, and the function then picks
// the unit.
struct SMISSILECOLLIDE
{
    // Null where no unit can be hit; MissileStep must not search with such a row.
    PFNUNITOVERLAPTEST pfnCollide;
    uint32_t dwCollideMask;
    uint32_t dwTypeMask; // the unit types the test can accept: the others are not looked at
};

constexpr uint32_t sgcPlayerBit = UnitTypeBit(UNIT_PLAYER);
constexpr uint32_t sgcMonsterBit = UnitTypeBit(UNIT_MONSTER);
constexpr uint32_t sgcMissileBit = UnitTypeBit(UNIT_MISSILE);

// The index is the missile's nMode, so the order of the rows matters. 0x184 joins the bits of 0x84
// and 0x104, and 0x185 adds the walk bit. Type 7 looks for missile footprints alone and leaves out
// the 0x4 bit.
constexpr std::array<SMISSILECOLLIDE, NUM_MISSILE_COLLIDE_TYPES> sgMissileCollideTable = {{
    /* 0 */ {nullptr, 0, 0},
    /* 1 */ {sMissileCollidePlayer, 0x84, sgcPlayerBit | sgcMonsterBit},
    /* 2 */ {sMissileCollideMonster, 0x104, sgcMonsterBit},
    /* 3 */ {sMissileCollideUnit, 0x184, sgcPlayerBit | sgcMonsterBit},
    /* 4 */ {nullptr, 0, 0},
    /* 5 */ {sMissileCollideMonster, 0x104, sgcMonsterBit},
    /* 6 */ {nullptr, 0x4, 0},
    /* 7 */ {sMissileCollideMissile, 0x40, sgcMissileBit},
    /* 8 */ {sMissileCollideUnit, 0x185, sgcPlayerBit | sgcMonsterBit},
}};

// The types that MissileStep or sRefusesContact treat on their own; the values are row numbers of
// the table above.
constexpr int32_t sgcCollideNone = 0;
constexpr int32_t sgcCollidePlayer = 1;
constexpr int32_t sgcCollideMonster = 2;
constexpr int32_t sgcCollidePathOnly = 6;

// Puts the unit into the next-hit state for the row's delay.
void sMarkNextHit(HUNIT hMissile, HUNIT hUnit, const SMISSILESTATS& tRow)
{
    // Runs only after sRefusesContact found the state unset, so a unit doesn't collect a second
    // list of it.
    SGAMEDATA* ptGame = SUnitGetGame(hMissile);
    if (ptGame == nullptr)
    {
        return;
    }
    // With a delay of 4 at frame 200 the list and its event are both due at frame 204.
    const int32_t nExpire = static_cast<int32_t>(ptGame->dwFrame) + tRow.nNextDelay;
    SSTATLIST* ptList =
        StatsAllocList(ptGame->hMemPool, STATLIST_TIMED, nExpire, UnitGetType(hUnit), UnitGetId(hUnit));
    if (ptList == nullptr)
    {
        return;
    }
    EventAddUnitEvent(ptGame, hUnit, UNIT_EVENT_LIST_EXPIRES, nExpire, 0, 0);
    StatsSetListState(ptList, STATE_NEXTHIT);
    // Taking the list off must also clear the state bit set below; without the callback the unit
    // would stay immune to nNextHit rows.
    StatsSetListRemoveCallback(ptList, MissModeClearStateCallback);
    StatsAttachList(hUnit, ptList, 1);
    StatsSetState(hUnit, STATE_NEXTHIT, 1);
}

// The contact is refused before anything happens to the unit.
bool sRefusesContact(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit, HUNIT hOwner, const SMISSILESTATS& tRow)
{
    // Repeats tests of sMayHit, since MissModeHit takes whatever unit its caller passes and not
    // just those from the search.
    if (tRow.nNextHit != 0 && StatsGetState(hHit, STATE_NEXTHIT) != 0)
    {
        return true;
    }
    if (MissileWasUnitHit(hMissile, hHit) != 0)
    {
        return true;
    }
    // Recorded ahead of the type and friend checks, so a unit refused below is also skipped by
    // this missile's later searches.
    MissileRecordHitUnit(hMissile, hHit);
    const int32_t nCollideType = hMissile->nMode;
    if (nCollideType == sgcCollideNone || (nCollideType == sgcCollidePlayer && !sIsType(hHit, UNIT_PLAYER)) ||
        (nCollideType == sgcCollideMonster && !sIsType(hHit, UNIT_MONSTER)))
    {
        return true;
    }
    return hOwner != nullptr && SUnitAreHostile(ptGame, hOwner, hHit) == 0 && tRow.nCollideFriend == 0;
}

// Spends one pierce when the owner can pierce; TRUE when one was spent.
bool sSpendPierce(HUNIT hMissile, HUNIT hHit, HUNIT hOwner, const SMISSILESTATS& tRow)
{
    if (hOwner == nullptr || hHit == nullptr || !sHasFlag(tRow, MISSILEFLAG_PIERCE))
    {
        return false;
    }
    // The owner's stats only open the gate and no chance is rolled here; the number of pierces is
    // kept on the missile.
    if (StatsGetUnitStat(hOwner, STAT_PIERCE_CHANCE_BONUS, 0) == 0 &&
        StatsGetUnitFullStat(hOwner, STAT_PIERCE_CHANCE, 0) == 0)
    {
        return false;
    }
    // With a counter of 2 two accepted contacts spend one each, and the third finds 0 and can end
    // the missile.
    const int32_t nPierces = StatsGetUnitStat(hMissile, STAT_COUNTER, 0);
    if (nPierces <= 0)
    {
        return false;
    }
    StatsSetUnitStat(hMissile, STAT_COUNTER, nPierces - 1, 0);
    return true;
}

// The record's physical part raised by the missile's bonuses against the
// target (with its monster-type bonuses when asked), then doubled by its
// double-damage stat.
void sAddTargetBonuses(HUNIT hMissile, HUNIT hTarget, SDAMAGE* ptDamage, bool bMonTypes)
{
    if (hTarget != nullptr)
    {
        // Percentages add up before they are applied once: 20 general and 30 against demons turn
        // 50 into 50 + 50 x 50 / 100 = 75.
        int64_t nPercent = StatsGetUnitStat(hMissile, STAT_DAMAGE_PERCENT, 0);
        if (MonsterIsDemon(hTarget) != 0)
        {
            nPercent += StatsGetUnitStat(hMissile, STAT_DEMON_DAMAGE_PERCENT, 0);
        }
        if (MonsterIsUndead(hTarget) != 0)
        {
            nPercent += StatsGetUnitStat(hMissile, STAT_UNDEAD_DAMAGE_PERCENT, 0);
        }
        if (bMonTypes)
        {
            nPercent += SUnitDmgMonTypeBonus(hMissile, hTarget, STAT_MONSTER_TYPE_DAMAGE_PERCENT);
        }
        // A sum of -150 is held at -90, so 200 becomes 20.
        nPercent = std::max<int64_t>(nPercent, sgcMinPercent);
        const int64_t nPhysical = ptDamage->nPhysical + ptDamage->nPhysical * nPercent / 100;
        ptDamage->nPhysical = static_cast<int32_t>(std::clamp<int64_t>(nPhysical, INT32_MIN, INT32_MAX));
    }
    // Any value other than 0 doubles, with no roll here. It works on the raised amount and needs
    // no target, and the result is held within 32 bits.
    if (StatsGetUnitStat(hMissile, STAT_DEADLY_STRIKE_CHANCE, 0) != 0)
    {
        ptDamage->nPhysical = static_cast<int32_t>(
            std::clamp<int64_t>(static_cast<int64_t>(ptDamage->nPhysical) * 2, INT32_MIN, INT32_MAX));
        ptDamage->wResultFlags |= sgcResultDoubled;
    }
}

int32_t sPoisonLength(HUNIT hMissile)
{
    const int32_t nLength = StatsGetUnitStat(hMissile, STAT_POISON_LENGTH, 0);
    const int32_t nCount = StatsGetUnitStat(hMissile, STAT_POISON_LENGTH_DIVISOR, 0);
    // A length of 150 with a divisor of 3 gives 50. Divisors of 0 and 1 leave the length alone,
    // which also rules out a division by zero.
    return nCount > 1 ? nLength / nCount : nLength;
}

// The field of an element type that adding to it changes; null for none.
int32_t* sElemField(SDAMAGE* ptDamage, int32_t nEType)
{
    // Covers amounts and the stun length. Freeze falls to the default, so MissileAddElemDamage
    // deals with it before it asks here.
    switch (nEType)
    {
    case ELEMTYPE_PHYSICAL:
        return &ptDamage->nPhysical;
    case ELEMTYPE_FIRE:
        return &ptDamage->nFire;
    case ELEMTYPE_LIGHTNING:
        return &ptDamage->nLightning;
    case ELEMTYPE_MAGIC:
        return &ptDamage->nMagic;
    case ELEMTYPE_COLD:
        return &ptDamage->nCold;
    case ELEMTYPE_POISON:
        return &ptDamage->nPoison;
    case ELEMTYPE_LIFE_DRAIN:
        return &ptDamage->nLifeDrain;
    case ELEMTYPE_MANA_DRAIN:
        return &ptDamage->nManaDrain;
    case ELEMTYPE_STAMINA_DRAIN:
        return &ptDamage->nStaminaDrain;
    case ELEMTYPE_STUN:
        return &ptDamage->nStunLength;
    case ELEMTYPE_BURNING:
        return &ptDamage->nBurning;
    default:
        return nullptr;
    }
}

int32_t sElemType(HUNIT hMissile)
{
    return MissileGetElemType(MissileGetClass(hMissile));
}

// The end of a missile: its footprint goes with it.
int32_t sLeave(HUNIT hMissile)
{
    const HROOM hRoom = UnitGetRoom(hMissile);
    if (hRoom != nullptr)
    {
        // Clears with the missile's current position and size, so it has to run while the unit
        // still has its room. The unit itself is freed later by MissModeDoFrame.
        CollisionResetMaskWithSize(hRoom, UnitGetPosX(hMissile), UnitGetPosY(hMissile),
                                   UnitGetSizeX(hMissile), sgcMissileFootprint);
    }
    return MISSILE_DONE;
}

// A missile without a do handler only lives out its range.
int32_t sCountDownRange(HUNIT hMissile)
{
    // The frame counter runs down: a missile at 1 reaches 0 here and is done.
    const int32_t nFrame = MissileGetCurrentFrame(hMissile) - 1;
    MissileSetCurrentFrame(hMissile, nFrame);
    return nFrame <= 0 ? MISSILE_DONE : MISSILE_FLIES;
}

bool sInTownRoom(HROOM hRoom)
{
    return hRoom != nullptr && DungeonIsRoomInTown(hRoom) != 0;
}

// The town test of the missile's own room, made again only when the missile
// stands in another room than the one last found out of town: a room never
// changes its level, and reading the level of every missile's room every
// frame costs a chain of cache misses.
bool sMissileInTown(HUNIT hMissile)
{
    const HROOM hRoom = UnitGetRoom(hMissile);
    // A missile without a room counts as outside town, and a room already found outside is not
    // looked up again.
    if (hRoom == nullptr || hRoom == MissileGetOutOfTownRoom(hMissile))
    {
        return false;
    }
    if (sInTownRoom(hRoom))
    {
        return true;
    }
    // Only rooms outside town are remembered; a room in town must keep answering true.
    MissileSetOutOfTownRoom(hMissile, hRoom);
    return false;
}

} // namespace

// A type outside the table gives an empty mask instead of a read past its end.
uint32_t MissModeGetCollideMask(int32_t nCollideType)
{
    return nCollideType >= 0 && nCollideType < NUM_MISSILE_COLLIDE_TYPES
               ? sgMissileCollideTable[static_cast<size_t>(nCollideType)].dwCollideMask
               : 0;
}

// Called with the removed list's state, so it clears whichever state the list was made for.
void MissModeClearStateCallback(HUNIT hUnit, int32_t nState, SSTATLIST*)
{
    StatsSetState(hUnit, nState, 0);
}

// Town rules come first, then the do handler, and the result decides whether the missile is freed.
// Handlers report MISSILE_DONE and leave the freeing to this function, which doesn't touch the
// missile afterwards.
void MissModeDoFrame(SGAMEDATA* ptGame, HUNIT hMissile, int32_t)
{
    const SMISSILESTATS* ptRow = sRow(hMissile);
    if (ptRow == nullptr)
    {
        return;
    }
    // With this flag the owner's place counts: the missile goes as soon as its owner stands in
    // town, wherever it flies itself.
    if (sHasFlag(*ptRow, MISSILEFLAG_SRCTOWN))
    {
        HUNIT hOwner = SUnitGetOwner(ptGame, hMissile);
        if (hOwner != nullptr && sInTownRoom(UnitGetRoom(hOwner)))
        {
            SUnitFreeUnit(ptGame, hMissile);
            return;
        }
    }
    // Tested before the do handler, so a missile that has entered town gets no further step and no
    // contact there.
    if (!sHasFlag(*ptRow, MISSILEFLAG_TOWN) && sMissileInTown(hMissile))
    {
        SUnitFreeUnit(ptGame, hMissile);
        return;
    }
    int32_t nResult = MissModeCallDoFunc(ptGame, hMissile, ptRow->nSrvDoFunc);
    // A missing handler must not leave the missile alive for ever, so its range is counted here
    // instead of in MissileStep.
    if (nResult == MISSILE_NO_HANDLER)
    {
        nResult = sCountDownRange(hMissile);
        if (nResult == MISSILE_DONE)
        {
            PaluWriteLog("missile row %d has no do handler (slot %d): freed at the end of its range",
                         MissileGetClass(hMissile), ptRow->nSrvDoFunc);
        }
    }
    if (nResult == MISSILE_DONE)
    {
        SUnitFreeUnit(ptGame, hMissile);
    }
}

// Moves first, then counts the range, then searches for contacts. Each early return skips the
// later stages, and the result goes back to the do handler's caller as flying or done.
int32_t MissileStep(SGAMEDATA* ptGame, HUNIT hMissile)
{
    const SMISSILESTATS* ptRow = sRow(hMissile);
    if (ptRow == nullptr)
    {
        return MISSILE_DONE;
    }
    const HPATH hPath = hMissile->hPath;
    // A step result of 2 ends the flight with no unit hit. A missile that stands still skips the
    // move but goes on counting its range.
    if (hPath != nullptr && PathGetVelocity(hPath) != 0 && SUnitStepUnit(ptGame, hMissile) == 2)
    {
        return MissModeHit(ptGame, hMissile, nullptr, 1);
    }
    // The range runs out before the search, so the frame that brings the counter to 0 makes no
    // unit contact.
    const int32_t nFrame = MissileGetCurrentFrame(hMissile) - 1;
    MissileSetCurrentFrame(hMissile, nFrame);
    if (nFrame <= 0)
    {
        return MissModeHit(ptGame, hMissile, nullptr, 1);
    }
    const int32_t nCollideType = hMissile->nMode;
    if (nCollideType == sgcCollideNone)
    {
        return MISSILE_FLIES;
    }
    const HROOM hRoom = UnitGetRoom(hMissile);
    if (hRoom == nullptr || hPath == nullptr)
    {
        return MISSILE_DONE;
    }
    // Reads the map under the new position once; the same bits serve the obstacle test and the
    // early way out below.
    const uint32_t dwHere = PathGetPositionCollision(hPath);
    if ((dwHere & (sgcBlockWalk | sgcBlockMissile)) != 0)
    {
        return MISSILE_DONE;
    }
    // The counter runs down, so a value above the activate frame means not yet active. From 40
    // with an activate frame of 35, steps at 39 to 36 skip the search and 35 is the first to make
    // it. Type 6 has no unit test and leaves here too.
    if (nCollideType == sgcCollidePathOnly || nFrame > MissileGetActivateFrame(hMissile) || dwHere == 0)
    {
        return MISSILE_FLIES;
    }
    // Types 0 and 6 have already returned, so within the table only type 4 still has a null test;
    // it ends the missile.
    if (nCollideType < 0 || nCollideType >= NUM_MISSILE_COLLIDE_TYPES ||
        sgMissileCollideTable[static_cast<size_t>(nCollideType)].pfnCollide == nullptr)
    {
        return MISSILE_DONE;
    }
    const SMISSILECOLLIDE& tCollide = sgMissileCollideTable[static_cast<size_t>(nCollideType)];
    SMISSILECOLLISION tContext{ptGame, hMissile, SUnitGetOwner(ptGame, hMissile), ptRow};
    const int32_t nSize = UnitGetSizeX(hMissile);
    SPATHPOINT* ptSteps = nullptr;
    const int32_t nSteps = PathGetSavedSteps(hPath, &ptSteps);
    // Takes the saved steps in order, not just the final position, and stops at the first contact
    // among them.
    for (int32_t i = 0; i < nSteps; ++i)
    {
        const int32_t nX = ptSteps[i].wX;
        const int32_t nY = ptSteps[i].wY;
        const uint32_t dwBits = CollisionCheckMaskWithSize(hRoom, nX, nY, nSize, tCollide.dwCollideMask);
        // The unit search is the costlier part and runs only where the map shows one of the type's
        // bits.
        if (dwBits == 0)
        {
            continue;
        }
        HUNIT hHit = UnitFindAtPositionOfTypes(hRoom, nX, nY, tCollide.dwTypeMask, tCollide.pfnCollide,
                                               &tContext, nSize);
        // A unit is looked for before the obstacle bit, so one that stands at an obstacle is hit
        // first. No further step is examined this frame, even when MissModeHit refuses the
        // contact.
        if (hHit != nullptr)
        {
            return MissModeHit(ptGame, hMissile, hHit, 0);
        }
        if ((dwBits & sgcBlockMissile) != 0)
        {
            // The result is dropped on purpose: an obstacle ends the missile whatever its hit
            // handler answers.
            MissModeHit(ptGame, hMissile, nullptr, 1);
            return MISSILE_DONE;
        }
    }
    return MISSILE_FLIES;
}

// One contact from refusal to damage. hHit is null when the flight ends without a unit, and bEnd
// tells that it must end. The order is refusal, pierce, to-hit test, event, hit handler, damage
// and then the missile's fate.
int32_t MissModeHit(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit, BOOL bEnd)
{
    const SMISSILESTATS* ptRow = sRow(hMissile);
    if (ptRow == nullptr)
    {
        return MISSILE_DONE;
    }
    const SMISSILESTATS& tRow = *ptRow;
    // This default and the nCollideKill bit below hold only while no hit handler answers.
    int32_t nResult = sHasFlag(tRow, MISSILEFLAG_EXPLOSION) ? 0 : sgcHitDamage;
    HUNIT hOwner = SUnitGetOwner(ptGame, hMissile);
    if (hHit != nullptr && sRefusesContact(ptGame, hMissile, hHit, hOwner, tRow))
    {
        return MISSILE_FLIES;
    }
    // Spent before the outcome is known, but looked at only at the bottom. It needs a unit, so the
    // calls with bEnd and no unit never spend one.
    const bool bPierced = sSpendPierce(hMissile, hHit, hOwner, tRow);
    if (tRow.nCollideKill != 0)
    {
        nResult |= sgcHitEnd;
    }

    // The miss branch: rows that use attack rating miss without an owner or when the hit chance
    // call gives 0. No damage is rolled from here.
    if (hHit != nullptr && tRow.nToHit != 0 &&
        (hOwner == nullptr ||
         SUnitDmgGetHitChance(hOwner, hHit, StatsGetUnitStat(hMissile, STAT_ATTACK_RATING, 0), 1) == 0))
    {
        // A miss also starts the next-hit delay, so the unit isn't tested again at once.
        if (tRow.nNextHit != 0)
        {
            sMarkNextHit(hMissile, hHit, tRow);
        }
        SUnitEventFire(ptGame, 0, hHit, hMissile, nullptr);
        // Such a row runs its hit handler on a miss as well, but only the stop bit of the answer
        // counts.
        if (tRow.nAlwaysExplode != 0)
        {
            const int32_t nHit = MissModeCallHitFunc(ptGame, hMissile, hHit, tRow.nSrvHitFunc);
            if (nHit != MISSILE_NO_HANDLER && (nHit & sgcHitStop) != 0)
            {
                return MISSILE_FLIES;
            }
        }
        return MISSILE_DONE;
    }

    // Without a unit the handler runs at the end of flight or for rows that always explode.
    if (hHit != nullptr || bEnd != 0 || tRow.nAlwaysExplode != 0)
    {
        if (hHit != nullptr)
        {
            if (tRow.nNextHit != 0)
            {
                sMarkNextHit(hMissile, hHit, tRow);
            }
            SUnitEventFire(ptGame, 0, hHit, hMissile, nullptr);
        }
        // hHit may be null here, so handlers have to check it. They run before the damage and can
        // therefore still call it off.
        const int32_t nHit = MissModeCallHitFunc(ptGame, hMissile, hHit, tRow.nSrvHitFunc);
        if (nHit != MISSILE_NO_HANDLER)
        {
            // Replaces the default completely: a handler that returns 0 cancels both the damage
            // and the end asked for by nCollideKill.
            nResult = nHit;
            if ((nResult & sgcHitStop) != 0)
            {
                return MISSILE_FLIES;
            }
        }
        if (hHit != nullptr && (nResult & sgcHitDamage) != 0)
        {
            SDAMAGE tDamage{};
            // Rolls first, lets the row's damage handler change the record, then applies it; the
            // handler needs the rolled values and the target must get the changed ones.
            MissileRollDamage(ptGame, hMissile, hHit, &tDamage);
            MissModeCallDmgFunc(ptGame, hMissile, hHit, &tDamage, tRow.nSrvDmgFunc);
            MissModeApplyDamage(ptGame, hMissile, hHit, &tDamage);
            // Defense changes only for monsters whose special class is 0, and only after this
            // hit's damage has been applied.
            if (sIsType(hHit, UNIT_MONSTER) && MonsterGetSpecialClass(hHit) == 0)
            {
                SUnitDmgChangeDefense(hHit, StatsGetUnitStat(hMissile, STAT_TARGET_DEFENSE_CHANGE, 0));
            }
        }
    }

    // The missile flies on when neither the result nor the caller ends it, as after
    // MissModeSrvHit16 on a unit in mid-flight.
    if ((nResult & sgcHitEnd) == 0 && bEnd == 0)
    {
        return MISSILE_FLIES;
    }
    // A spent pierce overrides the end and leaves the footprint in place, since the missile is
    // still there.
    if (bPierced)
    {
        return MISSILE_FLIES;
    }
    return sLeave(hMissile);
}

// Turns a rolled record into damage on the target: sets the reaction flags, lets the target avoid
// the hit, adds the missile's hit class and flags, then resolves and applies it. Nothing happens
// without an owner, a target or a record.
void MissModeApplyDamage(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hTarget, SDAMAGE* ptDamage)
{
    const SMISSILESTATS* ptRow = sRow(hMissile);
    HUNIT hOwner = ptRow != nullptr ? SUnitGetOwner(ptGame, hMissile) : nullptr;
    if (hOwner == nullptr || hTarget == nullptr || ptDamage == nullptr)
    {
        return;
    }
    const SMISSILESTATS& tRow = *ptRow;
    const bool bGetHit = sHasFlag(tRow, MISSILEFLAG_GETHIT);
    // Set on trust and taken away again below when the target avoids the hit.
    ptDamage->wResultFlags |= HITFLAG_HIT;
    // A target that can't be interrupted gets neither hit reaction nor knockback from the row, and
    // no knockback roll is made.
    if (StatsGetState(hTarget, STATE_UNINTERRUPTABLE) == 0)
    {
        if (bGetHit)
        {
            ptDamage->wResultFlags |= HITFLAG_GETHIT;
        }
        else if (sHasFlag(tRow, MISSILEFLAG_SOFTHIT))
        {
            ptDamage->wResultFlags |= HITFLAG_NOREACTION;
        }
        // A value of 30 passes for rolls 0 to 29 out of 0 to 99. The roll uses the missile's own
        // seed and is drawn only when the row has a knockback.
        if (tRow.nKnockBack > 0 && static_cast<int32_t>(SeedNextRandom(&hMissile->tSeed) % 100) <
                                       static_cast<int32_t>(tRow.nKnockBack))
        {
            ptDamage->wResultFlags |= HITFLAG_KNOCKBACK;
        }
    }
    int32_t nAvoid = SUnitDmgRollBlock(ptGame, hOwner, hTarget, 1, ptDamage->nPhysical != 0 ? 1 : 0);
    constexpr int32_t sgcAvoidBits = 0x1F;
    // Rows with neither a get-hit reaction nor knockback lose the hit quietly: no reaction, and
    // the bits are dropped so the tests below add no evade, avoid or block flag for them.
    if ((nAvoid & sgcAvoidBits) != 0 && !bGetHit && tRow.nKnockBack == 0)
    {
        ptDamage->wResultFlags &= static_cast<uint16_t>(~HITFLAG_HIT);
        ptDamage->wResultFlags |= HITFLAG_NOREACTION;
        nAvoid &= ~sgcAvoidBits;
    }
    if ((nAvoid & DMGAVOID_EVADE) != 0)
    {
        ptDamage->wResultFlags |= HITFLAG_EVADE;
    }
    if ((nAvoid & DMGAVOID_AVOID) != 0)
    {
        ptDamage->wResultFlags |= HITFLAG_AVOID;
    }
    if ((nAvoid & (DMGAVOID_BLOCK | DMGAVOID_WEAPONBLOCK)) != 0)
    {
        ptDamage->wResultFlags |= HITFLAG_BLOCK;
    }
    // Whatever avoidance is left also cancels the hit; the flags set above keep the kind.
    if (nAvoid != 0)
    {
        ptDamage->wResultFlags &= static_cast<uint16_t>(~HITFLAG_HIT);
    }
    // The missile's hit class replaces the record's, except that element bits already in the
    // record are kept and joined to it.
    ptDamage->dwHitClass =
        static_cast<uint32_t>(MissileGetHitClass(hMissile)) | (ptDamage->dwHitClass & HITCLASS_ELEMENT_MASK);
    if ((ptDamage->dwHitClass & HITCLASS_ELEMENT_MASK) != 0)
    {
        ptDamage->bHitClassFixed = 1;
    }
    // Comes after the avoidance flags and before the hit is resolved, so the critical works on the
    // record both calls below will see.
    if (sIsType(hOwner, UNIT_MONSTER))
    {
        MonsterApplyCritical(hOwner, hTarget, ptDamage);
    }
    const uint32_t dwDataFlags = MissileGetFlags(hMissile);
    if ((dwDataFlags & MISSILEDATA_FLAG_HITFLAG20) != 0)
    {
        ptDamage->dwAttackFlags |= sgcAttackFlagData1;
    }
    if ((dwDataFlags & MISSILEDATA_FLAG_HITFLAG80) != 0)
    {
        ptDamage->dwAttackFlags |= sgcAttackFlagData2;
    }
    ptDamage->nReductionScale = StatsGetUnitStat(hMissile, STAT_DAMAGE_RATE, 0);
    // Only a hit that still stands is resolved, but the record is applied in both cases, so its
    // avoidance flags still reach the target.
    if ((ptDamage->wResultFlags & HITFLAG_HIT) != 0)
    {
        SUnitDmgResolveHit(ptGame, hOwner, hTarget, 1, ptDamage);
    }
    SUnitDmgApplyDamage(ptGame, hOwner, hTarget, ptDamage);
}

// Both stats must be above 0, otherwise the roll is 0 and no random number is drawn. A negative
// nPercentStat means no percentage.
int32_t MissileRollStatRange(HUNIT hUnit, int32_t nMinStat, int32_t nMaxStat, int32_t nPercentStat)
{
    int32_t nHigh = StatsGetUnitStat(hUnit, nMaxStat, 0);
    int32_t nLow = StatsGetUnitStat(hUnit, nMinStat, 0);
    if (nHigh <= 0 || nLow <= 0)
    {
        return 0;
    }
    // Stats stored the wrong way round are swapped, which keeps the span below from going
    // negative.
    if (nLow > nHigh)
    {
        std::swap(nLow, nHigh);
    }
    const int32_t nPercent = nPercentStat >= 0 ? StatsGetUnitStat(hUnit, nPercentStat, 0) : 0;
    if (nPercent != 0)
    {
        // Raises both ends before the roll: 10 to 20 with 50 percent becomes 15 to 30, and the
        // roll gets a span of 15.
        nLow += MonsterMulDiv(nLow, nPercent, 100);
        nHigh += MonsterMulDiv(nHigh, nPercent, 100);
    }
    // Equal ends return the amount without using up a random number.
    if (nHigh - nLow < 1)
    {
        return nLow;
    }
    return nLow + static_cast<int32_t>(SeedRandomRange(&hUnit->tSeed, nHigh - nLow));
}

void MissileRollDamage(SGAMEDATA*, HUNIT hMissile, HUNIT hTarget, SDAMAGE* ptDamage)
{
    *ptDamage = SDAMAGE{};
    // The rolls share the missile's seed, so changing their order changes the amounts a given seed
    // produces. The record was reset just before, so nothing a caller put in it survives.
    ptDamage->nPhysical = MissileRollStatRange(hMissile, STAT_MIN_DAMAGE, STAT_MAX_DAMAGE, sgcNoStat);
    ptDamage->nFire =
        MissileRollStatRange(hMissile, STAT_FIRE_MIN_DAMAGE, STAT_FIRE_MAX_DAMAGE, STAT_FIRE_MASTERY_PERCENT);
    ptDamage->nMagic = MissileRollStatRange(hMissile, STAT_MAGIC_MIN_DAMAGE, STAT_MAGIC_MAX_DAMAGE,
                                            STAT_MAGIC_MASTERY_PERCENT);
    ptDamage->nLightning = MissileRollStatRange(hMissile, STAT_LIGHTNING_MIN_DAMAGE,
                                                STAT_LIGHTNING_MAX_DAMAGE, STAT_LIGHTNING_MASTERY_PERCENT);
    ptDamage->nCold =
        MissileRollStatRange(hMissile, STAT_COLD_MIN_DAMAGE, STAT_COLD_MAX_DAMAGE, STAT_COLD_MASTERY_PERCENT);
    ptDamage->nColdLength = StatsGetUnitStat(hMissile, STAT_COLD_LENGTH, 0);
    ptDamage->nPoison = MissileRollStatRange(hMissile, STAT_POISON_MIN_DAMAGE, STAT_POISON_MAX_DAMAGE,
                                             STAT_POISON_MASTERY_PERCENT);
    ptDamage->nPoisonLength = sPoisonLength(hMissile);
    // The three drains are taken straight from their minimum stats, with no roll.
    ptDamage->nManaDrain = StatsGetUnitStat(hMissile, STAT_MANA_DRAIN_MIN, 0);
    ptDamage->nLifeDrain = StatsGetUnitStat(hMissile, STAT_LIFE_DRAIN_MIN, 0);
    ptDamage->nStaminaDrain = StatsGetUnitStat(hMissile, STAT_STAMINA_DRAIN_MIN, 0);
    // Burning has its own range but is raised by the fire mastery.
    ptDamage->nBurning = MissileRollStatRange(hMissile, STAT_BURNING_MIN_DAMAGE, STAT_BURNING_MAX_DAMAGE,
                                              STAT_FIRE_MASTERY_PERCENT);
    ptDamage->nBurnLength = StatsGetUnitStat(hMissile, STAT_BURNING_LENGTH, 0);
    ptDamage->nStunLength = StatsGetUnitStat(hMissile, STAT_STUN_LENGTH, 0);
    // Follows the rolls because it works on the physical amount; the other elements are left as
    // rolled.
    sAddTargetBonuses(hMissile, hTarget, ptDamage, true);
    constexpr std::array<std::pair<int32_t, uint32_t>, 3> sgcPierceStats = {{
        {STAT_PIERCE_UNDEAD, DAMAGEFLAG_PIERCEUNDEAD},
        {STAT_PIERCE_DEMON, DAMAGEFLAG_PIERCEDEMON},
        {STAT_PIERCE_OTHER, DAMAGEFLAG_PIERCEOTHER},
    }};
    // Each pierce stat is only tested for being other than 0, and its amount isn't used.
    for (const auto& [nStat, dwFlag] : sgcPierceStats)
    {
        if (StatsGetUnitStat(hMissile, nStat, 0) != 0)
        {
            ptDamage->dwAttackFlags |= dwFlag;
        }
    }
}

// Rolls just the element of the missile's row into the record and returns the amount. Other fields
// keep their contents, so the caller decides whether the record starts empty.
int32_t MissileRollElemDamage(SGAMEDATA*, HUNIT hMissile, HUNIT hTarget, SDAMAGE* ptDamage)
{
    switch (sElemType(hMissile))
    {
    case ELEMTYPE_PHYSICAL:
        ptDamage->nPhysical = MissileRollStatRange(hMissile, STAT_MIN_DAMAGE, STAT_MAX_DAMAGE, sgcNoStat);
        // Leaves out the monster-type bonus that MissileRollDamage adds. The amount returned
        // includes the other bonuses and any doubling.
        sAddTargetBonuses(hMissile, hTarget, ptDamage, false);
        return ptDamage->nPhysical;
    case ELEMTYPE_FIRE:
        ptDamage->nFire = MissileRollStatRange(hMissile, STAT_FIRE_MIN_DAMAGE, STAT_FIRE_MAX_DAMAGE,
                                               STAT_FIRE_MASTERY_PERCENT);
        return ptDamage->nFire;
    case ELEMTYPE_LIGHTNING:
        ptDamage->nLightning = MissileRollStatRange(
            hMissile, STAT_LIGHTNING_MIN_DAMAGE, STAT_LIGHTNING_MAX_DAMAGE, STAT_LIGHTNING_MASTERY_PERCENT);
        return ptDamage->nLightning;
    case ELEMTYPE_MAGIC:
        ptDamage->nMagic = MissileRollStatRange(hMissile, STAT_MAGIC_MIN_DAMAGE, STAT_MAGIC_MAX_DAMAGE,
                                                STAT_MAGIC_MASTERY_PERCENT);
        return ptDamage->nMagic;
    case ELEMTYPE_COLD:
        ptDamage->nCold = MissileRollStatRange(hMissile, STAT_COLD_MIN_DAMAGE, STAT_COLD_MAX_DAMAGE,
                                               STAT_COLD_MASTERY_PERCENT);
        ptDamage->nColdLength = StatsGetUnitStat(hMissile, STAT_COLD_LENGTH, 0);
        return ptDamage->nCold;
    case ELEMTYPE_POISON:
        ptDamage->nPoison = MissileRollStatRange(hMissile, STAT_POISON_MIN_DAMAGE, STAT_POISON_MAX_DAMAGE,
                                                 STAT_POISON_MASTERY_PERCENT);
        ptDamage->nPoisonLength = sPoisonLength(hMissile);
        // The record keeps the rolled value while the return is 25 times it: a roll of 4 stores 4
        // and returns 100. Burning does the same.
        return ptDamage->nPoison * 25;
    case ELEMTYPE_LIFE_DRAIN:
        ptDamage->nLifeDrain = StatsGetUnitStat(hMissile, STAT_LIFE_DRAIN_MIN, 0);
        // Drains and stun fill the record but count as no damage in the return value.
        return 0;
    case ELEMTYPE_MANA_DRAIN:
        ptDamage->nManaDrain = StatsGetUnitStat(hMissile, STAT_MANA_DRAIN_MIN, 0);
        return 0;
    case ELEMTYPE_STAMINA_DRAIN:
        ptDamage->nStaminaDrain = StatsGetUnitStat(hMissile, STAT_STAMINA_DRAIN_MIN, 0);
        return 0;
    case ELEMTYPE_STUN:
        ptDamage->nStunLength = StatsGetUnitStat(hMissile, STAT_STUN_LENGTH, 0);
        return 0;
    case ELEMTYPE_BURNING:
        ptDamage->nBurning = MissileRollStatRange(hMissile, STAT_BURNING_MIN_DAMAGE, STAT_BURNING_MAX_DAMAGE,
                                                  STAT_FIRE_MASTERY_PERCENT);
        ptDamage->nBurnLength = StatsGetUnitStat(hMissile, STAT_BURNING_LENGTH, 0);
        return ptDamage->nBurning * 25;
    // Freeze shares the cold range and the cold length stat, but the length goes into
    // nFreezeLength and not nColdLength.
    case ELEMTYPE_FREEZE:
        ptDamage->nCold = MissileRollStatRange(hMissile, STAT_COLD_MIN_DAMAGE, STAT_COLD_MAX_DAMAGE,
                                               STAT_COLD_MASTERY_PERCENT);
        ptDamage->nFreezeLength = StatsGetUnitStat(hMissile, STAT_COLD_LENGTH, 0);
        return ptDamage->nCold;
    default:
        return 0;
    }
}

// Zeroes the amounts and keeps the lengths that belong to the missile's own element, which
// MissileAddElemDamage doesn't write. Other attack flags and the result flags stay.
void MissileClearDamage(SGAMEDATA*, HUNIT hMissile, SDAMAGE* ptDamage)
{
    ptDamage->dwAttackFlags &= ~(DAMAGEFLAG_PIERCEUNDEAD | DAMAGEFLAG_PIERCEDEMON | DAMAGEFLAG_PIERCEOTHER);
    // The stun length is in this list and is cleared even for a stun missile, because sElemField
    // treats it as an amount.
    for (int32_t SDAMAGE::*pnField :
         {&SDAMAGE::nPhysical, &SDAMAGE::nFire, &SDAMAGE::nBurning, &SDAMAGE::nLightning, &SDAMAGE::nMagic,
          &SDAMAGE::nCold, &SDAMAGE::nPoison, &SDAMAGE::nLifeDrain, &SDAMAGE::nManaDrain,
          &SDAMAGE::nStaminaDrain, &SDAMAGE::nStunLength})
    {
        ptDamage->*pnField = 0;
    }
    const int32_t nEType = sElemType(hMissile);
    // Cold and freeze both keep the two lengths, so neither loses the one it filled.
    const bool bKeepCold = nEType == ELEMTYPE_COLD || nEType == ELEMTYPE_FREEZE;
    if (!bKeepCold)
    {
        ptDamage->nColdLength = 0;
        ptDamage->nFreezeLength = 0;
    }
    if (nEType != ELEMTYPE_POISON)
    {
        ptDamage->nPoisonLength = 0;
    }
    if (nEType != ELEMTYPE_BURNING)
    {
        ptDamage->nBurnLength = 0;
    }
}

// Puts a ready amount into the field of the missile's element. Only the amount changes; a length
// must already be in the record.
void MissileAddElemDamage(SGAMEDATA*, HUNIT hMissile, HUNIT, SDAMAGE* ptDamage, int32_t nValue)
{
    const int32_t nEType = sElemType(hMissile);
    // Freeze has no field of its own in sElemField, so its value goes to nCold, where it replaces
    // the old amount instead of adding to it.
    if (nEType == ELEMTYPE_FREEZE)
    {
        ptDamage->nCold = nValue;
        return;
    }
    int32_t* pnField = sElemField(ptDamage, nEType);
    // An element without a field leaves the record unchanged.
    if (pnField != nullptr)
    {
        *pnField += nValue;
    }
}
