// The import of pipelines from a PDMS XML file: the command "ImportPDMStubes" and the import
// tool. The file is read through the platform's XML document into branches of parts and the
// nodes where the parts meet; each branch becomes a weld-joint route (points, lines and arcs)
// whose tubes and fittings the routing command builds in the active assembly, stored in a
// route entity named after it.
#pragma once

#include <windows.h>

#include <KyGePoint3d.h>
#include <KyGeVector3d.h>
#include <KyrString.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class KYRVariant;
class KyRouteManager;
class kyrCmdPiping;
struct FittingCategory;
class DbId;
struct IXMLDOMDocument;
struct IXMLDOMNode;
struct IXMLDOMNamedNodeMap;

// Part kinds of a PDMS element type.
enum PdmsPartKind {
  PDMS_UNKNOWN = 0,
  PDMS_TUBE = 1,
  PDMS_BEND = 2,
  PDMS_VALVE = 3,
  PDMS_TEE = 4,
  PDMS_CAP = 5,
  PDMS_OLET = 6,
  PDMS_REDUCER = 7
};

// The common part of every imported element: kind, start and end point. Each kind of 1 to 7
// has its own record below with its sizes; an unknown type text gets a bare element of kind 0.
struct PdmsElement {
  PdmsElement() = default;
  explicit PdmsElement(int kind) : m_nKind(kind) {}
  PdmsElement(const PdmsElement&) = default;
  PdmsElement& operator=(const PdmsElement&) = default;
  // The import owns a classified element through its base until the element is copied into its
  // branch's list.
  virtual ~PdmsElement() = default;

  int m_nKind = PDMS_UNKNOWN;
  KyGePoint3d m_start{0, 0, 0};
  KyGePoint3d m_end{0, 0, 0};
  // The branch's nodes at the two ends, as the import registered them (-1: look them up): the
  // geometry then finds its nodes without a search.
  int m_nStartNode = -1;
  int m_nEndNode = -1;
  // The element's number in its branch as the file gives it (from 1; 0: not read from a file),
  // by which a skipped element is named.
  int m_nElement = 0;
  // The route segment made of a tube or bend (-1: none), by which the build's gaps are named.
  int m_nSegment = -1;
  // How far the file's numbers of the element may lie from the values they stand for: half a
  // unit of the last digit of its most precise number (start, end, corner, outlet, radius),
  // never below 1e-4. An element not read from a file keeps the exact rule's 1e-4.
  double m_dPrecision = 1e-4;
};

// Half a unit of the last digit the number's text writes ("1913.40": 0.005, "2000": 0.5,
// "1.5e2": 5); 0 for a text that is no number.
double PdmsNumberPrecision(const WCHAR* text);

struct PdmsTube : PdmsElement {
  PdmsTube() : PdmsElement(PDMS_TUBE) {}
  double m_dDiameter = 0.0;
  double m_dWall = 0.0;
};

struct PdmsBend : PdmsElement {
  PdmsBend() : PdmsElement(PDMS_BEND) {}
  KyGePoint3d m_corner{0, 0, 0}; // where the tangents at start and end meet ("Pos")
  double m_dDiameter = 0.0;
  double m_dWall = 0.0;
  double m_dRadius = 0.0; // "radi"
};

struct PdmsValve : PdmsElement {
  PdmsValve() : PdmsElement(PDMS_VALVE) {}
  double m_dDiameter = 0.0;
  double m_dWall = 0.0;
};

struct PdmsTee : PdmsElement {
  PdmsTee() : PdmsElement(PDMS_TEE) {}
  KyGePoint3d m_outlet{0, 0, 0}; // "PosOut"
  double m_dDiameter = 0.0;
  double m_dWall = 0.0;
  double m_dOutletDiameter = 0.0; // "diaOut"
  double m_dOutletWall = 0.0;     // "thkOut"
};

struct PdmsCap : PdmsElement {
  PdmsCap() : PdmsElement(PDMS_CAP) {}
  double m_dDiameter = 0.0;
};

