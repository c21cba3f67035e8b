// Quest 24 of act 4: the smith (246) hands out a stone ("mss") that opens the
// work-object (object class 376); struck three times with the hammer
// ("hfh") that the linked monster drops, the object rewards the third
// striker and his party and then drops four waves of gems and skulls (and in
// an expansion game one rune). The smith closes the quest; the chain then
// hands on to quest 23.
#include <array>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/QUESTS/QuestsHelpers.h"
#include "KaGame/QUESTS/QuestsAct4.h"
#include "KaGame/QUESTS/QuestsScriptsInternal.h"
#include "KaGame/QUESTS/QuestsServices.h"

namespace
{

// Acts count from zero here, so 3 is act 4. sThirdStrike compares it with the act a party member
// stands in.
constexpr int32_t sgcAct = 3;
// These three numbers are the words of the sgcTexts rows. They come back as nArg2 in
// A4Q3NpcMessage, so the table and the switch must change together.
constexpr int32_t sgcWordIntro = 678;
constexpr int32_t sgcWordStone = 679;
constexpr int32_t sgcWordReward = 680;
constexpr uint32_t sgcStoneCode = KaCode("mss ");
constexpr uint32_t sgcHammerCode = KaCode("hfh ");
constexpr int32_t sgcStrikesNeeded = 3;
constexpr int32_t sgcWaves = 4;
constexpr int32_t sgcWaveDelay = 20;
constexpr uint16_t sgcEventRefused = 19;
constexpr uint8_t sgcNoticeDone = 14;

// Work-object modes.

struct SA4Q3DATA
{
    // The mode that A4Q3ObjInitFunc48 gives the object when it is set up again. It moves to OPENED
    // when the stone is used and to SPECIAL1 at the third strike.
    uint16_t wObjectMode;
    // Set when a player takes the intro or the stone word, and consumed by A4Q3NpcDeactivate,
    // which holds the status broadcast back until the talk ends.
    uint8_t bIntroPending;
    uint8_t bDropsActive;
    uint8_t bHoldMode4;
    // Counts down from 4 to 0 and also picks the drop table, so it is lowered only after the whole
    // wave has been drawn.
    int32_t nDropWaves;
    // One count for the whole game, not one per player: two strikes by one player and one by
    // another open the object, and the last of them is the striker.
    int32_t nStrikes;
    // One for the striker plus one for each rewarded party member. With two such members a wave
    // tries 3 items, which makes 12 over the four waves.
    int32_t nDropsPerWave;
    // Tells that the smith has handed the stone out in this game. It stops a second offer and
    // picks the flag and the status that are written afterwards.
    uint8_t bItemGiven;
};

// The row index is what A4Q3NpcActivate registers: 0 intro, 1 stone, 2 reward, 3 a return after
// the reward. Reordering the rows changes which speech a player gets.
constexpr std::array<SQUESTNPCTEXTROW, 5> sgcTexts = {{
    {{{MONSTER_SKY_WARDEN, 678, 1}}, 1},
    {{{MONSTER_SKY_WARDEN, 679, 1}}, 1},
    {{{MONSTER_SKY_WARDEN, 680, 1}}, 1},
    {{{MONSTER_SKY_WARDEN, 680, 2}}, 1},
    {{}, 0},
}};

// The drop tables: wave 4, waves 3 and 2, wave 1; the runes of an expansion
// game by difficulty.
using SCODES7 = std::array<uint32_t, 7>;
constexpr SCODES7 sgcWaveA = {KaCode("gpv "), KaCode("gpr "), KaCode("gpb "), KaCode("gpy "),
                              KaCode("gpg "), KaCode("gpw "), KaCode("skz ")};
constexpr SCODES7 sgcWaveB = {KaCode("gzv "), KaCode("glr "), KaCode("glb "), KaCode("gly "),
                              KaCode("glg "), KaCode("glw "), KaCode("skl ")};
constexpr SCODES7 sgcWaveC = {KaCode("gsv "), KaCode("gsr "), KaCode("gsb "), KaCode("gsy "),
                              KaCode("gsg "), KaCode("gsw "), KaCode("sku ")};
// Every difficulty draws from 11 consecutive runes, so the ranges are 1 to 11, 12 to 22 and 15 to
// 25. The last two overlap.
constexpr int32_t sgcRunes = 11;
// The first rune number of each difficulty's table ("r01", "r12", "r15").
constexpr std::array<int32_t, 3> sgcFirstRune = {1, 12, 15};

// Any number other than 4 and 1 gets the middle table, so the caller must check the range 1 to 4
// itself.
const SCODES7& sWaveTable(int32_t nWave)
{
    if (nWave == 4)
    {
        return sgcWaveA;
    }
    return nWave == 1 ? sgcWaveC : sgcWaveB;
}

uint32_t sRuneCode(int32_t nRune)
{
    // Builds a four-character code from two digits and a closing blank: 15 gives "r15 " and 1
    // gives "r01 ". It holds for numbers from 0 to 99.
    const char szCode[5] = {'r', static_cast<char>('0' + nRune / 10), static_cast<char>('0' + nRune % 10),
                            ' ', 0};
    return KaCode(szCode);
}

SA4Q3DATA* sData(SQUESTINFO* pQuest)
{
    return QuestsData<SA4Q3DATA>(pQuest);
}

bool sFlag(SGAMEDATA* ptGame, HUNIT hPlayer, int nFlag)
{
    return QuestsFlag(ptGame, hPlayer, QUESTINDEX_A4_STONE, nFlag);
}

bool sCarries(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwCode)
{
    return ITEMSFindPlayerItemByCode(ptGame, hPlayer, dwCode) != nullptr;
}

// Quest 24 of this script's making (a record without the data block is not).
SQUESTINFO* sQuest(SGAMEDATA* ptGame)
{
    return QuestsGetScriptQuest(ptGame, QUESTID_A4_STONE);
}

void sBroadcast(SQUESTINFO* pQuest, uint8_t bStatus, BOOL bIterate)
{
    QuestsSetStatusForAll<QUESTID_A4_STONE, QUESTINDEX_A4_STONE>(pQuest, bStatus, bIterate);
}

// Stores the quest's progress in each player's record so that A4Q3PlayerStarted can restore it in
// a later game. Only states 2 and 3 write anything. Flags are added without clearing earlier ones,
// so the order in which they are read back matters.
void sUpdateRecords(SQUESTINFO* pQuest)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const bool bGiven = sData(pQuest)->bItemGiven != 0;
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            if (!QuestsIsOpenFor(ptGame, hPlayer, QUESTINDEX_A4_STONE))
                            {
                                return;
                            }
                            if (pQuest->bState == 2)
                            {
                                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A4_STONE,
                                              bGiven ? QUESTFLAG_A4_STONE_GIVEN : QUESTFLAG_A4_STONE_RUNNING);
                            }
                            else if (pQuest->bState == 3)
                            {
                                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A4_STONE,
                                              QUESTFLAG_A4_STONE_REACHED_STATE3);
                            }
                        });
}

