// Where character saves go and come from: the client (game types 1 and 2),
// the host's character database, or a file in the save folder; the saving
// switch and the export that saves a player now.
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include "KaCommon/Stats/Stats.h"

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/ClientSave.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/JoinErrors.h"
#include "KaGame/GAME/SrvHost.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/PLAYER/PlrSaveInternal.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/Palu/Palu.h"

namespace
{

constexpr int SAVE_LOG_LEVEL = 7;
// A save that fails is told at the level that reaches the log with no host
// callback table too: a character is never lost without a line.
constexpr int SAVE_FAILED_LOG_LEVEL = SRVLOG_LEVEL_PALU;
constexpr int32_t SAVE_PATH_SIZE = 1024;
constexpr uint32_t SAVE_FILE_HEAD = 8;
constexpr int32_t SAVE_OLD_VERSION_LAST = 91;

// Written by the host between frames, read by every game thread.
std::atomic<int32_t> sgnSavingEnabled{1};

// What an error number means (thread-safe: saves are written on game threads).
std::string sErrorText(int nError)
{
    return std::generic_category().message(nError);
}

BOOL sIsClientKept(SGAMEDATA* ptGame)
{
    return ptGame->bGameType == 1 || ptGame->bGameType == 2;
}

// Writes the save; logs and answers FALSE when the writer refuses it (the
// character's items do not fit, or a record is missing).
BOOL sWrite(SGAMEDATA* ptGame, HUNIT hPlayer, const char* szName, uint8_t* pBuffer, int32_t* pnLength,
            BOOL bTrading, int32_t nOption)
{
    const int32_t nError =
        PLAYERSAVEWriteSave(ptGame, hPlayer, pBuffer, pnLength, CHARACTER_SAVE_LARGEST, bTrading, nOption);
    if (nError != 0 || *pnLength <= 0)
    {
        SrvLog(SAVE_FAILED_LOG_LEVEL, "[SAVE ERROR] %s could not be saved (error %d); the last save is kept",
               szName != nullptr ? szName : "", nError);
        return 0;
    }
    return 1;
}

int32_t sSendToHost(SGAMEDATA* ptGame, HUNIT hPlayer, SCLIENT* ptClient, const char* szName, BOOL bTrading,
                    int32_t nOption)
{
    if (!PLAYERSAVEIsSavingEnabled())
    {
        return 0;
    }
    std::array<uint8_t, 2 + SAVE_BUFFER_SIZE> bBlock{};
    int32_t nLength = 0;
    if (!sWrite(ptGame, hPlayer, szName, bBlock.data() + 2, &nLength, bTrading, nOption))
    {
        return 0;
    }
    PlrSavePutAt(bBlock.data(), 0, 2, static_cast<uint32_t>(nLength + 2));
    const uint8_t* pSave = bBlock.data() + 2;
    const uint32_t dwCrc = PLAYERSAVEChecksum(pSave, nLength);
    char szAccount[CLIENT_ACCOUNT_READ] = {};
    ClientGetAccountName(ptClient, szAccount);
    uint32_t dwRecord = ClientGetDatabaseRecord(ptClient);
    SEVENTCALLBACKTABLE* ptCallbacks = SrvGetCallbacks();
    const uint8_t* pStored = ClientGetSaveBuffer(ptClient);
    if (dwCrc == ClientGetSaveChecksum(ptClient) && pStored != nullptr)
    {
        if (ClientGetSaveSize(ptClient) == nLength && PlrSaveEqualIgnoringVolatile(pStored, pSave, nLength))
        {
            if (ptCallbacks->fpCharacterSaved != nullptr)
            {
                ptCallbacks->fpCharacterSaved(&dwRecord, szName, szAccount);
            }
            ClientSetDatabaseRecord(ptClient, dwRecord);
            return 0;
        }
        SrvLog(SAVE_LOG_LEVEL, "[SAVE] *** %s len:%d checksums matched but data didn't ***", szName, nLength);
    }
    ClientSetDatabaseRecord(ptClient, dwRecord);
    if (ptCallbacks->fpSaveDatabaseCharacter == nullptr)
    {
        // Nothing reached the host, so nothing counts as its last save.
        return 1;
    }
    SrvCheckCallback(reinterpret_cast<const void*>(ptCallbacks->fpSaveDatabaseCharacter),
                     "ptEventCallbackTable->fpSaveDatabaseCharacter");
    ptCallbacks->fpSaveDatabaseCharacter(&dwRecord, szName, szAccount, bBlock.data(),
                                         static_cast<uint32_t>(nLength + 2), ClientGetToken(ptClient));
    ClientSetSaveBuffer(ptClient, pSave, nLength);
    ClientSetSaveChecksum(ptClient, dwCrc);
    return 1;
}

void sSaveToFile(SGAMEDATA* ptGame, HUNIT hPlayer, const char* szName, BOOL bTrading, int32_t nOption)
{
    char szPath[SAVE_PATH_SIZE + CLIENT_NAME_SIZE + 8];
    if (!PlrSaveFormPath(szName, szPath, sizeof(szPath)))
    {
        SrvLog(SAVE_FAILED_LOG_LEVEL, "[SAVE ERROR] the name '%s' cannot name a save file",
               szName != nullptr ? szName : "");
        return;
    }
    std::array<uint8_t, SAVE_BUFFER_SIZE> bSave{};
    int32_t nLength = 0;
    if (!sWrite(ptGame, hPlayer, szName, bSave.data(), &nLength, bTrading, nOption))
    {
        return;
    }
    // The new save goes to a side file first, so a failed write never cuts
    // the last good one; a side file not written whole is removed. Each
    // failure says which step failed and why.
    char szTemp[sizeof(szPath) + 4];
    snprintf(szTemp, sizeof(szTemp), "%s.new", szPath);
    bool bMade = false;
    const int nError = PaluWriteWholeFile(szTemp, bSave.data(), static_cast<size_t>(nLength), &bMade);
    if (nError != 0 && !bMade)
    {
        SrvLog(SAVE_FAILED_LOG_LEVEL,
               "Unable to open player save file %s: cannot create %s: %s; the last save is kept", szPath,
               szTemp, sErrorText(nError).c_str());
        return;
    }
    if (nError != 0)
    {
        SrvLog(SAVE_FAILED_LOG_LEVEL,
               "[SAVE ERROR] %s could not be saved: writing %s failed: %s; the last save is kept", szName,
               szTemp, sErrorText(nError).c_str());
        return;
    }
    errno = 0;
    if (rename(szTemp, szPath) != 0)
    {
        const int nRenameError = errno != 0 ? errno : EIO;
        remove(szTemp);
        SrvLog(SAVE_FAILED_LOG_LEVEL,
               "[SAVE ERROR] %s could not be saved: renaming %s to %s failed: %s; the last save is kept",
               szName, szTemp, szPath, sErrorText(nRenameError).c_str());
    }
}

// Reads a save of any version from bytes: versions up to 91 go to the
// old-save reader.
int32_t sReadBytes(SGAMEDATA* ptGame, SCLIENT* ptClient, const uint8_t* pData, int32_t nSize, HUNIT* phPlayer)
{
    if (nSize < static_cast<int32_t>(SAVE_FILE_HEAD) || PlrSaveGet(pData, SAVE_MAGIC_FIELD) != SAVE_MAGIC)
    {
        return 9;
    }
    if (PlrSaveGet(pData, SAVE_VERSION_FIELD) <= SAVE_OLD_VERSION_LAST)
    {
        return PLAYERSAVEReadOldSave(ptGame, ptClient, pData, nSize, phPlayer);
    }
    return PLAYERSAVEReadSave(ptGame, ptClient, pData, nSize, phPlayer);
}

// Tells that the character's save file is there but cannot be read, and why;
// the join is refused and the file left as it is.
void sLogUnreadable(const char* szPath, int nError)
{
    SrvLog(SAVE_FAILED_LOG_LEVEL,
           "[SAVE ERROR] cannot read the save file %s: %s; the join is refused and the file kept", szPath,
           sErrorText(nError).c_str());
}

// Opens the character's save file for reading. Null when it cannot be opened;
// *pbMissing then tells whether there is no save at all (no such file, or a
// name that cannot name one). Any other failure (no right to read, a link
// that loops, no descriptor left) is logged and is no reason to start a new
// character: its first save would replace the one that is there.
FILE* sOpenSaveFile(const char* szName, bool* pbMissing)
{
    *pbMissing = false;
    char szPath[SAVE_PATH_SIZE + CLIENT_NAME_SIZE + 8];
    if (!PlrSaveFormPath(szName, szPath, sizeof(szPath)))
    {
        *pbMissing = true;
        return nullptr;
    }
    errno = 0;
    FILE* pFile = fopen(szPath, "rb");
    if (pFile == nullptr)
    {
        const int nError = errno;
        *pbMissing = nError == ENOENT;
        if (!*pbMissing)
        {
            sLogUnreadable(szPath, nError != 0 ? nError : EIO);
        }
    }
    return pFile;
}

// Reads the save of an open file and closes it.
int32_t sReadFile(SGAMEDATA* ptGame, SCLIENT* ptClient, const char* szName, FILE* pFile, HUNIT* phPlayer)
{
    std::array<uint8_t, SAVE_BUFFER_SIZE> bSave{};
    errno = 0;
    const size_t nRead = fread(bSave.data(), 1, bSave.size(), pFile);
    const int nError = ferror(pFile) != 0 ? (errno != 0 ? errno : EIO) : 0;
    fclose(pFile);
    if (nError != 0)
    {
        char szPath[SAVE_PATH_SIZE + CLIENT_NAME_SIZE + 8];
        PlrSaveFormPath(szName, szPath, sizeof(szPath));
        sLogUnreadable(szPath, nError);
        return SYSERROR_BADSAVE;
    }
    if (nRead == 0)
    {
        return SYSERROR_BADSAVE;
    }
    return sReadBytes(ptGame, ptClient, bSave.data(), static_cast<int32_t>(nRead), phPlayer);
}

} // namespace

