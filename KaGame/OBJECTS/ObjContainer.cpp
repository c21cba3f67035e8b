// Containers: chests with their locks, keys and quality wishes, and the other
// objects that give treasure when opened, by missile or after a delay. Every
// item comes through the treasure and drop services; a container drops only
// from mode 0, so operating it again never drops twice.
#include <array>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/Objects.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/TreasureClasses.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/UnitObject.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/OBJECTS/ObjectInternal.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitMsg.h"
#include "Platform/Palu/Palu.h"

namespace
{

// Passed to UnitChangeFlags with 0, which clears the bit once a container has been used.
constexpr uint32_t sgcFlagSelectable = 0x2;
// The lock bit and the trap value share the bAttributes byte. A byte of 0x85 means locked with
// trap value 5; clearing this bit leaves 0x05, so unlocking keeps the trap.
constexpr uint8_t sgcLockBit = 0x80;
constexpr uint8_t sgcTrapBits = 0x7F;
constexpr uint8_t sgcSpecialChest = 0x1;
// An operator with this nClass opens locked chests without a key being asked for or used up.
constexpr int32_t sgcKeylessClass = 6;
constexpr uint16_t sgcCodeNoKey = 22;
constexpr uint16_t sgcCodeUnlocked = 11;
// The cascade's first branch (two unique wishes) runs below this draw.
constexpr int32_t sgcCascadeUniqueBound = 3;
// Size of the item array in ObjModeDropTreasure and also the limit passed with it, so the two stay
// equal.
constexpr int32_t sgcMaxTreasure = 6;
constexpr int32_t sgcMaxMoreDrops = 10;
// Draws run from 0 to 9999 and those from 8192 up spawn monsters, which is 1808 in 10000 or about
// 18 percent.
constexpr int32_t sgcTrapMonsterDraw = 8192;
constexpr uint16_t sgcExpansionItems = 100;
constexpr int32_t sgcTrapDamageFire = 1;
constexpr int32_t sgcUnitTypeObject = 2;

// First and last level of each act whose monster levels bound the chest tiers.
struct SCHESTTIERLEVELS
{
    LEVELID eFirst;
    LEVELID eLast;
};
// Indexed by the act number from DrlgGetActNum, counted from 0, so the order of the rows matters.
// ObjModeChestTier checks the index against the size of this table.
constexpr std::array<SCHESTTIERLEVELS, 5> sgtChestTierLevels = {{{LEVEL_THORNFIELD, LEVEL_MOSS_GROTTO},
                                                                 {LEVEL_DUNE_ROAD, LEVEL_CROWNLESS_CRYPT_5},
                                                                 {LEVEL_QUAY_ROAD, LEVEL_DARK_SPIRE},
                                                                 {LEVEL_CINDER_PLAINS, LEVEL_ASH_THRONE},
                                                                 {LEVEL_FROSTHOLD, LEVEL_SHROUDED_HALL}}};

SOBJECTUNITDATA* sData(HUNIT hObject)
{
    return hObject->uTypeData.ptObjectData;
}

// Gives 0 to nRange - 1 by taking the remainder, so nRange must be above zero.
uint32_t sDrawBelow(SGAMEDATA* ptGame, int32_t nRange)
{
    return ObjectDraw(ptGame) % static_cast<uint32_t>(nRange);
}

// The expansion field is reduced to 0 or 1 before it is passed on, whatever nonzero value the game
// holds.
int32_t sMonsterLevel(SGAMEDATA* ptGame, LEVELID eLevel)
{
    return DataTablesGetLevelMonsterLevel(eLevel, ptGame->bDifficulty, ptGame->dwExpansion != 0 ? 1 : 0);
}

// Opening: mode 1 ending by event 1 after its animation, not selectable.
void sOpen(SGAMEDATA* ptGame, HUNIT hObject)
{
    UnitSetMode(hObject, OBJECTMODE_OPERATING);
    UnitChangeFlags(hObject, sgcFlagSelectable, 0);
    // The end event is due after exactly as many frames as the operating animation has, so the
    // animation can play out first.
    ObjectAddEvent(ptGame, hObject, OBJ_EVENT_ENDOPERATE,
                   ObjectModeFrames(UnitGetObjectRow(hObject), OBJECTMODE_OPERATING));
}

// Operating with its end event when the row has an opening animation, else opened.
void sOpenOrOpened(SGAMEDATA* ptGame, HUNIT hObject)
{
    // A row without an operating mode has no animation to wait for, so the object goes straight to
    // opened and no end event is queued.
    if (UnitGetObjectRow(hObject)->nMode[OBJECTMODE_OPERATING] != 0)
    {
        sOpen(ptGame, hObject);
        return;
    }
    UnitSetMode(hObject, OBJECTMODE_OPENED);
    UnitChangeFlags(hObject, sgcFlagSelectable, 0);
}

// Frees the ground under the object, but only when its row says the operating mode has no
// collision. Objects that still block while open keep theirs.
void sFootprint(HUNIT hObject)
{
    if (UnitGetObjectRow(hObject)->nHasCollision[OBJECTMODE_OPERATING] == 0)
    {
        UnitResetCollision(hObject);
    }
}

// The lock bit is masked off so that only the trap value in the low seven bits reaches the trap
// code.
void sTrap(SOBJECTPARAM* ptParam)
{
    ObjModeTriggerTrap(ptParam, sData(ptParam->hObject)->bAttributes & sgcTrapBits);
}

void sTrapMonsters(SOBJECTPARAM* ptParam)
{
    if (static_cast<int32_t>(sDrawBelow(ptParam->ptGame, 10000)) >= sgcTrapMonsterDraw)
    {
        ObjSpawnTrapMonsters(ptParam, ObjRgnGetTrapMonsterClass(ptParam), MONMODE_SKILL1);
    }
}

// The code travels to the drop service on the object itself, in dwDropCode, and not as an
// argument. A dwCode of 0 means "use what the object already holds". The stored code is not
// cleared here, so it is still on the object after the call.
HUNIT sDropFixedCode(SOBJECTPARAM* ptParam, uint32_t dwCode, BOOL bSkipRarity)
{
    int32_t nLevel = 0;
    if (dwCode != 0)
    {
        ptParam->hObject->dwDropCode = dwCode;
    }
    return ITEMSDropItemFromUnit(ptParam->ptGame, ptParam->hObject, ITEMQUALITY_NORMAL, &nLevel, nullptr, -1,
                                 bSkipRarity);
}

// What a run of treasure drops gave: drops made, drops that gave nothing,
// and drops whose first item was (not) magic or better.
struct SDROPTALLY
{
    // Each drop is counted in exactly one of the three fields below, so nDrops equals nEmpty +
    // nMagic + nPlain.
    int32_t nDrops = 0;
    int32_t nEmpty = 0;
    int32_t nMagic = 0;
    int32_t nPlain = 0;
};

// Up to nMax treasure drops with quality q, ending once nStop of them gave a
// magic-or-better first item (or, with bStopEmpty, at a drop that gave
// nothing).
SDROPTALLY sDropUntilMagic(SOBJECTPARAM* ptParam, int32_t nQuality, int32_t nMax, int32_t nStop,
                           bool bStopEmpty = false)
{
    SDROPTALLY tTally;
    // Whichever limit comes first ends the run. With nMax 10 and nStop 3, a third magic item on
    // the fifth drop stops it at nDrops 5; without one it goes on to 10.
    while (tTally.nDrops < nMax && tTally.nMagic < nStop)
    {
        ++tTally.nDrops;
        const HUNIT hItem = ObjModeDropTreasure(ptParam, nQuality);
        if (hItem == nullptr)
        {
            ++tTally.nEmpty;
            if (bStopEmpty)
            {
                // The drop is already counted, so an empty first drop leaves nDrops 1 and nEmpty 1
                // for the caller to see.
                break;
            }
        }
        else if (ITEMSIsMagicOrBetter(hItem))
        {
            ++tTally.nMagic;
        }
        else
        {
            ++tTally.nPlain;
        }
    }
    return tTally;
}

// Drops one item of quality 0 per round. Results are ignored, so a code that finds no free spot
// simply gives fewer items.
void sDropItems(SOBJECTPARAM* ptParam, uint32_t dwCode, int32_t nCount)
{
    for (int32_t i = 0; i < nCount; ++i)
    {
        ObjModeDropItem(ptParam->ptGame, ptParam->hObject, dwCode, 0);
    }
}

// The consolation set of the cascade: tries for one magic item, fills up with ordinary treasure,
// then adds fixed gold and potions. It is used both for the highest draws and when a better wish
// came to nothing.
void sCascadeFallback(SOBJECTPARAM* ptParam)
{
    const SDROPTALLY tTally = sDropUntilMagic(ptParam, ITEMQUALITY_MAGIC, sgcMaxMoreDrops, 1);
    // Tops the plain drops up to four. Two plain drops before the magic one leave two more to
    // make; four or more leave none. Empty drops do not count towards the four.
    for (int32_t i = tTally.nPlain; i < 4; ++i)
    {
        ObjModeDropTreasure(ptParam, 0);
    }
    sDropItems(ptParam, KaCode("gld "), 5);
    sDropItems(ptParam, KaCode("hp3 "), 2);
    sDropItems(ptParam, KaCode("mp3 "), 2);
}

// The chest class whose quality wishes fall from a single draw.
void sChestCascade(SOBJECTPARAM* ptParam)
{
    // One draw decides the whole branch: 0 to 8 a unique, set or rare wish, 9 to 26 magic items,
    // 27 to 53 magic with gold, 54 to 99 the fallback. The tests below rely on being made in
    // rising order.
    const int32_t r = static_cast<int32_t>(sDrawBelow(ptParam->ptGame, 100));
    if (r < 9)
    {
        // Three draws for each quality: 0 to 2 unique, 3 to 5 set, 6 to 8 rare.
        const int32_t nQuality = r < sgcCascadeUniqueBound ? ITEMQUALITY_UNIQUE
                                 : r < 6                   ? ITEMQUALITY_SET
                                                           : ITEMQUALITY_RARE;
        // At most two tries, ending at the first magic-or-better item or the first empty drop. If
        // neither try gave such an item the fallback is dropped as well, on top of a plain item
        // that may already lie there.
        if (sDropUntilMagic(ptParam, nQuality, 2, 1, true).nMagic == 0)
        {
            sCascadeFallback(ptParam);
        }
        return;
    }
    if (r < 27)
    {
        const SDROPTALLY tTally = sDropUntilMagic(ptParam, ITEMQUALITY_MAGIC, sgcMaxMoreDrops, 3);
        // True only when all ten drops gave nothing. A single plain item is enough to skip the
        // fallback.
        if (tTally.nEmpty == tTally.nDrops)
        {
            sCascadeFallback(ptParam);
        }
        return;
    }
    if (r < 54)
    {
        // c counts plain drops and sets how much gold follows: the fewer plain items, the more
        // gold.
        int32_t c = sDropUntilMagic(ptParam, ITEMQUALITY_MAGIC, sgcMaxMoreDrops, 2).nPlain;
        // With no plain item so far, one ordinary drop is tried and counts as one if it gives
        // anything.
        if (c == 0 && ObjModeDropTreasure(ptParam, 0) != nullptr)
        {
            c = 1;
        }
        if (c < 7)
        {
            // Brings plain drops and gold together to seven: three plain items give four gold
            // drops, none at all gives seven.
            sDropItems(ptParam, KaCode("gld "), 7 - c);
        }
        return;
    }
    sCascadeFallback(ptParam);
}

// The first class of the level's monster region that walks, or -1.
int32_t sBossClass(SGAMEDATA* ptGame, HROOM hRoom)
{
    constexpr int32_t sgcMaxClasses = 64;
    std::array<int32_t, sgcMaxClasses> anClasses{};
    const int32_t nCount =
        MonRegionGetClasses(ptGame, DungeonGetRoomLevelId(hRoom), anClasses.data(), sgcMaxClasses);
    // Bounded by the array as well as by the count, so a count above the capacity cannot read past
    // the end.
    for (int32_t i = 0; i < nCount && i < sgcMaxClasses; ++i)
    {
        const SMONSTERSTATS2* ptRow = MonsterGetStats2Row(anClasses[i]);
        // The class must be valid, have a stats row and have its walk bit set in dwModes. The
        // shift is done before the mask, so this tests bit number MONMODE_WALK.
        if (MonsterValidateClass(anClasses[i]) >= 0 && ptRow != nullptr &&
            (ptRow->dwModes >> MONMODE_WALK & 1) != 0)
        {
            return anClasses[i];
        }
    }
    return -1;
}

// A boss of the class, with its modifiers and minions, at a free spot of
// the object's room.
void sSpawnBoss(SGAMEDATA* ptGame, HUNIT hObject, int32_t nClass)
{
    MonUniqueSpawnBoss(ptGame, UnitGetRoom(hObject), nullptr, nClass, 1, 0, 0, 1);
}

// Treasure with quality 0; the container opens only when something dropped.
bool sOpenOnTreasure(SOBJECTPARAM* ptParam)
{
    // The drop comes before the opening on purpose: when it gives nothing the object stays in mode
    // 0 and selectable, so it can be operated again.
    if (ObjModeDropTreasure(ptParam, 0) == nullptr)
    {
        return false;
    }
    sOpen(ptParam->ptGame, ptParam->hObject);
    return true;
}

// The guard that each operate function here and ObjModeOpenByMissile tests first. A handler that
// has given its treasure must move the object out of this mode, or the next use would drop again.
bool sClosed(const SOBJECTPARAM* ptParam)
{
    return ptParam->hObject->nMode == OBJECTMODE_NEUTRAL;
}

} // namespace

