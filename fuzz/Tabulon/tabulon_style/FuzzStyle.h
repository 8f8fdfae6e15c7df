// What the style fuzz targets share: a style with a value in every stored place, the text form of
// what it writes (to tell whether a read changed it) and the set-up.
#pragma once

#include "Specification/SpcStyleBlocks.h"
#include "Style/SpecificationStyle.h"

#include <KyManagers.h>
#include <KyrPtr.h>
#include <KyrStream.h>
#include <afx.h>

#include <cstdlib>
#include <string>

namespace stylefuzz {

using StreamPtr = MComQIPtr<IKyrStream, &IID_IKyrStream>;

inline void Check(bool ok) {
  if (!ok)
    std::abort();
}

// No host context: nothing is recorded (and kept) for every input.
inline void SetUpOnce() {
  static const bool ready = [] {
    AfxSetResourceHandle(::GetModuleHandleW(nullptr));
    gpKyContext = nullptr;
    return true;
  }();
  (void)ready;
}

inline std::u16string Snapshot(ISpecificationStyle* style) {
  StreamPtr stream;
  kyrCreateStream(stream, 0);
  Check(style->Write(stream) == S_OK);
  KyrStringW text;
  stream->saveToText(&text);
  return std::u16string(static_cast<const WCHAR*>(text)) + char16_t(u'0' + style->GetStyleFlag());
}

inline MObjPtr<CSpecificationStyle> FilledStyle() {
  MObjPtr<CSpecificationStyle> style;
  style.Attach(new CSpecificationStyle());
  style->SetName(u"Filled");
  style->SetDocumentType(1);
  style->AddField(0, 5, u"Name", 9, 1);
  style->AddPartition(0, 3, u"Parts", 1);
  style->SetPartitionText(3, KyrStringW(u"pcs"));
  const StylePerformance performance{1, u'A'};
  style->InsertPerformance(0, &performance);
  SpcExportSettings settings;
  style->SetExportBlock(SPC_EXPORT_BLOCK_SETTINGS, &settings, sizeof(settings));
  SpcTableExportSettings table;
  style->SetExportBlock(SPC_EXPORT_BLOCK_TABLE, &table, sizeof(table));
  const BYTE blob[] = {1, 2};
  style->SetNamedData(u"Blob", blob, 2);
  style->SetNumberingStart(3);
  PartitionNumbering numbering;
  style->SetPartitionNumbering(3, &numbering);
  style->SetStyleFlag(0);
  return style;
}

// The filled style and its snapshot, made once; a read that changed it costs a new one.
class Fixture {
public:
  static Fixture& Get() {
    static Fixture fixture;
    return fixture;
  }
  MObjPtr<CSpecificationStyle> Style() { return m_style; }
  const std::u16string& Filled() const { return m_filled; }
  void Changed() { m_style = FilledStyle(); }

private:
  Fixture() : m_style(FilledStyle()), m_filled(Snapshot(m_style)) {}
  MObjPtr<CSpecificationStyle> m_style;
  std::u16string m_filled;
};

// What the style holds writes and reads back. Writing fills the two export blocks to their full
// sizes, so a style that came from elsewhere is compared once it went through one write: from
// then on what it writes reads back to the same. A field name that still starts with '.' loses
// it on every read, so such a style only has to read back.
inline MObjPtr<CSpecificationStyle> ThroughStream(ISpecificationStyle* style) {
  StreamPtr stream;
  kyrCreateStream(stream, 0);
  Check(style->Write(stream) == S_OK);
  MObjPtr<CSpecificationStyle> again;
  again.Attach(new CSpecificationStyle());
  Check(again->Read(stream) == S_OK);
  return again;
}

inline std::u16string Written(ISpecificationStyle* style) {
  StreamPtr stream;
  kyrCreateStream(stream, 0);
  style->Write(stream);
  KyrStringW text;
  stream->saveToText(&text);
  return std::u16string(static_cast<const WCHAR*>(text));
}

inline void CheckRoundTrip(ISpecificationStyle* style) {
  const MObjPtr<CSpecificationStyle> once = ThroughStream(style);
  for (int i = 0; i < once->GetFieldCount(); ++i) {
    KyrStringW name;
    once->GetFieldName(&name, once->GetFieldId(i));
    if (name.GetLength() > 0 && name[0] == u'.')
      return;
  }
  const MObjPtr<CSpecificationStyle> twice = ThroughStream(once);
  Check(Written(once) == Written(twice));
}

} // namespace stylefuzz
