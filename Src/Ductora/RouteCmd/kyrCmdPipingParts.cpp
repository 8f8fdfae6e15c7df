// The routing command's part descriptions and tube types: template parts made once from
// their database elements, cached in the command and in the module's process-wide caches,
// the fits test against the pipeline, a tube type's values in and out of the pipeline
// settings, the reference pipe of a tube and the touch test of an object the route meets.
#include "DuctoraModule.h"
#include "PipeTools/PipeTemplate.h"
#include "RouteCmd/RouteUtils.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "RouteTools/TubeJointCatalogue.h"

#include <KyDbTypes.h>
#include <KyrDebug.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Tolerance for the fits test: with an outer diameter of 88.9 a part answering 88.90005 still
// fits, one answering 89.0 does not. It also serves as the limit below which a touched diameter
// counts as zero.
constexpr double kSizeTolerance = 1e-4;
// Ten times tighter than kSizeTolerance; used to pick catalogue rows by the pipeline's size and to
// compare a touched size with the route's.
constexpr double kListTolerance = 1e-5;
// Opening an element by its key, as the catalogue names it.
constexpr DWORD kOpenByKey = 4096;
// The part recomputes itself from changed parameters through this script event.
constexpr const WCHAR* kOnChangeParameters = u"OnChangeParameters";
constexpr DWORD kAllParameters = 0x1FF;

// Callers pass their own __LINE__, because the macro expanded in here would name this line for
// every failure.
void Trace(const WCHAR* text, int line) {
  KyrTraceW(text, KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, "kyrCmdPipingParts", line);
}

// Copies the bit pattern unchanged, since a cast would convert the value: 0x3FF0000000000000
// becomes 1.0 here, but a cast would give about 4.6e18. memcpy also avoids reading an integer
// through a double pointer.
DbId IdFromBits(ULONGLONG bits) {
  double value = 0.0;
  std::memcpy(&value, &bits, sizeof(value));
  DbId id;
  id.SetFromDouble(value);
  return id;
}

// For raw pointers that already carry a reference, such as those QueryInterface hands out. Do not
// pass it a pointer somebody else still owns.
template <class T> MObjPtr<T> Owned(T* p) {
  MObjPtr<T> held;
  held.Attach(p);
  return held;
}

// A missing browser, a node that does not open and a node without the IDBElement interface all
// give an empty pointer, so callers need a single test.
MObjPtr<IDBElement> OpenElement(const DbId& id, DWORD flags) {
  if (!gpKyBrowser)
    return {};
  MObjPtr<IKyDbNode> node = Owned(gpKyBrowser->openNodeById(nullptr, id, flags));
  IDBElement* element = nullptr;
  if (!node || FAILED(node->QueryInterface(IID_IDBElement, reinterpret_cast<void**>(&element))))
    return {};
  return Owned(element);
}

// Stops at the node, for templates known by a fixed id that need neither size table nor stamp.
MObjPtr<IKyDbNode> OpenNode(const DbId& id, DWORD flags) {
  return gpKyBrowser ? Owned(gpKyBrowser->openNodeById(nullptr, id, flags)) : MObjPtr<IKyDbNode>();
}

// The descriptions and the object manager work with the object interface, the parameter calls with
// the part interface; this and PartOf convert between them.
MObjPtr<IKyObject> ObjectOf(IKyPartObject* part) {
  IKyObject* object = nullptr;
  if (!part || FAILED(part->QueryInterface(IID_IKyObject, reinterpret_cast<void**>(&object))))
    return {};
  return Owned(object);
}

PipePartPtr PartOf(IKyObject* object) { return object ? PipePartPtr(object) : PipePartPtr(); }

// A template part of the node at the origin with the default axes, or along a direction.
HRESULT MakeTemplate(IUnknown* node, PipePartPtr& part, const KyGePoint3d& point = KyGePoint3d(),
                     const KyGeVector3d& direction = KyGeVector3d(1.0, 0.0, 0.0)) {
  // The normal must not run along the direction. For a direction parallel to X, the default
  // included, Y is taken; otherwise the vector supplies a perpendicular itself.
  const KyGeVector3d normal =
      direction.isParallelTo(KyGeVector3d(1.0, 0.0, 0.0)) ? KyGeVector3d(0.0, 1.0, 0.0) : direction.perpVector();
  const EntityParamArray none;
  return CreatePipeFromTemplate(node, point, direction, normal, none, part, 0);
}

// Removes the object from the document but does not clear the caller's pointer. A part that was
// never made may be passed, so cleanup code can call it on paths where creation failed.
void ErasePart(IKyPartObject* part) {
  if (!part || !gpKyObjManager)
    return;
  const MObjPtr<IKyObject> object = ObjectOf(part);
  if (object)
    gpKyObjManager->eraseObject(object);
}

// A missing name leaves value untouched, so whatever the caller put there beforehand acts as the
// default; GetTubeDiameter relies on this.
bool Number(const EntityParamArray& params, const WCHAR* name, double& value) {
  EntityParam param;
  if (!params.Lookup(name, param))
    return false;
  value = param.m_dValue;
  return true;
}

// A missing name and a present but empty text both give an empty string.
KyrStringW Text(const EntityParamArray& params, const WCHAR* name) {
  EntityParam param;
  return params.Lookup(name, param) ? param.m_strText : KyrStringW();
}

// Sets the number of that name when the list has it.
bool SetNumber(EntityParamArray& params, const WCHAR* name, double value) {
  // The false result matters to callers: PutNumber then adds the parameter, and GetTubeDiameter
  // then tries another name.
  int index = -1;
  if (!params.FindIndex(name, index))
    return false;
  params[index].SetDouble(value);
  return true;
}

