// Quest 10 of act 2: while it runs, act 2 runs its special environment cycle
// table. The switch comes a short random delay after a player first enters
// level 44 or 45, or when the quest's chest is first set up; opening the
// chest brings the normal table back, drops one "vip" per player who still
// needs it and credits the players present. The elder (177) starts the
// quest, every town character of the act gives the reward talk, and the
// chain then hands on to quest 11.
#include <algorithm>
#include <array>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/ENVIRONMENT/Env.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/GAME/SCmdWire.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/QUESTS/QuestsHelpers.h"
#include "KaGame/QUESTS/QuestsAct2.h"
#include "KaGame/QUESTS/QuestsScriptsInternal.h"
#include "KaGame/QUESTS/QuestsServices.h"

namespace
{

// Acts are indexed from zero here, so 1 is act 2, both in ptAct and in what ClientGetAct returns.
constexpr int32_t sgcAct = 1;
// This text stands in rows 0 and 1 of sgcTexts, for the apothecary alone. Hearing it moves the
// quest from state 1 to state 2.
constexpr int32_t sgcWordAccept = 348;
// The reward texts of rows 3 and 4 all lie between this number and the next one, both included. A
// new reward text outside the range would not pass A2Q3NpcMessage.
constexpr int32_t sgcWordRewardFirst = 362;
constexpr int32_t sgcWordRewardLast = 372;
constexpr int32_t sgcEndTimerInterval = 10;
constexpr uint16_t sgcEventRefused = 19;
constexpr uint16_t sgcEventOpened = 52;
constexpr uint8_t sgcNoticeSpecial = 16;
constexpr uint8_t sgcNoticePending = 1;
constexpr uint8_t sgcNoticeOpened = 6;
constexpr uint32_t sgcAmulet = KaCode("vip ");
constexpr uint32_t sgcStaff = KaCode("hst ");
constexpr uint32_t sgcGold = KaCode("gld ");

struct SA2Q3DATA
{
    // Keeps a second timer from being added while one is running: set in A2Q3ChangedLevel, cleared
    // when the timer fires.
    uint8_t bTimerArmed;
    uint8_t bSpecialOn;      // act 2 runs the special cycle table
    uint8_t bSpecialPending; // the switch is due but act 2 did not exist yet
    // Set at the opening and not cleared in this quest. Quest 9 reads it through A2Q3IsChestOpened
    // to know that amulets have been in the game.
    uint8_t bChestOpened;
    uint8_t bChestSeen;
    // Becomes OBJECTMODE_OPENED at the opening, so a chest that is set up again stands open.
    int32_t nChestMode; // the mode a (re)initialised chest gets
    uint32_t dwChestId;
    int32_t nChestLevel;  // level id of the opened chest's room
    int32_t nAmuletDrops; // scratch count of players who need a "vip"
};

// Rows 0 to 2 serve states 1 to 3 through sgcRowByState, row 3 is the reward talk and row 4 the
// talk after it. Rows 0 and 1 differ just in the last value of the apothecary's entry. The ten
// characters of row 3 are the ones in sgcRewardNpcs, so keep the two in step: a marked character
// needs a text to give.
constexpr std::array<SQUESTNPCTEXTROW, 6> sgcTexts = {{
    {{{MONSTER_FIELD_PHYSICIAN, 344, 2},
      {MONSTER_DESERT_WARDEN, 343, 2},
      {MONSTER_SELLSWORD_CAPTAIN, 341, 2},
      {MONSTER_DICE_MERCHANT, 342, 2},
      {MONSTER_APOTHECARY, 348, 1},
      {MONSTER_SPICE_TRADER, 347, 2},
      {MONSTER_OASIS_KEEPER, 350, 2},
      {MONSTER_PALACE_GUARD, 349, 2},
      {MONSTER_CARAVAN_MASTER, 345, 2},
      {MONSTER_CARAVAN_GUIDE, 340, 2},
      {MONSTER_CARAVAN_SMITH, 346, 2}},
     11},
    {{{MONSTER_FIELD_PHYSICIAN, 344, 2},
      {MONSTER_DESERT_WARDEN, 343, 2},
      {MONSTER_SELLSWORD_CAPTAIN, 341, 2},
      {MONSTER_DICE_MERCHANT, 342, 2},
      {MONSTER_APOTHECARY, 348, 2},
      {MONSTER_SPICE_TRADER, 347, 2},
      {MONSTER_OASIS_KEEPER, 350, 2},
      {MONSTER_PALACE_GUARD, 349, 2},
      {MONSTER_CARAVAN_MASTER, 345, 2},
      {MONSTER_CARAVAN_GUIDE, 340, 2},
      {MONSTER_CARAVAN_SMITH, 346, 2}},
     11},
    {{{MONSTER_FIELD_PHYSICIAN, 361, 2},
      {MONSTER_DESERT_WARDEN, 353, 2},
      {MONSTER_SELLSWORD_CAPTAIN, 352, 2},
      {MONSTER_DICE_MERCHANT, 359, 2},
      {MONSTER_APOTHECARY, 358, 2},
      {MONSTER_SPICE_TRADER, 357, 2},
      {MONSTER_OASIS_KEEPER, 360, 2},
      {MONSTER_PALACE_GUARD, 355, 2},
      {MONSTER_CARAVAN_GUIDE, 351, 2},
      {MONSTER_CARAVAN_MASTER, 354, 2},
      {MONSTER_CARAVAN_SMITH, 356, 2}},
     11},
    {{{MONSTER_FIELD_PHYSICIAN, 368, 1},
      {MONSTER_DESERT_WARDEN, 366, 1},
      {MONSTER_SELLSWORD_CAPTAIN, 363, 1},
      {MONSTER_DICE_MERCHANT, 364, 1},
      {MONSTER_APOTHECARY, 371, 1},
      {MONSTER_SPICE_TRADER, 370, 1},
      {MONSTER_OASIS_KEEPER, 372, 1},
      {MONSTER_PALACE_GUARD, 367, 1},
      {MONSTER_CARAVAN_MASTER, 365, 1},
      {MONSTER_CARAVAN_GUIDE, 362, 1}},
     10},
    {{{MONSTER_FIELD_PHYSICIAN, 368, 2},
      {MONSTER_DESERT_WARDEN, 366, 2},
      {MONSTER_SELLSWORD_CAPTAIN, 363, 2},
      {MONSTER_CARAVAN_GUIDE, 362, 2},
      {MONSTER_DICE_MERCHANT, 364, 2},
      {MONSTER_APOTHECARY, 371, 2},
      {MONSTER_SPICE_TRADER, 370, 2},
      {MONSTER_PALACE_GUARD, 367, 2},
      {MONSTER_CARAVAN_MASTER, 365, 2},
      {MONSTER_CARAVAN_SMITH, 369, 2}},
     10},
    {{}, 0},
}};

// The text row each state offers (-1: none).
constexpr std::array<int32_t, 4> sgcRowByState = {-1, 0, 1, 2};

// The characters that mark a player with the reward due.
constexpr std::array<int32_t, 10> sgcRewardNpcs = {
    MONSTER_DESERT_WARDEN, MONSTER_FIELD_PHYSICIAN, MONSTER_APOTHECARY,    MONSTER_SELLSWORD_CAPTAIN,
    MONSTER_DICE_MERCHANT, MONSTER_CARAVAN_MASTER,  MONSTER_CARAVAN_GUIDE, MONSTER_SPICE_TRADER,
    MONSTER_PALACE_GUARD,  MONSTER_OASIS_KEEPER};

SA2Q3DATA* sData(SQUESTINFO* pQuest)
{
    return QuestsData<SA2Q3DATA>(pQuest);
}

bool sFlag(SGAMEDATA* ptGame, HUNIT hPlayer, int nFlag)
{
    return QuestsFlag(ptGame, hPlayer, QUESTINDEX_A2_CHEST, nFlag);
}

// Unlike its namesake in quest 9 this one has no null test, so the caller must supply a real
// player.
bool sCarries(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwCode)
{
    return ITEMSFindPlayerItemByCode(ptGame, hPlayer, dwCode) != nullptr;
}

// Passes along the step function that belongs to this quest. Status changes go through here except
// in A2Q3PlayerStarted, which writes the value directly.
void sBroadcast(SQUESTINFO* pQuest, uint8_t bStatus, BOOL bIterate)
{
    QUESTSSetStatus(pQuest, bStatus, nullptr, QuestsStatusStep<QUESTID_A2_CHEST, QUESTINDEX_A2_CHEST>,
                    bIterate);
}

// Null as long as act 2 has not been created, which can be the case while players are still in
// another act. Test the result before use.
SACT* sAct(SGAMEDATA* ptGame)
{
    return ptGame->ptAct[sgcAct];
}

// Every player for whom the quest is open gets flag 2 once it runs, flag 3
// from state 2 and flag 4 at state 3.
void sUpdateRecords(SQUESTINFO* pQuest)
{
    // These flags are what A2Q3PlayerStarted reads to take the quest up again, so the new state
    // has to be set before this is called. At state 3 a player gets the started flag and the state
    // 3 flag; the state 2 flag is not added afterwards.
    SGAMEDATA* ptGame = pQuest->ptGame;
    QuestsForEachPlayer(
        ptGame,
        [&](HUNIT hPlayer)
        {
            if (!QuestsIsOpenFor(ptGame, hPlayer, QUESTINDEX_A2_CHEST) || pQuest->bState == 0)
            {
                return;
            }
            QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A2_CHEST, QUESTFLAG_A2_CHEST_STARTED);
            if (pQuest->bState == 2)
            {
                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A2_CHEST, QUESTFLAG_A2_CHEST_REACHED_STATE2);
            }
            else if (pQuest->bState == 3)
            {
                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A2_CHEST, QUESTFLAG_A2_CHEST_REACHED_STATE3);
            }
        });
}

