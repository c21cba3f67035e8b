// The small records of act 1 that only choose what town characters say: the
// act's introduction, quest 0 (the village elder's welcome) and quest 25
// (the wandering bard's hints about quest 1). Their state and status stay 0.
#include <array>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/QUESTS/QuestsAct1.h"
#include "KaGame/QUESTS/QuestsScriptsInternal.h"

namespace
{

// ---------------------------------------------------------------------------
// The introduction
// ---------------------------------------------------------------------------

constexpr std::array<SQUESTNPCTEXTROW, 2> sgcIntroTexts = {{
    {{{MONSTER_HERBWIFE, 11, 0},
      {MONSTER_TRINKET_SELLER, 45, 0},
      {MONSTER_TOWN_SMITH, 36, 0},
      {MONSTER_WATCH_CAPTAIN, 24, 0}},
     4},
    {{{MONSTER_HERBWIFE, 12, 0},
      {MONSTER_TRINKET_SELLER, 46, 0},
      {MONSTER_TOWN_SMITH, 37, 0},
      {MONSTER_WATCH_CAPTAIN, 25, 0}},
     4},
}};

// The last two numbers of an entry are that character's message numbers in row 0 and row 1 of
// sgcIntroTexts, 45 and 46 for the trinket seller. A renumbered message has to be changed in both
// tables.
constexpr std::array<SQUESTINTRONPC, 4> sgcIntroNpcs = {{
    {MONSTER_TRINKET_SELLER, 2, 45, 46},
    {MONSTER_HERBWIFE, 1, 11, 12},
    {MONSTER_WATCH_CAPTAIN, 0, 24, 25},
    {MONSTER_TOWN_SMITH, 4, 36, 37},
}};

// This handler and A1IntroNpcMessage hand the same table to the shared intro code, so the text
// offered and the reply to it are judged by the same entries.
void A1IntroNpcActivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    QuestsIntroActivate(pQuest, pqParam, sgcIntroNpcs);
}

void A1IntroNpcMessage(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    QuestsIntroMessage(pQuest, pqParam, sgcIntroNpcs);
}

// The herbwife gets a 1 while two things hold: the player's record lacks the completed flag of
// quest 1, and PlayerIntroTest is false for her. Finishing quest 1 therefore ends the result even
// if her introduction was never heard. The null test on the record comes before the flag read that
// uses it.
uint8_t A1IntroActiveFilter(SQUESTINFO* pQuest, int32_t nNpcClass, HUNIT hPlayer, SQUESTRECORD* hRecord,
                            HUNIT)
{
    return nNpcClass == MONSTER_HERBWIFE && hRecord != nullptr &&
                   !QuestRecordGetFlag(hRecord, QUESTINDEX_A1_CLEARING, QUESTFLAG_COMPLETED) &&
                   !PlayerIntroTest(pQuest->ptGame, hPlayer, MONSTER_HERBWIFE)
               ? 1
               : 0;
}

// ---------------------------------------------------------------------------
// Quest 0
// ---------------------------------------------------------------------------

constexpr std::array<SQUESTNPCTEXTROW, 2> sgcQuest0Texts = {{
    {{{MONSTER_VILLAGE_ELDER, 0, 0}}, 1},
    {{{MONSTER_VILLAGE_ELDER, 1, 0}}, 1},
}};

// A welcome is offered until the completed flag is set, which Quest0NpcMessage does. After that
// this handler returns without registering a text.
void Quest0NpcActivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    const HUNIT hPlayer = pqParam->hPlayer;
    if (pqParam->hUnit == nullptr || UnitGetClass(pqParam->hUnit) != MONSTER_VILLAGE_ELDER ||
        hPlayer == nullptr || QuestsFlag(pQuest->ptGame, hPlayer, QUESTINDEX_A1_WELCOME, QUESTFLAG_COMPLETED))
    {
        return;
    }
    // A player unit of class 3 gets row 1, which holds message 1; other classes get row 0 with
    // message 0. Quest0NpcMessage accepts both numbers for this reason.
    QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, MONSTER_VILLAGE_ELDER,
                           UnitGetClass(hPlayer) == 3 ? 1 : 0);
}

void Quest0NpcMessage(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    // The cast makes the comparison use the low 16 bits of nArg1. A third welcome row with a new
    // message number would need adding to this test, or hearing it would not complete the quest.
    if (static_cast<int16_t>(pqParam->nArg1) == MONSTER_VILLAGE_ELDER &&
        (pqParam->nArg2 == 0 || pqParam->nArg2 == 1) && pqParam->hPlayer != nullptr)
    {
        QuestsSetFlag(pQuest->ptGame, pqParam->hPlayer, QUESTINDEX_A1_WELCOME, QUESTFLAG_COMPLETED);
    }
}

// This reads the same completed flag that Quest0NpcMessage sets, so the result drops to 0 once the
// welcome was heard. A missing record also gives 0.
uint8_t Quest0ActiveFilter(SQUESTINFO*, int32_t nNpcClass, HUNIT, SQUESTRECORD* hRecord, HUNIT)
{
    return nNpcClass == MONSTER_VILLAGE_ELDER && hRecord != nullptr &&
                   !QuestRecordGetFlag(hRecord, QUESTINDEX_A1_WELCOME, QUESTFLAG_COMPLETED)
               ? 1
               : 0;
}