BOOL PlrSaveFormPath(const char* szName, char* szPath, int32_t nSize)
{
    if (szName == nullptr || szName[0] == '\0' || strchr(szName, '/') != nullptr ||
        strchr(szName, '\\') != nullptr || strstr(szName, "..") != nullptr || strchr(szName, ':') != nullptr)
    {
        return 0;
    }
    char szFolder[SAVE_PATH_SIZE];
    PaluGetSavePath(szFolder, sizeof(szFolder));
    const int nWritten = snprintf(szPath, static_cast<size_t>(nSize), "%s%s.kas", szFolder, szName);
    return nWritten > 0 && nWritten < nSize;
}

void PLAYERSAVESetSavingEnabled(int32_t nEnabled)
{
    sgnSavingEnabled.store(nEnabled, std::memory_order_relaxed);
}

BOOL PLAYERSAVEIsSavingEnabled()
{
    return sgnSavingEnabled.load(std::memory_order_relaxed) != 0;
}

int32_t PLAYERSAVESavePlayer(SGAMEDATA* ptGame, HUNIT hPlayer, const char* szName, int32_t nOption)
{
    if (hPlayer == nullptr || ptGame == nullptr)
    {
        return 0;
    }
    hPlayer->dwFlags2 &= ~UNITFLAG2_SAVECHANGED;
    if (StatsGetState(hPlayer, STATE_CORPSE) != 0)
    {
        SrvLog(SRVLOG_LEVEL_SERVER, "[SAVE ERROR] Tried to save a dead body!\n");
    }
    int32_t eInteractType = -1;
    uint32_t dwInteractId = 0;
    const BOOL bTrading =
        SUnitGetInteract(hPlayer, &eInteractType, &dwInteractId) != 0 && eInteractType == UNIT_PLAYER;
    SCLIENT* ptClient = UnitGetClient(hPlayer, __FILE__, __LINE__);
    if (ptClient == nullptr)
    {
        return 0;
    }
    if (sIsClientKept(ptGame))
    {
        std::array<uint8_t, SAVE_BUFFER_SIZE> bSave{};
        int32_t nLength = 0;
        if (!sWrite(ptGame, hPlayer, szName, bSave.data(), &nLength, bTrading, 0))
        {
            // The client keeps the last save it was sent.
            return 1;
        }
        ClientFreeSaveBuffer(ptClient);
        ClientAppendSaveData(ClientGetId(ptClient), bSave.data(), nLength, nLength,
                             ptClient->dwUnlockOnLeave);
        ClientBeginSaveSend(ptClient);
        return 1;
    }
    if (SrvGetCallbacks() != nullptr)
    {
        return sSendToHost(ptGame, hPlayer, ptClient, szName, bTrading, nOption);
    }
    if (PLAYERSAVEIsSavingEnabled())
    {
        sSaveToFile(ptGame, hPlayer, szName, bTrading, nOption);
    }
    return 1;
}

