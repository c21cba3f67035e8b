// Quest 11 of act 2: it starts when the cube makes the staff "hst" or when
// the act's chain reaches it. The elder (177) sends the players on; the
// travelling mage (201), placed in the wilderness by quest objects, leads
// them to a passage that this script creates and opens; a guide (331) talks
// at its post; operating the end object in level 74 completes the quest and
// lets a portal to level 46 be opened. The script also keeps the open state of
// the two warp objects between levels 54 and 74. The chain hands on to
// quest 13.
#include <array>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/SrvJoin.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/QUESTS/QuestsHelpers.h"
#include "KaGame/QUESTS/QuestsAct2.h"
#include "KaGame/QUESTS/QuestsScriptsInternal.h"
#include "KaGame/SKILLS/SkillsServices.h"

namespace
{

// Drives one quest as a state machine from 0 to 5, with progress held in bState and bStatus, in
// SA2Q4DATA for the running game and in flags on the players' records. A2Q4Init hooks up the
// callbacks; talks, level changes and the end object move the state on, and sUpdateRecords copies
// it to the records. A2Q4PlayerStarted works the other way and rebuilds state and status from a
// starting player's flags. The object initialisers and the mage's movement hooks meet only through
// SA2Q4DATA, so the passage and the mage must be noted there before the hooks can act on them.
constexpr int32_t sgcAct = 1;
constexpr int32_t sgcWordSend = 373;
constexpr int32_t sgcWordLead = 377;
constexpr int32_t sgcWordEnd = 396;
constexpr int32_t sgcWordTownFirst = 397;
constexpr int32_t sgcWordTownLast = 407;
constexpr int32_t sgcWordGuidePassage = 186;
constexpr int32_t sgcWordGuideFirst = 187;
constexpr int32_t sgcWordGuideLast = 189;
// Same number as sgcWordEnd: the end object sends this text to the player, and A2Q4NpcMessage
// passes the word of that number to sEndWord.
constexpr uint16_t sgcEndText = 396;
constexpr uint32_t sgcStaff = KaCode("hst ");
constexpr uint32_t sgcUnitFlagsPlaced = 0x1000000 | 0x2000000;
constexpr uint32_t sgcNpcSpotMask = 0x100;
constexpr uint32_t sgcPortalSpotMask = 0xBE11;
constexpr uint32_t sgcArrivalMask = 0x3C01;
// Inclusive: the mage keeps walking while the distance is above 2, so at exactly 2 he counts as
// having reached the passage.
constexpr int32_t sgcPassageReach = 2;
constexpr int32_t sgcNearPassage = 30;

// Allocated by A2Q4Init and reached through sData. The passage and the early mage are kept as unit
// ids, not handles, and are looked up again at each use, so a unit that has gone shows up as null
// instead of a stale handle.
struct SA2Q4DATA
{
    // Set when the elder's word 373 arrives and cleared by A2Q4NpcDeactivate; in between, status 2
    // is held back until the talk closes.
    uint8_t bTalkPending;
    // The end object's room, by level and origin (the room itself may be
    // released before word 396 asks after it).
    uint8_t bEndRoomSet;
    int32_t nEndLevel;
    int32_t nEndRoomX;
    int32_t nEndRoomY;
    uint8_t bNpcSpawned; // the mage stands at its early spot
    uint8_t bNpcPlaced;  // the mage stands at its late spot
    // The passage counts as open from here on. A2Q4PlacePassage then makes no object, and the
    // guide moves on to its random later texts.
    uint8_t bPassageDecided;
    // Set once the mage has been warped through the passage; A2Q4NpcMoveHomeOnce waits for it.
    uint8_t bNpcArrived;
    uint8_t bHomeMoved;
    // Set after A2Q4PlacePassage has made the object. sOpenPassage and sPlaceNpcAtPassage test it
    // before they look up dwPassageId.
    uint8_t bPassageExists;
    uint8_t bNpcMayGo;
    uint8_t bWalkStarted;
    uint8_t bNpcDone;
    uint8_t bHomeRecorded;
    uint8_t bPortalMade;
    uint8_t bGuideAtHome;
    // Set while the mage walks to the passage; it makes A2Q4GetNpcPoint answer a shifted guide
    // point and A2Q4NpcStayHome answer 0.
    uint8_t bGuideMoved;
    int32_t nPassageX;
    int32_t nPassageY;
    int32_t nHomeX;
    int32_t nHomeY;
    int32_t nGuideX;
    int32_t nGuideY;
    uint32_t dwPassageId;
    uint32_t dwEarlyNpcId;
    uint16_t wPassageMode;
    // Neutral until A2Q4LevelWarpUsed sees the first use. Operating is a one-time request to play
    // the opening, which A2Q4ObjInitFunc29 turns into opened.
    uint16_t wWarp74Mode;
    uint16_t wWarp54Mode;
    // Tells a passage opened during this game from one that a player's record declared open; the
    // guide's later talk is flagged only for the first kind.
    uint8_t bPassageOpenedHere;
};

// Rows are picked by index, so inserting one shifts every choice after it: sgcRowByState covers
// rows 0 to 4, row 5 serves listed players and the guide uses rows from 7. The number closing each
// row must match its entries. Row 5 repeats the words of row 4 without MONSTER_FIELD_PHYSICIAN,
// hence 10 instead of 11.
constexpr std::array<SQUESTNPCTEXTROW, 12> sgcTexts = {{
    {{{MONSTER_APOTHECARY, 373, 1}}, 1},
    {{{MONSTER_APOTHECARY, 373, 2}, {MONSTER_CARAVAN_GUIDE, 377, 1}}, 2},
    {{{MONSTER_FIELD_PHYSICIAN, 380, 2},
      {MONSTER_DESERT_WARDEN, 381, 2},
      {MONSTER_SELLSWORD_CAPTAIN, 375, 2},
      {MONSTER_DICE_MERCHANT, 376, 2},
      {MONSTER_APOTHECARY, 383, 2},
      {MONSTER_SPICE_TRADER, 382, 2},
      {MONSTER_OASIS_KEEPER, 378, 2},
      {MONSTER_CARAVAN_GUIDE, 377, 2},
      {MONSTER_PALACE_GUARD, 384, 2},
      {MONSTER_CARAVAN_MASTER, 379, 2},
      {MONSTER_CARAVAN_SMITH, 374, 2}},
     11},
    {{{MONSTER_FIELD_PHYSICIAN, 393, 2},
      {MONSTER_DESERT_WARDEN, 394, 2},
      {MONSTER_SELLSWORD_CAPTAIN, 387, 2},
      {MONSTER_DICE_MERCHANT, 385, 2},
      {MONSTER_APOTHECARY, 388, 2},
      {MONSTER_CARAVAN_GUIDE, 386, 2},
      {MONSTER_SPICE_TRADER, 389, 2},
      {MONSTER_OASIS_KEEPER, 395, 2},
      {MONSTER_PALACE_GUARD, 392, 2},
      {MONSTER_CARAVAN_MASTER, 391, 2},
      {MONSTER_CARAVAN_SMITH, 390, 2}},
     11},
    {{{MONSTER_FIELD_PHYSICIAN, 406, 1},
      {MONSTER_DESERT_WARDEN, 403, 1},
      {MONSTER_SELLSWORD_CAPTAIN, 397, 1},
      {MONSTER_DICE_MERCHANT, 400, 1},
      {MONSTER_CARAVAN_GUIDE, 398, 1},
      {MONSTER_APOTHECARY, 399, 1},
      {MONSTER_SPICE_TRADER, 405, 1},
      {MONSTER_OASIS_KEEPER, 407, 1},
      {MONSTER_PALACE_GUARD, 402, 1},
      {MONSTER_CARAVAN_MASTER, 401, 1},
      {MONSTER_CARAVAN_SMITH, 404, 1}},
     11},
    {{{MONSTER_DESERT_WARDEN, 403, 2},
      {MONSTER_SELLSWORD_CAPTAIN, 397, 2},
      {MONSTER_DICE_MERCHANT, 400, 2},
      {MONSTER_CARAVAN_GUIDE, 398, 2},
      {MONSTER_APOTHECARY, 399, 2},
      {MONSTER_SPICE_TRADER, 405, 2},
      {MONSTER_OASIS_KEEPER, 407, 2},
      {MONSTER_PALACE_GUARD, 402, 2},
      {MONSTER_CARAVAN_MASTER, 401, 2},
      {MONSTER_CARAVAN_SMITH, 404, 2}},
     10},
    {{{MONSTER_PASSAGE_GUIDE, 185, 1}}, 1},
    {{{MONSTER_PASSAGE_GUIDE, 186, 1}}, 1},
    {{{MONSTER_PASSAGE_GUIDE, 187, 1}}, 1},
    {{{MONSTER_PASSAGE_GUIDE, 188, 1}}, 1},
    {{{MONSTER_PASSAGE_GUIDE, 189, 1}}, 1},
    {{}, 0},
}};

// The text row each state offers (-1: none).
constexpr std::array<int32_t, 6> sgcRowByState = {-1, 0, 1, 2, 3, 4};
// Row 7 holds word 186, the guide's text while the passage is still undecided.
constexpr int32_t sgcGuideRowFirst = 7;
// First of three rows in sequence, 8 to 10, with words 187 to 189; the draw in A2Q4NpcActivate
// relies on their being adjacent.
constexpr int32_t sgcGuideRowsLater = 8;

// Callers outside the callback table test the result for null before they hand it to sData.
SQUESTINFO* sQuest(SGAMEDATA* ptGame)
{
    return QuestsGetScriptQuest(ptGame, QUESTID_A2_PASSAGE);
}

SA2Q4DATA* sData(SQUESTINFO* pQuest)
{
    return QuestsData<SA2Q4DATA>(pQuest);
}

bool sFlag(SGAMEDATA* ptGame, HUNIT hPlayer, int nFlag)
{
    return QuestsFlag(ptGame, hPlayer, QUESTINDEX_A2_PASSAGE, nFlag);
}

// Neither completed nor rewarded: the quest still means something to him.
bool sOpenFor(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    return !sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED) && !sFlag(ptGame, hPlayer, QUESTFLAG_REWARD_DUE);
}

