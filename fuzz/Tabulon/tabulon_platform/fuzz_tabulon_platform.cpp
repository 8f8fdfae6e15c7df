// The input is an object list: its first byte the performance count (0 to 3), then texts separated
// by zero bytes, given in turn to attributes 0 to 14 of items 0, 1, ... (a text starting with 0x01
// is read as UTF-16 pairs, so any character can appear; one starting with 0x02 sets the item's
// partition kind and text instead; bit 0x20 of the first byte makes the specification group type
// B). The list is imported twice (the second time over the first import's records and links) and
// written back; each step answers success (or, for an import that would break a rule, failure
// with a box naming it) and changes no item's number, and the whole specification's check
// (SpcSoundness.h) finds what it stored sound.

#include "Frame/KySpecification.h"
#include "Frame/SpcPlatformSync.h"
#include "Specification/SpcSoundness.h"
#include "Style/SpcStyleExports.h"
#include "TabulonModule.h"

#include <KySpcObjectInfo.h>
#include <KyManagers.h>
#include <KyTypHost.h>
#include <KyrPtr.h>
#include <afx.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_tabulon_platform {

namespace {

const kyrWorkID kOwner(GUID{0xF0000000, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 1}});

void Check(bool ok) {
  if (!ok)
    std::abort();
}

void SetUpOnce() {
  static const bool done = [] {
    kytyp::ResetHost();
    kytyp::SetHostKind(1);
    kytyp::SetHostType(32768);
    gTabulonModule = ::GetModuleHandleW(nullptr);
    AfxSetResourceHandle(gTabulonModule);
    return true;
  }();
  (void)done;
}

std::u16string Text(const uint8_t* data, size_t size) {
  std::u16string text;
  if (size > 0 && data[0] == 1) {
    for (size_t i = 1; i + 1 < size; i += 2)
      text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  } else {
    for (size_t i = 0; i < size; ++i)
      text += static_cast<char16_t>(data[i]);
  }
  return text;
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_tabulon_platform, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  SetUpOnce();
  if (size == 0)
    return 0;
  kytyp::ObjectInfoList& list = kytyp::EditObjectInfo(kOwner);
  list = kytyp::ObjectInfoList();
  list.ownerId = kOwner;
  list.performances = data[0] % 4;
  int slot = 0;
  for (size_t at = 1; at <= size && list.items.size() < 64;) {
    size_t end = at;
    while (end < size && data[end] != 0)
      ++end;
    const size_t item = static_cast<size_t>(slot / 15);
    if (list.items.size() <= item)
      list.items.resize(item + 1);
    if (end > at && data[at] == 2) {
      list.items[item].partitionKind = end > at + 1 ? data[at + 1] % 6 - 1 : 0;
      list.items[item].partitionText = end > at + 2 ? Text(data + at + 2, end - at - 2) : u"";
    } else {
      list.items[item].attributes[slot % 15] = Text(data + at, end - at);
      ++slot;
    }
    at = end + 1;
  }
  const size_t items = list.items.size();

  MObjPtr<CKySpecification> spec;
  spec.Attach(CreateKySpecification());
  Check(spec);
  spec->Initialize();
  if (data[0] & 0x20) {
    // Group type B: the item rules read what the sync writes.
    MObjPtr<ISpecificationStyle> style;
    style.Attach(CreateSpcStyle());
    style->InitForDocumentType(SPC_DOC_GROUP_B);
    spec->SetStyle(style);
  }
  spec->SetOwnerId(KYRVariant(kOwner));
  kytyp::SetHostFlags(data[0] & 0x10 ? 0x400000 : 0);
  // Read as the editor reads it: a 3D specification takes the simple style, whose grid shows
  // records, not group type B items.
  const auto sound = [&](const char* step) {
    const std::vector<SpcFault> faults =
        CheckSpecification(*spec, SpcCheckScope{}, spec->GetDocumentType() == SPC_DOC_GROUP_B);
    for (const SpcFault& fault : faults)
      std::fprintf(stderr, "%s left a fault: %s\n", step, std::string(fault.text.begin(), fault.text.end()).c_str());
    return faults.empty();
  };
  // An import answers success, or failure with a box that names why the list was not taken (a
  // list that numbers two items of a group type B section alike).
  const auto importTaken = [&] {
    kytyp::TakeHostCalls();
    if (UpdateFrom3DPlatform(spec, 1))
      return true;
    for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
      if (call.call == "IKyContext::showMessageBox" &&
          call.args[0].find(u"The object list is not taken into the specification") != std::u16string::npos)
        return true;
    return false;
  };
  Check(importTaken());
  Check(sound("the first import"));
  Check(importTaken());
  Check(sound("the second import"));
  Check(UpdateFrom3DPlatform(spec, 0));
  Check(sound("the write-back"));
  Check(kytyp::FindObjectInfo(kOwner)->items.size() == items);
  spec.Release();
  ResetPlatformItemRecords();
  kytyp::TakeHostCalls();
  kytyp::TakeHostMessages();
  return 0;
}

} // namespace fuzz_tabulon_platform
