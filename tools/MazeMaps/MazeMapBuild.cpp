// mazemap-build LISTING OUTPUT-FOLDER: writes every maze room map of a listing
// under the folder.
#include "tools/Listings/ListingFiles.h"
#include "tools/MazeMaps/MazeMapWriter.h"

int main(int argc, char** argv)
{
    return ListingToolMain(argc, argv, &MazeMapBuildFromListing);
}
