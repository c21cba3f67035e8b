// Quest 17 of act 3: the harbor smith (253) starts it; operating the altar
// calls up the reed chieftain (unique class 407), whose death drops the
// dagger "g33". The reed shaman (255) takes the dagger and later gives a
// ring, the dock master (252) offers a hireling; the second of the two
// completes the quest for the player. After the hand-in the shaman walks to
// a linked object and opens it through two hooks of his think function. The
// chain then hands on to quest 15.
#include <algorithm>
#include <array>

#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/QUESTS/QuestsHelpers.h"
#include "KaGame/QUESTS/QuestsAct3.h"
#include "KaGame/QUESTS/QuestsScriptsInternal.h"
#include "KaGame/UNIT/Npc.h"

namespace
{

// Carries the quest on a state shared by the whole game and on flags in each player's record,
// which sUpdateRecords adjusts to it. The altar marks the boss as due, and either the timer or the
// set-up of the boss's object calls him up, once request and place are both known. His death drops
// the dagger and starts the carrier count that decides when it is lost. The hand-in brings the
// game to state 5, while players go on collecting ring and hireling by their own flags. The
// shaman's walk runs beside this through bNpcSignal.
constexpr int32_t sgcAct = 2;
constexpr uint32_t sgcDagger = KaCode("g33 ");
constexpr uint32_t sgcRing = KaCode("rin ");
constexpr std::array<int32_t, 3> sgcRingLevels = {21, 35, 75};
constexpr int32_t sgcBossTimerInterval = 7;
constexpr uint16_t sgcEventRefused = 19;
constexpr uint16_t sgcEventDagger = 65;
constexpr uint16_t sgcBossMonsterFlags = 0xE;

struct SA3Q3DATA
{
    // Set when the boss drops the dagger in this game and not cleared again. It tells a drop of
    // this game from the DROPPED flag that a player's record may bring along.
    uint8_t bItemDropped;
    uint8_t bTalkPending;
    uint8_t bBossSpawned;
    // The altar was operated and the boss has not appeared yet. A spawn that fails leaves this
    // set, so a later timer or object set-up can try again.
    uint8_t bBossDue;
    uint8_t bSpawning;
    // Keeps a second timer from being added while one is waiting.
    uint8_t bTimerArmed;
    // Raised when the shaman's talk closes after a hand-in and lowered by A3Q3NpcActivateObject.
    // In between, A3Q3GetNpcPoint gives out nNpcX and nNpcY.
    uint8_t bNpcSignal;
    // Links the hand-in to the end of that same talk: sHandIn sets it, and A3Q3NpcDeactivate
    // trades it for bNpcSignal.
    uint8_t bRewardTalkPending;
    // Where A3Q3ObjInitFunc25 met its object; it has a meaning only once bObjectSeen is set.
    int32_t nBossX;
    int32_t nBossY;
    int32_t nNpcX;
    int32_t nNpcY;
    uint8_t bObjectSeen;
    uint32_t dwBossId;
    // Raised by the drop itself as well as by players who come in with a dagger. Both places that
    // lower it test it first, so it does not fall below 0.
    int32_t nCarriers;
    uint8_t bItemLost;
    uint32_t dwLinkedId;
    // The mode A3Q3ObjInitFunc39 gives the linked object at each set-up.
    int32_t nLinkedMode;
};

// Rows 0 to 2 are reached from the quest's state through sgcRowByState, rows 3 to 6 from flags and
// items in A3Q3NpcActivate. Row 3 holds the hand-in (587), row 5 is row 4 with the dock master's
// offer (589) added, and row 6 has the ring (593) alone. The number that closes a row is its count
// of texts and must change with them.
constexpr std::array<SQUESTNPCTEXTROW, 8> sgcTexts = {{
    {{{MONSTER_HARBOR_SMITH, 571, 1}}, 1},
    {{{MONSTER_FORTUNE_TELLER, 572, 2},
      {MONSTER_REED_SHAMAN, 573, 2},
      {MONSTER_OLD_SCHOLAR, 574, 2},
      {MONSTER_DOCK_MASTER, 575, 2},
      {MONSTER_HARBOR_SMITH, 576, 2},
      {MONSTER_HARBOR_CAPTAIN, 577, 2},
      {MONSTER_BOG_ELDER, 578, 2}},
     7},
    {{{MONSTER_FORTUNE_TELLER, 579, 2},
      {MONSTER_REED_SHAMAN, 580, 2},
      {MONSTER_OLD_SCHOLAR, 581, 2},
      {MONSTER_DOCK_MASTER, 582, 2},
      {MONSTER_HARBOR_SMITH, 583, 2},
      {MONSTER_HARBOR_CAPTAIN, 584, 2},
      {MONSTER_BOG_ELDER, 585, 2}},
     7},
    {{{MONSTER_FORTUNE_TELLER, 586, 2},
      {MONSTER_REED_SHAMAN, 587, 1},
      {MONSTER_OLD_SCHOLAR, 588, 2},
      {MONSTER_HARBOR_SMITH, 590, 2},
      {MONSTER_HARBOR_CAPTAIN, 591, 2},
      {MONSTER_BOG_ELDER, 592, 2}},
     6},
    {{{MONSTER_OLD_SCHOLAR, 588, 2},
      {MONSTER_FORTUNE_TELLER, 586, 2},
      {MONSTER_HARBOR_CAPTAIN, 591, 2},
      {MONSTER_BOG_ELDER, 592, 2}},
     4},
    {{{MONSTER_OLD_SCHOLAR, 588, 2},
      {MONSTER_DOCK_MASTER, 589, 1},
      {MONSTER_FORTUNE_TELLER, 586, 2},
      {MONSTER_HARBOR_CAPTAIN, 591, 2},
      {MONSTER_BOG_ELDER, 592, 2}},
     5},
    {{{MONSTER_REED_SHAMAN, 593, 1}}, 1},
    {{}, 0},
}};

// The text row of each state (-1: none).
constexpr std::array<int32_t, 4> sgcRowByState = {-1, 0, 1, 2};

SA3Q3DATA* sData(SQUESTINFO* pQuest)
{
    return QuestsData<SA3Q3DATA>(pQuest);
}

bool sFlag(SGAMEDATA* ptGame, HUNIT hPlayer, int nFlag)
{
    return QuestsFlag(ptGame, hPlayer, QUESTINDEX_A3_DAGGER, nFlag);
}

bool sCarries(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    return hPlayer != nullptr && ITEMSFindPlayerItemByCode(ptGame, hPlayer, sgcDagger) != nullptr;
}

// Quest 17 of this script's making (a record without the data block is not).
SQUESTINFO* sQuest(SGAMEDATA* ptGame)
{
    return QuestsGetScriptQuest(ptGame, QUESTID_A3_DAGGER);
}

void sBroadcast(SQUESTINFO* pQuest, uint8_t bStatus, BOOL bIterate)
{
    QuestsSetStatusForAll<QUESTID_A3_DAGGER, QUESTINDEX_A3_DAGGER>(pQuest, bStatus, bIterate);
}

// None of flags 0, 6, 7 and 8: the dagger was not handed in by him.
bool sOpenToHandIn(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    return !sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED) &&
           !sFlag(ptGame, hPlayer, QUESTFLAG_A3_DAGGER_HANDED_IN) &&
           !sFlag(ptGame, hPlayer, QUESTFLAG_A3_DAGGER_RING) &&
           !sFlag(ptGame, hPlayer, QUESTFLAG_A3_DAGGER_HIRELING);
}

