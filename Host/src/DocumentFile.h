// The stand-in host's files: a document (its objects, named data and parameters), and the
// host's settings sections and database, which live in files beside the documents.
//
// All files have one layout:
//
//   8 bytes   magic: "KYHOSTDC" for a document, "KYHOSTST" for settings, "KYHOSTDB" for
//             the database
//   uint32    format version, little-endian (1)
//   uint32    n, the byte length of the body, little-endian
//   n bytes   the body: a host stream (KyrStream.h) whose chunks follow below
//
// Document body:
//   chunk (1, 0) header: text title, work id, int entity count, int named data count,
//                int parameter count
//   per entity, chunk (2, 1): work id, 16-byte class id, int state, byte kind, then
//     kind 1 (host object): int parameter count, per parameter: text name, int type,
//       3 doubles point, 3 doubles vector, double number, text text, int extra;
//       int connection count, per connection a work id; byte block extended data;
//       from minor 1: byte 1 when part fields follow (a part object), else 0; the part
//       fields: 3 doubles origin, 3 doubles direction, 3 doubles normal, int end marker,
//       text view name, int flag word, double scale, 16 doubles matrix (by rows).
//       Minor 0 has no part fields (a part object then takes its defaults).
//     kind 2 (plug-in object): byte block, what the object's SaveData wrote
//     kind 3 (analysis, a calculator of the drawing; the class id is the calculator's): byte
//       block, the calculator's parameter stream (what its save wrote); 3 doubles, the
//       insertion point
//   per named data item, in name order, chunk (3, 0): text name, byte block data
//   per parameter, in id order, chunk (4, 0): int id, value
//   when the document is a model, has related documents or sheets, chunk (6, 0): byte 1 for
//     a model (else 0), int model type, int related count, per related document: work id,
//     int kind; int sheet count, per sheet in order: text name, byte 1 for the active sheet
//     (at most one) else 0, int property count, per property in name order: text name, value.
//     Minor 1 (written only for a document with formats or named parameters) adds: int format count, per format in
//     order: work id, text name, int field count, per field a text, int property count, per property in order: text
//     name, value, text caption; int standard. Then int named parameter count, per parameter in name order: text name,
//     value. Files without the chunk (older ones too) hold a drawing without relations or sheets.
//   when the document's 3D assembly holds anything, chunk (11, 0): int the number of the last
//     id the assembly had handed out; int sketch count, per sketch: work id, byte 1 when shown,
//     byte 1 when its route's fittings are suppressed, int point count, per point in id order:
//     int id, 3 doubles position, work id reference A, work id reference B; int segment count,
//     per segment: int id, int start point, int end point. int constraint count, per
//     constraint: work id, work id part, int segment. int cut count, per cut: work id, work id
//     tube, 3 doubles point and 3 doubles normal of the plane. int fix count, per fix: 3 work
//     ids, work id first part, work id second part. int sub-assembly count, per sub-assembly:
//     work id, int part count, per part: work id in the assembly, work id as seen inside; work
//     id first part (null until bound), text file name. int component name count, per name:
//     work id, text. int suppressed part count, per part: work id, byte 1 when suppressed.
//     Sketch, sub-assembly, name and suppressed ids are each there once; the last id and the
//     assembly's numbered ids are at most 2147483647 and every coordinate is a finite number
//     (kytyp::AssemblyImageFault). Files without the
//     chunk (older ones too) hold a document whose assembly is empty.
// Settings body:
//   int section count; per section, in name order, chunk (5, 0): text name, int value
//   count, per value in name order: text name, byte 1 for an integer (then int) or 0 for
//   a text (then text)
// Database body:
//   int node count; per node, in id order, chunk (7, 0): int low and int high 32 bits of
//   the node id, text name, byte 1 when the node is a styles object (then int record
//   count, per record: text name, text type name, int standard, text text) else 0, byte 1
//   when the node has a table (then int column count 1-1000, int row count, per row: int
//   cell count, which must be the column count, per cell: byte kind, 0 a number (then
//   double) or 1 a text (then text)) else 0. Minor 1 (written for a table whose columns are
//   named) adds, for a node with a table: int name count, 0 or the column count, per column
//   its name as text (db-columns: the element's size table reads the columns by them).
//   Then, when the browser has nodes, chunk (12, 0): int node count, per node: int low and int
//   high 32 bits of its id, text name (in the order they were added); int set count, per set:
//   int low and int high 32 bits of the node id (each once), int parameter count, per
//   parameter the fields of a document's host object parameter.
// Every body may end in the save mark, chunk (10, 0): int low and int high 32 bits of the
//   series, int number (SaveMark). doc-save writes one mark into all three files it saves;
//   files written before the mark existed end without it.
//
// A chunk of a later minor number may carry more fields at its end; they are skipped.
// Reading checks everything against the data: a wrong magic or version, a body length
// other than what follows, a count that the chunks do not bear out, a field of the wrong
// kind, data cut short, repeated names or ids, or bytes after the last chunk end the read
// with a message that names what was wrong.
#pragma once

