// Quest 13 of act 2, the act's last quest: the travelling mage (201) starts
// it; the made staff "hst" placed in the socket opens the way into level 73
// after a delay (a way object appears and the chamber opens); the death of
// the monster linked to the quest brings up the servant (251), whose talk
// opens a portal to town and raises the players' act progress; the mage and
// finally the captain (210) end the quest. Level 73 stays closed until the
// way exists, and the tomb presets of class 582 take the classes of the six
// false tombs in turn.
#include <algorithm>
#include <array>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/Missiles.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Frame.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/GAME/SCmdWire.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/QUESTS/QuestsHelpers.h"
#include "KaGame/QUESTS/QuestsAct2.h"
#include "KaGame/QUESTS/QuestsScriptsInternal.h"
#include "KaGame/SKILLS/SkillsServices.h"

namespace
{

// Zero-based act number, used both to index ptAct and to compare with QuestsUnitAct.
// ClientUpdateProgress gets sgcProgressAct instead, so the two must not be swapped.
constexpr int32_t sgcAct = 1;
constexpr int32_t sgcWordStart = 430;
constexpr int32_t sgcWordBack = 442;
constexpr int32_t sgcWordEnd = 450;
constexpr int32_t sgcWordPortal = 302;
constexpr int32_t sgcServantRow = 2;
constexpr int32_t sgcTownNpcRow = 6;
constexpr int32_t sgcKillTimerInterval = 8;
// Added to the position of the way marker in A2Q6WayTimer and to that of the socket in
// A2Q6QuestItemPlaced. A marker at (100, 50) puts the way object at (87, 53).
constexpr int32_t sgcWayOffsetX = -13;
constexpr int32_t sgcWayOffsetY = 3;
constexpr int32_t sgcTownEntryKind = 12;
constexpr int32_t sgcPortalSpotSize = 3;
constexpr uint32_t sgcPortalSpotMask = 0xBE11;
constexpr int32_t sgcPortalSpotStep = 7;
constexpr int32_t sgcLeaveDistance = 12;
constexpr uint16_t sgcEventRefused = 19;
constexpr uint16_t sgcEventServantLeaves = 54;
constexpr uint8_t sgcNoticePlaced = 3;
constexpr uint8_t sgcNoticeKilled = 8;
constexpr int32_t sgcProgressAct = 2;
constexpr uint32_t sgcStaff = KaCode("hst ");
constexpr uint32_t sgcAmulet = KaCode("vip ");
constexpr uint32_t sgcShaft = KaCode("msf ");

// The quest's per-game memory, reached through sData. The object init functions leave ids here,
// the callbacks leave progress, and the timers and later talks read both back. Units are kept as
// ids and looked up again at each use, since an object may be gone by then.
struct SA2Q6DATA
{
    uint8_t bKilled;
    // Set with the timer in sArmWayTimer and cleared when A2Q6WayTimer finishes. Both callers of
    // sArmWayTimer test it first, so two way timers do not run side by side.
    uint8_t bWayTimerArmed;
    // Tells whether dwWayId holds the id of a marker; bPortalSeen and bChamberSeen do the same for
    // dwPortalId and dwChamberId. The id must not be used while its flag is 0.
    uint8_t bWaySeen;
    uint8_t bPortalSeen;
    uint8_t bChamberSeen;
    // The three pending flags carry a talk from A2Q6NpcMessage to A2Q6NpcDeactivate, so the new
    // status is broadcast when the dialog closes and not while the text is still running.
    uint8_t bTalk430Pending;
    uint8_t bTalk251Pending;
    uint8_t bTalk442Pending;
    uint8_t bWayMade;      // the way object (OBJECT_CHAMBER_WAY) exists
    uint8_t bOpenedBefore; // the first player had finished quest 9
    uint8_t bGo;           // the way is due
    uint8_t bItemPlaced;
    uint8_t bPortalMade;
    // While set, A2Q6StatusFilter shows nLostStatus in place of the quest's own status, even to a
    // player who has completed the quest.
    uint8_t bItemLost;
    int32_t nLostStatus;
    int32_t nServantStage; // 2 after the death: the servant talks, the portal object opens
    uint32_t dwWayId;
    uint32_t dwChamberId;
    uint32_t dwPortalId;
    int32_t nTombLevel;
    uint8_t bPresetsBuilt;
    // The slot of nPresetClasses that A2Q6PickPresetObjectClass hands out next, kept in the range
    // 0 to 5.
    uint16_t wPresetIndex;
    uint8_t bNpcBusy; // the servant's portal is being made
    uint8_t bNpcMayLeave;
    std::array<int32_t, 6> nPresetClasses;
};

// The classes of the seven tombs' presets, by tomb level - 66.
constexpr std::array<int32_t, 7> sgcTombClasses = {
    OBJECT_TOMB_SIGN_66, OBJECT_TOMB_SIGN_67, OBJECT_TOMB_SIGN_68, OBJECT_TOMB_SIGN_69,
    OBJECT_TOMB_SIGN_70, OBJECT_TOMB_SIGN_71, OBJECT_TOMB_SIGN_72};

// The town characters' one-time talks after the portal, with the flag each
// sets and the word that sets it.
struct STOWNTALK
{
    int32_t nNpc;
    int nFlag;
    int32_t nWord;
};
// The same six characters and words as row 6 of sgcTexts; the two tables must be changed together.
// A2Q6NpcMessage searches by word alone, so a word may stand here once only.
constexpr std::array<STOWNTALK, 6> sgcTownTalks = {{
    {MONSTER_DESERT_WARDEN, 7, 446},
    {MONSTER_FIELD_PHYSICIAN, 6, 445},
    {MONSTER_APOTHECARY, 8, 449},
    {MONSTER_CARAVAN_SMITH, 11, 447},
    {MONSTER_SPICE_TRADER, 9, 444},
    {MONSTER_OASIS_KEEPER, 10, 452},
}};

// Rows are picked by index, so their order is fixed: 0 before the start, 1 while the quest runs, 2
// the servant, 3 after the portal, 4 after the guide's word 442, 5 the palace guard's closing
// word, 6 the one-time town talks. The number after each list is its count of entries and must
// follow any entry added or removed.
constexpr std::array<SQUESTNPCTEXTROW, 8> sgcTexts = {{
    {{{MONSTER_CARAVAN_GUIDE, 430, 1}}, 1},
    {{{MONSTER_FIELD_PHYSICIAN, 434, 2},
      {MONSTER_DESERT_WARDEN, 433, 2},
      {MONSTER_SELLSWORD_CAPTAIN, 441, 2},
      {MONSTER_DICE_MERCHANT, 432, 2},
      {MONSTER_CARAVAN_GUIDE, 431, 2},
      {MONSTER_APOTHECARY, 439, 2},
      {MONSTER_SPICE_TRADER, 438, 2},
      {MONSTER_OASIS_KEEPER, 440, 2},
      {MONSTER_PALACE_GUARD, 436, 2},
      {MONSTER_CARAVAN_MASTER, 435, 2},
      {MONSTER_CARAVAN_SMITH, 437, 2}},
     11},
    {{{MONSTER_TOMB_SERVANT, 302, 1}}, 1},
    {{{MONSTER_FIELD_PHYSICIAN, 445, 2},
      {MONSTER_DESERT_WARDEN, 446, 2},
      {MONSTER_SELLSWORD_CAPTAIN, 451, 2},
      {MONSTER_DICE_MERCHANT, 443, 2},
      {MONSTER_APOTHECARY, 449, 2},
      {MONSTER_CARAVAN_GUIDE, 442, 1},
      {MONSTER_TOMB_SERVANT, 302, 1},
      {MONSTER_SPICE_TRADER, 444, 2},
      {MONSTER_OASIS_KEEPER, 452, 2},
      {MONSTER_PALACE_GUARD, 450, 2},
      {MONSTER_CARAVAN_MASTER, 448, 2},
      {MONSTER_CARAVAN_SMITH, 447, 2}},
     12},
    {{{MONSTER_FIELD_PHYSICIAN, 445, 2},
      {MONSTER_DESERT_WARDEN, 446, 2},
      {MONSTER_SELLSWORD_CAPTAIN, 451, 2},
      {MONSTER_DICE_MERCHANT, 443, 2},
      {MONSTER_APOTHECARY, 449, 2},
      {MONSTER_CARAVAN_GUIDE, 442, 2},
      {MONSTER_TOMB_SERVANT, 302, 1},
      {MONSTER_SPICE_TRADER, 444, 2},
      {MONSTER_OASIS_KEEPER, 452, 2},
      {MONSTER_CARAVAN_MASTER, 448, 2},
      {MONSTER_CARAVAN_SMITH, 447, 2}},
     11},
    {{{MONSTER_PALACE_GUARD, 450, 1}}, 1},
    {{{MONSTER_FIELD_PHYSICIAN, 445, 1},
      {MONSTER_DESERT_WARDEN, 446, 1},
      {MONSTER_APOTHECARY, 449, 1},
      {MONSTER_SPICE_TRADER, 444, 1},
      {MONSTER_OASIS_KEEPER, 452, 1},
      {MONSTER_CARAVAN_SMITH, 447, 1}},
     6},
    {{}, 0},
}};

// The text row each state offers (-1: none).
constexpr std::array<int32_t, 6> sgcRowByState = {-1, 0, 1, 2, 3, 4};

// May answer null, which is why the public functions below test the result before they call sData.
SQUESTINFO* sQuest(SGAMEDATA* ptGame)
{
    return QuestsGetScriptQuest(ptGame, QUESTID_A2_LAST);
}

SA2Q6DATA* sData(SQUESTINFO* pQuest)
{
    return QuestsData<SA2Q6DATA>(pQuest);
}

bool sFlag(SGAMEDATA* ptGame, HUNIT hPlayer, int nFlag)
{
    return QuestsFlag(ptGame, hPlayer, QUESTINDEX_A2_LAST, nFlag);
}

// True when the player has none of the listed flags; an empty list gives true as well.
bool sNoneOf(SGAMEDATA* ptGame, HUNIT hPlayer, std::initializer_list<int> tFlags)
{
    return std::none_of(tFlags.begin(), tFlags.end(),
                        [&](int nFlag) { return sFlag(ptGame, hPlayer, nFlag); });
}

// The last argument of QUESTSSetStatus is passed through as given; the step template binds the
// call to this quest's id and record index.
void sBroadcast(SQUESTINFO* pQuest, uint8_t bStatus, BOOL bIterate)
{
    QUESTSSetStatus(pQuest, bStatus, nullptr, QuestsStatusStep<QUESTID_A2_LAST, QUESTINDEX_A2_LAST>,
                    bIterate);
}

// The result points into the constant table, so it stays valid for the whole run; null means the
// class has no one-time talk.
const STOWNTALK* sTownTalk(int32_t nNpc)
{
    const auto it = std::find_if(sgcTownTalks.begin(), sgcTownTalks.end(),
                                 [&](const STOWNTALK& tTalk) { return tTalk.nNpc == nNpc; });
    return it != sgcTownTalks.end() ? &*it : nullptr;
}

// The chosen tomb level of act 2, cached; 0 when there is none yet.
int32_t sTombLevel(SQUESTINFO* pQuest)
{
    SACT* ptAct = pQuest->ptGame->ptAct[sgcAct];
    const int32_t nTomb = ptAct != nullptr ? static_cast<int32_t>(DungeonGetChosenTombLevel(ptAct)) : 0;
    // Bounds the level to the seven entries of sgcTombClasses, because callers subtract
    // DRLG_FIRST_TOMB_LEVEL and use the rest as an index. With the first tomb at 66, levels 66 to
    // 72 pass and 73 becomes 0.
    const bool bValid = nTomb >= DRLG_FIRST_TOMB_LEVEL &&
                        nTomb < DRLG_FIRST_TOMB_LEVEL + static_cast<int32_t>(sgcTombClasses.size());
    // Written anew at each call, so a tomb chosen after an earlier answer of 0 is picked up.
    sData(pQuest)->nTombLevel = bValid ? nTomb : 0;
    return sData(pQuest)->nTombLevel;
}

// The player's flag 2 once the quest runs (state above 1), unless he is done.
void sMarkStarted(SQUESTINFO* pQuest, HUNIT hPlayer)
{
    // Callers that raise the state must do so before calling this; with the state still at 0 or 1
    // the flag is not set.
    if (!sFlag(pQuest->ptGame, hPlayer, QUESTFLAG_COMPLETED) && pQuest->bState > 1)
    {
        QuestsSetFlag(pQuest->ptGame, hPlayer, QUESTINDEX_A2_LAST, QUESTFLAG_A2_LAST_STARTED);
    }
}

void sInstallDeactivate(SQUESTINFO* pQuest);

// Turns the quest's shared status into the one a single player sees. The order of the tests is the
// rule: a lost item outranks completion, and the player's own portal and back flags outrank the
// shared status. For example, a player with the portal flag gets 5 even when pQuest->bStatus has
// already moved to 6.
uint8_t A2Q6StatusFilter(SQUESTINFO* pQuest, HUNIT, SQUESTRECORD*, SQUESTRECORD* hRecord, uint8_t* pbStatus)
{
    // A null record reads as having no flags, so the very first test then gives status 0.
    const auto fnFlag = [&](int32_t nIndex, int nFlag)
    { return hRecord != nullptr && QuestRecordGetFlag(hRecord, nIndex, nFlag) != 0; };
    const SA2Q6DATA* ptData = sData(pQuest);
    if (!fnFlag(QUESTINDEX_A1_TRAVEL, QUESTFLAG_COMPLETED))
    {
        *pbStatus = 0;
    }
    else if (ptData->bItemLost)
    {
        *pbStatus = static_cast<uint8_t>(ptData->nLostStatus);
    }
    else if (fnFlag(QUESTINDEX_A2_LAST, QUESTFLAG_COMPLETED))
    {
        *pbStatus = 0;
    }
    else if (fnFlag(QUESTINDEX_A2_LAST, QUESTFLAG_A2_LAST_PORTAL))
    {
        *pbStatus = 5;
    }
    else if (fnFlag(QUESTINDEX_A2_LAST, QUESTFLAG_A2_LAST_BACK))
    {
        *pbStatus = 6;
    }
    else if (!pQuest->bInGame)
    {
        *pbStatus = 0;
    }
    else if (fnFlag(QUESTINDEX_A2_LAST, QUESTFLAG_A2_LAST_KILL) || pQuest->bState < 3)
    {
        *pbStatus = pQuest->bStatus;
    }
    else
    {
        *pbStatus = QUESTSTATUS_COMPLETED;
    }
    return 1;
}

// Answers 1 when the character has an open talk for this player. The conditions mirror those under
// which A2Q6NpcMessage accepts the matching word, so a change to one needs a look at the other.
uint8_t A2Q6ActiveFilter(SQUESTINFO* pQuest, int32_t nNpcClass, HUNIT, SQUESTRECORD* hRecord, HUNIT)
{
    const auto fnFlag = [&](int nFlag)
    { return hRecord != nullptr && QuestRecordGetFlag(hRecord, QUESTINDEX_A2_LAST, nFlag); };
    const SA2Q6DATA* ptData = sData(pQuest);
    switch (nNpcClass)
    {
    case MONSTER_CARAVAN_GUIDE:
        if (fnFlag(QUESTFLAG_COMPLETED))
        {
            return 0;
        }
        // State 1 is the span between A2Q6Sequence and the starting word. The portal and back
        // flags are excluded here because such a player is already past the start; the portal flag
        // gets its own answer below.
        if (pQuest->bState == 1 && !fnFlag(QUESTFLAG_A2_LAST_PORTAL) && !fnFlag(QUESTFLAG_A2_LAST_BACK))
        {
            return 1;
        }
        return fnFlag(QUESTFLAG_A2_LAST_PORTAL) ? 1 : 0;
    case MONSTER_PALACE_GUARD:
        return fnFlag(QUESTFLAG_A2_LAST_BACK) ? 1 : 0;
    case MONSTER_TOMB_SERVANT:
        // Open from the death until the portal stands; afterwards bPortalMade closes it for
        // everyone in the game.
        return pQuest->bInGame && ptData->bKilled && !ptData->bPortalMade ? 1 : 0;
    default:
        break;
    }
    const STOWNTALK* ptTalk = sTownTalk(nNpcClass);
    // Each town character is open once per credited player: the talk's word sets the flag that
    // closes it.
    return ptTalk != nullptr && fnFlag(QUESTFLAG_CREDITED) && !fnFlag(ptTalk->nFlag) ? 1 : 0;
}

// Chooses which row of sgcTexts the character offers this player. The player's own flags are tried
// first and the shared state last, so players at different stages in one game hear different
// texts.
void A2Q6NpcActivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (hPlayer == nullptr)
    {
        return;
    }
    SA2Q6DATA* ptData = sData(pQuest);
    const int32_t nNpc = pqParam->hUnit != nullptr ? UnitGetClass(pqParam->hUnit) : -1;
    if (nNpc == MONSTER_TOMB_SERVANT)
    {
        // Stage 2 is set at the end of A2Q6MonsterKilled, so the servant has nothing to offer
        // before the death.
        if (ptData->nServantStage == 2)
        {
            QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, sgcServantRow);
        }
        return;
    }
    const bool bCredited = sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED);
    // Has no return on purpose of the flow below: the one-time row is offered in addition to row
    // 3, 4 or the state's row, not in place of it.
    if (const STOWNTALK* ptTalk = sTownTalk(nNpc);
        bCredited && ptTalk != nullptr && !sFlag(ptGame, hPlayer, ptTalk->nFlag))
    {
        QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, sgcTownNpcRow);
    }
    if (sFlag(ptGame, hPlayer, QUESTFLAG_A2_LAST_PORTAL))
    {
        QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, 3);
        return;
    }
    if (sFlag(ptGame, hPlayer, QUESTFLAG_A2_LAST_BACK))
    {
        QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, nNpc == MONSTER_PALACE_GUARD ? 5 : 4);
        return;
    }
    // The list holds players who have just ended the quest with the palace guard. They keep the
    // row 4 texts until A2Q6ChangedLevel takes them off the list as they leave town.
    if (QUESTSQuestHasPlayer(pQuest, UnitGetId(hPlayer)))
    {
        QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, 4);
        return;
    }
    // Guards the index below: state 0 has no row and 6 or more would run past the table. A player
    // without credit also gets nothing once he has completed the quest or once the state is above
    // 3.
    if (pQuest->bState == 0 || pQuest->bState >= sgcRowByState.size() ||
        (!bCredited && (sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED) || pQuest->bState > 3)))
    {
        return;
    }
    // States 1 to 5 map to rows 0 to 4, so state 2, for example, gives row 1, the texts of the
    // running quest.
    const int32_t nRow = sgcRowByState[pQuest->bState];
    // The apothecary drops out of row 1 once the game record credits the passage quest; in the
    // other rows he still speaks.
    if (nRow == 1 && nNpc == MONSTER_APOTHECARY &&
        QUESTSGameRecordGetFlag(ptGame, QUESTINDEX_A2_PASSAGE, QUESTFLAG_CREDITED))
    {
        return;
    }
    QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, nRow);
}

