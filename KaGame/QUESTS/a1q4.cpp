// Quest 4 of act 1: the scroll, the book, the five stones, the portal, the
// cage and its captive, who later stands in town and leaves through an exit;
// the ring at NPC 148. The quest also owns the cube portal to level 39 and
// its monster's drop, and the gold object of class 268.
#include <array>

#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/QUESTS/QuestsAct1.h"
#include "KaGame/QUESTS/QuestsScriptsInternal.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/UNIT/SUnitInactive.h"
#include "Platform/Palu/Palu.h"

namespace
{

constexpr int32_t sgcIndex = 4;
constexpr int32_t sgcTown = 1;
constexpr int32_t sgcPortalLevel = 38;
constexpr int32_t sgcCubeLevel = 39;
constexpr int32_t sgcNextTown = 40;
constexpr int32_t sgcHerbwife = 148;
constexpr int32_t sgcCaptive = 146;
constexpr int32_t sgcScout = 265;
constexpr int32_t sgcCageClass = 26;
constexpr int32_t sgcScrollObjectClass = 30;
constexpr int32_t sgcPortalObjectClass = 61;
constexpr int32_t sgcExitClass = 189;
constexpr int32_t sgcFirstStone = 17;
constexpr int32_t sgcLastStone = 21;
constexpr int32_t sgcStones = 5;
constexpr int32_t sgcTownPortalClass = 59;
constexpr int32_t sgcLevelPortalClass = 60;
constexpr int32_t sgcStoneMissile = 288;
constexpr uint32_t sgcScroll = KaCode("bks ");
constexpr uint32_t sgcBook = KaCode("bkd ");
constexpr uint32_t sgcRing = KaCode("rin ");
constexpr uint32_t sgcGold = KaCode("gld ");
constexpr uint32_t sgcCowDrop = KaCode("vps ");
constexpr uint16_t sgcEventRefused = 19;
constexpr uint16_t sgcEventNoPortal = 20;
constexpr uint16_t sgcEventStoneHint = 39;
constexpr uint16_t sgcEventScroll = 45;
constexpr uint16_t sgcEventFreed = 48;
constexpr uint32_t sgcQuestSpawnFlags = 0x3000000;
constexpr uint32_t sgcNoUnit = 0xFFFFFFFF;

struct SA1Q4POINT
{
    int32_t nX;
    int32_t nY;
};

struct SA1Q4DATA
{
    uint16_t awStoneOrder[sgcStones];
    uint16_t wStonesDone;
    uint32_t adwStoneIds[sgcStones];
    uint32_t nPortalObjectId;
    uint16_t wBooklessTouches;
    uint32_t nScrollObjectId;
    uint32_t nCageId;
    uint32_t nBookItemId;
    uint32_t nCageOpenerId;
    uint32_t nStone17Id;
    uint8_t bPortalTimer;
    uint8_t bStonePortalMade;
    uint8_t bNpcTimer;
    uint8_t bScrollObjectKnown;
    uint8_t bCageKnown;
    uint8_t bPortalObjectKnown;
    uint8_t bOrderMade;
    uint8_t bScrollMade;
    uint8_t bResetStones;
    uint8_t bStonesLocked;
    uint8_t bBookMade;
    uint8_t bStonesDone;
    uint8_t bNpcFreed;
    uint8_t bTownNpcSpawned;
    uint8_t bTownNpcWanted;
    uint8_t bTalkPending;
    int32_t nCageMode;
    int32_t nScrollObjectMode;
    uint8_t bNpcStuck;
    uint8_t bCagePortalMade;
    uint8_t bAllDone;
    uint8_t bRewardTalk;
    uint32_t nTownNpcId;
    uint32_t nTownSpotObjectId;
    uint8_t bTownSpotKnown;
    int32_t nBookCount;
    int32_t nExitTicks;
    SA1Q4POINT tTownSpot;
    int32_t nGoldLeft;
    uint8_t bGoldStarted;
    uint8_t bExitDone;
    uint8_t bTownNpcGone;
    uint8_t bNpc146Left;
    uint8_t bExitPointSet;
    uint8_t bExitObjectMade;
    uint32_t nExitObjectId;
    SA1Q4POINT tExitPoint;
    uint8_t bTownExitMade;
    uint32_t nTownExitId;
    SA1Q4POINT tTownExitPoint;
    SQUESTGUIDLIST tSawRescue;
    SQUESTGUIDLIST tTalkedToNpc;
};

constexpr std::array<SQUESTNPCTEXTROW, 10> sgcTexts = {{
    {{{148, 97, 1}}, 1},
    {{{148, 99, 2}, {150, 98, 2}, {154, 100, 2}, {147, 102, 2}, {155, 101, 2}}, 5},
    {{{150, 105, 2}, {155, 107, 2}, {154, 103, 2}, {148, 104, 2}, {147, 106, 2}}, 5},
    {{{150, 108, 2}, {155, 111, 2}, {154, 109, 2}, {148, 112, 0}, {147, 110, 2}}, 5},
    {{{150, 113, 2}, {155, 116, 2}, {154, 114, 2}, {148, 117, 2}, {147, 115, 2}}, 5},
    {{{150, 119, 2}, {155, 122, 2}, {154, 121, 2}, {265, 123, 1}, {148, 118, 1}, {147, 120, 2}}, 6},
    {{{265, 125, 1}}, 1},
    {{{265, 123, 2}, {148, 118, 2}, {147, 120, 2}}, 3},
    {{{265, 125, 2}}, 1},
    {{{146, 124, 1}}, 1},
}};

// Quest 4 with its data block; null when it is not in the game (or a
// record of another making stands in its place).
SQUESTINFO* sQuest(SGAMEDATA* ptGame)
{
    SQUESTINFO* pQuest = QUESTSGetQuestInfo(ptGame, 4);
    return pQuest != nullptr && pQuest->pData != nullptr && pQuest->pNpcTexts.data() == sgcTexts.data()
               ? pQuest
               : nullptr;
}

SA1Q4DATA* sData(SQUESTINFO* pQuest)
{
    return A1Data<SA1Q4DATA>(pQuest);
}

bool sFlag(SGAMEDATA* ptGame, HUNIT hPlayer, int nFlag)
{
    return A1Flag(ptGame, hPlayer, sgcIndex, nFlag);
}

bool sCarries(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwCode)
{
    return hPlayer != nullptr && ITEMSFindPlayerItemByCode(ptGame, hPlayer, dwCode) != nullptr;
}

int32_t A1Q4UpdatePlayerStatus(SGAMEDATA* ptGame, HUNIT hPlayer, void*)
{
    if ((!sFlag(ptGame, hPlayer, QUESTFLAG_DONE) && !sFlag(ptGame, hPlayer, QUESTFLAG_CLOSED)) ||
        sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED) || sFlag(ptGame, hPlayer, QUESTFLAG_SAW_DONE))
    {
        QUESTSSendQuestStatus(ptGame, hPlayer, 4);
    }
    return 0;
}

void sUpdateAll(SQUESTINFO* pQuest, uint8_t bStatus, HUNIT hUnit = nullptr)
{
    pQuest->bNotice = 0;
    QUESTSSetStatus(pQuest, bStatus, hUnit, A1Q4UpdatePlayerStatus, 1);
}

