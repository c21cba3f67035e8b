// Which town characters have introduced themselves to a player, and which
// have something new to say about a quest: two 64-bit sets per difficulty.
#include <array>
#include <cstring>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "Platform/Palu/Palu.h"

namespace
{

// The NPC monster class of each bit; a class not listed uses bit 0.
constexpr std::array<int32_t, 35> sgcnIntroNpcChart = {
    -1,
    MONSTER_TRINKET_SELLER,
    MONSTER_HERBWIFE,
    MONSTER_WATCH_CAPTAIN,
    MONSTER_VILLAGE_ELDER,
    MONSTER_TOWN_SMITH,
    MONSTER_FREED_SCOUT,
    MONSTER_DESERT_WARDEN,
    MONSTER_FIELD_PHYSICIAN,
    MONSTER_APOTHECARY,
    MONSTER_CARAVAN_SMITH,
    MONSTER_SPICE_TRADER,
    MONSTER_CARAVAN_MASTER,
    MONSTER_PALACE_GUARD,
    MONSTER_CARAVAN_GUIDE,
    MONSTER_SELLSWORD_CAPTAIN,
    MONSTER_DICE_MERCHANT,
    MONSTER_OASIS_KEEPER,
    MONSTER_HARBOR_CAPTAIN,
    MONSTER_SKY_WARDEN,
    MONSTER_TOMB_SERVANT,
    MONSTER_DOCK_MASTER,
    MONSTER_HARBOR_SMITH,
    MONSTER_FORTUNE_TELLER,
    MONSTER_REED_SHAMAN,
    MONSTER_CINDER_WARLORD,
    MONSTER_FORGE_KEEPER,
    MONSTER_OLD_SCHOLAR,
    MONSTER_BOG_ELDER,
    MONSTER_RUNESMITH,
    MONSTER_CHRONICLER,
    MONSTER_MOUNTAIN_HEALER,
    MONSTER_PEDDLER,
    MONSTER_SHIELD_MARSHAL,
    MONSTER_HOLD_STEWARD,
};

// Searches the chart in order and returns the place where the class stands, so
// MONSTER_TRINKET_SELLER, the second entry, gives bit 1. Saves store these sets by bit number, so
// moving an entry would change what the bits of existing characters mean. The 35 entries leave 29
// of the 64 bits free.
int sIntroBit(int32_t nNpcClass)
{
    for (size_t nBit = 0; nBit < sgcnIntroNpcChart.size(); ++nBit)
    {
        if (sgcnIntroNpcChart[nBit] == nNpcClass)
        {
            return static_cast<int>(nBit);
        }
    }
    // Unlisted classes share bit 0, so setting it for one of them makes the test true for the
    // others as well. The -1 in that slot keeps the listed classes off it.
    return 0;
}

// One set is two allocations, the descriptor and its data, and sFreeBits must release both.
SBITBUFFER* sAllocBits(SGAMEDATA* ptGame)
{
    auto* ptBits = static_cast<SBITBUFFER*>(SrvAllocGameMemory(ptGame, sizeof(SBITBUFFER), __LINE__));
    auto* pData = static_cast<uint8_t*>(SrvAllocGameMemory(ptGame, PLAYER_INTRO_BYTES, __LINE__));
    PALU_ASSERT(ptBits != nullptr && pData != nullptr);
    // Cleared by hand, so a new player starts with nobody introduced and no quest flag set.
    std::memset(pData, 0, PLAYER_INTRO_BYTES);
    PaluInitBitBuffer(ptBits, pData, PLAYER_INTRO_BYTES);
    return ptBits;
}

// Takes the pointer by reference to null it, so a second call on the same field does nothing.
void sFreeBits(SGAMEDATA* ptGame, SBITBUFFER*& ptBits)
{
    if (ptBits != nullptr)
    {
        // The data goes first, because its address is read from the descriptor freed next.
        SrvFreeGameMemory(ptGame, ptBits->pData, __LINE__);
        SrvFreeGameMemory(ptGame, ptBits, __LINE__);
        ptBits = nullptr;
    }
}

// The record of the game's difficulty, or null.
SPLAYERINTRO* sCurrentIntro(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    if (ptGame == nullptr || hPlayer == nullptr || UnitGetType(hPlayer) != UNIT_PLAYER)
    {
        return nullptr;
    }
    const SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
    // The difficulty is checked before it indexes the array of records.
    if (ptInfo == nullptr || ptGame->bDifficulty >= NUM_PLAYER_DIFFICULTIES)
    {
        return nullptr;
    }
    return ptInfo->ptIntro[ptGame->bDifficulty];
}

} // namespace

