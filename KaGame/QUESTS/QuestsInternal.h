#pragma once
// The quest framework that the quest scripts build on: a game's quest
// records and its head, the rows every game's quests are made from, the
// callback slots and their parameter, unit links, timers, states, status and
// the quest messages. Scripts include this header; the rest of the server
// reaches the quests through QuestsServices.h.
#include <array>
#include <atomic>
#include <cstdint>
#include <span>

#include "KaCommon/QuestRecord/QuestIds.h"
#include "KaCommon/QuestRecord/QuestRecord.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/UNIT/SUnit.h"

struct STEXTLIST;
struct SQUESTINFO;

// Quest ids 0 to 36 come from the init rows, 37 to 40 from the act
// introductions; 30 has no record.
constexpr int32_t NUM_QUEST_IDS = 41;
constexpr int32_t MAX_QUEST_STATUS = 41;
constexpr int32_t QUEST_FIRST_INTRO_ID = 37;
constexpr int32_t QUEST_INIT_ROWS = 36;
constexpr int32_t QUEST_INTRO_ROWS = 4;
constexpr int32_t QUEST_GUID_LIST_SIZE = 32;
constexpr int32_t QUEST_NUM_ACTS = 5;
// A walk along an act's quest chain stops after this many steps.
constexpr int32_t QUEST_SEQUENCE_MAX_STEPS = 40;

constexpr uint8_t QUESTSTATUS_NONE = 0;
constexpr uint8_t QUESTSTATUS_COMPLETED = 12;

// The callback slots of a quest; the values are the slot numbers.
enum QUESTCALLBACK : int32_t
{
    QUESTCALLBACK_NPCACTIVATE = 0,
    QUESTCALLBACK_UNUSED1 = 1,
    QUESTCALLBACK_NPCDEACTIVATE = 2,
    QUESTCALLBACK_CHANGEDLEVEL = 3,
    QUESTCALLBACK_ITEMPICKEDUP = 4,
    QUESTCALLBACK_ITEMDROPPED = 5,
    QUESTCALLBACK_UNUSED6 = 6,
    QUESTCALLBACK_UNUSED7 = 7,
    QUESTCALLBACK_MONSTERKILLED = 8,
    QUESTCALLBACK_PLAYERDROPPEDWITHQUESTITEM = 9,
    QUESTCALLBACK_PLAYERLEAVINGGAME = 10,
    QUESTCALLBACK_NPCMESSAGE = 11,
    QUESTCALLBACK_UNUSED12 = 12,
    QUESTCALLBACK_PLAYERSTARTEDGAME = 13,
    QUESTCALLBACK_PLAYERJOINEDGAME = 14,
    NUM_QUESTCALLBACKS = 15,
};

// The parameter of one callback, built by the raiser and valid during the call.
struct SQUESTPARAM
{
    SGAMEDATA* ptGame;
    QUESTCALLBACK eCallback;
    HUNIT hUnit;   // the NPC, item or monster the event is about; null for none
    HUNIT hPlayer; // the player concerned
    int32_t nArg0; // filled by no raiser
    int32_t nArg1;
    int32_t nArg2;
    // Slot 0: the text list the NPC is about to send (a pointer does not fit
    // the 32-bit arguments).
    STEXTLIST* ptTexts;
};

using PFNQUESTINIT = void (*)(SQUESTINFO* pQuest);
using PFNQUESTCALLBACK = void (*)(SQUESTINFO* pQuest, SQUESTPARAM* pqParam);
// 1: *pbStatus is the player's status of this quest; else the caller's default.
using PFNQUESTSTATUSFILTER = uint8_t (*)(SQUESTINFO* pQuest, HUNIT hPlayer, SQUESTRECORD* hGameRecord,
                                         SQUESTRECORD* hPlayerRecord, uint8_t* pbStatus);
// TRUE when the NPC has something for the player in this quest.
using PFNQUESTACTIVEFILTER = uint8_t (*)(SQUESTINFO* pQuest, int32_t nNpcClass, HUNIT hPlayer,
                                         SQUESTRECORD* hPlayerRecord, HUNIT hNpc);
// TRUE when the act's chain stops at this quest.
using PFNQUESTSEQUENCE = uint8_t (*)(SQUESTINFO* pQuest);
// 1 ends the timer; anything else runs it again after its interval.
using PFNQUESTTIMER = uint8_t (*)(SGAMEDATA* ptGame, SQUESTINFO* pQuest);

