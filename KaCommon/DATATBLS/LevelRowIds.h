#pragma once
// The levels, level types and level presets the rules and the map generator
// read by number, one name each, held to their rows like those of RowIds.h (which
// includes this file).
#include <cstdint>

// ---------------------------------------------------------------------------
// Levels (rows of the levels table, whose Id is the row's number; each name is
// LEVEL_ and its row's Name in capitals). The acts' towns are 1, 40, 75, 103
// and 109.
// ---------------------------------------------------------------------------
constexpr int32_t LEVEL_HEARTHOLD = 1;
constexpr int32_t LEVEL_THORNFIELD = 2;
constexpr int32_t LEVEL_ASHMOOR = 3;
constexpr int32_t LEVEL_GREYWATER_FEN = 4;
constexpr int32_t LEVEL_STONEBARROW_HILLS = 5;
constexpr int32_t LEVEL_OLD_MILL_ROAD = 6;
constexpr int32_t LEVEL_TANGLEWOOD = 7;
constexpr int32_t LEVEL_MURKWATER_MARSH = 8;
constexpr int32_t LEVEL_SALTMERE_CLIFFS = 9;
constexpr int32_t LEVEL_HOLLOW_LAIR = 10;
constexpr int32_t LEVEL_HOLLOW_LAIR_LEVEL_2 = 11;
constexpr int32_t LEVEL_BARROW_CRYPT = 12;
constexpr int32_t LEVEL_BARROW_CRYPT_LEVEL_2 = 13;
constexpr int32_t LEVEL_SUNKEN_CHAPEL_LEVEL_2 = 16;
constexpr int32_t LEVEL_DROWNED_CATACOMBS = 17;
constexpr int32_t LEVEL_DROWNED_CATACOMBS_LEVEL_2 = 18;
constexpr int32_t LEVEL_DROWNED_CATACOMBS_LEVEL_3 = 19;
constexpr int32_t LEVEL_DROWNED_CATACOMBS_LEVEL_4 = 20;
constexpr int32_t LEVEL_BLEAK_KEEP = 21;
constexpr int32_t LEVEL_BLEAK_KEEP_VAULTS = 24;
constexpr int32_t LEVEL_BLEAK_KEEP_VAULTS_LEVEL_2 = 25;
constexpr int32_t LEVEL_BLEAK_KEEP_VAULTS_LEVEL_3 = 26;
constexpr int32_t LEVEL_HUSHED_SPIRE = 27;
constexpr int32_t LEVEL_HUSHED_SPIRE_LEVEL_2 = 28;
constexpr int32_t LEVEL_HUSHED_SPIRE_LEVEL_3 = 29;
constexpr int32_t LEVEL_HUSHED_SPIRE_LEVEL_4 = 30;
constexpr int32_t LEVEL_HUSHED_SPIRE_LEVEL_5 = 31;
constexpr int32_t LEVEL_PILGRIM_CAVES = 32;
constexpr int32_t LEVEL_PILGRIM_CAVES_LEVEL_2 = 33;
constexpr int32_t LEVEL_PILGRIM_CAVES_LEVEL_3 = 34;
constexpr int32_t LEVEL_HIDDEN_GLADE = 35;
constexpr int32_t LEVEL_BRAMBLE_HOLLOW = 36;
constexpr int32_t LEVEL_MOSS_GROTTO = 37;
constexpr int32_t LEVEL_LANTERN_HALL = 38;
constexpr int32_t LEVEL_EMBER_CELLAR = 39;
constexpr int32_t LEVEL_SANDREACH = 40;
constexpr int32_t LEVEL_DUNE_ROAD = 41;
constexpr int32_t LEVEL_GLASS_FLATS = 42;
constexpr int32_t LEVEL_SCORPION_WASTES = 43;
constexpr int32_t LEVEL_BONE_OASIS = 44;
constexpr int32_t LEVEL_SUNSCAR_CANYON = 45;
constexpr int32_t LEVEL_MIRAGE_SEA = 46;
constexpr int32_t LEVEL_DRAIN_GATE = 48;
constexpr int32_t LEVEL_DRAINS_LEVEL_2 = 49;
constexpr int32_t LEVEL_DRAINS_LEVEL_3 = 50;
constexpr int32_t LEVEL_TOMB_OF_REEDS = 51;
constexpr int32_t LEVEL_TOMB_OF_REEDS_LEVEL_2 = 52;
constexpr int32_t LEVEL_SANDWORM_BURROW = 54;
constexpr int32_t LEVEL_SANDWORM_BURROW_LEVEL_2 = 55;
constexpr int32_t LEVEL_MANSE_HALLS = 57;
constexpr int32_t LEVEL_MANSE_HALLS_LEVEL_2 = 58;
constexpr int32_t LEVEL_MANSE_UNDERCROFT = 59;
constexpr int32_t LEVEL_MANSE_UNDERCROFT_LEVEL_2 = 60;
constexpr int32_t LEVEL_MANSE_UNDERCROFT_LEVEL_3 = 61;
constexpr int32_t LEVEL_SUN_TEMPLE = 62;
constexpr int32_t LEVEL_MOON_TEMPLE = 63;
constexpr int32_t LEVEL_STAR_TEMPLE = 64;
constexpr int32_t LEVEL_WIND_TEMPLE = 65;
constexpr int32_t LEVEL_DUST_TEMPLE = 66;
constexpr int32_t LEVEL_CROWNLESS_CRYPT_4 = 72;
constexpr int32_t LEVEL_CROWNLESS_CRYPT_5 = 73;
constexpr int32_t LEVEL_HOLLOW_THRONE = 74;
constexpr int32_t LEVEL_MOSSPORT = 75;
constexpr int32_t LEVEL_QUAY_ROAD = 76;
constexpr int32_t LEVEL_WEBBED_COPSE = 77;
constexpr int32_t LEVEL_SALLOW_FEN = 78;
constexpr int32_t LEVEL_THORNMAW_BRAKE = 79;
constexpr int32_t LEVEL_DROWNED_RUINS = 80;
constexpr int32_t LEVEL_TEMPLE_STEPS = 81;
constexpr int32_t LEVEL_SILKSPINNER_HOLLOW = 82;
constexpr int32_t LEVEL_SERPENT_CAVE = 83;
constexpr int32_t LEVEL_ROTTING_DUNGEON = 84;
constexpr int32_t LEVEL_ROTTING_DUNGEON_LEVEL_2 = 85;
constexpr int32_t LEVEL_SWAMP_SHRINE = 86;
constexpr int32_t LEVEL_VINE_TEMPLE = 88;
constexpr int32_t LEVEL_DROWNED_TEMPLE = 90;
constexpr int32_t LEVEL_OLD_DRAINS = 92;
constexpr int32_t LEVEL_OLD_DRAINS_LEVEL_2 = 93;
constexpr int32_t LEVEL_COUNCIL_HALL = 94;
constexpr int32_t LEVEL_COUNCIL_VAULT_LEVEL_3 = 97;
constexpr int32_t LEVEL_WAYFARER_HOLLOW = 98;
constexpr int32_t LEVEL_WAYFARER_HOLLOW_LEVEL_2 = 99;
constexpr int32_t LEVEL_RUST_POOLS = 100;
constexpr int32_t LEVEL_GREY_SANCTUM = 101;
constexpr int32_t LEVEL_DARK_SPIRE = 102;
constexpr int32_t LEVEL_ASHEN_GATE = 103;
constexpr int32_t LEVEL_CINDER_PLAINS = 104;
constexpr int32_t LEVEL_SLAG_VALLEY = 105;
constexpr int32_t LEVEL_RIVER_OF_ASH = 106;
constexpr int32_t LEVEL_BURNT_SANCTUM = 107;
constexpr int32_t LEVEL_ASH_THRONE = 108;
constexpr int32_t LEVEL_FROSTHOLD = 109;
constexpr int32_t LEVEL_SCARRED_PASS = 110;
constexpr int32_t LEVEL_WHITECAP_HEIGHTS = 111;
constexpr int32_t LEVEL_ICEFLOE_ROAD = 112;
constexpr int32_t LEVEL_FROST_CAVES = 113;
constexpr int32_t LEVEL_FROST_CAVES_LEVEL_2 = 114;
constexpr int32_t LEVEL_ICE_HOLLOW = 115;
constexpr int32_t LEVEL_SHARDGLASS_CAVERNS = 116;
constexpr int32_t LEVEL_SHARDGLASS_CAVERNS_LEVEL_2 = 117;
constexpr int32_t LEVEL_SUMMIT_PATH = 118;
constexpr int32_t LEVEL_ELDER_STAIR = 119;
constexpr int32_t LEVEL_SUMMIT_HALLS = 120;
constexpr int32_t LEVEL_SUMMIT_HALLS_LEVEL_2 = 121;
constexpr int32_t LEVEL_SUMMIT_HALLS_LEVEL_3 = 122;
constexpr int32_t LEVEL_ETERNAL_GATE = 123;
constexpr int32_t LEVEL_THRONE_OF_WINTER = 124;
constexpr int32_t LEVEL_SEALED_CHAMBER = 125;
constexpr int32_t LEVEL_STILLWATER_ICE = 126;
constexpr int32_t LEVEL_SNOWDRIFT_GROTTO = 127;
constexpr int32_t LEVEL_RIMESTONE_CELLAR = 128;
constexpr int32_t LEVEL_DERELICT_LOOKOUT = 129;
constexpr int32_t LEVEL_LOST_PASS = 131;
constexpr int32_t LEVEL_SHROUDED_HALL = 132;