void sBroadcast(SQUESTINFO* pQuest, uint8_t bStatus, BOOL bIterate)
{
    QUESTSSetStatus(pQuest, bStatus, nullptr, QuestsStatusStep<QUESTID_A2_PASSAGE, QUESTINDEX_A2_PASSAGE>,
                    bIterate);
}

// Whether the quest with the id exists, is in the set and is below the state.
bool sQuestBelow(SGAMEDATA* ptGame, int32_t nId, uint8_t bState)
{
    const SQUESTINFO* pOther = QUESTSGetQuestInfo(ptGame, nId);
    // A quest that is missing or not in the set answers false, the same as one that has already
    // passed the state. Callers therefore read false as "no longer early", not as "exists and is
    // further on".
    return pOther != nullptr && pOther->bInGame && pOther->bState < bState;
}

// Copies the current state into the record of each player who still has the quest open, as the
// mark that A2Q4PlayerStarted reads back. States 0, 1 and 5 write nothing here. Callers must set
// state and status first, since this reads both from the quest.
void sUpdateRecords(SQUESTINFO* pQuest)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    QuestsForEachPlayer(
        ptGame,
        [&](HUNIT hPlayer)
        {
            if (!sOpenFor(ptGame, hPlayer))
            {
                return;
            }
            switch (pQuest->bState)
            {
            case 2:
                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A2_PASSAGE, QUESTFLAG_A2_PASSAGE_RUNNING);
                break;
            case 3:
                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A2_PASSAGE, QUESTFLAG_A2_PASSAGE_REACHED_STATE3);
                break;
            case 4:
                // State 4 is reached in two ways. Leaving LEVEL_SANDREACH gives state 4 with
                // status 3 and the STATE4 mark; entering LEVEL_HOLLOW_THRONE raises the status to
                // 4 and gives the STATUS4 mark.
                if (pQuest->bStatus == 2 || pQuest->bStatus == 3)
                {
                    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A2_PASSAGE,
                                  QUESTFLAG_A2_PASSAGE_REACHED_STATE4);
                }
                else if (pQuest->bStatus == 4)
                {
                    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A2_PASSAGE,
                                  QUESTFLAG_A2_PASSAGE_REACHED_STATUS4);
                }
                break;
            default:
                break;
            }
        });
}

// The passage is open from now on: in the data, and on its object when it
// exists (with the record update).
void sOpenPassage(SQUESTINFO* pQuest)
{
    SA2Q4DATA* ptData = sData(pQuest);
    ptData->bPassageDecided = 1;
    // Must be tested before the mode is overwritten below; afterwards there is no telling whether
    // the passage was still closed.
    if (ptData->wPassageMode == OBJECTMODE_NEUTRAL)
    {
        ptData->bPassageOpenedHere = 1;
    }
    ptData->wPassageMode = OBJECTMODE_OPENED;
    // The records are written even when no passage object exists, so this comes before the early
    // return.
    sUpdateRecords(pQuest);
    if (!ptData->bPassageExists)
    {
        return;
    }
    if (const HUNIT hPassage = SUnitFindUnit(pQuest->ptGame, UNIT_OBJECT, ptData->dwPassageId))
    {
        UnitSetMode(hPassage, OBJECTMODE_OPENED);
        // The collision is reset after the mode change, so that it is worked out for the opened
        // object and not for the closed one.
        UnitResetCollision(hPassage);
    }
}

// The first player's record found the passage open already.
void sDecidePassage(SQUESTINFO* pQuest)
{
    // Only the data changes: no object is touched and bPassageOpenedHere stays as it was, so the
    // guide does not announce an opening that belongs to an earlier game.
    sData(pQuest)->bPassageDecided = 1;
    sData(pQuest)->wPassageMode = OBJECTMODE_OPENED;
}

