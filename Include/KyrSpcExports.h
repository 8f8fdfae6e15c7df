// The exports of the specification plug-in (Tabulon) through which the host and other plug-ins
// reach a document's specification, bound by name with GetProcAddress. What they answer is
// driven through ISpcBase and released with IMObject::release.
#pragma once

#include <windows.h>

#include <ISpcBase.h>
#include <SpcTypes.h>
#include <kyrWorkID.h>

class IKyDocument;
// The plug-in's specification class: its exports that take it are reached through the two names
// below, and the class stays opaque to every caller.
class CSpecification;

// "KYRInit" and "KYRUnInit": the plug-in's start-up and tear-down, each with a 64-bit result (the
// host kind, or what the host answered to the events sink's registration), which the host ignores.
using PFN_KYRSpcEntry = LONGLONG (*)();
// "KYR_GetDocSpecification": the document's specification (null: the active document), new and
// empty when it stored none; is3D picks the 3D data. Null without a document or when the stored
// data cannot be read.
using PFN_KYR_GetDocSpecification = ISpcBase* (*)(IKyDocument* document, bool is3D);
// "KYR_GetDocSpecificationWithoutCreate": only when the document stored a (2D) specification.
using PFN_KYR_GetDocSpecificationWithoutCreate = ISpcBase* (*)(IKyDocument* document);
// "KYR_EraseDocSpecification": removes the document's (2D) specification.
using PFN_KYR_EraseDocSpecification = HRESULT (*)(IKyDocument* document);
// "FillRecordFromObject": fills a record's field list from a standard part of the active document;
// false, the list untouched, for an object that is none or that the host does not list.
using PFN_FillRecordFromObject = bool (*)(RecordFieldList& fields, const kyrWorkID& objectId);
// "LeaderLinkToSpecification": the position leader's link operation with the specification (1
// writes its object link, 0 reloads its positions from it); -1 when the id names no leader.
using PFN_LeaderLinkToSpecification = int (*)(const kyrWorkID& leaderId, ISpcBase* specification, int mode);
// "LeaderSetOwner": the owner id of the position leader (the specification entity it belongs to);
// 0 when the id names no leader.
using PFN_LeaderSetOwner = int (*)(const kyrWorkID& leaderId, const kyrWorkID& ownerId);
// "LeaderAttachToObject": binds the position leader to an object of the document (1; 0 for no
// such object, -1 when the id names no leader).
using PFN_LeaderAttachToObject = int (*)(const kyrWorkID& leaderId, const kyrWorkID& objectId);
// "LeaderPasted": the host copied the position leader into its document and the paste is over:
// the leader is listed as copied and the active document's pasted leaders are processed (1; 0
// when the id names no leader).
using PFN_LeaderPasted = int (*)(const kyrWorkID& leaderId);
// "SelectPositionRecordFromDlg": the position record picker over the specification: true with the
// chosen position and performance records written back, false with both left as they were given.
using PFN_SelectPositionRecordFromDlg = bool (*)(CSpecification* specification, int* positionRecord,
                                                 int* performanceRecord);

// "LoadStyle": a new reference to the stored specification style of that name; null when none is
// stored under it.
using PFN_LoadStyle = ISpecificationStyle* (*)(const WCHAR* name);
// "SpcDlgReactorRequest": for the host's session, a request of one session-wide editor run's
// reactor (4 shows the record's next object, 6 writes back, 8 picks standard parts into the
// owner's link); 0 ends the run.
using PFN_SpcDlgReactorRequest = int (*)(int request, ISpcBase* specification, int recordId, const KYRVariant* owner);

// The plug-in's specification behind one it answered as ISpcBase, for its exports that take the
// plug-in's class. The plug-in's specifications derive from ISpcBase first, so both name one
// address (its tests hold it to that).
inline CSpecification* PluginSpecification(ISpcBase* specification) {
  return reinterpret_cast<CSpecification*>(specification);
}
