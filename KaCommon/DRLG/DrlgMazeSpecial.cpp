// Maze special rooms: entrances, exits and chambers that replace a maze room
// with the matching exits or are attached beside one, and the placement
// recipes of the level types and levels.
#include <array>
#include <cstdio>
#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/DrlgMaze.h"
#include "KaCommon/DRLG/DrlgRoom.h"

namespace
{

using PRESETS = int32_t[4];

// The matched exits and attach directions of the rows of a dead-end table:
// a room whose only exit is -y, +x, +y or -x.
constexpr std::array<int32_t, 4> sgcDeadEndExits = {8, 2, 4, 1};
// Each direction is the side opposite the exit in the same row, so that an attached room's only
// exit faces its host. Row 1 is a room with the single exit +x (mask 2), so it goes on the host's
// -x side, direction 0. The two arrays must be changed together.
constexpr std::array<int32_t, 4> sgcDeadEndDirs = {3, 0, 1, 2};

// Level type LVLTYPE_ACT_1_CAVES.
constexpr PRESETS sgcCavesEntrance = {86, 84, 85, 83};
// The four presets are consecutive, and a row's offset follows the bit of its exit: masks 1, 2, 4
// and 8 give 95, 96, 97 and 98. As the rows run -y, +x, +y, -x, they read 98, 96, 97, 95.
constexpr PRESETS sgcCavesExit8 = {98, 96, 97, 95};
constexpr PRESETS sgcCavesExit = {94, 92, 93, 91};
constexpr PRESETS sgcCaves9 = {102, 100, 101, 99};
constexpr PRESETS sgcCaves10 = {90, 88, 89, 87};
// Level type LVLTYPE_ACT_1_CRYPT.
constexpr PRESETS sgcCryptEntrance = {142, 140, 141, 139};
constexpr PRESETS sgcCrypt18 = {150, 148, 149, 147};
constexpr PRESETS sgcCrypt19 = {154, 152, 153, 151};
constexpr PRESETS sgcCryptExit = {146, 144, 145, 143};
// Level type LVLTYPE_ACT_1_CATACOMBS.
constexpr PRESETS sgcCatacombsEntrance = {239, 237, 238, 236};
constexpr PRESETS sgcCatacombs29 = {251, 249, 250, 248};
constexpr PRESETS sgcCatacombs30 = {255, 253, 254, 252};
constexpr PRESETS sgcCatacombs31 = {247, 245, 246, 244};
constexpr PRESETS sgcCatacombsExit = {243, 241, 242, 240};
// Level type LVLTYPE_ACT_1_HALLS.
constexpr PRESETS sgcHallsEntrance = {294, 292, 293, 291};
constexpr PRESETS sgcHalls35 = {298, 296, 297, 295};
// Level type LVLTYPE_ACT_2_ARCANE.
constexpr PRESETS sgcArcaneEntrance = {528, 526, 527, 525};
// Level type LVLTYPE_ACT_2_SEWERS.
constexpr PRESETS sgcSewersT1 = {335, 333, 334, 332};
constexpr PRESETS sgcSewersT2 = {340, 338, 339, 337};
constexpr PRESETS sgcSewersT3 = {348, 346, 347, 345};
constexpr PRESETS sgcSewersT4 = {344, 342, 343, 341};
constexpr PRESETS sgcSewersT5 = {352, 350, 351, 349};
// Level type LVLTYPE_ACT_2_TOMBS.
constexpr PRESETS sgcTombs55 = {451, 449, 450, 448};
constexpr PRESETS sgcTombs57 = {479, 477, 478, 476};
constexpr PRESETS sgcTombsWay = {475, 473, 474, 472};
constexpr PRESETS sgcTombs59 = {467, 465, 466, 464};
constexpr PRESETS sgcTombs60 = {459, 457, 458, 456};
constexpr PRESETS sgcTombs59and61 = {455, 453, 454, 452};
constexpr PRESETS sgcTombChosen = {463, 461, 462, 460};
constexpr PRESETS sgcTombSecond = {471, 469, 470, 468};
// The false tombs' way rooms: those of sgcTombsWay with the tomb's sign.
constexpr PRESETS sgcTombFalseWay = {1122, 1120, 1121, 1119};
// The hubs come after the last room by exits.
constexpr int32_t TOMB_HUB_ABOVE = PRESETBASE_ACT_2_TOMBS + 15;
// Level type LVLTYPE_ACT_2_LAIR.
constexpr PRESETS sgcLairT1 = {500, 498, 499, 497};
constexpr PRESETS sgcLairT2 = {504, 502, 503, 501};
// Level type LVLTYPE_ACT_3_DUNGEON.
constexpr PRESETS sgcDungeon3First = {787, 785, 786, 784};
constexpr PRESETS sgcDungeon3Chamber = {795, 793, 794, 792};
constexpr PRESETS sgcDungeon3Exit = {791, 789, 790, 788};
// Level type LVLTYPE_ACT_3_SEWER.
constexpr PRESETS sgcSewer3First = {698, 696, 697, 695};
constexpr PRESETS sgcSewer3Second = {702, 700, 701, 699};
// Level 94's exit rooms hold the sealed warp, the lever that opens it and the
// brain chest: open, the warp takes its player through the room's warp tile.
constexpr PRESETS sgcSewer3Exit94 = {1150, 1148, 1149, 1147};
// Level type LVLTYPE_ACT_3_SPIRE.
constexpr PRESETS sgcSpireFirst = {742, 740, 741, 739};
constexpr PRESETS sgcSpireSecond = {746, 744, 745, 743};
// Level type LVLTYPE_ACT_5_ICE.
constexpr PRESETS sgcIceFirst = {1021, 1019, 1020, 1018};
constexpr PRESETS sgcIceSecond = {1025, 1023, 1024, 1022};
constexpr PRESETS sgcIceThird = {1029, 1027, 1028, 1026};
constexpr PRESETS sgcIce115 = {1033, 1031, 1032, 1030};
// The offsets run the other way here: masks 8, 4, 2 and 1 give 1034, 1035, 1036 and 1037. Rows 1
// and 2 therefore hold 1036 and 1035, unlike the ice tables above.
constexpr PRESETS sgcIceT5 = {1034, 1036, 1035, 1037};
// Level 120's exit rooms, the ritual's door and passage standing in them.
constexpr PRESETS sgcIceExit120 = {1208, 1206, 1207, 1205};
// Level type LVLTYPE_ACT_5_TOWER.
constexpr PRESETS sgcTower5First = {1078, 1080, 1079, 1081};
// Both tower tables use the reversed offsets of sgcIceT5, with the -y room first and the -x room
// last.
constexpr PRESETS sgcTower5Second = {1082, 1084, 1083, 1085};
// Level 28's join.
constexpr PRESETS sgcJoinJ1 = {201, 199, 200, 198};
constexpr PRESETS sgcJoinJ2 = {205, 203, 204, 202};
// Level type LVLTYPE_ACT_5_SUMMIT: a three-row table and a four-row one.
constexpr std::array<SMAZESPECIAL, 3> sgcSummitFirst = {
    {{1042, 1046, MAZE_FILE_ANY, 1}, {1043, 1047, MAZE_FILE_ANY, 0}, {1045, 1048, MAZE_FILE_ANY, 3}}};
// Rows 0 to 2 match the same presets and attach on the same sides as sgcSummitFirst; the fourth
// row has no counterpart there. Using a different row index in each table therefore makes the two
// placements look for different rooms.
constexpr std::array<SMAZESPECIAL, 4> sgcSummitSecond = {{{1042, 1049, MAZE_FILE_ANY, 1},
                                                          {1043, 1050, MAZE_FILE_ANY, 0},
                                                          {1045, 1052, MAZE_FILE_ANY, 3},
                                                          {1044, 1051, MAZE_FILE_ANY, 2}}};
// Level type LVLTYPE_ACT_2_LAIR, level 64.
constexpr SMAZESPECIAL sgcLair64First = {485, 509, MAZE_FILE_ANY, 1};
constexpr SMAZESPECIAL sgcLair64Second = {482, 505, MAZE_FILE_ANY, 2};

// Rooms of our own that hold the objects of a level's quests, for levels
// whose tables above give them no room of their own: one dead-end table each
// (rows as in the other tables), placed after the level's other special
// rooms so that none of those changes.
struct SQUESTROOM
{
    // Each level has one entry. The search does not stop at a match, so a second entry for a level
    // would place a second room at the same row.
    LEVELID eLevelId;
    // The preset to replace is this base plus the exits mask of the row, so it must be the base of
    // the level's own type.
    int32_t nBase;
    // The order must be that of sgcDeadEndExits: -y, +x, +y, -x.
    PRESETS anPresets;
};
// An entry takes effect only through a recipe that calls sPlaceQuestRoom. The tomb, lair, summit
// and tower recipes do not call it, so an entry for a level of those types needs a call there as
// well.
constexpr SQUESTROOM sgcQuestRooms[] = {
    {LEVEL_DROWNED_CATACOMBS_LEVEL_4, PRESETBASE_ACT_1_CRYPT, {1094, 1092, 1093, 1091}}, // the warden's tome
    {LEVEL_BLEAK_KEEP_VAULTS_LEVEL_2,
     PRESETBASE_ACT_1_CRYPT,
     {1098, 1096, 1097, 1095}}, // the ward stones and the superunique amid them
    {LEVEL_LANTERN_HALL, PRESETBASE_ACT_1_HALLS, {1102, 1100, 1101, 1099}}, // the wooden cage
    {LEVEL_MOSS_GROTTO, PRESETBASE_ACT_1_HALLS, {1243, 1241, 1242, 1240}},  // the marsh tyrant
    {LEVEL_DARK_SPIRE, PRESETBASE_ACT_3_DUNGEON, {1106, 1104, 1105, 1103}}, // the gate to the next act
    {LEVEL_DRAIN_GATE, PRESETBASE_ACT_2_SEWERS, {1110, 1108, 1109, 1107}},  // the scroll chest
    {LEVEL_DRAINS_LEVEL_2,
     PRESETBASE_ACT_2_SEWERS,
     {1114, 1112, 1113, 1111}}, // the box chest and the linked monster
    {LEVEL_WIND_TEMPLE, PRESETBASE_ACT_2_SEWERS, {1118, 1116, 1117, 1115}},   // the shaft chest
    {LEVEL_SWAMP_SHRINE, PRESETBASE_ACT_3_SEWER, {1134, 1132, 1133, 1131}},   // the book chest
    {LEVEL_VINE_TEMPLE, PRESETBASE_ACT_3_SEWER, {1138, 1136, 1137, 1135}},    // the altar and the boss point
    {LEVEL_DROWNED_TEMPLE, PRESETBASE_ACT_3_SEWER, {1142, 1140, 1141, 1139}}, // the heart chest
    {LEVEL_OLD_DRAINS_LEVEL_2, PRESETBASE_ACT_3_SPIRE, {1146, 1144, 1145, 1143}}, // the eye chest
    {LEVEL_WAYFARER_HOLLOW_LEVEL_2,
     PRESETBASE_ACT_3_DUNGEON,
     {1154, 1152, 1153, 1151}}, // the gate to level 100 and its guardian
    {LEVEL_CROWNLESS_CRYPT_5,
     PRESETBASE_ACT_2_SEWERS,
     {1126, 1124, 1125, 1123}}, // the servant, his portal and the linked monster
    {LEVEL_HOLLOW_THRONE,
     PRESETBASE_ACT_2_SEWERS,
     {1130, 1128, 1129, 1127}}, // the end object, the warp and the linked monster
    {LEVEL_SUMMIT_HALLS, PRESETBASE_ACT_5_ICE, {1204, 1202, 1203, 1201}}, // the altars and the ritual stone
    {LEVEL_SUMMIT_HALLS_LEVEL_2, PRESETBASE_ACT_5_ICE, {1212, 1210, 1211, 1209}}, // the boss mark
    {LEVEL_SHROUDED_HALL,
     PRESETBASE_ACT_5_ICE,
     {1216, 1214, 1215, 1213}}, // the throne, the final warp and the last boss
};

// Wraps a row number into 0..3, so that callers can pass a cursor plus an offset: 5 becomes 1. The
// second remainder is for negative input, since -1 % 4 is -1 in C++; adding 4 turns it into row 3.
int32_t sRow(int32_t nRow)
{
    return ((nRow % 4) + 4) % 4;
}

// Takes one number from the level's seed and keeps its low two bits, giving a row 0..3. An added,
// dropped or moved call changes the draws that follow on that seed, and so the level.
int32_t sDraw4(SDRLGLEVEL* ptDrlgLevel)
{
    return static_cast<int32_t>(SeedNextRandom(&ptDrlgLevel->tSeed) & 3);
}

// Both ends count as inside. The test rests on the numeric order of the level ids, so reordering
// those ids changes which levels it covers.
bool sLevelIn(LEVELID eLevelId, LEVELID eFirst, LEVELID eLast)
{
    return eLevelId >= eFirst && eLevelId <= eLast;
}

// The level's quest room, at table row nRow; nothing for other levels.
void sPlaceQuestRoom(SDRLGLEVEL* ptDrlgLevel, int32_t nRow)
{
    for (const SQUESTROOM& rtRoom : sgcQuestRooms)
    {
        if (rtRoom.eLevelId == ptDrlgLevel->eLevelId)
        {
            // No cursor is passed, because the quest room is the last special room of its recipe.
            MazePlaceDeadEndRow(ptDrlgLevel, rtRoom.nBase, rtRoom.anPresets, nRow, nullptr);
        }
    }
}

// Level type LVLTYPE_ACT_2_SEWERS, level 47: two passages grown from the edges of the maze.
void sPlaceSewersPassages(SDRLGLEVEL* ptDrlgLevel, int32_t nSide)
{
    // The search probes rooms and takes draws while doing so, so the -y passage has to stay ahead
    // of the +x one for a seed to give the same level.
    SDRLGROOM* ptNorth = MazeFindEdgeRoom(ptDrlgLevel, 1);
    SDRLGROOM* ptRoom = ptNorth;
    // Extends the maze by up to two rooms towards -y, each grown from the one before. A room that
    // does not fit leaves ptRoom null, which ends the loop and skips the side room below.
    for (int i = 0; i < 2 && ptRoom != nullptr; ++i)
    {
        ptRoom = MazeGrowRoom(ptRoom, 1, 1, 1);
    }
    SDRLGROOM* ptWest = ptRoom != nullptr ? MazeGrowRoom(ptRoom, 0, 0, 0) : nullptr;
    if (ptWest != nullptr)
    {
        // The side room was grown without recomputing presets, yet its link gave ptRoom another
        // exit. The preset is brought up to date here, and only once the side room is known to
        // exist.
        MazeSetRoomPresetByExits(ptRoom, 1);
        // The fixed flag keeps the dead-end row placed afterwards from replacing this room or
        // using it as a host.
        MazeSetRoomPreset(ptWest, PRESET_SEWERS_WEST, 0, 1);
    }
    // This search already sees the rooms added on the -y side, so they can be the edge room too.
    SDRLGROOM* ptEast = MazeFindEdgeRoom(ptDrlgLevel, 2);
    ptRoom = ptEast;
    for (int i = 0; i < 2 && ptRoom != nullptr; ++i)
    {
        ptRoom = MazeGrowRoom(ptRoom, 2, 1, 1);
    }
    // The passage leaves the last room towards -y or +y, as nSide was drawn. It is not merged with
    // its neighbours, so its only link at this point is the one to ptRoom.
    SDRLGROOM* ptPassage = ptRoom != nullptr ? MazeGrowRoom(ptRoom, nSide, 0, 0) : nullptr;
    SDRLGROOM* ptBeyond = nullptr;
    if (ptPassage != nullptr)
    {
        MazeSetRoomPresetByExits(ptRoom, 1);
        MazeSetRoomPreset(ptPassage, PRESET_SEWERS_PASSAGE, 0, 1);
        // Growing on in the same direction gives the passage two opposite exits along y.
        ptBeyond = MazeGrowRoom(ptPassage, nSide, 0, 0);
        if (ptBeyond != nullptr)
        {
            // This room stays unfixed, and its only exit leads back to the passage. It is thus an
            // ordinary dead end that the later special rows may replace.
            MazeSetRoomPresetByExits(ptBeyond, 1);
        }
    }
    // Rooms already grown are kept when a later one fails. The level goes on with a partial
    // passage and a warning.
    if (ptWest == nullptr || ptBeyond == nullptr)
    {
        PaluAssertWarn("A passage of the sewers does not fit; it stops", __FILE__, __LINE__);
    }
}

void sPlaceSewersStuff(SDRLGLEVEL* ptDrlgLevel)
{
    // The side is drawn for every sewers level although only level 47 uses it. The cursor is
    // therefore the second draw on all of them, and moving this line into the case would change
    // the other levels.
    const int32_t nSide = (SeedNextRandom(&ptDrlgLevel->tSeed) & 1) == 0 ? 1 : 3;
    int32_t nCursor = sDraw4(ptDrlgLevel);
    switch (ptDrlgLevel->eLevelId)
    {
    case 47:
        sPlaceSewersPassages(ptDrlgLevel, nSide);
        MazePlaceDeadEndRow(ptDrlgLevel, PRESETBASE_ACT_2_SEWERS, sgcSewersT2, nCursor, nullptr);
        break;
    case 48:
        MazePlaceDeadEndRow(ptDrlgLevel, PRESETBASE_ACT_2_SEWERS, sgcSewersT1, nCursor, nullptr);
        ++nCursor;
        // The cursor was raised by hand and can be 4 here, which the row lookup wraps. With a draw
        // of 3, sgcSewersT1 takes row 3, sgcSewersT3 row 0 and sgcSewersT2 row 1.
        MazePlaceDeadEndRow(ptDrlgLevel, PRESETBASE_ACT_2_SEWERS, sgcSewersT3, nCursor, &nCursor);
        MazePlaceDeadEndRow(ptDrlgLevel, PRESETBASE_ACT_2_SEWERS, sgcSewersT2, nCursor, &nCursor);
        break;
    case 49:
        MazePlaceDeadEndRow(ptDrlgLevel, PRESETBASE_ACT_2_SEWERS, sgcSewersT1, nCursor, &nCursor);
        MazePlaceDeadEndRow(ptDrlgLevel, PRESETBASE_ACT_2_SEWERS, sgcSewersT4, nCursor, &nCursor);
        break;
    case 65:
        MazePlaceDeadEndRow(ptDrlgLevel, PRESETBASE_ACT_2_SEWERS, sgcSewersT1, nCursor, &nCursor);
        MazePlaceDeadEndRow(ptDrlgLevel, PRESETBASE_ACT_2_SEWERS, sgcSewersT5, nCursor, &nCursor);
        break;
    default:
        break;
    }
    // The quest room takes the row after the last one used where the case moved the cursor on.
    // Level 47 leaves the cursor alone, so there it would share the row of sgcSewersT2.
    sPlaceQuestRoom(ptDrlgLevel, nCursor);
}

void sPlaceTombStuff(SDRLGLEVEL* ptDrlgLevel)
{
    const SDRLGROOM* ptHub = ptDrlgLevel->ptRoomFirst;
    // The exits mask is at most 15, so presets by exits end at the base plus 15 and the first room
    // above that is taken as the hub. If the list runs out, ptHub is null and the switch falls to
    // the assert.
    while (ptHub != nullptr && MazeGetRoomPreset(ptHub) <= TOMB_HUB_ABOVE)
    {
        ptHub = ptHub->ptNextRoom;
    }
    int32_t nCursor = 0;
    // No draw is taken here: the hub's preset fixes the first row, and with it the side on which
    // the special rooms start. PRESET_TOMB_HUB_7 starts at row 3, a room with the single exit -x
    // that would be attached on its host's +x side.
    switch (ptHub != nullptr ? MazeGetRoomPreset(ptHub) : 0)
    {
    case PRESET_TOMB_HUB_7:
        nCursor = 3;
        break;
    case PRESET_TOMB_HUB_11:
        nCursor = 1;
        break;
    case PRESET_TOMB_HUB_13:
        nCursor = 0;
        break;
    case PRESET_TOMB_HUB_14:
        nCursor = 2;
        break;
    default:
        PaluAssertFail("sPlaceTombStuff() - Why isn't the first room the preset warp room?", __FILE__,
                       __LINE__);
    }
    const LEVELID eLevelId = ptDrlgLevel->eLevelId;
    // The two tomb levels are read from the DRLG that the level belongs to. The chosen one is left
    // out of the false way rooms and gets sgcTombChosen instead.
    const LEVELID eChosen = ptDrlgLevel->ptDrlg->eTombLevel;
    const LEVELID eSecond = ptDrlgLevel->ptDrlg->eTombLevel2;
    struct STOMBSTEP
    {
        bool bApplies;
        const PRESETS* pnTable;
    };
    // The order of the steps is the order of placement. Several can apply to one level, and each
    // that does takes the next row: if the hub gives 3 and three steps apply, they use rows 3, 0
    // and 1. Inserting or moving a step changes the rows of those after it.
    const STOMBSTEP atSteps[] = {
        {sLevelIn(eLevelId, LEVEL_SANDWORM_BURROW_LEVEL_2, LEVEL_MANSE_HALLS_LEVEL_2), &sgcTombs55},
        {eLevelId == LEVEL_MANSE_HALLS, &sgcTombs57},
        {eLevelId == LEVEL_MANSE_UNDERCROFT || eLevelId == LEVEL_MANSE_UNDERCROFT_LEVEL_3, &sgcTombsWay},
        {sLevelIn(eLevelId, LEVEL_DUST_TEMPLE, LEVEL_CROWNLESS_CRYPT_4) && eLevelId != eChosen,
         &sgcTombFalseWay},
        {eLevelId == LEVEL_MANSE_UNDERCROFT, &sgcTombs59},
        {eLevelId == LEVEL_MANSE_UNDERCROFT_LEVEL_2, &sgcTombs60},
        {eLevelId == LEVEL_MANSE_UNDERCROFT || eLevelId == LEVEL_MANSE_UNDERCROFT_LEVEL_3, &sgcTombs59and61},
        {eLevelId == eChosen, &sgcTombChosen},
        {eLevelId == eSecond, &sgcTombSecond},
    };
    for (const STOMBSTEP& rtStep : atSteps)
    {
        if (rtStep.bApplies)
        {
            // Only steps that apply move the cursor, so skipped ones leave no gap in the rows.
            MazePlaceDeadEndRow(ptDrlgLevel, PRESETBASE_ACT_2_TOMBS, *rtStep.pnTable, nCursor, &nCursor);
        }
    }
}

void sPlaceLairStuff(SDRLGLEVEL* ptDrlgLevel)
{
    // Drawn before the level test, so LEVEL_STAR_TEMPLE uses up the number as well, although its
    // placements have set rows.
    const int32_t nCursor = sDraw4(ptDrlgLevel);
    if (ptDrlgLevel->eLevelId == LEVEL_STAR_TEMPLE)
    {
        MazePlaceSpecialRoom(ptDrlgLevel, sgcLair64First, nullptr);
        MazePlaceSpecialRoom(ptDrlgLevel, sgcLair64Second, nullptr);
        MazePlaceDeadEndRow(ptDrlgLevel, PRESETBASE_ACT_2_LAIR, sgcLairT1, 0, nullptr);
        return;
    }
    MazePlaceDeadEndRow(ptDrlgLevel, PRESETBASE_ACT_2_LAIR, sgcLairT2, nCursor, nullptr);
    // The next row means another exit, so the two tables do not compete for the same room. With a
    // draw of 3, sgcLairT2 puts 501 in place of a room open only to -x, and sgcLairT1 puts 500 in
    // place of one open only to -y.
    MazePlaceDeadEndRow(ptDrlgLevel, PRESETBASE_ACT_2_LAIR, sgcLairT1, nCursor + 1, nullptr);
}

void sPlaceDungeonStuff(SDRLGLEVEL* ptDrlgLevel)
{
    const int32_t nCursor = sDraw4(ptDrlgLevel);
    MazePlaceDeadEndRow(ptDrlgLevel, PRESETBASE_ACT_3_DUNGEON, sgcDungeon3First, nCursor, nullptr);
    if (ptDrlgLevel->eLevelId == LEVEL_GREY_SANCTUM)
    {
        MazePlaceDeadEndRow(ptDrlgLevel, PRESETBASE_ACT_3_DUNGEON, sgcDungeon3Chamber, nCursor + 1, nullptr);
        MazePlaceDeadEndRow(ptDrlgLevel, PRESETBASE_ACT_3_DUNGEON, sgcDungeon3Exit, nCursor + 2, nullptr);
    }
    else if (ptDrlgLevel->eLevelId == LEVEL_RUST_POOLS)
    {
        MazePlaceDeadEndRow(ptDrlgLevel, PRESETBASE_ACT_3_DUNGEON, sgcDungeon3Exit, nCursor + 1, nullptr);
    }
    // The two levels named above also use row nCursor + 1, but neither has a quest room entry, so
    // the row is free where a quest room is placed.
    sPlaceQuestRoom(ptDrlgLevel, nCursor + 1);
}

// One draw serves three placements on consecutive rows. For sgcSewer3First and sgcSewer3Second
// with a draw of 2, the presets are 697 from row 2 and 699 from row 3, and a quest room would use
// row 0.
void sPlaceTwoRows(SDRLGLEVEL* ptDrlgLevel, int32_t nBase, const PRESETS& rnFirst, const PRESETS& rnSecond)
{
    const int32_t nCursor = sDraw4(ptDrlgLevel);
    MazePlaceDeadEndRow(ptDrlgLevel, nBase, rnFirst, nCursor, nullptr);
    MazePlaceDeadEndRow(ptDrlgLevel, nBase, rnSecond, nCursor + 1, nullptr);
    sPlaceQuestRoom(ptDrlgLevel, nCursor + 2);
}

void sPlaceSummitStuff(SDRLGLEVEL* ptDrlgLevel)
{
    // The result indexes a table of three rows, so the range must stay at 3. The draw comes before
    // the early return and is thus taken on LEVEL_THRONE_OF_WINTER too.
    const auto nStartDir = static_cast<int32_t>(SeedRandomRange(&ptDrlgLevel->tSeed, 3));
    if (ptDrlgLevel->eLevelId == LEVEL_THRONE_OF_WINTER)
    {
        return;
    }
    MazePlaceSpecialRoom(ptDrlgLevel, sgcSummitFirst[static_cast<size_t>(nStartDir)], nullptr);
    if (ptDrlgLevel->eLevelId == LEVEL_ETERNAL_GATE)
    {
        // The next row keeps the second room off the preset matched by the first. A start of 2
        // turns a 1045 into 1048, then row 3 turns a 1044 into 1051. Row 3 exists only in
        // sgcSummitSecond, so this index must not be used on the first table.
        const int32_t nDir = sRow(nStartDir + 1);
        PALU_ASSERT_TEXT(nDir != nStartDir, "nDir != nStartDir");
        MazePlaceSpecialRoom(ptDrlgLevel, sgcSummitSecond[static_cast<size_t>(nDir)], nullptr);
    }
}

void sPlaceIceStuff(SDRLGLEVEL* ptDrlgLevel)
{
    const int32_t nCursor = sDraw4(ptDrlgLevel);
    MazePlaceDeadEndRow(ptDrlgLevel, PRESETBASE_ACT_5_ICE, sgcIceFirst, nCursor, nullptr);
    MazePlaceDeadEndRow(ptDrlgLevel, PRESETBASE_ACT_5_ICE, sgcIceSecond, nCursor + 1, nullptr);
    const LEVELID eLevelId = ptDrlgLevel->eLevelId;
    // LEVEL_SUMMIT_HALLS swaps the table but keeps the row, so its other placements stay where
    // they would be.
    MazePlaceDeadEndRow(ptDrlgLevel, PRESETBASE_ACT_5_ICE,
                        eLevelId == LEVEL_SUMMIT_HALLS ? sgcIceExit120 : sgcIceThird, nCursor + 2, nullptr);
    if (eLevelId == LEVEL_FROST_CAVES || eLevelId == LEVEL_SUMMIT_PATH)
    {
        MazePlaceDeadEndRow(ptDrlgLevel, PRESETBASE_ACT_5_ICE, sgcIceT5, nCursor + 3, nullptr);
    }
    else if (eLevelId == LEVEL_ICE_HOLLOW)
    {
        MazePlaceDeadEndRow(ptDrlgLevel, PRESETBASE_ACT_5_ICE, sgcIce115, nCursor + 3, nullptr);
        // A fifth table has to reuse a row, here that of sgcIceFirst. The room placed by
        // sgcIceFirst is fixed by now, so this one takes another room with the same single exit or
        // is attached to a host.
        MazePlaceDeadEndRow(ptDrlgLevel, PRESETBASE_ACT_5_ICE, sgcIceT5, nCursor, nullptr);
    }
    // Levels that already used row nCursor + 3 have no quest room entry, so a quest room finds a
    // row that no table before it used.
    sPlaceQuestRoom(ptDrlgLevel, nCursor + 3);
}

void sPlaceTowerStuff(SDRLGLEVEL* ptDrlgLevel)
{
    const int32_t nCursor = sDraw4(ptDrlgLevel);
    MazePlaceDeadEndRow(ptDrlgLevel, PRESETBASE_ACT_5_TOWER, sgcTower5First, nCursor, nullptr);
    if (ptDrlgLevel->eLevelId == LEVEL_DERELICT_LOOKOUT)
    {
        // With a draw of 1, the first table gives 1080 for the exit +x and this one 1083 for the
        // exit +y.
        MazePlaceDeadEndRow(ptDrlgLevel, PRESETBASE_ACT_5_TOWER, sgcTower5Second, nCursor + 1, nullptr);
    }
}

} // namespace

