// Quest 4 of act 1: the scroll, the book, the five stones, the portal, the
// cage and its captive, who later stands in town and leaves through an exit;
// the ring at NPC 148. This file holds the record, its callbacks and the
// steps its objects share; the objects and characters are in a1q4obj.cpp.
#include <array>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/QUESTS/a1q4.h"
#include "KaGame/QUESTS/QuestsScriptsInternal.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/UNIT/SUnitInactive.h"
#include "Platform/Palu/Palu.h"

namespace
{

// A1Q4NpcActivate picks the row. States 1, 2, 3 and 5 use rows 0, 1, 2 and 4, and state 4 shares
// row 2; row 3 is for a scroll carrier, 5 for a due reward or a first talk with the scout, 6 for a
// rescue witness, 7 and 8 for later talks, 9 for the captive. The closing number counts the filled
// entries. A1Q4GetQuest recognises the quest by this table's address, so the record must refer to
// the table itself.
constexpr std::array<SQUESTNPCTEXTROW, 10> sgcTexts = {{
    {{{MONSTER_HERBWIFE, 97, 1}}, 1},
    {{{MONSTER_HERBWIFE, 99, 2},
      {MONSTER_WATCH_CAPTAIN, 98, 2},
      {MONSTER_TOWN_SMITH, 100, 2},
      {MONSTER_TRINKET_SELLER, 102, 2},
      {MONSTER_VILLAGE_ELDER, 101, 2}},
     5},
    {{{MONSTER_WATCH_CAPTAIN, 105, 2},
      {MONSTER_VILLAGE_ELDER, 107, 2},
      {MONSTER_TOWN_SMITH, 103, 2},
      {MONSTER_HERBWIFE, 104, 2},
      {MONSTER_TRINKET_SELLER, 106, 2}},
     5},
    {{{MONSTER_WATCH_CAPTAIN, 108, 2},
      {MONSTER_VILLAGE_ELDER, 111, 2},
      {MONSTER_TOWN_SMITH, 109, 2},
      {MONSTER_HERBWIFE, 112, 0},
      {MONSTER_TRINKET_SELLER, 110, 2}},
     5},
    {{{MONSTER_WATCH_CAPTAIN, 113, 2},
      {MONSTER_VILLAGE_ELDER, 116, 2},
      {MONSTER_TOWN_SMITH, 114, 2},
      {MONSTER_HERBWIFE, 117, 2},
      {MONSTER_TRINKET_SELLER, 115, 2}},
     5},
    {{{MONSTER_WATCH_CAPTAIN, 119, 2},
      {MONSTER_VILLAGE_ELDER, 122, 2},
      {MONSTER_TOWN_SMITH, 121, 2},
      {MONSTER_FREED_SCOUT, 123, 1},
      {MONSTER_HERBWIFE, 118, 1},
      {MONSTER_TRINKET_SELLER, 120, 2}},
     6},
    {{{MONSTER_FREED_SCOUT, 125, 1}}, 1},
    {{{MONSTER_FREED_SCOUT, 123, 2}, {MONSTER_HERBWIFE, 118, 2}, {MONSTER_TRINKET_SELLER, 120, 2}}, 3},
    {{{MONSTER_FREED_SCOUT, 125, 2}}, 1},
    {{{MONSTER_BOUND_CAPTIVE, 124, 1}}, 1},
}};

bool sFlag(SGAMEDATA* ptGame, HUNIT hPlayer, int nFlag)
{
    return QuestsFlag(ptGame, hPlayer, QUESTINDEX_A1_STONES, nFlag);
}

// Credits the player: flags 13 and 1 and his record.
void sCredit(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A1_STONES, QUESTFLAG_CREDITED);
    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A1_STONES, QUESTFLAG_REWARD_DUE);
    QUESTSSendPlayerRecord(ptGame, hPlayer);
}

// Ends every talk of the captives (each talker is told), or parks a captive
// nobody talks to.
int32_t sEndCaptiveTalks(SGAMEDATA* ptGame, HUNIT hNpc, void* pData)
{
    // The iteration passes in monsters of other classes too, and a captive without monster data
    // has no list to read; both are skipped with the same 0 that ends the other paths.
    if (UnitGetClass(hNpc) != MONSTER_BOUND_CAPTIVE || hNpc->uTypeData.ptMonsterData == nullptr)
    {
        return 0;
    }
    SA1Q4DATA* ptData = static_cast<SA1Q4DATA*>(pData);
    SMONSTERINTERACT** pptTalkers = hNpc->uTypeData.ptMonsterData->pptInteractList;
    if (pptTalkers != nullptr && MonsterAIInteractAny(pptTalkers))
    {
        // Goes through the players and asks the list about each, so the walk does not depend on a
        // list that ending a talk may change.
        QuestsForEachPlayer(ptGame,
                            [&](HUNIT hPlayer)
                            {
                                if (MonsterAIInteractContains(pptTalkers, hPlayer))
                                {
                                    MonsterAINpcInteractEnd(ptGame, hPlayer, hNpc, pptTalkers);
                                    QUESTSSendQuestNotice(hPlayer, QUESTID_A1_STONES, 1);
                                }
                            });
    }
    else
    {
        // Nobody is left to end a talk with, so the captive goes to death mode; bNpcStuck then
        // makes A1Q4EndNpcPart skip its removal by class.
        UnitSetMode(hNpc, MONMODE_DEATH);
        ptData->bNpcStuck = 1;
    }
    return 0;
}