// Drops from the chest treasure class for the difficulty, act and tier of the object's level. Only
// the first item is returned, though up to six may have been dropped, so callers judge a whole
// drop by that one item. Null means no room, no treasure class or no item.
HUNIT ObjModeDropTreasure(SOBJECTPARAM* ptParam, int32_t nForcedQuality)
{
    PALU_ASSERT_TEXT(ptParam->hObject != nullptr, "pObjectParam->hObject");
    SGAMEDATA* ptGame = ptParam->ptGame;
    PALU_ASSERT_TEXT(ptGame != nullptr, "ptGame");
    HUNIT hObject = ptParam->hObject;
    PALU_ASSERT_TEXT(UnitGetObjectRow(hObject) != nullptr, "ptTypeData");
    const HROOM hRoom = UnitGetRoom(hObject);
    if (hRoom == nullptr)
    {
        return nullptr;
    }
    const int32_t nTier = ObjModeChestTier(ptGame, DungeonGetRoomLevelId(hRoom));
    const int32_t nAct = DrlgGetActNum(DungeonGetRoomLevelId(hRoom));
    const STREASURECLASSEX* ptClass = DataTablesGetChestTreasureClass(ptGame->bDifficulty, nAct, nTier);
    if (ptClass == nullptr)
    {
        return nullptr;
    }
    std::array<HUNIT, sgcMaxTreasure> ahItems{};
    int32_t nItems = 0;
    ITEMSDropTreasureClass(ptGame, hObject, ptParam->hPlayer, ptClass, nForcedQuality, nTier, 0,
                           ahItems.data(), &nItems, sgcMaxTreasure);
    return nItems > 0 ? ahItems[0] : nullptr;
}

