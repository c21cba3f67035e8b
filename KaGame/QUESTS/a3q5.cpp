// Quest 19 of act 3: its targets are the three superuniques the placement
// code links to it. The reed shaman (255) announces the hunt; the death of
// the last target placed finishes it. The gate object, used twice by a
// player who wields the restored flail "qf2" (quest 16's result), opens
// level 100: it credits quest 16, kills the gate guardian (366) and fires
// the stairs missile. The chain then hands on to quest 20.
#include <algorithm>
#include <array>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/QUESTS/QuestsHelpers.h"
#include "KaGame/QUESTS/QuestsAct3.h"
#include "KaGame/QUESTS/QuestsScriptsInternal.h"

namespace
{

// Counted from zero, so 2 stands for act 3 wherever QuestsUnitAct is compared with it.
constexpr int32_t sgcAct = 2;
constexpr uint32_t sgcFlail = KaCode("qf1 ");
constexpr uint32_t sgcRestored = KaCode("qf2 ");
constexpr uint32_t sgcCube = KaCode("box ");
// Covers the flail in each stage, the loose parts as well as "qf1" and "qf2", so sRemoveFlailItems
// leaves a player nothing of quest 16 to carry on with.
constexpr std::array<uint32_t, 5> sgcFlailItems = {KaCode("qey "), KaCode("qhr "), KaCode("qbr "), sgcFlail,
                                                   sgcRestored};
constexpr uint16_t sgcEventRefused = 19;
constexpr uint16_t sgcEventCredited = 64;
constexpr uint8_t sgcNoticeGate = 10;
// Size of dwTargets. A3Q5SuperUniquePlaced tests nPlaced against it before it writes, so a seventh
// id is refused instead of running over the array.
constexpr int32_t sgcMaxTargets = 6;
constexpr int32_t sgcGateUses = 2;
// Stored as the id of a target reported without a unit. A second such report finds the value
// already in dwTargets and is taken for a duplicate, so missing units add one kill at most.
constexpr uint32_t sgcNoUnit = 0xFFFFFFFF;

// Per-game state shared by the callbacks and the object functions. bState in SQUESTINFO runs
// beside it: 0 idle, 1 on offer, 2 or 3 announced, 4 or 5 on the hunt, 6 targets dead with the
// gate still shut, 7 finished. In the pairs 2/3 and 4/5 the lower number means that the book quest
// (QUESTINDEX_A3_BOOK) is done.
struct SA3Q5DATA
{
    uint32_t dwLastTarget;
    // Set when the shaman's announcement is heard and cleared when that talk closes, so
    // A3Q5NpcDeactivate can tell this talk from the other talks with him.
    uint8_t bTalkPending;
    uint8_t bTargetPlaced;
    int32_t nBookDone;
    // Nonzero once the way to level 100 is open in this game. It is set by the gate's second valid
    // use or by the start of a player who has quest 16 done, and no function here sets it back.
    uint8_t bGate;
    // The two drop flags belong to the game, not to a player. sDropItems looks at the cube only
    // after the flail flag is set.
    uint8_t bFlailDropped;
    uint8_t bCubeDropped;
    std::array<uint32_t, sgcMaxTargets> dwTargets;
    uint8_t bGuardianSpawned;
    uint32_t dwGuardian;
    int32_t nPlaced;
    // Targets placed but not yet killed. It rises with each new id and falls with each counted
    // kill; reaching 0 ends the hunt.
    int32_t nLeft;
    // Valid uses of the gate by all players together, so two players who each wield a restored
    // flail can open it with one use each.
    int32_t nUses;
    // Both counts are worked out afresh in each sDropItems call that gets past its first check;
    // they carry nothing from one kill to the next.
    int32_t nNeedingFlail;
    int32_t nNeedingCube;
};

// Rows are picked by index through sgcRowByState, sgcRowFinish and sgcRowDone, so a row put in the
// middle shifts them all. The number that closes a row is the count of its entries and must change
// with them: the fifth row lists five characters and ends in 5.
constexpr std::array<SQUESTNPCTEXTROW, 8> sgcTexts = {{
    {{{MONSTER_REED_SHAMAN, 594, 1}}, 1},
    {{{MONSTER_FORTUNE_TELLER, 595, 2},
      {MONSTER_REED_SHAMAN, 597, 2},
      {MONSTER_OLD_SCHOLAR, 599, 2},
      {MONSTER_DOCK_MASTER, 601, 2},
      {MONSTER_HARBOR_SMITH, 603, 2},
      {MONSTER_HARBOR_CAPTAIN, 605, 2},
      {MONSTER_BOG_ELDER, 607, 2}},
     7},
    {{{MONSTER_FORTUNE_TELLER, 596, 2},
      {MONSTER_REED_SHAMAN, 598, 2},
      {MONSTER_OLD_SCHOLAR, 600, 2},
      {MONSTER_DOCK_MASTER, 602, 2},
      {MONSTER_HARBOR_SMITH, 604, 2},
      {MONSTER_HARBOR_CAPTAIN, 606, 2},
      {MONSTER_BOG_ELDER, 608, 2}},
     7},
    {{{MONSTER_FORTUNE_TELLER, 609, 2},
      {MONSTER_REED_SHAMAN, 611, 2},
      {MONSTER_OLD_SCHOLAR, 612, 2},
      {MONSTER_DOCK_MASTER, 614, 2},
      {MONSTER_HARBOR_SMITH, 616, 2},
      {MONSTER_HARBOR_CAPTAIN, 618, 2},
      {MONSTER_BOG_ELDER, 619, 2}},
     7},
    {{{MONSTER_FORTUNE_TELLER, 610, 2},
      {MONSTER_OLD_SCHOLAR, 613, 2},
      {MONSTER_DOCK_MASTER, 615, 2},
      {MONSTER_HARBOR_SMITH, 617, 2},
      {MONSTER_BOG_ELDER, 620, 2}},
     5},
    {{{MONSTER_FORTUNE_TELLER, 621, 2},
      {MONSTER_REED_SHAMAN, 622, 2},
      {MONSTER_OLD_SCHOLAR, 623, 2},
      {MONSTER_DOCK_MASTER, 624, 2},
      {MONSTER_HARBOR_SMITH, 625, 2},
      {MONSTER_HARBOR_CAPTAIN, 626, 1},
      {MONSTER_BOG_ELDER, 627, 2}},
     7},
    {{{MONSTER_FORTUNE_TELLER, 621, 2},
      {MONSTER_REED_SHAMAN, 622, 2},
      {MONSTER_OLD_SCHOLAR, 623, 2},
      {MONSTER_DOCK_MASTER, 624, 2},
      {MONSTER_HARBOR_SMITH, 625, 2},
      {MONSTER_HARBOR_CAPTAIN, 626, 2},
      {MONSTER_BOG_ELDER, 627, 2}},
     7},
    {{}, 0},
}};
// Rows 5 and 6 hold the same texts. They differ only in the last value of the captain's entry 626,
// which is 1 while his word can still finish the quest and 2 afterwards.
constexpr int32_t sgcRowFinish = 5;
constexpr int32_t sgcRowDone = 6;

// The text row of each state (-1: none).
constexpr std::array<int32_t, 6> sgcRowByState = {-1, 0, 1, 2, 3, 4};

SA3Q5DATA* sData(SQUESTINFO* pQuest)
{
    return QuestsData<SA3Q5DATA>(pQuest);
}

bool sFlag(SGAMEDATA* ptGame, HUNIT hPlayer, int nFlag)
{
    return QuestsFlag(ptGame, hPlayer, QUESTINDEX_A3_HUNT, nFlag);
}

// Accepts a null player and answers false for him, so callers need no check of their own.
bool sCarries(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwCode)
{
    return hPlayer != nullptr && ITEMSFindPlayerItemByCode(ptGame, hPlayer, dwCode) != nullptr;
}

// Quest 19 of this script's making (a record without the data block is not).
SQUESTINFO* sQuest(SGAMEDATA* ptGame)
{
    return QuestsGetScriptQuest(ptGame, QUESTID_A3_HUNT);
}

void sBroadcast(SQUESTINFO* pQuest, uint8_t bStatus, BOOL bIterate)
{
    QuestsSetStatusForAll<QUESTID_A3_HUNT, QUESTINDEX_A3_HUNT>(pQuest, bStatus, bIterate);
}

// Neither done nor a part in the last kill before quest 16 was done.
bool sOpen(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    return !sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED) &&
           !sFlag(ptGame, hPlayer, QUESTFLAG_A3_HUNT_KILLED_EARLY);
}

