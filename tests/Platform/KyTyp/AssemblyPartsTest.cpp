// The stand-in assembly's part services as the route builder uses them: constraints
// released by part or by id, cuts, fixes, sub-assemblies, the tube at a point, suppression,
// part references, the erasure of a part by regeneration, and the printed listing. Unknown
// ids fail and change nothing.
#include <KyManagers.h>
#include <KyPartObject.h>
#include <KyRouteAssembly.h>
#include <KyTypHost.h>
#include <KyTypHostParts.h>
#include <KyrGeometry.h>
#include <KyrPtr.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include "OwnMounts.h"

#include <sys/stat.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace assembly_parts_test {

// {A55E0000-0000-0000-0000-00000000000N}: the n-th id the assembly made since the reset.
kyrWorkID MadeId(unsigned n) {
  GUID guid{0xA55E0000, 0, 0, {0, 0, 0, 0, 0, 0, 0, static_cast<BYTE>(n)}};
  return kyrWorkID(guid);
}

kyrWorkID Id(BYTE last) {
  GUID guid{0x12345678, 0x1234, 0x1234, {0, 0, 0, 0, 0, 0, 0, last}};
  return kyrWorkID(guid);
}

std::string Utf8(const std::u16string& text) { return std::string(text.begin(), text.end()); }
// The ids used here are whole GUIDs (no sub-identifier).
std::string Text(const kyrWorkID& id) { return Utf8(kytyp::ArgGuid(id.id)); }

kyrWorkIDArray Ids(std::initializer_list<kyrWorkID> ids) {
  kyrWorkIDArray list;
  for (const kyrWorkID& id : ids)
    list.Add(id);
  return list;
}

std::u16string Dec(LONGLONG value) {
  const std::string text = std::to_string(value);
  return std::u16string(text.begin(), text.end());
}

// A sub-assembly's "subasm" text as its only parameter.
EntityParamArray Subasm(const std::u16string& text) {
  EntityParamArray params;
  EntityParam subasm;
  subasm.m_strName = u"subasm";
  subasm.m_nType = KYRPARAM_TEXT;
  subasm.m_strText = text.c_str();
  params.Add(subasm);
  return params;
}

RouteSegmentEntry Segment(int id) {
  RouteSegmentEntry entry;
  entry.m_nId = id;
  return entry;
}

class AssemblyParts : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    kytyp::ResetHost();
    kytyp::NewDocument(u"Model");
    kytyp::Set3dSiteAvailable(true);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(gp3dSite->getActiveAssembly(&unknown), S_OK);
    ASSERT_EQ(unknown->QueryInterface(IID_IKy3dAssembly, reinterpret_cast<void**>(&assembly)), S_OK);
    unknown->Release();
    tube = Part(Id(1), {0, 0, 0}, KyGePoint3d(100, 0, 0));
    fitting = Part(Id(2), {100, 0, 0});
    kytyp::ClearHostCalls();
  }
  void TearDown() override {
    if (assembly)
      assembly->Release();
    kytyp::ResetHost();
    kywin::ResetAll();
  }

  // The document's image opened in a new run (the host reset), its assembly the active one.
  void OpenInANewRun(const kytyp::DocumentImage& image) {
    assembly->Release();
    assembly = nullptr;
    kytyp::ResetHost();
    kytyp::Set3dSiteAvailable(true);
    kytyp::ImportDocument(image);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(gp3dSite->getActiveAssembly(&unknown), S_OK);
    ASSERT_EQ(unknown->QueryInterface(IID_IKy3dAssembly, reinterpret_cast<void**>(&assembly)), S_OK);
    unknown->Release();
  }

  // A part at the origin given; a tube has its end point "pntEnd".
  kyrWorkID Part(const kyrWorkID& id, const KyGePoint3d& origin, std::optional<KyGePoint3d> end = std::nullopt) {
    std::vector<kytyp::ParamImage> params;
    if (end) {
      kytyp::ParamImage image;
      image.name = u"pntEnd";
      image.type = KYRPARAM_POINT;
      image.point[0] = end->x, image.point[1] = end->y, image.point[2] = end->z;
      params.push_back(image);
    }
    const kyrWorkID made = kytyp::AddHostObject(id, CLSID_KyPartObject, params);
    EXPECT_TRUE(kytyp::EditHostObject(made, [&](kytyp::EntityImage& image) {
      image.part = kytyp::PartImage();
      image.part->origin[0] = origin.x, image.part->origin[1] = origin.y, image.part->origin[2] = origin.z;
    }));
    return made;
  }
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    for (const std::u16string& line : kytyp::AssemblyLines())
      lines.push_back(Utf8(line));
    return lines;
  }
  bool Printed(const std::string& line) {
    for (const std::string& l : Lines())
      if (l == line)
        return true;
    return false;
  }

  IKy3dAssembly* assembly = nullptr;
  kyrWorkID tube;
  kyrWorkID fitting;
};

