// The tube-joint catalogue: per joint kind (pipeline type 1 to 10) the element kinds that
// may occur, the chains in which the parts of one joint follow each other, the pipeline
// parameters that apply and their defaults, and the standard parts of the host database
// for each element kind.
//
// The loaders read the catalogue from the host database folder "KYR System" /
// "Pipe_Route_Fittings_References" and keep a process-wide copy that is reused while every
// entry still resolves by id with an unchanged stamp. Every other function here is a pure
// function of its arguments.
#pragma once

#include "RouteTypes/RouteRecordUtils.h"
#include "RouteTypes/RouteTypes.h"

// One PipelineSettings record per joint kind found, in the order of the database folders.
typedef KyrArray<PipelineSettings> JointCatalogue;

// The process-wide catalogue (the module's TubeJointCatalogue, the cache of the loaders),
// made when the module has not made it yet.
JointCatalogue& GetProcessTubeJointCatalogue();
// Empties the process-wide catalogue and forgets FindCategoryEntries' last hit.
void FreeProcessTubeJointCatalogue();

// Stores catalogue in the holder and loads it (what it held before is replaced whole; a
// failed load leaves it empty); E_INVALIDARG (a trace) for no catalogue or no holder.
HRESULT LoadTubeJointCatalogueChecked(JointCatalogue** holder, JointCatalogue* catalogue);
// Fills the holder's catalogue from the process-wide copy when that is still current (every
// entry opens by id with an unchanged stamp, and every category still has as many elements
// as were read), else from the database. S_OK (also for an empty fittings folder) or E_FAIL
// (no holder, no root folder, no fittings folder: the last one is shown to the user).
HRESULT LoadTubeJointCatalogue(JointCatalogue** holder);

// Resets settings and fills type, element kinds, parameter mask, sizes, options and joint
// chains of the joint kind; false (reset, type, mask 0x10000 and kinds {27}) outside 1 to 10.
bool FillJointDefaults(int jointKind, PipelineSettings& settings);
// "Code = <name>", or "Code" alone for a kind without a name.
KyrStringW GetJointKindName(int jointKind);
KyrStringW GetElementKindName(int elementKind);
// 27 then the joint kind's element kinds; false (27 alone) outside 1 to 10.
bool GetJointElementKinds(int jointKind, KyrIntArray& kinds);
// The parts placed at tube ends; false (empty) outside 1 to 10.
bool GetJointEndElementKinds(int jointKind, KyrIntArray& kinds);
// The chains of element kinds of the joint kind (empty outside 1 to 10).
void GetJointChains(int jointKind, KyrArray<KyrIntArray, const KyrIntArray&>& chains);
// Which pipeline parameters the joint kind uses (0x10000 for an unknown kind).
DWORD GetJointElementMask(int jointKind);
// Whether the settings' options allow the element kind.
bool IsElementAllowed(const PipelineSettings& settings, int elementKind);
// False for the screw fittings 28, 29 and 30.
bool IsSelectableElement(const PipelineSettings& settings, int elementKind);
// The element kinds before and after the kind in the joint (0 for none); false when the
// kind occurs in no chain.
bool GetElementPorts(const PipelineSettings& settings, int elementKind, int& before, int& after);
// "strTheType" is "vaFlatFlange" or "strTheSubType" is "vaPipeFlange", letter case aside.
bool IsFlangePart(const EntityParamArray& params);
// The part parameter that carries a port's diameter for the joint kind ("" for none).
KyrStringW GetPortDiameterKey(int jointKind);
// "rS" for the weld joint, else "".
KyrStringW GetWallKey(int jointKind);
// The diameter parameter of an element kind: "rDn" for 1 to 3, "Dtr" for 4 to 10, else "".
KyrStringW GetDiameterKey(int elementKind);
// The ids of the entries of the element kind's category in that state; false when none
// (or no such category).
bool FindCategoryEntries(const PipelineSettings& settings, int elementKind, int state,
                         KyrArray<DbId, const DbId&>& ids);
