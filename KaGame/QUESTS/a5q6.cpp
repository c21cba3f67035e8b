// Quest 36 of act 5, the last: quest 35's win starts it. Level 132 opens
// once the AI reports the way free; the death of the linked monster there
// credits the players in the level and their parties, raises their progress,
// drops gold per credited player, saves every character (after the raiser)
// and fires a missile. The healer's talk (521) then opens an object beside
// every player in level 132, and the final object takes a credited player
// home with the end's UI code.
#include <algorithm>
#include <array>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Level.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/QUESTS/QuestsHelpers.h"
#include "KaGame/QUESTS/QuestsAct5.h"
#include "KaGame/QUESTS/QuestsScriptsInternal.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/SKILLS/SkillsServices.h"

namespace
{

constexpr int32_t sgcAct = 4;
// Passed with the warp into level 132; the warps back to level 131 and home pass 0 instead.
constexpr int32_t sgcGateTarget = 11;
// Bounds the zoo draw, so a table with few or no flagged rows cannot keep the object's init
// looping.
constexpr int32_t sgcZooTries = 10;
// Progress counts acts from 1 here, while sgcAct, compared with QuestsUnitAct, counts them from 0:
// both mean act 5.
constexpr int32_t sgcProgressAct = 5;
constexpr uint16_t sgcSpecialKind = 36;
constexpr uint16_t sgcEventCredited = 83;
constexpr uint16_t sgcEventRefused = 19;
constexpr uint8_t sgcNoticeKilled = 19;
constexpr uint8_t sgcUiCodeEnd = 7;

// State shared by the whole game, not kept per player; what a single player has reached lives in
// his quest record flags.
struct SA5Q6DATA
{
    SQUESTGUIDLIST tIds; // the leave handler's list; nothing adds to it
    // Set by A5Q6AiRaiseStatus; the entry check and the passage to level 132 both read it.
    uint8_t bWayFree;
    // Players credited for being in level 132 at the kill. Party members credited elsewhere are
    // not counted, so this is also the number of gold piles.
    int32_t nCredited;
    uint8_t bStarted;
    // Mode the next object of this kind is given at its init: operating for the first one, opened
    // for those after it.
    int32_t nObjectAMode;
    uint8_t bObjectsMade;
    // Works like nObjectAMode, and also gates the warp home, which is refused until the first such
    // object has been initialised.
    int32_t nObjectBMode;
    uint8_t bZooDrawn;
    // Row in the monster stats table, or 0 when no try hit a flagged row.
    int32_t nZooMonster;
};

// A5Q6NpcActivate picks rows by index, so their order matters. Row 0 is for the time before the
// kill, 2 and 3 for a first and a repeated talk after it, 4 and 5 the same for the steward. The
// number closing each row is its count of used entries.
constexpr std::array<SQUESTNPCTEXTROW, 6> sgcTexts = {{
    {{{MONSTER_RUNESMITH, 20171, 2},
      {MONSTER_HOLD_STEWARD, 20170, 2},
      {MONSTER_MOUNTAIN_HEALER, 20172, 2},
      {MONSTER_SHIELD_MARSHAL, 20174, 2},
      {MONSTER_CHRONICLER, 20173, 2}},
     5},
    {{{MONSTER_RUNESMITH, 20178, 0},
      {MONSTER_HOLD_STEWARD, 20177, 0},
      {MONSTER_MOUNTAIN_HEALER, 20179, 0},
      {MONSTER_ICE_WANDERER, 20175, 0},
      {MONSTER_SHIELD_MARSHAL, 20180, 0},
      {MONSTER_CHRONICLER, 20176, 0}},
     6},
    {{{MONSTER_RUNESMITH, 20178, 0},
      {MONSTER_MOUNTAIN_HEALER, 20179, 0},
      {MONSTER_ICE_WANDERER, 20175, 0},
      {MONSTER_SHIELD_MARSHAL, 20180, 0},
      {MONSTER_CHRONICLER, 20176, 0}},
     5},
    {{{MONSTER_RUNESMITH, 20178, 2},
      {MONSTER_MOUNTAIN_HEALER, 20179, 2},
      {MONSTER_ICE_WANDERER, 20175, 2},
      {MONSTER_SHIELD_MARSHAL, 20180, 2},
      {MONSTER_CHRONICLER, 20176, 2}},
     5},
    {{{MONSTER_HOLD_STEWARD, 20177, 0}}, 1},
    {{{MONSTER_HOLD_STEWARD, 20177, 2}}, 1},
}};

// The town characters' congratulation words and the flags they set.
constexpr std::array<SA5TOWNTALK, 6> sgcTalks = {{
    {511, 20178, 4},
    {520, 20177, 5},
    {513, 20179, 6},
    {521, 20175, 7},
    {515, 20180, 8},
    {512, 20176, 9},
}};

SA5Q6DATA* sData(SQUESTINFO* pQuest)
{
    return QuestsData<SA5Q6DATA>(pQuest);
}

bool sFlag(SGAMEDATA* ptGame, HUNIT hPlayer, int nFlag)
{
    return QuestsFlag(ptGame, hPlayer, QUESTINDEX_A5_LAST, nFlag);
}

// May return null, so each caller tests the result before touching the quest's data.
SQUESTINFO* sQuest(SGAMEDATA* ptGame)
{
    return QuestsGetScriptQuest(ptGame, QUESTID_A5_LAST, QUESTINDEX_A5_LAST);
}

void sBroadcast(SQUESTINFO* pQuest, uint8_t bStatus)
{
    QuestsSetStatusForAll<QUESTID_A5_LAST, QUESTINDEX_A5_LAST>(pQuest, bStatus, 1);
}

// Writes the quest's state into the record of each player in act 5 who still has the quest open.
// The state doubles as the flag number, so state 3 sets flag 3; A5Q6PlayerStarted reads these
// marks back to resume the quest.
void sUpdateRecords(SQUESTINFO* pQuest)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            // The limit to states 2 and 3 matters because higher numbers have
                            // other uses: state 5, set after the kill, would otherwise set flag 5,
                            // which sgcTalks uses for a town talk.
                            if (QuestsIsOpenFor(ptGame, hPlayer, QUESTINDEX_A5_LAST) &&
                                QuestsUnitAct(hPlayer) == sgcAct &&
                                (pQuest->bState == 2 || pQuest->bState == 3))
                            {
                                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A5_LAST, pQuest->bState);
                            }
                        });
}

