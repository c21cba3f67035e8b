// mapfile-build LISTING OUTPUT: writes the map file of a listing.
#include "tools/MapFiles/MapFileWriter.h"
#include "tools/Listings/ListingFiles.h"

int main(int argc, char** argv)
{
    return ListingToolMain(argc, argv, &MapFileBuildFromListing);
}
