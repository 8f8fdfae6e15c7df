// CdlgBevelSTable (223) and CdlgBevelCTable (224): the parameter table of one wheel of a bevel
// pair with straight or circular teeth, from its geometric analysis. Each shows what the table
// will hold, offers the control methods the wheel allows, takes the basic rack text and the part
// number of the mating wheel's drawing, and on OK builds the host table object and hands it to
// the caller. The twins differ only in their fields and rows, which CBevelTableDialog takes from
// a description of each.
#pragma once

#include "GearTable/GearTableFrame.h"

#include <afxext.h>
#include <afxwin.h>
#include <kycalculator.h>

// One control method: its controls, and the analysis's values by pinion / gear (methods 3 and 4
// hold the gear's values on both sides and the circle's diameter).
struct BevelTableMethod {
  UINT radio, nominal, upper, lower, height, label;
  int chord[2], heightValue[2], upperValue[2], lowerValue[2];
  int diameter; // 0: none
  // The table's symbols: the chord's and the height's index, and for methods 3 and 4 the
  // diameter's index.
  const WCHAR* chordIndex;
  const WCHAR* heightIndex;
  const WCHAR* diameterIndex;
  UINT chordCaption, heightCaption; // 0: the radio's and the label's own (diameter) captions
};

// A row of the table that is no method row: caption, symbol (a letter with an index, or a plain
// symbol when the index is null) and the control whose text is the value.
struct BevelTableRow {
  UINT caption;
  const WCHAR* letter;
  const WCHAR* index;
  UINT value;
};

// A field the dialog fills from the analysis.
enum class BevelFieldFormat { ThreeDecimal, Plain, Angle, Text };
struct BevelTableField {
  UINT control;
  int value[2]; // pinion / gear
  BevelFieldFormat format;
};

struct BevelTableLayout {
  UINT templateId;
  UINT titleId;
  const WCHAR* key;
  const WCHAR* helpTopic;
  UINT helpBar;
  bool circular;
  BevelTableMethod methods[5];
  const BevelTableField* fields;
  int fieldCount;
  const BevelTableRow* before; // the rows above the method rows
  int beforeCount;
  const BevelTableRow* after; // the rows between the method rows and the part number
  int afterCount;
  UINT partNumber;
  UINT toothType, toothTypeText;
  UINT rack, rackText;
  // The straight table leaves the caption format out for the rows of method 2.
  bool formatsMethod2;
};

class CBevelTableDialog : public CDialog {
public:
  CBevelTableDialog(const BevelTableLayout& layout, IKyTable** holder, IKyGearCalculator* analysis, bool pinion,
                    CWnd* parent);
  ~CBevelTableDialog() override;

  BOOL OnInitDialog() override;

protected:
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The fields only one of the twins has (the circular form and direction lists).
  virtual void FillOwnFields() {}

  double Value(int pinionId, int gearId) const;
  CString Text(UINT id) const;
  void EnableMethod(int method, bool on);
  int CheckedMethod() const;

  const BevelTableLayout& m_layout;
  IKyGearCalculator* m_analysis;
  BYTE m_bPinion;
  IKyTable** m_ppResult;
  CToolBar* m_pToolBar = nullptr;
  CString m_diameter[5]; // the three-decimal diameters of methods 3 and 4
};

class CdlgBevelSTable : public CBevelTableDialog {
public:
  CdlgBevelSTable(IKyTable** holder, IKyGearCalculator* analysis, bool pinion, CWnd* parent);
};

class CdlgBevelCTable : public CBevelTableDialog {
public:
  CdlgBevelCTable(IKyTable** holder, IKyGearCalculator* analysis, bool pinion, CWnd* parent);

protected:
  void FillOwnFields() override;
};

// The table's number formats: half up to three decimals, then "%g"; an angle in radians as
// degrees, minutes and seconds; "-" for a value that does not apply.
KyrStringW BevelThreeDecimalText(double value);
KyrStringW BevelAngleText(double radians);
