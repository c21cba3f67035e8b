// Quest 34 of act 5: open to the players who finished quest 33. The town's
// smith (512) opens a portal to level 121 once per game, beside himself or
// beside quest 33's anchor object; the quest ends with the death of a
// monster linked to it, and the smith's naming service is the reward.
#include <array>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/Waypoint/Waypoint.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaGame/QUESTS/QuestsHelpers.h"
#include "KaGame/QUESTS/QuestsAct5.h"
#include "KaGame/QUESTS/QuestsScriptsInternal.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/SKILLS/SkillsServices.h"

namespace
{

constexpr int32_t sgcAct = 4;
constexpr int32_t sgcWordIntro = 20137;
constexpr int32_t sgcWordReward = 20148;
// The delay handed to QUESTSAddTimer between a kill and the broadcast of status 4.
constexpr int32_t sgcStatusTimerInterval = 8;
constexpr int32_t sgcAnchorRetry = 12;
constexpr uint16_t sgcEventCredited = 82;
constexpr uint8_t sgcNoticeKilled = 17;

// One block per quest, allocated in A5Q4Init and shared by the callbacks and the exported
// functions. It holds work that one event asks for and a later one carries out.
struct SA5Q4DATA
{
    SQUESTGUIDLIST tIds; // the leave handler's list; nothing adds to it
    // Set by the first kill so that further kills add no second timer; A5Q4StatusTimer clears it.
    uint8_t bTimerArmed;
    // Set by the intro message and turned into status 1 when the conversation closes.
    uint8_t bIntroPending;
    // Stays set until a portal really opens, so a failed attempt can be repeated from the
    // Chronicler or from the anchor object.
    uint8_t bPortalRequest;
    // Shared by the Chronicler and the anchor object: whichever opens the portal first stops the
    // other from opening a second.
    uint8_t bPortalMade;
    // A separate request for games in which the quest is not running; it does not look at
    // bPortalMade.
    uint8_t bNpcPortalRequest;
};

// Each row ends with the number of entries in use, which must be kept in step when an entry is
// added. Rows 3 and 4 differ only in the last value of the Chronicler's entry: row 3 serves before
// the reward talk, row 4 after it.
constexpr std::array<SQUESTNPCTEXTROW, 5> sgcTexts = {{
    {{{MONSTER_CHRONICLER, 20137, 0}}, 1},
    {{{MONSTER_RUNESMITH, 20141, 2},
      {MONSTER_HOLD_STEWARD, 20139, 2},
      {MONSTER_MOUNTAIN_HEALER, 20140, 2},
      {MONSTER_SHIELD_MARSHAL, 20142, 2}},
     4},
    {{{MONSTER_RUNESMITH, 20145, 2},
      {MONSTER_HOLD_STEWARD, 20144, 2},
      {MONSTER_CHRONICLER, 20143, 2},
      {MONSTER_MOUNTAIN_HEALER, 20146, 2},
      {MONSTER_SHIELD_MARSHAL, 20147, 2}},
     5},
    {{{MONSTER_RUNESMITH, 20150, 2},
      {MONSTER_HOLD_STEWARD, 20149, 2},
      {MONSTER_CHRONICLER, 20148, 0},
      {MONSTER_MOUNTAIN_HEALER, 20151, 2},
      {MONSTER_SHIELD_MARSHAL, 20152, 2}},
     5},
    {{{MONSTER_RUNESMITH, 20150, 2},
      {MONSTER_HOLD_STEWARD, 20149, 2},
      {MONSTER_CHRONICLER, 20148, 2},
      {MONSTER_MOUNTAIN_HEALER, 20151, 2},
      {MONSTER_SHIELD_MARSHAL, 20152, 2}},
     5},
}};

// Indexed by bState: state 0 has no row, and each later state uses the row one below it, so state
// 3 gives row 2.
constexpr std::array<int32_t, 6> sgcRowByState = {-1, 0, 1, 2, 3, 4};

SA5Q4DATA* sData(SQUESTINFO* pQuest)
{
    return QuestsData<SA5Q4DATA>(pQuest);
}

bool sFlag(SGAMEDATA* ptGame, HUNIT hPlayer, int nFlag)
{
    return QuestsFlag(ptGame, hPlayer, QUESTINDEX_A5_PORTAL, nFlag);
}

// Quest 33 finished (or its reward due): the quest is open to the player.
bool sHasPrevious(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    return QuestsFlag(ptGame, hPlayer, QUESTINDEX_A5_PRISONER, QUESTFLAG_COMPLETED) ||
           QuestsFlag(ptGame, hPlayer, QUESTINDEX_A5_PRISONER, QUESTFLAG_REWARD_DUE);
}

// The exported functions receive only the game, so they find the quest here and test the result
// for null before using it.
SQUESTINFO* sQuest(SGAMEDATA* ptGame)
{
    return QuestsGetScriptQuest(ptGame, QUESTID_A5_PORTAL, QUESTINDEX_A5_PORTAL);
}

void sBroadcast(SQUESTINFO* pQuest, uint8_t bStatus)
{
    QuestsSetStatusForAll<QUESTID_A5_PORTAL, QUESTINDEX_A5_PORTAL>(pQuest, bStatus, 1);
}

// Copies the quest's progress into the record of each player who may take part. A5Q4PlayerStarted
// reads these flags back to restore the state, so call this after QUESTSSetState.
void sUpdateRecords(SQUESTINFO* pQuest)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            if (!sHasPrevious(ptGame, hPlayer) ||
                                !QuestsIsOpenFor(ptGame, hPlayer, QUESTINDEX_A5_PORTAL))
                            {
                                return;
                            }
                            // The state number doubles as the flag number, so only the two states
                            // that have such a flag may be written.
                            if (pQuest->bState == 2 || pQuest->bState == 3)
                            {
                                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A5_PORTAL, pQuest->bState);
                            }
                        });
}

