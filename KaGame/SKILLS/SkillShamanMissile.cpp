// The Shaman's missile and summoning skills: volleys, pets at the target,
// missiles that know their aim, a channelled flame, bursts, walls, area
// blasts and a chain of corpse explosions.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "KaGame/SKILLS/SkillsClassInternal.h"

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaGame/SKILLS/SkillsDoChartInternal.h"
#include "KaGame/SKILLS/SkillsInternal.h"
#include "KaGame/SKILLS/SkillsMonstInternal.h"
#include "KaGame/SKILLS/SkillsServices.h"

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/Missiles.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/MISSILES/Missile.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/SKILLS/SkillsCalc.h"
#include "KaCommon/SKILLS/SkillsUse.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/Targets.h"
#include "KaGame/MISSILES/MissileServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "KaGame/UNIT/SUnitMsg.h"

namespace
{

// Server-side do handlers for a set of skills, each of which starts by fetching the skill's row
// through sActorRow and gives up with 0 when there is none. Handlers that fire missiles then pick
// a missile row, evaluate the row's calcs for count, range or rate, fill an SMISSILEPARAM and
// create the missiles. SkillsMonstMarkDone is usually called once the row checks pass, so a later
// failure can return 0 with the unit already marked. The flame handler keeps itself going through
// timed unit events, and the corpse chain runs sSrvDoFunc055 through an area callback.
constexpr int32_t sgcActionCode = 1;
constexpr int32_t sgcFlameRepeatDelay = 3;
constexpr int32_t sgcFlameThinkDelay = 13;
constexpr int32_t sgcMaxFlameRange = 255;
constexpr int32_t sgcWallFrameBase = 8;
constexpr int32_t sgcWallFrames = 6 * 256;
constexpr uint32_t sgcChainFilter = 0x3002;
constexpr uint32_t sgcHitLanded = 0x1;
// The table has exactly four entries because sSrvDoFunc130 wraps its index with i & 3; another
// entry would never be reached unless that mask changed too.
constexpr std::array<std::array<int32_t, 2>, 4> sgcCrossOffsets = {{{0, 1}, {0, -1}, {1, 0}, {-1, 0}}};

int32_t sFrameAfter(const SGAMEDATA* ptGame, int64_t nFrames)
{
    // The sum is made in 64 bits and then saturated, so a frame number near the top of the 32-bit
    // range does not wrap to a negative one.
    return SkillsMonstSaturate(static_cast<int64_t>(ptGame->dwFrame) + nFrames);
}

// Packs an integer into the missile init argument. sSkillsInitMissilePathCallback undoes the same
// casts, so the pointer is only a carrier and must never be dereferenced.
void* sArg(int32_t nValue)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(nValue));
}

const SSKILLSTATS* sActorRow(HUNIT hUnit, int32_t nSkill)
{
    return SkillsClassActorRow(hUnit, nSkill);
}

// The skill's own missile `srvmissilea` when it is above 0 and a row.
bool sOwnMissile(const SSKILLSTATS* ptRow)
{
    return ptRow->nSrvMissileA > 0 && SkillsIsMissileRow(ptRow->nSrvMissileA);
}

// Matches the pfnInit signature and hands the index stored in pInitArg to SkillsInitMissilePath,
// which is how missiles with otherwise equal parameters get different paths.
void sSkillsInitMissilePathCallback(HUNIT hMissile, void* pValue)
{
    SkillsInitMissilePath(hMissile, static_cast<int32_t>(reinterpret_cast<intptr_t>(pValue)));
}