// Sets the number of that name, adding it when the list lacks it.
void PutNumber(EntityParamArray& params, const WCHAR* name, double value) {
  if (SetNumber(params, name, value))
    return;
  EntityParam param;
  param.SetName(name);
  param.SetDouble(value);
  params.Add(param);
}

// Overwrites in place when the name is there, so repeated calls do not pile up entries of the same
// name.
void PutText(EntityParamArray& params, const WCHAR* name, const WCHAR* text) {
  int index = -1;
  if (params.FindIndex(name, index)) {
    params[index].SetText(text);
    return;
  }
  EntityParam param;
  param.SetName(name);
  param.SetText(text);
  params.Add(param);
}

// Writes the list into the part, lets it recompute and reads it back.
HRESULT Apply(IKyPartObject* part, EntityParamArray& params, int mode = 1) {
  if (!part)
    return E_POINTER;
  HRESULT hr = part->setParameters(params, mode);
  if (FAILED(hr))
    return hr;
  // The event has to follow setParameters, because the script recomputes from the values the part
  // holds at that moment.
  hr = part->fireScriptEvent(kOnChangeParameters, &params, kAllParameters);
  if (FAILED(hr))
    return hr;
  // The list is both input and output: after success it holds what the part settled on, which may
  // differ from what was asked. The fits test is built on that difference.
  return part->getParameters(params, 0);
}

// The values of the list, each once (exact compare), ascending.
void UniqueSorted(KyrArray<double, double>& values) {
  // std::unique drops only neighbouring duplicates, so the values are sorted first: 5, 3, 5
  // becomes 3, 5, 5 and then 3, 5.
  std::vector<double> sorted(values.GetData(), values.GetData() + values.GetSize());
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  values.RemoveAll();
  for (double v : sorted)
    values.Add(v);
}

// The wall list of one cached tube type, filtered (tolerance 1e-5) and made unique.
void AddUnique(KyrArray<double, double>& values, double value) {
  // Adds the value unless an exactly equal one is present. Unlike UniqueSorted it keeps the order
  // in which values first came.
  for (int i = 0; i < values.GetSize(); ++i)
    if (values[i] == value)
      return;
  values.Add(value);
}

// The chosen values of the pipeline's category entry of that key and kind, loaded into the
// part when the entry's stream holds any; the part's parameters re-read into params.
bool LoadSelectedFittingValue(const PipelineSettings& settings, const DbId& key, int kind, IKyPartObject* part,
                              EntityParamArray& params) {
  // False means that nothing was loaded, and params is then left as it was. FindPartInfo takes
  // this as the sign to read the template's own parameters.
  if (!part)
    return false;
  for (int c = 0; c < settings.m_categories.GetSize(); ++c) {
    const FittingCategory& category = settings.m_categories[c];
    if (category.m_nId != kind)
      continue;
    for (int e = 0; e < category.m_entries.GetSize(); ++e) {
      const FittingEntry& entry = category.m_entries[e];
      // An entry with the right key but no stored values does not end the search; a later entry of
      // the same kind may still hold some.
      if (entry.m_idReference != key || !entry.m_pParams || entry.m_pParams->isEmpty())
        continue;
      // The stream may have been read before and stand at its end, so it is rewound before each
      // load.
      if (FAILED(RewindStream(entry.m_pParams)) || FAILED(part->LoadData(entry.m_pParams, 0))) {
        Trace(u"ERRBREAK : ", __LINE__);
        return false;
      }
      return SUCCEEDED(part->getParameters(params, 0));
    }
  }
  return false;
}

// Thread data of a pipeline (type 9): the reference pipe's text is the thread, its values
// the thread diameter and the two thread lengths.
void SetThreadData(PipelineSettings& settings, const WCHAR* text, double diameter, double length1, double length2) {
  ReferencePipeInfo& pipe = settings.m_referencePipe;
  pipe.m_strText = text;
  // The values are told apart by position, so the list is emptied first; without that each call
  // would append three more and the first three would stay the old ones.
  pipe.m_values.RemoveAll();
  pipe.m_values.Add(diameter);
  pipe.m_values.Add(length1);
  pipe.m_values.Add(length2);
}

// Types 5, 6 and 8 may join each other at equal size. TestTouchObject asks this when the touched
// type differs from the route's.
bool IsTouchPairType(int type) { return type == 5 || type == 6 || type == 8; }

} // namespace

// ---- Fittings ----

