// Commands that change the player's own state: stat and skill points, skill
// selection and hotkeys, revival in town, event codes, the busy flag, marked
// units, NPC intro and quest flags, trade and party-screen commands and gold
// drops; and warping a player to a level.
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/QuestRecord/QuestIds.h"
#include "KaCommon/QuestRecord/QuestRecord.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/SKILLS/SkillsUse.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/UnitFinds.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Arena.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/Level.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/GAME/SrvJoin.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/PLAYER/PlrMsgInternal.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/Palu/Palu.h"

namespace
{

// Each command handler here first checks the exact message size, then reads its fields at fixed
// offsets from byte 1 on, checks them against the tables or the player, and only then calls the
// service that makes the change. The result is one of the four codes below, and some refusals are
// also answered to the client. State is shared through the player unit: the skills stored on
// selection are those put back on revival, which also uses PlayerWarpToLevel to reach town.
constexpr int32_t sgcMsgDone = 0;
constexpr int32_t sgcMsgIgnored = 1;
constexpr int32_t sgcMsgRefused = 2;
constexpr int32_t sgcMsgMalformed = 3;

// Stat numbers 0 to 15 may be raised with points.
constexpr int32_t sgcSpendableStats = 16;
constexpr int32_t sgcMaxStatCount = 100;
constexpr int32_t sgcDefaultMaxSkillLevel = 20;
// In a skill selection the top bit picks the left side; the remaining 31 bits are the skill, which
// therefore cannot turn negative.
constexpr uint32_t sgcLeftSideBit = 0x80000000;
constexpr int32_t sgcFirstQueuedCode = 25;
constexpr int32_t sgcLastQueuedCode = 32;
constexpr uint32_t sgcFlagEventCode = 0x400;
constexpr uint32_t sgcFlagModeChanged = 0x2;
constexpr uint32_t sgcFlagMarked = 0x10000;
constexpr uint16_t sgcClientLeaves = 0x04;
constexpr uint8_t sgcReviveDisconnect = 3;
constexpr int32_t sgcLastUnitType = 5;
constexpr uint32_t sgcNoItem = 0xFFFFFFFF;
// The hotkey value has 20 usable bits: 4 for the key, 1 for the side and 15 for the skill.
constexpr uint32_t sgcHotkeyLimit = 0x100000;

// The size must match exactly. The handlers read fixed offsets afterwards without another length
// test, so this must come before the first read.
bool sSizeIs(int32_t nSize, int32_t nExpected)
{
    return nSize == nExpected;
}

// Without loaded tables the count is 0, so the id checks for spending a skill point and for
// selecting a skill turn every id down.
int32_t sSkillCount()
{
    return sgptDataTables != nullptr ? sgptDataTables->nSkillStats : 0;
}

void sSendSkillRefused(HUNIT hPlayer)
{
    SCmdSendUnitSkill(UnitGetClient(hPlayer, __FILE__, __LINE__), hPlayer, 1, 0);
}

// Packs two kinds of result into one number: 0 and above is a command, below 0 a negated result
// code. An unknown command gives -2, which the callers turn back into 2. The done code cannot be
// passed this way, because 0 is a command.
int32_t sPartyCommandOf(SGAMEDATA* ptGame, const uint8_t* pbMessage)
{
    if (ArenaTestFlag10000(ptGame))
    {
        return -sgcMsgMalformed;
    }
    const int32_t eCommand = pbMessage[1];
    return eCommand >= PARTY_SCREEN_COMMANDS ? -sgcMsgRefused : eCommand;
}

// An interaction with anything other than a player does not count as trading.
bool sIsTrading(HUNIT hPlayer)
{
    int32_t eType = 0;
    uint32_t dwId = 0;
    return SUnitGetInteract(hPlayer, &eType, &dwId) != 0 && eType == UNIT_PLAYER;
}

} // namespace

int32_t sClearChanneling(SGAMEDATA*, HUNIT hPlayer, const uint8_t*, int32_t nSize)
{
    if (!sSizeIs(nSize, 1))
    {
        return sgcMsgMalformed;
    }
    StatsSetState(hPlayer, STATE_CHANNELING, 0);
    return sgcMsgDone;
}

