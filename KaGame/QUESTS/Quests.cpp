// A game's quest records: the rows every game's quests are made from, the
// head with the game quest record, the quest seed and the timers, the rule by
// which the first player's record decides the game's set, and the player
// lists that quests keep. Also the empty services that stand in table rows
// where no quest acts.
#include <new>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/HandlerChart.h"
#include "KaGame/GAME/SrvHost.h"
#include "KaGame/QUESTS/QuestsScriptsInternal.h"
#include "KaGame/QUESTS/QuestsInternal.h"

namespace
{

// The 36 quests of the acts, in the order their records are made.
constexpr std::array<SQUESTINITROW, QUEST_INIT_ROWS> sgQuestInit = {{
    /* 0 */ {Quest0Init, 0, 1, QUESTID_A1_WELCOME, QUESTINDEX_A1_WELCOME},
    /* 1 */ {A1Q1Init, 0, 0, QUESTID_A1_CLEARING, QUESTINDEX_A1_CLEARING},
    /* 2 */ {A1Q2Init, 0, 0, QUESTID_A1_BOSS, QUESTINDEX_A1_BOSS},
    /* 3 */ {A1Q3Init, 0, 0, QUESTID_A1_RETURNED_ITEM, QUESTINDEX_A1_RETURNED_ITEM},
    /* 4 */ {A1Q4Init, 0, 0, QUESTID_A1_STONES, QUESTINDEX_A1_STONES},
    /* 5 */ {A1Q5Init, 0, 0, QUESTID_A1_GUARD, QUESTINDEX_A1_GUARD},
    /* 6 */ {A1Q6Init, 0, 0, QUESTID_A1_LAST, QUESTINDEX_A1_LAST},
    /* 7 */ {A2Q0Init, 1, 1, QUESTID_A2_GUIDE, QUESTINDEX_A2_GUIDE},
    /* 8 */ {A2Q1Init, 1, 0, QUESTID_A2_BOOK, QUESTINDEX_A2_BOOK},
    /* 9 */ {A2Q2Init, 1, 1, QUESTID_A2_ITEMS, QUESTINDEX_A2_ITEMS},
    /* 10 */ {A2Q3Init, 1, 0, QUESTID_A2_CHEST, QUESTINDEX_A2_CHEST},
    /* 11 */ {A2Q4Init, 1, 0, QUESTID_A2_PASSAGE, QUESTINDEX_A2_PASSAGE},
    /* 12 */ {A2Q5Init, 1, 0, QUESTID_A2_TOMB, QUESTINDEX_A2_TOMB},
    /* 13 */ {A2Q6Init, 1, 0, QUESTID_A2_LAST, QUESTINDEX_A2_LAST},
    /* 14 */ {A2Q7Init, 1, 1, QUESTID_A2_HINTS, QUESTINDEX_A2_HINTS},
    /* 15 */ {A2Q8Init, 1, 1, QUESTID_A2_LATE_HINT, QUESTINDEX_A2_LATE_HINT},
    /* 16 */ {A3Q0Init, 2, 1, QUESTID_A3_GUIDE, QUESTINDEX_A3_GUIDE},
    /* 17 */ {A3Q1Init, 2, 0, QUESTID_A3_BOOK, QUESTINDEX_A3_BOOK},
    /* 18 */ {A3Q2Init, 2, 0, QUESTID_A3_ITEMS, QUESTINDEX_A3_ITEMS},
    /* 19 */ {A3Q3Init, 2, 0, QUESTID_A3_DAGGER, QUESTINDEX_A3_DAGGER},
    /* 20 */ {A3Q4Init, 2, 0, QUESTID_A3_FIGURINE, QUESTINDEX_A3_FIGURINE},
    /* 21 */ {A3Q5Init, 2, 0, QUESTID_A3_HUNT, QUESTINDEX_A3_HUNT},
    /* 22 */ {A3Q6Init, 2, 0, QUESTID_A3_LAST, QUESTINDEX_A3_LAST},
    /* 23 */ {A3Q7Init, 2, 0, QUESTID_A3_WALKER, QUESTINDEX_A3_WALKER},
    /* 24 */ {Quest21Init, 3, 1, QUESTID_A4_FIRST_WORD, QUESTINDEX_A4_FIRST_WORD},
    /* 25 */ {A4Q1Init, 3, 0, QUESTID_A4_CAPTAIN, QUESTINDEX_A4_CAPTAIN},
    /* 26 */ {A4Q2Init, 3, 0, QUESTID_A4_LAST, QUESTINDEX_A4_LAST},
    /* 27 */ {A4Q3Init, 3, 0, QUESTID_A4_STONE, QUESTINDEX_A4_STONE},
    /* 28 */ {Quest25Init, 0, 1, QUESTID_A1_BARD, QUESTINDEX_A1_BARD},
    /* 29 */ {Quest29Init, 3, 1, QUESTID_A4_SMITH_WORD, QUESTINDEX_A4_SMITH_WORD},
    /* 30 */ {A5Q1Init, 4, 0, QUESTID_A5_HUNT, QUESTINDEX_A5_HUNT},
    /* 31 */ {A5Q2Init, 4, 0, QUESTID_A5_CAPTIVES, QUESTINDEX_A5_CAPTIVES},
    /* 32 */ {A5Q3Init, 4, 0, QUESTID_A5_PRISONER, QUESTINDEX_A5_PRISONER},
    /* 33 */ {A5Q4Init, 4, 0, QUESTID_A5_PORTAL, QUESTINDEX_A5_PORTAL},
    /* 34 */ {A5Q5Init, 4, 0, QUESTID_A5_RITUAL, QUESTINDEX_A5_RITUAL},
    /* 35 */ {A5Q6Init, 4, 0, QUESTID_A5_LAST, QUESTINDEX_A5_LAST},
}};
static_assert(sgQuestInit.size() == QUEST_INIT_ROWS);

// The act introductions; row i makes quest 37 + i.
constexpr std::array<SQUESTINTROROW, QUEST_INTRO_ROWS> sgQuestIntro = {{
    /* 0 */ {A1IntroInit, 0},
    /* 1 */ {A2IntroInit, 1},
    /* 2 */ {A3IntroInit, 2},
    /* 3 */ {A5IntroInit, 4},
}};
static_assert(sgQuestIntro.size() == QUEST_INTRO_ROWS);
// The intro ids must fill the id range to its end: four rows from 37 give 37 to 40, so
// NUM_QUEST_IDS is 41 and each id fits the head's pById table. A new intro row needs that count
// raised too.
static_assert(QUEST_FIRST_INTRO_ID + QUEST_INTRO_ROWS == NUM_QUEST_IDS);

// The town characters of each act index.
constexpr std::array<int32_t, 6> sgcNpcsAct1 = {MONSTER_HERBWIFE,      MONSTER_TOWN_SMITH,
                                                MONSTER_WATCH_CAPTAIN, MONSTER_TRINKET_SELLER,
                                                MONSTER_VILLAGE_ELDER, MONSTER_FREED_SCOUT};
constexpr std::array<int32_t, 11> sgcNpcsAct2 = {
    MONSTER_DESERT_WARDEN,     MONSTER_FIELD_PHYSICIAN, MONSTER_APOTHECARY,   MONSTER_CARAVAN_SMITH,
    MONSTER_SPICE_TRADER,      MONSTER_CARAVAN_MASTER,  MONSTER_PALACE_GUARD, MONSTER_CARAVAN_GUIDE,
    MONSTER_SELLSWORD_CAPTAIN, MONSTER_DICE_MERCHANT,   MONSTER_OASIS_KEEPER};
constexpr std::array<int32_t, 7> sgcNpcsAct3 = {
    MONSTER_HARBOR_CAPTAIN, MONSTER_DOCK_MASTER, MONSTER_HARBOR_SMITH, MONSTER_FORTUNE_TELLER,
    MONSTER_REED_SHAMAN,    MONSTER_OLD_SCHOLAR, MONSTER_BOG_ELDER};
constexpr std::array<int32_t, 7> sgcNpcsAct5 = {
    MONSTER_HOLD_STEWARD,    MONSTER_ICE_WANDERER, MONSTER_RUNESMITH,     MONSTER_CHRONICLER,
    MONSTER_MOUNTAIN_HEALER, MONSTER_PEDDLER,      MONSTER_SHIELD_MARSHAL};
// Indexed by act, so the empty span holds the place of act index 3, which has no list. The spans
// point at the constant arrays above and stay valid for the whole run.
constexpr std::array<std::span<const int32_t>, QUEST_NUM_ACTS> sgQuestNpcLists = {
    sgcNpcsAct1, sgcNpcsAct2, sgcNpcsAct3, std::span<const int32_t>(), sgcNpcsAct5};

// QUESTSInitGame makes the records from these tables and QUESTSApplyPickedSet walks them again
// later. Rows added between the two calls would have no record and trip the assert there.
SQUESTINITTABLES sgtInitTables{sgQuestInit, sgQuestIntro};
// While this is true the first player's record may decide the set; QUESTSDisablePickSet turns it
// off for every game of the process.
std::atomic<bool> sgbQuestPickSet{true};

// Makes the next record in the head's block of quest records.
SQUESTINFO* sNewQuest(SQUESTHEAD* ptHead, SGAMEDATA* ptGame, int32_t nId, uint8_t bAct,
                      SQUESTINFO* ptPrevious)
{
    // The block is raw memory, so each record is constructed in place. It has room for exactly one
    // record per table row, and nothing here checks the count, so call this once per row.
    auto* pQuest = new (&ptHead->pQuestBlock[ptHead->nQuestBlockUsed++]) SQUESTINFO{};
    pQuest->Id = nId;
    pQuest->ptGame = ptGame;
    pQuest->bAct = bAct;
    // Each record points back to the one made before it, so the finished list runs from the last
    // quest made to the first.
    pQuest->pNext = ptPrevious;
    return pQuest;
}

// The unit's quest record of the game's difficulty.
SQUESTRECORD* sPlayerRecord(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    // The difficulty indexes the player's array of records, so it is checked before use. A null
    // unit, a unit that is no player and missing player info all give null as well.
    if (hPlayer == nullptr || UnitGetType(hPlayer) != UNIT_PLAYER ||
        ptGame->bDifficulty >= NUM_PLAYER_DIFFICULTIES)
    {
        return nullptr;
    }
    const SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
    return ptInfo != nullptr ? ptInfo->ptQuestRecord[ptGame->bDifficulty] : nullptr;
}

} // namespace

