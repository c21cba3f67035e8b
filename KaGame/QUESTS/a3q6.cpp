// Quest 20 of act 3, the last of the act's chain: the reed shaman (255)
// announces it; it advances as players reach levels 98 and above, 100 and
// 102. The death of the monster linked to it credits its killer, the players
// in level 102 and their parties, drops one stone "mss" per newly credited
// player and opens two linked objects. Every town character of the act
// then has a closing word for the credited players. A spot object keeps the
// bog elder (297) standing until the quest is done in the game.
#include <algorithm>
#include <array>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/DrlgPreset.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/QUESTS/QuestsHelpers.h"
#include "KaGame/QUESTS/QuestsAct3.h"
#include "KaGame/QUESTS/QuestsScriptsInternal.h"

namespace
{

// Zero-based like the value from QuestsUnitAct; sgcProgressAct below is a separate number, handed
// to ClientUpdateProgress.
constexpr int32_t sgcAct = 2;
constexpr uint32_t sgcStone = KaCode("mss ");
constexpr int32_t sgcWordAnnounce = 628;
// The closing words run without a gap from 657 to 663, one for each of the seven town characters
// in row 5, so A3Q6NpcMessage can test them as a range.
constexpr int32_t sgcWordFirstClosing = 657;
constexpr int32_t sgcWordLastClosing = 663;
constexpr int32_t sgcStatusInterval = 12;
constexpr int32_t sgcSecondFirstDelay = 20;
constexpr int32_t sgcSecondNextDelay = 24;
// Compared with a strict less-than: a player at distance 17 opens the second object, one at 18
// does not.
constexpr int32_t sgcNearDistance = 18;
constexpr uint16_t sgcEventCredited = 66;
constexpr uint8_t sgcNoticeKill = 11;
constexpr int32_t sgcProgressAct = 3;

// State shared by the kill, the two linked objects and the elder's spot. The objects may be made
// before or after the kill, so both an id and a wanted mode are kept: the id reaches an object
// that exists, the mode sets up one made later.
struct SA3Q6DATA
{
    uint8_t bTimerArmed;
    // Says whether dwFirstId holds a real id; the same goes for bSecondSeen and dwSecondId. Look a
    // unit up only after testing its flag.
    uint8_t bFirstSeen;
    uint8_t bSecondSeen;
    uint8_t bTalkPending;
    uint32_t dwFirstId;
    uint32_t dwSecondId;
    // The mode the first object should have. Once it is OPENED it also tells A3Q6SecondObjectEvent
    // to start looking for a player.
    int32_t nFirstMode;
    int32_t nSecondMode;
    // Stones dropped over all kills, whereas nRewardCount starts at 0 with each kill.
    int32_t nStoneCount;
    uint8_t bStoneDropped;
    int32_t nRewardCount;
    uint8_t bElderSpawned;
    // A path list for the elder's walk; nothing fills it yet, and an empty
    // holder hands nothing over.
    SPRESETPATH* ptScript;
    uint32_t dwElderId;
    uint8_t bScriptGiven;
};

// Found by row index, with the entry count at the end of each row. The third row has no dock
// master, hence its 6. Rows 5 and 6 share their texts and differ in the last value: 1 while the
// closing word is due, 2 once it has been heard.
constexpr std::array<SQUESTNPCTEXTROW, 8> sgcTexts = {{
    {{{MONSTER_REED_SHAMAN, 628, 1}}, 1},
    {{{MONSTER_FORTUNE_TELLER, 629, 2},
      {MONSTER_REED_SHAMAN, 631, 2},
      {MONSTER_OLD_SCHOLAR, 633, 2},
      {MONSTER_DOCK_MASTER, 635, 2},
      {MONSTER_HARBOR_SMITH, 637, 2},
      {MONSTER_HARBOR_CAPTAIN, 639, 2},
      {MONSTER_BOG_ELDER, 641, 2}},
     7},
    {{{MONSTER_FORTUNE_TELLER, 630, 2},
      {MONSTER_REED_SHAMAN, 632, 2},
      {MONSTER_OLD_SCHOLAR, 634, 2},
      {MONSTER_HARBOR_SMITH, 638, 2},
      {MONSTER_HARBOR_CAPTAIN, 640, 2},
      {MONSTER_BOG_ELDER, 642, 2}},
     6},
    {{{MONSTER_FORTUNE_TELLER, 643, 2},
      {MONSTER_REED_SHAMAN, 645, 2},
      {MONSTER_OLD_SCHOLAR, 647, 2},
      {MONSTER_DOCK_MASTER, 649, 2},
      {MONSTER_HARBOR_SMITH, 651, 2},
      {MONSTER_HARBOR_CAPTAIN, 653, 2},
      {MONSTER_BOG_ELDER, 655, 2}},
     7},
    {{{MONSTER_FORTUNE_TELLER, 644, 2},
      {MONSTER_REED_SHAMAN, 646, 2},
      {MONSTER_OLD_SCHOLAR, 648, 2},
      {MONSTER_DOCK_MASTER, 650, 2},
      {MONSTER_HARBOR_SMITH, 652, 2},
      {MONSTER_HARBOR_CAPTAIN, 654, 2},
      {MONSTER_BOG_ELDER, 656, 2}},
     7},
    {{{MONSTER_FORTUNE_TELLER, 657, 1},
      {MONSTER_REED_SHAMAN, 658, 1},
      {MONSTER_OLD_SCHOLAR, 659, 1},
      {MONSTER_DOCK_MASTER, 660, 1},
      {MONSTER_HARBOR_SMITH, 661, 1},
      {MONSTER_HARBOR_CAPTAIN, 662, 1},
      {MONSTER_BOG_ELDER, 663, 1}},
     7},
    {{{MONSTER_FORTUNE_TELLER, 657, 2},
      {MONSTER_REED_SHAMAN, 658, 2},
      {MONSTER_OLD_SCHOLAR, 659, 2},
      {MONSTER_DOCK_MASTER, 660, 2},
      {MONSTER_HARBOR_SMITH, 661, 2},
      {MONSTER_HARBOR_CAPTAIN, 662, 2},
      {MONSTER_BOG_ELDER, 663, 2}},
     7},
    {{}, 0},
}};
constexpr int32_t sgcRowClosing = 5;
constexpr int32_t sgcRowDone = 6;

// The text row of each state (-1: none).
constexpr std::array<int32_t, 6> sgcRowByState = {-1, 0, 1, 2, 3, 4};

SA3Q6DATA* sData(SQUESTINFO* pQuest)
{
    return QuestsData<SA3Q6DATA>(pQuest);
}

bool sFlag(SGAMEDATA* ptGame, HUNIT hPlayer, int nFlag)
{
    return QuestsFlag(ptGame, hPlayer, QUESTINDEX_A3_LAST, nFlag);
}

// Quest 20 of this script's making (a record without the data block is not).
SQUESTINFO* sQuest(SGAMEDATA* ptGame)
{
    return QuestsGetScriptQuest(ptGame, QUESTID_A3_LAST);
}

void sBroadcast(SQUESTINFO* pQuest, uint8_t bStatus, BOOL bIterate)
{
    QuestsSetStatusForAll<QUESTID_A3_LAST, QUESTINDEX_A3_LAST>(pQuest, bStatus, bIterate);
}

// States 4 and 5 mark the same stage, with the book quest credited in this game or not. The split
// matters to sUpdateRecords, which stores a different flag for each.
uint8_t sWalkState(SGAMEDATA* ptGame)
{
    return QUESTSGameRecordGetFlag(ptGame, QUESTINDEX_A3_BOOK, QUESTFLAG_CREDITED) ? 4 : 5;
}

// True once the player has his credit, whether or not he has heard the closing word.
bool sClosed(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    return sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED) ||
           sFlag(ptGame, hPlayer, QUESTFLAG_A3_LAST_CLOSING_DUE);
}