// A volley of the missile toward the unit's target point, the first one
// aimed straight with bFirstAimed; every other one follows its own path.
int32_t sSkillsCreateMissileVolley(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nCount, int32_t nMissile,
                                   int32_t nSkill, int32_t nLevel, bool bFirstAimed)
{
    // The cap comes before the aimed missile is taken off, so that missile counts towards the
    // limit.
    nCount = SkillsClassCap(nCount, nSkill, "missiles");
    // The aimed missile is created before the target point is looked up, so it flies even when
    // that lookup fails. With a count of 3 it is followed by two more, with path indices 0 and 1;
    // with a count of 1 the volley ends here.
    if (bFirstAimed)
    {
        SkillsCreateMissile(ptGame, nMissile, hUnit, nSkill, nLevel, 0, 0, 0, 0, 0);
        if (nCount < 2)
        {
            return 1;
        }
        --nCount;
    }
    SMISSILEPARAM tParam{};
    tParam.dwFlags = MISSILEPARAM_STARTPOS | MISSILEPARAM_TARGETPOS;
    tParam.hOwner = hUnit;
    tParam.nX = UnitGetPosX(hUnit);
    tParam.nY = UnitGetPosY(hUnit);
    // Without a target point the path missiles are skipped, yet the result is still 1.
    if (!SkillsGetTargetCoords(ptGame, hUnit, &tParam.nTargetX, &tParam.nTargetY))
    {
        return 1;
    }
    tParam.nMissile = nMissile;
    tParam.nSkill = nSkill;
    tParam.nSkillLevel = nLevel;
    tParam.pfnInit = sSkillsInitMissilePathCallback;
    for (int32_t i = 0; i < nCount; ++i)
    {
        // Only the index changes between missiles; owner, start and target stay as set above the
        // loop.
        tParam.pInitArg = sArg(i);
        MissileCreate(ptGame, &tParam);
    }
    return 1;
}

// Every corpse the chain finds is blown up by the caster's corpse explosion.
int32_t sSkillsChainExplosionCallback(SGAMEDATA* ptGame, HUNIT hFound, HUNIT hCaster, int32_t nLevel, int32_t)
{
    if (hFound == nullptr || hCaster == nullptr)
    {
        return 0;
    }
    // The call below passes no corpse, so the caster's target unit is what names it. The caster is
    // left with the last corpse found as its target.
    UnitSetTargetUnit(hCaster, hFound);
    return sSrvDoFunc055(ptGame, hCaster, SKILL_CORPSE_CHAIN, nLevel);
}

// The area callback's arguments come as (game, owner, unit found, level,
// param): the owner is the caster.
int32_t sSkillsChainAreaCallback(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hUnit, int32_t nLevel, int32_t nParam)
{
    // The found unit and the caster trade places here. Both are HUNIT, so the compiler would not
    // notice if the two were passed in the wrong order.
    return sSkillsChainExplosionCallback(ptGame, hUnit, hOwner, nLevel, nParam);
}

// The volley handlers DO117 and DO118.
int32_t sVolley(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel, bool bFirstAimed)
{
    const SSKILLSTATS* ptRow = sActorRow(hUnit, nSkill);
    if (ptRow == nullptr)
    {
        return 0;
    }
    const int32_t nMissile = SkillsGetProgressiveMissile(hUnit, nSkill);
    if (!SkillsIsMissileRow(nMissile))
    {
        return 0;
    }
    // The unit is marked before the count is known, so a count of 0 or less returns 0 with the
    // mark already made.
    SkillsMonstMarkDone(hUnit);
    const int32_t nCount = SkillsClassEval(hUnit, ptRow->nCalc[0], nSkill, nLevel);
    if (nCount <= 0)
    {
        return 0;
    }
    return sSkillsCreateMissileVolley(ptGame, hUnit, nCount, nMissile, nSkill, nLevel, bFirstAimed);
}

// The parameter and counter of a missile aimed from the unit at the point:
// the rise and the run of the aim.
void sSetAim(HUNIT hMissile, HUNIT hUnit, int32_t nX, int32_t nY)
{
    // The rise is the unit's y minus the point's y, while the run is the point's x minus the
    // unit's x. From a unit at (10, 20) to a point at (13, 16) the parameter becomes 4 and the
    // counter 3.
    MissileSetParam(hMissile, SkillsMonstSaturate(static_cast<int64_t>(UnitGetPosY(hUnit)) - nY));
    MissileSetCounter(hMissile, SkillsMonstSaturate(static_cast<int64_t>(nX) - UnitGetPosX(hUnit)));
}

} // namespace