// Marks a player as having earned the reward. REWARD_DUE makes the smith offer the reward text and
// accept its word; CREDITED lets that word close the quest for the game.
void sCredit(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A4_STONE, QUESTFLAG_CREDITED);
    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A4_STONE, QUESTFLAG_REWARD_DUE);
    if (SQUESTRECORD* hRecord = QUESTSGetPlayerRecord(ptGame, hPlayer))
    {
        QuestRecordResetQuest(hRecord, QUESTINDEX_A4_STONE);
    }
}

// Answers 1 only for the smith, and only while the quest waits in state 1 with no stone handed out
// and this player has neither finished the quest nor a reward to collect.
uint8_t A4Q3ActiveFilter(SQUESTINFO* pQuest, int32_t nNpcClass, HUNIT, SQUESTRECORD* hRecord, HUNIT)
{
    return nNpcClass == MONSTER_SKY_WARDEN && hRecord != nullptr &&
                   !QuestRecordGetFlag(hRecord, QUESTINDEX_A4_STONE, QUESTFLAG_COMPLETED) &&
                   !QuestRecordGetFlag(hRecord, QUESTINDEX_A4_STONE, QUESTFLAG_REWARD_DUE) &&
                   pQuest->bInGame != 0 && pQuest->bState == 1 && sData(pQuest)->bItemGiven == 0
               ? 1
               : 0;
}