BOOL MazeReplaceRoomPreset(SDRLGLEVEL* ptDrlgLevel, int32_t nMatch, int32_t nPreset, int32_t nFile)
{
    for (SDRLGROOM* ptRoom = ptDrlgLevel->ptRoomFirst; ptRoom != nullptr; ptRoom = ptRoom->ptNextRoom)
    {
        // Skipping fixed rooms keeps one special room from overwriting another. Among the rest the
        // first in list order wins, so the order of the level's room list is part of the result.
        if (!MazeTestRoomFixed(ptRoom) && MazeGetRoomPreset(ptRoom) == nMatch)
        {
            MazeSetRoomPreset(ptRoom, nPreset, nFile, 1);
            return 1;
        }
    }
    return 0;
}

// Replacing an existing room is tried first, as it leaves the maze's shape alone. Only when no
// room matches is a new one attached, to the first unfixed host in list order that has space on
// the wanted side.
BOOL MazePlaceSpecialRoom(SDRLGLEVEL* ptDrlgLevel, const SMAZESPECIAL& rtEntry, int32_t* pnCursor)
{
    BOOL bPlaced = MazeReplaceRoomPreset(ptDrlgLevel, rtEntry.nMatch, rtEntry.nPreset, rtEntry.nFile);
    for (SDRLGROOM* ptHost = ptDrlgLevel->ptRoomFirst; ptHost != nullptr && !bPlaced;
         ptHost = ptHost->ptNextRoom)
    {
        // A fixed room cannot be a host: attaching recomputes the host's preset from its exits,
        // which would wipe out its special preset.
        if (MazeTestRoomFixed(ptHost))
        {
            continue;
        }
        // Each host that is tried costs a draw from the level's seed, even when the room does not
        // fit. The number of failed hosts therefore affects what is drawn later.
        bPlaced = MazePlaceFixedRoom(ptHost, rtEntry.nDir, rtEntry.nPreset, rtEntry.nFile) != nullptr;
    }
    if (!bPlaced)
    {
        // Generation goes on, but a level may have lost a way in or out.
        char szText[160];
        std::snprintf(
            szText, sizeof(szText),
            "Maze level %d: special room %d finds no room %d to replace and no room to attach it to",
            static_cast<int>(ptDrlgLevel->eLevelId), rtEntry.nPreset, rtEntry.nMatch);
        PaluAssertWarn(szText, __FILE__, __LINE__);
    }
    // The cursor moves on even when nothing was placed, so the rows of the following tables do not
    // depend on this one's success.
    if (pnCursor != nullptr)
    {
        *pnCursor = (*pnCursor + 1) % 4;
    }
    return bPlaced;
}

