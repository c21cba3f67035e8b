// Party and relation operations on up to six players, some with clients and
// some without: the input is a run of records {operation byte, argument
// byte}. After every step the parties must hold live players only, each in
// one party at most and named by its party id; party ids must be unique and
// valid; every purse must stay within 0 and its limit, and shared gold must
// be neither made nor lost. Nothing may crash or leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/SCmdQueue.h"
#include "KaGame/UNIT/Friendly.h"
#include "KaGame/UNIT/Party.h"
#include "KaGame/UNIT/PlayerList.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/Palu/Palu.h"
#include "fuzz/support/FuzzTables.h"
#include "support/UnitGame.h"

namespace
{

// Drives the party, relation and gold calls of a small game from the input and compares the game's
// own records with a plain table of six player slots. Each two-byte record becomes one
// Session::Step, which picks an operation and up to two slots, runs it, empties the clients'
// buffers and calls Check. The slot arrays are the reference: AddPlayer and FreePlayer alone
// change them, and Check rebuilds each slot's membership from the party lists to hold it against
// them. A slot may be empty at any step, so operations on missing players are mostly skipped.
constexpr int SLOTS = 6;
constexpr int32_t PURSE_LIMIT = 10000; // the purse of a level 1 player
constexpr uint32_t CLIENT_ID_BASE = 100;

// The order is part of the input format: Step turns a number into an operation by position, so
// moving or inserting an entry changes what stored inputs do. Count is the modulus and is never
// reached as an operation.
enum class EOP : uint8_t
{
    AddPlayer,
    FreePlayer,
    CreateParty,
    JoinParty,
    LeaveParty,
    SetHostile,
    ClearHostile,
    SetRelationFlag,
    ShareGold,
    SendUpdates,
    Announce,
    Count
};

void sFail()
{
    std::abort();
}

class Session
{
public:
    // m_ptGame is taken from m_tGame, so m_tGame must stay declared before it.
    Session() : m_tGame(2, 1), m_ptGame(m_tGame.Game()) {}
    // Runs before m_tGame is destroyed, so players and clients leave while their game still
    // exists.
    ~Session()
    {
        for (int nSlot = 0; nSlot < SLOTS; ++nSlot)
        {
            FreePlayer(nSlot);
        }
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void Step(uint8_t bOp, uint8_t bArg)
    {
        // The low three bits give the first slot, with 6 and 7 wrapping to 0 and 1, and the upper
        // five the operation. The bytes {0x1B, 0x0A} give operation 3, JoinParty, with slot 3 as
        // the joiner and 10 % 6 = 4 as the slot whose party is joined. Both slots may be the same,
        // so the relation calls also see a player paired with himself.
        const int nA = (bOp & 0x7) % SLOTS;
        const int nB = bArg % SLOTS;
        HUNIT hA = m_hPlayers[nA];
        HUNIT hB = m_hPlayers[nB];
        switch (static_cast<EOP>((bOp >> 3) % static_cast<uint8_t>(EOP::Count)))
        {
        case EOP::AddPlayer:
            AddPlayer(nA, bArg);
            break;
        case EOP::FreePlayer:
            FreePlayer(nA);
            break;
        case EOP::CreateParty:
            if (hA != nullptr)
            {
                // He leaves his old party first, as Check allows a player in one party only.
                PartyRemoveMember(m_ptGame, hA);
                PartyAddMember(m_ptGame, PartyCreateParty(m_ptGame), hA);
            }
            break;
        case EOP::JoinParty:
            // The joiner must be free and the other in a party; this also rules out a player
            // joining himself.
            if (hA != nullptr && hB != nullptr && PartyGetPartyId(m_ptGame, hB) != PARTY_NONE &&
                PartyGetPartyId(m_ptGame, hA) == PARTY_NONE)
            {
                PartyAddMember(m_ptGame, PartyGetPartyId(m_ptGame, hB), hA);
            }
            break;
        case EOP::LeaveParty:
            if (hA != nullptr)
            {
                PartyRemoveMember(m_ptGame, hA);
            }
            break;
        case EOP::SetHostile:
            if (hA != nullptr && hB != nullptr)
            {
                FriendlySetHostile(m_ptGame, hA, hB);
            }
            break;
        case EOP::ClearHostile:
            if (hA != nullptr && hB != nullptr)
            {
                FriendlyClearHostile(m_ptGame, hA, hB);
            }
            break;
        case EOP::SetRelationFlag:
            if (hA != nullptr && hB != nullptr)
            {
                // Bits 4-5 choose one of the flags 1, 2, 4 and 8, and bit 7 sets or clears it:
                // 0xB0 sets flag 8.
                PlayerListSetRelationFlag(m_ptGame, hA, hB, 1u << ((bArg >> 4) & 0x3), (bArg & 0x80) != 0);
            }
            break;
        case EOP::ShareGold:
            // An empty slot is passed on purpose, as ShareGold has a rule for a missing picker.
            // The largest amount, 255 * 97 = 24735, is more than two full purses hold.
            ShareGold(hA, static_cast<int32_t>(bArg) * 97);
            break;
        case EOP::SendUpdates:
            if (hA != nullptr)
            {
                PartySendMemberUpdates(m_ptGame, hA);
            }
            break;
        case EOP::Announce:
            if (hA != nullptr)
            {
                PlayerListAnnouncePlayer(m_ptGame, hA);
            }
            break;
        case EOP::Count:
            break;
        }
        // What the clients were told is not kept.
        for (SCLIENT* ptClient : m_ptClients)
        {
            if (ptClient != nullptr)
            {
                ClientFreeBuffers(ptClient);
            }
        }
        Check();
    }

private:
    // A level 1 player in a room or in none, with gold, with a client or not.
    void AddPlayer(int nSlot, uint8_t bArg)
    {
        if (m_hPlayers[nSlot] != nullptr)
        {
            return;
        }
        // Bit 0 picks the room, bit 1 takes the player out of it again, bits 2-7 set the gold and
        // bit 7 also adds a client. So 0x85 means room 1, 33 * 300 = 9900 gold and a client.
        const HROOM hRoom = m_tGame.Rooms()[bArg & 0x1];
        HUNIT hPlayer = SUnitAllocUnit(UNIT_PLAYER, 0, hRoom->tCoords.nX + 1 + nSlot, hRoom->tCoords.nY + 2,
                                       m_ptGame, hRoom, SUNIT_ALLOC_PLACE, PMODE_NEUTRAL, 0);
        if (hPlayer == nullptr)
        {
            return;
        }
        StatsAllocUnitList(hPlayer, 0, nullptr, nullptr);
        StatsSetUnitStat(hPlayer, STAT_LEVEL, 1, 0);
        // The modulus keeps the start within the limit that Check enforces: 34 * 300 = 10200
        // becomes 199.
        StatsSetUnitStat(hPlayer, STAT_GOLD, (bArg >> 2) * 300 % (PURSE_LIMIT + 1), 0);
        if ((bArg & 0x2) != 0)
        {
            UnitRemoveFromRoomAny(hPlayer);
        }
        m_hPlayers[nSlot] = hPlayer;
        if ((bArg & 0x80) != 0)
        {
            const char szName[] = {'P', static_cast<char>('a' + nSlot), '\0'};
            SCLIENT* ptClient =
                ClientAddToGame(m_ptGame, CLIENT_ID_BASE + static_cast<uint32_t>(nSlot), 1, szName, "", 0, 0);
            ClientSetPlayerUnit(ptClient, hPlayer);
            ClientSetUnitCached(ptClient);
            m_ptClients[nSlot] = ptClient;
        }
    }

    // A player with a client goes as his client leaves; one without is freed.
    void FreePlayer(int nSlot)
    {
        if (m_ptClients[nSlot] != nullptr)
        {
            // The unit is not freed here as well, which would free it twice.
            ClientRemoveFromGame(m_ptGame, ClientGetId(m_ptClients[nSlot]), 0);
        }
        else if (m_hPlayers[nSlot] != nullptr)
        {
            SUnitFreeUnit(m_ptGame, m_hPlayers[nSlot]);
        }
        // Clearing both entries makes a second call on the slot do nothing, which the destructor
        // relies on.
        m_ptClients[nSlot] = nullptr;
        m_hPlayers[nSlot] = nullptr;
    }

    int64_t TotalGold() const
    {
        int64_t nTotal = 0;
        for (HUNIT hPlayer : m_hPlayers)
        {
            nTotal += hPlayer != nullptr ? StatsGetUnitStat(hPlayer, STAT_GOLD, 0) : 0;
        }
        return nTotal;
    }

    void ShareGold(HUNIT hPicker, int32_t nAmount)
    {
        const int64_t nBefore = TotalGold();
        const int32_t nLeft = PartyShareGold(m_ptGame, hPicker, nAmount);
        // Without a picker the whole amount must come back. Otherwise purses and remainder must
        // add up: with 10099 held before, 970 shared and 100 left over, the purses must now total
        // 10969.
        if (hPicker == nullptr ? nLeft != nAmount : nLeft < 0 || TotalGold() + nLeft != nBefore + nAmount)
        {
            sFail();
        }
    }

    int SlotOf(uint32_t dwUnitId) const
    {
        for (int nSlot = 0; nSlot < SLOTS; ++nSlot)
        {
            if (m_hPlayers[nSlot] != nullptr && UnitGetId(m_hPlayers[nSlot]) == dwUnitId)
            {
                return nSlot;
            }
        }
        // No live player has this id; Check takes that as a party still naming a freed player.
        return -1;
    }

    void Check() const
    {
        uint16_t wPartyOf[SLOTS];
        std::fill(std::begin(wPartyOf), std::end(wPartyOf), PARTY_NONE);
        std::set<uint16_t> tIds;
        for (const SPARTY* ptParty = m_ptGame->hParty->ptParties; ptParty != nullptr;
             ptParty = ptParty->ptNext)
        {
            // The insert fails on an id already seen, so two parties cannot share one. A party
            // without members passes.
            if (ptParty->wPartyId < PARTY_FIRST_ID || ptParty->wPartyId == PARTY_NONE ||
                !tIds.insert(ptParty->wPartyId).second)
            {
                sFail();
            }
            for (const SPARTYNODE* ptNode = ptParty->ptMembers; ptNode != nullptr; ptNode = ptNode->ptNext)
            {
                const int nSlot = SlotOf(ptNode->dwUnitId);
                // The slot is tested before it is used as an index. An entry already filled means
                // the player is listed twice, in one party or in two.
                if (nSlot < 0 || wPartyOf[nSlot] != PARTY_NONE)
                {
                    sFail();
                }
                wPartyOf[nSlot] = ptParty->wPartyId;
            }
        }
        for (int nSlot = 0; nSlot < SLOTS; ++nSlot)
        {
            HUNIT hPlayer = m_hPlayers[nSlot];
            if (hPlayer == nullptr)
            {
                continue;
            }
            const int32_t nGold = StatsGetUnitStat(hPlayer, STAT_GOLD, 0);
            // The lookup by player must agree with the lists, and a player found in no list must
            // report PARTY_NONE.
            if (PartyGetPartyId(m_ptGame, hPlayer) != wPartyOf[nSlot] || nGold < 0 || nGold > PURSE_LIMIT ||
                SUnitFindUnit(m_ptGame, UNIT_PLAYER, UnitGetId(hPlayer)) != hPlayer)
            {
                sFail();
            }
            if (m_ptClients[nSlot] != nullptr && ClientGetPlayerUnit(m_ptClients[nSlot], 1) != hPlayer)
            {
                sFail();
            }
        }
    }

    katest::UnitGame m_tGame;
    SGAMEDATA* m_ptGame;
    HUNIT m_hPlayers[SLOTS] = {};
    SCLIENT* m_ptClients[SLOTS] = {};
};

void sRun(const uint8_t* pData, size_t nSize)
{
    // The session ends with this function, so its cleanup is done before the leak check around it
    // looks at the result. An odd last byte is ignored.
    Session tSession;
    for (size_t nAt = 0; nAt + 2 <= nSize; nAt += 2)
    {
        tSession.Step(pData[nAt], pData[nAt + 1]);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    kafuzz::RunWithoutLeaks(sRun, pData, nSize);
    return 0;
}