// ---------------------------------------------------------------------------
// Do handlers
// ---------------------------------------------------------------------------

int32_t sSrvDoFunc117(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    // With a count of 5 this gives one straight missile and four with path indices 0 to 3.
    return sVolley(ptGame, hUnit, nSkill, nLevel, true);
}

// The same volley without the straight missile: a count of 5 gives path indices 0 to 4, and
// nothing is created when the target point is lacking.
int32_t sSrvDoFunc118(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    return sVolley(ptGame, hUnit, nSkill, nLevel, false);
}

// A pet summoned at the unit's target.
int32_t sSrvDoFunc119(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = sActorRow(hUnit, nSkill);
    if (ptRow == nullptr)
    {
        return 0;
    }
    int32_t nMode = 0;
    // Besides the class this call fills in nMode, which is passed on to the summon request; a
    // negative class means there is nothing to summon.
    const int32_t nClass = SkillsGetSummonClass(hUnit, 0, nSkill, nLevel, &nMode, nullptr, nullptr);
    // The pet type is a signed byte (below 128) and must be a row.
    if (nClass < 0 || ptRow->nPetType < 0 || ptRow->nPetType >= sgtDataTables.nPetTypeStats)
    {
        return 0;
    }
    SkillsMonstMarkDone(hUnit);
    int32_t nX = 0;
    int32_t nY = 0;
    if (!SkillsGetTargetCoords(ptGame, hUnit, &nX, &nY))
    {
        return 0;
    }
    SSKILLSUMMONREQUEST tRequest{};
    tRequest.hOwner = hUnit;
    tRequest.nMonsterClass = nClass;
    tRequest.nMode = nMode;
    tRequest.nPetType = ptRow->nPetType;
    // The pet limit is a calc evaluated for this unit and level, not a fixed number in the row.
    tRequest.nPetMax = SkillsClassEval(hUnit, ptRow->nPetMax, nSkill, nLevel);
    const HUNIT hPet = SkillsSummonPet(ptGame, &tRequest);
    if (hPet == nullptr)
    {
        return 0;
    }
    // The pet joins the target list numbered in its owner's nTargetListNo.
    TargetsAddTarget(ptGame, hPet, 0, hUnit->nTargetListNo);
    // A calc result of 0 or below is raised to 1, so the pet never gets a level under 1 from it.
    SkillsSetPetLevel(ptGame, hUnit, hPet,
                      std::max(SkillsClassEval(hUnit, ptRow->nCalc[1], nSkill, nLevel), 1), nLevel);
    SkillsInitPet(ptGame, hUnit, hPet, nSkill, nLevel, 0);
    return 1;
}

// A missile of the progressive class at the target point; its parameter,
// a draw, goes to the clients with the skill.
int32_t sSrvDoFunc123(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = sActorRow(hUnit, nSkill);
    // A missing row becomes missile -1, so the one test below covers both failures. That test also
    // turns down row 0, which sSrvDoFunc125 leaves to SkillsIsMissileRow.
    const int32_t nMissile = ptRow != nullptr ? SkillsGetProgressiveMissile(hUnit, nSkill) : -1;
    int32_t nX = 0;
    int32_t nY = 0;
    if (nMissile <= 0 || !SkillsIsMissileRow(nMissile) || !SkillsGetTargetCoords(ptGame, hUnit, &nX, &nY) ||
        !SkillsIsMissilePlaceFree(ptGame, hUnit, nMissile))
    {
        return 0;
    }
    SkillsMonstMarkDone(hUnit);
    // The draw is taken before the missile is created, so the unit's seed moves on even when
    // creation fails. Moving this line would change the order of random draws.
    const uint32_t dwDraw = SeedNextRandom(&hUnit->tSeed);
    SMISSILEPARAM tParam{};
    // Only a start position is given: the target point is where the missile appears, not where it
    // is sent.
    tParam.dwFlags = MISSILEPARAM_STARTPOS;
    tParam.hOwner = hUnit;
    tParam.nMissile = nMissile;
    tParam.nX = nX;
    tParam.nY = nY;
    tParam.nSkill = nSkill;
    tParam.nSkillLevel = nLevel;
    const HUNIT hMissile = MissileCreate(ptGame, &tParam);
    if (hMissile == nullptr)
    {
        return 0;
    }
    // Keeping the low eight bits makes the value fit the message's uint8_t, so the missile and the
    // message carry the same number. A draw of 0x1234 gives 0x34, which is 52.
    const auto nParam = static_cast<int32_t>(dwDraw & 0xFF);
    MissileSetParam(hMissile, nParam);
    SUnitMsgQueueSkillMsg(hUnit, nullptr, static_cast<uint16_t>(nSkill), static_cast<uint16_t>(nLevel),
                          static_cast<uint32_t>(nX), static_cast<uint32_t>(nY), static_cast<uint8_t>(nParam));
    return 1;
}

