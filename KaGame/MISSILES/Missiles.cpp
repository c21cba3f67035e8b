// Missile units: creation from a request, the per-type hooks of the unit
// allocator and the game's teardown, and the missile state sent to clients.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/Missiles.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/MISSILES/Missile.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/GAME/SCmdWire.h"
#include "KaGame/GAME/SrvMonitor.h"
#include "KaGame/MISSILES/MissModeInternal.h"
#include "KaGame/MISSILES/MissileServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/SUnit.h"

namespace
{

// Turns a missile request into a placed, moving unit, and handles that unit's data, teardown and
// network state. MissileCreate works out room, aim and velocity first and refuses a bad request
// before it allocates anything. It then fills frames, path, stats and damage in an order where
// later steps build on earlier ones. MissileInitUnit and MissileFreeUnit attach and release the
// missile's data and events, MissileFreeAll empties the game's missile lists, and
// MissileSendToClient packs the current state into one fixed-size message.
constexpr int32_t sgcMaxTargetDistance = 100; // subtiles on either axis
constexpr int32_t sgcVelocityScale = 256;
constexpr int32_t sgcVelocityPercent = 75;
constexpr int32_t sgcMaxPierces = 4;
constexpr uint32_t sgcOwnCollisionBit = 0x40;
constexpr uint32_t sgcMissileInfoSize = 32;
constexpr int32_t sgcMinTarget = 1;
constexpr int32_t sgcMaxTarget = 0xFFFF;

bool sIsOwnerType(HUNIT hUnit)
{
    return hUnit != nullptr && (UnitGetType(hUnit) == UNIT_PLAYER || UnitGetType(hUnit) == UNIT_MONSTER);
}

// The right and bottom edges are excluded, so two rooms that share a border do not both claim a
// point on it.
bool sRoomContains(HROOM hRoom, int32_t nX, int32_t nY)
{
    RECT tRect{};
    DungeonGetRoomGameRect(hRoom, &tRect);
    return nX >= tRect.left && nX < tRect.right && nY >= tRect.top && nY < tRect.bottom;
}

// The owner's room when it holds the point, else the first of its near rooms
// that does; null when none does.
HROOM sStartRoom(HUNIT hOwner, int32_t nX, int32_t nY)
{
    const HROOM hRoom = UnitGetRoom(hOwner);
    if (hRoom == nullptr)
    {
        return nullptr;
    }
    if (sRoomContains(hRoom, nX, nY))
    {
        return hRoom;
    }
    HROOM* phNear = nullptr;
    int32_t nNear = 0;
    DungeonGetNearRooms(hRoom, &phNear, &nNear);
    for (int32_t i = 0; i < nNear; ++i)
    {
        if (phNear[i] != nullptr && sRoomContains(phNear[i], nX, nY))
        {
            return phNear[i];
        }
    }
    return nullptr;
}

// The result is fixed point, 256 to one table unit. For example nVel 20 and nVelLev 8 at skill
// level 5 give 20 + 40 / 8 = 25, scaled to 6400, and the final 75 percent leaves 4800.
int32_t sVelocity(const SMISSILEPARAM& tParam, const SMISSILESTATS& tRow)
{
    int64_t nVelocity = 0;
    if ((tParam.dwFlags & MISSILEPARAM_VELOCITY) != 0)
    {
        // A requested velocity replaces the row's value and its level bonus altogether. With the
        // raw flag it is taken as already scaled by 256.
        nVelocity = tParam.nVelocity;
        if ((tParam.dwFlags & MISSILEPARAM_RAWVELOCITY) == 0)
        {
            nVelocity *= sgcVelocityScale;
        }
    }
    else
    {
        nVelocity =
            (static_cast<int64_t>(tRow.nVel) + static_cast<int64_t>(tRow.nVelLev) * tParam.nSkillLevel / 8) *
            sgcVelocityScale;
    }
    // The row must allow slowing and the owner must carry the state. The stat is the percentage
    // that remains, so 50 halves the velocity; without a list for the state the velocity stays as
    // it is.
    if ((tRow.dwFlags & MISSILEFLAG_CANSLOW) != 0 && StatsGetState(tParam.hOwner, STATE_MISSILESLOW) != 0)
    {
        SSTATLIST* ptList = StatsGetListByState(tParam.hOwner, STATE_MISSILESLOW);
        if (ptList != nullptr)
        {
            nVelocity = nVelocity * StatsGetListStat(ptList, STAT_MISSILE_VELOCITY_PERCENT, 0) / 100;
        }
    }
    if (nVelocity != 0)
    {
        // This cut applies to raw request velocities as well as to those from the row.
        nVelocity = nVelocity * sgcVelocityPercent / 100;
    }
    return static_cast<int32_t>(nVelocity);
}

// Without a requested range, nRange 30 and nLevRange 2 at skill level 5 give 40 frames. Three
// loops over subframes 4 to 10 would add 3 * 6 = 18 more.
int32_t sRange(const SMISSILEPARAM& tParam, const SMISSILESTATS& tRow)
{
    if ((tParam.dwFlags & MISSILEPARAM_RANGE) != 0)
    {
        return tParam.nRange;
    }
    int32_t nRange = tRow.nRange + tRow.nLevRange * tParam.nSkillLevel;
    if ((tParam.dwFlags & MISSILEPARAM_LOOPS) != 0 && tRow.nSubLoop != 0)
    {
        nRange += (tRow.nSubStop - tRow.nSubStart) * tParam.nLoops;
    }
    return nRange;
}

// Pierces from the owner's pierce chance: up to four draws below 100 from a
// seed of the owner's base pierce count, counted until the first miss.
int32_t sPierceCount(HUNIT hOwner)
{
    const int32_t nChance = StatsGetUnitStat(hOwner, STAT_PIERCE_CHANCE_BONUS, 0) +
                            StatsGetUnitFullStat(hOwner, STAT_PIERCE_CHANCE, 0);
    if (nChance == 0)
    {
        return 0;
    }
    SSEED tSeed{};
    // The local seed leaves the owner's own random sequence untouched, and an unchanged base count
    // repeats the same draws.
    SeedInit(&tSeed, static_cast<uint32_t>(StatsGetUnitBaseStat(hOwner, STAT_COUNTER, 0)));
    int32_t nPierces = 0;
    // A chance of 100 or more gives all four pierces, and a negative one fails on the first draw.
    while (nPierces < sgcMaxPierces && static_cast<int32_t>(SeedNextRandom(&tSeed) % 100) < nChance)
    {
        ++nPierces;
    }
    return nPierces;
}

// Both calculations share one local damage record and have to stay between the two weapon calls.
// The record is dropped on return, so a lasting result can reach the missile only through
// hMissile.
void sSetUpDamage(SGAMEDATA* ptGame, const SMISSILEPARAM& tParam, HUNIT hMissile)
{
    SMISSILEDAMAGE tDamage{};
    PlayerSwitchActiveWeapon(ptGame, tParam.hOwner, 0);
    MissileCalcDamage(&tDamage, tParam.hOwner, tParam.hSource, hMissile, tParam.nSkillLevel);
    MissileCalcElemDamage(tParam.hOwner, hMissile, &tDamage, tParam.nSkillLevel);
    PlayerActivateWeapon(ptGame, tParam.hOwner, 0);
}

} // namespace