// Brings the flags of players who are not done up to date, so it has to be called after the change
// of state or item it is to record. Each player takes the first branch that fits: dagger carried,
// dagger dropped in this game, state 2. Flags are only added here, so earlier ones remain.
void sUpdateRecords(SQUESTINFO* pQuest)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const SA3Q3DATA* ptData = sData(pQuest);
    QuestsForEachPlayer(
        ptGame,
        [&](HUNIT hPlayer)
        {
            if (sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED) ||
                sFlag(ptGame, hPlayer, QUESTFLAG_A3_DAGGER_HANDED_IN))
            {
                return;
            }
            if (sCarries(ptGame, hPlayer))
            {
                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A3_DAGGER, QUESTFLAG_A3_DAGGER_CARRIED);
            }
            else if (ptData->bItemDropped != 0)
            {
                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A3_DAGGER, QUESTFLAG_A3_DAGGER_DROPPED);
                if (!sFlag(ptGame, hPlayer, QUESTFLAG_A3_DAGGER_LEFT_TOWN))
                {
                    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A3_DAGGER, QUESTFLAG_A3_DAGGER_TALKED);
                }
            }
            else if (pQuest->bState == 2)
            {
                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A3_DAGGER, QUESTFLAG_A3_DAGGER_LEFT_TOWN);
            }
        });
}

