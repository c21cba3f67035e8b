// Writing a character save: the header, the quest, waypoint, NPC intro,
// stats and skills sections, the item lists of the player, its corpses and
// its hireling, and the golem item.
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/Hirelings.h"
#include "KaCommon/DATATBLS/ItemStatCost.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/COMPOSIT/Appearance.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/ItemsStream.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/SKILLS/SkillsUse.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SrvHost.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/PLAYER/PlrSaveInternal.h"
#include "KaGame/PLAYER/PlrTradeInternal.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaHell/SRC/CRC/CRC.h"
#include "Platform/Palu/Palu.h"

namespace
{

// Packs a player unit into one contiguous byte buffer, section by section, through a cursor that
// each section writer advances. PLAYERSAVEWriteSave drives the sections in their fixed order and
// then patches the length and checksum into the header, since both depend on the finished save.
// Section writers answer 0 or one of the error codes below, and they test the room left before
// writing because the cursor itself checks nothing. Player, corpse and hireling items share one
// list writer. PlrSaveChecksum and PlrSaveEqualIgnoringVolatile serve a different need: telling
// whether two saves differ in anything beyond the fields that change from one save to the next.
constexpr int32_t SAVE_ERROR_ROOM = 1;
constexpr int32_t SAVE_ERROR_PLAYER = 2;
constexpr int32_t SAVE_ERROR_ITEMS = 3;
constexpr int32_t SAVE_ERROR_CORPSE = 4;
constexpr int32_t SAVE_ERROR_MERC = 5;
// Sizes the stack array in sWriteStats and is also the limit handed to StatsCopyListStats, so the
// two cannot drift apart.
constexpr int32_t SAVE_MAX_STATS = 512;
constexpr int32_t SAVE_BODY_LEFT_HAND = 4;
constexpr int32_t SAVE_BODY_RIGHT_HAND = 5;
constexpr uint32_t SAVE_RESERVED_VALUE = 0xFFFFFFFF;

// The cursor of a section writer: the save buffer, its end, the next byte.
struct SSAVEWRITER
{
    uint8_t* pStart;
    int32_t nEnd;
    int32_t nPos;

