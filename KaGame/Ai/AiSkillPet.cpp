// Skill-choosing pets: a summoned fighter with many skills that buffs itself,
// takes on its owner's target, escapes crowds and every think scores its
// skills for the situation, then tries the best ones with a random spread.
#include <algorithm>

#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/Missiles.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DATATBLS/States.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/SKILLS/SkillsUse.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/Ai/AiThinkInternal.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/UNIT/SUnit.h"

namespace
{

// The think returns as soon as an action starts: follow a distant owner, continue a streamed
// skill, buff while there is no target, adopt the owner's target, try a plain blow, and only then
// search the surroundings. The search fills one record through a callback; that record and the
// chosen target form the situation against which the skills are scored. Accepted skills enter a
// short list of rising scores, which is walked from its end until something starts. An init has to
// run first, because it stores the summoning level that the think reads back from the control
// record.
constexpr int32_t sgcNormal = 0;
// The first and last difficulty serve as fixed columns. The think reads aip1 and aip2 from them in
// any game, so these columns act as extra settings beside the value for the current difficulty.
constexpr int32_t sgcHardest = NUM_DIFFICULTIES - 1;
// The limits are squares because they are compared with AIGetSquaredDistance, which saves a root:
// 100 stands for a distance of 10, 1024 for 32, 25 for 5 and 144 for 12. A new limit has to be
// squared as well.
constexpr int32_t sgcNear2 = 100;      // squared: an enemy pressing on the pet or its owner
constexpr int32_t sgcReach2 = 1024;    // squared: the pet's fighting range
constexpr int32_t sgcClose2 = 25;      // squared: point-blank
constexpr int32_t sgcOwnerNear2 = 144; // squared: the owner close enough to move with
// Loaded into nParam1 when a skill whose nSrvDoFunc is sgcStreamDoFunc starts. A later think that
// reaches the stream step spends one, so one start allows up to 25 repeats.
constexpr int32_t sgcStreamRepeats = 25;
constexpr int32_t sgcStreamDoFunc = 19;
constexpr int32_t sgcSearchAll = 1;
constexpr uint32_t sgcTargetable = 0x4;
constexpr uint32_t sgcLineMask = 4;
constexpr uint16_t sgcPriorityFlags = MONFLAG_SUPERUNIQUE | MONFLAG_CHAMPION | MONFLAG_COUNTED_BOSS;

// An aip column of a fixed difficulty, whatever the game's.
int32_t sAipAt(const SAIPARMS* ptParms, int32_t nParam, int32_t nDifficulty)
{
    // nParam counts from 1 while the array counts from 0, so aip2 is nAiParam[1], and a parameter
    // of 0 would read before the array. Without a monster row the result is 0, which for the leash
    // means that any distance above 0 is too far.
    return ptParms->ptMonsterStats != nullptr ? ptParms->ptMonsterStats->nAiParam[nParam - 1][nDifficulty]
                                              : 0;
}

const SSKILLSTATS* sRow(int32_t nSkill)
{
    // A negative id is stopped before the table lookup, so callers can pass an unset skill and
    // need only test the result for null.
    return nSkill >= 0 ? DataTablesGetSkillStats(nSkill) : nullptr;
}

bool sHasFlag(const SSKILLSTATS* ptSkill, int32_t eFlag)
{
    // The flags are numbered bits spread over 32-bit words: flag 37 is bit 5 of word 1.
    return ((ptSkill->dwFlags[eFlag / 32] >> (eFlag % 32)) & 1) != 0;
}

bool sHasState(HUNIT hUnit, int32_t nState)
{
    // State 0 and negative states count as not held. A curse whose row names no state is therefore
    // not refused by the tests in sScoreSkill.
    return hUnit != nullptr && nState > 0 && StatsGetState(hUnit, nState) != 0;
}

bool sAlive(HUNIT hUnit)
{
    return hUnit != nullptr && !SUnitIsDead(hUnit);
}

// Whether the unit holds another state of the state's (non-zero) group.
bool sHoldsGroupMate(HUNIT hUnit, int32_t nState)
{
    const SSTATESTATS* ptState = nState > 0 ? DataTablesGetStateStats(nState) : nullptr;
    // Group 0 stands for no group. Without this test all ungrouped states would count as mates of
    // one another.
    if (ptState == nullptr || ptState->nGroup == 0)
    {
        return false;
    }
    // The scan starts at state 1 and stops at the first id without a row, so it relies on state
    // ids having no gaps.
    for (int32_t nOther = 1;; ++nOther)
    {
        const SSTATESTATS* ptOther = DataTablesGetStateStats(nOther);
        if (ptOther == nullptr)
        {
            return false;
        }
        if (nOther != nState && ptOther->nGroup == ptState->nGroup && StatsGetState(hUnit, nOther) != 0)
        {
            return true;
        }
    }
}

// The charges a charge-up skill has built in its state, -1 when it holds none.
int32_t sCharges(HUNIT hPet, const SSKILLSTATS* ptSkill)
{
    // A held state with an empty counter gives 0, while a missing state gives -1. The caller adds
    // only values from 0 up, so the -1 cannot lower the charge sum.
    if (!sHasState(hPet, ptSkill->nAuraState) || ptSkill->nAuraStat[0] < 0)
    {
        return -1;
    }
    SSTATLIST* ptList = StatsGetListByState(hPet, ptSkill->nAuraState);
    return ptList != nullptr ? StatsGetListStat(ptList, ptSkill->nAuraStat[0], 0) : -1;
}

// The left skill counts as unset while it is missing or the plain attack.
bool sHasLeftSkill(HUNIT hPet)
{
    HSKILL hLeft = UnitGetLeftSkill(hPet);
    return hLeft != nullptr && SkillsGetType(hLeft, __FILE__, __LINE__) != SKILL_PLAIN_BLOW;
}

// The target's resistance to the skill's element.
int32_t sResistance(HUNIT hTarget, int32_t eElement)
{
    // The element number is the index here, so the order of the stats has to follow the ELEMTYPE
    // values up to ELEMTYPE_POISON. Freeze shares the cold resistance, and an element outside the
    // table counts as resistance 0.
    constexpr int32_t anStats[] = {STAT_DAMAGE_RESIST_PERCENT, STAT_FIRE_RESIST, STAT_LIGHTNING_RESIST,
                                   STAT_MAGIC_RESIST,          STAT_COLD_RESIST, STAT_POISON_RESIST};
    const int32_t nStat = eElement == ELEMTYPE_FREEZE                    ? STAT_COLD_RESIST
                          : eElement >= 0 && eElement <= ELEMTYPE_POISON ? anStats[eElement]
                                                                         : -1;
    return nStat >= 0 && hTarget != nullptr ? StatsGetUnitStat(hTarget, nStat, 0) : 0;
}

// Everything one think knows while it scores the skills.
struct SSITUATION
{
    HUNIT hPet;
    HUNIT hTarget;
    BOOL bInRange;
    const SAISKILLPETSEARCH* ptSearch;
    int32_t nLife;
    int32_t nTarget2;
    // Needs both a positive aip1 on the hardest difficulty and a nonzero answer from
    // StatsTestPgsvStates. With that aip at 0 this stays false, and the scoring then opens the
    // charge bonus through its own test of nNearH.
    bool bCharged;
    // True when the line test between pet and target returned 0. Missile skills are dropped
    // without it.
    bool bLine;
    int32_t nSpread;
    int32_t nNear;  // aip1 for the game's difficulty
    int32_t nNearN; // aip1 on the first difficulty
    int32_t nNearH; // aip1 on the hardest difficulty
    int32_t nDifficulty;
};

int32_t sDraw(const SSITUATION& tIn)
{
    // A spread of 0 or less is caught before AIDraw is called, and scores then depend on the
    // situation alone.
    return tIn.nSpread > 0 ? AIDraw(tIn.hPet, tIn.nSpread) : 0;
}

// The distance terms shared by blows and drains.
int32_t sCloseInBonus(const SSITUATION& tIn)
{
    // With aip1 at 6 for this game and 4 on the first difficulty, a target out of range at squared
    // distance 49 lies beyond 36 and gives -10 + 4 = -6. One in range at squared distance 4 gives
    // 4 + 10 = 14.
    int32_t nScore = tIn.nTarget2 > tIn.nNear * tIn.nNear ? -10 : 0;
    nScore += tIn.nNearN;
    return nScore + (tIn.bInRange || tIn.nTarget2 <= sgcClose2 ? 10 : 0);
}

// Scores one skill of the pet: false when it is no candidate. The score and
// candidate target come out through the record.
bool sScoreSkill(const SSITUATION& tIn, int32_t nLevel, const SSKILLSTATS* ptSkill, int32_t* pnChargeSum,
                 SAISKILLCANDIDATE* ptOut)
{
    const SAISKILLPETSEARCH& tSearch = *tIn.ptSearch;
    HUNIT hPet = tIn.hPet;
    const bool bCrowded = tSearch.nNearestDist2 <= sgcClose2;
    // The base score: level 12, bonus 3, required level 18 and resistance 50 give 12 + 3 + 4 - 5 =
    // 14. A negative resistance raises the score, since it is subtracted.
    int32_t nScore =
        nLevel + ptSkill->nAiBonus + ptSkill->nReqLevel / 4 - sResistance(tIn.hTarget, ptSkill->nEType) / 10;
    ptOut->hTarget = tIn.hTarget;
    switch (ptSkill->nAiType)
    {
    case 1: // a buff on itself
        if (ptSkill->nAuraState > 0 && !sHasState(hPet, ptSkill->nAuraState))
        {
            return false;
        }
        nScore += (bCrowded ? -6 : 0) + (sHoldsGroupMate(hPet, ptSkill->nAuraState) ? -10 : 10) + sDraw(tIn);
        ptOut->hTarget = hPet;
        break;
    case 2: // a curse
        // Refusing a curse whose state already shows on the pet or the target keeps a running
        // curse from being cast again.
        if (sHasState(hPet, ptSkill->nAuraState) || sHasState(tIn.hTarget, ptSkill->nAuraTargetState))
        {
            return false;
        }
        nScore += (bCrowded ? -10 : 0) + sDraw(tIn);
        break;
    case 3: // a trap
        // Two enemies in reach cost 10 + 9 and return 6, so -13 in sum, while five give 15 - 9 =
        // 6. The trap penalty starts at the sixth trap with -12 and grows by 2 for each further
        // one.
        nScore += tSearch.nTrapCount > 5 ? -2 * tSearch.nTrapCount : 0;
        nScore += (bCrowded ? -7 : 0) + (tSearch.nReachCount < 3 ? -10 : 0);
        nScore += sDraw(tIn) + 3 * tSearch.nReachCount - 9;
        break;
    case 4: // a blow, charge-ups and finishers
    {
        nScore += sCloseInBonus(tIn);
        if (sHasFlag(ptSkill, SKILLFLAG_PROGRESSIVE))
        {
            // Charges join the sum before the limit is tested, so a skill with three charges drops
            // out as a candidate but still feeds the finishers. The sum grows in skill-list order:
            // a finisher counts only the charges of skills scored before it.
            const int32_t nCharges = sCharges(hPet, ptSkill);
            if (nCharges >= 0)
            {
                *pnChargeSum += nCharges;
                if (nCharges >= 3)
                {
                    return false;
                }
            }
            nScore += tIn.nNearH;
        }
        else
        {
            // Any blow without the progressive flag comes here. Three stored charges give 4 * 3 +
            // 3 = 15 and none give 3. If aip1 on the hardest difficulty is positive and no charge
            // state was reported, the blow gets -10 instead.
            nScore += tIn.nNearH <= 0 || tIn.bCharged ? 4 * *pnChargeSum + 3 : -10;
        }
        nScore += sDraw(tIn);
        break;
    }
    case 5:
    case 11: // missiles
    {
        if (!tIn.bLine)
        {
            return false;
        }
        // Only a skill with a negative nSrvMissile and a valid nSrvMissileA has its range checked.
        // For others the pointer stays null and distance does not rule the skill out.
        const SMISSILESTATS* ptMissile = ptSkill->nSrvMissile < 0 && ptSkill->nSrvMissileA >= 0
                                             ? DataTablesGetMissileStats(ptSkill->nSrvMissileA)
                                             : nullptr;
        // Both sides are squares, with one step taken off the range: a missile range of 20 refuses
        // targets from squared distance 361 on, which is 19 away.
        if (ptMissile != nullptr && tIn.nTarget2 >= (ptMissile->nRange - 1) * (ptMissile->nRange - 1))
        {
            return false;
        }
        // The three penalties add up to as much as 15, which leaves close fighting to blows. Type
        // 11 wins 3 points for each enemy in reach, so four of them are worth 12.
        nScore -= (bCrowded ? 5 : 0) + (tIn.nTarget2 <= sgcClose2 ? 5 : 0) + (tIn.bCharged ? 5 : 0);
        nScore += sDraw(tIn) + (ptSkill->nAiType == 11 ? 3 * tSearch.nReachCount : 0);
        break;
    }
    case 7: // a heal without target
        if (tIn.nLife > 66)
        {
            return false;
        }
        // The bonus is 10 from 45 to 66 percent life and 20 below 45. The null target set next
        // makes the skill go to the record's point, which the think fills with the pet's own
        // position.
        nScore += sDraw(tIn) + 10 + (tIn.nLife < 45 ? 10 : 0);
        ptOut->hTarget = nullptr;
        break;
    case 8: // a heal on itself
        if (tIn.nLife > 66)
        {
            return false;
        }
        nScore = 2 * (nScore + sDraw(tIn));
        nScore *= tIn.nLife < 45 ? 2 : 1;
        ptOut->hTarget = hPet;
        break;
    case 12: // a drain
    {
        if (AIIsMonster(tIn.hTarget))
        {
            const SMONSTERSTATS* ptStats = DataTablesGetMonStats(UnitGetClass(tIn.hTarget));
            // Monsters with less than 25 in nDrain on this difficulty, or without a row, are no
            // use for a drain. A target that is no monster skips the test.
            if (ptStats == nullptr || ptStats->nDrain[tIn.nDifficulty] < 25)
            {
                return false;
            }
        }
        nScore += sCloseInBonus(tIn);
        if (sHasFlag(ptSkill, SKILLFLAG_PROGRESSIVE))
        {
            const int32_t nCharges = sCharges(hPet, ptSkill);
            if (nCharges >= 0)
            {
                *pnChargeSum += nCharges;
                if (nCharges >= 3)
                {
                    return false;
                }
            }
        }
        // The life bonuses stack: at 60 percent the skill gains 8, at 40 percent 8 + 12 = 20.
        nScore += sDraw(tIn) + (tIn.nLife < 75 ? 8 : 0) + (tIn.nLife < 50 ? 12 : 0);
        break;
    }
    case 13: // a leap or charge: to the owner's aid, or at a far target
        nScore += tIn.nNearN + (tIn.nNearH <= 0 || tIn.bCharged ? *pnChargeSum : -5);
        // The owner is helped when the pet is below 50 percent life or has more than three enemies
        // close by, provided fewer than four stand near the owner. The enemy there must be more
        // than 5 from the pet, so that the leap takes it out of its own crowd.
        if ((tIn.nLife < 50 || tSearch.nNearCount > 3) && tSearch.hNearestToOwner != nullptr &&
            tSearch.nNearOwnerCount < 4 && AIGetSquaredDistance(hPet, tSearch.hNearestToOwner) > sgcClose2)
        {
            ptOut->hTarget = tSearch.hNearestToOwner;
            nScore += 20 + sDraw(tIn);
            break;
        }
        // Without a rescue, a target nearer than 5 is refused, and one farther than 18 (324
        // squared) earns 10 points.
        if (tIn.nTarget2 < sgcClose2)
        {
            return false;
        }
        nScore += (tIn.nTarget2 > 324 ? 10 : 0) + sDraw(tIn);
        break;
    default:
        return false;
    }
    ptOut->nScore = nScore;
    return true;
}

} // namespace