uint8_t sNpcTimer(SGAMEDATA* ptGame, SQUESTINFO* pQuest)
{
    SA1Q4DATA* ptData = A1Q4GetData(pQuest);
    SUnitIterateUnits(ptGame, SUNIT_LIST_MONSTERS, ptData, sEndCaptiveTalks);
    // Frees the slot, so that A1Q4EndNpcPart may add the timer again; while the mark is set it
    // adds no second one.
    ptData->bNpcTimer = 0;
    return 1;
}

void A1Q4NpcMessage(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA1Q4DATA* ptData = A1Q4GetData(pQuest);
    const HUNIT hPlayer = pqParam->hPlayer;
    if (hPlayer == nullptr)
    {
        return;
    }
    const uint32_t dwId = UnitGetId(hPlayer);
    if (pqParam->nArg1 == MONSTER_HERBWIFE)
    {
        switch (pqParam->nArg2)
        {
        case 97:
            // A1Q4NpcDeactivate uses this mark to set status 1 and the progress flags when the
            // talk closes.
            ptData->bTalkPending = 1;
            QUESTSSetState(pQuest, 2, __FILE__, __LINE__);
            QUESTSNpcTalk(ptGame, hPlayer, pqParam->hUnit);
            break;
        case 112:
        {
            if (!A1Q4Carries(ptGame, hPlayer, sgcScroll))
            {
                return;
            }
            QUESTSRemovePlayerItem(ptGame, hPlayer, sgcScroll);
            const HUNIT hBook = QUESTSCreateItemForPlayer(ptGame, hPlayer, sgcBook, 0, 2, 1);
            // nBookCount covers scroll and book together. A good swap leaves it as it was, say at
            // 1; a failed one has already cost the player the scroll, so the count drops to 0.
            if (hBook == nullptr)
            {
                --ptData->nBookCount;
                return;
            }
            // Separate from bTalkPending, because closing this talk must bring status 3 and not
            // status 1.
            ptData->bRewardTalk = 1;
            ptData->bScrollMade = 1;
            ptData->bBookMade = 1;
            ptData->nBookItemId = UnitGetId(hBook);
            QUESTSSetState(pQuest, 5, __FILE__, __LINE__);
            pQuest->bNotice = 0;
            QUESTSSetStatus(pQuest, 3, nullptr, nullptr, 0);
            break;
        }
        case 118:
        {
            if (!sFlag(ptGame, hPlayer, QUESTFLAG_REWARD_DUE))
            {
                return;
            }
            // Flag 1 goes first: one ring per player.
            QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A1_STONES, QUESTFLAG_COMPLETED);
            QuestsClearFlag(ptGame, hPlayer, QUESTINDEX_A1_STONES, QUESTFLAG_REWARD_DUE);
            QUESTSListAddGuid(&pQuest->tPlayers, dwId);
            QUESTSSendPlayerRecord(ptGame, hPlayer);
            struct SRING
            {
                int32_t nLevel;
                int32_t nQuality;
            };
            static constexpr std::array<SRING, 3> sgcRings = {{{7, 4}, {30, 6}, {60, 6}}};
            // The difficulty is the index, held to the last entry: 0 gives level 7 and quality 4,
            // 1 gives 30 and 6, 2 gives 60 and 6, and a 3 would use the entry of 2 again.
            const SRING& tRing = sgcRings[std::min<size_t>(ptGame->bDifficulty, sgcRings.size() - 1)];
            QUESTSCreateItemForPlayer(ptGame, hPlayer, sgcRing, tRing.nLevel, tRing.nQuality, 1);
            QUESTSSendQuestUpdate(hPlayer, QUESTID_A1_STONES);
            QUESTSNpcTalk(ptGame, hPlayer, pqParam->hUnit);
            if (sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED))
            {
                pQuest->bStatus = 13;
                // State 6 has to be set before pSequence below, since in a running game
                // A1Q4Sequence follows the chain only from there.
                QUESTSSetState(pQuest, 6, __FILE__, __LINE__);
                // The flag in the game record lets the chain run once: a later claimant finds it
                // set and still gets his ring, but pSequence is not called again.
                if (!QUESTSGameRecordGetFlag(ptGame, QUESTINDEX_A1_STONES, QUESTFLAG_CREDITED))
                {
                    QUESTSGameRecordSetFlag(ptGame, QUESTINDEX_A1_STONES, QUESTFLAG_CREDITED);
                    pQuest->pSequence(pQuest);
                }
            }
            // bAllDone comes from a player who started with the quest closed; in his case the game
            // record is credited here and not in A1Q4PlayerStarted.
            if (ptData->bAllDone)
            {
                QUESTSGameRecordSetFlag(ptGame, QUESTINDEX_A1_STONES, QUESTFLAG_CREDITED);
            }
            break;
        }
        default:
            break;
        }
        return;
    }
    if (pqParam->nArg1 == MONSTER_FREED_SCOUT)
    {
        if (pqParam->nArg2 == 123 || pqParam->nArg2 == 126)
        {
            // Remembers that the first talk took place, after which A1Q4NpcActivate offers row 7
            // in place of row 5 while the reward is due.
            QUESTSListAddGuid(&ptData->tTalkedToNpc, dwId);
        }
        else if (pqParam->nArg2 == 125)
        {
            // Moves the player from the witnesses to the list of those served. Left among the
            // witnesses he would be given row 6 at each talk.
            QUESTSListAddGuid(&pQuest->tPlayers, dwId);
            QUESTSListRemoveGuid(&ptData->tSawRescue, dwId);
        }
        QUESTSNpcTalk(ptGame, hPlayer, pqParam->hUnit);
    }
}

