// Monsters whose behaviour is tied to quest progress or quest objects: a
// group that leaves through its exit, a watcher that acts once the portals
// are gone, a trio of bosses with one think per class, a master that calls
// five waves of minions and then changes class, and a monster that walks
// into an object and vanishes.
#include <array>
#include <cstdint>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonTables.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DATATBLS/States.h"
#include "KaCommon/DATATBLS/SuperUniques.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/Ai/AiThinkInternal.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/GAME/SCmdLengths.h"
#include "KaGame/GAME/SCmdWire.h"
#include "KaGame/GAME/Targets.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitInactive.h"
#include "KaGame/UNIT/SUnitMsg.h"
#include "Platform/Palu/Palu.h"

namespace
{

// Sizes the table below, bounds sWaveSuperUnique and tells AIWaveMasterThink when to stop
// summoning and change class. A further wave needs this number and a table entry changed together.
constexpr int32_t sgcWaves = 5;
// Indexed by nParam1 of the master's AI record, 0 to 4. The entries are ids that still go through
// pwSuperUniqueLookup, not row numbers of the superunique table.
constexpr std::array<int32_t, sgcWaves> sgcWaveSuperUniques = {SUPERUNIQUE_WARDEN_61, SUPERUNIQUE_WARDEN_62,
                                                               SUPERUNIQUE_WARDEN_63, SUPERUNIQUE_WARDEN_64,
                                                               SUPERUNIQUE_WARDEN_65};
// Compared inclusively in AISearchExitObject: an object at distance 25 is still found, one at 26
// is not.
constexpr int32_t sgcExitSearch = 25;
constexpr int32_t sgcFriendRange = 64;
// Goes with a null callback in the search, whose result is then read from the count in the record;
// the kind below goes with a callback of our own.
constexpr int32_t sgcSearchKindFriends = 3;
constexpr int32_t sgcSearchKindCaller = 1;
constexpr uint16_t sgcEventCodeSighted = 16;
constexpr uint8_t sgcMarkOn = 1;
// The trio's classes.
// Wave flags of nParam2.
constexpr int32_t sgcWaveAnnounced = 0x1;
constexpr int32_t sgcWaveSummoned = 0x2;

// The monster leaves the game without dying: its steps and thinks dropped,
// its room told, its footprint lifted; the unit itself is freed when the
// event that runs this think ends. Nothing of it may be read afterwards.
void sVanish(SGAMEDATA* ptGame, HUNIT hUnit)
{
    // A unit may have no path at all, and then there are no steps to clear.
    if (hUnit->hPath != nullptr)
    {
        PathClearSteps(hUnit->hPath);
    }
    // Comes before the free, so that no queued think is left to run on a unit that is gone.
    EventRemoveUnitEvents(ptGame, hUnit, UNIT_EVENT_AI, 0);
    // The room is told and the footprint lifted while the unit still stands in the room; taking it
    // out comes last. A unit with no room skips all three and is simply freed.
    if (HROOM hRoom = UnitGetRoom(hUnit); hRoom != nullptr)
    {
        DungeonAddRoomEvent(hRoom, UnitGetType(hUnit), hUnit);
        UnitResetCollision(hUnit);
        UnitRemoveFromRoom(hUnit);
    }
    SUnitFreeUnit(ptGame, hUnit);
}

// A state index that names a row of the states table.
bool sValidState(int32_t nState)
{
    // Index 0 counts as no state, just like a negative one or one without a row.
    return nState > 0 && DataTablesGetStateStats(nState) != nullptr;
}

bool sHasState(HUNIT hUnit, int32_t nState)
{
    // An invalid index reads as "not in that state", and the short circuit keeps it away from
    // StatsGetState. sAuraFree relies on this: a skill with no valid aura state is never held back
    // by it.
    return sValidState(nState) && StatsGetState(hUnit, nState) != 0;
}

// The class's first skill when it is a skill of the table above 0.
const SSKILLSTATS* sSkill1(const SAIPARMS* ptParms)
{
    // Zero and negative skill numbers both become null, so callers have a single pointer to test.
    const int32_t nSkill = AIGetClassSkill(ptParms, 1);
    return nSkill > 0 ? DataTablesGetSkillStats(nSkill) : nullptr;
}

// Whether a buff of the skill is worth casting: the caster lacks its own
// state and the target (when given) lacks the state it puts on targets.
bool sAuraFree(const SSKILLSTATS* ptSkill, HUNIT hUnit, HUNIT hTarget)
{
    // With a null target the caster's own state alone decides. ptSkill is read without a test, so
    // callers check sSkill1's result first.
    return !sHasState(hUnit, ptSkill->nAuraState) &&
           (hTarget == nullptr || !sHasState(hTarget, ptSkill->nAuraTargetState));
}

} // namespace

