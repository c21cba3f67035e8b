// Monsters that act together. Ritual dancers fight until one of them gathers
// four or five kin around a player: each takes a numbered place and casts
// toward a fixed point on a beat of the game frame shared by all of them, and
// the four-member figure leaves the player with a long bonus. Mounts claim a
// free rider near them; the rider walks to its mount and mounts it with its
// skill, rides and fights with one of two riding skills, and gets off when
// the mount is lost or the target strays.
#include <algorithm>
#include <array>
#include <cstdint>

#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitFinds.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/Ai/AiThinkInternal.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitInactive.h"

namespace
{

// The shared rhythm: a cast on each beat, a figure starts on a bar.
constexpr int32_t sgcBeat = 67;
// Not a whole number of beats, as 5 beats make 335. Dancers woken on a bar therefore still wait
// for a beat: frame 337 is 2 past one, so the first cast comes at 402.
constexpr int32_t sgcBar = 337;
constexpr int32_t sgcRitualRange = 32;
constexpr uint32_t sgcRitualFilter = 0x583;
// A squared distance, compared inclusively: 31 away gives 961 and passes, 32 gives 1024 and does
// not.
constexpr int32_t sgcStartSquared = 1023;
constexpr int32_t sgcRitualRest = 1800;
constexpr int32_t sgcPlaceReached = 3;
// Holds for each stage of the four-member figure; sFigureFive has its own test for the same three
// casts.
constexpr int32_t sgcCastsPerStep = 3;
constexpr int32_t sgcBonusFrames = 1728000;
constexpr int32_t sgcBonusPerDifficulty = 50;
constexpr int32_t sgcEventExpireLists = 12;

// Figures share nParam1 with the ordinary states: 0 to 3 fight and approach, 4 gathers, 5 is this
// figure, 6 to 12 are the stages of the other. New states must stay clear of these numbers.
constexpr int32_t sgcFigureFive = 5;
constexpr int32_t sgcFirstStage = 6;
// Stages 6 to 12 are seven, the row count of both stage tables; change them together.
constexpr int32_t sgcLastStage = 12;

// An offset from the target's current position, so the figure moves along with the player.
struct SOFFSET
{
    int32_t nX;
    int32_t nY;
};

// The five-member figure: places and cast points of slots 1 to 5.
constexpr std::array<SOFFSET, 5> sgcFivePlaces = {{{-5, -5}, {3, -5}, {6, 3}, {3, 6}, {-5, 3}}};
// Each slot aims at the place of the slot two further on, wrapping round: slot 1 at the place of
// slot 3, slot 4 at that of slot 1. A changed place needs its cast point changed too.
constexpr std::array<SOFFSET, 5> sgcFiveCasts = {{{6, 3}, {3, 6}, {-5, 3}, {-5, -5}, {3, -5}}};

// The four-member figure: per stage 6 to 12, places and cast points of
// slots 1 to 4.
using STAGEROW = std::array<SOFFSET, 4>;
// The row is the stage minus 6 and the column the slot minus 1.
constexpr std::array<STAGEROW, 7> sgcStagePlaces = {{
    {{{-10, -3}, {1, -5}, {6, 0}, {4, 10}}},
    {{{-9, -2}, {-6, -11}, {-2, -5}, {6, 1}}},
    {{{0, 13}, {-12, 0}, {7, 5}, {-3, -11}}},
    {{{-15, -3}, {-6, -3}, {-4, -5}, {-6, -13}}},
    {{{-12, -2}, {-6, 2}, {-5, 5}, {1, 11}}},
    {{{-13, -6}, {-8, -11}, {-7, 0}, {1, 8}}},
    {{{-5, -8}, {-8, 1}, {1, -6}, {6, 9}}},
}};
// In the first row each slot aims at the next slot's place. Later rows also hold points where no
// member stands, such as (1, 8) for slot 1 in stage 7.
constexpr std::array<STAGEROW, 7> sgcStageCasts = {{
    {{{1, -5}, {6, 0}, {4, 10}, {-10, -3}}},
    {{{1, 8}, {-9, -2}, {-5, 4}, {1, 8}}},
    {{{-12, 0}, {7, 5}, {-3, -11}, {11, -2}}},
    {{{7, 9}, {-15, -3}, {-6, -13}, {9, 7}}},
    {{{-5, -7}, {-5, -7}, {9, 0}, {-12, -2}}},
    {{{-8, -11}, {-2, -6}, {-2, -6}, {-13, -6}}},
    {{{-8, 1}, {1, -6}, {6, 9}, {-6, -6}}},
}};

// How far a rider dismounts; the reach within which a mount claims a rider.
constexpr int32_t sgcRiderDismountDistance = 24;
// A squared distance like every limit given to sClaimRider: 400 reaches 20 away.
constexpr int32_t sgcClaimLimitRow113 = 400;
// Stands in the rider's nParam1 while no mount has claimed it; otherwise that field holds the id
// of the mount.
constexpr int32_t sgcNoClaim = -1;

int32_t sDifficulty(const SGAMEDATA* ptGame)
{
    // Caps the difficulty at the last column, so it can index nAiParam.
    return std::min<int32_t>(ptGame->bDifficulty, NUM_DIFFICULTIES - 1);
}

// Sums in 64 bits, since a difference of 50000 squared is already beyond 32, and caps the sum
// before narrowing. Far pairs come out as very distant instead of wrapping to a small number.
int32_t sSquaredDistance(HUNIT hA, HUNIT hB)
{
    const int64_t llDX = UnitGetPosX(hA) - UnitGetPosX(hB);
    const int64_t llDY = UnitGetPosY(hA) - UnitGetPosY(hB);
    return static_cast<int32_t>(std::min<int64_t>(llDX * llDX + llDY * llDY, AI_NO_DISTANCE));
}

// Takes the result of a mode or walk call; when that did not start, the unit thinks again after 10
// frames instead of stopping.
void sOrWait(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nStarted)
{
    AIOrWait(ptGame, hUnit, nStarted, 10);
}

void sModeAtTarget(SGAMEDATA* ptGame, HUNIT hUnit, int32_t eMode, HUNIT hTarget)
{
    sOrWait(ptGame, hUnit, AIDoModeAtUnit(ptGame, hUnit, eMode, hTarget));
}

void sWaitForBeat(SGAMEDATA* ptGame, HUNIT hUnit)
{
    // At frame 100 the remainder is 33, so the wait is 34 and ends at 134, twice 67. Exactly on a
    // beat it waits a full 67 and never 0.
    AIIdle(ptGame, hUnit, sgcBeat - AINow(ptGame) % sgcBeat);
}

void sWaitForBar(SGAMEDATA* ptGame, HUNIT hUnit)
{
    // The same sum for bars: frame 1000 leaves 326, so the wait of 11 ends at 1011, three bars.
    AIIdle(ptGame, hUnit, sgcBar - AINow(ptGame) % sgcBar);
}

// ---------------------------------------------------------------------------
// The ritual
// ---------------------------------------------------------------------------

struct SRITUALFIND
{
    SUNITFINDFILTER tFilter;
};

// Test given to the unit search; pData must be the SRITUALFIND set up in sGather. The filter
// narrows by flags and place, the second test keeps living dancers.
BOOL sRitualFindTest(HUNIT hUnit, void* pData)
{
    auto* ptFind = static_cast<SRITUALFIND*>(pData);
    return UnitFindsTestUnit(hUnit, &ptFind->tFilter) && AITestRitualMember(hUnit);
}

// The gathering: four or five kin around the starter take their slots.
void sGather(SGAMEDATA* ptGame, HUNIT hUnit, SAICONTROL* ptAi)
{
    HROOM hRoom = UnitGetRoom(hUnit);
    // Every failed gathering sets nParam1 to 2, which sends the next think back to
    // sFightOrApproach.
    if (hRoom == nullptr)
    {
        ptAi->nParam1 = 2;
        AIIdle(ptGame, hUnit, 8);
        return;
    }
    SRITUALFIND tData{};
    tData.tFilter.dwFlags = sgcRitualFilter;
    tData.tFilter.hSource = hUnit;
    tData.tFilter.nX = UnitGetPosX(hUnit);
    tData.tFilter.nY = UnitGetPosY(hUnit);
    tData.tFilter.nRadius = sgcRitualRange;
    SUNITFIND tFind{};
    // The search keeps a pointer to tData and tests units with it, so tData has to live until the
    // collecting is done.
    UnitFindsInit(ptGame->hMemPool, &tFind, hRoom, tData.tFilter.nX, tData.tFilter.nY, sgcRitualRange,
                  sRitualFindTest, &tData);
    UnitFindsCollect(&tFind);
    const int32_t nFound = tFind.nCount;
    // Three or six kin make no figure. The found units are freed on this way out as well as at the
    // end.
    if (nFound != 4 && nFound != 5)
    {
        UnitFindsFree(&tFind);
        ptAi->nParam1 = 2;
        AIIdle(ptGame, hUnit, 8);
        return;
    }
    // Five members go to state 5, four to stage 6, the first of seven.
    const int32_t nFigure = nFound == 5 ? sgcFigureFive : sgcFirstStage;
    for (int32_t i = 0; i < nFound; ++i)
    {
        HUNIT hMember = tFind.phUnitsArray[i];
        // Writes into the other dancers' AI records: the figure, no casts yet, and a slot from 1
        // by order of finding. nParam3 now means the slot; outside a figure it is the frame until
        // which the dancer rests.
        AISetParam(hMember, 1, nFigure);
        AISetParam(hMember, 2, 0);
        AISetParam(hMember, 3, i + 1);
        // All members wait for the same bar, so they start together whatever they were doing
        // before.
        sWaitForBar(ptGame, hMember);
    }
    // Gives the starter its wait apart from the loop, so it has one even if the search did not
    // return it.
    sWaitForBar(ptGame, hUnit);
    UnitFindsFree(&tFind);
}

// Walks to a place of the figure, or wanders a little.
void sMoveToPlace(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nX, int32_t nY)
{
    // A roll of 34 or more walks, a lower one wanders. Either way the next think measures the
    // distance to the place again.
    if (AIRoll(hUnit) > 33)
    {
        sOrWait(ptGame, hUnit, AIDoModeAtPointExact(ptGame, hUnit, nX, nY, MONMODE_WALK));
        return;
    }
    sOrWait(ptGame, hUnit, AIWander(ptGame, hUnit, 4));
}

// The bonus the four-member figure leaves on a player: one list per player,
// whose expiry each further stage renews, so rituals never pile lists up.
void sGiveRitualBonus(SGAMEDATA* ptGame, HUNIT hTarget)
{
    // Targets that are not players, and dead ones, get nothing.
    if (UnitGetType(hTarget) != UNIT_PLAYER || SUnitIsDead(hTarget))
    {
        return;
    }
    const int32_t nExpire = AINow(ptGame) + sgcBonusFrames;
    // Difficulty 0 gives 50, difficulty 1 gives 100.
    const int32_t nValue = sgcBonusPerDifficulty * (sDifficulty(ptGame) + 1);
    // Finds the list of an earlier stage or ritual, which is then renewed instead of joined by a
    // second one.
    SSTATLIST* ptList = AIFindRitualBonus(hTarget);
    if (ptList == nullptr)
    {
        ptList = StatsAllocList(ptGame->hMemPool, STATLIST_TIMED, nExpire, UnitGetType(hTarget),
                                UnitGetId(hTarget));
        if (ptList == nullptr)
        {
            return;
        }
        StatsSetListStatChecked(ptList, STAT_MAGIC_FIND_PERCENT, nValue, 0);
        StatsSetListExpireFrame(ptList, nExpire);
        StatsAttachList(hTarget, ptList, 1);
    }
    else
    {
        StatsSetListStatChecked(ptList, STAT_MAGIC_FIND_PERCENT, nValue, 0);
        StatsSetListExpireFrame(ptList, nExpire);
    }
    // Set for the same frame as the list's expiry; each renewal queues another event for its own,
    // later frame.
    EventAddUnitEvent(ptGame, hTarget, sgcEventExpireLists, nExpire, 0, 0);
}

// Each think takes one step: check the slot, reach the place, wait for the beat, cast. After three
// casts the dancer leaves the figure and rests.
void sFigureFive(SGAMEDATA* ptGame, HUNIT hUnit, SAICONTROL* ptAi, HUNIT hTarget)
{
    const int32_t nSlot = ptAi->nParam3;
    // The slot indexes the tables as nSlot - 1, so any other value ends the figure before they are
    // read.
    if (nSlot < 1 || nSlot > 5)
    {
        ptAi->nParam1 = 2;
        AIIdle(ptGame, hUnit, 8);
        return;
    }
    const int32_t nTX = UnitGetPosX(hTarget);
    const int32_t nTY = UnitGetPosY(hTarget);
    const SOFFSET& tPlace = sgcFivePlaces[nSlot - 1];
    // Measured again on every think, so a dancer whose player has moved on walks to the new place
    // before it casts again.
    if (AIGetPathDistanceToPoint(hUnit, nTX + tPlace.nX, nTY + tPlace.nY) > sgcPlaceReached)
    {
        sMoveToPlace(ptGame, hUnit, nTX + tPlace.nX, nTY + tPlace.nY);
        return;
    }
    // A cast needs a frame that divides evenly by the beat. This keeps dancers in time even when
    // they reached their places at different moments.
    if (AINow(ptGame) % sgcBeat != 0)
    {
        sWaitForBeat(ptGame, hUnit);
        return;
    }
    // nParam2 has counted the casts 0, 1 and 2, so the fourth beat ends the figure. nParam3 turns
    // from slot into the end of the rest, which blocks a new ritual in AIThinkRow25.
    if (ptAi->nParam2 > 2)
    {
        ptAi->nParam1 = 2;
        ptAi->nParam3 = AINow(ptGame) + sgcRitualRest;
        sWaitForBar(ptGame, hUnit);
        return;
    }
    const SOFFSET& tCast = sgcFiveCasts[nSlot - 1];
    sOrWait(ptGame, hUnit, AIDoModeAtPoint(ptGame, hUnit, MONMODE_CAST, nTX + tCast.nX, nTY + tCast.nY));
    // Counts the beat whether or not the cast started, so a failed cast does not make the figure
    // longer.
    ++ptAi->nParam2;
}

// Runs one dancer through stages 6 to 12 with three casts in each. AIThinkRow25 calls it for these
// stages alone, which keeps the table row within 0 to 6. Each member counts its own casts and
// stages.
void sFigureFour(SGAMEDATA* ptGame, HUNIT hUnit, SAICONTROL* ptAi, HUNIT hTarget)
{
    const int32_t nStage = ptAi->nParam1;
    const int32_t nSlot = ptAi->nParam3;
    if (nSlot < 1 || nSlot > 4)
    {
        ptAi->nParam1 = 2;
        AIIdle(ptGame, hUnit, 8);
        return;
    }
    const int32_t nTX = UnitGetPosX(hTarget);
    const int32_t nTY = UnitGetPosY(hTarget);
    const SOFFSET& tPlace = sgcStagePlaces[nStage - sgcFirstStage][nSlot - 1];
    if (AIGetPathDistanceToPoint(hUnit, nTX + tPlace.nX, nTY + tPlace.nY) > sgcPlaceReached)
    {
        sMoveToPlace(ptGame, hUnit, nTX + tPlace.nX, nTY + tPlace.nY);
        return;
    }
    if (AINow(ptGame) % sgcBeat != 0)
    {
        sWaitForBeat(ptGame, hUnit);
        return;
    }
    if (ptAi->nParam2 < sgcCastsPerStep)
    {
        const SOFFSET& tCast = sgcStageCasts[nStage - sgcFirstStage][nSlot - 1];
        sOrWait(ptGame, hUnit, AIDoModeAtPoint(ptGame, hUnit, MONMODE_CAST, nTX + tCast.nX, nTY + tCast.nY));
        ++ptAi->nParam2;
        return;
    }
    // Starts the count afresh for the next stage and keeps the slot in nParam3, so the same dancer
    // moves on to that slot's next place.
    ptAi->nParam2 = 0;
    ++ptAi->nParam1;
    // After stage 12 the counter stands at 13, past the tables, so the dancer returns to state 2
    // and rests.
    if (ptAi->nParam1 > sgcLastStage)
    {
        ptAi->nParam1 = 2;
        ptAi->nParam3 = AINow(ptGame) + sgcRitualRest;
    }
    sWaitForBar(ptGame, hUnit);
    // Each member does this at the end of each stage, so the bonus is renewed many times in a
    // ritual but stays one list.
    sGiveRitualBonus(ptGame, hTarget);
}

// Handles states 0, 2 and 3, the last two being promises from sApproach: 3 makes the attack
// certain in range, 2 makes the cast certain out of range. In other cases the aips decide by roll.
void sFightOrApproach(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    HUNIT hTarget = ptParms->hTarget;
    if (ptParms->bInRange)
    {
        if (ptAi->nParam1 == 3 || AIRoll(hUnit) < AIGetAip(ptGame, ptParms, 2))
        {
            // Uses the promise up, so the next attack depends on a roll again.
            ptAi->nParam1 = 0;
            sModeAtTarget(ptGame, hUnit, MONMODE_ATTACK1, hTarget);
            return;
        }
    }
    else if (ptAi->nParam1 == 2 || AIRoll(hUnit) < AIGetAip(ptGame, ptParms, 1))
    {
        ptAi->nParam1 = 0;
        sModeAtTarget(ptGame, hUnit, MONMODE_CAST, hTarget);
        return;
    }
    // State 1 sends the coming thinks to sApproach.
    ptAi->nParam1 = 1;
    if (AIRoll(hUnit) < AIGetAip(ptGame, ptParms, 3))
    {
        sOrWait(ptGame, hUnit, AIWalkToUnit(ptGame, hUnit, hTarget, 0));
    }
    else
    {
        sOrWait(ptGame, hUnit, AIWander(ptGame, hUnit, 4));
    }
    // Gives sApproach three moves, counting 3, 2, 1, before it may choose an attack again.
    ptAi->nParam2 = 3;
}

// Moves toward the target or wanders until the moves are used up, then plays its skill mode on the
// spot and leaves state 3 or 2 behind, so that the next think strikes or casts.
void sApproach(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    HUNIT hTarget = ptParms->hTarget;
    if (ptAi->nParam2 < 1)
    {
        if (ptParms->bInRange)
        {
            ptAi->nParam1 = 3;
            sOrWait(ptGame, hUnit,
                    AIDoModeAtPoint(ptGame, hUnit, MONMODE_SKILL1, UnitGetPosX(hUnit), UnitGetPosY(hUnit)));
            return;
        }
        if (AIRoll(hUnit) < AIGetAip(ptGame, ptParms, 1))
        {
            ptAi->nParam1 = 2;
            sOrWait(ptGame, hUnit,
                    AIDoModeAtPoint(ptGame, hUnit, MONMODE_SKILL1, UnitGetPosX(hUnit), UnitGetPosY(hUnit)));
            return;
        }
    }
    // May go below zero when the roll above fails out of range; any value under 1 lets the next
    // think try again.
    --ptAi->nParam2;
    ptAi->nParam1 = 1;
    if (AIRoll(hUnit) < AIGetAip(ptGame, ptParms, 3))
    {
        sOrWait(ptGame, hUnit, AIWalkToUnit(ptGame, hUnit, hTarget, 0));
        return;
    }
    sOrWait(ptGame, hUnit, AIWander(ptGame, hUnit, 6));
}

// ---------------------------------------------------------------------------
// Riders and mounts
// ---------------------------------------------------------------------------

// The fixed rider rows, or NULL when the table lacks one of them or holds
// only an unused placeholder there.
const SMONSTERSTATS* sRiderRow(int32_t nClass)
{
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(nClass);
    return ptRow != nullptr && (ptRow->dwFlags & (1u << MONSTATSFLAG_ENABLED)) != 0 ? ptRow : nullptr;
}

// The rider thinks borrow aips from several of these rows, so one missing row makes all of them
// unusable. The loop relies on the ids being consecutive.
BOOL sRiderRowsUsable()
{
    for (int32_t nClass = MONSTER_BONE_RIDER; nClass <= MONSTER_RESERVED495; ++nClass)
    {
        if (sRiderRow(nClass) == nullptr)
        {
            return 0;
        }
    }
    return 1;
}

// nParam counts from 1, so aip 3 is nAiParam[2]. A missing row gives 0.
int32_t sRowAip(const SGAMEDATA* ptGame, int32_t nClass, int32_t nParam)
{
    const SMONSTERSTATS* ptRow = sRiderRow(nClass);
    return ptRow != nullptr ? ptRow->nAiParam[nParam - 1][sDifficulty(ptGame)] : 0;
}

// Compares the base id, so variants of the rider count too.
BOOL sIsRider(HUNIT hUnit)
{
    return DataTablesGetMonStats(MONSTER_RESERVED493) != nullptr &&
           MonsterGetBaseId(hUnit) == MONSTER_BONE_RIDER;
}

// The claim lives in the rider alone: its nParam1 takes the mount's id and the mount stores
// nothing. nLimit is a squared distance.
void sClaimRider(SGAMEDATA* ptGame, HUNIT hMount, int32_t nLimit)
{
    SAISEARCHRIDER tRecord{nLimit};
    const SAISEARCH tSearch{&tRecord, AISearchUnclaimedRider, 1};
    HUNIT hRider = AISearchUnits(ptGame, hMount, &tSearch);
    if (hRider != nullptr)
    {
        AISetParam(hRider, 1, static_cast<int32_t>(UnitGetId(hMount)));
    }
}

// Returns 0 for a skill without a row, which leaves its user in AIThinkRow115 no distance to cast
// from.
int32_t sSkillParam5(int32_t nSkill)
{
    const SSKILLSTATS* ptSkill = DataTablesGetSkillStats(nSkill);
    return ptSkill != nullptr ? ptSkill->nParam[4] : 0;
}

// A skill of a rider row's columns around the rider (getting off, or a
// blow around itself).
BOOL sSkillAroundSelf(HUNIT hRider, int32_t nRadius, const SMONSTERSTATS* ptRow)
{
    return AIDoSkillAroundSelf(hRider, nRadius, ptRow->nSkill[0], ptRow->nSkillMode[0]);
}

// Row 122 without its fixed rows: it fights on foot.
void sFightOnFoot(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    if (ptParms->bInRange)
    {
        sModeAtTarget(ptGame, hUnit, MONMODE_ATTACK1, ptParms->hTarget);
        return;
    }
    sOrWait(ptGame, hUnit, AIWalkToUnitRange(ptGame, hUnit, ptParms->hTarget, 4));
}

// Step 1 of row 122: the claimed rider goes to its mount and mounts it.
BOOL sGoToMount(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    // A result of 0 means the think is not used up, and AIThinkRow122 goes on to fight.
    SAICONTROL* ptAi = ptParms->ptAi;
    if (ptAi->nParam1 == sgcNoClaim || StatsGetAlignment(hUnit) != 0)
    {
        return 0;
    }
    // The mount is looked up by id on each think and no handle is kept, so one that has gone
    // simply comes back as null.
    HUNIT hMount = SUnitFindUnit(ptGame, UNIT_MONSTER, static_cast<uint32_t>(ptAi->nParam1));
    if (hMount == nullptr || hMount == hUnit || SUnitIsDead(hMount) ||
        SUnitGetOwner(ptGame, hMount) != nullptr || StatsGetAlignment(hMount) != 0)
    {
        // Drops the claim when the mount is dead, owned or of another alignment, so that a
        // different mount can claim this rider.
        ptAi->nParam1 = sgcNoClaim;
        return 0;
    }
    const int32_t nReach = sRowAip(ptGame, MONSTER_RESERVED493, 1);
    // Both sides are squares, multiplied in 64 bits so a large aip cannot overflow. Outside this
    // reach the rider walks; inside it uses its first skill on the mount.
    if (static_cast<int64_t>(sSquaredDistance(hUnit, hMount)) > static_cast<int64_t>(nReach) * nReach)
    {
        sOrWait(ptGame, hUnit, AIWalkToUnit(ptGame, hUnit, hMount, 0));
        return 1;
    }
    return AITrySkill(ptGame, hUnit, ptParms, 1, hMount);
}

} // namespace