// The environment of act 2 to every client in it: the special table (with
// the quest's notice) or the normal one.
void sSendCycles(SGAMEDATA* ptGame, bool bSpecial)
{
    // The message type goes in byte 0, the table's value in bytes 1 to 4, zero in bytes 5 to 8 and
    // the mark for the special table in byte 9.
    uint8_t bPacket[SCMD_LENGTH<SCMD_ENVIRONMENT>] = {SCMD_ENVIRONMENT};
    SCmdPutDword(bPacket, 1, bSpecial ? 5 : 2);
    SCmdPutDword(bPacket, 5, 0);
    SCmdPutByte(bPacket, 9, bSpecial ? 1 : 0);
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            SCLIENT* ptClient = UnitGetClient(hPlayer, __FILE__, __LINE__);
                            // Players in other acts are passed over, and so is a player without a
                            // client.
                            if (ptClient == nullptr || ClientGetAct(ptClient) != sgcAct)
                            {
                                return;
                            }
                            SCmdSendEnvironment(ptClient, bPacket);
                            if (bSpecial)
                            {
                                QUESTSSendQuestNotice(hPlayer, QUESTID_A2_CHEST, sgcNoticeSpecial);
                            }
                        });
}

// Act 2 goes to its special table now, or when it is created.
void sSwitchOn(SQUESTINFO* pQuest)
{
    // Has two outcomes that callers tell apart by the marks. If the act exists, the table is
    // switched, the clients are told and bSpecialOn is set. If not, bSpecialPending is set and
    // nothing is sent, and A2Q3OnActCreated or A2Q3ChangedLevel does the switch later.
    SA2Q3DATA* ptData = sData(pQuest);
    SACT* ptAct = sAct(pQuest->ptGame);
    if (ptAct == nullptr)
    {
        ptData->bSpecialPending = 1;
        return;
    }
    EnvSetSpecialCycles(ptAct);
    sSendCycles(pQuest->ptGame, true);
    ptData->bSpecialOn = 1;
}