// Packs state and status into one flag number: states 2 and 3 are stored as they are, state 4 with
// status 2 to 4 becomes 4 to 6, and state 5 becomes 7 to 9. State 5 with status 3 gives 7 + 3 - 2
// = 8, which A3Q6PlayerStarted turns back into the same pair. Other combinations write nothing.
void sUpdateRecords(SQUESTINFO* pQuest)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const uint8_t bState = pQuest->bState;
    const uint8_t bStatus = pQuest->bStatus;
    int nFlag = -1;
    if (bState == 2 || bState == 3)
    {
        nFlag = bState;
    }
    else if ((bState == 4 || bState == 5) && bStatus >= 2 && bStatus <= 4)
    {
        nFlag = (bState == 4 ? 4 : 7) + bStatus - 2;
    }
    if (nFlag < 0)
    {
        return;
    }
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            // Credited players are left out, so their records take no more
                            // progress marks.
                            if (!sClosed(ptGame, hPlayer))
                            {
                                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A3_LAST, nFlag);
                            }
                        });
}

// Sets three flags at once. COMPLETED stays for good, while CLOSING_DUE lasts until a closing word
// is heard, so code that must tell the two stages apart has to test CLOSING_DUE first.
void sCredit(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A3_LAST, QUESTFLAG_CREDITED);
    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A3_LAST, QUESTFLAG_COMPLETED);
    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A3_LAST, QUESTFLAG_A3_LAST_CLOSING_DUE);
    // The progress belongs to the client and is kept by difficulty; a player without a client gets
    // the flags alone.
    if (SCLIENT* ptClient = UnitGetClient(hPlayer, __FILE__, __LINE__))
    {
        ClientUpdateProgress(ptClient, sgcProgressAct, ptGame->bDifficulty);
    }
}