// Spends points one at a time through PlayerSpendStatPoint, which can stop the run at any step.
// Points spent before a failure stay spent, although the result is then refused.
int32_t sAddStatPoint(SGAMEDATA*, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    if (!sSizeIs(nSize, 3))
    {
        return sgcMsgMalformed;
    }
    const int32_t nStat = pbMessage[1];
    const int32_t nCount = pbMessage[2];
    if (nStat >= sgcSpendableStats || nCount >= sgcMaxStatCount)
    {
        return sgcMsgMalformed;
    }
    // The count byte holds the points beyond the first, hence the inclusive bound: 0 spends one, 4
    // spends five, and the highest accepted value, 99, spends a hundred.
    for (int32_t i = 0; i <= nCount; ++i)
    {
        if (!PlayerSpendStatPoint(hPlayer, nStat))
        {
            return sgcMsgRefused;
        }
    }
    return sgcMsgDone;
}

// The order is table row, class and requirements, level cap, then spending. An unknown skill or a
// full one is also answered to the client; failed requirements and a failed spend give only a
// result code.
int32_t sAddSkillPoint(SGAMEDATA*, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    if (!sSizeIs(nSize, 3))
    {
        return sgcMsgMalformed;
    }
    const int32_t nSkill = SCmdGetWord(pbMessage, 1);
    // The id is compared with the count before the row is looked up, so the table is not asked for
    // a row past its end.
    const SSKILLSTATS* ptRow = nSkill < sSkillCount() ? DataTablesGetSkillStats(nSkill) : nullptr;
    if (ptRow == nullptr)
    {
        sSendSkillRefused(hPlayer);
        return sgcMsgRefused;
    }
    if (!SkillsIsClassSkill(hPlayer, nSkill) || !SkillsCheckPrerequisites(hPlayer, nSkill) ||
        !SkillsCheckStatRequirements(hPlayer, nSkill))
    {
        return sgcMsgMalformed;
    }
    // A skill the player does not have yet has no level to cap, so the first point skips this
    // test.
    if (HSKILL hSkill = SkillsGetSkillById(hPlayer, nSkill))
    {
        // A row with a maximum below 1 falls back to 20: level 19 may still rise, level 20 is
        // refused.
        const int32_t nMaxLevel = ptRow->nMaxLvl < 1 ? sgcDefaultMaxSkillLevel : ptRow->nMaxLvl;
        if (SkillsGetLevel(hPlayer, hSkill, 0) >= nMaxLevel)
        {
            sSendSkillRefused(hPlayer);
            return sgcMsgRefused;
        }
    }
    if (!SkillsSpendSkillPoint(hPlayer, nSkill))
    {
        return sgcMsgRefused;
    }
    // Runs only once a point has really been spent.
    SkillsRefreshUnitSkills(hPlayer);
    return sgcMsgDone;
}

// The first dword holds side and skill, the second the owner. 0x80000024 selects skill 36 on the
// left, 0x24 the same skill on the right.
int32_t sSelectSkill(SGAMEDATA*, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    if (!sSizeIs(nSize, 9))
    {
        return sgcMsgMalformed;
    }
    const uint32_t dwValue = SCmdGetDword(pbMessage, 1);
    const uint32_t dwOwner = SCmdGetDword(pbMessage, 5);
    const bool bLeft = (dwValue & sgcLeftSideBit) != 0;
    const auto nSkill = static_cast<int32_t>(dwValue & ~sgcLeftSideBit);
    if (nSkill >= sSkillCount())
    {
        return sgcMsgMalformed;
    }
    // Skill and owner must match together, and the level must be above 0, so a client cannot
    // select a skill the player cannot use.
    HSKILL hSkill = SkillsGetSkillByIdAndOwner(hPlayer, nSkill, dwOwner);
    if (hSkill == nullptr || SkillsGetLevel(hPlayer, hSkill, 1) <= 0)
    {
        return sgcMsgMalformed;
    }
    SkillsSetActiveSkill(hPlayer, bLeft, nSkill, dwOwner);
    // The store calls get only the player, so they must follow the change of the active skill.
    // sReviveDeadPlayer later restores what is stored here.
    if (bLeft)
    {
        UnitStoreLeftSkill(hPlayer);
    }
    else
    {
        UnitStoreRightSkill(hPlayer);
    }
    return sgcMsgDone;
}

