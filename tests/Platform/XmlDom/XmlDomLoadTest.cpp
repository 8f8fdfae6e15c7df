// Loading XML files: what is accepted, what is refused (with the reason, the line and its text),
// attribute maps, the document class by program id, and failures tests ask for.

#include <msxml2.h>
#include <objbase.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Takes ownership: the string is freed here, so the caller must not use or free it again. The
// length comes from SysStringLen rather than a terminator, so embedded zeros survive. A null BSTR
// has length 0 and gives an empty string.
std::u16string TakeText(BSTR text) {
  std::u16string out(text ? text : u"", SysStringLen(text));
  SysFreeString(text);
  return out;
}

// Works on UTF-16 units, not characters: each unit from 0x80 up becomes one '?', so a surrogate
// pair gives two. The result has as many chars as the input has units, which lets a test check a
// length limit on the narrowed text.
std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text)
    out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// Each test gets its own folder and one document. Tests load into that same document again and
// again, so they also check that a load replaces what the one before left, both tree and error.
class XmlLoad : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's files.
    // Tests within one process reuse the path, which works because TearDown removes the folder.
    folder_ = fs::temp_directory_path() / ("xmldom-load-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    ASSERT_EQ(XmlDomCreateDocument(&doc_), S_OK);
    // Failure requests are made through free functions, not through the document, so a new
    // document alone does not drop them. They are cleared before and after each test to keep one
    // test's request from failing a call in the next.
    XmlDomResetFailures();
  }
  void TearDown() override {
    doc_->Release();
    XmlDomResetFailures();
    fs::remove_all(folder_);
  }
  fs::path Write(const std::string& name, const std::string& bytes) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the caller loads it. Binary mode and the string's own size keep zero bytes, which the
    // UTF-16 cases need. Writing a name again replaces the old file.
    std::ofstream(folder_ / name, std::ios::binary) << bytes;
    return folder_ / name;
  }
  // Loads the file: S_OK and true, or S_FALSE and false.
  HRESULT Load(const fs::path& path, bool* ok = nullptr) {
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_BSTR;
    source.bstrVal = SysAllocString(path.u16string().c_str());
    // Starts as true so that a load that fails without writing its answer is caught by the
    // comparison below.
    VARIANT_BOOL loaded = VARIANT_TRUE;
    const HRESULT hr = doc_->load(source, &loaded);
    // Frees the BSTR as well, since the variant owns it.
    VariantClear(&source);
    // Holds for each result, not only S_FALSE: a load that answers E_FAIL must also report false.
    EXPECT_EQ(hr == S_OK, loaded == VARIANT_TRUE);
    if (ok)
      *ok = loaded == VARIANT_TRUE;
    return hr;
  }
  struct Error {
    std::string reason, source;
    LONG line = 0, code = 0;
  };
  // The error object is there after a successful load too; its reason is then empty, which is how
  // tests recognise success.
  Error LastError() const {
    IXMLDOMParseError* error = nullptr;
    EXPECT_EQ(doc_->get_parseError(&error), S_OK);
    Error out;
    BSTR text = nullptr;
    error->get_reason(&text);
    out.reason = Narrow(TakeText(text));
    // The pointer can be reused because TakeText has already freed the reason it held.
    error->get_srcText(&text);
    out.source = Narrow(TakeText(text));
    error->get_line(&out.line);
    error->get_errorCode(&out.code);
    error->Release();
    return out;
  }
  // An empty name means that the document has no root element, which is how the tests recognise an
  // empty document.
  std::string RootName() const {
    IXMLDOMElement* root = nullptr;
    if (doc_->get_documentElement(&root) != S_OK)
      return {};
    BSTR name = nullptr;
    root->get_nodeName(&name);
    root->Release();
    return Narrow(TakeText(name));
  }

  fs::path folder_;
  IXMLDOMDocument* doc_ = nullptr;
};

