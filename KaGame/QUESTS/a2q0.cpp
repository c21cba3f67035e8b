// The small records of act 2 that only choose what town characters say: the
// act's introduction (each town character's first greeting, heard once per
// player and difficulty) and quest 7 (the first talk with the caravan
// guide, and the oasis keeper's word to the players who saw the captive
// rescued in act 1). Neither changes its state or status.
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

// Row 1 holds the greetings for a player of the character's favoured class.
constexpr std::array<SQUESTNPCTEXTROW, 2> sgcIntroTexts = {{
    {{{MONSTER_DICE_MERCHANT, 203, 0},
      {MONSTER_SELLSWORD_CAPTAIN, 190, 0},
      {MONSTER_FIELD_PHYSICIAN, 221, 0},
      {MONSTER_CARAVAN_MASTER, 230, 0},
      {MONSTER_PALACE_GUARD, 241, 0},
      {MONSTER_CARAVAN_SMITH, 263, 0},
      {MONSTER_DESERT_WARDEN, 215, 0},
      {MONSTER_SPICE_TRADER, 274, 0},
      {MONSTER_APOTHECARY, 285, 0}},
     9},
    {{{MONSTER_DICE_MERCHANT, 204, 0},
      {MONSTER_SELLSWORD_CAPTAIN, 190, 0},
      {MONSTER_FIELD_PHYSICIAN, 221, 0},
      {MONSTER_CARAVAN_MASTER, 231, 0},
      {MONSTER_PALACE_GUARD, 242, 0},
      {MONSTER_CARAVAN_SMITH, 264, 0},
      {MONSTER_DESERT_WARDEN, 215, 0},
      {MONSTER_SPICE_TRADER, 274, 0},
      {MONSTER_APOTHECARY, 286, 0}},
     9},
}};

// A character class no player has: the greeting is the same for everyone.
constexpr int32_t sgcNoFavouredClass = 7;

constexpr std::array<SQUESTINTRONPC, 8> sgcIntroNpcs = {{
    {MONSTER_DESERT_WARDEN, sgcNoFavouredClass, 215, 215},
    {MONSTER_APOTHECARY, 1, 285, 286},
    {MONSTER_CARAVAN_SMITH, 3, 263, 264},
    {MONSTER_SELLSWORD_CAPTAIN, sgcNoFavouredClass, 190, 190},
    {MONSTER_DICE_MERCHANT, 2, 203, 204},
    {MONSTER_CARAVAN_MASTER, 4, 230, 231},
    {MONSTER_SPICE_TRADER, sgcNoFavouredClass, 274, 274},
    {MONSTER_PALACE_GUARD, 0, 241, 242},
}};

void A2IntroNpcActivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    QuestsIntroActivate(pQuest, pqParam, sgcIntroNpcs);
}

void A2IntroNpcMessage(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    QuestsIntroMessage(pQuest, pqParam, sgcIntroNpcs);
}

// ---------------------------------------------------------------------------
// Quest 7
// ---------------------------------------------------------------------------

constexpr int32_t sgcGuideWord = 253;
constexpr int32_t sgcKeeperWord = 125;
constexpr uint32_t sgcNoPlayer = 0xFFFFFFFF;

constexpr std::array<SQUESTNPCTEXTROW, 2> sgcQuest7Texts = {{
    {{{MONSTER_CARAVAN_GUIDE, sgcGuideWord, 0}}, 1},
    {{{MONSTER_OASIS_KEEPER, sgcKeeperWord, 0}}, 1},
}};

// The players who heard the oasis keeper's word in this game.
struct SA2Q0DATA
{
    SQUESTGUIDLIST tHeardKeeper;
};

uint32_t sPlayerId(HUNIT hPlayer)
{
    return hPlayer != nullptr ? UnitGetId(hPlayer) : sgcNoPlayer;
}