// The level-121 portal ten steps east and five south of the unit.
bool sOpenPortal(SGAMEDATA* ptGame, HUNIT hUnit)
{
    const HROOM hRoom = UnitGetRoom(hUnit);
    // A unit outside any room cannot anchor a portal; returning false makes the callers keep their
    // request.
    if (hRoom == nullptr)
    {
        return false;
    }
    return SkillsCreatePortal(ptGame, nullptr, hRoom, UnitGetPosX(hUnit) + 10, UnitGetPosY(hUnit) + 5,
                              LEVEL_SUMMIT_HALLS_LEVEL_2, nullptr, OBJECT_LASTING_PORTAL, 1) != 0;
}

// Works out the status one player sees, from that player's record first and the shared quest only
// after it. A missing record reads as having no flags set.
uint8_t A5Q4StatusFilter(SQUESTINFO* pQuest, HUNIT, SQUESTRECORD*, SQUESTRECORD* hRecord, uint8_t* pbStatus)
{
    const auto fnFlag = [&](int nFlag)
    { return hRecord != nullptr && QuestRecordGetFlag(hRecord, QUESTINDEX_A5_PORTAL, nFlag) != 0; };
    *pbStatus = 0;
    // Completion is tested first, so it hides any credit flag still in the record and leaves the
    // status at 0.
    if (fnFlag(QUESTFLAG_COMPLETED))
    {
        return 1;
    }
    // Credited players see 4, then 5 once the reward talk has set the asked flag. Others follow
    // the shared status while the quest runs, but from state 4 on they get 0, or the completed
    // status if they were marked as having seen the end.
    if (fnFlag(QUESTFLAG_REWARD_DUE) || fnFlag(QUESTFLAG_CREDITED))
    {
        *pbStatus = fnFlag(QUESTFLAG_A5_PORTAL_ASKED) ? 5 : 4;
    }
    else if (pQuest->bInGame != 0)
    {
        *pbStatus = fnFlag(QUESTFLAG_SAW_COMPLETED) ? QUESTSTATUS_COMPLETED
                    : pQuest->bState >= 4           ? 0
                                                    : pQuest->bStatus;
    }
    return 1;
}