// Waits for the end of the shaman's announcement, sends status 2 and then removes itself. Closing
// any other talk leaves it in place.
void A3Q6NpcDeactivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SA3Q6DATA* ptData = sData(pQuest);
    if (pqParam->hUnit == nullptr || UnitGetClass(pqParam->hUnit) != MONSTER_REED_SHAMAN ||
        ptData->bTalkPending == 0)
    {
        return;
    }
    sBroadcast(pQuest, 2, 1);
    ptData->bTalkPending = 0;
    pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = nullptr;
}

// Puts the quest on offer once. Both the chain and a player's arrival in a deep enough level call
// it, and the test for state 0 makes the second call harmless.
void sOffer(SQUESTINFO* pQuest)
{
    if (pQuest->bState == 0 && pQuest->bInGame != 0)
    {
        pQuest->bState = 1;
        pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = A3Q6NpcDeactivate;
    }
}

// The shaman has something new while the quest is on offer. Beyond that, a player whose closing
// word is due gets 1 for whichever character is asked about.
uint8_t A3Q6ActiveFilter(SQUESTINFO* pQuest, int32_t nNpcClass, HUNIT, SQUESTRECORD* hRecord, HUNIT)
{
    if (hRecord == nullptr)
    {
        return 0;
    }
    if (nNpcClass == MONSTER_REED_SHAMAN && pQuest->bState == 1 &&
        !QuestRecordGetFlag(hRecord, QUESTINDEX_A3_LAST, QUESTFLAG_COMPLETED))
    {
        return 1;
    }
    return QuestRecordGetFlag(hRecord, QUESTINDEX_A3_LAST, QUESTFLAG_A3_LAST_CLOSING_DUE) ? 1 : 0;
}

// Reached when the chain hands over to this quest. It makes the offer and always answers 1, as no
// quest follows in this chain.
uint8_t A3Q6Sequence(SQUESTINFO* pQuest)
{
    sOffer(pQuest);
    return 1;
}

