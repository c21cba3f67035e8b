// Server command builders: the exact bytes of every fixed-layout command,
// the size selection of the stat commands and the bit-packed layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/QuestRecord/QuestRecord.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Arena.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/GAME/SCmdQueue.h"
#include "support/PacketReader.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace SCmdTestLocal
{

namespace
{

using katest::HexBytes;
using katest::ServerCommand;

// No byte value occurs twice in these four constants, so a swapped field or a wrong byte order
// shows up in the compared packet.
constexpr uint32_t ID = 0x04030201;    // "01020304" on the wire
constexpr uint32_t OTHER = 0x0D0C0B0A; // "0a0b0c0d"
constexpr int32_t X = 0x1234;          // "3412"
constexpr int32_t Y = 0x5678;          // "7856"

using Builder = std::function<void(SCLIENT*)>;

// One table row: the build to run and the command it must produce. The hex text is grouped with
// spaces by field.
struct SGOLDEN
{
    // Printed when the row fails, since the rows share one comparison line.
    const char* szName;
    Builder fnBuild;
    // Only a pointer is kept, so text put together at run time must outlive the table.
    const char* szBytes;
};

// The builders under test need only a client to queue into, so the fixture holds a bare one
// without a game. Tests pass a build to Sent or One and compare the bytes that come back.
class SCmdTest : public ::testing::Test
{
protected:
    // The client is a plain member and was not added to a game, so the buffers its queue uses are
    // released here by hand.
    void TearDown() override { ClientFreeBuffers(&m_tClient); }

    // What one build queued, as commands.
    std::vector<ServerCommand> Sent(const Builder& fnBuild)
    {
        fnBuild(&m_tClient);
        bool bValid = false;
        // Takes the commands out of the client again, so the next build in the same test starts
        // with an empty queue and many table rows can share one client.
        std::vector<ServerCommand> vCommands = katest::TakeQueuedCommands(&m_tClient, &bValid);
        EXPECT_TRUE(bValid);
        return vCommands;
    }

    // Expects exactly one command. When none was queued it returns an empty command, so the
    // caller's comparison fails too instead of reading past an empty vector. EXPECT is used
    // because an ASSERT cannot leave a function that returns a value.
    ServerCommand One(const Builder& fnBuild)
    {
        std::vector<ServerCommand> vCommands = Sent(fnBuild);
        EXPECT_EQ(vCommands.size(), 1u);
        return vCommands.empty() ? ServerCommand{} : vCommands[0];
    }

    SCLIENT m_tClient{};
};

std::string Zeros(int nBytes)
{
    // Two hex digits make one byte, so Zeros(32) gives 64 digits.
    return std::string(static_cast<size_t>(nBytes) * 2, '0');
}

TEST_F(SCmdTest, FixedLayoutsHaveTheirExactBytes)
{
    // Static, because the rows keep only the c_str() pointer of these two strings. The pong
    // command is one id byte and 32 zeros, 33 bytes in all.
    static const std::string sgPong = "8f" + Zeros(32);
    // Seven bytes of header and 96 zeros make 103 bytes, the same length as the command built from
    // a real record in QuestDataCarriesTheRecordsFlagBytes.
    static const std::string sgQuest = "28 06 01020304 02" + Zeros(96);
    // Written low byte first, the fields give the bytes 01 to 17 (hex) in one rising run, so any
    // field out of place breaks the run.
    const SSKILLEVENTDATA tEvent{1, 0x0302, 0x0504, 6, 0x0A090807, 0x0B, 0x0F0E0D0C, 0x13121110, 0x17161514};
    // Some rows show more than field order. The monster update sends 0x05 as 85, with the top bit
    // set by its last argument. The item notice of a move sends ff in place of its code 33. A
    // hotkey keeps the low 12 bits of its skill and puts the flag in bit 15: 0x1036 with the flag
    // becomes 0x8036, sent as 3680, and -1 without it becomes 0x0FFF, sent as ff0f.
    const SGOLDEN tCases[] = {
        {"act init", [](SCLIENT* c) { SCmdSendActInit(c, 3, 0x11223344, 40, 0xAABBCCDD); },
         "03 03 44332211 2800 ddccbbaa"},
        {"load room", [](SCLIENT* c) { SCmdSendLoadRoom(c, X, Y, 40); }, "07 3412 7856 28"},
        {"unload room", [](SCLIENT* c) { SCmdSendUnloadRoom(c, X, Y, 40); }, "08 3412 7856 28"},
        {"unit assign", [](SCLIENT* c) { SCmdSendUnitAssign(c, 1, ID, 5, X, Y); },
         "09 01 01020304 05 3412 7856"},
        {"remove unit", [](SCLIENT* c) { SCmdSendRemoveUnit(c, 2, ID); }, "0a 02 01020304"},
        {"player unit", [](SCLIENT* c) { SCmdSendUnitRef(c, 0x0B, 0, 7); }, "0b 00 07000000"},
        {"no unit ref", [](SCLIENT* c) { SCmdSendUnitRef(c, 0x76, 6, SCMD_NO_UNIT_ID); }, "76 06 ffffffff"},
        {"item used", [](SCLIENT* c) { SCmdSendUnitRef(c, 0x7C, 4, ID); }, "7c 04 01020304"},
        {"inventory restored", [](SCLIENT* c) { SCmdSendUnitRef(c, 0x92, 0, ID); }, "92 00 01020304"},
        {"monster update", [](SCLIENT* c) { SCmdSendMonsterUpdate(c, ID, 0x22, 0x05, 1); },
         "0c 01 01020304 13 22 85"},
        {"unit mode at", [](SCLIENT* c) { SCmdSendUnitModeAt(c, 0, ID, 3, X, Y, 0xAA, 0xBB); },
         "0d 00 01020304 03 3412 7856 aa bb"},
        {"object state", [](SCLIENT* c) { SCmdSendObjectState(c, ID, 1, 10); },
         "0e 02 01020304 03 01 0a000000"},
        {"move to xy", [](SCLIENT* c) { SCmdSendUnitMoveToXY(c, 0, ID, 2, X, Y, 0x99, 0x0102, 0x0304); },
         "0f 00 01020304 02 3412 7856 99 0201 0403"},
        {"move to unit", [](SCLIENT* c) { SCmdSendUnitMoveToUnit(c, 0, ID, 3, 1, OTHER, X, Y); },
         "10 00 01020304 03 01 0a0b0c0d 3412 7856"},
        {"overlay", [](SCLIENT* c) { SCmdSendUnitOverlay(c, 1, ID, 0x0155); }, "11 01 01020304 5501"},
        {"position", [](SCLIENT* c) { SCmdSendUnitPosition(c, 0, ID, X, Y, 1); },
         "15 00 01020304 3412 7856 01"},
        {"unit stat dword",
         [](SCLIENT* c) { SCmdSendUnitStatDword(c, ID, STAT_MAGIC_FIND_PERCENT, 0x11223344); },
         "20 01020304 50 44332211"},
        {"skill quantity without unit", [](SCLIENT* c) { SCmdSendSkillQuantity(c, nullptr, 0x0123, 9); },
         "22 06 00 ffffffff 2301 09 00 00"},
        {"select skill", [](SCLIENT* c) { SCmdSendSelectSkill(c, 0, ID, 1, 0x36, SCMD_NO_UNIT_ID); },
         "23 00 01020304 01 3600 ffffffff"},
        {"quest data without record", [](SCLIENT* c) { SCmdSendQuestData(c, 6, ID, 2, nullptr); },
         sgQuest.c_str()},
        {"npc transaction", [](SCLIENT* c) { SCmdSendNpcTransaction(c, 3, 0x0C, ID, 0x12345); },
         "2a 03 0c 00000000 01020304 45230100"},
        {"item notice of a move", [](SCLIENT* c) { SCmdSendItemNotice(c, 1, 0x33, ID, 0xFFFF); },
         "3f ff 01020304 ffff"},
        {"item notice", [](SCLIENT* c) { SCmdSendItemNotice(c, 0, 0x33, 0, 7); }, "3f 33 00000000 0700"},
        {"clear cursor", [](SCLIENT* c) { SCmdSendClearCursor(c, 0, ID); }, "42 00 01020304"},
        {"state 47", [](SCLIENT* c) { SCmdSendUnitState47(c, 1, ID); }, "47 01 00 01020304 00000000"},
        {"state 48", [](SCLIENT* c) { SCmdSendUnitState48(c, 1, 0x7F, ID); }, "48 01 7f 01020304 00000000"},
        {"skill on unit ref",
         [](SCLIENT* c) { SCmdSendUnitSkillOnUnit(c, 0x4C, 0, ID, 0x36, 5, nullptr, 1, OTHER, 0xBEEF); },
         "4c 00 01020304 3600 05 01 0a0b0c0d efbe"},
        {"queued skill on unit ref",
         [](SCLIENT* c) { SCmdSendUnitSkillOnUnit(c, 0x99, 0, ID, 0x36, 5, nullptr, 1, OTHER, 0xBEEF); },
         "99 00 01020304 3600 05 01 0a0b0c0d efbe"},
        {"skill at xy", [](SCLIENT* c) { SCmdSendUnitSkillAtXY(c, 0x4D, 0, ID, 0x36, 5, X, Y, 0xBEEF); },
         "4d 00 01020304 36000000 05 3412 7856 efbe"},
        {"queued skill at xy", [](SCLIENT* c) { SCmdSendUnitSkillAtXY(c, 0x9A, 1, ID, 0x36, 5, X, Y, 0); },
         "9a 01 01020304 36000000 05 3412 7856 0000"},
        {"object assign", [](SCLIENT* c) { SCmdSendObjectAssign(c, ID, 0x0102, X, Y, 1, 9); },
         "51 02 01020304 0201 3412 7856 01 09"},
        {"monster extra", [](SCLIENT* c) { SCmdSendMonsterExtra(c, ID, 1, 0x1111, 0x2222, 0x3333, 0x4444); },
         "57 01020304 01 1111 2222 3333 4444"},
        {"player left", [](SCLIENT* c) { SCmdSendPlayerLeft(c, ID); }, "5c 01020304"},
        {"portal levels", [](SCLIENT* c) { SCmdSendPlayerInfoValue(c, 0x80000001); }, "5f 01000080"},
        {"object flags", [](SCLIENT* c) { SCmdSendObjectFlags(c, 0x11, 0x22, ID); }, "60 11 22 01020304"},
        {"quest ui code", [](SCLIENT* c) { SCmdSendQuestUiCode(c, 4); }, "61 04"},
        {"interact end", [](SCLIENT* c) { SCmdSendInteractEnd(c, 1, ID); }, "62 01 01020304 00"},
        {"arena score", [](SCLIENT* c) { SCmdSendArenaScore(c, ID, 0x0102); }, "65 01020304 0201"},
        {"monster act at xy", [](SCLIENT* c) { SCmdSendMonsterActAtXY(c, ID, 4, X, Y, 0xAA, 0xBB); },
         "69 01020304 04 3412 7856 aa bb"},
        {"monster act on unit", [](SCLIENT* c) { SCmdSendMonsterActOnUnit(c, ID, 4, 0, OTHER, 0xAA); },
         "6a 01020304 04 00 0a0b0c0d aa"},
        {"monster skill at xy",
         [](SCLIENT* c) { SCmdSendMonsterSkillAtXY(c, ID, 4, X, Y, 0xAA, 0xBB, 0x1111, 0x2222); },
         "6b 01020304 04 3412 7856 aa bb 1111 2222"},
        {"monster skill on unit",
         [](SCLIENT* c) { SCmdSendMonsterSkillOnUnit(c, ID, 4, 0, OTHER, 0xAA, 0x1111, 0x2222); },
         "6c 01020304 04 00 0a0b0c0d aa 1111 2222"},
        {"monster stop", [](SCLIENT* c) { SCmdSendMonsterStopAt(c, ID, X, Y, 0xAA); },
         "6d 01020304 3412 7856 aa"},
        {"unit owner", [](SCLIENT* c) { SCmdSendUnitOwner(c, 3, ID, SCMD_NO_UNIT_ID); },
         "74 03 01020304 ffffffff"},
        {"trade action", [](SCLIENT* c) { SCmdSendTradeAction(c, 12); }, "77 0c"},
        {"trade gold", [](SCLIENT* c) { SCmdSendTradeGold(c, 1, 0x12345); }, "79 01 45230100"},
        {"pet info", [](SCLIENT* c) { SCmdSendPetInfo(c, 1, 7, 0x0152, OTHER, ID); },
         "7a 01 07 5201 0a0b0c0d 01020304"},
        {"hotkey with flag", [](SCLIENT* c) { SCmdSendHotkey(c, 3, 0x1036, 1, SCMD_NO_UNIT_ID); },
         "7b 03 3680 ffffffff"},
        {"empty hotkey", [](SCLIENT* c) { SCmdSendHotkey(c, 15, -1, 0, 0); }, "7b 0f ff0f 00000000"},
        {"item flags", [](SCLIENT* c) { SCmdSendItemFlags(c, 0, ID, OTHER, 256, 1); },
         "7d 00 01020304 0a0b0c0d 00010000 01000000"},
        {"7e", [](SCLIENT* c) { SCmdSendCmd7E(c); }, "7e 00000000"},
        {"hireling info", [](SCLIENT* c) { SCmdSendHirelingInfo(c, 1, 0x0203, ID, OTHER, 5, 6); },
         "81 01 0302 01020304 0a0b0c0d 05000000 06000000"},
        {"relation", [](SCLIENT* c) { SCmdSendRelation(c, ID, 2); }, "8b 01020304 02"},
        {"corpse", [](SCLIENT* c) { SCmdSendCorpse(c, 1, ID, OTHER); }, "8e 01 01020304 0a0b0c0d"},
        {"pong", [](SCLIENT* c) { SCmdSendPong(c); }, sgPong.c_str()},
        {"97", [](SCLIENT* c) { SCmdSendCmd97(c); }, "97"},
        {"monster value", [](SCLIENT* c) { SCmdSendMonsterValue98(c, ID, 0x0211); }, "98 01020304 1102"},
        {"hireling state", [](SCLIENT* c) { SCmdSendHirelingState(c, 0xFFFF, ID); }, "9b ffff 01020304"},
        {"skill event", [&tEvent](SCLIENT* c) { SCmdSendSkillEvent(c, &tEvent); },
         "a3 01 0203 0405 06 0708090a 0b 0c0d0e0f 10111213 14151617"},
        {"word a4", [](SCLIENT* c) { SCmdSendWordA4(c, 0x1234); }, "a4 3412"},
        {"unit word", [](SCLIENT* c) { SCmdSendUnitWord(c, 1, ID, 0x0102); }, "a5 01 01020304 0201"},
        {"state added", [](SCLIENT* c) { SCmdSendUnitStateAdd(c, 1, ID, 0x21); }, "a7 01 01020304 21"},
        {"state removed", [](SCLIENT* c) { SCmdSendUnitStateRemove(c, 1, ID, 0x21); }, "a9 01 01020304 21"},
        {"state byte", [](SCLIENT* c) { SCmdSendUnitStateByte(c, 0, ID, 0x80); }, "ab 00 01020304 80"},
    };
    for (const SGOLDEN& tCase : tCases)
    {
        EXPECT_EQ(One(tCase.fnBuild), HexBytes(tCase.szBytes)) << tCase.szName;
    }
}

TEST_F(SCmdTest, GameInitCarriesTheGameSettings)
{
    SARENA tArena{};
    // The flags are read through the game's arena pointer, so the game needs an arena even in this
    // small setup. 0x00010800 goes out low byte first as 00080100.
    tArena.dwFlags = 0x00010800;
    SGAMEDATA tGame{};
    tGame.bDifficulty = 2;
    tGame.dwExpansion = 1;
    tGame.ptArena = &tArena;
    EXPECT_EQ(One([&](SCLIENT* c) { SCmdSendGameInit(c, &tGame); }), HexBytes("01 02 00080100 01 00"));
}

// Records built by the caller go out unchanged, at the command's length.
TEST_F(SCmdTest, CallerRecordsAreQueuedAtTheirLengths)
{
    using Copy = void (*)(SCLIENT*, const void*);
    // These builders share one signature and take a ready record by pointer, so a single function
    // pointer type covers the table. The length is the builder's own knowledge: the caller passes
    // none, and the table states what it has to be.
    const struct
    {
        Copy pfnSend;
        // The caller writes the command id into byte 0 of its record.
        uint8_t bId;
        int nLen;
    } tCases[] = {
        {SCmdSendNpcTextList, 0x27, 40},  {SCmdSendGameQuestState, 0x29, 97},
        {SCmdSendUnitEventCode, 0x2C, 8}, {SCmdSendNpcHire, 0x4E, 7},
        {SCmdSendQuestSpecial, 0x50, 15}, {SCmdSendQuestStatus52, 0x52, 42},
        {SCmdSendEnvironment, 0x53, 10},  {SCmdSendObjectEvent, 0x58, 7},
        {SCmdSendQuestNotice, 0x5D, 6},   {SCmdSendQuestLog, 0x5E, 38},
        {SCmdSendWaypointMenu, 0x63, 21}, {SCmdSendMissileInfo, 0x73, 32},
        {SCmdSendTradePartner, 0x78, 21}, {SCmdSendQuestByte89, 0x89, 2},
        {SCmdSendNpcState8A, 0x8A, 6},    {SCmdSendNpcQuestList, 0x91, 26},
    };
    for (const auto& tCase : tCases)
    {
        // Bytes past the command's length must not go out.
        std::array<uint8_t, 128> bRecord;
        // The filler 0xEE cannot be mistaken for content: the longest record here is 97 bytes, so
        // the rising values written below end at 96.
        bRecord.fill(0xEE);
        bRecord[0] = tCase.bId;
        for (int i = 1; i < tCase.nLen; ++i)
        {
            // Each byte holds its own index, so a moved or missing byte shows in the comparison.
            bRecord[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
        }
        const ServerCommand vSent = One([&](SCLIENT* c) { tCase.pfnSend(c, bRecord.data()); });
        // The id is widened to int because a uint8_t would be printed as a character.
        EXPECT_EQ(vSent, ServerCommand(bRecord.begin(), bRecord.begin() + tCase.nLen)) << int{tCase.bId};
    }
    uint8_t bMessage[SCMD_SYSTEM_MESSAGE_SIZE] = {SCMD_SYSTEM_MESSAGE, 7};
    // Seven bytes are copied so that the zero after the six letters is included; the builder ends
    // the process when the name has no end, as SystemMessageWithoutNameEndFails shows.
    std::memcpy(bMessage + 8, "Aldric", 7);
    EXPECT_EQ(One([&](SCLIENT* c) { SCmdSendSystemMessage(c, bMessage); }),
              ServerCommand(bMessage, bMessage + sizeof(bMessage)));
}

// Each quest has 16 flags in two bytes, so 48 quests fill the 96 bytes behind the seven-byte
// header. The test sets the first and the last flag to check both ends of that block.
TEST_F(SCmdTest, QuestDataCarriesTheRecordsFlagBytes)
{
    SQUESTRECORD* ptRecord = QuestRecordAlloc(nullptr);
    QuestRecordSetFlag(ptRecord, 0, 0); // quest 0 is bytes 0..1 (byte 7 of the packet)
    // Quest 47 takes bytes 94 and 95 of the record, and flag 15 is the top bit of that pair:
    // 0x8000, sent as 0080 at the very end of the packet.
    QuestRecordSetFlag(ptRecord, 47, 15);
    const ServerCommand vSent = One([&](SCLIENT* c) { SCmdSendQuestData(c, 1, ID, 3, ptRecord); });
    // The record can be freed here because One has already returned the sent bytes in a vector of
    // their own.
    QuestRecordFree(nullptr, ptRecord);
    ASSERT_EQ(vSent.size(), 103u);
    // The header's seven bytes, then the first flag byte with bit 0 set.
    EXPECT_EQ(ServerCommand(vSent.begin(), vSent.begin() + 8), HexBytes("28 01 01020304 03 01"));
    EXPECT_EQ(ServerCommand(vSent.end() - 2, vSent.end()), HexBytes("0080"));
    // 103 bytes less the 8 checked at the front and the 2 at the end leave 93, all of which must
    // be zero.
    EXPECT_EQ(std::count(vSent.begin() + 8, vSent.end() - 2, 0), 93);
}

TEST_F(SCmdTest, SystemMessageWithoutNameEndFails)
{
    uint8_t bMessage[SCMD_SYSTEM_MESSAGE_SIZE] = {SCMD_SYSTEM_MESSAGE};
    // Fills 16 bytes from the start of the name with letters, leaving no zero among them.
    std::memset(bMessage + 8, 'a', 16);
    // A death test runs the call in a child process, so the client of this process is not changed.
    // The text is matched against the failure message of the check.
    EXPECT_DEATH(SCmdSendSystemMessage(&m_tClient, bMessage), "bPlayerName");
}

// Gold, experience and stats take the smallest command their value fits.
TEST_F(SCmdTest, StatCommandsSelectTheirSize)
{
    // Only the type and id are set. In the unit stat rows a rise is sent as the difference while
    // it fits: 10 to 264 gives a1 with fe, and 10 to 265 gives a2 with ff00. A rise of 65535 or a
    // drop falls back to a0 with the new full value, so 10 to 5 sends 05000000. A null unit goes
    // out as id ffffffff.
    SUNIT tUnit{};
    tUnit.eType = UNIT_MONSTER;
    tUnit.dwUnitId = ID;
    // The byte form ends at 254 and the word form at 65534; 255 and 65535 already take the next
    // size. Gold takes the new amount first: a gain of 254 sends only fe, while a gain of 255
    // sends the new total 1255 as e704. Losing gold or keeping the same amount also sends the
    // total. Experience differs: no change is sent as a gain of 00, and a loss always takes the
    // 32-bit form with the new total.
    const SGOLDEN tCases[] = {
        {"gold +254", [](SCLIENT* c) { SCmdSendGoldChange(c, 1254, 1000); }, "19 fe"},
        {"gold +255", [](SCLIENT* c) { SCmdSendGoldChange(c, 1255, 1000); }, "1e 0e e704"},
        {"gold loss", [](SCLIENT* c) { SCmdSendGoldChange(c, 100, 1255); }, "1d 0e 64"},
        {"gold unchanged", [](SCLIENT* c) { SCmdSendGoldChange(c, 70000, 70000); }, "1f 0e 70110100"},
        {"exp +0", [](SCLIENT* c) { SCmdSendExperienceChange(c, 5, 5); }, "1a 00"},
        {"exp +254", [](SCLIENT* c) { SCmdSendExperienceChange(c, 254, 0); }, "1a fe"},
        {"exp +255", [](SCLIENT* c) { SCmdSendExperienceChange(c, 255, 0); }, "1b ff00"},
        {"exp +65534", [](SCLIENT* c) { SCmdSendExperienceChange(c, 65534, 0); }, "1b feff"},
        {"exp +65535", [](SCLIENT* c) { SCmdSendExperienceChange(c, 65535, 0); }, "1c ffff0000"},
        {"exp loss", [](SCLIENT* c) { SCmdSendExperienceChange(c, 5, 10); }, "1c 05000000"},
        {"stat 254", [](SCLIENT* c) { SCmdSendStat(c, STAT_LEVEL, 254); }, "1d 0c fe"},
        {"stat 255", [](SCLIENT* c) { SCmdSendStat(c, STAT_LEVEL, 255); }, "1e 0c ff00"},
        {"stat 65535", [](SCLIENT* c) { SCmdSendStat(c, STAT_LEVEL, 65535); }, "1f 0c ffff0000"},
        {"stat -1", [](SCLIENT* c) { SCmdSendStat(c, STAT_LEVEL, 0xFFFFFFFF); }, "1f 0c ffffffff"},
        {"unit stat 254", [&tUnit](SCLIENT* c) { SCmdSendUnitStat(c, &tUnit, STAT_MAGIC_FIND_PERCENT, 254); },
         "9e 50 01020304 fe"},
        {"unit stat 65534",
         [&tUnit](SCLIENT* c) { SCmdSendUnitStat(c, &tUnit, STAT_MAGIC_FIND_PERCENT, 65534); },
         "9f 50 01020304 feff"},
        {"unit stat 65535",
         [&tUnit](SCLIENT* c) { SCmdSendUnitStat(c, &tUnit, STAT_MAGIC_FIND_PERCENT, 65535); },
         "a0 50 01020304 ffff0000"},
        {"unit stat 10 to 5",
         [&tUnit](SCLIENT* c) { SCmdSendUnitStatChange(c, &tUnit, STAT_MAGIC_FIND_PERCENT, 10, 5); },
         "a0 50 01020304 05000000"},
        {"unit stat +254",
         [&tUnit](SCLIENT* c) { SCmdSendUnitStatChange(c, &tUnit, STAT_MAGIC_FIND_PERCENT, 10, 264); },
         "a1 50 01020304 fe"},
        {"unit stat +255",
         [&tUnit](SCLIENT* c) { SCmdSendUnitStatChange(c, &tUnit, STAT_MAGIC_FIND_PERCENT, 10, 265); },
         "a2 50 01020304 ff00"},
        {"unit stat +65535",
         [&tUnit](SCLIENT* c) { SCmdSendUnitStatChange(c, &tUnit, STAT_MAGIC_FIND_PERCENT, 0, 65535); },
         "a0 50 01020304 ffff0000"},
        {"no unit", [](SCLIENT* c) { SCmdSendUnitStat(c, nullptr, STAT_MAGIC_FIND_PERCENT, 1); },
         "9e 50 ffffffff 01"},
    };
    for (const SGOLDEN& tCase : tCases)
    {
        EXPECT_EQ(One(tCase.fnBuild), HexBytes(tCase.szBytes)) << tCase.szName;
    }
}

TEST_F(SCmdTest, StatIdsFromTheByteLimitFail)
{
    // The stat id travels in one byte, where 300 would be cut to 44, so ids at or above the limit
    // are refused. The parentheses are escaped because the expected text is a regular expression.
    EXPECT_DEATH(SCmdSendStat(&m_tClient, 255, 1), "wStat < \\(\\(BYTE\\) - 1\\)");
    EXPECT_DEATH(SCmdSendUnitStatDword(&m_tClient, ID, 300, 1), "wStat");
}

// A command with a fixed length goes out only at the length the table gives
// its id: a builder that queues it shorter or longer, or queues an id without
// a fixed length this way, ends the process.
TEST_F(SCmdTest, AFixedCommandAtAnotherLengthIsRefused)
{
    // Taken from the length table at compile time, so the test follows the table if the entry
    // changes.
    constexpr int nLength = SCMD_LENGTH<SCMD_ACTINIT>;
    // One byte longer than the command, so the call with nLength + 1 still points at memory inside
    // the array.
    uint8_t bPacket[nLength + 1] = {SCMD_ACTINIT, 1, 2};
    EXPECT_EQ(One([&](SCLIENT* c) { SCmdQueueFixed(c, bPacket, nLength); }),
              HexBytes("03 0102 000000000000000000"));
    // One byte short and one byte over: the check wants equality, not just an upper limit.
    for (const int nLen : {nLength - 1, nLength + 1})
    {
        EXPECT_DEATH(SCmdQueueFixed(&m_tClient, bPacket, nLen), "nLen == SCmdFixedLength") << nLen;
    }
    // The chat command's length depends on its texts, so it has no fixed length and fails even
    // with a length that was right for the id before.
    bPacket[0] = SCMD_CHAT;
    EXPECT_DEATH(SCmdQueueFixed(&m_tClient, bPacket, nLength), "nLen == SCmdFixedLength");
}

// Reads the fields back from a bit-packed command.
class BitReader
{
public:
    // The bit buffer is set up on the vector's own bytes from nFrom on, not on a copy made here.
    // After the vector is assigned again a new reader is needed, which is why the tests build one
    // for each command.
    BitReader(ServerCommand& vBytes, size_t nFrom)
    {
        PaluInitBitBuffer(&m_tBits, vBytes.data() + nFrom, static_cast<uint32_t>(vBytes.size() - nFrom));
    }
    // Every call moves on by nBits, so the calls must follow the order and widths in which the
    // fields were packed.
    uint32_t Read(int nBits) { return PaluReadBits(&m_tBits, nBits); }
    // Counts from nFrom, not from the start of the command.
    uint32_t BitPos() const { return m_tBits.nBitPos; }

private:
    SBITBUFFER m_tBits{};
};

TEST_F(SCmdTest, ItemStatUsesSizeCodes)
{
    SUNIT tItem{};
    tItem.eType = UNIT_ITEM;
    tItem.dwUnitId = 300;
    // The id 300 and the value 70000 are chosen to need different sizes: one is too large for 8
    // bits, the other for 16.
    ServerCommand vSent = One([&](SCLIENT* c) { SCmdSendItemStat(c, &tItem, 1, 70, 70000, 3); });
    ASSERT_EQ(vSent.size(), 34u);
    // The first two bytes, the command id and the length, are whole bytes; the bit fields start
    // behind them.
    BitReader tBits(vSent, 2);
    // Id 300: not 8-bit (1), not 32-bit (0), 16 bits.
    EXPECT_EQ(tBits.Read(1), 1u);
    // The size code is one or two bits in front of the number: 0 means 8 bits, 1 then 0 means 16
    // bits, and 1 then 1 means 32 bits.
    EXPECT_EQ(tBits.Read(1), 0u);
    EXPECT_EQ(tBits.Read(16), 300u);
    EXPECT_EQ(tBits.Read(1), 1u);
    // The stat id needs no size code; it has a fixed width of 9 bits.
    EXPECT_EQ(tBits.Read(9), 70u);
    // A value above 65535: 1, 1 and 32 bits.
    EXPECT_EQ(tBits.Read(1), 1u);
    EXPECT_EQ(tBits.Read(1), 1u);
    EXPECT_EQ(tBits.Read(32), 70000u);
    // The parameter has a single size bit: 0 for 8 bits here, and 1 for 16 bits in the second
    // command below.
    EXPECT_EQ(tBits.Read(1), 0u);
    EXPECT_EQ(tBits.Read(8), 3u);
    // The unit id takes 18 bits, the flag 1, the stat 9, the value 34 and the parameter 9, which
    // adds up to 71.
    EXPECT_EQ(tBits.BitPos(), 71u);
    EXPECT_EQ(vSent[1], 9 + 2); // 71 bits use 9 bytes
    // The command keeps its 34 bytes whatever the bits need. Content ends after 2 + 9 = 11 bytes,
    // and the rest must be zero.
    EXPECT_TRUE(std::all_of(vSent.begin() + 11, vSent.end(), [](uint8_t b) { return b == 0; }));

    // Without an item: the id -1 in 32 bits; a small value and a large parameter.
    vSent = One([](SCLIENT* c) { SCmdSendItemStat(c, nullptr, 0, 72, 200, 0x1234); });
    BitReader tNone(vSent, 2);
    // Both bits of the 32-bit size code are read at once; as both are 1, their order does not
    // matter.
    EXPECT_EQ(tNone.Read(2), 3u);
    EXPECT_EQ(tNone.Read(32), SCMD_NO_UNIT_ID);
    EXPECT_EQ(tNone.Read(1), 0u);
    EXPECT_EQ(tNone.Read(9), 72u);
    EXPECT_EQ(tNone.Read(1), 0u);
    EXPECT_EQ(tNone.Read(8), 200u);
    // 0x1234 does not fit in 8 bits, so the size bit is set and 16 bits follow.
    EXPECT_EQ(tNone.Read(1), 1u);
    EXPECT_EQ(tNone.Read(16), 0x1234u);
}

// The three vitals commands share a layout of 15-bit points and 16-bit coordinates behind an 8-bit
// id. They differ in which fields they carry, and with that in their length.
TEST_F(SCmdTest, VitalsArePackedInWholePoints)
{
    ServerCommand vSent =
        One([](SCLIENT* c)
            { SCmdSendPlayerVitals(c, 500 << 8, 77 << 8 | 0xFF, 300 << 8, 100, 42, X, Y, -3, 4); });
    // The fields need 8 + 3 * 15 + 2 * 7 + 2 * 16 + 2 * 8 = 115 bits, which fill 15 bytes.
    ASSERT_EQ(vSent.size(), 15u);
    BitReader tBits(vSent, 0);
    for (const uint32_t dwField : {0x18u, 500u, 77u, 300u, 100u, 42u})
    {
        // The width is chosen by the expected value: 8 bits for the id, 7 for 100 and 42, and 15
        // for the points. This works only while no points value equals one of those three.
        EXPECT_EQ(tBits.Read(dwField == 0x18u ? 8 : (dwField == 100u || dwField == 42u ? 7 : 15)), dwField);
    }
    EXPECT_EQ(tBits.Read(16), static_cast<uint32_t>(X));
    EXPECT_EQ(tBits.Read(16), static_cast<uint32_t>(Y));
    // The offset -3 is sent in 8 bits as 256 - 3 = 253, or 0xFD.
    EXPECT_EQ(tBits.Read(8), 0xFDu);
    EXPECT_EQ(tBits.Read(8), 4u);

    vSent = One([](SCLIENT* c) { SCmdSendPlayerVitalsPos(c, 1 << 8, 2 << 8, 3 << 8, X, Y, 1, 2); });
    // Without the two 7-bit fields 101 bits remain, which fill 13 bytes.
    ASSERT_EQ(vSent.size(), 13u);
    BitReader tPos(vSent, 0);
    EXPECT_EQ(tPos.Read(8), 0x95u);
    EXPECT_EQ(tPos.Read(15), 1u);
    EXPECT_EQ(tPos.Read(15), 2u);
    EXPECT_EQ(tPos.Read(15), 3u);
    EXPECT_EQ(tPos.Read(16), static_cast<uint32_t>(X));

    vSent = One([](SCLIENT* c) { SCmdSendPlayerStaminaPos(c, 9 << 8, X, Y, 1, 2); });
    // One points field in place of three leaves 71 bits, so 9 bytes.
    ASSERT_EQ(vSent.size(), 9u);
    BitReader tStamina(vSent, 0);
    EXPECT_EQ(tStamina.Read(8), 0x96u);
    EXPECT_EQ(tStamina.Read(15), 9u);
    EXPECT_EQ(tStamina.Read(16), static_cast<uint32_t>(X));
    EXPECT_EQ(tStamina.Read(16), static_cast<uint32_t>(Y));
    EXPECT_EQ(tStamina.Read(8), 1u);
    EXPECT_EQ(tStamina.Read(8), 2u);
}

TEST_F(SCmdTest, ChatCarriesNameAndTextAndClearsTheFlag)
{
    SCHATDATA tChat{};
    tChat.bHeader[0] = SCMD_CHAT;
    tChat.bHeader[1] = 1;
    tChat.bHeader[2] = 2;
    tChat.dwUnitId = ID;
    tChat.bExtra[0] = 9;
    // Seven bytes bring the closing zero along, here and for the text below. The builder sends
    // each text up to and including that zero, so the length of the command depends on both.
    std::memcpy(tChat.bPlayerName, "Aldric", 7);
    std::memcpy(tChat.bCustomText, "hi all", 7);
    // Set before the call so the check below can see the builder reset it. The builder writes to
    // the caller's record, which therefore cannot be const.
    tChat.bFinalFlag = 1;
    EXPECT_EQ(One([&](SCLIENT* c) { SCmdSendChatMessage(c, &tChat); }),
              HexBytes("26 01 02 00 01020304 09 00 416c6472696300 686920616c6c00"));
    EXPECT_EQ(tChat.bFinalFlag, 0);

    // Fills the whole text field so that no zero is left in it, and the builder must stop on its
    // length check.
    std::memset(tChat.bCustomText, 'x', sizeof(tChat.bCustomText));
    EXPECT_DEATH(SCmdSendChatMessage(&m_tClient, &tChat), "CHAT_MAX_CHAR_LENGTH");
}

// The caller supplies both the bytes and the length, and the builder adds nothing of its own, so
// the bytes taken from the queue must equal the input.
TEST_F(SCmdTest, RawPacketsGoOutUnchanged)
{
    const ServerCommand vRaw = HexBytes("aa 01 01020304 08 ff");
    EXPECT_EQ(One([&](SCLIENT* c) { SCmdSendRaw(c, vRaw.data(), static_cast<int>(vRaw.size())); }), vRaw);
}

} // namespace

} // namespace SCmdTestLocal
