// Quest 33 of act 5: the frozen prisoner (527). The healer (513) gives the
// thawing item; a player who carries it and operates the prison frees the
// prisoner, who walks out through an exit the quest opens; the town moves
// (the chronicler 512 leaves and comes back near an anchor, the peddler 514
// dies and a superunique stands elsewhere). The healer then gives the
// stat-reward item, the chronicler a class item by tier. Reaching levels
// 121 to 124 before the prisoner is freed closes the quest.
#include <array>
#include <type_traits>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/MonTables.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/SuperUniques.h"
#include "KaCommon/DRLG/DrlgPresetLevel.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/GAME/SCmdLengths.h"
#include "KaGame/GAME/SCmdWire.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/QUESTS/QuestsHelpers.h"
#include "KaGame/QUESTS/QuestsAct5.h"
#include "KaGame/QUESTS/QuestsScriptsInternal.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/UNIT/SUnitInactive.h"

namespace
{

// Act numbers count from zero here, so 4 stands for act 5.
constexpr int32_t sgcAct = 4;
// These text ids must match the ids in sgcTexts. A5Q3NpcMessage compares the id of the heard text
// with them and starts the matching step, so an id changed in only one of the two places leaves
// that step out of reach.
constexpr int32_t sgcWordIntro = 20116;
constexpr int32_t sgcWordItem = 20127;
constexpr int32_t sgcWordPrisoner = 20131;
constexpr int32_t sgcWordReward = 20132;
constexpr int32_t sgcWordClassItem = 20136;
constexpr uint32_t sgcThawItem = KaCode("ice ");
constexpr uint32_t sgcStatItem = KaCode("tr2 ");
constexpr int32_t sgcMarkerDelay = 25;
constexpr int32_t sgcExitDelay = 25;
constexpr int32_t sgcAnchorPortalDelay = 12;
// The town exit counts its runs in opened mode and closes once the count passes this number: runs
// 1 to 5 hold it open, run 6 starts the closing.
constexpr int32_t sgcTownExitHoldRuns = 5;
// The count is raised before the test, so 15 failed tries move the exit point and the 16th falls
// back to the NPC's own place.
constexpr int32_t sgcOpenExitTries = 16;
constexpr int32_t sgcAiEvent = 2;
constexpr uint32_t sgcQuestUnitFlags = 0x01000000 | 0x02000000;
constexpr uint32_t sgcUnitFlagDead = 0x1;
constexpr uint8_t sgcNoticeFreed = 16;
// The reward stats: four resistances, 10 per difficulty with the item used.
constexpr std::array<int32_t, 4> sgcRewardStats = {STAT_FIRE_RESIST, STAT_LIGHTNING_RESIST, STAT_COLD_RESIST,
                                                   STAT_POISON_RESIST};
// Added once for each quest record that carries the trophy flag, so two flagged records give 20 to
// each of the four resistances.
constexpr int32_t sgcRewardPerRecord = 10;

struct SA5Q3POINT
{
    int32_t nX;
    int32_t nY;
};

struct SA5Q3DATA
{
    SQUESTGUIDLIST tIds; // the leave handler's list; nothing adds to it
    // A5Q3NpcMustWait holds the NPC at 0. At 1 he may open his exit, and 2 lets the chronicler
    // return at the anchor.
    int32_t nNpcState;   // 0 frozen, 1 freed, 2 gone
    // Goes from 0 to 1 and never back. At 0 the peddler may be placed; at 1 he no longer is, and
    // the superunique may appear instead.
    int32_t nTownMoved;
    // Step of the release timer: 0 prison still closed, 1 prison opened, 2 prisoner spawned.
    int32_t nReleaseStep;
    uint8_t bPrisonerMade;
    // While this is 0 the id in dwNpc512Id means nothing. The same holds for bNpc514Present and
    // dwNpc514Id.
    uint8_t bNpc512Present;
    uint8_t bBossSpawned;
    uint8_t bNpc514Present;
    uint32_t dwNpc512Id;
    uint32_t dwNpc514Id;
    uint8_t bMarkerMade;
    // Set when the intro is heard and cleared when the healer's talk ends, which is when the new
    // status goes out to the players.
    uint8_t bIntroPending;
    uint8_t bExitDone;
    uint8_t bTownExitClosing;
    uint8_t bExitOpened;
    // Starts at the place the NPC held when his exit began and may drift while A5Q3NpcOpenExit
    // looks for a room that holds it.
    SA5Q3POINT tExitPoint;
    int32_t nOpenExitTries;
    // Thawing items counted in the game. It rises when the healer gives one or a carrier joins,
    // and falls when a carrier leaves or the prison is operated. The healer gives a new item only
    // at 0.
    int32_t nItemCount;
    int32_t nTownExitCounter;
    uint8_t bAnchorKnown;
    uint32_t dwAnchorId;
    // The prison's place, saved when it is operated, where the release timer later spawns the
    // prisoner.
    SA5Q3POINT tPrisonPoint;
    uint32_t dwPrisonId;
    // Keeps a second operation of the prison from adding a second release timer; the timer clears
    // it when it is through.
    uint8_t bTimerArmed;
    uint8_t bItemTalkPending;
    // Belongs to the quest and not to a player: one extra stat item per game, whoever asks first.
    uint8_t bExtraGiven;
    SPRESETPATH* ptPathA; // the walk of the chronicler or the prisoner
    SPRESETPATH* ptPathB; // the walk of the peddler
    // Shared by the chronicler and the prisoner, so the walk goes to whichever of them is handed
    // it first, and no new copy is made afterwards.
    uint8_t bPathAHanded;
    uint8_t bPathBHanded;
    // The object that places the peddler. When he dies, a quest event is scheduled on it.
    uint32_t dw514ObjectId;
};

// Each row ends with the number of its entries, which must be kept in step with them. Rows are
// picked by sgcRowByState or directly by number in A5Q3NpcActivate, so their order matters. Row 6
// repeats the texts of row 5, but with 2 in place of 0 for the chronicler and the healer.
constexpr std::array<SQUESTNPCTEXTROW, 7> sgcTexts = {{
    {{{MONSTER_MOUNTAIN_HEALER, 20116, 0}}, 1},
    {{{MONSTER_RUNESMITH, 20119, 2},
      {MONSTER_HOLD_STEWARD, 20118, 2},
      {MONSTER_MOUNTAIN_HEALER, 20117, 2},
      {MONSTER_PEDDLER, 20120, 2},
      {MONSTER_SHIELD_MARSHAL, 20121, 2}},
     5},
    {{{MONSTER_RUNESMITH, 20124, 2},
      {MONSTER_HOLD_STEWARD, 20123, 2},
      {MONSTER_MOUNTAIN_HEALER, 20122, 2},
      {MONSTER_PEDDLER, 20125, 2},
      {MONSTER_SHIELD_MARSHAL, 20126, 2}},
     5},
    {{{MONSTER_RUNESMITH, 20129, 2},
      {MONSTER_HOLD_STEWARD, 20128, 2},
      {MONSTER_CHAINED_PRISONER, 20131, 0},
      {MONSTER_MOUNTAIN_HEALER, 20127, 0},
      {MONSTER_SHIELD_MARSHAL, 20130, 2}},
     5},
    {{{MONSTER_RUNESMITH, 20129, 2}, {MONSTER_HOLD_STEWARD, 20128, 2}, {MONSTER_SHIELD_MARSHAL, 20130, 2}},
     3},
    {{{MONSTER_RUNESMITH, 20134, 2},
      {MONSTER_HOLD_STEWARD, 20133, 2},
      {MONSTER_CHRONICLER, 20136, 0},
      {MONSTER_MOUNTAIN_HEALER, 20132, 0},
      {MONSTER_SHIELD_MARSHAL, 20135, 2}},
     5},
    {{{MONSTER_RUNESMITH, 20134, 2},
      {MONSTER_HOLD_STEWARD, 20133, 2},
      {MONSTER_CHRONICLER, 20136, 2},
      {MONSTER_MOUNTAIN_HEALER, 20132, 2},
      {MONSTER_SHIELD_MARSHAL, 20135, 2}},
     5},
}};

// Indexed by the quest state; -1 means no text. The row is one less than the state, so state 4
// picks row 3, the row with the healer's item text and the prisoner's text.
constexpr std::array<int32_t, 7> sgcRowByState = {-1, 0, 1, 2, 3, 4, 5};

// The chronicler's class items: by tier, by character class.
using SA5Q3ITEMLIST = std::array<uint32_t, 7>;
// The array has room for seven codes, but some classes have only five. nCount tells how many are
// filled, and the draw must stay below it or it would pick an empty code.
struct SA5Q3CLASSITEMS
{
    SA5Q3ITEMLIST dwCodes;
    int32_t nCount;
};
// The first index is the tier from sTier, the second the player's class number. The order of the
// inner rows must follow the class numbers, because sGiveClassItem indexes with UnitGetClass.
constexpr std::array<std::array<SA5Q3CLASSITEMS, 7>, 3> sgcClassItems = {{
    {{
        {{KaCode("am1 "), KaCode("am2 "), KaCode("am3 "), KaCode("am4 "), KaCode("am5 ")}, 5},
        {{KaCode("ob1 "), KaCode("ob2 "), KaCode("ob3 "), KaCode("ob4 "), KaCode("ob5 ")}, 5},
        {{KaCode("ne1 "), KaCode("ne2 "), KaCode("ne3 "), KaCode("ne4 "), KaCode("ne5 ")}, 5},
        {{KaCode("pa1 "), KaCode("pa2 "), KaCode("pa3 "), KaCode("pa4 "), KaCode("pa5 ")}, 5},
        {{KaCode("ba1 "), KaCode("ba2 "), KaCode("ba3 "), KaCode("ba4 "), KaCode("ba5 ")}, 5},
        {{KaCode("dr1 "), KaCode("dr2 "), KaCode("dr3 "), KaCode("dr4 "), KaCode("dr5 ")}, 5},
        {{KaCode("ktr "), KaCode("wrb "), KaCode("axf "), KaCode("ces "), KaCode("clw "), KaCode("btl "),
          KaCode("skr ")},
         7},
    }},
    {{
        {{KaCode("am6 "), KaCode("am7 "), KaCode("am8 "), KaCode("am9 "), KaCode("ama ")}, 5},
        {{KaCode("ob6 "), KaCode("ob7 "), KaCode("ob8 "), KaCode("ob9 "), KaCode("oba ")}, 5},
        {{KaCode("ne6 "), KaCode("ne7 "), KaCode("ne8 "), KaCode("ne9 "), KaCode("nea ")}, 5},
        {{KaCode("pa6 "), KaCode("pa7 "), KaCode("pa8 "), KaCode("pa9 "), KaCode("paa ")}, 5},
        {{KaCode("ba6 "), KaCode("ba7 "), KaCode("ba8 "), KaCode("ba9 "), KaCode("baa ")}, 5},
        {{KaCode("dr6 "), KaCode("dr7 "), KaCode("dr8 "), KaCode("dr9 "), KaCode("dra ")}, 5},
        {{KaCode("9ar "), KaCode("9wb "), KaCode("9xf "), KaCode("9cs "), KaCode("9lw "), KaCode("9tw "),
          KaCode("9qr ")},
         7},
    }},
    {{
        {{KaCode("amb "), KaCode("amc "), KaCode("amd "), KaCode("ame "), KaCode("amf ")}, 5},
        {{KaCode("obb "), KaCode("obc "), KaCode("obd "), KaCode("obe "), KaCode("obf ")}, 5},
        {{KaCode("neb "), KaCode("nec "), KaCode("ned "), KaCode("nee "), KaCode("nef ")}, 5},
        {{KaCode("pab "), KaCode("pac "), KaCode("pad "), KaCode("pae "), KaCode("paf ")}, 5},
        {{KaCode("bab "), KaCode("bac "), KaCode("bad "), KaCode("bae "), KaCode("baf ")}, 5},
        {{KaCode("drb "), KaCode("drc "), KaCode("drd "), KaCode("dre "), KaCode("drf ")}, 5},
        {{KaCode("7ar "), KaCode("7wb "), KaCode("7xf "), KaCode("7cs "), KaCode("7lw "), KaCode("7tw "),
          KaCode("7qr ")},
         7},
    }},
}};

SA5Q3DATA* sData(SQUESTINFO* pQuest)
{
    return QuestsData<SA5Q3DATA>(pQuest);
}

bool sFlag(SGAMEDATA* ptGame, HUNIT hPlayer, int nFlag)
{
    return QuestsFlag(ptGame, hPlayer, QUESTINDEX_A5_PRISONER, nFlag);
}

// The object, AI and path entry points get the game but not this quest, so they look it up here.
// The answer can be null, and the callers test it before they use the quest data.
SQUESTINFO* sQuest(SGAMEDATA* ptGame)
{
    return QuestsGetScriptQuest(ptGame, QUESTID_A5_PRISONER, QUESTINDEX_A5_PRISONER);
}

// A null player carries nothing, so callers need no test of their own.
bool sCarries(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwCode)
{
    return hPlayer != nullptr && ITEMSFindPlayerItemByCode(ptGame, hPlayer, dwCode) != nullptr;
}

// Status and state are separate: the state steers the quest's logic, while the status is the
// number A5Q3StatusFilter answers for players who have no more specific answer of their own.
void sBroadcast(SQUESTINFO* pQuest, uint8_t bStatus)
{
    QuestsSetStatusForAll<QUESTID_A5_PRISONER, QUESTINDEX_A5_PRISONER>(pQuest, bStatus, 1);
}

// The state number doubles as the flag number, which is why only states 2 and 3 are written. Call
// it after the state was changed, since it records the state of that moment.
void sUpdateRecords(SQUESTINFO* pQuest)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            if (QuestsIsOpenFor(ptGame, hPlayer, QUESTINDEX_A5_PRISONER) &&
                                (pQuest->bState == 2 || pQuest->bState == 3))
                            {
                                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A5_PRISONER, pQuest->bState);
                            }
                        });
}

