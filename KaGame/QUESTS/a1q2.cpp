// Quest 2 of act 1: the boss of level 17. NPC 150 gives it once the act's
// chain opened it; the players near the boss when it dies, and their party
// members in act 1, are credited; NPC 150 then offers a hireling.
#include <array>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaGame/QUESTS/QuestsAct1.h"
#include "KaGame/QUESTS/QuestsScriptsInternal.h"
#include "KaGame/UNIT/Npc.h"

namespace
{

// The message numbers repeat the captain's entries in sgcTexts: 81 stands in row 0 and 92 in row
// 3, so a change in one place needs the same change in the other.
constexpr int32_t sgcWordAccept = 81;
constexpr int32_t sgcWordReward = 92;
constexpr uint16_t sgcEventKilled = 34;

struct SA1Q2DATA
{
    uint8_t bBossKilled;
    // Set when a player accepts and cleared when the captain's talk closes, so the status update
    // waits for the end of the talk.
    uint8_t bTalkPending;
    uint32_t nBossId;
};

// A1Q2NpcActivate picks the row: 0 to 2 for states 1 to 3, 3 for a player whose reward is due, 4
// for one listed in tPlayers after his claim. The number closing each row counts its filled
// entries and must follow when an entry is added or removed; row 4 has 4, as the smith has no
// entry there.
constexpr std::array<SQUESTNPCTEXTROW, 5> sgcTexts = {{
    {{{MONSTER_WATCH_CAPTAIN, 81, 1}}, 1},
    {{{MONSTER_WATCH_CAPTAIN, 82, 2},
      {MONSTER_VILLAGE_ELDER, 86, 2},
      {MONSTER_TOWN_SMITH, 83, 2},
      {MONSTER_HERBWIFE, 85, 2},
      {MONSTER_TRINKET_SELLER, 84, 2}},
     5},
    {{{MONSTER_WATCH_CAPTAIN, 87, 2},
      {MONSTER_VILLAGE_ELDER, 91, 2},
      {MONSTER_TOWN_SMITH, 89, 2},
      {MONSTER_HERBWIFE, 88, 2},
      {MONSTER_TRINKET_SELLER, 90, 2}},
     5},
    {{{MONSTER_WATCH_CAPTAIN, 92, 0},
      {MONSTER_VILLAGE_ELDER, 96, 2},
      {MONSTER_TOWN_SMITH, 94, 2},
      {MONSTER_HERBWIFE, 93, 2},
      {MONSTER_TRINKET_SELLER, 95, 2}},
     5},
    {{{MONSTER_VILLAGE_ELDER, 96, 2},
      {MONSTER_WATCH_CAPTAIN, 92, 2},
      {MONSTER_HERBWIFE, 93, 2},
      {MONSTER_TRINKET_SELLER, 95, 2}},
     4},
}};

SA1Q2DATA* sData(SQUESTINFO* pQuest)
{
    return QuestsData<SA1Q2DATA>(pQuest);
}

bool sFlag(SQUESTINFO* pQuest, HUNIT hPlayer, int nFlag)
{
    return QuestsFlag(pQuest->ptGame, hPlayer, QUESTINDEX_A1_BOSS, nFlag);
}

void sUpdateAll(SQUESTINFO* pQuest, uint8_t bStatus)
{
    QuestsSetStatusForAll<2, QUESTINDEX_A1_BOSS>(pQuest, bStatus, 1);
}

void A1Q2SetProgressFlags(SQUESTINFO* pQuest)
{
    QuestsSetProgressFlags(pQuest, QUESTINDEX_A1_BOSS);
}

void A1Q2NpcMessage(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    if (pqParam->nArg1 != MONSTER_WATCH_CAPTAIN || pqParam->hPlayer == nullptr)
    {
        return;
    }
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (pqParam->nArg2 == sgcWordAccept)
    {
        sData(pQuest)->bTalkPending = 1;
        QUESTSSetState(pQuest, 2, __FILE__, __LINE__);
        A1Q2SetProgressFlags(pQuest);
    }
    else if (pqParam->nArg2 == sgcWordReward && sFlag(pQuest, hPlayer, QUESTFLAG_REWARD_DUE))
    {
        // The first credited player to claim moves the quest to state 5; later claimants skip this
        // block and still get their hireling. The state must be 5 before pSequence runs, since in
        // a running game A1Q2Sequence follows the chain only from that state.
        if (sFlag(pQuest, hPlayer, QUESTFLAG_CREDITED) && pQuest->bState != 5)
        {
            QUESTSSetStatus(pQuest, 13, nullptr, nullptr, 0);
            QUESTSSetState(pQuest, 5, __FILE__, __LINE__);
            pQuest->pSequence(pQuest);
        }
        // Flag 1 goes before the offer: one hireling per player.
        QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A1_BOSS, QUESTFLAG_COMPLETED);
        QuestsClearFlag(ptGame, hPlayer, QUESTINDEX_A1_BOSS, QUESTFLAG_REWARD_DUE);
        QUESTSSendPlayerRecord(ptGame, hPlayer);
        // From here on A1Q2NpcActivate finds the player in this list and gives him row 4 in place
        // of row 3.
        QUESTSListAddGuid(&pQuest->tPlayers, UnitGetId(hPlayer));
        NpcSpawnQuestHireling(ptGame, hPlayer, MONSTER_WATCH_CAPTAIN);
    }
    QUESTSNpcTalk(ptGame, hPlayer, pqParam->hUnit);
}