// Sorts a level into tier 0, 1 or 2 by where its monster level falls between those of the act's
// first and last listed levels. An act outside the table gives tier 0.
int32_t ObjModeChestTier(SGAMEDATA* ptGame, LEVELID eLevel)
{
    const int32_t nAct = DrlgGetActNum(eLevel);
    if (nAct < 0 || nAct >= static_cast<int32_t>(sgtChestTierLevels.size()))
    {
        return 0;
    }
    const int32_t nLevel = sMonsterLevel(ptGame, eLevel);
    const int32_t nLow = sMonsterLevel(ptGame, sgtChestTierLevels[nAct].eFirst);
    const int32_t nHigh = sMonsterLevel(ptGame, sgtChestTierLevels[nAct].eLast);
    // The span is taken without its sign, so a last level below the first still gives a positive
    // third. With 1 and 12 the third is (11 + 1) / 3 = 4: levels up to 4 are tier 0, 5 to 8 tier
    // 1, and 9 or more tier 2.
    const int32_t nThird = ((nHigh > nLow ? nHigh - nLow : nLow - nHigh) + 1) / 3;
    if (nLevel < nLow + nThird)
    {
        return 0;
    }
    return nLevel < nLow + 2 * nThird ? 1 : 2;
}

// Creates one item of the given code on the ground near the unit, without any treasure class.
// Returns null for an unknown code, a null unit or when no spot is found.
HUNIT ObjModeDropItem(SGAMEDATA* ptGame, HUNIT hUnit, uint32_t dwCode, int32_t nQuality)
{
    const int32_t nItemIndex = DataTablesGetItemIndexByCode(dwCode);
    if (nItemIndex < 0 || hUnit == nullptr)
    {
        return nullptr;
    }
    const SCOLLISIONPOINT tPoint{UnitGetPosX(hUnit), UnitGetPosY(hUnit)};
    SCOLLISIONPOINT tSpot{};
    // The search returns the room of the spot it found. That room, not the unit's, goes into the
    // create data below, so that room and coordinates belong together.
    const HROOM hRoom = ITEMSFindDropPosition(UnitGetRoom(hUnit), &tPoint, &tSpot, 1);
    if (hRoom == nullptr)
    {
        return nullptr;
    }
    SITEMCREATE tCreate{};
    tCreate.hOwner = hUnit;
    tCreate.ptGame = ptGame;
    tCreate.nItemLevel = ITEMSGetDropLevel(hUnit, 0);
    tCreate.nItemIndex = nItemIndex;
    tCreate.eMode = ITEM_MODE_ONGROUND;
    tCreate.nX = tSpot.nX;
    tCreate.nY = tSpot.nY;
    tCreate.hRoom = hRoom;
    tCreate.wUnitFlags = 1;
    // Items carry version 100 in an expansion game and 0 otherwise.
    tCreate.wVersion = ptGame->dwExpansion != 0 ? sgcExpansionItems : 0;
    tCreate.nQuality = nQuality;
    return ITEMSCreateItem(ptGame, &tCreate, 0);
}