// A missile of the progressive class toward the target point that knows
// the aim's rise and run.
int32_t sSrvDoFunc125(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = sActorRow(hUnit, nSkill);
    const int32_t nMissile = ptRow != nullptr ? SkillsGetProgressiveMissile(hUnit, nSkill) : -1;
    int32_t nX = 0;
    int32_t nY = 0;
    if (!SkillsIsMissileRow(nMissile) || !SkillsGetTargetCoords(ptGame, hUnit, &nX, &nY))
    {
        return 0;
    }
    SkillsMonstMarkDone(hUnit);
    SMISSILEPARAM tParam{};
    // With this flag the target fields hold a distance from the unit, not a map position. A unit
    // at (10, 20) aiming at (13, 16) stores 3 and -4.
    tParam.dwFlags = MISSILEPARAM_TARGETOFFSET;
    tParam.hOwner = hUnit;
    tParam.hSource = hUnit;
    tParam.nMissile = nMissile;
    tParam.nSkill = nSkill;
    tParam.nSkillLevel = nLevel;
    tParam.nTargetX = nX - UnitGetPosX(hUnit);
    tParam.nTargetY = nY - UnitGetPosY(hUnit);
    const HUNIT hMissile = MissileCreate(ptGame, &tParam);
    if (hMissile == nullptr)
    {
        return 0;
    }
    // The aim is worked out from the absolute point, so nX and nY are passed here and not the
    // offsets stored in tParam. It can only be set once the missile exists.
    sSetAim(hMissile, hUnit, nX, nY);
    return 1;
}