// Sends the status held back during a talk: 4 after the servant, 1 after the guide's word 430, 6
// after his word 442. The callback takes itself out once it has done so, and sInstallDeactivate
// puts it back for the next talk.
void A2Q6NpcDeactivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA2Q6DATA* ptData = sData(pQuest);
    const int32_t nNpc = pqParam->hUnit != nullptr ? UnitGetClass(pqParam->hUnit) : -1;
    if (nNpc == MONSTER_TOMB_SERVANT && ptData->bTalk251Pending)
    {
        sBroadcast(pQuest, 4, 1);
        ptData->bTalk251Pending = 0;
        pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = nullptr;
        return;
    }
    // Closing some other character's dialog leaves the callback installed, so the pending status
    // still waits for the right one.
    if (nNpc != MONSTER_CARAVAN_GUIDE || (!ptData->bTalk430Pending && !ptData->bTalk442Pending))
    {
        return;
    }
    if (ptData->bTalk430Pending)
    {
        sBroadcast(pQuest, 1, 1);
        ptData->bTalk430Pending = 0;
    }
    else
    {
        sBroadcast(pQuest, 6, 1);
        ptData->bTalk442Pending = 0;
    }
    pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = nullptr;
    // Runs over all players, not just the one who talked: word 430 has put the state at 2, so
    // everyone who has not completed the quest is marked as started.
    QuestsForEachPlayer(ptGame, [&](HUNIT hPlayer) { sMarkStarted(pQuest, hPlayer); });
}