void A1Q4SetProgressFlags(SQUESTINFO* pQuest)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    A1ForEachPlayer(ptGame,
                    [&](HUNIT hPlayer)
                    {
                        if (!A1IsOpenFor(ptGame, hPlayer, sgcIndex))
                        {
                            return;
                        }
                        if (pQuest->bState == 2)
                        {
                            A1SetFlag(ptGame, hPlayer, sgcIndex, 2);
                        }
                        else if (pQuest->bState >= 3 && pQuest->bState <= 5)
                        {
                            A1SetFlag(ptGame, hPlayer, sgcIndex, 3);
                        }
                    });
}

// Credits the player: flags 13 and 1 and his record.
void sCredit(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    A1SetFlag(ptGame, hPlayer, sgcIndex, QUESTFLAG_CREDITED);
    A1SetFlag(ptGame, hPlayer, sgcIndex, QUESTFLAG_REWARD_DUE);
    QUESTSSendPlayerRecord(ptGame, hPlayer);
}

// Credits the player and the members of his party who stand in act 1.
void sCreditWithParty(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    sCredit(ptGame, hPlayer);
    A1ForEachPartyMember(ptGame, hPlayer,
                         [&](HUNIT hMember)
                         {
                             if (A1IsOpenFor(ptGame, hMember, sgcIndex) && A1UnitAct(hMember) == 0)
                             {
                                 sCredit(ptGame, hMember);
                             }
                         });
}

void A1Q4MakeStoneOrder(SQUESTINFO* pQuest)
{
    SA1Q4DATA* ptData = sData(pQuest);
    std::fill(std::begin(ptData->awStoneOrder), std::end(ptData->awStoneOrder), 0);
    ptData->wStonesDone = 0;
    for (int32_t nClass = sgcFirstStone; nClass <= sgcLastStone; ++nClass)
    {
        for (;;)
        {
            const uint32_t dwStep = SeedNextRandom(QUESTSGetSeed(pQuest->ptGame)) % sgcStones;
            if (ptData->awStoneOrder[dwStep] == 0)
            {
                ptData->awStoneOrder[dwStep] = static_cast<uint16_t>(nClass);
                break;
            }
        }
    }
    ptData->bOrderMade = 1;
}

// The player's party members in act 1 get progress flag f, unless done.
void sPartyProgress(SGAMEDATA* ptGame, HUNIT hPlayer, int nFlag)
{
    A1ForEachPartyMember(ptGame, hPlayer,
                         [&](HUNIT hMember)
                         {
                             if (A1IsOpenFor(ptGame, hMember, sgcIndex) && A1UnitAct(hMember) == 0)
                             {
                                 A1SetFlag(ptGame, hMember, sgcIndex, nFlag);
                             }
                         });
}

// Ends every talk of the captives (each talker is told), or parks a captive
// nobody talks to.
int32_t sEndCaptiveTalks(SGAMEDATA* ptGame, HUNIT hNpc, void* pData)
{
    if (UnitGetClass(hNpc) != sgcCaptive || hNpc->uTypeData.ptMonsterData == nullptr)
    {
        return 0;
    }
    SA1Q4DATA* ptData = static_cast<SA1Q4DATA*>(pData);
    SMONSTERINTERACT** pptTalkers = hNpc->uTypeData.ptMonsterData->pptInteractList;
    if (pptTalkers != nullptr && MonsterAIInteractAny(pptTalkers))
    {
        A1ForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            if (MonsterAIInteractContains(pptTalkers, hPlayer))
                            {
                                MonsterAINpcInteractEnd(ptGame, hPlayer, hNpc, pptTalkers);
                                QUESTSSendQuestNotice(hPlayer, 4, 1);
                            }
                        });
    }
    else
    {
        UnitSetMode(hNpc, 0);
        ptData->bNpcStuck = 1;
    }
    return 0;
}

uint8_t sNpcTimer(SGAMEDATA* ptGame, SQUESTINFO* pQuest)
{
    SA1Q4DATA* ptData = sData(pQuest);
    SUnitIterateUnits(ptGame, SUNIT_LIST_MONSTERS, ptData, sEndCaptiveTalks);
    ptData->bNpcTimer = 0;
    return 1;
}

void A1Q4EndNpcPart(SQUESTINFO* pQuest, bool bTimer, bool bRemove)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA1Q4DATA* ptData = sData(pQuest);
    if (ptData->bCageKnown)
    {
        const HUNIT hCage = SUnitFindUnit(ptGame, UNIT_OBJECT, ptData->nCageId);
        if (hCage != nullptr && UnitGetClass(hCage) == sgcCageClass && UnitGetMode(hCage) != 3)
        {
            UnitSetMode(hCage, 3);
        }
    }
    ptData->nCageMode = 3;
    if (ptData->bScrollObjectKnown)
    {
        if (const HUNIT hScroll = SUnitFindUnit(ptGame, UNIT_OBJECT, ptData->nScrollObjectId))
        {
            UnitSetMode(hScroll, 1);
        }
    }
    if (!bTimer && !bRemove)
    {
        ptData->bNpcFreed = 1;
    }
    if (bRemove && !bTimer)
    {
        SUnitIterateUnits(ptGame, SUNIT_LIST_MONSTERS, ptData, sEndCaptiveTalks);
    }
    if (bTimer && !ptData->bNpcTimer)
    {
        ptData->bNpcTimer = 1;
        QUESTSAddTimer(pQuest, sNpcTimer, 1);
    }
    if (bRemove)
    {
        if (!ptData->bNpcStuck)
        {
            SUnitInactiveRemoveClass(ptGame, UNIT_MONSTER, sgcCaptive, 0);
        }
        ptData->bNpcFreed = 1;
        if (!ptData->bTownNpcSpawned)
        {
            ptData->bTownNpcWanted = 1;
        }
    }
}

// The captive's part ends: state 7, everyone sees status 5, the players
// without the quest saw the rescue.
void sEndCaptivePart(SQUESTINFO* pQuest, HUNIT hPlayer)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA1Q4DATA* ptData = sData(pQuest);
    A1Q4EndNpcPart(pQuest, false, true);
    QUESTSSetState(pQuest, 7, __FILE__, __LINE__);
    sUpdateAll(pQuest, 5, hPlayer);
    QUESTSGameRecordSetFlag(ptGame, sgcIndex, QUESTFLAG_CREDITED);
    A1ForEachPlayer(ptGame,
                    [&](HUNIT hOther)
                    {
                        if (A1IsOpenFor(ptGame, hOther, sgcIndex))
                        {
                            A1SetFlag(ptGame, hOther, sgcIndex, QUESTFLAG_SAW_DONE);
                            QUESTSListAddGuid(&ptData->tSawRescue, UnitGetId(hOther));
                        }
                    });
}

// NPC 265 near the town spot, with the fallbacks of a quest monster.
void A1Q4SpawnTownNpc(SQUESTINFO* pQuest, HROOM hRoom, int32_t nX, int32_t nY)
{
    SA1Q4DATA* ptData = sData(pQuest);
    const HUNIT hNpc = QUESTSSpawnMonsterNear(pQuest->ptGame, nX, nY, hRoom, 1, sgcScout);
    if (hNpc == nullptr)
    {
        return;
    }
    UnitChangeFlags(hNpc, sgcQuestSpawnFlags, 1);
    ptData->bTownNpcSpawned = 1;
    ptData->bTownNpcWanted = 0;
    ptData->nTownNpcId = UnitGetId(hNpc);
}

// ---------------------------------------------------------------------------
// Callbacks
// ---------------------------------------------------------------------------

