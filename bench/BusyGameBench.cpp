// Busy games: eight players, one of each class and a second of the first,
// join a host game through the scripted system messages with new characters,
// reach the town and are warped to the field level next to it, whose rooms
// fill with monsters from the level's region as they come into view. There
// they walk and attack the nearest monster through client commands while the
// monsters' AI goes for the players; a third scene adds 240 arrows in flight;
// in the skills scene every player casts its class's skills at the nearest
// monster (selecting each with command 0x3C, casting it with 0x0D), so the
// missiles come from the skills. Like a client, a player sends no new command
// while an action of its runs. Scenes of one game (town, field, field with
// arrows, skills) run on the benchmark thread; many field or skills games
// (64, 256, 1024) run on 1, 2 or 4 workers fed by the task queues while this
// thread pumps the network; so do many games with arrows (256, 1024) on 1
// or 2 workers. Two more one-game scenes, with skills and with arrows, bring
// the monsters of the field to a given count (40, 200: more of the level's
// classes about the players), so that the cost of a frame can be set against
// its monsters.
//
// items_per_second is game frames a second. For one game the CPU time is that
// of one game frame (the commands' dispatch, the frame and its send step);
// with workers worker_cpu_us_per_game_frame is their CPU time per game frame,
// which includes the commands' dispatch: the pump on this thread only queues
// each command in its game's inbox, and the game's worker dispatches it at the
// start of the game's next frame. Between pumps this thread sleeps. What the
// clients choose (from every monster of their game, and where the arrows
// fly) is worked out on this thread before each step, outside the timed part,
// as a client's machine would; the arrows are made on the game's worker right
// before its frame. The machine may be shared: compare figures of one run. BUSY_SEED in the
// environment picks other game layouts, BUSY_FRAMES other counts of timed
// frames (for a profiler: an instruction count under callgrind with
// --toggle-collect='*TimedStep*' is that of the timed frames alone), and
// BUSY_COLD=MB reads that many megabytes before each timed step, so that a
// game's records are in no cache when its frame starts, as when many games
// run: cold_step_us is then the wall time of a timed step (one game shows
// what a frame costs at 1024 games, repeatably and without workers). The
// one-game scenes show the digest of what their clients were sent (label and
// sent_digest): the same for code that behaves the same.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Frame.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/Level.h"
#include "KaGame/GAME/SrvMonitor.h"
#include "KaGame/GAME/SrvHost.h"
#include "KaGame/GAME/SrvNetwork.h"
#include "KaGame/GAME/Task.h"
#include "KaGame/MISSILES/MissileServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/KaNet/KaNet.h"
#include "support/BundledTables.h"
#include "support/GameHost.h"
#include "support/ScriptedClient.h"