void A1Q2NpcDeactivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SA1Q2DATA* ptData = sData(pQuest);
    // The mark is one for the whole quest, so whichever player closes a talk with the captain
    // triggers the update.
    if (pqParam->hUnit == nullptr || UnitGetClass(pqParam->hUnit) != MONSTER_WATCH_CAPTAIN ||
        ptData->bTalkPending != 1)
    {
        return;
    }
    sUpdateAll(pQuest, 1);
    ptData->bTalkPending = 0;
    // One update is enough: with the callback unhooked, a later talk cannot set status 1 again
    // over a higher one.
    pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = nullptr;
    A1Q2SetProgressFlags(pQuest);
}

void A1Q2NpcActivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    const HUNIT hPlayer = pqParam->hPlayer;
    if (pqParam->hUnit == nullptr || hPlayer == nullptr)
    {
        return;
    }
    const int32_t nNpc = UnitGetClass(pqParam->hUnit);
    // The order of the tests matters: a due reward comes before the list of claimants, and both
    // come before the state, which by then may be 4 or 5 and has no row.
    if (sFlag(pQuest, hPlayer, QUESTFLAG_REWARD_DUE))
    {
        QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, 3);
        return;
    }
    if (QUESTSListHasGuid(&pQuest->tPlayers, UnitGetId(hPlayer)))
    {
        QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, 4);
        return;
    }
    // Leaves states 1 to 3 for the last line, which turns state 3 into row 2; state 0 would give
    // row -1.
    if (pQuest->bState == 0 || sFlag(pQuest, hPlayer, QUESTFLAG_COMPLETED) || pQuest->bState > 3)
    {
        return;
    }
    QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, pQuest->bState - 1);
}

uint8_t A1Q2ActiveFilter(SQUESTINFO* pQuest, int32_t nNpcClass, HUNIT, SQUESTRECORD* hRecord, HUNIT)
{
    if (nNpcClass != MONSTER_WATCH_CAPTAIN || hRecord == nullptr ||
        QuestRecordGetFlag(hRecord, QUESTINDEX_A1_BOSS, QUESTFLAG_COMPLETED))
    {
        return 0;
    }
    return QuestRecordGetFlag(hRecord, QUESTINDEX_A1_BOSS, QUESTFLAG_REWARD_DUE) || pQuest->bState == 1 ? 1
                                                                                                        : 0;
}

