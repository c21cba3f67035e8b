// What clients are told about players: the current mode and its target, the
// public and changed stats, the own player's vitals, gold and experience, and
// the unit state that changed since the last frame.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/HandlerChart.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/INVENTORY/InventoryServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/PLAYER/PlrInternal.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitMsg.h"

namespace
{

// Player state is turned into client messages here. PlayerSendUnitState handles one unit and one
// client: it follows the unit's flag bits and sends the parts they mark. A mode goes through a
// chart row to the handler that picks the message form, and PlayerMsgSendStat picks the form of a
// stat by whether the receiver is the player it belongs to. PlayerMsgSendLife instead compares the
// player with the vitals record kept for the client and writes the new values back, so its result
// depends on earlier calls.
constexpr int32_t sgcOnePoint = 256;
// Shifting by 8 divides by sgcOnePoint and drops the fraction: 2600 >> 8 is 10. Both constants
// must change together.
constexpr int32_t sgcPointShift = 8;
constexpr int64_t sgcFullForecast = 100;
constexpr int32_t sgcLifeChangePercent = 9;
constexpr int32_t sgcMaxSkippedUpdates = 3;
// A skill with this bit is also told to the client that owns the player; without it
// sPlayerMsgSendSkillMode leaves that client out.
constexpr uint32_t sgcOwnClientSkillFlag = 0x4;

// Unit flags the state update reads.
constexpr uint32_t sgcFlagModeChanged = 0x1;
constexpr uint32_t sgcFlagOverhead = 0x100;
constexpr uint32_t sgcFlagEventCode = 0x400;
constexpr uint32_t sgcFlagKnockback = 0x8000;
constexpr uint32_t sgcFlag2Items = 0x1;
constexpr uint32_t sgcFlag2Position = 0x800;
constexpr uint32_t sgcFlag2Warped = 0x10000;

// The stats every client sees of a player, ended by -1.
constexpr std::array<int32_t, 6> sgcnPublicStatList = {
    STAT_VELOCITY_PERCENT, STAT_ATTACK_RATE, STAT_LEVEL, STAT_STRENGTH, STAT_DEXTERITY, -1,
};

// Everything a mode handler needs, built afresh by sSendMode for each call. The two codes are
// copied from the chart row, so one handler can serve several modes.
struct SMODESEND
{
    HUNIT hUnit;
    SCLIENT* ptClient;
    uint32_t dwXYCode;   // the mode as the client gets it with a position
    uint32_t dwUnitCode; // and with a target unit
    // The game in its send pass, whose clients are all told the same mode:
    // what does not depend on the client is worked out once. Null elsewhere.
    SGAMEDATA* ptPassGame;
};

using PFNSENDMODE = void (*)(const SMODESEND& tSend);

// One chart row: the handler for a mode and the codes it sends. The row's position is the mode
// number.
struct SMODEMESSAGE
{
    PFNSENDMODE pfnSendMode;
    uint32_t dwXYCode;
    uint32_t dwUnitCode;
};

bool sIsOwnPlayer(const SMODESEND& tSend)
{
    return ClientGetPlayerUnit(tSend.ptClient, 0) == tSend.hUnit;
}

// The path's target unit when the client can see it, else null.
HUNIT sVisibleTarget(const SMODESEND& tSend)
{
    HPATH hPath = tSend.hUnit->hPath;
    HUNIT hTarget = hPath != nullptr ? PathGetTargetUnit(hPath) : nullptr;
    return hTarget != nullptr && ClientCanSeeUnit(hTarget, tSend.ptClient) ? hTarget : nullptr;
}

// Without a path the unit counts as its own target, so the offsets PlayerMsgSendLife derives from
// this come out as 0.
int32_t sTargetX(HUNIT hUnit)
{
    return hUnit->hPath != nullptr ? PathGetTargetX(hUnit->hPath) : UnitGetPosX(hUnit);
}

int32_t sTargetY(HUNIT hUnit)
{
    return hUnit->hPath != nullptr ? PathGetTargetY(hUnit->hPath) : UnitGetPosY(hUnit);
}

// Shared by the handlers that report a mode at a position. The caller chooses the mode message
// byte, since the neutral mode sends 0 in its place.
void sSendModeAt(const SMODESEND& tSend, uint8_t bModeMessage)
{
    HUNIT hUnit = tSend.hUnit;
    SCmdSendUnitModeAt(tSend.ptClient, UnitGetType(hUnit), UnitGetId(hUnit),
                       static_cast<uint8_t>(tSend.dwXYCode), UnitGetPosX(hUnit), UnitGetPosY(hUnit),
                       bModeMessage, static_cast<uint8_t>(UnitGetLifePercent(hUnit)));
}

// There is no own-player test here, so the player's own client gets these modes too.
void sPlayerMsgSendModeAt(const SMODESEND& tSend)
{
    sSendModeAt(tSend, tSend.hUnit->bModeMessage);
}

// Everyone is told of the death, but the gold lost goes to the player's own client alone.
void sPlayerMsgSendDeathMode(const SMODESEND& tSend)
{
    sSendModeAt(tSend, tSend.hUnit->bModeMessage);
    if (sIsOwnPlayer(tSend))
    {
        SCmdSendStat(tSend.ptClient, STAT_LAST_DEATH_GOLD_LOSS,
                     static_cast<uint32_t>(StatsGetUnitStat(tSend.hUnit, STAT_LAST_DEATH_GOLD_LOSS, 0)));
    }
}

void sPlayerMsgSendNeutralMode(const SMODESEND& tSend)
{
    if (!sIsOwnPlayer(tSend))
    {
        sSendModeAt(tSend, 0);
    }
}

// The own client gets nothing. For others a target unit is named only if that client can see it;
// otherwise the same move goes out as coordinates. In mode 2 that means code 0 with a unit and
// code 1 with a position.
void sPlayerMsgSendMoveMode(const SMODESEND& tSend)
{
    if (sIsOwnPlayer(tSend))
    {
        return;
    }
    HUNIT hUnit = tSend.hUnit;
    if (HUNIT hTarget = sVisibleTarget(tSend))
    {
        SCmdSendUnitMoveToUnit(tSend.ptClient, UnitGetType(hUnit), UnitGetId(hUnit),
                               static_cast<uint8_t>(tSend.dwUnitCode), UnitGetType(hTarget),
                               UnitGetId(hTarget), UnitGetPosX(hUnit), UnitGetPosY(hUnit));
        return;
    }
    SCmdSendUnitMoveToXY(tSend.ptClient, UnitGetType(hUnit), UnitGetId(hUnit),
                         static_cast<uint8_t>(tSend.dwXYCode), sTargetX(hUnit), sTargetY(hUnit), 0,
                         UnitGetPosX(hUnit), UnitGetPosY(hUnit));
}

// Unlike a move, this also goes to the own client, ignores a target unit and carries the mode
// message byte where the move sends 0.
void sPlayerMsgSendKnockbackMode(const SMODESEND& tSend)
{
    HUNIT hUnit = tSend.hUnit;
    SCmdSendUnitMoveToXY(tSend.ptClient, UnitGetType(hUnit), UnitGetId(hUnit),
                         static_cast<uint8_t>(tSend.dwXYCode), sTargetX(hUnit), sTargetY(hUnit),
                         hUnit->bModeMessage, UnitGetPosX(hUnit), UnitGetPosY(hUnit));
}

// The skill and level a skill mode is told with; once per send pass when
// the game is in one (the level reads the unit's bonus stats).
void sModeSkill(const SMODESEND& tSend, HSKILL hSkill, uint16_t* pwSkill, uint8_t* pbLevel)
{
    const SGAMEDATA* ptGame = tSend.ptPassGame;
    // A null ptInfo switches the cache off for both the lookup and the store below. That is the
    // case without a pass game and whenever the game is not in its send pass.
    SPLAYERINFO* ptInfo =
        ptGame != nullptr && ptGame->bInSendPass ? tSend.hUnit->uTypeData.ptPlrInfo : nullptr;
    // The first client in a pass finds an old stamp and pays for the level lookup; later clients
    // with the same stamp read the stored pair. The stamp is the only key, so the pair holds for
    // one skill per player and pass.
    if (ptInfo != nullptr && ptInfo->dwModeMsgStamp == ptGame->dwSendStamp)
    {
        *pwSkill = ptInfo->wModeMsgSkill;
        *pbLevel = ptInfo->bModeMsgLevel;
        return;
    }
    *pwSkill = static_cast<uint16_t>(SkillsGetType(hSkill, __FILE__, __LINE__));
    *pbLevel = static_cast<uint8_t>(SkillsGetLevel(tSend.hUnit, hSkill, 1));
    if (ptInfo != nullptr)
    {
        ptInfo->dwModeMsgStamp = ptGame->dwSendStamp;
        ptInfo->wModeMsgSkill = *pwSkill;
        ptInfo->bModeMsgLevel = *pbLevel;
    }
}

void sPlayerMsgSendSkillMode(const SMODESEND& tSend)
{
    HUNIT hUnit = tSend.hUnit;
    HSKILL hSkill = UnitGetUsedSkill(hUnit);
    // The null test has to stay first, because the flags are read from the skill. Other clients
    // are told of any used skill, the own client only of one with the flag.
    if (hSkill == nullptr || (sIsOwnPlayer(tSend) && (SkillsGetFlags(hSkill) & sgcOwnClientSkillFlag) == 0))
    {
        return;
    }
    uint16_t wSkill = 0;
    uint8_t bLevel = 0;
    sModeSkill(tSend, hSkill, &wSkill, &bLevel);
    // The target is looked up for each client and is not part of the cached pair, because
    // visibility differs between clients.
    if (HUNIT hTarget = sVisibleTarget(tSend))
    {
        SCmdSendUnitSkillOnUnit(tSend.ptClient, SCMD_SKILLONUNIT, UnitGetType(hUnit), UnitGetId(hUnit),
                                wSkill, bLevel, hTarget, UnitGetType(hTarget), UnitGetId(hTarget), 0);
        return;
    }
    SCmdSendUnitSkillAtXY(tSend.ptClient, SCMD_SKILLATXY, UnitGetType(hUnit), UnitGetId(hUnit), wSkill,
                          bLevel, sTargetX(hUnit), sTargetY(hUnit), 0);
}

// The mode number indexes this chart, so rows must stay in mode order and a new mode needs its row
// at its own index. The first number goes out with a position, the second with a target unit. Only
// the move handler reads the second, and the skill handler uses neither, as it sends its own two
// commands.
constexpr std::array<SMODEMESSAGE, NUM_PLAYERMODES> sgcptModeMessageChart = {{
    /* 0 */ {sPlayerMsgSendDeathMode, 8, 8},
    /* 1 */ {sPlayerMsgSendNeutralMode, 7, 7},
    /* 2 */ {sPlayerMsgSendMoveMode, 1, 0},
    /* 3 */ {sPlayerMsgSendMoveMode, 23, 24},
    /* 4 */ {sPlayerMsgSendModeAt, 6, 6},
    /* 5 */ {sPlayerMsgSendNeutralMode, 7, 7},
    /* 6 */ {sPlayerMsgSendMoveMode, 1, 0},
    /* 7 */ {sPlayerMsgSendSkillMode, 21, 22},
    /* 8 */ {sPlayerMsgSendSkillMode, 21, 22},
    /* 9 */ {sPlayerMsgSendModeAt, 18, 18},
    /* 10 */ {sPlayerMsgSendSkillMode, 21, 22},
    /* 11 */ {sPlayerMsgSendSkillMode, 21, 22},
    /* 12 */ {sPlayerMsgSendSkillMode, 21, 22},
    /* 13 */ {sPlayerMsgSendSkillMode, 21, 22},
    /* 14 */ {sPlayerMsgSendSkillMode, 21, 22},
    /* 15 */ {sPlayerMsgSendSkillMode, 21, 22},
    /* 16 */ {sPlayerMsgSendSkillMode, 21, 22},
    /* 17 */ {sPlayerMsgSendModeAt, 9, 9},
    /* 18 */ {sPlayerMsgSendSkillMode, 21, 22},
    /* 19 */ {sPlayerMsgSendKnockbackMode, 20, 20},
}};

// Callback for StatsForEachChangedStat. The untyped argument is the client handed in by
// PlayerSendUnitState; its player becomes the receiver, so PlayerMsgSendStat can tell an own stat
// from another player's.
void sSendChangedPublicStat(HUNIT hUnit, int32_t nStat, int32_t nValue, void* pArgument)
{
    PlayerMsgSendStat(hUnit, nStat, nValue, ClientGetPlayerUnit(static_cast<SCLIENT*>(pArgument), 0));
}

// (amount) x 100 / maximum, kept within 0..100; 64 bits throughout.
uint8_t sForecastPercent(int64_t nAmount, int64_t nMaximum)
{
    // The maximum must not be 0, which both callers check first. Multiplying before dividing keeps
    // the fraction: 50 of 200 gives 25, while 300 of 200 gives 150 and is cut to 100. A negative
    // amount gives 0.
    return static_cast<uint8_t>(std::clamp<int64_t>(nAmount * 100 / nMaximum, 0, sgcFullForecast));
}

// Predicts the life percentage at the moment the healing state runs out. With life 5120 (20
// points), a maximum of 25600 (100 points) and 50 frames left at 256 each, the gain is 12800 and
// the forecast 17920 / 256 = 70 percent. Without healing it is 0.
uint8_t sLifeForecast(HUNIT hPlayer, int64_t nLife, int64_t nMaxLife, int64_t nFrame)
{
    SSTATLIST* ptList = StatsGetListByState(hPlayer, STATE_HEALING);
    // A maximum under 256 would become 0 points and then be the divisor.
    if (ptList == nullptr || nMaxLife < sgcOnePoint)
    {
        return 0;
    }
    // The 64-bit frame number makes the whole product 64 bits wide. An expire frame already past
    // gives a negative gain, which the clamp keeps from going below 0.
    const int64_t nGain =
        (StatsGetListExpireFrame(ptList) - nFrame) * StatsGetListStat(ptList, STAT_LIFE_REGEN_PER_FRAME, 0);
    return sForecastPercent((nLife + nGain) / sgcOnePoint, nMaxLife / sgcOnePoint);
}

// Works like the life forecast, but on the raw values without reducing them to points, so any
// maximum above 0 can divide. Mana 1000 with 10 per frame for 50 frames and a maximum of 3000
// gives 1500 x 100 / 3000 = 50.
uint8_t sManaForecast(HUNIT hPlayer, int64_t nFrame)
{
    SSTATLIST* ptList = StatsGetListByState(hPlayer, STATE_MANARESTORE);
    const int64_t nMaxMana = StatsGetMaxMana(hPlayer);
    if (ptList == nullptr || nMaxMana <= 0 || !PlayerHasClassRow(hPlayer))
    {
        return 0;
    }
    const int64_t nPerFrame =
        PlayerGetManaRegenPerFrame(hPlayer) + StatsGetUnitStat(hPlayer, STAT_MANA_REGEN_PER_FRAME, 0);
    const int64_t nMana = StatsGetUnitStat(hPlayer, STAT_MANA, 0);
    return sForecastPercent(nMana + nPerFrame * (StatsGetListExpireFrame(ptList) - nFrame), nMaxMana);
}

} // namespace

