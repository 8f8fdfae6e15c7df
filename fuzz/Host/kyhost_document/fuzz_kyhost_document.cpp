// kyhost opens document, settings and database files that anyone may hand it: any bytes must read
// without a crash, a read past the data or an endless loop, and whatever reads must write
// back to the very same bytes, its save mark included.

#include "DocumentFile.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_kyhost_document {

KY_FUZZ_TEST_ONE_INPUT(fuzz_kyhost_document, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  const std::vector<uint8_t> bytes(data, data + size);
  std::string error;
  kytyp::DocumentImage document;
  std::optional<kyhost::SaveMark> mark, markAgain;
  if (kyhost::ReadDocumentFile(bytes, document, error, &mark)) {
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
