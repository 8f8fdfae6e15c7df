// The tube-joint catalogue's tables and the rules that read them.
#include "RouteTools/TubeJointCatalogue.h"

#include "PipeVocabulary.h"
#include "DuctoraModule.h"
#include "resource.h"

#include <KyDbTypes.h>
#include <KyManagers.h>
#include <KyrDebug.h>
#include <KyrGeometry.h>

#include <climits>
#include <initializer_list>

namespace {

// The fitting bodies a chain starts with, in the order their chains are listed.
constexpr int kBodiesWith135[] = {6, 5, 4, 3, 2, 30, 29, 28};
// The same order without kind 5, for joint kinds 5, 6 and 8, whose element lists do not hold it
// either.
constexpr int kBodiesWithout135[] = {6, 4, 3, 2, 30, 29, 28};

// The order of the kinds is the order of the parts along the chain; GetElementPorts reads the
// neighbours of an element from it.
void AddChain(KyrArray<KyrIntArray, const KyrIntArray&>& chains, std::initializer_list<int> kinds) {
  KyrIntArray chain;
  for (int kind : kinds)
    chain.Add(kind);
  chains.Add(chain);
}

void SetList(KyrIntArray& list, std::initializer_list<int> kinds) {
  list.RemoveAll();
  for (int kind : kinds)
    list.Add(kind);
}

// The kinds of the list, 27 not repeated (the callers put it first).
bool JointKindsAfterVirtual(int jointKind, KyrIntArray& kinds) {
  switch (jointKind) {
  case 1:
  case 3:
    for (int kind : {1, 2, 3, 4, 5, 6, 7, 8, 28, 29, 30})
      kinds.Add(kind);
    return true;
  case 2:
    for (int kind : {1, 2, 3, 4, 5, 6, 17, 18, 19, 20, 21, 22, 12, 28, 29, 30})
      kinds.Add(kind);
    return true;
  case 4:
    for (int kind : {1, 26, 25, 3, 38, 39, 40, 41})
      kinds.Add(kind);
    return true;
  case 5:
    for (int kind : {1, 2, 3, 4, 6, 8, 31, 28, 29, 30})
      kinds.Add(kind);
    return true;
  case 6:
    for (int kind : {1, 2, 3, 4, 6, 8, 32, 12, 28, 29, 30})
      kinds.Add(kind);
    return true;
  case 7:
    for (int kind : {1, 2, 3, 4, 6, 8, 36, 37, 28, 29, 30})
      kinds.Add(kind);
    return true;
  case 8:
    for (int kind : {1, 2, 3, 4, 6, 8, 33, 34, 35, 28, 29, 30})
      kinds.Add(kind);
    return true;
  case 9:
    for (int kind : {1, 2, 3, 4, 5, 6, 28, 29, 30})
      kinds.Add(kind);
    return true;
  // Known, though it adds nothing to 27; the result true is what tells it from an unknown joint
  // kind.
  case 10: return true;
  default: return false;
  }
}

// Relies on the name resources being numbered without gaps from first, so index 1 is first itself.
// An index outside 1 to count gives the leading text alone.
KyrStringW KindName(UINT first, int index, int count) {
  KyrStringW text;
  LoadResString(text, IDS_TJC_CODE);
  if (index >= 1 && index <= count) {
    KyrStringW name;
    LoadResString(name, first + static_cast<UINT>(index - 1));
    text += u" = ";
    text += name;
  }
  return text;
}

// Folds A to Z only; other letters are compared as they are, whatever the locale.
WCHAR FoldAscii(WCHAR c) { return c >= u'A' && c <= u'Z' ? static_cast<WCHAR>(c - u'A' + u'a') : c; }

bool SameIgnoringCase(const WCHAR* a, const WCHAR* b) {
  for (; *a && *b; ++a, ++b)
    if (FoldAscii(*a) != FoldAscii(*b))
      return false;
  // The loop stops at the end of the shorter text, so this is true only when both end together:
  // "ab" and "abc" differ. Neither pointer may be null.
  return *a == *b;
}

// A parameter that is not there counts as different, not as an error.
bool TextParamIs(const EntityParamArray& params, const WCHAR* name, const WCHAR* expected) {
  EntityParam value;
  return params.Lookup(name, value) && SameIgnoringCase(value.m_strText, expected);
}

// FindCategoryEntries' last hit: the index of the category it found last, or -1.
int gLastCategory = -1;

} // namespace