void sRaiseProgress(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    if (SCLIENT* ptClient = UnitGetClient(hPlayer, __FILE__, __LINE__))
    {
        ClientUpdateProgress(ptClient, sgcProgressAct, ptGame->bDifficulty);
    }
}

// Message 0x50 of kind 36: the zoo monster drawn for the game.
void sSendZoo(SA5Q6DATA* ptData, HUNIT hPlayer)
{
    SCLIENT* ptClient = UnitGetClient(hPlayer, __FILE__, __LINE__);
    if (ptClient == nullptr)
    {
        return;
    }
    // Byte 0 holds the command, the word at offset 1 the kind and the word at offset 3 the monster
    // row, cut to 16 bits.
    uint8_t bSpecial[SCMD_LENGTH<SCMD_QUESTSPECIAL>] = {SCMD_QUESTSPECIAL};
    SCmdPutWord(bSpecial, 1, sgcSpecialKind);
    SCmdPutWord(bSpecial, 3, static_cast<uint16_t>(ptData->nZooMonster));
    SCmdSendQuestSpecial(ptClient, bSpecial);
}

// Answers 1 while the character has something new to say. Its tests mirror the first-talk cases of
// A5Q6NpcActivate, so a change to one usually needs the same change in the other.
uint8_t A5Q6ActiveFilter(SQUESTINFO* pQuest, int32_t nNpcClass, HUNIT, SQUESTRECORD* hRecord, HUNIT)
{
    // A range test: the classes from keeper to steward must stay consecutive in the monster table.
    if (nNpcClass >= MONSTER_PIT_KEEPER && nNpcClass <= MONSTER_PIT_STEWARD)
    {
        return A5Q5IsFightOver(pQuest->ptGame) && pQuest->bState == 1 && sData(pQuest)->bStarted == 0 ? 1 : 0;
    }
    if (hRecord == nullptr || !QuestRecordGetFlag(hRecord, QUESTINDEX_A5_LAST, QUESTFLAG_COMPLETED))
    {
        return 0;
    }
    const SA5TOWNTALK* ptTalk = A5TalkOf(sgcTalks, nNpcClass);
    // A talk flag that is already set means this player has heard the words, so nothing new is
    // left here.
    if (ptTalk == nullptr || QuestRecordGetFlag(hRecord, QUESTINDEX_A5_LAST, ptTalk->nFlag))
    {
        return 0;
    }
    // The steward alone also falls silent once the player's home flag is set, even if he was never
    // spoken to.
    return nNpcClass != MONSTER_HOLD_STEWARD ||
                   !QuestRecordGetFlag(hRecord, QUESTINDEX_A5_LAST, QUESTFLAG_A5_LAST_HOME)
               ? 1
               : 0;
}

