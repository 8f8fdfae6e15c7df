// The input is a style stream, read and handed to the style settings dialog: its pages fill from
// whatever the style holds and OK writes them back. What the pages do not edit stays as read,
// and a second OK without edits changes nothing further.
// Blocks, named data and numbering live in hash maps and are written in map order, which a copy
// (the dialog edits one) may change for keys sharing a bucket; readers find them by key. So the
// comparisons sort each run of neighbouring chunks inside the style's chunk.

#include "FuzzStyle.h"

#include "Frame/TabulonModule.h"
#include "StyleDialog/SpcStyleDialog.h"
#include "resource.h"

#include <KyTypHost.h>
#include <kywin/testing.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The style's stream text (hex) with every run of neighbouring chunks in its top chunk sorted;
// the text as it is when it does not parse as the style writer's fields.
std::u16string Canonical(const std::u16string& hex) {
  std::vector<uint8_t> bytes;
  auto nibble = [](char16_t c) { return c <= u'9' ? c - u'0' : c - u'A' + 10; };
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(nibble(hex[i]) * 16 + nibble(hex[i + 1])));
  auto u32 = [&](size_t at) {
    return static_cast<size_t>(bytes[at]) | static_cast<size_t>(bytes[at + 1]) << 8 |
           static_cast<size_t>(bytes[at + 2]) << 16 | static_cast<size_t>(bytes[at + 3]) << 24;
  };
  const size_t end = hex.size() / 2;
  if (end < 9 || bytes[0] != 0x0B || 9 + u32(5) > end)
    return hex;
  std::vector<std::vector<uint8_t>> items;
  std::vector<bool> chunk;
  for (size_t at = 9; at < 9 + u32(5);) {
    size_t size = 0;
    switch (bytes[at]) {
    case 0x01: size = 5; break;
    case 0x02: size = 9; break;
    case 0x03: size = 2; break;
    case 0x04: size = at + 5 <= end ? 5 + 2 * u32(at + 1) : 0; break;
    case 0x05: size = at + 5 <= end ? 5 + u32(at + 1) : 0; break;
    case 0x0B: size = at + 9 <= end ? 9 + u32(at + 5) : 0; break;
    default: return hex;
    }
    if (size == 0 || at + size > end)
      return hex;
    items.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                       bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
    chunk.push_back(bytes[at] == 0x0B);
    at += size;
  }
  for (size_t i = 0; i < items.size();) {
    size_t j = i;
    while (j < items.size() && chunk[j])
      ++j;
    std::sort(items.begin() + static_cast<std::ptrdiff_t>(i), items.begin() + static_cast<std::ptrdiff_t>(j));
    i = j == i ? i + 1 : j;
  }
  std::u16string out = hex.substr(0, 18);
  static const char16_t digits[] = u"0123456789ABCDEF";
  for (const auto& item : items)
    for (uint8_t b : item) {
      out += digits[b >> 4];
      out += digits[b & 15];
    }
  return out + hex.substr(2 * (9 + u32(5)));
}

// The parts the pages never edit: fields, partitions, numbering, named data and the blocks of
// other kinds, with name and flag.
std::u16string Untouched(ISpecificationStyle* style) {
  MObjPtr<CSpecificationStyle> copy;
  copy.Attach(new CSpecificationStyle());
  copy->CopyFrom(style);
  copy->SetDocumentType(0);
  while (copy->GetPerformanceCount() > 0)
    copy->RemovePerformance(0);
  while (copy->GetHeaderCount() > 0)
    copy->RemoveHeaderItemAt(0);
  copy->SetExportBlock(SPC_EXPORT_BLOCK_SETTINGS, nullptr, 0);
  copy->SetExportBlock(SPC_EXPORT_BLOCK_TABLE, nullptr, 0);
  return Canonical(stylefuzz::Snapshot(copy));
}

// One OK without edits: the edited copy, with a reference.
MObjPtr<ISpecificationStyle> OkWithoutEdits(ISpecificationStyle* style) {
  CSpcStyleDlg dialog(nullptr);
  dialog.SetStyle(style, 0);
  kywin::UiAction ok;
  ok.kind = kywin::UiKind::Click;
  ok.target.dialog = IDD_SPC_STYLE;
  ok.target.control = IDOK;
  kywin::QueueUi(ok);
  stylefuzz::Check(dialog.DoModal() == IDOK);
  MObjPtr<ISpecificationStyle> edited;
  edited.Attach(dialog.GetStyle());
  stylefuzz::Check(edited != nullptr);
  return edited;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  stylefuzz::SetUpOnce();
  gTabulonModule = ::GetModuleHandleW(nullptr);
  stylefuzz::StreamPtr stream;
  kyrCreateStream(stream, 0);
  if (!stream || FAILED(kytyp::StreamSetBytes(stream, data, size)))
    return 0;
  MObjPtr<CSpecificationStyle> style;
  style.Attach(new CSpecificationStyle());
  if (style->Read(stream) != S_OK)
    return 0;
  const MObjPtr<ISpecificationStyle> first = OkWithoutEdits(style);
  stylefuzz::Check(Untouched(first) == Untouched(style));
  const MObjPtr<ISpecificationStyle> second = OkWithoutEdits(first);
  stylefuzz::Check(Canonical(stylefuzz::Snapshot(second)) == Canonical(stylefuzz::Snapshot(first)));
  kywin::ResetAll();
  return 0;
}