void sInstallDeactivate(SQUESTINFO* pQuest)
{
    pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = A2Q6NpcDeactivate;
}

// Called when the staff is placed and again at the palace guard's closing word, where it catches
// items that were left with a player the first time.
void sRemoveSocketItems(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    for (const uint32_t dwCode : {sgcStaff, sgcAmulet, sgcShaft})
    {
        QUESTSRemovePlayerItem(ptGame, hPlayer, dwCode);
    }
}

// The portal's credit: flags 13 and 3 and the act progress raised.
void sCreditPortal(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A2_LAST, QUESTFLAG_CREDITED);
    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A2_LAST, QUESTFLAG_A2_LAST_PORTAL);
    // Without a client only the act progress is skipped; the two flags are already set.
    if (SCLIENT* ptClient = UnitGetClient(hPlayer, __FILE__, __LINE__))
    {
        ClientUpdateProgress(ptClient, sgcProgressAct, ptGame->bDifficulty);
    }
}

// The servant's word: a portal to town where the player stands, and the
// players in level 73 and their parties credited.
void sOpenServantPortal(SQUESTINFO* pQuest, HUNIT hPlayer)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA2Q6DATA* ptData = sData(pQuest);
    // Leaving here keeps bPortalMade at 0, so the servant's word can be used again.
    const HROOM hRoom = UnitGetRoom(hPlayer);
    if (hRoom == nullptr)
    {
        return;
    }
    // A2Q6PortalTownSpot refuses to answer unless this is 1. It therefore has to be set before
    // SkillsCreatePortal and cleared on success and failure alike.
    ptData->bNpcBusy = 1;
    if (SkillsCreatePortal(ptGame, hPlayer, hRoom, UnitGetPosX(hPlayer), UnitGetPosY(hPlayer),
                           LEVEL_SANDREACH, nullptr, OBJECT_TOWN_PORTAL, 0))
    {
        QUESTSSetState(pQuest, 4, __FILE__, __LINE__);
        // Three passes whose order matters. Say A stands in level 73, B is in his party elsewhere
        // in the act, and C is alone in town. The first pass credits A, the second finds A
        // credited and adds B, and the third gives C, who still has none of the flags, only
        // QUESTFLAG_SAW_COMPLETED and the quest-done message. Run earlier, the third pass would
        // mark A and B too.
        QuestsForEachPlayer(
            ptGame,
            [&](HUNIT hCandidate)
            {
                if (QuestsUnitLevel(hCandidate) == LEVEL_CROWNLESS_CRYPT_5 &&
                    sNoneOf(ptGame, hCandidate,
                            {QUESTFLAG_CREDITED, QUESTFLAG_A2_LAST_PORTAL, QUESTFLAG_A2_LAST_BACK}))
                {
                    sCreditPortal(ptGame, hCandidate);
                }
            });
        QuestsForEachPlayer(
            ptGame,
            [&](HUNIT hCredited)
            {
                if (!sFlag(ptGame, hCredited, QUESTFLAG_CREDITED))
                {
                    return;
                }
                QuestsForEachPartyMember(
                    ptGame, hCredited,
                    [&](HUNIT hMember)
                    {
                        if (QuestsUnitAct(hMember) == sgcAct &&
                            sNoneOf(ptGame, hMember,
                                    {QUESTFLAG_COMPLETED, QUESTFLAG_A2_LAST_PORTAL, QUESTFLAG_A2_LAST_BACK}))
                        {
                            sCreditPortal(ptGame, hMember);
                        }
                    });
            });
        QuestsForEachPlayer(
            ptGame,
            [&](HUNIT hCandidate)
            {
                if (sNoneOf(ptGame, hCandidate,
                            {QUESTFLAG_COMPLETED, QUESTFLAG_A2_LAST_PORTAL, QUESTFLAG_A2_LAST_BACK}))
                {
                    QuestsSetFlag(ptGame, hCandidate, QUESTINDEX_A2_LAST, QUESTFLAG_SAW_COMPLETED);
                    QUESTSSendQuestDone(hCandidate, QUESTID_A2_LAST, 0);
                }
            });
        // Reached only when the portal was made. It closes the servant's talk, lets
        // A2Q6CanNpcLeave start looking at distances, and arms the broadcast of status 4 for when
        // the dialog closes.
        ptData->bPortalMade = 1;
        ptData->bTalk251Pending = 1;
        sInstallDeactivate(pQuest);
    }
    ptData->bNpcBusy = 0;
}