// ---------------------------------------------------------------------------
// Quest 25
// ---------------------------------------------------------------------------

constexpr std::array<SQUESTNPCTEXTROW, 5> sgcQuest25Texts = {{
    {{{MONSTER_WANDERING_BARD, 59, 1}}, 1},
    {{{MONSTER_WANDERING_BARD, 60, 1}}, 1},
    {{{MONSTER_WANDERING_BARD, 61, 1}}, 1},
    {{{MONSTER_WANDERING_BARD, 62, 1}}, 1},
    {{{MONSTER_WANDERING_BARD, 63, 1}}, 1},
}};

// Quest 1 is in the game, nobody finished it here, and the player has
// neither taken, been given nor been credited with it.
bool sQuest25Open(SQUESTINFO* pQuest, HUNIT hPlayer, SQUESTRECORD* hRecord)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const SQUESTINFO* pQuest1 = QUESTSGetQuestInfo(ptGame, QUESTID_A1_CLEARING);
    // The order matters: the quest pointer and the record are tested for null before they are
    // used. The credited flag is looked up twice, in the game's own record and in the player's,
    // because a clearing in this game closes the hints even for a player who earned no credit.
    return pQuest1 != nullptr && pQuest1->bInGame && hPlayer != nullptr && hRecord != nullptr &&
           !QUESTSGameRecordGetFlag(ptGame, QUESTINDEX_A1_CLEARING, QUESTFLAG_CREDITED) &&
           !QuestRecordGetFlag(hRecord, QUESTINDEX_A1_CLEARING, QUESTFLAG_COMPLETED) &&
           !QuestRecordGetFlag(hRecord, QUESTINDEX_A1_CLEARING, QUESTFLAG_CREDITED) &&
           !QuestRecordGetFlag(hRecord, QUESTINDEX_A1_CLEARING, QUESTFLAG_REWARD_DUE);
}

void Quest25NpcActivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    const HUNIT hPlayer = pqParam->hPlayer;
    if (pqParam->hUnit == nullptr || UnitGetClass(pqParam->hUnit) != MONSTER_WANDERING_BARD ||
        hPlayer == nullptr)
    {
        return;
    }
    // A closed quest 1 does not stop the bard from talking. The result is only an input to the row
    // choice, and sQuest25Open copes with a null record, so the lookup needs no test here.
    const bool bOpen = sQuest25Open(pQuest, hPlayer, QUESTSGetPlayerRecord(pQuest->ptGame, hPlayer));
    QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, MONSTER_WANDERING_BARD, QuestsHintRow(hPlayer, bOpen));
}

uint8_t Quest25ActiveFilter(SQUESTINFO* pQuest, int32_t nNpcClass, HUNIT hPlayer, SQUESTRECORD* hRecord,
                            HUNIT)
{
    // Using the same test as Quest25NpcActivate keeps this filter in step with the choice of
    // hints; a new condition belongs in sQuest25Open so that both follow it.
    return nNpcClass == MONSTER_WANDERING_BARD && sQuest25Open(pQuest, hPlayer, hRecord) ? 1 : 0;
}

// It fills the monster-killed slot of quest 25 with a callback that has no effect, so the slot is
// not null there.
void sNothing(SQUESTINFO*, SQUESTPARAM*) {}

} // namespace

void A1IntroInit(SQUESTINFO* pQuest)
{
    QuestsInitSmallQuest(pQuest, 41);
    // The assignments come after the shared setup, so the handlers and filters chosen here are the
    // ones that remain. The same order is kept in the other two Init functions.
    pQuest->pCallback[QUESTCALLBACK_NPCACTIVATE] = A1IntroNpcActivate;
    pQuest->pCallback[QUESTCALLBACK_NPCMESSAGE] = A1IntroNpcMessage;
    // The table has static storage, so it outlives any quest record that refers to it.
    pQuest->pNpcTexts = sgcIntroTexts;
    pQuest->pStatusFilter = QUESTSIntroStatusFilter;
    pQuest->pActiveFilter = A1IntroActiveFilter;
}

void Quest0Init(SQUESTINFO* pQuest)
{
    QuestsInitSmallQuest(pQuest, 0);
    pQuest->pCallback[QUESTCALLBACK_NPCACTIVATE] = Quest0NpcActivate;
    pQuest->pCallback[QUESTCALLBACK_NPCMESSAGE] = Quest0NpcMessage;
    pQuest->pNpcTexts = sgcQuest0Texts;
    pQuest->pStatusFilter = QUESTSFalseFilter;
    pQuest->pActiveFilter = Quest0ActiveFilter;
}

void Quest25Init(SQUESTINFO* pQuest)
{
    QuestsInitSmallQuest(pQuest, 29);
    pQuest->pCallback[QUESTCALLBACK_NPCACTIVATE] = Quest25NpcActivate;
    pQuest->pCallback[QUESTCALLBACK_MONSTERKILLED] = sNothing;
    pQuest->pNpcTexts = sgcQuest25Texts;
    pQuest->pStatusFilter = QUESTSFalseFilter;
    pQuest->pActiveFilter = Quest25ActiveFilter;
}