// Tells players who still have the quest open, but got no credit, that it is over. Credit must be
// handed out before this call, or the players who earned it would be marked too.
void sClosingMark(SGAMEDATA* ptGame)
{
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            if (QuestsIsOpenFor(ptGame, hPlayer, QUESTINDEX_A5_PRISONER) &&
                                !sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED))
                            {
                                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A5_PRISONER,
                                              QUESTFLAG_SAW_COMPLETED);
                                QUESTSSendQuestDone(hPlayer, QUESTID_A5_PRISONER, 0);
                            }
                        });
}

// Moves a walk into the NPC's script slot once, when it has steps.
void sHandPath(SPRESETPATH** pptPath, uint8_t* pbHanded, HUNIT hNpc)
{
    // A walk that was handed over, is missing or has no steps is left alone, so callers may call
    // this on each spawn without checks.
    if (hNpc == nullptr || *pptPath == nullptr || (*pptPath)->nSteps == 0 || *pbHanded != 0)
    {
        return;
    }
    // Without a script slot the walk stays with the quest and the handed mark stays 0, so a later
    // call can still deliver it.
    if (SPRESETPATH** pptSlot = AIGetNpcScriptSlot(hNpc))
    {
        PresetTakeList(pptPath, pptSlot);
        *pbHanded = 1;
    }
}

// Message 0x5D of this quest with a notice and a value.
void sSendNotice(HUNIT hPlayer, uint8_t bNotice, uint16_t wValue = 0)
{
    // A null player or one without a client gets no packet.
    SCLIENT* ptClient = hPlayer != nullptr ? UnitGetClient(hPlayer, __FILE__, __LINE__) : nullptr;
    if (ptClient == nullptr)
    {
        return;
    }
    // Byte 0 is the message, byte 1 the quest, byte 2 the notice, and bytes 4 and 5 hold the
    // value. Byte 3 stays zero from the initializer.
    uint8_t bPacket[SCMD_LENGTH<SCMD_QUESTNOTICE>] = {SCMD_QUESTNOTICE};
    SCmdPutByte(bPacket, 1, static_cast<uint32_t>(QUESTID_A5_PRISONER));
    SCmdPutByte(bPacket, 2, bNotice);
    SCmdPutWord(bPacket, 4, wValue);
    SCmdSendQuestNotice(ptClient, bPacket);
}

// Calls fn(hMonster) for every monster of the game.
template <typename Fn> void sForEachMonster(SGAMEDATA* ptGame, Fn&& fn)
{
    // The callback must be a plain function pointer, so the lambda captures nothing and fn travels
    // as the data pointer. That pointer refers to the caller's object, which has to live until the
    // walk ends.
    SUnitIterateUnits(ptGame, SUNIT_LIST_MONSTERS, &fn,
                      [](SGAMEDATA*, HUNIT hMonster, void* pData) -> int32_t
                      {
                          (*static_cast<std::remove_reference_t<Fn>*>(pData))(hMonster);
                          return 0;
                      });
}

// The chain step: the quest holds the chain until the prisoner is free.
uint8_t A5Q3Sequence(SQUESTINFO* pQuest)
{
    // In a running game below state 5 the chain stops here with 1, and state 0 becomes 1, which
    // lets the healer offer the intro. From state 5 on, or with the quest out of the game, the
    // call goes on to the follower. Callers who run this after the release rely on the state
    // already being 5 or more.
    if (pQuest->bState < 5 && pQuest->bInGame != 0)
    {
        if (pQuest->bState == 0)
        {
            pQuest->bState = 1;
        }
        return 1;
    }
    return QUESTSSequenceFollow(pQuest);
}

// Puts a monster into its death mode.
void sMonsterMode(SGAMEDATA* ptGame, HUNIT hMonster, int32_t nMode)
{
    SMONSTERMODEPARAM tMode{};
    // When the mode parameters can't be set up, the monster keeps its mode.
    if (MonModeInitParam(hMonster, nMode, &tMode))
    {
        MonModeSetMode(ptGame, &tMode, 0);
    }
}

