// The XML document object model: documents, nodes and elements, with the operations the host
// and the plug-ins call. Every interface is reference-counted; a node keeps its document alive.
//
// Documents are parsed by libxml2 without network access; a document with a document type
// declaration is refused, so no entity is ever expanded.
#pragma once

#include <oleauto.h>
#include <unknwn.h>

#define XMLDOM_API __attribute__((visibility("default")))

// Interface ids {2933BF8N-7B36-11D2-B20E-00C04F983E60}, as the platform numbers them.
#define XMLDOM_DEFINE_IID(name, n) \
  inline constexpr IID name = {0x2933BF80 + (n), 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}}
XMLDOM_DEFINE_IID(IID_IXMLDOMNode, 0);
XMLDOM_DEFINE_IID(IID_IXMLDOMDocument, 1);
XMLDOM_DEFINE_IID(IID_IXMLDOMNodeList, 2);
XMLDOM_DEFINE_IID(IID_IXMLDOMElement, 6);
#undef XMLDOM_DEFINE_IID

// Node types of get_nodeType.
enum DOMNodeType { NODE_INVALID = 0, NODE_ELEMENT = 1, NODE_ATTRIBUTE = 2, NODE_TEXT = 3, NODE_DOCUMENT = 9 };

struct IXMLDOMElement;
struct IXMLDOMNodeList;

struct IXMLDOMNode : IUnknown {
  // The node's name (a new BSTR the caller frees).
  virtual HRESULT get_nodeName(BSTR* name) = 0;
  virtual HRESULT get_nodeType(DOMNodeType* type) = 0;
  // The text of the node and everything below it.
  virtual HRESULT get_text(BSTR* text) = 0;
  // The parent node; S_FALSE with null at the top.
  virtual HRESULT get_parentNode(IXMLDOMNode** parent) = 0;
  // The first node an XPath expression selects, evaluated relative to this node; S_FALSE with
  // null when it selects nothing, E_INVALIDARG for an expression that is not XPath.
  virtual HRESULT selectSingleNode(BSTR query, IXMLDOMNode** result) = 0;
  // Every node the expression selects, in document order (an empty list when none).
  virtual HRESULT selectNodes(BSTR query, IXMLDOMNodeList** result) = 0;

protected:
  ~IXMLDOMNode() = default;
};

struct IXMLDOMNodeList : IUnknown {
  virtual HRESULT get_length(LONG* length) = 0;
  // The node at index; S_FALSE with null past the end.
  virtual HRESULT get_item(LONG index, IXMLDOMNode** node) = 0;

protected:
  ~IXMLDOMNodeList() = default;
};

struct IXMLDOMElement : IXMLDOMNode {
  // The attribute's value as VT_BSTR; S_FALSE with VT_NULL when the element has no such
  // attribute.
  virtual HRESULT getAttribute(BSTR name, VARIANT* value) = 0;

protected:
  ~IXMLDOMElement() = default;
};

struct IXMLDOMDocument : IXMLDOMNode {
  // Replaces the document with the parsed text; *ok VARIANT_FALSE (S_FALSE) when the text is
  // not well-formed XML or declares a document type, and the document is then empty.
  virtual HRESULT loadXML(BSTR xml, VARIANT_BOOL* ok) = 0;
  // The root element; S_FALSE with null for an empty document.
  virtual HRESULT get_documentElement(IXMLDOMElement** root) = 0;

protected:
  ~IXMLDOMDocument() = default;
};

// A new empty document with one reference (stands in for creating the platform's document
// class).
XMLDOM_API HRESULT XmlDomCreateDocument(IXMLDOMDocument** out);