// The chain reaches the last quest when quest 35 is won.
uint8_t A5Q6Sequence(SQUESTINFO* pQuest)
{
    SA5Q6DATA* ptData = sData(pQuest);
    // Only state 0 starts the quest. A second call, or one after A5Q6PlayerStarted has restored
    // state 3, changes nothing.
    if (pQuest->bInGame != 0 && pQuest->bState == 0)
    {
        ptData->bStarted = 1;
        // The state must be set before sUpdateRecords runs, since that call records whatever state
        // it finds.
        pQuest->bState = 2;
        sBroadcast(pQuest, 1);
        sUpdateRecords(pQuest);
    }
    return 1;
}

void A5Q6NpcActivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (hPlayer == nullptr)
    {
        return;
    }
    // With no unit the class becomes -1, which stands for no character in the tests below.
    const int32_t nNpc = pqParam->hUnit != nullptr ? UnitGetClass(pqParam->hUnit) : -1;
    const auto fnRegister = [&](int32_t nRow)
    { QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, nRow); };
    if (nNpc >= MONSTER_PIT_KEEPER && nNpc <= MONSTER_PIT_STEWARD)
    {
        const bool bStarted = sData(pQuest)->bStarted != 0;
        if (A5Q5IsFightOver(ptGame) &&
            ((pQuest->bState == 1 && !bStarted) || (pQuest->bState == 2 && bStarted)))
        {
            fnRegister(3);
        }
        return;
    }
    // Players who have not completed the quest get just the row 0 texts, and those only in state
    // 3, after someone has left town.
    if (!sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED))
    {
        if (pQuest->bState == 3)
        {
            fnRegister(0);
        }
        return;
    }
    const SA5TOWNTALK* ptTalk = A5TalkOf(sgcTalks, nNpc);
    if (ptTalk == nullptr)
    {
        return;
    }
    // The two flags together decide what is heard: bTalked picks the first or the repeated row,
    // and bCredited lets a character go on speaking after the first talk.
    const bool bTalked = sFlag(ptGame, hPlayer, ptTalk->nFlag);
    const bool bCredited = sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED);
    if (nNpc == MONSTER_HOLD_STEWARD)
    {
        // Without the home flag, a first talk gives row 4. A later one gives row 5, and only to a
        // credited player; one who is completed but not credited hears the steward once.
        if (!sFlag(ptGame, hPlayer, QUESTFLAG_A5_LAST_HOME) && (!bTalked || bCredited))
        {
            fnRegister(bTalked ? 5 : 4);
        }
    }
    else if (nNpc == MONSTER_ICE_WANDERER)
    {
        // The healer uses row 2 whether or not he has been heard, and speaks only to credited
        // players.
        if (bCredited)
        {
            fnRegister(2);
        }
    }
    else if (!bTalked || bCredited)
    {
        fnRegister(bTalked ? 3 : 2);
    }
}

