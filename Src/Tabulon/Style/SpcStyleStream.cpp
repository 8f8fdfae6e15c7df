// The style's bytes: the chunked stream (version 2, sub-version 5) that Write produces and Read
// takes back with every older sub-version, and the flat byte layout of the oldest files that
// ReadLegacy still takes.
//
// Both readers work on a staged copy of the style and take it over only when the whole input
// was read, so a refused or damaged input leaves the style exactly as it was.

#include "Style/SpecificationStyle.h"

#include "Specification/SpcFields.h"
#include "Specification/SpcHost.h"
#include "Specification/SpcStyleBlocks.h"
#include "resource.h"

#include <KYRVariant.h>
#include <KyrBytes.h>
#include <KyrStream.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

namespace {

// Read refuses a higher version but accepts a higher sub-version. An addition at the end of the
// stream therefore needs a new sub-version, while a new version shuts out readers that know only
// this one.
constexpr WORD kStyleChunkVersion = 2;
constexpr WORD kStyleChunkSubVersion = 5;
constexpr WORD kItemChunkVersion = 1;
// This counts the additions to the export blocks and is stored in each block's own chunk.
// ReadExportBlocks decides by that number, not by the sub-version of the whole stream.
constexpr WORD kExportChunkSubVersion = 5;

// Fixed parts of the two export blocks, written as raw bytes before their later ints.
constexpr int kExportSettingsBlocked = 68;      // KYRExportParams_BLOCKED
constexpr int kTableExportSettingsBlocked = 48; // KYRTableExportParams_BLOCKED

// Legacy records: the most bytes a reader copies out of each block.
constexpr size_t kLegacyFieldRecord = 284;
constexpr size_t kLegacyFieldNameBytes = 256;
constexpr size_t kLegacyPartitionRecord = 136;
constexpr size_t kLegacyPartitionNameBytes = 128;
constexpr size_t kLegacyPerformanceRecord = 8;
constexpr size_t kLegacyNumberingRecord = sizeof(PartitionNumbering);
// Versions from 20 on belong to a layout this reader does not know.
constexpr int kLegacyVersionsPerLayout = 10;

// Closes a chunk opened for reading on every way out of the scope that read it.
class ReadChunk {
public:
  explicit ReadChunk(IKyrStream* stream) : m_stream(stream) {}
  ~ReadChunk() {
    if (m_open)
      m_stream->endReadChunk();
  }
  ReadChunk(const ReadChunk&) = delete;
  ReadChunk& operator=(const ReadChunk&) = delete;

  HRESULT Open(WORD* version, WORD* subVersion) {
    // The chunk counts as open only when this succeeds, so a failed open leaves the destructor
    // nothing to end.
    const HRESULT hr = m_stream->readChunk(version, subVersion, nullptr);
    m_open = SUCCEEDED(hr);
    return hr;
  }
  HRESULT Close() {
    // The flag is cleared before the call, so a failing end is reported once and not tried again
    // by the destructor. Readers call Close on the good path because the destructor has no way to
    // return the error.
    m_open = false;
    return m_stream->endReadChunk();
  }

private:
  IKyrStream* m_stream;
  bool m_open = false;
};

// Leaves the enclosing function with the failed code, so it fits only functions that return
// HRESULT. The loop makes it a single statement, which lets it stand in an if with an else and no
// braces, as ReadExportBlocks uses it.
#define STYLE_READ(expr)             \
  do {                               \
    const HRESULT styleHr_ = (expr); \
    if (FAILED(styleHr_))            \
      return styleHr_;               \
  } while (0)

// A stored count: a negative one is damage.
HRESULT ReadCount(IKyrStream* stream, int& count) {
  LONG value = 0;
  STYLE_READ(stream->readInt(&value));
  if (value < 0)
    return KYRSTM_E_CORRUPT;
  count = value;
  return S_OK;
}

HRESULT ReadInt(IKyrStream* stream, int& out) {
  LONG value = 0;
  STYLE_READ(stream->readInt(&value));
  out = value;
  return S_OK;
}

HRESULT ReadBytes(IKyrStream* stream, KYRVariant& bytes) {
  // The type check lets callers use GetByteArray and GetCount without asking again what the
  // variant holds.
  STYLE_READ(stream->readByteArray(&bytes));
  return bytes.GetType() == KYRVT_BYTE_ARRAY ? S_OK : KYRSTM_E_TYPE;
}

// The raw part of a block: its first blocked bytes, or all of a shorter block after the warning.
void WriteBlockedPart(IKyrStream* stream, const SpcDataBlock& block, int blocked, const WCHAR* warning) {
  // With blocked at 68, a block of 88 bytes gives its first 68 and one of 60 gives all 60 after
  // the warning. The byte array carries whatever length was written, so the values after it are
  // still found.
  int length = blocked;
  if (block.nLength < blocked) {
    SpcHostLog(warning);
    length = block.nLength;
  }
  stream->writeBytes(block.pData, length);
}

} // namespace

