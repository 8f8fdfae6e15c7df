// The XML document object model on libxml2.
#include <kywin/utf8.h>
#include <msxml2.h>
#include <objbase.h>
#include <windows.h>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Parse and XPath errors are answered to the caller, never printed.
void Silent(void*, const char*, ...) {}
void SilentStructured(void*, xmlErrorPtr) {}
void Quiet() {
  xmlSetGenericErrorFunc(nullptr, Silent);
  xmlSetStructuredErrorFunc(nullptr, SilentStructured);
}

// Failures tests ask for: the countdown per operation. gArmed counts the entries, so that
// the calls of an import (several per value read) pass without the lock while none is set.
std::mutex gFailMutex;
std::map<std::string, int> gFailures;
std::atomic<size_t> gArmed{0};

bool Injected(const char* operation) {
  if (gArmed.load(std::memory_order_acquire) == 0)
    return false;
  std::lock_guard lock(gFailMutex);
  const auto it = gFailures.find(operation);
  if (it == gFailures.end() || --it->second > 0)
    return false;
  gFailures.erase(it);
  gArmed.store(gFailures.size(), std::memory_order_release);
  return true;
}

// Nothing outside the document is ever read: every request is counted and refused.
std::atomic<long> gExternalLoads{0};
xmlParserInputPtr RefuseExternal(const char*, const char*, xmlParserCtxtPtr) {
  ++gExternalLoads;
  return nullptr;
}

// libxml2's text (well-formed UTF-8 only) as bytes; NULL as the empty text.
std::string_view Chars(const xmlChar* text) { return text ? reinterpret_cast<const char*>(text) : ""; }

bool IsAscii(std::u16string_view text) {
  for (const char16_t c : text)
    if (c >= 0x80)
      return false;
  return true;
}

// Whether an ASCII text names what libxml2 holds as prefix ":" name (no prefix: the name
// alone), compared in place; a byte outside ASCII never matches.
bool SameAsciiName(std::u16string_view text, const xmlChar* prefix, const xmlChar* name) {
  size_t at = 0;
  const auto take = [&](const xmlChar* bytes) {
    for (const xmlChar* b = bytes; *b; ++b, ++at)
      if (at >= text.size() || text[at] != *b)
        return false;
    return true;
  };
  if (prefix && !(take(prefix) && at < text.size() && text[at++] == u':'))
    return false;
  return take(name) && at == text.size();
}

// A new BSTR of libxml2's text; ASCII is widened straight into it.
BSTR NewBstr(std::string_view bytes) {
  bool ascii = true;
  for (const char c : bytes)
    ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (!ascii) {
    const std::u16string wide = kywin::Utf8ToUtf16(bytes);
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  }
  BSTR out = SysAllocStringLen(nullptr, static_cast<UINT>(bytes.size()));
  if (out)
    for (size_t i = 0; i < bytes.size(); ++i)
      out[i] = static_cast<char16_t>(bytes[i]);
  return out;
}

HRESULT OutText(const std::u16string& text, BSTR* out) {
  if (!out)
    return E_POINTER;
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

// Node and attribute-map wrappers are made and dropped for every value an import reads: each
// thread keeps the last few freed blocks of a size for the next. Under AddressSanitizer every
// block goes back to the heap, so that a wrapper used after its release is still caught.
#if defined(__SANITIZE_ADDRESS__)
#define XMLDOM_POOL_WRAPPERS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define XMLDOM_POOL_WRAPPERS 0
#endif
#endif
#ifndef XMLDOM_POOL_WRAPPERS
#define XMLDOM_POOL_WRAPPERS 1
#endif

template <size_t SIZE> class WrapperBlocks {
public:
  static void* Take() {
#if XMLDOM_POOL_WRAPPERS
    FreeList& list = tList;
    (void)tDrain; // made with the thread's first block, drains the list when the thread ends
    if (list.head) {
      void* block = list.head;
      list.head = *static_cast<void**>(block);
      --list.count;
      return block;
    }
#endif
    return ::operator new(SIZE);
  }
  static void Give(void* block) noexcept {
#if XMLDOM_POOL_WRAPPERS
    FreeList& list = tList;
    (void)tDrain; // a thread whose first use is a release drains its list too
    if (!list.closed && list.count < kKept) {
      *static_cast<void**>(block) = list.head;
      list.head = block;
      ++list.count;
      return;
    }
#endif
    ::operator delete(block);
  }

private:
  static_assert(SIZE >= sizeof(void*));
  static constexpr size_t kKept = 64;
  // Plain data, so that it can be used until the thread's last moment.
  struct FreeList {
    void* head;
    size_t count;
    bool closed;
  };
  struct Drain {
    ~Drain() {
      tList.closed = true;
      while (tList.head) {
        void* next = *static_cast<void**>(tList.head);
        ::operator delete(tList.head);
        tList.head = next;
      }
      tList.count = 0;
    }
  };
  static thread_local FreeList tList;
  static thread_local Drain tDrain;
};
template <size_t SIZE> thread_local typename WrapperBlocks<SIZE>::FreeList WrapperBlocks<SIZE>::tList{};
template <size_t SIZE> thread_local typename WrapperBlocks<SIZE>::Drain WrapperBlocks<SIZE>::tDrain;

// The class-scope allocation of a wrapper class.
#define XMLDOM_WRAPPER_BLOCKS(CLASS)                                                            \
  static void* operator new(size_t size) {                                                      \
    return size == sizeof(CLASS) ? WrapperBlocks<sizeof(CLASS)>::Take() : ::operator new(size); \
  }                                                                                             \
  static void operator delete(void* block, size_t size) noexcept {                              \
    if (size == sizeof(CLASS))                                                                  \
      WrapperBlocks<sizeof(CLASS)>::Give(block);                                                \
    else                                                                                        \
      ::operator delete(block);                                                                 \
  }

// The parsed tree, freed with the last node that refers to it.
struct Tree {
  explicit Tree(xmlDocPtr d) : doc(d) {}
  ~Tree() { xmlFreeDoc(doc); }
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;
  xmlDocPtr doc;
};

HRESULT Wrap(const std::shared_ptr<Tree>& tree, xmlNodePtr node, IXMLDOMNode** out);

class NodeList final : public IXMLDOMNodeList {
public:
  NodeList(std::shared_ptr<Tree> tree, std::vector<xmlNodePtr> nodes)
      : m_tree(std::move(tree)), m_nodes(std::move(nodes)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out)
      return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IXMLDOMNodeList)
      return E_NOINTERFACE;
    *out = static_cast<IXMLDOMNodeList*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG refs = --m_refs;
    if (refs == 0)
      delete this;
    return refs;
  }
  HRESULT get_length(LONG* length) override {
    if (!length)
      return E_POINTER;
    if (Injected("get_length"))
      return E_FAIL;
    *length = static_cast<LONG>(m_nodes.size());
    return S_OK;
  }
  HRESULT get_item(LONG index, IXMLDOMNode** node) override {
    if (!node)
      return E_POINTER;
    *node = nullptr;
    if (Injected("get_item"))
      return E_FAIL;
    if (index < 0 || static_cast<size_t>(index) >= m_nodes.size())
      return S_FALSE;
    return Wrap(m_tree, m_nodes[static_cast<size_t>(index)], node);
  }

