// The XML document object model on libxml2.
#include <msxml2.h>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace {

// Parse and XPath errors are answered to the caller, never printed.
void Silent(void*, const char*, ...) {}
void SilentStructured(void*, xmlErrorPtr) {}
void Quiet() {
  xmlSetGenericErrorFunc(nullptr, Silent);
  xmlSetStructuredErrorFunc(nullptr, SilentStructured);
}

std::string ToUtf8(const WCHAR* text, size_t length) {
  std::string out;
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD; // a lone surrogate
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// libxml2 hands out well-formed UTF-8 only.
std::u16string FromUtf8(const xmlChar* text) {
  std::u16string out;
  if (!text)
    return out;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    char32_t c = *p;
    int more = 0;
    if (c >= 0xF0) {
      c &= 0x07;
      more = 3;
    } else if (c >= 0xE0) {
      c &= 0x0F;
      more = 2;
    } else if (c >= 0xC0) {
      c &= 0x1F;
      more = 1;
    }
    ++p;
    for (; more > 0 && (*p & 0xC0) == 0x80; --more, ++p)
      c = (c << 6) | (*p & 0x3F);
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

HRESULT OutText(const std::u16string& text, BSTR* out) {
  if (!out)
    return E_POINTER;
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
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
    *length = static_cast<LONG>(m_nodes.size());
    return S_OK;
  }
  HRESULT get_item(LONG index, IXMLDOMNode** node) override {
    if (!node)
      return E_POINTER;
    *node = nullptr;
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

// The nodes an expression selects relative to node; false for an expression that is not XPath.
bool Evaluate(const std::shared_ptr<Tree>& tree, xmlNodePtr node, BSTR query, std::vector<xmlNodePtr>& nodes) {
  nodes.clear();
  if (!query)
    return false;
  Quiet();
  const std::string expression = ToUtf8(query, SysStringLen(query));
  xmlXPathContextPtr context = xmlXPathNewContext(tree->doc);
  if (!context)
    throw std::bad_alloc();
  xmlXPathObjectPtr found = xmlXPathNodeEval(node, reinterpret_cast<const xmlChar*>(expression.c_str()), context);
  const bool ok = found != nullptr;
  if (found && found->type == XPATH_NODESET && found->nodesetval)
    for (int i = 0; i < found->nodesetval->nodeNr; ++i)
      if (found->nodesetval->nodeTab[i]->type != XML_NAMESPACE_DECL) // no tree nodes
        nodes.push_back(found->nodesetval->nodeTab[i]);
  xmlXPathFreeObject(found);
  xmlXPathFreeContext(context);
  return ok;
}

// One node of a tree. Elements answer IXMLDOMElement too.
class Node final : public IXMLDOMElement {
public:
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

  HRESULT get_nodeName(BSTR* name) override { return OutText(FromUtf8(m_node->name), name); }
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
    const HRESULT hr = OutText(FromUtf8(content), text);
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
    try {
      std::vector<xmlNodePtr> nodes;
      if (!Evaluate(m_tree, m_node, query, nodes))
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
  HRESULT getAttribute(BSTR name, VARIANT* value) override {
    if (!value)
      return E_POINTER;
    VariantInit(value);
    value->vt = VT_NULL;
    if (!name)
      return E_INVALIDARG;
    const std::string key = ToUtf8(name, SysStringLen(name));
    xmlChar* text = xmlGetProp(m_node, reinterpret_cast<const xmlChar*>(key.c_str()));
    if (!text)
      return S_FALSE;
    const std::u16string wide = FromUtf8(text);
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
    const HRESULT hr = OutText(FromUtf8(content), text);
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
  HRESULT loadXML(BSTR xml, VARIANT_BOOL* ok) override {
    if (ok)
      *ok = VARIANT_FALSE;
    m_tree.reset();
    if (!xml)
      return S_FALSE;
    Quiet();
    const std::string text = ToUtf8(xml, SysStringLen(xml));
    if (text.size() > 0x7FFFFFFF)
      return S_FALSE;
    // The text was UTF-16 and is UTF-8 now, whatever its declaration says.
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8",
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc)
      return S_FALSE;
    if (doc->intSubset || doc->extSubset || !xmlDocGetRootElement(doc)) {
      xmlFreeDoc(doc);
      return S_FALSE;
    }
    try {
      m_tree = std::make_shared<Tree>(doc);
    } catch (const std::bad_alloc&) {
      xmlFreeDoc(doc);
      return E_OUTOFMEMORY;
    }
    if (ok)
      *ok = VARIANT_TRUE;
    return S_OK;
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
