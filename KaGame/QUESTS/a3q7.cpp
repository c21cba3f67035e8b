// Quest 28 of act 3: a walker (368) appears near its spot object while the
// game still needs him, walks to a point the script gives his think
// function and reports his arrival. Two timer runs later every player in act
// 3 is credited and a ring of markers (object class 131) rises around him.
// The quest has no talks and shows no status. Its flags live at record
// index 32, while its status byte index is 16 (quest 14's, which it never
// fills: its status stays 0).
#include <array>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/QUESTS/QuestsHelpers.h"
#include "KaGame/QUESTS/QuestsAct3.h"
#include "KaGame/QUESTS/QuestsScriptsInternal.h"

namespace
{

// Acts are counted from 0 here, so the value 2 selects the players in act 3.
constexpr int32_t sgcAct = 2;
// The walker's spawn point lies this far from the spot object along x only: an object at (100, 50)
// gives (107, 50).
constexpr int32_t sgcPointOffsetX = 7;
constexpr uint32_t sgcLineMask = 0x3C01;
// Used when every entry of sgcCandidates is blocked. This offset is taken without a line test of
// its own.
constexpr int32_t sgcFallbackOffsetY = -3;
constexpr int32_t sgcArrivalInterval = 2;
constexpr int32_t sgcMarkerSize = 3;
constexpr uint32_t sgcMarkerMask = 0x3F11;
constexpr uint32_t sgcNoUnit = 0xFFFFFFFF;

// Per-game state of the quest. bNpcDue gates the spawn, bPointKnown opens the point to the
// walker's think function, bReached covers the wait for the timer and bDone ends the quest for
// this game.
struct SA3Q7DATA
{
    uint8_t bPointKnown;
    // Set to 1 by A3Q7Init. Cleared by a successful spawn, or when a player who already completed
    // the quest starts the game.
    uint8_t bNpcDue;
    // Makes the goal search in A3Q7GetNpcPoint a one-time step.
    uint8_t bPointAdjusted;
    // Holds the spawn point first. A3Q7GetNpcPoint later overwrites it with the goal, so it must
    // not be read as the spawn point after that.
    int32_t nPointX;
    int32_t nPointY;
    uint8_t bDone;
    uint8_t bReached;
    // An id is kept instead of a handle because the timer runs later, when the walker may no
    // longer exist.
    uint32_t dwNpcId;
};

struct SOFFSET
{
    int32_t nX;
    int32_t nY;
};
// The goal candidates from the stored point, tried in order.
constexpr std::array<SOFFSET, 5> sgcCandidates = {{{0, -20}, {0, -11}, {2, -11}, {-2, -11}, {0, -8}}};
constexpr std::array<SOFFSET, 8> sgcRing = {
    {{-3, -3}, {-3, 0}, {-3, 3}, {0, -3}, {0, 3}, {3, -3}, {3, 0}, {3, 3}}};

SA3Q7DATA* sData(SQUESTINFO* pQuest)
{
    return QuestsData<SA3Q7DATA>(pQuest);
}

// Quest 28 of this script's making (a record without the data block is not).
SQUESTINFO* sQuest(SGAMEDATA* ptGame)
{
    return QuestsGetScriptQuest(ptGame, QUESTID_A3_WALKER);
}

// One player with the quest completed is enough to call off the walker for the whole game. This
// only works before the spot object is initialised, as a walker already spawned is not removed
// here.
void A3Q7PlayerStarted(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    if (pqParam->hPlayer != nullptr &&
        QuestsFlag(pQuest->ptGame, pqParam->hPlayer, QUESTINDEX_A3_WALKER, QUESTFLAG_COMPLETED))
    {
        QUESTSGameRecordSetFlag(pQuest->ptGame, QUESTINDEX_A3_WALKER, QUESTFLAG_CREDITED);
        sData(pQuest)->bNpcDue = 0;
    }
}

// Tries to place markers at fixed offsets around the walker's current position. Without a room for
// the walker there is nowhere to search from, so nothing is placed.
void sRaiseRing(SGAMEDATA* ptGame, HUNIT hNpc)
{
    const HROOM hRoom = UnitGetRoom(hNpc);
    if (hRoom == nullptr)
    {
        return;
    }
    // The game's quest seed: one draw per game.
    const size_t nFirst = (SeedNextRandom(QUESTSGetSeed(ptGame)) & 1) == 0 ? 0 : 1;
    const int32_t nX = UnitGetPosX(hNpc);
    const int32_t nY = UnitGetPosY(hNpc);
    // An even draw starts at index 0 and tries all eight offsets; an odd one starts at 1 and
    // leaves out (-3, -3).
    for (size_t i = nFirst; i < sgcRing.size(); ++i)
    {
        SUNITPOINT tSpot = {nX + sgcRing[i].nX, nY + sgcRing[i].nY};
        HROOM hSpotRoom = nullptr;
        // The spot goes in by pointer and its coordinates are read again below, so a shifted
        // position is the one used. A room still null afterwards means this marker is skipped,
        // while the others are still tried.
        QUESTSFindFreeSpot(hRoom, &tSpot, sgcMarkerSize, sgcMarkerMask, &hSpotRoom);
        if (hSpotRoom != nullptr)
        {
            SUnitAllocUnit(UNIT_OBJECT, OBJECT_ASH_MARKER, tSpot.nX, tSpot.nY, ptGame, hSpotRoom,
                           SUNIT_ALLOC_PLACE, OBJECTMODE_NEUTRAL, 0);
        }
    }
}

// Finishes the quest after the arrival. Credit is given before the walker is looked up, so players
// get it even if he is gone; only the ring then fails to appear.
uint8_t A3Q7ArrivalTimer(SGAMEDATA* ptGame, SQUESTINFO* pQuest)
{
    SA3Q7DATA* ptData = sData(pQuest);
    if (ptData->bDone != 0)
    {
        return 1;
    }
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            // Players outside the act at this moment get nothing, and bDone keeps
                            // a later arrival from crediting them in this game.
                            if (QuestsUnitAct(hPlayer) == sgcAct &&
                                !QuestsFlag(ptGame, hPlayer, QUESTINDEX_A3_WALKER, QUESTFLAG_COMPLETED))
                            {
                                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A3_WALKER, QUESTFLAG_COMPLETED);
                            }
                        });
    ptData->bDone = 1;
    ptData->bReached = 0;
    if (const HUNIT hNpc = SUnitFindUnit(ptGame, UNIT_MONSTER, ptData->dwNpcId))
    {
        sRaiseRing(ptGame, hNpc);
    }
    return 1;
}

} // namespace