struct PdmsOlet : PdmsElement {
  PdmsOlet() : PdmsElement(PDMS_OLET) {}
  double m_dDiameter = 0.0;
  double m_dWall = 0.0;
};

struct PdmsReducer : PdmsElement {
  PdmsReducer() : PdmsElement(PDMS_REDUCER) {}
  double m_dInletDiameter = 0.0;  // "india"
  double m_dInletWall = 0.0;      // "inthk"
  double m_dOutletDiameter = 0.0; // "outdia", else the inlet diameter
  double m_dOutletWall = 0.0;     // "outthk"
};

// The kind record of the kind (1 to 7), or a bare element of kind 0 for any other kind. Owned:
// the element is freed with FreePdmsElement once it has been copied into its list.
std::unique_ptr<PdmsElement> NewPdmsElement(int kind);
void FreePdmsElement(std::unique_ptr<PdmsElement>& element);

// The element's own values in the file's order (tube d, s; bend corner X, Y, Z, d, s, R; valve
// d, s; tee outlet X, Y, Z, d, s, outlet d, outlet s; cap d; olet d, s; reducer inlet d, inlet
// s, outlet d, outlet s): their addresses, and the number of them (0 for kind 0).
int PdmsElementValues(PdmsElement& element, double* values[7]);
int PdmsElementValues(const PdmsElement& element, const double* values[7]);

// One element that ends at a node: its kind and its index in the branch's list of that kind.
struct PdmsNodeRef {
  int m_nKind = 0;
  int m_nIndex = 0;
};

// A point where elements of a branch meet: the elements that start or end here, in the order
// in which the import met them, and the route point made for it.
struct PdmsNode {
  // Each coordinate of the node's position within 1e-4 of the probe's, bounds included.
  static bool HasPoint(const PdmsNode& node, const PdmsNode& probe);

  KyGePoint3d m_position{0, 0, 0};
  std::vector<PdmsNodeRef> m_references;
  int m_nPointId = -1;
};

// The nodes of a branch, unique by position: two points are one node when each coordinate
// differs by at most the tolerance, and the first such node in insertion order wins. A grid of
// cells of the tolerance's size answers that in constant time.
class PdmsNodeRegistry {
public:
  explicit PdmsNodeRegistry(double tolerance = 1e-4) : m_dTol(tolerance) {}
  // The index of the first node matching the position, or -1.
  int Find(const KyGePoint3d& position, const std::vector<PdmsNode>& nodes) const;
  // Adds the reference to the matching node, or appends a new node; answers the node's index.
  int Register(const KyGePoint3d& position, int kind, int index, std::vector<PdmsNode>& nodes);
  // Room for that many nodes made at once: grown one node at a time, the map and the lists
  // would be copied again and again among the many small blocks of the document's tree.
  void Reserve(size_t nodes);

private:
  struct Cell {
    std::int64_t x, y, z;
    bool operator==(const Cell&) const = default;
  };
  struct CellHash {
    size_t operator()(const Cell& c) const noexcept;
  };
  std::int64_t CellOf(double v) const noexcept;

  double m_dTol;
  // Each cell's nodes in insertion order: the first and the last, and after each node the next
  // one of its cell (-1 ends the chain).
  std::unordered_map<Cell, std::pair<int, int>, CellHash> m_cells;
  std::vector<int> m_next;
  // One bit per cell hash (modulo its size) set for every cell that holds a node: a search
  // probes up to eight cells (one or two on each axis), mostly empty, and the bits, which stay in
  // cache, turn most of them away before the map. Grown with the cells, so that few bits are set.
  std::vector<std::uint64_t> m_occupied;
  bool MayHold(size_t hash) const noexcept;
  void MarkOccupied(size_t hash);
};

