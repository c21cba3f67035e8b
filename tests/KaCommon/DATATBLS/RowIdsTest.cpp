// Every row id the code names in RowIds.h is the row of that name in the
// bundled tables: a state or stat constant is its row's name in capitals,
// a monster class, missile or skill constant its prefix and its row's name
// in capitals; an object constant its row's name in words.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "support/BundledTables.h"
#include "support/TestSupport.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace RowIdsTestLocal
{

namespace
{

struct SNAMEDROW
{
    int nId;
    const char* szRow; // the name in the table's first column
};

// States: the row name is the constant's name after STATE_, in lower case.
const std::vector<SNAMEDROW> kStates = {
    {STATE_NONE, "none"},
    {STATE_FROZEN, "frozen"},
    {STATE_POISONED, "poisoned"},
    {STATE_CORPSE, "corpse"},
    {STATE_CHILLED, "chilled"},
    {STATE_CHANNELING, "channeling"},
    {STATE_STATEMISSILE, "statemissile"},
    {STATE_STAGGERED, "staggered"},
    {STATE_CHARGING, "charging"},
    {STATE_SHAPE_HOUND, "shape_hound"},
    {STATE_STUNNED, "stunned"},
    {STATE_HARDENED, "hardened"},
    {STATE_SLOWED, "slowed"},
    {STATE_RALLIED, "rallied"},
    {STATE_SHAPE_BOAR, "shape_boar"},
    {STATE_SHAPE_SHADE, "shape_shade"},
    {STATE_FERVOR, "fervor"},
    {STATE_SANCTIFY, "sanctify"},
    {STATE_FESTERING, "festering"},
    {STATE_DOMINATED, "dominated"},
    {STATE_UNINTERRUPTABLE, "uninterruptable"},
    {STATE_BEWILDER, "bewilder"},
    {STATE_CURSEWARD, "curseward"},
    {STATE_HOBBLED, "hobbled"},
    {STATE_BLEEDING, "bleeding"},
    {STATE_WEAVE, "weave"},
    {STATE_DUCK, "duck"},
    {STATE_SWERVE, "swerve"},
    {STATE_EXPOSED, "exposed"},
    {STATE_AURAACTIVE, "auraactive"},
    {STATE_NEXTHIT, "nexthit"},
    {STATE_MISSILESLOW, "missileslow"},
    {STATE_POISED, "poised"},
    {STATE_BRACED, "braced"},
    {STATE_DOOMED, "doomed"},
    {STATE_MINION, "minion"},
    {STATE_REVIVED, "revived"},
    {STATE_SUMMONTIER, "summontier"},
    {STATE_OWNED, "owned"},
    {STATE_CONSUMED, "consumed"},
    {STATE_HEALING, "healing"},
    {STATE_BULWARK, "bulwark"},
    {STATE_PORTALSAFE, "portalsafe"},
    {STATE_EXPLODED, "exploded"},
    {STATE_ALIGNMENT, "alignment"},
    {STATE_MANARESTORE, "manarestore"},
    {STATE_NUMBED, "numbed"},
    {STATE_WARPED, "warped"},
    {STATE_LEVELADJUST, "leveladjust"},
    {STATE_DEATHSPAWN, "deathspawn"},
    {STATE_BLOODPACT, "bloodpact"},
    {STATE_BURNING, "burning"},
    {STATE_CORPSECLAIMED, "corpseclaimed"},
    {STATE_COOLDOWN, "cooldown"},
    {STATE_SHRINE_FLAME, "shrine_flame"},
    {STATE_SHRINE_VENOM, "shrine_venom"},
    {STATE_SHRINE_SKILL, "shrine_skill"},
    {STATE_SATED, "sated"},
    {STATE_MENDED, "mended"},
    {STATE_RESHAPED, "reshaped"},
    {STATE_MOUNTED, "mounted"},
    {STATE_VEILED, "veiled"},
    {STATE_CONJURED, "conjured"},
    {STATE_LINGERING, "lingering"},
    {STATE_ITEMSET1, "itemset1"},
    {STATE_RUNEWORD, "runeword"},
    {STATE_TAGGED, "tagged"},
};

// Stats: the row name is the constant's name after STAT_, in lower case.
const std::vector<SNAMEDROW> kStats = {
    {STAT_STRENGTH, "strength"},
    {STAT_ENERGY, "energy"},
    {STAT_DEXTERITY, "dexterity"},
    {STAT_VITALITY, "vitality"},
    {STAT_UNSPENT_STAT_POINTS, "unspent_stat_points"},
    {STAT_UNSPENT_SKILL_POINTS, "unspent_skill_points"},
    {STAT_LIFE, "life"},
    {STAT_MAX_LIFE, "max_life"},
    {STAT_MANA, "mana"},
    {STAT_MAX_MANA, "max_mana"},
    {STAT_STAMINA, "stamina"},
    {STAT_MAX_STAMINA, "max_stamina"},
    {STAT_LEVEL, "level"},
    {STAT_EXPERIENCE, "experience"},
    {STAT_GOLD, "gold"},
    {STAT_STASH_GOLD, "stash_gold"},
    {STAT_DEFENSE_PERCENT, "defense_percent"},
    {STAT_MAX_DAMAGE_PERCENT, "max_damage_percent"},
    {STAT_MIN_DAMAGE_PERCENT, "min_damage_percent"},
    {STAT_ATTACK_RATING, "attack_rating"},
    {STAT_BLOCK_CHANCE, "block_chance"},
    {STAT_MIN_DAMAGE, "min_damage"},
    {STAT_MAX_DAMAGE, "max_damage"},
    {STAT_TWOHAND_MIN_DAMAGE, "twohand_min_damage"},
    {STAT_TWOHAND_MAX_DAMAGE, "twohand_max_damage"},
    {STAT_DAMAGE_PERCENT, "damage_percent"},
    {STAT_MANA_REGEN_PER_FRAME, "mana_regen_per_frame"},
    {STAT_MANA_REGEN_PERCENT, "mana_regen_percent"},
    {STAT_STAMINA_REGEN_PERCENT, "stamina_regen_percent"},
    {STAT_LAST_EXPERIENCE_GAIN, "last_experience_gain"},
    {STAT_LEVEL_EXPERIENCE, "level_experience"},
    {STAT_DEFENSE, "defense"},
    {STAT_DEFENSE_VS_MISSILES, "defense_vs_missiles"},
    {STAT_DEFENSE_VS_MELEE, "defense_vs_melee"},
    {STAT_DAMAGE_REDUCTION, "damage_reduction"},
    {STAT_MAGIC_DAMAGE_REDUCTION, "magic_damage_reduction"},
    {STAT_DAMAGE_RESIST_PERCENT, "damage_resist_percent"},
    {STAT_FIRE_RESIST, "fire_resist"},
    {STAT_LIGHTNING_RESIST, "lightning_resist"},
    {STAT_COLD_RESIST, "cold_resist"},
    {STAT_MAGIC_RESIST, "magic_resist"},
    {STAT_POISON_RESIST, "poison_resist"},
    {STAT_FIRE_MAX_RESIST, "fire_max_resist"},
    {STAT_LIGHTNING_MAX_RESIST, "lightning_max_resist"},
    {STAT_COLD_MAX_RESIST, "cold_max_resist"},
    {STAT_MAGIC_MAX_RESIST, "magic_max_resist"},
    {STAT_POISON_MAX_RESIST, "poison_max_resist"},
    {STAT_FIRE_ABSORB_PERCENT, "fire_absorb_percent"},
    {STAT_FIRE_ABSORB, "fire_absorb"},
    {STAT_LIGHTNING_ABSORB_PERCENT, "lightning_absorb_percent"},
    {STAT_LIGHTNING_ABSORB, "lightning_absorb"},
    {STAT_MAGIC_ABSORB_PERCENT, "magic_absorb_percent"},
    {STAT_MAGIC_ABSORB, "magic_absorb"},
    {STAT_COLD_ABSORB_PERCENT, "cold_absorb_percent"},
    {STAT_COLD_ABSORB, "cold_absorb"},
    {STAT_FIRE_MIN_DAMAGE, "fire_min_damage"},
    {STAT_FIRE_MAX_DAMAGE, "fire_max_damage"},
    {STAT_LIGHTNING_MIN_DAMAGE, "lightning_min_damage"},
    {STAT_LIGHTNING_MAX_DAMAGE, "lightning_max_damage"},
    {STAT_MAGIC_MIN_DAMAGE, "magic_min_damage"},
    {STAT_MAGIC_MAX_DAMAGE, "magic_max_damage"},
    {STAT_COLD_MIN_DAMAGE, "cold_min_damage"},
    {STAT_COLD_MAX_DAMAGE, "cold_max_damage"},
    {STAT_COLD_LENGTH, "cold_length"},
    {STAT_POISON_MIN_DAMAGE, "poison_min_damage"},
    {STAT_POISON_MAX_DAMAGE, "poison_max_damage"},
    {STAT_POISON_LENGTH, "poison_length"},
    {STAT_LIFE_DRAIN_MIN, "life_drain_min"},
    {STAT_LIFE_DRAIN_MAX, "life_drain_max"},
    {STAT_MANA_DRAIN_MIN, "mana_drain_min"},
    {STAT_MANA_DRAIN_MAX, "mana_drain_max"},
    {STAT_STAMINA_DRAIN_MIN, "stamina_drain_min"},
    {STAT_STAMINA_DRAIN_MAX, "stamina_drain_max"},
    {STAT_STUN_LENGTH, "stun_length"},
    {STAT_VELOCITY_PERCENT, "velocity_percent"},
    {STAT_ATTACK_RATE, "attack_rate"},
    {STAT_OTHER_ANIM_RATE, "other_anim_rate"},
    {STAT_QUANTITY, "quantity"},
    {STAT_BONUS_VALUE, "bonus_value"},
    {STAT_DURABILITY, "durability"},
    {STAT_MAX_DURABILITY, "max_durability"},
    {STAT_LIFE_REGEN_PER_FRAME, "life_regen_per_frame"},
    {STAT_GOLD_FIND_PERCENT, "gold_find_percent"},
    {STAT_MAGIC_FIND_PERCENT, "magic_find_percent"},
    {STAT_CLASS_SKILL_LEVELS, "class_skill_levels"},
    {STAT_ABSORB_POOL_PERCENT, "absorb_pool_percent"},
    {STAT_EXPERIENCE_PERCENT, "experience_percent"},
    {STAT_PRICE_REDUCTION_PERCENT, "price_reduction_percent"},
    {STAT_REQUIREMENT_PERCENT, "requirement_percent"},
    {STAT_REQUIRED_LEVEL_CHANGE, "required_level_change"},
    {STAT_ATTACK_SPEED_PERCENT, "attack_speed_percent"},
    {STAT_LAST_BLOCK_FRAME, "last_block_frame"},
    {STAT_WALK_RUN_SPEED_PERCENT, "walk_run_speed_percent"},
    {STAT_GRANTED_SKILL_LEVEL, "granted_skill_level"},
    {STAT_GRANTED_STATE, "granted_state"},
    {STAT_HIT_RECOVERY_PERCENT, "hit_recovery_percent"},
    {STAT_PLAYER_COUNT, "player_count"},
    {STAT_POISON_LENGTH_OVERRIDE, "poison_length_override"},
    {STAT_BLOCK_RATE_PERCENT, "block_rate_percent"},
    {STAT_PIERCE_UNDEAD, "pierce_undead"},
    {STAT_PIERCE_DEMON, "pierce_demon"},
    {STAT_CAST_RATE_PERCENT, "cast_rate_percent"},
    {STAT_PIERCE_OTHER, "pierce_other"},
    {STAT_CLASS_SKILL_LEVEL, "class_skill_level"},
    {STAT_CURSE_RESIST_PERCENT, "curse_resist_percent"},
    {STAT_AILMENT_LENGTH_REDUCTION, "ailment_length_reduction"},
    {STAT_FLAT_PHYSICAL_DAMAGE, "flat_physical_damage"},
    {STAT_IGNORE_TARGET_DEFENSE, "ignore_target_defense"},
    {STAT_TARGET_DEFENSE_IGNORED_PERCENT, "target_defense_ignored_percent"},
    {STAT_PREVENT_MONSTER_HEAL, "prevent_monster_heal"},
    {STAT_HALF_FREEZE_LENGTH, "half_freeze_length"},
    {STAT_ATTACK_RATING_PERCENT, "attack_rating_percent"},
    {STAT_TARGET_DEFENSE_CHANGE, "target_defense_change"},
    {STAT_DEMON_DAMAGE_PERCENT, "demon_damage_percent"},
    {STAT_UNDEAD_DAMAGE_PERCENT, "undead_damage_percent"},
    {STAT_DEMON_ATTACK_RATING, "demon_attack_rating"},
    {STAT_UNDEAD_ATTACK_RATING, "undead_attack_rating"},
    {STAT_QUANTITY_REPLENISH, "quantity_replenish"},
    {STAT_ELEMENTAL_SKILL_LEVEL, "elemental_skill_level"},
    {STAT_ALL_SKILL_LEVELS, "all_skill_levels"},
    {STAT_RETURNED_DAMAGE_PERCENT, "returned_damage_percent"},
    {STAT_FREEZE_TARGET, "freeze_target"},
    {STAT_KICK_DAMAGE, "kick_damage"},
    {STAT_DEADLY_STRIKE_CHANCE, "deadly_strike_chance"},
    {STAT_SLOW_STRENGTH, "slow_strength"},
    {STAT_ITEM_AURA_LEVEL, "item_aura_level"},
    {STAT_INDESTRUCTIBLE, "indestructible"},
    {STAT_CANNOT_BE_FROZEN, "cannot_be_frozen"},
    {STAT_STAMINA_DRAIN_PERCENT, "stamina_drain_percent"},
    {STAT_PIERCE_CHANCE, "pierce_chance"},
    {STAT_MAGIC_ARROWS, "magic_arrows"},
    {STAT_EXPLOSIVE_ARROWS, "explosive_arrows"},
    {STAT_THROW_MIN_DAMAGE, "throw_min_damage"},
    {STAT_THROW_MAX_DAMAGE, "throw_max_damage"},
    {STAT_MISSILE_VELOCITY_PERCENT, "missile_velocity_percent"},
    {STAT_MODE_INTERRUPT_CHANCE, "mode_interrupt_chance"},
    {STAT_PIERCE_CHANCE_BONUS, "pierce_chance_bonus"},
    {STAT_STATE_STACK_COUNT, "state_stack_count"},
    {STAT_DEFENSE_PERCENT_BONUS, "defense_percent_bonus"},
    {STAT_ALIGNMENT, "alignment"},
    {STAT_LAST_DEATH_GOLD_LOSS, "last_death_gold_loss"},
    {STAT_LEVEL_BEFORE_ADJUST, "level_before_adjust"},
    {STAT_MAX_LIFE_BEFORE_ADJUST, "max_life_before_adjust"},
    {STAT_OVERLAY_ID, "overlay_id"},
    {STAT_MONSTER_TYPE_ATTACK_RATING, "monster_type_attack_rating"},
    {STAT_MONSTER_TYPE_DAMAGE_PERCENT, "monster_type_damage_percent"},
    {STAT_DEFENSE_PERCENT_EXTRA, "defense_percent_extra"},
    {STAT_SKILL_TAB_LEVEL, "skill_tab_level"},
    {STAT_SOCKETS, "sockets"},
    {STAT_CHARGED_SKILL, "charged_skill"},
    {STAT_DURABILITY_REPLENISH_RATE, "durability_replenish_rate"},
    {STAT_QUANTITY_REPLENISH_RATE, "quantity_replenish_rate"},
    {STAT_MAX_STACK_BONUS, "max_stack_bonus"},
    {STAT_BURNING_LENGTH, "burning_length"},
    {STAT_BURNING_MIN_DAMAGE, "burning_min_damage"},
    {STAT_BURNING_MAX_DAMAGE, "burning_max_damage"},
    {STAT_TO_HIT_BONUS, "to_hit_bonus"},
    {STAT_POISON_LENGTH_DIVISOR, "poison_length_divisor"},
    {STAT_DAMAGE_RATE, "damage_rate"},
    {STAT_COUNTER, "counter"},
    {STAT_FIRE_MASTERY_PERCENT, "fire_mastery_percent"},
    {STAT_LIGHTNING_MASTERY_PERCENT, "lightning_mastery_percent"},
    {STAT_COLD_MASTERY_PERCENT, "cold_mastery_percent"},
    {STAT_POISON_MASTERY_PERCENT, "poison_mastery_percent"},
    {STAT_FIRE_PIERCE, "fire_pierce"},
    {STAT_LIGHTNING_PIERCE, "lightning_pierce"},
    {STAT_COLD_PIERCE, "cold_pierce"},
    {STAT_POISON_PIERCE, "poison_pierce"},
    {STAT_CRITICAL_STRIKE_CHANCE, "critical_strike_chance"},
    {STAT_DODGE_CHANCE, "dodge_chance"},
    {STAT_AVOID_CHANCE, "avoid_chance"},
    {STAT_EVADE_CHANCE, "evade_chance"},
    {STAT_ITEMTYPE_ATTACK_RATING_PERCENT, "itemtype_attack_rating_percent"},
    {STAT_THROW_ITEMTYPE_ATTACK_RATING_PERCENT, "throw_itemtype_attack_rating_percent"},
    {STAT_ITEMTYPE_BLOCK_CHANCE, "itemtype_block_chance"},
    {STAT_PET_RESIST_BONUS, "pet_resist_bonus"},
    {STAT_STATE_SKILL_ID, "state_skill_id"},
    {STAT_STATE_SKILL_LEVEL, "state_skill_level"},
    {STAT_LIFE_SCALE_SHOWN, "life_scale_shown"},
    {STAT_OWNER_TYPE, "owner_type"},
    {STAT_OWNER_ID, "owner_id"},
    {STAT_CHANGED_CLASS, "changed_class"},
    {STAT_QUEST_DIFFICULTY, "quest_difficulty"},
    {STAT_MAGIC_MASTERY_PERCENT, "magic_mastery_percent"},
};

// Objects: the row name is Obj and the words after OBJECT_, capitalised.
const std::vector<SNAMEDROW> kObjects = {
    {OBJECT_SCROLL_STAND, "ObjScrollStand"},
    {OBJECT_TOWN_PORTAL, "ObjTownPortal"},
    {OBJECT_LASTING_PORTAL, "ObjLastingPortal"},
    {OBJECT_RING_PORTAL, "ObjRingPortal"},
    {OBJECT_GUARDIAN_SHRINE, "ObjGuardianShrine"},
    {OBJECT_CHAMBER_WAY, "ObjChamberWay"},
    {OBJECT_WAYSIDE_SHRINE, "ObjWaysideShrine"},
    {OBJECT_CONTAINER_A, "ObjContainerA"},
    {OBJECT_CONTAINER_B, "ObjContainerB"},
    {OBJECT_RITUAL_WIN, "ObjRitualWin"},
    {OBJECT_HEALER_GATE, "ObjHealerGate"},
    {OBJECT_ASH_PORTAL, "ObjAshPortal"},
    {OBJECT_WOODEN_CAGE, "ObjWoodenCage"},
    {OBJECT_STAKE_A, "ObjStakeA"},
    {OBJECT_WELL, "ObjWell"},
    {OBJECT_BUSH, "ObjBush"},
    {OBJECT_CANDLE, "ObjCandle"},
    {OBJECT_ASH_MARKER, "ObjAshMarker"},
    {OBJECT_STAFF_SOCKET, "ObjStaffSocket"},
    {OBJECT_WAY_OUT, "ObjWayOut"},
    {OBJECT_STASH, "ObjStash"},
    {OBJECT_TOMB_SIGN_66, "ObjTombSign66"},
    {OBJECT_TOMB_SIGN_67, "ObjTombSign67"},
    {OBJECT_TOMB_SIGN_68, "ObjTombSign68"},
    {OBJECT_TOMB_SIGN_69, "ObjTombSign69"},
    {OBJECT_TOMB_SIGN_70, "ObjTombSign70"},
    {OBJECT_TOMB_SIGN_71, "ObjTombSign71"},
    {OBJECT_TOMB_SIGN_72, "ObjTombSign72"},
    {OBJECT_PASSAGE, "ObjPassage"},
    {OBJECT_ALTAR, "ObjAltar"},
    {OBJECT_HIDDEN_STAIRS, "ObjHiddenStairs"},
    {OBJECT_ASH_SPAWN_POINT, "ObjAshSpawnPoint"},
    {OBJECT_LAMP, "ObjLamp"},
    {OBJECT_HOLD_MARKER_LIT, "ObjHoldMarkerLit"},
    {OBJECT_WAY_MARK, "ObjWayMark"},
    {OBJECT_STONE_PILLAR_BASE, "ObjStonePillarBase"},
    {OBJECT_EMBER_PILLAR_BASE, "ObjEmberPillarBase"},
};

// Monster classes, missiles and skills: the constant is the prefix and the row's
// name in capitals, each character other than a letter or digit as '_'.
struct SRULEROW
{
    int nId;
    const char* szConstant;
};

const std::vector<SRULEROW> kMonsters = {
    {MONSTER_KESTREL, "MONSTER_KESTREL"},
    {MONSTER_THRALL, "MONSTER_THRALL"},
    {MONSTER_ROOTLING, "MONSTER_ROOTLING"},
    {MONSTER_QUILL_HOUND, "MONSTER_QUILL_HOUND"},
    {MONSTER_HORDE_RUNT, "MONSTER_HORDE_RUNT"},
    {MONSTER_DUNE_STRIDER, "MONSTER_DUNE_STRIDER"},
    {MONSTER_BOG_BLOATER, "MONSTER_BOG_BLOATER"},
    {MONSTER_DESERT_WARDEN, "MONSTER_DESERT_WARDEN"},
    {MONSTER_TOWN_SMITH, "MONSTER_TOWN_SMITH"},
    {MONSTER_EMBER_WISP, "MONSTER_EMBER_WISP"},
    {MONSTER_STONE_SENTINEL, "MONSTER_STONE_SENTINEL"},
    {MONSTER_SCRAP_COLOSSUS, "MONSTER_SCRAP_COLOSSUS"},
    {MONSTER_DUSK_DOUBLE, "MONSTER_DUSK_DOUBLE"},
    {MONSTER_ECHO_WISP, "MONSTER_ECHO_WISP"},
    {MONSTER_CROSS_CRAWLER, "MONSTER_CROSS_CRAWLER"},
    {MONSTER_COLUMN_HATCHLING, "MONSTER_COLUMN_HATCHLING"},
    {MONSTER_HORNED_CHARGER, "MONSTER_HORNED_CHARGER"},
    {MONSTER_CRAG_LEAPER, "MONSTER_CRAG_LEAPER"},
    {MONSTER_HIVE_DRONE, "MONSTER_HIVE_DRONE"},
    {MONSTER_CLIFF_HATCHLING, "MONSTER_CLIFF_HATCHLING"},
    {MONSTER_BOUND_CAPTIVE, "MONSTER_BOUND_CAPTIVE"},
    {MONSTER_BROAD_CRAWLER, "MONSTER_BROAD_CRAWLER"},
    {MONSTER_SQUAT_CRAWLER, "MONSTER_SQUAT_CRAWLER"},
    {MONSTER_RATTLE_ARCHER, "MONSTER_RATTLE_ARCHER"},
    {MONSTER_CARAVAN_SMITH, "MONSTER_CARAVAN_SMITH"},
    {MONSTER_CARAVAN_GUIDE, "MONSTER_CARAVAN_GUIDE"},
    {MONSTER_SUN_WHELP, "MONSTER_SUN_WHELP"},
    {MONSTER_WAR_BULL, "MONSTER_WAR_BULL"},
    {MONSTER_SUN_CUB, "MONSTER_SUN_CUB"},
    {MONSTER_SEWER_HIEROPHANT, "MONSTER_SEWER_HIEROPHANT"},
    {MONSTER_TRAP_LURKER, "MONSTER_TRAP_LURKER"},
    {MONSTER_ASH_LORD, "MONSTER_ASH_LORD"},
    {MONSTER_TOMB_KEEPER, "MONSTER_TOMB_KEEPER"},
    {MONSTER_TOMB_SERVANT, "MONSTER_TOMB_SERVANT"},
    {MONSTER_FORTUNE_TELLER, "MONSTER_FORTUNE_TELLER"},
    {MONSTER_REED_SHAMAN, "MONSTER_REED_SHAMAN"},
    {MONSTER_FREED_SCOUT, "MONSTER_FREED_SCOUT"},
    {MONSTER_WANDERING_BARD, "MONSTER_WANDERING_BARD"},
    {MONSTER_DROWNED_MATRON, "MONSTER_DROWNED_MATRON"},
    {MONSTER_ROAD_WANDERER, "MONSTER_ROAD_WANDERER"},
    {MONSTER_BOW_HIRELING, "MONSTER_BOW_HIRELING"},
    {MONSTER_COLUMN_NEST, "MONSTER_COLUMN_NEST"},
    {MONSTER_GORE_COLOSSUS, "MONSTER_GORE_COLOSSUS"},
    {MONSTER_FORGED_COLOSSUS, "MONSTER_FORGED_COLOSSUS"},
    {MONSTER_SUN_HATCHLING, "MONSTER_SUN_HATCHLING"},
    {MONSTER_SUN_BROOD, "MONSTER_SUN_BROOD"},
    {MONSTER_PATCHWORK_BRUTE, "MONSTER_PATCHWORK_BRUTE"},
    {MONSTER_PATCHWORK_TWINS, "MONSTER_PATCHWORK_TWINS"},
    {MONSTER_PLATED_CRAWLER, "MONSTER_PLATED_CRAWLER"},
    {MONSTER_WISP_FONT, "MONSTER_WISP_FONT"},
    {MONSTER_VAULT_GUARDIAN, "MONSTER_VAULT_GUARDIAN"},
    {MONSTER_ASH_CONSORT, "MONSTER_ASH_CONSORT"},
    {MONSTER_CLIFF_NEST, "MONSTER_CLIFF_NEST"},
    {MONSTER_SPEAR_HIRELING, "MONSTER_SPEAR_HIRELING"},
    {MONSTER_CLOSING_WALL, "MONSTER_CLOSING_WALL"},
    {MONSTER_SHIELD_HIRELING, "MONSTER_SHIELD_HIRELING"},
    {MONSTER_RAISED_THRALL, "MONSTER_RAISED_THRALL"},
    {MONSTER_RAISED_SHADE, "MONSTER_RAISED_SHADE"},
    {MONSTER_HOARD_KEEPER, "MONSTER_HOARD_KEEPER"},
    {MONSTER_NEST_SKITTER, "MONSTER_NEST_SKITTER"},
    {MONSTER_NEST_CREEPER, "MONSTER_NEST_CREEPER"},
    {MONSTER_FREED_SPIRIT, "MONSTER_FREED_SPIRIT"},
    {MONSTER_REED_CHIEFTAIN, "MONSTER_REED_CHIEFTAIN"},
    {MONSTER_BOG_SPRINTER, "MONSTER_BOG_SPRINTER"},
    {MONSTER_TWIN_CLAW_STALKER, "MONSTER_TWIN_CLAW_STALKER"},
    {MONSTER_TWIN_CLAW_PROWLER, "MONSTER_TWIN_CLAW_PROWLER"},
    {MONSTER_LOYAL_HOUND, "MONSTER_LOYAL_HOUND"},
    {MONSTER_STONE_PILLAR, "MONSTER_STONE_PILLAR"},
    {MONSTER_EMBER_PILLAR, "MONSTER_EMBER_PILLAR"},
    {MONSTER_SHIELD_BRUTE, "MONSTER_SHIELD_BRUTE"},
    {MONSTER_SHIFTING_HUSK, "MONSTER_SHIFTING_HUSK"},
    {MONSTER_HUSK_CRADLE, "MONSTER_HUSK_CRADLE"},
    {MONSTER_STRAY_SPAWN, "MONSTER_STRAY_SPAWN"},
    {MONSTER_RUNESMITH, "MONSTER_RUNESMITH"},
    {MONSTER_CHRONICLER, "MONSTER_CHRONICLER"},
    {MONSTER_PEDDLER, "MONSTER_PEDDLER"},
    {MONSTER_ICE_WANDERER, "MONSTER_ICE_WANDERER"},
    {MONSTER_BROOD_NEST, "MONSTER_BROOD_NEST"},
    {MONSTER_CHAINED_PRISONER, "MONSTER_CHAINED_PRISONER"},
    {MONSTER_BROOD_CALLER, "MONSTER_BROOD_CALLER"},
    {MONSTER_PIT_KEEPER, "MONSTER_PIT_KEEPER"},
    {MONSTER_PIT_JUMPER, "MONSTER_PIT_JUMPER"},
    {MONSTER_MIRE_WARDEN, "MONSTER_MIRE_WARDEN"},
    {MONSTER_SUMMIT_HERALD, "MONSTER_SUMMIT_HERALD"},
    {MONSTER_HORDE_CALLER, "MONSTER_HORDE_CALLER"},
    {MONSTER_GRAVE_MITE, "MONSTER_GRAVE_MITE"},
    {MONSTER_HERALD_SHADE, "MONSTER_HERALD_SHADE"},
    {MONSTER_GUARD_HIRELING, "MONSTER_GUARD_HIRELING"},
    {MONSTER_WARDEN_HIRELING, "MONSTER_WARDEN_HIRELING"},
    {MONSTER_HORDE_RUNNER, "MONSTER_HORDE_RUNNER"},
    {MONSTER_EMBERHULK_DOUBLE, "MONSTER_EMBERHULK_DOUBLE"},
    {MONSTER_HERBWIFE, "MONSTER_HERBWIFE"},
    {MONSTER_WATCH_CAPTAIN, "MONSTER_WATCH_CAPTAIN"},
    {MONSTER_VILLAGE_ELDER, "MONSTER_VILLAGE_ELDER"},
    {MONSTER_FIELD_PHYSICIAN, "MONSTER_FIELD_PHYSICIAN"},
    {MONSTER_APOTHECARY, "MONSTER_APOTHECARY"},
    {MONSTER_OASIS_KEEPER, "MONSTER_OASIS_KEEPER"},
    {MONSTER_SKY_WARDEN, "MONSTER_SKY_WARDEN"},
    {MONSTER_DOCK_MASTER, "MONSTER_DOCK_MASTER"},
    {MONSTER_HARBOR_SMITH, "MONSTER_HARBOR_SMITH"},
    {MONSTER_OLD_SCHOLAR, "MONSTER_OLD_SCHOLAR"},
    {MONSTER_BOG_ELDER, "MONSTER_BOG_ELDER"},
    {MONSTER_PASSAGE_GUIDE, "MONSTER_PASSAGE_GUIDE"},
    {MONSTER_GATE_GUARDIAN, "MONSTER_GATE_GUARDIAN"},
    {MONSTER_HARBOR_WALKER, "MONSTER_HARBOR_WALKER"},
    {MONSTER_DESERT_WANDERER, "MONSTER_DESERT_WANDERER"},
    {MONSTER_PALACE_SCRIBE, "MONSTER_PALACE_SCRIBE"},
    {MONSTER_STOCKADE_JAILER, "MONSTER_STOCKADE_JAILER"},
    {MONSTER_MOUNTAIN_HEALER, "MONSTER_MOUNTAIN_HEALER"},
    {MONSTER_SHIELD_MARSHAL, "MONSTER_SHIELD_MARSHAL"},
    {MONSTER_HOLD_STEWARD, "MONSTER_HOLD_STEWARD"},
    {MONSTER_STOCKADE_CAPTIVE, "MONSTER_STOCKADE_CAPTIVE"},
    {MONSTER_PIT_STEWARD, "MONSTER_PIT_STEWARD"},
};

const std::vector<SRULEROW> kMissiles = {
    {MISSILE_ARROW, "MISSILE_ARROW"},
    {MISSILE_BRIGHT_FLETCH, "MISSILE_BRIGHT_FLETCH"},
    {MISSILE_CROSSBOW_BOLT, "MISSILE_CROSSBOW_BOLT"},
    {MISSILE_BURSTING_FLETCH, "MISSILE_BURSTING_FLETCH"},
    {MISSILE_CHOKING_FLASK_SPILL, "MISSILE_CHOKING_FLASK_SPILL"},
    {MISSILE_BLASTING_FLASK_SPILL, "MISSILE_BLASTING_FLASK_SPILL"},
    {MISSILE_SHRINE_BOLT, "MISSILE_SHRINE_BOLT"},
    {MISSILE_BOND_EMBER, "MISSILE_BOND_EMBER"},
    {MISSILE_CARCASS_BURST, "MISSILE_CARCASS_BURST"},
    {MISSILE_CROWN_RING_PACE, "MISSILE_CROWN_RING_PACE"},
    {MISSILE_SEARING_TRAIL, "MISSILE_SEARING_TRAIL"},
    {MISSILE_DYING_FLARE, "MISSILE_DYING_FLARE"},
    {MISSILE_CROWN_SPARK, "MISSILE_CROWN_SPARK"},
    {MISSILE_CROSS_SPARK, "MISSILE_CROSS_SPARK"},
    {MISSILE_CROSS_FROST, "MISSILE_CROSS_FROST"},
    {MISSILE_STONE_RING_FLASH, "MISSILE_STONE_RING_FLASH"},
    {MISSILE_DEATH_GLOW, "MISSILE_DEATH_GLOW"},
    {MISSILE_CROSS_EMBER, "MISSILE_CROSS_EMBER"},
    {MISSILE_WARD_GOLD, "MISSILE_WARD_GOLD"},
    {MISSILE_WAY_OPENING, "MISSILE_WAY_OPENING"},
    {MISSILE_DOOM_PULSE, "MISSILE_DOOM_PULSE"},
    {MISSILE_STAIRS_OPENER, "MISSILE_STAIRS_OPENER"},
    {MISSILE_BURST_FLASH, "MISSILE_BURST_FLASH"},
    {MISSILE_BURST_FLASH_EMBER, "MISSILE_BURST_FLASH_EMBER"},
    {MISSILE_BURST_FLASH_RIME, "MISSILE_BURST_FLASH_RIME"},
    {MISSILE_ALTAR_SOUL, "MISSILE_ALTAR_SOUL"},
    {MISSILE_FURNACE_WANDER, "MISSILE_FURNACE_WANDER"},
    {MISSILE_LAST_LIGHT, "MISSILE_LAST_LIGHT"},
};

const std::vector<SRULEROW> kSkills = {
    {SKILL_PLAIN_BLOW, "SKILL_PLAIN_BLOW"},
    {SKILL_KICK, "SKILL_KICK"},
    {SKILL_HURL, "SKILL_HURL"},
    {SKILL_OFFHAND_HURL, "SKILL_OFFHAND_HURL"},
    {SKILL_OFFHAND_SWEEP, "SKILL_OFFHAND_SWEEP"},
    {SKILL_NEEDLE_DRAW, "SKILL_NEEDLE_DRAW"},
    {SKILL_QUARRY_BRAND, "SKILL_QUARRY_BRAND"},
    {SKILL_FALCONSIGHT, "SKILL_FALCONSIGHT"},
    {SKILL_KINDLED_NOCK, "SKILL_KINDLED_NOCK"},
    {SKILL_FORKED_LOOSE, "SKILL_FORKED_LOOSE"},
    {SKILL_REED_BEND, "SKILL_REED_BEND"},
    {SKILL_BRAMBLE_HAIL, "SKILL_BRAMBLE_HAIL"},
    {SKILL_GHOST_BAIT, "SKILL_GHOST_BAIT"},
    {SKILL_KESTREL_BOND, "SKILL_KESTREL_BOND"},
    {SKILL_GUST_STRIDE, "SKILL_GUST_STRIDE"},
    {SKILL_WISP_KEEPER, "SKILL_WISP_KEEPER"},
    {SKILL_ELDER_PACK, "SKILL_ELDER_PACK"},
    {SKILL_CRACKLE_STREAM, "SKILL_CRACKLE_STREAM"},
    {SKILL_RING_OF_RIME, "SKILL_RING_OF_RIME"},
    {SKILL_RIME_DART, "SKILL_RIME_DART"},
    {SKILL_FLAME_CURTAIN, "SKILL_FLAME_CURTAIN"},
    {SKILL_CINDER_SHOT, "SKILL_CINDER_SHOT"},
    {SKILL_SOOT_SCREEN, "SKILL_SOOT_SCREEN"},
    {SKILL_TRIAD_OF_WISPS, "SKILL_TRIAD_OF_WISPS"},
    {SKILL_FOLD_STEP, "SKILL_FOLD_STEP"},
    {SKILL_HUMMING_PYLON, "SKILL_HUMMING_PYLON"},
    {SKILL_FOCUS_SHELL, "SKILL_FOCUS_SHELL"},
    {SKILL_RIME_COCOON, "SKILL_RIME_COCOON"},
    {SKILL_BRITTLE_SIGN, "SKILL_BRITTLE_SIGN"},
    {SKILL_GRAVE_CALL, "SKILL_GRAVE_CALL"},
    {SKILL_ASHEN_PACT, "SKILL_ASHEN_PACT"},
    {SKILL_COWERING_SIGN, "SKILL_COWERING_SIGN"},
    {SKILL_PYRE_TOLL, "SKILL_PYRE_TOLL"},
    {SKILL_GLOAM_STRIDE, "SKILL_GLOAM_STRIDE"},
    {SKILL_MURK_SIGN, "SKILL_MURK_SIGN"},
    {SKILL_MUD_HULK, "SKILL_MUD_HULK"},
    {SKILL_KNUCKLEBONE_RING, "SKILL_KNUCKLEBONE_RING"},
    {SKILL_WRAITH_DRAW, "SKILL_WRAITH_DRAW"},
    {SKILL_SLACK_SIGN, "SKILL_SLACK_SIGN"},
    {SKILL_SLAG_HULK, "SKILL_SLAG_HULK"},
    {SKILL_ANVIL_HULK, "SKILL_ANVIL_HULK"},
    {SKILL_HULK_LORE, "SKILL_HULK_LORE"},
    {SKILL_TOMB_CHORUS, "SKILL_TOMB_CHORUS"},
    {SKILL_THRALL_SIGN, "SKILL_THRALL_SIGN"},
    {SKILL_BANNER_OF_THE_OX, "SKILL_BANNER_OF_THE_OX"},
    {SKILL_ASHEN_EDGE, "SKILL_ASHEN_EDGE"},
    {SKILL_BANNER_OF_THUNDER, "SKILL_BANNER_OF_THUNDER"},
    {SKILL_SALVING_LAMP, "SKILL_SALVING_LAMP"},
    {SKILL_FRIGHT_STAMP, "SKILL_FRIGHT_STAMP"},
    {SKILL_CRAG_HOP, "SKILL_CRAG_HOP"},
    {SKILL_SCAVENGE_TONIC, "SKILL_SCAVENGE_TONIC"},
    {SKILL_LEFT_AND_RIGHT, "SKILL_LEFT_AND_RIGHT"},
    {SKILL_FALLING_HAMMER, "SKILL_FALLING_HAMMER"},
    {SKILL_SPINNING_REAP, "SKILL_SPINNING_REAP"},
    {SKILL_RISEN_ANEW, "SKILL_RISEN_ANEW"},
    {SKILL_LATCH_ON, "SKILL_LATCH_ON"},
    {SKILL_DORMANT_GAZE, "SKILL_DORMANT_GAZE"},
    {SKILL_SEARING_BREATH, "SKILL_SEARING_BREATH"},
    {SKILL_SCATTER, "SKILL_SCATTER"},
    {SKILL_CALL_KIN, "SKILL_CALL_KIN"},
    {SKILL_BURROW_LEAP, "SKILL_BURROW_LEAP"},
    {SKILL_READ_GATE_LEDGER, "SKILL_READ_GATE_LEDGER"},
    {SKILL_HOUND_SHAPE, "SKILL_HOUND_SHAPE"},
    {SKILL_BOAR_SHAPE, "SKILL_BOAR_SHAPE"},
    {SKILL_SAPWOOD_TOTEM, "SKILL_SAPWOOD_TOTEM"},
    {SKILL_QUICKENING_HUNT, "SKILL_QUICKENING_HUNT"},
    {SKILL_CALL_THE_PACK, "SKILL_CALL_THE_PACK"},
    {SKILL_WHISTLING_MANTLE, "SKILL_WHISTLING_MANTLE"},
    {SKILL_GRAVE_BRAMBLE, "SKILL_GRAVE_BRAMBLE"},
    {SKILL_GNAWING_BITE, "SKILL_GNAWING_BITE"},
    {SKILL_STORM_OF_LEAVES, "SKILL_STORM_OF_LEAVES"},
    {SKILL_FROTHING_BITE, "SKILL_FROTHING_BITE"},
    {SKILL_CINDER_SKY, "SKILL_CINDER_SKY"},
    {SKILL_LOAM_SURGE, "SKILL_LOAM_SURGE"},
    {SKILL_STILLNESS_SIGIL, "SKILL_STILLNESS_SIGIL"},
    {SKILL_GATHERING_JAB, "SKILL_GATHERING_JAB"},
    {SKILL_HOVERING_EDGE, "SKILL_HOVERING_EDGE"},
    {SKILL_KINDLING_JAB, "SKILL_KINDLING_JAB"},
    {SKILL_FLAME_FAN_TRAP, "SKILL_FLAME_FAN_TRAP"},
    {SKILL_LAMP_SNUFFER, "SKILL_LAMP_SNUFFER"},
    {SKILL_SIPHON_JAB, "SKILL_SIPHON_JAB"},
    {SKILL_MIRROR_FIGHTER, "SKILL_MIRROR_FIGHTER"},
    {SKILL_CRACKLING_KNUCKLE, "SKILL_CRACKLING_KNUCKLE"},
    {SKILL_BURNING_HEEL, "SKILL_BURNING_HEEL"},
    {SKILL_FROST_JAB, "SKILL_FROST_JAB"},
    {SKILL_EDGE_HALO, "SKILL_EDGE_HALO"},
    {SKILL_ROAMING_CINDERS, "SKILL_ROAMING_CINDERS"},
    {SKILL_STALKER_POUNCE, "SKILL_STALKER_POUNCE"},
    {SKILL_CORPSE_CHAIN, "SKILL_CORPSE_CHAIN"},
    {SKILL_HERALD_SUMMONS, "SKILL_HERALD_SUMMONS"},
    {SKILL_ARTILLERY_ROAR, "SKILL_ARTILLERY_ROAR"},
    {SKILL_ARTILLERY_QUILL, "SKILL_ARTILLERY_QUILL"},
    {SKILL_WISP_SPARKS, "SKILL_WISP_SPARKS"},
    {SKILL_DEATH_BLOOM, "SKILL_DEATH_BLOOM"},
    {SKILL_HUNTING_MAW, "SKILL_HUNTING_MAW"},
    {SKILL_PORTAL_SEAL, "SKILL_PORTAL_SEAL"},
    {SKILL_ARTILLERY_SPIT, "SKILL_ARTILLERY_SPIT"},
    {SKILL_ARTILLERY_HOWL, "SKILL_ARTILLERY_HOWL"},
    {SKILL_ARTILLERY_CHARGE, "SKILL_ARTILLERY_CHARGE"},
    {SKILL_WARLORD_CLEAVE, "SKILL_WARLORD_CLEAVE"},
    {SKILL_WARLORD_RALLY, "SKILL_WARLORD_RALLY"},
    {SKILL_WARLORD_QUAKE, "SKILL_WARLORD_QUAKE"},
    {SKILL_WARLORD_SLAM, "SKILL_WARLORD_SLAM"},
};

// Every SKILL_ constant of the header's source, by name: its number.
std::map<std::string, int> sSkillConstantsOfHeader()
{
    std::ifstream tFile(katest::SourceDir() / "KaCommon/DATATBLS/RowIds.h");
    std::stringstream tText;
    tText << tFile.rdbuf();
    const std::string sText = tText.str();
    const std::regex tConstant(R"(constexpr int32_t (SKILL_[A-Z0-9_]+) = ([0-9]+);)");
    std::map<std::string, int> mOut;
    for (std::sregex_iterator it(sText.begin(), sText.end(), tConstant); it != std::sregex_iterator(); ++it)
    {
        mOut[(*it)[1].str()] = std::stoi((*it)[2].str());
    }
    return mOut;
}

// The names of the rows that differ from the expected ones, for the message.
std::string sMismatches(const std::string& sTable, const std::vector<SNAMEDROW>& vRows)
{
    const katest::BundledTableText tText = katest::ReadBundledTable(sTable);
    std::string sOut;
    for (const SNAMEDROW& tRow : vRows)
    {
        const size_t nRow = static_cast<size_t>(tRow.nId);
        const std::string sName = nRow < tText.vRows.size()
                                      ? katest::BundledTableText::Cell(tText.vRows[nRow], 0)
                                      : std::string("(no row)");
        if (sName != tRow.szRow)
        {
            sOut += "row " + std::to_string(tRow.nId) + " is \"" + sName + "\", named for \"" + tRow.szRow +
                    "\"\n";
        }
    }
    return sOut;
}

// The rows whose constant is not the prefix and their name, for the message.
std::string sRuleMismatches(const std::string& sTable, const std::string& sPrefix,
                            const std::vector<SRULEROW>& vRows)
{
    const katest::BundledTableText tText = katest::ReadBundledTable(sTable);
    std::string sOut;
    for (const SRULEROW& tRow : vRows)
    {
        const size_t nRow = static_cast<size_t>(tRow.nId);
        if (nRow >= tText.vRows.size())
        {
            sOut += std::string(tRow.szConstant) + ": no row " + std::to_string(tRow.nId) + "\n";
            continue;
        }
        const std::string sName = katest::BundledTableText::Cell(tText.vRows[nRow], 0);
        std::string sExpected = sPrefix;
        for (const char c : sName)
        {
            const auto u = static_cast<unsigned char>(c);
            sExpected += std::isalnum(u) != 0 ? static_cast<char>(std::toupper(u)) : '_';
        }
        if (sExpected != tRow.szConstant)
        {
            sOut += std::string(tRow.szConstant) + ": row " + std::to_string(tRow.nId) + " is \"" + sName +
                    "\", named " + sExpected + "\n";
        }
    }
    return sOut;
}

} // namespace

// Rules every edit of the bundled tables must keep (ctest -L rules).
TEST(RowIdsRules, EachNamedStateIsTheRowOfItsName)
{
    EXPECT_EQ(sMismatches("states", kStates), "");
}

TEST(RowIdsRules, EachNamedStatIsTheRowOfItsName)
{
    EXPECT_EQ(sMismatches("itemstatcost", kStats), "");
}

TEST(RowIdsRules, EachNamedObjectIsTheRowOfItsName)
{
    EXPECT_EQ(sMismatches("objects", kObjects), "");
}

TEST(RowIdsRules, EachNamedMissileIsTheRowOfItsName)
{
    EXPECT_EQ(sRuleMismatches("missiles", "MISSILE_", kMissiles), "");
}

TEST(RowIdsRules, EachNamedMonsterClassIsTheRowOfItsName)
{
    EXPECT_EQ(sRuleMismatches("monstats", "MONSTER_", kMonsters), "");
}

TEST(RowIdsRules, EachNamedSkillIsTheRowOfItsName)
{
    EXPECT_EQ(sRuleMismatches("skills", "SKILL_", kSkills), "");
}

// The skill table above holds every SKILL_ constant of the header, each
// under its own name, so that no named skill row goes unchecked.
TEST(RowIdsRules, EverySkillConstantIsChecked)
{
    std::map<std::string, int> mListed;
    for (const SRULEROW& tRow : kSkills)
    {
        mListed[tRow.szConstant] = tRow.nId;
    }
    EXPECT_EQ(sSkillConstantsOfHeader(), mListed);
}

} // namespace RowIdsTestLocal

