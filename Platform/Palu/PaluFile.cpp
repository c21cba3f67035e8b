// Data files. Data paths are relative, written with '\' or '/', and resolve
// under the output root first and then under the data root. Each component
// takes the exact name when it exists and otherwise a directory entry equal
// to it without regard to ASCII case, so data written for a case-blind file
// system is found on this one. Absolute paths, empty components, "." and ".."
// never resolve, so no data path leaves its root. Resolved paths are
// remembered until a root is set again.
#include "Platform/Palu/Palu.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

struct PALUFILE
{
    int nDescriptor;
};

namespace
{

enum class SPaluEntryKind
{
    Directory,
    File,
};

// Outcome of a resolution: found, absent, or refused before any lookup.
enum class SPaluResolve
{
    Found,
    NotFound,
    Refused,
};

std::mutex sgtRootMutex;
std::string sgsDataRoot = ".";
std::string sgsOutputRoot;   // empty: follows the data root
uint32_t sgnRootChanges = 0; // counts the settings of either root
thread_local PaluFileError sgeLastFileError = PaluFileError::None;

// Data paths as given and the real paths they resolved to, for the roots of
// one setting: a path read again opens at once instead of looking at every
// folder on its way. Emptied when a root is set and when a file is written
// (it may stand in front of a resolved one); kept small for paths that come
// from outside (save names).
constexpr size_t sgcMaxResolvedPaths = 4096;
std::mutex sgtResolvedMutex;
std::unordered_map<std::string, std::string> sgtResolved;
uint32_t sgnResolvedRoots = 0; // the root setting the entries belong to

bool sPaluRecallResolved(const char* szPath, std::string* psFound)
{
    std::lock_guard<std::mutex> tLock(sgtResolvedMutex);
    const auto itFound = sgtResolved.find(szPath);
    if (itFound == sgtResolved.end())
    {
        return false;
    }
    *psFound = itFound->second;
    return true;
}

void sPaluRememberResolved(const char* szPath, const std::string& sFound, uint32_t nRoots)
{
    std::lock_guard<std::mutex> tLock(sgtResolvedMutex);
    if (nRoots != sgnResolvedRoots)
    {
        return; // a root was set while the path was resolved
    }
    if (sgtResolved.size() >= sgcMaxResolvedPaths)
    {
        sgtResolved.clear();
    }
    sgtResolved.emplace(szPath, sFound);
}

void sPaluForgetResolved(const char* szPath)
{
    std::lock_guard<std::mutex> tLock(sgtResolvedMutex);
    if (szPath == nullptr)
    {
        sgtResolved.clear();
    }
    else
    {
        sgtResolved.erase(szPath);
    }
}

// A root changed: every resolution made under the old ones is forgotten.
void sPaluRootsChanged()
{
    ++sgnRootChanges;
    std::lock_guard<std::mutex> tLock(sgtResolvedMutex);
    sgtResolved.clear();
    sgnResolvedRoots = sgnRootChanges;
}

// A root as given, without trailing separators; an empty root is the current folder.
std::string sPaluCleanRoot(const char* szRoot)
{
    std::string sRoot = szRoot != nullptr ? szRoot : "";
    while (sRoot.size() > 1 && sRoot.back() == '/')
    {
        sRoot.pop_back();
    }
    return sRoot.empty() ? std::string(".") : sRoot;
}

std::string sPaluJoin(const std::string& sFolder, const std::string& sName)
{
    return sFolder.back() == '/' ? sFolder + sName : sFolder + "/" + sName;
}

bool sPaluEqualNoCase(const char* szLeft, const char* szRight)
{
    for (;; ++szLeft, ++szRight)
    {
        char cLeft = *szLeft;
        char cRight = *szRight;
        if (cLeft >= 'A' && cLeft <= 'Z')
        {
            cLeft = static_cast<char>(cLeft - 'A' + 'a');
        }
        if (cRight >= 'A' && cRight <= 'Z')
        {
            cRight = static_cast<char>(cRight - 'A' + 'a');
        }
        if (cLeft != cRight)
        {
            return false;
        }
        if (cLeft == '\0')
        {
            return true;
        }
    }
}

bool sPaluIsKind(const std::string& sPath, SPaluEntryKind eKind)
{
    struct stat tStat
    {
    };
    if (::stat(sPath.c_str(), &tStat) != 0)
    {
        return false;
    }
    return eKind == SPaluEntryKind::Directory ? S_ISDIR(tStat.st_mode) : S_ISREG(tStat.st_mode);
}

bool sPaluExists(const std::string& sPath)
{
    struct stat tStat
    {
    };
    return ::stat(sPath.c_str(), &tStat) == 0;
}

// Splits a data path into its components; false for a path that is absolute,
// empty, has an empty component, or a "." or ".." component.
bool sPaluSplitPath(const char* szPath, std::vector<std::string>* pvParts)
{
    if (szPath == nullptr || szPath[0] == '\0')
    {
        return false;
    }
    std::string sPart;
    for (const char* pc = szPath;; ++pc)
    {
        if (*pc == '\\' || *pc == '/' || *pc == '\0')
        {
            if (sPart.empty() || sPart == "." || sPart == "..")
            {
                return false;
            }
            pvParts->push_back(sPart);
            sPart.clear();
            if (*pc == '\0')
            {
                break;
            }
        }
        else
        {
            sPart += *pc;
        }
    }
    // A drive prefix ("C:") makes the path absolute on the original platform.
    return pvParts->front().find(':') == std::string::npos;
}

// Finds the entry of the folder named like sName: the exact name first, then
// the least name equal without regard to case (so the answer is stable).
bool sPaluFindEntry(const std::string& sFolder, const std::string& sName, SPaluEntryKind eKind,
                    std::string* psFound)
{
    const std::string sExact = sPaluJoin(sFolder, sName);
    if (sPaluIsKind(sExact, eKind))
    {
        *psFound = sExact;
        return true;
    }
    DIR* ptDir = ::opendir(sFolder.c_str());
    if (ptDir == nullptr)
    {
        return false;
    }
    std::string sBest;
    while (const dirent* ptEntry = ::readdir(ptDir))
    {
        if (!sPaluEqualNoCase(ptEntry->d_name, sName.c_str()))
        {
            continue;
        }
        if ((sBest.empty() || sBest > ptEntry->d_name) &&
            sPaluIsKind(sPaluJoin(sFolder, ptEntry->d_name), eKind))
        {
            sBest = ptEntry->d_name;
        }
    }
    ::closedir(ptDir);
    if (sBest.empty())
    {
        return false;
    }
    *psFound = sPaluJoin(sFolder, sBest);
    return true;
}

bool sPaluFindUnder(const std::string& sRoot, const std::vector<std::string>& vParts, std::string* psFound)
{
    // The names as given first: one look at the disk when the case matches.
    std::string sJoined = sRoot;
    for (const std::string& sPart : vParts)
    {
        sJoined = sPaluJoin(sJoined, sPart);
    }
    if (sPaluIsKind(sJoined, SPaluEntryKind::File))
    {
        *psFound = std::move(sJoined);
        return true;
    }
    std::string sCurrent = sRoot;
    for (size_t nPart = 0; nPart < vParts.size(); ++nPart)
    {
        const SPaluEntryKind eKind =
            nPart + 1 < vParts.size() ? SPaluEntryKind::Directory : SPaluEntryKind::File;
        if (!sPaluFindEntry(sCurrent, vParts[nPart], eKind, &sCurrent))
        {
            return false;
        }
    }
    *psFound = sCurrent;
    return true;
}

uint32_t sPaluRoots(std::string* psData, std::string* psOutput)
{
    std::lock_guard<std::mutex> tLock(sgtRootMutex);
    *psData = sgsDataRoot;
    *psOutput = sgsOutputRoot.empty() ? sgsDataRoot : sgsOutputRoot;
    return sgnRootChanges;
}

// Resolves a path for reading: a path resolved before answers at once unless
// bFresh asks to look at the disk again.
SPaluResolve sPaluResolveRead(const char* szPath, std::string* psFound, bool bFresh = false)
{
    if (szPath != nullptr && !bFresh && sPaluRecallResolved(szPath, psFound))
    {
        return SPaluResolve::Found;
    }
    std::vector<std::string> vParts;
    if (!sPaluSplitPath(szPath, &vParts))
    {
        return SPaluResolve::Refused;
    }
    std::string sData;
    std::string sOutput;
    const uint32_t nRoots = sPaluRoots(&sData, &sOutput);
    if (sPaluFindUnder(sOutput, vParts, psFound) ||
        (sOutput != sData && sPaluFindUnder(sData, vParts, psFound)))
    {
        sPaluRememberResolved(szPath, *psFound, nRoots);
        return SPaluResolve::Found;
    }
    return SPaluResolve::NotFound;
}

bool sPaluCopyOut(const std::string& sPath, char* szOut, size_t nOutSize)
{
    if (szOut == nullptr || sPath.size() >= nOutSize)
    {
        return false;
    }
    std::memcpy(szOut, sPath.c_str(), sPath.size() + 1);
    return true;
}

// Makes sure a folder exists (a folder made by another thread meanwhile is fine).
bool sPaluMakeFolder(const std::string& sFolder)
{
    return ::mkdir(sFolder.c_str(), 0777) == 0 ||
           (errno == EEXIST && sPaluIsKind(sFolder, SPaluEntryKind::Directory));
}

// Creates the output root and its missing parents.
bool sPaluMakeRoot(const std::string& sRoot)
{
    if (sPaluIsKind(sRoot, SPaluEntryKind::Directory))
    {
        return true;
    }
    for (size_t nSlash = sRoot.find('/', 1); nSlash != std::string::npos;
         nSlash = sRoot.find('/', nSlash + 1))
    {
        const std::string sParent = sRoot.substr(0, nSlash);
        if (!sPaluIsKind(sParent, SPaluEntryKind::Directory) && !sPaluMakeFolder(sParent))
        {
            return false;
        }
    }
    return sPaluMakeFolder(sRoot);
}

PaluFileError sPaluErrorFromErrno(int nError)
{
    switch (nError)
    {
    case ENOENT:
    case ENOTDIR:
        return PaluFileError::NotFound;
    case EACCES:
    case EPERM:
        return PaluFileError::Access;
    default:
        return PaluFileError::Other;
    }
}

} // namespace

