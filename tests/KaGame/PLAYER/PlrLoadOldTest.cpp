// Character saves of versions 71 to 91: the header checks and section
// refusals, the values read and mapped, the hireling experience scale, damage
// past the skills section, and a round trip into the current format.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "SaveFixture.h"
#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/Hirelings.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/QuestRecord/QuestRecord.h"
#include "KaCommon/SKILLS/SkillsUse.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaGame/GAME/Arena.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/JoinErrors.h"
#include "support/OldSave.h"
#include "support/ScriptedClient.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace PlrLoadOldTestLocal
{

namespace
{

using katest::OldSaveFields;
using katest::SaveBytes;

// Each test edits an OldSaveFields, turns it into bytes with katest::OldSaveBuild and hands those
// to ReadOld, which plays a client joining with that save. m_ptClient then points at the client of
// the latest read, so hotkeys are checked through it before the next ReadOld call replaces it.
class PlrLoadOldTest : public katest::SaveFixture
{
protected:
    // Gives the smallest character the tests start from: no skill points and the single stat pair
    // {12, 5}, which is level 5. Several checks recognise a loaded save by that 5, and the byte
    // offsets in the join error table rely on there being one stat.
    OldSaveFields Fields(uint32_t dwVersion = 89)
    {
        OldSaveFields t;
        t.dwVersion = dwVersion;
        // The vector has one level per skill of class 0. A test that changes wClass has to size it
        // again for the new class.
        t.vSkillLevels.assign(static_cast<size_t>(SkillsGetClassSkillCount(0)), 0);
        t.vStats = {{12, 5}};
        // The trailing hotkeys exist from version 73 and the switch skills from 82, so a version
        // 71 or 72 save gets no trailing bytes here.
        if (dwVersion >= 73)
        {
            t.vTrailing = katest::OldSaveTrailing({}, dwVersion >= 82, 0, 0);
        }
        return t;
    }

    // Reads the old save as a new client: the join error; *pnBlocks the pool
    // blocks before the read.
    int32_t ReadOld(const SaveBytes& vSave, HUNIT* phPlayer, size_t* pnBlocks = nullptr,
                    const char* szName = "Tester")
    {
        // One reading client at a time: the game holds few clients.
        if (m_ptClient != nullptr)
        {
            ClientRemoveFromGame(m_ptGame, m_dwReaderId, 0);
        }
        // Each read joins under a fresh id taken from the fixture's counter, and m_dwReaderId
        // remembers it so that the next read can remove this client.
        m_dwReaderId = ++m_dwClientId;
        m_ptClient = ClientAddToGame(m_ptGame, m_dwReaderId, 0, szName, "", 0, 0);
        ClientSetUnitCached(m_ptClient);
        // The count is taken after the client has joined, so the client's own blocks are part of
        // the baseline and a refused save must bring the pool back to exactly this number.
        if (pnBlocks != nullptr)
        {
            *pnBlocks = PaluGetPoolBlockCount(m_ptGame->hMemPool);
        }
        return PLAYERSAVEReadOldSave(m_ptGame, m_ptClient, vSave.data(), static_cast<int32_t>(vSave.size()),
                                     phPlayer);
    }

    // A character with a few items, written as the item list of a save.
    SaveBytes ItemList(HUNIT* phSource)
    {
        // Puts one item in each kind of place: two in the inventory grid, one worn and one in the
        // belt. The source player stays in the game, because callers compare the loaded character
        // with it, and ReadOld removes only its own reader.
        SCLIENT* ptClient = nullptr;
        HUNIT hPlayer = PlayerWithClient(&ptClient);
        EXPECT_TRUE(ToGrid(hPlayer, NewGameItem("rin"), 0, 0, kInventoryPage));
        EXPECT_TRUE(ToGrid(hPlayer, NewGameItem("amu"), 3, 1, kInventoryPage));
        EXPECT_TRUE(ToBody(hPlayer, NewGameItem("cap"), 1));
        EXPECT_TRUE(ToBelt(hPlayer, NewGameItem("hp1"), 2));
        SaveBytes vList(SAVE_BUFFER_SIZE);
        const int32_t nUsed = PLAYERSAVEWriteItemList(m_ptGame, hPlayer, vList.data(),
                                                      static_cast<int32_t>(vList.size()), 0, 0);
        // Four bytes are just the list marker and the count, so a larger result shows that item
        // records were written.
        EXPECT_GT(nUsed, 4);
        // A negative result would turn into a huge size_t, so it is raised to 0 and gives an empty
        // list.
        vList.resize(static_cast<size_t>(std::max(nUsed, 0)));
        *phSource = hPlayer;
        return vList;
    }

    // Turns what a player holds into list bytes, so that two characters' items can be compared
    // with one equality check on contents and positions as the writer stores them.
    SaveBytes SavedItems(HUNIT hPlayer)
    {
        SaveBytes vList(SAVE_BUFFER_SIZE);
        const int32_t nUsed = PLAYERSAVEWriteItemList(m_ptGame, hPlayer, vList.data(),
                                                      static_cast<int32_t>(vList.size()), 0, 0);
        vList.resize(static_cast<size_t>(std::max(nUsed, 0)));
        return vList;
    }

    SCLIENT* m_ptClient = nullptr;
    uint32_t m_dwReaderId = 0;
};

// Runs a table of damaged or unsuitable saves, each against its own game settings. A case ends in
// one of three ways: a refusal with its join error, a normal load at level 5, or a new character
// in place of the saved one.
TEST_F(PlrLoadOldTest, HeaderAndSectionsAnswerTheirJoinErrors)
{
    using Edit = std::function<void(OldSaveFields*, SaveBytes*)>;
    // Wraps a change to the fields, which takes effect before the save is built. The byte argument
    // is ignored.
    auto fnField = [](std::function<void(OldSaveFields*)> fn) -> Edit
    { return [fn](OldSaveFields* pt, SaveBytes*) { fn(pt); }; };
    auto fnBytes = [](std::function<void(SaveBytes*)> fn) -> Edit
    {
        return [fn](OldSaveFields*, SaveBytes* pv)
        {
            // Every edit runs twice, first with an empty byte vector and then with the built save.
            // Without this check the first run would index into an empty vector.
            if (!pv->empty()) // edits of the built bytes
            {
                fn(pv);
            }
        };
    };
    // As the cases below use it, 0x01 marks a new character, 0x04 hardcore, 0x08 died, 0x20
    // expansion and 0x40 ladder, while the progression starts at bit 8.
    auto fnStatus = [fnField](uint32_t dwStatus)
    { return fnField([dwStatus](OldSaveFields* pt) { pt->dwStatus = dwStatus; }); };
    struct Case
    {
        const char* szName;
        Edit fnEdit;
        bool bHost;
        uint32_t dwExpansion;
        uint32_t dwLadder;
        uint32_t dwArena;
        uint8_t bDifficulty;
        int32_t nError; // -1: a new character of the client's class
    };
    // With the single default stat the stats section is 9 bytes long: kOldStats + 9 is the first
    // byte of the skills marker, and a cut at kOldStats + 7 drops the end of the value. In
    // bActByte the difficulty sits above the low four bits, so 0x30 means difficulty 3. The same
    // header size of 128 gives a new character in a host game and SYSERROR_BADSAVE elsewhere.
    const Case tCases[] = {
        {"129 bytes", fnBytes([](SaveBytes* pv) { pv->resize(129); }), false, 0, 0, 0, 0, SYSERROR_BADHEADER},
        {"header size 128, host", fnField([](OldSaveFields* pt) { pt->wHeaderSize = 128; }), true, 0, 0, 0, 0,
         -1},
        {"header size 128", fnField([](OldSaveFields* pt) { pt->wHeaderSize = 128; }), false, 0, 0, 0, 0,
         SYSERROR_BADSAVE},
        {"version 70, host", fnField([](OldSaveFields* pt) { pt->dwVersion = 70; }), true, 0, 0, 0, 0,
         SYSERROR_BADHEADER},
        {"version 97", fnField([](OldSaveFields* pt) { pt->dwVersion = 97; }), false, 0, 0, 0, 0,
         SYSERROR_BADSAVEVERSION},
        {"name in other case", fnField([](OldSaveFields* pt) { pt->sName = "TESTER"; }), false, 0, 0, 0, 0,
         SYSERROR_NONE},
        {"name differs", fnField([](OldSaveFields* pt) { pt->sName = "Other"; }), false, 0, 0, 0, 0,
         SYSERROR_BADSAVEVERSION},
        {"expansion in classic", fnStatus(0x20), false, 0, 0, 0, 0, SYSERROR_NOTEXPANSIONGAME},
        {"classic in expansion", fnStatus(0), false, 1, 0, 0, 0, SYSERROR_EXPANSIONGAME},
        {"ladder outside ladder", fnStatus(0x40), false, 0, 0, 0, 0, SYSERROR_NOTLADDERGAME},
        {"no ladder in ladder", fnStatus(0), false, 0, 1, 0, 0, SYSERROR_LADDERGAME},
        {"hardcore died", fnStatus(0x0C), false, 0, 0, ARENA_FLAG_HARDCORE, 0, SYSERROR_DEADHARDCORE},
        {"hardcore in softcore", fnStatus(0x04), false, 0, 0, 0, 0, SYSERROR_HARDCOREJOINSOFTCORE},
        {"softcore in hardcore", fnStatus(0), false, 0, 0, ARENA_FLAG_HARDCORE, 0,
         SYSERROR_SOFTCOREJOINHARDCORE},
        {"progression 7, hell", fnStatus(7 << 8), false, 0, 0, 0, 2, SYSERROR_HELLLOCKED},
        {"expansion progression 4, nightmare", fnStatus(0x20 | 4 << 8), false, 1, 0, 0, 1,
         SYSERROR_NIGHTMARELOCKED},
        {"expansion progression 8, hell", fnStatus(0x20 | 8 << 8), false, 1, 0, 0, 2, SYSERROR_NONE},
        {"new character", fnStatus(0x01), false, 0, 0, 0, 0, -1},
        {"act 5", fnField([](OldSaveFields* pt) { pt->bActByte = 5; }), false, 0, 0, 0, 0,
         SYSERROR_BADHEADER},
        {"difficulty 3", fnField([](OldSaveFields* pt) { pt->bActByte = 0x30; }), false, 0, 0, 0, 0,
         SYSERROR_BADHEADER},
        {"class 9", fnField([](OldSaveFields* pt) { pt->wClass = 9; }), false, 0, 0, 0, 0,
         SYSERROR_BADHEADER},
        {"stat count 17, host", fnField([](OldSaveFields* pt) { pt->wStatCount = 17; }), true, 0, 0, 0, 0,
         -1},
        {"quest marker", fnBytes([](SaveBytes* pv) { (*pv)[katest::kOldQuests] ^= 1; }), false, 0, 0, 0, 0,
         SYSERROR_BADQUESTS},
        {"waypoint history 0x103", fnBytes([](SaveBytes* pv) { (*pv)[katest::kOldWaypoints + 8] = 3; }),
         false, 0, 0, 0, 0, SYSERROR_BADWAYPOINTS},
        {"intro marker", fnBytes([](SaveBytes* pv) { (*pv)[katest::kOldIntro] ^= 1; }), false, 0, 0, 0, 0,
         SYSERROR_BADINTRO},
        {"stats marker", fnBytes([](SaveBytes* pv) { (*pv)[katest::kOldStats] ^= 1; }), false, 0, 0, 0, 0,
         SYSERROR_BADSTATS},
        {"skills marker", fnBytes([](SaveBytes* pv) { (*pv)[katest::kOldStats + 9] ^= 1; }), false, 0, 0, 0,
         0, SYSERROR_BADSKILLS},
        {"stats cut inside a value", fnBytes([](SaveBytes* pv) { pv->resize(katest::kOldStats + 7); }), false,
         0, 0, 0, 0, SYSERROR_BADSTATS},
    };
    for (const Case& tCase : tCases)
    {
        SCOPED_TRACE(tCase.szName);
        OldSaveFields tFields = Fields();
        SaveBytes vUnused;
        // This first run lets field edits change tFields before the build. The second run, after
        // the build, is the one that reaches byte edits; a field edit repeated there no longer
        // affects vSave.
        tCase.fnEdit(&tFields, &vUnused);
        SaveBytes vSave = katest::OldSaveBuild(tFields);
        tCase.fnEdit(&tFields, &vSave);
        // All the game settings are written for every case, so none carries over from the case
        // before.
        m_ptGame->dwExpansion = tCase.dwExpansion;
        m_ptGame->dwLadder = tCase.dwLadder;
        m_ptGame->ptArena->dwFlags = tCase.dwArena;
        m_ptGame->bDifficulty = tCase.bDifficulty;
        katest::HostCallbacks tHost(tCase.bHost);
        // The handle starts as a non-null dummy, so a refusal passes only if the reader itself
        // sets it to null.
        HUNIT hLoaded = reinterpret_cast<HUNIT>(1);
        size_t nBlocks = 0;
        const int32_t nError = ReadOld(vSave, &hLoaded, &nBlocks);
        if (tCase.nError < 0)
        {
            ASSERT_EQ(nError, 0);
            ASSERT_NE(hLoaded, nullptr);
            // The save says level 5, so any other level shows that the saved stats were not
            // applied to the new character.
            EXPECT_NE(StatsGetUnitBaseStat(hLoaded, STAT_LEVEL, 0), 5);
            continue;
        }
        EXPECT_EQ(nError, tCase.nError);
        EXPECT_EQ(hLoaded != nullptr, nError == 0);
        if (nError != 0)
        {
            // A refusal leaves no player unit and nothing else behind.
            EXPECT_EQ(PaluGetPoolBlockCount(m_ptGame->hMemPool), nBlocks);
            EXPECT_EQ(ClientGetPlayerUnit(m_ptClient, 1), nullptr);
        }
        else
        {
            EXPECT_EQ(StatsGetUnitBaseStat(hLoaded, STAT_LEVEL, 0), 5);
        }
    }
}

// Loads a version 82 save, the first with both the later hotkeys and the switch skills, and checks
// how skill numbers are shifted, how stats land in their places and what becomes of values out of
// range.
TEST_F(PlrLoadOldTest, ValuesAreReadAndMapped)
{
    const int32_t nSkills = sgptDataTables->nSkillStats;
    // Old skill 160 is expected as 160 + 65 = 225, which must be a row of the skill table for the
    // checks below to hold.
    ASSERT_GT(nSkills, 225);
    OldSaveFields tFields = Fields(82);
    // Two bytes describe a hotkey, the skill and then its flag. Bytes 0 and 1 give hotkey 0 skill
    // 160 with flag 1, byte 2 gives hotkey 1 the value 255 for no skill, and byte 4 gives hotkey 2
    // skill 216.
    tFields.bHotkeys[0] = 160;
    tFields.bHotkeys[1] = 1;
    tFields.bHotkeys[2] = 255;
    tFields.bHotkeys[4] = 216;
    // The ids are strength 0, level 12, gold 14 and stash gold 15. Energy is left out on purpose
    // of the check below: a stat missing from the save reads as 0.
    tFields.vStats = {{0, 30}, {12, 7}, {14, 99}, {15, 2000000000}};
    tFields.vTrailing = katest::OldSaveTrailing({160, 3}, true, 5, 0x10000);
    HUNIT hPlayer = nullptr;
    ASSERT_EQ(ReadOld(katest::OldSaveBuild(tFields), &hPlayer), 0);
    EXPECT_EQ(ClientGetHotkey(m_ptClient, 0)->nSkill, 225);
    EXPECT_EQ(ClientGetHotkey(m_ptClient, 0)->bFlag, 1);
    EXPECT_EQ(ClientGetHotkey(m_ptClient, 1)->nSkill, -1);
    // 216 shifts to 281. Whether that row exists depends on the loaded tables, and a number past
    // their end must leave the hotkey empty.
    EXPECT_EQ(ClientGetHotkey(m_ptClient, 2)->nSkill, 216 + 65 < nSkills ? 216 + 65 : -1);
    EXPECT_EQ(StatsGetUnitBaseStat(hPlayer, STAT_STRENGTH, 0), 30);
    EXPECT_EQ(StatsGetUnitBaseStat(hPlayer, STAT_LEVEL, 0), 7);
    EXPECT_EQ(StatsGetUnitBaseStat(hPlayer, STAT_GOLD, 0), 99);
    EXPECT_EQ(StatsGetUnitBaseStat(hPlayer, STAT_ENERGY, 0), 0);
    EXPECT_EQ(StatsGetUnitBaseStat(hPlayer, STAT_STASH_GOLD, 0), 0); // stash gold above its limit
    EXPECT_EQ(ClientGetHotkey(m_ptClient, 8)->nSkill, 225);
    // Low skill numbers such as 3 are kept as they are, unlike the 160 beside it.
    EXPECT_EQ(ClientGetHotkey(m_ptClient, 9)->nSkill, 3);
    // Starting from -2, which is neither a skill nor the -1 of an empty hotkey, shows that the
    // getter really wrote the value.
    int32_t nSkill = -2;
    uint32_t dwOwner = 0;
    UnitGetSwitchLeftSkill(hPlayer, &nSkill, &dwOwner);
    EXPECT_EQ(nSkill, 5);
    UnitGetSwitchRightSkill(hPlayer, &nSkill, &dwOwner);
    EXPECT_EQ(nSkill, 0); // names no skill

    // A level beyond the class's range is brought into it before the gold
    // limits and the experience table use it.
    OldSaveFields tHigh = Fields(82);
    // Read as a signed number this level is negative and ends up as 1, while the 100000 further
    // down ends up as the highest level of class 0.
    tHigh.vStats = {{12, -1677721591}, {14, 5}};
    ASSERT_EQ(ReadOld(katest::OldSaveBuild(tHigh), &hPlayer), 0);
    EXPECT_EQ(StatsGetUnitBaseStat(hPlayer, STAT_LEVEL, 0), 1);
    tHigh.vStats = {{12, 100000}};
    ASSERT_EQ(ReadOld(katest::OldSaveBuild(tHigh), &hPlayer), 0);
    EXPECT_EQ(StatsGetUnitBaseStat(hPlayer, STAT_LEVEL, 0), DataTablesGetMaxLevel(0));

    // Hotkeys 8..15 come from version 73, the switch skills from 82; a
    // hireling block of one 0 byte is followed directly by the hotkeys.
    struct Case
    {
        uint32_t dwVersion;
        bool bHotkeys;
        bool bSwitch;
    };
    for (const Case& tCase : {Case{72, false, false}, Case{80, true, false}, Case{82, true, true}})
    {
        SCOPED_TRACE(tCase.dwVersion);
        OldSaveFields t = Fields(tCase.dwVersion);
        // The hotkey and switch skill bytes are added for every version, even 72, so the reader
        // has to go by the version number and not by whether bytes are left over.
        t.vTrailing = katest::OldSaveTrailing({40}, true, 6, 7);
        HUNIT hLoaded = nullptr;
        ASSERT_EQ(ReadOld(katest::OldSaveBuild(t), &hLoaded), 0);
        EXPECT_EQ(ClientGetHotkey(m_ptClient, 8)->nSkill, tCase.bHotkeys ? 40 : -1);
        UnitGetSwitchLeftSkill(hLoaded, &nSkill, &dwOwner);
        // Where the version has no switch skills, the test asks only that the 6 from the extra
        // bytes was not taken up.
        EXPECT_EQ(nSkill == 6, tCase.bSwitch);
    }
}

// A character read from a save starts a new game: the credits of the game it
// left (flags 13 and 14) go for quests 0 to 40, and a reward still due
// (flag 1) marks the quest done before (flag 15). Quests 41 to 47 keep theirs.
TEST_F(PlrLoadOldTest, QuestRecordsLoseTheCreditsOfTheGameLeft)
{
    // Sets one flag in the built save. A difficulty takes 96 bytes, 48 quests of 16 flags, after a
    // 10-byte section head, with the lowest bit first. Difficulty 1, quest 5, flag 13 is bit 5 *
    // 16 + 13 = 93, so bit 5 of byte 96 + 11 = 107 behind the head.
    const auto fnSet = [](SaveBytes* pvSave, int32_t nDifficulty, int32_t nQuest, int32_t nFlag)
    {
        const int32_t nBit = nQuest * 16 + nFlag;
        (*pvSave)[katest::kOldQuests + 10 + static_cast<size_t>(nDifficulty * 96 + nBit / 8)] |=
            static_cast<uint8_t>(1u << (nBit % 8));
    };
    SaveBytes vSave = katest::OldSaveBuild(Fields(89));
    for (int32_t nDifficulty = 0; nDifficulty < 3; ++nDifficulty)
    {
        // Quests 40 and 41 stand on either side of the limit, so an off-by-one in the range shows
        // up.
        for (const int32_t nQuest : {1, 5, 40, 41, 45})
        {
            for (const int32_t nFlag : {1, 13, 14})
            {
                fnSet(&vSave, nDifficulty, nQuest, nFlag);
            }
        }
        // Quest 6 has credit 13 but no reward due. It must lose the credit without being marked
        // done before, and its unrelated flag 0 must survive.
        fnSet(&vSave, nDifficulty, 6, 13);
        fnSet(&vSave, nDifficulty, 6, 0);
    }
    HUNIT hPlayer = nullptr;
    ASSERT_EQ(ReadOld(vSave, &hPlayer), 0);
    for (int32_t nDifficulty = 0; nDifficulty < 3; ++nDifficulty)
    {
        HQUESTRECORD hRecord = UnitGetPlayerInfo(hPlayer)->ptQuestRecord[nDifficulty];
        for (const int32_t nQuest : {1, 5, 40, 41, 45})
        {
            SCOPED_TRACE(nQuest);
            // Quest 40 loses flags 13 and 14 and gains 15; quest 41 keeps both and does not gain
            // 15. Flag 1 stays set in either case, even after it has led to flag 15.
            const bool bKept = nQuest > 40;
            EXPECT_TRUE(QuestRecordGetFlag(hRecord, nQuest, 1));
            EXPECT_EQ(QuestRecordGetFlag(hRecord, nQuest, 13), bKept ? 1 : 0);
            EXPECT_EQ(QuestRecordGetFlag(hRecord, nQuest, 14), bKept ? 1 : 0);
            EXPECT_EQ(QuestRecordGetFlag(hRecord, nQuest, 15), bKept ? 0 : 1);
        }
        EXPECT_FALSE(QuestRecordGetFlag(hRecord, 6, 13));
        EXPECT_FALSE(QuestRecordGetFlag(hRecord, 6, 15)) << "no reward due";
        EXPECT_TRUE(QuestRecordGetFlag(hRecord, 6, 0));
    }
}

// Checks that a right skill taken from the save is not just selected but also started: an aura
// needs its repeating event on the unit, and needs it exactly once.
TEST_F(PlrLoadOldTest, ALoadedRightAuraTicks)
{
    constexpr uint16_t kAuraClass = 3;
    constexpr int32_t kAura = 97; // an aura of class 3
    constexpr int32_t kRightSkillTick = 8;
    OldSaveFields tFields = Fields(82);
    tFields.wClass = kAuraClass;
    // Fields() sized the levels for class 0, so they are laid out again for this class before the
    // save is built.
    tFields.vSkillLevels.assign(static_cast<size_t>(SkillsGetClassSkillCount(kAuraClass)), 0);
    bool bListed = false;
    for (size_t i = 0; i < tFields.vSkillLevels.size(); ++i)
    {
        // The save stores levels by position in the class's skill list, not by skill number, so
        // the position of the aura is looked up.
        if (SkillsGetClassSkill(kAuraClass, static_cast<int32_t>(i)) == kAura)
        {
            tFields.vSkillLevels[i] = 2;
            bListed = true;
        }
    }
    ASSERT_TRUE(bListed);
    tFields.bRightSkill = kAura;
    HUNIT hPlayer = nullptr;
    ASSERT_EQ(ReadOld(katest::OldSaveBuild(tFields), &hPlayer), 0);
    ASSERT_NE(hPlayer, nullptr);
    EXPECT_EQ(SkillsGetType(UnitGetRightSkill(hPlayer), __FILE__, __LINE__), kAura);
    int nTicks = 0;
    for (const SEVENT* ptEvent = SUnitGetEventList(hPlayer); ptEvent != nullptr;
         ptEvent = ptEvent->ptUnitNext)
    {
        // The loop counts through the whole event list instead of stopping at the first match, so
        // an aura started twice fails as well.
        nTicks += ptEvent->eKind == kRightSkillTick && ptEvent->nData == -1 ? 1 : 0;
    }
    EXPECT_EQ(nTicks, 1);
}

// The old scale needs factor * (level + 1) * level * 3 experience for a level, and the factor
// itself depends on the hireling and the level. The checks sit right at the steps of both.
TEST_F(PlrLoadOldTest, HirelingExperienceConvertsFromTheOldScale)
{
    EXPECT_EQ(PlrOldHirelingLevel(0, 0), 1);
    // Level 1 kept: the experience is raised to no more than level 1 needs.
    const SHIRELINGSTATS* ptRow = DataTablesGetHirelingStats(0, 0, 1);
    EXPECT_EQ(PlrOldHirelingExperience(m_ptGame, 0, 0),
              ptRow != nullptr ? DataTablesGetHirelingExperience(1, ptRow->nExpPerLvl) : 0u);
    // With factor 220, level 10 needs 220 * 11 * 10 * 3 = 72600, so one point less is still level
    // 9.
    EXPECT_EQ(PlrOldHirelingLevel(2, 72599), 9);
    EXPECT_EQ(PlrOldHirelingLevel(2, 72600), 10);
    EXPECT_EQ(PlrOldHirelingExpFactor(2, 10), 220);
    // The factor doubles from 440 to 880 between levels 74 and 75 for this hireling, so the level
    // search has to use the factor of the level it is testing.
    EXPECT_EQ(PlrOldHirelingExpFactor(24, 75), 880);
    EXPECT_EQ(PlrOldHirelingExpFactor(24, 74), 440);
    EXPECT_EQ(PlrOldHirelingExpFactor(16, 61), 260);
    EXPECT_EQ(PlrOldHirelingExpFactor(40, 1), 960);
    const uint32_t dwAt75 = 880u * 76 * 75 * 3;
    EXPECT_EQ(PlrOldHirelingLevel(24, dwAt75), 75);
    // Even the largest experience stops at level 98.
    EXPECT_EQ(PlrOldHirelingLevel(24, 0xFFFFFFFF), 98);
    // The converted experience never falls below the old one.
    EXPECT_GE(PlrOldHirelingExperience(m_ptGame, 2, 72600), 72600u);
}

// Once the skills section has been read, damage no longer refuses the save. The reader stops where
// the data goes bad and keeps the character as far as it got.
TEST_F(PlrLoadOldTest, DamageAfterTheSkillsKeepsWhatWasRead)
{
    HUNIT hSource = nullptr;
    const SaveBytes vList = ItemList(&hSource);
    const SaveBytes vCorpse{0x4A, 0x4D, 0, 0};

    // A damaged item list: the items before the damage stay, no corpses.
    OldSaveFields tFields = Fields();
    tFields.vItems = vList;
    // Flipping a byte close to the end spoils a late record, so the list still begins with
    // readable items.
    tFields.vItems[vList.size() - 3] ^= 0xFF;
    // Two well-formed corpses follow the damaged items. They must not appear, since the reader
    // cannot tell where the next section starts.
    tFields.vCorpses = katest::OldSaveCorpses(2, vCorpse);
    HUNIT hPlayer = nullptr;
    ASSERT_EQ(ReadOld(katest::OldSaveBuild(tFields), &hPlayer), 0);
    EXPECT_LT(INVENTORYGetItemCount(hPlayer->ptInventory), INVENTORYGetItemCount(hSource->ptInventory));
    EXPECT_EQ(INVENTORYGetCorpseCount(hPlayer->ptInventory), 0);

    // 20 corpses claimed: 16 made, and the reading ends there.
    tFields = Fields();
    tFields.vCorpses = katest::OldSaveCorpses(20, vCorpse);
    tFields.vTrailing = katest::OldSaveTrailing({40}, true, 6, 7);
    ASSERT_EQ(ReadOld(katest::OldSaveBuild(tFields), &hPlayer), 0);
    EXPECT_EQ(INVENTORYGetCorpseCount(hPlayer->ptInventory), 16);
    // The save does hold 40 for this hotkey, so -1 shows that nothing after the corpse section was
    // read.
    EXPECT_EQ(ClientGetHotkey(m_ptClient, 8)->nSkill, -1);

    // Cut inside the hireling block, inside the hotkeys, and a version 71
    // hireling record with seed 0: all load.
    for (size_t nCut : {size_t{5}, size_t{20}})
    {
        tFields = Fields();
        tFields.vMerc = katest::OldSaveMerc(0, 1, 0, 0, 0, vCorpse);
        SaveBytes vSave = katest::OldSaveBuild(tFields);
        vSave.resize(vSave.size() - nCut);
        ASSERT_EQ(ReadOld(vSave, &hPlayer), 0);
    }
    tFields = Fields(71);
    // The version 71 hireling record comes right behind the corpses, so its bytes are simply added
    // to the end of that field.
    tFields.vCorpses.insert(tFields.vCorpses.end(), {0x4A, 0x4D, 0, 0, 0, 0, 5, 0});
    ASSERT_EQ(ReadOld(katest::OldSaveBuild(tFields), &hPlayer), 0);
    EXPECT_EQ(StatsGetUnitBaseStat(hPlayer, STAT_LEVEL, 0), 5);
}

// Takes a character through the old reader, the current writer and the current reader, comparing
// its items after each load so that a difference can be traced to the step that caused it.
TEST_F(PlrLoadOldTest, OldSaveRoundTripsThroughTheCurrentFormat)
{
    HUNIT hSource = nullptr;
    OldSaveFields tFields = Fields(89);
    tFields.vItems = ItemList(&hSource);
    // Enough strength and dexterity for the worn cap, which stays active.
    tFields.vStats = {{0, 40}, {2, 40}, {12, 9}, {14, 500}};
    tFields.bHotkeys[0] = 36;
    tFields.vTrailing = katest::OldSaveTrailing({37}, true, 0, 0);
    tFields.vMerc = katest::OldSaveMerc(0, 77, 1, 0, 1000, {0x4A, 0x4D, 0, 0});
    HUNIT hOld = nullptr;
    ASSERT_EQ(ReadOld(katest::OldSaveBuild(tFields), &hOld), 0);
    EXPECT_EQ(SavedItems(hOld), SavedItems(hSource));

    const SaveBytes vCurrent = Write(hOld);
    HUNIT hNew = nullptr;
    ASSERT_EQ(Read(vCurrent, &hNew), 0);
    EXPECT_EQ(SavedItems(hNew), SavedItems(hSource));
    for (int32_t nStat : {0, STAT_LEVEL, STAT_GOLD})
    {
        EXPECT_EQ(StatsGetUnitBaseStat(hNew, nStat, 0), StatsGetUnitBaseStat(hOld, nStat, 0)) << nStat;
    }
    // Read hands back only the player, while hotkeys belong to the client, so the client is found
    // by walking the game's list for the one that owns hNew.
    SCLIENT* ptNew = ClientGetFirstOfGame(m_ptGame);
    while (ptNew != nullptr && ClientGetPlayerUnit(ptNew, 1) != hNew)
    {
        ptNew = ClientGetNext(ptNew);
    }
    ASSERT_NE(ptNew, nullptr);
    EXPECT_EQ(ClientGetHotkey(ptNew, 0)->nSkill, 36);
    EXPECT_EQ(ClientGetHotkey(ptNew, 8)->nSkill, 37);
}

// Version 71 item records, written field by field.
struct OldItem
{
    // Selects the record form: without 0x100000 it is the fixed form, with it the versioned form,
    // and with 0x200000 as well the compact form. 0x10000 makes the item an ear in the fixed and
    // compact forms.
    uint32_t dwFlags = 0;
    // A row in the old item numbering. The record holds its low 10 bits, so -5 is written as 1019.
    int32_t nOldIndex = 0; // fixed form
    uint32_t dwCode = 0;   // versioned forms
    // How many of the records that follow belong into this item's sockets. They are not part of
    // the list's top-level count.
    int32_t nSocketed = 0;
    int32_t nMode = ITEM_MODE_STORED;
    int32_t nX = 0;
    int32_t nY = 0;
    int32_t nBodyLoc = 0;
    const char* szName = "";
};

// Packs up to four characters with the first in the lowest byte and fills up with spaces, so "hax"
// becomes 0x20786168.
uint32_t Code(const char* szCode)
{
    uint32_t dwCode = 0x20202020;
    for (int i = 0; i < 4 && szCode[i] != '\0'; ++i)
    {
        // The space already in that byte is cleared first, because combining it with a letter
        // would change the letter: 'X' | 0x20 is 'x'. The cast through uint8_t keeps a negative
        // char from spreading into the higher bytes.
        dwCode = (dwCode & ~(0xFFu << (8 * i))) | static_cast<uint32_t>(static_cast<uint8_t>(szCode[i]))
                                                      << (8 * i);
    }
    return dwCode;
}

// Writes one record bit by bit in the form its flags select. Field order and widths are the format
// itself, so a change to one call shifts everything behind it. The longest form here takes 227
// bits, well within the 64-byte buffer.
SaveBytes Record(const OldItem& t)
{
    SaveBytes v(64, 0);
    SBITBUFFER tBits;
    PaluInitBitBuffer(&tBits, v.data(), static_cast<uint32_t>(v.size()));
    auto fnPut = [&](uint32_t dwValue, int nBits) { PaluWriteBits(&tBits, dwValue, nBits); };
    auto fnTail = [&]()
    {
        fnPut(static_cast<uint32_t>(t.nMode), 3);
        fnPut(2, 4);  // quality
        fnPut(1, 20); // quantity
        fnPut(10, 8); // durability
        fnPut(20, 8); // maximum durability
        fnPut(static_cast<uint32_t>(t.nX), 5);
        fnPut(static_cast<uint32_t>(t.nY), 3);
        fnPut(0, 10);  // file index
        fnPut(11, 32); // unit seed
        fnPut(22, 32); // item seed
        fnPut(0, 8);   // page
    };
    // Names use 7 bits per character. With bAll all 16 places are written, otherwise writing stops
    // after the closing zero: "Abel" takes 112 bits one way and 35 the other.
    auto fnName = [&](bool bAll)
    {
        const size_t nLength = strlen(t.szName);
        for (size_t i = 0; i < 16; ++i)
        {
            fnPut(i < nLength ? static_cast<uint32_t>(t.szName[i]) : 0, 7);
            if (i >= nLength && !bAll)
            {
                break;
            }
        }
    };
    fnPut(t.dwFlags, 32);
    const bool bEar = (t.dwFlags & 0x10000) != 0;
    if ((t.dwFlags & 0x100000) == 0)
    {
        fnPut(static_cast<uint32_t>(t.nBodyLoc), 5);
        if (bEar)
        {
            fnPut(0, 10);
            fnPut(static_cast<uint32_t>(t.nMode), 3);
            fnPut(static_cast<uint32_t>(t.nX), 5);
            fnPut(static_cast<uint32_t>(t.nY), 3);
            fnPut(1, 10); // class
            fnPut(0, 8);  // page
            fnPut(30, 8); // ear level
            fnName(false);
        }
        else
        {
            fnPut(static_cast<uint32_t>(t.nSocketed), 3);
            fnPut(4, 12);
            fnPut(static_cast<uint32_t>(t.nOldIndex) & 0x3FF, 10);
            fnTail();
        }
        // Fixed records are always 25 bytes long, whatever was written. An ordinary item fills 195
        // bits, which just needs all 25, while a short-named ear is padded with zeros.
        v.resize(25);
        return v;
    }
    fnPut(0, 10); // item version
    if ((t.dwFlags & 0x200000) == 0)
    {
        fnPut(t.dwCode, 32);
        fnPut(static_cast<uint32_t>(t.nBodyLoc), 5);
        fnPut(static_cast<uint32_t>(t.nSocketed), 3);
        fnPut(4, 12);
        fnTail();
    }
    else
    {
        fnPut(static_cast<uint32_t>(t.nBodyLoc), 5);
        fnPut(static_cast<uint32_t>(t.nMode), 3);
        fnPut(static_cast<uint32_t>(t.nX), 5);
        fnPut(static_cast<uint32_t>(t.nY), 3);
        fnPut(0, 8);
        if (bEar)
        {
            fnPut(1, 3);
            fnPut(30, 8);
            fnName(true);
        }
        else
        {
            fnPut(t.dwCode, 32);
        }
    }
    // The other forms have no fixed length and end with the byte holding their last bit. A compact
    // amulet has 98 bits and so takes 13 bytes.
    v.resize(PaluGetBitBufferSize(&tBits));
    return v;
}

// A list: the marker, the count of top-level records, then each record
// after a marker.
SaveBytes List(uint16_t wTop, const std::vector<OldItem>& vItems)
{
    // The count is stored low byte first. It is passed in separately because vItems also holds
    // socketed records, which the count leaves out.
    SaveBytes v{0x4A, 0x4D, static_cast<uint8_t>(wTop), static_cast<uint8_t>(wTop >> 8)};
    for (const OldItem& t : vItems)
    {
        v.push_back(0x4A);
        v.push_back(0x4D);
        const SaveBytes vRecord = Record(t);
        v.insert(v.end(), vRecord.begin(), vRecord.end());
    }
    return v;
}

// Feeds hand-built lists straight to PlrReadItemListV71 and checks the result code, the bytes
// used, what the owner holds and what is in the sockets.
TEST_F(PlrLoadOldTest, Version71ItemListsAreReadAndPlaced)
{
    int32_t nOldRing = -1;
    for (int32_t i = 0; i < DataTablesGetItemStatsDesc()->nItemStats && nOldRing < 0; ++i)
    {
        // Looks for the old number that today's ring came from by trying the conversion on each
        // row. The loop condition ends the search at the first match.
        nOldRing = DataTablesGetItemIndexOldToCurrent(i) == katest::ItemIndex("rin") ? i : -1;
    }
    const uint32_t dwVersioned = 0x100000;
    const uint32_t dwCompact = 0x300000;
    const OldItem tRing{0, nOldRing, 0, 0, ITEM_MODE_STORED, 0, 0};
    const OldItem tAxe{dwVersioned, 0, Code("hax"), 0, ITEM_MODE_INVBODY, 0, 0, 4};
    const OldItem tSocketedAxe{dwVersioned, 0, Code("hax"), 2, ITEM_MODE_INVBODY, 0, 0, 4};
    const OldItem tAmulet{dwCompact, 0, Code("amu"), 0, ITEM_MODE_STORED, 3, 0};
    const OldItem tBad{0, -5, 0, 0, ITEM_MODE_STORED, 2, 2};
    const OldItem tFixedEar{0x10000, 0, 0, 0, ITEM_MODE_STORED, 5, 0, 0, "Abel"};
    const OldItem tCompactEar{dwCompact | 0x10000, 0, 0, 0, ITEM_MODE_STORED, 7, 0, 0, "Bodo"};
    struct Case
    {
        const char* szName;
        SaveBytes vList;
        BOOL bCorpseForm;
        int32_t nResult;
        int32_t nItems; // items held by the owner afterwards
        int32_t nSockets;
    };
    // With its last byte gone, the only record reaches past the end of the list.
    SaveBytes vCut = List(1, {tRing});
    vCut.resize(vCut.size() - 1);
    // Socketed records follow their holder: a count of 1 with an axe and two rings gives one owned
    // item with two in its sockets. If the second socketed item is bad, the result is 12, yet the
    // axe stays with the first ring. A bad top-level item is merely skipped and the result stays
    // 0.
    const Case tCases[] = {
        {"count 0", SaveBytes{0x4A, 0x4D, 0, 0, 0xEE}, 0, 0, 0, 0},
        {"fixed, versioned, compact", List(3, {tRing, tAxe, tAmulet}), 0, 0, 3, 0},
        {"negative old index skipped", List(2, {tBad, tAmulet}), 0, 0, 1, 0},
        {"ears", List(2, {tFixedEar, tCompactEar}), 0, 0, 2, 0},
        {"two socketed", List(1, {tSocketedAxe, tRing, tRing}), 0, 0, 1, 2},
        {"socketed cannot be placed", List(1, {tSocketedAxe, tRing, tBad}), 0, 12, 1, 1},
        {"record past the end", vCut, 0, 14, 0, 0},
        {"marker missing", SaveBytes{0x4A, 0x4C, 0, 0}, 0, 14, 0, 0},
        {"cursor in a corpse", List(1, {OldItem{0, nOldRing, 0, 0, ITEM_MODE_ONCURSOR}}), 1, 13, 0, 0},
    };
    for (const Case& tCase : tCases)
    {
        SCOPED_TRACE(tCase.szName);
        SCLIENT* ptClient = nullptr;
        HUNIT hOwner = PlayerWithClient(&ptClient);
        // Taken after the owner exists, so that only what the list reading leaves behind can
        // change the count.
        const size_t nBlocks = PaluGetPoolBlockCount(m_ptGame->hMemPool);
        int32_t nUsed = -1;
        EXPECT_EQ(PlrReadItemListV71(m_ptGame, hOwner, tCase.vList.data(),
                                     static_cast<int32_t>(tCase.vList.size()), tCase.bCorpseForm, &nUsed),
                  tCase.nResult);
        EXPECT_EQ(INVENTORYGetItemCount(hOwner->ptInventory), tCase.nItems);
        if (tCase.nResult == 0)
        {
            // A successful read reports the whole list as used, except for the 5-byte case, whose
            // last byte lies behind an empty list and must be left for the next section.
            EXPECT_EQ(nUsed, static_cast<int32_t>(tCase.vList.size()) - (tCase.vList.size() == 5 ? 1 : 0));
        }
        // Items that were kept occupy pool blocks themselves, so the comparison makes sense only
        // when none remain.
        if (tCase.nItems == 0)
        {
            EXPECT_EQ(PaluGetPoolBlockCount(m_ptGame->hMemPool), nBlocks); // nothing left behind
        }
        HUNIT hFirst = INVENTORYGetFirstItem(hOwner->ptInventory);
        if (tCase.nSockets > 0 && hFirst != nullptr)
        {
            EXPECT_EQ(INVENTORYGetItemCount(hFirst->ptInventory), tCase.nSockets);
            // Each socketed item adds to its holder, as socketing does.
            for (HUNIT hIn = INVENTORYGetFirstItem(hFirst->ptInventory); hIn != nullptr;
                 hIn = INVENTORYGetNextItem(hIn))
            {
                BOOL bEnabled = 0;
                EXPECT_EQ(StatsGetAttachedToUnit(hIn, &bEnabled), hFirst);
            }
        }
        if (strcmp(tCase.szName, "ears") == 0)
        {
            ASSERT_NE(hFirst, nullptr);
            HUNIT hSecond = INVENTORYGetNextItem(hFirst);
            ASSERT_NE(hSecond, nullptr);
            std::vector<std::string> vNames{ITEMSGetOwnerName(hFirst), ITEMSGetOwnerName(hSecond)};
            // Sorting makes the check independent of the order in which the inventory links the
            // two ears.
            std::sort(vNames.begin(), vNames.end());
            EXPECT_EQ(vNames, (std::vector<std::string>{"Abel", "Bodo"}));
        }
        // Each case adds a client of its own, and the game has room for few, so it is removed
        // before the next one joins.
        ClientRemoveFromGame(m_ptGame, ClientGetId(ptClient), 0);
    }
}

// Takes the same list format through the complete version 71 save, where the reader must find the
// end of each list by itself to reach the corpses behind the items.
TEST_F(PlrLoadOldTest, Version71SaveLoadsItsItemsAndCorpses)
{
    const OldItem tAmulet{0x300000, 0, Code("amu"), 0, 0, 3, 0};
    OldSaveFields tFields = Fields(71);
    tFields.vItems = List(2, {tAmulet, OldItem{0x300000, 0, Code("rin"), 0, 0, 0, 0}});
    tFields.vCorpses = katest::OldSaveCorpses(2, List(1, {tAmulet}));
    SaveBytes vSave = katest::OldSaveBuild(tFields);
    // The record that closes a version 71 save, here with nothing but its marker set, is added by
    // hand behind the built bytes.
    const SaveBytes vMerc{0x4A, 0x4D, 0, 0, 0, 0, 0, 0};
    vSave.insert(vSave.end(), vMerc.begin(), vMerc.end());
    HUNIT hPlayer = nullptr;
    ASSERT_EQ(ReadOld(vSave, &hPlayer), 0);
    EXPECT_EQ(INVENTORYGetItemCount(hPlayer->ptInventory), 2);
    EXPECT_EQ(INVENTORYGetCorpseCount(hPlayer->ptInventory), 2);
}

} // namespace

} // namespace PlrLoadOldTestLocal