// One step of a channelled flame: a missile toward the target, the breath
// animation, and the next step while the channel lasts.
int32_t sSrvDoFunc126(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = sActorRow(hUnit, nSkill);
    // The used skill is fetched only when there is a row, so a non-null hSkill also proves ptRow
    // for the sOwnMissile test that follows.
    const HSKILL hSkill = ptRow != nullptr ? UnitGetUsedSkill(hUnit) : nullptr;
    if (hSkill == nullptr || !sOwnMissile(ptRow))
    {
        return 0;
    }
    const int32_t nMissile = ptRow->nSrvMissileA;
    // Each step aims the path anew at the target unit's present position, so the flame follows a
    // moving target. With no target unit the path keeps the point it already had.
    if (const HUNIT hTarget = SUnitGetPathTarget(ptGame, hUnit);
        hTarget != nullptr && hUnit->hPath != nullptr)
    {
        PathSetTargetPos(hUnit->hPath, UnitGetPosX(hTarget), UnitGetPosY(hTarget));
        UnitSetTargetUnit(hUnit, hTarget);
    }
    SMISSILEPARAM tParam{};
    tParam.dwFlags = MISSILEPARAM_STARTPOS | MISSILEPARAM_VELOCITY | MISSILEPARAM_TARGETPOS;
    tParam.hOwner = hUnit;
    tParam.nX = UnitGetPosX(hUnit);
    tParam.nY = UnitGetPosY(hUnit);
    tParam.nMissile = nMissile;
    tParam.nSkill = nSkill;
    tParam.nSkillLevel = nLevel;
    // The velocity is looked up for this level and passed explicitly, which is what
    // MISSILEPARAM_VELOCITY announces.
    tParam.nVelocity = DataTablesGetMissileVelocity(nMissile, nLevel);
    if (hUnit->hPath != nullptr)
    {
        tParam.nTargetX = PathGetTargetX(hUnit->hPath);
        tParam.nTargetY = PathGetTargetY(hUnit->hPath);
    }
    // A missile that could not be created only skips the range setup; the animation and the
    // scheduling below still run, so the channel goes on.
    if (const HUNIT hMissile = MissileCreate(ptGame, &tParam); hMissile != nullptr)
    {
        // The range stays within what a missile's frame counter holds.
        const int32_t nRange = static_cast<int32_t>(std::clamp<int64_t>(
            static_cast<int64_t>(SkillsClassEval(hUnit, ptRow->nCalc[1], nSkill, nLevel)) +
                DataTablesGetMissileStats(nMissile)->nParam[1],
            1, sgcMaxFlameRange));
        if (hMissile->hPath != nullptr)
        {
            PathSetDistMax(hMissile->hPath, nRange);
        }
        // The same range limits the path distance and sets both frame values. A calc of 20 plus a
        // missile parameter of 10 gives 30, a sum of 300 is cut to 255, and a sum of 0 is raised
        // to 1.
        MissileSetTotalFrames(hMissile, nRange);
        MissileSetCurrentFrame(hMissile, nRange);
    }
    sSkillsSetInfernoAnim(ptRow, hUnit);
    // Value A of the used skill holds the frame at which the channel stops. With 100 there, frame
    // 99 still books another step and frame 100 does not; losing STATE_CHANNELING ends it earlier.
    if (static_cast<int64_t>(ptGame->dwFrame) < SkillsGetValueA(hSkill) &&
        StatsGetState(hUnit, STATE_CHANNELING) != 0)
    {
        // The pending mode end is dropped so that it does not cut in before the next step, which
        // is booked three frames on: a step at frame 90 books frame 93.
        EventRemoveUnitEvents(ptGame, hUnit, UNIT_EVENT_MODE_END, 0);
        EventAddUnitEvent(ptGame, hUnit, UNIT_EVENT_FRAME_MARK, sFrameAfter(ptGame, sgcFlameRepeatDelay),
                          sgcActionCode, 0);
        return 1;
    }
    // Clearing the frame marks keeps a step booked earlier from starting the flame again after its
    // end.
    EventRemoveUnitEvents(ptGame, hUnit, UNIT_EVENT_FRAME_MARK, 0);
    if (UnitGetType(hUnit) == UNIT_PLAYER)
    {
        // A player has no think to wake: his channel and its mode end here.
        StatsSetState(hUnit, STATE_CHANNELING, 0);
        EventAddUnitEvent(ptGame, hUnit, UNIT_EVENT_MODE_END, sFrameAfter(ptGame, 1), 0, 0);
        return 1;
    }
    // Units other than players get an AI event 13 frames on in place of the mode end.
    EventAddUnitEvent(ptGame, hUnit, UNIT_EVENT_AI, sFrameAfter(ptGame, sgcFlameThinkDelay), 0, 0);
    return 1;
}