void PaluSetDataRoot(const char* szRoot)
{
    std::lock_guard<std::mutex> tLock(sgtRootMutex);
    sgsDataRoot = sPaluCleanRoot(szRoot);
    sPaluRootsChanged();
}

void PaluSetOutputRoot(const char* szRoot)
{
    std::lock_guard<std::mutex> tLock(sgtRootMutex);
    sgsOutputRoot = szRoot != nullptr && szRoot[0] != '\0' ? sPaluCleanRoot(szRoot) : std::string();
    sPaluRootsChanged();
}

uint32_t PaluGetRootChangeCount()
{
    std::lock_guard<std::mutex> tLock(sgtRootMutex);
    return sgnRootChanges;
}

// The answers stay valid until the root is set again.
const char* PaluGetDataRoot()
{
    std::lock_guard<std::mutex> tLock(sgtRootMutex);
    return sgsDataRoot.c_str();
}

const char* PaluGetOutputRoot()
{
    std::lock_guard<std::mutex> tLock(sgtRootMutex);
    return sgsOutputRoot.empty() ? sgsDataRoot.c_str() : sgsOutputRoot.c_str();
}

bool PaluResolveReadPath(const char* szPath, char* szOut, size_t nOutSize)
{
    std::string sFound;
    SPaluResolve eResolve = sPaluResolveRead(szPath, &sFound);
    if (eResolve == SPaluResolve::Found && !sPaluIsKind(sFound, SPaluEntryKind::File))
    {
        // The file a remembered path named has gone.
        sPaluForgetResolved(szPath);
        eResolve = sPaluResolveRead(szPath, &sFound, true);
    }
    return eResolve == SPaluResolve::Found && sPaluCopyOut(sFound, szOut, nOutSize);
}