    // Bytes left before the end. Put does no bounds check, so a section has to compare this with
    // its needs before its first Put.
    int32_t Room() const { return nEnd - nPos; }
    uint8_t* Here() const { return pStart + nPos; }
    void Put(int32_t nWidth, uint32_t dwValue)
    {
        PlrSavePutAt(pStart, nPos, nWidth, dwValue);
        nPos += nWidth;
    }
};

BOOL sIsExpansion(SGAMEDATA* ptGame)
{
    return ptGame != nullptr && ptGame->dwExpansion != 0;
}

// The 1-based place of the item in the inventory's item list, 0 when it is
// not there (or the skill is the player's own).
uint16_t sItemPosition(SINVENTORY* ptInventory, uint32_t dwItemId)
{
    // Both values mean that no item grants the skill, so the list is not searched.
    if (dwItemId == 0 || dwItemId == PLAYER_OWN_SKILL)
    {
        return 0;
    }
    int32_t nPosition = 1;
    // The limit is exclusive: an item standing at or beyond SAVE_ITEM_POSITION_LIMIT gives 0, the
    // same answer as an item that is not found. The third item in the list gives 3.
    for (HUNIT hItem = INVENTORYGetFirstItem(ptInventory);
         hItem != nullptr && nPosition < SAVE_ITEM_POSITION_LIMIT;
         hItem = INVENTORYGetNextItem(hItem), ++nPosition)
    {
        if (UnitGetId(hItem) == dwItemId)
        {
            return static_cast<uint16_t>(nPosition);
        }
    }
    return 0;
}

// Fills a four-byte slot: the low 16 bits of the skill id, then the list position of the item that
// grants it. Position 0 stands for a skill with no such item.
void sPutSkill(uint8_t* pHeader, SSAVEFIELD tField, SINVENTORY* ptInventory, int32_t nSkill,
               uint32_t dwOwnerId)
{
    PlrSavePutAt(pHeader, tField.nOffset, 2, static_cast<uint16_t>(nSkill));
    PlrSavePutAt(pHeader, tField.nOffset + 2, 2, sItemPosition(ptInventory, dwOwnerId));
}

HUNIT sGetHireling(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    return PlayerPetGetFirstOfType(ptGame, hPlayer, PLAYER_PET_HIRELING, 1);
}

// Header bytes 175..190 from the player's hireling; left 0 without one or
// without its hireling row.
void sWriteMercHeader(SGAMEDATA* ptGame, HUNIT hPlayer, uint8_t* pHeader)
{
    HUNIT hMerc = sGetHireling(ptGame, hPlayer);
    const SPETRECORD* ptRecord =
        hMerc != nullptr ? PlayerPetsGetPetRecord(ptGame, hPlayer, UnitGetId(hMerc)) : nullptr;
    if (ptRecord == nullptr)
    {
        return;
    }
    // The level is raised to at least 1 before the row lookup, so a hireling whose level stat
    // reads 0 is looked up as level 1.
    const SHIRELINGSTATS* ptRow = DataTablesGetHirelingStats(
        sIsExpansion(ptGame), ptRecord->nHirelingId, std::max(StatsGetUnitStat(hMerc, STAT_LEVEL, 0), 1));
    if (ptRow == nullptr)
    {
        return;
    }
    const BOOL bDead = UnitGetMode(hMerc) == MONMODE_DEAD;
    PlrSavePut(pHeader, SAVE_MERCFLAGS_FIELD, bDead ? SAVE_MERC_DEAD : 0);
    PlrSavePut(pHeader, SAVE_MERCSEED_FIELD, ptRecord->dwSeed);
    // The name is stored relative to the row's first name: id 110 with a first name of 100 gives
    // 10. An id below the first gives 0, because the unsigned subtraction would otherwise wrap to
    // a huge index.
    const uint32_t dwNameIndex =
        ptRecord->dwNameId >= ptRow->wNameFirst ? ptRecord->dwNameId - ptRow->wNameFirst : 0;
    PlrSavePut(pHeader, SAVE_MERCNAME_FIELD, dwNameIndex);
    PlrSavePut(pHeader, SAVE_MERCID_FIELD, static_cast<uint32_t>(ptRecord->nHirelingId));
    PlrSavePut(pHeader, SAVE_MERCEXP_FIELD,
               static_cast<uint32_t>(StatsGetUnitStat(hMerc, STAT_EXPERIENCE, 0)));
}

// Builds the header in a zeroed local array and copies it out only at the end, so an error on the
// way leaves both the buffer and the cursor untouched. The length and checksum fields are not set
// here; PLAYERSAVEWriteSave fills them when the whole save is laid down.
int32_t sWriteHeader(SGAMEDATA* ptGame, HUNIT hPlayer, SSAVEWRITER* ptWriter)
{
    SCLIENT* ptClient = UnitGetClient(hPlayer, __FILE__, __LINE__);
    if (ptClient == nullptr)
    {
        return SAVE_ERROR_PLAYER;
    }
    const char* szName = ClientGetName(ptClient);
    const size_t nNameLength = szName != nullptr ? strnlen(szName, SAVE_NAME_FIELD.nWidth) : 0;
    // strnlen stops at the field width, so a result equal to the width means the name has no room
    // for a terminator. Such a name is refused, as is an empty or null one; every accepted name
    // leaves at least one zero byte in its field.
    if (nNameLength == 0 || nNameLength >= static_cast<size_t>(SAVE_NAME_FIELD.nWidth))
    {
        return SAVE_ERROR_PLAYER;
    }
    if (ptWriter->Room() < SAVE_HEADER_SIZE)
    {
        return SAVE_ERROR_ROOM;
    }
    std::array<uint8_t, SAVE_HEADER_SIZE> bHeader{};
    uint8_t* pHeader = bHeader.data();
    SINVENTORY* ptInventory = hPlayer->ptInventory;
    PlrSavePut(pHeader, SAVE_MAGIC_FIELD, SAVE_MAGIC);
    PlrSavePut(pHeader, SAVE_VERSION_FIELD, SAVE_VERSION);
    PlrSavePut(pHeader, SAVE_OPTIONS_FIELD, ClientGetWeaponSwitch(ptClient) != 0 ? 1 : 0);
    memcpy(pHeader + SAVE_NAME_FIELD.nOffset, szName, nNameLength);
    uint32_t dwStatus = ClientGetFlags(ptClient);
    // The expansion and ladder bits are taken from the game rather than from the client's flags,
    // so the old ones are cleared first. The new-character bit is cleared and not set again.
    dwStatus &= ~(SAVESTATUS_NEW | SAVESTATUS_EXPANSION | SAVESTATUS_LADDER);
    if (sIsExpansion(ptGame))
    {
        dwStatus |= SAVESTATUS_EXPANSION;
    }
    if (ptGame->dwLadder != 0)
    {
        dwStatus |= SAVESTATUS_LADDER;
    }
    PlrSavePut(pHeader, SAVE_STATUS_FIELD, dwStatus);
    PlrSavePut(pHeader, SAVE_CLASS_FIELD, static_cast<uint32_t>(UnitGetClass(hPlayer)));
    PlrSavePut(pHeader, SAVE_STATCOUNT_FIELD, 16);
    PlrSavePut(pHeader, SAVE_SKILLCOUNT_FIELD, static_cast<uint32_t>(PlrSaveSkillColumns()));
    PlrSavePut(pHeader, SAVE_LEVEL_FIELD,
               static_cast<uint32_t>(StatsGetUnitBaseStat(hPlayer, STAT_LEVEL, 0)));
    PlrSavePut(pHeader, SAVE_CARRIED_FIELD, ClientGetHeaderValue(ptClient));
    PlrSavePut(pHeader, SAVE_TIME_FIELD, PaluGetTime());
    PlrSavePut(pHeader, SAVE_RESERVED_FIELD, SAVE_RESERVED_VALUE);
    // Each hotkey takes four bytes, skill word then item position, so hotkey 3 starts 12 bytes
    // into the field. An unassigned one (negative skill) still takes its slot, with
    // SAVE_HOTKEY_NONE and position 0.
    for (int i = 0; i < CLIENT_HOTKEYS; ++i)
    {
        const SCLIENTHOTKEY* ptHotkey = ClientGetHotkey(ptClient, i);
        const int32_t nOffset = SAVE_HOTKEYS_FIELD.nOffset + 4 * i;
        uint16_t wSkill = SAVE_HOTKEY_NONE;
        uint16_t wPosition = 0;
        if (ptHotkey->nSkill >= 0)
        {
            // The id is masked before the left flag is added because both share one 16-bit word.
            wSkill = static_cast<uint16_t>(ptHotkey->nSkill & SAVE_SKILL_MASK);
            if (ptHotkey->bFlag != 0)
            {
                wSkill |= HOTKEY_LEFT_FLAG;
            }
            wPosition = sItemPosition(ptInventory, ptHotkey->dwValue);
        }
        PlrSavePutAt(pHeader, nOffset, 2, wSkill);
        PlrSavePutAt(pHeader, nOffset + 2, 2, wPosition);
    }
    SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
    if (ptInfo == nullptr)
    {
        return SAVE_ERROR_PLAYER;
    }
    // A hand with no skill is written as skill 0 with owner 0, which sItemPosition turns into
    // position 0.
    for (const auto& [tField, hSkill] :
         {std::pair{SAVE_LEFTSKILL_FIELD, SkillsGetLeftSkill(hPlayer->ptSkillList)},
          std::pair{SAVE_RIGHTSKILL_FIELD, SkillsGetRightSkill(hPlayer->ptSkillList)}})
    {
        sPutSkill(pHeader, tField, ptInventory,
                  hSkill != nullptr ? SkillsGetType(hSkill, __FILE__, __LINE__) : 0,
                  hSkill != nullptr ? SkillsGetOwnerItemId(hSkill) : 0);
    }
    sPutSkill(pHeader, SAVE_SWITCHLEFT_FIELD, ptInventory, ptInfo->tSwitchLeft.nSkillId,
              ptInfo->tSwitchLeft.dwOwnerId);
    sPutSkill(pHeader, SAVE_SWITCHRIGHT_FIELD, ptInventory, ptInfo->tSwitchRight.nSkillId,
              ptInfo->tSwitchRight.dwOwnerId);
    // One fill covers both look fields, which works only while SAVE_LOOKB_FIELD starts right where
    // SAVE_LOOKA_FIELD ends. Component bytes that the next call does not set stay 0xFF instead of
    // the header's 0.
    memset(pHeader + SAVE_LOOKA_FIELD.nOffset, 0xFF, SAVE_LOOKA_FIELD.nWidth + SAVE_LOOKB_FIELD.nWidth);
    INVENTORYGetEquipmentComponents(hPlayer, pHeader + SAVE_LOOKA_FIELD.nOffset,
                                    pHeader + SAVE_LOOKB_FIELD.nOffset);
    // The difficulty picks a byte inside the field, so it is clamped to keep the write from
    // landing in a neighbouring field.
    const int32_t nDifficulty = std::clamp<int32_t>(ptGame->bDifficulty, 0, NUM_PLAYER_DIFFICULTIES - 1);
    // Only the current difficulty's byte is marked: the high bit is set and the low three bits
    // hold the act, so act value 2 gives 0x82. The bytes of the other difficulties stay 0.
    pHeader[SAVE_DIFFICULTY_FIELD.nOffset + nDifficulty] =
        static_cast<uint8_t>(0x80 | (ClientGetAct(ptClient) & 0x7));
    PlrSavePut(pHeader, SAVE_SEED_FIELD, ptGame->dwInitSeed);
    sWriteMercHeader(ptGame, hPlayer, pHeader);
    // The call fills three values, but only the first goes into the header.
    uint8_t bSummary[3] = {};
    ClientGetDifficultyProgress(ptClient, &bSummary[0], &bSummary[1], &bSummary[2]);
    PlrSavePut(pHeader, SAVE_SUMMARY_FIELD, bSummary[0]);
    memcpy(ptWriter->Here(), pHeader, SAVE_HEADER_SIZE);
    ptWriter->nPos += SAVE_HEADER_SIZE;
    return 0;
}

// A single room check covers the whole section, so the loop does not test again. Adding records
// means raising SAVE_QUEST_SIZE as well, since that constant is both the room asked for and the
// size written into the section.
int32_t sWriteQuests(HUNIT hPlayer, SSAVEWRITER* ptWriter)
{
    if (ptWriter->Room() < SAVE_QUEST_SIZE)
    {
        return SAVE_ERROR_ROOM;
    }
    SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
    if (ptInfo == nullptr)
    {
        return SAVE_ERROR_PLAYER;
    }
    ptWriter->Put(4, SAVE_QUEST_MARKER);
    ptWriter->Put(4, SAVE_QUEST_VALUE);
    ptWriter->Put(2, SAVE_QUEST_SIZE);
    for (SQUESTRECORD* ptRecord : ptInfo->ptQuestRecord)
    {
        // The slot is cleared first because the caller's buffer may hold old bytes, and
        // QuestRecordSave need not fill all of it.
        memset(ptWriter->Here(), 0, SAVE_QUEST_RECORD_SIZE);
        QuestRecordSave(ptRecord, ptWriter->Here(), SAVE_QUEST_RECORD_SIZE, 0);
        // The cursor moves by the full record size whatever was written, which keeps each record
        // at a fixed offset.
        ptWriter->nPos += SAVE_QUEST_RECORD_SIZE;
    }
    return 0;
}

int32_t sWriteWaypoints(HUNIT hPlayer, SSAVEWRITER* ptWriter)
{
    if (ptWriter->Room() < SAVE_WAYPOINT_SIZE)
    {
        return SAVE_ERROR_ROOM;
    }
    SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
    if (ptInfo == nullptr)
    {
        return SAVE_ERROR_PLAYER;
    }
    // Clears the section up front, so stride bytes that WaypointSave leaves alone are 0 and not
    // leftovers in the buffer.
    memset(ptWriter->Here(), 0, SAVE_WAYPOINT_SIZE);
    ptWriter->Put(2, SAVE_WAYPOINT_MARKER);
    ptWriter->Put(4, 1);
    ptWriter->Put(2, SAVE_WAYPOINT_SIZE);
    for (SWAYPOINTHISTORY* ptHistory : ptInfo->ptWaypointHistory)
    {
        WaypointSave(ptHistory, ptWriter->Here());
        ptWriter->nPos += SAVE_WAYPOINT_STRIDE;
    }
    return 0;
}

int32_t sWriteIntro(HUNIT hPlayer, SSAVEWRITER* ptWriter)
{
    if (ptWriter->Room() < SAVE_INTRO_SIZE)
    {
        return SAVE_ERROR_ROOM;
    }
    SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
    if (ptInfo == nullptr)
    {
        return SAVE_ERROR_PLAYER;
    }
    memset(ptWriter->Here(), 0, SAVE_INTRO_SIZE);
    ptWriter->Put(2, SAVE_INTRO_MARKER);
    ptWriter->Put(2, SAVE_INTRO_SIZE);
    // The section holds two runs: first the A bits of each entry, then the B bits of each entry in
    // the same order. A null entry still takes its PLAYER_INTRO_BYTES in both runs, left at 0 by
    // the memset, so later entries keep their places.
    for (const SPLAYERINTRO* ptIntro : ptInfo->ptIntro)
    {
        if (ptIntro != nullptr)
        {
            PlayerIntroGetBitsA(ptIntro, ptWriter->Here());
        }
        ptWriter->nPos += PLAYER_INTRO_BYTES;
    }
    for (const SPLAYERINTRO* ptIntro : ptInfo->ptIntro)
    {
        if (ptIntro != nullptr)
        {
            PlayerIntroGetBitsB(ptIntro, ptWriter->Here());
        }
        ptWriter->nPos += PLAYER_INTRO_BYTES;
    }
    return 0;
}

// The value a stat's save bits can hold; out-of-range values are logged.
uint32_t sClampStatValue(int32_t nStat, int32_t nValue, int32_t nBits, BOOL bSigned)
{
    // With 32 bits or more the value's whole pattern is kept, negative numbers included, and there
    // is nothing to clamp.
    if (nBits >= 32)
    {
        return static_cast<uint32_t>(nValue);
    }
    int64_t nLow = 0;
    // The range is worked out in 64 bits so that the shifts cannot overflow. For 8 bits it is 0 to
    // 255 unsigned, or -128 to 127 signed; an unsigned 300 is logged and saved as 255.
    int64_t nHigh = (int64_t{1} << nBits) - 1;
    if (bSigned)
    {
        nLow = -(int64_t{1} << (nBits - 1));
        nHigh = (int64_t{1} << (nBits - 1)) - 1;
    }
    const BOOL bFits = bSigned ? nValue > nLow && nValue <= nHigh : nValue >= nLow && nValue <= nHigh;
    if (!bFits)
    {
        PaluWriteLog("Save error: stat:%d  value:%d", nStat, nValue);
    }
    // A negative result is handed back as its two's complement pattern: -5 becomes 0xFFFFFFFB,
    // whose low 8 bits are 0xFB.
    return static_cast<uint32_t>(static_cast<int32_t>(std::clamp<int64_t>(nValue, nLow, nHigh)));
}

// Writes the player's stat list as a packed bit stream of id, optional parameter and value, closed
// by an end id. The stream carries no widths: they come from each stat's table row, so changing a
// row's bit counts shifts everything that follows that stat.
int32_t sWriteStats(HUNIT hPlayer, SSAVEWRITER* ptWriter)
{
    if (ptWriter->Room() < 2)
    {
        return SAVE_ERROR_ROOM;
    }
    if (UnitGetPlayerInfo(hPlayer) == nullptr)
    {
        return SAVE_ERROR_PLAYER;
    }
    ptWriter->Put(2, SAVE_STATS_MARKER);
    std::array<SSTATENTRY, SAVE_MAX_STATS> tEntries{};
    const int32_t nCount = StatsCopyListStats(hPlayer->ptStatList, tEntries.data(), SAVE_MAX_STATS);
    SBITBUFFER tBits;
    PaluInitBitBuffer(&tBits, ptWriter->Here(), static_cast<uint32_t>(ptWriter->Room()));
    for (int32_t i = 0; i < nCount; ++i)
    {
        // The key packs the stat id in its high 16 bits and the parameter in the low 16, so
        // 0x00070003 is stat 7 with parameter 3.
        const int32_t nStat = tEntries[i].nKey >> 16;
        const SSTATSDESC* ptDesc = DataTablesGetStatsDesc(nStat);
        // A stat with no save bits in its row is left out entirely, id included.
        if (nStat < 0 || ptDesc == nullptr || ptDesc->nCsvBits == 0)
        {
            continue;
        }
        const BOOL bSigned = (ptDesc->dwFlags & STATSDESCFLAG_CSVSIGNED) != 0;
        const uint32_t dwValue = sClampStatValue(nStat, tEntries[i].nValue, ptDesc->nCsvBits, bSigned);
        PaluWriteBits(&tBits, static_cast<uint32_t>(nStat), SAVE_STAT_ID_BITS);
        if (ptDesc->nCsvParam > 0)
        {
            const uint32_t dwParam = static_cast<uint16_t>(tEntries[i].nKey & 0xFFFF);
            // The width is tested before the shift because shifting a 32-bit one by 32 or more is
            // undefined. A 16-bit parameter fits such a width anyway.
            if (ptDesc->nCsvParam < 32 && dwParam >= (uint32_t{1} << ptDesc->nCsvParam))
            {
                PaluWriteLog("Save error: stat:%d  param:%d", nStat, static_cast<int32_t>(dwParam));
            }
            PaluWriteBits(&tBits, dwParam, std::min<int>(ptDesc->nCsvParam, 32));
        }
        PaluWriteBits(&tBits, dwValue, std::min<int>(ptDesc->nCsvBits, 32));
    }
    // The end mark has the width of a stat id and stands where the next id would, so the list
    // needs no count.
    PaluWriteBits(&tBits, SAVE_STATS_END, SAVE_STAT_ID_BITS);
    // Overflow is tested once, after all the writes, because the bit buffer remembers it. The save
    // cursor has not moved past the marker yet, so a cut stream is not counted as written.
    if (tBits.bOverflow != 0)
    {
        return SAVE_ERROR_ROOM;
    }
    // Bits are written in place; only the pad bits of the last byte are left to clear.
    if ((tBits.nBitPos & 7) != 0)
    {
        // At bit position 21 the last byte is byte 2 with 5 bits in use, so the mask is 0x1F.
        // Without this, old buffer bits would make equal stat lists produce different saves and
        // checksums.
        tBits.pData[tBits.nBitPos >> 3] &= static_cast<uint8_t>((1u << (tBits.nBitPos & 7)) - 1);
    }
    // The cursor counts whole bytes, so the skills section starts on a byte boundary even when the
    // last stat byte is only partly used.
    ptWriter->nPos += static_cast<int32_t>(PaluGetBitBufferSize(&tBits));
    return 0;
}

int32_t sWriteSkills(HUNIT hPlayer, SSAVEWRITER* ptWriter)
{
    const int32_t nColumns = PlrSaveSkillColumns();
    if (ptWriter->Room() < 2 + nColumns)
    {
        return SAVE_ERROR_ROOM;
    }
    const int32_t nClass = UnitGetClass(hPlayer);
    // Tested before the marker is written, because the class is used to look up its skills.
    if (nClass < 0 || nClass >= NUM_CLIENT_CLASSES)
    {
        return SAVE_ERROR_PLAYER;
    }
    ptWriter->Put(2, SAVE_SKILLS_MARKER);
    const int32_t nClassSkills = SkillsGetClassSkillCount(nClass);
    // One byte per column, with the same number of columns for every class. If the largest class
    // has 30 skills and this one 28, the last two bytes are 0.
    for (int32_t i = 0; i < nColumns; ++i)
    {
        int32_t nLevel = 0;
        if (i < nClassSkills)
        {
            HSKILL hSkill = SkillsGetSkillById(hPlayer, SkillsGetClassSkill(nClass, i));
            nLevel = hSkill != nullptr ? SkillsGetLevel(hPlayer, hSkill, 0) : 0;
        }
        // A level has one byte, so 300 is stored as 255; a skill the player does not have is
        // stored as 0.
        ptWriter->Put(1, static_cast<uint32_t>(std::clamp(nLevel, 0, 255)));
    }
    return 0;
}

// One item with its socketed items; FALSE when it does not fit.
BOOL sWriteOneItem(HUNIT hItem, SSAVEWRITER* ptWriter)
{
    // Must come before the cast below: a negative room would turn into a huge unsigned size.
    if (ptWriter->Room() <= 0)
    {
        return 0;
    }
    const uint32_t nUsed =
        ITEMSWriteToBitStream(hItem, ptWriter->Here(), static_cast<uint32_t>(ptWriter->Room()), 1, 1, 0);
    // Zero bytes used is the stream writer's sign of failure; the cursor then stays at the start
    // of the item.
    if (nUsed == 0)
    {
        return 0;
    }
    ptWriter->nPos += static_cast<int32_t>(nUsed);
    return 1;
}

// An item carrying UNITFLAG2_NOSAVE is neither written nor counted.
BOOL sItemIsSaved(HUNIT hItem)
{
    return hItem != nullptr && UnitGetType(hItem) == UNIT_ITEM && (hItem->dwFlags2 & UNITFLAG2_NOSAVE) == 0;
}

// The live items of the unit: the list without the two hands, the hands
// (the wielded weapon first), the cursor item.
int32_t sWriteInventory(HUNIT hUnit, SSAVEWRITER* ptWriter)
{
    // The caller must have made sure of at least four bytes of room, since the marker and count
    // are written unchecked. Returns 0 when the list is complete and -1 when an item does not fit.
    SINVENTORY* ptInventory = hUnit->ptInventory;
    // The number of items is known only after they are written, so the count's place is
    // remembered, filled with 0 for now and patched at the end.
    const int32_t nCountAt = ptWriter->nPos + 2;
    ptWriter->Put(2, SAVE_ITEMS_MARKER);
    ptWriter->Put(2, 0);
    // A unit without an inventory still gets a valid empty list of four bytes.
    if (ptInventory == nullptr)
    {
        return 0;
    }
    uint32_t dwCount = 0;
    // Answers 1 for an item that is skipped as well as for one that is written; 0 means only that
    // an item did not fit and the list has to be given up.
    auto fnWrite = [&](HUNIT hItem)
    {
        if (!sItemIsSaved(hItem))
        {
            return 1;
        }
        if (!sWriteOneItem(hItem, ptWriter))
        {
            return 0;
        }
        ++dwCount;
        return 1;
    };
    for (HUNIT hItem = INVENTORYGetFirstItem(ptInventory); hItem != nullptr;
         hItem = INVENTORYGetNextItem(hItem))
    {
        const SITEMDATA* ptData = ITEMSGetItemData(hItem);
        // The items in the two hands are passed over here because they are written after the loop
        // in an order of their own. Writing them here too would save them twice.
        if (INVENTORYGetItemNodeKind(hItem) == INVNODE_BODY && ptData != nullptr &&
            (ptData->nBodyLoc == SAVE_BODY_LEFT_HAND || ptData->nBodyLoc == SAVE_BODY_RIGHT_HAND))
        {
            continue;
        }
        if (!fnWrite(hItem))
        {
            return -1;
        }
    }
    HUNIT hFirst = INVENTORYGetBodyItemByLocation(ptInventory, SAVE_BODY_LEFT_HAND);
    HUNIT hSecond = INVENTORYGetBodyItemByLocation(ptInventory, SAVE_BODY_RIGHT_HAND);
    HUNIT hWielded = INVENTORYGetWieldedWeapon(ptInventory);
    // The left hand goes first unless the wielded weapon is something else. With the wielded
    // weapon in the right hand, the order becomes right, then left; with no wielded weapon it
    // stays left, then right.
    if (hWielded != nullptr && hWielded != hFirst)
    {
        std::swap(hFirst, hSecond);
    }
    if ((hFirst != nullptr && !fnWrite(hFirst)) || (hSecond != nullptr && !fnWrite(hSecond)))
    {
        return -1;
    }
    HUNIT hCursor = INVENTORYGetCursorItem(ptInventory);
    if (hCursor != nullptr && !fnWrite(hCursor))
    {
        return -1;
    }
    // Reached only when every item fitted. After a failure the count stays 0 and the callers
    // report an error.
    PlrSavePutAt(ptWriter->pStart, nCountAt, 2, dwCount);
    return 0;
}

// The corpse units of the player that hold items, in list order.
int32_t sCorpsesWithItems(SGAMEDATA* ptGame, HUNIT hPlayer, std::array<HUNIT, SAVE_MAX_CORPSES>* ptOut)
{
    // The cap also keeps the writes inside the output array. Corpses are looked up as player units
    // by id; one that finds no unit, or that holds no items, takes no slot.
    int32_t nCount = 0;
    for (SCORPSE* ptCorpse = INVENTORYGetFirstCorpse(hPlayer->ptInventory);
         ptCorpse != nullptr && nCount < SAVE_MAX_CORPSES; ptCorpse = INVENTORYGetNextNode(ptCorpse))
    {
        HUNIT hCorpse = SUnitFindUnit(ptGame, UNIT_PLAYER, INVENTORYGetCorpseUnitId(ptCorpse));
        if (hCorpse != nullptr && hCorpse->ptInventory != nullptr &&
            (INVENTORYGetFirstItem(hCorpse->ptInventory) != nullptr ||
             INVENTORYGetCursorItem(hCorpse->ptInventory) != nullptr))
        {
            (*ptOut)[nCount++] = hCorpse;
        }
    }
    return nCount;
}

int32_t sWriteCorpses(SGAMEDATA* ptGame, HUNIT hPlayer, SSAVEWRITER* ptWriter)
{
    if (hPlayer->ptInventory == nullptr)
    {
        return SAVE_ERROR_PLAYER;
    }
    if (ptWriter->Room() < 4)
    {
        return SAVE_ERROR_ROOM;
    }
    // The corpses are gathered first because their number is written ahead of their blocks and has
    // to match them exactly.
    std::array<HUNIT, SAVE_MAX_CORPSES> hCorpses{};
    const int32_t nCount = sCorpsesWithItems(ptGame, hPlayer, &hCorpses);
    ptWriter->Put(2, SAVE_ITEMS_MARKER);
    ptWriter->Put(2, static_cast<uint32_t>(nCount));
    for (int32_t i = 0; i < nCount; ++i)
    {
        // Has to cover the three four-byte words written below: a zero, then the X and Y position.
        if (ptWriter->Room() < SAVE_CORPSE_BYTES)
        {
            return SAVE_ERROR_ROOM;
        }
        ptWriter->Put(4, 0);
        ptWriter->Put(4, static_cast<uint32_t>(UnitGetPosX(hCorpses[i])));
        ptWriter->Put(4, static_cast<uint32_t>(UnitGetPosY(hCorpses[i])));
        // The four bytes are for the marker and count that sWriteInventory writes unchecked. Too
        // little room here and an item that does not fit both come back as the corpse error.
        if (ptWriter->Room() < 4 || sWriteInventory(hCorpses[i], ptWriter) != 0)
        {
            return SAVE_ERROR_CORPSE;
        }
    }
    return 0;
}

int32_t sWriteMercItems(SGAMEDATA* ptGame, HUNIT hPlayer, SSAVEWRITER* ptWriter)
{
    if (ptWriter->Room() < 2)
    {
        return SAVE_ERROR_ROOM;
    }
    ptWriter->Put(2, SAVE_MERCITEMS_MARKER);
    HUNIT hMerc = sGetHireling(ptGame, hPlayer);
    // Without a hireling the section is the two-byte marker alone. A hireling that carries nothing
    // adds a four-byte empty list, so the two cases differ in the save.
    if (hMerc == nullptr)
    {
        return 0;
    }
    if (ptWriter->Room() < 4 || sWriteInventory(hMerc, ptWriter) != 0)
    {
        return SAVE_ERROR_MERC;
    }
    return 0;
}

// The golem's item: the player has a golem of the item golem's class, has
// the skill that raises it, and the golem holds an item.
HUNIT sGolemItem(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    HUNIT hGolem = PlayerPetGetFirstOfType(ptGame, hPlayer, SAVE_GOLEM_PET, 0);
    if (hGolem == nullptr || UnitGetClass(hGolem) != MONSTER_FORGED_COLOSSUS ||
        SkillsGetSkillById(hPlayer, SKILL_ANVIL_HULK) == nullptr || hGolem->ptInventory == nullptr)
    {
        return nullptr;
    }
    return INVENTORYGetFirstItem(hGolem->ptInventory);
}

// The three bytes are the marker and a flag. Flag 0 ends the section; flag 1 is followed by one
// item. An item that does not fit is reported with the hireling's error code.
int32_t sWriteGolem(SGAMEDATA* ptGame, HUNIT hPlayer, SSAVEWRITER* ptWriter)
{
    if (ptWriter->Room() < 3)
    {
        return SAVE_ERROR_ROOM;
    }
    ptWriter->Put(2, SAVE_GOLEM_MARKER);
    HUNIT hItem = sGolemItem(ptGame, hPlayer);
    ptWriter->Put(1, hItem != nullptr ? 1 : 0);
    if (hItem != nullptr && !sWriteOneItem(hItem, ptWriter))
    {
        return SAVE_ERROR_MERC;
    }
    return 0;
}

// Fields 12, 48, 52 and 171, zeroed for the change check.
constexpr std::array<SSAVEFIELD, 4> sgcVolatileFields = {SAVE_CHECKSUM_FIELD, SAVE_TIME_FIELD,
                                                         SAVE_RESERVED_FIELD, SAVE_SEED_FIELD};

BOOL sHasVolatileFields(const uint8_t* pData, int32_t nSize)
{
    // The size is tested first so that the version is not read from data shorter than a header.
    // Data that is too short or too old is compared and summed as plain bytes.
    return nSize >= SAVE_HEADER_SIZE && PlrSaveGet(pData, SAVE_VERSION_FIELD) >= SAVE_OLDEST_VERSION;
}

} // namespace

