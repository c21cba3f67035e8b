// The pets of a player: one list per pet kind (a row of the pet type table)
// with its maximum, the oldest pet first. Summons die with their owner and
// stay behind on level changes unless their kind warps or stays in range;
// the hireling stays listed as a dead record when it dies. Every change is
// told to the players of the game.
//
// Walks never hold a node across a kill: killing a pet may come back here
// (the death code reports the pet's death), which removes nodes. Each walk
// unlinks a node before killing its pet, or re-reads the list after it.
#include <vector>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DATATBLS/States.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/SKILLS/SkillsCalc.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "Platform/Palu/Palu.h"

// One pet of a player.
struct SPET
{
    // PET_DEAD_RECORD is the one bit kept here. It belongs to the record, so it can be read after
    // the unit itself is gone.
    uint32_t dwFlags;
    // The unit is kept by id and looked up at each use, so a record that outlives its unit yields
    // NULL from sPetUnit instead of a stale handle.
    uint32_t dwUnitId;
    // All zero for pets added by PlayerPetsAddSummon; sSendAddNotice picks the message by its seed
    // and name.
    SPETRECORD tData;
    SPET* ptNext;
};

// The pets of one kind.
struct SPETSET
{
    SPET* ptPet; // the oldest
    // Counts nodes, dead records included, so a dead hireling still fills a place. It must change
    // together with the list.
    int32_t nCurrent;
    // Zero or less makes sPlayerPetsAddNode recalculate the maximum before it gives up on a pet.
    int32_t nMax;
};

// Owned by the player info: PlayerPetsInit allocates it and PlayerPetsFree releases it, both from
// the game's memory.
struct SPLAYERPETS
{
    // Indexed directly by kind, and NULL when the table has no rows.
    SPETSET* ptSets;
    int32_t nSets;
};

