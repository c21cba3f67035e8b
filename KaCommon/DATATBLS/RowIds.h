#pragma once
// The rows the rules read by number, one name each (and the flags of stat
// lists). Each constant is its kind's prefix and the name its row has in its
// table, as the section says; the levels and level presets are in
// LevelRowIds.h. The rules test RowIdsRules reads every constant of both,
// however it is written, and fails on one that is not its row's. Add the
// row's name here before the code uses its number.
#include <cstdint>

#include "KaCommon/DATATBLS/LevelRowIds.h"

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
constexpr int STAT_LIFE_DRAIN_MAX = 61;
constexpr int STAT_MANA_DRAIN_MIN = 62;
constexpr int STAT_MANA_DRAIN_MAX = 63;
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
constexpr int STAT_CRUSHING_BLOW_CHANCE = 128;
constexpr int STAT_FREEZE_TARGET = 134;
constexpr int STAT_MARK_TARGET = 135;
constexpr int STAT_REANIMATE_CHANCE = 136;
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
// The attacker's pierce: points off the target's resistance to the element.
constexpr int STAT_FIRE_PIERCE = 333;
constexpr int STAT_LIGHTNING_PIERCE = 334;
constexpr int STAT_COLD_PIERCE = 335;
constexpr int STAT_POISON_PIERCE = 336;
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
constexpr int STAT_MAGIC_MAX_RESIST = 38; // each element's maximum resistance follows its resistance
constexpr int STAT_FIRE_RESIST = 39;
constexpr int STAT_FIRE_MAX_RESIST = 40;
constexpr int STAT_LIGHTNING_RESIST = 41;
constexpr int STAT_LIGHTNING_MAX_RESIST = 42;
constexpr int STAT_COLD_RESIST = 43;
constexpr int STAT_COLD_MAX_RESIST = 44;
constexpr int STAT_POISON_RESIST = 45;
constexpr int STAT_POISON_MAX_RESIST = 46;
constexpr int STAT_LIFE_REGEN_PER_FRAME = 74;
constexpr int STAT_GOLD_FIND_PERCENT = 79;
constexpr int STAT_MAGIC_FIND_PERCENT = 80;
constexpr int STAT_KNOCKBACK = 81;
constexpr int STAT_ABSORB_POOL_PERCENT = 84;
constexpr int STAT_PLAYER_COUNT = 100; // the players a monster's game counts for it
constexpr int STAT_AILMENT_LENGTH_REDUCTION = 110;
constexpr int STAT_ATTACK_RATING_PERCENT = 119;
constexpr int STAT_RETURNED_DAMAGE_PERCENT = 131;
constexpr int STAT_SLOW_TARGET_PERCENT = 132;
constexpr int STAT_HEAL_AFTER_KILL = 133;
constexpr int STAT_FIRE_ABSORB_PERCENT = 142; // each element's absorb percent, then its flat absorb
constexpr int STAT_FIRE_ABSORB = 143;
constexpr int STAT_LIGHTNING_ABSORB_PERCENT = 144;
constexpr int STAT_LIGHTNING_ABSORB = 145;
constexpr int STAT_MAGIC_ABSORB_PERCENT = 146;
constexpr int STAT_MAGIC_ABSORB = 147;
constexpr int STAT_COLD_ABSORB_PERCENT = 148;
constexpr int STAT_COLD_ABSORB = 149;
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
constexpr int STAT_STAMINA_DRAIN_MAX = 65;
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
constexpr int STAT_CURSE_ON_HIT = 86;
constexpr int STAT_LAST_BLOCK_FRAME = 95;
constexpr int STAT_CURSE_RESIST_PERCENT = 109;
constexpr int STAT_FLAT_PHYSICAL_DAMAGE = 111;
constexpr int STAT_MANA_LEECH_ON_DAMAGE = 112;
constexpr int STAT_OPEN_WOUNDS_CHANCE = 114;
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
// Other stats the code names.
constexpr int STAT_CAST_ON_ATTACK_CHANCE = 195;
constexpr int STAT_CAST_ON_STRIKE_CHANCE = 198;
constexpr int STAT_LIFE_PER_LEVEL = 216;
constexpr int STAT_MANA_PER_LEVEL = 217;

// ---------------------------------------------------------------------------
// States (rows of the states table; each name is its row's name there)
// ---------------------------------------------------------------------------
constexpr int STATE_NONE = 0; // the list of no state (an item's own properties)
constexpr int STATE_FROZEN = 1;
constexpr int STATE_POISONED = 2;
constexpr int STATE_BANNER_OX = 3;
constexpr int STATE_CORPSE = 7;        // a body lying dead: passed over by the unit walks
constexpr int STATE_CHILLED = 11;      // slowed by cold; the bosses single out a chilled target
constexpr int STATE_CHANNELING = 12;   // keeps a channelled skill going, below its start mana too;
                                       // a think that turns to something else clears it