// Takes the first case that fits, so the order carries meaning: a dagger in hand comes before its
// loss, and the loss before the rewards still open.
uint8_t A3Q3StatusFilter(SQUESTINFO* pQuest, HUNIT hPlayer, SQUESTRECORD*, SQUESTRECORD* hRecord,
                         uint8_t* pbStatus)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const SA3Q3DATA* ptData = sData(pQuest);
    const auto fnFlag = [&](int32_t nIndex, int nFlag)
    { return hRecord != nullptr && QuestRecordGetFlag(hRecord, nIndex, nFlag) != 0; };
    uint8_t bStatus = 0;
    if (!fnFlag(QUESTINDEX_A2_TRAVEL, QUESTFLAG_COMPLETED))
    {
        bStatus = 0;
    }
    else if (fnFlag(QUESTINDEX_A3_DAGGER, QUESTFLAG_COMPLETED))
    {
        // 13 needs CREDITED, which sCompleteIfBoth sets together with COMPLETED. A record
        // completed without it shows 11.
        bStatus = fnFlag(QUESTINDEX_A3_DAGGER, QUESTFLAG_CREDITED) ? 13 : 11;
    }
    else if (sCarries(ptGame, hPlayer))
    {
        bStatus = 4;
    }
    else if (ptData->bItemLost != 0)
    {
        bStatus = ptGame->bGameType == 3 ? 8 : 7;
    }
    else if (fnFlag(QUESTINDEX_A3_DAGGER, QUESTFLAG_A3_DAGGER_HANDED_IN))
    {
        // The hireling is asked for first, so a player who is owed both rewards sees 5, and 6
        // appears when only the ring is left.
        bStatus = !fnFlag(QUESTINDEX_A3_DAGGER, QUESTFLAG_A3_DAGGER_HIRELING) ? 5
                  : !fnFlag(QUESTINDEX_A3_DAGGER, QUESTFLAG_A3_DAGGER_RING)   ? 6
                                                                              : 0;
    }
    else if (fnFlag(QUESTINDEX_A3_DAGGER, QUESTFLAG_A3_DAGGER_DROPPED))
    {
        // The flag is on the player's record while bItemDropped belongs to this game, so a
        // returning player sees 2 until the boss has dropped the dagger here.
        bStatus = ptData->bItemDropped != 0 ? 3 : 2;
    }
    else if (fnFlag(QUESTINDEX_A3_DAGGER, QUESTFLAG_A3_DAGGER_LEFT_TOWN))
    {
        bStatus = 2;
    }
    else if (fnFlag(QUESTINDEX_A3_DAGGER, QUESTFLAG_A3_DAGGER_TALKED))
    {
        bStatus = 1;
    }
    *pbStatus = bStatus;
    return 1;
}

uint8_t A3Q3ActiveFilter(SQUESTINFO* pQuest, int32_t nNpcClass, HUNIT hPlayer, SQUESTRECORD* hRecord, HUNIT)
{
    if (hRecord == nullptr || QuestRecordGetFlag(hRecord, QUESTINDEX_A3_DAGGER, QUESTFLAG_COMPLETED))
    {
        return 0;
    }
    const bool bCarries = sCarries(pQuest->ptGame, hPlayer);
    const bool bHandedIn =
        QuestRecordGetFlag(hRecord, QUESTINDEX_A3_DAGGER, QUESTFLAG_A3_DAGGER_HANDED_IN) != 0;
    // The smith has news in state 1 only, before his talk moves the game on. The shaman has news
    // twice, while the dagger is carried and again until the ring is given; the dock master waits
    // for the hand-in.
    switch (nNpcClass)
    {
    case MONSTER_HARBOR_SMITH:
        return !bCarries && pQuest->bState == 1 ? 1 : 0;
    case MONSTER_REED_SHAMAN:
        return bCarries || (bHandedIn &&
                            !QuestRecordGetFlag(hRecord, QUESTINDEX_A3_DAGGER, QUESTFLAG_A3_DAGGER_RING))
                   ? 1
                   : 0;
    case MONSTER_DOCK_MASTER:
        return bHandedIn && !QuestRecordGetFlag(hRecord, QUESTINDEX_A3_DAGGER, QUESTFLAG_A3_DAGGER_HIRELING)
                   ? 1
                   : 0;
    default:
        return 0;
    }
}

// sHandIn sets state 5 and then calls this through pSequence, so the chain is followed at once
// even with bInGame still at 1.
uint8_t A3Q3Sequence(SQUESTINFO* pQuest)
{
    if (pQuest->bState != 5 && pQuest->bInGame == 1)
    {
        if (pQuest->bState == 0)
        {
            pQuest->bState = 1;
        }
        return 1;
    }
    return QUESTSSequenceFollow(pQuest);
}

void A3Q3NpcActivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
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
    const auto fnFlag = [&](int nFlag) { return sFlag(ptGame, hPlayer, nFlag); };
    const bool bCarries = sCarries(ptGame, hPlayer);
    if (fnFlag(QUESTFLAG_COMPLETED))
    {
        // A completed player gets row 4 only while he is on the quest's player list.
        // sCompleteIfBoth puts him there, and A3Q3ChangedLevel removes him when he leaves
        // Mossport.
        if (QUESTSQuestHasPlayer(pQuest, UnitGetId(hPlayer)))
        {
            fnRegister(4);
        }
    }
    else if (bCarries && fnFlag(QUESTFLAG_A3_DAGGER_CARRIED) && !fnFlag(QUESTFLAG_A3_DAGGER_RING))
    {
        // Needs the CARRIED flag as well as the dagger itself. These are the same three conditions
        // that A3Q3NpcMessage tests again before it accepts the hand-in.
        fnRegister(3);
    }
    else if (fnFlag(QUESTFLAG_A3_DAGGER_HANDED_IN))
    {
        // After the hand-in the shaman offers the ring until it is given. Anyone else, or the
        // shaman afterwards, gets row 5 while the hireling is open. With only the ring left, row 6
        // is used for the others too, though it holds a text for the shaman alone.
        if (nNpc != MONSTER_REED_SHAMAN || fnFlag(QUESTFLAG_A3_DAGGER_RING))
        {
            if (!fnFlag(QUESTFLAG_A3_DAGGER_HIRELING))
            {
                fnRegister(5);
            }
            else if (!fnFlag(QUESTFLAG_A3_DAGGER_RING))
            {
                fnRegister(6);
            }
        }
        else
        {
            fnRegister(6);
        }
    }
    else if (fnFlag(QUESTFLAG_A3_DAGGER_CARRIED))
    {
        // He had the dagger before, has it no longer and has no hand-in on his record, so he gets
        // the general texts and not those of the game's state.
        fnRegister(4);
    }
    else if (!bCarries && pQuest->bState < sgcRowByState.size())
    {
        // The size test above keeps states 4 and 5 from reading past the four entries of
        // sgcRowByState.
        fnRegister(sgcRowByState[pQuest->bState]);
    }
}

