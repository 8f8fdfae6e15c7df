// The exports of the specification plug-in (Tabulon) through which the host and other plug-ins
// reach a document's specification, bound by name with GetProcAddress. What they answer is
// driven through ISpcBase and released with IMObject::release.
#pragma once

#include <windows.h>

#include <ISpcBase.h>
#include <SpcTypes.h>
#include <kyrWorkID.h>

class IKyDocument;

// "KYR_GetDocSpecification": the document's specification (null: the active document), new and
// empty when it stored none; is3D picks the 3D data. Null without a document or when the stored
// data cannot be read.
using PFN_KYR_GetDocSpecification = ISpcBase* (*)(IKyDocument* document, bool is3D);
// "KYR_GetDocSpecificationWithoutCreate": only when the document stored a (2D) specification.
using PFN_KYR_GetDocSpecificationWithoutCreate = ISpcBase* (*)(IKyDocument* document);
// "KYR_EraseDocSpecification": removes the document's (2D) specification.
using PFN_KYR_EraseDocSpecification = HRESULT (*)(IKyDocument* document);
// ISpcBase::Store(0) when the document holds no specification data.
inline constexpr HRESULT KYR_SPC_S_NO_DATA = 1;
// "FillRecordFromObject": fills a record's field list from a standard part of the active document;
// false, the list untouched, for an object that is none or that the host does not list.
using PFN_FillRecordFromObject = bool (*)(RecordFieldList& fields, const kyrWorkID& objectId);