// Accepts null and answers 0 for it. Comparing the base id lets variants of the dancer join in.
BOOL AITestRitualMember(HUNIT hUnit)
{
    return hUnit != nullptr && UnitGetType(hUnit) == UNIT_MONSTER && MonsterIsDead(hUnit) == 0 &&
           MonsterGetBaseId(hUnit) == MONSTER_RESERVED118;
}

// The bonus list carries no mark of its own, so it is known by its shape: timed, owned by the
// target itself, without state or skill, and with magic find as its single stat. A second stat
// added in sGiveRitualBonus would make this test fail, and lists would pile up.
SSTATLIST* AIFindRitualBonus(HUNIT hTarget)
{
    for (SSTATLIST* ptList = StatsGetListByFlags(hTarget, STATLIST_TIMED); ptList != nullptr;
         ptList = StatsGetNextListByFlags(ptList, STATLIST_TIMED))
    {
        if (StatsGetListOwnerType(ptList) == UnitGetType(hTarget) &&
            StatsGetListOwnerId(ptList) == UnitGetId(hTarget) && StatsGetListState(ptList) == 0 &&
            StatsGetListSkill(ptList) == 0 && StatsGetListStatCount(ptList) == 1 &&
            StatsGetListStat(ptList, STAT_MAGIC_FIND_PERCENT, 0) != 0)
        {
            return ptList;
        }
    }
    return nullptr;
}