int32_t sQueueEventCode(SGAMEDATA*, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    if (!sSizeIs(nSize, 3))
    {
        return sgcMsgMalformed;
    }
    const int32_t nCode = SCmdGetWord(pbMessage, 1);
    // Codes outside 25 to 32 are dropped, yet reported as done, so the sender does not see them as
    // an error.
    if (nCode < sgcFirstQueuedCode || nCode > sgcLastQueuedCode)
    {
        return sgcMsgDone;
    }
    // One code may wait at a time. While the flag is set a second one is turned away and the first
    // stays in place.
    if ((hPlayer->dwFlags & sgcFlagEventCode) != 0)
    {
        return sgcMsgIgnored;
    }
    SUnitQueueEventCode(hPlayer, static_cast<uint16_t>(nCode), nullptr);
    return sgcMsgDone;
}

int32_t sResendQuests(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t*, int32_t nSize)
{
    if (!sSizeIs(nSize, 1))
    {
        return sgcMsgMalformed;
    }
    QUESTSSendAllStatus(ptGame, hPlayer);
    return sgcMsgDone;
}

// Fills the vitals, warps the player to town, puts him in neutral mode and restores his two
// skills, in that order. A player who is not dead is left alone and the command counts as done.
int32_t sReviveDeadPlayer(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t*, int32_t nSize)
{
    if (!sSizeIs(nSize, 1))
    {
        return sgcMsgMalformed;
    }
    if (UnitGetMode(hPlayer) != PMODE_DEAD)
    {
        return sgcMsgDone;
    }
    // Only a player with a client is revived (and warped to town); one
    // without is no client's player and stays as he is.
    SCLIENT* ptClient = UnitGetClient(hPlayer, __FILE__, __LINE__);
    if (ptClient == nullptr)
    {
        return sgcMsgDone;
    }
    // A client that is leaving is disconnected instead, before anything on the player is changed.
    if (ClientTestFlags(ptClient, sgcClientLeaves) != 0)
    {
        SrvDisconnectClient(ptGame, ptClient, sgcReviveDisconnect);
        return sgcMsgDone;
    }
    SkillsSetPassiveStates(hPlayer);
    // The maxima are read after the passive states are set, so any effect of those is counted.
    // Each value is read once and then used for both the unit and the client, which keeps the two
    // equal.
    const struct
    {
        int32_t nStat;
        int32_t nValue;
    } tVitals[] = {
        {STAT_LIFE, StatsGetMaxLife(hPlayer)},
        {STAT_MANA, StatsGetMaxMana(hPlayer)},
        {STAT_STAMINA, StatsGetMaxStamina(hPlayer)},
    };
    for (const auto& tVital : tVitals)
    {
        StatsSetUnitStat(hPlayer, tVital.nStat, tVital.nValue, 0);
        SCmdSendStat(ptClient, tVital.nStat, static_cast<uint32_t>(tVital.nValue));
    }
    hPlayer->dwFlags |= sgcFlagModeChanged;
    StatsSetState(hPlayer, STATE_UNINTERRUPTABLE, 1);
    StatsSetState(hPlayer, STATE_UNINTERRUPTABLE, 0);
    PlayerWarpToLevel(ptGame, hPlayer, LEVEL_ID_NONE, 0);
    // The position is read after the warp, so the neutral mode starts where the player arrived and
    // not where he died.
    StartModeXY(ptGame, hPlayer, 0, PMODE_NEUTRAL, UnitGetPosX(hPlayer), UnitGetPosY(hPlayer), 1);
    int32_t nSkill = 0;
    uint32_t dwOwner = 0;
    // The side argument is 1 for left and 0 for right. Both variables are filled again for the
    // right skill, so each restore must directly follow its own read.
    UnitGetStoredLeftSkill(hPlayer, &nSkill, &dwOwner);
    SkillsSetActiveSkill(hPlayer, 1, nSkill, dwOwner);
    UnitGetStoredRightSkill(hPlayer, &nSkill, &dwOwner);
    SkillsSetActiveSkill(hPlayer, 0, nSkill, dwOwner);
    return sgcMsgDone;
}

int32_t sClearBusy(SGAMEDATA*, HUNIT hPlayer, const uint8_t*, int32_t nSize)
{
    if (!sSizeIs(nSize, 1))
    {
        return sgcMsgMalformed;
    }
    // Clearing a flag that is not set is refused, so PlayerClearBusy runs only for a busy player.
    if (UnitGetPlayerInfoChecked(hPlayer)->bBusy == 0)
    {
        return sgcMsgRefused;
    }
    PlayerClearBusy(hPlayer);
    return sgcMsgDone;
}

