// Quest 6 of act 1: the end of the act. The chain opens it some time after
// reaching it; NPC 265 gives it; the death of its monster in level 37
// credits the killer (with three drops), the players standing there and
// their parties; a town portal opens later; the credited players report and
// finish it at the elder or by travelling to the next act.
#include <array>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/QUESTS/QuestsAct1.h"
#include "KaGame/QUESTS/QuestsScriptsInternal.h"
#include "KaGame/SKILLS/SkillsServices.h"

namespace
{

// Moves one quest through bState 0 to 5 by callbacks that A1Q6Init installs. A timer opens state
// 1, the scout's word leads to 2, leaving town or reaching the caves to 3, the kill to 4, and the
// elder or the next act to 5. bStatus runs beside the state and goes out through sSetStatus, while
// flags on the player's record decide who may report. The kill fills three report lists in the
// shared data block, which the talk handlers read and empty. Some handlers clear callback slots
// once their step is past.
constexpr uint16_t sgcEventDone = 33;
// Held as the monster's id before a kill, and after a death reported without a unit.
constexpr uint32_t sgcNoUnit = 0xFFFFFFFF;

struct SA1Q6DATA
{
    // Credited players who have yet to hear word 184 from the freed scout. The kill adds them;
    // hearing the word or leaving the game takes them off.
    SQUESTGUIDLIST tPending265;
    // The same for the herbwife and word 179.
    SQUESTGUIDLIST tPending148;
    // The same for the watch captain and word 181.
    SQUESTGUIDLIST tPending150;
    // An id and not a handle, because the unit may be gone when A1Q6AfterKillTimer looks for it.
    uint32_t nMonsterId;
    uint16_t wTicks;
    // Holds back the status broadcast from the scout's word 166 until the talk with him closes.
    uint8_t bTalkPending;
};

// A1Q6NpcActivate picks row bState - 1, so rows 0 to 4 answer states 1 to 5 and a row inserted in
// front would shift them all. Rows 3 and 4 hold the same words; the third value differs, 0 against
// 2, for four of the six characters.
constexpr std::array<SQUESTNPCTEXTROW, 6> sgcTexts = {{
    {{{MONSTER_FREED_SCOUT, 166, 1}}, 1},
    {{{MONSTER_HERBWIFE, 168, 2},
      {MONSTER_WATCH_CAPTAIN, 172, 2},
      {MONSTER_TOWN_SMITH, 169, 2},
      {MONSTER_FREED_SCOUT, 167, 2},
      {MONSTER_TRINKET_SELLER, 170, 2},
      {MONSTER_VILLAGE_ELDER, 171, 2}},
     6},
    {{{MONSTER_WATCH_CAPTAIN, 178, 2},
      {MONSTER_VILLAGE_ELDER, 177, 2},
      {MONSTER_TRINKET_SELLER, 175, 2},
      {MONSTER_FREED_SCOUT, 173, 2},
      {MONSTER_TOWN_SMITH, 176, 2},
      {MONSTER_HERBWIFE, 174, 2}},
     6},
    {{{MONSTER_WATCH_CAPTAIN, 181, 0},
      {MONSTER_FREED_SCOUT, 184, 0},
      {MONSTER_TOWN_SMITH, 180, 2},
      {MONSTER_TRINKET_SELLER, 182, 2},
      {MONSTER_VILLAGE_ELDER, 183, 0},
      {MONSTER_HERBWIFE, 179, 0}},
     6},
    {{{MONSTER_WATCH_CAPTAIN, 181, 2},
      {MONSTER_FREED_SCOUT, 184, 2},
      {MONSTER_TOWN_SMITH, 180, 2},
      {MONSTER_TRINKET_SELLER, 182, 2},
      {MONSTER_VILLAGE_ELDER, 183, 2},
      {MONSTER_HERBWIFE, 179, 2}},
     6},
    {{}, 0},
}};

// The killer's drops: two codes of the first table, one of the second.
constexpr std::array<uint32_t, 7> sgcDropsA = {KaCode("gcv "), KaCode("gcr "), KaCode("gcb "), KaCode("gcy "),
                                               KaCode("gcg "), KaCode("gcw "), KaCode("skc ")};
constexpr std::array<uint32_t, 7> sgcDropsB = {KaCode("gsv "), KaCode("gsr "), KaCode("gsb "), KaCode("gsy "),
                                               KaCode("gsg "), KaCode("gsw "), KaCode("sku ")};

SA1Q6DATA* sData(SQUESTINFO* pQuest)
{
    return QuestsData<SA1Q6DATA>(pQuest);
}

bool sFlag(SGAMEDATA* ptGame, HUNIT hPlayer, int nFlag)
{
    return QuestsFlag(ptGame, hPlayer, QUESTINDEX_A1_LAST, nFlag);
}

// The report list of an NPC, null for NPCs without one.
SQUESTGUIDLIST* sPendingOf(SA1Q6DATA* ptData, int32_t nNpc)
{
    // These classes must match the lists that A1Q6CreditPlayer fills and A1Q6PlayerLeaving
    // empties.
    switch (nNpc)
    {
    case MONSTER_FREED_SCOUT:
        return &ptData->tPending265;
    case MONSTER_HERBWIFE:
        return &ptData->tPending148;
    case MONSTER_WATCH_CAPTAIN:
        return &ptData->tPending150;
    default:
        return nullptr;
    }
}

void sSetStatus(SQUESTINFO* pQuest, uint8_t bStatus, BOOL bUpdate)
{
    QuestsSetStatusForAll<6, QUESTINDEX_A1_LAST>(pQuest, bStatus, bUpdate);
}

void A1Q6SetProgressFlags(SQUESTINFO* pQuest)
{
    QuestsSetProgressFlags(pQuest, QUESTINDEX_A1_LAST);
}

void sRaiseProgress(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    // A unit without a client has no progress to raise and is passed over.
    if (SCLIENT* ptClient = UnitGetClient(hPlayer, __FILE__, __LINE__))
    {
        ClientUpdateProgress(ptClient, 1, ptGame->bDifficulty);
    }
}

uint8_t A1Q6OpenTimer(SGAMEDATA*, SQUESTINFO* pQuest)
{
    // Players can reach the caves while the timer runs, which already puts the state at 3; the
    // test keeps a late firing from setting it back to 1.
    if (pQuest->bState == 0)
    {
        QUESTSSetState(pQuest, 1, __FILE__, __LINE__);
    }
    return 1;
}

uint8_t A1Q6Sequence(SQUESTINFO* pQuest)
{
    if (pQuest->bState == 0 && pQuest->bInGame)
    {
        QUESTSAddTimer(pQuest, A1Q6OpenTimer, 20);
    }
    return 1;
}

void A1Q6NpcMessage(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA1Q6DATA* ptData = sData(pQuest);
    const HUNIT hPlayer = pqParam->hPlayer;
    if (hPlayer == nullptr)
    {
        return;
    }
    const uint32_t dwId = UnitGetId(hPlayer);
    const int32_t nNpc = pqParam->nArg1;
    const int32_t nWord = pqParam->nArg2;
    // The scout's opening word. The state moves at once, but the status waits for
    // A1Q6NpcDeactivate, which looks for bTalkPending.
    if (nNpc == MONSTER_FREED_SCOUT && nWord == 166)
    {
        QUESTSSetState(pQuest, 2, __FILE__, __LINE__);
        ptData->bTalkPending = 1;
        A1Q6SetProgressFlags(pQuest);
        QUESTSNpcTalk(ptGame, hPlayer, pqParam->hUnit);
    }
    else if (nNpc == MONSTER_FREED_SCOUT && nWord == 184)
    {
        // Once off the list, the player gets row 4 from the scout instead of row 3. The two
        // branches below do the same for their characters.
        QUESTSListRemoveGuid(&ptData->tPending265, dwId);
    }
    else if (nNpc == MONSTER_HERBWIFE && nWord == 179)
    {
        QUESTSListRemoveGuid(&ptData->tPending148, dwId);
    }
    else if (nNpc == MONSTER_WATCH_CAPTAIN && nWord == 181)
    {
        QUESTSListRemoveGuid(&ptData->tPending150, dwId);
    }
    else if (nNpc == MONSTER_VILLAGE_ELDER && nWord == 183)
    {
        QUESTSNpcTalk(ptGame, hPlayer, pqParam->hUnit);
        // Hearing the elder's word again changes nothing, since the reward flag is cleared further
        // down the first time.
        if (!sFlag(ptGame, hPlayer, QUESTFLAG_REWARD_DUE))
        {
            return;
        }
        // A player can hold the reward flag without the credit flag. He is still completed below,
        // but the quest's state and status stay as they are.
        if (sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED))
        {
            sSetStatus(pQuest, 13, 0);
            QUESTSSetState(pQuest, 5, __FILE__, __LINE__);
            QUESTSGameRecordSetFlag(ptGame, QUESTINDEX_A1_LAST, QUESTFLAG_CREDITED);
        }
        QuestsClearFlag(ptGame, hPlayer, QUESTINDEX_A1_LAST, QUESTFLAG_REWARD_DUE);
        QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A1_LAST, QUESTFLAG_COMPLETED);
        // From here on A1Q6NpcActivate finds him in tPlayers and offers row 4, although he is
        // completed and would otherwise hear nothing.
        QUESTSListAddGuid(&pQuest->tPlayers, dwId);
        QUESTSSendPlayerRecord(ptGame, hPlayer);
    }
}