void A1Q4NpcMessage(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA1Q4DATA* ptData = sData(pQuest);
    const HUNIT hPlayer = pqParam->hPlayer;
    if (hPlayer == nullptr)
    {
        return;
    }
    const uint32_t dwId = UnitGetId(hPlayer);
    if (pqParam->nArg1 == sgcHerbwife)
    {
        switch (pqParam->nArg2)
        {
        case 97:
            ptData->bTalkPending = 1;
            QUESTSSetState(pQuest, 2, __FILE__, __LINE__);
            QUESTSNpcTalk(ptGame, hPlayer, pqParam->hUnit);
            break;
        case 112:
        {
            if (!sCarries(ptGame, hPlayer, sgcScroll))
            {
                return;
            }
            QUESTSRemovePlayerItem(ptGame, hPlayer, sgcScroll);
            const HUNIT hBook = QUESTSCreateItemForPlayer(ptGame, hPlayer, sgcBook, 0, 2, 1);
            if (hBook == nullptr)
            {
                --ptData->nBookCount;
                return;
            }
            ptData->bRewardTalk = 1;
            ptData->bScrollMade = 1;
            ptData->bBookMade = 1;
            ptData->nBookItemId = UnitGetId(hBook);
            QUESTSSetState(pQuest, 5, __FILE__, __LINE__);
            pQuest->bNotice = 0;
            QUESTSSetStatus(pQuest, 3, nullptr, nullptr, 0);
            break;
        }
        case 118:
        {
            if (!sFlag(ptGame, hPlayer, QUESTFLAG_REWARD_DUE))
            {
                return;
            }
            // Flag 1 goes first: one ring per player.
            A1SetFlag(ptGame, hPlayer, sgcIndex, QUESTFLAG_DONE);
            A1ClearFlag(ptGame, hPlayer, sgcIndex, QUESTFLAG_REWARD_DUE);
            QUESTSListAddGuid(&pQuest->tPlayers, dwId);
            QUESTSSendPlayerRecord(ptGame, hPlayer);
            struct SRING
            {
                int32_t nLevel;
                int32_t nQuality;
            };
            static constexpr std::array<SRING, 3> sgcRings = {{{7, 4}, {30, 6}, {60, 6}}};
            const SRING& tRing = sgcRings[std::min<size_t>(ptGame->bDifficulty, sgcRings.size() - 1)];
            QUESTSCreateItemForPlayer(ptGame, hPlayer, sgcRing, tRing.nLevel, tRing.nQuality, 1);
            QUESTSSendQuestUpdate(hPlayer, 4);
            QUESTSNpcTalk(ptGame, hPlayer, pqParam->hUnit);
            if (sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED))
            {
                pQuest->bStatus = 13;
                QUESTSSetState(pQuest, 6, __FILE__, __LINE__);
                if (!QUESTSGameRecordGetFlag(ptGame, sgcIndex, QUESTFLAG_CREDITED))
                {
                    QUESTSGameRecordSetFlag(ptGame, sgcIndex, QUESTFLAG_CREDITED);
                    pQuest->pSequence(pQuest);
                }
            }
            if (ptData->bAllDone)
            {
                QUESTSGameRecordSetFlag(ptGame, sgcIndex, QUESTFLAG_CREDITED);
            }
            break;
        }
        default:
            break;
        }
        return;
    }
    if (pqParam->nArg1 == sgcScout)
    {
        if (pqParam->nArg2 == 123 || pqParam->nArg2 == 126)
        {
            QUESTSListAddGuid(&ptData->tTalkedToNpc, dwId);
        }
        else if (pqParam->nArg2 == 125)
        {
            QUESTSListAddGuid(&pQuest->tPlayers, dwId);
            QUESTSListRemoveGuid(&ptData->tSawRescue, dwId);
        }
        QUESTSNpcTalk(ptGame, hPlayer, pqParam->hUnit);
    }
}

void A1Q4NpcDeactivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SA1Q4DATA* ptData = sData(pQuest);
    if (pqParam->hUnit == nullptr)
    {
        return;
    }
    const int32_t nNpc = UnitGetClass(pqParam->hUnit);
    if (nNpc == sgcHerbwife && ptData->bTalkPending)
    {
        sUpdateAll(pQuest, 1, pqParam->hPlayer);
        ptData->bTalkPending = 0;
        A1Q4SetProgressFlags(pQuest);
    }
    else if (nNpc == sgcHerbwife && ptData->bRewardTalk)
    {
        sUpdateAll(pQuest, 3);
        A1Q4SetProgressFlags(pQuest);
        ptData->bRewardTalk = 0;
    }
    else if (nNpc == sgcCaptive)
    {
        ptData->bNpc146Left = 1;
    }
}

void A1Q4NpcActivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA1Q4DATA* ptData = sData(pQuest);
    const HUNIT hPlayer = pqParam->hPlayer;
    if (pqParam->hUnit == nullptr || hPlayer == nullptr)
    {
        return;
    }
    const int32_t nNpc = UnitGetClass(pqParam->hUnit);
    const uint32_t dwId = UnitGetId(hPlayer);
    const auto fnRow = [&](int32_t nRow) { QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, nRow); };
    if (nNpc == sgcCaptive)
    {
        fnRow(9);
    }
    if (ptData->bStonesDone && sCarries(ptGame, hPlayer, sgcBook))
    {
        QUESTSRemovePlayerItem(ptGame, hPlayer, sgcBook);
        --ptData->nBookCount;
    }
    const bool bTalked = QUESTSListHasGuid(&ptData->tTalkedToNpc, dwId);
    if (nNpc == sgcScout && !bTalked && sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED))
    {
        fnRow(5);
        return;
    }
    if (sFlag(ptGame, hPlayer, QUESTFLAG_REWARD_DUE))
    {
        fnRow(nNpc == sgcScout && bTalked ? 7 : 5);
        return;
    }
    if (QUESTSListHasGuid(&ptData->tSawRescue, dwId))
    {
        fnRow(6);
        return;
    }
    if (QUESTSListHasGuid(&pQuest->tPlayers, dwId))
    {
        if (nNpc == sgcScout && !bTalked)
        {
            fnRow(5);
        }
        else if (sFlag(ptGame, hPlayer, QUESTFLAG_SAW_DONE))
        {
            fnRow(8);
        }
        else if (sFlag(ptGame, hPlayer, QUESTFLAG_DONE))
        {
            fnRow(7);
        }
        return;
    }
    if (sFlag(ptGame, hPlayer, QUESTFLAG_SAW_DONE) || sFlag(ptGame, hPlayer, QUESTFLAG_DONE) ||
        sFlag(ptGame, hPlayer, QUESTFLAG_CLOSED) || pQuest->bState == 0)
    {
        return;
    }
    if (sCarries(ptGame, hPlayer, sgcScroll))
    {
        fnRow(3);
    }
    else if (pQuest->bState == 4)
    {
        fnRow(2);
    }
    else if (pQuest->bState <= 5)
    {
        fnRow(pQuest->bState - 1);
    }
}