namespace
{

// Set on a record whose pet is dead but keeps its place in the list. Such records are skipped by
// sLivePetIds and PlayerPetsSendList.
constexpr uint32_t PET_DEAD_RECORD = 0x1;
// PlayerPetsSetMax ignores any maximum but 1 for this kind.
constexpr int32_t PET_KIND_ONE_ONLY = 1;
constexpr uint32_t PET_UNIT_NO_KILL = 0x100;    // second flag word: freed, never killed
constexpr uint32_t PET_UNIT_DYING = 0x4000000;  // unit flag of a pet being removed
constexpr uint32_t PET_UNIT_OWNED = 0x80000000; // unit flag cleared when a pet is let go
constexpr uint32_t PET_UNIT_WARPED = 0x10000;   // second flag word of a warped pet
constexpr uint32_t PET_COLLISION_MASK = 0x100;
// The square of 40, compared with a squared distance so that no root is needed. A pet at exactly
// 1600 stays, one at 1601 is removed.
constexpr int64_t PET_RANGE_SQUARED = 1600;
constexpr int32_t PET_ROOM_EVENT_REMOVE = 1;

int32_t sPetTypeCount()
{
    return sgptDataTables != nullptr ? sgptDataTables->nPetTypeStats : 0;
}

// NULL for a missing unit or one that is not a player. The list queries built on it then see a
// player with no kinds.
SPLAYERINFO* sInfo(HUNIT hPlayer)
{
    return hPlayer != nullptr && UnitGetType(hPlayer) == UNIT_PLAYER ? UnitGetPlayerInfo(hPlayer) : nullptr;
}

// For entry points where a unit that is not a player is an error of the caller; it asserts where
// sInfo just returns NULL.
SPLAYERINFO* sInfoChecked(HUNIT hPlayer)
{
    SPLAYERINFO* ptInfo = sInfo(hPlayer);
    if (ptInfo == nullptr)
    {
        PaluAssertFail("ptInfo", __FILE__, __LINE__);
    }
    return ptInfo;
}

// Accepts kind 0 as well, unlike sFindKind. The bound is the count stored when the sets were
// allocated, so the index always fits the array.
SPETSET* sPlayerPetsGetSet(HUNIT hPlayer, int32_t nKind)
{
    const SPLAYERINFO* ptInfo = sInfo(hPlayer);
    if (ptInfo == nullptr || ptInfo->ptPets == nullptr || nKind < 0 || nKind >= ptInfo->ptPets->nSets)
    {
        return nullptr;
    }
    return &ptInfo->ptPets->ptSets[nKind];
}

// The set of a kind below sSetCount; an empty set otherwise.
SPETSET& sSetAt(HUNIT hPlayer, int32_t nKind)
{
    // Shared by all callers and must stay empty: a node linked here would show up for every player
    // and kind that has no set. Its NULL list ends a walk at once.
    static SPETSET s_tNone{};
    SPETSET* ptSet = sPlayerPetsGetSet(hPlayer, nKind);
    return ptSet != nullptr ? *ptSet : s_tNone;
}

int32_t sSetCount(HUNIT hPlayer)
{
    const SPLAYERINFO* ptInfo = sInfo(hPlayer);
    return ptInfo != nullptr && ptInfo->ptPets != nullptr ? ptInfo->ptPets->nSets : 0;
}

// nFlag is a bit number, not a mask: flag 3 tests 0x8. A kind without a table row has no flags.
bool sKindHasFlag(int32_t nKind, int32_t nFlag)
{
    const SPETTYPESTATS* ptRow = DataTablesGetPetTypeStats(nKind);
    return ptRow != nullptr && (ptRow->dwFlags & (1u << nFlag)) != 0;
}

// Pets are looked up as monsters. The id UINT32_MAX stands for no unit and is answered without a
// search.
HUNIT sPetUnit(SGAMEDATA* ptGame, uint32_t dwUnitId)
{
    return dwUnitId != UINT32_MAX ? SUnitFindUnit(ptGame, UNIT_MONSTER, dwUnitId) : nullptr;
}

// What the player iteration hands to its callbacks. It lives on the sender's stack, so a callback
// must not keep the pointer.
struct SPETNOTICE
{
    uint32_t dwPetId;
    uint32_t dwOwnerId;
    uint16_t wClass;
    uint8_t bKind;
    SPETRECORD tData;
};

// The leading 0 marks a removal, where an addition sends 1. A removal is identified by the pet id
// alone, so the other values are zero.
void sPlayerPetsRemoveNoticeCb(SGAMEDATA*, HUNIT hReceiver, void* pData)
{
    const auto* ptNotice = static_cast<const SPETNOTICE*>(pData);
    SCmdSendPetInfo(UnitGetClient(hReceiver, __FILE__, __LINE__), 0, 0, 0, 0, ptNotice->dwPetId);
}

void sSendAddNotice(SCLIENT* ptClient, const SPETNOTICE& tNotice)
{
    if (ptClient == nullptr)
    {
        return;
    }
    // A record with neither seed nor name gets the plain pet message. One of the two being set is
    // enough to choose the hireling message, which carries both.
    if (tNotice.tData.dwSeed == 0 && tNotice.tData.dwNameId == 0)
    {
        SCmdSendPetInfo(ptClient, 1, tNotice.bKind, tNotice.wClass, tNotice.dwOwnerId, tNotice.dwPetId);
        return;
    }
    SCmdSendHirelingInfo(ptClient, tNotice.bKind, tNotice.wClass, tNotice.dwOwnerId, tNotice.dwPetId,
                         tNotice.tData.dwSeed, tNotice.tData.dwNameId);
}

void sPlayerPetsAddNoticeCb(SGAMEDATA*, HUNIT hReceiver, void* pData)
{
    sSendAddNotice(UnitGetClient(hReceiver, __FILE__, __LINE__), *static_cast<const SPETNOTICE*>(pData));
}

// Takes an id and not a unit, so it can be sent after the pet has been freed.
void sSendRemoveNotice(SGAMEDATA* ptGame, uint32_t dwPetId)
{
    SPETNOTICE tNotice{dwPetId, 0, 0, 0, {}};
    SUnitIterateLivePlayers(ptGame, sPlayerPetsRemoveNoticeCb, &tNotice);
}

void sSendAddNoticeAll(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hPet, int32_t nKind, const SPETRECORD& tData)
{
    SPETNOTICE tNotice{UnitGetId(hPet), UnitGetId(hPlayer), static_cast<uint16_t>(UnitGetClass(hPet)),
                       static_cast<uint8_t>(nKind), tData};
    SUnitIterateLivePlayers(ptGame, sPlayerPetsAddNoticeCb, &tNotice);
}

// Goes to the owner's client alone, unlike the add and remove notices. The cost is sent as 0 when
// there is no unit to price.
void sSendHirelingState(HUNIT hPlayer, HUNIT hPet, const SPETRECORD& tData)
{
    SCLIENT* ptClient = UnitGetClient(hPlayer, __FILE__, __LINE__);
    if (ptClient != nullptr)
    {
        SCmdSendHirelingState(ptClient, static_cast<uint16_t>(tData.dwNameId),
                              hPet != nullptr ? MonsterGetLevelCost(hPet) : 0);
    }
}

// Puts the pet into its death mode directly, with its owner as the target and without going
// through the damage code. Nothing happens when the mode parameters cannot be set up.
void sDeathMode(SGAMEDATA* ptGame, HUNIT hPet)
{
    SMONSTERMODEPARAM tParam{};
    if (MonModeInitParam(hPet, MONMODE_DEATH, &tParam))
    {
        tParam.hTarget = SUnitGetOwner(ptGame, hPet);
        MonModeSetMode(ptGame, &tParam, 0);
    }
}

// Ends the unit but leaves the list alone, so callers that hold a node for it unlink that first.
// An id without a unit returns early and sends no notice.
void sPlayerPetsKillPet(SGAMEDATA* ptGame, uint32_t dwPetId)
{
    HUNIT hPet = sPetUnit(ptGame, dwPetId);
    if (hPet == nullptr)
    {
        return;
    }
    if ((hPet->dwFlags2 & PET_UNIT_NO_KILL) != 0)
    {
        PaluAssertWarn("!hPet", __FILE__, __LINE__);
        SUnitFreeUnit(ptGame, hPet);
    }
    else
    {
        // Set before the kill, so that code running during the death already sees a pet that is
        // being removed.
        hPet->dwFlags |= PET_UNIT_DYING;
        const SMONSTERSTATS* ptRow = DataTablesGetMonStats(UnitGetClass(hPet));
        // Kinds of monster flagged as killable die through the damage code; the rest, and those
        // without a table row, are only switched to the death mode.
        if (ptRow != nullptr && DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_KILLABLE))
        {
            SUnitDmgKillUnit(ptGame, hPet, nullptr, 0);
        }
        else
        {
            sDeathMode(ptGame, hPet);
        }
    }
    // Uses the id because the unit may already have been freed above.
    sSendRemoveNotice(ptGame, dwPetId);
}