// Answers 1 only for the Chronicler, when he has something new to tell this player: the intro in
// state 1, or the reward talk in other states.
uint8_t A5Q4ActiveFilter(SQUESTINFO* pQuest, int32_t nNpcClass, HUNIT hPlayer, SQUESTRECORD* hRecord, HUNIT)
{
    if (nNpcClass != MONSTER_CHRONICLER || hRecord == nullptr)
    {
        return 0;
    }
    const auto fnFlag = [&](int nFlag)
    { return QuestRecordGetFlag(hRecord, QUESTINDEX_A5_PORTAL, nFlag) != 0; };
    if (pQuest->bState == 1)
    {
        return sHasPrevious(pQuest->ptGame, hPlayer) && !fnFlag(QUESTFLAG_COMPLETED) &&
                       !fnFlag(QUESTFLAG_REWARD_DUE)
                   ? 1
                   : 0;
    }
    // The asked flag is set by the reward message, so this ends once the player has heard it.
    return fnFlag(QUESTFLAG_CREDITED) && !fnFlag(QUESTFLAG_A5_PORTAL_ASKED) ? 1 : 0;
}

// Holds the quest sequence here while the quest is running and the kill has not happened; from
// state 4, or when the quest is not in this game, it passes on.
uint8_t A5Q4Sequence(SQUESTINFO* pQuest)
{
    if (pQuest->bState < 4 && pQuest->bInGame != 0)
    {
        // State 1 is the only state in which the intro is offered, so the sequence has to move the
        // quest out of 0 first.
        if (pQuest->bState == 0)
        {
            QUESTSSetState(pQuest, 1, __FILE__, __LINE__);
        }
        return 1;
    }
    return QUESTSSequenceFollow(pQuest);
}

// Picks the text row for a conversation. The tests run from the most specific case to the general
// one, and each match returns, so at most one row is registered.
void A5Q4NpcActivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (hPlayer == nullptr || !sHasPrevious(ptGame, hPlayer))
    {
        return;
    }
    const int32_t nNpc = pqParam->hUnit != nullptr ? UnitGetClass(pqParam->hUnit) : -1;
    if (nNpc == MONSTER_CHRONICLER && pQuest->bState == 1)
    {
        if (QuestsIsOpenFor(ptGame, hPlayer, QUESTINDEX_A5_PORTAL))
        {
            QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, 0);
        }
        // Returns even when the quest is not open to the player, so no later case can register a
        // row for the Chronicler in state 1.
        return;
    }
    if (sFlag(ptGame, hPlayer, QUESTFLAG_REWARD_DUE))
    {
        QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc,
                               sFlag(ptGame, hPlayer, QUESTFLAG_A5_PORTAL_ASKED) ? 4 : 3);
        return;
    }
    if (QUESTSQuestHasPlayer(pQuest, UnitGetId(hPlayer)))
    {
        QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, 4);
        return;
    }
    // The size test must stand before the table lookup: the table has six entries, so a state of 6
    // would read past its end. From state 4 on, only credited players get past this point.
    if (sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED) ||
        (pQuest->bState >= 4 && !sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED)) || pQuest->bInGame == 0 ||
        pQuest->bState >= sgcRowByState.size() || sgcRowByState[pQuest->bState] < 0)
    {
        return;
    }
    QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, sgcRowByState[pQuest->bState]);
}

// Reacts to the text the player has heard: nArg1 is compared with the NPC class and nArg2 with the
// text number.
void A5Q4NpcMessage(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    SA5Q4DATA* ptData = sData(pQuest);
    if (hPlayer == nullptr || pqParam->nArg1 != MONSTER_CHRONICLER)
    {
        return;
    }
    if (pqParam->nArg2 == sgcWordIntro && pQuest->bInGame != 0)
    {
        QUESTSSetState(pQuest, 2, __FILE__, __LINE__);
        // The status and the portal wait for the end of the conversation, where A5Q4NpcDeactivate
        // handles both marks.
        ptData->bIntroPending = 1;
        ptData->bPortalRequest = 1;
        sUpdateRecords(pQuest);
    }
    else if (pqParam->nArg2 == sgcWordReward)
    {
        sBroadcast(pQuest, pQuest->bStatus);
        QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A5_PORTAL, QUESTFLAG_A5_PORTAL_ASKED);
        if (sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED) ||
            (pQuest->bInGame == 0 && sFlag(ptGame, hPlayer, QUESTFLAG_REWARD_DUE)))
        {
            QUESTSSetState(pQuest, 5, __FILE__, __LINE__);
            QUESTSSequenceFollow(pQuest);
        }
    }
}