uint8_t A1Q4ActiveFilter(SQUESTINFO* pQuest, int32_t nNpcClass, HUNIT hPlayer, SQUESTRECORD* hRecord, HUNIT)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA1Q4DATA* ptData = sData(pQuest);
    if (hPlayer == nullptr || hRecord == nullptr)
    {
        return 0;
    }
    const bool bDone = QuestRecordGetFlag(hRecord, sgcIndex, QUESTFLAG_DONE) != 0;
    const bool bDue = QuestRecordGetFlag(hRecord, sgcIndex, QUESTFLAG_REWARD_DUE) != 0;
    const bool bCredited = QuestRecordGetFlag(hRecord, sgcIndex, QUESTFLAG_CREDITED) != 0;
    const uint32_t dwId = UnitGetId(hPlayer);
    if (nNpcClass == sgcHerbwife)
    {
        return (pQuest->bState == 4 && !bDone && !bDue && sCarries(ptGame, hPlayer, sgcScroll)) ||
                       (pQuest->bState == 1 && !bDone && !bDue) ||
                       (pQuest->bState == 6 && bCredited && !bDone) || bDue
                   ? 1
                   : 0;
    }
    if (nNpcClass == sgcScout)
    {
        return QUESTSListHasGuid(&ptData->tSawRescue, dwId) ||
                       (!QUESTSListHasGuid(&ptData->tTalkedToNpc, dwId) && bCredited)
                   ? 1
                   : 0;
    }
    return 0;
}

void A1Q4ChangedLevel(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA1Q4DATA* ptData = sData(pQuest);
    const HUNIT hPlayer = pqParam->hPlayer;
    const int32_t nOld = pqParam->nArg1;
    const int32_t nNew = pqParam->nArg2;
    if (nNew == sgcPortalLevel && !ptData->bTownNpcSpawned && !ptData->bNpcFreed && pQuest->bState >= 6)
    {
        QUESTSSetState(pQuest, 5, __FILE__, __LINE__);
        pQuest->bNotice = 0;
        QUESTSSetStatus(pQuest, 4, hPlayer, nullptr, 0);
        A1Q4SetProgressFlags(pQuest);
    }
    if (nOld == sgcTown && hPlayer != nullptr)
    {
        QUESTSQuestRemovePlayer(pQuest, pqParam);
        QUESTSListRemoveGuid(&ptData->tSawRescue, UnitGetId(hPlayer));
        if (A1IsOpenFor(ptGame, hPlayer, sgcIndex) && pQuest->bState == 2)
        {
            QUESTSSetState(pQuest, 3, __FILE__, __LINE__);
        }
    }
    if (nNew == sgcTown && ptData->bTownSpotKnown && ptData->bTownNpcWanted && !ptData->bTownNpcSpawned)
    {
        const HUNIT hSpot = SUnitFindUnit(ptGame, UNIT_OBJECT, ptData->nTownSpotObjectId);
        if (hSpot != nullptr)
        {
            A1Q4SpawnTownNpc(pQuest, UnitGetRoom(hSpot), ptData->tTownSpot.nX, ptData->tTownSpot.nY);
        }
    }
    if (nNew == sgcNextTown && hPlayer != nullptr && A1IsOpenFor(ptGame, hPlayer, sgcIndex) &&
        !ptData->bNpcFreed && pQuest->bState <= 5)
    {
        sEndCaptivePart(pQuest, hPlayer);
        ptData->nScrollObjectMode = 1;
    }
}

void A1Q4PlayerLeaving(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    QUESTSQuestRemoveDonePlayer(pQuest, pqParam);
    if (pqParam->hPlayer == nullptr)
    {
        return;
    }
    SA1Q4DATA* ptData = sData(pQuest);
    QUESTSListRemoveGuid(&ptData->tSawRescue, UnitGetId(pqParam->hPlayer));
    QUESTSListRemoveGuid(&ptData->tTalkedToNpc, UnitGetId(pqParam->hPlayer));
}

void A1Q4ItemPickedUp(SQUESTINFO* pQuest, SQUESTPARAM*)
{
    if (pQuest->bInGame)
    {
        A1Q4SetProgressFlags(pQuest);
    }
}

void A1Q4PlayerDroppedWithItem(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA1Q4DATA* ptData = sData(pQuest);
    if (!pQuest->bInGame || pQuest->bState == 6 || pqParam->hUnit == nullptr)
    {
        return;
    }
    const uint32_t dwCode = ITEMSGetCode(pqParam->hUnit);
    if (dwCode != sgcBook && dwCode != sgcScroll)
    {
        return;
    }
    if (--ptData->nBookCount != 0 || pQuest->bState > 5 || ptData->bStonesDone || !ptData->bScrollObjectKnown)
    {
        return;
    }
    QUESTSSetState(pQuest, 3, __FILE__, __LINE__);
    const HUNIT hScroll = SUnitFindUnit(ptGame, UNIT_OBJECT, ptData->nScrollObjectId);
    if (hScroll != nullptr && UnitGetClass(hScroll) == sgcScrollObjectClass)
    {
        UnitSetMode(hScroll, 0);
    }
    sUpdateAll(pQuest, 1);
    ptData->nScrollObjectMode = 0;
    A1Q4SetProgressFlags(pQuest);
}

int32_t sCountBooks(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    return (sCarries(ptGame, hPlayer, sgcBook) ? 1 : 0) + (sCarries(ptGame, hPlayer, sgcScroll) ? 1 : 0);
}

void A1Q4PlayerJoined(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    sData(pQuest)->nBookCount += sCountBooks(pQuest->ptGame, pqParam->hPlayer);
}

void A1Q4PlayerStarted(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA1Q4DATA* ptData = sData(pQuest);
    const HUNIT hPlayer = pqParam->hPlayer;
    if (sFlag(ptGame, hPlayer, QUESTFLAG_DONE) || sFlag(ptGame, hPlayer, QUESTFLAG_CLOSED))
    {
        ptData->bTownNpcWanted = 1;
        if (sFlag(ptGame, hPlayer, QUESTFLAG_DONE))
        {
            QUESTSGameRecordSetFlag(ptGame, sgcIndex, QUESTFLAG_CREDITED);
        }
        else
        {
            ptData->bAllDone = 1;
        }
        ptData->nCageMode = 3;
        ptData->bResetStones = 1;
        ptData->bStonesLocked = 1;
    }
    else if (sFlag(ptGame, hPlayer, 4))
    {
        pQuest->bStatus = 4;
        pQuest->bState = 5;
        ptData->bResetStones = 1;
        ptData->bBookMade = 1;
        ptData->bStonesLocked = 1;
        ptData->nScrollObjectMode = 1;
    }
    else if (sFlag(ptGame, hPlayer, 3))
    {
        pQuest->bState = 3;
        pQuest->bStatus = 1;
    }
    else if (sFlag(ptGame, hPlayer, 2))
    {
        pQuest->bState = 2;
        pQuest->bStatus = 1;
    }
    ptData->nBookCount += sCountBooks(ptGame, hPlayer);
    if (sCarries(ptGame, hPlayer, sgcBook))
    {
        pQuest->bState = 5;
        pQuest->bStatus = 3;
        ptData->bBookMade = 1;
        ptData->nScrollObjectMode = 1;
    }
    else if (sCarries(ptGame, hPlayer, sgcScroll))
    {
        pQuest->bState = 4;
        pQuest->bStatus = 2;
        ptData->nScrollObjectMode = 1;
    }
}

void A1Q4MonsterKilled(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hKiller = pqParam->hPlayer;
    const int32_t nGate = ptGame->dwExpansion != 0 ? 40 : 26;
    if (hKiller != nullptr && !sFlag(ptGame, hKiller, 10) && A1Flag(ptGame, hKiller, nGate, QUESTFLAG_DONE))
    {
        A1SetFlag(ptGame, hKiller, sgcIndex, 10);
    }
    A1ForEachPlayer(ptGame,
                    [&](HUNIT hPlayer)
                    {
                        if (A1UnitLevel(hPlayer) == sgcCubeLevel)
                        {
                            A1SetFlag(ptGame, hPlayer, sgcIndex, 10);
                        }
                    });
    const HUNIT hMonster = pqParam->hUnit;
    if (hMonster == nullptr)
    {
        return;
    }
    for (int32_t i = 0; i < 8; ++i)
    {
        hMonster->dwDropCode = sgcCowDrop;
        int32_t nLevel = 0;
        ITEMSDropItemFromUnit(ptGame, hMonster, ITEMQUALITY_NORMAL, &nLevel, nullptr, -1, 0);
    }
    hMonster->dwDropCode = 0;
}