namespace
{

int sgnSeed = std::getenv("BUSY_SEED") ? std::atoi(std::getenv("BUSY_SEED")) : 1;
int sgnFrames = std::getenv("BUSY_FRAMES") ? std::atoi(std::getenv("BUSY_FRAMES")) : 0;
int sgnColdMegabytes = std::getenv("BUSY_COLD") ? std::atoi(std::getenv("BUSY_COLD")) : 0;

// The timed frames of a benchmark: BUSY_FRAMES, else nDefault.
int sFrames(int nDefault)
{
    return sgnFrames > 0 ? sgnFrames : nDefault;
}
constexpr int BUSY_PLAYERS = 8;
constexpr int BUSY_CLASSES = 7;
constexpr int32_t BUSY_FIELD_LEVEL = 2;
// Frames a join may take, and frames in the field before the timing starts
// (the monsters close in meanwhile).
constexpr int BUSY_JOIN_FRAMES = 100;
constexpr int BUSY_WARM_FRAMES = 100;
// Games of the short round that runs before the measured one on workers.
constexpr int BUSY_FIRST_ROUND_GAMES = 16;
// A player sends a command every this many frames, the players of a game in turn.
constexpr uint32_t BUSY_COMMAND_FRAMES = 4;
// A player attacks monsters this near (subtiles), else walks about its spot.
constexpr int32_t BUSY_ENGAGE_DISTANCE = 12;
constexpr int32_t BUSY_WANDER = 8;
// Arrows fly at the nearest monster this near their player.
constexpr int32_t BUSY_HUNT_DISTANCE = 40;
constexpr int32_t BUSY_ARROW = 0; // the arrow row of the missile table
constexpr int BUSY_ARROWS_PER_GAME = 240;
constexpr int BUSY_ARROWS_PER_FRAME = 24;
// What the clients were sent is taken every this many steps, outside the
// timing; pings keep them alive (every 10 s of game time).
constexpr int BUSY_DRAIN_STEPS = 4;
constexpr int BUSY_PING_STEPS = 250;
constexpr auto BUSY_STEP_LIMIT = std::chrono::seconds(30);
// Monsters added to reach a scene's count stand this near a player's spot
// (subtiles on either axis); the tries a count may take.
constexpr int32_t BUSY_CROWD = 24;
constexpr int BUSY_SPAWN_TRIES = 8;
// While the workers run a step, the network is pumped this often.
constexpr auto BUSY_PUMP_PERIOD = std::chrono::milliseconds(2);

enum class EScene
{
    Town,
    Field,
    FieldWithArrows,
    Skills,
};

// The client commands the players send.
constexpr uint8_t BUSY_CMD_WALK = 0x01;
constexpr uint8_t BUSY_CMD_LEFT_SKILL_ON_UNIT = 0x06;
constexpr uint8_t BUSY_CMD_RIGHT_SKILL_ON_UNIT = 0x0D;
constexpr uint8_t BUSY_CMD_SELECT_SKILL = 0x3C;
// The class skills a player casts in turn, at this level: the first ones of
// its class a low-level character may learn, those with missiles first.
constexpr size_t BUSY_SKILLS_PER_CLASS = 3;
constexpr int32_t BUSY_SKILL_LEVEL = 5;
constexpr int32_t BUSY_SKILL_MAX_REQLEVEL = 12;
// A player casts at monsters this near (subtiles), walking into range of
// the skill when needed.
constexpr int32_t BUSY_CAST_DISTANCE = 20;

bool sSkillHasFlag(const SSKILLSTATS& tRow, int nFlag)
{
    return ((tRow.dwFlags[nFlag / 32] >> (nFlag % 32)) & 1u) != 0;
}

// The skills the players of a class cast.
std::vector<int32_t> sClassSkills(int nClass)
{
    std::vector<int32_t> vMissiles;
    std::vector<int32_t> vOthers;
    for (int32_t nSkill = 0; nSkill < sgptDataTables->nSkillStats; ++nSkill)
    {
        const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
        if (ptRow == nullptr || ptRow->nCharClass != nClass || sSkillHasFlag(*ptRow, SKILLFLAG_PASSIVE) ||
            sSkillHasFlag(*ptRow, SKILLFLAG_AURA) || ptRow->nSummon >= 0 ||
            ptRow->nReqLevel > BUSY_SKILL_MAX_REQLEVEL)
        {
            continue;
        }
        (ptRow->nSrvMissile >= 0 ? vMissiles : vOthers).push_back(nSkill);
    }
    vMissiles.insert(vMissiles.end(), vOthers.begin(), vOthers.end());
    vMissiles.resize(std::min(vMissiles.size(), BUSY_SKILLS_PER_CLASS));
    return vMissiles;
}

// A player acts as a client lets it: no new command while an action runs.
bool sIsBusy(HUNIT hPlayer)
{
    switch (UnitGetMode(hPlayer))
    {
    case PMODE_NEUTRAL:
    case PMODE_WALK:
    case PMODE_RUN:
    case PMODE_TOWNNEUTRAL:
    case PMODE_TOWNWALK:
        return false;
    default:
        return true;
    }
}

std::string sLetterName(uint32_t dwClientId)
{
    std::string sName = "B";
    for (uint32_t dwRest = dwClientId; dwRest != 0; dwRest /= 26)
    {
        sName.push_back(static_cast<char>('a' + dwRest % 26));
    }
    return sName;
}

int64_t sThreadNanos()
{
    timespec tNow{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &tNow);
    return static_cast<int64_t>(tNow.tv_sec) * 1000000000 + tNow.tv_nsec;
}

bool sIsAlive(HUNIT hUnit)
{
    return hUnit != nullptr && UnitGetRoom(hUnit) != nullptr && !SUnitIsDead(hUnit);
}

// Keeps a unit at least at half its life, so that the scene stays as it is.
void sTopUpLife(HUNIT hUnit)
{
    const int32_t nMax = StatsGetUnitStat(hUnit, STAT_MAXLIFE, 0);
    if (StatsGetUnitStat(hUnit, STAT_LIFE, 0) < nMax / 2)
    {
        StatsSetUnitStat(hUnit, STAT_LIFE, nMax, 0);
    }
}

template <typename FN> void sForEachUnit(SGAMEDATA* ptGame, int32_t eKind, FN&& fn)
{
    for (SUNIT* ptBucket : ptGame->ptUnitLists[eKind])
    {
        for (SUNIT* ptUnit = ptBucket; ptUnit != nullptr; ptUnit = ptUnit->ptGameListNext)
        {
            fn(ptUnit);
        }
    }
}

// A monster and where it stands as the game's clients act: read once a
// frame, as nothing moves before the game's frame runs.
struct SBUSYMONSTER
{
    HUNIT hUnit;
    int32_t nX;
    int32_t nY;
};

HUNIT sNearest(HUNIT hFrom, const std::vector<SBUSYMONSTER>& vMonsters, int32_t nWithin)
{
    const int32_t nX = UnitGetPosX(hFrom);
    const int32_t nY = UnitGetPosY(hFrom);
    HUNIT hBest = nullptr;
    int32_t nBest = nWithin + 1;
    for (const SBUSYMONSTER& tMonster : vMonsters)
    {
        const int32_t nDistance = std::max(std::abs(tMonster.nX - nX), std::abs(tMonster.nY - nY));
        if (nDistance < nBest)
        {
            nBest = nDistance;
            hBest = tMonster.hUnit;
        }
    }
    return hBest;
}

// One game's players and what drives them.
struct SBUSYGAME
{
    uint16_t wGameId = 0;
    uint32_t dwKey = 0;
    std::array<uint32_t, BUSY_PLAYERS> dwClients{};
    // Each player's spot: where it arrived; it wanders around it.
    std::array<int32_t, BUSY_PLAYERS> nSpotX{};
    std::array<int32_t, BUSY_PLAYERS> nSpotY{};
    // The skills scene: each player's class skills, the next to cast and
    // the one selected (-1 none yet).
    std::array<std::vector<int32_t>, BUSY_PLAYERS> vSkills;
    std::array<size_t, BUSY_PLAYERS> nNextSkill{};
    std::array<int32_t, BUSY_PLAYERS> nSelected{};
    uint32_t dwRandom = 1;
    bool bPlaying = false;
    bool bArrowsDue = false; // the clients chose; the arrows fly before the frame
    std::vector<HUNIT> vPlayers;
    std::vector<SBUSYMONSTER> vMonsters;
    std::vector<SMISSILEPARAM> vArrows; // aimed by the clients, made before the frame
};

int32_t sRandom(SBUSYGAME& tGame, int32_t nRange)
{
    tGame.dwRandom = tGame.dwRandom * 1664525u + 1013904223u;
    return static_cast<int32_t>((tGame.dwRandom >> 8) % static_cast<uint32_t>(2 * nRange + 1)) - nRange;
}

void sQueueCommand(uint32_t dwClientId, const uint8_t* pbCommand, int nSize)
{
    KaNetQueueIncoming(KANET_CHANNEL_GAME, dwClientId, pbCommand, nSize);
}

void sPutDword(uint8_t* pbTo, uint32_t dwValue)
{
    for (int nByte = 0; nByte < 4; ++nByte)
    {
        pbTo[nByte] = static_cast<uint8_t>(dwValue >> (8 * nByte));
    }
}

// A player's next class skill at a monster: selected as the right skill when
// it is not yet, then cast at the monster.
void sCastCommand(SBUSYGAME& tGame, int nPlayer, HUNIT hMonster)
{
    const auto nIndex = static_cast<size_t>(nPlayer);
    const uint32_t dwClientId = tGame.dwClients[nIndex];
    const std::vector<int32_t>& vSkills = tGame.vSkills[nIndex];
    const int32_t nSkill = vSkills[tGame.nNextSkill[nIndex] % vSkills.size()];
    ++tGame.nNextSkill[nIndex];
    if (tGame.nSelected[nIndex] != nSkill)
    {
        uint8_t bSelect[9] = {BUSY_CMD_SELECT_SKILL};
        sPutDword(bSelect + 1, static_cast<uint32_t>(nSkill)); // bit 31 clear: the right skill
        sPutDword(bSelect + 5, SKILLS_OWN_SKILL);
        sQueueCommand(dwClientId, bSelect, sizeof(bSelect));
        tGame.nSelected[nIndex] = nSkill;
    }
    uint8_t bCast[9] = {BUSY_CMD_RIGHT_SKILL_ON_UNIT};
    sPutDword(bCast + 1, UNIT_MONSTER);
    sPutDword(bCast + 5, UnitGetId(hMonster));
    sQueueCommand(dwClientId, bCast, sizeof(bCast));
}

// A player's client: attack the nearest monster in reach, else walk to a
// point about the player's spot. The commands are dispatched by the next pump.
void sPlayerCommand(SGAMEDATA* ptGame, SBUSYGAME& tGame, int nPlayer, HUNIT hPlayer)
{
    const uint32_t dwClientId = tGame.dwClients[static_cast<size_t>(nPlayer)];
    if (HUNIT hMonster = sNearest(hPlayer, tGame.vMonsters, BUSY_ENGAGE_DISTANCE))
    {
        uint8_t bCommand[9] = {BUSY_CMD_LEFT_SKILL_ON_UNIT};
        const uint32_t dwType = UNIT_MONSTER;
        const uint32_t dwId = UnitGetId(hMonster);
        for (int nByte = 0; nByte < 4; ++nByte)
        {
            bCommand[1 + nByte] = static_cast<uint8_t>(dwType >> (8 * nByte));
            bCommand[5 + nByte] = static_cast<uint8_t>(dwId >> (8 * nByte));
        }
        sQueueCommand(dwClientId, bCommand, sizeof(bCommand));
        return;
    }
    const auto nX =
        static_cast<uint16_t>(tGame.nSpotX[static_cast<size_t>(nPlayer)] + sRandom(tGame, BUSY_WANDER));
    const auto nY =
        static_cast<uint16_t>(tGame.nSpotY[static_cast<size_t>(nPlayer)] + sRandom(tGame, BUSY_WANDER));
    const uint8_t bCommand[5] = {BUSY_CMD_WALK, static_cast<uint8_t>(nX), static_cast<uint8_t>(nX >> 8),
                                 static_cast<uint8_t>(nY), static_cast<uint8_t>(nY >> 8)};
    sQueueCommand(dwClientId, bCommand, sizeof(bCommand));
    (void)ptGame;
}

// Where the players' arrows fly this frame: at the nearest monsters (or
// ahead of the players) until the game has BUSY_ARROWS_PER_GAME of them, at
// most BUSY_ARROWS_PER_FRAME more a frame. Worked out with the clients'
// choices, as a client aims.
void sAimArrows(SGAMEDATA* ptGame, SBUSYGAME& tGame)
{
    tGame.vArrows.clear();
    int nArrows = 0;
    sForEachUnit(ptGame, UNITKIND_MISSILE, [&](HUNIT) { ++nArrows; });
    for (int nMade = 0; nArrows < BUSY_ARROWS_PER_GAME && nMade < BUSY_ARROWS_PER_FRAME; ++nMade)
    {
        HUNIT hPlayer = tGame.vPlayers[static_cast<size_t>(nMade) % tGame.vPlayers.size()];
        HUNIT hMonster = sNearest(hPlayer, tGame.vMonsters, BUSY_HUNT_DISTANCE);
        SMISSILEPARAM tParam{};
        tParam.dwFlags = MISSILEPARAM_TARGETPOS;
        tParam.hOwner = hPlayer;
        tParam.hSource = hPlayer;
        tParam.nMissile = BUSY_ARROW;
        tParam.nTargetX =
            hMonster != nullptr ? UnitGetPosX(hMonster) : UnitGetPosX(hPlayer) + sRandom(tGame, 20);
        tParam.nTargetY = hMonster != nullptr ? UnitGetPosY(hMonster) : UnitGetPosY(hPlayer) + 20;
        tGame.vArrows.push_back(tParam);
        ++nArrows;
    }
}

// The arrows aimed for this frame fly (the server's part), up to the first
// the game refuses. Until the players' bow skills are driven through client
// commands, the arrows are made here.
void sShootArrows(SGAMEDATA* ptGame, SBUSYGAME& tGame)
{
    for (const SMISSILEPARAM& tParam : tGame.vArrows)
    {
        if (MissileCreate(ptGame, &tParam) == nullptr)
        {
            break;
        }
    }
    tGame.vArrows.clear();
}

// What the game's clients choose before its frame, and its monsters' life
// topped up (the game is locked); true when the scene's arrows are to fly.
bool sClientsChoose(SGAMEDATA* ptGame, SBUSYGAME& tGame, EScene eScene)
{
    if (!tGame.bPlaying)
    {
        return false;
    }
    tGame.vPlayers.clear();
    tGame.vMonsters.clear();
    int nPlayer = 0;
    for (const uint32_t dwClientId : tGame.dwClients)
    {
        SCLIENT* ptClient = ClientGetFromId(ptGame, dwClientId);
        HUNIT hPlayer = ptClient != nullptr ? ClientGetPlayerUnit(ptClient, 0) : nullptr;
        if (sIsAlive(hPlayer))
        {
            sTopUpLife(hPlayer);
            if (eScene == EScene::Skills)
            {
                StatsSetUnitStat(hPlayer, STAT_MANA, StatsGetUnitStat(hPlayer, STAT_MAXMANA, 0), 0);
            }
            tGame.vPlayers.push_back(hPlayer);
        }
        ++nPlayer;
    }
    if (tGame.vPlayers.empty())
    {
        return false;
    }
    if (eScene != EScene::Town)
    {
        sForEachUnit(
            ptGame, UNITKIND_MONSTER,
            [&](HUNIT hMonster)
            {
                if (sIsAlive(hMonster))
                {
                    sTopUpLife(hMonster);
                    tGame.vMonsters.push_back({hMonster, UnitGetPosX(hMonster), UnitGetPosY(hMonster)});
                }
            });
    }
    const uint32_t dwTurn = ptGame->dwFrame % BUSY_COMMAND_FRAMES;
    nPlayer = 0;
    for (const uint32_t dwClientId : tGame.dwClients)
    {
        SCLIENT* ptClient = ClientGetFromId(ptGame, dwClientId);
        HUNIT hPlayer = ptClient != nullptr ? ClientGetPlayerUnit(ptClient, 0) : nullptr;
        if (!sIsAlive(hPlayer) || sIsBusy(hPlayer))
        {
            ++nPlayer;
            continue;
        }
        // A caster casts again as soon as its cast is over; walks and attacks
        // come in turns.
        HUNIT hTarget = tGame.vSkills[static_cast<size_t>(nPlayer)].empty()
                            ? nullptr
                            : sNearest(hPlayer, tGame.vMonsters, BUSY_CAST_DISTANCE);
        if (hTarget != nullptr)
        {
            sCastCommand(tGame, nPlayer, hTarget);
        }
        else if (static_cast<uint32_t>(nPlayer) % BUSY_COMMAND_FRAMES == dwTurn)
        {
            sPlayerCommand(ptGame, tGame, nPlayer, hPlayer);
        }
        ++nPlayer;
    }
    if (eScene != EScene::FieldWithArrows)
    {
        return false;
    }
    sAimArrows(ptGame, tGame);
    return true;
}

// What the game's clients and its monsters do before its frame (the game is
// locked).
void sDriveGame(SGAMEDATA* ptGame, SBUSYGAME& tGame, EScene eScene)
{
    if (sClientsChoose(ptGame, tGame, eScene))
    {
        sShootArrows(ptGame, tGame);
    }
}

// Brings the living hostile monsters of the field up to nMonsters: more of
// the classes the level put there, each near a player's spot, the same in
// every run.
void sAddMonsters(SGAMEDATA* ptGame, SBUSYGAME& tGame, int nMonsters)
{
    std::vector<int32_t> vClasses;
    int nAlive = 0;
    sForEachUnit(ptGame, UNITKIND_MONSTER,
                 [&](HUNIT hMonster)
                 {
                     // The hostile monsters of the field, not the town's people.
                     if (sIsAlive(hMonster) &&
                         DungeonGetRoomLevelId(UnitGetRoom(hMonster)) == BUSY_FIELD_LEVEL &&
                         StatsGetAlignment(hMonster) == ALIGNMENT_EVIL)
                     {
                         ++nAlive;
                         vClasses.push_back(UnitGetClass(hMonster));
                     }
                 });
    std::vector<HUNIT> vPlayers;
    for (const uint32_t dwClientId : tGame.dwClients)
    {
        SCLIENT* ptClient = ClientGetFromId(ptGame, dwClientId);
        HUNIT hPlayer = ptClient != nullptr ? ClientGetPlayerUnit(ptClient, 0) : nullptr;
        if (sIsAlive(hPlayer))
        {
            vPlayers.push_back(hPlayer);
        }
    }
    std::sort(vClasses.begin(), vClasses.end());
    vClasses.erase(std::unique(vClasses.begin(), vClasses.end()), vClasses.end());
    if (vClasses.empty() || vPlayers.empty())
    {
        return;
    }
    constexpr uint16_t wFlags = MONSPAWN_NO_MODIFIERS | MONSPAWN_NO_MINIONS;
    for (int nTry = 0; nAlive < nMonsters && nTry < BUSY_SPAWN_TRIES * nMonsters; ++nTry)
    {
        const size_t nPlayer = static_cast<size_t>(nTry) % vPlayers.size();
        HUNIT hPlayer = vPlayers[nPlayer];
        const int32_t nX = tGame.nSpotX[nPlayer] + sRandom(tGame, BUSY_CROWD);
        const int32_t nY = tGame.nSpotY[nPlayer] + sRandom(tGame, BUSY_CROWD);
        const HROOM hRoom = CollisionFindRoomAt(UnitGetRoom(hPlayer), nX, nY);
        const int32_t nClass = vClasses[static_cast<size_t>(nAlive) % vClasses.size()];
        if (hRoom != nullptr &&
            MonSpawnAt(ptGame, hRoom, nX, nY, nClass, MONMODE_NEUTRAL, 4, wFlags) != nullptr)
        {
            ++nAlive;
        }
    }
}

// A worker's figures, on a cache line of its own.
struct alignas(64) SBUSYWORKER
{
    std::atomic<int64_t> nFrames{0};
    std::atomic<int64_t> nNanos{0};
};

// Busy games and whatever runs them: the benchmark thread alone, or workers
// fed by the task queues.
class CBusyWorld
{
public:
    // nMonsters: the monsters a game has in the field, 0 as many as its level puts there.
    CBusyWorld(int nGames, int nWorkers, EScene eScene, int nMonsters = 0)
        : m_nWorkers(nWorkers), m_eScene(eScene), m_nMonsters(nMonsters)
    {
        for (int nWorker = 0; nWorker < nWorkers; ++nWorker)
        {
            // The queues exist before the games, so every game is queued as it is made.
            m_vSlots.push_back(TaskCreateQueue());
        }
        m_vGames.resize(static_cast<size_t>(MAX_GAMES) + 1);
        uint32_t dwClientId = 0;
        for (int nGame = 0; nGame < nGames; ++nGame)
        {
            auto pGame = std::make_unique<SBUSYGAME>();
            // Each game its own layout, the same in every run.
            SrvSetFixedSeed(sgnSeed + nGame);
            pGame->wGameId = m_tHost.CreateGame("busy");
            pGame->dwKey = SrvGetSlotKey(pGame->wGameId);
            pGame->dwRandom = static_cast<uint32_t>(nGame + 1);
            for (int nPlayer = 0; nPlayer < BUSY_PLAYERS; ++nPlayer)
            {
                katest::JoinRequest tJoin;
                tJoin.dwToken = katest::HostCallbacks::TokenFor(++dwClientId);
                tJoin.wGameId = pGame->wGameId;
                tJoin.bClass = static_cast<uint8_t>(nPlayer % BUSY_CLASSES);
                tJoin.sCharName = sLetterName(dwClientId);
                katest::SendSystem(dwClientId, katest::SysJoin(tJoin));
                pGame->dwClients[static_cast<size_t>(nPlayer)] = dwClientId;
            }
            SrvPumpNetwork();
            for (const uint32_t dwId : pGame->dwClients)
            {
                katest::SendSystem(dwId, katest::SysByte(KaCLTSYS_JOINACT));
            }
            SrvPumpNetwork();
            m_vClients.insert(m_vClients.end(), pGame->dwClients.begin(), pGame->dwClients.end());
            m_vGames[pGame->wGameId] = std::move(pGame);
        }
        m_nGames = nGames;
        m_nAwake = nWorkers;
        for (int nWorker = 0; nWorker < nWorkers; ++nWorker)
        {
            m_vThreads.emplace_back(&CBusyWorld::Work, this, nWorker);
        }
    }

