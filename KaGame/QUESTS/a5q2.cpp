// Quest 32 of act 5: three objects each call a group of up to five captives
// (534). A captive is freed when a jailer (434) dies within 15 of it; the
// freed walk out through an exit the quest opens beside the dead jailer.
// Five captives lost fail the quest; when all are accounted for with twelve
// or more freed, the player who opened the last exit and his party are
// credited, and the marshal (515) gives one to three items by the count.
#include <array>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/QUESTS/QuestsHelpers.h"
#include "KaGame/QUESTS/QuestsAct5.h"
#include "KaGame/QUESTS/QuestsScriptsInternal.h"
#include "KaGame/QUESTS/QuestsServices.h"

namespace
{

constexpr int32_t sgcAct = 4;
constexpr int32_t sgcWordIntro = 20096;
constexpr int32_t sgcWordReward = 20110;
constexpr int32_t sgcGroups = 3;
constexpr int32_t sgcGroupSize = 5;
// More tries than captives, since a spawn can fail; the limit ends the loop in A5Q2ObjInitFunc62
// when there is no space at all.
constexpr int32_t sgcSpawnTries = 25;
constexpr int32_t sgcFreeDistance = 15;
constexpr int32_t sgcLostToFail = 5;
// With fifteen captives, twelve freed means at most three lost. Four lost leaves eleven, too few
// to win, yet still below the five that fail the quest at once.
constexpr int32_t sgcFreedToWin = 12;
constexpr int32_t sgcExitDelay = 25;
constexpr int32_t sgcExitHoldRuns = 5;
constexpr uint32_t sgcQuestUnitFlags = 0x01000000 | 0x02000000;
constexpr uint16_t sgcEventCredited = 81;
// Handed out from the front: one item gives the first code, two the first two. The size has to
// cover the largest count sGiveReward can choose, which is 3.
constexpr std::array<uint32_t, 3> sgcRewards = {KaCode("r07 "), KaCode("r08 "), KaCode("r09 ")};

struct SA5Q2POINT
{
    int32_t nX;
    int32_t nY;
};

// The arrays of size sgcGroups share one index, the slot A5Q2ObjInitFunc62 gave to the object.
// Captives and exits are held by unit id and looked up again when needed.
struct SA5Q2DATA
{
    SQUESTGUIDLIST tIds; // the leave handler's list; nothing adds to it
    uint8_t bIntroPending;
    std::array<uint8_t, sgcGroups> bPlaced;
    // Meaningful just where bPlaced is set. The position is how an object is known again when it
    // is initialised a second time.
    std::array<SA5Q2POINT, sgcGroups> tPosition;
    int32_t nSpawned;
    int32_t nLost;
    int32_t nFreed;
    // An id of 0 is an empty place, left when fewer than five captives could be spawned; sGroupOf
    // skips it.
    std::array<std::array<uint32_t, sgcGroupSize>, sgcGroups> dwMembers;
    std::array<uint32_t, sgcGroups> dwExitId;
    // Set when the exit object really exists, while bExitPlaced is set as soon as an attempt
    // begins. A group can therefore be placed but not opened.
    std::array<uint8_t, sgcGroups> bExitOpened;
    std::array<int32_t, sgcGroups> nExitHold;
    std::array<uint8_t, sgcGroups> bGroupDone;
    std::array<uint8_t, sgcGroups> bExitClosing;
    std::array<uint8_t, sgcGroups> bExitPlaced;
    // Counts members who died as well as those who walked out, so three through the exit and two
    // dead make the five that finish a group.
    std::array<int32_t, sgcGroups> nGone;
    // Each captive freed once, at most all of them.
    std::array<uint32_t, sgcGroups * sgcGroupSize> dwFreed;
    int32_t nFreedListed;
};

// Rows 0 to 4 follow the state through sgcRowByState. Row 5 is chosen by hand in A5Q2NpcActivate
// for a player who has opened an exit. As in the other quest, the closing number must equal the
// entries filled in.
constexpr std::array<SQUESTNPCTEXTROW, 12> sgcTexts = {{
    {{{MONSTER_SHIELD_MARSHAL, 20096, 0}}, 1},
    {{{MONSTER_RUNESMITH, 20100, 2},
      {MONSTER_HOLD_STEWARD, 20098, 2},
      {MONSTER_CHRONICLER, 20099, 2},
      {MONSTER_MOUNTAIN_HEALER, 20101, 2},
      {MONSTER_PEDDLER, 20102, 2},
      {MONSTER_SHIELD_MARSHAL, 20097, 2}},
     6},
    {{{MONSTER_RUNESMITH, 20107, 2},
      {MONSTER_HOLD_STEWARD, 20105, 2},
      {MONSTER_CHRONICLER, 20106, 2},
      {MONSTER_MOUNTAIN_HEALER, 20108, 2},
      {MONSTER_PEDDLER, 20109, 2},
      {MONSTER_SHIELD_MARSHAL, 20103, 2}},
     6},
    {{{MONSTER_RUNESMITH, 20113, 2},
      {MONSTER_HOLD_STEWARD, 20111, 2},
      {MONSTER_CHRONICLER, 20112, 2},
      {MONSTER_MOUNTAIN_HEALER, 20114, 2},
      {MONSTER_PEDDLER, 20115, 2},
      {MONSTER_SHIELD_MARSHAL, 20110, 0}},
     6},
    {{{MONSTER_RUNESMITH, 20113, 2},
      {MONSTER_HOLD_STEWARD, 20111, 2},
      {MONSTER_CHRONICLER, 20112, 2},
      {MONSTER_MOUNTAIN_HEALER, 20114, 2},
      {MONSTER_PEDDLER, 20115, 2},
      {MONSTER_SHIELD_MARSHAL, 20110, 2}},
     6},
    {{{MONSTER_SHIELD_MARSHAL, 20104, 2}}, 1},
    {{}, 0},
    {{}, 0},
    {{}, 0},
    {{}, 0},
    {{}, 0},
    {{}, 0},
}};

constexpr std::array<int32_t, 6> sgcRowByState = {-1, 0, 1, 2, 3, 4};

SA5Q2DATA* sData(SQUESTINFO* pQuest)
{
    return QuestsData<SA5Q2DATA>(pQuest);
}

bool sFlag(SGAMEDATA* ptGame, HUNIT hPlayer, int nFlag)
{
    return QuestsFlag(ptGame, hPlayer, QUESTINDEX_A5_CAPTIVES, nFlag);
}

SQUESTINFO* sQuest(SGAMEDATA* ptGame)
{
    return QuestsGetScriptQuest(ptGame, QUESTID_A5_CAPTIVES, QUESTINDEX_A5_CAPTIVES);
}

void sBroadcast(SQUESTINFO* pQuest, uint8_t bStatus, uint8_t bNotice = 0, BOOL bIterate = 1)
{
    // The notice is stored before the status is sent. Calls that name no notice write 0, so the 32
    // from an opened exit does not linger into the next broadcast.
    pQuest->bNotice = bNotice;
    QUESTSSetStatus(pQuest, bStatus, nullptr, QuestsStatusStep<QUESTID_A5_CAPTIVES, QUESTINDEX_A5_CAPTIVES>,
                    bIterate);
}

void sUpdateRecords(SQUESTINFO* pQuest)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            if (QuestsIsOpenFor(ptGame, hPlayer, QUESTINDEX_A5_CAPTIVES) &&
                                (pQuest->bState == 2 || pQuest->bState == 3))
                            {
                                // The state number serves directly as the flag number.
                                // A5Q2PlayerStarted reads the same flags by name, so states 2 and
                                // 3 cannot be renumbered without changing those flags too.
                                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A5_CAPTIVES, pQuest->bState);
                            }
                        });
}