uint8_t A1Q4Sequence(SQUESTINFO* pQuest)
{
    if (pQuest->bState == 0 && pQuest->bInGame == 1)
    {
        QUESTSSetState(pQuest, 1, __FILE__, __LINE__);
        return 1;
    }
    if (pQuest->bState == 6 || pQuest->bInGame == 0)
    {
        return QUESTSSequenceFollow(pQuest);
    }
    return 1;
}

uint8_t A1Q4StonePortalTimer(SGAMEDATA* ptGame, SQUESTINFO* pQuest)
{
    SA1Q4DATA* ptData = sData(pQuest);
    if (const HUNIT hStone = SUnitFindUnit(ptGame, UNIT_OBJECT, ptData->nStone17Id))
    {
        SUNITPOINT tPoint{};
        UnitGetCoords(hStone, &tPoint);
        if (SkillsCreatePortal(ptGame, hStone, UnitGetRoom(hStone), tPoint.nX, tPoint.nY + 4, sgcPortalLevel,
                               nullptr, sgcLevelPortalClass, 1) == 0)
        {
            return 0;
        }
        ptData->bStonePortalMade = 1;
    }
    ptData->bPortalTimer = 0;
    return 1;
}

// The stone of class 21 for the missile: the one touched, else one in its
// room or a near room.
HUNIT sLastStone(HUNIT hStone)
{
    if (UnitGetClass(hStone) == sgcLastStone)
    {
        return hStone;
    }
    HROOM* phNear = nullptr;
    int32_t nNear = 0;
    if (const HROOM hRoom = UnitGetRoom(hStone))
    {
        DungeonGetNearRooms(hRoom, &phNear, &nNear);
    }
    for (int32_t i = 0; i < nNear; ++i)
    {
        for (HUNIT hUnit = phNear[i] != nullptr ? phNear[i]->ptUnitFirst : nullptr; hUnit != nullptr;
             hUnit = hUnit->ptRoomNext)
        {
            if (UnitGetType(hUnit) == UNIT_OBJECT && UnitGetClass(hUnit) == sgcLastStone)
            {
                return hUnit;
            }
        }
    }
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// The record, objects and hooks
// ---------------------------------------------------------------------------

void A1Q4Init(SQUESTINFO* pQuest)
{
    pQuest->pCallback.fill(nullptr);
    pQuest->pCallback[QUESTCALLBACK_NPCACTIVATE] = A1Q4NpcActivate;
    pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = A1Q4NpcDeactivate;
    pQuest->pCallback[QUESTCALLBACK_CHANGEDLEVEL] = A1Q4ChangedLevel;
    pQuest->pCallback[QUESTCALLBACK_ITEMPICKEDUP] = A1Q4ItemPickedUp;
    pQuest->pCallback[QUESTCALLBACK_MONSTERKILLED] = A1Q4MonsterKilled;
    pQuest->pCallback[QUESTCALLBACK_PLAYERDROPPEDWITHQUESTITEM] = A1Q4PlayerDroppedWithItem;
    pQuest->pCallback[QUESTCALLBACK_PLAYERLEAVINGGAME] = A1Q4PlayerLeaving;
    pQuest->pCallback[QUESTCALLBACK_NPCMESSAGE] = A1Q4NpcMessage;
    pQuest->pCallback[QUESTCALLBACK_PLAYERSTARTEDGAME] = A1Q4PlayerStarted;
    pQuest->pCallback[QUESTCALLBACK_PLAYERJOINEDGAME] = A1Q4PlayerJoined;
    pQuest->pNpcTexts = sgcTexts;
    pQuest->eFilter = sgcIndex;
    pQuest->bStatus = 0;
    pQuest->bActive = 1;
    pQuest->pStatusFilter = nullptr;
    pQuest->bDoneState = 6;
    pQuest->pActiveFilter = A1Q4ActiveFilter;
    pQuest->pSequence = A1Q4Sequence;
    pQuest->nNextQuest = 3;
    SA1Q4DATA* ptData = A1AllocData<SA1Q4DATA>(pQuest);
    QUESTSListClear(&ptData->tSawRescue);
    QUESTSListClear(&ptData->tTalkedToNpc);
}

int32_t A1Q4OperateScrollObject(SOBJECTPARAM* ptParam)
{
    SGAMEDATA* ptGame = ptParam->ptGame;
    SQUESTINFO* pQuest = sQuest(ptGame);
    const HUNIT hObject = ptParam->hObject;
    const HUNIT hPlayer = ptParam->hPlayer;
    // Without quest 4 the object keeps its default mode.
    if (pQuest == nullptr || hObject == nullptr || hPlayer == nullptr)
    {
        return 0;
    }
    SA1Q4DATA* ptData = sData(pQuest);
    if (!pQuest->bInGame)
    {
        UnitSetMode(hObject, 1);
        return 0;
    }
    if (pQuest->bState >= 6 || UnitGetMode(hObject) != 0)
    {
        return 0;
    }
    if (!A1IsOpenFor(ptGame, hPlayer, sgcIndex) || sCarries(ptGame, hPlayer, sgcBook) ||
        sCarries(ptGame, hPlayer, sgcScroll))
    {
        SUnitQueueEventCode(hPlayer, sgcEventRefused, nullptr);
        return 0;
    }
    SUnitQueueEventCode(hPlayer, sgcEventScroll, nullptr);
    hObject->dwDropCode = sgcScroll;
    QUESTSSetState(pQuest, 4, __FILE__, __LINE__);
    int32_t nLevel = 0;
    const HUNIT hItem = ITEMSDropItemFromUnit(ptGame, hObject, ITEMQUALITY_NORMAL, &nLevel, nullptr, -1, 0);
    hObject->dwDropCode = 0;
    if (hItem != nullptr)
    {
        pQuest->pCallback[QUESTCALLBACK_PLAYERDROPPEDWITHQUESTITEM] = A1Q4PlayerDroppedWithItem;
        sUpdateAll(pQuest, 2, hPlayer);
        ptData->bScrollMade = 1;
        ptData->nBookItemId = UnitGetId(hItem);
        ptData->nScrollObjectMode = 1;
        ++ptData->nBookCount;
        UnitSetMode(hObject, 1);
    }
    ptData->bScrollObjectKnown = 1;
    ptData->nScrollObjectId = UnitGetId(hObject);
    return 0;
}

int32_t A1Q4OperateStone(SOBJECTPARAM* ptParam)
{
    SGAMEDATA* ptGame = ptParam->ptGame;
    SQUESTINFO* pQuest = sQuest(ptGame);
    const HUNIT hStone = ptParam->hObject;
    const HUNIT hPlayer = ptParam->hPlayer;
    if (pQuest == nullptr || hStone == nullptr || hPlayer == nullptr)
    {
        return 0;
    }
    SA1Q4DATA* ptData = sData(pQuest);
    if (!ptData->bOrderMade)
    {
        A1Q4MakeStoneOrder(pQuest);
    }
    if (!A1IsOpenFor(ptGame, hPlayer, sgcIndex))
    {
        SUnitQueueEventCode(hPlayer, sgcEventRefused, nullptr);
        return 0;
    }
    if (!sCarries(ptGame, hPlayer, sgcBook))
    {
        if (ptData->wBooklessTouches % 64 == 0 && !sFlag(ptGame, hPlayer, 3) && !sFlag(ptGame, hPlayer, 4))
        {
            SUnitQueueEventCode(hPlayer, sgcEventStoneHint, nullptr);
        }
        ++ptData->wBooklessTouches;
        return 0;
    }
    if (!pQuest->bInGame || pQuest->bState >= 6)
    {
        return 0;
    }
    HUNIT hPortal = nullptr;
    if (ptData->bPortalObjectKnown)
    {
        hPortal = SUnitFindUnit(ptGame, UNIT_OBJECT, ptData->nPortalObjectId);
        if (hPortal != nullptr && UnitGetClass(hPortal) != sgcPortalObjectClass)
        {
            hPortal = nullptr;
        }
        if (hPortal == nullptr && !ptData->bBookMade)
        {
            return 0;
        }
    }
    if (ptData->bStonesDone)
    {
        return 0;
    }
    if (pQuest->bState != 5)
    {
        QUESTSSetState(pQuest, 5, __FILE__, __LINE__);
    }
    if (UnitGetClass(hStone) != ptData->awStoneOrder[ptData->wStonesDone])
    {
        return 0;
    }
    ptData->adwStoneIds[ptData->wStonesDone] = UnitGetId(hStone);
    ++ptData->wStonesDone;
    if (UnitGetMode(hStone) != 0)
    {
        return 0;
    }
    UnitSetMode(hStone, 1);
    if (ptData->wStonesDone < sgcStones)
    {
        if (hPortal != nullptr)
        {
            UnitSetMode(hPortal, ptData->wStonesDone + 1);
        }
        return 0;
    }
    if (hPortal != nullptr)
    {
        UnitSetMode(hPortal, 6);
    }
    ptData->bStonesDone = 1;
    QUESTSRemovePlayerItem(ptGame, hPlayer, sgcBook);
    --ptData->nBookCount;
    if (const HUNIT hLast = sLastStone(hStone))
    {
        SUNITPOINT tPoint{};
        UnitGetCoords(hLast, &tPoint);
        const HUNIT hMissile =
            SkillsCreateMissileAtTarget(ptGame, hLast, 0, 1, sgcStoneMissile, tPoint.nX, tPoint.nY);
        if (hMissile != nullptr && UnitGetRoom(hMissile) != nullptr)
        {
            DungeonSetRoomReleaseFlag(UnitGetRoom(hMissile), 0);
        }
    }
    if (pQuest->bStatus < 4)
    {
        sUpdateAll(pQuest, 4, hPlayer);
        sPartyProgress(ptGame, hPlayer, 4);
        A1SetFlag(ptGame, hPlayer, sgcIndex, 4);
    }
    QUESTSBroadcastNotice(ptGame, 1);
    return 0;
}

int32_t A1Q4OperateCage(SOBJECTPARAM* ptParam)
{
    SGAMEDATA* ptGame = ptParam->ptGame;
    SQUESTINFO* pQuest = sQuest(ptGame);
    const HUNIT hCage = ptParam->hObject;
    const HUNIT hPlayer = ptParam->hPlayer;
    if (pQuest == nullptr || hCage == nullptr || hPlayer == nullptr)
    {
        return 0;
    }
    SA1Q4DATA* ptData = sData(pQuest);
    if (!pQuest->bInGame || ptData->bNpcFreed || pQuest->bState > 5)
    {
        return 0;
    }
    if (!A1IsOpenFor(ptGame, hPlayer, sgcIndex))
    {
        SUnitQueueEventCode(hPlayer, sgcEventRefused, nullptr);
        return 0;
    }
    if (UnitGetMode(hCage) != 0)
    {
        return 0;
    }
    A1OperateObject(ptGame, hCage);
    ptData->nCageMode = 3;
    ptData->nCageOpenerId = UnitGetId(hPlayer);
    A1ScheduleEvent(ptGame, hCage, A1_OBJECT_EVENT_QUEST, 17);
    if (const HROOM hRoom = UnitGetRoom(hCage))
    {
        DungeonSetRoomReleaseFlag(hRoom, 0);
    }
    sCreditWithParty(ptGame, hPlayer);
    return 0;
}

void A1Q4InitStone(SOBJECTINITPARAM* ptParam)
{
    SQUESTINFO* pQuest = sQuest(ptParam->ptGame);
    const HUNIT hStone = ptParam->hObject;
    if (pQuest == nullptr)
    {
        if (UnitGetMode(hStone) != 2)
        {
            UnitSetMode(hStone, 2);
        }
        return;
    }
    SA1Q4DATA* ptData = sData(pQuest);
    if (!pQuest->bInGame || ptData->bResetStones)
    {
        ptData->bResetStones = 0;
        if (UnitGetClass(hStone) == sgcFirstStone && !ptData->bStonePortalMade)
        {
            ptData->nStone17Id = UnitGetId(hStone);
            if (!ptData->bPortalTimer)
            {
                ptData->bPortalTimer = 1;
                QUESTSAddTimer(pQuest, A1Q4StonePortalTimer, 1);
            }
        }
        UnitSetMode(hStone, 2);
    }
    else if (ptData->bStonesLocked || ptData->bNpcFreed)
    {
        UnitSetMode(hStone, 2);
    }
}

void A1Q4InitCage(SQUESTINFO* pQuest, SOBJECTINITPARAM* ptParam)
{
    if (pQuest != sQuest(pQuest->ptGame))
    {
        return;
    }
    SA1Q4DATA* ptData = sData(pQuest);
    UnitSetMode(ptParam->hObject, ptData->nCageMode);
    ptData->bCageKnown = 1;
    ptData->nCageId = UnitGetId(ptParam->hObject);
}

void A1Q4InitScrollObject(SOBJECTINITPARAM* ptParam)
{
    SQUESTINFO* pQuest = sQuest(ptParam->ptGame);
    if (pQuest == nullptr)
    {
        return;
    }
    SA1Q4DATA* ptData = sData(pQuest);
    ptData->bScrollObjectKnown = 1;
    ptData->nScrollObjectId = UnitGetId(ptParam->hObject);
    if (!pQuest->bInGame || ptData->bNpcFreed)
    {
        ptData->nScrollObjectMode = 1;
    }
    UnitSetMode(ptParam->hObject, ptData->nScrollObjectMode);
}

void A1Q4InitLinked(SOBJECTINITPARAM* ptParam)
{
    SQUESTINFO* pQuest = sQuest(ptParam->ptGame);
    if (pQuest == nullptr)
    {
        if (UnitGetMode(ptParam->hObject) != 2)
        {
            UnitSetMode(ptParam->hObject, 2);
        }
        return;
    }
    QUESTSAttachUnitToQuest(ptParam->ptGame, ptParam->hObject, 4);
}

void A1Q4InitTownSpot(SOBJECTINITPARAM* ptParam)
{
    SQUESTINFO* pQuest = sQuest(ptParam->ptGame);
    if (pQuest == nullptr)
    {
        return;
    }
    SA1Q4DATA* ptData = sData(pQuest);
    SUNITPOINT tPoint{};
    UnitGetCoords(ptParam->hObject, &tPoint);
    ptData->nTownSpotObjectId = UnitGetId(ptParam->hObject);
    ptData->bTownSpotKnown = 1;
    ptData->tTownSpot = {tPoint.nX, tPoint.nY};
    if (ptData->bTownNpcWanted && !ptData->bTownNpcSpawned)
    {
        A1Q4SpawnTownNpc(pQuest, UnitGetRoom(ptParam->hObject), tPoint.nX, tPoint.nY);
    }
}

void A1Q4InitExitObject(SOBJECTINITPARAM* ptParam)
{
    UnitSetMode(ptParam->hObject, 1);
    A1ScheduleEvent(ptParam->ptGame, ptParam->hObject, A1_OBJECT_EVENT_QUEST, 25);
}

void A1Q4AttachPortalObject(SGAMEDATA* ptGame, HUNIT hObject)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr || hObject == nullptr)
    {
        return;
    }
    SA1Q4DATA* ptData = sData(pQuest);
    ptData->nPortalObjectId = UnitGetId(hObject);
    ptData->bPortalObjectKnown = 1;
}

