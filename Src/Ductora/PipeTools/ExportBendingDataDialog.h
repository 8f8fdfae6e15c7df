// The dialog that chooses the bending-data table and its destination. The two formats are
// one set, the coordinates belong to the point format, and the destinations are a second
// set; after every click and at OK or Cancel the seven flags are read back from the controls.
#pragma once

#include <afxwin.h>

#include "PipeTools/BendingData.h"

class CExportBendindDataDialog : public CDialog {
public:
  explicit CExportBendindDataDialog(CWnd* parent);

  BendExportOptions Options() const;

  BYTE m_pointFormat = 1;
  BYTE m_stepFormat = 0;
  BYTE m_workbook = 0;
  BYTE m_textFile = 1;
  BYTE m_world = 1;
  BYTE m_fromStart = 0;
  BYTE m_fromEnd = 0;

protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
  void OnCancel() override;

private:
  void Check(UINT id, bool on);
  void ReadFlags();
};
