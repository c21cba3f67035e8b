// A client joins a host game over the in-process transport with a new
// character, a save it uploads or a save the host holds, is placed in town and
// reaches the game; leaving hands the host the same save.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmdQueue.h"
#include "KaGame/GAME/SrvHost.h"
#include "KaGame/GAME/SrvJoin.h"
#include "KaGame/GAME/SrvNetwork.h"
#include "support/BundledTables.h"
#include "support/GameHost.h"
#include "support/PacketReader.h"
#include "support/ScriptedClient.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace JoinPlayerTestLocal
{

namespace
{

using katest::Bytes;

constexpr uint32_t CLIENT = 9;
constexpr size_t UPLOAD_CHUNK = 200;

// What the host was handed on leaving.
struct SHOSTSAVES
{
    std::vector<Bytes> vSaves;
    int nUnchanged = 0;
};
SHOSTSAVES sgtSaves;

void sSave(uint32_t*, const char*, const char*, const void* pBlock, uint32_t dwSize, uint32_t)
{
    const auto* pbBlock = static_cast<const uint8_t*>(pBlock);
    sgtSaves.vSaves.emplace_back(pbBlock, pbBlock + dwSize);
}

void sUnchanged(uint32_t*, const char*, const char*)
{
    ++sgtSaves.nUnchanged;
}

enum class ESource
{
    NEW,
    UPLOADED,
    HOST,
};

// The game commands' ids in the order sent.
std::vector<uint8_t> sCommandIds(const std::vector<katest::ServerCommand>& vCommands)
{
    std::vector<uint8_t> vIds;
    for (const katest::ServerCommand& vCommand : vCommands)
    {
        vIds.push_back(vCommand[0]);
    }
    return vIds;
}

class JoinPlayerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { sm_pTables = std::make_unique<katest::BundledTables>(); }
    static void TearDownTestSuite() { sm_pTables.reset(); }

    void SetUp() override
    {
        sgtSaves = SHOSTSAVES{};
        m_tCallbacks.Table()->fpSaveDatabaseCharacter = &sSave;
        m_tCallbacks.Table()->fpCharacterSaved = &sUnchanged;
    }

    // Joins with the save from the source, runs frames until the client is
    // in the game and answers the game commands' ids it got.
    std::vector<uint8_t> Enter(ESource eSource, const Bytes& vSave)
    {
        const uint16_t wGameId = m_tHost.CreateGame("Entry");
        katest::ScriptedClient tClient(CLIENT, wGameId, "Entrant");
        tClient.Join();
        SrvPumpNetwork();
        if (eSource == ESource::UPLOADED)
        {
            SGAMEDATA* ptGame = SrvLockGame(CLIENT);
            EXPECT_NE(ptGame, nullptr);
            ptGame->bGameType = 1; // a game whose clients keep their saves
            SrvUnlockGame(ptGame);
            for (size_t nAt = 0; nAt < vSave.size(); nAt += UPLOAD_CHUNK)
            {
                const size_t nLength = std::min(UPLOAD_CHUNK, vSave.size() - nAt);
                katest::SendSystem(
                    CLIENT,
                    katest::SysUpload(static_cast<uint8_t>(nLength), static_cast<uint32_t>(vSave.size()),
                                      Bytes(vSave.begin() + static_cast<std::ptrdiff_t>(nAt),
                                            vSave.begin() + static_cast<std::ptrdiff_t>(nAt + nLength))));
            }
            SrvPumpNetwork();
        }
        if (eSource == ESource::HOST)
        {
            uint64_t qwKey = 0x55;
            EXPECT_EQ(SrvRecvDatabaseCharacter(CLIENT, vSave.data(), static_cast<uint32_t>(vSave.size()),
                                               static_cast<uint32_t>(vSave.size()), 0, 0, &qwKey,
                                               katest::HostCallbacks::TokenFor(CLIENT)),
                      static_cast<uint32_t>(vSave.size()));
        }
        tClient.JoinAct();
        SrvPumpNetwork();
        std::vector<katest::ServerCommand> vGame;
        bool bInGame = false;
        for (int nFrame = 0; nFrame < 50 && !bInGame; ++nFrame)
        {
            m_tHost.Step(40);
            bool bValid = false;
            const std::vector<katest::ServerCommand> vMore = katest::TakeServerCommands(CLIENT, &bValid);
            EXPECT_TRUE(bValid);
            bInGame =
                std::find(vMore.begin(), vMore.end(), katest::ServerCommand{SYSBYTE_IN_GAME}) != vMore.end();
            vGame.insert(vGame.end(), vMore.begin(), vMore.end());
        }
        EXPECT_TRUE(bInGame);
        m_vLastCommands = vGame;
        return sCommandIds(vGame);
    }

    void Leave()
    {
        katest::ScriptedClient(CLIENT, 0, "Entrant").Leave();
        SrvPumpNetwork();
        for (int nFrame = 0; nFrame < 10; ++nFrame)
        {
            m_tHost.Step(40);
        }
    }

    static inline std::unique_ptr<katest::BundledTables> sm_pTables;
    std::vector<katest::ServerCommand> m_vLastCommands;
    katest::GameHost m_tHost;
    katest::HostCallbacks m_tCallbacks;
};

// The act init, the player's unit, its rooms, its spot and 0x7E, in that
// order.
void sExpectPlacement(const std::vector<uint8_t>& vIds)
{
    const auto itAct = std::find(vIds.begin(), vIds.end(), 0x03);
    const auto itUnit = std::find(vIds.begin(), vIds.end(), 0x0B);
    const auto itRoom = std::find(itAct, vIds.end(), 0x07);
    const auto itSpot = std::find(itRoom, vIds.end(), 0x15);
    const auto itLast = std::find(itSpot, vIds.end(), 0x7E);
    EXPECT_TRUE(itUnit < itAct);
    EXPECT_NE(itRoom, vIds.end());
    EXPECT_NE(itSpot, vIds.end());
    EXPECT_NE(itLast, vIds.end());
}

// After a reset the server plays a join byte for byte as a freshly started
// one, though it held games, their names, a client and a moved slot cursor.
TEST_F(JoinPlayerTest, AResetServerPlaysAJoinAsAFreshOne)
{
    constexpr uint8_t kItemToOwner = 0x9D;
    constexpr uint8_t kItemToWorld = 0x9C;
    // Without a fixed seed a game's seed comes from the wall clock.
    constexpr int32_t kSeed = 4711;
    SrvSetFixedSeed(kSeed);
    Enter(ESource::NEW, {});
    const std::vector<katest::ServerCommand> vFresh = m_vLastCommands;
    ASSERT_NE(m_tHost.CreateGame("Held"), 0);
    ASSERT_NE(m_tHost.CreateGame("Entry"), 0);

    m_tHost.Reset();
    SrvInstallCallbacks(m_tCallbacks.Table());
    EXPECT_EQ(SrvCountUsedSlots(), 0);
    EXPECT_EQ(SrvGetSlotCursor(), 1);
    EXPECT_EQ(katest::GameHost::LiveEntries(), 0);
    EXPECT_EQ(ClientFindIdByName("Entrant"), 0u);
    Enter(ESource::NEW, {});
    // Items made without a parent seed take theirs from the wall clock, so
    // the item commands (0x9C, 0x9D) are compared by id and length; every
    // other command byte for byte.
    ASSERT_EQ(m_vLastCommands.size(), vFresh.size());
    for (size_t nCommand = 0; nCommand < vFresh.size(); ++nCommand)
    {
        const katest::ServerCommand& vNow = m_vLastCommands[nCommand];
        const katest::ServerCommand& vThen = vFresh[nCommand];
        ASSERT_FALSE(vThen.empty());
        if (vThen[0] == kItemToOwner || vThen[0] == kItemToWorld)
        {
            EXPECT_EQ(vNow.size(), vThen.size()) << "command " << nCommand;
            EXPECT_EQ(vNow[0], vThen[0]) << "command " << nCommand;
        }
        else
        {
            EXPECT_EQ(vNow, vThen) << "command " << nCommand;
        }
    }
    SGAMEDATA* ptGame = SrvLockGameByKey(SrvGetSlotKey(1));
    ASSERT_NE(ptGame, nullptr);
    EXPECT_STREQ(ptGame->szGameName, "Entry");
    SrvUnlockGame(ptGame);
}

TEST_F(JoinPlayerTest, NewUploadedAndHostSavesEnterTheGameAndAnUnchangedSaveComesBack)
{
    // A new character; leaving hands its first save to the host.
    sExpectPlacement(Enter(ESource::NEW, {}));
    Leave();
    ASSERT_EQ(sgtSaves.vSaves.size(), 1u);
    const Bytes vBlock = sgtSaves.vSaves[0];
    ASSERT_GT(vBlock.size(), 2u);
    // The host's block is the save after its 16-bit length.
    const Bytes vSave(vBlock.begin() + 2, vBlock.end());

    for (const ESource eSource : {ESource::UPLOADED, ESource::HOST})
    {
        SCOPED_TRACE(eSource == ESource::HOST ? "host save" : "uploaded save");
        sgtSaves = SHOSTSAVES{};
        sExpectPlacement(Enter(eSource, vSave));
        Leave();
        if (eSource == ESource::HOST)
        {
            // Nothing changed: the host is told so and gets no save.
            EXPECT_EQ(sgtSaves.nUnchanged, 1);
            EXPECT_TRUE(sgtSaves.vSaves.empty());
        }
    }
}

// The item commands (0x9C, 0x9D) among the commands.
size_t sItemCommands(const std::vector<katest::ServerCommand>& vCommands)
{
    return static_cast<size_t>(std::count_if(vCommands.begin(), vCommands.end(),
                                             [](const katest::ServerCommand& v)
                                             { return v[0] == 0x9C || v[0] == 0x9D; }));
}

// A character that comes back from its save is told of every item it carries
// and, after its hotkeys, of the skill in its left and then its right hand,
// followed by its vitals.
TEST_F(JoinPlayerTest, AReturningCharacterLearnsItsItemsAndTheSkillsInItsHands)
{
    Enter(ESource::NEW, {});
    const size_t nNewItems = sItemCommands(m_vLastCommands);
    Leave();
    ASSERT_EQ(sgtSaves.vSaves.size(), 1u);
    const Bytes vSave(sgtSaves.vSaves[0].begin() + 2, sgtSaves.vSaves[0].end());
    EXPECT_GT(nNewItems, 0u) << "a new character starts with items";

    Enter(ESource::UPLOADED, vSave);
    const std::vector<katest::ServerCommand>& vCommands = m_vLastCommands;
    EXPECT_EQ(sItemCommands(vCommands), nNewItems) << "the same items, announced again";
    const auto itUnit = std::find_if(vCommands.begin(), vCommands.end(),
                                     [](const katest::ServerCommand& v) { return v[0] == 0x0B; });
    ASSERT_NE(itUnit, vCommands.end());
    std::vector<uint8_t> vHands;
    auto itLastHand = vCommands.end();
    for (auto it = itUnit; it != vCommands.end(); ++it)
    {
        if ((*it)[0] == 0x23)
        {
            ASSERT_EQ(it->size(), 13u);
            vHands.push_back((*it)[6]);
            itLastHand = it;
        }
    }
    EXPECT_EQ(vHands, (std::vector<uint8_t>{1, 0})) << "left hand, then right hand";
    ASSERT_NE(itLastHand, vCommands.end());
    const bool bVitals =
        std::any_of(itLastHand, vCommands.end(),
                    [](const katest::ServerCommand& v) { return v[0] == 0x18 || v[0] == 0x95; });
    EXPECT_TRUE(bVitals) << "a forced life update follows";
    Leave();
}

// The joining client hears of no skill selection of its player before it is
// told which unit is its own (0x0B): the loader selects the stored skills
// without a word, and the two selections follow 0x0B, left hand then right,
// once each, whether the character is new, uploaded or held by the host.
TEST_F(JoinPlayerTest, NoSelectionReachesTheClientBeforeItsOwnUnit)
{
    Bytes vSave;
    for (const ESource eSource : {ESource::NEW, ESource::UPLOADED, ESource::HOST})
    {
        SCOPED_TRACE(eSource == ESource::NEW    ? "new"
                     : eSource == ESource::HOST ? "host save"
                                                : "uploaded save");
        sgtSaves = SHOSTSAVES{};
        Enter(eSource, vSave);
        const std::vector<katest::ServerCommand> vCommands = m_vLastCommands;
        const auto itUnit = std::find_if(vCommands.begin(), vCommands.end(),
                                         [](const katest::ServerCommand& v) { return v[0] == 0x0B; });
        ASSERT_NE(itUnit, vCommands.end());
        EXPECT_TRUE(std::none_of(vCommands.begin(), itUnit,
                                 [](const katest::ServerCommand& v) { return v[0] == 0x23; }));
        std::vector<katest::ServerCommand> vSelections;
        std::copy_if(itUnit, vCommands.end(), std::back_inserter(vSelections),
                     [](const katest::ServerCommand& v) { return v[0] == 0x23; });
        ASSERT_EQ(vSelections.size(), 2u);
        EXPECT_EQ(vSelections[0][6], 1) << "left hand first";
        EXPECT_EQ(vSelections[1][6], 0);
        // The selections name the player's own unit.
        EXPECT_TRUE(std::equal(vSelections[0].begin() + 1, vSelections[0].begin() + 6, itUnit->begin() + 1));
        Leave();
        if (eSource == ESource::NEW)
        {
            ASSERT_EQ(sgtSaves.vSaves.size(), 1u);
            vSave = Bytes(sgtSaves.vSaves[0].begin() + 2, sgtSaves.vSaves[0].end());
        }
    }
}

} // namespace

} // namespace JoinPlayerTestLocal
