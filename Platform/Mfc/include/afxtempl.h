// CArray: MFC's growable array template.
//
// Growth as MFC's: SetSize keeps a grow step (0 = automatic: a 1/8 of the size, 4 at least and
// 1024 at most) and, when the capacity is exceeded, reserves the larger of the new size and the
// old capacity plus the step. New elements are zero-filled and then default-constructed, as
// MFC constructs them. Elements are moved, not copied bit by bit, when the storage moves.
//
// An index outside the array (or a negative size or count) throws CInvalidArgException*; out
// of memory throws CMemoryException*. Element references stay valid until the array next
// grows, inserts or removes.
#pragma once

#include <afx.h>

#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>

template <class TYPE, class ARG_TYPE = const TYPE&> class CArray {
public:
  CArray() noexcept = default;
  ~CArray() { SetSize(0, -1); }
  CArray(const CArray&) = delete; // copies go through Copy, as in MFC
  CArray& operator=(const CArray&) = delete;

  INT_PTR GetSize() const noexcept { return m_nSize; }
  INT_PTR GetCount() const noexcept { return m_nSize; }
  BOOL IsEmpty() const noexcept { return m_nSize == 0; }
  INT_PTR GetUpperBound() const noexcept { return m_nSize - 1; }

  // nGrowBy of -1 keeps the current grow step.
  void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1);
  void RemoveAll() { SetSize(0, -1); }

  const TYPE& GetAt(INT_PTR nIndex) const { return m_pData[Checked(nIndex)]; }
  TYPE& GetAt(INT_PTR nIndex) { return m_pData[Checked(nIndex)]; }
  void SetAt(INT_PTR nIndex, ARG_TYPE newElement) { m_pData[Checked(nIndex)] = newElement; }
  const TYPE& ElementAt(INT_PTR nIndex) const { return m_pData[Checked(nIndex)]; }
  TYPE& ElementAt(INT_PTR nIndex) { return m_pData[Checked(nIndex)]; }
  const TYPE& operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
  TYPE& operator[](INT_PTR nIndex) { return ElementAt(nIndex); }

  const TYPE* GetData() const noexcept { return m_pData; }
  TYPE* GetData() noexcept { return m_pData; }

  // Sets the element, growing the array to hold it.
  void SetAtGrow(INT_PTR nIndex, ARG_TYPE newElement);
  // Appends; answers the new element's index.
  INT_PTR Add(ARG_TYPE newElement) {
    const INT_PTR nIndex = m_nSize;
    SetAtGrow(nIndex, newElement);
    return nIndex;
  }
  // Appends the elements of another array (not this one); answers the index of the first.
  INT_PTR Append(const CArray& src);
  // Makes this array a copy of src.
  void Copy(const CArray& src);

  // nCount copies of the element at nIndex; an index past the end grows the array first.
  void InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount = 1);
  // The elements of another array (this one too) at nStartIndex.
  void InsertAt(INT_PTR nStartIndex, CArray* pNewArray);
  void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1);

private:
  INT_PTR Checked(INT_PTR nIndex) const {
    if (nIndex < 0 || nIndex >= m_nSize)
      AfxThrowInvalidArgException();
    return nIndex;
  }

  static TYPE* Allocate(INT_PTR nCount) {
    if (nCount <= 0)
      return nullptr;
    if (static_cast<unsigned long long>(nCount) > std::numeric_limits<size_t>::max() / sizeof(TYPE))
      AfxThrowMemoryException();
    void* block = ::operator new(static_cast<size_t>(nCount) * sizeof(TYPE), std::nothrow);
    if (!block)
      AfxThrowMemoryException();
    return static_cast<TYPE*>(block);
  }

  static void Construct(TYPE* pElements, INT_PTR nCount) {
    if (nCount <= 0)
      return;
    std::memset(static_cast<void*>(pElements), 0, static_cast<size_t>(nCount) * sizeof(TYPE));
    for (INT_PTR i = 0; i < nCount; ++i)
      ::new (static_cast<void*>(pElements + i)) TYPE;
  }

  static void Destruct(TYPE* pElements, INT_PTR nCount) {
    for (INT_PTR i = 0; i < nCount; ++i)
      pElements[i].~TYPE();
  }

  TYPE* m_pData = nullptr;
  INT_PTR m_nSize = 0;
  INT_PTR m_nMaxSize = 0;
  INT_PTR m_nGrowBy = 0;
};