private:
  ~NodeList() = default;
  std::shared_ptr<Tree> m_tree;
  std::vector<xmlNodePtr> m_nodes;
  std::atomic<ULONG> m_refs{1};
};

// An ASCII element name and nothing else: XPath's name test on the child axis.
bool IsPlainName(std::u16string_view text) {
  const auto letter = [](char16_t c) { return c < 0x80 && std::isalpha(static_cast<unsigned char>(c)); };
  const auto digit = [](char16_t c) { return c < 0x80 && std::isdigit(static_cast<unsigned char>(c)); };
  if (text.empty() || !(letter(text[0]) || text[0] == u'_'))
    return false;
  for (const char16_t c : text)
    if (!(letter(c) || digit(c) || c == u'_' || c == u'-' || c == u'.'))
      return false;
  return true;
}

// Whether the node is a child element that a bare name selects: that name, in no namespace.
bool NamedChild(xmlNodePtr child, std::u16string_view name) {
  return child->type == XML_ELEMENT_NODE && !child->ns && SameAsciiName(name, nullptr, child->name);
}

// The nodes an expression selects relative to node, or only the first of them; false for an
// expression that is not XPath.
bool Evaluate(const std::shared_ptr<Tree>& tree, xmlNodePtr node, BSTR query, std::vector<xmlNodePtr>& nodes,
              bool firstOnly = false) {
  nodes.clear();
  if (!query)
    return false;
  const std::u16string_view text(query, SysStringLen(query));
  if (IsPlainName(text)) {
    // The child elements of that name in no namespace, in document order: what XPath selects
    // for a bare name, without a context of its own for every call (an import asks this for
    // every value it reads).
    for (xmlNodePtr child = node->children; child; child = child->next)
      if (NamedChild(child, text)) {
        nodes.push_back(child);
        if (firstOnly)
          break;
      }
    return true;
  }
  Quiet();
  const std::string expression = kywin::Utf16ToUtf8(text);
  xmlXPathContextPtr context = xmlXPathNewContext(tree->doc);
  if (!context)
    throw std::bad_alloc();
  xmlXPathObjectPtr found = xmlXPathNodeEval(node, reinterpret_cast<const xmlChar*>(expression.c_str()), context);
  const bool ok = found != nullptr;
  if (found && found->type == XPATH_NODESET && found->nodesetval)
    for (int i = 0; i < found->nodesetval->nodeNr && !(firstOnly && !nodes.empty()); ++i)
      if (found->nodesetval->nodeTab[i]->type != XML_NAMESPACE_DECL) // no tree nodes
        nodes.push_back(found->nodesetval->nodeTab[i]);
  xmlXPathFreeObject(found);
  xmlXPathFreeContext(context);
  return ok;
}

HRESULT OutValue(xmlNodePtr node, VARIANT* value) {
  if (!value)
    return E_POINTER;
  VariantInit(value);
  value->vt = VT_NULL;
  if (Injected("get_nodeValue"))
    return E_FAIL;
  if (node->type != XML_ATTRIBUTE_NODE && node->type != XML_TEXT_NODE && node->type != XML_CDATA_SECTION_NODE)
    return S_OK;
  // A text, and an attribute of one text (what libxml2 makes of a value without entity
  // references), are read in place; anything else is put together by libxml2.
  const xmlNodePtr only = node->type == XML_ATTRIBUTE_NODE ? node->children : node;
  if (only && (only == node || !only->next) && (only->type == XML_TEXT_NODE || only->type == XML_CDATA_SECTION_NODE)) {
    value->bstrVal = NewBstr(Chars(only->content));
  } else {
    xmlChar* content = xmlNodeGetContent(node);
    value->bstrVal = NewBstr(Chars(content));
    xmlFree(content);
  }
  if (!value->bstrVal)
    return E_OUTOFMEMORY;
  value->vt = VT_BSTR;
  return S_OK;
}

