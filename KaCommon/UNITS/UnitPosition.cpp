// Where a unit stands: the room of its static or path position.
#include "KaCommon/PATH/Path.h"
#include "KaCommon/UNITS/Units.h"

HROOM UnitGetRoom(HUNIT hUnit)
{
    const SUNIT* ptUnit = hUnit;
    PALU_ASSERT(ptUnit);
    if (UnitIsStaticType(ptUnit->eType))
    {
        return ptUnit->ptStaticPath != nullptr ? ptUnit->ptStaticPath->hRoom : nullptr;
    }
    return ptUnit->hPath != nullptr ? PathGetRoom(ptUnit->hPath) : nullptr;
}