// Unlinks the node of the id; NULL when the list does not hold it.
SPET* sUnlink(SPETSET* ptSet, uint32_t dwPetId)
{
    // The walk holds the address of the link rather than the node, so removing the oldest pet
    // needs no special case: the link is then ptSet->ptPet itself.
    for (SPET** pptLink = &ptSet->ptPet; *pptLink != nullptr; pptLink = &(*pptLink)->ptNext)
    {
        if ((*pptLink)->dwUnitId == dwPetId)
        {
            SPET* ptPet = *pptLink;
            *pptLink = ptPet->ptNext;
            // The caller now owns the node and must free it.
            ptPet->ptNext = nullptr;
            if (--ptSet->nCurrent < 0)
            {
                PaluAssertFail("Too many pets removed from list!", __FILE__, __LINE__);
            }
            return ptPet;
        }
    }
    return nullptr;
}

// Takes the node out of the list, then kills the unit or lets it go. An id that is not in this set
// changes nothing and sends nothing, which makes a repeated call harmless.
void sPlayerPetsRemoveNode(SGAMEDATA* ptGame, SPETSET* ptSet, uint32_t dwPetId, BOOL bKill)
{
    SPET* ptPet = sUnlink(ptSet, dwPetId);
    if (ptPet == nullptr)
    {
        return;
    }
    // The node goes before the kill. When the death code then reports this pet, sFindKind no
    // longer finds it and the node cannot be freed twice.
    SrvFreeGameMemory(ptGame, ptPet, __LINE__);
    sSendRemoveNotice(ptGame, dwPetId);
    if (HUNIT hPet = sPetUnit(ptGame, dwPetId))
    {
        if (bKill)
        {
            sPlayerPetsKillPet(ptGame, dwPetId);
        }
        else
        {
            // A pet that is let go lives on as a unit; it just loses its owned flag.
            hPet->dwFlags &= ~PET_UNIT_OWNED;
        }
    }
}

// The kind (1 and up) whose list holds the pet, 0 when none.
int32_t sFindKind(HUNIT hPlayer, uint32_t dwPetId, SPET** pptPet)
{
    // Starts at 1 because 0 is the answer for not found. A pet listed under kind 0 is therefore
    // reported as not found too.
    for (int32_t nKind = 1; nKind < sSetCount(hPlayer); ++nKind)
    {
        for (SPET* ptPet = sSetAt(hPlayer, nKind).ptPet; ptPet != nullptr; ptPet = ptPet->ptNext)
        {
            if (ptPet->dwUnitId == dwPetId)
            {
                if (pptPet != nullptr)
                {
                    *pptPet = ptPet;
                }
                return nKind;
            }
        }
    }
    return 0;
}

// Returns 1 when the pet is listed. A pet that cannot be listed, for want of a set or of a
// positive maximum, is killed here so that it does not stay in the world without a record.
BOOL sPlayerPetsAddNode(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nKind, HUNIT hPet, const SPETRECORD& tData)
{
    SPETSET* ptSet = sPlayerPetsGetSet(hPlayer, nKind);
    if (ptSet == nullptr)
    {
        sPlayerPetsKillPet(ptGame, UnitGetId(hPet));
        return 0;
    }
    if (ptSet->nMax <= 0)
    {
        // The maximum may not have been worked out yet, so it is derived from the player's skills
        // and the table before the pet is refused.
        PlayerPetsUpdateMax(ptGame, hPlayer);
    }
    if (ptSet->nMax <= 0)
    {
        sPlayerPetsKillPet(ptGame, UnitGetId(hPet));
        return 0;
    }
    // Room is made by removing the oldest pets; a lowered maximum may leave
    // more than one to go (the hireling kind is never trimmed otherwise).
    while (ptSet->nCurrent >= ptSet->nMax && ptSet->ptPet != nullptr)
    {
        // The head is read again on each pass. With a maximum of 3 and 5 pets listed, three go and
        // two remain, and the new pet makes three.
        sPlayerPetsRemoveNode(ptGame, ptSet, ptSet->ptPet->dwUnitId, 1);
    }
    auto* ptPet = static_cast<SPET*>(SrvAllocGameMemory(ptGame, sizeof(SPET), __LINE__));
    *ptPet = SPET{0, UnitGetId(hPet), tData, nullptr};
    // Appending at the tail keeps the oldest pet at the head, where the trimming loops take from.
    SPET** pptLink = &ptSet->ptPet;
    while (*pptLink != nullptr)
    {
        pptLink = &(*pptLink)->ptNext;
    }
    *pptLink = ptPet;
    ++ptSet->nCurrent;
    return 1;
}

