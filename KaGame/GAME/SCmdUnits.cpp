// Server command builders about units: descriptions, positions, modes,
// moves, skills and states of players, monsters and objects.
#include <cstring>

#include "KaCommon/DATATBLS/ItemStatCost.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/GAME/SCmdQueue.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "Platform/Palu/Palu.h"

namespace
{

// Makes sWriteSpecial send the special block even for a monster without modifiers.
constexpr uint32_t UNITFLAG_SPECIALMONSTER = 0x200;
constexpr uint32_t STATSLIST_SENDSTATES = 0x40; // the unit's state list whose stats 0xAC carries
// Sizes the local array in sWriteStateStats and is also the limit handed to the copy, so the two
// must stay equal.
constexpr int MAX_MONSTER_STATE_STATS = 16;
// All nine bits of a stat id set, which ends the stat list; a stat numbered 511 could therefore
// not be sent.
constexpr uint32_t STAT_END_MARK = 511;
// Clears bits 28 to 30 of the owner id before it goes into its 31-bit field: 0x70000005 becomes 5.
constexpr uint32_t MONSTER_OWNER_MASK = 0x8FFFFFFF;

// A unit reference of a unit that may be null.
void sPutUnit(uint8_t* pData, int nOffset, HUNIT hUnit)
{
    // A missing unit still fills the whole reference, so the fields behind it keep their offsets.
    if (hUnit == nullptr)
    {
        SCmdPutUnitRef(pData, nOffset, SCMD_NO_UNIT_TYPE, SCMD_NO_UNIT_ID);
        return;
    }
    SCmdPutUnitRef(pData, nOffset, static_cast<uint32_t>(UnitGetType(hUnit)), UnitGetId(hUnit));
}

// Stops the process on a type outside the known range before it reaches a packet. The mode and
// move-to-spot builders call it before they build anything.
void sCheckUnitType(int32_t eType)
{
    PALU_ASSERT_TEXT(eType >= 0 && eType < NUM_UNITTYPE, "bTOU < NUM_UNITTYPE");
}

// Stat 67 of a monster for its move packets, clamped to 16 bits.
uint32_t sMoveValue(HUNIT hMonster)
{
    int32_t nValue = StatsGetUnitStat(hMonster, STAT_VELOCITY_PERCENT, 0);
    // Without the clamp a value of 40000 would come back from its 16 bits as -25536; now it is
    // sent as 32767.
    nValue = nValue < -32768 ? -32768 : (nValue > 32767 ? 32767 : nValue);
    return static_cast<uint32_t>(nValue);
}

// The bit length of a value (0 for 0).
int sBitLength(uint32_t dwValue)
{
    int nBits = 0;
    // Each shift drops one bit until nothing is left: 4 is binary 100 and takes three rounds.
    for (; dwValue != 0; dwValue >>= 1)
    {
        ++nBits;
    }
    return nBits;
}

// Appends a unit reference with 6/-1 for none; for the skill packets.
void sPutSkillHeader(uint8_t* pPacket, uint8_t bCommand, int32_t eType, uint32_t dwUnitId)
{
    // Type and id are written as given, so a caller without a unit has to pass the none values
    // itself.
    pPacket[0] = bCommand;
    SCmdPutUnitRef(pPacket, 1, static_cast<uint32_t>(eType), dwUnitId);
}

} // namespace

// ---------------------------------------------------------------------------
// Descriptions and positions
// ---------------------------------------------------------------------------

void SCmdSendUnitRef(SCLIENT* ptClient, uint8_t bCommand, int32_t eType, uint32_t dwUnitId)
{
    // The array takes its size from SCMD_REMOVEUNIT whatever bCommand is. Another command may go
    // through here only if the length table gives it the same length, or SCmdQueueFixed asserts.
    uint8_t bPacket[SCMD_LENGTH<SCMD_REMOVEUNIT>] = {bCommand};
    SCmdPutUnitRef(bPacket, 1, static_cast<uint32_t>(eType), dwUnitId);
    SCmdQueueFixed(ptClient, bPacket);
}

// Both coordinates travel as 16-bit words, so they must fit that range. The same holds for the
// positions in the other builders below.
void SCmdSendUnitAssign(SCLIENT* ptClient, int32_t eType, uint32_t dwUnitId, uint8_t bClass, int32_t nX,
                        int32_t nY)
{
    uint8_t bPacket[SCMD_LENGTH<SCMD_UNITASSIGN>] = {SCMD_UNITASSIGN};
    SCmdPutUnitRef(bPacket, 1, static_cast<uint32_t>(eType), dwUnitId);
    SCmdPutByte(bPacket, 6, bClass);
    SCmdPutWord(bPacket, 7, static_cast<uint32_t>(nX));
    SCmdPutWord(bPacket, 9, static_cast<uint32_t>(nY));
    SCmdQueueFixed(ptClient, bPacket);
}

void SCmdSendRemoveUnit(SCLIENT* ptClient, int32_t eType, uint32_t dwUnitId)
{
    SCmdSendUnitRef(ptClient, SCMD_REMOVEUNIT, eType, dwUnitId);
}

// Byte 6 is fixed at 19 here, and callers choose only the two bytes after it.
void SCmdSendMonsterUpdate(SCLIENT* ptClient, uint32_t dwUnitId, uint8_t bByte, uint8_t bValue, BOOL bFlag)
{
    uint8_t bPacket[SCMD_LENGTH<SCMD_MONSTERUPDATE>] = {SCMD_MONSTERUPDATE};
    SCmdPutUnitRef(bPacket, 1, UNIT_MONSTER, dwUnitId);
    SCmdPutByte(bPacket, 6, 19);
    SCmdPutByte(bPacket, 7, bByte);
    // The flag shares a byte with the value, as its top bit: 5 with the flag goes out as 0x85.
    // bValue should stay below 128, or the receiver cannot tell the flag from the value.
    SCmdPutByte(bPacket, 8, bFlag ? (bValue | 0x80u) : bValue);
    SCmdQueueFixed(ptClient, bPacket);
}