namespace
{

// The pass game is handed on untouched, and whether it is null decides if sModeSkill may use its
// cache. A mode for which the chart gives no row sends nothing.
void sSendMode(SGAMEDATA* ptPassGame, HUNIT hUnit, SCLIENT* ptClient)
{
    const SMODEMESSAGE* ptRow = ChartGetRow(sgcptModeMessageChart, UnitGetMode(hUnit));
    if (ptRow == nullptr)
    {
        return;
    }
    ChartCheckHandler(ptRow->pfnSendMode, "pfnSendMode");
    ptRow->pfnSendMode({hUnit, ptClient, ptRow->dwXYCode, ptRow->dwUnitCode, ptPassGame});
}

} // namespace

void PlayerMsgSendMode(SGAMEDATA*, HUNIT hUnit, SCLIENT* ptClient)
{
    // Outside the send pass (a unit new to the client) the game may change
    // between two calls: nothing is kept.
    sSendMode(nullptr, hUnit, ptClient);
}

// The receiver is a player unit, and the message goes to its client; without one nothing is sent.
// A stat of the receiver's own travels without a unit id, one of another unit with it, and a null
// unit is sent as id 0xFFFFFFFF.
void PlayerMsgSendStat(HUNIT hUnit, int32_t nStat, int32_t nValue, HUNIT hReceiver)
{
    SCLIENT* ptClient = UnitGetClient(hReceiver, __FILE__, __LINE__);
    if (ptClient == nullptr)
    {
        return;
    }
    if (hUnit == hReceiver)
    {
        SCmdSendStat(ptClient, nStat, static_cast<uint32_t>(nValue));
        return;
    }
    SCmdSendUnitStatDword(ptClient, hUnit != nullptr ? UnitGetId(hUnit) : 0xFFFFFFFF, nStat,
                          static_cast<uint32_t>(nValue));
}

