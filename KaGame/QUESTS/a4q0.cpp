// The small records of acts 4 and 5 that only choose what town characters
// say: quest 21 (the act-4 town's first word), quest 29 (the smith's word
// about the act-4 work) and the act-5 introduction (each town character's
// first greeting, heard once per player and difficulty; the captain's also
// starts quest 31). None of them changes its own state or status.
#include <algorithm>
#include <array>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/QUESTS/QuestsHelpers.h"
#include "KaGame/QUESTS/QuestsAct4.h"
#include "KaGame/QUESTS/QuestsScriptsInternal.h"

namespace
{

// ---------------------------------------------------------------------------
// Quest 21
// ---------------------------------------------------------------------------

constexpr int32_t sgcQuest21Word = 664;

// The last number of a row counts its filled entries. Only row 0 is ever registered; row 1 is
// empty.
constexpr std::array<SQUESTNPCTEXTROW, 2> sgcQuest21Texts = {{
    {{{MONSTER_GATE_KEEPER, sgcQuest21Word, 1}}, 1},
    {{}, 0},
}};

// A missing record counts as not open, so both callers can pass one without a check of their own.
bool sQuest21Open(SQUESTRECORD* hRecord)
{
    return hRecord != nullptr && !QuestRecordGetFlag(hRecord, QUESTINDEX_A4_FIRST_WORD, QUESTFLAG_COMPLETED);
}

// Offers the text only while this player's completed flag is unset. Quest21NpcMessage sets that
// flag, which ends the offer.
void Quest21NpcActivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    if (pqParam->hUnit != nullptr && UnitGetClass(pqParam->hUnit) == MONSTER_GATE_KEEPER &&
        sQuest21Open(QUESTSGetPlayerRecord(pQuest->ptGame, pqParam->hPlayer)))
    {
        QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, MONSTER_GATE_KEEPER, 0);
    }
}

// Both the character and the word must match, so another message from the same character does not
// use up the first word.
void Quest21NpcMessage(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    if (pqParam->nArg1 == MONSTER_GATE_KEEPER && pqParam->nArg2 == sgcQuest21Word)
    {
        QuestsSetFlag(pQuest->ptGame, pqParam->hPlayer, QUESTINDEX_A4_FIRST_WORD, QUESTFLAG_COMPLETED);
    }
}

// Uses the same test as Quest21NpcActivate, so the filter answers 1 only for a player who would
// also be given the text.
uint8_t Quest21ActiveFilter(SQUESTINFO*, int32_t nNpcClass, HUNIT, SQUESTRECORD* hRecord, HUNIT)
{
    return nNpcClass == MONSTER_GATE_KEEPER && sQuest21Open(hRecord) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Quest 29
// ---------------------------------------------------------------------------

constexpr std::array<SQUESTNPCTEXTROW, 2> sgcQuest29Texts = {{
    {{{MONSTER_ASH_SMITH, 668, 1}}, 1},
    {{{MONSTER_ASH_SMITH, 669, 1}}, 1},
}};

// Neither rewarded for the work nor due its reward, nor took part in it.
bool sWorkUntouched(SQUESTRECORD* hRecord)
{
    // Reads the record unchecked, so callers must rule out null first. Any one of the three flags
    // is enough to make the work count as touched.
    return !QuestRecordGetFlag(hRecord, QUESTINDEX_A4_STONE, QUESTFLAG_COMPLETED) &&
           !QuestRecordGetFlag(hRecord, QUESTINDEX_A4_STONE, QUESTFLAG_REWARD_DUE) &&
           !QuestRecordGetFlag(hRecord, QUESTINDEX_A4_STONE, QUESTFLAG_CREDITED);
}

// Picks the row from the player's own record, but the second word also depends on the game: once
// A4Q2IsGameOver holds, a player who touched the work gets no text. Nothing is recorded here, so
// the same word can be offered again.
void Quest29NpcActivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SQUESTRECORD* hRecord = QUESTSGetPlayerRecord(pQuest->ptGame, pqParam->hPlayer);
    if (pqParam->hUnit == nullptr || UnitGetClass(pqParam->hUnit) != MONSTER_ASH_SMITH || hRecord == nullptr)
    {
        return;
    }
    if (sWorkUntouched(hRecord))
    {
        QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, MONSTER_ASH_SMITH, 0);
    }
    else if (!A4Q2IsGameOver(pQuest->ptGame))
    {
        QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, MONSTER_ASH_SMITH, 1);
    }
}

