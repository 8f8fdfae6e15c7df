#include "RouteDlg/PdmsImport.h"

#include "DuctoraModule.h"
#include "PipeTools/PipeGeometry.h"
#include "RouteCmd/TubeRunPath.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "RouteObj/RouteManager.h"
#include "RouteTools/RouteServices.h"
#include "RouteTools/TubeJointCatalogue.h"

#include <KyManagers.h>
#include <KyrDebug.h>
#include <commdlg.h>
#include <msxml2.h>
#include <objbase.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

namespace {

const char kTracePath[] = "RouteTools";

void TraceError(const KyrStringW& text, int line) {
  KyrTraceStr(text, KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, kTracePath, line);
}

void TraceWarning(const KyrStringW& text, int line) {
  KyrTraceStr(text, KYR_TRACE_WARNING_FLAGS, KYR_TRACE_WARNING_COLOR, kTracePath, line);
}

KyrStringW Prefixed(const WCHAR* prefix, const KyrStringW& text) {
  KyrStringW out(prefix);
  out += text;
  return out;
}

// Owns one reference of a DOM interface.
template <class T> struct DomRef {
  T* p = nullptr;
  DomRef() = default;
  DomRef(const DomRef&) = delete;
  DomRef& operator=(const DomRef&) = delete;
  ~DomRef() {
    if (p)
      p->Release();
  }
  T** operator&() { return &p; }
  T* operator->() const { return p; }
  explicit operator bool() const { return p != nullptr; }
};

struct Bstr {
  BSTR b;
  explicit Bstr(const WCHAR* text) : b(SysAllocString(text)) {}
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  ~Bstr() { SysFreeString(b); }
};

// The attribute and child names of an import as BSTRs, made once per thread: the import hands
// a few names to the DOM for every value it reads. Found by their text; a name beyond the few
// kept is made for the call and freed after it.
class NameBstr {
public:
  explicit NameBstr(const WCHAR* text) {
    Kept& kept = tKept;
    for (size_t i = 0; i < kept.count; ++i) {
      const WCHAR* a = kept.names[i];
      const WCHAR* t = text;
      while (*a && *a == *t)
        ++a, ++t;
      if (*a == *t) {
        b = kept.names[i];
        return;
      }
    }
    b = SysAllocString(text);
    if (b && kept.count < kKept)
      kept.names[kept.count++] = b;
    else
      m_own = b;
  }
  NameBstr(const NameBstr&) = delete;
  NameBstr& operator=(const NameBstr&) = delete;
  ~NameBstr() { SysFreeString(m_own); }
  BSTR b = nullptr;

private:
  static constexpr size_t kKept = 24;
  struct Kept {
    BSTR names[kKept] = {};
    size_t count = 0;
    ~Kept() {
      for (size_t i = 0; i < count; ++i)
        SysFreeString(names[i]);
      count = 0; // a name asked for later in the thread's end is made afresh, never a freed one
    }
  };
  static thread_local Kept tKept;
  BSTR m_own = nullptr;
};
thread_local NameBstr::Kept NameBstr::tKept;

// A DOM call that answered "nothing" (S_FALSE with null) counts as a failure of the walk.
// The pointer is taken by reference: it is read after the call has filled it.
template <class T> HRESULT Failed(HRESULT hr, T* const& out) {
  if (FAILED(hr))
    return hr;
  return out ? S_OK : E_FAIL;
}

// Children read after start and end, by kind: child name, attribute names (one or X, Y, Z).
struct ChildRead {
  const WCHAR* child;
  bool point;
  const WCHAR* attribute;
};

std::vector<ChildRead> MakeChildrenOf(int kind) {
  switch (kind) {
  case PDMS_TUBE: return {{u"dia", false, u"d"}, {u"thk", false, u"s"}};
  case PDMS_BEND:
    return {{u"Pos", true, nullptr}, {u"dia", false, u"d"}, {u"thk", false, u"s"}, {u"radi", false, u"R"}};
  case PDMS_VALVE:
  case PDMS_OLET: return {{u"dia", false, u"d"}, {u"thk", false, u"s"}};
  case PDMS_TEE:
    return {{u"PosOut", true, nullptr},
            {u"dia", false, u"d"},
            {u"thk", false, u"s"},
            {u"diaOut", false, u"d"},
            {u"thkOut", false, u"s"}};
  case PDMS_CAP: return {{u"dia", false, u"d"}};
  case PDMS_REDUCER:
    // The outlet diameter comes from the optional "outdia" (read apart, see below).
    return {{u"india", false, u"d"}, {u"inthk", false, u"s"}, {u"outthk", false, u"s"}};
  default: return {};
  }
}

// The same, made once per kind.
const std::vector<ChildRead>& ChildrenOf(int kind) {
  static const std::vector<ChildRead> lists[8] = {MakeChildrenOf(0), MakeChildrenOf(1), MakeChildrenOf(2),
                                                  MakeChildrenOf(3), MakeChildrenOf(4), MakeChildrenOf(5),
                                                  MakeChildrenOf(6), MakeChildrenOf(7)};
  return lists[kind >= 0 && kind <= 7 ? kind : 0];
}

// Indices of an element's values that are sizes (diameter, wall, radius): finite and above 0.
bool IsSizeValue(int kind, int index) {
  switch (kind) {
  case PDMS_BEND:
  case PDMS_TEE: return index >= 3;
  case PDMS_TUBE:
  case PDMS_VALVE:
  case PDMS_OLET: return index < 2;
  case PDMS_CAP: return index < 1;
  case PDMS_REDUCER: return index < 4;
  default: return false;
  }
}

// A number of the file: a decimal text as it stands, with "." or "," as its separator: a sign,
// digits with at most one separator among them, an exponent (e, a sign, digits), blanks around
// it. Anything else ("abc", "", "0x10", "300mm", "1.000,5") is no number of the file: read by
// its leading digits or as 0 it would make a part the file does not describe.
bool Number(const KyrStringW& text, double& value) {
  const WCHAR* p = text;
  const auto blank = [](WCHAR c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  const auto digit = [](WCHAR c) { return c >= u'0' && c <= u'9'; };
  while (blank(*p))
    ++p;
  if (*p == u'+' || *p == u'-')
    ++p;
  int digits = 0;
  while (digit(*p))
    ++p, ++digits;
  if (*p == u'.' || *p == u',') {
    ++p;
    while (digit(*p))
      ++p, ++digits;
  }
  if (digits == 0)
    return false;
  if (*p == u'e' || *p == u'E') {
    ++p;
    if (*p == u'+' || *p == u'-')
      ++p;
    if (!digit(*p))
      return false;
    while (digit(*p))
      ++p;
  }
  while (blank(*p))
    ++p;
  if (*p)
    return false;
  value = text.ToDoubleAnySeparator(u".,");
  return true;
}

bool Finite(const KyGePoint3d& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The exact rule's tolerance, below which no number of a file is judged.
constexpr double kFinestPrecision = 1e-4;

bool SamePoint(const KyGePoint3d& a, const KyGePoint3d& b, double tol) {
  return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol;
}

// The module's file-name buffer: the dialog offers the previous choice.
WCHAR gPdmsFileBuffer[1024];

} // namespace

double PdmsNumberPrecision(const WCHAR* text) {
  KyrStringW own(text ? text : u"");
  double value = 0.0;
  if (!Number(own, value))
    return 0.0;
  // The text is a number: digits after the separator, then the exponent if any.
  const WCHAR* p = text;
  int decimals = 0;
  while (*p && *p != u'.' && *p != u',' && *p != u'e' && *p != u'E')
    ++p;
  if (*p == u'.' || *p == u',')
    for (++p; *p >= u'0' && *p <= u'9'; ++p)
      ++decimals;
  long exponent = 0;
  if (*p == u'e' || *p == u'E') {
    ++p;
    const bool negative = *p == u'-';
    if (*p == u'+' || *p == u'-')
      ++p;
    for (; *p >= u'0' && *p <= u'9'; ++p)
      exponent = std::min(exponent * 10 + (*p - u'0'), 100000L);
    if (negative)
      exponent = -exponent;
  }
  const double place = static_cast<double>(std::clamp(exponent - decimals, -400L, 400L));
  return 0.5 * std::pow(10.0, place);
}

// ---------------------------------------------------------------------------------
// Node registry

std::int64_t PdmsNodeRegistry::CellOf(double v) const noexcept {
  // Cells beyond +-2^50 are merged into the outermost one: the index stays an exact integer and
  // the conversion cannot overflow. Division and floor are monotone, so the cells of the range
  // searched below hold every matching point. A cell is eight tolerances wide: the range of a
  // lookup (three tolerances) then lies in one cell of an axis most often, not in three or four.
  constexpr double kLimit = 1125899906842624.0; // 2^50
  double c = std::floor(v / (8 * m_dTol));
  if (!(c > -kLimit))
    c = -kLimit;
  if (!(c < kLimit))
    c = kLimit;
  return static_cast<std::int64_t>(c);
}

size_t PdmsNodeRegistry::CellHash::operator()(const Cell& c) const noexcept {
  std::uint64_t h = static_cast<std::uint64_t>(c.x) * 0x9E3779B97F4A7C15ull;
  h ^= static_cast<std::uint64_t>(c.y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
  h ^= static_cast<std::uint64_t>(c.z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
  return static_cast<size_t>(h);
}

bool PdmsNodeRegistry::MayHold(size_t hash) const noexcept {
  if (m_occupied.empty())
    return false;
  const size_t bit = hash & (m_occupied.size() * 64 - 1);
  return (m_occupied[bit / 64] >> (bit % 64)) & 1u;
}

void PdmsNodeRegistry::MarkOccupied(size_t hash) {
  // Sixteen bits a cell at least: the table doubles and is filled again from the cells.
  constexpr size_t kBitsPerCell = 16;
  if (m_occupied.size() * 64 < m_cells.size() * kBitsPerCell || m_occupied.empty()) {
    size_t words = std::max<size_t>(m_occupied.size(), 16);
    while (words * 64 < m_cells.size() * kBitsPerCell)
      words *= 2;
    m_occupied.assign(words, 0);
    const CellHash cellHash;
    for (const auto& cell : m_cells) {
      const size_t bit = cellHash(cell.first) & (words * 64 - 1);
      m_occupied[bit / 64] |= std::uint64_t{1} << (bit % 64);
    }
  }
  const size_t bit = hash & (m_occupied.size() * 64 - 1);
  m_occupied[bit / 64] |= std::uint64_t{1} << (bit % 64);
}

void PdmsNodeRegistry::Reserve(size_t nodes) {
  m_cells.reserve(nodes);
  m_next.reserve(nodes);
}

int PdmsNodeRegistry::Find(const KyGePoint3d& p, const std::vector<PdmsNode>& nodes) const {
  // A matching coordinate lies within the tolerance; half a tolerance more covers rounding of the
  // subtraction.
  const double margin = m_dTol * 1.5;
  const std::int64_t x0 = CellOf(p.x - margin), x1 = CellOf(p.x + margin);
  const std::int64_t y0 = CellOf(p.y - margin), y1 = CellOf(p.y + margin);
  const std::int64_t z0 = CellOf(p.z - margin), z1 = CellOf(p.z + margin);
  int best = -1;
  for (std::int64_t x = x0; x <= x1; ++x)
    for (std::int64_t y = y0; y <= y1; ++y)
      for (std::int64_t z = z0; z <= z1; ++z) {
        const Cell cell{x, y, z};
        const size_t hash = CellHash()(cell);
        if (!MayHold(hash))
          continue;
        const auto it = m_cells.find(cell);
        if (it == m_cells.end())
          continue;
        // Each cell chains its nodes in insertion order: its first match is its earliest.
        for (int index = it->second.first; index >= 0; index = m_next[static_cast<size_t>(index)]) {
          if (best >= 0 && index >= best)
            break;
          if (SamePoint(nodes[static_cast<size_t>(index)].m_position, p, m_dTol)) {
            best = index;
            break;
          }
        }
      }
  return best;
}

int PdmsNodeRegistry::Register(const KyGePoint3d& p, int kind, int index, std::vector<PdmsNode>& nodes) {
  int found = Find(p, nodes);
  if (found < 0) {
    found = static_cast<int>(nodes.size());
    PdmsNode node;
    node.m_position = p;
    nodes.push_back(std::move(node));
    if (m_next.size() < nodes.size())
      m_next.resize(nodes.size(), -1);
    const Cell cell{CellOf(p.x), CellOf(p.y), CellOf(p.z)};
    const auto [it, added] = m_cells.try_emplace(cell, found, found);
    if (added) {
      MarkOccupied(CellHash()(cell));
    } else {
      m_next[static_cast<size_t>(it->second.second)] = found;
      it->second.second = found;
    }
  }
  nodes[static_cast<size_t>(found)].m_references.push_back(PdmsNodeRef{kind, index});
  return found;
}

// ---------------------------------------------------------------------------------
// Records

bool PdmsNode::HasPoint(const PdmsNode& node, const PdmsNode& probe) {
  return SamePoint(node.m_position, probe.m_position, 1e-4);
}

std::unique_ptr<PdmsElement> NewPdmsElement(int kind) {
  switch (kind) {
  case PDMS_TUBE: return std::make_unique<PdmsTube>();
  case PDMS_BEND: return std::make_unique<PdmsBend>();
  case PDMS_VALVE: return std::make_unique<PdmsValve>();
  case PDMS_TEE: return std::make_unique<PdmsTee>();
  case PDMS_CAP: return std::make_unique<PdmsCap>();
  case PDMS_OLET: return std::make_unique<PdmsOlet>();
  case PDMS_REDUCER: return std::make_unique<PdmsReducer>();
  default: return std::make_unique<PdmsElement>();
  }
}

void FreePdmsElement(std::unique_ptr<PdmsElement>& element) { element.reset(); }

int PdmsElementValues(PdmsElement& element, double* values[7]) {
  int n = 0;
  auto point = [&](KyGePoint3d& p) {
    values[n++] = &p.x;
    values[n++] = &p.y;
    values[n++] = &p.z;
  };
  // The kind decides the record: NewPdmsElement made it, and the lists hold only their kind.
  switch (element.m_nKind) {
  case PDMS_TUBE: {
    auto& e = static_cast<PdmsTube&>(element);
    values[n++] = &e.m_dDiameter;
    values[n++] = &e.m_dWall;
    break;
  }
  case PDMS_BEND: {
    auto& e = static_cast<PdmsBend&>(element);
    point(e.m_corner);
    values[n++] = &e.m_dDiameter;
    values[n++] = &e.m_dWall;
    values[n++] = &e.m_dRadius;
    break;
  }
  case PDMS_VALVE: {
    auto& e = static_cast<PdmsValve&>(element);
    values[n++] = &e.m_dDiameter;
    values[n++] = &e.m_dWall;
    break;
  }
  case PDMS_TEE: {
    auto& e = static_cast<PdmsTee&>(element);
    point(e.m_outlet);
    values[n++] = &e.m_dDiameter;
    values[n++] = &e.m_dWall;
    values[n++] = &e.m_dOutletDiameter;
    values[n++] = &e.m_dOutletWall;
    break;
  }
  case PDMS_CAP: {
    auto& e = static_cast<PdmsCap&>(element);
    values[n++] = &e.m_dDiameter;
    break;
  }
  case PDMS_OLET: {
    auto& e = static_cast<PdmsOlet&>(element);
    values[n++] = &e.m_dDiameter;
    values[n++] = &e.m_dWall;
    break;
  }
  case PDMS_REDUCER: {
    auto& e = static_cast<PdmsReducer&>(element);
    values[n++] = &e.m_dInletDiameter;
    values[n++] = &e.m_dInletWall;
    values[n++] = &e.m_dOutletDiameter;
    values[n++] = &e.m_dOutletWall;
    break;
  }
  default: break;
  }
  return n;
}

int PdmsElementValues(const PdmsElement& element, const double* values[7]) {
  double* own[7] = {};
  // Only the addresses are taken; nothing is written through them.
  const int n = PdmsElementValues(const_cast<PdmsElement&>(element), own);
  for (int i = 0; i < n; ++i)
    values[i] = own[i];
  return n;
}

size_t PdmsBranch::ElementCount(int kind) const {
  switch (kind) {
  case PDMS_TUBE: return m_tubes.size();
  case PDMS_BEND: return m_bends.size();
  case PDMS_VALVE: return m_valves.size();
  case PDMS_TEE: return m_tees.size();
  case PDMS_CAP: return m_caps.size();
  case PDMS_OLET: return m_olets.size();
  case PDMS_REDUCER: return m_reducers.size();
  default: return 0;
  }
}

const PdmsElement& PdmsBranch::Element(int kind, size_t index) const {
  switch (kind) {
  case PDMS_TUBE: return m_tubes.at(index);
  case PDMS_BEND: return m_bends.at(index);
  case PDMS_VALVE: return m_valves.at(index);
  case PDMS_TEE: return m_tees.at(index);
  case PDMS_CAP: return m_caps.at(index);
  case PDMS_OLET: return m_olets.at(index);
  case PDMS_REDUCER: return m_reducers.at(index);
  default: throw std::out_of_range("PdmsBranch::Element: no list of that kind");
  }
}

namespace {

// Appends a copy of the element (kind 1 to 7) to its kind's list.
void AppendElement(PdmsBranch& branch, const PdmsElement& element) {
  switch (element.m_nKind) {
  case PDMS_TUBE: branch.m_tubes.push_back(static_cast<const PdmsTube&>(element)); break;
  case PDMS_BEND: branch.m_bends.push_back(static_cast<const PdmsBend&>(element)); break;
  case PDMS_VALVE: branch.m_valves.push_back(static_cast<const PdmsValve&>(element)); break;
  case PDMS_TEE: branch.m_tees.push_back(static_cast<const PdmsTee&>(element)); break;
  case PDMS_CAP: branch.m_caps.push_back(static_cast<const PdmsCap&>(element)); break;
  case PDMS_OLET: branch.m_olets.push_back(static_cast<const PdmsOlet&>(element)); break;
  case PDMS_REDUCER: branch.m_reducers.push_back(static_cast<const PdmsReducer&>(element)); break;
  default: break;
  }
}

} // namespace

namespace {

// Whether an ASCII letter or digit text equals the name (ASCII capitals) without regard to case:
// 1 equal, 0 not, -1 undecided (other characters, which the platform's comparison weighs).
int AsciiNameNoCase(const WCHAR* text, const WCHAR* name) {
  bool plain = true;
  bool same = true;
  size_t i = 0;
  for (; text[i]; ++i) {
    const WCHAR c = text[i];
    plain = plain && ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'));
    const WCHAR up = c >= u'a' && c <= u'z' ? static_cast<WCHAR>(c - 32) : c;
    same = same && name[i] && up == name[i];
  }
  same = same && !name[i];
  return same ? 1 : plain ? 0 : -1;
}

} // namespace

std::unique_ptr<PdmsElement> ClassifyPdmsPart(const WCHAR* type) {
  static const WCHAR* const names[] = {u"TUBI", u"BEND", u"VALVE", u"TEE", u"CAP", u"OLET", u"REDU"};
  int kind = PDMS_UNKNOWN;
  if (type) {
    // The types of a file are plain ASCII: compared here, without the platform's collation
    // (whose first use in a process costs more than the import of a small file).
    const KyrStringW text(type);
    for (int i = 0; i < 7; ++i) {
      const int ascii = AsciiNameNoCase(text, names[i]);
      if (ascii == 1 || (ascii == -1 && text.CompareNoCase(names[i]) == 0)) {
        kind = i + 1;
        break;
      }
    }
  }
  return NewPdmsElement(kind);
}

// ---------------------------------------------------------------------------------
// The importer

CKyPDMSTool::CKyPDMSTool() {
  CLSID clsid{};
  if (SUCCEEDED(CLSIDFromProgID(u"Microsoft.xmldom", &clsid)) &&
      SUCCEEDED(
          CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument, reinterpret_cast<void**>(&m_pDocument))) &&
      m_pDocument)
    m_hrCreate = S_OK;
  else
    m_pDocument = nullptr;
}

CKyPDMSTool::~CKyPDMSTool() {
  // The branches go before the document: freed after the parsed tree, their large blocks would
  // make the allocator sort through the tree's many small freed blocks once more.
  std::vector<PdmsBranch>().swap(m_branches);
  if (m_pDocument)
    m_pDocument->Release();
}

void CKyPDMSTool::TraceDomError(const WCHAR* prefix, int line) {
  DomRef<IXMLDOMParseError> error;
  BSTR reason = nullptr;
  BSTR source = nullptr;
  if (m_pDocument && SUCCEEDED(m_pDocument->get_parseError(&error)) && error && SUCCEEDED(error->get_reason(&reason)) &&
      reason && *reason) {
    error->get_srcText(&source);
    KyrStringW text;
    text.Format(u"PDMS ERROR : %s; SOURCE = %s.", reason, source ? source : u"");
    TraceError(text, line);
    if (m_strReason.IsEmpty())
      m_strReason = reason;
  } else {
    TraceError(KyrStringW(prefix), line);
  }
  SysFreeString(reason);
  SysFreeString(source);
}

void CKyPDMSTool::Skip(const KyrStringW& reason, int line) { SkipItems(reason, 1, line); }

void CKyPDMSTool::SkipItems(const KyrStringW& reason, int items, int line) {
  Note(reason, line);
  m_nSkipped += items;
  ++m_nNamed;
  if (m_skipped.size() < static_cast<size_t>(kImportMessageItems))
    m_skipped.push_back(reason);
}

void CKyPDMSTool::Note(const KyrStringW& reason, int line) {
  TraceError(Prefixed(u"ERRCONTINUE : ", reason), line);
  if (m_strReason.IsEmpty())
    m_strReason = reason;
}

HRESULT CKyPDMSTool::GetAttributeText(IXMLDOMNamedNodeMap* map, const WCHAR* name, KyrStringW& text) {
  // Emptied first, as far as the caller can tell: every way out but success empties it, and a
  // value read replaces it in its own buffer.
  struct Emptied {
    KyrStringW& text;
    bool read = false;
    ~Emptied() {
      if (!read)
        text.Empty();
    }
  } out{text};
  if (!map || !name || !*name)
    return E_INVALIDARG;
  DomRef<IXMLDOMNode> item;
  const NameBstr key(name);
  const HRESULT hr = map->getNamedItem(key.b, &item);
  if (FAILED(hr)) {
    TraceDomError(u"XMLDOM_ERRRET : ", __LINE__);
    return hr;
  }
  if (!item)
    return E_FAIL;
  VARIANT value;
  VariantInit(&value);
  const HRESULT got = item->get_nodeValue(&value);
  if (FAILED(got)) {
    TraceDomError(u"XMLDOM_ERRRET : ", __LINE__);
    return got;
  }
  if (value.vt == VT_BSTR && value.bstrVal) {
    text = value.bstrVal;
    out.read = true;
  }
  VariantClear(&value);
  return S_OK;
}

HRESULT CKyPDMSTool::ReadPointAttribute(IXMLDOMNode* node, const WCHAR* child, const std::vector<const WCHAR*>& names,
                                        std::vector<KyrStringW>& texts) {
  if (!node || !child || !*child || names.empty())
    return E_FAIL;
  DomRef<IXMLDOMNode> element;
  const NameBstr query(child);
  HRESULT hr = node->selectSingleNode(query.b, &element);
  if (FAILED(hr)) {
    TraceDomError(u"XMLDOM_ERRRET : ", __LINE__);
    return hr;
  }
  if (!element) {
    // A missing child skips its element only (the caller names it), not the rest of the file.
    m_strMissingChild = child;
    return E_FAIL;
  }
  DomRef<IXMLDOMNamedNodeMap> map;
  hr = Failed(element->get_attributes(&map), map.p);
  if (FAILED(hr)) {
    TraceDomError(u"XMLDOM_ERRRET : ", __LINE__);
    return hr;
  }
  // Sized to the names; the texts of the previous child keep their buffers for these.
  texts.resize(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    hr = GetAttributeText(map.p, names[i], texts[i]);
    if (FAILED(hr)) {
      KyrStringW text;
      text.Format(u"ERRBREAK : <%s> without %s", child, names[i]);
      TraceError(text, __LINE__);
      return hr;
    }
  }
  return S_OK;
}

HRESULT CKyPDMSTool::ReadElementGeometry(IXMLDOMNode* node, PdmsElement* part) {
  if (!node || !part)
    return E_FAIL;
  double* values[7] = {};
  PdmsElementValues(*part, values);
  m_strMissingChild.Empty();
  m_strBadValue.Empty();
  static const std::vector<const WCHAR*> xyz = {u"X", u"Y", u"Z"};
  std::vector<KyrStringW> texts;
  auto fail = [&](HRESULT hr) {
    TraceError(KyrStringW(u"ERRRET : "), __LINE__);
    return hr;
  };
  // A value that is no number of the file fails its element, named as the file writes it.
  // The element's precision: that of its most precise number of geometry.
  double finest = HUGE_VAL;
  auto number = [&](const WCHAR* child, const WCHAR* attribute, const KyrStringW& text, double& out) {
    if (Number(text, out)) {
      const std::u16string_view name(child);
      if (name == u"start" || name == u"end" || name == u"Pos" || name == u"PosOut" || name == u"radi")
        finest = std::min(finest, PdmsNumberPrecision(text));
      return S_OK;
    }
    m_strBadValue.Format(u"<%s %s=\"%s\">", child, attribute, static_cast<const WCHAR*>(text));
    return E_FAIL;
  };
  auto readPoint = [&](const WCHAR* child, double* const* out) {
    HRESULT hr = ReadPointAttribute(node, child, xyz, texts);
    for (int i = 0; i < 3 && SUCCEEDED(hr); ++i)
      hr = number(child, xyz[static_cast<size_t>(i)], texts[static_cast<size_t>(i)], *out[i]);
    return hr;
  };
  double start[3] = {0, 0, 0};
  double end[3] = {0, 0, 0};
  double* const startOut[3] = {&start[0], &start[1], &start[2]};
  double* const endOut[3] = {&end[0], &end[1], &end[2]};
  HRESULT hr = readPoint(u"start", startOut);
  if (FAILED(hr))
    return fail(hr);
  part->m_start.set(start[0], start[1], start[2]);
  hr = readPoint(u"end", endOut);
  if (FAILED(hr))
    return fail(hr);
  part->m_end.set(end[0], end[1], end[2]);
  int slot = 0;
  for (const ChildRead& read : ChildrenOf(part->m_nKind)) {
    if (part->m_nKind == PDMS_REDUCER && slot == 2) {
      // Outlet diameter: "outdia" when the file has it, else the inlet diameter.
      DomRef<IXMLDOMNode> outlet;
      const Bstr query(u"outdia");
      hr = node->selectSingleNode(query.b, &outlet);
      if (FAILED(hr)) {
        TraceDomError(u"XMLDOM_ERRRET : ", __LINE__);
        return fail(hr);
      }
      if (outlet) {
        hr = ReadPointAttribute(node, u"outdia", {u"d"}, texts);
        if (SUCCEEDED(hr))
          hr = number(u"outdia", u"d", texts[0], *values[slot]);
        if (FAILED(hr))
          return fail(hr);
        ++slot;
      } else {
        *values[slot] = *values[0];
        ++slot;
      }
    }
    if (read.point) {
      hr = readPoint(read.child, &values[slot]);
      slot += 3;
    } else {
      hr = ReadPointAttribute(node, read.child, {read.attribute}, texts);
      if (SUCCEEDED(hr))
        hr = number(read.child, read.attribute, texts[0], *values[slot]);
      ++slot;
    }
    if (FAILED(hr))
      return fail(hr);
  }
  part->m_dPrecision = std::max(kFinestPrecision, std::isfinite(finest) ? finest : kFinestPrecision);
  return S_OK;
}

int CKyPDMSTool::Import() {
  if (!m_pDocument || m_strFile.IsEmpty())
    return E_UNEXPECTED;
  // The previous branches go once this import is done: freed before the parse, their many small
  // blocks would lie scattered among the new tree's in the heap and slow every allocation.
  std::vector<PdmsBranch> previous;
  previous.swap(m_branches);
  m_nSkipped = 0;
  m_nNamed = 0;
  m_strReason.Empty();
  m_skipped.clear();

  VARIANT path;
  VariantInit(&path);
  path.vt = VT_BSTR;
  path.bstrVal = SysAllocString(m_strFile);
  VARIANT_BOOL loaded = VARIANT_FALSE;
  const HRESULT hrLoad = m_pDocument->load(path, &loaded);
  VariantClear(&path);
  if (FAILED(hrLoad) || loaded != VARIANT_TRUE) {
    TraceDomError(u"XMLDOM_ERRRET : ", __LINE__);
    if (m_strReason.IsEmpty())
      m_strReason = u"the file cannot be read";
    return E_FAIL;
  }

  DomRef<IXMLDOMNodeList> pipes;
  const Bstr pipeName(u"Pipe");
  HRESULT hr = Failed(m_pDocument->selectNodes(pipeName.b, &pipes), pipes.p);
  LONG pipeCount = 0;
  if (SUCCEEDED(hr))
    hr = pipes->get_length(&pipeCount);
  if (FAILED(hr)) {
    TraceDomError(u"XMLDOM_ERRRET : ", __LINE__);
    return hr;
  }
  const Bstr branchName(u"Branch");
  const Bstr elementName(u"element");
  for (LONG p = 0; p < pipeCount; ++p) {
    DomRef<IXMLDOMNode> pipe;
    if (FAILED(Failed(pipes->get_item(p, &pipe), pipe.p))) {
      TraceDomError(u"XMLDOM_ERRCONTINUE : ", __LINE__);
      continue;
    }
    DomRef<IXMLDOMNodeList> branches;
    if (FAILED(Failed(pipe->selectNodes(branchName.b, &branches), branches.p))) {
      TraceDomError(u"XMLDOM_ERRCONTINUE : ", __LINE__);
      continue;
    }
    LONG branchCount = 0;
    hr = branches->get_length(&branchCount);
    if (FAILED(hr)) {
      TraceDomError(u"XMLDOM_ERRRET : ", __LINE__);
      return hr;
    }
    for (LONG b = 0; b < branchCount; ++b) {
      DomRef<IXMLDOMNode> branchNode;
      DomRef<IXMLDOMNamedNodeMap> branchMap;
      if (FAILED(Failed(branches->get_item(b, &branchNode), branchNode.p)) ||
          FAILED(Failed(branchNode->get_attributes(&branchMap), branchMap.p))) {
        TraceDomError(u"XMLDOM_ERRCONTINUE : ", __LINE__);
        continue;
      }
      PdmsBranch branch;
      // An empty name names no route: skipped as a branch without one is.
      const HRESULT hasName = GetAttributeText(branchMap.p, u"name", branch.m_strName);
      if (FAILED(hasName) || branch.m_strName.IsEmpty()) {
        KyrStringW reason;
        reason.Format(FAILED(hasName) ? u"Branch %d has no name" : u"Branch %d has an empty name",
                      static_cast<int>(b) + 1);
        Skip(reason, __LINE__);
        continue;
      }
      DomRef<IXMLDOMNodeList> elements;
      if (FAILED(Failed(branchNode->selectNodes(elementName.b, &elements), elements.p))) {
        TraceDomError(u"XMLDOM_ERRCONTINUE : ", __LINE__);
        continue;
      }
      LONG elementCount = 0;
      hr = elements->get_length(&elementCount);
      if (FAILED(hr)) {
        TraceDomError(u"XMLDOM_ERRRET : ", __LINE__);
        return hr;
      }
      // Each element brings two or three points, most of them shared with its neighbour.
      const size_t expectedNodes = 2 * static_cast<size_t>(std::max<LONG>(elementCount, 0)) + 1;
      branch.m_nodes.reserve(expectedNodes);
      branch.m_registry.Reserve(expectedNodes);
      for (LONG e = 0; e < elementCount; ++e) {
        DomRef<IXMLDOMNode> elementNode;
        DomRef<IXMLDOMNamedNodeMap> elementMap;
        if (FAILED(Failed(elements->get_item(e, &elementNode), elementNode.p)) ||
            FAILED(Failed(elementNode->get_attributes(&elementMap), elementMap.p))) {
          TraceDomError(u"XMLDOM_ERRCONTINUE : ", __LINE__);
          continue;
        }
        // Named only when something is skipped: formatting it for every element costs.
        const auto where = [&branch, e]() {
          KyrStringW text;
          text.Format(u"Branch <%s> element %d", static_cast<const WCHAR*>(branch.m_strName), static_cast<int>(e) + 1);
          return text;
        };
        KyrStringW type;
        if (FAILED(GetAttributeText(elementMap.p, u"type", type))) {
          Skip(where() + u" has no type", __LINE__);
          continue;
        }
        std::unique_ptr<PdmsElement> element = ClassifyPdmsPart(type);
        PdmsElement& part = *element;
        if (FAILED(ReadElementGeometry(elementNode.p, &part))) {
          KyrStringW reason = where();
          if (!m_strMissingChild.IsEmpty()) {
            reason += u" has no child <";
            reason += m_strMissingChild;
            reason += u">";
          } else if (!m_strBadValue.IsEmpty()) {
            reason += u" has a value that is no decimal number: ";
            reason += m_strBadValue;
          } else {
            reason += u" lacks a value";
          }
          Skip(reason, __LINE__);
          continue;
        }
        if (part.m_nKind == PDMS_UNKNOWN) {
          KyrStringW text;
          text.Format(u"Unknown PDMS-part : <%s>!", static_cast<const WCHAR*>(type));
          TraceError(text, __LINE__);
          continue;
        }
        // Numbers are taken as written, but a coordinate that is not finite, or a size that is
        // not a finite number above 0, would reach the route and the builder.
        bool usable = Finite(part.m_start) && Finite(part.m_end);
        double* values[7] = {};
        const int count = PdmsElementValues(part, values);
        for (int i = 0; i < count && usable; ++i) {
          const double v = *values[i];
          usable = std::isfinite(v) && (!IsSizeValue(part.m_nKind, i) || v > 0.0);
        }
        if (!usable) {
          Skip(where() + u" has a value that is not a finite number (or a size not above 0)", __LINE__);
          continue;
        }
        // A point beyond the drawing's reach could be neither drawn nor a route's base: the
        // element is named, never stored with its digits lost.
        if (!WithinDrawingReach(part.m_start) || !WithinDrawingReach(part.m_end) ||
            (part.m_nKind == PDMS_BEND && !WithinDrawingReach(static_cast<const PdmsBend&>(part).m_corner)) ||
            (part.m_nKind == PDMS_TEE && !WithinDrawingReach(static_cast<const PdmsTee&>(part).m_outlet))) {
          KyrStringW reason;
          reason.Format(u"%s has a point beyond the drawing's reach (more than %.0f from the origin on an axis)",
                        static_cast<const WCHAR*>(where()), kPipeDrawingReach);
          Skip(reason, __LINE__);
          continue;
        }
        // A size beyond the drawing's reach makes no part that can be drawn (a Dn of 1e308).
        bool drawable = true;
        for (int i = 0; i < count && drawable; ++i)
          drawable = !IsSizeValue(part.m_nKind, i) || *values[i] <= kPipeDrawingReach;
        if (!drawable) {
          KyrStringW reason;
          reason.Format(u"%s has a size beyond the drawing's reach (more than %.0f)",
                        static_cast<const WCHAR*>(where()), kPipeDrawingReach);
          Skip(reason, __LINE__);
          continue;
        }
        // Tubes and bends become pipes: sizes no pipe may have are named as the pipe command
        // names them.
        if (part.m_nKind == PDMS_TUBE || part.m_nKind == PDMS_BEND) {
          const double d = *values[part.m_nKind == PDMS_TUBE ? 0 : 3];
          const double s = *values[part.m_nKind == PDMS_TUBE ? 1 : 4];
          if (!PipeSizesSound(d, s)) {
            KyrStringW reason;
            reason.Format(u"%s: no pipe can be made of Dn %g and wall %g (Dn above 0, the wall below half of Dn)",
                          static_cast<const WCHAR*>(where()), d, s);
            Skip(reason, __LINE__);
            continue;
          }
        }
        part.m_nElement = static_cast<int>(e) + 1;
        const int index = static_cast<int>(branch.ElementCount(part.m_nKind));
        part.m_nStartNode = branch.m_registry.Register(part.m_start, part.m_nKind, index, branch.m_nodes);
        part.m_nEndNode = branch.m_registry.Register(part.m_end, part.m_nKind, index, branch.m_nodes);
        AppendElement(branch, part);
        FreePdmsElement(element);
      }
      m_branches.push_back(std::move(branch));
    }
  }
  return 1;
}

bool CKyPDMSTool::GetBranchTubeSize(const PdmsBranch& branch, double& diameter, double& wall) const {
  std::vector<double> diameters;
  std::vector<double> walls;
  auto add = [](std::vector<double>& list, double v) {
    for (double x : list)
      if (x == v)
        return;
    list.push_back(v);
  };
  auto has = [](const std::vector<double>& list, double v) {
    for (double x : list)
      if (x == v)
        return true;
    return false;
  };
  auto sized = [&](const auto& list) {
    for (const auto& e : list) {
      add(diameters, e.m_dDiameter);
      add(walls, e.m_dWall);
    }
  };
  sized(branch.m_tubes);
  sized(branch.m_bends);
  sized(branch.m_valves);
  sized(branch.m_tees); // the main sizes: the outlet's take no part
  for (const PdmsCap& cap : branch.m_caps)
    add(diameters, cap.m_dDiameter);
  sized(branch.m_olets);
  for (const PdmsReducer& r : branch.m_reducers) {
    // The two ends count as a pair: added only when neither is collected yet.
    if (!has(diameters, r.m_dInletDiameter) && !has(diameters, r.m_dOutletDiameter)) {
      diameters.push_back(r.m_dInletDiameter);
      add(diameters, r.m_dOutletDiameter);
    }
    if (!has(walls, r.m_dInletWall) && !has(walls, r.m_dOutletWall)) {
      walls.push_back(r.m_dInletWall);
      add(walls, r.m_dOutletWall);
    }
  }
  diameter = diameters.empty() ? 0.0 : diameters[0];
  wall = walls.empty() ? 0.0 : walls[0];
  return diameters.size() == 1 && walls.size() == 1;
}

PdmsAxes CKyPDMSTool::ComputeBranchAxes(const PdmsBranch& branch) const {
  PdmsAxes axes;
  const std::vector<PdmsTube>& tubes = branch.m_tubes;
  bool found = false;
  for (const PdmsNode& node : branch.m_nodes) {
    if (node.m_references.size() != 1)
      continue;
    const int kind = node.m_references[0].m_nKind;
    const int index = node.m_references[0].m_nIndex;
    if (kind != PDMS_TUBE || index < 0 || index >= static_cast<int>(tubes.size()))
      continue;
    const PdmsTube& tube = tubes[static_cast<size_t>(index)];
    KyGeVector3d x;
    if (SamePoint(node.m_position, tube.m_start, m_dPointTol)) {
      axes.m_origin = tube.m_start;
      x = tube.m_end - tube.m_start;
    } else {
      axes.m_origin = tube.m_end;
      x = tube.m_start - tube.m_end;
    }
    // A tube with both ends on one node has no direction: keep the default axes.
    const double length = x.length();
    if (std::isfinite(length) && length > m_dVectorTol) {
      axes.m_x = KyGeVector3d(x.x / length, x.y / length, x.z / length);
      axes.m_y = axes.m_x.perpVector();
    }
    found = true;
    break;
  }
  if (!found)
    for (const PdmsNode& node : branch.m_nodes)
      if (node.m_references.size() < 2) {
        axes.m_origin = node.m_position;
        break;
      }
  axes.m_z = axes.m_x.crossProduct(axes.m_y);
  return axes;
}

namespace {

// The weld joint's standard parts in the host database: its tube type, tee and bend.
constexpr unsigned long long kWeldTubeKey = 0x52315BBAD8F3CE21ull;
constexpr unsigned long long kWeldTeeKey = 0x486FB624B7B2817Dull;
constexpr unsigned long long kWeldBendKey = 0x4EDF451ACF6A545Aull;
constexpr int kWeldJoint = 4;

DbId KeyOf(unsigned long long bits) {
  DbId id;
  id.SetFromDouble(std::bit_cast<double>(bits));
  return id;
}

// Whether a world point stays finite in the route's own coordinates.
bool FiniteInRoute(const KyRouteManager& manager, KyGePoint3d p) {
  p.transformBy(manager.GetWorldToRoute());
  return Finite(p);
}

// The bend's arc: the lines through start and end, each turned by 90 degrees about the bend's
// normal, meet in the centre; the arc runs about rs x re from rs over the angle to re, with the
// bend's own radius. False when the tangents are collinear (their unit cross below 1e-9), when
// the lines do not meet within the tolerance, or when a value is not finite.
bool BendArc(const PdmsBend& bend, double tol, KyGeCircArc3d& arc) {
  const KyGePoint3d corner = bend.m_corner;
  const KyGeVector3d ts = bend.m_start - corner;
  const KyGeVector3d te = bend.m_end - corner;
  const double ls = ts.length();
  const double le = te.length();
  if (!(ls > 0.0) || !(le > 0.0) || !std::isfinite(ls) || !std::isfinite(le))
    return false;
  const KyGeVector3d us(ts.x / ls, ts.y / ls, ts.z / ls);
  const KyGeVector3d ue(te.x / le, te.y / le, te.z / le);
  KyGeVector3d n = us.crossProduct(ue);
  const double sine = n.length();
  if (!(sine >= 1e-9))
    return false;
  n = KyGeVector3d(n.x / sine, n.y / sine, n.z / sine);
  const KyGeVector3d d1 = n.crossProduct(us);
  const KyGeVector3d d2 = n.crossProduct(ue);
  // The closest points of start + a d1 and end + b d2 (both directions are unit vectors).
  const KyGeVector3d w = bend.m_start - bend.m_end;
  const double c = d1.dotProduct(d2);
  const double dw1 = d1.dotProduct(w);
  const double dw2 = d2.dotProduct(w);
  const double den = 1.0 - c * c;
  if (!(den > 0.0))
    return false;
  const double a = (c * dw2 - dw1) / den;
  const double b = (dw2 - c * dw1) / den;
  const KyGePoint3d p1 = bend.m_start + KyGeVector3d(d1.x * a, d1.y * a, d1.z * a);
  const KyGePoint3d p2 = bend.m_end + KyGeVector3d(d2.x * b, d2.y * b, d2.z * b);
  if (!((p2 - p1).length() <= tol))
    return false;
  const KyGePoint3d centre((p1.x + p2.x) / 2, (p1.y + p2.y) / 2, (p1.z + p2.z) / 2);
  const KyGeVector3d rs = bend.m_start - centre;
  const KyGeVector3d re = bend.m_end - centre;
  const KyGeVector3d axis = rs.crossProduct(re);
  const double axisLength = axis.length();
  const double rsLength = rs.length();
  if (!(axisLength > 0.0) || !std::isfinite(axisLength) || !(rsLength > 0.0) || !std::isfinite(rsLength))
    return false;
  const double angle = std::atan2(axisLength, rs.dotProduct(re));
  if (!Finite(centre) || !std::isfinite(angle))
    return false;
  arc.set(centre, KyGeVector3d(axis.x / axisLength, axis.y / axisLength, axis.z / axisLength),
          KyGeVector3d(rs.x / rsLength, rs.y / rsLength, rs.z / rsLength), bend.m_dRadius, 0.0, angle);
  return true;
}

// The route point ids of a part's two ends (-1 where its node has none).
void EndPoints(const PdmsBranch& branch, const PdmsElement& part, int& start, int& end) {
  const auto node = [&branch](int known, const KyGePoint3d& at) {
    return known >= 0 && static_cast<size_t>(known) < branch.m_nodes.size()
               ? known
               : branch.m_registry.Find(at, branch.m_nodes);
  };
  const int a = node(part.m_nStartNode, part.m_start);
  const int b = node(part.m_nEndNode, part.m_end);
  start = a < 0 ? -1 : branch.m_nodes[static_cast<size_t>(a)].m_nPointId;
  end = b < 0 ? -1 : branch.m_nodes[static_cast<size_t>(b)].m_nPointId;
}

} // namespace

namespace {

// The node of a part's start or end (-1: none).
int NodeOf(const PdmsBranch& branch, const PdmsElement& part, bool atStart) {
  const int known = atStart ? part.m_nStartNode : part.m_nEndNode;
  if (known >= 0 && static_cast<size_t>(known) < branch.m_nodes.size())
    return known;
  return branch.m_registry.Find(atStart ? part.m_start : part.m_end, branch.m_nodes);
}

// Where one side of a bend takes the line of its tangent from: the corner of the bend beyond
// it (welded to it, or at the far end of the tube between them), or a fixed point (the far end
// of its tube, or its own end where no tube or bend runs on from it alone).
struct BendSide {
  int node = -1;
  int cornerOf = -1;
  bool welded = false;
  KyGePoint3d fixed;
  double precision = kFinestPrecision;
};

// A bend of radius R about the corner whose tangents run towards the two anchors: its tangent
// length, turn and the points where its arc meets its tangents. False when the tangents are
// collinear or an anchor lies on the corner.
struct BendFit {
  KyGePoint3d start;
  KyGePoint3d end;
  double tangent = 0.0;
  double turn = 0.0;
  double inLength = 0.0;
  double outLength = 0.0;
};

bool FitBend(const KyGePoint3d& corner, const KyGePoint3d& in, const KyGePoint3d& out, double radius, BendFit& fit) {
  const KyGeVector3d a = in - corner;
  const KyGeVector3d b = out - corner;
  fit.inLength = a.length();
  fit.outLength = b.length();
  if (!(fit.inLength > 0.0) || !(fit.outLength > 0.0) || !std::isfinite(fit.inLength) || !std::isfinite(fit.outLength))
    return false;
  const KyGeVector3d ua = a / fit.inLength;
  const KyGeVector3d ub = b / fit.outLength;
  const double between = std::atan2(ua.crossProduct(ub).length(), ua.dotProduct(ub));
  fit.turn = 3.14159265358979323846 - between;
  if (!(between > 1e-9) || !(fit.turn > 1e-9))
    return false;
  fit.tangent = radius * std::tan(fit.turn / 2);
  fit.start = corner + ua * fit.tangent;
  fit.end = corner + ub * fit.tangent;
  return std::isfinite(fit.tangent) && Finite(fit.start) && Finite(fit.end);
}

// The distance of the point from the line through a and b.
double OffLine(const KyGePoint3d& p, const KyGePoint3d& a, const KyGePoint3d& b) {
  const KyGeVector3d d = b - a;
  const double length = d.length();
  return length > 0.0 ? (p - a).crossProduct(d).length() / length : p.distanceTo(a);
}

} // namespace

void CKyPDMSTool::ReconcileBends(PdmsBranch& branch, std::vector<char>& bendOut,
                                 const std::function<KyrStringW(const PdmsElement&, const WCHAR*, size_t)>& named) {
  std::vector<PdmsBend>& bends = branch.m_bends;
  const size_t count = bends.size();
  if (count == 0)
    return;
  constexpr double kRoot3 = 1.7320508075688772;
  std::vector<KyGePoint3d> corners(count);
  std::vector<char> fitted(count, 0);
  std::vector<BendSide> sides(2 * count);
  for (size_t b = 0; b < count; ++b)
    corners[b] = bends[b].m_corner;
  // One side of a bend: the anchor of its tangent's line, when the tube or bend beyond runs on
  // along that line within the numbers' precision.
  const auto onLine = [&](const PdmsBend& bend, const KyGePoint3d& own, const KyGePoint3d& anchor, double e) {
    const double near = own.distanceTo(bend.m_corner);
    const double far = anchor.distanceTo(bend.m_corner);
    if (!(near > 0.0) || !(far > near * 0.5))
      return false;
    const double lateral = 1.25 * e * kRoot3 * (2.0 + 2.0 * far / near);
    return (own - bend.m_corner).dotProduct(anchor - bend.m_corner) > 0.0 &&
           OffLine(anchor, bend.m_corner, own) <= lateral;
  };
  const auto sideOf = [&](size_t b, bool atStart) {
    const PdmsBend& bend = bends[b];
    BendSide side;
    side.fixed = atStart ? bend.m_start : bend.m_end;
    side.precision = bend.m_dPrecision;
    side.node = NodeOf(branch, bend, atStart);
    if (side.node < 0)
      return side;
    const PdmsNode& node = branch.m_nodes[static_cast<size_t>(side.node)];
    side.fixed = node.m_position;
    const PdmsNodeRef* other = nullptr;
    int others = 0;
    for (const PdmsNodeRef& ref : node.m_references) {
      if (ref.m_nKind == PDMS_BEND && ref.m_nIndex == static_cast<int>(b))
        continue;
      if (ref.m_nKind != PDMS_TUBE && ref.m_nKind != PDMS_BEND)
        return side; // a fitting stands here: the bend's end is its own anchor
      other = &ref;
      ++others;
    }
    if (others != 1)
      return side;
    const PdmsElement& next = branch.Element(other->m_nKind, static_cast<size_t>(other->m_nIndex));
    const int nextStart = NodeOf(branch, next, true);
    const int nextEnd = NodeOf(branch, next, false);
    if (nextStart == nextEnd)
      return side;
    const double e = std::max(bend.m_dPrecision, next.m_dPrecision);
    if (other->m_nKind == PDMS_BEND) {
      if (onLine(bend, side.fixed, static_cast<const PdmsBend&>(next).m_corner, e)) {
        side.cornerOf = other->m_nIndex;
        side.welded = true;
        side.precision = e;
      }
      return side;
    }
    const int farNode = nextStart == side.node ? nextEnd : nextStart;
    if (farNode < 0)
      return side;
    const PdmsNode& far = branch.m_nodes[static_cast<size_t>(farNode)];
    if (!onLine(bend, side.fixed, far.m_position, e))
      return side;
    side.fixed = far.m_position;
    side.precision = e;
    // The tube ends at a bend alone: that bend's corner lies on the same line.
    const PdmsNodeRef* beyond = nullptr;
    int beyondCount = 0;
    for (const PdmsNodeRef& ref : far.m_references) {
      if (ref.m_nKind == PDMS_TUBE && ref.m_nIndex == other->m_nIndex)
        continue;
      beyond = &ref;
      ++beyondCount;
    }
    if (beyondCount == 1 && beyond->m_nKind == PDMS_BEND && beyond->m_nIndex != static_cast<int>(b)) {
      const PdmsBend& third = bends[static_cast<size_t>(beyond->m_nIndex)];
      const double e3 = std::max(e, third.m_dPrecision);
      if (NodeOf(branch, third, true) != NodeOf(branch, third, false) && onLine(bend, side.fixed, third.m_corner, e3)) {
        side.cornerOf = beyond->m_nIndex;
        side.precision = e3;
      }
    }
    return side;
  };
  for (size_t b = 0; b < count; ++b) {
    if (bendOut[b])
      continue;
    sides[2 * b] = sideOf(b, true);
    sides[2 * b + 1] = sideOf(b, false);
  }
  const auto anchor = [&](const BendSide& side) {
    return side.cornerOf >= 0 ? corners[static_cast<size_t>(side.cornerOf)] : side.fixed;
  };
  const auto fit = [&](size_t b, BendFit& out) {
    return FitBend(corners[b], anchor(sides[2 * b]), anchor(sides[2 * b + 1]), bends[b].m_dRadius, out);
  };
  // Bends welded to each other share the point where one's arc ends and the other's begins: the
  // later one's corner slides along the line between the two corners until their tangents meet
  // there (which keeps the earlier one's turn).
  std::vector<std::pair<size_t, size_t>> welds;
  for (size_t b = 0; b < count; ++b)
    for (int s = 0; s < 2; ++s) {
      const BendSide& side = sides[2 * b + static_cast<size_t>(s)];
      if (side.welded && side.cornerOf > static_cast<int>(b))
        welds.push_back({b, static_cast<size_t>(side.cornerOf)});
    }
  for (int pass = 0; pass < 100 && !welds.empty(); ++pass) {
    double worst = 0.0;
    for (const auto& [first, second] : welds) {
      BendFit a, c;
      if (!fit(first, a) || !fit(second, c))
        continue;
      const KyGeVector3d along = corners[first] - corners[second];
      const double length = along.length();
      if (!(length > 0.0))
        continue;
      const double gap = length - a.tangent - c.tangent;
      corners[second] = corners[second] + along * (gap / length);
      worst = std::max(worst, std::fabs(gap));
    }
    if (worst <= 1e-12 * (1.0 + corners[0].asVector().length()))
      break;
  }
  // Each bend judged: its ends and corner where the fit puts them lie within the precision of
  // the file's numbers, carried through the tangent geometry.
  std::vector<BendFit> fits(count);
  for (size_t b = 0; b < count; ++b) {
    if (bendOut[b])
      continue;
    PdmsBend& bend = bends[b];
    BendFit& f = fits[b];
    if (!fit(b, f))
      continue; // no arc at all: named where the arc is made
    const double e = std::max({bend.m_dPrecision, sides[2 * b].precision, sides[2 * b + 1].precision});
    const double half = f.turn / 2;
    const double turnError = 2.0 * e * kRoot3 * (1.0 / f.inLength + 1.0 / f.outLength);
    const double tangentError =
        std::tan(half) * e + bend.m_dRadius / (2.0 * std::cos(half) * std::cos(half)) * turnError;
    const double scale = std::max(
        {1.0, std::fabs(bend.m_corner.x), std::fabs(bend.m_corner.y), std::fabs(bend.m_corner.z), bend.m_dRadius});
    const double bound = 1.25 * (4.0 * e * kRoot3 + tangentError) + 1e-12 * scale;
    const double fromStart = f.start.distanceTo(bend.m_start);
    const double fromEnd = f.end.distanceTo(bend.m_end);
    const double fromCorner = corners[b].distanceTo(bend.m_corner);
    if (fromStart <= bound && fromEnd <= bound && fromCorner <= bound) {
      fitted[b] = 1;
      continue;
    }
    bendOut[b] = 1;
    const double startTangent = bend.m_start.distanceTo(bend.m_corner);
    const double endTangent = bend.m_end.distanceTo(bend.m_corner);
    KyrStringW reason;
    if (std::fabs(startTangent - endTangent) > bound) {
      reason.Format(u"%s has tangents of unequal lengths: its start lies %.10g and its end %.10g from its corner",
                    static_cast<const WCHAR*>(named(bend, u"bend", b)), startTangent, endTangent);
    } else {
      BendFit own;
      const double given = FitBend(bend.m_corner, bend.m_start, bend.m_end, 1.0, own)
                               ? (startTangent + endTangent) / 2 / own.tangent
                               : 0.0;
      reason.Format(u"%s has the radius R %.10g where its tangents give %.10g",
                    static_cast<const WCHAR*>(named(bend, u"bend", b)), bend.m_dRadius, given);
    }
    Skip(reason, __LINE__);
  }
  // The fitted bends take their places, and so do their nodes and the tubes' ends there (each
  // tube end moved as its node is: one within the node rule of it stays as near).
  std::vector<char> moved(branch.m_nodes.size(), 0);
  std::vector<KyGeVector3d> shift(branch.m_nodes.size());
  for (size_t b = 0; b < count; ++b) {
    if (!fitted[b])
      continue;
    PdmsBend& bend = bends[b];
    // A point the fit finds where the file has it, but for the rounding of the arithmetic, stays
    // as the file writes it.
    const double scale = std::max(
        {1.0, std::fabs(bend.m_corner.x), std::fabs(bend.m_corner.y), std::fabs(bend.m_corner.z), bend.m_dRadius});
    const auto placed = [scale](const KyGePoint3d& fit, const KyGePoint3d& file) {
      return fit.distanceTo(file) <= 1e-13 * scale ? file : fit;
    };
    bend.m_start = placed(fits[b].start, bend.m_start);
    bend.m_end = placed(fits[b].end, bend.m_end);
    bend.m_corner = placed(corners[b], bend.m_corner);
    for (int s = 0; s < 2; ++s) {
      const int node = sides[2 * b + static_cast<size_t>(s)].node;
      if (node < 0 || moved[static_cast<size_t>(node)])
        continue;
      KyGePoint3d& position = branch.m_nodes[static_cast<size_t>(node)].m_position;
      const KyGePoint3d now = s == 0 ? bend.m_start : bend.m_end;
      shift[static_cast<size_t>(node)] = now - position;
      position = now;
      moved[static_cast<size_t>(node)] = 1;
    }
  }
  // A welded bend begins exactly where the one before it ends.
  for (size_t b = 0; b < count; ++b)
    if (fitted[b])
      for (int s = 0; s < 2; ++s) {
        const int node = sides[2 * b + static_cast<size_t>(s)].node;
        if (node >= 0 && moved[static_cast<size_t>(node)])
          (s == 0 ? bends[b].m_start : bends[b].m_end) = branch.m_nodes[static_cast<size_t>(node)].m_position;
      }
  for (PdmsTube& tube : branch.m_tubes)
    for (int s = 0; s < 2; ++s) {
      const int node = NodeOf(branch, tube, s == 0);
      if (node >= 0 && moved[static_cast<size_t>(node)])
        (s == 0 ? tube.m_start : tube.m_end) += shift[static_cast<size_t>(node)];
    }
}

int CKyPDMSTool::AddBranchGeometry(PdmsBranch& branch, KyRouteManager& manager, const PdmsAxes& axes) {
  if (branch.m_tubes.empty() || branch.m_nodes.empty())
    return 0;
  const WCHAR* name = branch.m_strName;
  KyrStringW reason;
  // "Branch <name> element 3 (bend 1)": the element as the file numbers it, when it came from one.
  auto named = [&](const PdmsElement& part, const WCHAR* what, size_t index) {
    KyrStringW text;
    if (part.m_nElement > 0)
      text.Format(u"Branch <%s> element %d (%s %d)", name, part.m_nElement, what, static_cast<int>(index) + 1);
    else
      text.Format(u"Branch <%s> %s %d", name, what, static_cast<int>(index) + 1);
    return text;
  };
  // Tubes and bends the shape of the branch leaves out, each named once (below).
  std::vector<char> tubeOut(branch.m_tubes.size(), 0);
  std::vector<char> bendOut(branch.m_bends.size(), 0);
  // Bends on one node are named where their segment is made.
  for (size_t b = 0; b < branch.m_bends.size(); ++b)
    if (NodeOf(branch, branch.m_bends[b], true) == NodeOf(branch, branch.m_bends[b], false))
      bendOut[b] = 2;
  ReconcileBends(branch, bendOut, named);
  for (char& out : bendOut)
    out = out == 2 ? 0 : out;
  for (size_t n = 0; n < branch.m_nodes.size(); ++n) {
    PdmsNode& node = branch.m_nodes[n];
    node.m_nPointId = -1;
    if (!FiniteInRoute(manager, node.m_position)) {
      // Not an item of the file: the tubes and bends that end here are counted when they are
      // left out for it.
      reason.Format(u"Branch <%s> node %d lies too far from the route's origin", name, static_cast<int>(n) + 1);
      Note(reason, __LINE__);
      continue;
    }
    // The route's store takes no point beyond the drawing's reach: said here, as the other
    // nodes left out are.
    if (!WithinDrawingReach(node.m_position)) {
      reason.Format(u"Branch <%s> node %d lies beyond the drawing's reach", name, static_cast<int>(n) + 1);
      Note(reason, __LINE__);
      continue;
    }
    KyRoutePoint point;
    point.m_geometry.setPoint(node.m_position);
    point.m_xAxis = axes.m_x;
    point.m_yAxis = axes.m_y;
    point.m_zAxis = axes.m_z;
    if (manager.AddPoint(point))
      node.m_nPointId = point.m_nId;
  }
  JudgeJoins(branch, tubeOut, bendOut, named);
  int added = 0;
  // A segment the route's store refuses is named by the rule it breaks.
  auto add = [&](const KyrEntityGeometry& geometry, int start, int end, const KyrStringW& element, int& made) {
    KyRouteSegment segment;
    segment.m_nStart = start;
    segment.m_nEnd = end;
    segment.m_geometry = geometry;
    segment.m_dwFlags = 0;
    if (manager.AddSegment(segment)) {
      made = segment.m_nId;
      ++added;
      return;
    }
    const WCHAR* why = u"is no shape the route can hold";
    switch (manager.SegmentFault(segment)) {
    case RouteGeometryFault::BaseBeyondReach:
      why = u"lies in a route whose origin is beyond the drawing's reach";
      break;
    case RouteGeometryFault::BeyondReach:
      why = u"reaches beyond the drawing's reach as the route holds it (more than 1e11 from the origin on an axis)";
      break;
    case RouteGeometryFault::NoLength: why = u"has no length as the route holds it (its ends within 1e-4)"; break;
    case RouteGeometryFault::StartOffPoint:
      why = u"does not begin at its node as the route holds it (more than 1e-4 off on an axis)";
      break;
    case RouteGeometryFault::EndOffPoint:
      why = u"does not end at its node as the route holds it (more than 1e-4 off on an axis)";
      break;
    default: break;
    }
    Skip(element + u" " + why, __LINE__);
  };
  // Both ends need a route point of their own: traced and skipped otherwise.
  auto ends = [&](const PdmsElement& part, const WCHAR* what, size_t index, int& start, int& end) {
    EndPoints(branch, part, start, end);
    if (start < 0 || end < 0)
      reason = named(part, what, index) + u" has an end without a route point";
    else if (start == end)
      reason = named(part, what, index) + u" has both ends on one node";
    else
      return true;
    Skip(reason, __LINE__);
    return false;
  };
  std::vector<PdmsTube>& tubes = branch.m_tubes;
  for (size_t t = 0; t < tubes.size(); ++t) {
    tubes[t].m_nSegment = -1;
    int start = -1;
    int end = -1;
    if (tubeOut[t] || !ends(tubes[t], u"tube", t, start, end))
      continue;
    if (!FiniteInRoute(manager, tubes[t].m_start) || !FiniteInRoute(manager, tubes[t].m_end)) {
      reason = named(tubes[t], u"tube", t) + u" lies too far from the route's origin";
      Skip(reason, __LINE__);
      continue;
    }
    KyrEntityGeometry line;
    line.setLine(tubes[t].m_start, tubes[t].m_end);
    add(line, start, end, named(tubes[t], u"tube", t), tubes[t].m_nSegment);
  }
  std::vector<PdmsBend>& bends = branch.m_bends;
  for (size_t b = 0; b < bends.size(); ++b) {
    bends[b].m_nSegment = -1;
    int start = -1;
    int end = -1;
    if (bendOut[b] || !ends(bends[b], u"bend", b, start, end))
      continue;
    KyGeCircArc3d arc;
    const PdmsBend& bend = bends[b];
    if (!BendArc(bend, m_dPointTol, arc) || !FiniteInRoute(manager, arc.center())) {
      reason = named(bend, u"bend", b) + u" gets no arc: its tangents are collinear or do not meet";
      Skip(reason, __LINE__);
      continue;
    }
    // The bend is made as the file gives it, or named: its two tangents of one length, its radius
    // R the distance of its ends from the centre the tangents give (an arc of another radius
    // would not end at its points), and that centre within the drawing's reach.
    const double startTangent = bend.m_start.distanceTo(bend.m_corner);
    const double endTangent = bend.m_end.distanceTo(bend.m_corner);
    const double radius = bend.m_start.distanceTo(arc.center());
    if (!(std::fabs(startTangent - endTangent) <= m_dPointTol))
      reason.Format(u"%s has tangents of unequal lengths: its start lies %.10g and its end %.10g from its corner",
                    static_cast<const WCHAR*>(named(bend, u"bend", b)), startTangent, endTangent);
    else if (!(std::fabs(radius - bend.m_dRadius) <= m_dPointTol))
      reason.Format(u"%s has the radius R %.10g where its tangents give %.10g",
                    static_cast<const WCHAR*>(named(bend, u"bend", b)), bend.m_dRadius, radius);
    else if (!WithinDrawingReach(arc.center()))
      reason.Format(u"%s has its centre beyond the drawing's reach (more than %.0f from the origin on an axis)",
                    static_cast<const WCHAR*>(named(bend, u"bend", b)), kPipeDrawingReach);
    else
      reason.Empty();
    if (!reason.IsEmpty()) {
      Skip(reason, __LINE__);
      continue;
    }
    KyrEntityGeometry geometry;
    geometry.setArc(arc);
    add(geometry, start, end, named(bend, u"bend", b), bends[b].m_nSegment);
  }
  return added;
}

void CKyPDMSTool::JudgeJoins(const PdmsBranch& branch, std::vector<char>& tubeOut, std::vector<char>& bendOut,
                             const std::function<KyrStringW(const PdmsElement&, const WCHAR*, size_t)>& named) {
  // Each tube or bend at a node, with the way it leaves the node: a tube towards its other end,
  // a bend along its tangent (towards its corner).
  struct Leaving {
    int kind;
    size_t index;
    KyGeVector3d direction;
  };
  std::vector<Leaving> leaving;
  const auto unit = [](const KyGeVector3d& v, KyGeVector3d& out) {
    const double length = v.length();
    if (!(length > 0.0) || !std::isfinite(length))
      return false;
    out = v / length;
    return true;
  };
  const auto same = [](const KyGeVector3d& a, const KyGeVector3d& b) {
    return std::fabs(a.x - b.x) <= kTubeRunTangentTol && std::fabs(a.y - b.y) <= kTubeRunTangentTol &&
           std::fabs(a.z - b.z) <= kTubeRunTangentTol;
  };
  const auto left = [&](const Leaving& l) -> char& {
    return l.kind == PDMS_TUBE ? tubeOut[l.index] : bendOut[l.index];
  };
  const auto name = [&](const Leaving& l) {
    return l.kind == PDMS_TUBE ? named(branch.m_tubes[l.index], u"tube", l.index)
                               : named(branch.m_bends[l.index], u"bend", l.index);
  };
  for (size_t n = 0; n < branch.m_nodes.size(); ++n) {
    const PdmsNode& node = branch.m_nodes[n];
    leaving.clear();
    for (const PdmsNodeRef& ref : node.m_references) {
      if (ref.m_nKind != PDMS_TUBE && ref.m_nKind != PDMS_BEND)
        continue;
      const size_t index = static_cast<size_t>(ref.m_nIndex);
      const PdmsElement& part = branch.Element(ref.m_nKind, index);
      // An element with both ends here is named as such where its segment is made.
      if (part.m_nStartNode == part.m_nEndNode)
        continue;
      const bool atStart = part.m_nStartNode == static_cast<int>(n);
      const KyGePoint3d here = atStart ? part.m_start : part.m_end;
      const KyGePoint3d toward = ref.m_nKind == PDMS_TUBE ? (atStart ? part.m_end : part.m_start)
                                                          : static_cast<const PdmsBend&>(part).m_corner;
      Leaving l{ref.m_nKind, index, KyGeVector3d()};
      if (unit(toward - here, l.direction))
        leaving.push_back(l);
    }
    // Two that leave the node the same way lie over each other: the later one is left out.
    for (size_t j = 1; j < leaving.size(); ++j)
      for (size_t i = 0; i < j; ++i)
        if (!left(leaving[i]) && !left(leaving[j]) && same(leaving[i].direction, leaving[j].direction)) {
          left(leaving[j]) = 1;
          const PdmsElement& under = branch.Element(leaving[i].kind, leaving[i].index);
          KyrStringW over;
          over.Format(u" lies over element %d (%s %d)", under.m_nElement,
                      leaving[i].kind == PDMS_TUBE ? u"tube" : u"bend", static_cast<int>(leaving[i].index) + 1);
          Skip(name(leaving[j]) + over, __LINE__);
        }
    // Where a bend meets one other tube or bend, it runs on from it along its tangent.
    const Leaving* kept[3] = {};
    size_t count = 0;
    for (const Leaving& l : leaving)
      if (!left(l) && count < 3)
        kept[count++] = &l;
    if (count != 2 || (kept[0]->kind != PDMS_BEND && kept[1]->kind != PDMS_BEND))
      continue;
    if (!same(kept[0]->direction, -kept[1]->direction)) {
      const Leaving& bend = kept[1]->kind == PDMS_BEND ? *kept[1] : *kept[0];
      left(bend) = 1;
      Skip(name(bend) + u": its tangents do not run on from the tubes at its ends", __LINE__);
    }
  }
  // Tubes that lie over each other along part of their length without a node they share: the later
  // one is left out. Swept along the axis on which the tubes spread most: two that overlap
  // overlap there too.
  const std::vector<PdmsTube>& tubes = branch.m_tubes;
  KyGePoint3d low(HUGE_VAL, HUGE_VAL, HUGE_VAL), high(-HUGE_VAL, -HUGE_VAL, -HUGE_VAL);
  for (const PdmsTube& t : tubes) {
    low.set(std::min({low.x, t.m_start.x, t.m_end.x}), std::min({low.y, t.m_start.y, t.m_end.y}),
            std::min({low.z, t.m_start.z, t.m_end.z}));
    high.set(std::max({high.x, t.m_start.x, t.m_end.x}), std::max({high.y, t.m_start.y, t.m_end.y}),
             std::max({high.z, t.m_start.z, t.m_end.z}));
  }
  const KyGeVector3d spread = high - low;
  const int axis = spread.x >= spread.y && spread.x >= spread.z ? 0 : spread.y >= spread.z ? 1 : 2;
  const auto along = [axis](const KyGePoint3d& p) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; };
  std::vector<size_t> order(tubes.size());
  for (size_t t = 0; t < order.size(); ++t)
    order[t] = t;
  const auto from = [&](size_t t) { return std::min(along(tubes[t].m_start), along(tubes[t].m_end)); };
  const auto to = [&](size_t t) { return std::max(along(tubes[t].m_start), along(tubes[t].m_end)); };
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return from(a) < from(b); });
  // Whether the later tube lies over the earlier: on its line, and sharing more than the
  // tolerance of its length.
  const auto over = [&](size_t earlier, size_t later) {
    const PdmsTube& a = tubes[earlier];
    const PdmsTube& b = tubes[later];
    const double tol = std::max(a.m_dPrecision, b.m_dPrecision);
    const KyGeVector3d d = a.m_end - a.m_start;
    const double length = d.length();
    if (!(length > tol) || !std::isfinite(length))
      return false;
    const KyGeVector3d u = d / length;
    const auto off = [&](const KyGePoint3d& p) { return (p - a.m_start).crossProduct(u).length(); };
    if (off(b.m_start) > tol || off(b.m_end) > tol)
      return false;
    const double s0 = (b.m_start - a.m_start).dotProduct(u);
    const double s1 = (b.m_end - a.m_start).dotProduct(u);
    return std::min(length, std::max(s0, s1)) - std::max(0.0, std::min(s0, s1)) > tol;
  };
  std::vector<size_t> active;
  for (const size_t j : order) {
    const double start = from(j);
    active.erase(std::remove_if(active.begin(), active.end(), [&](size_t i) { return to(i) < start - 1.0; }),
                 active.end());
    if (!tubeOut[j])
      for (const size_t i : active) {
        const size_t earlier = std::min(i, j);
        const size_t later = std::max(i, j);
        if (tubeOut[earlier] || tubeOut[later] || !over(earlier, later))
          continue;
        tubeOut[later] = 1;
        KyrStringW text;
        text.Format(u" lies over element %d (tube %d)", tubes[earlier].m_nElement, static_cast<int>(earlier) + 1);
        Skip(named(tubes[later], u"tube", later) + text, __LINE__);
        if (later == j)
          break;
      }
    active.push_back(j);
  }
}