// ---------------------------------------------------------------------------
// Row 131: a group that leaves through its exit
// ---------------------------------------------------------------------------

namespace
{

// Marks the monster on the player's screen (message 0x8A).
void sSendMark(HUNIT hPlayer, HUNIT hUnit)
{
    // A player without a client gets no message.
    SCLIENT* ptClient = UnitGetClient(hPlayer, __FILE__, __LINE__);
    if (ptClient == nullptr)
    {
        return;
    }
    // Byte 0 is the command, byte 1 the mark and bytes 2 to 5 the unit's id; the offsets below
    // must keep to this layout.
    uint8_t bPacket[SCMD_LENGTH<SCMD_NPCSTATE8A>] = {SCMD_NPCSTATE8A};
    SCmdPutByte(bPacket, 1, sgcMarkOn);
    SCmdPutDword(bPacket, 2, UnitGetId(hUnit));
    SCmdSendNpcState8A(ptClient, bPacket);
}

} // namespace

// Works in stages, one step per think. While no exit is reported, it looks for a player near a
// dead monster and then opens the exit; once there is an exit object it walks there; close enough,
// or already marked as exited, it is counted and vanishes.
void AIGroupExitThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS*)
{
    HUNIT hExit = nullptr;
    // hExit starts null and is tested again further down, so a true result that brings no object
    // only costs a wait of 25 frames.
    if (!A5Q2GetGroupExit(ptGame, hUnit, &hExit))
    {
        BOOL bClose = 0;
        HUNIT hPlayer = AIFindNearestPlayer(ptGame, hUnit, &bClose);
        // The type is checked although the search is for players, because the calls below need a
        // real player: sSendMark asks the unit for its client.
        if (hPlayer != nullptr && UnitGetType(hPlayer) == UNIT_PLAYER)
        {
            if (A5Q2IsDeadMonsterNear(ptGame, hPlayer, hUnit))
            {
                A5Q2OpenGroupExit(ptGame, hPlayer, hUnit);
                // Adds the monster just when it is on no target list yet, so a later pass through
                // this branch does not add it twice.
                if (hUnit->nTargetListNo == UNIT_NO_TARGET_LIST)
                {
                    TargetsAddTargetEx(ptGame, hUnit, 0, TARGETS_LIST_PLAYERSIDE);
                }
            }
            else
            {
                A5Q2AiRaiseStatus(ptGame);
                // Remainders 0 to 99 out of 1000 pass, about one think in ten. With the wait of 25
                // frames below, the mark goes out about every 250 frames on average.
                if (AISeedStep(hUnit) % 1000 < 100)
                {
                    sSendMark(hPlayer, hUnit);
                }
            }
        }
        AIIdle(ptGame, hUnit, 25);
        return;
    }
    if (hExit == nullptr)
    {
        AIIdle(ptGame, hUnit, 25);
        return;
    }
    // A path distance of 4 or more keeps it walking, 3 or less lets it leave. A monster whose
    // group has already exited skips the walk wherever it stands.
    if (!A5Q2HasGroupExited(ptGame, hUnit) &&
        AIGetPathDistanceToPoint(hUnit, UnitGetPosX(hExit), UnitGetPosY(hExit)) >= 4)
    {
        // The second chance is drawn only when the first fails: 70 in 100 walk, 10 of the
        // remaining 30 in 100 make 3 that wander, and the other 27 wait 10 frames.
        if (AIChance(hUnit, 70))
        {
            AIWalkToOrWait(ptGame, hUnit, hExit, AIMOVE_CANCEL_EVENTS | AIMOVE_FALLBACK | AIMOVE_MARK_FAILED);
        }
        else if (AIChance(hUnit, 10))
        {
            AIWanderOrWait(ptGame, hUnit, 4);
        }
        else
        {
            AIIdle(ptGame, hUnit, 10);
        }
        return;
    }
    // Counting must come first, since the unit may not be used once sVanish has run.
    A5Q2CountGroupExit(ptGame, hUnit);
    sVanish(ptGame, hUnit);
}

