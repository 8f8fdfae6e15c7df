// An exporter that records every call as a line of text and runs a line model of its own: lines
// 1 to lastLine per sheet (GetLineInfo answers them; NextLine moves on and starts a new sheet
// after the last line). The export tests extend it.
#pragma once

#include "Export/SpecificationExport.h"

#include <string>
#include <vector>

class RecordingExporter : public ISpecificationExport {
public:
  explicit RecordingExporter(int firstLine = 1, int lastLine = 30) : line(firstLine), lastLine(lastLine) {}

  int Begin(const WCHAR* drawingName, const WCHAR* designation, int sheetMode, const WCHAR*) override {
    calls.push_back("Begin " + U8(drawingName) + " " + U8(designation) + " " + std::to_string(sheetMode));
    return 0;
  }
  int End() override {
    calls.push_back("End");
    return 0;
  }
  int WriteCell(const WCHAR* key, const WCHAR* display, const WCHAR* text, int format) override {
    calls.push_back("cell " + U8(key) + "|" + U8(display) + "|" + U8(text) + "|" + std::to_string(format));
    return 0;
  }
  int NextLine() override {
    line = line >= lastLine ? 1 : line + 1;
    calls.push_back("line " + std::to_string(line));
    return line;
  }
  int BeginPartition(const WCHAR* title, const WCHAR*, const WCHAR*) override {
    calls.push_back("partition " + U8(title));
    return 0;
  }
  int GetLineInfo(int* current, int* last) override {
    *current = line;
    *last = lastLine;
    return 0;
  }
  int AddTitleBlockField(const WCHAR* name, const WCHAR* caption, const WCHAR* value) override {
    calls.push_back("title " + U8(name) + "|" + U8(caption) + "|" + U8(value));
    return 0;
  }

  // The cells written, as "key|display|text|format".
  std::vector<std::string> Cells() const {
    std::vector<std::string> cells;
    for (const std::string& call : calls)
      if (call.rfind("cell ", 0) == 0)
        cells.push_back(call.substr(5));
    return cells;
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

  std::vector<std::string> calls;
  int line;
  int lastLine;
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
