// The XML document object model on libxml2: what the host's drafting standards and the plug-ins
// that read them rely on.

#include <msxml2.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Takes over the BSTR: it is freed here, so the caller must not touch it afterwards. The length
// comes from SysStringLen and not from a terminator, so embedded nulls would be kept. A null BSTR
// gives an empty string.
std::u16string Take(BSTR text) {
  std::u16string out(text ? text : u"", SysStringLen(text));
  SysFreeString(text);
  return out;
}

// A document with one reference, released at the end.
class Doc {
public:
  // Google Test's ASSERT macros return from the function and so cannot be used in a constructor,
  // hence EXPECT.
  Doc() { EXPECT_EQ(XmlDomCreateDocument(&m_doc), S_OK); }
  ~Doc() { m_doc->Release(); }
  // The destructor gives back the one reference, so a copy would release the same document twice.
  Doc(const Doc&) = delete;
  Doc& operator=(const Doc&) = delete;
  IXMLDOMDocument* operator->() const { return m_doc; }
  bool Load(const char16_t* xml) {
    BSTR text = SysAllocString(xml);
    // Starts as true, so that a failed load which leaves the flag unwritten is caught by the
    // comparison below.
    VARIANT_BOOL ok = VARIANT_TRUE;
    const HRESULT hr = m_doc->loadXML(text, &ok);
    SysFreeString(text);
    // The HRESULT and the flag must tell the same story. A refused text is not a test failure in
    // itself: both report it, and the caller gets false.
    EXPECT_EQ(hr == S_OK, ok == VARIANT_TRUE);
    return ok == VARIANT_TRUE;
  }
  // The node the expression selects from the document, with a reference, or null.
  IXMLDOMNode* Select(const char16_t* query) const { return SelectFrom(m_doc, query); }
  // Drops the HRESULT, so null stands both for no match and for a failed query. Tests that must
  // tell the two apart call selectSingleNode themselves. The caller releases the node.
  static IXMLDOMNode* SelectFrom(IXMLDOMNode* from, const char16_t* query) {
    BSTR text = SysAllocString(query);
    IXMLDOMNode* node = nullptr;
    from->selectSingleNode(text, &node);
    SysFreeString(text);
    return node;
  }

private:
  IXMLDOMDocument* m_doc = nullptr;
};

// Reads through IXMLDOMElement, so the node must be an element. An absent attribute comes back as
// "<null>", which keeps it apart from one with an empty value; the optional result receives the
// HRESULT of getAttribute.
std::u16string Attribute(IXMLDOMNode* node, const char16_t* name, HRESULT* result = nullptr) {
  IXMLDOMElement* element = nullptr;
  EXPECT_EQ(node->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(&element)), S_OK);
  BSTR key = SysAllocString(name);
  VARIANT value;
  VariantInit(&value);
  const HRESULT hr = element->getAttribute(key, &value);
  SysFreeString(key);
  element->Release();
  if (result)
    *result = hr;
  // The text is copied out before VariantClear frees the BSTR that the variant owns.
  std::u16string text = value.vt == VT_BSTR ? std::u16string(value.bstrVal, SysStringLen(value.bstrVal)) : u"<null>";
  VariantClear(&value);
  return text;
}

constexpr const char16_t* kStandards = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>"
                                       u"<Standards><Standard Id=\"1\"><Styles/>"
                                       u"<Specification><SpecificationStylesObject UID=\"4EB7C0045C6353C2\"/>"
                                       u"</Specification></Standard>"
                                       u"<Standard Id=\"2\" Name=\"Gr\u00fc\u00dfe \U0001F600\"><Styles/></Standard>"
                                       u"</Standards>";

TEST(XmlDomTest, SelectsRelativeToANodeAndReadsAttributes) {
  Doc doc;
  ASSERT_TRUE(doc.Load(kStandards));
  IXMLDOMNode* styles = doc.Select(u"/Standards/Standard[@Id='1']/Styles");
  ASSERT_NE(styles, nullptr);
  BSTR name = nullptr;
  styles->get_nodeName(&name);
  EXPECT_EQ(Take(name), u"Styles");
  // The path starts at the Styles node, climbs to its Standard and goes down again, so it works
  // only if the context node is honoured.
  IXMLDOMNode* object = Doc::SelectFrom(styles, u"../Specification/SpecificationStylesObject");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(Attribute(object, u"UID"), u"4EB7C0045C6353C2");
  HRESULT hr = S_OK;
  EXPECT_EQ(Attribute(object, u"uid", &hr), u"<null>"); // names are case-sensitive
  EXPECT_EQ(hr, S_FALSE);
  object->Release();
  // Nothing selected: S_FALSE and null; not XPath: E_INVALIDARG.
  BSTR query = SysAllocString(u"Nothing/Here");
  // A non-null start value proves that the call itself writes null when nothing matches.
  IXMLDOMNode* none = reinterpret_cast<IXMLDOMNode*>(1);
  EXPECT_EQ(styles->selectSingleNode(query, &none), S_FALSE);
  EXPECT_EQ(none, nullptr);
  SysFreeString(query);
  query = SysAllocString(u"../[");
  EXPECT_EQ(styles->selectSingleNode(query, &none), E_INVALIDARG);
  SysFreeString(query);
  // A node keeps its tree after the document has dropped it.
  EXPECT_TRUE(doc.Load(u"<other/>"));
  IXMLDOMNode* parent = nullptr;
  EXPECT_EQ(styles->get_parentNode(&parent), S_OK);
  ASSERT_NE(parent, nullptr);
  // Id 1 can only come from the first tree, since the newly loaded one has no Standard at all.
  EXPECT_EQ(Attribute(parent, u"Id"), u"1");
  parent->Release();
  styles->Release();
}