// A burst of the skill's missile from the target point along the four
// axes in turn.
int32_t sSrvDoFunc130(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = sActorRow(hUnit, nSkill);
    if (ptRow == nullptr || !sOwnMissile(ptRow))
    {
        return 0;
    }
    SkillsMonstMarkDone(hUnit);
    const int32_t nCount =
        SkillsClassCap(SkillsClassEval(hUnit, ptRow->nCalc[0], nSkill, nLevel), nSkill, "missiles");
    // A count of 0 or less fails with 0, whereas a missing target point below returns 1 without
    // creating anything.
    if (nCount <= 0)
    {
        return 0;
    }
    SMISSILEPARAM tParam{};
    if (!SkillsGetTargetCoords(ptGame, hUnit, &tParam.nX, &tParam.nY))
    {
        return 1;
    }
    // The missiles start at the target point, and the target fields hold a one-step offset that
    // gives the direction.
    tParam.dwFlags = MISSILEPARAM_STARTPOS | MISSILEPARAM_TARGETOFFSET;
    tParam.hOwner = hUnit;
    tParam.nMissile = ptRow->nSrvMissileA;
    tParam.nSkill = nSkill;
    tParam.nSkillLevel = nLevel;
    tParam.pfnInit = sSkillsInitMissilePathCallback;
    for (int32_t i = 0; i < nCount; ++i)
    {
        // The mask walks the table in a circle: index 5 becomes 1, which is (0, -1). Six missiles
        // therefore put two on each y direction and one on each x direction.
        const auto& tOffset = sgcCrossOffsets[static_cast<size_t>(i & 3)];
        tParam.nTargetX = tOffset[0];
        tParam.nTargetY = tOffset[1];
        // The full index is passed, not the masked one, so missiles sharing a direction still
        // differ in their init argument.
        tParam.pInitArg = sArg(i);
        MissileCreate(ptGame, &tParam);
    }
    return 1;
}

// The skill's missile, one class further per step of the monster's class
// chain.
int32_t sSrvDoFunc132(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = sActorRow(hUnit, nSkill);
    if (ptRow == nullptr || !sOwnMissile(ptRow))
    {
        return 0;
    }
    SkillsMonstMarkDone(hUnit);
    // The position stays 0 for units that are not monsters, so they fire the row's own missile.
    int32_t nSize = 0;
    int32_t nPosition = 0;
    if (UnitGetType(hUnit) == UNIT_MONSTER)
    {
        DataTablesGetMonStatsChainPos(UnitGetClass(hUnit), &nSize, &nPosition);
    }
    // The sum must stay a missile row.
    const int64_t nMissile = static_cast<int64_t>(ptRow->nSrvMissileA) + std::max(nPosition, 0);
    // Only the upper end needs a test, since sOwnMissile has proved the base above 0 and the added
    // position is never negative. Base row 40 at position 2 gives row 42.
    if (nMissile >= sgtDataTables.nMissileStats)
    {
        return 0;
    }
    SkillsCreateMissile(ptGame, static_cast<int32_t>(nMissile), hUnit, nSkill, nLevel, 0, 0, 0, 0, 0);
    return 1;
}

// A blast of the skill's damage on every foe around the unit.
int32_t sSrvDoFunc134(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = sActorRow(hUnit, nSkill);
    if (ptRow == nullptr || !sOwnMissile(ptRow))
    {
        return 0;
    }
    SkillsMonstMarkDone(hUnit);
    SDAMAGE tDamage{};
    // The landed bit is set whatever the row says, so row flags of 0x8 become 0x9. The cast keeps
    // the low 16 bits only.
    tDamage.wResultFlags = static_cast<uint16_t>(sgcHitLanded | static_cast<uint32_t>(ptRow->nResultFlags));
    tDamage.dwAttackFlags |= static_cast<uint32_t>(ptRow->dwHitFlags);
    tDamage.dwHitClass = static_cast<uint32_t>(ptRow->dwHitClass);
    // Both rolls add to the one record before the area call, so damage is rolled once per use and
    // not per foe.
    SkillsRollPhysicalDamage(hUnit, &tDamage, nSkill, nLevel);
    SkillsRollElementalDamage(hUnit, &tDamage, nSkill, nLevel);
    SkillsAreaDamage(ptGame, hUnit, 0, 0, SkillsClassEval(hUnit, ptRow->nAuraRangeCalc, nSkill, nLevel),
                     &tDamage, 0);
    return 1;
}