// The group whose members hold the unit's id, -1 for none.
int32_t sGroupOf(const SA5Q2DATA* ptData, HUNIT hUnit)
{
    // A null unit becomes id 0, which the loop never matches, so it ends in -1 like a stranger.
    const uint32_t dwId = hUnit != nullptr ? UnitGetId(hUnit) : 0;
    for (int32_t g = 0; g < sgcGroups; ++g)
    {
        for (const uint32_t dwMember : ptData->dwMembers[g])
        {
            if (dwMember != 0 && dwMember == dwId)
            {
                return g;
            }
        }
    }
    return -1;
}

// Searches just the filled part of the list; the unused tail must not be compared, or its contents
// could pass for ids.
bool sIsFreed(const SA5Q2DATA* ptData, uint32_t dwId)
{
    for (int32_t i = 0; i < ptData->nFreedListed; ++i)
    {
        if (ptData->dwFreed[i] == dwId)
        {
            return true;
        }
    }
    return false;
}

// Calls fn(hUnit) for every unit standing in the room or a room near it.
template <typename Fn> void sForEachNearUnit(HROOM hRoom, Fn&& fn)
{
    if (hRoom == nullptr)
    {
        return;
    }
    HROOM* phNear = nullptr;
    int32_t nNear = 0;
    DungeonGetNearRooms(hRoom, &phNear, &nNear);
    const auto fnRoom = [&](HROOM hOne)
    {
        // The next pointer is read after fn returns, so fn must not move the unit to another room
        // or free it.
        for (SUNIT* ptUnit = *DungeonGetRoomUnitListHead(hOne); ptUnit != nullptr;
             ptUnit = ptUnit->ptRoomNext)
        {
            fn(ptUnit);
        }
    };
    fnRoom(hRoom);
    for (int32_t i = 0; i < nNear; ++i)
    {
        // The starting room was visited first and is skipped here, so its units are not handled
        // twice if the near list includes it.
        if (phNear[i] != nullptr && phNear[i] != hRoom)
        {
            fnRoom(phNear[i]);
        }
    }
}

bool sIsMonsterOf(HUNIT hUnit, int32_t nClass)
{
    // The type is tested along with the class, so an object that happens to have the same class
    // number does not pass for a monster.
    return UnitGetType(hUnit) == UNIT_MONSTER && UnitGetClass(hUnit) == nClass;
}