    ~CBusyWorld()
    {
        {
            const std::lock_guard tLock(m_tGateLock);
            m_bStop = true;
        }
        m_tGate.notify_all();
        for (std::thread& tThread : m_vThreads)
        {
            tThread.join();
        }
        if (m_nWorkers > 0)
        {
            TaskFreeQueues();
        }
    }
    CBusyWorld(const CBusyWorld&) = delete;
    CBusyWorld& operator=(const CBusyWorld&) = delete;

    // Frames until every client is in its game, then to the field, then the
    // warm-up frames. An empty text when all went well.
    std::string Prepare()
    {
        for (int nFrame = 0; nFrame < BUSY_JOIN_FRAMES && InGame() < m_vClients.size(); ++nFrame)
        {
            if (!Step())
            {
                return "a join step did not run every game";
            }
            Drain(false);
        }
        if (InGame() != m_vClients.size())
        {
            return "only " + std::to_string(InGame()) + " of " + std::to_string(m_vClients.size()) +
                   " clients reached their games";
        }
        ForEachGame(
            [&](SGAMEDATA* ptGame, SBUSYGAME& tGame)
            {
                int nPlayer = 0;
                for (const uint32_t dwClientId : tGame.dwClients)
                {
                    HUNIT hPlayer = ClientGetPlayerUnit(ClientGetFromId(ptGame, dwClientId), 0);
                    if (m_eScene != EScene::Town)
                    {
                        LevelWarpPlayer(ptGame, hPlayer, BUSY_FIELD_LEVEL, 0);
                    }
                    tGame.nSpotX[static_cast<size_t>(nPlayer)] = UnitGetPosX(hPlayer);
                    tGame.nSpotY[static_cast<size_t>(nPlayer)] = UnitGetPosY(hPlayer);
                    tGame.nSelected[static_cast<size_t>(nPlayer)] = -1;
                    if (m_eScene == EScene::Skills)
                    {
                        // What the character has learnt by then.
                        tGame.vSkills[static_cast<size_t>(nPlayer)] = sClassSkills(UnitGetClass(hPlayer));
                        for (const int32_t nSkill : tGame.vSkills[static_cast<size_t>(nPlayer)])
                        {
                            SkillsSetLevel(hPlayer, nSkill, BUSY_SKILL_LEVEL, 0, __FILE__, __LINE__);
                        }
                    }
                    ++nPlayer;
                }
                tGame.bPlaying = true;
            });
        for (int nFrame = 0; nFrame < BUSY_WARM_FRAMES; ++nFrame)
        {
            if (!Step())
            {
                return "a warm-up step did not run every game (" + std::to_string(m_nRun.load()) +
                       " frames run, " + std::to_string(InGame()) + " clients in game)";
            }
            Drain(nFrame % BUSY_DRAIN_STEPS == 0);
        }
        if (m_nMonsters > 0)
        {
            // The added monsters close in like the level's did.
            ForEachGame([&](SGAMEDATA* ptGame, SBUSYGAME& tGame)
                        { sAddMonsters(ptGame, tGame, m_nMonsters); });
            for (int nFrame = 0; nFrame < BUSY_WARM_FRAMES; ++nFrame)
            {
                if (!Step())
                {
                    return "a warm-up step with the added monsters did not run every game";
                }
                Drain(nFrame % BUSY_DRAIN_STEPS == 0);
            }
        }
        return InGame() == m_vClients.size() ? std::string() : "clients were dropped in the field";
    }