// Lets the chest quest move on as soon as the guide has started this one. A game without that
// quest is accepted; a quest without a sequence function is not.
void sCallChestSequence(SGAMEDATA* ptGame)
{
    if (SQUESTINFO* pChest = QUESTSGetQuestInfo(ptGame, QUESTID_A2_CHEST))
    {
        PALU_ASSERT_TEXT(pChest->pSequence != nullptr, "pQuestInfo->pSequence");
        pChest->pSequence(pChest);
    }
}

// Acts on a spoken word: nArg1 is the character's class and nArg2 the word. State and flags change
// at once, while the guide's and the servant's statuses wait for A2Q6NpcDeactivate.
void A2Q6NpcMessage(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (hPlayer == nullptr)
    {
        return;
    }
    SA2Q6DATA* ptData = sData(pQuest);
    const int32_t nNpc = pqParam->nArg1;
    const int32_t nWord = pqParam->nArg2;
    if (nNpc == MONSTER_CARAVAN_GUIDE && nWord == sgcWordStart)
    {
        QUESTSNpcTalk(ptGame, hPlayer, pqParam->hUnit);
        QUESTSSetState(pQuest, 2, __FILE__, __LINE__);
        ptData->bTalk430Pending = 1;
        sInstallDeactivate(pQuest);
        sCallChestSequence(ptGame);
        return;
    }
    if (nNpc == MONSTER_CARAVAN_GUIDE && nWord == sgcWordBack)
    {
        // Word 442 counts only for a player with the portal flag. As that flag is cleared below,
        // hearing the word again changes nothing.
        if (!sFlag(ptGame, hPlayer, QUESTFLAG_A2_LAST_PORTAL))
        {
            return;
        }
        if (sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED))
        {
            QUESTSSetState(pQuest, 5, __FILE__, __LINE__);
        }
        ptData->bTalk442Pending = 1;
        sInstallDeactivate(pQuest);
        // The back flag takes the place of the portal flag. This moves the player's status from 5
        // to 6, opens the palace guard's talk and closes the guide's.
        QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A2_LAST, QUESTFLAG_A2_LAST_BACK);
        QuestsClearFlag(ptGame, hPlayer, QUESTINDEX_A2_LAST, QUESTFLAG_A2_LAST_PORTAL);
        QUESTSNpcTalk(ptGame, hPlayer, pqParam->hUnit);
        return;
    }
    if (nNpc == MONSTER_PALACE_GUARD && nWord == sgcWordEnd)
    {
        if (!sFlag(ptGame, hPlayer, QUESTFLAG_A2_LAST_BACK))
        {
            return;
        }
        // Items can still be here because A2Q6QuestItemPlaced credits a trading party member
        // without taking his items.
        if (QuestsFlag(ptGame, hPlayer, QUESTINDEX_A2_ITEMS, QUESTFLAG_COMPLETED))
        {
            sRemoveSocketItems(ptGame, hPlayer);
        }
        // A credited player also closes the quest for the game as a whole, through the game record
        // and the broadcast of status 13. Without credit only his own record is completed.
        if (sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED))
        {
            QUESTSGameRecordSetFlag(ptGame, QUESTINDEX_A2_LAST, QUESTFLAG_CREDITED);
            QUESTSSetState(pQuest, 5, __FILE__, __LINE__);
            sBroadcast(pQuest, 13, 1);
        }
        QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A2_LAST, QUESTFLAG_COMPLETED);
        QUESTSSendPlayerRecord(ptGame, hPlayer);
        QuestsClearFlag(ptGame, hPlayer, QUESTINDEX_A2_LAST, QUESTFLAG_A2_LAST_BACK);
        // Puts him on the list that A2Q6NpcActivate reads, so the townspeople go on with the row 4
        // texts until he leaves town.
        QUESTSListAddGuid(&pQuest->tPlayers, UnitGetId(hPlayer));
        return;
    }
    if (nNpc == MONSTER_TOMB_SERVANT && nWord == sgcWordPortal && pQuest->bInGame && !ptData->bPortalMade)
    {
        sOpenServantPortal(pQuest, hPlayer);
    }
    // The same words also occur in rows 3 and 4, so hearing one there sets the flag as well and
    // the character's one-time talk is then no longer offered. Word 445, for instance, sets flag
    // 6.
    const auto it = std::find_if(sgcTownTalks.begin(), sgcTownTalks.end(),
                                 [&](const STOWNTALK& tTalk) { return tTalk.nWord == nWord; });
    if (it != sgcTownTalks.end())
    {
        QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A2_LAST, it->nFlag);
    }
}

