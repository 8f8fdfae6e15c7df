// Names of host entity properties and drawing title-block fields. The plug-ins pass
// them to the host's property and field operations by text, and the host matches them
// exactly, letter case included ("Linetype Scale" is not "Linetype scale").
//
// Every plug-in that compiles this header holds its own copies, built when the module
// loads and freed when it unloads; the texts never change. They are built in no fixed
// order with the module's other globals, so no static initialiser may read them.
// Two pairs share a text and are still separate constants: kyrPropPartSpecPartition
// and kyrPropSpecPartition, kyrPropMaterial and kyrPhysMaterial.
#pragma once

#include <KyrString.h>

// Each plug-in keeps its own constants (plug-ins build with hidden visibility anyway;
// this keeps a default-visibility module from sharing them by interposition).
#ifndef KYR_MODULE_LOCAL
#define KYR_MODULE_LOCAL __attribute__((visibility("hidden")))
#endif

#define KYR_PROPERTY_NAME(identifier, text) KYR_MODULE_LOCAL inline const KyrStringW identifier(text)

// Part properties.
KYR_PROPERTY_NAME(kyrPropDesignName, u"strDesignName");
KYR_PROPERTY_NAME(kyrPropObjectDescription, u"ObjectDescription");
KYR_PROPERTY_NAME(kyrPropPartDescription, u"strPartDescription");
KYR_PROPERTY_NAME(kyrPropMassa, u"massa");
KYR_PROPERTY_NAME(kyrPropPartSpecPartition, u"SpecPartition");
KYR_PROPERTY_NAME(kyrPropTheName, u"strTheName");
KYR_PROPERTY_NAME(kyrPropTheSubType, u"strTheSubType");
KYR_PROPERTY_NAME(kyrPropTheType, u"strTheType");

// Common entity properties.
KYR_PROPERTY_NAME(kyrPropColor, u"Color");
KYR_PROPERTY_NAME(kyrPropCutAcElements, u"CutAcElements");
KYR_PROPERTY_NAME(kyrPropDimScale, u"DimScale");
KYR_PROPERTY_NAME(kyrPropDimensionStyle, u"Dimension style");
KYR_PROPERTY_NAME(kyrPropObjectForm, u"ObjectForm");
KYR_PROPERTY_NAME(kyrPropHyperlink, u"Hyperlink");
KYR_PROPERTY_NAME(kyrPropInfo, u"Info");
KYR_PROPERTY_NAME(kyrPropLayer, u"Layer");
KYR_PROPERTY_NAME(kyrPropLinetype, u"Linetype");
KYR_PROPERTY_NAME(kyrPropLinetypeScale, u"Linetype Scale");
KYR_PROPERTY_NAME(kyrPropLineWeight, u"Line Weight");
KYR_PROPERTY_NAME(kyrPropMaskText, u"MaskText");
KYR_PROPERTY_NAME(kyrPropMaterial, u"Material");
KYR_PROPERTY_NAME(kyrPropName, u"Name");
KYR_PROPERTY_NAME(kyrPropNativeMText, u"NativeMText");
KYR_PROPERTY_NAME(kyrPropObjectID, u"ObjectID");
KYR_PROPERTY_NAME(kyrPropObjectGUID, u"ObjectGUID");
KYR_PROPERTY_NAME(kyrPropOwnerEdit, u"OwnerEdit");
KYR_PROPERTY_NAME(kyrPropPreview, u"kyPreview");
KYR_PROPERTY_NAME(kyrPropScale, u"Scale");
KYR_PROPERTY_NAME(kyrPropShowMContours, u"ShowMContours");
KYR_PROPERTY_NAME(kyrPropSpecPartition, u"SpecPartition");
KYR_PROPERTY_NAME(kyrPropText, u"Text");
KYR_PROPERTY_NAME(kyrPropTextStyle, u"Text style");
KYR_PROPERTY_NAME(kyrPropThickness, u"Thickness");
KYR_PROPERTY_NAME(kyrPropTransparency, u"Transparency");
KYR_PROPERTY_NAME(kyrPropTTInfo, u"TT info");
KYR_PROPERTY_NAME(kyrPropTTItem, u"TT item");
KYR_PROPERTY_NAME(kyrPropZOrder, u"ZOrder");
KYR_PROPERTY_NAME(kyrPropDensity, u"Density");

