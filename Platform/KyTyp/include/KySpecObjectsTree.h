// The host's specification objects tree: a host component (made by class id through the object
// manager) with a window that shows the specification entities of the active document nested by
// their parents, each labelled with its designation and name, and below an entity the nodes of its
// records that the editor announces. The specification editor places its window beside the grid
// and hears through the callback which entity the user selected.
#pragma once

#include <unknwn.h>
#include <windows.h>

#include <kyrWorkID.h>

// {C1C8690B-23C7-4D58-BC74-B4A77AED9195}: the component's class id and its interface's id.
inline constexpr CLSID CLSID_KySpecObjectsTree = {
    0xC1C8690B, 0x23C7, 0x4D58, {0xBC, 0x74, 0xB4, 0xA7, 0x7A, 0xED, 0x91, 0x95}};
inline constexpr IID IID_IKySpecObjectsTree = CLSID_KySpecObjectsTree;

// What the tree calls back: the user selected the node of that entity (the empty id for a node
// that stands for no entity).
struct IKySpecObjectsTreeCallback {
  virtual void OnSpecificationSelected(const kyrWorkID& id) = 0;

protected:
  ~IKySpecObjectsTreeCallback() = default;
};

struct IKySpecObjectsTree : IUnknown {
  // Makes the window (a child of parent, hidden until shown) and fills it from the active
  // document; E_FAIL without a window. A second call fills it again.
  virtual HRESULT Initialize(HWND parent) = 0;
  // The one callback (null: none); the tree does not hold a reference.
  virtual HRESULT SetCallback(IKySpecObjectsTreeCallback* callback) = 0;
  // The component's window; null before Initialize.
  virtual HWND GetWindow() = 0;
  virtual HRESULT MoveWindow(int x, int y, int width, int height) = 0;
  // Selects the node of the entity (null or the empty id: no node), without calling back.
  virtual HRESULT SelectSpecification(const kyrWorkID* owner) = 0;
  // The node of a record of the entity: added, updated for a changed field, removed. S_FALSE
  // when the entity or the record has no node.
  virtual HRESULT AddRecordNode(const kyrWorkID& owner, int recordId) = 0;
  virtual HRESULT UpdateRecordNode(const kyrWorkID& owner, int recordId, int fieldId) = 0;
  virtual HRESULT RemoveRecordNode(const kyrWorkID& owner, int recordId) = 0;
};