// The lockable chest. It settles the lock first, then quality and number of drops, and only then
// opens, gives a preset item and springs the trap. A refusal at the lock returns before anything
// has changed.
int32_t ObjOperateFunc04(SOBJECTPARAM* ptParam)
{
    if (!sClosed(ptParam))
    {
        return 1;
    }
    SGAMEDATA* ptGame = ptParam->ptGame;
    HUNIT hObject = ptParam->hObject;
    HUNIT hOperator = ptParam->hPlayer;
    SOBJECTUNITDATA* ptData = sData(hObject);
    // Remembered before the bit is cleared below, because the number of drops and the chance of an
    // empty chest still depend on it.
    const bool bLocked = (ptData->bAttributes & sgcLockBit) != 0;
    if (bLocked)
    {
        const bool bKeyless = hOperator != nullptr && hOperator->nClass == sgcKeylessClass;
        // ITEMSConsumeKey both tests for a key and uses it up, so the order matters: the keyless
        // class is checked first and keeps its keys. Without an operator a locked chest stays shut
        // and no message is queued.
        if (!bKeyless && (hOperator == nullptr || !ITEMSConsumeKey(ptGame, hOperator)))
        {
            if (hOperator != nullptr)
            {
                SUnitQueueEventCode(hOperator, sgcCodeNoKey, hOperator);
            }
            // The mode and the lock bit are untouched, so the player can come back with a key.
            return 1;
        }
        // From here on hOperator is not null: both ways past the key test need an operator.
        ptData->bAttributes &= static_cast<uint8_t>(~sgcLockBit);
        SUnitQueueEventCode(hOperator, sgcCodeUnlocked, hOperator);
        if (SCLIENT* ptClient = UnitGetClient(hOperator, __FILE__, __LINE__); ptClient != nullptr)
        {
            // Sends the queued code at once rather than leaving it in the queue, provided the
            // operator has a client.
            SUnitSendQueuedCode(hOperator, ptClient);
        }
    }
    const int32_t nDrops = bLocked ? 2 : 1;

    bool bSpecial = false;
    int32_t nQuality = 0;
    if ((SUnitGetSpecialFlags(hObject) & sgcSpecialChest) != 0)
    {
        bSpecial = true;
        // Special chests wish for rare on draws 0 to 4, 5 in 100, and for magic otherwise. Other
        // chests keep quality 0.
        nQuality = sDrawBelow(ptGame, 100) < 5 ? ITEMQUALITY_RARE : ITEMQUALITY_MAGIC;
    }
    // This class leaves everything to the cascade; the quality and drop count worked out above are
    // not used for it.
    if (hObject->nClass == OBJECT_ASH_SPAWN_POINT)
    {
        sChestCascade(ptParam);
    }
    else
    {
        // Only a chest that is neither special nor locked can be empty, on 25 draws in 100. The
        // draw stands first in the condition, so it is made for special and locked chests too;
        // moving it back would change how many draws are used.
        const bool bEmpty = sDrawBelow(ptGame, 100) < 25 && !bSpecial && !bLocked;
        if (!bEmpty)
        {
            // A stop count one above the maximum cannot be reached, so this makes exactly nDrops
            // drops and uses the helper just for its tally.
            const SDROPTALLY tTally = sDropUntilMagic(ptParam, nQuality, nDrops, nDrops + 1);
            if (bSpecial && tTally.nMagic == 0)
            {
                // A special chest whose normal drops held nothing magic gets up to ten more tries,
                // ending at the first success.
                sDropUntilMagic(ptParam, nQuality, sgcMaxMoreDrops, 1);
            }
        }
    }

    sOpenOrOpened(ptGame, hObject);
    if (hObject->dwDropCode != 0)
    {
        // Passing 0 keeps the code already stored on the object, so a preset item is dropped in
        // addition to the treasure.
        sDropFixedCode(ptParam, 0, 1);
    }
    sTrap(ptParam);
    return 1;
}