// Empties a list: without bHireling every pet is killed; with it the units
// leave their rooms and are freed, or with bKeep stay as dead records.
void sPlayerPetsClearSet(SGAMEDATA* ptGame, HUNIT hPlayer, SPETSET* ptSet, BOOL bHireling, BOOL bKeep)
{
    if (!bHireling)
    {
        while (ptSet->ptPet != nullptr)
        {
            const uint32_t dwPetId = ptSet->ptPet->dwUnitId;
            // Unlinked and freed before the kill, and the loop starts over from the head, so nodes
            // removed by the death code do no harm.
            SrvFreeGameMemory(ptGame, sUnlink(ptSet, dwPetId), __LINE__);
            sPlayerPetsKillPet(ptGame, dwPetId);
        }
        return;
    }
    SPET** pptLink = &ptSet->ptPet;
    while (*pptLink != nullptr)
    {
        SPET* ptPet = *pptLink;
        HUNIT hPet = sPetUnit(ptGame, ptPet->dwUnitId);
        if (hPet != nullptr)
        {
            sSendRemoveNotice(ptGame, ptPet->dwUnitId);
            // A hireling may be listed without being in a room, and then there is no room to tell.
            if (HROOM hRoom = UnitGetRoom(hPet))
            {
                DungeonAddRoomEvent(hRoom, PET_ROOM_EVENT_REMOVE, hPet);
            }
        }
        if (!bKeep)
        {
            *pptLink = ptPet->ptNext;
            // This path unlinks by hand, so the count has to be lowered here as sUnlink would do
            // it.
            --ptSet->nCurrent;
            SrvFreeGameMemory(ptGame, ptPet, __LINE__);
            if (hPet != nullptr)
            {
                SUnitFreeUnit(ptGame, hPet);
            }
            // The link already points at the next node, so it must not be advanced.
            continue;
        }
        // A record that is already dead is passed over, so its death mode and state message are
        // not repeated on a second call.
        if (hPet != nullptr && (ptPet->dwFlags & PET_DEAD_RECORD) == 0)
        {
            ptPet->dwFlags |= PET_DEAD_RECORD;
            if (UnitGetRoom(hPet) != nullptr)
            {
                sDeathMode(ptGame, hPet);
            }
            sSendHirelingState(hPlayer, hPet, ptPet->tData);
        }
        pptLink = &ptPet->ptNext;
    }
}

// Moves one pet to a position in the given room and brings its act, clients and AI in line with
// it. A pet without a path cannot be placed and is left as it is.
void sPlayerPetsWarpPet(SGAMEDATA* ptGame, HUNIT hPet, HROOM hRoom, int32_t nX, int32_t nY)
{
    // Read before the move, since it is needed afterwards to tell whether the room changed and
    // which room was left.
    HROOM hOldRoom = UnitGetRoom(hPet);
    if (hPet->hPath == nullptr)
    {
        return;
    }
    // A pet going to another act is first placed in no room, which takes it out of its old act
    // before it enters the new one.
    if (hRoom != nullptr && hPet->bActNum != DrlgGetActNum(DungeonGetRoomLevelId(hRoom)))
    {
        PathPlaceUnit(hPet->hPath, hPet, nullptr, 0, 0);
    }
    PathPlaceUnit(hPet->hPath, hPet, hRoom, nX, nY);
    // The room is read back from the unit, so the steps below follow where the pet really ended
    // up.
    HROOM hNewRoom = UnitGetRoom(hPet);
    if (hNewRoom != hOldRoom)
    {
        UnitSetStaticFlag(hPet, 1);
        SUnitUpdateRoomClients(ptGame, hPet, hOldRoom);
    }
    if (hNewRoom != nullptr)
    {
        const int32_t nAct = DrlgGetActNum(DungeonGetRoomLevelId(hNewRoom));
        // Guards the index into the game's act array; outside the range the pet keeps its old act
        // number and pointer.
        if (nAct >= 0 && nAct < SRV_NUM_ACTS)
        {
            hPet->bActNum = static_cast<uint8_t>(nAct);
            hPet->ptAct = ptGame->ptAct[nAct];
        }
    }
    UnitMarkChanged(hPet);
    hPet->dwFlags2 |= PET_UNIT_WARPED;
    UnitMarkChanged(hPet);
    MonsterRestartAiEvent(ptGame, hPet);
    // A dead pet keeps its collision mask, so a corpse does not start to block like a live pet.
    if (!MonsterIsDead(hPet))
    {
        PathSetCollisionMask(hPet->hPath, PET_COLLISION_MASK);
    }
}