// ---------------------------------------------------------------------------
// Level types (rows of "lvltypes"; each name is LVLTYPE_ and its row's name in
// capitals, each character other than a letter or a digit as '_'). A level's
// "LevelType" is one of them; the PRESETBASE_ constants below take the same
// names.
// ---------------------------------------------------------------------------
constexpr int32_t LVLTYPE_NONE = 0;
constexpr int32_t LVLTYPE_ACT_1_TOWN = 1;
constexpr int32_t LVLTYPE_ACT_1_WILDERNESS = 2;
constexpr int32_t LVLTYPE_ACT_1_CAVES = 3;
constexpr int32_t LVLTYPE_ACT_1_CRYPT = 4;
constexpr int32_t LVLTYPE_ACT_1_TOWER = 7;
constexpr int32_t LVLTYPE_ACT_1_CATACOMBS = 8;
constexpr int32_t LVLTYPE_ACT_1_HALLS = 10;
constexpr int32_t LVLTYPE_ACT_2_TOWN = 11;
constexpr int32_t LVLTYPE_ACT_2_SEWERS = 13;
constexpr int32_t LVLTYPE_ACT_2_HAREM = 14;
constexpr int32_t LVLTYPE_ACT_2_CELLAR = 15;
constexpr int32_t LVLTYPE_ACT_2_DESERT = 16;
constexpr int32_t LVLTYPE_ACT_2_TOMBS = 17;
constexpr int32_t LVLTYPE_ACT_2_LAIR = 18;
constexpr int32_t LVLTYPE_ACT_2_ARCANE = 19;
constexpr int32_t LVLTYPE_ACT_3_TOWN = 20;
constexpr int32_t LVLTYPE_ACT_3_JUNGLE = 21;
constexpr int32_t LVLTYPE_ACT_3_DUNGEON = 22;
constexpr int32_t LVLTYPE_ACT_3_TEMPLE = 23;
constexpr int32_t LVLTYPE_ACT_3_SEWER = 24;
constexpr int32_t LVLTYPE_ACT_3_SPIRE = 25;
constexpr int32_t LVLTYPE_ACT_4_TOWN = 26;
constexpr int32_t LVLTYPE_ACT_4_MESA = 27;
constexpr int32_t LVLTYPE_ACT_4_LAVA = 28;
constexpr int32_t LVLTYPE_ACT_5_TOWN = 29;
constexpr int32_t LVLTYPE_ACT_5_HIGHLANDS = 30;
constexpr int32_t LVLTYPE_ACT_5_RUINS = 31;
constexpr int32_t LVLTYPE_ACT_5_SUMMIT = 32;
constexpr int32_t LVLTYPE_ACT_5_ICE = 33;
constexpr int32_t LVLTYPE_ACT_5_TOWER = 34;
constexpr int32_t LVLTYPE_ACT_5_LAVA = 35;

