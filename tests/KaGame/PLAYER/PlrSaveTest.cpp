// The character save: its byte layout read by the test's own reader, the
// round trip of random characters, the refusals of damaged or unfit saves,
// and where saves go.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>

#include "SaveFixture.h"
#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/GemsBooks.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsSockets.h"
#include "KaCommon/ITEMS/ItemsStream.h"
#include "KaCommon/QuestRecord/QuestRecord.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaGame/GAME/Arena.h"
#include "KaGame/GAME/ClientSave.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/JoinErrors.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/GAME/SrvHost.h"
#include "KaGame/GAME/SrvJoin.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/KaGameExports.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "support/ScopedRow.h"
#include "support/ScriptedClient.h"
#include "support/TestSupport.h"

namespace
{

using katest::SaveBytes;

// Offsets of the format, written out here rather than taken from the writer.
constexpr size_t kQuests = 335;
// Each section starts where the one before it ends: quests at 335, waypoints at 335 + 298 = 633,
// intro at 633 + 80 = 713, stats at 713 + 52 = 765. The layout test reads the same three sizes
// back from the sections' own size fields. After kStats the offsets depend on the character,
// because the stats stream varies in length.
constexpr size_t kWaypoints = kQuests + 298;
constexpr size_t kIntro = kWaypoints + 80;
constexpr size_t kStats = kIntro + 52;
// The marker's bytes as they lie in the save; read as a little-endian word they are the 0x6669 of
// the layout test. Tests that need the item list search for this pair from kStats on, since the
// length of the stats stream is not stored.
constexpr uint8_t kSkillsMarker[] = {0x69, 0x66};

// The item records of an item list at nOffset: their headers in order, and
// the offset after the list.
std::vector<SITEMSTREAMHEADER> ListItems(const SaveBytes& vSave, size_t nOffset, size_t* pnEnd)
{
    std::vector<SITEMSTREAMHEADER> vItems;
    // A list opens with a 2-byte marker and a 2-byte count, so the first record is 4 bytes in.
    // These checks are EXPECT because ASSERT cannot be used in a function that returns a value. A
    // count of 0 skips the loop and puts the end at nOffset + 4.
    EXPECT_EQ(katest::SaveFixture::GetLE(vSave, nOffset, 2), 0x4D4Au);
    const uint32_t dwCount = katest::SaveFixture::GetLE(vSave, nOffset + 2, 2);
    size_t nPos = nOffset + 4;
    for (uint32_t i = 0; i < dwCount; ++i)
    {
        SITEMSTREAMHEADER tHeader{};
        EXPECT_TRUE(ITEMSPeekBitStreamHeader(vSave.data() + nPos, static_cast<uint32_t>(vSave.size() - nPos),
                                             1, &tHeader));
        vItems.push_back(tHeader);
        // The next record starts at the next marker on a byte boundary.
        size_t nNext = nPos + 2;
        // Records carry no length here, so the end of one is found by stepping to the next marker.
        // The scan starts 2 bytes in to pass the record's own marker, and the bound keeps the
        // 2-byte read inside the save. After the last record it stops at the marker of the list
        // that follows, which is why *pnEnd can be used as the start of the corpse list.
        while (nNext + 1 < vSave.size() && katest::SaveFixture::GetLE(vSave, nNext, 2) != 0x4D4Au)
        {
            ++nNext;
        }
        nPos = nNext;
    }
    *pnEnd = nPos;
    return vItems;
}

// Adds two things to the shared save fixture: a model of what a load does to quest flags, so that
// a second save can be predicted from the first, and one known character whose bytes can be
// checked one by one.
class PlrSaveTest : public katest::SaveFixture
{
protected:
    // The save as a reload leaves the quest records of each difficulty:
    // flags 13 and 14 of quests 0 to 40 cleared, flag 15 set where flag 1
    // is; quests 41 to 47 as they were.
    static SaveBytes AfterReload(SaveBytes vSave)
    {
        // A quest record is one run of bits, 16 to a quest, with flag f of quest q at bit q * 16 +
        // f. Quest 2, flag 13 is bit 45: byte 5, mask 1 << 5 = 0x20. The reference points into the
        // by-value parameter, so the caller's save is not changed.
        const auto fnBit = [&](size_t nRecord, int32_t nQuest, int32_t nFlag) -> uint8_t&
        { return vSave[nRecord + static_cast<size_t>(nQuest * 16 + nFlag) / 8]; };
        const auto fnMask = [](int32_t nQuest, int32_t nFlag)
        { return static_cast<uint8_t>(1u << ((nQuest * 16 + nFlag) % 8)); };
        for (size_t nDifficulty = 0; nDifficulty < 3; ++nDifficulty)
        {
            // The three records follow a 10-byte section head (marker 4, version 4, size 2). One
            // record is 96 bytes, which is 48 quests of 16 bits, and 10 + 3 * 96 gives the
            // section's 298 bytes.
            const size_t nRecord = kQuests + 10 + nDifficulty * 96;
            for (int32_t nQuest = 0; nQuest <= 40; ++nQuest)
            {
                fnBit(nRecord, nQuest, 13) &= static_cast<uint8_t>(~fnMask(nQuest, 13));
                fnBit(nRecord, nQuest, 14) &= static_cast<uint8_t>(~fnMask(nQuest, 14));
                // Flag 15 is added where flag 1 stands but is not taken away where it does not, so
                // a flag 15 drawn on its own survives a reload.
                if ((fnBit(nRecord, nQuest, 1) & fnMask(nQuest, 1)) != 0)
                {
                    fnBit(nRecord, nQuest, 15) |= fnMask(nQuest, 15);
                }
            }
        }
        return vSave;
    }

