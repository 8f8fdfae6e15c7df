// The dBASE III exporter (ExportSpcDbf.h).

#include "Export/ExportSpcDbf.h"

#include "TabulonModule.h"
#include "resource.h"

#include <KyManagers.h>
#include <afxdlgs.h>
#include <kywin/winsys.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr DbfColumn kColumns[kDbfColumnCount] = {{0, 10},   {10, 10},   {20, 10},  {30, 10},   {40, 10},  {50, 20},
                                                 {70, 50},  {120, 150}, {270, 30}, {300, 20},  {320, 20}, {340, 50},
                                                 {390, 20}, {410, 150}, {560, 30}, {590, 150}, {740, 150}};

constexpr size_t kFileRowSize = kDbfRowSize + 1;

enum Column { S0, S1, S2, S3, S4, S5, S6, S7, S8, S9, S10, S11, S12, S13, S14, S15, S16 };

// The columns of the cells by key; -1 for the parameter texts, which have none.
struct CellColumn {
  std::u16string_view key;
  int column;
};
constexpr CellColumn kCellColumns[] = {{u"Partition", S2}, {u"Format", S3}, {u"Zone", S4},      {u"Position", S5},
                                       {u"Mark", S6},      {u"Name", S7},   {u"FBVID", S8},     {u"Count", S9},
                                       {u"Note", S11},     {u"Mass", S12},  {u"Material", S13}, {u"File", S16},
                                       {u"KYRGost", -1},   {u"KYRKod", -1}, {u"KYRParam", -1}};

const CellColumn* FindCell(const WCHAR* name) {
  if (!name || !*name)
    return nullptr;
  const std::u16string_view wanted(name);
  for (const CellColumn& cell : kCellColumns)
    if (cell.key == wanted)
      return &cell;
  return nullptr;
}

std::u16string Own(const WCHAR* text) { return text ? std::u16string(text) : std::u16string(); }

std::u16string Ascii(const char* text) { return std::u16string(text, text + std::strlen(text)); }

std::u16string ResourceText(UINT id) {
  CString text;
  LoadResString(text, gTabulonModule, static_cast<int>(id));
  return Own(static_cast<const WCHAR*>(text));
}

// The partition codes of the standard partitions' titles.
struct PartitionCode {
  UINT title;
  const char16_t* code;
};
constexpr PartitionCode kPartitionCodes[] = {
    {IDS_PARTITION_DOCUMENTATION, u"ДОК"}, {IDS_PARTITION_COMPLEXES, u"КОМПЛЕКСЫ"}, {IDS_PARTITION_ASSEMBLY, u"СБ"},
    {IDS_PARTITION_PARTS, u"ДЕ"},          {IDS_PARTITION_STANDARD_PARTS, u"СТД"},  {IDS_PARTITION_OTHERS, u"Прочие"},
    {IDS_PARTITION_MATERIALS, u"КМ"},      {IDS_PARTITION_PART_SETS, u"КОМПЛЕКТЫ"}};

void PutDescriptor(BYTE* at, int column) {
  char name[12] = {};
  std::snprintf(name, sizeof name, "S%i", column);
  std::memcpy(at, name, 11);
  at[11] = 'C';
  at[16] = static_cast<BYTE>(kColumns[column].width);
}

void PutHeader(BYTE* at, size_t rows, int year, int month, int day) {
  at[0] = 3;
  // Years since 1900: the two digits of the year, plus 100 from 2000 on.
  at[1] = static_cast<BYTE>(((year % 100) + 100) % 100 + (year >= 2000 ? 100 : 0));
  at[2] = static_cast<BYTE>(month);
  at[3] = static_cast<BYTE>(day);
  const uint32_t count = static_cast<uint32_t>(rows);
  for (int i = 0; i < 4; ++i)
    at[4 + i] = static_cast<BYTE>(count >> (8 * i));
  at[8] = static_cast<BYTE>(kDbfHeaderSize & 0xFF);
  at[9] = static_cast<BYTE>(kDbfHeaderSize >> 8);
  at[10] = static_cast<BYTE>(kFileRowSize & 0xFF);
  at[11] = static_cast<BYTE>(kFileRowSize >> 8);
  for (int c = 0; c < kDbfColumnCount; ++c)
    PutDescriptor(at + 32 + 32 * c, c);
  at[kDbfHeaderSize - 1] = 0x0D;
}

