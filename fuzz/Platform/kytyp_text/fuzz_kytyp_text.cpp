// The input is a text (UTF-16 from byte pairs, up to its first NUL) as a document's format may
// bring it: the host's text object must take it or refuse it whole, and a text it built itself
// from the input must read back as exactly what was put in.
#include <KyManagers.h>
#include <KyTextBuilder.h>
#include <KyTypHost.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_kytyp_text {

namespace {

IKyTextBuilder* MakeBuilder() {
  kytyp::ResetHost();
  IKyObject* object = nullptr;
  if (gpKyObjManager->createObject(&object, CLSID_KyTextBuilder, 0) != S_OK || !object)
    std::abort();
  IKyTextBuilder* builder = nullptr;
  if (object->QueryInterface(IID_IKyTextBuilder, reinterpret_cast<void**>(&builder)) != S_OK)
    std::abort();
  object->Release();
  return builder;
}

std::u16string Text(const KyrStringW& text) { return std::u16string(static_cast<const WCHAR*>(text)); }

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_kytyp_text, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  static IKyTextBuilder* const text = MakeBuilder();
  std::u16string input;
  for (size_t i = 0; i + 1 < size; i += 2) {
    const char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (c == 0)
      break;
    input += c;
  }
  KyrStringW out;
  text->appendText(u"before");
  const HRESULT set = text->setText(input.c_str());
  if (set != S_OK && set != E_INVALIDARG)
    std::abort();
  text->getPlainText(&out);
  if (set == E_INVALIDARG && Text(out) != u"before")
    std::abort(); // a refused text leaves what was there
  if (Text(out).size() > input.size() + 6)
    std::abort(); // reading never adds more than a separator per character

  text->appendText(input.c_str());
  text->appendIndex(input.c_str());
  text->appendDeviations(input.c_str(), u"x", 0);
  text->getText(&out);
  const std::u16string built = Text(out);
  if (text->setText(built.c_str()) != S_OK)
    std::abort();
  text->getPlainText(&out);
  if (Text(out) != input + input + u"|" + input + u"|x")
    std::abort();
  kytyp::ClearHostCalls();
  return 0;
}

} // namespace fuzz_kytyp_text