TEST_F(AssemblyParts, ConstraintsAreMadePerSegmentAndReleasedByPartOrById) {
  RouteElement element;
  element.m_part.m_idObject = fitting;
  RouteSegmentEntryArray segments;
  segments.Add(Segment(3));
  segments.Add(Segment(4));
  RouteHeader header;
  EXPECT_EQ(assembly->buildConstraints(element, header, segments, element.m_ids), S_OK);
  ASSERT_EQ(element.m_ids.GetSize(), 2);
  EXPECT_EQ(element.m_ids[0], MadeId(1));
  EXPECT_EQ(element.m_ids[1], MadeId(2));
  EXPECT_TRUE(Printed("  constraint " + Text(MadeId(2)) + " segment 4"));

  // One released by its id, the other by the part's; an unknown id fails, the known go.
  EXPECT_EQ(assembly->notifyRoutePart(Ids({MadeId(1), Id(9)})), E_INVALIDARG);
  EXPECT_FALSE(Printed("  constraint " + Text(MadeId(1)) + " segment 3"));
  EXPECT_TRUE(Printed("  constraint " + Text(MadeId(2)) + " segment 4"));
  EXPECT_EQ(assembly->notifyRoutePart(fitting), S_OK);
  EXPECT_FALSE(Printed("  constraint " + Text(MadeId(2)) + " segment 4"));
  // A part without constraints is still known; a released constraint is not.
  EXPECT_EQ(assembly->notifyRoutePart(fitting), S_OK);
  EXPECT_EQ(assembly->notifyRoutePart(MadeId(1)), E_INVALIDARG);

  // An unknown part gets no constraints; a scripted non-zero answer makes none either.
  RouteElement stray;
  stray.m_part.m_idObject = Id(9);
  EXPECT_EQ(assembly->buildConstraints(stray, header, segments, stray.m_ids), E_INVALIDARG);
  EXPECT_EQ(stray.m_ids.GetSize(), 0);
  kytyp::SetAssemblyAnswer("buildConstraints", std::nullopt, 1);
  EXPECT_EQ(assembly->buildConstraints(element, header, segments, element.m_ids), 1);
  EXPECT_EQ(element.m_ids.GetSize(), 2);
}

TEST_F(AssemblyParts, CutsAreMadeMovedAndRemovedOnlyByKnownIds) {
  const KyGePlane start(KyGePoint3d(10, 0, 0), KyGeVector3d(-1, 0, 0));
  const KyGePlane moved(KyGePoint3d(12, 0, 0), KyGeVector3d(-1, 0, 0));
  kyrWorkID cut;
  EXPECT_EQ(assembly->TrimPipeByPlane(tube, kyrWorkID(), start, &cut), S_OK);
  EXPECT_EQ(cut, MadeId(1));
  EXPECT_TRUE(Printed("  cut " + Text(cut) + " (10 0 0) (-1 0 0)"));
  kyrWorkID again;
  EXPECT_EQ(assembly->TrimPipeByPlane(tube, cut, moved, &again), S_OK);
  EXPECT_EQ(again, cut);
  EXPECT_TRUE(Printed("  cut " + Text(cut) + " (12 0 0) (-1 0 0)"));

  const struct Case {
    const char* name;
    kyrWorkID tube;
    kyrWorkID cut;
  } refused[] = {
      {"unknown tube", Id(9), kyrWorkID()}, {"unknown cut", tube, Id(9)}, {"cut of another tube", fitting, cut}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    kyrWorkID out = Id(5);
    EXPECT_EQ(assembly->TrimPipeByPlane(c.tube, c.cut, start, &out), E_INVALIDARG);
    EXPECT_EQ(out, Id(5));
  }
  EXPECT_EQ(assembly->TrimPipeByPlane(tube, kyrWorkID(), start, nullptr), E_POINTER);

  EXPECT_EQ(assembly->UnTrimPipeByPlane(cut), S_OK);
  EXPECT_FALSE(Printed("  cut " + Text(cut) + " (12 0 0) (-1 0 0)"));
  EXPECT_EQ(assembly->UnTrimPipeByPlane(cut), E_INVALIDARG);
}

TEST_F(AssemblyParts, AFixIsKnownByItsThreeIdsAndRemovedOnlyWithAllThree) {
  kyrWorkIDArray ids;
  EXPECT_EQ(assembly->FixObjects(tube, fitting, ids), S_OK);
  ASSERT_EQ(ids.GetSize(), 3);
  EXPECT_EQ(ids[0], MadeId(1));
  EXPECT_EQ(ids[2], MadeId(3));
  const std::string fix = Text(ids[0]) + " " + Text(ids[1]) + " " + Text(ids[2]);
  EXPECT_TRUE(Printed("  fix " + fix + " with " + Text(fitting)));
  EXPECT_TRUE(Printed("  fix " + fix + " with " + Text(tube)));

  const struct Case {
    const char* name;
    kyrWorkID first;
    kyrWorkID second;
  } refused[] = {
      {"unknown first", Id(9), fitting}, {"unknown second", tube, Id(9)}, {"a part with itself", tube, tube}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    kyrWorkIDArray none = Ids({Id(7)});
    EXPECT_EQ(assembly->FixObjects(c.first, c.second, none), E_INVALIDARG);
    EXPECT_EQ(none.GetSize(), 0);
  }
  EXPECT_EQ(assembly->UnFixObjects(Ids({ids[0], ids[1]})), E_INVALIDARG);
  EXPECT_EQ(assembly->UnFixObjects(Ids({ids[0], ids[2], ids[1]})), E_INVALIDARG);
  EXPECT_EQ(assembly->UnFixObjects(ids), S_OK);
  EXPECT_FALSE(Printed("  fix " + fix + " with " + Text(fitting)));
  EXPECT_EQ(assembly->UnFixObjects(ids), E_INVALIDARG);
}

