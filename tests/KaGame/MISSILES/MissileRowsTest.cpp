// Every missile row that a skill, a monster or an item fires, on the bundled
// tables as they are: the missile lives more than one frame, a foe in its
// path (or on its spot, for a missile that stands) loses life, and the
// missile ends. The rows come from the tables (skills, monster classes and
// their class chains, throwing items, and the missiles they spawn) and from
// the rows the game code names by number.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/Missiles.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/MISSILES/Missile.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SrvMonitor.h"
#include "KaGame/MISSILES/MissileServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "support/BundledTables.h"
#include "tests/KaGame/UNIT/ServerUnitFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace MissileRowsTestLocal
{

namespace
{

constexpr int32_t kWildLevel = 2;
constexpr int32_t kGameSeed = 4711;
constexpr int32_t kFoeLife = 1000;
constexpr int32_t kFoeDistance = 3;
constexpr int32_t kLevel = 1;
// Frames a missile may outlive its range (the last contact and the freeing).
constexpr int32_t kEndSlack = 4;

// The skill do handlers that fire their missile row plus the monster's place
// in its class chain.
constexpr int16_t kChainDoFuncs[] = {85, 132};

enum class EOwner
{
    PLAYER,
    MONSTER,
};

// A row the game code fires by number: it must keep the name the code means.
struct SCODEROW
{
    int32_t nRow;
    const char* szName;
    EOwner eOwner;
    const char* szWhere;
};
constexpr SCODEROW kCodeRows[] = {
    {0, "arrow", EOwner::PLAYER, "a bow's plain attack"},
    {MISSILE_BRIGHT_FLETCH, "bright_fletch", EOwner::PLAYER, "the ranged attack with magic arrows"},
    {MISSILE_CROSSBOW_BOLT, "crossbow_bolt", EOwner::PLAYER, "a crossbow's plain attack"},
    {MISSILE_BURSTING_FLETCH, "bursting_fletch", EOwner::PLAYER, "the ranged attack with bursting arrows"},
    {MISSILE_SEARING_TRAIL, "searing_trail", EOwner::MONSTER, "the trail ahead of a breathing monster"},
    {MISSILE_CARCASS_BURST, "carcass_burst", EOwner::MONSTER, "exploding monsters and the life burst"},
    {MISSILE_DYING_FLARE, "dying_flare", EOwner::MONSTER, "a unique monster's death missile"},
    {MISSILE_CROWN_SPARK, "crown_spark", EOwner::MONSTER, "a boss's missile ring"},
    {MISSILE_BOND_EMBER, "bond_ember", EOwner::MONSTER, "a minion boss's ring"},
    {MISSILE_CROSS_SPARK, "cross_spark", EOwner::MONSTER, "a boss's cross"},
    {MISSILE_CROSS_FROST, "cross_frost", EOwner::MONSTER, "a boss's cross"},
    {MISSILE_CROSS_EMBER, "cross_ember", EOwner::MONSTER, "a boss's cross"},
    {MISSILE_BURST_FLASH, "burst_flash", EOwner::MONSTER, "a unique monster's burst"},
    {MISSILE_BURST_FLASH_EMBER, "burst_flash_ember", EOwner::MONSTER, "a unique monster's burst"},
    {MISSILE_BURST_FLASH_RIME, "burst_flash_rime", EOwner::MONSTER, "a unique monster's burst"},
    {MISSILE_CHOKING_FLASK_SPILL, "choking_flask_spill", EOwner::PLAYER, "a shrine's choking flasks"},
    {MISSILE_BLASTING_FLASK_SPILL, "blasting_flask_spill", EOwner::PLAYER, "a shrine's blasting flasks"},
    {MISSILE_STONE_RING_FLASH, "stone_ring_flash", EOwner::MONSTER, "the stone circle when it is done"},
    {MISSILE_DEATH_GLOW, "death_glow", EOwner::MONSTER, "a quest boss's death"},
    {MISSILE_DOOM_PULSE, "doom_pulse", EOwner::MONSTER, "a dying boss that takes the monsters around"},
    {MISSILE_STAIRS_OPENER, "stairs_opener", EOwner::MONSTER, "the gate guardian's death, at the stairs"},
    {MISSILE_FURNACE_WANDER, "furnace_wander", EOwner::MONSTER, "a wandering ring that names it"},
};

// Rows that are checked to live and end but not to hurt, and why.
const std::map<std::string, std::string>& LeftOut()
{
    static const std::map<std::string, std::string> tLeftOut = {
        {"burst_flash", "marks the spot of a burst whose damage the monster code deals itself"},
        {"burst_flash_ember", "marks the spot of a burst whose damage the monster code deals itself"},
        {"burst_flash_rime", "marks the spot of a burst whose damage the monster code deals itself"},
        {"herald_call", "calls a monster at the end of its range (its hit handler), it does no damage"},
        {"choking_flask_spill", "shows the flasks a shrine gives: they go to the player as items"},
        {"blasting_flask_spill", "shows the flasks a shrine gives: they go to the player as items"},
        {"stone_ring_flash", "shows the stone circle done and keeps its room until it ends"},
        {"death_glow", "shows a quest boss's death"},
        {"doom_pulse", "shows the deaths around a dying boss, which the quest code deals"},
        {"stairs_opener", "opens the stairs whose id it holds where it ends (QuestsFXTest)"},
        {"choking_flask", "hurts with the thrown flask's own stats: SkillsThrowHostTest throws one at a foe"},
        {"blasting_flask",
         "hurts with the thrown flask's own stats: SkillsThrowHostTest throws one at a foe"},
    };
    return tLeftOut;
}

// Rows whose firing code makes them strike their target at once and frees
// them: they are checked so, not for a flight.
const std::map<std::string, std::string>& StruckAtOnce()
{
    static const std::map<std::string, std::string> tStruck = {
        {"arc_sentry_bolt", "the sentry makes it on its target, strikes with it and frees it"},
    };
    return tStruck;
}

// One row to check: who fires it first, with which skill.
struct SFIRED
{
    int32_t nRow;
    EOwner eOwner;
    int32_t nSkill;
    std::string sWhy;
};

// Every fired row, each once, in the order first found.
class FiredRows
{
public:
    void Add(int32_t nRow, EOwner eOwner, int32_t nSkill, const std::string& sWhy)
    {
        if (DataTablesGetMissileStats(nRow) == nullptr || m_tIndex.count(nRow) != 0)
        {
            return;
        }
        m_tIndex[nRow] = m_vRows.size();
        m_vRows.push_back({nRow, eOwner, nSkill, sWhy});
    }
    // Adds what the rows spawn, and what those spawn.
    void AddSpawned()
    {
        for (size_t n = 0; n < m_vRows.size(); ++n)
        {
            const SFIRED tParent = m_vRows[n];
            const SMISSILESTATS* ptRow = DataTablesGetMissileStats(tParent.nRow);
            std::vector<int32_t> vSpawned(std::begin(ptRow->nSubMissile), std::end(ptRow->nSubMissile));
            vSpawned.insert(vSpawned.end(), std::begin(ptRow->nHitSubMissile),
                            std::end(ptRow->nHitSubMissile));
            for (const int32_t nSpawned : vSpawned)
            {
                Add(nSpawned, tParent.eOwner, tParent.nSkill,
                    "spawned by row " + std::to_string(tParent.nRow));
            }
        }
    }
    const std::vector<SFIRED>& Rows() const { return m_vRows; }

private:
    std::map<int32_t, size_t> m_tIndex;
    std::vector<SFIRED> m_vRows;
};

FiredRows CollectFiredRows()
{
    FiredRows tRows;
    for (int32_t nSkill = 0; nSkill < sgtDataTables.nSkillStats; ++nSkill)
    {
        const SSKILLSTATS* ptSkill = DataTablesGetSkillStats(nSkill);
        const EOwner eOwner = ptSkill->nCharClass >= 0 ? EOwner::PLAYER : EOwner::MONSTER;
        for (const int32_t nRow :
             {ptSkill->nSrvMissile, ptSkill->nSrvMissileA, ptSkill->nSrvMissileB, ptSkill->nSrvMissileC})
        {
            tRows.Add(nRow, eOwner, nSkill, "skill " + std::to_string(nSkill));
        }
    }
    for (int32_t nClass = 0; nClass < sgtDataTables.nMonsterStats; ++nClass)
    {
        const SMONSTERSTATS* ptClass = DataTablesGetMonStats(nClass);
        for (const int16_t nRow : ptClass->nMissile)
        {
            tRows.Add(nRow, EOwner::MONSTER, 0, "monster class " + std::to_string(nClass));
        }
        for (const int16_t nSkill : ptClass->nSkill)
        {
            const SSKILLSTATS* ptSkill = DataTablesGetSkillStats(nSkill);
            if (ptSkill != nullptr && std::find(std::begin(kChainDoFuncs), std::end(kChainDoFuncs),
                                                ptSkill->nSrvDoFunc) != std::end(kChainDoFuncs))
            {
                tRows.Add(ptSkill->nSrvMissileA + ptClass->nChainPos, EOwner::MONSTER, nSkill,
                          "skill " + std::to_string(nSkill) + " of monster class " + std::to_string(nClass));
            }
        }
    }
    const SITEMSTATSDATATBLDESC* ptItems = DataTablesGetItemStatsDesc();
    for (int32_t nItem = 0; nItem < ptItems->nItemStats; ++nItem)
    {
        const SITEMSTATS* ptItem = DataTablesGetItemStats(nItem);
        if (ITEMSItemTypeIsThrowable(ptItem->nType))
        {
            tRows.Add(ptItem->nMissileType, EOwner::PLAYER, 0, "thrown item " + std::to_string(nItem));
        }
    }
    for (const SCODEROW& tCode : kCodeRows)
    {
        tRows.Add(tCode.nRow, tCode.eOwner, 0, tCode.szWhere);
    }
    tRows.AddSpawned();
    return tRows;
}

class MissileRowsTest : public katest::ServerUnitFixture
{
protected:
    MissileRowsTest() : ServerUnitFixture(3, 1, kWildLevel, kGameSeed) {}

    HUNIT PlaceAt(int32_t eType, int32_t nClass, int32_t nX, int32_t nY)
    {
        const HROOM hRoom = Room(1);
        HUNIT hUnit = SUnitAllocUnit(eType, nClass, nX, nY, m_ptGame, hRoom, SUNIT_ALLOC_PLACE, 1, 0);
        if (hUnit != nullptr && hUnit->ptStatList == nullptr)
        {
            StatsAllocUnitList(hUnit, 0, nullptr, nullptr);
        }
        return hUnit;
    }
    // A fighter of its side with a fist's damage and the life to take hits.
    HUNIT Fighter(EOwner eSide, int32_t nX, int32_t nY)
    {
        const bool bPlayer = eSide == EOwner::PLAYER;
        HUNIT hUnit = PlaceAt(bPlayer ? UNIT_PLAYER : UNIT_MONSTER, bPlayer ? 0 : kMonsterClass, nX, nY);
        if (hUnit == nullptr)
        {
            return nullptr;
        }
        SUnitSetAlignment(hUnit, bPlayer ? ALIGNMENT_GOOD : ALIGNMENT_EVIL, 0);
        hUnit->dwFlags |= UNITFLAG_FINDCLASSA | UNITFLAG_FINDCLASSB;
        StatsSetUnitStat(hUnit, STAT_MIN_DAMAGE, 4, 0);
        StatsSetUnitStat(hUnit, STAT_MAX_DAMAGE, 8, 0);
        StatsSetUnitStat(hUnit, STAT_MAX_LIFE, kFoeLife << 8, 0);
        StatsSetUnitStat(hUnit, STAT_LIFE, kFoeLife << 8, 0);
        return hUnit;
    }
    bool Exists(uint32_t dwMissile) const
    {
        return SUnitFindUnit(m_ptGame, UNIT_MISSILE, dwMissile) != nullptr;
    }
    void FreeMissiles()
    {
        for (SUNIT*& ptBucket : m_ptGame->ptUnitLists[UNITKIND_MISSILE])
        {
            while (ptBucket != nullptr)
            {
                SUnitFreeUnit(m_ptGame, ptBucket);
            }
        }
    }
    void Step()
    {
        ++m_ptGame->dwFrame;
        EventProcessEvents(m_ptGame);
    }

    // Fires the row from the owner at a foe kFoeDistance subtiles away (a
    // missile that stands starts on the foe), and tells what went wrong, if
    // anything.
    std::string Check(const SFIRED& tFired, bool bHurts, bool bStruck)
    {
        const HROOM hRoom = Room(1);
        const int32_t nX = hRoom->tCoords.nX + 12;
        const int32_t nY = hRoom->tCoords.nY + 12;
        const EOwner eFoeSide = tFired.eOwner == EOwner::PLAYER ? EOwner::MONSTER : EOwner::PLAYER;
        const HUNIT hOwner = Fighter(tFired.eOwner, nX, nY);
        const HUNIT hFoe = Fighter(eFoeSide, nX + kFoeDistance, nY);
        if (hOwner == nullptr || hFoe == nullptr)
        {
            return "no room for the owner and the foe";
        }
        const bool bStands = DataTablesGetMissileVelocity(tFired.nRow, kLevel) == 0;
        SMISSILEPARAM tParam{};
        tParam.dwFlags = MISSILEPARAM_STARTPOS | MISSILEPARAM_TARGETPOS;
        tParam.hOwner = hOwner;
        tParam.hSource = hOwner;
        tParam.nMissile = tFired.nRow;
        tParam.nX = bStands ? UnitGetPosX(hFoe) : nX;
        tParam.nY = nY;
        tParam.nTargetX = UnitGetPosX(hFoe);
        tParam.nTargetY = UnitGetPosY(hFoe);
        tParam.nSkill = tFired.nSkill;
        tParam.nSkillLevel = kLevel;
        const HUNIT hMissile = MissileCreate(m_ptGame, &tParam);
        if (hMissile == nullptr)
        {
            return "not created";
        }
        if (bStruck)
        {
            MissModeHit(m_ptGame, hMissile, hFoe, 0);
            SUnitFreeUnit(m_ptGame, hMissile);
            const bool bHurt = StatsGetUnitStat(hFoe, STAT_LIFE, 0) < kFoeLife << 8;
            FreeMissiles();
            SUnitFreeUnit(m_ptGame, hOwner);
            SUnitFreeUnit(m_ptGame, hFoe);
            return bHurt ? "" : "the foe struck keeps its life";
        }
        const uint32_t dwMissile = UnitGetId(hMissile);
        const int32_t nFrames = MissileGetTotalFrames(hMissile) + kEndSlack;
        const int32_t nLife = StatsGetUnitStat(hFoe, STAT_LIFE, 0);
        std::ostringstream tOut;
        bool bHurt = false;
        bool bEnded = false;
        for (int32_t nFrame = 1; nFrame <= nFrames && !(bEnded && (bHurt || !bHurts)); ++nFrame)
        {
            Step();
            bHurt = bHurt || StatsGetUnitStat(hFoe, STAT_LIFE, 0) < nLife;
            bEnded = !Exists(dwMissile);
            if (nFrame == 1 && bEnded)
            {
                tOut << "lives one frame; ";
            }
        }
        if (bHurts && !bHurt)
        {
            tOut << "the foe keeps its life; ";
        }
        if (!bEnded)
        {
            tOut << "still flies " << nFrames << " frames on; ";
        }
        FreeMissiles();
        SUnitFreeUnit(m_ptGame, hOwner);
        SUnitFreeUnit(m_ptGame, hFoe);
        return tOut.str();
    }
};

TEST_F(MissileRowsTest, EveryFiredRowFliesHurtsAFoeAndEnds)
{
    const katest::BundledTableText tText = katest::ReadBundledTable("missiles");
    ASSERT_EQ(tText.vRows.size(), static_cast<size_t>(sgtDataTables.nMissileStats));
    const auto sName = [&](int32_t nRow) { return tText.vRows[static_cast<size_t>(nRow)].front(); };
    for (const SCODEROW& tCode : kCodeRows)
    {
        EXPECT_EQ(sName(tCode.nRow), tCode.szName) << "the row that " << tCode.szWhere << " fires";
    }
    const FiredRows tRows = CollectFiredRows();
    int32_t nHurting = 0;
    for (const SFIRED& tFired : tRows.Rows())
    {
        const bool bHurts = LeftOut().count(sName(tFired.nRow)) == 0;
        nHurting += bHurts ? 1 : 0;
        SCOPED_TRACE(testing::Message()
                     << "row " << tFired.nRow << " " << sName(tFired.nRow) << " (" << tFired.sWhy << ")");
        EXPECT_EQ(Check(tFired, bHurts, StruckAtOnce().count(sName(tFired.nRow)) != 0), "");
    }
    // A collection that finds far fewer rows than the tables fire has lost a source.
    EXPECT_GE(nHurting, 30);
}

} // namespace

} // namespace MissileRowsTestLocal
