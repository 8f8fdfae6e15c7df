// The 3D platform's object list of an assembly (IKyNativeGate::getNativeHandle): one item per
// component and performance, each with numbered text attributes and a partition; the owner's
// title block is item -100. A bill of materials reads it and writes edited values back.
#pragma once

#include <KyManagers.h>
#include <KyTypApi.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

// {0000001C-0002-AAAA-AAAA-050B00000000} and {0000001D-…}, in the host's interface-id series.
inline constexpr IID IID_ISpcObjectInfoSource = {0x1C, 0x0002, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0, 0, 0, 0}};
inline constexpr IID IID_ISpcObjectInfoPartition = {0x1D, 0x0002, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0, 0, 0, 0}};
// {0000001F-0002-AAAA-AAAA-050B00000000}
inline constexpr IID IID_IKyNativeHandle = {0x1F, 0x0002, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0, 0, 0, 0}};

// The list (updates, row removals and the platform's hand-out recorded; values are kept in the
// list itself).
struct ISpcObjectInfoSource : IUnknown {
  // A write-back opens and commits.
  virtual HRESULT beginUpdate() = 0;
  virtual HRESULT endUpdate() = 0;
  virtual HRESULT getCount(int* count) = 0;
  // S_OK (0) with the text when the item has the attribute; E_FAIL (text untouched) when it has
  // none, or the item is unknown.
  virtual HRESULT getValue(int item, int attribute, KyrStringW* text) = 0;
  // Writes an attribute of an item (E_INVALIDARG for an unknown item); reserved is 0.
  virtual HRESULT setValue(int item, int attribute, const WCHAR* text, int reserved) = 0;
  // The owner object the list belongs to.
  virtual HRESULT getOwnerId(kyrWorkID* out) = 0;
  // The owner's number of performances; negative when the list cannot be used.
  virtual int getPerformanceCount() = 0;
  // The file path of a drawing object; E_FAIL (empty) for an object the list has no path for.
  virtual HRESULT getFilePath(KyrStringW* out, const kyrWorkID& object) = 0;
  // Removes a row (an item; the later ones move up); E_INVALIDARG for an unknown row.
  virtual HRESULT removeRow(int row) = 0;

protected:
  ~ISpcObjectInfoSource() = default;
};

// The list's second face: the partition of each item, by kind (0 other items, 1 standard items,
// 2 parts, 3 assemblies; other kinds are the platform's own) and text (empty: the kind says it).
struct ISpcObjectInfoPartition : IUnknown {
  virtual HRESULT getPartition(int item, int* kind, KyrStringW* text) = 0;

protected:
  ~ISpcObjectInfoPartition() = default;
};

// The list's model side: the model objects a row key names (recorded).
struct IKyNativeHandle : IUnknown {
  // The objects of the key into ids (emptied first), in the model's order; S_OK (0), also for a
  // key that names none.
  virtual HRESULT findObjects(const WCHAR* key, kyrWorkIDArray& ids) = 0;

protected:
  ~IKyNativeHandle() = default;
};

namespace kytyp {

// One item of an object list as a session gives it.
struct ObjectInfoItem {
  std::map<int, std::u16string> attributes;
  int partitionKind = 0;
  std::u16string partitionText;
  bool operator==(const ObjectInfoItem&) const = default;
};

// The object list of one owner.
struct ObjectInfoList {
  std::vector<ObjectInfoItem> items;
  std::map<int, std::u16string> titleBlock; // item -100
  int performances = 1;
  kyrWorkID ownerId; // what getOwnerId answers
  std::vector<std::pair<kyrWorkID, std::u16string>> filePaths;
  std::vector<std::pair<std::u16string, std::vector<kyrWorkID>>> keyObjects; // findObjects
  int updatesBegun = 0;
  int updatesEnded = 0;
};

// The list of an owner (the null id: the active model's own), made empty on first use.
KYTYP_API ObjectInfoList& EditObjectInfo(const kyrWorkID& owner);
// The list of an owner, or none.
KYTYP_API std::optional<ObjectInfoList> FindObjectInfo(const kyrWorkID& owner);

} // namespace kytyp
