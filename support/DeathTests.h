#pragma once
// Death tests that run in a new copy of the program (the "threadsafe" style).
#include <gtest/gtest.h>

namespace katest
{

// A member of a fixture whose death tests run in a new copy of the program.
// It sets the style for each test of the fixture, in the copy too, and the
// framework gives the style back after the test: suites after it keep their
// own, whether the program runs one suite or all of them.
struct ThreadsafeDeathTests
{
    ThreadsafeDeathTests() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

} // namespace katest