// The attribute's name as written: with its prefix.
std::string QualifiedName(xmlAttrPtr attribute) {
  std::string name = reinterpret_cast<const char*>(attribute->name);
  if (attribute->ns && attribute->ns->prefix)
    name = reinterpret_cast<const char*>(attribute->ns->prefix) + (":" + name);
  return name;
}

// The attributes of one element.
class AttributeMap final : public IXMLDOMNamedNodeMap {
public:
  XMLDOM_WRAPPER_BLOCKS(AttributeMap)
  AttributeMap(std::shared_ptr<Tree> tree, xmlNodePtr element) : m_tree(std::move(tree)), m_element(element) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out)
      return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IXMLDOMNamedNodeMap)
      return E_NOINTERFACE;
    *out = static_cast<IXMLDOMNamedNodeMap*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG refs = --m_refs;
    if (refs == 0)
      delete this;
    return refs;
  }
  HRESULT getNamedItem(BSTR name, IXMLDOMNode** item) override {
    if (!item)
      return E_POINTER;
    *item = nullptr;
    if (!name)
      return E_INVALIDARG;
    if (Injected("getNamedItem"))
      return E_FAIL;
    const std::u16string_view wide(name, SysStringLen(name));
    if (IsAscii(wide)) {
      for (xmlAttrPtr a = m_element->properties; a; a = a->next)
        if (SameAsciiName(wide, a->ns ? a->ns->prefix : nullptr, a->name))
          return Wrap(m_tree, reinterpret_cast<xmlNodePtr>(a), item);
      return S_FALSE;
    }
    const std::string key = kywin::Utf16ToUtf8(wide);
    for (xmlAttrPtr a = m_element->properties; a; a = a->next)
      if (QualifiedName(a) == key)
        return Wrap(m_tree, reinterpret_cast<xmlNodePtr>(a), item);
    return S_FALSE;
  }
  HRESULT get_length(LONG* length) override {
    if (!length)
      return E_POINTER;
    LONG n = 0;
    for (xmlAttrPtr a = m_element->properties; a; a = a->next)
      ++n;
    *length = n;
    return S_OK;
  }
  HRESULT get_item(LONG index, IXMLDOMNode** item) override {
    if (!item)
      return E_POINTER;
    *item = nullptr;
    xmlAttrPtr a = m_element->properties;
    for (LONG i = 0; a && i < index; ++i)
      a = a->next;
    if (index < 0 || !a)
      return S_FALSE;
    return Wrap(m_tree, reinterpret_cast<xmlNodePtr>(a), item);
  }

private:
  ~AttributeMap() = default;
  std::shared_ptr<Tree> m_tree;
  xmlNodePtr m_element;
  std::atomic<ULONG> m_refs{1};
};

