// The writer of the animation data file, shared by the build-time builder and
// the tests. Records use the loader's own layout and bucket rule.
#include "AnimDataWriter.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "KaCommon/DATATBLS/AnimData.h"
#include "tools/Listings/ListingFiles.h"

namespace
{

// The first line of a listing must hold exactly these names in this order.
constexpr const char* sgcszHeader[] = {"CmfName", "FramesPerDir", "AnimSpeed", "Events"};
constexpr int sgcMaxEventCode = 255;

// getline yields no cell after a final separator, so that one is added by hand:
// "A<tab>1<tab>2<tab>" becomes four cells, the last one empty. An empty line gives no cells at
// all.
std::vector<std::string> sSplit(const std::string& sLine, char cSeparator)
{
    std::vector<std::string> vCells;
    std::string sCell;
    std::istringstream tStream(sLine);
    while (std::getline(tStream, sCell, cSeparator))
    {
        vCells.push_back(sCell);
    }
    if (!sLine.empty() && sLine.back() == cSeparator)
    {
        vCells.emplace_back();
    }
    return vCells;
}

// Accepts the text only if all of it is one number that fits T. from_chars stops at the first
// character it can't use, so "12x" is caught by the end check; an overflow sets ec, and "-1" fails
// for an unsigned T.
template <typename T> bool sParseNumber(const std::string& sText, T* pValue)
{
    const char* pEnd = sText.data() + sText.size();
    const auto tResult = std::from_chars(sText.data(), pEnd, *pValue);
    return !sText.empty() && tResult.ec == std::errc() && tResult.ptr == pEnd;
}

// Reads pairs such as "3:1 10:2" into (3, 1) and (10, 2); blank text is valid and gives none.
// Pairs before a bad one stay in the vector, so the caller has to drop the entry on failure.
bool sParseEvents(const std::string& sText, std::vector<std::pair<int, int>>* pvEvents)
{
    std::istringstream tStream(sText);
    std::string sPair;
    while (tStream >> sPair)
    {
        const size_t nColon = sPair.find(':');
        int nFrame = 0;
        int nCode = 0;
        // The missing colon is tested first because the substr calls rely on a real position. The
        // frame range matters later: AnimDataBuildImage uses the frame as an array index without
        // checking it again. Code 0 is refused, since it would look the same as a frame without an
        // event in the zero-filled record.
        if (nColon == std::string::npos || !sParseNumber(sPair.substr(0, nColon), &nFrame) ||
            !sParseNumber(sPair.substr(nColon + 1), &nCode) || nFrame < 0 || nFrame >= ANIMDATA_MAX_FRAMES ||
            nCode < 1 || nCode > sgcMaxEventCode)
        {
            return false;
        }
        pvEvents->emplace_back(nFrame, nCode);
    }
    return true;
}

// Returns false in every case, so a caller can report and leave in one statement.
bool sFail(std::string* psError, int nLine, const std::string& sWhat)
{
    if (psError != nullptr)
    {
        *psError = "line " + std::to_string(nLine) + ": " + sWhat;
    }
    return false;
}

std::string sUpper(std::string sName)
{
    for (char& cChar : sName)
    {
        // toupper is only defined for unsigned char values and EOF, so a negative char must be
        // converted first.
        cChar = static_cast<char>(std::toupper(static_cast<unsigned char>(cChar)));
    }
    return sName;
}

} // namespace

// Appends to pvEntries without clearing it, and on failure the entries of the lines before the bad
// one remain there. Line numbers count from 1 and include the header and empty lines, so they
// match what an editor shows.
bool AnimDataParseListing(const std::string& sText, std::vector<SANIMDATAENTRY>* pvEntries,
                          std::string* psError)
{
    std::istringstream tStream(sText);
    std::string sLine;
    int nLine = 0;
    std::set<std::string> tNames;
    while (std::getline(tStream, sLine))
    {
        ++nLine;
        if (!sLine.empty() && sLine.back() == '\r')
        {
            sLine.pop_back();
        }
        const std::vector<std::string> vCells = sSplit(sLine, '\t');
        // Checked before empty lines are skipped, so a listing that begins with an empty line is
        // refused.
        if (nLine == 1)
        {
            // The count is compared first, which keeps std::equal from reading past the end of the
            // header array.
            if (vCells.size() != std::size(sgcszHeader) ||
                !std::equal(vCells.begin(), vCells.end(), sgcszHeader))
            {
                return sFail(psError, nLine, "expected the columns CmfName, FramesPerDir, AnimSpeed, Events");
            }
            continue;
        }
        if (sLine.empty())
        {
            continue;
        }
        SANIMDATAENTRY tEntry;
        if (vCells.size() < 3 || vCells.size() > 4)
        {
            return sFail(psError, nLine, "expected three or four cells");
        }
        // Raised to upper case before the duplicate check, so "ab" and "AB" count as the same
        // name.
        tEntry.sName = sUpper(vCells[0]);
        if (tEntry.sName.empty() || tEntry.sName.size() > ANIMDATA_NAME_SIZE)
        {
            return sFail(psError, nLine, "a name has 1 to 8 characters");
        }
        if (!tNames.insert(tEntry.sName).second)
        {
            return sFail(psError, nLine, "the name " + tEntry.sName + " is listed twice");
        }
        if (!sParseNumber(vCells[1], &tEntry.dwFramesPerDir) || !sParseNumber(vCells[2], &tEntry.nAnimSpeed))
        {
            return sFail(psError, nLine, "frames and rate are whole numbers");
        }
        // The events cell may be left out; three cells give an entry without events.
        if (vCells.size() == 4 && !sParseEvents(vCells[3], &tEntry.vEvents))
        {
            return sFail(psError, nLine, "events are frame:code pairs, frames below 144, codes 1 to 255");
        }
        pvEntries->push_back(std::move(tEntry));
    }
    // Reached with 0 only when the text has no characters at all. A listing with just the header
    // is valid and gives no entries.
    if (nLine == 0)
    {
        return sFail(psError, 1, "the listing is empty");
    }
    return true;
}