constexpr int STATE_STATEMISSILE = 13; // fires its missile as the unit moves
constexpr int STATE_STAGGERED = 15;
constexpr int STATE_CHARGING = 18; // cleared when a unit word message is queued
constexpr int STATE_SHAPE_HOUND = 20;
constexpr int STATE_STUNNED = 21;
constexpr int STATE_HARDENED = 22;
constexpr int STATE_SLOWED = 24;
constexpr int STATE_RALLIED = 25; // a leader's rally on its allies: no curse
constexpr int STATE_SHAPE_BOAR = 26;
constexpr int STATE_SHAPE_SHADE = 28;
constexpr int STATE_FERVOR = 42; // its list's damage percent scales a skill parameter
constexpr int STATE_SANCTIFY = 47;
constexpr int STATE_CLOAKED = 49;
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
constexpr int STATE_STAMINA_POTION = 71;
constexpr int STATE_THAWING = 73;
constexpr int STATE_EXPOSED = 84;
constexpr int STATE_AURAACTIVE = 85;
constexpr int STATE_NEXTHIT = 86;
constexpr int STATE_MISSILESLOW = 87;
constexpr int STATE_CHARGE_GATHER = 88;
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
constexpr int STATE_TAUNTED = 116;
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
// Other states the code names.
constexpr int STATE_DREAD = 23;
constexpr int STATE_LURE = 27;
constexpr int STATE_ARMORWARD = 29;
constexpr int STATE_BLADE_FIRE = 44;
constexpr int STATE_SENTRY_CHARGE = 76;
constexpr int STATE_FROTHING = 156;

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
constexpr int32_t OBJECT_WOODEN_CAGE = 26;
constexpr int32_t OBJECT_STAKE_A = 57; // the stakes are this and the row after it
constexpr int32_t OBJECT_WELL = 7;     // with the bush, the objects a field grows
constexpr int32_t OBJECT_BUSH = 11;
constexpr int32_t OBJECT_CANDLE = 103; // a companion some objects bring
constexpr int32_t OBJECT_ASH_MARKER = 131;
constexpr int32_t OBJECT_STAFF_SOCKET = 152;
constexpr int32_t OBJECT_RUBBLE_160 = 160;
constexpr int32_t OBJECT_RUBBLE_162 = 162;
constexpr int32_t OBJECT_WAY_OUT = 189;
constexpr int32_t OBJECT_STASH = 267;
// The tomb signs by the tomb level they point to (levels 66 to 72).
constexpr int32_t OBJECT_TOMB_SIGN_66 = 313;
constexpr int32_t OBJECT_TOMB_SIGN_67 = 312;
constexpr int32_t OBJECT_TOMB_SIGN_68 = 308;
constexpr int32_t OBJECT_TOMB_SIGN_69 = 310;
constexpr int32_t OBJECT_TOMB_SIGN_70 = 311;
constexpr int32_t OBJECT_TOMB_SIGN_71 = 309;
constexpr int32_t OBJECT_TOMB_SIGN_72 = 307;
constexpr int32_t OBJECT_PASSAGE = 318;
constexpr int32_t OBJECT_ALTAR = 337;
constexpr int32_t OBJECT_HIDDEN_STAIRS = 386; // the stairs missile opens it
constexpr int32_t OBJECT_ASH_SPAWN_POINT = 397;
constexpr int32_t OBJECT_LAMP = 399; // lights with the day's cycle
constexpr int32_t OBJECT_HOLD_MARKER_LIT = 558;
constexpr int32_t OBJECT_WAY_MARK = 563;
// Other objects the code names.
constexpr int32_t OBJECT_WOODEN_CHEST = 0;
constexpr int32_t OBJECT_OAK_DOOR = 1;
constexpr int32_t OBJECT_GRATE_DOOR = 2;
constexpr int32_t OBJECT_CURTAIN_DOOR = 3;
constexpr int32_t OBJECT_PILLAR_SHRINE = 4;
constexpr int32_t OBJECT_STONE_WALL = 5;
constexpr int32_t OBJECT_TORCH = 6;
constexpr int32_t OBJECT_RUBBLE_009 = 9;
constexpr int32_t OBJECT_RUBBLE_012 = 12;
constexpr int32_t OBJECT_RUBBLE_013 = 13;
constexpr int32_t OBJECT_RUBBLE_014 = 14;
constexpr int32_t OBJECT_RUBBLE_015 = 15;
constexpr int32_t OBJECT_RUBBLE_016 = 16;
constexpr int32_t OBJECT_RING_STONE_1 = 17;
constexpr int32_t OBJECT_RING_STONE_2 = 18;
constexpr int32_t OBJECT_RING_STONE_5 = 21;
constexpr int32_t OBJECT_HAMMER_ANVIL = 22;
constexpr int32_t OBJECT_WARDEN_TOME = 23;
constexpr int32_t OBJECT_GUARDED_CHEST = 24;
constexpr int32_t OBJECT_SCOUT_SPOT = 25;
constexpr int32_t OBJECT_RUBBLE_027 = 27;
constexpr int32_t OBJECT_RUBBLE_035 = 35;
constexpr int32_t OBJECT_RUBBLE_036 = 36;
constexpr int32_t OBJECT_RUBBLE_037 = 37;
constexpr int32_t OBJECT_RUBBLE_039 = 39;
constexpr int32_t OBJECT_RUBBLE_046 = 46;
constexpr int32_t OBJECT_RUBBLE_047 = 47;
constexpr int32_t OBJECT_RUBBLE_052 = 52;
constexpr int32_t OBJECT_RUBBLE_062 = 62;
constexpr int32_t OBJECT_RUBBLE_063 = 63;
constexpr int32_t OBJECT_RUBBLE_064 = 64;
constexpr int32_t OBJECT_RUBBLE_080 = 80; // 80 and 90: wells that open an item dialog
constexpr int32_t OBJECT_RUBBLE_087 = 87;
constexpr int32_t OBJECT_RUBBLE_088 = 88;
constexpr int32_t OBJECT_RUBBLE_090 = 90;
constexpr int32_t OBJECT_RUBBLE_091 = 91; // 91 and 92: door units made two times in three
constexpr int32_t OBJECT_RUBBLE_092 = 92;
constexpr int32_t OBJECT_RUBBLE_094 = 94;
constexpr int32_t OBJECT_RUBBLE_095 = 95;
constexpr int32_t OBJECT_BANNER_A = 104;
constexpr int32_t OBJECT_BANNER_B = 105;
constexpr int32_t OBJECT_SHELF_A = 106;
constexpr int32_t OBJECT_SHELF_B = 107;
constexpr int32_t OBJECT_PASSAGE_MARKER = 122;
constexpr int32_t OBJECT_CRATE_A = 139;
constexpr int32_t OBJECT_CRATE_B = 140;
constexpr int32_t OBJECT_COFFER = 141;
constexpr int32_t OBJECT_SARCOPHAGUS = 144;
constexpr int32_t OBJECT_CHEST_LARGE = 176;
constexpr int32_t OBJECT_CHEST_SMALL = 177;
constexpr int32_t OBJECT_URN_A = 181;
constexpr int32_t OBJECT_URN_B = 183;
constexpr int32_t OBJECT_RUBBLE_196 = 196; // 196 and 261: placed by a map one time in two
constexpr int32_t OBJECT_BASKET = 198;
constexpr int32_t OBJECT_RUBBLE_229 = 229;
constexpr int32_t OBJECT_RUBBLE_230 = 230;
constexpr int32_t OBJECT_STRONGBOX = 240;
constexpr int32_t OBJECT_IRON_CHEST = 241;
constexpr int32_t OBJECT_TRUNK = 242;
constexpr int32_t OBJECT_LOCKBOX = 243;
constexpr int32_t OBJECT_RUBBLE_261 = 261;
constexpr int32_t OBJECT_GOLD_HOARD = 268;
constexpr int32_t OBJECT_RUBBLE_290 = 290;
constexpr int32_t OBJECT_RUBBLE_291 = 291;
constexpr int32_t OBJECT_RUBBLE_292 = 292;
constexpr int32_t OBJECT_RUBBLE_293 = 293;
constexpr int32_t OBJECT_RUBBLE_294 = 294;
constexpr int32_t OBJECT_RUBBLE_295 = 295;
constexpr int32_t OBJECT_TOMB_CHEST_A = 329;
constexpr int32_t OBJECT_TOMB_CHEST_B = 330;
constexpr int32_t OBJECT_TOMB_CHEST_C = 331;
constexpr int32_t OBJECT_TOMB_CHEST_D = 332;
constexpr int32_t OBJECT_A3_LAST_DOOR_B = 341;
constexpr int32_t OBJECT_SPIRE_GATE = 342;
constexpr int32_t OBJECT_A3_BOOK_CHEST = 345;
constexpr int32_t OBJECT_A3_HEART_CHEST = 346;
constexpr int32_t OBJECT_A3_ALTAR = 349;
constexpr int32_t OBJECT_A3_BOSS_POINT = 350;
constexpr int32_t OBJECT_A3_SEALED_DOOR = 352;
constexpr int32_t OBJECT_A3_SEALED_WARP = 353;
constexpr int32_t OBJECT_SEWER_BOX_CHEST = 354;
constexpr int32_t OBJECT_SCROLL_CHEST = 355;
constexpr int32_t OBJECT_SHAFT_CHEST = 356;
constexpr int32_t OBJECT_SAND_CHEST = 357;
constexpr int32_t OBJECT_SERVANT_PORTAL = 360;
constexpr int32_t OBJECT_MAGE_EARLY_SPOT = 361;
constexpr int32_t OBJECT_LEVEL_WARP = 363;
constexpr int32_t OBJECT_END_ALTAR = 364;
constexpr int32_t OBJECT_A3_SEAL_LEVER = 367;
constexpr int32_t OBJECT_A3_GATE = 368;
constexpr int32_t OBJECT_A3_GUARDIAN_SPOT = 369;
constexpr int32_t OBJECT_WARD_STONE = 371; // kept whatever the act's container choice
constexpr int32_t OBJECT_A3_ELDER_SPOT = 372;
constexpr int32_t OBJECT_RUBBLE_374 = 374;
constexpr int32_t OBJECT_ASH_FORGE = 376;
constexpr int32_t OBJECT_RUBBLE_377 = 377; // a portal whose way its attributes say
constexpr int32_t OBJECT_RELIQUARY_A = 387;
constexpr int32_t OBJECT_RELIQUARY_B = 389;
constexpr int32_t OBJECT_RELIQUARY_C = 390;
constexpr int32_t OBJECT_RELIQUARY_D = 391;
constexpr int32_t OBJECT_ASH_SEAL_1 = 392; // the five act-4 switches (392 to 396)
constexpr int32_t OBJECT_WAYPOINT = 400;
constexpr int32_t OBJECT_RUBBLE_449 = 449;
constexpr int32_t OBJECT_RUBBLE_452 = 452;
constexpr int32_t OBJECT_RUBBLE_453 = 453;
constexpr int32_t OBJECT_HOLD_ANCHOR = 459;
constexpr int32_t OBJECT_HOLD_MARKER = 460;
constexpr int32_t OBJECT_PEDDLER_SPOT = 461;
constexpr int32_t OBJECT_ALTAR_NORTH = 474;
constexpr int32_t OBJECT_ALTAR_WEST = 475;
constexpr int32_t OBJECT_ALTAR_EAST = 476;
constexpr int32_t OBJECT_CAPTIVE_PEN = 477;
constexpr int32_t OBJECT_PRISON = 478;
constexpr int32_t OBJECT_BOSS_MARK = 479;
constexpr int32_t OBJECT_RITUAL_STONE = 481;
constexpr int32_t OBJECT_HOLD_BANNER = 482;
constexpr int32_t OBJECT_RITUAL_PASSAGE = 483;
constexpr int32_t OBJECT_RITUAL_DOOR = 484;
constexpr int32_t OBJECT_THRONE_A = 485;
constexpr int32_t OBJECT_THRONE_WARP = 486;
constexpr int32_t OBJECT_ZOO_MARK = 487;
constexpr int32_t OBJECT_SUMMIT_GATE = 488;
constexpr int32_t OBJECT_GIVER_WALK = 543;
constexpr int32_t OBJECT_RUBBLE_562 = 562; // what a dying ring leader leaves
// What a pillar stands on: it blocks the way while the pillar stands and
// lets it through once the pillar falls (the pillar monsters' own objects).
constexpr int32_t OBJECT_STONE_PILLAR_BASE = 571;
constexpr int32_t OBJECT_EMBER_PILLAR_BASE = 572;
// Classes below this are objects that maps and the code place by class, each
// a row of the objects table; from it on a map's class names a preset choice
// (a shrine of a kind, a quest's pick), never a row.
constexpr int32_t NUM_OBJECTS = 573;