// Made on first use and kept in the global pointer; callers get a reference to the one shared
// object and must not delete it.
JointCatalogue& GetProcessTubeJointCatalogue() {
  if (!TubeJointCatalogue)
    TubeJointCatalogue = new JointCatalogue;
  return *TubeJointCatalogue;
}

// Empties the catalogue but keeps the object, so references handed out earlier stay valid. The
// remembered category index is dropped with the records it was found in.
void FreeProcessTubeJointCatalogue() {
  if (TubeJointCatalogue)
    TubeJointCatalogue->RemoveAll();
  gLastCategory = -1;
}

// For an unknown joint kind the list still holds 27 although the result is false, so callers have
// to test the result and not the size.
bool GetJointElementKinds(int jointKind, KyrIntArray& kinds) {
  kinds.RemoveAll();
  kinds.Add(27);
  return JointKindsAfterVirtual(jointKind, kinds);
}

// An empty list has two meanings: with true the joint kind is known and has no end elements (4, 9
// and 10), with false it is unknown.
bool GetJointEndElementKinds(int jointKind, KyrIntArray& kinds) {
  kinds.RemoveAll();
  switch (jointKind) {
  case 1:
  case 3: SetList(kinds, {7, 8}); return true;
  case 2: SetList(kinds, {17, 18, 19, 20, 21, 22, 12}); return true;
  case 5: SetList(kinds, {8, 31}); return true;
  case 6: SetList(kinds, {8, 32, 12}); return true;
  case 7: SetList(kinds, {8, 36, 37}); return true;
  case 8: SetList(kinds, {8, 34, 35}); return true;
  case 4:
  case 9:
  case 10: return true;
  default: return false;
  }
}

// Bit 0x10000 is set in every answer, and an unknown joint kind gets that bit alone.
DWORD GetJointElementMask(int jointKind) {
  switch (jointKind) {
  case 1:
  case 3: return 0x1004F;
  case 2: return 0x101CF;
  case 4: return 0x3026F;
  case 5: return 0x10C4F;
  case 6: return 0x1084F;
  case 7: return 0x108CF;
  case 8: return 0x1184F;
  case 9: return 0x1E04E;
  case 10: return 0x1000F;
  default: return 0x10000;
  }
}

// The order of the chains matters: GetElementPorts takes its answer from the first chain that
// holds an element. Joint kind 1 gives nine chains, from {6, 1, 7, 8} through the eight bodies to
// {27, 1}.
void GetJointChains(int jointKind, KyrArray<KyrIntArray, const KyrIntArray&>& chains) {
  chains.RemoveAll();
  switch (jointKind) {
  case 1:
  case 3:
    for (int body : kBodiesWith135)
      AddChain(chains, {body, 1, 7, 8});
    break;
  case 2:
    for (int body : kBodiesWith135) {
      AddChain(chains, {body, 17, 12, 21});
      AddChain(chains, {body, 18, 12, 21});
      AddChain(chains, {body, 19, 22});
      AddChain(chains, {body, 20, 22});
    }
    for (int nipple : {17, 18, 19, 20})
      AddChain(chains, {nipple, 1});
    break;
  case 4:
    for (int body : {26, 38, 39, 40, 3, 2})
      AddChain(chains, {body, 1});
    break;
  case 5:
    // All chains with 31 come before the short ones, so a look-up of body 6 finds 31 after it and
    // not 1.
    for (int body : kBodiesWithout135)
      AddChain(chains, {body, 31, 8});
    for (int body : kBodiesWithout135)
      AddChain(chains, {body, 1});
    break;
  case 6:
    for (int body : kBodiesWithout135) {
      AddChain(chains, {body, 32, 12, 8});
      AddChain(chains, {body, 1});
    }
    break;
  case 7:
    for (int body : kBodiesWith135) {
      AddChain(chains, {body, 37, 8});
      AddChain(chains, {body, 36, 8});
    }
    AddChain(chains, {37, 1});
    AddChain(chains, {36, 1});
    break;
  case 8:
    for (int body : kBodiesWithout135) {
      AddChain(chains, {body, 34, 8});
      AddChain(chains, {body, 35, 33, 8});
      AddChain(chains, {body, 1});
    }
    break;
  case 9:
    for (int body : kBodiesWith135)
      AddChain(chains, {body, 1});
    break;
  case 10: break;
  default: return;
  }
  // Reached by every known joint kind, and for 10 it is the only chain. Unknown kinds have
  // returned above with an empty list.
  AddChain(chains, {27, 1});
}