void A1Q4NpcDeactivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SA1Q4DATA* ptData = A1Q4GetData(pQuest);
    if (pqParam->hUnit == nullptr)
    {
        return;
    }
    const int32_t nNpc = UnitGetClass(pqParam->hUnit);
    // One closing talk settles one mark, and acceptance comes first; a mark still set is settled
    // by the next close.
    if (nNpc == MONSTER_HERBWIFE && ptData->bTalkPending)
    {
        A1Q4UpdateAll(pQuest, 1, pqParam->hPlayer);
        ptData->bTalkPending = 0;
        A1Q4SetProgressFlags(pQuest);
    }
    else if (nNpc == MONSTER_HERBWIFE && ptData->bRewardTalk)
    {
        A1Q4UpdateAll(pQuest, 3);
        A1Q4SetProgressFlags(pQuest);
        ptData->bRewardTalk = 0;
    }
    else if (nNpc == MONSTER_BOUND_CAPTIVE)
    {
        ptData->bNpc146Left = 1;
    }
}

void A1Q4NpcActivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA1Q4DATA* ptData = A1Q4GetData(pQuest);
    const HUNIT hPlayer = pqParam->hPlayer;
    if (pqParam->hUnit == nullptr || hPlayer == nullptr)
    {
        return;
    }
    const int32_t nNpc = UnitGetClass(pqParam->hUnit);
    const uint32_t dwId = UnitGetId(hPlayer);
    const auto fnRow = [&](int32_t nRow) { QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, nRow); };
    if (nNpc == MONSTER_BOUND_CAPTIVE)
    {
        // There is no return here: the later tests still run, but rows 0 to 8 hold no entry for
        // the captive.
        fnRow(9);
    }
    // A book is of no use once the stones are done, so talking to whichever NPC takes it away, and
    // the count follows.
    if (ptData->bStonesDone && A1Q4Carries(ptGame, hPlayer, sgcBook))
    {
        QUESTSRemovePlayerItem(ptGame, hPlayer, sgcBook);
        --ptData->nBookCount;
    }
    const bool bTalked = QUESTSListHasGuid(&ptData->tTalkedToNpc, dwId);
    // Stands before the due reward so that the scout's first talk is not lost. A credited player
    // gets row 5 with message 123, which puts him in tTalkedToNpc; at the next talk this test
    // fails and the tests below choose.
    if (nNpc == MONSTER_FREED_SCOUT && !bTalked && sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED))
    {
        fnRow(5);
        return;
    }
    if (sFlag(ptGame, hPlayer, QUESTFLAG_REWARD_DUE))
    {
        fnRow(nNpc == MONSTER_FREED_SCOUT && bTalked ? 7 : 5);
        return;
    }
    // A witness gets the scout's message 125 from row 6, and that message takes him off the list
    // again.
    if (QUESTSListHasGuid(&ptData->tSawRescue, dwId))
    {
        fnRow(6);
        return;
    }
    // These players have been served since they were last in town, so their own flags choose the
    // text and the state of the game is not consulted.
    if (QUESTSListHasGuid(&pQuest->tPlayers, dwId))
    {
        if (nNpc == MONSTER_FREED_SCOUT && !bTalked)
        {
            fnRow(5);
        }
        else if (sFlag(ptGame, hPlayer, QUESTFLAG_SAW_COMPLETED))
        {
            fnRow(8);
        }
        else if (sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED))
        {
            fnRow(7);
        }
        return;
    }
    if (sFlag(ptGame, hPlayer, QUESTFLAG_SAW_COMPLETED) || sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED) ||
        sFlag(ptGame, hPlayer, QUESTFLAG_CLOSED) || pQuest->bState == 0)
    {
        return;
    }
    // The item in hand outranks the state, since the scroll's row holds message 112, which swaps
    // it for the book.
    if (A1Q4Carries(ptGame, hPlayer, sgcScroll))
    {
        fnRow(3);
    }
    else if (pQuest->bState == 4)
    {
        // Reached in state 4 by a player without the scroll. The formula below would give him row
        // 3, so he gets the row of state 3 instead.
        fnRow(2);
    }
    else if (pQuest->bState <= 5)
    {
        fnRow(pQuest->bState - 1);
    }
}