// Makes one record with both sets empty. It covers a single difficulty, and PlayerIntroFree gives
// it back.
SPLAYERINTRO* PlayerIntroAlloc(SGAMEDATA* ptGame)
{
    auto* ptIntro = static_cast<SPLAYERINTRO*>(SrvAllocGameMemory(ptGame, sizeof(SPLAYERINTRO), __LINE__));
    PALU_ASSERT(ptIntro != nullptr);
    ptIntro->ptIntroduced = sAllocBits(ptGame);
    ptIntro->ptQuestFlags = sAllocBits(ptGame);
    return ptIntro;
}

void PlayerIntroFree(SGAMEDATA* ptGame, SPLAYERINTRO* ptIntro)
{
    if (ptIntro == nullptr)
    {
        return;
    }
    // Both sets go before the record that holds their pointers.
    sFreeBits(ptGame, ptIntro->ptIntroduced);
    sFreeBits(ptGame, ptIntro->ptQuestFlags);
    SrvFreeGameMemory(ptGame, ptIntro, __LINE__);
}

// Works on the game's current difficulty only. Without a record there, nothing is stored and the
// caller is not told.
void PlayerIntroSet(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nNpcClass)
{
    if (SPLAYERINTRO* ptIntro = sCurrentIntro(ptGame, hPlayer))
    {
        PaluSetBit(ptIntro->ptIntroduced->pData, sIntroBit(nNpcClass));
    }
}

// A missing record reads the same as a character not yet introduced.
BOOL PlayerIntroTest(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nNpcClass)
{
    const SPLAYERINTRO* ptIntro = sCurrentIntro(ptGame, hPlayer);
    return ptIntro != nullptr && PaluTestBit(ptIntro->ptIntroduced->pData, sIntroBit(nNpcClass)) != 0;
}

// Takes the record itself, so the caller picks the difficulty, whereas PlayerIntroClearQuestFlag
// takes the one of the running game.
void PlayerIntroSetQuestFlag(SPLAYERINTRO* ptIntro, int32_t nNpcClass)
{
    if (ptIntro != nullptr)
    {
        PaluSetBit(ptIntro->ptQuestFlags->pData, sIntroBit(nNpcClass));
    }
}

BOOL PlayerIntroTestQuestFlag(SPLAYERINTRO* ptIntro, int32_t nNpcClass)
{
    return ptIntro != nullptr && PaluTestBit(ptIntro->ptQuestFlags->pData, sIntroBit(nNpcClass)) != 0;
}

void PlayerIntroClearQuestFlag(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nNpcClass)
{
    if (SPLAYERINTRO* ptIntro = sCurrentIntro(ptGame, hPlayer))
    {
        PaluClearBit(ptIntro->ptQuestFlags->pData, sIntroBit(nNpcClass));
    }
}

// Copies the whole set. The record must exist and pbOut must hold PLAYER_INTRO_BYTES, since
// neither is checked.
void PlayerIntroGetBitsA(const SPLAYERINTRO* ptIntro, uint8_t* pbOut)
{
    std::memcpy(pbOut, ptIntro->ptIntroduced->pData, PLAYER_INTRO_BYTES);
}

void PlayerIntroGetBitsB(const SPLAYERINTRO* ptIntro, uint8_t* pbOut)
{
    std::memcpy(pbOut, ptIntro->ptQuestFlags->pData, PLAYER_INTRO_BYTES);
}

// Replaces the whole set and does not merge: a bit set before and missing from pbBits is lost.
void PlayerIntroSetBitsA(SPLAYERINTRO* ptIntro, const uint8_t* pbBits)
{
    std::memcpy(ptIntro->ptIntroduced->pData, pbBits, PLAYER_INTRO_BYTES);
}

void PlayerIntroSetBitsB(SPLAYERINTRO* ptIntro, const uint8_t* pbBits)
{
    std::memcpy(ptIntro->ptQuestFlags->pData, pbBits, PLAYER_INTRO_BYTES);
}
