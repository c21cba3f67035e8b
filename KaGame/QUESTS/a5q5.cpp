// Quest 35 of act 5: the altar ritual of level 120. A word at the ritual
// object starts it while no town portal stands in the level; each of three
// altars calls a superunique, and the third death wins: the players in the
// level who are strong enough gain experience and the way on opens. A town
// portal in the level, or the level left empty, resets the ritual; nobody
// leaves level 120 for 118 or 128 before the win.
#include <algorithm>
#include <array>

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/MonTables.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/SuperUniques.h"
#include "KaCommon/MISSILES/Missile.h"
#include "KaGame/MISSILES/MissileServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/QUESTS/QuestsHelpers.h"
#include "KaGame/QUESTS/QuestsAct5.h"
#include "KaGame/QUESTS/QuestsScriptsInternal.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/UNIT/SUnitInactive.h"

namespace
{

// Acts are counted from 0 here, so 4 stands for act 5; sWin compares a party member's act with it.
constexpr int32_t sgcAct = 4;
constexpr int32_t sgcWordIntro = 20153;
// This word links three places: the ritual object sends it, text row 4 offers it, and
// A5Q5NpcMessage starts the ritual when it arrives. They must keep using the same number.
constexpr int32_t sgcWordRitual = 20002;
constexpr int32_t sgcWordMarker = 20169;
constexpr int32_t sgcAltars = 3;
constexpr int32_t sgcAltarDelay = 20;
// Used by A5Q5AltarHook when a spawn fails: the altar's event is scheduled again after this
// shorter delay, in the same unit as sgcAltarDelay.
constexpr int32_t sgcAltarRetry = 10;
constexpr int32_t sgcAltarTimerInterval = 2;
constexpr uint16_t sgcEventRefused = 19;
constexpr uint8_t sgcNoticeAltarDead = 18;

// By altar slot: the altar's class, its superunique's fixed index and the
// monster class whose death counts for it.
constexpr std::array<int32_t, sgcAltars> sgcAltarClass = {OBJECT_ALTAR_WEST, OBJECT_ALTAR_NORTH,
                                                          OBJECT_ALTAR_EAST};
// Index n must mean the same altar here, in sgcAltarClass and sgcAltarMonster, and in dwAltarId,
// nAltarMode and bDeadMark. The order 43, 45, 44 is therefore deliberate pairing with west, north,
// east and must not be sorted.
constexpr std::array<int32_t, sgcAltars> sgcAltarSuperUnique = {SUPERUNIQUE_WARDEN_43, SUPERUNIQUE_WARDEN_45,
                                                                SUPERUNIQUE_WARDEN_44};
// sSlotOfClass returns the first match, so the three classes must stay distinct or a death would
// be booked on the wrong altar.
constexpr std::array<int32_t, sgcAltars> sgcAltarMonster = {MONSTER_PIT_WARDEN, MONSTER_MIRE_WARDEN,
                                                            MONSTER_PIT_JUMPER};
// The monster classes of the spawn slots, for stored inactive ones.

// The experience of the win, by difficulty.
constexpr std::array<uint32_t, 3> sgcExperience = {1'400'000, 20'000'000, 40'000'000};

// State of the ritual for the whole game, not per player; what a player has earned lives in quest
// flags instead. Object modes are kept here beside the ids so that the init functions can put an
// object back into the mode the ritual has reached.
struct SA5Q5DATA
{
    uint8_t bWon;
    // Set when the marshal's intro word is taken and used up by A5Q5NpcDeactivate, so that the
    // status goes out once more when that talk ends.
    uint8_t bIntroPending;
    // Nonzero while A5Q5AltarTimer is pending, which keeps several deaths in a row from adding
    // several timers.
    uint8_t bTimerArmed;
    int32_t nPortalCount; // town portals standing in level 120, never below 0
    uint8_t bRitualStarted;
    // Nonzero only while a ritual runs undisturbed: sStartRitual sets it, and an opened portal or
    // an empty level clears it. It is 0 before the first ritual even though no portal stands, so
    // it is not the same as nPortalCount == 0.
    uint8_t bPortalsGone;
    std::array<uint32_t, sgcAltars> dwAltarId;
    // dwSpawnId and bSpawned are filled in order of spawning, not by altar slot. If the east altar
    // calls first, its monster takes entry 0 here while its mode is kept in nAltarMode[2].
    std::array<uint32_t, sgcAltars> dwSpawnId;
    std::array<uint8_t, sgcAltars> bSpawned;
    // The mode wanted for each altar, valid even while the object cannot be found. sStartRitual
    // demands that all three are neutral.
    std::array<int32_t, sgcAltars> nAltarMode;
    // Marks an altar whose monster died but which the timer has not yet operated; the timer clears
    // the mark once the altar has been handled.
    std::array<uint8_t, sgcAltars> bDeadMark;
    int32_t nSpawnCount;
    // Superuniques called and not yet dead. It rises with nSpawnCount in A5Q5AltarHook, but only
    // this one falls with a death.
    int32_t nRemaining;
    // Set by the first successful spawn. It lets A5Q5IsFightOver tell "none left" from "none
    // called yet", as nRemaining is 0 in both cases.
    uint8_t bFightOn;
    // Set when a player starts the game with this quest completed or closed; A5Q5ObjInitFunc73
    // reads it to choose between an opened and a neutral object.
    uint8_t bDoneBefore;
    int32_t nRitualObjectMode;
    uint32_t dwRitualObjectId;
    int32_t nLiveCount;
    uint8_t bDoorKnown;
    uint32_t dwDoorId;
    // Holds the mode the door ends up in, not the one it passes through: it already says opened
    // while the object itself is still operating.
    int32_t nDoorMode;
};

// Rows are addressed by position: rows 0 to 4 through sgcRowByState, and rows 3, 4 and 5 also by
// literal numbers in A5Q5NpcActivate, so a row inserted in the middle shifts them all. The number
// closing each row is the count of entries filled in and must be changed along with them. Rows 3
// and 5 carry the same words and differ in the last value of each entry, 2 against 0.
constexpr std::array<SQUESTNPCTEXTROW, 6> sgcTexts = {{
    {{{MONSTER_SHIELD_MARSHAL, 20153, 0}}, 1},
    {{{MONSTER_RUNESMITH, 20157, 2},
      {MONSTER_HOLD_STEWARD, 20155, 2},
      {MONSTER_MOUNTAIN_HEALER, 20158, 2},
      {MONSTER_SHIELD_MARSHAL, 20154, 2},
      {MONSTER_CHRONICLER, 20156, 2}},
     5},
    {{{MONSTER_RUNESMITH, 20162, 2},
      {MONSTER_HOLD_STEWARD, 20160, 2},
      {MONSTER_CHRONICLER, 20161, 2},
      {MONSTER_MOUNTAIN_HEALER, 20163, 2},
      {MONSTER_SHIELD_MARSHAL, 20159, 2}},
     5},
    {{{MONSTER_RUNESMITH, 20167, 2},
      {MONSTER_HOLD_STEWARD, 20165, 2},
      {MONSTER_CHRONICLER, 20166, 2},
      {MONSTER_MOUNTAIN_HEALER, 20168, 2},
      {MONSTER_SHIELD_MARSHAL, 20164, 2}},
     5},
    {{{MONSTER_PIT_KEEPER, 20002, 0}, {MONSTER_RESERVED538, 20002, 0}, {MONSTER_PIT_STEWARD, 20002, 0}}, 3},
    {{{MONSTER_RUNESMITH, 20167, 0},
      {MONSTER_HOLD_STEWARD, 20165, 0},
      {MONSTER_CHRONICLER, 20166, 0},
      {MONSTER_MOUNTAIN_HEALER, 20168, 0},
      {MONSTER_SHIELD_MARSHAL, 20164, 0}},
     5},
}};

// Indexed by quest state: state 1 gives row 0, the marshal's intro, and state 3 gives row 2. The
// -1 for state 0 means that nothing is registered.
constexpr std::array<int32_t, 6> sgcRowByState = {-1, 0, 1, 2, 3, 4};

// The town characters' words after the win and the flags they set.
constexpr std::array<SA5TOWNTALK, 5> sgcTalks = {{
    {MONSTER_RUNESMITH, 20167, 5},
    {MONSTER_HOLD_STEWARD, 20165, 6},
    {MONSTER_CHRONICLER, 20166, 7},
    {MONSTER_MOUNTAIN_HEALER, 20168, 8},
    {MONSTER_SHIELD_MARSHAL, 20164, 9},
}};

SA5Q5DATA* sData(SQUESTINFO* pQuest)
{
    return QuestsData<SA5Q5DATA>(pQuest);
}

bool sFlag(SGAMEDATA* ptGame, HUNIT hPlayer, int nFlag)
{
    return QuestsFlag(ptGame, hPlayer, QUESTINDEX_A5_RITUAL, nFlag);
}

SQUESTINFO* sQuest(SGAMEDATA* ptGame)
{
    return QuestsGetScriptQuest(ptGame, QUESTID_A5_RITUAL, QUESTINDEX_A5_RITUAL);
}

void sBroadcast(SQUESTINFO* pQuest, uint8_t bStatus)
{
    QuestsSetStatusForAll<QUESTID_A5_RITUAL, QUESTINDEX_A5_RITUAL>(pQuest, bStatus, 1);
}

void sSetStatus(SQUESTINFO* pQuest, uint8_t bStatus)
{
    QUESTSSetStatus(pQuest, bStatus, nullptr, QuestsStatusStep<QUESTID_A5_RITUAL, QUESTINDEX_A5_RITUAL>, 1);
}

// Level 20, 40 or 60 by difficulty.
bool sStrongEnough(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    return QuestsPlayerLevel(hPlayer) >= 20 * (ptGame->bDifficulty + 1);
}

// Writes the current state into the players' records, with the state number doubling as the flag
// number. Only states 2 and 3 are recorded, so callers must set the new state first.
// A5Q5PlayerStarted later restores the quest from such flags.
void sUpdateRecords(SQUESTINFO* pQuest)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            if (sStrongEnough(ptGame, hPlayer) &&
                                !sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED) &&
                                (pQuest->bState == 2 || pQuest->bState == 3))
                            {
                                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A5_RITUAL, pQuest->bState);
                            }
                        });
}