void SCmdSendUnitModeAt(SCLIENT* ptClient, int32_t eType, uint32_t dwUnitId, uint8_t bMode, int32_t nX,
                        int32_t nY, uint8_t bByte1, uint8_t bByte2)
{
    sCheckUnitType(eType);
    uint8_t bPacket[SCMD_LENGTH<SCMD_UNITMODEAT>] = {SCMD_UNITMODEAT};
    SCmdPutUnitRef(bPacket, 1, static_cast<uint32_t>(eType), dwUnitId);
    SCmdPutByte(bPacket, 6, bMode);
    SCmdPutWord(bPacket, 7, static_cast<uint32_t>(nX));
    SCmdPutWord(bPacket, 9, static_cast<uint32_t>(nY));
    SCmdPutByte(bPacket, 11, bByte1);
    SCmdPutByte(bPacket, 12, bByte2);
    SCmdQueueFixed(ptClient, bPacket);
}

// Byte 6 is fixed at 3, and the mode takes a full dword although the unit mode packets give it one
// byte.
void SCmdSendObjectState(SCLIENT* ptClient, uint32_t dwObjectId, uint8_t bFlag, uint32_t dwMode)
{
    uint8_t bPacket[SCMD_LENGTH<SCMD_OBJECTSTATE>] = {SCMD_OBJECTSTATE};
    SCmdPutUnitRef(bPacket, 1, UNIT_OBJECT, dwObjectId);
    SCmdPutByte(bPacket, 6, 3);
    SCmdPutByte(bPacket, 7, bFlag);
    SCmdPutDword(bPacket, 8, dwMode);
    SCmdQueueFixed(ptClient, bPacket);
}

// Carries two spots: the target at bytes 7 and 9, and nX, nY at 12 and 14. All four are plain
// int32_t parameters, so swapped pairs compile without a word.
void SCmdSendUnitMoveToXY(SCLIENT* ptClient, int32_t eType, uint32_t dwUnitId, uint8_t bMode,
                          int32_t nTargetX, int32_t nTargetY, uint8_t bByte, int32_t nX, int32_t nY)
{
    sCheckUnitType(eType);
    uint8_t bPacket[SCMD_LENGTH<SCMD_UNITMOVETOXY>] = {SCMD_UNITMOVETOXY};
    SCmdPutUnitRef(bPacket, 1, static_cast<uint32_t>(eType), dwUnitId);
    SCmdPutByte(bPacket, 6, bMode);
    SCmdPutWord(bPacket, 7, static_cast<uint32_t>(nTargetX));
    SCmdPutWord(bPacket, 9, static_cast<uint32_t>(nTargetY));
    SCmdPutByte(bPacket, 11, bByte);
    SCmdPutWord(bPacket, 12, static_cast<uint32_t>(nX));
    SCmdPutWord(bPacket, 14, static_cast<uint32_t>(nY));
    SCmdQueueFixed(ptClient, bPacket);
}

// The target is a second 5-byte reference at byte 7 in place of a spot, which puts nX and nY at 12
// and 14 as in the form above.
void SCmdSendUnitMoveToUnit(SCLIENT* ptClient, int32_t eType, uint32_t dwUnitId, uint8_t bMode,
                            int32_t eTargetType, uint32_t dwTargetId, int32_t nX, int32_t nY)
{
    uint8_t bPacket[SCMD_LENGTH<SCMD_UNITMOVETOUNIT>] = {SCMD_UNITMOVETOUNIT};
    SCmdPutUnitRef(bPacket, 1, static_cast<uint32_t>(eType), dwUnitId);
    SCmdPutByte(bPacket, 6, bMode);
    SCmdPutUnitRef(bPacket, 7, static_cast<uint32_t>(eTargetType), dwTargetId);
    SCmdPutWord(bPacket, 12, static_cast<uint32_t>(nX));
    SCmdPutWord(bPacket, 14, static_cast<uint32_t>(nY));
    SCmdQueueFixed(ptClient, bPacket);
}

void SCmdSendUnitOverlay(SCLIENT* ptClient, int32_t eType, uint32_t dwUnitId, uint16_t wOverlay)
{
    uint8_t bPacket[SCMD_LENGTH<SCMD_UNITOVERLAY>] = {SCMD_UNITOVERLAY};
    SCmdPutUnitRef(bPacket, 1, static_cast<uint32_t>(eType), dwUnitId);
    SCmdPutWord(bPacket, 6, wOverlay);
    SCmdQueueFixed(ptClient, bPacket);
}

void SCmdSendUnitPosition(SCLIENT* ptClient, int32_t eType, uint32_t dwUnitId, int32_t nX, int32_t nY,
                          BOOL bFlag)
{
    uint8_t bPacket[SCMD_LENGTH<SCMD_UNITPOSITION>] = {SCMD_UNITPOSITION};
    SCmdPutUnitRef(bPacket, 1, static_cast<uint32_t>(eType), dwUnitId);
    SCmdPutWord(bPacket, 6, static_cast<uint32_t>(nX));
    SCmdPutWord(bPacket, 8, static_cast<uint32_t>(nY));
    // Reduced to 0 or 1 first, because a BOOL such as 256 would lose its set bit when cut to one
    // byte.
    SCmdPutByte(bPacket, 10, bFlag ? 1 : 0);
    SCmdQueueFixed(ptClient, bPacket);
}

// Shares SCmdSendUnitRef with the remove command, so both depend on having equal table lengths.
void SCmdSendClearCursor(SCLIENT* ptClient, int32_t eType, uint32_t dwPlayerId)
{
    SCmdSendUnitRef(ptClient, SCMD_CLEARCURSOR, eType, dwPlayerId);
}

// Does not use the packed unit reference: the type sits at byte 1 and the id at byte 3, while byte
// 2 stays zero from the initialiser.
void SCmdSendUnitState47(SCLIENT* ptClient, int32_t eType, uint32_t dwUnitId)
{
    uint8_t bPacket[SCMD_LENGTH<SCMD_UNITSTATE47>] = {SCMD_UNITSTATE47};
    SCmdPutByte(bPacket, 1, static_cast<uint32_t>(eType));
    SCmdPutDword(bPacket, 3, dwUnitId);
    SCmdQueueFixed(ptClient, bPacket);
}