// ---------------------------------------------------------------------------
// Missiles (rows of the missiles table; each name is its row's name there)
// ---------------------------------------------------------------------------
constexpr int32_t MISSILE_ARROW = 0; // a bow's plain attack
constexpr int32_t MISSILE_EMBER_BURST = 1;
constexpr int32_t MISSILE_EMBER_BOLT = 2;
constexpr int32_t MISSILE_VENOM_CLOUD = 3;
constexpr int32_t MISSILE_SPIRIT_LANCE = 4;
constexpr int32_t MISSILE_STONE_SHARD = 5;
constexpr int32_t MISSILE_THUNDER_BOLT = 11;
constexpr int32_t MISSILE_KILN_BREATH = 21;
constexpr int32_t MISSILE_CLAW_SWEEP = 22;
constexpr int32_t MISSILE_SQUARE_RING_BOLT = 23;
constexpr int32_t MISSILE_EMBER_WALL_SEGMENT = 25;
constexpr int32_t MISSILE_BRIGHT_FLETCH = 27;
constexpr int32_t MISSILE_CROSSBOW_BOLT = 31;
constexpr int32_t MISSILE_BURSTING_FLETCH = 41;
constexpr int32_t MISSILE_CHOKING_FLASK_SPILL = 45;  // a shrine's choking flasks flying out
constexpr int32_t MISSILE_BLASTING_FLASK_SPILL = 48; // a shrine's blasting flasks flying out
constexpr int32_t MISSILE_SHRINE_BOLT = 62;
constexpr int32_t MISSILE_BOND_EMBER = 90; // a minion boss's ring
constexpr int32_t MISSILE_CARCASS_BURST = 117;
constexpr int32_t MISSILE_CROWN_RING_PACE = 119; // read only for its velocity: the crown ring's pace
constexpr int32_t MISSILE_SEARING_TRAIL = 143;
constexpr int32_t MISSILE_DYING_FLARE = 155; // a unique monster's death missile
constexpr int32_t MISSILE_CROWN_SPARK = 194; // a boss's missile ring
constexpr int32_t MISSILE_CROSS_SPARK = 195; // the boss crosses: 195, 225, 321
constexpr int32_t MISSILE_CROSS_FROST = 225;
constexpr int32_t MISSILE_STONE_RING_FLASH = 288; // the stone circle done: keeps its room until it ends
constexpr int32_t MISSILE_DEATH_GLOW = 299;       // a quest boss's death
constexpr int32_t MISSILE_CROSS_EMBER = 321;
constexpr int32_t MISSILE_WARD_GOLD = 332;
constexpr int32_t MISSILE_WAY_OPENING = 338;
constexpr int32_t MISSILE_DOOM_PULSE = 347;    // its range bounds the deaths around a dying boss
constexpr int32_t MISSILE_STAIRS_OPENER = 368; // flies to the stairs whose id it holds and opens them
constexpr int32_t MISSILE_BURST_FLASH = 426;   // the spots of a unique's burst: plain, ember, rime
constexpr int32_t MISSILE_BURST_FLASH_EMBER = 427;
constexpr int32_t MISSILE_BURST_FLASH_RIME = 428;
constexpr int32_t MISSILE_ALTAR_SOUL = 541;
constexpr int32_t MISSILE_FURNACE_WANDER =
    568; // a wandering ring's missile that carries the ring's parameter
constexpr int32_t MISSILE_LAST_LIGHT = 625;
// Other missiles the code names.
constexpr int32_t MISSILE_RESERVED63 = 63;
constexpr int32_t MISSILE_RESERVED66 = 66;

// ---------------------------------------------------------------------------
// Item types (rows of the item types table; each name is its row's name there
// in capitals)
// ---------------------------------------------------------------------------
constexpr int32_t ITEMTYPE_SHIELD = 2;
constexpr int32_t ITEMTYPE_BODY_ARMOR = 3;
constexpr int32_t ITEMTYPE_GOLD = 4;
constexpr int32_t ITEMTYPE_PLAYER_EAR = 7;
constexpr int32_t ITEMTYPE_ELIXIR = 9;
constexpr int32_t ITEMTYPE_CHARM = 13;
constexpr int32_t ITEMTYPE_BOOTS = 15;
constexpr int32_t ITEMTYPE_GLOVES = 16;
constexpr int32_t ITEMTYPE_TOME = 18;
constexpr int32_t ITEMTYPE_BELT = 19;
constexpr int32_t ITEMTYPE_GEM = 20;
constexpr int32_t ITEMTYPE_SCROLL = 22;
constexpr int32_t ITEMTYPE_SCEPTRE = 24;
constexpr int32_t ITEMTYPE_WAND = 25;
constexpr int32_t ITEMTYPE_STAFF = 26;
constexpr int32_t ITEMTYPE_BOW = 27;
constexpr int32_t ITEMTYPE_CROSSBOW = 35;
constexpr int32_t ITEMTYPE_HELM = 37;
constexpr int32_t ITEMTYPE_THROWING_POTION = 38;
constexpr int32_t ITEMTYPE_QUEST_ITEM = 39;
constexpr int32_t ITEMTYPE_BODY_PART = 40;
constexpr int32_t ITEMTYPE_CUBE = 41;
constexpr int32_t ITEMTYPE_WEAPON = 45;
constexpr int32_t ITEMTYPE_MELEE_WEAPON = 46;
constexpr int32_t ITEMTYPE_MISSILE_WEAPON = 48;
constexpr int32_t ITEMTYPE_ANY_ARMOR = 50;
constexpr int32_t ITEMTYPE_ANY_SHIELD = 51;
constexpr int32_t ITEMTYPE_SOCKET_FILLER = 53;
constexpr int32_t ITEMTYPE_MEDIUM_CHARM = 56;
constexpr int32_t ITEMTYPE_BLUNT = 57;
constexpr int32_t ITEMTYPE_CLAW = 67; // the weapons some wield in each hand
constexpr int32_t ITEMTYPE_CIRCLET = 75;
// Other item types the code names.
constexpr int32_t ITEMTYPE_ARROWS = 5;
constexpr int32_t ITEMTYPE_BOLTS = 6;
constexpr int32_t ITEMTYPE_RING = 10;
constexpr int32_t ITEMTYPE_AXE = 28;
constexpr int32_t ITEMTYPE_SWORD = 30;
constexpr int32_t ITEMTYPE_SPEAR = 33;
constexpr int32_t ITEMTYPE_POLEARM = 34;
constexpr int32_t ITEMTYPE_CLASS_ITEM = 52;
constexpr int32_t ITEMTYPE_JEWEL = 58;
constexpr int32_t ITEMTYPE_WARBAND_HELM = 71;
constexpr int32_t ITEMTYPE_RUNE = 74;
constexpr int32_t ITEMTYPE_HEALING_POTION = 76;
constexpr int32_t ITEMTYPE_RESTORING_DRAUGHT = 80;
constexpr int32_t ITEMTYPE_THAWING_POTION = 81;