TEST(XmlDomTest, TextOutsideAsciiSurvives) {
  Doc doc;
  ASSERT_TRUE(doc.Load(kStandards));
  // Without quotes the comparison is numeric: XPath converts the attribute "2" to the number 2.
  // The test above compares strings with '1'.
  IXMLDOMNode* standard = doc.Select(u"//Standard[@Id=2]");
  ASSERT_NE(standard, nullptr);
  EXPECT_EQ(Attribute(standard, u"Name"), u"Gr\u00fc\u00dfe \U0001F600");
  standard->Release();
  IXMLDOMNode* attribute = doc.Select(u"//Standard[@Id=1]//@UID");
  ASSERT_NE(attribute, nullptr);
  BSTR text = nullptr;
  attribute->get_text(&text);
  EXPECT_EQ(Take(text), u"4EB7C0045C6353C2");
  DOMNodeType type = NODE_INVALID;
  attribute->get_nodeType(&type);
  EXPECT_EQ(type, NODE_ATTRIBUTE);
  IXMLDOMElement* element = nullptr;
  // A refused QueryInterface hands out no reference, so there is no element to release.
  EXPECT_EQ(attribute->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(&element)), E_NOINTERFACE);
  attribute->Release();
}

// The "n" attributes of the nodes a query selects from a node, in order ("-" for none, "!" when
// the query fails).
std::u16string Selected(IXMLDOMNode* from, const std::u16string& query) {
  BSTR text = SysAllocString(query.c_str());
  IXMLDOMNodeList* list = nullptr;
  const HRESULT hr = from->selectNodes(text, &list);
  SysFreeString(text);
  // Only S_OK with a list counts as an answer. A query that is valid but selects nothing goes on
  // with length 0 and ends as "-".
  if (hr != S_OK || !list)
    return u"!";
  LONG length = 0;
  list->get_length(&length);
  std::u16string names;
  for (LONG i = 0; i < length; ++i) {
    IXMLDOMNode* node = nullptr;
    list->get_item(i, &node);
    // Attribute needs elements, so the queries passed in must not select attributes or text. Two
    // nodes with n "1" and "2" give "1,2".
    names += (i ? u"," : u"") + Attribute(node, u"n");
    node->Release();
  }
  list->Release();
  return names.empty() ? u"-" : names;
}

// A bare name selects what XPath's child axis does: the children of that name in no
// namespace, in document order, not grandchildren, with the case as written.
TEST(XmlDomTest, BareNamesSelectTheChildrenOfThatName) {
  Doc doc;
  // Surrounds the wanted children with near misses. From Pipe, "Branch" must give 1 and 2 but not
  // nested (a grandchild), lower (other case) or q (same local name in the namespace urn:q).
  ASSERT_TRUE(doc.Load(u"<Pipe n=\"p\" xmlns:q=\"urn:q\"><Branch n=\"1\"><Branch n=\"nested\"/></Branch>"
                       u"<branch n=\"lower\"/><q:Branch n=\"q\"/><Branch n=\"2\"/><a-b.c n=\"dash\"/>"
                       u"<Other n=\"o\"/></Pipe>"));
  IXMLDOMNode* pipe = doc.Select(u"/Pipe");
  ASSERT_NE(pipe, nullptr);
  const struct {
    const char16_t* name;
    const char16_t* expected;
  } cases[] = {{u"Branch", u"1,2"}, {u"branch", u"lower"}, {u"a-b.c", u"dash"},
               {u"Other", u"o"},    {u"Pipe", u"-"},       {u"_none", u"-"}};
  for (const auto& c : cases) {
    EXPECT_EQ(Selected(pipe, c.name), c.expected)
        << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
    // The spelled-out child axis must agree with the bare name, so a shortcut for bare names
    // cannot drift from full XPath.
    EXPECT_EQ(Selected(pipe, std::u16string(u"child::") + c.name), c.expected);
  }
  IXMLDOMNode* top = nullptr;
  // Asks from the document node, whose only element child is the root: Pipe is found there, Branch
  // is one level too deep.
  ASSERT_EQ(doc->QueryInterface(IID_IXMLDOMNode, reinterpret_cast<void**>(&top)), S_OK);
  EXPECT_EQ(Selected(top, u"Pipe"), u"p");
  EXPECT_EQ(Selected(top, u"Branch"), u"-");
  top->Release();
  pipe->Release();
}

