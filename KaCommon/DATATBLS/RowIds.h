#pragma once
// The rows the rules read by number: stats, states and item types, and the
// flags of stat lists. Our tables hold a fitting row at each of these
// numbers; add an id here, named for what the row is, before a rule uses it.
#include <cstdint>

// ---------------------------------------------------------------------------
// Stats (rows of the item stat cost table)
// ---------------------------------------------------------------------------
constexpr int STAT_STRENGTH = 0;
constexpr int STAT_DEXTERITY = 2;
constexpr int STAT_LIFE = 6;
constexpr int STAT_MAX_LIFE = 7;
constexpr int STAT_MANA = 8;
constexpr int STAT_MAX_MANA = 9;
constexpr int STAT_STAMINA = 10;
constexpr int STAT_MAX_STAMINA = 11;
constexpr int STAT_LEVEL = 12;
constexpr int STAT_EXPERIENCE = 13;
constexpr int STAT_GOLD = 14;
constexpr int STAT_DEFENSE_PERCENT = 16;
constexpr int STAT_MAX_DAMAGE_PERCENT = 17;
constexpr int STAT_MIN_DAMAGE_PERCENT = 18;
constexpr int STAT_ATTACK_RATING = 19;
constexpr int STAT_BLOCK_CHANCE = 20;
constexpr int STAT_MIN_DAMAGE = 21;
constexpr int STAT_MAX_DAMAGE = 22;
constexpr int STAT_TWOHAND_MIN_DAMAGE = 23; // two-handed minimum damage
constexpr int STAT_TWOHAND_MAX_DAMAGE = 24; // two-handed maximum damage
constexpr int STAT_DAMAGE_PERCENT = 25;
constexpr int STAT_LAST_EXPERIENCE_GAIN = 29; // -1 again at the end of every frame
constexpr int STAT_DEFENSE = 31;
constexpr int STAT_FIRE_MIN_DAMAGE = 48; // 48 to 66: the elemental damage stats in order
constexpr int STAT_FIRE_MAX_DAMAGE = 49;
constexpr int STAT_LIGHTNING_MIN_DAMAGE = 50;
constexpr int STAT_COLD_LENGTH = 56;
constexpr int STAT_POISON_MIN_DAMAGE = 57;
constexpr int STAT_POISON_MAX_DAMAGE = 58;
constexpr int STAT_POISON_LENGTH = 59;
constexpr int STAT_LIFE_DRAIN_MIN = 60;
constexpr int STAT_MANA_DRAIN_MIN = 62;
constexpr int STAT_STUN_LENGTH = 66;
constexpr int STAT_VELOCITY_PERCENT = 67;
constexpr int STAT_ATTACK_RATE = 68;
constexpr int STAT_QUANTITY = 70;
constexpr int STAT_BONUS_VALUE = 71; // a set list's set; a charm-like item's bonus value
constexpr int STAT_DURABILITY = 72;
constexpr int STAT_MAX_DURABILITY = 73;
constexpr int STAT_CLASS_SKILL_LEVELS = 83;
constexpr int STAT_PRICE_REDUCTION_PERCENT = 87;
constexpr int STAT_REQUIREMENT_PERCENT = 91;
constexpr int STAT_REQUIRED_LEVEL_CHANGE = 92;
constexpr int STAT_ATTACK_SPEED_PERCENT = 93;
constexpr int STAT_GRANTED_SKILL_LEVEL = 97; // a skill of any class, parameter = skill
constexpr int STAT_POISON_LENGTH_OVERRIDE = 101;
constexpr int STAT_PIERCE_UNDEAD = 103;
constexpr int STAT_PIERCE_DEMON = 104;
constexpr int STAT_PIERCE_OTHER = 106;
constexpr int STAT_CLASS_SKILL_LEVEL = 107;
constexpr int STAT_TARGET_DEFENSE_CHANGE = 120;
constexpr int STAT_DEMON_DAMAGE_PERCENT = 121;
constexpr int STAT_UNDEAD_DAMAGE_PERCENT = 122;
constexpr int STAT_QUANTITY_REPLENISH = 125;
constexpr int STAT_ELEMENTAL_SKILL_LEVEL = 126; // parameter = element type
constexpr int STAT_ALL_SKILL_LEVELS = 127;
constexpr int STAT_FREEZE_TARGET = 134;
constexpr int STAT_INDESTRUCTIBLE = 152;
constexpr int STAT_DEADLY_STRIKE_CHANCE = 141;
constexpr int STAT_THROW_MIN_DAMAGE = 159;
constexpr int STAT_THROW_MAX_DAMAGE = 160;
constexpr int STAT_ALIGNMENT = 172;
constexpr int STAT_MONSTER_TYPE_DAMAGE_PERCENT = 180;
constexpr int STAT_SKILL_TAB_LEVEL = 188;
constexpr int STAT_SOCKETS = 194;
constexpr int STAT_CHARGED_SKILL = 204;
constexpr int STAT_DURABILITY_REPLENISH_RATE = 252;
constexpr int STAT_QUANTITY_REPLENISH_RATE = 253;
constexpr int STAT_MAX_STACK_BONUS = 254;
constexpr int STAT_BURNING_LENGTH = 315;
constexpr int STAT_BURNING_MIN_DAMAGE = 316;
constexpr int STAT_BURNING_MAX_DAMAGE = 317;
constexpr int STAT_POISON_LENGTH_DIVISOR = 326;
constexpr int STAT_FIRE_MASTERY_PERCENT = 329;
constexpr int STAT_LIGHTNING_MASTERY_PERCENT = 330;
constexpr int STAT_COLD_MASTERY_PERCENT = 331;
constexpr int STAT_POISON_MASTERY_PERCENT = 332;
constexpr int STAT_CRITICAL_STRIKE_CHANCE = 337;
constexpr int STAT_OWNER_TYPE = 353;
constexpr int STAT_OWNER_ID = 354;
constexpr int STAT_QUEST_DIFFICULTY = 356;
// Stats of the players' points, regeneration, resistances and finds.
constexpr int STAT_UNSPENT_STAT_POINTS = 4;
constexpr int STAT_UNSPENT_SKILL_POINTS = 5;
constexpr int STAT_STASH_GOLD = 15;
constexpr int STAT_STAMINA_REGEN_PERCENT = 28;
constexpr int STAT_LEVEL_EXPERIENCE = 30; // the experience the next level needs
constexpr int STAT_MAGIC_RESIST = 37;
constexpr int STAT_FIRE_RESIST = 39;
constexpr int STAT_LIGHTNING_RESIST = 41;
constexpr int STAT_COLD_RESIST = 43;
constexpr int STAT_POISON_RESIST = 45;
constexpr int STAT_LIFE_REGEN_PER_FRAME = 74;
constexpr int STAT_GOLD_FIND_PERCENT = 79;
constexpr int STAT_MAGIC_FIND_PERCENT = 80;
constexpr int STAT_ABSORB_POOL_PERCENT = 84;
constexpr int STAT_PLAYER_COUNT = 100; // the players a monster's game counts for it
constexpr int STAT_AILMENT_LENGTH_REDUCTION = 110;
constexpr int STAT_ATTACK_RATING_PERCENT = 119;
constexpr int STAT_RETURNED_DAMAGE_PERCENT = 131;
constexpr int STAT_ITEM_AURA_LEVEL = 151; // parameter = skill
constexpr int STAT_STATE_STACK_COUNT = 169;
constexpr int STAT_LAST_DEATH_GOLD_LOSS = 175;
constexpr int STAT_TO_HIT_BONUS = 325;
constexpr int STAT_LIFE_SCALE_SHOWN = 352;
constexpr int STAT_CHANGED_CLASS = 355;
// The rest of the elemental damage stats (48 to 66) and masteries.
constexpr int STAT_LIGHTNING_MAX_DAMAGE = 51;
constexpr int STAT_MAGIC_MIN_DAMAGE = 52;
constexpr int STAT_MAGIC_MAX_DAMAGE = 53;
constexpr int STAT_COLD_MIN_DAMAGE = 54;
constexpr int STAT_COLD_MAX_DAMAGE = 55;
constexpr int STAT_STAMINA_DRAIN_MIN = 64;
constexpr int STAT_MAGIC_MASTERY_PERCENT = 357;
// Stats of the combat, animation and skill rules.
constexpr int STAT_ENERGY = 1;
constexpr int STAT_VITALITY = 3;
constexpr int STAT_OTHER_ANIM_RATE = 69;
constexpr int STAT_WALK_RUN_SPEED_PERCENT = 96;
constexpr int STAT_HIT_RECOVERY_PERCENT = 99;
constexpr int STAT_BLOCK_RATE_PERCENT = 102;
constexpr int STAT_CAST_RATE_PERCENT = 105;
constexpr int STAT_KICK_DAMAGE = 137;
constexpr int STAT_MAGIC_ARROWS = 157;
constexpr int STAT_EXPLOSIVE_ARROWS = 158;
constexpr int STAT_DEFENSE_PERCENT_BONUS = 171;
constexpr int STAT_OVERLAY_ID = 178;
constexpr int STAT_DEFENSE_PERCENT_EXTRA = 182;
constexpr int STAT_ITEMTYPE_ATTACK_RATING_PERCENT =
    342; // 342..344: attack rating, damage, critical chance by item type
