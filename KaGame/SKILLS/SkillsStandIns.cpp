// The skill services that are not built yet (see SkillsServices.h).
#include "KaGame/SKILLS/SkillsServices.h"

int32_t SkillsSrvDo(SGAMEDATA*, HUNIT, int32_t, int32_t, BOOL, BOOL, BOOL)
{
    // Stand-in: performing a skill comes with the skill driver; nothing is
    // done (0).
    return 0;
}