// The widest class decides how many skill columns a save has. The header's skill count and the
// skills section both use this number, so they agree; the cap keeps it within one byte.
int32_t PlrSaveSkillColumns()
{
    int32_t nLargest = 0;
    for (int32_t nClass = 0; nClass < NUM_CLIENT_CLASSES; ++nClass)
    {
        nLargest = std::max(nLargest, SkillsGetClassSkillCount(nClass));
    }
    return std::min(nLargest, 255);
}

// Saves that differ only in the volatile fields give the same value, so a later clock time alone
// does not look like a change. This is separate from the checksum stored in the header, which
// PaluComputeChecksum works out over the real bytes.
uint32_t PlrSaveChecksum(const uint8_t* pData, int32_t nSize)
{
    if (!sHasVolatileFields(pData, nSize))
    {
        return CrcCompute(pData, static_cast<uint32_t>(nSize));
    }
    // The checksum runs over a copy, so a save shared with other readers is
    // never written to.
    std::array<uint8_t, SAVE_BUFFER_SIZE> bCopy{};
    const int32_t nCopy = std::min(nSize, SAVE_BUFFER_SIZE);
    memcpy(bCopy.data(), pData, static_cast<size_t>(nCopy));
    for (const SSAVEFIELD& tField : sgcVolatileFields)
    {
        PlrSavePut(bCopy.data(), tField, 0);
    }
    uint32_t dwCrc = CrcCompute(bCopy.data(), static_cast<uint32_t>(nCopy));
    // Data longer than the copy is summed in two parts joined by XOR, so bytes past
    // SAVE_BUFFER_SIZE still affect the result.
    if (nSize > nCopy)
    {
        // Larger buffers are not saves of this writer; the tail counts as it is.
        dwCrc ^= CrcCompute(pData + nCopy, static_cast<uint32_t>(nSize - nCopy));
    }
    return dwCrc;
}