TEST_F(AssemblyParts, ASubAssemblyAnswersItsPartsTheirInstancesItsNameAndGoesWhenRegenerated) {
  const kyrWorkID second = Part(Id(3), {200, 0, 0});
  MObjPtr<IKyObject> object;
  ASSERT_EQ(gpKyObjManager->createObject(object, CLSID_KySubAssembly, 0), S_OK);
  IKySubAssembly* sub = nullptr;
  ASSERT_EQ(object->QueryInterface(IID_IKySubAssembly, reinterpret_cast<void**>(&sub)), S_OK);
  const kyrWorkID subId = object->getWorkId();
  EXPECT_EQ(subId, MadeId(1));
  EXPECT_EQ(sub->setComponentParts(Ids({})), E_INVALIDARG);
  EXPECT_EQ(sub->setComponentParts(Ids({fitting, Id(9)})), E_INVALIDARG);
  EXPECT_EQ(sub->setComponentParts(Ids({fitting, second})), S_OK);
  EXPECT_EQ(sub->setPointValue(6, KyGePoint3d(5, 6, 7)), S_OK);
  sub->Release();
  // Its parameters are written as a part's.
  MComQIPtr<IKyPartObject, &IID_IKyPartObject> part(static_cast<IKyObject*>(object));
  ASSERT_TRUE(part);
  IUnknown* component = nullptr;
  const LONGLONG handle = KyRegisterComponentHolder(&component);
  EXPECT_EQ(part->setParameters(Subasm(u"\"Assembled Bend.iam\" pSubAsmCO:" + Dec(handle)), 3), S_OK);
  KyGePoint3d origin;
  KyGeVector3d x, y;
  part->getPlacement(origin, x, y);
  EXPECT_EQ(origin, KyGePoint3d(5, 6, 7));

  kyrWorkIDArray ids;
  // The host makes it at the next regeneration, and hands it back through the holder.
  EXPECT_EQ(assembly->getComponentParts(subId, ids), E_INVALIDARG);
  EXPECT_EQ(gpKyObjManager->regenerateAll(), S_OK);
  KyUnregisterComponentHolder(handle);
  ASSERT_EQ(component, static_cast<IUnknown*>(static_cast<IKyObject*>(object)));
  component->Release();
  EXPECT_EQ(assembly->getComponentParts(subId, ids), S_OK);
  ASSERT_EQ(ids.GetSize(), 3);
  EXPECT_EQ(ids[0], MadeId(2));
  EXPECT_EQ(ids[1], MadeId(3));
  EXPECT_EQ(ids[2], subId);
  // A tube is fixed to a part as the sub-assembly sees it.
  kyrWorkIDArray fix;
  EXPECT_EQ(assembly->FixObjects(tube, ids[0], fix), S_OK);
  EXPECT_EQ(assembly->UnFixObjects(fix), S_OK);
  const struct Case {
    kyrWorkID asked;
    HRESULT result;
    kyrWorkID instance;
  } instances[] = {{ids[0], S_OK, fitting},
                   {ids[1], S_OK, second},
                   {subId, S_OK, subId},
                   {tube, S_OK, tube},
                   {Id(9), E_INVALIDARG, Id(8)}};
  for (const Case& c : instances) {
    SCOPED_TRACE(Text(c.asked));
    kyrWorkID instance = Id(8);
    EXPECT_EQ(assembly->getPartInstance(c.asked, &instance), c.result);
    EXPECT_EQ(instance, c.instance);
  }
  EXPECT_EQ(assembly->setComponentName(subId, u"Assembled Bend"), S_OK);
  EXPECT_EQ(assembly->setComponentName(Id(9), u"x"), E_INVALIDARG);
  EXPECT_EQ(assembly->linkComponentPart(tube, subId), E_INVALIDARG);
  EXPECT_EQ(assembly->linkComponentPart(ids[0], subId), S_OK);
  EXPECT_TRUE(Printed("sub-assembly " + Text(subId) + " \"Assembled Bend\" file \"Assembled Bend.iam\" parts [" +
                      Text(ids[0]) + "=" + Text(fitting) + " " + Text(ids[1]) + "=" + Text(second) + "] first " +
                      Text(fitting)));

  EXPECT_EQ(gpKyObjManager->regenerateObject(subId), S_OK);
  EXPECT_EQ(assembly->getComponentParts(subId, ids), E_INVALIDARG);
  EXPECT_EQ(ids.GetSize(), 0);
}

// The host wrote the sub-assembly's file in place and ignored the write's result: a full disk left
// a partial file, or cut an earlier one. It is written beside and put in place when whole, and a
// failure is the host's note.
TEST_F(AssemblyParts, ASubAssemblyFileIsWrittenWholeOrNotAtAllAndAFailureIsNoted) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("kytyp-subasm-" + std::to_string(static_cast<long long>(::getpid())));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "Parts");
  // Removed however the test ends.
  const std::unique_ptr<const std::filesystem::path, void (*)(const std::filesystem::path*)> removal(
      &folder, [](const std::filesystem::path* path) { std::filesystem::remove_all(*path); });
  const std::string document = (folder / "Model.kyd").string();
  ASSERT_TRUE(kytyp::SetDocumentPath(*kytyp::ActiveDocument(), std::u16string(document.begin(), document.end())));
  KYRVariant parts;
  parts.SetString(u"Parts");
  ASSERT_EQ(kytyp::SetHostParam(22608, parts), S_OK);
  const std::filesystem::path file = folder / "Parts" / "Bend.iam";
  const auto make = [&](std::optional<size_t> space) {
    kytyp::TakeHostMessages();
    MObjPtr<IKyObject> object;
    EXPECT_EQ(gpKyObjManager->createObject(object, CLSID_KySubAssembly, 0), S_OK);
    IKySubAssembly* sub = nullptr;
    EXPECT_EQ(object->QueryInterface(IID_IKySubAssembly, reinterpret_cast<void**>(&sub)), S_OK);
    EXPECT_EQ(sub->setComponentParts(Ids({fitting})), S_OK);
    sub->Release();
    MComQIPtr<IKyPartObject, &IID_IKyPartObject> part(static_cast<IKyObject*>(object));
    IUnknown* component = nullptr;
    const LONGLONG handle = KyRegisterComponentHolder(&component);
    EXPECT_EQ(part->setParameters(Subasm(u"\"Bend.iam\" pSubAsmCO:" + Dec(handle)), 3), S_OK);
    kywin::SetDiskSpace(space);
    EXPECT_EQ(gpKyObjManager->regenerateAll(), S_OK);
    kywin::SetDiskSpace(std::nullopt);
    KyUnregisterComponentHolder(handle);
    if (component)
      component->Release();
    return kytyp::TakeHostMessages();
  };
  const auto bytes = [&] {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const auto names = [&] {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "Parts"))
      found.push_back(entry.path().filename().string());
    return found;
  };
  const std::string expected = "sub-assembly " + Text(fitting) + "\n";
  // A new file: none at all on a full disk.
  std::vector<kytyp::HostMessage> messages = make(size_t{5});
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(names().empty());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].kind, "note");
  EXPECT_EQ(Utf8(messages[0].text), "the sub-assembly file '" + file.string() +
                                        "' was not written: There is not enough space on the disk. (error 112)");
  // Written whole with room on the disk.
  EXPECT_TRUE(make(std::nullopt).empty());
  EXPECT_EQ(bytes(), expected);
  // An earlier file stays as it was on a full disk.
  std::ofstream(file, std::ios::binary) << "an earlier sub-assembly file\n";
  EXPECT_EQ(make(size_t{5}).size(), 1u);
  EXPECT_EQ(bytes(), "an earlier sub-assembly file\n");
  EXPECT_EQ(names(), std::vector<std::string>{"Bend.iam"});
}

