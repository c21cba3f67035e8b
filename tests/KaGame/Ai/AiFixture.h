#pragma once
// A wild level of 3 x 3 rooms (or another grid) with the bundled tables, a fighting monster
// class whose rows the tests may change, units placed at exact spots, and the
// frames of the event wheel.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>

#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/Stats/Stats.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/Ai/AiThinkInternal.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Level.h"
#include "KaGame/GAME/Targets.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitInactive.h"
#include "Platform/Palu/Palu.h"
#include "support/ScopedRow.h"
#include "support/UnitGame.h"
#include "tests/KaGame/UNIT/ServerUnitFixture.h"

namespace katest
{

// The game pool's blocks besides the event wheel's, which keeps the records it
// once handed out: what a leak check of a game's pool compares.
inline size_t AiPoolBlocksBesidesEvents(const SGAMEDATA* ptGame)
{
    size_t nEvents = 0;
    for (const SEVENTBLOCK* ptBlock = ptGame->ptEventQueue->ptFirstBlock; ptBlock != nullptr;
         ptBlock = ptBlock->ptNextBlock)
    {
        nEvents +=
            1 + static_cast<size_t>(std::count_if(std::begin(ptBlock->ptChunks), std::end(ptBlock->ptChunks),
                                                  [](const SEVENT* ptChunk) { return ptChunk != nullptr; }));
    }
    return PaluGetPoolBlockCount(ptGame->hMemPool) - nEvents;
}

// Middling chances and distances on the first difficulty (aip5 8: a boost of
// one regeneration), and the table's first skill in all four skill slots in
// mode 7: a row any AI row can run on.
inline void AiGiveMiddlingRow(SMONSTERSTATS* ptRow)
{
    const std::array<int16_t, 8> anAip = {50, 20, 50, 50, 8, 5, 30, 15};
    for (size_t i = 0; i < anAip.size(); ++i)
    {
        ptRow->nAiParam[i][0] = anAip[i];
    }
    int32_t nSkill = 1;
    while (DataTablesGetSkillStats(nSkill) == nullptr)
    {
        ++nSkill;
    }
    for (int32_t nSlot = 0; nSlot < 4; ++nSlot)
    {
        ptRow->nSkill[nSlot] = static_cast<int16_t>(nSkill);
        ptRow->nSkillMode[nSlot] = 7;
    }
}

class AiFixture : public ServerUnitFixture
{
protected:
    static constexpr uint32_t kTargetable = 0x4;

    // The game's draws (and so every unit's seed) are the same on every run.
    static constexpr int32_t kGameSeed = 5150;

    explicit AiFixture(int32_t nColumns = 3, int32_t nRows = 3)
        : ServerUnitFixture(nColumns, nRows, LEVEL_THORNFIELD, kGameSeed),
          m_tRow(const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(MONSTER_THRALL))),
          m_tRow2(const_cast<SMONSTERSTATS2*>(MonsterGetStats2Row(MONSTER_THRALL)))
    {
        m_tRow->nAI = 1;
        m_tRow->dwFlags |= 1u << MONSTATSFLAG_ENABLED;
        m_tRow2->dwModes |=
            1u << MONMODE_WALK | 1u << MONMODE_NEUTRAL | 1u << MONMODE_ATTACK1 | 1u << MONMODE_RUN;
    }
    ~AiFixture() override { AIInstallCharts(nullptr); }

    // The room that holds the subtile; the grid's origin is room 0's corner.
    HROOM RoomAt(int32_t nX, int32_t nY) const
    {
        for (HROOM hRoom : m_vRooms)
        {
            if (DungeonTestCoordsContain(&hRoom->tCoords, nX, nY))
            {
                return hRoom;
            }
        }
        return nullptr;
    }
    int32_t OriginX() const { return Room(0)->tCoords.nX; }
    int32_t OriginY() const { return Room(0)->tCoords.nY; }

    // A unit at (origin + dx, origin + dy), targetable, with a stat list.
    HUNIT At(int32_t eType, int32_t nClass, int32_t nDX, int32_t nDY)
    {
        const int32_t nX = OriginX() + nDX;
        const int32_t nY = OriginY() + nDY;
        HUNIT hUnit = SUnitAllocUnit(eType, nClass, nX, nY, m_ptGame, RoomAt(nX, nY), SUNIT_ALLOC_PLACE,
                                     katest::StandingMode(eType), 0);
        EXPECT_NE(hUnit, nullptr);
        if (hUnit != nullptr)
        {
            if (hUnit->ptStatList == nullptr)
            {
                StatsAllocUnitList(hUnit, 0, nullptr, nullptr);
            }
            hUnit->dwFlags |= kTargetable;
        }
        return hUnit;
    }
    HUNIT MonsterAt(int32_t nDX, int32_t nDY) { return At(UNIT_MONSTER, MONSTER_THRALL, nDX, nDY); }
    // A player with a target list of his own, seeded from the game as a
    // joining player is.
    HUNIT PlayerAt(int32_t nDX, int32_t nDY)
    {
        HUNIT hPlayer = At(UNIT_PLAYER, 0, nDX, nDY);
        SUnitInitSeed(hPlayer, &m_ptGame->tGameSeed);
        TargetsCreatePlayerList(m_ptGame, hPlayer, 0);
        return hPlayer;
    }
    static SAICONTROL* Ai(HUNIT hUnit) { return SUnitGetAiControl(hUnit); }
    int32_t Now() const { return static_cast<int32_t>(m_ptGame->dwFrame); }
    int32_t NextThink(HUNIT hUnit) const { return EventGetUnitEventFrame(hUnit, UNIT_EVENT_AI); }
    // The AI events pending for the unit.
    static int32_t AiEvents(HUNIT hUnit)
    {
        int32_t nCount = 0;
        for (const SEVENT* ptEvent = hUnit->ptTimedEvents; ptEvent != nullptr; ptEvent = ptEvent->ptUnitNext)
        {
            nCount += ptEvent->eKind == UNIT_EVENT_AI ? 1 : 0;
        }
        return nCount;
    }

    void RunFrames(int32_t nFrames)
    {
        for (int32_t i = 0; i < nFrames; ++i)
        {
            ++m_ptGame->dwFrame;
            EventProcessEvents(m_ptGame);
            // The room events of the frame are dropped at its end, as the
            // game's frame does once it has sent them.
            LevelFreeRoomEvents(m_ptGame);
        }
    }

    ScopedRow<SMONSTERSTATS> m_tRow;
    ScopedRow<SMONSTERSTATS2> m_tRow2;
};

} // namespace katest
