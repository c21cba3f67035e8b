// Owners, hostility, alliance and alignment of units, the skill target tests
// for pets and party members, and the small per-unit records the rest of the
// server reads: the interaction partner, the special flags, the exclusive
// summon, the party id and the monster's cold effect.
#include <algorithm>
#include <array>
#include <cstdint>

#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DATATBLS/States.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/UNIT/Party.h"
#include "KaGame/UNIT/PlayerList.h"
#include "KaGame/UNIT/SUnit.h"

namespace
{

constexpr uint32_t sgcNoId = 0xFFFFFFFF;
constexpr int32_t sgcNoType = NUM_UNITTYPE;
// Set on units that must not be put on the monsters' side, except these classes.
constexpr uint32_t sgcUnitFlagNeverEvil = 0x80000000;
constexpr std::array<int32_t, 3> sgcEvilAllowedClasses = {MONSTER_RESERVED351, MONSTER_RESERVED352,
                                                          MONSTER_RESERVED353};
// Answered for units without a cold effect.
constexpr int32_t sgcNoColdEffect = -50;
// An alignment a unit without a side list reads as before its first setting.
constexpr int32_t sgcNoAlignment = 4;

HUNIT sFind(SGAMEDATA* ptGame, int32_t eType, uint32_t dwUnitId)
{
    PALU_ASSERT(ptGame);
    return SUnitFindUnit(ptGame, eType, dwUnitId);
}

// A monster fights for its owner when it has one.
HUNIT sResolveMonsterOnce(SGAMEDATA*, HUNIT hUnit)
{
    if (hUnit != nullptr && UnitGetType(hUnit) == UNIT_MONSTER)
    {
        if (HUNIT hOwner = AIGetOwner(hUnit))
        {
            return hOwner;
        }
    }
    return hUnit;
}

// The first unit of a hostility test: a monster's owner, a missile's owner.
HUNIT sResolveFirst(SGAMEDATA* ptGame, HUNIT hUnit)
{
    if (hUnit != nullptr && UnitGetType(hUnit) == UNIT_MISSILE && (hUnit->dwFlags2 & UNITFLAG2_HASOWNER) != 0)
    {
        return SUnitGetOwner(ptGame, hUnit);
    }
    return sResolveMonsterOnce(ptGame, hUnit);
}

// The second unit of a hostility test: a monster's chain of owners. The chain
// is followed at most UNIT_OWNER_CHAIN_MAX steps and never back into a unit
// already passed, so monsters owning each other give an answer.
HUNIT sResolveOwnerChain(SGAMEDATA*, HUNIT hUnit)
{
    std::array<HUNIT, UNIT_OWNER_CHAIN_MAX + 1> ahSeen{};
    size_t nSeen = 0;
    ahSeen[nSeen++] = hUnit;
    for (int32_t nStep = 0; nStep < UNIT_OWNER_CHAIN_MAX; ++nStep)
    {
        if (hUnit == nullptr || UnitGetType(hUnit) != UNIT_MONSTER)
        {
            break;
        }
        HUNIT hOwner = AIGetOwner(hUnit);
        if (hOwner == nullptr ||
            std::find(ahSeen.begin(), ahSeen.begin() + static_cast<std::ptrdiff_t>(nSeen), hOwner) !=
                ahSeen.begin() + static_cast<std::ptrdiff_t>(nSeen))
        {
            break;
        }
        ahSeen[nSeen++] = hOwner;
        hUnit = hOwner;
    }
    return hUnit;
}

bool sIsPlayer(HUNIT hUnit)
{
    return hUnit != nullptr && UnitGetType(hUnit) == UNIT_PLAYER;
}

bool sSkillHasFlag(int32_t nSkill, int nFlag)
{
    return DataTablesGetSkillStats(nSkill) != nullptr && DataTablesTestSkillFlag(nSkill, nFlag) != 0;
}

// The word of a unit's per-type data that holds its exclusive summon; null
// for units without one.
uint32_t* sTypeDataValue(HUNIT hUnit)
{
    switch (UnitGetType(hUnit))
    {
    case UNIT_PLAYER:
        return hUnit->uTypeData.ptPlrInfo != nullptr ? &hUnit->uTypeData.ptPlrInfo->dwExclusiveSummonId
                                                     : nullptr;
    case UNIT_MONSTER:
        return hUnit->uTypeData.ptMonsterData != nullptr
                   ? &hUnit->uTypeData.ptMonsterData->dwExclusiveSummonId
                   : nullptr;
    default:
        return nullptr;
    }
}

} // namespace

HUNIT SUnitGetOwner(SGAMEDATA* ptGame, HUNIT hUnit)
{
    // A monster's owner (summoner, master, group leader) is kept by its AI.
    if (hUnit != nullptr && UnitGetType(hUnit) == UNIT_MONSTER)
    {
        return AIGetOwner(hUnit);
    }
    if (hUnit == nullptr || (hUnit->dwFlags2 & UNITFLAG2_HASOWNER) == 0)
    {
        return nullptr;
    }
    return sFind(ptGame, hUnit->eOwnerType, hUnit->dwOwnerId);
}