uint8_t A1Q4ActiveFilter(SQUESTINFO* pQuest, int32_t nNpcClass, HUNIT hPlayer, SQUESTRECORD* hRecord, HUNIT)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA1Q4DATA* ptData = A1Q4GetData(pQuest);
    if (hPlayer == nullptr || hRecord == nullptr)
    {
        return 0;
    }
    const bool bDone = QuestRecordGetFlag(hRecord, QUESTINDEX_A1_STONES, QUESTFLAG_COMPLETED) != 0;
    const bool bDue = QuestRecordGetFlag(hRecord, QUESTINDEX_A1_STONES, QUESTFLAG_REWARD_DUE) != 0;
    const bool bCredited = QuestRecordGetFlag(hRecord, QUESTINDEX_A1_STONES, QUESTFLAG_CREDITED) != 0;
    const uint32_t dwId = UnitGetId(hPlayer);
    if (nNpcClass == MONSTER_HERBWIFE)
    {
        // Four cases make her active: the scroll in hand in state 4, the quest on offer in state
        // 1, a credited player who has not completed it in state 6, and a due reward in whatever
        // state. The conditional takes the whole || expression as its test.
        return (pQuest->bState == 4 && !bDone && !bDue && A1Q4Carries(ptGame, hPlayer, sgcScroll)) ||
                       (pQuest->bState == 1 && !bDone && !bDue) ||
                       (pQuest->bState == 6 && bCredited && !bDone) || bDue
                   ? 1
                   : 0;
    }
    if (nNpcClass == MONSTER_FREED_SCOUT)
    {
        // Active for a rescue witness, or for a credited player who has not yet had the first
        // talk.
        return QUESTSListHasGuid(&ptData->tSawRescue, dwId) ||
                       (!QUESTSListHasGuid(&ptData->tTalkedToNpc, dwId) && bCredited)
                   ? 1
                   : 0;
    }
    return 0;
}

void A1Q4ChangedLevel(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA1Q4DATA* ptData = A1Q4GetData(pQuest);
    const HUNIT hPlayer = pqParam->hPlayer;
    const int32_t nOld = pqParam->nArg1;
    const int32_t nNew = pqParam->nArg2;
    // Entering the hall with the captive not freed and no town NPC brings a quest in state 6 or
    // above back to state 5 with status 4, so that the rescue is shown as the open step.
    if (nNew == LEVEL_LANTERN_HALL && !ptData->bTownNpcSpawned && !ptData->bNpcFreed && pQuest->bState >= 6)
    {
        QUESTSSetState(pQuest, 5, __FILE__, __LINE__);
        pQuest->bNotice = 0;
        QUESTSSetStatus(pQuest, 4, hPlayer, nullptr, 0);
        A1Q4SetProgressFlags(pQuest);
    }
    if (nOld == LEVEL_HEARTHOLD && hPlayer != nullptr)
    {
        QUESTSQuestRemovePlayer(pQuest, pqParam);
        QUESTSListRemoveGuid(&ptData->tSawRescue, UnitGetId(hPlayer));
        // Leaving town with the quest accepted counts as setting out, so state 2 becomes 3; other
        // states are left alone.
        if (QuestsIsOpenFor(ptGame, hPlayer, QUESTINDEX_A1_STONES) && pQuest->bState == 2)
        {
            QUESTSSetState(pQuest, 3, __FILE__, __LINE__);
        }
    }
    // The town NPC is made when somebody enters town and not at the rescue itself. The spot object
    // must be known and found, because its room is needed for the spawn; if it is missing,
    // bTownNpcWanted stays set and the next entry tries again.
    if (nNew == LEVEL_HEARTHOLD && ptData->bTownSpotKnown && ptData->bTownNpcWanted &&
        !ptData->bTownNpcSpawned)
    {
        const HUNIT hSpot = SUnitFindUnit(ptGame, UNIT_OBJECT, ptData->nTownSpotObjectId);
        if (hSpot != nullptr)
        {
            A1Q4SpawnTownNpc(pQuest, UnitGetRoom(hSpot), ptData->tTownSpot.nX, ptData->tTownSpot.nY);
        }
    }
    // A player with the quest open has got here without the captive being freed, so the part is
    // closed for the game, and the stored scroll object mode marks it as used.
    if (nNew == LEVEL_SANDREACH && hPlayer != nullptr &&
        QuestsIsOpenFor(ptGame, hPlayer, QUESTINDEX_A1_STONES) && !ptData->bNpcFreed && pQuest->bState <= 5)
    {
        A1Q4EndCaptivePart(pQuest, hPlayer);
        ptData->nScrollObjectMode = OBJECTMODE_OPERATING;
    }
}