// Everything after the guard depends on treasure having dropped: with an empty drop there are no
// monsters, no trap and no change of mode.
int32_t ObjOperateFunc01(SOBJECTPARAM* ptParam)
{
    if (!sClosed(ptParam) || !sOpenOnTreasure(ptParam))
    {
        return 1;
    }
    sTrapMonsters(ptParam);
    sFootprint(ptParam->hObject);
    sTrap(ptParam);
    return 1;
}

// Like ObjOperateFunc01, but with a chance of a boss from the level's own monsters in place of the
// trap monsters.
int32_t ObjOperateFunc68(SOBJECTPARAM* ptParam)
{
    if (!sClosed(ptParam) || !sOpenOnTreasure(ptParam))
    {
        return 1;
    }
    HUNIT hObject = ptParam->hObject;
    const int32_t nChance = UnitGetObjectRow(hObject)->nParm[7];
    // The draw runs from 0 to 254 and the test includes equality, so a parameter of 50 succeeds on
    // 51 draws in 255, and 0 still succeeds on one.
    if (static_cast<int32_t>(sDrawBelow(ptParam->ptGame, 255)) <= nChance)
    {
        const int32_t nClass = sBossClass(ptParam->ptGame, UnitGetRoom(hObject));
        // sBossClass gives -1 when the region has no walking class; the container then opens
        // without a boss.
        if (nClass >= 0)
        {
            sSpawnBoss(ptParam->ptGame, hObject, nClass);
        }
    }
    sFootprint(hObject);
    sTrap(ptParam);
    return 1;
}