// Returns 0 to 2 for a known class and -1 otherwise; callers must test for the negative value
// before they index with it.
int32_t sSlotOfClass(const std::array<int32_t, sgcAltars>& tClasses, int32_t nClass)
{
    const auto it = std::find(tClasses.begin(), tClasses.end(), nClass);
    return it != tClasses.end() ? static_cast<int32_t>(it - tClasses.begin()) : -1;
}

// An id of 0 means that the object has not been registered yet, so no search is made and the
// result is null.
HUNIT sFindObject(SGAMEDATA* ptGame, uint32_t dwId)
{
    return dwId != 0 ? SUnitFindUnit(ptGame, UNIT_OBJECT, dwId) : nullptr;
}

// Takes a monster out of the world (its room keeps an event to say so).
void sRemoveMonster(SGAMEDATA* ptGame, HUNIT hMonster)
{
    SMONSTERMODEPARAM tMode{};
    if (MonModeInitParam(hMonster, MONMODE_DEAD, &tMode))
    {
        MonModeSetMode(ptGame, &tMode, 0);
    }
    // A monster that stands in no room has nothing to leave, so the event, the collision and the
    // removal are all skipped together.
    if (const HROOM hRoom = UnitGetRoom(hMonster))
    {
        DungeonAddRoomEvent(hRoom, UnitGetType(hMonster), hMonster);
        UnitResetCollision(hMonster);
        UnitRemoveFromRoom(hMonster);
    }
}

