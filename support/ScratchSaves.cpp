// Character saves of stand-alone games go to a folder of the test or
// benchmark program that is removed at its end, never into the working
// folder. An object of its own, linked into the test and benchmark programs
// only: kahost keeps its saves in a folder that lasts. A process the program
// starts (a death test runs in a new copy of the program, which ends without
// its destructors) saves into the starter's folder, found through the
// environment, instead of leaving an empty folder of its own behind.
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "Platform/Palu/Palu.h"
#include "support/TestSupport.h"

namespace
{

constexpr const char* sgcszSaveFolderVariable = "KATEST_SAVE_FOLDER";

std::unique_ptr<katest::ScratchDir> sMakeSaveFolder()
{
    const char* szInherited = std::getenv(sgcszSaveFolderVariable);
    if (szInherited != nullptr && szInherited[0] != '\0' && std::filesystem::is_directory(szInherited))
    {
        PaluSetSavePath(szInherited);
        return nullptr;
    }
    auto pFolder = std::make_unique<katest::ScratchDir>();
    ::setenv(sgcszSaveFolderVariable, pFolder->Path().c_str(), 1);
    PaluSetSavePath(pFolder->Path().c_str());
    return pFolder;
}

const std::unique_ptr<katest::ScratchDir> sgpSaveFolder = sMakeSaveFolder();

} // namespace
