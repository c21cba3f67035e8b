// Quest 4 of act 1, its objects and characters: the scroll object, the
// stones and their portal, the cage and its captive, the scout in town and
// the exits they leave by, the gold object, the book's use and the cube
// portal, and the hooks the object, item and AI code call.
#include <array>

#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/QUESTS/a1q4.h"
#include "KaGame/QUESTS/QuestsScriptsInternal.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/UNIT/SUnitInactive.h"
#include "Platform/Palu/Palu.h"

namespace
{

bool sFlag(SGAMEDATA* ptGame, HUNIT hPlayer, int nFlag)
{
    return QuestsFlag(ptGame, hPlayer, QUESTINDEX_A1_STONES, nFlag);
}

// Makes the lasting portal beside the stone whose id A1Q4InitStone stored. bPortalTimer means a
// timer is pending: a failed portal returns 0 and leaves it set, so A1Q4InitStone queues no second
// timer. Success or a stone that is no longer found clears it and returns 1. In the second case
// bStonePortalMade stays 0, so a later stone initialisation may queue the timer again.
uint8_t A1Q4StonePortalTimer(SGAMEDATA* ptGame, SQUESTINFO* pQuest)
{
    SA1Q4DATA* ptData = A1Q4GetData(pQuest);
    if (const HUNIT hStone = SUnitFindUnit(ptGame, UNIT_OBJECT, ptData->nStone17Id))
    {
        SUNITPOINT tPoint{};
        UnitGetCoords(hStone, &tPoint);
        // The portal stands 4 units further along y than the stone: a stone at (50, 60) puts it at
        // (50, 64).
        if (SkillsCreatePortal(ptGame, hStone, UnitGetRoom(hStone), tPoint.nX, tPoint.nY + 4,
                               LEVEL_LANTERN_HALL, nullptr, OBJECT_LASTING_PORTAL, 1) == 0)
        {
            return 0;
        }
        ptData->bStonePortalMade = 1;
    }
    ptData->bPortalTimer = 0;
    return 1;
}

// The stone of class 21 for the missile: the one touched, else one in its
// room or a near room.
HUNIT sLastStone(HUNIT hStone)
{
    if (UnitGetClass(hStone) == OBJECT_RING_STONE_5)
    {
        return hStone;
    }
    HROOM* phNear = nullptr;
    int32_t nNear = 0;
    if (const HROOM hRoom = UnitGetRoom(hStone))
    {
        DungeonGetNearRooms(hRoom, &phNear, &nNear);
    }
    for (int32_t i = 0; i < nNear; ++i)
    {
        // A null room entry yields a null first unit, so the inner loop ends at once and the
        // search goes on with the next room.
        for (HUNIT hUnit = phNear[i] != nullptr ? phNear[i]->ptUnitFirst : nullptr; hUnit != nullptr;
             hUnit = hUnit->ptRoomNext)
        {
            if (UnitGetType(hUnit) == UNIT_OBJECT && UnitGetClass(hUnit) == OBJECT_RING_STONE_5)
            {
                return hUnit;
            }
        }
    }
    return nullptr;
}

} // namespace

// Drops the scroll once from the object and records the object and the item in the data block. The
// result is 0 on every path; the player learns the outcome from event codes, the object's mode and
// the item on the ground.
int32_t A1Q4OperateScrollObject(SOBJECTPARAM* ptParam)
{
    SGAMEDATA* ptGame = ptParam->ptGame;
    SQUESTINFO* pQuest = A1Q4GetQuest(ptGame);
    const HUNIT hObject = ptParam->hObject;
    const HUNIT hPlayer = ptParam->hPlayer;
    // Without quest 4 the object keeps its default mode.
    if (pQuest == nullptr || hObject == nullptr || hPlayer == nullptr)
    {
        return 0;
    }
    SA1Q4DATA* ptData = A1Q4GetData(pQuest);
    // With the quest not in game the object still opens for the player, but gives no item and
    // leaves the data block untouched.
    if (!pQuest->bInGame)
    {
        UnitSetMode(hObject, OBJECTMODE_OPERATING);
        return 0;
    }
    // The neutral mode is what limits the object to one scroll: a successful drop moves it to
    // operating, and each later use ends here.
    if (pQuest->bState >= 6 || UnitGetMode(hObject) != OBJECTMODE_NEUTRAL)
    {
        return 0;
    }
    // A player who already has the scroll or the book is refused like one for whom the quest is
    // not open, so he cannot draw a second scroll from the object.
    if (!QuestsIsOpenFor(ptGame, hPlayer, QUESTINDEX_A1_STONES) || A1Q4Carries(ptGame, hPlayer, sgcBook) ||
        A1Q4Carries(ptGame, hPlayer, sgcScroll))
    {
        SUnitQueueEventCode(hPlayer, sgcEventRefused, nullptr);
        return 0;
    }
    SUnitQueueEventCode(hPlayer, sgcEventScroll, nullptr);
    // dwDropCode picks the item for the drop call below. It is cleared right after, so the code
    // does not stay on the object for some later drop.
    hObject->dwDropCode = sgcScroll;
    QUESTSSetState(pQuest, 4, __FILE__, __LINE__);
    int32_t nLevel = 0;
    const HUNIT hItem = ITEMSDropItemFromUnit(ptGame, hObject, ITEMQUALITY_NORMAL, &nLevel, nullptr, -1, 0);
    hObject->dwDropCode = 0;
    // If the drop fails, the object stays neutral and state 4 still passes the test above, so the
    // player can operate it again. The callback, the status and the remembered mode change only
    // once a scroll really exists.
    if (hItem != nullptr)
    {
        pQuest->pCallback[QUESTCALLBACK_PLAYERDROPPEDWITHQUESTITEM] = A1Q4PlayerDroppedWithItem;
        A1Q4UpdateAll(pQuest, 2, hPlayer);
        ptData->bScrollMade = 1;
        ptData->nBookItemId = UnitGetId(hItem);
        ptData->nScrollObjectMode = OBJECTMODE_OPERATING;
        // The count goes up for the scroll here and down in A1Q4OperateStone when the book is
        // taken from the player, so both stages of the item share one counter.
        ++ptData->nBookCount;
        UnitSetMode(hObject, OBJECTMODE_OPERATING);
    }
    ptData->bScrollObjectKnown = 1;
    ptData->nScrollObjectId = UnitGetId(hObject);
    return 0;
}