BOOL PlrSaveEqualIgnoringVolatile(const uint8_t* pA, const uint8_t* pB, int32_t nSize)
{
    if (!sHasVolatileFields(pA, nSize) || !sHasVolatileFields(pB, nSize))
    {
        return memcmp(pA, pB, static_cast<size_t>(nSize)) == 0;
    }
    int32_t nFrom = 0;
    // Compares the stretches between the fields, so the fields must be listed by rising offset;
    // out of order, the length would go negative and become a huge size. With the checksum at 12,
    // the first pass covers bytes 0 to 11. The list has to name the same fields as
    // sgcVolatileFields, or saves with equal checksums could be found different here.
    for (const SSAVEFIELD& tField :
         {SAVE_CHECKSUM_FIELD, SAVE_TIME_FIELD, SAVE_RESERVED_FIELD, SAVE_SEED_FIELD})
    {
        if (memcmp(pA + nFrom, pB + nFrom, static_cast<size_t>(tField.nOffset - nFrom)) != 0)
        {
            return 0;
        }
        nFrom = tField.nOffset + tField.nWidth;
    }
    // The last stretch runs from the end of the seed field to the end of the save.
    return memcmp(pA + nFrom, pB + nFrom, static_cast<size_t>(nSize - nFrom)) == 0;
}