void AnsiToKyrString(const KyrStringA& text, KyrStringW* out, UINT codePage) {
  if (!out)
    return;
  // The output is emptied before anything can fail, so an empty text or a failed conversion leaves
  // an empty string and not the old one.
  out->Empty();
  const int length = text.GetLength();
  if (length <= 0)
    return;
  // The first call has no buffer and only asks for the number of characters; the second one fills
  // a buffer of that size.
  const int wide = ::MultiByteToWideChar(codePage, 0, text, length, nullptr, 0);
  if (wide <= 0)
    return;
  // Given an explicit length, MultiByteToWideChar adds no terminating zero, so the buffer has one
  // more place and the zero is set by hand. A failed second call puts it at index 0, which gives
  // an empty text.
  std::unique_ptr<WCHAR[]> buffer(new WCHAR[static_cast<size_t>(wide) + 1]);
  const int written = ::MultiByteToWideChar(codePage, 0, text, length, buffer.get(), wide);
  buffer[written > 0 ? written : 0] = 0;
  *out = buffer.get();
}

// ---- Write ----

HRESULT CSpecificationStyle::Write(IKyrStream* stream) {
  if (!stream)
    return E_POINTER;
  // The values carry no tags, so the order of the calls below is the format and ReadBody must take
  // them in the same order. Something new belongs at the end, behind a higher sub-version; put in
  // the middle, it would shift all that follows for existing readers.
  stream->beginChunk(kStyleChunkVersion, kStyleChunkSubVersion, 0);
  stream->writeKyrString(m_strName);
  stream->writeInt(m_nDocumentType);

  stream->writeInt(m_fields.GetSize());
  for (int i = 0; i < m_fields.GetSize(); ++i) {
    const StyleField& field = *m_fields[i];
    stream->beginChunk(kItemChunkVersion, 0, 0);
    stream->writeInt(field.nId);
    stream->writeKyrString(field.strName);
    stream->writeInt(field.nType);
    stream->writeInt(field.nFlags);
    stream->writeInt(field.bShownSpec);
    stream->writeInt(field.bShownLeader);
    stream->writeInt(field.nWidthSpec);
    stream->writeInt(field.nWidthLeader);
    stream->endChunk();
  }

  stream->writeInt(m_partitions.GetSize());
  for (int i = 0; i < m_partitions.GetSize(); ++i) {
    const StylePartition& partition = *m_partitions[i];
    stream->beginChunk(kItemChunkVersion, 0, 0);
    stream->writeInt(partition.nId);
    stream->writeKyrString(partition.strName);
    stream->writeInt(partition.nFlags);
    stream->endChunk();
  }

  stream->writeInt(m_performances.GetSize());
  for (int i = 0; i < m_performances.GetSize(); ++i) {
    const StylePerformance& performance = m_performances[i];
    stream->beginChunk(kItemChunkVersion, 0, 0);
    stream->writeInt(performance.nNumber);
    // A performance without a letter is written as an empty text, which ReadPerformanceList turns
    // back into 0. The text is written either way, so the item has the same two values.
    if (performance.chLetter) {
      const WCHAR letter[2] = {performance.chLetter, 0};
      stream->writeKyrString(KyrStringW(letter));
    } else {
      stream->writeText(u"");
    }
    stream->endChunk();
  }

  stream->writeInt(m_exportBlocks.GetCount());
  // The blocks come in the order of the map, which has no meaning. Each one starts with its kind,
  // and the reader goes by that.
  KYRPOSITION pos = m_exportBlocks.GetStartPosition();
  while (pos) {
    const int* kind;
    SpcDataBlock* block;
    m_exportBlocks.GetNextAssoc(pos, kind, block);
    stream->beginChunk(kItemChunkVersion, kExportChunkSubVersion, 0);
    stream->writeInt(*kind);
    if (*kind == SPC_EXPORT_BLOCK_SETTINGS) {
      WriteBlockedPart(stream, *block, kExportSettingsBlocked,
                       u"Warning! Write specification style data to the stream. Size of the data is less than "
                       u"KYRExportParams_BLOCKED");
      SpcExportSettings settings;
      // The later fields are taken from a copy of the same block, since the raw part above stops
      // after 68 bytes. They follow as separate ints so that a reader can tell from the chunk's
      // sub-version which of them are there.
      GetExportBlock(*kind, &settings, sizeof(settings));
      stream->writeInt(settings.bGroupComponentReferences);
      stream->writeInt(settings.bComponentReferencesToNote);
      stream->writeInt(settings.bExportAssemblyDrawingRecord);
      stream->writeInt(settings.bFractionsTakeTwoRows);
      stream->writeInt(settings.bMergePresetCells);
    } else if (*kind == SPC_EXPORT_BLOCK_TABLE) {
      WriteBlockedPart(stream, *block, kTableExportSettingsBlocked,
                       u"Warning! Write specification style data to the stream. Size of the data is less than "
                       u"KYRTableExportParams_BLOCKED");
      SpcTableExportSettings table;
      GetExportBlock(*kind, &table, sizeof(table));
      // A stored font name may lack its zero: write at most the field's characters.
      const int fontChars = static_cast<int>(std::find(std::begin(table.szFontName), std::end(table.szFontName), 0) -
                                             std::begin(table.szFontName));
      if (fontChars > 0)
        stream->writeText(table.szFontName, fontChars);
      else
        stream->writeText(u"");
      stream->writeInt(table.bSeparateSheets);
    } else {
      // An unknown kind is logged but still written whole. ReadExportBlocks stores such a block
      // without looking for further fields, so its bytes survive a round trip.
      KyrStringW warning;
      warning.Format(u"Warning! Write specification style data to the stream. Unexpected export type key: %i", *kind);
      SpcHostLog(warning);
      stream->writeBytes(block->pData, block->nLength);
    }
    stream->endChunk();
  }

  stream->writeInt(m_namedData.GetCount());
  pos = m_namedData.GetStartPosition();
  while (pos) {
    const KyrStringW* name;
    SpcDataBlock* block;
    m_namedData.GetNextAssoc(pos, name, block);
    stream->beginChunk(kItemChunkVersion, 0, 0);
    stream->writeKyrString(*name);
    stream->writeBytes(block->pData, block->nLength);
    stream->endChunk();
  }

  stream->writeInt(m_nNumberingStart);

  stream->writeInt(m_partitionNumbering.GetCount());
  pos = m_partitionNumbering.GetStartPosition();
  while (pos) {
    const int* id;
    PartitionNumbering* numbering;
    m_partitionNumbering.GetNextAssoc(pos, id, numbering);
    stream->beginChunk(kItemChunkVersion, 0, 0);
    stream->writeInt(*id);
    // The three values go out as one blob of 12 bytes. Their order here must match the order in
    // which ReadPartitionNumberingList and ReadLegacyBody unpack them.
    const int values[3] = {numbering->nContinuousCount, numbering->nIncrease, numbering->nIncreaseAfter};
    stream->writeBytes(values, static_cast<int>(sizeof(values)));
    stream->endChunk();
  }

  // Readers of sub-version 4 and older take this text as their only header line.
  KyrStringW headerText;
  LoadCaption(&headerText, IDS_HEADER_ITEM_TEXT);
  stream->writeText(headerText);

  // No count is written: the reader runs over the partitions it has already read. Both sides
  // depend on the partition list coming earlier in the stream and keeping its order.
  for (int i = 0; i < m_partitions.GetSize(); ++i)
    stream->writeKyrString(m_partitions[i]->strText);

  stream->writeInt(m_bAutoSortOnOpen);

  stream->writeInt(m_headerItems.GetSize());
  for (int i = 0; i < m_headerItems.GetSize(); ++i) {
    stream->writeInt(m_headerItems[i].nKey);
    stream->writeKyrString(m_headerItems[i].strText);
  }
  stream->endChunk();
  return S_OK;
}

