// Every class skill on the bundled tables, played through the client as a
// player meets it: for each skill, in each difficulty, a level-30 character
// of its class joins a game of his own (so that no other skill prepares it),
// learns all his class skills (command 59), selects it (60) and uses it (13
// at a unit, 12 at a spot) on a fresh monster of the second level, a corpse,
// a spot or a weapon on the ground as the skill needs. He stands on open
// ground of the field (its reeds stop missiles and lines of sight), whose own
// monsters are kept away, so that only the case's monster meets him. Each row
// names the effect its kind promises, checked against the skill's table row
// (or the row of the missile it fires), so that a row made useless fails by
// the skill's name and a row changed to something still useful passes:
// the mana each selection and use pays; a state's stats (ones the game
// reads, none worth 0) and its length, watched until it ends and still
// holding when he stands again; an aura of his side on his pet and not on
// the foe; a curse on a second foe within its radius and not on one beyond;
// the element alone hurting a foe that resists all else, by at least the
// row's least damage at the skill's level (and a single bolt by at most its
// most); pets of the class named for the skill, up to the row's most and
// no more, each skill the row gives them showing its state on them; a move
// ending on its spot (a charge moving him to his foe); a corpse blast
// hurting a foe beside the corpse. After it every foe near him dies, his
// skill's mode must end and a run command must move him.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/ItemStatCost.h"
#include "KaCommon/DATATBLS/Missiles.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/SKILLS/SkillsCalc.h"
#include "KaCommon/SKILLS/SkillsUse.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaGame/GAME/SrvMonitor.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/PLAYER/PlrInternal.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "support/BundledTables.h"
#include "support/ItemUnits.h"
#include "support/LevelBands.h"
#include "tests/KaGame/SKILLS/SkillsLearnHostFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace SkillsEveryClassSkillTestLocal
{

namespace
{

constexpr uint8_t kUseAtSpot = 12;
constexpr uint8_t kUseAtUnit = 13;
constexpr LEVELID kField = 2;
constexpr int32_t kWatchFrames = 90;
// A skill whose dice fail is used again: a level-30 character's blow lands
// on a field monster of the hardest difficulty six times in ten.
constexpr int32_t kUses = 10;
constexpr int32_t kRunFrames = 40;
constexpr int32_t kSettleFrames = 150;
constexpr int32_t kSturdyLife = 3000;
constexpr int32_t kDeepMana = 1000;
constexpr int32_t kLifeUnit = 256; // life and mana are kept in 256ths
constexpr int32_t kAttackRating = 5000;
constexpr int32_t kFoeReach = 40;  // subtiles around the caster that are cleared of foes
constexpr int32_t kOpenReach = 10; // subtiles around the caster free of barriers
constexpr int32_t kSearchReach = 80;
constexpr uint32_t kGroundMask = 0x2C7F; // tiles, objects, doors and walking patterns; not units
constexpr int32_t kMonsterAway = 6;      // subtiles east of the caster
constexpr int32_t kCorpseAway = 3;       // a corpse or an aura's foe lies nearer, within an aura's reach
constexpr int32_t kBesideCorpse = 2;     // subtiles south of a corpse: the foe its blast must reach
constexpr int32_t kRootedAway = 5;       // on the circle a missile spiralling out of the caster runs
constexpr int32_t kClasses = 7;
constexpr const char* kThrowingAxe = "tax";
constexpr const char* kHandAxe = "hax"; // the warrior's first weapon
constexpr int32_t kDifficulties = 3;
constexpr int32_t kPingFrames = 250; // a long watch pings the host now and then
constexpr int32_t kLengthSlack = 3;  // frames between a state's start and the look that first sees it

enum class Use
{
    None,      // a passive skill: learnt, never used
    AtMonster, // 13 at the monster
    AtSpot,    // 12 at a spot beside the monster
    AtCorpse,  // 13 at the monster after its death
    AtWeapon,  // 13 at a weapon lying on the ground
};

enum class Effect
{
    Damage,       // the monster's life falls
    Charge,       // the caster goes to the monster and its life falls
    Blow,         // the monster's life falls, or it takes the blow's state instead
    Knockback,    // the monster is knocked back
    CasterState,  // the state is set on the caster
    CuttingState, // the state is set on the caster and the monster near him loses life
    MonsterState, // the state is set on the monster
    Aura,         // the aura's state is on the caster and on the foe near him
    AllyAura, // the aura's state is on the caster and his pet, not on the foe near (it touches his side only)
    Pet,      // the caster's pet list gains a monster
    Moves,    // the caster stands somewhere else
    Passive,  // the learnt skill's state is on the caster before any use
    CorpseUsed,  // the corpse is used up (marked, blown up or gone)
    CorpseBlast, // the corpse is used up and a foe beside it loses life
};

enum class Setup
{
    None,
    HoundShape,  // the skill is a hound form's: the form is taken first
    Humanoid,    // the monster is of a kind whose corpse may rise
    Rooted,      // a rooted monster of the field stands where the skill's circle passes
    ThrowingAxe, // the weapon hand holds a throwing axe (and the hand axe again after)
};

// A class skill's case: the skill and the state its effect checks (none
// when null), each by its row's name in the bundled skills and states tables.
struct SSkillRow
{
    const char* szSkill;
    Use eUse;
    Effect eEffect;
    const char* szState = nullptr;
    Setup eSetup = Setup::None;
};

// One row for each class skill.
const SSkillRow sgcRows[] = {
    {"Needle Draw", Use::AtMonster, Effect::Damage},
    {"Quarry Brand", Use::AtMonster, Effect::Damage},
    {"Hasty Fletch", Use::AtMonster, Effect::Damage},
    {"Shaft Cast", Use::AtMonster, Effect::Damage},
    {"Falconsight", Use::None, Effect::Passive, "focus"},
    {"Kindled Nock", Use::AtMonster, Effect::Damage},
    {"Forked Loose", Use::AtMonster, Effect::Damage},
    {"Reed Bend", Use::None, Effect::Passive, "weave"},
    {"Hoar Nock", Use::AtMonster, Effect::Damage},
    {"Hooked Shaft", Use::AtMonster, Effect::Damage},
    {"Bramble Hail", Use::AtMonster, Effect::Damage},
    {"Ghost Bait", Use::AtMonster, Effect::Pet},
    {"Adder Point", Use::AtMonster, Effect::MonsterState, "envenomed"},
    {"Shaft Dance", Use::AtMonster, Effect::Damage},
    {"Thunder Fletch", Use::AtMonster, Effect::Damage},
    {"Kestrel Bond", Use::AtMonster, Effect::Pet},
    {"Tether Loose", Use::AtMonster, Effect::MonsterState, "pinned"},
    {"Sleet Hail", Use::AtMonster, Effect::Damage},
    {"Sparking Point", Use::AtMonster, Effect::Damage},
    {"Shove Thrust", Use::AtMonster, Effect::Damage},
    {"Reaching Point", Use::AtMonster, Effect::Damage},
    {"Gust Stride", Use::AtSpot, Effect::Moves},
    {"Bolt Point", Use::AtMonster, Effect::Damage},
    {"Steady Hand", Use::None, Effect::Passive, "duck"},
    {"Wisp Keeper", Use::AtMonster, Effect::Pet},
    {"Ember Hail", Use::AtMonster, Effect::Damage},
    {"Winterbite Nock", Use::AtMonster, Effect::Damage},
    {"Stormcast Shaft", Use::AtMonster, Effect::Damage},
    {"Whirling Points", Use::AtMonster, Effect::Damage},
    {"Elder Pack", Use::AtMonster, Effect::Pet},
    {"Cinder Flick", Use::AtMonster, Effect::Damage},
    {"Ember Heart", Use::AtMonster, Effect::CasterState, "kindled"},
    {"Crackle Stream", Use::AtMonster, Effect::Damage},
    {"Ring of Rime", Use::AtMonster, Effect::Damage},
    {"Wandering Arcs", Use::AtMonster, Effect::Damage},
    {"Rime Dart", Use::AtMonster, Effect::Damage},
    {"Tingle Burst", Use::AtMonster, Effect::Damage},
    {"Winter Coat", Use::AtMonster, Effect::CasterState, "winter_coat"},
    {"Flame Curtain", Use::AtMonster, Effect::Damage},
    {"Sleet Dart", Use::AtMonster, Effect::Damage},
    {"Far Hand", Use::AtMonster, Effect::Damage},
    {"Cinder Shot", Use::AtMonster, Effect::Damage},
    {"Chill Bloom", Use::AtMonster, Effect::Damage},
    {"Jumping Arcs", Use::AtMonster, Effect::Damage},
    {"Sunseed", Use::AtMonster, Effect::Damage},
    {"Soot Screen", Use::AtMonster, Effect::CasterState, "soot_screen"},
    {"Triad of Wisps", Use::AtMonster, Effect::Pet},
    {"Numbing Guard", Use::AtMonster, Effect::CasterState, "numbing_guard"},
    {"Heaven's Anvil", Use::AtMonster, Effect::Damage},
    {"Berg Lance", Use::AtMonster, Effect::Damage},
    {"Fold Step", Use::AtSpot, Effect::Moves},
    {"Humming Pylon", Use::AtMonster, Effect::CasterState, "sentry_charge"},
    {"Focus Shell", Use::AtMonster, Effect::CasterState, "focus_shell"},
    {"Rime Cocoon", Use::AtMonster, Effect::CasterState, "rime_cocoon"},
    {"Sky of Needles", Use::AtMonster, Effect::Damage},
    {"Hearth Lore", Use::None, Effect::Passive, "shimmer"},
    {"Storm Lore", Use::None, Effect::Passive, "impact"},
    {"Winter Lore", Use::None, Effect::Passive, "flinch"},
    {"Cinder Guard", Use::AtMonster, Effect::CasterState, "ember_ward"},
    {"Rime Barrier", Use::AtMonster, Effect::Damage},
    {"Brittle Sign", Use::AtMonster, Effect::MonsterState, "sign_brittle"},
    {"Marrow Chip", Use::AtMonster, Effect::Damage},
    {"Grave Call", Use::AtCorpse, Effect::Pet, nullptr, Setup::Humanoid},
    {"Ashen Pact", Use::AtMonster, Effect::MonsterState, "pact_mark"},
    {"Ossuary Mantle", Use::AtMonster, Effect::CasterState, "ossuary_mantle"},
    {"Cowering Sign", Use::AtMonster, Effect::MonsterState, "dread"},
    {"Pyre Toll", Use::AtCorpse, Effect::CorpseBlast},
    {"Gloam Stride", Use::AtSpot, Effect::Moves},
    {"Charnel Hedge", Use::AtMonster, Effect::Damage},
    {"Servant Lore", Use::None, Effect::Passive, "enlarged"},
    {"Murk Sign", Use::AtMonster, Effect::MonsterState, "sign_murk"},
    {"Mud Hulk", Use::AtMonster, Effect::Pet},
    {"Grave Needle", Use::AtMonster, Effect::Damage},
    {"Leech Sign", Use::AtMonster, Effect::MonsterState, "sign_leech"},
    {"Blight Spit", Use::AtMonster, Effect::Damage},
    {"Rot Sign", Use::AtMonster, Effect::MonsterState, "sign_rot"},
    {"Knucklebone Ring", Use::AtMonster, Effect::Pet},
    {"Dusk Servant", Use::AtCorpse, Effect::Pet, nullptr, Setup::Humanoid},
    {"Wraith Draw", Use::AtMonster, Effect::MonsterState, "siphoned"},
    {"Slack Sign", Use::AtMonster, Effect::MonsterState, "sapped"},
    {"Seeking Skull", Use::AtCorpse, Effect::CorpseBlast},
    {"Slag Hulk", Use::AtMonster, Effect::Pet},
    {"Faint Sign", Use::AtMonster, Effect::MonsterState, "faintness"},
    {"Blight Ring", Use::AtCorpse, Effect::CorpseBlast},
    {"Anvil Hulk", Use::AtWeapon, Effect::Pet},
    {"Hulk Lore", Use::None, Effect::Passive, "hulkhide"},
    {"Tomb Chorus", Use::AtCorpse, Effect::Pet, nullptr, Setup::Humanoid},
    {"Miasma Spirit", Use::AtMonster, Effect::Pet},
    {"Coal Hulk", Use::AtMonster, Effect::Pet},
    {"Thrall Sign", Use::AtMonster, Effect::MonsterState, "dominated"},
    {"Pious Blow", Use::AtMonster, Effect::Damage},
    {"Banner of the Ox", Use::AtMonster, Effect::AllyAura, "banner_ox"},
    {"Shield Ram", Use::AtMonster, Effect::Damage},
    {"Banner of Stride", Use::AtMonster, Effect::AllyAura, "banner_stride"},
    {"Threefold Swing", Use::AtMonster, Effect::Damage},
    {"Banner of Dawnlight", Use::AtMonster, Effect::Aura, "banner_dawnlight"},
    {"Banner of Rime", Use::AtMonster, Effect::Aura, "banner_rime"},
    {"Headlong Rush", Use::AtMonster, Effect::Damage},
    {"Banner of Reprisal", Use::AtMonster, Effect::AllyAura, "banner_reprisal"},
    {"Lantern Bolt", Use::AtMonster, Effect::Damage},
    {"Orbiting Mallet", Use::AtMonster, Effect::Damage, nullptr, Setup::Rooted},
    {"Banner of Swiftness", Use::AtMonster, Effect::AllyAura, "banner_swift"},
    {"Aegis Vow", Use::AtMonster, Effect::CasterState, "sacred_guard"},
    {"Verdict Blow", Use::AtMonster, Effect::Damage},
    {"Ashen Edge", Use::AtMonster, Effect::Damage},
    {"Guided Hand", Use::AtMonster, Effect::Damage},
    {"Cleansing Sweep", Use::AtMonster, Effect::Blow, "dominated"},
    {"Lamp of Guard", Use::AtMonster, Effect::Damage},
    {"Candle Wrath", Use::AtMonster, Effect::Damage},
    {"Vowed Edge", Use::AtMonster, Effect::Damage},
    {"Chapel Wall", Use::AtMonster, Effect::Damage},
    {"Pilgrim March", Use::AtMonster, Effect::Damage},
    {"Morning Gavel", Use::AtMonster, Effect::Damage},
    {"Steadfast Heart", Use::AtMonster, Effect::Damage},
    {"Altar Rite", Use::AtMonster, Effect::Damage},
    {"Blessed Soil", Use::AtMonster, Effect::Damage},
    {"Banner of Thunder", Use::AtMonster, Effect::Aura, "banner_thunder"},
    {"Quiet Vow", Use::AtMonster, Effect::Damage},
    {"Salving Lamp", Use::AtMonster, Effect::CasterState, "salving_lamp"},
    {"Banner of Vespers", Use::AtCorpse, Effect::CorpseUsed},
    {"Brute Blow", Use::AtMonster, Effect::Damage},
    {"Blade Drill", Use::None, Effect::Passive, "rally"},
    {"Hatchet Drill", Use::None, Effect::Passive, "oath"},
    {"Cudgel Drill", Use::None, Effect::Passive, "bossward"},
    {"Fright Stamp", Use::AtMonster, Effect::Damage},
    {"Rummage Remains", Use::AtCorpse, Effect::CorpseUsed},
    {"Crag Hop", Use::AtMonster, Effect::Damage},
    {"Ebb and Flow", Use::AtMonster, Effect::Damage},
    {"Halberd Drill", Use::None, Effect::Passive, "swerve"},
    {"Hurl Drill", Use::None, Effect::Passive, "hurl_drill"},
    {"Pike Drill", Use::None, Effect::Passive, "pike_drill"},
    {"Red Flag", Use::AtMonster, Effect::MonsterState, "lure"},
    {"Scavenge Tonic", Use::AtCorpse, Effect::CorpseUsed},
    {"Bell Ringer", Use::AtMonster, Effect::CasterState, "stunguard"},
    {"Left and Right", Use::AtMonster, Effect::Damage, nullptr, Setup::ThrowingAxe},
    {"Knotted Hide", Use::None, Effect::Passive, "hardened"},
    {"Rout Roar", Use::AtMonster, Effect::Damage},
    {"Mounting Rage", Use::AtMonster, Effect::CasterState, "rising_fury"},
    {"Deep Lungs", Use::None, Effect::Passive, "braced"},
    {"Focused Heft", Use::AtMonster, Effect::CasterState, "crushing"},
    {"Falling Hammer", Use::AtMonster, Effect::Knockback},
    {"Thick Hide", Use::None, Effect::Passive, "poised"},
    {"Muster Shout", Use::AtMonster, Effect::Damage},
    {"Corpse Cinder", Use::AtCorpse, Effect::CorpseBlast},
    {"Wide Hew", Use::AtMonster, Effect::Damage},
    {"Stone Stance", Use::AtMonster, Effect::Damage},
    {"Hill-Splitting Roar", Use::AtMonster, Effect::CasterState, "chief_roar"},
    {"Spinning Reap", Use::AtMonster, Effect::Damage},
    {"Red Haze", Use::AtMonster, Effect::Damage},
    {"Drum of Mustering", Use::AtMonster, Effect::Damage},
    {"Skywing Call", Use::AtMonster, Effect::Pet},
    {"Nettle Sprout", Use::AtMonster, Effect::Pet},
    {"Hound Shape", Use::AtMonster, Effect::CasterState, "shape_hound"},
    {"Ashfurrow", Use::AtMonster, Effect::Damage},
    {"Kiln Breath", Use::AtMonster, Effect::Damage},
    {"Boar Shape", Use::AtMonster, Effect::CasterState, "shape_boar"},
    {"Sapwood Totem", Use::AtMonster, Effect::Pet},
    {"Quickening Hunt", Use::AtMonster, Effect::CasterState, "quickening"},
    {"Call the Pack", Use::AtMonster, Effect::Pet},
    {"Tumbling Ember", Use::AtMonster, Effect::Damage},
    {"Whistling Mantle", Use::AtMonster, Effect::CasterState, "whistling_mantle"},
    {"Grave Bramble", Use::AtMonster, Effect::Pet},
    {"Heavy Paw", Use::AtMonster, Effect::Damage},
    {"Spinning Grit", Use::AtMonster, Effect::Damage},
    {"Hound Lore", Use::None, Effect::Passive, "pack_lore"},
    {"Thicket Spirit", Use::AtMonster, Effect::Damage},
    {"Coal Paws", Use::AtMonster, Effect::Damage},
    {"Mountain Boar", Use::AtMonster, Effect::Pet},
    {"Scorched Mound", Use::AtMonster, Effect::Damage},
    {"Spindle Wind", Use::AtMonster, Effect::Damage},
    {"Gnawing Bite", Use::AtMonster, Effect::Damage},
    {"Noonbloom", Use::AtMonster, Effect::Pet},
    {"Ground Thump", Use::AtMonster, Effect::Damage},
    {"Hedgeguard Spirit", Use::AtMonster, Effect::Pet},
    {"Storm of Leaves", Use::AtMonster, Effect::CasterState, "leafstorm"},
    {"Frothing Bite", Use::AtMonster, Effect::Damage, nullptr, Setup::HoundShape},
    {"Cinder Sky", Use::AtMonster, Effect::CasterState, "cinder_sky"},
    {"Ninefold Claw", Use::AtMonster, Effect::Damage},
    {"Pelt Lore", Use::None, Effect::Passive, "pelt_lore"},
    {"Loam Surge", Use::AtCorpse, Effect::CasterState, "glutted"},
    {"Cinder Flask", Use::AtMonster, Effect::Damage},
    {"Knuckle Drill", Use::None, Effect::Passive, "knuckle_drill"},
    {"Stillness Sigil", Use::AtMonster, Effect::MonsterState, "dominated"},
    {"Gathering Jab", Use::AtMonster, Effect::CasterState, "charge_gather"},
    {"Heel Drop", Use::AtMonster, Effect::Damage},
    {"Sparking Caltrops", Use::AtMonster, Effect::Damage},
    {"Hovering Edge", Use::AtMonster, Effect::Damage},
    {"Quickfoot", Use::AtMonster, Effect::CasterState, "quickened"},
    {"Kindling Jab", Use::AtMonster, Effect::CasterState, "charge_kindle"},
    {"Paired Hooks", Use::AtMonster, Effect::Damage},
    {"Crackle Snare", Use::AtMonster, Effect::Pet},
    {"Flame Fan Trap", Use::AtMonster, Effect::Damage},
    {"Parry Drill", Use::None, Effect::Passive, "parry_drill"},
    {"Lamp Snuffer", Use::AtMonster, Effect::MonsterState, "bewilder"},
    {"Siphon Jab", Use::AtMonster, Effect::CasterState, "charge_siphon"},
    {"Flung Edges", Use::AtMonster, Effect::Pet},
    {"Dim Veil", Use::AtMonster, Effect::CasterState, "dimmed"},
    {"Mirror Fighter", Use::AtMonster, Effect::Pet},
    {"Crackling Knuckle", Use::AtMonster, Effect::CasterState, "charge_storm"},
    {"Burning Heel", Use::AtMonster, Effect::Damage},
    {"Storm Snare", Use::AtMonster, Effect::Damage},
    {"Furnace Trap", Use::AtMonster, Effect::Damage},
    {"Riddle Burst", Use::AtMonster, Effect::Damage},
    {"Frost Jab", Use::AtMonster, Effect::CasterState, "charge_rime"},
    {"Vaulting Heel", Use::AtMonster, Effect::Charge},
    {"Carcass Snare", Use::AtMonster, Effect::Damage},
    {"Edge Halo", Use::AtMonster, Effect::CuttingState, "edge_halo"},
    {"Adder Oil", Use::AtMonster, Effect::Damage},
    {"Hollow Mentor", Use::AtMonster, Effect::Pet},
    {"Roaming Cinders", Use::AtMonster, Effect::Damage},
    {"Vein Hulk", Use::AtMonster, Effect::Pet},
};

// A case with its skill and state found: their row numbers.
struct SSkillCase
{
    const char* szSkill;
    int32_t nSkill;
    Use eUse;
    Effect eEffect;
    int32_t nState; // -1 for none
    Setup eSetup;
};

// The cases of the rows, and a line for each name of theirs that no row of
// its table has (or more than one has).
struct SCases
{
    std::vector<SSkillCase> vCases;
    std::string sUnknown;
};

const SCases& Cases()
{
    static const SCases stCases = []
    {
        const katest::BundledTableText tSkills = katest::ReadBundledTable("skills");
        const katest::BundledTableText tStates = katest::ReadBundledTable("states");
        SCases tOut;
        const auto fnRow =
            [&](const katest::BundledTableText& tTable, const char* szTable, const char* szName)
        {
            const int32_t nRow = tTable.RowNamed(szName);
            if (nRow < 0)
            {
                tOut.sUnknown +=
                    std::string(szTable) + " has no row named \"" + szName + "\", or more than one\n";
            }
            return nRow;
        };
        for (const SSkillRow& tRow : sgcRows)
        {
            const int32_t nState = tRow.szState != nullptr ? fnRow(tStates, "states", tRow.szState) : -1;
            tOut.vCases.push_back({tRow.szSkill, fnRow(tSkills, "skills", tRow.szSkill), tRow.eUse,
                                   tRow.eEffect, nState, tRow.eSetup});
        }
        return tOut;
    }();
    return stCases;
}

// The class of the pets each pet skill summons, by the skill's name and the
// monstats `Id` of the class.
const std::map<std::string, std::string> sgcPetClasses = {
    {"Ghost Bait", "echo wisp"},        {"Kestrel Bond", "talon familiar"},
    {"Wisp Keeper", "spirit warden"},   {"Elder Pack", "hunt lurcher"},
    {"Triad of Wisps", "ember wisp"},   {"Grave Call", "raised thrall"},
    {"Mud Hulk", "mud colossus"},       {"Knucklebone Ring", "raised thrall"},
    {"Dusk Servant", "raised shade"},   {"Slag Hulk", "ingot colossus"},
    {"Anvil Hulk", "forged colossus"},  {"Tomb Chorus", "horde runt"}, // the corpse itself
    {"Miasma Spirit", "raised shade"},  {"Coal Hulk", "cinder colossus"},
    {"Skywing Call", "raven flight"},   {"Nettle Sprout", "venom sprout"},
    {"Sapwood Totem", "bark sprite"},   {"Call the Pack", "pack hound"},
    {"Grave Bramble", "grave vine"},    {"Mountain Boar", "cave ursid"},
    {"Noonbloom", "sunroot"},           {"Hedgeguard Spirit", "thorn sprite"},
    {"Crackle Snare", "spark sentry"},  {"Flung Edges", "dusk double"},
    {"Mirror Fighter", "shade thrall"}, {"Hollow Mentor", "veil drifter"},
    {"Vein Hulk", "gore colossus"},
};

// What the game showed after one use.
struct SSeen
{
    bool bDamage = false;
    bool bMissile = false;
    bool bCasterState = false;
    bool bMonsterState = false;
    bool bAllyState = false; // on the caster's pet
    int32_t nFirstLoss = 0;  // the monster's life lost until its hurt showed, while it lives
    bool bPet = false;
    bool bMoved = false;
    bool bCorpseUsed = false;
    bool bNearHurt = false; // the second foe lost life
    bool bKnocked = false;
    bool bModeEnded = false;
    bool bRanAgain = false;
    int32_t nMode = -1;
    int32_t nUses = 0;         // the uses sent
    bool bStatsRead = false;   // the state's stats were read when it first showed
    int32_t nStatsRead = 0;    // the row's stats the state was checked for
    std::string sStats;        // the row's stats the state lacked, or with their value wrong
    int32_t nLevel = 0;        // the skill's level with its bonuses
    int32_t nStateUnit = -1;   // the unit kind whose state was read (the caster's or the monster's)
    uint32_t dwStateFrame = 0; // the frame it was read at
    int32_t nMostPets = 0;     // the most pets the caster had at once since the first use
    int32_t nMovedX = 0;       // where the caster stood when his move first showed
    int32_t nMovedY = 0;
    std::set<int32_t> tCasterStates;
    std::set<int32_t> tMonsterStates;
    // The classes of the caster's pets, and the states seen on them.
    std::set<int32_t> tPetClasses;
    std::set<int32_t> tPetStates;
};

std::string Describe(const SSeen& tSeen)
{
    std::ostringstream tOut;
    tOut << "damage " << tSeen.bDamage << " missile " << tSeen.bMissile << " pet " << tSeen.bPet << " moved "
         << tSeen.bMoved << " corpse used " << tSeen.bCorpseUsed << " foe beside hurt " << tSeen.bNearHurt
         << " knocked " << tSeen.bKnocked << " ally state " << tSeen.bAllyState << " mode ended "
         << tSeen.bModeEnded << " stats read " << tSeen.bStatsRead << tSeen.sStats << " ran again "
         << tSeen.bRanAgain << " mode " << tSeen.nMode << "; caster states";
    for (const int32_t nState : tSeen.tCasterStates)
    {
        tOut << ' ' << nState;
    }
    tOut << "; monster states";
    for (const int32_t nState : tSeen.tMonsterStates)
    {
        tOut << ' ' << nState;
    }
    return tOut.str();
}

// The cases whose state, on the caster or on the monster, carries the
// row's stats (a foe aura's are on the foes it reaches).
bool ReadsCasterState(const SSkillCase& tCase)
{
    return tCase.eEffect == Effect::CasterState || tCase.eEffect == Effect::AllyAura ||
           tCase.eEffect == Effect::Passive || tCase.eEffect == Effect::CuttingState;
}

bool ReadsMonsterState(const SSkillCase& tCase)
{
    return tCase.eEffect == Effect::MonsterState || tCase.eEffect == Effect::Aura;
}

// The skills whose state works by itself (its bit, its events or the
// skill's own handler) or keeps the skill's charges: their rows give it no
// stat with a formula.
constexpr int32_t kStateOnlySkills[] = {
    SKILL_REED_BEND,    SKILL_HUMMING_PYLON,   SKILL_FOCUS_SHELL,       SKILL_ASHEN_PACT,
    SKILL_WRAITH_DRAW,  SKILL_SLACK_SIGN,      SKILL_STORM_OF_LEAVES,   SKILL_CINDER_SKY,
    SKILL_LOAM_SURGE,   SKILL_STILLNESS_SIGIL, SKILL_GATHERING_JAB,     SKILL_KINDLING_JAB,
    SKILL_LAMP_SNUFFER, SKILL_SIPHON_JAB,      SKILL_CRACKLING_KNUCKLE, SKILL_EDGE_HALO};

// The cases whose state must carry at least one of its row's stats.
bool ReadsStats(const SSkillCase& tCase)
{
    return (ReadsCasterState(tCase) || ReadsMonsterState(tCase)) &&
           std::find(std::begin(kStateOnlySkills), std::end(kStateOnlySkills), tCase.nSkill) ==
               std::end(kStateOnlySkills);
}

bool Shows(const SSkillCase& tCase, const SSeen& tSeen)
{
    switch (tCase.eEffect)
    {
    case Effect::Damage:
        return tSeen.bDamage;
    case Effect::Charge:
        return tSeen.bDamage && tSeen.bMoved;
    case Effect::Blow:
        return tSeen.bDamage || tSeen.bMonsterState;
    case Effect::Knockback:
        return tSeen.bKnocked;
    case Effect::CuttingState:
        return tSeen.bCasterState && tSeen.bDamage;
    case Effect::AllyAura:
        return tSeen.bCasterState && tSeen.bAllyState;
    case Effect::CasterState:
    case Effect::Passive:
        return tSeen.bCasterState;
    case Effect::MonsterState:
        return tSeen.bMonsterState;
    case Effect::Aura:
        return tSeen.bCasterState && tSeen.bMonsterState;
    case Effect::Pet:
        return tSeen.bPet;
    case Effect::Moves:
        return tSeen.bMoved;
    case Effect::CorpseUsed:
        return tSeen.bCorpseUsed;
    case Effect::CorpseBlast:
        return tSeen.bCorpseUsed && tSeen.bNearHurt;
    }
    return false;
}

// Whether a state that shows for frames at most `nSlack` after it began
// lasts (or has left) `nFrames` of its row's length: on a monster of a
// harder difficulty an AI curse or take-over lasts the length divided by the
// difficulty's divisor.
bool LastsItsLength(SGAMEDATA* ptGame, bool bOnCaster, int32_t nLength, int64_t nFrames, int32_t nSlack)
{
    const SDIFFICULTYLEVEL* ptDifficulty = DataTablesGetDifficultyLevel(ptGame->bDifficulty);
    const int32_t nDivisor = ptDifficulty != nullptr ? ptDifficulty->nAiCurseDivisor : 0;
    const auto fnNear = [&](int32_t nWant)
    { return nFrames <= nWant + nSlack && nFrames >= nWant - kLengthSlack - nSlack; };
    return fnNear(nLength) || (!bOnCaster && nDivisor != 0 && fnNear(nLength / nDivisor));
}

// The state the case reads carries the row's length (not a passive's).
bool HasLength(const SSkillCase& tCase, const SSKILLSTATS& tRow)
{
    return tCase.eEffect != Effect::Passive && tRow.nAuraLenCalc >= 0 &&
           (tCase.nState == tRow.nAuraState || tCase.nState == tRow.nAuraTargetState);
}

// The do slots that put the row's state on the foes around a point: a
// curse or a take-over around the target, a timed state around the caster,
// and a blast around the target that turns each foe by a chance.
constexpr int32_t kCurseAroundTargetDo = 30;
constexpr int32_t kTakeOverAroundTargetDo = 61;
constexpr int32_t kStateAroundCasterDo = 6;
constexpr int32_t kChanceTurnAroundTargetDo = 51;

// A state over the foes around a point: on none beyond the row's radius of
// it, and (unless each foe turns by a chance) on every foe within.
bool IsAreaCurse(const SSkillCase& tCase, const SSKILLSTATS& tRow)
{
    const int32_t nDo = tRow.nSrvDoFunc;
    return tCase.eEffect == Effect::MonsterState && tRow.nAuraRangeCalc >= 0 &&
           (nDo == kCurseAroundTargetDo || nDo == kTakeOverAroundTargetDo || nDo == kStateAroundCasterDo ||
            nDo == kChanceTurnAroundTargetDo);
}

// The stats the game reads: those its code names (RowIds.h), and those
// whose row feeds other stats (`op`) or runs an item event. A state's stat
// outside them gives nothing.
const std::set<int32_t>& ReadStats()
{
    static const std::set<int32_t> tRead = []
    {
        std::set<int32_t> tOut;
        std::ifstream tFile(katest::SourceDir() / "KaCommon/DATATBLS/RowIds.h");
        std::stringstream tText;
        tText << tFile.rdbuf();
        const std::string sText = tText.str();
        const std::regex tConstant(R"(constexpr int STAT_[A-Z0-9_]+\s*=\s*([0-9]+);)");
        for (std::sregex_iterator it(sText.begin(), sText.end(), tConstant); it != std::sregex_iterator();
             ++it)
        {
            tOut.insert(std::stoi((*it)[1].str()));
        }
        for (int32_t nStat = 0; nStat < sgtDataTables.nNumStats; ++nStat)
        {
            const SSTATSDESC* ptStat = DataTablesGetStatsDesc(nStat);
            if (ptStat != nullptr &&
                (ptStat->nOp != 0 || ptStat->nItemEvent1 >= 0 || ptStat->nItemEvent2 >= 0))
            {
                tOut.insert(nStat);
            }
        }
        return tOut;
    }();
    return tRead;
}

// The skills whose own handler or event reads its state's stats through
// the row's columns (an absorb pool, a charge bonus), whichever stats they
// name.
constexpr int32_t kOwnStatSkills[] = {SKILL_WHISTLING_MANTLE, SKILL_FROST_JAB};

// What the state's list on the unit lacks of the row's stats (its aura
// stats, or a passive's own), each at its formula's value for the caster at
// the skill's level (a stat without a formula, such as a charge count, is
// the skill's own to keep); and, when the row gives a length, whether the
// list ends after it, counted from the frame it showed (on a monster of a
// harder difficulty an AI curse or take-over lasts the length divided by the
// difficulty's divisor). Only a state the row names is read.
std::string StateStatsLacking(SGAMEDATA* ptGame, HUNIT hCaster, HUNIT hUnit, const SSKILLSTATS& tRow,
                              int32_t nSkill, int32_t nLevel, int32_t nState, bool bPassive, int32_t* pnRead)
{
    if (nState != (bPassive ? tRow.nPassiveState : tRow.nAuraState) && nState != tRow.nAuraTargetState)
    {
        return {};
    }
    std::ostringstream tOut;
    SSTATLIST* ptList = StatsGetListByState(hUnit, nState);
    const auto fnCheck = [&](int32_t nStat, int32_t nCalc)
    {
        if (nStat < 0 || nCalc < 0)
        {
            return;
        }
        ++*pnRead;
        if (ReadStats().count(nStat) == 0 && std::find(std::begin(kOwnStatSkills), std::end(kOwnStatSkills),
                                                       nSkill) == std::end(kOwnStatSkills))
        {
            tOut << "; state " << nState << " stat " << nStat << " is read by nothing";
        }
        const int32_t nWant = SkillsEvalCalc(hCaster, nCalc, nSkill, nLevel);
        const int32_t nHas = ptList != nullptr ? StatsGetListStat(ptList, nStat, 0) : 0;
        if (nWant == 0)
        {
            tOut << "; state " << nState << " stat " << nStat << " is worth 0";
        }
        if (nHas != nWant || ptList == nullptr)
        {
            tOut << "; state " << nState << " stat " << nStat << " is " << nHas << ", not " << nWant;
        }
    };
    if (bPassive)
    {
        for (size_t nIndex = 0; nIndex < std::size(tRow.nPassiveStat); ++nIndex)
        {
            fnCheck(tRow.nPassiveStat[nIndex], tRow.nPassiveCalc[nIndex]);
        }
        return tOut.str();
    }
    // A mass take-over reads its first aura stat as a gate only.
    constexpr int32_t kTakeOverDo = 61;
    for (size_t nIndex = tRow.nSrvDoFunc == kTakeOverDo ? 1 : 0; nIndex < std::size(tRow.nAuraStat); ++nIndex)
    {
        fnCheck(tRow.nAuraStat[nIndex], tRow.nAuraStatCalc[nIndex]);
    }
    const int32_t nLength =
        tRow.nAuraLenCalc >= 0 ? SkillsEvalCalc(hCaster, tRow.nAuraLenCalc, nSkill, nLevel) : 0;

    if (nLength > 0)
    {
        const int64_t nLeft =
            ptList != nullptr ? StatsGetListExpireFrame(ptList) - static_cast<int64_t>(ptGame->dwFrame) : -1;
        if (!LastsItsLength(ptGame, hUnit == hCaster, nLength, nLeft, 0))
        {
            tOut << "; state " << nState << " ends in " << nLeft << " frames, not " << nLength;
        }
    }
    return tOut.str();
}

// The resistance stat of each damage kind, by elemtypes row: physical, fire,
// lightning, magic, cold, poison.
constexpr int32_t kResistOf[] = {STAT_DAMAGE_RESIST_PERCENT, STAT_FIRE_RESIST, STAT_LIGHTNING_RESIST,
                                 STAT_MAGIC_RESIST,          STAT_COLD_RESIST, STAT_POISON_RESIST};

// The elemental damage a damage skill's hit carries, as its tables give
// it: the row's own `EType` and element columns, or for a row that names
// no element those of the missile it fires (`srvmissile`, else
// `srvmissilea`), read from the skill row the missile names in `Skill` when
// it names one.
struct SElement
{
    int32_t nEType = 0;
    int32_t nMin = 0; // `EMin` or the missile's `EMin`
    const int32_t (*panMinLev)[katest::kDamageLevelBands] = nullptr;
    int32_t nMax = 0; // `EMax` or the missile's `EMax`
    const int32_t (*panMaxLev)[katest::kDamageLevelBands] = nullptr;
    int32_t nHitShift = 0;
    int32_t nSkill = -1; // the skill row it comes from, -1 for a missile row
};

SElement ElementOf(const SSKILLSTATS& tRow)
{
    const auto fnFromSkill = [](const SSKILLSTATS& tSkill)
    {
        return SElement{tSkill.nEType,    tSkill.nEMin,     &tSkill.nEMinLev, tSkill.nEMax,
                        &tSkill.nEMaxLev, tSkill.nHitShift, tSkill.wSkillId};
    };
    if (tRow.nEType > 0)
    {
        return fnFromSkill(tRow);
    }
    for (const int32_t nMissile :
         {static_cast<int32_t>(tRow.nSrvMissile), static_cast<int32_t>(tRow.nSrvMissileA)})
    {
        const SMISSILESTATS* ptMissile = nMissile >= 0 ? DataTablesGetMissileStats(nMissile) : nullptr;
        if (ptMissile == nullptr)
        {
            continue;
        }
        const SSKILLSTATS* ptSkill =
            ptMissile->nSkill >= 0 ? DataTablesGetSkillStats(ptMissile->nSkill) : nullptr;
        if (ptSkill != nullptr)
        {
            return fnFromSkill(*ptSkill);
        }
        return SElement{ptMissile->nEType,
                        ptMissile->nEMin,
                        &ptMissile->nMinELev,
                        ptMissile->nEMax,
                        &ptMissile->nMaxELev,
                        ptMissile->nHitShift,
                        -1};
    }
    return {};
}

// A damage skill, or one that puts its state on the monster, whose hit
// carries an element a unit resists: its monster shrugs off every other
// kind, whatever the element's columns hold.
bool ResistsAllBut(const SSKILLSTATS* ptRow, const SSkillCase& tCase)
{
    if ((tCase.eEffect != Effect::Damage && tCase.eEffect != Effect::MonsterState) || ptRow == nullptr)
    {
        return false;
    }
    const int32_t nEType = ElementOf(*ptRow).nEType;
    return nEType > 0 && nEType < static_cast<int32_t>(std::size(kResistOf));
}

// The least (or most) elemental damage the element deals at the level, in
// 256ths of a point: `EMin` (`EMax`) and, per level past the first, its
// band's addition (levels 2 to 8, 9 to 16, 17 to 22, 23 to 28, 29 on),
// shifted by `HitShift`.
int64_t ElemDamage(const SElement& tElement, int32_t nLevel, bool bMost)
{
    const auto* panLev = bMost ? tElement.panMaxLev : tElement.panMinLev;
    const int64_t nDamage = (bMost ? tElement.nMax : tElement.nMin) +
                            (panLev != nullptr ? katest::DamageLevelBandsGain(nLevel, *panLev) : 0);
    return (nDamage << tElement.nHitShift) * kLifeUnit >> 8;
}

// The mana a use of the row's skill at the level costs, in 256ths, as its
// columns give it: (levels past the first x lvlmana + mana) shifted by
// manashift, at least minmana whole points; nothing when both are 0.
int32_t ManaCost(const SSKILLSTATS& tRow, int32_t nLevel)
{
    if (tRow.nMana == 0 && tRow.nLvlMana == 0)
    {
        return 0;
    }
    const int32_t nCost = (std::max(nLevel - 1, 0) * tRow.nLvlMana + tRow.nMana) << tRow.nManaShift;
    return std::max(nCost, tRow.nMinMana * kLifeUnit);
}

// The monster class whose monstats `Id` is the name, -1 for none.
int32_t MonsterClassOf(const std::string& sId)
{
    static const katest::BundledTableText stMonsters = katest::ReadBundledTable("monstats");
    return stMonsters.RowNamed(sId);
}

// The monstats `Id` of the pets the case's skill summons, as the pet table
// names them by the skill's name; empty for none.
std::string PetClassOf(const SSkillCase& tCase)
{
    const auto tFound = sgcPetClasses.find(tCase.szSkill);
    return tFound != sgcPetClasses.end() ? tFound->second : std::string();
}

class SkillsEveryClassSkillTest : public katest::SkillsLearnHostFixture
{
protected:
    static constexpr int32_t kFormStates[] = {STATE_SHAPE_HOUND, STATE_SHAPE_BOAR, STATE_SHAPE_SHADE};

    // Joins a game of the difficulty as a character of the class who has
    // learnt all his class skills through the client, standing in the field.
    void PlayLearntCharacter(uint8_t bClass, int32_t nDifficulty)
    {
        const uint16_t wGameId =
            m_tHost.CreateGame("Every", GAMEFLAG_REQUIRED | static_cast<uint32_t>(nDifficulty) << 12);
        m_pClient = std::make_unique<katest::ScriptedClient>(m_dwClient, wGameId, "Everyone", bClass);
        m_pClient->Join();
        SrvPumpNetwork();
        m_pClient->JoinAct();
        SrvPumpNetwork();
        ASSERT_TRUE(StepUntil(SYSBYTE_IN_GAME, 50));
        QuietLevels();
        QuietField();
        Step(25);
        GrowPlayer();
        // A seasoned character's life, mana and aim: one blow of a field
        // monster of the hardest difficulty does not end him between two
        // heals, every skill is paid for, and his blows land on a field
        // monster of every difficulty (a miss is the dice's, not the
        // skill's).
        WithGame(
            [&](SGAMEDATA*, HUNIT hPlayer)
            {
                StatsSetUnitStat(hPlayer, STAT_MAX_LIFE, kSturdyLife * kLifeUnit, 0);
                StatsSetUnitStat(hPlayer, STAT_MAX_MANA, kDeepMana * kLifeUnit, 0);
                StatsSetUnitStat(hPlayer, STAT_ATTACK_RATING, kAttackRating, 0);
            });
        for (const int32_t nSkill : LearningOrder(bClass))
        {
            ASSERT_TRUE(SpendPoint(nSkill)) << "skill " << nSkill;
        }
        ASSERT_TRUE(WarpTo(kField));
        ASSERT_TRUE(StandOnOpenGround());
    }

    // True when no cell of the square around the point holds a tile, wall,
    // object or missile barrier (the field's reeds stop missiles and lines
    // of sight), nor lies outside the rooms.
    static bool IsOpenGround(HROOM hRoom, int32_t nX, int32_t nY)
    {
        for (int32_t nDY = -kOpenReach; nDY <= kOpenReach; ++nDY)
        {
            for (int32_t nDX = -kOpenReach; nDX <= kOpenReach; ++nDX)
            {
                if (CollisionCheckMask(hRoom, nX + nDX, nY + nDY, kGroundMask) != 0)
                {
                    return false;
                }
            }
        }
        return true;
    }

    // Moves the player to the nearest open ground of the field, where every
    // case's monster, spot and line of sight lies free of barriers.
    bool StandOnOpenGround()
    {
        bool bWarped = false;
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT hPlayer)
            {
                const HROOM hRoom = UnitGetRoom(hPlayer);
                const int32_t nX = UnitGetPosX(hPlayer);
                const int32_t nY = UnitGetPosY(hPlayer);
                for (int32_t nRing = 0; nRing <= kSearchReach && !bWarped; ++nRing)
                {
                    for (int32_t nDY = -nRing; nDY <= nRing && !bWarped; ++nDY)
                    {
                        for (int32_t nDX = -nRing; nDX <= nRing && !bWarped; ++nDX)
                        {
                            if (std::max(std::abs(nDX), std::abs(nDY)) != nRing ||
                                !IsOpenGround(hRoom, nX + nDX, nY + nDY))
                            {
                                continue;
                            }
                            const HROOM hSpot = CollisionFindRoomAt(hRoom, nX + nDX, nY + nDY);
                            bWarped = hSpot != nullptr &&
                                      SUnitWarpUnit(ptGame, hPlayer, hSpot, nX + nDX, nY + nDY, 1, 1) != 0;
                            m_nHomeX = nX + nDX;
                            m_nHomeY = nY + nDY;
                        }
                    }
                }
            });
        Step(10);
        return bWarped && PlayerLevel() == kField;
    }

    // The field's own monsters would keep hitting the caster and cut his
    // skills and runs short: its region places none, so that the monster of
    // each case is the only foe near him.
    void QuietField() { QuietLevel(kField); }

    // Runs the step with the player's mana held at half its most, so that
    // every payment shows: what the step took, the frames' regeneration
    // counted back (none while an aura runs), is kept in m_vPaid when
    // positive (a gain, from a kill, is no payment).
    template <typename Fn> void Metered(Fn fnStep)
    {
        int64_t nRegen = 0;
        int64_t nRegenStat = 0;
        bool bAura = false;
        int32_t nStart = 0;
        uint32_t dwFrame = 0;
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT hPlayer)
            {
                nStart = StatsGetUnitStat(hPlayer, STAT_MAX_MANA, 0) / 2;
                StatsSetUnitStat(hPlayer, STAT_MANA, nStart, 0);
                bAura = StatsGetState(hPlayer, STATE_AURAACTIVE) != 0;
                nRegen = PlayerGetManaRegenPerFrame(hPlayer);
                nRegenStat = StatsGetUnitStat(hPlayer, STAT_MANA_REGEN_PER_FRAME, 0);
                dwFrame = ptGame->dwFrame;
            });
        fnStep();
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT hPlayer)
            {
                // An aura that runs before or after the step stops the
                // base regeneration: its tick turns it on before the frame's
                // regeneration.
                bAura = bAura || StatsGetState(hPlayer, STATE_AURAACTIVE) != 0;
                const int64_t nSpent = nStart +
                                       ((bAura ? 0 : nRegen) + nRegenStat) * (ptGame->dwFrame - dwFrame) -
                                       StatsGetUnitStat(hPlayer, STAT_MANA, 0);
                if (nSpent > 0)
                {
                    m_vPaid.push_back(static_cast<int32_t>(nSpent));
                }
            });
    }

    // Runs the frames, each metered, with the player's life refilled after
    // each.
    void Frames(int nFrames)
    {
        for (int nFrame = 0; nFrame < nFrames; ++nFrame)
        {
            Metered([&] { Step(1); });
            WithGame(
                [&](SGAMEDATA*, HUNIT hPlayer)
                { StatsSetUnitStat(hPlayer, STAT_LIFE, StatsGetUnitStat(hPlayer, STAT_MAX_LIFE, 0), 0); });
        }
    }

    // Every living monster near the player that is not his pet dies at his
    // hand: the case's monster, or whatever came near since.
    void ClearFoes()
    {
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT hPlayer)
            {
                std::vector<HUNIT> vFoes;
                for (int32_t nBucket = 0; nBucket < GAME_UNIT_BUCKETS; ++nBucket)
                {
                    for (HUNIT hUnit = ptGame->ptUnitLists[UNIT_MONSTER][nBucket]; hUnit != nullptr;
                         hUnit = SUnitGetNextUnit(hUnit))
                    {
                        if (!SUnitIsDead(hUnit) && SUnitGetOwner(ptGame, hUnit) != hPlayer &&
                            UnitGetRoom(hUnit) != nullptr && UnitGetDistance(hPlayer, hUnit) <= kFoeReach)
                        {
                            vFoes.push_back(hUnit);
                        }
                    }
                }
                for (const HUNIT hFoe : vFoes)
                {
                    SUnitDmgKillUnit(ptGame, hFoe, hPlayer, 0);
                }
            });
    }

    static void DropState(HUNIT hUnit, int32_t nState)
    {
        while (SSTATLIST* ptList = StatsGetListByState(hUnit, nState))
        {
            StatsFreeList(ptList);
        }
        StatsSetState(hUnit, nState, 0);
    }

    // A fresh scene for the case: no foe and no pet near, the caster
    // standing on his open ground, out of any form and without the state the
    // case checks, a new monster east of him (dead when the skill wants a
    // corpse) and a weapon on the ground when the skill wants one.
    void Prepare(const SSkillCase& tCase)
    {
        ClearFoes();
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT hPlayer)
            {
                if (UnitGetPosX(hPlayer) != m_nHomeX || UnitGetPosY(hPlayer) != m_nHomeY)
                {
                    const HROOM hHome = CollisionFindRoomAt(UnitGetRoom(hPlayer), m_nHomeX, m_nHomeY);
                    ASSERT_NE(hHome, nullptr);
                    SUnitWarpUnit(ptGame, hPlayer, hHome, m_nHomeX, m_nHomeY, 1, 1);
                }
                PlayerPetsRemoveAll(ptGame, hPlayer);
                for (const int32_t nForm : kFormStates)
                {
                    DropState(hPlayer, nForm);
                }
                if (tCase.nState >= 0 && tCase.eEffect != Effect::Passive)
                {
                    DropState(hPlayer, tCase.nState);
                }
            });
        Frames(10);
        if (tCase.eSetup == Setup::HoundShape)
        {
            // The form is taken beside the caster, before the monster comes.
            Select(SKILL_HOUND_SHAPE);
            Step(1);
            SendSpotUse(m_nHomeX + 1, m_nHomeY);
            Frames(30);
        }
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT hPlayer)
            {
                const HUNIT hMonster =
                    QUESTSSpawnMonsterNear(ptGame, UnitGetPosX(hPlayer) + Away(tCase), UnitGetPosY(hPlayer),
                                           UnitGetRoom(hPlayer), 0, Kind(tCase));
                ASSERT_NE(hMonster, nullptr);
                if (tCase.eSetup == Setup::Rooted)
                {
                    // Exactly on a subtile that the spiral enters.
                    const int32_t nX = UnitGetPosX(hPlayer) + kRootedAway;
                    const int32_t nY = UnitGetPosY(hPlayer) + 1;
                    SUnitWarpUnit(ptGame, hMonster, CollisionFindRoomAt(UnitGetRoom(hPlayer), nX, nY), nX, nY,
                                  1, 1);
                }
                ResistAllBut(hMonster, tCase);
                m_dwNearFoe = 0;
                m_dwFarFoe = 0;
                m_nRadius = 0;
                if (const SSKILLSTATS* ptRow = DataTablesGetSkillStats(tCase.nSkill);
                    ptRow != nullptr && IsAreaCurse(tCase, *ptRow))
                {
                    m_nRadius = SkillsEvalCalc(hPlayer, ptRow->nAuraRangeCalc, tCase.nSkill,
                                               SkillsGetLevelById(hPlayer, tCase.nSkill));
                    const HUNIT hCentre = ptRow->nSrvDoFunc == kStateAroundCasterDo ? hPlayer : hMonster;
                    const int32_t nX = UnitGetPosX(hCentre);
                    const int32_t nY = UnitGetPosY(hCentre);
                    m_dwNearFoe = SpawnFoeAt(ptGame, hPlayer, nX, nY + std::max(m_nRadius - 1, 1));
                    m_dwFarFoe = SpawnFoeAt(ptGame, hPlayer, nX, nY - m_nRadius - 3);
                }
                if (tCase.eEffect == Effect::AllyAura)
                {
                    m_dwAlly = SummonAlly(ptGame, hPlayer);
                    ASSERT_NE(m_dwAlly, 0u);
                }
                m_dwMonster = UnitGetId(hMonster);
                m_nMonsterLife = StatsGetUnitStat(hMonster, STAT_LIFE, 0);
                m_nPets = PlayerPetsCount(hPlayer);
                m_nX = UnitGetPosX(hPlayer);
                m_nY = UnitGetPosY(hPlayer);
                if (tCase.eEffect == Effect::CorpseBlast)
                {
                    // Within the blast's reach of the corpse, whatever it is.
                    m_dwNearFoe = SpawnFoeAt(ptGame, hPlayer, UnitGetPosX(hMonster),
                                             UnitGetPosY(hMonster) + kBesideCorpse);
                    const HUNIT hNear = SUnitFindUnit(ptGame, UNIT_MONSTER, m_dwNearFoe);
                    m_nNearLife = hNear != nullptr ? StatsGetUnitStat(hNear, STAT_LIFE, 0) : 0;
                }
                if (tCase.eUse == Use::AtCorpse)
                {
                    SUnitDmgKillUnit(ptGame, hMonster, hPlayer, 0);
                }
                if (tCase.eUse == Use::AtWeapon)
                {
                    const SCOLLISIONPOINT tAt{UnitGetPosX(hPlayer) + 2, UnitGetPosY(hPlayer) + 2};
                    HUNIT hWeapon = nullptr;
                    for (int nTry = 0; nTry < 50 && hWeapon == nullptr; ++nTry)
                    {
                        hWeapon = ITEMSDropRandomWeaponAt(ptGame, UnitGetRoom(hPlayer), &tAt, -1, 1, nullptr);
                    }
                    ASSERT_NE(hWeapon, nullptr);
                    m_dwWeapon = UnitGetId(hWeapon);
                }
            });
        if (tCase.eUse == Use::AtCorpse)
        {
            for (int nFrame = 0; nFrame < 60 && MonsterMode() != MONMODE_DEAD; ++nFrame)
            {
                Step(1);
            }
            ASSERT_EQ(MonsterMode(), MONMODE_DEAD);
        }
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT hPlayer)
            {
                const HUNIT hMonster = SUnitFindUnit(ptGame, UNIT_MONSTER, m_dwMonster);
                m_nMonsterX = hMonster != nullptr ? UnitGetPosX(hMonster) : 0;
                m_nMonsterY = hMonster != nullptr ? UnitGetPosY(hMonster) : 0;
                m_nSpotX = m_nMonsterX;
                m_nSpotY = m_nMonsterY + 1;
                // A move's spot lies within the row's range, toward the monster.
                const SSKILLSTATS* ptRow = DataTablesGetSkillStats(tCase.nSkill);
                if (tCase.eEffect == Effect::Moves && ptRow != nullptr && ptRow->nAuraRangeCalc >= 0)
                {
                    const int32_t nRange = SkillsEvalCalc(hPlayer, ptRow->nAuraRangeCalc, tCase.nSkill,
                                                          SkillsGetLevelById(hPlayer, tCase.nSkill));
                    m_nSpotX = m_nX + std::min(kMonsterAway, nRange) - 1;
                    m_nSpotY = m_nY + 1;
                }
            });
        Refill();
    }

    // A skill whose hit deals elemental damage meets a monster that shrugs
    // off every other kind (physical and the other elements), so that its
    // life falls only by the element, which must hurt it.
    // A row's elemental hit (not poison, dealt a little each frame) takes
    // at least the row's least damage at the skill's level from the foe
    // that resists all else. The wandering bolt of Roaming Cinders and the
    // hovering blade of Hovering Edge strike in parts, each below the least
    // damage.
    void ExpectElementalHurt(const SSkillCase& tCase, const SSeen& tSeen)
    {
        constexpr int32_t kStrikesInParts[] = {SKILL_HOVERING_EDGE, SKILL_ROAMING_CINDERS};
        const SSKILLSTATS* ptRow = DataTablesGetSkillStats(tCase.nSkill);
        if (!ResistsAllBut(ptRow, tCase))
        {
            return;
        }
        // Its element is worth a point from the first level, unless its do
        // slot takes a share of the foe's life in it instead.
        constexpr int32_t kLifeShareDo = 20;
        const SElement tElement = ElementOf(*ptRow);
        const int64_t nLeast = ElemDamage(tElement, tSeen.nLevel, false);
        // Poison is dealt in sixteenths of a point each frame.
        const bool bPoison = tElement.nEType == ELEMTYPE_POISON;
        EXPECT_TRUE(ptRow->nSrvDoFunc == kLifeShareDo || nLeast >= (bPoison ? 1 : kLifeUnit))
            << "skill " << tCase.nSkill << ": its element " << tElement.nEType << " deals " << nLeast
            << " 256ths at level " << tSeen.nLevel;
        EXPECT_TRUE(tSeen.bDamage) << "skill " << tCase.nSkill << ": its element " << tElement.nEType
                                   << " did not hurt a foe that resists all else";
        if (bPoison || tSeen.nFirstLoss <= 0 ||
            std::find(std::begin(kStrikesInParts), std::end(kStrikesInParts), tCase.nSkill) !=
                std::end(kStrikesInParts))
        {
            return;
        }
        EXPECT_GE(tSeen.nFirstLoss, nLeast)
            << "skill " << tCase.nSkill << ": its hit in its element is below the row's least damage";
        // A single bolt's hit (a plain missile, or the bolt slot) takes at
        // most the most damage, raised by the row's synergy percent.
        constexpr int32_t kBoltDo = 139;
        const SSKILLSTATS* ptSource =
            tElement.nSkill >= 0 ? DataTablesGetSkillStats(tElement.nSkill) : nullptr;
        if (ptSource == nullptr || (ptRow->nSrvDoFunc > 0 && ptRow->nSrvDoFunc != kBoltDo))
        {
            return;
        }
        int64_t nMost = ElemDamage(tElement, tSeen.nLevel, true);
        if (ptSource->nEDmgSymPerCalc >= 0)
        {
            WithGame(
                [&](SGAMEDATA*, HUNIT hPlayer)
                {
                    nMost = nMost *
                            (100 + SkillsEvalCalc(hPlayer, ptSource->nEDmgSymPerCalc, tElement.nSkill,
                                                  tSeen.nLevel)) /
                            100;
                });
        }
        EXPECT_LE(tSeen.nFirstLoss, nMost)
            << "skill " << tCase.nSkill << ": its hit in its element is above the row's most damage";
    }

    static void ResistAllBut(HUNIT hMonster, const SSkillCase& tCase)
    {
        constexpr int32_t kImmune = 100;
        const SSKILLSTATS* ptRow = DataTablesGetSkillStats(tCase.nSkill);
        if (!ResistsAllBut(ptRow, tCase))
        {
            return;
        }
        for (int32_t nKind = 0; nKind < static_cast<int32_t>(std::size(kResistOf)); ++nKind)
        {
            StatsSetUnitStat(hMonster, kResistOf[nKind], nKind == ElementOf(*ptRow).nEType ? 0 : kImmune, 0);
        }
    }

    // A pet of the caster's (the first warlock hulk's kind) two subtiles
    // west of him, for an aura of his side to reach; its id.
    static uint32_t SummonAlly(SGAMEDATA* ptGame, HUNIT hPlayer)
    {
        const SSKILLSTATS* ptRow = DataTablesGetSkillStats(SKILL_MUD_HULK);
        if (ptRow == nullptr)
        {
            return 0;
        }
        SSKILLSUMMONREQUEST tRequest{};
        tRequest.dwSummonFlags = SUMMON_AT_POINT;
        tRequest.hOwner = hPlayer;
        tRequest.nMonsterClass = ptRow->nSummon;
        tRequest.nMode = ptRow->nSumMode;
        tRequest.nX = UnitGetPosX(hPlayer) - 2;
        tRequest.nY = UnitGetPosY(hPlayer);
        tRequest.nPetType = ptRow->nPetType;
        tRequest.nPetMax = 1;
        const HUNIT hAlly = SkillsSummonPet(ptGame, &tRequest);
        return hAlly != nullptr ? UnitGetId(hAlly) : 0;
    }

    static int32_t Away(const SSkillCase& tCase)
    {
        if (tCase.eSetup == Setup::Rooted)
        {
            return kRootedAway;
        }
        // A corpse, and the foe an aura of the caster's side must pass by,
        // lie within an aura's reach.
        return tCase.eUse == Use::AtCorpse || tCase.eEffect == Effect::AllyAura ? kCorpseAway : kMonsterAway;
    }

    static int32_t Kind(const SSkillCase& tCase)
    {
        switch (tCase.eSetup)
        {
        case Setup::Humanoid:
            return MONSTER_HORDE_RUNT;
        case Setup::Rooted:
            return MONSTER_ROOTLING;
        default:
            return MONSTER_QUILL_HOUND;
        }
    }

    int32_t MonsterMode()
    {
        int32_t nMode = -1;
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT)
            {
                const HUNIT hMonster = SUnitFindUnit(ptGame, UNIT_MONSTER, m_dwMonster);
                nMode = hMonster != nullptr ? UnitGetMode(hMonster) : -1;
            });
        return nMode;
    }

    void SendUse(Use eUse)
    {
        if (eUse == Use::AtWeapon)
        {
            SendUnitCommand(kUseAtUnit, UNIT_ITEM, m_dwWeapon);
            return;
        }
        if (eUse != Use::AtSpot)
        {
            SendUnitCommand(kUseAtUnit, UNIT_MONSTER, m_dwMonster);
            return;
        }
        SendSpotUse(m_nSpotX, m_nSpotY);
    }

    void SendSpotUse(int32_t nX, int32_t nY)
    {
        std::vector<uint8_t> vUse(5, kUseAtSpot);
        SCmdPutWord(vUse.data(), 1, static_cast<uint32_t>(nX));
        SCmdPutWord(vUse.data(), 3, static_cast<uint32_t>(nY));
        SendGame(vUse);
    }

    // Selects the skill and uses it, with a frame between. The selection is
    // metered too: an immediate aura pays when it is selected and reaches a
    // unit.
    void UseSkill(int32_t nSkill, Use eUse)
    {
        Metered([&] { Select(nSkill); });
        Metered(
            [&]
            {
                Step(1);
                SendUse(eUse);
            });
    }

    // What the case's use has shown so far, added to what was seen before.
    void Look(SSeen* ptSeen, const SSkillCase& tCase)
    {
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT hPlayer)
            {
                const HUNIT hMonster = SUnitFindUnit(ptGame, UNIT_MONSTER, m_dwMonster);
                const bool bGone = hMonster == nullptr;
                if (hMonster != nullptr && !SUnitIsDead(hMonster))
                {
                    ptSeen->nFirstLoss = m_nMonsterLife - StatsGetUnitStat(hMonster, STAT_LIFE, 0);
                }
                ptSeen->bDamage =
                    ptSeen->bDamage || (tCase.eUse != Use::AtCorpse &&
                                        (bGone || SUnitIsDead(hMonster) ||
                                         StatsGetUnitStat(hMonster, STAT_LIFE, 0) < m_nMonsterLife));
                ptSeen->bCorpseUsed = ptSeen->bCorpseUsed || bGone ||
                                      StatsGetState(hMonster, STATE_CORPSECLAIMED) != 0 ||
                                      StatsGetState(hMonster, STATE_EXPLODED) != 0 ||
                                      StatsGetState(hMonster, STATE_CONSUMED) != 0;
                const HUNIT hNear =
                    m_dwNearFoe != 0 ? SUnitFindUnit(ptGame, UNIT_MONSTER, m_dwNearFoe) : nullptr;
                ptSeen->bNearHurt =
                    ptSeen->bNearHurt ||
                    (m_dwNearFoe != 0 && (hNear == nullptr || SUnitIsDead(hNear) ||
                                          StatsGetUnitStat(hNear, STAT_LIFE, 0) < m_nNearLife));
                ptSeen->bKnocked =
                    ptSeen->bKnocked || (hMonster != nullptr && UnitGetMode(hMonster) == MONMODE_KNOCKBACK);
                ptSeen->bMissile = ptSeen->bMissile || OwnsUnitOf(ptGame, hPlayer, UNITKIND_MISSILE);
                ptSeen->bPet = ptSeen->bPet || PlayerPetsCount(hPlayer) > m_nPets;
                ptSeen->nMostPets = std::max(ptSeen->nMostPets, PlayerPetsCount(hPlayer) - m_nPets);
                PlayerPetsIterate(
                    ptGame, hPlayer,
                    [](SGAMEDATA*, HUNIT, HUNIT hPet, void* pData)
                    {
                        auto* ptPets = static_cast<SSeen*>(pData);
                        ptPets->tPetClasses.insert(UnitGetClass(hPet));
                        for (int32_t nState = 1; nState < sgtDataTables.nStateStats; ++nState)
                        {
                            if (StatsGetState(hPet, nState) != 0)
                            {
                                ptPets->tPetStates.insert(nState);
                            }
                        }
                    },
                    ptSeen);
                if (!ptSeen->bMoved && UnitGetDistanceToPoint(hPlayer, m_nX, m_nY) >= 3)
                {
                    ptSeen->bMoved = true;
                    ptSeen->nMovedX = UnitGetPosX(hPlayer);
                    ptSeen->nMovedY = UnitGetPosY(hPlayer);
                }
                if (tCase.nState >= 0)
                {
                    const bool bCasterBefore = ptSeen->bCasterState;
                    const bool bMonsterBefore = ptSeen->bMonsterState;
                    ptSeen->bCasterState = ptSeen->bCasterState || StatsGetState(hPlayer, tCase.nState) != 0;
                    ptSeen->bMonsterState =
                        ptSeen->bMonsterState ||
                        (hMonster != nullptr && StatsGetState(hMonster, tCase.nState) != 0);
                    const HUNIT hAlly = tCase.eEffect == Effect::AllyAura
                                            ? SUnitFindUnit(ptGame, UNIT_MONSTER, m_dwAlly)
                                            : nullptr;
                    ptSeen->bAllyState =
                        ptSeen->bAllyState || (hAlly != nullptr && StatsGetState(hAlly, tCase.nState) != 0);
                    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(tCase.nSkill);
                    const bool bPassive = tCase.eEffect == Effect::Passive;
                    if (ptRow != nullptr && ptSeen->bCasterState && !bCasterBefore && ReadsCasterState(tCase))
                    {
                        ptSeen->bStatsRead = true;
                        ptSeen->nStateUnit = UNIT_PLAYER;
                        ptSeen->dwStateFrame = ptGame->dwFrame;
                        ptSeen->sStats +=
                            StateStatsLacking(ptGame, hPlayer, hPlayer, *ptRow, tCase.nSkill, ptSeen->nLevel,
                                              tCase.nState, bPassive, &ptSeen->nStatsRead);
                    }
                    if (ptRow != nullptr && ptSeen->bMonsterState && !bMonsterBefore &&
                        ReadsMonsterState(tCase))
                    {
                        ptSeen->bStatsRead = true;
                        if (ptSeen->nStateUnit < 0)
                        {
                            ptSeen->nStateUnit = UNIT_MONSTER;
                            ptSeen->dwStateFrame = ptGame->dwFrame;
                        }
                        ptSeen->sStats += AreaLacking(ptGame, hPlayer, hMonster, tCase);
                        ptSeen->sStats +=
                            StateStatsLacking(ptGame, hPlayer, hMonster, *ptRow, tCase.nSkill, ptSeen->nLevel,
                                              tCase.nState, false, &ptSeen->nStatsRead);
                    }
                }
                for (int32_t nState = 1; nState < sgtDataTables.nStateStats; ++nState)
                {
                    if (StatsGetState(hPlayer, nState) != 0)
                    {
                        ptSeen->tCasterStates.insert(nState);
                    }
                    if (hMonster != nullptr && StatsGetState(hMonster, nState) != 0)
                    {
                        ptSeen->tMonsterStates.insert(nState);
                    }
                }
                ptSeen->nMode = UnitGetMode(hPlayer);
            });
    }

    // Uses the case's skill (again, as a player would when his
    // blow misses) and watches until its effect shows; then every foe near
    // dies, the caster's mode must end and a run must move him.
    SSeen Play(const SSkillCase& tCase)
    {
        SSeen tSeen;
        WithGame([&](SGAMEDATA*, HUNIT hPlayer)
                 { tSeen.nLevel = SkillsGetLevelById(hPlayer, tCase.nSkill); });
        Look(&tSeen, tCase);
        m_vPaid.clear();
        for (int32_t nUse = 0; tCase.eUse != Use::None && nUse < kUses && !Shows(tCase, tSeen); ++nUse)
        {
            Settles();
            UseSkill(tCase.nSkill, tCase.eUse);
            ++tSeen.nUses;
            for (int nFrame = 0; nFrame < kWatchFrames && !Shows(tCase, tSeen); ++nFrame)
            {
                Frames(1);
                Look(&tSeen, tCase);
            }
        }
        if (Shows(tCase, tSeen))
        {
            WatchStateEnd(tCase, &tSeen);
            FillPets(tCase, &tSeen);
            // A state's element (a poison) hurts a while after the state shows.
            for (int nFrame = 0;
                 nFrame < kWatchFrames && ResistsAllBut(DataTablesGetSkillStats(tCase.nSkill), tCase) &&
                 !tSeen.bDamage;
                 ++nFrame)
            {
                Frames(1);
                Look(&tSeen, tCase);
            }
        }
        ClearFoes();
        tSeen.bModeEnded = Settles();
        tSeen.bRanAgain = RunsAgain();
        WithGame([&](SGAMEDATA*, HUNIT hPlayer) { tSeen.nMode = UnitGetMode(hPlayer); });
        return tSeen;
    }

    // Whether the caster stands, his skill's mode over.
    static bool Stands(HUNIT hPlayer)
    {
        // Standing in town is kept after a warp from town until the next mode.
        return UnitGetMode(hPlayer) == PMODE_NEUTRAL || UnitGetMode(hPlayer) == PMODE_TOWNNEUTRAL;
    }

    // The caster's skill mode ends: he stands again.
    bool Settles()
    {
        bool bStands = false;
        for (int nFrame = 0; nFrame < kSettleFrames && !bStands; ++nFrame)
        {
            WithGame([&](SGAMEDATA*, HUNIT hPlayer) { bStands = Stands(hPlayer); });
            if (!bStands)
            {
                Frames(1);
            }
        }
        return bStands;
    }

    // The caster takes a run command and moves.
    bool RunsAgain()
    {
        int32_t nX = 0;
        int32_t nY = 0;
        WithGame(
            [&](SGAMEDATA*, HUNIT hPlayer)
            {
                nX = UnitGetPosX(hPlayer);
                nY = UnitGetPosY(hPlayer);
            });
        katest::SendRunToward(m_dwClient, nX, nY, nX - 6, nY - 6);
        bool bMoved = false;
        for (int nFrame = 0; nFrame < kRunFrames && !bMoved; ++nFrame)
        {
            Frames(1);
            WithGame([&](SGAMEDATA*, HUNIT hPlayer)
                     { bMoved = UnitGetDistanceToPoint(hPlayer, nX, nY) >= 2; });
        }
        return bMoved;
    }

    // Each payment the uses made is the row's cost at the skill's level. A
    // used skill that costs mana paid it at least once and at most once a
    // use; a free or passive one paid nothing. An aura pays again at each
    // tick that reaches a unit (one frame may hold two ticks, and one that
    // reaches only a corpse costs nothing); a sequence without a start step
    // pays at each of its do steps.
    void ExpectPaid(const SSkillCase& tCase, const SSeen& tSeen)
    {
        const SSKILLSTATS* ptRow = DataTablesGetSkillStats(tCase.nSkill);
        ASSERT_NE(ptRow, nullptr);
        const int32_t nCost = tCase.eUse == Use::None ? 0 : ManaCost(*ptRow, tSeen.nLevel);
        const bool bAura = ((ptRow->dwFlags[0] >> SKILLFLAG_AURA) & 1) != 0;
        const bool bRepeats = bAura || (ptRow->nSrvStFunc <= 0 && ptRow->nAnim == PMODE_SEQUENCE);
        std::ostringstream tPaid;
        for (const int32_t nPaid : m_vPaid)
        {
            tPaid << ' ' << nPaid;
        }
        const auto fnOther = [&](int32_t nPaid)
        { return nCost == 0 || (bAura ? nPaid % nCost != 0 : nPaid != nCost); };
        const bool bMayPayNothing = nCost == 0 || (bAura && tCase.eUse == Use::AtCorpse);
        EXPECT_TRUE(std::none_of(m_vPaid.begin(), m_vPaid.end(), fnOther) &&
                    (bMayPayNothing || !m_vPaid.empty()) &&
                    (bRepeats || static_cast<int32_t>(m_vPaid.size()) <= tSeen.nUses))
            << "skill " << tCase.nSkill << " at level " << tSeen.nLevel << " costs " << nCost << " in "
            << tSeen.nUses << " uses, paid" << tPaid.str();
    }

    // The foe beside an area curse's target, within its radius, and the one
    // beyond it: what the curse reached when the target's state first
    // showed.
    std::string AreaLacking(SGAMEDATA* ptGame, HUNIT hCaster, HUNIT hTarget, const SSkillCase& tCase) const
    {
        const SSKILLSTATS* ptRow = DataTablesGetSkillStats(tCase.nSkill);
        if (ptRow == nullptr || hTarget == nullptr || !IsAreaCurse(tCase, *ptRow))
        {
            return {};
        }
        const HUNIT hCentre = ptRow->nSrvDoFunc == kStateAroundCasterDo ? hCaster : hTarget;
        const bool bEveryFoe = ptRow->nSrvDoFunc != kChanceTurnAroundTargetDo;
        std::ostringstream tOut;
        if (m_nRadius < 1)
        {
            tOut << "; its radius " << m_nRadius << " reaches no foe beside its target";
            return tOut.str();
        }
        const auto fnSquared = [&](HUNIT hFoe)
        {
            const int64_t nDX = UnitGetPosX(hFoe) - UnitGetPosX(hCentre);
            const int64_t nDY = UnitGetPosY(hFoe) - UnitGetPosY(hCentre);
            return nDX * nDX + nDY * nDY;
        };
        const int64_t nRadius = m_nRadius;
        const HUNIT hNear = SUnitFindUnit(ptGame, UNIT_MONSTER, m_dwNearFoe);
        if (hNear == nullptr || SUnitIsDead(hNear) || fnSquared(hNear) > nRadius * nRadius)
        {
            tOut << "; no foe stood within its radius " << nRadius << " beside its target";
        }
        else if (bEveryFoe && StatsGetState(hNear, tCase.nState) == 0)
        {
            tOut << "; the foe " << fnSquared(hNear)
                 << " squared subtiles from its centre, within its radius " << nRadius << ", lacks state "
                 << tCase.nState;
        }
        const HUNIT hFar = SUnitFindUnit(ptGame, UNIT_MONSTER, m_dwFarFoe);
        if (hFar != nullptr && fnSquared(hFar) > (nRadius + 1) * (nRadius + 1) &&
            StatsGetState(hFar, tCase.nState) != 0)
        {
            tOut << "; the foe " << fnSquared(hFar) << " squared subtiles from its centre, beyond its radius "
                 << nRadius << ", took state " << tCase.nState;
        }
        return tOut.str();
    }

    // A foe of the field's kind standing on the subtile (or near it when
    // the subtile is taken); its id.
    static uint32_t SpawnFoeAt(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nX, int32_t nY)
    {
        const HUNIT hFoe =
            QUESTSSpawnMonsterNear(ptGame, nX, nY, UnitGetRoom(hPlayer), 0, MONSTER_QUILL_HOUND);
        if (hFoe == nullptr)
        {
            return 0;
        }
        if (const HROOM hRoom = CollisionFindRoomAt(UnitGetRoom(hPlayer), nX, nY); hRoom != nullptr)
        {
            SUnitWarpUnit(ptGame, hFoe, hRoom, nX, nY, 1, 1);
        }
        return UnitGetId(hFoe);
    }

    // The state read when it first showed is watched until it ends: it
    // lasts the row's length from the frame it showed, give or take a frame,
    // and still holds when the caster stands again (a state gone before he
    // can act on it gives nothing).
    void WatchStateEnd(const SSkillCase& tCase, SSeen* ptSeen)
    {
        const SSKILLSTATS* ptRow = DataTablesGetSkillStats(tCase.nSkill);
        if (ptRow == nullptr || ptSeen->nStateUnit < 0 || !HasLength(tCase, *ptRow))
        {
            return;
        }
        int32_t nLength = 0;
        WithGame([&](SGAMEDATA*, HUNIT hPlayer)
                 { nLength = SkillsEvalCalc(hPlayer, ptRow->nAuraLenCalc, tCase.nSkill, ptSeen->nLevel); });
        const bool bOnCaster = ptSeen->nStateUnit == UNIT_PLAYER;
        const size_t nPaid = m_vPaid.size();
        int64_t nLasted = -1;
        bool bFits = false;
        bool bGone = false; // the monster died first (a turned one is fought by its kind)
        bool bStoodUnder = false;
        for (int32_t nFrame = 0; nFrame <= nLength + kLengthSlack + 1 && nLasted < 0 && !bGone; ++nFrame)
        {
            WithGame(
                [&](SGAMEDATA* ptGame, HUNIT hPlayer)
                {
                    const HUNIT hUnit =
                        bOnCaster ? hPlayer : SUnitFindUnit(ptGame, UNIT_MONSTER, m_dwMonster);
                    if (hUnit == nullptr || SUnitIsDead(hUnit))
                    {
                        bGone = true;
                    }
                    else if (StatsGetState(hUnit, tCase.nState) == 0)
                    {
                        nLasted = static_cast<int64_t>(ptGame->dwFrame) - ptSeen->dwStateFrame;
                        bFits = LastsItsLength(ptGame, bOnCaster, nLength, nLasted, 1);
                    }
                    else
                    {
                        bStoodUnder = bStoodUnder || Stands(hPlayer);
                    }
                });
            if (nLasted < 0)
            {
                Frames(1);
                Look(ptSeen, tCase);
            }
            // A long state outlasts the host's patience with a silent client.
            if (nFrame % kPingFrames == 0)
            {
                m_pClient->Ping(static_cast<uint32_t>(nFrame));
                SrvPumpNetwork();
            }
        }
        // What the watch paid is no use's.
        m_vPaid.resize(nPaid);
        if (!bFits && !bGone)
        {
            ptSeen->sStats += "; state " + std::to_string(tCase.nState) + " lasted " +
                              (nLasted < 0 ? "past" : std::to_string(nLasted)) + " frames, not " +
                              std::to_string(nLength);
        }
        if (!bStoodUnder && !bGone)
        {
            ptSeen->sStats += "; state " + std::to_string(tCase.nState) + " of " + std::to_string(nLength) +
                              " frames ended before the caster stood again";
        }
    }

    // The most pets the row allows at the level (`petmax`), or -1 when it
    // names no limit.
    int32_t PetMost(const SSkillCase& tCase, int32_t nLevel)
    {
        const SSKILLSTATS* ptRow = DataTablesGetSkillStats(tCase.nSkill);
        int32_t nMost = -1;
        WithGame(
            [&](SGAMEDATA*, HUNIT hPlayer)
            {
                if (ptRow != nullptr && ptRow->nPetMax >= 0)
                {
                    nMost = SkillsEvalCalc(hPlayer, ptRow->nPetMax, tCase.nSkill, nLevel);
                }
            });
        return nMost;
    }

    // A pet skill used at a monster whose row allows a handful of pets (a
    // corpse's one for each corpse) fills its list.
    static bool FillsPets(const SSkillCase& tCase, int32_t nMost)
    {
        constexpr int32_t kHandful = 12;
        return tCase.eEffect == Effect::Pet && tCase.eUse == Use::AtMonster && nMost >= 1 &&
               nMost <= kHandful;
    }

    // A pet skill used at a monster is used again beside it until the
    // caster's pets reach the row's most, and once more.
    void FillPets(const SSkillCase& tCase, SSeen* ptSeen)
    {
        const int32_t nMost = PetMost(tCase, ptSeen->nLevel);
        if (!FillsPets(tCase, nMost))
        {
            return;
        }
        for (int32_t nUse = 0; nUse < nMost && ptSeen->nMostPets <= nMost; ++nUse)
        {
            const bool bFull = ptSeen->nMostPets >= nMost;
            const int32_t nBefore = ptSeen->nMostPets;
            Settles();
            UseSkill(tCase.nSkill, Use::AtSpot);
            ++ptSeen->nUses;
            for (int nFrame = 0; nFrame < kWatchFrames && ptSeen->nMostPets == nBefore; ++nFrame)
            {
                Frames(1);
                Look(ptSeen, tCase);
            }
            if (bFull)
            {
                break;
            }
        }
    }

    // A state the row gives a length (a blow's too, which may hurt instead)
    // lasts at least a frame.
    void ExpectLength(const SSkillCase& tCase, const SSeen& tSeen)
    {
        const SSKILLSTATS* ptRow = DataTablesGetSkillStats(tCase.nSkill);
        if (ptRow == nullptr || !HasLength(tCase, *ptRow))
        {
            return;
        }
        int32_t nLength = 0;
        WithGame([&](SGAMEDATA*, HUNIT hPlayer)
                 { nLength = SkillsEvalCalc(hPlayer, ptRow->nAuraLenCalc, tCase.nSkill, tSeen.nLevel); });
        EXPECT_GT(nLength, 0) << "skill " << tCase.nSkill << ": its state " << tCase.nState << " is given "
                              << nLength << " frames";
    }

    // The caster had his row's most pets at once and never more, and one of
    // them is of the class the pet table names for the skill.
    void ExpectPets(const SSkillCase& tCase, const SSeen& tSeen)
    {
        if (tCase.eEffect != Effect::Pet)
        {
            return;
        }
        const std::string sPet = PetClassOf(tCase);
        const int32_t nClass = MonsterClassOf(sPet);
        std::ostringstream tClasses;
        for (const int32_t nPetClass : tSeen.tPetClasses)
        {
            tClasses << ' ' << nPetClass;
        }
        EXPECT_TRUE(nClass >= 0 && tSeen.tPetClasses.count(nClass) != 0)
            << "skill " << tCase.nSkill << ": its pets are of the classes" << tClasses.str() << ", none is "
            << (sPet.empty() ? "named for it in the pet table" : sPet) << " (class " << nClass << ")";
        // Each skill the row gives its pet works on it: the state of an aura
        // or of a passive the pet runs by itself, or of a skill it uses.
        const SSKILLSTATS* ptRow = DataTablesGetSkillStats(tCase.nSkill);
        for (size_t nIndex = 0; ptRow != nullptr && nIndex < std::size(ptRow->nSumSkill); ++nIndex)
        {
            const SSKILLSTATS* ptGiven =
                ptRow->nSumSkill[nIndex] > 0 ? DataTablesGetSkillStats(ptRow->nSumSkill[nIndex]) : nullptr;
            const bool bPassive = ptGiven != nullptr && ((ptGiven->dwFlags[0] >> SKILLFLAG_PASSIVE) & 1) != 0;
            const int32_t nState =
                ptGiven == nullptr ? -1 : (bPassive ? ptGiven->nPassiveState : ptGiven->nAuraState);
            EXPECT_TRUE(ptGiven == nullptr || (nState > 0 && tSeen.tPetStates.count(nState) != 0))
                << "skill " << tCase.nSkill << ": the skill " << ptRow->nSumSkill[nIndex]
                << " it gives its pet never showed its state " << nState << " on it";
        }
        const int32_t nMost = PetMost(tCase, tSeen.nLevel);

        EXPECT_TRUE(nMost != 0 && (nMost < 0 || tSeen.nMostPets <= nMost) &&
                    (!FillsPets(tCase, nMost) || tSeen.nMostPets == nMost))
            << "skill " << tCase.nSkill << ": its row allows " << nMost << " pets at level " << tSeen.nLevel
            << ", the caster had " << tSeen.nMostPets << " at once";
    }

    // A move skill puts the caster on its spot (the row's range reaches it).
    void ExpectMove(const SSkillCase& tCase, const SSeen& tSeen)
    {
        constexpr double kNear = 2.0;
        if (tCase.eEffect != Effect::Moves || !tSeen.bMoved)
        {
            return;
        }
        EXPECT_LE(std::hypot(tSeen.nMovedX - m_nSpotX, tSeen.nMovedY - m_nSpotY), kNear)
            << "skill " << tCase.nSkill << ": the caster moved to " << tSeen.nMovedX << "," << tSeen.nMovedY
            << ", not to " << m_nSpotX << "," << m_nSpotY;
    }

    std::unique_ptr<katest::ScriptedClient> m_pClient;
    uint32_t m_dwMonster = 0;
    uint32_t m_dwNearFoe = 0; // an area curse's second foe, within its radius of the target
    uint32_t m_dwFarFoe = 0;  // and its foe beyond the radius
    int32_t m_nRadius = 0;    // the area curse's radius at the skill's level
    int32_t m_nNearLife = 0;  // a corpse blast's foe's life before
    int32_t m_nSpotX = 0;     // where a use at a spot aims
    int32_t m_nSpotY = 0;
    uint32_t m_dwWeapon = 0;
    uint32_t m_dwAlly = 0; // the caster's pet an aura of his side must reach
    int32_t m_nMonsterLife = 0;
    int32_t m_nPets = 0;
    int32_t m_nX = 0;
    int32_t m_nY = 0;
    int32_t m_nMonsterX = 0;
    int32_t m_nMonsterY = 0;
    int32_t m_nHomeX = 0;
    int32_t m_nHomeY = 0;
    std::vector<int32_t> m_vPaid; // the mana each metered frame took, in 256ths
};

