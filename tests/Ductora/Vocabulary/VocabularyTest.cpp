// The words of the pipe code: the fitting-type and connection-kind classifiers, the
// pipe kinds, the null work id test, the plug-in's string table, and the shared
// property-name constants.

#include "PipeVocabulary.h"
#include "DuctoraModule.h"
#include "resource.h"

#include <KYRPropNames.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <set>
#include <string>

namespace {

std::string Utf8(const WCHAR* text) {
  std::string out;
  for (; text && *text; ++text)
    out += *text < 0x80 ? static_cast<char>(*text) : '?';
  return out;
}

// ---------------------------------------------------------------------------------
// Classifiers

struct ClassifierRow {
  const WCHAR* text;
  bool externalCone, plainExternal, internalCone, plainInternal, angle, connection;
};

const ClassifierRow kClassifierTable[] = {
    // text                       ext    plainE int    plainI angle  conn
    {u"1ExtCone", true, true, false, false, false, false},
    {u"2ExtCone", true, true, false, false, false, false},
    {u"3ExtCone", true, true, false, false, false, false},
    {u"4ExtCone", true, true, false, false, false, false},
    {u"2ExtCone45", true, true, false, false, false, false},
    {u"1ExtCone1HoleCone", true, false, false, false, false, false},
    {u"1ExtCone1HoleCylinder", true, false, false, false, false, false},
    {u"2ExtCone1HoleCone", true, false, false, false, false, false},
    {u"2ExtCone1HoleCylinder", true, false, false, false, false, false},
    {u"1IntCone", false, false, true, true, false, false},
    {u"2IntCone", false, false, true, true, false, false},
    {u"3IntCone", false, false, true, true, false, false},
    {u"4IntCone", false, false, true, true, false, false},
    {u"1IntCone1HoleCone", false, false, true, false, false, false},
    {u"1IntCone1HoleCylinder", false, false, true, false, false, false},
    {u"2IntCone1HoleCone", false, false, true, false, false, false},
    {u"2IntCone1HoleCylinder", false, false, true, false, false, false},
    {u"1Angle", false, false, false, false, true, false},
    {u"2Angle", false, false, false, false, true, false},
    {u"3Angle", false, false, false, false, true, false},
    {u"4Angle", false, false, false, false, true, false},
    {u"Hole2Pipe", false, false, false, false, false, true},
    {u"Pipe2Pipe", false, false, false, false, false, true},
    {u"Part2Pipe", false, false, false, false, false, true},
    {u"MaleThread2Pipe", false, false, false, false, false, true},
    {u"Pipe2Unknown", false, false, false, false, false, true},
    {u"FemalePart2Pipe", false, false, false, false, false, true},
    {u"Universal2Universal", false, false, false, false, false, true},
    {u"Hole2Universal", false, false, false, false, false, true},
    // Exact text only: other letter case, blanks, near names.
    {u"1extcone", false, false, false, false, false, false},
    {u"1EXTCONE", false, false, false, false, false, false},
    {u"1ExtCone ", false, false, false, false, false, false},
    {u" 1ExtCone", false, false, false, false, false, false},
    {u"5ExtCone", false, false, false, false, false, false},
    {u"2ExtCone1Hole", false, false, false, false, false, false},
    {u"2IntCone45", false, false, false, false, false, false},
    {u"5Angle", false, false, false, false, false, false},
    {u"pipe2pipe", false, false, false, false, false, false},
    {u"Pipe2Hole", false, false, false, false, false, false},
    {u"", false, false, false, false, false, false},
    {nullptr, false, false, false, false, false, false},
};

TEST(PipeVocabulary, ClassifiersTable) {
  for (const ClassifierRow& row : kClassifierTable) {
    SCOPED_TRACE(row.text ? "\"" + Utf8(row.text) + "\"" : std::string("null"));
    EXPECT_EQ(IsExternalConeFitting(row.text), row.externalCone);
    EXPECT_EQ(IsPlainExternalCone(row.text), row.plainExternal);
    EXPECT_EQ(IsInternalConeFitting(row.text), row.internalCone);
    EXPECT_EQ(IsPlainInternalCone(row.text), row.plainInternal);
    EXPECT_EQ(IsAngleFitting(row.text), row.angle);
    EXPECT_EQ(IsPipeConnectionKind(row.text), row.connection);
  }
}

TEST(PipeVocabulary, NippleOrChokeKitTable) {
  struct Row {
    const WCHAR* type;
    const WCHAR* subType;
    bool kit;
  };
  const Row rows[] = {
      {u"Nipple", u"Nipple IntCone FullSphere", true},
      {u"Nipple", u"Nipple IntCone HalfSphere", true},
      {u"Choke", u"1IntCone", true},
      {u"Choke", u"2IntCone", false},
      {u"Choke", u"Nipple IntCone FullSphere", false},
      {u"Nipple", u"1IntCone", false},
      {u"nipple", u"Nipple IntCone FullSphere", false},
      {u"Nipple", u"Nipple IntCone Fullsphere", false},
      {u"Nipple", nullptr, false},
      {nullptr, u"1IntCone", false},
      {u"Sleeve nut", u"1IntCone", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Utf8(row.type) + " / " + Utf8(row.subType));
    EXPECT_EQ(IsNippleOrChokeKit(row.type, row.subType), row.kit);
  }
}

// ---------------------------------------------------------------------------------
// Pipe kinds

EntityParam Text(const WCHAR* name, const WCHAR* text) {
  EntityParam p;
  p.SetName(name);
  p.SetText(text);
  return p;
}

TEST(PipeVocabulary, PipeKindsTable) {
  const EntityParam reference[] = {Text(u"uidReferencePipe", u"{1}"), Text(u"sRefPipeName", u"R"),
                                   Text(u"sRefPipeType", u"T"), Text(u"sRefPipeSubType", u"S")};
  struct Row {
    const WCHAR* type; // null: no "strTheType"
    int references;    // how many of the four reference names the pipe has
    bool known;
    int kind;
  };
  const Row rows[] = {
      {u"PipeWithExternalCone", 0, true, PIPEKIND_EXTERNAL_CONE},
      {u"PipeWithInternalCone", 0, true, PIPEKIND_INTERNAL_CONE},
      {u"PipeVOSS", 0, true, PIPEKIND_VOSS},
      {u"PipeVOSS", 4, true, PIPEKIND_ROUTE_REFERENCE}, // the reference test comes first
      {nullptr, 4, true, PIPEKIND_ROUTE_REFERENCE},
      {u"Pipe", 4, true, PIPEKIND_ROUTE_REFERENCE},
      {u"PipeVOSS", 3, true, PIPEKIND_VOSS}, // three of four do not make one
      {u"Pipe", 3, false, PIPEKIND_UNKNOWN},
      {u"Pipe", 0, false, PIPEKIND_UNKNOWN},
      {u"pipevoss", 0, false, PIPEKIND_UNKNOWN},
      {u"PipeVOSS ", 0, false, PIPEKIND_UNKNOWN},
      {u"", 0, false, PIPEKIND_UNKNOWN},
      {nullptr, 0, false, PIPEKIND_UNKNOWN},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Utf8(row.type) + " with " + std::to_string(row.references));
    EntityParamArray params;
    for (int i = 0; i < row.references; ++i)
      params.Add(reference[i]);
    if (row.type)
      params.Add(Text(u"strTheType", row.type));
    int kind = -1;
    EXPECT_EQ(GetPipeKind(params, kind), row.known);
    EXPECT_EQ(kind, row.kind);
  }
  EXPECT_STREQ(kUnknownPipeTypeText, "Unknown Pipe Type!");
}

