#pragma once
// The host interface: the callback table the host installs, the process-wide
// settings it can change, and the server's log line.
#include <cstdint>

#include "Platform/Win32/Win32.h"

// Checks a join token; fills the account name and three values for the client record.
using PFNFINDPLAYERTOKEN = BOOL (*)(const char* szCharName, uint32_t dwToken, uint16_t wGameId,
                                    char* szAccountName, uint32_t* pdwResult1, uint32_t* pdwResult2,
                                    uint32_t* pdwResult3);

// Sixteen function slots, in the host's order. A NULL slot skips its step.
struct SEVENTCALLBACKTABLE
{
    void (*fpCloseGame)(uint16_t wGameId, uint32_t dwProduct, uint32_t dwPlayersCreated,
                        uint32_t dwAgeSeconds);
    void (*fpLeaveGame)(void* pDatabaseRecord, uint16_t wGameId, int32_t nClass, int32_t nLevel,
                        uint64_t qwExperience, uint32_t dwClientFlags, const char* szCharName,
                        const void* pSummary, uint32_t dwUnlock, uint32_t dwZero1, uint32_t dwZero2,
                        const char* szAccountName, uint32_t dwToken, void* pCharacterKey);
    void (*fpGetDatabaseCharacter)(void* pDatabaseRecord, const char* szCharName, uint32_t dwClientId,
                                   const char* szAccountName);
    // The database record value (by address), name, account, the block (a
    // 16-bit length + 2, then the save), its size and the join token.
    void (*fpSaveDatabaseCharacter)(uint32_t* pdwDatabaseRecord, const char* szCharName,
                                    const char* szAccountName, const void* pBlock, uint32_t dwSize,
                                    uint32_t dwToken);
    void (*fpLogMessage)(int nLevel, const char* szFormat, const char* szText);
    void (*fpEnterGame)(uint16_t wGameId, const char* szCharName, int32_t nClass, int32_t nLevel,
                        uint32_t dwClientFlags);
    PFNFINDPLAYERTOKEN fpFindPlayerToken;
    void (*fpReserved7)();
    void (*fpUnlockDatabaseCharacter)(void* pHostValue, const char* szCharName, const char* szAccountName);
    void (*fpReserved9)();
    void (*fpUpdateCharacter)(const char* szCharName, int32_t nClass, int32_t nLevel, uint64_t qwExperience,
                              uint32_t dwClientFlags, void* pCharacterKey);
    void (*fpCharacterLevelUp)(uint16_t wGameId, const char* szCharName, int32_t nClass, int32_t nLevel);
    void (*fpGetServerStatistics)(void* pStatistics);
    uint32_t (*fpGetGameHostValue)();
    // An unchanged character was saved: the database record value (by
    // address, the host may change it), name, account.
    void (*fpCharacterSaved)(uint32_t* pdwDatabaseRecord, const char* szCharName, const char* szAccountName);
    void (*fpCommonHook)();
};

// Log levels of the server's lines.
constexpr int SRVLOG_LEVEL_PALU = 1;
constexpr int SRVLOG_LEVEL_HACKLIST = 3;
constexpr int SRVLOG_LEVEL_SERVER = 6;

constexpr int SRV_DEFAULT_FPS = 25;
constexpr int SRV_NUM_ACTS = 5;

// The installed table, or NULL (stand-alone).
SEVENTCALLBACKTABLE* SrvGetCallbacks();
// Tests a slot that must be a callable pointer before use: an invalid one is
// fatal and names the slot.
void SrvCheckCallback(const void* pfnSlot, const char* szSlotName);

void SrvLog(int nLevel, const char* szFormat, ...) __attribute__((format(printf, 2, 3)));

void SrvInstallCallbacks(SEVENTCALLBACKTABLE* ptTable);
// Takes 1 and more frames a second; 0 and below are refused and the rate kept.
void SrvSetFramesPerSecond(int32_t nFramesPerSecond);
int32_t SrvGetConfiguredFramesPerSecond();
uint32_t SrvGetFramePeriod();
void SrvSetStartAct(int32_t nAct);
int32_t SrvGetStartAct();
int32_t SrvSetFixedSeed(int32_t nSeed);
int32_t SrvGetFixedSeed();
BOOL SrvGetPlayerPos();
// Reads the "PlayerPos" switch from the host's settings.
void SrvReadPlayerPosSetting();
void* SrvSetHostPointer(void* pHost);
uint32_t SrvGetUnusedGlobal();
uint32_t SrvReturnArgument(uint32_t dwValue);
