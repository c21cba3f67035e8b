// Quest 27 of act 2: a town character (378) gives one hint between the end of
// quest 10 and the start of quest 13. Talk only: the quest keeps no state and
// shows no status.
#include <array>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaGame/QUESTS/QuestsHelpers.h"
#include "KaGame/QUESTS/QuestsScriptsInternal.h"

namespace
{

constexpr int32_t sgcWord = 303;

constexpr std::array<SQUESTNPCTEXTROW, 2> sgcTexts = {{
    {{{MONSTER_PALACE_SCRIBE, sgcWord, 1}}, 1},
    {{}, 0},
}};

// Quest 13 runs in the game below state 2, and the player has neither its
// reward due nor taken it.
bool sHintOpen(SGAMEDATA* ptGame, SQUESTRECORD* hRecord)
{
    const SQUESTINFO* pLast = QUESTSGetQuestInfo(ptGame, QUESTID_A2_LAST);
    return hRecord != nullptr && pLast != nullptr && pLast->bInGame && pLast->bState < 2 &&
           !QuestRecordGetFlag(hRecord, QUESTINDEX_A2_LAST, QUESTFLAG_REWARD_DUE) &&
           !QuestRecordGetFlag(hRecord, QUESTINDEX_A2_LAST, QUESTFLAG_COMPLETED);
}

uint8_t A2Q8ActiveFilter(SQUESTINFO* pQuest, int32_t nNpcClass, HUNIT, SQUESTRECORD* hRecord, HUNIT)
{
    return nNpcClass == MONSTER_PALACE_SCRIBE && sHintOpen(pQuest->ptGame, hRecord) &&
                   QUESTSGameRecordGetFlag(pQuest->ptGame, QUESTINDEX_A2_CHEST, QUESTFLAG_CREDITED)
               ? 1
               : 0;
}

void A2Q8NpcActivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    if (pqParam->hUnit == nullptr || UnitGetClass(pqParam->hUnit) != MONSTER_PALACE_SCRIBE ||
        pqParam->hPlayer == nullptr)
    {
        return;
    }
    const SQUESTINFO* pChest = QUESTSGetQuestInfo(ptGame, QUESTID_A2_CHEST);
    if (sHintOpen(ptGame, QUESTSGetPlayerRecord(ptGame, pqParam->hPlayer)) &&
        (pChest == nullptr || !pChest->bInGame || pChest->bState >= 4))
    {
        QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, MONSTER_PALACE_SCRIBE, 0);
    }
}

void A2Q8NpcMessage(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    if (pqParam->nArg1 == MONSTER_PALACE_SCRIBE && pqParam->nArg2 == sgcWord && pqParam->hPlayer != nullptr)
    {
        QuestsSetFlag(pQuest->ptGame, pqParam->hPlayer, QUESTINDEX_A2_LATE_HINT, QUESTFLAG_COMPLETED);
    }
}

} // namespace

void A2Q8Init(SQUESTINFO* pQuest)
{
    pQuest->pCallback.fill(nullptr);
    pQuest->pCallback[QUESTCALLBACK_NPCMESSAGE] = A2Q8NpcMessage;
    pQuest->pCallback[QUESTCALLBACK_NPCACTIVATE] = A2Q8NpcActivate;
    pQuest->bState = 0;
    pQuest->bStatus = 0;
    pQuest->bActive = 1;
    pQuest->pNpcTexts = sgcTexts;
    QuestsAllocData<uint16_t>(pQuest);
    pQuest->eFilter = QUESTINDEX_A2_LATE_HINT;
    pQuest->pStatusFilter = QUESTSFalseFilter;
    pQuest->pActiveFilter = A2Q8ActiveFilter;
}