// Starts the quest when its turn in the chain comes. States 1 to 4 answer 1 and hold the chain
// here; state 5, or a quest that is not in the game, passes the call on to the following quest.
uint8_t A4Q3Sequence(SQUESTINFO* pQuest)
{
    if (pQuest->bState == 0 && pQuest->bInGame != 0)
    {
        QUESTSSetState(pQuest, 1, __FILE__, __LINE__);
        return 1;
    }
    if (pQuest->bState == 5 || pQuest->bInGame == 0)
    {
        return QUESTSSequenceFollow(pQuest);
    }
    return 1;
}

void A4Q3ItemPickedUp(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    const HUNIT hPlayer = pqParam->hPlayer;
    // A pickup can only lift the quest from state 0 to 1. In later states it changes nothing, so
    // progress is not set back.
    if (hPlayer != nullptr && QuestsIsOpenFor(pQuest->ptGame, hPlayer, QUESTINDEX_A4_STONE) &&
        !sFlag(pQuest->ptGame, hPlayer, QUESTFLAG_CREDITED) && pQuest->bInGame != 0 &&
        pQuest->bStatus != 13 && pQuest->bState == 0)
    {
        QUESTSSetState(pQuest, 1, __FILE__, __LINE__);
    }
}

void A4Q3NpcMessage(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    SA4Q3DATA* ptData = sData(pQuest);
    if (pqParam->nArg1 != MONSTER_SKY_WARDEN || hPlayer == nullptr)
    {
        return;
    }
    switch (pqParam->nArg2)
    {
    case sgcWordIntro:
        ptData->bIntroPending = 1;
        QUESTSSetState(pQuest, 2, __FILE__, __LINE__);
        QUESTSNpcTalk(ptGame, hPlayer, pqParam->hUnit);
        break;
    case sgcWordStone:
        // The stone is made before any field changes. If that fails, the quest stays as it was and
        // the player can ask again.
        if (QUESTSCreateItemForPlayer(ptGame, hPlayer, sgcStoneCode, 0, ITEMQUALITY_NORMAL, 1) == nullptr)
        {
            return;
        }
        ptData->bIntroPending = 1;
        // The state is only raised, never lowered: a quest that has already reached state 3 stays
        // there when the stone is handed out.
        if (pQuest->bState < 2)
        {
            QUESTSSetState(pQuest, 2, __FILE__, __LINE__);
        }
        ptData->bItemGiven = 1;
        QUESTSNpcTalk(ptGame, hPlayer, pqParam->hUnit);
        break;
    case sgcWordReward:
        if (!sFlag(ptGame, hPlayer, QUESTFLAG_REWARD_DUE))
        {
            return;
        }
        // The first credited player to collect closes the quest for the game. Later ones find
        // state 5 and only have their own flags changed below.
        if (sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED) && pQuest->bState != 5)
        {
            sBroadcast(pQuest, 13, 0);
            // State 5 must be set before the sequence call, because A4Q3Sequence hands on to the
            // next quest only in that state.
            QUESTSSetState(pQuest, 5, __FILE__, __LINE__);
            PALU_ASSERT_TEXT(pQuest->pSequence != nullptr, "pQuestInfo->pSequence");
            pQuest->pSequence(pQuest);
        }
        QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A4_STONE, QUESTFLAG_COMPLETED);
        QuestsClearFlag(ptGame, hPlayer, QUESTINDEX_A4_STONE, QUESTFLAG_REWARD_DUE);
        // The listed id makes A4Q3NpcActivate choose text row 3 for this player, until
        // A4Q3ChangedLevel takes it off the list.
        QUESTSListAddGuid(&pQuest->tPlayers, UnitGetId(hPlayer));
        QUESTSNpcTalk(ptGame, hPlayer, pqParam->hUnit);
        break;
    default:
        break;
    }
}