uint32_t PLAYERSAVEChecksum(const void* pData, int32_t nSize)
{
    // Missing or empty data gives 0, and a negative size never reaches the unsigned casts.
    if (pData == nullptr || nSize <= 0)
    {
        return 0;
    }
    return PlrSaveChecksum(static_cast<const uint8_t*>(pData), nSize);
}

// Returns the number of bytes written, or -1 on failure. With a trade open, a player's stored list
// is copied whole if it is there and fits; otherwise the live items are written.
int32_t PLAYERSAVEWriteItemList(SGAMEDATA*, HUNIT hUnit, uint8_t* pBuffer, int32_t nRoom, BOOL bTrading, BOOL)
{
    // While a trade is open the items stand as the trade found them.
    const STRADERECORD* ptTrade =
        bTrading && UnitGetType(hUnit) == UNIT_PLAYER ? PlrTradeGetRecord(hUnit) : nullptr;
    if (ptTrade != nullptr && ptTrade->nSaveLen > 0 && ptTrade->nSaveLen <= nRoom)
    {
        std::memcpy(pBuffer, ptTrade->pbItemList, static_cast<size_t>(ptTrade->nSaveLen));
        return ptTrade->nSaveLen;
    }
    if (nRoom < 2)
    {
        return -1;
    }
    // With two or three bytes of room only the marker fits, and 2 is returned. PLAYERSAVEWriteSave
    // takes anything under 4 as a failure, since a full list has at least a marker and a count.
    if (nRoom < 4)
    {
        PlrSavePutAt(pBuffer, 0, 2, SAVE_ITEMS_MARKER);
        return 2;
    }
    // The cursor starts at 0 on this buffer, so its final position is the length of the list and
    // not an offset in the whole save.
    SSAVEWRITER tWriter{pBuffer, nRoom, 0};
    return sWriteInventory(hUnit, &tWriter) == 0 ? tWriter.nPos : -1;
}