// Same layout as the 47 form, with bValue in the byte that is left zero there. Here bValue comes
// before the id in the parameters, so a call copied from another builder can mix them up.
void SCmdSendUnitState48(SCLIENT* ptClient, int32_t eType, uint8_t bValue, uint32_t dwUnitId)
{
    uint8_t bPacket[SCMD_LENGTH<SCMD_UNITSTATE48>] = {SCMD_UNITSTATE48};
    SCmdPutByte(bPacket, 1, static_cast<uint32_t>(eType));
    SCmdPutByte(bPacket, 2, bValue);
    SCmdPutDword(bPacket, 3, dwUnitId);
    SCmdQueueFixed(ptClient, bPacket);
}

// The type is not a parameter, since the reference is fixed to UNIT_OBJECT; only the id varies.
void SCmdSendObjectAssign(SCLIENT* ptClient, uint32_t dwObjectId, uint16_t wClass, int32_t nX, int32_t nY,
                          uint8_t bMode, uint8_t bRowByte)
{
    uint8_t bPacket[SCMD_LENGTH<SCMD_OBJECTASSIGN>] = {SCMD_OBJECTASSIGN};
    SCmdPutUnitRef(bPacket, 1, UNIT_OBJECT, dwObjectId);
    SCmdPutWord(bPacket, 6, wClass);
    SCmdPutWord(bPacket, 8, static_cast<uint32_t>(nX));
    SCmdPutWord(bPacket, 10, static_cast<uint32_t>(nY));
    SCmdPutByte(bPacket, 12, bMode);
    SCmdPutByte(bPacket, 13, bRowByte);
    SCmdQueueFixed(ptClient, bPacket);
}

// Sends the object id without a type byte, so it starts at byte 3, right behind the two flag bytes
// set in the initialiser.
void SCmdSendObjectFlags(SCLIENT* ptClient, uint8_t bFlags, uint8_t bDataByte, uint32_t dwObjectId)
{
    uint8_t bPacket[SCMD_LENGTH<SCMD_OBJECTFLAGS>] = {SCMD_OBJECTFLAGS, bFlags, bDataByte};
    SCmdPutDword(bPacket, 3, dwObjectId);
    SCmdQueueFixed(ptClient, bPacket);
}

// The monster's id goes without a type, and the four words follow bByte at even offsets from 6 to
// 12.
void SCmdSendMonsterExtra(SCLIENT* ptClient, uint32_t dwUnitId, uint8_t bByte, uint16_t wWord1,
                          uint16_t wWord2, uint16_t wWord3, uint16_t wWord4)
{
    uint8_t bPacket[SCMD_LENGTH<SCMD_MONSTEREXTRA>] = {SCMD_MONSTEREXTRA};
    SCmdPutDword(bPacket, 1, dwUnitId);
    SCmdPutByte(bPacket, 5, bByte);
    SCmdPutWord(bPacket, 6, wWord1);
    SCmdPutWord(bPacket, 8, wWord2);
    SCmdPutWord(bPacket, 10, wWord3);
    SCmdPutWord(bPacket, 12, wWord4);
    SCmdQueueFixed(ptClient, bPacket);
}

// Both ids are bare dwords with no type beside them, so the receiver has to know the kinds of unit
// from the command and bByte.
void SCmdSendUnitOwner(SCLIENT* ptClient, uint8_t bByte, uint32_t dwUnitId, uint32_t dwOwnerId)
{
    uint8_t bPacket[SCMD_LENGTH<SCMD_UNITOWNER>] = {SCMD_UNITOWNER, bByte};
    SCmdPutDword(bPacket, 2, dwUnitId);
    SCmdPutDword(bPacket, 6, dwOwnerId);
    SCmdQueueFixed(ptClient, bPacket);
}

// Any nonzero bAdd becomes exactly 1. The owner's id comes before the pet's, and as both are
// uint32_t a swap would not be caught by the compiler.
void SCmdSendPetInfo(SCLIENT* ptClient, BOOL bAdd, uint8_t bKind, uint16_t wClass, uint32_t dwOwnerId,
                     uint32_t dwPetId)
{
    uint8_t bPacket[SCMD_LENGTH<SCMD_PETINFO>] = {SCMD_PETINFO, static_cast<uint8_t>(bAdd ? 1 : 0), bKind};
    SCmdPutWord(bPacket, 3, wClass);
    SCmdPutDword(bPacket, 5, dwOwnerId);
    SCmdPutDword(bPacket, 9, dwPetId);
    SCmdQueueFixed(ptClient, bPacket);
}

void SCmdSendMonsterValue98(SCLIENT* ptClient, uint32_t dwUnitId, uint16_t wValue)
{
    uint8_t bPacket[SCMD_LENGTH<SCMD_MONSTERVALUE98>] = {SCMD_MONSTERVALUE98};
    SCmdPutDword(bPacket, 1, dwUnitId);
    SCmdPutWord(bPacket, 5, wValue);
    SCmdQueueFixed(ptClient, bPacket);
}

void SCmdSendUnitWord(SCLIENT* ptClient, int32_t eType, uint32_t dwUnitId, uint16_t wValue)
{
    uint8_t bPacket[SCMD_LENGTH<SCMD_UNITWORD>] = {SCMD_UNITWORD};
    SCmdPutUnitRef(bPacket, 1, static_cast<uint32_t>(eType), dwUnitId);
    SCmdPutWord(bPacket, 6, wValue);
    SCmdQueueFixed(ptClient, bPacket);
}

namespace
{

// 0xA7, 0xA9 and 0xAB: a unit reference and one byte.
void sSendUnitByte(SCLIENT* ptClient, uint8_t bCommand, int32_t eType, uint32_t dwUnitId, uint8_t bValue)
{
    // One array size serves all three commands, so their table lengths must agree; SCmdQueueFixed
    // asserts if one of them changes.
    uint8_t bPacket[SCMD_LENGTH<SCMD_UNITSTATEADD>] = {bCommand};
    SCmdPutUnitRef(bPacket, 1, static_cast<uint32_t>(eType), dwUnitId);
    SCmdPutByte(bPacket, 6, bValue);
    SCmdQueueFixed(ptClient, bPacket);
}

} // namespace