// Marks open players who got no credit. On a win it has to run after the crediting in sTally; on a
// failure it reaches everyone still open and uncredited.
void sSawTheEnd(SGAMEDATA* ptGame)
{
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            if (QuestsIsOpenFor(ptGame, hPlayer, QUESTINDEX_A5_CAPTIVES) &&
                                !sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED))
                            {
                                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A5_CAPTIVES,
                                              QUESTFLAG_SAW_COMPLETED);
                                QUESTSSendQuestDone(hPlayer, QUESTID_A5_CAPTIVES, 0);
                            }
                        });
}

// Fixes the size of the reward at the moment of winning: 15 freed, 14, or fewer, which in practice
// is 12 or 13 because sTally asks for twelve. sGiveReward later turns these flags into 3, 2 or 1
// items. Callers must check that the player is open for the quest.
void sCredit(SGAMEDATA* ptGame, SA5Q2DATA* ptData, HUNIT hPlayer)
{
    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A5_CAPTIVES, QUESTFLAG_CREDITED);
    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A5_CAPTIVES, QUESTFLAG_REWARD_DUE);
    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A5_CAPTIVES,
                  ptData->nFreed >= 15   ? QUESTFLAG_A5_CAPTIVES_FREED_ALL
                  : ptData->nFreed == 14 ? QUESTFLAG_A5_CAPTIVES_FREED_FOURTEEN
                                         : QUESTFLAG_A5_CAPTIVES_FREED_FEW);
}

// Every captive accounted for, or one more exit on the way.
void sTally(SQUESTINFO* pQuest, HUNIT hPlayer)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA5Q2DATA* ptData = sData(pQuest);
    // The sums alone are not enough. With one group placed and its five captives freed, 5 + 0
    // equals 5 spawned, and the quest would end before the other groups had appeared.
    const bool bAllPlaced = ptData->bPlaced[0] != 0 && ptData->bPlaced[1] != 0 && ptData->bPlaced[2] != 0;
    if (ptData->nFreed + ptData->nLost == ptData->nSpawned && bAllPlaced)
    {
        // For example, 15 spawned with 11 freed and 4 lost is complete but short of twelve, so
        // nobody is credited. With 13 freed and 2 lost the code goes on to the credit below.
        if (ptData->nFreed < sgcFreedToWin)
        {
            sSawTheEnd(ptGame);
            return;
        }
        sBroadcast(pQuest, 3);
        if (QuestsIsOpenFor(ptGame, hPlayer, QUESTINDEX_A5_CAPTIVES))
        {
            sCredit(ptGame, ptData, hPlayer);
        }
        // Credit spreads from the player who opened the exit to his open party members in the act.
        // If he was not open himself, it spreads just from players credited before.
        QuestsForEachPlayer(ptGame,
                            [&](HUNIT hOne)
                            {
                                if (sFlag(ptGame, hOne, QUESTFLAG_CREDITED))
                                {
                                    QuestsForEachOpenPartyMember(ptGame, hOne, QUESTINDEX_A5_CAPTIVES, sgcAct,
                                                                 [&](HUNIT hMember)
                                                                 { sCredit(ptGame, ptData, hMember); });
                                }
                            });
        sSawTheEnd(ptGame);
        QuestsForEachPlayer(ptGame,
                            [&](HUNIT hOne)
                            {
                                if (sFlag(ptGame, hOne, QUESTFLAG_CREDITED))
                                {
                                    SUnitQueueEventCode(hOne, sgcEventCredited, hOne);
                                }
                            });
        return;
    }
    // Reached while captives or groups are still outstanding. The flag changes what the marshal
    // says to this player.
    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A5_CAPTIVES, QUESTFLAG_A5_CAPTIVES_OPENED_EXIT);
    if (ptData->nLost < sgcLostToFail)
    {
        sBroadcast(pQuest, 2, 32);
    }
    // Dropping the pending introduction keeps A5Q2NpcDeactivate from setting the status back from
    // 2 to 1.
    ptData->bIntroPending = 0;
}

uint8_t A5Q2ActiveFilter(SQUESTINFO* pQuest, int32_t nNpcClass, HUNIT, SQUESTRECORD* hRecord, HUNIT)
{
    if (hRecord == nullptr)
    {
        return 0;
    }
    const bool bDone = QuestRecordGetFlag(hRecord, QUESTINDEX_A5_CAPTIVES, QUESTFLAG_COMPLETED) != 0;
    const bool bDue = QuestRecordGetFlag(hRecord, QUESTINDEX_A5_CAPTIVES, QUESTFLAG_REWARD_DUE) != 0;
    if (nNpcClass == MONSTER_SHIELD_MARSHAL)
    {
        // In state 1 the marshal is active for players who have neither finished nor earned the
        // reward; in the other states, for those with a reward due.
        return (pQuest->bState == 1 ? !bDone && !bDue : bDue) ? 1 : 0;
    }
    return nNpcClass == MONSTER_STOCKADE_CAPTIVE && !bDone && !bDue ? 1 : 0;
}