// Row 25: a ritual dancer that gathers with four or five others.
void AIThinkRow25(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    HUNIT hTarget = ptParms->hTarget;
    // A new ritual needs the rest to be over, no figure running, a near target and a rare draw: on
    // difficulty 0 a draw of 0, 1 or 2 passes. The limit of 3 on nParam1 matters because nParam3
    // holds a small slot number during a figure and would pass the first test.
    if (ptAi->nParam3 < AINow(ptGame) && ptAi->nParam1 <= 3 &&
        sSquaredDistance(hUnit, hTarget) <= sgcStartSquared && AIDraw(hUnit, 1000) <= sDifficulty(ptGame) + 2)
    {
        ptAi->nParam1 = 4;
    }
    switch (ptAi->nParam1)
    {
    case 4:
        sGather(ptGame, hUnit, ptAi);
        return;
    case 1:
        sApproach(ptGame, hUnit, ptParms);
        return;
    case sgcFigureFive:
        sFigureFive(ptGame, hUnit, ptAi, hTarget);
        return;
    default:
        // States 6 to 12 share one function; 0, 2, 3 and anything unknown fall through to the
        // fight.
        if (ptAi->nParam1 >= sgcFirstStage && ptAi->nParam1 <= sgcLastStage)
        {
            sFigureFour(ptGame, hUnit, ptAi, hTarget);
            return;
        }
        sFightOrApproach(ptGame, hUnit, ptParms);
        return;
    }
}