// Starts the quest for players who find their way without the guide: nArg1 is the level left,
// nArg2 the level entered. Steps into levels outside the range below are ignored.
void A2Q6ChangedLevel(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    const int32_t nLeft = pqParam->nArg1;
    const int32_t nEntered = pqParam->nArg2;
    if (nEntered < LEVEL_SANDREACH || nEntered > LEVEL_HOLLOW_THRONE)
    {
        return;
    }
    if (nLeft == LEVEL_SANDREACH)
    {
        QUESTSQuestRemovePlayer(pQuest, pqParam);
    }
    if (!pQuest->bInGame)
    {
        return;
    }
    const HUNIT hPlayer = pqParam->hPlayer;
    if (!sData(pQuest)->bKilled)
    {
        const int32_t nTomb = sTombLevel(pQuest);
        // With no tomb chosen yet there is nothing to compare with, and the checks further down,
        // level 73 included, are skipped too.
        if (nTomb == 0)
        {
            return;
        }
        if (nEntered == nTomb)
        {
            if (pQuest->bState != 2)
            {
                // The state goes to 2 before sMarkStarted, which would otherwise refuse to set the
                // flag. The status is only ever raised here: 0 or 1 becomes 2, and a higher one
                // stays.
                QUESTSSetState(pQuest, 2, __FILE__, __LINE__);
                if (pQuest->bStatus < 2)
                {
                    sBroadcast(pQuest, 2, 0);
                }
                sMarkStarted(pQuest, hPlayer);
            }
            return;
        }
        if (nEntered == LEVEL_MIRAGE_SEA)
        {
            // Reaching this level starts a quest still in state 0 but shows just status 1; status
            // 2 is kept for the tomb or level 73.
            if (pQuest->bState == 0)
            {
                QUESTSSetState(pQuest, 2, __FILE__, __LINE__);
                sMarkStarted(pQuest, hPlayer);
            }
            if (pQuest->bStatus == 0)
            {
                sBroadcast(pQuest, 1, 1);
            }
            return;
        }
    }
    // Catches players who come into level 73 without having set off the tomb check, for example
    // through another player's portal after the death. A state of 2 or more is left alone.
    if (nEntered == LEVEL_CROWNLESS_CRYPT_5 && pQuest->bState <= 1)
    {
        QUESTSSetState(pQuest, 2, __FILE__, __LINE__);
        if (pQuest->bStatus <= 1)
        {
            sBroadcast(pQuest, 2, 0);
        }
        sMarkStarted(pQuest, hPlayer);
    }
}

// Broadcasts status 3 some time after the death. If the servant has already been heard, the status
// is 4 or 5 by now and must not fall back to 3. The answer 1 ends the timer.
uint8_t A2Q6KillTimer(SGAMEDATA*, SQUESTINFO* pQuest)
{
    if (pQuest->bStatus != 3 && pQuest->bStatus != 4 && pQuest->bStatus != 5)
    {
        sBroadcast(pQuest, 3, 1);
    }
    return 1;
}

// Flag 5 for the player and his party members in act 2, each only without
// flags 0, 3, 4 and 5.
void sCreditKill(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    const auto fnOpen = [&](HUNIT hUnit)
    {
        return sNoneOf(
            ptGame, hUnit,
            {QUESTFLAG_COMPLETED, QUESTFLAG_A2_LAST_PORTAL, QUESTFLAG_A2_LAST_BACK, QUESTFLAG_A2_LAST_KILL});
    };
    // A player who is no longer open also passes nothing on to his party; its members then need
    // the kill flag from someone else.
    if (hPlayer == nullptr || !fnOpen(hPlayer))
    {
        return;
    }
    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A2_LAST, QUESTFLAG_A2_LAST_KILL);
    QuestsForEachPartyMember(ptGame, hPlayer,
                             [&](HUNIT hMember)
                             {
                                 if (QuestsUnitAct(hMember) == sgcAct && fnOpen(hMember))
                                 {
                                     QuestsSetFlag(ptGame, hMember, QUESTINDEX_A2_LAST,
                                                   QUESTFLAG_A2_LAST_KILL);
                                 }
                             });
}

// Handles the one death that matters. The killer's party is credited first, then everyone in level
// 73 with their parties; sCreditKill skips those already flagged, so the overlap does no harm.
void A2Q6MonsterKilled(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA2Q6DATA* ptData = sData(pQuest);
    PaluWriteLog("Quest 13: linked monster of class %d killed\n",
                 pqParam->hUnit != nullptr ? UnitGetClass(pqParam->hUnit) : -1);
    if (pQuest->bInGame)
    {
        QUESTSSetState(pQuest, 3, __FILE__, __LINE__);
        QUESTSAddTimer(pQuest, A2Q6KillTimer, sgcKillTimerInterval);
        sCreditKill(ptGame, pqParam->hPlayer);
    }
    // Drops a guide's talk still pending, so that closing its dialog cannot broadcast status 1
    // over the kill. The kill callback goes too, which keeps a second death from running all this
    // again.
    pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = nullptr;
    pQuest->pCallback[QUESTCALLBACK_MONSTERKILLED] = nullptr;
    ptData->bKilled = 1;
    // Nothing reads the room of the death later, so it is not kept.
    QUESTSBroadcastNotice(ptGame, sgcNoticeKilled);
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            if (QuestsUnitLevel(hPlayer) == LEVEL_CROWNLESS_CRYPT_5)
                            {
                                sCreditKill(ptGame, hPlayer);
                            }
                        });
    // Covers a portal object that was created before the death. One created later takes its mode
    // from nServantStage in A2Q6ObjInitFunc38.
    if (ptData->bPortalSeen)
    {
        if (const HUNIT hPortal = SUnitFindUnit(ptGame, UNIT_OBJECT, ptData->dwPortalId))
        {
            QuestsOperateObject(ptGame, hPortal);
        }
    }
    ptData->nServantStage = 2;
}