int32_t ObjOperateFunc03(SOBJECTPARAM* ptParam)
{
    if (!sClosed(ptParam))
    {
        return 1;
    }
    sOpen(ptParam->ptGame, ptParam->hObject);
    // Draws 0 to 20 pass, so 21 in 100 give treasure. The object is already open by now and stays
    // so either way.
    if (sDrawBelow(ptParam->ptGame, 100) <= 20)
    {
        ObjModeDropTreasure(ptParam, 0);
    }
    sFootprint(ptParam->hObject);
    sTrap(ptParam);
    return 1;
}

// Opens whether or not the drop gave anything, unlike the functions that go through
// sOpenOnTreasure.
int32_t ObjOperateFunc14(SOBJECTPARAM* ptParam)
{
    if (!sClosed(ptParam))
    {
        return 1;
    }
    ObjModeDropTreasure(ptParam, 0);
    sOpen(ptParam->ptGame, ptParam->hObject);
    sFootprint(ptParam->hObject);
    sTrap(ptParam);
    return 1;
}

// Has the player kick the object while it breaks open. The end event is queued last, after
// monsters and treasure, and the result is 0 on both paths.
int32_t ObjOperateFunc05(SOBJECTPARAM* ptParam)
{
    if (!sClosed(ptParam))
    {
        return 0;
    }
    SGAMEDATA* ptGame = ptParam->ptGame;
    HUNIT hObject = ptParam->hObject;
    HUNIT hPlayer = ptParam->hPlayer;
    if (hPlayer != nullptr && hPlayer->eType == UNIT_PLAYER)
    {
        // The kick is played only if the player owns the skill; the object opens all the same
        // without it.
        if (HSKILL hSkill = SkillsGetSkillByIdAndOwner(hPlayer, SKILL_KICK, 0xFFFFFFFF); hSkill != nullptr)
        {
            // The target is set before the mode starts, so the kick begins with the object as its
            // target.
            UnitSetTargetUnit(hPlayer, hObject);
            StartModeID(ptGame, hPlayer, hSkill, SkillsGetMode(hSkill), sgcUnitTypeObject, hObject->dwUnitId,
                        0);
        }
    }
    UnitSetMode(hObject, OBJECTMODE_OPERATING);
    UnitChangeFlags(hObject, sgcFlagSelectable, 0);
    // Collision goes in every case here, without the row test that sFootprint makes.
    UnitResetCollision(hObject);
    sTrapMonsters(ptParam);
    if (sDrawBelow(ptGame, 100) <= 20)
    {
        ObjModeDropTreasure(ptParam, 0);
    }
    ObjectAddEvent(ptGame, hObject, OBJ_EVENT_ENDOPERATE,
                   ObjectModeFrames(UnitGetObjectRow(hObject), OBJECTMODE_OPERATING));
    return 0;
}

// Opens at once but gives no treasure yet. The drop is left to a delayed event, and ObjEventFunc10
// picks up the player id that is stored here.
int32_t ObjOperateFunc51(SOBJECTPARAM* ptParam)
{
    if (!sClosed(ptParam))
    {
        return 1;
    }
    HUNIT hObject = ptParam->hObject;
    sOpen(ptParam->ptGame, hObject);
    // The extra one keeps the delay at one frame or more when the row's parameter is 0.
    ObjectAddEvent(ptParam->ptGame, hObject, OBJ_EVENT_DELAYEDTREASURE,
                   UnitGetObjectRow(hObject)->nParm[1] + 1);
    sFootprint(hObject);
    sTrap(ptParam);
    // The unit id is kept rather than the handle, so the player is looked up afresh when the event
    // runs. 0xFFFFFFFF stands for no player.
    ObjectSetLinkId(hObject, ptParam->hPlayer != nullptr ? ptParam->hPlayer->dwUnitId : 0xFFFFFFFF);
    return 1;
}

