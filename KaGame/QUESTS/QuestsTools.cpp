// Services the quest scripts share: give a player an item, find a free spot
// near a point, place a monster near or at a point, open a chest-like
// object, warp a player through the tiles of an object's room, credit the
// players of a list, the shared leave handlers, and the talk of the act
// introductions and the hinting characters.
#include <algorithm>
#include <bitset>
#include <vector>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/MonTables.h"
#include "KaCommon/DATATBLS/Objects.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/UnitObject.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/QUESTS/QuestsHelpers.h"
#include "KaGame/QUESTS/QuestsInternal.h"
#include "KaGame/UNIT/SUnit.h"

namespace
{

constexpr uint32_t sgcItemFlagIdentified = 0x10;
constexpr int32_t sgcFreeSpotRings = 100;
// The offsets of the candidates along one axis, -100 to 100.
constexpr int32_t sgcFreeSpotOffsets = 2 * sgcFreeSpotRings + 1;
// QUESTSFindFreeSpot turns a size n into a tested square with sides of 2n + 1: 3 for a dropped
// item, and 5 for a monster with size 2.
constexpr int32_t sgcDropSize = 1;
constexpr uint32_t sgcDropMask = 0x3E01;
constexpr int32_t sgcMonsterSize = 2;
constexpr uint32_t sgcMonsterMask = 0x100;
constexpr int32_t sgcSpawnSteps = 20;
constexpr uint32_t sgcSpawnFlags = 0x3000000;
constexpr int32_t sgcObjectEventEndOperate = 1;
constexpr uint32_t sgcObjectFlagSelectable = 0x2;

BOOL sRoomHolds(HROOM hRoom, int32_t nX, int32_t nY)
{
    SCOORDS tCoords{};
    DungeonGetRoomCoords(hRoom, &tCoords);
    return DungeonTestCoordsContain(&tCoords, nX, nY);
}

// The room or one of its near rooms that holds the point, null for none.
HROOM sRoomOf(HROOM hRoom, int32_t nX, int32_t nY)
{
    if (hRoom == nullptr)
    {
        return nullptr;
    }
    if (sRoomHolds(hRoom, nX, nY))
    {
        return hRoom;
    }
    // The search goes one step out and no further: a point two rooms away is not found from here.
    // Callers that need to go further pass in the room found last.
    HROOM* phRooms = nullptr;
    int32_t nRooms = 0;
    DungeonGetNearRooms(hRoom, &phRooms, &nRooms);
    for (int32_t i = 0; i < nRooms; ++i)
    {
        if (phRooms[i] != nullptr && sRoomHolds(phRooms[i], nX, nY))
        {
            return phRooms[i];
        }
    }
    return nullptr;
}

// A null room gives a null monster instead of a call, so the caller's next attempt simply follows.
HUNIT sSpawn(SGAMEDATA* ptGame, HROOM hRoom, const SUNITPOINT& tPoint, int32_t nClass, int32_t nOption)
{
    return hRoom != nullptr
               ? MonSpawnAt(ptGame, hRoom, tPoint.nX, tPoint.nY, nClass, MONMODE_NEUTRAL, nOption, 0)
               : nullptr;
}

} // namespace