// Takes an NPC out of the world; its room keeps an event to say so.
void sTakeAway(SGAMEDATA* ptGame, HUNIT hNpc)
{
    // Talks are released first, so that no player stays tied to an NPC who is about to leave.
    SMONSTERDATA* ptData = hNpc->uTypeData.ptMonsterData;
    if (ptData != nullptr && MonsterAIInteractAny(ptData->pptInteractList))
    {
        MonsterAIReleaseInteractions(ptGame, hNpc, nullptr);
    }
    sMonsterMode(ptGame, hNpc, MONMODE_DEAD);
    // The room is fetched before the removal, because the event has to be added to the room he
    // stood in. An NPC without a room needs none of these steps.
    if (const HROOM hRoom = UnitGetRoom(hNpc))
    {
        DungeonAddRoomEvent(hRoom, UnitGetType(hNpc), hNpc);
        UnitResetCollision(hNpc);
        UnitRemoveFromRoom(hNpc);
    }
}

// The peddler dies where he stands.
void sKillPeddler(SGAMEDATA* ptGame, HUNIT hNpc)
{
    // Like sTakeAway this frees the talkers first, but the body stays in its room.
    SMONSTERDATA* ptData = hNpc->uTypeData.ptMonsterData;
    if (ptData != nullptr && MonsterAIInteractAny(ptData->pptInteractList))
    {
        MonsterAIReleaseInteractions(ptGame, hNpc, nullptr);
    }
    // Dropping the remaining steps stops him from walking on, and removing his AI events below
    // stops him from starting something new.
    if (hNpc->hPath != nullptr)
    {
        PathClearSteps(hNpc->hPath);
    }
    EventRemoveUnitEvents(ptGame, hNpc, sgcAiEvent, 0);
    // Life and the dead flag are set by hand because no blow killed him; the death mode alone
    // changes neither here.
    StatsSetUnitStat(hNpc, STAT_LIFE, 0, 0);
    sMonsterMode(ptGame, hNpc, MONMODE_DEAD);
    UnitMarkChanged(hNpc);
    UnitChangeFlags(hNpc, sgcUnitFlagDead, 1);
}

// Clears the town of the chronicler and the peddler. It may run more than once: the present marks
// drop to 0 after the first time, so the later calls from level changes and the prisoner's text do
// nothing more.
void sMoveTownCharacters(SQUESTINFO* pQuest)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA5Q3DATA* ptData = sData(pQuest);
    // At nNpcState 2 the chronicler in the world is the one who came back, and he must stay.
    if (ptData->bNpc512Present != 0 && ptData->nNpcState != 2)
    {
        if (const HUNIT hNpc = SUnitFindUnit(ptGame, UNIT_MONSTER, ptData->dwNpc512Id))
        {
            sTakeAway(ptGame, hNpc);
        }
        else
        {
            // An NPC not found among the live units may be stored with an inactive room. Removing
            // his class there keeps him from reappearing when the room wakes.
            SUnitInactiveRemoveClass(ptGame, UNIT_MONSTER, MONSTER_CHRONICLER, sgcAct);
        }
        ptData->bNpc512Present = 0;
    }
    if (ptData->bNpc514Present != 0)
    {
        if (const HUNIT hNpc = SUnitFindUnit(ptGame, UNIT_MONSTER, ptData->dwNpc514Id))
        {
            sKillPeddler(ptGame, hNpc);
            if (const HUNIT hObject = SUnitFindUnit(ptGame, UNIT_OBJECT, ptData->dw514ObjectId))
            {
                // The event goes to the object that placed him and comes only after his death has
                // been set.
                QuestsScheduleEvent(ptGame, hObject, QUESTS_OBJECT_EVENT_QUEST, 1);
            }
        }
        else
        {
            SUnitInactiveRemoveClass(ptGame, UNIT_MONSTER, MONSTER_PEDDLER, sgcAct);
        }
        ptData->bNpc514Present = 0;
    }
    if (ptData->nTownMoved == 0)
    {
        ptData->nTownMoved = 1;
    }
}

// The chronicler comes back near the anchor with a town exit beside him.
void sReturnChronicler(SQUESTINFO* pQuest)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA5Q3DATA* ptData = sData(pQuest);
    // The anchor is looked up by id each time, since the object may not be loaded at the moment.
    const HUNIT hAnchor =
        ptData->bAnchorKnown != 0 ? SUnitFindUnit(ptGame, UNIT_OBJECT, ptData->dwAnchorId) : nullptr;
    // Without an anchor nothing is lost: A5Q3ObjInitFunc66 spawns him once the anchor object is
    // made, as nNpcState is 2 by then. The present mark keeps those two ways from making two
    // chroniclers.
    if (hAnchor == nullptr || ptData->bNpc512Present != 0)
    {
        return;
    }
    const HUNIT hNpc = QUESTSSpawnMonsterNear(ptGame, UnitGetPosX(hAnchor), UnitGetPosY(hAnchor),
                                              UnitGetRoom(hAnchor), 1, MONSTER_CHRONICLER);
    if (hNpc == nullptr)
    {
        return;
    }
    ptData->dwNpc512Id = UnitGetId(hNpc);
    ptData->bNpc512Present = 1;
    // Has an effect only if the prisoner did not already take this walk.
    sHandPath(&ptData->ptPathA, &ptData->bPathAHanded, hNpc);
    const int32_t nX = UnitGetPosX(hNpc);
    const int32_t nY = UnitGetPosY(hNpc);
    // The exit stands on the chronicler's own spot, so the room is searched for that point. No
    // room means no exit, but the chronicler stays.
    if (const HROOM hRoom = QuestsRoomHolding(UnitGetRoom(hNpc), nX, nY))
    {
        SUnitAllocUnit(UNIT_OBJECT, OBJECT_WAY_OUT, nX, nY, ptGame, hRoom, 1, OBJECTMODE_OPERATING, 0);
    }
    // The state is past the holding range by now, so this passes the chain on to the next quest.
    A5Q3Sequence(pQuest);
}

// The prisoner is taken away after the stat item was given (one in a talk
// keeps talking: its talkers are told).
void sRemovePrisoner(SGAMEDATA* ptGame)
{
    bool bFound = false;
    sForEachMonster(ptGame,
                    [&](HUNIT hNpc)
                    {
                        if (UnitGetClass(hNpc) != MONSTER_CHAINED_PRISONER)
                        {
                            return;
                        }
                        SMONSTERDATA* ptData = hNpc->uTypeData.ptMonsterData;
                        // A prisoner in a talk is not put into death mode here. His talkers are
                        // released and each is sent notice 32; A5Q3NpcActivate ends him if he is
                        // addressed in state 6.
                        if (ptData != nullptr && MonsterAIInteractAny(ptData->pptInteractList))
                        {
                            MonsterAIReleaseInteractions(ptGame, hNpc,
                                                         [](HUNIT hPlayer) { sSendNotice(hPlayer, 32); });
                        }
                        else
                        {
                            sMonsterMode(ptGame, hNpc, MONMODE_DEAD);
                            bFound = true;
                        }
                    });
    // No live prisoner was put into death mode above, so the ones stored with inactive rooms are
    // dropped.
    if (!bFound)
    {
        SUnitInactiveRemoveClass(ptGame, UNIT_MONSTER, MONSTER_CHAINED_PRISONER, sgcAct);
    }
}

// Whether the player, or a member of his party, carries the thawing item.
bool sPartyCarries(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    // The player himself is tested first, which saves the walk through the party.
    if (sCarries(ptGame, hPlayer, sgcThawItem))
    {
        return true;
    }
    bool bFound = false;
    // Once one member carries the item, the || skips the search for the rest.
    QuestsForEachPartyMember(
        ptGame, hPlayer, [&](HUNIT hMember) { bFound = bFound || sCarries(ptGame, hMember, sgcThawItem); });
    return bFound;
}

// Picks the status one player sees, the strongest reason first: completed gives 0, then a credit
// or a due reward, then a quest out of the game, then the thawing item in the party, then a quest
// seen completed by others, and last the quest's common status. It answers 1 on each path.
uint8_t A5Q3StatusFilter(SQUESTINFO* pQuest, HUNIT hPlayer, SQUESTRECORD*, SQUESTRECORD* hRecord,
                         uint8_t* pbStatus)
{
    // A null record counts as one with no flag set.
    const auto fnFlag = [&](int nFlag)
    { return hRecord != nullptr && QuestRecordGetFlag(hRecord, QUESTINDEX_A5_PRISONER, nFlag) != 0; };
    *pbStatus = 0;
    if (fnFlag(QUESTFLAG_COMPLETED))
    {
        return 1;
    }
    // The stat item decides first. Without it the status is 5, even if the class item was given;
    // with it alone the status is 6; with both it is 13.
    if (fnFlag(QUESTFLAG_REWARD_DUE) || fnFlag(QUESTFLAG_CREDITED))
    {
        *pbStatus = !fnFlag(QUESTFLAG_A5_PRISONER_STAT_ITEM)   ? 5
                    : fnFlag(QUESTFLAG_A5_PRISONER_CLASS_ITEM) ? 13
                                                               : 6;
        return 1;
    }
    if (pQuest->bInGame == 0)
    {
        return 1;
    }
    // A carried item shows status 4 to the whole party, whatever the common status is, so a member
    // who joins late sees the right step too.
    if (hPlayer != nullptr && sPartyCarries(pQuest->ptGame, hPlayer))
    {
        *pbStatus = 4;
    }
    else if (fnFlag(QUESTFLAG_SAW_COMPLETED))
    {
        *pbStatus = QUESTSTATUS_COMPLETED;
    }
    else
    {
        *pbStatus = pQuest->bState >= 5 ? 0 : pQuest->bStatus;
    }
    return 1;
}