bool PaluResolveWritePath(const char* szPath, char* szOut, size_t nOutSize)
{
    std::vector<std::string> vParts;
    if (!sPaluSplitPath(szPath, &vParts) || szOut == nullptr)
    {
        return false;
    }
    // The file written may stand in front of one a read resolved before.
    sPaluForgetResolved(nullptr);
    std::string sData;
    std::string sCurrent;
    sPaluRoots(&sData, &sCurrent);
    // Names matched without regard to case have the length of the given ones,
    // so the answer's length is known before any folder is made.
    size_t nLength = sCurrent.size() + (sCurrent.back() == '/' ? 0 : 1);
    for (const std::string& sPart : vParts)
    {
        nLength += sPart.size() + 1;
    }
    if (nLength > nOutSize)
    {
        return false;
    }
    if (!sPaluMakeRoot(sCurrent))
    {
        return false;
    }
    for (size_t nPart = 0; nPart + 1 < vParts.size(); ++nPart)
    {
        std::string sFound;
        if (sPaluFindEntry(sCurrent, vParts[nPart], SPaluEntryKind::Directory, &sFound))
        {
            sCurrent = sFound;
            continue;
        }
        sCurrent = sPaluJoin(sCurrent, vParts[nPart]);
        if (!sPaluMakeFolder(sCurrent))
        {
            return false;
        }
    }
    // The final name: an existing file of that name in any case, else as given.
    std::string sFile;
    if (!sPaluFindEntry(sCurrent, vParts.back(), SPaluEntryKind::File, &sFile))
    {
        sFile = sPaluJoin(sCurrent, vParts.back());
        if (sPaluExists(sFile))
        {
            return false; // a folder or device stands where the file would go
        }
    }
    return sPaluCopyOut(sFile, szOut, nOutSize);
}