// This and the two functions below differ in the command id alone; the layout belongs to
// sSendUnitByte.
void SCmdSendUnitStateAdd(SCLIENT* ptClient, int32_t eType, uint32_t dwUnitId, uint8_t bState)
{
    sSendUnitByte(ptClient, SCMD_UNITSTATEADD, eType, dwUnitId, bState);
}

void SCmdSendUnitStateRemove(SCLIENT* ptClient, int32_t eType, uint32_t dwUnitId, uint8_t bState)
{
    sSendUnitByte(ptClient, SCMD_UNITSTATEREMOVE, eType, dwUnitId, bState);
}

void SCmdSendUnitStateByte(SCLIENT* ptClient, int32_t eType, uint32_t dwUnitId, uint8_t bValue)
{
    sSendUnitByte(ptClient, SCMD_UNITSTATEBYTE, eType, dwUnitId, bValue);
}

// ---------------------------------------------------------------------------
// Skills
// ---------------------------------------------------------------------------

void SCmdSendUnitSkill(SCLIENT* ptClient, HUNIT hUnit, uint8_t bByte, int32_t nSkillId)
{
    if (hUnit == nullptr)
    {
        return;
    }
    // Called without a client, this falls back to the player who owns the monster. The owner flag,
    // the owner type and the unit type must all match, because the owner id is looked up as a
    // player's.
    if (ptClient == nullptr && UnitGetType(hUnit) == UNIT_MONSTER && hUnit->eOwnerType == UNIT_PLAYER &&
        (hUnit->dwFlags2 & UNITFLAG2_HASOWNER) != 0)
    {
        ptClient = SCmdFindPlayerClient(hUnit->ptGame, hUnit->dwOwnerId);
    }
    // Tested after the fallback, since the unit may have no player owner or the lookup may find no
    // client.
    if (ptClient == nullptr)
    {
        return;
    }
    HSKILL hSkill = SkillsGetSkillById(hUnit, nSkillId);
    uint8_t bPacket[SCMD_LENGTH<SCMD_UNITSKILL>] = {SCMD_UNITSKILL};
    SCmdPutByte(bPacket, 1, static_cast<uint32_t>(UnitGetType(hUnit)));
    SCmdPutByte(bPacket, 2, bByte);
    SCmdPutDword(bPacket, 3, UnitGetId(hUnit));
    SCmdPutWord(bPacket, 7, static_cast<uint32_t>(nSkillId));
    // When the unit lacks the skill the packet is still sent, with both level bytes left at zero.
    if (hSkill != nullptr)
    {
        SCmdPutByte(bPacket, 9, static_cast<uint32_t>(SkillsGetLevel(hUnit, hSkill, 0)));
        SCmdPutByte(bPacket, 10, static_cast<uint32_t>(SkillsGetBonusLevels(hUnit, hSkill)));
    }
    SCmdQueueFixed(ptClient, bPacket);
}

// Unlike SCmdSendUnitSkill, a null unit does not stop the packet: type and id take the none
// values. Bytes 2 and 10 are not written and stay zero.
void SCmdSendSkillQuantity(SCLIENT* ptClient, HUNIT hUnit, int32_t nSkillId, uint8_t bQuantity)
{
    uint8_t bPacket[SCMD_LENGTH<SCMD_SKILLQUANTITY>] = {SCMD_SKILLQUANTITY};
    SCmdPutByte(bPacket, 1, hUnit != nullptr ? static_cast<uint32_t>(UnitGetType(hUnit)) : SCMD_NO_UNIT_TYPE);
    SCmdPutDword(bPacket, 3, hUnit != nullptr ? UnitGetId(hUnit) : SCMD_NO_UNIT_ID);
    SCmdPutWord(bPacket, 7, static_cast<uint32_t>(nSkillId));
    SCmdPutByte(bPacket, 9, bQuantity);
    // The null test comes first, so the corpse state is read only from a real unit; without one
    // the byte is 0.
    SCmdPutByte(bPacket, 11, hUnit != nullptr && StatsGetState(hUnit, STATE_CORPSE) != 0 ? 1 : 0);
    SCmdQueueFixed(ptClient, bPacket);
}

// The skill is a word at 7 and the item id a full dword at 9, so none of the id's bits are lost.
void SCmdSendSelectSkill(SCLIENT* ptClient, int32_t eType, uint32_t dwUnitId, uint8_t bHand, uint16_t wSkill,
                         uint32_t dwOwnerItemId)
{
    uint8_t bPacket[SCMD_LENGTH<SCMD_SELECTSKILL>] = {SCMD_SELECTSKILL};
    SCmdPutUnitRef(bPacket, 1, static_cast<uint32_t>(eType), dwUnitId);
    SCmdPutByte(bPacket, 6, bHand);
    SCmdPutWord(bPacket, 7, wSkill);
    SCmdPutDword(bPacket, 9, dwOwnerItemId);
    SCmdQueueFixed(ptClient, bPacket);
}

namespace
{

// Whether the room is one of the near rooms of the receiver's player's room.
bool sIsNearReceiver(SCLIENT* ptClient, HROOM hRoom)
{
    // A receiver without a player, or a player or target without a room, counts as not near.
    // SCmdSendUnitSkillOnUnit then sends a spot instead of a unit reference.
    HUNIT hPlayer = ClientGetPlayerUnit(ptClient, 0);
    HROOM hPlayerRoom = hPlayer != nullptr ? UnitGetRoom(hPlayer) : nullptr;
    if (hRoom == nullptr || hPlayerRoom == nullptr)
    {
        return false;
    }
    HROOM* phRooms = nullptr;
    int32_t nRooms = 0;
    DungeonGetNearRooms(hPlayerRoom, &phRooms, &nRooms);
    for (int32_t i = 0; i < nRooms; ++i)
    {
        if (phRooms[i] == hRoom)
        {
            return true;
        }
    }
    return false;
}

} // namespace

