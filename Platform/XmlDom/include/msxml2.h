// The XML document object model: documents, nodes and elements, with the operations the host
// and the plug-ins call. Every interface is reference-counted; a node keeps its document alive.
//
// Documents are parsed by libxml2 without network access; a document with a document type
// declaration is refused, so no entity is ever expanded. A file is loaded only up to 64 MiB, and
// an element with more than 64 attributes is refused before libxml2 reads it (its duplicate check
// grows with the square of their number).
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
XMLDOM_DEFINE_IID(IID_IXMLDOMNamedNodeMap, 3);
XMLDOM_DEFINE_IID(IID_IXMLDOMElement, 6);
#undef XMLDOM_DEFINE_IID
inline constexpr IID IID_IXMLDOMParseError = {
    0x3EFAA426, 0x272F, 0x11D2, {0x83, 0x6F, 0x00, 0x00, 0xF8, 0x7A, 0x77, 0x82}};
// The document class, made by CoCreateInstance from the program id "Microsoft.xmldom" while the
// XmlDom library is loaded (and not made to look absent).
inline constexpr CLSID CLSID_DOMDocument = {
    0x2933BF90, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

// Node types of get_nodeType.
enum DOMNodeType { NODE_INVALID = 0, NODE_ELEMENT = 1, NODE_ATTRIBUTE = 2, NODE_TEXT = 3, NODE_DOCUMENT = 9 };

struct IXMLDOMElement;
struct IXMLDOMNamedNodeMap;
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
  // An attribute's or a text's value as VT_BSTR; VT_NULL for elements and documents.
  virtual HRESULT get_nodeValue(VARIANT* value) = 0;
  // An element's attributes; S_FALSE with null for other nodes.
  virtual HRESULT get_attributes(IXMLDOMNamedNodeMap** attributes) = 0;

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

struct IXMLDOMNamedNodeMap : IUnknown {
  // The attribute node of that exact name; S_FALSE with null when there is none.
  virtual HRESULT getNamedItem(BSTR name, IXMLDOMNode** item) = 0;
  virtual HRESULT get_length(LONG* length) = 0;
  // The attribute at index, in document order; S_FALSE with null past the end.
  virtual HRESULT get_item(LONG index, IXMLDOMNode** item) = 0;

protected:
  ~IXMLDOMNamedNodeMap() = default;
};

// Why the last load failed: 0 and empty texts after a success.
struct IXMLDOMParseError : IUnknown {
  virtual HRESULT get_errorCode(LONG* code) = 0;
  virtual HRESULT get_reason(BSTR* reason) = 0;
  // The line of the file where the error was found, at most 200 characters of it.
  virtual HRESULT get_srcText(BSTR* text) = 0;
  virtual HRESULT get_line(LONG* line) = 0;

protected:
  ~IXMLDOMParseError() = default;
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
  // Replaces the document with the file the path (VT_BSTR) names; *ok VARIANT_FALSE (S_FALSE)
  // when it cannot be read (a folder, missing, above 64 MiB: refused unread) or is not accepted
  // XML, and the document is then empty. The file's encoding is its own (a byte order mark or its
  // declaration). No network, no external entity or DTD, no XInclude.
  virtual HRESULT load(VARIANT source, VARIANT_BOOL* ok) = 0;
  // Why the last load or loadXML failed.
  virtual HRESULT get_parseError(IXMLDOMParseError** error) = 0;

protected:
  ~IXMLDOMDocument() = default;
};

// A new empty document with one reference (stands in for creating the platform's document
// class).
XMLDOM_API HRESULT XmlDomCreateDocument(IXMLDOMDocument** out);

// Control for tests. The n-th call from now (1 = the next) of the operation answers E_FAIL:
// "load", "selectNodes", "selectSingleNode", "get_length", "get_item", "get_attributes",
// "getNamedItem" or "get_nodeValue"; n 0 clears it. XmlDomResetFailures clears all.
XMLDOM_API void XmlDomFailCall(const char* operation, int n);
XMLDOM_API void XmlDomResetFailures();
// How often libxml2 asked for an external resource (each refused) since the library loaded.
XMLDOM_API long XmlDomExternalLoads();