HUNIT SUnitGetListedUnit(SGAMEDATA* ptGame, HUNIT hUnit)
{
    const SUNIT* ptUnit = hUnit;
    PALU_ASSERT(ptUnit);
    if ((ptUnit->dwFlags2 & UNITFLAG2_HASHITBY) == 0)
    {
        return nullptr;
    }
    return sFind(ptGame, ptUnit->eHitByType, ptUnit->dwHitById);
}

BOOL SUnitAreHostile(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hOther)
{
    hUnit = sResolveFirst(ptGame, hUnit);
    hOther = sResolveOwnerChain(ptGame, hOther);
    if (hUnit == hOther)
    {
        return 0;
    }
    if (sIsPlayer(hUnit) && sIsPlayer(hOther))
    {
        return PlayerListGetRelation(hUnit, hOther, UNIT_RELATION_HOSTILE) != 0;
    }
    return !StatsIsSameAlignment(hUnit, hOther);
}

BOOL SUnitAreAllied(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hOther)
{
    hUnit = sResolveMonsterOnce(ptGame, hUnit);
    hOther = sResolveMonsterOnce(ptGame, hOther);
    if (hUnit == hOther)
    {
        return 1;
    }
    if (sIsPlayer(hUnit) && sIsPlayer(hOther))
    {
        const uint16_t wParty = SUnitGetPartyId(hUnit);
        return wParty != PARTY_NONE && wParty == SUnitGetPartyId(hOther);
    }
    return StatsIsSameAlignment(hUnit, hOther) != 0;
}

BOOL SUnitIsOwnPetSkillTarget(SGAMEDATA*, HUNIT hUnit, HUNIT hTarget, int32_t nSkill)
{
    // Only a player has pets that follow this test: the owner link compares
    // the player's id, which a monster's id could equal by chance.
    if (!sIsPlayer(hUnit) || hTarget == nullptr || UnitGetType(hTarget) != UNIT_MONSTER ||
        !sSkillHasFlag(nSkill, SKILLFLAG_TARGETPET))
    {
        return 0;
    }
    uint32_t dwOwnerId = sgcNoId;
    int32_t eOwnerType = sgcNoType;
    AIGetOwnerId(hTarget, &dwOwnerId, &eOwnerType);
    return eOwnerType == UNIT_PLAYER && dwOwnerId == UnitGetId(hUnit);
}

BOOL SUnitIsPartySkillTarget(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hTarget, int32_t nSkill)
{
    if (!sIsPlayer(hUnit) || hTarget == nullptr ||
        (UnitGetType(hTarget) != UNIT_PLAYER && UnitGetType(hTarget) != UNIT_MONSTER) ||
        !sSkillHasFlag(nSkill, SKILLFLAG_TARGETALLY))
    {
        return 0;
    }
    uint32_t dwPlayerId = UnitGetId(hTarget);
    if (UnitGetType(hTarget) == UNIT_MONSTER)
    {
        int32_t eOwnerType = sgcNoType;
        AIGetOwnerId(hTarget, &dwPlayerId, &eOwnerType);
        if (dwPlayerId == sgcNoId || eOwnerType != UNIT_PLAYER)
        {
            return 0;
        }
    }
    const uint16_t wParty = PartyGetPartyId(ptGame, hUnit);
    if (wParty == PARTY_NONE)
    {
        return 0;
    }
    HUNIT hPlayer = sFind(ptGame, UNIT_PLAYER, dwPlayerId);
    return hPlayer != nullptr && hPlayer->ptGame != nullptr && PartyGetPartyId(ptGame, hPlayer) == wParty;
}

void SUnitSetAlignment(HUNIT hUnit, int32_t eAlignNew, BOOL bUpdateRegion)
{
    if (hUnit == nullptr)
    {
        return;
    }
    PALU_ASSERT_TEXT(eAlignNew >= 0 && eAlignNew < NUM_ALIGNMENT, "eAlignNew < NUM_ALIGNMENT");
    if (eAlignNew == ALIGNMENT_EVIL && (hUnit->dwFlags & sgcUnitFlagNeverEvil) != 0 &&
        std::find(sgcEvilAllowedClasses.begin(), sgcEvilAllowedClasses.end(), UnitGetClass(hUnit)) ==
            sgcEvilAllowedClasses.end())
    {
        return;
    }
    SSTATLIST* ptList = StatsGetListByState(hUnit, STATE_ALIGNMENT);
    int32_t eAlignOld = sgcNoAlignment;
    if (ptList != nullptr)
    {
        eAlignOld = StatsGetListStat(ptList, STAT_ALIGNMENT, 0);
    }
    else
    {
        ptList = StatsAllocList(hUnit->hPool, 0, 0, UnitGetType(hUnit), UnitGetId(hUnit));
        if (ptList == nullptr)
        {
            PaluAssertWarn("hList", __FILE__, __LINE__);
        }
        else
        {
            StatsSetListState(ptList, STATE_ALIGNMENT);
            StatsAttachList(hUnit, ptList, 1);
            StatsSetState(hUnit, STATE_ALIGNMENT, 1);
        }
    }
    if (ptList != nullptr)
    {
        StatsSetListStatChecked(ptList, STAT_ALIGNMENT, eAlignNew, 0);
    }
    StatsSetStateChanged(hUnit, STATE_ALIGNMENT, 1);
    SGAMEDATA* ptGame = hUnit->ptGame;
    if (UnitGetType(hUnit) != UNIT_MONSTER || ptGame == nullptr)
    {
        return;
    }
    if (bUpdateRegion)
    {
        MonRegionOnAlignChange(ptGame, hUnit, eAlignOld, eAlignNew);
    }
    if (eAlignOld != eAlignNew && UnitGetRoom(hUnit) != nullptr)
    {
        // The room's player-unit count follows the alignment stat already;
        // this only confirms it stands as the new side says.
        UnitUpdatePlayerUnitCount(hUnit);
        if (!SUnitIsDead(hUnit))
        {
            PathUpdateSize(hUnit);
        }
    }
}