// Answers 1 when the NPC has something for this player. The conditions must agree with the texts
// A5Q3NpcActivate registers, or an NPC would be marked without having anything to say.
uint8_t A5Q3ActiveFilter(SQUESTINFO* pQuest, int32_t nNpcClass, HUNIT hPlayer, SQUESTRECORD* hRecord, HUNIT)
{
    if (hRecord == nullptr)
    {
        return 0;
    }
    const auto fnFlag = [&](int nFlag)
    { return QuestRecordGetFlag(hRecord, QUESTINDEX_A5_PRISONER, nFlag) != 0; };
    SGAMEDATA* ptGame = pQuest->ptGame;
    switch (nNpcClass)
    {
    case MONSTER_MOUNTAIN_HEALER:
        // Tested before the finished cases below, because a due reward would otherwise answer 0
        // there.
        if (fnFlag(QUESTFLAG_REWARD_DUE) && !fnFlag(QUESTFLAG_A5_PRISONER_STAT_ITEM))
        {
            return 1;
        }
        if (fnFlag(QUESTFLAG_COMPLETED) || fnFlag(QUESTFLAG_REWARD_DUE))
        {
            return 0;
        }
        // State 1 is the intro; in state 4 the healer offers the thawing item, but only while none
        // is counted in the game.
        return pQuest->bState == 1 || (pQuest->bState == 4 && sData(pQuest)->nItemCount == 0) ? 1 : 0;
    case MONSTER_CHAINED_PRISONER:
        // A player who already carries the item has no need of the prisoner's words.
        return pQuest->bInGame != 0 && pQuest->bState < 5 && !sCarries(ptGame, hPlayer, sgcThawItem) ? 1 : 0;
    case MONSTER_CHRONICLER:
        return fnFlag(QUESTFLAG_REWARD_DUE) && !fnFlag(QUESTFLAG_A5_PRISONER_CLASS_ITEM) ? 1 : 0;
    default:
        return 0;
    }
}

// The healer's extra stat item for a player who finished the quest before.
bool sMayGetExtra(SGAMEDATA* ptGame, SA5Q3DATA* ptData, HUNIT hPlayer)
{
    // Serves a player who got the stat item once, but neither has the trophy flag nor carries the
    // item any more. A second one is refused for the rest of the game, also to other players.
    return (sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED) || sFlag(ptGame, hPlayer, QUESTFLAG_CLOSED)) &&
           ptData->bExtraGiven == 0 && sFlag(ptGame, hPlayer, QUESTFLAG_A5_PRISONER_STAT_ITEM) &&
           !sFlag(ptGame, hPlayer, QUESTFLAG_A5_PRISONER_TROPHY) && !sCarries(ptGame, hPlayer, sgcStatItem);
}

// Chooses the text row for an NPC who is addressed. The tests run from the special cases to the
// plain row of the state, and most return at once so that a player isn't given two rows.
void A5Q3NpcActivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA5Q3DATA* ptData = sData(pQuest);
    const HUNIT hPlayer = pqParam->hPlayer;
    if (hPlayer == nullptr)
    {
        return;
    }
    // No unit gives -1, which matches none of the NPC classes tested below.
    const int32_t nNpc = pqParam->hUnit != nullptr ? UnitGetClass(pqParam->hUnit) : -1;
    const auto fnRegister = [&](int32_t nRow)
    { QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, nRow); };
    if (nNpc == MONSTER_CHAINED_PRISONER)
    {
        // The prisoner says nothing here. In state 6 the quest is closed, so one still standing is
        // put into his death mode.
        if (pQuest->bState == 6 && pqParam->hUnit != nullptr)
        {
            sMonsterMode(ptGame, pqParam->hUnit, MONMODE_DEAD);
        }
        return;
    }
    // In state 4 the healer speaks of the thawing item or not at all, so this returns even when
    // nothing was registered. Row 3 holds the text whose id makes A5Q3NpcMessage create the item.
    if (nNpc == MONSTER_MOUNTAIN_HEALER && pQuest->bState == 4)
    {
        if (!sCarries(ptGame, hPlayer, sgcThawItem) && ptData->nItemCount == 0)
        {
            fnRegister(3);
        }
        return;
    }
    // Row 5 carries the healer's reward text, and hearing it leads to sGiveStatItem, whose second
    // branch gives the extra item.
    if (nNpc == MONSTER_MOUNTAIN_HEALER && sMayGetExtra(ptGame, ptData, hPlayer))
    {
        fnRegister(5);
    }
    if (sFlag(ptGame, hPlayer, QUESTFLAG_REWARD_DUE))
    {
        // With a reward due, the reward row is used for all NPCs except the healer or chronicler
        // who already gave this player his part.
        if (!((nNpc == MONSTER_CHRONICLER && sFlag(ptGame, hPlayer, QUESTFLAG_A5_PRISONER_CLASS_ITEM)) ||
              (nNpc == MONSTER_MOUNTAIN_HEALER && sFlag(ptGame, hPlayer, QUESTFLAG_A5_PRISONER_STAT_ITEM))))
        {
            fnRegister(5);
        }
        return;
    }
    // Players on the quest's list hear row 6, the form of the reward texts with 2 for each NPC.
    // Leaving the town takes a player off the list.
    if (QUESTSQuestHasPlayer(pQuest, UnitGetId(hPlayer)))
    {
        fnRegister(6);
        return;
    }
    // The size test stands before the lookup, so a state above 6 never reads past the table. A
    // player without credit hears nothing from state 5 on.
    if (sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED) ||
        (pQuest->bState >= 5 && !sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED)) || pQuest->bInGame == 0 ||
        pQuest->bState >= sgcRowByState.size() || sgcRowByState[pQuest->bState] < 0)
    {
        return;
    }
    fnRegister(sgcRowByState[pQuest->bState]);
}

// The tier of the chronicler's item: by difficulty, for a strong player or
// in a game of type 3.
int32_t sTier(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    // Both levels are exclusive: in difficulty 1 a level 45 player gets tier 0 and a level 46
    // player tier 1. Game type 3 skips the level test. A miss always falls to 0, so level 60 in
    // difficulty 2 also gives tier 0.
    const int32_t nLevel = QuestsPlayerLevel(hPlayer);
    if (ptGame->bDifficulty == 1 && (ptGame->bGameType == 3 || nLevel > 45))
    {
        return 1;
    }
    if (ptGame->bDifficulty == 2 && (ptGame->bGameType == 3 || nLevel > 65))
    {
        return 2;
    }
    return 0;
}

// Gives the healer's item. The first branch is the normal reward, which also ends the prisoner's
// part; the second replaces the item for an earlier winner.
void sGiveStatItem(SQUESTINFO* pQuest, HUNIT hPlayer)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA5Q3DATA* ptData = sData(pQuest);
    if (sFlag(ptGame, hPlayer, QUESTFLAG_REWARD_DUE) && !sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED))
    {
        // The flags are set only after the item exists, so a failed creation leaves the reward due
        // and the player can ask again.
        if (QUESTSCreateItemForPlayer(ptGame, hPlayer, sgcStatItem, 0, 2, 1) == nullptr)
        {
            return;
        }
        QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A5_PRISONER, QUESTFLAG_A5_PRISONER_STAT_ITEM);
        sSendNotice(hPlayer, 2);
        // Healer and chronicler may be visited in either order. Whichever gives second clears the
        // due reward and marks the quest completed.
        if (sFlag(ptGame, hPlayer, QUESTFLAG_A5_PRISONER_CLASS_ITEM))
        {
            QuestsClearFlag(ptGame, hPlayer, QUESTINDEX_A5_PRISONER, QUESTFLAG_REWARD_DUE);
            QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A5_PRISONER, QUESTFLAG_COMPLETED);
        }
        else if (pQuest->bInGame != 0 && pQuest->bStatus < 6)
        {
            sBroadcast(pQuest, 6);
        }
        // Only the first stat item of the game gets here with nNpcState at 1. It ends the
        // prisoner, lets his exit close through bExitDone, and brings the chronicler back. The
        // state is set to 2 before the return, so the anchor can still spawn him if it loads
        // later.
        if (ptData->nNpcState == 1)
        {
            sRemovePrisoner(ptGame);
            ptData->bExitDone = 1;
            ptData->nNpcState = 2;
            sReturnChronicler(pQuest);
        }
        // Sent last, so that the player's copy holds all the flags changed above.
        QUESTSSendPlayerRecord(ptGame, hPlayer);
        return;
    }
    if (sMayGetExtra(ptGame, ptData, hPlayer) &&
        QUESTSCreateItemForPlayer(ptGame, hPlayer, sgcStatItem, 0, 2, 1) != nullptr)
    {
        // Marked only when the item was really made; a failure leaves the extra item available.
        ptData->bExtraGiven = 1;
    }
}