void A1Q2ChangedLevel(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    if (pqParam->nArg2 == LEVEL_DROWNED_CATACOMBS && pQuest->bInGame == 1)
    {
        // A quest the chain has not opened yet is not moved on.
        if (pQuest->bState == 0)
        {
            return;
        }
        // Kept before the state changes, because the branches below need to know whether this
        // entry moved the quest. From state 2 and status 1 the quest goes to state 3 and status 2;
        // with those already set, a further entry changes nothing.
        const bool bChanged = pQuest->bState < 3;
        if (bChanged)
        {
            pQuest->bNotice = 0;
            QUESTSSetState(pQuest, 3, __FILE__, __LINE__);
        }
        if (pQuest->bStatus == 0 || pQuest->bStatus == 1)
        {
            sUpdateAll(pQuest, 2);
            A1Q2SetProgressFlags(pQuest);
        }
        else if (bChanged)
        {
            A1Q2SetProgressFlags(pQuest);
        }
        return;
    }
    if (pqParam->nArg1 != LEVEL_HEARTHOLD)
    {
        return;
    }
    QUESTSQuestRemovePlayer(pQuest, pqParam);
    // Leaving town moves an accepted quest on even before anybody reaches the catacombs, provided
    // the quest is open for this player.
    if (pQuest->bState == 2 && pqParam->hPlayer != nullptr &&
        QuestsIsOpenFor(pQuest->ptGame, pqParam->hPlayer, QUESTINDEX_A1_BOSS))
    {
        QUESTSSetState(pQuest, 3, __FILE__, __LINE__);
        A1Q2SetProgressFlags(pQuest);
    }
}

// Run by the timer that A1Q2MonsterKilled adds, so status 3 is set after the kill has been handled
// and not within it.
uint8_t A1Q2StatusTimer(SGAMEDATA*, SQUESTINFO* pQuest)
{
    sUpdateAll(pQuest, 3);
    return 1;
}

void A1Q2MonsterKilled(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    if (pQuest->bInGame == 0)
    {
        return;
    }
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA1Q2DATA* ptData = sData(pQuest);
    const HUNIT hBoss = pqParam->hUnit;
    QUESTSSetState(pQuest, 4, __FILE__, __LINE__);
    ptData->bBossKilled = 1;
    // 0xFFFFFFFF stands for no unit, as a kill reported without one is still handled.
    ptData->nBossId = hBoss != nullptr ? UnitGetId(hBoss) : 0xFFFFFFFF;
    const HROOM hBossRoom = hBoss != nullptr ? UnitGetRoom(hBoss) : nullptr;
    QuestsForEachPlayer(
        ptGame,
        [&](HUNIT hPlayer)
        {
            // A player without a room (joining, changing act) is
            // not near the boss.
            if (QuestsInOrNearRoom(hPlayer, hBossRoom) &&
                QuestsIsOpenFor(ptGame, hPlayer, QUESTINDEX_A1_BOSS))
            {
                // The two flags work apart: the due flag admits the player to the reward and is
                // cleared by the claim, while the credited flag stays and lets the claim move the
                // quest to state 5.
                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A1_BOSS, QUESTFLAG_CREDITED);
                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A1_BOSS, QUESTFLAG_REWARD_DUE);
            }
            // Tests the flag and not the distance, so a far player credited by a party member
            // earlier in this loop hands the credit on in his turn.
            if (QuestsFlag(ptGame, hPlayer, QUESTINDEX_A1_BOSS, QUESTFLAG_CREDITED))
            {
                QuestsForEachOpenPartyMember(
                    ptGame, hPlayer, QUESTINDEX_A1_BOSS, 0,
                    [&](HUNIT hMember)
                    {
                        QuestsSetFlag(ptGame, hMember, QUESTINDEX_A1_BOSS, QUESTFLAG_CREDITED);
                        QuestsSetFlag(ptGame, hMember, QUESTINDEX_A1_BOSS, QUESTFLAG_REWARD_DUE);
                    });
            }
            if (QuestsIsOpenFor(ptGame, hPlayer, QUESTINDEX_A1_BOSS))
            {
                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A1_BOSS, QUESTFLAG_SAW_COMPLETED);
                QUESTSSendQuestDone(hPlayer, QUESTID_A1_BOSS, 0);
            }
            if (QuestsFlag(ptGame, hPlayer, QUESTINDEX_A1_BOSS, QUESTFLAG_CREDITED))
            {
                SUnitQueueEventCode(hPlayer, sgcEventKilled, nullptr);
            }
        });
    QUESTSAddTimer(pQuest, A1Q2StatusTimer, 15);
    // If the boss dies while an acceptance talk is still open, closing that talk must not bring
    // status 1 back.
    pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = nullptr;
    QUESTSGameRecordSetFlag(ptGame, QUESTINDEX_A1_BOSS, QUESTFLAG_CREDITED);
}

