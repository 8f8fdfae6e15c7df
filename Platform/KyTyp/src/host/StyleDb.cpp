// The host database's styles objects (named records with a type name, a standard and a
// text) and the drafting standards they belong to, as XML.
#include "HostState.h"

#include <kywin/utf8.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace kytyp::host {
namespace {

// Keeps styles objects in memory, each an id with a list of records, next to one parsed XML
// document of drafting standards. A single Store, made and filled on first use, serves the COM
// classes and the free functions alike. The COM objects hold an object id and copies of records; a
// change reaches the store only when a record is committed, matched by its serial. Installing
// standards also makes an empty object for each id they name.
constexpr ULONGLONG k3dStylesObject = 0x50739F31B606BC92ull;
constexpr ULONGLONG kFallbackStylesObject = 0x4EB7C0045C6353C2ull;

constexpr const char16_t kBuiltInStandards[] = u"<?xml version=\"1.0\"?>\n"
                                               u"<DraftingStandards>\n"
                                               u"  <Standard Id=\"0\" Name=\"Standard 0\">\n"
                                               u"    <Styles/>\n"
                                               u"    <Specification>\n"
                                               u"      <SpecificationStylesObject UID=\"2D0F6A8B3C5E7194\"/>\n"
                                               u"    </Specification>\n"
                                               u"  </Standard>\n"
                                               u"  <Standard Id=\"1\" Name=\"Standard 1\">\n"
                                               u"    <Styles/>\n"
                                               u"    <Specification>\n"
                                               u"      <SpecificationStylesObject UID=\"61C4E2B09A7D3F58\"/>\n"
                                               u"    </Specification>\n"
                                               u"  </Standard>\n"
                                               u"  <Standard Id=\"2\" Name=\"Standard 2\">\n"
                                               u"    <Styles/>\n"
                                               u"  </Standard>\n"
                                               u"</DraftingStandards>\n";

struct Entry {
  // Given from Store::nextSerial, so it finds the record again after its neighbours were erased or
  // moved.
  unsigned serial = 0;
  DbRecordImage image;
};

struct Store {
  // An id counts as an existing object as soon as it is a key here, even with no records, so a
  // plain objects[id] is enough to create one.
  std::map<ULONGLONG, std::vector<Entry>> objects;
  unsigned nextSerial = 1;
  IXMLDOMDocument* standards = nullptr; // one reference
};

// A BSTR for the length of a call.
class Bstr {
public:
  explicit Bstr(const char16_t* text) : m_text(SysAllocString(text)) {}
  ~Bstr() { SysFreeString(m_text); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  operator BSTR() const { return m_text; }

private:
  BSTR m_text;
};

// Hexadecimal digits to an id; 0 for anything else.
ULONGLONG ParseHexId(const std::u16string& text) {
  // Sixteen digits fill the 64 bits; a longer text would push its first digits out.
  if (text.empty() || text.size() > 16)
    return 0;
  ULONGLONG id = 0;
  for (char16_t c : text) {
    int digit = -1;
    if (c >= u'0' && c <= u'9')
      digit = c - u'0';
    else if (c >= u'A' && c <= u'F')
      digit = c - u'A' + 10;
    else if (c >= u'a' && c <= u'f')
      digit = c - u'a' + 10;
    if (digit < 0)
      return 0;
    // Each digit moves the earlier ones up by four bits: "2D" gives 2, then 2 * 16 + 13 = 45.
    id = (id << 4) | static_cast<ULONGLONG>(digit);
  }
  return id;
}

// The ids of the styles objects the standards name; false when the document is none of
// drafting standards.
bool StandardsObjects(IXMLDOMDocument* document, std::vector<ULONGLONG>& ids, std::string& error) {
  IXMLDOMElement* root = nullptr;
  if (document->get_documentElement(&root) != S_OK || !root) {
    error = "no root element";
    return false;
  }
  IXMLDOMNodeList* list = nullptr;
  // The temporary Bstr lives to the end of the whole expression, so it outlasts the call. Finding
  // no matching attribute is no error: the ids then stay empty.
  const HRESULT hr = root->selectNodes(Bstr(u"Standard/Specification/SpecificationStylesObject/@UID"), &list);
  root->Release();
  if (FAILED(hr) || !list) {
    error = "the standards cannot be searched";
    return false;
  }
  LONG count = 0;
  list->get_length(&count);
  for (LONG i = 0; i < count; ++i) {
    IXMLDOMNode* node = nullptr;
    if (list->get_item(i, &node) != S_OK || !node)
      continue;
    BSTR text = nullptr;
    node->get_text(&text);
    node->Release();
    // SysStringLen of a null BSTR is 0, so a missing text becomes an empty one, which ParseHexId
    // turns into 0 and the test below drops.
    const ULONGLONG id = ParseHexId(std::u16string(text ? text : u"", SysStringLen(text)));
    SysFreeString(text);
    if (id != 0)
      ids.push_back(id);
  }
  list->Release();
  return true;
}

// Replaces the standards only after the new text was parsed and its ids were read; on failure the
// former document stays in place. Objects made for earlier standards are kept.
bool Install(Store& store, std::u16string_view xml, std::string& error) {
  IXMLDOMDocument* document = nullptr;
  if (FAILED(XmlDomCreateDocument(&document)) || !document) {
    error = "no memory for the standards";
    return false;
  }
  BSTR text = SysAllocStringLen(xml.data(), static_cast<UINT>(xml.size()));
  // A malformed text is reported through this flag, apart from the HRESULT, so both are looked at.
  VARIANT_BOOL ok = VARIANT_FALSE;
  const HRESULT loaded = text ? document->loadXML(text, &ok) : E_OUTOFMEMORY;
  SysFreeString(text);
  std::vector<ULONGLONG> ids;
  if (loaded == E_OUTOFMEMORY) {
    // Running out of memory says nothing of the file: it is said as what it is.
    error = "out of memory (the host has too little memory to read the standards)";
  } else if (ok != VARIANT_TRUE) {
    // The parser's reason: libxml2's for a malformed file (a positive code), or what the reader
    // refuses of a well-formed one (a document type declaration, more markup than it reads).
    LONG code = 1;
    std::string reason;
    if (IXMLDOMParseError* parse = nullptr; SUCCEEDED(document->get_parseError(&parse)) && parse) {
      BSTR text = nullptr;
      if (SUCCEEDED(parse->get_reason(&text)) && text)
        reason = kywin::Utf16ToUtf8(std::u16string(text, SysStringLen(text)));
      SysFreeString(text);
      parse->get_errorCode(&code);
      parse->Release();
    }
    // A negative code shows its reason alone. A positive one gets the prefix: code 5 with the
    // reason "x" gives "not well-formed XML (x)".
    error = code < 0 && !reason.empty() ? reason : "not well-formed XML" + (reason.empty() ? "" : " (" + reason + ")");
  } else if (StandardsObjects(document, ids, error)) {
    if (store.standards)
      store.standards->Release();
    // The reference from XmlDomCreateDocument passes to the store, which is why this branch
    // returns before the Release below.
    store.standards = document;
    // Makes the missing objects and leaves the records of existing ones as they are.
    for (ULONGLONG id : ids)
      store.objects[id];
    return true;
  }
  document->Release();
  return false;
}

// Ends with four objects: the two fixed ids and the two named by the built-in standards, as
// Standard 2 names none.
void Fill(Store& store) {
  store.objects[k3dStylesObject];
  store.objects[kFallbackStylesObject];
  std::string error;
  Install(store, kBuiltInStandards, error);
}

Store& GetStore() {
  static Store* store = [] {
    auto* made = new Store();
    // Fill takes the store as an argument because calling GetStore here would enter the
    // initialisation of the same static again. The store is never deleted, so it stays usable
    // while the program shuts down.
    Fill(*made);
    return made;
  }();
  return *store;
}

// The pointer survives the adding of other objects, since a std::map does not move its elements,
// but not ResetStyleDb.
std::vector<Entry>* FindObject(ULONGLONG id) {
  auto& objects = GetStore().objects;
  const auto it = objects.find(id);
  return it == objects.end() ? nullptr : &it->second;
}

HRESULT OutText(const std::u16string& text, KyrStringW* out) {
  if (!out)
    return E_POINTER;
  *out = text.c_str();
  return S_OK;
}

// A working copy of one record: the setters change only m_image, and commit writes it to the
// store.
class DbRecord final : public Counted<IKyDbRecord, &IID_IKyDbRecord> {
public:
  DbRecord(ULONGLONG object, unsigned serial, DbRecordImage image)
      : m_object(object), m_serial(serial), m_image(std::move(image)) {}