// Sends the whole public list whether or not anything changed, and reads base values. The own
// client is left out.
void PlayerMsgSendStatList(HUNIT hPlayer, SCLIENT* ptClient)
{
    if (ClientGetPlayerUnit(ptClient, 0) == hPlayer)
    {
        return;
    }
    // The -1 is an element of the array, so the loop would reach it and send it as a stat without
    // the break.
    for (const int32_t nStat : sgcnPublicStatList)
    {
        if (nStat < 0)
        {
            break;
        }
        SCmdSendUnitStatDword(ptClient, UnitGetId(hPlayer), nStat,
                              static_cast<uint32_t>(StatsGetUnitBaseStat(hPlayer, nStat, 0)));
    }
}

// Returns 1 when the record was brought up to date, even if no message was needed, and 0 when it
// was left as it was. Without bForce a small change in life ends the call early, and then mana,
// stamina, position, gold and experience wait as well.
int32_t PlayerMsgSendLife(HUNIT hPlayer, HUNIT hReceiver, BOOL bForce)
{
    // A null player gives a null client and that a null record, so the single test below covers
    // all three.
    SCLIENT* ptClient = hPlayer != nullptr ? UnitGetClient(hReceiver, __FILE__, __LINE__) : nullptr;
    SCLIENTVITALS* ptLast = ptClient != nullptr ? ClientGetVitalsRecord(ptClient) : nullptr;
    if (ptLast == nullptr)
    {
        return 0;
    }
    const int64_t nMaxLife = StatsGetMaxLife(hPlayer);
    // Below one point the shifted maximum would be 0, and the percentage test below divides by it.
    if (nMaxLife < sgcOnePoint)
    {
        return 0;
    }
    const int64_t nLife = StatsGetUnitStat(hPlayer, STAT_LIFE, 0);
    const int32_t nLifePoints = static_cast<int32_t>(nLife >> sgcPointShift);
    if (!bForce)
    {
        const int64_t nChange = std::llabs(static_cast<int64_t>(nLifePoints) - ptLast->wLife);
        // The change is measured in whole points against the last recorded life. With a maximum of
        // 100 points a change of 9 is held back and one of 10 goes on. A fall to 0 points is also
        // held back, so it gets through only with bForce.
        if (nChange * 100 / (nMaxLife >> sgcPointShift) <= sgcLifeChangePercent ||
            (nLifePoints == 0 && ptLast->wLife != 0))
        {
            return 0;
        }
    }
    const int32_t nX = UnitGetPosX(hPlayer);
    const int32_t nY = UnitGetPosY(hPlayer);
    // Position minus target, narrowed to a signed byte: at 105 with the target at 100 the offset
    // is 5.
    const auto nOffsetX = static_cast<int8_t>(nX - sTargetX(hPlayer));
    const auto nOffsetY = static_cast<int8_t>(nY - sTargetY(hPlayer));
    const SGAMEDATA* ptGame = SUnitGetGame(hPlayer);
    const int64_t nFrame = ptGame != nullptr ? ptGame->dwFrame : 0;
    const uint8_t bLifeForecast = sLifeForecast(hPlayer, nLife, nMaxLife, nFrame);
    const uint8_t bManaForecast = sManaForecast(hPlayer, nFrame);
    const int32_t nMana = StatsGetUnitStat(hPlayer, STAT_MANA, 0);
    const int32_t nStamina = StatsGetUnitStat(hPlayer, STAT_STAMINA, 0);
    // The record holds whole points, so changes within a point do not count: 2600 and 2620 are
    // both 10. The messages still carry the raw values.
    const auto wLife = static_cast<uint16_t>(nLifePoints);
    const auto wMana = static_cast<uint16_t>(nMana >> sgcPointShift);
    const auto wStamina = static_cast<uint16_t>(nStamina >> sgcPointShift);

    bool bSent = true;
    // The largest message is chosen first. A new forecast needs the full vitals; otherwise
    // unchanged life and mana leave at most stamina and position to tell; any other change takes
    // the vitals without forecasts.
    if (bLifeForecast != ptLast->bLifeForecast || bManaForecast != ptLast->bManaForecast)
    {
        SCmdSendPlayerVitals(ptClient, static_cast<int32_t>(nLife), nMana, nStamina, bLifeForecast,
                             bManaForecast, nX, nY, nOffsetX, nOffsetY);
    }
    else if (wLife == ptLast->wLife && wMana == ptLast->wMana)
    {
        const bool bStill = std::abs(nX - ptLast->wX) <= 1 && std::abs(nY - ptLast->wY) <= 1;
        // After a send the count is 0, so four updates with equal stamina are skipped while it
        // goes from 0 to 4. The fifth is sent if the player is more than one unit away on either
        // axis. A player who stays that close is skipped for as long as his stamina points hold.
        if (wStamina == ptLast->wStamina && (ptLast->nSkippedUpdates <= sgcMaxSkippedUpdates || bStill))
        {
            ++ptLast->nSkippedUpdates;
            bSent = false;
        }
        else
        {
            SCmdSendPlayerStaminaPos(ptClient, nStamina, nX, nY, nOffsetX, nOffsetY);
        }
    }
    else
    {
        SCmdSendPlayerVitalsPos(ptClient, static_cast<int32_t>(nLife), nMana, nStamina, nX, nY, nOffsetX,
                                nOffsetY);
    }
    // The position is stored only after a send, so movement is measured from what the client was
    // last told. Storing it on skipped updates would let a slow walk pass as standing still.
    if (bSent)
    {
        ptLast->wX = static_cast<uint16_t>(nX);
        ptLast->wY = static_cast<uint16_t>(nY);
        ptLast->nOffsetX = nOffsetX;
        ptLast->nOffsetY = nOffsetY;
        ptLast->nSkippedUpdates = 0;
    }
    const auto dwGold = static_cast<uint32_t>(StatsGetUnitStat(hPlayer, STAT_GOLD, 0));
    if (dwGold != ptLast->dwGold)
    {
        // Old and new amounts both go into the message, so the record may be overwritten only
        // after the call. Experience below follows the same order.
        SCmdSendGoldChange(ptClient, dwGold, ptLast->dwGold);
        ptLast->dwGold = dwGold;
    }
    const auto dwExperience = static_cast<uint32_t>(StatsGetUnitStat(hPlayer, STAT_EXPERIENCE, 0));
    if (dwExperience != ptLast->dwExperience)
    {
        SCmdSendExperienceChange(ptClient, dwExperience, ptLast->dwExperience);
        ptLast->dwExperience = dwExperience;
    }
    // These come last because the choices above compare against the old values.
    ptLast->wLife = wLife;
    ptLast->wMana = wMana;
    ptLast->wStamina = wStamina;
    ptLast->bLifeForecast = bLifeForecast;
    ptLast->bManaForecast = bManaForecast;
    return 1;
}

