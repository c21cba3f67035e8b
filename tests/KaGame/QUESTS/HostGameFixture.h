/*
 * Lets a test act as a game client against a host and look at what came of it. Commands are built
 * as raw bytes, queued on the network layer and pumped at once, while frames run only when a test
 * or helper steps them, which also takes what the host sent back. Looks at units and quest records
 * go through one helper that locks the client's game. That helper needs a player in the game, so a
 * test enters before it looks, and it asks for saves to be kept before the host hands them over.
 */
#pragma once
// A host game played by one scripted client: frames, the client's commands
// (unit commands, words to an NPC, runs toward a unit), and looks at its
// player under the game's lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/QuestRecord/QuestRecord.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmdQueue.h"
#include "KaGame/GAME/SCmdWire.h"
#include "KaGame/GAME/SrvNetwork.h"
#include "KaGame/QUESTS/QuestsInternal.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/KaNet/KaNet.h"
#include "support/BundledTables.h"
#include "support/GameHost.h"
#include "support/PacketReader.h"
#include "support/ScriptedClient.h"

namespace katest
{

class HostGameFixture : public ::testing::Test
{
protected:
    // Only items need this index; other unit types index the game's lists with their own type
    // value.
    static constexpr int kItemTable = 3; // the game's unit lists: items

    explicit HostGameFixture(uint32_t dwClient) : m_dwClient(dwClient) {}

    // GoogleTest runs this before it constructs the suite's first fixture, so the tables exist
    // before m_tHost does and are dropped only after the last test's host is gone.
    static void SetUpTestSuite() { sm_pTables = std::make_unique<BundledTables>(); }
    static void TearDownTestSuite() { sm_pTables.reset(); }

    // Joins the game as a new character (or with the save) and runs frames
    // until it is in.
    void Enter(uint16_t wGameId, const char* szName, const Bytes& vSave = {})
    {
        ScriptedClient tClient(m_dwClient, wGameId, szName);
        tClient.Join();
        SrvPumpNetwork();
        constexpr size_t kChunk = 200;
        // A save of 450 bytes goes up as pieces of 200, 200 and 50, each naming the full size of
        // 450. A piece's length must fit in one byte, so kChunk can't go above 255. An empty save
        // skips the loop, and the character joins as new.
        for (size_t nAt = 0; nAt < vSave.size(); nAt += kChunk)
        {
            const size_t nLength = std::min(kChunk, vSave.size() - nAt);
            SendSystem(m_dwClient,
                       SysUpload(static_cast<uint8_t>(nLength), static_cast<uint32_t>(vSave.size()),
                                 Bytes(vSave.begin() + static_cast<std::ptrdiff_t>(nAt),
                                       vSave.begin() + static_cast<std::ptrdiff_t>(nAt + nLength))));
        }
        SrvPumpNetwork();
        tClient.JoinAct();
        SrvPumpNetwork();
        ASSERT_TRUE(StepUntil(SYSBYTE_IN_GAME, 50));
        Step(25);
    }
    void Leave()
    {
        // Enter's client object was local and is gone by now, so a fresh one with the same client
        // id does the leaving.
        ScriptedClient(m_dwClient, 0, "").Leave();
        SrvPumpNetwork();
        Step(5);
    }