// Runs when the spot object is initialised: derives the point from the object's position, spawns
// the walker there if he is due, and then marks the point as known.
void A3Q7ObjInitFunc43(SOBJECTINITPARAM* ptParam)
{
    SGAMEDATA* ptGame = ptParam->ptGame;
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr)
    {
        return;
    }
    SA3Q7DATA* ptData = sData(pQuest);
    if (ptData->bNpcDue != 0)
    {
        ptData->nPointX = ptParam->nX + sgcPointOffsetX;
        ptData->nPointY = ptParam->nY;
        const HROOM hRoom = QuestsRoomHolding(ptParam->hRoom, ptData->nPointX, ptData->nPointY);
        // The walker stops being due only if a room holds the point and the spawn succeeds. After
        // a failure bNpcDue stays set, so another initialisation of the object can try again.
        if (hRoom != nullptr && MonSpawnAt(ptGame, hRoom, ptData->nPointX, ptData->nPointY,
                                           MONSTER_HARBOR_WALKER, MONMODE_NEUTRAL, -1, 0) != nullptr)
        {
            ptData->bNpcDue = 0;
        }
    }
    ptData->bPointKnown = 1;
}

// Gives the walker's goal in ptPoint and returns 1, or returns 0 and leaves ptPoint untouched
// while no point is known. A call without a unit gets the stored point as it is and leaves the
// adjustment for a later call.
BOOL A3Q7GetNpcPoint(SGAMEDATA* ptGame, HUNIT hNpc, SUNITPOINT* ptPoint)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr || sData(pQuest)->bPointKnown == 0 || ptPoint == nullptr)
    {
        return 0;
    }
    SA3Q7DATA* ptData = sData(pQuest);
    if (ptData->bPointAdjusted == 0 && hNpc != nullptr)
    {
        // The search must run once only, since its result replaces the stored point: repeated
        // calls would add the offset again, taking y from 50 to 30 and then to 10.
        ptData->bPointAdjusted = 1;
        const int32_t nX0 = ptData->nPointX;
        const int32_t nY0 = ptData->nPointY;
        SOFFSET tTaken = {0, sgcFallbackOffsetY};
        for (const SOFFSET& tCandidate : sgcCandidates)
        {
            // A result of 0 accepts the candidate. From (107, 50), if (107, 30) is refused and
            // (107, 39) passes, the goal is (107, 39); if all five are refused it is (107, 47).
            if (UnitTestLineToPoint(hNpc, nX0 + tCandidate.nX, nY0 + tCandidate.nY, sgcLineMask) == 0)
            {
                tTaken = tCandidate;
                break;
            }
        }
        ptData->nPointX = nX0 + tTaken.nX;
        ptData->nPointY = nY0 + tTaken.nY;
    }
    ptPoint->nX = ptData->nPointX;
    ptPoint->nY = ptData->nPointY;
    return 1;
}

// Starts the closing timer on the first report. Reports made while the timer is pending or after
// the quest is done are ignored, so the timer is not added twice.
void A3Q7NpcReachedPoint(SGAMEDATA* ptGame, HUNIT hNpc)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr)
    {
        return;
    }
    SA3Q7DATA* ptData = sData(pQuest);
    if (ptData->bDone != 0 || ptData->bReached != 0)
    {
        return;
    }
    ptData->bReached = 1;
    // Stored before the timer is added, because A3Q7ArrivalTimer reads it to find the centre of
    // the ring.
    ptData->dwNpcId = hNpc != nullptr ? UnitGetId(hNpc) : sgcNoUnit;
    QUESTSAddTimer(pQuest, A3Q7ArrivalTimer, sgcArrivalInterval);
}

void A3Q7Init(SQUESTINFO* pQuest)
{
    pQuest->pCallback.fill(nullptr);
    pQuest->pCallback[QUESTCALLBACK_PLAYERSTARTEDGAME] = A3Q7PlayerStarted;
    pQuest->bState = 0;
    pQuest->bStatus = 0;
    pQuest->bActive = 1;
    QuestsAllocData<SA3Q7DATA>(pQuest)->bNpcDue = 1;
    // The functions above name QUESTINDEX_A3_WALKER directly for their flags, so this different
    // index does not affect them.
    pQuest->eFilter = QUESTINDEX_A3_GUIDE;
    pQuest->pStatusFilter = QUESTSFalseFilter;
    pQuest->pActiveFilter = QUESTSFalseFilter;
}