// Only a record that beats the last one is appended, so the scores rise strictly from start to
// end. After a seed of 0, scores 5, 3 and 8 leave 0, 5, 8, and the 3 is dropped. The think depends
// on this order when it takes the best record from the end.
void AISkillCandidatesAppend(SAISKILLCANDIDATES* ptList, const SAISKILLCANDIDATE& tRecord)
{
    if (ptList->nCount > 0 && tRecord.nScore <= ptList->atRecords[ptList->nCount - 1].nScore)
    {
        return;
    }
    // A full list gives its last place to the better record: scores keep rising.
    const int32_t nAt = std::min<int32_t>(ptList->nCount, AI_SKILL_CANDIDATES - 1);
    ptList->atRecords[nAt] = tRecord;
    ptList->nCount = nAt + 1;
}

// The unit must be a living, killable monster and no NPC. Being a boss, being an archfiend or
// having one bit of sgcPriorityFlags is then enough. Null and the pet itself give 0, so an unset
// target may be passed.
BOOL AIIsPriorityTarget(HUNIT hPet, HUNIT hOther)
{
    if (hOther == nullptr || hOther == hPet || !AIIsMonster(hOther) || SUnitIsDead(hOther))
    {
        return 0;
    }
    const SMONSTERSTATS* ptStats = DataTablesGetMonStats(UnitGetClass(hOther));
    if (ptStats == nullptr || (ptStats->dwFlags & (1u << MONSTATSFLAG_NPC)) != 0 ||
        (ptStats->dwFlags & (1u << MONSTATSFLAG_KILLABLE)) == 0)
    {
        return 0;
    }
    return MonsterIsBoss(ptStats, hOther) != 0 || MonsterIsArchfiend(hOther) != 0 ||
                   MonsterTestFlags(hOther, sgcPriorityFlags) != 0
               ? 1
               : 0;
}

