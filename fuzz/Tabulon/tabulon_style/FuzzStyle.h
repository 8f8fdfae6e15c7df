// What the style fuzz targets share: a style with a value in every stored place, the text form of
// what it writes (to tell whether a read changed it) and the set-up.
#pragma once

#include "Specification/SpcStyleBlocks.h"
#include "Style/SpecificationStyle.h"

#include <KyManagers.h>
#include <KyrPtr.h>
#include <KyrStream.h>
#include <afx.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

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

// The named data by name. The list is written in its map's order and read back in stream order,
// so its order may change with each write and read while every entry stays the same; a user
// looks the entries up by name. Names the list cannot hand out whole are left out (nullopt).
inline std::optional<std::map<std::u16string, std::vector<BYTE>>> NamedData(ISpecificationStyle* style) {
  std::map<std::u16string, std::vector<BYTE>> named;
  KYRPOSITION position = style->GetFirstNamedDataPosition();
  while (position) {
    WCHAR name[kStyleNamedDataNameChars] = {};
    style->GetNextNamedData(position, name);
    const std::u16string key(name);
    if (key.size() + 1 >= static_cast<size_t>(kStyleNamedDataNameChars))
      return std::nullopt;
    std::vector<BYTE> data(static_cast<size_t>(std::max(style->GetNamedData(name, nullptr, -1), 0)));
    style->GetNamedData(name, data.data(), static_cast<int>(data.size()));
    named[key] = std::move(data);
  }
  if (named.size() != static_cast<size_t>(style->GetNamedDataCount()))
    return std::nullopt;
  return named;
}

// One entry of the list as the style writes it (an item chunk of version 1: its name, its bytes),
// in the text form of Written.
inline std::u16string NamedDataChunk(const std::u16string& name, const std::vector<BYTE>& data) {
  StreamPtr stream;
  kyrCreateStream(stream, 0);
  stream->beginChunk(1, 0, 0);
  stream->writeKyrString(KyrStringW(name.c_str()));
  stream->writeBytes(data.data(), static_cast<int>(data.size()));
  stream->endChunk();
  KyrStringW text;
  stream->saveToText(&text);
  return std::u16string(static_cast<const WCHAR*>(text));
}

// What the style writes, with its named data put in name order.
inline std::u16string WrittenByName(ISpecificationStyle* style,
                                    const std::map<std::u16string, std::vector<BYTE>>& named) {
  std::u16string written = Written(style);
  std::u16string asWritten, byName;
  KYRPOSITION position = style->GetFirstNamedDataPosition();
  while (position) {
    WCHAR name[kStyleNamedDataNameChars] = {};
    style->GetNextNamedData(position, name);
    asWritten += NamedDataChunk(name, named.at(name));
  }
  for (const auto& [name, data] : named)
    byName += NamedDataChunk(name, data);
  if (asWritten.empty())
    return written;
  // The entries lie one after the other; two hex digits a byte, so they begin at an even offset.
  size_t at = written.find(asWritten);
  while (at != std::u16string::npos && at % 2 != 0)
    at = written.find(asWritten, at + 1);
  Check(at != std::u16string::npos);
  written.replace(at, asWritten.size(), byName);
  return written;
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
  const auto onceNamed = NamedData(once);
  const auto twiceNamed = NamedData(twice);
  if (!onceNamed || !twiceNamed) {
    Check(Written(once) == Written(twice));
    return;
  }
  Check(*onceNamed == *twiceNamed);
  Check(WrittenByName(once, *onceNamed) == WrittenByName(twice, *twiceNamed));
}

} // namespace stylefuzz