void A5Q6NpcMessage(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    if (pqParam->hPlayer == nullptr)
    {
        return;
    }
    // The word in nArg2 finds the talk and its flag is set: word 513 sets flag 6. A5Q6NpcActivate
    // then switches that character to the repeated row, and words not in the table change nothing.
    for (const SA5TOWNTALK& tTalk : sgcTalks)
    {
        if (tTalk.nWord == pqParam->nArg2)
        {
            QuestsSetFlag(pQuest->ptGame, pqParam->hPlayer, QUESTINDEX_A5_LAST, tTalk.nFlag);
            return;
        }
    }
}

// The healer's talk opens an object beside every player in level 132, once.
void A5Q6NpcDeactivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA5Q6DATA* ptData = sData(pQuest);
    // This runs when a talk ends, so the class test keeps other characters from triggering it, and
    // bObjectsMade limits it to one time per game.
    if (pqParam->hUnit == nullptr || UnitGetClass(pqParam->hUnit) != MONSTER_ICE_WANDERER ||
        ptData->bObjectsMade != 0)
    {
        return;
    }
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            if (QuestsUnitLevel(hPlayer) != LEVEL_SHROUDED_HALL)
                            {
                                return;
                            }
                            // The search starts 5 units along x from the player and may move
                            // tSpot. The room stays null when no place is found, and that player
                            // then gets no object.
                            SUNITPOINT tSpot = {UnitGetPosX(hPlayer) + 5, UnitGetPosY(hPlayer)};
                            HROOM hRoom = nullptr;
                            QUESTSFindFreeSpot(UnitGetRoom(hPlayer), &tSpot, 5, 0x400, &hRoom);
                            if (hRoom != nullptr)
                            {
                                SUnitAllocUnit(UNIT_OBJECT, OBJECT_HEALER_GATE, tSpot.nX, tSpot.nY, ptGame,
                                               hRoom, 1, OBJECTMODE_OPERATING, 0);
                            }
                        });
    // Set after the loop rather than inside it, so that the first player's object does not stop
    // the others from getting theirs.
    ptData->bObjectsMade = 1;
}

// nArg1 is treated as the level left and nArg2 as the level entered. Leaving town can move the
// quest from state 2 to 3, while reaching level 131 or beyond raises the shown status.
void A5Q6ChangedLevel(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (hPlayer == nullptr)
    {
        return;
    }
    // Players entering town later than the draw learn the zoo monster here, since
    // A5Q6ObjInitFunc79 tells only those present when it draws.
    if (pqParam->nArg2 == LEVEL_FROSTHOLD)
    {
        sSendZoo(sData(pQuest), hPlayer);
    }
    if (pqParam->nArg1 == LEVEL_FROSTHOLD)
    {
        QUESTSQuestRemovePlayer(pQuest, pqParam);
        if (pQuest->bState == 2)
        {
            // A player for whom the quest is not open must not advance it for the game; the
            // handler ends here for him.
            if (!QuestsIsOpenFor(ptGame, hPlayer, QUESTINDEX_A5_LAST))
            {
                return;
            }
            // The first eligible player to leave town moves the state on. It has to change before
            // sUpdateRecords, which then records flag 3.
            QUESTSSetState(pQuest, 3, __FILE__, __LINE__);
            if (pQuest->bStatus != 1)
            {
                sBroadcast(pQuest, 1);
            }
            sUpdateRecords(pQuest);
        }
    }
    if (pqParam->nArg2 >= LEVEL_LOST_PASS)
    {
        // The status only climbs here: a game already at 2 or more keeps its status.
        if (pQuest->bInGame != 0 && pQuest->bStatus < 2)
        {
            sBroadcast(pQuest, 2);
        }
        sUpdateRecords(pQuest);
    }
}

