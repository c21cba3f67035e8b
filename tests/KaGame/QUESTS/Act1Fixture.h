#pragma once
// A game of act 1 with the bundled quest scripts: the town (three rooms of
// level 1) and one room in each of the quest levels 8, 17, 20, 25, 34 to 39
// (two in level 8), players placed where a test wants them, town characters
// to talk to and the texts a talk offers, items given, parties, and the
// quest set decided as after a first entry.
#include <gtest/gtest.h>

#include <map>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/QuestRecord/QuestRecord.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/Text/Text.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/QUESTS/QuestsInternal.h"
#include "KaGame/UNIT/Party.h"
#include "KaGame/UNIT/Proxy.h"
#include "support/ItemUnits.h"
#include "support/KaDrlg.h"
#include "tests/KaGame/PLAYER/PlayerFixture.h"

namespace katest
{

class Act1Fixture : public PlayerFixture
{
protected:
    Act1Fixture()
    {
        SACT* ptAct = m_ptGame->ptAct[0];
        for (const int32_t nLevel : {8, 17, 20, 25, 34, 35, 36, 37, 38, 39})
        {
            // Level 8 gets two rooms side by side, the others one.
            SDRLGLEVEL* ptLevel = DrlgGetLevel(DungeonGetActDrlg(ptAct), nLevel);
            const std::vector<HROOM> vRooms = BuildRoomGrid(ptAct, ptLevel, nLevel == 8 ? 2 : 1, 1, 8);
            m_tLevelRooms[nLevel] = m_vRooms.size();
            m_vRooms.insert(m_vRooms.end(), vRooms.begin(), vRooms.end());
        }
        ProxyTableFree(m_ptGame);
        ProxyTableCreate(m_ptGame);
        RemakeQuests();
    }
    ~Act1Fixture() override { ProxyTableFree(m_ptGame); }

    // A new quest set, decided as after the first player's entry.
    void RemakeQuests()
    {
        QUESTSFreeGame(m_ptGame);
        QUESTSInitGame(m_ptGame);
        Head()->bPickedSet = 1;
    }
    SQUESTHEAD* Head() { return QUESTSGetHead(m_ptGame); }
    SQUESTINFO* Quest(int32_t nId) { return QUESTSGetQuestInfo(m_ptGame, nId); }

    // The room index of a level's (first) room; the town is room 0.
    size_t RoomOf(int32_t nLevel) const { return nLevel == LEVEL_HEARTHOLD ? 0 : m_tLevelRooms.at(nLevel); }
    // A player with a client standing in the level's room.
    HUNIT PlayerIn(int32_t nLevel, SCLIENT** pptClient = nullptr)
    {
        HUNIT hPlayer = Place(UNIT_PLAYER, 0, RoomOf(nLevel));
        SCLIENT* ptClient = ClientAddToGame(m_ptGame, ++m_dwClientId, 0, "Tester", "", 0, 0);
        ClientSetPlayerUnit(ptClient, hPlayer);
        ClientSetUnitCached(ptClient);
        SUnitSetClient(hPlayer, ptClient);
        if (pptClient != nullptr)
        {
            *pptClient = ptClient;
        }
        return hPlayer;
    }
    // The quests hear of a level change (the player stays where he stands).
    void ChangeLevel(HUNIT hPlayer, int32_t nFrom, int32_t nTo)
    {
        QUESTSChangedLevel(m_ptGame, nFrom, nTo, hPlayer);
    }
    HUNIT MonsterIn(int32_t nLevel, int32_t nClass = MONSTER_THRALL)
    {
        return Place(UNIT_MONSTER, nClass, RoomOf(nLevel));
    }
    HUNIT Npc(int32_t nClass) { return Place(UNIT_MONSTER, nClass, 0); }
    static SMONSTERINTERACT** Talkers(HUNIT hNpc) { return hNpc->uTypeData.ptMonsterData->pptInteractList; }
    // The player starts talking to the NPC (the quests add their texts) and
    // says the word.
    void Talk(HUNIT hPlayer, HUNIT hNpc)
    {
        MonsterAINpcInteractStart(m_ptGame, hPlayer, hNpc, Talkers(hNpc), 0);
    }
    void EndTalk(HUNIT hPlayer, HUNIT hNpc)
    {
        MonsterAINpcInteractEnd(m_ptGame, hPlayer, hNpc, Talkers(hNpc));
    }
    void Word(HUNIT hPlayer, HUNIT hNpc, int32_t nWord)
    {
        QUESTSNpcMessage(m_ptGame, hPlayer, hNpc != nullptr ? UnitGetId(hNpc) : 0xFFFFFFFF, nWord);
    }
    void RunTimers(int32_t nTimes)
    {
        for (int32_t i = 0; i < nTimes; ++i)
        {
            QUESTSRunTimers(m_ptGame);
        }
    }
    // One think of a monster's AI row, with no other AI event pending.
    void ThinkNow(HUNIT hMonster)
    {
        EventRemoveUnitEvents(m_ptGame, hMonster, UNIT_EVENT_AI, 0);
        AIThink(m_ptGame, hMonster, 0, 0);
    }