// Search callback that returns a rider the searching mount may claim: alive, of the same neutral
// alignment and claimed by nobody, while the mount itself has no owner. The AI record is tested
// before its parameter is read.
HUNIT AISearchUnclaimedRider(SGAMEDATA* ptGame, HUNIT hSearcher, HUNIT hCandidate, void* pUserData)
{
    const auto* ptRecord = static_cast<const SAISEARCHRIDER*>(pUserData);
    if (hCandidate == hSearcher || hCandidate == nullptr || UnitGetType(hCandidate) != UNIT_MONSTER ||
        MonsterIsDead(hCandidate) != 0 || !sIsRider(hCandidate) ||
        !StatsIsSameAlignment(hSearcher, hCandidate) || StatsGetAlignment(hCandidate) != 0 ||
        SUnitGetOwner(ptGame, hSearcher) != nullptr || SUnitGetAiControl(hCandidate) == nullptr ||
        AIGetParam(hCandidate, 1) != sgcNoClaim)
    {
        return nullptr;
    }
    // Inclusive, and both sides are squared.
    return sSquaredDistance(hSearcher, hCandidate) <= ptRecord->nLimit ? hCandidate : nullptr;
}

// Row 113: a mount that only claims a rider.
void AIThinkRow113(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    HUNIT hOwner = SUnitGetOwner(ptGame, hUnit);
    // A mount whose owner is dead counts as free and goes on claiming.
    if (hOwner == nullptr || SUnitIsDead(hOwner))
    {
        sClaimRider(ptGame, hUnit, sgcClaimLimitRow113);
    }
    AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 1));
}

