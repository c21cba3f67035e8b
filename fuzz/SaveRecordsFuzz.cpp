// The quest record and waypoint history of a character save: any bytes are
// loaded as both; a record that loads saves back in its current form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "KaCommon/QuestRecord/QuestRecord.h"
#include "KaCommon/Waypoint/Waypoint.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    HQUESTRECORD hRecord = QuestRecordAlloc(nullptr);
    const auto wSize = static_cast<uint16_t>(nSize > 0xFFFF ? 0xFFFF : nSize);
    const bool bQuestLoaded = QuestRecordLoad(hRecord, pData, wSize, nSize > 0 && (pData[0] & 1) != 0) != 0;
    if (bQuestLoaded != (nSize == QUEST_RECORD_SIZE))
    {
        std::abort();
    }
    uint8_t abQuests[QUEST_RECORD_SIZE];
    QuestRecordSave(hRecord, abQuests, QUEST_RECORD_SIZE, 0);
    QuestRecordFree(nullptr, hRecord);

    SWAYPOINTHISTORY* pHistory = WaypointAlloc(nullptr);
    if (nSize >= WAYPOINT_HISTORY_SIZE && WaypointLoad(pHistory, pData))
    {
        uint8_t abWaypoints[WAYPOINT_HISTORY_SIZE];
        WaypointSave(pHistory, abWaypoints);
        if (abWaypoints[0] != 0x02 || abWaypoints[1] != 0x01 || (abWaypoints[2] & 1) == 0)
        {
            std::abort();
        }
    }
    WaypointFree(nullptr, pHistory);
    return 0;
}