constexpr int STAT_THROW_ITEMTYPE_ATTACK_RATING_PERCENT = 345; // 345..347: the same for thrown items
constexpr int STAT_STATE_SKILL_ID = 350;                       // the skill whose state a list is
constexpr int STAT_STATE_SKILL_LEVEL = 351;
constexpr int STAT_GRANTED_STATE = 98; // parameter = state

// Stats of damage, missiles and regeneration.
constexpr int STAT_MANA_REGEN_PER_FRAME = 26;
constexpr int STAT_MANA_REGEN_PERCENT = 27;
constexpr int STAT_DEFENSE_VS_MISSILES = 32;
constexpr int STAT_DEFENSE_VS_MELEE = 33;
constexpr int STAT_DAMAGE_REDUCTION = 34;
constexpr int STAT_MAGIC_DAMAGE_REDUCTION = 35;
constexpr int STAT_DAMAGE_RESIST_PERCENT = 36;
constexpr int STAT_EXPERIENCE_PERCENT = 85;
constexpr int STAT_LAST_BLOCK_FRAME = 95;
constexpr int STAT_CURSE_RESIST_PERCENT = 109;
constexpr int STAT_FLAT_PHYSICAL_DAMAGE = 111;
constexpr int STAT_IGNORE_TARGET_DEFENSE = 115;
constexpr int STAT_TARGET_DEFENSE_IGNORED_PERCENT = 116;
constexpr int STAT_PREVENT_MONSTER_HEAL = 117;
constexpr int STAT_HALF_FREEZE_LENGTH = 118;
constexpr int STAT_DEMON_ATTACK_RATING = 123;
constexpr int STAT_UNDEAD_ATTACK_RATING = 124;
constexpr int STAT_SLOW_STRENGTH = 150;
constexpr int STAT_CANNOT_BE_FROZEN = 153;
constexpr int STAT_STAMINA_DRAIN_PERCENT = 154;
constexpr int STAT_PIERCE_CHANCE = 156;
constexpr int STAT_MISSILE_VELOCITY_PERCENT = 161;
constexpr int STAT_MODE_INTERRUPT_CHANCE = 164;
constexpr int STAT_PIERCE_CHANCE_BONUS = 166;
constexpr int STAT_LEVEL_BEFORE_ADJUST = 176;
constexpr int STAT_MAX_LIFE_BEFORE_ADJUST = 177;
constexpr int STAT_MONSTER_TYPE_ATTACK_RATING = 179;
constexpr int STAT_DAMAGE_RATE = 327;
constexpr int STAT_DODGE_CHANCE = 338;
constexpr int STAT_AVOID_CHANCE = 339;
constexpr int STAT_EVADE_CHANCE = 340;
constexpr int STAT_ITEMTYPE_BLOCK_CHANCE = 348;
constexpr int STAT_PET_RESIST_BONUS = 349;
// A unit's running count: a player's skill commands, a monster's reports
// and position hash, a missile's pierces left.
constexpr int STAT_COUNTER = 328;