void A1Q6NpcDeactivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SA1Q6DATA* ptData = sData(pQuest);
    // The test looks at the character's class and not at the player, so the first talk with the
    // scout to close after word 166 sends the status.
    if (pqParam->hUnit == nullptr || UnitGetClass(pqParam->hUnit) != MONSTER_FREED_SCOUT ||
        ptData->bTalkPending != 1)
    {
        return;
    }
    sSetStatus(pQuest, 1, 1);
    ptData->bTalkPending = 0;
    // The broadcast is needed once, so the handler takes itself off the table.
    pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = nullptr;
}

void A1Q6NpcActivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA1Q6DATA* ptData = sData(pQuest);
    const HUNIT hPlayer = pqParam->hPlayer;
    if (pqParam->hUnit == nullptr || hPlayer == nullptr)
    {
        return;
    }
    const int32_t nNpc = UnitGetClass(pqParam->hUnit);
    const uint32_t dwId = UnitGetId(hPlayer);
    const SQUESTGUIDLIST* ptPending = sPendingOf(ptData, nNpc);
    const auto fnRow = [&](int32_t nRow) { QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, nRow); };
    // The order of these tests matters: a credited player has the reward flag too, and would get
    // row 4 from the three list characters before hearing their report if that flag were tested
    // first.
    if (ptPending != nullptr && QUESTSListHasGuid(ptPending, dwId))
    {
        fnRow(3);
        return;
    }
    if (sFlag(ptGame, hPlayer, QUESTFLAG_REWARD_DUE))
    {
        // A character with a list has been heard by now and gets row 4. The others, the elder
        // among them, stay on row 3 while the reward is due.
        fnRow(ptPending != nullptr ? 4 : 3);
        return;
    }
    if (QUESTSListHasGuid(&pQuest->tPlayers, dwId))
    {
        fnRow(4);
        return;
    }
    const bool bDone = sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED);
    if (pQuest->bState == 1 && nNpc == MONSTER_FREED_SCOUT && !bDone)
    {
        fnRow(0);
        return;
    }
    // From state 4 on, a player without credit hears nothing, as the later rows speak of the kill.
    if (pQuest->bState == 0 || bDone || (pQuest->bState >= 4 && !sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED)))
    {
        return;
    }
    if (pQuest->bState <= 5)
    {
        // State 2 gives row 1 and state 5 gives row 4, the last row with words in it.
        fnRow(pQuest->bState - 1);
    }
}