struct PdmsBranch {
  KyrStringW m_strName;
  std::vector<PdmsTube> m_tubes;
  std::vector<PdmsBend> m_bends;
  std::vector<PdmsValve> m_valves;
  std::vector<PdmsTee> m_tees;
  std::vector<PdmsCap> m_caps;
  std::vector<PdmsOlet> m_olets;
  std::vector<PdmsReducer> m_reducers;
  std::vector<PdmsNode> m_nodes;
  PdmsNodeRegistry m_registry;

  // The number of elements of the kind (1 to 7; 0 for any other) and one of them.
  size_t ElementCount(int kind) const;
  const PdmsElement& Element(int kind, size_t index) const;
};

// A branch's origin and axes.
struct PdmsAxes {
  KyGePoint3d m_origin{0, 0, 0};
  KyGeVector3d m_x{1, 0, 0};
  KyGeVector3d m_y{0, 1, 0};
  KyGeVector3d m_z{0, 0, 1};
};

class CKyPDMSTool {
public:
  // Creates the XML document from "Microsoft.xmldom"; m_hrCreate is E_UNEXPECTED without it.
  CKyPDMSTool();
  virtual ~CKyPDMSTool();
  CKyPDMSTool(const CKyPDMSTool&) = delete;
  CKyPDMSTool& operator=(const CKyPDMSTool&) = delete;

  // Reads the file into branches: 1 when every pipe was walked, E_UNEXPECTED without document
  // or path, E_FAIL when the file does not load, or the failing result of listing or counting.
  int Import();
  // Makes, builds and stores one weld-joint route per branch: the number of routes stored, or
  // 0 when the catalogue has no weld-joint pipeline (m_bNoWeldJoint). A branch without tubes, or
  // none of whose tubes and bends can be placed, gets no route.
  int BuildBranchRoute();

  HRESULT GetAttributeText(IXMLDOMNamedNodeMap* map, const WCHAR* name, KyrStringW& text);
  HRESULT ReadPointAttribute(IXMLDOMNode* node, const WCHAR* child, const std::vector<const WCHAR*>& names,
                             std::vector<KyrStringW>& texts);
  HRESULT ReadElementGeometry(IXMLDOMNode* node, PdmsElement* element);
  // True when the branch's parts have one diameter and one wall; both are the first collected.
  bool GetBranchTubeSize(const PdmsBranch& branch, double& diameter, double& wall) const;
  PdmsAxes ComputeBranchAxes(const PdmsBranch& branch) const;
  // A route point per node (with the branch's axes), a line per tube and an arc per bend, in
  // world coordinates; each node keeps its point's id. A node or segment that cannot be made
  // finite, a tube or bend with both ends on one node, and a bend whose tangents are collinear
  // or do not meet are skipped with a trace. Answers the number of segments added.
  int AddBranchGeometry(PdmsBranch& branch, KyRouteManager& manager, const PdmsAxes& axes);
  // Selects the weld joint's tube, tee and bend in their categories and asks the command for
  // their part descriptions; true when all three were there. Each the catalogue lacks is kept in
  // m_catalogueNotes, which the import's box says.
  bool SelectBranchPipeline(kyrCmdPiping& command);
  // The entry of the key in state 1 and every other entry of the category in state 4; false,
  // the category unchanged, when it has no entry of that key.
  static bool SelectCategoryEntry(FittingCategory& category, const DbId& key);

  // The message for the user after an import that was refused, skipped elements or found no
  // weld joint in the catalogue to build with; empty when the file was read and built whole.
  // Skipped items are named one by one, the first kImportMessageItems of them.
  KyrStringW ImportMessage(int result) const;
  static constexpr int kImportMessageItems = 50;
  // The line that ends an import that made a route or left out an item, in the host's log:
  // branches read, routes made, tubes built, items skipped, and the corners left without a
  // fitting when there are any.
  KyrStringW SummaryLine() const;