// ---------------------------------------------------------------------------
// States (rows of the states table; each name is its row's name there)
// ---------------------------------------------------------------------------
constexpr int STATE_NONE = 0; // the list of no state (an item's own properties)
constexpr int STATE_FROZEN = 1;
constexpr int STATE_POISONED = 2;
constexpr int STATE_CORPSE = 7;        // a body lying dead: passed over by the unit walks
constexpr int STATE_CHILLED = 11;      // slowed by cold; the bosses single out a chilled target
constexpr int STATE_CHANNELING = 12;   // keeps a channelled skill going, below its start mana too;
                                       // a think that turns to something else clears it
constexpr int STATE_STATEMISSILE = 13; // fires its missile as the unit moves
constexpr int STATE_STAGGERED = 15;
constexpr int STATE_CHARGING = 18; // cleared when a unit word message is queued
constexpr int STATE_STUNNED = 21;
constexpr int STATE_HARDENED = 22;
constexpr int STATE_SLOWED = 24;
constexpr int STATE_RALLIED = 25; // a leader's rally on its allies: no curse
constexpr int STATE_FERVOR = 42;  // its list's damage percent scales a skill parameter
constexpr int STATE_SANCTIFY = 47;
constexpr int STATE_FESTERING = 52;
constexpr int STATE_DOMINATED = 53;
constexpr int STATE_UNINTERRUPTABLE = 54; // neither reacts to hits nor dies until it ends
constexpr int STATE_BEWILDER = 56;
constexpr int STATE_CURSEWARD = 57;
constexpr int STATE_HOBBLED = 60;
constexpr int STATE_BLEEDING = 62; // its list's owner is credited with a death from the bleeding
constexpr int STATE_WEAVE = 65;
constexpr int STATE_DUCK = 66;
constexpr int STATE_SWERVE = 68;
constexpr int STATE_EXPOSED = 84;
constexpr int STATE_AURAACTIVE = 85;
constexpr int STATE_NEXTHIT = 86;
constexpr int STATE_MISSILESLOW = 87;
constexpr int STATE_POISED = 90;
constexpr int STATE_BRACED = 91;
constexpr int STATE_DOOMED = 92; // dies when the uninterruptable state ends
constexpr int STATE_MINION = 93; // a monster with it shows its items
constexpr int STATE_REVIVED = 96;
constexpr int STATE_SUMMONTIER = 97;
constexpr int STATE_OWNED = 98; // its list carries a unit's owner type and id
constexpr int STATE_CONSUMED = 99;
constexpr int STATE_HEALING = 100;
constexpr int STATE_BULWARK = 101; // faster blocking, and a shield skill's defense
constexpr int STATE_PORTALSAFE = 102;
constexpr int STATE_EXPLODED = 104;
constexpr int STATE_ALIGNMENT = 105; // its list carries a unit's alignment
constexpr int STATE_MANARESTORE = 106;
constexpr int STATE_NUMBED = 107; // the numb look of a chill roll and of a dying unique with the death state
constexpr int STATE_WARPED = 108;
constexpr int STATE_LEVELADJUST = 109;
constexpr int STATE_DEATHSPAWN = 110;
constexpr int STATE_BLOODPACT = 114; // mana costs are paid from life
constexpr int STATE_BURNING = 115;
constexpr int STATE_CORPSECLAIMED = 118; // a body no corpse skill may take: used, or a quest boss kept
constexpr int STATE_COOLDOWN = 121;      // skills with a delay formula wait
constexpr int STATE_SHRINE_FLAME = 131;
constexpr int STATE_SHRINE_VENOM = 133;
constexpr int STATE_SHRINE_SKILL = 134; // two more levels to every skill
constexpr int STATE_SATED = 138;
constexpr int STATE_MENDED = 141;
constexpr int STATE_RESHAPED = 142;
constexpr int STATE_MOUNTED = 143; // a rider on its mount: a skill aimed at the rider reaches the mount
constexpr int STATE_VEILED = 146;  // also set on a spawner that has brought forth its one monster
constexpr int STATE_CONJURED = 150;
constexpr int STATE_LINGERING = 154;
constexpr int STATE_ITEMSET1 = 165; // the first of the set-bonus list states (165 to 170)
constexpr int STATE_RUNEWORD = 171;
constexpr int STATE_TAGGED = 172;
constexpr int NUM_ITEMSET_STATES = 5;
// A wearer's set lists use states 165 to 170.
constexpr int NUM_WEARER_SET_STATES = 6;

