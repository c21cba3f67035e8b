#pragma once
// What the act-1 quest scripts share: the player's flags at a record index,
// walks over the game's players and over a player's party, where a unit
// stands, and the script entry points that the quest hooks and the other
// act-1 scripts call.
#include <cstdint>
#include <new>
#include <span>
#include <type_traits>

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
inline bool A1Flag(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nIndex, int nFlag)
{
    SQUESTRECORD* hRecord = QUESTSGetPlayerRecord(ptGame, hPlayer);
    return hRecord != nullptr && QuestRecordGetFlag(hRecord, nIndex, nFlag) != 0;
}
inline void A1SetFlag(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nIndex, int nFlag)
{
    if (SQUESTRECORD* hRecord = QUESTSGetPlayerRecord(ptGame, hPlayer))
    {
        QuestRecordSetFlag(hRecord, nIndex, nFlag);
    }
}
inline void A1ClearFlag(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nIndex, int nFlag)
{
    if (SQUESTRECORD* hRecord = QUESTSGetPlayerRecord(ptGame, hPlayer))
    {
        QuestRecordClearFlag(hRecord, nIndex, nFlag);
    }
}
// Neither taken the reward nor been given it.
inline bool A1IsOpenFor(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nIndex)
{
    return !A1Flag(ptGame, hPlayer, nIndex, QUESTFLAG_DONE) &&
           !A1Flag(ptGame, hPlayer, nIndex, QUESTFLAG_REWARD_DUE);
}

// The level a unit stands in, 0 without a room; its act index, -1 without.
inline int32_t A1UnitLevel(HUNIT hUnit)
{
    const HROOM hRoom = hUnit != nullptr ? UnitGetRoom(hUnit) : nullptr;
    return hRoom != nullptr ? DungeonGetRoomLevelId(hRoom) : 0;
}
inline int32_t A1UnitAct(HUNIT hUnit)
{
    const HROOM hRoom = hUnit != nullptr ? UnitGetRoom(hUnit) : nullptr;
    return hRoom != nullptr ? DrlgGetActNum(DungeonGetRoomLevelId(hRoom)) : -1;
}

// The player's character level (his base stat 12).
inline int32_t A1PlayerLevel(HUNIT hPlayer)
{
    return StatsGetUnitBaseStat(hPlayer, 12, 0);
}

// Calls fn(hPlayer) for every player of the game.
template <typename Fn> void A1ForEachPlayer(SGAMEDATA* ptGame, Fn&& fn)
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
template <typename Fn> void A1ForEachPartyMember(SGAMEDATA* ptGame, HUNIT hPlayer, Fn&& fn)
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

// For every player with flag 13 at the index, each member of his party who
// has neither flag 0 nor flag 1 there and stands in act index 0 gets flags
// 13 and 1.
inline void A1CreditParties(SGAMEDATA* ptGame, int32_t nIndex)
{
    A1ForEachPlayer(ptGame,
                    [&](HUNIT hPlayer)
                    {
                        if (!A1Flag(ptGame, hPlayer, nIndex, QUESTFLAG_CREDITED))
                        {
                            return;
                        }
                        A1ForEachPartyMember(ptGame, hPlayer,
                                             [&](HUNIT hMember)
                                             {
                                                 if (A1IsOpenFor(ptGame, hMember, nIndex) &&
                                                     A1UnitAct(hMember) == 0)
                                                 {
                                                     A1SetFlag(ptGame, hMember, nIndex, QUESTFLAG_CREDITED);
                                                     A1SetFlag(ptGame, hMember, nIndex, QUESTFLAG_REWARD_DUE);
                                                 }
                                             });
                    });
}

// Calls fn(hMember) for each member of the player's party for whom the quest
// at the index is open and who stands in the act index.
template <typename Fn>
void A1ForEachOpenPartyMember(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nIndex, int32_t nAct, Fn&& fn)
{
    A1ForEachPartyMember(ptGame, hPlayer,
                         [&](HUNIT hMember)
                         {
                             if (A1IsOpenFor(ptGame, hMember, nIndex) && A1UnitAct(hMember) == nAct)
                             {
                                 fn(hMember);
                             }
                         });
}

