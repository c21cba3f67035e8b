#pragma once
// Unit messages: what a client is told about one unit (its full description,
// its states with their stats, its overlay, overhead text and event code,
// its removal) and the per-unit queue of small messages posted during a
// frame that go out, in order, to every client updated about the unit.
#include <cstdint>

#include "KaHeaders/KaTypes.h"
#include "Platform/Win32/Win32.h"

// First flag word bit of an item on the floor that goes as action 0x02.
constexpr uint32_t UNITMSG_FLAG_OWNEDDROP = 0x1000;
// First flag word bit that keeps a unit's 0xAB messages from every client.
constexpr uint32_t UNITMSG_FLAG_NOSTATEBYTE = 0x8000;
// Second flag word bit of a corpse sent with 0x74.
constexpr uint32_t UNITMSG_FLAG2_CORPSE = 0x1000;
constexpr uint32_t UNITMSG_NO_ID = 0xFFFFFFFF;
// The state bit part of 0xAA and 0xA8, and the stats one state may carry.
constexpr int UNITMSG_STATE_BITS_MAX = 244;
constexpr int UNITMSG_STATE_STATS_MAX = 16;
constexpr int UNITMSG_ALLSTATES_HEADER = 7;
constexpr int UNITMSG_STATESTATS_HEADER = 8;

// One queued message: the header (next, the command id it goes under) and
// the fields of its kind.
struct SUNITMSG
{
    SUNITMSG* ptNext;
    uint8_t bType;
    uint8_t bSpare[3];
    union
    {
        struct
        {
            uint32_t dwOwnerItemId;
            uint16_t wSkill;
            uint8_t bHand;
        } tSelectSkill; // 0x23
        struct
        {
            uint16_t wSkill;
            uint8_t bA;
            uint8_t bTargetType;
            uint32_t dwTargetId;
            uint8_t bB;
        } tSkillOnUnit; // 0x99
        struct
        {
            uint16_t wSkill;
            uint8_t bA;
            uint8_t bSpare;
            uint16_t wX;
            uint16_t wY;
            uint8_t bB;
        } tSkillAtXY; // 0x9A
        struct
        {
            uint32_t dwUnitId;
            uint8_t bStat;
            uint8_t bSpare[3];
            uint32_t dwValue;
        } tStat; // 0x9E
        struct
        {
            uint8_t bE;
            uint8_t bSpare;
            uint16_t wA;
            uint16_t wB;
            uint16_t wSpare;
            uint32_t dwUnitType;
            uint32_t dwUnitId;
            uint32_t dwOtherType;
            uint32_t dwOtherId;
            uint32_t dwC;
            uint32_t dwD;
        } tSkillMsg; // 0xA3
        struct
        {
            uint16_t wValue;
        } tA4; // 0xA4
        struct
        {
            uint8_t bUnitType;
            uint8_t bSpare[3];
            uint32_t dwUnitId;
            uint16_t wValue;
        } tWord; // 0xA5
        struct
        {
            uint8_t bUnitType;
            uint8_t bSpare[3];
            uint32_t dwUnitId;
            uint8_t bValue;
        } tState; // 0xAB
    };
};

// Descriptions.
void SUnitMsgSendUnit(SGAMEDATA* ptGame, HUNIT hUnit, SCLIENT* ptClient);
void SUnitMsgSendStates(HUNIT hUnit, SCLIENT* ptClient, BOOL bAll);
void SUnitMsgSendAllStates(HUNIT hUnit, SCLIENT* ptClient);
void SUnitMsgSendChangedStates(HUNIT hUnit, SCLIENT* ptClient);
void SUnitMsgSendOverlay(HUNIT hUnit, SCLIENT* ptClient);
void SUnitMsgSendOverhead(HUNIT hUnit, SCLIENT* ptClient);
void SUnitSendQueuedCode(HUNIT hUnit, SCLIENT* ptClient);
void SUnitMsgSendQueued(HUNIT hUnit, SCLIENT* ptClient);
void SUnitMsgSendRemove(HUNIT hUnit, SCLIENT* ptClient);

// Queueing: each appends one message and marks the unit changed.
void SUnitMsgQueueSelectSkill(HUNIT hUnit, uint8_t nHand, uint16_t wSkill, uint32_t dwItemId);
void SUnitMsgQueueSkillOnUnit(HUNIT hUnit, uint16_t wSkill, uint8_t bA, uint8_t nTargetType,
                              uint32_t dwTargetId, uint8_t bB);
void SUnitMsgQueueSkillAtXY(HUNIT hUnit, uint16_t wSkill, uint8_t bA, uint16_t nX, uint16_t nY, uint8_t bB);
void SUnitMsgQueueStat(HUNIT hUnit, int32_t wStat, uint32_t dwValue);
void SUnitMsgQueueSkillMsg(HUNIT hUnit, HUNIT hOther, uint16_t wA, uint16_t wB, uint32_t dwC, uint32_t dwD,
                           uint8_t bE);
void SUnitMsgQueueA4(HUNIT hUnit, uint16_t wValue);
void SUnitMsgQueueWord(HUNIT hUnit, uint16_t wValue);
void SUnitMsgQueueState(HUNIT hUnit, uint8_t bValue);
void SUnitMsgFreeQueue(HUNIT hUnit);