// Answers 1 when the character has something new for this player. The tests follow
// A1Q6NpcActivate, so a change to who is offered a word there needs the same change here.
uint8_t A1Q6ActiveFilter(SQUESTINFO* pQuest, int32_t nNpcClass, HUNIT hPlayer, SQUESTRECORD* hRecord, HUNIT)
{
    SA1Q6DATA* ptData = sData(pQuest);
    if (hPlayer == nullptr || hRecord == nullptr)
    {
        return 0;
    }
    const uint32_t dwId = UnitGetId(hPlayer);
    const bool bDone = QuestRecordGetFlag(hRecord, QUESTINDEX_A1_LAST, QUESTFLAG_COMPLETED) != 0;
    const bool bDue = QuestRecordGetFlag(hRecord, QUESTINDEX_A1_LAST, QUESTFLAG_REWARD_DUE) != 0;
    switch (nNpcClass)
    {
    case MONSTER_FREED_SCOUT:
        // The scout counts for two reasons: a report still to be heard, or the quest still to be
        // given in state 1.
        return QUESTSListHasGuid(&ptData->tPending265, dwId) || (!bDone && pQuest->bState == 1 && !bDue) ? 1
                                                                                                         : 0;
    case MONSTER_VILLAGE_ELDER:
        return !bDone && bDue ? 1 : 0;
    case MONSTER_HERBWIFE:
        return QUESTSListHasGuid(&ptData->tPending148, dwId) ? 1 : 0;
    case MONSTER_WATCH_CAPTAIN:
        return QUESTSListHasGuid(&ptData->tPending150, dwId) ? 1 : 0;
    default:
        return 0;
    }
}