// Makes an item and puts it in the player's inventory, or on the floor if that fails and
// bDropIfFull is set. Null means the code is unknown, the player has no inventory, the item could
// not be made, or it did not fit and was freed. A non-null result may therefore lie on the floor
// and not with the player.
HUNIT QUESTSCreateItemForPlayer(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwCode, int32_t nLevel,
                                int32_t nQuality, BOOL bDropIfFull)
{
    int nIndex = -1;
    if (ptGame == nullptr || hPlayer == nullptr || hPlayer->ptInventory == nullptr ||
        DataTablesGetItemStatsByCode(dwCode, &nIndex) == nullptr)
    {
        return nullptr;
    }
    // A level of 0 asks for the drop level worked out from the player.
    const int32_t nItemLevel = nLevel != 0 ? nLevel : ITEMSGetDropLevel(hPlayer, 0);
    const HUNIT hItem = ITEMSCreateItemForOwner(hPlayer, nIndex, ptGame, ITEM_MODE_ONCURSOR, nQuality, 0, 0,
                                                nItemLevel, 0, 0, 0);
    if (hItem == nullptr)
    {
        return nullptr;
    }
    // Gives the item its full durability. Items whose maximum is 0 have none and are left alone.
    if (const int32_t nMax = StatsGetMaxDurability(hItem); nMax > 0)
    {
        StatsSetUnitStat(hItem, STAT_DURABILITY, nMax, 0);
    }
    ITEMSSetInvPage(hItem, 0);
    // The insertion takes the cursor item: the one the player holds waits.
    const HUNIT hHeld = INVENTORYGetCursorItem(hPlayer->ptInventory);
    // The new item borrows the cursor for the length of the insertion. What the player held is put
    // back whether or not it succeeds, or he would lose it.
    INVENTORYSetCursorItem(hPlayer->ptInventory, hItem);
    const BOOL bPlaced = ITEMSInsertInventoryGrid(__FILE__, __LINE__, ptGame, hPlayer, UnitGetId(hItem), 0, 0,
                                                  1, 1, hPlayer->ptInventory);
    INVENTORYSetCursorItem(hPlayer->ptInventory, hHeld);
    if (bPlaced)
    {
        // Only an item that reached the inventory is identified. One that is dropped below keeps
        // its state.
        if ((ITEMSGetItemFlags(hItem) & sgcItemFlagIdentified) == 0)
        {
            ITEMSIdentifyItem(ptGame, hPlayer, hItem);
        }
        return hItem;
    }
    if (!bDropIfFull)
    {
        // Nothing owns the item at this point, so it has to be freed before the function gives up.
        ITEMSFreeItem(ptGame, hItem);
        return nullptr;
    }
    SUNITPOINT tPoint = {UnitGetPosX(hPlayer), UnitGetPosY(hPlayer)};
    HROOM hRoom = nullptr;
    QUESTSFindFreeSpot(UnitGetRoom(hPlayer), &tPoint, sgcDropSize, sgcDropMask, &hRoom);
    // When the search fails it leaves the point alone, so the item lands where the player stands,
    // in his own room.
    if (hRoom == nullptr)
    {
        hRoom = UnitGetRoom(hPlayer);
    }
    ITEMSDropToFloor(ptGame, hPlayer, hItem, hRoom, tPoint.nX, tPoint.nY);
    return hItem;
}

// Looks for a square clear of the mask around the point and moves the point there. If none is
// found, the point is unchanged and the room handed out is null, so callers can test the room.
void QUESTSFindFreeSpot(HROOM hRoom, SUNITPOINT* ptPoint, int32_t nSize, uint32_t dwMask, HROOM* phRoomOut)
{
    if (phRoomOut != nullptr)
    {
        *phRoomOut = nullptr;
    }
    if (hRoom == nullptr || ptPoint == nullptr)
    {
        return;
    }
    // Half the size is taken off before the test and added back to the result, so a candidate with
    // offsets dx and dy moves the point by exactly those amounts.
    const int32_t nHalf = nSize / 2;
    const int32_t nOriginX = ptPoint->nX - nHalf;
    const int32_t nOriginY = ptPoint->nY - nHalf;
    const int32_t nSide = 2 * nSize + 1;
    HROOM hLast = hRoom;
    // Every second ring repeats the candidates of the ring two before it: a
    // square found taken is remembered rather than tested again.
    std::bitset<sgcFreeSpotOffsets * sgcFreeSpotOffsets> tTaken;
    // Ring k tries a grid of k times k candidates two apart, up to k = 99. Ring 1 has just (-1,
    // 1), and ring 2 has dy 2 and 0 with dx -2 and 0, so the starting point itself comes last in
    // ring 2. Ring 3 meets (-1, 1) again.
    for (int32_t k = 1; - k > -sgcFreeSpotRings; ++k)
    {
        for (int32_t dy = k; dy >= -k + 1; dy -= 2)
        {
            for (int32_t dx = -k; dx <= k - 1; dx += 2)
            {
                const int32_t nX = nOriginX + dx;
                const int32_t nY = nOriginY + dy;
                // The lookup starts from the room that held the last candidate, which lets the
                // search travel beyond the near rooms of the first one. A candidate without a room
                // is not marked as taken, since a later ring may reach it from another room.
                const HROOM hHolder = sRoomOf(hLast, nX, nY);
                if (hHolder == nullptr)
                {
                    continue;
                }
                hLast = hHolder;
                // Both offsets are shifted by 100 to make them non-negative. For dx -1 and dy 1
                // the index is 101 * 201 + 99 = 20400.
                const auto nTaken =
                    static_cast<size_t>((dy + sgcFreeSpotRings) * sgcFreeSpotOffsets + dx + sgcFreeSpotRings);
                if (tTaken.test(nTaken))
                {
                    continue;
                }
                if (CollisionCheckMaskInRect(hHolder, nX, nY, nSide, nSide, dwMask) != 0)
                {
                    tTaken.set(nTaken);
                    continue;
                }
                ptPoint->nX = nX + nHalf;
                ptPoint->nY = nY + nHalf;
                if (phRoomOut != nullptr)
                {
                    *phRoomOut = sRoomOf(hRoom, ptPoint->nX, ptPoint->nY);
                }
                return;
            }
        }
    }
}