// A missile at the target whose flight lasts by the distance: half its
// length more up close, otherwise its length per 12 subtiles.
int32_t sSrvDoFunc136(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = sActorRow(hUnit, nSkill);
    int32_t nX = 0;
    int32_t nY = 0;
    if (ptRow == nullptr || !sOwnMissile(ptRow) || !SkillsGetTargetCoords(ptGame, hUnit, &nX, &nY))
    {
        return 0;
    }
    SkillsMonstMarkDone(hUnit);
    // The missile has to exist first, because its own total frames are the base length for the
    // flight time below.
    const HUNIT hMissile =
        SkillsCreateMissileAtTarget(ptGame, hUnit, nSkill, nLevel, ptRow->nSrvMissileA, 0, 0);
    if (hMissile == nullptr)
    {
        return 0;
    }
    // A rate of 0 or less leaves the animation rate the missile was created with.
    if (const int32_t nRate = SkillsClassEval(hUnit, ptRow->nCalc[0], nSkill, nLevel); nRate > 0)
    {
        UnitSetAnimRate(hMissile, nRate);
    }
    const int64_t nTotal = MissileGetTotalFrames(hMissile);
    // A distance of 0 is counted as 1, so aiming at the unit's own spot still adds a share of the
    // length.
    const int64_t nDistance = std::max(UnitGetDistanceToPoint(hUnit, nX, nY), 1);
    // For a missile of 48 frames, distance 6 gives 12 + 24 = 36 frames and distance 24 gives 96.
    // Multiplying before dividing keeps the fraction from being lost early, and 64 bits hold the
    // product.
    const int64_t nFrames = nDistance < 10 ? nTotal * nDistance / 24 + nTotal / 2 : nTotal * nDistance / 12;
    MissileSetTotalFrames(hMissile, SkillsMonstSaturate(nFrames));
    // The current frame is set along with the total; changing just one would leave the counter at
    // odds with the new length.
    MissileSetCurrentFrame(hMissile, SkillsMonstSaturate(nFrames));
    return 1;
}

// A soft corpse eaten: it is used up and the unit takes the skill's state.
int32_t sSrvDoFunc137(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = sActorRow(hUnit, nSkill);
    if (ptRow == nullptr || !SkillsIsStateRow(ptRow->nAuraState))
    {
        return 0;
    }
    SkillsMonstMarkDone(hUnit);
    // The corpse is checked after the mark, so a missing or unsuitable one returns 0 with the unit
    // marked and no state given.
    const HUNIT hCorpse = SUnitGetPathTarget(ptGame, hUnit);
    if (hCorpse == nullptr || !SkillsIsSoftCorpse(hCorpse))
    {
        return 0;
    }
    // The corpse is marked as exploded before the unit gains anything.
    StatsSetState(hCorpse, STATE_EXPLODED, 1);
    StatsSetStateChanged(hCorpse, STATE_EXPLODED, 1);
    // The unit is passed twice, as both the giver and the receiver of the state.
    SkillsSetTimedAuraState(ptGame, hUnit, hUnit, ptRow->nAuraState, nSkill, nLevel);
    return 1;
}