// Chooses at most one speech for the player, and the order of the tests is the priority: a reward
// to collect, then a reward just collected, then the intro or the stone.
void A4Q3NpcActivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    SA4Q3DATA* ptData = sData(pQuest);
    if (hPlayer == nullptr)
    {
        return;
    }
    const int32_t nNpc = pqParam->hUnit != nullptr ? UnitGetClass(pqParam->hUnit) : -1;
    if (sFlag(ptGame, hPlayer, QUESTFLAG_REWARD_DUE))
    {
        QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, 2);
        return;
    }
    // Must come before the COMPLETED test below, since a player on this list already has that flag
    // and would otherwise get no text.
    if (QUESTSQuestHasPlayer(pQuest, UnitGetId(hPlayer)))
    {
        QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, 3);
        return;
    }
    // From state 4 on only credited players could go further; those who had no part in the third
    // strike get no text.
    if (pQuest->bState == 0 || sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED) ||
        (pQuest->bState >= 4 && !sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED)) || pQuest->bInGame == 0)
    {
        return;
    }
    const bool bCarries = sCarries(ptGame, hPlayer, sgcStoneCode);
    // A player who already holds the stone in state 1 hears the intro. One without it is offered
    // the stone, as long as none was given and the status is below 3, the status sent when the
    // object is opened.
    if (pQuest->bState == 1 && bCarries)
    {
        QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, 0);
    }
    else if (!bCarries && ptData->bItemGiven == 0 && pQuest->bStatus < 3)
    {
        QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, 1);
    }
}

void A4Q3NpcDeactivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SA4Q3DATA* ptData = sData(pQuest);
    if (pqParam->hUnit == nullptr || UnitGetClass(pqParam->hUnit) != MONSTER_SKY_WARDEN ||
        ptData->bIntroPending == 0)
    {
        return;
    }
    // Status 4 goes out when the stone was given and 1 when only the intro was heard.
    sBroadcast(pQuest, ptData->bItemGiven != 0 ? 4 : 1, 1);
    ptData->bIntroPending = 0;
    // The handler removes itself, so this step runs once after A4Q3Init. A talk that ends without
    // a chosen word returns earlier and leaves it in place.
    pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = nullptr;
    sUpdateRecords(pQuest);
}

void A4Q3ChangedLevel(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    if (pqParam->nArg1 != LEVEL_ASHEN_GATE)
    {
        return;
    }
    QUESTSQuestRemovePlayer(pQuest, pqParam);
    // Moves on from state 2 only, and only for a player whose quest is open. The new state is then
    // written to the records of all players with an open quest.
    if (pQuest->bState == 2 && pqParam->hPlayer != nullptr &&
        QuestsIsOpenFor(pQuest->ptGame, pqParam->hPlayer, QUESTINDEX_A4_STONE))
    {
        QUESTSSetState(pQuest, 3, __FILE__, __LINE__);
        sUpdateRecords(pQuest);
    }
}

void A4Q3MonsterKilled(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    const HUNIT hMonster = pqParam->hUnit;
    // The quest state is not tested, so the hammer can drop before the stone has been used.
    if (pQuest->bInGame == 0 || hMonster == nullptr)
    {
        return;
    }
    // The monster's own drop afterwards must not repeat the hammer.
    const uint32_t dwOldCode = hMonster->dwDropCode;
    // The drop call takes no item code as an argument; the code travels in this field of the unit,
    // which is why it is swapped and put back.
    hMonster->dwDropCode = sgcHammerCode;
    int32_t nLevel = 0;
    ITEMSDropItemFromUnit(pQuest->ptGame, hMonster, ITEMQUALITY_UNIQUE, &nLevel, nullptr, -1, 0);
    hMonster->dwDropCode = dwOldCode;
}

// Rebuilds the quest's state from the player's record and inventory. The saved flags count only
// while the stone is still carried; without it the quest begins at state 1.
void A4Q3PlayerStarted(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (hPlayer == nullptr || sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED) ||
        sFlag(ptGame, hPlayer, QUESTFLAG_CLOSED))
    {
        return;
    }
    if (!sCarries(ptGame, hPlayer, sgcStoneCode))
    {
        pQuest->bState = 1;
    }
    else if (sFlag(ptGame, hPlayer, QUESTFLAG_A4_STONE_GIVEN))
    {
        sData(pQuest)->bItemGiven = 1;
        pQuest->bStatus = 4;
        pQuest->bState = 2;
    }
    else if (sFlag(ptGame, hPlayer, QUESTFLAG_A4_STONE_REACHED_STATE3))
    {
        pQuest->bStatus = 1;
        pQuest->bState = 3;
    }
    else if (sFlag(ptGame, hPlayer, QUESTFLAG_A4_STONE_RUNNING))
    {
        pQuest->bStatus = 1;
        pQuest->bState = 2;
    }
}

