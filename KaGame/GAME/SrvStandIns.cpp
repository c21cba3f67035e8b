// Stand-ins for the player and save services (see SrvStandIns.h).
#include "KaGame/GAME/SrvStandIns.h"

#include <cstring>

#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Game.h"

int32_t PLAYERSAVELoadPlayer(SGAMEDATA*, SCLIENT*, const char*, HUNIT* phUnit)
{
    *phUnit = nullptr;
    return 0;
}

BOOL PLAYERSAVESaveCharacter(SGAMEDATA*, SCLIENT* ptClient, BOOL)
{
    return ClientGetPlayerUnit(ptClient, 0) != nullptr;
}

int32_t PlayerMsgDispatch(SGAMEDATA*, HUNIT, const uint8_t*, int32_t)
{
    return 0;
}

BOOL ClientAppendSaveData(uint32_t dwClientId, const void* pData, int32_t nSize, int32_t nTotalSize,
                          BOOL bUnlock)
{
    if (!ClientTablesReady() || nSize < 0 || nTotalSize <= 0)
    {
        return 0;
    }
    const CCriticalSectionGuard tGuard(ClientGetIdTableLock());
    SCLIENT* ptClient = ClientFindInIdTable(dwClientId);
    if (ptClient == nullptr)
    {
        return 0;
    }
    if (ptClient->nOpenSize == 0)
    {
        if (ptClient->pSaveData != nullptr)
        {
            SrvFreeGameMemory(ptClient->ptGame, ptClient->pSaveData, __LINE__);
        }
        ptClient->pSaveData = static_cast<uint8_t*>(
            SrvAllocGameMemory(ptClient->ptGame, static_cast<size_t>(nTotalSize), __LINE__));
        ptClient->nSaveTotal = nTotalSize;
    }
    if (ptClient->pSaveData == nullptr || nSize > ptClient->nSaveTotal - ptClient->nOpenSize)
    {
        return 0;
    }
    std::memcpy(ptClient->pSaveData + ptClient->nOpenSize, pData, static_cast<size_t>(nSize));
    ptClient->nOpenSize += nSize;
    ptClient->dwUnlockOnLeave = static_cast<uint32_t>(bUnlock);
    if (ptClient->nOpenSize < ptClient->nSaveTotal)
    {
        return 0;
    }
    ptClient->dwStateFlags |= CLIENTSTATEFLAG_UPLOAD_DONE;
    return 1;
}

void SrvSendSaveChunk(SGAMEDATA*, SCLIENT*) {}

BOOL ClientIsSendingSave(SCLIENT* ptClient)
{
    return (ptClient->dwStateFlags & CLIENTSTATEFLAG_SENDING_SAVE) != 0 && ptClient->pSaveData != nullptr;
}