void sStart(SQUESTINFO* pQuest)
{
    sBroadcast(pQuest, 1, 1);
    // The state is raised from 0 alone, so calling this for a quest already under way, say at
    // state 3, does not set its state back.
    if (pQuest->bState == 0)
    {
        QUESTSSetState(pQuest, 1, __FILE__, __LINE__);
    }
}

// Decides which character is marked for the player. Completion ends all marks, a due reward marks
// the ten reward characters, and otherwise just the apothecary is marked, during state 1. His text
// 348 moves the quest to state 2 and so removes the mark.
uint8_t A2Q3ActiveFilter(SQUESTINFO* pQuest, int32_t nNpcClass, HUNIT, SQUESTRECORD* hRecord, HUNIT)
{
    if (hRecord == nullptr || QuestRecordGetFlag(hRecord, QUESTINDEX_A2_CHEST, QUESTFLAG_COMPLETED))
    {
        return 0;
    }
    if (QuestRecordGetFlag(hRecord, QUESTINDEX_A2_CHEST, QUESTFLAG_REWARD_DUE))
    {
        return std::find(sgcRewardNpcs.begin(), sgcRewardNpcs.end(), nNpcClass) != sgcRewardNpcs.end() ? 1
                                                                                                       : 0;
    }
    return nNpcClass == MONSTER_APOTHECARY && pQuest->bState == 1 ? 1 : 0;
}