void A1Q2PlayerStarted(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (QuestsFlag(ptGame, hPlayer, QUESTINDEX_A1_BOSS, QUESTFLAG_COMPLETED) ||
        QuestsFlag(ptGame, hPlayer, QUESTINDEX_A1_BOSS, QUESTFLAG_CLOSED))
    {
        return;
    }
    // Rebuilds the quest from the marks in the player's record. The first mark that fits wins, so
    // the one for state 3 with status 2 is tried before the lower ones. The fields are written
    // directly, without QUESTSSetState.
    if (QuestsFlag(ptGame, hPlayer, QUESTINDEX_A1_BOSS, QUESTFLAG_MARK_ENDED_OTHER))
    {
        pQuest->bStatus = 2;
        pQuest->bState = 3;
    }
    else if (QuestsFlag(ptGame, hPlayer, QUESTINDEX_A1_BOSS, QUESTFLAG_MARK_ENDED_STATUS1))
    {
        pQuest->bState = 3;
        pQuest->bStatus = 1;
    }
    else if (QuestsFlag(ptGame, hPlayer, QUESTINDEX_A1_BOSS, QUESTFLAG_MARK_RUNNING))
    {
        pQuest->bState = 2;
        pQuest->bStatus = 1;
    }
}

// Opens the quest when the chain arrives: state 0 becomes 1. Called again from the reward, it
// finds state 5 and passes the chain on; in the states between it returns 1 and changes nothing.
uint8_t A1Q2Sequence(SQUESTINFO* pQuest)
{
    if (pQuest->bState == 0 && pQuest->bInGame == 1)
    {
        QUESTSSetState(pQuest, 1, __FILE__, __LINE__);
        return 1;
    }
    if (pQuest->bState == 5 || pQuest->bInGame == 0)
    {
        return QUESTSSequenceFollow(pQuest);
    }
    return 1;
}

} // namespace

void A1Q2Init(SQUESTINFO* pQuest)
{
    pQuest->pCallback.fill(nullptr);
    pQuest->pCallback[QUESTCALLBACK_NPCACTIVATE] = A1Q2NpcActivate;
    pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = A1Q2NpcDeactivate;
    pQuest->pCallback[QUESTCALLBACK_CHANGEDLEVEL] = A1Q2ChangedLevel;
    pQuest->pCallback[QUESTCALLBACK_MONSTERKILLED] = A1Q2MonsterKilled;
    pQuest->pCallback[QUESTCALLBACK_PLAYERLEAVINGGAME] = QUESTSLeaveRemovePlayer;
    pQuest->pCallback[QUESTCALLBACK_NPCMESSAGE] = A1Q2NpcMessage;
    pQuest->pCallback[QUESTCALLBACK_PLAYERSTARTEDGAME] = A1Q2PlayerStarted;
    pQuest->pNpcTexts = sgcTexts;
    pQuest->eFilter = QUESTINDEX_A1_BOSS;
    pQuest->bActive = 1;
    QuestsAllocData<SA1Q2DATA>(pQuest);
    pQuest->pStatusFilter = nullptr;
    pQuest->bDoneState = 4;
    pQuest->nNextQuest = QUESTID_A1_STONES;
    pQuest->pActiveFilter = A1Q2ActiveFilter;
    pQuest->pSequence = A1Q2Sequence;
    pQuest->bState = 0;
}