// Sorts the records into buckets first and then writes the buckets one after another, each as a
// count followed by its records. Within a bucket the order of the entries is kept.
std::vector<uint8_t> AnimDataBuildImage(const std::vector<SANIMDATAENTRY>& vEntries)
{
    std::array<std::vector<SANIMDATA>, ANIMDATA_BUCKETS> aBuckets;
    for (const SANIMDATAENTRY& tEntry : vEntries)
    {
        // Zero-filled, so the bytes after a short name and the frames without an event are 0 and
        // the same entries give the same image.
        SANIMDATA tRecord{};
        std::memcpy(tRecord.szCmfName, tEntry.sName.data(),
                    std::min<size_t>(tEntry.sName.size(), ANIMDATA_NAME_SIZE));
        tRecord.dwFramesPerDir = tEntry.dwFramesPerDir;
        tRecord.dwAnimSpeed = tEntry.nAnimSpeed;
        // A later pair for the same frame replaces the earlier one: "3:1 3:2" leaves code 2 at
        // frame 3.
        for (const auto& [nFrame, nCode] : tEntry.vEvents)
        {
            tRecord.nFrameEvent[nFrame] = static_cast<uint8_t>(nCode);
        }
        // The bucket is worked out from the name already copied into the record, by the shared
        // function and not by a rule of its own; a record in another bucket than that function
        // names would be looked for in the wrong place.
        aBuckets[DataTablesAnimDataBucket(tRecord.szCmfName)].push_back(tRecord);
    }
    std::vector<uint8_t> vImage;
    for (const std::vector<SANIMDATA>& vBucket : aBuckets)
    {
        // Written for empty buckets too, since a reader finds the next bucket only by stepping
        // over the count and the records before it.
        const int32_t nCount = static_cast<int32_t>(vBucket.size());
        const auto* pCount = reinterpret_cast<const uint8_t*>(&nCount);
        vImage.insert(vImage.end(), pCount, pCount + sizeof(nCount));
        const auto* pRecords = reinterpret_cast<const uint8_t*>(vBucket.data());
        vImage.insert(vImage.end(), pRecords, pRecords + vBucket.size() * sizeof(SANIMDATA));
    }
    return vImage;
}

bool AnimDataWriteFile(const std::string& sPath, const std::vector<uint8_t>& vBytes, std::string* psError)
{
    // Collects the message locally, so that a caller may pass null for psError.
    std::string sError;
    const bool bWritten = ListingWriteFile(sPath, vBytes, &sError);
    if (!bWritten && psError != nullptr)
    {
        *psError = sError;
    }
    return bWritten;
}

// Unlike in AnimDataWriteFile, psError must not be null here, as the failure paths write through
// it. The output is touched only after the whole listing has been parsed, so a bad listing leaves
// an existing file alone.
bool AnimDataBuildFile(const std::string& sListingPath, const std::string& sOutPath, std::string* psError)
{
    // Binary mode keeps the bytes as they are; the parser itself strips a carriage return at a
    // line's end.
    std::ifstream tListing(sListingPath, std::ios::binary);
    if (!tListing)
    {
        *psError = "cannot read " + sListingPath;
        return false;
    }
    std::stringstream tText;
    tText << tListing.rdbuf();
    std::vector<SANIMDATAENTRY> vEntries;
    if (!AnimDataParseListing(tText.str(), &vEntries, psError))
    {
        *psError = sListingPath + ", " + *psError;
        return false;
    }
    return AnimDataWriteFile(sOutPath, AnimDataBuildImage(vEntries), psError);
}