// The result leaves through the record, which must be initialised before the search. The return
// value is null on all paths, even when a fitting enemy was found.
HUNIT AISkillPetSearchCallback(SGAMEDATA* ptGame, HUNIT hPet, HUNIT hOther, void* pRecord)
{
    auto* ptSearch = static_cast<SAISKILLPETSEARCH*>(pRecord);
    if (ptSearch == nullptr || hOther == nullptr || hOther == hPet || SUnitIsDead(hOther))
    {
        return nullptr;
    }
    // Traps are counted ahead of the hostility test because they share the pet's alignment and
    // would otherwise leave there uncounted.
    if (AIIsMonster(hOther) && StatsIsSameAlignment(hPet, hOther) != 0)
    {
        const int32_t nBase = AIGetBaseId(hOther);
        if (nBase == MONSTER_BOG_SPRINTER || nBase == MONSTER_RESERVED411 || nBase == MONSTER_RESERVED412 ||
            nBase == MONSTER_RESERVED413 || nBase == MONSTER_RESERVED415 || nBase == MONSTER_RESERVED416)
        {
            ++ptSearch->nTrapCount;
            return nullptr;
        }
    }
    if ((hOther->dwFlags & sgcTargetable) == 0 || SUnitAreHostile(ptGame, hPet, hOther) == 0)
    {
        return nullptr;
    }
    // The owner's surroundings are measured before the pet's reach is tested, so an enemy beside
    // the owner counts even when the pet is more than 32 away from it.
    if (ptSearch->hOwner != nullptr)
    {
        const int32_t nToOwner = AIGetSquaredDistance(ptSearch->hOwner, hOther);
        if (nToOwner < ptSearch->nNearestToOwnerDist2)
        {
            ptSearch->hNearestToOwner = hOther;
            ptSearch->nNearestToOwnerDist2 = nToOwner;
        }
        ptSearch->nNearOwnerCount += nToOwner <= sgcNear2 ? 1 : 0;
    }
    const int32_t nToPet = AIGetSquaredDistance(hPet, hOther);
    if (nToPet > sgcReach2)
    {
        return nullptr;
    }
    ++ptSearch->nReachCount;
    if (nToPet < ptSearch->nNearestDist2)
    {
        ptSearch->hNearest = hOther;
        ptSearch->nNearestDist2 = nToPet;
    }
    ptSearch->nNearCount += nToPet <= sgcNear2 ? 1 : 0;
    // The last priority enemy found in reach stays in the record, which need not be the nearest
    // one.
    if (AIIsPriorityTarget(hPet, hOther))
    {
        ptSearch->hPriority = hOther;
    }
    return nullptr;
}

