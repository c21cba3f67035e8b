// What a client is told about a monster once it knows it: what the monster
// does in its mode, and each frame's changes (position, mode, hit reaction,
// states, overlay, overhead text, event code, store and boss data).
#include <array>
#include <atomic>
#include <cstdint>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/INVENTORY/InventoryServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/UNIT/Proxy.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitMsg.h"
#include "Platform/Palu/Palu.h"

namespace
{

// One row per monster mode: whether the path target is reported, whether
// the reported point is the path's next step, whether a move or a skill
// packet goes, and the client's codes toward a point and toward a unit.
struct SMONMODEMSG
{
    uint32_t dwKeepTarget;
    uint32_t dwMoving;
    uint32_t dwPathMessage;
    uint32_t dwSkillMessage;
    uint32_t dwCodeAtXY;
    uint32_t dwCodeOnUnit;
};

constexpr std::array<SMONMODEMSG, NUM_MONSTERMODES> sgcMonModeMsgTable = {{
    /* 0 DT */ {0, 1, 0, 0, 8, 8},
    /* 1 NU */ {0, 0, 0, 0, 7, 7},
    /* 2 WL */ {1, 1, 1, 0, 1, 0},
    /* 3 GH */ {0, 0, 0, 0, 6, 6},
    /* 4 A1 */ {1, 1, 0, 1, 11, 10},
    /* 5 A2 */ {1, 1, 0, 1, 17, 16},
    /* 6 BL */ {1, 1, 0, 0, 18, 18},
    /* 7 SC */ {1, 1, 0, 1, 4, 5},
    /* 8 S1 */ {1, 1, 0, 1, 12, 13},
    /* 9 S2 */ {1, 1, 0, 1, 14, 15},
    /* 10 S3 */ {1, 1, 0, 1, 26, 27},
    /* 11 S4 */ {1, 1, 0, 1, 28, 29},
    /* 12 DD */ {0, 0, 0, 0, 9, 9},
    /* 13 KB */ {0, 1, 1, 0, 20, 20},
    /* 14 SQ */ {1, 1, 0, 1, 12, 13},
    /* 15 RN */ {1, 1, 1, 0, 23, 24},
}};

// Unit flag words.
constexpr uint32_t sgcFlagOverhead = 0x100;
constexpr uint32_t sgcFlagBoss = 0x800;
constexpr uint32_t sgcFlagHitReaction = 0x8000;
constexpr uint32_t sgcFlagModeShown = 0x80000;
constexpr uint32_t sgcFlag2Store = 0x1;
// Monster flags: the life byte carries bit 0x80.
constexpr uint16_t sgcMonFlagLifeMark = 0x100;
// The monster's own second flag word: it has boss data.
constexpr uint16_t sgcMonFlagExBoss = 0x1;

// Path types of a walk that heads for a spot rather than its target.
constexpr int32_t sgcPathToSpotA = 5;
constexpr int32_t sgcPathToSpotB = 6;

std::atomic<bool> sgbNoPathLogged{false};

uint16_t sPos(int32_t nValue)
{
    return static_cast<uint16_t>(nValue);
}

uint32_t sLastHitClass(HUNIT hMonster)
{
    return hMonster->dwLastHitClass;
}

// The life scale as a byte: one less above 1 (so full life is 127), with bit
// 0x80 for a monster flagged so.
uint8_t sLifeByte(HUNIT hMonster, int32_t nScale)
{
    const int32_t nByte = nScale > 1 ? nScale - 1 : nScale;
    const bool bMark = MonsterIsUnitMonster(hMonster) &&
                       (hMonster->uTypeData.ptMonsterData->wFlags & sgcMonFlagLifeMark) != 0;
    return static_cast<uint8_t>((nByte & 0x7F) | (bMark ? 0x80 : 0));
}

// The skill form: a monster in its sequence mode or with a used skill. FALSE
// when the mode is told otherwise.
bool sSendSkillForm(HUNIT hMonster, SCLIENT* ptClient, HUNIT hTarget)
{
    HSKILL hSkill = UnitGetUsedSkill(hMonster);
    if (UnitGetMode(hMonster) != MONMODE_SEQUENCE && hSkill == nullptr)
    {
        return false;
    }
    if (hSkill == nullptr)
    {
        return true;
    }
    const auto wSkill = static_cast<uint16_t>(SkillsGetType(hSkill, __FILE__, __LINE__));
    const auto bLevel = static_cast<uint8_t>(SkillsGetLevel(hMonster, hSkill, 1));
    if (hTarget != nullptr)
    {
        SCmdSendUnitSkillOnUnit(ptClient, SCMD_SKILLONUNIT, UNIT_MONSTER, UnitGetId(hMonster), wSkill, bLevel,
                                hTarget, UnitGetType(hTarget), UnitGetId(hTarget), 0);
        return true;
    }
    HPATH hPath = hMonster->hPath;
    const int32_t nX = hPath != nullptr ? PathGetTargetX(hPath) : UnitGetPosX(hMonster);
    const int32_t nY = hPath != nullptr ? PathGetTargetY(hPath) : UnitGetPosY(hMonster);
    SCmdSendUnitSkillAtXY(ptClient, SCMD_SKILLATXY, UNIT_MONSTER, UnitGetId(hMonster), wSkill, bLevel, nX, nY,
                          0);
    return true;
}

} // namespace

