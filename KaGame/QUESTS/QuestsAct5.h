#pragma once
// What the act-5 quest scripts and the quest hooks reach of one another: the
// object hooks (object event 7), the preset scripts handed to the quests,
// the level gates, and the chain values quest 36 reads of quest 35.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "KaGame/QUESTS/QuestsInternal.h"

struct SPRESETPATH;

// A town character's word after an act-5 win and the player flag it sets.
struct SA5TOWNTALK
{
    int32_t nNpc;
    int32_t nWord;
    int nFlag;
};
// The row of the character in a table of such words, null when he has none.
template <size_t N> const SA5TOWNTALK* A5TalkOf(const std::array<SA5TOWNTALK, N>& tTalks, int32_t nNpc)
{
    const auto it = std::find_if(tTalks.begin(), tTalks.end(),
                                 [nNpc](const SA5TOWNTALK& tTalk) { return tTalk.nNpc == nNpc; });
    return it != tTalks.end() ? &*it : nullptr;
}

// Quest 31: the walking script of its NPC (preset object 543).
void A5Q1PresetPlaced(SGAMEDATA* ptGame, SPRESETPATH* ptScript);

// Quest 32: an exit object (class 189) in the captives' levels.
void A5Q2ExitHook(SGAMEDATA* ptGame, SQUESTINFO* pQuest, HUNIT hObject);

// Quest 33: the marker object (class 460), the peddler's object (461), the
// exits of the town and of the prisoner (class 189 in level 109 and in
// levels 113 and above), and the walks of preset objects 459 and 461.
void A5Q3MarkerHook(SGAMEDATA* ptGame, SQUESTINFO* pQuest, HUNIT hObject);
void A5Q3PeddlerHook(SGAMEDATA* ptGame, SQUESTINFO* pQuest, HUNIT hObject);
void A5Q3ExitHook(SGAMEDATA* ptGame, SQUESTINFO* pQuest, HUNIT hObject);
void A5Q3PathAPlaced(SGAMEDATA* ptGame, SPRESETPATH* ptScript);
void A5Q3PathBPlaced(SGAMEDATA* ptGame, SPRESETPATH* ptScript);

// Quest 34: the anchor object (class 459) opens the level-121 portal.
void A5Q4PortalHook(SGAMEDATA* ptGame, SQUESTINFO* pQuest, HUNIT hObject);
// Whether a level-121 portal is still to be opened.
BOOL A5Q4IsPortalRequested(SGAMEDATA* ptGame);

// Quest 35: an altar (classes 474 to 476) calls its superunique; the gate of
// levels 118 and 128 from level 120; what quest 36 reads of the fight.
void A5Q5AltarHook(SGAMEDATA* ptGame, SQUESTINFO* pQuest, HUNIT hObject);
BOOL A5Q5IsEntryBlocked(SQUESTINFO* pQuest, HUNIT hPlayer, int32_t nToLevel);
BOOL A5Q5IsFightOver(SGAMEDATA* ptGame);

// Quest 36: the gate of level 132.
BOOL A5Q6IsEntryBlocked(SQUESTINFO* pQuest, HUNIT hPlayer, int32_t nToLevel);