void A1Q6ChangedLevel(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    const int32_t nOld = pqParam->nArg1;
    const int32_t nNew = pqParam->nArg2;
    // The range test relies on the level ids from the third cave level to level 37 being
    // consecutive. Arriving there skips the earlier steps, so a party that never spoke to the
    // scout still reaches state 3.
    if (nNew >= LEVEL_PILGRIM_CAVES_LEVEL_3 && nNew <= LEVEL_MOSS_GROTTO && pQuest->bInGame)
    {
        // Kept from before the change, so the flags are also written when the state moves but the
        // status does not. Example: state 0, status 0, entering the first level of the range gives
        // state 3, status 1; going on to level 37 leaves the state and raises the status to 2.
        const bool bChanged = pQuest->bState < 3;
        if (bChanged)
        {
            QUESTSSetState(pQuest, 3, __FILE__, __LINE__);
        }
        if (nNew == LEVEL_MOSS_GROTTO)
        {
            if (pQuest->bStatus < 2)
            {
                sSetStatus(pQuest, 2, 1);
                A1Q6SetProgressFlags(pQuest);
            }
            else if (bChanged)
            {
                A1Q6SetProgressFlags(pQuest);
            }
        }
        else if (pQuest->bStatus == 0)
        {
            sSetStatus(pQuest, 1, 0);
            A1Q6SetProgressFlags(pQuest);
        }
        else if (bChanged)
        {
            A1Q6SetProgressFlags(pQuest);
        }
        return;
    }
    // One arrival in the next act's town closes the quest for the game, whether or not the elder
    // was visited.
    if (pQuest->bState == 4 && nNew == LEVEL_SANDREACH)
    {
        QUESTSSetState(pQuest, 5, __FILE__, __LINE__);
        return;
    }
    if (nOld != LEVEL_HEARTHOLD)
    {
        return;
    }
    QUESTSQuestRemovePlayer(pQuest, pqParam);
    // State 2 means the quest was given but nobody has set out yet. A player for whom it is not
    // open does not count as setting out.
    if (pQuest->bState == 2 && pqParam->hPlayer != nullptr &&
        QuestsIsOpenFor(pQuest->ptGame, pqParam->hPlayer, QUESTINDEX_A1_LAST))
    {
        QUESTSSetState(pQuest, 3, __FILE__, __LINE__);
        A1Q6SetProgressFlags(pQuest);
    }
}

// Credits the player: the three report lists, flags 13 and 1, his progress.
void A1Q6CreditPlayer(SQUESTINFO* pQuest, HUNIT hPlayer)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA1Q6DATA* ptData = sData(pQuest);
    const uint32_t dwId = UnitGetId(hPlayer);
    // This is the one place that fills the report lists, so a player credited by another path gets
    // no row 3 from their characters.
    QUESTSListAddGuid(&ptData->tPending265, dwId);
    QUESTSListAddGuid(&ptData->tPending148, dwId);
    QUESTSListAddGuid(&ptData->tPending150, dwId);
    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A1_LAST, QUESTFLAG_CREDITED);
    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A1_LAST, QUESTFLAG_REWARD_DUE);
    sRaiseProgress(ptGame, hPlayer);
}

