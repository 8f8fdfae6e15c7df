// The 3D platform's object list of an assembly (IKyNativeGate::getNativeHandle): one item per
// component and performance, each with numbered text attributes and a partition; the owner's
// title block is item -100. A bill of materials reads it and writes edited values back.
#pragma once

#include <KyManagers.h>
#include <KyTypApi.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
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

// The text attributes of an item by number, as a map gives them (in the order of their numbers,
// one text per number), kept in one block: an item has a dozen at most and is read far more often
// than it is written, and a list of thousands of items would otherwise hold a heap node for each.
class ObjectInfoAttributes {
public:
  using value_type = std::pair<int, std::u16string>;
  using iterator = std::vector<value_type>::iterator;
  using const_iterator = std::vector<value_type>::const_iterator;

  ObjectInfoAttributes() = default;
  // As a map is made: of repeated numbers the first text counts.
  ObjectInfoAttributes(std::initializer_list<value_type> texts) {
    for (const value_type& text : texts)
      Insert(text.first, text.second);
  }
  ObjectInfoAttributes(const std::map<int, std::u16string>& texts) : texts_(texts.begin(), texts.end()) {}

  // The text of a number, made empty when the item has none.
  std::u16string& operator[](int number) {
    const iterator at = LowerBound(number);
    if (at != texts_.end() && at->first == number)
      return at->second;
    return texts_.emplace(at, number, std::u16string())->second;
  }
  const std::u16string& at(int number) const {
    const const_iterator found = find(number);
    if (found == texts_.end())
      throw std::out_of_range("ObjectInfoAttributes::at");
    return found->second;
  }
  iterator find(int number) {
    const iterator at = LowerBound(number);
    return at != texts_.end() && at->first == number ? at : texts_.end();
  }
  const_iterator find(int number) const {
    const const_iterator at =
        std::lower_bound(texts_.begin(), texts_.end(), number, [](const value_type& t, int n) { return t.first < n; });
    return at != texts_.end() && at->first == number ? at : texts_.end();
  }
  size_t count(int number) const { return find(number) == texts_.end() ? 0 : 1; }
  size_t erase(int number) {
    const iterator found = find(number);
    if (found == texts_.end())
      return 0;
    texts_.erase(found);
    return 1;
  }
  iterator begin() { return texts_.begin(); }
  iterator end() { return texts_.end(); }
  const_iterator begin() const { return texts_.begin(); }
  const_iterator end() const { return texts_.end(); }
  size_t size() const { return texts_.size(); }
  bool empty() const { return texts_.empty(); }
  void clear() { texts_.clear(); }
  bool operator==(const ObjectInfoAttributes&) const = default;

private:
  iterator LowerBound(int number) {
    return std::lower_bound(texts_.begin(), texts_.end(), number,
                            [](const value_type& t, int n) { return t.first < n; });
  }
  void Insert(int number, const std::u16string& text) {
    const iterator at = LowerBound(number);
    if (at == texts_.end() || at->first != number)
      texts_.emplace(at, number, text);
  }

  std::vector<value_type> texts_; // sorted by number, each number once
};

// One item of an object list as a session gives it.
struct ObjectInfoItem {
  ObjectInfoAttributes attributes;
  int partitionKind = 0;
  std::u16string partitionText;
  bool operator==(const ObjectInfoItem&) const = default;
};

// The object list of one owner.
struct ObjectInfoList {
  std::vector<ObjectInfoItem> items;
  ObjectInfoAttributes titleBlock; // item -100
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
