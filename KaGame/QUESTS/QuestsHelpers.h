#pragma once
// What every quest script shares: the player's flags at a record index,
// walks over the game's players and over a player's party, where a unit
// stands, the status broadcast, a script's data block, object events, and
// the act introductions' and hinting characters' talk.
#include <cstdint>
#include <new>
#include <span>
#include <type_traits>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/QuestRecord/QuestRecord.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/UnitObject.h"
#include "KaCommon/UNITS/Units.h"
#include "KaCommon/DATATBLS/Objects.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/QUESTS/QuestsInternal.h"
#include "KaGame/UNIT/Party.h"
#include "KaGame/UNIT/SUnit.h"

// A player's flag at a record index of the game's difficulty (FALSE without
// a record).
inline bool QuestsFlag(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nIndex, int nFlag)
{
    SQUESTRECORD* hRecord = QUESTSGetPlayerRecord(ptGame, hPlayer);
    return hRecord != nullptr && QuestRecordGetFlag(hRecord, nIndex, nFlag) != 0;
}
inline void QuestsSetFlag(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nIndex, int nFlag)
{
    if (SQUESTRECORD* hRecord = QUESTSGetPlayerRecord(ptGame, hPlayer))
    {
        QuestRecordSetFlag(hRecord, nIndex, nFlag);
    }
}
inline void QuestsClearFlag(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nIndex, int nFlag)
{
    if (SQUESTRECORD* hRecord = QUESTSGetPlayerRecord(ptGame, hPlayer))
    {
        QuestRecordClearFlag(hRecord, nIndex, nFlag);
    }
}
// Neither taken the reward nor been given it.
inline bool QuestsIsOpenFor(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nIndex)
{
    return !QuestsFlag(ptGame, hPlayer, nIndex, QUESTFLAG_COMPLETED) &&
           !QuestsFlag(ptGame, hPlayer, nIndex, QUESTFLAG_REWARD_DUE);
}

// The level a unit stands in, 0 without a room; its act index, -1 without.
inline int32_t QuestsUnitLevel(HUNIT hUnit)
{
    const HROOM hRoom = hUnit != nullptr ? UnitGetRoom(hUnit) : nullptr;
    return hRoom != nullptr ? DungeonGetRoomLevelId(hRoom) : 0;
}
inline int32_t QuestsUnitAct(HUNIT hUnit)
{
    const HROOM hRoom = hUnit != nullptr ? UnitGetRoom(hUnit) : nullptr;
    return hRoom != nullptr ? DrlgGetActNum(DungeonGetRoomLevelId(hRoom)) : -1;
}

// The player's character level (his base stat 12).
inline int32_t QuestsPlayerLevel(HUNIT hPlayer)
{
    return StatsGetUnitBaseStat(hPlayer, STAT_LEVEL, 0);
}

// Calls fn(hPlayer) for every player of the game.
template <typename Fn> void QuestsForEachPlayer(SGAMEDATA* ptGame, Fn&& fn)
{
    SUnitIterateUnits(ptGame, SUNIT_LIST_PLAYERS, &fn,
                      [](SGAMEDATA*, HUNIT hPlayer, void* pData) -> int32_t
                      {
                          (*static_cast<std::remove_reference_t<Fn>*>(pData))(hPlayer);
                          return 0;
                      });
}

// Calls fn(hMember) for every member of the player's party (nothing when he
// is in none).
template <typename Fn> void QuestsForEachPartyMember(SGAMEDATA* ptGame, HUNIT hPlayer, Fn&& fn)
{
    const uint16_t wPartyId = SUnitGetPartyId(hPlayer);
    if (wPartyId == PARTY_NONE)
    {
        return;
    }
    PartyForEachMember(
        ptGame, wPartyId,
        [](SGAMEDATA*, HUNIT hMember, void* pData)
        { (*static_cast<std::remove_reference_t<Fn>*>(pData))(hMember); },
        &fn);
}

// Calls fn(hMember) for each member of the player's party for whom the quest
// at the index is open and who stands in the act index.
template <typename Fn>
void QuestsForEachOpenPartyMember(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nIndex, int32_t nAct, Fn&& fn)
{
    QuestsForEachPartyMember(ptGame, hPlayer,
                             [&](HUNIT hMember)
                             {
                                 if (QuestsIsOpenFor(ptGame, hMember, nIndex) &&
                                     QuestsUnitAct(hMember) == nAct)
                                 {
                                     fn(hMember);
                                 }
                             });
}