// Picks the text row by the player's flags first and by the game's state only if he has none that
// decide.
void A3Q6NpcActivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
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
    // Must precede the COMPLETED test: sCredit sets both flags, and in the other order a newly
    // credited player would miss the closing row.
    if (sFlag(ptGame, hPlayer, QUESTFLAG_A3_LAST_CLOSING_DUE))
    {
        fnRegister(sgcRowClosing);
    }
    else if (sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED))
    {
        // tPlayers holds those who heard the closing word here, so a player who finished in an
        // earlier game gets no text.
        if (QUESTSQuestHasPlayer(pQuest, UnitGetId(hPlayer)))
        {
            fnRegister(sgcRowDone);
        }
    }
    else if (pQuest->bState >= 6)
    {
        if (sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED))
        {
            fnRegister(sgcRowDone);
        }
    }
    else
    {
        // The branch above has taken 6 and more, so the index lies within the table. State 3, for
        // example, gives row 2.
        fnRegister(sgcRowByState[pQuest->bState]);
    }
}

// A town character of act 3 the player is talking to.
bool sIsActTownNpc(int32_t nNpc)
{
    const std::span<const int32_t> tList = QUESTSGetNpcList(sgcAct);
    return std::find(tList.begin(), tList.end(), nNpc) != tList.end();
}

// Takes the two kinds of text that move the quest: the shaman's announcement and the closing
// words. Nothing happens for a player who completed the quest and has no closing word due.
void A3Q6NpcMessage(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (hPlayer == nullptr || (sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED) &&
                               !sFlag(ptGame, hPlayer, QUESTFLAG_A3_LAST_CLOSING_DUE)))
    {
        return;
    }
    const int32_t nWord = pqParam->nArg2;
    if (pqParam->nArg1 == MONSTER_REED_SHAMAN && nWord == sgcWordAnnounce)
    {
        // As in the previous quest of the chain, 2 stands for an announcement with the book quest
        // credited and 3 for one without.
        QUESTSSetState(pQuest,
                       QUESTSGameRecordGetFlag(ptGame, QUESTINDEX_A3_BOOK, QUESTFLAG_CREDITED) ? 2 : 3,
                       __FILE__, __LINE__);
        sData(pQuest)->bTalkPending = 1;
        QUESTSNpcTalk(ptGame, hPlayer, pqParam->hUnit);
        return;
    }
    // The closing words count only from a town character of the act the
    // player is talking to (the word comes from the client).
    if (nWord < sgcWordFirstClosing || nWord > sgcWordLastClosing || pqParam->hUnit == nullptr ||
        !sIsActTownNpc(pqParam->nArg1))
    {
        return;
    }
    // The first closing word ends the matter for this player. Clearing CLOSING_DUE while COMPLETED
    // stays makes the test at the top turn away further words from him, and his entry in tPlayers
    // gives him the done row from then on.
    if (sFlag(ptGame, hPlayer, QUESTFLAG_A3_LAST_CLOSING_DUE))
    {
        if (sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED))
        {
            sBroadcast(pQuest, 13, 0);
            QUESTSSetState(pQuest, 7, __FILE__, __LINE__);
        }
        QuestsClearFlag(ptGame, hPlayer, QUESTINDEX_A3_LAST, QUESTFLAG_A3_LAST_CLOSING_DUE);
        QUESTSListAddGuid(&pQuest->tPlayers, UnitGetId(hPlayer));
    }
    QUESTSNpcTalk(ptGame, hPlayer, pqParam->hUnit);
}