// ---------------------------------------------------------------------------
// Row 132: the watcher that acts once the portals are gone
// ---------------------------------------------------------------------------

void AIPortalWatchThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS*)
{
    // All three conditions must hold at once. A monster that carries STATE_VEILED just goes on
    // waiting, so the seal is not cast while that state is on it.
    if (A5Q5TestPortalsGone(ptGame) && A5Q5GetPortalCount(ptGame) == 0 &&
        StatsGetState(hUnit, STATE_VEILED) == 0)
    {
        if (HROOM hRoom = UnitGetRoom(hUnit); hRoom != nullptr)
        {
            // Done before the cast; a monster without a room skips this step and still casts.
            DungeonSetRoomReleaseFlag(hRoom, 0);
        }
        AIDoSkill(ptGame, hUnit, MONMODE_ATTACK1, SKILL_PORTAL_SEAL, nullptr, UnitGetPosX(hUnit),
                  UnitGetPosY(hUnit));
        return;
    }
    AIIdle(ptGame, hUnit, 25);
}

// ---------------------------------------------------------------------------
// Row 133: the trio
// ---------------------------------------------------------------------------

BOOL AISameLevelCull(HUNIT hUnit, HUNIT hTarget)
{
    PALU_ASSERT_TEXT(hUnit != nullptr, "hUnit");
    PALU_ASSERT_TEXT(hTarget != nullptr, "hTarget");
    const HROOM hOwn = UnitGetRoom(hUnit);
    const HROOM hOther = UnitGetRoom(hTarget);
    // Despite the name, 1 means that both stand on the same level. A unit without a room shares a
    // level with nobody and gives 0.
    return hOwn != nullptr && hOther != nullptr &&
                   DungeonGetRoomLevelId(hOwn) == DungeonGetRoomLevelId(hOther)
               ? 1
               : 0;
}

namespace
{

// Leaves the choice to the boss search, with the monster's home command, the same-level test and
// the twin score as its terms. The score and count are filled in by the call and dropped here.
// Null means no target, and callers wait.
HUNIT sTrioChooseTarget(SGAMEDATA* ptGame, HUNIT hUnit)
{
    int32_t nScore = 0;
    int32_t nCount = 0;
    return AIBossChooseTargetBy(ptGame, hUnit, &nScore, &nCount, AIFindCommand(hUnit, AI_COMMAND_HOME, 0),
                                AISameLevelCull, AIBossTwinScoreTarget);
}

// Mode 4 or 5 at the target by the low bit of a seed step.
void sStrike(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hTarget)
{
    AIModeOrWait(ptGame, hUnit, (AISeedStep(hUnit) & 1) != 0 ? MONMODE_ATTACK1 : MONMODE_ATTACK2, hTarget);
}

// A leap past the target, as far beyond it as aip4, in the first skill's mode.
bool sLeapPast(SGAMEDATA* ptGame, HUNIT hUnit, const SAIPARMS* ptParms, HUNIT hTarget)
{
    const int32_t nSkill = AIGetClassSkill(ptParms, 1);
    // Looked up before anything on the monster changes, so a false from here leaves it as it was
    // and sTrioLeaperThink can simply wait.
    HSKILL hSkill = SkillsGetSkillByIdAndOwner(hUnit, nSkill, 0xFFFFFFFF);
    if (hSkill == nullptr)
    {
        return false;
    }
    const int32_t nTX = UnitGetPosX(hTarget);
    const int32_t nTY = UnitGetPosY(hTarget);
    int32_t nL = UnitGetDistanceToPoint(hUnit, nTX, nTY);
    // Guards the divisions below. When both stand on one point the differences are 0 as well, and
    // the leap ends on the target itself.
    nL = nL == 0 ? 1 : nL;
    const int32_t nBeyond = AIGetAip(ptGame, ptParms, 4);
    SMONSTERMODEPARAM tParam{};
    if (!MonModeInitParam(hUnit, ptParms->ptMonsterStats->nSkillMode[0], &tParam))
    {
        return false;
    }
    // Set after both early returns and before the mode starts, so a leap that cannot be prepared
    // leaves the used skill alone.
    UnitSetUsedSkill(hUnit, hSkill);
    if (hUnit->hPath != nullptr)
    {
        PathSetTargetRange(hUnit->hPath, 1);
    }
    // Extends the line from monster to target by nBeyond. From (100,100) to (106,108) with nL 10
    // and nBeyond 5, the point is 106 + 5*6/10 = 109 and 108 + 5*8/10 = 112. Multiplying first
    // matters: 6/10 alone would be cut to 0.
    tParam.nX = nTX + nBeyond * (nTX - UnitGetPosX(hUnit)) / nL;
    tParam.nY = nTY + nBeyond * (nTY - UnitGetPosY(hUnit)) / nL;
    tParam.bPathKind = MONMODE_PATH_NONE;
    return MonModeSetMode(ptGame, &tParam, 0) != 0;
}

// Out of reach: walk up to the target; in reach: strike at the aip-3
// chance, or wait.
void sCloseInOrStrike(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms, HUNIT hTarget, BOOL bReach)
{
    // The next think is scheduled 10 frames ahead whatever the walk returns, so the monster checks
    // its reach again soon even on a long way.
    if (!bReach)
    {
        AIWalkToUnitPlain(ptGame, hUnit, hTarget);
        AIScheduleThink(ptGame, hUnit, 10);
        return;
    }
    if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 3)))
    {
        sStrike(ptGame, hUnit, hTarget);
        return;
    }
    AIIdle(ptGame, hUnit, 25);
}