    // A fixed character: level 7, some gold, a cap on the head, a shield in
    // location 4 and the wielded axe in location 5, a potion in the belt, a
    // ring in the pack and an amulet on the cursor.
    HUNIT FixedCharacter(SCLIENT** pptClient)
    {
        HUNIT hPlayer = PlayerWithClient(pptClient);
        // These three values are the whole stats stream the layout test expects. Setting another
        // saved stat here makes that test stop at an unexpected id.
        StatsSetUnitStat(hPlayer, STAT_LEVEL, 7, 0);
        StatsSetUnitStat(hPlayer, STAT_STRENGTH, 33, 0);
        StatsSetUnitStat(hPlayer, STAT_GOLD, 1234, 0);
        EXPECT_TRUE(ToBody(hPlayer, NewGameItem("cap"), 1));
        EXPECT_TRUE(ToBody(hPlayer, NewGameItem("sml"), 4));
        HUNIT hAxe = NewGameItem("hax");
        EXPECT_TRUE(ToBody(hPlayer, hAxe, 5));
        // Marks the axe as the wielded weapon. The order of the saved items depends on it: the axe
        // in location 5 is expected ahead of the shield in location 4.
        hPlayer->ptInventory->nWieldedWeaponId = static_cast<int32_t>(UnitGetId(hAxe));
        EXPECT_TRUE(ToBelt(hPlayer, NewGameItem("hp1"), 2));
        EXPECT_TRUE(ToGrid(hPlayer, NewGameItem("rin"), 3, 1, kInventoryPage));
        ToCursor(hPlayer, NewGameItem("amu"));
        return hPlayer;
    }
};

// Walks the save from front to back. The header and the sections up to the stats are at fixed
// offsets; after that each part is found from the measured length of the one before, so a wrong
// length early on shows up as a wrong marker later.
TEST_F(PlrSaveTest, LayoutOfAFixedCharacter)
{
    SCLIENT* ptClient = nullptr;
    HUNIT hPlayer = FixedCharacter(&ptClient);
    // Must be set before the write. Its four bytes all differ, so a swapped byte order or a shift
    // by one byte cannot pass the check at offset 171.
    m_ptGame->dwInitSeed = 0x11223344;
    const SaveBytes vSave = Write(hPlayer);
    ASSERT_GT(vSave.size(), kStats);
    EXPECT_LE(vSave.size(), static_cast<size_t>(CHARACTER_SAVE_LARGEST));
    EXPECT_EQ(GetLE(vSave, 0, 4), 0xAA55AA55u);
    EXPECT_EQ(GetLE(vSave, 4, 4), 96u);
    EXPECT_EQ(GetLE(vSave, 8, 4), vSave.size());
    // The checksum covers the whole save with its own field at 12 taken as zero, so the field is
    // cleared in a copy before the sum is computed again.
    SaveBytes vZeroed = vSave;
    PutLE(&vZeroed, 12, 4, 0);
    EXPECT_EQ(GetLE(vSave, 12, 4),
              PaluComputeChecksum(vZeroed.data(), static_cast<uint32_t>(vZeroed.size())));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(vSave.data() + 20)), "Tester");
    EXPECT_EQ(vSave[40], 0) << "class";
    EXPECT_EQ(vSave[41], 16);
    EXPECT_EQ(vSave[43], 7) << "level";
    EXPECT_EQ(GetLE(vSave, 52, 4), 0xFFFFFFFFu);
    EXPECT_EQ(vSave[168], 0x80) << "normal difficulty, act 0";
    EXPECT_EQ(GetLE(vSave, 171, 4), 0x11223344u) << "unaligned seed";
    for (size_t i = 175; i < 191; ++i)
    {
        EXPECT_EQ(vSave[i], 0) << "no hireling, offset " << i;
    }
    // Covers the rest of the header, 335 - 208 = 127 bytes. ASSERT stops at the first stray byte
    // instead of reporting a long run of them.
    for (size_t i = 208; i < 335; ++i)
    {
        ASSERT_EQ(vSave[i], 0) << i;
    }
    EXPECT_EQ(GetLE(vSave, kQuests, 4), 0x216F6F57u);
    EXPECT_EQ(GetLE(vSave, kQuests + 4, 4), 6u);
    EXPECT_EQ(GetLE(vSave, kQuests + 8, 2), 298u);
    EXPECT_EQ(GetLE(vSave, kWaypoints, 2), 0x5357u);
    EXPECT_EQ(GetLE(vSave, kWaypoints + 6, 2), 80u);
    EXPECT_EQ(GetLE(vSave, kIntro, 2), 0x7701u);
    EXPECT_EQ(GetLE(vSave, kIntro + 2, 2), 52u);
    EXPECT_EQ(GetLE(vSave, kStats, 2), 0x6667u);

    // The stats stream: 9-bit ids and csvbits values, ending with 0x1FF.
    SBITBUFFER tBits;
    // The stream starts right after the 2-byte stats marker, so bit 0 of this copy is the first
    // bit of the first id.
    SaveBytes vStream(vSave.begin() + kStats + 2, vSave.end());
    PaluInitBitBuffer(&tBits, vStream.data(), static_cast<uint32_t>(vStream.size()));
    std::vector<std::pair<uint32_t, uint32_t>> vStats;
    // Pairs of stat id and value width in bits. The stream does not store widths, so the reader
    // has to know them to find the next id.
    const std::vector<std::pair<uint32_t, int>> vBitsById = {{0, 10}, {12, 7}, {14, 25}};
    for (uint32_t dwId = PaluReadBits(&tBits, 9); dwId != 0x1FF; dwId = PaluReadBits(&tBits, 9))
    {
        const auto it =
            std::find_if(vBitsById.begin(), vBitsById.end(), [&](auto& t) { return t.first == dwId; });
        // Without a width for this id the reader would lose its place and take value bits for ids,
        // so the test has to stop here.
        ASSERT_NE(it, vBitsById.end()) << "unexpected stat " << dwId;
        vStats.emplace_back(dwId, PaluReadBits(&tBits, it->second));
    }
    // The list must match exactly, in id order, which also shows that stats this character does
    // not have are left out rather than written as zero.
    EXPECT_EQ(vStats, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 33}, {12, 7}, {14, 1234}}));
    // The three entries take 9 + 10, 9 + 7 and 9 + 25 bits and the end id 9 more: 78 bits, which
    // fill 10 bytes. The skills marker is therefore expected at 765 + 2 + 10 = 777.
    const size_t nSkills = kStats + 2 + PaluGetBitBufferSize(&tBits);
    EXPECT_EQ(GetLE(vSave, nSkills, 2), 0x6669u);
    // Header byte 42 holds the number of skill bytes, so the item list follows the 2-byte skills
    // marker and that many bytes.
    const size_t nItems = nSkills + 2 + vSave[42];

    // The list: ring and potion in list order, then the wielded axe of
    // location 5 before the shield of location 4, then the cursor item.
    size_t nCorpse = 0;
    const std::vector<SITEMSTREAMHEADER> vItems = ListItems(vSave, nItems, &nCorpse);
    ASSERT_EQ(vItems.size(), 6u);
    std::vector<std::pair<int, int>> vPlaces;
    for (const SITEMSTREAMHEADER& tItem : vItems)
    {
        // A worn item is placed by its body location, the others by their x field, so one pair of
        // numbers is enough to tell the six apart.
        vPlaces.emplace_back(tItem.nMode, tItem.nMode == ITEM_MODE_INVBODY ? tItem.nBodyLoc : tItem.wX);
    }
    EXPECT_EQ(vPlaces, (std::vector<std::pair<int, int>>{{ITEM_MODE_INVBODY, 1},
                                                         {ITEM_MODE_BELT, 2},
                                                         {ITEM_MODE_STORED, 3},
                                                         {ITEM_MODE_INVBODY, 5},
                                                         {ITEM_MODE_INVBODY, 4},
                                                         {ITEM_MODE_ONCURSOR, 0}}));
    EXPECT_EQ(vItems[3].nItemIndex, katest::ItemIndex("hax"));
    // With no corpse the list is still written: a marker and a count of 0, 4 bytes in all. The
    // size check after it shows that nothing follows in a classic save.
    EXPECT_EQ(GetLE(vSave, nCorpse, 2), 0x4D4Au);
    EXPECT_EQ(GetLE(vSave, nCorpse + 2, 2), 0u) << "no corpse";
    EXPECT_EQ(nCorpse + 4, vSave.size()) << "a classic game ends after the corpses";
}