  HRESULT getName(KyrStringW* name) override { return OutText(m_image.name, name); }
  HRESULT setName(const WCHAR* name) override {
    m_image.name = ToU16(name);
    return S_OK;
  }
  HRESULT getTypeName(KyrStringW* typeName) override { return OutText(m_image.typeName, typeName); }
  int getStandard() override { return m_image.standard; }
  HRESULT setStandard(int standard) override {
    m_image.standard = standard;
    return S_OK;
  }
  HRESULT getText(KyrStringW* text) override { return OutText(m_image.text, text); }
  HRESULT setText(const WCHAR* text) override {
    m_image.text = ToU16(text);
    return S_OK;
  }
  HRESULT commit() override {
    host::Record("IKyDbRecord::commit", {ArgText(m_image.name.c_str())});
    std::vector<Entry>* records = FindObject(m_object);
    if (!records)
      return E_FAIL;
    // A first commit appends the record and keeps its new serial, so the next one overwrites that
    // entry. When the entry has gone from the store meanwhile, commit gives E_FAIL.
    if (m_serial == 0) {
      m_serial = GetStore().nextSerial++;
      records->push_back(Entry{m_serial, m_image});
      return S_OK;
    }
    for (Entry& entry : *records)
      if (entry.serial == m_serial) {
        entry.image = m_image;
        return S_OK;
      }
    return E_FAIL;
  }
  HRESULT erase() override {
    host::Record("IKyDbRecord::erase", {ArgText(m_image.name.c_str())});
    if (std::vector<Entry>* records = FindObject(m_object))
      std::erase_if(*records, [this](const Entry& entry) { return entry.serial == m_serial; });
    // Back to unstored, so a later commit adds the record anew at the end. Erasing an unstored
    // record removes nothing, since serials in the store start at 1.
    m_serial = 0;
    return S_OK;
  }

private:
  ULONGLONG m_object;
  unsigned m_serial; // 0 until stored
  DbRecordImage m_image;
};

// A snapshot of the object's records, so later commits and erasures do not change its count or its
// items.
class RecordList final : public Counted<IKyDbRecordList, &IID_IKyDbRecordList> {
public:
  RecordList(ULONGLONG object, std::vector<Entry> entries) : m_object(object), m_entries(std::move(entries)) {}

