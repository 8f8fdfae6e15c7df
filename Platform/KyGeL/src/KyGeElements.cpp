// The array element operations of points and vectors, which the plug-ins' arrays call.
#include <KyGePoint3d.h>
#include <KyGeVector3d.h>

#include <cstring>
#include <new>

namespace {

// Zeroes the raw storage and then runs T's constructor in place on each element, so members that
// T() leaves unset read as zero bytes.
template <class T> void Construct(T* elements, LONGLONG count) noexcept {
  // This test must come before the memset: a negative count cast to size_t would become an
  // enormous byte length.
  if (count <= 0)
    return;
  std::memset(static_cast<void*>(elements), 0, static_cast<size_t>(count) * sizeof(T));
  for (LONGLONG i = 0; i < count; ++i)
    new (&elements[i]) T();
}

// Assigns in ascending order, so a destination that overlaps the source and starts after it would
// read elements already overwritten. A count of zero or less copies nothing.
template <class T> void Copy(T* destination, const T* source, LONGLONG count) noexcept {
  for (LONGLONG i = 0; i < count; ++i)
    destination[i] = source[i];
}

} // namespace

template <> void KyrConstructElements<KyGePoint3d>(KyGePoint3d* elements, LONGLONG count) {
  Construct(elements, count);
}
template <> void KyrCopyElements<KyGePoint3d>(KyGePoint3d* destination, const KyGePoint3d* source, LONGLONG count) {
  Copy(destination, source, count);
}
// No destructor runs and nothing is freed here; the storage stays with the caller.
template <> void KyrDestructElements<KyGePoint3d>(KyGePoint3d*, LONGLONG) {}

template <> void KyrConstructElements<KyGeVector3d>(KyGeVector3d* elements, LONGLONG count) {
  Construct(elements, count);
}
template <> void KyrCopyElements<KyGeVector3d>(KyGeVector3d* destination, const KyGeVector3d* source, LONGLONG count) {
  Copy(destination, source, count);
}
template <> void KyrDestructElements<KyGeVector3d>(KyGeVector3d*, LONGLONG) {}