// Up to 32 unit ids, each at most once, in places 0 to wCount - 1.
struct SQUESTGUIDLIST
{
    uint32_t dwGuids[QUEST_GUID_LIST_SIZE];
    uint16_t wCount;
};

// One row of a quest's NPC texts: what each NPC class says.
constexpr int32_t QUEST_NPC_TEXTS_PER_ROW = 16;
struct SQUESTNPCTEXT
{
    int32_t nNpcClass;
    uint32_t dwTextId;
    int32_t nMode;
};
struct SQUESTNPCTEXTROW
{
    SQUESTNPCTEXT tEntries[QUEST_NPC_TEXTS_PER_ROW];
    int32_t nCount;
};

struct SQUESTINFO
{
    int32_t Id;
    SGAMEDATA* ptGame;
    uint8_t bAct;
    uint8_t bInGame;
    uint8_t bActive;
    uint8_t bStatus;
    uint8_t bState;
    uint8_t bDoneState;
    int32_t nNextQuest;
    uint8_t bNotice;
    void* pData; // the script's data block, from the game's pool
    SQUESTGUIDLIST tPlayers;
    std::array<PFNQUESTCALLBACK, NUM_QUESTCALLBACKS> pCallback;
    std::span<const SQUESTNPCTEXTROW> pNpcTexts;
    int32_t eFilter; // the quest-record index, and the status byte it fills
    PFNQUESTSTATUSFILTER pStatusFilter;
    PFNQUESTACTIVEFILTER pActiveFilter;
    PFNQUESTSEQUENCE pSequence;
    SQUESTINFO* pNext;
};

struct SQUESTUNITLINK
{
    SQUESTINFO* pQuest;
    SQUESTUNITLINK* pNext;
};

struct SQUESTTIMER
{
    PFNQUESTTIMER pCallback;
    SQUESTINFO* pQuest;
    uint32_t dwNextTick;
    uint32_t dwInterval;
    SQUESTTIMER* pNext;
};

// The last text an object spoke to a player: the one word a player may send
// back without an NPC.
struct SQUESTOBJECTTEXT
{
    uint32_t dwPlayerId;
    uint16_t wTextId;
    uint8_t bUsed;
};
constexpr int32_t QUEST_OBJECT_TEXT_SLOTS = 16;

struct SQUESTHEAD
{
    SQUESTINFO* pQuestList;
    // The block the records are made in, and how many it holds so far.
    SQUESTINFO* pQuestBlock;
    size_t nQuestBlockUsed;
    BOOL bExecuting;
    BOOL bPickedSet;
    SQUESTRECORD* hQuestRecord;
    SQUESTTIMER* pTimers;
    uint32_t dwClock;
    SSEED tSeed;
    uint8_t bNpcNotice;
    // Timers added while the list runs, linked in after the run.
    SQUESTTIMER* pAddedTimers;
    // The records by Id, for the look-ups of every event.
    std::array<SQUESTINFO*, NUM_QUEST_IDS> pById;
    // The depth of the chain walk under way.
    int32_t nSequenceDepth;
    std::array<SQUESTOBJECTTEXT, QUEST_OBJECT_TEXT_SLOTS> tObjectTexts;
    // What the timers asked of the game (QUEST_REQUEST_*), carried out by the
    // frame after the timer walk.
    uint32_t dwGameRequests;
};

// The rows every game's quests are made from.
struct SQUESTINITROW
{
    PFNQUESTINIT pQuestInit;
    uint8_t bAct;
    uint8_t bNoPick; // 1: the first player's record never takes it out
    int32_t Id;
    int32_t nRecord; // the quest-record index the first player's record is read at
};
struct SQUESTINTROROW
{
    PFNQUESTINIT pQuestInit;
    uint8_t bAct;
};
struct SQUESTINITTABLES
{
    std::span<const SQUESTINITROW> tRows;
    std::span<const SQUESTINTROROW> tIntro;
};
// The rows new games use; tests swap in rows of their own while no game is
// being made, and put the old ones back.
SQUESTINITTABLES& QUESTSInitTables();
// Whether the first player's record decides the set (cleared by a debug
// export); tests set it back.
std::atomic<bool>& QUESTSPickSetSwitch();