void A5Q4NpcDeactivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SA5Q4DATA* ptData = sData(pQuest);
    if (pqParam->hUnit == nullptr || UnitGetClass(pqParam->hUnit) != MONSTER_CHRONICLER)
    {
        return;
    }
    if (ptData->bIntroPending == 1)
    {
        sBroadcast(pQuest, 1);
        ptData->bIntroPending = 0;
    }
    // sOpenPortal comes last in the condition, so it runs only when a portal is wanted and none
    // was made. If it fails, both marks stay as they are and the next closed conversation tries
    // again.
    if (ptData->bPortalRequest != 0 && ptData->bPortalMade == 0 &&
        sOpenPortal(pQuest->ptGame, pqParam->hUnit))
    {
        ptData->bPortalMade = 1;
        ptData->bPortalRequest = 0;
    }
}

void A5Q4ChangedLevel(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    // State 3 follows state 2 only, so further level changes do not write the records again.
    if (pqParam->nArg1 == LEVEL_FROSTHOLD && pQuest->bState == 2)
    {
        QUESTSSetState(pQuest, 3, __FILE__, __LINE__);
        sUpdateRecords(pQuest);
    }
    if (pqParam->nArg2 == LEVEL_SUMMIT_HALLS_LEVEL_2 && pQuest->bStatus == 1)
    {
        sBroadcast(pQuest, 2);
        // Drops a waiting intro, so that a conversation closed later cannot take the status back
        // from 2 to 1.
        sData(pQuest)->bIntroPending = 0;
    }
}

uint8_t A5Q4StatusTimer(SGAMEDATA*, SQUESTINFO* pQuest)
{
    if (pQuest->bStatus != 4)
    {
        sBroadcast(pQuest, 4);
    }
    sData(pQuest)->bTimerArmed = 0;
    return 1;
}

