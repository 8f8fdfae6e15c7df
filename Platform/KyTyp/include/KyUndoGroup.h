// The host's undo group: a host object made through the object manager that gathers the
// changes of one command into one step of the host's undo. Rolling it back puts the active
// document back as it was when the group began: its objects (parameters, placement, links,
// extended data), its parameters and its named data.
#pragma once

#include <unknwn.h>
#include <windows.h>

// The class, and its interface of the same id. {00000013-0001-AAAA-AAAA-050B00000000}
inline constexpr CLSID CLSID_KyUndoGroup = {0x00000013, 0x0001, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0, 0, 0, 0}};
inline constexpr IID IID_IKyUndoGroup = CLSID_KyUndoGroup;

// Every call is recorded by the stand-in host.
struct IKyUndoGroup : IUnknown {
  // Starts the group on the active document; E_FAIL without one or when the group is open
  // already.
  virtual HRESULT begin() = 0;
  // Undoes what changed since begin and closes the group (discard true; false keeps the
  // changes and only closes it). E_FAIL when the group is not open.
  virtual HRESULT rollBack(bool discard) = 0;
  // Closes the group, keeping the changes as one step. E_FAIL when it is not open.
  virtual HRESULT end() = 0;

protected:
  ~IKyUndoGroup() = default;
};