// Offers at most one text row. The player's own standing comes before the quest's state: a due
// reward wins, then a player who saw the quest completed gets nothing, then one who took his
// reward during this stay gets the repeat. What remains is the row for the current state.
void A2Q3NpcActivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (hPlayer == nullptr)
    {
        return;
    }
    // -1 stands for no character, so the calls below get a class that none of the rows contains.
    const int32_t nNpc = pqParam->hUnit != nullptr ? UnitGetClass(pqParam->hUnit) : -1;
    if (sFlag(ptGame, hPlayer, QUESTFLAG_REWARD_DUE))
    {
        QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, 3);
        return;
    }
    if (sFlag(ptGame, hPlayer, QUESTFLAG_SAW_COMPLETED))
    {
        return;
    }
    if (QUESTSQuestHasPlayer(pQuest, UnitGetId(hPlayer)))
    {
        QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, 4);
        return;
    }
    // The size test also guards the index below. The table has four entries, so at state 4 or 5,
    // once the chest is open, no row is looked up.
    if (pQuest->bState == 0 || !pQuest->bInGame || sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED) ||
        pQuest->bState >= sgcRowByState.size())
    {
        return;
    }
    // State 1 gives row 0 and state 3 gives row 2; state 0, whose entry is -1, has already
    // returned.
    QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, sgcRowByState[pQuest->bState]);
}

// Whether the NPC is one of the act's town characters (the reward words
// count only from them).
bool sIsTownNpc(int32_t nNpc)
{
    const std::span<const int32_t> tNpcs = QUESTSGetNpcList(sgcAct);
    return std::find(tNpcs.begin(), tNpcs.end(), nNpc) != tNpcs.end();
}

// Handles two kinds of text: the apothecary's 348, which advances the quest, and the reward texts,
// which finish it for the player. The first kind needs the quest in the game's set. The second
// also works without it, so a player with a reward still due can collect it.
void A2Q3NpcMessage(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (hPlayer == nullptr)
    {
        return;
    }
    if (pqParam->nArg1 == MONSTER_APOTHECARY && pqParam->nArg2 == sgcWordAccept)
    {
        if (!pQuest->bInGame)
        {
            return;
        }
        // Moves the status from 1 alone, so hearing the text again later does not pull a higher
        // status down.
        if (pQuest->bStatus == 1)
        {
            sBroadcast(pQuest, 2, 0);
        }
        if (pQuest->bState == 1)
        {
            QUESTSSetState(pQuest, 2, __FILE__, __LINE__);
            // Has to follow the change of state, because the flags it gives depend on state 2
            // being set.
            sUpdateRecords(pQuest);
        }
        return;
    }
    if (pqParam->nArg2 < sgcWordRewardFirst || pqParam->nArg2 > sgcWordRewardLast ||
        !sIsTownNpc(pqParam->nArg1))
    {
        return;
    }
    // The first credited player to hear a reward text ends the quest for the game. The test for
    // state 5 keeps later players from starting the sequence again.
    if (pQuest->bState != 5 && pQuest->bInGame && sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED))
    {
        sBroadcast(pQuest, 13, 0);
        // State 5 must be set before the sequence is called: A2Q3Sequence stops early in any other
        // state while the quest is in the game's set, and quest 11 would not follow.
        QUESTSSetState(pQuest, 5, __FILE__, __LINE__);
        PALU_ASSERT_TEXT(pQuest->pSequence != nullptr, "pQuestInfo->pSequence");
        pQuest->pSequence(pQuest);
    }
    QUESTSNpcTalk(ptGame, hPlayer, pqParam->hUnit);
    if (sFlag(ptGame, hPlayer, QUESTFLAG_REWARD_DUE))
    {
        // Completed takes the place of reward due, so a second reward talk changes nothing here.
        // Being on the list then gives the player row 4 in A2Q3NpcActivate.
        QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A2_CHEST, QUESTFLAG_COMPLETED);
        QuestsClearFlag(ptGame, hPlayer, QUESTINDEX_A2_CHEST, QUESTFLAG_REWARD_DUE);
        QUESTSListAddGuid(&pQuest->tPlayers, UnitGetId(hPlayer));
        // With the quest in the game's set, sCreditOpening has marked the game record already.
        // Without it that step is not reached, so the mark is made here.
        if (!pQuest->bInGame)
        {
            QUESTSGameRecordSetFlag(ptGame, QUESTINDEX_A2_CHEST, QUESTFLAG_CREDITED);
        }
    }
}

