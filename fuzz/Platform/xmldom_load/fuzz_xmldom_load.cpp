// The input is the bytes of a file. Loading it either gives a document whose every element and
// attribute can be read, or is refused with a reason and a source line of at most 200
// characters; nothing outside the file is ever asked for.

#include <msxml2.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_xmldom_load {

namespace {

void Check(bool ok) {
  if (!ok)
    std::abort();
}

std::string FilePath() {
  static const std::string path = "/tmp/fuzz-xmldom-load-" + std::to_string(::getpid()) + ".xml";
  return path;
}

void ReadEveryAttribute(IXMLDOMDocument* document) {
  BSTR query = SysAllocString(u"//*");
  IXMLDOMNodeList* list = nullptr;
  Check(document->selectNodes(query, &list) == S_OK);
  SysFreeString(query);
  LONG length = 0;
  Check(list->get_length(&length) == S_OK && length >= 1);
  for (LONG i = 0; i < length; ++i) {
    IXMLDOMNode* node = nullptr;
    Check(list->get_item(i, &node) == S_OK);
    IXMLDOMNamedNodeMap* map = nullptr;
    Check(node->get_attributes(&map) == S_OK);
    LONG count = 0;
    Check(map->get_length(&count) == S_OK && count <= 64);
    for (LONG k = 0; k < count; ++k) {
      IXMLDOMNode* attribute = nullptr;
      Check(map->get_item(k, &attribute) == S_OK);
      BSTR name = nullptr;
      attribute->get_nodeName(&name);
      IXMLDOMNode* same = nullptr;
      Check(map->getNamedItem(name, &same) == S_OK && same);
      same->Release();
      SysFreeString(name);
      VARIANT value;
      Check(attribute->get_nodeValue(&value) == S_OK && value.vt == VT_BSTR);
      VariantClear(&value);
      attribute->Release();
    }
    map->Release();
    node->Release();
  }
  list->Release();
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_xmldom_load, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  FILE* file = std::fopen(FilePath().c_str(), "wb");
  Check(file != nullptr);
  Check(std::fwrite(data, 1, size, file) == size);
  std::fclose(file);

  IXMLDOMDocument* document = nullptr;
  Check(XmlDomCreateDocument(&document) == S_OK);
  const std::string name = FilePath();
  const std::u16string path(name.begin(), name.end());
  VARIANT source;
  VariantInit(&source);
  source.vt = VT_BSTR;
  source.bstrVal = SysAllocString(path.c_str());
  VARIANT_BOOL ok = VARIANT_FALSE;
  const HRESULT hr = document->load(source, &ok);
  VariantClear(&source);
  std::remove(name.c_str());
  Check((hr == S_OK) == (ok == VARIANT_TRUE) && (hr == S_OK || hr == S_FALSE));

  IXMLDOMParseError* error = nullptr;
  Check(document->get_parseError(&error) == S_OK);
  BSTR reason = nullptr, text = nullptr;
  error->get_reason(&reason);
  error->get_srcText(&text);
  Check((SysStringLen(reason) == 0) == (hr == S_OK));
  Check(SysStringLen(text) <= 200);
  SysFreeString(reason);
  SysFreeString(text);
  error->Release();
  if (hr == S_OK)
    ReadEveryAttribute(document);
  document->Release();
  Check(XmlDomExternalLoads() == 0);
  return 0;
}

} // namespace fuzz_xmldom_load