int kyrCmdPiping::FindPartInfo(const DbId& key, int elementKind, bool check) {
  // Looks in the command's list, then in the process-wide cache, and only then builds from the
  // database. The result is an index into m_partInfos, or -1 when the element, its size table or
  // its template part cannot be had.
  const int known = m_partInfos.IndexOf(key);
  if (known >= 0)
    return known;
  const PipelineSettings& settings = m_routeManager.GetPipelineSettings();

  if (gPartInfoCache) {
    PartInfo held;
    if (gPartInfoCache->GetAt(gPartInfoCache->IndexOf(key), held)) {
      const MObjPtr<IDBElement> element = OpenElement(held.m_idElement, 0);
      ULONGLONG stamp = 0;
      // A cached description is valid only while its element still opens and carries the stamp
      // stored at creation, which m_ullHandle holds. Otherwise the entry is dropped and the code
      // below builds a new one.
      if (element && SUCCEEDED(element->getStamp(&stamp)) && stamp == held.m_ullHandle) {
        PipePartPtr part = PartOf(held.m_pPart);
        // The cache outlives a single command, so the values chosen in the current pipeline are
        // loaded over the cached ones.
        LoadSelectedFittingValue(settings, key, held.m_nKind, part, held.m_params);
        // The command that made it may have erased it from the document since.
        if (held.m_pPart && gpKyObjManager)
          gpKyObjManager->addObject(held.m_pPart);
        return m_partInfos.Add(held);
      }
      // The entry carries both the catalogue key and the element's own id, so it is removed under
      // both.
      gPartInfoCache->Remove(key);
      gPartInfoCache->Remove(held.m_idElement);
    }
  }

  const MObjPtr<IDBElement> element = OpenElement(key, kOpenByKey);
  if (!element)
    return -1;
  PartInfo info;
  info.m_key = key;
  // The id is kept for reopening the element later, the stamp for noticing that it has changed
  // since.
  if (FAILED(element->getId(&info.m_idElement)) || FAILED(element->getStamp(&info.m_ullHandle)))
    return -1;
  info.m_pTable = Owned(element->getSizeTable());
  if (!info.m_pTable)
    return -1;
  info.m_pElement = element;
  PipePartPtr part;
  // The template part is made only after id, stamp and table are known, so the failures above
  // leave nothing behind in the document.
  if (FAILED(MakeTemplate(element, part))) {
    Trace(u"ERRBREAK : ", __LINE__);
    return -1;
  }
  info.m_pPart = ObjectOf(part);
  if (!LoadSelectedFittingValue(settings, key, elementKind, part, info.m_params))
    part->getParameters(info.m_params, 0);
  info.m_nKind = elementKind;
  info.m_bFlag = 0;
  // With check the part is sized to the pipeline and its flag set. Without it the flag of a new
  // description stays 0, and FindPartsOfKind treats it as not fitting until LoadCategoryParts runs
  // with recheck.
  if (check)
    MakePartInfo(info);
  else
    SetFittingParameters(part, info.m_params, elementKind, 1);
  // Kind 26 also needs the list of its possible angles. Table rows may repeat an angle for several
  // sizes, so 45, 45, 90 is stored as 45, 90.
  if (elementKind == 26) {
    const int column = info.m_pTable->findColumn(u"Ug");
    if (column >= 0) {
      const int rows = info.m_pTable->getRowCount();
      for (int row = 0; row < rows; ++row)
        AddUnique(info.m_angles, info.m_pTable->getValue(row, column));
    } else {
      // Without an angle column, a part that has the parameter gets the single entry 360. A part
      // with neither leaves the list empty.
      int index = -1;
      if (info.m_params.FindIndex(u"Ug", index))
        info.m_angles.Add(360.0); // any angle
    }
  }
  const int at = m_partInfos.Add(info);
  if (gPartInfoCache)
    gPartInfoCache->Add(info);
  return at;
}

// Tests whether the part can take the pipeline's outer diameter: it writes the diameter into the
// part, lets it recompute and compares what comes back. The answer is returned and also kept in
// m_bFlag, where FindPartsOfKind reads it.
bool kyrCmdPiping::MakePartInfo(PartInfo& info) {
  info.m_bFlag = 0;
  // Kind 1 passes without a test; FindTubeType handles its entries.
  if (info.m_nKind == 1) {
    info.m_bFlag = 1;
    return true;
  }
  PipePartPtr part = PartOf(info.m_pPart);
  if (!part)
    return false;
  SetFittingParameters(part, info.m_params, info.m_nKind, 1);
  const PipelineSettings& settings = m_routeManager.GetPipelineSettings();
  const double x = settings.GetOuterDiameter();
  bool fits = false;
  if (IsMultiPortElement(info.m_nKind)) {
    const KyrStringW key = GetPortDiameterKey(settings.m_nPipelineType);
    const KyrStringW wallKey = GetWallKey(settings.m_nPipelineType);
    const int ports = GetElementPortCount(info.m_nKind);
    for (int port = 1; port <= ports; ++port) {
      KyrStringW name;
      // Ports are numbered from 1, so a key K with three ports gives K1, K2 and K3.
      name.Format(u"%s%d", static_cast<const WCHAR*>(key), port);
      SetNumber(info.m_params, name, x);
    }
    // All ports are set before the one recomputation, so the part never recomputes with only some
    // of them changed.
    if (key.GetLength() > 0 && ports > 0)
      Apply(part, info.m_params);
    // One matching port is enough and ends the loop. With 88.9 asked, a part reading back 114.3
    // and 88.9 fits through its second port.
    for (int port = 1; port <= ports && !fits; ++port) {
      KyrStringW name;
      name.Format(u"%s%d", static_cast<const WCHAR*>(key), port);
      double size = 0.0;
      if (!Number(info.m_params, name, size))
        continue;
      if (std::fabs(size - x) <= kSizeTolerance) {
        fits = true;
      } else if (settings.m_nPipelineType == 4) {
        // In type 4 a port whose size differs gets a second chance: its size and wall together are
        // tested against the pipeline. A port without a wall value does not pass this way.
        KyrStringW wallName;
        wallName.Format(u"%s%d", static_cast<const WCHAR*>(wallKey), port);
        double wall = 0.0;
        fits = Number(info.m_params, wallName, wall) && MatchesPipelineDiameter(size, wall);
      }
    }
    // A part without port sizes has nothing to miss.
    if (key.GetLength() == 0 || ports == 0)
      fits = true;
  } else {
    const KyrStringW key = GetDiameterKey(info.m_nKind);
    int index = -1;
    // A part with no diameter name for its kind, or without that parameter, has nothing to compare
    // and counts as fitting.
    if (key.GetLength() == 0 || !info.m_params.FindIndex(key, index)) {
      fits = true;
    } else {
      // Asked for 88.9, a part that answers 88.9 fits and one that answers 76.1 is refused.
      info.m_params[index].SetDouble(x);
      Apply(part, info.m_params);
      double size = 0.0;
      fits = Number(info.m_params, key, size) && std::fabs(size - x) <= kSizeTolerance;
    }
  }
  info.m_bFlag = fits ? 1 : 0;
  return fits;
}