uint8_t A5Q2Sequence(SQUESTINFO* pQuest)
{
    if (pQuest->bState != 5 && pQuest->bInGame != 0)
    {
        if (pQuest->bState == 0)
        {
            // Being asked in state 0 is what opens the quest: state 1 gives the marshal his
            // introduction, row 0. In state 5, or out of the game, the call goes on to
            // QUESTSSequenceFollow instead.
            pQuest->bState = 1;
        }
        return 1;
    }
    return QUESTSSequenceFollow(pQuest);
}

// Moves the quest to its end on the first credited claim, then gives the player his items. The
// caller has already checked that a reward is due.
void sGiveReward(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED))
    {
        if (pQuest->bState != 5)
        {
            // A5Q2Sequence follows on just from state 5 while the quest is in the game, so the
            // state is set before pSequence is called.
            QUESTSSetState(pQuest, 5, __FILE__, __LINE__);
            PALU_ASSERT_TEXT(pQuest->pSequence != nullptr, "pQuestInfo->pSequence");
            pQuest->pSequence(pQuest);
            sBroadcast(pQuest, 13, 0, 0);
        }
        pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = nullptr;
    }
    // Neither flag set means three items, which is the case for all fifteen freed. The flags are
    // read before the record is reset further down.
    const int32_t nItems = sFlag(ptGame, hPlayer, QUESTFLAG_A5_CAPTIVES_FREED_FOURTEEN) ? 2
                           : sFlag(ptGame, hPlayer, QUESTFLAG_A5_CAPTIVES_FREED_FEW)    ? 1
                                                                                        : 3;
    int32_t nMade = 0;
    for (int32_t i = 0; i < nItems; ++i)
    {
        nMade += QUESTSCreateItemForPlayer(ptGame, hPlayer, sgcRewards[i], 0, 2, 1) != nullptr ? 1 : 0;
    }
    // One item made is enough to close the reward. If none could be made, the right to it stays
    // and the player can ask the marshal again.
    if (nMade > 0)
    {
        QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A5_CAPTIVES, QUESTFLAG_COMPLETED);
        QuestsClearFlag(ptGame, hPlayer, QUESTINDEX_A5_CAPTIVES, QUESTFLAG_REWARD_DUE);
        if (SQUESTRECORD* hRecord = QUESTSGetPlayerRecord(ptGame, hPlayer))
        {
            QuestRecordResetQuest(hRecord, QUESTINDEX_A5_CAPTIVES);
        }
        QUESTSListAddGuid(&pQuest->tPlayers, UnitGetId(hPlayer));
        QUESTSSendQuestNotice(hPlayer, QUESTID_A5_CAPTIVES, 2);
    }
    QUESTSNpcTalk(ptGame, hPlayer, pqParam->hUnit);
}

// Only the marshal's two key speeches matter, and the reward speech counts only while the player
// has a reward due, so repeating it brings no second set of items.
void A5Q2NpcMessage(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (hPlayer == nullptr || pqParam->nArg1 != MONSTER_SHIELD_MARSHAL)
    {
        return;
    }
    if (pqParam->nArg2 == sgcWordIntro)
    {
        sData(pQuest)->bIntroPending = 1;
        QUESTSSetState(pQuest, 2, __FILE__, __LINE__);
        sUpdateRecords(pQuest);
        QUESTSNpcTalk(ptGame, hPlayer, pqParam->hUnit);
    }
    else if (pqParam->nArg2 == sgcWordReward && sFlag(ptGame, hPlayer, QUESTFLAG_REWARD_DUE))
    {
        sGiveReward(pQuest, pqParam);
    }
}

void A5Q2NpcActivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (hPlayer == nullptr)
    {
        return;
    }
    const int32_t nNpc = pqParam->hUnit != nullptr ? UnitGetClass(pqParam->hUnit) : -1;
    if (sFlag(ptGame, hPlayer, QUESTFLAG_REWARD_DUE))
    {
        QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, 3);
        return;
    }
    // Must come before the test for the completed flag: sGiveReward sets that flag and adds the
    // player to this list together, and the thanks in row 4 would otherwise never be offered.
    if (QUESTSQuestHasPlayer(pQuest, UnitGetId(hPlayer)))
    {
        QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, 4);
        return;
    }
    if (sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED) ||
        (pQuest->bState >= 4 && !sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED)) || pQuest->bInGame == 0 ||
        pQuest->bState >= sgcRowByState.size() || sgcRowByState[pQuest->bState] < 0)
    {
        return;
    }
    int32_t nRow = sgcRowByState[pQuest->bState];
    // Row 1 belongs to state 2. There the marshal's text 20097 gives way to 20104 for a player who
    // has opened an exit; other speakers keep their row.
    if (nRow == 1 && nNpc == MONSTER_SHIELD_MARSHAL &&
        sFlag(ptGame, hPlayer, QUESTFLAG_A5_CAPTIVES_OPENED_EXIT))
    {
        nRow = 5;
    }
    QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, nRow);
}