// The modes of monsters, players and objects: each constant is its table's
// prefix and its row's name in capitals without spaces ("Get Hit" is
// MONMODE_GETHIT), and the header holds no mode constant the lists below
// leave unchecked, however the constant is written.
namespace RowIdsModesTestLocal
{

namespace
{

struct SMODEROW
{
    int nId;
    const char* szConstant;
};

struct SMODETABLE
{
    const char* szTable;
    const char* szPrefix;
    std::vector<SMODEROW> vRows;
};

const std::vector<SMODETABLE> kModeTables = {
    {"monmode",
     "MONMODE_",
     {
         {MONMODE_DEATH, "MONMODE_DEATH"},
         {MONMODE_NEUTRAL, "MONMODE_NEUTRAL"},
         {MONMODE_WALK, "MONMODE_WALK"},
         {MONMODE_GETHIT, "MONMODE_GETHIT"},
         {MONMODE_ATTACK1, "MONMODE_ATTACK1"},
         {MONMODE_ATTACK2, "MONMODE_ATTACK2"},
         {MONMODE_BLOCK, "MONMODE_BLOCK"},
         {MONMODE_CAST, "MONMODE_CAST"},
         {MONMODE_SKILL1, "MONMODE_SKILL1"},
         {MONMODE_SKILL2, "MONMODE_SKILL2"},
         {MONMODE_SKILL3, "MONMODE_SKILL3"},
         {MONMODE_SKILL4, "MONMODE_SKILL4"},
         {MONMODE_DEAD, "MONMODE_DEAD"},
         {MONMODE_KNOCKBACK, "MONMODE_KNOCKBACK"},
         {MONMODE_SEQUENCE, "MONMODE_SEQUENCE"},
         {MONMODE_RUN, "MONMODE_RUN"},
     }},
    {"plrmode",
     "PMODE_",
     {
         {PMODE_DEATH, "PMODE_DEATH"},       {PMODE_NEUTRAL, "PMODE_NEUTRAL"},
         {PMODE_WALK, "PMODE_WALK"},         {PMODE_RUN, "PMODE_RUN"},
         {PMODE_GETHIT, "PMODE_GETHIT"},     {PMODE_TOWNNEUTRAL, "PMODE_TOWNNEUTRAL"},
         {PMODE_TOWNWALK, "PMODE_TOWNWALK"}, {PMODE_ATTACK1, "PMODE_ATTACK1"},
         {PMODE_ATTACK2, "PMODE_ATTACK2"},   {PMODE_BLOCK, "PMODE_BLOCK"},
         {PMODE_CAST, "PMODE_CAST"},         {PMODE_THROW, "PMODE_THROW"},
         {PMODE_KICK, "PMODE_KICK"},         {PMODE_SKILL1, "PMODE_SKILL1"},
         {PMODE_SKILL2, "PMODE_SKILL2"},     {PMODE_SKILL3, "PMODE_SKILL3"},
         {PMODE_SKILL4, "PMODE_SKILL4"},     {PMODE_DEAD, "PMODE_DEAD"},
         {PMODE_SEQUENCE, "PMODE_SEQUENCE"}, {PMODE_KNOCKBACK, "PMODE_KNOCKBACK"},
     }},
    {"objmode",
     "OBJECTMODE_",
     {
         {OBJECTMODE_NEUTRAL, "OBJECTMODE_NEUTRAL"},
         {OBJECTMODE_OPERATING, "OBJECTMODE_OPERATING"},
         {OBJECTMODE_OPENED, "OBJECTMODE_OPENED"},
         {OBJECTMODE_SPECIAL1, "OBJECTMODE_SPECIAL1"},
         {OBJECTMODE_SPECIAL2, "OBJECTMODE_SPECIAL2"},
         {OBJECTMODE_SPECIAL3, "OBJECTMODE_SPECIAL3"},
         {OBJECTMODE_SPECIAL4, "OBJECTMODE_SPECIAL4"},
         {OBJECTMODE_SPECIAL5, "OBJECTMODE_SPECIAL5"},
     }},
};

// The constant a mode row's name asks for: the prefix and the name in
// capitals, spaces dropped and any other character but a letter or digit '_'.
std::string sModeConstant(const std::string& sPrefix, const std::string& sName)
{
    std::string sOut = sPrefix;
    for (const char c : sName)
    {
        const auto u = static_cast<unsigned char>(c);
        if (c != ' ')
        {
            sOut += std::isalnum(u) != 0 ? static_cast<char>(std::toupper(u)) : '_';
        }
    }
    return sOut;
}

// The listed constants whose row is missing or named otherwise, for the message.
std::string sModeMismatches(const SMODETABLE& tTable)
{
    const katest::BundledTableText tText = katest::ReadBundledTable(tTable.szTable);
    std::string sOut;
    for (const SMODEROW& tRow : tTable.vRows)
    {
        const size_t nRow = static_cast<size_t>(tRow.nId);
        if (tRow.nId < 0 || nRow >= tText.vRows.size())
        {
            sOut += std::string(tRow.szConstant) + ": no row " + std::to_string(tRow.nId) + "\n";
            continue;
        }
        const std::string sName = katest::BundledTableText::Cell(tText.vRows[nRow], 0);
        const std::string sExpected = sModeConstant(tTable.szPrefix, sName);
        if (sExpected != tRow.szConstant)
        {
            sOut += std::string(tRow.szConstant) + ": row " + std::to_string(tRow.nId) + " is \"" + sName +
                    "\", named " + sExpected + "\n";
        }
    }
    return sOut;
}

// Every constant of the prefix in the header's source, by name: its number.
// A declaration may run over several lines and use any integer type.
std::map<std::string, int> sModeConstantsOfHeader(const std::string& sPrefix)
{
    std::ifstream tFile(katest::SourceDir() / "KaCommon/DATATBLS/RowIds.h");
    std::stringstream tText;
    tText << tFile.rdbuf();
    const std::string sText = tText.str();
    const std::regex tConstant("\\b(?:constexpr|const)\\s+[A-Za-z_][A-Za-z0-9_:]*\\s+(" + sPrefix +
                               "[A-Za-z0-9_]*)\\s*=\\s*([0-9]+)\\s*;");
    std::map<std::string, int> mOut;
    for (std::sregex_iterator it(sText.begin(), sText.end(), tConstant); it != std::sregex_iterator(); ++it)
    {
        mOut[(*it)[1].str()] = std::stoi((*it)[2].str());
    }
    return mOut;
}

} // namespace

TEST(RowIdsRules, EachNamedModeIsTheRowOfItsName)
{
    for (const SMODETABLE& tTable : kModeTables)
    {
        EXPECT_EQ(sModeMismatches(tTable), "") << tTable.szTable;
    }
}

TEST(RowIdsRules, EveryModeConstantIsChecked)
{
    for (const SMODETABLE& tTable : kModeTables)
    {
        std::map<std::string, int> mListed;
        for (const SMODEROW& tRow : tTable.vRows)
        {
            mListed[tRow.szConstant] = tRow.nId;
        }
        EXPECT_EQ(sModeConstantsOfHeader(tTable.szPrefix), mListed) << tTable.szTable;
    }
}

} // namespace RowIdsModesTestLocal