void A1Q4CageOpened(SGAMEDATA* ptGame, SQUESTINFO*, HUNIT hCage)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr)
    {
        PaluWriteLog("A1Q4CageOpened: quest 4 is not in the game\n");
        return;
    }
    SA1Q4DATA* ptData = sData(pQuest);
    if (!pQuest->bInGame || ptData->bNpcFreed || hCage == nullptr)
    {
        return;
    }
    ptData->nCageMode = 3;
    UnitSetMode(hCage, 3);
    SUNITPOINT tCage{};
    UnitGetCoords(hCage, &tCage);
    const HROOM hCageRoom = UnitGetRoom(hCage);
    HUNIT hCaptive = MonSpawnAt(ptGame, hCageRoom, tCage.nX + 3, tCage.nY + 3, sgcCaptive, 1, -1, 0);
    if (hCaptive == nullptr)
    {
        SUNITPOINT tSpot{tCage.nX + 3, tCage.nY + 3};
        HROOM hSpotRoom = nullptr;
        QUESTSFindFreeSpot(hCageRoom, &tSpot, 2, 0x100, &hSpotRoom);
        if (hSpotRoom != nullptr)
        {
            hCaptive = MonSpawnAt(ptGame, hSpotRoom, tSpot.nX, tSpot.nY, sgcCaptive, 1, -1, 0);
        }
    }
    if (hCaptive != nullptr)
    {
        UnitChangeFlags(hCaptive, sgcQuestSpawnFlags, 1);
        if (const HUNIT hOpener = SUnitFindUnit(ptGame, UNIT_PLAYER, ptData->nCageOpenerId))
        {
            SUnitQueueEventCode(hOpener, sgcEventFreed, nullptr);
        }
    }
    else
    {
        // A player standing in level 38: a local, not kept in the block.
        HUNIT hInLevel = nullptr;
        A1ForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            if (hInLevel == nullptr && A1UnitLevel(hPlayer) == sgcPortalLevel)
                            {
                                hInLevel = hPlayer;
                            }
                        });
        if (hInLevel != nullptr && !ptData->bCagePortalMade)
        {
            SkillsCreatePortal(ptGame, hInLevel, hCageRoom, tCage.nX + 6, tCage.nY + 6, sgcTown, nullptr,
                               sgcTownPortalClass, 0);
            ptData->bCagePortalMade = 1;
        }
        if (!ptData->bTownNpcSpawned)
        {
            ptData->bTownNpcWanted = 1;
        }
    }
    A1ForEachPlayer(ptGame,
                    [&](HUNIT hPlayer)
                    {
                        if (A1UnitLevel(hPlayer) == sgcPortalLevel && A1IsOpenFor(ptGame, hPlayer, sgcIndex))
                        {
                            sCreditWithParty(ptGame, hPlayer);
                        }
                    });
    A1ForEachPlayer(ptGame,
                    [&](HUNIT hPlayer)
                    {
                        if (A1IsOpenFor(ptGame, hPlayer, sgcIndex))
                        {
                            A1SetFlag(ptGame, hPlayer, sgcIndex, QUESTFLAG_SAW_DONE);
                            QUESTSSendQuestDone(hPlayer, 4, 0);
                        }
                    });
    sUpdateAll(pQuest, 6);
}

