// The words the pipe code exchanges with the host's parametric objects: parameter and
// event names, the pipe kinds, the fitting-type and connection-kind classifiers, and
// two small helpers every pipe command uses. Parameters travel as EntityParam records
// (KyrGeometry.h: type 1 point, 2 vector, 4 number, 16 text; a number of -0.12345 is
// "not set").
#pragma once

#include <windows.h>

#include <KyGeL.h>
#include <KyrGeometry.h>
#include <KyrString.h>
#include <kyrWorkID.h>

// ---------------------------------------------------------------------------------
// Parameter names. Names with %d take an end, port or node number.

inline constexpr WCHAR kPrmTheType[] = u"strTheType";       // text: pipe kind of a pipe, type of a fitting
inline constexpr WCHAR kPrmTheName[] = u"strTheName";       // text: object name
inline constexpr WCHAR kPrmTheSubType[] = u"strTheSubType"; // text
inline constexpr WCHAR kPrmSeries[] = u"Series";            // text: series of a fitting
inline constexpr WCHAR kPrmDn[] = u"rDn";                   // number: nominal diameter
inline constexpr WCHAR kPrmDnAtEnd[] = u"rDnE%d";           // number: nominal diameter at end %d of a fitting
inline constexpr WCHAR kPrmTubeDiameterAtEnd[] = u"rDtr%d"; // number: tube diameter at end %d of a fitting
inline constexpr WCHAR kPrmIOItem1[] = u"rIOitem1";         // number: end number of the fitting at the first end
inline constexpr WCHAR kPrmIOItem2[] = u"rIOitem2";         // number: ... at the second end
inline constexpr WCHAR kPrmLengthAtEnd[] = u"rLE%d";        // number: length value at end %d of a node
inline constexpr WCHAR kPrmPipeEnd[] = u"pntEnd";           // point: end point of a pipe
inline constexpr WCHAR kPrmWorkPlane[] = u"WP%d";           // work plane of port %d of a fitting

// Equipment kit choice of an internal-cone pipe.
inline constexpr WCHAR kPrmKitSelected[] = u"KitSelected";
inline constexpr WCHAR kPrmKitAction2[] = u"KitAction2";
inline constexpr WCHAR kPrmKitTypeEnv1[] = u"KitTypeEnv1";
inline constexpr WCHAR kPrmKitTypeEnv2[] = u"KitTypeEnv2";
inline constexpr WCHAR kPrmKitTypeHead1[] = u"KitTypeHead1";
inline constexpr WCHAR kPrmKitTypeHead2[] = u"KitTypeHead2";
inline constexpr WCHAR kPrmKitPoint1[] = u"pntKit1";
inline constexpr WCHAR kPrmKitPoint2[] = u"pntKit2";
inline constexpr WCHAR kPrmKitVector1[] = u"vecKit1";
inline constexpr WCHAR kPrmKitVector2[] = u"vecKit2";

// Connection of a part to a pipe.
inline constexpr WCHAR kPrmPart[] = u"rPart";
inline constexpr WCHAR kPrmConnect[] = u"bConnect";
inline constexpr WCHAR kPrmConnectPoint[] = u"pntConnect";

// Further names of the pipe tools and the route code.
inline constexpr WCHAR kPrmPipelineType[] = u"PipelineType";
inline constexpr WCHAR kPrmWallW[] = u"rW";
inline constexpr WCHAR kPrmDiameterR[] = u"rD";
inline constexpr WCHAR kPrmDnPlain[] = u"Dn";
inline constexpr WCHAR kPrmWallS[] = u"s";
inline constexpr WCHAR kPrmDiameterD[] = u"D";
inline constexpr WCHAR kPrmTubeDiameter[] = u"Dtr";
inline constexpr WCHAR kPrmEndVector[] = u"vecEnd";
inline constexpr WCHAR kPrmManualConnect[] = u"rManualConnect";
inline constexpr WCHAR kPrmReferencePipe[] = u"uidReferencePipe";
inline constexpr WCHAR kPrmRefPipeName[] = u"sRefPipeName";
inline constexpr WCHAR kPrmRefPipeType[] = u"sRefPipeType";
inline constexpr WCHAR kPrmRefPipeSubType[] = u"sRefPipeSubType";
inline constexpr WCHAR kPrmPipeLength[] = u"rPipeLen";
inline constexpr WCHAR kPrmRouteId[] = u"widRoute";