// Back to idle: the called superunique gone, the altars and the ritual
// object closed.
void sResetAltars(SQUESTINFO* pQuest)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA5Q5DATA* ptData = sData(pQuest);
    for (int32_t n = 0; n < sgcAltars; ++n)
    {
        if (ptData->bSpawned[n] == 0)
        {
            continue;
        }
        if (const HUNIT hMonster = SUnitFindUnit(ptGame, UNIT_MONSTER, ptData->dwSpawnId[n]))
        {
            if (StatsGetState(hMonster, STATE_UNINTERRUPTABLE))
            {
                SUnitSetTimedDeathState(hMonster, 0);
            }
            if (UnitGetRoom(hMonster) != nullptr)
            {
                sRemoveMonster(ptGame, hMonster);
            }
            // Both counts are held at 0 or above, because a monster that already died may still be
            // found here after A5Q5MonsterKilled has lowered nRemaining for it.
            ptData->nSpawnCount = std::max(ptData->nSpawnCount - 1, 0);
            ptData->nRemaining = std::max(ptData->nRemaining - 1, 0);
        }
        else
        {
            // The monster is not among the live units, so it is looked for among the stored
            // inactive ones by class. The counts are not lowered on this path; sStartRitual sets
            // both to 0 before the next ritual.
            SUnitInactiveRemoveClass(ptGame, UNIT_MONSTER, MONSTER_PIT_JUMPER + n, sgcAct);
        }
        ptData->bSpawned[n] = 0;
    }
    ptData->bFightOn = 0;
    for (int32_t n = 0; n < sgcAltars; ++n)
    {
        ptData->bDeadMark[n] = 0;
        if (const HUNIT hAltar = sFindObject(ptGame, ptData->dwAltarId[n]))
        {
            UnitSetMode(hAltar, OBJECTMODE_NEUTRAL);
        }
        // Stored even when the altar object was not found. Otherwise sInitAltar would later
        // restore a stale mode, and sStartRitual would refuse to begin because one altar did not
        // look idle.
        ptData->nAltarMode[n] = OBJECTMODE_NEUTRAL;
    }
    ptData->nRitualObjectMode = OBJECTMODE_NEUTRAL;
    if (const HUNIT hRitual = sFindObject(ptGame, ptData->dwRitualObjectId))
    {
        UnitSetMode(hRitual, OBJECTMODE_NEUTRAL);
    }
}

// Experience up to the end of the player's level span, levelling as it goes.
void sAwardExperience(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    QUESTSSendPlayerRecord(ptGame, hPlayer);
    const int32_t nClass = UnitGetClass(hPlayer);
    const int32_t nMax = DataTablesGetMaxLevel(nClass);
    int32_t nLevel = StatsGetUnitStat(hPlayer, STAT_LEVEL, 0);
    // Leaving here at the top level also keeps the lookup of nLevel + 1 below from asking for a
    // level past the maximum.
    if (nLevel >= nMax)
    {
        return;
    }
    const uint32_t dwSpan =
        DataTablesGetExperienceForLevel(nClass, nLevel + 1) - DataTablesGetExperienceForLevel(nClass, nLevel);
    // The difficulty is capped at 2 so that it cannot index past the table, and the reward is then
    // cut to the span.
    int64_t nAmount = std::min<int64_t>(sgcExperience[std::min<size_t>(ptGame->bDifficulty, 2)], dwSpan);
    // Each pass levels the player up once: at most the levels left.
    for (int32_t nPass = 0; nAmount > 0 && nLevel < nMax && nPass <= nMax; ++nPass)
    {
        // Read again on each pass, since the level-up of the previous pass may have changed both
        // values.
        const int64_t nNext = StatsGetUnitBaseStat(hPlayer, STAT_LEVEL_EXPERIENCE, 0);
        const int64_t nHave = StatsGetUnitBaseStat(hPlayer, STAT_EXPERIENCE, 0);
        const int64_t nDelta = nNext - nHave;
        // A level is taken only if the amount covers the whole gap. With a gap of 0 or less there
        // is nothing to step over, so the rest is added in one go and the loop ends.
        if (nDelta > 0 && nAmount >= nDelta)
        {
            StatsSetUnitStat(hPlayer, STAT_EXPERIENCE, static_cast<int32_t>(nNext), 0);
            StatsSetUnitStat(hPlayer, STAT_LAST_EXPERIENCE_GAIN, static_cast<int32_t>(nDelta), 0);
            PlayerApplyLevelUp(ptGame, hPlayer);
            nAmount -= nDelta;
            nLevel = StatsGetUnitStat(hPlayer, STAT_LEVEL, 0);
        }
        else
        {
            StatsSetUnitStat(hPlayer, STAT_EXPERIENCE, static_cast<int32_t>(nHave + nAmount), 0);
            nAmount = 0;
        }
    }
}

// Hands out the win in a fixed order: first the killer, then the players in the level with their
// parties, and last a mark for those who got nothing. The order matters because the last pass
// finds the unrewarded by the flags the earlier ones set. hKiller may be null; hMonster must not
// be, as its position places the win object.
void sWin(SQUESTINFO* pQuest, HUNIT hMonster, HUNIT hKiller)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const auto fnReward = [&](HUNIT hPlayer)
    {
        // Setting this flag is what stops a second reward: fnMay reads it, and a player can be met
        // as killer, as someone in the level and as a party member.
        QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A5_RITUAL, QUESTFLAG_COMPLETED);
        QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A5_RITUAL, QUESTFLAG_CREDITED);
        sAwardExperience(ptGame, hPlayer);
    };
    const auto fnMay = [&](HUNIT hPlayer)
    { return !sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED) && sStrongEnough(ptGame, hPlayer); };
    // The killer is not asked where it stands, unlike the players in the pass below.
    if (hKiller != nullptr && fnMay(hKiller))
    {
        fnReward(hKiller);
    }
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            if (QuestsUnitLevel(hPlayer) != LEVEL_SUMMIT_HALLS || !fnMay(hPlayer))
                            {
                                return;
                            }
                            fnReward(hPlayer);
                            QuestsForEachPartyMember(ptGame, hPlayer,
                                                     [&](HUNIT hMember)
                                                     {
                                                         // A party member need not be in the ritual level,
                                                         // only in the same act, but must still meet the
                                                         // level demand on its own.
                                                         if (fnMay(hMember) &&
                                                             QuestsUnitAct(hMember) == sgcAct)
                                                         {
                                                             fnReward(hMember);
                                                         }
                                                     });
                        });
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            // Players who completed the quest in an earlier game are left out too,
                            // since their completed flag is already set.
                            if (!sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED) &&
                                !sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED))
                            {
                                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A5_RITUAL, QUESTFLAG_SAW_COMPLETED);
                                QUESTSSendQuestDone(hPlayer, QUESTID_A5_RITUAL, 0);
                            }
                        });
    QUESTSSetState(pQuest, 5, __FILE__, __LINE__);
    if (const HROOM hRoom = UnitGetRoom(hMonster))
    {
        SUnitAllocUnit(UNIT_OBJECT, OBJECT_RITUAL_WIN, UnitGetPosX(hMonster), UnitGetPosY(hMonster), ptGame,
                       hRoom, 1, OBJECTMODE_NEUTRAL, 0);
    }
    QUESTSSequenceFollow(pQuest);
    if (pQuest->bStatus != 13)
    {
        sBroadcast(pQuest, 13);
    }
}