void A3Q3NpcDeactivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SA3Q3DATA* ptData = sData(pQuest);
    const int32_t nNpc = pqParam->hUnit != nullptr ? UnitGetClass(pqParam->hUnit) : -1;
    if (nNpc == MONSTER_HARBOR_SMITH && ptData->bTalkPending != 0)
    {
        // The status waits for the end of the smith's talk, and the records follow while the game
        // is still in the state that talk has set.
        sBroadcast(pQuest, 2, 1);
        ptData->bTalkPending = 0;
        sUpdateRecords(pQuest);
    }
    else if (nNpc == MONSTER_REED_SHAMAN && ptData->bRewardTalkPending != 0)
    {
        ptData->bRewardTalkPending = 0;
        // From here on A3Q3GetNpcPoint gives out a point, so the walk can begin only after the
        // talk about the hand-in has closed.
        ptData->bNpcSignal = 1;
    }
}

// The second of the ring and the hireling completes the quest for him.
void sCompleteIfBoth(SQUESTINFO* pQuest, HUNIT hPlayer)
{
    // Called after either reward with that reward's flag already set, so the order of the two does
    // not matter: the first call finds one flag missing and does nothing.
    SGAMEDATA* ptGame = pQuest->ptGame;
    if (sFlag(ptGame, hPlayer, QUESTFLAG_A3_DAGGER_RING) &&
        sFlag(ptGame, hPlayer, QUESTFLAG_A3_DAGGER_HIRELING))
    {
        QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A3_DAGGER, QUESTFLAG_CREDITED);
        QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A3_DAGGER, QUESTFLAG_COMPLETED);
        QUESTSListAddGuid(&pQuest->tPlayers, UnitGetId(hPlayer));
    }
}

// Takes the dagger from one player but settles the matter for his party as well: each member in
// this act who is still open gets HANDED_IN and can then claim a ring and a hireling of his own.
void sHandIn(SQUESTINFO* pQuest, HUNIT hPlayer)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA3Q3DATA* ptData = sData(pQuest);
    ptData->bRewardTalkPending = 1;
    QUESTSRemovePlayerItem(ptGame, hPlayer, sgcDagger);
    if (ptData->nCarriers > 0)
    {
        --ptData->nCarriers;
    }
    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A3_DAGGER, QUESTFLAG_A3_DAGGER_HANDED_IN);
    QuestsForEachPartyMember(ptGame, hPlayer,
                             [&](HUNIT hMember)
                             {
                                 if (QuestsUnitAct(hMember) == sgcAct && sOpenToHandIn(ptGame, hMember))
                                 {
                                     QuestsSetFlag(ptGame, hMember, QUESTINDEX_A3_DAGGER,
                                                   QUESTFLAG_A3_DAGGER_HANDED_IN);
                                 }
                             });
    // Has to come after the party loop. HANDED_IN makes sOpenToHandIn false, so the player and the
    // members just marked drop out here, and SAW_COMPLETED goes to the remaining open players who
    // carry no dagger.
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hOther)
                        {
                            if (sOpenToHandIn(ptGame, hOther) && !sCarries(ptGame, hOther))
                            {
                                QuestsSetFlag(ptGame, hOther, QUESTINDEX_A3_DAGGER, QUESTFLAG_SAW_COMPLETED);
                            }
                        });
    if (pQuest->bInGame != 0)
    {
        QUESTSGameRecordSetFlag(ptGame, QUESTINDEX_A3_DAGGER, QUESTFLAG_CREDITED);
    }
    sBroadcast(pQuest, 13, 0);
    // A further hand-in, with the state at 5 or the quest out of the game, still gives its flags
    // but does not set the chain going a second time.
    if (pQuest->bInGame != 0 && pQuest->bState != 5)
    {
        QUESTSSetState(pQuest, 5, __FILE__, __LINE__);
        pQuest->pSequence(pQuest);
    }
}