// Starts from fresh settings, so categories and chains of an earlier use are gone. An unknown
// joint kind returns false with its number, the list {27} and the bare mask filled in; the sizes
// stay as constructed.
bool FillJointDefaults(int jointKind, PipelineSettings& settings) {
  settings = PipelineSettings();
  settings.m_nPipelineType = jointKind;
  const bool known = GetJointElementKinds(jointKind, settings.m_elementKinds);
  settings.m_dwParamFlags = GetJointElementMask(jointKind);
  if (!known)
    return false;
  struct Defaults {
    // Diameter, wall, least bend radius, least straight, least and greatest pipe length, in the
    // order they are assigned below.
    double sizes[6];
    int options[7]; // making, series, mounting, environment, nipple shape, group, design
  };
  // One row for each joint kind, with kind 1 in row 0. Joint kind 2, for example, starts with
  // diameter 20, wall 1 and bend radius 40.
  static const Defaults kDefaults[10] = {
      {{10, 1, 20, 20, 75, 1250}, {1, 0, 0, 0, 0, 0, 0}},  {{20, 1, 40, 40, 75, 1250}, {1, 0, 0, 1, 1, 0, 0}},
      {{10, 1, 20, 20, 75, 1250}, {1, 0, 0, 0, 0, 0, 0}},  {{10, 1, 20, 100, 100, 1250}, {1, 0, 0, 0, 0, 0, 0}},
      {{10, 1, 20, 20, 450, 900}, {1, 0, 1, 0, 0, 2, 0}},  {{10, 1, 20, 20, 100, 600}, {1, 0, 0, 0, 0, 2, 0}},
      {{10, 1, 20, 20, 100, 600}, {1, 0, 0, 1, 0, 2, 0}},  {{10, 1, 20, 20, 100, 600}, {1, 0, 0, 0, 0, 2, 1}},
      {{10, 2, 20, 20, 400, 1200}, {1, 2, 0, 0, 0, 0, 1}}, {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}},
  };
  // The index is in range because known is true only for 1 to 10. A joint kind added to
  // JointKindsAfterVirtual needs a row in this table as well.
  const Defaults& d = kDefaults[jointKind - 1];
  settings.m_dDiameter = d.sizes[0];
  settings.m_dWall = d.sizes[1];
  settings.m_dMinBendRadius = d.sizes[2];
  settings.m_dMinStraight = d.sizes[3];
  settings.m_dMinPipeLength = d.sizes[4];
  settings.m_dMaxPipeLength = d.sizes[5];
  settings.m_nMaking = d.options[0];
  settings.m_nSeries = d.options[1];
  settings.m_nMounting = d.options[2];
  settings.m_nEnvironment = d.options[3];
  settings.m_nNippleShape = d.options[4];
  settings.m_nGroup = d.options[5];
  settings.m_nDesign = d.options[6];
  GetJointChains(jointKind, settings.m_kindCombinations);
  return true;
}

KyrStringW GetJointKindName(int jointKind) { return KindName(IDS_TJC_JOINT_KIND_FIRST, jointKind, 10); }

KyrStringW GetElementKindName(int elementKind) { return KindName(IDS_TJC_ELEMENT_KIND_FIRST, elementKind, 37); }

// Each setting excludes the elements of its alternatives, and a setting of 0 excludes nothing. For
// joint kind 2, environment 1 removes 17 and 19 and nipple shape 1 removes 19, 20 and 22, so of
// the nipples 17 to 20 only 18 remains.
bool IsElementAllowed(const PipelineSettings& settings, int elementKind) {
  const int e = elementKind;
  switch (settings.m_nPipelineType) {
  case 2:
    if (settings.m_nEnvironment == 1 && (e == 17 || e == 19))
      return false;
    if (settings.m_nEnvironment == 2 && (e == 18 || e == 20))
      return false;
    if (settings.m_nNippleShape == 1 && (e == 19 || e == 20 || e == 22))
      return false;
    if (settings.m_nNippleShape == 2 && (e == 12 || e == 17 || e == 18 || e == 21))
      return false;
    return true;
  case 7:
    if (settings.m_nEnvironment == 1 && e == 37)
      return false;
    return !(settings.m_nEnvironment == 2 && e == 36);
  case 8:
    if (settings.m_nDesign == 1 && (e == 33 || e == 35))
      return false;
    return !(settings.m_nDesign == 2 && e == 34);
  default: return true;
  }
}

