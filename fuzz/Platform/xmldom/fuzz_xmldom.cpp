// The input is an XML text, one character per byte. The host takes it as its drafting standards
// or refuses it (keeping the ones it had); either way every standard's styles node, the node
// relative to it and its attribute can be read.

#include <KyManagers.h>
#include <KyTypHost.h>
#include <msxml2.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_xmldom {

namespace {

void Check(bool ok) {
  if (!ok)
    std::abort();
}

void Walk(IXMLDOMNode* styles) {
  BSTR query = SysAllocString(u"../Specification/SpecificationStylesObject");
  IXMLDOMNode* found = nullptr;
  const HRESULT hr = styles->selectSingleNode(query, &found);
  SysFreeString(query);
  Check(hr == S_OK || hr == S_FALSE);
  Check((hr == S_OK) == (found != nullptr));
  if (!found)
    return;
  IXMLDOMElement* element = nullptr;
  if (found->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(&element)) == S_OK) {
    BSTR name = SysAllocString(u"UID");
    VARIANT value;
    VariantInit(&value);
    const HRESULT read = element->getAttribute(name, &value);
    Check((read == S_OK) == (value.vt == VT_BSTR));
    VariantClear(&value);
    SysFreeString(name);
    element->Release();
  }
  BSTR text = nullptr;
  found->get_text(&text);
  SysFreeString(text);
  found->Release();
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_xmldom, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  if (size > 0x10000)
    return 0;
  static const bool ready = [] {
    kytyp::SetHostType(4096);
    return true;
  }();
  (void)ready;
  const std::u16string text(data, data + size);
  kytyp::SetDraftingStandards(kytyp::BuiltInDraftingStandards());
  kytyp::SetDraftingStandards(text);
  for (int standard = 0; standard < 4; ++standard) {
    kytyp::SetCurrentStandard(standard);
    if (IXMLDOMNode* styles = gpKyStyleManager->getStylesNode(1)) {
      Walk(styles);
      styles->Release();
    }
  }
  // The document object model on its own, from the top.
  IXMLDOMDocument* document = nullptr;
  XmlDomCreateDocument(&document);
  BSTR xml = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  VARIANT_BOOL ok = VARIANT_FALSE;
  document->loadXML(xml, &ok);
  SysFreeString(xml);
  IXMLDOMElement* root = nullptr;
  Check((document->get_documentElement(&root) == S_OK) == (ok == VARIANT_TRUE));
  if (root) {
    BSTR query = SysAllocString(u"//*[@UID]");
    IXMLDOMNodeList* list = nullptr;
    if (root->selectNodes(query, &list) == S_OK) {
      LONG length = 0;
      list->get_length(&length);
      for (LONG i = 0; i < length && i < 64; ++i) {
        IXMLDOMNode* node = nullptr;
        Check(list->get_item(i, &node) == S_OK);
        Walk(node);
        node->Release();
      }
      list->Release();
    }
    SysFreeString(query);
    root->Release();
  }
  document->Release();
  kytyp::ClearHostCalls();
  return 0;
}

} // namespace fuzz_xmldom
