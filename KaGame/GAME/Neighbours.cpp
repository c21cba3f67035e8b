// Stand-ins for services of later subsystems (see Neighbours.h).
#include "KaGame/GAME/Neighbours.h"

#include "KaCommon/UNITS/Seed.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmd.h"
#include "Platform/Tessel/Tessel.h"

void PlayerDoEvent(SGAMEDATA*, HUNIT, int32_t, int32_t, int32_t) {}

void MonModeRunEvent(SGAMEDATA*, HUNIT, int32_t, int32_t, int32_t) {}

void ObjModeRunEvent(SGAMEDATA*, HUNIT, int32_t, int32_t, int32_t) {}

void MissModeDoFrame(SGAMEDATA*, HUNIT, int32_t, int32_t, int32_t) {}

void ITEMSFireEvent(SGAMEDATA*, HUNIT, int32_t, int32_t, int32_t) {}

void MonRegionCreateAll(SGAMEDATA* ptGame)
{
    ptGame->ptMonsterRegions = nullptr;
}

void MonRegionFreeAll(SGAMEDATA* ptGame)
{
    ptGame->ptMonsterRegions = nullptr;
}

uint32_t ObjRgnCreate(SGAMEDATA* ptGame)
{
    ptGame->ptObjectRegions = nullptr;
    return SeedNextRandom(&ptGame->tGameSeed) & 0xFFFF;
}

void ObjRgnFree(SGAMEDATA* ptGame)
{
    ptGame->ptObjectRegions = nullptr;
}

void QUESTSInitGame(SGAMEDATA* ptGame)
{
    ptGame->ptQuestHead = nullptr;
}

void QUESTSFreeGame(SGAMEDATA* ptGame)
{
    ptGame->ptQuestHead = nullptr;
}

void QUESTSRunTimers(SGAMEDATA*) {}

// Stand-in: the quest code keeps its own switch; there is nothing to disable yet.
void QUESTSDisablePickSet() {}

// Stand-in: until the player messages come, the notice goes as a plain 0x26
// chat record (chat type 4, no sender) with the text cut to 255 characters.
void PlayerMsgBroadcastNotice(SGAMEDATA* ptGame, const char* szText, int32_t)
{
    constexpr uint8_t NOTICE_CHAT_TYPE = 4;
    SCHATDATA tChat{};
    tChat.bHeader[0] = SCMD_CHAT;
    tChat.bHeader[1] = NOTICE_CHAT_TYPE;
    TesselCopyString(reinterpret_cast<char*>(tChat.bCustomText), szText != nullptr ? szText : "",
                     CHAT_MAX_CHAR_LENGTH);
    for (SCLIENT* ptClient = ClientGetFirstOfGame(ptGame); ptClient != nullptr;
         ptClient = ClientGetNext(ptClient))
    {
        SCHATDATA tCopy = tChat;
        SCmdSendChatMessage(ptClient, &tCopy);
    }
}

int32_t SkillsSrvDo(SGAMEDATA*, HUNIT, int32_t, int32_t, int32_t, int32_t, int32_t)
{
    return 0;
}