// Kinds 28 to 30 are refused for selection only; they still start chains and can be found as
// neighbours.
bool IsSelectableElement(const PipelineSettings& /*settings*/, int elementKind) {
  return elementKind != 28 && elementKind != 29 && elementKind != 30;
}

// Joint kinds 2, 7 and 8 choose the neighbouring nipple from the settings, because their chains
// list several alternatives; everything else is read from the chains. A port of 0 means no
// neighbour, and false means the element is in no chain.
bool GetElementPorts(const PipelineSettings& settings, int elementKind, int& before, int& after) {
  before = 0;
  after = 0;
  const bool multiPort = IsMultiPortElement(elementKind);
  switch (settings.m_nPipelineType) {
  case 2:
    if (multiPort || elementKind == 1) {
      const int env = settings.m_nEnvironment;
      const int shape = settings.m_nNippleShape;
      // The choice agrees with IsElementAllowed: environment 2 with shape 2 leaves 19, the one
      // nipple neither setting excludes. It goes after a multi-port element and before element 1;
      // with a setting still at 0 the port stays 0 and the result is true all the same.
      int nipple = 0;
      if (env == 1 && shape == 1)
        nipple = 18;
      else if (env == 1 && shape == 2)
        nipple = 20;
      else if (env == 2 && shape == 1)
        nipple = 17;
      else if (env == 2 && shape == 2)
        nipple = 19;
      (multiPort ? after : before) = nipple;
      return true;
    }
    break;
  case 8:
    if (multiPort || elementKind == 8 || elementKind == 1) {
      const int nipple = settings.m_nDesign == 1 ? 34 : settings.m_nDesign == 2 ? 35 : 0;
      (multiPort ? after : before) = nipple;
      return true;
    }
    break;
  case 7:
    if (multiPort || elementKind == 1) {
      const int nipple = settings.m_nEnvironment == 1 ? 36 : settings.m_nEnvironment == 2 ? 37 : 0;
      (multiPort ? after : before) = nipple;
      return true;
    }
    break;
  default: break;
  }
  // The first chain holding the element decides. For joint kind 5 and element 31 that is {6, 31,
  // 8}, so before is 6 and after is 8. An element at either end of its chain keeps 0 on that side.
  const auto& chains = settings.m_kindCombinations;
  for (int i = 0; i < chains.GetSize(); ++i) {
    const KyrIntArray& chain = chains[i];
    for (int p = 0; p < chain.GetSize(); ++p) {
      if (chain[p] != elementKind)
        continue;
      if (p > 0)
        before = chain[p - 1];
      if (p + 1 < chain.GetSize())
        after = chain[p + 1];
      return true;
    }
  }
  return false;
}

// Either parameter is enough, and upper or lower case does not matter.
bool IsFlangePart(const EntityParamArray& params) {
  return TextParamIs(params, u"strTheType", u"vaFlatFlange") || TextParamIs(params, u"strTheSubType", u"vaPipeFlange");
}

// Chosen by joint kind, unlike GetDiameterKey, which goes by element kind. An unknown joint kind
// gives an empty key.
KyrStringW GetPortDiameterKey(int jointKind) {
  switch (jointKind) {
  case 1:
  case 2:
  case 3:
  case 10: return KyrStringW(u"rDnE");
  case 4: return KyrStringW(u"rdE");
  case 5:
  case 6:
  case 7:
  case 8: return KyrStringW(u"Dtr");
  case 9: return KyrStringW(u"DN");
  default: return KyrStringW();
  }
}

// Only joint kind 4 has a wall parameter; an empty key tells the caller there is none to look up.
KyrStringW GetWallKey(int jointKind) { return jointKind == 4 ? KyrStringW(u"rS") : KyrStringW(); }

KyrStringW GetDiameterKey(int elementKind) {
  if (elementKind >= 1 && elementKind <= 3)
    return KyrStringW(u"rDn");
  if (elementKind >= 4 && elementKind <= 10)
    return KyrStringW(u"Dtr");
  return KyrStringW();
}

