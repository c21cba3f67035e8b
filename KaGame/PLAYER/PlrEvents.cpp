// The player's timed events: the frames and end of its mode, regeneration,
// the expiry of its overhead text and the refresh of its party, run through
// one table indexed by the event kind.
#include <algorithm>
#include <array>

#include "KaCommon/Chat/Chat.h"
#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/HandlerChart.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/PLAYER/PlrInternal.h"
#include "KaGame/PLAYER/PlrModesInternal.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/UNIT/Party.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitMsg.h"

namespace
{

// Runs a player's timed events. PlayerDoEvent looks the event kind up in one table and calls the
// handler in that slot. The regeneration and party handlers add their own next event on each run,
// and the overhead text handler does so only while its text has time left. The two mode handlers
// instead pass a finished mode to sAfterMode, which picks the one that follows. Regeneration works
// straight on the player's stats, where life and stamina count 256 to the point, so a gain may be
// a fraction of a point.
constexpr int32_t sgcOnePoint = 256;
constexpr int32_t sgcFullPercent = 128;
constexpr int32_t sgcPercentSlack = 4;
constexpr int32_t sgcStaminaSurplus = 1000;
constexpr int32_t sgcManaRegenFrames = 25;
constexpr int32_t sgcManaRegenDefault = 7500;
constexpr int32_t sgcPartyRefreshFrames = 30;
constexpr uint32_t sgcOverheadFlag = 0x100;

// Modes after which spent weapons are put back.
bool sModeSpendsWeapons(int32_t eMode)
{
    return eMode == PMODE_ATTACK1 || eMode == PMODE_ATTACK2 || eMode == PMODE_THROW;
}

// The end of mode eEnded: spent weapons put back after a skill that uses
// them up, then the next mode.
void sAfterMode(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t eEnded)
{
    // An attack or throw puts the weapons back on the mode alone; for other modes the used skill
    // decides, through its durability flag. There may be no used skill, so the null test has to
    // come before its type is read.
    const HSKILL hUsed = PlayerModeGetUsedSkill(hPlayer);
    if (sModeSpendsWeapons(eEnded) ||
        (hUsed != nullptr &&
         DataTablesTestSkillFlag(SkillsGetType(hUsed, __FILE__, __LINE__), SKILLFLAG_DURABILITY)))
    {
        PlayerModeRestoreWeapons(ptGame, hPlayer);
        PlayerModeCheckBrokenItems(ptGame, hPlayer);
    }
    if (eEnded == PMODE_DEATH)
    {
        // The dying animation is over: the corpse is left, the player lies dead.
        PlayerDeathAfterDying(ptGame, hPlayer);
        // Returning here keeps a player that has just died from being put into the neutral mode
        // below.
        return;
    }
    if (eEnded == PMODE_KNOCKBACK)
    {
        // A knockback runs on into the hit reaction; the neutral mode follows only when that mode
        // ends in its turn.
        StartModeXY(ptGame, hPlayer, nullptr, PMODE_GETHIT, 0, 0, 0);
        return;
    }
    PlayerModeStartNeutral(ptGame, hPlayer, PMODE_NEUTRAL);
}

void sPlayerEventAfterMode(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t, int32_t)
{
    // No frame has run in this handler, so the current mode is still the one that ends.
    sAfterMode(ptGame, hPlayer, UnitGetMode(hPlayer));
}

void sPlayerEventModeFrame(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nData, int32_t nValue)
{
    // The mode that ends is the one whose frame ran: a walk's frame already
    // puts the player to standing when it arrives.
    const int32_t eMode = UnitGetMode(hPlayer);
    if (PlayerModeDoFrame(ptGame, hPlayer, nData, nValue) == PLAYER_MODE_ENDED)
    {
        sAfterMode(ptGame, hPlayer, eMode);
    }
}

// Ends a state by freeing its stat list; a player without that state is left as it is.
void sFreeStateList(HUNIT hPlayer, int32_t nState)
{
    if (SSTATLIST* ptList = StatsGetListByState(hPlayer, nState))
    {
        StatsFreeList(ptList);
    }
}

void sRegenerateLife(HUNIT hPlayer)
{
    const int64_t nMax = StatsGetMaxLife(hPlayer);
    int64_t nLife = StatsGetUnitStat(hPlayer, STAT_LIFE, 0);
    const int32_t nRegen = StatsGetUnitStat(hPlayer, STAT_LIFE_REGEN_PER_FRAME, 0);
    // A negative rate drains life. With a rate of 0 the life stat is not written, but the shown
    // scale below is still brought up to date.
    if (nRegen != 0)
    {
        nLife += nRegen;
        // Only a gain that passes the maximum ends the healing state; landing exactly on it leaves
        // the state for a later tick.
        if (nLife > nMax)
        {
            nLife = nMax;
            sFreeStateList(hPlayer, STATE_HEALING);
        }
        // The floor of one whole point means a drain through this stat cannot kill the player.
        nLife = std::max<int64_t>(nLife, sgcOnePoint);
        StatsSetUnitStat(hPlayer, STAT_LIFE, static_cast<int32_t>(nLife), 0);
    }
    // Life is scaled to 0..128 in whole points: 12800 of 25600 is 50 of 100 points, so 50 * 128 /
    // 100 = 64. A maximum below one point counts as full, which also avoids a division by zero.
    // The result fits the byte sent below.
    const int64_t nPercent = nMax < sgcOnePoint || nLife >= nMax
                                 ? sgcFullPercent
                                 : (nLife / sgcOnePoint) * sgcFullPercent / (nMax / sgcOnePoint);
    const int32_t nSent = StatsGetUnitStat(hPlayer, STAT_LIFE_SCALE_SHOWN, 0);
    // The scale is sent only when it is more than 4 steps from the last one sent: after 64, a 68
    // stays unsent and a 69 goes out. Storing the sent value makes small changes add up until they
    // pass the slack.
    if (nPercent - nSent > sgcPercentSlack || nSent - nPercent > sgcPercentSlack)
    {
        SUnitMsgQueueState(hPlayer, static_cast<uint8_t>(nPercent));
        StatsSetUnitStat(hPlayer, STAT_LIFE_SCALE_SHOWN, static_cast<int32_t>(nPercent), 0);
    }
}

// The shift of the stamina gain in the player's mode, 0 for none.
int32_t sStaminaShift(HUNIT hPlayer, int32_t nStamina, int32_t nSurplus)
{
    // A larger shift is a smaller gain: 8 gives 1/256 of the maximum a frame, 9 half of that.
    // Walking outside town gains nothing below one whole point of stamina, and the modes without a
    // case gain only with a regeneration bonus of 1000 percent or more.
    switch (UnitGetMode(hPlayer))
    {
    case PMODE_NEUTRAL:
    case PMODE_TOWNNEUTRAL:
        return 8;
    case PMODE_TOWNWALK:
        return 9;
    case PMODE_WALK:
        return nStamina >= sgcOnePoint ? 9 : 0;
    default:
        return nSurplus >= sgcStaminaSurplus ? 8 : 0;
    }
}

void sRegenerateStamina(HUNIT hPlayer)
{
    const int64_t nMax = StatsGetMaxStamina(hPlayer);
    const int64_t nStamina = StatsGetUnitStat(hPlayer, STAT_STAMINA, 0);
    // A full bar gains nothing, whatever the mode: the rate is not read.
    if (nStamina >= nMax)
    {
        return;
    }
    const int32_t nSurplus = StatsGetUnitStat(hPlayer, STAT_STAMINA_REGEN_PERCENT, 0);
    const int32_t nShift = sStaminaShift(hPlayer, static_cast<int32_t>(nStamina), nSurplus);
    if (nShift == 0)
    {
        return;
    }
    // With a maximum of 25600 and shift 8 the gain is 100 a frame; a bonus of 50 percent makes it
    // 150. The sum is cut at the maximum when stored.
    int64_t nGain = nMax >> nShift;
    if (nSurplus != 0)
    {
        nGain += nGain * nSurplus / 100;
    }
    StatsSetUnitStat(hPlayer, STAT_STAMINA, static_cast<int32_t>(std::min(nStamina + nGain, nMax)), 0);
}

// The class's mana gain a frame for a bar of nMax, raised by the player's percent.
int64_t sManaRegenPerFrame(HUNIT hPlayer, int64_t nMax)
{
    // The row is read without a range check, so the class must have passed PlayerHasClassRow
    // first.
    const int32_t nRegen = sgptDataTables->ptCharStats[UnitGetClass(hPlayer)].nManaRegen;
    // The class value is a divisor, so a higher one means slower mana. With nMax 25600 and a value
    // of 300 the base is 25600 / 7500 = 3, and a 50 percent bonus gives 3 * 150 / 100 = 4. A value
    // of 0 takes the default divisor, and the base never drops below 1, so small bars still fill.
    const int64_t nBase =
        std::max<int64_t>(nRegen != 0 ? nMax / (sgcManaRegenFrames * nRegen) : nMax / sgcManaRegenDefault, 1);
    return nBase * (StatsGetUnitStat(hPlayer, STAT_MANA_REGEN_PERCENT, 0) + 100) / 100;
}

void sRegenerateMana(HUNIT hPlayer)
{
    if (!PlayerHasClassRow(hPlayer))
    {
        return;
    }
    const int64_t nMax = StatsGetMaxMana(hPlayer);
    // An active aura stops only the class's gain; the flat per-frame stat still counts and, when
    // negative, drains mana.
    int64_t nGain = StatsGetState(hPlayer, STATE_AURAACTIVE) != 0 ? 0 : sManaRegenPerFrame(hPlayer, nMax);
    nGain += StatsGetUnitStat(hPlayer, STAT_MANA_REGEN_PER_FRAME, 0);
    const int64_t nMana = StatsGetUnitStat(hPlayer, STAT_MANA, 0);
    // The test uses the mana from before this tick, so the restore state ends on the tick after
    // the bar has filled.
    if (nMana >= nMax && nGain > 0)
    {
        sFreeStateList(hPlayer, STATE_MANARESTORE);
    }
    // The upper bound is kept at 0 or more because std::clamp needs its bounds in order.
    const int64_t nNew = std::clamp<int64_t>(nMana + nGain, 0, std::max<int64_t>(nMax, 0));
    if (nNew != nMana)
    {
        StatsSetUnitStat(hPlayer, STAT_MANA, static_cast<int32_t>(nNew), 0);
    }
}

void sPlayerEventStatTick(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nData, int32_t nValue)
{
    // The next tick is added before the death check, so the chain goes on while the player is dead
    // and regeneration resumes once it lives again.
    EventAddUnitEvent(ptGame, hPlayer, PLAYER_EVENT_REGENERATE, static_cast<int32_t>(ptGame->dwFrame) + 1,
                      nData, nValue);
    if (SUnitIsDead(hPlayer))
    {
        return;
    }
    sRegenerateLife(hPlayer);
    sRegenerateStamina(hPlayer);
    sRegenerateMana(hPlayer);
}

void sPlayerEventOverheadExpire(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t, int32_t)
{
    SCHATMSG* ptMessage = hPlayer->ptOverheadMsg;
    if (ptMessage == nullptr)
    {
        return;
    }
    const int32_t nExpire = ChatGetExpireTime(ptMessage);
    // The text now shown may end later than this event: if it expires at frame 500 and this is
    // frame 450, the event is added again for 500 and the text stays.
    if (nExpire > static_cast<int32_t>(ptGame->dwFrame))
    {
        EventAddUnitEvent(ptGame, hPlayer, PLAYER_EVENT_OVERHEAD, nExpire, 0, 0);
        return;
    }
    ChatFreeMessage(hPlayer->hPool, ptMessage);
    // The pointer is cleared right after the free, so a later event finds no text and returns.
    hPlayer->ptOverheadMsg = nullptr;
    UnitMarkChanged(hPlayer);
    hPlayer->dwFlags |= sgcOverheadFlag;
}

void sPlayerEventPartyRefresh(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t, int32_t)
{
    PartySendMemberUpdates(ptGame, hPlayer);
    PlayerPetsRefresh(ptGame, hPlayer);
    // Without this the refresh would run once and stop; it repeats 30 frames after each run.
    EventAddUnitEvent(ptGame, hPlayer, PLAYER_EVENT_PARTY,
                      static_cast<int32_t>(ptGame->dwFrame) + sgcPartyRefreshFrames, 0, 0);
}

using PFNPLAYEREVENT = void (*)(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nData, int32_t nValue);

// The position is the event kind, so a handler must stand at the number of its kind. A nullptr
// marks a kind that PlayerDoEvent ignores.
constexpr std::array<PFNPLAYEREVENT, PLAYER_EVENT_KINDS> scpfnPlayerEventFunctions = {
    /* 0 */ sPlayerEventModeFrame,
    /* 1 */ sPlayerEventAfterMode,
    /* 2 */ nullptr,
    /* 3 */ sPlayerEventStatTick,
    /* 4 */ nullptr,
    /* 5 */ SkillsStateActiveEvent,
    /* 6 */ sPlayerEventOverheadExpire,
    /* 7 */ nullptr,
    /* 8 */ SkillsPeriodicEvent,
    /* 9 */ SkillsItemPeriodicEvent,
    /* 10 */ nullptr,
    /* 11 */ sPlayerEventPartyRefresh,
    /* 12 */ MonModeExpireStatLists,
    /* 13 */ PlayerTradeUpdate,
    /* 14 */ nullptr,
};

} // namespace

bool PlayerHasClassRow(HUNIT hPlayer)
{
    // The pointers are tested before the row count is read, so this also answers false while the
    // tables are not loaded.
    const int32_t nClass = UnitGetClass(hPlayer);
    return sgptDataTables != nullptr && sgptDataTables->ptCharStats != nullptr && nClass >= 0 &&
           nClass < sgptDataTables->nCharStats;
}

int64_t PlayerGetManaRegenPerFrame(HUNIT hPlayer)
{
    // Gives the class rate with the percent bonus only; the aura stop and the flat per-frame stat
    // are applied in sRegenerateMana alone. The class row must exist here too.
    return sManaRegenPerFrame(hPlayer, StatsGetMaxMana(hPlayer));
}

void PlayerDoEvent(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t eKind, int32_t nData, int32_t nValue)
{
    // Both levels are tested: the kind may have no row, or its row may hold no handler.
    const PFNPLAYEREVENT* ppfnEvent = ChartGetRow(scpfnPlayerEventFunctions, eKind);
    if (ppfnEvent != nullptr && *ppfnEvent != nullptr)
    {
        (*ppfnEvent)(ptGame, hPlayer, nData, nValue);
    }
}