const SSkillCase* FindCase(int32_t nSkill)
{
    for (const SSkillCase& tCase : Cases().vCases)
    {
        if (tCase.nSkill == nSkill)
        {
            return &tCase;
        }
    }
    return nullptr;
}

TEST_F(SkillsEveryClassSkillTest, EveryClassSkillShowsItsEffectAndLetsTheCasterRunAgain)
{
    // Every case names its skill and state by rows the tables have.
    ASSERT_EQ(Cases().sUnknown, "");
    FixSeed(37);
    // Every difficulty, under the sanitizers too: a game for each skill
    // keeps the whole table within seconds there.
    for (int32_t nDifficulty = 0; nDifficulty < kDifficulties; ++nDifficulty)
    {
        for (uint8_t bClass = 0; bClass < kClasses; ++bClass)
        {
            SCOPED_TRACE(testing::Message() << "difficulty " << nDifficulty << " class " << int{bClass});
            const int32_t nCount = DataTablesGetClassSkillCount(bClass);
            for (int32_t nIndex = 0; nIndex < nCount; ++nIndex)
            {
                const int32_t nSkill = DataTablesGetClassSkill(bClass, nIndex);
                const SSkillCase* ptCase = FindCase(nSkill);
                ASSERT_NE(ptCase, nullptr) << "skill " << nSkill << " has no row in the table";
                SCOPED_TRACE(ptCase->szSkill);
                // Each skill in a game of its own, so that no earlier skill
                // prepares (or spoils) it.
                PlayLearntCharacter(bClass, nDifficulty);
                if (HasFatalFailure())
                {
                    return;
                }
                Prepare(*ptCase);
                if (HasFatalFailure())
                {
                    return;
                }
                if (ptCase->eSetup == Setup::ThrowingAxe)
                {
                    Wield(kThrowingAxe, INVBODYLOC_RARM);
                }
                const SSeen tSeen = Play(*ptCase);
                if (ptCase->eSetup == Setup::ThrowingAxe)
                {
                    Wield(kHandAxe, INVBODYLOC_RARM);
                }
                EXPECT_TRUE(Shows(*ptCase, tSeen)) << "skill " << nSkill << ": " << Describe(tSeen);
                EXPECT_TRUE(tSeen.bModeEnded && tSeen.bRanAgain)
                    << "skill " << nSkill << ": " << Describe(tSeen);
                EXPECT_TRUE(tSeen.sStats.empty()) << "skill " << nSkill << tSeen.sStats;
                ExpectElementalHurt(*ptCase, tSeen);
                EXPECT_TRUE(ptCase->eEffect != Effect::AllyAura || !tSeen.bMonsterState)
                    << "skill " << nSkill << ": the foe took the caster's side's aura";
                EXPECT_TRUE(!ReadsStats(*ptCase) || tSeen.nStatsRead > 0)
                    << "skill " << nSkill << ": its state carries none of its row's stats";
                ExpectPaid(*ptCase, tSeen);
                ExpectPets(*ptCase, tSeen);
                ExpectLength(*ptCase, tSeen);
                ExpectMove(*ptCase, tSeen);
                Leave();
            }
        }
    }
}