// Names the target by unit when it is near the receiver, else by spot. A given hTarget wins over
// eTargetType and dwTargetId, which are used only when hTarget is null; in that case no distance
// check is made.
void SCmdSendUnitSkillOnUnit(SCLIENT* ptClient, uint8_t bCommand, int32_t eType, uint32_t dwUnitId,
                             uint16_t wSkill, uint8_t bByte, HUNIT hTarget, int32_t eTargetType,
                             uint32_t dwTargetId, uint16_t wWord)
{
    if (hTarget != nullptr && !sIsNearReceiver(ptClient, UnitGetRoom(hTarget)))
    {
        // A distant target goes out as a skill at its path's target spot.
        const uint8_t bAtXY = bCommand == SCMD_MSGSKILLONUNIT ? SCMD_MSGSKILLATXY : SCMD_SKILLATXY;
        // Depends on the unit's type and on having a path, not on actual motion. Static types and
        // units without a path give their own position instead.
        const bool bMoving = !UnitIsStaticType(UnitGetType(hTarget)) && hTarget->hPath != nullptr;
        const int32_t nX = bMoving ? PathGetTargetX(hTarget->hPath) : UnitGetPosX(hTarget);
        const int32_t nY = bMoving ? PathGetTargetY(hTarget->hPath) : UnitGetPosY(hTarget);
        // The matching spot command was chosen above, so a message-type skill stays one. The skill
        // id widens from a word to a dword in this form.
        SCmdSendUnitSkillAtXY(ptClient, bAtXY, eType, dwUnitId, wSkill, bByte, nX, nY, wWord);
        return;
    }
    // Sized for SCMD_SKILLONUNIT, so any other bCommand must have the same table length. The id
    // itself is filled in by sPutSkillHeader.
    uint8_t bPacket[SCMD_LENGTH<SCMD_SKILLONUNIT>] = {};
    sPutSkillHeader(bPacket, bCommand, eType, dwUnitId);
    SCmdPutWord(bPacket, 6, wSkill);
    SCmdPutByte(bPacket, 8, bByte);
    if (hTarget != nullptr)
    {
        sPutUnit(bPacket, 9, hTarget);
    }
    else
    {
        SCmdPutUnitRef(bPacket, 9, static_cast<uint32_t>(eTargetType), dwTargetId);
    }
    SCmdPutWord(bPacket, 14, wWord);
    SCmdQueueFixed(ptClient, bPacket);
}

// The skill takes four bytes here against two in the on-unit form, so bByte sits at 10 instead of
// 8 and the spot starts at 11.
void SCmdSendUnitSkillAtXY(SCLIENT* ptClient, uint8_t bCommand, int32_t eType, uint32_t dwUnitId,
                           uint32_t dwSkill, uint8_t bByte, int32_t nX, int32_t nY, uint16_t wWord)
{
    uint8_t bPacket[SCMD_LENGTH<SCMD_SKILLATXY>] = {};
    sPutSkillHeader(bPacket, bCommand, eType, dwUnitId);
    SCmdPutDword(bPacket, 6, dwSkill);
    SCmdPutByte(bPacket, 10, bByte);
    SCmdPutWord(bPacket, 11, static_cast<uint32_t>(nX));
    SCmdPutWord(bPacket, 13, static_cast<uint32_t>(nY));
    SCmdPutWord(bPacket, 15, wWord);
    SCmdQueueFixed(ptClient, bPacket);
}

void SCmdSendSkillList(SCLIENT* ptClient, HUNIT hUnit)
{
    // The unit and its skill list must exist, and both are checked before the first skill is
    // fetched. An existing but empty list is allowed.
    PALU_ASSERT_TEXT(hUnit != nullptr, "hUnit");
    PALU_ASSERT_TEXT(hUnit->ptSkillList != nullptr, "hSkillInfo");
    // Declared outside the loop because it carries the place in the list from one packet to the
    // next.
    HSKILL hSkill = UnitGetFirstSkill(hUnit);
    do
    {
        // One packet of at most SCMD_SKILLLIST_MAX_PER_PACKET entries; an
        // empty list still sends one packet with n = 0.
        uint8_t bPacket[PACKET_BUFFER_SIZE] = {SCMD_SKILLLIST};
        SCmdPutDword(bPacket, 2, UnitGetId(hUnit));
        int nSkills = 0;
        // Stops at the packet limit with hSkill on the first skill not yet sent. A list of exactly
        // the limit ends with hSkill null, so no empty second packet follows; one skill more gives
        // a second packet with a count of 1.
        for (; hSkill != nullptr && nSkills < SCMD_SKILLLIST_MAX_PER_PACKET;
             hSkill = hSkill->hNext, ++nSkills)
        {
            const int nOffset = SCMD_SKILLLIST_HEADER + SCMD_SKILLLIST_ENTRY * nSkills;
            SCmdPutWord(bPacket, nOffset, hSkill->ptSkillStats->wSkillId);
            // The level is asked for with 1 as the last argument, where SCmdSendUnitSkill passes
            // 0, so the two packets need not show the same level.
            SCmdPutByte(bPacket, nOffset + 2, static_cast<uint32_t>(SkillsGetLevel(hUnit, hSkill, 1)));
        }
        // The count precedes the entries in the packet but is known only after the loop, so it is
        // filled in last.
        SCmdPutByte(bPacket, 1, static_cast<uint32_t>(nSkills));
        // The length varies with the count, so this goes through SCmdQueuePacket, which does not
        // compare it with the table of fixed lengths. Only the bytes in use are queued, not the
        // whole array.
        SCmdQueuePacket(ptClient, bPacket, SCMD_SKILLLIST_HEADER + SCMD_SKILLLIST_ENTRY * nSkills);
    } while (hSkill != nullptr);
}

// ---------------------------------------------------------------------------
// Monster modes and moves
// ---------------------------------------------------------------------------

namespace
{

// The path kind byte of a monster move: path types 5 and 6 become the
// form's own code (1 at a spot, 2 at a unit), 8 becomes 11.
uint32_t sPathKind(int32_t nType, uint32_t dwFollowCode, BOOL bExtended)
{
    // Tested first, so type 8 becomes 11 in the extended form too.
    if (nType == 8)
    {
        return 11;
    }
    // With a follow code of 2, types 5 and 6 both go out as 2; in the extended form they keep
    // their own numbers. Other types pass through unchanged.
    if (!bExtended && (nType == 5 || nType == 6))
    {
        return dwFollowCode;
    }
    return static_cast<uint32_t>(nType);
}

} // namespace