// Sends status 1 once, at the end of the introduction, then removes itself. With five captives
// lost the failure status must stand, so nothing is sent.
void A5Q2NpcDeactivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SA5Q2DATA* ptData = sData(pQuest);
    if (pqParam->hUnit == nullptr || UnitGetClass(pqParam->hUnit) != MONSTER_SHIELD_MARSHAL ||
        ptData->bIntroPending == 0 || ptData->nLost >= sgcLostToFail)
    {
        return;
    }
    sBroadcast(pQuest, 1);
    ptData->bIntroPending = 0;
    pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = nullptr;
}

// Works with the level left in nArg1 and the level entered in nArg2. Once five captives are lost,
// entering the two quest levels no longer counts and just the check for leaving the town remains.
void A5Q2ChangedLevel(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA5Q2DATA* ptData = sData(pQuest);
    const int32_t nTo = pqParam->nArg2;
    if ((nTo == LEVEL_WHITECAP_HEIGHTS || nTo == LEVEL_ICEFLOE_ROAD) && pQuest->bInGame != 0 &&
        ptData->nLost < sgcLostToFail)
    {
        bool bChanged = false;
        if (pQuest->bState == 1 || pQuest->bState == 2)
        {
            QUESTSSetState(pQuest, 3, __FILE__, __LINE__);
            bChanged = true;
        }
        if (pQuest->bStatus == 0)
        {
            // The player got there before the talk's end sent status 1, so it is sent now and the
            // callback that would send it again is removed.
            sBroadcast(pQuest, 1);
            pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = nullptr;
            sUpdateRecords(pQuest);
        }
        else if (bChanged)
        {
            sUpdateRecords(pQuest);
        }
        return;
    }
    if (pqParam->nArg1 != LEVEL_FROSTHOLD)
    {
        return;
    }
    QUESTSQuestRemovePlayer(pQuest, pqParam);
    if (pQuest->bState == 2 && pqParam->hPlayer != nullptr &&
        QuestsIsOpenFor(ptGame, pqParam->hPlayer, QUESTINDEX_A5_CAPTIVES))
    {
        QUESTSSetState(pQuest, 3, __FILE__, __LINE__);
        sUpdateRecords(pQuest);
        if (pQuest->bStatus == 0 && pQuest->bInGame != 0 && ptData->nLost < sgcLostToFail)
        {
            sBroadcast(pQuest, 1);
            pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = nullptr;
        }
    }
}

// A dead jailer frees captives, a dead freed captive changes neither the freed nor the lost count,
// and any other death reported here counts as one lost. Deaths of group members also bring their
// exit closer to closing.
void A5Q2MonsterKilled(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA5Q2DATA* ptData = sData(pQuest);
    const HUNIT hDead = pqParam->hUnit;
    if (pQuest->bInGame == 0)
    {
        return;
    }
    bool bCheckLost = true;
    if (hDead != nullptr && sIsMonsterOf(hDead, MONSTER_STOCKADE_JAILER))
    {
        const HROOM hRoom = UnitGetRoom(hDead);
        if (hRoom != nullptr)
        {
            // A5Q2OpenGroupExit later looks for this body in the rooms around the player, so the
            // room must not be released with the body in it.
            DungeonSetRoomReleaseFlag(hRoom, 0);
        }
        sForEachNearUnit(hRoom,
                         [&](HUNIT hUnit)
                         {
                             const int32_t nMode = UnitGetMode(hUnit);
                             const uint32_t dwId = UnitGetId(hUnit);
                             // A captive is freed once; the list holds every captive.
                             if (!sIsMonsterOf(hUnit, MONSTER_STOCKADE_CAPTIVE) || nMode == MONMODE_DEATH ||
                                 nMode == MONMODE_DEAD ||
                                 UnitGetDistanceToUnit(hUnit, hDead) > sgcFreeDistance ||
                                 sIsFreed(ptData, dwId) ||
                                 ptData->nFreedListed >= static_cast<int32_t>(ptData->dwFreed.size()))
                             {
                                 return;
                             }
                             // The list and the count grow together. A captive near two dying
                             // jailers is found in the list the second time and not counted again,
                             // and nFreed cannot pass 15.
                             ptData->dwFreed[ptData->nFreedListed++] = dwId;
                             ++ptData->nFreed;
                         });
    }
    else if (hDead != nullptr && sIsFreed(ptData, UnitGetId(hDead)))
    {
        bCheckLost = false;
    }
    else
    {
        ++ptData->nLost;
    }
    // The status test makes the failure go out once, although further losses keep raising nLost
    // past 5.
    if (bCheckLost && ptData->nLost >= sgcLostToFail && pQuest->bStatus != QUESTSTATUS_COMPLETED)
    {
        sBroadcast(pQuest, QUESTSTATUS_COMPLETED);
        ptData->bIntroPending = 0;
        sSawTheEnd(ptGame);
    }
    const int32_t nGroup = sGroupOf(ptData, hDead);
    // Freed or not, a dead member will never walk out, so he counts as gone; otherwise the exit
    // would wait for him. A jailer belongs to no group and gives -1.
    if (nGroup >= 0 && ++ptData->nGone[nGroup] >= sgcGroupSize)
    {
        ptData->bGroupDone[nGroup] = 1;
    }
}