// Picks the hunting state from the game's record, not from a player's: 4 when the book quest is
// credited in this game, else 5. States 2 and 3 split on the same flag.
uint8_t sWalkState(SGAMEDATA* ptGame)
{
    return QUESTSGameRecordGetFlag(ptGame, QUESTINDEX_A3_BOOK, QUESTFLAG_CREDITED) ? 4 : 5;
}

// Writes the game's progress into the record of each player who has not completed the quest, which
// lets A3Q5PlayerStarted resume from those flags. The talked flag is written only while the state
// is 2 or 3, so a caller that wants it stored must call before the state moves on to 4 or 5.
void sUpdateRecords(SQUESTINFO* pQuest)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    // Read once before the loop, as the value belongs to the game and is the same for each player.
    const bool bTargetPlaced = sData(pQuest)->bTargetPlaced != 0;
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            if (sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED))
                            {
                                return;
                            }
                            if (pQuest->bState == 2 || pQuest->bState == 3)
                            {
                                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A3_HUNT, QUESTFLAG_A3_HUNT_TALKED);
                            }
                            if (bTargetPlaced)
                            {
                                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A3_HUNT,
                                              QUESTFLAG_A3_HUNT_TARGET_PLACED);
                            }
                        });
}

void sRemoveFlailItems(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    for (const uint32_t dwCode : sgcFlailItems)
    {
        QUESTSRemovePlayerItem(ptGame, hPlayer, dwCode);
    }
}