void A1Q4PlayerLeaving(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    QUESTSQuestRemoveDonePlayer(pQuest, pqParam);
    if (pqParam->hPlayer == nullptr)
    {
        return;
    }
    SA1Q4DATA* ptData = A1Q4GetData(pQuest);
    QUESTSListRemoveGuid(&ptData->tSawRescue, UnitGetId(pqParam->hPlayer));
    QUESTSListRemoveGuid(&ptData->tTalkedToNpc, UnitGetId(pqParam->hPlayer));
}

void A1Q4ItemPickedUp(SQUESTINFO* pQuest, SQUESTPARAM*)
{
    if (pQuest->bInGame)
    {
        A1Q4SetProgressFlags(pQuest);
    }
}

// Gives 0, 1 or 2: each of the two codes counts once, however many items of that code the player
// holds.
int32_t sCountBooks(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    return (A1Q4Carries(ptGame, hPlayer, sgcBook) ? 1 : 0) +
           (A1Q4Carries(ptGame, hPlayer, sgcScroll) ? 1 : 0);
}

void A1Q4PlayerJoined(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    A1Q4GetData(pQuest)->nBookCount += sCountBooks(pQuest->ptGame, pqParam->hPlayer);
}

void A1Q4PlayerStarted(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA1Q4DATA* ptData = A1Q4GetData(pQuest);
    const HUNIT hPlayer = pqParam->hPlayer;
    // A player who is past the quest makes the game start with the rescue behind it: the town NPC
    // is wanted, the cage gets its final mode and the stones are locked.
    if (sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED) || sFlag(ptGame, hPlayer, QUESTFLAG_CLOSED))
    {
        ptData->bTownNpcWanted = 1;
        if (sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED))
        {
            QUESTSGameRecordSetFlag(ptGame, QUESTINDEX_A1_STONES, QUESTFLAG_CREDITED);
        }
        else
        {
            ptData->bAllDone = 1;
        }
        ptData->nCageMode = OBJECTMODE_SPECIAL1;
        ptData->bResetStones = 1;
        ptData->bStonesLocked = 1;
    }
    else if (sFlag(ptGame, hPlayer, QUESTFLAG_A1_STONES_BOOK_MADE))
    {
        // The furthest mark is tried first: a player whose book was made comes back to state 5,
        // even if his record holds the lower marks as well.
        pQuest->bStatus = 4;
        pQuest->bState = 5;
        ptData->bResetStones = 1;
        ptData->bBookMade = 1;
        ptData->bStonesLocked = 1;
        ptData->nScrollObjectMode = OBJECTMODE_OPERATING;
    }
    else if (sFlag(ptGame, hPlayer, QUESTFLAG_A1_STONES_REACHED_STATE3))
    {
        pQuest->bState = 3;
        pQuest->bStatus = 1;
    }
    else if (sFlag(ptGame, hPlayer, QUESTFLAG_A1_STONES_RUNNING))
    {
        pQuest->bState = 2;
        pQuest->bStatus = 1;
    }
    ptData->nBookCount += sCountBooks(ptGame, hPlayer);
    // What the player carries overrides the state taken from his marks. The mark for state 3 gives
    // state 3 first; a scroll then raises it to 4, a book to 5. The book is tested first because
    // it is the later step.
    if (A1Q4Carries(ptGame, hPlayer, sgcBook))
    {
        pQuest->bState = 5;
        pQuest->bStatus = 3;
        ptData->bBookMade = 1;
        ptData->nScrollObjectMode = OBJECTMODE_OPERATING;
    }
    else if (A1Q4Carries(ptGame, hPlayer, sgcScroll))
    {
        pQuest->bState = 4;
        pQuest->bStatus = 2;
        ptData->nScrollObjectMode = OBJECTMODE_OPERATING;
    }
}