bool CKyPDMSTool::SelectCategoryEntry(FittingCategory& category, const DbId& key) {
  int found = -1;
  for (int e = 0; e < category.m_entries.GetSize() && found < 0; ++e)
    if (category.m_entries[e].m_idReference == key)
      found = e;
  if (found < 0)
    return false;
  for (int e = 0; e < category.m_entries.GetSize(); ++e)
    category.m_entries[e].m_nState = e == found ? 1 : 4;
  return true;
}

bool CKyPDMSTool::SelectBranchPipeline(kyrCmdPiping& command) {
  command.PartInfos().RemoveAll();
  PipelineSettings& settings = command.RouteManager().GetPipelineSettings();
  // Each of the weld joint's three parts: chosen in its category and read, or said which is not
  // there (the import builds with what there is; a catalogue without the tube builds no tube).
  struct Wanted {
    int category;
    unsigned long long key;
    const WCHAR* what;
    bool chosen = false;
    bool read = false;
  } wanted[3] = {{1, kWeldTubeKey, u"tube type"}, {3, kWeldTeeKey, u"tee"}, {26, kWeldBendKey, u"bend"}};
  for (int c = 0; c < settings.m_categories.GetSize(); ++c) {
    FittingCategory& category = settings.m_categories[c];
    for (Wanted& w : wanted)
      if (category.m_nId == w.category && !w.chosen && SelectCategoryEntry(category, KeyOf(w.key))) {
        w.chosen = true;
        w.read = w.category == 1 ? command.FindTubeType(KeyOf(w.key)) >= 0
                                 : command.FindPartInfo(KeyOf(w.key), w.category, false) >= 0;
      }
  }
  for (const Wanted& w : wanted) {
    // A part there but not read is the build's to name, at the runs or points it could not build.
    if (w.chosen)
      continue;
    KyrStringW text;
    text.Format(u"the catalogue's weld joint has no %s %016llX in its category %d", w.what, w.key, w.category);
    if (std::find(m_catalogueNotes.begin(), m_catalogueNotes.end(), text) == m_catalogueNotes.end()) {
      m_catalogueNotes.push_back(text);
      TraceWarning(text, __LINE__);
    }
  }
  return wanted[0].chosen && wanted[1].chosen && wanted[2].chosen;
}

