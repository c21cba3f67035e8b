// Skills used by a player through his client's commands and by the monsters
// around him, then run through the frames that follow. The input is a header
// byte {player class, monster count}, then records of six bytes: {operation,
// skill low, skill high, level, x or target, y}. An operation gives the
// player the skill at the level, selects it for the left or right side with
// the select command, and sends the side's command at a point or at a unit;
// with its top bit set, a monster uses the skill on the player instead. Every
// command must answer 0..3, and nothing may crash or leak. The game is made
// once per process; each input frees the units it left and the game is
// brought back to its prepared state.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/PLAYER/PlrMsgInternal.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/Palu/Palu.h"
#include "fuzz/support/FuzzTables.h"
#include "fuzz/support/GameReset.h"
#include "support/UnitGame.h"

namespace
{

constexpr int32_t kMonsterClass = 2;
constexpr int32_t kMaxMonsters = 6;
constexpr int32_t kPlayerClasses = 7;
constexpr size_t kRecord = 6;
constexpr size_t kMaxRecords = 24;
constexpr int32_t kFullLife = 100000 << 8;
constexpr int32_t kFullMana = 100000 << 8;
constexpr uint8_t kCmdSelectSkill = 60;
constexpr uint8_t kCmdLeftAt = 5;
constexpr uint8_t kCmdLeftOn = 6;
constexpr uint8_t kCmdRightAt = 12;
constexpr uint8_t kCmdRightOn = 13;
constexpr uint32_t kLeftSide = 0x80000000;
constexpr uint32_t kOwnSkill = 0xFFFFFFFF;

// The prepared game, made with the tables on the first input: a wild level
// of 3 x 3 rooms.
struct SPREPARED
{
    katest::UnitGame tGame{3, 3, 8, 2};
    kafuzz::GameReset tReset{tGame.Game(), tGame.Rooms()};
};

SPREPARED& sPrepared()
{
    kafuzz::LoadBundledTables();
    static SPREPARED stPrepared;
    return stPrepared;
}

// A command's bytes, built in place: the longest has an id and two dwords.
struct SMESSAGE
{
    std::array<uint8_t, 9> abBytes{};
    size_t nSize = 0;