void A3Q3NpcMessage(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (hPlayer == nullptr || sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED))
    {
        return;
    }
    const auto fnFlag = [&](int nFlag) { return sFlag(ptGame, hPlayer, nFlag); };
    const int32_t nNpc = pqParam->nArg1;
    const int32_t nWord = pqParam->nArg2;
    if (nNpc == MONSTER_REED_SHAMAN && nWord == 587)
    {
        if (sCarries(ptGame, hPlayer) && fnFlag(QUESTFLAG_A3_DAGGER_CARRIED) &&
            !fnFlag(QUESTFLAG_A3_DAGGER_RING))
        {
            sHandIn(pQuest, hPlayer);
        }
    }
    else if (nNpc == MONSTER_REED_SHAMAN && nWord == 593)
    {
        if (fnFlag(QUESTFLAG_A3_DAGGER_HANDED_IN) && !fnFlag(QUESTFLAG_A3_DAGGER_RING))
        {
            // Set before the ring is made, so a repeated 593 fails the test above and brings no
            // second ring.
            QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A3_DAGGER, QUESTFLAG_A3_DAGGER_RING);
            // Difficulty 1 picks level 35. A value of 5 would be cut to index 2 and pick 75, so
            // the index stays inside the table.
            const size_t nDifficulty = std::min<size_t>(ptGame->bDifficulty, sgcRingLevels.size() - 1);
            QUESTSCreateItemForPlayer(ptGame, hPlayer, sgcRing, sgcRingLevels[nDifficulty], ITEMQUALITY_RARE,
                                      1);
            sCompleteIfBoth(pQuest, hPlayer);
        }
    }
    else if (nNpc == MONSTER_HARBOR_SMITH && nWord == 571)
    {
        // One player's talk moves the state for the whole game; bTalkPending leaves the broadcast
        // to A3Q3NpcDeactivate.
        QUESTSSetState(pQuest, 2, __FILE__, __LINE__);
        sData(pQuest)->bTalkPending = 1;
    }
    else if (nNpc == MONSTER_DOCK_MASTER && nWord == 589)
    {
        // The word comes from the client: only a player who handed the
        // dagger in may take the hireling, once.
        if (fnFlag(QUESTFLAG_A3_DAGGER_HANDED_IN) && !fnFlag(QUESTFLAG_A3_DAGGER_HIRELING))
        {
            // The flag goes in before the hireling is called up, and sCompleteIfBoth below relies
            // on it being there.
            QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A3_DAGGER, QUESTFLAG_A3_DAGGER_HIRELING);
            NpcSpawnQuestHireling(ptGame, hPlayer, MONSTER_DOCK_MASTER);
            sCompleteIfBoth(pQuest, hPlayer);
        }
    }
}

void A3Q3ChangedLevel(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    const HUNIT hPlayer = pqParam->hPlayer;
    // Lifts state 0 only, so a later visit does not throw a running quest back to 1.
    if (pqParam->nArg2 == LEVEL_SALLOW_FEN && pQuest->bState == 0 && pQuest->bInGame != 0)
    {
        pQuest->bState = 1;
    }
    if (pqParam->nArg1 != LEVEL_MOSSPORT)
    {
        return;
    }
    // Stands before the test of the state, because a completed player has to come off the list
    // whatever state the game is in.
    QUESTSQuestRemovePlayer(pQuest, pqParam);
    // A player who has completed the quest, or for whom it is closed, does not move the state on
    // for the others.
    if (pQuest->bState == 2 && hPlayer != nullptr && !sFlag(pQuest->ptGame, hPlayer, QUESTFLAG_COMPLETED) &&
        !sFlag(pQuest->ptGame, hPlayer, QUESTFLAG_CLOSED))
    {
        QUESTSSetState(pQuest, 3, __FILE__, __LINE__);
        sUpdateRecords(pQuest);
    }
}

void A3Q3ItemPickedUp(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    const HUNIT hPlayer = pqParam->hPlayer;
    // Written for each item event that reaches this callback, before it is known whether the item
    // is the dagger.
    PaluWriteLog("quest 17 item picked up\n");
    if (pQuest->bInGame == 0 || hPlayer == nullptr || pqParam->hUnit == nullptr ||
        ITEMSGetCode(pqParam->hUnit) != sgcDagger)
    {
        return;
    }
    sBroadcast(pQuest, 4, 1);
    // The flag limits the event to one for each player, however often he puts the dagger down and
    // takes it up again.
    if (!sFlag(pQuest->ptGame, hPlayer, QUESTFLAG_A3_DAGGER_PICKED_UP))
    {
        QuestsSetFlag(pQuest->ptGame, hPlayer, QUESTINDEX_A3_DAGGER, QUESTFLAG_A3_DAGGER_PICKED_UP);
        SUnitQueueEventCode(hPlayer, sgcEventDagger, hPlayer);
    }
    QUESTSSetState(pQuest, 4, __FILE__, __LINE__);
    sBroadcast(pQuest, 3, 1);
    // Sets CARRIED for a player found with the dagger. Without that flag neither the row 3 texts
    // nor the hand-in is open to him.
    sUpdateRecords(pQuest);
}