// The ids of a kind's live pets (not dead records), in list order.
std::vector<uint32_t> sLivePetIds(SGAMEDATA* ptGame, const SPETSET* ptSet)
{
    std::vector<uint32_t> vIds;
    for (const SPET* ptPet = ptSet->ptPet; ptPet != nullptr; ptPet = ptPet->ptNext)
    {
        if ((ptPet->dwFlags & PET_DEAD_RECORD) == 0 && sPetUnit(ptGame, ptPet->dwUnitId) != nullptr)
        {
            vIds.push_back(ptPet->dwUnitId);
        }
    }
    return vIds;
}

} // namespace

void PlayerPetsInit(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    SPLAYERINFO* ptInfo = sInfoChecked(hPlayer);
    // Makes a second call start afresh: pets from an earlier set are removed before the pointer to
    // it is replaced.
    PlayerPetsFree(ptGame, hPlayer);
    const int32_t nSets = sPetTypeCount();
    auto* ptPets = static_cast<SPLAYERPETS*>(SrvAllocGameMemory(ptGame, sizeof(SPLAYERPETS), __LINE__));
    ptPets->nSets = nSets;
    ptPets->ptSets = nSets > 0 ? static_cast<SPETSET*>(SrvAllocGameMemory(
                                     ptGame, sizeof(SPETSET) * static_cast<size_t>(nSets), __LINE__))
                               : nullptr;
    for (int32_t nKind = 0; nKind < nSets; ++nKind)
    {
        ptPets->ptSets[nKind] = SPETSET{nullptr, 0, 0};
    }
    // Must come before the maxima are set, because PlayerPetsSetMax reaches the sets through the
    // player info.
    ptInfo->ptPets = ptPets;
    for (int32_t nKind = 0; nKind < nSets; ++nKind)
    {
        PlayerPetsSetMax(ptGame, hPlayer, nKind, DataTablesGetPetTypeStats(nKind)->nBaseMax);
    }
}

void PlayerPetsFree(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    SPLAYERINFO* ptInfo = sInfoChecked(hPlayer);
    SPLAYERPETS* ptPets = ptInfo->ptPets;
    if (ptPets == nullptr)
    {
        return;
    }
    // The sets stay attached to the player during this loop, so deaths reported by the kills still
    // find valid lists.
    for (int32_t nKind = 1; nKind < ptPets->nSets; ++nKind)
    {
        sPlayerPetsClearSet(ptGame, hPlayer, &ptPets->ptSets[nKind], nKind == PLAYER_PET_HIRELING, 0);
    }
    // Detached before the memory is released, so that nothing can reach freed sets through the
    // player.
    ptInfo->ptPets = nullptr;
    if (ptPets->ptSets != nullptr)
    {
        SrvFreeGameMemory(ptGame, ptPets->ptSets, __LINE__);
    }
    SrvFreeGameMemory(ptGame, ptPets, __LINE__);
}

// Empties the lists but keeps the sets for further use. The hireling remains as a dead record,
// while the pets of the other kinds are killed.
void PlayerPetsRemoveAll(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    sInfoChecked(hPlayer);
    for (int32_t nKind = 1; nKind < sSetCount(hPlayer); ++nKind)
    {
        const BOOL bHireling = nKind == PLAYER_PET_HIRELING;
        sPlayerPetsClearSet(ptGame, hPlayer, sPlayerPetsGetSet(hPlayer, nKind), bHireling, bHireling);
    }
    PlayerPetsUpdateMax(ptGame, hPlayer);
}

// Sets the maximum and at once kills the oldest pets above it: going from 5 to 2 with five pets
// removes the three oldest.
void PlayerPetsSetMax(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nKind, int32_t nMax)
{
    sInfoChecked(hPlayer);
    SPETSET* ptSet = sPlayerPetsGetSet(hPlayer, nKind);
    if (ptSet == nullptr || (nKind == PET_KIND_ONE_ONLY && nMax != 1))
    {
        return;
    }
    ptSet->nMax = nMax;
    // A hireling is not removed for a lowered maximum here; sPlayerPetsAddNode makes the room when
    // the next one is added.
    if (nKind == PLAYER_PET_HIRELING)
    {
        return;
    }
    while (ptSet->nCurrent > nMax && ptSet->nCurrent > 0 && ptSet->ptPet != nullptr)
    {
        PlayerPetsRemovePet(ptGame, hPlayer, ptSet->ptPet->dwUnitId, 1);
    }
}