// Credits the player for the last kill: done when quest 16 is done for him,
// else the gate or the captain's word finishes it.
void sCreditKill(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    // Either flag makes sOpen false, so a player credited in one pass of sFinishHunt is passed
    // over by the later ones. With quest 16 done he gets COMPLETED; without it he gets
    // KILLED_EARLY and still has a step to go.
    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A3_HUNT,
                  QuestsFlag(ptGame, hPlayer, QUESTINDEX_A3_ITEMS, QUESTFLAG_COMPLETED)
                      ? QUESTFLAG_COMPLETED
                      : QUESTFLAG_A3_HUNT_KILLED_EARLY);
    // Set in both cases. The captain's branch in A3Q5NpcMessage asks for CREDITED beside
    // KILLED_EARLY before it moves the whole quest to state 7.
    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A3_HUNT, QUESTFLAG_CREDITED);
}

// Answers 1 when the character has something new for this player: the shaman while the hunt is on
// offer, the captain while the player's early kill waits and the gate is shut. A missing record or
// a completed quest answers 0 before the class is looked at.
uint8_t A3Q5ActiveFilter(SQUESTINFO* pQuest, int32_t nNpcClass, HUNIT, SQUESTRECORD* hRecord, HUNIT)
{
    if (hRecord == nullptr || QuestRecordGetFlag(hRecord, QUESTINDEX_A3_HUNT, QUESTFLAG_COMPLETED))
    {
        return 0;
    }
    if (nNpcClass == MONSTER_REED_SHAMAN)
    {
        return pQuest->bState == 1 ? 1 : 0;
    }
    if (nNpcClass == MONSTER_HARBOR_CAPTAIN)
    {
        return QuestRecordGetFlag(hRecord, QUESTINDEX_A3_HUNT, QUESTFLAG_A3_HUNT_KILLED_EARLY) &&
                       sData(pQuest)->bGate == 0
                   ? 1
                   : 0;
    }
    return 0;
}

// Holds the chain here while the quest runs in this game and is not in state 7. In state 7, or
// when A3Q5PlayerStarted has cleared bInGame, the call passes on to QUESTSSequenceFollow.
uint8_t A3Q5Sequence(SQUESTINFO* pQuest)
{
    if (pQuest->bState != 7 && pQuest->bInGame == 1)
    {
        return 1;
    }
    return QUESTSSequenceFollow(pQuest);
}

// Chooses the text row for one player and one character. The player's own flags are tested first
// and the game's state last, because players in one game can stand at different points of the
// quest.
void A3Q5NpcActivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (hPlayer == nullptr || pqParam->hUnit == nullptr)
    {
        return;
    }
    const int32_t nNpc = UnitGetClass(pqParam->hUnit);
    const auto fnRegister = [&](int32_t nRow)
    { QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, nRow); };
    // Stands ahead of the bInGame test on purpose: a player who starts the game with KILLED_EARLY
    // makes A3Q5PlayerStarted clear bInGame, yet he must still get the captain's finishing row.
    if (sFlag(ptGame, hPlayer, QUESTFLAG_A3_HUNT_KILLED_EARLY))
    {
        if (sData(pQuest)->bGate == 0)
        {
            fnRegister(sgcRowFinish);
        }
        return;
    }
    // A player who completed the quest hears no more about it unless he is in tPlayers, where
    // A3Q5NpcMessage puts him when he takes the captain's word. He then goes on to the done row
    // below.
    if (sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED) && !QUESTSQuestHasPlayer(pQuest, UnitGetId(hPlayer)))
    {
        return;
    }
    // Must return before the table lookup further down: sgcRowByState has entries for states 0 to
    // 5 only, and state 6 or 7 would read past its end.
    if (pQuest->bState >= 6)
    {
        if (sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED))
        {
            fnRegister(sgcRowDone);
        }
        return;
    }
    if (pQuest->bInGame != 0)
    {
        // State 4, for instance, gives row 3, where the shaman has text 611; state 5 gives row 4,
        // which has no entry for him.
        fnRegister(sgcRowByState[pQuest->bState]);
    }
}

