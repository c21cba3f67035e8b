#pragma once
// A row of a loaded table that a test or benchmark changes for a while.
namespace katest
{

// Keeps a copy of the row and writes it back when it goes out of scope.
template <typename ROW> class ScopedRow
{
public:
    explicit ScopedRow(ROW* ptRow) : m_ptRow(ptRow), m_tSaved(*ptRow) {}
    ~ScopedRow() { *m_ptRow = m_tSaved; }
    ScopedRow(const ScopedRow&) = delete;
    ScopedRow& operator=(const ScopedRow&) = delete;
    ROW* operator->() const { return m_ptRow; }
    ROW& operator*() const { return *m_ptRow; }

private:
    ROW* m_ptRow;
    ROW m_tSaved;
};

} // namespace katest
