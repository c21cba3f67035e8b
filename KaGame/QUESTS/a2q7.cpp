// Quest 26 of act 2: a town character (377) hints at quest 8 until the player
// has taken part in it, then says one of three general hints. Talk only: the
// quest keeps no state and shows no status.
#include <array>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaGame/QUESTS/QuestsHelpers.h"
#include "KaGame/QUESTS/QuestsScriptsInternal.h"

namespace
{

// Lets one town character give talk-only hints and notes in the player's quest record which kind
// was heard. The active filter answers whether the character counts as active for this player, the
// activate handler picks between hints on the book quest and general ones, and the message handler
// sets the flag that both of them read on the next visit. A book quest hint sets CREDITED and a
// general one sets COMPLETED, so these two flags carry the player's progress.
constexpr std::array<SQUESTNPCTEXTROW, 6> sgcTexts = {{
    {{{MONSTER_DESERT_WANDERER, 59, 1}}, 1},
    {{{MONSTER_DESERT_WANDERER, 60, 1}}, 1},
    {{{MONSTER_DESERT_WANDERER, 61, 1}}, 1},
    {{{MONSTER_DESERT_WANDERER, 62, 1}}, 1},
    {{{MONSTER_DESERT_WANDERER, 63, 1}}, 1},
    {{}, 0},
}};

bool sHintedFlag(SQUESTRECORD* hRecord, int nFlag)
{
    return QuestRecordGetFlag(hRecord, QUESTINDEX_A2_BOOK, nFlag) != 0;
}

uint8_t A2Q7ActiveFilter(SQUESTINFO*, int32_t nNpcClass, HUNIT, SQUESTRECORD* hRecord, HUNIT)
{
    if (nNpcClass != MONSTER_DESERT_WANDERER || hRecord == nullptr ||
        QuestRecordGetFlag(hRecord, QUESTINDEX_A2_HINTS, QUESTFLAG_COMPLETED))
    {
        return 0;
    }
    // Once a book quest hint was heard (CREDITED in this quest), the answer stays 0 until the same
    // player is also CREDITED in the book quest. Before that first hint the left side alone
    // decides.
    return !QuestRecordGetFlag(hRecord, QUESTINDEX_A2_HINTS, QUESTFLAG_CREDITED) ||
                   sHintedFlag(hRecord, QUESTFLAG_CREDITED)
               ? 1
               : 0;
}

// The quest-8 hints while the player has not met that quest yet.
bool sQuest8Hints(SQUESTINFO* pQuest, SQUESTRECORD* hRecord)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    // A null entry counts as in game: only an entry that exists with bInGame at 0 holds the hints
    // back.
    const SQUESTINFO* pHinted = QUESTSGetQuestInfo(ptGame, QUESTID_A2_BOOK);
    return hRecord != nullptr && !QuestRecordGetFlag(hRecord, QUESTINDEX_A2_HINTS, QUESTFLAG_COMPLETED) &&
           !sHintedFlag(hRecord, QUESTFLAG_COMPLETED) && !sHintedFlag(hRecord, QUESTFLAG_CREDITED) &&
           !sHintedFlag(hRecord, QUESTFLAG_REWARD_DUE) &&
           !QUESTSGameRecordGetFlag(ptGame, QUESTINDEX_A2_BOOK, QUESTFLAG_CREDITED) &&
           (pHinted == nullptr || pHinted->bInGame) &&
           !QuestRecordGetFlag(hRecord, QUESTINDEX_A2_HINTS, QUESTFLAG_CREDITED);
}

void A2Q7NpcActivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    const HUNIT hPlayer = pqParam->hPlayer;
    if (pqParam->hUnit == nullptr || UnitGetClass(pqParam->hUnit) != MONSTER_DESERT_WANDERER ||
        hPlayer == nullptr)
    {
        return;
    }
    const bool bHints = sQuest8Hints(pQuest, QUESTSGetPlayerRecord(pQuest->ptGame, hPlayer));
    QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, MONSTER_DESERT_WANDERER, QuestsHintRow(hPlayer, bHints));
}

void A2Q7NpcMessage(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    if (pqParam->nArg1 != MONSTER_DESERT_WANDERER || pqParam->hPlayer == nullptr)
    {
        return;
    }
    // Words 59 and 60 set CREDITED, which makes sQuest8Hints answer false from then on; 61, 62 or
    // 63 sets COMPLETED, after which the active filter answers 0.
    const bool bQuestHint = pqParam->nArg2 == 59 || pqParam->nArg2 == 60;
    QuestsSetFlag(pQuest->ptGame, pqParam->hPlayer, QUESTINDEX_A2_HINTS,
                  bQuestHint ? QUESTFLAG_CREDITED : QUESTFLAG_COMPLETED);
}

void sNothing(SQUESTINFO*, SQUESTPARAM*) {}

} // namespace

void A2Q7Init(SQUESTINFO* pQuest)
{
    pQuest->pCallback.fill(nullptr);
    pQuest->pCallback[QUESTCALLBACK_NPCACTIVATE] = A2Q7NpcActivate;
    pQuest->pCallback[QUESTCALLBACK_NPCMESSAGE] = A2Q7NpcMessage;
    pQuest->pCallback[QUESTCALLBACK_MONSTERKILLED] = sNothing;
    pQuest->bState = 0;
    pQuest->bStatus = 0;
    pQuest->bActive = 1;
    pQuest->pNpcTexts = sgcTexts;
    QuestsAllocData<uint8_t>(pQuest);
    pQuest->eFilter = QUESTINDEX_A2_HINTS;
    pQuest->pStatusFilter = QUESTSFalseFilter;
    pQuest->pActiveFilter = A2Q7ActiveFilter;
}
