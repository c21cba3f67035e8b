// Entry points that accept arguments and do nothing.
#include "KaCommon/Monsters/Common.h"

void CommonNullFunction() {}

void CommonNullFunction1Arg(void* /*pIgnored*/) {}

void CommonNullFunction2Args(void* /*pFirst*/, int32_t /*nSecond*/) {}

void CommonNullFunction3Args(void* /*pFirst*/, int32_t /*nSecond*/, int32_t /*nThird*/) {}