TEST_F(XmlLoad, AcceptedFiles) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* root;
  };
  const std::string plain = "<?xml version=\"1.0\"?>\n<Pipe><Branch name=\"B\"/></Pipe>\n";
  std::string utf16le = "\xFF\xFE";
  // Widens ASCII by hand, low byte first: '<' becomes 3C 00. The declaration in this text names no
  // encoding, so the byte order mark alone has to decide.
  for (char c : plain)
    utf16le += std::string{c, '\0'};
  std::string utf16be = "\xFE\xFF";
  // The zero byte goes first here, and the declaration names UTF-16 without a byte order, so the
  // order must come from the mark.
  for (char c : std::string("<?xml version=\"1.0\" encoding=\"UTF-16\"?><Pipe/>"))
    utf16be += std::string{'\0', c};
  std::string manyButAllowed = "<Pipe";
  // Makes a0 to a63, exactly as many attributes as are allowed; the refusal starts at 65.
  for (int i = 0; i < 64; ++i)
    manyButAllowed += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
  manyButAllowed += "/>";
  const Case cases[] = {
      {"Utf8", plain, "Pipe"},
      {"Utf8WithMark", "\xEF\xBB\xBF" + plain, "Pipe"},
      {"Utf16LittleEndianWithMark", utf16le, "Pipe"},
      {"Utf16BigEndianWithMark", utf16be, "Pipe"},
      {"Latin1Declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Pipe n=\"\xE9\"/>", "Pipe"},
      // '=' and '>' inside values, comments and sections do not count as attributes.
      {"MarkupInsideValuesAndComments",
       "<Pipe a=\"x=y>z\" b='=='><!-- <a b=c d=e> --><![CDATA[<a = = = =>]]><?pi a=b?></Pipe>", "Pipe"},
      {"SixtyFourAttributes", manyButAllowed, "Pipe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool ok = false;
    EXPECT_EQ(Load(Write("file.xml", c.bytes), &ok), S_OK);
    EXPECT_TRUE(ok) << LastError().reason;
    EXPECT_EQ(RootName(), c.root);
    EXPECT_EQ(LastError().reason, "");
  }
}