// For path types 5 and 6 the caller's spot is only a fallback, used when the path has no steps;
// for other types it is sent as given.
void SCmdSendMonsterMoveToXY(SCLIENT* ptClient, HUNIT hMonster, uint8_t bMode, int32_t nX, int32_t nY,
                             uint8_t bByte, BOOL bExtended, uint8_t bByte2, uint8_t bMaxDistance)
{
    if (hMonster == nullptr)
    {
        return;
    }
    HPATH hPath = hMonster->hPath;
    // A monster without a path counts as type 0 with no steps, which leaves the caller's spot in
    // place.
    const int32_t nType = hPath != nullptr ? PathGetType(hPath) : 0;
    SPATHPOINT* ptSteps = nullptr;
    const int32_t nSteps = hPath != nullptr ? PathGetSteps(hPath, &ptSteps) : 0;
    // The step count must be above zero before the last index is formed: with three steps the spot
    // is taken from index 2.
    if ((nType == 5 || nType == 6) && nSteps > 0 && ptSteps != nullptr)
    {
        // The spot is the last step of the computed path.
        nX = ptSteps[nSteps - 1].wX;
        nY = ptSteps[nSteps - 1].wY;
    }
    uint8_t bPacket[SCMD_LENGTH<SCMD_MONSTERMOVETOXY>] = {SCMD_MONSTERMOVETOXY};
    SCmdPutDword(bPacket, 1, UnitGetId(hMonster));
    SCmdPutByte(bPacket, 5, bMode);
    SCmdPutWord(bPacket, 6, static_cast<uint32_t>(nX));
    SCmdPutWord(bPacket, 8, static_cast<uint32_t>(nY));
    SCmdPutByte(bPacket, 10, bByte);
    SCmdPutByte(bPacket, 11, bExtended ? bByte2 : 0);
    // Passes 0 for the extended flag, so types 5 and 6 become 1 here whatever bExtended says.
    SCmdPutByte(bPacket, 12, sPathKind(nType, 1, 0));
    SCmdPutWord(bPacket, 13, sMoveValue(hMonster));
    // An extended call brings its own distance limit. Otherwise the path's limit is sent, or 0
    // without a path.
    SCmdPutByte(bPacket, 15,
                bExtended ? bMaxDistance
                          : static_cast<uint32_t>(hPath != nullptr ? PathGetDistMax(hPath) : 0));
    SCmdQueueFixed(ptClient, bPacket);
}

// Tells the receiver to follow a unit, so the target goes as a reference and the path's steps are
// not consulted.
void SCmdSendMonsterMoveToUnit(SCLIENT* ptClient, HUNIT hMonster, uint8_t bMode, int32_t eTargetType,
                               uint32_t dwTargetId, uint8_t bByte, BOOL bExtended, uint8_t bByte2,
                               uint8_t bMaxDistance)
{
    if (hMonster == nullptr)
    {
        return;
    }
    HPATH hPath = hMonster->hPath;
    const int32_t nType = hPath != nullptr ? PathGetType(hPath) : 0;
    uint8_t bPacket[SCMD_LENGTH<SCMD_MONSTERMOVETOUNIT>] = {SCMD_MONSTERMOVETOUNIT};
    SCmdPutDword(bPacket, 1, UnitGetId(hMonster));
    SCmdPutByte(bPacket, 5, bMode);
    // This is where the monster's own path stands, not where it is going; without a path both
    // words are 0.
    SCmdPutWord(bPacket, 6, hPath != nullptr ? PathGetX(hPath) : 0);
    SCmdPutWord(bPacket, 8, hPath != nullptr ? PathGetY(hPath) : 0);
    SCmdPutUnitRef(bPacket, 10, static_cast<uint32_t>(eTargetType), dwTargetId);
    SCmdPutByte(bPacket, 15, bByte);
    SCmdPutByte(bPacket, 16, bExtended ? bByte2 : 0);
    // The follow code is 2 in this form, and bExtended is passed on, so an extended move keeps
    // types 5 and 6.
    SCmdPutByte(bPacket, 17, sPathKind(nType, 2, bExtended));
    SCmdPutWord(bPacket, 18, sMoveValue(hMonster));
    SCmdPutByte(bPacket, 20,
                bExtended ? bMaxDistance
                          : static_cast<uint32_t>(hPath != nullptr ? PathGetDistMax(hPath) : 0));
    SCmdQueueFixed(ptClient, bPacket);
}

// The command stands for a monster, so the id is a bare dword at 1 and the mode follows at 5.
void SCmdSendMonsterActAtXY(SCLIENT* ptClient, uint32_t dwUnitId, uint8_t bMode, int32_t nX, int32_t nY,
                            uint8_t bByte1, uint8_t bByte2)
{
    uint8_t bPacket[SCMD_LENGTH<SCMD_MONSTERACTATXY>] = {SCMD_MONSTERACTATXY};
    SCmdPutDword(bPacket, 1, dwUnitId);
    SCmdPutByte(bPacket, 5, bMode);
    SCmdPutWord(bPacket, 6, static_cast<uint32_t>(nX));
    SCmdPutWord(bPacket, 8, static_cast<uint32_t>(nY));
    SCmdPutByte(bPacket, 10, bByte1);
    SCmdPutByte(bPacket, 11, bByte2);
    SCmdQueueFixed(ptClient, bPacket);
}

// The 5-byte target reference replaces the spot and the first byte of the form above, which leaves
// bByte at 11.
void SCmdSendMonsterActOnUnit(SCLIENT* ptClient, uint32_t dwUnitId, uint8_t bMode, int32_t eTargetType,
                              uint32_t dwTargetId, uint8_t bByte)
{
    uint8_t bPacket[SCMD_LENGTH<SCMD_MONSTERACTONUNIT>] = {SCMD_MONSTERACTONUNIT};
    SCmdPutDword(bPacket, 1, dwUnitId);
    SCmdPutByte(bPacket, 5, bMode);
    SCmdPutUnitRef(bPacket, 6, static_cast<uint32_t>(eTargetType), dwTargetId);
    SCmdPutByte(bPacket, 11, bByte);
    SCmdQueueFixed(ptClient, bPacket);
}

