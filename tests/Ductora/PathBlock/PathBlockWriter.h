// Writing and reading a whole path block through the manager, in the order the pipe
// tools do it: size from GetBlockSize, bytes cleared and sized, attach with the
// version forced, header fields, time stamp, every record, UpdateSize last. Shared by
// the tests and the fuzz target.
#pragma once

#include <IDuctoraExDataManager.h>

#include <vector>

// The sizes are those of the pipe of the tests (Dn 20, wall 2) unless a case sets others: the
// pipe's store writes no block of sizes no pipe has, and its reader takes none.
struct PathInput {
  int startCode = 1;
  int finishCode = 1;
  double diameter = 20.0;
  double wall = 2.0;
  SYSTEMTIME stamp{};
  std::vector<PathVertex> vertices; // versions 1, 2 and 4
  std::vector<PathArcVertex> arcs;  // version 3
};

// The first failure of the sequence, or 0 with the block in bytes.
inline HRESULT WritePath(IDuctoraExDataManager& manager, int version, const PathInput& in, std::vector<BYTE>& bytes) {
  const size_t count = version == 3 ? in.arcs.size() : in.vertices.size();
  int size = 0;
  HRESULT hr = manager.GetBlockSize(version, static_cast<UINT>(count), &size);
  if (FAILED(hr))
    return hr;
  bytes.assign(static_cast<size_t>(size), 0);
  BYTE* block = bytes.data();
  if (FAILED(hr = manager.SetExDataPtr(&block, version, bytes.size())) || FAILED(hr = manager.SetVersion(version)) ||
      FAILED(hr = manager.SetEndCode(1, in.startCode)) || FAILED(hr = manager.SetEndCode(2, in.finishCode)) ||
      FAILED(hr = manager.SetCount(static_cast<UINT>(count))) || FAILED(hr = manager.SetDiameter(in.diameter)) ||
      FAILED(hr = manager.SetWallThickness(in.wall)) || FAILED(hr = manager.SetTimeStamp(in.stamp)))
    return hr;
  for (size_t i = 0; i < count; ++i) {
    hr = version == 3 ? manager.SetArcVertex(static_cast<UINT>(i), in.arcs[i])
                      : manager.SetVertex(static_cast<UINT>(i), in.vertices[i]);
    if (FAILED(hr))
      return hr;
  }
  return manager.UpdateSize();
}

// Reads everything of the attached block, as the pipe tools load a path; the first
// failure, or 0. The version comes back in version.
inline HRESULT ReadPath(IDuctoraExDataManager& manager, int& version, PathInput& out) {
  out = PathInput{};
  UINT count = 0;
  HRESULT hr = S_OK;
  if ((hr = manager.GetVersion(&version)) != S_OK || (hr = manager.GetEndCode(1, &out.startCode)) != S_OK ||
      (hr = manager.GetEndCode(2, &out.finishCode)) != S_OK || (hr = manager.GetCount(&count)) != S_OK ||
      (hr = manager.GetDiameter(&out.diameter)) != S_OK || (hr = manager.GetWallThickness(&out.wall)) != S_OK)
    return FAILED(hr) ? hr : E_FAIL;
  if (version != 1 && manager.GetTimeStamp(&out.stamp) != S_OK)
    return E_FAIL;
  for (UINT i = 0; i < count; ++i) {
    if (version == 3) {
      PathArcVertex record;
      hr = manager.GetArcVertex(i, &record);
      out.arcs.push_back(record);
    } else {
      PathVertex vertex;
      hr = manager.GetVertex(i, &vertex);
      out.vertices.push_back(vertex);
    }
    if (hr != S_OK)
      return FAILED(hr) ? hr : E_FAIL;
  }
  return S_OK;
}
