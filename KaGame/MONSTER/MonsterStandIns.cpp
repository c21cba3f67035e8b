// The monster services that are not built yet (see MonsterServices.h).
#include "KaGame/MONSTER/MonsterServices.h"