// Advances the stone sequence by one when a player with the book touches the stone that is next in
// awStoneOrder. The fifth stone ends the sequence: the book is consumed, the missile is created
// and the status goes to 4. The tests run from player to quest to sequence, so refusals and hints
// are sent before anything in the sequence changes.
int32_t A1Q4OperateStone(SOBJECTPARAM* ptParam)
{
    SGAMEDATA* ptGame = ptParam->ptGame;
    SQUESTINFO* pQuest = A1Q4GetQuest(ptGame);
    const HUNIT hStone = ptParam->hObject;
    const HUNIT hPlayer = ptParam->hPlayer;
    if (pQuest == nullptr || hStone == nullptr || hPlayer == nullptr)
    {
        return 0;
    }
    SA1Q4DATA* ptData = A1Q4GetData(pQuest);
    // The order is made on first need. A1Q4UseBook does the same test, so it does not matter
    // whether a player reads the book or touches a stone first: both work from the one
    // awStoneOrder.
    if (!ptData->bOrderMade)
    {
        A1Q4MakeStoneOrder(pQuest);
    }
    if (!QuestsIsOpenFor(ptGame, hPlayer, QUESTINDEX_A1_STONES))
    {
        SUnitQueueEventCode(hPlayer, sgcEventRefused, nullptr);
        return 0;
    }
    if (!A1Q4Carries(ptGame, hPlayer, sgcBook))
    {
        // The hint is sent on touches 0, 64, 128 and so on, which keeps repeated clicking from
        // flooding the player. The counter belongs to the quest, not to a player, and also runs on
        // when the flags suppress the hint. Its wrap at 65536 is a multiple of 64, so the rhythm
        // holds.
        if (ptData->wBooklessTouches % 64 == 0 &&
            !sFlag(ptGame, hPlayer, QUESTFLAG_A1_STONES_REACHED_STATE3) &&
            !sFlag(ptGame, hPlayer, QUESTFLAG_A1_STONES_BOOK_MADE))
        {
            SUnitQueueEventCode(hPlayer, sgcEventStoneHint, nullptr);
        }
        ++ptData->wBooklessTouches;
        return 0;
    }
    if (!pQuest->bInGame || pQuest->bState >= 6)
    {
        return 0;
    }
    HUNIT hPortal = nullptr;
    // The portal object is kept as an id and looked up each time, and a unit of another class
    // under that id counts as not found. A known portal that is not found stops the touch unless
    // bBookMade is set; one that was never recorded does not stop it. From here on hPortal may
    // therefore be null.
    if (ptData->bPortalObjectKnown)
    {
        hPortal = SUnitFindUnit(ptGame, UNIT_OBJECT, ptData->nPortalObjectId);
        if (hPortal != nullptr && UnitGetClass(hPortal) != OBJECT_RING_PORTAL)
        {
            hPortal = nullptr;
        }
        if (hPortal == nullptr && !ptData->bBookMade)
        {
            return 0;
        }
    }
    if (ptData->bStonesDone)
    {
        return 0;
    }
    // This comes before the order check, so even a wrong stone moves the quest to state 5.
    if (pQuest->bState != 5)
    {
        QUESTSSetState(pQuest, 5, __FILE__, __LINE__);
    }
    // A wrong stone is ignored without a penalty: wStonesDone and the stones already touched stay
    // as they are. With two stones done, only the class in awStoneOrder[2] counts.
    if (UnitGetClass(hStone) != ptData->awStoneOrder[ptData->wStonesDone])
    {
        return 0;
    }
    ptData->adwStoneIds[ptData->wStonesDone] = UnitGetId(hStone);
    ++ptData->wStonesDone;
    if (UnitGetMode(hStone) != OBJECTMODE_NEUTRAL)
    {
        return 0;
    }
    UnitSetMode(hStone, OBJECTMODE_OPERATING);
    // wStonesDone was raised above, so it is 1 after the first stone and 4 after the fourth; the
    // fifth falls through to the ending below.
    if (ptData->wStonesDone < sgcStones)
    {
        if (hPortal != nullptr)
        {
            // One mode further for each stone touched, from opened on.
            UnitSetMode(hPortal, OBJECTMODE_OPERATING + ptData->wStonesDone);
        }
        return 0;
    }
    if (hPortal != nullptr)
    {
        UnitSetMode(hPortal, OBJECTMODE_SPECIAL4);
    }
    // Set before the rewards, this makes later touches return early, so the book is removed and
    // counted down once.
    ptData->bStonesDone = 1;
    QUESTSRemovePlayerItem(ptGame, hPlayer, sgcBook);
    --ptData->nBookCount;
    if (const HUNIT hLast = sLastStone(hStone))
    {
        SUNITPOINT tPoint{};
        UnitGetCoords(hLast, &tPoint);
        const HUNIT hMissile =
            SkillsCreateMissileAtTarget(ptGame, hLast, 0, 1, MISSILE_STONE_RING_FLASH, tPoint.nX, tPoint.nY);
        if (hMissile != nullptr && UnitGetRoom(hMissile) != nullptr)
        {
            DungeonSetRoomReleaseFlag(UnitGetRoom(hMissile), 0);
        }
    }
    // The status only moves up here: a quest already at 4 or beyond is not told again. The party
    // helper serves the other members, so the toucher's own flag is set separately.
    if (pQuest->bStatus < 4)
    {
        A1Q4UpdateAll(pQuest, 4, hPlayer);
        A1Q4PartyProgress(ptGame, hPlayer, QUESTFLAG_A1_STONES_BOOK_MADE);
        QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A1_STONES, QUESTFLAG_A1_STONES_BOOK_MADE);
    }
    QUESTSBroadcastNotice(ptGame, 1);
    return 0;
}

