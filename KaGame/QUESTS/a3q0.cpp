// The small records of act 3 that only choose what town characters say: the
// act's introduction (each town character's first greeting, heard once per
// player and difficulty) and quest 14 (the first talk with the old guide,
// 253, whom two kinds of spot objects place in the world: an early spot
// until the first talk of the game, a late spot after it).
#include <array>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/DrlgPreset.h"
#include "KaCommon/DRLG/DrlgPresetLevel.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/QUESTS/QuestsHelpers.h"
#include "KaGame/QUESTS/QuestsAct3.h"
#include "KaGame/QUESTS/QuestsScriptsInternal.h"

namespace
{

// ---------------------------------------------------------------------------
// The introduction
// ---------------------------------------------------------------------------

// Row 1 holds the greetings for a player of the character's favoured class.
constexpr std::array<SQUESTNPCTEXTROW, 2> sgcIntroTexts = {{
    {{{MONSTER_BOG_ELDER, 453, 0},
      {MONSTER_HARBOR_CAPTAIN, 458, 0},
      {MONSTER_OLD_SCHOLAR, 478, 0},
      {MONSTER_DOCK_MASTER, 490, 0},
      {MONSTER_FORTUNE_TELLER, 501, 0},
      {MONSTER_REED_SHAMAN, 514, 0}},
     6},
    {{{MONSTER_BOG_ELDER, 453, 0},
      {MONSTER_OLD_SCHOLAR, 479, 0},
      {MONSTER_DOCK_MASTER, 491, 0},
      {MONSTER_FORTUNE_TELLER, 502, 0},
      {MONSTER_REED_SHAMAN, 515, 0}},
     5},
}};

// A character class no player has: the greeting is the same for everyone.
constexpr int32_t sgcNoFavouredClass = 7;

// The last two numbers of an entry repeat the words of rows 0 and 1 of sgcIntroTexts, so a changed
// word must be changed in both tables. The dock master, for example, has 490 in row 0 and 491 in
// row 1. An entry without a favoured class names the same word twice.
constexpr std::array<SQUESTINTRONPC, 6> sgcIntroNpcs = {{
    {MONSTER_HARBOR_CAPTAIN, sgcNoFavouredClass, 458, 458},
    {MONSTER_DOCK_MASTER, 0, 490, 491},
    {MONSTER_FORTUNE_TELLER, 2, 501, 502},
    {MONSTER_REED_SHAMAN, 3, 514, 515},
    {MONSTER_OLD_SCHOLAR, 4, 478, 479},
    {MONSTER_BOG_ELDER, sgcNoFavouredClass, 453, 453},
}};

void A3IntroNpcActivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    QuestsIntroActivate(pQuest, pqParam, sgcIntroNpcs);
}

void A3IntroNpcMessage(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    QuestsIntroMessage(pQuest, pqParam, sgcIntroNpcs);
}

// Of the six characters with a greeting only the harbor captain is ever reported as active, and
// only until PlayerIntroTest finds his introduction noted for the player.
uint8_t A3IntroActiveFilter(SQUESTINFO* pQuest, int32_t nNpcClass, HUNIT hPlayer, SQUESTRECORD*, HUNIT)
{
    return nNpcClass == MONSTER_HARBOR_CAPTAIN && hPlayer != nullptr &&
                   !PlayerIntroTest(pQuest->ptGame, hPlayer, MONSTER_HARBOR_CAPTAIN)
               ? 1
               : 0;
}

// ---------------------------------------------------------------------------
// Quest 14
// ---------------------------------------------------------------------------

constexpr int32_t sgcWordA = 465;
constexpr int32_t sgcWordB = 466;
// The row numbers index sgcTexts: row 0 speaks sgcWordA and row 1 speaks sgcWordB. Reordering the
// table would swap the words between the classes.
constexpr int32_t sgcRowOtherClass = 0;
constexpr int32_t sgcRowClassOne = 1;
// The guide's unit flags at the late spot.
constexpr uint32_t sgcLateGuideFlags = 0x1000000 | 0x2000000;

// What the two spot objects share within one game. Both store the id of the guide they placed in
// dwGuideId, so the late spot can tell whether the early guide is still there. The two spawned
// flags are set only after a spawn worked.
struct SA3Q0DATA
{
    uint8_t bEarlySpawned;
    uint8_t bLateSpawned;
    uint8_t bLateSpotKnown;
    uint8_t bEarlyStillPresent;
    int32_t nLateX;
    int32_t nLateY;
    uint32_t dwGuideId;
    uint8_t bScriptGiven;
    // A path list for the guide's walk; nothing fills it yet, and an empty
    // holder hands nothing over.
    SPRESETPATH* ptScript;
};