// ---------------------------------------------------------------------------------
// Script events fired on pipe and fitting objects. The host fires them on the objects' scripts;
// the plug-in fires none of them itself.

inline constexpr WCHAR kEventInitialization[] = u"OnInitialization";
inline constexpr WCHAR kEventChangeParameters[] = u"OnChangeParameters";
inline constexpr WCHAR kEventManualConnect[] = u"OnManualConnect";
inline constexpr WCHAR kEventScriptDialog[] = u"OnScriptDialog";
inline constexpr WCHAR kEventMakeParameters[] = u"OnMakeParameters";
inline constexpr WCHAR kEventTouchObject[] = u"OnTouchObject";

// ---------------------------------------------------------------------------------
// Pipe kinds

// "strTheType" of an object that is itself a pipe when it is picked as the far end of
// a connection.
inline constexpr WCHAR kTypePipe[] = u"Pipe";
inline constexpr WCHAR kTypePipeWithExternalCone[] = u"PipeWithExternalCone";
inline constexpr WCHAR kTypePipeWithInternalCone[] = u"PipeWithInternalCone";
inline constexpr WCHAR kTypePipeVOSS[] = u"PipeVOSS";

enum PipeKind : int {
  PIPEKIND_UNKNOWN = 0,
  PIPEKIND_EXTERNAL_CONE = 1,
  PIPEKIND_INTERNAL_CONE = 2,
  PIPEKIND_VOSS = 4,
  PIPEKIND_ROUTE_REFERENCE = 5,
};

// The trace of a pipe whose kind is none of the above.
inline constexpr char kUnknownPipeTypeText[] = "Unknown Pipe Type!";

// The kind of a pipe from its parameters: a route reference pipe when all four of
// "uidReferencePipe", "sRefPipeName", "sRefPipeType" and "sRefPipeSubType" are there
// (tested first), else by the exact text of "strTheType". Any other pipe: false with
// PIPEKIND_UNKNOWN.
bool GetPipeKind(const EntityParamArray& params, int& kind);

// ---------------------------------------------------------------------------------
// Classifiers: true when the text equals one of the list exactly, letter case included
// (lstrcmpW). A null text is none of them.

bool IsExternalConeFitting(const WCHAR* type);
bool IsPlainExternalCone(const WCHAR* type);
bool IsInternalConeFitting(const WCHAR* type);
bool IsPlainInternalCone(const WCHAR* type);
bool IsAngleFitting(const WCHAR* type);
bool IsPipeConnectionKind(const WCHAR* kind);
// Type "Nipple" with sub-type "Nipple IntCone FullSphere" or "Nipple IntCone HalfSphere",
// or type "Choke" with sub-type "1IntCone".
bool IsNippleOrChokeKit(const WCHAR* type, const WCHAR* subType);

// ---------------------------------------------------------------------------------

// The text of string id of the plug-in's own string table (ModuleInstance) in the
// user's language; empty when the table has no text for it.
void LoadResString(KyrStringW& text, UINT id);

// Whether the id's 16 bytes are those of the null id (all zero). The sub-identifier is
// not looked at. Pipe commands test ids with it before asking the host for the object.
bool IsEmptyWorkID(const kyrWorkID& id);

// A number as the user typed it, in the shortest form that reads back as the same double
// ("560.0002", "1e+09"): a message that names a typed value never rounds it into another.
KyrStringW ShortestNumberText(double value);
// A point as a message names it, "x, y, z", each coordinate to 1e-4 and no trailing zeros.
KyrStringW PointText(const KyGePoint3d& point);