// The walk over the players at the portal's time: the first one standing in
// level 37 gets the town portal.
int32_t A1Q6OpenTownPortal(SGAMEDATA* ptGame, HUNIT hPlayer, void*)
{
    // Returning 0 lets the walk go on to the next player; 1 below ends it, so one portal opens at
    // most.
    if (QuestsUnitLevel(hPlayer) != LEVEL_MOSS_GROTTO)
    {
        return 0;
    }
    SUNITPOINT tPoint{};
    UnitGetCoords(hPlayer, &tPoint);
    SkillsCreatePortal(ptGame, hPlayer, UnitGetRoom(hPlayer), tPoint.nX, tPoint.nY, LEVEL_HEARTHOLD, nullptr,
                       OBJECT_TOWN_PORTAL, 0);
    return 1;
}

// Armed with interval 1 and a count of 1, so the ninth firing reaches 10 and opens the portal, and
// the eleventh reaches 12 and sends the status. It returns 0 until then and 1 when its work is
// done.
uint8_t A1Q6AfterKillTimer(SGAMEDATA* ptGame, SQUESTINFO* pQuest)
{
    SA1Q6DATA* ptData = sData(pQuest);
    ++ptData->wTicks;
    if (ptData->wTicks == 10)
    {
        const HUNIT hMonster = SUnitFindUnit(ptGame, UNIT_MONSTER, ptData->nMonsterId);
        SUnitIterateUnits(ptGame, SUNIT_LIST_PLAYERS, hMonster, A1Q6OpenTownPortal);
        return 0;
    }
    if (ptData->wTicks == 12)
    {
        // The elder may have set status 13 before this tick, and that must not fall back to 3.
        if (pQuest->bStatus != 3 && pQuest->bStatus != 13)
        {
            sSetStatus(pQuest, 3, 1);
        }
        return 1;
    }
    return 0;
}

void A1Q6PlayerLeaving(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    QUESTSQuestRemoveDonePlayer(pQuest, pqParam);
    if (pqParam->hPlayer == nullptr)
    {
        return;
    }
    SA1Q6DATA* ptData = sData(pQuest);
    const uint32_t dwId = UnitGetId(pqParam->hPlayer);
    QUESTSListRemoveGuid(&ptData->tPending265, dwId);
    QUESTSListRemoveGuid(&ptData->tPending148, dwId);
    QUESTSListRemoveGuid(&ptData->tPending150, dwId);
}

void A1Q6MonsterKilled(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA1Q6DATA* ptData = sData(pQuest);
    const HUNIT hMonster = pqParam->hUnit;
    const HUNIT hKiller = pqParam->hPlayer;
    // A talk with the scout still open would otherwise set the status back to 1 when it closes.
    pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = nullptr;
    if (pQuest->bInGame)
    {
        if (hKiller != nullptr && QuestsIsOpenFor(ptGame, hKiller, QUESTINDEX_A1_LAST))
        {
            // The killer is credited wherever he stands. The report lists are left to the walks
            // below, which add him if he is in level 37.
            QuestsSetFlag(ptGame, hKiller, QUESTINDEX_A1_LAST, QUESTFLAG_CREDITED);
            QuestsSetFlag(ptGame, hKiller, QUESTINDEX_A1_LAST, QUESTFLAG_REWARD_DUE);
            sRaiseProgress(ptGame, hKiller);
            if (hMonster != nullptr)
            {
                // The first table appears twice, which gives two draws from it and one from the
                // second. A draw of 23 leaves 2 after division by 7, so the first table yields
                // "gcb ".
                for (const auto* ptTable : {&sgcDropsA, &sgcDropsA, &sgcDropsB})
                {
                    const uint32_t dwDraw = SeedNextRandom(QUESTSGetSeed(ptGame));
                    hMonster->dwDropCode = (*ptTable)[dwDraw % ptTable->size()];
                    int32_t nLevel = 0;
                    ITEMSDropItemFromUnit(ptGame, hMonster, ITEMQUALITY_NORMAL, &nLevel, nullptr, -1, 0);
                }
                // Clears the last code, so it does not stay on the monster for a later drop.
                hMonster->dwDropCode = 0;
            }
        }
        QuestsForEachPlayer(ptGame,
                            [&](HUNIT hPlayer)
                            {
                                if (!sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED) &&
                                    !sFlag(ptGame, hPlayer, QUESTFLAG_CLOSED) &&
                                    QuestsUnitLevel(hPlayer) == LEVEL_MOSS_GROTTO)
                                {
                                    A1Q6CreditPlayer(pQuest, hPlayer);
                                }
                            });
        // A second walk, because it starts from the credit flags that the killer's branch and the
        // first walk have set. Party members need not be in level 37.
        QuestsForEachPlayer(ptGame,
                            [&](HUNIT hPlayer)
                            {
                                if (!sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED))
                                {
                                    return;
                                }
                                QuestsForEachOpenPartyMember(ptGame, hPlayer, QUESTINDEX_A1_LAST, 0,
                                                             [&](HUNIT hMember)
                                                             { A1Q6CreditPlayer(pQuest, hMember); });
                            });
        QuestsSendSawDone(ptGame, QUESTINDEX_A1_LAST, 6);
    }
    ptData->nMonsterId = hMonster != nullptr ? UnitGetId(hMonster) : sgcNoUnit;
    ptData->wTicks = 1;
    if (pQuest->bInGame)
    {
        QUESTSAddTimer(pQuest, A1Q6AfterKillTimer, 1);
        QuestsForEachPlayer(ptGame,
                            [&](HUNIT hPlayer)
                            {
                                if (sFlag(ptGame, hPlayer, QUESTFLAG_REWARD_DUE) &&
                                    sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED))
                                {
                                    SUnitQueueEventCode(hPlayer, sgcEventDone, nullptr);
                                }
                            });
    }
    // Reached even when the quest is not in this game; just the credits, drops, timer and events
    // depend on bInGame.
    QUESTSSetState(pQuest, 4, __FILE__, __LINE__);
    // The lists are empty before the kill, so the cleanup for leaving players is installed here
    // and not in A1Q6Init.
    pQuest->pCallback[QUESTCALLBACK_PLAYERLEAVINGGAME] = A1Q6PlayerLeaving;
    // A second death must not hand out credit and drops again.
    pQuest->pCallback[QUESTCALLBACK_MONSTERKILLED] = nullptr;
}