// A nonzero result means that an action began, not that the skill was used, since a run toward the
// target counts too. The caller ends its think on it. With a null target the skill is aimed at nX
// and nY; with a target its position replaces them. The owner and the pet itself are refused as
// targets.
BOOL AIPetUseSkillAt(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hPet, int32_t nSkill, BOOL bInRange,
                     HUNIT hTarget, int32_t nX, int32_t nY)
{
    if (hPet == nullptr || (hTarget != nullptr && (hTarget == hOwner || hTarget == hPet)) ||
        sRow(nSkill) == nullptr)
    {
        return 0;
    }
    HSKILL hSkill = SkillsGetSkillByIdAndOwner(hPet, nSkill, 0xFFFFFFFF);
    if (hSkill == nullptr)
    {
        return 0;
    }
    // A melee skill out of range turns into a run at the target. Without a target there is nowhere
    // to run, and the call fails so that the caller can try something else.
    if (SkillsGetRangeType(hPet, hSkill) == SKILLRANGE_H2H && !bInRange)
    {
        return hTarget != nullptr ? AIRunToUnit(ptGame, hPet, hTarget, AIMOVE_CANCEL_EVENTS) : 0;
    }
    return AIDoSkill(ptGame, hPet, SkillsGetMode(hSkill), nSkill, hTarget,
                     hTarget != nullptr ? UnitGetPosX(hTarget) : nX,
                     hTarget != nullptr ? UnitGetPosY(hTarget) : nY);
}

