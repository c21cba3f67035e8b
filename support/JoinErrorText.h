#pragma once
// What a join error number means, in a few words: one table for every
// program that shows a refused join.
#include <cstdint>
#include <string>

namespace katest
{

// The meaning of the join error a server refused a join or create with.
std::string JoinErrorMeaning(uint32_t dwCode);

} // namespace katest
