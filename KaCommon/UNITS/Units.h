#pragma once
// The unit record: every player, monster, object, missile, item and warp tile
// of a game, its flag words, per-type data, allocation and release, the
// static position of fixed units, and the accessors that act on the record as
// a whole.
//
// Null handles: a null unit is the caller's error and fails an assertion,
// except where a function reads it as "no unit": UnitFreeRecord,
// UnitSetUpdateFlags, UnitChangeFlags, UnitSetOwner, UnitSetOwnerTypeAndId,
// UnitTurnToPoint and UnitUpdatePlayerUnitCount do nothing; UnitGetSizeX, the
// distances, UnitGetDirectionToPoint, UnitIsNearPoint and UnitCanOperateObject
// answer 0; the finds answer null. A null room is ignored by the room-list
// functions that take only a room. The inline reads (UnitGetType ...) take a
// unit that exists.
#include <cstdint>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaHeaders/KaTypes.h"
#include "Platform/Palu/Palu.h"

// Records of other modules that hang off a unit.
struct SSTATLIST;
struct SSKILLLIST;
struct SSKILL;
struct SINVENTORY;
struct SITEMDATA;
struct SPLAYERINFO;
struct SMONSTERDATA;
struct SOBJECTUNITDATA;
struct SMISSILEDATA;
struct SMONSEQSTATS;
struct SANIMDATA;
struct SQUESTUNITLINK;
struct SUNITEVENT;
struct SCHATMSG;
struct SPENDINGHIT;
struct SEVENT;
struct SUNITMSG;

using HSKILL = SSKILL*;

// Unit flag word: the bits the rules read or write. The game server keeps
// further bits of its own in the same word.
constexpr uint32_t UNITFLAG_SENDUPDATE = 0x1;        // changed, must be sent to the clients
constexpr uint32_t UNITFLAG_FINDCLASSA = 0x4;        // accepted by unit finds with filter 0x80
constexpr uint32_t UNITFLAG_FINDCLASSB = 0x8;        // accepted by unit finds with filter 0x400
constexpr uint32_t UNITFLAG_ONCHANGEDLIST = 0x2000;  // on its room's changed-unit list
constexpr uint32_t UNITFLAG_SEQMODESTARTED = 0x4000; // a sequence frame with a new mode started
constexpr uint32_t UNIT_MASK_SPAWNNOITEM = 0x20000;  // drops no item when it dies
constexpr uint32_t UNITFLAG_NOFOLLOW = 0x200000;     // the follow tick leaves the unit alone

// Second flag word.
constexpr uint32_t UNITFLAG2_UPDATE = 0x1;       // update mark of UnitSetUpdateFlags
constexpr uint32_t UNITFLAG2_UPDATEPLAYER = 0x2; // second update mark, players only
constexpr uint32_t UNITFLAG2_DISGUISED = 0x8;
constexpr uint32_t UNITFLAG2_HASOWNER = 0x400;         // owner type and id are recorded
constexpr uint32_t UNITFLAG2_FOLLOW = 0x2000;          // the path re-plans toward its target unit
constexpr uint32_t UNITFLAG2_HASHITBY = 0x20000;       // hit-by type and id are recorded
constexpr uint32_t UNITFLAG2_REQUIREMENTS = 0x2000000; // set by the game server, read by the item rules
constexpr uint32_t UNITFLAG2_ALTHAND = 0x4000000;      // alternate hand of a two-weapon sequence frame

// Target list number of a unit that is on no target list.
constexpr int32_t UNIT_NO_TARGET_LIST = 11;

// Position of objects, items and warp tiles.
struct SSTATICPATH
{
    HROOM hRoom;      // the active room the unit stands in, or null
    int32_t nScreenX; // isometric pixels
    int32_t nScreenY;
    int32_t nX; // subtiles
    int32_t nY;
    uint8_t bDirection;
    uint8_t bRoomChanged; // 0 or 1
};

// The per-type data of a unit; which member is valid follows the unit type.
union UNITTYPEDATA
{
    void* pData;
    SPLAYERINFO* ptPlrInfo;
    SMONSTERDATA* ptMonsterData;
    SOBJECTUNITDATA* ptObjectData;
    SMISSILEDATA* ptMissileData;
    SITEMDATA* ptItemData;
};