void A3Q3CarrierLeaves(SQUESTINFO* pQuest, SQUESTPARAM*)
{
    SA3Q3DATA* ptData = sData(pQuest);
    if (ptData->nCarriers <= 0)
    {
        return;
    }
    --ptData->nCarriers;
    // With two carriers, the first to leave brings the count to 1 and nothing is noted. The second
    // brings it to 0, and the status filter then shows 7, or 8 in game type 3. In state 5 the
    // dagger has been handed in, so no loss is noted.
    if (ptData->nCarriers == 0 && ptData->bItemDropped != 0 && pQuest->bState != 5)
    {
        ptData->bItemLost = 1;
    }
}

void A3Q3PlayerJoined(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SA3Q3DATA* ptData = sData(pQuest);
    if (!sCarries(pQuest->ptGame, pqParam->hPlayer))
    {
        return;
    }
    // A dagger brought into a game whose count stood at 0 takes the loss back.
    if (++ptData->nCarriers == 1)
    {
        ptData->bItemLost = 0;
    }
}

// Sets the shared state and status from one player's record, writing the fields directly. The
// tests run from the furthest progress down, because a record keeps its earlier flags and would
// otherwise match too early a stage.
void A3Q3PlayerStarted(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    SA3Q3DATA* ptData = sData(pQuest);
    if (hPlayer == nullptr)
    {
        return;
    }
    const auto fnFlag = [&](int nFlag) { return sFlag(ptGame, hPlayer, nFlag); };
    const bool bCarries = sCarries(ptGame, hPlayer);
    if (bCarries)
    {
        ++ptData->nCarriers;
    }
    if (fnFlag(QUESTFLAG_COMPLETED))
    {
        // The linked object's mode is shared as well, so A3Q3ObjInitFunc39 then brings the object
        // up open.
        ptData->nLinkedMode = OBJECTMODE_OPENED;
    }
    else if (bCarries)
    {
        pQuest->bState = 4;
        pQuest->bStatus = 4;
        sUpdateRecords(pQuest);
    }
    else if (fnFlag(QUESTFLAG_A3_DAGGER_HANDED_IN))
    {
        ptData->nLinkedMode = OBJECTMODE_OPENED;
        pQuest->bState = 5;
        if (!fnFlag(QUESTFLAG_A3_DAGGER_HIRELING))
        {
            pQuest->bStatus = 5;
        }
        else if (!fnFlag(QUESTFLAG_A3_DAGGER_RING))
        {
            pQuest->bStatus = 6;
        }
        else
        {
            // Both rewards are on the record but COMPLETED is not: the record is finished here and
            // the quest is taken out of the game.
            QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A3_DAGGER, QUESTFLAG_COMPLETED);
            pQuest->bInGame = 0;
        }
    }
    else if (fnFlag(QUESTFLAG_A3_DAGGER_CARRIED))
    {
        pQuest->bState = 3;
        pQuest->bStatus = 2;
    }
    else if (fnFlag(QUESTFLAG_A3_DAGGER_DROPPED) || fnFlag(QUESTFLAG_A3_DAGGER_LEFT_TOWN))
    {
        pQuest->bState = 2;
        pQuest->bStatus = 2;
    }
    else if (fnFlag(QUESTFLAG_A3_DAGGER_TALKED))
    {
        pQuest->bState = 3;
        pQuest->bStatus = 1;
    }
}

void A3Q3MonsterKilled(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SA3Q3DATA* ptData = sData(pQuest);
    const HUNIT hMonster = pqParam->hUnit;
    PaluWriteLog("killed boss for quest\n");
    if (ptData->bBossSpawned == 0 || pQuest->bInGame == 0 || hMonster == nullptr)
    {
        return;
    }
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(UnitGetClass(hMonster));
    if (!MonsterTestFlags(hMonster, sgcBossMonsterFlags) &&
        (ptRow == nullptr || !MonsterIsBoss(ptRow, hMonster)))
    {
        return;
    }
    // Names the item for the drop call and is cleared right after it, whether or not the drop
    // worked, so that nothing the monster drops later repeats the dagger.
    hMonster->dwDropCode = sgcDagger;
    int32_t nLevel = 0;
    const HUNIT hItem =
        ITEMSDropItemFromUnit(pQuest->ptGame, hMonster, ITEMQUALITY_NORMAL, &nLevel, nullptr, -1, 0);
    hMonster->dwDropCode = 0;
    if (hItem == nullptr)
    {
        ptData->bBossSpawned = 0;
        return;
    }
    ptData->bItemDropped = 1;
    // The dagger is about in the game: its loss is told once its last
    // carrier leaves.
    ++ptData->nCarriers;
    sUpdateRecords(pQuest);
    // Done only after a drop that worked, so no later kill brings a second dagger through this
    // handler.
    pQuest->pCallback[QUESTCALLBACK_MONSTERKILLED] = nullptr;
}