// Schedules the object's event of the kind after its row's frames of the mode.
void sScheduleAfterMode(SGAMEDATA* ptGame, HUNIT hObject, int32_t eKind, int32_t nMode)
{
    const SOBJECTDATA* ptRow = UnitGetObjectRow(hObject);
    // The shift drops the low 8 bits of the stored count: 5120 gives a delay of 20 frames. Without
    // a row the delay is 0.
    QuestsScheduleEvent(ptGame, hObject, eKind, ptRow != nullptr ? ptRow->nFrameCnt[nMode] >> 8 : 0);
}

// The third strike: the striker and the party members in act 4 earn the
// reward, each one adding an item to every wave.
void sThirdStrike(SQUESTINFO* pQuest, HUNIT hObject, HUNIT hPlayer)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA4Q3DATA* ptData = sData(pQuest);
    UnitSetMode(hObject, OBJECTMODE_SPECIAL1); // struck through
    // Stored as well as set on the object, so that the object comes up struck through if it is
    // initialised again.
    ptData->wObjectMode = OBJECTMODE_SPECIAL1;
    // Only the hammer is taken from the striker here, as the stone was consumed when the object
    // was opened. Party members below may hold either item and lose both.
    QUESTSRemovePlayerItem(ptGame, hPlayer, sgcHammerCode);
    sCredit(ptGame, hPlayer);
    ptData->bHoldMode4 = 1;
    ptData->bDropsActive = 1;
    // The wave fields must be filled before the event is scheduled further down, since
    // A4Q3WorkObjectDrops works from them.
    ptData->nDropWaves = sgcWaves;
    ptData->nDropsPerWave = 1;
    QuestsForEachPartyMember(ptGame, hPlayer,
                             [&](HUNIT hMember)
                             {
                                 // The striker is skipped because he is already credited and
                                 // counted in the starting value of 1.
                                 if (hMember == hPlayer ||
                                     !QuestsIsOpenFor(ptGame, hMember, QUESTINDEX_A4_STONE) ||
                                     QuestsUnitAct(hMember) != sgcAct)
                                 {
                                     return;
                                 }
                                 QUESTSRemovePlayerItem(ptGame, hMember, sgcHammerCode);
                                 QUESTSRemovePlayerItem(ptGame, hMember, sgcStoneCode);
                                 sCredit(ptGame, hMember);
                                 ++ptData->nDropsPerWave;
                             });
    QUESTSSetState(pQuest, 4, __FILE__, __LINE__);
    // Status 13 keeps A4Q3ObjInitFunc48 from sending status 2 again.
    sBroadcast(pQuest, 13, 1);
    sScheduleAfterMode(ptGame, hObject, QUESTS_OBJECT_EVENT_QUEST, OBJECTMODE_SPECIAL1);
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hOther)
                        {
                            if (QuestsIsOpenFor(ptGame, hOther, QUESTINDEX_A4_STONE))
                            {
                                QuestsSetFlag(ptGame, hOther, QUESTINDEX_A4_STONE, QUESTFLAG_SAW_COMPLETED);
                                QUESTSSendQuestDone(hOther, QUESTID_A4_STONE, 0);
                            }
                        });
    QUESTSBroadcastNotice(ptGame, sgcNoticeDone);
}

bool sWieldsHammer(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    if (!sCarries(ptGame, hPlayer, sgcHammerCode) || hPlayer->ptInventory == nullptr)
    {
        return false;
    }
    // Carrying the hammer is not enough: the weapon in hand must be the hammer itself, so one
    // lying in the pack does not count as a strike.
    const HUNIT hWeapon = INVENTORYGetWieldedWeapon(hPlayer->ptInventory);
    return hWeapon != nullptr && ITEMSGetCode(hWeapon) == sgcHammerCode;
}

// Drops one item of the code from the object (FALSE when none dropped).
bool sDrop(SGAMEDATA* ptGame, HUNIT hObject, uint32_t dwCode)
{
    // Leaves the new code in the unit. The caller saves the old one beforehand and restores it
    // after the last drop.
    hObject->dwDropCode = dwCode;
    int32_t nLevel = 0;
    return ITEMSDropItemFromUnit(ptGame, hObject, ITEMQUALITY_NORMAL, &nLevel, nullptr, -1, 0) != nullptr;
}

} // namespace

