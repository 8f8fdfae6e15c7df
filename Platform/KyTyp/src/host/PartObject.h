// The host's part objects (KyPartObject.h) as the object manager and documents see them.
#pragma once

#include <KyPartObject.h>
#include <KyRouteAssembly.h>
#include <KyTypHost.h>

#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kytyp::host {

inline bool IsPartClass(const CLSID& classId) { return classId == CLSID_KyPartObject; }

// What the assembly shows of a part, read without recording a call.
struct PartView {
  KyGePoint3d origin;
  KyGeVector3d xAxis;
  KyGeVector3d yAxis;
  std::u16string name;
  std::vector<kyrWorkID> links;   // entry 0 the start ("rPart" 0), entry 1 the end
  std::optional<KyGePoint3d> end; // the "pntEnd" parameter of a tube
  bool subAssembly = false;
  std::optional<std::u16string> subasm; // the text parameter "subasm", when there is one
};
// False for an object that is no part (nor sub-assembly).
bool ViewPartObject(IKyObject* object, PartView& view);
// What a query by box reads of a part: its placement and parameters, without a copy of the rest.
struct PartPlacement {
  KyGePoint3d origin;
  KyGeVector3d direction;
  KyGeVector3d normal;
  bool localPorts = false;                         // its working planes are local
  const std::vector<ParamImage>* params = nullptr; // the part's own, while it is unchanged
};
// False for an object that is no part (nor sub-assembly).
bool ReadPartPlacement(IKyObject* object, PartPlacement& placement);
// The parts whose placement or parameters changed since a document's query by box last read them
// (a part leaves when it is destroyed): the documents' box indexes take them from here.
std::unordered_set<IKyObject*>& MovedPartObjects();
// Whether the object is one of the host's part objects (a sub-assembly too).
bool IsPartObject(IKyObject* object);
// A new sub-assembly (CLSID_KySubAssembly) with that id: a part that also answers
// IKySubAssembly.
IKyObject* NewSubAssemblyObject(const kyrWorkID& id);

// A new part object with the image's id, parameters, connections (its links), extended data
// and part fields (defaults where the image has none); an empty one without an image. Null
// without memory.
IKyObject* NewPartObject(const kyrWorkID& id, const EntityImage* image);
// Fills the host-object fields and the part fields of the image from a part object; false
// (image untouched) for any other object.
bool StorePartObject(IKyObject* object, EntityImage& image);
// Makes a part object take the image's parameters, connections, extended data and part
// fields; false for any other object.
bool LoadPartObject(IKyObject* object, const EntityImage& image);

// The links of a part object, unrecorded; false for any other object.
bool PartObjectLinks(IKyObject* object, std::vector<kyrWorkID>& links);
// The parts of the document that holds the object, each with its links (live parts and
// parts kept as stored); empty when no document holds it.
std::vector<std::pair<kyrWorkID, std::vector<kyrWorkID>>> DocumentPartLinks(const kyrWorkID& objectId);

} // namespace kytyp::host