// Every player for whom the quest at the index is open saw its end: flag 14
// and the quest-done message for the quest id.
inline void QuestsSendSawDone(SGAMEDATA* ptGame, int32_t nIndex, int32_t nQuestId)
{
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            if (QuestsIsOpenFor(ptGame, hPlayer, nIndex))
                            {
                                QuestsSetFlag(ptGame, hPlayer, nIndex, QUESTFLAG_SAW_COMPLETED);
                                QUESTSSendQuestDone(hPlayer, nQuestId, 0);
                            }
                        });
}

// Whether a live player stands closer than nDistance to the unit (a quest
// character waits for the players to step away before it leaves).
inline bool QuestsLivePlayerWithin(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nDistance)
{
    struct SNEAR
    {
        HUNIT hUnit;
        int32_t nDistance;
        bool bNear;
    } tNear{hUnit, nDistance, false};
    SUnitIterateLivePlayers(
        ptGame,
        [](SGAMEDATA*, HUNIT hPlayer, void* pData)
        {
            auto* ptNear = static_cast<SNEAR*>(pData);
            if (UnitGetDistanceToUnit(hPlayer, ptNear->hUnit) < ptNear->nDistance)
            {
                ptNear->bNear = true;
            }
        },
        &tNear);
    return tNear.bNear;
}

// Queues the event code on every player credited at the record index.
inline void QuestsQueueEventOnCredited(SGAMEDATA* ptGame, int32_t nIndex, uint16_t wCode)
{
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            if (QuestsFlag(ptGame, hPlayer, nIndex, QUESTFLAG_CREDITED))
                            {
                                SUnitQueueEventCode(hPlayer, wCode, hPlayer);
                            }
                        });
}

// Whether the unit stands in the room or in a room near his own that is it
// (FALSE without either room).
inline bool QuestsInOrNearRoom(HUNIT hUnit, HROOM hRoom)
{
    const HROOM hUnitRoom = UnitGetRoom(hUnit);
    if (hUnitRoom == nullptr || hRoom == nullptr)
    {
        return false;
    }
    if (hUnitRoom == hRoom)
    {
        return true;
    }
    HROOM* phNear = nullptr;
    int32_t nNear = 0;
    DungeonGetNearRooms(hUnitRoom, &phNear, &nNear);
    for (int32_t i = 0; i < nNear; ++i)
    {
        if (phNear[i] == hRoom)
        {
            return true;
        }
    }
    return false;
}

// Every player for whom the quest at the index is open gets the running mark
// while the quest runs, and one of the ended marks once it was completed.
inline void QuestsSetProgressFlags(SQUESTINFO* pQuest, int32_t nIndex)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            if (!QuestsIsOpenFor(ptGame, hPlayer, nIndex))
                            {
                                return;
                            }
                            if (pQuest->bState == 2)
                            {
                                QuestsSetFlag(ptGame, hPlayer, nIndex, QUESTFLAG_MARK_RUNNING);
                            }
                            else if (pQuest->bState == 3)
                            {
                                QuestsSetFlag(ptGame, hPlayer, nIndex,
                                              pQuest->bStatus == 1 ? QUESTFLAG_MARK_ENDED_STATUS1
                                                                   : QUESTFLAG_MARK_ENDED_OTHER);
                            }
                        });
}

// A status broadcast's per-player step: the player is sent the quest's
// status unless he is done with it or it is closed for him, or when he took
// part in or saw its end.
template <int32_t nQuestId, int32_t nIndex> int32_t QuestsStatusStep(SGAMEDATA* ptGame, HUNIT hPlayer, void*)
{
    const auto fnFlag = [&](int nFlag) { return QuestsFlag(ptGame, hPlayer, nIndex, nFlag); };
    if ((!fnFlag(QUESTFLAG_COMPLETED) && !fnFlag(QUESTFLAG_CLOSED)) || fnFlag(QUESTFLAG_CREDITED) ||
        fnFlag(QUESTFLAG_SAW_COMPLETED))
    {
        QUESTSSendQuestStatus(ptGame, hPlayer, nQuestId);
    }
    return 0;
}

// Sets the quest's status without a notice; the shared status test picks the
// players it is sent to (all of them when bIterate is set).
template <int32_t nQuestId, int32_t nIndex>
void QuestsSetStatusForAll(SQUESTINFO* pQuest, uint8_t bStatus, BOOL bIterate, HUNIT hUnit = nullptr)
{
    pQuest->bNotice = 0;
    QUESTSSetStatus(pQuest, bStatus, hUnit, QuestsStatusStep<nQuestId, nIndex>, bIterate);
}

