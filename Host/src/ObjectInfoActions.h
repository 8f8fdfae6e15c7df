// kyhost's actions on the 3D platform's object lists (what IKyNativeGate::getNativeHandle hands a
// bill of materials):
//
//   objinfo OWNER item N A=TEXT...        sets attributes of item N (the list grows to it; -100: the
//                                         owner's title block)
//   objinfo OWNER partition N KIND "TEXT" the partition of item N
//   objinfo OWNER performances N          the owner's number of performances (negative: unusable)
//   objinfo OWNER path OBJ "PATH"         the file path of a drawing object
//   objinfo OWNER owner ID                the owner id the list reports
//   objinfo-print OWNER                   the list: items with attributes and partitions, title
//                                         block, paths, updates begun and ended
//
// OWNER is a braced id; null stands for the active model's own list.
#pragma once

#include <iosfwd>
#include <string>

namespace kyhost {

inline constexpr const char* kObjInfoUsage = "objinfo OWNER item N A=TEXT...|partition N KIND \"TEXT\"|performances N|"
                                             "path OBJ \"PATH\"|objects \"KEY\" ID...|owner ID";
inline constexpr const char* kObjInfoSummary = "fill the 3D platform's object list of an owner (null: the model's own)";
inline constexpr const char* kObjInfoPrintUsage = "objinfo-print OWNER";
inline constexpr const char* kObjInfoPrintSummary = "print the 3D platform's object list of an owner";

void ObjInfo(const std::string& args);
void ObjInfoPrint(std::ostream& out, const std::string& args);

} // namespace kyhost