// Nine times in ten the object just gives treasure; otherwise it is set going and ObjEventFunc09
// later burns those near it before the treasure comes.
int32_t ObjOperateFunc48(SOBJECTPARAM* ptParam)
{
    if (!sClosed(ptParam))
    {
        return 0;
    }
    SGAMEDATA* ptGame = ptParam->ptGame;
    HUNIT hObject = ptParam->hObject;
    if (sDrawBelow(ptGame, 100) < 90)
    {
        // If nothing drops, the mode stays neutral and the object can be tried again, with a new
        // draw.
        if (ObjModeDropTreasure(ptParam, 0) != nullptr)
        {
            UnitSetMode(hObject, OBJECTMODE_SPECIAL3); // emptied without opening
        }
        return 0;
    }
    UnitSetMode(hObject, OBJECTMODE_OPERATING);
    ObjectAddEvent(ptGame, hObject, OBJ_EVENT_ENDOPERATE,
                   ObjectModeFrames(UnitGetObjectRow(hObject), OBJECTMODE_OPERATING));
    // Queued beside the end event. Should it fire while the object is still operating,
    // ObjEventFunc09 just waits another 10 frames.
    ObjectAddEvent(ptGame, hObject, OBJ_EVENT_HURTTREASURE, 20);
    return 0;
}

// The object opens only if its item really dropped; after a failed drop it stays closed and can be
// operated again. The quest event follows 10 frames after a success.
int32_t ObjOperateFunc33(SOBJECTPARAM* ptParam)
{
    if (!sClosed(ptParam))
    {
        return 1;
    }
    HUNIT hObject = ptParam->hObject;
    if (sDropFixedCode(ptParam, KaCode("leg "), 0) != nullptr)
    {
        UnitSetMode(hObject, OBJECTMODE_OPERATING);
        ObjectAddEvent(ptParam->ptGame, hObject, OBJ_EVENT_ENDOPERATE,
                       ObjectModeFrames(UnitGetObjectRow(hObject), OBJECTMODE_OPERATING));
        ObjectAddEvent(ptParam->ptGame, hObject, OBJ_EVENT_QUEST, 10);
    }
    return 1;
}

int32_t ObjOperateFunc26(SOBJECTPARAM* ptParam)
{
    if (!sClosed(ptParam))
    {
        return 1;
    }
    SGAMEDATA* ptGame = ptParam->ptGame;
    HUNIT hObject = ptParam->hObject;
    UnitSetMode(hObject, OBJECTMODE_OPENED);
    UnitChangeFlags(hObject, sgcFlagSelectable, 0);
    // Draws 13 to 19 give a book, 7 in 20 or 35 percent. The next draw halves both cases, so each
    // book code comes up 17.5 percent of the time and each scroll code 32.5 percent.
    const bool bBook = sDrawBelow(ptGame, 20) > 12;
    const bool bIdentify = (ObjectDraw(ptGame) & 1) != 0;
    const uint32_t dwCode =
        bBook ? (bIdentify ? KaCode("ibk ") : KaCode("tbk ")) : (bIdentify ? KaCode("isc ") : KaCode("tsc "));
    sDropFixedCode(ptParam, dwCode, 0);
    return 1;
}

// Drops armor at the object's own position and goes straight to opened with no animation or end
// event. The result of the drop is not looked at, so the object is used up in any case.
int32_t ObjOperateFunc19(SOBJECTPARAM* ptParam)
{
    if (!sClosed(ptParam))
    {
        return 1;
    }
    HUNIT hObject = ptParam->hObject;
    const SCOLLISIONPOINT tPoint{UnitGetPosX(hObject), UnitGetPosY(hObject)};
    ITEMSDropRandomArmorAt(ptParam->ptGame, UnitGetRoom(hObject), &tPoint, -1, 0, nullptr);
    UnitSetMode(hObject, OBJECTMODE_OPENED);
    UnitChangeFlags(hObject, sgcFlagSelectable, 0);
    return 1;
}

// The same course as ObjOperateFunc19, with a weapon in place of armor.
int32_t ObjOperateFunc20(SOBJECTPARAM* ptParam)
{
    if (!sClosed(ptParam))
    {
        return 1;
    }
    HUNIT hObject = ptParam->hObject;
    const SCOLLISIONPOINT tPoint{UnitGetPosX(hObject), UnitGetPosY(hObject)};
    ITEMSDropRandomWeaponAt(ptParam->ptGame, UnitGetRoom(hObject), &tPoint, -1, 0, nullptr);
    UnitSetMode(hObject, OBJECTMODE_OPENED);
    UnitChangeFlags(hObject, sgcFlagSelectable, 0);
    return 1;
}