// Every player for whom the quest at the index is open saw its end: flag 14
// and the quest-done message for the quest id.
inline void A1SendSawDone(SGAMEDATA* ptGame, int32_t nIndex, int32_t nQuestId)
{
    A1ForEachPlayer(ptGame,
                    [&](HUNIT hPlayer)
                    {
                        if (A1IsOpenFor(ptGame, hPlayer, nIndex))
                        {
                            A1SetFlag(ptGame, hPlayer, nIndex, QUESTFLAG_SAW_DONE);
                            QUESTSSendQuestDone(hPlayer, nQuestId, 0);
                        }
                    });
}

// Whether a live player stands closer than nDistance to the unit (a quest
// character waits for the players to step away before it leaves).
inline bool A1LivePlayerWithin(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nDistance)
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
inline void A1QueueEventOnCredited(SGAMEDATA* ptGame, int32_t nIndex, uint16_t wCode)
{
    A1ForEachPlayer(ptGame,
                    [&](HUNIT hPlayer)
                    {
                        if (A1Flag(ptGame, hPlayer, nIndex, QUESTFLAG_CREDITED))
                        {
                            SUnitQueueEventCode(hPlayer, wCode, hPlayer);
                        }
                    });
}

// Whether the unit stands in the room or in a room near his own that is it
// (FALSE without either room).
inline bool A1InOrNearRoom(HUNIT hUnit, HROOM hRoom)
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

// Every player for whom the quest at the index is open gets flag 2 while the
// quest runs (state 2), and flag 3 or 4 once it was completed (state 3, by
// status 1 or another).
inline void A1SetProgressFlags(SQUESTINFO* pQuest, int32_t nIndex)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    A1ForEachPlayer(ptGame,
                    [&](HUNIT hPlayer)
                    {
                        if (!A1IsOpenFor(ptGame, hPlayer, nIndex))
                        {
                            return;
                        }
                        if (pQuest->bState == 2)
                        {
                            A1SetFlag(ptGame, hPlayer, nIndex, 2);
                        }
                        else if (pQuest->bState == 3)
                        {
                            A1SetFlag(ptGame, hPlayer, nIndex, pQuest->bStatus == 1 ? 3 : 4);
                        }
                    });
}

// A status broadcast's per-player step: the player is sent the quest's
// status unless he is done with it or it is closed for him, or when he took
// part in or saw its end.
template <int32_t nQuestId, int32_t nIndex> int32_t A1StatusTest(SGAMEDATA* ptGame, HUNIT hPlayer, void*)
{
    const auto fnFlag = [&](int nFlag) { return A1Flag(ptGame, hPlayer, nIndex, nFlag); };
    if ((!fnFlag(QUESTFLAG_DONE) && !fnFlag(QUESTFLAG_CLOSED)) || fnFlag(QUESTFLAG_CREDITED) ||
        fnFlag(QUESTFLAG_SAW_DONE))
    {
        QUESTSSendQuestStatus(ptGame, hPlayer, nQuestId);
    }
    return 0;
}

// Sets the quest's status without a notice; the shared status test picks the
// players it is sent to (all of them when bIterate is set).
template <int32_t nQuestId, int32_t nIndex>
void A1SetStatusForAll(SQUESTINFO* pQuest, uint8_t bStatus, BOOL bIterate, HUNIT hUnit = nullptr)
{
    pQuest->bNotice = 0;
    QUESTSSetStatus(pQuest, bStatus, hUnit, A1StatusTest<nQuestId, nIndex>, bIterate);
}

// The game's record of the quest when its script made its data block (a
// record without one is not the script's), else null.
inline SQUESTINFO* A1QuestWithData(SGAMEDATA* ptGame, int32_t nQuestId)
{
    SQUESTINFO* pQuest = ptGame != nullptr ? QUESTSGetQuestInfo(ptGame, nQuestId) : nullptr;
    return pQuest != nullptr && pQuest->pData != nullptr ? pQuest : nullptr;
}

// The fields every small script (introductions, talk-only quests) sets
// first: no callbacks, no sequence and no data, active, state and status 0,
// and the record index its flags use.
inline void A1InitSmallQuest(SQUESTINFO* pQuest, int32_t eFilter)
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
template <typename T> T* A1AllocData(SQUESTINFO* pQuest)
{
    void* pMemory = SrvAllocGameMemory(pQuest->ptGame, sizeof(T), __LINE__);
    PALU_ASSERT(pMemory != nullptr);
    T* ptData = new (pMemory) T{};
    pQuest->pData = ptData;
    return ptData;
}
template <typename T> T* A1Data(SQUESTINFO* pQuest)
{
    return static_cast<T*>(pQuest->pData);
}