    // The game's items of the code.
    std::vector<HUNIT> Items(uint32_t dwCode) const
    {
        constexpr int kItemTable = 3;
        std::vector<HUNIT> vItems;
        for (int32_t nList = 0; nList < GAME_UNIT_BUCKETS; ++nList)
        {
            for (HUNIT hUnit = m_ptGame->ptUnitLists[kItemTable][nList]; hUnit != nullptr;
                 hUnit = SUnitGetNextUnit(hUnit))
            {
                if (ITEMSGetCode(hUnit) == dwCode)
                {
                    vItems.push_back(hUnit);
                }
            }
        }
        return vItems;
    }

    // The texts the quests add when the player starts talking to the NPC.
    std::vector<uint16_t> Offered(HUNIT hPlayer, HUNIT hNpc)
    {
        STEXTLIST* ptTexts = TextAllocList(m_ptGame->hMemPool);
        QUESTSNpcActivate(UnitGetClient(hPlayer, __FILE__, __LINE__), hPlayer, hNpc, ptTexts);
        std::vector<uint16_t> vIds;
        for (const STEXTNODE* ptNode = ptTexts->ptHead; ptNode != nullptr; ptNode = ptNode->ptNext)
        {
            vIds.push_back(ptNode->wTextId);
        }
        TextFreeList(ptTexts);
        return vIds;
    }
    bool Marked(HUNIT hPlayer, HUNIT hNpc) { return QUESTSCheckNpcActive(m_ptGame, hPlayer, hNpc) != 0; }
    // The player talks to the NPC, says the word and ends the talk.
    void Say(HUNIT hPlayer, HUNIT hNpc, int32_t nWord)
    {
        Talk(hPlayer, hNpc);
        Word(hPlayer, hNpc, nWord);
        EndTalk(hPlayer, hNpc);
    }

    // An item of the code (three letters) stored in the player's grid.
    HUNIT GiveItem(HUNIT hPlayer, const char* szCode)
    {
        constexpr int32_t kStored = 0;
        HUNIT hItem = ITEMSCreateItemForOwner(hPlayer, katest::ItemIndex(szCode), m_ptGame,
                                              ITEM_MODE_ONCURSOR, 2, 1, 1, 1, 1, 7, 8);
        EXPECT_NE(hItem, nullptr) << szCode;
        if (hItem != nullptr)
        {
            EXPECT_TRUE(INVENTORYPlaceItemAutomatically(hPlayer->ptInventory, hItem, 0, 0, 0));
            UnitSetMode(hItem, kStored);
        }
        return hItem;
    }

    // The monsters of the class in the game.
    std::vector<HUNIT> Monsters(int32_t nClass) const
    {
        std::vector<HUNIT> vMonsters;
        for (int32_t nList = 0; nList < GAME_UNIT_BUCKETS; ++nList)
        {
            for (HUNIT hUnit = m_ptGame->ptUnitLists[UNIT_MONSTER][nList]; hUnit != nullptr;
                 hUnit = SUnitGetNextUnit(hUnit))
            {
                if (UnitGetClass(hUnit) == nClass)
                {
                    vMonsters.push_back(hUnit);
                }
            }
        }
        return vMonsters;
    }
    void Party(std::initializer_list<HUNIT> tPlayers)
    {
        const uint16_t wParty = PartyCreateParty(m_ptGame);
        for (const HUNIT hPlayer : tPlayers)
        {
            PartyAddMember(m_ptGame, wParty, hPlayer);
        }
    }

    SQUESTRECORD* Record(HUNIT hPlayer) { return QUESTSGetPlayerRecord(m_ptGame, hPlayer); }
    bool Flag(HUNIT hPlayer, int32_t nIndex, int nFlag)
    {
        return QuestRecordGetFlag(Record(hPlayer), nIndex, nFlag) != 0;
    }
    void SetFlag(HUNIT hPlayer, int32_t nIndex, int nFlag)
    {
        QuestRecordSetFlag(Record(hPlayer), nIndex, nFlag);
    }
    bool GameFlag(int32_t nIndex, int nFlag) { return QUESTSGameRecordGetFlag(m_ptGame, nIndex, nFlag) != 0; }
    void SetLevel(HUNIT hPlayer, int32_t nLevel) { StatsSetUnitStat(hPlayer, STAT_LEVEL, nLevel, 0); }

    std::map<int32_t, size_t> m_tLevelRooms;
};

} // namespace katest