// The way's delay: the range of the way's missile row less 75, in quest
// ticks of 20 frames; none when the row is missing or the range short.
int32_t sWayInterval()
{
    const SMISSILESTATS* ptRow = DataTablesGetMissileStats(MISSILE_WAY_OPENING);
    // A range of 275 gives (275 - 75) / 20 = 10 ticks. The division cuts towards zero, so a range
    // of 60 gives 0 without a log line, while 55 gives -1 and is logged below.
    const int32_t nInterval = ptRow != nullptr ? (ptRow->nRange - 75) / 20 : 0;
    if (ptRow == nullptr || nInterval < 0)
    {
        PaluWriteLog("Quest 13: missile row %d %s: the way opens without delay\n", MISSILE_WAY_OPENING,
                     ptRow == nullptr ? "is missing" : "has a short range");
        return 0;
    }
    return nInterval;
}

// Opens the chamber and makes the way object beside the socket's way marker;
// runs again until one of them could be handled.
uint8_t A2Q6WayTimer(SGAMEDATA* ptGame, SQUESTINFO* pQuest)
{
    SA2Q6DATA* ptData = sData(pQuest);
    // Nothing is due, so the timer ends. Clearing the armed flag lets a later placement of the
    // staff start a new one.
    if (!ptData->bGo)
    {
        ptData->bWayTimerArmed = 0;
        return 1;
    }
    int32_t nDone = 0;
    if (ptData->bChamberSeen)
    {
        const HUNIT hChamber = SUnitFindUnit(ptGame, UNIT_OBJECT, ptData->dwChamberId);
        // A chamber that is already open is not counted as handled, so in that case the timer's
        // success depends on the way object.
        if (hChamber != nullptr && UnitGetMode(hChamber) == OBJECTMODE_NEUTRAL)
        {
            // When the way had been opened in an earlier game the objects go straight to their
            // open mode; otherwise they are operated and play through their opening.
            if (ptData->bOpenedBefore)
            {
                UnitSetMode(hChamber, OBJECTMODE_OPENED);
            }
            else
            {
                QuestsOperateObject(ptGame, hChamber);
            }
            ++nDone;
        }
    }
    const HUNIT hMarker = ptData->bWaySeen ? SUnitFindUnit(ptGame, UNIT_OBJECT, ptData->dwWayId) : nullptr;
    if (hMarker != nullptr)
    {
        const int32_t nX = UnitGetPosX(hMarker) + sgcWayOffsetX;
        const int32_t nY = UnitGetPosY(hMarker) + sgcWayOffsetY;
        // The offset can carry the point out of the marker's room, so the room that really holds
        // it is looked up. If there is none, no way object is made on this run.
        const HROOM hRoom = QuestsRoomHolding(UnitGetRoom(hMarker), nX, nY);
        const HUNIT hWay = hRoom != nullptr
                               ? SUnitAllocUnit(UNIT_OBJECT, OBJECT_CHAMBER_WAY, nX, nY, ptGame, hRoom,
                                                SUNIT_ALLOC_PLACE, OBJECTMODE_OPERATING, 0)
                               : nullptr;
        if (hWay != nullptr)
        {
            ++nDone;
            if (ptData->bOpenedBefore)
            {
                UnitSetMode(hWay, OBJECTMODE_OPENED);
            }
            else
            {
                UnitSetMode(hWay, OBJECTMODE_OPERATING);
                // Undoes the hold that A2Q6QuestItemPlaced put on the rooms with the value 0, now
                // that the way object exists.
                DungeonSetRoomReleaseFlag(UnitGetRoom(hMarker), 1);
                DungeonSetRoomReleaseFlag(hRoom, 1);
            }
        }
    }
    // bGo and the armed flag stay set here, so the next run of the same timer tries again.
    if (nDone == 0)
    {
        return 0;
    }
    // From here on A2Q6IsLevel73Closed answers 0 and objects created later start out open.
    ptData->bWayMade = 1;
    ptData->bGo = 0;
    ptData->bWayTimerArmed = 0;
    return 1;
}

void sArmWayTimer(SQUESTINFO* pQuest, int32_t nInterval)
{
    QUESTSAddTimer(pQuest, A2Q6WayTimer, nInterval);
    sData(pQuest)->bWayTimerArmed = 1;
}

// Rebuilds the shared state and status from the flags of the player who starts the game, writing
// the fields directly and sending nothing.
void A2Q6PlayerStarted(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (hPlayer == nullptr)
    {
        return;
    }
    SA2Q6DATA* ptData = sData(pQuest);
    QuestsClearFlag(ptGame, hPlayer, QUESTINDEX_A2_ITEMS, QUESTFLAG_A2_ITEMS_SEEN);
    // The staff was placed in an earlier game, so the way is due at once. No timer is armed here;
    // A2Q6ObjInitFunc21 does that when the marker is created.
    if (QuestsFlag(ptGame, hPlayer, QUESTINDEX_A2_ITEMS, QUESTFLAG_COMPLETED))
    {
        ptData->bOpenedBefore = 1;
        ptData->bGo = 1;
    }
    if (sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED) || sFlag(ptGame, hPlayer, QUESTFLAG_CLOSED))
    {
        ptData->bNpcMayLeave = 1;
        return;
    }
    // The three tests run from early to late and the last match wins. A player with the started
    // and back flags first gets status 1 and state 2, then ends with status 6 and state 5.
    if (sFlag(ptGame, hPlayer, QUESTFLAG_A2_LAST_STARTED))
    {
        pQuest->bStatus = 1;
        pQuest->bState = 2;
    }
    if (sFlag(ptGame, hPlayer, QUESTFLAG_A2_LAST_PORTAL))
    {
        pQuest->bStatus = 5;
        pQuest->bState = 5;
    }
    if (sFlag(ptGame, hPlayer, QUESTFLAG_A2_LAST_BACK))
    {
        pQuest->bStatus = 6;
        pQuest->bState = 5;
    }
}

void A2Q6PlayerJoined(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    if (pqParam->hPlayer != nullptr)
    {
        QuestsClearFlag(pQuest->ptGame, pqParam->hPlayer, QUESTINDEX_A2_ITEMS, QUESTFLAG_A2_ITEMS_SEEN);
    }
}

// Opens the quest by moving state 0 to 1, which makes the guide's starting text available, then
// hands on to the chest quest and returns its answer. Repeated calls leave a later state
// untouched.
uint8_t A2Q6Sequence(SQUESTINFO* pQuest)
{
    if (pQuest->bState == 0 && pQuest->bInGame)
    {
        QUESTSSetState(pQuest, 1, __FILE__, __LINE__);
    }
    SQUESTINFO* pChest = QUESTSGetQuestInfo(pQuest->ptGame, QUESTID_A2_CHEST);
    if (pChest == nullptr)
    {
        return 1;
    }
    PALU_ASSERT_TEXT(pChest->pSequence != nullptr, "pQuestInfo->pSequence");
    return pChest->pSequence(pChest);
}

} // namespace

BOOL A2Q6IsItemPlaced(SGAMEDATA* ptGame)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    return pQuest != nullptr && sData(pQuest)->bItemPlaced ? 1 : 0;
}

BOOL A2Q6IsWayMade(SGAMEDATA* ptGame)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    return pQuest != nullptr && sData(pQuest)->bWayMade ? 1 : 0;
}

// The status is stored even when bLost is 0, but A2Q6StatusFilter reads it only while the item
// counts as lost.
void A2Q6SetItemLost(SGAMEDATA* ptGame, BOOL bLost, int32_t nLostStatus)
{
    if (SQUESTINFO* pQuest = sQuest(ptGame))
    {
        sData(pQuest)->bItemLost = bLost ? 1 : 0;
        sData(pQuest)->nLostStatus = nLostStatus;
    }
}