// Runs when a talk closes and acts only on the shaman's announcement. The status goes out here and
// not in A3Q5NpcMessage, so the players see it after the talk has ended.
void A3Q5NpcDeactivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SA3Q5DATA* ptData = sData(pQuest);
    if (pqParam->hUnit == nullptr || UnitGetClass(pqParam->hUnit) != MONSTER_REED_SHAMAN ||
        ptData->bTalkPending == 0)
    {
        return;
    }
    sBroadcast(pQuest, 2, 1);
    ptData->bTalkPending = 0;
    // Takes itself out of the table after the one talk it waits for. A3Q5ChangedLevel installs it
    // again only on the step from state 0 to state 1.
    pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = nullptr;
    // The state is normally still 2 or 3 here, which is when sUpdateRecords stores the talked
    // flag.
    sUpdateRecords(pQuest);
}

// Handles a text the player has heard: nArg1 is the character's class and nArg2 the text number.
// Two pairs matter, the shaman's 594, which starts the hunt, and the captain's 626, which finishes
// it for a player with an early kill.
void A3Q5NpcMessage(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (hPlayer == nullptr || sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED))
    {
        return;
    }
    if (pqParam->nArg1 == MONSTER_REED_SHAMAN && pqParam->nArg2 == 594)
    {
        QUESTSSetState(pQuest,
                       QUESTSGameRecordGetFlag(ptGame, QUESTINDEX_A3_BOOK, QUESTFLAG_CREDITED) ? 2 : 3,
                       __FILE__, __LINE__);
        sData(pQuest)->bTalkPending = 1;
        QUESTSNpcTalk(ptGame, hPlayer, pqParam->hUnit);
    }
    else if (pqParam->nArg1 == MONSTER_HARBOR_CAPTAIN && pqParam->nArg2 == 626 &&
             sFlag(ptGame, hPlayer, QUESTFLAG_A3_HUNT_KILLED_EARLY))
    {
        // The flail parts go only when quest 16 is done for this player; otherwise he still needs
        // them for the gate.
        if (QuestsFlag(ptGame, hPlayer, QUESTINDEX_A3_ITEMS, QUESTFLAG_COMPLETED))
        {
            sRemoveFlailItems(ptGame, hPlayer);
        }
        // The first credited player to take the word closes the quest for the game. A later one
        // finds state 7 and changes only his own record.
        if (sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED) && pQuest->bState != 7)
        {
            QUESTSGameRecordSetFlag(ptGame, QUESTINDEX_A3_HUNT, QUESTFLAG_CREDITED);
            sBroadcast(pQuest, 13, 0);
            QUESTSSetState(pQuest, 7, __FILE__, __LINE__);
        }
        // Called after the change to state 7, because A3Q5Sequence holds the chain in the states
        // before it.
        pQuest->pSequence(pQuest);
        // COMPLETED takes the place of KILLED_EARLY, and the id goes into tPlayers. From then on
        // A3Q5NpcActivate gives this player the done row instead of the finishing one.
        QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A3_HUNT, QUESTFLAG_COMPLETED);
        QuestsClearFlag(ptGame, hPlayer, QUESTINDEX_A3_HUNT, QUESTFLAG_A3_HUNT_KILLED_EARLY);
        QUESTSListAddGuid(&pQuest->tPlayers, UnitGetId(hPlayer));
        QUESTSNpcTalk(ptGame, hPlayer, pqParam->hUnit);
    }
}