void A1Q4MonsterKilled(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hKiller = pqParam->hPlayer;
    // The quest the killer must have completed depends on the game: the last of act 5 with the
    // expansion, the last of act 4 without it.
    const int32_t nGate = ptGame->dwExpansion != 0 ? QUESTINDEX_A5_LAST : QUESTINDEX_A4_LAST;
    if (hKiller != nullptr && !sFlag(ptGame, hKiller, QUESTFLAG_A1_STONES_CUBE_DONE) &&
        QuestsFlag(ptGame, hKiller, nGate, QUESTFLAG_COMPLETED))
    {
        QuestsSetFlag(ptGame, hKiller, QUESTINDEX_A1_STONES, QUESTFLAG_A1_STONES_CUBE_DONE);
    }
    // Players standing in the cellar get the flag whoever made the kill, without the test the
    // killer has to pass.
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            if (QuestsUnitLevel(hPlayer) == LEVEL_EMBER_CELLAR)
                            {
                                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A1_STONES,
                                              QUESTFLAG_A1_STONES_CUBE_DONE);
                            }
                        });
    const HUNIT hMonster = pqParam->hUnit;
    if (hMonster == nullptr)
    {
        return;
    }
    // Eight separate drops with the same code; nLevel starts from 0 each time because the call
    // takes its address and may change it.
    for (int32_t i = 0; i < 8; ++i)
    {
        hMonster->dwDropCode = sgcCowDrop;
        int32_t nLevel = 0;
        ITEMSDropItemFromUnit(ptGame, hMonster, ITEMQUALITY_NORMAL, &nLevel, nullptr, -1, 0);
    }
    // Put back to 0 so that the code does not steer a later drop from this unit.
    hMonster->dwDropCode = 0;
}

uint8_t A1Q4Sequence(SQUESTINFO* pQuest)
{
    if (pQuest->bState == 0 && pQuest->bInGame == 1)
    {
        QUESTSSetState(pQuest, 1, __FILE__, __LINE__);
        return 1;
    }
    // State 6 is set by the herbwife's reward, which then calls in here; the lower states from 1
    // on return 1 in a running game and wait.
    if (pQuest->bState == 6 || pQuest->bInGame == 0)
    {
        return QUESTSSequenceFollow(pQuest);
    }
    return 1;
}

} // namespace

// Quest 4 with its data block; null when it is not in the game (or a
// record of another making stands in its place).
SQUESTINFO* A1Q4GetQuest(SGAMEDATA* ptGame)
{
    SQUESTINFO* pQuest = QUESTSGetQuestInfo(ptGame, QUESTID_A1_STONES);
    // The null tests must stand before the table test, which reads through the record. Comparing
    // addresses and not contents tells this quest's record from another that has the same id.
    return pQuest != nullptr && pQuest->pData != nullptr && pQuest->pNpcTexts.data() == sgcTexts.data()
               ? pQuest
               : nullptr;
}

SA1Q4DATA* A1Q4GetData(SQUESTINFO* pQuest)
{
    return QuestsData<SA1Q4DATA>(pQuest);
}

SQUESTGUIDLIST* A1Q4GetRescueWitnesses(SGAMEDATA* ptGame)
{
    // The address of the list inside the quest's data block, or null without the quest, so callers
    // must test it.
    SQUESTINFO* pQuest = A1Q4GetQuest(ptGame);
    return pQuest != nullptr ? &A1Q4GetData(pQuest)->tSawRescue : nullptr;
}

bool A1Q4Carries(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwCode)
{
    return hPlayer != nullptr && ITEMSFindPlayerItemByCode(ptGame, hPlayer, dwCode) != nullptr;
}

void A1Q4UpdateAll(SQUESTINFO* pQuest, uint8_t bStatus, HUNIT hUnit)
{
    QuestsSetStatusForAll<4, QUESTINDEX_A1_STONES>(pQuest, bStatus, 1, hUnit);
}

// States 3 to 5 share one flag. A player who comes back with it starts from state 3, and
// A1Q4PlayerStarted raises that to 4 or 5 if he carries the scroll or the book. Call it after the
// state has been set.
void A1Q4SetProgressFlags(SQUESTINFO* pQuest)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    QuestsForEachPlayer(
        ptGame,
        [&](HUNIT hPlayer)
        {
            if (!QuestsIsOpenFor(ptGame, hPlayer, QUESTINDEX_A1_STONES))
            {
                return;
            }
            if (pQuest->bState == 2)
            {
                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A1_STONES, QUESTFLAG_A1_STONES_RUNNING);
            }
            else if (pQuest->bState >= 3 && pQuest->bState <= 5)
            {
                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A1_STONES, QUESTFLAG_A1_STONES_REACHED_STATE3);
            }
        });
}

// Credits the player and the members of his party who stand in act 1.
void A1Q4CreditWithParty(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    sCredit(ptGame, hPlayer);
    QuestsForEachPartyMember(ptGame, hPlayer,
                             [&](HUNIT hMember)
                             {
                                 if (QuestsIsOpenFor(ptGame, hMember, QUESTINDEX_A1_STONES) &&
                                     QuestsUnitAct(hMember) == 0)
                                 {
                                     sCredit(ptGame, hMember);
                                 }
                             });
}