// The town characters of each act index (act index 3 has none).
std::span<const int32_t> QUESTSGetNpcList(int32_t nAct);

// ---------------------------------------------------------------------------
// Records (Quests.cpp)
// ---------------------------------------------------------------------------
SQUESTHEAD* QUESTSGetHead(SGAMEDATA* ptGame);
SQUESTINFO* QUESTSGetQuestInfo(SGAMEDATA* ptGame, int32_t nId);
SSEED* QUESTSGetSeed(SGAMEDATA* ptGame);
// The game record's flags; before the set is picked writes are refused
// with a log line.
void QUESTSGameRecordSetFlag(SGAMEDATA* ptGame, int32_t nRecord, int32_t nFlag);
BOOL QUESTSGameRecordGetFlag(SGAMEDATA* ptGame, int32_t nRecord, int32_t nFlag);
// The player's quest record of the game's difficulty, null when none.
SQUESTRECORD* QUESTSGetPlayerRecord(SGAMEDATA* ptGame, HUNIT hPlayer);
void QUESTSListAddGuid(SQUESTGUIDLIST* ptList, uint32_t dwGuid);
BOOL QUESTSListRemoveGuid(SQUESTGUIDLIST* ptList, uint32_t dwGuid);
BOOL QUESTSListHasGuid(const SQUESTGUIDLIST* ptList, uint32_t dwGuid);
void QUESTSListClear(SQUESTGUIDLIST* ptList);
BOOL QUESTSQuestHasPlayer(SQUESTINFO* pQuest, uint32_t dwGuid);
void QUESTSQuestRemovePlayer(SQUESTINFO* pQuest, SQUESTPARAM* pqParam);
// The picked-set rule with the first player's record.
void QUESTSApplyPickedSet(SGAMEDATA* ptGame, HUNIT hPlayer);

// ---------------------------------------------------------------------------
// Events (QuestsEvents.cpp)
// ---------------------------------------------------------------------------
// Adds the texts of the row for the NPC class to the list.
void QUESTSRegisterNpcTexts(SQUESTINFO* pQuest, STEXTLIST* ptTexts, int32_t nNpcClass, int32_t nRow);
// Makes an NPC speak again from a script.
void QUESTSNpcTalk(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hNpc);
// The step of the quest that follows this one in its act's chain: its
// answer, FALSE when there is none or the walk ran too long.
uint8_t QUESTSSequenceFollow(SQUESTINFO* pQuest);
// Calls the sequence step of the quest with the Id (which must exist).
uint8_t QUESTSSequenceStep(SGAMEDATA* ptGame, int32_t nId);
// The act index a player stands in, -1 without a room.
int32_t QUESTSGetPlayerAct(HUNIT hPlayer);

// ---------------------------------------------------------------------------
// Timers, state, status and messages (QuestsStatus.cpp)
// ---------------------------------------------------------------------------
void QUESTSAddTimer(SQUESTINFO* pQuest, PFNQUESTTIMER pfnCallback, int32_t nInterval);
// Filters of quests that never mark an NPC or show a status (both forms),
// and the status filter of the act introductions (status 0, no byte).
uint8_t QUESTSFalseFilter(SQUESTINFO* pQuest, int32_t nNpcClass, HUNIT hPlayer, SQUESTRECORD* hPlayerRecord,
                          HUNIT hNpc);
uint8_t QUESTSFalseFilter(SQUESTINFO* pQuest, HUNIT hPlayer, SQUESTRECORD* hGameRecord,
                          SQUESTRECORD* hPlayerRecord, uint8_t* pbStatus);
uint8_t QUESTSIntroStatusFilter(SQUESTINFO* pQuest, HUNIT hPlayer, SQUESTRECORD* hGameRecord,
                                SQUESTRECORD* hPlayerRecord, uint8_t* pbStatus);
void QUESTSSetState(SQUESTINFO* pQuest, uint8_t bState, const char* szFile, int nLine);
void QUESTSSetStatus(SQUESTINFO* pQuest, uint8_t bStatus, HUNIT hUnit, PFNUNITITERATE pfnIterate,
                     BOOL bIterate);