// nArg1 is the level left and nArg2 the level entered. Entering the hollow puts the quest on
// offer, and leaving the town turns an announced hunt into a running one.
void A3Q5ChangedLevel(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (pqParam->nArg2 == LEVEL_SILKSPINNER_HOLLOW && pQuest->bInGame != 0 && pQuest->bState == 0)
    {
        pQuest->bState = 1;
        // Needed from state 1 on, as the shaman's announcement can now be heard and its end must
        // be caught.
        pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = A3Q5NpcDeactivate;
    }
    if (pqParam->nArg1 != LEVEL_MOSSPORT)
    {
        return;
    }
    QUESTSQuestRemovePlayer(pQuest, pqParam);
    if ((pQuest->bState == 2 || pQuest->bState == 3) && hPlayer != nullptr && sOpen(ptGame, hPlayer))
    {
        // Status 3 means that a target is already placed; sending 2 after it would step the
        // players' quest display back.
        if (pQuest->bStatus < 3)
        {
            sBroadcast(pQuest, 2, 0);
        }
        // Asks for the book flag again instead of adding 2 to the state: a hunt announced in state
        // 3 goes to 4 if the book quest was credited in the meantime.
        QUESTSSetState(pQuest, sWalkState(ptGame), __FILE__, __LINE__);
        sUpdateRecords(pQuest);
    }
}

// The first kill drops "qf1" for each player in the act who needs one, a
// later kill the cube once for each player without one.
void sDropItems(SQUESTINFO* pQuest, HUNIT hMonster)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA3Q5DATA* ptData = sData(pQuest);
    if (ptData->bFlailDropped != 0 && ptData->bCubeDropped != 0)
    {
        return;
    }
    // Counted anew, since players may have joined, left the act or picked up an item since the
    // last kill. With four players in the act, one holding "qf1" and one with quest 16 done,
    // nNeedingFlail becomes 2.
    ptData->nNeedingFlail = 0;
    ptData->nNeedingCube = 0;
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            if (QuestsUnitAct(hPlayer) != sgcAct)
                            {
                                return;
                            }
                            if (!QuestsFlag(ptGame, hPlayer, QUESTINDEX_A3_ITEMS, QUESTFLAG_COMPLETED) &&
                                !sCarries(ptGame, hPlayer, sgcFlail) &&
                                !sCarries(ptGame, hPlayer, sgcRestored))
                            {
                                ++ptData->nNeedingFlail;
                            }
                            if (!sCarries(ptGame, hPlayer, sgcCube))
                            {
                                ++ptData->nNeedingCube;
                            }
                        });
    const auto fnDrop = [&](uint32_t dwCode, int32_t nQuality, int32_t nCount)
    {
        // The code stays on the monster only for the calls in this loop and is cleared after them,
        // so it can't steer a later drop from the same unit.
        hMonster->dwDropCode = dwCode;
        int32_t nDropped = 0;
        for (int32_t i = 0; i < nCount; ++i)
        {
            int32_t nLevel = 0;
            if (ITEMSDropItemFromUnit(ptGame, hMonster, nQuality, &nLevel, nullptr, -1, 0) != nullptr)
            {
                ++nDropped;
            }
        }
        hMonster->dwDropCode = 0;
        return nDropped;
    };
    if (ptData->bFlailDropped == 0)
    {
        const int32_t nDropped = fnDrop(sgcFlail, ITEMQUALITY_UNIQUE, ptData->nNeedingFlail);
        // The flag waits for a real drop: if each attempt fails, the next kill tries again.
        // A3Q2FirstItemDropped is told how many flails reached the ground, not how many were
        // wanted.
        if (nDropped > 0)
        {
            ptData->bFlailDropped = 1;
            A3Q2FirstItemDropped(ptGame, nDropped);
        }
    }
    else if (ptData->bCubeDropped == 0)
    {
        ptData->bCubeDropped = 1;
        fnDrop(sgcCube, ITEMQUALITY_NORMAL, ptData->nNeedingCube);
    }
}

// Closes the hunt for the game and then sorts the players in passes whose order matters: those
// near the kill, the parties of credited players, the ones left over, and last the event for all
// who hold the credit. Each pass relies on the flags written by the one before.
void sFinishHunt(SQUESTINFO* pQuest, HUNIT hMonster)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA3Q5DATA* ptData = sData(pQuest);
    ptData->dwLastTarget = UnitGetId(hMonster);
    pQuest->bNotice = 0;
    // With the gate already open nothing is left to do, so the quest goes straight to 7. With it
    // shut, state 6 leaves the players with KILLED_EARLY their last step.
    if (ptData->bGate != 0)
    {
        QUESTSSetState(pQuest, 7, __FILE__, __LINE__);
        sBroadcast(pQuest, 13, 1);
    }
    else
    {
        QUESTSSetState(pQuest, 6, __FILE__, __LINE__);
        sBroadcast(pQuest, 4, 1);
    }
    // The target's room is read here only; nothing keeps it.
    const HROOM hKillRoom = UnitGetRoom(hMonster);
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            if (sOpen(ptGame, hPlayer) && QuestsUnitAct(hPlayer) == sgcAct &&
                                QuestsInOrNearRoom(hPlayer, hKillRoom))
                            {
                                sCreditKill(ptGame, hPlayer);
                            }
                        });
    // Party members need to be in the act but not near the kill. A member credited in the first
    // pass is no longer open, so he is not credited again.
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
                                                         if (sOpen(ptGame, hMember) &&
                                                             QuestsUnitAct(hMember) == sgcAct)
                                                         {
                                                             sCreditKill(ptGame, hMember);
                                                         }
                                                     });
                        });
    // Must follow both credit passes: whoever is still open now took no part, and gets only the
    // mark that he saw the quest done here.
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            if (sOpen(ptGame, hPlayer))
                            {
                                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A3_HUNT, QUESTFLAG_SAW_COMPLETED);
                                QUESTSSendQuestDone(hPlayer, QUESTID_A3_HUNT, 0);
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
    QUESTSGameRecordSetFlag(ptGame, QUESTINDEX_A3_HUNT, QUESTFLAG_CREDITED);
}