// Turns the players' movement into quest progress; nArg1 is the level left, nArg2 the one entered.
// One call can pass through several steps, as leaving the town and entering a later level are
// tested one after the other.
void A3Q6ChangedLevel(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    const int32_t nTo = pqParam->nArg2;
    if (pqParam->nArg1 == LEVEL_MOSSPORT)
    {
        QUESTSQuestRemovePlayer(pQuest, pqParam);
        if ((pQuest->bState == 2 || pQuest->bState == 3) && hPlayer != nullptr && !sClosed(ptGame, hPlayer))
        {
            // Status 3 and 4 come from the deeper levels and must not fall back to 2 because
            // somebody leaves the town.
            if (pQuest->bStatus < 3)
            {
                sBroadcast(pQuest, 2, 0);
            }
            QUESTSSetState(pQuest, sWalkState(ptGame), __FILE__, __LINE__);
            sUpdateRecords(pQuest);
        }
    }
    // A comparison and not an equality, so a player who arrives in a deeper level without passing
    // the hollow still brings up the offer.
    if (nTo >= LEVEL_WAYFARER_HOLLOW)
    {
        sOffer(pQuest);
    }
    // After the kill the levels move the quest back no more.
    if (pQuest->bState >= 6)
    {
        return;
    }
    if (nTo == LEVEL_RUST_POOLS)
    {
        bool bChanged = false;
        // Moves forward only: a quest at status 4 stays there when a player goes back to the
        // pools.
        if (pQuest->bStatus == 0 || pQuest->bStatus == 2)
        {
            sBroadcast(pQuest, 3, 1);
            bChanged = true;
        }
        // A player can get here without having heard the shaman, so the quest goes from the offer
        // straight to its walking state.
        if (pQuest->bState == 1)
        {
            QUESTSSetState(pQuest, sWalkState(ptGame), __FILE__, __LINE__);
            bChanged = true;
        }
        // Skips writing the records when neither status nor state moved.
        if (bChanged)
        {
            sUpdateRecords(pQuest);
        }
    }
    else if (nTo == LEVEL_DARK_SPIRE)
    {
        if (pQuest->bStatus != 4)
        {
            sBroadcast(pQuest, 4, 1);
        }
        if (pQuest->bState != 4 && pQuest->bState != 5)
        {
            QUESTSSetState(pQuest, sWalkState(ptGame), __FILE__, __LINE__);
        }
        // Written after both changes, because the flag is made from the pair: state 4 with status
        // 4 is stored as 6, and state 5 as 9.
        sUpdateRecords(pQuest);
    }
}

// Brings the status back to 4 if it has moved since the kill. Clearing bTimerArmed allows a later
// kill to set the timer again.
uint8_t A3Q6StatusTimer(SGAMEDATA*, SQUESTINFO* pQuest)
{
    if (pQuest->bStatus != 4)
    {
        sBroadcast(pQuest, 4, 1);
    }
    sData(pQuest)->bTimerArmed = 0;
    return 1;
}

// Credits in passes: the killer, then the players in the Dark Spire, then the party members of
// credited players. sCredit closes a player's record, so no pass counts him again. A killer with
// one other player in the spire and one party member elsewhere in the act gives an nRewardCount of
// 3.
void sCreditKill(SQUESTINFO* pQuest, HUNIT hCredited)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA3Q6DATA* ptData = sData(pQuest);
    if (hCredited != nullptr && !sFlag(ptGame, hCredited, QUESTFLAG_COMPLETED))
    {
        // A killer whose closing word is still due has had his stone counted before, so he adds
        // nothing here.
        if (!sFlag(ptGame, hCredited, QUESTFLAG_A3_LAST_CLOSING_DUE))
        {
            ++ptData->nRewardCount;
        }
        sCredit(ptGame, hCredited);
    }
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            if (!sClosed(ptGame, hPlayer) && QuestsUnitLevel(hPlayer) == LEVEL_DARK_SPIRE)
                            {
                                sCredit(ptGame, hPlayer);
                                ++ptData->nRewardCount;
                            }
                        });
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
                                                         // Party members may be anywhere in the act; the
                                                         // spire itself is asked for only in the pass before.
                                                         if (!sFlag(ptGame, hMember, QUESTFLAG_COMPLETED) &&
                                                             QuestsUnitAct(hMember) == sgcAct)
                                                         {
                                                             sCredit(ptGame, hMember);
                                                             ++ptData->nRewardCount;
                                                         }
                                                     });
                        });
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            // Runs after all credits, so only players who got nothing are told
                            // that the quest was done without them.
                            if (!sClosed(ptGame, hPlayer))
                            {
                                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A3_LAST, QUESTFLAG_SAW_COMPLETED);
                                QUESTSSendQuestDone(hPlayer, QUESTID_A3_LAST, 0);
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
    // One timer at a time: a second kill before it fires does not add another.
    if (ptData->bTimerArmed == 0)
    {
        ptData->bTimerArmed = 1;
        QUESTSAddTimer(pQuest, A3Q6StatusTimer, sgcStatusInterval);
    }
}