uint8_t QUESTSDefaultStatusFilter(SQUESTINFO* pQuest, SQUESTRECORD* hPlayerRecord);
void QUESTSSendQuestStatus(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nId);
void QUESTSSendQuestDone(HUNIT hPlayer, int32_t nId, int32_t nAct);
// 0x5D with a notice code and no status.
void QUESTSSendQuestNotice(HUNIT hPlayer, int32_t nId, uint8_t bNotice);
void QUESTSSendPlayerRecord(SGAMEDATA* ptGame, HUNIT hPlayer);
void QUESTSBroadcastNotice(SGAMEDATA* ptGame, uint8_t bCode);
void QUESTSSendObjectText(HUNIT hPlayer, HUNIT hObject, uint16_t wTextId);
// 0x5E: whether each init row's quest is in the game.
void QUESTSSendInGameList(SGAMEDATA* ptGame, HUNIT hPlayer);
// 0x8A: the NPC has something for the player.
void QUESTSSendNpcMark(HUNIT hPlayer, HUNIT hNpc);
// 0x50 of kind 4: the order of the stones (values 0 to 4), at most five.
void QUESTSSendStoneOrder(HUNIT hPlayer, const uint16_t* pwOrder, int32_t nCount);
// 0x89 to one player.
void QUESTSSendNotice(HUNIT hPlayer, uint8_t bCode);
// 0x27: the speaker (null: none) says the list's texts.
void QUESTSSendNpcTexts(SCLIENT* ptClient, HUNIT hSpeaker, const STEXTLIST* ptTexts);
// Takes the object text the player was last shown when it is the text id;
// FALSE when it is not.
BOOL QUESTSTakeObjectText(SGAMEDATA* ptGame, HUNIT hPlayer, uint16_t wTextId);

// ---------------------------------------------------------------------------
// Script services (QuestsTools.cpp)
// ---------------------------------------------------------------------------

struct SOBJECTPARAM;
struct SUNITPOINT;

// An item of the code for the player, in his inventory; with bDropIfFull on
// the ground beside him when it is full (null otherwise, nothing left).
HUNIT QUESTSCreateItemForPlayer(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwCode, int32_t nLevel,
                                int32_t nQuality, BOOL bDropIfFull);
// The first free square (side 2 * nSize + 1, none of dwMask's bits) on rings
// around the point; *phRoomOut is null and the point unchanged when none.
void QUESTSFindFreeSpot(HROOM hRoom, SUNITPOINT* ptPoint, int32_t nSize, uint32_t dwMask, HROOM* phRoomOut);
// A monster near the point, trying further along the diagonal when the spot
// is taken; bFlag marks it as a quest monster.
HUNIT QUESTSSpawnMonsterNear(SGAMEDATA* ptGame, int32_t nX, int32_t nY, HROOM hRoom, BOOL bFlag,
                             int32_t nClass);
// The monster of (kind, index) at the point, in the room near the unit that
// holds it; null when none does.
struct SQUESTSPAWNAT
{
    int32_t nX;
    int32_t nY;
    int32_t nKind;
    int32_t nIndex;
};
HUNIT QUESTSSpawnMonsterAt(SGAMEDATA* ptGame, HUNIT hUnit, const SQUESTSPAWNAT& tAt);
// Opens a closed chest-like object once: FALSE when it is not closed.
BOOL QUESTSOpenObject(SOBJECTPARAM* ptParam);
// Takes the object's player through every warp tile in the object's room
// (nothing for a missing room or a unit that is not a player).
void QUESTSWarpThroughRoomTile(SOBJECTPARAM* ptParam);
// Credits each player of the list who has neither taken nor been given the
// quest at the record index, and queues the event code on him (0: none).
void QUESTSCreditPlayers(SGAMEDATA* ptGame, const SQUESTGUIDLIST* ptList, int32_t nRecord,
                         uint16_t wEventCode);
// Leave handlers: drop the player from tPlayers when he is done with the
// quest (both names), or always.
void QUESTSQuestRemoveDonePlayer(SQUESTINFO* pQuest, SQUESTPARAM* pqParam);
void QUESTSLeaveRemoveDonePlayer(SQUESTINFO* pQuest, SQUESTPARAM* pqParam);
void QUESTSLeaveRemovePlayer(SQUESTINFO* pQuest, SQUESTPARAM* pqParam);
// Leave handler of quests whose data block starts with an id list: drops the
// player from tPlayers and from that list.
void QUESTSLeaveRemovePlayerFromLists(SQUESTINFO* pQuest, SQUESTPARAM* pqParam);