// The early mage leaves: a talking one only ends its talks.
void sRemoveEarlyNpc(SQUESTINFO* pQuest)
{
    SA2Q4DATA* ptData = sData(pQuest);
    const HUNIT hNpc = SUnitFindUnit(pQuest->ptGame, UNIT_MONSTER, ptData->dwEarlyNpcId);
    if (hNpc == nullptr)
    {
        ptData->bNpcSpawned = 0;
        return;
    }
    SMONSTERDATA* ptMonster = hNpc->uTypeData.ptMonsterData;
    if (ptMonster != nullptr && MonsterAIInteractAny(ptMonster->pptInteractList))
    {
        MonsterAIReleaseInteractions(pQuest->ptGame, hNpc, nullptr);
        // bNpcSpawned stays set here on purpose of the retry: the next departure from
        // LEVEL_SANDREACH finds it and tries the removal again.
        return;
    }
    SrvRemoveUnitFromClients(hNpc, pQuest->ptGame);
    ptData->bNpcSpawned = 0;
}

// The mage at its late spot beside the point (the point's room or a near
// one of the given room), once per game.
void sPlaceNpc(SQUESTINFO* pQuest, HROOM hRoom, SUNITPOINT tPoint)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA2Q4DATA* ptData = sData(pQuest);
    // The early mage has to go before the late one comes, or two would stand in the game. If he is
    // talking, his talks are ended and nothing is placed in this call; a later call can finish the
    // move.
    if (ptData->bNpcSpawned)
    {
        const HUNIT hEarly = SUnitFindUnit(ptGame, UNIT_MONSTER, ptData->dwEarlyNpcId);
        SMONSTERDATA* ptMonster = hEarly != nullptr ? hEarly->uTypeData.ptMonsterData : nullptr;
        if (ptMonster != nullptr && MonsterAIInteractAny(ptMonster->pptInteractList))
        {
            MonsterAIReleaseInteractions(ptGame, hEarly, nullptr);
            return;
        }
        if (hEarly != nullptr)
        {
            SrvRemoveUnitFromClients(hEarly, ptGame);
            ptData->bNpcSpawned = 0;
        }
    }
    if (ptData->bNpcPlaced || hRoom == nullptr)
    {
        return;
    }
    // The side depends on the act's last quest. For a point at (100, 50) the search starts at (90,
    // 47) while that quest is in the set and below state 2, and at (115, 47) otherwise.
    tPoint.nX += sQuestBelow(ptGame, QUESTID_A2_LAST, 2) ? -10 : 15;
    tPoint.nY -= 3;
    // The shift can carry the point over a room border, so the room that really holds it is looked
    // up first; the given room is the fallback.
    const HROOM hHolding = QuestsRoomHolding(hRoom, tPoint.nX, tPoint.nY);
    HROOM hSpot = nullptr;
    QUESTSFindFreeSpot(hHolding != nullptr ? hHolding : hRoom, &tPoint, 3, sgcNpcSpotMask, &hSpot);
    if (hSpot == nullptr)
    {
        return;
    }
    HUNIT hNpc =
        MonSpawnAt(ptGame, hSpot, tPoint.nX, tPoint.nY, MONSTER_CARAVAN_GUIDE, MONMODE_NEUTRAL, -1, 0);
    if (hNpc == nullptr)
    {
        // A second try at the same spot with 2 instead of -1 as the seventh argument. If this
        // fails too, bNpcPlaced stays 0 and a later call may place him.
        hNpc = MonSpawnAt(ptGame, hSpot, tPoint.nX, tPoint.nY, MONSTER_CARAVAN_GUIDE, MONMODE_NEUTRAL, 2, 0);
    }
    if (hNpc == nullptr)
    {
        return;
    }
    UnitChangeFlags(hNpc, sgcUnitFlagsPlaced, 1);
    ptData->bNpcPlaced = 1;
    if (!ptData->bHomeRecorded)
    {
        ptData->bHomeRecorded = 1;
        ptData->nHomeX = tPoint.nX;
        ptData->nHomeY = tPoint.nY;
    }
}

// Places the mage from the passage object instead of a quest object's parameters. It does nothing
// when he already stands there or when the passage was not made.
void sPlaceNpcAtPassage(SQUESTINFO* pQuest)
{
    SA2Q4DATA* ptData = sData(pQuest);
    if (ptData->bNpcPlaced || !ptData->bPassageExists)
    {
        return;
    }
    if (const HUNIT hPassage = SUnitFindUnit(pQuest->ptGame, UNIT_OBJECT, ptData->dwPassageId))
    {
        sPlaceNpc(pQuest, UnitGetRoom(hPassage), SUNITPOINT{UnitGetPosX(hPassage), UnitGetPosY(hPassage)});
    }
}

// Answers 1 when the given NPC has something new for the player. A null record counts as having no
// flags set, so such a player is treated as new to the quest.
uint8_t A2Q4ActiveFilter(SQUESTINFO* pQuest, int32_t nNpcClass, HUNIT, SQUESTRECORD* hRecord, HUNIT)
{
    const auto fnFlag = [&](int nFlag)
    { return hRecord != nullptr && QuestRecordGetFlag(hRecord, QUESTINDEX_A2_PASSAGE, nFlag) != 0; };
    const SA2Q4DATA* ptData = sData(pQuest);
    if (fnFlag(QUESTFLAG_COMPLETED))
    {
        return 0;
    }
    if (nNpcClass == MONSTER_PASSAGE_GUIDE)
    {
        if (fnFlag(QUESTFLAG_REWARD_DUE))
        {
            return 0;
        }
        // While the passage is closed the guide has news until word 186 has been heard. Once it
        // has been opened in this game he has news again until one of the words 187 to 189 is
        // heard or the player enters LEVEL_DRAINS_LEVEL_3.
        if (ptData->wPassageMode == OBJECTMODE_NEUTRAL)
        {
            return fnFlag(QUESTFLAG_A2_PASSAGE_GUIDE_PASSAGE) ? 0 : 1;
        }
        return ptData->wPassageMode == OBJECTMODE_OPENED && ptData->bPassageOpenedHere &&
                       !fnFlag(QUESTFLAG_A2_PASSAGE_GUIDE_LATER)
                   ? 1
                   : 0;
    }
    // The elder's turn is state 1 and the mage's is state 2, matching the words 373 and 377 that
    // move the quest on from there.
    const bool bTurn = (nNpcClass == MONSTER_APOTHECARY && pQuest->bState == 1) ||
                       (nNpcClass == MONSTER_CARAVAN_GUIDE && pQuest->bState == 2);
    return bTurn && !fnFlag(QUESTFLAG_REWARD_DUE) ? 1 : 0;
}

// Chooses one text row for the NPC being spoken to. The tests run from the most personal to the
// most general: the guide, then a reward still due, then the list of players who had their town
// talk, and last the quest's state.
void A2Q4NpcActivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (hPlayer == nullptr)
    {
        return;
    }
    const int32_t nNpc = pqParam->hUnit != nullptr ? UnitGetClass(pqParam->hUnit) : -1;
    if (nNpc == MONSTER_PASSAGE_GUIDE)
    {
        int32_t nRow = sgcGuideRowFirst;
        if (sData(pQuest)->bPassageDecided)
        {
            const uint32_t dwDraw = SeedNextRandom(QUESTSGetSeed(ptGame));
            // The remainder is 0, 1 or 2. A draw of 7 gives 1, so row 9 with word 188.
            nRow = sgcGuideRowsLater + static_cast<int32_t>(dwDraw % 3);
        }
        QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, nRow);
        return;
    }
    if (sFlag(ptGame, hPlayer, QUESTFLAG_REWARD_DUE))
    {
        QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, 4);
        return;
    }
    // Players enter this list in A2Q4NpcMessage when the town talk clears their reward mark, so
    // from the second talk on they get row 5 instead of row 4.
    if (QUESTSQuestHasPlayer(pQuest, UnitGetId(hPlayer)))
    {
        QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, 5);
        return;
    }
    // State 0 has to be stopped here because its table entry is -1, and the size test keeps the
    // index inside the six entries. In state 5 only a credited player gets a row. As an example,
    // state 3 leads to row 2.
    if (pQuest->bState == 0 || !pQuest->bInGame || sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED) ||
        (pQuest->bState >= 5 && !sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED)) ||
        pQuest->bState >= sgcRowByState.size())
    {
        return;
    }
    QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, sgcRowByState[pQuest->bState]);
}