void A1Q4MakeStoneOrder(SQUESTINFO* pQuest)
{
    SA1Q4DATA* ptData = A1Q4GetData(pQuest);
    // Zero means a free place in the loop below. Without this fill, a second call would find no
    // free place and the loop would not end.
    std::fill(std::begin(ptData->awStoneOrder), std::end(ptData->awStoneOrder), 0);
    ptData->wStonesDone = 0;
    for (int32_t nClass = OBJECT_RING_STONE_1; nClass <= OBJECT_RING_STONE_5; ++nClass)
    {
        // Draws until a free place comes up. If the first stone draws place 3 and the second draws
        // 3 and then 0, the second takes place 0. The loop relies on at least as many places as
        // stones and on class numbers other than 0.
        for (;;)
        {
            const uint32_t dwStep = SeedNextRandom(QUESTSGetSeed(pQuest->ptGame)) % sgcStones;
            if (ptData->awStoneOrder[dwStep] == 0)
            {
                ptData->awStoneOrder[dwStep] = static_cast<uint16_t>(nClass);
                break;
            }
        }
    }
    ptData->bOrderMade = 1;
}

// The player's party members in act 1 get progress flag f, unless done.
void A1Q4PartyProgress(SGAMEDATA* ptGame, HUNIT hPlayer, int nFlag)
{
    QuestsForEachPartyMember(ptGame, hPlayer,
                             [&](HUNIT hMember)
                             {
                                 if (QuestsIsOpenFor(ptGame, hMember, QUESTINDEX_A1_STONES) &&
                                     QuestsUnitAct(hMember) == 0)
                                 {
                                     QuestsSetFlag(ptGame, hMember, QUESTINDEX_A1_STONES, nFlag);
                                 }
                             });
}

// Shared by the ways the captive's part can end. With both arguments false the captive is just
// marked freed. bTimer leaves the talks to sNpcTimer; bRemove without it ends them at once.
// bRemove also takes the captive away and asks for the town NPC. The cage and the scroll object
// get their used modes whatever the arguments.
void A1Q4EndNpcPart(SQUESTINFO* pQuest, bool bTimer, bool bRemove)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA1Q4DATA* ptData = A1Q4GetData(pQuest);
    if (ptData->bCageKnown)
    {
        const HUNIT hCage = SUnitFindUnit(ptGame, UNIT_OBJECT, ptData->nCageId);
        if (hCage != nullptr && UnitGetClass(hCage) == OBJECT_WOODEN_CAGE &&
            UnitGetMode(hCage) != OBJECTMODE_SPECIAL1)
        {
            UnitSetMode(hCage, OBJECTMODE_SPECIAL1);
        }
    }
    // Stored even if the cage was not found, so its final mode is on record and not just on the
    // unit.
    ptData->nCageMode = OBJECTMODE_SPECIAL1;
    if (ptData->bScrollObjectKnown)
    {
        if (const HUNIT hScroll = SUnitFindUnit(ptGame, UNIT_OBJECT, ptData->nScrollObjectId))
        {
            UnitSetMode(hScroll, OBJECTMODE_OPERATING);
        }
    }
    if (!bTimer && !bRemove)
    {
        ptData->bNpcFreed = 1;
    }
    if (bRemove && !bTimer)
    {
        // Has to run before the removal below, because it decides bNpcStuck.
        SUnitIterateUnits(ptGame, SUNIT_LIST_MONSTERS, ptData, sEndCaptiveTalks);
    }
    if (bTimer && !ptData->bNpcTimer)
    {
        ptData->bNpcTimer = 1;
        QUESTSAddTimer(pQuest, sNpcTimer, 1);
    }
    if (bRemove)
    {
        if (!ptData->bNpcStuck)
        {
            SUnitInactiveRemoveClass(ptGame, UNIT_MONSTER, MONSTER_BOUND_CAPTIVE, 0);
        }
        ptData->bNpcFreed = 1;
        // An NPC already standing in town must not be asked for again, or the next entry into town
        // would meet a stale wish.
        if (!ptData->bTownNpcSpawned)
        {
            ptData->bTownNpcWanted = 1;
        }
    }
}

// The captive's part ends: state 7, everyone sees status 5, the players
// without the quest saw the rescue.
void A1Q4EndCaptivePart(SQUESTINFO* pQuest, HUNIT hPlayer)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA1Q4DATA* ptData = A1Q4GetData(pQuest);
    // Ends the talks at once, removes the captive and asks for the town NPC; with no timer
    // involved, bNpcFreed is set before the state changes.
    A1Q4EndNpcPart(pQuest, false, true);
    QUESTSSetState(pQuest, 7, __FILE__, __LINE__);
    A1Q4UpdateAll(pQuest, 5, hPlayer);
    QUESTSGameRecordSetFlag(ptGame, QUESTINDEX_A1_STONES, QUESTFLAG_CREDITED);
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hOther)
                        {
                            if (QuestsIsOpenFor(ptGame, hOther, QUESTINDEX_A1_STONES))
                            {
                                QuestsSetFlag(ptGame, hOther, QUESTINDEX_A1_STONES, QUESTFLAG_SAW_COMPLETED);
                                // Puts the player among the witnesses, which gives him row 6 at
                                // his next talk unless a reward or a first talk with the scout
                                // comes first.
                                QUESTSListAddGuid(&ptData->tSawRescue, UnitGetId(hOther));
                            }
                        });
}