// Calls up the boss in the room; the kill callback comes with him, wherever
// he is called up.
void sSpawnBoss(SQUESTINFO* pQuest, HROOM hRoom)
{
    SA3Q3DATA* ptData = sData(pQuest);
    // Raised around the spawn call alone, so code that runs inside it can learn from
    // A3Q3IsSpawningBoss that this boss is the one being made.
    ptData->bSpawning = 1;
    if (const HUNIT hBoss =
            MonUniqueSpawnBoss(pQuest->ptGame, hRoom, nullptr, MONSTER_REED_CHIEFTAIN, 1, 0, 0, 1))
    {
        ptData->bBossDue = 0;
        ptData->bBossSpawned = 1;
        ptData->dwBossId = UnitGetId(hBoss);
        // Hooked here and not in A3Q3Init, so kills made before the boss appears do not reach the
        // handler.
        pQuest->pCallback[QUESTCALLBACK_MONSTERKILLED] = A3Q3MonsterKilled;
        QUESTSAttachUnitToQuest(pQuest->ptGame, hBoss, QUESTID_A3_DAGGER);
    }
    ptData->bSpawning = 0;
}

uint8_t A3Q3BossTimer(SGAMEDATA* ptGame, SQUESTINFO* pQuest)
{
    SA3Q3DATA* ptData = sData(pQuest);
    // Cleared ahead of the early returns, so the altar can add a new timer whatever this run
    // finds.
    ptData->bTimerArmed = 0;
    SACT* ptAct = ptGame->ptAct[sgcAct];
    if (ptData->bObjectSeen == 0 || ptData->bBossDue == 0 || ptData->bBossSpawned != 0 || ptAct == nullptr)
    {
        return 1;
    }
    // The place is kept as coordinates and looked up again, since the room need not be there now.
    // Without a room nothing is spawned and bBossDue stays set.
    const HROOM hRoom = DungeonFindRoomInAct(ptAct, ptData->nBossX, ptData->nBossY);
    if (hRoom == nullptr)
    {
        return 1;
    }
    bool bNear = false;
    // One player in or near the room is enough; once bNear is true the remaining players are no
    // longer tested.
    QuestsForEachPlayer(ptGame, [&](HUNIT hPlayer) { bNear = bNear || QuestsInOrNearRoom(hPlayer, hRoom); });
    if (bNear)
    {
        sSpawnBoss(pQuest, hRoom);
    }
    return 1;
}

} // namespace

BOOL A3Q3IsSpawningBoss(SGAMEDATA* ptGame)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    return pQuest != nullptr && sData(pQuest)->bSpawning != 0 ? 1 : 0;
}

// Answers 1 with the same point at each call until A3Q3NpcActivateObject lowers the signal. On an
// answer of 0 the caller's point is left untouched.
BOOL A3Q3GetNpcPoint(SGAMEDATA* ptGame, SUNITPOINT* ptPoint)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr || sData(pQuest)->bNpcSignal == 0 || ptPoint == nullptr)
    {
        return 0;
    }
    ptPoint->nX = sData(pQuest)->nNpcX;
    ptPoint->nY = sData(pQuest)->nNpcY;
    return 1;
}

void A3Q3NpcActivateObject(SGAMEDATA* ptGame)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr)
    {
        return;
    }
    SA3Q3DATA* ptData = sData(pQuest);
    // Ends the walk: from here A3Q3GetNpcPoint answers 0, even if the object is not found below.
    ptData->bNpcSignal = 0;
    if (const HUNIT hObject = SUnitFindUnit(ptGame, UNIT_OBJECT, ptData->dwLinkedId))
    {
        UnitSetMode(hObject, OBJECTMODE_OPERATING);
        const SOBJECTDATA* ptRow = UnitGetObjectRow(hObject);
        // The division shows a frame count kept in 256ths, and the added 1 puts the event after
        // the last frame: 5120 / 256 + 1 = 21. Without an object row the delay is 1.
        QuestsScheduleEvent(ptGame, hObject, QUESTS_OBJECT_EVENT_END_OPERATE,
                            (ptRow != nullptr ? ptRow->nFrameCnt[OBJECTMODE_OPERATING] / 256 : 0) + 1);
    }
    // Saved whether or not the object was found, so its next set-up brings it up open.
    ptData->nLinkedMode = OBJECTMODE_OPENED;
}