void CKyPDMSTool::NameBuildGaps(const PdmsBranch& branch, const kyrCmdPiping& command, bool built) {
  // The element each segment was made of.
  std::unordered_map<int, std::pair<int, size_t>> madeOf;
  for (size_t t = 0; t < branch.m_tubes.size(); ++t)
    if (branch.m_tubes[t].m_nSegment >= 0)
      madeOf[branch.m_tubes[t].m_nSegment] = {PDMS_TUBE, t};
  for (size_t b = 0; b < branch.m_bends.size(); ++b)
    if (branch.m_bends[b].m_nSegment >= 0)
      madeOf[branch.m_bends[b].m_nSegment] = {PDMS_BEND, b};
  const WCHAR* name = branch.m_strName;
  for (const BuildGap& gap : command.BuildGaps()) {
    KyrStringW elements;
    int count = 0;
    for (const int segment : gap.segments) {
      const auto found = madeOf.find(segment);
      if (found == madeOf.end())
        continue;
      const auto [kind, index] = found->second;
      const PdmsElement& part = branch.Element(kind, index);
      if (count < 3) {
        KyrStringW one;
        one.Format(u"%selement %d (%s %d)", count ? u", " : u"", part.m_nElement, kind == PDMS_TUBE ? u"tube" : u"bend",
                   static_cast<int>(index) + 1);
        elements += one;
      } else if (count == 3) {
        elements += u", ...";
      }
      ++count;
    }
    // A route refused whole is named by branch below (ImportMessage): its elements count.
    if (!built) {
      m_nSkipped += count;
      continue;
    }
    KyrStringW reason;
    reason.Format(u"Branch <%s>: no tube was built along %s: %s", name, static_cast<const WCHAR*>(elements),
                  static_cast<const WCHAR*>(gap.reason));
    SkipItems(reason, count, __LINE__);
  }
  const KyrIntArray& points = command.BuildFailedPoints();
  for (int i = 0; i < points.GetSize(); ++i) {
    KyRoutePoint point;
    KyGePoint3d at;
    if (!command.RouteManager().GetPoint(points[i], point) || !point.m_geometry.getPoint(at))
      continue;
    KyrStringW reason;
    reason.Format(u"Branch <%s>: no fitting could be placed at (%.10g, %.10g, %.10g)", name, at.x, at.y, at.z);
    SkipItems(reason, 0, __LINE__);
  }
  // A corner left without its fitting: no item of the file is lost, but the user is told where and
  // why, and the summary counts it.
  for (const auto& [pointId, why] : command.BareCorners()) {
    KyRoutePoint point;
    KyGePoint3d at;
    if (!command.RouteManager().GetPoint(pointId, point) || !point.m_geometry.getPoint(at))
      continue;
    ++m_nBareCorners;
    KyrStringW reason;
    reason.Format(u"Branch <%s>: the corner at (%.10g, %.10g, %.10g) has no fitting: %s", name, at.x, at.y, at.z,
                  static_cast<const WCHAR*>(why));
    SkipItems(reason, 0, __LINE__);
  }
  for (const BuildFault& fault : command.BuildFaults()) {
    ++m_nBuildFaults;
    KyrStringW reason;
    reason.Format(u"Branch <%s>: %s", name, static_cast<const WCHAR*>(fault.what));
    SkipItems(reason, 0, __LINE__);
  }
}