// Works out each kind's maximum from the player's skills, falling back to the table's base for
// kinds that no skill names. Without a skill list nothing changes, not even to the base values.
void PlayerPetsUpdateMax(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    const int32_t nSets = sSetCount(hPlayer);
    if (nSets <= 0 || hPlayer->ptSkillList == nullptr)
    {
        return;
    }
    std::vector<int32_t> vMax(static_cast<size_t>(nSets), 0);
    for (SSKILL* hSkill = hPlayer->ptSkillList->hFirstSkill; hSkill != nullptr; hSkill = hSkill->hNext)
    {
        const SSKILLSTATS* ptRow = hSkill->ptSkillStats;
        const int32_t nKind = ptRow != nullptr ? ptRow->nPetType : 0;
        if (nKind <= 0 || nKind >= nSets)
        {
            continue;
        }
        // At least 1, which leaves 0 in vMax free to mean that no skill named this kind.
        const int32_t nValue = std::max(
            SkillsEvalCalc(hPlayer, ptRow->nPetMax, ptRow->wSkillId, SkillsGetLevel(hPlayer, hSkill, 1)), 1);
        // The highest value wins when several skills share a kind: after a 4, a later 2 is
        // ignored.
        if (nValue > vMax[static_cast<size_t>(nKind)])
        {
            vMax[static_cast<size_t>(nKind)] = nValue;
            PlayerPetsSetMax(ptGame, hPlayer, nKind, nValue);
        }
    }
    for (int32_t nKind = 0; nKind < nSets; ++nKind)
    {
        if (vMax[static_cast<size_t>(nKind)] == 0)
        {
            PlayerPetsSetMax(ptGame, hPlayer, nKind, DataTablesGetPetTypeStats(nKind)->nBaseMax);
        }
    }
}

// Lists a new summon under the maximum given by the caller. Kinds of the same positive group
// exclude each other, so pets of the other kinds in the group are killed first.
void PlayerPetsAddSummon(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hPet, int32_t nKind, int32_t nMax)
{
    if (sInfo(hPlayer) == nullptr || hPet == nullptr || nKind < 1 || nKind >= sSetCount(hPlayer))
    {
        return;
    }
    const int16_t nGroup = DataTablesGetPetTypeStats(nKind)->nGroup;
    if (nGroup > 0)
    {
        for (int32_t nOther = 0; nOther < sSetCount(hPlayer); ++nOther)
        {
            if (nOther == nKind || DataTablesGetPetTypeStats(nOther)->nGroup != nGroup)
            {
                continue;
            }
            SPETSET* ptSet = &sSetAt(hPlayer, nOther);
            while (ptSet->ptPet != nullptr)
            {
                // Copied out because the node it comes from is freed by the removal.
                const uint32_t dwPetId = ptSet->ptPet->dwUnitId;
                if (nOther == 0)
                {
                    // Kind 0 is never searched by pet id: remove its node here.
                    sPlayerPetsRemoveNode(ptGame, ptSet, dwPetId, 1);
                }
                else
                {
                    PlayerPetsRemovePet(ptGame, hPlayer, dwPetId, 1);
                }
            }
        }
    }
    // Set before the pet is added, so the trimming below works to the new limit. With a maximum of
    // 3 and three pets listed, this call removes none and the add then removes the oldest.
    PlayerPetsSetMax(ptGame, hPlayer, nKind, nMax);
    if (sPlayerPetsAddNode(ptGame, hPlayer, nKind, hPet, SPETRECORD{}))
    {
        sSendAddNoticeAll(ptGame, hPlayer, hPet, nKind, SPETRECORD{});
    }
}

// Adds a pet with its own record, without touching groups or maxima. The notice goes out only once
// the pet is really listed.
void PlayerPetsAdd(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hPet, int32_t nKind, const SPETRECORD& tData)
{
    sInfoChecked(hPlayer);
    if (hPet != nullptr && sPlayerPetsAddNode(ptGame, hPlayer, nKind, hPet, tData))
    {
        sSendAddNoticeAll(ptGame, hPlayer, hPet, nKind, tData);
    }
}

// Changes the stored record only; no client is told. An unknown kind or id leaves everything as it
// was.
void PlayerPetsSetData(HUNIT hPlayer, int32_t nKind, uint32_t dwPetId, const SPETRECORD& tData)
{
    SPETSET* ptSet = sPlayerPetsGetSet(hPlayer, nKind);
    for (SPET* ptPet = ptSet != nullptr ? ptSet->ptPet : nullptr; ptPet != nullptr; ptPet = ptPet->ptNext)
    {
        if (ptPet->dwUnitId == dwPetId)
        {
            ptPet->tData = tData;
        }
    }
}

void PlayerPetsRemovePet(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwPetId, BOOL bKill)
{
    sInfoChecked(hPlayer);
    const int32_t nKind = sFindKind(hPlayer, dwPetId, nullptr);
    // A pet outside the searched lists can still be killed by id, and the players are told to drop
    // it in either case.
    if (nKind == 0)
    {
        if (bKill)
        {
            sPlayerPetsKillPet(ptGame, dwPetId);
        }
        sSendRemoveNotice(ptGame, dwPetId);
        return;
    }
    sPlayerPetsRemoveNode(ptGame, sPlayerPetsGetSet(hPlayer, nKind), dwPetId, bKill);
    sSendRemoveNotice(ptGame, dwPetId);
}