// Row 115: a mount that claims a rider and fights.
void AIThinkRow115(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    // A dead mount returns without asking for another think.
    if (MonsterIsDead(hUnit) != 0)
    {
        return;
    }
    HUNIT hTarget = ptParms->hTarget;
    if (SUnitGetOwner(ptGame, hUnit) == nullptr && StatsGetAlignment(hUnit) == 0)
    {
        // Squares the aip because the search compares squared distances: 20 becomes 400. The cap
        // keeps the result within 32 bits.
        const int64_t llReach = AIGetAip(ptGame, ptParms, 1);
        sClaimRider(ptGame, hUnit,
                    static_cast<int32_t>(std::min<int64_t>(llReach * llReach, AI_NO_DISTANCE)));
    }
    const int32_t nSkill = AIGetClassSkill(ptParms, 1);
    const auto sUseSkill = [&]()
    { AIDoSkill(ptGame, hUnit, ptParms->ptMonsterStats->nSkillMode[0], nSkill, nullptr, 0, 0); };
    if (ptParms->bInRange)
    {
        // The skill and the blow have a roll each, so the blow's chance applies only to what the
        // skill roll leaves over.
        if (nSkill >= 0 && AIRoll(hUnit) < AIGetAip(ptGame, ptParms, 3))
        {
            sUseSkill();
            return;
        }
        if (AIRoll(hUnit) < AIGetAip(ptGame, ptParms, 2))
        {
            sModeAtTarget(ptGame, hUnit, MONMODE_ATTACK1, hTarget);
            return;
        }
        AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 4));
        return;
    }
    // Out of range the skill is tried as well, but only nearer than its own fifth parameter.
    if (nSkill >= 0 && ptParms->nDistance < sSkillParam5(nSkill) &&
        AIRoll(hUnit) < AIGetAip(ptGame, ptParms, 5))
    {
        sUseSkill();
        return;
    }
    if (AIHasApproachLine(hUnit, hTarget) && AIRoll(hUnit) < AIGetAip(ptGame, ptParms, 6))
    {
        // Set before the walk below so that it applies to that walk; the clamp holds the value
        // within 0 to 127.
        AISetPathParams(hUnit, 0, std::clamp(AIGetAip(ptGame, ptParms, 7), 0, 127), 0);
    }
    sOrWait(ptGame, hUnit, AIWalkKeepDistance(ptGame, hUnit, hTarget, 12, 0));
}