// ---------------------------------------------------------------------------
// Skills (rows of the skills table; each name is its row's name there)
// ---------------------------------------------------------------------------
constexpr int32_t SKILL_PLAIN_BLOW = 0;    // every unit's basic skill, the default left and right skill
constexpr int32_t SKILL_KICK = 1;          // what a player does at a container it opens with a kick
constexpr int32_t SKILL_HURL = 2;          // throws the weapon in hand
constexpr int32_t SKILL_OFFHAND_HURL = 4;  // throws the item of the other hand
constexpr int32_t SKILL_OFFHAND_SWEEP = 5; // the other hand's swing, in its own mode for the shade
constexpr int32_t SKILL_NEEDLE_DRAW = 6;
constexpr int32_t SKILL_QUARRY_BRAND = 7;
constexpr int32_t SKILL_FALCONSIGHT = 10;
constexpr int32_t SKILL_KINDLED_NOCK = 11;
constexpr int32_t SKILL_FORKED_LOOSE = 12;
constexpr int32_t SKILL_REED_BEND = 13;
constexpr int32_t SKILL_BRAMBLE_HAIL = 16;
constexpr int32_t SKILL_GHOST_BAIT = 17;
constexpr int32_t SKILL_KESTREL_BOND = 21;
constexpr int32_t SKILL_SHOVE_THRUST = 25;
constexpr int32_t SKILL_GUST_STRIDE = 27; // 27, 51, 56 and 59: the skills a boss sees as an escape
constexpr int32_t SKILL_WISP_KEEPER = 30;
constexpr int32_t SKILL_ELDER_PACK = 35;
constexpr int32_t SKILL_CRACKLE_STREAM = 38;
constexpr int32_t SKILL_RING_OF_RIME = 39;
constexpr int32_t SKILL_RIME_DART = 41; // the far shot a follower keeps for targets out of reach
constexpr int32_t SKILL_FLAME_CURTAIN = 44;
constexpr int32_t SKILL_CINDER_SHOT = 47; // the missile skill an item casts
constexpr int32_t SKILL_SOOT_SCREEN = 51;
constexpr int32_t SKILL_TRIAD_OF_WISPS = 52;
constexpr int32_t SKILL_FOLD_STEP = 56;
constexpr int32_t SKILL_HUMMING_PYLON = 57;
constexpr int32_t SKILL_FOCUS_SHELL = 58;
constexpr int32_t SKILL_RIME_COCOON = 59;
constexpr int32_t SKILL_BRITTLE_SIGN = 66; // the curse a unique monster casts
constexpr int32_t SKILL_GRAVE_CALL = 68;
constexpr int32_t SKILL_ASHEN_PACT = 69;
constexpr int32_t SKILL_COWERING_SIGN = 71; // the curse an item casts
constexpr int32_t SKILL_PYRE_TOLL = 72;
constexpr int32_t SKILL_GLOAM_STRIDE = 73; // never drawn for a classic item's skill
constexpr int32_t SKILL_MURK_SIGN = 76;
constexpr int32_t SKILL_MUD_HULK = 77; // the skill a flight's bewilder state is recorded for
constexpr int32_t SKILL_KNUCKLEBONE_RING = 82;
constexpr int32_t SKILL_WRAITH_DRAW = 84;
constexpr int32_t SKILL_SLACK_SIGN = 85;
constexpr int32_t SKILL_SLAG_HULK = 87;
constexpr int32_t SKILL_ANVIL_HULK = 90; // a golem made from an item, re-created when its owner enters a game
constexpr int32_t SKILL_HULK_LORE = 91;
constexpr int32_t SKILL_TOMB_CHORUS = 92;
constexpr int32_t SKILL_THRALL_SIGN = 95;
constexpr int32_t SKILL_BANNER_OF_THE_OX = 97;
constexpr int32_t SKILL_SHIELD_RAM = 98;
constexpr int32_t SKILL_BANNER_OF_RIME = 102;
constexpr int32_t SKILL_HEADLONG_RUSH = 103;
constexpr int32_t SKILL_AEGIS_VOW = 108;
constexpr int32_t SKILL_ASHEN_EDGE = 110;
constexpr int32_t SKILL_CANDLE_WRATH = 114;
constexpr int32_t SKILL_MORNING_GAVEL = 118;
constexpr int32_t SKILL_BANNER_OF_THUNDER = 122;
constexpr int32_t SKILL_QUIET_VOW = 123;
constexpr int32_t SKILL_SALVING_LAMP = 124; // the heal a missile spreads
constexpr int32_t SKILL_FRIGHT_STAMP = 130; // the flight an item event forces
constexpr int32_t SKILL_CRAG_HOP = 132;
constexpr int32_t SKILL_SCAVENGE_TONIC = 138;
constexpr int32_t SKILL_LEFT_AND_RIGHT = 140;
constexpr int32_t SKILL_FALLING_HAMMER = 146;
constexpr int32_t SKILL_SPINNING_REAP = 153;
constexpr int32_t SKILL_CREATURE_REND_156 = 156;
constexpr int32_t SKILL_CREATURE_LUNGE_157 = 157;
constexpr int32_t SKILL_RISEN_ANEW = 158;
constexpr int32_t SKILL_CREATURE_MAW_160 = 160;
constexpr int32_t SKILL_CREATURE_FANG_162 = 162;
constexpr int32_t SKILL_LATCH_ON = 164; // used on a unit only
constexpr int32_t SKILL_CREATURE_CHARGE_165 = 165;
constexpr int32_t SKILL_DORMANT_GAZE = 167; // a spawner's skill, which the monster use test always refuses
constexpr int32_t SKILL_CREATURE_SLAM_171 = 171;
constexpr int32_t SKILL_SEARING_BREATH = 173; // also the level of the missile ahead
constexpr int32_t SKILL_CREATURE_SHRIEK_179 = 179;
constexpr int32_t SKILL_CREATURE_MAW_180 = 180;
constexpr int32_t SKILL_SCATTER = 184; // a monster's flight to a clear point
constexpr int32_t SKILL_CREATURE_CHARGE_185 = 185;
constexpr int32_t SKILL_CREATURE_ROAR_187 = 187;
constexpr int32_t SKILL_CALL_KIN = 199;    // a monster skill without a sequence; a twin's formation
constexpr int32_t SKILL_BURROW_LEAP = 203; // to a point in a room
constexpr int32_t SKILL_CREATURE_BITE_206 = 206;
constexpr int32_t SKILL_READ_GATE_LEDGER = 219;
constexpr int32_t SKILL_HOUND_SHAPE = 223;
constexpr int32_t SKILL_BOAR_SHAPE = 226;
constexpr int32_t SKILL_SAPWOOD_TOTEM = 227;
constexpr int32_t SKILL_QUICKENING_HUNT = 228;
constexpr int32_t SKILL_CALL_THE_PACK = 229;
constexpr int32_t SKILL_WHISTLING_MANTLE = 231;
constexpr int32_t SKILL_GRAVE_BRAMBLE = 232;
constexpr int32_t SKILL_GNAWING_BITE = 241;
constexpr int32_t SKILL_STORM_OF_LEAVES = 245;
constexpr int32_t SKILL_FROTHING_BITE = 246;
constexpr int32_t SKILL_CINDER_SKY = 247;
constexpr int32_t SKILL_LOAM_SURGE = 250;
constexpr int32_t SKILL_STILLNESS_SIGIL = 253;
constexpr int32_t SKILL_GATHERING_JAB = 254;
constexpr int32_t SKILL_HOVERING_EDGE = 257;
constexpr int32_t SKILL_KINDLING_JAB = 259;
constexpr int32_t SKILL_FLAME_FAN_TRAP = 262;
constexpr int32_t SKILL_LAMP_SNUFFER = 264;
constexpr int32_t SKILL_SIPHON_JAB = 265;
constexpr int32_t SKILL_MIRROR_FIGHTER = 268;
constexpr int32_t SKILL_CRACKLING_KNUCKLE = 269;
constexpr int32_t SKILL_BURNING_HEEL = 270;
constexpr int32_t SKILL_FROST_JAB = 274;
constexpr int32_t SKILL_EDGE_HALO = 277;
constexpr int32_t SKILL_ROAMING_CINDERS = 280;
constexpr int32_t SKILL_STALKER_POUNCE = 284;
constexpr int32_t SKILL_CORPSE_CHAIN = 285; // also a herald's announcement
constexpr int32_t SKILL_HERALD_SUMMONS = 286;
constexpr int32_t SKILL_ARTILLERY_ROAR = 287; // 287, 288 and 303 to 305: what the artillery AI shells with
constexpr int32_t SKILL_ARTILLERY_QUILL = 288;
constexpr int32_t SKILL_WISP_SPARKS = 292; // what an owner's casting wisps cast
constexpr int32_t SKILL_DEATH_BLOOM = 293;
constexpr int32_t SKILL_HUNTING_MAW = 300;
constexpr int32_t SKILL_PORTAL_SEAL = 302;
constexpr int32_t SKILL_ARTILLERY_SPIT = 303;
constexpr int32_t SKILL_ARTILLERY_HOWL = 304;
constexpr int32_t SKILL_ARTILLERY_CHARGE = 305;
constexpr int32_t SKILL_WARLORD_CLEAVE = 315;
constexpr int32_t SKILL_WARLORD_RALLY = 316;
constexpr int32_t SKILL_WARLORD_QUAKE = 317;
constexpr int32_t SKILL_WARLORD_SLAM = 318;
constexpr int32_t SKILL_VEIN_HULK = 331;