// Gives the chronicler's item: the tier and class pick a list, and the game's seed draws one code
// from it.
void sGiveClassItem(SQUESTINFO* pQuest, HUNIT hPlayer)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    if (!sFlag(ptGame, hPlayer, QUESTFLAG_REWARD_DUE) || sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED))
    {
        return;
    }
    const int32_t nTier = sTier(ptGame, hPlayer);
    // A flag of its own, set at the end of this function, blocks a second item.
    if (sFlag(ptGame, hPlayer, QUESTFLAG_A5_PRISONER_CLASS_ITEM_TAKEN))
    {
        return;
    }
    const int32_t nClass = UnitGetClass(hPlayer);
    // The class number is used as an index, so anything outside the seven classes is refused here.
    if (nClass < 0 || nClass >= static_cast<int32_t>(sgcClassItems[0].size()))
    {
        return;
    }
    const SA5Q3CLASSITEMS& tList = sgcClassItems[nTier][nClass];
    // The remainder keeps the draw inside the filled codes: with nCount 5, a random 12 gives index
    // 2. The game's seed is used, so each draw moves it on.
    const uint32_t dwDraw = SeedNextRandom(QUESTSGetSeed(ptGame)) % static_cast<uint32_t>(tList.nCount);
    const HUNIT hItem = QUESTSCreateItemForPlayer(ptGame, hPlayer, tList.dwCodes[dwDraw],
                                                  ITEMSGetDropLevel(hPlayer, 0), 6, 1);
    // No flag has been set so far, so the player can try again.
    if (hItem == nullptr)
    {
        return;
    }
    const SITEMSTATS* ptRow = DataTablesGetItemStatsByCode(ITEMSGetCode(hItem), nullptr);
    // The notice carries the item's drop sound; an item without a row or a positive sound sends 0.
    sSendNotice(hPlayer, 16,
                ptRow != nullptr && ptRow->nDropSound > 0 ? static_cast<uint16_t>(ptRow->nDropSound) : 0);
    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A5_PRISONER, QUESTFLAG_A5_PRISONER_CLASS_ITEM);
    // The mirror of the test in sGiveStatItem: the quest is completed only when both items were
    // given.
    if (sFlag(ptGame, hPlayer, QUESTFLAG_A5_PRISONER_STAT_ITEM))
    {
        QuestsClearFlag(ptGame, hPlayer, QUESTINDEX_A5_PRISONER, QUESTFLAG_REWARD_DUE);
        QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A5_PRISONER, QUESTFLAG_COMPLETED);
    }
    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A5_PRISONER, QUESTFLAG_A5_PRISONER_CLASS_ITEM_TAKEN);
}

// Reacts to the text a player has heard. The NPC class and the text id together choose the step,
// while the prisoner's words are matched by id alone, since the prison shows them too through
// QUESTSSendObjectText.
void A5Q3NpcMessage(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA5Q3DATA* ptData = sData(pQuest);
    const HUNIT hPlayer = pqParam->hPlayer;
    if (hPlayer == nullptr)
    {
        return;
    }
    const int32_t nNpc = pqParam->nArg1;
    const int32_t nWord = pqParam->nArg2;
    if (nNpc == MONSTER_MOUNTAIN_HEALER && nWord == sgcWordIntro)
    {
        // The state changes at once, but the broadcast waits for A5Q3NpcDeactivate, when the talk
        // with the healer ends.
        ptData->bIntroPending = 1;
        QUESTSSetState(pQuest, 2, __FILE__, __LINE__);
        sUpdateRecords(pQuest);
        QUESTSNpcTalk(ptGame, hPlayer, pqParam->hUnit);
    }
    else if (nNpc == MONSTER_MOUNTAIN_HEALER && nWord == sgcWordItem)
    {
        // One thawing item in the game at a time.
        if (!sCarries(ptGame, hPlayer, sgcThawItem) && ptData->nItemCount == 0 &&
            QUESTSCreateItemForPlayer(ptGame, hPlayer, sgcThawItem, 0, 2, 1) != nullptr)
        {
            // Counted only when the item was made, or the healer would hold back for an item that
            // doesn't exist.
            ++ptData->nItemCount;
            sSendNotice(hPlayer, 1);
            ptData->bItemTalkPending = 1;
        }
    }
    else if (nNpc == MONSTER_MOUNTAIN_HEALER && nWord == sgcWordReward)
    {
        sGiveStatItem(pQuest, hPlayer);
    }
    else if (nNpc == MONSTER_CHRONICLER && nWord == sgcWordClassItem)
    {
        sGiveClassItem(pQuest, hPlayer);
    }
    else if (nWord == sgcWordPrisoner && pQuest->bInGame != 0)
    {
        // This is the step to state 4, in which the healer offers the thawing item, so the
        // prisoner's words have to be heard before that. The town moves at the same moment if it
        // has not done so.
        if (pQuest->bState <= 3)
        {
            QUESTSSetState(pQuest, 4, __FILE__, __LINE__);
            sMoveTownCharacters(pQuest);
        }
        // A status is only ever raised here, so hearing the words again can't set the players back
        // from 4 to 3.
        if (pQuest->bStatus < 3)
        {
            sBroadcast(pQuest, 3);
        }
    }
}

// Sends the status changes A5Q3NpcMessage put off. Other NPCs are ignored, since both pending
// marks come from the healer's talk.
void A5Q3NpcDeactivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SA5Q3DATA* ptData = sData(pQuest);
    if (pqParam->hUnit == nullptr || UnitGetClass(pqParam->hUnit) != MONSTER_MOUNTAIN_HEALER)
    {
        return;
    }
    if (ptData->bIntroPending != 0)
    {
        sBroadcast(pQuest, 1);
        ptData->bIntroPending = 0;
    }
    if (pQuest->bInGame != 0 && ptData->bItemTalkPending != 0 && pQuest->bStatus < 4)
    {
        sBroadcast(pQuest, 4);
        ptData->bItemTalkPending = 0;
    }
}

// Moves the quest on when players travel: the road wakes it, the caves bring state 3, leaving the
// town after the intro does the same, and the levels beyond close it.
void A5Q3ChangedLevel(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA5Q3DATA* ptData = sData(pQuest);
    const int32_t nFrom = pqParam->nArg1;
    const int32_t nTo = pqParam->nArg2;
    if (nTo == LEVEL_ICEFLOE_ROAD && pQuest->bInGame != 0 && pQuest->bState == 0)
    {
        pQuest->bState = 1;
        sMoveTownCharacters(pQuest);
    }
    if ((nTo == LEVEL_FROST_CAVES || nTo == LEVEL_FROST_CAVES_LEVEL_2) && pQuest->bInGame != 0)
    {
        bool bChanged = false;
        // Reaching the caves without the intro jumps straight to state 3. A later state is left as
        // it is.
        if (pQuest->bState <= 2)
        {
            QUESTSSetState(pQuest, 3, __FILE__, __LINE__);
            bChanged = true;
        }
        // The records are written after the state change and once at most: either with the first
        // broadcast or because the state changed.
        if (pQuest->bStatus == 0)
        {
            sBroadcast(pQuest, 1);
            sUpdateRecords(pQuest);
        }
        else if (bChanged)
        {
            sUpdateRecords(pQuest);
        }
        sMoveTownCharacters(pQuest);
    }
    if (nFrom == LEVEL_FROSTHOLD)
    {
        QUESTSQuestRemovePlayer(pQuest, pqParam);
        // State 2 means the healer's intro was heard, so the first player to leave the town with
        // the quest still open sets out for it. Someone who has the quest behind him doesn't move
        // it on.
        if (pQuest->bState == 2)
        {
            if (pqParam->hPlayer == nullptr ||
                !QuestsIsOpenFor(ptGame, pqParam->hPlayer, QUESTINDEX_A5_PRISONER))
            {
                return;
            }
            QUESTSSetState(pQuest, 3, __FILE__, __LINE__);
            if (pQuest->bStatus == 0)
            {
                sBroadcast(pQuest, 1);
            }
            sUpdateRecords(pQuest);
        }
    }
    if (nTo >= LEVEL_SUMMIT_HALLS_LEVEL_2 && nTo <= LEVEL_THRONE_OF_WINTER && pQuest->bInGame != 0 &&
        pQuest->bState < 5)
    {
        // The marks go out before the state turns to 6. Then nNpcState 2 and nTownMoved 1 set up
        // the later town, so the anchor brings the chronicler and the peddler is no longer placed.
        sClosingMark(ptGame);
        pQuest->bState = 6;
        ptData->nNpcState = 2;
        if (ptData->nTownMoved == 0)
        {
            ptData->nTownMoved = 1;
        }
    }
}