    void Step(int nFrames)
    {
        for (int nFrame = 0; nFrame < nFrames; ++nFrame)
        {
            m_tHost.Step(40);
            // These commands are dropped, so a test that waits for an answer must use StepUntil
            // instead of stepping past it.
            TakeServerCommands(m_dwClient, nullptr);
        }
    }
    bool StepUntil(uint8_t bId, int nFrames)
    {
        for (int nFrame = 0; nFrame < nFrames; ++nFrame)
        {
            m_tHost.Step(40);
            for (const ServerCommand& tCommand : TakeServerCommands(m_dwClient, nullptr))
            {
                // The first byte of a command is its id. The first match ends the wait, and the
                // other commands taken in that frame are lost with it.
                if (tCommand[0] == bId)
                {
                    return true;
                }
            }
        }
        return false;
    }
    void SendGame(std::vector<uint8_t> vCommand)
    {
        KaNetQueueIncoming(KANET_CHANNEL_GAME, m_dwClient, vCommand.data(),
                           static_cast<int>(vCommand.size()));
        SrvPumpNetwork();
    }
    void SendUnitCommand(uint8_t bCommand, int32_t eType, uint32_t dwId)
    {
        // The fill only matters for byte 0: the type then covers bytes 1 to 4 and the id bytes 5
        // to 8.
        std::vector<uint8_t> vCommand(9, bCommand);
        SCmdPutDword(vCommand.data(), 1, static_cast<uint32_t>(eType));
        SCmdPutDword(vCommand.data(), 5, dwId);
        SendGame(vCommand);
    }
    void SendWord(uint32_t dwNpcId, uint16_t wWord)
    {
        // Bytes 7 and 8 stay zero, as the word fills only bytes 5 and 6.
        std::vector<uint8_t> vCommand(9, 0);
        vCommand[0] = 49;
        SCmdPutDword(vCommand.data(), 1, dwNpcId);
        SCmdPutWord(vCommand.data(), 5, wWord);
        SendGame(vCommand);
        Step(2);
    }

    // Runs fn(game, player) under the game's lock.
    template <typename Fn> void WithGame(Fn&& fn)
    {
        SGAMEDATA* ptGame = SrvLockGame(m_dwClient);
        ASSERT_NE(ptGame, nullptr);
        SCLIENT* ptClient = ClientGetFromId(ptGame, m_dwClient);
        HUNIT hPlayer = ptClient != nullptr ? ClientGetPlayerUnit(ptClient, 0) : nullptr;
        if (hPlayer != nullptr)
        {
            fn(ptGame, hPlayer);
        }
        // The unlock comes before the check on the player because a failed ASSERT returns at once
        // and would leave the game locked. An ASSERT inside fn leaves only fn, so this line is
        // still reached.
        SrvUnlockGame(ptGame);
        ASSERT_NE(hPlayer, nullptr);
    }

