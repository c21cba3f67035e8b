// Summons that become pets of their caster, the class a skill summons, and
// town portals with their partner portals.
#include "KaGame/SKILLS/SkillsServices.h"

#include "KaCommon/DATATBLS/RowIds.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "KaGame/SKILLS/SkillsInternal.h"

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitObject.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Frame.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "KaGame/UNIT/SUnitInactive.h"
#include "Platform/Palu/Palu.h"

namespace
{

// Summons.
constexpr int32_t sgcSpawnNear = -1;
// SkillsSummonPet passes this value on its first spawn attempt and sgcSpawnWider on the second;
// the other arguments of the two calls are the same.
constexpr int32_t sgcSpawnWider = 4;
constexpr uint16_t sgcSpawnFlags = 0x42;
constexpr uint32_t sgcSummonedFlag = 0x80000000;
constexpr uint32_t sgcSkillSpawnFlag = 0x4000000;
constexpr uint32_t sgcFreedAtOnceFlag2 = 0x100;
// Stands for "no summon recorded" in the owner's type data value, so it must not be looked up as a
// unit id.
constexpr uint32_t sgcNoSummon = 0xFFFFFFFF;
constexpr int32_t sgcAiEvent = 2;
// Counted in game frames from the summon: a pet made at frame 1000 gets its AI event at frame
// 1025.
constexpr int32_t sgcAiEventDelay = 25;

// Portals.
// The act-5 quest's red portal from town, beside the smith or its anchor.
constexpr uint16_t sgcEventCodeNoPortal = 24;
constexpr int32_t sgcPortalSize = 3;
constexpr uint32_t sgcPortalSpotMask = 0x3E01;
constexpr uint32_t sgcPortalPathMask = 0xC01;
constexpr int32_t sgcEntryKind = 11;
constexpr uint32_t sgcPartnerSpotMask = 0xBE11;
constexpr int32_t sgcPartnerSpotStep = 5;
constexpr uint8_t sgcPortalLinked = 0x3;
constexpr int32_t sgcRoomEventFreed = 2;
// The highest level that the one-byte bAttributes field of a portal can hold.
constexpr int32_t sgcLastByteLevel = 255;

// Each of these is logged once per process, with the values of its first
// occurrence; they come from play, so they are refusals rather than ends.
std::atomic_flag sgbLoggedUninterruptableSummon = ATOMIC_FLAG_INIT;
std::atomic_flag sgbLoggedOtherAct = ATOMIC_FLAG_INIT;
std::atomic_flag sgbLoggedNoPartnerRoom = ATOMIC_FLAG_INIT;
std::atomic_flag sgbLoggedWideLevel = ATOMIC_FLAG_INIT;

// True for the first caller of a flag and false ever after, because test_and_set returns the old
// value. Call it only once the event to be logged has happened, or the single log entry is used up
// for nothing. Relaxed order is enough, as no other data is published through the flag.
bool sFirstTime(std::atomic_flag& tFlag)
{
    return !tFlag.test_and_set(std::memory_order_relaxed);
}

// The act record that holds the level, none outside the game's acts.
SACT* sActOfLevel(SGAMEDATA* ptGame, LEVELID eLevel)
{
    const int32_t nAct = DrlgGetActNum(eLevel);
    // The range test guards the array index, so callers have to handle a null act for a level
    // without a valid act number.
    return nAct >= 0 && nAct < SRV_NUM_ACTS ? ptGame->ptAct[nAct] : nullptr;
}

// Takes a portal out of its room's view and frees it.
void sRemovePortal(SGAMEDATA* ptGame, HUNIT hPortal)
{
    if (HROOM hRoom = UnitGetRoom(hPortal))
    {
        // The event is added while the portal is still a live unit; after the free the handle
        // could no longer be passed on.
        DungeonAddRoomEvent(hRoom, sgcRoomEventFreed, hPortal);
    }
    SUnitFreeUnit(ptGame, hPortal);
}

// Stores the level twice, in full and cut to a byte. Level 300 would read 44 in the byte (300 -
// 256), which is why SkillsCreatePartnerPortal refuses to lead back to a level above 255. A portal
// without object data is left as it is.
void sSetPortalDestination(HUNIT hPortal, LEVELID eLevel)
{
    SOBJECTUNITDATA* ptData = hPortal->uTypeData.ptObjectData;
    if (ptData != nullptr)
    {
        ptData->bAttributes = static_cast<uint8_t>(eLevel);
        ptData->eDestLevel = eLevel;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Summons
// ---------------------------------------------------------------------------

void SkillsKillPreviousSummon(SGAMEDATA* ptGame, HUNIT hOwner)
{
    PALU_ASSERT_TEXT(hOwner != nullptr, "hUnit");
    // The owner keeps the id of its last SUMMON_KEEP_ONE pet, not a handle, so a pet that has gone
    // in the meantime simply isn't found.
    const uint32_t dwId = SUnitGetTypeDataValue(hOwner);
    HUNIT hPrevious = dwId != sgcNoSummon ? SUnitFindUnit(ptGame, UNIT_MONSTER, dwId) : nullptr;
    if (hPrevious != nullptr)
    {
        // This flag is tested before death, so a flagged summon is freed even when it is already
        // dead. An unflagged one is killed only while alive, and its corpse is left alone.
        if ((hPrevious->dwFlags2 & sgcFreedAtOnceFlag2) != 0)
        {
            SUnitFreeUnit(ptGame, hPrevious);
        }
        else if (!SUnitIsDead(hPrevious))
        {
            // Set before the kill so that the flag is already on the unit while its death is
            // handled.
            hPrevious->dwFlags |= sgcSkillSpawnFlag;
            SUnitDmgKillUnit(ptGame, hPrevious, hOwner, 1);
        }
    }
    // Cleared even when no unit was found, so a stale id isn't looked up again.
    SUnitSetTypeDataValue(hOwner, sgcNoSummon);
}

// Spawns the requested monster and binds it to the owner. Every refusal comes before the spawn has
// succeeded, so null means that no pet was made and the owner's earlier summon is untouched. Once
// the spawn succeeds nothing here can fail, and the caller gets a pet that is registered, owned
// and scheduled to act.
HUNIT SkillsSummonPet(SGAMEDATA* ptGame, SSKILLSUMMONREQUEST* ptRequest)
{
    if (ptGame == nullptr || ptRequest == nullptr || ptRequest->hOwner == nullptr)
    {
        return nullptr;
    }
    HUNIT hOwner = ptRequest->hOwner;
    int32_t nX = ptRequest->nX;
    int32_t nY = ptRequest->nY;
    // The request's point counts only with SUMMON_AT_POINT; otherwise the owner's aim point
    // replaces it, and having no aim point ends the summon.
    if ((ptRequest->dwSummonFlags & SUMMON_AT_POINT) == 0 && !SkillsGetAimPoint(ptGame, hOwner, &nX, &nY))
    {
        return nullptr;
    }
    HROOM hRoom = CollisionFindRoomAt(UnitGetRoom(hOwner), nX, nY);
    if (hRoom == nullptr)
    {
        return nullptr;
    }
    const int32_t nClass = ptRequest->nMonsterClass;
    HUNIT hPet = MonSpawnAt(ptGame, hRoom, nX, nY, nClass, ptRequest->nMode, sgcSpawnNear, sgcSpawnFlags);
    if (hPet == nullptr && (ptRequest->dwSummonFlags & SUMMON_NO_SECOND_TRY) == 0)
    {
        hPet = MonSpawnAt(ptGame, hRoom, nX, nY, nClass, ptRequest->nMode, sgcSpawnWider, sgcSpawnFlags);
    }
    if (hPet == nullptr)
    {
        return nullptr;
    }
    if ((ptRequest->dwSummonFlags & SUMMON_NO_SUMMONED_FLAG) == 0)
    {
        hPet->dwFlags |= sgcSummonedFlag;
    }
    if ((ptRequest->dwSummonFlags & SUMMON_KEEP_ONE) != 0)
    {
        // The old summon must go before the new id is recorded. In the opposite order
        // SkillsKillPreviousSummon would find the new pet under that id, kill it and clear the
        // record.
        SkillsKillPreviousSummon(ptGame, hOwner);
        SUnitSetTypeDataValue(hOwner, UnitGetId(hPet));
    }
    // A limit of 0 or less in the request is raised to 1, so there is room for the pet just made.
    PlayerPetsAddSummon(ptGame, hOwner, hPet, ptRequest->nPetType, std::max(ptRequest->nPetMax, 1));
    hPet->dwFlags |= UNIT_MASK_SPAWNNOITEM;
    AISetOwner(ptGame, hPet, UnitGetId(hOwner), UnitGetType(hOwner), 0, 0);
    if (StatsGetState(hPet, STATE_UNINTERRUPTABLE) && sFirstTime(sgbLoggedUninterruptableSummon))
    {
        // Kept as it came: the state belongs to whatever set it, and the pet
        // serves its owner all the same.
        PaluWriteLog("SkillsSummonPet: class %d summoned in the uninterruptable state", nClass);
    }
    AISetState(ptGame, hPet, SUnitGetAiControl(hPet), ptRequest->nAiParam);
    MonsterRestartAiEvent(ptGame, hPet);
    // Pending events of this kind are dropped first, including one the restart may have queued, so
    // that the pet's next AI event is the one added below.
    EventRemoveUnitEvents(ptGame, hPet, sgcAiEvent, 0);
    EventAddUnitEvent(ptGame, hPet, sgcAiEvent, static_cast<int32_t>(ptGame->dwFrame) + sgcAiEventDelay, 0,
                      0);
    return hPet;
}

// Asks MonsterGetSummonSpawn first and, for a monster, falls back on the spawn class of its AI.
// The fallback gives only a class: mode and position stay as the first call left them. The unnamed
// parameter is ignored, and -1 means that neither source gave a valid class.
int32_t SkillsGetSummonClass(HUNIT hUnit, int32_t bFromMonster, int32_t nSkill, int32_t, int32_t* pnMode,
                             int32_t* pnX, int32_t* pnY)
{
    if (hUnit == nullptr)
    {
        return -1;
    }
    const int32_t nClass = MonsterGetSummonSpawn(hUnit, bFromMonster, nSkill, 0, pnMode, pnX, pnY);
    if (MonsterValidateClass(nClass) >= 0)
    {
        return nClass;
    }
    const int32_t nSpawnClass = UnitGetType(hUnit) == UNIT_MONSTER ? AIGetSpawnClass(hUnit) : -1;
    // The fallback counts class 0 as none, whereas the first source may return 0 if
    // MonsterValidateClass accepts it.
    return nSpawnClass >= 1 && MonsterValidateClass(nSpawnClass) >= 0 ? nSpawnClass : -1;
}

// ---------------------------------------------------------------------------
// Portals
// ---------------------------------------------------------------------------

HUNIT SkillsCreatePartnerPortal(SGAMEDATA* ptGame, HUNIT hPortal, int32_t nDestination, int32_t nSource)
{
    if (ptGame == nullptr || hPortal == nullptr || UnitGetType(hPortal) != UNIT_OBJECT)
    {
        return nullptr;
    }
    const auto eDestination = static_cast<LEVELID>(nDestination);
    const HROOM hPortalRoom = UnitGetRoom(hPortal);
    // The level the partner will lead back to, taken from where the portal stands and not from
    // nSource, which serves only the quest hook and the log.
    const LEVELID eHere = hPortalRoom != nullptr ? DungeonGetRoomLevelId(hPortalRoom) : LEVEL_ID_NONE;
    SACT* ptAct = sActOfLevel(ptGame, eDestination);
    if (ptAct == nullptr || DataTablesGetLevelDef(eDestination) == nullptr)
    {
        return nullptr;
    }
    if (eHere > sgcLastByteLevel)
    {
        if (sFirstTime(sgbLoggedWideLevel))
        {
            PaluWriteLog(
                "SkillsCreatePartnerPortal: level %d does not fit a portal's destination (to level %d)",
                static_cast<int32_t>(eHere), nDestination);
        }
        return nullptr;
    }
    SUNITPOINT tEntry{};
    HROOM hEntryRoom =
        DungeonFindSpawnLocation(ptAct, eDestination, sgcEntryKind, &tEntry.nX, &tEntry.nY, sgcPortalSize);
    if (hEntryRoom != nullptr)
    {
        SrvActivateRoom(ptGame, hEntryRoom);
    }
    HROOM hRoom = hEntryRoom;
    HROOM hHookRoom = nullptr;
    // The hook gets the entry point by address and can move it. Its room is only a starting place
    // for the lookup, which may yield null; the free-spot search is then skipped and the fallback
    // below takes over.
    if (QUESTSSkillHook(ptGame, &tEntry, nSource, &hHookRoom) && hHookRoom != nullptr)
    {
        hRoom = CollisionFindRoomAt(hHookRoom, tEntry.nX, tEntry.nY);
    }
    SCOLLISIONPOINT tSpot{tEntry.nX, tEntry.nY};
    HROOM hSpotRoom = hRoom != nullptr
                          ? CollisionGetFreeCoordinateWithStep(hRoom, &tSpot, sgcPortalSize,
                                                               sgcPartnerSpotMask, sgcPartnerSpotStep)
                          : nullptr;
    if (hSpotRoom == nullptr)
    {
        // The entry search once more, else the entry's room itself.
        SUNITPOINT tAgain{};
        // A spot from this second search is used as it comes, without the sgcPartnerSpotMask test.
        // If the search fails too, the point in tEntry is used with the room of the first search,
        // and only when that is also null is the partner given up.
        hSpotRoom = DungeonFindSpawnLocation(ptAct, eDestination, sgcEntryKind, &tAgain.nX, &tAgain.nY,
                                             sgcPortalSize);
        tSpot = hSpotRoom != nullptr ? SCOLLISIONPOINT{tAgain.nX, tAgain.nY}
                                     : SCOLLISIONPOINT{tEntry.nX, tEntry.nY};
        if (hSpotRoom == nullptr)
        {
            hSpotRoom = hEntryRoom;
        }
    }
    if (hSpotRoom == nullptr)
    {
        if (sFirstTime(sgbLoggedNoPartnerRoom))
        {
            PaluWriteLog("SkillsCreatePartnerPortal: no room for a portal at level %d (from level %d)",
                         nDestination, nSource);
        }
        return nullptr;
    }
    // The partner copies the object class of the first portal but starts in the opened mode, while
    // SkillsCreatePortal starts its own in the operating mode.
    HUNIT hPartner = SUnitAllocUnit(UNIT_OBJECT, hPortal->nClass, tSpot.nX, tSpot.nY, ptGame, hSpotRoom,
                                    SUNIT_ALLOC_PLACE, OBJECTMODE_OPENED, 0);
    if (hPartner == nullptr)
    {
        return nullptr;
    }
    sSetPortalDestination(hPartner, eHere);
    UnitSetObjectFlags(hPartner, UnitGetObjectFlags(hPartner) | sgcPortalLinked);
    SUnitSetMode(ptGame, hPartner, OBJECTMODE_OPENED);
    // The pair is tied in both directions, by the link and by ownership, so either end leads to
    // the other.
    SUnitLinkUnitPair(hPortal, hPartner);
    UnitSetOwner(hPortal, hPartner);
    UnitSetOwner(hPartner, hPortal);
    return hPartner;
}

// Makes both ends of a portal or neither: 1 means that the pair stands, 0 that nothing was left
// behind. *phPortal is cleared at the start and filled only on success, so a caller never sees a
// portal that was taken away again.
int32_t SkillsCreatePortal(SGAMEDATA* ptGame, HUNIT hUnit, HROOM hRoom, int32_t nX, int32_t nY,
                           int32_t nDestination, HUNIT* phPortal, int32_t nObjectClass, BOOL bExact)
{
    PALU_ASSERT_TEXT(hRoom != nullptr, "hRoom");
    if (phPortal != nullptr)
    {
        *phPortal = nullptr;
    }
    if (ptGame == nullptr)
    {
        return 0;
    }
    const auto eDestination = static_cast<LEVELID>(nDestination);
    // In town only a lasting portal to one of two levels may open. OBJECT_LASTING_PORTAL to
    // LEVEL_EMBER_CELLAR passes; the same class to another level, or another class to the cellar,
    // is refused, and the unit, if given, is sent the event code.
    if (DungeonIsRoomInTown(hRoom) &&
        (nObjectClass != OBJECT_LASTING_PORTAL ||
         (eDestination != LEVEL_EMBER_CELLAR && eDestination != LEVEL_SUMMIT_HALLS_LEVEL_2)))
    {
        if (hUnit != nullptr)
        {
            SUnitQueueEventCode(hUnit, sgcEventCodeNoPortal, nullptr);
        }
        return 0;
    }
    const LEVELID eHere = DungeonGetRoomLevelId(hRoom);
    if (DrlgGetActNum(eHere) != DrlgGetActNum(eDestination))
    {
        if (sFirstTime(sgbLoggedOtherAct))
        {
            PaluWriteLog("SkillsCreatePortal: a portal from level %d may not lead to level %d of another act",
                         static_cast<int32_t>(eHere), nDestination);
        }
        return 0;
    }
    SCOLLISIONPOINT tSpot{nX, nY};
    // With bExact the given point is taken as it is. Otherwise tSpot is moved to a free spot
    // reachable from the wanted point, which tSource keeps because the search overwrites tSpot.
    if (!bExact)
    {
        const SCOLLISIONPOINT tSource{nX, nY};
        if (CollisionGetFreeCoordinateReachable(hRoom, &tSpot, &tSource, sgcPortalSize, sgcPortalSpotMask,
                                                sgcPortalPathMask, 0) == nullptr)
        {
            return 0;
        }
    }
    // Looked up again because the chosen spot may lie in another room than hRoom.
    HROOM hSpotRoom = CollisionFindRoomAt(hRoom, tSpot.nX, tSpot.nY);
    if (hSpotRoom == nullptr)
    {
        return 0;
    }
    HUNIT hPortal = SUnitAllocUnit(UNIT_OBJECT, nObjectClass, tSpot.nX, tSpot.nY, ptGame, hSpotRoom,
                                   SUNIT_ALLOC_PLACE, OBJECTMODE_OPERATING, 0);
    if (hPortal == nullptr)
    {
        return 0;
    }
    sSetPortalDestination(hPortal, eDestination);
    SUnitSetMode(ptGame, hPortal, OBJECTMODE_OPERATING);
    // The first portal must already be placed, since the partner reads its return level from that
    // portal's room.
    HUNIT hPartner = SkillsCreatePartnerPortal(ptGame, hPortal, nDestination, eHere);
    if (hPartner == nullptr)
    {
        // A portal without its other end is taken away again.
        sRemovePortal(ptGame, hPortal);
        return 0;
    }
    if (phPortal != nullptr)
    {
        *phPortal = hPortal;
    }
    UnitSetObjectFlags(hPartner, UnitGetObjectFlags(hPartner) | sgcPortalLinked);
    // Done only once both ends exist, so a failed attempt leaves the release flags of the rooms
    // unchanged.
    DungeonSetRoomReleaseFlag(hSpotRoom, 0);
    if (HROOM hPartnerRoom = UnitGetRoom(hPartner))
    {
        DungeonSetRoomReleaseFlag(hPartnerRoom, 0);
    }
    return 1;
}