  HRESULT m_hrCreate = E_UNEXPECTED;
  KyrStringW m_strFile;
  IXMLDOMDocument* m_pDocument = nullptr;
  std::vector<PdmsBranch> m_branches;
  double m_dPointTol = 1e-4;
  double m_dVectorTol = 1e-4;
  // Items of the file left out by the last import and build, each counted once: elements, and
  // branches without a name (their elements are not read). A branch left without a route
  // because all its elements were left out adds nothing to their count. And the first reason;
  // and each skipped item's reason (branch, element and why), which the import's box lists.
  int m_nSkipped = 0;
  KyrStringW m_strReason;
  std::vector<KyrStringW> m_skipped;
  // What the last build made: branches read, routes stored and tubes built, for the summary line.
  int m_nRoutes = 0;
  int m_nTubes = 0;
  // The last build stopped at a catalogue without a weld-joint pipeline.
  bool m_bNoWeldJoint = false;
  // Branches whose route the build refused (stored, nothing built): their count, the first one's
  // name, and whether that one was refused for too long tube runs (route warning 0x4000000).
  int m_nRefused = 0;
  KyrStringW m_strRefused;
  bool m_bRefusedTooLong = false;

  // What the catalogue lacks of the weld joint's three parts (tube type, tee, bend), each said
  // once in the import's box.
  std::vector<KyrStringW> m_catalogueNotes;
  // How many reasons were named (listed or beyond the list): an item may be named without being
  // counted (a point left without a fitting), and one reason may count many items.
  int m_nNamed = 0;
  // What the last build's checks of the whole found beyond the runs they named (CheckRouteBuild):
  // named all the same, and none when the builder is sound.
  int m_nBuildFaults = 0;
  // The corners the last build left without their fitting (named, no item of the file).
  int m_nBareCorners = 0;

private:
  // A left-out item: traced, counted, and its reason kept when it is the first.
  void Skip(const KyrStringW& reason, int line);
  // The same for a reason that stands for that many items of the file (0: none, such as a
  // point left without a fitting).
  void SkipItems(const KyrStringW& reason, int items, int line);
  // The runs the branch's build left without a tube, named by branch and element with why (each
  // element counted as skipped), the points left without a fitting, and what the check of the
  // whole build found; for a route refused whole (built false), only its elements counted.
  void NameBuildGaps(const PdmsBranch& branch, const kyrCmdPiping& command, bool built);
  // The same for what is no item of the file (a node): traced and kept, not counted.
  void Note(const KyrStringW& reason, int line);
  void TraceDomError(const WCHAR* prefix, int line);
  // The joins of the branch's tubes and bends at its nodes: of two that leave a node the same
  // way the later lies over the earlier, and a bend that meets one other tube or bend at a node
  // runs on from it along its tangent (else it is no bend of that line). What breaks either is
  // marked left out and named.
  // Each bend built as one bend of its file's R: its corner, ends and R reconciled within the
  // precision of the numbers that write them, carried through the tangent geometry, with its ends
  // (and the nodes there) moved to where its arc meets its tangents and the tubes beside it
  // following. A bend that cannot be reconciled is marked left out and named.
  void ReconcileBends(PdmsBranch& branch, std::vector<char>& bendOut,
                      const std::function<KyrStringW(const PdmsElement&, const WCHAR*, size_t)>& named);
  void JudgeJoins(const PdmsBranch& branch, std::vector<char>& tubeOut, std::vector<char>& bendOut,
                  const std::function<KyrStringW(const PdmsElement&, const WCHAR*, size_t)>& named);
  KyrStringW m_strMissingChild;
  // The value of the last element read that is no number of the file, as the file writes it.
  KyrStringW m_strBadValue;
};

// The element record for the type text (compared without case); kind 0 for any other text.
std::unique_ptr<PdmsElement> ClassifyPdmsPart(const WCHAR* type);

// Lets the user choose the XML file (the file dialog over parent); true when one was chosen.
bool ChooseXmlFile(CKyPDMSTool* tool, HWND parent);

// "ImportPDMStubes": choose a file, import it and build its routes.
void ImportPdmsTubes(KYRVariant* pArg);
