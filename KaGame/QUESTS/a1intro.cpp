// The small records of act 1 that only choose what town characters say: the
// act's introduction, quest 0 (the village elder's welcome) and quest 25
// (the wandering bard's hints about quest 1). Their state and status stay 0.
#include <array>

#include "KaCommon/UNITS/Seed.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/QUESTS/QuestsAct1.h"
#include "KaGame/QUESTS/QuestsScriptsInternal.h"

namespace
{

// ---------------------------------------------------------------------------
// The introduction
// ---------------------------------------------------------------------------

constexpr std::array<SQUESTNPCTEXTROW, 2> sgcIntroTexts = {{
    {{{148, 11, 0}, {147, 45, 0}, {154, 36, 0}, {150, 24, 0}}, 4},
    {{{148, 12, 0}, {147, 46, 0}, {154, 37, 0}, {150, 25, 0}}, 4},
}};

constexpr std::array<SQUESTINTRONPC, 4> sgcIntroNpcs = {{
    {147, 2, 45, 46},
    {148, 1, 11, 12},
    {150, 0, 24, 25},
    {154, 4, 36, 37},
}};

void A1IntroNpcActivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    A1IntroActivate(pQuest, pqParam, sgcIntroNpcs);
}

void A1IntroNpcMessage(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    A1IntroMessage(pQuest, pqParam, sgcIntroNpcs);
}

uint8_t A1IntroActiveFilter(SQUESTINFO* pQuest, int32_t nNpcClass, HUNIT hPlayer, SQUESTRECORD* hRecord,
                            HUNIT)
{
    return nNpcClass == 148 && hRecord != nullptr && !QuestRecordGetFlag(hRecord, 1, QUESTFLAG_DONE) &&
                   !PlayerIntroTest(pQuest->ptGame, hPlayer, 148)
               ? 1
               : 0;
}

// ---------------------------------------------------------------------------
// Quest 0
// ---------------------------------------------------------------------------

constexpr int32_t sgcElder = 155;
constexpr std::array<SQUESTNPCTEXTROW, 2> sgcQuest0Texts = {{
    {{{155, 0, 0}}, 1},
    {{{155, 1, 0}}, 1},
}};

void Quest0NpcActivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    const HUNIT hPlayer = pqParam->hPlayer;
    if (pqParam->hUnit == nullptr || UnitGetClass(pqParam->hUnit) != sgcElder || hPlayer == nullptr ||
        A1Flag(pQuest->ptGame, hPlayer, 0, QUESTFLAG_DONE))
    {
        return;
    }
    QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, sgcElder, UnitGetClass(hPlayer) == 3 ? 1 : 0);
}

void Quest0NpcMessage(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    if (static_cast<int16_t>(pqParam->nArg1) == sgcElder && (pqParam->nArg2 == 0 || pqParam->nArg2 == 1) &&
        pqParam->hPlayer != nullptr)
    {
        A1SetFlag(pQuest->ptGame, pqParam->hPlayer, 0, QUESTFLAG_DONE);
    }
}

uint8_t Quest0ActiveFilter(SQUESTINFO*, int32_t nNpcClass, HUNIT, SQUESTRECORD* hRecord, HUNIT)
{
    return nNpcClass == sgcElder && hRecord != nullptr && !QuestRecordGetFlag(hRecord, 0, QUESTFLAG_DONE) ? 1
                                                                                                          : 0;
}

// ---------------------------------------------------------------------------
// Quest 25
// ---------------------------------------------------------------------------

constexpr int32_t sgcBard = 266;
constexpr std::array<SQUESTNPCTEXTROW, 5> sgcQuest25Texts = {{
    {{{266, 59, 1}}, 1},
    {{{266, 60, 1}}, 1},
    {{{266, 61, 1}}, 1},
    {{{266, 62, 1}}, 1},
    {{{266, 63, 1}}, 1},
}};

// Quest 1 is in the game, nobody finished it here, and the player has
// neither taken, been given nor been credited with it.
bool sQuest25Open(SQUESTINFO* pQuest, HUNIT hPlayer, SQUESTRECORD* hRecord)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const SQUESTINFO* pQuest1 = QUESTSGetQuestInfo(ptGame, 1);
    return pQuest1 != nullptr && pQuest1->bInGame && hPlayer != nullptr && hRecord != nullptr &&
           !QUESTSGameRecordGetFlag(ptGame, 1, QUESTFLAG_CREDITED) &&
           !QuestRecordGetFlag(hRecord, 1, QUESTFLAG_DONE) &&
           !QuestRecordGetFlag(hRecord, 1, QUESTFLAG_CREDITED) &&
           !QuestRecordGetFlag(hRecord, 1, QUESTFLAG_REWARD_DUE);
}