int32_t sMarkUnit(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    if (!sSizeIs(nSize, 9))
    {
        return sgcMsgMalformed;
    }
    const uint32_t eType = SCmdGetDword(pbMessage, 1);
    // The type is unsigned, so one comparison is enough: 0 to 5 pass, and a value with the top bit
    // set is simply too large.
    if (eType > sgcLastUnitType)
    {
        return sgcMsgRefused;
    }
    HUNIT hUnit = SUnitFindUnit(ptGame, static_cast<int32_t>(eType), SCmdGetDword(pbMessage, 5));
    // A unit that is gone or not in a near room is ignored rather than called malformed.
    if (hUnit == nullptr || !UnitFindsIsInNearRoom(hUnit, hPlayer))
    {
        return sgcMsgIgnored;
    }
    UnitMarkChanged(hUnit);
    hUnit->dwFlags |= sgcFlagMarked;
    return sgcMsgDone;
}

// The id 0xFFFFFFFF means no item and reaches SkillsUseTargetItem as null; that value skips the
// lookup and the inventory tests.
int32_t sUseItemSkill(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    if (!sSizeIs(nSize, 5))
    {
        return sgcMsgMalformed;
    }
    const uint32_t dwItemId = SCmdGetDword(pbMessage, 1);
    HUNIT hItem = nullptr;
    if (dwItemId != sgcNoItem)
    {
        // Only an item stored in the player's own inventory may be used.
        hItem = SUnitFindUnit(ptGame, UNIT_ITEM, dwItemId);
        if (hItem == nullptr || !INVENTORYIsItemInInventory(hPlayer->ptInventory, hItem) ||
            INVENTORYGetItemNodeKind(hItem) != INVNODE_STORED)
        {
            return sgcMsgIgnored;
        }
    }
    SkillsUseTargetItem(ptGame, hPlayer, hItem);
    return sgcMsgDone;
}

int32_t sClearNpcIntroFlag(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    if (!sSizeIs(nSize, 3))
    {
        return sgcMsgMalformed;
    }
    const int32_t nClass = SCmdGetWord(pbMessage, 1);
    // The class must be a row of the monster table. The test for loaded tables comes first because
    // the row count is read from them.
    if (sgptDataTables == nullptr || nClass >= sgptDataTables->nMonsterStats)
    {
        return sgcMsgRefused;
    }
    PlayerIntroClearQuestFlag(ptGame, hPlayer, nClass);
    return sgcMsgDone;
}

int32_t sTradeCommand(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    if (!sSizeIs(nSize, 7))
    {
        return sgcMsgMalformed;
    }
    // The value arrives as two words with the high half first: 1 at offset 3 and 2 at offset 5
    // make 0x00010002. The cast comes before the shift so that it works on unsigned 32 bits.
    const uint32_t dwValue =
        static_cast<uint32_t>(SCmdGetWord(pbMessage, 3)) << 16 | SCmdGetWord(pbMessage, 5);
    return PlayerTradeCommand(ptGame, hPlayer, SCmdGetWord(pbMessage, 1), dwValue);
}

int32_t sDropGold(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    if (!sSizeIs(nSize, 9))
    {
        return sgcMsgMalformed;
    }
    // Both conditions must hold, so being busy with something other than a player does not stop
    // the drop. The name is logged and the command ends before the amount is read.
    if (PlayerIsBusy(hPlayer) && sIsTrading(hPlayer))
    {
        PaluWriteLog("Player %s should be banned for attempting to drop gold\n",
                     UnitGetPlayerInfoChecked(hPlayer)->szName);
        return sgcMsgMalformed;
    }
    const auto nAmount = static_cast<int32_t>(SCmdGetDword(pbMessage, 5));
    return PlayerDropGold(ptGame, hPlayer, SCmdGetDword(pbMessage, 1), nAmount) ? sgcMsgDone
                                                                                : sgcMsgMalformed;
}

