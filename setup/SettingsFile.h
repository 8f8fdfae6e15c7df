// The settings file beside the program ("<program without extension>.ini"): integers through
// the Unicode profile functions, strings through the ANSI ones in the run record's code page.
// Never cached: every read and write goes to the file.
#pragma once

#include "Utilities.h"

#include <string>

std::u16string GetIniPath();
int ReadIniInt(const char16_t* section, const char16_t* key, int defaultValue);
// At most 2047 bytes of value in the code page; characters it lacks read as its default one.
std::u16string ReadIniString(const char16_t* section, const char16_t* key, const char16_t* defaultValue = nullptr);
Version ReadIniVersion(const char16_t* section, const char16_t* key);
// The value of key "Optional" of the section, or -1 when no entry of the section begins with it.
int ReadIniOptional(const char16_t* section, int defaultValue);
// Whether an entry of a section buffer (entries ended by a zero, the last by two) begins with
// "Optional" after white space; never reads past `size` characters.
bool SectionHasOptional(const char16_t* buffer, size_t size);
// Writes in the code page and logs the write (secret values hidden). On failure logs the
// system's error and, when asked, shows string 208 at UI level 5. The file may be any ini file.
bool WriteIniValue(const char16_t* section, const char16_t* key, const char16_t* value, const char16_t* file,
                   bool showError);
// The ini text `bytes` with the key set in the section, as WriteIniValue sets it in a file: the
// key's first line in the section takes the value, else the key ends the section, else the section
// ends the text. The value is in the code page; the change is logged as being made to `file`.
std::string WithIniValue(const std::string& bytes, const char16_t* section, const char16_t* key, const char16_t* value,
                         const char16_t* file);