void Quest25NpcActivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    const HUNIT hPlayer = pqParam->hPlayer;
    if (pqParam->hUnit == nullptr || UnitGetClass(pqParam->hUnit) != sgcBard || hPlayer == nullptr)
    {
        return;
    }
    const bool bOpen = sQuest25Open(pQuest, hPlayer, QUESTSGetPlayerRecord(pQuest->ptGame, hPlayer));
    QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, sgcBard, A1HintRow(hPlayer, bOpen));
}

uint8_t Quest25ActiveFilter(SQUESTINFO* pQuest, int32_t nNpcClass, HUNIT hPlayer, SQUESTRECORD* hRecord,
                            HUNIT)
{
    return nNpcClass == sgcBard && sQuest25Open(pQuest, hPlayer, hRecord) ? 1 : 0;
}

void sNothing(SQUESTINFO*, SQUESTPARAM*) {}

} // namespace

void A1IntroInit(SQUESTINFO* pQuest)
{
    A1InitSmallQuest(pQuest, 41);
    pQuest->pCallback[QUESTCALLBACK_NPCACTIVATE] = A1IntroNpcActivate;
    pQuest->pCallback[QUESTCALLBACK_NPCMESSAGE] = A1IntroNpcMessage;
    pQuest->pNpcTexts = sgcIntroTexts;
    pQuest->pStatusFilter = QUESTSIntroStatusFilter;
    pQuest->pActiveFilter = A1IntroActiveFilter;
}

void Quest0Init(SQUESTINFO* pQuest)
{
    A1InitSmallQuest(pQuest, 0);
    pQuest->pCallback[QUESTCALLBACK_NPCACTIVATE] = Quest0NpcActivate;
    pQuest->pCallback[QUESTCALLBACK_NPCMESSAGE] = Quest0NpcMessage;
    pQuest->pNpcTexts = sgcQuest0Texts;
    pQuest->pStatusFilter = QUESTSFalseFilter;
    pQuest->pActiveFilter = Quest0ActiveFilter;
}

void Quest25Init(SQUESTINFO* pQuest)
{
    A1InitSmallQuest(pQuest, 29);
    pQuest->pCallback[QUESTCALLBACK_NPCACTIVATE] = Quest25NpcActivate;
    pQuest->pCallback[QUESTCALLBACK_MONSTERKILLED] = sNothing;
    pQuest->pNpcTexts = sgcQuest25Texts;
    pQuest->pStatusFilter = QUESTSFalseFilter;
    pQuest->pActiveFilter = Quest25ActiveFilter;
}

namespace
{

const SQUESTINTRONPC* sIntroNpc(std::span<const SQUESTINTRONPC> tNpcs, int32_t nNpc)
{
    for (const SQUESTINTRONPC& tNpc : tNpcs)
    {
        if (tNpc.nNpc == nNpc)
        {
            return &tNpc;
        }
    }
    return nullptr;
}

} // namespace

void A1IntroActivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam, std::span<const SQUESTINTRONPC> tNpcs)
{
    const HUNIT hPlayer = pqParam->hPlayer;
    const SQUESTINTRONPC* ptNpc =
        pqParam->hUnit != nullptr ? sIntroNpc(tNpcs, UnitGetClass(pqParam->hUnit)) : nullptr;
    if (ptNpc == nullptr || hPlayer == nullptr || PlayerIntroTest(pQuest->ptGame, hPlayer, ptNpc->nNpc))
    {
        return;
    }
    const int32_t nRow = UnitGetClass(hPlayer) == ptNpc->nPlayerClass ? 1 : 0;
    QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, ptNpc->nNpc, nRow);
}

void A1IntroMessage(SQUESTINFO* pQuest, SQUESTPARAM* pqParam, std::span<const SQUESTINTRONPC> tNpcs)
{
    const SQUESTINTRONPC* ptNpc = sIntroNpc(tNpcs, pqParam->nArg1);
    if (ptNpc != nullptr && pqParam->hPlayer != nullptr &&
        (pqParam->nArg2 == ptNpc->nWordA || pqParam->nArg2 == ptNpc->nWordB))
    {
        PlayerIntroSet(pQuest->ptGame, pqParam->hPlayer, ptNpc->nNpc);
    }
}

int32_t A1HintRow(HUNIT hPlayer, bool bQuestHints)
{
    const uint32_t dwDraw = SeedNextRandom(&hPlayer->tSeed);
    return bQuestHints ? static_cast<int32_t>(dwDraw & 1) : 2 + static_cast<int32_t>(dwDraw % 3);
}
