#pragma once
// Changes one row of a rules table for the length of a test and puts it back.
#include "KaCommon/DATATBLS/Objects.h"

template <typename Row> class RowEditOf
{
public:
    explicit RowEditOf(Row* ptRow) : m_ptRow(ptRow), m_tSaved(*ptRow) {}
    ~RowEditOf() { *m_ptRow = m_tSaved; }
    RowEditOf(const RowEditOf&) = delete;
    RowEditOf& operator=(const RowEditOf&) = delete;
    Row* operator->() { return m_ptRow; }

private:
    Row* m_ptRow;
    Row m_tSaved;
};

// An objects row by class.
class RowEdit : public RowEditOf<SOBJECTDATA>
{
public:
    explicit RowEdit(int32_t nClass) : RowEditOf(&sgtObjectDataTable.ptRows[nClass]) {}
};