// Classes the unit descriptions sent to clients read.
constexpr int32_t MONSTER_SUMMONER = 528; // its description names the class it summons
constexpr int32_t MONSTER_WITH_ITEMS[] = {291, 417, 418};

// ---------------------------------------------------------------------------
// Objects (rows of the objects table; each name is its row's name there)
// ---------------------------------------------------------------------------
constexpr int32_t OBJECT_SCROLL_STAND = 30;
constexpr int32_t OBJECT_TOWN_PORTAL = 59;    // the portal a scroll or book opens to town
constexpr int32_t OBJECT_LASTING_PORTAL = 60; // a portal that stays: quest and missile portals
constexpr int32_t OBJECT_RING_PORTAL = 61;
constexpr int32_t OBJECT_GUARDIAN_SHRINE = 84; // the shrine a level takes when its list names none
constexpr int32_t OBJECT_CHAMBER_WAY = 100;    // keeps its id when its room is freed
constexpr int32_t OBJECT_WAYSIDE_SHRINE = 136;
constexpr int32_t OBJECT_CONTAINER_A = 338; // the container objects (inventory records 10 and 11)
constexpr int32_t OBJECT_CONTAINER_B = 339;
constexpr int32_t OBJECT_RITUAL_WIN = 561;
constexpr int32_t OBJECT_HEALER_GATE = 565;
constexpr int32_t OBJECT_ASH_PORTAL = 566;

