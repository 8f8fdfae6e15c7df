// An exporter that records every call that changes its target as a readable line ("WriteCell
// Name|Bolt|4", "NextLine 2") and runs a line model of its own: lines 1 to lastLine per sheet
// (GetLineInfo answers them; NextLine moves on and answers 1 on a new sheet). The text-fitting
// questions are answered per column: a width in characters, a text fits when it is not longer.
// The cells it received can be dumped sheet by sheet. The export tests extend it.
#pragma once

#include "Export/SpecificationExport.h"

#include <map>
#include <set>
#include <string>
#include <vector>

template <class Base> class RecordingExporterOf : public Base {
public:
  explicit RecordingExporterOf(int firstLine = 1, int lastLine = 30) : line(firstLine), lastLine(lastLine) {
    sheets.emplace_back();
  }

  int Begin(const WCHAR* drawingName, const WCHAR* designation, int sheetMode, const WCHAR*) override {
    calls.push_back("Begin " + U8(drawingName) + "|" + U8(designation) + "|" + std::to_string(sheetMode));
    return beginResult;
  }
  int End() override {
    calls.push_back("End");
    return endResult;
  }
  void SetExportSettings(const SpcExportSettings*, int group) override {
    calls.push_back("SetExportSettings " + std::to_string(group));
  }
  void SetMaxPerformance(int maxPerformance) override {
    calls.push_back("SetMaxPerformance " + std::to_string(maxPerformance));
  }
  void SetDesignation(const WCHAR* designation) override { calls.push_back("SetDesignation " + U8(designation)); }
  int WriteCell(const WCHAR* key, const WCHAR* display, const WCHAR* text, int format) override {
    calls.push_back("WriteCell " + U8(key) + "|" + U8(text) + "|" + std::to_string(format));
    cells.push_back(U8(key) + "|" + U8(display) + "|" + U8(text) + "|" + std::to_string(format));
    sheets.back()[line].push_back(U8(key) + "=" + U8(text));
    return 0;
  }
  int NextLine() override {
    if (line >= lastLine) {
      line = 1;
      sheets.emplace_back();
    } else {
      ++line;
    }
    calls.push_back("NextLine " + std::to_string(line));
    return line;
  }
  int BeginPartition(const WCHAR* title, const WCHAR* key, const WCHAR*) override {
    calls.push_back("BeginPartition " + U8(title));
    sheets.back()[line].push_back(U8(key) + "=" + U8(title));
    NextLine();
    return 0;
  }
  const WCHAR* PrepareText(const WCHAR* text) override {
    if (!prepareSuffix)
      return text;
    // A fresh buffer on every call: callers must copy the answer before asking again.
    prepared = text ? text : u"";
    prepared += prepareSuffix;
    return prepared.c_str();
  }
  int GetLineInfo(int* current, int* last) override {
    *current = line;
    *last = lastLine;
    return 0;
  }
  int GetFittingLength(const WCHAR* key, const WCHAR* display, const WCHAR* text) override {
    const int width = Width(key);
    if (width == kNoWidth)
      return Base::GetFittingLength(key, display, text);
    return width;
  }
  int TextFits(const WCHAR* key, const WCHAR* display, const WCHAR* text, bool* fits) override {
    const int width = Width(key);
    if (!answerTextFits || width == kNoWidth)
      return Base::TextFits(key, display, text, fits);
    *fits = static_cast<int>(std::u16string(text ? text : u"").size()) <= width;
    return 0;
  }
  int AddTitleBlockField(const WCHAR* name, const WCHAR* caption, const WCHAR* value) override {
    calls.push_back("AddTitleBlockField " + U8(name) + "|" + U8(caption) + "|" + U8(value));
    return 0;
  }
  bool MergeCells(int fieldA, const WCHAR* keyA, const WCHAR*, int fieldB, const WCHAR* keyB, const WCHAR*) override {
    calls.push_back("MergeCells " + std::to_string(fieldA) + " " + U8(keyA) + "|" + std::to_string(fieldB) + " " +
                    U8(keyB));
    return true;
  }
  bool NewSheet() override {
    calls.push_back("NewSheet");
    line = lastLine;
    return true;
  }
  bool GetWrapFields(KyrHashsetEx<int>*, KyrHashsetEx<KyrStringW>* names) override {
    if (wrapColumns.empty())
      return false;
    for (const std::u16string& column : wrapColumns)
      names->SetAt(KyrStringW(column.c_str()), KyrSetValue{});
    return true;
  }

  // The cells written, as "key|display|text|format".
  std::vector<std::string> Cells() const { return cells; }

  // The sheets as text: "sheet N" and, for each line that received cells, "  L: key=text ...".
  std::string Dump() const {
    std::string out;
    for (size_t s = 0; s < sheets.size(); ++s) {
      out += "sheet " + std::to_string(s + 1) + "\n";
      for (const auto& [number, texts] : sheets[s]) {
        out += "  " + std::to_string(number) + ":";
        for (const std::string& text : texts)
          out += " " + text;
        out += "\n";
      }
    }
    return out;
  }

  static std::string U8(const WCHAR* text) {
    std::string out;
    for (; text && *text; ++text) {
      const char16_t c = *text;
      if (c < 0x80) {
        out += static_cast<char>(c);
      } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
      } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    return out;
  }

  static constexpr int kNoWidth = -1000000;
  int Width(const WCHAR* key) const {
    const auto found = widths.find(key ? key : u"");
    return found == widths.end() ? kNoWidth : found->second;
  }

  std::vector<std::string> calls;
  std::vector<std::string> cells;
  std::vector<std::map<int, std::vector<std::string>>> sheets;
  int line;
  int lastLine;
  int beginResult = 0;
  int endResult = 0;
  // Column widths in characters by key name; a column without one keeps the default answers.
  std::map<std::u16string, int> widths;
  // False: TextFits keeps its default (E_NOTIMPL) so that callers fall back to GetFittingLength.
  bool answerTextFits = true;
  // Key names of the columns that may be split; empty: GetWrapFields answers false.
  std::set<std::u16string> wrapColumns;
  // Appended by PrepareText when set (shows that callers copy its answer).
  const WCHAR* prepareSuffix = nullptr;
  std::u16string prepared;
};