// One node of a tree. Elements answer IXMLDOMElement too.
class Node final : public IXMLDOMElement {
public:
  XMLDOM_WRAPPER_BLOCKS(Node)
  Node(std::shared_ptr<Tree> tree, xmlNodePtr node) : m_tree(std::move(tree)), m_node(node) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out)
      return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IXMLDOMNode || (iid == IID_IXMLDOMElement && IsElement()))
      *out = static_cast<IXMLDOMElement*>(this);
    if (!*out)
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG refs = --m_refs;
    if (refs == 0)
      delete this;
    return refs;
  }

  HRESULT get_nodeName(BSTR* name) override { return OutText(kywin::Utf8ToUtf16(Chars(m_node->name)), name); }
  HRESULT get_nodeType(DOMNodeType* type) override {
    if (!type)
      return E_POINTER;
    switch (m_node->type) {
    case XML_ELEMENT_NODE: *type = NODE_ELEMENT; break;
    case XML_ATTRIBUTE_NODE: *type = NODE_ATTRIBUTE; break;
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE: *type = NODE_TEXT; break;
    default: *type = NODE_INVALID;
    }
    return S_OK;
  }
  HRESULT get_text(BSTR* text) override {
    xmlChar* content = xmlNodeGetContent(m_node);
    const HRESULT hr = OutText(kywin::Utf8ToUtf16(Chars(content)), text);
    xmlFree(content);
    return hr;
  }
  HRESULT get_parentNode(IXMLDOMNode** parent) override {
    if (!parent)
      return E_POINTER;
    *parent = nullptr;
    xmlNodePtr up = m_node->parent;
    if (!up || up->type != XML_ELEMENT_NODE)
      return S_FALSE;
    return Wrap(m_tree, up, parent);
  }
  HRESULT selectSingleNode(BSTR query, IXMLDOMNode** result) override {
    if (!result)
      return E_POINTER;
    *result = nullptr;
    if (Injected("selectSingleNode"))
      return E_FAIL;
    try {
      // A bare name (what an import asks for every value) stops at the first match.
      const std::u16string_view text(query ? query : u"", SysStringLen(query));
      if (query && IsPlainName(text)) {
        for (xmlNodePtr child = m_node->children; child; child = child->next)
          if (NamedChild(child, text))
            return Wrap(m_tree, child, result);
        return S_FALSE;
      }
      std::vector<xmlNodePtr> nodes;
      if (!Evaluate(m_tree, m_node, query, nodes, true))
        return E_INVALIDARG;
      return nodes.empty() ? S_FALSE : Wrap(m_tree, nodes.front(), result);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }
  HRESULT selectNodes(BSTR query, IXMLDOMNodeList** result) override {
    if (!result)
      return E_POINTER;
    *result = nullptr;
    if (Injected("selectNodes"))
      return E_FAIL;
    try {
      std::vector<xmlNodePtr> nodes;
      if (!Evaluate(m_tree, m_node, query, nodes))
        return E_INVALIDARG;
      *result = new NodeList(m_tree, std::move(nodes));
      return S_OK;
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }
  HRESULT get_nodeValue(VARIANT* value) override { return OutValue(m_node, value); }
  HRESULT get_attributes(IXMLDOMNamedNodeMap** attributes) override {
    if (!attributes)
      return E_POINTER;
    *attributes = nullptr;
    if (Injected("get_attributes"))
      return E_FAIL;
    if (!IsElement())
      return S_FALSE;
    try {
      *attributes = new AttributeMap(m_tree, m_node);
      return S_OK;
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }
  HRESULT getAttribute(BSTR name, VARIANT* value) override {
    if (!value)
      return E_POINTER;
    VariantInit(value);
    value->vt = VT_NULL;
    if (!name)
      return E_INVALIDARG;
    const std::string key = kywin::Utf16ToUtf8({name, SysStringLen(name)});
    xmlChar* text = xmlGetProp(m_node, reinterpret_cast<const xmlChar*>(key.c_str()));
    if (!text)
      return S_FALSE;
    const std::u16string wide = kywin::Utf8ToUtf16(Chars(text));
    xmlFree(text);
    value->bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    if (!value->bstrVal)
      return E_OUTOFMEMORY;
    value->vt = VT_BSTR;
    return S_OK;
  }

private:
  ~Node() = default;
  bool IsElement() const { return m_node->type == XML_ELEMENT_NODE; }
  std::shared_ptr<Tree> m_tree;
  xmlNodePtr m_node;
  std::atomic<ULONG> m_refs{1};
};

HRESULT Wrap(const std::shared_ptr<Tree>& tree, xmlNodePtr node, IXMLDOMNode** out) {
  try {
    *out = new Node(tree, node);
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

// Why a load failed, as the parse-error object reports it.
struct LoadError {
  LONG code = 0;
  std::u16string url, reason, source;
  LONG line = 0, column = 0;
};

constexpr size_t kMaxFileBytes = size_t{64} << 20;
constexpr int kMaxAttributes = 64;
// The most elements, attributes, comments, processing instructions and CDATA sections a document
// may hold: what a file makes is bounded as well as its bytes (a 64 MiB file of "<a/>" makes
// sixteen million elements, gigabytes in a tree), and a document at the bound takes a few hundred
// MB. Text nodes lie between these, so they are bounded with them.
constexpr size_t kMaxNodes = 2000000;
constexpr char16_t kTooManyNodes[] =
    u"the document holds more than 2000000 elements, attributes and other markup, more than is read";
// Error codes of our own refusals (libxml2's are positive numbers).
constexpr LONG kErrorUnread = -1, kErrorRefused = -2;

// How the file's characters are stored, as far as the markup scan needs: the width of a code
// unit and its byte order.
struct Units {
  int width = 1;
  bool bigEndian = false;
  size_t start = 0; // after a byte order mark
};

// The layout the first bytes show (a byte order mark, or "<" and "?" in one of the widths);
// false for EBCDIC, which the scan cannot read.
bool DetectUnits(const std::string& bytes, Units& units) {
  const auto at = [&](size_t i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0x100u; };
  if (at(0) == 0x00 && at(1) == 0x00 && at(2) == 0xFE && at(3) == 0xFF)
    units = {4, true, 4};
  else if (at(0) == 0xFF && at(1) == 0xFE && at(2) == 0x00 && at(3) == 0x00)
    units = {4, false, 4};
  else if (at(0) == 0xFE && at(1) == 0xFF)
    units = {2, true, 2};
  else if (at(0) == 0xFF && at(1) == 0xFE)
    units = {2, false, 2};
  else if (at(0) == 0x00 && at(1) == 0x00 && at(2) == 0x00 && at(3) == 0x3C)
    units = {4, true, 0};
  else if (at(0) == 0x3C && at(1) == 0x00 && at(2) == 0x00 && at(3) == 0x00)
    units = {4, false, 0};
  else if (at(0) == 0x00 && at(1) == 0x3C)
    units = {2, true, 0};
  else if (at(0) == 0x3C && at(1) == 0x00)
    units = {2, false, 0};
  else if (at(0) == 0x4C && at(1) == 0x6F && at(2) == 0xA7 && at(3) == 0x94)
    return false;
  else
    units = {1, false, at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF ? 3u : 0u};
  return true;
}

// The code units of a file, read one at a time.
class UnitReader {
public:
  UnitReader(const std::string& bytes, const Units& units) : m_bytes(bytes), m_units(units), m_at(units.start) {}
  bool AtEnd() const { return m_at + static_cast<size_t>(m_units.width) > m_bytes.size(); }
  size_t Offset() const { return m_at; }
  void Seek(size_t offset) { m_at = offset; }
  char32_t Peek() const {
    char32_t c = 0;
    for (int i = 0; i < m_units.width; ++i) {
      const int k = m_units.bigEndian ? i : m_units.width - 1 - i;
      c = (c << 8) | static_cast<unsigned char>(m_bytes[m_at + static_cast<size_t>(k)]);
    }
    return c;
  }
  char32_t Next() {
    const char32_t c = Peek();
    m_at += static_cast<size_t>(m_units.width);
    if (c == '\n')
      ++m_line;
    return c;
  }
  // Whether the text follows from here (ASCII); consumed when it does.
  bool Take(const char* text) {
    const size_t was = m_at;
    const LONG line = m_line;
    for (const char* p = text; *p; ++p)
      if (AtEnd() || Next() != static_cast<unsigned char>(*p)) {
        m_at = was;
        m_line = line;
        return false;
      }
    return true;
  }
  // Skips past the text; false when the file ends first.
  bool SkipPast(const char* text) {
    while (!AtEnd()) {
      if (Take(text))
        return true;
      Next();
    }
    return false;
  }
  LONG Line() const { return m_line; }

private:
  const std::string& m_bytes;
  Units m_units;
  size_t m_at;
  LONG m_line = 1;
};

bool IsBlank(char32_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A scan of the markup before libxml2 reads it: a document type declaration, or an element with
// more attributes than any document of ours has, is refused. Malformed markup is left to libxml2.
bool ScanMarkupBytes(const std::string& bytes, size_t start, LoadError& error);

bool ScanMarkup(const std::string& bytes, const Units& units, LoadError& error) {
  if (units.width == 1)
    return ScanMarkupBytes(bytes, units.start, error);
  UnitReader in(bytes, units);
  size_t nodes = 0;
  while (!in.AtEnd()) {
    if (in.Next() != '<')
      continue;
    const LONG line = in.Line();
    // Each markup but an end tag makes a node.
    if (!in.Take("/")) {
      if (++nodes > kMaxNodes) {
        error.code = kErrorRefused;
        error.reason = kTooManyNodes;
        error.line = line;
        return false;
      }
    } else {
      in.SkipPast(">");
      continue;
    }
    if (in.Take("!--")) {
      in.SkipPast("-->");
    } else if (in.Take("![CDATA[")) {
      in.SkipPast("]]>");
    } else if (in.Take("!DOCTYPE")) {
      error.code = kErrorRefused;
      error.reason = u"document type declarations are not accepted";
      error.line = line;
      return false;
    } else if (in.Take("?")) {
      in.SkipPast("?>");
    } else {
      std::u16string name;
      while (!in.AtEnd() && !IsBlank(in.Peek()) && in.Peek() != '/' && in.Peek() != '>' && name.size() < 200) {
        const char32_t c = in.Next();
        name += c < 0x10000 ? static_cast<char16_t>(c) : u'?';
      }
      int attributes = 0;
      char32_t quote = 0;
      while (!in.AtEnd()) {
        const char32_t c = in.Next();
        if (quote) {
          quote = c == quote ? 0 : quote;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '=') {
          if (++attributes > kMaxAttributes) {
            error.code = kErrorRefused;
            error.reason = u"element <" + name + u"> has more than " +
                           kywin::Utf8ToUtf16(std::to_string(kMaxAttributes)) + u" attributes";
            error.line = line;
            return false;
          }
          if (++nodes > kMaxNodes) {
            error.code = kErrorRefused;
            error.reason = kTooManyNodes;
            error.line = line;
            return false;
          }
        } else if (c == '>' || c == '<') {
          break;
        }
      }
    }
  }
  return true;
}

// ScanMarkup over one-byte units, the usual case: the same steps on the bytes themselves,
// with the line counted only for a refusal.
bool ScanMarkupBytes(const std::string& bytes, size_t start, LoadError& error) {
  const char* const first = bytes.data() + std::min(start, bytes.size());
  const char* const end = bytes.data() + bytes.size();
  const char* p = first;
  const auto take = [&](std::string_view text) {
    if (static_cast<size_t>(end - p) < text.size() || std::memcmp(p, text.data(), text.size()) != 0)
      return false;
    p += text.size();
    return true;
  };
  const auto skipPast = [&](std::string_view text) {
    const char* found = std::search(p, end, text.begin(), text.end());
    p = found == end ? end : found + text.size();
  };
  const auto refuse = [&](const char* open, std::u16string reason) {
    error.code = kErrorRefused;
    error.reason = std::move(reason);
    error.line = static_cast<LONG>(1 + std::count(first, open, '\n'));
    return false;
  };
  size_t nodes = 0;
  while (p < end) {
    const char* open = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p)));
    if (!open)
      break;
    p = open + 1;
    // Each markup but an end tag makes a node.
    if (take("/")) {
      skipPast(">");
      continue;
    }
    if (++nodes > kMaxNodes)
      return refuse(open, kTooManyNodes);
    if (take("!--")) {
      skipPast("-->");
    } else if (take("![CDATA[")) {
      skipPast("]]>");
    } else if (take("!DOCTYPE")) {
      return refuse(open, u"document type declarations are not accepted");
    } else if (take("?")) {
      skipPast("?>");
    } else {
      const char* const name = p;
      while (p < end && !IsBlank(static_cast<unsigned char>(*p)) && *p != '/' && *p != '>' && p - name < 200)
        ++p;
      const char* const nameEnd = p;
      int attributes = 0;
      char quote = 0;
      while (p < end) {
        if (quote) {
          const char* close = static_cast<const char*>(std::memchr(p, quote, static_cast<size_t>(end - p)));
          p = close ? close + 1 : end;
          quote = 0;
          continue;
        }
        while (p < end && *p != '"' && *p != '\'' && *p != '=' && *p != '>' && *p != '<')
          ++p;
        if (p == end)
          break;
        const char c = *p++;
        if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '=') {
          if (++attributes > kMaxAttributes) {
            std::u16string wide;
            for (const char* n = name; n < nameEnd; ++n)
              wide += static_cast<char16_t>(static_cast<unsigned char>(*n));
            return refuse(open, u"element <" + wide + u"> has more than " +
                                    kywin::Utf8ToUtf16(std::to_string(kMaxAttributes)) + u" attributes");
          }
          if (++nodes > kMaxNodes)
            return refuse(open, kTooManyNodes);
        } else if (c == '>' || c == '<') {
          break;
        }
      }
    }
  }
  return true;
}

// The line of the file, at most 200 characters of it.
std::u16string SourceLine(const std::string& bytes, const Units& units, LONG line) {
  UnitReader in(bytes, units);
  while (!in.AtEnd() && in.Line() < line)
    in.Next();
  std::u16string text;
  if (units.width == 1) {
    std::string raw;
    while (!in.AtEnd() && in.Peek() != '\n' && raw.size() < 800)
      raw += static_cast<char>(in.Next());
    // Ill-formed bytes become U+FFFD, and so does a NUL, which would end the text.
    text = kywin::Utf8ToUtf16(raw);
    std::replace(text.begin(), text.end(), u'\0', u'\uFFFD');
  } else {
    while (!in.AtEnd() && in.Peek() != '\n' && text.size() < 200) {
      const char32_t c = in.Next();
      text += c < 0x10000 ? static_cast<char16_t>(c) : u'\xFFFD';
    }
  }
  if (!text.empty() && text.back() == u'\r')
    text.pop_back();
  if (text.size() > 200)
    text.resize(200);
  return text;
}

// libxml2's first error of one parse, and whether a document type declaration stopped it.
struct ParseState {
  bool doctype = false;
  bool hasError = false;
  std::string message;
  int line = 0, column = 0, code = 0;
};

void CollectError(void* context, xmlErrorPtr error) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
  auto* state = static_cast<ParseState*>(ctxt->_private);
  if (!state || state->hasError || !error)
    return;
  state->hasError = true;
  state->code = error->code;
  state->message = error->message ? error->message : "";
  while (!state->message.empty() && (state->message.back() == '\n' || state->message.back() == ' '))
    state->message.pop_back();
  state->line = error->line;
  state->column = error->int2;
}