struct SUNIT
{
    // The fields nearly every frame reads of every unit, together at the
    // front so that they share as few cache lines as possible.
    UNITTYPE eType;    // NUM_UNITTYPE once released
    int32_t nClass;    // row of the type's table; the character class of a player
    uint32_t dwUnitId; // set by the game server; -1 once released
    int32_t nMode;
    uint32_t dwFlags;
    uint32_t dwFlags2;
    union
    {
        HPATH hPath;               // players, monsters, missiles
        SSTATICPATH* ptStaticPath; // objects, items, warp tiles
    };
    // The links of the room lists sit beside the type and the path, so that
    // a walk of a room's units reads one line of each unit record.
    SUNIT* ptRoomNext; // room's unit list
    // The room's list of its units but missiles, kept in the order of the
    // full list, so that searches for other units pass no missile: the next
    // such unit and the link that holds this one.
    SUNIT* ptRoomSolidNext;
    SSTATLIST* ptStatList;
    UNITTYPEDATA uTypeData;
    SEVENT* ptTimedEvents;
    SUNIT* ptChangedNext;  // room's changed-unit list
    SUNIT* ptGameListNext; // game's unit list bucket
    SGAMEDATA* ptGame;
    HPALUPOOL hPool; // the game's pool: this record and all it owns
    uint8_t bActNum;
    SACT* ptAct;
    SSEED tSeed;
    uint32_t dwInitSeed;             // the value the seed was initialised from
    const SMONSEQSTATS* ptSeqFrames; // frames of the skill sequence in progress, or null
    int32_t nSeqLength;              // 1/256 frames
    int32_t nSeqPosition;            // 1/256 frames
    int32_t nSeqRate;                // 1/256 frames per game frame
    int32_t nSeqMode;                // mode of the sequence frame showing
    int32_t nAnimFrame;              // 1/256 frames
    int32_t nAnimLength;             // 1/256 frames
    int16_t nAnimRate;               // 1/256 frames per game frame, 0..32767
    uint8_t bFrameEvent;             // event of the frame just reached, 0 none
    const SANIMDATA* ptAnimData;
    SINVENTORY* ptInventory;
    uint32_t dwInteractUnitId;
    int32_t eInteractUnitType; // NUM_UNITTYPE when none
    uint8_t bInteractBusy;
    uint16_t wEventCode;  // pending unit event notice
    HUNIT hEventReceiver; // the one unit that receives it, or null
    SQUESTUNITLINK* ptQuestLinks;
    uint8_t bSpecialFlags; // 0, 1 or 2, kept by the game server
    void* pExtraData;      // hung on the unit by its owner
    SUNITEVENT* ptUnitEvents;
    int32_t eOwnerType;
    uint32_t dwOwnerId;
    int32_t eHitByType;
    uint32_t dwHitById;
    SCHATMSG* ptOverheadMsg;
    SSKILLLIST* ptSkillList;
    SPENDINGHIT* ptPendingHits;
    uint32_t dwLastHitClass;
    int32_t nTargetListNo; // UNIT_NO_TARGET_LIST when on none
    SUNITMSG* ptMsgFirst;  // messages queued for the unit's clients
    SUNITMSG* ptMsgLast;
    // Words that only the game server reads and writes.
    uint32_t dwDropCode;        // fixed item code a monster or object drops, 0 none
    uint32_t dwLastOperateTick; // wall-clock tick of the last operation (doors)
    uint8_t bModeMessage;       // mode code sent with the position
    // The game frame from which the current mode's events were scheduled;
    // kept in frames and 64 bits so that long-running games never wrap it.
    int64_t nModeStartFrame;
    // Whether the unit is counted in its room's player-unit count, so that
    // leaving the room takes away exactly what entering added.
    uint8_t bCountedPlayerUnit;
    // Set once a path took the unit as its target: freeing the unit then
    // clears it from the paths that still hold it.
    uint8_t bPathTarget;
    // The room whose unit list took the unit in last, null once it left, so
    // that adding need not walk the list to find a unit already there.
    HROOM hListedRoom;
    // The link that holds the unit in hListedRoom's list (the room's head or
    // the previous unit's ptRoomNext), so that leaving need not walk the list.
    SUNIT** pptRoomLink;
    // The link that holds the unit in its room's list of units but missiles.
    SUNIT** pptRoomSolidLink;
};