void A5Q3PlayerLeaving(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    QUESTSLeaveRemovePlayerFromLists(pQuest, pqParam);
    SA5Q3DATA* ptData = sData(pQuest);
    // His item leaves the game with him. Without the decrement the count would stay above 0 and
    // the healer would refuse to give a new one.
    if (sCarries(pQuest->ptGame, pqParam->hPlayer, sgcThawItem) && ptData->nItemCount > 0)
    {
        --ptData->nItemCount;
    }
}

// Rebuilds the quest from the player's record and items. The steps run from weak to strong: a
// finished quest ends at once, then the reached states apply, and a carried item overrides them.
void A5Q3PlayerStarted(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA5Q3DATA* ptData = sData(pQuest);
    const HUNIT hPlayer = pqParam->hPlayer;
    if (hPlayer == nullptr)
    {
        return;
    }
    if (sCarries(ptGame, hPlayer, sgcThawItem))
    {
        ptData->nItemCount = 1;
    }
    if (sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED) || sFlag(ptGame, hPlayer, QUESTFLAG_CLOSED))
    {
        // For a player who is done, the town starts in its later form: no peddler, and the
        // chronicler at the anchor.
        ptData->nNpcState = 2;
        ptData->nTownMoved = 1;
        return;
    }
    if (pQuest->bInGame == 0)
    {
        return;
    }
    // The later state is tested first, because a record can hold both flags.
    if (sFlag(ptGame, hPlayer, QUESTFLAG_A5_PRISONER_REACHED_STATE3))
    {
        pQuest->bState = 3;
        pQuest->bStatus = 1;
    }
    else if (sFlag(ptGame, hPlayer, QUESTFLAG_A5_PRISONER_REACHED_STATE2))
    {
        pQuest->bState = 2;
        pQuest->bStatus = 1;
    }
    // A carried item means the healer was already seen, so the status is 4. State 3 is enough,
    // since the prison asks for the item and not for a state.
    if (ptData->nItemCount != 0)
    {
        pQuest->bState = 3;
        pQuest->bStatus = 4;
    }
}

// Counts the item a joining player brings, and settles the next quest's flag for someone who comes
// too late for this one.
void A5Q3PlayerJoined(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (hPlayer == nullptr)
    {
        return;
    }
    if (sCarries(ptGame, hPlayer, sgcThawItem))
    {
        ++sData(pQuest)->nItemCount;
    }
    if (pQuest->bInGame != 0 && pQuest->bState < 5)
    {
        return;
    }
    SQUESTINFO* pNext = QUESTSGetQuestInfo(ptGame, QUESTID_A5_PORTAL);
    // The player never got as far as this quest's end while the next one is already running, so
    // the next is marked as seen completed for him.
    if (pNext != nullptr && pNext->bInGame != 0 && !sFlag(ptGame, hPlayer, QUESTFLAG_REWARD_DUE) &&
        !sFlag(ptGame, hPlayer, QUESTFLAG_A5_PRISONER_REACHED_STATE6) &&
        !sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED))
    {
        QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A5_PORTAL, QUESTFLAG_SAW_COMPLETED);
    }
}

// The release: the prison opens, then the prisoner stands at its place.
uint8_t A5Q3ReleaseTimer(SGAMEDATA* ptGame, SQUESTINFO* pQuest)
{
    SA5Q3DATA* ptData = sData(pQuest);
    // The timer works in separate runs: the first opens the prison, a later one spawns the
    // prisoner. An answer of 0 asks for another run, 1 ends the timer.
    if (ptData->bPrisonerMade != 0)
    {
        return 0;
    }
    const HUNIT hPrison = SUnitFindUnit(ptGame, UNIT_OBJECT, ptData->dwPrisonId);
    if (ptData->nReleaseStep == 0)
    {
        if (hPrison != nullptr)
        {
            UnitSetMode(hPrison, OBJECTMODE_OPENED);
            UnitResetCollision(hPrison);
        }
        // The step moves on even when the prison isn't found now; the next step waits for it
        // instead.
        ptData->nReleaseStep = 1;
        return 0;
    }
    if (ptData->nReleaseStep != 1 || hPrison == nullptr)
    {
        return 0;
    }
    const HUNIT hPrisoner = QUESTSSpawnMonsterNear(ptGame, ptData->tPrisonPoint.nX, ptData->tPrisonPoint.nY,
                                                   UnitGetRoom(hPrison), 1, MONSTER_CHAINED_PRISONER);
    // A failed spawn is tried again at the next run.
    if (hPrisoner == nullptr)
    {
        return 0;
    }
    ptData->nReleaseStep = 2;
    // The event needs the room, so it comes before the prison is removed from it. Both wait for a
    // successful spawn, since the spawn uses the prison's room as well.
    if (const HROOM hRoom = UnitGetRoom(hPrison))
    {
        DungeonAddRoomEvent(hRoom, UnitGetType(hPrison), hPrison);
    }
    UnitRemoveFromRoom(hPrison);
    sHandPath(&ptData->ptPathA, &ptData->bPathAHanded, hPrisoner);
    ptData->bPrisonerMade = 1;
    // The state has been 5 since the prison was operated, so the chain goes on to the next quest
    // from here.
    A5Q3Sequence(pQuest);
    ptData->bTimerArmed = 0;
    return 1;
}

// The reward list of the player: the attached list of his own that holds
// the reward stats, null when he has none.
SSTATLIST* sRewardList(HUNIT hPlayer)
{
    SSTATLIST* ptUnitList = hPlayer->ptStatList;
    // The flag marks the larger list form. It must be tested before the cast below, because a
    // plain list has no chain to read.
    if (ptUnitList == nullptr || (ptUnitList->dwFlags & STATLIST_UNITFORM) == 0)
    {
        return nullptr;
    }
    for (SSTATLIST* ptList = static_cast<SSTATLISTEX*>(ptUnitList)->ptActiveChain; ptList != nullptr;
         ptList = ptList->ptNext)
    {
        // Several lists can hang on a player. Owner, zero flags, no state and no skill narrow them
        // down, and a fire resistance other than 0 marks the reward list. This works because
        // A5Q3ApplyRewardStats never attaches a list for a value of 0.
        if (ptList->eOwnerType == UnitGetType(hPlayer) && ptList->dwOwnerId == UnitGetId(hPlayer) &&
            ptList->dwFlags == 0 && ptList->nState == 0 && ptList->nSkill == 0 &&
            StatsGetListStat(ptList, sgcRewardStats[0], 0) != 0)
        {
            return ptList;
        }
    }
    return nullptr;
}

} // namespace

// Turns the trophy flags of all the player's records into resistances. The total is counted anew
// at each call and written over the old values, so repeated calls don't add up.
void A5Q3ApplyRewardStats(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    const SPLAYERINFO* ptInfo = hPlayer != nullptr ? UnitGetPlayerInfo(hPlayer) : nullptr;
    if (ptGame == nullptr || ptInfo == nullptr)
    {
        return;
    }
    int32_t nValue = 0;
    for (SQUESTRECORD* hRecord : ptInfo->ptQuestRecord)
    {
        nValue += hRecord != nullptr &&
                          QuestRecordGetFlag(hRecord, QUESTINDEX_A5_PRISONER, QUESTFLAG_A5_PRISONER_TROPHY)
                      ? sgcRewardPerRecord
                      : 0;
    }
    if (nValue == 0)
    {
        return;
    }
    // One list per player: a second call replaces its values.
    SSTATLIST* ptList = sRewardList(hPlayer);
    if (ptList == nullptr)
    {
        // Made with flags, state and skill at 0 and the player as owner, which is just what
        // sRewardList looks for at the next call.
        ptList = StatsAllocList(ptGame->hMemPool, 0, 0, UnitGetType(hPlayer), UnitGetId(hPlayer));
        if (ptList == nullptr)
        {
            return;
        }
        StatsAttachList(hPlayer, ptList, 1);
    }
    for (const int32_t nStat : sgcRewardStats)
    {
        StatsSetListStatChecked(ptList, nStat, nValue, 0);
        // The client gets the unit's total and not the bonus alone, so the list has to be set
        // first.
        PlayerMsgSendStat(hPlayer, nStat, StatsGetUnitStat(hPlayer, nStat, 0), hPlayer);
    }
}

// Raises the common status to 2 and never lowers it, so it can be called again and again.
void A5Q3AiRaiseStatus(SGAMEDATA* ptGame)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest != nullptr && pQuest->bInGame != 0 && pQuest->bStatus < 2)
    {
        sBroadcast(pQuest, 2);
    }
}

// Notes where the NPC stands as the first choice for his exit; A5Q3NpcOpenExit tests that point.
void A5Q3NpcExitStart(SGAMEDATA* ptGame, HUNIT hNpc)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest != nullptr && hNpc != nullptr)
    {
        sData(pQuest)->tExitPoint = {UnitGetPosX(hNpc), UnitGetPosY(hNpc)};
    }
}