// A document answers each query as if it were its first, whatever the queries before it asked,
// from which node, and whether they failed.
TEST(XmlDomTest, QueriesInARowAnswerAsAlone) {
  Doc doc;
  ASSERT_TRUE(doc.Load(u"<List n=\"l\"><Item n=\"a\"><Item n=\"a1\"/><Item n=\"a2\"/></Item><Item n=\"b\"/>"
                       u"<Item n=\"c\"/></List>"));
  IXMLDOMNode* list = doc.Select(u"/List");
  IXMLDOMNode* first = doc.Select(u"/List/Item[1]");
  ASSERT_NE(list, nullptr);
  ASSERT_NE(first, nullptr);
  // Neighbouring cases change the context node, position or size, and a broken query sits between
  // good ones, so state left from one would spoil the next. In .//Item[2] the position counts
  // within each parent: a2 is second under a, and b is second under List.
  const struct {
    IXMLDOMNode* from;
    const char16_t* query;
    const char16_t* expected;
  } cases[] = {
      {list, u"Item[last()]", u"c"},
      {first, u"Item[last()]", u"a2"},
      {list, u"Item[position() > 1]", u"b,c"},
      {first, u"..", u"l"},
      {list, u"Item[", u"!"},
      {first, u"following-sibling::Item", u"b,c"},
      {list, u"Item[last()]", u"c"},
      {first, u"Item[1]/..", u"a"},
      {list, u"count(Item) = 3", u"-"}, // no node set: no nodes
      {list, u".//Item[2]", u"a2,b"},
  };
  // The second round asks each query again after all the others, the failing one included, have
  // run.
  for (int round = 0; round < 2; ++round)
    for (const auto& c : cases)
      EXPECT_EQ(Selected(c.from, c.query), c.expected)
          << std::string(c.query, c.query + std::char_traits<char16_t>::length(c.query));
  first->Release();
  list->Release();
}

TEST(XmlDomTest, SelectsEveryNode) {
  Doc doc;
  ASSERT_TRUE(doc.Load(kStandards));
  BSTR query = SysAllocString(u"//Standard/@Id");
  IXMLDOMNodeList* list = nullptr;
  ASSERT_EQ(doc->selectNodes(query, &list), S_OK);
  SysFreeString(query);
  LONG length = 0;
  list->get_length(&length);
  ASSERT_EQ(length, 2);
  std::u16string ids;
  for (LONG i = 0; i < length; ++i) {
    IXMLDOMNode* node = nullptr;
    ASSERT_EQ(list->get_item(i, &node), S_OK);
    BSTR text = nullptr;
    node->get_text(&text);
    ids += Take(text);
    node->Release();
  }
  // The values "1" and "2" joined without a separator, which also checks document order.
  EXPECT_EQ(ids, u"12");
  IXMLDOMNode* past = nullptr;
  // With two nodes the last index is 1, so 2 is the first one past the end: no error, but S_FALSE
  // and null.
  EXPECT_EQ(list->get_item(2, &past), S_FALSE);
  EXPECT_EQ(past, nullptr);
  list->Release();
}

TEST(XmlDomTest, RefusesWhatIsNotPlainXml) {
  const char16_t* refused[] = {
      u"",
      u"<a>",
      u"<a></b>",
      u"no xml",
      // A document type, with or without entities, is refused outright: nothing is expanded
      // and nothing is fetched.
      u"<!DOCTYPE a [<!ENTITY e \"xx\">]><a>&e;</a>",
      u"<!DOCTYPE a [<!ENTITY x0 \"ha\"><!ENTITY x1 \"&x0;&x0;&x0;&x0;\">]><a>&x1;</a>",
      u"<!DOCTYPE a SYSTEM \"http://example.invalid/a.dtd\"><a/>",
      u"<!DOCTYPE a [<!ENTITY ext SYSTEM \"file:///etc/passwd\">]><a>&ext;</a>",
  };
  for (const char16_t* text : refused) {
    // A new document for each text, so nothing from an earlier load can show up in the checks
    // below.
    Doc doc;
    EXPECT_FALSE(doc.Load(text)) << std::string(text, text + std::char_traits<char16_t>::length(text));
    // Starts non-null, so the null expected below must have been written by the call. A refused
    // text may not leave a partial tree either, even when its beginning parsed, as with an
    // unclosed <a>.
    IXMLDOMElement* root = reinterpret_cast<IXMLDOMElement*>(1);
    EXPECT_EQ(doc->get_documentElement(&root), S_FALSE);
    EXPECT_EQ(root, nullptr);
  }
}

TEST(XmlDomTest, AutomationStrings) {
  // The explicit length carries the null in the middle: a, b, null, c, d make 5 units, where
  // counting up to a terminator would stop at 2.
  BSTR text = SysAllocStringLen(u"ab\0cd", 5);
  EXPECT_EQ(SysStringLen(text), 5u);
  EXPECT_EQ(std::u16string(text, 5), std::u16string(u"ab\0cd", 5));
  SysFreeString(text);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = SysAllocString(u"x");
  // VariantClear frees the string the variant owns, so there is no SysFreeString here, and resets
  // the type to VT_EMPTY.
  EXPECT_EQ(VariantClear(&value), S_OK);
  EXPECT_EQ(value.vt, VT_EMPTY);
}

} // namespace