// Unlike the other two thinks, this one finds its own target: the one in ptParms first, the boss
// search only without it. It then leaps when the skill, distance and chance allow, and otherwise
// closes in or strikes.
void sTrioLeaperThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    // Comes first, so that while the state lasts no new leap or strike is started over it.
    if (StatsGetState(hUnit, STATE_UNINTERRUPTABLE) != 0)
    {
        AIIdle(ptGame, hUnit, 25);
        return;
    }
    HUNIT hTarget = ptParms->hTarget != nullptr ? ptParms->hTarget : sTrioChooseTarget(ptGame, hUnit);
    if (hTarget == nullptr)
    {
        AIIdle(ptGame, hUnit, 25);
        return;
    }
    const BOOL bReach = UnitIsInAttackRange(hUnit, hTarget, 0);
    const int32_t nD = UnitGetDistanceToUnit(hUnit, hTarget);
    const int32_t nSkill = AIGetClassSkill(ptParms, 1);
    // The chance stands last, so it is drawn only when the monster has the skill and the target is
    // nearer than aip 1.
    if (nSkill > 0 && AIMonsterHasSkill(hUnit, nSkill) && nD < AIGetAip(ptGame, ptParms, 1) &&
        AIChance(hUnit, AIGetAip(ptGame, ptParms, 2)))
    {
        // A leap that fails to start ends this think with a short wait instead of falling through
        // to the strike.
        if (!sLeapPast(ptGame, hUnit, ptParms, hTarget))
        {
            AIIdle(ptGame, hUnit, 10);
        }
        return;
    }
    sCloseInOrStrike(ptGame, hUnit, ptParms, hTarget, bReach);
}

// Tries its actions in a fixed order: step back, cast the aura, strike, walk closer, wait. A step
// whose condition, chance or start fails passes on to the next, and the final wait ensures another
// think.
void sTrioCasterThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms, HUNIT hTarget)
{
    const BOOL bReach = UnitIsInAttackRange(hUnit, hTarget, 0);
    const int32_t nD = UnitGetDistanceToUnit(hUnit, hTarget);
    const int32_t nNear = AIGetAip(ptGame, ptParms, 1);
    // Stepping back is for a target within reach; aip 4 is the chance and aip 5 the distance
    // handed to the step.
    if (bReach && AIChance(hUnit, AIGetAip(ptGame, ptParms, 4)) &&
        AIStepFromUnit(ptGame, hUnit, hTarget, AIGetAip(ptGame, ptParms, 5), 1) != 0)
    {
        AIScheduleThink(ptGame, hUnit, 25);
        return;
    }
    const SSKILLSTATS* ptSkill = sSkill1(ptParms);
    // The target's state decides whether the aura is worth it, but the cast goes to the caster's
    // own position with no target unit.
    if (ptSkill != nullptr && sAuraFree(ptSkill, hUnit, hTarget) &&
        AIChance(hUnit, AIGetAip(ptGame, ptParms, 3)) &&
        AIDoSkill(ptGame, hUnit, ptParms->ptMonsterStats->nSkillMode[0], AIGetClassSkill(ptParms, 1), nullptr,
                  UnitGetPosX(hUnit), UnitGetPosY(hUnit)))
    {
        return;
    }
    if (nD < nNear && AIChance(hUnit, AIGetAip(ptGame, ptParms, 2)) &&
        AIDoModeAtUnit(ptGame, hUnit, MONMODE_ATTACK1, hTarget) != 0)
    {
        return;
    }
    // The argument is what the distance has beyond aip 1: at 20 with aip 1 of 8 it is 12. The
    // comparison before it keeps the difference from going negative.
    if (nD >= nNear && AIWalkToUnitRange(ptGame, hUnit, hTarget, (nD - nNear) & 0xFF) != 0)
    {
        return;
    }
    AIIdle(ptGame, hUnit, 10);
}

