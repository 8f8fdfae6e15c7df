// kyhost's actions on the folders of the host database and the elements they hold (fields
// as name=value words; a text with blanks is quoted):
//
//   db-folder PATH [caption=TEXT] [value=N]          adds a folder (its parent must exist)
//   db-element FOLDER ID [name=TEXT] [text=TEXT] [stamp=HEX] [picture=WxH]
//                                                    adds an element (ID hexadecimal)
//   db-item ID NAME [picture=WxH]                     adds a child (an item) to the element
//   db-param ID [N=V...]                              gives the element its template parameter set
//   db-stamp ID HEX                                   gives the element a new stamp
//   db-remove ID                                      removes the element
//   db-folders                                        prints every folder and element
//   browser-fail link|remove [N]                      the browser refuses the N-th link or removal
#pragma once

#include <KyTypHost.h>

#include <iosfwd>
#include <string>
#include <vector>

namespace kyhost {

inline constexpr const char* kDbFolderUsage = "db-folder PATH [caption=TEXT] [value=N]";
inline constexpr const char* kDbFolderSummary =
    "add a folder of the host database (PATH of names joined by '/'; its parent must exist)";
inline constexpr const char* kDbElementUsage = "db-element FOLDER ID [name=TEXT] [text=TEXT] [stamp=HEX] [picture=WxH]";
inline constexpr const char* kDbElementSummary =
    "add an element (ID hexadecimal, unique) at the end of a folder of the host database";
inline constexpr const char* kDbItemUsage = "db-item ID NAME [picture=WxH]";
inline constexpr const char* kDbItemSummary =
    "add a child item (a name and a picture) at the end of an element of the host database";
inline constexpr const char* kDbParamUsage = "db-param ID [N=V...]";
inline constexpr const char* kDbParamSummary =
    "give an element of the host database its template parameter set (values as for object-add; a "
    "workplane as pointdir:x,y,z,dx,dy,dz), which a part made from it takes";
inline constexpr const char* kDbStampUsage = "db-stamp ID HEX";
inline constexpr const char* kDbStampSummary = "give an element of the host database a new 8-byte stamp";
inline constexpr const char* kDbRemoveUsage = "db-remove ID";
inline constexpr const char* kDbRemoveSummary = "remove an element from the host database";
inline constexpr const char* kDbFoldersUsage = "db-folders";
inline constexpr const char* kDbFoldersSummary = "print the host database's folders and their elements in order";

void DbFolder(const std::string& args);
void DbElement(const std::string& args);
void DbItem(const std::string& args);
// The element's id of db-param's first word; the parameters are the session's to read.
ULONGLONG DbParamElement(const std::string& word);
void DbParam(ULONGLONG id, const std::vector<kytyp::ParamImage>& params);
void DbStamp(const std::string& args);
void DbRemove(const std::string& args);
void DbFolders(std::ostream& out, const std::string& args);
inline constexpr const char* kBrowserFailUsage = "browser-fail link|remove [N]";
inline constexpr const char* kBrowserFailSummary =
    "make the database browser refuse the N-th (default 1, 0 none) link of a new folder entry to a node, or "
    "removal of an element";
void BrowserFail(const std::string& args);

} // namespace kyhost