// Runs when a talk ends and reacts once, to the elder's talk that sent the players on. Status 2 is
// announced here and not at the word itself, so the news follows the closing of the talk.
void A2Q4NpcDeactivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SA2Q4DATA* ptData = sData(pQuest);
    if (pqParam->hUnit == nullptr || UnitGetClass(pqParam->hUnit) != MONSTER_APOTHECARY ||
        !ptData->bTalkPending)
    {
        return;
    }
    sBroadcast(pQuest, 2, 1);
    ptData->bTalkPending = 0;
    // Takes itself out of the callback table, as the elder sends the players on only once;
    // A2Q4Init puts it back.
    pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = nullptr;
    sUpdateRecords(pQuest);
}

// Compares level and room origin with the values saved by A2Q4ObjOperateFunc42. Without a saved
// room, or for a player in no room, the answer is false.
bool sInEndRoom(const SA2Q4DATA* ptData, HUNIT hPlayer)
{
    const HROOM hRoom = UnitGetRoom(hPlayer);
    return ptData->bEndRoomSet && hRoom != nullptr && DungeonGetRoomLevelId(hRoom) == ptData->nEndLevel &&
           hRoom->tCoords.nX == ptData->nEndRoomX && hRoom->tCoords.nY == ptData->nEndRoomY;
}

// Word 396: the end's talk; a player standing in the end room gets the
// portal to level 46, once per game.
void sEndWord(SQUESTINFO* pQuest, HUNIT hPlayer)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA2Q4DATA* ptData = sData(pQuest);
    // Status 5 is announced whether or not a portal can be made, because the returns below concern
    // the portal alone.
    if (pQuest->bInGame && pQuest->bStatus < 5)
    {
        sBroadcast(pQuest, 5, 0);
    }
    if (ptData->bPortalMade || !sInEndRoom(ptData, hPlayer))
    {
        return;
    }
    SUNITPOINT tPoint{UnitGetPosX(hPlayer), UnitGetPosY(hPlayer)};
    HROOM hSpot = nullptr;
    QUESTSFindFreeSpot(UnitGetRoom(hPlayer), &tPoint, 2, sgcPortalSpotMask, &hSpot);
    if (hSpot != nullptr && SkillsCreatePortal(ptGame, hPlayer, hSpot, tPoint.nX, tPoint.nY, LEVEL_MIRAGE_SEA,
                                               nullptr, OBJECT_LASTING_PORTAL, 0))
    {
        // Marked only after the portal exists. If no free spot is found or the creation fails,
        // hearing the word again in the end room gives another try.
        ptData->bPortalMade = 1;
        // The game-wide mark also ends the mage's part: A2Q4NpcObjectInitEarly no longer places
        // him and A2Q4NpcMove stops steering him.
        QUESTSGameRecordSetFlag(ptGame, QUESTINDEX_A2_PASSAGE, QUESTFLAG_CREDITED);
    }
}

// Turns words heard by a player into progress. The guide's words are handled first and return, so
// none of them can reach the quest's own state. Town words and word 396 count whichever NPC is
// given; 373 and 377 also need the right speaker.
void A2Q4NpcMessage(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (hPlayer == nullptr)
    {
        return;
    }
    const int32_t nNpc = pqParam->nArg1;
    const int32_t nWord = pqParam->nArg2;
    if (nNpc == MONSTER_PASSAGE_GUIDE)
    {
        if (nWord == sgcWordGuidePassage)
        {
            QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A2_PASSAGE, QUESTFLAG_A2_PASSAGE_GUIDE_PASSAGE);
        }
        else if (nWord >= sgcWordGuideFirst && nWord <= sgcWordGuideLast)
        {
            QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A2_PASSAGE, QUESTFLAG_A2_PASSAGE_GUIDE_LATER);
        }
        return;
    }
    if (nWord >= sgcWordTownFirst && nWord <= sgcWordTownLast)
    {
        QUESTSNpcTalk(ptGame, hPlayer, pqParam->hUnit);
        // The first town talk trades the reward mark for a place in the player list, which is how
        // A2Q4NpcActivate knows to use the repeat texts next time.
        if (sFlag(ptGame, hPlayer, QUESTFLAG_REWARD_DUE))
        {
            QuestsClearFlag(ptGame, hPlayer, QUESTINDEX_A2_PASSAGE, QUESTFLAG_REWARD_DUE);
            QUESTSListAddGuid(&pQuest->tPlayers, UnitGetId(hPlayer));
        }
        return;
    }
    if (nWord == sgcWordEnd)
    {
        sEndWord(pQuest, hPlayer);
        return;
    }
    if (nNpc == MONSTER_APOTHECARY && nWord == sgcWordSend)
    {
        // The state must be 2 before sOpenPassage runs, because that call writes the records and
        // would otherwise miss the RUNNING mark.
        QUESTSSetState(pQuest, 2, __FILE__, __LINE__);
        sData(pQuest)->bTalkPending = 1;
        sOpenPassage(pQuest);
        QUESTSNpcTalk(ptGame, hPlayer, pqParam->hUnit);
        return;
    }
    if (nNpc == MONSTER_CARAVAN_GUIDE && nWord == sgcWordLead)
    {
        // State first, then status, then records: sUpdateRecords looks at the state and here
        // stores the STATE3 mark.
        QUESTSSetState(pQuest, 3, __FILE__, __LINE__);
        QUESTSNpcTalk(ptGame, hPlayer, pqParam->hUnit);
        sBroadcast(pQuest, 3, 1);
        sUpdateRecords(pQuest);
    }
}