// ---------------------------------------------------------------------------
// Monster classes (rows of the monster statistics table)
// ---------------------------------------------------------------------------
// Each name is MONSTER_ and its row's Id in capitals.
constexpr int32_t MONSTER_KESTREL = 0;        // a base whose components look otherwise in act 2
constexpr int32_t MONSTER_SCRAP_COLOSSUS = 6; // what the drowned matron brings forth at its target
constexpr int32_t MONSTER_CINDER_COLOSSUS = 7;
constexpr int32_t MONSTER_ROOTLING = 8; // never leaves its spot
constexpr int32_t MONSTER_BARK_SPRITE = 9;
constexpr int32_t MONSTER_DUSK_DOUBLE = 15;      // what the sun whelp chain brings forth, 3 below
constexpr int32_t MONSTER_ECHO_WISP = 19;        // what the wisp font brings forth where it stands
constexpr int32_t MONSTER_STONE_SENTINEL = 20;   // level 6's variant of the echo wisp
constexpr int32_t MONSTER_EMBER_WISP = 21;       // the echo wisp's variant of levels 7, 12 and 16
constexpr int32_t MONSTER_QUILL_HOUND = 25;      // a monster of the second level's field
constexpr int32_t MONSTER_CROSS_CRAWLER = 38;    // a base whose footprint is the plain plus from its creation
constexpr int32_t MONSTER_COLUMN_HATCHLING = 68; // what the column nest chain brings forth, 8 to the right
constexpr int32_t MONSTER_HORNED_CHARGER = 73;   // a charger base: lunges
constexpr int32_t MONSTER_CRAG_LEAPER =
    78; // a base that bounces off its leap, knocked far and stunned; MonsterIsBaseClass78
constexpr int32_t MONSTER_HIVE_DRONE = 96;       // the level variant a sun cub or a hive brings forth
constexpr int32_t MONSTER_CLIFF_HATCHLING = 114; // what the cliff nest chain brings forth, 2 up and left
constexpr int32_t MONSTER_BOUND_CAPTIVE = 146;   // may not talk while the act-1 stone quest blocks it
constexpr int32_t MONSTER_TOWN_SMITH = 154;      // town characters with a service: improves, sockets, ...
constexpr int32_t MONSTER_BROAD_CRAWLER = 157;   // 157, 158, 319, 38: plus footprint bases of the revived
constexpr int32_t MONSTER_SQUAT_CRAWLER = 158;
constexpr int32_t MONSTER_RATTLE_ARCHER = 170; // the other base whose components look otherwise in act 2
constexpr int32_t MONSTER_DESERT_WARDEN = 175; // tells the quests where it spawned
constexpr int32_t MONSTER_CARAVAN_SMITH = 178; // town characters with AI of their own
constexpr int32_t MONSTER_CARAVAN_GUIDE = 201;
constexpr int32_t MONSTER_SUN_WHELP = 206;        // spawner: its chain of dusk doubles, 3 below
constexpr int32_t MONSTER_WAR_BULL = 211;         // a charger base: charges far
constexpr int32_t MONSTER_BOG_BLOATER = 212;      // a base whose death hurts around it
constexpr int32_t MONSTER_SUN_CUB = 228;          // spawner: the level variant of the hive drone
constexpr int32_t MONSTER_SEWER_HIEROPHANT = 229; // raises the dead of its group
constexpr int32_t MONSTER_TRAP_LURKER = 234;      // what a trap region brings forth unless it names a class
constexpr int32_t MONSTER_ASH_LORD = 243;         // a quest boss that never blocks and stays active
constexpr int32_t MONSTER_TOMB_KEEPER = 250;      // reacts to being sighted
constexpr int32_t MONSTER_TOMB_SERVANT = 251;
constexpr int32_t MONSTER_FORTUNE_TELLER = 254;
constexpr int32_t MONSTER_REED_SHAMAN = 255;
constexpr int32_t MONSTER_FREED_SCOUT = 265;
constexpr int32_t MONSTER_WANDERING_BARD = 266; // the monster of one region of level 2
constexpr int32_t MONSTER_DROWNED_MATRON = 267; // spawner at its target; stays active
constexpr int32_t MONSTER_ROAD_WANDERER = 270;  // the wandering monster
constexpr int32_t MONSTER_BOW_HIRELING = 271;   // hirelings of special class 4 (missile damage)
constexpr int32_t MONSTER_COLUMN_NEST = 284;
constexpr int32_t MONSTER_GORE_COLOSSUS = 290; // the summoned colossus
constexpr int32_t MONSTER_FORGED_COLOSSUS =
    291;                                       // a summoned colossus that shows its items; saved as the golem