#include <KyTypHost.h>
#include <KyTypHostParts.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kyhost {

inline constexpr uint32_t kFileVersion = 1;

// Which save wrote a file. A document and the run folder's settings and database are saved as
// three files, which no rename replaces at once: the one mark in all three tells a reader whether
// they are of one save.
struct SaveMark {
  uint64_t series = 0; // the run folder's saves: drawn at random by the first, kept by the later ones
  uint32_t number = 0; // the save's place in the series, from 1
  bool operator==(const SaveMark&) const = default;
};

// The file's bytes, ending in the mark when one is given; false with a message in error when
// the host's stream fails.
bool WriteDocumentFile(const kytyp::DocumentImage& document, std::vector<uint8_t>& file, std::string& error,
                       const std::optional<SaveMark>& mark = std::nullopt);
// False with a message in error (document unchanged) when the bytes are no document. mark, when
// given, receives the file's save mark, or nothing for a file without one.
bool ReadDocumentFile(const std::vector<uint8_t>& bytes, kytyp::DocumentImage& document, std::string& error,
                      std::optional<SaveMark>* mark = nullptr);

bool WriteSettingsFile(const std::vector<kytyp::SectionImage>& sections, std::vector<uint8_t>& file, std::string& error,
                       const std::optional<SaveMark>& mark = std::nullopt);
bool ReadSettingsFile(const std::vector<uint8_t>& bytes, std::vector<kytyp::SectionImage>& sections, std::string& error,
                      std::optional<SaveMark>* mark = nullptr);

// One node of the host database as the database file keeps it.
struct DbNodeImage {
  ULONGLONG id = 0;
  std::u16string name;
  bool hasRecords = false; // a styles object
  std::vector<kytyp::DbRecordImage> records;
  bool hasTable = false;
  int columns = 0;
  std::vector<std::vector<kytyp::DbCell>> rows;
  std::vector<std::u16string> columnNames; // none, or one a column
  bool operator==(const DbNodeImage&) const = default;
};

// An element's template parameter set.
struct DbElementParamSet {
  ULONGLONG id = 0;
  std::vector<kytyp::ParamImage> params;
  bool operator==(const DbElementParamSet&) const = default;
};

// The database's folders and the elements they hold, the elements' children and their
// template parameter sets.
struct DbFolderTree {
  std::vector<kytyp::DbFolderImage> folders;
  std::vector<kytyp::DbElementImage> elements;
  std::vector<kytyp::DbItemImage> items;
  std::vector<DbElementParamSet> params;
  // The browser's nodes (browser-node's catalogue templates, and the nodes of tables); none in a
  // file written before they were kept, which leaves the host's as they are.
  std::optional<kytyp::BrowserNodesImage> browser;
  bool operator==(const DbFolderTree&) const = default;
};

bool WriteDatabaseFile(const std::vector<DbNodeImage>& nodes, std::vector<uint8_t>& file, std::string& error);
bool ReadDatabaseFile(const std::vector<uint8_t>& bytes, std::vector<DbNodeImage>& nodes, std::string& error);
// With the folders (a file without them reads as no folders), and the save mark as above.
bool WriteDatabaseFile(const std::vector<DbNodeImage>& nodes, const DbFolderTree& tree, std::vector<uint8_t>& file,
                       std::string& error, const std::optional<SaveMark>& mark = std::nullopt);
bool ReadDatabaseFile(const std::vector<uint8_t>& bytes, std::vector<DbNodeImage>& nodes, DbFolderTree& tree,
                      std::string& error, std::optional<SaveMark>* mark = nullptr);
// The host's database now (styles objects and tables, in id order), and the host's
// database made from nodes (every table replaced; styles objects take their records).
std::vector<DbNodeImage> CurrentDatabase();
bool InstallDatabase(const std::vector<DbNodeImage>& nodes, std::string& error);
// The host's folders now, and the host's folders replaced (false, unchanged, when the tree
// does not fit: a folder without its parent, an element of no folder, a repeated id, an
// item or a parameter set of no element).
DbFolderTree CurrentDbFolders();
bool InstallDbFolders(const DbFolderTree& tree, std::string& error);

} // namespace kyhost