// Tries harder in stages until a monster appears: the free spot nearest the start with option -1,
// the same spot with 5, up to 20 diagonal steps with 10, and finally the exact point asked for
// with 15. Null means that every stage failed.
HUNIT QUESTSSpawnMonsterNear(SGAMEDATA* ptGame, int32_t nX, int32_t nY, HROOM hRoom, BOOL bFlag,
                             int32_t nClass)
{
    if (ptGame == nullptr || hRoom == nullptr)
    {
        return nullptr;
    }
    SCOORDS tCoords{};
    DungeonGetRoomCoords(hRoom, &tCoords);
    SUNITPOINT tStart = {nX, nY};
    // Slides a start that lies before the room diagonally into it, leaving out the last row and
    // column. In a room from x 100 with a width of 40, x may be 100 to 138, and a start at 97
    // needs three steps, which move y by three as well. A start past the far edge only moves
    // further off and ends 20 steps away.
    for (int32_t i = 0; i < sgcSpawnSteps; ++i)
    {
        if (tStart.nX >= tCoords.nX && tStart.nX < tCoords.nX + tCoords.nSizeGameX - 1 &&
            tStart.nY >= tCoords.nY && tStart.nY < tCoords.nY + tCoords.nSizeGameY - 1)
        {
            break;
        }
        ++tStart.nX;
        ++tStart.nY;
    }
    SUNITPOINT tPoint = tStart;
    HROOM hSpot = nullptr;
    QUESTSFindFreeSpot(hRoom, &tPoint, sgcMonsterSize, sgcMonsterMask, &hSpot);
    if (hSpot == nullptr)
    {
        hSpot = hRoom;
        // The fallback uses the point the caller asked for, not the one the slide produced.
        tPoint = {nX, nY};
    }
    HUNIT hMonster = sSpawn(ptGame, hSpot, tPoint, nClass, -1);
    if (hMonster == nullptr)
    {
        hMonster = sSpawn(ptGame, hSpot, tPoint, nClass, 5);
    }
    SUNITPOINT tStep = tStart;
    // These steps go on from the slid start, and the first one is already one square past it. The
    // loop does not run at all if a monster exists.
    for (int32_t i = 0; hMonster == nullptr && i < sgcSpawnSteps; ++i)
    {
        ++tStep.nX;
        ++tStep.nY;
        HROOM hTry = sRoomOf(hRoom, tStep.nX, tStep.nY);
        tPoint = tStep;
        if (hTry == nullptr)
        {
            hTry = hRoom;
            tPoint = {nX, nY};
        }
        HROOM hFound = nullptr;
        QUESTSFindFreeSpot(hTry, &tPoint, sgcMonsterSize, sgcMonsterMask, &hFound);
        // If the search finds no spot, the point is still where it began, and the spawn is tried
        // there in the room the search started from.
        hMonster = sSpawn(ptGame, hFound != nullptr ? hFound : hTry, tPoint, nClass, 10);
    }
    if (hMonster == nullptr)
    {
        hMonster = sSpawn(ptGame, hRoom, SUNITPOINT{nX, nY}, nClass, 15);
    }
    if (hMonster != nullptr && bFlag)
    {
        UnitChangeFlags(hMonster, sgcSpawnFlags, 1);
    }
    return hMonster;
}

// Places the monster exactly at the given point, without a search or a retry. The unit only
// supplies the room to look from, so a point outside its room and the near ones gives null.
HUNIT QUESTSSpawnMonsterAt(SGAMEDATA* ptGame, HUNIT hUnit, const SQUESTSPAWNAT& tAt)
{
    const HROOM hRoom = hUnit != nullptr ? sRoomOf(UnitGetRoom(hUnit), tAt.nX, tAt.nY) : nullptr;
    if (ptGame == nullptr || hRoom == nullptr)
    {
        return nullptr;
    }
    const int nId = DataTablesGetCombinedMonsterIndex(tAt.nKind, tAt.nIndex);
    return MonSpawnById(ptGame, hRoom, nId, tAt.nX, tAt.nY, MONMODE_NEUTRAL);
}