// The first twelve bytes are laid out as in SCmdSendMonsterActAtXY; the two words are appended at
// 12 and 14.
void SCmdSendMonsterSkillAtXY(SCLIENT* ptClient, uint32_t dwUnitId, uint8_t bMode, int32_t nX, int32_t nY,
                              uint8_t bByte1, uint8_t bByte2, uint16_t wWord1, uint16_t wWord2)
{
    uint8_t bPacket[SCMD_LENGTH<SCMD_MONSTERSKILLATXY>] = {SCMD_MONSTERSKILLATXY};
    SCmdPutDword(bPacket, 1, dwUnitId);
    SCmdPutByte(bPacket, 5, bMode);
    SCmdPutWord(bPacket, 6, static_cast<uint32_t>(nX));
    SCmdPutWord(bPacket, 8, static_cast<uint32_t>(nY));
    SCmdPutByte(bPacket, 10, bByte1);
    SCmdPutByte(bPacket, 11, bByte2);
    SCmdPutWord(bPacket, 12, wWord1);
    SCmdPutWord(bPacket, 14, wWord2);
    SCmdQueueFixed(ptClient, bPacket);
}

// Extends the layout of SCmdSendMonsterActOnUnit by the same two words at 12 and 14. A change to
// the shared part has to be made in both builders.
void SCmdSendMonsterSkillOnUnit(SCLIENT* ptClient, uint32_t dwUnitId, uint8_t bMode, int32_t eTargetType,
                                uint32_t dwTargetId, uint8_t bByte, uint16_t wWord1, uint16_t wWord2)
{
    uint8_t bPacket[SCMD_LENGTH<SCMD_MONSTERSKILLONUNIT>] = {SCMD_MONSTERSKILLONUNIT};
    SCmdPutDword(bPacket, 1, dwUnitId);
    SCmdPutByte(bPacket, 5, bMode);
    SCmdPutUnitRef(bPacket, 6, static_cast<uint32_t>(eTargetType), dwTargetId);
    SCmdPutByte(bPacket, 11, bByte);
    SCmdPutWord(bPacket, 12, wWord1);
    SCmdPutWord(bPacket, 14, wWord2);
    SCmdQueueFixed(ptClient, bPacket);
}

// There is no mode byte, so the spot starts at 5, one byte earlier than in the act packets.
void SCmdSendMonsterStopAt(SCLIENT* ptClient, uint32_t dwUnitId, int32_t nX, int32_t nY, uint8_t bByte)
{
    uint8_t bPacket[SCMD_LENGTH<SCMD_MONSTERSTOPAT>] = {SCMD_MONSTERSTOPAT};
    SCmdPutDword(bPacket, 1, dwUnitId);
    SCmdPutWord(bPacket, 5, static_cast<uint32_t>(nX));
    SCmdPutWord(bPacket, 7, static_cast<uint32_t>(nY));
    SCmdPutByte(bPacket, 9, bByte);
    SCmdQueueFixed(ptClient, bPacket);
}

// ---------------------------------------------------------------------------
// Monster description
// ---------------------------------------------------------------------------

int32_t SCmdGetMonsterLifeScale(HUNIT hMonster)
{
    // SCmdSendMonsterAssign stores this in a single byte, so the scale has to fit in 0 to 255.
    return MonsterGetLifeScale(hMonster);
}

