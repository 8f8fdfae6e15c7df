// The specification of every example and test session is sound as a whole. Each session that loads
// the specification plug-in plays through the real kyhost from a folder of its own, with the host
// keeping the specifications of each document as it closes (KYHOST_KEEP_SPECIFICATIONS: the
// document's named data and its specification entities, in hexadecimal); each one kept is read
// back here as the plug-in reads it and checked whole, with the item rules where it is group type B.

#include "FrameTestSupport.h"
#include "KyhostRun.h"
#include "ShellQuoted.h"
#include "SpecificationTestSupport.h"

#include "Frame/KySpecification.h"
#include "Specification/SpcSoundness.h"

#include <KyrPtr.h>
#include <KyrStream.h>
#include <kywin/utf8.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSource = KY_SOURCE_DIR;

// The sessions that load the specification plug-in: examples/*.kys and every session under tests/,
// by their path from the source root, in order.
std::vector<std::string> TabulonSessions() {
  std::vector<std::string> found;
  auto take = [&](const fs::path& file) {
    if (file.extension() == ".kys" && kytest::ReadWholeFile(file).find("load Tabulon") != std::string::npos)
      found.push_back(fs::relative(file, kSource).generic_string());
  };
  for (const fs::directory_entry& entry : fs::directory_iterator(kSource / "examples"))
    take(entry.path());
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kSource / "tests"))
    take(entry.path());
  std::sort(found.begin(), found.end());
  return found;
}

std::vector<BYTE> Unhex(const std::string& hex) {
  std::vector<BYTE> bytes;
  for (size_t at = 0; at + 1 < hex.size(); at += 2)
    bytes.push_back(static_cast<BYTE>(std::stoi(hex.substr(at, 2), nullptr, 16)));
  return bytes;
}

struct Kept {
  std::string what;  // the file and the line's kind and name
  std::string bytes; // hexadecimal
};

// The specifications the host kept: the document's own (its named data of either name) and each
// entity's, in the order the documents closed.
std::vector<Kept> KeptSpecifications(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    files.push_back(entry.path());
  std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
    return std::stoi(a.stem().string()) < std::stoi(b.stem().string());
  });
  const std::string names[] = {kywin::Utf16ToUtf8(kSpcDataName), kywin::Utf16ToUtf8(kSpcDataName3D)};
  std::vector<Kept> kept;
  for (const fs::path& file : files) {
    std::istringstream lines(kytest::ReadWholeFile(file));
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      std::string kind, name, bytes;
      words >> kind >> name >> bytes;
      if (kind == "named") {
        const std::vector<BYTE> raw = Unhex(name);
        name.assign(raw.begin(), raw.end());
        if (std::find(std::begin(names), std::end(names), name) == std::end(names))
          continue;
      }
      kept.push_back({file.filename().string() + " " + kind + " " + name, bytes});
    }
  }
  return kept;
}

class SessionSpecifications : public FrameTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(SessionSpecifications, EveryKeptSpecificationIsSound) {
  const std::string session = GetParam();
  const fs::path dir = kytest::TestFolder("kyhost-sound");
  fs::remove_all(dir);
  fs::create_directories(dir / "kept");
  std::ofstream(dir / "session.kys", std::ios::binary)
      << kytest::Relocated(kytest::ReadWholeFile(kSource / session), dir);
  // Played in its folder, which is also the run's: what it saves and exports goes there.
  const std::string command = "cd " + kytest::ShellQuoted(dir.string()) +
                              " && KYHOST_KEEP_SPECIFICATIONS=" + kytest::ShellQuoted((dir / "kept").string()) + " " +
                              kytest::ShellQuoted((fs::path(KY_BIN_DIR) / "kyhost").string()) +
                              " --out . session.kys >out 2>err";
  const int status = std::system(command.c_str());
  const std::string err = kytest::ReadWholeFile(dir / "err");
  const std::vector<Kept> kept = KeptSpecifications(dir / "kept");
  fs::remove_all(dir);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << session << "\n" << err;
  EXPECT_FALSE(kept.empty()) << session << " keeps no specification";
  for (const Kept& k : kept) {
    SCOPED_TRACE(session + ": " + k.what);
    MComQIPtr<IKyrStream, &IID_IKyrStream> stream;
    ASSERT_EQ(kyrCreateStream(stream, 0), S_OK);
    const std::u16string hex(k.bytes.begin(), k.bytes.end());
    ASSERT_EQ(stream->loadFromText(hex.c_str()), S_OK);
    MObjPtr<CSpecification> specification = NewSpecification();
    const HRESULT loaded = specification->Load(stream, nullptr, nullptr);
    // Data of a newer version (which a session may store on purpose) is no specification this
    // version reads: the plug-in leaves it as it is.
    if (loaded == SPC_E_NEWER_CHUNK)
      continue;
    ASSERT_EQ(loaded, S_OK);
    const bool groupB = specification->GetDocumentType() == SPC_DOC_GROUP_B;
    for (const SpcFault& fault : CheckSpecification(*specification, SpcCheckScope{}, groupB))
      ADD_FAILURE() << kywin::Utf16ToUtf8(fault.text);
  }
}

INSTANTIATE_TEST_SUITE_P(Sessions, SessionSpecifications, ::testing::ValuesIn(TabulonSessions()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c)))
                               c = '_';
                           return name;
                         });

} // namespace