int CKyPDMSTool::BuildBranchRoute() {
  int built = 0;
  m_bNoWeldJoint = false;
  m_catalogueNotes.clear();
  m_nBuildFaults = 0;
  m_nBareCorners = 0;
  m_nRefused = 0;
  m_strRefused.Empty();
  m_bRefusedTooLong = false;
  m_nRoutes = 0;
  m_nTubes = 0;
  // The host's progress bar: one step a branch, closed however the build ends.
  struct Progress {
    IKyProgress* bar = gpKyContext ? gpKyContext->getProgress(0, 0) : nullptr;
    Progress() = default;
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    ~Progress() {
      if (bar) {
        bar->close();
        bar->Release();
      }
    }
  } progress;
  if (progress.bar)
    progress.bar->setRange(0, static_cast<int>(m_branches.size()));
  for (PdmsBranch& branch : m_branches) {
    if (progress.bar)
      progress.bar->step();
    const WCHAR* name = branch.m_strName;
    KyrStringW text;
    if (branch.m_tubes.empty()) {
      text.Format(u"%s <%s> hasn't tubes!", u"Branch", name);
      TraceError(text, __LINE__);
      // Its bends would be lost without a word: each is named and counted.
      if (!branch.m_bends.empty()) {
        KyrStringW elements;
        for (size_t b = 0; b < branch.m_bends.size() && b < 4; ++b) {
          KyrStringW one;
          if (b == 3)
            one = u", ...";
          else
            one.Format(u"%selement %d (bend %d)", b ? u", " : u"", branch.m_bends[b].m_nElement,
                       static_cast<int>(b) + 1);
          elements += one;
        }
        KyrStringW reason;
        reason.Format(u"Branch <%s> has no tube, so no route: its bends are not built (%s)", name,
                      static_cast<const WCHAR*>(elements));
        SkipItems(reason, static_cast<int>(branch.m_bends.size()), __LINE__);
      }
      continue;
    }
    double diameter = 0.0;
    double wall = 0.0;
    if (!GetBranchTubeSize(branch, diameter, wall)) {
      text.Format(u"%s <%s> contains fittings with different Diameter\\Thickness of tubes!", u"Branch", name);
      TraceWarning(text, __LINE__);
    }
    std::unique_ptr<kyrCmdPiping> command(new kyrCmdPiping);
    // A catalogue that cannot be read leaves the command's copy empty: no weld joint, below.
    command->LoadJointCatalogue();
    KyRouteManager& manager = command->RouteManager();
    PipelineSettings& settings = manager.GetPipelineSettings();
    const KyrArray<PipelineSettings>& catalogue = *command->Catalogue();
    for (int i = 0; i < catalogue.GetSize(); ++i)
      if (catalogue[i].m_nPipelineType == kWeldJoint) {
        settings = catalogue[i];
        break;
      }
    if (settings.m_nPipelineType != kWeldJoint) {
      TraceError(KyrStringW(u"WeldJoint Pipeline is not found in database!"), __LINE__);
      m_bNoWeldJoint = true;
      return 0;
    }
    settings.m_strName = branch.m_strName;
    settings.m_dDiameter = diameter;
    settings.m_dWall = wall;

    const PdmsAxes axes = ComputeBranchAxes(branch);
    command->StartInUcs(axes.m_origin, axes.m_x, axes.m_y, axes.m_z);
    manager.SetBaseCoordinateSystem(axes.m_origin, axes.m_x, axes.m_y, axes.m_z);
    if (AddBranchGeometry(branch, manager, axes) == 0) {
      // Every tube and bend was left out (and counted): a route of bare points would be stored
      // with nothing built along it.
      text.Format(u"Branch <%s>: none of its tubes and bends could be placed, no route is made", name);
      TraceError(text, __LINE__);
      continue;
    }
    command->SyncWithHost();
    SelectBranchPipeline(*command);
    // The route is stored even when some parts could not be built: the import names them by
    // branch and element, and the stored route lets the user build them again.
    command->SetBuildReport(false);
    const bool builtAll = command->BuildAll();
    NameBuildGaps(branch, *command, builtAll);
    if (!builtAll) {
      text.Format(u"Branch <%s>: the route was refused before its parts were built", name);
      TraceWarning(text, __LINE__);
      // The user is told in the import's box: a route stored without its parts is no success.
      if (m_nRefused++ == 0) {
        m_strRefused = name;
        m_bRefusedTooLong = (manager.GetHeader().m_dwFlags & KYRROUTE_WARN_LONG_PATHS) != 0;
      }
    } else if (command->BuildLeftParts()) {
      text.Format(u"Branch <%s>: not every part of the route could be built", name);
      TraceWarning(text, __LINE__);
    }
    if (FAILED(SaveRouteToEntity(command.get()))) {
      text.Format(u"Branch <%s>: the route could not be stored", name);
      TraceError(text, __LINE__);
      continue;
    }
    ++built;
    m_nRoutes = built;
    m_nTubes += manager.GetFittingData().m_partLinks.GetCount();
  }
  return built;
}

