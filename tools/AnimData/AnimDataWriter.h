#pragma once
// Writes the animation data file "AnimData.ka" from its readable listing:
// one line per animation, tab-separated, first line the column names
// "CmfName", "FramesPerDir", "AnimSpeed", "Events" (events as blank-separated
// "frame:code" pairs).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct SANIMDATAENTRY
{
    std::string sName; // at most 8 characters; written in upper case
    uint32_t dwFramesPerDir = 0;
    int32_t nAnimSpeed = 0;
    std::vector<std::pair<int, int>> vEvents; // (frame below 144, code 1..255)
};

// Reads a listing; false with a message naming the line when a line is malformed.
bool AnimDataParseListing(const std::string& sText, std::vector<SANIMDATAENTRY>* pvEntries,
                          std::string* psError);
// The file image of the entries, each in the bucket of its name. Entries
// must be valid (as the listing reader checks them).
std::vector<uint8_t> AnimDataBuildImage(const std::vector<SANIMDATAENTRY>& vEntries);
// Writes bytes to a file, creating its folders; false on failure (*psError,
// when given, says which file and why; no file is left half written).
bool AnimDataWriteFile(const std::string& sPath, const std::vector<uint8_t>& vBytes,
                       std::string* psError = nullptr);
// Reads the listing file and writes the image file.
bool AnimDataBuildFile(const std::string& sListingPath, const std::string& sOutPath, std::string* psError);
