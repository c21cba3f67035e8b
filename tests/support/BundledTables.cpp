/*
 * Prepares the process-wide roots, strings and rules tables for a test and undoes the loading
 * afterwards. The constructor runs LoadStrings, Translate and LoadCompiled in that order, as far
 * as eLoad asks. m_bStrings and m_bLoaded record how far it came, and the destructor frees tables
 * only if m_bLoaded is set.
 */
#include "support/BundledTables.h"

#include <gtest/gtest.h>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "Platform/KaLang/KaLang.h"

namespace katest
{

BundledTables::BundledTables(Load eLoad)
{
    PaluSetDataRoot((SourceDir() / "data").c_str());
    PaluSetOutputRoot(m_tOut.Path().c_str());
    LoadStrings();
    // The ASSERT_TRUE in LoadStrings returns from that function only, so its result has to be
    // checked again here.
    if (!m_bStrings || eLoad == Load::Nothing)
    {
        return;
    }
    Translate();
    if (eLoad == Load::Normal)
    {
        LoadCompiled();
    }
}

BundledTables::~BundledTables()
{
    if (m_bLoaded)
    {
        DataTablesFreeAll();
    }
    DataTablesSetCompileMode(1);
    KaLangFreeStrings();
}

void BundledTables::Translate()
{
    DataTablesSetCompileMode(0);
    DataTablesLoadAll(nullptr, 0, 0);
    m_bLoaded = true;
}

void BundledTables::LoadCompiled()
{
    if (m_bLoaded)
    {
        DataTablesFreeAll();
    }
    DataTablesSetCompileMode(1);
    DataTablesLoadAll(nullptr, 0, 0);
    m_bLoaded = true;
}

// Fatal, so that a fixture's set-up is stopped as by an assertion of its own.
void BundledTables::LoadStrings()
{
    m_bStrings = KaLangLoadStrings(nullptr);
    ASSERT_TRUE(m_bStrings) << "the bundled localised strings did not load";
}

} // namespace katest
