#pragma once
// Town characters in the town of act 1 with players dealing with them: the
// store and repair NPC, a gambler, a hireling seller and an identifier, the
// rows they need, and the transaction answers a client got.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "KaCommon/DATATBLS/Hirelings.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/Npcs.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/ITEMS/ItemsMoveFixture.h"
#include "KaGame/UNIT/Npc.h"
#include "KaGame/UNIT/Proxy.h"
#include "support/ScopedRow.h"

namespace katest
{

// One transaction answer (0x2A).
struct NpcAnswer
{
    uint8_t bKind;
    uint8_t bResult;
    uint32_t dwId;
    uint32_t dwGold;
};

class NpcFixture : public ItemsMoveFixture
{
protected:
    // bPatchRows: mark the town smith, the trinket seller, the watch captain
    // and the oasis keeper as town characters and give them
    // trade and hireling rows (the bundled rows without it).
    explicit NpcFixture(bool bPatchRows = true)
    {
        if (!bPatchRows)
        {
            return;
        }
        for (int32_t nClass :
             {MONSTER_TOWN_SMITH, MONSTER_TRINKET_SELLER, MONSTER_WATCH_CAPTAIN, MONSTER_OASIS_KEEPER})
        {
            auto* ptRow = const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(nClass));
            m_vMonRows.push_back(std::make_unique<ScopedRow<SMONSTERSTATS>>(ptRow));
            ptRow->dwFlags |= 1u << MONSTATSFLAG_NPC | 1u << MONSTATSFLAG_ENABLED |
                              1u << MONSTATSFLAG_INTERACT | 1u << MONSTATSFLAG_INVENTORY;
        }
        // The bundled trade rows belong to classes 0 and 1: they price these.
        for (int32_t nRow : {0, 1})
        {
            auto* ptRow = const_cast<SNPCSTATS*>(DataTablesFindNpcStats(nRow));
            m_vNpcRows.push_back(std::make_unique<ScopedRow<SNPCSTATS>>(ptRow));
            ptRow->nNpc = nRow == 0 ? MONSTER_TOWN_SMITH : MONSTER_TRINKET_SELLER;
        }
        // The seller's bundled hireling rows hire a plain monster here.
        for (int nBoth : {0, 1})
        {
            for (int nDifficulty : {0, 1, 2})
            {
                for (const SHIRELINGSTATS* ptRow = DataTablesGetNextHirelingBySeller(
                         nBoth, MONSTER_WATCH_CAPTAIN, nDifficulty, nullptr);
                     ptRow != nullptr; ptRow = DataTablesGetNextHirelingBySeller(nBoth, MONSTER_WATCH_CAPTAIN,
                                                                                 nDifficulty, ptRow))
                {
                    auto* ptEdit = const_cast<SHIRELINGSTATS*>(ptRow);
                    m_vHireRows.push_back(std::make_unique<ScopedRow<SHIRELINGSTATS>>(ptEdit));
                    ptEdit->nClass = MONSTER_THRALL;
                }
            }
        }
        ProxyTableFree(m_ptGame);
        ProxyTableCreate(m_ptGame);
    }
    ~NpcFixture() override
    {
        while (SCLIENT* ptClient = ClientGetFirstOfGame(m_ptGame))
        {
            ClientRemoveFromGame(m_ptGame, ClientGetId(ptClient), 0);
        }
        // The stores are the proxies': the NPC units let go of them first.
        for (HUNIT hNpc : m_vNpcs)
        {
            hNpc->ptInventory = nullptr;
        }
        ProxyTableFree(m_ptGame);
    }

    SNPCPROXY* Entry(int32_t nClass) { return ProxyFindEntry(m_ptGame, nClass, nullptr); }

    // An NPC of the class that the player deals with.
    HUNIT Npc(int32_t nClass, HUNIT hPlayer)
    {
        HUNIT hNpc = Place(UNIT_MONSTER, nClass);
        m_vNpcs.push_back(hNpc);
        if (hPlayer != nullptr)
        {
            SUnitClearInteract(hPlayer);
            SUnitSetInteract(hPlayer, UNIT_MONSTER, UnitGetId(hNpc));
        }
        return hNpc;
    }

