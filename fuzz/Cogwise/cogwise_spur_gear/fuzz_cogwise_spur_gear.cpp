// The input chooses the object dialog ("KYRSpurGearDlg" or "KYRBevelGearDlg") and gives its
// argument array (count 0 to 64; numbers, texts, points, types the dialog does not know, NaN, the
// undefined value, long texts), the texts a user types into the edits and, for the bevel gear,
// the tooth form chosen, before OK. The dialog never crashes, and the argument rules hold: a bad
// count and Cancel change nothing; an argument of another type than number or text, the captions
// and every argument's type stay as they came; a number the dialog writes is finite; the
// pinion/gear argument (7 spur, 11 bevel), when a number, becomes 0 or 1; the bevel form code,
// when a number, becomes 1, 2 or 4, and the head angle and cutter arguments change only for
// form II.

#include "Frame/GearScriptFunctions.h"

#include <KyTypHost.h>
#include <afxwin.h>
#include <KyrGeometry.h>
#include <kycalcundefined.h>
#include <kywin/testing.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_cogwise_spur_gear {

namespace {

void Check(bool ok) {
  if (!ok)
    std::abort();
}

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  double Real() {
    uint8_t bytes[8] = {};
    for (uint8_t& b : bytes)
      b = Byte();
    double value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
  }
  std::u16string Text(size_t most) {
    const size_t length = Byte() % (most + 1);
    std::u16string text;
    for (size_t i = 0; i < length; ++i) {
      const uint8_t c = Byte();
      text += c < 0x20 ? u'a' : static_cast<char16_t>(c);
    }
    return text;
  }
};

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool Same(const EntityParam& a, const EntityParam& b) {
  return a.m_nType == b.m_nType && SameBits(a.m_dValue, b.m_dValue) &&
         std::u16string(static_cast<const WCHAR*>(a.m_strText)) ==
             std::u16string(static_cast<const WCHAR*>(b.m_strText));
}

void Queue(const std::string& line) {
  const kywin::UiParse parsed = kywin::ParseUi(line);
  if (parsed.action)
    kywin::QueueUi(*parsed.action);
}