// Objects, items and warp tiles stand on a static path; the others move.
constexpr bool UnitIsStaticType(int32_t eType)
{
    return eType == UNIT_OBJECT || eType == UNIT_ITEM || eType == UNIT_TILE;
}

// Plain reads of the record.
inline UNITTYPE UnitGetType(const SUNIT* ptUnit)
{
    return ptUnit->eType;
}
inline int32_t UnitGetClass(const SUNIT* ptUnit)
{
    return ptUnit->nClass;
}
inline uint32_t UnitGetId(const SUNIT* ptUnit)
{
    return ptUnit->dwUnitId;
}
inline int32_t UnitGetMode(const SUNIT* ptUnit)
{
    return ptUnit->nMode;
}

// ---------------------------------------------------------------------------
// Allocation and release
// ---------------------------------------------------------------------------

// A zero-filled record from the pool with pool and type stored; a monster also
// gets its zero-filled monster data. Null when the pool has no memory.
HUNIT UnitAllocRecord(HPALUPOOL hPool, int32_t eType);
// Releases what the record owns itself (stat list, skill list, monster data),
// marks it released (type 6, id -1) and frees it to its pool. Null is ignored.
void UnitFreeRecord(HUNIT hUnit);
void UnitAllocStaticPath(HUNIT hUnit);
// Frees the static path; the path field is left for the caller.
void UnitFreeStaticPath(HUNIT hUnit);

// ---------------------------------------------------------------------------
// Accessors of the whole record
// ---------------------------------------------------------------------------

void UnitSetExtraData(HUNIT hUnit, void* pData);
void* UnitGetExtraData(HUNIT hUnit);
// Answers the interact unit id and clears it.
uint32_t UnitTakeInteractUnitId(HUNIT hUnit);
void UnitSetUpdateFlags(HUNIT hUnit, BOOL bOn);
// ORs the bits into the flag word or clears them; null is ignored.
void UnitChangeFlags(HUNIT hUnit, uint32_t dwBits, BOOL bSet);
void UnitSetOwner(HUNIT hUnit, HUNIT hOwner);
void UnitSetOwnerTypeAndId(HUNIT hUnit, int32_t eOwnerType, uint32_t dwOwnerId);
void UnitSetHitBy(HUNIT hUnit, HUNIT hHitter);
uint8_t UnitGetStaticDirection(HUNIT hUnit);

// Skills of the unit's skill list (defined with the skill lists). The left,
// right and used skill of a unit without a skill list fail "ptInfo".
HSKILL UnitGetFirstSkill(HUNIT hUnit);
HSKILL UnitGetLeftSkill(HUNIT hUnit);
HSKILL UnitGetRightSkill(HUNIT hUnit);
HSKILL UnitGetUsedSkill(HUNIT hUnit);
void UnitSetUsedSkill(HUNIT hUnit, HSKILL hSkill);
HSKILL UnitFindSkill(HUNIT hUnit, int32_t nSkillId);

// ---------------------------------------------------------------------------
// Position and room lists
// ---------------------------------------------------------------------------

// A subtile position.
struct SUNITPOINT
{
    int32_t nX;
    int32_t nY;
};

// Accepts (nonzero) or passes over a candidate of a footprint search.
using PFNUNITOVERLAPTEST = BOOL (*)(HUNIT hUnit, void* pData);

// Subtile position: the static x / y, else the path's; 0 without a path.
inline int32_t UnitGetPosX(const SUNIT* ptUnit)
{
    if (UnitIsStaticType(ptUnit->eType))
    {
        return ptUnit->ptStaticPath != nullptr ? ptUnit->ptStaticPath->nX : 0;
    }
    // Read in place: room walks ask every unit they pass.
    return ptUnit->hPath != nullptr ? static_cast<uint16_t>(ptUnit->hPath->dwFixedX >> 16) : 0;
}
inline int32_t UnitGetPosY(const SUNIT* ptUnit)
{
    if (UnitIsStaticType(ptUnit->eType))
    {
        return ptUnit->ptStaticPath != nullptr ? ptUnit->ptStaticPath->nY : 0;
    }
    return ptUnit->hPath != nullptr ? static_cast<uint16_t>(ptUnit->hPath->dwFixedY >> 16) : 0;
}