// Hands out the live tables, not a copy: a change shows in the next game made and in the next
// picked set.
SQUESTINITTABLES& QUESTSInitTables()
{
    return sgtInitTables;
}

std::atomic<bool>& QUESTSPickSetSwitch()
{
    return sgbQuestPickSet;
}

std::span<const int32_t> QUESTSGetNpcList(int32_t nAct)
{
    // The range is tested before the cast, as a negative act would turn into a huge index. An act
    // out of range gives an empty list, just like an act without characters.
    return nAct >= 0 && nAct < QUEST_NUM_ACTS ? sgQuestNpcLists[static_cast<size_t>(nAct)]
                                              : std::span<const int32_t>();
}

// Builds the quest state of a game in a fixed order: head, record block, quests, introductions,
// list, seed, game record. The init functions run in the middle of this, so they can rely only on
// what was set up before them.
void QUESTSInitGame(SGAMEDATA* ptGame)
{
    PALU_ASSERT_TEXT(ptGame != nullptr, "ptGame != NULL");
    const SQUESTINITTABLES& tTables = sgtInitTables;
    // The head comes first so that init functions find the quests made before
    // theirs by Id; the list is handed to it when every record exists.
    void* pBlock = SrvAllocGameMemory(ptGame, sizeof(SQUESTHEAD), __LINE__);
    PALU_ASSERT(pBlock != nullptr);
    // The memory is raw, and constructing the head here gives the id table and the counters their
    // starting values before they are read.
    auto* ptHead = new (pBlock) SQUESTHEAD{};
    ptGame->ptQuestHead = ptHead;
    // Every record of the game lives in one block, made and freed at once.
    const size_t nQuests = tTables.tRows.size() + tTables.tIntro.size();
    // The size covers both tables. With both empty no block is needed, and the assert below
    // accepts a null pointer in that case alone.
    ptHead->pQuestBlock =
        static_cast<SQUESTINFO*>(SrvAllocGameMemory(ptGame, sizeof(SQUESTINFO) * nQuests, __LINE__));
    PALU_ASSERT(ptHead->pQuestBlock != nullptr || nQuests == 0);

    SQUESTINFO* ptLast = nullptr;
    for (const SQUESTINITROW& tRow : tTables.tRows)
    {
        // Two rows with the same id would overwrite each other in the id table, so a used slot
        // stops the game setup.
        PALU_ASSERT(tRow.Id >= 0 && tRow.Id < NUM_QUEST_IDS && ptHead->pById[tRow.Id] == nullptr);
        SQUESTINFO* pQuest = sNewQuest(ptHead, ptGame, tRow.Id, tRow.bAct, ptLast);
        pQuest->bInGame = 1;
        // The slot is filled before the init function runs, so a quest can also find itself by id.
        ptHead->pById[tRow.Id] = pQuest;
        ptLast = pQuest;
        // A quest row may go without an init function; the introductions below are called without
        // this test and must have one.
        if (tRow.pQuestInit != nullptr)
        {
            ChartCheckHandler(tRow.pQuestInit, "sgQuestInit[Index].pQuestInit");
            tRow.pQuestInit(pQuest);
        }
    }
    int32_t nIntro = 0;
    for (const SQUESTINTROROW& tRow : tTables.tIntro)
    {
        // Introductions get their ids by position: the row at index 2 becomes quest 39. Reordering
        // the rows therefore changes the ids.
        const int32_t nId = QUEST_FIRST_INTRO_ID + nIntro++;
        PALU_ASSERT(nId < NUM_QUEST_IDS && ptHead->pById[nId] == nullptr);
        SQUESTINFO* pQuest = sNewQuest(ptHead, ptGame, nId, tRow.bAct, ptLast);
        // An introduction starts out active, while a quest above is marked as in the game and gets
        // no active mark here.
        pQuest->bActive = 1;
        ptHead->pById[nId] = pQuest;
        ptLast = pQuest;
        ChartCheckHandler(tRow.pQuestInit, "sgQuestIntro[Index].pQuestInit");
        tRow.pQuestInit(pQuest);
    }
    ptHead->pQuestList = ptLast;
    // The quest seed is drawn from the game seed after one step, so the same game seed gives the
    // same quest seed. Another draw here would shift the game's later random numbers.
    SeedNextRandom(&ptGame->tGameSeed);
    SeedInit(&ptHead->tSeed, SeedGetLow(&ptGame->tGameSeed));
    // The game record is made last, so it does not exist yet while the init functions run.
    ptHead->hQuestRecord = QuestRecordAlloc(ptGame->hMemPool);
}