// The OEM byte of each character, found once per pair of code pages: the ANSI page first (a
// character outside it becomes its default character), then the OEM page. -2 for a character that
// is not one ANSI byte (a multi-byte page, a surrogate), which takes the conversion of the whole
// text instead; -1 not looked up yet.
class OemBytes {
public:
  // The table for the code pages now set; asked once per text.
  OemBytes& Current() {
    if (m_acp != ::GetACP() || m_oem != ::GetOEMCP()) {
      m_acp = ::GetACP();
      m_oem = ::GetOEMCP();
      m_bytes.fill(-1);
    }
    return *this;
  }
  int Of(char16_t c) {
    int16_t& byte = m_bytes[c];
    if (byte == -1)
      byte = Convert(c);
    return byte;
  }

private:
  static int16_t Convert(char16_t c) {
    if (c >= 0xD800 && c <= 0xDFFF)
      return -2;
    char ansi[8] = {};
    const WCHAR wide = c;
    if (::WideCharToMultiByte(CP_ACP, 0, &wide, 1, ansi, sizeof ansi, nullptr, nullptr) != 1)
      return -2;
    ::CharToOemBuffA(ansi, ansi, 1);
    return static_cast<int16_t>(static_cast<unsigned char>(ansi[0]));
  }
  UINT m_acp = 0;
  UINT m_oem = 0;
  std::array<int16_t, 65536> m_bytes{};
};

OemBytes& OemTable() {
  static OemBytes table;
  return table;
}

} // namespace

const DbfColumn& DbfColumnAt(int column) { return kColumns[std::clamp(column, 0, kDbfColumnCount - 1)]; }

DbfRow& DbfRows::AddZeroed() {
  if (m_count == m_blocks.size() * kBlock)
    m_blocks.push_back(std::unique_ptr<DbfRow[]>(new DbfRow[kBlock])); // each row zeroed when it is added
  DbfRow& row = (*this)[m_count++];
  row.fill(0);
  return row;
}

void DbfSpecificationExport::Put(DbfRow& row, int column, const WCHAR* text) {
  const DbfColumn& place = kColumns[column];
  BYTE* cell = row.data() + place.offset;
  std::memset(cell, ' ', place.width);
  if (!text || !*text)
    return;
  // One byte a character in the common case.
  OemBytes& table = OemTable().Current();
  size_t at = 0;
  const WCHAR* c = text;
  for (; *c && at < place.width; ++c, ++at) {
    const int byte = table.Of(*c);
    if (byte < 0)
      break;
    cell[at] = static_cast<BYTE>(byte);
  }
  if (!*c || at == place.width)
    return;
  std::memset(cell, ' ', place.width);
  const int length = static_cast<int>(std::char_traits<char16_t>::length(text));
  // The ANSI page first (a character outside it becomes its default character), then the OEM
  // page; the bytes past the column's width are dropped.
  const int size = ::WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (size <= 0)
    return;
  std::string ansi(static_cast<size_t>(size), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, text, length, ansi.data(), size, nullptr, nullptr);
  ::CharToOemBuffA(ansi.data(), ansi.data(), static_cast<DWORD>(ansi.size()));
  std::memcpy(cell, ansi.data(), std::min(ansi.size(), place.width));
}

DbfRow& DbfSpecificationExport::CurrentRow() {
  if (!m_open) {
    m_rows.AddZeroed();
    m_open = true;
  }
  return m_rows.back();
}

DbfRow& DbfSpecificationExport::AppendRow() {
  m_open = false;
  return m_rows.AddZeroed();
}

bool DbfSpecificationExport::WriteTable(kywin::WholeFile& file) const {
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  BYTE header[kDbfHeaderSize] = {};
  PutHeader(header, m_rows.size(), now.wYear, now.wMonth, now.wDay);
  if (!file.Write(header, sizeof header))
    return false;
  // Whole rows, each behind its blank delete mark, in writes of many rows.
  constexpr size_t kRowsPerWrite = 64;
  std::vector<BYTE> buffer;
  buffer.reserve(kRowsPerWrite * kFileRowSize + 1);
  for (size_t i = 0; i < m_rows.size(); ++i) {
    buffer.push_back(' ');
    buffer.insert(buffer.end(), m_rows[i].begin(), m_rows[i].end());
    if (buffer.size() >= kRowsPerWrite * kFileRowSize) {
      if (!file.Write(buffer.data(), buffer.size()))
        return false;
      buffer.clear();
    }
  }
  buffer.push_back(0x1A);
  return file.Write(buffer.data(), buffer.size());
}

int DbfSpecificationExport::Begin(const WCHAR* drawingName, const WCHAR* designation, int /*sheetMode*/,
                                  const WCHAR* version) {
  if (m_firstUse) {
    const TabulonResourceScope resources;
    CFileDialog dialog(FALSE, u"dbf", nullptr, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_LONGNAMES,
                       u"Файлы спецификации(*.dbf)|*.dbf||",
                       gpKyContext ? CWnd::FromHandle(gpKyContext->getMainWindow()) : nullptr);
    if (dialog.DoModal() != IDOK)
      return -2;
    m_path = Own(static_cast<const WCHAR*>(dialog.GetPathName()));
    m_rows.clear();
    m_open = false;
    m_firstUse = false;
  }
  m_gost.clear();
  m_kod.clear();
  m_param.clear();
  DbfRow& row = AppendRow();
  Put(row, S1, u"ZGL");
  Put(row, S2, u"СБ");
  Put(row, S6, designation);
  Put(row, S7, drawingName);
  Put(row, S10, u"шт");
  Put(row, S16, version);
  return 0;
}