void A2Q0NpcActivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (pqParam->hUnit == nullptr || hPlayer == nullptr)
    {
        return;
    }
    const int32_t nNpc = UnitGetClass(pqParam->hUnit);
    if (nNpc == MONSTER_CARAVAN_GUIDE &&
        !QuestsFlag(ptGame, hPlayer, QUESTINDEX_A2_GUIDE, QUESTFLAG_COMPLETED))
    {
        QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, MONSTER_CARAVAN_GUIDE, 0);
    }
    else if (nNpc == MONSTER_OASIS_KEEPER &&
             QuestsFlag(ptGame, hPlayer, QUESTINDEX_A1_STONES, QUESTFLAG_SAW_COMPLETED) &&
             !QUESTSListHasGuid(&QuestsData<SA2Q0DATA>(pQuest)->tHeardKeeper, sPlayerId(hPlayer)))
    {
        QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, MONSTER_OASIS_KEEPER, 1);
        // The rescue quest stops telling him of the rescue he saw; a game
        // without that quest (or without its data) has no list to leave.
        if (SQUESTGUIDLIST* ptWitnesses = A1Q4GetRescueWitnesses(ptGame))
        {
            QUESTSListRemoveGuid(ptWitnesses, sPlayerId(hPlayer));
        }
    }
}

void A2Q0NpcMessage(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (pqParam->nArg1 == MONSTER_CARAVAN_GUIDE && pqParam->nArg2 == sgcGuideWord && hPlayer != nullptr)
    {
        QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A2_GUIDE, QUESTFLAG_COMPLETED);
        QUESTSGameRecordSetFlag(ptGame, QUESTINDEX_A2_GUIDE, QUESTFLAG_CREDITED);
    }
    else if (pqParam->nArg1 == MONSTER_OASIS_KEEPER && pqParam->nArg2 == sgcKeeperWord)
    {
        QUESTSListAddGuid(&QuestsData<SA2Q0DATA>(pQuest)->tHeardKeeper, sPlayerId(hPlayer));
    }
}

void A2Q0PlayerStarted(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    if (pqParam->hPlayer != nullptr &&
        QuestsFlag(pQuest->ptGame, pqParam->hPlayer, QUESTINDEX_A2_GUIDE, QUESTFLAG_COMPLETED))
    {
        QUESTSGameRecordSetFlag(pQuest->ptGame, QUESTINDEX_A2_GUIDE, QUESTFLAG_CREDITED);
    }
}

void A2Q0PlayerLeaving(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    QUESTSListRemoveGuid(&QuestsData<SA2Q0DATA>(pQuest)->tHeardKeeper, sPlayerId(pqParam->hPlayer));
}

uint8_t A2Q0ActiveFilter(SQUESTINFO*, int32_t nNpcClass, HUNIT, SQUESTRECORD* hRecord, HUNIT)
{
    return nNpcClass == MONSTER_CARAVAN_GUIDE && hRecord != nullptr &&
                   !QuestRecordGetFlag(hRecord, QUESTINDEX_A2_GUIDE, QUESTFLAG_COMPLETED)
               ? 1
               : 0;
}

} // namespace

void A2IntroInit(SQUESTINFO* pQuest)
{
    QuestsInitSmallQuest(pQuest, 41);
    pQuest->pCallback[QUESTCALLBACK_NPCACTIVATE] = A2IntroNpcActivate;
    pQuest->pCallback[QUESTCALLBACK_NPCMESSAGE] = A2IntroNpcMessage;
    pQuest->pNpcTexts = sgcIntroTexts;
    pQuest->pStatusFilter = QUESTSIntroStatusFilter;
    pQuest->pActiveFilter = QUESTSFalseFilter;
}

void A2Q0Init(SQUESTINFO* pQuest)
{
    QuestsInitSmallQuest(pQuest, QUESTINDEX_A2_GUIDE);
    pQuest->pCallback[QUESTCALLBACK_NPCACTIVATE] = A2Q0NpcActivate;
    pQuest->pCallback[QUESTCALLBACK_PLAYERLEAVINGGAME] = A2Q0PlayerLeaving;
    pQuest->pCallback[QUESTCALLBACK_NPCMESSAGE] = A2Q0NpcMessage;
    pQuest->pCallback[QUESTCALLBACK_PLAYERSTARTEDGAME] = A2Q0PlayerStarted;
    pQuest->pNpcTexts = sgcQuest7Texts;
    pQuest->pStatusFilter = QUESTSFalseFilter;
    pQuest->pActiveFilter = A2Q0ActiveFilter;
    QUESTSListClear(&QuestsAllocData<SA2Q0DATA>(pQuest)->tHeardKeeper);
}