// Rebuilds the game's quest state from the flags in the starting player's record. Setting a state
// other than 0 also keeps A5Q6Sequence from starting the quest again.
void A5Q6PlayerStarted(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (hPlayer == nullptr)
    {
        return;
    }
    // For one who has finished, the game's state is left alone. The home flag silences the
    // steward, and progress is raised again in case the client's value lags behind the record.
    if (sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED) || sFlag(ptGame, hPlayer, QUESTFLAG_CLOSED))
    {
        QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A5_LAST, QUESTFLAG_A5_LAST_HOME);
        sRaiseProgress(ptGame, hPlayer);
        return;
    }
    if (sFlag(ptGame, hPlayer, QUESTFLAG_REWARD_DUE))
    {
        return;
    }
    if (sFlag(ptGame, hPlayer, QUESTFLAG_A5_LAST_REACHED_STATE3))
    {
        pQuest->bStatus = 1;
        pQuest->bState = 3;
    }
    else if (sFlag(ptGame, hPlayer, QUESTFLAG_A5_LAST_REACHED_STATE2))
    {
        // A record that stopped at state 2 resumes at state 3 too, with bStarted set as
        // A5Q6Sequence would have left it.
        sData(pQuest)->bStarted = 1;
        pQuest->bStatus = 1;
        pQuest->bState = 3;
    }
}

void A5Q6PlayerJoined(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    // The home flag keeps the steward from greeting a player who completed the quest before
    // joining.
    if (pqParam->hPlayer != nullptr && sFlag(pQuest->ptGame, pqParam->hPlayer, QUESTFLAG_COMPLETED))
    {
        QuestsSetFlag(pQuest->ptGame, pqParam->hPlayer, QUESTINDEX_A5_LAST, QUESTFLAG_A5_LAST_HOME);
    }
}

// One gold pile: low + a draw below (high - low), by difficulty.
int32_t sGoldAmount(SGAMEDATA* ptGame)
{
    // Difficulty 0 gives 1500 to 2999, difficulty 1 gives 7500 to 8999 and difficulty 2 gives
    // 13500 to 14999; the high end itself is never drawn.
    const int32_t nLow = 6000 * ptGame->bDifficulty + 1500;
    const int32_t nHigh = std::min(6000 * ptGame->bDifficulty + 3000, 65535);
    // Guards the modulo below against a zero or negative span. The cap could cause one only from
    // difficulty 11 on, where low is 67500 and high is cut to 65535.
    if (nHigh <= nLow)
    {
        return nLow;
    }
    return nLow +
           static_cast<int32_t>(SeedNextRandom(QUESTSGetSeed(ptGame)) % static_cast<uint32_t>(nHigh - nLow));
}