void A4Q3ObjInitFunc48(SOBJECTINITPARAM* ptParam)
{
    const HUNIT hObject = ptParam->hObject;
    SQUESTINFO* pQuest = sQuest(ptParam->ptGame);
    if (hObject == nullptr)
    {
        return;
    }
    // Without a running quest the object is shown already struck through, and operating it in that
    // mode does nothing.
    if (pQuest == nullptr || pQuest->bInGame == 0)
    {
        UnitSetMode(hObject, OBJECTMODE_SPECIAL1);
        return;
    }
    UnitSetMode(hObject, sData(pQuest)->wObjectMode);
    // Setting up the object announces status 2, unless that status has been sent, the object has
    // been opened (3) or the quest is done (13).
    if (pQuest->bStatus != 13 && pQuest->bStatus != 2 && pQuest->bStatus != 3)
    {
        sBroadcast(pQuest, 2, 1);
    }
}

int32_t A4Q3ObjOperateFunc49(SOBJECTPARAM* ptParam)
{
    // Refusals are event codes; the answer is 1 so that the interaction
    // never takes an operation of this object for a broken rule.
    SGAMEDATA* ptGame = ptParam->ptGame;
    const HUNIT hObject = ptParam->hObject;
    const HUNIT hPlayer = ptParam->hPlayer;
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr || hObject == nullptr || hPlayer == nullptr)
    {
        return 1;
    }
    SA4Q3DATA* ptData = sData(pQuest);
    if (!QuestsIsOpenFor(ptGame, hPlayer, QUESTINDEX_A4_STONE))
    {
        SUnitQueueEventCode(hPlayer, sgcEventRefused, hPlayer);
        return 1;
    }
    // The object's mode is the step of the puzzle: NEUTRAL wants the stone and OPENED wants the
    // hammer. In any other mode, such as during the opening animation, the call changes nothing.
    const int32_t nMode = UnitGetMode(hObject);
    if (nMode == OBJECTMODE_NEUTRAL)
    {
        if (sCarries(ptGame, hPlayer, sgcStoneCode))
        {
            UnitSetMode(hObject, OBJECTMODE_OPERATING);
            sScheduleAfterMode(ptGame, hObject, QUESTS_OBJECT_EVENT_END_OPERATE, OBJECTMODE_OPERATING);
            // The stored mode runs ahead of the live one, which is still OPERATING. An object
            // initialised again in mid-animation therefore comes up open, and the stone just
            // consumed is not needed twice.
            ptData->wObjectMode = OBJECTMODE_OPENED;
            sBroadcast(pQuest, 3, 1);
            QUESTSRemovePlayerItem(ptGame, hPlayer, sgcStoneCode);
        }
        else
        {
            SUnitQueueEventCode(hPlayer, sgcEventRefused, hPlayer);
            // Touching the closed object without the stone also starts the quest, lifting state 0
            // to 1 so that the smith has something to say.
            if (pQuest->bInGame != 0 && pQuest->bState == 0)
            {
                QUESTSSetState(pQuest, 1, __FILE__, __LINE__);
            }
        }
    }
    else if (nMode == OBJECTMODE_OPENED)
    {
        if (!sWieldsHammer(ptGame, hPlayer))
        {
            SUnitQueueEventCode(hPlayer, sgcEventRefused, hPlayer);
        }
        else if (++ptData->nStrikes == sgcStrikesNeeded)
        {
            sThirdStrike(pQuest, hObject, hPlayer);
        }
    }
    return 1;
}

