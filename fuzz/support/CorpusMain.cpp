// Runs a fuzz target over every file of a corpus folder, so that the corpus
// serves as a regression test in builds without libFuzzer.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize);

int main(int argc, char** argv)
{
    if (argc != 2 || !std::filesystem::is_directory(argv[1]))
    {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    int nFiles = 0;
    for (const auto& tEntry : std::filesystem::recursive_directory_iterator(argv[1]))
    {
        if (!tEntry.is_regular_file())
        {
            continue;
        }
        std::ifstream tIn(tEntry.path(), std::ios::binary);
        const std::vector<uint8_t> vData((std::istreambuf_iterator<char>(tIn)),
                                         std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(vData.data(), vData.size());
        ++nFiles;
    }
    std::printf("%d corpus files ran\n", nFiles);
    return nFiles > 0 ? 0 : 1;
}
