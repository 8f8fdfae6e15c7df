#include "RouteTools/TubeJointDialog.h"

#include "RouteTools/AssembledBendDialog.h"

namespace {

const WCHAR* const kKindNames[] = {u"Simple joint", u"Joint with butt strap", u"Joint with insert",
                                   u"Joint with flaring"};

KyrStringW FormatG(double value) {
  KyrStringW text;
  text.Format(u"%g", value);
  return text;
}

} // namespace

bool TubeJointDialog::ChangeKind(int kind) {
  TubeJointRecord& r = m_record;
  const int current = r.m_nValue == 5 ? 4 : r.m_nValue;
  if (kind < 1 || kind > 4 || kind == current)
    return false;
  const double D = r.m_dValues[kJointTubeD];
  const double s = r.m_dValues[kJointTubeWall];
  r.m_nValue = kind;
  switch (kind) {
  case 1: r.m_dValues[kJointStripWall] = r.m_dValues[kJointGap] = r.m_dValues[kJointPartLength] = 0; break;
  case 2:
  case 3:
    r.m_dValues[kJointStripWall] = s;
    r.m_dValues[kJointGap] = s;
    r.m_dValues[kJointPartLength] = 2 * D;
    break;
  default:
    r.m_dValues[kJointStripWall] = r.m_dValues[kJointGap] = 0;
    r.m_dValues[kJointPartLength] = 5 * s;
    break;
  }
  return true;
}

bool TubeJointDialog::ChangeDirection(bool backward) {
  const int kind = backward ? 5 : 4;
  if ((m_record.m_nValue != 4 && m_record.m_nValue != 5) || m_record.m_nValue == kind)
    return false;
  m_record.m_nValue = kind;
  return true;
}

bool TubeJointDialog::ApplyEdit(int row, const WCHAR* text) {
  if (row != kJointRowStripWall && row != kJointRowGap && row != kJointRowPartLength)
    return false;
  double value = 0;
  if (!ParseEditNumber(text, value) || value < -1e-5)
    return false;
  m_record.m_dValues[row == kJointRowStripWall ? kJointStripWall
                     : row == kJointRowGap     ? kJointGap
                                               : kJointPartLength] = value;
  return true;
}

void TubeJointDialog::GetRows(KyrIntArray& rows) const {
  rows.RemoveAll();
  rows.Add(kJointRowKind);
  const int kind = m_record.m_nValue;
  if (kind == 2 || kind == 3) {
    rows.Add(kJointRowGap);
    rows.Add(kJointRowPartLength);
    rows.Add(kJointRowStripWall);
  } else if (kind == 4 || kind == 5) {
    rows.Add(kJointRowPartLength);
    rows.Add(kJointRowGap);
    rows.Add(kJointRowDirection);
  }
  rows.Add(kJointRowTubeD);
  rows.Add(kJointRowTubeWall);
}

KyrStringW TubeJointDialog::RowLabel(int row) const {
  const int kind = m_record.m_nValue;
  switch (row) {
  case kJointRowKind: return KyrStringW(u"Joint type");
  case kJointRowStripWall: return KyrStringW(kind == 3 ? u"Insert wallthickness" : u"Butt strap wallthickness");
  case kJointRowGap: return KyrStringW(u"Gap length");
  case kJointRowPartLength:
    return KyrStringW(kind == 3 ? u"Insert length" : kind >= 4 ? u"Flared section length" : u"Butt strap length");
  case kJointRowTubeWall: return KyrStringW(u"Tube wallthickness");
  case kJointRowTubeD: return KyrStringW(u"Tube outer diameter");
  case kJointRowDirection: return KyrStringW(u"Flaring direction");
  default: return KyrStringW();
  }
}

KyrStringW TubeJointDialog::RowValue(int row) const {
  const TubeJointRecord& r = m_record;
  switch (row) {
  case kJointRowKind:
    return r.m_nValue >= 1 && r.m_nValue <= 5 ? KyrStringW(kKindNames[r.m_nValue == 5 ? 3 : r.m_nValue - 1])
                                              : KyrStringW();
  case kJointRowStripWall: return FormatG(r.m_dValues[kJointStripWall]);
  case kJointRowGap: return FormatG(r.m_dValues[kJointGap]);
  case kJointRowPartLength: return FormatG(r.m_dValues[kJointPartLength]);
  case kJointRowTubeWall: return FormatG(r.m_dValues[kJointTubeWall]);
  case kJointRowTubeD: return FormatG(r.m_dValues[kJointTubeD]);
  case kJointRowDirection: return KyrStringW(r.m_nValue == 5 ? u"Backward" : u"Forward");
  default: return KyrStringW();
  }
}

bool TubeJointDialog::IsRowReadOnly(int row) const { return row == kJointRowTubeWall || row == kJointRowTubeD; }

void TubeJointDialog::GetChoices(int row, KyrArray<KyrStringW>& choices) const {
  choices.RemoveAll();
  if (row == kJointRowKind) {
    for (const WCHAR* name : kKindNames)
      choices.Add(KyrStringW(name));
  } else if (row == kJointRowDirection) {
    choices.Add(KyrStringW(u"Forward"));
    choices.Add(KyrStringW(u"Backward"));
  }
}