constexpr int32_t MONSTER_SUN_HATCHLING = 298; // spawner: its chain of sun broods at its target
constexpr int32_t MONSTER_SUN_BROOD = 301;     // a row-68 summon, the altar guard
constexpr int32_t MONSTER_PATCHWORK_BRUTE = 311; // draws component 10 once more; kept in a byte when inactive
constexpr int32_t MONSTER_PATCHWORK_TWINS = 312; // draws components 10 and 11 once more
constexpr int32_t MONSTER_PLATED_CRAWLER = 319;
constexpr int32_t MONSTER_WISP_FONT = 321;      // spawner: an echo wisp where it stands
constexpr int32_t MONSTER_VAULT_GUARDIAN = 326; // the act-1 vault quest guard
constexpr int32_t MONSTER_ASH_CONSORT = 333;    // never blocks
constexpr int32_t MONSTER_CLIFF_NEST = 334;     // spawner: its chain of cliff hatchlings, 2 up and left
constexpr int32_t MONSTER_SPEAR_HIRELING = 338;
constexpr int32_t MONSTER_CLOSING_WALL = 340; // the first of four wall pieces (340 to 343); the formation
constexpr int32_t MONSTER_SHIELD_HIRELING = 359;
constexpr int32_t MONSTER_RAISED_THRALL = 363; // raised corpses: kept when they die inactive
constexpr int32_t MONSTER_RAISED_SHADE = 364;
constexpr int32_t MONSTER_HOARD_KEEPER = 391; // drops its special set treasure
constexpr int32_t MONSTER_NEST_SKITTER = 403; // the two classes a monster nest brings forth
constexpr int32_t MONSTER_NEST_CREEPER = 404;
constexpr int32_t MONSTER_FREED_SPIRIT = 406;
constexpr int32_t MONSTER_REED_CHIEFTAIN = 407; // the act-3 quest boss
constexpr int32_t MONSTER_BOG_SPRINTER = 410;
constexpr int32_t MONSTER_TWIN_CLAW_STALKER = 417; // wield two claws and show their items
constexpr int32_t MONSTER_TWIN_CLAW_PROWLER = 418;
constexpr int32_t MONSTER_LOYAL_HOUND = 420;  // the main companion of the pet AI
constexpr int32_t MONSTER_STONE_PILLAR = 432; // pillars that leave their objects
constexpr int32_t MONSTER_EMBER_PILLAR = 433;
constexpr int32_t MONSTER_SHIELD_BRUTE = 436;  // a charger base: bashes
constexpr int32_t MONSTER_DUNE_STRIDER = 441;  // a base whose owner casts at its death
constexpr int32_t MONSTER_SHIFTING_HUSK = 453; // the husk cradle's chain, 3 below; the support spawn
constexpr int32_t MONSTER_HUSK_CRADLE = 484;   // spawner: its chain of shifting husks, 3 below
constexpr int32_t MONSTER_STRAY_SPAWN = 496;   // the class a spawner falls back to
constexpr int32_t MONSTER_RUNESMITH = 511;
constexpr int32_t MONSTER_CHRONICLER = 512;
constexpr int32_t MONSTER_PEDDLER = 514;      // its store takes the last inventory template
constexpr int32_t MONSTER_ICE_WANDERER = 521; // the act-5 healer
// Spawners whose class the game chooses; the caller's description names the
// class it summons, and summoners test its fit before they cast.
constexpr int32_t MONSTER_BROOD_NEST = 526;
constexpr int32_t MONSTER_CHAINED_PRISONER = 527;
constexpr int32_t MONSTER_BROOD_CALLER = 528;
constexpr int32_t MONSTER_PIT_KEEPER = 537; // spawner: one pit jumper, then veiled
constexpr int32_t MONSTER_PIT_JUMPER = 540; // 540 to 542 wield any two weapons; first act-5 quest spawn
constexpr int32_t MONSTER_MIRE_WARDEN = 542;
constexpr int32_t MONSTER_SUMMIT_HERALD = 543;  // a base whose AI parameter 1 an inactive record keeps
constexpr int32_t MONSTER_HORDE_CALLER = 544;   // spawner: scatters in a 24 x 24 square
constexpr int32_t MONSTER_GRAVE_MITE = 551;     // spawned when a mount or its rider dies
constexpr int32_t MONSTER_HERALD_SHADE = 559;   // the class a quest row changes into
constexpr int32_t MONSTER_GUARD_HIRELING = 560; // hirelings that may use class-4 items
constexpr int32_t MONSTER_WARDEN_HIRELING = 561;
constexpr int32_t MONSTER_HORDE_RUNNER = 562;     // the chain the horde caller draws from
constexpr int32_t MONSTER_EMBERHULK_DOUBLE = 570; // the ember boss's copy; scattered, it keeps its class
constexpr int32_t MONSTER_FEN_THRALL = 571;
constexpr int32_t MONSTER_FEN_BRUIN = 575;
constexpr int32_t MONSTER_MOOR_MUDMAN = 579;
// The town characters and the quest monsters the quest scripts name.
constexpr int32_t MONSTER_HERBWIFE = 148;
constexpr int32_t MONSTER_WATCH_CAPTAIN = 150;
constexpr int32_t MONSTER_VILLAGE_ELDER = 155;
constexpr int32_t MONSTER_FIELD_PHYSICIAN = 176;
constexpr int32_t MONSTER_APOTHECARY = 177;
constexpr int32_t MONSTER_OASIS_KEEPER = 244;
constexpr int32_t MONSTER_SKY_WARDEN = 246;
constexpr int32_t MONSTER_DOCK_MASTER = 252;
constexpr int32_t MONSTER_HARBOR_SMITH = 253;
constexpr int32_t MONSTER_OLD_SCHOLAR = 264;
constexpr int32_t MONSTER_BOG_ELDER = 297;
constexpr int32_t MONSTER_PASSAGE_GUIDE = 331;
constexpr int32_t MONSTER_GATE_GUARDIAN = 366;
constexpr int32_t MONSTER_HARBOR_WALKER = 368;
constexpr int32_t MONSTER_DESERT_WANDERER = 377;
constexpr int32_t MONSTER_PALACE_SCRIBE = 378;
constexpr int32_t MONSTER_STOCKADE_JAILER = 434;
constexpr int32_t MONSTER_MOUNTAIN_HEALER = 513;
constexpr int32_t MONSTER_SHIELD_MARSHAL = 515;
constexpr int32_t MONSTER_HOLD_STEWARD = 520;
constexpr int32_t MONSTER_STOCKADE_CAPTIVE = 534;
constexpr int32_t MONSTER_PIT_STEWARD = 539;
// Other classes the code names.
constexpr int32_t MONSTER_SPIRIT_WARDEN = 1;
constexpr int32_t MONSTER_THRALL = 2; // an enabled hostile, two subtiles wide: what tests and benches place
constexpr int32_t MONSTER_SHADE_THRALL = 3;
constexpr int32_t MONSTER_MUD_COLOSSUS = 4;
constexpr int32_t MONSTER_INGOT_COLOSSUS = 5;
constexpr int32_t MONSTER_PACK_LURCHER = 10;
constexpr int32_t MONSTER_CAVE_URSID = 12;
constexpr int32_t MONSTER_THORN_SPRITE = 14;
constexpr int32_t MONSTER_MIRE_CRAWLER = 16; // a chain of three: the mire stalker and the mire lord after it
constexpr int32_t MONSTER_MIRE_STALKER = 17;
constexpr int32_t MONSTER_MIRE_LORD = 18;
constexpr int32_t MONSTER_CINDER_HOUND = 24;
constexpr int32_t MONSTER_WISP_WELL = 27;
constexpr int32_t MONSTER_RESERVED58 = 58; // raisable corpses with the echo wisp; a base with level variants
constexpr int32_t MONSTER_RESERVED59 = 59;
constexpr int32_t MONSTER_RESERVED60 = 60;
constexpr int32_t MONSTER_RESERVED63 = 63;   // fires more missiles with its mode missile
constexpr int32_t MONSTER_RESERVED91 = 91;   // spawned alone, like the echo wisp
constexpr int32_t MONSTER_RESERVED110 = 110; // 110, 118, 136, 247: bases whose think restarts with a mode
constexpr int32_t MONSTER_RESERVED118 = 118;
constexpr int32_t MONSTER_RESERVED136 = 136;
constexpr int32_t MONSTER_HORDE_RUNT = 141; // a humanoid, whose corpse may rise; 141 to 145 and 396 to 400:
                                            // the chains a rally strengthens