// Starts the opening of the cage and leaves the captive to A1Q4CageOpened. The neutral test comes
// before QuestsOperateObject, so a cage already in motion is not started twice.
int32_t A1Q4OperateCage(SOBJECTPARAM* ptParam)
{
    SGAMEDATA* ptGame = ptParam->ptGame;
    SQUESTINFO* pQuest = A1Q4GetQuest(ptGame);
    const HUNIT hCage = ptParam->hObject;
    const HUNIT hPlayer = ptParam->hPlayer;
    if (pQuest == nullptr || hCage == nullptr || hPlayer == nullptr)
    {
        return 0;
    }
    SA1Q4DATA* ptData = A1Q4GetData(pQuest);
    if (!pQuest->bInGame || ptData->bNpcFreed || pQuest->bState > 5)
    {
        return 0;
    }
    if (!QuestsIsOpenFor(ptGame, hPlayer, QUESTINDEX_A1_STONES))
    {
        SUnitQueueEventCode(hPlayer, sgcEventRefused, nullptr);
        return 0;
    }
    if (UnitGetMode(hCage) != OBJECTMODE_NEUTRAL)
    {
        return 0;
    }
    QuestsOperateObject(ptGame, hCage);
    // The opened mode is stored at once, ahead of the delayed event, so that A1Q4InitCage shows
    // the cage open if it initialises again.
    ptData->nCageMode = OBJECTMODE_SPECIAL1;
    // The opener is kept as an id because he may be gone when A1Q4CageOpened looks him up; in that
    // case the event code is simply not sent.
    ptData->nCageOpenerId = UnitGetId(hPlayer);
    QuestsScheduleEvent(ptGame, hCage, QUESTS_OBJECT_EVENT_QUEST, 17);
    if (const HROOM hRoom = UnitGetRoom(hCage))
    {
        DungeonSetRoomReleaseFlag(hRoom, 0);
    }
    A1Q4CreditWithParty(ptGame, hPlayer);
    return 0;
}

// Chooses how a stone looks when it initialises. Without the quest, or once the stones are locked
// or the captive is freed, it stands opened; in a running quest with none of these it keeps its
// default mode and can be touched in sequence.
void A1Q4InitStone(SOBJECTINITPARAM* ptParam)
{
    SQUESTINFO* pQuest = A1Q4GetQuest(ptParam->ptGame);
    const HUNIT hStone = ptParam->hObject;
    if (pQuest == nullptr)
    {
        if (UnitGetMode(hStone) != OBJECTMODE_OPENED)
        {
            UnitSetMode(hStone, OBJECTMODE_OPENED);
        }
        return;
    }
    SA1Q4DATA* ptData = A1Q4GetData(pQuest);
    if (!pQuest->bInGame || ptData->bResetStones)
    {
        ptData->bResetStones = 0;
        // One stone class carries the portal, so the ring gets one and not five. bPortalTimer bars
        // a second timer while one is pending, and bStonePortalMade bars one after success.
        if (UnitGetClass(hStone) == OBJECT_RING_STONE_1 && !ptData->bStonePortalMade)
        {
            ptData->nStone17Id = UnitGetId(hStone);
            if (!ptData->bPortalTimer)
            {
                ptData->bPortalTimer = 1;
                // The portal needs the stone's coordinates and room, which an object does not have
                // yet while it initialises, so a timer makes it afterwards.
                QUESTSAddTimer(pQuest, A1Q4StonePortalTimer, 1);
            }
        }
        UnitSetMode(hStone, OBJECTMODE_OPENED);
    }
    else if (ptData->bStonesLocked || ptData->bNpcFreed)
    {
        UnitSetMode(hStone, OBJECTMODE_OPENED);
    }
}