namespace
{

// Shared start of both inits: the owner's level in the summoning skill, the
// plain attack as the pet's left and right skill.
void sInitCommon(HUNIT hUnit, SAIPARMS* ptParms, int32_t nSummonSkill)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    // Level 1 stands in when the owner is no player or lacks the summoning skill. The think takes
    // the level from here for its attack chance.
    ptAi->nParam3 = 1;
    HUNIT hOwner = AIGetOwner(hUnit);
    if (hOwner == nullptr || UnitGetType(hOwner) != UNIT_PLAYER)
    {
        return;
    }
    HSKILL hSummon = sRow(nSummonSkill) != nullptr
                         ? SkillsGetSkillByIdAndOwner(hOwner, nSummonSkill, 0xFFFFFFFF)
                         : nullptr;
    if (hSummon != nullptr)
    {
        ptAi->nParam3 = SkillsGetLevel(hOwner, hSummon, 1);
    }
    // The plain attack is given first if the pet lacks it, because the two slots below refer to it
    // by its id.
    if (SkillsGetSkillByIdAndOwner(hUnit, SKILL_PLAIN_BLOW, 0xFFFFFFFF) == nullptr)
    {
        SkillsSetLevel(hUnit, SKILL_PLAIN_BLOW, 1, 0, __FILE__, __LINE__);
    }
    SkillsSetLeftSkill(hUnit, SKILL_PLAIN_BLOW, 0xFFFFFFFF);
    SkillsSetRightSkill(hUnit, SKILL_PLAIN_BLOW, 0xFFFFFFFF);
}

} // namespace

