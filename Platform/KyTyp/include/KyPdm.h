// The host's gateway to the Fabrivo PDM product, its file object, and the host's document tree:
// host components made by class id (IKyObjManager::createObject, then QueryInterface for the
// interface of the same id). The stand-in keeps the PDM documents and the tree in memory for the
// session (KyPdmHost.h), outside any drawing, and records every call with the host's others.
#pragma once

#include <KYRTypes.h>
#include <KYRVariant.h>
#include <KyrString.h>

// {50EF2BE1-642C-4714-AABD-C291FF37ACDE}
inline constexpr CLSID CLSID_FbvPdmGateway = {
    0x50EF2BE1, 0x642C, 0x4714, {0xAA, 0xBD, 0xC2, 0x91, 0xFF, 0x37, 0xAC, 0xDE}};
inline constexpr IID IID_IFbvPdmGateway = CLSID_FbvPdmGateway;
// {1B0BADD9-D381-49A7-B871-922767BC0889}
inline constexpr CLSID CLSID_KyFileObject = {
    0x1B0BADD9, 0xD381, 0x49A7, {0xB8, 0x71, 0x92, 0x27, 0x67, 0xBC, 0x08, 0x89}};
inline constexpr IID IID_IKyFileObject = CLSID_KyFileObject;
// {5BD56B97-0AE9-45B1-8A01-44F6B22D4F04}
inline constexpr CLSID CLSID_KyDocTree = {0x5BD56B97, 0x0AE9, 0x45B1, {0x8A, 0x01, 0x44, 0xF6, 0xB2, 0x2D, 0x4F, 0x04}};
inline constexpr IID IID_IKyDocTree = CLSID_KyDocTree;
// The interface of the tree's nodes and of its attribute definitions (not creatable by id).
inline constexpr IID IID_IKyDocTreeNode = {
    0x5BD56B98, 0x0AE9, 0x45B1, {0x8A, 0x01, 0x44, 0xF6, 0xB2, 0x2D, 0x4F, 0x04}};
inline constexpr IID IID_IKyDocTreeAttribute = {
    0x5BD56B99, 0x0AE9, 0x45B1, {0x8A, 0x01, 0x44, 0xF6, 0xB2, 0x2D, 0x4F, 0x04}};

// A file of the PDM product, by its path.
struct IKyFileObject : IUnknown {
  // Negative when the path is not accepted (empty).
  virtual int SetPath(const WCHAR* path) = 0;

protected:
  ~IKyFileObject() = default;
};

// The gateway: an open document of the product and a current item of it.
struct IFbvPdmGateway : IUnknown {
  // Opens the document of that designation and name, making it when there is none; its id, or
  // a negative value when it can be neither opened nor made.
  virtual int OpenDocument(const WCHAR* designation, const WCHAR* name, int flags) = 0;
  virtual int GetDocumentId() = 0;
  virtual void GetDocumentText(KyrStringW* text) = 0;
  virtual int GetDocumentKey() = 0;
  // The item of that mark and name in the open document (made when there is none) becomes the
  // current one: its id, or a negative value on failure (no document open).
  virtual int AddItem(const WCHAR* mark, const WCHAR* name) = 0;
  virtual void SetItemPartition(const WCHAR* partition) = 0;
  virtual void SetItemFormat(const WCHAR* format) = 0;
  virtual void SetItemZone(const WCHAR* zone) = 0;
  virtual void SetItemCount(double count, int unit) = 0;
  virtual void SetItemNote(const WCHAR* note, int kind) = 0;
  virtual void SetItemMass(double mass) = 0;
  virtual void SetItemPosition(const WCHAR* position, int kind) = 0;
  virtual void SetItemStandard(const WCHAR* standard) = 0;
  virtual void SetItemCode(const WCHAR* code) = 0;
  virtual void SetItemMaterial(const WCHAR* material) = 0;
  virtual void SetItemAttribute(const WCHAR* name, const WCHAR* value) = 0;
  virtual void SaveItem() = 0;
  // The current item's file object (with a reference), or null when it has none.
  virtual void GetItemFile(IKyFileObject** file) = 0;
  virtual void SetItemFile(IKyFileObject* file) = 0;
  virtual int GetItemId() = 0;
  virtual KyrStringW* GetItemDesignation(KyrStringW* out) = 0;
  virtual KyrStringW* GetItemName(KyrStringW* out) = 0;
  // The walk over the open document's items: the item's id, negative when there is none (more).
  virtual int FirstItem() = 0;
  virtual int NextItem() = 0;
  // Removes the current item; NextItem goes on with the one after it.
  virtual void DeleteItem() = 0;

protected:
  ~IFbvPdmGateway() = default;
};

// An attribute known to the tree.
struct IKyDocTreeAttribute : IUnknown {
  virtual KyrStringW* GetName(KyrStringW* out) = 0;

protected:
  ~IKyDocTreeAttribute() = default;
};

// A node of the document tree: a kind text, a name, a parent, an order and named attributes.
struct IKyDocTreeNode : IUnknown {
  virtual void SetParent(IKyDocTreeNode* parent) = 0;
  virtual void SetName(const WCHAR* name) = 0;
  virtual void SetOrder(double order) = 0;
  virtual void SetKind(int kind) = 0;
  // flag 0: the node's own data; 1: a field copied from elsewhere.
  virtual void SetAttribute(const WCHAR* name, const KYRVariant& value, int flag) = 0;
  virtual GUID GetId() = 0;
  // Made in this session and not committed yet.
  virtual bool IsNew() = 0;
  virtual void ClearChildren(int deep, int attributes) = 0;
  virtual void Update(int deep, int attributes) = 0;
  virtual void Save() = 0;

protected:
  ~IKyDocTreeNode() = default;
};

struct IKyDocTree : IUnknown {
  // Non-zero while another user holds the tree.
  virtual int IsLocked() = 0;
  virtual void GetRoot(IKyDocTreeNode** root) = 0;
  virtual void CreateNode(IKyDocTreeNode** node, const WCHAR* kind) = 0;
  // The definition of the attribute of that name; null when the tree has none.
  virtual void FindAttribute(IKyDocTreeAttribute** definition, const WCHAR* name, int flags) = 0;
  // The node whose attribute "Designation" is that text; null when none.
  virtual void FindByDesignation(IKyDocTreeNode** node, const WCHAR* designation) = 0;
  virtual void Commit() = 0;

protected:
  ~IKyDocTree() = default;
};