// NPC 265 near the town spot, with the fallbacks of a quest monster.
void A1Q4SpawnTownNpc(SQUESTINFO* pQuest, HROOM hRoom, int32_t nX, int32_t nY)
{
    SA1Q4DATA* ptData = A1Q4GetData(pQuest);
    const HUNIT hNpc = QUESTSSpawnMonsterNear(pQuest->ptGame, nX, nY, hRoom, 1, MONSTER_FREED_SCOUT);
    // A failed spawn returns before the marks change, so bTownNpcWanted stays set and
    // A1Q4ChangedLevel tries again at the next entry into town.
    if (hNpc == nullptr)
    {
        return;
    }
    UnitChangeFlags(hNpc, sgcQuestSpawnFlags, 1);
    ptData->bTownNpcSpawned = 1;
    ptData->bTownNpcWanted = 0;
    ptData->nTownNpcId = UnitGetId(hNpc);
}

void A1Q4PlayerDroppedWithItem(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA1Q4DATA* ptData = A1Q4GetData(pQuest);
    if (!pQuest->bInGame || pQuest->bState == 6 || pqParam->hUnit == nullptr)
    {
        return;
    }
    const uint32_t dwCode = ITEMSGetCode(pqParam->hUnit);
    if (dwCode != sgcBook && dwCode != sgcScroll)
    {
        return;
    }
    // The count goes down whatever the other tests say. With two items about, the first loss (2 to
    // 1) stops here; the second (1 to 0) goes on to the reset, unless the state is past 5, the
    // stones are done or the scroll object is not known.
    if (--ptData->nBookCount != 0 || pQuest->bState > 5 || ptData->bStonesDone || !ptData->bScrollObjectKnown)
    {
        return;
    }
    QUESTSSetState(pQuest, 3, __FILE__, __LINE__);
    const HUNIT hScroll = SUnitFindUnit(ptGame, UNIT_OBJECT, ptData->nScrollObjectId);
    // The class is checked as well as the id, so that the mode is set on a scroll stand and on no
    // other object.
    if (hScroll != nullptr && UnitGetClass(hScroll) == OBJECT_SCROLL_STAND)
    {
        UnitSetMode(hScroll, OBJECTMODE_NEUTRAL);
    }
    A1Q4UpdateAll(pQuest, 1);
    // Keeps the stored mode in step with the reset; A1Q4SetProgressFlags comes after state 3 is
    // set, as it reads the state.
    ptData->nScrollObjectMode = OBJECTMODE_NEUTRAL;
    A1Q4SetProgressFlags(pQuest);
}

void A1Q4Init(SQUESTINFO* pQuest)
{
    pQuest->pCallback.fill(nullptr);
    pQuest->pCallback[QUESTCALLBACK_NPCACTIVATE] = A1Q4NpcActivate;
    pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = A1Q4NpcDeactivate;
    pQuest->pCallback[QUESTCALLBACK_CHANGEDLEVEL] = A1Q4ChangedLevel;
    pQuest->pCallback[QUESTCALLBACK_ITEMPICKEDUP] = A1Q4ItemPickedUp;
    pQuest->pCallback[QUESTCALLBACK_MONSTERKILLED] = A1Q4MonsterKilled;
    pQuest->pCallback[QUESTCALLBACK_PLAYERDROPPEDWITHQUESTITEM] = A1Q4PlayerDroppedWithItem;
    pQuest->pCallback[QUESTCALLBACK_PLAYERLEAVINGGAME] = A1Q4PlayerLeaving;
    pQuest->pCallback[QUESTCALLBACK_NPCMESSAGE] = A1Q4NpcMessage;
    pQuest->pCallback[QUESTCALLBACK_PLAYERSTARTEDGAME] = A1Q4PlayerStarted;
    pQuest->pCallback[QUESTCALLBACK_PLAYERJOINEDGAME] = A1Q4PlayerJoined;
    // Must refer to the table itself and not to a copy, or A1Q4GetQuest would answer null.
    pQuest->pNpcTexts = sgcTexts;
    pQuest->eFilter = QUESTINDEX_A1_STONES;
    pQuest->bStatus = 0;
    pQuest->bActive = 1;
    pQuest->pStatusFilter = nullptr;
    pQuest->bDoneState = 6;
    pQuest->pActiveFilter = A1Q4ActiveFilter;
    pQuest->pSequence = A1Q4Sequence;
    pQuest->nNextQuest = QUESTID_A1_RETURNED_ITEM;
    SA1Q4DATA* ptData = QuestsAllocData<SA1Q4DATA>(pQuest);
    // Both lists live in the data block, so they can be cleared only after it has been allocated,
    // and must be before a callback looks up a player.
    QUESTSListClear(&ptData->tSawRescue);
    QUESTSListClear(&ptData->tTalkedToNpc);
}