int32_t MissileKeepOnMap(int32_t nCoordinate)
{
    // The lower bound is 1, not 0: a start of 100 with an offset of -200 gives -100, which becomes
    // 1.
    return std::clamp(nCoordinate, sgcMinTarget, sgcMaxTarget);
}

// Returns null when the owner is neither player nor monster, when the row, source or room is
// missing, when the aim is too far away, or when the allocation fails. Apart from the last, these
// tests come before the allocation, so a refusal leaves nothing to undo.
HUNIT MissileCreate(SGAMEDATA* ptGame, const SMISSILEPARAM* ptParam)
{
    if (ptGame == nullptr || ptParam == nullptr || !sIsOwnerType(ptParam->hOwner))
    {
        return nullptr;
    }
    const SMISSILEPARAM& tParam = *ptParam;
    const SMISSILESTATS* ptRow = DataTablesGetMissileStats(tParam.nMissile);
    if (ptRow == nullptr)
    {
        return nullptr;
    }

    int32_t nStartX = tParam.nX;
    int32_t nStartY = tParam.nY;
    // Without an explicit start the source's position is used, so only then is a null source
    // refused.
    if ((tParam.dwFlags & MISSILEPARAM_STARTPOS) == 0)
    {
        if (tParam.hSource == nullptr)
        {
            return nullptr;
        }
        nStartX = UnitGetPosX(tParam.hSource);
        nStartY = UnitGetPosY(tParam.hSource);
    }
    // The search begins at the owner's room, not the source's, so a start point outside the
    // owner's room and its near rooms produces no missile.
    const HROOM hRoom = sStartRoom(tParam.hOwner, nStartX, nStartY);
    if (hRoom == nullptr)
    {
        return nullptr;
    }

    int32_t nTargetX = nStartX;
    int32_t nTargetY = nStartY;
    // An offset wins when both target flags are set. With neither flag the target stays on the
    // start point.
    if ((tParam.dwFlags & MISSILEPARAM_TARGETOFFSET) != 0)
    {
        nTargetX = MissileKeepOnMap(nStartX + tParam.nTargetX);
        nTargetY = MissileKeepOnMap(nStartY + tParam.nTargetY);
    }
    else if ((tParam.dwFlags & MISSILEPARAM_TARGETPOS) != 0)
    {
        nTargetX = MissileKeepOnMap(tParam.nTargetX);
        nTargetY = MissileKeepOnMap(tParam.nTargetY);
    }

    const int32_t nVelocity = sVelocity(tParam, *ptRow);
    HUNIT hTarget = tParam.hTarget;
    // A missile without velocity needs no direction, so it skips both the aim corrections and the
    // distance limit.
    if (nVelocity != 0)
    {
        if (hTarget == nullptr)
        {
            if (nTargetX == nStartX && nTargetY == nStartY)
            {
                // Start and target on the same point would give the path no direction, so the
                // target moves one subtile on both axes.
                ++nTargetX;
                ++nTargetY;
            }
        }
        else if (hTarget != tParam.hOwner && UnitGetPosX(hTarget) == UnitGetPosX(tParam.hOwner) &&
                 UnitGetPosY(hTarget) == UnitGetPosY(tParam.hOwner))
        {
            // Another unit standing exactly on the owner's spot is dropped as a target, and the
            // missile flies at the shifted point instead. The owner itself as target is kept.
            hTarget = nullptr;
            ++nTargetX;
            ++nTargetY;
        }
        const int32_t nAimX = hTarget != nullptr ? UnitGetPosX(hTarget) : nTargetX;
        const int32_t nAimY = hTarget != nullptr ? UnitGetPosY(hTarget) : nTargetY;
        // The limit holds for each axis on its own: a difference of 99 on both passes, while 100
        // on either is refused.
        if (std::abs(nAimX - nStartX) >= sgcMaxTargetDistance ||
            std::abs(nAimY - nStartY) >= sgcMaxTargetDistance)
        {
            return nullptr;
        }
    }

    // The missile's records (unit, data, path, stats) lie together: its
    // every frame reads them one after another.
    const CPaluPoolRun tRun(ptGame->hMemPool);
    HUNIT hMissile = SUnitAllocUnit(UNIT_MISSILE, tParam.nMissile, nStartX, nStartY, ptGame, hRoom,
                                    SUNIT_ALLOC_PLACE, ptRow->nCollideType, 0);
    if (hMissile == nullptr)
    {
        return nullptr;
    }

    int32_t nRange = sRange(tParam, *ptRow);
    if ((tParam.dwFlags & MISSILEPARAM_STARTFRAME) != 0)
    {
        // Starting at frame 3 shortens a range of 40 to 37 and sets the animation to 768, as
        // animation frames are counted in 256ths.
        nRange -= tParam.nFrame;
        hMissile->nAnimFrame = tParam.nFrame * 256;
    }
    MissileSetTotalFrames(hMissile, nRange);
    MissileSetCurrentFrame(hMissile, nRange);
    const int32_t nActivate =
        (tParam.dwFlags & MISSILEPARAM_ACTIVATE) != 0 ? tParam.nActivateFrame : ptRow->nActivate;
    // The delay is subtracted from the range so that it can be compared with the current frame,
    // which starts at the full range. Range 37 with a delay of 5 stores 32.
    MissileSetActivateFrame(hMissile, nRange - nActivate);

    const HPATH hPath = hMissile->hPath;
    // The velocity stays zero while the target and masks are set. The real value follows below, so
    // PathUpdate works on a fully configured path.
    PathSetVelocity(hPath, 0, __FILE__, __LINE__);
    if (hTarget != nullptr)
    {
        PathSetTargetUnit(hPath, hTarget);
    }
    else
    {
        PathSetTargetPos(hPath, nTargetX, nTargetY);
    }
    PathSetCollisionMask(hPath, ptRow->nCollision != 0 ? sgcOwnCollisionBit : 0);
    PathSetBlockingMask(hPath, MissModeGetCollideMask(ptRow->nCollideType));
    if ((ptRow->dwFlags & MISSILEFLAG_CANDESTROY) != 0)
    {
        hMissile->dwFlags |= UNITFLAG_FINDCLASSA;
    }
    if (nVelocity != 0)
    {
        PathSetVelocity(hPath, nVelocity, __FILE__, __LINE__);
        PathUpdate(hPath, hMissile, 0);
    }
    MissileRecordHitUnit(hMissile, tParam.hOwner);
    PathSetAcceleration(hPath, ptRow->nAccel);
    PathSetMaxVelocity(hPath, ptRow->nMaxVel * sgcVelocityScale);

    // Only the current frame is replaced; total and activation frames keep the values from above.
    // Distance 10 at velocity 4800 gives 655360 / 76800, cut to 8 frames, and a missile without
    // velocity gets 0.
    if ((tParam.dwFlags & MISSILEPARAM_RANGETOTARGET) != 0)
    {
        int32_t nFrames = 0;
        if (nVelocity != 0)
        {
            const uint32_t dwDistance =
                static_cast<uint32_t>(std::max(1, UnitGetDistanceToPoint(hMissile, nTargetX, nTargetY)));
            nFrames = static_cast<int32_t>((dwDistance * 65536u) / (static_cast<uint32_t>(nVelocity) * 16u));
        }
        MissileSetCurrentFrame(hMissile, nFrames);
    }

    // The stat list comes before the init callback and the stat writes below, which need somewhere
    // to store their values.
    StatsAllocUnitList(hMissile, 0, nullptr, nullptr);
    if (tParam.pfnInit != nullptr)
    {
        // The callback runs before skill and level are written, so values it sets for those two
        // are replaced, while stats it adds are in place before the damage is worked out.
        tParam.pfnInit(hMissile, tParam.pInitArg);
    }
    MissileSetSkill(hMissile, tParam.nSkill);
    MissileSetLevel(hMissile, tParam.nSkillLevel);

    sSetUpDamage(ptGame, tParam, hMissile);
    UnitSetOwner(hMissile, tParam.hOwner);
    hMissile->dwFlags &= ~UNITFLAG_FINDCLASSB;

    if ((ptRow->dwFlags & MISSILEFLAG_PIERCE) != 0)
    {
        // On the missile this stat holds the remaining pierces, which MissileSendToClient reports;
        // on the owner the same stat only seeds the draws.
        StatsSetUnitStat(hMissile, STAT_COUNTER, sPierceCount(tParam.hOwner), 0);
    }
    if ((tParam.dwFlags & MISSILEPARAM_ATTACKRATING) != 0)
    {
        StatsSetUnitStat(hMissile, STAT_ATTACK_RATING, tParam.nAttackRating, 0);
    }
    if ((tParam.dwFlags & MISSILEPARAM_DATAFLAG) != 0)
    {
        MissileSetFlags(hMissile, MissileGetFlags(hMissile) | MISSILEDATA_FLAG_HITFLAG80);
    }
    if (tParam.hOwner->eType == UNIT_MONSTER)
    {
        // Modifier handlers see the missile with its damage and owner already set, but the damage
        // rate is written afterwards and replaces one they set.
        MonUniqueOnMissile(ptGame, tParam.hOwner, hMissile);
    }
    StatsSetUnitStat(hMissile, STAT_DAMAGE_RATE, ptRow->nDamageRate, 0);
    return hMissile;
}

