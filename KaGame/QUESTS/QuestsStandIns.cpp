// The quest services that are not built yet (see QuestsServices.h), and the
// interim init functions of the quest scripts not written yet (see
// QuestsScriptsInternal.h).
#include "KaGame/QUESTS/QuestsServices.h"

#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/QUESTS/QuestsScriptsInternal.h"

void A5Q5PortalRemoved(SGAMEDATA*, HUNIT)
{
    // Stand-in: no quest counts portals yet.
}

void A5Q5PortalOpened(SGAMEDATA*, HUNIT)
{
    // Stand-in: no quest counts portals yet.
}

void A5Q5CheckLevelEmpty(SGAMEDATA*, HUNIT)
{
    // Stand-in: no quest level keeps a state to reset yet.
}

void A5Q1AiRaiseStatus(SGAMEDATA*, HUNIT)
{
    // Stand-in: the fifth act's quests are not written yet.
}

// The object init and operate functions of the quest scripts.
namespace
{

// Stand-in for every quest object init function: the quest scripts are not
// written yet, so a quest object gets nothing of its quest. The real
// functions set up the object's quest state and return nothing.
void sQuestObjectInit(SOBJECTINITPARAM*) {}

// Stand-in for every quest object operate function: operating a quest object
// changes no quest yet. A player's touch answers 1 all the same: 0 would have
// the interaction drop him as a cheat. The real functions run the quest's
// reaction.
int32_t sQuestObjectOperate(SOBJECTPARAM* ptParam)
{
    return ptParam->hPlayer != nullptr && UnitGetType(ptParam->hPlayer) == UNIT_PLAYER ? 1 : 0;
}

} // namespace

void A5Q2ObjInitFunc62(SOBJECTINITPARAM* ptParam)
{
    // Stand-in: see sQuestObjectInit.
    sQuestObjectInit(ptParam);
}

void A5Q5ObjInitFunc63(SOBJECTINITPARAM* ptParam)
{
    // Stand-in: see sQuestObjectInit.
    sQuestObjectInit(ptParam);
}

void A5Q5ObjInitFunc64(SOBJECTINITPARAM* ptParam)
{
    // Stand-in: see sQuestObjectInit.
    sQuestObjectInit(ptParam);
}

void A5Q5ObjInitFunc65(SOBJECTINITPARAM* ptParam)
{
    // Stand-in: see sQuestObjectInit.
    sQuestObjectInit(ptParam);
}

void A5Q3ObjInitFunc66(SOBJECTINITPARAM* ptParam)
{
    // Stand-in: see sQuestObjectInit.
    sQuestObjectInit(ptParam);
}

void A5Q3ObjInitFunc67(SOBJECTINITPARAM* ptParam)
{
    // Stand-in: see sQuestObjectInit.
    sQuestObjectInit(ptParam);
}

void A5Q3ObjInitFunc68(SOBJECTINITPARAM* ptParam)
{
    // Stand-in: see sQuestObjectInit.
    sQuestObjectInit(ptParam);
}

void A5Q3ObjInitFunc69(SOBJECTINITPARAM* ptParam)
{
    // Stand-in: see sQuestObjectInit.
    sQuestObjectInit(ptParam);
}

void A5Q1ObjInitFunc71(SOBJECTINITPARAM* ptParam)
{
    // Stand-in: see sQuestObjectInit.
    sQuestObjectInit(ptParam);
}

void A5Q5ObjInitFunc72(SOBJECTINITPARAM* ptParam)
{
    // Stand-in: see sQuestObjectInit.
    sQuestObjectInit(ptParam);
}

void A5Q5ObjInitFunc73(SOBJECTINITPARAM* ptParam)
{
    // Stand-in: see sQuestObjectInit.
    sQuestObjectInit(ptParam);
}

void A5Q3ObjInitFunc74(SOBJECTINITPARAM* ptParam)
{
    // Stand-in: see sQuestObjectInit.
    sQuestObjectInit(ptParam);
}

void A5Q6ObjInitFunc75(SOBJECTINITPARAM* ptParam)
{
    // Stand-in: see sQuestObjectInit.
    sQuestObjectInit(ptParam);
}

void A5Q5ObjInitFunc76(SOBJECTINITPARAM* ptParam)
{
    // Stand-in: see sQuestObjectInit.
    sQuestObjectInit(ptParam);
}

void A5Q6ObjInitFunc77(SOBJECTINITPARAM* ptParam)
{
    // Stand-in: see sQuestObjectInit.
    sQuestObjectInit(ptParam);
}