BOOL QUESTSOpenObject(SOBJECTPARAM* ptParam)
{
    const HUNIT hObject = ptParam != nullptr ? ptParam->hObject : nullptr;
    // Only a neutral object can be opened. Both paths below change the mode, so a second call
    // answers 0 and a caller can use the result to act once.
    if (hObject == nullptr || UnitGetMode(hObject) != OBJECTMODE_NEUTRAL)
    {
        return 0;
    }
    const SOBJECTDATA* ptRow = UnitGetObjectRow(hObject);
    if (ptRow != nullptr && ptRow->nMode[OBJECTMODE_OPERATING] != 0)
    {
        UnitSetMode(hObject, OBJECTMODE_OPERATING);
        // The frame count is stored in 256ths of a frame. At game frame 1000 a count of 3840
        // stands for 15 frames, so the event is due at 1015.
        EventAddUnitEvent(ptParam->ptGame, hObject, sgcObjectEventEndOperate,
                          static_cast<int32_t>(ptParam->ptGame->dwFrame) +
                              ptRow->nFrameCnt[OBJECTMODE_OPERATING] / 256,
                          0, 0);
    }
    else
    {
        // Without an operating mode there is no animation to wait for, so the object goes straight
        // to opened and no event is queued.
        UnitSetMode(hObject, OBJECTMODE_OPENED);
    }
    UnitChangeFlags(hObject, sgcObjectFlagSelectable, 0);
    return 1;
}

void QUESTSWarpThroughRoomTile(SOBJECTPARAM* ptParam)
{
    if (ptParam == nullptr || ptParam->ptGame == nullptr || ptParam->hObject == nullptr ||
        ptParam->hPlayer == nullptr || UnitGetType(ptParam->hPlayer) != UNIT_PLAYER)
    {
        return;
    }
    const HROOM hRoom = UnitGetRoom(ptParam->hObject);
    if (hRoom == nullptr)
    {
        return;
    }
    // The tiles are gathered first: a warp moves the player out of the room's
    // unit list that the walk would follow.
    std::vector<HUNIT> vTiles;
    for (SUNIT* ptUnit = *DungeonGetRoomUnitListHead(hRoom); ptUnit != nullptr; ptUnit = ptUnit->ptRoomNext)
    {
        if (ptUnit->eType == UNIT_TILE)
        {
            vTiles.push_back(ptUnit);
        }
    }
    // Each tile found is used in turn, and a room without tiles leaves the player where he is.
    for (const HUNIT hTile : vTiles)
    {
        SUnitUseWarpTile(ptParam->ptGame, ptParam->hPlayer, hTile);
    }
}

void QUESTSCreditPlayers(SGAMEDATA* ptGame, const SQUESTGUIDLIST* ptList, int32_t nRecord,
                         uint16_t wEventCode)
{
    if (ptGame == nullptr || ptList == nullptr)
    {
        return;
    }
    // The stored count is capped at the size of the array, so the loop cannot read past it.
    const int32_t nCount = std::min<int32_t>(ptList->wCount, QUEST_GUID_LIST_SIZE);
    for (int32_t i = 0; i < nCount; ++i)
    {
        const HUNIT hPlayer = SUnitFindUnit(ptGame, UNIT_PLAYER, ptList->dwGuids[i]);
        SQUESTRECORD* hRecord = QUESTSGetPlayerRecord(ptGame, hPlayer);
        // A player who has completed the quest or is already owed its reward is skipped. Both
        // flags are set together below, so a second call with the same list neither credits him
        // again nor queues the event twice.
        if (hRecord == nullptr || QuestRecordGetFlag(hRecord, nRecord, QUESTFLAG_COMPLETED) ||
            QuestRecordGetFlag(hRecord, nRecord, QUESTFLAG_REWARD_DUE))
        {
            continue;
        }
        QuestRecordSetFlag(hRecord, nRecord, QUESTFLAG_CREDITED);
        QuestRecordSetFlag(hRecord, nRecord, QUESTFLAG_REWARD_DUE);
        if (wEventCode != 0)
        {
            SUnitQueueEventCode(hPlayer, wEventCode, nullptr);
        }
    }
}