// ---------------------------------------------------------------------------
// Missiles (rows of the missiles table; each name is its row's name there)
// ---------------------------------------------------------------------------
constexpr int32_t MISSILE_BRIGHT_FLETCH = 27;
constexpr int32_t MISSILE_CROSSBOW_BOLT = 31;
constexpr int32_t MISSILE_BURSTING_FLETCH = 41;
constexpr int32_t MISSILE_SHRINE_BOLT = 62;
constexpr int32_t MISSILE_CARCASS_BURST = 117;
constexpr int32_t MISSILE_SEARING_TRAIL = 143;
constexpr int32_t MISSILE_WARD_GOLD = 332;
constexpr int32_t MISSILE_WAY_OPENING = 338;
constexpr int32_t MISSILE_ALTAR_SOUL = 541;
constexpr int32_t MISSILE_LAST_LIGHT = 625;

// ---------------------------------------------------------------------------
// Item types (rows of the item types table)
// ---------------------------------------------------------------------------
constexpr int32_t ITEMTYPE_SHIELD = 2;
constexpr int32_t ITEMTYPE_BODY_ARMOR = 3;
constexpr int32_t ITEMTYPE_GOLD = 4;
constexpr int32_t ITEMTYPE_EAR = 7;
constexpr int32_t ITEMTYPE_CHARM = 13;
constexpr int32_t ITEMTYPE_BOOTS = 15;
constexpr int32_t ITEMTYPE_GLOVES = 16;
constexpr int32_t ITEMTYPE_TOME = 18;
constexpr int32_t ITEMTYPE_BELT = 19;
constexpr int32_t ITEMTYPE_GEM = 20;
constexpr int32_t ITEMTYPE_SCROLL = 22;
constexpr int32_t ITEMTYPE_SCEPTER = 24;
constexpr int32_t ITEMTYPE_WAND = 25;
constexpr int32_t ITEMTYPE_STAFF = 26;
constexpr int32_t ITEMTYPE_BOW = 27;
constexpr int32_t ITEMTYPE_CROSSBOW = 35;
constexpr int32_t ITEMTYPE_HELM = 37;
constexpr int32_t ITEMTYPE_THROWING_POTION = 38;
constexpr int32_t ITEMTYPE_QUEST = 39;
constexpr int32_t ITEMTYPE_BODY_PART = 40;
constexpr int32_t ITEMTYPE_WEAPON = 45;
constexpr int32_t ITEMTYPE_MELEE_WEAPON = 46;
constexpr int32_t ITEMTYPE_MISSILE_WEAPON = 48;
constexpr int32_t ITEMTYPE_ANY_ARMOR = 50;
constexpr int32_t ITEMTYPE_ANY_SHIELD = 51;
constexpr int32_t ITEMTYPE_SOCKET_FILLER = 53;
constexpr int32_t ITEMTYPE_BLUNT = 57;
constexpr int32_t ITEMTYPE_CLAW = 67; // the weapons some wield in each hand
constexpr int32_t ITEMTYPE_CIRCLET = 75;