// The game's record of the quest when its script made its data block (a
// record without one is not the script's) and, with a filter of 0 or more,
// the record indexes its flags by that filter; else null.
inline SQUESTINFO* QuestsGetScriptQuest(SGAMEDATA* ptGame, int32_t nQuestId, int32_t eFilter = -1)
{
    SQUESTINFO* pQuest = ptGame != nullptr ? QUESTSGetQuestInfo(ptGame, nQuestId) : nullptr;
    return pQuest != nullptr && pQuest->pData != nullptr && (eFilter < 0 || pQuest->eFilter == eFilter)
               ? pQuest
               : nullptr;
}

// The fields every small script (introductions, talk-only quests) sets
// first: no callbacks, no sequence and no data, active, state and status 0,
// and the record index its flags use.
inline void QuestsInitSmallQuest(SQUESTINFO* pQuest, int32_t eFilter)
{
    pQuest->pCallback.fill(nullptr);
    pQuest->bActive = 1;
    pQuest->bState = 0;
    pQuest->bStatus = 0;
    pQuest->pData = nullptr;
    pQuest->pSequence = nullptr;
    pQuest->eFilter = eFilter;
}

// The data block of a script, from the game's pool and zeroed.
template <typename T> T* QuestsAllocData(SQUESTINFO* pQuest)
{
    void* pMemory = SrvAllocGameMemory(pQuest->ptGame, sizeof(T), __LINE__);
    PALU_ASSERT(pMemory != nullptr);
    T* ptData = new (pMemory) T{};
    pQuest->pData = ptData;
    return ptData;
}
template <typename T> T* QuestsData(SQUESTINFO* pQuest)
{
    return static_cast<T*>(pQuest->pData);
}

// An object's quest event (7) and its end of operation (1).
constexpr int32_t QUESTS_OBJECT_EVENT_END_OPERATE = 1;
constexpr int32_t QUESTS_OBJECT_EVENT_QUEST = 7;

// Schedules the unit's event of the kind nDelay frames from now.
inline void QuestsScheduleEvent(SGAMEDATA* ptGame, HUNIT hUnit, int32_t eKind, int32_t nDelay)
{
    EventAddUnitEvent(ptGame, hUnit, eKind, static_cast<int32_t>(ptGame->dwFrame) + nDelay, 0, 0);
}

// Puts the object into mode 1 and ends that mode after its row's frames.
inline void QuestsOperateObject(SGAMEDATA* ptGame, HUNIT hObject)
{
    UnitSetMode(hObject, OBJECTMODE_OPERATING);
    const SOBJECTDATA* ptRow = UnitGetObjectRow(hObject);
    QuestsScheduleEvent(ptGame, hObject, QUESTS_OBJECT_EVENT_END_OPERATE,
                        ptRow != nullptr ? ptRow->nFrameCnt[OBJECTMODE_OPERATING] / 256 : 0);
}

// The room that holds the point: the unit's room or one of its near rooms.
inline HROOM QuestsRoomHolding(HROOM hRoom, int32_t nX, int32_t nY)
{
    if (hRoom == nullptr)
    {
        return nullptr;
    }
    const auto fnHolds = [&](HROOM hCandidate)
    {
        const auto& rc = hCandidate->tCoords;
        return nX >= rc.nX && nX < rc.nX + rc.nSizeGameX && nY >= rc.nY && nY < rc.nY + rc.nSizeGameY;
    };
    if (fnHolds(hRoom))
    {
        return hRoom;
    }
    HROOM* phNear = nullptr;
    int32_t nNear = 0;
    DungeonGetNearRooms(hRoom, &phNear, &nNear);
    for (int32_t i = 0; i < nNear; ++i)
    {
        if (phNear[i] != nullptr && fnHolds(phNear[i]))
        {
            return phNear[i];
        }
    }
    return nullptr;
}

// An act introduction's greeting character, the character class it greets
// specially (another greeting row), and the words that mean the player heard
// it (the same word twice when it has one).
struct SQUESTINTRONPC
{
    int32_t nNpc;
    int32_t nPlayerClass;
    int32_t nWordA;
    int32_t nWordB;
};
// An introduction's NPC activation (the greeting row unless the player heard
// it) and NPC message (the word marks the greeting heard).
void QuestsIntroActivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam, std::span<const SQUESTINTRONPC> tNpcs);
void QuestsIntroMessage(SQUESTINFO* pQuest, SQUESTPARAM* pqParam, std::span<const SQUESTINTRONPC> tNpcs);

// A hinting character's row, drawn once from the player's seed: row 0 or 1
// (the two quest hints) while the quest is open to him, else one of the
// general hints in rows 2 to 4.
int32_t QuestsHintRow(HUNIT hPlayer, bool bQuestHints);