TEST_F(XmlLoad, RefusedFilesSayWhyAndWhere) {
  // A file outside the folder that an entity or a DTD might name: its text must appear nowhere.
  const fs::path marker = Write("marker.txt", "MARKER-TEXT-7734");
  const std::string markerUrl = "file://" + marker.string();
  // 300 levels of properly closed elements, so depth is the only thing wrong with the text.
  std::string deep;
  for (int i = 0; i < 300; ++i)
    deep += "<a>";
  for (int i = 0; i < 300; ++i)
    deep += "</a>";
  std::string wide = "<Pipe>\n<element";
  for (int i = 0; i < 80000; ++i)
    wide += " attr" + std::to_string(i) + "=\"1\"";
  wide += "/>\n</Pipe>\n";
  // Guards the case itself: a shorter text would no longer test a huge line.
  ASSERT_GT(wide.size(), 1000000u);
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason; // a part of the reason
    LONG line;          // 0: any
    const char* source; // a part of the line's text, or null
  };
  const Case cases[] = {
      {"NotXml", "hello", "", 1, "hello"},
      {"Empty", "", "", 1, nullptr},
      {"Truncated", "<Pipe>\n<Branch name=\"B\">\n<element", "", 0, nullptr},
      {"TwoRoots", "<Pipe/>\n<Pipe/>\n", "", 2, "<Pipe/>"},
      {"InvalidUtf8", "<Pipe>\n<a>\xC3\x28</a></Pipe>", "", 2, "<a>"},
      {"UnknownEncoding", "<?xml version=\"1.0\" encoding=\"X-NONE-7\"?><Pipe/>", "", 1, nullptr},
      {"InternalEntity", "<!DOCTYPE Pipe [<!ENTITY e \"x\">]>\n<Pipe>&e;</Pipe>", "document type declarations", 1,
       "<!DOCTYPE"},
      {"BillionLaughs",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 "
       "\"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">]>\n<lolz>&lol2;</lolz>",
       "document type declarations", 2, "<!DOCTYPE lolz"},
      {"ParameterEntity", "<!DOCTYPE Pipe [<!ENTITY % p SYSTEM \"" + markerUrl + "\"> %p;]><Pipe/>",
       "document type declarations", 1, nullptr},
      {"SystemEntityToAFile", "<!DOCTYPE Pipe [<!ENTITY m SYSTEM \"" + markerUrl + "\">]><Pipe>&m;</Pipe>",
       "document type declarations", 1, nullptr},
      {"ExternalDtd", "<!DOCTYPE Pipe SYSTEM \"" + markerUrl + "\"><Pipe/>", "document type declarations", 1, nullptr},
      // Well-formed, but deeper than is read: said as that, not as libxml2's "Excessive depth in
      // document: 256 use XML_PARSE_HUGE option", which sends the user to a parser option.
      {"ThreeHundredLevels", deep, "its elements are nested deeper than 256 levels, more than is read", 1, nullptr},
      {"EightyThousandAttributes", wide, "element <element> has more than 64 attributes", 2, "<element attr0=\"1\""},
      {"Ebcdic", "\x4C\x6F\xA7\x94\x93", "encoding is not supported", 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool ok = true;
    EXPECT_EQ(Load(Write("file.xml", c.bytes), &ok), S_FALSE);
    EXPECT_FALSE(ok);
    EXPECT_EQ(RootName(), "") << "the document is empty";
    const Error error = LastError();
    EXPECT_NE(error.reason, "");
    EXPECT_NE(error.code, 0);
    EXPECT_NE(error.reason.find(c.reason), std::string::npos) << error.reason;
    if (c.line) {
      EXPECT_EQ(error.line, c.line) << error.reason;
    }
    if (c.source) {
      EXPECT_NE(error.source.find(c.source), std::string::npos) << error.source;
    }
    // Matters most for the element with 80000 attributes, whose line must be cut and not returned
    // whole.
    EXPECT_LE(error.source.size(), 200u);
    // The reason and the source text are the two strings that could carry the marker file's
    // content out to the user.
    EXPECT_EQ(error.reason.find("MARKER-TEXT"), std::string::npos);
    EXPECT_EQ(error.source.find("MARKER-TEXT"), std::string::npos);
  }
  EXPECT_EQ(XmlDomExternalLoads(), 0) << "nothing outside the file was asked for";
  // A load after a refusal succeeds and clears the error.
  EXPECT_EQ(Load(Write("good.xml", "<Pipe/>")), S_OK);
  EXPECT_EQ(LastError().reason, "");
}