void A5Q2PlayerStarted(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (hPlayer == nullptr)
    {
        return;
    }
    // This flag describes exits of the current game, so one kept in the record from an earlier
    // game must not change the marshal's text. It is cleared before the early return, for finished
    // players too.
    QuestsClearFlag(ptGame, hPlayer, QUESTINDEX_A5_CAPTIVES, QUESTFLAG_A5_CAPTIVES_OPENED_EXIT);
    if (sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED) || sFlag(ptGame, hPlayer, QUESTFLAG_CLOSED) ||
        sFlag(ptGame, hPlayer, QUESTFLAG_REWARD_DUE))
    {
        return;
    }
    // State 3 is tested first because sUpdateRecords does not clear the flag for state 2, and a
    // record can carry both.
    if (sFlag(ptGame, hPlayer, QUESTFLAG_A5_CAPTIVES_REACHED_STATE3))
    {
        pQuest->bState = 3;
        pQuest->bStatus = 1;
    }
    else if (sFlag(ptGame, hPlayer, QUESTFLAG_A5_CAPTIVES_REACHED_STATE2))
    {
        pQuest->bState = 2;
        pQuest->bStatus = 1;
    }
}

void A5Q2PlayerJoined(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    if (pqParam->hPlayer != nullptr)
    {
        QuestsClearFlag(pQuest->ptGame, pqParam->hPlayer, QUESTINDEX_A5_CAPTIVES,
                        QUESTFLAG_A5_CAPTIVES_OPENED_EXIT);
    }
}

// A jailer (434) dead in mode 12 within 15 of the unit near the player's
// room; the last found.
HUNIT sDeadJailerNear(HUNIT hCentre, HUNIT hUnit)
{
    HUNIT hFound = nullptr;
    sForEachNearUnit(hCentre != nullptr ? UnitGetRoom(hCentre) : nullptr,
                     [&](HUNIT hOne)
                     {
                         // The mode must be MONMODE_DEAD, the body at rest, not the dying mode
                         // before it. A null unit drops the distance test, so a body in the rooms
                         // searched is enough.
                         if (sIsMonsterOf(hOne, MONSTER_STOCKADE_JAILER) &&
                             UnitGetMode(hOne) == MONMODE_DEAD &&
                             (hUnit == nullptr || UnitGetDistanceToUnit(hOne, hUnit) <= sgcFreeDistance))
                         {
                             hFound = hOne;
                         }
                     });
    return hFound;
}

} // namespace

// Captives not yet freed or lost, with five assumed for each group still to appear. One group
// placed with 2 freed and 1 lost gives 5 - 2 - 1 + 10 = 12. The filter test matters because
// another quest's data block would be read as this one's.
int32_t A5Q2CountRemaining(SQUESTINFO* pQuest)
{
    if (pQuest == nullptr || pQuest->pData == nullptr || pQuest->eFilter != QUESTINDEX_A5_CAPTIVES)
    {
        return 0;
    }
    const SA5Q2DATA* ptData = sData(pQuest);
    int32_t nRemaining = ptData->nSpawned - ptData->nFreed - ptData->nLost;
    for (const uint8_t bPlaced : ptData->bPlaced)
    {
        nRemaining += bPlaced == 0 ? sgcGroupSize : 0;
    }
    return nRemaining > 0 ? nRemaining : 0;
}

BOOL A5Q2IsDeadMonsterNear(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hUnit)
{
    if (sQuest(ptGame) == nullptr)
    {
        return 0;
    }
    HUNIT hCentre = hPlayer;
    if (hCentre == nullptr)
    {
        // Without a player the search starts from the first client's player in game type 3, and
        // from the unit itself in other types. A client with no player unit gives a null centre,
        // and the answer is 0.
        SCLIENT* ptFirst = ptGame->bGameType == 3 ? ClientGetFirstOfGame(ptGame) : nullptr;
        hCentre = ptFirst != nullptr ? ClientGetPlayerUnit(ptFirst, 0) : hUnit;
    }
    return sDeadJailerNear(hCentre, nullptr) != nullptr ? 1 : 0;
}

