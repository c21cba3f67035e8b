// tilefile-build LISTING OUTPUT: writes the tile file of a listing.
#include "tools/TileFiles/TileFileWriter.h"
#include "tools/Listings/ListingFiles.h"

int main(int argc, char** argv)
{
    return ListingToolMain(argc, argv, &TileFileBuildFromListing);
}
