// mapfile-build LISTING OUTPUT: writes the map file of a listing.
#include <cstdio>
#include <string>

#include "tools/MapFiles/MapFileWriter.h"

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s LISTING OUTPUT\n", argv[0]);
        return 2;
    }
    std::string sError;
    if (!MapFileBuildFromListing(argv[1], argv[2], &sError))
    {
        std::fprintf(stderr, "mapfile-build: %s\n", sError.c_str());
        return 1;
    }
    return 0;
}
