#pragma once
// The rows the rules read by number: stats, states and item types, and the
// flags of stat lists. Our tables hold a fitting row at each of these
// numbers; add an id here, named for what the row is, before a rule uses it.
#include <cstdint>

// ---------------------------------------------------------------------------
// Stats (rows of the item stat cost table)
// ---------------------------------------------------------------------------
constexpr int STAT_LIFE = 6;
constexpr int STAT_MAXLIFE = 7;
constexpr int STAT_MANA = 8;
constexpr int STAT_MAXMANA = 9;
constexpr int STAT_STAMINA = 10;
constexpr int STAT_MAXSTAMINA = 11;
constexpr int STAT_EXPERIENCE = 13;
constexpr int STAT_GOLD = 14;
constexpr int STAT_BLOCK_CHANCE = 20;
constexpr int STAT_MINDAMAGE = 21;
constexpr int STAT_MAXDAMAGE = 22;
constexpr int STAT_SECONDARY_MINDAMAGE = 23; // two-handed minimum damage
constexpr int STAT_SECONDARY_MAXDAMAGE = 24; // two-handed maximum damage
constexpr int STAT_DEFENSE = 31;
constexpr int STAT_VELOCITY_PERCENT = 67;
constexpr int STAT_ATTACK_RATE = 68;
constexpr int STAT_QUANTITY = 70;
constexpr int STAT_DURABILITY = 72;
constexpr int STAT_MAXDURABILITY = 73;
constexpr int STAT_CLASS_SKILL_LEVELS = 83;
constexpr int STAT_CLASS_SKILL_LEVEL = 107;
constexpr int STAT_QUANTITY_REPLENISH = 125;
constexpr int STAT_ALL_SKILL_LEVELS = 127;
constexpr int STAT_FREEZE_TARGET = 134;
constexpr int STAT_INDESTRUCTIBLE = 152;
constexpr int STAT_THROW_MINDAMAGE = 159;
constexpr int STAT_THROW_MAXDAMAGE = 160;
constexpr int STAT_ALIGNMENT = 172;
constexpr int STAT_SKILL_TAB_LEVEL = 188;
constexpr int STAT_SOCKETS = 194;
constexpr int STAT_CHARGED_SKILL = 204;
constexpr int STAT_MAX_STACK_BONUS = 254;
constexpr int STAT_POISON_LENGTH_DIVISOR = 326;
constexpr int STAT_OWNER_TYPE = 353;
constexpr int STAT_OWNER_ID = 354;
constexpr int STAT_QUEST_DIFFICULTY = 356;

// ---------------------------------------------------------------------------
// States (rows of the states table)
// ---------------------------------------------------------------------------
constexpr int STATE_OWNED = 98;      // its list carries a unit's owner type and id
constexpr int STATE_ALIGNMENT = 105; // its list carries a unit's alignment
constexpr int STATE_ITEMSET1 = 165;  // the first of the five set-bonus list states
constexpr int NUM_ITEMSET_STATES = 5;
constexpr int STATE_RUNEWORD = 171;

// ---------------------------------------------------------------------------
// Item types (rows of the item types table)
// ---------------------------------------------------------------------------
constexpr int32_t ITEMTYPE_GOLD = 4;
constexpr int32_t ITEMTYPE_EAR = 7;
constexpr int32_t ITEMTYPE_CHARM = 13;
constexpr int32_t ITEMTYPE_TOME = 18;
constexpr int32_t ITEMTYPE_SCROLL = 22;
constexpr int32_t ITEMTYPE_THROWING_POTION = 38;
constexpr int32_t ITEMTYPE_QUEST = 39;
constexpr int32_t ITEMTYPE_BODY_PART = 40;
constexpr int32_t ITEMTYPE_WEAPON = 45;
constexpr int32_t ITEMTYPE_ANY_ARMOR = 50;
constexpr int32_t ITEMTYPE_SOCKET_FILLER = 53;

// ---------------------------------------------------------------------------
// Flags of stat lists
// ---------------------------------------------------------------------------
constexpr uint32_t STATLIST_KEEP = 0x1;  // kept by StatsFreeAttachedLists
constexpr uint32_t STATLIST_TIMED = 0x2; // plain: has an expire frame; unit: a temporary list was attached
constexpr uint32_t STATLIST_TEMPORARY = 0x4; // removed by StatsFreeTemporaryLists
constexpr uint32_t STATLIST_ITEM = 0x40;     // the list of an item's own or granted properties
constexpr uint32_t STATLIST_OVERLAY = 0x80;  // emptied by StatsClearUnitListMark
constexpr uint32_t STATLIST_MARK = 0x100;    // mark of a unit list (StatsSetUnitListMark)
constexpr uint32_t STATLIST_STORED = 0x2000; // on the stored chain; its values never count
constexpr uint32_t STATLIST_HASOPUNIT =
    0x20000000; // full array holds a stat whose op reads the attached-to unit
constexpr uint32_t STATLIST_DISABLED = 0x40000000; // only stats without `damagerelated` count
constexpr uint32_t STATLIST_UNITFORM = 0x80000000; // the record is an SSTATLISTEX