void MazePlaceDeadEndRow(SDRLGLEVEL* ptDrlgLevel, int32_t nBase, const int32_t (&anPresets)[4], int32_t nRow,
                         int32_t* pnCursor)
{
    const auto nIndex = static_cast<size_t>(sRow(nRow));
    // The match is the preset that a room with just this exit has by default: the base plus its
    // mask. For sgcCavesEntrance and row 1 that is base + 2, replaced by 84, or attached in
    // direction 0.
    const SMAZESPECIAL tEntry = {nBase + sgcDeadEndExits[nIndex], anPresets[nIndex], MAZE_FILE_ANY,
                                 sgcDeadEndDirs[nIndex]};
    // The row came in by value and is already used, so callers can pass the same variable as row
    // and as cursor.
    MazePlaceSpecialRoom(ptDrlgLevel, tEntry, pnCursor);
}

// The pointers lead into constant tables that last as long as the program, four values each. A new
// named table has to be added to this list by hand, while quest rooms are picked up from their own
// table.
std::vector<const int32_t*> MazeDeadEndTables()
{
    std::vector<const int32_t*> vTables = {
        sgcCavesEntrance, sgcCavesExit8,     sgcCavesExit,    sgcCaves9,        sgcCaves10,
        sgcCryptEntrance, sgcCrypt18,        sgcCrypt19,      sgcCryptExit,     sgcCatacombsEntrance,
        sgcCatacombs29,   sgcCatacombs30,    sgcCatacombs31,  sgcCatacombsExit, sgcHallsEntrance,
        sgcHalls35,       sgcArcaneEntrance, sgcSewersT1,     sgcSewersT2,      sgcSewersT3,
        sgcSewersT4,      sgcSewersT5,       sgcTombs55,      sgcTombs57,       sgcTombsWay,
        sgcTombs59,       sgcTombs60,        sgcTombs59and61, sgcTombChosen,    sgcTombSecond,
        sgcTombFalseWay,  sgcLairT1,         sgcLairT2,       sgcDungeon3First, sgcDungeon3Chamber,
        sgcDungeon3Exit,  sgcSewer3First,    sgcSewer3Second, sgcSewer3Exit94,  sgcSpireFirst,
        sgcSpireSecond,   sgcIceFirst,       sgcIceSecond,    sgcIceThird,      sgcIce115,
        sgcIceT5,         sgcIceExit120,     sgcTower5First,  sgcTower5Second,  sgcJoinJ1,
        sgcJoinJ2};
    for (const SQUESTROOM& rtRoom : sgcQuestRooms)
    {
        // The loop variable must remain a reference: the array turns into a pointer to its first
        // element, and with a copy that pointer would dangle after the iteration.
        vTables.push_back(rtRoom.anPresets);
    }
    return vTables;
}

