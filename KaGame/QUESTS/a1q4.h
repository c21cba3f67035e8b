#pragma once
// Quest 4 of act 1, shared by its two source files: the record and its
// callbacks (a1q4.cpp), and its objects, characters and hooks (a1q4obj.cpp):
// the constants, the data block and the steps both use.
#include <array>
#include <cstdint>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaGame/QUESTS/QuestsAct1.h"

constexpr int32_t sgcStones = 5;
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

// Quest 4 with its data block; null when it is not in the game (or a record
// of another making stands in its place).
SQUESTINFO* A1Q4GetQuest(SGAMEDATA* ptGame);
SA1Q4DATA* A1Q4GetData(SQUESTINFO* pQuest);
bool A1Q4Carries(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwCode);
// Sets the status and tells every player (hUnit: the one who caused it).
void A1Q4UpdateAll(SQUESTINFO* pQuest, uint8_t bStatus, HUNIT hUnit = nullptr);
void A1Q4SetProgressFlags(SQUESTINFO* pQuest);
// Credits the player and his party members who stand in act 1.
void A1Q4CreditWithParty(SGAMEDATA* ptGame, HUNIT hPlayer);
void A1Q4MakeStoneOrder(SQUESTINFO* pQuest);
// The player's party members in act 1 get the progress flag, unless done.
void A1Q4PartyProgress(SGAMEDATA* ptGame, HUNIT hPlayer, int nFlag);
void A1Q4EndNpcPart(SQUESTINFO* pQuest, bool bTimer, bool bRemove);
// The captive's part ends for good (travel, town entry).
void A1Q4EndCaptivePart(SQUESTINFO* pQuest, HUNIT hPlayer);
void A1Q4SpawnTownNpc(SQUESTINFO* pQuest, HROOM hRoom, int32_t nX, int32_t nY);
void A1Q4PlayerDroppedWithItem(SQUESTINFO* pQuest, SQUESTPARAM* pqParam);