int PaluWriteWholeFile(const char* szPath, const void* pData, size_t nBytes, bool* pbMade)
{
    if (pbMade != nullptr)
    {
        *pbMade = false;
    }
    if (szPath == nullptr || (pData == nullptr && nBytes > 0))
    {
        return EINVAL;
    }
    const int nDescriptor = ::open(szPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (nDescriptor < 0)
    {
        return errno != 0 ? errno : EIO;
    }
    if (pbMade != nullptr)
    {
        *pbMade = true;
    }
    int nError = 0;
    const auto* pbNext = static_cast<const uint8_t*>(pData);
    size_t nLeft = nBytes;
    while (nLeft > 0 && nError == 0)
    {
        const ssize_t nWritten = ::write(nDescriptor, pbNext, nLeft);
        if (nWritten > 0)
        {
            pbNext += nWritten;
            nLeft -= static_cast<size_t>(nWritten);
        }
        else if (nWritten == 0 || errno != EINTR)
        {
            nError = nWritten == 0 || errno == 0 ? EIO : errno;
        }
    }
    if (::close(nDescriptor) != 0 && nError == 0 && errno != EINTR)
    {
        nError = errno != 0 ? errno : EIO;
    }
    // What was cut short goes; a device written through its own name stays.
    struct stat tEntry
    {
    };
    if (nError != 0 && ::lstat(szPath, &tEntry) == 0 && (S_ISREG(tEntry.st_mode) || S_ISLNK(tEntry.st_mode)))
    {
        ::unlink(szPath);
    }
    return nError;
}

bool PaluOpenFile(const char* szPath, HPALUFILE* phFile)
{
    if (phFile == nullptr)
    {
        sgeLastFileError = PaluFileError::Other;
        return false;
    }
    *phFile = nullptr;
    std::string sFound;
    switch (sPaluResolveRead(szPath, &sFound))
    {
    case SPaluResolve::Refused:
        sgeLastFileError = PaluFileError::Other;
        return false;
    case SPaluResolve::NotFound:
        sgeLastFileError = PaluFileError::NotFound;
        return false;
    case SPaluResolve::Found:
        break;
    }
    int nDescriptor = ::open(sFound.c_str(), O_RDONLY | O_CLOEXEC);
    if (nDescriptor < 0 && (errno == ENOENT || errno == ENOTDIR))
    {
        // The file a remembered path named has gone: look at the disk again.
        sPaluForgetResolved(szPath);
        if (sPaluResolveRead(szPath, &sFound, true) != SPaluResolve::Found)
        {
            sgeLastFileError = PaluFileError::NotFound;
            return false;
        }
        nDescriptor = ::open(sFound.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (nDescriptor < 0)
    {
        sgeLastFileError = sPaluErrorFromErrno(errno);
        return false;
    }
    *phFile = new PALUFILE{nDescriptor};
    sgeLastFileError = PaluFileError::None;
    return true;
}

uint32_t PaluGetFileSize(HPALUFILE hFile, uint32_t* pdwHigh)
{
    if (pdwHigh != nullptr)
    {
        *pdwHigh = 0;
    }
    struct stat tStat
    {
    };
    if (hFile == nullptr || ::fstat(hFile->nDescriptor, &tStat) != 0)
    {
        sgeLastFileError = PaluFileError::Other;
        return 0;
    }
    const uint64_t nSize = static_cast<uint64_t>(tStat.st_size);
    if (pdwHigh != nullptr)
    {
        *pdwHigh = static_cast<uint32_t>(nSize >> 32);
    }
    // An empty file has nothing to read: its size of 0 is reported as a read error.
    sgeLastFileError = nSize == 0 ? PaluFileError::Read : PaluFileError::None;
    return static_cast<uint32_t>(nSize);
}

bool PaluReadFile(HPALUFILE hFile, void* pBuffer, uint32_t nBytes, uint32_t* pnRead)
{
    if (pnRead != nullptr)
    {
        *pnRead = 0;
    }
    if (hFile == nullptr || (pBuffer == nullptr && nBytes > 0))
    {
        sgeLastFileError = PaluFileError::Other;
        return false;
    }
    // Reads until the count is reached or the file ends; a short count at the end is not an error.
    uint32_t nDone = 0;
    while (nDone < nBytes)
    {
        const ssize_t nRead =
            ::read(hFile->nDescriptor, static_cast<uint8_t*>(pBuffer) + nDone, nBytes - nDone);
        if (nRead < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            sgeLastFileError = PaluFileError::Read;
            if (pnRead != nullptr)
            {
                *pnRead = nDone;
            }
            return false;
        }
        if (nRead == 0)
        {
            break;
        }
        nDone += static_cast<uint32_t>(nRead);
    }
    if (pnRead != nullptr)
    {
        *pnRead = nDone;
    }
    sgeLastFileError = PaluFileError::None;
    return true;
}

void PaluCloseFile(HPALUFILE hFile)
{
    if (hFile == nullptr)
    {
        return;
    }
    ::close(hFile->nDescriptor);
    delete hFile;
}

PaluFileError PaluGetLastFileError()
{
    return sgeLastFileError;
}