// Works in passes whose order matters: credit the players in the level, extend that to their
// parties, then tell everyone the outcome. Gold and the save request come last.
void sCreditKill(SQUESTINFO* pQuest, HUNIT hMonster, HUNIT hKiller)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA5Q6DATA* ptData = sData(pQuest);
    QUESTSSetStatus(pQuest, 4, nullptr, QuestsStatusStep<QUESTID_A5_LAST, QUESTINDEX_A5_LAST>, 1);
    // With no killer nobody is credited and no gold drops, yet the status and state still move on.
    if (hKiller != nullptr)
    {
        // Read before the passes below, because they may set the killer's own completed flag and
        // he would then look like one who had finished earlier.
        const bool bEligible = !sFlag(ptGame, hKiller, QUESTFLAG_COMPLETED);
        ptData->nCredited = 0;
        QuestsForEachPlayer(ptGame,
                            [&](HUNIT hPlayer)
                            {
                                if (QuestsIsOpenFor(ptGame, hPlayer, QUESTINDEX_A5_LAST) &&
                                    QuestsUnitLevel(hPlayer) == LEVEL_SHROUDED_HALL)
                                {
                                    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A5_LAST, QUESTFLAG_CREDITED);
                                    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A5_LAST, QUESTFLAG_COMPLETED);
                                    sRaiseProgress(ptGame, hPlayer);
                                    ++ptData->nCredited;
                                }
                            });
        // Party members may stand outside level 132. They get the same flags and progress but do
        // not raise nCredited, so they add no gold.
        QuestsForEachPlayer(
            ptGame,
            [&](HUNIT hPlayer)
            {
                if (!sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED))
                {
                    return;
                }
                QuestsForEachOpenPartyMember(
                    ptGame, hPlayer, QUESTINDEX_A5_LAST, sgcAct,
                    [&](HUNIT hMember)
                    {
                        QuestsSetFlag(ptGame, hMember, QUESTINDEX_A5_LAST, QUESTFLAG_COMPLETED);
                        QuestsSetFlag(ptGame, hMember, QUESTINDEX_A5_LAST, QUESTFLAG_CREDITED);
                        sRaiseProgress(ptGame, hMember);
                    });
            });
        // Needs both passes above finished: a party member reached too early would be marked as
        // having merely seen the quest completed.
        QuestsForEachPlayer(ptGame,
                            [&](HUNIT hPlayer)
                            {
                                if (!sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED))
                                {
                                    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A5_LAST,
                                                  QUESTFLAG_SAW_COMPLETED);
                                    QUESTSSendQuestDone(hPlayer, QUESTID_A5_LAST, 0);
                                }
                                if (sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED))
                                {
                                    QUESTSSendQuestNotice(hPlayer, QUESTID_A5_LAST, 2);
                                    SUnitQueueEventCode(hPlayer, sgcEventCredited, hPlayer);
                                }
                            });
        // One pile per credited player, each with its own draw, dropped at the monster. A killer
        // who had already completed the quest yields none, even if others were credited.
        if (bEligible)
        {
            for (int32_t i = 0; i < ptData->nCredited; ++i)
            {
                ITEMSDropGold(ptGame, hMonster, sGoldAmount(ptGame));
            }
        }
        // Saving may drop a client, the killer's too: the frame saves after
        // the raiser has returned.
        QUESTSRequestGameAction(ptGame, QUEST_REQUEST_SAVE_ALL);
    }
    // State 5 lies outside the states sUpdateRecords accepts, so later level changes write no more
    // progress marks.
    pQuest->bState = 5;
}

void A5Q6MonsterKilled(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hMonster = pqParam->hUnit;
    QUESTSBroadcastNotice(ptGame, sgcNoticeKilled);
    if (hMonster == nullptr)
    {
        return;
    }
    // Crediting depends on the quest being in the game and the monster still having a room; the
    // notice above and the missile below do not.
    if (pQuest->bInGame != 0 && UnitGetRoom(hMonster) != nullptr)
    {
        sCreditKill(pQuest, hMonster, pqParam->hPlayer);
    }
    // The missile's target is the monster's own position, so it goes off where the monster died.
    if (const HUNIT hMissile = SkillsCreateMissileAtTarget(ptGame, hMonster, 0, 1, MISSILE_LAST_LIGHT,
                                                           UnitGetPosX(hMonster), UnitGetPosY(hMonster)))
    {
        if (const HROOM hRoom = UnitGetRoom(hMissile))
        {
            DungeonSetRoomReleaseFlag(hRoom, 0);
        }
    }
}

// The player may act on the final objects: he has a client to be told
// through (a warp without one is refused by the warp code).
bool sCanTravel(HUNIT hPlayer)
{
    return hPlayer != nullptr && UnitGetType(hPlayer) == UNIT_PLAYER &&
           UnitGetClient(hPlayer, __FILE__, __LINE__) != nullptr;
}

} // namespace

void A5Q6AiRaiseStatus(SGAMEDATA* ptGame)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr)
    {
        return;
    }
    // Set before the status test, so the passage opens even when the status is already 3 or
    // higher.
    sData(pQuest)->bWayFree = 1;
    if (pQuest->bInGame != 0 && pQuest->bStatus < 3)
    {
        sBroadcast(pQuest, 3);
    }
}

BOOL A5Q6IsEntryBlocked(SQUESTINFO* pQuest, HUNIT, int32_t)
{
    // The entry is open only if all three tests hold. The data pointer and the filter come first
    // because sData reads the block as this quest's struct, which would be wrong for another
    // quest.
    return pQuest->pData != nullptr && pQuest->eFilter == QUESTINDEX_A5_LAST && sData(pQuest)->bWayFree == 1
               ? 0
               : 1;
}

