// Character saves of stand-alone games go to a folder of the test or
// benchmark program that is removed at its end, never into the working
// folder. An object of its own, linked into the test and benchmark programs
// only: kahost keeps its saves in a folder that lasts.
#include "Platform/Palu/Palu.h"
#include "support/TestSupport.h"

namespace
{

const katest::ScratchDir sgtSaveFolder;
const bool sgbSaveFolderSet = []
{
    PaluSetSavePath(sgtSaveFolder.Path().c_str());
    return true;
}();

} // namespace
