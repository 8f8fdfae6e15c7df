// What the part objects share with the host's other services: the failure switch, the
// parameter sets of browser nodes and the part stream (PartServices.cpp,
// PartObjectStream.cpp).
#pragma once

#include <KyrGeometry.h>
#include <KyTypHostParts.h>
#include <KyrStream.h>

#include <optional>
#include <vector>

namespace kytyp::host {

// S_OK, or the answer FailCall set when this call of the operation is the one to fail.
HRESULT TakeCallFailure(const char* call);
// The parameter set of the browser node with that id; null for a node without one.
const std::vector<ParamImage>* BrowserNodeParams(const DbId& id);
// The outputs queued for the next run of that script event, taken off the queue; false when
// none are queued.
bool TakeScriptEventAnswer(std::u16string_view eventName, std::vector<ParamImage>& outputs);
// The next answer of the host's part edit (QueuePartEditAnswer), taken off the queue: the
// outputs, or none for a cancel; false when nothing is queued.
bool TakePartEditAnswer(std::optional<std::vector<ParamImage>>& answer);
// The entity face of a host part from the maker SetPartEntityMaker installed, one reference
// added; null without a maker.
void* MakePartEntity(IKyObject* part);
// The host's part edit of a host part: the queued answer written into its parameters.
HRESULT EditPartObject(IKyObject* part);
// Whether parts keep their value of that name whatever is written (SetFixedPartParams).
bool IsFixedPartParam(const std::u16string& name);
// Every switch off, every queued script-event answer dropped and every parameter set forgotten (ResetHost).
void ResetPartServices();

// The state of a part (its parameters, connections, extended data and part fields, the
// drawing lists left out) as one chunk of the stream, and back. The reader fills image
// only when the whole chunk read soundly.
HRESULT WritePartState(IKyrStream* stream, const EntityImage& image);
HRESULT ReadPartState(IKyrStream* stream, EntityImage& image);
// IKyParamObject::readParams of a host object known as id: only the parameters of a saved part
// state replace params. Recorded; the failure switch applies.
HRESULT ReadSavedParams(const kyrWorkID& id, IKyrStream* stream, std::vector<ParamImage>& params);

// One stored parameter as the host's parameter interfaces hand it out, and back.
EntityParam ParamFromImage(const ParamImage& image);
ParamImage ImageFromParam(const EntityParam& param);

// The work id a part object answers, given when the object manager adds it to a document.
void SetPartObjectId(IKyObject* object, const kyrWorkID& id);

} // namespace kytyp::host
