// The server's export table: sorted, each ordinal once, found through the lookup.
#include <gtest/gtest.h>

#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/KaGameExports.h"
#include "KaGame/QUESTS/QuestsServices.h"

namespace
{

// Walks the export table once, checking order and addresses and sending each ordinal back through
// the lookup, then pins a few known ordinals to their functions and unassigned ones to null.
TEST(KaGameExports, TableIsSortedAndEveryOrdinalIsFound)
{
    // Starting at 0 makes the first ordinal positive, and the strict comparison below refuses a
    // repeated ordinal as well as a misplaced one.
    int nPrevious = 0;
    for (const SKAEXPORT& tEntry : KaGameGetExportTable())
    {
        EXPECT_GT(tEntry.nOrdinal, nPrevious) << tEntry.szName;
        nPrevious = tEntry.nOrdinal;
        EXPECT_NE(tEntry.pAddress, nullptr) << tEntry.szName;
        EXPECT_EQ(KaGameGetExport(tEntry.nOrdinal), tEntry.pAddress) << tEntry.szName;
    }
    EXPECT_EQ(KaGameGetExport(10046), reinterpret_cast<void*>(&SrvInitServer));
    EXPECT_EQ(KaGameGetExport(10037), reinterpret_cast<void*>(&QUESTSGetPickedSet));
    EXPECT_EQ(KaGameGetExport(10038), reinterpret_cast<void*>(&QUESTSIsQuestInGame));
    // Two ordinals share the body that answers 1 whatever it is given.
    EXPECT_EQ(KaGameGetExport(10048), reinterpret_cast<void*>(&AIReturnTrueExport));
    EXPECT_EQ(KaGameGetExport(10049), KaGameGetExport(10048));
    using PFNSIXARGS = int32_t (*)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
    // Called with six mixed arguments, the shared body must still answer 1.
    EXPECT_EQ(reinterpret_cast<PFNSIXARGS>(KaGameGetExport(10048))(0, -1, 7, 0, 0, 99), 1);
    // A gap between assigned ordinals must give null, not a neighbour's address.
    for (const int nUnassigned : {0, 10030, 10031, 10032, 10063})
    {
        EXPECT_EQ(KaGameGetExport(nUnassigned), nullptr) << nUnassigned;
    }
}

} // namespace