// Answers 1 once the exit stands and 0 while the NPC has to try again. A repeated call after
// success makes no second exit.
BOOL A5Q3NpcOpenExit(SGAMEDATA* ptGame, HUNIT hNpc)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr || hNpc == nullptr)
    {
        return 0;
    }
    SA5Q3DATA* ptData = sData(pQuest);
    if (ptData->bExitOpened != 0)
    {
        return 1;
    }
    if (ptData->nNpcState == 0)
    {
        return 0;
    }
    HROOM hRoom = QuestsRoomHolding(UnitGetRoom(hNpc), ptData->tExitPoint.nX, ptData->tExitPoint.nY);
    if (hRoom == nullptr)
    {
        // The point walks off by (3, 3) per try; after 16 the NPC's own
        // place serves.
        if (++ptData->nOpenExitTries < sgcOpenExitTries)
        {
            // From (100, 200), fifteen failed tries move the point to (145, 245). If that fails as
            // well, the 16th takes the NPC's own place.
            ptData->tExitPoint.nX += 3;
            ptData->tExitPoint.nY += 3;
            return 0;
        }
        ptData->tExitPoint = {UnitGetPosX(hNpc), UnitGetPosY(hNpc)};
        hRoom = UnitGetRoom(hNpc);
        if (hRoom == nullptr)
        {
            return 0;
        }
    }
    // A failed object leaves bExitOpened at 0, so the next call tries again.
    if (SUnitAllocUnit(UNIT_OBJECT, OBJECT_WAY_OUT, ptData->tExitPoint.nX, ptData->tExitPoint.nY, ptGame,
                       hRoom, 1, OBJECTMODE_OPERATING, 0) == nullptr)
    {
        return 0;
    }
    ptData->bExitOpened = 1;
    return 1;
}

// Before the exit stands the NPC's own place is given, so he has a valid point but no way to go. A
// prisoner still frozen gets 0 and the point is left untouched.
BOOL A5Q3NpcGetExitPoint(SGAMEDATA* ptGame, HUNIT hNpc, SUNITPOINT* ptPoint)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr || hNpc == nullptr || ptPoint == nullptr || sData(pQuest)->nNpcState == 0)
    {
        return 0;
    }
    const SA5Q3DATA* ptData = sData(pQuest);
    *ptPoint = ptData->bExitOpened != 0 ? SUNITPOINT{ptData->tExitPoint.nX, ptData->tExitPoint.nY}
                                        : SUNITPOINT{UnitGetPosX(hNpc), UnitGetPosY(hNpc)};
    return 1;
}

// The exit may close now, and nNpcState goes to 2 before the chronicler's return, so that the
// anchor can make up for it if it isn't loaded yet.
void A5Q3NpcExitDone(SGAMEDATA* ptGame, HUNIT)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr)
    {
        return;
    }
    sData(pQuest)->bExitDone = 1;
    sData(pQuest)->nNpcState = 2;
    sReturnChronicler(pQuest);
}

// Answers 0 when the quest isn't found, so the NPC isn't held up forever.
BOOL A5Q3NpcMustWait(SGAMEDATA* ptGame)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    return pQuest != nullptr && sData(pQuest)->nNpcState == 0 ? 1 : 0;
}

// Keeps the prison's id for the release timer, which looks the object up again on each run.
void A5Q3ObjInitFunc74(SOBJECTINITPARAM* ptParam)
{
    SQUESTINFO* pQuest = sQuest(ptParam->ptGame);
    if (pQuest == nullptr)
    {
        return;
    }
    sData(pQuest)->dwPrisonId = UnitGetId(ptParam->hObject);
    if (pQuest->bInGame != 0 && pQuest->bStatus < 2)
    {
        sBroadcast(pQuest, 2);
    }
}

// The prison (refusals answer 1 as well: 0 would drop the player as a
// cheat).
int32_t A5Q3ObjOperateFunc67(SOBJECTPARAM* ptParam)
{
    SGAMEDATA* ptGame = ptParam->ptGame;
    SQUESTINFO* pQuest = sQuest(ptGame);
    const HUNIT hPlayer = ptParam->hPlayer;
    const HUNIT hPrison = ptParam->hObject;
    if (pQuest == nullptr || hPlayer == nullptr || UnitGetType(hPlayer) != UNIT_PLAYER)
    {
        return 1;
    }
    SA5Q3DATA* ptData = sData(pQuest);
    // Without the item the player reads the prisoner's text, and that text's id is what leads
    // A5Q3NpcMessage to state 4.
    if (!sCarries(ptGame, hPlayer, sgcThawItem))
    {
        QUESTSSendObjectText(hPlayer, hPrison, static_cast<uint16_t>(sgcWordPrisoner));
        if (pQuest->bStatus == 1)
        {
            sBroadcast(pQuest, 3);
        }
        return 1;
    }
    if (!QuestsIsOpenFor(ptGame, hPlayer, QUESTINDEX_A5_PRISONER))
    {
        return 1;
    }
    // Kept from going below 0, since an item can be used that was never counted.
    if (ptData->nItemCount > 0)
    {
        --ptData->nItemCount;
    }
    QUESTSRemovePlayerItem(ptGame, hPlayer, sgcThawItem);
    // The item is gone and the state is 5 before anything is sent, so the handlers called from
    // here on see the prisoner as freed.
    QUESTSSetState(pQuest, 5, __FILE__, __LINE__);
    ptData->nNpcState = 1;
    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A5_PRISONER, QUESTFLAG_CREDITED);
    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A5_PRISONER, QUESTFLAG_REWARD_DUE);
    sBroadcast(pQuest, 5);
    QUESTSBroadcastNotice(ptGame, sgcNoticeFreed);
    // The one who operated the prison is credited above; this walk spreads the credit to the open
    // members of his party. A member credited during the walk only passes it on within a party.
    QuestsForEachPlayer(
        ptGame,
        [&](HUNIT hOne)
        {
            if (sFlag(ptGame, hOne, QUESTFLAG_CREDITED))
            {
                QuestsForEachOpenPartyMember(
                    ptGame, hOne, QUESTINDEX_A5_PRISONER, sgcAct,
                    [&](HUNIT hMember)
                    {
                        QuestsSetFlag(ptGame, hMember, QUESTINDEX_A5_PRISONER, QUESTFLAG_CREDITED);
                        QuestsSetFlag(ptGame, hMember, QUESTINDEX_A5_PRISONER, QUESTFLAG_REWARD_DUE);
                    });
            }
        });
    // Must follow the party credit, as it marks whoever is still without it.
    sClosingMark(ptGame);
    if (ptData->bTimerArmed == 0)
    {
        ptData->bTimerArmed = 1;
        // The point is saved before the timer starts, which reads it in a later run.
        ptData->tPrisonPoint = {UnitGetPosX(hPrison), UnitGetPosY(hPrison)};
        QUESTSAddTimer(pQuest, A5Q3ReleaseTimer, 1);
        if (const HROOM hRoom = UnitGetRoom(hPrison))
        {
            DungeonSetRoomReleaseFlag(hRoom, 0);
        }
    }
    return 1;
}

// The anchor loads with its room, perhaps long after the release. If the chronicler is due and not
// yet there, he is spawned here; a request for the next quest's portal is then served by a delayed
// event.
void A5Q3ObjInitFunc66(SOBJECTINITPARAM* ptParam)
{
    SGAMEDATA* ptGame = ptParam->ptGame;
    if (SQUESTINFO* pQuest = sQuest(ptGame))
    {
        SA5Q3DATA* ptData = sData(pQuest);
        ptData->dwAnchorId = UnitGetId(ptParam->hObject);
        ptData->bAnchorKnown = 1;
        if (ptData->nNpcState == 2)
        {
            A5Q3Sequence(pQuest);
            if (ptData->bNpc512Present == 0)
            {
                if (const HUNIT hNpc = QUESTSSpawnMonsterNear(ptGame, ptParam->nX, ptParam->nY,
                                                              ptParam->hRoom, 1, MONSTER_CHRONICLER))
                {
                    ptData->dwNpc512Id = UnitGetId(hNpc);
                    ptData->bNpc512Present = 1;
                    sHandPath(&ptData->ptPathA, &ptData->bPathAHanded, hNpc);
                }
            }
        }
    }
    if (A5Q4IsPortalRequested(ptGame))
    {
        QuestsScheduleEvent(ptGame, ptParam->hObject, QUESTS_OBJECT_EVENT_QUEST, sgcAnchorPortalDelay);
    }
}

// Only schedules; A5Q3MarkerHook makes the lit marker when the event runs.
void A5Q3ObjInitFunc67(SOBJECTINITPARAM* ptParam)
{
    SQUESTINFO* pQuest = sQuest(ptParam->ptGame);
    if (pQuest != nullptr && pQuest->bInGame != 0 && sData(pQuest)->bMarkerMade == 0)
    {
        QuestsScheduleEvent(ptParam->ptGame, ptParam->hObject, QUESTS_OBJECT_EVENT_QUEST, sgcMarkerDelay);
    }
}