void RefuseDoctype(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
  if (auto* state = static_cast<ParseState*>(ctxt->_private))
    state->doctype = true;
  xmlStopParser(ctxt);
}

// The bytes still to hand to libxml2.
struct MemoryInput {
  const char* at;
  const char* end;
};

int ReadMemoryInput(void* context, char* buffer, int length) {
  auto* input = static_cast<MemoryInput*>(context);
  const size_t n = std::min(static_cast<size_t>(length < 0 ? 0 : length), static_cast<size_t>(input->end - input->at));
  std::memcpy(buffer, input->at, n);
  input->at += n;
  return static_cast<int>(n);
}

// Parses the bytes (encoding: forced, or null for the file's own) into a document, or null with
// the error.
xmlDocPtr ParseBytes(const std::string& bytes, const std::string& url, const char* encoding, LoadError& error) {
  Quiet();
  Units units;
  if (!encoding && !DetectUnits(bytes, units)) {
    error.code = kErrorRefused;
    error.reason = u"the file's encoding is not supported";
    error.line = 1;
    return nullptr;
  }
  if (!ScanMarkup(bytes, units, error)) {
    error.source = SourceLine(bytes, units, error.line);
    return nullptr;
  }
  if (bytes.size() > 0x7FFFFFFF) {
    error.code = kErrorUnread;
    error.reason = u"the document is too large";
    return nullptr;
  }
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt)
    throw std::bad_alloc();
  // Only for this parse: other readers of libxml2 in the process keep their own loader.
  const xmlExternalEntityLoader previous = xmlGetExternalEntityLoader();
  xmlSetExternalEntityLoader(RefuseExternal);
  ParseState state;
  ctxt->_private = &state;
  ctxt->sax->serror = CollectError;
  ctxt->sax->internalSubset = RefuseDoctype;
  // Handed over in pieces, as libxml2 reads a file: from memory it would first copy all of it.
  MemoryInput input{bytes.data(), bytes.data() + bytes.size()};
  xmlDocPtr doc = xmlCtxtReadIO(ctxt, ReadMemoryInput, nullptr, &input, url.empty() ? nullptr : url.c_str(), encoding,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  xmlSetExternalEntityLoader(previous);
  xmlFreeParserCtxt(ctxt);
  // libxml2 stops where an allocation failed and calls it an error of the document: it is none.
  if (state.hasError && state.code == XML_ERR_NO_MEMORY) {
    xmlFreeDoc(doc);
    throw std::bad_alloc();
  }
  const bool refused = state.doctype || (doc && (doc->intSubset || doc->extSubset));
  if (doc && !refused && xmlDocGetRootElement(doc))
    return doc;
  xmlFreeDoc(doc);
  if (refused) {
    error.code = kErrorRefused;
    error.reason = u"document type declarations are not accepted";
  } else if (state.hasError && state.message.rfind("Excessive depth in document", 0) == 0) {
    // libxml2's own words send the user to a parser option: the depth is this reader's bound.
    const size_t digits = state.message.find_first_of("0123456789");
    const std::string depth =
        digits == std::string::npos
            ? "256"
            : state.message.substr(digits, state.message.find_first_not_of("0123456789", digits) - digits);
    error.code = kErrorRefused;
    error.reason = u"its elements are nested deeper than " + kywin::Utf8ToUtf16(depth) + u" levels, more than is read";
  } else if (state.hasError) {
    error.code = state.code;
    error.reason = kywin::Utf8ToUtf16(state.message);
  } else {
    error.code = kErrorRefused;
    error.reason = u"the document has no root element";
  }
  error.line = state.line > 0 ? state.line : 1;
  error.column = state.column;
  if (encoding)
    units = {1, false, 0};
  error.source = SourceLine(bytes, units, error.line);
  return nullptr;
}