// Brings the entry states in line with the fit flags: 1 is the chosen entry, 4 one that does not
// fit, 0 one that fits but is not chosen. Afterwards at most one entry is chosen. The result is
// false only when none is chosen and no described entry fits.
bool kyrCmdPiping::FindPartsOfKind(FittingCategory& category) {
  const int kind = category.m_nId;
  // Kind 1 and kinds the pipeline does not allow are left alone and reported as satisfied, so they
  // are never counted as missing.
  if (kind == 1 || !IsElementAllowed(m_routeManager.GetPipelineSettings(), kind))
    return true;
  // The first fitting entry that is not chosen, kept in reserve. If entry 0 is chosen but no
  // longer fits and entry 1 does, the states 1, 0 become 4, 1.
  int candidate = -1;
  bool chosen = false;
  for (int e = 0; e < category.m_entries.GetSize(); ++e) {
    FittingEntry& entry = category.m_entries[e];
    PartInfo info;
    if (!m_partInfos.GetAt(m_partInfos.IndexOf(entry.m_idReference), info)) {
      // Without a description the state stays; a chosen one is still the chosen one.
      if (entry.m_nState == 1) {
        if (chosen)
          entry.m_nState = 0;
        chosen = true;
      }
      continue;
    }
    // This also takes the choice away from a chosen entry, which lets the candidate step in below.
    if (!info.m_bFlag) {
      entry.m_nState = 4;
      continue;
    }
    // An entry that did not fit before and does now becomes available again, but does not displace
    // one already chosen.
    if (entry.m_nState == 4) {
      entry.m_nState = 0;
      if (candidate < 0)
        candidate = e;
    } else if (entry.m_nState == 1) {
      // The first chosen entry wins and later ones are reset, so fitting entries with states 0, 1,
      // 1 end as 0, 1, 0.
      if (chosen)
        entry.m_nState = 0;
      chosen = true;
    } else if (candidate < 0) {
      candidate = e;
    }
  }
  if (chosen)
    return true;
  if (candidate < 0)
    return false;
  category.m_entries[candidate].m_nState = 1;
  return true;
}

// Empties the command's list and fills it for all entries outside kind 1. Entries that cannot be
// described are not added, and a key met twice is found again, so the count returned can be
// smaller than the number of entries.
int kyrCmdPiping::ReloadPartInfos() {
  m_partInfos.RemoveAll();
  // A copy of the categories: FindPartInfo may read the settings while the walk goes on.
  const PipelineSettings settings = m_routeManager.GetPipelineSettings();
  for (int c = 0; c < settings.m_categories.GetSize(); ++c) {
    const FittingCategory& category = settings.m_categories[c];
    if (category.m_nId == 1)
      continue;
    for (int e = 0; e < category.m_entries.GetSize(); ++e)
      FindPartInfo(category.m_entries[e].m_idReference, category.m_nId, false);
  }
  return m_partInfos.GetSize();
}

// Pass recheck after the pipeline's size has changed, since the fit flags were worked out against
// the earlier diameter. The result counts the joint end kinds left without a usable part, so 0
// means that each has one.
int kyrCmdPiping::LoadCategoryParts(bool recheck) {
  if (recheck)
    for (int i = 0; i < m_partInfos.m_items.GetSize(); ++i)
      MakePartInfo(m_partInfos.m_items[i]);
  PipelineSettings& settings = m_routeManager.GetPipelineSettings();
  KyrIntArray endKinds;
  GetJointEndElementKinds(settings.m_nPipelineType, endKinds);
  int missing = 0;
  for (int c = 0; c < settings.m_categories.GetSize(); ++c) {
    FittingCategory& category = settings.m_categories[c];
    if (FindPartsOfKind(category))
      continue;
    // A category without a fitting entry counts only if its kind serves joint ends. The break
    // keeps it from counting twice should the kind be listed twice.
    for (int k = 0; k < endKinds.GetSize(); ++k)
      if (endKinds[k] == category.m_nId) {
        ++missing;
        break;
      }
  }
  return missing;
}

// ---- Tube types ----