// For each seed a random character is written, read and written again. The second save is compared
// with AfterReload of the first, since a load changes some quest flags on purpose.
TEST_F(PlrSaveTest, RandomCharactersSurviveWriteReadWrite)
{
    const char* const szCodes[] = {"rin", "amu", "jew", "hp1", "cap", "sml", "hax", "cm1"};
    int nReloadChanges = 0;
    for (uint32_t dwSeed = 1; dwSeed <= 12; ++dwSeed)
    {
        SCOPED_TRACE(dwSeed);
        // The draws come from a generator seeded by the loop, so the seed named in the trace is
        // enough to run a failing character again.
        std::mt19937 tRandom(dwSeed);
        auto fnBelow = [&](uint32_t n) { return static_cast<int32_t>(tRandom() % n); };
        // Odd seeds play an expansion game and even ones a classic game. The same parity decides
        // further down which quest flags may be drawn, so the two choices go together.
        m_ptGame->dwExpansion = dwSeed % 2;
        SCLIENT* ptClient = nullptr;
        HUNIT hPlayer = PlayerWithClient(&ptClient);
        for (int32_t nStat = 0; nStat <= 5; ++nStat)
        {
            // Draws reach 999, but stat 5 has just 8 bits, so a larger value there is clamped to
            // 255 by the first write. This does not disturb the test, which compares two saves and
            // not the stats of the two characters.
            StatsSetUnitStat(hPlayer, nStat, fnBelow(1000), 0);
        }
        StatsSetUnitStat(hPlayer, STAT_LEVEL, 1 + fnBelow(99), 0);
        StatsSetUnitStat(hPlayer, STAT_EXPERIENCE, fnBelow(1 << 30), 0);
        StatsSetUnitStat(hPlayer, STAT_GOLD, fnBelow(10000), 0);
        SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
        // Odd seeds leave out flags 13 and 14 and give flag 15 with flag 1:
        // such records come back byte for byte. Even seeds draw any flag.
        const bool bAnyFlag = dwSeed % 2 == 0;
        for (int i = 0; i < 20; ++i)
        {
            HQUESTRECORD hRecord = ptInfo->ptQuestRecord[fnBelow(3)];
            const int32_t nQuest = fnBelow(48);
            const int32_t nFlag = fnBelow(16);
            // A load clears these two flags for quests 0 to 40, so an odd seed that set one would
            // not come back byte for byte.
            if (!bAnyFlag && (nFlag == 13 || nFlag == 14))
            {
                continue;
            }
            QuestRecordSetFlag(hRecord, nQuest, nFlag);
            if (!bAnyFlag && nFlag == 1)
            {
                // A load sets flag 15 wherever flag 1 is. Setting it here already makes
                // AfterReload leave the odd seeds' records alone.
                QuestRecordSetFlag(hRecord, nQuest, 15);
            }
        }
        uint8_t bIntro[8];
        for (uint8_t& b : bIntro)
        {
            b = static_cast<uint8_t>(tRandom());
        }
        PlayerIntroSetBitsA(ptInfo->ptIntro[fnBelow(3)], bIntro);
        int32_t nPlaced = 0;
        for (int i = 0; i < 24; ++i)
        {
            HUNIT hItem = NewGameItem(szCodes[fnBelow(std::size(szCodes))]);
            const int32_t nWhere = fnBelow(4);
            bool bPlaced = false;
            if (nWhere == 0)
            {
                // Each item on a body location that takes it.
                const std::pair<const char*, int32_t> tWorn[] = {{"cap", 1}, {"amu", 2}, {"hax", 4},
                                                                 {"sml", 5}, {"rin", 6}, {"rin", 7}};
                // The place is drawn together with a code that fits it, so the item made above is
                // given back and one with the drawn code takes its place. Only one of them may
                // stay alive, or the other would belong to nobody.
                const auto& [szCode, nBodyLoc] = tWorn[fnBelow(std::size(tWorn))];
                SUnitFreeUnit(m_ptGame, hItem);
                hItem = NewGameItem(szCode);
                bPlaced = ToBody(hPlayer, hItem, nBodyLoc);
            }
            else if (nWhere == 1)
            {
                bPlaced = ToBelt(hPlayer, hItem, fnBelow(16));
            }
            else
            {
                // The same three grid pages that the test of the oversized character fills.
                // Columns run from 0 to 9 and rows from 0 to 7; a place that will not take the
                // item is handled below.
                const int32_t nPages[] = {0, 3, 4};
                bPlaced = ToGrid(hPlayer, hItem, fnBelow(10), fnBelow(8), nPages[fnBelow(3)]);
            }
            if (!bPlaced)
            {
                // A refused item still belongs to the test and has to be freed. It is not counted,
                // so nPlaced is the number of items the player really holds.
                SUnitFreeUnit(m_ptGame, hItem);
                continue;
            }
            ++nPlaced;
        }
        ToCursor(hPlayer, NewGameItem("rin"));
        AddCorpse(hPlayer, "jew", fnBelow(5), 0);

        const SaveBytes vFirst = Write(hPlayer);
        HUNIT hLoaded = nullptr;
        ASSERT_EQ(Read(vFirst, &hLoaded), 0);
        ASSERT_NE(hLoaded, nullptr);
        // nPlaced leaves out the ring on the cursor and the jewel in the corpse. The first is not
        // part of this count and the second lies in the corpse's own inventory.
        EXPECT_EQ(INVENTORYGetItemCount(hLoaded->ptInventory), nPlaced);
        const SaveBytes vSecond = Write(hLoaded);
        const SaveBytes vExpected = AfterReload(vFirst);
        // A result of -1 means that no byte differs. Both sides go through Stable first, so that
        // the two writes can be compared at all.
        EXPECT_EQ(FirstDifference(Stable(vSecond), Stable(vExpected)), -1) << vFirst.size();
        if (bAnyFlag)
        {
            nReloadChanges += vExpected != vFirst ? 1 : 0;
        }
        else
        {
            // Shows that the odd seeds were built as intended: the model finds nothing to change,
            // so the check above was a plain byte-for-byte round trip.
            EXPECT_EQ(vExpected, vFirst);
        }
        // Ends the seed's game state by hand so that the next character starts afresh. The
        // framework calls TearDown once more after the test, so it must stand being repeated and
        // must leave m_ptGame usable for the next pass.
        TearDown();
    }
    // Without this the even seeds could all draw harmless flags, and the rules in AfterReload
    // would pass without being tried.
    EXPECT_GT(nReloadChanges, 0) << "some seed gave flags that a reload changes";
}

// The writer touches only the bytes of the save: a buffer full of 0xFF gives
// the same save as a zeroed one and keeps its bytes past the end.
TEST_F(PlrSaveTest, TheSaveDoesNotDependOnTheBufferItIsWrittenInto)
{
    SCLIENT* ptClient = nullptr;
    HUNIT hPlayer = PlayerWithClient(&ptClient);
    // Stats and items are packed as bits that do not end on byte boundaries. Ones left over in the
    // buffer would show in a field or in the padding after it if the writer did not set those bits
    // itself.
    StatsSetUnitStat(hPlayer, STAT_GOLD, 1234, 0);
    StatsSetUnitStat(hPlayer, STAT_EXPERIENCE, 98765, 0);
    ASSERT_TRUE(ToGrid(hPlayer, NewGameItem("jew"), 0, 0, kInventoryPage));
    ASSERT_TRUE(ToBelt(hPlayer, NewGameItem("hp1"), 3));
    ASSERT_TRUE(ToBody(hPlayer, NewGameItem("rin"), 6));
    const SaveBytes vZeroed = Write(hPlayer);
    ASSERT_FALSE(vZeroed.empty());

    SaveBytes vFilled(SAVE_BUFFER_SIZE, 0xFF);
    int32_t nLength = -1;
    // Calls the writer directly instead of through Write, because the test needs to choose the
    // buffer and to see the bytes behind the save.
    ASSERT_EQ(PLAYERSAVEWriteSave(m_ptGame, hPlayer, vFilled.data(), &nLength, CHARACTER_SAVE_LARGEST, 0, 0),
              0);
    ASSERT_EQ(static_cast<size_t>(nLength), vZeroed.size());
    // Must run before the resize below, which cuts off the very tail that is checked here.
    EXPECT_TRUE(std::all_of(vFilled.begin() + nLength, vFilled.end(), [](uint8_t b) { return b == 0xFF; }));
    vFilled.resize(static_cast<size_t>(nLength));
    EXPECT_EQ(FirstDifference(Stable(vFilled), Stable(vZeroed)), -1);
}

TEST_F(PlrSaveTest, StatsOutsideTheirBitsAreClampedAndLogged)
{
    katest::LogCapture tLog;
    SCLIENT* ptClient = nullptr;
    HUNIT hPlayer = PlayerWithClient(&ptClient);
    StatsSetUnitStat(hPlayer, STAT_UNSPENT_SKILL_POINTS, 300, 0); // 8 unsigned bits
    StatsSetUnitStat(hPlayer, STAT_UNSPENT_STAT_POINTS, -5, 0);   // 10 unsigned bits
    HUNIT hLoaded = nullptr;
    ASSERT_EQ(Read(Write(hPlayer), &hLoaded), 0);
    // 8 bits hold at most 255, so 300 comes back as 255, where cutting off the high bits would
    // give 300 - 256 = 44. Likewise -5 comes back as 0 and not as 1019, its low 10 bits.
    EXPECT_EQ(StatsGetUnitBaseStat(hLoaded, STAT_UNSPENT_SKILL_POINTS, 0), 255);
    EXPECT_EQ(StatsGetUnitBaseStat(hLoaded, STAT_UNSPENT_STAT_POINTS, 0), 0);
    EXPECT_EQ(tLog.Count("Save error: stat:5  value:300"), 1u);
    EXPECT_EQ(tLog.Count("Save error: stat:4  value:-5"), 1u);
}

