// Composit names and weapon classes on the bundled tables, the animation
// record of every name a unit shows, and monster unit sizes from their
// display rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "KaCommon/COMPOSIT/Composit.h"
#include "KaCommon/DATATBLS/AnimData.h"
#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/UNITS/Units.h"
#include "support/BundledTables.h"

namespace
{

// Builds composit names from unit type, class, mode and weapon class, and checks that those names
// lead to animation records. CompositTest works without a unit or inventory: Class turns a monster
// name into its row and Name builds the string, so the weapon class follows from class and mode
// alone. CompositPlayerTest adds a pool and a player whose hand items decide the weapon class. The
// large record test joins both halves: it builds each name and uses it as the key into the
// animation data. Tests change unit fields directly between calls, so the order of assignments and
// checks matters.
class CompositTest : public ::testing::Test
{
protected:
    static int Class(const char* szName)
    {
        return PaluFindLinkName(sgtDataTables.hMonsterStatsLink, szName, 0);
    }
    // Returns an empty string when no name is built, since the buffer starts zeroed. The last
    // argument of 1 lets the call work out the weapon class and store it through the code pointer:
    // the bog runner test passes in 0 and gets xbw back.
    static std::string Name(int32_t eType, int32_t nClass, int32_t nMode, bool bFullPath,
                            uint32_t* pdwCode = nullptr)
    {
        char szBuffer[COMPOSIT_NAME_SIZE] = {};
        uint32_t dwCode = PaluMakeCode("hth");
        CompositBuildCmfName(nullptr, nClass, nMode, eType, nullptr, szBuffer,
                             pdwCode != nullptr ? pdwCode : &dwCode, bFullPath, 1);
        return szBuffer;
    }
    // As a member it is built before the test body and before SetUp of a derived fixture, so the
    // tables are there for both.
    katest::BundledTables m_tTables{katest::BundledTables::Load::CompileOnly};
};

TEST_F(CompositTest, NamesJoinTypeModeAndWeaponClass)
{
    struct SCASE
    {
        int32_t eType;
        const char* szClass; // a monster's name, or null for class nClass
        int32_t nClass;
        int32_t nMode;
        bool bFullPath;
        const char* szName;
    };
    // A short name is the class token, the mode token and the weapon class joined: BR, WL and xbw
    // give BRWLxbw. The full path puts the folder of the unit type, the class token and CMF in
    // front and adds the extension.
    const SCASE kCases[] = {
        {UNIT_MONSTER, "kestrel", 0, MONMODE_WALK, true, "DATA\\GLOBAL\\MONSTERS\\HK\\CMF\\HKWLhth.CMF"},
        {UNIT_MONSTER, "bog runner", 0, MONMODE_WALK, false, "BRWLxbw"},
        {UNIT_MONSTER, "bog runner", 0, MONMODE_DEAD, false, "BRDDhth"},    // dead without compositeDeath
        {UNIT_MONSTER, "mud colossus", 0, MONMODE_DEATH, false, "G1DThth"}, // compositeDeath: its BaseW
        {UNIT_MONSTER, "mire lord", 0, MONMODE_KNOCKBACK, false, "MCgh2ht"},
        {UNIT_PLAYER, nullptr, 4, PMODE_NEUTRAL, true, "DATA\\GLOBAL\\CHARS\\WR\\CMF\\WRnuhth.CMF"},
        {UNIT_PLAYER, nullptr, 4, PMODE_SEQUENCE, false, "WRghhth"},
        {UNIT_OBJECT, nullptr, 1, OBJECTMODE_OPERATING, true, "DATA\\GLOBAL\\OBJECTS\\DR\\CMF\\DROPhth.CMF"},
    };
    for (const SCASE& tCase : kCases)
    {
        SCOPED_TRACE(tCase.szName);
        // Monsters are found by name, so the cases do not depend on row numbers; players and
        // objects give their number directly.
        const int32_t nClass = tCase.szClass != nullptr ? Class(tCase.szClass) : tCase.nClass;
        EXPECT_EQ(tCase.szName, Name(tCase.eType, nClass, tCase.nMode, tCase.bFullPath));
    }
    uint32_t dwCode = 0;
    // Rows run from 0 to nMonsterStats - 1, so this class is the first one past the table and gets
    // no name.
    EXPECT_EQ("", Name(UNIT_MONSTER, sgtDataTables.nMonsterStats, MONMODE_WALK, false, &dwCode));
    EXPECT_EQ("", Name(UNIT_MISSILE, 0, 0, false));
    Name(UNIT_MONSTER, Class("bog runner"), MONMODE_WALK, false, &dwCode);
    EXPECT_EQ(PaluMakeCode("xbw"), dwCode);
}

TEST_F(CompositTest, WeaponClassNumbersAndRangedMonsters)
{
    const char* const kCodes[] = {"bow", "1hs", "1ht", "stf", "2hs", "2ht", "xbw",
                                  "1js", "1jt", "1ss", "1st", "ht1", "ht2"};
    // The numbers start at 1 in the order of kCodes, which leaves 0 for a code without a number,
    // such as hth below.
    const int32_t kNumbers[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    for (size_t nIndex = 0; nIndex < std::size(kCodes); ++nIndex)
    {
        EXPECT_EQ(kNumbers[nIndex], CompositGetWeaponClassNumber(PaluMakeCode(kCodes[nIndex])))
            << kCodes[nIndex];
    }
    EXPECT_EQ(0, CompositGetWeaponClassNumber(PaluMakeCode("hth")));

    HPALUPOOL hPool = PaluCreatePool("composit");
    HUNIT hBog = UnitAllocRecord(hPool, UNIT_MONSTER);
    hBog->nClass = Class("bog runner");
    // Class and mode are all these checks set on the unit; the weapon class follows from the two,
    // without an inventory.
    hBog->nMode = MONMODE_WALK;
    EXPECT_TRUE(CompositHasRangedWeapon(hBog));
    int32_t nNumber = -1;
    EXPECT_EQ(PaluMakeCode("xbw"), CompositGetWeaponClassCode(hBog, nullptr, &nNumber, -1, 0));
    // The number matches the table above, where xbw is the seventh code.
    EXPECT_EQ(7, nNumber);
    // Dead, the same monster falls back to hth, which is not a ranged class.
    hBog->nMode = MONMODE_DEAD;
    EXPECT_FALSE(CompositHasRangedWeapon(hBog));
    // Without a unit the code is hth.
    EXPECT_EQ(PaluMakeCode("hth"), CompositGetWeaponClassCode(nullptr, nullptr, &nNumber, -1, 0));

    // Sizes come from the display row; a class outside the table has none.
    struct SSIZE
    {
        const char* szClass;
        int32_t nX, nY;
    };
    // The mire crawler, 2 by 3, is the entry that would show the two axes being swapped.
    const SSIZE kSizes[] = {
        {"kestrel", 1, 1}, {"mire crawler", 2, 3}, {"mud colossus", 3, 3}, {"reserved30", 0, 0}};
    for (const SSIZE& tSize : kSizes)
    {
        hBog->nClass = Class(tSize.szClass);
        EXPECT_EQ(tSize.nX, UnitGetSizeX(hBog)) << tSize.szClass;
        EXPECT_EQ(tSize.nY, UnitGetSizeY(hBog)) << tSize.szClass;
    }
    hBog->nClass = -1;
    EXPECT_EQ(0, UnitGetSizeX(hBog));

    // The animation data of a monster by class and mode.
    const SANIMDATA* ptWalk =
        DataTablesGetUnitAnimData(nullptr, Class("mire crawler"), MONMODE_WALK, UNIT_MONSTER, nullptr);
    EXPECT_EQ(300, ptWalk->dwAnimSpeed);
    hBog->nClass = Class("mire crawler");
    hBog->nMode = MONMODE_WALK;
    // Writes into the shared record and not into the unit, so the pointer fetched earlier sees the
    // speed go from 300 to 333.
    DataTablesUnitAnimInfoDebugSet(hBog, 333);
    EXPECT_EQ(333, ptWalk->dwAnimSpeed);
    // A rooted rootling has no walk.
    EXPECT_EQ(&sgtDataTables.pAnimData->tDefault,
              DataTablesGetUnitAnimData(nullptr, Class("rootling"), MONMODE_WALK, UNIT_MONSTER, nullptr));
    hBog->nClass = Class("rootling");
    // The rootling has no walk record to change, so the call ends the process with code 255.
    // EXPECT_EXIT runs it in a child process, and the cleanup below still happens here.
    EXPECT_EXIT(DataTablesUnitAnimInfoDebugSet(hBog, 1), ::testing::ExitedWithCode(255),
                "DataTablesUnitAnimInfoDebugSet");
    // The unit came from the pool, so it is released before the pool itself.
    UnitFreeRecord(hBog);
    PaluFreePool(hPool);
}

// Every animation a player or a monster of the bundled tables shows has its
// record: a missing one would hold the unit in its mode for 2048 frames. A
// player's strike, cast, throw, kick and skill moves mark their hit (code 1)
// inside their frames. A monster's marked modes have their records; so do the
// modes its skill columns name and the strikes, cast and skill moves that its
// thinking and skills start whatever its display row marks.
TEST_F(CompositTest, EveryAnimationAUnitShowsHasItsRecord)
{
    // These counts bound the mode loops; the monster count also bounds the bits read from dwModes
    // further down.
    constexpr int32_t kPlayerModes = 20;
    constexpr int32_t kMonsterModes = 16;
    const std::set<int32_t> kHitModes = {PMODE_ATTACK1, PMODE_ATTACK2, PMODE_CAST,   PMODE_THROW, PMODE_KICK,
                                         PMODE_SKILL1,  PMODE_SKILL2,  PMODE_SKILL3, PMODE_SKILL4};
    const std::vector<std::string> kEveryonesClasses = {"hth", "1hs", "1ht", "2hs",
                                                        "2ht", "stf", "bow", "xbw"};
    // Two weapons show as one class of their own; claws are the shade's alone.
    const std::map<int32_t, std::vector<std::string>> kOwnClasses = {
        {CHARCLASS_WARRIOR, {"1js", "1jt", "1ss", "1st"}}, {CHARCLASS_SHADE, {"ht1", "ht2"}}};
    for (int32_t nClass = 0; nClass < NUM_CHARACTER_CLASSES; ++nClass)
    {
        // A fresh copy for each class, so that codes added for one class do not carry over to the
        // next.
        std::vector<std::string> vCodes = kEveryonesClasses;
        if (const auto itOwn = kOwnClasses.find(nClass); itOwn != kOwnClasses.end())
        {
            vCodes.insert(vCodes.end(), itOwn->second.begin(), itOwn->second.end());
        }
        for (int32_t nMode = 0; nMode < kPlayerModes; ++nMode)
        {
            for (const std::string& sCode : vCodes)
            {
                char szName[COMPOSIT_NAME_SIZE] = {};
                // Death and dead always use hth, as the player test shows for a held scm. For
                // these two modes the loop over codes therefore checks one name repeatedly.
                uint32_t dwCode =
                    PaluMakeCode(nMode == PMODE_DEATH || nMode == PMODE_DEAD ? "hth" : sCode.c_str());
                // With no unit or inventory and a last argument of 0, the weapon class in the name
                // is the one passed in through dwCode. This is how the loop reaches classes
                // without placing items.
                CompositBuildCmfName(nullptr, nClass, nMode, UNIT_PLAYER, nullptr, szName, &dwCode, 0, 0);
                char szKey[ANIMDATA_NAME_SIZE] = {};
                // The key is a zero-filled field of fixed size. Copying no more than its size
                // keeps the zeros behind a short name and cannot write past the end.
                std::memcpy(szKey, szName, std::min<size_t>(std::strlen(szName), sizeof(szKey)));
                int32_t nFrames = 0;
                int32_t nRate = 0;
                int32_t nFirst = 0;
                // Stops the test at the first missing record, because the counts checked below
                // would still be 0.
                ASSERT_TRUE(DataTablesGetAnimDataFrameInfo(szKey, &nFrames, &nRate, &nFirst))
                    << szName << " class " << nClass << " mode " << nMode;
                EXPECT_GT(nRate, 0) << szName;
                EXPECT_GE(nFrames, 1) << szName;
                EXPECT_LE(nFrames, 32) << szName;
                if (kHitModes.count(nMode) != 0)
                {
                    EXPECT_GE(nFirst, 1) << szName;
                    // The first hit must fall after frame 0 and before the last frame: with 16
                    // frames it may lie from 1 to 14.
                    EXPECT_LT(nFirst, nFrames - 1) << szName;
                }
            }
        }
    }
    // Strike, second strike, cast and the four skill moves; the first two
    // skill moves also serve as moves without a hit (burrowing, spawning), so
    // only the third and fourth and those a skill column names need a hit.
    const std::set<int32_t> kMonsterActionModes = {MONMODE_ATTACK1, MONMODE_ATTACK2, MONMODE_CAST,
                                                   MONMODE_SKILL1,  MONMODE_SKILL2,  MONMODE_SKILL3,
                                                   MONMODE_SKILL4};
    const std::set<int32_t> kMonsterHitModes = {MONMODE_ATTACK1, MONMODE_ATTACK2, MONMODE_CAST,
                                                MONMODE_SKILL3, MONMODE_SKILL4};
    // Counts the skill columns in use over all monsters, so the test cannot pass with that part
    // never having run.
    int32_t nSkillModes = 0;
    for (int32_t nClass = 0; nClass < sgtDataTables.nMonsterStats; ++nClass)
    {
        // A class without a display row has no modes to check and is passed over.
        const SMONSTERSTATS2* ptRow2 = DataTablesGetMonStats2ByClass(nClass);
        if (ptRow2 == nullptr)
        {
            continue;
        }
        // Both sets start again from the common modes for each monster and then grow by its own
        // row, so one monster's modes do not burden the next.
        std::set<int32_t> sModes = kMonsterActionModes;
        std::set<int32_t> sHitModes = kMonsterHitModes;
        for (int32_t nMode = 0; nMode < kMonsterModes; ++nMode)
        {
            // Bit n of dwModes stands for mode n; mode 3, for example, is tested with the value 8.
            if ((ptRow2->dwModes & (1u << nMode)) != 0)
            {
                sModes.insert(nMode);
            }
        }
        const SMONSTERSTATS* ptRow = DataTablesGetMonStats(nClass);
        for (const uint8_t nSkillMode : ptRow->nSkillMode)
        {
            // A zero cell names no mode.
            if (nSkillMode != 0)
            {
                sModes.insert(nSkillMode);
                // A sequence must have a record like the others, but no hit of its own is asked of
                // it.
                if (nSkillMode != MONMODE_SEQUENCE)
                {
                    sHitModes.insert(nSkillMode);
                }
                ++nSkillModes;
            }
        }
        // The marked modes, skill columns and common modes overlap; the set makes each mode come
        // up once.
        for (const int32_t nMode : sModes)
        {
            const std::string sName = Name(UNIT_MONSTER, nClass, nMode, false);
            const SANIMDATA* ptRecord =
                DataTablesGetUnitAnimData(nullptr, nClass, nMode, UNIT_MONSTER, nullptr);
            // A failed lookup gives the address of the shared default record and not null, as the
            // rootling shows, so the address is what tells a missing record.
            ASSERT_NE(ptRecord, &sgtDataTables.pAnimData->tDefault) << sName << " class " << nClass;
            EXPECT_GE(ptRecord->dwFramesPerDir, 1u) << sName;
            EXPECT_LE(ptRecord->dwFramesPerDir, 32u) << sName;
            EXPECT_GT(ptRecord->dwAnimSpeed, 0) << sName;
            // The first hit frame comes from the lookup by name, so the record is fetched a second
            // time here, under the name built for this mode.
            if (sHitModes.count(nMode) != 0)
            {
                char szKey[ANIMDATA_NAME_SIZE] = {};
                std::memcpy(szKey, sName.c_str(), std::min(sName.size(), sizeof(szKey)));
                int32_t nFrames = 0;
                int32_t nRate = 0;
                int32_t nFirst = 0;
                ASSERT_TRUE(DataTablesGetAnimDataFrameInfo(szKey, &nFrames, &nRate, &nFirst)) << sName;
                EXPECT_GE(nFirst, 1) << sName;
                EXPECT_LT(nFirst, nFrames - 1) << sName;
            }
        }
    }
    // The bundled skill columns name strikes, casts and sequences.
    EXPECT_GT(nSkillModes, 0);
}

// A player holding base items in its hands.
class CompositPlayerTest : public CompositTest
{
protected:
    void SetUp() override { m_hPool = PaluCreatePool("composit players"); }
    // Players, inventories and items are not released one by one; freeing the pool drops
    // everything Hold has made during the test.
    void TearDown() override { PaluFreePool(m_hPool); }

    // Makes a new player on each call and points m_hPlayer at it, so Shown must be used before the
    // next Hold. The inventory is returned without being stored in the player's ptInventory;
    // callers pass it on themselves.
    SINVENTORY* Hold(int32_t nClass, const char* szRight, const char* szLeft)
    {
        m_hPlayer = UnitAllocRecord(m_hPool, UNIT_PLAYER);
        m_hPlayer->nClass = nClass;
        SINVENTORY* hInventory = INVENTORYAlloc(m_hPool, m_hPlayer);
        uint32_t dwId = 100;
        // Locations 4 and 5 are the right and left hand. The right item is placed first, which the
        // cases with two weapons depend on.
        for (const auto& [szCode, nLocation] : {std::pair{szRight, 4}, std::pair{szLeft, 5}})
        {
            // A null code leaves that hand empty.
            if (szCode == nullptr)
            {
                continue;
            }
            HUNIT hItem = UnitAllocRecord(m_hPool, UNIT_ITEM);
            hItem->nClass = DataTablesGetItemIndexByCode(PaluMakeCode(szCode));
            // Counts up from 100, so the two hand items have different ids.
            hItem->dwUnitId = dwId++;
            ITEMSDataInit(m_hPool, hItem);
            EXPECT_TRUE(INVENTORYPlaceItemAtBodyLocation(hInventory, hItem, nLocation)) << szCode;
        }
        return hInventory;
    }
    // Copies the four bytes of the code into a zeroed five-byte buffer, which ends the string.
    // Codes are padded with a space, hence expected values such as "1hs ".
    std::string Shown(SINVENTORY* hInventory, int32_t nMode)
    {
        const uint32_t dwCode =
            CompositGetWeaponClass(m_hPlayer, UNIT_PLAYER, m_hPlayer->nClass, nMode, hInventory, nullptr);
        char szCode[5] = {};
        std::memcpy(szCode, &dwCode, 4);
        return szCode;
    }

    HPALUPOOL m_hPool = nullptr;
    HUNIT m_hPlayer = nullptr;
};

TEST_F(CompositPlayerTest, HandItemsDecideTheWeaponClass)
{
    struct SCASE
    {
        int32_t nClass;
        const char* szRight;
        const char* szLeft;
        int32_t nMode;
        const char* szShown;
    };
    // With two weapons the order of hands matters: for class 4, scm with dgr gives 1js, while dgr
    // with scm gives 1st. The same pair gives 1hs for class 0, so the character class is part of
    // the choice as well.
    const SCASE kCases[] = {
        {0, nullptr, nullptr, PMODE_GETHIT, "hth "}, // empty hands: the class's base
        {0, "scm", nullptr, PMODE_GETHIT, "1hs "},
        {0, "scm", nullptr, PMODE_DEATH, "hth "},  // death shows the base
        {0, "tsw", nullptr, PMODE_GETHIT, "2hs "}, // two-handed: its two-handed class
        {4, "bsd", nullptr, PMODE_GETHIT, "2hs "}, // one or two hands, used with both
        {4, "scm", "ssd", PMODE_GETHIT, "1ss "},   // two swinging swords
        {4, "scm", "dgr", PMODE_GETHIT, "1js "},   // the right hand is wielded first
        {4, "dgr", "dgr", PMODE_GETHIT, "1jt "},
        {4, "dgr", "scm", PMODE_GETHIT, "1st "},
        {4, "dgr", "sbw", PMODE_GETHIT, "1ss "}, // any other pair
        {6, "scm", "dgr", PMODE_GETHIT, "ht2 "}, // two claws
        {0, "scm", "dgr", PMODE_GETHIT, "1hs "}, // no two-weapon class: the right hand's own
    };
    for (const SCASE& tCase : kCases)
    {
        SCOPED_TRACE(std::to_string(tCase.nClass) + " " + (tCase.szRight ? tCase.szRight : "-") + " " +
                     (tCase.szLeft ? tCase.szLeft : "-"));
        SINVENTORY* hInventory = Hold(tCase.nClass, tCase.szRight, tCase.szLeft);
        EXPECT_EQ(tCase.szShown, Shown(hInventory, tCase.nMode));
    }
}

// Uses one inventory for both names and changes only the mode, so the difference between hth and
// bow can come only from the mode.
TEST_F(CompositPlayerTest, AThrowingPlayerWithABowShowsEmptyHands)
{
    SINVENTORY* hInventory = Hold(0, "sbw", nullptr);
    char szBuffer[COMPOSIT_NAME_SIZE] = {};
    uint32_t dwCode = 0;
    CompositBuildCmfName(m_hPlayer, 0, PMODE_THROW, UNIT_PLAYER, hInventory, szBuffer, &dwCode, 0, 1);
    EXPECT_STREQ("RAtohth", szBuffer);
    CompositBuildCmfName(m_hPlayer, 0, PMODE_ATTACK1, UNIT_PLAYER, hInventory, szBuffer, &dwCode, 0, 1);
    EXPECT_STREQ("RAa1bow", szBuffer);
    // The code read here is the one stored by the second call, for the attack.
    EXPECT_EQ(PaluMakeCode("bow"), dwCode);
    // CompositHasRangedWeapon takes only the unit, so inventory and mode have to be set on the
    // player before the call.
    m_hPlayer->ptInventory = hInventory;
    m_hPlayer->nMode = PMODE_ATTACK1;
    EXPECT_TRUE(CompositHasRangedWeapon(m_hPlayer));
}

TEST(CompositComponents, ByteOfEachComponent)
{
    const uint8_t kRecord[6] = {10, 11, 12, 13, 14, 15};
    // The order in this list is the byte order of the record: byte 0 belongs to component 3 and
    // byte 2 to component 1. The record's values all differ, so a wrong index shows.
    const int32_t kComponents[] = {3, 4, 1, 2, 8, 9};
    for (int nByte = 0; nByte < 6; ++nByte)
    {
        EXPECT_TRUE(CompositHasComponentByte(kComponents[nByte]));
        EXPECT_EQ(kRecord[nByte], CompositGetComponentByte(kComponents[nByte], kRecord));
    }
    EXPECT_FALSE(CompositHasComponentByte(0));
    EXPECT_FALSE(CompositHasComponentByte(16));
    // A component past the range fails the range check, which ends the process.
    EXPECT_EXIT(CompositGetComponentByte(16, kRecord), ::testing::ExitedWithCode(255),
                "eComponent < NUM_COMPONENTS");
    // Component 5 is within the range but has no byte in the record, and asking for it ends the
    // process too. Callers ask CompositHasComponentByte first.
    EXPECT_EXIT(CompositGetComponentByte(5, kRecord), ::testing::ExitedWithCode(255), "");
}

} // namespace