int DbfSpecificationExport::End() {
  m_firstUse = true;
  m_open = false;
  // The file from its wide name: an ANSI copy of the name could name another file. A read-only
  // file or a folder stays as it is, as Windows keeps them from being overwritten, and refuses
  // them with the same reason.
  const DWORD attributes = ::GetFileAttributesW(m_path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))) {
    ::SetLastError(ERROR_ACCESS_DENIED);
    return -1;
  }
  // Written beside the chosen file (the file a link names) and put in its place only when whole,
  // with its permissions: a file cut short (a full disk) goes, and the user's earlier file at that
  // name stays as it was.
  kywin::WholeFile file;
  if (!file.Open(m_path) || !WriteTable(file) || !file.Commit()) {
    ::SetLastError(file.LastError());
    return -1;
  }
  return 0;
}

int DbfSpecificationExport::WriteCell(const WCHAR* keyName, const WCHAR* displayName, const WCHAR* text,
                                      int /*format*/) {
  if (!keyName || !*keyName)
    return 0;
  DbfRow& row = CurrentRow();
  const CellColumn* cell = FindCell(keyName);
  if (!cell)
    cell = FindCell(displayName);
  if (!cell)
    return 0;
  const std::u16string_view key = cell->key;
  if (key == u"Partition") {
    Put(row, S1, u"RZD");
    Put(row, S2, m_partition);
  } else if (key == u"KYRGost") {
    m_gost = Own(text);
  } else if (key == u"KYRKod") {
    m_kod = Own(text);
  } else if (key == u"KYRParam") {
    m_param = Own(text);
  } else {
    Put(row, cell->column, text);
    if (cell->column == S9)
      Put(row, S10, u"шт");
  }
  return 0;
}

int DbfSpecificationExport::NextLine() {
  // A line that got no cell leaves no row behind: the header counts exactly the rows written.
  if (!m_open)
    return static_cast<int>(m_rows.size());
  if (!m_gost.empty() && !m_kod.empty()) {
    const std::u16string gost = m_gost;
    const std::u16string kod = m_kod;
    DbfRow& first = AppendRow();
    Put(first, S1, u"PAR");
    Put(first, S2, m_partition);
    Put(first, S6, u"KYR_GOST");
    Put(first, S7, u"Гост программы Velmara");
    Put(first, S9, gost);
    Put(first, S16, u"Velmara");
    DbfRow& second = AppendRow();
    Put(second, S1, u"PAR");
    Put(second, S2, m_partition);
    Put(second, S6, u"KYR_KOD");
    Put(second, S7, u"Код геометрии Velmara");
    Put(second, S9, kod);
    Put(second, S16, u"Velmara");
  }
  m_gost.clear();
  m_kod.clear();
  m_param.clear();
  m_open = false;
  return static_cast<int>(m_rows.size());
}

int DbfSpecificationExport::BeginPartition(const WCHAR* title, const WCHAR* /*keyName*/, const WCHAR* /*displayName*/) {
  const std::u16string given = Own(title);
  m_partition = given;
  const TabulonResourceScope resources;
  for (const PartitionCode& code : kPartitionCodes)
    if (ResourceText(code.title) == given) {
      m_partition = code.code;
      break;
    }
  return 0;
}

int DbfSpecificationExport::GetLineInfo(int* currentLine, int* lastLine) {
  // The index of the current row; the walks never look at the last line.
  if (currentLine)
    *currentLine = static_cast<int>(m_rows.size()) - (m_open ? 1 : 0);
  if (lastLine)
    *lastLine = kDbfReportedLastLine;
  return 0;
}

int DbfSpecificationExport::AddTitleBlockField(const WCHAR* name, const WCHAR* caption, const WCHAR* value) {
  DbfRow& row = AppendRow();
  Put(row, S1, u"AWT");
  Put(row, S6, Own(name) == u"Approve" ? u"Утвердил" : Own(caption));
  Put(row, S7, value);
  return 0;
}

void DbfSpecificationExport::BeginPerformance(int number, int count) {
  char suffix[16] = "--";
  if (number > 0)
    std::snprintf(suffix, sizeof suffix, "-%02i", number);
  DbfRow& row = AppendRow();
  Put(row, S1, u"ISP");
  Put(row, S6, Ascii(suffix));
  Put(row, S7, number > 0 ? u"Исполнение " + Ascii(suffix) : std::u16string(u"Основное исполнение"));
  if (count > 0)
    Put(row, S9, Ascii(std::to_string(count).c_str()));
}