// Uses the first skill on the target when it is nearer than aip 1 and the aip 2 chance holds, and
// otherwise closes in as the leaper does.
void sTrioSkillThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms, HUNIT hTarget)
{
    const BOOL bReach = UnitIsInAttackRange(hUnit, hTarget, 0);
    const int32_t nD = UnitGetDistanceToUnit(hUnit, hTarget);
    const int32_t nSkill = AIGetClassSkill(ptParms, 1);
    if (nSkill > 0 && nD < AIGetAip(ptGame, ptParms, 1) && AIChance(hUnit, AIGetAip(ptGame, ptParms, 2)) &&
        AIMonsterHasSkill(hUnit, nSkill))
    {
        // AIOrWait takes the result of the cast, and a skill that did not start becomes a wait of
        // 10 frames.
        AIOrWait(ptGame, hUnit,
                 AIDoSkillNow(ptGame, hUnit, nSkill, hTarget, UnitGetPosX(hTarget), UnitGetPosY(hTarget)),
                 10);
        return;
    }
    sCloseInOrStrike(ptGame, hUnit, ptParms, hTarget, bReach);
}

} // namespace

// Holds all three classes idle until the portals are gone, then hands each to its own think. Every
// path leaves the monster with an action or a wait.
void AITrioThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    const int32_t nClass = UnitGetClass(hUnit);
    // A class outside the trio waits like the trio instead of never thinking
    // again.
    if ((nClass != MONSTER_PIT_JUMPER && nClass != MONSTER_PIT_WARDEN && nClass != MONSTER_MIRE_WARDEN) ||
        A5Q5TestPortalsNotGone(ptGame))
    {
        AIIdle(ptGame, hUnit, 25);
        return;
    }
    if (nClass == MONSTER_PIT_JUMPER)
    {
        sTrioLeaperThink(ptGame, hUnit, ptParms);
        return;
    }
    // Found here for the two thinks below, which take it as an argument; the leaper has returned
    // already and chooses for itself.
    HUNIT hTarget = sTrioChooseTarget(ptGame, hUnit);
    if (hTarget == nullptr)
    {
        AIIdle(ptGame, hUnit, 25);
        return;
    }
    if (nClass == MONSTER_PIT_WARDEN)
    {
        sTrioCasterThink(ptGame, hUnit, ptParms, hTarget);
    }
    else
    {
        sTrioSkillThink(ptGame, hUnit, ptParms, hTarget);
    }
}

// ---------------------------------------------------------------------------
// Row 134: the wave master
// ---------------------------------------------------------------------------

void AISetParam2Bits(SAIPARMS* ptParms, int32_t nMask, BOOL bSet)
{
    // The other bits stay as they are: clearing mask 1 in a value of 3 leaves 2.
    SAICONTROL* ptAi = ptParms->ptAi;
    ptAi->nParam2 = bSet ? ptAi->nParam2 | nMask : ptAi->nParam2 & ~nMask;
}