    // One frame of every game: the clock moves on 40 ms; the network is
    // pumped (the clients' commands) and every game runs its frame and send
    // step. False when a step did not run every game in time.
    bool Step()
    {
        if (m_nWorkers > 0 && !m_bClientsActed)
        {
            ClientsAct();
        }
        m_bClientsActed = false;
        Win32AdvanceClock(SrvGetFramePeriod());
        SrvPumpNetwork();
        if (m_nWorkers == 0)
        {
            ForEachGame([&](SGAMEDATA* ptGame, SBUSYGAME& tGame) { sDriveGame(ptGame, tGame, m_eScene); });
            SrvProcessAllGames(1);
            SrvSendAllMsgs(0, 0);
            return true;
        }
        const int64_t nBefore = m_nRun.load();
        {
            // The workers are through what was due before (the games' first frames).
            std::unique_lock tLock(m_tGateLock);
            m_tDone.wait(tLock, [&] { return m_nAwake == 0; });
            m_nAwake = m_nWorkers;
            ++m_nGeneration;
        }
        m_tGate.notify_all();
        // The clients' commands that come meanwhile are pumped now and then;
        // in between this thread sleeps until every worker is through (a game
        // that lags runs more than one frame).
        const auto tLimit = std::chrono::steady_clock::now() + BUSY_STEP_LIMIT;
        for (;;)
        {
            SrvPumpNetwork();
            std::unique_lock tLock(m_tGateLock);
            if (m_tDone.wait_for(tLock, BUSY_PUMP_PERIOD, [&] { return m_nAwake == 0; }))
            {
                return m_nRun.load() - nBefore >= m_nGames;
            }
            if (std::chrono::steady_clock::now() > tLimit)
            {
                return false;
            }
        }
    }