// The first dword packs three fields: the key in bits 16 to 19, the side in bit 15 and the skill
// in the low 15 bits. 0x38024 is key 3, side 1, skill 36. Larger values than these 20 bits can
// hold are malformed.
int32_t sSetSkillHotkey(SGAMEDATA*, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    if (!sSizeIs(nSize, 9))
    {
        return sgcMsgMalformed;
    }
    const uint32_t dwValue = SCmdGetDword(pbMessage, 1);
    if (dwValue >= sgcHotkeyLimit)
    {
        return sgcMsgMalformed;
    }
    const uint32_t dwOwner = SCmdGetDword(pbMessage, 5);
    const auto nHotkey = static_cast<int32_t>(dwValue >> 16 & 0xF);
    const auto nSide = static_cast<int32_t>(dwValue >> 15 & 0x1);
    int32_t nSkill = static_cast<int32_t>(dwValue & 0x7FFF);
    // An id above the table's count becomes -1 and needs no owned skill. An id equal to the count
    // is malformed, and a lower one must be a skill the player has from that owner. With 100
    // skills, 101 gives -1, 100 fails and 99 is looked up.
    if (nSkill > sSkillCount())
    {
        nSkill = -1;
    }
    else if (nSkill == sSkillCount() || SkillsGetSkillByIdAndOwner(hPlayer, nSkill, dwOwner) == nullptr)
    {
        return sgcMsgMalformed;
    }
    return PlayerSetSkillHotkey(hPlayer, nHotkey, nSkill, nSide, dwOwner) ? sgcMsgDone : sgcMsgMalformed;
}

int32_t sSetQuestFlag(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    if (!sSizeIs(nSize, 3))
    {
        return sgcMsgMalformed;
    }
    const int32_t nQuest = SCmdGetWord(pbMessage, 1);
    if (nQuest > QUESTINDEX_LAST)
    {
        return sgcMsgRefused;
    }
    SPLAYERINFO* ptInfo = UnitGetPlayerInfoChecked(hPlayer);
    // A difficulty out of range uses record 0, which keeps the index inside the player's quest
    // records.
    const int32_t nDifficulty = ptGame->bDifficulty < NUM_PLAYER_DIFFICULTIES ? ptGame->bDifficulty : 0;
    QuestRecordSetFlag(ptInfo->ptQuestRecord[nDifficulty], nQuest, QUESTFLAG_CLIENT_MARK);
    return sgcMsgDone;
}

// The command is byte 1, followed by one extra byte and then the dword at offset 3. The
// dispatcher's own result is returned to the caller.
int32_t sPartyCommand(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    if (!sSizeIs(nSize, 7))
    {
        return sgcMsgMalformed;
    }
    const int32_t eCommand = sPartyCommandOf(ptGame, pbMessage);
    if (eCommand < 0)
    {
        return -eCommand;
    }
    return PartyScreenDispatch(ptGame, hPlayer, eCommand, SCmdGetDword(pbMessage, 3), pbMessage[2]);
}

// The shorter form has no extra byte, so its dword starts at offset 2 and 0 is passed instead. The
// dispatcher's result is dropped: once the command is accepted, the answer is done.
int32_t sPartyCommandShort(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    if (!sSizeIs(nSize, 6))
    {
        return sgcMsgMalformed;
    }
    const int32_t eCommand = sPartyCommandOf(ptGame, pbMessage);
    if (eCommand < 0)
    {
        return -eCommand;
    }
    PartyScreenDispatch(ptGame, hPlayer, eCommand, SCmdGetDword(pbMessage, 2), 0);
    return sgcMsgDone;
}

// There are three ways to go. Level 0 warps to the town of the player's current act, a level in
// the same act opens a portal where he stands, and a level in another act is warped to directly.
void PlayerWarpToLevel(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nLevel, int32_t nTarget)
{
    const HROOM hRoom = UnitGetRoom(hPlayer);
    if (nLevel == 0)
    {
        // A player without a room has no act to read, so act 0 supplies the town.
        const int32_t nAct = hRoom != nullptr ? DrlgGetActNum(DungeonGetRoomLevelId(hRoom)) : 0;
        LevelWarpPlayer(ptGame, hPlayer, DungeonGetActTownLevel(nAct), nTarget);
        return;
    }
    // Without a room there is no act to compare and no place for a portal, so such a player takes
    // the direct warp below.
    if (hRoom != nullptr &&
        DrlgGetActNum(DungeonGetRoomLevelId(hRoom)) == DrlgGetActNum(static_cast<LEVELID>(nLevel)))
    {
        HUNIT hPortal = nullptr;
        // The player is not moved here and nTarget goes unused; the portal is created at his
        // position with the level as its destination.
        SkillsCreatePortal(ptGame, hPlayer, hRoom, UnitGetPosX(hPlayer), UnitGetPosY(hPlayer), nLevel,
                           &hPortal, OBJECT_TOWN_PORTAL, 0);
        return;
    }
    LevelWarpPlayer(ptGame, hPlayer, nLevel, nTarget);
}