int kyrCmdPiping::FindTubeType(const DbId& key) {
  // Same three steps as FindPartInfo, for tubes: the command's list, the process-wide cache
  // checked by stamp, then the database. Returns an index into m_tubeTypes, or -1.
  const int known = m_tubeTypes.IndexOf(key);
  if (known >= 0)
    return known;
  const PipelineSettings& settings = m_routeManager.GetPipelineSettings();

  if (gTubeTypeCache) {
    TubeTypeInfo held;
    if (gTubeTypeCache->GetAt(gTubeTypeCache->IndexOf(key), held)) {
      const MObjPtr<IDBElement> element = OpenElement(held.m_idElement, 0);
      ULONGLONG stamp = 0;
      if (element && SUCCEEDED(element->getStamp(&stamp)) && stamp == held.m_ullHandle) {
        PipePartPtr part = PartOf(held.m_pPart);
        LoadSelectedFittingValue(settings, key, 1, part, held.m_params);
        if (held.m_pPart && gpKyObjManager)
          gpKyObjManager->addObject(held.m_pPart);
        // The cached parameters may come from another pipeline, so the current settings are
        // written into the part and its parameters read again.
        GetTubeLengthLimits(held);
        return m_tubeTypes.Add(held);
      }
      gTubeTypeCache->Remove(key);
      gTubeTypeCache->Remove(held.m_idElement);
    }
  }

  const MObjPtr<IDBElement> element = OpenElement(key, kOpenByKey);
  if (!element)
    return -1;
  TubeTypeInfo info;
  info.m_key = key;
  if (FAILED(element->getId(&info.m_idElement)) || FAILED(element->getStamp(&info.m_ullHandle)))
    return -1;
  info.m_pTable = Owned(element->getSizeTable());
  if (!info.m_pTable)
    return -1;
  info.m_pElement = element;
  IKyDbTable* table = info.m_pTable;
  const int rows = table->getRowCount();
  PipePartPtr part;
  if (rows > 0) {
    const int s = table->findColumn(u"s");
    const int dn = table->findColumn(u"Dn");
    const int b = table->findColumn(u"B");
    const int line = table->findColumn(u"line");
    const int passage = table->findColumn(u"Passage");
    // Dn is preferred as the size column and B is the fallback. A table with neither, or without a
    // wall column, is refused before any part is made.
    const int diameter = dn >= 0 ? dn : b;
    if (s < 0 || diameter < 0)
      return -1;
    // The lists run parallel, entry i of each coming from row i, and GetTubeWalls depends on that.
    // Duplicates must therefore stay here; lines and passages remain empty when their column is
    // missing.
    for (int row = 0; row < rows; ++row) {
      info.m_diameters.Add(table->getValue(row, diameter));
      info.m_walls.Add(table->getValue(row, s));
      if (line >= 0)
        info.m_lines.Add(static_cast<int>(table->getValue(row, line)));
      if (passage >= 0)
        info.m_passages.Add(table->getValue(row, passage));
    }
  } else {
    // A single tube: its sizes are the template's.
    if (FAILED(MakeTemplate(element, part))) {
      Trace(u"ERRBREAK : ", __LINE__);
      return -1;
    }
    EntityParamArray params;
    part->getParameters(params, 0);
    int index = -1;
    if (!params.FindIndex(u"B", index) || !params.FindIndex(u"s", index)) {
      // The template is already in the document at this point, so a refused tube has to be erased.
      ErasePart(part);
      return -1;
    }
  }
  // The branch for a single tube has already made its part; only the table branch still needs one.
  if (!part && FAILED(MakeTemplate(element, part))) {
    Trace(u"ERRBREAK : ", __LINE__);
    return -1;
  }
  info.m_pPart = ObjectOf(part);
  // No fallback is needed when nothing was chosen, because GetTubeLengthLimits reads the part's
  // parameters itself.
  LoadSelectedFittingValue(settings, key, 1, part, info.m_params);
  GetTubeLengthLimits(info);
  // The name, type and subtype are known only from the part's parameters, so a tube of the wrong
  // kind is found out this late and its part erased. It enters neither list.
  if (!IsStraightTubeKind(Text(info.m_params, u"strTheName"), Text(info.m_params, u"strTheType"),
                          Text(info.m_params, u"strTheSubType"))) {
    ErasePart(part);
    return -1;
  }
  const int at = m_tubeTypes.Add(info);
  if (gTubeTypeCache)
    gTubeTypeCache->Add(info);
  return at;
}

// Writes the pipeline's size, wall, length limits, making and series into the tube's part and
// reads the result back into the description. When the route starts on a touched object it can
// also change the pipeline's diameter, so it is not a plain read.
bool kyrCmdPiping::GetTubeLengthLimits(TubeTypeInfo& tube) {
  PipePartPtr part = PartOf(tube.m_pPart);
  if (!part)
    return false;
  part->getParameters(tube.m_params, 0);
  PipelineSettings& settings = m_routeManager.GetPipelineSettings();
  const TouchRecord& touch = m_startTouch;
  int index = -1;
  // A start on a type 9 object gives a passage and no outer diameter. The passage is set, the part
  // recomputes, and the B it settles on becomes the pipeline's diameter.
  if (!kyrIsNullWorkID(touch.object) && touch.pipelineType == 9 && touch.passage > 0.0 &&
      tube.m_params.FindIndex(u"Passage", index)) {
    tube.m_params[index].SetDouble(touch.passage);
    Apply(part, tube.m_params);
    double b = 0.0;
    if (Number(tube.m_params, u"B", b))
      settings.m_dDiameter = b;
  } else if (!kyrIsNullWorkID(touch.object) && std::fabs(touch.outerDiameter) <= kSizeTolerance) {
    // The touched start brought no usable outer diameter, so the tube's own B is used for the
    // pipeline.
    double b = 0.0;
    if (Number(tube.m_params, u"B", b))
      settings.m_dDiameter = b;
  }
  // Must come after the branches above, which may have just changed the diameter. Names the tube
  // does not have are skipped.
  SetNumber(tube.m_params, u"B", settings.m_dDiameter);
  SetNumber(tube.m_params, u"s", settings.m_dWall);
  SetNumber(tube.m_params, u"Lmax", settings.m_dMaxPipeLength);
  SetNumber(tube.m_params, u"l_min", settings.m_dMinPipeLength);
  SetNumber(tube.m_params, u"Tube_Type", settings.m_nMaking);
  SetNumber(tube.m_params, u"Tube_Series", settings.m_nSeries);
  if (FAILED(part->setParameters(tube.m_params, 1)))
    return false;
  part->getParameters(tube.m_params, 0);
  return true;
}