void AISkillPetInit(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    // No stream may be running at the start, so the counter and the remembered skill are cleared.
    // AISkillPetBasicInit leaves both as they are.
    ptAi->nParam1 = 0;
    ptAi->nParam2 = 0;
    sInitCommon(hUnit, ptParms, AIGetAip(ptGame, ptParms, 8));
    HUNIT hOwner = AIGetOwner(hUnit);
    if (hOwner == nullptr || UnitGetType(hOwner) != UNIT_PLAYER)
    {
        return;
    }
    // The pet learns its owner's class skills, at about half his levels.
    const int32_t nClass = static_cast<int32_t>(UnitGetClass(hOwner));
    const int32_t nCount = SkillsGetClassSkillCount(nClass);
    for (int32_t i = 0; i < nCount; ++i)
    {
        const int32_t nSkill = SkillsGetClassSkill(nClass, i);
        if (sRow(nSkill) == nullptr || !AIPetMayUseSummonSkill(ptGame, hOwner, hUnit, nSkill))
        {
            continue;
        }
        HSKILL hOwnerSkill = SkillsGetSkillByIdAndOwner(hOwner, nSkill, 0xFFFFFFFF);
        // A skill the owner lacks counts as level 1. With 20 in a skill and a summoning level of
        // 10 the pet gets 10 + 5 = 15. Both halves are rounded down separately, and the clamp
        // keeps the result from 1 to 24.
        const int32_t nBase = hOwnerSkill != nullptr ? SkillsGetLevel(hOwner, hOwnerSkill, 0) : 1;
        SkillsSetLevel(hUnit, nSkill, std::clamp(nBase / 2 + ptAi->nParam3 / 2, 1, 24), 0, __FILE__,
                       __LINE__);
    }
}

void AISkillPetBasicInit(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    sInitCommon(hUnit, ptParms, AIGetAip(ptGame, ptParms, 8));
}

namespace
{

// Buffs the pet lacks, tried while nothing is to be fought; TRUE when one started.
bool sBuffUp(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hOwner)
{
    for (auto hSkill = static_cast<HSKILL>(SkillsGetNext(hUnit->ptSkillList)); hSkill != nullptr;
         hSkill = static_cast<HSKILL>(SkillsGetNext(hSkill)))
    {
        const int32_t nSkill = SkillsGetType(hSkill, __FILE__, __LINE__);
        const SSKILLSTATS* ptSkill = sRow(nSkill);
        if (ptSkill == nullptr)
        {
            continue;
        }
        if (ptSkill->nAiType == 1 && ptSkill->nAuraState > 0 && !sHasState(hUnit, ptSkill->nAuraState))
        {
            // A buff whose group is already represented is passed over unless the roll comes out
            // below 4. This keeps the pet from constantly trading one buff of a group for another.
            if (sHoldsGroupMate(hUnit, ptSkill->nAuraState) && AIRoll(hUnit) >= 4)
            {
                continue;
            }
            if (AIChance(hUnit, 60) && AIPetUseSkillAt(ptGame, hOwner, hUnit, nSkill, 0, nullptr,
                                                       UnitGetPosX(hUnit), UnitGetPosY(hUnit)))
            {
                return true;
            }
        }
        else if (ptSkill->nAiType == 6 && AIChance(hUnit, 20) && !sHasLeftSkill(hUnit))
        {
            // Selecting a left skill starts no action, so the loop goes on and a later buff can
            // still end the think.
            SkillsSetLeftSkill(hUnit, nSkill, 0xFFFFFFFF);
        }
    }
    return false;
}

BOOL sReach(HUNIT hPet, HUNIT hTarget)
{
    return hTarget != nullptr && UnitIsInAttackRange(hPet, hTarget, 0) ? 1 : 0;
}

} // namespace

void AISkillPetThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    // Without a skill list there is nothing to score, so the pet sleeps for a long 100 and tests
    // again.
    if (hUnit->ptSkillList == nullptr)
    {
        AIIdle(ptGame, hUnit, 100);
        return;
    }
    EventRemoveUnitEvents(ptGame, hUnit, UNIT_EVENT_AI, 0);
    HUNIT hOwner = AIGetOwner(hUnit);
    HUNIT hTarget = ptParms->hTarget;
    BOOL bInRange = hTarget != nullptr ? ptParms->bInRange : 0;
    // The leash is aip2 of the hardest column in any game. It is squared for the comparison, and
    // if no move comes of it the think goes on as usual.
    const int32_t nLeash = sAipAt(ptParms, 2, sgcHardest);
    if (hOwner != nullptr && AIGetSquaredDistance(hUnit, hOwner) > nLeash * nLeash &&
        AIPetChooseMove(ptGame, hUnit, nullptr, hOwner, bInRange, ptParms, 0, 6))
    {
        return;
    }
    // A streamed skill goes on while it has someone to hit.
    if (ptAi->nParam1 >= 1)
    {
        // The target of the current path takes precedence over the think's own. If neither exists,
        // counter and skill are cleared together, so the stream ends. A repeat that cannot start
        // still costs one count, and the think then continues normally.
        HUNIT hPathTarget = SUnitGetPathTarget(ptGame, hUnit);
        HUNIT hStream = hPathTarget != nullptr ? hPathTarget : hTarget;
        if (hStream == nullptr)
        {
            ptAi->nParam1 = 0;
            ptAi->nParam2 = 0;
        }
        else
        {
            --ptAi->nParam1;
            if (AIPetUseSkillAt(ptGame, hOwner, hUnit, ptAi->nParam2, bInRange, hStream, 0, 0))
            {
                return;
            }
        }
    }
    // Range was judged for the target being dropped, so both are cleared together. The null target
    // then opens the way to the buffs.
    if (hTarget != nullptr && ptParms->nDistance > sAipAt(ptParms, 2, sgcNormal))
    {
        hTarget = nullptr;
        bInRange = 0;
    }
    if (hTarget == nullptr && sBuffUp(ptGame, hUnit, hOwner))
    {
        return;
    }
    HUNIT hOwnerTarget = hOwner != nullptr ? SUnitGetPathTarget(ptGame, hOwner) : nullptr;
    // The owner's target is adopted only while it lives and is hostile to the pet as well, since
    // an owner can also walk toward friends or objects.
    if (!sAlive(hOwnerTarget) || SUnitAreHostile(ptGame, hUnit, hOwnerTarget) == 0)
    {
        hOwnerTarget = nullptr;
    }
    if (hOwnerTarget != nullptr)
    {
        hTarget = hOwnerTarget;
        // The range flag passed in belongs to the old target and has to be measured again.
        bInRange = sReach(hUnit, hTarget);
    }
    if (hOwner != nullptr && AIGetSquaredDistance(hUnit, hOwner) <= sgcOwnerNear2 &&
        AIPetChooseMove(ptGame, hUnit, hTarget, hOwner, bInRange, ptParms, 0, 6))
    {
        return;
    }
    if (hTarget == nullptr)
    {
        AIIdle(ptGame, hUnit, 25);
        return;
    }
    // A higher summoning level lowers the share of plain blows in favour of skills: aip3 of 60
    // gives 40 at level 10. At level 40 the sum is -20, and the clamp still leaves 5.
    const int32_t nAttackChance =
        std::clamp(AIGetAip(ptGame, ptParms, 3) - 2 * std::max(1, ptAi->nParam3), 5, 100);
    if (bInRange && AIChance(hUnit, nAttackChance) &&
        AIPetUseSkillAt(ptGame, hOwner, hUnit, SKILL_PLAIN_BLOW, bInRange, hTarget, 0, 0))
    {
        return;
    }
    // The nearest distances start at AI_NO_DISTANCE so that the first enemy found can undercut
    // them. The owner goes in up front because the callback measures from him.
    SAISKILLPETSEARCH tSearch{hOwner, nullptr, AI_NO_DISTANCE, 0, nullptr, AI_NO_DISTANCE, 0, 0, 0, nullptr};
    const SAISEARCH tRun{&tSearch, AISkillPetSearchCallback, sgcSearchAll};
    AISearchUnits(ptGame, hUnit, &tRun);
    // A target in range is kept. Otherwise the owner's target comes first, then the enemy nearest
    // to him, then a priority enemy within 32.
    if (!bInRange)
    {
        if (hOwnerTarget != nullptr)
        {
            hTarget = hOwnerTarget;
        }
        else if (tSearch.hNearestToOwner != nullptr)
        {
            hTarget = tSearch.hNearestToOwner;
        }
        else if (tSearch.hPriority != nullptr && AIGetSquaredDistance(hUnit, tSearch.hPriority) <= sgcReach2)
        {
            hTarget = tSearch.hPriority;
        }
    }
    if (!AIIsPriorityTarget(hUnit, hTarget))
    {
        // Whoever leads or summoned the target is the better prey.
        HUNIT hItsOwner = AIGetOwner(hTarget);
        if (hItsOwner != nullptr && hItsOwner != hUnit && sAlive(hItsOwner) &&
            AIGetSquaredDistance(hUnit, hItsOwner) <= sgcReach2 &&
            SUnitAreHostile(ptGame, hUnit, hItsOwner) != 0)
        {
            hTarget = hItsOwner;
        }
    }
    // The target may have changed twice since the last measurement, so range is tested again
    // before the scoring uses it.
    bInRange = sReach(hUnit, hTarget);
    // The value later indexes the drain column of the monster row, so it is cut to the last
    // difficulty.
    const int32_t nDifficulty = std::min<int32_t>(ptGame->bDifficulty, NUM_DIFFICULTIES - 1);
    const SSITUATION tIn{hUnit,
                         hTarget,
                         bInRange,
                         &tSearch,
                         UnitGetLifePercent(hUnit),
                         AIGetSquaredDistance(hUnit, hTarget),
                         sAipAt(ptParms, 1, sgcHardest) > 0 && StatsTestPgsvStates(hUnit) != 0,
                         UnitTestLineBetween(hUnit, hTarget, sgcLineMask) == 0,
                         AIGetAip(ptGame, ptParms, 2),
                         AIGetAip(ptGame, ptParms, 1),
                         sAipAt(ptParms, 1, sgcNormal),
                         sAipAt(ptParms, 1, sgcHardest),
                         nDifficulty};
    // Too many enemies at hand: back to the owner, or away from the target.
    if (tSearch.nNearCount > 3 && static_cast<int32_t>(AISeedStep(hUnit) & 31) < 2 * tSearch.nNearCount)
    {
        // Four enemies close by pass the draw for 8 of its 32 values, and from 16 on it always
        // passes. The pet joins an owner who is more than 6 away; otherwise it runs from the
        // target, and if that fails it fights on.
        if (hOwner != nullptr && AIGetSquaredDistance(hUnit, hOwner) > 36)
        {
            AIOrWait(ptGame, hUnit, AIRunToUnitPlain(ptGame, hUnit, hOwner), 10);
            return;
        }
        if (AIRunFromUnit(ptGame, hUnit, hTarget, 8, 1) != 0)
        {
            return;
        }
    }
    SAISKILLCANDIDATES tList{};
    // The plain attack opens the list with score 0. A skill that scores 0 or less is therefore not
    // added, and the list has at least one entry.
    tList.atRecords[0] = {hTarget, SKILL_PLAIN_BLOW, 0, 0, 0};
    tList.nCount = 1;
    int32_t nChargeSum = 0;
    for (auto hSkill = static_cast<HSKILL>(SkillsGetNext(hUnit->ptSkillList)); hSkill != nullptr;
         hSkill = static_cast<HSKILL>(SkillsGetNext(hSkill)))
    {
        const int32_t nSkill = SkillsGetType(hSkill, __FILE__, __LINE__);
        const SSKILLSTATS* ptSkill = sRow(nSkill);
        if (ptSkill == nullptr)
        {
            continue;
        }
        if (ptSkill->nAiType == 6)
        {
            // Type 6 skills only occupy the left slot and are not scored. The chance of a change
            // drops from 20 to 6 once a real left skill is set, so a chosen one tends to stay.
            if (AIChance(hUnit, sHasLeftSkill(hUnit) ? 6 : 20))
            {
                SkillsSetLeftSkill(hUnit, nSkill, 0xFFFFFFFF);
            }
            continue;
        }
        SAISKILLCANDIDATE tRecord{nullptr, nSkill, 0, UnitGetPosX(hUnit), UnitGetPosY(hUnit)};
        if (sScoreSkill(tIn, SkillsGetLevel(hUnit, hSkill, 1), ptSkill, &nChargeSum, &tRecord))
        {
            AISkillCandidatesAppend(&tList, tRecord);
        }
    }
    // The best records first, each passed over one time in four.
    for (int32_t i = tList.nCount - 1; i >= 0; --i)
    {
        const SAISKILLCANDIDATE& tRecord = tList.atRecords[i];
        if ((AISeedStep(hUnit) & 3) == 0 ||
            !AIPetUseSkillAt(ptGame, hOwner, hUnit, tRecord.nSkill, sReach(hUnit, tRecord.hTarget),
                             tRecord.hTarget, tRecord.nX, tRecord.nY))
        {
            continue;
        }
        const SSKILLSTATS* ptSkill = sRow(tRecord.nSkill);
        if (ptSkill != nullptr && ptSkill->nSrvDoFunc == sgcStreamDoFunc)
        {
            // Skill and counter are stored together for the stream step of the next think.
            ptAi->nParam2 = tRecord.nSkill;
            ptAi->nParam1 = sgcStreamRepeats;
        }
        return;
    }
    // Reached when the records were all passed over or failed to start. The plain attack is tried
    // without dice, and the short idle makes sure another think follows.
    if (AIPetUseSkillAt(ptGame, hOwner, hUnit, SKILL_PLAIN_BLOW, bInRange, hTarget, 0, 0))
    {
        return;
    }
    AIIdle(ptGame, hUnit, 15);
}