// ---------------------------------------------------------------------------
// Skills (rows of the skills table)
// ---------------------------------------------------------------------------
constexpr int32_t SKILL_ATTACK = 0;     // every unit's basic skill, the default left and right skill
constexpr int32_t SKILL_LEFT_SWING = 5; // played in its own mode by class 6
constexpr int32_t SKILL_CALL_KIN = 199; // a monster skill without a sequence
constexpr int32_t SKILL_THROW = 2;      // throws the weapon in hand
constexpr int32_t SKILL_LEFT_THROW = 4; // throws the item of the other hand

// A golem made from an item, re-created when its owner enters a game.
constexpr int32_t SKILL_ITEM_GOLEM = 90;

// ---------------------------------------------------------------------------
// Monster classes (rows of the monster statistics table)
// ---------------------------------------------------------------------------
constexpr int32_t MONSTER_CLAW_WIELDER_A = 417; // wield two claws
constexpr int32_t MONSTER_CLAW_WIELDER_B = 418;
constexpr int32_t MONSTER_DUAL_WIELDER_FIRST = 540; // 540..542 wield any two weapons
constexpr int32_t MONSTER_DUAL_WIELDER_LAST = 542;
constexpr int32_t MONSTER_WARRIOR_HIRELING_A = 560; // may use class-4 items
constexpr int32_t MONSTER_WARRIOR_HIRELING_B = 561;
constexpr int32_t MONSTER_FLAGGED_BASE = 78;     // the base MonsterIsBaseClass78 tests
constexpr int32_t MONSTER_SPECIAL_CLASS_A = 271; // special class 1 of missile damage
constexpr int32_t MONSTER_SPECIAL_CLASS_B = 338; // special class 2
constexpr int32_t MONSTER_SPECIAL_CLASS_C = 359; // special class 3
constexpr int32_t MONSTER_OVERRIDE_BASE_A = 0;   // bases whose components look otherwise in act 2
constexpr int32_t MONSTER_OVERRIDE_BASE_B = 170;
// Spawners (by base) and what they bring forth.
constexpr int32_t MONSTER_SPAWNER_BELOW = 206; // the chain of MONSTER_SPAWNED_BELOW, 3 below
constexpr int32_t MONSTER_SPAWNED_BELOW = 15;
constexpr int32_t MONSTER_SPAWNER_LEVEL_VARIANT = 228; // the level's variant of MONSTER_SPAWNED_VARIANT
constexpr int32_t MONSTER_SPAWNED_VARIANT = 96;
constexpr int32_t MONSTER_SPAWNER_AT_TARGET = 267; // MONSTER_SPAWNED_AT_TARGET at the path's target
constexpr int32_t MONSTER_SPAWNED_AT_TARGET = 6;
constexpr int32_t MONSTER_SPAWNER_RIGHT = 284; // the chain of MONSTER_SPAWNED_RIGHT, 8 to the right
constexpr int32_t MONSTER_SPAWNED_RIGHT = 68;
constexpr int32_t MONSTER_SPAWNER_CHAIN_AT_TARGET = 298; // the chain of MONSTER_SPAWNED_CHAIN_AT_TARGET
constexpr int32_t MONSTER_SPAWNED_CHAIN_AT_TARGET = 301;
constexpr int32_t MONSTER_SPAWNER_IN_PLACE = 321; // MONSTER_SPAWNED_IN_PLACE where it stands
constexpr int32_t MONSTER_SPAWNED_IN_PLACE = 19;
constexpr int32_t MONSTER_SPAWNER_UPPER_LEFT = 334; // the chain of MONSTER_SPAWNED_UPPER_LEFT, 2 up and left
constexpr int32_t MONSTER_SPAWNED_UPPER_LEFT = 114;
constexpr int32_t MONSTER_SPAWNER_BELOW_B = 484; // the chain of MONSTER_SPAWNED_BELOW_B, 3 below
constexpr int32_t MONSTER_SPAWNED_BELOW_B = 453;
constexpr int32_t MONSTER_SPAWNER_BY_CALLBACK_A = 526; // the game server chooses
constexpr int32_t MONSTER_SPAWNER_BY_CALLBACK_B = 528;
constexpr int32_t MONSTER_SPAWNER_ONCE = 537; // the chain of MONSTER_SPAWNED_ONCE, then STATE_VEILED
constexpr int32_t MONSTER_SPAWNED_ONCE = 540;
constexpr int32_t MONSTER_SPAWNER_SCATTER = 544;     // scatters in a 24 x 24 square
constexpr int32_t MONSTER_SCATTER_KEEPS_CLASS = 570; // a scattered class that keeps itself
constexpr int32_t MONSTER_SCATTER_CHAIN = 562;       // otherwise a draw along this chain
// Bases whose footprint is the plain plus (pattern 5): the first from its
// creation, all four when a corpse comes back to life.
constexpr int32_t MONSTER_PLUS_FOOTPRINT_BASE = 38;
constexpr int32_t MONSTER_PLUS_FOOTPRINT_BASE_B = 157;
constexpr int32_t MONSTER_PLUS_FOOTPRINT_BASE_C = 158;
constexpr int32_t MONSTER_PLUS_FOOTPRINT_BASE_D = 319;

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

// ---------------------------------------------------------------------------
// Elemental types (rows of the "elemtypes" code list)
// ---------------------------------------------------------------------------
constexpr int32_t ELEMTYPE_FIRE = 1;
constexpr int32_t ELEMTYPE_LIGHTNING = 2;
constexpr int32_t ELEMTYPE_MAGIC = 3;
constexpr int32_t ELEMTYPE_COLD = 4;
constexpr int32_t ELEMTYPE_POISON = 5;
constexpr int32_t ELEMTYPE_LIFE_DRAIN = 6;
constexpr int32_t ELEMTYPE_MANA_DRAIN = 7;
constexpr int32_t ELEMTYPE_STAMINA_DRAIN = 8;
constexpr int32_t ELEMTYPE_STUN = 9;
constexpr int32_t ELEMTYPE_BURNING = 11;
constexpr int32_t ELEMTYPE_FREEZE = 12;