void UnitGetCoords(HUNIT hUnit, SUNITPOINT* ptPoint);
// 16.16 subtiles.
uint32_t UnitGetFixedX(HUNIT hUnit);
uint32_t UnitGetFixedY(HUNIT hUnit);
// Isometric pixels.
int32_t UnitGetScreenX(HUNIT hUnit);
int32_t UnitGetScreenY(HUNIT hUnit);
void UnitGetScreenCoords(HUNIT hUnit, int32_t* pnX, int32_t* pnY);
// Path units only.
void UnitSetScreenX(HUNIT hUnit, int32_t nValue);
void UnitSetScreenY(HUNIT hUnit, int32_t nValue);
// Static units only; a path unit fails an assertion.
void UnitSetStaticX(HUNIT hUnit, int32_t nValue);
void UnitSetStaticY(HUNIT hUnit, int32_t nValue);
// Static units: direction 0, the room, the subtile and its screen position.
void UnitSetStaticPos(HUNIT hUnit, HROOM hRoom, int32_t nX, int32_t nY);
// The room-changed flag of the static path or the path.
BOOL UnitGetStaticFlag(HUNIT hUnit);
void UnitSetStaticFlag(HUNIT hUnit, BOOL bFlag);

// The room of the unit's position record: the static room, else the path's
// room; null without a path.
HROOM UnitGetRoom(HUNIT hUnit);
void UnitClearRoom(HUNIT hUnit);

// Footprint size along x / y; 0 for a class outside its table.
int32_t UnitGetSizeX(HUNIT hUnit);
int32_t UnitGetSizeY(HUNIT hUnit);
// The collision bits the unit's footprint occupies.
uint32_t UnitGetCollisionMask(HUNIT hUnit);
// Clears the unit's collision bits over its size x by size y rectangle at
// its room and position; UnitSetCollisionAt ORs them in at the given room and
// position (nothing when a size is 0).
void UnitResetCollision(HUNIT hUnit);
void UnitSetCollisionAt(HUNIT hUnit, HROOM hRoom, int32_t nX, int32_t nY);
// Walk and run velocity of a character class.
void UnitGetClassVelocities(int32_t nIgnored, int32_t nClass, int32_t* pnWalk, int32_t* pnRun);

// Targets and directions of path units.
void UnitSetTargetUnit(HUNIT hUnit, HUNIT hTarget);
void UnitSetTargetUnitChecked(HUNIT hUnit, HUNIT hTarget);
int32_t UnitGetTargetType(HUNIT hUnit);
uint32_t UnitGetTargetId(HUNIT hUnit);
void UnitTurnToPoint(HUNIT hUnit, int32_t nX, int32_t nY);
int32_t UnitGetDirectionToPoint(HUNIT hUnit, int32_t nX, int32_t nY);
int32_t UnitGetDirectionToTarget(HUNIT hUnit);

// Distances: plain subtile differences, the footprint distance in half
// subtiles, and the distances in subtiles between footprints or to a point.
int32_t UnitGetDistanceX(HUNIT hUnit1, HUNIT hUnit2);
int32_t UnitGetDistanceY(HUNIT hUnit1, HUNIT hUnit2);
int32_t UnitGetDistance(HUNIT hUnit1, HUNIT hUnit2);
int32_t UnitGetDistanceToUnit(HUNIT hUnit1, HUNIT hUnit2);
int32_t UnitGetDistanceToPoint(HUNIT hUnit, int32_t nX, int32_t nY);
BOOL UnitIsNearPoint(HUNIT hUnit, const SUNITPOINT* ptPoint, int32_t nRadius);
BOOL UnitCanOperateObject(HUNIT hUnit, HUNIT hObject);
// Line tests between footprints: TRUE when the line is blocked by the mask.
// The point end counts as size 2; a unit without a room is never blocked.
BOOL UnitTestLineToPoint(HUNIT hUnit, int32_t nX, int32_t nY, uint32_t dwMask);
BOOL UnitTestLineBetween(HUNIT hUnit1, HUNIT hUnit2, uint32_t dwMask);
// The same with the footprints of both units lifted for the test where they
// carry a bit of the mask; FALSE when either unit is null.
BOOL UnitTestLineBetweenWithoutUnits(HUNIT hUnit1, HUNIT hUnit2, uint32_t dwMask);
// Within the attacker's melee range plus the extra range, with a clear line;
// a few wide monster kinds are reached from further away. FALSE for null units.
BOOL UnitIsInAttackRange(HUNIT hAttacker, HUNIT hTarget, int32_t nExtraRange);