// Saves the same player twice, first with one corpse and then with three, since the first corpse
// stays with the player while two more are added.
TEST_F(PlrSaveTest, EveryCorpseWithItemsIsKept)
{
    SCLIENT* ptClient = nullptr;
    HUNIT hPlayer = PlayerWithClient(&ptClient);
    // One corpse with items: the count-1 form.
    AddCorpse(hPlayer, "rin", 0, 0);
    SaveBytes vSave = Write(hPlayer);
    HUNIT hLoaded = nullptr;
    ASSERT_EQ(Read(vSave, &hLoaded), 0);
    EXPECT_EQ(INVENTORYGetCorpseCount(hLoaded->ptInventory), 1);
    // Three: all three come back with their items.
    AddCorpse(hPlayer, "amu", 1, 0);
    AddCorpse(hPlayer, "jew", 2, 0);
    vSave = Write(hPlayer);
    ASSERT_EQ(Read(vSave, &hLoaded), 0);
    // The count is checked first because the loop below would pass without testing anything on an
    // empty list.
    ASSERT_EQ(INVENTORYGetCorpseCount(hLoaded->ptInventory), 3);
    for (SCORPSE* ptCorpse = INVENTORYGetFirstCorpse(hLoaded->ptInventory); ptCorpse != nullptr;
         ptCorpse = INVENTORYGetNextNode(ptCorpse))
    {
        // A corpse is a unit of type UNIT_PLAYER. The list node holds just its id, so the unit and
        // its inventory have to be looked up in the game.
        HUNIT hCorpse = SUnitFindUnit(m_ptGame, UNIT_PLAYER, INVENTORYGetCorpseUnitId(ptCorpse));
        ASSERT_NE(hCorpse, nullptr);
        EXPECT_EQ(INVENTORYGetItemCount(hCorpse->ptInventory), 1);
    }
}

// Builds a save with two items on one cell by editing the bytes. One unfit item must not refuse
// the whole character: the load succeeds, keeps the ring and logs the amulet.
TEST_F(PlrSaveTest, AnItemThatCannotBePlacedIsLoggedAndDropped)
{
    katest::LogCapture tLog;
    SCLIENT* ptClient = nullptr;
    HUNIT hPlayer = PlayerWithClient(&ptClient);
    ASSERT_TRUE(ToGrid(hPlayer, NewGameItem("rin"), 0, 0, kInventoryPage));
    ASSERT_TRUE(ToGrid(hPlayer, NewGameItem("amu"), 1, 0, kInventoryPage));
    SaveBytes vSave = Write(hPlayer);
    // Move the amulet onto the ring's cell: its x field is bits 65..68 of
    // its record (marker 16, flags 32, version 10, mode 3, body location 4).
    size_t nEnd = 0;
    size_t nList =
        std::search(vSave.begin() + kStats, vSave.end(), std::begin(kSkillsMarker), std::end(kSkillsMarker)) -
        vSave.begin() + 2 + vSave[42];
    ASSERT_EQ(ListItems(vSave, nList, &nEnd).size(), 2u);
    // Skips the list's 4-byte head and the first record's 2-byte marker, so the next marker found
    // is that of the amulet.
    size_t nSecond = nList + 6;
    while (GetLE(vSave, nSecond, 2) != 0x4D4A)
    {
        ++nSecond;
    }
    // The fields before x add up to 16 + 32 + 10 + 3 + 4 = 65 bits, so x starts at bit 1 of byte 8
    // and its four bits are the mask 0x1E. The amulet was saved with x = 1, the bit 0x02; clearing
    // the field moves it to column 0, where the ring lies.
    vSave[nSecond + 8] &= static_cast<uint8_t>(~0x1E);
    // The edit makes the stored checksum wrong. Without sealing the save again the load would
    // refuse it before it reached the items.
    Reseal(&vSave);
    HUNIT hLoaded = nullptr;
    ASSERT_EQ(Read(vSave, &hLoaded), 0);
    EXPECT_EQ(INVENTORYGetItemCount(hLoaded->ptInventory), 1);
    EXPECT_EQ(tLog.Count("[LOAD] item 'amu' in mode 0 cannot be placed and is dropped"), 1u);
}

// A character given a magic amulet, a worn cap with a gem in a socket, a
// magic charm and a tome by the item moves. Its load gives it the same stats and
// skills, and its save comes out unchanged.
TEST_F(PlrSaveTest, LoadedItemsTakeEffectAsTheMovesGaveIt)
{
    m_ptGame->dwExpansion = 1; // charms are expansion items
    SCLIENT* ptClient = nullptr;
    HUNIT hPlayer = PlayerWithClient(&ptClient);
    for (int32_t nStat : {STAT_STRENGTH, STAT_DEXTERITY, STAT_VITALITY, STAT_ENERGY})
    {
        StatsSetUnitStat(hPlayer, nStat, 20, 0);
    }
    StatsSetUnitStat(hPlayer, STAT_LEVEL, 30, 0);
    // Makes the item and puts it on the cursor, from where the item moves take it. The cursor
    // holds one item, so each call is followed by its move before the next item is made.
    auto fnOnCursor = [&](const char* szCode, int32_t nQuality)
    {
        HUNIT hItem = ITEMSCreateItemForOwner(hPlayer, katest::ItemIndex(szCode), m_ptGame,
                                              ITEM_MODE_ONCURSOR, nQuality, 1, 1, 30, 1, 7, 9);
        EXPECT_NE(hItem, nullptr) << szCode;
        INVENTORYSetCursorItem(hPlayer->ptInventory, hItem);
        return hItem;
    };
    auto fnToGrid = [&](HUNIT hItem)
    {
        ITEMSSetInvPage(hItem, kInventoryPage);
        return ITEMSInsertInventoryGrid(__FILE__, __LINE__, m_ptGame, hPlayer, UnitGetId(hItem), 0, 0, 1, 1,
                                        nullptr);
    };
    katest::ScopedRow<SITEMSTATS> tCapRow(DataTablesGetItemStats(katest::ItemIndex("cap")));
    // Set before the cap is made, because the gem is to lie in an inventory of the cap's own,
    // which fnAttached walks later.
    tCapRow->nHasInv = 1;
    int32_t nCheat = 0;
    HUNIT hCap = fnOnCursor("cap", ITEMQUALITY_NORMAL);
    ITEMSSetItemFlag(hCap, ITEMFLAG_SOCKETED, 1);
    ITEMSSetSockets(hCap, 2);
    ASSERT_TRUE(ITEMSCursorToBody(m_ptGame, hPlayer, UnitGetId(hCap), INVBODYLOC_HEAD, 0, &nCheat));
    HUNIT hAmulet = fnOnCursor("amu", ITEMQUALITY_MAGIC);
    ASSERT_TRUE(ITEMSCursorToBody(m_ptGame, hPlayer, UnitGetId(hAmulet), INVBODYLOC_NECK, 0, &nCheat));
    HUNIT hGem = fnOnCursor("gcv", ITEMQUALITY_NORMAL);
    // The cap is already worn when the gem goes in, so the gem's effect has to reach the player
    // through an item that is in use.
    ASSERT_TRUE(ITEMSSocketItem(m_ptGame, hPlayer, UnitGetId(hGem), UnitGetId(hCap), &nCheat, 1, 1, 1));
    ASSERT_TRUE(fnToGrid(fnOnCursor("cm1", ITEMQUALITY_MAGIC)));
    HUNIT hTome = fnOnCursor("ibk", ITEMQUALITY_NORMAL);
    // The charges are set before the tome enters the pack, since the skill the player gains from
    // that move is expected to show these 5.
    StatsSetUnitStat(hTome, STAT_QUANTITY, 5, 0);
    ASSERT_TRUE(fnToGrid(hTome));
    const SBOOKITEMMODS* ptBook = DataTablesGetBookMods(ITEMSGetMagicSuffix(hTome, 0));
    ASSERT_NE(ptBook, nullptr);
    auto fnTomeCharges = [&](HUNIT hUnit)
    {
        HSKILL hSkill = SkillsGetSkillByIdAndOwner(hUnit, ptBook->nBookSkill, 0xFFFFFFFFu);
        // -1 stands for having no such skill, which keeps that case apart from a skill with 0
        // charges.
        return hSkill != nullptr ? SkillsGetQuantity(hSkill) : -1;
    };
    // Item lists attached to the player, and gems to their holders.
    auto fnAttached = [](HUNIT hUnit)
    {
        int32_t nCount = 0;
        BOOL bEnabled = 0;
        for (HUNIT hItem = INVENTORYGetFirstItem(hUnit->ptInventory); hItem != nullptr;
             hItem = INVENTORYGetNextItem(hItem))
        {
            // Counts an item when its stats hang on the player, then goes one level down and
            // counts what lies in it when its stats hang on that item. A gem therefore counts
            // through its cap and not through the player.
            nCount += StatsGetAttachedToUnit(hItem, &bEnabled) == hUnit ? 1 : 0;
            for (HUNIT hIn = hItem->ptInventory != nullptr ? INVENTORYGetFirstItem(hItem->ptInventory)
                                                           : nullptr;
                 hIn != nullptr; hIn = INVENTORYGetNextItem(hIn))
            {
                nCount += StatsGetAttachedToUnit(hIn, &bEnabled) == hItem ? 1 : 0;
            }
        }
        return nCount;
    };
    // Each item counts on the character built by the moves.
    ASSERT_EQ(fnAttached(hPlayer), 4);
    ASSERT_EQ(StatsGetUnitStat(hPlayer, STAT_ATTACK_RATING, 0), 40); // the gem, in a cap
    ASSERT_EQ(fnTomeCharges(hPlayer), 5);

    const SaveBytes vSave = Write(hPlayer);
    HUNIT hLoaded = nullptr;
    ASSERT_EQ(Read(vSave, &hLoaded), 0);
    EXPECT_EQ(fnAttached(hLoaded), 4);
    // Every stat but those a load sets anew (30, 67 to 69).
    for (int32_t nStat = 0; nStat < 200; ++nStat)
    {
        if (nStat == 30 || (nStat >= 67 && nStat <= 69))
        {
            continue;
        }
        // These are totals with the items' share in them, not base values, so a loaded item whose
        // stats were not attached would show up here as a difference.
        EXPECT_EQ(StatsGetUnitStat(hLoaded, nStat, 0), StatsGetUnitStat(hPlayer, nStat, 0)) << nStat;
    }
    EXPECT_EQ(fnTomeCharges(hLoaded), 5);
    // The joining client is not told of the charges one by one.
    const std::vector<uint8_t> vSent = SentIds(UnitGetClient(hLoaded, __FILE__, __LINE__));
    EXPECT_EQ(std::count(vSent.begin(), vSent.end(), uint8_t{SCMD_SKILLQUANTITY}), 0);
    // Saved again and loaded again, the bytes stay (the first load only
    // clears the new-item marks of the items just made).
    const SaveBytes vLoaded = Write(hLoaded);
    HUNIT hAgain = nullptr;
    ASSERT_EQ(Read(vLoaded, &hAgain), 0);
    EXPECT_EQ(fnAttached(hAgain), 4);
    EXPECT_EQ(StatsGetUnitStat(hAgain, STAT_VITALITY, 0), StatsGetUnitStat(hPlayer, STAT_VITALITY, 0));
    EXPECT_EQ(FirstDifference(Stable(Write(hAgain)), Stable(vLoaded)), -1);
}

