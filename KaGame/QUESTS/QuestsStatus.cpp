// Quest timers and their clock, the state and status setters, the default
// rule that turns a quest's state and a player's flags into the status the
// player sees, and the quest messages built here.
#include <cstring>

#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/Text/Text.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/HandlerChart.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/GAME/SCmdLengths.h"
#include "KaGame/GAME/SCmdWire.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/QUESTS/QuestsInternal.h"
#include "KaGame/QUESTS/QuestsScriptsInternal.h"

namespace
{

// The tomb value goes out while the player has flag 0 or 13 of the passage record.
constexpr int32_t sgcTombAct = 1;
// The first word of a quest special packet tells the receiver how to read the rest: 1 marks the
// counts and tomb number built in QUESTSSendAllStatus, 4 the stone order of QUESTSSendStoneOrder.
constexpr uint16_t sgcSpecialKindStatus = 1;
constexpr uint8_t sgcNoticeUpdate = 2;
constexpr uint32_t sgcSpeakerObject = UNIT_OBJECT;
// One past the last unit type, so it cannot be mistaken for a real speaker. It goes out together
// with an id of all ones.
constexpr uint32_t sgcNoSpeaker = NUM_UNITTYPE;
constexpr uint8_t sgcNpcMarkOn = 1;
constexpr int32_t sgcNpcListPlaces = 12;

// The value sent beside a quest's status: quest 1's monsters left, quest 32's
// remaining captives.
uint16_t sStatusValue(SGAMEDATA* ptGame, int32_t eFilter)
{
    // Quest ids and status indexes are two numberings. The argument is a status index, but the
    // captives quest has to be looked up by its id, hence the two different constants in the
    // second branch. A quest the game does not have gives 0, and so does any other index.
    if (eFilter == QUESTID_A1_CLEARING)
    {
        SQUESTINFO* pQuest = QUESTSGetQuestInfo(ptGame, QUESTID_A1_CLEARING);
        return pQuest != nullptr ? static_cast<uint16_t>(A1Q1GetMonstersLeft(pQuest)) : 0;
    }
    if (eFilter == QUESTINDEX_A5_CAPTIVES)
    {
        SQUESTINFO* pQuest = QUESTSGetQuestInfo(ptGame, QUESTID_A5_CAPTIVES);
        return pQuest != nullptr ? static_cast<uint16_t>(A5Q2CountRemaining(pQuest)) : 0;
    }
    return 0;
}

// The player's status of one quest: its filter's, else the default.
bool sPlayerStatus(SQUESTINFO* pQuest, HUNIT hPlayer, SQUESTRECORD* hGameRecord, SQUESTRECORD* hRecord,
                   const char* szFilterText, uint8_t* pbStatus)
{
    // A quest without its own filter always gets a status from the default rule. A quest with one
    // must answer exactly 1 for its value to count. On any other answer the caller's byte stays as
    // it was, so callers start it at 0. The local byte keeps a value written by a refusing filter
    // from leaking out.
    if (pQuest->pStatusFilter == nullptr)
    {
        *pbStatus = QUESTSDefaultStatusFilter(pQuest, hRecord);
        return true;
    }
    ChartCheckHandler(pQuest->pStatusFilter, szFilterText);
    uint8_t bStatus = 0;
    if (pQuest->pStatusFilter(pQuest, hPlayer, hGameRecord, hRecord, &bStatus) != 1)
    {
        return false;
    }
    *pbStatus = bStatus;
    return true;
}

// Packet layout: the command in byte 0, the id in byte 1, the notice in byte 2, the status in byte
// 3 and the value as a word from byte 4.
void sSendQuestNotice(SCLIENT* ptClient, int32_t nId, uint8_t bNotice, uint8_t bStatus, uint16_t wValue)
{
    uint8_t bPacket[SCMD_LENGTH<SCMD_QUESTNOTICE>] = {SCMD_QUESTNOTICE};
    SCmdPutByte(bPacket, 1, static_cast<uint32_t>(nId));
    SCmdPutByte(bPacket, 2, bNotice);
    SCmdPutByte(bPacket, 3, bStatus);
    SCmdPutWord(bPacket, 4, wValue);
    SCmdSendQuestNotice(ptClient, bPacket);
}

// Gives null for a null player, so the senders below need a single test to cover both no player
// and no client.
SCLIENT* sClientOf(HUNIT hPlayer)
{
    return hPlayer != nullptr ? UnitGetClient(hPlayer, __FILE__, __LINE__) : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Timers
// ---------------------------------------------------------------------------

void QUESTSAddTimer(SQUESTINFO* pQuest, PFNQUESTTIMER pfnCallback, int32_t nInterval)
{
    // The timer first fires on the run after its interval has fully passed, because
    // QUESTSRunTimers wants the due tick to lie below the clock. With the clock at 10 and an
    // interval of 5 the due tick is 15, and the callback runs when the clock reaches 16. An
    // interval of 0 fires on the next run. Without a quest head the request is dropped silently.
    SGAMEDATA* ptGame = pQuest->ptGame;
    SQUESTHEAD* ptHead = QUESTSGetHead(ptGame);
    if (ptHead == nullptr)
    {
        return;
    }
    auto* ptTimer = static_cast<SQUESTTIMER*>(SrvAllocGameMemory(ptGame, sizeof(SQUESTTIMER), __LINE__));
    PALU_ASSERT(ptTimer != nullptr);
    ptTimer->pCallback = pfnCallback;
    ptTimer->pQuest = pQuest;
    ptTimer->dwInterval = static_cast<uint32_t>(nInterval);
    ptTimer->dwNextTick = ptHead->dwClock + ptTimer->dwInterval;
    // A timer added while the list runs waits beside it until the run ends.
    SQUESTTIMER** pptList = ptHead->bExecuting != 0 ? &ptHead->pAddedTimers : &ptHead->pTimers;
    // Both lists grow at the head, so this works the same for an empty list and for either target.
    ptTimer->pNext = *pptList;
    *pptList = ptTimer;
}

// Advances the quest clock by one and calls the timers that are due. A callback that answers 1
// ends its timer, which is unlinked and freed here. Any other answer arms it again, so a callback
// must not free its own timer.
void QUESTSRunTimers(SGAMEDATA* ptGame)
{
    SQUESTHEAD* ptHead = QUESTSGetHead(ptGame);
    if (ptHead == nullptr)
    {
        return;
    }
    const uint32_t dwClock = ++ptHead->dwClock;
    // While this is set, QUESTSAddTimer leaves the main list alone. The walk below holds a pointer
    // to a link of that list, and a timer added by a callback also cannot run before the next
    // call.
    ptHead->bExecuting = 1;
    for (SQUESTTIMER** pptLink = &ptHead->pTimers; *pptLink != nullptr;)
    {
        SQUESTTIMER* ptTimer = *pptLink;
        // The comparison includes equality, so a timer due at tick 15 still waits when the clock
        // is 15.
        if (ptTimer->dwNextTick >= dwClock)
        {
            pptLink = &ptTimer->pNext;
            continue;
        }
        ChartCheckHandler(ptTimer->pCallback, "pTimer->pCallback");
        if (ptTimer->pCallback(ptGame, ptTimer->pQuest) == 1)
        {
            *pptLink = ptTimer->pNext;
            SrvFreeGameMemory(ptGame, ptTimer, __LINE__);
            continue;
        }
        // Counting restarts from the current clock, not from the old due tick. An interval of 5
        // that fired at 16 is due at 21 and fires at 22, so the real period is the interval plus
        // one run.
        ptTimer->dwNextTick = dwClock + ptTimer->dwInterval;
        pptLink = &ptTimer->pNext;
    }
    ptHead->bExecuting = 0;
    // The timers added during the run go to the head of the list, newest first.
    while (SQUESTTIMER* ptTimer = ptHead->pAddedTimers)
    {
        // The next pointer is read before the timer is relinked, as both lists use the same field.
        // If A and then B were added, they wait as B, A. Moving them one by one to the head leaves
        // A, B in front of the older timers.
        ptHead->pAddedTimers = ptTimer->pNext;
        ptTimer->pNext = ptHead->pTimers;
        ptHead->pTimers = ptTimer;
    }
}

// Requests are bits gathered in one word until QUESTSTakeGameRequests collects them. Asking twice
// for the same bit before then counts once.
void QUESTSRequestGameAction(SGAMEDATA* ptGame, uint32_t dwRequest)
{
    if (SQUESTHEAD* ptHead = QUESTSGetHead(ptGame))
    {
        ptHead->dwGameRequests |= dwRequest;
    }
}

uint32_t QUESTSTakeGameRequests(SGAMEDATA* ptGame)
{
    SQUESTHEAD* ptHead = QUESTSGetHead(ptGame);
    if (ptHead == nullptr)
    {
        return 0;
    }
    // Reading and clearing go together, so a request is handed out a single time.
    const uint32_t dwRequests = ptHead->dwGameRequests;
    ptHead->dwGameRequests = 0;
    return dwRequests;
}

// ---------------------------------------------------------------------------
// State and status
// ---------------------------------------------------------------------------

void QUESTSSetState(SQUESTINFO* pQuest, uint8_t bState, const char*, int)
{
    // Changes the state alone. The status is a separate field and nothing is sent to players, so
    // callers do those steps themselves. The last two arguments are ignored.
    pQuest->bState = bState;
}

void QUESTSSetStatus(SQUESTINFO* pQuest, uint8_t bStatus, HUNIT hUnit, PFNUNITITERATE pfnIterate,
                     BOOL bIterate)
{
    // The status is stored before the players are walked, so an iterator that reads the quest sees
    // the new value. The walk happens just for a flag of exactly 1, and then the function must not
    // be null. hUnit is handed to it as its data and does not limit which players are visited.
    pQuest->bStatus = bStatus;
    if (bIterate != 1)
    {
        return;
    }
    PALU_ASSERT_TEXT(pfnIterate != nullptr, "pfnIterate != NULL");
    SUnitIterateUnits(pQuest->ptGame, SUNIT_LIST_PLAYERS, hUnit, pfnIterate);
}

// Before the done state a player normally sees the quest's own status, and from the done state on
// he sees it just if he was credited, others being shown the quest as completed. For example, with
// a done state of 4, an uncredited player sees bStatus at state 3 and completed at state 4. A null
// record counts as having neither flag. The stones and chest quests have exceptions on the way.
uint8_t QUESTSDefaultStatusFilter(SQUESTINFO* pQuest, SQUESTRECORD* hPlayerRecord)
{
    const bool bCredited = hPlayerRecord != nullptr &&
                           QuestRecordGetFlag(hPlayerRecord, pQuest->eFilter, QUESTFLAG_CREDITED) != 0;
    const bool bSawDone = hPlayerRecord != nullptr &&
                          QuestRecordGetFlag(hPlayerRecord, pQuest->eFilter, QUESTFLAG_SAW_COMPLETED) != 0;
    if (pQuest->bState < pQuest->bDoneState)
    {
        // A player who has already seen the quest completed is not taken back to an open status,
        // even when this game's quest is still under way.
        if (bSawDone)
        {
            return QUESTSTATUS_COMPLETED;
        }
        // At status 6 the stones quest already splits the players, although its state is below the
        // done state: the credited keep seeing 6 and the others see it completed.
        if (pQuest->Id == QUESTID_A1_STONES && pQuest->bStatus == 6)
        {
            return bCredited ? pQuest->bStatus : QUESTSTATUS_COMPLETED;
        }
        return pQuest->bStatus;
    }
    if (bCredited)
    {
        PALU_ASSERT_TEXT(pQuest->eFilter < MAX_QUEST_STATUS, "pQuest->eFilter < MAX_QUEST_STATUS");
        return pQuest->bStatus;
    }
    // Reached by uncredited players alone. One who has seen the stones quest completed follows its
    // current status here, except at state 6.
    if (pQuest->Id == QUESTID_A1_STONES && bSawDone)
    {
        return pQuest->bState == 6 ? QUESTSTATUS_COMPLETED : pQuest->bStatus;
    }
    // Status 4 of the chest quest is shown even to a player without credit. Every other status
    // becomes completed.
    if (pQuest->Id == QUESTID_A2_CHEST)
    {
        return pQuest->bStatus == 4 ? 4 : QUESTSTATUS_COMPLETED;
    }
    return QUESTSTATUS_COMPLETED;
}

// ---------------------------------------------------------------------------
// Messages
// ---------------------------------------------------------------------------

void QUESTSSendPlayerRecord(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    SCLIENT* ptClient = sClientOf(hPlayer);
    if (ptClient == nullptr)
    {
        return;
    }
    SCmdSendQuestData(ptClient, 6, 0, 0, QUESTSGetPlayerRecord(ptGame, hPlayer));
}

// Sends a player the whole quest picture in a fixed order: his record, then the special values if
// there are any, then the status array. The special packet depends on the array, so the array is
// filled first although it is sent last.
void QUESTSSendAllStatus(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    SCLIENT* ptClient = sClientOf(hPlayer);
    if (ptClient == nullptr)
    {
        return;
    }
    QUESTSSendPlayerRecord(ptGame, hPlayer);
    uint8_t bStatus[SCMD_LENGTH<SCMD_QUESTSTATUS52>] = {SCMD_QUESTSTATUS52};
    // Byte 0 holds the command, so a quest's status lies at its status index plus one in the
    // packet.
    uint8_t* pbStatusBytes = bStatus + 1;
    SQUESTRECORD* hRecord = QUESTSGetPlayerRecord(ptGame, hPlayer);
    SQUESTHEAD* ptHead = QUESTSGetHead(ptGame);
    if (ptHead != nullptr)
    {
        for (SQUESTINFO* pQuest = ptHead->pQuestList; pQuest != nullptr; pQuest = pQuest->pNext)
        {
            PALU_ASSERT_TEXT(pQuest->Id < MAX_QUEST_STATUS, "pQuest->Id < MAX_QUEST_STATUS");
            // The introductions fill no byte of the array.
            if (pQuest->bStatus == 0 || pQuest->eFilter < 0 || pQuest->eFilter >= MAX_QUEST_STATUS)
            {
                continue;
            }
            // If the filter gives no status, the byte in the packet stays 0, the same as for a
            // quest that was skipped.
            uint8_t bPlayerStatus = 0;
            if (sPlayerStatus(pQuest, hPlayer, ptHead->hQuestRecord, hRecord, "pQuest->pStatusFilter",
                              &bPlayerStatus))
            {
                pbStatusBytes[pQuest->eFilter] = bPlayerStatus;
            }
        }
    }
    // The words at 3, 5 and 7 hold the clearing count, the tomb and the captives count. Words that
    // do not apply go out as 0, and the packet is sent if at least one applies, even when its
    // value is 0.
    uint8_t bSpecial[SCMD_LENGTH<SCMD_QUESTSPECIAL>] = {SCMD_QUESTSPECIAL};
    SCmdPutWord(bSpecial, 1, sgcSpecialKindStatus);
    bool bSpecialDue = false;
    if (pbStatusBytes[QUESTID_A1_CLEARING] != 0 && QUESTSGetQuestInfo(ptGame, QUESTID_A1_CLEARING) != nullptr)
    {
        SCmdPutWord(bSpecial, 3, sStatusValue(ptGame, QUESTID_A1_CLEARING));
        bSpecialDue = true;
    }
    if (pbStatusBytes[QUESTINDEX_A5_CAPTIVES] != 0 &&
        QUESTSGetQuestInfo(ptGame, QUESTID_A5_CAPTIVES) != nullptr)
    {
        SCmdPutWord(bSpecial, 7, sStatusValue(ptGame, QUESTINDEX_A5_CAPTIVES));
        bSpecialDue = true;
    }
    // The act entry can be null, and the chosen tomb can be read only from an act that exists.
    SACT* ptTombAct = ptGame->ptAct[sgcTombAct];
    if (hRecord != nullptr && ptTombAct != nullptr &&
        (QuestRecordGetFlag(hRecord, QUESTINDEX_A2_PASSAGE, QUESTFLAG_COMPLETED) != 0 ||
         QuestRecordGetFlag(hRecord, QUESTINDEX_A2_PASSAGE, QUESTFLAG_CREDITED) != 0))
    {
        // The tomb goes out counted from the first tomb level: that level gives 0, and a level
        // numbered two higher gives 2.
        SCmdPutWord(bSpecial, 5,
                    static_cast<uint32_t>(static_cast<int32_t>(DungeonGetChosenTombLevel(ptTombAct)) -
                                          DRLG_FIRST_TOMB_LEVEL));
        bSpecialDue = true;
    }
    if (bSpecialDue)
    {
        SCmdSendQuestSpecial(ptClient, bSpecial);
    }
    SCmdSendQuestStatus52(ptClient, bStatus);
}

// Unlike the plain notices below, this one works out the player's status. It sends nothing unless
// the quest exists and the player stands in a room of the quest's act, so a player in another act
// gets no notice.
void QUESTSSendQuestStatus(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nId)
{
    SQUESTINFO* pQuest = nId >= 0 ? QUESTSGetQuestInfo(ptGame, nId) : nullptr;
    SCLIENT* ptClient = sClientOf(hPlayer);
    const HROOM hRoom = hPlayer != nullptr ? UnitGetRoom(hPlayer) : nullptr;
    if (pQuest == nullptr || ptClient == nullptr || hRoom == nullptr ||
        DrlgGetActNum(DungeonGetRoomLevelId(hRoom)) != pQuest->bAct)
    {
        return;
    }
    SQUESTHEAD* ptHead = QUESTSGetHead(ptGame);
    uint8_t bStatus = 0;
    // The result is not checked: when the quest's filter declines, the notice still goes out with
    // status 0.
    sPlayerStatus(pQuest, hPlayer, ptHead->hQuestRecord, QUESTSGetPlayerRecord(ptGame, hPlayer),
                  "pQuestInfo->pStatusFilter", &bStatus);
    sSendQuestNotice(ptClient, nId, pQuest->bNotice, bStatus, sStatusValue(ptGame, pQuest->eFilter));
}

// Needs no quest lookup and no act test. The status and value are 0, and the notice code alone
// carries the meaning.
void QUESTSSendQuestUpdate(HUNIT hPlayer, int32_t nId)
{
    if (SCLIENT* ptClient = sClientOf(hPlayer))
    {
        sSendQuestNotice(ptClient, nId, sgcNoticeUpdate, 0, 0);
    }
}

void QUESTSSendQuestNotice(HUNIT hPlayer, int32_t nId, uint8_t bNotice)
{
    if (SCLIENT* ptClient = sClientOf(hPlayer))
    {
        sSendQuestNotice(ptClient, nId, bNotice, 0, 0);
    }
}

void QUESTSSendQuestDone(HUNIT hPlayer, int32_t nId, int32_t nAct)
{
    SCLIENT* ptClient = sClientOf(hPlayer);
    const HROOM hRoom = hPlayer != nullptr ? UnitGetRoom(hPlayer) : nullptr;
    // Players in an earlier act than nAct are passed over. With nAct at 2, one in act 1 gets
    // nothing while those in acts 2 and 3 do. A player with no room is not held back.
    if (ptClient == nullptr || (hRoom != nullptr && DrlgGetActNum(DungeonGetRoomLevelId(hRoom)) < nAct))
    {
        return;
    }
    sSendQuestNotice(ptClient, nId, 0, QUESTSTATUS_COMPLETED, 0);
}

void QUESTSSendGameRecord(SGAMEDATA* ptGame, SCLIENT* ptClient)
{
    // Before the first player enters, the record goes out as it stands
    // (empty): an NPC talk may come first.
    SQUESTHEAD* ptHead = QUESTSGetHead(ptGame);
    if (ptHead == nullptr || ptClient == nullptr)
    {
        return;
    }
    uint8_t bPacket[SCMD_LENGTH<SCMD_GAMEQUESTSTATE>] = {SCMD_GAMEQUESTSTATE};
    // Writes the game's shared record, not a player's own, straight after the command byte.
    QuestRecordSave(ptHead->hQuestRecord, bPacket + 1, QUEST_RECORD_SIZE, 0);
    SCmdSendGameQuestState(ptClient, bPacket);
}

void QUESTSSendNotice(HUNIT hPlayer, uint8_t bCode)
{
    if (SCLIENT* ptClient = sClientOf(hPlayer))
    {
        const uint8_t bPacket[SCMD_LENGTH<SCMD_QUESTBYTE89>] = {SCMD_QUESTBYTE89, bCode};
        SCmdSendQuestByte89(ptClient, bPacket);
    }
}

void QUESTSBroadcastNotice(SGAMEDATA* ptGame, uint8_t bCode)
{
    SQUESTHEAD* ptHead = QUESTSGetHead(ptGame);
    if (ptHead == nullptr)
    {
        return;
    }
    // The code is kept in the quest head as well as sent, so it can still be read there after this
    // call.
    ptHead->bNpcNotice = bCode;
    // The iterator gets a pointer to this function's own parameter, so it must not be kept beyond
    // the walk. Each player's record is sent ahead of the notice, so the client has current flags
    // when the notice arrives.
    SUnitIterateUnits(ptGame, SUNIT_LIST_PLAYERS, &bCode,
                      [](SGAMEDATA* ptUnitGame, HUNIT hPlayer, void* pData)
                      {
                          QUESTSSendPlayerRecord(ptUnitGame, hPlayer);
                          QUESTSSendNotice(hPlayer, *static_cast<const uint8_t*>(pData));
                          return 0;
                      });
}

// The speaker's type is in byte 1 and its id in bytes 2 to 5, followed by the whole message list
// from byte 6. The list is zeroed before it is filled, so entries that are not used carry no stray
// memory to the client.
void QUESTSSendNpcTexts(SCLIENT* ptClient, HUNIT hSpeaker, const STEXTLIST* ptTexts)
{
    if (ptClient == nullptr)
    {
        return;
    }
    uint8_t bPacket[SCMD_LENGTH<SCMD_NPCTEXTLIST>] = {SCMD_NPCTEXTLIST};
    SCmdPutByte(bPacket, 1,
                hSpeaker != nullptr ? static_cast<uint32_t>(UnitGetType(hSpeaker)) : sgcNoSpeaker);
    SCmdPutDword(bPacket, 2, hSpeaker != nullptr ? UnitGetId(hSpeaker) : 0xFFFFFFFF);
    STEXTMSGLIST tMessages{};
    TextFillMessageList(ptTexts, &tMessages);
    // The list is copied as raw memory, so a change to the struct's size has to stop the build
    // here instead of overrunning the packet.
    static_assert(6 + sizeof(STEXTMSGLIST) == SCMD_LENGTH<SCMD_NPCTEXTLIST>);
    std::memcpy(bPacket + 6, &tMessages, sizeof(tMessages));
    SCmdSendNpcTextList(ptClient, bPacket);
}

void QUESTSSendObjectText(HUNIT hPlayer, HUNIT hObject, uint16_t wTextId)
{
    SCLIENT* ptClient = sClientOf(hPlayer);
    if (ptClient == nullptr)
    {
        return;
    }
    uint8_t bPacket[SCMD_LENGTH<SCMD_NPCTEXTLIST>] = {SCMD_NPCTEXTLIST};
    SCmdPutByte(bPacket, 1, hObject != nullptr ? sgcSpeakerObject : sgcNoSpeaker);
    SCmdPutDword(bPacket, 2, hObject != nullptr ? UnitGetId(hObject) : 0xFFFFFFFF);
    // These offsets reach into the area that QUESTSSendNpcTexts fills with a whole STEXTMSGLIST. A
    // change to that struct's layout must be carried over here by hand.
    SCmdPutByte(bPacket, 6, 1);
    SCmdPutWord(bPacket, 10, wTextId);
    SCmdSendNpcTextList(ptClient, bPacket);
    // The player may answer this text once, with no NPC named.
    SQUESTHEAD* ptHead = QUESTSGetHead(ClientGetGame(ptClient));
    if (ptHead == nullptr)
    {
        return;
    }
    const uint32_t dwPlayerId = UnitGetId(hPlayer);
    SQUESTOBJECTTEXT* ptFree = nullptr;
    // A free place does not end the search, because the player's own entry may come later. If
    // place 0 is free and place 1 is his, place 1 is reused. Otherwise he could hold two entries,
    // and QUESTSTakeObjectText looks no further than the first.
    for (SQUESTOBJECTTEXT& tEntry : ptHead->tObjectTexts)
    {
        if (tEntry.bUsed != 0 && tEntry.dwPlayerId == dwPlayerId)
        {
            ptFree = &tEntry;
            break;
        }
        if (tEntry.bUsed == 0 && ptFree == nullptr)
        {
            ptFree = &tEntry;
        }
    }
    if (ptFree == nullptr)
    {
        // Every place is taken: the oldest answer is given up.
        ptFree = &ptHead->tObjectTexts[0];
    }
    *ptFree = {dwPlayerId, wTextId, 1};
}

// Answers 1 if the text is the one last sent to this player, and clears the entry so that a second
// try fails. A different text answers 0 and leaves the entry for a later correct answer.
// TEXT_NOT_FOUND clears the entry whatever text it holds, which withdraws the offer.
BOOL QUESTSTakeObjectText(SGAMEDATA* ptGame, HUNIT hPlayer, uint16_t wTextId)
{
    SQUESTHEAD* ptHead = QUESTSGetHead(ptGame);
    if (ptHead == nullptr || hPlayer == nullptr)
    {
        return 0;
    }
    const uint32_t dwPlayerId = UnitGetId(hPlayer);
    for (SQUESTOBJECTTEXT& tEntry : ptHead->tObjectTexts)
    {
        if (tEntry.bUsed != 0 && tEntry.dwPlayerId == dwPlayerId)
        {
            const bool bMatch = tEntry.wTextId == wTextId;
            if (bMatch || wTextId == TEXT_NOT_FOUND)
            {
                tEntry = {};
            }
            return bMatch ? 1 : 0;
        }
    }
    return 0;
}

void QUESTSSendInGameList(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    SCLIENT* ptClient = sClientOf(hPlayer);
    if (ptClient == nullptr)
    {
        return;
    }
    uint8_t bPacket[SCMD_LENGTH<SCMD_QUESTLOG>] = {SCMD_QUESTLOG};
    int nOffset = 1;
    // The order of the init table decides which byte belongs to which quest, so reordering its
    // rows changes the packet. Every row must have a quest in the game.
    for (const SQUESTINITROW& tRow : QUESTSInitTables().tRows)
    {
        const SQUESTINFO* pQuest = QUESTSGetQuestInfo(ptGame, tRow.Id);
        PALU_ASSERT_TEXT(pQuest != nullptr, "pQuestInfo != NULL");
        // Stops one byte short of the end, so the last byte stays 0. Rows beyond that are still
        // checked but not sent.
        if (nOffset < SCMD_LENGTH<SCMD_QUESTLOG> - 1)
        {
            SCmdPutByte(bPacket, nOffset++, pQuest->bInGame);
        }
    }
    SCmdSendQuestLog(ptClient, bPacket);
}

void QUESTSSendNpcMark(HUNIT hPlayer, HUNIT hNpc)
{
    if (SCLIENT* ptClient = sClientOf(hPlayer))
    {
        uint8_t bPacket[SCMD_LENGTH<SCMD_NPCSTATE8A>] = {SCMD_NPCSTATE8A};
        SCmdPutByte(bPacket, 1, sgcNpcMarkOn);
        SCmdPutDword(bPacket, 2, UnitGetId(hNpc));
        SCmdSendNpcState8A(ptClient, bPacket);
    }
}

void QUESTSSendNpcQuestList(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nAct)
{
    SCLIENT* ptClient = sClientOf(hPlayer);
    const SPLAYERINFO* ptInfo = ptClient != nullptr ? UnitGetPlayerInfo(hPlayer) : nullptr;
    // The difficulty is tested before it serves as an index into the player's introductions.
    if (ptInfo == nullptr || ptGame->bDifficulty >= NUM_PLAYER_DIFFICULTIES)
    {
        return;
    }
    SPLAYERINTRO* ptIntro = ptInfo->ptIntro[ptGame->bDifficulty];
    uint8_t bPacket[SCMD_LENGTH<SCMD_NPCQUESTLIST>] = {SCMD_NPCQUESTLIST};
    SCmdPutByte(bPacket, 1, static_cast<uint32_t>(nAct));
    int32_t nPlaced = 0;
    for (const int32_t nClass : QUESTSGetNpcList(nAct))
    {
        // A player without introductions for this difficulty matches no NPC, so nothing is sent.
        // NPCs beyond the twelfth match are left out.
        if (nPlaced < sgcNpcListPlaces && ptIntro != nullptr &&
            PlayerIntroTestQuestFlag(ptIntro, nClass) != 0)
        {
            SCmdPutWord(bPacket, 2 + 2 * nPlaced++, static_cast<uint32_t>(nClass));
        }
    }
    if (nPlaced == 0)
    {
        return;
    }
    // The places not used are filled with 0xFFFF, since 0 could be read as a class. With two NPCs,
    // the words at 2 and 4 hold classes and those from 6 to 24 hold the filler.
    for (int32_t i = nPlaced; i < sgcNpcListPlaces; ++i)
    {
        SCmdPutWord(bPacket, 2 + 2 * i, 0xFFFF);
    }
    SCmdSendNpcQuestList(ptClient, bPacket);
}

void QUESTSSendStoneOrder(HUNIT hPlayer, const uint16_t* pwOrder, int32_t nCount)
{
    SCLIENT* ptClient = sClientOf(hPlayer);
    if (ptClient == nullptr || pwOrder == nullptr)
    {
        return;
    }
    constexpr uint16_t sgcSpecialKindStones = 4;
    constexpr int32_t sgcMaxStones = 5;
    uint8_t bSpecial[SCMD_LENGTH<SCMD_QUESTSPECIAL>] = {SCMD_QUESTSPECIAL};
    SCmdPutWord(bSpecial, 1, sgcSpecialKindStones);
    // The stones take the words at 3, 5, 7, 9 and 11. A count of 7 sends the first five, and a
    // count of 3 leaves the last two words 0. The array must hold at least as many entries as are
    // read.
    for (int32_t i = 0; i < nCount && i < sgcMaxStones; ++i)
    {
        SCmdPutWord(bSpecial, 3 + 2 * i, pwOrder[i]);
    }
    SCmdSendQuestSpecial(ptClient, bSpecial);
}