    // A timed step: a function of its own, so that a profiler can take the
    // timed frames alone.
    [[gnu::noinline]] bool TimedStep() { return Step(); }

    // With workers: what every game's clients choose before the next step,
    // on this thread while the workers wait, so that the workers' time is
    // the server's (the choices read every monster of the game). The arrows
    // the harness makes are the server's work: the game's worker makes them.
    void ClientsAct()
    {
        if (m_nWorkers > 0)
        {
            ForEachGame([&](SGAMEDATA* ptGame, SBUSYGAME& tGame)
                        { tGame.bArrowsDue = sClientsChoose(ptGame, tGame, m_eScene); });
            m_bClientsActed = true;
        }
    }

    // Takes what the clients were sent; with bPing they also ping.
    void Drain(bool bPing)
    {
        for (const uint32_t dwClientId : m_vClients)
        {
            for (const uint8_t bByte : katest::TakeGameBytes(dwClientId))
            {
                m_dwSentDigest = (m_dwSentDigest ^ bByte) * 16777619u;
            }
            katest::TakeSystemMessages(dwClientId);
            if (bPing)
            {
                katest::SendSystem(dwClientId, katest::SysPing(GetTickCount(), 0));
            }
        }
    }

    // The workers' CPU nanoseconds and game frames since the last call.
    void TakeFigures(int64_t* pnNanos, int64_t* pnFrames)
    {
        *pnNanos = 0;
        *pnFrames = 0;
        for (SBUSYWORKER& tWorker : m_tWorkers)
        {
            *pnNanos += tWorker.nNanos.exchange(0);
            *pnFrames += tWorker.nFrames.exchange(0);
        }
    }