// Operates the altars whose monsters have died. It returns 1 and clears bTimerArmed when its work
// is done or the ritual was broken off. It returns 0, with the flag still set, while a marked
// altar cannot be found, so the mark survives for another try.
uint8_t A5Q5AltarTimer(SGAMEDATA* ptGame, SQUESTINFO* pQuest)
{
    SA5Q5DATA* ptData = sData(pQuest);
    if (ptData->nPortalCount != 0 || ptData->bPortalsGone == 0)
    {
        ptData->bTimerArmed = 0;
        return 1;
    }
    bool bMissing = false;
    for (int32_t n = 0; n < sgcAltars; ++n)
    {
        if (ptData->bDeadMark[n] == 0)
        {
            continue;
        }
        const HUNIT hAltar = sFindObject(ptGame, ptData->dwAltarId[n]);
        if (hAltar == nullptr)
        {
            bMissing = true;
            continue;
        }
        QuestsOperateObject(ptGame, hAltar);
        // Cleared per altar, so a later run caused by one missing altar does not operate the
        // others a second time.
        ptData->bDeadMark[n] = 0;
        ptData->nAltarMode[n] = OBJECTMODE_OPENED;
    }
    if (bMissing)
    {
        return 0;
    }
    ptData->bTimerArmed = 0;
    return 1;
}

// Yields 1 only for the marshal in state 1, and only if the player's record exists and does not
// show the quest completed. A missing record counts as 0.
uint8_t A5Q5ActiveFilter(SQUESTINFO* pQuest, int32_t nNpcClass, HUNIT, SQUESTRECORD* hRecord, HUNIT)
{
    return nNpcClass == MONSTER_SHIELD_MARSHAL && pQuest->bState == 1 && hRecord != nullptr &&
                   !QuestRecordGetFlag(hRecord, QUESTINDEX_A5_RITUAL, QUESTFLAG_COMPLETED)
               ? 1
               : 0;
}

// Moves a fresh quest from state 0 to 1, which makes the marshal's intro available. While the
// quest is in the game and not in state 5 it holds here; otherwise the call is passed on to the
// next quest.
uint8_t A5Q5Sequence(SQUESTINFO* pQuest)
{
    if (pQuest->bState != 5 && pQuest->bInGame != 0)
    {
        if (pQuest->bState == 0)
        {
            pQuest->bState = 1;
        }
        return 1;
    }
    return QUESTSSequenceFollow(pQuest);
}

void A5Q5NpcActivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (hPlayer == nullptr || pQuest->bInGame == 0)
    {
        return;
    }
    // Without a unit the class becomes -1, which matches no town character and falls outside the
    // steward range below.
    const int32_t nNpc = pqParam->hUnit != nullptr ? UnitGetClass(pqParam->hUnit) : -1;
    if (sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED))
    {
        if (const SA5TOWNTALK* ptTalk = A5TalkOf(sgcTalks, nNpc))
        {
            // A town character whose words have not been heard uses row 5. Once A5Q5NpcMessage has
            // set that character's flag, row 3 takes over, but only for players who were credited
            // with the win.
            if (!sFlag(ptGame, hPlayer, ptTalk->nFlag))
            {
                QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, 5);
            }
            else if (sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED))
            {
                QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, 3);
            }
        }
        return;
    }
    // Relies on the class numbers from pit keeper to pit steward being consecutive. The word is
    // offered only until a ritual starts, and again after a reset clears bRitualStarted.
    if (nNpc >= MONSTER_PIT_KEEPER && nNpc <= MONSTER_PIT_STEWARD && sData(pQuest)->bRitualStarted == 0)
    {
        QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, 4);
    }
    // The size test comes first so that a state above 5 never indexes past the table.
    if (pQuest->bState < sgcRowByState.size() && sgcRowByState[pQuest->bState] >= 0)
    {
        QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, sgcRowByState[pQuest->bState]);
    }
}

// Starts the ritual when no portal stands and every altar is idle.
void sStartRitual(SQUESTINFO* pQuest)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA5Q5DATA* ptData = sData(pQuest);
    if (ptData->nPortalCount > 0 || std::any_of(ptData->nAltarMode.begin(), ptData->nAltarMode.end(),
                                                [](int32_t n) { return n != OBJECTMODE_NEUTRAL; }))
    {
        return;
    }
    std::array<HUNIT, sgcAltars> hAltars{};
    for (int32_t n = 0; n < sgcAltars; ++n)
    {
        // All three altars are looked up before one of them is touched. If one is missing the
        // function returns with nothing changed, so no ritual can start with only part of its
        // altars.
        hAltars[n] = sFindObject(ptGame, ptData->dwAltarId[n]);
        if (hAltars[n] == nullptr)
        {
            return;
        }
    }
    for (const HUNIT hAltar : hAltars)
    {
        if (const HROOM hRoom = UnitGetRoom(hAltar))
        {
            DungeonSetRoomReleaseFlag(hRoom, 0);
        }
    }
    for (int32_t n = 0; n < sgcAltars; ++n)
    {
        UnitSetMode(hAltars[n], OBJECTMODE_SPECIAL1);
        UnitResetCollision(hAltars[n]);
        // No monster is spawned here: the altar only gets its event, and A5Q5AltarHook does the
        // calling. The hook schedules this same event again for its retries.
        QuestsScheduleEvent(ptGame, hAltars[n], QUESTS_OBJECT_EVENT_QUEST, sgcAltarDelay);
        ptData->nAltarMode[n] = OBJECTMODE_SPECIAL1;
    }
    // Starts both counts afresh, whatever an earlier, broken-off ritual left in them.
    ptData->nSpawnCount = 0;
    ptData->nRemaining = 0;
    ptData->bRitualStarted = 1;
    ptData->bPortalsGone = 1;
}