// Takes apart what QUESTSInitGame built, plus the quest data and timers added since. A game
// without a head is left alone, so a second call does nothing.
void QUESTSFreeGame(SGAMEDATA* ptGame)
{
    SQUESTHEAD* ptHead = QUESTSGetHead(ptGame);
    if (ptHead == nullptr)
    {
        return;
    }
    for (SQUESTINFO* pQuest = ptHead->pQuestList; pQuest != nullptr;)
    {
        SQUESTINFO* pNext = pQuest->pNext;
        // Quest data is freed piece by piece, so it must come from the game's memory. The records
        // themselves go with their block below, which must outlast this walk because the links lie
        // inside it.
        if (pQuest->pData != nullptr)
        {
            SrvFreeGameMemory(ptGame, pQuest->pData, __LINE__);
        }
        pQuest = pNext;
    }
    if (ptHead->pQuestBlock != nullptr)
    {
        SrvFreeGameMemory(ptGame, ptHead->pQuestBlock, __LINE__);
    }
    // Timers can wait in either of two lists, the running one and the newly added one, and both
    // have to be emptied.
    for (SQUESTTIMER* ptList : {ptHead->pTimers, ptHead->pAddedTimers})
    {
        while (ptList != nullptr)
        {
            SQUESTTIMER* ptNext = ptList->pNext;
            SrvFreeGameMemory(ptGame, ptList, __LINE__);
            ptList = ptNext;
        }
    }
    // The record came from the game's pool and goes back there, before the head that holds its
    // only pointer here is freed.
    QuestRecordFree(ptGame->hMemPool, ptHead->hQuestRecord);
    SrvFreeGameMemory(ptGame, ptHead, __LINE__);
    // From here on QUESTSGetHead gives null, and the functions that test for it treat the game as
    // having no quests.
    ptGame->ptQuestHead = nullptr;
}

