#pragma once
// Real player units in a grid of rooms, with clients of their own, and the
// server commands each client was sent.
#include <gtest/gtest.h>

#include <vector>

#include "KaGame/UNIT/ServerUnitFixture.h"
#include "KaCommon/PATH/Path.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/UNIT/SUnit.h"
#include "support/PacketReader.h"

namespace katest
{

class PlayerFixture : public ServerUnitFixture
{
protected:
    void TearDown() override
    {
        while (SCLIENT* ptClient = ClientGetFirstOfGame(m_ptGame))
        {
            ClientRemoveFromGame(m_ptGame, ClientGetId(ptClient), 0);
        }
    }

    // A placed player with a client of its own.
    HUNIT PlayerWithClient(SCLIENT** pptClient)
    {
        HUNIT hPlayer = Player();
        SCLIENT* ptClient = ClientAddToGame(m_ptGame, ++m_dwClientId, 0, "Tester", "", 0, 0);
        ClientSetPlayerUnit(ptClient, hPlayer);
        ClientSetUnitCached(ptClient);
        SUnitSetClient(hPlayer, ptClient);
        *pptClient = ptClient;
        return hPlayer;
    }

    // A placed player of a client in the game with the character name given.
    HUNIT PlayerInGame(const char* szName, SCLIENT** pptClient = nullptr)
    {
        HUNIT hPlayer = Player();
        SCLIENT* ptClient = ClientAddToGame(m_ptGame, ++m_dwClientId, 0, szName, "", 0, 0);
        ClientSetPlayerUnit(ptClient, hPlayer);
        ClientSetUnitCached(ptClient);
        ClientSetState(ptClient, CLIENTSTATE_INGAME);
        SUnitSetClient(hPlayer, ptClient);
        if (pptClient != nullptr)
        {
            *pptClient = ptClient;
        }
        return hPlayer;
    }

    static void MoveTo(HUNIT hPlayer, int32_t nX, int32_t nY)
    {
        PathSetFixedX(hPlayer->hPath, static_cast<uint32_t>(nX) << 16 | 0x8000);
        PathSetFixedY(hPlayer->hPath, static_cast<uint32_t>(nY) << 16 | 0x8000);
        PathSetTargetPos(hPlayer->hPath, nX, nY);
    }

    // The ids of the commands queued for the client since the last call.
    static std::vector<uint8_t> SentIds(SCLIENT* ptClient)
    {
        bool bValid = false;
        std::vector<uint8_t> vIds;
        for (const ServerCommand& tCommand : TakeQueuedCommands(ptClient, &bValid))
        {
            vIds.push_back(tCommand[0]);
        }
        EXPECT_TRUE(bValid);
        return vIds;
    }

    uint32_t m_dwClientId = 0;
};

} // namespace katest
