// The twin boss of the AI charts (row 51): the end boss's target choice with
// a wider home and a larger set of actions, among them a skill aimed at the
// portal a player opened near the boss's home.
#include <array>
#include <cstdint>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiThinkInternal.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/SUnit.h"

namespace
{

// The caller passes the walk call itself as the argument, so nStarted already holds its result
// here, and a walk that did not start turns into a wait of 10.
void sMoveOrWait(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nStarted)
{
    AIOrWait(ptGame, hUnit, nStarted, 10);
}

void sModeAt(SGAMEDATA* ptGame, HUNIT hUnit, int32_t eMode, HUNIT hTarget)
{
    AIOrWait(ptGame, hUnit, AIDoModeAtUnit(ptGame, hUnit, eMode, hTarget), 10);
}

// This one range bounds the target scoring, the reach of the portal around home and the bFar flag,
// so changing it shifts target choice and action weights together.
constexpr int32_t sgcTwinHomeRange = 85;
constexpr int32_t sgcTwinFarRange = 105;
// Actions are numbered 0 to 16 and the number indexes both the weight tables and the skill slots,
// so a new action needs this count and those tables changed together.
constexpr int32_t sgcTwinActions = 17;
constexpr uint32_t sgcTwinBlockedBit = 0x40;

using TWINWEIGHTS = std::array<int32_t, sgcTwinActions>;

// The player's own portal when it stands on the boss's level within reach
// of the home point.
HUNIT sTwinPortal(SGAMEDATA* ptGame, HUNIT hTarget, const SAICOMMAND* ptHome)
{
    // The type test comes before the portal id is read from the target, and the home test before
    // its arguments are used for the distance below.
    if (hTarget == nullptr || UnitGetType(hTarget) != UNIT_PLAYER || ptHome == nullptr)
    {
        return nullptr;
    }
    HUNIT hPortal = SUnitFindUnit(ptGame, UNIT_OBJECT, PlayerGetPortalId(hTarget));
    HROOM hRoom = hPortal != nullptr ? UnitGetRoom(hPortal) : nullptr;
    if (hRoom == nullptr || DungeonGetRoomLevelId(hRoom) != LEVEL_SHROUDED_HALL ||
        AIGetDistanceToPoint(hPortal, ptHome->anArgs[0], ptHome->anArgs[1]) > sgcTwinHomeRange)
    {
        return nullptr;
    }
    return hPortal;
}

// Without a home the answer is 0, so bVeryFar stays off and action 14 gets no weight; sTwinGoHome
// relies on that, as it reads ptHome untested.
BOOL sTwinFar(HUNIT hTarget, const SAICOMMAND* ptHome, int32_t nRange)
{
    return ptHome != nullptr &&
           AIGetEdgeDistanceToPoint(hTarget, ptHome->anArgs[0], ptHome->anArgs[1]) > nRange;
}

// hAt supplies both the target and the position, so it must not be null; the callers test for that
// first.
BOOL sTwinMaySkill(SGAMEDATA* ptGame, HUNIT hBoss, HUNIT hAt)
{
    const SMONSTERSKILLUSE tUse{SKILL_CALL_KIN, hAt, UnitGetPosX(hAt), UnitGetPosY(hAt)};
    return MonsterCheckSkillUse(ptGame, hBoss, &tUse);
}

// The flags from bPortal down are filled in only when a target was found; without one they keep
// the zeros of the initialiser.
struct STWINSITUATION
{
    HUNIT hTarget;
    int32_t nScore;
    int32_t nCount;
    BOOL bPortal;
    BOOL bEscape;
    BOOL bFar;
    BOOL bVeryFar;
    BOOL bAlone;
};

// Writes the whole table first, indexed by action number, then adjusts single entries. With equal
// resists, a healthy unchilled target in sight and no portal, the weights sum to 229, of which
// action 3 holds 70.
void sTwinInRange(HUNIT hBoss, const STWINSITUATION& tAt, TWINWEIGHTS& an)
{
    HUNIT hTarget = tAt.hTarget;
    an = {0, 0, 40, 70, 0, 40, 24, 40, 15, 0, 0, 0, 0, 0, 0, 0, 0};
    const int32_t nFire = StatsGetUnitStat(hTarget, STAT_FIRE_RESIST, 0);
    const int32_t nLightning = StatsGetUnitStat(hTarget, STAT_LIGHTNING_RESIST, 0);
    if (AIGetLifePercent(hTarget) < 20)
    {
        an[2] = 50;
    }
    if (StatsGetState(hTarget, STATE_CHILLED) != 0)
    {
        an[7] = an[8] = 0;
    }
    // Action 6 leans on the weaker resist: its 24 becomes 14 when fire resist is the higher one
    // and 34 when lightning is.
    an[6] += nFire > nLightning ? -10 : nFire < nLightning ? 10 : 0;
    // This has to follow the resist adjustment, which would otherwise add its 10 back onto a
    // cleared entry 6.
    if (!AIHasLineOfSight(hBoss, hTarget))
    {
        an[5] = an[6] = 0;
    }
    if (tAt.bPortal)
    {
        an[15] = 10;
    }
}

// The adjustments add up, and the base values leave room for them: entry 6 falls at worst from 25
// to 5, and entry 8 from 15 through 10 to 0, so no weight turns negative. Lowering a base value
// can break that.
void sTwinInSight(HUNIT hBoss, const STWINSITUATION& tAt, TWINWEIGHTS& an)
{
    HUNIT hTarget = tAt.hTarget;
    an = {0, 0, 0, 0, 0, 25, 25, 0, 15, 20, 10, 0, 20, 0, 0, 0, 0};
    const int32_t nFire = StatsGetUnitStat(hTarget, STAT_FIRE_RESIST, 0);
    const int32_t nLightning = StatsGetUnitStat(hTarget, STAT_LIGHTNING_RESIST, 0);
    if (AIGetDistance(hBoss, hTarget) > 25)
    {
        an[10] = 20;
        an[5] = 0;
        an[8] -= 5;
    }
    if (nLightning < nFire)
    {
        an[6] -= 10;
        an[8] -= 10;
    }
    if (nFire < nLightning)
    {
        an[6] += 10;
        an[8] += 10;
    }
    // Fewer than two counted targets cost action 6 ten points, two or three leave it alone, and
    // four or more add five.
    an[6] += tAt.nCount < 2 ? -10 : tAt.nCount > 3 ? 5 : 0;
    if (tAt.nScore > 60)
    {
        an[9] += 10;
    }
    // Clearing entry 9 after the score bonus cancels that bonus too; the far case below may still
    // raise it again to 10.
    if (tAt.bAlone)
    {
        an[9] = 0;
    }
    if (tAt.bFar)
    {
        an[1] = 0;
        an[12] = 10;
        an[10] = 0;
        an[13] = 15;
        an[9] = an[9] == 0 ? 10 : an[9];
    }
    else if (tAt.bEscape)
    {
        an[10] = 30;
        an[13] = 15;
        an[6] += 10;
    }
    // Very far implies far, as both use the same distance, so this builds on the far values. For
    // equal resists, two targets, a distance of 25 or less, a score of 60 or less and no portal,
    // the table sums to 170, of which action 14 holds 60.
    if (tAt.bVeryFar)
    {
        an[9] = 20;
        an[14] = 60;
    }
    if (tAt.bPortal)
    {
        an[15] = 15;
    }
}

void sTwinOutOfSight(const STWINSITUATION& tAt, TWINWEIGHTS& an)
{
    an = {0, 0, 0, 0, 5, 0, 25, 0, 25, 40, 0, 0, 25, 0, 0, 0, 0};
    const BOOL bFew = tAt.nCount < 2;
    if (bFew)
    {
        an[6] = 0;
        an[1] = 25;
        an[8] -= 5;
        an[9] = 0;
    }
    if (tAt.bFar)
    {
        an[13] = 25;
        an[1] = 0;
        an[12] = 15;
        // Only the bFew branch zeroes entry 9, so a lone target far from home gets 15 here, while
        // a group keeps 40.
        if (an[9] == 0)
        {
            an[9] = 20 - (bFew ? 5 : 0);
        }
    }
    else if (tAt.bEscape)
    {
        an[13] = 15;
    }
    if (tAt.bVeryFar)
    {
        an[14] = 60;
    }
    if (tAt.bPortal)
    {
        an[15] = 20;
    }
}

// A held action in nParam1 wins over everything, even a missing target. Otherwise the situation
// picks one of three weight tables, entries that cannot be used are cleared, and a weighted draw
// decides.
int32_t sTwinChooseAction(SGAMEDATA* ptGame, HUNIT hBoss, SAIPARMS* ptParms, const STWINSITUATION& tAt,
                          HUNIT hPortal)
{
    if (ptParms->ptAi->nParam1 != 0)
    {
        return ptParms->ptAi->nParam1;
    }
    if (tAt.hTarget == nullptr)
    {
        HROOM hRoom = UnitGetRoom(hBoss);
        // Without a target, a boss standing on a blocked spot picks the wander action 16 to get
        // off it; elsewhere it idles through 11, with action 4 at one draw in 1000.
        if (hRoom != nullptr && CollisionIsBlockedWithPattern(hRoom, UnitGetPosX(hBoss), UnitGetPosY(hBoss),
                                                              2, sgcTwinBlockedBit) != 0)
        {
            return 16;
        }
        return AIDraw(hBoss, 1000) == 0 ? 4 : 11;
    }
    TWINWEIGHTS an{};
    // Attack range is tested before sight, so a close target behind an obstacle still uses the
    // melee table, which clears entries 5 and 6 itself.
    if (UnitIsInAttackRange(hBoss, tAt.hTarget, 0))
    {
        sTwinInRange(hBoss, tAt, an);
    }
    else if (AIHasLineOfSight(hBoss, tAt.hTarget))
    {
        sTwinInSight(hBoss, tAt, an);
    }
    else
    {
        sTwinOutOfSight(tAt, an);
    }
    if (sTwinMaySkill(ptGame, hBoss, tAt.hTarget))
    {
        an[9] = 0;
    }
    // The null test must stay in front, because sTwinMaySkill reads the portal's position.
    if (an[15] != 0 && (hPortal == nullptr || !sTwinMaySkill(ptGame, hBoss, hPortal)))
    {
        an[15] = 0;
    }
    return AIWeightedChoiceOr(hBoss, an.data(), sgcTwinActions, 11);
}

// The boss keeps its aura skill up before it does anything else.
BOOL sTwinKeepAura(SGAMEDATA* ptGame, HUNIT hBoss, const SAIPARMS* ptParms, HUNIT hTarget)
{
    const int32_t nSkill = AIGetClassSkill(ptParms, 8);
    const SSKILLSTATS* ptSkill = DataTablesGetSkillStats(nSkill);
    // An aura that is already running, or a slot without a usable aura skill, returns 0 so that
    // the chosen action goes ahead.
    if (ptSkill == nullptr || ptSkill->nAuraState <= 0 || StatsGetState(hBoss, ptSkill->nAuraState) != 0)
    {
        return 0;
    }
    return AIUseClassSkill(ptGame, hBoss, ptParms, 8, hTarget);
}

void sTwinSkill(SGAMEDATA* ptGame, HUNIT hBoss, const SAIPARMS* ptParms, int32_t nSlot, HUNIT hTarget)
{
    // A class without a skill in this slot idles briefly, so the drawn action still ends in a next
    // think.
    if (AIGetClassSkill(ptParms, nSlot) < 0)
    {
        AIIdle(ptGame, hBoss, 2);
        return;
    }
    AIUseClassSkill(ptGame, hBoss, ptParms, nSlot, hTarget);
}

void sTwinGoHome(SGAMEDATA* ptGame, HUNIT hBoss, const SAICOMMAND* ptHome)
{
    AISetPathParams(hBoss, 0, 50, 100);
    const int32_t nX = ptHome->anArgs[0];
    const int32_t nY = ptHome->anArgs[1];
    if (AIWalkToPointDrop(ptGame, hBoss, nX, nY) != 0)
    {
        return;
    }
    // When the whole way home cannot be walked, the boss tries the midpoint: from (100, 200) with
    // home at (160, 240) that is (130, 220).
    const int32_t nHalfX = (UnitGetPosX(hBoss) + nX) / 2;
    const int32_t nHalfY = (UnitGetPosY(hBoss) + nY) / 2;
    AIOrWait(ptGame, hBoss, AIWalkToPointDrop(ptGame, hBoss, nHalfX, nHalfY), 10);
}

// The portal skill: aimed at the portal object, at its position.
void sTwinAtPortal(SGAMEDATA* ptGame, HUNIT hBoss, const SAIPARMS* ptParms, HUNIT hTarget, HUNIT hPortal)
{
    // Action 15 is exempt from the target check in sTwinDoAction, so a null target can arrive
    // here.
    if (hTarget == nullptr || UnitGetType(hTarget) != UNIT_PLAYER)
    {
        AIIdle(ptGame, hBoss, 3);
        return;
    }
    const int32_t nSkill = AIGetClassSkill(ptParms, 7);
    if (hPortal == nullptr || nSkill < 0)
    {
        AIIdle(ptGame, hBoss, 2);
        return;
    }
    AIDoSkill(ptGame, hBoss, ptParms->ptMonsterStats->nSkillMode[6], nSkill, hPortal, UnitGetPosX(hPortal),
              UnitGetPosY(hPortal));
}

void sTwinDoAction(SGAMEDATA* ptGame, HUNIT hBoss, SAIPARMS* ptParms, int32_t nAction, HUNIT hTarget,
                   const SAICOMMAND* ptHome, HUNIT hPortal)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    // The actions that need a target idle without one.
    const BOOL bNeedsTarget =
        nAction != 4 && nAction != 11 && nAction != 14 && nAction != 15 && nAction != 16;
    // Dropping the hold matters when the target vanishes during action 5: sTwinChooseAction would
    // otherwise return 5 again on the next think.
    if (bNeedsTarget && hTarget == nullptr)
    {
        ptAi->nParam1 = 0;
        AIIdle(ptGame, hBoss, 2);
        return;
    }
    // Maps action number to class skill slot, for example 6 to slot 3 and 9 to slot 7. The zeros
    // belong to actions that do not look up a slot here.
    static constexpr std::array<int32_t, sgcTwinActions> sgcnSkillSlots = {0, 0, 0, 0, 0, 1, 3, 2, 4,
                                                                           7, 5, 0, 0, 6, 0, 0, 0};
    if (nAction != 5)
    {
        ptAi->nParam1 = 0;
    }
    switch (nAction)
    {
    case 1:
        AISetPathParams(hBoss, 0, 20, 0);
        sMoveOrWait(ptGame, hBoss, AIWalkToPoint(ptGame, hBoss, UnitGetPosX(hTarget), UnitGetPosY(hTarget)));
        return;
    case 2:
        sModeAt(ptGame, hBoss, MONMODE_ATTACK1, hTarget);
        return;
    case 3:
        sModeAt(ptGame, hBoss, MONMODE_ATTACK2, hTarget);
        return;
    case 4:
        AIOrWait(ptGame, hBoss,
                 AIDoModeAtPoint(ptGame, hBoss, MONMODE_SKILL4, UnitGetPosX(hBoss), UnitGetPosY(hBoss)), 10);
        return;
    case 5:
        // Action 5 spans thinks. The first run stores the hold and starts the skill; the held
        // action then comes back here and, once the channeling state is on, clears state and hold.
        // If the state is still off, the skill is tried again.
        if (StatsGetState(hBoss, STATE_CHANNELING) != 0)
        {
            StatsSetState(hBoss, STATE_CHANNELING, 0);
            ptAi->nParam1 = 0;
            AIIdle(ptGame, hBoss, 2);
            return;
        }
        ptAi->nParam1 = 5;
        sTwinSkill(ptGame, hBoss, ptParms, 1, hTarget);
        return;
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 13:
        sTwinSkill(ptGame, hBoss, ptParms, sgcnSkillSlots[nAction], hTarget);
        return;
    case 12:
        sMoveOrWait(ptGame, hBoss, AICircleTarget(ptGame, hBoss, hTarget, 4, 0));
        return;
    case 14:
        sTwinGoHome(ptGame, hBoss, ptHome);
        return;
    case 15:
        sTwinAtPortal(ptGame, hBoss, ptParms, hTarget, hPortal);
        return;
    case 16:
        AISetPathParams(hBoss, 0, 20, 0);
        sMoveOrWait(ptGame, hBoss, AIWander(ptGame, hBoss, 5));
        return;
    default:
        // The idle shrinks with difficulty: 12 at 0, 8 at 1 and 4 from 2 upwards.
        AIIdle(ptGame, hBoss, ptGame->bDifficulty == 1 ? 8 : ptGame->bDifficulty >= 2 ? 4 : 12);
        return;
    }
}

} // namespace