// Acts on the word that arrives in nArg2, with the character's class in nArg1. The intro moves
// state 1 to 2, the ritual word starts the fight, and the marker and town words only set flags on
// the player.
void A5Q5NpcMessage(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (hPlayer == nullptr)
    {
        return;
    }
    const int32_t nWord = pqParam->nArg2;
    if (nWord == sgcWordIntro && pqParam->nArg1 == MONSTER_SHIELD_MARSHAL)
    {
        if (pQuest->bInGame != 0 && pQuest->bState == 1)
        {
            QUESTSSetState(pQuest, 2, __FILE__, __LINE__);
            if (pQuest->bStatus != 1)
            {
                sBroadcast(pQuest, 1);
            }
            sUpdateRecords(pQuest);
            sData(pQuest)->bIntroPending = 1;
        }
    }
    else if (nWord == sgcWordRitual)
    {
        if (pQuest->bInGame != 0 && pQuest->bState < 4 && pQuest->bStatus != 3)
        {
            sBroadcast(pQuest, 3);
        }
        // Called whatever the quest's state and even if the quest is not in the game; sStartRitual
        // does its own checks on portals and altars.
        sStartRitual(pQuest);
    }
    else if (nWord == sgcWordMarker)
    {
        QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A5_RITUAL, QUESTFLAG_A5_RITUAL_MARKER_HEARD);
    }
    else if (const SA5TOWNTALK* ptTalk = A5TalkOf(sgcTalks, pqParam->nArg1);
             ptTalk != nullptr && ptTalk->nWord == nWord)
    {
        QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A5_RITUAL, ptTalk->nFlag);
    }
}

void A5Q5NpcDeactivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SA5Q5DATA* ptData = sData(pQuest);
    if (pqParam->hUnit != nullptr && UnitGetClass(pqParam->hUnit) == MONSTER_SHIELD_MARSHAL &&
        ptData->bIntroPending == 1)
    {
        sBroadcast(pQuest, 1);
        ptData->bIntroPending = 0;
    }
}

// One call can pass through both halves, as nArg1 is tested against Frosthold and nArg2 against
// the ritual level. A player who has completed the quest returns from the first half, so such a
// move skips the second.
void A5Q5ChangedLevel(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA5Q5DATA* ptData = sData(pQuest);
    const HUNIT hPlayer = pqParam->hPlayer;
    if (pqParam->nArg1 == LEVEL_FROSTHOLD)
    {
        QUESTSQuestRemovePlayer(pQuest, pqParam);
        if (pQuest->bInGame == 0 || hPlayer == nullptr || sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED))
        {
            return;
        }
        if (pQuest->bState == 2)
        {
            QUESTSSetState(pQuest, 3, __FILE__, __LINE__);
            if (pQuest->bStatus != 1)
            {
                sBroadcast(pQuest, 1);
            }
            // Has to follow the change to state 3, because the state is what gets written to the
            // records.
            sUpdateRecords(pQuest);
        }
    }
    if (pqParam->nArg2 != LEVEL_SUMMIT_HALLS)
    {
        return;
    }
    bool bChanged = false;
    // Tested before the state is raised below, so an arrival in state 2 does not send status 2: it
    // only moves the state to 3. A later arrival, with state 3 and status still 1, does send it.
    if (pQuest->bStatus < 2 && pQuest->bState > 2)
    {
        sBroadcast(pQuest, 2);
        bChanged = true;
    }
    if (pQuest->bState < 3)
    {
        QUESTSSetState(pQuest, 3, __FILE__, __LINE__);
        sUpdateRecords(pQuest);
    }
    else if (bChanged)
    {
        sUpdateRecords(pQuest);
    }
    if (ptData->bWon == 0 && ptData->bDoorKnown != 0 && ptData->nDoorMode == OBJECTMODE_NEUTRAL)
    {
        if (const HUNIT hDoor = sFindObject(ptGame, ptData->dwDoorId))
        {
            ptData->nDoorMode = OBJECTMODE_OPENED;
            UnitSetMode(hDoor, OBJECTMODE_OPERATING);
        }
    }
}

// Books a death on its altar and wins when the last called monster falls. Deaths count only while
// the ritual runs and no portal stands. The altar itself is operated later by the timer; here it
// is marked and a missile is sent towards it.
void A5Q5MonsterKilled(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA5Q5DATA* ptData = sData(pQuest);
    const HUNIT hMonster = pqParam->hUnit;
    if (ptData->bPortalsGone == 0 || ptData->bRitualStarted == 0 || ptData->nPortalCount != 0 ||
        hMonster == nullptr)
    {
        return;
    }
    // Armed before the class is checked, so the death of an unrelated monster during the ritual
    // also starts the timer. With no marks set it simply finishes and clears the flag.
    if (ptData->bTimerArmed == 0)
    {
        ptData->bTimerArmed = 1;
        QUESTSAddTimer(pQuest, A5Q5AltarTimer, sgcAltarTimerInterval);
    }
    const int32_t nSlot = sSlotOfClass(sgcAltarMonster, UnitGetClass(hMonster));
    if (nSlot < 0)
    {
        return;
    }
    ptData->bDeadMark[nSlot] = 1;
    if (const HUNIT hAltar = sFindObject(ptGame, ptData->dwAltarId[nSlot]))
    {
        SMISSILEPARAM tParam{};
        tParam.dwFlags = 0x420;
        tParam.hOwner = hMonster;
        tParam.hSource = hMonster;
        tParam.nMissile = MISSILE_ALTAR_SOUL;
        tParam.nTargetX = UnitGetPosX(hAltar);
        tParam.nTargetY = UnitGetPosY(hAltar);
        tParam.nSkillLevel = 1;
        if (const HUNIT hMissile = MissileCreate(ptGame, &tParam))
        {
            // The missile carries the altar's id, not its handle.
            MissileSetParam(hMissile, static_cast<int32_t>(UnitGetId(hAltar)));
        }
    }
    QUESTSBroadcastNotice(ptGame, sgcNoticeAltarDead);
    // With three called, the count goes 3 to 2 and 2 to 1, returning both times, and 1 to 0 falls
    // through to the win. If it was already 0 it becomes -1, is set back to 0 and does not win.
    if (--ptData->nRemaining != 0)
    {
        ptData->nRemaining = std::max(ptData->nRemaining, 0);
        return;
    }
    // Set even when the quest is not in the game, so the doors and portals treat the ritual as
    // won, while the rewards below need the quest in play.
    ptData->bWon = 1;
    if (pQuest->bInGame != 0)
    {
        sWin(pQuest, hMonster, pqParam->hPlayer);
    }
}

