#pragma once
// What a town character asks or pays for an item: the buy, sell, gamble and
// repair prices, whether an item can be repaired, the repair cost of all a
// unit wears and the state of an item's charged skills. All arithmetic is in
// 32-bit signed integers with divisions truncating toward zero, so that the
// game server and the client show and charge the same numbers.
#include <cstdint>

#include "KaCommon/QuestRecord/QuestRecord.h"
#include "KaCommon/UNITS/Units.h"

// The transaction kinds of ITEMSGetTradePrice; any other kind prices like a buy.
enum ITEMTRADE : int32_t
{
    ITEMTRADE_BUY = 0,    // the player buys from the town character
    ITEMTRADE_SELL = 1,   // the player sells to it
    ITEMTRADE_GAMBLE = 2, // the player gambles for an item of this base
    ITEMTRADE_REPAIR = 3, // it repairs and refills the item
};

// The answer for a missing player or item, or a unit that is not an item.
constexpr int32_t ITEMS_NO_PRICE = 2147483647;

// Called for every item whose repair price ITEMSGetRepairAllCost adds.
using PFNREPAIRITEM = void (*)(void* pContext, HUNIT hItem, HUNIT hUnit);

// The price, 1 or more; 0 for a repair of an item that needs none. The npc
// class must have an npc row ("ptNpcStats"); a null quest record gives no
// quest bonus.
int32_t ITEMSGetTradePrice(HUNIT hPlayer, HUNIT hItem, int32_t nDifficulty, HQUESTRECORD hQuestRecord,
                           int32_t nNpcClass, int32_t nKind);
// 1 when the repair service applies to the item.
BOOL ITEMSCheckRepairNeeded(HUNIT hItem);
// The sum of the repair prices of the worn items that need repair; 0 for a
// null unit or one without an inventory. The callback may be null.
int32_t ITEMSGetRepairAllCost(void* pContext, HUNIT hUnit, int32_t nNpcClass, int32_t nDifficulty,
                              HQUESTRECORD hQuestRecord, PFNREPAIRITEM pfnCallback);
// 1 when the item has a charged skill; the out value (may be null) is 1 when
// every one has all its charges.
BOOL ITEMSHasChargedSkills(HUNIT hItem, BOOL* pbFull);