// Restores the cage from nCageMode. pQuest must not be null, as its game is read before the check.
// The check turns away a record that is not this quest's, whose data block could not be read as
// SA1Q4DATA.
void A1Q4InitCage(SQUESTINFO* pQuest, SOBJECTINITPARAM* ptParam)
{
    if (pQuest != A1Q4GetQuest(pQuest->ptGame))
    {
        return;
    }
    SA1Q4DATA* ptData = A1Q4GetData(pQuest);
    UnitSetMode(ptParam->hObject, ptData->nCageMode);
    ptData->bCageKnown = 1;
    ptData->nCageId = UnitGetId(ptParam->hObject);
}

void A1Q4InitScrollObject(SOBJECTINITPARAM* ptParam)
{
    SQUESTINFO* pQuest = A1Q4GetQuest(ptParam->ptGame);
    if (pQuest == nullptr)
    {
        return;
    }
    SA1Q4DATA* ptData = A1Q4GetData(pQuest);
    ptData->bScrollObjectKnown = 1;
    ptData->nScrollObjectId = UnitGetId(ptParam->hObject);
    // With the quest not in game or the captive already freed, the used-up mode is also written to
    // the block, so later initialisations show the same. Otherwise the mode left by
    // A1Q4OperateScrollObject is restored.
    if (!pQuest->bInGame || ptData->bNpcFreed)
    {
        ptData->nScrollObjectMode = OBJECTMODE_OPERATING;
    }
    UnitSetMode(ptParam->hObject, ptData->nScrollObjectMode);
}

void A1Q4InitLinked(SOBJECTINITPARAM* ptParam)
{
    SQUESTINFO* pQuest = A1Q4GetQuest(ptParam->ptGame);
    if (pQuest == nullptr)
    {
        if (UnitGetMode(ptParam->hObject) != OBJECTMODE_OPENED)
        {
            UnitSetMode(ptParam->hObject, OBJECTMODE_OPENED);
        }
        return;
    }
    QUESTSAttachUnitToQuest(ptParam->ptGame, ptParam->hObject, QUESTID_A1_STONES);
}

// Records where the scout is to stand in town. It also settles a spawn that was asked for before
// this object existed: A1Q4CageOpened and A1Q4NpcExitDone set bTownNpcWanted, and the scout then
// appears here.
void A1Q4InitTownSpot(SOBJECTINITPARAM* ptParam)
{
    SQUESTINFO* pQuest = A1Q4GetQuest(ptParam->ptGame);
    if (pQuest == nullptr)
    {
        return;
    }
    SA1Q4DATA* ptData = A1Q4GetData(pQuest);
    // The object is not placed yet while it initialises: its spot and room
    // come with the parameter.
    const SUNITPOINT tPoint{ptParam->nX, ptParam->nY};
    ptData->nTownSpotObjectId = UnitGetId(ptParam->hObject);
    ptData->bTownSpotKnown = 1;
    ptData->tTownSpot = {tPoint.nX, tPoint.nY};
    if (ptData->bTownNpcWanted && !ptData->bTownNpcSpawned)
    {
        A1Q4SpawnTownNpc(pQuest, ptParam->hRoom, tPoint.nX, tPoint.nY);
    }
}

void A1Q4InitExitObject(SOBJECTINITPARAM* ptParam)
{
    UnitSetMode(ptParam->hObject, OBJECTMODE_OPERATING);
    QuestsScheduleEvent(ptParam->ptGame, ptParam->hObject, QUESTS_OBJECT_EVENT_QUEST, 25);
}

// Stores the id and not the handle; A1Q4OperateStone looks the unit up and checks its class before
// it changes the portal's mode.
void A1Q4AttachPortalObject(SGAMEDATA* ptGame, HUNIT hObject)
{
    SQUESTINFO* pQuest = A1Q4GetQuest(ptGame);
    if (pQuest == nullptr || hObject == nullptr)
    {
        return;
    }
    SA1Q4DATA* ptData = A1Q4GetData(pQuest);
    ptData->nPortalObjectId = UnitGetId(hObject);
    ptData->bPortalObjectKnown = 1;
}