// Whether the unit id is in a plain id list of nCount entries.
inline bool A1ArrayHas(const uint32_t* pdwIds, uint16_t wCount, uint32_t dwId)
{
    for (uint16_t i = 0; i < wCount; ++i)
    {
        if (pdwIds[i] == dwId)
        {
            return true;
        }
    }
    return false;
}

// An object's quest event (7) and its end of operation (1).
constexpr int32_t A1_OBJECT_EVENT_END_OPERATE = 1;
constexpr int32_t A1_OBJECT_EVENT_QUEST = 7;

// Schedules the unit's event of the kind nDelay frames from now.
inline void A1ScheduleEvent(SGAMEDATA* ptGame, HUNIT hUnit, int32_t eKind, int32_t nDelay)
{
    EventAddUnitEvent(ptGame, hUnit, eKind, static_cast<int32_t>(ptGame->dwFrame) + nDelay, 0, 0);
}

// Puts the object into mode 1 and ends that mode after its row's frames.
inline void A1OperateObject(SGAMEDATA* ptGame, HUNIT hObject)
{
    UnitSetMode(hObject, 1);
    const SOBJECTDATA* ptRow = UnitGetObjectRow(hObject);
    A1ScheduleEvent(ptGame, hObject, A1_OBJECT_EVENT_END_OPERATE,
                    ptRow != nullptr ? ptRow->nFrameCnt[1] / 256 : 0);
}

// The room that holds the point: the unit's room or one of its near rooms.
inline HROOM A1RoomHolding(HROOM hRoom, int32_t nX, int32_t nY)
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
void A1IntroActivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam, std::span<const SQUESTINTRONPC> tNpcs);
void A1IntroMessage(SQUESTINFO* pQuest, SQUESTPARAM* pqParam, std::span<const SQUESTINTRONPC> tNpcs);

// A hinting character's row, drawn once from the player's seed: row 0 or 1
// (the two quest hints) while the quest is open to him, else one of the
// general hints in rows 2 to 4.
int32_t A1HintRow(HUNIT hPlayer, bool bQuestHints);

// ---------------------------------------------------------------------------
// Script entry points reached from the hooks and other scripts
// ---------------------------------------------------------------------------
struct SOBJECTINITPARAM;
struct SOBJECTPARAM;

// Quest 3.
void A1Q3InitObject(SQUESTINFO* pQuest, SOBJECTINITPARAM* ptParam);
int32_t A1Q3OperateObject(SOBJECTPARAM* ptParam);

// Quest 4.
void A1Q4InitCage(SQUESTINFO* pQuest, SOBJECTINITPARAM* ptParam);
void A1Q4CageOpened(SGAMEDATA* ptGame, SQUESTINFO* pQuest, HUNIT hCage);
void A1Q4ExitObjectStep(SGAMEDATA* ptGame, SQUESTINFO* pQuest, HUNIT hObject);
void A1Q4DropGold(SGAMEDATA* ptGame, SQUESTINFO* pQuest, HUNIT hObject);
void A1Q4UseBook(SGAMEDATA* ptGame, HUNIT hPlayer);
// The players who saw the captive rescued without taking part; null when
// the game has no rescue quest with its data.
SQUESTGUIDLIST* A1Q4GetRescueWitnesses(SGAMEDATA* ptGame);
int32_t A1Q4OperateScrollObject(SOBJECTPARAM* ptParam);
int32_t A1Q4OperateStone(SOBJECTPARAM* ptParam);
int32_t A1Q4OperateCage(SOBJECTPARAM* ptParam);
void A1Q4InitStone(SOBJECTINITPARAM* ptParam);
void A1Q4InitScrollObject(SOBJECTINITPARAM* ptParam);
void A1Q4InitLinked(SOBJECTINITPARAM* ptParam);
void A1Q4InitTownSpot(SOBJECTINITPARAM* ptParam);
void A1Q4InitExitObject(SOBJECTINITPARAM* ptParam);

// Quest 5.
int32_t A1Q5OperateObject(SOBJECTPARAM* ptParam);
void A1Q5InitObject(SOBJECTINITPARAM* ptParam);
void A1Q5InitTargetObject(SOBJECTINITPARAM* ptParam);
void A1Q5TargetObjectEvent(SGAMEDATA* ptGame, SQUESTINFO* pQuest, HUNIT hObject);
