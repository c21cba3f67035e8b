#pragma once
// Item mods: property entries (a property row with its parameter and range)
// turned into stats. Items of the current form run the property functions
// that the properties table names; version-0 items run the fixed stat
// modifier chart. On top of that: the property entries of affixes, quality
// rows, gems, unique and set items, rune words and set bonuses, ethereal
// items, the random file index of some items, and which affixes may appear
// on an item.
//
// Null handles: a null item, a unit that is not an item, or a null row or
// property entry answers 0 and changes nothing; a mod is written only to a
// stat list that exists ("hStatsList").
#include <cstdint>

#include "KaCommon/DATATBLS/Affixes.h"
#include "KaCommon/DATATBLS/GemsBooks.h"
#include "KaCommon/DATATBLS/ItemProperty.h"
#include "KaCommon/UNITS/Units.h"

// Who applies a property.
enum ITEMMODKIND : int32_t
{
    ITEMMOD_AFFIX = 0,   // a magic or rare affix row
    ITEMMOD_QUALITY = 1, // a quality row: some functions refresh the base stats first
    ITEMMOD_GEM = 2,
    ITEMMOD_UNIQUE = 3,
    ITEMMOD_SET = 4,
    ITEMMOD_GEM_OTHER = 5, // a gem, the same as ITEMMOD_GEM
    ITEMMOD_RUNEWORD = 6,
    ITEMMOD_EXTRA = 7, // one entry passed in
};

// The number of property functions (slot n holds function n; slots 0 and 25
// on are empty) and of the version-0 chart's rows.
constexpr int ITEMMODS_PROPERTY_FUNCS = 36;
constexpr int ITEMMODS_STATMOD_ROWS = 244;
// The list of an item's ordinary properties.
constexpr uint32_t ITEMMODS_LIST_FLAGS = 0x40;

// ---------------------------------------------------------------------------
// Property functions and the stat modifier chart
// ---------------------------------------------------------------------------

// Runs the steps of the entry's property for the current form and answers
// the last function's answer; a null entry gives 0, a property outside the
// table is answered unchanged. The stats go to the list owner's list of the
// state and flags, or the subject's when there is no list owner; the
// subject's seed drives the rolls.
int32_t ITEMSApplyProperty(int32_t nKind, HUNIT hListOwner, HUNIT hSubject, const void* pSourceRow,
                           int32_t nEntry, int32_t nGemType, const SPROPERTY* ptProperty, int32_t nState,
                           uint32_t dwListFlags, HUNIT hPassThrough);
// The value of the compiled item formula at the code offset for the unit and
// value; 0 for an offset outside the item code.
int32_t ITEMSEvaluateCalc(HUNIT hUnit, int32_t nValue, int32_t nOffset);
// The formula functions "min", "max", "rand" and "stat" that the item, skill
// and missile formulas share. Their context record begins with the unit
// (HUNIT) the formula is evaluated for.
int32_t ITEMSCalcMin(const int32_t* pnArgs, void* pContext);
int32_t ITEMSCalcMax(const int32_t* pnArgs, void* pContext);
int32_t ITEMSCalcRand(const int32_t* pnArgs, void* pContext);
int32_t ITEMSCalcStat(const int32_t* pnArgs, void* pContext);

// The version switch: current-form subjects (item version 1 or more, and
// units that are not items) run ITEMSApplyProperty, version-0 items the
// chart row of the property (with the negate flag).
int32_t sItemModsApplyProperty(int32_t nKind, HUNIT hListOwner, HUNIT hSubject, const void* pSourceRow,
                               int32_t nEntry, int32_t nGemType, BOOL bNegate, const SPROPERTY* ptProperty,
                               int32_t nState, uint32_t dwListFlags, HUNIT hPassThrough);
// The unit's list of the state (or, for state 0, of the flags), made,
// attached and named when missing; null when the unit has no unit list.
SSTATLIST* sItemModsGetTargetList(HUNIT hUnit, int32_t nState, uint32_t dwListFlags);
// Sets the item's base defence or damage from its base row for the stat
// about to change (16 or 31; 17 or 22; 18 or 21).
void sItemModsRefreshBaseStats(HUNIT hItem, int32_t nStat);

// ---------------------------------------------------------------------------
// Quality mods, rune words and affix eligibility
// ---------------------------------------------------------------------------

// Hands the property entries of the kind's source row to the version switch.
int32_t ITEMSApplyQualityMods(int32_t nKind, HUNIT hPassThrough, HUNIT hItem, const void* pSourceRow,
                              int32_t nGemType, BOOL bNegate);
// Applies the rune word that the item's runes spell, once: 1 when applied.
BOOL ITEMSApplyRuneWord(HUNIT hItem, HUNIT hSubject, int32_t nIgnored);
void ITEMSApplyExtraProperty(HUNIT hUnit, const SPROPERTY* ptProperty, int32_t nIgnored);
// Sets the ethereal flag and raises the base damage (weapons) or defence by half.
void ITEMSMakeEthereal(HUNIT hItem);
BOOL ITEMSCanHaveMagicAffix(HUNIT hItem, const SMAGICITEMMODS* ptAffix);
BOOL ITEMSCanHaveRareAffix(HUNIT hItem, const SRAREITEMMODS* ptAffix);
// Whether the kind bytes of a quality row admit the item.
BOOL ITEMSMatchesTypeFlags(HUNIT hItem, const SHIQUALITYITEMMODS* ptQuality);
// Draws one of the file indexes 0, 1, 2, 3, 9, 7 and sets stat 71 to fit.
void ITEMSPickRandomFileIndex(HUNIT hItem);
// The partial and full bonuses of the item's set for the members the list
// owner wears, into the list owner's list of the state.
void sItemModsApplySetBonuses(HUNIT hListOwner, HUNIT hItem, int32_t nState);