// Answers 1 for the smith while the work is untouched. After that it depends on the player's flags
// for QUESTINDEX_A4_LAST: either credited or completed turns the answer to 0.
uint8_t Quest29ActiveFilter(SQUESTINFO*, int32_t nNpcClass, HUNIT, SQUESTRECORD* hRecord, HUNIT)
{
    if (nNpcClass != MONSTER_ASH_SMITH || hRecord == nullptr)
    {
        return 0;
    }
    if (sWorkUntouched(hRecord))
    {
        return 1;
    }
    return !QuestRecordGetFlag(hRecord, QUESTINDEX_A4_LAST, QUESTFLAG_CREDITED) &&
                   !QuestRecordGetFlag(hRecord, QUESTINDEX_A4_LAST, QUESTFLAG_COMPLETED)
               ? 1
               : 0;
}

// ---------------------------------------------------------------------------
// The act-5 introduction
// ---------------------------------------------------------------------------

// A character class no player has: the greeting is the same for everyone.
constexpr int32_t sgcNoClass = 7;

// The row is chosen by the player's class through sgcA5IntroNpcs. Every row lists all five
// characters, because one row index is used for whichever of them is speaking; the chronicler and
// the steward have the same word in each row.
constexpr std::array<SQUESTNPCTEXTROW, 3> sgcA5IntroTexts = {{
    {{{MONSTER_CHRONICLER, 20014, 0},
      {MONSTER_MOUNTAIN_HEALER, 20037, 0},
      {MONSTER_PEDDLER, 20053, 0},
      {MONSTER_SHIELD_MARSHAL, 20065, 0},
      {MONSTER_HOLD_STEWARD, 20003, 0}},
     5},
    {{{MONSTER_CHRONICLER, 20014, 0},
      {MONSTER_MOUNTAIN_HEALER, 20039, 0},
      {MONSTER_PEDDLER, 20054, 0},
      {MONSTER_SHIELD_MARSHAL, 20067, 0},
      {MONSTER_HOLD_STEWARD, 20003, 0}},
     5},
    {{{MONSTER_CHRONICLER, 20014, 0},
      {MONSTER_MOUNTAIN_HEALER, 20038, 0},
      {MONSTER_PEDDLER, 20055, 0},
      {MONSTER_SHIELD_MARSHAL, 20066, 0},
      {MONSTER_HOLD_STEWARD, 20003, 0}},
     5},
}};

// Each greeting character, the character classes that get rows 1 and 2,
// and the words that mean the player heard it (0: none).
struct SA5INTRONPC
{
    int32_t nNpc;
    // A player class equal to this gets row 1, one equal to nClassRow2 gets row 2, and any other
    // class gets row 0.
    int32_t nClassRow1;
    int32_t nClassRow2;
    // Lists the words of all rows for this character, in no fixed relation to the row numbers.
    // Unused places are 0.
    std::array<int32_t, 3> nWords;
};
constexpr std::array<SA5INTRONPC, 5> sgcA5IntroNpcs = {{
    {512, sgcNoClass, sgcNoClass, {20014, 0, 0}},
    {513, 4, 1, {20037, 20038, 20039}},
    {514, 6, 2, {20053, 20054, 20055}},
    {515, 5, 3, {20065, 20066, 20067}},
    {520, sgcNoClass, sgcNoClass, {20003, 0, 0}},
}};

// Returns a pointer into the constant table, or null for a character without a greeting. Callers
// use that null to ignore everyone else.
const SA5INTRONPC* sA5IntroNpc(int32_t nNpc)
{
    for (const SA5INTRONPC& tNpc : sgcA5IntroNpcs)
    {
        if (tNpc.nNpc == nNpc)
        {
            return &tNpc;
        }
    }
    return nullptr;
}