// ---------------------------------------------------------------------------------
// Work ids

TEST(PipeVocabulary, EmptyWorkIdLooksAtTheSixteenBytesOnly) {
  struct Row {
    int byte; // -1: all zero; else the byte set to 1
    LONG subId;
    bool empty;
  };
  const Row rows[] = {{-1, -1, true}, {-1, 5, true}, {-1, 0, true}, {0, -1, false}, {15, -1, false}, {7, 5, false}};
  for (const Row& row : rows) {
    kyrWorkID id;
    if (row.byte >= 0)
      reinterpret_cast<BYTE*>(&id.id)[row.byte] = 1;
    id.subId = row.subId;
    EXPECT_EQ(IsEmptyWorkID(id), row.empty) << row.byte << " " << row.subId;
  }
}

// ---------------------------------------------------------------------------------
// The string table (linked into this program and looked up in it)

class ResourceStrings : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    saved = ModuleInstance;
    ModuleInstance = GetModuleHandleW(nullptr);
  }
  void TearDown() override {
    ModuleInstance = saved;
    kywin::ResetAll();
  }
  HINSTANCE saved = nullptr;
};

TEST_F(ResourceStrings, LoadResStringTakesTheUsersLanguage) {
  struct Row {
    LANGID language;
    UINT id;
    std::u16string text;
  };
  const Row rows[] = {
      {1033, IDS_ROUTE, u"Route"},
      {1049, IDS_ROUTE, u"Трасса"},
      {3082, IDS_ROUTE, u"Route"}, // no Spanish text: English
      {1033, 1, u""},              // no such id
      {1049, 65535, u""},
  };
  for (const Row& row : rows) {
    kywin::SetUILanguage(row.language);
    KyrStringW text(u"left over");
    LoadResString(text, row.id);
    EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(text)), row.text) << row.language << " " << row.id;
  }
}