// A shaman in a shape still strikes with the plain blow, and a second use of
// the shape's skill takes him out of it (every other skill of his waits
// until he is himself again).
TEST_F(SkillsEveryClassSkillTest, AShapedShamanStrikesAndLeavesTheShapeByUsingItAgain)
{
    struct SShape
    {
        int32_t nSkill;
        int32_t nState;
    };
    FixSeed(37);
    PlayLearntCharacter(CHARCLASS_SHAMAN, 0);
    ASSERT_FALSE(HasFatalFailure());
    for (const SShape tShape :
         {SShape{SKILL_HOUND_SHAPE, STATE_SHAPE_HOUND}, SShape{SKILL_BOAR_SHAPE, STATE_SHAPE_BOAR}})
    {
        SCOPED_TRACE(testing::Message() << "shape skill " << tShape.nSkill);
        const auto fnShaped = [&]
        {
            bool bShaped = false;
            WithGame([&](SGAMEDATA*, HUNIT hPlayer)
                     { bShaped = StatsGetState(hPlayer, tShape.nState) != 0; });
            return bShaped;
        };
        ClearFoes();
        Select(tShape.nSkill);
        Step(1);
        SendSpotUse(m_nHomeX + 1, m_nHomeY);
        Frames(30);
        ASSERT_TRUE(fnShaped()) << "the shape was not taken";

        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT hPlayer)
            {
                const HUNIT hMonster =
                    QUESTSSpawnMonsterNear(ptGame, UnitGetPosX(hPlayer) + 2, UnitGetPosY(hPlayer),
                                           UnitGetRoom(hPlayer), 0, MONSTER_QUILL_HOUND);
                ASSERT_NE(hMonster, nullptr);
                m_dwMonster = UnitGetId(hMonster);
                m_nMonsterLife = StatsGetUnitStat(hMonster, STAT_LIFE, 0);
            });
        Select(SKILL_PLAIN_BLOW);
        Step(1);
        bool bHurt = false;
        for (int nTry = 0; nTry < 10 && !bHurt; ++nTry)
        {
            SendUnitCommand(kUseAtUnit, UNIT_MONSTER, m_dwMonster);
            Frames(25);
            WithGame(
                [&](SGAMEDATA* ptGame, HUNIT)
                {
                    const HUNIT hMonster = SUnitFindUnit(ptGame, UNIT_MONSTER, m_dwMonster);
                    bHurt = hMonster == nullptr || SUnitIsDead(hMonster) ||
                            StatsGetUnitStat(hMonster, STAT_LIFE, 0) < m_nMonsterLife;
                });
        }
        EXPECT_TRUE(bHurt) << "the plain blow in the shape hurt nobody";
        EXPECT_TRUE(fnShaped());

        ClearFoes();
        Select(tShape.nSkill);
        Step(1);
        SendSpotUse(m_nHomeX + 1, m_nHomeY);
        Frames(30);
        EXPECT_FALSE(fnShaped()) << "a second use left the shaman in the shape";
    }
    Leave();
}

} // namespace

} // namespace SkillsEveryClassSkillTestLocal
