// Stand-ins for services of later subsystems (see Neighbours.h).
#include "KaGame/GAME/Neighbours.h"

#include "KaCommon/UNITS/Seed.h"
#include "KaGame/GAME/Game.h"

void PlayerDoEvent(SGAMEDATA*, HUNIT, int32_t, int32_t, int32_t) {}

void MonModeRunEvent(SGAMEDATA*, HUNIT, int32_t, int32_t, int32_t) {}

void ObjModeRunEvent(SGAMEDATA*, HUNIT, int32_t, int32_t, int32_t) {}

void MissModeDoFrame(SGAMEDATA*, HUNIT, int32_t, int32_t, int32_t) {}

void ITEMSFireEvent(SGAMEDATA*, HUNIT, int32_t, int32_t, int32_t) {}

void MonRegionCreateAll(SGAMEDATA* ptGame)
{
    ptGame->ptMonsterRegions = nullptr;
}

void MonRegionFreeAll(SGAMEDATA* ptGame)
{
    ptGame->ptMonsterRegions = nullptr;
}

uint32_t ObjRgnCreate(SGAMEDATA* ptGame)
{
    ptGame->ptObjectRegions = nullptr;
    return SeedNextRandom(&ptGame->tGameSeed) & 0xFFFF;
}

void ObjRgnFree(SGAMEDATA* ptGame)
{
    ptGame->ptObjectRegions = nullptr;
}

void QUESTSInitGame(SGAMEDATA* ptGame)
{
    ptGame->ptQuestHead = nullptr;
}

void QUESTSFreeGame(SGAMEDATA* ptGame)
{
    ptGame->ptQuestHead = nullptr;
}

void QUESTSRunTimers(SGAMEDATA*) {}

int32_t SkillsSrvDo(SGAMEDATA*, HUNIT, int32_t, int32_t, int32_t, int32_t, int32_t)
{
    return 0;
}