// Called for kills linked to the quest. The drops and the countdown are separate: the first serves
// quest 16 and the cube, the second this hunt.
void A3Q5MonsterKilled(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    const HUNIT hMonster = pqParam->hUnit;
    PaluWriteLog("killed boss for quest\n");
    if (hMonster == nullptr)
    {
        return;
    }
    // The guardian is no target. He leaves before the drops and the countdown, so opening the gate
    // neither yields a flail nor shortens the hunt.
    if (UnitGetClass(hMonster) == MONSTER_GATE_GUARDIAN)
    {
        hMonster->dwFlags |= UNIT_MASK_SPAWNNOITEM;
        return;
    }
    // Comes before the bInGame test, so a target killed while this quest is not running can still
    // drop the flail.
    sDropItems(pQuest, hMonster);
    SA3Q5DATA* ptData = sData(pQuest);
    if (pQuest->bInGame == 0 || ptData->nLeft <= 0)
    {
        return;
    }
    // With three targets placed nLeft goes 3, 2, 1, 0, and the third kill ends the hunt. The test
    // above stops a further kill from taking it below zero and finishing twice.
    if (--ptData->nLeft == 0)
    {
        sFinishHunt(pQuest, hMonster);
    }
}

// Rebuilds the quest from the starting player's record. The fields are set directly and nothing is
// broadcast.
void A3Q5PlayerStarted(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    SA3Q5DATA* ptData = sData(pQuest);
    if (hPlayer == nullptr)
    {
        return;
    }
    // Done before the early return below, so a player who finished both quests still opens the
    // gate for this game.
    if (QuestsFlag(ptGame, hPlayer, QUESTINDEX_A3_ITEMS, QUESTFLAG_COMPLETED))
    {
        ptData->bGate = 1;
    }
    // A player with the hunt done or killed early ends it for this game: bInGame is cleared, which
    // stops the countdown and the placing of targets.
    if (!sOpen(ptGame, hPlayer))
    {
        QUESTSGameRecordSetFlag(ptGame, QUESTINDEX_A3_HUNT, QUESTFLAG_CREDITED);
        pQuest->bInGame = 0;
        return;
    }
    ptData->nBookDone = QuestsFlag(ptGame, hPlayer, QUESTINDEX_A3_BOOK, QUESTFLAG_COMPLETED) ? 1 : 0;
    const uint8_t bWalk = ptData->nBookDone != 0 ? 4 : 5;
    const bool bTalked = sFlag(ptGame, hPlayer, QUESTFLAG_A3_HUNT_TALKED);
    const bool bPlaced = sFlag(ptGame, hPlayer, QUESTFLAG_A3_HUNT_TARGET_PLACED);
    // A placed target outranks the talk, being the later stage. Placed with the book done gives
    // status 3 and state 4; talked only, without the book, gives status 2 and state 3.
    if (bPlaced)
    {
        pQuest->bStatus = 3;
        pQuest->bState = bWalk;
    }
    else if (bTalked)
    {
        pQuest->bStatus = 2;
        pQuest->bState = ptData->nBookDone != 0 ? 2 : 3;
    }
}

} // namespace