// Fixes the range so that the function has the shape of the scoring callback handed to
// AIBossChooseTargetBy.
int32_t AIBossTwinScoreTarget(HUNIT hBoss, HUNIT hTarget, const SAICOMMAND* ptHome)
{
    return AIBossScoreTargetWithin(hBoss, hTarget, ptHome, sgcTwinHomeRange);
}

HUNIT AIBossTwinChooseTarget(SGAMEDATA* ptGame, HUNIT hBoss, int32_t* pnScore, int32_t* pnCount,
                             const SAICOMMAND* ptHome)
{
    return AIBossChooseTargetBy(ptGame, hBoss, pnScore, pnCount, ptHome, AIBossCullTarget,
                                AIBossTwinScoreTarget);
}

// One think runs in a fixed order: find home and target, describe the situation, choose an action,
// give the aura its chance, then carry the action out.
void AIBossTwinThink(SGAMEDATA* ptGame, HUNIT hBoss, SAIPARMS* ptParms)
{
    const SAICOMMAND* ptHome = AIBossGetHome(ptGame, hBoss);
    STWINSITUATION tAt{};
    tAt.hTarget = AIBossTwinChooseTarget(ptGame, hBoss, &tAt.nScore, &tAt.nCount, ptHome);
    HUNIT hPortal = nullptr;
    if (tAt.hTarget != nullptr)
    {
        hPortal = sTwinPortal(ptGame, tAt.hTarget, ptHome);
        tAt.bPortal = hPortal != nullptr;
        tAt.bEscape = AIBossTargetHasEscapeSkill(tAt.hTarget);
        tAt.bFar = sTwinFar(tAt.hTarget, ptHome, sgcTwinHomeRange);
        tAt.bVeryFar = sTwinFar(tAt.hTarget, ptHome, sgcTwinFarRange);
        SMONSTERSCALING tScaling{};
        MonsterGetPlayerScaling(ptGame, UnitGetRoom(hBoss), hBoss, &tScaling);
        // Both counts must be below two: a single target does not count as alone while the scaling
        // reports more players.
        tAt.bAlone = tAt.nCount < 2 && tScaling.nPlayerCount < 2;
    }
    const int32_t nAction = sTwinChooseAction(ptGame, hBoss, ptParms, tAt, hPortal);
    // Action 5 skips the aura, since its second run has to reach sTwinDoAction to end the
    // channeling. This test is why the action is chosen before the aura is looked at.
    if (nAction != 5 && sTwinKeepAura(ptGame, hBoss, ptParms, tAt.hTarget))
    {
        ptParms->ptAi->nParam1 = 0;
        return;
    }
    sTwinDoAction(ptGame, hBoss, ptParms, nAction, tAt.hTarget, ptHome, hPortal);
}

void AIBossTwinLeave(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    AIBossLeave(ptGame, hUnit, ptParms);
}
