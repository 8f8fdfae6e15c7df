// The calculator interfaces: the contract between the host's list of analyses and the gear
// plug-in, which implements them. A calculator is a host object that holds one analysis: a
// flat set of named parameters (inputs, intermediate values the user may override,
// and results) that the gear dialogs read and write by id or by name, store as a
// parameter stream, and recalculate.
//
// The host and the gear dialogs call these operations through the interfaces, so the
// order of the virtual operations is part of the contract: after the sixteen of
// IKyObject and its deleting destructor come runAnalysis ... isAvailable
// (IKyCalculator), then calculate ... isEditable (IKyGearCalculator).
#pragma once

#include <windows.h>

#include <KYRTypes.h>
#include <KYRVariant.h>
#include <KyReportList.h>
#include <KyrPtr.h>
#include <KyrStream.h>
#include <kyrtempl.h>

#include "kycalcundefined.h"

using IKyReportListPtr = MComQIPtr<IKyReportList, &IID_IKyReportList>;

// {00000001-000A-AAAA-AAAA-050B00000000}
inline constexpr IID IID_IKyCalculator = {0x00000001, 0x000A, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0x00, 0x00, 0x00, 0x00}};
// {00000002-000A-AAAA-AAAA-050B00000000}
inline constexpr IID IID_IKyGearCalculator = {
    0x00000002, 0x000A, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0x00, 0x00, 0x00, 0x00}};

// Class (and interface) identifiers of the four calculators.
// {00000006-000A-AAAA-AAAA-050B00000000} bevel gear strength analysis
inline constexpr IID IID_IKyBevelGearCalc = {
    0x00000006, 0x000A, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0x00, 0x00, 0x00, 0x00}};
// {00000007-000A-AAAA-AAAA-050B00000000} bevel gear geometric analysis
inline constexpr IID IID_IKyBevelGearGeom = {
    0x00000007, 0x000A, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0x00, 0x00, 0x00, 0x00}};
// {00000008-000A-AAAA-AAAA-050B00000000} spur gear design analysis
inline constexpr IID IID_IKySpurGearCalc = {
    0x00000008, 0x000A, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0x00, 0x00, 0x00, 0x00}};
// {00000009-000A-AAAA-AAAA-050B00000000} spur gear validation analysis
inline constexpr IID IID_IKySpurGearTest = {
    0x00000009, 0x000A, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0x00, 0x00, 0x00, 0x00}};

// Reserved parameters of every calculator.
constexpr int KYRCLC_ID_VERSION = 1000;     // "kyr_Version", real: 4.0 after every calculation
constexpr int KYRCLC_ID_NAME = 1001;        // "kyr_Name", text: the analysis name
constexpr int KYRCLC_ID_STRING_TYPE = 1003; // "kyr_StringType", text: the calculator's title, read only
constexpr int KYRCLC_ID_COMMENT = 1006;     // "kyr_Comment", text: the report template

// Parameter groups (getGroupParams).
constexpr int KYRCLC_GROUP_ALL = 1000;      // every row, in table order (what save writes)
constexpr int KYRCLC_GROUP_RESULTS = 1001;  // the results the results dialog lists
constexpr int KYRCLC_GROUP_INPUTS = 1002;   // the inputs, in the input dialog's order
constexpr int KYRCLC_GROUP_COMPUTED = 1003; // what a full calculation first resets to KYRCLC_UNDEFINED

// Results of the calculators and their dialogs.
constexpr HRESULT KYRCLC_E_NEWER_VERSION = static_cast<HRESULT>(0x8004BA10u); // stream of a newer version
constexpr int KYRCLC_RESULT_BACK = 0x4BA04;                                   // the results dialog's "Back"

// The parameter stream: one chunk of this version and kind.
constexpr WORD KYRCLC_STREAM_VERSION = 1;
constexpr WORD KYRCLC_STREAM_KIND = 1;

class IKyCalculator : public IKyObject {
public:
  IKyCalculator() { addInterface(IID_IKyCalculator, this); }

  // The user loops: a new analysis (input dialog, calculation, results) and an
  // existing one (results first). Their results are the dialogs' end codes.
  virtual int runAnalysis(HWND parent) = 0;
  virtual int showResults(HWND parent) = 0;
  // The parameter stream.
  virtual HRESULT load(IKyrStream* stream) = 0;
  virtual HRESULT save(IKyrStream* stream) = 0;
  // By script name ("kyr_z1"), exact and case-sensitive: E_INVALIDARG for no such row.
  virtual HRESULT setValueByName(const KYRVariant& value, const WCHAR* name) = 0;
  // By id: S_OK for a known id, S_FALSE for an unknown one; nothing is recalculated.
  virtual HRESULT setValue(const KYRVariant& value, int id) = 0;
  virtual HRESULT getValueByName(KYRVariant* value, const WCHAR* name) = 0;
  virtual HRESULT getValue(KYRVariant* value, int id) = 0;
  // The host's report list filled with every row's name and display text; empty when
  // the host cannot make one.
  virtual IKyReportListPtr getReportVariables() = 0;
  virtual bool isAvailable() = 0;
};

class IKyGearCalculator : public IKyCalculator {
public:
  IKyGearCalculator() { addInterface(IID_IKyGearCalculator, this); }

  // 0: everything (the computed group reset first); a parameter id: the steps after
  // the step that computes that parameter, keeping the parameter itself.
  virtual HRESULT calculate(int fromId) = 0;
  // Appends the ids of group to ids; false for an unknown group.
  virtual bool getGroupParams(KyrArray<int>& ids, int group) = 0;
  // Display form: angles in degrees, words for enumerations and flags, "-" for a value
  // that has none, "Error" for one that is not finite.
  virtual bool setValueText(const KYRVariant& display, int id) = 0;
  virtual bool getValueText(KYRVariant* display, int id) = 0;
  virtual bool getParamImage(int* image, int id) = 0;
  virtual bool getParamCaption(KyrStringW* caption, int id) = 0;
  virtual bool getPairedParam(int id, int* paired) = 0;
  // An edit of the results dialog before it is applied: 0, or an error code.
  virtual HRESULT checkEdit(int id, const KYRVariant& value, const KYRVariant& second) = 0;
  // The text of an error code; false (and an empty text) for a success code.
  virtual bool getErrorText(KyrStringW* text, HRESULT code) = 0;
  virtual bool isEditable(int id) = 0;
};