TEST_F(XmlLoad, FilesThatCannotBeRead) {
  // 65 MiB of nothing: refused by its size, never read.
  const fs::path big = folder_ / "big.xml";
  {
    const int fd = ::open(big.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // Sets the size without writing data: 65 << 20 is 68157440 bytes, one MiB over the limit.
    ASSERT_EQ(::ftruncate(fd, (65ll << 20)), 0);
    ::close(fd);
  }
  struct Case {
    const char* name;
    fs::path path;
    const char* reason;
  };
  const Case cases[] = {
      {"Missing", folder_ / "missing.xml", "cannot be opened"},
      {"Folder", folder_, "folder"},
      {"TooLarge", big, "larger than 64 MiB"},
      // A device reported no size and was read as "Document is empty.".
      {"Device", "/dev/zero", "the path names no regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Load(c.path), S_FALSE);
    EXPECT_NE(LastError().reason.find(c.reason), std::string::npos) << LastError().reason;
  }
  // Calls load directly because the helper can only pass a string. A wrong argument type is an
  // error, E_INVALIDARG, unlike an unreadable file, which gives S_FALSE; the flag must be set to
  // false in both cases.
  VARIANT number;
  VariantInit(&number);
  number.vt = VT_I4;
  VARIANT_BOOL ok = VARIANT_TRUE;
  EXPECT_EQ(doc_->load(number, &ok), E_INVALIDARG);
  EXPECT_EQ(ok, VARIANT_FALSE);
}

// Attribute maps by name and index, values of attributes, elements and texts.
TEST_F(XmlLoad, AttributeMapsAndValues) {
  ASSERT_EQ(Load(Write("a.xml", "<Pipe><start X=\"1,5\" Y=\"-2\" Z=\"\xE2\x82\xAC\"/>text</Pipe>")), S_OK);
  BSTR query = SysAllocString(u"Pipe/start");
  IXMLDOMNode* start = nullptr;
  ASSERT_EQ(doc_->selectSingleNode(query, &start), S_OK);
  SysFreeString(query);
  IXMLDOMNamedNodeMap* map = nullptr;
  ASSERT_EQ(start->get_attributes(&map), S_OK);
  LONG length = 0;
  EXPECT_EQ(map->get_length(&length), S_OK);
  EXPECT_EQ(length, 3);
  const auto value = [&](const char16_t* name) -> std::u16string {
    BSTR key = SysAllocString(name);
    IXMLDOMNode* item = nullptr;
    const HRESULT hr = map->getNamedItem(key, &item);
    SysFreeString(key);
    if (hr != S_OK) {
      EXPECT_EQ(item, nullptr);
      return u"<none>";
    }
    VARIANT v;
    item->get_nodeValue(&v);
    item->Release();
    std::u16string text = v.vt == VT_BSTR ? std::u16string(v.bstrVal, SysStringLen(v.bstrVal)) : u"<null>";
    VariantClear(&v);
    return text;
  };
  EXPECT_EQ(value(u"X"), u"1,5");
  EXPECT_EQ(value(u"Z"), u"\u20AC");
  EXPECT_EQ(value(u"x"), u"<none>") << "names are matched exactly";
  IXMLDOMNode* third = nullptr;
  // Indexes start at 0 and follow the order in the file, so 2 is Z, the last of the three.
  EXPECT_EQ(map->get_item(2, &third), S_OK);
  BSTR name = nullptr;
  third->get_nodeName(&name);
  EXPECT_EQ(TakeText(name), u"Z");
  third->Release();
  // One past the end is not an error but S_FALSE. The pointer still holds the released item before
  // the call, so finding null shows that the method clears it.
  EXPECT_EQ(map->get_item(3, &third), S_FALSE);
  EXPECT_EQ(third, nullptr);
  map->Release();

  VARIANT v;
  // The variant is filled purely as output. VT_NULL owns no memory, so it can be used for the next
  // value without being cleared.
  EXPECT_EQ(start->get_nodeValue(&v), S_OK);
  EXPECT_EQ(v.vt, VT_NULL) << "an element has no value";
  IXMLDOMNamedNodeMap* none = nullptr;
  IXMLDOMNode* text = nullptr;
  query = SysAllocString(u"Pipe/text()");
  ASSERT_EQ(doc_->selectSingleNode(query, &text), S_OK);
  SysFreeString(query);
  EXPECT_EQ(text->get_attributes(&none), S_FALSE);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(text->get_nodeValue(&v), S_OK);
  ASSERT_EQ(v.vt, VT_BSTR);
  EXPECT_EQ(std::u16string(v.bstrVal), u"text");
  VariantClear(&v);
  text->Release();
  start->Release();
}

// Values are read in place when libxml2 holds them as one text, and put together by it
// otherwise; names with a prefix or outside ASCII are found as written; a bare name selects its
// first child only.
TEST_F(XmlLoad, ValuesAndNamesAsWritten) {
  // The second e has only a="second", so reading "x&y" for a later proves that the first e was
  // selected.
  ASSERT_EQ(Load(Write("v.xml", "<Pipe xmlns:k=\"urn:k\"><e a=\"x&amp;y\" b=\"&#x20AC;5\" c=\"\" k:d=\"pre\" "
                                "\xC3\xBC=\"umlaut\" q=\"a=b&gt;c\" r=\"l&lt;\"/><e a=\"second\"/>"
                                "<![CDATA[raw<>]]></Pipe>")),
            S_OK);
  IXMLDOMElement* root = nullptr;
  ASSERT_EQ(doc_->get_documentElement(&root), S_OK);
  // The path is taken relative to the given node: from the root it is "e", where a path from the
  // document would begin with "Pipe/". The caller owns the node returned and must release it.
  const auto select = [&](IXMLDOMNode* from, const char16_t* path) {
    BSTR query = SysAllocString(path);
    IXMLDOMNode* found = nullptr;
    EXPECT_EQ(from->selectSingleNode(query, &found), S_OK) << std::string(path, path + 1);
    SysFreeString(query);
    return found;
  };
  const auto value = [](IXMLDOMNode* node) {
    VARIANT v;
    EXPECT_EQ(node->get_nodeValue(&v), S_OK);
    std::u16string text = v.vt == VT_BSTR ? std::u16string(v.bstrVal, SysStringLen(v.bstrVal)) : u"<null>";
    VariantClear(&v);
    return text;
  };
  IXMLDOMNode* first = select(root, u"e");
  ASSERT_NE(first, nullptr);
  IXMLDOMNamedNodeMap* map = nullptr;
  ASSERT_EQ(first->get_attributes(&map), S_OK);
  // A prefixed attribute is found only by its full written name: "k:d" gives "pre", while "d" and
  // "k:" find nothing. "A" misses because case counts. An empty value, as for c, is an empty
  // string and not a missing attribute.
  const struct {
    const char16_t* name;
    const char16_t* value; // null: no such attribute
  } cases[] = {
      {u"a", u"x&y"},         {u"b", u"\u20AC5"}, {u"c", u""},   {u"k:d", u"pre"}, {u"d", nullptr},
      {u"\u00FC", u"umlaut"}, {u"q", u"a=b>c"},   {u"r", u"l<"}, {u"A", nullptr},  {u"k:", nullptr},
  };
  for (const auto& c : cases) {
    BSTR key = SysAllocString(c.name);
    IXMLDOMNode* item = nullptr;
    const HRESULT hr = map->getNamedItem(key, &item);
    SysFreeString(key);
    if (!c.value) {
      EXPECT_EQ(hr, S_FALSE) << testing::PrintToString(std::u16string(c.name));
      EXPECT_EQ(item, nullptr);
      continue;
    }
    ASSERT_EQ(hr, S_OK) << testing::PrintToString(std::u16string(c.name));
    EXPECT_EQ(value(item), c.value) << testing::PrintToString(std::u16string(c.name));
    item->Release();
  }
  map->Release();
  first->Release();
  IXMLDOMNode* raw = select(root, u"text()");
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(value(raw), u"raw<>") << "a CDATA section's text";
  raw->Release();
  root->Release();
}

// The scan before the parse counts attributes outside quotes only, and names the line of an
// element that has too many.
TEST_F(XmlLoad, AttributeCountOutsideQuotes) {
  // Each value holds an '=', a '>' and an apostrophe inside double quotes. Counting the inner '='
  // would make 128 attributes of 64, taking the '>' as the tag's end would stop the count at one,
  // and the apostrophe must not open a quote of its own.
  std::string attributes;
  for (int i = 0; i < 64; ++i)
    attributes += " a" + std::to_string(i) + "=\"x=y>'\"";
  EXPECT_EQ(Load(Write("ok.xml", "<Pipe>\n<e" + attributes + "/></Pipe>")), S_OK) << "64 attributes are taken";
  bool ok = true;
  EXPECT_EQ(Load(Write("many.xml", "<Pipe>\n<!-- <e a=1 -->\n\n<e" + attributes + " z='='/></Pipe>"), &ok), S_FALSE);
  EXPECT_FALSE(ok);
  const Error error = LastError();
  EXPECT_NE(error.reason.find("element <e> has more than 64 attributes"), std::string::npos) << error.reason;
  EXPECT_EQ(error.line, 4);
}

// The n-th call of an operation fails when a test asks; the others go on as before.
TEST_F(XmlLoad, FailuresOnRequest) {
  ASSERT_EQ(Load(Write("a.xml", "<Pipe><Branch/><Branch/></Pipe>")), S_OK);
  BSTR query = SysAllocString(u"Pipe/Branch");
  // The count starts at the request: the first call works, the second fails, and the third works
  // again because a request is used up by the one failure.
  XmlDomFailCall("selectNodes", 2);
  IXMLDOMNodeList* list = nullptr;
  EXPECT_EQ(doc_->selectNodes(query, &list), S_OK);
  list->Release();
  EXPECT_EQ(doc_->selectNodes(query, &list), E_FAIL);
  // The pointer still held the released list, so a failed call has to null it.
  EXPECT_EQ(list, nullptr);
  ASSERT_EQ(doc_->selectNodes(query, &list), S_OK);
  XmlDomFailCall("get_length", 1);
  LONG length = 0;
  EXPECT_EQ(list->get_length(&length), E_FAIL);
  EXPECT_EQ(list->get_length(&length), S_OK);
  EXPECT_EQ(length, 2);
  XmlDomFailCall("get_item", 1);
  IXMLDOMNode* node = nullptr;
  EXPECT_EQ(list->get_item(0, &node), E_FAIL);
  ASSERT_EQ(list->get_item(0, &node), S_OK);
  XmlDomFailCall("get_attributes", 1);
  IXMLDOMNamedNodeMap* map = nullptr;
  EXPECT_EQ(node->get_attributes(&map), E_FAIL);
  // A request with 0 cancels the pending one for that operation.
  XmlDomFailCall("get_attributes", 5);
  XmlDomFailCall("get_attributes", 0);
  EXPECT_EQ(node->get_attributes(&map), S_OK) << "a cleared request fails nothing";
  map->Release();
  node->Release();
  list->Release();
  SysFreeString(query);
  // The file from the start of the test is still on disk, so only the request can make this load
  // fail.
  XmlDomFailCall("load", 1);
  EXPECT_EQ(Load(folder_ / "a.xml"), E_FAIL);
  EXPECT_EQ(Load(folder_ / "a.xml"), S_OK);
}

// The document class by its program id, and not while the library looks absent.
TEST(XmlDomClass, MadeByProgramIdUnlessAbsent) {
  // Expects S_OK, not S_FALSE, so COM must not already be initialised on this thread; the
  // CoUninitialize at the end keeps that true for later tests.
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(u"Microsoft.xmldom", &clsid), S_OK);
  EXPECT_TRUE(clsid == CLSID_DOMDocument);
  IXMLDOMDocument* document = nullptr;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument, reinterpret_cast<void**>(&document)),
            S_OK);
  BSTR xml = SysAllocString(u"<Pipe/>");
  VARIANT_BOOL ok = VARIANT_FALSE;
  EXPECT_EQ(document->loadXML(xml, &ok), S_OK);
  SysFreeString(xml);
  document->Release();

  // This setting belongs to no object that is released here, so it has to be switched back below
  // or later code would still find the library absent.
  kywin::SetModuleAbsent(u"XmlDom", true);
  EXPECT_EQ(CLSIDFromProgID(u"Microsoft.xmldom", &clsid), CO_E_CLASSSTRING);
  // A non-null dummy, never dereferenced, so that the null check shows the failed call wrote the
  // pointer. The class id is passed directly, which tests creation apart from the program id
  // lookup.
  document = reinterpret_cast<IXMLDOMDocument*>(1);
  EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument,
                             reinterpret_cast<void**>(&document)),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(document, nullptr);
  kywin::SetModuleAbsent(u"XmlDom", false);
  EXPECT_EQ(CLSIDFromProgID(u"Microsoft.xmldom", &clsid), S_OK);
  CoUninitialize();
}

} // namespace