// Handles two journeys: arriving in LEVEL_HOLLOW_THRONE, which brings the quest to state 4 from
// any earlier state, and leaving LEVEL_SANDREACH, which moves the mage to his late spot.
void A2Q4ChangedLevel(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    const int32_t nLeft = pqParam->nArg1;
    const int32_t nEntered = pqParam->nArg2;
    if (nEntered == LEVEL_HOLLOW_THRONE)
    {
        const bool bChanged = pQuest->bState < 4;
        if (bChanged)
        {
            QUESTSSetState(pQuest, 4, __FILE__, __LINE__);
        }
        // State and status are raised separately, as a quest can already be in state 4 with status
        // 3. The records are written once in either case, after both values are settled.
        if (pQuest->bStatus < 4)
        {
            sBroadcast(pQuest, 4, 1);
            sUpdateRecords(pQuest);
        }
        else if (bChanged)
        {
            sUpdateRecords(pQuest);
        }
        return;
    }
    // Whoever gets this far has no more need of the guide's hints, so both of his talks are marked
    // as heard.
    if (nEntered == LEVEL_DRAINS_LEVEL_3 && hPlayer != nullptr)
    {
        QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A2_PASSAGE, QUESTFLAG_A2_PASSAGE_GUIDE_LATER);
        QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A2_PASSAGE, QUESTFLAG_A2_PASSAGE_GUIDE_PASSAGE);
    }
    if (nLeft != LEVEL_SANDREACH)
    {
        return;
    }
    // The early mage is removed before the late one is placed; sPlaceNpc deals with him again if
    // he was still talking.
    if (sData(pQuest)->bNpcSpawned)
    {
        sRemoveEarlyNpc(pQuest);
    }
    sPlaceNpcAtPassage(pQuest);
    // Leaving the town also drops the player from the list of those who had their town talk.
    QUESTSQuestRemovePlayer(pQuest, pqParam);
    // Only an exact state 3 moves on here, so departures before the mage has spoken change
    // nothing. The status stays at 3, which makes the record mark STATE4 and not STATUS4.
    if (hPlayer != nullptr && sOpenFor(ptGame, hPlayer) && pQuest->bState == 3)
    {
        QUESTSSetState(pQuest, 4, __FILE__, __LINE__);
        sUpdateRecords(pQuest);
    }
}

// Rebuilds the quest from the starting player's record. State and status are assigned directly,
// without QUESTSSetState or sBroadcast, since this restores old progress and announces nothing.
void A2Q4PlayerStarted(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (hPlayer == nullptr)
    {
        return;
    }
    if (QuestsFlag(ptGame, hPlayer, QUESTINDEX_A2_CHEST, QUESTFLAG_COMPLETED))
    {
        sDecidePassage(pQuest);
    }
    // A player who is done with the quest marks it as credited for the game and leaves the passage
    // open, but does not set a state.
    if (!sOpenFor(ptGame, hPlayer))
    {
        QUESTSGameRecordSetFlag(ptGame, QUESTINDEX_A2_PASSAGE, QUESTFLAG_CREDITED);
        sDecidePassage(pQuest);
        return;
    }
    // Carrying the staff is enough for state 1. The marks tested below may overwrite this with a
    // later state.
    if (ITEMSFindPlayerItemByCode(ptGame, hPlayer, sgcStaff) != nullptr)
    {
        pQuest->bStatus = 1;
        pQuest->bState = 1;
    }
    const auto fnResume = [&](uint8_t bStatus, uint8_t bState)
    {
        pQuest->bStatus = bStatus;
        pQuest->bState = bState;
        sDecidePassage(pQuest);
    };
    // Tested from the latest mark to the earliest, because a record can carry several. With both
    // RUNNING and STATE3 set, the quest resumes at status 3 and state 3; the reverse order would
    // throw it back to 2.
    if (sFlag(ptGame, hPlayer, QUESTFLAG_A2_PASSAGE_REACHED_STATUS4))
    {
        fnResume(4, 4);
    }
    else if (sFlag(ptGame, hPlayer, QUESTFLAG_A2_PASSAGE_REACHED_STATE4))
    {
        fnResume(3, 4);
    }
    else if (sFlag(ptGame, hPlayer, QUESTFLAG_A2_PASSAGE_REACHED_STATE3))
    {
        fnResume(3, 3);
    }
    else if (sFlag(ptGame, hPlayer, QUESTFLAG_A2_PASSAGE_RUNNING))
    {
        fnResume(2, 2);
    }
    if (QuestsFlag(ptGame, hPlayer, QUESTINDEX_A2_ITEMS, QUESTFLAG_COMPLETED))
    {
        sDecidePassage(pQuest);
    }
}

// Starts the quest when the act's chain reaches it and passes the call on to the last quest. The
// pass happens only on the step from 0 to 1, so a repeated call does not run the chain again.
uint8_t A2Q4Sequence(SQUESTINFO* pQuest)
{
    if (pQuest->bState == 0 && pQuest->bInGame)
    {
        QUESTSSetState(pQuest, 1, __FILE__, __LINE__);
        if (SQUESTINFO* pNext = QUESTSGetQuestInfo(pQuest->ptGame, QUESTID_A2_LAST))
        {
            PALU_ASSERT_TEXT(pNext->pSequence != nullptr, "pQuestInfo->pSequence");
            pNext->pSequence(pNext);
        }
    }
    return 1;
}

// The end object's credit: completed at once; the town talk only clears the
// reward mark again.
void sCreditEnd(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A2_PASSAGE, QUESTFLAG_CREDITED);
    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A2_PASSAGE, QUESTFLAG_REWARD_DUE);
    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A2_PASSAGE, QUESTFLAG_COMPLETED);
    if (SQUESTRECORD* hRecord = QUESTSGetPlayerRecord(ptGame, hPlayer))
    {
        QuestRecordResetQuest(hRecord, QUESTINDEX_A2_PASSAGE);
    }
    // The guide's marks are set after the record reset, so they stand whatever that call clears.
    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A2_PASSAGE, QUESTFLAG_A2_PASSAGE_GUIDE_LATER);
    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A2_PASSAGE, QUESTFLAG_A2_PASSAGE_GUIDE_PASSAGE);
}

} // namespace

// Called when the staff has been made. It first corrects the item quest's counts, then starts this
// quest, or opens the passage outright when this quest is not in the set.
void A2Q4ItemTransmuted(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr)
    {
        return;
    }
    if (SA2Q2DATA* ptItems = A2Q2GetData(ptGame))
    {
        ptItems->bStaffMade = 1;
        // Without a player the maker is stored as 0xFFFFFFFF, and the record changes below are
        // skipped.
        ptItems->dwMakerId = hPlayer != nullptr ? UnitGetId(hPlayer) : 0xFFFFFFFF;
        // The parts went into the staff; a count never goes below none.
        ptItems->nShaftCount = ptItems->nShaftCount > 0 ? ptItems->nShaftCount - 1 : 0;
        ptItems->nAmuletCount = ptItems->nAmuletCount > 0 ? ptItems->nAmuletCount - 1 : 0;
        ++ptItems->nStaffCount;
    }
    if (hPlayer != nullptr)
    {
        QUESTSSendPlayerRecord(ptGame, hPlayer);
        QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A2_ITEMS, QUESTFLAG_A2_ITEMS_STAFF_MADE);
    }
    if (pQuest->bInGame)
    {
        // State and status are tested apart, so a quest already started by the chain keeps its
        // state and still gets status 1 announced.
        if (pQuest->bState == 0)
        {
            QUESTSSetState(pQuest, 1, __FILE__, __LINE__);
        }
        if (pQuest->bStatus == 0)
        {
            sBroadcast(pQuest, 1, 1);
        }
        return;
    }
    // With the quest out of the set there is no elder's talk to open the passage, so making the
    // staff does it.
    sOpenPassage(pQuest);
}