void QUESTSQuestRemoveDonePlayer(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    if (pQuest == nullptr || pqParam == nullptr || pqParam->hPlayer == nullptr)
    {
        return;
    }
    SQUESTRECORD* hRecord = QUESTSGetPlayerRecord(pqParam->ptGame, pqParam->hPlayer);
    // Both flags are needed. A player who has just one of them stays on the quest's list.
    if (hRecord != nullptr && QuestRecordGetFlag(hRecord, pQuest->eFilter, QUESTFLAG_REWARD_DUE) &&
        QuestRecordGetFlag(hRecord, pQuest->eFilter, QUESTFLAG_COMPLETED))
    {
        QUESTSListRemoveGuid(&pQuest->tPlayers, UnitGetId(pqParam->hPlayer));
    }
}

void QUESTSLeaveRemoveDonePlayer(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    QUESTSQuestRemoveDonePlayer(pQuest, pqParam);
}

void QUESTSLeaveRemovePlayer(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    if (pQuest != nullptr && pqParam != nullptr)
    {
        QUESTSQuestRemovePlayer(pQuest, pqParam);
    }
}

// Removes the leaving player from the quest's own list and from the one in its data block. Without
// a player the id is all ones, and the removal is still asked for. A quest whose data block begins
// with anything other than an id list must not use this handler.
void QUESTSLeaveRemovePlayerFromLists(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    if (pQuest == nullptr || pqParam == nullptr)
    {
        return;
    }
    const uint32_t dwGuid = pqParam->hPlayer != nullptr ? UnitGetId(pqParam->hPlayer) : 0xFFFFFFFF;
    QUESTSListRemoveGuid(&pQuest->tPlayers, dwGuid);
    // Every quest that installs this handler keeps an id list at the head of
    // its data block.
    if (pQuest->pData != nullptr)
    {
        QUESTSListRemoveGuid(static_cast<SQUESTGUIDLIST*>(pQuest->pData), dwGuid);
    }
}

// ---------------------------------------------------------------------------
// The act introductions and the hinting characters
// ---------------------------------------------------------------------------

namespace
{

const SQUESTINTRONPC* sIntroNpc(std::span<const SQUESTINTRONPC> tNpcs, int32_t nNpc)
{
    for (const SQUESTINTRONPC& tNpc : tNpcs)
    {
        if (tNpc.nNpc == nNpc)
        {
            return &tNpc;
        }
    }
    return nullptr;
}

} // namespace

void QuestsIntroActivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam, std::span<const SQUESTINTRONPC> tNpcs)
{
    const HUNIT hPlayer = pqParam->hPlayer;
    const SQUESTINTRONPC* ptNpc =
        pqParam->hUnit != nullptr ? sIntroNpc(tNpcs, UnitGetClass(pqParam->hUnit)) : nullptr;
    // Offers the introduction only until the player has heard it. QuestsIntroMessage sets the mark
    // that is tested here.
    if (ptNpc == nullptr || hPlayer == nullptr || PlayerIntroTest(pQuest->ptGame, hPlayer, ptNpc->nNpc))
    {
        return;
    }
    // Row 1 is the text for the player class this NPC has special words for, and row 0 is for
    // everyone else.
    const int32_t nRow = UnitGetClass(hPlayer) == ptNpc->nPlayerClass ? 1 : 0;
    QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, ptNpc->nNpc, nRow);
}

void QuestsIntroMessage(SQUESTINFO* pQuest, SQUESTPARAM* pqParam, std::span<const SQUESTINTRONPC> tNpcs)
{
    const SQUESTINTRONPC* ptNpc = sIntroNpc(tNpcs, pqParam->nArg1);
    // Either of the NPC's two words counts as having heard the introduction, so it is marked
    // whichever of them was played.
    if (ptNpc != nullptr && pqParam->hPlayer != nullptr &&
        (pqParam->nArg2 == ptNpc->nWordA || pqParam->nArg2 == ptNpc->nWordB))
    {
        PlayerIntroSet(pQuest->ptGame, pqParam->hPlayer, ptNpc->nNpc);
    }
}

// Quest hints use rows 0 and 1, the others rows 2 to 4. A draw of 7 gives row 1 with quest hints
// and row 2 + 1 = 3 without. Each call advances the player's seed once on either path, and the
// player must not be null.
int32_t QuestsHintRow(HUNIT hPlayer, bool bQuestHints)
{
    const uint32_t dwDraw = SeedNextRandom(&hPlayer->tSeed);
    return bQuestHints ? static_cast<int32_t>(dwDraw & 1) : 2 + static_cast<int32_t>(dwDraw % 3);
}
