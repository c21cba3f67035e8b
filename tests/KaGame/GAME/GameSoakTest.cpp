// A soak of whole games played through client bytes on the bundled tables:
// four scripted clients a game run, fight with their class skills, pick up
// and drop items and gold, take warp tiles, waypoints and object clicks, die
// and revive, leave and come back (as new characters or with the save the
// server sent them, which knows every waypoint) while monsters, summons and
// missiles live. Each game seed plays deterministically, wherever the heap
// places its records: a second test plays seeds twice and compares every
// frame's commands, and each closing line ends with a digest of the whole
// play's commands, so that plays in other processes compare. Besides the
// assertions and sanitizer reports that end the process, every few frames
// the soak checks that no item is lost or made from nothing, that no gold
// comes from nowhere, that a gold drop moves exactly its amount, that the
// server sends only commands a client can split and drops no client, and
// that the heap holds what it held before the game once the game has ended
// (when the game read no map or tile file the process had not cached yet).
//
// CI plays the seeds of sgcCiSeeds for CI_FRAMES frames each. By hand:
//   KA_SOAK_SEEDS=1-240,977 KA_SOAK_FRAMES=20000 GameTests --gtest_filter='GameSoak*'
// (KA_SOAK_TRACE=1 prints the frame every 500 frames, so that an assertion
// that ends the process can be placed; KA_SOAK_DUMP=folder writes every
// command sent and every frame's digest to folder/seed-N.txt, so that two
// plays of a seed, in two builds, say, can be compared line by line;
// KA_SOAK_NO_REUSE=1 plays with pools that never hand an address out twice,
// as under the address sanitizer).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DRLG/DrlgPreset.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaCommon/Waypoint/Waypoint.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmdQueue.h"
#include "KaGame/GAME/SCmdWire.h"
#include "KaGame/GAME/SrvHost.h"
#include "KaGame/GAME/SrvNetwork.h"
#include "KaGame/PLAYER/PlrSaveInternal.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/KaCMP/KaCMP.h"
#include "Platform/Palu/Palu.h"
#include "Platform/KaNet/KaNet.h"
#include "support/BundledTables.h"
#include "support/GameHost.h"
#include "support/PacketReader.h"
#include "support/PoolLeak.h"
#include "support/ScriptedClient.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace GameSoakTestLocal
{

namespace
{

using katest::Bytes;

// Seeds that CI plays, and how long. Widen the list as faults are mended.
constexpr uint32_t sgcCiSeeds[] = {3, 9, 13, 50, 76};
constexpr uint32_t CI_FRAMES = 2000;
// Seeds that CI plays twice over, and how long.
constexpr uint32_t sgcReplaySeeds[] = {3, 9, 13, 76};
constexpr uint32_t REPLAY_FRAMES = 1500;
// Seeds that CI plays with and without freed addresses handed out again, and
// how long: far enough for a waypoint to be made in a room at the address of
// a room freed after a player arrived in it by waypoint.
constexpr uint32_t sgcReuseSeeds[] = {108};
constexpr uint32_t REUSE_FRAMES = 1300;

constexpr int SOAK_PLAYERS = 4;
constexpr uint32_t FIRST_CLIENT = 61;
constexpr uint32_t FRAME_MS = 40;
constexpr size_t UPLOAD_CHUNK = 200;
constexpr int32_t PLAYER_CLASSES = 7;
constexpr uint8_t SAVE_CHUNK_COMMAND = 0xB2;
constexpr size_t SAVE_CHUNK_HEAD = 7;
// Frames a join may take before it counts as refused.
constexpr uint32_t JOIN_PATIENCE = 120;
constexpr uint32_t PING_EVERY = 250;
constexpr uint32_t CHECK_EVERY = 2;
constexpr uint32_t TRACE_EVERY = 500;
constexpr uint64_t FNV_BASIS = 1469598103934665603ULL;
constexpr uint64_t FNV_PRIME = 1099511628211ULL;

struct SSOAKPLAN
{
    std::vector<uint32_t> vSeeds;
    uint32_t dwFrames = CI_FRAMES;
    bool bTrace = false;
    bool bNoReuse = false;
    std::string sDumpFolder;
};

// "1-240,977": ranges and single seeds separated by commas.
std::vector<uint32_t> sParseSeeds(const std::string& sText)
{
    std::vector<uint32_t> vSeeds;
    std::stringstream tIn(sText);
    std::string sPart;
    while (std::getline(tIn, sPart, ','))
    {
        const size_t nDash = sPart.find('-');
        const auto dwFirst = static_cast<uint32_t>(std::strtoul(sPart.c_str(), nullptr, 10));
        const auto dwLast = nDash == std::string::npos
                                ? dwFirst
                                : static_cast<uint32_t>(std::strtoul(sPart.c_str() + nDash + 1, nullptr, 10));
        for (uint32_t dwSeed = dwFirst; dwSeed <= dwLast; ++dwSeed)
        {
            vSeeds.push_back(dwSeed);
        }
    }
    return vSeeds;
}

SSOAKPLAN sPlan()
{
    SSOAKPLAN tPlan;
    tPlan.vSeeds.assign(std::begin(sgcCiSeeds), std::end(sgcCiSeeds));
    if (const char* szSeeds = std::getenv("KA_SOAK_SEEDS"); szSeeds != nullptr && *szSeeds != '\0')
    {
        tPlan.vSeeds = sParseSeeds(szSeeds);
    }
    if (const char* szFrames = std::getenv("KA_SOAK_FRAMES"); szFrames != nullptr && *szFrames != '\0')
    {
        tPlan.dwFrames = static_cast<uint32_t>(std::strtoul(szFrames, nullptr, 10));
    }
    const char* szTrace = std::getenv("KA_SOAK_TRACE");
    tPlan.bTrace = szTrace != nullptr && *szTrace != '\0' && *szTrace != '0';
    const char* szNoReuse = std::getenv("KA_SOAK_NO_REUSE");
    tPlan.bNoReuse = szNoReuse != nullptr && *szNoReuse != '\0' && *szNoReuse != '0';
    if (const char* szDump = std::getenv("KA_SOAK_DUMP"); szDump != nullptr)
    {
        tPlan.sDumpFolder = szDump;
    }
    return tPlan;
}

// The server's warnings while a seed plays: a warning marks a fault the game
// went on after (a unit dropped, a record refused), so the soak fails on it.
struct SSOAKREPORTS
{
    bool bTrace = false;
    std::vector<std::string> vWarnings;
};

void sSoakLogSink(const char* szLine, void* pContext)
{
    auto* ptReports = static_cast<SSOAKREPORTS*>(pContext);
    if (ptReports->bTrace)
    {
        std::fprintf(stderr, "[log] %s\n", szLine);
    }
    if (std::strncmp(szLine, "Warning: ", 9) == 0)
    {
        ptReports->vWarnings.emplace_back(szLine);
    }
}

// The save with every waypoint known in its first difficulty, its checksum
// made again; unchanged when it has no waypoint section.
Bytes sSaveKnowingEveryWaypoint(Bytes vSave)
{
    const uint8_t bSection[] = {0x57, 0x53, 0x01, 0x00, 0x00, 0x00, SAVE_WAYPOINT_SIZE, 0x00};
    const auto itSection = std::search(vSave.begin(), vSave.end(), std::begin(bSection), std::end(bSection));
    if (itSection == vSave.end() || vSave.end() - itSection < SAVE_WAYPOINT_HEAD + WAYPOINT_HISTORY_SIZE)
    {
        return vSave;
    }
    uint8_t* pHistory = &*itSection + SAVE_WAYPOINT_HEAD;
    SWAYPOINTHISTORY tHistory{};
    if (!WaypointLoad(&tHistory, pHistory))
    {
        return vSave;
    }
    LEVELID eLevel = 0;
    for (uint16_t wWaypoint = 0; WaypointGetLevel(wWaypoint, &eLevel); ++wWaypoint)
    {
        WaypointSet(&tHistory, wWaypoint);
    }
    WaypointSave(&tHistory, pHistory);
    PlrSavePut(vSave.data(), SAVE_CHECKSUM_FIELD, 0);
    PlrSavePut(vSave.data(), SAVE_CHECKSUM_FIELD,
               PaluComputeChecksum(vSave.data(), static_cast<uint32_t>(vSave.size())));
    return vSave;
}

// Every level a waypoint leads to.
std::vector<LEVELID> sWaypointLevels()
{
    std::vector<LEVELID> vLevels;
    LEVELID eLevel = 0;
    for (uint16_t wWaypoint = 0; WaypointGetLevel(wWaypoint, &eLevel); ++wWaypoint)
    {
        vLevels.push_back(eLevel);
    }
    return vLevels;
}

Bytes sCommand(uint8_t bId, std::initializer_list<std::pair<int, uint32_t>> tFields)
{
    Bytes vCommand{bId};
    for (const auto& [nSize, dwValue] : tFields)
    {
        for (int i = 0; i < nSize; ++i)
        {
            vCommand.push_back(static_cast<uint8_t>(dwValue >> (8 * i)));
        }
    }
    return vCommand;
}

// Every unit of the type the game lists (its warp tile list for tiles); the
// game keeps items in its fourth table and missiles in its fifth.
template <typename FN> void sForEachUnit(SGAMEDATA* ptGame, int32_t eType, FN&& fnVisit)
{
    if (eType == UNIT_TILE)
    {
        for (SUNIT* ptUnit = ptGame->ptWarpTileList; ptUnit != nullptr; ptUnit = ptUnit->ptGameListNext)
        {
            fnVisit(ptUnit);
        }
        return;
    }
    const int nTable = eType == UNIT_ITEM ? 3 : eType == UNIT_MISSILE ? 4 : eType;
    for (SUNIT* ptBucket : ptGame->ptUnitLists[nTable])
    {
        for (SUNIT* ptUnit = ptBucket; ptUnit != nullptr; ptUnit = ptUnit->ptGameListNext)
        {
            fnVisit(ptUnit);
        }
    }
}

// The items an inventory holds, and the items socketed in them.
template <typename FN> void sForEachHeldItem(SINVENTORY* hInventory, FN&& fnVisit)
{
    if (hInventory == nullptr)
    {
        return;
    }
    for (HUNIT hItem = INVENTORYGetFirstItem(hInventory); hItem != nullptr;
         hItem = INVENTORYGetNextItem(hItem))
    {
        fnVisit(hItem);
        sForEachHeldItem(hItem->ptInventory, fnVisit);
    }
}

int64_t sGold(HUNIT hPlayer)
{
    return static_cast<int64_t>(StatsGetUnitStat(hPlayer, STAT_GOLD, 0)) +
           StatsGetUnitStat(hPlayer, STAT_STASH_GOLD, 0);
}

// Where every item of the game stands at one frame.
struct SLEDGER
{
    // Item id -> the unit id of the player holding it (0 for another holder).
    std::map<uint32_t, uint32_t> mHeld;
    // Item id -> its class and its node kind in the holder's inventory.
    std::map<uint32_t, std::pair<int32_t, int32_t>> mHeldClass;
    // Ground items; gold piles with their amount.
    std::set<uint32_t> sGround;
    std::map<uint32_t, int64_t> mGroundGold;
    // Every item the game lists, with its class.
    std::set<uint32_t> sListed;
    std::map<uint32_t, int32_t> mListedClass;
    std::set<uint32_t> sStacks;
    // Player unit id -> gold carried and stashed.
    std::map<uint32_t, int64_t> mPlayerGold;
    // Played players who are dying or dead: their worn items go to the
    // corpse as copies, so the originals leave the game.
    std::set<uint32_t> sDead;
};

enum class ESLOT
{
    Out,
    Joining,
    In,
    Leaving,
};

struct SSLOT
{
    uint32_t dwClientId = 0;
    ESLOT eState = ESLOT::Out;
    std::string sName;
    uint8_t bClass = 0;
    uint32_t dwSince = 0; // frame the state began
    bool bWithSave = false;
    // The save download in progress and the last whole save per character.
    Bytes vChunks;
    uint32_t dwChunkTotal = 0;
    uint32_t dwWaypointObject = 0;
    // Actions left of a trip by waypoint once one is begun.
    int nWaypointPlan = 0;
    uint32_t dwLastPickup = 0;
    Bytes vLastCommand;
};

std::map<std::string, Bytes> sgmSaves;

class GameSoakTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { sm_pTables = std::make_unique<katest::BundledTables>(); }
    static void TearDownTestSuite() { sm_pTables.reset(); }

    void TearDown() override { SrvSetFixedSeed(m_nOldSeed); }

    // Plays one game seed for the frames; answers false on the first fault.
    void PlaySeed(uint32_t dwSeed, uint32_t dwFrames, bool bTrace);
    const std::vector<uint64_t>& FrameDigests() const { return m_vFrameDigests; }

private:
    std::string Where() const
    {
        return "seed " + std::to_string(m_dwSeed) + " frame " + std::to_string(m_dwFrame) + ": ";
    }
    void Fault(const std::string& sText)
    {
        if (!m_bFaulted)
        {
            ADD_FAILURE() << Where() << sText;
        }
        m_bFaulted = true;
    }
    uint32_t Rand(uint32_t dwRange)
    {
        return dwRange == 0 ? 0 : static_cast<uint32_t>(m_tRandom() % dwRange);
    }
    HUNIT Player(SGAMEDATA* ptGame, const SSLOT& tSlot) const
    {
        SCLIENT* ptClient = ptGame != nullptr ? ClientGetFromId(ptGame, tSlot.dwClientId) : nullptr;
        return ptClient != nullptr ? ClientGetPlayerUnit(ptClient, 0) : nullptr;
    }
    void SendGame(SSLOT& tSlot, const Bytes& vCommand)
    {
        tSlot.vLastCommand = vCommand;
        KaNetQueueIncoming(KANET_CHANNEL_GAME, tSlot.dwClientId, vCommand.data(),
                           static_cast<int>(vCommand.size()));
    }

    // Folds the bytes into the digest of the frame's commands.
    void Digest(const uint8_t* pbData, size_t nSize)
    {
        for (size_t i = 0; i < nSize; ++i)
        {
            m_qwFrameDigest = (m_qwFrameDigest ^ pbData[i]) * FNV_PRIME;
        }
    }

    // Creates the soak's game; false when the host refuses it.
    bool NewGame();
    void Join(SSLOT* ptSlot);
    void Leave(SSLOT* ptSlot);
    void Read(SSLOT* ptSlot);
    void Act(SGAMEDATA* ptGame, SSLOT* ptSlot);
    void Entered(SGAMEDATA* ptGame, SSLOT* ptSlot);
    SLEDGER Ledger(SGAMEDATA* ptGame);
    void Compare(const SLEDGER& tBefore, const SLEDGER& tAfter);
    void CheckGoldDrop(SGAMEDATA* ptGame);

    static inline std::unique_ptr<katest::BundledTables> sm_pTables;
    katest::GameHost m_tHost;
    int32_t m_nOldSeed = SrvGetFixedSeed();
    std::mt19937 m_tRandom;
    uint32_t m_dwSeed = 0;
    uint32_t m_dwFrame = 0;
    uint16_t m_wGameId = 0;
    uint32_t m_dwNextName = 0;
    bool m_bFaulted = false;
    SSLOT m_tSlots[SOAK_PLAYERS];
    std::vector<LEVELID> m_vWaypointLevels;
    // A gold drop sent this frame: the player, his gold before, the amount
    // and the piles there were.
    struct SGOLDDROP
    {
        uint32_t dwPlayerId;
        int64_t nGoldBefore;
        int64_t nAmount;
        std::map<uint32_t, int64_t> mPilesBefore;
    };
    std::optional<SGOLDDROP> m_tGoldDrop;
    // Gold piles seen on the ground since the last check, with their amount:
    // a pile may fall (from a player, a monster or an object) and be picked up
    // again between two checks.
    std::map<uint32_t, int64_t> m_mPilesSinceCheck;
    // What the seed's play reached, for its closing line.
    std::set<int32_t> m_sLevels;
    int m_nMonsterTargets = 0;
    int m_nPickups = 0;
    int m_nWarps = 0;
    int m_nJoins = 0;
    SGAMEDATA* m_ptGameNow = nullptr;
    int m_nRefusedJoins = 0;
    int m_nSaveJoins = 0;
    // A digest (FNV-1a) of every command sent to each client, one a frame.
    uint64_t m_qwFrameDigest = FNV_BASIS;
    std::vector<uint64_t> m_vFrameDigests;

protected:
    // Where every command and frame digest goes, when asked for (KA_SOAK_DUMP).
    std::unique_ptr<FILE, int (*)(FILE*)> m_pDump{nullptr, &std::fclose};
};

bool GameSoakTest::NewGame()
{
    m_wGameId = m_tHost.CreateGame("Soak");
    SGAMEDATA* ptGame = m_wGameId == 0 ? nullptr : SrvLockGameByKey(SrvGetSlotKey(m_wGameId));
    if (ptGame == nullptr)
    {
        return false;
    }
    ptGame->bGameType = 1; // clients keep their saves and may bring them
    SrvUnlockGame(ptGame);
    return true;
}

void GameSoakTest::Join(SSLOT* ptSlot)
{
    // Each join comes over a connection of its own, as over TCP: a slot whose
    // last connection the server removed joins again on a new one.
    KaNetOpenClient(ptSlot->dwClientId);
    const auto itSave = sgmSaves.find(ptSlot->sName);
    ptSlot->bWithSave = itSave != sgmSaves.end() && !ptSlot->sName.empty() && Rand(6) != 0;
    if (!ptSlot->bWithSave)
    {
        // A new character: a new name of letters and a class.
        uint32_t dwName = m_dwNextName++;
        ptSlot->sName = std::string("Soak") + static_cast<char>('A' + (ptSlot - m_tSlots));
        do
        {
            ptSlot->sName += static_cast<char>('a' + dwName % 26);
            dwName /= 26;
        } while (dwName != 0);
        ptSlot->bClass = static_cast<uint8_t>(Rand(PLAYER_CLASSES));
    }
    katest::ScriptedClient tClient(ptSlot->dwClientId, m_wGameId, ptSlot->sName, ptSlot->bClass);
    tClient.Join();
    SrvPumpNetwork();
    if (ptSlot->bWithSave)
    {
        const Bytes vSave = sSaveKnowingEveryWaypoint(itSave->second);
        for (size_t nAt = 0; nAt < vSave.size(); nAt += UPLOAD_CHUNK)
        {
            const size_t nLength = std::min(UPLOAD_CHUNK, vSave.size() - nAt);
            katest::SendSystem(
                ptSlot->dwClientId,
                katest::SysUpload(static_cast<uint8_t>(nLength), static_cast<uint32_t>(vSave.size()),
                                  Bytes(vSave.begin() + static_cast<std::ptrdiff_t>(nAt),
                                        vSave.begin() + static_cast<std::ptrdiff_t>(nAt + nLength))));
        }
        SrvPumpNetwork();
        ++m_nSaveJoins;
    }
    tClient.JoinAct();
    SrvPumpNetwork();
    ptSlot->eState = ESLOT::Joining;
    ptSlot->dwSince = m_dwFrame;
    ++m_nJoins;
}

void GameSoakTest::Leave(SSLOT* ptSlot)
{
    // Called under the game's lock: the leave is taken by the next network
    // pump, after the lock is given back (the pump takes the game table's lock
    // before a game's).
    katest::ScriptedClient(ptSlot->dwClientId, 0, ptSlot->sName).Leave();
    ptSlot->eState = ESLOT::Leaving;
    ptSlot->dwSince = m_dwFrame;
}

// Takes what the server sent the client: the game commands must split, the
// save chunks make up the character's save.
void GameSoakTest::Read(SSLOT* ptSlot)
{
    bool bValid = true;
    const std::vector<katest::ServerCommand> vCommands =
        katest::TakeServerCommands(ptSlot->dwClientId, &bValid);
    if (!bValid)
    {
        Fault("the server sent " + ptSlot->sName + " game bytes that do not split into commands");
    }
    if (ptSlot->eState == ESLOT::Joining &&
        std::any_of(vCommands.begin(), vCommands.end(),
                    [](const katest::ServerCommand& tCommand) { return tCommand[0] == SYSBYTE_IN_GAME; }))
    {
        ptSlot->eState = ESLOT::In;
        ptSlot->dwSince = m_dwFrame;
    }
    std::vector<katest::ServerCommand> vSystem;
    for (const Bytes& vMessage : katest::TakeSystemMessages(ptSlot->dwClientId))
    {
        katest::SplitServerCommands(vMessage.data(), vMessage.size(), &vSystem);
    }
    // Whom each command went to, its length and its bytes.
    const auto fnDigest = [&](const std::vector<katest::ServerCommand>& vList)
    {
        for (const katest::ServerCommand& tCommand : vList)
        {
            const uint32_t dwHead[] = {ptSlot->dwClientId, static_cast<uint32_t>(tCommand.size())};
            Digest(reinterpret_cast<const uint8_t*>(dwHead), sizeof(dwHead));
            Digest(tCommand.data(), tCommand.size());
            if (m_pDump != nullptr)
            {
                std::fprintf(m_pDump.get(), "%u:", ptSlot->dwClientId);
                for (const uint8_t bByte : tCommand)
                {
                    std::fprintf(m_pDump.get(), " %02X", bByte);
                }
                std::fprintf(m_pDump.get(), "\n");
            }
        }
    };
    fnDigest(vCommands);
    fnDigest(vSystem);
    for (const katest::ServerCommand& tChunk : vSystem)
    {
        if (tChunk.size() < SAVE_CHUNK_HEAD || tChunk[0] != SAVE_CHUNK_COMMAND)
        {
            continue;
        }
        if (tChunk[2] != 0)
        {
            ptSlot->vChunks.clear();
        }
        ptSlot->dwChunkTotal = SCmdGetDword(tChunk.data(), 3);
        ptSlot->vChunks.insert(ptSlot->vChunks.end(), tChunk.begin() + SAVE_CHUNK_HEAD, tChunk.end());
        if (ptSlot->vChunks.size() == ptSlot->dwChunkTotal)
        {
            sgmSaves[ptSlot->sName] = ptSlot->vChunks;
            ptSlot->vChunks.clear();
        }
    }
}

// A player who has just come in: some of its class skills at random levels
// and mana to use them.
void GameSoakTest::Entered(SGAMEDATA* ptGame, SSLOT* ptSlot)
{
    HUNIT hPlayer = Player(ptGame, *ptSlot);
    if (hPlayer == nullptr)
    {
        Fault(ptSlot->sName + " is in the game without a player unit");
        return;
    }
    const int32_t nClass = UnitGetClass(hPlayer);
    for (int32_t nSkill = 0; nSkill < sgptDataTables->nSkillStats; ++nSkill)
    {
        const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
        if (ptRow != nullptr && ptRow->nCharClass == nClass && Rand(3) == 0)
        {
            SkillsSetLevel(hPlayer, nSkill, 1 + static_cast<int32_t>(Rand(12)), 0, __FILE__, __LINE__);
        }
    }
    StatsSetUnitStat(hPlayer, STAT_MAX_MANA, 500 << 8, 0);
    StatsSetUnitStat(hPlayer, STAT_MANA, 500 << 8, 0);
}

// One command of a player in the game, chosen by the soak's draw.
void GameSoakTest::Act(SGAMEDATA* ptGame, SSLOT* ptSlot)
{
    HUNIT hPlayer = Player(ptGame, *ptSlot);
    if (hPlayer == nullptr || UnitGetRoom(hPlayer) == nullptr)
    {
        return;
    }
    if (SUnitIsDead(hPlayer))
    {
        if (Rand(20) == 0)
        {
            SendGame(*ptSlot, {65});
        }
        return;
    }
    const int32_t nX = UnitGetPosX(hPlayer);
    const int32_t nY = UnitGetPosY(hPlayer);
    m_sLevels.insert(DungeonGetRoomLevelId(UnitGetRoom(hPlayer)));
    // The nearest unit of the type that the test takes, within the range.
    const auto fnNearest = [&](int32_t eType, int32_t nRange, auto&& fnTake)
    {
        HUNIT hBest = nullptr;
        int32_t nBest = nRange + 1;
        sForEachUnit(ptGame, eType,
                     [&](HUNIT hUnit)
                     {
                         if (UnitGetRoom(hUnit) == nullptr || !fnTake(hUnit))
                         {
                             return;
                         }
                         const int32_t nDistance = UnitGetDistance(hPlayer, hUnit);
                         if (nDistance < nBest)
                         {
                             nBest = nDistance;
                             hBest = hUnit;
                         }
                     });
        return hBest;
    };
    const HUNIT hCursor = INVENTORYGetCursorItem(hPlayer->ptInventory);
    const uint32_t dwPlayerId = UnitGetId(hPlayer);
    uint32_t dwChoice = Rand(100);
    const bool bOnTrip = ptSlot->nWaypointPlan > 0;
    if (bOnTrip)
    {
        --ptSlot->nWaypointPlan;
        dwChoice = 80;
    }
    if (dwChoice < 22)
    {
        // Walk or run to a point nearby.
        const auto dwX = static_cast<uint32_t>(nX + static_cast<int32_t>(Rand(25)) - 12);
        const auto dwY = static_cast<uint32_t>(nY + static_cast<int32_t>(Rand(25)) - 12);
        SendGame(*ptSlot, sCommand(Rand(2) == 0 ? 1 : 3, {{2, dwX}, {2, dwY}}));
    }
    else if (dwChoice < 50)
    {
        // A skill of the player's, on the nearest monster or at a point.
        std::vector<int32_t> vSkills;
        for (int32_t nSkill = 0; nSkill < sgptDataTables->nSkillStats; ++nSkill)
        {
            if (SkillsGetSkillById(hPlayer, nSkill) != nullptr)
            {
                vSkills.push_back(nSkill);
            }
        }
        if (vSkills.empty())
        {
            return;
        }
        const auto dwSkill = static_cast<uint32_t>(vSkills[Rand(static_cast<uint32_t>(vSkills.size()))]);
        const bool bLeft = Rand(3) == 0;
        SendGame(*ptSlot, sCommand(60, {{4, dwSkill | (bLeft ? 0x80000000u : 0)}, {4, 0xFFFFFFFFu}}));
        HUNIT hMonster = fnNearest(
            UNIT_MONSTER, 20,
            [&](HUNIT hUnit) { return !SUnitIsDead(hUnit) && SUnitAreHostile(ptGame, hPlayer, hUnit); });
        if (hMonster != nullptr && Rand(4) != 0)
        {
            SendGame(*ptSlot, sCommand(bLeft ? 6 : 13, {{4, UNIT_MONSTER}, {4, UnitGetId(hMonster)}}));
            ++m_nMonsterTargets;
        }
        else
        {
            const auto dwX = static_cast<uint32_t>(nX + static_cast<int32_t>(Rand(17)) - 8);
            const auto dwY = static_cast<uint32_t>(nY + static_cast<int32_t>(Rand(17)) - 8);
            SendGame(*ptSlot, sCommand(bLeft ? 5 : 12, {{2, dwX}, {2, dwY}}));
        }
    }
    else if (dwChoice < 62)
    {
        // Pick up the nearest ground item, or drop what is in hand.
        if (hCursor != nullptr)
        {
            SendGame(*ptSlot, sCommand(23, {{4, UnitGetId(hCursor)}}));
            return;
        }
        // Out of reach the server runs the player to it and picks it up on
        // arrival, as for a client's click; the ledger counts what landed.
        HUNIT hItem = fnNearest(UNIT_ITEM, 40, [](HUNIT) { return true; });
        if (hItem != nullptr)
        {
            SendGame(*ptSlot, sCommand(22, {{4, UNIT_ITEM}, {4, UnitGetId(hItem)}, {4, 1}}));
            ptSlot->dwLastPickup = m_dwFrame;
        }
    }
    else if (dwChoice < 67)
    {
        // Drop some of the gold carried, when no pick-up may still land this frame.
        const int32_t nCarried = StatsGetUnitStat(hPlayer, STAT_GOLD, 0);
        if (nCarried > 0 && !m_tGoldDrop.has_value() && m_dwFrame - ptSlot->dwLastPickup > 100)
        {
            const uint32_t dwAmount = 1 + Rand(static_cast<uint32_t>(nCarried));
            m_tGoldDrop = SGOLDDROP{dwPlayerId, sGold(hPlayer), dwAmount, Ledger(ptGame).mGroundGold};
            SendGame(*ptSlot, sCommand(80, {{4, dwPlayerId}, {4, dwAmount}}));
        }
    }
    else if (dwChoice < 74)
    {
        // The nearest warp tile.
        if (HUNIT hTile = fnNearest(UNIT_TILE, 30, [](HUNIT) { return true; }); hTile != nullptr)
        {
            SendGame(*ptSlot, sCommand(19, {{4, UNIT_TILE}, {4, UnitGetId(hTile)}}));
            ++m_nWarps;
        }
    }
    else if (dwChoice < 84)
    {
        // The waypoint: run to it, open it, travel.
        HUNIT hWaypoint =
            fnNearest(UNIT_OBJECT, 400, [](HUNIT hUnit) { return UnitGetClass(hUnit) == OBJECT_WAYPOINT; });
        if (hWaypoint == nullptr)
        {
            ptSlot->nWaypointPlan = 0;
            return;
        }
        if (!bOnTrip)
        {
            ptSlot->nWaypointPlan = 12;
        }
        const uint32_t dwId = UnitGetId(hWaypoint);
        if (UnitGetDistance(hPlayer, hWaypoint) > 4)
        {
            SendGame(*ptSlot, sCommand(4, {{4, UNIT_OBJECT}, {4, dwId}}));
        }
        else if (ptSlot->dwWaypointObject != dwId || Rand(3) == 0)
        {
            SendGame(*ptSlot, sCommand(19, {{4, UNIT_OBJECT}, {4, dwId}}));
            ptSlot->dwWaypointObject = dwId;
        }
        else if (!m_vWaypointLevels.empty())
        {
            const LEVELID eLevel = m_vWaypointLevels[Rand(static_cast<uint32_t>(m_vWaypointLevels.size()))];
            SendGame(*ptSlot, sCommand(73, {{4, dwId}, {2, static_cast<uint32_t>(eLevel)}, {2, 0}}));
            ++m_nWarps;
            ptSlot->dwWaypointObject = 0;
        }
    }
    else if (dwChoice < 92)
    {
        // Click the nearest object: doors, chests, shrines, wells.
        if (HUNIT hObject = fnNearest(UNIT_OBJECT, 15, [](HUNIT) { return true; }); hObject != nullptr)
        {
            SendGame(*ptSlot, sCommand(19, {{4, UNIT_OBJECT}, {4, UnitGetId(hObject)}}));
        }
    }
    else if (dwChoice < 97)
    {
        SendGame(*ptSlot, {static_cast<uint8_t>(Rand(2) == 0 ? 83 : 84)});
    }
    else if ((dwChoice >= 99 || (!ptSlot->bWithSave && m_dwFrame - ptSlot->dwSince > 200)) &&
             hCursor == nullptr && m_dwFrame - ptSlot->dwSince > 100)
    {
        Leave(ptSlot);
    }
}

SLEDGER GameSoakTest::Ledger(SGAMEDATA* ptGame)
{
    SLEDGER tLedger;
    std::map<uint32_t, int> mHolders;
    std::set<HUNIT> sPlayed;
    for (const SSLOT& tSlot : m_tSlots)
    {
        if (HUNIT hPlayer = tSlot.eState == ESLOT::In ? Player(ptGame, tSlot) : nullptr; hPlayer != nullptr)
        {
            sPlayed.insert(hPlayer);
        }
    }
    for (const int32_t eType : {UNIT_PLAYER, UNIT_MONSTER, UNIT_OBJECT})
    {
        sForEachUnit(ptGame, eType,
                     [&](HUNIT hHolder)
                     {
                         // Players count as holders while their clients play them.
                         const bool bPlayed = eType == UNIT_PLAYER && sPlayed.count(hHolder) != 0;
                         const uint32_t dwHolder = bPlayed ? UnitGetId(hHolder) : 0;
                         if (bPlayed)
                         {
                             tLedger.mPlayerGold[dwHolder] = sGold(hHolder);
                             if (SUnitIsDead(hHolder))
                             {
                                 tLedger.sDead.insert(dwHolder);
                             }
                         }
                         sForEachHeldItem(
                             hHolder->ptInventory,
                             [&](HUNIT hItem)
                             {
                                 tLedger.mHeld[UnitGetId(hItem)] = dwHolder;
                                 tLedger.mHeldClass[UnitGetId(hItem)] = {UnitGetClass(hItem),
                                                                         INVENTORYGetItemNodeKind(hItem)};
                                 if (++mHolders[UnitGetId(hItem)] == 2)
                                 {
                                     Fault("item " + std::to_string(UnitGetId(hItem)) + " is held twice");
                                 }
                                 if (SUnitFindUnit(ptGame, UNIT_ITEM, UnitGetId(hItem)) != hItem)
                                 {
                                     Fault("held item " + std::to_string(UnitGetId(hItem)) +
                                           " is not the game's item of its id");
                                 }
                             });
                     });
    }
    sForEachUnit(ptGame, UNIT_ITEM,
                 [&](HUNIT hItem)
                 {
                     const uint32_t dwId = UnitGetId(hItem);
                     tLedger.sListed.insert(dwId);
                     tLedger.mListedClass[dwId] = UnitGetClass(hItem);
                     if (StatsGetUnitStat(hItem, STAT_QUANTITY, 0) > 0)
                     {
                         tLedger.sStacks.insert(dwId);
                     }
                     if (tLedger.mHeld.count(dwId) == 0 && UnitGetRoom(hItem) != nullptr)
                     {
                         tLedger.sGround.insert(dwId);
                         if (ITEMSIsA(hItem, ITEMTYPE_GOLD))
                         {
                             tLedger.mGroundGold[dwId] = StatsGetUnitStat(hItem, STAT_GOLD, 0);
                         }
                     }
                 });
    return tLedger;
}

// What changed between two ledgers must be explained by what players do.
void GameSoakTest::Compare(const SLEDGER& tBefore, const SLEDGER& tAfter)
{
    for (const auto& [dwItem, dwHolder] : tAfter.mHeld)
    {
        if (dwHolder == 0 || tAfter.mPlayerGold.count(dwHolder) == 0 ||
            tBefore.mPlayerGold.count(dwHolder) == 0)
        {
            continue;
        }
        const auto itBefore = tBefore.mHeld.find(dwItem);
        if (itBefore != tBefore.mHeld.end() && itBefore->second == dwHolder)
        {
            continue;
        }
        // Newly held by a player who was here before: picked up from the
        // ground or taken from another holder, never made in his hands.
        if (tBefore.sGround.count(dwItem) != 0)
        {
            ++m_nPickups;
        }
        if (tBefore.sListed.count(dwItem) == 0)
        {
            Fault("item " + std::to_string(dwItem) + " appeared in the hands of player " +
                  std::to_string(dwHolder) + " from nowhere");
        }
    }
    // Copies made since: items new to the game that no played player holds
    // (on a corpse or on the ground), counted by class.
    std::map<int32_t, int> mNewCopies;
    for (const auto& [dwItem, nClass] : tAfter.mListedClass)
    {
        const auto itHeld = tAfter.mHeld.find(dwItem);
        if (tBefore.sListed.count(dwItem) == 0 && (itHeld == tAfter.mHeld.end() || itHeld->second == 0))
        {
            ++mNewCopies[nClass];
        }
    }
    for (const auto& [dwItem, dwHolder] : tBefore.mHeld)
    {
        if (dwHolder == 0 || tAfter.mPlayerGold.count(dwHolder) == 0 || tBefore.sStacks.count(dwItem) != 0 ||
            tAfter.sDead.count(dwHolder) != 0)
        {
            continue;
        }
        // A player who was dying and has been revived since left his worn
        // items to his corpse (or the ground beside it) as copies: each
        // original gone stands for one new copy of its class.
        if (tBefore.sDead.count(dwHolder) != 0 && tAfter.sListed.count(dwItem) == 0)
        {
            if (int& nCopies = mNewCopies[tBefore.mHeldClass.at(dwItem).first]; nCopies > 0)
            {
                --nCopies;
                continue;
            }
        }
        // Left a player who is still here: it must be somewhere in the game.
        if (tAfter.sListed.count(dwItem) == 0)
        {
            const auto& [nClass, nNode] = tBefore.mHeldClass.at(dwItem);
            std::string sLast;
            for (const SSLOT& tSlot : m_tSlots)
            {
                HUNIT hP = m_ptGameNow ? Player(m_ptGameNow, tSlot) : nullptr;
                if (hP && UnitGetId(hP) == dwHolder)
                {
                    sLast = " mode " + std::to_string(UnitGetMode(hP)) + " last " +
                            std::to_string(tSlot.vLastCommand.empty() ? -1 : tSlot.vLastCommand[0]);
                }
            }
            Fault("item " + std::to_string(dwItem) + " (class " + std::to_string(nClass) + ", node kind " +
                  std::to_string(nNode) + ") of player " + std::to_string(dwHolder) +
                  " vanished from the game" + sLast);
        }
    }
    // Gold a player gains comes from piles that left the ground.
    int64_t nGained = 0;
    for (const auto& [dwPlayer, nGold] : tAfter.mPlayerGold)
    {
        const auto itBefore = tBefore.mPlayerGold.find(dwPlayer);
        if (itBefore != tBefore.mPlayerGold.end() && nGold > itBefore->second)
        {
            nGained += nGold - itBefore->second;
        }
    }
    int64_t nTaken = 0;
    int nPilesTaken = 0;
    for (const auto& [dwPile, nAmount] : tBefore.mGroundGold)
    {
        if (tAfter.mGroundGold.count(dwPile) == 0)
        {
            nTaken += nAmount;
            ++nPilesTaken;
        }
    }
    // Piles that fell after the last check and left the ground before this one.
    for (const auto& [dwPile, nAmount] : m_mPilesSinceCheck)
    {
        if (tBefore.mGroundGold.count(dwPile) == 0 && tAfter.mGroundGold.count(dwPile) == 0)
        {
            nTaken += nAmount;
            ++nPilesTaken;
        }
    }
    // Piles gone while players gained gold were picked up.
    if (nGained > 0)
    {
        m_nPickups += nPilesTaken;
    }
    if (nGained > nTaken)
    {
        Fault("players gained " + std::to_string(nGained) + " gold where piles of " + std::to_string(nTaken) +
              " left the ground");
    }
}

// A gold drop sent last frame took exactly its amount into one new pile, or nothing.
void GameSoakTest::CheckGoldDrop(SGAMEDATA* ptGame)
{
    if (!m_tGoldDrop.has_value())
    {
        return;
    }
    const SGOLDDROP tDrop = *m_tGoldDrop;
    m_tGoldDrop.reset();
    HUNIT hPlayer = SUnitFindUnit(ptGame, UNIT_PLAYER, tDrop.dwPlayerId);
    if (hPlayer == nullptr || SUnitIsDead(hPlayer))
    {
        return;
    }
    const int64_t nLost = tDrop.nGoldBefore - sGold(hPlayer);
    int64_t nNewPiles = 0;
    for (const auto& [dwPile, nAmount] : Ledger(ptGame).mGroundGold)
    {
        if (tDrop.mPilesBefore.count(dwPile) == 0)
        {
            nNewPiles += nAmount;
        }
    }
    if (nLost != 0 && (nLost != tDrop.nAmount || nNewPiles < nLost))
    {
        Fault("a drop of " + std::to_string(tDrop.nAmount) + " gold took " + std::to_string(nLost) +
              " from player " + std::to_string(tDrop.dwPlayerId) + " and made piles of " +
              std::to_string(nNewPiles));
    }
}

void GameSoakTest::PlaySeed(uint32_t dwSeed, uint32_t dwFrames, bool bTrace)
{
    m_dwSeed = dwSeed;
    m_dwFrame = 0;
    m_dwNextName = 0;
    m_bFaulted = false;
    m_tRandom.seed(dwSeed);
    m_tGoldDrop.reset();
    m_mPilesSinceCheck.clear();
    m_qwFrameDigest = FNV_BASIS;
    m_vFrameDigests.clear();
    m_vWaypointLevels = sWaypointLevels();
    sgmSaves.clear();
    const katest::PoolBlocks tHeap = katest::HeapBlocks();
    // Map and tile files stay cached for the process once a game read them.
    const auto fnCachedFiles = []
    { return std::make_pair(PresetGetCachedFileCount(), KaCMPGetCachedTileFileCount()); };
    const auto tCachedBefore = fnCachedFiles();
    SSOAKREPORTS tReports;
    tReports.bTrace = bTrace;
    PaluSetLogSink(&sSoakLogSink, &tReports);
    {
        katest::HostCallbacks tCallbacks;
        SrvSetFixedSeed(static_cast<int32_t>(dwSeed));
        ASSERT_TRUE(NewGame()) << Where();
        for (int nSlot = 0; nSlot < SOAK_PLAYERS; ++nSlot)
        {
            m_tSlots[nSlot] = SSLOT{};
            m_tSlots[nSlot].dwClientId = FIRST_CLIENT + static_cast<uint32_t>(nSlot);
        }
        std::optional<SLEDGER> tLedger;
        for (m_dwFrame = 1; m_dwFrame <= dwFrames && !m_bFaulted; ++m_dwFrame)
        {
            if (bTrace && m_dwFrame % TRACE_EVERY == 0)
            {
                std::fprintf(stderr, "[soak] seed %u frame %u\n", dwSeed, m_dwFrame);
            }
            for (SSLOT& tSlot : m_tSlots)
            {
                if (tSlot.eState == ESLOT::Out && m_dwFrame >= tSlot.dwSince + 5 &&
                    ClientIsIdFree(tSlot.dwClientId, nullptr))
                {
                    Join(&tSlot);
                }
                if (m_dwFrame % PING_EVERY == 0 && tSlot.eState != ESLOT::Out)
                {
                    katest::ScriptedClient(tSlot.dwClientId, 0, tSlot.sName).Ping(GetTickCount());
                }
            }
            SGAMEDATA* ptGame = SrvLockGameByKey(SrvGetSlotKey(m_wGameId));
            if (ptGame == nullptr)
            {
                // Every player left in the same frame: the empty game ended, as it
                // should, and the players come back to a new one.
                const bool bAllGone =
                    std::all_of(std::begin(m_tSlots), std::end(m_tSlots),
                                [](const SSLOT& tSlot)
                                { return tSlot.eState == ESLOT::Out || tSlot.eState == ESLOT::Leaving; });
                if (!bAllGone)
                {
                    Fault("the game ended while players were in it");
                    break;
                }
                if (!NewGame())
                {
                    Fault("no new game after the last player left");
                    break;
                }
                tLedger.reset();
                m_tGoldDrop.reset();
                m_mPilesSinceCheck.clear();
                ptGame = SrvLockGameByKey(SrvGetSlotKey(m_wGameId));
            }
            for (SSLOT& tSlot : m_tSlots)
            {
                if (tSlot.eState == ESLOT::In && Rand(6) == 0)
                {
                    Act(ptGame, &tSlot);
                }
            }
            SrvUnlockGame(ptGame);
            SrvPumpNetwork();
            m_tHost.Step(FRAME_MS);
            ptGame = SrvLockGameByKey(SrvGetSlotKey(m_wGameId));
            for (SSLOT& tSlot : m_tSlots)
            {
                const ESLOT eWas = tSlot.eState;
                Read(&tSlot);
                if (eWas == ESLOT::Joining && tSlot.eState == ESLOT::In && ptGame != nullptr)
                {
                    Entered(ptGame, &tSlot);
                    tLedger.reset();
                }
                if (tSlot.eState == ESLOT::Joining && m_dwFrame - tSlot.dwSince > JOIN_PATIENCE)
                {
                    ++m_nRefusedJoins;
                    if (!tSlot.bWithSave)
                    {
                        Fault("new character " + tSlot.sName + " could not join");
                    }
                    katest::ScriptedClient(tSlot.dwClientId, 0, tSlot.sName).Leave();
                    tSlot.eState = ESLOT::Leaving;
                    tSlot.dwSince = m_dwFrame;
                }
                if (tSlot.eState == ESLOT::In && ClientIsIdFree(tSlot.dwClientId, nullptr))
                {
                    std::string sHex;
                    for (uint8_t b : tSlot.vLastCommand)
                    {
                        char sz[4];
                        std::snprintf(sz, sizeof(sz), "%02X", b);
                        sHex += sz;
                    }
                    // The soak's clients speak only commands an honest client sends.
                    Fault(tSlot.sName + " was dropped by the server after command " + sHex);
                    tSlot.eState = ESLOT::Leaving;
                }
                if (tSlot.eState == ESLOT::Leaving && ClientIsIdFree(tSlot.dwClientId, nullptr))
                {
                    tSlot.eState = ESLOT::Out;
                    tSlot.dwSince = m_dwFrame + Rand(40);
                    tLedger.reset();
                }
            }
            m_vFrameDigests.push_back(m_qwFrameDigest);
            if (m_pDump != nullptr)
            {
                std::fprintf(m_pDump.get(), "frame %u: %016llx\n", m_dwFrame,
                             static_cast<unsigned long long>(m_qwFrameDigest));
            }
            m_qwFrameDigest = FNV_BASIS;
            if (!tReports.vWarnings.empty())
            {
                Fault("the server warned: " + tReports.vWarnings.front());
            }
            if (ptGame != nullptr)
            {
                CheckGoldDrop(ptGame);
                SLEDGER tNow = Ledger(ptGame);
                if (m_dwFrame % CHECK_EVERY == 0)
                {
                    if (tLedger.has_value())
                    {
                        m_ptGameNow = ptGame;
                        Compare(*tLedger, tNow);
                    }
                    tLedger = std::move(tNow);
                    m_mPilesSinceCheck.clear();
                }
                else
                {
                    m_mPilesSinceCheck.insert(tNow.mGroundGold.begin(), tNow.mGroundGold.end());
                }
                SrvUnlockGame(ptGame);
            }
        }
        // Everyone leaves, the game ends, and the heap holds what it held.
        for (SSLOT& tSlot : m_tSlots)
        {
            if (tSlot.eState != ESLOT::Out)
            {
                katest::ScriptedClient(tSlot.dwClientId, 0, tSlot.sName).Leave();
            }
        }
        SrvPumpNetwork();
        for (int nFrame = 0; nFrame < 60; ++nFrame)
        {
            m_tHost.Step(FRAME_MS);
            for (SSLOT& tSlot : m_tSlots)
            {
                Read(&tSlot);
            }
        }
        m_tHost.Reset();
    }
    PaluSetLogSink(nullptr, nullptr);
    EXPECT_TRUE(m_bFaulted || tReports.vWarnings.empty())
        << "seed " << dwSeed << ": " << tReports.vWarnings.size()
        << " warnings, the first: " << tReports.vWarnings.front();
    sgmSaves.clear();
    if (fnCachedFiles() == tCachedBefore)
    {
        EXPECT_TRUE(tHeap.Unchanged()) << "seed " << dwSeed << ": after the game ended";
    }
    // The closing line ends with a digest of every frame's commands, so that
    // plays in other processes and environments compare.
    uint64_t qwPlayDigest = FNV_BASIS;
    for (const uint64_t qwFrame : m_vFrameDigests)
    {
        qwPlayDigest = (qwPlayDigest ^ qwFrame) * FNV_PRIME;
    }
    std::fprintf(stderr,
                 "[soak] seed %u: %u frames, %d joins (%d with saves, %d refused), %zu levels, "
                 "%d skills at "
                 "monsters, %d pick-ups, %d warps, sent %016llx%s\n",
                 dwSeed, m_dwFrame - 1, m_nJoins, m_nSaveJoins, m_nRefusedJoins, m_sLevels.size(),
                 m_nMonsterTargets, m_nPickups, m_nWarps, static_cast<unsigned long long>(qwPlayDigest),
                 m_bFaulted ? ", FAULT" : "");
    m_nJoins = m_nSaveJoins = m_nRefusedJoins = m_nMonsterTargets = m_nPickups = m_nWarps = 0;
    m_sLevels.clear();
}

TEST_F(GameSoakTest, SeedsPlayWithoutFaults)
{
    const SSOAKPLAN tPlan = sPlan();
    const katest::ScopedPoolReuse tReuse(!tPlan.bNoReuse);
    for (const uint32_t dwSeed : tPlan.vSeeds)
    {
        if (!tPlan.sDumpFolder.empty())
        {
            const std::string sPath = tPlan.sDumpFolder + "/seed-" + std::to_string(dwSeed) + ".txt";
            m_pDump.reset(std::fopen(sPath.c_str(), "w"));
            ASSERT_NE(m_pDump, nullptr) << sPath;
        }
        PlaySeed(dwSeed, tPlan.dwFrames, tPlan.bTrace);
        m_pDump.reset();
    }
}

// Whether a second play of a seed sent every frame's commands as the first.
::testing::AssertionResult sSamePlay(uint32_t dwSeed, const std::vector<uint64_t>& vFirst,
                                     const std::vector<uint64_t>& vSecond)
{
    if (vSecond.size() != vFirst.size())
    {
        return ::testing::AssertionFailure()
               << "seed " << dwSeed << " played " << vSecond.size() << " frames, not " << vFirst.size();
    }
    const auto tDiffer = std::mismatch(vFirst.begin(), vFirst.end(), vSecond.begin());
    if (tDiffer.first == vFirst.end())
    {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "seed " << dwSeed << " sent other commands from frame " << tDiffer.first - vFirst.begin() + 1;
}

// A seed plays the same wherever the heap puts its records: played again
// with blocks of many sizes held (the first play's freed memory partly taken),
// every frame sends the same commands.
TEST_F(GameSoakTest, SeedsReplayWhereverTheHeapPutsTheGame)
{
    for (const uint32_t dwSeed : sgcReplaySeeds)
    {
        PlaySeed(dwSeed, REPLAY_FRAMES, false);
        const std::vector<uint64_t> vFirst = FrameDigests();
        std::vector<std::unique_ptr<uint8_t[]>> vHeld;
        for (size_t i = 0; i < 400; ++i)
        {
            vHeld.push_back(std::make_unique<uint8_t[]>(8 + (i * 613 + dwSeed * 31) % 4096));
        }
        PlaySeed(dwSeed, REPLAY_FRAMES, false);
        EXPECT_TRUE(sSamePlay(dwSeed, vFirst, FrameDigests()));
    }
}

// A seed plays the same whether the game's pools hand freed blocks out again
// or give every record an address no record had before, as under the address
// sanitizer: nothing is found, matched or ordered through the address of a
// record that was freed, which a room or unit made later may have taken.
TEST_F(GameSoakTest, SeedsPlayTheSameWhetherFreedAddressesComeBackOrNot)
{
    for (const uint32_t dwSeed : sgcReuseSeeds)
    {
        PlaySeed(dwSeed, REUSE_FRAMES, false);
        const std::vector<uint64_t> vReused = FrameDigests();
        {
            const katest::ScopedPoolReuse tNoReuse(false);
            PlaySeed(dwSeed, REUSE_FRAMES, false);
        }
        EXPECT_TRUE(sSamePlay(dwSeed, vReused, FrameDigests())) << "without reused addresses";
    }
}

} // namespace

} // namespace GameSoakTestLocal