// Brings out the captive, credits the players and sets status 6. The quest is looked up afresh
// from the game, so the record passed in is not used. Nothing happens once bNpcFreed is set.
void A1Q4CageOpened(SGAMEDATA* ptGame, SQUESTINFO*, HUNIT hCage)
{
    SQUESTINFO* pQuest = A1Q4GetQuest(ptGame);
    if (pQuest == nullptr)
    {
        PaluWriteLog("A1Q4CageOpened: quest 4 is not in the game\n");
        return;
    }
    SA1Q4DATA* ptData = A1Q4GetData(pQuest);
    if (!pQuest->bInGame || ptData->bNpcFreed || hCage == nullptr)
    {
        return;
    }
    ptData->nCageMode = OBJECTMODE_SPECIAL1;
    UnitSetMode(hCage, OBJECTMODE_SPECIAL1);
    SUNITPOINT tCage{};
    UnitGetCoords(hCage, &tCage);
    const HROOM hCageRoom = UnitGetRoom(hCage);
    // The captive is tried first at a fixed offset, then at a free spot searched from there. A
    // cage at (100, 200) tries (103, 203) first.
    HUNIT hCaptive = MonSpawnAt(ptGame, hCageRoom, tCage.nX + 3, tCage.nY + 3, MONSTER_BOUND_CAPTIVE,
                                MONMODE_NEUTRAL, -1, 0);
    if (hCaptive == nullptr)
    {
        SUNITPOINT tSpot{tCage.nX + 3, tCage.nY + 3};
        HROOM hSpotRoom = nullptr;
        QUESTSFindFreeSpot(hCageRoom, &tSpot, 2, 0x100, &hSpotRoom);
        if (hSpotRoom != nullptr)
        {
            hCaptive = MonSpawnAt(ptGame, hSpotRoom, tSpot.nX, tSpot.nY, MONSTER_BOUND_CAPTIVE,
                                  MONMODE_NEUTRAL, -1, 0);
        }
    }
    if (hCaptive != nullptr)
    {
        UnitChangeFlags(hCaptive, sgcQuestSpawnFlags, 1);
        if (const HUNIT hOpener = SUnitFindUnit(ptGame, UNIT_PLAYER, ptData->nCageOpenerId))
        {
            SUnitQueueEventCode(hOpener, sgcEventFreed, nullptr);
        }
    }
    else
    {
        // A player standing in level 38: a local, not kept in the block.
        HUNIT hInLevel = nullptr;
        QuestsForEachPlayer(ptGame,
                            [&](HUNIT hPlayer)
                            {
                                if (hInLevel == nullptr && QuestsUnitLevel(hPlayer) == LEVEL_LANTERN_HALL)
                                {
                                    hInLevel = hPlayer;
                                }
                            });
        // With no captive to lead the way, the players get a town portal at an offset of 6, made
        // in the name of someone in the level, and the scout is requested in town instead. The
        // quest can therefore go on even when both spawns fail.
        if (hInLevel != nullptr && !ptData->bCagePortalMade)
        {
            SkillsCreatePortal(ptGame, hInLevel, hCageRoom, tCage.nX + 6, tCage.nY + 6, LEVEL_HEARTHOLD,
                               nullptr, OBJECT_TOWN_PORTAL, 0);
            ptData->bCagePortalMade = 1;
        }
        if (!ptData->bTownNpcSpawned)
        {
            ptData->bTownNpcWanted = 1;
        }
    }
    // Crediting runs as a full pass before the next one. The second pass tests again who is open,
    // so the flag and the notice go to those for whom the quest is still open after the credits.
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            if (QuestsUnitLevel(hPlayer) == LEVEL_LANTERN_HALL &&
                                QuestsIsOpenFor(ptGame, hPlayer, QUESTINDEX_A1_STONES))
                            {
                                A1Q4CreditWithParty(ptGame, hPlayer);
                            }
                        });
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            if (QuestsIsOpenFor(ptGame, hPlayer, QUESTINDEX_A1_STONES))
                            {
                                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A1_STONES, QUESTFLAG_SAW_COMPLETED);
                                QUESTSSendQuestDone(hPlayer, QUESTID_A1_STONES, 0);
                            }
                        });
    A1Q4UpdateAll(pQuest, 6);
}

