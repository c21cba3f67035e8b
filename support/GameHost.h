#pragma once
// A host's side of the server for tests, benchmarks and the demo: a game
// table with its entry factory, the server started, the clock set, and all of
// it taken down again on destruction.
#include <cstdint>

#include "KaGame/GAME/Game.h"
#include "support/ScriptedClient.h"

namespace katest
{

class GameHost
{
public:
    // With bSetClock the clock stands still at dwClock until Advance.
    explicit GameHost(bool bSetClock = true, uint32_t dwClock = 1000000);
    ~GameHost();
    // Ends every game as the destructor does and brings the server, its game
    // table, the transport and the clock back to what the constructor left,
    // without building again what the server makes from the tables. A fixed
    // game seed the caller set stays set, as the constructor leaves it.
    void Reset();
    GameHost(const GameHost&) = delete;
    GameHost& operator=(const GameHost&) = delete;

    SGAMEDATATBL* Table() { return &m_tTable; }
    // A new empty game with the required flag; 0 on failure.
    uint16_t CreateGame(const char* szName, uint32_t dwFlags = GAMEFLAG_REQUIRED);
    // Moves the clock on and runs the driver and the send step once.
    void Step(uint32_t dwMilliseconds);
    // Runs nFrames frames of 40 ms, dropping what the server sends the client.
    void StepFrames(int nFrames, uint32_t dwClientId);
    // Runs frames of 40 ms until the client hears it entered a game; false
    // when nFrames pass first.
    bool StepUntilInGame(uint32_t dwClientId, int nFrames);
    // The client joins its game, asks for its act and runs frames until it
    // entered; false when nFrames pass first.
    bool Enter(const ScriptedClient& tClient, int nFrames = 50);
    // Entries the factory made and the delete operation has not taken back.
    static int LiveEntries();

private:
    SGAMEDATATBL m_tTable{};
    bool m_bSetClock;
    uint32_t m_dwClock;
};

} // namespace katest