void A5Q3ObjInitFunc68(SOBJECTINITPARAM* ptParam)
{
    SQUESTINFO* pQuest = sQuest(ptParam->ptGame);
    if (pQuest == nullptr)
    {
        return;
    }
    SA5Q3DATA* ptData = sData(pQuest);
    // Stored before the early return, so the id is known even when no peddler is placed.
    ptData->dw514ObjectId = UnitGetId(ptParam->hObject);
    // A town that moved has no peddler any more, and one already present must not be doubled when
    // the object is made again.
    if (ptData->nTownMoved != 0 || ptData->bNpc514Present != 0)
    {
        return;
    }
    if (const HUNIT hNpc = QUESTSSpawnMonsterNear(ptParam->ptGame, ptParam->nX, ptParam->nY, ptParam->hRoom,
                                                  1, MONSTER_PEDDLER))
    {
        ptData->dwNpc514Id = UnitGetId(hNpc);
        ptData->bNpc514Present = 1;
        sHandPath(&ptData->ptPathB, &ptData->bPathBHanded, hNpc);
    }
}

// The superunique comes only after the town has moved and only once. The mark is set on success,
// so a failed spawn can be tried when the object is made again.
void A5Q3ObjInitFunc69(SOBJECTINITPARAM* ptParam)
{
    SQUESTINFO* pQuest = sQuest(ptParam->ptGame);
    if (pQuest == nullptr || sData(pQuest)->nTownMoved != 1 || sData(pQuest)->bBossSpawned != 0)
    {
        return;
    }
    const int32_t nRow = sgtDataTables.pwSuperUniqueLookup[SUPERUNIQUE_WARDEN_60];
    if (nRow == SUPERUNIQUE_NONE || ptParam->hRoom == nullptr)
    {
        return;
    }
    if (MonSpawnById(ptParam->ptGame, ptParam->hRoom,
                     DataTablesGetCombinedMonsterIndex(MONPRESET_SUPERUNIQUE, nRow), ptParam->nX, ptParam->nY,
                     MONMODE_NEUTRAL) != nullptr)
    {
        sData(pQuest)->bBossSpawned = 1;
    }
}

void A5Q3MarkerHook(SGAMEDATA* ptGame, SQUESTINFO*, HUNIT hObject)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr || pQuest->bInGame == 0 || sData(pQuest)->bMarkerMade != 0)
    {
        return;
    }
    const HROOM hRoom = UnitGetRoom(hObject);
    const HUNIT hMarker = hRoom != nullptr
                              ? SUnitAllocUnit(UNIT_OBJECT, OBJECT_HOLD_MARKER_LIT, UnitGetPosX(hObject),
                                               UnitGetPosY(hObject), ptGame, hRoom, 1, OBJECTMODE_NEUTRAL, 0)
                              : nullptr;
    // No room or no object: the event is set again, so the marker is tried until it stands.
    if (hMarker == nullptr)
    {
        QuestsScheduleEvent(ptGame, hObject, QUESTS_OBJECT_EVENT_QUEST, sgcMarkerDelay);
        return;
    }
    UnitChangeFlags(hMarker, sgcQuestUnitFlags, 1);
    sData(pQuest)->bMarkerMade = 1;
}

// Runs from the event sMoveTownCharacters sets on the peddler's object. If he is still found by
// his id, he gets the same treatment again.
void A5Q3PeddlerHook(SGAMEDATA* ptGame, SQUESTINFO*, HUNIT)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    const HUNIT hNpc =
        pQuest != nullptr ? SUnitFindUnit(ptGame, UNIT_MONSTER, sData(pQuest)->dwNpc514Id) : nullptr;
    if (hNpc != nullptr)
    {
        sKillPeddler(ptGame, hNpc);
    }
}

// Walks an exit through its modes, one step per run: operating, opened, the closing mode and the
// closed one. The opened mode is where it waits.
void A5Q3ExitHook(SGAMEDATA* ptGame, SQUESTINFO* pQuest, HUNIT hObject)
{
    // The hook can be handed another quest, whose data has a different layout, so the owner is
    // checked before the cast.
    if (pQuest == nullptr || pQuest->pData == nullptr || pQuest->eFilter != QUESTINDEX_A5_PRISONER)
    {
        return;
    }
    SA5Q3DATA* ptData = sData(pQuest);
    switch (UnitGetMode(hObject))
    {
    case OBJECTMODE_OPERATING:
        UnitSetMode(hObject, OBJECTMODE_OPENED);
        break;
    case OBJECTMODE_OPENED:
        // The exit beside the chronicler closes by count, on its sixth opened run. An exit
        // elsewhere has to stay open until the prisoner is through, which bExitDone tells.
        if (QuestsUnitLevel(hObject) == LEVEL_FROSTHOLD)
        {
            if (++ptData->nTownExitCounter > sgcTownExitHoldRuns)
            {
                ptData->bTownExitClosing = 1;
            }
            if (ptData->bTownExitClosing != 0)
            {
                UnitSetMode(hObject, OBJECTMODE_SPECIAL1);
            }
        }
        else if (ptData->bExitDone != 0)
        {
            UnitSetMode(hObject, OBJECTMODE_SPECIAL1);
        }
        break;
    case OBJECTMODE_SPECIAL1:
        UnitSetMode(hObject, OBJECTMODE_SPECIAL2);
        break;
    default:
        break;
    }
    // The event is set again after each run, whatever the mode, so the modes keep moving without
    // another caller.
    QuestsScheduleEvent(ptGame, hObject, QUESTS_OBJECT_EVENT_QUEST, sgcExitDelay);
}

// The walks of preset objects 459 (the chronicler's or the prisoner's) and
// 461 (the peddler's).
void A5Q3PathAPlaced(SGAMEDATA* ptGame, SPRESETPATH* ptScript)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr)
    {
        return;
    }
    SA5Q3DATA* ptData = sData(pQuest);
    // Only the first script is kept. The copy comes from the game's pool and belongs to the quest
    // until sHandPath moves it to an NPC.
    if (ptScript != nullptr && ptData->ptPathA == nullptr && ptData->bPathAHanded == 0)
    {
        ptData->ptPathA = PresetCopyUnitList(ptGame->hMemPool, ptScript);
    }
    // A chronicler already in the world gets the walk now; otherwise it waits for the next spawn
    // of him or the prisoner.
    if (ptData->bNpc512Present != 0)
    {
        sHandPath(&ptData->ptPathA, &ptData->bPathAHanded,
                  SUnitFindUnit(ptGame, UNIT_MONSTER, ptData->dwNpc512Id));
    }
}

// Works like A5Q3PathAPlaced with the peddler's own walk, which no one else shares.
void A5Q3PathBPlaced(SGAMEDATA* ptGame, SPRESETPATH* ptScript)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr)
    {
        return;
    }
    SA5Q3DATA* ptData = sData(pQuest);
    if (ptScript != nullptr && ptData->ptPathB == nullptr && ptData->bPathBHanded == 0)
    {
        ptData->ptPathB = PresetCopyUnitList(ptGame->hMemPool, ptScript);
    }
    if (ptData->bNpc514Present != 0)
    {
        sHandPath(&ptData->ptPathB, &ptData->bPathBHanded,
                  SUnitFindUnit(ptGame, UNIT_MONSTER, ptData->dwNpc514Id));
    }
}

// Sets up the quest for a new game. All callbacks are cleared first, so events without a handler
// here stay null.
void A5Q3Init(SQUESTINFO* pQuest)
{
    pQuest->pCallback.fill(nullptr);
    pQuest->bState = 0;
    pQuest->pCallback[QUESTCALLBACK_NPCACTIVATE] = A5Q3NpcActivate;
    pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = A5Q3NpcDeactivate;
    pQuest->pCallback[QUESTCALLBACK_CHANGEDLEVEL] = A5Q3ChangedLevel;
    pQuest->pCallback[QUESTCALLBACK_PLAYERLEAVINGGAME] = A5Q3PlayerLeaving;
    pQuest->pCallback[QUESTCALLBACK_NPCMESSAGE] = A5Q3NpcMessage;
    pQuest->pCallback[QUESTCALLBACK_PLAYERSTARTEDGAME] = A5Q3PlayerStarted;
    pQuest->pCallback[QUESTCALLBACK_PLAYERJOINEDGAME] = A5Q3PlayerJoined;
    pQuest->pNpcTexts = sgcTexts;
    pQuest->bActive = 1;
    pQuest->eFilter = QUESTINDEX_A5_PRISONER;
    pQuest->pStatusFilter = A5Q3StatusFilter;
    // Matches the limit in A5Q3Sequence: from state 5 on the prisoner is free and the quest counts
    // as done.
    pQuest->bDoneState = 5;
    pQuest->pActiveFilter = A5Q3ActiveFilter;
    pQuest->pSequence = A5Q3Sequence;
    pQuest->nNextQuest = QUESTID_A5_PORTAL;
    SA5Q3DATA* ptData = QuestsAllocData<SA5Q3DATA>(pQuest);
    // The list has to be cleared before A5Q3PlayerLeaving can reach it.
    QUESTSListClear(&ptData->tIds);
}