// The footprint distance of two units dx and dy subtiles apart with sizes
// sa and sb, in half subtiles (UnitGetDistance without the units).
int32_t UnitGetDistanceBySizes(int32_t nDX, int32_t nDY, int32_t nSize1, int32_t nSize2);
// Whether a footprint of size s overlaps one of size c (both 1..3) dx and dy
// subtiles away.
bool UnitFootprintsOverlap(int32_t nSize, int32_t nOtherSize, int32_t nDX, int32_t nDY);

// A unit type's bit in a type mask (0 outside the types), and the mask of every type.
constexpr uint32_t UnitTypeBit(int32_t eType)
{
    return eType >= 0 && eType < NUM_UNITTYPE ? 1u << eType : 0u;
}
constexpr uint32_t UNIT_TYPE_MASK_ALL = (1u << NUM_UNITTYPE) - 1;

// The first moving unit of the room's near rooms whose footprint overlaps a
// footprint of the size (1..3) at (x, y) and that the test accepts.
HUNIT UnitFindAtPosition(HROOM hRoom, int32_t nX, int32_t nY, PFNUNITOVERLAPTEST pfnTest, void* pData,
                         int32_t nSize);
// The same among the units whose type has its bit (UnitTypeBit) in the mask:
// the answer of UnitFindAtPosition when the test accepts no other type.
HUNIT UnitFindAtPositionOfTypes(HROOM hRoom, int32_t nX, int32_t nY, uint32_t dwTypeMask,
                                PFNUNITOVERLAPTEST pfnTest, void* pData, int32_t nSize);
// The same around the unit's own footprint, never the unit itself.
HUNIT UnitFindOverlappingUnit(HUNIT hUnit, PFNUNITOVERLAPTEST pfnTest, void* pData);

// Room lists: the unit list of a room (through ptRoomNext) and its
// changed-unit list (through ptChangedNext).
BOOL UnitAddToRoom(HUNIT hUnit, HROOM hRoom);
BOOL UnitAddToRoomChecked(HUNIT hUnit, HROOM hRoom, int32_t nIgnored);
void UnitRemoveFromRoom(HUNIT hUnit);
// Takes the unit out of its room's unit list and leaves it standing in no
// room; a moving unit's path position is reset (PathResetPosition).
void UnitRemoveFromRoomAny(HUNIT hUnit);
// Puts the unit once on its room's changed-unit list, unless the room keeps
// no updates.
void UnitMarkChanged(HUNIT hUnit);
// Takes the unit off its room's changed list; flag 0x2000 is the caller's.
void UnitRemoveFromChangedList(HUNIT hUnit);
void UnitClearChangedList(HROOM hRoom);
// Orders the room's unit list by ascending screen y, keeping ties in order.
void UnitSortRoomUnits(HROOM hRoom);
BOOL UnitIsInRoomList(HROOM hRoom, HUNIT hUnit);
// Takes the unit off the room's list of units but missiles (for a unit that
// leaves the room's full list by another way than UnitRemoveFromRoom).
void UnitLeaveSolidList(HUNIT hUnit, HROOM hRoom);
// Player units (players, and monsters of alignment 2) count in their room's
// player-unit count. Brings the count in line after the unit's alignment may
// have changed while it stands in a room.
void UnitUpdatePlayerUnitCount(HUNIT hUnit);