// Puts the mage at his early spot near the quest object. Nothing is recorded when no spot is found
// or the spawn fails.
void A2Q4NpcObjectInitEarly(SQUESTINFO* pQuest, SOBJECTINITPARAM* ptParam)
{
    SGAMEDATA* ptGame = ptParam->ptGame;
    if (pQuest->pData == nullptr || ptParam->hObject == nullptr)
    {
        return;
    }
    SA2Q4DATA* ptData = sData(pQuest);
    const SQUESTINFO* pLast = QUESTSGetQuestInfo(ptGame, QUESTID_A2_LAST);
    // The early spot is only for a game in which the act's last quest is in the set and at state 0
    // or 1, neither credit has been given and the mage is not yet at his late spot.
    if (ptData->bNpcPlaced || QUESTSGameRecordGetFlag(ptGame, QUESTINDEX_A2_GUIDE, QUESTFLAG_CREDITED) ||
        QUESTSGameRecordGetFlag(ptGame, QUESTINDEX_A2_PASSAGE, QUESTFLAG_CREDITED) || pLast == nullptr ||
        !pLast->bInGame || pLast->bState > 1)
    {
        return;
    }
    // The object is not placed yet while it initialises: its spot and room
    // come with the parameter.
    SUNITPOINT tPoint{ptParam->nX, ptParam->nY};
    HROOM hSpot = nullptr;
    QUESTSFindFreeSpot(ptParam->hRoom, &tPoint, 2, sgcNpcSpotMask, &hSpot);
    const HUNIT hNpc = hSpot != nullptr ? MonSpawnAt(ptGame, hSpot, tPoint.nX, tPoint.nY,
                                                     MONSTER_CARAVAN_GUIDE, MONMODE_NEUTRAL, -1, 0)
                                        : nullptr;
    if (hNpc != nullptr)
    {
        ptData->bNpcSpawned = 1;
        ptData->dwEarlyNpcId = UnitGetId(hNpc);
    }
}

// Sets the guide beside the quest object and, when the early spot no longer applies, the mage as
// well. The guide's position is kept because A2Q4GetNpcPoint works from it.
void A2Q4NpcObjectInitLate(SQUESTINFO* pQuest, SOBJECTINITPARAM* ptParam)
{
    SGAMEDATA* ptGame = ptParam->ptGame;
    const HUNIT hObject = ptParam->hObject;
    if (pQuest->pData == nullptr || hObject == nullptr)
    {
        return;
    }
    SA2Q4DATA* ptData = sData(pQuest);
    const HROOM hRoom = ptParam->hRoom;
    if (!QUESTSGameRecordGetFlag(ptGame, QUESTINDEX_A2_LAST, QUESTFLAG_CREDITED) && hRoom != nullptr)
    {
        // One step along x from the object: an object at (100, 50) puts the guide at (101, 50).
        // That point may belong to a neighbouring room, so its room is looked up before the spawn.
        ptData->nGuideX = ptParam->nX + 1;
        ptData->nGuideY = ptParam->nY;
        const HROOM hGuideRoom = QuestsRoomHolding(hRoom, ptData->nGuideX, ptData->nGuideY);
        MonSpawnAtDefault(ptGame, hGuideRoom != nullptr ? hGuideRoom : hRoom, ptData->nGuideX,
                          ptData->nGuideY, MONSTER_PASSAGE_GUIDE, MONMODE_NEUTRAL, 0);
    }
    QuestsScheduleEvent(ptGame, hObject, QUESTS_OBJECT_EVENT_QUEST, 1);
    const SQUESTINFO* pLast = QUESTSGetQuestInfo(ptGame, QUESTID_A2_LAST);
    // Any one of these makes the late spot due. A last quest that is missing or out of the set
    // counts as late, the opposite of the test in A2Q4NpcObjectInitEarly.
    const bool bLateDue = QUESTSGameRecordGetFlag(ptGame, QUESTINDEX_A2_GUIDE, QUESTFLAG_CREDITED) ||
                          QUESTSGameRecordGetFlag(ptGame, QUESTINDEX_A2_BOOK, QUESTFLAG_CREDITED) ||
                          pLast == nullptr || !pLast->bInGame || pLast->bState >= 2;
    if (!ptData->bNpcPlaced && bLateDue)
    {
        sPlaceNpc(pQuest, hRoom, SUNITPOINT{ptParam->nX, ptParam->nY});
    }
}

// Makes the closed passage next to a marker unit. It makes none when one exists already or when
// the passage already counts as open.
void A2Q4PlacePassage(SGAMEDATA* ptGame, SQUESTINFO* pQuest, HUNIT hUnit)
{
    if (pQuest == nullptr || pQuest->pData == nullptr || hUnit == nullptr || UnitGetRoom(hUnit) == nullptr)
    {
        return;
    }
    SA2Q4DATA* ptData = sData(pQuest);
    if (ptData->bPassageDecided || ptData->bPassageExists)
    {
        return;
    }
    // Set before the object is made, because A2Q4ObjInitFunc30 copies this mode onto the object it
    // initialises.
    ptData->wPassageMode = OBJECTMODE_NEUTRAL;
    ptData->nPassageX = UnitGetPosX(hUnit) - 2;
    ptData->nPassageY = UnitGetPosY(hUnit) - 1;
    // A spot that no room near the marker holds cannot take the passage.
    const auto fnMake = [&]() -> HUNIT
    {
        const HROOM hRoom = QuestsRoomHolding(UnitGetRoom(hUnit), ptData->nPassageX, ptData->nPassageY);
        return hRoom != nullptr
                   ? SUnitAllocUnit(UNIT_OBJECT, OBJECT_PASSAGE, ptData->nPassageX, ptData->nPassageY, ptGame,
                                    hRoom, SUNIT_ALLOC_PLACE, OBJECTMODE_NEUTRAL, 0)
                   : nullptr;
    };
    HUNIT hPassage = fnMake();
    // Second try one step along y. For a marker at (100, 50) the first spot is (98, 49) and the
    // second (98, 50). If both fail, bPassageExists stays 0 and a later call may try again.
    if (hPassage == nullptr)
    {
        ptData->nPassageY = UnitGetPosY(hUnit);
        hPassage = fnMake();
    }
    if (hPassage == nullptr)
    {
        return;
    }
    UnitChangeFlags(hPassage, sgcUnitFlagsPlaced, 1);
    ptData->bPassageExists = 1;
    ptData->dwPassageId = UnitGetId(hPassage);
}

// Gives a passage object its stored mode and stores its id afresh, so sOpenPassage finds the
// object that was set up last. An opened one also needs its collision reset, or it would look open
// and still block.
void A2Q4ObjInitFunc30(SOBJECTINITPARAM* ptParam)
{
    SQUESTINFO* pQuest = sQuest(ptParam->ptGame);
    if (pQuest == nullptr || ptParam->hObject == nullptr)
    {
        return;
    }
    SA2Q4DATA* ptData = sData(pQuest);
    UnitSetMode(ptParam->hObject, ptData->wPassageMode);
    ptData->dwPassageId = UnitGetId(ptParam->hObject);
    if (ptData->wPassageMode == OBJECTMODE_OPENED)
    {
        UnitResetCollision(ptParam->hObject);
    }
}

