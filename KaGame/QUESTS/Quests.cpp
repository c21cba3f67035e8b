// The empty quest services that stand in table rows where no quest acts.
#include "KaGame/QUESTS/QuestsServices.h"

void QUESTSNullFunction(SOBJECTINITPARAM*) {}

void QUESTSNullExport(SOBJECTINITPARAM*) {}

void QUESTSNullHook(SGAMEDATA*, HUNIT) {}