SQUESTHEAD* QUESTSGetHead(SGAMEDATA* ptGame)
{
    return ptGame != nullptr ? static_cast<SQUESTHEAD*>(ptGame->ptQuestHead) : nullptr;
}

// A negative id is a caller's error and asserts; an id past the table or a game without a head
// gives null.
SQUESTINFO* QUESTSGetQuestInfo(SGAMEDATA* ptGame, int32_t nId)
{
    PALU_ASSERT_TEXT(nId >= 0, "nId >= 0");
    SQUESTHEAD* ptHead = QUESTSGetHead(ptGame);
    return ptHead != nullptr && nId < NUM_QUEST_IDS ? ptHead->pById[nId] : nullptr;
}

// Returns the shared seed itself, so each draw moves it on for every quest of the game. The head
// must exist; this asserts instead of returning null.
SSEED* QUESTSGetSeed(SGAMEDATA* ptGame)
{
    SQUESTHEAD* ptHead = QUESTSGetHead(ptGame);
    PALU_ASSERT_TEXT(ptHead != nullptr, "pQuestHead != NULL");
    return &ptHead->tSeed;
}

// A game without a head counts as not yet picked.
BOOL QUESTSGetPickedSet(SGAMEDATA* ptGame)
{
    PALU_ASSERT_TEXT(ptGame != nullptr, "ptGame != NULL");
    const SQUESTHEAD* ptHead = QUESTSGetHead(ptGame);
    return ptHead != nullptr ? ptHead->bPickedSet : 0;
}