void SUnitSetInteract(HUNIT hUnit, int32_t eType, uint32_t dwUnitId)
{
    if (hUnit->bInteractBusy)
    {
        return;
    }
    hUnit->eInteractUnitType = eType;
    hUnit->dwInteractUnitId = dwUnitId;
    hUnit->bInteractBusy = 1;
}

uint8_t SUnitGetInteract(HUNIT hUnit, int32_t* peType, uint32_t* pdwUnitId)
{
    *peType = hUnit->eInteractUnitType;
    *pdwUnitId = hUnit->dwInteractUnitId;
    return hUnit->bInteractBusy;
}

void SUnitClearInteract(HUNIT hUnit)
{
    hUnit->dwInteractUnitId = sgcNoId;
    hUnit->eInteractUnitType = sgcNoType;
    hUnit->bInteractBusy = 0;
}

HUNIT SUnitGetInteractUnit(SGAMEDATA* ptGame, HUNIT hUnit)
{
    if (!hUnit->bInteractBusy)
    {
        return nullptr;
    }
    return sFind(ptGame, hUnit->eInteractUnitType, hUnit->dwInteractUnitId);
}

void SUnitSetSpecialFlags(HUNIT hUnit, uint8_t bValue)
{
    PALU_ASSERT_TEXT(hUnit != nullptr, "hUnit");
    hUnit->bSpecialFlags = bValue;
}

uint8_t SUnitGetSpecialFlags(HUNIT hUnit)
{
    PALU_ASSERT_TEXT(hUnit != nullptr, "hUnit");
    return hUnit->bSpecialFlags;
}

void SUnitSetTypeDataValue(HUNIT hUnit, uint32_t dwValue)
{
    PALU_ASSERT_TEXT(hUnit != nullptr, "hUnit");
    if (uint32_t* pdwValue = sTypeDataValue(hUnit))
    {
        *pdwValue = dwValue;
    }
}

uint32_t SUnitGetTypeDataValue(HUNIT hUnit)
{
    PALU_ASSERT_TEXT(hUnit != nullptr, "hUnit");
    const uint32_t* pdwValue = sTypeDataValue(hUnit);
    return pdwValue != nullptr ? *pdwValue : sgcNoId;
}

uint16_t SUnitGetPartyId(HUNIT hUnit)
{
    if (hUnit == nullptr || hUnit->ptGame == nullptr || UnitGetType(hUnit) != UNIT_PLAYER)
    {
        return PARTY_NONE;
    }
    return PartyGetPartyId(hUnit->ptGame, hUnit);
}

int32_t SUnitGetMonsterDifficultyValue(SGAMEDATA* ptGame, HUNIT hUnit)
{
    if (hUnit == nullptr || UnitGetType(hUnit) != UNIT_MONSTER)
    {
        return sgcNoColdEffect;
    }
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(UnitGetClass(hUnit));
    if (ptRow == nullptr)
    {
        return sgcNoColdEffect;
    }
    const int32_t nDifficulty = std::min<int32_t>(ptGame->bDifficulty, NUM_DIFFICULTIES - 1);
    return static_cast<int8_t>(ptRow->nColdEffect[nDifficulty]);
}

BOOL SUnitRemoveCurableStates(HUNIT hUnit)
{
    BOOL bRemoved = 0;
    for (int32_t nState = 0; DataTablesGetStateStats(nState) != nullptr; ++nState)
    {
        if (StatsIsCurableState(nState) == 0 || StatsGetState(hUnit, nState) == 0)
        {
            continue;
        }
        if (SSTATLIST* ptList = StatsGetListByState(hUnit, nState))
        {
            StatsDetachList(hUnit, ptList);
            StatsFreeList(ptList);
            bRemoved = 1;
        }
    }
    return bRemoved;
}