// Moves a way out through its modes, one step for each event: operating, opened, then the two
// special modes. Opened is the waiting step. It ends in town through bTownNpcGone and elsewhere
// through bExitDone, so the exit stays until its character has left.
void A1Q4ExitObjectStep(SGAMEDATA* ptGame, SQUESTINFO* pQuest, HUNIT hObject)
{
    if (pQuest != A1Q4GetQuest(pQuest->ptGame))
    {
        return;
    }
    SA1Q4DATA* ptData = A1Q4GetData(pQuest);
    switch (UnitGetMode(hObject))
    {
    case OBJECTMODE_OPERATING:
        UnitSetMode(hObject, OBJECTMODE_OPENED);
        break;
    case OBJECTMODE_OPENED:
        if (QuestsUnitLevel(hObject) == LEVEL_HEARTHOLD)
        {
            // A time limit for the town exit: the sixth opened step sets bTownNpcGone even if
            // A1Q4SetNpcDone was not called, and the exit starts to close in that same step. At 25
            // ticks a step this is about 150 ticks after it opened.
            if (++ptData->nExitTicks > 5)
            {
                ptData->bTownNpcGone = 1;
            }
            if (ptData->bTownNpcGone)
            {
                UnitSetMode(hObject, OBJECTMODE_SPECIAL1);
            }
        }
        else if (ptData->bExitDone)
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
    QuestsScheduleEvent(ptGame, hObject, QUESTS_OBJECT_EVENT_QUEST, 25);
}

// Drops one gold item per call and schedules itself until the total is used up, so the gold comes
// out in a stream.
void A1Q4DropGold(SGAMEDATA* ptGame, SQUESTINFO* pQuest, HUNIT hObject)
{
    if (pQuest != A1Q4GetQuest(pQuest->ptGame))
    {
        return;
    }
    SA1Q4DATA* ptData = A1Q4GetData(pQuest);
    // The total is rolled once, from 10 to 19: a random value of 37 gives 10 + 7 = 17. The
    // separate flag is needed because a count that has run down to 0 would otherwise look like one
    // never rolled.
    if (!ptData->bGoldStarted)
    {
        ptData->bGoldStarted = 1;
        ptData->nGoldLeft = 10 + static_cast<int32_t>(SeedNextRandom(QUESTSGetSeed(ptGame)) % 10);
    }
    if (ptData->nGoldLeft <= 0)
    {
        return;
    }
    hObject->dwDropCode = sgcGold;
    int32_t nLevel = 0;
    // Only a successful drop lowers the count, so a failed one is tried again at the next event,
    // 10 ticks later.
    if (ITEMSDropItemFromUnit(ptGame, hObject, ITEMQUALITY_NORMAL, &nLevel, nullptr, -1, 0) != nullptr)
    {
        --ptData->nGoldLeft;
    }
    if (ptData->nGoldLeft > 0)
    {
        QuestsScheduleEvent(ptGame, hObject, QUESTS_OBJECT_EVENT_QUEST, 10);
    }
}

// Returns 1 only when the quest is not open for this player. For an open quest the result is 0,
// whether the captive's part is ended here or was already over.
BOOL A1Q4StartQuest(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    SQUESTINFO* pQuest = A1Q4GetQuest(ptGame);
    if (pQuest == nullptr || hPlayer == nullptr)
    {
        return 0;
    }
    if (!QuestsIsOpenFor(ptGame, hPlayer, QUESTINDEX_A1_STONES))
    {
        return 1;
    }
    if (A1Q4GetData(pQuest)->bNpcFreed || pQuest->bState > 5)
    {
        return 0;
    }
    A1Q4EndCaptivePart(pQuest, hPlayer);
    return 0;
}

// Sends the player the stone order as positions counted from the first stone class, so a class two
// above OBJECT_RING_STONE_1 goes out as 2. The assertion holds each position within 0 to 4.
void A1Q4UseBook(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    SQUESTINFO* pQuest = A1Q4GetQuest(ptGame);
    if (pQuest == nullptr)
    {
        return;
    }
    SA1Q4DATA* ptData = A1Q4GetData(pQuest);
    if (!ptData->bOrderMade)
    {
        A1Q4MakeStoneOrder(pQuest);
    }
    std::array<uint16_t, sgcStones> wOrder{};
    for (int32_t i = 0; i < sgcStones; ++i)
    {
        const int32_t nOrder = ptData->awStoneOrder[i] - OBJECT_RING_STONE_1;
        PALU_ASSERT_TEXT(nOrder >= 0 && nOrder < 5, "Cmd.wOrder[idx]<5");
        wOrder[static_cast<size_t>(i)] = static_cast<uint16_t>(nOrder);
    }
    QUESTSSendStoneOrder(hPlayer, wOrder.data(), sgcStones);
}

// Opens the portal to LEVEL_EMBER_CELLAR at most once per game. It works from the player's flags
// and the game record, not from the quest's data block, so it does not need the quest record. Each
// refusal or failure with a player present ends in the same event code.
BOOL A1Q4OpenCubePortal(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    if (hPlayer == nullptr)
    {
        return 0;
    }
    // The player must have completed the last quest of the game type he is in: that of act 5 with
    // the expansion, that of act 4 without it.
    const bool bGate =
        QuestsFlag(ptGame, hPlayer, ptGame->dwExpansion != 0 ? QUESTINDEX_A5_LAST : QUESTINDEX_A4_LAST,
                   QUESTFLAG_COMPLETED);
    if (!QUESTSGameRecordGetFlag(ptGame, QUESTINDEX_A1_STONES, QUESTFLAG_A1_STONES_GAME_CUBE_PORTAL) &&
        !sFlag(ptGame, hPlayer, QUESTFLAG_A1_STONES_CUBE_DONE) && bGate &&
        QuestsUnitLevel(hPlayer) == LEVEL_HEARTHOLD)
    {
        SUNITPOINT tPoint{};
        UnitGetCoords(hPlayer, &tPoint);
        HROOM hRoom = nullptr;
        QUESTSFindFreeSpot(UnitGetRoom(hPlayer), &tPoint, 3, 0x400, &hRoom);
        if (hRoom != nullptr &&
            SkillsCreatePortal(ptGame, hPlayer, hRoom, tPoint.nX, tPoint.nY, LEVEL_EMBER_CELLAR, nullptr,
                               OBJECT_LASTING_PORTAL, 0) != 0)
        {
            // The game flag is set only after the portal stands, so an attempt that finds no free
            // spot does not use up the game's one portal.
            QUESTSGameRecordSetFlag(ptGame, QUESTINDEX_A1_STONES, QUESTFLAG_A1_STONES_GAME_CUBE_PORTAL);
            return 1;
        }
    }
    SUnitQueueEventCode(hPlayer, sgcEventNoPortal, nullptr);
    return 0;
}

// Gives the scout his walking target, which exists from the making of the town exit until
// bTownNpcGone is set. Outside that span it returns 0 and leaves the point unchanged.
BOOL A1Q4GetNpcPoint(SGAMEDATA* ptGame, SUNITPOINT* ptPoint)
{
    SQUESTINFO* pQuest = A1Q4GetQuest(ptGame);
    if (pQuest == nullptr || !pQuest->bInGame || ptPoint == nullptr)
    {
        return 0;
    }
    const SA1Q4DATA* ptData = A1Q4GetData(pQuest);
    if (!ptData->bTownExitMade || ptData->bTownNpcGone)
    {
        return 0;
    }
    ptPoint->nX = ptData->tTownExitPoint.nX;
    ptPoint->nY = ptData->tTownExitPoint.nY;
    return 1;
}

// Marks the scout as gone: A1Q4GetNpcPoint stops giving a target, and A1Q4ExitObjectStep closes
// the town exit at its next opened step.
void A1Q4SetNpcDone(SGAMEDATA* ptGame)
{
    if (SQUESTINFO* pQuest = A1Q4GetQuest(ptGame))
    {
        A1Q4GetData(pQuest)->bTownNpcGone = 1;
    }
}

BOOL A1Q4BlocksNpcTalk(SGAMEDATA* ptGame)
{
    SQUESTINFO* pQuest = ptGame != nullptr ? A1Q4GetQuest(ptGame) : nullptr;
    return pQuest != nullptr ? A1Q4GetData(pQuest)->bNpc146Left : 0;
}

// Fixes the exit point at the spot where the character stands. Only the first call does this and
// returns 1; later calls return 0, so the point does not follow him as he moves.
BOOL A1Q4NpcExitStart(SGAMEDATA* ptGame, HUNIT hNpc)
{
    SQUESTINFO* pQuest = A1Q4GetQuest(ptGame);
    if (pQuest == nullptr || hNpc == nullptr)
    {
        return 0;
    }
    SA1Q4DATA* ptData = A1Q4GetData(pQuest);
    if (ptData->bExitPointSet)
    {
        return 0;
    }
    SUNITPOINT tPoint{};
    UnitGetCoords(hNpc, &tPoint);
    ptData->tExitPoint = {tPoint.nX, tPoint.nY};
    ptData->bExitPointSet = 1;
    return 1;
}

// Until the exit object exists the answer is the character's own position, which gives him nowhere
// to walk. Afterwards it is the exit's point.
BOOL A1Q4NpcGetExitPoint(SGAMEDATA* ptGame, HUNIT hNpc, SUNITPOINT* ptPoint)
{
    SQUESTINFO* pQuest = A1Q4GetQuest(ptGame);
    if (ptPoint == nullptr || hNpc == nullptr)
    {
        return 0;
    }
    const SA1Q4DATA* ptData = pQuest != nullptr ? A1Q4GetData(pQuest) : nullptr;
    if (ptData != nullptr && ptData->bExitObjectMade)
    {
        ptPoint->nX = ptData->tExitPoint.nX;
        ptPoint->nY = ptData->tExitPoint.nY;
    }
    else
    {
        UnitGetCoords(hNpc, ptPoint);
    }
    return 1;
}

// Must follow A1Q4NpcExitStart, which fills tExitPoint. A result of 1 means there is nothing left
// to do, either because the exit exists or because there is no quest or character; 0 means no exit
// was made and the call can be repeated.
BOOL A1Q4NpcOpenExit(SGAMEDATA* ptGame, HUNIT hNpc)
{
    SQUESTINFO* pQuest = A1Q4GetQuest(ptGame);
    if (pQuest == nullptr || hNpc == nullptr)
    {
        return 1;
    }
    SA1Q4DATA* ptData = A1Q4GetData(pQuest);
    if (ptData->bExitObjectMade)
    {
        return 1;
    }
    const HROOM hRoom = QuestsRoomHolding(UnitGetRoom(hNpc), ptData->tExitPoint.nX, ptData->tExitPoint.nY);
    if (hRoom == nullptr)
    {
        // No room holds the point, so the next call tries one further along: (100, 100), then
        // (103, 103), then (106, 106). The shift is kept in the block, so A1Q4NpcGetExitPoint
        // later names the place where the exit really stands.
        ptData->tExitPoint.nX += 3;
        ptData->tExitPoint.nY += 3;
        return 0;
    }
    const HUNIT hExit =
        SUnitAllocUnit(UNIT_OBJECT, OBJECT_WAY_OUT, ptData->tExitPoint.nX, ptData->tExitPoint.nY, ptGame,
                       hRoom, SUNIT_ALLOC_PLACE, OBJECTMODE_NEUTRAL, 0);
    if (hExit == nullptr)
    {
        return 0;
    }
    ptData->bExitObjectMade = 1;
    ptData->nExitObjectId = UnitGetId(hExit);
    return 1;
}

// Passes from the captive's exit to the scout's in town. bExitDone lets the first exit close, then
// the scout is spawned if his spot is known, and last his own way out is placed where he stands.
// If the spot is not known yet, the request stays in bTownNpcWanted for A1Q4InitTownSpot.
void A1Q4NpcExitDone(SGAMEDATA* ptGame)
{
    SQUESTINFO* pQuest = A1Q4GetQuest(ptGame);
    if (pQuest == nullptr)
    {
        return;
    }
    SA1Q4DATA* ptData = A1Q4GetData(pQuest);
    ptData->bExitDone = 1;
    ptData->bTownNpcWanted = 1;
    if (ptData->bTownSpotKnown)
    {
        if (const HUNIT hSpot = SUnitFindUnit(ptGame, UNIT_OBJECT, ptData->nTownSpotObjectId))
        {
            SUNITPOINT tPoint{};
            UnitGetCoords(hSpot, &tPoint);
            ptData->tTownSpot = {tPoint.nX, tPoint.nY};
            if (!ptData->bTownNpcSpawned)
            {
                A1Q4SpawnTownNpc(pQuest, UnitGetRoom(hSpot), tPoint.nX, tPoint.nY);
            }
        }
    }
    // bTownNpcSpawned is read again because the block above may just have spawned the scout.
    // bTownExitMade keeps a repeated call from placing a second exit.
    if (!ptData->bTownNpcSpawned || ptData->bTownExitMade)
    {
        return;
    }
    const HUNIT hScout = SUnitFindUnit(ptGame, UNIT_MONSTER, ptData->nTownNpcId);
    if (hScout == nullptr)
    {
        return;
    }
    SUNITPOINT tPoint{};
    UnitGetCoords(hScout, &tPoint);
    const HROOM hRoom = QuestsRoomHolding(UnitGetRoom(hScout), tPoint.nX, tPoint.nY);
    const HUNIT hExit = hRoom != nullptr
                            ? SUnitAllocUnit(UNIT_OBJECT, OBJECT_WAY_OUT, tPoint.nX, tPoint.nY, ptGame, hRoom,
                                             SUNIT_ALLOC_PLACE, OBJECTMODE_NEUTRAL, 0)
                            : nullptr;
    if (hExit == nullptr)
    {
        return;
    }
    // Set only when the exit has been allocated, so after a failure a later call can still make it
    // and A1Q4GetNpcPoint names no target until then.
    ptData->bTownExitMade = 1;
    ptData->nTownExitId = UnitGetId(hExit);
    // The point the scout walks to: where its exit stands.
    ptData->tTownExitPoint = {tPoint.nX, tPoint.nY};
}

// The object rows' functions.
void A1Q4ObjInitFunc06(SOBJECTINITPARAM* ptParam)
{
    A1Q4InitStone(ptParam);
}

void A1Q4ObjInitFunc09(SOBJECTINITPARAM* ptParam)
{
    A1Q4InitScrollObject(ptParam);
}

void A1Q4ObjInitFunc13(SOBJECTINITPARAM* ptParam)
{
    A1Q4InitLinked(ptParam);
}

void A1Q4ObjInitFunc54(SOBJECTINITPARAM* ptParam)
{
    A1Q4InitTownSpot(ptParam);
}

void A1Q4ObjInitFunc61(SOBJECTINITPARAM* ptParam)
{
    A1Q4InitExitObject(ptParam);
}

// A1Q4OperateStone returns 0 on every path, successes included, so its result says nothing and is
// dropped.
int32_t A1Q4ObjOperateFunc09(SOBJECTPARAM* ptParam)
{
    // The quest answers a refusal with an event code; the operation itself
    // was a lawful one (0 would tell the interaction the player cheated).
    A1Q4OperateStone(ptParam);
    return 1;
}

// The result is dropped here too: A1Q4OperateCage gives 0 both for a refusal and for a cage it has
// started to open.
int32_t A1Q4ObjOperateFunc10(SOBJECTPARAM* ptParam)
{
    // The quest answers a refusal with an event code; the operation itself
    // was a lawful one (0 would tell the interaction the player cheated).
    A1Q4OperateCage(ptParam);
    return 1;
}

int32_t A1Q4ObjOperateFunc12(SOBJECTPARAM* ptParam)
{
    // The quest answers a refusal with an event code; the operation itself
    // was a lawful one (0 would tell the interaction the player cheated).
    A1Q4OperateScrollObject(ptParam);
    return 1;
}
