// Every bundled table in turn replaced by three rows of zeros (its header
// kept): the start either refuses it, naming the table, or the tables load and
// a game plays on them: every level of the first act is generated, and a
// client joins, walks about the town and leaves. No table may end a game that
// is already running.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/SrvHost.h"
#include "KaGame/GAME/SrvNetwork.h"
#include "support/BundledTables.h"
#include "support/GameHost.h"
#include "support/PoolLeak.h"
#include "support/ScriptedClient.h"
#include "support/TestSupport.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace ZeroedTablesTestLocal
{

namespace
{

constexpr uint32_t kFirstClient = 7;
constexpr int kShards = 4;
constexpr int kWalkFrames = 10;

// The names of the bundled rules tables, in file name order.
std::vector<std::string> sBundledTableNames()
{
    std::vector<std::string> vNames;
    for (const auto& tEntry :
         std::filesystem::directory_iterator(katest::SourceDir() / "data" / "DATA" / "GLOBAL" / "EXCEL"))
    {
        if (tEntry.path().extension() == ".txt")
        {
            vNames.push_back(tEntry.path().stem().string());
        }
    }
    std::sort(vNames.begin(), vNames.end());
    return vNames;
}

// The tables of one shard: every kShards-th from the shard's own on. Under
// the sanitizers a share of them (katest::PropertySeeds), spread over all.
std::vector<std::string> sShard(int nShard)
{
    const std::vector<std::string> vAll = sBundledTableNames();
    const size_t nTaken = katest::PropertySeeds(static_cast<uint32_t>(vAll.size()));
    std::vector<std::string> vTables;
    for (size_t nIndex = 0; nIndex < nTaken; ++nIndex)
    {
        const size_t nTable = nIndex * vAll.size() / nTaken;
        if (static_cast<int>(nTable % kShards) == nShard)
        {
            vTables.push_back(vAll[nTable]);
        }
    }
    return vTables;
}

// The table's text with its header kept and three rows whose every cell is 0.
std::string sZeroedText(const std::string& sTable)
{
    const katest::BundledTableText tText = katest::ReadBundledTable(sTable);
    std::string sOut;
    for (size_t nCell = 0; nCell < tText.vHeader.size(); ++nCell)
    {
        sOut += (nCell > 0 ? "\t" : "") + tText.vHeader[nCell];
    }
    sOut += "\n";
    for (int nRow = 0; nRow < 3; ++nRow)
    {
        for (size_t nCell = 0; nCell < tText.vHeader.size(); ++nCell)
        {
            sOut += nCell > 0 ? "\t0" : "0";
        }
        sOut += "\n";
    }
    return sOut;
}

class ZeroedTableTest : public ::testing::TestWithParam<std::string>
{
protected:
    // Generates every level of the first act in an act of its own.
    static void GenerateFirstAct()
    {
        const katest::TestPool tPool("ZeroedTables");
        SACT* ptAct = DungeonAllocAct(0, 4711, 0, nullptr, 0, tPool.Get(), 1, nullptr, nullptr);
        ASSERT_NE(ptAct, nullptr);
        SDRLG* ptDrlg = DungeonGetActDrlg(ptAct);
        for (LEVELID eLevel = 2; DataTablesGetLevelData(eLevel) != nullptr; ++eLevel)
        {
            if (DrlgGetActNum(eLevel) != 0)
            {
                continue;
            }
            if (SDRLGLEVEL* ptLevel = DrlgGetLevel(ptDrlg, eLevel); ptLevel != nullptr)
            {
                DrlgGenerateLevel(ptLevel);
            }
        }
        DungeonFreeAct(ptAct);
    }

    // Where the client's player stands; false when it has none.
    static bool PlayerAt(uint32_t dwClientId, int32_t* pnX, int32_t* pnY)
    {
        SGAMEDATA* ptGame = SrvLockGame(dwClientId);
        if (ptGame == nullptr)
        {
            return false;
        }
        SCLIENT* ptClient = ClientGetFromId(ptGame, dwClientId);
        const HUNIT hPlayer = ptClient != nullptr ? ClientGetPlayerUnit(ptClient, 0) : nullptr;
        if (hPlayer != nullptr)
        {
            *pnX = UnitGetPosX(hPlayer);
            *pnY = UnitGetPosY(hPlayer);
        }
        SrvUnlockGame(ptGame);
        return hPlayer != nullptr;
    }

    // Two clients, of the first and the last class, join a new game, enter
    // its act, run about and leave.
    static void Play()
    {
        katest::GameHost tHost;
        const katest::HostCallbacks tCallbacks;
        const uint16_t wGameId = tHost.CreateGame("Zeroed");
        ASSERT_NE(wGameId, 0);
        const katest::ScriptedClient atClients[] = {
            {kFirstClient, wGameId, "Zeroa", 0},
            {kFirstClient + 1, wGameId, "Zerob", static_cast<uint8_t>(NUM_CHARSTATS_CLASSES - 1)},
        };
        for (const katest::ScriptedClient& tClient : atClients)
        {
            ASSERT_TRUE(tHost.Enter(tClient)) << "client " << tClient.Id() << " did not enter the game";
        }
        const int32_t anSteps[][2] = {{20, 0}, {0, 20}, {-20, 0}, {0, -20}, {20, 20}, {-20, -20}};
        for (const katest::ScriptedClient& tClient : atClients)
        {
            int32_t nStartX = 0;
            int32_t nStartY = 0;
            ASSERT_TRUE(PlayerAt(tClient.Id(), &nStartX, &nStartY)) << "client " << tClient.Id() << " left";
            bool bMoved = false;
            for (const auto& anStep : anSteps)
            {
                int32_t nX = 0;
                int32_t nY = 0;
                ASSERT_TRUE(PlayerAt(tClient.Id(), &nX, &nY)) << "client " << tClient.Id() << " left";
                bMoved = bMoved || nX != nStartX || nY != nStartY;
                katest::SendRunToward(tClient.Id(), nX, nY, nX + anStep[0], nY + anStep[1]);
                tHost.StepFrames(kWalkFrames, tClient.Id());
            }
            EXPECT_TRUE(bMoved) << "the player of client " << tClient.Id() << " never moved";
        }
        for (const katest::ScriptedClient& tClient : atClients)
        {
            tClient.Leave();
        }
        SrvPumpNetwork();
        tHost.StepFrames(2, kFirstClient);
        EXPECT_EQ(katest::HostCallbacks::Leaves(), (std::vector<std::string>{"Zeroa", "Zerob"}));
    }

    katest::OverlaidBundle m_tBundle;
};

TEST_P(ZeroedTableTest, IsRefusedNamingItOrPlays)
{
    const std::string& sTable = GetParam();
    m_tBundle.Write("DATA/GLOBAL/EXCEL/" + sTable + ".txt", sZeroedText(sTable));
    const std::string sRefusal = m_tBundle.Load();
    if (!sRefusal.empty())
    {
        EXPECT_NE(sRefusal.find(sTable), std::string::npos)
            << "the refusal of the zeroed " << sTable << " does not name it: " << sRefusal;
        RecordProperty("refused", sRefusal);
        return;
    }
    GenerateFirstAct();
    Play();
}

std::string sParamName(const ::testing::TestParamInfo<std::string>& tInfo)
{
    return tInfo.param;
}

INSTANTIATE_TEST_SUITE_P(Shard0, ZeroedTableTest, ::testing::ValuesIn(sShard(0)), sParamName);
INSTANTIATE_TEST_SUITE_P(Shard1, ZeroedTableTest, ::testing::ValuesIn(sShard(1)), sParamName);
INSTANTIATE_TEST_SUITE_P(Shard2, ZeroedTableTest, ::testing::ValuesIn(sShard(2)), sParamName);
INSTANTIATE_TEST_SUITE_P(Shard3, ZeroedTableTest, ::testing::ValuesIn(sShard(3)), sParamName);

} // namespace

} // namespace ZeroedTablesTestLocal
