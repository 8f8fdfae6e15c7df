// kyhost's actions on the folders of the host database and the elements they hold (fields
// as name=value words; a text with blanks is quoted):
//
//   db-folder PATH [caption=TEXT] [value=N]          adds a folder (its parent must exist)
//   db-element FOLDER ID [name=TEXT] [text=TEXT] [stamp=HEX] [picture=WxH]
//                                                    adds an element (ID hexadecimal)
//   db-stamp ID HEX                                   gives the element a new stamp
//   db-remove ID                                      removes the element
//   db-folders                                        prints every folder and element
#pragma once

#include <iosfwd>
#include <string>

namespace kyhost {

inline constexpr const char* kDbFolderUsage = "db-folder PATH [caption=TEXT] [value=N]";
inline constexpr const char* kDbFolderSummary =
    "add a folder of the host database (PATH of names joined by '/'; its parent must exist)";
inline constexpr const char* kDbElementUsage = "db-element FOLDER ID [name=TEXT] [text=TEXT] [stamp=HEX] [picture=WxH]";
inline constexpr const char* kDbElementSummary =
    "add an element (ID hexadecimal, unique) at the end of a folder of the host database";
inline constexpr const char* kDbStampUsage = "db-stamp ID HEX";
inline constexpr const char* kDbStampSummary = "give an element of the host database a new 8-byte stamp";
inline constexpr const char* kDbRemoveUsage = "db-remove ID";
inline constexpr const char* kDbRemoveSummary = "remove an element from the host database";
inline constexpr const char* kDbFoldersUsage = "db-folders";
inline constexpr const char* kDbFoldersSummary = "print the host database's folders and their elements in order";

void DbFolder(const std::string& args);
void DbElement(const std::string& args);
void DbStamp(const std::string& args);
void DbRemove(const std::string& args);
void DbFolders(std::ostream& out, const std::string& args);

} // namespace kyhost
