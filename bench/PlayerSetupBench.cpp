// Setting up a new character (class start stats and ten starting entries,
// then freeing it), and moving a player's twenty pets of three kinds along
// after its move.
#include <benchmark/benchmark.h>

#include <cstring>

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/States.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "support/BundledTables.h"
#include "support/ScopedRow.h"
#include "support/UnitGame.h"

namespace
{

// Packs an item code of at most four characters into an integer, filling up with spaces and not
// zeros. "jav" becomes the bytes j, a, v, space, which read as 0x2076616A on a little-endian
// machine.
uint32_t sCode(const char* szCode)
{
    char szPadded[4] = {' ', ' ', ' ', ' '};
    std::memcpy(szPadded, szCode, std::strlen(szCode));
    uint32_t dwCode = 0;
    std::memcpy(&dwCode, szPadded, sizeof(dwCode));
    return dwCode;
}

// The timed part is the whole life of a character: allocating the unit, setting its stats, giving
// its items and freeing it. Freeing inside the loop keeps the room from filling up with players.
void BM_NewCharacterTenEntries(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    katest::UnitGame tGame(1, 1);
    SGAMEDATA* ptGame = tGame.Game();
    const HROOM hRoom = tGame.Rooms()[0];
    katest::ScopedRow<SCHARSTATS> tRow(&sgptDataTables->ptCharStats[0]);
    // The two hand locations come from the row's own first entries, so they must be read before
    // the copy below overwrites those entries.
    const int8_t nRight = tRow->tItems[0].nItemLoc;
    const int8_t nLeft = tRow->tItems[1].nItemLoc;
    const SCHARSTARTITEM tEntries[CHARSTATS_START_ITEMS] = {
        {sCode("jav"), nRight, 1, {0, 0}}, {sCode("buc"), nLeft, 1, {0, 0}}, {sCode("hp1"), -1, 4, {0, 0}},
        {sCode("tsc"), -1, 1, {0, 0}},     {sCode("isc"), -1, 1, {0, 0}},    {sCode("aqv"), -1, 1, {0, 0}},
        {sCode("lea"), -1, 1, {0, 0}},     {sCode("jav"), -1, 1, {0, 0}},    {sCode("buc"), -1, 1, {0, 0}},
        {sCode("hp2"), -1, 2, {0, 0}},
    };
    // Replaces the whole start item array of class 0 at once, which is the class that the loop
    // creates.
    std::memcpy(tRow->tItems, tEntries, sizeof(tEntries));
    for (auto _ : tState)
    {
        HUNIT hPlayer = SUnitAllocUnit(UNIT_PLAYER, 0, hRoom->tCoords.nX + 4, hRoom->tCoords.nY + 4, ptGame,
                                       hRoom, SUNIT_ALLOC_PLACE, PMODE_NEUTRAL, 0);
        PlayerSetClassStartStats(ptGame, hPlayer, 0);
        PlayerGiveStartItems(ptGame, hPlayer);
        benchmark::DoNotOptimize(hPlayer);
        SUnitFreeUnit(ptGame, hPlayer);
    }
}
BENCHMARK(BM_NewCharacterTenEntries)->Unit(benchmark::kMicrosecond);

// The owner is never moved. Each pass asks the pets to follow to the point where the owner was
// placed, so the passes share one setup.
void BM_FollowOwnerTwentyPets(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    katest::UnitGame tGame(1, 1, 16);
    SGAMEDATA* ptGame = tGame.Game();
    const HROOM hRoom = tGame.Rooms()[0];
    constexpr int32_t kWarp = 2;
    constexpr int32_t kRange = 4;
    katest::ScopedRow<SPETTYPESTATS> tRange(const_cast<SPETTYPESTATS*>(DataTablesGetPetTypeStats(kRange)));
    // Assigned and not added with an or, so the range flag is the only one left on this row.
    tRange->dwFlags = 1u << PETTYPEFLAG_RANGE;
    tRange->nGroup = 0;
    const int32_t nX = hRoom->tCoords.nX + 8;
    const int32_t nY = hRoom->tCoords.nY + 8;
    HUNIT hOwner = SUnitAllocUnit(UNIT_PLAYER, 0, nX, nY, ptGame, hRoom, SUNIT_ALLOC_PLACE, PMODE_NEUTRAL, 0);
    for (int n = 0; n < 20; ++n)
    {
        // Lays the pets out in two lines of ten, three subtiles apart. Pet 13 stands at offset 4,
        // 4: 1 + 13 % 10 across and 1 + 13 / 10 * 3 down.
        HUNIT hPet = SUnitAllocUnit(UNIT_MONSTER, MONSTER_THRALL, hRoom->tCoords.nX + 1 + n % 10,
                                    hRoom->tCoords.nY + 1 + n / 10 * 3, ptGame, hRoom, SUNIT_ALLOC_PLACE,
                                    MONMODE_NEUTRAL, 0);
        // Pet 0 is the hireling. Of the rest, the nine even ones get type 2 and the ten odd ones
        // type 4, which makes twenty.
        if (n == 0)
        {
            PlayerPetsAdd(ptGame, hOwner, hPet, PLAYER_PET_HIRELING, SPETRECORD{1, 1, 1});
        }
        else
        {
            PlayerPetsAddSummon(ptGame, hOwner, hPet, n % 2 == 0 ? kWarp : kRange, 10);
        }
    }
    // A pet that could not be listed would make the pass cheaper without any sign of it. After the
    // error is set the timed loop does not run its body.
    if (PlayerPetsCount(hOwner) != 20)
    {
        tState.SkipWithError("not every pet was listed");
    }
    for (auto _ : tState)
    {
        PlayerPetsFollowOwner(ptGame, hOwner, nX, nY);
    }
}
BENCHMARK(BM_FollowOwnerTwentyPets)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
