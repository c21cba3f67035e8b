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