// Credits first and drops after, since the number of stones comes from the credit passes. The
// state goes to 6 before anything else, and from then on A3Q6ChangedLevel no longer alters state
// or status.
void A3Q6MonsterKilled(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA3Q6DATA* ptData = sData(pQuest);
    const HUNIT hMonster = pqParam->hUnit;
    PaluWriteLog("killed boss for quest\n");
    QUESTSSetState(pQuest, 6, __FILE__, __LINE__);
    // Each kill pays only the players it newly credits.
    ptData->nRewardCount = 0;
    // With the quest not running nobody is credited, nRewardCount stays 0 and no stone falls; the
    // first object opens just the same.
    if (pQuest->bInGame != 0)
    {
        sCreditKill(pQuest, pqParam->hPlayer);
    }
    QUESTSGameRecordSetFlag(ptGame, QUESTINDEX_A3_LAST, QUESTFLAG_CREDITED);
    if (ptData->bFirstSeen != 0)
    {
        if (const HUNIT hFirst = SUnitFindUnit(ptGame, UNIT_OBJECT, ptData->dwFirstId))
        {
            QuestsOperateObject(ptGame, hFirst);
        }
    }
    // Set even if the first object was never made, so that one made later starts open. It also
    // lets the second object begin its search for a player.
    ptData->nFirstMode = OBJECTMODE_OPENED;
    if (hMonster != nullptr)
    {
        // The drop code is on the monster only during the loop and is cleared afterwards, as in
        // the previous quest's drops.
        hMonster->dwDropCode = sgcStone;
        for (int32_t i = 0; i < ptData->nRewardCount; ++i)
        {
            int32_t nLevel = 0;
            // Only a stone that was really made is counted; a failed drop is not tried again.
            if (ITEMSDropItemFromUnit(ptGame, hMonster, ITEMQUALITY_NORMAL, &nLevel, nullptr, -1, 0) !=
                nullptr)
            {
                ++ptData->nStoneCount;
                ptData->bStoneDropped = 1;
            }
        }
        hMonster->dwDropCode = 0;
    }
    QUESTSBroadcastNotice(ptGame, sgcNoticeKill);
}

// Sets the quest from the starting player's record, without a broadcast.
void A3Q6PlayerStarted(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (hPlayer == nullptr)
    {
        return;
    }
    // Credit for this quest or completion of the travel quest means the kill lies behind him. The
    // game's record is marked, which keeps the elder from being spawned, and the first object will
    // start open.
    if (sClosed(ptGame, hPlayer) || QuestsFlag(ptGame, hPlayer, QUESTINDEX_A3_TRAVEL, QUESTFLAG_COMPLETED))
    {
        QUESTSGameRecordSetFlag(ptGame, QUESTINDEX_A3_LAST, QUESTFLAG_CREDITED);
        sData(pQuest)->nFirstMode = OBJECTMODE_OPENED;
        return;
    }
    struct SSTART
    {
        int nFlag;
        uint8_t bState;
        uint8_t bStatus;
    };
    // The reverse of the sum in sUpdateRecords, highest flag first. Older flags stay in the
    // record, so the order decides: with 4 and 5 both set, 5 is met first and gives state 4 and
    // status 3. From low to high the quest would fall back to an earlier stage.
    constexpr std::array<SSTART, 8> tStarts = {{
        {9, 5, 4},
        {8, 5, 3},
        {7, 5, 2},
        {6, 4, 4},
        {5, 4, 3},
        {4, 4, 2},
        {3, 3, 2},
        {2, 2, 2},
    }};
    for (const SSTART& tStart : tStarts)
    {
        if (sFlag(ptGame, hPlayer, tStart.nFlag))
        {
            pQuest->bState = tStart.bState;
            pQuest->bStatus = tStart.bStatus;
            return;
        }
    }
}

} // namespace