// Loading through the client record with a host table installed.
class PlrSaveLoadTest : public PlrSaveTest
{
protected:
    // *pnBlocks: the game pool's blocks just before the load.
    int32_t Load(const SaveBytes& vSave, HUNIT* phPlayer, size_t* pnBlocks)
    {
        SCLIENT* ptClient = ClientAddToGame(m_ptGame, ++m_dwClientId, 0, "Tester", "", 0, 0);
        // The save is handed over in the client's own buffer, so these tests need no save file.
        ClientSetSaveBuffer(ptClient, vSave.data(), static_cast<int32_t>(vSave.size()));
        *pnBlocks = PaluGetPoolBlockCount(m_ptGame->hMemPool);
        return PLAYERSAVELoadPlayer(m_ptGame, ptClient, "Tester", 1, phPlayer);
    }
    // A member, so the host table is in place for the whole test. The version 91 case relies on
    // it, as it ends in a new character because there is a host.
    katest::HostCallbacks m_tCallbacks;
};

TEST_F(PlrSaveLoadTest, RefusalsAnswerTheirJoinErrors)
{
    SCLIENT* ptClient = nullptr;
    HUNIT hPlayer = PlayerWithClient(&ptClient);
    HUNIT hItem = NewGameItem("rin");
    ASSERT_TRUE(ToGrid(hPlayer, hItem, 0, 0, kInventoryPage));
    m_ptGame->dwExpansion = 1;
    // The same character is saved once for each kind of game. The cases below work on copies of
    // these two saves.
    const SaveBytes vExpansion = Write(hPlayer);
    m_ptGame->dwExpansion = 0;
    const SaveBytes vClassic = Write(hPlayer);
    const size_t nSkills =
        static_cast<size_t>(std::search(vClassic.begin() + kStats, vClassic.end(), std::begin(kSkillsMarker),
                                        std::end(kSkillsMarker)) -
                            vClassic.begin());
    const size_t nItems = nSkills + 2 + vClassic[42];
    size_t nCorpse = 0;
    // The offsets for the cuts are measured in the classic save. One case applies nCorpse + 4 to
    // the expansion save as well, so both saves must have the same layout up to the end of the
    // corpse list.
    ListItems(vClassic, nItems, &nCorpse);

    auto fnStatus = [](uint32_t dwSet, uint32_t dwClear)
    {
        // Captures by value, since the returned function runs long after fnStatus has ended and
        // its parameters are gone.
        return [=](SaveBytes* pv)
        {
            // Changes the status word at offset 36. The cases use 0x04 for hardcore, 0x08 with it
            // for a character that died, 1 for a new one, and the bits from 8 up for the
            // progression, so progression 3 is 0x300.
            PutLE(pv, 36, 4, (GetLE(*pv, 36, 4) | dwSet) & ~dwClear);
            Reseal(pv);
        };
    };
    auto fnCut = [](size_t nAt)
    {
        return [=](SaveBytes* pv)
        {
            // The save is cut first and sealed afterwards, so its length and checksum fit the
            // shorter data. Otherwise the load would answer SYSERROR_BADSAVE and not get to the
            // section that is cut.
            pv->resize(nAt);
            Reseal(pv);
        };
    };
    // One row: which save to start from, how to change it, the game it is loaded into and the
    // expected answer.
    struct Case
    {
        const char* szName;
        bool bExpansionSave;
        std::function<void(SaveBytes*)> fnMutate;
        uint32_t dwExpansion;
        uint32_t dwHardcoreGame;
        uint8_t bDifficulty;
        int32_t nError; // -1: a new level-1 character
    };
    // Some rows fix the order or the limits of the checks. A wrong checksum together with a wrong
    // version answers as a bad save, so the checksum comes first. In a classic game progression 3
    // keeps nightmare locked and 4 opens it.
    const Case tCases[] = {
        {"checksum wrong, version too", false,
         [](SaveBytes* pv)
         {
             (*pv)[12] ^= 1;
             (*pv)[4] = 97;
         },
         0, 0, 0, SYSERROR_BADSAVE},
        {"length wrong, checksum right", false,
         [](SaveBytes* pv)
         {
             // The added byte makes the length field at 8 wrong. The checksum is then worked out
             // by hand, with its field zeroed first, because sealing the save would correct the
             // length too.
             pv->push_back(0);
             PutLE(pv, 12, 4, 0);
             PutLE(pv, 12, 4, PaluComputeChecksum(pv->data(), static_cast<uint32_t>(pv->size())));
         },
         0, 0, 0, SYSERROR_BADSAVE},
        {"size 0", false, [](SaveBytes* pv) { pv->clear(); }, 0, 0, 0, SYSERROR_BADSAVE},
        {"bad magic", false, [](SaveBytes* pv) { (*pv)[0] = 0; }, 0, 0, 0, SYSERROR_BADHEADER},
        {"header short", false, fnCut(300), 0, 0, 0, SYSERROR_BADHEADER},
        {"class 8", false,
         [](SaveBytes* pv)
         {
             (*pv)[40] = 8;
             Reseal(pv);
         },
         0, 0, 0, SYSERROR_BADHEADER},
        {"version 97", false,
         [](SaveBytes* pv)
         {
             (*pv)[4] = 97;
             Reseal(pv);
         },
         0, 0, 0, SYSERROR_BADSAVEVERSION},
        // Version 91 goes to the old-form reader, whose header size field
        // this save lacks: under a host that is a new character.
        {"version 91", false,
         [](SaveBytes* pv)
         {
             (*pv)[4] = 91;
             Reseal(pv);
         },
         0, 0, 0, -1},
        {"name differs", false,
         [](SaveBytes* pv)
         {
             (*pv)[20] = 'X';
             Reseal(pv);
         },
         0, 0, 0, SYSERROR_BADSAVEVERSION},
        {"name differs in case", false,
         [](SaveBytes* pv)
         {
             (*pv)[21] = 'E';
             // The name becomes "TEster" and the load still accepts it: names are compared without
             // regard to case.
             Reseal(pv);
         },
         0, 0, 0, SYSERROR_NONE},
        {"expansion save, classic game", true, [](SaveBytes*) {}, 0, 0, 0, SYSERROR_NOTEXPANSIONGAME},
        {"classic save, expansion game", false, [](SaveBytes*) {}, 1, 0, 0, SYSERROR_EXPANSIONGAME},
        {"hardcore, died", false, fnStatus(0x0C, 0), 0, 1, 0, SYSERROR_DEADHARDCORE},
        {"hardcore into softcore", false, fnStatus(0x04, 0), 0, 0, 0, SYSERROR_HARDCOREJOINSOFTCORE},
        {"softcore into hardcore", false, [](SaveBytes*) {}, 0, 1, 0, SYSERROR_SOFTCOREJOINHARDCORE},
        {"classic progression 3, nightmare", false, fnStatus(3 << 8, 0), 0, 0, 1, SYSERROR_NIGHTMARELOCKED},
        {"classic progression 4, nightmare", false, fnStatus(4 << 8, 0), 0, 0, 1, SYSERROR_NONE},
        {"expansion progression 9, hell", true, fnStatus(9 << 8, 0), 1, 0, 2, SYSERROR_HELLLOCKED},
        {"header only, new", false,
         [fnStatus](SaveBytes* pv)
         {
             // 335 bytes is the header alone, and with the new-character bit that is a complete
             // save. The row after it adds one byte and is refused, so the length must fit
             // exactly. The cut comes first because fnStatus seals the save at its final size.
             pv->resize(335);
             fnStatus(1, 0)(pv);
         },
         0, 0, 0, -1},
        {"header only, new, one byte more", false,
         [fnStatus](SaveBytes* pv)
         {
             pv->resize(336);
             fnStatus(1, 0)(pv);
         },
         0, 0, 0, SYSERROR_BADHEADER},
        {"cut in quests", false, fnCut(kQuests + 100), 0, 0, 0, SYSERROR_BADQUESTS},
        {"cut in waypoints", false, fnCut(kWaypoints + 40), 0, 0, 0, SYSERROR_BADWAYPOINTS},
        {"cut in intro", false, fnCut(kIntro + 10), 0, 0, 0, SYSERROR_BADINTRO},
        {"cut in stats", false, fnCut(kStats + 3), 0, 0, 0, SYSERROR_BADSTATS},
        {"cut in skills", false, fnCut(nSkills + 3), 0, 0, 0, SYSERROR_BADSKILLS},
        {"cut in items", false, fnCut(nItems + 8), 0, 0, 0, SYSERROR_BADITEMS},
        {"cut in corpses", false, fnCut(nCorpse + 2), 0, 0, 0, SYSERROR_BADCORPSE},
        {"expansion save ends before hireling items", true, fnCut(nCorpse + 4), 1, 0, 0, SYSERROR_NONE},
    };
    for (const Case& tCase : tCases)
    {
        SCOPED_TRACE(tCase.szName);
        // A copy for each case, so that no change reaches the next one.
        SaveBytes vSave = tCase.bExpansionSave ? vExpansion : vClassic;
        tCase.fnMutate(&vSave);
        m_ptGame->dwExpansion = tCase.dwExpansion;
        m_ptGame->bDifficulty = tCase.bDifficulty;
        m_ptGame->ptArena->dwFlags = tCase.dwHardcoreGame != 0 ? ARENA_FLAG_HARDCORE : 0;
        size_t nBlocks = 0;
        // Starts as a junk value that is not null. A refusal that forgot to clear the result would
        // then fail the check further down, which expects null with an error.
        HUNIT hLoaded = reinterpret_cast<HUNIT>(1);
        const int32_t nError = Load(vSave, &hLoaded, &nBlocks);
        // Read before tRemove takes the client out, so that freeing the client cannot hide blocks
        // the load left behind.
        const size_t nBlocksAfter = PaluGetPoolBlockCount(m_ptGame->hMemPool);
        struct SRemove
        {
            SGAMEDATA* ptGame;
            uint32_t dwClientId;
            // Runs at the end of each pass, whether it ends normally, by the continue or by a
            // failed ASSERT, so no client stays in the game for the next case.
            ~SRemove() { ClientRemoveFromGame(ptGame, dwClientId, 0); }
        } const tRemove{m_ptGame, m_dwClientId};
        if (tCase.nError < 0)
        {
            ASSERT_EQ(nError, 0);
            ASSERT_NE(hLoaded, nullptr);
            EXPECT_EQ(StatsGetUnitBaseStat(hLoaded, STAT_LEVEL, 0), 1);
            // A new character holds its class's starting items.
            int nStartItems = 0;
            for (const SCHARSTARTITEM& tEntry : sgptDataTables->ptCharStats[UnitGetClass(hLoaded)].tItems)
            {
                // An entry whose code has no item row, such as an unused slot, adds nothing to the
                // expected number.
                nStartItems += DataTablesGetItemStatsByCode(tEntry.dwItemCode, nullptr) != nullptr
                                   ? tEntry.nItemCount
                                   : 0;
            }
            // Keeps the comparison below from passing as 0 against 0 for a class without starting
            // items.
            EXPECT_GT(nStartItems, 0);
            EXPECT_EQ(INVENTORYGetItemCount(hLoaded->ptInventory), nStartItems);
            continue;
        }
        EXPECT_EQ(nError, tCase.nError);
        // Ties the two results together: a player comes back exactly when the error is 0.
        EXPECT_EQ(hLoaded != nullptr, nError == 0);
        if (nError != 0)
        {
            // A refusal leaves no player and no item behind.
            EXPECT_EQ(nBlocksAfter, nBlocks);
        }
    }
}

