// Server commands of the joining, leaving and ping paths.
#include "KaGame/GAME/SCmd.h"

#include <cstring>

#include "KaGame/GAME/Arena.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmdQueue.h"

namespace
{

constexpr int SYSTEM_MESSAGE_NAME_OFFSET = 8;
constexpr int SYSTEM_MESSAGE_NAME_SIZE = 16;

} // namespace

void SCmdSendGameInit(SCLIENT* ptClient, SGAMEDATA* ptGame)
{
    uint8_t bPacket[SCMD_GAME_INIT_SIZE] = {SCMD_GAME_INIT};
    bPacket[1] = ptGame->bDifficulty;
    const uint32_t dwFlags = ArenaGetFlags(ptGame);
    std::memcpy(bPacket + 2, &dwFlags, sizeof(dwFlags));
    bPacket[6] = ptGame->dwExpansion != 0;
    bPacket[7] = ptGame->dwLadder != 0;
    SCmdQueuePacket(ptClient, bPacket, sizeof(bPacket));
}

void SCmdSendPong(SCLIENT* ptClient)
{
    const uint8_t bPacket[SCMD_PONG_SIZE] = {SCMD_PONG};
    SCmdQueuePacket(ptClient, bPacket, sizeof(bPacket));
}

void SCmdSendPlayerLeft(SCLIENT* ptClient, uint32_t dwUnitId)
{
    uint8_t bPacket[SCMD_PLAYER_LEFT_SIZE] = {SCMD_PLAYER_LEFT};
    std::memcpy(bPacket + 1, &dwUnitId, sizeof(dwUnitId));
    SCmdQueuePacket(ptClient, bPacket, sizeof(bPacket));
}

void SCmdSendSystemMessage(SCLIENT* ptClient, const uint8_t* pbMessage)
{
    if (strnlen(reinterpret_cast<const char*>(pbMessage + SYSTEM_MESSAGE_NAME_OFFSET),
                SYSTEM_MESSAGE_NAME_SIZE) >= SYSTEM_MESSAGE_NAME_SIZE)
    {
        PaluAssertFail("strlen((char*)pSystemMsg->bPlayerName) < MAX_PLR_NAME_LEN", __FILE__, __LINE__);
    }
    SCmdQueuePacket(ptClient, pbMessage, SCMD_SYSTEM_MESSAGE_SIZE);
}