// Called by the placement code for each superunique linked to the quest. A repeated id, or one
// beyond the array's size, still marks a target as placed but adds no kill.
void A3Q5SuperUniquePlaced(SGAMEDATA* ptGame, HUNIT hMonster)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr || pQuest->bInGame == 0)
    {
        return;
    }
    SA3Q5DATA* ptData = sData(pQuest);
    ptData->bTargetPlaced = 1;
    const uint32_t dwId = hMonster != nullptr ? UnitGetId(hMonster) : sgcNoUnit;
    // Only the first nPlaced entries are in use, so the search stops there and not at the end of
    // the array.
    const auto itEnd = ptData->dwTargets.begin() + ptData->nPlaced;
    if (ptData->nPlaced >= sgcMaxTargets || std::find(ptData->dwTargets.begin(), itEnd, dwId) != itEnd)
    {
        return;
    }
    ptData->dwTargets[static_cast<size_t>(ptData->nPlaced)] = dwId;
    ++ptData->nPlaced;
    // Each new target is one more kill: the ones already killed do not
    // count again.
    ++ptData->nLeft;
    // Worked out before the state changes below. After that change the state is always above 1,
    // and the status would be 3 even for a hunt nobody has announced.
    const uint8_t bStatus = pQuest->bState > 1 ? 3 : 1;
    if (pQuest->bStatus != bStatus)
    {
        sBroadcast(pQuest, bStatus, 1);
    }
    QUESTSSetState(pQuest, sWalkState(ptGame), __FILE__, __LINE__);
    sUpdateRecords(pQuest);
}

BOOL A3Q5IsGateOpen(SGAMEDATA* ptGame)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    return pQuest != nullptr && sData(pQuest)->bGate != 0 ? 1 : 0;
}

// Answers 1 while the way is shut. Without quest data the level counts as open, and so it does for
// a player already in the Grey Sanctum.
BOOL A3Q5IsLevel100Closed(SQUESTINFO* pQuest, HUNIT hPlayer, int32_t)
{
    if (pQuest == nullptr || pQuest->pData == nullptr || QuestsUnitLevel(hPlayer) == LEVEL_GREY_SANCTUM)
    {
        return 0;
    }
    return sData(pQuest)->bGate == 0 ? 1 : 0;
}

// Runs on each touch of the gate. All tests come before the count, so a touch without the wielded
// flail, or on a gate no longer neutral, uses up nothing.
int32_t A3Q5ObjOperateFunc53(SOBJECTPARAM* ptParam)
{
    SGAMEDATA* ptGame = ptParam->ptGame;
    const HUNIT hGate = ptParam->hObject;
    const HUNIT hPlayer = ptParam->hPlayer;
    // A player's touch answers 1 in every case: 0 would drop him as a cheat.
    const int32_t nAnswer = hPlayer != nullptr && UnitGetType(hPlayer) == UNIT_PLAYER ? 1 : 0;
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr || hGate == nullptr || nAnswer == 0 || UnitGetMode(hGate) != OBJECTMODE_NEUTRAL)
    {
        return nAnswer;
    }
    // The flail must be in the hand; one in the pack is refused with the event below.
    const HUNIT hWielded = INVENTORYGetWieldedWeapon(hPlayer->ptInventory);
    if (hWielded == nullptr || ITEMSGetCode(hWielded) != sgcRestored)
    {
        SUnitQueueEventCode(hPlayer, sgcEventRefused, hPlayer);
        return nAnswer;
    }
    SA3Q5DATA* ptData = sData(pQuest);
    if (++ptData->nUses < sgcGateUses)
    {
        return nAnswer;
    }
    // Gives quest 16 to one player and, if his hunt was waiting for it after an early kill,
    // finishes that too. He then needs no word from the captain.
    const auto fnCreditFlail = [&](HUNIT hUnit)
    {
        QuestsSetFlag(ptGame, hUnit, QUESTINDEX_A3_ITEMS, QUESTFLAG_COMPLETED);
        QuestsSetFlag(ptGame, hUnit, QUESTINDEX_A3_ITEMS, QUESTFLAG_CREDITED);
        if (sFlag(ptGame, hUnit, QUESTFLAG_A3_HUNT_KILLED_EARLY) &&
            !sFlag(ptGame, hUnit, QUESTFLAG_COMPLETED))
        {
            QuestsSetFlag(ptGame, hUnit, QUESTINDEX_A3_HUNT, QUESTFLAG_COMPLETED);
        }
    };
    fnCreditFlail(hPlayer);
    QUESTSRemovePlayerItem(ptGame, hPlayer, sgcRestored);
    // The guardian is looked up by id at the moment of use, not kept as a pointer. If he is gone,
    // both the death and the missile are left out.
    if (const HUNIT hGuardian = SUnitFindUnit(ptGame, UNIT_MONSTER, ptData->dwGuardian))
    {
        AIDoModeAtPoint(ptGame, hGuardian, MONMODE_DEATH, 0, 0);
        QuestsFXStairsMissile(ptGame, hGuardian);
    }
    QuestsOperateObject(ptGame, hGate);
    // From here on A3Q5IsLevel100Closed lets players through, the captain stops offering his
    // finishing row, and a gate object made later starts open.
    ptData->bGate = 1;
    QUESTSBroadcastNotice(ptGame, sgcNoticeGate);
    pQuest->pSequence(pQuest);
    QuestsForEachPartyMember(ptGame, hPlayer,
                             [&](HUNIT hMember)
                             {
                                 // A member who has quest 16 already loses only leftover parts,
                                 // wherever he is. The others must be in the act to get the
                                 // credit.
                                 if (QuestsFlag(ptGame, hMember, QUESTINDEX_A3_ITEMS, QUESTFLAG_COMPLETED))
                                 {
                                     sRemoveFlailItems(ptGame, hMember);
                                 }
                                 else if (QuestsUnitAct(hMember) == sgcAct)
                                 {
                                     fnCreditFlail(hMember);
                                     // While a trade is open the member's items are left alone, as
                                     // taking one could pull it out from under the trade; he gets
                                     // the credit all the same.
                                     if (!PlayerTradeIsActive(hMember))
                                     {
                                         sRemoveFlailItems(ptGame, hMember);
                                     }
                                 }
                             });
    return nAnswer;
}