// Sets up a warp object from the mode stored for its level. Objects in other levels are left
// alone.
void A2Q4ObjInitFunc29(SOBJECTINITPARAM* ptParam)
{
    SQUESTINFO* pQuest = sQuest(ptParam->ptGame);
    if (pQuest == nullptr || ptParam->hObject == nullptr)
    {
        return;
    }
    SA2Q4DATA* ptData = sData(pQuest);
    // Not placed yet: the level comes from the room it is made in.
    const int32_t nLevel = ptParam->hRoom != nullptr ? DungeonGetRoomLevelId(ptParam->hRoom) : -1;
    uint16_t* pwMode = nLevel == LEVEL_HOLLOW_THRONE     ? &ptData->wWarp74Mode
                       : nLevel == LEVEL_SANDWORM_BURROW ? &ptData->wWarp54Mode
                                                         : nullptr;
    if (pwMode == nullptr)
    {
        return;
    }
    if (*pwMode == OBJECTMODE_OPERATING)
    {
        // The opening plays now; the next set-up finds it open.
        *pwMode = OBJECTMODE_OPENED;
        // The stored mode was moved to opened just before, so the opening plays a single time and
        // later set-ups go straight to the opened mode.
        QuestsOperateObject(ptParam->ptGame, ptParam->hObject);
        return;
    }
    UnitSetMode(ptParam->hObject, *pwMode);
}

// Reacts to the first use alone, as afterwards neither mode is neutral. The object in the given
// level is stored as opened and the one at the other end as operating, so that end plays its
// opening when it is next set up.
void A2Q4LevelWarpUsed(SGAMEDATA* ptGame, int32_t nLevel)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr)
    {
        return;
    }
    SA2Q4DATA* ptData = sData(pQuest);
    if (nLevel == LEVEL_HOLLOW_THRONE && ptData->wWarp54Mode == OBJECTMODE_NEUTRAL)
    {
        ptData->wWarp54Mode = OBJECTMODE_OPERATING;
        ptData->wWarp74Mode = OBJECTMODE_OPENED;
    }
    else if (nLevel == LEVEL_SANDWORM_BURROW && ptData->wWarp74Mode == OBJECTMODE_NEUTRAL)
    {
        ptData->wWarp74Mode = OBJECTMODE_OPERATING;
        ptData->wWarp54Mode = OBJECTMODE_OPENED;
    }
}

// The end object: opens once, tells the player text 396 and completes the
// quest for the players in level 74 and their parties in the act. A player's
// touch answers 1 (0 would mark him as a cheat).
int32_t A2Q4ObjOperateFunc42(SOBJECTPARAM* ptParam)
{
    SGAMEDATA* ptGame = ptParam->ptGame;
    const HUNIT hObject = ptParam->hObject;
    const HUNIT hPlayer = ptParam->hPlayer;
    if (hObject == nullptr || hPlayer == nullptr || UnitGetType(hPlayer) != UNIT_PLAYER)
    {
        return 0;
    }
    if (UnitGetMode(hObject) == OBJECTMODE_NEUTRAL)
    {
        QuestsOperateObject(ptGame, hObject);
    }
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr)
    {
        return 1;
    }
    SA2Q4DATA* ptData = sData(pQuest);
    QUESTSSendObjectText(hPlayer, hObject, sgcEndText);
    // Saved before the state test below, so the room is known to sEndWord even when the quest is
    // not in the set or is already done.
    if (const HROOM hRoom = UnitGetRoom(hObject))
    {
        ptData->bEndRoomSet = 1;
        ptData->nEndLevel = DungeonGetRoomLevelId(hRoom);
        ptData->nEndRoomX = hRoom->tCoords.nX;
        ptData->nEndRoomY = hRoom->tCoords.nY;
    }
    // State 5 is the guard against crediting twice; a later touch still sends the text and returns
    // 1.
    if (!pQuest->bInGame || pQuest->bState == 5)
    {
        return 1;
    }
    QUESTSSetState(pQuest, 5, __FILE__, __LINE__);
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hCandidate)
                        {
                            // sOpenFor also skips a player who was credited a moment ago as a
                            // member of someone else's party.
                            if (QuestsUnitLevel(hCandidate) != LEVEL_HOLLOW_THRONE ||
                                !sOpenFor(ptGame, hCandidate))
                            {
                                return;
                            }
                            sCreditEnd(ptGame, hCandidate);
                            QuestsForEachOpenPartyMember(ptGame, hCandidate, QUESTINDEX_A2_PASSAGE, sgcAct,
                                                         [&](HUNIT hMember) { sCreditEnd(ptGame, hMember); });
                        });
    // A separate pass, run after all credits are given. Inside the first loop, a player could be
    // marked as a mere onlooker before a party member further on brought him the credit.
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hCandidate)
                        {
                            if (sOpenFor(ptGame, hCandidate))
                            {
                                QuestsSetFlag(ptGame, hCandidate, QUESTINDEX_A2_PASSAGE,
                                              QUESTFLAG_SAW_COMPLETED);
                            }
                        });
    return 1;
}

// Answers 0 while the mage must wait at his late spot: this quest is in the set and below state 2,
// the book quest is in the set and unfinished, and the last quest is in the set below state 4. If
// any part fails, he may proceed.
BOOL A2Q4NpcCanProceed(SGAMEDATA* ptGame)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    const SQUESTINFO* pKill = QUESTSGetQuestInfo(ptGame, QUESTID_A2_BOOK);
    const bool bKillRuns = pKill != nullptr && pKill->bInGame && pKill->bState != 5;
    const bool bHeld = pQuest != nullptr && sData(pQuest)->bNpcPlaced && bKillRuns &&
                       sQuestBelow(ptGame, QUESTID_A2_LAST, 4) && pQuest->bInGame && pQuest->bState < 2;
    return bHeld ? 0 : 1;
}