// Runs when the delay is over. If something else switched the table on in the meantime, there is
// nothing left to do. Otherwise the quest starts and the switch is tried.
uint8_t A2Q3DelayTimer(SGAMEDATA*, SQUESTINFO* pQuest)
{
    SA2Q3DATA* ptData = sData(pQuest);
    ptData->bTimerArmed = 0;
    if (ptData->bSpecialOn)
    {
        return 1;
    }
    sStart(pQuest);
    sSwitchOn(pQuest);
    // If act 2 does not exist yet, the switch stays pending and the records wait as well.
    if (ptData->bSpecialOn)
    {
        sUpdateRecords(pQuest);
    }
    return 1;
}

void A2Q3ChangedLevel(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SA2Q3DATA* ptData = sData(pQuest);
    const int32_t nLeft = pqParam->nArg1;
    const int32_t nEntered = pqParam->nArg2;
    // Arms the timer for the first player to enter either level. Once the quest has left state 0
    // it is not armed again.
    if ((nEntered == 44 || nEntered == 45) && pQuest->bState == 0 && pQuest->bInGame && !ptData->bTimerArmed)
    {
        // The delay is drawn once, when the timer is armed.
        const uint32_t dwDraw = SeedNextRandom(QUESTSGetSeed(pQuest->ptGame));
        // The lowest bit of the draw is added to 15: an even draw gives 15, an odd one 16.
        QUESTSAddTimer(pQuest, A2Q3DelayTimer, 15 + static_cast<int32_t>(dwDraw & 1));
        ptData->bTimerArmed = 1;
    }
    if (nEntered == LEVEL_SANDREACH && ptData->bSpecialPending)
    {
        sStart(pQuest);
        // Entering the town normally means the act exists, but the pending mark is cleared just
        // when it really does; otherwise the switch stays due.
        if (SACT* ptAct = sAct(pQuest->ptGame))
        {
            EnvSetSpecialCycles(ptAct);
            sSendCycles(pQuest->ptGame, true);
            sUpdateRecords(pQuest);
            ptData->bSpecialPending = 0;
        }
    }
    if (nLeft == LEVEL_SANDREACH)
    {
        QUESTSQuestRemovePlayer(pQuest, pqParam);
        // Leaving town after the apothecary's text moves the quest on to state 3, which brings the
        // texts of row 2.
        if (pQuest->bState == 2)
        {
            QUESTSSetState(pQuest, 3, __FILE__, __LINE__);
        }
    }
}

// Takes the quest up from the flags of a player who starts the game. One who is done or has a
// reward due marks the game record as credited, and one without the started flag changes nothing.
void A2Q3PlayerStarted(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (hPlayer == nullptr)
    {
        return;
    }
    if (sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED) || sFlag(ptGame, hPlayer, QUESTFLAG_REWARD_DUE))
    {
        QUESTSGameRecordSetFlag(ptGame, QUESTINDEX_A2_CHEST, QUESTFLAG_CREDITED);
        return;
    }
    if (!sFlag(ptGame, hPlayer, QUESTFLAG_A2_CHEST_STARTED))
    {
        return;
    }
    // Both calls come before the status and state are written below, because sStart sets status 1
    // and would overwrite the restored value.
    sStart(pQuest);
    sSwitchOn(pQuest);
    if (sData(pQuest)->bSpecialPending)
    {
        QUESTSSendQuestNotice(hPlayer, QUESTID_A2_CHEST, sgcNoticePending);
    }
    // State 3 goes with status 2, while in the earlier steps both are equal. A player with the
    // state 2 flag but not the state 3 flag restores 2 and 2; with the started flag alone he
    // restores 1 and 1.
    if (sFlag(ptGame, hPlayer, QUESTFLAG_A2_CHEST_REACHED_STATE3))
    {
        pQuest->bStatus = 2;
        pQuest->bState = 3;
    }
    else
    {
        const uint8_t bStep = sFlag(ptGame, hPlayer, QUESTFLAG_A2_CHEST_REACHED_STATE2) ? 2 : 1;
        pQuest->bStatus = bStep;
        pQuest->bState = bStep;
    }
}