// Brings a gate made after the opening, or in a game where a starting player had quest 16 done, to
// its open mode at once.
void A3Q5ObjInitFunc53(SOBJECTINITPARAM* ptParam)
{
    SQUESTINFO* pQuest = sQuest(ptParam->ptGame);
    if (pQuest != nullptr && ptParam->hObject != nullptr && sData(pQuest)->bGate != 0)
    {
        UnitSetMode(ptParam->hObject, OBJECTMODE_OPENED);
    }
}

// Places the guardian where this object stands, once in a game, and keeps his id for the gate.
void A3Q5ObjInitFunc60(SOBJECTINITPARAM* ptParam)
{
    SGAMEDATA* ptGame = ptParam->ptGame;
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr || ptParam->hObject == nullptr)
    {
        return;
    }
    SA3Q5DATA* ptData = sData(pQuest);
    if (ptData->bGate != 0)
    {
        UnitSetMode(ptParam->hObject, OBJECTMODE_OPENED);
    }
    if (ptData->bGuardianSpawned != 0)
    {
        return;
    }
    if (const HUNIT hGuardian = MonSpawnAtDefault(ptGame, ptParam->hRoom, ptParam->nX, ptParam->nY,
                                                  MONSTER_GATE_GUARDIAN, MONMODE_NEUTRAL, 0))
    {
        hGuardian->dwFlags |= UNIT_MASK_SPAWNNOITEM;
        ptData->dwGuardian = UnitGetId(hGuardian);
        // Set only after a successful spawn, so when there was no room for him the next run of
        // this function tries again.
        ptData->bGuardianSpawned = 1;
    }
}

// Fills the quest's table and allocates the data block. The slot for NPCDEACTIVATE stays empty
// until the quest is on offer, when A3Q5ChangedLevel sets it.
void A3Q5Init(SQUESTINFO* pQuest)
{
    pQuest->pCallback.fill(nullptr);
    pQuest->pCallback[QUESTCALLBACK_NPCACTIVATE] = A3Q5NpcActivate;
    pQuest->pCallback[QUESTCALLBACK_CHANGEDLEVEL] = A3Q5ChangedLevel;
    pQuest->pCallback[QUESTCALLBACK_MONSTERKILLED] = A3Q5MonsterKilled;
    pQuest->pCallback[QUESTCALLBACK_NPCMESSAGE] = A3Q5NpcMessage;
    pQuest->pCallback[QUESTCALLBACK_PLAYERSTARTEDGAME] = A3Q5PlayerStarted;
    pQuest->pCallback[QUESTCALLBACK_PLAYERLEAVINGGAME] = QUESTSLeaveRemoveDonePlayer;
    pQuest->bState = 0;
    pQuest->pStatusFilter = nullptr;
    pQuest->pNpcTexts = sgcTexts;
    pQuest->bActive = 1;
    pQuest->nNextQuest = QUESTID_A3_LAST;
    pQuest->eFilter = QUESTINDEX_A3_HUNT;
    pQuest->pActiveFilter = A3Q5ActiveFilter;
    pQuest->bDoneState = 6;
    pQuest->pSequence = A3Q5Sequence;
    QuestsAllocData<SA3Q5DATA>(pQuest);
}