namespace
{

// The superunique row of the wave (null past the last wave or for a missing
// row).
const SSUPERUNIQUESTATS* sWaveSuperUnique(int32_t nWave, int32_t* pnRow)
{
    *pnRow = -1;
    // Wave 5 lands here once all five are done: the caller gets null and row -1.
    if (nWave < 0 || nWave >= sgcWaves)
    {
        return nullptr;
    }
    *pnRow = sgtDataTables.pwSuperUniqueLookup[static_cast<size_t>(sgcWaveSuperUniques[nWave])];
    // Gives two results for two callers: sAnnounceWave reads the message from the row, sSummonWave
    // needs just its number.
    return DataTablesGetSuperUnique(*pnRow);
}

// Opens a wave: queues its message, casts around the master, sets the announced bit and a pause.
// It also runs once after the fifth wave, with no row and so no message, before the class change.
void sAnnounceWave(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    int32_t nRow = -1;
    const SSUPERUNIQUESTATS* ptSuperUnique = sWaveSuperUnique(ptAi->nParam1, &nRow);
    const int32_t nMessage = ptSuperUnique != nullptr ? ptSuperUnique->nMonSound : -1;
    // A wave whose superunique has no message goes on unannounced rather
    // than leaving the master without a next think.
    if (nMessage >= 0)
    {
        SUnitMsgQueueA4(hUnit, static_cast<uint16_t>(nMessage));
        if (nMessage == 62)
        {
            SUnitMsgQueueA4(hUnit, 23);
        }
        else if (nMessage == 105)
        {
            SUnitMsgQueueA4(hUnit, 381);
        }
    }
    AIDoSkill(ptGame, hUnit, MONMODE_SKILL3, SKILL_CORPSE_CHAIN, hUnit, UnitGetPosX(hUnit),
              UnitGetPosY(hUnit));
    AISetParam2Bits(ptParms, sgcWaveAnnounced, 1);
    // AIWaveMasterThink does nothing before this frame. Announced at frame 1000, the wave is
    // summoned at 1250 at the earliest.
    ptAi->nParam3 = AINow(ptGame) + 250;
    SUnitQueueEventCode(hUnit, sgcEventCodeSighted, nullptr);
}

// Moves the master on to the next wave before it knows whether the cast can be made, so a missing
// skill costs one wave instead of repeating it without end.
void sSummonWave(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    int32_t nRow = -1;
    // Must run before nParam1 goes up, or it would give the row of the wave after.
    sWaveSuperUnique(ptAi->nParam1, &nRow);
    // Grants the skill at level 1 so that the lookup on the next line can find it.
    SkillsSetLevel(hUnit, SKILL_HERALD_SUMMONS, 1, 0, __FILE__, __LINE__);
    HSKILL hSkill = SkillsGetSkillById(hUnit, SKILL_HERALD_SUMMONS);
    ptAi->nParam1 += 1;
    ptAi->nParam3 = AINow(ptGame) + 100;
    // Clears the announced bit, so the next wave is announced again once this one is gone.
    AISetParam2Bits(ptParms, sgcWaveAnnounced, 0);
    if (hSkill == nullptr)
    {
        // Without its summoning skill the master skips the wave.
        PaluWriteLog("[SERVER] wave master %u has no skill %d: wave %d skipped", UnitGetId(hUnit),
                     SKILL_HERALD_SUMMONS, ptAi->nParam1);
        AIIdle(ptGame, hUnit, 100);
        return;
    }
    // Tells the skill which superunique this wave brings, so it has to be in place before the
    // cast.
    SkillsSetValueA(hSkill, DataTablesGetCombinedMonsterIndex(MONPRESET_SUPERUNIQUE, nRow));
    AISetParam2Bits(ptParms, sgcWaveSummoned, 1);
    AIDoSkill(ptGame, hUnit, MONMODE_SKILL3, SKILL_HERALD_SUMMONS, nullptr, UnitGetPosX(hUnit),
              UnitGetPosY(hUnit) + 13);
}

// The master's last form: the class changed in place (its AI record is made
// anew), its own state and a list that carries the change.
void sChangeForm(SGAMEDATA* ptGame, HUNIT hUnit)
{
    // When the change fails, the wave count and the announced bit stay, and the think 5 frames
    // later comes back here if no friend is near.
    if (MonsterChangeClass(ptGame, hUnit, MONSTER_HERALD_SHADE, MONMODE_NEUTRAL))
    {
        // Asks for the AI record afresh, since the one from before the change no longer exists.
        AISetState(ptGame, hUnit, SUnitGetAiControl(hUnit), 0);
        StatsSetState(hUnit, STATE_RESHAPED, 1);
        SSTATLIST* ptList = StatsAllocList(ptGame->hMemPool, 0, 0, UnitGetType(hUnit), UnitGetId(hUnit));
        // Without memory for the list the master keeps its new form and merely lacks the stat that
        // carries it.
        if (ptList != nullptr)
        {
            StatsSetListState(ptList, STATE_RESHAPED);
            StatsSetListStatChecked(ptList, STAT_CHANGED_CLASS, MONSTER_HERALD_SHADE, 0);
            StatsAttachList(hUnit, ptList, 1);
        }
    }
    AIIdle(ptGame, hUnit, 5);
}

} // namespace