void AIInitRow122(SGAMEDATA*, HUNIT, SAIPARMS* ptParms)
{
    // Without this a fresh value of 0 would read as a claim by the unit with id 0, and
    // AISearchUnclaimedRider would pass the rider over.
    ptParms->ptAi->nParam1 = sgcNoClaim;
}

// Row 122: a rider on foot that looks for a mount.
void AIThinkRow122(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    HUNIT hTarget = ptParms->hTarget;
    if (!sRiderRowsUsable())
    {
        sFightOnFoot(ptGame, hUnit, ptParms);
        return;
    }
    // Going to the mount comes before all fighting; a claimed rider fights on only when this step
    // fails.
    if (sGoToMount(ptGame, hUnit, ptParms))
    {
        return;
    }
    const int32_t nSkill1 = AIGetClassSkill(ptParms, 1);
    const int32_t nRadius = sRowAip(ptGame, MONSTER_BONE_RIDER, 2);
    if (ptParms->bInRange)
    {
        // Low life forces the skill in range; the roll further down can still bring it at any life
        // and distance.
        if (nSkill1 >= 0 && AIGetLifePercent(hUnit) < sRowAip(ptGame, MONSTER_BONE_RIDER, 1))
        {
            AIDoSkillAroundSelf(hUnit, nRadius, nSkill1, ptParms->ptMonsterStats->nSkillMode[0]);
            return;
        }
        // A step that does not start falls through to the choices below, unlike the later one,
        // which ends in a wait.
        if (AIRoll(hUnit) < sRowAip(ptGame, MONSTER_RESERVED494, 2) &&
            AIStepFromUnit(ptGame, hUnit, hTarget, 5, 1) != 0)
        {
            return;
        }
    }
    if (nSkill1 >= 0 && AIRoll(hUnit) < sRowAip(ptGame, MONSTER_BONE_RIDER, 3))
    {
        AIDoSkillAroundSelf(hUnit, nRadius, nSkill1, ptParms->ptMonsterStats->nSkillMode[0]);
        return;
    }
    if (ptParms->nDistance < sRowAip(ptGame, MONSTER_RESERVED494, 1) &&
        AIRoll(hUnit) < sRowAip(ptGame, MONSTER_RESERVED494, 2))
    {
        sOrWait(ptGame, hUnit, AIStepFromUnit(ptGame, hUnit, hTarget, 5, 0));
        return;
    }
    if (AIGetClassSkill(ptParms, 4) >= 0)
    {
        int32_t nNear = AI_NO_DISTANCE;
        BOOL bNearInRange = 0;
        HUNIT hEnemy = AIFindTargetNear(ptGame, hUnit, &nNear, &bNearInRange);
        // Two bands of distance, each with its own chance. With limits of 10 and 20, an enemy at 8
        // uses the first chance, one at 15 the second, and one at 25 leaves -1 and no cast.
        int32_t nChance = -1;
        if (hEnemy != nullptr && nNear < sRowAip(ptGame, MONSTER_RESERVED494, 3))
        {
            nChance = sRowAip(ptGame, MONSTER_RESERVED494, 4);
        }
        else if (hEnemy != nullptr && nNear < sRowAip(ptGame, MONSTER_RESERVED495, 3))
        {
            nChance = sRowAip(ptGame, MONSTER_RESERVED495, 4);
        }
        if (nChance >= 0 && AIRoll(hUnit) < nChance)
        {
            AIUseClassSkill(ptGame, hUnit, ptParms, 4, hEnemy);
            return;
        }
    }
    // What is left: a roll up to 32 walks toward the target, and otherwise a second roll chooses
    // between waiting and, at 19 or less, wandering.
    if (AIRoll(hUnit) > 32)
    {
        if (AIRoll(hUnit) > 19)
        {
            AIIdle(ptGame, hUnit, 10);
            return;
        }
        sOrWait(ptGame, hUnit, AIWander(ptGame, hUnit, 8));
        return;
    }
    sOrWait(ptGame, hUnit, AIWalkToUnitRange(ptGame, hUnit, hTarget, 4));
}