// ---- Read ----

void CSpecificationStyle::TakeOver(CSpecificationStyle& staged) {
  // The style flag is assigned separately next to CopyFrom, here and in Stage. ReadLaterAdditions
  // may have set it in the staged copy, and it has to reach the real style.
  CopyFrom(&staged);
  m_bStyleFlag = staged.m_bStyleFlag;
}

// Makes the object the readers fill. It takes on this style's state and is then cleared, so
// whatever Clear does not reset starts from the current value. Until TakeOver runs, dropping it is
// all that is needed to give up a read.
std::unique_ptr<CSpecificationStyle> CSpecificationStyle::Stage() {
  auto staged = std::make_unique<CSpecificationStyle>();
  staged->CopyFrom(this);
  staged->m_bStyleFlag = m_bStyleFlag;
  staged->Clear();
  return staged;
}

HRESULT CSpecificationStyle::Read(IKyrStream* stream) {
  if (!stream)
    return E_POINTER;
  WORD version = 0;
  WORD subVersion = 0;
  ReadChunk chunk(stream);
  STYLE_READ(chunk.Open(&version, &subVersion));
  // Just the version is checked. A stream 2.7 is read like 2.5 and its further values stay unread
  // when the chunk is closed, while a stream 3.0 is refused here and the destructor ends its
  // chunk.
  if (version > kStyleChunkVersion)
    return SPC_E_NEWER_STYLE;
  std::unique_ptr<CSpecificationStyle> staged = Stage();
  STYLE_READ(staged->ReadBody(stream, version, subVersion));
  // The chunk is closed before the takeover, so an error in ending it also leaves the style
  // unchanged.
  STYLE_READ(chunk.Close());
  TakeOver(*staged);
  return S_OK;
}

