// The host program: translates the bundled rules tables into a build folder,
// loads them back from their compiled form and reports what was loaded.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "Platform/Palu/Palu.h"
#include "support/BundledTables.h"

namespace
{

struct SHOSTTOTALS
{
    int nTables;
    long long nRows;
    long long nBytes;
    double dSeconds;
};

SHOSTTOTALS sgtTotals{};

void sHostTableLoaded(const char* szTable, int nRows, int nRowSize, double dSeconds)
{
    std::printf("  %-16s %7d rows x %5d bytes  %8.3f ms\n", szTable, nRows, nRowSize, dSeconds * 1000.0);
    ++sgtTotals.nTables;
    sgtTotals.nRows += nRows;
    sgtTotals.nBytes += static_cast<long long>(nRows) * nRowSize;
    sgtTotals.dSeconds += dSeconds;
}

void sHostPrintLogLine(const char* szLine, void*)
{
    std::fprintf(stderr, "[log] %s\n", szLine);
}

int sHostUsage(const char* szProgram)
{
    std::fprintf(stderr, "usage: %s --data <data folder> --out <build data folder> [--quiet-log]\n",
                 szProgram);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string sData;
    std::string sOut;
    bool bQuietLog = false;
    for (int nArg = 1; nArg < argc; ++nArg)
    {
        if (std::strcmp(argv[nArg], "--data") == 0 && nArg + 1 < argc)
        {
            sData = argv[++nArg];
        }
        else if (std::strcmp(argv[nArg], "--out") == 0 && nArg + 1 < argc)
        {
            sOut = argv[++nArg];
        }
        else if (std::strcmp(argv[nArg], "--quiet-log") == 0)
        {
            bQuietLog = true;
        }
        else
        {
            return sHostUsage(argv[0]);
        }
    }
    if (sData.empty() || sOut.empty())
    {
        return sHostUsage(argv[0]);
    }

    std::filesystem::create_directories(sOut);
    if (!bQuietLog)
    {
        PaluSetLogSink(&sHostPrintLogLine, nullptr);
    }
    try
    {
        std::printf("Translating the rules tables of %s into %s\n", sData.c_str(), sOut.c_str());
        katest::BundledTables tTables(katest::BundledTables::Load::CompileOnly, sData, sOut);

        std::printf("Loading the compiled tables\n");
        DataTablesSetLoadObserver(&sHostTableLoaded);
        tTables.LoadCompiled();
        DataTablesSetLoadObserver(nullptr);
        std::printf("Loaded %d tables, %lld rows, %lld bytes in %.3f ms\n", sgtTotals.nTables,
                    sgtTotals.nRows, sgtTotals.nBytes, sgtTotals.dSeconds * 1000.0);
    }
    catch (const std::runtime_error& tError)
    {
        std::fprintf(stderr, "%s\n", tError.what());
        return 1;
    }
    return 0;
}