// Title-block fields of a drawing.
KYR_PROPERTY_NAME(kyrFieldAddSubject, u"Add.subject");
KYR_PROPERTY_NAME(kyrFieldAddSubjectDate, u"Add.subject(date)");
KYR_PROPERTY_NAME(kyrFieldAddText, u"Add.text");
KYR_PROPERTY_NAME(kyrFieldApprove, u"Approve");
KYR_PROPERTY_NAME(kyrFieldApproveDate, u"Approve(date)");
KYR_PROPERTY_NAME(kyrFieldAuthor, u"Author");
KYR_PROPERTY_NAME(kyrFieldAuthorDate, u"Author(date)");
KYR_PROPERTY_NAME(kyrFieldControl, u"Control");
KYR_PROPERTY_NAME(kyrFieldControlDate, u"Control(date)");
KYR_PROPERTY_NAME(kyrFieldCount, u"Count");
KYR_PROPERTY_NAME(kyrFieldDesignation, u"Designation");
KYR_PROPERTY_NAME(kyrFieldDuplicate, u"Duplicate#");
KYR_PROPERTY_NAME(kyrFieldSignDate2, u"Sign&date 2");
KYR_PROPERTY_NAME(kyrFieldEnterprise, u"Enterprise");
KYR_PROPERTY_NAME(kyrFieldFirstUse, u"First use");
KYR_PROPERTY_NAME(kyrFieldFormat, u"Format");
KYR_PROPERTY_NAME(kyrFieldDrawingName, u"DrawingName");
KYR_PROPERTY_NAME(kyrFieldNormControl, u"NormControl");
KYR_PROPERTY_NAME(kyrFieldNormControlDate, u"NormControl(date)");
KYR_PROPERTY_NAME(kyrFieldOriginal, u"Original#");
KYR_PROPERTY_NAME(kyrFieldSignDate1, u"Sign&date 1");
KYR_PROPERTY_NAME(kyrFieldInstead, u"Instead#");
KYR_PROPERTY_NAME(kyrFieldPartition, u"Partition");
KYR_PROPERTY_NAME(kyrFieldReference, u"Reference#");
KYR_PROPERTY_NAME(kyrFieldRemarks, u"Remarcs");
KYR_PROPERTY_NAME(kyrFieldSheetCount, u"SheetCount");
KYR_PROPERTY_NAME(kyrFieldSheet, u"Sheet");
KYR_PROPERTY_NAME(kyrFieldTechControl, u"TechControl");
KYR_PROPERTY_NAME(kyrFieldTechControlDate, u"TechControl(date)");

// Physical properties.
KYR_PROPERTY_NAME(kyrPhysMass, u"Mass");
KYR_PROPERTY_NAME(kyrPhysMaterial, u"Material");
KYR_PROPERTY_NAME(kyrPhysVolume, u"Volume");

// Further keys.
KYR_PROPERTY_NAME(kyrKeyImplName, u"ImplName");
KYR_PROPERTY_NAME(kyrKeyOriginX, u"Origin point X:");
KYR_PROPERTY_NAME(kyrKeyOriginY, u"Origin point Y:");
KYR_PROPERTY_NAME(kyrKeyOriginZ, u"Origin point Z:");
KYR_PROPERTY_NAME(kyrKeyPrmCodes, u"PrmCodes");
KYR_PROPERTY_NAME(kyrKeyUZRotate, u"UZRotate");
KYR_PROPERTY_NAME(kyrKeyKYRUID, u"KYRUID");
KYR_PROPERTY_NAME(kyrKeyKyView, u"KyView");

#undef KYR_PROPERTY_NAME