// Covers the save that goes through the host's callbacks: a changed character is handed over, an
// unchanged one is just reported, and the saving switch stops both the save and its callback.
TEST_F(PlrSaveTest, SavingGoesToTheHostOnlyWhenTheCharacterChanged)
{
    static int snSaves = 0;
    static int snUnchanged = 0;
    static uint32_t sdwSize = 0;
    // The counters are static because the host table takes plain function pointers, so the lambdas
    // cannot capture. Static values outlive the test, so they are reset for a repeated run.
    snSaves = snUnchanged = 0;
    katest::HostCallbacks tCallbacks;
    tCallbacks.Table()->fpSaveDatabaseCharacter =
        [](uint32_t*, const char*, const char*, const void* pBlock, uint32_t dwSize, uint32_t)
    {
        ++snSaves;
        sdwSize = dwSize;
        // The block starts with its own size as a 2-byte little-endian number that counts those
        // two bytes too. A save of 900 bytes would arrive as 902, with 86 03 in front.
        EXPECT_EQ(katest::SaveFixture::GetLE(
                      SaveBytes(static_cast<const uint8_t*>(pBlock), static_cast<const uint8_t*>(pBlock) + 2),
                      0, 2),
                  dwSize);
    };
    tCallbacks.Table()->fpCharacterSaved = [](uint32_t*, const char*, const char*) { ++snUnchanged; };
    SCLIENT* ptClient = nullptr;
    HUNIT hPlayer = PlayerWithClient(&ptClient);
    EXPECT_EQ(PLAYERSAVESavePlayer(m_ptGame, hPlayer, "Tester", 0), 1);
    Win32AdvanceClock(5000); // a later writing time changes nothing that counts
    // 0 means that nothing needed saving. The host still hears of it through fpCharacterSaved,
    // which is why snUnchanged goes up while snSaves stays at 1.
    EXPECT_EQ(PLAYERSAVESavePlayer(m_ptGame, hPlayer, "Tester", 0), 0);
    EXPECT_EQ(snSaves, 1);
    EXPECT_EQ(snUnchanged, 1);
    EXPECT_EQ(sdwSize, static_cast<uint32_t>(ClientGetSaveSize(ptClient) + 2));
    StatsSetUnitStat(hPlayer, STAT_GOLD, 77, 0);
    EXPECT_EQ(PLAYERSAVESavePlayer(m_ptGame, hPlayer, "Tester", 0), 1);
    EXPECT_EQ(snSaves, 2);

    // The switch off: nothing reaches the host.
    StatsSetUnitStat(hPlayer, STAT_GOLD, 78, 0);
    auto* pfnSwitch = reinterpret_cast<void (*)(int32_t)>(KaGameGetExport(10036));
    // Checked before the call: an ordinal that led to another function would otherwise be called
    // through a pointer of the wrong type.
    ASSERT_EQ(pfnSwitch, &PLAYERSAVESetSavingEnabled);
    pfnSwitch(0);
    auto* pfnSaveNow = reinterpret_cast<int32_t (*)(SGAMEDATA*, HUNIT, const char*)>(KaGameGetExport(10029));
    ASSERT_EQ(pfnSaveNow, &PLAYERSAVESaveNow);
    EXPECT_EQ(pfnSaveNow(m_ptGame, hPlayer, "Tester"), 0);
    // The switch takes no game or player, so it has to be turned on again here or it would stay
    // off for the tests that follow.
    pfnSwitch(1);
    EXPECT_EQ(snSaves, 2);
    // The gold of 78 was not saved while the switch was off, so the character still counts as
    // changed and this call saves it.
    EXPECT_EQ(pfnSaveNow(m_ptGame, hPlayer, "Tester"), 1);
    EXPECT_EQ(snSaves, 3);
}