// An event carries only the game and the object, so the parameter block is built again, with the
// player found from the link id that ObjOperateFunc51 stored. There is no mode test here, because
// the object has already left neutral by the time its treasure is due.
void ObjEventFunc10(SGAMEDATA* ptGame, HUNIT hObject)
{
    SOBJECTPARAM tParam{ptGame, hObject, SUnitFindUnit(ptGame, UNIT_PLAYER, ObjectGetLinkId(hObject)),
                        ObjRgnGetRoot(ptGame), hObject->nClass};
    ObjModeDropTreasure(&tParam, 0);
}

// Runs the burning container one step per event, and the object's mode tells which step is due:
// wait for the opening, burn, drop treasure, then burst and burnt. A step that queues no new event
// ends the chain.
void ObjEventFunc09(SGAMEDATA* ptGame, HUNIT hObject)
{
    const SOBJECTDATA* ptRow = UnitGetObjectRow(hObject);
    switch (hObject->nMode)
    {
    case OBJECTMODE_OPERATING:
        ObjectAddEvent(ptGame, hObject, OBJ_EVENT_HURTTREASURE, 10);
        break;
    case OBJECTMODE_OPENED:
    {
        SOBJECTUNITDATA* ptData = sData(hObject);
        // This object uses the attribute byte as a pass counter rather than for lock and trap.
        // Starting from 0, the first pass makes it 1 and burns; the second makes it 2 and goes on
        // to the treasure.
        ++ptData->bAttributes;
        if (ptData->bAttributes <= 1)
        {
            HROOM hRoom = UnitGetRoom(hObject);
            // Walks only the units of the object's own room, so players standing in a neighbouring
            // room are not burnt.
            for (HUNIT hUnit = hRoom != nullptr ? hRoom->ptUnitFirst : nullptr; hUnit != nullptr;
                 hUnit = hUnit->ptRoomNext)
            {
                // Dead players are passed over. The reach is one more than the row's parameter,
                // edge included: a parameter of 3 burns up to distance 4.
                if (hUnit->eType == UNIT_PLAYER && hUnit->nMode != PMODE_DEAD &&
                    UnitGetDistanceToUnit(hObject, hUnit) <= ptRow->nParm[0] + 1)
                {
                    ObjEvalTrapDamage(ptGame, hObject, hUnit, sgcTrapDamageFire);
                }
            }
            // Comes back after 25 frames for the treasure pass.
            ObjectAddEvent(ptGame, hObject, OBJ_EVENT_HURTTREASURE, 25);
            break;
        }
        // No player is named for this drop, since the event does not know who set the object off.
        SOBJECTPARAM tParam{ptGame, hObject, nullptr, ObjRgnGetRoot(ptGame), hObject->nClass};
        // Without an item the object stays opened and no further event is queued, so it neither
        // bursts nor tries again.
        if (ObjModeDropTreasure(&tParam, 0) != nullptr)
        {
            UnitSetMode(hObject, OBJECTMODE_SPECIAL1); // bursts, then burnt
            ObjectAddEvent(ptGame, hObject, OBJ_EVENT_HURTTREASURE,
                           ObjectModeFrames(ptRow, OBJECTMODE_SPECIAL1));
        }
        break;
    }
    case OBJECTMODE_SPECIAL1:
        UnitSetMode(hObject, OBJECTMODE_SPECIAL2);
        break;
    default:
        break;
    }
}

// Gives three magic wishes, then two healing and two mana potions suited to the object, and opens
// last. The lock bit and the trap value are not looked at on this path.
void ObjModeOpenByMissile(SOBJECTPARAM* ptParam)
{
    if (!sClosed(ptParam))
    {
        return;
    }
    HUNIT hObject = ptParam->hObject;
    for (int32_t i = 0; i < 3; ++i)
    {
        ObjModeDropTreasure(ptParam, ITEMQUALITY_MAGIC);
    }
    for (const auto pfnCode : {ITEMSGetHealingPotionCode, ITEMSGetManaPotionCode})
    {
        const uint32_t dwCode = pfnCode(hObject);
        if (dwCode == 0)
        {
            // No potion of the level: the other drops still happen.
            PaluWriteLog("object %u class %d: no potion code for its level (dwCode)", hObject->dwUnitId,
                         hObject->nClass);
            continue;
        }
        // Stored once and used by both drops below, which pass 0 to keep it. Any code the object
        // held before is overwritten, and the last potion code stays on it.
        hObject->dwDropCode = dwCode;
        sDropFixedCode(ptParam, 0, 1);
        sDropFixedCode(ptParam, 0, 1);
    }
    sOpenOrOpened(ptParam->ptGame, hObject);
}