// Restores the quest from the flags of the player who joins. A completed or closed quest leaves
// state and status alone. State 3 is tested before state 2, because a player who got that far can
// carry both flags.
void A5Q5PlayerStarted(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (hPlayer == nullptr)
    {
        return;
    }
    if (sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED) || sFlag(ptGame, hPlayer, QUESTFLAG_CLOSED))
    {
        sData(pQuest)->bDoneBefore = 1;
    }
    else if (sFlag(ptGame, hPlayer, QUESTFLAG_A5_RITUAL_REACHED_STATE3))
    {
        pQuest->bStatus = 1;
        pQuest->bState = 3;
    }
    else if (sFlag(ptGame, hPlayer, QUESTFLAG_A5_RITUAL_REACHED_STATE2))
    {
        pQuest->bStatus = 1;
        pQuest->bState = 2;
    }
}

bool sInRitualLevel(HUNIT hUnit)
{
    return QuestsUnitLevel(hUnit) == LEVEL_SUMMIT_HALLS;
}

void sInitAltar(SOBJECTINITPARAM* ptParam, int32_t nSlot)
{
    SQUESTINFO* pQuest = sQuest(ptParam->ptGame);
    if (pQuest == nullptr)
    {
        return;
    }
    SA5Q5DATA* ptData = sData(pQuest);
    ptData->dwAltarId[nSlot] = UnitGetId(ptParam->hObject);
    const int32_t nClassSlot = sSlotOfClass(sgcAltarClass, UnitGetClass(ptParam->hObject));
    // The mode comes from the slot of the object's own class; nSlot serves only as a fallback for
    // a class outside the three. This brings an altar back in the mode the ritual has reached.
    UnitSetMode(ptParam->hObject, ptData->nAltarMode[nClassSlot >= 0 ? nClassSlot : nSlot]);
}

int32_t sRefuse(SOBJECTPARAM* ptParam)
{
    if (ptParam->hPlayer != nullptr && UnitGetType(ptParam->hPlayer) == UNIT_PLAYER)
    {
        SUnitQueueEventCode(ptParam->hPlayer, sgcEventRefused, ptParam->hPlayer);
    }
    return 1;
}

bool sIsPlayer(HUNIT hUnit)
{
    return hUnit != nullptr && UnitGetType(hUnit) == UNIT_PLAYER;
}

} // namespace

// Counts a portal opened in the ritual level and breaks off the ritual. Portals in other levels,
// and those opened after the win, change nothing.
void A5Q5PortalOpened(SGAMEDATA* ptGame, HUNIT hPortal)
{
    if (hPortal == nullptr || !sInRitualLevel(hPortal))
    {
        return;
    }
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr || sData(pQuest)->bWon != 0)
    {
        return;
    }
    SA5Q5DATA* ptData = sData(pQuest);
    ++ptData->nPortalCount;
    ptData->bPortalsGone = 0;
    ptData->bRitualStarted = 0;
    sResetAltars(pQuest);
}

void A5Q5PortalRemoved(SGAMEDATA* ptGame, HUNIT hPortal)
{
    if (hPortal == nullptr || !sInRitualLevel(hPortal))
    {
        return;
    }
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr)
    {
        return;
    }
    SA5Q5DATA* ptData = sData(pQuest);
    // A portal that was never counted (opened after the win) takes nothing
    // away: the count stays at 0.
    ptData->nPortalCount = std::max(ptData->nPortalCount - 1, 0);
    // Closing the portal does not bring the ritual back, because opening it cleared
    // bRitualStarted; the word at the ritual object is needed again.
    if (ptData->nPortalCount == 0 && ptData->bRitualStarted != 0)
    {
        ptData->bPortalsGone = 1;
    }
}

// Breaks off a running ritual when nobody alive is left in the level. Dead and dying players do
// not count, so a party that has fallen to the last player resets it as well. hPlayer is counted
// too while it still stands in the level alive.
void A5Q5CheckLevelEmpty(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    if (hPlayer == nullptr || !sInRitualLevel(hPlayer))
    {
        return;
    }
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr || pQuest->bInGame == 0)
    {
        return;
    }
    SA5Q5DATA* ptData = sData(pQuest);
    if (ptData->nPortalCount != 0 || ptData->bWon != 0 || ptData->bPortalsGone == 0)
    {
        return;
    }
    ptData->nLiveCount = 0;
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hOther)
                        {
                            const int32_t nMode = UnitGetMode(hOther);
                            if (sInRitualLevel(hOther) && nMode != PMODE_DEATH && nMode != PMODE_DEAD)
                            {
                                ++ptData->nLiveCount;
                            }
                        });
    if (ptData->nLiveCount == 0)
    {
        ptData->bPortalsGone = 0;
        ptData->bRitualStarted = 0;
        sResetAltars(pQuest);
    }
}

// A quest that cannot be found counts as "not gone", so A5Q5TestPortalsGone answers 0 in that
// case.
BOOL A5Q5TestPortalsNotGone(SGAMEDATA* ptGame)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    return pQuest == nullptr || sData(pQuest)->bPortalsGone == 0 ? 1 : 0;
}

BOOL A5Q5TestPortalsGone(SGAMEDATA* ptGame)
{
    return A5Q5TestPortalsNotGone(ptGame) ? 0 : 1;
}

int32_t A5Q5GetPortalCount(SGAMEDATA* ptGame)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    return pQuest != nullptr ? sData(pQuest)->nPortalCount : 0;
}

// Blocks from the start of the quest until the win, whether or not a ritual is running. The data
// pointer and the filter are checked first because sData reads the block as this quest's own type.
BOOL A5Q5IsEntryBlocked(SQUESTINFO* pQuest, HUNIT, int32_t)
{
    return pQuest->pData != nullptr && pQuest->eFilter == QUESTINDEX_A5_RITUAL && pQuest->bInGame != 0 &&
                   sData(pQuest)->bWon == 0
               ? 1
               : 0;
}