// The host made the sub-assembly file's temporary beside the name in the part folder, so through a
// link into another file system the file could never take its place ("error 1176"), where
// writing in place had worked. It is written beside the file the link names now, keeps that
// file's mode, and a link to a file not there yet makes it, as every other save does.
TEST_F(AssemblyParts, ASubAssemblyFileThroughALinkIntoAnotherFileSystemIsWritten) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("kytyp-subasm-link-" + std::to_string(static_cast<long long>(::getpid())));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "Parts");
  const std::unique_ptr<const std::filesystem::path, void (*)(const std::filesystem::path*)> removal(
      &folder, [](const std::filesystem::path* path) { std::filesystem::remove_all(*path); });
  const std::string document = (folder / "Model.kyd").string();
  ASSERT_TRUE(kytyp::SetDocumentPath(*kytyp::ActiveDocument(), std::u16string(document.begin(), document.end())));
  KYRVariant parts;
  parts.SetString(u"Parts");
  ASSERT_EQ(kytyp::SetHostParam(22608, parts), S_OK);
  const auto make = [&](const std::u16string& name) {
    kytyp::TakeHostMessages();
    MObjPtr<IKyObject> object;
    gpKyObjManager->createObject(object, CLSID_KySubAssembly, 0);
    IKySubAssembly* sub = nullptr;
    object->QueryInterface(IID_IKySubAssembly, reinterpret_cast<void**>(&sub));
    sub->setComponentParts(Ids({fitting}));
    sub->Release();
    MComQIPtr<IKyPartObject, &IID_IKyPartObject> part(static_cast<IKyObject*>(object));
    IUnknown* component = nullptr;
    const LONGLONG handle = KyRegisterComponentHolder(&component);
    part->setParameters(Subasm(u"\"" + name + u"\" pSubAsmCO:" + Dec(handle)), 3);
    gpKyObjManager->regenerateAll();
    KyUnregisterComponentHolder(handle);
    if (component)
      component->Release();
    return kytyp::TakeHostMessages();
  };
  const auto bytes = [](const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const std::string expected = "sub-assembly " + Text(fitting) + "\n";
  const std::filesystem::path disk = folder / "disk";
  // In the child the checks cannot be gtest's: each failed one answers its number.
  const kytest::MountedRun run = kytest::RunWithMounts({{disk.string(), 1u << 20}}, [&] {
    std::ofstream(disk / "Bend.iam", std::ios::binary) << "an earlier sub-assembly file\n";
    ::chmod((disk / "Bend.iam").c_str(), 0600);
    std::filesystem::create_symlink(disk / "Bend.iam", folder / "Parts" / "Bend.iam");
    std::filesystem::create_symlink("../disk/Other.iam", folder / "Parts" / "Other.iam");
    for (const char16_t* name : {u"Bend.iam", u"Other.iam"})
      for (const kytyp::HostMessage& message : make(name)) {
        std::fprintf(stderr, "%s\n", Utf8(message.text).c_str());
        return 1;
      }
    struct stat st {};
    if (bytes(disk / "Bend.iam") != expected || bytes(disk / "Other.iam") != expected)
      return 2;
    if (!std::filesystem::is_symlink(folder / "Parts" / "Bend.iam") ||
        !std::filesystem::is_symlink(folder / "Parts" / "Other.iam"))
      return 3;
    if (::stat((disk / "Bend.iam").c_str(), &st) != 0 || (st.st_mode & 07777) != 0600)
      return 4;
    size_t names = 0;
    for (const auto& entry : std::filesystem::directory_iterator(disk))
      names += entry.is_regular_file() ? 1 : 100;
    return names == 2 ? 0 : 5;
  });
  if (!run.made)
    GTEST_SKIP() << "no second file system can be made here (no mount namespace)";
  EXPECT_EQ(run.code, 0) << "1: a note, 2: the bytes, 3: a link replaced, 4: the mode, 5: a file left over";
}