void A2Q6QuestItemPlaced(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hObject)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr || hPlayer == nullptr || hObject == nullptr)
    {
        return;
    }
    SA2Q6DATA* ptData = sData(pQuest);
    // Gives a player both flags of the items quest; bItems tells whether his staff, amulet and
    // shaft are taken as well.
    const auto fnTake = [&](HUNIT hUnit, bool bItems)
    {
        QuestsSetFlag(ptGame, hUnit, QUESTINDEX_A2_ITEMS, QUESTFLAG_COMPLETED);
        QuestsSetFlag(ptGame, hUnit, QUESTINDEX_A2_ITEMS, QUESTFLAG_CREDITED);
        if (bItems)
        {
            sRemoveSocketItems(ptGame, hUnit);
        }
    };
    fnTake(hPlayer, true);
    QuestsForEachPartyMember(ptGame, hPlayer,
                             [&](HUNIT hMember)
                             {
                                 // Members who already completed the items quest are passed over
                                 // and keep what they carry.
                                 if (!QuestsFlag(ptGame, hMember, QUESTINDEX_A2_ITEMS, QUESTFLAG_COMPLETED) &&
                                     QuestsUnitAct(hMember) == sgcAct)
                                 {
                                     // A member in the middle of a trade gets the credit but keeps
                                     // his items, so the trade is not disturbed. The palace
                                     // guard's closing word removes them later.
                                     fnTake(hMember, !PlayerTradeIsActive(hMember));
                                 }
                             });
    QUESTSBroadcastNotice(ptGame, sgcNoticePlaced);
    // Must be set before the timer runs, since A2Q6WayTimer ends at once without it. A timer that
    // is already armed picks the flag up by itself, hence the test below.
    ptData->bGo = 1;
    ptData->bItemPlaced = 1;
    if (!ptData->bWayTimerArmed)
    {
        sArmWayTimer(pQuest, sWayInterval());
    }
    UnitSetMode(hObject, OBJECTMODE_OPERATING);
    const HROOM hRoom = UnitGetRoom(hObject);
    // By now the flags, the notice and the timer are done; only the hold on the rooms is given up.
    if (hRoom == nullptr)
    {
        PaluWriteLog("Quest 13: the socket %u stands in no room: its rooms are not kept\n",
                     UnitGetId(hObject));
        return;
    }
    // The socket's room and the room of the way stay until the way exists.
    DungeonSetRoomReleaseFlag(hRoom, 0);
    DungeonSetRoomReleaseFlag(
        QuestsRoomHolding(hRoom, UnitGetPosX(hObject) + sgcWayOffsetX, UnitGetPosY(hObject) + sgcWayOffsetY),
        0);
}

// The socket: a player with the made staff opens its dialog (the exchange
// then places the staff); touching it again with the dialog open closes the
// dialog. A lawful touch answers 1.
int32_t A2Q6ObjOperateFunc25(SOBJECTPARAM* ptParam)
{
    SGAMEDATA* ptGame = ptParam->ptGame;
    const HUNIT hPlayer = ptParam->hPlayer;
    const HUNIT hSocket = ptParam->hObject;
    if (hPlayer == nullptr || hSocket == nullptr || UnitGetType(hPlayer) != UNIT_PLAYER)
    {
        return 0;
    }
    const int32_t nMode = UnitGetMode(hSocket);
    if (nMode == OBJECTMODE_NEUTRAL)
    {
        if (PlayerIsBusy(hPlayer))
        {
            return 1;
        }
        // Without the staff the player gets the refusal event and the socket stays neutral for the
        // next one.
        if (ITEMSFindPlayerItemByCode(ptGame, hPlayer, sgcStaff) == nullptr)
        {
            SUnitQueueEventCode(hPlayer, sgcEventRefused, hPlayer);
            return 1;
        }
        // The interaction ties the dialog to this player, and the operating mode keeps others out:
        // their touch fails the interaction test at the end and changes nothing.
        SUnitSetInteract(hPlayer, UNIT_OBJECT, UnitGetId(hSocket));
        UnitSetMode(hSocket, OBJECTMODE_OPERATING);
        if (SCLIENT* ptClient = UnitGetClient(hPlayer, __FILE__, __LINE__))
        {
            // Byte 0 is the command and the socket's id follows from byte 1.
            uint8_t bPacket[SCMD_LENGTH<SCMD_OBJECTEVENT>] = {SCMD_OBJECTEVENT};
            SCmdPutDword(bPacket, 1, UnitGetId(hSocket));
            SCmdSendObjectEvent(ptClient, bPacket);
        }
        return 1;
    }
    if (nMode == OBJECTMODE_OPERATING && SUnitGetInteractUnit(ptGame, hPlayer) == hSocket)
    {
        // The dialog closes without the staff: the socket waits again.
        SUnitClearInteract(hPlayer);
        UnitSetMode(hSocket, OBJECTMODE_NEUTRAL);
    }
    return 1;
}

// Notes the way marker for A2Q6WayTimer. If the way was opened in an earlier game, this is also
// where the timer starts, with an interval of 1, because only now is there a marker to work from.
void A2Q6ObjInitFunc21(SOBJECTINITPARAM* ptParam)
{
    SQUESTINFO* pQuest = sQuest(ptParam->ptGame);
    if (pQuest == nullptr || ptParam->hObject == nullptr)
    {
        return;
    }
    SA2Q6DATA* ptData = sData(pQuest);
    ptData->bWaySeen = 1;
    ptData->dwWayId = UnitGetId(ptParam->hObject);
    if (ptData->bOpenedBefore && !ptData->bWayTimerArmed && !ptData->bWayMade)
    {
        sArmWayTimer(pQuest, 1);
        UnitSetMode(ptParam->hObject, OBJECTMODE_OPENED);
    }
    else if (ptData->bWayMade)
    {
        UnitSetMode(ptParam->hObject, OBJECTMODE_OPENED);
    }
}

// Notes the chamber and picks its first mode. It is closed only in a running quest whose way is
// neither made nor due; without the quest it stands open.
void A2Q6ObjInitFunc37(SOBJECTINITPARAM* ptParam)
{
    if (ptParam->hObject == nullptr)
    {
        return;
    }
    SQUESTINFO* pQuest = sQuest(ptParam->ptGame);
    if (pQuest == nullptr)
    {
        UnitSetMode(ptParam->hObject, OBJECTMODE_OPENED);
        return;
    }
    SA2Q6DATA* ptData = sData(pQuest);
    ptData->bChamberSeen = 1;
    ptData->dwChamberId = UnitGetId(ptParam->hObject);
    const bool bClosed = pQuest->bInGame && !ptData->bWayMade && !ptData->bGo;
    UnitSetMode(ptParam->hObject, bClosed ? OBJECTMODE_NEUTRAL : OBJECTMODE_OPENED);
}