// The opposite direction to GetTubeLengthLimits: the tube's parameters go into the pipeline
// settings. A parameter the tube lacks leaves its general setting unchanged, while the thread data
// are always reset.
bool kyrCmdPiping::GetTubeThreadData(const TubeTypeInfo& tube) {
  if (!tube.m_pPart && tube.m_params.GetSize() == 0)
    return false;
  PipelineSettings& settings = m_routeManager.GetPipelineSettings();
  const EntityParamArray& p = tube.m_params;
  double value = 0.0;
  if (Number(p, u"B", value))
    settings.m_dDiameter = value;
  if (Number(p, u"s", value))
    settings.m_dWall = value;
  // The tube's maximum can only shorten the pipeline's: with Lmax 5800 a setting of 6000 becomes
  // 5800 and one of 5000 stays. Values below about 1 are taken as no limit.
  if (Number(p, u"Lmax", value) && value >= 1.0 - kListTolerance && settings.m_dMaxPipeLength > value + kSizeTolerance)
    settings.m_dMaxPipeLength = value;
  // The mirror case: l_min can only raise the minimum, so with 100 a setting of 50 becomes 100 and
  // one of 200 stays.
  if (Number(p, u"l_min", value) && value >= 1.0 - kListTolerance && settings.m_dMinPipeLength < value - kSizeTolerance)
    settings.m_dMinPipeLength = value;
  if (Number(p, u"Tube_Type", value)) {
    // Outside 1 to 5 the making falls back to 1; the series below has the range 1 to 4 and falls
    // back to 2.
    const int making = static_cast<int>(value);
    settings.m_nMaking = making >= 1 && making <= 5 ? making : 1;
  }
  if (Number(p, u"Tube_Series", value)) {
    const int series = static_cast<int>(value);
    settings.m_nSeries = series >= 1 && series <= 4 ? series : 2;
  }
  // Cleared for every type first, so that thread data from an earlier type 9 tube do not linger
  // after a change of type.
  SetThreadData(settings, u"", 0.0, 0.0, 0.0);
  settings.m_referencePipe.m_dPassage = 0.0;
  if (settings.m_nPipelineType == 9) {
    double diameter = 0.0, length = 0.0, passage = 0.0;
    Number(p, u"d", diameter);
    Number(p, u"l2", length);
    // The tube has a single thread length, l2, which is used for both ends of the list's pair.
    SetThreadData(settings, Text(p, u"Rezb"), diameter, length, length);
    if (Number(p, u"Passage", passage))
      settings.m_referencePipe.m_dPassage = passage;
  }
  return true;
}

// Reads only the command's own list, so FindTubeType must have loaded the key before. False means
// an unknown key or a table without passages.
bool kyrCmdPiping::GetTubePassages(const DbId& key, KyrArray<double, double>& values) {
  values.RemoveAll();
  TubeTypeInfo tube;
  if (!m_tubeTypes.GetAt(m_tubeTypes.IndexOf(key), tube))
    return false;
  values = tube.m_passages;
  UniqueSorted(values);
  return values.GetSize() > 0;
}

// One table size usually spans several wall rows, so 60.3, 60.3, 76.1 is returned as 60.3, 76.1.
bool kyrCmdPiping::GetTubeDiameters(const DbId& key, KyrArray<double, double>& values) {
  values.RemoveAll();
  TubeTypeInfo tube;
  if (!m_tubeTypes.GetAt(m_tubeTypes.IndexOf(key), tube))
    return false;
  values = tube.m_diameters;
  UniqueSorted(values);
  return values.GetSize() > 0;
}

// Returns the walls available for the size now set in the pipeline, not those of the whole table,
// so the diameter or passage must be set first.
bool kyrCmdPiping::GetTubeWalls(const DbId& key, KyrArray<double, double>& values) {
  values.RemoveAll();
  TubeTypeInfo tube;
  if (!m_tubeTypes.GetAt(m_tubeTypes.IndexOf(key), tube))
    return false;
  const PipelineSettings& settings = m_routeManager.GetPipelineSettings();
  const int rows = std::min(tube.m_diameters.GetSize(), tube.m_walls.GetSize());
  // Type 9 selects rows by passage and series, but only if both are set and both columns were read
  // for every row. Otherwise rows are selected by diameter.
  const bool bySeries = settings.m_nPipelineType == 9 && tube.m_lines.GetSize() == tube.m_diameters.GetSize() &&
                        tube.m_passages.GetSize() == tube.m_diameters.GetSize() &&
                        settings.m_referencePipe.m_dPassage > 0.0 && settings.m_nSeries > 0;
  for (int row = 0; row < rows; ++row) {
    // With a diameter of 60.3, the rows 60.3/2.9, 60.3/3.6 and 76.1/3.2 give the walls 2.9 and
    // 3.6.
    const bool match = bySeries
                           ? std::fabs(tube.m_passages[row] - settings.m_referencePipe.m_dPassage) <= kListTolerance &&
                                 tube.m_lines[row] == settings.m_nSeries
                           : std::fabs(tube.m_diameters[row] - settings.m_dDiameter) <= kListTolerance;
    if (match)
      values.Add(tube.m_walls[row]);
  }
  UniqueSorted(values);
  return values.GetSize() > 0;
}

// Asks a template part for the D that belongs to a nominal size. Types other than 1 and 3, and any
// failure on the way, give nominal + 1, so 108 gives 109.
double kyrCmdPiping::GetTubeDiameter(int pipelineType, double nominal) {
  double result = nominal + 1.0;
  if (pipelineType != 1 && pipelineType != 3)
    return result;
  // A reference to the member, so the part made below is kept and reused by later calls until
  // ReleaseBuilderParts.
  PipePartPtr& templ = pipelineType == 1 ? m_pDiameterTemplate1 : m_pDiameterTemplate3;
  if (!templ) {
    const MObjPtr<IKyDbNode> node =
        OpenNode(IdFromBits(pipelineType == 1 ? kDiameterTemplate1Id : kDiameterTemplate3Id), kOpenByKey);
    if (!node || FAILED(MakeTemplate(node, templ))) {
      Trace(u"ERRBREAK : ", __LINE__);
      return result;
    }
  }
  EntityParamArray params;
  if (FAILED(templ->getParameters(params, 0)) || params.GetSize() == 0)
    return result;
  // Some templates take the size as Dn; where that name is missing it is passed as rDn, added if
  // necessary.
  if (!SetNumber(params, u"Dn", nominal))
    PutNumber(params, u"rDn", nominal);
  if (FAILED(Apply(templ, params)))
    return result;
  Number(params, u"D", result);
  return result;
}