// The host reads the name and the holder's handle, never an address: every other form is
// refused whole.
TEST(SubAssemblyText, OnlyAQuotedEscapedNameAndADecimalHandleAreRead) {
  const struct Case {
    std::u16string text;
    bool read;
    std::u16string name;
    LONGLONG handle;
  } cases[] = {
      {u"\"Assembled Bend_001.iam\" pSubAsmCO:12", true, u"Assembled Bend_001.iam", 12},
      {u"\"a\\\"b\\\\c.iam\" pSubAsmCO:1", true, u"a\"b\\c.iam", 1},
      {u"\"\" pSubAsmCO:999999999999999999", true, u"", 999999999999999999LL},
      {u"", false, u"", 0},
      {u"Assembled Bend.iam pSubAsmCO:1", false, u"", 0},
      {u"\"x.iam\" pSubAsmCO:0x7ffd1234", false, u"", 0},
      {u"\"x.iam\" pSubAsmCO:0", false, u"", 0},
      {u"\"x.iam\" pSubAsmCO:", false, u"", 0},
      {u"\"x.iam\" pSubAsmCO:1 ", false, u"", 0},
      {u"\"x.iam\" pSubAsmCO:-1", false, u"", 0},
      {u"\"x.iam\" pSubAsmCO:1000000000000000000", false, u"", 0},
      {u"\"x.iam\"  pSubAsmCO:1", false, u"", 0},
      {u"\"x.iam\" psubasmco:1", false, u"", 0},
      {u"\"a\\nb\" pSubAsmCO:1", false, u"", 0},
      {u"\"abc pSubAsmCO:1", false, u"", 0},
      {u"\"abc\\\" pSubAsmCO:1", false, u"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.text));
    std::u16string name = u"old";
    LONGLONG handle = 7;
    EXPECT_EQ(kytyp::ParseSubAssemblyText(c.text, name, handle), c.read);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(handle, c.handle);
  }
}

// Made at the regeneration only with its parts, a sound text and a live holder; any other
// sub-assembly waits, and one nobody holds any more is gone.
TEST_F(AssemblyParts, ASubAssemblyIsMadeOnlyWithASoundTextNamingALiveHolder) {
  IUnknown* component = nullptr;
  const LONGLONG live = KyRegisterComponentHolder(&component);
  const LONGLONG gone = KyRegisterComponentHolder(&component);
  KyUnregisterComponentHolder(gone);
  EXPECT_EQ(KyRegisterComponentHolder(nullptr), 0);
  const struct Case {
    std::u16string text;
    bool parts;
    bool made;
    std::string file;
  } cases[] = {
      {u"\"A\\\"b.iam\" pSubAsmCO:" + Dec(live), true, true, "A\"b.iam"},
      {u"\"A.iam\" pSubAsmCO:" + Dec(gone), true, false, ""},
      {u"\"A.iam\" pSubAsmCO:" + Dec(live + 100), true, false, ""},
      {u"A.iam pSubAsmCO:" + Dec(live), true, false, ""},
      {u"\"A.iam\" pSubAsmCO:" + Dec(live), false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.text));
    MObjPtr<IKyObject> object;
    ASSERT_EQ(gpKyObjManager->createObject(object, CLSID_KySubAssembly, 0), S_OK);
    const kyrWorkID subId = object->getWorkId();
    MComQIPtr<IKySubAssembly, &IID_IKySubAssembly> sub(static_cast<IKyObject*>(object));
    MComQIPtr<IKyPartObject, &IID_IKyPartObject> part(static_cast<IKyObject*>(object));
    ASSERT_TRUE(sub && part);
    if (c.parts) {
      EXPECT_EQ(sub->setComponentParts(Ids({fitting})), S_OK);
    }
    EXPECT_EQ(part->setParameters(Subasm(c.text), 3), S_OK);
    EXPECT_EQ(gpKyObjManager->regenerateAll(), S_OK);
    kyrWorkIDArray ids;
    EXPECT_EQ(assembly->getComponentParts(subId, ids), c.made ? S_OK : E_INVALIDARG);
    EXPECT_EQ(component != nullptr, c.made);
    if (c.made) {
      EXPECT_TRUE(Printed("sub-assembly " + Text(subId) + " \"\" file \"" + c.file + "\" parts [" + Text(ids[0]) + "=" +
                          Text(fitting) + "]"));
      component->Release();
      component = nullptr;
      EXPECT_EQ(gpKyObjManager->eraseObjectById(subId), S_OK) << "erased by id as a part is";
      EXPECT_EQ(assembly->getComponentParts(subId, ids), E_INVALIDARG);
    }
  }
  // One that waits and is let go is never made.
  {
    MObjPtr<IKyObject> object;
    ASSERT_EQ(gpKyObjManager->createObject(object, CLSID_KySubAssembly, 0), S_OK);
    const kyrWorkID subId = object->getWorkId();
    MComQIPtr<IKySubAssembly, &IID_IKySubAssembly> sub(static_cast<IKyObject*>(object));
    MComQIPtr<IKyPartObject, &IID_IKyPartObject> part(static_cast<IKyObject*>(object));
    ASSERT_EQ(sub->setComponentParts(Ids({fitting})), S_OK);
    ASSERT_EQ(part->setParameters(Subasm(u"\"A.iam\" pSubAsmCO:" + Dec(live)), 3), S_OK);
    sub.Release();
    part.Release();
    object.Release();
    EXPECT_EQ(gpKyObjManager->regenerateAll(), S_OK);
    kyrWorkIDArray ids;
    EXPECT_EQ(assembly->getComponentParts(subId, ids), E_INVALIDARG);
    EXPECT_EQ(component, nullptr);
  }
  KyUnregisterComponentHolder(live);
}

