// The dialog that chooses the fitting kit at an internal-cone pipe end: the environment
// (aggressive or not), the nipple head (spherical or hemispherical) and what happens at the
// second end, with the standards of the parts the choice makes. Flag 8 leaves only the
// nipple head to choose (one end), flag 2 leaves the environment out.
#pragma once

#include <afxwin.h>

#include <KyrString.h>
#include <kyrtempl.h>

class CChooseEquipmentIntConePipeDialog : public CDialog {
public:
  // Second-end choices.
  enum { ActionAsk = 0, ActionSameKit = 1, ActionNone = 2 };
  // Flags of the constructor.
  static constexpr int kNoEnvironment = 2;
  static constexpr int kUnused = 4;
  static constexpr int kSingleEnd = 8;

  // preset: 1 aggressive, 0 not aggressive, any other value keeps m_aggressive.
  CChooseEquipmentIntConePipeDialog(CWnd* parent, int flags, int environmentPreset);

  // The picture of a choice (-1: none, freeing the one shown); then the standards text.
  void ShowKitPicture(int bitmapId);
  // The standards of the chosen parts into the text box, from the two radio sets.
  void FillStandardsText();

  BYTE m_singleEnd = 0;
  BYTE m_noEnvironment = 0;
  BYTE m_flag4 = 0;
  int m_environmentPreset = -1;
  BYTE m_aggressive = 1;
  BYTE m_spherical = 1;
  int m_secondEndAction = ActionAsk;
  // Every picture asked for, in order: the module carries none of them, so this is where a
  // caller sees which one the choice named.
  KyrArray<int> m_pictureRequests;

  // The picture of a choice of environment and head.
  static int PictureOf(bool aggressive, bool spherical);

protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg BOOL OnHelpInfo(HELPINFO* info);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

private:
  bool IsOn(int id) const { return IsDlgButtonChecked(id) == BST_CHECKED; }
  void Check(int id, bool on) { CheckDlgButton(id, on ? BST_CHECKED : BST_UNCHECKED); }
  void ReadChoices();
};