// The fields: id, name (a leading dot dropped), type, flags, shown and widths in the table and the leader.
HRESULT CSpecificationStyle::ReadFieldList(IKyrStream* stream) {
  int count = 0;
  STYLE_READ(ReadCount(stream, count));
  for (int i = 0; i < count; ++i) {
    ReadChunk item(stream);
    STYLE_READ(item.Open(nullptr, nullptr));
    // The pointer owns the field until the array has it. A failed read in between frees the
    // half-filled field, and release comes after Add so that there is no moment without an owner.
    auto field = std::make_unique<StyleField>();
    STYLE_READ(ReadInt(stream, field->nId));
    KyrStringW name;
    STYLE_READ(stream->readKyrString(&name));
    // One leading dot is dropped: ".Mass" becomes "Mass" and "..Mass" becomes ".Mass".
    // ReadLegacyBody does the same, so both formats give equal names.
    field->strName = name.GetLength() > 0 && name[0] == u'.' ? KyrStringW(static_cast<const WCHAR*>(name) + 1) : name;
    STYLE_READ(ReadInt(stream, field->nType));
    STYLE_READ(ReadInt(stream, field->nFlags));
    STYLE_READ(ReadInt(stream, field->bShownSpec));
    STYLE_READ(ReadInt(stream, field->bShownLeader));
    STYLE_READ(ReadInt(stream, field->nWidthSpec));
    STYLE_READ(ReadInt(stream, field->nWidthLeader));
    STYLE_READ(item.Close());
    m_fields.Add(field.get());
    field.release();
  }
  return S_OK;
}

// The partitions: id, name and flags.
HRESULT CSpecificationStyle::ReadPartitionList(IKyrStream* stream) {
  int count = 0;
  STYLE_READ(ReadCount(stream, count));
  for (int i = 0; i < count; ++i) {
    ReadChunk item(stream);
    STYLE_READ(item.Open(nullptr, nullptr));
    auto partition = std::make_unique<StylePartition>();
    STYLE_READ(ReadInt(stream, partition->nId));
    STYLE_READ(stream->readKyrString(&partition->strName));
    STYLE_READ(ReadInt(stream, partition->nFlags));
    STYLE_READ(item.Close());
    m_partitions.Add(partition.get());
    partition.release();
  }
  return S_OK;
}

// The performances: number and letter.
HRESULT CSpecificationStyle::ReadPerformanceList(IKyrStream* stream) {
  int count = 0;
  STYLE_READ(ReadCount(stream, count));
  for (int i = 0; i < count; ++i) {
    ReadChunk item(stream);
    STYLE_READ(item.Open(nullptr, nullptr));
    StylePerformance performance{0, 0};
    STYLE_READ(ReadInt(stream, performance.nNumber));
    KyrStringW letter;
    STYLE_READ(stream->readKyrString(&letter));
    // The letter is a single character, so a longer text counts by its first one and an empty text
    // means no letter.
    performance.chLetter = letter.GetLength() > 0 ? letter[0] : WCHAR(0);
    STYLE_READ(item.Close());
    m_performances.Add(performance);
  }
  return S_OK;
}