// Steers the mage in steps. He waits until a player comes near the passage, walks to it, and is
// warped beside it. The two outputs start as continue and not idle, and an early return leaves
// them so, which hands him back to the caller's own behaviour.
void A2Q4NpcMove(SGAMEDATA* ptGame, HUNIT hNpc, BOOL* pbContinue, BOOL* pbIdle)
{
    *pbContinue = 1;
    *pbIdle = 0;
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr || !pQuest->bInGame || hNpc == nullptr)
    {
        return;
    }
    SA2Q4DATA* ptData = sData(pQuest);
    const SQUESTINFO* pLast = QUESTSGetQuestInfo(ptGame, QUESTID_A2_LAST);
    if (!ptData->bNpcPlaced || QUESTSGameRecordGetFlag(ptGame, QUESTINDEX_A2_PASSAGE, QUESTFLAG_CREDITED) ||
        QUESTSGameRecordGetFlag(ptGame, QUESTINDEX_A2_LAST, QUESTFLAG_CREDITED) || pLast == nullptr ||
        !pLast->bInGame || pLast->bState >= 2 || ptData->bNpcDone)
    {
        return;
    }
    // Renewed on each call while the last quest is in state 1. The clearing done when the walk
    // starts therefore lasts only until the next call, and the walk can carry on.
    if (pLast->bState == 1)
    {
        ptData->bNpcMayGo = 1;
    }
    if (!ptData->bNpcMayGo)
    {
        return;
    }
    // The walk is under way. He stays idle unless a branch below gives him a new order, for
    // instance when the passage has not been made or cannot be found.
    if (ptData->bWalkStarted && !ptData->bNpcArrived)
    {
        *pbContinue = 0;
        *pbIdle = 1;
        if (!ptData->bPassageExists)
        {
            return;
        }
        if (AIGetPathDistanceToPoint(hNpc, ptData->nPassageX, ptData->nPassageY) > sgcPassageReach)
        {
            ptData->bGuideMoved = 1;
            ptData->bGuideAtHome = 0;
            // The order is given again on each call until he is within reach, so an interrupted
            // walk picks up by itself.
            AIWalkToPoint(ptGame, hNpc, ptData->nPassageX, ptData->nPassageY);
            *pbIdle = 0;
            return;
        }
        const HUNIT hPassage = SUnitFindUnit(ptGame, UNIT_OBJECT, ptData->dwPassageId);
        if (hPassage == nullptr)
        {
            return;
        }
        // Tries sizes 1, 2 and 3 until a free spot is found and the warp succeeds. The search
        // point is built anew each time, 4 along x from the passage; for a passage at (98, 49)
        // that is (102, 49). If all three fail, the next call tries again.
        for (int32_t nSize = 1; nSize <= 3; ++nSize)
        {
            SCOLLISIONPOINT tSpot{UnitGetPosX(hPassage) + 4, UnitGetPosY(hPassage)};
            const HROOM hRoom =
                CollisionGetFreeCoordinate(UnitGetRoom(hPassage), &tSpot, nSize, sgcArrivalMask, 0);
            if (hRoom != nullptr && SUnitWarpUnit(ptGame, hNpc, hRoom, tSpot.nX, tSpot.nY, 0, 0))
            {
                ptData->bNpcArrived = 1;
                ptData->bNpcDone = 1;
                return;
            }
        }
        return;
    }
    // The callback captures nothing, so its inputs and its answer travel through this struct
    // behind the void pointer.
    struct SNEAR
    {
        SGAMEDATA* ptGame;
        int32_t nX;
        int32_t nY;
        bool bNear;
    } tNear{ptGame, ptData->nPassageX, ptData->nPassageY, false};
    SUnitIterateUnits(ptGame, SUNIT_LIST_PLAYERS, &tNear,
                      [](SGAMEDATA*, HUNIT hPlayer, void* pData) -> int32_t
                      {
                          auto* ptNear = static_cast<SNEAR*>(pData);
                          const bool bOpen =
                              !QuestsFlag(ptNear->ptGame, hPlayer, QUESTINDEX_A2_LAST, QUESTFLAG_COMPLETED) &&
                              !QuestsFlag(ptNear->ptGame, hPlayer, QUESTINDEX_A2_LAST, QUESTFLAG_REWARD_DUE);
                          // Players who have finished the last quest, or have its reward due, do
                          // not set the mage in motion. A distance of exactly 30 still counts as
                          // near.
                          if (bOpen &&
                              UnitGetDistanceToPoint(hPlayer, ptNear->nX, ptNear->nY) <= sgcNearPassage)
                          {
                              ptNear->bNear = true;
                              return 1;
                          }
                          return 0;
                      });
    if (tNear.bNear)
    {
        AIWalkToPoint(ptGame, hNpc, ptData->nPassageX, ptData->nPassageY);
        // From the next call on the walking branch above takes over, and players no longer need to
        // stay near.
        ptData->bWalkStarted = 1;
        ptData->bNpcMayGo = 0;
        *pbContinue = 0;
        *pbIdle = 0;
        return;
    }
    *pbContinue = 0;
    *pbIdle = 1;
}

// Answers 1 a single time, on the first call after the mage has arrived; asking uses up the
// answer, so it should not be called just to look.
BOOL A2Q4NpcMoveHomeOnce(SGAMEDATA* ptGame)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr || !sData(pQuest)->bNpcArrived || sData(pQuest)->bHomeMoved)
    {
        return 0;
    }
    sData(pQuest)->bHomeMoved = 1;
    return 1;
}

// Answers 1 when there is no quest at all. Otherwise it is 1 only while the passage is open and
// neither guide mark has been set.
BOOL A2Q4NpcStayHome(SGAMEDATA* ptGame)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr)
    {
        return 1;
    }
    const SA2Q4DATA* ptData = sData(pQuest);
    if (ptData->bGuideAtHome || ptData->bGuideMoved)
    {
        return 0;
    }
    return ptData->wPassageMode == OBJECTMODE_OPENED ? 1 : 0;
}

// Fills in the point only when it returns 1; on 0 the caller's point is left unchanged.
BOOL A2Q4GetNpcPoint(SGAMEDATA* ptGame, SUNITPOINT* ptPoint)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr || ptPoint == nullptr)
    {
        return 0;
    }
    const SA2Q4DATA* ptData = sData(pQuest);
    if (ptData->bGuideAtHome)
    {
        *ptPoint = SUNITPOINT{ptData->nGuideX, ptData->nGuideY};
        return 1;
    }
    // Shifted by 4 along y from the guide's post: a guide at (101, 50) gives (101, 46).
    if (ptData->bGuideMoved)
    {
        *ptPoint = SUNITPOINT{ptData->nGuideX, ptData->nGuideY - 4};
        return 1;
    }
    return 0;
}

// Goes by the stored mode, so it is also 1 when a player's record declared the passage open and no
// object was made.
BOOL A2Q4NpcKeepClose(SGAMEDATA* ptGame)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    return pQuest != nullptr && sData(pQuest)->wPassageMode == OBJECTMODE_OPENED ? 1 : 0;
}

// Prepares the quest for a game. The hooks read their data through sData, so the allocation at the
// end must be done before any of them runs.
void A2Q4Init(SQUESTINFO* pQuest)
{
    // The table is emptied first, so an event not listed below has no callback left over.
    pQuest->pCallback.fill(nullptr);
    pQuest->pCallback[QUESTCALLBACK_NPCACTIVATE] = A2Q4NpcActivate;
    pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = A2Q4NpcDeactivate;
    pQuest->pCallback[QUESTCALLBACK_CHANGEDLEVEL] = A2Q4ChangedLevel;
    pQuest->pCallback[QUESTCALLBACK_NPCMESSAGE] = A2Q4NpcMessage;
    pQuest->pCallback[QUESTCALLBACK_PLAYERSTARTEDGAME] = A2Q4PlayerStarted;
    pQuest->pCallback[QUESTCALLBACK_PLAYERLEAVINGGAME] = QUESTSLeaveRemoveDonePlayer;
    pQuest->pNpcTexts = sgcTexts;
    pQuest->bActive = 1;
    pQuest->bState = 0;
    pQuest->eFilter = QUESTINDEX_A2_PASSAGE;
    pQuest->pStatusFilter = nullptr;
    // Matches the state set by A2Q4ObjOperateFunc42, the last one this quest reaches.
    pQuest->bDoneState = 5;
    pQuest->pActiveFilter = A2Q4ActiveFilter;
    pQuest->pSequence = A2Q4Sequence;
    pQuest->nNextQuest = QUESTID_A2_LAST;
    QUESTSListClear(&pQuest->tPlayers);
    QuestsAllocData<SA2Q4DATA>(pQuest);
}