// The text of a system error code.
std::u16string ErrorText(DWORD code) {
  WCHAR* text = nullptr;
  const DWORD n =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  std::u16string out = n && text ? std::u16string(text, n) : u"error " + kywin::Utf8ToUtf16(std::to_string(code));
  LocalFree(text);
  while (!out.empty() && (out.back() == u'\n' || out.back() == u'\r' || out.back() == u' ' || out.back() == u'.'))
    out.pop_back();
  return out;
}

// The whole file, or false with the reason; a file above the limit is not read.
bool ReadWhole(const std::u16string& path, std::string& bytes, LoadError& error) {
  error.code = kErrorUnread;
  HANDLE file =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    const DWORD attributes = GetFileAttributesW(path.c_str());
    error.reason = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)
                       ? u"the path names a folder"
                       : u"the file cannot be opened: " + ErrorText(code);
    return false;
  }
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(file, &size) != FALSE;
  if (ok && GetFileType(file) != FILE_TYPE_DISK) {
    // A device or pipe has no size to read by: /dev/zero would read as an empty document.
    error.reason = u"the path names no regular file";
    ok = false;
  } else if (!ok) {
    error.reason = u"the file's size cannot be read: " + ErrorText(GetLastError());
  } else if (static_cast<unsigned long long>(size.QuadPart) > kMaxFileBytes) {
    error.reason = u"the file is larger than 64 MiB";
    ok = false;
  } else {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    ok = ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) != FALSE;
    if (!ok)
      error.reason = u"the file cannot be read: " + ErrorText(GetLastError());
    bytes.resize(read);
  }
  CloseHandle(file);
  return ok;
}