void A1Q6PlayerStarted(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED) || sFlag(ptGame, hPlayer, QUESTFLAG_CLOSED))
    {
        return;
    }
    // The marks are tested from the furthest progress to the least, so a player with several
    // resumes at the furthest. The fields are written directly, which sends no status to the
    // players.
    if (sFlag(ptGame, hPlayer, QUESTFLAG_MARK_ENDED_OTHER))
    {
        pQuest->bState = 3;
        pQuest->bStatus = 2;
    }
    else if (sFlag(ptGame, hPlayer, QUESTFLAG_MARK_ENDED_STATUS1))
    {
        pQuest->bState = 3;
        pQuest->bStatus = 1;
    }
    else if (sFlag(ptGame, hPlayer, QUESTFLAG_MARK_RUNNING))
    {
        pQuest->bState = 2;
        pQuest->bStatus = 1;
    }
}

} // namespace

void A1Q6Init(SQUESTINFO* pQuest)
{
    pQuest->pCallback.fill(nullptr);
    pQuest->pCallback[QUESTCALLBACK_NPCACTIVATE] = A1Q6NpcActivate;
    pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = A1Q6NpcDeactivate;
    pQuest->pCallback[QUESTCALLBACK_CHANGEDLEVEL] = A1Q6ChangedLevel;
    pQuest->pCallback[QUESTCALLBACK_MONSTERKILLED] = A1Q6MonsterKilled;
    pQuest->pCallback[QUESTCALLBACK_NPCMESSAGE] = A1Q6NpcMessage;
    pQuest->pCallback[QUESTCALLBACK_PLAYERSTARTEDGAME] = A1Q6PlayerStarted;
    pQuest->pNpcTexts = sgcTexts;
    pQuest->eFilter = QUESTINDEX_A1_LAST;
    pQuest->bActive = 1;
    pQuest->bStatus = 0;
    // State 0 keeps the characters silent until A1Q6Sequence arms its timer, unless PlayerStarted
    // or a level change moves the state first.
    pQuest->bState = 0;
    pQuest->bDoneState = 4;
    pQuest->pStatusFilter = nullptr;
    pQuest->pActiveFilter = A1Q6ActiveFilter;
    pQuest->pSequence = A1Q6Sequence;
    pQuest->nNextQuest = QUESTID_NO_NEXT;
    SA1Q6DATA* ptData = QuestsAllocData<SA1Q6DATA>(pQuest);
    // wTicks needs no start value here, as the kill sets it to 1 before arming the timer.
    ptData->nMonsterId = sgcNoUnit;
}