// The export blocks, each with the fields later block versions added (the older ones given their
// defaults).
HRESULT CSpecificationStyle::ReadExportBlocks(IKyrStream* stream) {
  int count = 0;
  STYLE_READ(ReadCount(stream, count));
  for (int i = 0; i < count; ++i) {
    ReadChunk item(stream);
    WORD blockVersion = 0;
    WORD blockSubVersion = 0;
    STYLE_READ(item.Open(&blockVersion, &blockSubVersion));
    int kind = 0;
    STYLE_READ(ReadInt(stream, kind));
    KYRVariant bytes;
    STYLE_READ(ReadBytes(stream, bytes));
    // The raw bytes are stored first so that GetExportBlock can lay them out as the structure. The
    // known kinds then fill in the later fields and store the whole structure over the raw block.
    SetExportBlock(kind, bytes.GetByteArray(), bytes.GetCount());
    const bool v1 = blockVersion >= 1;
    if (kind == SPC_EXPORT_BLOCK_SETTINGS) {
      SpcExportSettings settings;
      GetExportBlock(kind, &settings, sizeof(settings));
      // The tests follow the order in which Write puts the ints. A block of sub-version 2, for
      // example, supplies the first two, gets 1 for bExportAssemblyDrawingRecord and 0 for the
      // last two, and nothing is read for those three.
      if (v1 && blockSubVersion >= 1) {
        STYLE_READ(ReadInt(stream, settings.bGroupComponentReferences));
        STYLE_READ(ReadInt(stream, settings.bComponentReferencesToNote));
      }
      if (v1 && blockSubVersion >= 3)
        STYLE_READ(ReadInt(stream, settings.bExportAssemblyDrawingRecord));
      else
        settings.bExportAssemblyDrawingRecord = 1;
      if (v1 && blockSubVersion >= 4) {
        STYLE_READ(ReadInt(stream, settings.bFractionsTakeTwoRows));
        STYLE_READ(ReadInt(stream, settings.bMergePresetCells));
      } else {
        settings.bFractionsTakeTwoRows = 0;
        settings.bMergePresetCells = 0;
      }
      SetExportBlock(kind, &settings, sizeof(settings));
    } else if (kind == SPC_EXPORT_BLOCK_TABLE) {
      SpcTableExportSettings table;
      GetExportBlock(kind, &table, sizeof(table));
      // The table block has thresholds of its own. One of sub-version 3 has its font name read
      // from the stream and bSeparateSheets set to 0; one of sub-version 1 gets the font from the
      // resources as well.
      if (v1 && blockSubVersion >= 2) {
        STYLE_READ(stream->readText(table.szFontName, static_cast<int>(sizeof(table.szFontName))));
      } else {
        KyrStringW font;
        LoadCaption(&font, IDS_FONT_GOST);
        // The name is cut to leave room for the zero set below, so a long resource text cannot run
        // over the fixed array.
        const int chars = std::min(font.GetLength(), static_cast<int>(std::size(table.szFontName)) - 1);
        std::memcpy(table.szFontName, static_cast<const WCHAR*>(font), static_cast<size_t>(chars) * sizeof(WCHAR));
        table.szFontName[chars] = 0;
      }
      if (v1 && blockSubVersion >= 5)
        STYLE_READ(ReadInt(stream, table.bSeparateSheets));
      else
        table.bSeparateSheets = 0;
      SetExportBlock(kind, &table, sizeof(table));
    }
    STYLE_READ(item.Close());
  }
  return S_OK;
}

// The named data blobs.
HRESULT CSpecificationStyle::ReadNamedDataList(IKyrStream* stream) {
  int count = 0;
  STYLE_READ(ReadCount(stream, count));
  for (int i = 0; i < count; ++i) {
    ReadChunk item(stream);
    STYLE_READ(item.Open(nullptr, nullptr));
    KyrStringW name;
    STYLE_READ(stream->readKyrString(&name));
    KYRVariant bytes;
    STYLE_READ(ReadBytes(stream, bytes));
    STYLE_READ(item.Close());
    // The blob is stored after its chunk has closed without error, so an item that breaks off
    // never enters the map.
    SetNamedData(name, bytes.GetByteArray(), bytes.GetCount());
  }
  return S_OK;
}