// The AI record holds the progress: nParam1 the next wave, nParam2 the wave flags, nParam3 the
// frame to wait for. A wave runs announce, 250 frames, summon, 100 frames, then a hold while
// friends are near.
void AIWaveMasterThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    if (ptParms->ptMonsterStats == nullptr)
    {
        AIIdle(ptGame, hUnit, 10);
        return;
    }
    // Idles for exactly the frames left, so the monster wakes on the frame it waits for.
    if (AINow(ptGame) < ptAi->nParam3)
    {
        AIIdle(ptGame, hUnit, ptAi->nParam3 - AINow(ptGame));
        return;
    }
    SAISEARCHFRIENDS tFriends{nullptr, sgcFriendRange, 0, sgcFriendRange};
    const SAISEARCH tSearch{&tFriends, nullptr, sgcSearchKindFriends};
    AISearchUnits(ptGame, hUnit, &tSearch);
    // Any friend within range holds back the next wave; meanwhile the master at most casts its
    // first skill on a target that lacks the state.
    if (tFriends.nCount > 0)
    {
        const SSKILLSTATS* ptSkill = sSkill1(ptParms);
        if (ptSkill != nullptr && ptParms->hTarget != nullptr &&
            sAuraFree(ptSkill, hUnit, ptParms->hTarget) && AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)))
        {
            AIOrWait(ptGame, hUnit, AIUseClassSkill(ptGame, hUnit, ptParms, 1, ptParms->hTarget), 10);
            return;
        }
        AIIdle(ptGame, hUnit, 10);
        return;
    }
    // After the fifth wave nParam1 is 5 and the bit is clear, so this branch runs once more and
    // its pause delays the class change.
    if ((ptAi->nParam2 & sgcWaveAnnounced) == 0)
    {
        sAnnounceWave(ptGame, hUnit, ptParms);
        return;
    }
    if (ptAi->nParam1 < sgcWaves)
    {
        sSummonWave(ptGame, hUnit, ptParms);
        return;
    }
    // The class change frees the think's record: nothing of it is read after.
    sChangeForm(ptGame, hUnit);
}

// ---------------------------------------------------------------------------
// Row 138: the exit seeker
// ---------------------------------------------------------------------------

HUNIT AISearchExitObject(SGAMEDATA*, HUNIT hSearcher, HUNIT hCandidate, void* pUserData)
{
    // Callback of the search below: returning the candidate accepts it, null rejects it. pUserData
    // must be a SAISEARCHEXIT.
    const auto* ptRecord = static_cast<const SAISEARCHEXIT*>(pUserData);
    if (UnitGetType(hCandidate) != UNIT_OBJECT || UnitGetClass(hCandidate) != OBJECT_WAY_MARK ||
        UnitGetDistanceToUnit(hSearcher, hCandidate) > ptRecord->nMax)
    {
        return nullptr;
    }
    return hCandidate;
}

// Looks for the object anew on each think and keeps nothing between thinks, so an object that
// disappears only sends the monster back to waiting.
void AIExitSeekerThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAISEARCHEXIT tRecord{nullptr, sgcExitSearch};
    const SAISEARCH tSearch{&tRecord, AISearchExitObject, sgcSearchKindCaller};
    HUNIT hExit = AISearchUnits(ptGame, hUnit, &tSearch);
    if (hExit == nullptr)
    {
        AIIdle(ptGame, hUnit, 25);
        return;
    }
    // The status and the state are set first, because the unit may not be touched after sVanish.
    if (UnitGetDistanceToUnit(hUnit, hExit) < AIGetAip(ptGame, ptParms, 1))
    {
        A5Q6AiRaiseStatus(ptGame);
        StatsSetState(hUnit, STATE_VEILED, 1);
        sVanish(ptGame, hUnit);
        return;
    }
    AISetPathParams(hUnit, 1, 0, 0);
    AIOrWait(ptGame, hUnit, AIWalkToUnitPlain(ptGame, hUnit, hExit), 10);
}