constexpr int32_t MONSTER_HORDE_BRUTE = 142;
constexpr int32_t MONSTER_HORDE_WARLORD = 145;
constexpr int32_t MONSTER_TRINKET_SELLER = 147;
constexpr int32_t MONSTER_RESERVED153 = 153; // 153 and 258 to 263 never take a tile placement
constexpr int32_t MONSTER_MARSH_TYRANT = 156;
constexpr int32_t MONSTER_RESERVED195 = 195;
constexpr int32_t MONSTER_RESERVED196 = 196;
constexpr int32_t MONSTER_SELLSWORD_CAPTAIN = 198;
constexpr int32_t MONSTER_DICE_MERCHANT = 199;
constexpr int32_t MONSTER_CARAVAN_MASTER = 200;
constexpr int32_t MONSTER_SPICE_TRADER = 202;
constexpr int32_t MONSTER_RESERVED204 = 204; // 204, 205, 371, 372: placed by a map one time in three
constexpr int32_t MONSTER_RESERVED205 = 205;
constexpr int32_t MONSTER_PALACE_GUARD = 210;
constexpr int32_t MONSTER_RESERVED230 = 230;
constexpr int32_t MONSTER_RESERVED231 = 231;
constexpr int32_t MONSTER_RESERVED235 = 235; // 235 and 238: the bases a caster heals
constexpr int32_t MONSTER_RESERVED238 = 238;
constexpr int32_t MONSTER_RESERVED242 = 242;
constexpr int32_t MONSTER_HARBOR_CAPTAIN = 245;
constexpr int32_t MONSTER_RESERVED247 = 247;
constexpr int32_t MONSTER_CINDER_WARLORD = 256;
constexpr int32_t MONSTER_FORGE_KEEPER = 257;
constexpr int32_t MONSTER_RESERVED258 = 258; // 258 and 261: hit from further away
constexpr int32_t MONSTER_RESERVED261 = 261;
constexpr int32_t MONSTER_RESERVED263 = 263;
constexpr int32_t MONSTER_RESERVED274 = 274;
constexpr int32_t MONSTER_RESERVED276 = 276;
constexpr int32_t MONSTER_RESERVED278 = 278;
constexpr int32_t MONSTER_RESERVED288 = 288;
constexpr int32_t MONSTER_RESERVED292 = 292;
constexpr int32_t MONSTER_RESERVED294 = 294;
constexpr int32_t MONSTER_RESERVED296 = 296;
constexpr int32_t MONSTER_RESERVED310 = 310; // a shooter's guardian; never blocks
constexpr int32_t MONSTER_RESERVED327 = 327;
constexpr int32_t MONSTER_RESERVED328 = 328;
constexpr int32_t MONSTER_RESERVED329 = 329;
constexpr int32_t MONSTER_RESERVED330 = 330;
constexpr int32_t MONSTER_RESERVED341 = 341;
constexpr int32_t MONSTER_RESERVED343 = 343;
constexpr int32_t MONSTER_RESERVED344 = 344; // the bone wall: never drops
constexpr int32_t MONSTER_RESERVED345 = 345;
constexpr int32_t MONSTER_RESERVED351 = 351; // 351 to 353: may take the monsters' side
constexpr int32_t MONSTER_RESERVED352 = 352;
constexpr int32_t MONSTER_RESERVED353 = 353;
constexpr int32_t MONSTER_RESERVED354 = 354;
constexpr int32_t MONSTER_GATE_KEEPER = 367;
constexpr int32_t MONSTER_RESERVED369 = 369;
constexpr int32_t MONSTER_RESERVED371 = 371;
constexpr int32_t MONSTER_RESERVED372 = 372;
constexpr int32_t MONSTER_RESERVED379 = 379;
constexpr int32_t MONSTER_RESERVED382 = 382;
constexpr int32_t MONSTER_RESERVED383 = 383;
constexpr int32_t MONSTER_RESERVED385 = 385;
constexpr int32_t MONSTER_RESERVED387 = 387;
constexpr int32_t MONSTER_RESERVED389 = 389;
constexpr int32_t MONSTER_RESERVED392 = 392;
constexpr int32_t MONSTER_RESERVED393 = 393;
constexpr int32_t MONSTER_DUNE_SKULKER = 396;
constexpr int32_t MONSTER_DUNE_TYRANT = 400;
constexpr int32_t MONSTER_RESERVED402 = 402;
constexpr int32_t MONSTER_PILGRIM_HEALER = 405; // heals on talk, trades and gambles
constexpr int32_t MONSTER_ASH_SMITH = 408;
constexpr int32_t MONSTER_BOG_RUNNER = 409;
constexpr int32_t MONSTER_RESERVED411 = 411;
constexpr int32_t MONSTER_RESERVED412 = 412;
constexpr int32_t MONSTER_RESERVED413 = 413;
constexpr int32_t MONSTER_RESERVED415 = 415;
constexpr int32_t MONSTER_RESERVED416 = 416;
constexpr int32_t MONSTER_BONE_STEED = 435; // the mounts: this and the dune strider
constexpr int32_t MONSTER_GRAVE_RISER = 438;
constexpr int32_t MONSTER_RESERVED461 = 461;
constexpr int32_t MONSTER_RESERVED479 = 479;
constexpr int32_t MONSTER_BONE_RIDER = 492; // the riders (492 to 495); a mounted one takes no special state
constexpr int32_t MONSTER_RESERVED493 = 493;
constexpr int32_t MONSTER_RESERVED494 = 494;
constexpr int32_t MONSTER_RESERVED495 = 495;
constexpr int32_t MONSTER_RESERVED498 = 498;
constexpr int32_t MONSTER_RESERVED499 = 499;
constexpr int32_t MONSTER_RESERVED501 = 501;
constexpr int32_t MONSTER_RESERVED517 = 517;
constexpr int32_t MONSTER_RESERVED518 = 518;
constexpr int32_t MONSTER_RESERVED522 = 522;
constexpr int32_t MONSTER_RESERVED524 = 524;
constexpr int32_t MONSTER_RESERVED525 = 525;
constexpr int32_t MONSTER_RESERVED529 = 529;
constexpr int32_t MONSTER_RESERVED538 = 538;
constexpr int32_t MONSTER_PIT_WARDEN = 541; // the ritual's caster
constexpr int32_t MONSTER_ASH_MITE = 546;   // with the grave mite: no target of the shaman's monster skills
constexpr int32_t MONSTER_RESERVED557 = 557;
constexpr int32_t MONSTER_RESERVED634 = 634;
constexpr int32_t MONSTER_SINK_DELVER = 752;
constexpr int32_t MONSTER_GRAVECALL_HOWLER = 788; // a pack leader whose row raises fallen members
// Classes whose items the unit descriptions sent to clients show.
constexpr int32_t MONSTER_WITH_ITEMS[] = {MONSTER_FORGED_COLOSSUS, MONSTER_TWIN_CLAW_STALKER,
                                          MONSTER_TWIN_CLAW_PROWLER};

// ---------------------------------------------------------------------------
// Superuniques (rows of the superuniques table, whose hcIdx is the row's
// number; each name is SUPERUNIQUE_ and its row's Superunique in capitals)
// ---------------------------------------------------------------------------
constexpr int32_t SUPERUNIQUE_BRAMBLE_QUEEN = 0;
constexpr int32_t SUPERUNIQUE_WARDEN_06 = 6;  // the guard quest's boss: guards its home, kept when stored
constexpr int32_t SUPERUNIQUE_WARDEN_10 = 10; // comes with a crowd of its own
constexpr int32_t SUPERUNIQUE_BOG_SEER = 26;  // 26, 27 and 29: the act-3 hunt's three
constexpr int32_t SUPERUNIQUE_REED_WARLOCK = 27;
constexpr int32_t SUPERUNIQUE_MIRE_SAGE = 29;
constexpr int32_t SUPERUNIQUE_CINDER_HERALD = 36; // 36 to 38: the act-4 last quest's marker guards
constexpr int32_t SUPERUNIQUE_ASH_ORACLE = 37;    // always draws the fixed aura
constexpr int32_t SUPERUNIQUE_SLAG_MARSHAL = 38;
constexpr int32_t SUPERUNIQUE_WARDEN_39 = 39; // the stones quest's boss
constexpr int32_t SUPERUNIQUE_WARDEN_42 = 42; // the act-5 hunt's target
constexpr int32_t SUPERUNIQUE_WARDEN_43 = 43; // 43 to 45: the ritual's altar guards
constexpr int32_t SUPERUNIQUE_WARDEN_44 = 44;
constexpr int32_t SUPERUNIQUE_WARDEN_45 = 45;
constexpr int32_t SUPERUNIQUE_WARDEN_60 = 60; // the prisoner quest's boss
constexpr int32_t SUPERUNIQUE_WARDEN_61 = 61; // 61 to 65: the wave master's waves
constexpr int32_t SUPERUNIQUE_WARDEN_62 = 62;
constexpr int32_t SUPERUNIQUE_WARDEN_63 = 63;
constexpr int32_t SUPERUNIQUE_WARDEN_64 = 64;
constexpr int32_t SUPERUNIQUE_WARDEN_65 = 65;