    // Monsters and missiles of all games now.
    void CountUnits(int64_t* pnMonsters, int64_t* pnMissiles)
    {
        *pnMonsters = 0;
        *pnMissiles = 0;
        ForEachGame(
            [&](SGAMEDATA* ptGame, SBUSYGAME&)
            {
                sForEachUnit(ptGame, UNITKIND_MONSTER, [&](HUNIT hUnit) { *pnMonsters += sIsAlive(hUnit); });
                sForEachUnit(ptGame, UNITKIND_MISSILE, [&](HUNIT) { ++*pnMissiles; });
            });
    }

    int Games() const { return m_nGames; }

    // A digest of every byte the clients were sent (FNV-1a): the same for
    // code that behaves the same.
    uint32_t SentDigest() const { return m_dwSentDigest; }

private:
    template <typename FN> void ForEachGame(FN&& fn)
    {
        for (const std::unique_ptr<SBUSYGAME>& pGame : m_vGames)
        {
            if (pGame == nullptr)
            {
                continue;
            }
            SGAMEDATA* ptGame = SrvLockGameByKey(pGame->dwKey);
            if (ptGame != nullptr)
            {
                fn(ptGame, *pGame);
                SrvUnlockGame(ptGame);
            }
        }
    }

    size_t InGame()
    {
        size_t nInGame = 0;
        ForEachGame(
            [&](SGAMEDATA* ptGame, SBUSYGAME& tGame)
            {
                for (const uint32_t dwClientId : tGame.dwClients)
                {
                    SCLIENT* ptClient = ClientGetFromId(ptGame, dwClientId);
                    nInGame += ptClient != nullptr && ClientGetState(ptClient) == CLIENTSTATE_INGAME &&
                               ClientGetPlayerUnit(ptClient, 0) != nullptr;
                }
            });
        return nInGame;
    }

    // A worker: runs the due tasks of its queue, then those of the others
    // (each game's drive, frame and send step), then sleeps until the next step.
    void Work(int nWorker)
    {
        const int32_t nSlot = m_vSlots[static_cast<size_t>(nWorker)];
        SBUSYWORKER& tFigures = m_tWorkers[static_cast<size_t>(nWorker)];
        uint64_t nSeen = 0;
        // The thread's CPU time is read as it wakes and before it sleeps
        // (reading it is a system call, too dear for every task).
        int64_t nAwake = sThreadNanos();
        for (;;)
        {
            // With nothing due on its own queue a worker takes a due task of
            // another, so that no worker idles while games wait.
            STASK* ptTask = nullptr;
            int32_t nFrom = nSlot;
            TaskPopDueTask(nSlot, &ptTask);
            for (size_t nOther = 1; ptTask == nullptr && nOther < m_vSlots.size(); ++nOther)
            {
                nFrom = m_vSlots[(static_cast<size_t>(nWorker) + nOther) % m_vSlots.size()];
                TaskPopDueTask(nFrom, &ptTask);
            }
            if (ptTask == nullptr)
            {
                tFigures.nNanos.fetch_add(sThreadNanos() - nAwake);
                std::unique_lock tLock(m_tGateLock);
                if (--m_nAwake == 0)
                {
                    m_tDone.notify_all();
                }
                m_tGate.wait(tLock, [&] { return m_bStop || m_nGeneration != nSeen; });
                if (m_bStop)
                {
                    return;
                }
                nSeen = m_nGeneration;
                tLock.unlock();
                nAwake = sThreadNanos();
                continue;
            }
            if (SGAMEDATA* ptGame = SrvLockGameByKey(ptTask->dwGameKey))
            {
                const std::unique_ptr<SBUSYGAME>& pGame = m_vGames[ptGame->wGameId];
                if (pGame != nullptr && pGame->bArrowsDue)
                {
                    pGame->bArrowsDue = false;
                    sShootArrows(ptGame, *pGame);
                }
                SrvUnlockGame(ptGame);
            }
            sSrvTaskProcessGame(nFrom, ptTask);
            tFigures.nFrames.fetch_add(1);
            m_nRun.fetch_add(1);
        }
    }