// Drops one wave per call and schedules the next call itself. With 3 items per wave it tries 3
// from the first table, 3 and 3 from the second and 3 from the third, 20 frames apart, and ends
// with the rune in an expansion game.
void A4Q3WorkObjectDrops(SGAMEDATA* ptGame, SQUESTINFO* pQuest, HUNIT hObject)
{
    if (pQuest == nullptr || pQuest->pData == nullptr || hObject == nullptr)
    {
        return;
    }
    SA4Q3DATA* ptData = sData(pQuest);
    if (ptData->bHoldMode4 != 0)
    {
        UnitSetMode(hObject, OBJECTMODE_SPECIAL2); // held while the drops last
    }
    if (ptData->bDropsActive == 0 || ptData->nDropsPerWave <= 0)
    {
        return;
    }
    SSEED* ptSeed = QUESTSGetSeed(ptGame);
    // The object's own drop afterwards must not repeat the wave.
    const uint32_t dwOldCode = hObject->dwDropCode;
    int32_t nDropped = 0;
    for (int32_t i = 0; i < ptData->nDropsPerWave; ++i)
    {
        // Keeps the wave number within 1 to 4, because sWaveTable would give the middle table for
        // a stray value. The old drop code goes back before leaving.
        if (ptData->nDropWaves < 1 || ptData->nDropWaves > sgcWaves)
        {
            hObject->dwDropCode = dwOldCode;
            return;
        }
        const SCODES7& tTable = sWaveTable(ptData->nDropWaves);
        nDropped += sDrop(ptGame, hObject, tTable[SeedNextRandom(ptSeed) % tTable.size()]) ? 1 : 0;
    }
    if (nDropped == 0)
    {
        // Nothing could drop: the waves stop for good.
        ptData->bDropsActive = 0;
        hObject->dwDropCode = dwOldCode;
        return;
    }
    // A wave counts as soon as one of its items dropped; the items that failed are not tried
    // again.
    --ptData->nDropWaves;
    if (ptData->nDropWaves > 0)
    {
        QuestsScheduleEvent(ptGame, hObject, QUESTS_OBJECT_EVENT_QUEST, sgcWaveDelay);
    }
    else
    {
        ptData->bDropsActive = 0;
        if (ptGame->dwExpansion != 0)
        {
            // Difficulties above 2 use the last entry, which keeps the index inside the table of
            // three. On difficulty 1 a draw of 10 gives 12 + 10 = 22, the code "r22 ".
            const int32_t nDifficulty = std::min<int32_t>(ptGame->bDifficulty, 2);
            const int32_t nRune =
                sgcFirstRune[nDifficulty] + static_cast<int32_t>(SeedNextRandom(ptSeed) % sgcRunes);
            sDrop(ptGame, hObject, sRuneCode(nRune));
        }
    }
    hObject->dwDropCode = dwOldCode;
}

void A4Q3Init(SQUESTINFO* pQuest)
{
    // Clears every callback first, so that events without a handler below stay empty. This also
    // puts back the NPCDEACTIVATE handler, which removes itself when used.
    pQuest->pCallback.fill(nullptr);
    pQuest->pCallback[QUESTCALLBACK_NPCACTIVATE] = A4Q3NpcActivate;
    pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = A4Q3NpcDeactivate;
    pQuest->pCallback[QUESTCALLBACK_CHANGEDLEVEL] = A4Q3ChangedLevel;
    pQuest->pCallback[QUESTCALLBACK_ITEMPICKEDUP] = A4Q3ItemPickedUp;
    pQuest->pCallback[QUESTCALLBACK_MONSTERKILLED] = A4Q3MonsterKilled;
    pQuest->pCallback[QUESTCALLBACK_NPCMESSAGE] = A4Q3NpcMessage;
    pQuest->pCallback[QUESTCALLBACK_PLAYERSTARTEDGAME] = A4Q3PlayerStarted;
    pQuest->pCallback[QUESTCALLBACK_PLAYERLEAVINGGAME] = QUESTSLeaveRemovePlayer;
    pQuest->bStatus = 0;
    pQuest->bState = 0;
    pQuest->pStatusFilter = nullptr;
    pQuest->pActiveFilter = A4Q3ActiveFilter;
    pQuest->pNpcTexts = sgcTexts;
    pQuest->bActive = 1;
    pQuest->pSequence = A4Q3Sequence;
    pQuest->nNextQuest = QUESTID_A4_LAST;
    pQuest->eFilter = QUESTINDEX_A4_STONE;
    // The same state that sThirdStrike sets once the object is broken open.
    pQuest->bDoneState = 4;
    // The handlers reach their fields through this block, and sQuest does not return a quest
    // record that lacks it.
    QuestsAllocData<SA4Q3DATA>(pQuest);
}
