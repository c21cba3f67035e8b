// The quest services that are not built yet (see QuestsServices.h), and the
// interim init functions of the quest scripts not written yet (see
// QuestsScriptsInternal.h).
#include "KaGame/QUESTS/QuestsServices.h"

#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/QUESTS/QuestsScriptsInternal.h"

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

void A3Q3ObjInitFunc25(SOBJECTINITPARAM* ptParam)
{
    // Stand-in: see sQuestObjectInit.
    sQuestObjectInit(ptParam);
}

void A3Q3ObjInitFunc39(SOBJECTINITPARAM* ptParam)
{
    // Stand-in: see sQuestObjectInit.
    sQuestObjectInit(ptParam);
}

void A3Q2ObjInitFunc41(SOBJECTINITPARAM* ptParam)
{
    // Stand-in: see sQuestObjectInit.
    sQuestObjectInit(ptParam);
}

void A3Q2ObjInitFunc42(SOBJECTINITPARAM* ptParam)
{
    // Stand-in: see sQuestObjectInit.
    sQuestObjectInit(ptParam);
}

void A3Q7ObjInitFunc43(SOBJECTINITPARAM* ptParam)
{
    // Stand-in: see sQuestObjectInit.
    sQuestObjectInit(ptParam);
}

void A3Q6ObjInitFunc44(SOBJECTINITPARAM* ptParam)
{
    // Stand-in: see sQuestObjectInit.
    sQuestObjectInit(ptParam);
}

void A3Q6ObjInitFunc45(SOBJECTINITPARAM* ptParam)
{
    // Stand-in: see sQuestObjectInit.
    sQuestObjectInit(ptParam);
}

void A3Q0ObjInitFunc49(SOBJECTINITPARAM* ptParam)
{
    // Stand-in: see sQuestObjectInit.
    sQuestObjectInit(ptParam);
}

void A3Q0ObjInitFunc50(SOBJECTINITPARAM* ptParam)
{
    // Stand-in: see sQuestObjectInit.
    sQuestObjectInit(ptParam);
}

void A3Q6ObjInitFunc52(SOBJECTINITPARAM* ptParam)
{
    // Stand-in: see sQuestObjectInit.
    sQuestObjectInit(ptParam);
}

void A3Q5ObjInitFunc53(SOBJECTINITPARAM* ptParam)
{
    // Stand-in: see sQuestObjectInit.
    sQuestObjectInit(ptParam);
}

void A3Q5ObjInitFunc60(SOBJECTINITPARAM* ptParam)
{
    // Stand-in: see sQuestObjectInit.
    sQuestObjectInit(ptParam);
}

int32_t A3Q1ObjOperateFunc28(SOBJECTPARAM* ptParam)
{
    // Stand-in: see sQuestObjectOperate.
    return sQuestObjectOperate(ptParam);
}

int32_t A3Q3ObjOperateFunc31(SOBJECTPARAM* ptParam)
{
    // Stand-in: see sQuestObjectOperate.
    return sQuestObjectOperate(ptParam);
}

int32_t A3Q2ObjOperateFunc44(SOBJECTPARAM* ptParam)
{
    // Stand-in: see sQuestObjectOperate.
    return sQuestObjectOperate(ptParam);
}

int32_t A3Q2ObjOperateFunc45(SOBJECTPARAM* ptParam)
{
    // Stand-in: see sQuestObjectOperate.
    return sQuestObjectOperate(ptParam);
}

int32_t A3Q5ObjOperateFunc53(SOBJECTPARAM* ptParam)
{
    // Stand-in: see sQuestObjectOperate.
    return sQuestObjectOperate(ptParam);
}

int32_t A3Q2ObjOperateFunc57(SOBJECTPARAM* ptParam)
{
    // Stand-in: see sQuestObjectOperate.
    return sQuestObjectOperate(ptParam);
}

int32_t A3Q2ObjOperateFunc58(SOBJECTPARAM* ptParam)
{
    // Stand-in: see sQuestObjectOperate.
    return sQuestObjectOperate(ptParam);
}

int32_t A3Q2ObjOperateFunc59(SOBJECTPARAM* ptParam)
{
    // Stand-in: see sQuestObjectOperate.
    return sQuestObjectOperate(ptParam);
}

void A3Q2ItemTransmuted(SGAMEDATA*, HUNIT)
{
    // Stand-in: no quest waits for the item yet.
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

void A3IntroInit(SQUESTINFO* pQuest)
{
    // Stand-in: see sInterimInit. The real init fills the quest's slots,
    // filters, data block and starting state.
    sInterimInit(pQuest, 41);
}

void A3Q0Init(SQUESTINFO* pQuest)
{
    // Stand-in: see sInterimInit. The real init fills the quest's slots,
    // filters, data block and starting state.
    sInterimInit(pQuest, 16);
}

void A3Q1Init(SQUESTINFO* pQuest)
{
    // Stand-in: see sInterimInit. The real init fills the quest's slots,
    // filters, data block and starting state.
    sInterimInit(pQuest, 17);
}

void A3Q2Init(SQUESTINFO* pQuest)
{
    // Stand-in: see sInterimInit. The real init fills the quest's slots,
    // filters, data block and starting state.
    sInterimInit(pQuest, 18);
}

void A3Q3Init(SQUESTINFO* pQuest)
{
    // Stand-in: see sInterimInit. The real init fills the quest's slots,
    // filters, data block and starting state.
    sInterimInit(pQuest, 19);
}

void A3Q4Init(SQUESTINFO* pQuest)
{
    // Stand-in: see sInterimInit. The real init fills the quest's slots,
    // filters, data block and starting state.
    sInterimInit(pQuest, 20);
}

void A3Q5Init(SQUESTINFO* pQuest)
{
    // Stand-in: see sInterimInit. The real init fills the quest's slots,
    // filters, data block and starting state.
    sInterimInit(pQuest, 21);
}

void A3Q6Init(SQUESTINFO* pQuest)
{
    // Stand-in: see sInterimInit. The real init fills the quest's slots,
    // filters, data block and starting state.
    sInterimInit(pQuest, 22);
}

void A3Q7Init(SQUESTINFO* pQuest)
{
    // Stand-in: see sInterimInit. The real init fills the quest's slots,
    // filters, data block and starting state.
    sInterimInit(pQuest, 16);
}
