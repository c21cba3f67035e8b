#pragma once
// A game whose quests 0 and 4 (act index 0) and 8 (act index 1) record every
// callback, filter and chain step they get, beside the game's other quests;
// players with clients in its town rooms.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaGame/GAME/SrvHost.h"
#include "KaGame/QUESTS/QuestsInternal.h"
#include "tests/KaGame/PLAYER/PlayerFixture.h"

namespace katest
{

// One call a fixture quest received.
struct QuestCall
{
    int32_t nQuest;
    int32_t nSlot; // a callback slot, or kStepCall for a chain step
    HUNIT hUnit;
    HUNIT hPlayer;
    int32_t nArg1;
    int32_t nArg2;
    bool operator==(const QuestCall&) const = default;
};
inline std::ostream& operator<<(std::ostream& tOut, const QuestCall& tCall)
{
    return tOut << "{quest " << tCall.nQuest << " slot " << tCall.nSlot << " unit " << tCall.hUnit
                << " player " << tCall.hPlayer << " args " << tCall.nArg1 << ", " << tCall.nArg2 << "}";
}

// The server's log lines while it lives (through a host table that holds
// only the log slot: remove no client meanwhile).
class ServerLogCapture
{
public:
    ServerLogCapture()
    {
        sm_pvLines = &m_vLines;
        m_tCallbacks.fpLogMessage = [](int, const char*, const char* szText)
        { sm_pvLines->emplace_back(szText); };
        SrvInstallCallbacks(&m_tCallbacks);
    }
    ~ServerLogCapture()
    {
        SrvInstallCallbacks(nullptr);
        sm_pvLines = nullptr;
    }
    ServerLogCapture(const ServerLogCapture&) = delete;
    ServerLogCapture& operator=(const ServerLogCapture&) = delete;
    size_t Count(const std::string& sText) const
    {
        return static_cast<size_t>(std::count_if(m_vLines.begin(), m_vLines.end(),
                                                 [&](const std::string& sLine)
                                                 { return sLine.find(sText) != std::string::npos; }));
    }

private:
    static inline std::vector<std::string>* sm_pvLines = nullptr;
    std::vector<std::string> m_vLines;
    SEVENTCALLBACKTABLE m_tCallbacks{};
};

class QuestsFixture : public PlayerFixture
{
protected:
    static constexpr int32_t kStepCall = -1;
    static constexpr std::array<int32_t, 3> kRecordingQuests = {0, 4, 8};

    QuestsFixture() : m_tSaved(QUESTSInitTables())
    {
        sm_pvCalls = &m_vCalls;
        m_vRows.assign(m_tSaved.tRows.begin(), m_tSaved.tRows.end());
        for (SQUESTINITROW& tRow : m_vRows)
        {
            if (std::find(kRecordingQuests.begin(), kRecordingQuests.end(), tRow.Id) !=
                kRecordingQuests.end())
            {
                tRow.pQuestInit = &QuestsFixture::RecordingInit;
            }
        }
        QUESTSInitTables().tRows = m_vRows;
        RemakeQuests();
    }
    ~QuestsFixture() override
    {
        QUESTSInitTables() = m_tSaved;
        QUESTSPickSetSwitch().store(true);
        sm_pvCalls = nullptr;
    }

    // A new quest set for the game, as game creation makes it.
    void RemakeQuests()
    {
        QUESTSFreeGame(m_ptGame);
        QUESTSInitGame(m_ptGame);
        m_vCalls.clear();
    }
    SQUESTHEAD* Head() { return QUESTSGetHead(m_ptGame); }
    SQUESTINFO* Quest(int32_t nId) { return QUESTSGetQuestInfo(m_ptGame, nId); }
    SQUESTRECORD* Record(HUNIT hPlayer) { return QUESTSGetPlayerRecord(m_ptGame, hPlayer); }
    // The calls of one slot (kStepCall: the chain steps) since the last clear.
    std::vector<QuestCall> CallsOf(int32_t nSlot) const
    {
        std::vector<QuestCall> vCalls;
        for (const QuestCall& tCall : m_vCalls)
        {
            if (tCall.nSlot == nSlot)
            {
                vCalls.push_back(tCall);
            }
        }
        return vCalls;
    }

    static void RecordingInit(SQUESTINFO* pQuest)
    {
        pQuest->pCallback.fill(&QuestsFixture::RecordCallback);
        pQuest->bActive = 1;
        pQuest->eFilter = pQuest->Id == 8 ? 9 : pQuest->Id;
        pQuest->pActiveFilter = &QuestsFixture::RecordActive;
        pQuest->pSequence = &QuestsFixture::RecordStep;
    }
    static void RecordCallback(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
    {
        sm_pvCalls->push_back({pQuest->Id, pqParam->eCallback, pqParam->hUnit, pqParam->hPlayer,
                               pqParam->nArg1, pqParam->nArg2});
    }
    // Marks NPCs of class 150 for quest 4.
    static uint8_t RecordActive(SQUESTINFO* pQuest, int32_t nNpcClass, HUNIT, SQUESTRECORD*, HUNIT)
    {
        return pQuest->Id == 4 && nNpcClass == 150 ? 1 : 0;
    }
    static uint8_t RecordStep(SQUESTINFO* pQuest)
    {
        sm_pvCalls->push_back({pQuest->Id, kStepCall, nullptr, nullptr, 0, 0});
        return 1;
    }

    std::vector<QuestCall> m_vCalls;

private:
    static inline std::vector<QuestCall>* sm_pvCalls = nullptr;
    SQUESTINITTABLES m_tSaved;
    std::vector<SQUESTINITROW> m_vRows;
};

} // namespace katest