std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text)
    out += c < 0x80 && c != u'"' && c != u'\\' ? static_cast<char>(c) : 'x';
  return out;
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_cogwise_spur_gear, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  if (size > 20000)
    return 0;
  // Every run starts from a fresh host and windows layer: their logs would grow run by run.
  kywin::ResetAll();
  kytyp::ResetHost();
  Reader r{data, size};
  // The first byte: the count, and above 64 the choice of the bevel gear's dialog.
  const uint8_t first = r.Byte();
  const int count = first % 65;
  const bool bevel = first / 65 % 2 == 1;
  const int dialog = bevel ? 219 : 215;
  const int fixed = bevel ? 12 : 8;
  const int choice = bevel ? 11 : 7;
  std::vector<EntityParam> args(static_cast<size_t>(count));
  for (EntityParam& arg : args) {
    switch (r.Byte() % 8) {
    case 0: arg.SetDouble(static_cast<double>(static_cast<int8_t>(r.Byte())) / 4); break;
    case 1: arg.SetDouble(r.Real()); break;
    case 2: arg.SetDouble(std::nan("")); break;
    case 3: arg.SetDouble(KYRCLC_UNDEFINED); break;
    case 4: arg.SetText(r.Text(300).c_str()); break;
    case 5: arg.SetPoint(KyGePoint3d(1, 2, 3)); break;
    case 6:
      arg.m_nType = KYRPARAM_POINT_DIRECTION + r.Byte();
      arg.m_dValue = r.Real();
      break;
    default: arg.SetText(r.Text(8).c_str()); break;
    }
  }
  const std::vector<EntityParam> before = args;

  // The user's texts into some edits (the edits exist only with a sound count), then OK; Cancel
  // ends a dialog whose OK refused a text.
  const unsigned spurEdits[] = {1300, 1305, 1303, 1309, 1310, 1311, 1312};
  const unsigned bevelEdits[] = {1683, 1684, 1699, 1685, 1686, 1687, 1688, 1689, 1691, 1690};
  const std::string prefix = std::to_string(dialog) + "/";
  const int typed = r.Byte() % 4;
  for (int i = 0; i < typed; ++i) {
    const unsigned edit = bevel ? bevelEdits[r.Byte() % 10] : spurEdits[r.Byte() % 7];
    Queue("set " + prefix + std::to_string(edit) + " \"" + Narrow(r.Text(20)) + "\"");
  }
  if (bevel) {
    // The form list (refused while disabled), and the inclination's edit left.
    const char* forms[] = {"I", "II", "III"};
    const uint8_t form = r.Byte();
    if (form % 2 == 1)
      Queue("select " + prefix + "1682 " + forms[form / 2 % 3]);
    if (r.Byte() % 2 == 1) {
      Queue("type " + prefix + "1684 \"" + Narrow(r.Text(6)) + "\"");
      Queue("key tab");
    }
  }
  const bool cancel = r.Byte() % 5 == 0;
  Queue(cancel ? "click " + prefix + "2" : "click " + prefix + "1");
  Queue("click " + prefix + "2");
  const kyrWorkID part(GUID{0x77, 0, 0, {}});
  const int result = bevel ? KYRBevelGearDlg(count, args.empty() ? nullptr : args.data(), part, nullptr)
                           : KYRSpurGearDlg(count, args.empty() ? nullptr : args.data(), part, nullptr);
  kywin::TakeLeftoverUi();
  // The class library's temporary window objects go as they would at idle time.
  AfxUnlockTempMaps();

  const bool sound = count >= fixed && count % 2 == 0;
  Check(result == 1 || result == 2);
  if (!sound || result == 2) {
    for (size_t i = 0; i < args.size(); ++i)
      Check(Same(args[i], before[i]));
    return 0;
  }
  Check(!cancel);
  for (size_t i = 0; i < args.size(); ++i) {
    const EntityParam& now = args[i];
    const EntityParam& was = before[i];
    Check(now.m_nType == was.m_nType);
    const bool known = was.m_nType == KYRPARAM_NUMBER || was.m_nType == KYRPARAM_TEXT;
    const size_t pairs = static_cast<size_t>(fixed);
    const bool caption = i > pairs && i % 2 == 1;
    if (!known || caption || (i == static_cast<size_t>(count) - 1 && i >= pairs)) {
      Check(Same(now, was));
      continue;
    }
    if (i == static_cast<size_t>(choice)) {
      // Pinion 1 or gear 0; with no analysis chosen neither radio is checked and it stays.
      Check(now.m_dValue == 0 || now.m_dValue == 1 || Same(now, was));
      continue;
    }
    if (bevel && i == 0) {
      if (now.m_nType == KYRPARAM_NUMBER)
        Check(now.m_dValue == 1 || now.m_dValue == 2 || now.m_dValue == 4);
      else
        Check(std::u16string(static_cast<const WCHAR*>(now.m_strText)) == u"1" ||
              std::u16string(static_cast<const WCHAR*>(now.m_strText)) == u"2" ||
              std::u16string(static_cast<const WCHAR*>(now.m_strText)) == u"4");
      continue;
    }
    // The head angle and the cutter are written for form II only (the form written into argument
    // 0; an argument 0 of another type keeps no form to tell).
    const bool formKnown = args[0].m_nType == KYRPARAM_NUMBER || args[0].m_nType == KYRPARAM_TEXT;
    const bool formII = args[0].m_nType == KYRPARAM_NUMBER
                            ? args[0].m_dValue == 2
                            : std::u16string(static_cast<const WCHAR*>(args[0].m_strText)) == u"2";
    if (bevel && (i == 9 || i == 10) && formKnown && !formII) {
      Check(Same(now, was));
      continue;
    }
    if (now.m_nType == KYRPARAM_NUMBER && !SameBits(now.m_dValue, was.m_dValue))
      Check(std::isfinite(now.m_dValue));
  }
  return 0;
}

} // namespace fuzz_cogwise_spur_gear