// Collects the reference ids of the entries in the given state. False covers both a missing
// category and one without an entry in that state.
bool FindCategoryEntries(const PipelineSettings& settings, int elementKind, int state,
                         KyrArray<DbId, const DbId&>& ids) {
  ids.RemoveAll();
  const auto& categories = settings.m_categories;
  int found = -1;
  // The remembered index may come from other settings, so it is checked against this list's size
  // and the element kind before use. When it fits, the search is skipped.
  if (gLastCategory >= 0 && gLastCategory < categories.GetSize() && categories[gLastCategory].m_nId == elementKind) {
    found = gLastCategory;
  } else {
    for (int i = 0; i < categories.GetSize(); ++i)
      if (categories[i].m_nId == elementKind) {
        found = i;
        break;
      }
  }
  // Also stores -1 after a miss, which forces a search next time.
  gLastCategory = found;
  if (found < 0)
    return false;
  const auto& entries = categories[found].m_entries;
  for (int i = 0; i < entries.GetSize(); ++i)
    if (entries[i].m_nState == state)
      ids.Add(entries[i].m_idReference);
  return ids.GetSize() > 0;
}

// ---- Loading ----

namespace {

constexpr const WCHAR* kRootFolder = u"KYR System";
constexpr const WCHAR* kFittingsFolder = u"Pipe_Route_Fittings_References";

// Holds a reference the caller was handed.
template <class T> MObjPtr<T> Owned(T* p) {
  // Attach takes over the reference without adding one, so the pointer passed in must carry a
  // count that belongs to the caller.
  MObjPtr<T> held;
  held.Attach(p);
  return held;
}

// QueryInterface returns a counted reference, which the holder then releases. A null object or a
// missing interface gives an empty holder, so callers need one test only.
template <class T> MObjPtr<T> Queried(IUnknown* object, REFIID iid) {
  T* p = nullptr;
  if (!object || FAILED(object->QueryInterface(iid, reinterpret_cast<void**>(&p))))
    p = nullptr;
  return Owned(p);
}

void Trace(const WCHAR* text, int line) {
  KyrTraceW(text, KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, "RouteTools", line);
}

// A folder name read as "%d" reads it: optional blanks and sign, then digits, up to the
// first other character; no digits give 0, and so does a number that does not fit an int.
int FolderNumber(const WCHAR* text) {
  // The text "12 Flanges" gives 12 and "x3" gives 0. As 0 is neither a joint kind nor an element
  // kind, such folders drop out in ReadJointKind and ReadCategory.
  if (!text)
    return 0;
  while (*text == u' ' || *text == u'\t' || *text == u'\n' || *text == u'\r' || *text == u'\v' || *text == u'\f')
    ++text;
  bool negative = false;
  if (*text == u'+' || *text == u'-')
    negative = *text++ == u'-';
  long long value = 0;
  for (; *text >= u'0' && *text <= u'9'; ++text) {
    value = value * 10 + (*text - u'0');
    // Tested after each digit, so the next multiplication cannot overflow. The limit is one above
    // INT_MAX because "-2147483648" must still be readable; the same digits without the sign are
    // turned into 0 by the last line.
    if (value > static_cast<long long>(INT_MAX) + 1)
      return 0;
  }
  if (negative)
    value = -value;
  return value < INT_MIN || value > INT_MAX ? 0 : static_cast<int>(value);
}

int FolderNumber(IKyDbFolder* folder) {
  KyrStringW name;
  if (FAILED(folder->getName(&name)))
    return 0;
  return FolderNumber(static_cast<const WCHAR*>(name));
}

// The entry of an element, or false when it gives no id.
bool ReadEntry(IDBElement* element, int kind, int state, FittingEntry& entry) {
  // Only a missing id rejects the element. Name, second text, picture and stamp may fail to be
  // read, and the entry is kept without them.
  element->getName(&entry.m_strName);
  element->getText(&entry.m_strSecond);
  if (FAILED(element->getId(&entry.m_idReference)))
    return false;
  element->getImage(&entry.m_picture);
  entry.m_ullHandle = 0;
  element->getStamp(&entry.m_ullHandle);
  entry.m_nCategory = kind;
  entry.m_nState = state;
  return true;
}

// Adds one category from a folder whose name starts with its element kind. Folders outside 1 to 41
// are passed over, and so are kinds the joint kind does not use: a folder "12" is ignored under
// joint kind 1 but read under 2.
void ReadCategory(IKyDbFolder* folder, PipelineSettings& settings) {
  const int kind = FolderNumber(folder);
  if (kind < 1 || kind > 41)
    return;
  int found = -1;
  // Needs the element kinds FillJointDefaults has set, so the defaults must be filled before any
  // category is read.
  if (!settings.m_elementKinds.Find(kind, found))
    return;
  FittingCategory category;
  folder->getCaption(&category.m_strName);
  category.m_nId = kind;
  category.m_nTrailing = folder->getValue();
  folder->getId(&category.m_idFolder);
  category.m_nFolderHandle = folder->getHandle();
  BrowserFolderQuery query;
  MObjPtr<IKyDbElementList> list = Owned(folder->getElements(query));
  if (!list) {
    Trace(u"ERRCONTINUE : ", __LINE__);
    return;
  }
  const int count = list->getCount();
  // Counts the folder's list, not the entries kept, because FolderCountUnchanged compares it with
  // a new list; skipped elements would otherwise make the catalogue look out of date.
  category.m_nFolderElements = count;
  for (int k = 0; k < count; ++k) {
    MObjPtr<IDBElement> element = Owned(list->getAt(k));
    if (!element) {
      Trace(u"ERRCONTINUE : ", __LINE__);
      continue;
    }
    FittingEntry entry;
    // State 1 goes to position 0 of the folder's list, state 0 to the others; FindCategoryEntries
    // selects by this value.
    if (!ReadEntry(element, kind, k == 0 ? 1 : 0, entry)) {
      Trace(u"ERRCONTINUE : ", __LINE__);
      continue;
    }
    category.m_entries.Add(entry);
  }
  settings.m_categories.Add(category);
}

// The weld joint's own category: the four kinds of joints of tubes, the first chosen.
void AddJointsOfTubes(PipelineSettings& settings) {
  FittingCategory category;
  LoadResString(category.m_strName, IDS_TJC_JOINTS_OF_TUBES);
  category.m_nId = 39;
  for (int sub = 1; sub <= 4; ++sub) {
    FittingEntry entry;
    LoadResString(entry.m_strName, IDS_TJC_JOINT_SUBKIND_FIRST + static_cast<UINT>(sub - 1));
    entry.m_nCategory = 39;
    // The numbers 1 to 4 serve as ids here, not database elements. The folder id is left unset as
    // well, and by that IsCatalogueCurrent knows to pass this category over.
    entry.m_idReference = DbId(sub);
    entry.m_nState = sub == 1 ? 1 : 0;
    category.m_entries.Add(entry);
  }
  settings.m_categories.Add(category);
}

void ReadJointKind(IKyDbFolder* folder, JointCatalogue& catalogue) {
  PipelineSettings settings;
  // A folder whose name gives no known joint kind is left out without a trace.
  if (!FillJointDefaults(FolderNumber(folder), settings))
    return;
  folder->getCaption(&settings.m_strName);
  settings.m_nReserved = folder->getValue();
  const int count = folder->getChildCount();
  for (int j = 0; j < count; ++j) {
    MObjPtr<IKyDbFolder> child = Owned(folder->getChild(j));
    if (!child) {
      Trace(u"ERRCONTINUE : ", __LINE__);
      continue;
    }
    ReadCategory(child, settings);
  }
  if (settings.m_nPipelineType == 4)
    AddJointsOfTubes(settings);
  // Added last, since the catalogue receives the settings with all their categories at once.
  catalogue.Add(settings);
}

// An element that was deleted, cannot be opened or no longer gives a stamp counts as changed,
// which leads to a new reading.
bool OpensWithStamp(const DbId& id, ULONGLONG stamp) {
  MObjPtr<IKyDbNode> node = Owned(gpKyBrowser->openNodeById(nullptr, id, 0));
  if (!node)
    return false;
  const MObjPtr<IDBElement> element = Queried<IDBElement>(node, IID_IDBElement);
  if (!element)
    return false;
  ULONGLONG now = 0;
  return SUCCEEDED(element->getStamp(&now)) && now == stamp;
}

// The folder still holds as many elements as the category was read from.
bool FolderCountUnchanged(const FittingCategory& category) {
  // Finds elements added to the folder, which the stamps of the known entries cannot show.
  MObjPtr<IKyDbNode> node = Owned(gpKyBrowser->openNodeById(nullptr, category.m_idFolder, 0));
  if (!node)
    return false;
  const MObjPtr<IKyDbFolder> folder = Queried<IKyDbFolder>(node, IID_IKyDbFolder);
  if (!folder)
    return false;
  BrowserFolderQuery query;
  MObjPtr<IKyDbElementList> list = Owned(folder->getElements(query));
  return list && list->getCount() == category.m_nFolderElements;
}

// Every entry read from the database still opens with its stamp, and no category gained
// or lost elements. The weld joint's own category is no database folder.
bool IsCatalogueCurrent(const JointCatalogue& catalogue) {
  for (int i = 0; i < catalogue.GetSize(); ++i) {
    const PipelineSettings& settings = catalogue[i];
    for (int c = 0; c < settings.m_categories.GetSize(); ++c) {
      const FittingCategory& category = settings.m_categories[c];
      if (settings.m_nPipelineType == 4 && category.m_nId == 39 && category.m_idFolder.AsBits() == 0)
        continue;
      if (!FolderCountUnchanged(category))
        return false;
      for (int e = 0; e < category.m_entries.GetSize(); ++e)
        if (!OpensWithStamp(category.m_entries[e].m_idReference, category.m_entries[e].m_ullHandle))
          return false;
    }
  }
  return true;
}

} // namespace

