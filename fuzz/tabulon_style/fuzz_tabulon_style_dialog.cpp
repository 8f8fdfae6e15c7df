// The input is a style stream, read and handed to the style settings dialog: its pages fill from
// whatever the style holds and OK writes them back. What the pages do not edit stays as read,
// and a second OK without edits changes nothing further.

#include "FuzzStyle.h"

#include "Frame/TabulonModule.h"
#include "StyleDialog/SpcStyleDialog.h"
#include "resource.h"

#include <KyTypHost.h>
#include <kywin/testing.h>

#include <cstdint>

namespace {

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
  return stylefuzz::Snapshot(copy);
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
  stylefuzz::Check(stylefuzz::Snapshot(second) == stylefuzz::Snapshot(first));
  kywin::ResetAll();
  return 0;
}
