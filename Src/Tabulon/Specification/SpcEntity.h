// The interface of the specification entity: an object in a drawing that owns a specification
// and the header of the document it describes. The specification reaches its owner through it
// (the owner work id) for a linked-file manager, the owner's reference and the news that a
// source was re-pointed to another record.
#pragma once

#include <ISpcBase.h>

#include <SpcEntityObject.h>
#include <kyrWorkID.h>

// The specification entity named by the owner work id, with a reference for the caller; null
// for a null id, a missing object or an object that is no specification entity.
IKySpecificationObject* GetOwnerEntity(const kyrWorkID& ownerWorkId);
// The reference of the specification's owner (its main format id); the null id without one.
kyrWorkID* GetSpecificationOwnerRef(kyrWorkID* out, ISpcBase* specification);