// The row wraps as it does in placement, so row 5 gives the mask of row 1, which is 2.
int32_t MazeDeadEndExit(int32_t nRow)
{
    return sgcDeadEndExits[static_cast<size_t>(sRow(nRow))];
}

void MazePlaceRecipeSpecials(SDRLGLEVEL* ptDrlgLevel)
{
    int32_t nCursor = sDraw4(ptDrlgLevel);
    const LEVELID eLevelId = ptDrlgLevel->eLevelId;
    // Passes the shared cursor both as the row and as the one to advance, so successive calls take
    // successive rows and the order of the calls in each case matters.
    const auto tPlace = [&](int32_t nBase, const PRESETS& rnTable)
    { MazePlaceDeadEndRow(ptDrlgLevel, nBase, rnTable, nCursor, &nCursor); };
    switch (ptDrlgLevel->eLevelType)
    {
    case LVLTYPE_ACT_1_CAVES:
        tPlace(PRESETBASE_ACT_1_CAVES, sgcCavesEntrance);
        tPlace(PRESETBASE_ACT_1_CAVES, eLevelId == LEVEL_MURKWATER_MARSH ? sgcCavesExit8 : sgcCavesExit);
        if (eLevelId == LEVEL_SALTMERE_CLIFFS)
        {
            tPlace(PRESETBASE_ACT_1_CAVES, sgcCaves9);
        }
        else if (eLevelId == LEVEL_HOLLOW_LAIR)
        {
            tPlace(PRESETBASE_ACT_1_CAVES, sgcCaves10);
        }
        break;
    case LVLTYPE_ACT_1_CRYPT:
        tPlace(PRESETBASE_ACT_1_CRYPT, sgcCryptEntrance);
        if (eLevelId == LEVEL_DROWNED_CATACOMBS_LEVEL_2)
        {
            // With a draw of 2 the entrance takes row 2, preset 141, and this table row 3, preset
            // 147. The cursor then wraps to 0.
            tPlace(PRESETBASE_ACT_1_CRYPT, sgcCrypt18);
        }
        else if (eLevelId == LEVEL_DROWNED_CATACOMBS_LEVEL_3)
        {
            tPlace(PRESETBASE_ACT_1_CRYPT, sgcCrypt19);
        }
        else if (sLevelIn(eLevelId, LEVEL_BLEAK_KEEP, LEVEL_BLEAK_KEEP_VAULTS))
        {
            tPlace(PRESETBASE_ACT_1_CRYPT, sgcCryptExit);
        }
        break;
    case LVLTYPE_ACT_1_CATACOMBS:
        tPlace(PRESETBASE_ACT_1_CATACOMBS, sgcCatacombsEntrance);
        if (eLevelId == LEVEL_HUSHED_SPIRE_LEVEL_3)
        {
            tPlace(PRESETBASE_ACT_1_CATACOMBS, sgcCatacombs29);
        }
        else if (eLevelId == LEVEL_HUSHED_SPIRE_LEVEL_4)
        {
            tPlace(PRESETBASE_ACT_1_CATACOMBS, sgcCatacombs30);
        }
        // This table comes last on all catacombs levels, so it uses the second row after the
        // entrance's on the two levels named above and the next row on the others.
        tPlace(PRESETBASE_ACT_1_CATACOMBS,
               eLevelId == LEVEL_HUSHED_SPIRE_LEVEL_5 ? sgcCatacombs31 : sgcCatacombsExit);
        break;
    case LVLTYPE_ACT_1_HALLS:
        tPlace(PRESETBASE_ACT_1_HALLS, sgcHallsEntrance);
        if (eLevelId == LEVEL_HIDDEN_GLADE)
        {
            tPlace(PRESETBASE_ACT_1_HALLS, sgcHalls35);
        }
        break;
    case LVLTYPE_ACT_2_ARCANE:
        tPlace(PRESETBASE_ACT_2_ARCANE, sgcArcaneEntrance);
        break;
    default:
        break;
    }
    // The cases above place at most three tables, so the cursor now stands on a row that this
    // recipe has not used.
    sPlaceQuestRoom(ptDrlgLevel, nCursor);
}

