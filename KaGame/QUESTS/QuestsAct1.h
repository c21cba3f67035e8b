#pragma once
// What the act-1 quest scripts share besides the quest helpers: the party
// credit of act 1, a plain id list, and the script entry points that the
// quest hooks and the other act-1 scripts call.
#include <cstdint>

#include "KaGame/QUESTS/QuestsHelpers.h"

// For every player with flag 13 at the index, each member of his party who
// has neither flag 0 nor flag 1 there and stands in act index 0 gets flags
// 13 and 1.
inline void A1CreditParties(SGAMEDATA* ptGame, int32_t nIndex)
{
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            if (!QuestsFlag(ptGame, hPlayer, nIndex, QUESTFLAG_CREDITED))
                            {
                                return;
                            }
                            QuestsForEachPartyMember(
                                ptGame, hPlayer,
                                [&](HUNIT hMember)
                                {
                                    if (QuestsIsOpenFor(ptGame, hMember, nIndex) &&
                                        QuestsUnitAct(hMember) == 0)
                                    {
                                        QuestsSetFlag(ptGame, hMember, nIndex, QUESTFLAG_CREDITED);
                                        QuestsSetFlag(ptGame, hMember, nIndex, QUESTFLAG_REWARD_DUE);
                                    }
                                });
                        });
}

// Whether the unit id is in a plain id list of nCount entries.
inline bool A1ArrayHas(const uint32_t* pdwIds, uint16_t wCount, uint32_t dwId)
{
    for (uint16_t i = 0; i < wCount; ++i)
    {
        if (pdwIds[i] == dwId)
        {
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Script entry points reached from the hooks and other scripts
// ---------------------------------------------------------------------------
struct SOBJECTINITPARAM;
struct SOBJECTPARAM;

// Quest 3.
void A1Q3InitObject(SQUESTINFO* pQuest, SOBJECTINITPARAM* ptParam);
int32_t A1Q3OperateObject(SOBJECTPARAM* ptParam);

// Quest 4.
void A1Q4InitCage(SQUESTINFO* pQuest, SOBJECTINITPARAM* ptParam);
void A1Q4CageOpened(SGAMEDATA* ptGame, SQUESTINFO* pQuest, HUNIT hCage);
void A1Q4ExitObjectStep(SGAMEDATA* ptGame, SQUESTINFO* pQuest, HUNIT hObject);
void A1Q4DropGold(SGAMEDATA* ptGame, SQUESTINFO* pQuest, HUNIT hObject);
void A1Q4UseBook(SGAMEDATA* ptGame, HUNIT hPlayer);
// The players who saw the captive rescued without taking part; null when
// the game has no rescue quest with its data.
SQUESTGUIDLIST* A1Q4GetRescueWitnesses(SGAMEDATA* ptGame);
int32_t A1Q4OperateScrollObject(SOBJECTPARAM* ptParam);
int32_t A1Q4OperateStone(SOBJECTPARAM* ptParam);
int32_t A1Q4OperateCage(SOBJECTPARAM* ptParam);
void A1Q4InitStone(SOBJECTINITPARAM* ptParam);
void A1Q4InitScrollObject(SOBJECTINITPARAM* ptParam);
void A1Q4InitLinked(SOBJECTINITPARAM* ptParam);
void A1Q4InitTownSpot(SOBJECTINITPARAM* ptParam);
void A1Q4InitExitObject(SOBJECTINITPARAM* ptParam);

// Quest 5.
int32_t A1Q5OperateObject(SOBJECTPARAM* ptParam);
void A1Q5InitObject(SOBJECTINITPARAM* ptParam);
void A1Q5InitTargetObject(SOBJECTINITPARAM* ptParam);
void A1Q5TargetObjectEvent(SGAMEDATA* ptGame, SQUESTINFO* pQuest, HUNIT hObject);