    katest::GameHost m_tHost;
    katest::HostCallbacks m_tCallbacks;
    int m_nWorkers;
    EScene m_eScene;
    int m_nMonsters;
    int m_nGames = 0;
    std::vector<std::unique_ptr<SBUSYGAME>> m_vGames; // by game id
    std::vector<uint32_t> m_vClients;
    std::vector<int32_t> m_vSlots;
    std::vector<std::thread> m_vThreads;
    std::array<SBUSYWORKER, 8> m_tWorkers;
    std::mutex m_tGateLock;
    std::condition_variable m_tGate;
    std::condition_variable m_tDone; // every worker found nothing due
    uint64_t m_nGeneration = 0;
    int m_nAwake = 0; // workers not yet through the step
    bool m_bStop = false;
    bool m_bClientsActed = false; // ClientsAct ran for the coming step
    std::atomic<int64_t> m_nRun{0};
    uint32_t m_dwSentDigest = 2166136261u;
};

// Resident bytes of the process, and those of them not backed by a file (the
// heap and stacks, without the code pages read in as code first runs).
struct SRESIDENT
{
    double dAll = 0;
    double dAnonymous = 0;
};

SRESIDENT sResidentBytes()
{
    SRESIDENT tResident;
    std::FILE* pFile = std::fopen("/proc/self/statm", "r");
    if (pFile == nullptr)
    {
        return tResident;
    }
    unsigned long nSize = 0;
    unsigned long nResident = 0;
    unsigned long nShared = 0;
    const int nRead = std::fscanf(pFile, "%lu %lu %lu", &nSize, &nResident, &nShared);
    std::fclose(pFile);
    if (nRead == 3)
    {
        const auto dPage = static_cast<double>(sysconf(_SC_PAGESIZE));
        tResident.dAll = static_cast<double>(nResident) * dPage;
        tResident.dAnonymous = static_cast<double>(nResident - std::min(nShared, nResident)) * dPage;
    }
    return tResident;
}

// Reads a line of every 64 bytes of the buffer.
void sReadThrough(const std::vector<char>& vBuffer)
{
    constexpr size_t sgcLine = 64;
    long nSum = 0;
    for (size_t nAt = 0; nAt < vBuffer.size(); nAt += sgcLine)
    {
        nSum += vBuffer[nAt];
    }
    benchmark::DoNotOptimize(nSum);
}

void sRunScene(benchmark::State& tState, EScene eScene, int nGames, int nWorkers, int nMonsterCount = 0)
{
    const katest::BundledTables tTables;
    // Memory read before each timed step with BUSY_COLD (written once, so
    // that its pages are the process's own), made before the memory figures'
    // start so that they count the games alone.
    const std::vector<char> vCold(static_cast<size_t>(std::max(sgnColdMegabytes, 0)) << 20, 1);
    // The games' memory: resident_growth_mb while they run; after they all
    // ended, the process's size against its size before them, and the part
    // of the growth it still holds; the same for the memory not backed by a
    // file (anonymous_*), as code pages stay once read in.
    //
    // With workers the games are those of a server that has run games
    // before: a short round of a few games on as many workers comes first,
    // so that the start counts what a running server holds once (the game
    // code read in, the workers' stacks and allocator arenas), and the end
    // what the measured games leave. first_round_kept_mb is what that first
    // round left in the fresh process.
    const SRESIDENT tFresh = sResidentBytes();
    if (nWorkers > 0)
    {
        auto pFirst = std::make_unique<CBusyWorld>(std::min(nGames, BUSY_FIRST_ROUND_GAMES), nWorkers, eScene,
                                                   nMonsterCount);
        if (const std::string sError = pFirst->Prepare(); !sError.empty())
        {
            tState.SkipWithError(("first round: " + sError).c_str());
            return;
        }
    }
    const SRESIDENT tBefore = sResidentBytes();
    const double dBefore = tBefore.dAll;
    auto pWorld = std::make_unique<CBusyWorld>(nGames, nWorkers, eScene, nMonsterCount);
    CBusyWorld& tWorld = *pWorld;
    const std::string sError = tWorld.Prepare();
    if (!sError.empty())
    {
        tState.SkipWithError(sError.c_str());
        return;
    }
    int64_t nNanos = 0;
    int64_t nFrames = 0;
    tWorld.TakeFigures(&nNanos, &nFrames);
    int nStep = 0;
    std::chrono::steady_clock::duration tColdSteps{};
    for (auto _ : tState)
    {
        if (nWorkers > 0)
        {
            tState.PauseTiming();
            tWorld.ClientsAct();
            tState.ResumeTiming();
        }
        if (!vCold.empty())
        {
            tState.PauseTiming();
            sReadThrough(vCold);
            tState.ResumeTiming();
        }
        const auto tStart = std::chrono::steady_clock::now();
        if (!tWorld.TimedStep())
        {
            tState.SkipWithError("a step did not run every game");
            return;
        }
        tColdSteps += std::chrono::steady_clock::now() - tStart;
        if (++nStep % BUSY_DRAIN_STEPS == 0)
        {
            tState.PauseTiming();
            tWorld.Drain(nStep % BUSY_PING_STEPS < BUSY_DRAIN_STEPS);
            tState.ResumeTiming();
        }
    }
    tWorld.TakeFigures(&nNanos, &nFrames);
    int64_t nMonsters = 0;
    int64_t nMissiles = 0;
    tWorld.CountUnits(&nMonsters, &nMissiles);
    tState.SetItemsProcessed(tState.iterations() * nGames);
    if (nWorkers > 0)
    {
        tState.counters["worker_cpu_us_per_game_frame"] =
            nFrames == 0 ? 0.0 : static_cast<double>(nNanos) / 1e3 / static_cast<double>(nFrames);
    }
    if (!vCold.empty() && nStep > 0)
    {
        tState.counters["cold_step_us"] =
            std::chrono::duration<double, std::micro>(tColdSteps).count() / static_cast<double>(nStep);
    }
    tState.counters["monsters_per_game"] = static_cast<double>(nMonsters) / nGames;
    tState.counters["missiles_per_game"] = static_cast<double>(nMissiles) / nGames;
    if (nWorkers == 0)
    {
        // With workers the games' order of sending varies from run to run.
        tWorld.Drain(false);
        tState.counters["sent_digest"] = static_cast<double>(tWorld.SentDigest());
        char szDigest[32];
        std::snprintf(szDigest, sizeof(szDigest), "digest %08x", tWorld.SentDigest());
        tState.SetLabel(szDigest);
    }
    const SRESIDENT tRunning = sResidentBytes();
    const double dRunning = tRunning.dAll;
    pWorld.reset();
    const SRESIDENT tAfter = sResidentBytes();
    const double dAfter = tAfter.dAll;
    tState.counters["anonymous_end_percent_of_start"] =
        tBefore.dAnonymous > 0 ? 100.0 * tAfter.dAnonymous / tBefore.dAnonymous : 0.0;
    tState.counters["anonymous_kept_mb"] = (tAfter.dAnonymous - tBefore.dAnonymous) / 1048576.0;
    tState.counters["resident_growth_mb"] = (dRunning - dBefore) / 1048576.0;
    tState.counters["resident_end_percent_of_start"] = dBefore > 0 ? 100.0 * dAfter / dBefore : 0.0;
    tState.counters["resident_kept_percent"] =
        dRunning > dBefore ? 100.0 * std::max(0.0, dAfter - dBefore) / (dRunning - dBefore) : 0.0;
    if (nWorkers > 0)
    {
        tState.counters["first_round_kept_mb"] = (dBefore - tFresh.dAll) / 1048576.0;
    }
}

void BM_OneGameInTown(benchmark::State& tState)
{
    sRunScene(tState, EScene::Town, 1, 0);
}
BENCHMARK(BM_OneGameInTown)->Iterations(sFrames(5000))->Unit(benchmark::kMicrosecond);

void BM_OneGameInTheField(benchmark::State& tState)
{
    sRunScene(tState, EScene::Field, 1, 0);
}
BENCHMARK(BM_OneGameInTheField)->Iterations(sFrames(5000))->Unit(benchmark::kMicrosecond);

void BM_OneGameInTheFieldWithArrows(benchmark::State& tState)
{
    sRunScene(tState, EScene::FieldWithArrows, 1, 0);
}
BENCHMARK(BM_OneGameInTheFieldWithArrows)->Iterations(sFrames(5000))->Unit(benchmark::kMicrosecond);

void BM_OneGameWithSkills(benchmark::State& tState)
{
    sRunScene(tState, EScene::Skills, 1, 0);
}
BENCHMARK(BM_OneGameWithSkills)->Iterations(sFrames(5000))->Unit(benchmark::kMicrosecond);

// The cost of a frame by the monsters of the game (argument: monsters), with
// skills cast, and with arrows on top.
void BM_OneGameWithSkillsAndMonsters(benchmark::State& tState)
{
    sRunScene(tState, EScene::Skills, 1, 0, static_cast<int>(tState.range(0)));
}
BENCHMARK(BM_OneGameWithSkillsAndMonsters)
    ->Arg(40)
    ->Arg(200)
    ->ArgName("monsters")
    ->Iterations(sFrames(1000))
    ->Unit(benchmark::kMicrosecond);

void BM_OneGameWithArrowsAndMonsters(benchmark::State& tState)
{
    sRunScene(tState, EScene::FieldWithArrows, 1, 0, static_cast<int>(tState.range(0)));
}
BENCHMARK(BM_OneGameWithArrowsAndMonsters)
    ->Arg(40)
    ->Arg(200)
    ->ArgName("monsters")
    ->Iterations(sFrames(1000))
    ->Unit(benchmark::kMicrosecond);

// Arguments: games, workers.
void BM_FieldGamesOnWorkers(benchmark::State& tState)
{
    sRunScene(tState, EScene::Field, static_cast<int>(tState.range(0)), static_cast<int>(tState.range(1)));
}
BENCHMARK(BM_FieldGamesOnWorkers)
    ->ArgsProduct({{64, 256, 1024}, {1, 2, 4}})
    ->ArgNames({"games", "workers"})
    ->Iterations(sFrames(50))
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Arguments: games, workers.
void BM_ArrowGamesOnWorkers(benchmark::State& tState)
{
    sRunScene(tState, EScene::FieldWithArrows, static_cast<int>(tState.range(0)),
              static_cast<int>(tState.range(1)));
}
BENCHMARK(BM_ArrowGamesOnWorkers)
    ->ArgsProduct({{256, 1024}, {1, 2}})
    ->ArgNames({"games", "workers"})
    ->Iterations(sFrames(50))
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Arguments: games, workers.
void BM_SkillGamesOnWorkers(benchmark::State& tState)
{
    sRunScene(tState, EScene::Skills, static_cast<int>(tState.range(0)), static_cast<int>(tState.range(1)));
}
BENCHMARK(BM_SkillGamesOnWorkers)
    ->ArgsProduct({{64, 256, 1024}, {1, 2, 4}})
    ->ArgNames({"games", "workers"})
    ->Iterations(sFrames(50))
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