// ---------------------------------------------------------------------------
// Level presets (rows of "lvlprest" by their "Def"; each name is PRESET_ and
// its row's name in capitals, each character other than a letter or a digit
// as '_'). A row the code names has a name of its own in the table, not one
// made of its number, and no two rows share a name. Tables of many presets
// (by exits, by direction, edges) stay numbers in the map generator.
// ---------------------------------------------------------------------------
// Outdoor levels.
constexpr int32_t PRESET_HEARTHOLD = 1;
constexpr int32_t PRESET_WILD_TOWN_SIDE = 2;
constexpr int32_t PRESET_WILD_TOWN_CORNER = 3;
constexpr int32_t PRESET_FENCE_BORDER_0 = 4;
constexpr int32_t PRESET_FENCE_BORDER_1 = 5;
constexpr int32_t PRESET_FENCE_BORDER_2 = 6;
constexpr int32_t PRESET_FENCE_BORDER_3 = 7;
constexpr int32_t PRESET_FENCE_BORDER_11 = 15;
constexpr int32_t PRESET_CLIFF_BORDER_0 = 16;
constexpr int32_t PRESET_CLIFF_BORDER_1 = 17;
constexpr int32_t PRESET_WILD_RIVER_END_0 = 24;
constexpr int32_t PRESET_WILD_RIVER_END_1 = 25;
constexpr int32_t PRESET_WILD_RIVER_LEFT = 26;
constexpr int32_t PRESET_WILD_RIVER_RIGHT = 27;
constexpr int32_t PRESET_WILD_BRIDGE = 28;
constexpr int32_t PRESET_WILD_CONNECTION = 51;
constexpr int32_t PRESET_CAVE_CLOSED_ROOM = 52; // also the closed room of the caves' mazes
constexpr int32_t PRESET_STANDING_STONES = 108;
constexpr int32_t PRESET_DESERT_CORNER_0 = 362;
constexpr int32_t PRESET_DESERT_CORNER_1 = 363;
constexpr int32_t PRESET_DESERT_WALL_BORDER_0 = 364;
constexpr int32_t PRESET_DESERT_WALL_BORDER_11 = 375;
constexpr int32_t PRESET_DESERT_EXIT_0 = 388;
constexpr int32_t PRESET_DESERT_EXIT_1 = 389;
constexpr int32_t PRESET_DESERT_EXIT_2 = 390;
constexpr int32_t PRESET_DESERT_EXIT_3 = 412;
constexpr int32_t PRESET_JUNGLE_BLOCK = 529; // its path rows follow it by their passages
constexpr int32_t PRESET_JUNGLE_ENTRANCE = 573;
constexpr int32_t PRESET_JUNGLE_EXIT = 574; // its spur rows follow it
constexpr int32_t PRESET_JUNGLE_GATE_PAIR = 629;
constexpr int32_t PRESET_JUNGLE_SHRINE_PAIR = 630;
constexpr int32_t PRESET_JUNGLE_ALTAR = 631;
constexpr int32_t PRESET_JUNGLE_STAIR_PAIR = 646;
constexpr int32_t PRESET_JUNGLE_IDOL_PAIR = 647;
constexpr int32_t PRESET_JUNGLE_HOLLOW = 652;
constexpr int32_t PRESET_ASH_ENTRANCE = 798;
constexpr int32_t PRESET_MESA_ROCK_BORDER_0 = 799;
constexpr int32_t PRESET_ASH_RIVER_PIECE = 811;
constexpr int32_t PRESET_ASH_SLAG_PIECE = 822;
constexpr int32_t PRESET_SIEGE_COLUMN_0 = 865; // the first of level 110's row of columns
constexpr int32_t PRESET_SIEGE_BARRICADE = 880;
constexpr int32_t PRESET_HIGHLAND_RIDGE_BORDER_0 = 881;
constexpr int32_t PRESET_SIEGE_INNER_WALL_3 = 896;
constexpr int32_t PRESET_SIEGE_PRISON_SITE_0 = 915;
constexpr int32_t PRESET_SIEGE_PRISON_SITE_7 = 922;
constexpr int32_t PRESET_SIEGE_PRISON_0 = 931;
constexpr int32_t PRESET_SIEGE_PILLAR_GAP_NARROW = 955;
constexpr int32_t PRESET_SIEGE_PILLAR_GAP_WIDE = 956;
constexpr int32_t PRESET_TUNDRA_SNOW_BORDER_0 = 957;
constexpr int32_t PRESET_SUMMIT_GATE = 1217;
// Mazes.
constexpr int32_t PRESET_JOIN_ROOM = 167;
constexpr int32_t PRESET_CROSS_WE = 288;
constexpr int32_t PRESET_CROSS_NS = 289;
constexpr int32_t PRESET_CROSS_ALL = 290;
constexpr int32_t PRESET_SEWERS_WEST = 333;
constexpr int32_t PRESET_SEWERS_PASSAGE = 336;
constexpr int32_t PRESET_CELLAR_RING_6 = 359;
constexpr int32_t PRESET_CELLAR_RING_9 = 361;
constexpr int32_t PRESET_TOMB_HUB_7 = 444;
constexpr int32_t PRESET_TOMB_HUB_11 = 445;
constexpr int32_t PRESET_TOMB_HUB_13 = 446;
constexpr int32_t PRESET_TOMB_HUB_14 = 447;
constexpr int32_t PRESET_TOMB_SINGLE = 480;
constexpr int32_t PRESET_RING_QUEST_ROOM = 506;
constexpr int32_t PRESET_TEMPLE_RING_9 = 661;
constexpr int32_t PRESET_TEMPLE_RING_10 = 662;
constexpr int32_t PRESET_TEMPLE_CHAMBER_LEVEL_85 = 663;
constexpr int32_t PRESET_TEMPLE_CHAMBER_LEVEL_84 = 664;
constexpr int32_t PRESET_LAVA_FILLER = 836;
constexpr int32_t PRESET_LAVA_EXIT = 852;
constexpr int32_t PRESET_LAVA_CHAIN_FIRST = 855;
constexpr int32_t PRESET_LAVA_CHAIN = 856;
constexpr int32_t PRESET_FROST_PRISON_A = 1038;
constexpr int32_t PRESET_FROST_PRISON_B = 1039;
constexpr int32_t PRESET_SHARDGLASS_SINGLE_ROOM = 1040;
constexpr int32_t PRESET_ELDER_STAIR_SINGLE_ROOM = 1041;
constexpr int32_t PRESET_TOWER_HUB_11 = 1074;
constexpr int32_t PRESET_TOWER_HUB_14 = 1075;
constexpr int32_t PRESET_TOWER_HUB_13 = 1076;
constexpr int32_t PRESET_TOWER_HUB_7 = 1077;