// Sets up the first linked object. One made in the Cinder Plains is simply opened and not
// remembered, so it can't replace the id that the kill needs.
void A3Q6ObjInitFunc44(SOBJECTINITPARAM* ptParam)
{
    const HUNIT hObject = ptParam->hObject;
    if (hObject == nullptr)
    {
        return;
    }
    // Not placed yet: the level comes from the room it is made in.
    if (ptParam->hRoom != nullptr && DungeonGetRoomLevelId(ptParam->hRoom) == LEVEL_CINDER_PLAINS)
    {
        UnitSetMode(hObject, OBJECTMODE_OPENED);
        return;
    }
    if (SQUESTINFO* pQuest = sQuest(ptParam->ptGame))
    {
        SA3Q6DATA* ptData = sData(pQuest);
        ptData->bFirstSeen = 1;
        ptData->dwFirstId = UnitGetId(hObject);
        UnitSetMode(hObject, ptData->nFirstMode);
    }
}

// Sets up the second linked object and starts its repeated event, unless it is open already and
// has nothing to wait for.
void A3Q6ObjInitFunc45(SOBJECTINITPARAM* ptParam)
{
    SQUESTINFO* pQuest = sQuest(ptParam->ptGame);
    const HUNIT hObject = ptParam->hObject;
    if (pQuest == nullptr || hObject == nullptr)
    {
        return;
    }
    SA3Q6DATA* ptData = sData(pQuest);
    ptData->bSecondSeen = 1;
    ptData->dwSecondId = UnitGetId(hObject);
    UnitSetMode(hObject, ptData->nSecondMode);
    if (ptData->nSecondMode != OBJECTMODE_OPENED)
    {
        QuestsScheduleEvent(ptParam->ptGame, hObject, QUESTS_OBJECT_EVENT_QUEST, sgcSecondFirstDelay);
    }
}

// Repeats itself until the object is open. While the first object is shut it only schedules the
// next call; after that it waits for a player close by. The return without a new event, once the
// mode is OPENED, is what ends the chain.
void A3Q6SecondObjectEvent(SGAMEDATA* ptGame, SQUESTINFO* pQuest, HUNIT hObject)
{
    if (pQuest == nullptr || pQuest->pData == nullptr || hObject == nullptr)
    {
        return;
    }
    SA3Q6DATA* ptData = sData(pQuest);
    const int32_t nMode = UnitGetMode(hObject);
    if (ptData->nFirstMode == OBJECTMODE_OPENED)
    {
        if (nMode == OBJECTMODE_OPENED)
        {
            return;
        }
        const HROOM hRoom = UnitGetRoom(hObject);
        HUNIT hNear = nullptr;
        // Looks only through the units of the object's own room and stops at the first player near
        // enough. Without a room the list is empty and the event just runs again later.
        for (SUNIT* ptUnit = hRoom != nullptr ? *DungeonGetRoomUnitListHead(hRoom) : nullptr;
             ptUnit != nullptr && hNear == nullptr; ptUnit = ptUnit->ptRoomNext)
        {
            if (ptUnit->eType == UNIT_PLAYER && UnitGetDistance(ptUnit, hObject) < sgcNearDistance)
            {
                hNear = ptUnit;
            }
        }
        if (hNear != nullptr)
        {
            ptData->nSecondMode = OBJECTMODE_OPENED;
            // Opening takes two steps: a neutral object starts to operate, and a later event that
            // again finds a player near sets it to OPENED and renews its collision, so the passage
            // fits the new mode.
            if (nMode == OBJECTMODE_NEUTRAL)
            {
                UnitSetMode(hObject, OBJECTMODE_OPERATING);
            }
            else
            {
                UnitSetMode(hObject, OBJECTMODE_OPENED);
                UnitResetCollision(hObject);
            }
        }
    }
    QuestsScheduleEvent(ptGame, hObject, QUESTS_OBJECT_EVENT_QUEST, sgcSecondNextDelay);
}

