// Builds "AnimData.ka" from its readable listing: animdatabuild LISTING OUT.
#include <cstdio>
#include <string>

#include "AnimDataWriter.h"

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s <listing> <AnimData.ka>\n", argv[0]);
        return 2;
    }
    std::string sError;
    if (!AnimDataBuildFile(argv[1], argv[2], &sError))
    {
        std::fprintf(stderr, "%s\n", sError.c_str());
        return 1;
    }
    return 0;
}