int32_t PLAYERSAVESaveNow(SGAMEDATA* ptGame, HUNIT hPlayer, const char* szName)
{
    return PLAYERSAVESavePlayer(ptGame, hPlayer, szName, 0);
}

int32_t PLAYERSAVELoadPlayer(SGAMEDATA* ptGame, SCLIENT* ptClient, const char* szName, BOOL bHasSave,
                             HUNIT* phPlayer)
{
    *phPlayer = nullptr;
    int32_t nResult = 0;
    if (!sIsClientKept(ptGame) && SrvGetCallbacks() == nullptr)
    {
        // Stand-alone: the save folder holds the character when it was saved
        // before; only a file that is not there makes a new one.
        bool bMissing = false;
        FILE* pFile = sOpenSaveFile(szName, &bMissing);
        if (pFile != nullptr)
        {
            nResult = sReadFile(ptGame, ptClient, szName, pFile, phPlayer);
            if (nResult == 0 && *phPlayer != nullptr)
            {
                QUESTSPlayerEnterGame(ptGame, *phPlayer, 0);
            }
        }
        else if (bMissing && !bHasSave)
        {
            nResult = PLAYERSAVENewCharacter(ptGame, ptClient, phPlayer);
        }
        else
        {
            nResult = SYSERROR_BADSAVE;
        }
    }
    else if (!bHasSave)
    {
        nResult = PLAYERSAVENewCharacter(ptGame, ptClient, phPlayer);
    }
    else
    {
        const int32_t nSize = ClientGetSaveSize(ptClient);
        const uint8_t* pData = ClientGetSaveBuffer(ptClient);
        nResult = nSize <= 0 || pData == nullptr ? 14 : sReadBytes(ptGame, ptClient, pData, nSize, phPlayer);
        if (nResult == 0 && *phPlayer == nullptr)
        {
            nResult = 14;
        }
        if (sIsClientKept(ptGame))
        {
            ClientFreeSaveBuffer(ptClient);
        }
        if (nResult == 0)
        {
            QUESTSPlayerEnterGame(ptGame, *phPlayer, 0);
        }
    }
    if (nResult != 0)
    {
        *phPlayer = nullptr;
        return nResult;
    }
    if (*phPlayer == nullptr)
    {
        return 14;
    }
    SkillsRefreshUnitSkills(*phPlayer);
    return 0;
}