constexpr std::array<SQUESTNPCTEXTROW, 2> sgcTexts = {{
    {{{MONSTER_HARBOR_SMITH, sgcWordA, 1}}, 1},
    {{{MONSTER_HARBOR_SMITH, sgcWordB, 1}}, 1},
}};

SA3Q0DATA* sData(SQUESTINFO* pQuest)
{
    return QuestsData<SA3Q0DATA>(pQuest);
}

// Quest 14 of this script's making (a record without the data block is not).
SQUESTINFO* sQuest(SGAMEDATA* ptGame)
{
    return QuestsGetScriptQuest(ptGame, QUESTID_A3_GUIDE);
}

// The guide is looked up by id each time and no unit handle is kept, so a guide that has left the
// game is simply not found.
bool sGuideExists(SGAMEDATA* ptGame, uint32_t dwId)
{
    return SUnitFindUnit(ptGame, UNIT_MONSTER, dwId) != nullptr;
}

bool sGameTalked(SGAMEDATA* ptGame)
{
    return QUESTSGameRecordGetFlag(ptGame, QUESTINDEX_A3_GUIDE, QUESTFLAG_CREDITED) != 0;
}

uint8_t A3Q0ActiveFilter(SQUESTINFO*, int32_t nNpcClass, HUNIT, SQUESTRECORD* hRecord, HUNIT)
{
    return nNpcClass == MONSTER_HARBOR_SMITH && hRecord != nullptr &&
                   !QuestRecordGetFlag(hRecord, QUESTINDEX_A3_GUIDE, QUESTFLAG_COMPLETED)
               ? 1
               : 0;
}

// Offers the talk until this player has completed it. The null tests come first because the class
// and flag lookups below use both units.
void A3Q0NpcActivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    const HUNIT hPlayer = pqParam->hPlayer;
    if (pqParam->hUnit == nullptr || hPlayer == nullptr ||
        UnitGetClass(pqParam->hUnit) != MONSTER_HARBOR_SMITH ||
        QuestsFlag(pQuest->ptGame, hPlayer, QUESTINDEX_A3_GUIDE, QUESTFLAG_COMPLETED))
    {
        return;
    }
    QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, MONSTER_HARBOR_SMITH,
                           UnitGetClass(hPlayer) == 1 ? sgcRowClassOne : sgcRowOtherClass);
}

void A3Q0NpcMessage(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    if (pqParam->nArg1 != MONSTER_HARBOR_SMITH ||
        (pqParam->nArg2 != sgcWordA && pqParam->nArg2 != sgcWordB) || pqParam->hPlayer == nullptr)
    {
        return;
    }
    // The two records do different work: the player's COMPLETED ends the talk for him alone, while
    // the game's CREDITED closes the early spot and opens the late one for everybody.
    QuestsSetFlag(pQuest->ptGame, pqParam->hPlayer, QUESTINDEX_A3_GUIDE, QUESTFLAG_COMPLETED);
    QUESTSGameRecordSetFlag(pQuest->ptGame, QUESTINDEX_A3_GUIDE, QUESTFLAG_CREDITED);
}

// Carries an earlier game's talk into this one: a player who arrives with COMPLETED sets the game
// flag, so spots initialised afterwards treat the first talk as done.
void A3Q0PlayerStarted(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    if (pqParam->hPlayer != nullptr &&
        QuestsFlag(pQuest->ptGame, pqParam->hPlayer, QUESTINDEX_A3_GUIDE, QUESTFLAG_COMPLETED))
    {
        QUESTSGameRecordSetFlag(pQuest->ptGame, QUESTINDEX_A3_GUIDE, QUESTFLAG_CREDITED);
    }
}

// The fields both inits share.
void sSmallInit(SQUESTINFO* pQuest, int32_t eFilter)
{
    // Clears every slot, so this must run before an init installs its own handlers. The same goes
    // for pData below: a block allocated earlier would be lost.
    pQuest->pCallback.fill(nullptr);
    pQuest->bActive = 1;
    pQuest->bState = 0;
    pQuest->bStatus = 0;
    pQuest->pData = nullptr;
    pQuest->eFilter = eFilter;
}

} // namespace