// ---------------------------------------------------------------------------
// Monster modifiers (rows of "monumod"; each name is MONUMOD_ and its row's
// uniquemod in capitals)
// ---------------------------------------------------------------------------
constexpr int32_t MONUMOD_NONE = 0;      // an empty slot
constexpr int32_t MONUMOD_RANDNAME = 1;  // the boss's name seed
constexpr int32_t MONUMOD_LIFESCALE = 2; // more life
constexpr int32_t MONUMOD_LIGHTMULTIPLY = 3;
constexpr int32_t MONUMOD_LEVELRAISE = 4;  // three levels up
constexpr int32_t MONUMOD_EXTRASTRONG = 5; // more damage and attack rating
constexpr int32_t MONUMOD_FASTMOVE = 6;    // faster
constexpr int32_t MONUMOD_CURSEONHIT = 7;  // curses around it when it hits
constexpr int32_t MONUMOD_RESISTANT = 8;   // resists fire, cold and lightning
constexpr int32_t MONUMOD_FIREBLAST = 9;   // fire damage; bursts into flame at death
constexpr int32_t MONUMOD_DEATHMISSILE = 10;
constexpr int32_t MONUMOD_PLACED = 11;
constexpr int32_t MONUMOD_HITBONUS = 12;
constexpr int32_t MONUMOD_HITBONUSBOSS = 13;
constexpr int32_t MONUMOD_AREALEVEL = 14;    // takes the level of its area
constexpr int32_t MONUMOD_OWNERBOUND = 15;   // dies with its owner
constexpr int32_t MONUMOD_CHAMPIONTYPE = 16; // the modifier the population's champions get
constexpr int32_t MONUMOD_SPARKCROSS = 17;
constexpr int32_t MONUMOD_RIMERING = 18;
constexpr int32_t MONUMOD_HIRELING = 19; // a hireling's damage
constexpr int32_t MONUMOD_FROSTCROSS = 20;
constexpr int32_t MONUMOD_TIMEDDEATH = 21; // dies when its time is up
constexpr int32_t MONUMOD_BOSSMARK = 22;   // a superunique or quest boss: its death runs its class's effect
constexpr int32_t MONUMOD_VENOMCROSS = 23;
constexpr int32_t MONUMOD_KNOCKFLASK = 24;      // knocks potions from the belt
constexpr int32_t MONUMOD_DRAINWELL = 25;       // drains mana
constexpr int32_t MONUMOD_FLEEING = 26;         // flees when hurt
constexpr int32_t MONUMOD_SHIFTINGELEMENT = 27; // rolls an element
constexpr int32_t MONUMOD_STONEWARD = 28;       // twice the defense, physical resistance
constexpr int32_t MONUMOD_VOLLEYSHOT = 29;
constexpr int32_t MONUMOD_AURABORNE = 30; // casts an aura
constexpr int32_t MONUMOD_FIXEDBURST = 31;
constexpr int32_t MONUMOD_ELEMENTBURST = 32;
constexpr int32_t MONUMOD_TYPEDBURST = 33;
constexpr int32_t MONUMOD_REVIVING = 34;
constexpr int32_t MONUMOD_DEATHSTATE = 35;
constexpr int32_t MONUMOD_BERSERKER = 36;
constexpr int32_t MONUMOD_SWIFT = 37;
constexpr int32_t MONUMOD_HULKING = 38;
constexpr int32_t MONUMOD_FRAIL = 39;
constexpr int32_t MONUMOD_DEATHSPAWN = 40;
constexpr int32_t MONUMOD_AIRESTART = 41; // restarts its AI
constexpr int32_t MONUMOD_OWNERRING = 42;
constexpr int32_t MONUMOD_RESERVED43 = 43; // the last row; no code gives it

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
// Elemental types (rows of the "elemtypes" code list, each named by the word
// for its code: shck LIGHTNING, arc MAGIC, frst COLD, tox POISON, lfdr, mndr
// and stdr the drains, daze STUN, blaz BURNING, ice FREEZE)
// ---------------------------------------------------------------------------
constexpr int32_t ELEMTYPE_PHYSICAL = 0; // no element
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

// ---------------------------------------------------------------------------
// Monster modes (rows of "monmode"; each name is MONMODE_ and its row's name
// in capitals, without spaces)
// ---------------------------------------------------------------------------
constexpr int32_t MONMODE_DEATH = 0; // dying
constexpr int32_t MONMODE_NEUTRAL = 1;
constexpr int32_t MONMODE_WALK = 2;
constexpr int32_t MONMODE_GETHIT = 3;
constexpr int32_t MONMODE_ATTACK1 = 4;
constexpr int32_t MONMODE_ATTACK2 = 5;
constexpr int32_t MONMODE_BLOCK = 6;
constexpr int32_t MONMODE_CAST = 7;
constexpr int32_t MONMODE_SKILL1 = 8;
constexpr int32_t MONMODE_SKILL2 = 9;
constexpr int32_t MONMODE_SKILL3 = 10;
constexpr int32_t MONMODE_SKILL4 = 11;
constexpr int32_t MONMODE_DEAD = 12; // lying dead
constexpr int32_t MONMODE_KNOCKBACK = 13;
constexpr int32_t MONMODE_SEQUENCE = 14;
constexpr int32_t MONMODE_RUN = 15;
constexpr int32_t NUM_MONMODES = 16; // the rows of the table, each with a direction count
static_assert(NUM_MONMODES == MONMODE_RUN + 1);

// ---------------------------------------------------------------------------
// Player modes (rows of "plrmode"; each name is PMODE_ and its row's name in
// capitals, without spaces)
// ---------------------------------------------------------------------------
constexpr int32_t PMODE_DEATH = 0; // dying
constexpr int32_t PMODE_NEUTRAL = 1;
constexpr int32_t PMODE_WALK = 2;
constexpr int32_t PMODE_RUN = 3; // in and out of town
constexpr int32_t PMODE_GETHIT = 4;
constexpr int32_t PMODE_TOWNNEUTRAL = 5;
constexpr int32_t PMODE_TOWNWALK = 6;
constexpr int32_t PMODE_ATTACK1 = 7;
constexpr int32_t PMODE_ATTACK2 = 8;
constexpr int32_t PMODE_BLOCK = 9;
constexpr int32_t PMODE_CAST = 10;
constexpr int32_t PMODE_THROW = 11;
constexpr int32_t PMODE_KICK = 12;
constexpr int32_t PMODE_SKILL1 = 13;
constexpr int32_t PMODE_SKILL2 = 14;
constexpr int32_t PMODE_SKILL3 = 15;
constexpr int32_t PMODE_SKILL4 = 16;
constexpr int32_t PMODE_DEAD = 17; // lying dead
constexpr int32_t PMODE_SEQUENCE = 18;
constexpr int32_t PMODE_KNOCKBACK = 19;

// ---------------------------------------------------------------------------
// Object modes (rows of "objmode"; each name is OBJECTMODE_ and its row's
// name in capitals, without spaces). Every class shares the first three;
// the special modes mean what each kind of object says.
// ---------------------------------------------------------------------------
constexpr int32_t OBJECTMODE_NEUTRAL = 0; // closed, untouched
constexpr int32_t OBJECTMODE_OPERATING = 1;
constexpr int32_t OBJECTMODE_OPENED = 2;
constexpr int32_t OBJECTMODE_SPECIAL1 = 3;
constexpr int32_t OBJECTMODE_SPECIAL2 = 4;
constexpr int32_t OBJECTMODE_SPECIAL3 = 5;
constexpr int32_t OBJECTMODE_SPECIAL4 = 6;
constexpr int32_t OBJECTMODE_SPECIAL5 = 7;