template <class TYPE, class ARG_TYPE> void CArray<TYPE, ARG_TYPE>::SetSize(INT_PTR nNewSize, INT_PTR nGrowBy) {
  if (nNewSize < 0)
    AfxThrowInvalidArgException();
  if (nGrowBy >= 0)
    m_nGrowBy = nGrowBy;

  if (nNewSize == 0) {
    Destruct(m_pData, m_nSize);
    ::operator delete(static_cast<void*>(m_pData));
    m_pData = nullptr;
    m_nSize = m_nMaxSize = 0;
  } else if (!m_pData) {
    const INT_PTR nAllocSize = nNewSize > m_nGrowBy ? nNewSize : m_nGrowBy;
    m_pData = Allocate(nAllocSize);
    Construct(m_pData, nNewSize);
    m_nSize = nNewSize;
    m_nMaxSize = nAllocSize;
  } else if (nNewSize <= m_nMaxSize) {
    if (nNewSize > m_nSize)
      Construct(m_pData + m_nSize, nNewSize - m_nSize);
    else
      Destruct(m_pData + nNewSize, m_nSize - nNewSize);
    m_nSize = nNewSize;
  } else {
    INT_PTR nStep = m_nGrowBy;
    if (nStep == 0) {
      nStep = m_nSize / 8;
      nStep = nStep < 4 ? 4 : (nStep > 1024 ? 1024 : nStep);
    }
    const INT_PTR nNewMax = nNewSize < m_nMaxSize + nStep ? m_nMaxSize + nStep : nNewSize;
    TYPE* pNewData = Allocate(nNewMax);
    std::uninitialized_move(m_pData, m_pData + m_nSize, pNewData);
    Destruct(m_pData, m_nSize);
    ::operator delete(static_cast<void*>(m_pData));
    Construct(pNewData + m_nSize, nNewSize - m_nSize);
    m_pData = pNewData;
    m_nSize = nNewSize;
    m_nMaxSize = nNewMax;
  }
}

template <class TYPE, class ARG_TYPE> void CArray<TYPE, ARG_TYPE>::SetAtGrow(INT_PTR nIndex, ARG_TYPE newElement) {
  if (nIndex < 0)
    AfxThrowInvalidArgException();
  if (nIndex == std::numeric_limits<INT_PTR>::max())
    AfxThrowMemoryException();
  // Taken first: the argument may refer to an element that growing moves.
  TYPE value(newElement);
  if (nIndex >= m_nSize)
    SetSize(nIndex + 1, -1);
  m_pData[nIndex] = std::move(value);
}

template <class TYPE, class ARG_TYPE> INT_PTR CArray<TYPE, ARG_TYPE>::Append(const CArray& src) {
  if (this == &src)
    AfxThrowInvalidArgException();
  const INT_PTR nOldSize = m_nSize;
  SetSize(m_nSize + src.m_nSize);
  for (INT_PTR i = 0; i < src.m_nSize; ++i)
    m_pData[nOldSize + i] = src.m_pData[i];
  return nOldSize;
}

template <class TYPE, class ARG_TYPE> void CArray<TYPE, ARG_TYPE>::Copy(const CArray& src) {
  if (this == &src)
    return;
  SetSize(src.m_nSize);
  for (INT_PTR i = 0; i < src.m_nSize; ++i)
    m_pData[i] = src.m_pData[i];
}

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount) {
  if (nIndex < 0 || nCount <= 0)
    AfxThrowInvalidArgException();
  if (nCount > std::numeric_limits<INT_PTR>::max() - (nIndex > m_nSize ? nIndex : m_nSize))
    AfxThrowMemoryException();
  TYPE value(newElement);
  if (nIndex >= m_nSize) {
    SetSize(nIndex + nCount, -1);
  } else {
    const INT_PTR nOldSize = m_nSize;
    SetSize(m_nSize + nCount, -1);
    // Shift the tail up by nCount; the gap keeps moved-from elements that are assigned below.
    std::move_backward(m_pData + nIndex, m_pData + nOldSize, m_pData + nOldSize + nCount);
  }
  for (INT_PTR i = 0; i < nCount; ++i)
    m_pData[nIndex + i] = value;
}

template <class TYPE, class ARG_TYPE> void CArray<TYPE, ARG_TYPE>::InsertAt(INT_PTR nStartIndex, CArray* pNewArray) {
  if (!pNewArray || nStartIndex < 0)
    AfxThrowInvalidArgException();
  const INT_PTR n = pNewArray->GetSize();
  if (n <= 0)
    return;
  if (pNewArray == this) {
    CArray copy;
    copy.Copy(*this);
    InsertAt(nStartIndex, &copy);
    return;
  }
  InsertAt(nStartIndex, pNewArray->GetAt(0), n);
  for (INT_PTR i = 1; i < n; ++i)
    m_pData[nStartIndex + i] = pNewArray->m_pData[i];
}

template <class TYPE, class ARG_TYPE> void CArray<TYPE, ARG_TYPE>::RemoveAt(INT_PTR nIndex, INT_PTR nCount) {
  if (nIndex < 0 || nCount < 0 || nCount > m_nSize - nIndex)
    AfxThrowInvalidArgException();
  if (nCount == 0)
    return;
  std::move(m_pData + nIndex + nCount, m_pData + m_nSize, m_pData + nIndex);
  Destruct(m_pData + m_nSize - nCount, nCount);
  m_nSize -= nCount;
}