namespace
{

// Step 2: the component bytes, each in the width its count needs.
void sWriteComponents(SBITBUFFER* ptBits, HUNIT hMonster, const SMONSTERDATA* ptData)
{
    // When every component is zero, a single 0 bit replaces the whole list.
    bool bAny = false;
    for (const uint8_t bComponent : ptData->abComponents)
    {
        bAny = bAny || bComponent != 0;
    }
    PaluWriteBits(ptBits, bAny ? 1 : 0, 1);
    if (!bAny)
    {
        return;
    }
    // The reader needs the same row to know the widths, since they are not sent. A class without a
    // row gives one bit to each component.
    const SMONSTERSTATS2* ptRow = DataTablesGetMonStats2ByClass(UnitGetClass(hMonster));
    for (int i = 0; i < NUM_COMPONENTS; ++i)
    {
        const int nCount = ptRow != nullptr ? ptRow->nVariantCount[i] : 0;
        // The highest index is one below the count: five variants need index 4, which takes 3
        // bits. Counts of 0 to 2 still take one bit, so each component has a place in the stream.
        const int nBits = nCount <= 2 ? 1 : sBitLength(static_cast<uint32_t>(nCount - 1));
        PaluWriteBits(ptBits, ptData->abComponents[i], nBits);
    }
}

// Step 3: the special block of bosses and flagged monsters.
void sWriteSpecial(SBITBUFFER* ptBits, HUNIT hMonster, const SMONSTERDATA* ptData, BOOL bHirelingOwner)
{
    // The modifier list ends at its first zero, so a zero in slot 0 means it is empty. With the
    // flag clear as well, one 0 bit is all that is sent.
    if (ptData->abModifierIds[0] == 0 && (hMonster->dwFlags & UNITFLAG_SPECIALMONSTER) == 0)
    {
        PaluWriteBits(ptBits, 0, 1);
        return;
    }
    PaluWriteBits(ptBits, 1, 1);
    // The order of these bits is part of the format and is not numeric. The third one, for 0x2,
    // also tells the reader that a 16-bit id follows the five bits.
    for (const uint32_t dwFlag : {0x4u, 0x8u, 0x2u, 0x10u, 0x40u})
    {
        PaluWriteBits(ptBits, (ptData->wFlags & dwFlag) != 0 ? 1 : 0, 1);
    }
    if ((ptData->wFlags & 0x2u) != 0)
    {
        PaluWriteBits(ptBits, ptData->wSuperUniqueId, 16);
    }
    // The bound covers an array filled to its last slot, where no zero ends the list.
    for (int i = 0; i < NUM_MONSTER_MODIFIERS && ptData->abModifierIds[i] != 0; ++i)
    {
        PaluWriteBits(ptBits, ptData->abModifierIds[i], 8);
    }
    // Ends the modifier list for the reader. It is needed with no modifiers too, or the name seed
    // would be read as one.
    PaluWriteBits(ptBits, 0, 8);
    PaluWriteBits(ptBits, ptData->wNameSeed, 16);
    // The owner is added only when the caller asks for it and a player owns the monster. The bit
    // is written either way, because the reader expects it.
    const bool bOwned = bHirelingOwner && hMonster->eOwnerType == UNIT_PLAYER;
    PaluWriteBits(ptBits, bOwned ? 1 : 0, 1);
    if (bOwned)
    {
        PaluWriteBits(ptBits, hMonster->dwOwnerId, 32);
    }
}

// Step 5: the sendable stats of the unit's state list, or two 0 bits.
void sWriteStateStats(SBITBUFFER* ptBits, HUNIT hMonster)
{
    SSTATENTRY tEntries[MAX_MONSTER_STATE_STATS];
    // A monster without such a list ends up with no entries and takes the two-bit branch at the
    // end.
    SSTATLIST* ptList = StatsGetListByFlags(hMonster, STATSLIST_SENDSTATES);
    const int32_t nEntries =
        ptList != nullptr ? StatsCopyListStats(ptList, tEntries, MAX_MONSTER_STATE_STATS) : 0;
    bool bWritten = false;
    for (int32_t i = 0; i < nEntries; ++i)
    {
        const int nStat = StatsKeyGetStat(tEntries[i].nKey);
        const SSTATSDESC* ptDesc = DataTablesGetStatsDesc(nStat);
        // Skips stats that have no description, are not marked for sending to others, or have no
        // width to be written in.
        if (ptDesc == nullptr || (ptDesc->dwFlags & STATSDESCFLAG_SENDOTHER) == 0 || ptDesc->nSendBits == 0)
        {
            continue;
        }
        // The leading 1 waits for the first stat that passes the filter, because a list may hold
        // entries and still have none to send.
        if (!bWritten)
        {
            PaluWriteBits(ptBits, 1, 1);
            bWritten = true;
        }
        PaluWriteBits(ptBits, static_cast<uint32_t>(nStat), 9);
        // The parameter goes between id and value, and only for stats whose description gives it a
        // width. The reader must know that width from the same table.
        if (ptDesc->nSendParamBits != 0)
        {
            PaluWriteBits(ptBits, static_cast<uint32_t>(StatsKeyGetParam(tEntries[i].nKey)),
                          ptDesc->nSendParamBits);
        }
        PaluWriteBits(ptBits, static_cast<uint32_t>(tEntries[i].nValue), ptDesc->nSendBits);
    }
    if (bWritten)
    {
        PaluWriteBits(ptBits, STAT_END_MARK, 9);
    }
    else
    {
        PaluWriteBits(ptBits, 0, 2);
    }
}

} // namespace

// Builds a byte-aligned header, then a bit stream of mode, components, special block, owner and
// state stats. The stream has no field markers, so the order and width of each step must match the
// reader exactly. A null monster or one without monster data sends nothing.
void SCmdSendMonsterAssign(SCLIENT* ptClient, HUNIT hMonster, BOOL bHirelingOwner)
{
    if (hMonster == nullptr || hMonster->uTypeData.ptMonsterData == nullptr)
    {
        return;
    }
    const SMONSTERDATA* ptData = hMonster->uTypeData.ptMonsterData;
    // Holds the header and the largest allowed bit stream. The bit buffer writes directly into it
    // behind the header, so nothing is copied afterwards.
    uint8_t bPacket[SCMD_MONSTER_HEADER + SCMD_MONSTER_BITS_MAX] = {SCMD_MONSTERASSIGN};
    SCmdPutDword(bPacket, 1, UnitGetId(hMonster));
    SCmdPutWord(bPacket, 5, static_cast<uint32_t>(UnitGetClass(hMonster)));
    SCmdPutWord(bPacket, 7, static_cast<uint32_t>(UnitGetPosX(hMonster)));
    SCmdPutWord(bPacket, 9, static_cast<uint32_t>(UnitGetPosY(hMonster)));
    SCmdPutByte(bPacket, 11, static_cast<uint32_t>(SCmdGetMonsterLifeScale(hMonster)));

    SBITBUFFER tBits;
    PaluInitBitBuffer(&tBits, bPacket + SCMD_MONSTER_HEADER, SCMD_MONSTER_BITS_MAX);
    const int32_t nMode = UnitGetMode(hMonster);
    // Only death, dead and the two skill modes are sent as they are; a monster in any other mode,
    // such as one that is walking, is described as neutral.
    const bool bKeptMode =
        nMode == MONMODE_DEATH || nMode == MONMODE_SKILL1 || nMode == MONMODE_SKILL2 || nMode == MONMODE_DEAD;
    PaluWriteBits(&tBits, static_cast<uint32_t>(bKeptMode ? nMode : MONMODE_NEUTRAL), 4);
    sWriteComponents(&tBits, hMonster, ptData);
    sWriteSpecial(&tBits, hMonster, ptData, bHirelingOwner);
    // Separate from the owner in the special block: this one needs the owner flag in dwFlags2 and
    // does not depend on bHirelingOwner.
    const bool bPlayerOwner =
        (hMonster->dwFlags2 & UNITFLAG2_HASOWNER) != 0 && hMonster->eOwnerType == UNIT_PLAYER;
    PaluWriteBits(&tBits, bPlayerOwner ? 1 : 0, 1);
    if (bPlayerOwner)
    {
        PaluWriteBits(&tBits, hMonster->dwOwnerId & MONSTER_OWNER_MASK, 31);
    }
    sWriteStateStats(&tBits, hMonster);

    // The size is known only once the last bit is written, so the length byte at 12 is filled in
    // afterwards. It is one byte, so header and stream together must stay within 255.
    const int nLen = SCMD_MONSTER_HEADER + static_cast<int>(PaluGetBitBufferSize(&tBits));
    SCmdPutByte(bPacket, 12, static_cast<uint32_t>(nLen));
    // The length differs from monster to monster, so the packet bypasses the table check of
    // SCmdQueueFixed.
    SCmdQueuePacket(ptClient, bPacket, nLen);
}