// The numbering settings of each partition: three integers in a blob, missing ones left at their
// defaults.
HRESULT CSpecificationStyle::ReadPartitionNumberingList(IKyrStream* stream) {
  int count = 0;
  STYLE_READ(ReadCount(stream, count));
  for (int i = 0; i < count; ++i) {
    ReadChunk item(stream);
    STYLE_READ(item.Open(nullptr, nullptr));
    int id = 0;
    STYLE_READ(ReadInt(stream, id));
    KYRVariant bytes;
    STYLE_READ(ReadBytes(stream, bytes));
    STYLE_READ(item.Close());
    PartitionNumbering numbering;
    // The values start as the defaults and the blob is copied over them. A blob of 8 bytes sets
    // the first two and leaves nIncreaseAfter at its default; bytes beyond 12 are ignored.
    int values[3] = {numbering.nContinuousCount, numbering.nIncrease, numbering.nIncreaseAfter};
    const int used = std::min(bytes.GetCount(), static_cast<int>(sizeof(values)));
    if (used > 0)
      std::memcpy(values, bytes.GetByteArray(), static_cast<size_t>(used));
    numbering.nContinuousCount = values[0];
    numbering.nIncrease = values[1];
    numbering.nIncreaseAfter = values[2];
    // The map holds one entry for an id, so when an id occurs twice the later settings replace the
    // earlier ones.
    m_partitionNumbering[id] = numbering;
  }
  return S_OK;
}

// What the later versions of the stream added: the header text, the partitions' texts, the auto
// sort flag and the header items; older streams get the table's first sheet number and the style flag.
HRESULT CSpecificationStyle::ReadLaterAdditions(IKyrStream* stream, WORD version, WORD subVersion) {
  int count = 0;
  // The additions build on each other. A stream 2.0 has none of them; a stream 2.3 has the header
  // text, the partition texts and the sort flag, but no header items.
  if (version >= 2) {
    if (subVersion >= 1) {
      KyrStringW text;
      STYLE_READ(stream->readKyrString(&text));
      // Up to 2.4 this text is the whole header and becomes the single item with key 1. From 2.5
      // on it is read just to get past it, because the items at the end of the stream hold the
      // header.
      if (version == 2 && subVersion <= 4) {
        StyleHeaderItem item;
        item.nKey = 1;
        item.strText = text;
        m_headerItems.RemoveAll();
        m_headerItems.Add(item);
      }
    }
    if (subVersion >= 2)
      for (int i = 0; i < m_partitions.GetSize(); ++i)
        STYLE_READ(stream->readKyrString(&m_partitions[i]->strText));
    if (subVersion >= 3)
      STYLE_READ(ReadInt(stream, m_bAutoSortOnOpen));
  }

  if (subVersion < 4) {
    SpcTableExportSettings table;
    // A result above 0 means the style has a table block. Without this test a style that never had
    // one would be given one here.
    if (GetExportBlock(SPC_EXPORT_BLOCK_TABLE, &table, sizeof(table)) > 0) {
      table.nFirstSheetNumber = 1;
      SetExportBlock(SPC_EXPORT_BLOCK_TABLE, &table, sizeof(table));
    }
  }

  if (version >= 2 && subVersion >= 5) {
    STYLE_READ(ReadCount(stream, count));
    // The items are gathered aside and then replace the whole list, so nothing the staged copy
    // already held mixes with them. A stored count of 0 leaves the style without header items.
    KyrArray<StyleHeaderItem> items;
    for (int i = 0; i < count; ++i) {
      StyleHeaderItem item;
      STYLE_READ(ReadInt(stream, item.nKey));
      STYLE_READ(stream->readKyrString(&item.strText));
      items.Add(item);
    }
    m_headerItems.Copy(items);
  } else {
    m_bStyleFlag = 1;
  }
  return S_OK;
}

HRESULT CSpecificationStyle::ReadBody(IKyrStream* stream, WORD version, WORD subVersion) {
  STYLE_READ(stream->readKyrString(&m_strName));
  STYLE_READ(ReadInt(stream, m_nDocumentType));
  STYLE_READ(ReadFieldList(stream));
  STYLE_READ(ReadPartitionList(stream));
  STYLE_READ(ReadPerformanceList(stream));
  STYLE_READ(ReadExportBlocks(stream));
  STYLE_READ(ReadNamedDataList(stream));
  STYLE_READ(ReadInt(stream, m_nNumberingStart));
  STYLE_READ(ReadPartitionNumberingList(stream));
  // This has to come last: it fills texts into the partitions and may change the table block, both
  // of which must have been read by then.
  return ReadLaterAdditions(stream, version, subVersion);
}

// ---- ReadLegacy ----