// A wall of missiles across the aim, centred on the target point.
int32_t sSrvDoFunc138(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = sActorRow(hUnit, nSkill);
    if (ptRow == nullptr || !sOwnMissile(ptRow))
    {
        return 0;
    }
    int32_t nX = 0;
    int32_t nY = 0;
    if (!SkillsGetTargetCoords(ptGame, hUnit, &nX, &nY))
    {
        return 1;
    }
    int32_t nDX = nX - UnitGetPosX(hUnit);
    int32_t nDY = nY - UnitGetPosY(hUnit);
    // From here on the pair is no longer the aim but the step between neighbouring missiles,
    // turned to run across it.
    SkillsExtendVector(&nDX, &nDY);
    SkillsPerpendicularVector(&nDX, &nDY);
    const int32_t nCount =
        SkillsClassCap(SkillsClassEval(hUnit, ptRow->nCalc[0], nSkill, nLevel), nSkill, "missiles");
    // The wall starts half of count times step before the point. With x 100, count 5 and step 2 it
    // starts at 95 and places 95, 97, 99, 101 and 103. Multiplying first avoids rounding each step
    // by itself.
    const int64_t nFirstX = nX + static_cast<int64_t>(nCount) * nDX / -2;
    const int64_t nFirstY = nY + static_cast<int64_t>(nCount) * nDY / -2;
    SMISSILEPARAM tParam{};
    tParam.dwFlags = MISSILEPARAM_TARGETPOS;
    tParam.hOwner = hUnit;
    tParam.hSource = hUnit;
    tParam.nMissile = ptRow->nSrvMissileA;
    tParam.nSkill = nSkill;
    tParam.nSkillLevel = nLevel;
    // A count of 0 or less creates no missile, but the animation change below still applies and
    // the result is 1.
    for (int32_t i = 0; i < nCount; ++i)
    {
        tParam.nTargetX = SkillsMonstSaturate(nFirstX + static_cast<int64_t>(i) * nDX);
        tParam.nTargetY = SkillsMonstSaturate(nFirstY + static_cast<int64_t>(i) * nDY);
        MissileCreate(ptGame, &tParam);
    }
    // Only a channelling unit has its animation changed, and this happens after the wall has been
    // created.
    if (StatsGetState(hUnit, STATE_CHANNELING) != 0)
    {
        UnitSetAnimFrameBase(hUnit, sgcWallFrameBase);
        hUnit->nAnimLength = sgcWallFrames;
    }
    return 1;
}

// The skill's missile toward the target point; it knows the aim's rise and
// run.
int32_t sSrvDoFunc139(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = sActorRow(hUnit, nSkill);
    if (ptRow == nullptr || !sOwnMissile(ptRow))
    {
        return 0;
    }
    // The mark comes before the target lookup here, the reverse of sSrvDoFunc125, so a missing
    // target point returns 0 with the unit marked.
    SkillsMonstMarkDone(hUnit);
    int32_t nX = 0;
    int32_t nY = 0;
    if (!SkillsGetTargetCoords(ptGame, hUnit, &nX, &nY))
    {
        return 0;
    }
    // SkillsCreateMissile is not given the point; nX and nY serve only for the aim stored on the
    // missile afterwards.
    const HUNIT hMissile =
        SkillsCreateMissile(ptGame, ptRow->nSrvMissileA, hUnit, nSkill, nLevel, 0, 0, 0, 0, 0);
    if (hMissile == nullptr)
    {
        return 0;
    }
    sSetAim(hMissile, hUnit, nX, nY);
    return 1;
}

// Every corpse around the unit is blown up in turn.
int32_t sSrvDoFunc141(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = sActorRow(hUnit, nSkill);
    if (ptRow == nullptr)
    {
        return 0;
    }
    SSKILLAREAEFFECT tEffect{};
    tEffect.filter = sgcChainFilter;
    tEffect.hOwner = hUnit;
    // The effect carries SKILL_CORPSE_CHAIN and not nSkill, the same id the callback gives to
    // sSrvDoFunc055. The row of nSkill supplies just the radius.
    tEffect.nSkill = SKILL_CORPSE_CHAIN;
    tEffect.nX = UnitGetPosX(hUnit);
    tEffect.nY = UnitGetPosY(hUnit);
    // The radius grows linearly from level 1: with parameters 5 and 2, level 3 gives 5 + 2 * 2 =
    // 9. A level below 1 gives 0 instead of a radius shrunk by a negative step.
    tEffect.nRadius = nLevel >= 1 ? SkillsMonstSaturate(static_cast<int64_t>(ptRow->nParam[4]) +
                                                        static_cast<int64_t>(ptRow->nParam[5]) * (nLevel - 1))
                                  : 0;
    tEffect.nSkillLevel = nLevel;
    tEffect.pfnAreaAffect = sSkillsChainAreaCallback;
    // The outcome of the area call is not looked at, so the handler returns 1 even when no corpse
    // was found.
    SkillsAreaEffect(ptGame, &tEffect);
    return 1;
}