void A5Q6ObjInitFunc79(SOBJECTINITPARAM* ptParam)
{
    // Stand-in: see sQuestObjectInit.
    sQuestObjectInit(ptParam);
}

int32_t A5Q5ObjOperateFunc62(SOBJECTPARAM* ptParam)
{
    // Stand-in: see sQuestObjectOperate.
    return sQuestObjectOperate(ptParam);
}

int32_t A5Q5ObjOperateFunc65(SOBJECTPARAM* ptParam)
{
    // Stand-in: see sQuestObjectOperate.
    return sQuestObjectOperate(ptParam);
}

int32_t A5Q5ObjOperateFunc66(SOBJECTPARAM* ptParam)
{
    // Stand-in: see sQuestObjectOperate.
    return sQuestObjectOperate(ptParam);
}

int32_t A5Q3ObjOperateFunc67(SOBJECTPARAM* ptParam)
{
    // Stand-in: see sQuestObjectOperate.
    return sQuestObjectOperate(ptParam);
}

int32_t A5Q5ObjOperateFunc69(SOBJECTPARAM* ptParam)
{
    // Stand-in: see sQuestObjectOperate.
    return sQuestObjectOperate(ptParam);
}

int32_t A5Q6ObjOperateFunc70(SOBJECTPARAM* ptParam)
{
    // Stand-in: see sQuestObjectOperate.
    return sQuestObjectOperate(ptParam);
}

int32_t A5Q5ObjOperateFunc71(SOBJECTPARAM* ptParam)
{
    // Stand-in: see sQuestObjectOperate.
    return sQuestObjectOperate(ptParam);
}

int32_t A5Q6ObjOperateFunc72(SOBJECTPARAM* ptParam)
{
    // Stand-in: see sQuestObjectOperate.
    return sQuestObjectOperate(ptParam);
}

void A5Q3ApplyRewardStats(SGAMEDATA*, HUNIT)
{
    // Stand-in: no quest reward is given yet.
}

void A5Q6SpawnMonsterNear(SGAMEDATA*, HROOM, HUNIT)
{
    // Stand-in: no quest monster is created yet.
}

void A5Q1Deactivate(SGAMEDATA*, HUNIT)
{
    // Stand-in: as above, for quest 35.
}

void A5Q4Deactivate(SGAMEDATA*, HUNIT)
{
    // Stand-in: as above, for quest 38.
}

// The interim quest inits: a quest whose script is not written yet gets its
// status byte index, no callbacks, no NPC marks, and a chain step that stops
// the act's chain at it.
namespace
{

uint8_t sInterimStep(SQUESTINFO*)
{
    return 1;
}

uint8_t sInterimNoMark(SQUESTINFO*, int32_t, HUNIT, SQUESTRECORD*, HUNIT)
{
    return 0;
}

void sInterimInit(SQUESTINFO* pQuest, int32_t eFilter)
{
    pQuest->eFilter = eFilter;
    pQuest->pSequence = sInterimStep;
    pQuest->pActiveFilter = sInterimNoMark;
}

} // namespace

// Act 1.

// Act 2.

// Act 3.

// Act 5.

void A5Q1Init(SQUESTINFO* pQuest)
{
    // Stand-in: see sInterimInit. The real init fills the quest's slots,
    // filters, data block and starting state.
    sInterimInit(pQuest, 35);
}

void A5Q2Init(SQUESTINFO* pQuest)
{
    // Stand-in: see sInterimInit. The real init fills the quest's slots,
    // filters, data block and starting state.
    sInterimInit(pQuest, 36);
}

void A5Q3Init(SQUESTINFO* pQuest)
{
    // Stand-in: see sInterimInit. The real init fills the quest's slots,
    // filters, data block and starting state.
    sInterimInit(pQuest, 37);
}

void A5Q4Init(SQUESTINFO* pQuest)
{
    // Stand-in: see sInterimInit. The real init fills the quest's slots,
    // filters, data block and starting state.
    sInterimInit(pQuest, 38);
}

void A5Q5Init(SQUESTINFO* pQuest)
{
    // Stand-in: see sInterimInit. The real init fills the quest's slots,
    // filters, data block and starting state.
    sInterimInit(pQuest, 39);
}

void A5Q6Init(SQUESTINFO* pQuest)
{
    // Stand-in: see sInterimInit. The real init fills the quest's slots,
    // filters, data block and starting state.
    sInterimInit(pQuest, 40);
}

// Script hooks the quest framework calls.

int32_t A5Q2CountRemaining(SQUESTINFO*)
{
    // Stand-in: the captives quest counts no captives yet (0).
    return 0;
}