// Gives the first entry found both through key and as the result. With none found key becomes a
// default DbId, so its earlier value does not survive.
DbId kyrCmdPiping::FindCategoryFittings(DbId& key) {
  KyrArray<DbId, const DbId&> ids;
  key = FindCategoryEntries(m_routeManager.GetPipelineSettings(), 1, 1, ids) && ids.GetSize() > 0 ? ids[0] : DbId();
  return key;
}

// ---- Reference pipes ----

bool kyrCmdPiping::SetReferencePipeParameters(const KyGePoint3d& point, const KyGeVector3d& direction,
                                              PipePartPtr& part) {
  // Released first, so that the failures before the template is made return an empty pointer and
  // leave nothing in the document.
  part.Release();
  const MObjPtr<IKyDbNode> node = OpenNode(IdFromBits(kStraightTubeTemplateId), kOpenByKey);
  if (!node)
    return false;
  DbId key;
  // Mode 2 uses the reference pipe's own key, other modes the tube found in the pipeline's
  // settings. Either must already be among the loaded tube types.
  if (m_state.m_nMode == 2)
    key = m_referencePipeKey;
  else
    FindCategoryFittings(key);
  TubeTypeInfo tube;
  if (!m_tubeTypes.GetAt(m_tubeTypes.IndexOf(key), tube) || !tube.m_pPart || tube.m_params.GetSize() == 0)
    return false;
  if (FAILED(MakeTemplate(node, part, point, direction))) {
    Trace(u"ERRBREAK : ", __LINE__);
    return false;
  }
  const PipelineSettings& settings = m_routeManager.GetPipelineSettings();
  EntityParamArray params;
  part->getParameters(params, 0);
  // Parameters hold numbers, so the key is stored as a double; ReadReferencePipe turns it back
  // into a DbId.
  PutNumber(params, u"uidReferencePipe", key.AsDouble());
  PutNumber(params, u"PipelineType", settings.m_nPipelineType);
  PutNumber(params, u"Tube_Type", settings.m_nMaking);
  const KyrStringW name = Text(tube.m_params, u"strTheName");
  const KyrStringW type = Text(tube.m_params, u"strTheType");
  const KyrStringW subType = Text(tube.m_params, u"strTheSubType");
  PutText(params, u"sRefPipeName", name);
  PutText(params, u"sRefPipeType", type);
  PutText(params, u"sRefPipeSubType", subType);
  double value = 0.0;
  // The tube's B is stored under the name Dn, and ReadReferencePipe hands it back as the diameter.
  if (Number(tube.m_params, u"B", value))
    PutNumber(params, u"Dn", value);
  if (Number(tube.m_params, u"s", value))
    PutNumber(params, u"s", value);
  if (Number(tube.m_params, u"D", value))
    PutNumber(params, u"D", value);
  else
    PutNumber(params, u"D", GetTubeDiameter(settings.m_nPipelineType, settings.m_dDiameter));
  if (Number(tube.m_params, u"Passage", value))
    PutNumber(params, u"Passage", value);
  if (FAILED(part->setParameters(params, 1))) {
    Trace(u"ERRBREAK : ", __LINE__);
    return false;
  }
  part->setPartName(name);
  // The part has been placed by now, so a false result here still leaves it with the caller.
  return IsStraightTubeKind(name, type, subType);
}

// Diameter, wall and passage go in as wishes and come back as the values the part accepted. When a
// step after the template fails, part is still set and the caller has to erase it.
bool kyrCmdPiping::ReadTubeTypeParameters(const DbId& elementId, MObjPtr<IDBElement>& element, PipePartPtr& part, int,
                                          int tubeMaking, int series, double& diameter, double& wall, double& passage,
                                          EntityParamArray& params) {
  part.Release();
  element = OpenElement(elementId, kOpenByKey);
  if (!element)
    return false;
  if (FAILED(MakeTemplate(element, part))) {
    Trace(u"ERRBREAK : ", __LINE__);
    return false;
  }
  if (FAILED(part->getParameters(params, 0)))
    return false;
  // These are added if the template lacks them, so the part receives the whole set in one call.
  PutNumber(params, u"Tube_Type", tubeMaking);
  PutNumber(params, u"Tube_Series", series);
  PutNumber(params, u"B", diameter);
  PutNumber(params, u"s", wall);
  PutNumber(params, u"Passage", passage);
  if (FAILED(part->setParameters(params, 3)) || FAILED(part->getParameters(params, 0)))
    return false;
  // The sizes the part took from its catalogue row.
  Number(params, u"B", diameter);
  Number(params, u"s", wall);
  Number(params, u"Passage", passage);
  return true;
}

// Rebuilds the tube type from the values stored in a reference pipe just to learn its name. The
// name comes back both ways and is empty whenever a step fails.
KyrStringW kyrCmdPiping::ReadReferencePipe(KyrStringW& name, IKyPartObject* tube) {
  name.Empty();
  if (!tube)
    return name;
  EntityParamArray values;
  if (FAILED(tube->getParameters(values, 0)))
    return name;
  double key = 0.0, type = 0.0, making = 0.0, series = 0.0, dn = 0.0, s = 0.0, d = 0.0, passage = 0.0;
  // All eight values must be present; a part lacking even one is not treated as a reference pipe
  // and no template is made for it.
  if (!Number(values, u"uidReferencePipe", key) || !Number(values, u"PipelineType", type) ||
      !Number(values, u"Tube_Type", making) || !Number(values, u"Tube_Series", series) || !Number(values, u"Dn", dn) ||
      !Number(values, u"s", s) || !Number(values, u"D", d) || !Number(values, u"Passage", passage))
    return name;
  MObjPtr<IDBElement> element;
  PipePartPtr part;
  EntityParamArray params;
  if (ReadTubeTypeParameters(DbId(key), element, part, static_cast<int>(type), static_cast<int>(making),
                             static_cast<int>(series), dn, s, passage, params))
    name = Text(params, u"strTheName");
  // Only its name was wanted: the template part leaves the document again.
  ErasePart(part);
  return name;
}

