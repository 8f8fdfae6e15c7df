// Workbooks saved by the spreadsheet stand-in and read back with openpyxl (python3), a reader
// of the format that shares nothing with the writer.
#pragma once

#include <kyexcel/excel.h>

#include "ShellQuoted.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace excel_test {

struct ReadBack {
  int status = -1;
  std::string text; // the reader's lines, or its complaint
  bool Has(const std::string& line) const { return text.find("\n" + line + "\n") != std::string::npos; }
  // The line for a cell of a sheet ("S1 Z58 ..."), empty when the cell holds nothing.
  std::string Cell(int sheet, const std::string& name) const {
    const std::string key = "\nS" + std::to_string(sheet) + " " + name + " ";
    const size_t at = text.find(key);
    if (at == std::string::npos)
      return {};
    const size_t end = text.find('\n', at + 1);
    return text.substr(at + 1, end - at - 1);
  }
  // "s:Plate", "n:3" or "" for the cell's value.
  std::string Value(int sheet, const std::string& name) const {
    const std::string line = Cell(sheet, name);
    if (line.empty())
      return {};
    const size_t start = line.find(' ', line.find(' ') + 1) + 1;
    return line.substr(start, line.find(" fmt=") - start);
  }
};

inline ReadBack ReadWorkbookBack(const std::string& path) {
  const std::string script = std::string(KY_SOURCE_DIR) + "/tests/Tabulon/Excel/read_forms.py";
  const std::string command = kytest::ShellWords({KY_PYTHON3, script, path}) + " 2>&1";
  ReadBack read;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return read;
  read.text = "\n";
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
    read.text.append(buffer, n);
  read.status = pclose(pipe);
  return read;
}

// The workbook left open, saved into a file of the test's own and read back.
inline ReadBack SaveAndReadOpenWorkbook(const std::string& name) {
  const auto book = kyexcel::OpenWorkbook();
  EXPECT_TRUE(book);
  if (!book)
    return {};
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("ky-excel-" + std::to_string(getpid()) + "-" + name + ".xlsx");
  std::string error;
  EXPECT_TRUE(kyexcel::SaveWorkbook(*book, path.string(), &error)) << error;
  ReadBack read = ReadWorkbookBack(path.string());
  std::filesystem::remove(path);
  EXPECT_EQ(read.status, 0) << read.text;
  return read;
}

inline std::string FormPath(const char* file) { return std::string(KY_FORMS_DIR) + "/" + file; }

} // namespace excel_test