// Called for a captive, it opens his group's exit beside a dead jailer and then lets sTally judge
// the quest. With no body near it returns before a mark is set, so it can be called again.
void A5Q2OpenGroupExit(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hUnit)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr || hPlayer == nullptr)
    {
        return;
    }
    SA5Q2DATA* ptData = sData(pQuest);
    const int32_t nGroup = sGroupOf(ptData, hUnit);
    if (nGroup < 0 || ptData->bExitPlaced[nGroup] != 0)
    {
        return;
    }
    const HUNIT hJailer = sDeadJailerNear(hPlayer, hUnit);
    if (hJailer == nullptr)
    {
        return;
    }
    // Set before the object is tried, so each group gets one attempt and one tally, even when no
    // exit could be placed.
    ptData->bExitPlaced[nGroup] = 1;
    const int32_t nX = UnitGetPosX(hJailer) + 2;
    const int32_t nY = UnitGetPosY(hJailer);
    const HROOM hRoom = QuestsRoomHolding(UnitGetRoom(hJailer), nX, nY);
    HUNIT hExit = nullptr;
    if (hRoom != nullptr)
    {
        // Three places are tried. With the jailer at x 100 they are x 102, then x 100, then a free
        // spot searched for from x 102.
        hExit =
            SUnitAllocUnit(UNIT_OBJECT, OBJECT_WAY_OUT, nX, nY, ptGame, hRoom, 1, OBJECTMODE_OPERATING, 0);
        if (hExit == nullptr)
        {
            hExit = SUnitAllocUnit(UNIT_OBJECT, OBJECT_WAY_OUT, nX - 2, nY, ptGame, hRoom, 1,
                                   OBJECTMODE_OPERATING, 0);
        }
        if (hExit == nullptr)
        {
            SUNITPOINT tSpot = {nX, nY};
            HROOM hFree = nullptr;
            QUESTSFindFreeSpot(hRoom, &tSpot, 2, 0x8000, &hFree);
            hExit = hFree != nullptr ? SUnitAllocUnit(UNIT_OBJECT, OBJECT_WAY_OUT, tSpot.nX, tSpot.nY, ptGame,
                                                      hFree, 1, OBJECTMODE_OPERATING, 0)
                                     : nullptr;
        }
    }
    if (hExit != nullptr)
    {
        ptData->bExitOpened[nGroup] = 1;
        ptData->dwExitId[nGroup] = UnitGetId(hExit);
        // Starts the timed runs of A5Q2ExitHook, which open and later close the exit. Without this
        // event the object would stay in its first mode.
        QuestsScheduleEvent(ptGame, hExit, QUESTS_OBJECT_EVENT_QUEST, sgcExitDelay);
        DungeonSetRoomReleaseFlag(UnitGetRoom(hExit), 0);
    }
    sTally(pQuest, hPlayer);
}

// Answers 1 with the exit's handle, or 0 when none was opened or the object is no longer found; on
// 0 the caller's variable is left as it was.
BOOL A5Q2GetGroupExit(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT* phObject)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr)
    {
        return 0;
    }
    const SA5Q2DATA* ptData = sData(pQuest);
    const int32_t nGroup = sGroupOf(ptData, hUnit);
    const HUNIT hExit = nGroup >= 0 && ptData->bExitOpened[nGroup] != 0
                            ? SUnitFindUnit(ptGame, UNIT_OBJECT, ptData->dwExitId[nGroup])
                            : nullptr;
    if (hExit == nullptr)
    {
        return 0;
    }
    if (phObject != nullptr)
    {
        *phObject = hExit;
    }
    return 1;
}

void A5Q2CountGroupExit(SGAMEDATA* ptGame, HUNIT hUnit)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr || pQuest->bInGame == 0)
    {
        return;
    }
    SA5Q2DATA* ptData = sData(pQuest);
    const int32_t nGroup = sGroupOf(ptData, hUnit);
    // The fifth member gone finishes the group. Deaths counted in A5Q2MonsterKilled add to the
    // same number, so the fifth may be reached from either side.
    if (nGroup >= 0 && ++ptData->nGone[nGroup] > sgcGroupSize - 1)
    {
        ptData->bGroupDone[nGroup] = 1;
    }
}

BOOL A5Q2HasGroupExited(SGAMEDATA* ptGame, HUNIT hUnit)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr || pQuest->bInGame == 0)
    {
        return 0;
    }
    const SA5Q2DATA* ptData = sData(pQuest);
    const int32_t nGroup = sGroupOf(ptData, hUnit);
    // True from the first member gone, whether he walked out or died, and not just when the whole
    // group has left.
    return nGroup >= 0 && ptData->nGone[nGroup] != 0 ? 1 : 0;
}

void A5Q2AiRaiseStatus(SGAMEDATA* ptGame)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest != nullptr && pQuest->bInGame != 0 && pQuest->bStatus != 5 &&
        sData(pQuest)->nLost < sgcLostToFail)
    {
        sBroadcast(pQuest, 5);
    }
}