void MonMsgSendMode(SGAMEDATA* ptGame, HUNIT hMonster, SCLIENT* ptClient)
{
    PALU_ASSERT_TEXT(hMonster != nullptr, "hMonster");
    PALU_ASSERT_TEXT(ptClient != nullptr, "hClient");
    const int32_t eMode = UnitGetMode(hMonster);
    if (eMode < 0 || eMode >= NUM_MONSTERMODES)
    {
        return;
    }
    const SMONMODEMSG& tRow = sgcMonModeMsgTable[static_cast<size_t>(eMode)];
    HPATH hPath = hMonster->hPath;
    if (hPath == nullptr)
    {
        // A monster without a path has no target or point to report; the
        // first such report is logged.
        if (!sgbNoPathLogged.exchange(true))
        {
            PaluWriteLog("Monster mode not sent: no path.  Class:%d  Mode:%d", hMonster->nClass, eMode);
        }
        return;
    }
    HUNIT hTarget = SUnitGetPathTarget(ptGame, hMonster);
    if (hTarget != nullptr && (tRow.dwKeepTarget == 0 || !ClientCanSeeUnit(hTarget, ptClient)))
    {
        hTarget = nullptr;
    }
    if (sSendSkillForm(hMonster, ptClient, hTarget))
    {
        return;
    }

    // Target and point.
    bool bOnUnit = hTarget != nullptr;
    uint32_t dwCode = bOnUnit ? tRow.dwCodeOnUnit : tRow.dwCodeAtXY;
    int32_t nX = UnitGetPosX(hMonster);
    int32_t nY = UnitGetPosY(hMonster);
    const int32_t nPathType = PathGetType(hPath);
    if (bOnUnit && (eMode == MONMODE_WALK || eMode == MONMODE_RUN) &&
        (nPathType == sgcPathToSpotA || nPathType == sgcPathToSpotB))
    {
        bOnUnit = false;
        dwCode = tRow.dwCodeAtXY;
        nX = PathGetStepX(hPath);
        nY = PathGetStepY(hPath);
    }
    else if (!bOnUnit && tRow.dwMoving != 0)
    {
        nX = PathGetStepX(hPath);
        nY = PathGetStepY(hPath);
    }

    // Extra bytes of the mode.
    uint8_t bByte1 = 0;
    uint8_t bByte2 = 0;
    uint8_t bByte3 = 0;
    switch (eMode)
    {
    case MONMODE_DEATH:
        bByte1 = PathGetDirection(hPath);
        bByte2 = static_cast<uint8_t>(sLastHitClass(hMonster));
        break;
    case MONMODE_GETHIT:
        bByte1 = sLifeByte(hMonster, MonsterGetLifeScale(hMonster));
        bByte2 = static_cast<uint8_t>(sLastHitClass(hMonster));
        break;
    case MONMODE_DEAD:
        bByte1 = PathGetDirection(hPath);
        break;
    case MONMODE_KNOCKBACK:
        bByte1 = static_cast<uint8_t>(PathGetDist(hPath));
        bByte2 = static_cast<uint8_t>(MonsterGetLifeScale(hMonster));
        bByte3 = static_cast<uint8_t>(sLastHitClass(hMonster));
        break;
    default:
        bByte1 = static_cast<uint8_t>(PathGetTargetRange(hPath));
        if (eMode == MONMODE_BLOCK && !bOnUnit)
        {
            nX = 0;
            nY = -1;
        }
        break;
    }

    const uint32_t dwId = UnitGetId(hMonster);
    const auto bCode = static_cast<uint8_t>(dwCode);
    const int32_t eTargetType = bOnUnit ? UnitGetType(hTarget) : 0;
    const uint32_t dwTargetId = bOnUnit ? UnitGetId(hTarget) : 0;
    if (eMode == MONMODE_NEUTRAL)
    {
        SCmdSendMonsterStopAt(ptClient, dwId, UnitGetPosX(hMonster), UnitGetPosY(hMonster),
                              static_cast<uint8_t>(MonsterGetLifeScale(hMonster)));
        StatsAddUnitStat(hMonster, STAT_COUNTER, 1, 0);
        return;
    }
    if (eMode == MONMODE_KNOCKBACK || tRow.dwPathMessage != 0)
    {
        const BOOL bExtended = eMode == MONMODE_KNOCKBACK;
        if (bOnUnit)
        {
            SCmdSendMonsterMoveToUnit(ptClient, hMonster, bCode, eTargetType, dwTargetId, bByte1, bExtended,
                                      bByte2, bByte3);
        }
        else
        {
            SCmdSendMonsterMoveToXY(ptClient, hMonster, bCode, nX, nY, bByte1, bExtended, bByte2, bByte3);
        }
        return;
    }
    if (tRow.dwSkillMessage == 0)
    {
        if (bOnUnit)
        {
            SCmdSendMonsterActOnUnit(ptClient, dwId, bCode, eTargetType, dwTargetId, bByte1);
        }
        else
        {
            SCmdSendMonsterActAtXY(ptClient, dwId, bCode, nX, nY, bByte1, bByte2);
        }
        return;
    }
    if (bOnUnit)
    {
        SCmdSendMonsterSkillOnUnit(ptClient, dwId, bCode, eTargetType, dwTargetId, bByte1,
                                   sPos(UnitGetPosX(hMonster)), sPos(UnitGetPosY(hMonster)));
    }
    else
    {
        SCmdSendMonsterSkillAtXY(ptClient, dwId, bCode, nX, nY, bByte1, bByte2, sPos(UnitGetPosX(hMonster)),
                                 sPos(UnitGetPosY(hMonster)));
    }
}

