#pragma once
// What the skill driver offers the rest of the server.
#include <cstdint>

#include "KaHeaders/KaTypes.h"
#include "Platform/Win32/Win32.h"

struct SGAMEDATA;

// The do step of a skill: bCosts pays what is due and starts the cooldown,
// bItemSkill lets a skill that is not the unit's own run, bItemEvent marks an
// item-event cast.
int32_t SkillsSrvDo(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel, BOOL bCosts,
                    BOOL bItemSkill, BOOL bItemEvent);

struct SDAMAGE;
struct SSTATLIST;

// A request to put a timed state with one stat on a unit.
struct SSTATEREQUEST
{
    HUNIT hTarget;
    HUNIT hSource; // owns the state's stat list
    int32_t nState;
    int32_t nSkill;
    int32_t nLevel;
    int32_t nFrames; // the state lasts this many frames
    int32_t nStat;   // the one stat of the list
    int32_t nValue;
    void (*pfnRemove)(HUNIT hUnit, int32_t nState, SSTATLIST* ptList); // NULL: none
};

// Puts the timed state on the target, or renews it.
void SkillsApplyState(SSTATEREQUEST* ptStateRequest);
// The default removal of a timed state's list: the state goes from the unit.
void SkillsRemoveStateCallback(HUNIT hUnit, int32_t nState, SSTATLIST* ptList);
// Removes the states that the states table ends on a hit.
void SkillsRemoveFlaggedStates(SGAMEDATA* ptGame, HUNIT hUnit);
// Returns damage from the target's stat 131 to the attacker.
void SkillsReturnDamage(SGAMEDATA* ptGame, HUNIT hAttacker, HUNIT hTarget, SDAMAGE* ptDamage);
// Roll a skill's physical and elemental damage into a record with the
// unit's seed.
void SkillsRollPhysicalDamage(HUNIT hUnit, int32_t nSkill, int32_t nLevel, SDAMAGE* ptDamage);
void SkillsRollElementalDamage(HUNIT hUnit, int32_t nSkill, int32_t nLevel, SDAMAGE* ptDamage);