// ---------------------------------------------------------------------------
// Maze rooms by exits: not rows but the number before a level type's first
// room by exits; its room with the exits mask m (1 to 15) is the base + m.
// Each name is PRESETBASE_ and the level type's name ("lvltypes") in
// capitals, as above.
// ---------------------------------------------------------------------------
constexpr int32_t PRESETBASE_ACT_1_CAVES = 52;
constexpr int32_t PRESETBASE_ACT_1_CRYPT = 108;
constexpr int32_t PRESETBASE_ACT_1_TOWER = 167;
constexpr int32_t PRESETBASE_ACT_1_CATACOMBS = 205;
constexpr int32_t PRESETBASE_ACT_1_HALLS = 257;
constexpr int32_t PRESETBASE_ACT_2_SEWERS = 301;
constexpr int32_t PRESETBASE_ACT_2_TOMBS = 413;
constexpr int32_t PRESETBASE_ACT_2_LAIR = 481;
constexpr int32_t PRESETBASE_ACT_2_ARCANE = 509;
constexpr int32_t PRESETBASE_ACT_3_SEWER = 664;
constexpr int32_t PRESETBASE_ACT_3_SPIRE = 704;
constexpr int32_t PRESETBASE_ACT_3_DUNGEON = 753;
constexpr int32_t PRESETBASE_ACT_4_LAVA = 836;
constexpr int32_t PRESETBASE_ACT_5_ICE = 1002;
constexpr int32_t PRESETBASE_ACT_5_TOWER = 1058;
// Not a base of rooms by exits: the rows after it (to + 15) whose map files
// the act-5 lava maze cycles through as it realises them.
constexpr int32_t PRESETCYCLE_ACT_5_LAVA = 1052;