TEST_F(PlrSaveTest, TheClientKeepsItsSaveWhateverTheSwitch)
{
    m_ptGame->bGameType = 1;
    SCLIENT* ptClient = nullptr;
    HUNIT hPlayer = PlayerWithClient(&ptClient);
    PLAYERSAVESetSavingEnabled(0);
    // With this game type the save goes to the client, and the result is 1 although saving is off.
    // The switch is turned on again right after the call, before the checks.
    EXPECT_EQ(PLAYERSAVESavePlayer(m_ptGame, hPlayer, "Tester", 0), 1);
    PLAYERSAVESetSavingEnabled(1);
    EXPECT_TRUE(ClientIsSendingSave(ptClient));
    EXPECT_EQ(Stable(SaveBytes(ClientGetSaveBuffer(ptClient),
                               ClientGetSaveBuffer(ptClient) + ClientGetSaveSize(ptClient))),
              Stable(Write(hPlayer)));
}

// Saves a small character first and then makes it too big. The failed save must leave the client's
// buffer with the bytes of the first one.
TEST_F(PlrSaveTest, ACharacterTooBigFailsAndKeepsTheLastSave)
{
    katest::LogCapture tLog;
    const katest::HostCallbacks tCallbacks; // the server's lines reach the log
    m_ptGame->bGameType = 1;
    SCLIENT* ptClient = nullptr;
    HUNIT hPlayer = PlayerWithClient(&ptClient);
    EXPECT_EQ(PLAYERSAVESavePlayer(m_ptGame, hPlayer, "Tester", 0), 1);
    const SaveBytes vLast(ClientGetSaveBuffer(ptClient),
                          ClientGetSaveBuffer(ptClient) + ClientGetSaveSize(ptClient));
    // Fill corpses with rings until the items pass the buffer.
    for (int nCorpse = 0; nCorpse < SAVE_MAX_CORPSES; ++nCorpse)
    {
        HUNIT hCorpse = AddCorpse(hPlayer, "rin", 0, 0);
        for (int32_t nPage : {0, 3, 4})
        {
            for (int i = 0; i < 100; ++i)
            {
                HUNIT hItem = NewGameItem("rin");
                // Tries a field of 10 by 10 cells on each page, so i = 37 is column 7, row 3.
                // Cells the page does not have, or that are taken, refuse the ring, which is then
                // freed.
                if (!ToGrid(hCorpse, hItem, i % 10, i / 10, nPage))
                {
                    SUnitFreeUnit(m_ptGame, hItem);
                }
            }
        }
    }
    // The second argument is the result expected from the writer, so this confirms error 4 before
    // the same failure is tried through the normal save call.
    Write(hPlayer, 4); // the corpse item lists no longer fit
    // The result is 1 even though nothing new was stored. The failure shows in the log line and in
    // the unchanged buffer, so a caller cannot tell it from this value.
    EXPECT_EQ(PLAYERSAVESavePlayer(m_ptGame, hPlayer, "Tester", 0), 1);
    EXPECT_EQ(
        SaveBytes(ClientGetSaveBuffer(ptClient), ClientGetSaveBuffer(ptClient) + ClientGetSaveSize(ptClient)),
        vLast);
    EXPECT_GE(tLog.Count("[SAVE ERROR] Tester could not be saved (error 4); the last save is kept"), 1u);
}

// Tries one name that points out of the save folder and one good name, then loads the good one
// back from its file.
TEST_F(PlrSaveTest, FileSavesStayInTheirFolderAndLoadBack)
{
    const katest::ScratchDir tFolder;
    char szOldFolder[1024];
    // The save path is shared by the whole process, so the old one is kept here and put back at
    // the end.
    PaluGetSavePath(szOldFolder, sizeof(szOldFolder));
    // The save folder lies one level below the scratch folder, so a file written through "../x"
    // would land in the scratch folder and appear in the listing.
    PaluSetSavePath((tFolder.Path() / "saves").c_str());
    std::filesystem::create_directories(tFolder.Path() / "saves");
    SCLIENT* ptClient = nullptr;
    HUNIT hPlayer = PlayerWithClient(&ptClient);
    EXPECT_EQ(PLAYERSAVESavePlayer(m_ptGame, hPlayer, "../x", 0), 1);
    EXPECT_EQ(PLAYERSAVESavePlayer(m_ptGame, hPlayer, "Tester", 0), 1);
    std::vector<std::string> vFiles;
    for (const auto& tEntry : std::filesystem::recursive_directory_iterator(tFolder.Path()))
    {
        vFiles.push_back(std::filesystem::relative(tEntry.path(), tFolder.Path()).string());
    }
    // Directory entries come in no fixed order, so they are sorted before being compared with the
    // exact list.
    std::sort(vFiles.begin(), vFiles.end());
    EXPECT_EQ(vFiles, (std::vector<std::string>{"saves", "saves/Tester.kas"}));

    // A second client with no save buffer, so the character has to come from the file just
    // written.
    SCLIENT* ptOther = ClientAddToGame(m_ptGame, ++m_dwClientId, 0, "Tester", "", 0, 0);
    HUNIT hLoaded = nullptr;
    EXPECT_EQ(PLAYERSAVELoadPlayer(m_ptGame, ptOther, "Tester", 1, &hLoaded), 0);
    EXPECT_NE(hLoaded, nullptr);
    PaluSetSavePath(szOldFolder);
}

