// Named styles in the host's database.

#include "Style/SpcStyleStorage.h"

#include "Specification/SpcFields.h"
#include "Specification/SpcHost.h"
#include "Style/SpcStyleText.h"
#include "resource.h"

#include <KyrPtr.h>
#include <KyrSpcExports.h>
#include <KyrStream.h>
#include <oleauto.h>

#include <cstring>
#include <type_traits>

namespace {

using DbObjectPtr = MComQIPtr<IKyDbObject, &IID_IKyDbObject>;
using ElementPtr = MComQIPtr<IXMLDOMElement, &IID_IXMLDOMElement>;
using StreamPtr = MComQIPtr<IKyrStream, &IID_IKyrStream>;

// The browser opens database objects by their id.
constexpr DWORD kOpenObject = 4096;

// A BSTR for the length of a call.
class Bstr {
public:
  // A temporary made in an argument list lives until the end of that full expression, so the
  // callee may read the text during the call but must not keep the pointer.
  explicit Bstr(const WCHAR* text) : m_text(SysAllocString(text)) {}
  ~Bstr() { SysFreeString(m_text); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  operator BSTR() const { return m_text; }

private:
  BSTR m_text;
};

// The UID that the current drafting standard's description names; 0 when there is none.
ULONGLONG StandardStylesObjectId() {
  if (!gpKyStyleManager)
    return 0;
  IXMLDOMNode* styles = gpKyStyleManager->getStylesNode(1);
  if (!styles)
    return 0;
  IXMLDOMNode* found = nullptr;
  // The path is relative to the styles node and climbs one level first. A path without a match is
  // a success code in MSXML, so the pointer is tested below and not the result.
  styles->selectSingleNode(Bstr(u"../Specification/SpecificationStylesObject"), &found);
  styles->Release();
  if (!found)
    return 0;
  // The reference in found is given back on the next line, so from there on element has to live on
  // the one its own query took. It is null when the node is not an element.
  const ElementPtr element(found);
  found->Release();
  ULONGLONG id = 0;
  if (element) {
    VARIANT value;
    VariantInit(&value);
    // A missing attribute answers S_FALSE, which SUCCEEDED would let through, hence the exact
    // comparison. The type and length checks keep a value that is no text, or an empty one, away
    // from the parser, and id stays 0.
    if (element->getAttribute(Bstr(u"UID"), &value) == S_OK && value.vt == VT_BSTR && SysStringLen(value.bstrVal) > 0)
      ParseNodeIdHex(&id, value.bstrVal);
    VariantClear(&value);
  }
  return id;
}

int CurrentStandard() { return gpKyStyleManager ? gpKyStyleManager->getCurrentStandard() : 0; }

// The host's id of a database node carries the 64-bit pattern of the node id.
DbId NodeIdToDbId(ULONGLONG bits) {
  // The bits are copied, not converted: 0x3FF0000000000000 becomes the double 1.0, while a numeric
  // cast would give about 4.6e18 and so a different id.
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  DbId id;
  id.SetFromDouble(value);
  return id;
}

// The records of the styles object, with a reference; null without one.
IKyDbRecordList* OpenStyleRecords() {
  if (!gpKyBrowser)
    return nullptr;
  ULONGLONG nodeId = 0;
  GetStylesNodeId(&nodeId);
  IKyDbNode* node = gpKyBrowser->openNodeById(nullptr, NodeIdToDbId(nodeId), kOpenObject);
  if (!node)
    return nullptr;
  const DbObjectPtr object(node);
  node->Release();
  IKyDbRecordList* list = nullptr;
  if (!object || FAILED(object->getChildren(-1, 0, &list)))
    return nullptr;
  return list;
}

bool Equal(const KyrStringW& a, const WCHAR* b) { return std::u16string_view(static_cast<const WCHAR*>(a)) == b; }

} // namespace

void GetStylesNodeId(ULONGLONG* id) {
  if (!id)
    return;
  *id = 0;
  // Zero stands for "not found yet" at each stage, so a source that yields nothing simply hands
  // over to the next one. The order of the three steps is their priority.
  if (SpcHostType() == KY_HOST_3D_MODELLING)
    ParseNodeIdHex(id, kStylesObject3d);
  if (*id == 0)
    *id = StandardStylesObjectId();
  if (*id == 0)
    ParseNodeIdHex(id, kStylesObjectFallback);
}

IKyDbRecord* FindStyleRecord(const WCHAR* name, bool create) {
  if (!name)
    return nullptr;
  const int standard = CurrentStandard();
  IKyDbRecordList* list = OpenStyleRecords();
  if (!list)
    return nullptr;
  IKyDbRecord* answer = nullptr;
  const int count = list->getCount();
  // The loop ends at the first match, so of two records with one name the earlier wins. The
  // standard is not compared. The reference of the match passes to answer, and those of the others
  // are given back at once.
  for (int i = 0; i < count && !answer; ++i) {
    IKyDbRecord* record = nullptr;
    if (FAILED(list->getItem(i, &record)) || !record)
      continue;
    KyrStringW recordName;
    if (SUCCEEDED(record->getName(&recordName)) && Equal(recordName, name))
      answer = record;
    else
      record->Release();
  }
  // A new record gets its name and standard here but no text and no commit; SaveStyleToStorage
  // adds both.
  if (!answer && create && SUCCEEDED(list->addItem(&answer)) && answer) {
    answer->setName(name);
    answer->setStandard(standard);
  }
  list->Release();
  return answer;
}

int ListStyleNames(KyrArray<KyrStringW>& names, KyrStringW& defaultName, bool all) {
  // The default name is loaded before the records are opened, so the caller has it even when there
  // is no styles object and the list stays empty.
  LoadCaption(&defaultName, IDS_STYLE_SIMPLE);
  names.RemoveAll();
  const int standard = CurrentStandard();
  IKyDbRecordList* list = OpenStyleRecords();
  if (!list)
    return 0;
  const int count = list->getCount();
  for (int i = 0; i < count; ++i) {
    IKyDbRecord* record = nullptr;
    if (FAILED(list->getItem(i, &record)) || !record)
      continue;
    KyrStringW typeName;
    KyrStringW name;
    record->getTypeName(&typeName);
    record->getName(&name);
    const bool style = !Equal(typeName, u"DataStorage") && !Equal(typeName, u"Header") && name.GetLength() > 0;
    if (style && (all || StyleMatchesStandard(standard, record->getStandard())))
      names.Add(name);
    record->Release();
  }
  list->Release();
  return 0;
}

bool SaveStyleToStorage(const WCHAR* name, ISpecificationStyle* style) {
  IKyDbRecord* record = FindStyleRecord(name, true);
  if (!record)
    return false;
  bool saved = false;
  if (!style) {
    saved = SUCCEEDED(record->erase());
  } else {
    StreamPtr stream;
    // The style is written to a stream first and the record is touched only after that worked, so
    // a style that fails to write leaves the text of an existing record alone.
    if (SUCCEEDED(kyrCreateStream(stream, 0)) && stream && style->Write(stream) == S_OK) {
      KyrStringW text;
      if (SUCCEEDED(stream->saveToText(&text))) {
        KyrStringW stored(kStyleStreamPrefix);
        stored += text;
        // A record the host did not keep is no saved style.
        saved = SUCCEEDED(record->setText(stored)) && SUCCEEDED(record->commit());
      }
    }
  }
  record->Release();
  return saved;
}

// The host binds it by name through this type.
static_assert(std::is_same_v<decltype(&LoadStyle), PFN_LoadStyle>);

ISpecificationStyle* LoadStyle(const WCHAR* name) {
  KyrStringW text;
  // Without a record the text stays empty and takes the same way through StyleFromRecordText, so a
  // missing style and an unreadable one end in the same null answer.
  if (IKyDbRecord* record = FindStyleRecord(name, false)) {
    record->getText(&text);
    record->Release();
  }
  return StyleFromRecordText(text);
}