KyrStringW CKyPDMSTool::SummaryLine() const {
  KyrStringW text;
  text.Format(u"PDMS import of %s: %d branches read, %d routes made, %d tubes built, %d items skipped",
              static_cast<const WCHAR*>(m_strFile), static_cast<int>(m_branches.size()), m_nRoutes, m_nTubes,
              m_nSkipped);
  if (m_nBareCorners > 0) {
    KyrStringW corners;
    corners.Format(u", %d corners without a fitting", m_nBareCorners);
    text += corners;
  }
  text += u".";
  return text;
}

KyrStringW CKyPDMSTool::ImportMessage(int result) const {
  KyrStringW text;
  if (result < 0) {
    text.Format(u"The file %s was not imported: %s.", static_cast<const WCHAR*>(m_strFile),
                m_strReason.IsEmpty() ? u"it cannot be read" : static_cast<const WCHAR*>(m_strReason));
  } else if (m_bNoWeldJoint) {
    // The user cannot see the trace: without this the import would end without a word.
    text.Format(u"The file %s was not imported: the tube-joint catalogue of the host database (KYR "
                u"System/Pipe_Route_Fittings_References) has no weld joint.",
                static_cast<const WCHAR*>(m_strFile));
  } else if (m_nSkipped > 0 || m_nNamed > 0) {
    // Each item named, so that the user finds it in the file; a long list ends with how many more
    // the trace names.
    KyrStringW items;
    for (const KyrStringW& item : m_skipped) {
      if (!items.IsEmpty())
        items += u"; ";
      items += item;
    }
    if (items.IsEmpty())
      items = m_strReason;
    if (m_nNamed > static_cast<int>(m_skipped.size()) && !m_skipped.empty()) {
      KyrStringW more;
      more.Format(u"; and %d more, named in the trace", m_nNamed - static_cast<int>(m_skipped.size()));
      items += more;
    }
    if (m_nSkipped > 0)
      text.Format(u"%d items of the file %s were skipped: %s.", m_nSkipped, static_cast<const WCHAR*>(m_strFile),
                  static_cast<const WCHAR*>(items));
    else
      text.Format(u"Not all of the file %s was built: %s.", static_cast<const WCHAR*>(m_strFile),
                  static_cast<const WCHAR*>(items));
  }
  if (result >= 0 && !m_bNoWeldJoint && !m_catalogueNotes.empty()) {
    KyrStringW notes;
    for (const KyrStringW& note : m_catalogueNotes) {
      if (!notes.IsEmpty())
        notes += u"; ";
      notes += note;
    }
    if (!text.IsEmpty())
      text += u" ";
    text += u"The catalogue: ";
    text += notes;
    text += u".";
  }
  if (result >= 0 && m_nRefused > 0) {
    KyrStringW refused;
    const WCHAR* why = m_bRefusedTooLong ? u"too long tube runs" : u"the check before the build refused it";
    if (m_nRefused == 1)
      refused.Format(u"The route of branch <%s> was stored but not built: %s.", static_cast<const WCHAR*>(m_strRefused),
                     why);
    else
      refused.Format(u"The routes of %d branches were stored but not built; the first, <%s>: %s.", m_nRefused,
                     static_cast<const WCHAR*>(m_strRefused), why);
    if (!text.IsEmpty())
      text += u" ";
    text += refused;
  }
  return text;
}