// Picks the riding skill once for the whole ride and keeps its column in nParam2. A random bit
// decides which of the two is tried first, and the other is used when the rider lacks it.
void AIInitState16(SGAMEDATA*, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    const BOOL bFourFirst = (AISeedStep(hUnit) & 1) == 0;
    const std::array<int32_t, 2> anSlots =
        bFourFirst ? std::array<int32_t, 2>{4, 2} : std::array<int32_t, 2>{2, 4};
    // Zero means that no riding skill was found, and AIThinkState16 then makes the rider get off.
    ptAi->nParam2 = 0;
    ptAi->nParam3 = 0;
    for (const int32_t nSlot : anSlots)
    {
        // The slot is a column counted from 0 while AIGetClassSkill counts from 1, so slot 4 asks
        // for skill 5.
        const int32_t nSkill = AIGetClassSkill(ptParms, nSlot + 1);
        if (nSkill >= 0 && SkillsGetSkillByIdAndOwner(hUnit, nSkill, 0xFFFFFFFF) != nullptr)
        {
            ptAi->nParam2 = nSlot;
            return;
        }
    }
}

// The rider's think while mounted; its owner is the mount. It returns to the ordinary think when
// the ride is over, gets off when the mount or target is lost, and otherwise fights with the skill
// chosen in AIInitState16.
void AIThinkState16(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    HUNIT hOwner = SUnitGetOwner(ptGame, hUnit);
    // May be null here; it is used only after sRiderRowsUsable has confirmed the row.
    const SMONSTERSTATS* ptRiderRow = sRiderRow(MONSTER_BONE_RIDER);
    // Without its fixed rows the rider cannot ride: back to its own think.
    if (StatsGetState(hUnit, STATE_MOUNTED) == 0 || hOwner == nullptr || !sRiderRowsUsable())
    {
        AISetState(ptGame, hUnit, ptAi, 0);
        AIIdle(ptGame, hUnit, 1);
        return;
    }
    HUNIT hTarget = ptParms->hTarget;
    // A target 25 or more away, a dead mount, one of another alignment, or no riding skill each
    // end the ride.
    if (ptParms->nDistance > sgcRiderDismountDistance || SUnitIsDead(hOwner) ||
        StatsGetAlignment(hOwner) != 0 || ptAi->nParam2 == 0)
    {
        sSkillAroundSelf(hUnit, sRowAip(ptGame, MONSTER_BONE_RIDER, 2), ptRiderRow);
        // Clears the old claim, so a mount can claim the rider again once it is on foot.
        AISetParam(hUnit, 1, sgcNoClaim);
        return;
    }
    if (ptParms->nDistance < sRowAip(ptGame, MONSTER_RESERVED493, 2) &&
        AIRoll(hUnit) < sRowAip(ptGame, MONSTER_RESERVED493, 3))
    {
        const int32_t nColumn = ptAi->nParam2; // Skill3 or Skill5 of the first rider row
        const int32_t nSkill = ptRiderRow->nSkill[nColumn];
        if (nSkill >= 0)
        {
            AIDoSkill(ptGame, hUnit, ptRiderRow->nSkillMode[nColumn], nSkill, hTarget, UnitGetPosX(hTarget),
                      UnitGetPosY(hTarget));
            return;
        }
        AIIdle(ptGame, hUnit, 20);
        return;
    }
    // Reached when the target is too far for the riding skill or its roll fails: the rider strikes
    // or waits 20 frames.
    if (AIRoll(hUnit) < 50)
    {
        sModeAtTarget(ptGame, hUnit, MONMODE_SKILL1, hTarget);
        return;
    }
    AIIdle(ptGame, hUnit, 20);
}