  int getCount() override { return static_cast<int>(m_entries.size()); }
  HRESULT getItem(int index, IKyDbRecord** record) override {
    if (!record)
      return E_POINTER;
    *record = nullptr;
    if (index < 0 || static_cast<size_t>(index) >= m_entries.size())
      return E_INVALIDARG;
    // Each call makes a separate copy with the same serial, so of two copies changed independently
    // the one committed last is kept.
    const Entry& entry = m_entries[static_cast<size_t>(index)];
    *record = new DbRecord(m_object, entry.serial, entry.image);
    return S_OK;
  }
  // The new record does not join this list; it enters the store with its first commit.
  HRESULT addItem(IKyDbRecord** record) override {
    host::Record("IKyDbRecordList::addItem", {});
    if (!record)
      return E_POINTER;
    *record = new DbRecord(m_object, 0, DbRecordImage());
    return S_OK;
  }

private:
  ULONGLONG m_object;
  std::vector<Entry> m_entries;
};

class StylesObject final : public Counted<IKyDbObject, &IID_IKyDbObject> {
public:
  explicit StylesObject(ULONGLONG id) : m_id(id) {}

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (out && iid == IID_IKyDbNode) {
      *out = static_cast<IKyDbNode*>(this);
      AddRef();
      return S_OK;
    }
    return Counted::QueryInterface(iid, out);
  }
  HRESULT getName(KyrStringW* name) override { return OutText(u"SpecificationStylesObject", name); }
  HRESULT getId(DbId* id) override {
    if (!id)
      return E_POINTER;
    *id = DbIdFromBits(m_id);
    return S_OK;
  }
  HRESULT getChildren(int kind, DWORD flags, IKyDbRecordList** list) override {
    host::Record("IKyDbObject::getChildren", {ArgInt(kind), ArgHex(flags)});
    if (!list)
      return E_POINTER;
    *list = nullptr;
    const std::vector<Entry>* records = FindObject(m_id);
    if (!records)
      return E_FAIL;
    *list = new RecordList(m_id, *records);
    return S_OK;
  }

private:
  ULONGLONG m_id;
};

} // namespace