// Returns 0 or an error code. The length is set to 0 at once and filled in only on success; after
// an error the buffer may hold part of a save and must not be used.
int32_t PLAYERSAVEWriteSave(SGAMEDATA* ptGame, HUNIT hPlayer, uint8_t* pBuffer, int32_t* pnLength,
                            int32_t nBufferSize, BOOL bTrading, BOOL bFilter)
{
    *pnLength = 0;
    if (ptGame == nullptr || hPlayer == nullptr || UnitGetType(hPlayer) != UNIT_PLAYER)
    {
        return SAVE_ERROR_PLAYER;
    }
    SSAVEWRITER tWriter{pBuffer, nBufferSize, 0};
    // The calls in the braces run left to right, so the header lands before the quests. Both have
    // run by the time the loop looks at a result, and the header's error is returned first.
    for (int32_t nError : {sWriteHeader(ptGame, hPlayer, &tWriter), sWriteQuests(hPlayer, &tWriter)})
    {
        if (nError != 0)
        {
            return nError;
        }
    }
    int32_t nError = sWriteWaypoints(hPlayer, &tWriter);
    // The first error is carried along and keeps the later writers from running.
    nError = nError != 0 ? nError : sWriteIntro(hPlayer, &tWriter);
    nError = nError != 0 ? nError : sWriteStats(hPlayer, &tWriter);
    nError = nError != 0 ? nError : sWriteSkills(hPlayer, &tWriter);
    if (nError != 0)
    {
        return nError;
    }
    const int32_t nItems =
        PLAYERSAVEWriteItemList(ptGame, hPlayer, tWriter.Here(), tWriter.Room(), bTrading, bFilter);
    if (nItems < 4)
    {
        return SAVE_ERROR_ITEMS;
    }
    tWriter.nPos += nItems;
    nError = sWriteCorpses(ptGame, hPlayer, &tWriter);
    // The hireling and golem sections exist only in expansion saves; otherwise the save ends after
    // the corpses.
    if (nError == 0 && sIsExpansion(ptGame))
    {
        nError = sWriteMercItems(ptGame, hPlayer, &tWriter);
        nError = nError != 0 ? nError : sWriteGolem(ptGame, hPlayer, &tWriter);
    }
    if (nError != 0)
    {
        return nError;
    }
    // The order matters: the length goes in first because the checksum covers it, and the checksum
    // field is zeroed so that the sum does not depend on what the field held before.
    PlrSavePut(pBuffer, SAVE_LENGTH_FIELD, static_cast<uint32_t>(tWriter.nPos));
    PlrSavePut(pBuffer, SAVE_CHECKSUM_FIELD, 0);
    PlrSavePut(pBuffer, SAVE_CHECKSUM_FIELD,
               PaluComputeChecksum(pBuffer, static_cast<uint32_t>(tWriter.nPos)));
    *pnLength = tWriter.nPos;
    return 0;
}