// Credits the kill in passes over the players whose order matters: those near the kill, then their
// party members, then a mark for those left out, then an event for the credited.
void A5Q4MonsterKilled(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA5Q4DATA* ptData = sData(pQuest);
    // The room is what nearness is measured against, so a kill without one credits nobody.
    const HROOM hKillRoom = pqParam->hUnit != nullptr ? UnitGetRoom(pqParam->hUnit) : nullptr;
    if (pQuest->bInGame == 0 || hKillRoom == nullptr)
    {
        return;
    }
    // Two flags are set because they end differently: A5Q4Deactivate clears the due reward but
    // leaves the credit in place.
    const auto fnCredit = [&](HUNIT hPlayer)
    {
        QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A5_PORTAL, QUESTFLAG_REWARD_DUE);
        QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A5_PORTAL, QUESTFLAG_CREDITED);
    };
    // A player marked as having seen the end without credit is refused here, so a later kill
    // cannot credit them.
    const auto fnMayCredit = [&](HUNIT hPlayer)
    {
        return sHasPrevious(ptGame, hPlayer) && QuestsIsOpenFor(ptGame, hPlayer, QUESTINDEX_A5_PORTAL) &&
               !sFlag(ptGame, hPlayer, QUESTFLAG_SAW_COMPLETED);
    };
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            if (fnMayCredit(hPlayer) && QuestsInOrNearRoom(hPlayer, hKillRoom))
                            {
                                fnCredit(hPlayer);
                            }
                        });
    // Relies on the credits of the first pass. A member far from the kill still gets credit if a
    // party mate has it and the member is in this act.
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            if (!sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED))
                            {
                                return;
                            }
                            QuestsForEachPartyMember(ptGame, hPlayer,
                                                     [&](HUNIT hMember)
                                                     {
                                                         if (fnMayCredit(hMember) &&
                                                             !sFlag(ptGame, hMember, QUESTFLAG_CREDITED) &&
                                                             QuestsUnitAct(hMember) == sgcAct)
                                                         {
                                                             fnCredit(hMember);
                                                         }
                                                     });
                        });
    // Must follow both credit passes; run earlier, it would mark party members who were still to
    // be credited and so shut them out.
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            if (QuestsIsOpenFor(ptGame, hPlayer, QUESTINDEX_A5_PORTAL) &&
                                !sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED))
                            {
                                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A5_PORTAL, QUESTFLAG_SAW_COMPLETED);
                                QUESTSSendQuestDone(hPlayer, QUESTID_A5_PORTAL, 0);
                            }
                        });
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            if (sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED))
                            {
                                SUnitQueueEventCode(hPlayer, sgcEventCredited, hPlayer);
                            }
                        });
    QUESTSGameRecordSetFlag(ptGame, QUESTINDEX_A5_PORTAL, QUESTFLAG_CREDITED);
    QUESTSBroadcastNotice(ptGame, sgcNoticeKilled);
    // State 4 is also bDoneState, and it lets A5Q4Sequence move on to the next quest.
    QUESTSSetState(pQuest, 4, __FILE__, __LINE__);
    if (ptData->bTimerArmed == 0)
    {
        ptData->bTimerArmed = 1;
        QUESTSAddTimer(pQuest, A5Q4StatusTimer, sgcStatusTimerInterval);
    }
}

// Restores the quest from the joining player's record, or, when the quest is not in this game,
// checks whether that player needs the portal beside an NPC.
void A5Q4PlayerStarted(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    SA5Q4DATA* ptData = sData(pQuest);
    if (hPlayer == nullptr)
    {
        return;
    }
    if (pQuest->bInGame != 0)
    {
        if (sFlag(ptGame, hPlayer, QUESTFLAG_REWARD_DUE))
        {
            return;
        }
        if (sFlag(ptGame, hPlayer, QUESTFLAG_A5_PORTAL_REACHED_STATE3) ||
            sFlag(ptGame, hPlayer, QUESTFLAG_A5_PORTAL_REACHED_STATE2))
        {
            // The later flag wins when both are set: state 3 returns with status 2, state 2 with
            // status 1.
            const bool bLeft = sFlag(ptGame, hPlayer, QUESTFLAG_A5_PORTAL_REACHED_STATE3);
            ptData->bPortalRequest = 1;
            QUESTSSetStatus(pQuest, bLeft ? 2 : 1, nullptr,
                            QuestsStatusStep<QUESTID_A5_PORTAL, QUESTINDEX_A5_PORTAL>, 1);
            QUESTSSetState(pQuest, bLeft ? 3 : 2, __FILE__, __LINE__);
        }
        return;
    }
    // A value of 4 or more keeps the quest from being treated as still to be played.
    pQuest->bState = 5;
    uint16_t wWaypoint = 0;
    const SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
    // The lookup fills wWaypoint and has to come first, and the difficulty is checked before it
    // indexes the history. The request is made only if the player lacks the Eternal Gate waypoint
    // at this difficulty.
    if (WaypointGetFromLevel(static_cast<LEVELID>(LEVEL_ETERNAL_GATE), &wWaypoint) && ptInfo != nullptr &&
        ptGame->bDifficulty < NUM_PLAYER_DIFFICULTIES &&
        WaypointTest(ptInfo->ptWaypointHistory[ptGame->bDifficulty], wWaypoint) == 0)
    {
        ptData->bNpcPortalRequest = 1;
    }
}

} // namespace

