// kyhost opens document, settings and database files that anyone may hand it: any bytes must read
// without a crash, a read past the data or an endless loop, and whatever reads must write
// back to the very same bytes, its save mark included. A document's 3D assembly, given to a
// document of the host, comes back from it as it was read.

#include "DocumentFile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_kyhost_document {

namespace {

// The host keys sketches, names and suppressed parts by their ids: they come back in an order of
// its own, so both sides are compared in one order.
template <class T, class Id> void SortById(std::vector<T>& list, Id id) {
  std::sort(list.begin(), list.end(),
            [&](const T& a, const T& b) { return std::memcmp(&id(a), &id(b), sizeof(kyrWorkID)) < 0; });
}
kytyp::AssemblyImage InIdOrder(kytyp::AssemblyImage assembly) {
  SortById(assembly.sketches, [](const kytyp::AssemblySketchImage& s) -> const kyrWorkID& { return s.id; });
  SortById(assembly.names, [](const auto& n) -> const kyrWorkID& { return n.first; });
  SortById(assembly.suppressed, [](const auto& p) -> const kyrWorkID& { return p.first; });
  return assembly;
}

// The assembly's bytes in a document of its own (NaN coordinates compare so, and sub-identifiers).
std::vector<uint8_t> AssemblyBytes(const kytyp::AssemblyImage& assembly) {
  kytyp::DocumentImage document;
  document.assembly = assembly;
  std::vector<uint8_t> bytes;
  std::string error;
  if (!kyhost::WriteDocumentFile(document, bytes, error))
    std::abort();
  return bytes;
}

// Opened as a document of the host and saved again, the assembly is the one read, its numbering
// gone on at least past the file's (an assembly that holds nothing keeps none).
void CheckAssemblyComesBack(const kytyp::AssemblyImage& read) {
  static const kyrWorkID kDocument(GUID{0xF0221D0C, 0x11, 0x22, {1, 2, 3, 4, 5, 6, 7, 8}});
  kytyp::DocumentImage image;
  image.id = kDocument;
  image.title = u"fuzz";
  image.assembly = read;
  kytyp::DocumentImage saved;
  if (kytyp::ImportDocument(image) != kDocument || !kytyp::ExportDocument(kDocument, saved) ||
      !kytyp::CloseDocument(kDocument))
    std::abort();
  kytyp::AssemblyImage expected = InIdOrder(read);
  kytyp::AssemblyImage got = InIdOrder(saved.assembly);
  // What the host holds is sound as the reader's check has it: no id that comes round, no
  // coordinate that is not a finite number.
  if (!kytyp::AssemblyImageFault(got).empty())
    std::abort();
  const bool holdsNothing = kytyp::AssemblyImage{0,
                                                 expected.sketches,
                                                 expected.constraints,
                                                 expected.cuts,
                                                 expected.fixes,
                                                 expected.subAssemblies,
                                                 expected.names,
                                                 expected.suppressed} == kytyp::AssemblyImage();
  if (holdsNothing)
    expected.lastId = 0;
  else if (got.lastId < expected.lastId)
    std::abort();
  got.lastId = expected.lastId;
  if (AssemblyBytes(got) != AssemblyBytes(expected))
    std::abort();
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_kyhost_document, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  const std::vector<uint8_t> bytes(data, data + size);
  std::string error;
  kytyp::DocumentImage document;
  std::optional<kyhost::SaveMark> mark, markAgain;
  if (kyhost::ReadDocumentFile(bytes, document, error, &mark)) {
    if (!kytyp::AssemblyImageFault(document.assembly).empty())
      std::abort();
    std::vector<uint8_t> written;
    kytyp::DocumentImage again;
    // A later minor version of a chunk reads, but writes back as this version: compare the
    // image read back from the writing instead of the bytes.
    if (!kyhost::WriteDocumentFile(document, written, error, mark) ||
        !kyhost::ReadDocumentFile(written, again, error, &markAgain) || markAgain != mark)
      std::abort();
    std::vector<uint8_t> rewritten;
    if (!kyhost::WriteDocumentFile(again, rewritten, error, markAgain) || rewritten != written)
      std::abort();
    CheckAssemblyComesBack(document.assembly);
  }
  std::vector<kytyp::SectionImage> sections;
  if (kyhost::ReadSettingsFile(bytes, sections, error, &mark)) {
    std::vector<uint8_t> written;
    std::vector<kytyp::SectionImage> again;
    if (!kyhost::WriteSettingsFile(sections, written, error, mark) ||
        !kyhost::ReadSettingsFile(written, again, error, &markAgain) || again != sections || markAgain != mark)
      std::abort();
  }
  std::vector<kyhost::DbNodeImage> nodes;
  kyhost::DbFolderTree tree;
  if (kyhost::ReadDatabaseFile(bytes, nodes, tree, error, &mark)) {
    // A table's column names are none or one a column, as the host takes them.
    for (const kyhost::DbNodeImage& node : nodes)
      if (!node.columnNames.empty() && (!node.hasTable || node.columnNames.size() != static_cast<size_t>(node.columns)))
        std::abort();
    std::vector<uint8_t> written;
    // Compared as bytes, not images (a NaN cell or parameter is not equal to itself), and
    // through a second writing, as a later minor version of a chunk writes back as this one.
    std::vector<kyhost::DbNodeImage> again;
    kyhost::DbFolderTree treeAgain;
    std::vector<uint8_t> rewritten;
    if (!kyhost::WriteDatabaseFile(nodes, tree, written, error, mark) ||
        !kyhost::ReadDatabaseFile(written, again, treeAgain, error, &markAgain) || markAgain != mark ||
        !kyhost::WriteDatabaseFile(again, treeAgain, rewritten, error, markAgain) || rewritten != written)
      std::abort();
  }
  return 0;
}

} // namespace fuzz_kyhost_document
