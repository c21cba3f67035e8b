// The export table: sorted, each ordinal once, each binding the exported
// symbol of the name it gives, shared bodies bound to one function.
#include <gtest/gtest.h>

#include <cxxabi.h>
#include <dlfcn.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/KaCommonExports.h"

namespace
{

// The name part of a symbol: "INVENTORYAlloc" of "INVENTORYAlloc(SPALUPOOL*, SUNIT*)",
// the symbol itself when it is not a C++ function name (data, extern "C").
std::string sSymbolName(const char* szSymbol)
{
    int nStatus = 0;
    const std::unique_ptr<char, decltype(&std::free)> pDemangled(
        abi::__cxa_demangle(szSymbol, nullptr, nullptr, &nStatus), &std::free);
    std::string sName = nStatus == 0 && pDemangled ? pDemangled.get() : szSymbol;
    sName = sName.substr(0, sName.find('('));
    const size_t nScope = sName.rfind("::");
    return nScope == std::string::npos ? sName : sName.substr(nScope + 2);
}

TEST(KaCommonExports, TableIsSortedWithoutDuplicates)
{
    std::set<int> tSeen;
    int nPrevious = 0;
    for (const SKAEXPORT& tEntry : KaCommonGetExportTable())
    {
        EXPECT_GT(tEntry.nOrdinal, nPrevious) << tEntry.szName;
        EXPECT_TRUE(tSeen.insert(tEntry.nOrdinal).second) << tEntry.nOrdinal;
        EXPECT_NE(tEntry.pAddress, nullptr) << tEntry.szName;
        nPrevious = tEntry.nOrdinal;
    }
}

// Each binding names what it binds: the library exports a symbol that starts
// at the bound address, and its name is the name in the table.
TEST(KaCommonExports, EachOrdinalBindsTheSymbolItNames)
{
    for (const SKAEXPORT& tEntry : KaCommonGetExportTable())
    {
        EXPECT_EQ(KaCommonGetExport(tEntry.nOrdinal), tEntry.pAddress) << tEntry.nOrdinal;
        Dl_info tInfo{};
        ASSERT_NE(dladdr(tEntry.pAddress, &tInfo), 0) << tEntry.nOrdinal << " " << tEntry.szName;
        ASSERT_NE(tInfo.dli_sname, nullptr) << tEntry.nOrdinal << " " << tEntry.szName << ": not exported";
        EXPECT_EQ(tInfo.dli_saddr, tEntry.pAddress) << tEntry.nOrdinal << " " << tEntry.szName;
        EXPECT_EQ(sSymbolName(tInfo.dli_sname), tEntry.szName) << tEntry.nOrdinal;
    }
}

TEST(KaCommonExports, DataTablesPointerIsExportedByOrdinalAndName)
{
    auto* pptTables = static_cast<SDATATABLES**>(KaCommonGetExport(10042));
    EXPECT_EQ(pptTables, &sgptDataTables);
    ASSERT_NE(pptTables, nullptr);
    EXPECT_EQ(*pptTables, &sgtDataTables);
    EXPECT_EQ(sgptDataTables, &sgtDataTables);
}

// Ordinals between and around the bound ones answer null.
TEST(KaCommonExports, UnboundOrdinalsAnswerNull)
{
    const auto tTable = KaCommonGetExportTable();
    ASSERT_FALSE(tTable.empty());
    std::set<int> tUnbound = {0, -1, tTable.front().nOrdinal - 1, tTable.back().nOrdinal + 1};
    for (size_t nEntry = 1; nEntry < tTable.size(); ++nEntry)
    {
        if (tTable[nEntry].nOrdinal > tTable[nEntry - 1].nOrdinal + 1)
        {
            tUnbound.insert(tTable[nEntry].nOrdinal - 1);
        }
    }
    for (const int nOrdinal : tUnbound)
    {
        EXPECT_EQ(KaCommonGetExport(nOrdinal), nullptr) << nOrdinal;
    }
}

// Ordinals that share one body name the same function and bind one address;
// different names bind different functions.
TEST(KaCommonExports, SharedBodiesPointToOneFunction)
{
    std::map<std::string, void*> tByName;
    std::map<void*, std::string> tByAddress;
    for (const SKAEXPORT& tEntry : KaCommonGetExportTable())
    {
        EXPECT_EQ(tByName.emplace(tEntry.szName, tEntry.pAddress).first->second, tEntry.pAddress)
            << tEntry.nOrdinal << " " << tEntry.szName;
        EXPECT_EQ(tByAddress.emplace(tEntry.pAddress, tEntry.szName).first->second, tEntry.szName)
            << tEntry.nOrdinal;
    }
}

} // namespace