// Offers a greeting only while PlayerIntroTest says this player has not heard this character.
// A5IntroNpcMessage sets the mark that ends the offer.
void A5IntroNpcActivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    const HUNIT hPlayer = pqParam->hPlayer;
    const SA5INTRONPC* ptNpc =
        pqParam->hUnit != nullptr ? sA5IntroNpc(UnitGetClass(pqParam->hUnit)) : nullptr;
    if (ptNpc == nullptr || hPlayer == nullptr || PlayerIntroTest(pQuest->ptGame, hPlayer, ptNpc->nNpc))
    {
        return;
    }
    const int32_t nClass = UnitGetClass(hPlayer);
    // For character 515, class 5 gives row 1, class 3 gives row 2 and class 0 gives row 0. Entries
    // with sgcNoClass in both fields end at row 0.
    const int32_t nRow = nClass == ptNpc->nClassRow1 ? 1 : (nClass == ptNpc->nClassRow2 ? 2 : 0);
    QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, ptNpc->nNpc, nRow);
}

// Marks the greeting as heard. Any of the character's words is accepted, whichever row the
// player's class would have picked.
void A5IntroNpcMessage(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    const SA5INTRONPC* ptNpc = sA5IntroNpc(pqParam->nArg1);
    // Word 0 has to be refused before the search, because it would match the padding in lists such
    // as {20014, 0, 0} and mark a greeting nobody heard.
    if (ptNpc == nullptr || pqParam->hPlayer == nullptr || pqParam->nArg2 == 0 ||
        std::find(ptNpc->nWords.begin(), ptNpc->nWords.end(), pqParam->nArg2) == ptNpc->nWords.end())
    {
        return;
    }
    PlayerIntroSet(pQuest->ptGame, pqParam->hPlayer, ptNpc->nNpc);
    if (ptNpc->nNpc != MONSTER_MOUNTAIN_HEALER)
    {
        return;
    }
    SQUESTINFO* pSiege = QUESTSGetQuestInfo(pQuest->ptGame, QUESTID_A5_HUNT);
    // The state moves only from 0 to 1, so a greeting heard later by another player cannot set
    // back a quest that is further along.
    if (pSiege != nullptr && pSiege->bState == 0 && pSiege->bInGame != 0)
    {
        pSiege->bState = 1;
    }
}

uint8_t A5IntroActiveFilter(SQUESTINFO* pQuest, int32_t nNpcClass, HUNIT hPlayer, SQUESTRECORD*, HUNIT)
{
    return nNpcClass == MONSTER_MOUNTAIN_HEALER && hPlayer != nullptr &&
                   !PlayerIntroTest(pQuest->ptGame, hPlayer, MONSTER_MOUNTAIN_HEALER)
               ? 1
               : 0;
}

} // namespace

void Quest21Init(SQUESTINFO* pQuest)
{
    QuestsInitSmallQuest(pQuest, QUESTINDEX_A4_FIRST_WORD);
    pQuest->pCallback[QUESTCALLBACK_NPCACTIVATE] = Quest21NpcActivate;
    pQuest->pCallback[QUESTCALLBACK_NPCMESSAGE] = Quest21NpcMessage;
    pQuest->pNpcTexts = sgcQuest21Texts;
    pQuest->pStatusFilter = QUESTSFalseFilter;
    pQuest->pActiveFilter = Quest21ActiveFilter;
}

// No message callback is installed, because the smith's words leave no mark on the player; the
// record's other flags decide what he says.
void Quest29Init(SQUESTINFO* pQuest)
{
    QuestsInitSmallQuest(pQuest, 33);
    pQuest->pCallback[QUESTCALLBACK_NPCACTIVATE] = Quest29NpcActivate;
    pQuest->pNpcTexts = sgcQuest29Texts;
    pQuest->pStatusFilter = QUESTSFalseFilter;
    pQuest->pActiveFilter = Quest29ActiveFilter;
}

// Connects the two halves of the greeting: activation offers the text, and the message callback
// records it per player and character.
void A5IntroInit(SQUESTINFO* pQuest)
{
    QuestsInitSmallQuest(pQuest, 41);
    pQuest->pCallback[QUESTCALLBACK_NPCACTIVATE] = A5IntroNpcActivate;
    pQuest->pCallback[QUESTCALLBACK_NPCMESSAGE] = A5IntroNpcMessage;
    pQuest->pNpcTexts = sgcA5IntroTexts;
    pQuest->pStatusFilter = QUESTSIntroStatusFilter;
    pQuest->pActiveFilter = A5IntroActiveFilter;
}
