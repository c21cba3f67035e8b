#pragma once
// What the monster AI offers the rest of the server.
#include <cstdint>

#include "KaHeaders/KaTypes.h"
#include "Platform/Win32/Win32.h"

struct SPRESETPATH;
struct SGAMEDATA;

// The class that the monster's summoning creates; 0 for a unit that is not a
// monster or has no monster data.
int32_t AIGetSpawnClass(HUNIT hMonster);

// The slot that holds a monster's NPC script; NULL for any other unit or a
// monster without an AI record.
SPRESETPATH** AIGetNpcScriptSlot(HUNIT hUnit);

// The owner link of a monster (its summoner or master): the owner unit, null
// when it has none or it is gone; its id (-1 for none) and type; and setting
// it (an id of -1 clears it).
HUNIT AIGetOwner(SGAMEDATA* ptGame, HUNIT hMonster);
void AIGetOwnerId(HUNIT hMonster, uint32_t* pdwOwnerId, int32_t* peOwnerType);
void AISetOwner(SGAMEDATA* ptGame, HUNIT hUnit, uint32_t dwOwnerId, int32_t eOwnerType, BOOL bFlag1,
                BOOL bFlag2);

struct SAICONTROL;
struct SAIMINION;

// One AI command of a monster: its kind and first three parameters.
struct SAICOMMAND
{
    int32_t eType;
    int32_t nParam[3];
};

// The AI command kind that holds a town character's home point.
constexpr int32_t AI_COMMAND_HOME = 10;

// The state of an AI control record, and changing it (below 18).
int32_t AIGetState(SAICONTROL* ptAi);
void AISetState(SGAMEDATA* ptGame, HUNIT hMonster, SAICONTROL* ptAi, int32_t nState);
// The monster's command of a kind, a new empty one when it has none.
SAICOMMAND* AIGetCommand(SGAMEDATA* ptGame, HUNIT hMonster, int32_t eType, BOOL bMakeCurrent);
// Parameters 1..3 of the monster's AI.
int32_t AIGetParam(HUNIT hMonster, int32_t nParam);
void AISetParam(HUNIT hMonster, int32_t nParam, int32_t nValue);
// Hands out a monster's owner link (id -1 without one) with its two flags and
// minion list, and clears it; putting it back; freeing a minion list.
void AIDetachOwnerLinks(HUNIT hMonster, uint32_t* pdwOwnerId, int32_t* peOwnerType, BOOL* pbFlagA,
                        BOOL* pbFlagB, SAIMINION** pptMinions);
void AIAttachOwnerLinks(SGAMEDATA* ptGame, HUNIT hMonster, uint32_t dwOwnerId, int32_t eOwnerType,
                        BOOL bFlagA, BOOL bFlagB, SAIMINION* ptMinions);
void AIFreeMinionList(SGAMEDATA* ptGame, SAIMINION* ptFirst);

// A monster's AI control record: made zero-filled from the game's pool (no
// owner, no forced target), freed with its script reference, minions and
// commands.
SAICONTROL* AIAllocControl(SGAMEDATA* ptGame);
void AIFreeControl(SGAMEDATA* ptGame, HUNIT hUnit, SAICONTROL* ptAi);
// The AI think (unit event 2); it schedules its next run itself.
void AIThink(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nData, int32_t nValue);
// The monster's queued AI commands: all freed, or one more made current.
void AIClearCommands(SGAMEDATA* ptGame, HUNIT hMonster);
void AIPushCommand(SGAMEDATA* ptGame, HUNIT hMonster, const SAICOMMAND* ptCommand);
// A skill used in a mode (at most 15) toward a unit or point; on failure the
// monster idles 10 frames.
BOOL AIDoSkill(SGAMEDATA* ptGame, HUNIT hUnit, int32_t eMode, int32_t nSkill, HUNIT hTarget, int32_t nX,
               int32_t nY);
// Minions of a group: leaving the owner, joining it, visited with a callback;
// a dying owner's first live minion leads the others.
void AIRemoveFromOwner(SGAMEDATA* ptGame, HUNIT hMinion);
void AIAddMinion(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hMinion);
using PFNAIMINIONCALLBACK = void (*)(HUNIT hMinion, void* pArgument, int32_t* pnResult);
void AIForEachMinion(HUNIT hUnit, void* pArgument, int32_t* pnResult, PFNAIMINIONCALLBACK pfnCallback);
void AIPassLeadership(SGAMEDATA* ptGame, HUNIT hUnit);
// A monster fleeing from a unit; fleeing when hurt; a forced target.
void AIMakeFlee(SGAMEDATA* ptGame, HUNIT hFrom, HUNIT hMonster, int32_t nSkill, int32_t nLength1,
                int32_t nLength2);
void AISetFleeWhenHurt(HUNIT hUnit, BOOL bOn);
void AISetForcedTarget(HUNIT hUnit, HUNIT hTarget);
// A number shown over a unit to one player's client.
void AIShowOverheadNumber(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hPlayer, int32_t nNumber, int32_t nFlag);
