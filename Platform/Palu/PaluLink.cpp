// Link tables: codes or names mapped to indexes in the order of addition.
// A hash map beside the key list keeps finds O(1) for large tables.
#include "Platform/Palu/Palu.h"

#include <climits>
#include <deque>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct PALULINKTABLE
{
    // One entry per key in the order of addition; name entries point into
    // tNames, code entries have a null name.
    struct SENTRY
    {
        uint32_t dwCode;
        const char* szName;
    };
    std::vector<SENTRY> vEntries;
    // Name storage; a deque keeps every element in place as it grows, so the
    // entries and the map may point into it.
    std::deque<std::string> tNames;
    // Key to the index of its first appearance.
    std::unordered_map<uint32_t, int> tCodeIndex;
    std::unordered_map<std::string_view, int> tNameIndex;
    const char* szFile;
    int nLine;
};

namespace
{

// The code's characters for a log line: up to the first NUL, trailing blanks
// dropped, bytes that do not print shown as '?'.
void sPaluCodeText(uint32_t dwCode, char (&szText)[5])
{
    int nLength = 0;
    for (int nChar = 0; nChar < 4; ++nChar)
    {
        const unsigned char bChar = static_cast<unsigned char>(dwCode >> (8 * nChar));
        if (bChar == 0)
        {
            break;
        }
        szText[nLength++] = (bChar >= 0x20 && bChar < 0x7F) ? static_cast<char>(bChar) : '?';
    }
    while (nLength > 0 && szText[nLength - 1] == ' ')
    {
        --nLength;
    }
    szText[nLength] = '\0';
}

} // namespace

HPALULINK PaluCreateLinkTable(const char* szFile, int nLine)
{
    HPALULINK hLink = new (std::nothrow) PALULINKTABLE{};
    if (hLink != nullptr)
    {
        hLink->szFile = szFile;
        hLink->nLine = nLine;
    }
    return hLink;
}

void PaluFreeLinkTable(HPALULINK hLink)
{
    delete hLink;
}

int PaluAddLinkCode(HPALULINK hLink, uint32_t dwCode)
{
    if (hLink == nullptr || hLink->vEntries.size() >= static_cast<size_t>(INT_MAX))
    {
        return -1;
    }
    const int nIndex = static_cast<int>(hLink->vEntries.size());
    hLink->vEntries.push_back({dwCode, nullptr});
    hLink->tCodeIndex.emplace(dwCode, nIndex);
    return nIndex;
}

int PaluAddLinkName(HPALULINK hLink, const char* szName)
{
    if (hLink == nullptr || szName == nullptr || hLink->vEntries.size() >= static_cast<size_t>(INT_MAX))
    {
        return -1;
    }
    const int nIndex = static_cast<int>(hLink->vEntries.size());
    const std::string& sName = hLink->tNames.emplace_back(szName);
    hLink->vEntries.push_back({0, sName.c_str()});
    hLink->tNameIndex.emplace(std::string_view(sName), nIndex);
    return nIndex;
}

int PaluFindLinkCode(HPALULINK hLink, uint32_t dwCode, int bReport)
{
    if (hLink != nullptr)
    {
        const auto tFound = hLink->tCodeIndex.find(dwCode);
        if (tFound != hLink->tCodeIndex.end())
        {
            return tFound->second;
        }
    }
    if (bReport)
    {
        char szText[5];
        sPaluCodeText(dwCode, szText);
        PaluWriteLog("Couldn't find link code: %s", szText);
    }
    return -1;
}

int PaluFindLinkName(HPALULINK hLink, const char* szName, int bReport)
{
    if (hLink != nullptr && szName != nullptr)
    {
        const auto tFound = hLink->tNameIndex.find(std::string_view(szName));
        if (tFound != hLink->tNameIndex.end())
        {
            return tFound->second;
        }
    }
    if (bReport)
    {
        PaluWriteLog("Couldn't find link name: %s", szName != nullptr ? szName : "");
    }
    return -1;
}

uint32_t PaluGetLinkCode(HPALULINK hLink, int nIndex)
{
    if (hLink == nullptr || nIndex < 0 || static_cast<size_t>(nIndex) >= hLink->vEntries.size())
    {
        return 0;
    }
    return hLink->vEntries[static_cast<size_t>(nIndex)].dwCode;
}

const char* PaluGetLinkName(HPALULINK hLink, int nIndex)
{
    if (hLink == nullptr || nIndex < 0 || static_cast<size_t>(nIndex) >= hLink->vEntries.size())
    {
        return nullptr;
    }
    return hLink->vEntries[static_cast<size_t>(nIndex)].szName;
}

int PaluGetLinkCount(HPALULINK hLink)
{
    return hLink != nullptr ? static_cast<int>(hLink->vEntries.size()) : 0;
}
