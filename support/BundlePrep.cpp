// Translates the bundled data once per build, so that tests start from a copy
// of it instead of translating every table again: KaBundlePrep <folder>.
#include <cstdio>
#include <exception>

#include "support/BundledTables.h"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: KaBundlePrep <folder>\n");
        return 2;
    }
    try
    {
        katest::PrepareBundle(argv[1]);
    }
    catch (const std::exception& tError)
    {
        std::fprintf(stderr, "KaBundlePrep: %s\n", tError.what());
        return 1;
    }
    return 0;
}
