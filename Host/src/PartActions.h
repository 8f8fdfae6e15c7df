// kyhost's part object actions: set the fields of a host part object (KyPartObject.h),
// write a pipe path block into its extended data through the loaded pipe plug-in's path
// block manager, and print it.
//
//   part-set ID placement X,Y,Z X,Y,Z X,Y,Z   insertion point, direction, normal
//   part-set ID links ID|none...              the link list (none: an empty entry)
//   part-set ID records LEAD:ID:ID...         the link records (lead word, two ids or none)
//   part-set ID view "TEXT"                   the view name
//   part-set ID scale N | marker N | flags N  scale, end marker word, state flag word
//   part-set ID matrix N x 16                 the transform, by rows
//   part-set ID type HEX                      the 8-byte type identifier (16 hex digits)
//   part-data ID HEX                          the extended data's bytes
//   part-path ID VERSION [start=C] [end=C] [dn=D] [wall=W] ROW...
//       a path block of the version (1 to 4) in pipe-local coordinates, written through
//       the export CreateIExDataManager of the loaded Ductora; a ROW is x,y,z[,r[,ucs]]
//       (versions 1, 2, 4) or x,y,z[,r,bulge,cx,cy,cz[,ucs]] (version 3); the time stamp
//       is the current time
//   part-print ID                             fields, parameters, the block decoded
//                                             (through Ductora), else its hex
#pragma once

#include <windows.h>

#include <iosfwd>
#include <string>

namespace kyhost {

inline constexpr const char* kPartSetUsage =
    "part-set ID placement|links|records|view|scale|marker|flags|matrix|type|display V...";
inline constexpr const char* kPartSetSummary = "set a field of a part object of the active document";
inline constexpr const char* kPartPathUsage = "part-path ID VERSION [start=C] [end=C] [dn=D] [wall=W] ROW...";
inline constexpr const char* kPartPathSummary = "write a pipe path block (pipe-local rows) into a part object "
                                                "through the loaded Ductora";

// Each throws ScriptError for a bad line, an unknown object or one that is no part object.
void PartSet(const std::string& args);
void PartData(const std::string& args);
// ductora: the loaded pipe plug-in's module; null is a script error.
void PartPath(const std::string& args, HMODULE ductora);
// ductora may be null: the extended data is then printed in hex.
void PartPrint(std::ostream& out, const std::string& args, HMODULE ductora);

} // namespace kyhost