using RecordingExporter = RecordingExporterOf<ISpecificationExport>;

// A drawing-table exporter with the same recording; with a table template or without.
class RecordingTableExporter : public RecordingExporterOf<KYRTableSpcExport> {
public:
  using RecordingExporterOf<KYRTableSpcExport>::RecordingExporterOf;
  bool HasTableTemplate() override { return tableTemplate; }
  bool tableTemplate = false;
};

// The Excel exporter's type with the same recording.
class RecordingExcelExporter : public RecordingExporterOf<CExcelSpecificationExport> {
public:
  using RecordingExporterOf<CExcelSpecificationExport>::RecordingExporterOf;
};

// The DBF exporter's type with the same recording.
class RecordingDbfExporter : public CExportSpcDbf {
public:
  int Begin(const WCHAR*, const WCHAR*, int, const WCHAR*) override { return 0; }
  int End() override { return 0; }
  int WriteCell(const WCHAR* key, const WCHAR* display, const WCHAR* text, int format) override {
    cells.push_back(RecordingExporter::U8(key) + "|" + RecordingExporter::U8(display) + "|" +
                    RecordingExporter::U8(text) + "|" + std::to_string(format));
    return 0;
  }
  int NextLine() override { return ++line; }
  int BeginPartition(const WCHAR*, const WCHAR*, const WCHAR*) override { return 0; }
  int AddTitleBlockField(const WCHAR*, const WCHAR*, const WCHAR*) override { return 0; }
  std::vector<std::string> cells;
  int line = 0;
};
