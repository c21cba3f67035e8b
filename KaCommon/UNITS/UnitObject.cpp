// Queries on object units.
#include "KaCommon/UNITS/UnitObject.h"

#include "KaCommon/DATATBLS/Objects.h"

namespace
{

// The value a row's nOrientation must equal for UnitTestObjectOrientation to answer 1; every other
// value answers 0.
constexpr uint8_t sgcOrientationFlipped = 1;

// The object data of an object unit, ending the process for any other unit.
SOBJECTUNITDATA* sObjectDataOrFail(HUNIT hUnit)
{
    const SUNIT* ptUnit = hUnit;
    PALU_ASSERT(ptUnit);
    if (ptUnit->eType != UNIT_OBJECT)
    {
        PaluFatalError("", __FILE__, __LINE__);
    }
    // The data pointer may still be null for an object that has none, so the callers test it
    // before reading a field.
    return ptUnit->uTypeData.ptObjectData;
}

// The object data, asserting that the unit is an object.
SOBJECTUNITDATA* sObjectDataAsserted(HUNIT hUnit)
{
    const SUNIT* ptUnit = hUnit;
    PALU_ASSERT(ptUnit);
    PALU_ASSERT(ptUnit->eType == UNIT_OBJECT);
    return ptUnit->uTypeData.ptObjectData;
}

// The objects row of an object unit, or null for other units and objects
// without data.
const SOBJECTDATA* sObjectRow(HUNIT hUnit)
{
    // The type is tested first because ptObjectData is meant only for objects. The handle itself
    // is not tested, so callers rule out null beforehand.
    if (hUnit->eType != UNIT_OBJECT || hUnit->uTypeData.ptObjectData == nullptr)
    {
        return nullptr;
    }
    // The row in the data may be null as well, which is why the callers test the result and not
    // just the unit.
    return hUnit->uTypeData.ptObjectData->ptObjectData;
}

} // namespace

const SOBJECTDATA* UnitGetObjectRow(HUNIT hUnit)
{
    const SOBJECTUNITDATA* ptData = sObjectDataOrFail(hUnit);
    return ptData != nullptr ? ptData->ptObjectData : nullptr;
}

const SSHRINEDATA* UnitGetShrineData(HUNIT hUnit)
{
    const SOBJECTUNITDATA* ptData = sObjectDataOrFail(hUnit);
    return ptData != nullptr ? ptData->ptShrineData : nullptr;
}

void UnitSetShrineData(HUNIT hUnit, const SSHRINEDATA* ptShrine)
{
    if (SOBJECTUNITDATA* ptData = sObjectDataOrFail(hUnit); ptData != nullptr)
    {
        // Keeps the pointer and not a copy, so the row has to outlive its use by the object. An
        // object without data is left as it is.
        ptData->ptShrineData = ptShrine;
    }
}

uint8_t UnitGetObjectFlags(HUNIT hUnit)
{
    const SOBJECTUNITDATA* ptData = sObjectDataAsserted(hUnit);
    return ptData != nullptr ? ptData->bFlags : 0;
}

void UnitSetObjectFlags(HUNIT hUnit, uint8_t bFlags)
{
    if (SOBJECTUNITDATA* ptData = sObjectDataAsserted(hUnit); ptData != nullptr)
    {
        // Replaces the whole byte. To add one flag, read the byte with UnitGetObjectFlags and
        // merge it first: writing 0x02 over 0x05 leaves 0x02, not 0x07.
        ptData->bFlags = bFlags;
    }
}

BOOL UnitTestObjectFlags(HUNIT hUnit, uint8_t bFlags)
{
    // One shared bit is enough: flags 0x06 tested with 0x03 share 0x02 and answer 1. A mask of 0
    // answers 0.
    return (UnitGetObjectFlags(hUnit) & bFlags) != 0 ? 1 : 0;
}

int32_t UnitIsDoor(HUNIT hUnit)
{
    const SUNIT* ptUnit = hUnit;
    PALU_ASSERT(ptUnit);
    const SOBJECTDATA* ptRow = sObjectRow(hUnit);
    // Answers the column's own value, not one reduced to 0 or 1, so compare it with 0.
    return ptRow != nullptr ? ptRow->nIsDoor : 0;
}

BOOL UnitTestObjectOrientation(HUNIT hUnit)
{
    const SUNIT* ptUnit = hUnit;
    PALU_ASSERT(ptUnit);
    PALU_ASSERT(ptUnit->eType == UNIT_OBJECT);
    const SOBJECTDATA* ptRow = sObjectRow(hUnit);
    return ptRow != nullptr && ptRow->nOrientation == sgcOrientationFlipped ? 1 : 0;
}

BOOL UnitTestObjectSubClass1(HUNIT hUnit)
{
    // sObjectRow reads the unit's type at once, so null is turned away before the call.
    const SOBJECTDATA* ptRow = hUnit != nullptr ? sObjectRow(hUnit) : nullptr;
    return ptRow != nullptr && (ptRow->nSubClass & OBJECT_SUBCLASS_1) != 0 ? 1 : 0;
}

int32_t UnitHasModeCollision(HUNIT hUnit)
{
    if (hUnit == nullptr || hUnit->eType != UNIT_OBJECT)
    {
        return 1;
    }
    const SOBJECTDATA* ptRow = sObjectRow(hUnit);
    // The mode indexes nHasCollision, so a mode outside 0 to NUM_OBJECT_MODES - 1 answers 0 before
    // the array is read.
    if (ptRow == nullptr || hUnit->nMode < 0 || hUnit->nMode >= NUM_OBJECT_MODES)
    {
        return 0;
    }
    return ptRow->nHasCollision[hUnit->nMode];
}

int32_t UnitGetObjectNameOffset(HUNIT hUnit)
{
    const SUNIT* ptUnit = hUnit;
    PALU_ASSERT(ptUnit);
    const SOBJECTDATA* ptRow = sObjectRow(hUnit);
    return ptRow != nullptr ? ptRow->nNameOffset : 0;
}