void MissileInitUnit(SGAMEDATA* ptGame, HUNIT hMissile, uint32_t dwUnitId)
{
    if (hMissile == nullptr)
    {
        return;
    }
    // The data is allocated before the rest, and the event list is initialised before the first
    // event is added to it.
    MissileAllocData(hMissile);
    hMissile->dwUnitId = dwUnitId;
    hMissile->dwFlags &= ~(0x2u | UNITFLAG_FINDCLASSB);
    EventInitUnitEvents(ptGame, hMissile);
    EventAddUntimedEvent(ptGame, hMissile, 0, 0, 0);
}

// Releases what MissileInitUnit attached, not the unit itself.
void MissileFreeUnit(SGAMEDATA* ptGame, HUNIT hMissile)
{
    if (hMissile == nullptr)
    {
        return;
    }
    MissileFreeData(hMissile);
    EventFreeUnitEvents(ptGame, hMissile);
}

void MissileFreeAll(SGAMEDATA* ptGame)
{
    for (SUNIT*& ptHead : ptGame->ptUnitLists[UNITKIND_MISSILE])
    {
        HUNIT hMissile = ptHead;
        while (hMissile != nullptr)
        {
            // The next unit is read before the free, because the link belongs to the unit being
            // released.
            HUNIT hNext = SUnitGetNextUnit(hMissile);
            SUnitFreeUnit(ptGame, hMissile);
            hMissile = hNext;
        }
    }
}