void A1Q4ExitObjectStep(SGAMEDATA* ptGame, SQUESTINFO* pQuest, HUNIT hObject)
{
    if (pQuest != sQuest(pQuest->ptGame))
    {
        return;
    }
    SA1Q4DATA* ptData = sData(pQuest);
    switch (UnitGetMode(hObject))
    {
    case 1:
        UnitSetMode(hObject, 2);
        break;
    case 2:
        if (A1UnitLevel(hObject) == sgcTown)
        {
            if (++ptData->nExitTicks > 5)
            {
                ptData->bTownNpcGone = 1;
            }
            if (ptData->bTownNpcGone)
            {
                UnitSetMode(hObject, 3);
            }
        }
        else if (ptData->bExitDone)
        {
            UnitSetMode(hObject, 3);
        }
        break;
    case 3:
        UnitSetMode(hObject, 4);
        break;
    default:
        break;
    }
    A1ScheduleEvent(ptGame, hObject, A1_OBJECT_EVENT_QUEST, 25);
}

void A1Q4DropGold(SGAMEDATA* ptGame, SQUESTINFO* pQuest, HUNIT hObject)
{
    if (pQuest != sQuest(pQuest->ptGame))
    {
        return;
    }
    SA1Q4DATA* ptData = sData(pQuest);
    if (!ptData->bGoldStarted)
    {
        ptData->bGoldStarted = 1;
        ptData->nGoldLeft = 10 + static_cast<int32_t>(SeedNextRandom(QUESTSGetSeed(ptGame)) % 10);
    }
    if (ptData->nGoldLeft <= 0)
    {
        return;
    }
    hObject->dwDropCode = sgcGold;
    int32_t nLevel = 0;
    if (ITEMSDropItemFromUnit(ptGame, hObject, ITEMQUALITY_NORMAL, &nLevel, nullptr, -1, 0) != nullptr)
    {
        --ptData->nGoldLeft;
    }
    if (ptData->nGoldLeft > 0)
    {
        A1ScheduleEvent(ptGame, hObject, A1_OBJECT_EVENT_QUEST, 10);
    }
}

BOOL A1Q4StartQuest(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr || hPlayer == nullptr)
    {
        return 0;
    }
    if (!A1IsOpenFor(ptGame, hPlayer, sgcIndex))
    {
        return 1;
    }
    if (sData(pQuest)->bNpcFreed || pQuest->bState > 5)
    {
        return 0;
    }
    sEndCaptivePart(pQuest, hPlayer);
    return 0;
}

void A1Q4UseBook(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr)
    {
        return;
    }
    SA1Q4DATA* ptData = sData(pQuest);
    if (!ptData->bOrderMade)
    {
        A1Q4MakeStoneOrder(pQuest);
    }
    std::array<uint16_t, sgcStones> wOrder{};
    for (int32_t i = 0; i < sgcStones; ++i)
    {
        const int32_t nOrder = ptData->awStoneOrder[i] - sgcFirstStone;
        PALU_ASSERT_TEXT(nOrder >= 0 && nOrder < 5, "Cmd.wOrder[idx]<5");
        wOrder[static_cast<size_t>(i)] = static_cast<uint16_t>(nOrder);
    }
    QUESTSSendStoneOrder(hPlayer, wOrder.data(), sgcStones);
}