uint8_t A2Q3EndTimer(SGAMEDATA*, SQUESTINFO* pQuest)
{
    // A reward talk may have moved the quest to state 5 and status 13 before the timer fires. This
    // test keeps the status from falling back to 3.
    if (pQuest->bState == 4)
    {
        sBroadcast(pQuest, 3, 1);
    }
    return 1;
}

// The two flags have separate uses: CREDITED lets the player end the quest for the game, and
// REWARD_DUE gives him his reward talk. The talk clears just the second.
void sCredit(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A2_CHEST, QUESTFLAG_CREDITED);
    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A2_CHEST, QUESTFLAG_REWARD_DUE);
}

// The players present when the chest opens: the opener, everyone in its
// level and their party members in the act.
void sCreditOpening(SQUESTINFO* pQuest, HUNIT hOpener)
{
    // Works in passes that build on each other: the opener, the players in the chest's level, the
    // party members of those credited, then the event. nChestLevel must have been stored before
    // the call.
    SGAMEDATA* ptGame = pQuest->ptGame;
    const int32_t nChestLevel = sData(pQuest)->nChestLevel;
    // The opener is tested for completion alone; QUESTFLAG_CLOSED, which bars others in the level,
    // does not bar him.
    if (!sFlag(ptGame, hOpener, QUESTFLAG_COMPLETED))
    {
        sCredit(ptGame, hOpener);
        QuestsClearFlag(ptGame, hOpener, QUESTINDEX_A2_CHEST, QUESTFLAG_SAW_COMPLETED);
    }
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            if (QuestsUnitLevel(hPlayer) == nChestLevel &&
                                !sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED) &&
                                !sFlag(ptGame, hPlayer, QUESTFLAG_CLOSED))
                            {
                                sCredit(ptGame, hPlayer);
                            }
                        });
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            // Reads the flag set by the two passes above, so it has to come after
                            // them. It reaches party members in the act who were outside the
                            // chest's level.
                            if (sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED))
                            {
                                QuestsForEachOpenPartyMember(ptGame, hPlayer, QUESTINDEX_A2_CHEST, sgcAct,
                                                             [&](HUNIT hMember)
                                                             { sCredit(ptGame, hMember); });
                            }
                        });
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            // Kept apart from the crediting, so a player credited both by level
                            // and by party still gets the event once.
                            if (sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED))
                            {
                                SUnitQueueEventCode(hPlayer, sgcEventOpened, hPlayer);
                            }
                        });
    QUESTSGameRecordSetFlag(ptGame, QUESTINDEX_A2_CHEST, QUESTFLAG_CREDITED);
}

// One "vip" per player who carries neither it nor "hst" and has not finished
// quest 9, then the chest's own treasure (without the quest item) and gold.
void sDropChestItems(SOBJECTPARAM* ptParam, SA2Q3DATA* ptData)
{
    // Counts first and drops afterwards, so the number of amulets is fixed by what the players
    // carried at the opening. Of three players, one with an amulet already, two need one.
    SGAMEDATA* ptGame = ptParam->ptGame;
    const HUNIT hChest = ptParam->hObject;
    ptData->nAmuletDrops = 0;
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            if (!sCarries(ptGame, hPlayer, sgcAmulet) &&
                                !sCarries(ptGame, hPlayer, sgcStaff) &&
                                !QuestsFlag(ptGame, hPlayer, QUESTINDEX_A2_ITEMS, QUESTFLAG_COMPLETED))
                            {
                                ++ptData->nAmuletDrops;
                            }
                        });
    // The drop call takes its item from this code. It is cleared again before the chest's own
    // treasure falls, or that could bring another amulet.
    hChest->dwDropCode = sgcAmulet;
    int32_t nDropped = 0;
    for (int32_t i = 0; i < ptData->nAmuletDrops; ++i)
    {
        int32_t nLevel = 0;
        if (const HUNIT hItem =
                ITEMSDropItemFromUnit(ptGame, hChest, ITEMQUALITY_UNIQUE, &nLevel, nullptr, -1, 0))
        {
            ITEMSSetItemFlag(hItem, 0x10, 1);
            // Counts what really fell, which may be less than nAmuletDrops when a drop fails.
            ++nDropped;
        }
    }
    if (SA2Q2DATA* ptItems = A2Q2GetData(ptGame))
    {
        // Quest 9 takes an open chest with an amulet count of zero as a lost part. Adding the new
        // amulets here keeps it from seeing a loss right after the opening.
        ptItems->nAmuletCount += nDropped;
    }
    hChest->dwDropCode = 0;
    ObjModeDropTreasure(ptParam, 4);
    const uint32_t dwGold = SeedRandomRange(QUESTSGetSeed(ptGame), 5) + 5;
    for (uint32_t i = 0; i < dwGold; ++i)
    {
        ObjModeDropItem(ptGame, hChest, sgcGold, 2);
    }
}

} // namespace