TEST_F(AssemblyParts, TheTubeAtAPointIsOneWhoseAxisPassesThroughItTheLinksTubeFirst) {
  const kyrWorkID other = Part(Id(4), {50, -10, 0}, KyGePoint3d(50, 10, 0));
  PartLinkRecord link;
  link.m_idTube = other;
  const KyGeLineSeg3d line(KyGePoint3d(0, 0, 0), KyGePoint3d(100, 0, 0));
  const struct Case {
    const char* name;
    KyGePoint3d point;
    HRESULT result;
    std::vector<kyrWorkID> objects;
  } cases[] = {
      {"where both axes cross", {50, 0, 0}, S_OK, {other, tube}},
      {"on the tube only", {20, 0, 0}, S_OK, {tube}},
      {"within the tolerance", {20, 0.00005, 0}, S_OK, {tube}},
      {"beyond the tolerance", {20, 0.0002, 0}, E_INVALIDARG, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kyrWorkIDArray objects = Ids({Id(7)});
    KyrArray<KyGePoint3d> points;
    EXPECT_EQ(assembly->findTubeAtPoint(link, c.point, line, objects, points), c.result);
    ASSERT_EQ(objects.GetSize(), static_cast<int>(c.objects.size()));
    ASSERT_EQ(points.GetSize(), objects.GetSize());
    for (size_t i = 0; i < c.objects.size(); ++i)
      EXPECT_EQ(objects[static_cast<int>(i)], c.objects[i]);
  }
  // Beside every tube but on the line: no tube.
  const KyGeLineSeg3d beyond(KyGePoint3d(0, 0, 0), KyGePoint3d(300, 0, 0));
  kyrWorkIDArray objects;
  KyrArray<KyGePoint3d> points;
  EXPECT_EQ(assembly->findTubeAtPoint(link, KyGePoint3d(250, 0, 0), beyond, objects, points), S_FALSE);
  EXPECT_EQ(objects.GetSize(), 0);
}

TEST_F(AssemblyParts, ReferencesSuppressionAndRegenerationShowInTheListing) {
  MObjPtr<IKyObject> object;
  ASSERT_EQ(gpKyObjManager->getObject(object, tube), S_OK);
  MComQIPtr<IKyPartObject, &IID_IKyPartObject> part(static_cast<IKyObject*>(object));
  ASSERT_TRUE(part);
  EntityParamArray start;
  EntityParam rPart;
  rPart.m_strName = u"rPart";
  rPart.m_dValue = 0;
  start.Add(rPart);
  EXPECT_EQ(part->setPartReferences(Ids({fitting}), 0, &start), S_OK);
  EntityParamArray end;
  rPart.m_dValue = 1;
  end.Add(rPart);
  EntityParam pntEnd;
  pntEnd.m_strName = u"pntEnd";
  pntEnd.m_nType = KYRPARAM_POINT;
  pntEnd.m_point.set(90, 0, 0);
  end.Add(pntEnd);
  EXPECT_EQ(part->setPartReferences(Ids({Id(3)}), 0, &end), S_OK);
  EntityParamArray params;
  ASSERT_EQ(part->getParameters(params, 0), S_OK);
  EntityParam read;
  ASSERT_TRUE(params.Lookup(u"pntEnd", read));
  EXPECT_EQ(read.m_point, KyGePoint3d(90, 0, 0));
  rPart.m_dValue = 2;
  EntityParamArray bad;
  bad.Add(rPart);
  EXPECT_EQ(part->setPartReferences(Ids({fitting}), 0, &bad), E_INVALIDARG);
  EXPECT_EQ(part->setPartReferences(Ids({}), 0, nullptr), E_INVALIDARG);
  EXPECT_EQ(part->setPartReferences(Ids({Id(6)}), 0, nullptr), S_OK); // appended

  MComQIPtr<IKyComponent, &IID_IKyComponent> component(static_cast<IKyObject*>(object));
  ASSERT_TRUE(component);
  EXPECT_EQ(component->setSuppressed(1.0), S_OK);
  gpKyNativeGate->setBatchMode(true);
  gpKyNativeGate->setBatchMode(false);

  const std::vector<std::string> expected = {
      "assembly: on",
      "part " + Text(tube) + " \"\" part origin (0 0 0) x (1 0 0) y (0 1 0)",
      "  reference rPart 0 " + Text(fitting),
      "  reference rPart 1 " + Text(Id(3)),
      "  reference " + Text(Id(6)),
      "  suppressed",
      "part " + Text(fitting) + " \"\" part origin (100 0 0) x (1 0 0) y (0 1 0)",
  };
  EXPECT_EQ(Lines(), expected);
  EXPECT_EQ(component->setSuppressed(0.0), S_OK);
  EXPECT_FALSE(Printed("  suppressed"));

  // Regenerated, a part is gone; an unknown id fails.
  object.Release();
  part.Release();
  component.Release();
  EXPECT_EQ(gpKyObjManager->regenerateObject(fitting), S_OK);
  EXPECT_NE(gpKyObjManager->getObject(object, fitting), S_OK);
  EXPECT_EQ(gpKyObjManager->regenerateObject(Id(9)), E_FAIL);
  // A part the document does not hold cannot be suppressed.
  MObjPtr<IKyObject> loose;
  ASSERT_EQ(gpKyObjManager->createObject(loose, CLSID_KyPartObject, 0), S_OK);
  MComQIPtr<IKyComponent, &IID_IKyComponent> looseComponent(static_cast<IKyObject*>(loose));
  ASSERT_TRUE(looseComponent);
  EXPECT_EQ(looseComponent->setSuppressed(1.0), E_INVALIDARG);

  bool batchOn = false, batchOff = false;
  for (const kytyp::HostCall& call : kytyp::HostCalls()) {
    const std::string text = kytyp::FormatHostCall(call);
    batchOn |= text == "IKyNativeGate::setBatchMode(1)";
    batchOff |= text == "IKyNativeGate::setBatchMode(0)";
  }
  EXPECT_TRUE(batchOn);
  EXPECT_TRUE(batchOff);
}

// Everything the assembly holds for a document goes with the document's image into a new run
// (the host reset): the route's sketch, the constraints, cut, fix and sub-assembly the builder
// made, a name and a suppression. There the builder's records still name what the assembly
// knows, and the ids it hands out next are new ones.
TEST_F(AssemblyParts, WhatTheAssemblyHoldsGoesWithTheDocumentIntoANewRun) {
  // A sub-assembly of the fitting and a third part, made at the regeneration: ids 1 to 3.
  const kyrWorkID third = Part(Id(3), {200, 0, 0});
  MObjPtr<IKyObject> object;
  ASSERT_EQ(gpKyObjManager->createObject(object, CLSID_KySubAssembly, 0), S_OK);
  const kyrWorkID sub = object->getWorkId();
  {
    MComQIPtr<IKySubAssembly, &IID_IKySubAssembly> gather(static_cast<IKyObject*>(object));
    ASSERT_TRUE(gather);
    EXPECT_EQ(gather->setComponentParts(Ids({fitting, third})), S_OK);
    MComQIPtr<IKyPartObject, &IID_IKyPartObject> part(static_cast<IKyObject*>(object));
    IUnknown* component = nullptr;
    const LONGLONG handle = KyRegisterComponentHolder(&component);
    EXPECT_EQ(part->setParameters(Subasm(u"\"Bend.iam\" pSubAsmCO:" + Dec(handle)), 3), S_OK);
    EXPECT_EQ(gpKyObjManager->regenerateAll(), S_OK);
    KyUnregisterComponentHolder(handle);
    ASSERT_TRUE(component);
    component->Release();
  }
  kyrWorkIDArray inside;
  ASSERT_EQ(assembly->getComponentParts(sub, inside), S_OK);
  EXPECT_EQ(assembly->linkComponentPart(fitting, sub), S_OK);
  // A route of two points and a line: the sketch (4), the points' references (5 to 8), the
  // line's (9, 10).
  RouteSketchSnapshot snapshot;
  for (int i = 0; i < 2; ++i) {
    RoutePointEntry point;
    point.m_nId = i;
    point.m_position = KyGePoint3d(100.0 * i, 0.5, -0.0);
    point.m_nFlags = KYRSKETCH_ENTRY_ADDED;
    snapshot.m_pointsAfter.Add(point);
  }
  RouteSegmentEntry line = Segment(2);
  line.m_nStart = 0;
  line.m_nEnd = 1;
  line.m_nFlags = KYRSKETCH_ENTRY_ADDED;
  snapshot.m_segmentsAfter.Add(line);
  RouteHeader header;
  ASSERT_EQ(assembly->syncRouteSketch(nullptr, KyGeMatrix3d(), snapshot, header, nullptr), S_OK);
  EXPECT_EQ(assembly->setSketchShown(header, false), S_OK);
  EXPECT_EQ(assembly->suppressRouteFittings(header, Ids({}), Ids({}), true), S_OK);
  // The builder's: constraints 11 and 12, the cut 13 (a 90 degree bend's half-way plane, whose
  // unit normal made unit again is another by one unit in the last place), the fix 14 to 16; a
  // name and a suppressed tube.
  RouteElement element;
  element.m_part.m_idObject = fitting;
  RouteSegmentEntryArray segments;
  segments.Add(Segment(2));
  segments.Add(Segment(4));
  EXPECT_EQ(assembly->buildConstraints(element, header, segments, element.m_ids), S_OK);
  const KyGePlane plane(KyGePoint3d(937.4096559528609, 0, 0), KyGeVector3d(1, 1, -0.0));
  kyrWorkID cut;
  EXPECT_EQ(assembly->TrimPipeByPlane(tube, kyrWorkID(), plane, &cut), S_OK);
  kyrWorkIDArray fix;
  EXPECT_EQ(assembly->FixObjects(tube, inside[0], fix), S_OK);
  EXPECT_EQ(assembly->setComponentName(sub, u"Отвод"), S_OK);
  MObjPtr<IKyObject> tubeObject;
  ASSERT_EQ(gpKyObjManager->getObject(tubeObject, tube), S_OK);
  MComQIPtr<IKyComponent, &IID_IKyComponent> component(static_cast<IKyObject*>(tubeObject));
  ASSERT_TRUE(component);
  EXPECT_EQ(component->setSuppressed(1.0), S_OK);
  component.Release();
  tubeObject.Release();
  ASSERT_EQ(fix.GetSize(), 3);
  EXPECT_EQ(fix[2], MadeId(16));

  // What was printed, but for the last synchronisation, which was a call of this run.
  const auto kept = [&] {
    std::vector<std::string> lines;
    for (const std::string& line : Lines())
      if (line.rfind("  last sync", 0) != 0 && line.rfind("    points", 0) != 0 && line.rfind("    segments", 0) != 0)
        lines.push_back(line);
    return lines;
  };
  const std::vector<std::string> before = kept();
  ASSERT_EQ(before.size(), 14u);
  kytyp::DocumentImage image;
  ASSERT_TRUE(kytyp::ExportDocument(*kytyp::ActiveDocument(), image));
  EXPECT_EQ(image.assembly.lastId, 16u);
  object.Release();
  ASSERT_NO_FATAL_FAILURE(OpenInANewRun(image));
  EXPECT_EQ(kept(), before);
  // Saved again, the document holds the very same assembly, the cut's plane as it was given.
  kytyp::DocumentImage again;
  ASSERT_TRUE(kytyp::ExportDocument(*kytyp::ActiveDocument(), again));
  EXPECT_TRUE(again.assembly == image.assembly);
  ASSERT_EQ(again.assembly.cuts.size(), 1u);
  EXPECT_EQ(again.assembly.cuts[0].normal[0], 0.7071067811865475);
  EXPECT_TRUE(assembly->sketchExists(header.m_idSketch));
  EXPECT_FALSE(assembly->isSketchShown(header));
  EXPECT_TRUE(assembly->areFittingsSuppressed(header));
  // Each record the builder kept names what the assembly knows.
  kyrWorkIDArray parts;
  EXPECT_EQ(assembly->getComponentParts(sub, parts), S_OK);
  EXPECT_EQ(parts.GetSize(), 3);
  EXPECT_EQ(assembly->UnFixObjects(fix), S_OK);
  kyrWorkID moved;
  EXPECT_EQ(assembly->TrimPipeByPlane(tube, cut, plane, &moved), S_OK);
  EXPECT_EQ(assembly->UnTrimPipeByPlane(cut), S_OK);
  EXPECT_EQ(assembly->notifyRoutePart(element.m_ids), S_OK);
  // The next id is the 17th, not one the document names.
  RouteHeader next;
  RouteSketchSnapshot empty;
  ASSERT_EQ(assembly->syncRouteSketch(nullptr, KyGeMatrix3d(), empty, next, nullptr), S_OK);
  EXPECT_EQ(next.m_idSketch, MadeId(17));
}

// A file whose recorded last id falls short of the ids it names (made by hand: the writer records
// the last id handed out) hands none of them out again: a later sketch taking a stored sketch's id
// would replace its points.
TEST_F(AssemblyParts, NoIdADocumentNamesIsHandedOutAgain) {
  RouteSketchSnapshot snapshot;
  for (int i = 0; i < 2; ++i) {
    RoutePointEntry point;
    point.m_nId = i;
    point.m_position = KyGePoint3d(100.0 * i, 0, 0);
    point.m_nFlags = KYRSKETCH_ENTRY_ADDED;
    snapshot.m_pointsAfter.Add(point);
  }
  RouteHeader header;
  ASSERT_EQ(assembly->syncRouteSketch(nullptr, KyGeMatrix3d(), snapshot, header, nullptr), S_OK);
  kytyp::DocumentImage image;
  ASSERT_TRUE(kytyp::ExportDocument(*kytyp::ActiveDocument(), image));
  const uint32_t named = image.assembly.lastId;
  ASSERT_GT(named, 0u);
  image.assembly.lastId = 0;
  ASSERT_NO_FATAL_FAILURE(OpenInANewRun(image));
  RouteHeader next;
  RouteSketchSnapshot empty;
  ASSERT_EQ(assembly->syncRouteSketch(nullptr, KyGeMatrix3d(), empty, next, nullptr), S_OK);
  EXPECT_EQ(next.m_idSketch, MadeId(named + 1));
  kytyp::DocumentImage again;
  ASSERT_TRUE(kytyp::ExportDocument(*kytyp::ActiveDocument(), again));
  ASSERT_EQ(again.assembly.sketches.size(), 2u);
  EXPECT_TRUE(again.assembly.sketches[0] == image.assembly.sketches[0]) << "the stored sketch keeps its points";
}

// A document closed and opened again from an image without an assembly (a file saved before the
// assembly went with it) has none: what the run held under its id goes.
TEST_F(AssemblyParts, ADocumentOpenedAgainHasTheAssemblyOfItsImage) {
  RouteHeader header;
  RouteSketchSnapshot snapshot;
  ASSERT_EQ(assembly->syncRouteSketch(nullptr, KyGeMatrix3d(), snapshot, header, nullptr), S_OK);
  RouteElement element;
  element.m_part.m_idObject = fitting;
  RouteSegmentEntryArray segments;
  segments.Add(Segment(2));
  ASSERT_EQ(assembly->buildConstraints(element, header, segments, element.m_ids), S_OK);
  const kyrWorkID document = *kytyp::ActiveDocument();
  kytyp::DocumentImage image;
  ASSERT_TRUE(kytyp::ExportDocument(document, image));
  ASSERT_EQ(image.assembly.sketches.size(), 1u);
  ASSERT_EQ(image.assembly.constraints.size(), 1u);
  image.assembly = kytyp::AssemblyImage();
  assembly->Release();
  assembly = nullptr;
  ASSERT_TRUE(kytyp::CloseDocument(document));
  EXPECT_EQ(kytyp::ImportDocument(image), document);
  const std::vector<std::string> expected = {
      "assembly: on",
      "part " + Text(tube) + " \"\" part origin (0 0 0) x (1 0 0) y (0 1 0)",
      "part " + Text(fitting) + " \"\" part origin (100 0 0) x (1 0 0) y (0 1 0)",
  };
  EXPECT_EQ(Lines(), expected);
}

TEST_F(AssemblyParts, WithoutTheSiteTheOperationsFail) {
  kytyp::Set3dSiteAvailable(false);
  kyrWorkIDArray ids;
  EXPECT_EQ(assembly->FixObjects(tube, fitting, ids), E_FAIL);
  kyrWorkID cut;
  EXPECT_EQ(assembly->TrimPipeByPlane(tube, kyrWorkID(), KyGePlane(), &cut), E_FAIL);
  EXPECT_EQ(assembly->notifyRoutePart(tube), E_FAIL);
}

} // namespace assembly_parts_test