// ---- The touch test ----

bool kyrCmdPiping::TestTouchObject(const kyrWorkID& object, const KyGePoint3d& point) {
  // State 5 fills the start's record and mode 7 the target's. In any other situation both records
  // stay as they are.
  const bool picking = m_nRoutingState == 5;
  if (!picking && m_state.m_nMode != 7)
    return false;
  TouchRecord& record = picking ? m_startTouch : m_targetTouch;
  // Cleared before the checks, so a failed test leaves an empty record and not the previous
  // object's data.
  record = TouchRecord();
  MObjPtr<IKyObject> touched;
  if (kyrIsNullWorkID(object) || !gpKyObjManager || FAILED(gpKyObjManager->getObject(touched, object)) || !touched)
    return false;
  // One tester part serves all touches; it is made at the first one and kept until
  // ReleaseBuilderParts.
  if (!m_pTouchTester) {
    const MObjPtr<IKyDbNode> node = OpenNode(IdFromBits(kStraightTubeTemplateId), kOpenByKey);
    if (!node || FAILED(MakeTemplate(node, m_pTouchTester, point))) {
      Trace(u"ERRBREAK : ", __LINE__);
      return false;
    }
  }
  kyrWorkIDArray& links = m_pTouchTester->getLinks();
  // The tester must be linked to this object alone, so links from the last touch are removed
  // first.
  links.RemoveAll();
  links.Add(object);
  EntityParamArray second;
  m_pTouchTester->getParameters(second, 1);
  int index = -1;
  if (!second.FindIndex(u"pntTestForTouch", index)) {
    EntityParam param;
    param.SetName(u"pntTestForTouch");
    index = static_cast<int>(second.Add(param));
  }
  second[index].SetPoint(point);
  // The tester is reused: what the last touch wrote must not answer for this one.
  EntityParamArray outputs;
  for (const WCHAR* name : {u"typePipelineTouch", u"rDnTouch", u"rWtTouch", u"rTouchIOItem"})
    PutNumber(outputs, name, 0.0);
  EntityParam touchPoint, touchVector;
  touchPoint.SetName(u"pntTouch");
  touchPoint.SetPoint(KyGePoint3d());
  touchVector.SetName(u"vecTouch");
  touchVector.m_nType = KYRPARAM_VECTOR;
  touchVector.m_vector = KyGeVector3d(0.0, 0.0, 0.0);
  outputs.Add(touchPoint);
  outputs.Add(touchVector);
  // The order matters: old answers are cleared, the test point is set, and only then does the
  // event run the script whose answers are read below.
  if (FAILED(m_pTouchTester->setParameters(outputs, 1)) || FAILED(m_pTouchTester->setParameters(second, 2)) ||
      FAILED(m_pTouchTester->fireScriptEvent(u"OnTouchObject", &second, kAllParameters))) {
    Trace(u"ERRBREAK : ", __LINE__);
    return false;
  }
  EntityParamArray out;
  if (FAILED(m_pTouchTester->getParameters(out, 0)))
    return false;
  double type = 0.0, size = 0.0, wall = 0.0, item = 0.0;
  // Names the script did not provide leave the zeros in place, and a type of 0 then counts as
  // nothing touched.
  Number(out, u"typePipelineTouch", type);
  Number(out, u"rDnTouch", size);
  Number(out, u"rWtTouch", wall);
  Number(out, u"rTouchIOItem", item);
  EntityParam param;
  if (out.Lookup(u"pntTouch", param))
    record.point = param.m_point;
  // The direction may come back as a vector or as a point; subtracting the origin turns the point
  // into a vector with the same coordinates.
  if (out.Lookup(u"vecTouch", param))
    record.direction = param.m_nType == KYRPARAM_VECTOR ? param.m_vector : param.m_point - KyGePoint3d();
  record.object = object;
  record.pipelineType = static_cast<int>(type);
  // The script returns one size whose meaning depends on the type: the passage for type 9, the
  // outer diameter otherwise. GetTubeLengthLimits tells the cases apart by these fields.
  if (record.pipelineType == 9)
    record.passage = size;
  else
    record.outerDiameter = size;
  record.wall = wall;
  record.ioItem = static_cast<int>(item);
  // Nothing touched leaves the record empty: the start's Ctrl turn asks it.
  if (record.pipelineType == 0) {
    record = TouchRecord();
    return false;
  }
  // For the start any recognised object will do; type and size are compared with the route only
  // for a target.
  if (picking)
    return true;
  const PipelineSettings& settings = m_routeManager.GetPipelineSettings();
  const int routeType = settings.m_nPipelineType;
  const bool sameSize = std::fabs(size - settings.GetOuterDiameter()) <= kListTolerance;
  if (record.pipelineType == routeType)
    return sameSize;
  // At equal size a type 5 object accepts a type 8 route but not a type 4 one. The record stays
  // filled even when the answer is no.
  return IsTouchPairType(record.pipelineType) && IsTouchPairType(routeType) && sameSize;
}

// The parts are erased while the pointers still lead to them and released afterwards. Empty
// pointers make the next use build them anew.
void kyrCmdPiping::ReleaseBuilderParts() {
  ErasePart(m_pTouchTester);
  ErasePart(m_pDiameterTemplate1);
  ErasePart(m_pDiameterTemplate3);
  m_pTouchTester.Release();
  m_pDiameterTemplate1.Release();
  m_pDiameterTemplate3.Release();
}