// Called by the death code, also for kills started in this file. For those the node is already
// gone, so only notices follow and the calls do not go round in circles.
void PlayerPetsOnPetDeath(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hPet)
{
    sInfoChecked(hPlayer);
    if (hPet == nullptr)
    {
        return;
    }
    const uint32_t dwPetId = UnitGetId(hPet);
    SPET* ptPet = nullptr;
    const int32_t nKind = sFindKind(hPlayer, dwPetId, &ptPet);
    if (nKind == PLAYER_PET_HIRELING)
    {
        // The node stays, which keeps the seed and name for PlayerPetsOnPetRevive.
        ptPet->dwFlags |= PET_DEAD_RECORD;
        sSendHirelingState(hPlayer, hPet, ptPet->tData);
    }
    else
    {
        // Without a kill, since the pet is already dying.
        PlayerPetsRemovePet(ptGame, hPlayer, dwPetId, 0);
    }
    sSendRemoveNotice(ptGame, dwPetId);
}

// Lets a pet go alive. The result tells whether it is still listed: nonzero for the hireling,
// which is left in place, and 0 for a pet that was released or never found.
BOOL PlayerPetsDetachPet(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hPet)
{
    sInfoChecked(hPlayer);
    if (hPet == nullptr)
    {
        return 0;
    }
    const uint32_t dwPetId = UnitGetId(hPet);
    if (sFindKind(hPlayer, dwPetId, nullptr) != PLAYER_PET_HIRELING)
    {
        PlayerPetsRemovePet(ptGame, hPlayer, dwPetId, 0);
    }
    return sFindKind(hPlayer, dwPetId, nullptr) != 0;
}

// Turns a dead record back into a live one and announces the pet again from the stored record.
// Returns 0 when the pet is not listed.
BOOL PlayerPetsOnPetRevive(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hPet)
{
    sInfoChecked(hPlayer);
    SPET* ptPet = nullptr;
    const int32_t nKind = hPet != nullptr ? sFindKind(hPlayer, UnitGetId(hPet), &ptPet) : 0;
    if (nKind == 0)
    {
        return 0;
    }
    ptPet->dwFlags &= ~PET_DEAD_RECORD;
    sSendAddNoticeAll(ptGame, hPlayer, hPet, nKind, ptPet->tData);
    return 1;
}

int32_t PlayerPetsGetPetType(HUNIT hPlayer, uint32_t dwPetId)
{
    sInfoChecked(hPlayer);
    return sFindKind(hPlayer, dwPetId, nullptr);
}

// The pointer leads into the list node, so changes through it are kept, and it is valid only until
// that pet is removed.
SPETRECORD* PlayerPetsGetPetRecord(SGAMEDATA*, HUNIT hPlayer, uint32_t dwPetId)
{
    sInfoChecked(hPlayer);
    SPET* ptPet = nullptr;
    return sFindKind(hPlayer, dwPetId, &ptPet) != 0 ? &ptPet->tData : nullptr;
}

HUNIT PlayerPetsGetFirstOfType(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nKind, BOOL bAny)
{
    const SPETSET* ptSet = sPlayerPetsGetSet(hPlayer, nKind);
    for (const SPET* ptPet = ptSet != nullptr ? ptSet->ptPet : nullptr; ptPet != nullptr;
         ptPet = ptPet->ptNext)
    {
        // bAny accepts dead records as well. The first record that passes decides: if its unit is
        // not found the result is NULL, and later pets are not tried.
        if (bAny || (ptPet->dwFlags & PET_DEAD_RECORD) == 0)
        {
            return sPetUnit(ptGame, ptPet->dwUnitId);
        }
    }
    return nullptr;
}

HUNIT PlayerPetGetFirstOfType(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nKind, BOOL bAny)
{
    return PlayerPetsGetFirstOfType(ptGame, hPlayer, nKind, bAny);
}

// Includes kind 0 and dead records: two summons and a dead hireling count as 3.
int32_t PlayerPetsCount(HUNIT hPlayer)
{
    int32_t nCount = 0;
    for (int32_t nKind = 0; nKind < sSetCount(hPlayer); ++nKind)
    {
        nCount += sSetAt(hPlayer, nKind).nCurrent;
    }
    return nCount;
}

void PlayerPetsIterate(SGAMEDATA* ptGame, HUNIT hPlayer, PFNPETVISIT pfnVisit, void* pData)
{
    if (pfnVisit == nullptr)
    {
        PaluAssertFail("pfnCallBack", __FILE__, __LINE__);
    }
    for (int32_t nKind = 1; nKind < sSetCount(hPlayer); ++nKind)
    {
        // The visit may remove pets: walk a copy of the ids.
        for (const uint32_t dwPetId : sLivePetIds(ptGame, &sSetAt(hPlayer, nKind)))
        {
            // Both checks are needed because an earlier visit may have freed this unit or removed
            // it from the lists after the ids were copied.
            if (HUNIT hPet = sPetUnit(ptGame, dwPetId);
                hPet != nullptr && sFindKind(hPlayer, dwPetId, nullptr) != 0)
            {
                pfnVisit(ptGame, hPlayer, hPet, pData);
            }
        }
    }
}