// Sends nothing for a unit that is not a missile, for a missile without an owner, or for a row
// without the client flag.
void MissileSendToClient(SCLIENT* ptClient, SGAMEDATA* ptGame, HUNIT hMissile, int32_t bWithTarget)
{
    if (hMissile == nullptr || UnitGetType(hMissile) != UNIT_MISSILE)
    {
        return;
    }
    HUNIT hOwner = SUnitGetOwner(ptGame, hMissile);
    const SMISSILESTATS* ptRow = DataTablesGetMissileStats(MissileGetClass(hMissile));
    if (hOwner == nullptr || ptRow == nullptr || (ptRow->dwFlags & MISSILEFLAG_CLIENTSEND) == 0)
    {
        return;
    }
    // The buffer starts zeroed, so the target fields at 15 to 22 read as zero when no target is
    // requested or the missile has no path.
    std::array<uint8_t, sgcMissileInfoSize> tData{};
    SCmdPutByte(tData.data(), 0, SCMD_MISSILEINFO);
    SCmdPutWord(tData.data(), 5, static_cast<uint32_t>(MissileGetClass(hMissile)));
    SCmdPutDword(tData.data(), 7, static_cast<uint32_t>(UnitGetPosX(hMissile)));
    SCmdPutDword(tData.data(), 11, static_cast<uint32_t>(UnitGetPosY(hMissile)));
    if (bWithTarget != 0 && hMissile->hPath != nullptr)
    {
        SCmdPutDword(tData.data(), 15, PathGetTargetX(hMissile->hPath));
        SCmdPutDword(tData.data(), 19, PathGetTargetY(hMissile->hPath));
    }
    SCmdPutWord(tData.data(), 23, static_cast<uint32_t>(MissileGetCurrentFrame(hMissile)));
    SCmdPutByte(tData.data(), 25, static_cast<uint32_t>(UnitGetType(hOwner)));
    SCmdPutDword(tData.data(), 26, UnitGetId(hOwner));
    SCmdPutByte(tData.data(), 30, static_cast<uint32_t>(MissileGetLevel(hMissile)));
    SCmdPutByte(tData.data(), 31, static_cast<uint32_t>(StatsGetUnitStat(hMissile, STAT_COUNTER, 0)));
    SCmdSendMissileInfo(ptClient, tData.data());
}
