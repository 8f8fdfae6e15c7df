// A record's File and the paths shown for broken links come from stored data. The input is
// UTF-16LE text, the first unit picks the display limit and the rest is split in two: the path and
// the base it is made absolute against. The shortened path must fit its limit (a path that fits
// comes back whole), and the components hold no separator. The path is also prepared for a link
// against an active drawing on a drive mapped to a folder that does not exist, so that the host's
// look-up of the file reaches nothing of this machine's but existence checks.

#include "Specification/LinkedFileManager.h"
#include "Specification/SpcTextUtils.h"

#include <KyTypHost.h>
#include <kywin/testing.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_tabulon_link_paths {

namespace {

void Check(bool ok) {
  if (!ok)
    std::abort();
}

void ActiveDrawing() {
  static const bool ready = [] {
    kywin::SetDrive(u'C', u"/nonexistent-kyfuzz-drive");
    kytyp::SetDocumentPath(kytyp::NewDocument(u"fuzz"), u"C:\\drawings\\main.kyd");
    return true;
  }();
  (void)ready;
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_tabulon_link_paths, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  std::u16string units(size / 2, u'\0');
  if (!units.empty())
    std::memcpy(units.data(), data, units.size() * 2);
  units.resize(std::char_traits<char16_t>::length(units.c_str()));
  if (units.empty())
    return 0;
  const int limit = static_cast<int>(units[0] % 80);
  const std::u16string rest = units.substr(1);
  const std::u16string path = rest.substr(0, rest.size() / 2);
  const std::u16string base = rest.substr(rest.size() / 2);
  const KyrStringW whole(rest.c_str());

  KyrArray<KyrStringW> parts;
  SplitPath(whole, parts);
  int length = 0;
  for (int i = 0; i < parts.GetSize(); ++i) {
    Check(parts[i].FindOneOf(u"\\/") < 0);
    length += parts[i].GetLength();
  }
  Check(length <= whole.GetLength());

  const KyrStringW shortened = ShortenPath(whole, limit);
  if (whole.GetLength() <= limit)
    Check(shortened == whole);
  else
    Check(shortened.GetLength() <= limit || parts.GetSize() == 0);

  CString absolute;
  MakeAbsolutePath(absolute, path.c_str(), base.c_str());
  CString relative;
  MakeRelativePath(relative, path.c_str(), base.c_str());
  CString folder;
  GetFolderOfPath(folder, path.c_str());
  Check(folder.GetLength() <= static_cast<int>(path.size()));

  ActiveDrawing();
  KyrStringW link(path.c_str());
  int isRelative = 0;
  // The user keeps the path the host's dialog offers.
  kywin::PushAnswer(kywin::AnswerKind::FileDialog, IDOK, path);
  if (ResolveLinkPath(link, &isRelative))
    Check(isRelative == 0 || isRelative == 1);
  // The dialog's log line would pile up over the runs.
  kywin::ClearUiLog();

  KYRVariant value(rest.c_str());
  NormalizeTextValue(value);
  Check(value.ToString().Find(u'\r') < 0 && value.ToString().Find(u'\n') < 0);
  return 0;
}

} // namespace fuzz_tabulon_link_paths