void MonMsgUpdateClient(SGAMEDATA* ptGame, HUNIT hMonster, SCLIENT* ptClient, BOOL bSkipStates)
{
    if (hMonster == nullptr || ptClient == nullptr)
    {
        return;
    }
    const uint32_t dwId = UnitGetId(hMonster);
    if ((hMonster->dwFlags2 & UNITFLAG2_WARPED) != 0)
    {
        SCmdSendUnitPosition(ptClient, UNIT_MONSTER, dwId, UnitGetPosX(hMonster), UnitGetPosY(hMonster), 1);
        SUnitUpdateRoomClients(ptGame, hMonster, nullptr);
    }
    if ((hMonster->dwFlags & UNITFLAG_SENDUPDATE) != 0)
    {
        MonMsgSendMode(ptGame, hMonster, ptClient);
        hMonster->dwFlags &= ~sgcFlagModeShown;
    }
    SUnitMsgSendQueued(hMonster, ptClient);
    if ((hMonster->dwFlags & sgcFlagOverhead) != 0)
    {
        SUnitMsgSendOverhead(hMonster, ptClient);
    }
    if ((hMonster->dwFlags2 & sgcFlag2Store) != 0)
    {
        // A client without a player yet has nothing to be shown.
        HUNIT hPlayer = ClientGetPlayerUnit(ptClient, 0);
        if (hPlayer != nullptr)
        {
            if (MonsterAIInteractIsDone(hMonster, hPlayer))
            {
                ProxySendNpcInventory(ptGame, hMonster, hPlayer, ptClient);
            }
            else if (MonsterGetSpecialClass(hMonster) != 0 && AIGetOwner(hMonster) == hPlayer)
            {
                InvModeSendItemUpdates(ptGame, hMonster, ptClient, hMonster->ptInventory);
            }
        }
    }
    if ((hMonster->dwFlags & UNITFLAG_EVENTCODE) != 0)
    {
        SUnitSendQueuedCode(hMonster, ptClient);
    }
    if ((hMonster->dwFlags & sgcFlagHitReaction) != 0)
    {
        const int32_t nScale = MonsterGetLifeScale(hMonster);
        StatsSetUnitStat(hMonster, STAT_LIFE_SCALE_SHOWN, nScale, 0);
        const uint8_t bLife = sLifeByte(hMonster, nScale);
        SCmdSendMonsterUpdate(ptClient, dwId, static_cast<uint8_t>(sLastHitClass(hMonster)),
                              static_cast<uint8_t>(bLife & 0x7F), (bLife & 0x80) != 0);
    }
    if (!bSkipStates && StatsHasChangedStates(hMonster))
    {
        SUnitMsgSendStates(hMonster, ptClient, 0);
    }
    if (StatsTestUnitListMark(hMonster))
    {
        SUnitMsgSendOverlay(hMonster, ptClient);
    }
    if ((hMonster->dwFlags & sgcFlagBoss) != 0 && MonsterTestFlagsEx(hMonster, sgcMonFlagExBoss))
    {
        const uint8_t* pbMods = MonsterGetModifierIds(hMonster);
        const uint16_t wFirstTwo =
            pbMods != nullptr ? static_cast<uint16_t>(pbMods[0] | (pbMods[1] << 8)) : 0;
        const uint16_t wThird = pbMods != nullptr ? pbMods[2] : 0;
        SCmdSendMonsterExtra(ptClient, dwId, 1, MonsterGetNameSeed(hMonster), wFirstTwo, wThird,
                             MonsterTestFlags(hMonster, MONFLAG_CHAMPION) ? 1 : 0);
    }
}