BOOL A5Q5IsFightOver(SGAMEDATA* ptGame)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    return pQuest != nullptr && sData(pQuest)->bFightOn != 0 && sData(pQuest)->nRemaining == 0 ? 1 : 0;
}

// Calls the superunique of one altar. Success moves the altar to its second special mode, which
// keeps a repeated event from calling another. If a portal stands, all the altars are reset
// instead.
void A5Q5AltarHook(SGAMEDATA* ptGame, SQUESTINFO*, HUNIT hObject)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    const int32_t nSlot = sSlotOfClass(sgcAltarClass, UnitGetClass(hObject));
    if (pQuest == nullptr || nSlot < 0)
    {
        return;
    }
    SA5Q5DATA* ptData = sData(pQuest);
    if (UnitGetMode(hObject) == OBJECTMODE_SPECIAL2 || ptData->nSpawnCount >= sgcAltars)
    {
        return;
    }
    if (ptData->nPortalCount > 0)
    {
        sResetAltars(pQuest);
        return;
    }
    const int32_t nRow = sgtDataTables.pwSuperUniqueLookup[static_cast<size_t>(sgcAltarSuperUnique[nSlot])];
    const SQUESTSPAWNAT tAt = {UnitGetPosX(hObject), UnitGetPosY(hObject), MONPRESET_SUPERUNIQUE, nRow};
    // A superunique with no row and a failed spawn both end as null, and both lead to another try
    // after sgcAltarRetry.
    const HUNIT hMonster = nRow != SUPERUNIQUE_NONE ? QUESTSSpawnMonsterAt(ptGame, hObject, tAt) : nullptr;
    if (hMonster == nullptr)
    {
        QuestsScheduleEvent(ptGame, hObject, QUESTS_OBJECT_EVENT_QUEST, sgcAltarRetry);
        return;
    }
    UnitSetMode(hObject, OBJECTMODE_SPECIAL2);
    ptData->nAltarMode[nSlot] = OBJECTMODE_SPECIAL2;
    ptData->bSpawned[ptData->nSpawnCount] = 1;
    ptData->dwSpawnId[ptData->nSpawnCount] = UnitGetId(hMonster);
    ++ptData->nSpawnCount;
    ++ptData->nRemaining;
    ptData->bFightOn = 1;
}

// The function numbers do not follow the slots: 65 is slot 0, 63 is slot 1 and 64 is slot 2.
void A5Q5ObjInitFunc65(SOBJECTINITPARAM* ptParam)
{
    sInitAltar(ptParam, 0);
}

void A5Q5ObjInitFunc63(SOBJECTINITPARAM* ptParam)
{
    sInitAltar(ptParam, 1);
}

void A5Q5ObjInitFunc64(SOBJECTINITPARAM* ptParam)
{
    sInitAltar(ptParam, 2);
}

void A5Q5ObjInitFunc72(SOBJECTINITPARAM* ptParam)
{
    if (SQUESTINFO* pQuest = sQuest(ptParam->ptGame))
    {
        sData(pQuest)->dwRitualObjectId = UnitGetId(ptParam->hObject);
        // Reuses the stored mode, so the object stays opened during a ritual and becomes usable
        // again only after sResetAltars has made it neutral.
        UnitSetMode(ptParam->hObject, sData(pQuest)->nRitualObjectMode);
    }
}

void A5Q5ObjInitFunc73(SOBJECTINITPARAM* ptParam)
{
    if (SQUESTINFO* pQuest = sQuest(ptParam->ptGame))
    {
        UnitSetMode(ptParam->hObject,
                    sData(pQuest)->bDoneBefore != 0 ? OBJECTMODE_OPENED : OBJECTMODE_NEUTRAL);
    }
}

void A5Q5ObjInitFunc76(SOBJECTINITPARAM* ptParam)
{
    SQUESTINFO* pQuest = sQuest(ptParam->ptGame);
    if (pQuest == nullptr)
    {
        return;
    }
    SA5Q5DATA* ptData = sData(pQuest);
    ptData->bDoorKnown = 1;
    ptData->dwDoorId = UnitGetId(ptParam->hObject);
    UnitSetMode(ptParam->hObject, ptData->nDoorMode);
    // Before the win the door opens as soon as it is initialised. The stored mode jumps to opened
    // at once, so a later initialisation shows it open without running the operating mode again.
    if (ptData->bWon == 0 && ptData->nDoorMode != OBJECTMODE_OPENED)
    {
        ptData->nDoorMode = OBJECTMODE_OPENED;
        UnitSetMode(ptParam->hObject, OBJECTMODE_OPERATING);
    }
}

// Rows 62 to 64: the altars answer with a refusal.
int32_t A5Q5ObjOperateFunc62(SOBJECTPARAM* ptParam)
{
    return sQuest(ptParam->ptGame) != nullptr ? sRefuse(ptParam) : 1;
}

// Use of the ritual object. It does not start the ritual itself: it sends the ritual word to the
// player, and the ritual starts when A5Q5NpcMessage receives that word. Only a neutral object
// reacts, so one use holds until a reset.
int32_t A5Q5ObjOperateFunc65(SOBJECTPARAM* ptParam)
{
    SGAMEDATA* ptGame = ptParam->ptGame;
    SQUESTINFO* pQuest = sQuest(ptGame);
    const HUNIT hObject = ptParam->hObject;
    if (pQuest == nullptr || UnitGetMode(hObject) != OBJECTMODE_NEUTRAL)
    {
        return 1;
    }
    SA5Q5DATA* ptData = sData(pQuest);
    if (pQuest->bInGame == 0 || pQuest->bState < 4)
    {
        if (ptData->nPortalCount > 0)
        {
            QuestsForEachPlayer(ptGame,
                                [&](HUNIT hPlayer)
                                {
                                    const uint32_t dwPortal = PlayerGetPortalId(hPlayer);
                                    const HUNIT hPortal = SUnitFindUnit(ptGame, UNIT_OBJECT, dwPortal);
                                    // Only portals that stand in the ritual level are removed.
                                    // They have to go because sStartRitual refuses to begin while
                                    // nPortalCount is above 0.
                                    if (hPortal != nullptr && sInRitualLevel(hPortal))
                                    {
                                        PlayerRemovePortal(ptGame, hPlayer);
                                    }
                                });
        }
        if (sIsPlayer(ptParam->hPlayer))
        {
            QUESTSSendObjectText(ptParam->hPlayer, hObject, sgcWordRitual);
        }
        if (pQuest->bInGame != 0)
        {
            // The state is only ever raised here: a group that comes to the object without hearing
            // the intro is brought to state 2, while state 3 stays as it is.
            if (pQuest->bState < 2)
            {
                QUESTSSetState(pQuest, 2, __FILE__, __LINE__);
            }
            if (pQuest->bStatus != 3)
            {
                sSetStatus(pQuest, 3);
            }
        }
    }
    UnitSetMode(hObject, OBJECTMODE_OPERATING);
    ptData->nRitualObjectMode = OBJECTMODE_OPENED;
    return 1;
}