// Runs for each of the three objects: it makes sure the quest has started, takes a free group slot
// and fills it with captives.
void A5Q2ObjInitFunc62(SOBJECTINITPARAM* ptParam)
{
    SGAMEDATA* ptGame = ptParam->ptGame;
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr || pQuest->bInGame == 0)
    {
        return;
    }
    SA5Q2DATA* ptData = sData(pQuest);
    if (pQuest->bState < 2)
    {
        QUESTSSetState(pQuest, 2, __FILE__, __LINE__);
    }
    if (pQuest->bStatus == 0 && ptData->nLost < sgcLostToFail)
    {
        sBroadcast(pQuest, 1);
    }
    int32_t nGroup = -1;
    for (int32_t g = 0; g < sgcGroups; ++g)
    {
        if (ptData->bPlaced[g] != 0)
        {
            // The same object again (its room reloaded): its group stands.
            if (ptData->tPosition[g].nX == ptParam->nX && ptData->tPosition[g].nY == ptParam->nY)
            {
                return;
            }
        }
        else if (nGroup < 0)
        {
            nGroup = g;
        }
    }
    if (nGroup < 0)
    {
        // With the slots all taken by objects at other positions, a further object gets no
        // captives.
        return;
    }
    ptData->tPosition[nGroup] = {ptParam->nX, ptParam->nY};
    int32_t nMade = 0;
    // Failed spawns use up a try but leave no gap in the member list, since nMade rises just on
    // success.
    for (int32_t nTry = 0; nTry < sgcSpawnTries && nMade < sgcGroupSize; ++nTry)
    {
        const HUNIT hCaptive = MonSpawnAt(ptGame, ptParam->hRoom, ptParam->nX, ptParam->nY,
                                          MONSTER_STOCKADE_CAPTIVE, MONMODE_NEUTRAL, 5, 0);
        if (hCaptive == nullptr)
        {
            continue;
        }
        UnitChangeFlags(hCaptive, sgcQuestUnitFlags, 1);
        ptData->dwMembers[nGroup][nMade++] = UnitGetId(hCaptive);
        QUESTSAttachUnitToQuest(ptGame, hCaptive, QUESTID_A5_CAPTIVES);
    }
    // The number really made is added, not five, so that sTally can still balance when some
    // captives could not be spawned.
    ptData->nSpawned += nMade;
    ptData->bPlaced[nGroup] = 1;
    ptData->bExitPlaced[nGroup] = 0;
}

// Moves an exit one step per run: operating, opened, then the two special modes. It schedules its
// own next run, so the steps need no other driver.
void A5Q2ExitHook(SGAMEDATA* ptGame, SQUESTINFO* pQuest, HUNIT hObject)
{
    if (pQuest == nullptr || pQuest->pData == nullptr || pQuest->eFilter != QUESTINDEX_A5_CAPTIVES)
    {
        return;
    }
    SA5Q2DATA* ptData = sData(pQuest);
    int32_t nGroup = -1;
    for (int32_t g = 0; g < sgcGroups; ++g)
    {
        nGroup = ptData->bExitOpened[g] != 0 && ptData->dwExitId[g] == UnitGetId(hObject) ? g : nGroup;
    }
    if (nGroup < 0)
    {
        return;
    }
    switch (UnitGetMode(hObject))
    {
    case OBJECTMODE_OPERATING:
        UnitSetMode(hObject, OBJECTMODE_OPENED);
        break;
    case OBJECTMODE_OPENED:
        // The hold starts counting when the whole group is gone. Runs one to five raise it to 5;
        // the sixth makes it 6, which is over the limit, and the exit begins to close in that same
        // run.
        if (ptData->bGroupDone[nGroup] != 0 && ++ptData->nExitHold[nGroup] > sgcExitHoldRuns)
        {
            ptData->bExitClosing[nGroup] = 1;
        }
        if (ptData->bExitClosing[nGroup] != 0)
        {
            UnitSetMode(hObject, OBJECTMODE_SPECIAL1);
        }
        break;
    case OBJECTMODE_SPECIAL1:
        UnitSetMode(hObject, OBJECTMODE_SPECIAL2);
        break;
    default:
        break;
    }
    QuestsScheduleEvent(ptGame, hObject, QUESTS_OBJECT_EVENT_QUEST, sgcExitDelay);
}

// Unlike the hunt, this quest has no status filter and also listens for joining players. The
// NPCDEACTIVATE entry set here may be removed during play, so other code should not count on it
// being present.
void A5Q2Init(SQUESTINFO* pQuest)
{
    pQuest->pCallback.fill(nullptr);
    pQuest->pCallback[QUESTCALLBACK_NPCACTIVATE] = A5Q2NpcActivate;
    pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = A5Q2NpcDeactivate;
    pQuest->pCallback[QUESTCALLBACK_CHANGEDLEVEL] = A5Q2ChangedLevel;
    pQuest->pCallback[QUESTCALLBACK_MONSTERKILLED] = A5Q2MonsterKilled;
    pQuest->pCallback[QUESTCALLBACK_PLAYERLEAVINGGAME] = QUESTSLeaveRemovePlayerFromLists;
    pQuest->pCallback[QUESTCALLBACK_NPCMESSAGE] = A5Q2NpcMessage;
    pQuest->pCallback[QUESTCALLBACK_PLAYERSTARTEDGAME] = A5Q2PlayerStarted;
    pQuest->pCallback[QUESTCALLBACK_PLAYERJOINEDGAME] = A5Q2PlayerJoined;
    pQuest->bState = 0;
    pQuest->bActive = 1;
    pQuest->pNpcTexts = sgcTexts;
    pQuest->eFilter = QUESTINDEX_A5_CAPTIVES;
    pQuest->pStatusFilter = nullptr;
    pQuest->bDoneState = 4;
    pQuest->pActiveFilter = A5Q2ActiveFilter;
    pQuest->pSequence = A5Q2Sequence;
    pQuest->nNextQuest = QUESTID_A5_PRISONER;
    SA5Q2DATA* ptData = QuestsAllocData<SA5Q2DATA>(pQuest);
    // The list is prepared as soon as the block exists, before a leaving player can bring the
    // leave handler to it.
    QUESTSListClear(&ptData->tIds);
}