// With no host callback table the server's own lines are mostly dropped; a
// save that cannot be written still reaches the log, so a stand-alone host
// can tell its operator: which step failed (making the new file, writing it,
// putting it in place of the last save) and why. The last save stays as it
// was, and no new file is left half written.
TEST_F(PlrSaveTest, AFileSaveThatFailsReachesTheLogWithoutAHost)
{
    const katest::ScratchDir tFolder;
    char szOldFolder[1024];
    PaluGetSavePath(szOldFolder, sizeof(szOldFolder));
    SCLIENT* ptClient = nullptr;
    HUNIT hPlayer = PlayerWithClient(&ptClient);
    const std::string sLastSave = "the last save";
    const struct
    {
        const char* szCase;
        uint64_t nLimit; // a file size limit while saving, 0 for none
        // The line after the folder's path; "@" stands for the folder.
        const char* szLine;
    } tCases[] = {
        // The save folder is a regular file: nothing can be made in it.
        {"not a folder", 0,
         "Unable to open player save file @/Tester.kas: cannot create @/Tester.kas.new: Not a directory; the "
         "last save is kept"},
        {"a full device", 0,
         "[SAVE ERROR] Tester could not be saved: writing @/Tester.kas.new failed: No space left on device; "
         "the "
         "last save is kept"},
        {"a file size limit", 100,
         "[SAVE ERROR] Tester could not be saved: writing @/Tester.kas.new failed: File too large; the last "
         "save is kept"},
        {"a folder in the save's place", 0,
         "[SAVE ERROR] Tester could not be saved: renaming @/Tester.kas.new to @/Tester.kas failed: Is a "
         "directory; the last save is kept"},
    };
    int nCase = 0;
    for (const auto& tCase : tCases)
    {
        // Each case gets its own numbered folder, so what one case leaves behind cannot affect
        // another.
        const std::filesystem::path tSaves = tFolder.Path() / std::to_string(++nCase);
        const std::string sCase = tCase.szCase;
        if (sCase == "not a folder")
        {
            tFolder.Write(std::to_string(nCase), "not a folder");
        }
        else if (sCase == "a folder in the save's place")
        {
            // A file cannot be renamed onto a folder, so this makes the last step fail after the
            // new file has been written in full. The file inside shows afterwards that the folder
            // was left alone.
            tFolder.Write(std::to_string(nCase) + "/Tester.kas/kept", sLastSave);
        }
        else
        {
            tFolder.Write(std::to_string(nCase) + "/Tester.kas", sLastSave);
        }
        if (sCase == "a full device")
        {
            // On Linux /dev/full can be opened but answers each write with "No space left on
            // device". With the link waiting under the new file's name, opening succeeds and
            // writing fails.
            std::filesystem::create_symlink("/dev/full", tSaves / "Tester.kas.new");
        }
        PaluSetSavePath(tSaves.c_str());
        const katest::LogCapture tLog;
        {
            // The limit lives in its own block and is gone before the checks below. 100 bytes is
            // less than the save's 335-byte header, so the write must run into it.
            std::optional<katest::FileSizeLimit> tLimit;
            if (tCase.nLimit != 0)
            {
                tLimit.emplace(tCase.nLimit);
            }
            EXPECT_EQ(PLAYERSAVESavePlayer(m_ptGame, hPlayer, "Tester", 0), 1) << sCase;
        }
        std::string sLine = tCase.szLine;
        // The search starts again from the front after each replacement, so the folder's path must
        // not contain '@' itself.
        for (size_t nAt = sLine.find('@'); nAt != std::string::npos; nAt = sLine.find('@'))
        {
            sLine.replace(nAt, 1, tSaves.string());
        }
        EXPECT_EQ(tLog.Count(sLine), 1u) << sCase << ": " << testing::PrintToString(tLog.Lines());
        std::error_code tError;
        // symlink_status looks at the link itself; following it would find /dev/full and not the
        // leftover link. The error code form keeps the first case, where the parent is a file,
        // from throwing.
        EXPECT_FALSE(
            std::filesystem::exists(std::filesystem::symlink_status(tSaves / "Tester.kas.new", tError)))
            << sCase;
        // Two kinds of last save are checked: the folder with its file, and the plain file. In the
        // first case the save folder is itself a file and holds no last save, so neither branch
        // applies.
        if (std::filesystem::is_directory(tSaves / "Tester.kas"))
        {
            EXPECT_EQ(tFolder.Read(std::to_string(nCase) + "/Tester.kas/kept"), sLastSave) << sCase;
        }
        else if (std::filesystem::is_directory(tSaves))
        {
            EXPECT_EQ(tFolder.Read(std::to_string(nCase) + "/Tester.kas"), sLastSave) << sCase;
        }
    }
    // A folder that can be written to, so the bad name is the one thing left that can make this
    // save fail.
    PaluSetSavePath(tFolder.Path().c_str());
    const katest::LogCapture tLog;
    EXPECT_EQ(PLAYERSAVESavePlayer(m_ptGame, hPlayer, "../x", 0), 1);
    EXPECT_EQ(tLog.Count("[SAVE ERROR] the name '../x' cannot name a save file"), 1u);
    PaluSetSavePath(szOldFolder);
}

// Only a save file that is not there makes a new character. One that is there
// but cannot be opened or read (even by root: a link that loops, a folder in
// its place, a save folder that is a file) refuses the join with join error 14
// and a line naming it, and stays as it was: no new character is saved over it.
TEST_F(PlrSaveTest, ASaveThatCannotBeReadRefusesTheJoinAndStays)
{
    const katest::ScratchDir tFolder;
    char szOldFolder[1024];
    PaluGetSavePath(szOldFolder, sizeof(szOldFolder));
    const std::filesystem::path tSaves = tFolder.Path() / "saves";
    std::filesystem::create_directories(tSaves / "Folder.kas");
    // The link's target is its own name in the same folder, so following it goes round until the
    // system gives up.
    std::filesystem::create_symlink("Loop.kas", tSaves / "Loop.kas");
    const std::filesystem::path tNotAFolder = tFolder.Write("file", "not a folder");
    const struct
    {
        std::filesystem::path tFolder;
        const char* szName;
        const char* szWhy; // nullptr: a new character
    } tCases[] = {
        {tSaves, "Loop", "Too many levels of symbolic links"},
        {tSaves, "Folder", "Is a directory"},
        {tNotAFolder, "Lost", "Not a directory"},
        {tSaves, "Missing", nullptr},
    };
    for (const auto& tCase : tCases)
    {
        PaluSetSavePath(tCase.tFolder.c_str());
        SCLIENT* ptClient = ClientAddToGame(m_ptGame, ++m_dwClientId, 0, tCase.szName, "", 0, 0);
        const katest::LogCapture tLog;
        HUNIT hPlayer = nullptr;
        const int32_t nResult = PLAYERSAVELoadPlayer(m_ptGame, ptClient, tCase.szName, 0, &hPlayer);
        if (tCase.szWhy == nullptr)
        {
            EXPECT_EQ(nResult, 0) << tCase.szName;
            ASSERT_NE(hPlayer, nullptr) << tCase.szName;
            // The missing file is the one case that may go on to save. The file it makes is
            // checked at the end, beside the ones that had to stay.
            EXPECT_EQ(PLAYERSAVESavePlayer(m_ptGame, hPlayer, tCase.szName, 0), 1);
            continue;
        }
        EXPECT_EQ(nResult, SYSERROR_BADSAVE) << tCase.szName;
        EXPECT_EQ(hPlayer, nullptr) << tCase.szName;
        const std::string sPath = (tCase.tFolder / tCase.szName).string() + ".kas";
        EXPECT_EQ(tLog.Count("[SAVE ERROR] cannot read the save file " + sPath + ": " + tCase.szWhy +
                             "; the join is refused and the file kept"),
                  1u)
            << tCase.szName << ": " << testing::PrintToString(tLog.Lines());
    }
    // is_symlink does not follow the link, so this sees whether the link itself is still there and
    // was not replaced by a saved file.
    EXPECT_TRUE(std::filesystem::is_symlink(tSaves / "Loop.kas"));
    EXPECT_TRUE(std::filesystem::is_directory(tSaves / "Folder.kas"));
    EXPECT_TRUE(std::filesystem::is_regular_file(tSaves / "Missing.kas"));
    EXPECT_TRUE(std::filesystem::is_regular_file(tNotAFolder));
    PaluSetSavePath(szOldFolder);
}

} // namespace

namespace
{

TEST_F(PlrSaveTest, AnEnteringPlayerMeetsTheOthersAndTheirCorpses)
{
    SCLIENT* ptOld = nullptr;
    HUNIT hOld = PlayerWithClient(&ptOld);
    AddCorpse(hOld, "rin", 0, 0);
    SCLIENT* ptNew = nullptr;
    PlayerWithClient(&ptNew);
    // The results are thrown away on purpose: the two calls clear out what setting up the players
    // has sent, so the exact lists below hold just the messages of the announcement.
    SentIds(ptOld);
    SentIds(ptNew);
    SrvAnnounceNewPlayer(m_ptGame, ptNew);
    // The other player, its corpse, the new player itself, then every score.
    EXPECT_EQ(SentIds(ptNew), (std::vector<uint8_t>{SCMD_PLAYERJOINED, SCMD_CORPSE, SCMD_PLAYERJOINED,
                                                    SCMD_ARENASCORE, SCMD_ARENASCORE}));
    // The older player hears of the newcomer once and gets neither a corpse nor scores.
    EXPECT_EQ(SentIds(ptOld), std::vector<uint8_t>{SCMD_PLAYERJOINED});
}

} // namespace