namespace {

// A zero-terminated ANSI text of the legacy layout, converted from the system code page; false
// when the zero is not within the bytes.
bool ReadLegacyText(KyrByteReader& in, KyrStringW& out) {
  const BYTE* start = in.Here();
  const size_t left = in.Remaining();
  // The search is bounded by the bytes left. It has to succeed before the string is built below,
  // because that constructor runs to the first zero and would otherwise read past the input.
  const void* zero = start ? std::memchr(start, 0, left) : nullptr;
  if (!zero)
    return false;
  const size_t length = static_cast<size_t>(static_cast<const BYTE*>(zero) - start);
  AnsiToKyrString(KyrStringA(reinterpret_cast<const char*>(start)), &out, ::GetACP());
  // The terminating zero is skipped too: for "AB" the reader moves on by 3 bytes.
  return in.Skip(length + 1);
}

// A legacy block: an int n and n bytes, of which the first min(record, n) are copied into record
// (the rest of record keeps what it held). False when n is negative or runs past the end.
bool ReadLegacyBlock(KyrByteReader& in, void* record, size_t recordSize) {
  // The start is kept so that a bad length puts the reader back in front of the block instead of
  // behind its length.
  const size_t start = in.Position();
  int length = 0;
  KyrByteReader block;
  if (!in.Read(length) || length < 0 || !in.Take(block, static_cast<size_t>(length))) {
    (void)in.Seek(start);
    return false;
  }
  // Take has already moved the input past all n bytes, whatever is copied here. A block of 300
  // bytes for a record of 284 fills the record, and the last 16 are passed over without upsetting
  // the next block.
  const size_t used = std::min(recordSize, static_cast<size_t>(length));
  return block.ReadBytes(record, used);
}

// A legacy block kept whole.
bool ReadLegacyBlockBytes(KyrByteReader& in, KyrByteReader& bytes) {
  const size_t start = in.Position();
  int length = 0;
  if (!in.Read(length) || length < 0 || !in.Take(bytes, static_cast<size_t>(length))) {
    (void)in.Seek(start);
    return false;
  }
  return true;
}

// ANSI text of a fixed-size name field, up to its first zero (all of it when there is none).
KyrStringW LegacyName(const BYTE* bytes, size_t size) {
  // A name that fills its field has no zero, so the text is copied into a buffer one byte longer
  // and ended there. A field of 256 bytes without a zero gives 256 characters of ANSI text.
  const void* zero = std::memchr(bytes, 0, size);
  const size_t length = zero ? static_cast<size_t>(static_cast<const BYTE*>(zero) - bytes) : size;
  std::unique_ptr<char[]> text(new char[length + 1]);
  std::memcpy(text.get(), bytes, length);
  text[length] = 0;
  KyrStringW out;
  AnsiToKyrString(KyrStringA(text.get()), &out, ::GetACP());
  return out;
}

// The caller must have 4 bytes at p. Going through the reader lets p be any offset in a record,
// with no demand on its alignment.
int LittleInt(const BYTE* p) {
  KyrByteReader in(p, 4);
  int value = 0;
  (void)in.Read(value);
  return value;
}

} // namespace

int CSpecificationStyle::ReadLegacy(const BYTE* buffer, int length) {
  if (!buffer || length <= 0)
    return 0;
  KyrByteReader in(buffer, static_cast<size_t>(length));
  int version = 0;
  if (!in.Read(version))
    return 0;
  // Versions up to 19 divide to 0 or 1 and are read; 20 gives 2 and is refused. The answer -1 sets
  // an unknown layout apart from damaged or empty input, which gives 0.
  if (version / kLegacyVersionsPerLayout > 1)
    return -1;
  std::unique_ptr<CSpecificationStyle> staged = Stage();
  if (!staged->ReadLegacyBody(in))
    return 0;
  TakeOver(*staged);
  // The result is the number of bytes used, the version included. Bytes behind the style are no
  // error, and the caller can see from the result where they begin.
  return static_cast<int>(in.Position());
}