BOOL QUESTSIsQuestInGame(SGAMEDATA* ptGame, int32_t nId)
{
    PALU_ASSERT_TEXT(ptGame != nullptr, "ptGame != NULL");
    // Rooms populate before the first player enters: until the set is picked
    // every quest counts as in the game.
    const SQUESTHEAD* ptHead = QUESTSGetHead(ptGame);
    if (ptHead == nullptr || ptHead->bPickedSet == 0 || nId < 0)
    {
        return 1;
    }
    const SQUESTINFO* pQuest = QUESTSGetQuestInfo(ptGame, nId);
    // An id without a record also counts as in the game; only a record whose bInGame is not 1
    // gives 0.
    return pQuest == nullptr || pQuest->bInGame == 1 ? 1 : 0;
}

// Stops later picks only; a set already applied to a game stays as it is.
void QUESTSDisablePickSet()
{
    sgbQuestPickSet.store(false);
}

void QUESTSGameRecordSetFlag(SGAMEDATA* ptGame, int32_t nRecord, int32_t nFlag)
{
    SQUESTHEAD* ptHead = QUESTSGetHead(ptGame);
    if (ptHead == nullptr)
    {
        return;
    }
    // Before the pick a flag is refused and logged, not kept for later, so the caller has to set
    // it again once the set is picked.
    if (ptHead->bPickedSet == 0)
    {
        SrvLog(SRVLOG_LEVEL_SERVER,
               "[SERVER]  QUESTSGameRecordSetFlag: flag (%d, %d) refused before the game's quests are picked",
               nRecord, nFlag);
        return;
    }
    QuestRecordSetFlag(ptHead->hQuestRecord, nRecord, nFlag);
}

// Reading is not held back by the pick, unlike setting. Any nonzero flag value is returned as 1,
// and a game without a head gives 0.
BOOL QUESTSGameRecordGetFlag(SGAMEDATA* ptGame, int32_t nRecord, int32_t nFlag)
{
    SQUESTHEAD* ptHead = QUESTSGetHead(ptGame);
    return ptHead != nullptr && QuestRecordGetFlag(ptHead->hQuestRecord, nRecord, nFlag) != 0 ? 1 : 0;
}

SQUESTRECORD* QUESTSGetPlayerRecord(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    return sPlayerRecord(ptGame, hPlayer);
}

// Keeps each id at most once. A full list drops the new id without a word, so a caller who must
// know can ask QUESTSListHasGuid afterwards.
void QUESTSListAddGuid(SQUESTGUIDLIST* ptList, uint32_t dwGuid)
{
    if (ptList->wCount >= QUEST_GUID_LIST_SIZE || QUESTSListHasGuid(ptList, dwGuid))
    {
        return;
    }
    ptList->dwGuids[ptList->wCount++] = dwGuid;
}

// Returns 1 if the id was there. The order of the list is not kept.
BOOL QUESTSListRemoveGuid(SQUESTGUIDLIST* ptList, uint32_t dwGuid)
{
    // The second test keeps the walk inside the array even if the count is larger than the list
    // can hold.
    for (uint16_t i = 0; i < ptList->wCount && i < QUEST_GUID_LIST_SIZE; ++i)
    {
        if (ptList->dwGuids[i] == dwGuid)
        {
            // The last id fills the gap: removing 5 from 5, 7, 9 leaves 9, 7 with a count of 2.
            // Removing the last id just copies it onto itself and shortens the list.
            ptList->dwGuids[i] = ptList->dwGuids[--ptList->wCount];
            return 1;
        }
    }
    return 0;
}