// Each part depends on its own flag or test, so one call may send several messages or none. The
// flags are only read here, which lets the same unit be sent to one client after another.
void PlayerSendUnitState(SGAMEDATA* ptGame, HUNIT hUnit, SCLIENT* ptClient, BOOL bSkipItems)
{
    const int32_t eType = UnitGetType(hUnit);
    const uint32_t dwId = UnitGetId(hUnit);
    // A warp goes to every client, the own one included, with a final argument of 1. A plain
    // position change goes out with 0 and skips the own client. If both bits are set, only the
    // warp is sent.
    if ((hUnit->dwFlags2 & sgcFlag2Warped) != 0)
    {
        SCmdSendUnitPosition(ptClient, eType, dwId, UnitGetPosX(hUnit), UnitGetPosY(hUnit), 1);
    }
    else if ((hUnit->dwFlags2 & sgcFlag2Position) != 0 && ClientGetPlayerUnit(ptClient, 0) != hUnit)
    {
        SCmdSendUnitPosition(ptClient, eType, dwId, UnitGetPosX(hUnit), UnitGetPosY(hUnit), 0);
    }
    if (!bSkipItems && (hUnit->dwFlags2 & sgcFlag2Items) != 0)
    {
        InvModeSendItemUpdates(ptGame, hUnit, ptClient, hUnit->ptInventory);
        SCmdSendUnitState47(ptClient, eType, dwId);
        SCmdSendUnitState48(ptClient, eType, 0, dwId);
    }
    if ((hUnit->dwFlags & sgcFlagModeChanged) != 0)
    {
        // Passing the game lets all clients of this pass share one skill and level lookup.
        sSendMode(ptGame, hUnit, ptClient);
    }
    SUnitMsgSendQueued(hUnit, ptClient);
    if ((hUnit->dwFlags & sgcFlagEventCode) != 0)
    {
        SUnitSendQueuedCode(hUnit, ptClient);
    }
    if ((hUnit->dwFlags & sgcFlagOverhead) != 0)
    {
        SUnitMsgSendOverhead(hUnit, ptClient);
    }
    // This names the knockback mode outright instead of asking the chart, so it goes out whatever
    // mode the unit is in by now.
    if ((hUnit->dwFlags & sgcFlagKnockback) != 0)
    {
        SCmdSendUnitModeAt(ptClient, eType, dwId, PMODE_KNOCKBACK, UnitGetPosX(hUnit), UnitGetPosY(hUnit),
                           hUnit->bModeMessage, static_cast<uint8_t>(UnitGetLifePercent(hUnit)));
    }
    if (StatsHasChangedStates(hUnit))
    {
        SUnitMsgSendStates(hUnit, ptClient, 0);
    }
    if (StatsTestUnitListMark(hUnit))
    {
        SUnitMsgSendOverlay(hUnit, ptClient);
    }
    for (const int32_t nStat : sgcnPublicStatList)
    {
        if (nStat < 0)
        {
            break;
        }
        // Stats outside the public list are not looked at here. The client travels through as the
        // callback's untyped argument.
        StatsForEachChangedStat(hUnit, ptClient, nStat, sSendChangedPublicStat);
    }
}