int32_t A3Q3ObjOperateFunc31(SOBJECTPARAM* ptParam)
{
    SGAMEDATA* ptGame = ptParam->ptGame;
    const HUNIT hAltar = ptParam->hObject;
    const HUNIT hPlayer = ptParam->hPlayer;
    // A player's touch answers 1 in every case: 0 would drop him as a cheat.
    const int32_t nAnswer = hPlayer != nullptr && UnitGetType(hPlayer) == UNIT_PLAYER ? 1 : 0;
    if (hAltar == nullptr || UnitGetMode(hAltar) != OBJECTMODE_NEUTRAL)
    {
        return nAnswer;
    }
    // The refusal concerns this player alone. The altar is not operated and stays neutral, so
    // another player can still use it.
    if (hPlayer != nullptr && (sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED) ||
                               sFlag(ptGame, hPlayer, QUESTFLAG_A3_DAGGER_HIRELING) ||
                               sFlag(ptGame, hPlayer, QUESTFLAG_A3_DAGGER_RING)))
    {
        SUnitQueueEventCode(hPlayer, sgcEventRefused, hPlayer);
        return nAnswer;
    }
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr || pQuest->bInGame == 0)
    {
        return nAnswer;
    }
    SA3Q3DATA* ptData = sData(pQuest);
    // An altar reached before the quest has begun moves it to state 1, the state in which the
    // smith offers his talk.
    if (pQuest->bState == 0)
    {
        pQuest->bState = 1;
    }
    QuestsOperateObject(ptGame, hAltar);
    // The request has to stand before the timer runs, since A3Q3BossTimer does nothing without it.
    // A3Q3ObjInitFunc25 reads it too, in case its object is set up later.
    ptData->bBossDue = 1;
    if (ptData->bTimerArmed == 0)
    {
        ptData->bTimerArmed = 1;
        QUESTSAddTimer(pQuest, A3Q3BossTimer, sgcBossTimerInterval);
    }
    return nAnswer;
}

void A3Q3ObjInitFunc25(SOBJECTINITPARAM* ptParam)
{
    SQUESTINFO* pQuest = sQuest(ptParam->ptGame);
    const HUNIT hObject = ptParam->hObject;
    if (hObject == nullptr)
    {
        return;
    }
    // With no quest to run, the object is simply left open and no boss position is kept.
    if (pQuest == nullptr || pQuest->bInGame == 0)
    {
        UnitSetMode(hObject, OBJECTMODE_OPENED);
        return;
    }
    SA3Q3DATA* ptData = sData(pQuest);
    ptData->bObjectSeen = 1;
    ptData->nBossX = ptParam->nX;
    ptData->nBossY = ptParam->nY;
    // Covers an altar operated before this object was set up: the boss appears at once in the
    // object's room, with no test for players nearby. If the object came first, the timer uses the
    // coordinates stored above.
    if (ptData->bBossDue != 0 && ptData->bBossSpawned == 0)
    {
        sSpawnBoss(pQuest, ptParam->hRoom);
    }
    else
    {
        UnitSetMode(hObject, OBJECTMODE_OPENED);
    }
}

void A3Q3ObjInitFunc39(SOBJECTINITPARAM* ptParam)
{
    SQUESTINFO* pQuest = sQuest(ptParam->ptGame);
    if (pQuest == nullptr || ptParam->hObject == nullptr)
    {
        return;
    }
    SA3Q3DATA* ptData = sData(pQuest);
    ptData->dwLinkedId = UnitGetId(ptParam->hObject);
    // The object's own position is the point A3Q3GetNpcPoint later gives out for the shaman's
    // walk.
    ptData->nNpcX = ptParam->nX;
    ptData->nNpcY = ptParam->nY;
    UnitSetMode(ptParam->hObject, ptData->nLinkedMode);
}

void A3Q3Init(SQUESTINFO* pQuest)
{
    // MONSTERKILLED stays empty after this until sSpawnBoss fills it.
    pQuest->pCallback.fill(nullptr);
    pQuest->pCallback[QUESTCALLBACK_NPCACTIVATE] = A3Q3NpcActivate;
    pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = A3Q3NpcDeactivate;
    pQuest->pCallback[QUESTCALLBACK_CHANGEDLEVEL] = A3Q3ChangedLevel;
    pQuest->pCallback[QUESTCALLBACK_ITEMPICKEDUP] = A3Q3ItemPickedUp;
    pQuest->pCallback[QUESTCALLBACK_PLAYERDROPPEDWITHQUESTITEM] = A3Q3CarrierLeaves;
    pQuest->pCallback[QUESTCALLBACK_NPCMESSAGE] = A3Q3NpcMessage;
    pQuest->pCallback[QUESTCALLBACK_PLAYERSTARTEDGAME] = A3Q3PlayerStarted;
    pQuest->pCallback[QUESTCALLBACK_PLAYERJOINEDGAME] = A3Q3PlayerJoined;
    pQuest->bState = 0;
    pQuest->pNpcTexts = sgcTexts;
    pQuest->bActive = 1;
    pQuest->eFilter = QUESTINDEX_A3_DAGGER;
    pQuest->pActiveFilter = A3Q3ActiveFilter;
    pQuest->bDoneState = 4;
    pQuest->pStatusFilter = A3Q3StatusFilter;
    pQuest->pSequence = A3Q3Sequence;
    pQuest->nNextQuest = QUESTID_A3_BOOK;
    // The callbacks use this block without testing for it, and the exported functions see no quest
    // at all until it exists.
    QuestsAllocData<SA3Q3DATA>(pQuest);
}
