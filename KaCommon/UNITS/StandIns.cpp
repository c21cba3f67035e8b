// Stand-ins for operations of modules that are not in the library yet: the
// skill readers of the skill lists and the item requirement check. Each one
// gives the neutral answer. The real modules define the same functions, so
// this file is deleted when they arrive (the link then names any left here).
#include "KaCommon/UNITS/Units.h"

int32_t SkillsGetType(HSKILL hSkill, const char* szFile, int nLine);
uint32_t SkillsGetOwnerItemId(HSKILL hSkill);
BOOL ITEMSCheckRequirements(HUNIT hItem, HUNIT hUnit, BOOL bExcludeSocketed, BOOL* pbStrength,
                            BOOL* pbDexterity, BOOL* pbLevel);

// No unit carries a skill list yet.
HSKILL UnitGetLeftSkill(HUNIT /*hUnit*/)
{
    return nullptr;
}

HSKILL UnitGetRightSkill(HUNIT /*hUnit*/)
{
    return nullptr;
}

int32_t SkillsGetType(HSKILL /*hSkill*/, const char* /*szFile*/, int /*nLine*/)
{
    return 0;
}

uint32_t SkillsGetOwnerItemId(HSKILL /*hSkill*/)
{
    return 0xFFFFFFFF;
}

// Every requirement is met until the requirement rules exist.
BOOL ITEMSCheckRequirements(HUNIT /*hItem*/, HUNIT /*hUnit*/, BOOL /*bExcludeSocketed*/, BOOL* pbStrength,
                            BOOL* pbDexterity, BOOL* pbLevel)
{
    for (BOOL* pbMet : {pbStrength, pbDexterity, pbLevel})
    {
        if (pbMet != nullptr)
        {
            *pbMet = 1;
        }
    }
    return 1;
}