bool CSpecificationStyle::ReadLegacyBody(KyrByteReader& in) {
  if (!ReadLegacyText(in, m_strName) || !in.Read(m_nDocumentType))
    return false;

  // Every element takes at least its block's length.
  constexpr size_t kBlockHead = 4;
  int count = 0;
  if (!in.ReadCount(count, kBlockHead))
    return false;
  for (int i = 0; i < count; ++i) {
    // The 284 bytes are the id at 0, the name at 4 to 259 and six ints from 260 on: type, flags,
    // shown in the table, shown in the leader, and the two widths at 276 and 280. Whatever a
    // shorter block does not cover stays 0, apart from the widths.
    BYTE record[kLegacyFieldRecord] = {};
    // A short block leaves the widths at 100.
    const int widthDefault = 100;
    std::memcpy(record + 4 + kLegacyFieldNameBytes + 16, &widthDefault, 4);
    std::memcpy(record + 4 + kLegacyFieldNameBytes + 20, &widthDefault, 4);
    // This must come after the defaults, since the block is copied over them. A block of 276 bytes
    // sets everything but the widths, which stay at 100.
    if (!ReadLegacyBlock(in, record, sizeof(record)))
      return false;
    auto field = std::make_unique<StyleField>();
    field->nId = LittleInt(record);
    KyrStringW name = LegacyName(record + 4, kLegacyFieldNameBytes);
    field->strName = name.GetLength() > 0 && name[0] == u'.' ? KyrStringW(static_cast<const WCHAR*>(name) + 1) : name;
    const BYTE* tail = record + 4 + kLegacyFieldNameBytes;
    field->nType = LittleInt(tail);
    field->nFlags = LittleInt(tail + 4);
    field->bShownSpec = LittleInt(tail + 8);
    field->bShownLeader = LittleInt(tail + 12);
    field->nWidthSpec = LittleInt(tail + 16);
    field->nWidthLeader = LittleInt(tail + 20);
    m_fields.Add(field.get());
    field.release();
  }

  if (!in.ReadCount(count, kBlockHead))
    return false;
  for (int i = 0; i < count; ++i) {
    // The id is at 0, the name at 4 and the flags at 132, which makes 136 bytes. A block that ends
    // after the name leaves the flags at 0.
    BYTE record[kLegacyPartitionRecord] = {};
    if (!ReadLegacyBlock(in, record, sizeof(record)))
      return false;
    auto partition = std::make_unique<StylePartition>();
    partition->nId = LittleInt(record);
    partition->strName = LegacyName(record + 4, kLegacyPartitionNameBytes);
    partition->nFlags = LittleInt(record + 4 + kLegacyPartitionNameBytes);
    m_partitions.Add(partition.get());
    partition.release();
  }

  if (!in.ReadCount(count, kBlockHead))
    return false;
  for (int i = 0; i < count; ++i) {
    BYTE record[kLegacyPerformanceRecord] = {};
    if (!ReadLegacyBlock(in, record, sizeof(record)))
      return false;
    StylePerformance performance{LittleInt(record), 0};
    // The letter is one byte in the system code page and is converted as a text of one character.
    // If the conversion gives nothing, the performance keeps 0, meaning no letter.
    if (record[4]) {
      const char letter[2] = {static_cast<char>(record[4]), 0};
      KyrStringW converted;
      AnsiToKyrString(KyrStringA(letter), &converted, ::GetACP());
      if (converted.GetLength() > 0)
        performance.chLetter = converted[0];
    }
    m_performances.Add(performance);
  }

  // The second argument is the least an element can take: here 8 bytes, the kind and the length of
  // a block that may be empty.
  if (!in.ReadCount(count, 4 + kBlockHead))
    return false;
  for (int i = 0; i < count; ++i) {
    int kind = 0;
    KyrByteReader bytes;
    if (!in.Read(kind) || !ReadLegacyBlockBytes(in, bytes))
      return false;
    // The block is stored as it comes. This layout has no separate later fields, so there is
    // nothing to add as ReadExportBlocks does.
    SetExportBlock(kind, bytes.Here(), static_cast<int>(bytes.Size()));
  }

  // The least here is 5 bytes: the zero of an empty name and the length of an empty block.
  if (!in.ReadCount(count, 1 + kBlockHead))
    return false;
  for (int i = 0; i < count; ++i) {
    KyrStringW name;
    KyrByteReader bytes;
    if (!ReadLegacyText(in, name) || !ReadLegacyBlockBytes(in, bytes))
      return false;
    SetNamedData(name, bytes.Here(), static_cast<int>(bytes.Size()));
  }

  if (!in.Read(m_nNumberingStart))
    return false;

  if (!in.ReadCount(count, 4 + kBlockHead))
    return false;
  for (int i = 0; i < count; ++i) {
    int id = 0;
    const PartitionNumbering defaults;
    // The values start as the defaults because ReadLegacyBlock overwrites just as many bytes as
    // the block has, so a block of 4 bytes changes nContinuousCount alone.
    int values[3] = {defaults.nContinuousCount, defaults.nIncrease, defaults.nIncreaseAfter};
    static_assert(sizeof(values) == kLegacyNumberingRecord);
    if (!in.Read(id) || !ReadLegacyBlock(in, values, sizeof(values)))
      return false;
    PartitionNumbering numbering;
    numbering.nContinuousCount = values[0];
    numbering.nIncrease = values[1];
    numbering.nIncreaseAfter = values[2];
    m_partitionNumbering[id] = numbering;
  }
  return true;
}
