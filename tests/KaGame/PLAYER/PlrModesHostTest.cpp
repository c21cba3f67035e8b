// Players of the bundled tables in a host game, out in the wild: a strike and
// a cast started by the client's skill commands run for the frames of their
// animation data, carry out their skill on the way, and leave the player
// standing again. The level's monsters are sent away first, so that no blow
// cuts the mode short.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "KaCommon/DATATBLS/AnimData.h"
#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Level.h"
#include "KaGame/GAME/SCmdWire.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "tests/KaGame/QUESTS/QuestHostFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace PlrModesHostTestLocal
{

namespace
{

constexpr int32_t kSeed = 4711;
constexpr uint8_t kLeftSkillAtXY = 5;
constexpr uint8_t kRightSkillAtXY = 12;
constexpr int32_t kAttack = 0;
constexpr int32_t kEmberDart = 36;
constexpr int32_t kLife = 5000 << 8;
constexpr int kMissileTable = 4; // the game's unit lists: missiles

struct SMODECASE
{
    const char* szName;
    uint8_t bClass;
    int32_t nSkill;
    uint8_t bCommand;
    int32_t eMode;
    int32_t nMissiles; // missiles the skill makes on its hit frame
};

class PlrModesHostTest : public katest::QuestHostFixture
{
protected:
    // What the player's mode showed while it ran.
    struct SSHOWN
    {
        const SANIMDATA* ptAnim = nullptr;
        int32_t nRate = 0;
        int32_t nStart = 0;    // the frame the animation starts at
        int32_t nMissiles = 0; // the most missiles in the game at once
    };
    // The frames the player shows the mode, from the frame that reads the
    // command on; at most nLimit.
    int32_t FramesInMode(int32_t eMode, int32_t nLimit, SSHOWN* ptShown)
    {
        for (int32_t nFrame = 0; nFrame < nLimit; ++nFrame)
        {
            Step(1);
            bool bInMode = false;
            WithGame(
                [&](SGAMEDATA*, HUNIT hPlayer)
                {
                    bInMode = UnitGetMode(hPlayer) == eMode;
                    if (bInMode && ptShown->ptAnim == nullptr)
                    {
                        *ptShown = {hPlayer->ptAnimData, hPlayer->nAnimRate,
                                    UnitGetWeaponModeVariant(hPlayer)};
                    }
                });
            if (!bInMode)
            {
                return nFrame;
            }
            ptShown->nMissiles = std::max(ptShown->nMissiles, Missiles());
        }
        return nLimit;
    }
    void FreeMonsters()
    {
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT)
            {
                for (int32_t nList = 0; nList < GAME_UNIT_BUCKETS; ++nList)
                {
                    // Their missiles still in flight go too, so the count
                    // below sees only the player's.
                    for (const int32_t eType : {static_cast<int32_t>(UNIT_MONSTER), kMissileTable})
                    {
                        while (HUNIT hUnit = ptGame->ptUnitLists[eType][nList])
                        {
                            SUnitFreeUnit(ptGame, hUnit);
                        }
                    }
                }
            });
    }
    int32_t Missiles()
    {
        int32_t nCount = 0;
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT)
            {
                for (int32_t nList = 0; nList < GAME_UNIT_BUCKETS; ++nList)
                {
                    for (HUNIT hUnit = ptGame->ptUnitLists[kMissileTable][nList]; hUnit != nullptr;
                         hUnit = SUnitGetNextUnit(hUnit))
                    {
                        ++nCount;
                    }
                }
            });
        return nCount;
    }
};

// A mode lasts as many frames as its animation takes from its start frame to
// its last one at the rate the unit plays it (give or take the frame that
// starts it and the one that ends it).
TEST_F(PlrModesHostTest, AStrikeAndACastEndWithinTheirAnimationFrames)
{
    const SMODECASE kCases[] = {
        {"Ranger", CHARCLASS_RANGER, kAttack, kLeftSkillAtXY, PMODE_ATTACK1, 0},
        {"Mage", CHARCLASS_MAGE, kEmberDart, kRightSkillAtXY, PMODE_CAST, 1},
    };
    FixSeed(kSeed);
    for (const SMODECASE& tCase : kCases)
    {
        SCOPED_TRACE(tCase.szName);
        std::unique_ptr<katest::ScriptedClient> pClient;
        JoinGame(tCase.szName, tCase.szName, &pClient, tCase.bClass);
        // The level's first monsters must not end him before they are sent away.
        WithGame(
            [&](SGAMEDATA*, HUNIT hPlayer)
            {
                StatsSetUnitStat(hPlayer, STAT_MAX_LIFE, kLife, 0);
                StatsSetUnitStat(hPlayer, STAT_LIFE, kLife, 0);
            });
        ASSERT_TRUE(WarpTo(LEVEL_THORNFIELD));
        FreeMonsters();
        Step(10);
        int32_t nX = 0;
        int32_t nY = 0;
        WithGame(
            [&](SGAMEDATA*, HUNIT hPlayer)
            {
                if (tCase.nSkill != kAttack)
                {
                    SkillsAddSkill(hPlayer, tCase.nSkill);
                    SkillsSetRightSkill(hPlayer, tCase.nSkill, SKILLS_OWN_SKILL);
                }
                nX = UnitGetPosX(hPlayer);
                nY = UnitGetPosY(hPlayer);
            });
        const int32_t nMissilesBefore = Missiles();
        std::vector<uint8_t> vCommand(5, tCase.bCommand);
        SCmdPutWord(vCommand.data(), 1, static_cast<uint32_t>(nX + 4));
        SCmdPutWord(vCommand.data(), 3, static_cast<uint32_t>(nY + 1));
        SendGame(vCommand);

        SSHOWN tShown;
        const int32_t nFrames = FramesInMode(tCase.eMode, 2 * 25, &tShown);
        ASSERT_NE(tShown.ptAnim, nullptr) << "the player never took the mode";
        ASSERT_NE(tShown.ptAnim, &sgtDataTables.pAnimData->tDefault);
        ASSERT_GT(tShown.nRate, 0);
        const int32_t nLength = (static_cast<int32_t>(tShown.ptAnim->dwFramesPerDir) - tShown.nStart) * 256;
        const int32_t nExpected = (nLength + tShown.nRate - 1) / tShown.nRate;
        EXPECT_GE(nFrames, nExpected - 1);
        EXPECT_LE(nFrames, nExpected + 1);
        int32_t eAfter = -1;
        WithGame([&](SGAMEDATA*, HUNIT hPlayer) { eAfter = UnitGetMode(hPlayer); });
        EXPECT_EQ(eAfter, PMODE_NEUTRAL);
        EXPECT_GE(tShown.nMissiles - nMissilesBefore, tCase.nMissiles);
        Leave();
    }
}

} // namespace

} // namespace PlrModesHostTestLocal