bool ChooseXmlFile(CKyPDMSTool* tool, HWND parent) {
  if (!tool)
    return false;
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = parent;
  ofn.lpstrFilter = u"XML files\0*.xml\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = gPdmsFileBuffer;
  ofn.nMaxFile = sizeof(gPdmsFileBuffer) / sizeof(gPdmsFileBuffer[0]);
  ofn.Flags = OFN_ENABLESIZING | OFN_LONGNAMES | OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
  if (!GetOpenFileNameW(&ofn)) {
    // A path too long for the buffer fails the dialog (and leaves a length in the buffer): a
    // cancel, never a cut path.
    if (CommDlgExtendedError() == FNERR_BUFFERTOOSMALL)
      gPdmsFileBuffer[0] = 0;
    tool->m_strFile.Empty();
    return false;
  }
  tool->m_strFile = gPdmsFileBuffer;
  return true;
}

namespace {

void RunImport() {
  CKyPDMSTool tool;
  if (FAILED(tool.m_hrCreate))
    return;
  const HWND parent = gpKyContext ? gpKyContext->getMainWindow() : nullptr;
  if (!ChooseXmlFile(&tool, parent))
    return;
  const int result = tool.Import();
  if (result >= 0) {
    tool.BuildBranchRoute();
    // What the run made, in the host's log: an import that made or left out anything ends with
    // it, whatever the box says (a file with nothing to import still shows nothing).
    if (gpKyContext && (tool.m_nRoutes > 0 || tool.m_nSkipped > 0 || tool.m_nNamed > 0))
      gpKyContext->logMessage(tool.SummaryLine());
  }
  // One message for the whole run: a refused file, or what was skipped reading or building.
  const KyrStringW message = tool.ImportMessage(result);
  if (!message.IsEmpty())
    ::MessageBoxW(parent, message, u"Velmara", MB_OK | MB_ICONWARNING);
}

} // namespace

void ImportPdmsTubes(KYRVariant*) {
  // The document object needs COM on this thread; a host that has it already keeps it.
  const HRESULT com = CoInitialize(nullptr);
  RunImport();
  if (SUCCEEDED(com))
    CoUninitialize();
}