// Level types without a case place nothing and take no draw here. The other recipes make their own
// draws, except the tombs, whose first row comes from the hub.
void MazePlaceLevelStuff(SDRLGLEVEL* ptDrlgLevel)
{
    switch (ptDrlgLevel->eLevelType)
    {
    case LVLTYPE_ACT_2_SEWERS:
        sPlaceSewersStuff(ptDrlgLevel);
        break;
    case LVLTYPE_ACT_2_TOMBS:
        sPlaceTombStuff(ptDrlgLevel);
        break;
    case LVLTYPE_ACT_2_LAIR:
        sPlaceLairStuff(ptDrlgLevel);
        break;
    case LVLTYPE_ACT_3_DUNGEON:
        sPlaceDungeonStuff(ptDrlgLevel);
        break;
    case LVLTYPE_ACT_3_SEWER:
        // LEVEL_COUNCIL_HALL gets its own table in the second position, on the same row
        // sgcSewer3Second would have.
        sPlaceTwoRows(ptDrlgLevel, PRESETBASE_ACT_3_SEWER, sgcSewer3First,
                      ptDrlgLevel->eLevelId == LEVEL_COUNCIL_HALL ? sgcSewer3Exit94 : sgcSewer3Second);
        break;
    case LVLTYPE_ACT_3_SPIRE:
        sPlaceTwoRows(ptDrlgLevel, PRESETBASE_ACT_3_SPIRE, sgcSpireFirst, sgcSpireSecond);
        break;
    case LVLTYPE_ACT_5_SUMMIT:
        sPlaceSummitStuff(ptDrlgLevel);
        break;
    case LVLTYPE_ACT_5_ICE:
        sPlaceIceStuff(ptDrlgLevel);
        break;
    case LVLTYPE_ACT_5_TOWER:
        sPlaceTowerStuff(ptDrlgLevel);
        break;
    default:
        break;
    }
}