// The way on takes two uses: the first operates the neutral object, and a later one, once it is
// opened, warps the player. In other modes nothing happens. Before the win the player gets a
// refusal while the quest is in the game or a fight is on.
int32_t A5Q5ObjOperateFunc66(SOBJECTPARAM* ptParam)
{
    SGAMEDATA* ptGame = ptParam->ptGame;
    SQUESTINFO* pQuest = sQuest(ptGame);
    const HUNIT hPlayer = ptParam->hPlayer;
    const HUNIT hObject = ptParam->hObject;
    if (pQuest == nullptr || !sIsPlayer(hPlayer))
    {
        return 1;
    }
    SA5Q5DATA* ptData = sData(pQuest);
    if (QuestsIsOpenFor(ptGame, hPlayer, QUESTINDEX_A5_RITUAL) ||
        (pQuest->bInGame != 0 && ptData->bWon == 0) || (ptData->bFightOn != 0 && ptData->bWon == 0))
    {
        return sRefuse(ptParam);
    }
    // Taken before the warp, so the release flag cleared at the first use is set again on this
    // same room.
    const HROOM hRoom = UnitGetRoom(hObject);
    if (UnitGetMode(hObject) == OBJECTMODE_NEUTRAL)
    {
        if (hRoom != nullptr)
        {
            DungeonSetRoomReleaseFlag(hRoom, 0);
        }
        QuestsOperateObject(ptGame, hObject);
    }
    else if (UnitGetMode(hObject) == OBJECTMODE_OPENED)
    {
        QUESTSWarpThroughRoomTile(ptParam);
        if (hRoom != nullptr)
        {
            DungeonSetRoomReleaseFlag(hRoom, 1);
        }
    }
    return 1;
}

int32_t A5Q5ObjOperateFunc69(SOBJECTPARAM* ptParam)
{
    SGAMEDATA* ptGame = ptParam->ptGame;
    const HUNIT hPlayer = ptParam->hPlayer;
    // Only players who completed the quest get this text, and only until A5Q5NpcMessage sets the
    // marker flag for them.
    if (sQuest(ptGame) != nullptr && sIsPlayer(hPlayer) && sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED) &&
        !sFlag(ptGame, hPlayer, QUESTFLAG_A5_RITUAL_MARKER_HEARD))
    {
        QUESTSSendObjectText(hPlayer, ptParam->hObject, sgcWordMarker);
    }
    return 1;
}

// The door behaves in opposite ways before and after the win. Before it, a neutral door opens and
// an open one refuses. After it, an open door goes back to neutral, and the next use of the
// neutral door warps the player, so a door left open takes two uses.
int32_t A5Q5ObjOperateFunc71(SOBJECTPARAM* ptParam)
{
    SQUESTINFO* pQuest = sQuest(ptParam->ptGame);
    const HUNIT hObject = ptParam->hObject;
    if (pQuest == nullptr)
    {
        return 1;
    }
    SA5Q5DATA* ptData = sData(pQuest);
    const int32_t nMode = UnitGetMode(hObject);
    if (nMode == OBJECTMODE_NEUTRAL)
    {
        if (ptData->bWon == 0)
        {
            UnitSetMode(hObject, OBJECTMODE_OPERATING);
            ptData->nDoorMode = OBJECTMODE_OPENED;
        }
        else
        {
            QUESTSWarpThroughRoomTile(ptParam);
        }
    }
    else if (nMode == OBJECTMODE_OPERATING || nMode == OBJECTMODE_OPENED)
    {
        if (ptData->bWon == 0)
        {
            sRefuse(ptParam);
            UnitSetMode(hObject, OBJECTMODE_OPENED);
        }
        else
        {
            ptData->nDoorMode = OBJECTMODE_NEUTRAL;
            UnitSetMode(hObject, OBJECTMODE_NEUTRAL);
        }
    }
    return 1;
}

// Sets up the quest with its callbacks, texts and filters. The callback table is emptied first, so
// events not listed below have no handler.
void A5Q5Init(SQUESTINFO* pQuest)
{
    pQuest->pCallback.fill(nullptr);
    pQuest->bState = 0;
    pQuest->pCallback[QUESTCALLBACK_NPCACTIVATE] = A5Q5NpcActivate;
    pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = A5Q5NpcDeactivate;
    pQuest->pCallback[QUESTCALLBACK_CHANGEDLEVEL] = A5Q5ChangedLevel;
    pQuest->pCallback[QUESTCALLBACK_MONSTERKILLED] = A5Q5MonsterKilled;
    pQuest->pCallback[QUESTCALLBACK_PLAYERLEAVINGGAME] = QUESTSLeaveRemovePlayer;
    pQuest->pCallback[QUESTCALLBACK_NPCMESSAGE] = A5Q5NpcMessage;
    pQuest->pCallback[QUESTCALLBACK_PLAYERSTARTEDGAME] = A5Q5PlayerStarted;
    pQuest->pNpcTexts = sgcTexts;
    pQuest->bActive = 1;
    pQuest->eFilter = QUESTINDEX_A5_RITUAL;
    pQuest->pStatusFilter = nullptr;
    pQuest->bDoneState = 4;
    pQuest->pActiveFilter = A5Q5ActiveFilter;
    pQuest->pSequence = A5Q5Sequence;
    pQuest->nNextQuest = QUESTID_A5_LAST;
    // The handlers above reach their shared state through this block, so it has to exist before
    // they run.
    QuestsAllocData<SA5Q5DATA>(pQuest);
}