void A2Q3OnActCreated(SGAMEDATA* ptGame, int32_t nAct)
{
    SQUESTINFO* pQuest = QUESTSGetQuestInfo(ptGame, QUESTID_A2_CHEST);
    // Acts just when a switch was left waiting by sSwitchOn. The test for data comes before sData
    // is read, and the act must already be in its slot.
    if (nAct != sgcAct || pQuest == nullptr || pQuest->pData == nullptr || !sData(pQuest)->bSpecialPending ||
        sAct(ptGame) == nullptr)
    {
        return;
    }
    // Nobody is in the new act yet: no one to tell.
    EnvSetSpecialCycles(sAct(ptGame));
    sData(pQuest)->bSpecialPending = 0;
    // With this mark set, a delay timer that fires later returns at once and does not switch a
    // second time.
    sData(pQuest)->bSpecialOn = 1;
}

BOOL A2Q3IsChestOpened(SGAMEDATA* ptGame)
{
    SQUESTINFO* pQuest = QUESTSGetQuestInfo(ptGame, QUESTID_A2_CHEST);
    // The answer is 0 when the quest or its data is missing, so quest 9 can ask at any time.
    return pQuest != nullptr && pQuest->pData != nullptr && sData(pQuest)->bChestOpened ? 1 : 0;
}

// Runs when the chest object is set up, which can happen before anyone heard the apothecary. The
// quest is then started here and put straight into state 3. If it is already further on, its state
// is left alone.
void A2Q3ChestInit(SQUESTINFO* pQuest, SOBJECTINITPARAM* ptParam)
{
    if (pQuest->pData == nullptr || ptParam->hObject == nullptr)
    {
        return;
    }
    SA2Q3DATA* ptData = sData(pQuest);
    ptData->bChestSeen = 1;
    ptData->dwChestId = UnitGetId(ptParam->hObject);
    if (pQuest->bInGame)
    {
        if (pQuest->bState <= 1)
        {
            sStart(pQuest);
            sSwitchOn(pQuest);
            // Must follow sStart, which raises the state from 0 to 1; this then skips the
            // apothecary's step.
            pQuest->bState = 3;
            pQuest->bNotice = 0;
        }
        if (pQuest->bStatus == 0)
        {
            sBroadcast(pQuest, 2, 1);
        }
    }
    // Done whether or not the quest is in the game's set, so an opened chest also looks opened in
    // a game without the quest.
    UnitSetMode(ptParam->hObject, ptData->nChestMode);
}