BOOL A5Q4Deactivate(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    if (ptGame == nullptr || hPlayer == nullptr)
    {
        return 0;
    }
    // Flag 1 is the naming service's right: clearing it here makes a second
    // service find none.
    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A5_PORTAL, QUESTFLAG_COMPLETED);
    QuestsClearFlag(ptGame, hPlayer, QUESTINDEX_A5_PORTAL, QUESTFLAG_REWARD_DUE);
    return sFlag(ptGame, hPlayer, QUESTFLAG_CLOSED) ? 1 : 0;
}

// Only ever raises the status: once it is 3 or more, as after the kill's timer, a call changes
// nothing.
void A5Q4AiRaiseStatus(SGAMEDATA* ptGame)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest != nullptr && pQuest->bInGame != 0 && pQuest->bStatus < 3)
    {
        sBroadcast(pQuest, 3);
    }
}

void A5Q4OpenNpcPortal(SGAMEDATA* ptGame, HUNIT hNpc)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr || hNpc == nullptr || sData(pQuest)->bNpcPortalRequest == 0 ||
        QuestsUnitAct(hNpc) != sgcAct)
    {
        return;
    }
    // The request is cleared only on success, so a failed attempt can be repeated on a later call.
    if (sOpenPortal(ptGame, hNpc))
    {
        sData(pQuest)->bNpcPortalRequest = 0;
    }
}

// True from the moment a portal is asked for until one has opened; a quest that cannot be found
// counts as no request.
BOOL A5Q4IsPortalRequested(SGAMEDATA* ptGame)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    return pQuest != nullptr && sData(pQuest)->bPortalRequest != 0 ? 1 : 0;
}

// Tries to open the portal beside the object. The quest passed in is ignored, because the marks
// live in this quest's own data.
void A5Q4PortalHook(SGAMEDATA* ptGame, SQUESTINFO*, HUNIT hObject)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    // Leaving without a new event ends the retries once nothing is requested.
    if (pQuest == nullptr || sData(pQuest)->bPortalRequest == 0)
    {
        return;
    }
    SA5Q4DATA* ptData = sData(pQuest);
    if (ptData->bPortalMade == 0 && sOpenPortal(ptGame, hObject))
    {
        ptData->bPortalMade = 1;
        ptData->bPortalRequest = 0;
        return;
    }
    // Queues the object's quest event again, so an attempt that failed is repeated after the
    // delay.
    QuestsScheduleEvent(ptGame, hObject, QUESTS_OBJECT_EVENT_QUEST, sgcAnchorRetry);
}

void A5Q4Init(SQUESTINFO* pQuest)
{
    // Empties the whole table first, so events not assigned below have no handler.
    pQuest->pCallback.fill(nullptr);
    pQuest->bState = 0;
    pQuest->pCallback[QUESTCALLBACK_NPCACTIVATE] = A5Q4NpcActivate;
    pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = A5Q4NpcDeactivate;
    pQuest->pCallback[QUESTCALLBACK_CHANGEDLEVEL] = A5Q4ChangedLevel;
    pQuest->pCallback[QUESTCALLBACK_MONSTERKILLED] = A5Q4MonsterKilled;
    pQuest->pCallback[QUESTCALLBACK_PLAYERLEAVINGGAME] = QUESTSLeaveRemovePlayerFromLists;
    pQuest->pCallback[QUESTCALLBACK_NPCMESSAGE] = A5Q4NpcMessage;
    pQuest->pCallback[QUESTCALLBACK_PLAYERSTARTEDGAME] = A5Q4PlayerStarted;
    pQuest->pNpcTexts = sgcTexts;
    pQuest->bActive = 1;
    pQuest->eFilter = QUESTINDEX_A5_PORTAL;
    pQuest->pStatusFilter = A5Q4StatusFilter;
    pQuest->bDoneState = 4;
    pQuest->pActiveFilter = A5Q4ActiveFilter;
    pQuest->pSequence = A5Q4Sequence;
    pQuest->nNextQuest = QUESTID_A5_RITUAL;
    // The handlers read and write this block directly, so it has to exist before the first of them
    // runs.
    QuestsAllocData<SA5Q4DATA>(pQuest);
}