void A2Q6ObjInitFunc38(SOBJECTINITPARAM* ptParam)
{
    SQUESTINFO* pQuest = sQuest(ptParam->ptGame);
    if (pQuest == nullptr || ptParam->hObject == nullptr)
    {
        return;
    }
    SA2Q6DATA* ptData = sData(pQuest);
    ptData->bPortalSeen = 1;
    ptData->dwPortalId = UnitGetId(ptParam->hObject);
    // The stage serves directly as the object's mode, so an object created after the death appears
    // with mode 2.
    UnitSetMode(ptParam->hObject, pQuest->bInGame ? ptData->nServantStage : OBJECTMODE_OPENED);
}

// Deals out the classes of the six tombs that were not chosen, one per call. Until a tomb is known
// it answers with a fixed class and builds nothing, so a later call can still build the list.
int32_t A2Q6PickPresetObjectClass(SGAMEDATA* ptGame)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr)
    {
        return OBJECT_TOMB_SIGN_72;
    }
    SA2Q6DATA* ptData = sData(pQuest);
    if (!ptData->bPresetsBuilt)
    {
        const int32_t nTomb = sTombLevel(pQuest);
        if (nTomb == 0)
        {
            return OBJECT_TOMB_SIGN_72;
        }
        size_t nAt = 0;
        for (size_t i = 0; i < sgcTombClasses.size(); ++i)
        {
            // Leaves out the chosen tomb. For level 68 the index 2 is skipped and 66, 67, 69, 70,
            // 71 and 72 remain, which exactly fills the six slots. This relies on sTombLevel: a
            // level outside the tombs would skip nothing and write a seventh entry.
            if (static_cast<int32_t>(i) != nTomb - DRLG_FIRST_TOMB_LEVEL)
            {
                ptData->nPresetClasses[nAt++] = sgcTombClasses[i];
            }
        }
        ptData->bPresetsBuilt = 1;
        ptData->wPresetIndex = 0;
    }
    const int32_t nClass = ptData->nPresetClasses[ptData->wPresetIndex];
    // After slot 5 the index returns to 0, so a seventh call repeats the first class.
    ptData->wPresetIndex = static_cast<uint16_t>((ptData->wPresetIndex + 1) % ptData->nPresetClasses.size());
    return nClass;
}

// Tells the player's client which tomb was chosen, as an offset from the first one: level 68 is
// sent as 2. With no tomb known, 0 is sent.
void A2Q6UseItem(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    SCLIENT* ptClient = hPlayer != nullptr ? UnitGetClient(hPlayer, __FILE__, __LINE__) : nullptr;
    if (pQuest == nullptr || ptClient == nullptr)
    {
        return;
    }
    const int32_t nTomb = sTombLevel(pQuest);
    uint8_t bPacket[SCMD_LENGTH<SCMD_QUESTSPECIAL>] = {SCMD_QUESTSPECIAL};
    SCmdPutWord(bPacket, 1, QUESTID_A2_LAST);
    SCmdPutWord(bPacket, 3, nTomb != 0 ? static_cast<uint32_t>(nTomb - DRLG_FIRST_TOMB_LEVEL) : 0);
    SCmdSendQuestSpecial(ptClient, bPacket);
}

// Without the quest, or when it is not active in this game, the level counts as open.
BOOL A2Q6IsLevel73Closed(SGAMEDATA* ptGame)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    return pQuest != nullptr && pQuest->bInGame && !sData(pQuest)->bWayMade ? 1 : 0;
}

// Finds the town end of the servant's portal. It answers 1 only during sOpenServantPortal, and the
// two outputs are written only on success.
BOOL A2Q6PortalTownSpot(SGAMEDATA* ptGame, SUNITPOINT* ptPoint, HROOM* phRoom)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    SACT* ptAct = ptGame != nullptr ? ptGame->ptAct[sgcAct] : nullptr;
    if (pQuest == nullptr || ptAct == nullptr || ptPoint == nullptr || phRoom == nullptr ||
        !sData(pQuest)->bNpcBusy)
    {
        return 0;
    }
    SCOLLISIONPOINT tSpot{};
    const HROOM hEntry = DungeonFindSpawnLocation(ptAct, LEVEL_SANDREACH, sgcTownEntryKind, &tSpot.nX,
                                                  &tSpot.nY, sgcPortalSpotSize);
    if (hEntry == nullptr)
    {
        return 0;
    }
    SrvActivateRoom(ptGame, hEntry);
    const HROOM hRoom = CollisionGetFreeCoordinateWithStep(hEntry, &tSpot, sgcPortalSpotSize,
                                                           sgcPortalSpotMask, sgcPortalSpotStep);
    // The free spot may lie in another room than the entry point, so it is this room that is
    // handed back and not hEntry.
    if (hRoom == nullptr)
    {
        return 0;
    }
    ptPoint->nX = tSpot.nX;
    ptPoint->nY = tSpot.nY;
    *phRoom = hRoom;
    return 1;
}

// The servant may go when the starting player was already done with the quest, or once the portal
// stands and no living player is within sgcLeaveDistance.
BOOL A2Q6CanNpcLeave(SGAMEDATA* ptGame, HUNIT hNpc)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr || hNpc == nullptr)
    {
        return 0;
    }
    if (sData(pQuest)->bNpcMayLeave)
    {
        return 1;
    }
    if (!sData(pQuest)->bPortalMade)
    {
        return 0;
    }
    return QuestsLivePlayerWithin(ptGame, hNpc, sgcLeaveDistance) ? 0 : 1;
}

void A2Q6NotifyNpcLeave(SGAMEDATA* ptGame)
{
    if (sQuest(ptGame) != nullptr)
    {
        QuestsQueueEventOnCredited(ptGame, QUESTINDEX_A2_LAST, sgcEventServantLeaves);
    }
}

void A2Q6Init(SQUESTINFO* pQuest)
{
    // Cleared before the slots are filled, so events this quest does not handle stay null.
    pQuest->pCallback.fill(nullptr);
    pQuest->pCallback[QUESTCALLBACK_NPCACTIVATE] = A2Q6NpcActivate;
    pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = A2Q6NpcDeactivate;
    pQuest->pCallback[QUESTCALLBACK_CHANGEDLEVEL] = A2Q6ChangedLevel;
    pQuest->pCallback[QUESTCALLBACK_MONSTERKILLED] = A2Q6MonsterKilled;
    pQuest->pCallback[QUESTCALLBACK_NPCMESSAGE] = A2Q6NpcMessage;
    pQuest->pCallback[QUESTCALLBACK_PLAYERSTARTEDGAME] = A2Q6PlayerStarted;
    pQuest->pCallback[QUESTCALLBACK_PLAYERJOINEDGAME] = A2Q6PlayerJoined;
    pQuest->pCallback[QUESTCALLBACK_PLAYERLEAVINGGAME] = QUESTSLeaveRemoveDonePlayer;
    pQuest->pNpcTexts = sgcTexts;
    pQuest->bActive = 1;
    pQuest->bState = 0;
    // Every callback and filter reaches this block through sData, so it has to exist before any of
    // them runs.
    QuestsAllocData<SA2Q6DATA>(pQuest);
    pQuest->eFilter = QUESTINDEX_A2_LAST;
    pQuest->pStatusFilter = A2Q6StatusFilter;
    // State 4 is the one sOpenServantPortal sets once the portal is made.
    pQuest->bDoneState = 4;
    pQuest->pActiveFilter = A2Q6ActiveFilter;
    pQuest->pSequence = A2Q6Sequence;
}