// Runs after a move of the owner, with the new position. The warp flag is tested first, so a kind
// with both flags is warped and its distance is not checked.
void PlayerPetsFollowOwner(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nX, int32_t nY)
{
    for (int32_t nKind = 1; nKind < sSetCount(hPlayer); ++nKind)
    {
        SPETSET* ptSet = &sSetAt(hPlayer, nKind);
        if (sKindHasFlag(nKind, PETTYPEFLAG_WARP))
        {
            for (const uint32_t dwPetId : sLivePetIds(ptGame, ptSet))
            {
                if (HUNIT hPet = sPetUnit(ptGame, dwPetId))
                {
                    // Takes the owner's current room, so the owner must already stand in the new
                    // one.
                    sPlayerPetsWarpPet(ptGame, hPet, UnitGetRoom(hPlayer), nX, nY);
                }
            }
        }
        else if (sKindHasFlag(nKind, PETTYPEFLAG_RANGE))
        {
            for (const uint32_t dwPetId : sLivePetIds(ptGame, ptSet))
            {
                HUNIT hPet = sPetUnit(ptGame, dwPetId);
                if (hPet != nullptr &&
                    PathDistanceSquared(UnitGetPosX(hPet), UnitGetPosY(hPet), nX, nY) > PET_RANGE_SQUARED)
                {
                    PlayerPetsRemovePet(ptGame, hPlayer, dwPetId, 1);
                }
            }
        }
        else
        {
            // Kinds with neither flag lose all their pets.
            sPlayerPetsClearSet(ptGame, hPlayer, ptSet, 0, 0);
        }
    }
}

void PlayerPetsRefresh(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    for (int32_t nKind = 1; nKind < sSetCount(hPlayer); ++nKind)
    {
        // A dead hireling is a valid record and must not be swept out with the dead summons.
        if (nKind == PLAYER_PET_HIRELING)
        {
            continue;
        }
        // Ids are gathered first, because removing a pet frees the node that the walk would stand
        // on.
        std::vector<uint32_t> vGone;
        for (const SPET* ptPet = sSetAt(hPlayer, nKind).ptPet; ptPet != nullptr; ptPet = ptPet->ptNext)
        {
            HUNIT hPet = sPetUnit(ptGame, ptPet->dwUnitId);
            if (hPet == nullptr || SUnitIsDead(hPet))
            {
                vGone.push_back(ptPet->dwUnitId);
            }
        }
        for (const uint32_t dwPetId : vGone)
        {
            PlayerPetsRemovePet(ptGame, hPlayer, dwPetId, 0);
        }
    }
    SCLIENT* ptClient = UnitGetClient(hPlayer, __FILE__, __LINE__);
    // The client is tested in the loop condition, so a player without one still gets the clean-up
    // above but no messages.
    for (int32_t nKind = 1; ptClient != nullptr && nKind < sSetCount(hPlayer); ++nKind)
    {
        if (!sKindHasFlag(nKind, PETTYPEFLAG_PARTYSEND))
        {
            continue;
        }
        for (const uint32_t dwPetId : sLivePetIds(ptGame, &sSetAt(hPlayer, nKind)))
        {
            // sLivePetIds returns just ids whose unit exists, and nothing in this loop removes
            // pets.
            SCmdSendPartyMemberUpdate(ptClient, sPetUnit(ptGame, dwPetId), 1);
        }
    }
}

// Tells one client about the pets a player already has, where the other add notices go to all
// players. Dead records and pets without a unit are left out.
void PlayerPetsSendList(SCLIENT* ptClient, HUNIT hPlayer)
{
    if (ptClient == nullptr)
    {
        return;
    }
    SGAMEDATA* ptGame = ClientGetGame(ptClient);
    for (int32_t nKind = 0; nKind < sSetCount(hPlayer); ++nKind)
    {
        for (const SPET* ptPet = sSetAt(hPlayer, nKind).ptPet; ptPet != nullptr; ptPet = ptPet->ptNext)
        {
            HUNIT hPet = sPetUnit(ptGame, ptPet->dwUnitId);
            if ((ptPet->dwFlags & PET_DEAD_RECORD) != 0 || hPet == nullptr)
            {
                continue;
            }
            // Other kinds get an empty record, so sSendAddNotice uses the plain pet message for
            // them whatever their node holds.
            SPETNOTICE tNotice{ptPet->dwUnitId, UnitGetId(hPlayer), static_cast<uint16_t>(UnitGetClass(hPet)),
                               static_cast<uint8_t>(nKind),
                               nKind == PLAYER_PET_HIRELING ? ptPet->tData : SPETRECORD{}};
            sSendAddNotice(ptClient, tNotice);
        }
    }
}