void MazePlaceRingQuestRoom(SDRLGLEVEL* ptDrlgLevel, SDRLGROOM* ptFirst)
{
    // Level 54's first room of the ring (its exits are always the same ones)
    // is a room of its own that holds the level's quest object.
    if (ptDrlgLevel->eLevelId == LEVEL_SANDWORM_BURROW && ptFirst != nullptr)
    {
        // The room is overwritten directly, without a search or a draw, and fixed so that later
        // placements leave it alone.
        MazeSetRoomPreset(ptFirst, PRESET_RING_QUEST_ROOM, MAZE_FILE_ANY, 1);
    }
}

void MazePlaceJoinSpecials(SDRLGLEVEL* ptDrlgLevel, int32_t nSide)
{
    // One draw decides which table gets the row of nSide and which the next. With nSide 3, an odd
    // draw places 198 from sgcJoinJ1 and 205 from sgcJoinJ2; an even one places 202 from sgcJoinJ2
    // and 201 from sgcJoinJ1.
    if ((SeedNextRandom(&ptDrlgLevel->tSeed) & 1) != 0)
    {
        MazePlaceDeadEndRow(ptDrlgLevel, PRESETBASE_ACT_1_TOWER, sgcJoinJ1, nSide, nullptr);
        MazePlaceDeadEndRow(ptDrlgLevel, PRESETBASE_ACT_1_TOWER, sgcJoinJ2, nSide + 1, nullptr);
    }
    else
    {
        MazePlaceDeadEndRow(ptDrlgLevel, PRESETBASE_ACT_1_TOWER, sgcJoinJ2, nSide, nullptr);
        MazePlaceDeadEndRow(ptDrlgLevel, PRESETBASE_ACT_1_TOWER, sgcJoinJ1, nSide + 1, nullptr);
    }
}