IKyDbNode* OpenDbObject(const DbId& id) {
  const ULONGLONG bits = id.AsBits();
  // An unknown id gives null instead of creating the object.
  if (!FindObject(bits))
    return nullptr;
  return static_cast<IKyDbNode*>(new StylesObject(bits));
}

IXMLDOMNode* StylesNodeOf(int standard) {
  IXMLDOMDocument* standards = GetStore().standards;
  if (!standards)
    return nullptr;
  // number() compares values, not spelling, so an Id of "01" is found for standard 1.
  const std::u16string query = u"/*/Standard[number(@Id)=" + ArgInt(standard) + u"]/Styles";
  IXMLDOMNode* node = nullptr;
  if (standards->selectSingleNode(Bstr(query.c_str()), &node) != S_OK)
    return nullptr;
  return node;
}

void ResetStyleDb() {
  Store& store = GetStore();
  if (store.standards)
    store.standards->Release();
  // The store holds the document as a plain pointer, so the assignment alone would lose the
  // reference released above. Serials start at 1 again.
  store = Store();
  Fill(store);
}

} // namespace kytyp::host

namespace kytyp {

using namespace host;

DbId DbIdFromBits(ULONGLONG bits) {
  double value = 0;
  // Copies the bits as they stand; converting the number to a double would round large ids.
  std::memcpy(&value, &bits, sizeof value);
  DbId id;
  id.SetFromDouble(value);
  return id;
}

void AddDbObject(ULONGLONG id) { GetStore().objects[id]; }

void AddDbRecord(ULONGLONG id, const DbRecordImage& record) {
  Store& store = GetStore();
  store.objects[id].push_back(Entry{store.nextSerial++, record});
}

// No value means that the object is unknown, an empty list that it has no records.
std::optional<std::vector<DbRecordImage>> DbRecords(ULONGLONG id) {
  const std::vector<Entry>* records = FindObject(id);
  if (!records)
    return std::nullopt;
  std::vector<DbRecordImage> images;
  for (const Entry& entry : *records)
    images.push_back(entry.image);
  return images;
}

std::vector<ULONGLONG> DbObjectIds() {
  std::vector<ULONGLONG> ids;
  for (const auto& [id, records] : GetStore().objects)
    ids.push_back(id);
  return ids;
}

void SetDbRecords(ULONGLONG id, const std::vector<DbRecordImage>& records) {
  Store& store = GetStore();
  std::vector<Entry>& entries = store.objects[id];
  entries.clear();
  // The records get new serials even when their content is the same, so a DbRecord read before
  // this no longer finds its entry on commit.
  for (const DbRecordImage& record : records)
    entries.push_back(Entry{store.nextSerial++, record});
}

bool SetDraftingStandards(std::u16string_view xml, std::string* error) {
  std::string reason;
  const bool ok = Install(GetStore(), xml, reason);
  if (!ok && error)
    *error = reason;
  return ok;
}

std::u16string BuiltInDraftingStandards() { return kBuiltInStandards; }

} // namespace kytyp
