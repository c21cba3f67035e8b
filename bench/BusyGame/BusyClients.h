#pragma once
// The players of a busy game as their clients drive them, and the little the
// harness does for a game in the server's place. A client reads where its
// player and the monsters stand, as the server told it, and sends what a
// player would: walks, blows, the class skills it has learnt and can use
// now, the revive command when its player lies dead, and a click on its
// corpse to take its belongings back. What the clients meet (deaths, kills,
// drops, skill uses and starts) is counted as they see it.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/MISSILES/MissileServices.h"

enum class EBusyScene
{
    Town,
    Field,
    FieldWithArrows,
    Skills,
};

constexpr int BUSY_PLAYERS = 8;
constexpr int BUSY_CLASSES = 7;

// What a game's clients met, counted as they saw it.
struct SBUSYCOUNTS
{
    int64_t nDeaths = 0; // players that fell
    int64_t nKills = 0;  // monsters that died
    int64_t nDrops = 0;  // items that fell to the ground
    int64_t nCasts = 0;  // class skills used through the client
    int64_t nStarts = 0; // uses whose skill started

    SBUSYCOUNTS& operator+=(const SBUSYCOUNTS& tOther)
    {
        nDeaths += tOther.nDeaths;
        nKills += tOther.nKills;
        nDrops += tOther.nDrops;
        nCasts += tOther.nCasts;
        nStarts += tOther.nStarts;
        return *this;
    }
};

// One player as its client knows it.
struct SBUSYPLAYER
{
    uint32_t dwClientId = 0;
    // Where it arrived in the field; it wanders around this spot.
    int32_t nSpotX = 0;
    int32_t nSpotY = 0;
    // The skills scene: the class skills it casts in turn, the next to try
    // and the one selected (-1 none yet).
    std::vector<int32_t> vSkills;
    size_t nNextSkill = 0;
    int32_t nSelected = -1;
    // The skill of the last use whose start is still to be seen, and the
    // frame of that use.
    int32_t nAwaited = -1;
    uint32_t dwAwaitedSince = 0;
    bool bStuck = false; // a use did not start: it walks before the next

    bool bDown = false;       // dying or dead when last seen
    bool bReviveSent = false; // the revive command went out for this death
    bool bReturning = false;  // revived in town: to be brought back to the field
    uint32_t dwCorpseId = 0;  // its corpse, while its belongings lie there
    uint32_t dwLootFrame = 0; // the frame of its last click on the corpse
    int nLootTries = 0;
};

// A monster and where it stands as the game's clients act: read once a
// frame, as nothing moves before the game's frame runs.
struct SBUSYMONSTER
{
    HUNIT hUnit;
    int32_t nX;
    int32_t nY;
};

// One game's players and what drives them.
struct SBUSYGAME
{
    uint16_t wGameId = 0;
    uint32_t dwKey = 0;
    std::array<SBUSYPLAYER, BUSY_PLAYERS> tPlayers;
    uint32_t dwRandom = 1;
    bool bPlaying = false;
    // The living hostile monsters the field keeps (0: no refill) and the
    // classes that refill it.
    int nSteadyMonsters = 0;
    std::vector<int32_t> vMonsterClasses;
    size_t nNextClass = 0;
    // Seen by the clients this frame: the players standing in the field and
    // the hostile monsters alive.
    std::vector<HUNIT> vPlayers;
    std::vector<SBUSYMONSTER> vMonsters;
    // Seen before: the dead monsters (sorted ids) and the last item id.
    std::vector<uint32_t> vDeadMonsters;
    uint32_t dwLastItemId = 0;
    uint32_t dwCountedFrom = 0; // the frame the counts start at
    // Due before the game's next frame, in the server's place: the arrows
    // the clients aimed and the monsters that refill the field.
    bool bServerDue = false;
    std::vector<SMISSILEPARAM> vArrows;
    int nMonstersDue = 0;
    SBUSYCOUNTS tCounts;
};

// The field scenes: the players grow to level 12 (experience as from kills)
// and, through the client, spend their stat points (what their skills need,
// the rest on vitality) and learn the class skills the skills scene casts,
// with what those require first.
void BusyGrowPlayers(SGAMEDATA* ptGame, SBUSYGAME& tGame);

// Every player goes to the field (but in town) and takes its spot there; in
// the skills scene it casts the chosen skills it has learnt. An empty text
// when all is well.
std::string BusyPlacePlayers(SGAMEDATA* ptGame, SBUSYGAME& tGame, EBusyScene eScene);

// From now on the field keeps its living hostile monsters at nMonsters
// (0: as many as it holds now), brought up to it at once: more of the
// classes it holds, each near a player's spot, the same in every run.
void BusyKeepMonsters(SGAMEDATA* ptGame, SBUSYGAME& tGame, int nMonsters);

// What the game's clients see since their last look (counted) and send
// before its next frame (the game is locked). True when work is due in the
// server's place (BusyServerPart).
bool BusyClientsAct(SGAMEDATA* ptGame, SBUSYGAME& tGame, EBusyScene eScene);

// What the game's clients met since the last call, with a last look; the
// counting starts afresh (a use sent before counts no start).
SBUSYCOUNTS BusyTakeCounts(SGAMEDATA* ptGame, SBUSYGAME& tGame, EBusyScene eScene);

// The game's due work that the harness does in the server's place right
// before its frame: the aimed arrows fly (until the bow skills are driven
// through the client), monsters refill the field, and revived players go
// back to it (for the walk from town).
void BusyServerPart(SGAMEDATA* ptGame, SBUSYGAME& tGame);