class ParseError final : public IXMLDOMParseError {
public:
  explicit ParseError(LoadError error) : m_error(std::move(error)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out)
      return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IXMLDOMParseError)
      return E_NOINTERFACE;
    *out = static_cast<IXMLDOMParseError*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG refs = --m_refs;
    if (refs == 0)
      delete this;
    return refs;
  }
  HRESULT get_errorCode(LONG* code) override { return Out(m_error.code, code); }
  HRESULT get_reason(BSTR* reason) override { return OutText(m_error.reason, reason); }
  HRESULT get_srcText(BSTR* text) override { return OutText(m_error.source, text); }
  HRESULT get_line(LONG* line) override { return Out(m_error.line, line); }

private:
  ~ParseError() = default;
  static HRESULT Out(LONG value, LONG* out) {
    if (!out)
      return E_POINTER;
    *out = value;
    return S_OK;
  }
  LoadError m_error;
  std::atomic<ULONG> m_refs{1};
};

class Document final : public IXMLDOMDocument {
public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out)
      return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IXMLDOMNode || iid == IID_IXMLDOMDocument)
      *out = static_cast<IXMLDOMDocument*>(this);
    if (!*out)
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG refs = --m_refs;
    if (refs == 0)
      delete this;
    return refs;
  }

  HRESULT get_nodeName(BSTR* name) override { return OutText(u"#document", name); }
  HRESULT get_nodeType(DOMNodeType* type) override {
    if (!type)
      return E_POINTER;
    *type = NODE_DOCUMENT;
    return S_OK;
  }
  HRESULT get_text(BSTR* text) override {
    xmlNodePtr root = m_tree ? xmlDocGetRootElement(m_tree->doc) : nullptr;
    xmlChar* content = root ? xmlNodeGetContent(root) : nullptr;
    const HRESULT hr = OutText(kywin::Utf8ToUtf16(Chars(content)), text);
    xmlFree(content);
    return hr;
  }
  HRESULT get_parentNode(IXMLDOMNode** parent) override {
    if (!parent)
      return E_POINTER;
    *parent = nullptr;
    return S_FALSE;
  }
  HRESULT selectSingleNode(BSTR query, IXMLDOMNode** result) override {
    if (!result)
      return E_POINTER;
    *result = nullptr;
    if (!m_tree)
      return S_FALSE;
    try {
      Node* top = new Node(m_tree, reinterpret_cast<xmlNodePtr>(m_tree->doc));
      const HRESULT hr = top->selectSingleNode(query, result);
      top->Release();
      return hr;
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }
  HRESULT selectNodes(BSTR query, IXMLDOMNodeList** result) override {
    if (!result)
      return E_POINTER;
    *result = nullptr;
    if (!m_tree)
      return E_FAIL;
    try {
      Node* top = new Node(m_tree, reinterpret_cast<xmlNodePtr>(m_tree->doc));
      const HRESULT hr = top->selectNodes(query, result);
      top->Release();
      return hr;
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }
  HRESULT get_nodeValue(VARIANT* value) override {
    if (!value)
      return E_POINTER;
    VariantInit(value);
    value->vt = VT_NULL;
    return S_OK;
  }
  HRESULT get_attributes(IXMLDOMNamedNodeMap** attributes) override {
    if (!attributes)
      return E_POINTER;
    *attributes = nullptr;
    return S_FALSE;
  }
  HRESULT loadXML(BSTR xml, VARIANT_BOOL* ok) override {
    if (ok)
      *ok = VARIANT_FALSE;
    m_tree.reset();
    m_error = {};
    if (!xml) {
      m_error.code = kErrorRefused;
      m_error.reason = u"no text";
      return S_FALSE;
    }
    // The text was UTF-16 and is UTF-8 now, whatever its declaration says.
    try {
      return Adopt(ParseBytes(kywin::Utf16ToUtf8({xml, SysStringLen(xml)}), {}, "UTF-8", m_error), ok);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }
  HRESULT load(VARIANT source, VARIANT_BOOL* ok) override {
    if (ok)
      *ok = VARIANT_FALSE;
    m_tree.reset();
    m_error = {};
    if (Injected("load"))
      return E_FAIL;
    if (source.vt != VT_BSTR || !source.bstrVal)
      return E_INVALIDARG;
    try {
      const std::u16string path(source.bstrVal, SysStringLen(source.bstrVal));
      m_error.url = path;
      std::string bytes;
      if (path.empty() || path.find(u'\0') != std::u16string::npos) {
        m_error.code = kErrorUnread;
        m_error.reason = u"no file name";
        return S_FALSE;
      }
      if (!ReadWhole(path, bytes, m_error))
        return S_FALSE;
      return Adopt(ParseBytes(bytes, kywin::Utf16ToUtf8(path), nullptr, m_error), ok);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }
  HRESULT get_parseError(IXMLDOMParseError** error) override {
    if (!error)
      return E_POINTER;
    try {
      *error = new ParseError(m_error);
      return S_OK;
    } catch (const std::bad_alloc&) {
      *error = nullptr;
      return E_OUTOFMEMORY;
    }
  }
  HRESULT get_documentElement(IXMLDOMElement** root) override {
    if (!root)
      return E_POINTER;
    *root = nullptr;
    xmlNodePtr element = m_tree ? xmlDocGetRootElement(m_tree->doc) : nullptr;
    if (!element)
      return S_FALSE;
    IXMLDOMNode* node = nullptr;
    const HRESULT hr = Wrap(m_tree, element, &node);
    if (hr != S_OK)
      return hr;
    *root = static_cast<IXMLDOMElement*>(static_cast<Node*>(node));
    return S_OK;
  }

private:
  ~Document() = default;
  // Takes the parsed document; S_FALSE when there is none (the error is set).
  HRESULT Adopt(xmlDocPtr doc, VARIANT_BOOL* ok) {
    if (!doc)
      return S_FALSE;
    try {
      m_tree = std::make_shared<Tree>(doc);
    } catch (const std::bad_alloc&) {
      xmlFreeDoc(doc);
      return E_OUTOFMEMORY;
    }
    const std::u16string url = m_error.url;
    m_error = {};
    m_error.url = url;
    if (ok)
      *ok = VARIANT_TRUE;
    return S_OK;
  }
  LoadError m_error;
  std::shared_ptr<Tree> m_tree;
  std::atomic<ULONG> m_refs{1};
};

} // namespace

HRESULT XmlDomCreateDocument(IXMLDOMDocument** out) {
  if (!out)
    return E_POINTER;
  try {
    *out = new Document();
    return S_OK;
  } catch (const std::bad_alloc&) {
    *out = nullptr;
    return E_OUTOFMEMORY;
  }
}

void XmlDomFailCall(const char* operation, int n) {
  if (!operation)
    return;
  std::lock_guard lock(gFailMutex);
  if (n <= 0)
    gFailures.erase(operation);
  else
    gFailures[operation] = n;
  gArmed.store(gFailures.size(), std::memory_order_release);
}

void XmlDomResetFailures() {
  std::lock_guard lock(gFailMutex);
  gFailures.clear();
  gArmed.store(0, std::memory_order_release);
}

long XmlDomExternalLoads() { return gExternalLoads.load(); }

namespace {

IUnknown* CreateDocumentObject() {
  IXMLDOMDocument* document = nullptr;
  return XmlDomCreateDocument(&document) == S_OK ? document : nullptr;
}

// The class is offered while the library is loaded.
const bool gRegistered = [] {
  kywin::RegisterComClass(u"Microsoft.xmldom", CLSID_DOMDocument, CreateDocumentObject, u"XmlDom");
  return true;
}();

} // namespace