void A5Q6SpawnMonsterNear(SGAMEDATA* ptGame, HROOM hRoom, HUNIT hUnit)
{
    if (ptGame == nullptr || hRoom == nullptr || hUnit == nullptr)
    {
        return;
    }
    // The search starts 5 units back on both axes from the unit and may move tSpot; without a free
    // spot nothing is spawned.
    SUNITPOINT tSpot = {UnitGetPosX(hUnit) - 5, UnitGetPosY(hUnit) - 5};
    HROOM hFound = nullptr;
    QUESTSFindFreeSpot(hRoom, &tSpot, 5, 0x400, &hFound);
    if (hFound != nullptr)
    {
        // This is the healer whose finished talk makes A5Q6NpcDeactivate open the objects.
        MonSpawnAt(ptGame, hFound, tSpot.nX, tSpot.nY, MONSTER_ICE_WANDERER, MONMODE_NEUTRAL, 4, 0x42);
    }
}

void A5Q6ObjInitFunc75(SOBJECTINITPARAM* ptParam)
{
    if (SQUESTINFO* pQuest = sQuest(ptParam->ptGame))
    {
        // The object takes the stored mode before it is changed, so the first comes up operating
        // and later ones already opened.
        UnitSetMode(ptParam->hObject, sData(pQuest)->nObjectAMode);
        sData(pQuest)->nObjectAMode = OBJECTMODE_OPENED;
    }
}

void A5Q6ObjInitFunc77(SOBJECTINITPARAM* ptParam)
{
    if (SQUESTINFO* pQuest = sQuest(ptParam->ptGame))
    {
        UnitSetMode(ptParam->hObject, sData(pQuest)->nObjectBMode);
        // Besides setting the mode of later objects, this value is what lets A5Q6ObjOperateFunc72
        // warp players home.
        sData(pQuest)->nObjectBMode = OBJECTMODE_OPENED;
    }
}

void A5Q6ObjInitFunc79(SOBJECTINITPARAM* ptParam)
{
    SGAMEDATA* ptGame = ptParam->ptGame;
    SQUESTINFO* pQuest = sQuest(ptGame);
    // One draw serves the whole game, so further objects of this kind keep the monster already
    // chosen.
    if (pQuest == nullptr || sData(pQuest)->bZooDrawn != 0)
    {
        return;
    }
    SA5Q6DATA* ptData = sData(pQuest);
    const int32_t nRows = sgtDataTables.nMonsterStats;
    ptData->nZooMonster = 0;
    for (int32_t nTry = 0; nTry < sgcZooTries; ++nTry)
    {
        // Draws a row from 1 to nRows - 1, leaving out row 0: with 700 rows the result is 1 to
        // 699. A table of one row or less skips the draw, as the modulo would divide by zero.
        const int32_t nRow = nRows <= 1 ? 1
                                        : 1 + static_cast<int32_t>(SeedNextRandom(QUESTSGetSeed(ptGame)) %
                                                                   static_cast<uint32_t>(nRows - 1));
        const SMONSTERSTATS* ptRow = DataTablesGetMonStats(nRow);
        if (ptRow != nullptr && DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_ZOO))
        {
            ptData->nZooMonster = nRow;
            break;
        }
    }
    // Set even if all tries missed; the monster then stays 0 and is not drawn again.
    ptData->bZooDrawn = 1;
    QuestsForEachPlayer(ptGame, [&](HUNIT hPlayer) { sSendZoo(ptData, hPlayer); });
}

// The passage between levels 131 and 132 (refusals answer 1 as well: 0
// would drop the player as a cheat).
int32_t A5Q6ObjOperateFunc70(SOBJECTPARAM* ptParam)
{
    SQUESTINFO* pQuest = sQuest(ptParam->ptGame);
    const HUNIT hPlayer = ptParam->hPlayer;
    if (pQuest == nullptr || !sCanTravel(hPlayer))
    {
        return 1;
    }
    // The player's own level picks the direction. Going in needs the way to be free, while the way
    // back to level 131 has no such condition.
    if (QuestsUnitLevel(hPlayer) == LEVEL_LOST_PASS)
    {
        if (sData(pQuest)->bWayFree == 1)
        {
            LevelWarpPlayer(ptParam->ptGame, hPlayer, LEVEL_SHROUDED_HALL, sgcGateTarget);
        }
    }
    else
    {
        LevelWarpPlayer(ptParam->ptGame, hPlayer, LEVEL_LOST_PASS, 0);
    }
    return 1;
}