// Answers 1 when the chest opened or refused the player (a lawful touch), 0
// when it was not closed.
int32_t A2Q3ObjOperateFunc24(SOBJECTPARAM* ptParam)
{
    SGAMEDATA* ptGame = ptParam->ptGame;
    const HUNIT hPlayer = ptParam->hPlayer;
    const HUNIT hChest = ptParam->hObject;
    SQUESTINFO* pQuest = QUESTSGetQuestInfo(ptGame, QUESTID_A2_CHEST);
    if (hPlayer == nullptr || hChest == nullptr || pQuest == nullptr || pQuest->pData == nullptr)
    {
        return 0;
    }
    // Refuses a player who has his credit and no use for another amulet: he carries one, carries
    // the staff or completed quest 9. One who completed this quest but has none of these can still
    // open the chest and be counted for a drop.
    if ((sFlag(ptGame, hPlayer, QUESTFLAG_REWARD_DUE) || sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED)) &&
        (QuestsFlag(ptGame, hPlayer, QUESTINDEX_A2_ITEMS, QUESTFLAG_COMPLETED) ||
         sCarries(ptGame, hPlayer, sgcAmulet) || sCarries(ptGame, hPlayer, sgcStaff)))
    {
        SUnitQueueEventCode(hPlayer, sgcEventRefused, hPlayer);
        return 1;
    }
    // The chest opens once. After that its mode is no longer neutral and the quest part below
    // cannot run again.
    if (UnitGetMode(hChest) != OBJECTMODE_NEUTRAL)
    {
        return 0;
    }
    SA2Q3DATA* ptData = sData(pQuest);
    // Stored now because sCreditOpening compares each player's level with it.
    ptData->nChestLevel = QuestsUnitLevel(hChest);
    QUESTSOpenObject(ptParam);
    ptData->nChestMode = OBJECTMODE_OPENED;
    ptData->bChestSeen = 1;
    ptData->dwChestId = UnitGetId(hChest);
    ptData->bChestOpened = 1;
    // Without the quest in the game's set the items still drop, but nobody is credited, and
    // neither the state nor the environment changes.
    if (!pQuest->bInGame)
    {
        sDropChestItems(ptParam, ptData);
        return 1;
    }
    // The normal table is set and sent just when act 2 exists. Clearing bSpecialOn keeps the mark
    // in line with the table.
    if (SACT* ptAct = sAct(ptGame))
    {
        ptData->bSpecialOn = 0;
        EnvSetNormalCycles(ptAct);
        sSendCycles(ptGame, false);
    }
    PaluWriteLog("Quest 10: Finished quest\n");
    QUESTSSetState(pQuest, 4, __FILE__, __LINE__);
    QUESTSBroadcastNotice(ptGame, sgcNoticeOpened);
    sCreditOpening(pQuest, hPlayer);
    sDropChestItems(ptParam, ptData);
    QuestsSendSawDone(ptGame, QUESTINDEX_A2_CHEST, QUESTID_A2_CHEST);
    // Leaves time for a reward talk; if none has ended the quest by then, A2Q3EndTimer broadcasts
    // status 3.
    QUESTSAddTimer(pQuest, A2Q3EndTimer, sgcEndTimerInterval);
    return 1;
}

// Holds the chain back until the reward talk has set state 5. A quest outside the game's set is
// passed through at once, so it does not block quest 11.
uint8_t A2Q3Sequence(SQUESTINFO* pQuest)
{
    if (pQuest->bState != 5 && pQuest->bInGame)
    {
        return 1;
    }
    return QUESTSSequenceFollow(pQuest);
}

void A2Q3Init(SQUESTINFO* pQuest)
{
    // Emptied first, so events without an entry below stay null. No item or monster event is
    // handled: the amulets are tracked by quest 9.
    pQuest->pCallback.fill(nullptr);
    pQuest->pCallback[QUESTCALLBACK_NPCACTIVATE] = A2Q3NpcActivate;
    pQuest->pCallback[QUESTCALLBACK_CHANGEDLEVEL] = A2Q3ChangedLevel;
    pQuest->pCallback[QUESTCALLBACK_PLAYERLEAVINGGAME] = QUESTSLeaveRemoveDonePlayer;
    pQuest->pCallback[QUESTCALLBACK_NPCMESSAGE] = A2Q3NpcMessage;
    pQuest->pCallback[QUESTCALLBACK_PLAYERSTARTEDGAME] = A2Q3PlayerStarted;
    pQuest->bState = 0;
    pQuest->bActive = 1;
    pQuest->pNpcTexts = sgcTexts;
    QuestsAllocData<SA2Q3DATA>(pQuest);
    pQuest->eFilter = QUESTINDEX_A2_CHEST;
    pQuest->nNextQuest = QUESTID_A2_PASSAGE;
    pQuest->pStatusFilter = nullptr;
    // The same state that A2Q3ObjOperateFunc24 sets when the chest opens; change the two together.
    pQuest->bDoneState = 4;
    pQuest->pActiveFilter = A2Q3ActiveFilter;
    pQuest->pSequence = A2Q3Sequence;
}