// A Def no row of the table has: a region of it would get the rows of
// objects that the town and river regions get.
constexpr int32_t PRESETNOROW_WITH_OBJECT_ROWS = 300;

// ---------------------------------------------------------------------------
// Units the maps place that are no rows: object classes from the first past
// the objects table on (a choice made when the game makes the unit), and
// monster places past the monster places table (counted from the monster
// classes and super uniques), each kept by a draw at generation.
// ---------------------------------------------------------------------------
constexpr int32_t PRESETOBJECT_INVALID = 573; // invalid preset data: no object
constexpr int32_t PRESETOBJECT_BY_ACT = 581;  // an object chosen by the act, kept three times in four
constexpr int32_t PRESETPLACE_THREE_IN_FOUR = 33;
constexpr int32_t PRESETPLACE_ONE_IN_TWO = 34;
constexpr int32_t PRESETPLACE_ONE_IN_FOUR = 35;

// ---------------------------------------------------------------------------
// Objects the town and river regions get in rows and columns when their
// first room is made (rows of "objects", named as above).
// ---------------------------------------------------------------------------
constexpr int32_t OBJECT_RUBBLE_040 = 40;  // a row's left end
constexpr int32_t OBJECT_RUBBLE_041 = 41;  // its middle
constexpr int32_t OBJECT_RUBBLE_042 = 42;  // its right end
constexpr int32_t OBJECT_RUBBLE_065 = 65;  // a column
constexpr int32_t OBJECT_RUBBLE_382 = 382; // what a bog elder stands for in act 2's maps
constexpr int32_t OBJECT_RUBBLE_404 = 404; // what a gate guardian stands for there