    // The store's template: item entries {minimum, maximum, magic minimum,
    // magic maximum, code, magic level} and the unlimited codes.
    void Template(int32_t nClass, std::initializer_list<SNPCTEMPLATEITEM> tItems,
                  std::initializer_list<uint32_t> tCodes)
    {
        SNPCPROXY* ptEntry = Entry(nClass);
        ptEntry->nTemplateItems = static_cast<int32_t>(tItems.size());
        ptEntry->ptTemplateItems = static_cast<SNPCTEMPLATEITEM*>(
            SrvAllocGameMemory(m_ptGame, sizeof(SNPCTEMPLATEITEM) * (tItems.size() + 1), __LINE__));
        std::copy(tItems.begin(), tItems.end(), ptEntry->ptTemplateItems);
        ptEntry->nTemplateCodes = static_cast<int32_t>(tCodes.size());
        ptEntry->pdwTemplateCodes = static_cast<uint32_t*>(
            SrvAllocGameMemory(m_ptGame, sizeof(uint32_t) * (tCodes.size() + 1), __LINE__));
        std::copy(tCodes.begin(), tCodes.end(), ptEntry->pdwTemplateCodes);
    }

    // The items of an inventory ordered by unit id (their making order).
    static std::vector<HUNIT> Items(SINVENTORY* ptInventory)
    {
        std::vector<HUNIT> vItems;
        for (HUNIT hItem = INVENTORYGetFirstItem(ptInventory); ptInventory != nullptr && hItem != nullptr;
             hItem = INVENTORYGetNextItem(hItem))
        {
            vItems.push_back(hItem);
        }
        std::sort(vItems.begin(), vItems.end(), [](HUNIT a, HUNIT b) { return UnitGetId(a) < UnitGetId(b); });
        return vItems;
    }
    static HUNIT FindCode(SINVENTORY* ptInventory, const char (&szCode)[5])
    {
        for (HUNIT hItem : Items(ptInventory))
        {
            if (ITEMSGetCode(hItem) == KaCode(szCode))
            {
                return hItem;
            }
        }
        return nullptr;
    }

    static std::vector<NpcAnswer> Answers(SCLIENT* ptClient)
    {
        std::vector<NpcAnswer> vAnswers;
        for (const ServerCommand& tCommand : TakeQueuedCommands(ptClient, nullptr))
        {
            if (tCommand[0] != 0x2A || tCommand.size() != 15)
            {
                continue;
            }
            const auto fnDword = [&](size_t n)
            {
                return static_cast<uint32_t>(tCommand[n] | tCommand[n + 1] << 8 | tCommand[n + 2] << 16 |
                                             static_cast<uint32_t>(tCommand[n + 3]) << 24);
            };
            vAnswers.push_back({tCommand[1], tCommand[2], fnDword(7), fnDword(11)});
        }
        return vAnswers;
    }

    static void SetGold(HUNIT hPlayer, int32_t nCarried, int32_t nStash = 0)
    {
        StatsSetUnitStat(hPlayer, STAT_GOLD, nCarried, 0);
        StatsSetUnitStat(hPlayer, STAT_STASH_GOLD, nStash, 0);
    }
    static int32_t Gold(HUNIT hPlayer) { return StatsGetUnitStat(hPlayer, STAT_GOLD, 0); }

    void SetQuestFlag(HUNIT hPlayer, int nQuest, int nFlag)
    {
        QuestRecordSetFlag(UnitGetPlayerInfo(hPlayer)->ptQuestRecord[m_ptGame->bDifficulty], nQuest, nFlag);
    }

    std::vector<HUNIT> m_vNpcs;
    std::vector<std::unique_ptr<ScopedRow<SMONSTERSTATS>>> m_vMonRows;
    std::vector<std::unique_ptr<ScopedRow<SNPCSTATS>>> m_vNpcRows;
    std::vector<std::unique_ptr<ScopedRow<SHIRELINGSTATS>>> m_vHireRows;
};

} // namespace katest