    // A unit of the class (an item: of the code) in the game; with a level,
    // only one standing in that level.
    uint32_t FindUnit(int32_t eType, int32_t nClass, int32_t nLevel = 0)
    {
        // Stays 0 when nothing matches. The scan doesn't stop at a hit, so among several matches
        // the last one in list order wins.
        uint32_t dwId = 0;
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT)
            {
                for (int32_t nList = 0; nList < GAME_UNIT_BUCKETS; ++nList)
                {
                    for (HUNIT hUnit = ptGame->ptUnitLists[eType == UNIT_ITEM ? kItemTable : eType][nList];
                         hUnit != nullptr; hUnit = SUnitGetNextUnit(hUnit))
                    {
                        const bool bMatch = eType == UNIT_ITEM
                                                ? ITEMSGetCode(hUnit) == static_cast<uint32_t>(nClass)
                                                : UnitGetClass(hUnit) == nClass;
                        // A unit without a room can match only when no level is asked for.
                        const bool bWhere =
                            nLevel == 0 || (UnitGetRoom(hUnit) != nullptr &&
                                            DungeonGetRoomLevelId(UnitGetRoom(hUnit)) == nLevel);
                        dwId = bMatch && bWhere ? UnitGetId(hUnit) : dwId;
                    }
                }
            });
        return dwId;
    }

    // Runs toward the unit until it is within talking reach.
    bool WalkUpTo(int32_t eType, uint32_t dwId)
    {
        for (int nTry = 0; nTry < 60; ++nTry)
        {
            // Stays -1 when the unit isn't found, which ends the walk below as a failure.
            int32_t nDistance = -1;
            int32_t nX = 0;
            int32_t nY = 0;
            int32_t nPlayerX = 0;
            int32_t nPlayerY = 0;
            WithGame(
                [&](SGAMEDATA* ptGame, HUNIT hPlayer)
                {
                    if (HUNIT hUnit = SUnitFindUnit(ptGame, eType, dwId))
                    {
                        nDistance = UnitGetDistance(hPlayer, hUnit);
                        nX = UnitGetPosX(hUnit);
                        nY = UnitGetPosY(hUnit);
                        nPlayerX = UnitGetPosX(hPlayer);
                        nPlayerY = UnitGetPosY(hPlayer);
                    }
                });
            if (nDistance < 0)
            {
                return false;
            }
            if (nDistance <= 4)
            {
                return true;
            }
            // One run covers at most 30 per axis: from 100 toward a unit at 250 the goal is 252,
            // so the run goes to 130. From 80 toward 70 the goal is 72, reached in one run. The
            // added 2 aims beside the unit, not at its own spot.
            const auto Toward = [](int32_t nFrom, int32_t nTo)
            { return nFrom + std::clamp(nTo - nFrom, -30, 30); };
            // Byte 0 keeps the 3 as the command; the two words overwrite the rest with the goal's
            // x and y.
            std::vector<uint8_t> vRun(5, 3);
            SCmdPutWord(vRun.data(), 1, static_cast<uint32_t>(Toward(nPlayerX, nX + 2)));
            SCmdPutWord(vRun.data(), 3, static_cast<uint32_t>(Toward(nPlayerY, nY + 2)));
            SendGame(vRun);
            // Gives the run time to move the player before the distance is measured again.
            Step(10);
        }
        return false;
    }

    bool Flag(int32_t nIndex, int nFlag)
    {
        // Also the answer when the game or player can't be reached, but WithGame has then already
        // failed the test.
        bool bSet = false;
        WithGame([&](SGAMEDATA* ptGame, HUNIT hPlayer)
                 { bSet = QuestRecordGetFlag(QUESTSGetPlayerRecord(ptGame, hPlayer), nIndex, nFlag) != 0; });
        return bSet;
    }
    // Marks the quest flag as the player's save would carry it.
    void SetFlag(int32_t nIndex, int nFlag)
    {
        // Writes to the live record of the running game, so the player must have entered first; a
        // save kept earlier doesn't change.
        WithGame([&](SGAMEDATA* ptGame, HUNIT hPlayer)
                 { QuestRecordSetFlag(QUESTSGetPlayerRecord(ptGame, hPlayer), nIndex, nFlag); });
    }
    int32_t QuestState(int32_t nId)
    {
        // Left at -1 only if the look never ran. The id must be that of a quest the game holds, as
        // its info is read directly.
        int32_t nState = -1;
        WithGame([&](SGAMEDATA* ptGame, HUNIT) { nState = QUESTSGetQuestInfo(ptGame, nId)->bState; });
        return nState;
    }
    // The level the player stands in, 0 without a room.
    int32_t PlayerLevel()
    {
        int32_t nLevel = 0;
        WithGame(
            [&](SGAMEDATA*, HUNIT hPlayer)
            { nLevel = UnitGetRoom(hPlayer) != nullptr ? DungeonGetRoomLevelId(UnitGetRoom(hPlayer)) : 0; });
        return nLevel;
    }

    // Keeps the saves the host is handed (the two bytes before each save are
    // not part of it).
    void KeepSaves()
    {
        // The callback below captures nothing, so it finds this test's list through a static
        // pointer.
        sm_pvSaves = &m_vSaves;
        m_tCallbacks.Table()->fpSaveDatabaseCharacter =
            [](uint32_t*, const char*, const char*, const void* pBlock, uint32_t dwSize, uint32_t)
        {
            const auto* pbBlock = static_cast<const uint8_t*>(pBlock);
            if (sm_pvSaves != nullptr && dwSize > 2)
            {
                // Copies the bytes, so the kept save doesn't depend on the host's buffer: a block
                // of 102 bytes is kept as 100.
                sm_pvSaves->emplace_back(pbBlock + 2, pbBlock + dwSize);
            }
        };
    }
    // The list dies with the fixture, so the static pointer must not outlive the test. A derived
    // fixture that overrides this has to call it too.
    void TearDown() override { sm_pvSaves = nullptr; }

    static inline std::unique_ptr<BundledTables> sm_pTables;
    static inline std::vector<Bytes>* sm_pvSaves = nullptr;
    // Declared ahead of the host and so destroyed after it. Saves are added in the order they are
    // handed over, the newest last.
    std::vector<Bytes> m_vSaves;
    GameHost m_tHost;
    HostCallbacks m_tCallbacks;
    uint32_t m_dwClient;
};

} // namespace katest