    explicit SMESSAGE(uint8_t bCommand) { abBytes[nSize++] = bCommand; }
    void Put(uint32_t dwValue, int nBytes)
    {
        for (int i = 0; i < nBytes; ++i)
        {
            abBytes.at(nSize++) = static_cast<uint8_t>(dwValue >> (8 * i));
        }
    }
};

void sSend(SGAMEDATA* ptGame, HUNIT hPlayer, const SMESSAGE& tMessage)
{
    const int32_t nResult =
        PlayerMsgDispatch(ptGame, hPlayer, tMessage.abBytes.data(), static_cast<int32_t>(tMessage.nSize));
    if (nResult < 0 || nResult > 3)
    {
        std::abort();
    }
}

HUNIT sPlace(SGAMEDATA* ptGame, HROOM hRoom, int32_t eType, int32_t nClass, int32_t nDX, int32_t nDY)
{
    HUNIT hUnit = SUnitAllocUnit(eType, nClass, hRoom->tCoords.nX + nDX, hRoom->tCoords.nY + nDY, ptGame,
                                 hRoom, SUNIT_ALLOC_PLACE, katest::StandingMode(eType), 0);
    if (hUnit == nullptr)
    {
        return nullptr;
    }
    if (hUnit->ptStatList == nullptr)
    {
        StatsAllocUnitList(hUnit, 0, nullptr, nullptr);
    }
    StatsSetUnitStat(hUnit, STAT_MAX_LIFE, kFullLife, 0);
    StatsSetUnitStat(hUnit, STAT_LIFE, kFullLife, 0);
    return hUnit;
}

void sRunFrames(SGAMEDATA* ptGame, int32_t nFrames)
{
    for (int32_t i = 0; i < nFrames; ++i)
    {
        ++ptGame->dwFrame;
        EventProcessEvents(ptGame);
    }
}

void sRun(const uint8_t* pData, size_t nSize)
{
    const int32_t nSkills = sgptDataTables != nullptr ? sgptDataTables->nSkillStats : 0;
    if (nSize < 1 || nSkills <= 0)
    {
        return;
    }
    SPREPARED& tPrepared = sPrepared();
    katest::UnitGame& tGame = tPrepared.tGame;
    SGAMEDATA* ptGame = tGame.Game();
    const HROOM hCentre = tGame.Rooms()[4];
    const int32_t nMid = hCentre->tCoords.nSizeGameX / 2;
    HUNIT hPlayer = sPlace(ptGame, hCentre, UNIT_PLAYER, pData[0] % kPlayerClasses, nMid, nMid);
    if (hPlayer == nullptr)
    {
        tPrepared.tReset.Restore();
        return;
    }
    SUnitSetAlignment(hPlayer, ALIGNMENT_GOOD, 0);
    StatsSetUnitStat(hPlayer, STAT_MAX_MANA, kFullMana, 0);
    StatsSetUnitStat(hPlayer, STAT_MANA, kFullMana, 0);
    // The monsters' ids, in the order they were placed.
    std::array<uint32_t, kMaxMonsters> adwMonsters{};
    size_t nMonsters = 0;
    for (int32_t i = 0; i < (pData[0] >> 3) % (kMaxMonsters + 1); ++i)
    {
        if (HUNIT hMonster =
                sPlace(ptGame, hCentre, UNIT_MONSTER, kMonsterClass, nMid - 12 + 5 * i, nMid + 6))
        {
            hMonster->dwFlags |= 0x2 | 0x4 | 0x8;
            SUnitSetAlignment(hMonster, 0, 0);
            adwMonsters.at(nMonsters++) = UnitGetId(hMonster);
        }
    }
    const size_t nRecords = std::min((nSize - 1) / kRecord, kMaxRecords);
    for (size_t nRecord = 0; nRecord < nRecords; ++nRecord)
    {
        const uint8_t* pbRec = pData + 1 + nRecord * kRecord;
        hPlayer = SUnitFindUnit(ptGame, UNIT_PLAYER, UnitGetId(hPlayer));
        if (hPlayer == nullptr)
        {
            break;
        }
        const int32_t nSkill = (pbRec[1] | pbRec[2] << 8) % nSkills;
        const int32_t nLevel = 1 + pbRec[3] % 20;
        const int32_t nX = UnitGetPosX(hPlayer) + static_cast<int8_t>(pbRec[4]) / 4;
        const int32_t nY = UnitGetPosY(hPlayer) + static_cast<int8_t>(pbRec[5]) / 4;
        HUNIT hTarget = nMonsters == 0
                            ? nullptr
                            : SUnitFindUnit(ptGame, UNIT_MONSTER, adwMonsters.at(pbRec[4] % nMonsters));
        if ((pbRec[0] & 0x80) != 0)
        {
            // A monster of the room uses the skill on the player.
            const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
            if (hTarget != nullptr && ptRow != nullptr && !SUnitIsDead(hTarget))
            {
                SkillsSetLevel(hTarget, nSkill, nLevel, 0, __FILE__, __LINE__);
                AIDoSkill(ptGame, hTarget, ptRow->nMonAnim, nSkill, hPlayer, UnitGetPosX(hPlayer),
                          UnitGetPosY(hPlayer));
            }
        }
        else
        {
            const bool bLeft = (pbRec[0] & 0x1) != 0;
            const bool bOnUnit = (pbRec[0] & 0x2) != 0 && hTarget != nullptr;
            SkillsSetLevel(hPlayer, nSkill, nLevel, 0, __FILE__, __LINE__);
            SMESSAGE tSelect(kCmdSelectSkill);
            tSelect.Put(static_cast<uint32_t>(nSkill) | (bLeft ? kLeftSide : 0), 4);
            tSelect.Put(kOwnSkill, 4);
            sSend(ptGame, hPlayer, tSelect);
            SMESSAGE tUse(bOnUnit ? (bLeft ? kCmdLeftOn : kCmdRightOn) : (bLeft ? kCmdLeftAt : kCmdRightAt));
            if (bOnUnit)
            {
                tUse.Put(UNIT_MONSTER, 4);
                tUse.Put(UnitGetId(hTarget), 4);
            }
            else
            {
                tUse.Put(static_cast<uint32_t>(nX), 2);
                tUse.Put(static_cast<uint32_t>(nY), 2);
            }
            sSend(ptGame, hPlayer, tUse);
        }
        sRunFrames(ptGame, 1 + ((pbRec[0] >> 2) & 0x7) * 4);
    }
    tGame.FreeAllUnits();
    tPrepared.tReset.Restore();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    sPrepared();
    kafuzz::RunWithoutLeaks(sRun, pData, nSize);
    return 0;
}