// Opens both objects without a kill. The wanted modes are stored first, so an object not made yet
// comes up open when its own function runs.
void A3Q6ObjectsOpen(SGAMEDATA* ptGame, HUNIT)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr)
    {
        return;
    }
    SA3Q6DATA* ptData = sData(pQuest);
    ptData->nFirstMode = OBJECTMODE_OPENED;
    ptData->nSecondMode = OBJECTMODE_OPENED;
    const HUNIT hFirst =
        ptData->bFirstSeen != 0 ? SUnitFindUnit(ptGame, UNIT_OBJECT, ptData->dwFirstId) : nullptr;
    if (hFirst != nullptr)
    {
        UnitSetMode(hFirst, OBJECTMODE_OPERATING);
    }
    const HUNIT hSecond =
        ptData->bSecondSeen != 0 ? SUnitFindUnit(ptGame, UNIT_OBJECT, ptData->dwSecondId) : nullptr;
    if (hSecond != nullptr)
    {
        UnitSetMode(hSecond, OBJECTMODE_OPENED);
    }
}

// Keeps one elder at this spot while the quest is not credited in the game. The function can run
// again, so it first checks whether the elder it made earlier still stands.
void A3Q6ObjInitFunc52(SOBJECTINITPARAM* ptParam)
{
    SGAMEDATA* ptGame = ptParam->ptGame;
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr || QUESTSGameRecordGetFlag(ptGame, QUESTINDEX_A3_LAST, QUESTFLAG_CREDITED))
    {
        return;
    }
    SA3Q6DATA* ptData = sData(pQuest);
    const HUNIT hStanding =
        ptData->bElderSpawned != 0 ? SUnitFindUnit(ptGame, UNIT_MONSTER, ptData->dwElderId) : nullptr;
    // The class is compared as well as the id, so another monster found under the stored id is not
    // taken for the elder.
    if (hStanding != nullptr && UnitGetClass(hStanding) == MONSTER_BOG_ELDER)
    {
        return;
    }
    HUNIT hElder = MonSpawnAt(ptGame, ptParam->hRoom, ptParam->nX, ptParam->nY, MONSTER_BOG_ELDER,
                              MONMODE_NEUTRAL, -1, 0);
    if (hElder == nullptr)
    {
        // The second try differs only in the seventh argument, 3 instead of -1.
        hElder = MonSpawnAt(ptGame, ptParam->hRoom, ptParam->nX, ptParam->nY, MONSTER_BOG_ELDER,
                            MONMODE_NEUTRAL, 3, 0);
    }
    if (hElder == nullptr)
    {
        // Forgets the old id, so the next run goes straight to a new spawn.
        ptData->bElderSpawned = 0;
        return;
    }
    ptData->bElderSpawned = 1;
    ptData->dwElderId = UnitGetId(hElder);
    A3NpcTakeScript(&ptData->ptScript, &ptData->bScriptGiven, hElder);
}

// Sets up the callbacks and the data block. NPCDEACTIVATE is left empty until sOffer fills it, and
// no next quest is named here because the chain ends with this one.
void A3Q6Init(SQUESTINFO* pQuest)
{
    pQuest->pCallback.fill(nullptr);
    pQuest->pCallback[QUESTCALLBACK_NPCACTIVATE] = A3Q6NpcActivate;
    pQuest->pCallback[QUESTCALLBACK_CHANGEDLEVEL] = A3Q6ChangedLevel;
    pQuest->pCallback[QUESTCALLBACK_MONSTERKILLED] = A3Q6MonsterKilled;
    pQuest->pCallback[QUESTCALLBACK_NPCMESSAGE] = A3Q6NpcMessage;
    pQuest->pCallback[QUESTCALLBACK_PLAYERSTARTEDGAME] = A3Q6PlayerStarted;
    pQuest->pCallback[QUESTCALLBACK_PLAYERLEAVINGGAME] = QUESTSLeaveRemoveDonePlayer;
    pQuest->bState = 0;
    pQuest->pStatusFilter = nullptr;
    pQuest->pNpcTexts = sgcTexts;
    pQuest->bActive = 1;
    pQuest->eFilter = QUESTINDEX_A3_LAST;
    pQuest->bDoneState = 6;
    pQuest->pActiveFilter = A3Q6ActiveFilter;
    pQuest->pSequence = A3Q6Sequence;
    QuestsAllocData<SA3Q6DATA>(pQuest);
}