HRESULT LoadTubeJointCatalogueChecked(JointCatalogue** holder, JointCatalogue* catalogue) {
  if (!holder || !catalogue) {
    Trace(u"ERRRET : ", __LINE__);
    return E_INVALIDARG;
  }
  *holder = catalogue;
  // A catalogue loaded before keeps its records until the load replaces them all: a reuse
  // of the process-wide copy then assigns into them rather than making every entry anew.
  // Whatever fails leaves the catalogue empty, as before.
  if (catalogue == TubeJointCatalogue)
    catalogue->RemoveAll();
  HRESULT hr = E_FAIL;
  try {
    hr = LoadTubeJointCatalogue(holder);
  } catch (...) {
    // An exception in the middle of reading could leave some joint kinds in the list; they are
    // removed before it travels on to the caller.
    catalogue->RemoveAll();
    throw;
  }
  if (FAILED(hr))
    catalogue->RemoveAll();
  return hr;
}

// Answers from the process-wide copy while that still matches the database, and otherwise reads
// the folder tree: root, fittings folder, joint kinds, categories, entries. The holder must
// already point to a catalogue, which is filled in place.
HRESULT LoadTubeJointCatalogue(JointCatalogue** holder) {
  if (!holder || !*holder || !gpKyBrowser) {
    Trace(u"ERRRET : ", __LINE__);
    return E_FAIL;
  }
  JointCatalogue& catalogue = **holder;
  JointCatalogue& cache = GetProcessTubeJointCatalogue();
  if (cache.GetSize() > 0) {
    if (IsCatalogueCurrent(cache)) {
      catalogue.Copy(cache);
      return S_OK;
    }
    // Emptied before the new reading starts, so a failure below cannot leave outdated records for
    // the next call.
    cache.RemoveAll();
  }
  catalogue.RemoveAll();
  MObjPtr<IKyDbFolder> root = Owned(gpKyBrowser->openPath(kRootFolder, 0, 0));
  if (!root) {
    Trace(u"ERRRET : ", __LINE__);
    return E_FAIL;
  }
  MObjPtr<IKyDbFolder> fittings = Owned(root->findChild(kFittingsFolder));
  if (!fittings) {
    KyrStringW format;
    LoadResString(format, IDS_TJC_NO_FITTINGS_FOLDER);
    KyrStringW text;
    text.Format(format, kFittingsFolder);
    // A missing fittings folder is told to the user as well as traced; a missing root folder is
    // only traced.
    if (gpKyContext)
      gpKyContext->showMessage(text, 0);
    Trace(u"ERRRET : ", __LINE__);
    return E_FAIL;
  }
  const int count = fittings->getChildCount();
  for (int i = 0; i < count; ++i) {
    MObjPtr<IKyDbFolder> folder = Owned(fittings->getChild(i));
    if (!folder) {
      Trace(u"ERRCONTINUE : ", __LINE__);
      continue;
    }
    ReadJointKind(folder, catalogue);
  }
  // Filled only after all joint kinds have been gone through, so the early failures above leave it
  // empty and the next call reads the database again.
  cache.Copy(catalogue);
  return S_OK;
}