// ---------------------------------------------------------------------------------
// Property-name constants

struct NameRow {
  const KyrStringW* constant;
  const char16_t* text;
};

const NameRow kPropertyNames[] = {
    {&kyrPropDesignName, u"strDesignName"},
    {&kyrPropObjectDescription, u"ObjectDescription"},
    {&kyrPropPartDescription, u"strPartDescription"},
    {&kyrPropMassa, u"massa"},
    {&kyrPropPartSpecPartition, u"SpecPartition"},
    {&kyrPropTheName, u"strTheName"},
    {&kyrPropTheSubType, u"strTheSubType"},
    {&kyrPropTheType, u"strTheType"},

    {&kyrPropColor, u"Color"},
    {&kyrPropCutAcElements, u"CutAcElements"},
    {&kyrPropDimScale, u"DimScale"},
    {&kyrPropDimensionStyle, u"Dimension style"},
    {&kyrPropObjectForm, u"ObjectForm"},
    {&kyrPropHyperlink, u"Hyperlink"},
    {&kyrPropInfo, u"Info"},
    {&kyrPropLayer, u"Layer"},
    {&kyrPropLinetype, u"Linetype"},
    {&kyrPropLinetypeScale, u"Linetype Scale"},
    {&kyrPropLineWeight, u"Line Weight"},
    {&kyrPropMaskText, u"MaskText"},
    {&kyrPropMaterial, u"Material"},
    {&kyrPropName, u"Name"},
    {&kyrPropNativeMText, u"NativeMText"},
    {&kyrPropObjectID, u"ObjectID"},
    {&kyrPropObjectGUID, u"ObjectGUID"},
    {&kyrPropOwnerEdit, u"OwnerEdit"},
    {&kyrPropPreview, u"kyPreview"},
    {&kyrPropScale, u"Scale"},
    {&kyrPropShowMContours, u"ShowMContours"},
    {&kyrPropSpecPartition, u"SpecPartition"},
    {&kyrPropText, u"Text"},
    {&kyrPropTextStyle, u"Text style"},
    {&kyrPropThickness, u"Thickness"},
    {&kyrPropTransparency, u"Transparency"},
    {&kyrPropTTInfo, u"TT info"},
    {&kyrPropTTItem, u"TT item"},
    {&kyrPropZOrder, u"ZOrder"},
    {&kyrPropDensity, u"Density"},

    {&kyrFieldAddSubject, u"Add.subject"},
    {&kyrFieldAddSubjectDate, u"Add.subject(date)"},
    {&kyrFieldAddText, u"Add.text"},
    {&kyrFieldApprove, u"Approve"},
    {&kyrFieldApproveDate, u"Approve(date)"},
    {&kyrFieldAuthor, u"Author"},
    {&kyrFieldAuthorDate, u"Author(date)"},
    {&kyrFieldControl, u"Control"},
    {&kyrFieldControlDate, u"Control(date)"},
    {&kyrFieldCount, u"Count"},
    {&kyrFieldDesignation, u"Designation"},
    {&kyrFieldDuplicate, u"Duplicate#"},
    {&kyrFieldSignDate2, u"Sign&date 2"},
    {&kyrFieldEnterprise, u"Enterprise"},
    {&kyrFieldFirstUse, u"First use"},
    {&kyrFieldFormat, u"Format"},
    {&kyrFieldDrawingName, u"DrawingName"},
    {&kyrFieldNormControl, u"NormControl"},
    {&kyrFieldNormControlDate, u"NormControl(date)"},
    {&kyrFieldOriginal, u"Original#"},
    {&kyrFieldSignDate1, u"Sign&date 1"},
    {&kyrFieldInstead, u"Instead#"},
    {&kyrFieldPartition, u"Partition"},
    {&kyrFieldReference, u"Reference#"},
    {&kyrFieldRemarks, u"Remarcs"},
    {&kyrFieldSheetCount, u"SheetCount"},
    {&kyrFieldSheet, u"Sheet"},
    {&kyrFieldTechControl, u"TechControl"},
    {&kyrFieldTechControlDate, u"TechControl(date)"},

    {&kyrPhysMass, u"Mass"},
    {&kyrPhysMaterial, u"Material"},
    {&kyrPhysVolume, u"Volume"},

    {&kyrKeyImplName, u"ImplName"},
    {&kyrKeyOriginX, u"Origin point X:"},
    {&kyrKeyOriginY, u"Origin point Y:"},
    {&kyrKeyOriginZ, u"Origin point Z:"},
    {&kyrKeyPrmCodes, u"PrmCodes"},
    {&kyrKeyUZRotate, u"UZRotate"},
    {&kyrKeyKYRUID, u"KYRUID"},
    {&kyrKeyKyView, u"KyView"},
};
static_assert(std::size(kPropertyNames) == 78, "78 property-name constants");

TEST(PropertyNames, EveryConstantHoldsItsText) {
  std::set<const KyrStringW*> objects;
  std::set<std::u16string> texts;
  for (const NameRow& row : kPropertyNames) {
    EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(*row.constant)), row.text);
    EXPECT_EQ(row.constant->GetLength(), static_cast<int>(std::char_traits<char16_t>::length(row.text)));
    objects.insert(row.constant);
    texts.insert(row.text);
  }
  // Separate constants throughout, though two pairs share a text.
  EXPECT_EQ(objects.size(), 78u);
  EXPECT_EQ(texts.size(), 76u);
}

TEST(PropertyNames, HostMatchesThemByExactText) {
  EXPECT_EQ(lstrcmpW(kyrPropLinetypeScale, u"Linetype Scale"), 0);
  EXPECT_NE(lstrcmpW(kyrPropLinetypeScale, u"Linetype scale"), 0);
  EXPECT_NE(lstrcmpW(kyrPropTTInfo, u"TT Info"), 0);
  EXPECT_NE(lstrcmpW(kyrFieldRemarks, u"Remarks"), 0); // the host's spelling
}

} // namespace