// The final warp home for a credited player, with the end's UI code.
int32_t A5Q6ObjOperateFunc72(SOBJECTPARAM* ptParam)
{
    SGAMEDATA* ptGame = ptParam->ptGame;
    SQUESTINFO* pQuest = sQuest(ptGame);
    const HUNIT hPlayer = ptParam->hPlayer;
    if (pQuest == nullptr || sData(pQuest)->nObjectBMode != OBJECTMODE_OPENED || !sCanTravel(hPlayer))
    {
        return 1;
    }
    // A completed flag is not enough: a player who finished the quest without credit for the kill
    // gets the refusal event and stays.
    if (!sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED))
    {
        SUnitQueueEventCode(hPlayer, sgcEventRefused, hPlayer);
        return 1;
    }
    LevelWarpPlayer(ptGame, hPlayer, LEVEL_FROSTHOLD, 0);
    // Saving may drop a client, the operating one too: the frame saves
    // after the command.
    QUESTSRequestGameAction(ptGame, QUEST_REQUEST_SAVE_ALL);
    // A busy player is still warped and saved, but gets neither the UI code nor the home flag.
    if (!PlayerIsBusy(hPlayer))
    {
        SUnitClearInteract(hPlayer);
        if (SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer))
        {
            ptInfo->bBusy = 1;
        }
        SCmdSendQuestUiCode(UnitGetClient(hPlayer, __FILE__, __LINE__), sgcUiCodeEnd);
        // Although the save was requested above, it runs after this command, so the flag set here
        // is included.
        QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A5_LAST, QUESTFLAG_A5_LAST_HOME);
    }
    return 1;
}

void A5Q6Init(SQUESTINFO* pQuest)
{
    // Every slot is cleared first, so events not assigned below have no handler.
    pQuest->pCallback.fill(nullptr);
    // A5Q6Sequence starts the quest only from state 0.
    pQuest->bState = 0;
    pQuest->pCallback[QUESTCALLBACK_NPCACTIVATE] = A5Q6NpcActivate;
    pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = A5Q6NpcDeactivate;
    pQuest->pCallback[QUESTCALLBACK_CHANGEDLEVEL] = A5Q6ChangedLevel;
    pQuest->pCallback[QUESTCALLBACK_MONSTERKILLED] = A5Q6MonsterKilled;
    pQuest->pCallback[QUESTCALLBACK_PLAYERLEAVINGGAME] = QUESTSLeaveRemovePlayerFromLists;
    pQuest->pCallback[QUESTCALLBACK_NPCMESSAGE] = A5Q6NpcMessage;
    pQuest->pCallback[QUESTCALLBACK_PLAYERSTARTEDGAME] = A5Q6PlayerStarted;
    pQuest->pCallback[QUESTCALLBACK_PLAYERJOINEDGAME] = A5Q6PlayerJoined;
    pQuest->pNpcTexts = sgcTexts;
    pQuest->bActive = 1;
    // A5Q6IsEntryBlocked compares this value to make sure it was handed this quest.
    pQuest->eFilter = QUESTINDEX_A5_LAST;
    pQuest->pStatusFilter = nullptr;
    pQuest->bDoneState = 4;
    pQuest->pActiveFilter = A5Q6ActiveFilter;
    pQuest->pSequence = A5Q6Sequence;
    pQuest->nNextQuest = QUESTID_NO_NEXT;
    SA5Q6DATA* ptData = QuestsAllocData<SA5Q6DATA>(pQuest);
    // Both modes start as operating, for the first object of each kind; the init functions switch
    // them to opened.
    ptData->nObjectAMode = OBJECTMODE_OPERATING;
    ptData->nObjectBMode = OBJECTMODE_OPERATING;
}