BOOL QUESTSListHasGuid(const SQUESTGUIDLIST* ptList, uint32_t dwGuid)
{
    for (uint16_t i = 0; i < ptList->wCount && i < QUEST_GUID_LIST_SIZE; ++i)
    {
        if (ptList->dwGuids[i] == dwGuid)
        {
            return 1;
        }
    }
    return 0;
}

// Only the count is reset; old ids stay in the array but lie past the count and are not read.
void QUESTSListClear(SQUESTGUIDLIST* ptList)
{
    ptList->wCount = 0;
}

BOOL QUESTSQuestHasPlayer(SQUESTINFO* pQuest, uint32_t dwGuid)
{
    return QUESTSListHasGuid(&pQuest->tPlayers, dwGuid);
}

void QUESTSQuestRemovePlayer(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    // Without a player the search runs with 0xFFFFFFFF, and the list stays unchanged unless it
    // holds that very id.
    const uint32_t dwGuid = pqParam->hPlayer != nullptr ? UnitGetId(pqParam->hPlayer) : 0xFFFFFFFF;
    QUESTSListRemoveGuid(&pQuest->tPlayers, dwGuid);
}

// Takes the quests that the given player has finished or closed out of the game. It does nothing
// if the switch is off or the head or the player's record is missing. Introductions are not in
// this table and stay as they are.
void QUESTSApplyPickedSet(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    SQUESTHEAD* ptHead = QUESTSGetHead(ptGame);
    SQUESTRECORD* hRecord = sPlayerRecord(ptGame, hPlayer);
    if (!sgbQuestPickSet.load() || ptHead == nullptr || hRecord == nullptr)
    {
        return;
    }
    for (const SQUESTINITROW& tRow : sgtInitTables.tRows)
    {
        PALU_ASSERT_TEXT(tRow.bAct < QUEST_NUM_ACTS, "sgQuestInit[Index].bAct < NUM_ACTS");
        // A row is passed over if it is exempt from the pick or if the player has neither flag;
        // one of the two flags is enough to take the quest out.
        if (tRow.bNoPick == 1 || (QuestRecordGetFlag(hRecord, tRow.nRecord, QUESTFLAG_COMPLETED) == 0 &&
                                  QuestRecordGetFlag(hRecord, tRow.nRecord, QUESTFLAG_CLOSED) == 0))
        {
            continue;
        }
        SQUESTINFO* pQuest = QUESTSGetQuestInfo(ptGame, tRow.Id);
        PALU_ASSERT_TEXT(pQuest != nullptr, "pQuestInfo != NULL");
        // A quest that is out also loses its active mark and status, so nothing from its init
        // function lingers in these fields.
        pQuest->bInGame = 0;
        pQuest->bActive = 0;
        pQuest->bStatus = 0;
        // Written straight to the record, because QUESTSGameRecordSetFlag refuses until bPickedSet
        // is set, and this function does not set it.
        QuestRecordSetFlag(ptHead->hQuestRecord, tRow.nRecord, QUESTFLAG_CLOSED);
    }
}

void QUESTSNullFunction(SOBJECTINITPARAM*) {}

void QUESTSNullExport(SOBJECTINITPARAM*) {}

void QUESTSNullHook(SGAMEDATA*, HUNIT) {}

// Two filters share this name because the tables hold two handler types; the parameter list picks
// the right one. Both answer 0.
uint8_t QUESTSFalseFilter(SQUESTINFO*, int32_t, HUNIT, SQUESTRECORD*, HUNIT)
{
    return 0;
}

uint8_t QUESTSFalseFilter(SQUESTINFO*, HUNIT, SQUESTRECORD*, SQUESTRECORD*, uint8_t*)
{
    return 0;
}

// Answers 0 like the false filters, but also sets the caller's status to none, so a value from
// before the call does not remain. The status pointer may be null.
uint8_t QUESTSIntroStatusFilter(SQUESTINFO*, HUNIT, SQUESTRECORD*, SQUESTRECORD*, uint8_t* pbStatus)
{
    if (pbStatus != nullptr)
    {
        *pbStatus = QUESTSTATUS_NONE;
    }
    return 0;
}