// Hands the path list to the character's script slot at most once, with *pbGiven as the guard. A
// null holder, an empty list or one without steps changes nothing. If the character has no slot,
// the flag stays 0 and a later call can try again.
void A3NpcTakeScript(SPRESETPATH** pptHolder, uint8_t* pbGiven, HUNIT hNpc)
{
    if (pptHolder == nullptr || *pptHolder == nullptr || (*pptHolder)->nSteps < 1 || *pbGiven != 0)
    {
        return;
    }
    if (SPRESETPATH** pptSlot = AIGetNpcScriptSlot(hNpc))
    {
        PresetTakeList(pptHolder, pptSlot);
        *pbGiven = 1;
    }
}

void A3Q0ObjInitFunc49(SOBJECTINITPARAM* ptParam)
{
    SGAMEDATA* ptGame = ptParam->ptGame;
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr || sGameTalked(ptGame))
    {
        return;
    }
    SA3Q0DATA* ptData = sData(pQuest);
    // The flag alone is not enough: if the early guide was placed but can no longer be found,
    // another run of this init places a new one.
    if (ptData->bEarlySpawned != 0 && sGuideExists(ptGame, ptData->dwGuideId))
    {
        return;
    }
    if (const HUNIT hGuide = MonSpawnAt(ptGame, ptParam->hRoom, ptParam->nX, ptParam->nY,
                                        MONSTER_HARBOR_SMITH, MONMODE_NEUTRAL, -1, 0))
    {
        ptData->bEarlySpawned = 1;
        ptData->dwGuideId = UnitGetId(hGuide);
    }
}

void A3Q0ObjInitFunc50(SOBJECTINITPARAM* ptParam)
{
    SGAMEDATA* ptGame = ptParam->ptGame;
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr)
    {
        return;
    }
    SA3Q0DATA* ptData = sData(pQuest);
    // Stored ahead of the tests that can return, so the position is known even when no guide is
    // placed now.
    ptData->bLateSpotKnown = 1;
    ptData->nLateX = ptParam->nX;
    ptData->nLateY = ptParam->nY;
    // Before the first talk the late spot stays empty. Unlike the early spot it never replaces its
    // guide, since bLateSpawned alone is enough to stop here.
    if (!sGameTalked(ptGame) || ptData->bLateSpawned != 0)
    {
        return;
    }
    // Keeps a second guide out of the world while the early one exists. bLateSpawned stays 0, so a
    // later init of the spot can still place him.
    if (ptData->bEarlySpawned != 0 && sGuideExists(ptGame, ptData->dwGuideId))
    {
        ptData->bEarlyStillPresent = 1;
        return;
    }
    const HUNIT hGuide = MonSpawnAt(ptGame, ptParam->hRoom, ptParam->nX, ptParam->nY, MONSTER_HARBOR_SMITH,
                                    MONMODE_NEUTRAL, -1, 0);
    // A failed spawn leaves bLateSpawned at 0, which keeps the next attempt open.
    if (hGuide == nullptr)
    {
        return;
    }
    ptData->bLateSpawned = 1;
    ptData->dwGuideId = UnitGetId(hGuide);
    // Or-ed in, so that flags the spawn has already set are kept.
    hGuide->dwFlags |= sgcLateGuideFlags;
    A3NpcTakeScript(&ptData->ptScript, &ptData->bScriptGiven, hGuide);
}

void A3IntroInit(SQUESTINFO* pQuest)
{
    sSmallInit(pQuest, 41);
    pQuest->pCallback[QUESTCALLBACK_NPCACTIVATE] = A3IntroNpcActivate;
    pQuest->pCallback[QUESTCALLBACK_NPCMESSAGE] = A3IntroNpcMessage;
    pQuest->pNpcTexts = sgcIntroTexts;
    pQuest->pStatusFilter = QUESTSIntroStatusFilter;
    pQuest->pActiveFilter = A3IntroActiveFilter;
}

void A3Q0Init(SQUESTINFO* pQuest)
{
    sSmallInit(pQuest, QUESTINDEX_A3_GUIDE);
    pQuest->pCallback[QUESTCALLBACK_NPCACTIVATE] = A3Q0NpcActivate;
    pQuest->pCallback[QUESTCALLBACK_NPCMESSAGE] = A3Q0NpcMessage;
    pQuest->pCallback[QUESTCALLBACK_PLAYERSTARTEDGAME] = A3Q0PlayerStarted;
    pQuest->pNpcTexts = sgcTexts;
    pQuest->pStatusFilter = QUESTSFalseFilter;
    pQuest->pActiveFilter = A3Q0ActiveFilter;
    // Has to follow sSmallInit, which sets pData to null; the spot functions write into this
    // block.
    QuestsAllocData<SA3Q0DATA>(pQuest);
}