BOOL A1Q4OpenCubePortal(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    if (hPlayer == nullptr)
    {
        return 0;
    }
    const bool bGate = A1Flag(ptGame, hPlayer, ptGame->dwExpansion != 0 ? 40 : 26, QUESTFLAG_DONE);
    if (!QUESTSGameRecordGetFlag(ptGame, sgcIndex, 11) && !sFlag(ptGame, hPlayer, 10) && bGate &&
        A1UnitLevel(hPlayer) == sgcTown)
    {
        SUNITPOINT tPoint{};
        UnitGetCoords(hPlayer, &tPoint);
        HROOM hRoom = nullptr;
        QUESTSFindFreeSpot(UnitGetRoom(hPlayer), &tPoint, 3, 0x400, &hRoom);
        if (hRoom != nullptr && SkillsCreatePortal(ptGame, hPlayer, hRoom, tPoint.nX, tPoint.nY, sgcCubeLevel,
                                                   nullptr, sgcLevelPortalClass, 0) != 0)
        {
            QUESTSGameRecordSetFlag(ptGame, sgcIndex, 11);
            return 1;
        }
    }
    SUnitQueueEventCode(hPlayer, sgcEventNoPortal, nullptr);
    return 0;
}

BOOL A1Q4GetNpcPoint(SGAMEDATA* ptGame, SUNITPOINT* ptPoint)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr || !pQuest->bInGame || ptPoint == nullptr)
    {
        return 0;
    }
    const SA1Q4DATA* ptData = sData(pQuest);
    if (!ptData->bTownExitMade || ptData->bTownNpcGone)
    {
        return 0;
    }
    ptPoint->nX = ptData->tTownExitPoint.nX;
    ptPoint->nY = ptData->tTownExitPoint.nY;
    return 1;
}

void A1Q4SetNpcDone(SGAMEDATA* ptGame)
{
    if (SQUESTINFO* pQuest = sQuest(ptGame))
    {
        sData(pQuest)->bTownNpcGone = 1;
    }
}

BOOL A1Q4BlocksNpcTalk(SGAMEDATA* ptGame)
{
    SQUESTINFO* pQuest = ptGame != nullptr ? sQuest(ptGame) : nullptr;
    return pQuest != nullptr ? sData(pQuest)->bNpc146Left : 0;
}

BOOL A1Q4NpcExitStart(SGAMEDATA* ptGame, HUNIT hNpc)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr || hNpc == nullptr)
    {
        return 0;
    }
    SA1Q4DATA* ptData = sData(pQuest);
    if (ptData->bExitPointSet)
    {
        return 0;
    }
    SUNITPOINT tPoint{};
    UnitGetCoords(hNpc, &tPoint);
    ptData->tExitPoint = {tPoint.nX, tPoint.nY};
    ptData->bExitPointSet = 1;
    return 1;
}

BOOL A1Q4NpcGetExitPoint(SGAMEDATA* ptGame, HUNIT hNpc, SUNITPOINT* ptPoint)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (ptPoint == nullptr || hNpc == nullptr)
    {
        return 0;
    }
    const SA1Q4DATA* ptData = pQuest != nullptr ? sData(pQuest) : nullptr;
    if (ptData != nullptr && ptData->bExitObjectMade)
    {
        ptPoint->nX = ptData->tExitPoint.nX;
        ptPoint->nY = ptData->tExitPoint.nY;
    }
    else
    {
        UnitGetCoords(hNpc, ptPoint);
    }
    return 1;
}

BOOL A1Q4NpcOpenExit(SGAMEDATA* ptGame, HUNIT hNpc)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr || hNpc == nullptr)
    {
        return 1;
    }
    SA1Q4DATA* ptData = sData(pQuest);
    if (ptData->bExitObjectMade)
    {
        return 1;
    }
    const HROOM hRoom = A1RoomHolding(UnitGetRoom(hNpc), ptData->tExitPoint.nX, ptData->tExitPoint.nY);
    if (hRoom == nullptr)
    {
        ptData->tExitPoint.nX += 3;
        ptData->tExitPoint.nY += 3;
        return 0;
    }
    const HUNIT hExit = SUnitAllocUnit(UNIT_OBJECT, sgcExitClass, ptData->tExitPoint.nX,
                                       ptData->tExitPoint.nY, ptGame, hRoom, SUNIT_ALLOC_PLACE, 0, 0);
    if (hExit == nullptr)
    {
        return 0;
    }
    ptData->bExitObjectMade = 1;
    ptData->nExitObjectId = UnitGetId(hExit);
    return 1;
}

void A1Q4NpcExitDone(SGAMEDATA* ptGame)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr)
    {
        return;
    }
    SA1Q4DATA* ptData = sData(pQuest);
    ptData->bExitDone = 1;
    ptData->bTownNpcWanted = 1;
    if (ptData->bTownSpotKnown)
    {
        if (const HUNIT hSpot = SUnitFindUnit(ptGame, UNIT_OBJECT, ptData->nTownSpotObjectId))
        {
            SUNITPOINT tPoint{};
            UnitGetCoords(hSpot, &tPoint);
            ptData->tTownSpot = {tPoint.nX, tPoint.nY};
            if (!ptData->bTownNpcSpawned)
            {
                A1Q4SpawnTownNpc(pQuest, UnitGetRoom(hSpot), tPoint.nX, tPoint.nY);
            }
        }
    }
    if (!ptData->bTownNpcSpawned || ptData->bTownExitMade)
    {
        return;
    }
    const HUNIT hScout = SUnitFindUnit(ptGame, UNIT_MONSTER, ptData->nTownNpcId);
    if (hScout == nullptr)
    {
        return;
    }
    SUNITPOINT tPoint{};
    UnitGetCoords(hScout, &tPoint);
    const HROOM hRoom = A1RoomHolding(UnitGetRoom(hScout), tPoint.nX, tPoint.nY);
    const HUNIT hExit = hRoom != nullptr ? SUnitAllocUnit(UNIT_OBJECT, sgcExitClass, tPoint.nX, tPoint.nY,
                                                          ptGame, hRoom, SUNIT_ALLOC_PLACE, 0, 0)
                                         : nullptr;
    if (hExit == nullptr)
    {
        return;
    }
    ptData->bTownExitMade = 1;
    ptData->nTownExitId = UnitGetId(hExit);
    // The point the scout walks to: where its exit stands.
    ptData->tTownExitPoint = {tPoint.nX, tPoint.nY};
}

// The object rows' functions.
void A1Q4ObjInitFunc06(SOBJECTINITPARAM* ptParam)
{
    A1Q4InitStone(ptParam);
}

void A1Q4ObjInitFunc09(SOBJECTINITPARAM* ptParam)
{
    A1Q4InitScrollObject(ptParam);
}

void A1Q4ObjInitFunc13(SOBJECTINITPARAM* ptParam)
{
    A1Q4InitLinked(ptParam);
}

void A1Q4ObjInitFunc54(SOBJECTINITPARAM* ptParam)
{
    A1Q4InitTownSpot(ptParam);
}

void A1Q4ObjInitFunc61(SOBJECTINITPARAM* ptParam)
{
    A1Q4InitExitObject(ptParam);
}

int32_t A1Q4ObjOperateFunc09(SOBJECTPARAM* ptParam)
{
    return A1Q4OperateStone(ptParam);
}

int32_t A1Q4ObjOperateFunc10(SOBJECTPARAM* ptParam)
{
    return A1Q4OperateCage(ptParam);
}

int32_t A1Q4ObjOperateFunc12(SOBJECTPARAM* ptParam)
{
    return A1Q4OperateScrollObject(ptParam);
}
