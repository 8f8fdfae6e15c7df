// The position leader's drawing: the leader line, the balloon by head shape and the position
// texts; the size of the drawn balloon block becomes the leader's extents.

#include "KYRSpcLeader/KYRSpcLeader.h"

#include <KyDrawTarget.h>
#include <KyManagers.h>
#include <KyrPtr.h>

#include <algorithm>
#include <functional>
#include <numbers>

namespace {

constexpr DWORD kLineColor = 0xFF000000;
constexpr int kTextAlignment = 2;
// A leader whose line end and origin differ by no more than this in x does not count as lying left
// of the origin.
constexpr double kSideTolerance = 1e-5;
const KyGeVector3d kX(1, 0, 0);
const KyGeVector3d kY(0, 1, 0);
const KyGeVector3d kZ(0, 0, 1);

// Sets the target's colour only when it changes.
class Pen {
public:
  explicit Pen(IKyDrawTarget* target) : m_target(target) {}
  void Color(DWORD color) {
    if (!m_set || m_color != color)
      m_target->setColor(color);
    m_set = true;
    m_color = color;
  }
  // Records a colour the target already has, without a call to it. It is right only straight after
  // something else has set that colour; otherwise the next Color would skip a change that is
  // needed.
  void Known(DWORD color) {
    m_set = true;
    m_color = color;
  }

private:
  IKyDrawTarget* m_target;
  bool m_set = false;
  DWORD m_color = 0;
};

bool HostEditorRunning() {
  if (!gpKyContext)
    return false;
  KyrArray<KyrStringW> running;
  gpKyContext->getRunningCommands(running);
  for (int i = 0; i < running.GetSize(); ++i)
    if (running[i].CompareNoCase(u"kyipedit") == 0)
      return true;
  return false;
}

// What the shapes of a leader are laid out from: the settings and the texts Layout reads first;
// text and line lay out (or draw) one text or one line.
struct LeaderFrame {
  bool drawing;
  // T, Mx and My are unscaled and are multiplied by K where they are used. H, R, W and wMax below
  // are used as they stand, without K.
  double T, Mx, My, K;
  int head, O, textPosition, numberOrder;
  double H, R, s, W, wMax;
  KyGePoint3d A, B, Bp;
  bool originRight;
  // References to locals of Layout, so a frame must not outlive the call that builds it.
  const std::vector<SpcLeaderItem>& items;
  const std::vector<double>& widths;
  std::function<void(const KyGePoint3d&, size_t)> text;
  std::function<void(const KyGePoint3d&, const KyGePoint3d&)> line;
};

// Stacked shelves, in one column or two.
void LayOutShelves(const LeaderFrame& f, int minSplit, std::vector<size_t>& order, double& widthExtent,
                   double& heightExtent) {
  const double T = f.T, Mx = f.Mx, My = f.My, K = f.K;
  const int textPosition = f.textPosition, numberOrder = f.numberOrder;
  const double s = f.s, W = f.W, wMax = f.wMax;
  const KyGePoint3d Bp = f.Bp;
  const bool originRight = f.originRight;
  const std::vector<SpcLeaderItem>& items = f.items;
  const auto& text = f.text;
  const auto& line = f.line;
  int n = 0;
  for (const SpcLeaderItem& item : items)
    n += item.m_nVisible ? 1 : 0;
  // A minSplit below 1 keeps one column. With minSplit 4, three shown positions stay in one column
  // and four are split.
  const bool twoColumns = minSplit >= 1 && n >= minSplit;
  if (twoColumns && n > 1)
    widthExtent = 2.0 * W;
  const bool oddRule = twoColumns && items.size() % 2 == 1;
  // In one column left of the origin the shelf starts W further left, so that its right end meets
  // the leader line. Two columns grow to both sides of Bp.
  KyGePoint3d S = (!twoColumns && originRight) ? Bp - kX * W : Bp;
  // Rows run down from Bp for text position 1 and up for 2. The reversal makes number order 1 read
  // from the top down and 2 from the bottom up, whichever way the rows are laid.
  if (numberOrder != textPosition)
    std::reverse(order.begin(), order.end());
  int p = 0;
  for (size_t i : order) {
    if (!items[i].m_nVisible)
      continue;
    ++p;
    // The side of the shelf: 1 is right of Bp, -1 left. The unpaired position of an odd count
    // belongs in the top row, which is the first row going down and the last going up. Five shown
    // positions give rows of 1, 2, 2 going down and 2, 2, 1 going up.
    double d = 1.0;
    if (twoColumns) {
      if (textPosition == 2)
        d = p % 2 == 1 ? 1.0 : -1.0;
      else if (n % 2 == 0)
        d = p % 2 == 1 ? -1.0 : 1.0;
      else
        d = p % 2 == 1 ? 1.0 : -1.0;
    }
    if (oddRule && ((textPosition != 2 && p == 1) || (textPosition == 2 && p == n)))
      d = originRight ? -1.0 : 1.0;
    line(S, S + kX * (d * W));
    KyGePoint3d at = S + kY * (My * K);
    // A text runs rightward from its insertion point, so in the left column it starts a full wMax
    // and a margin left of Bp. The texts there share one left edge however long they are.
    at += d < 0 ? -(kX * (Mx * K + wMax)) : kX * (Mx * K);
    text(at, i);
    const bool nextRow = !twoColumns ? true : (textPosition != 2 && n % 2 == 1) ? p % 2 == 1 : p % 2 == 0;
    if (nextRow) {
      S += kY * (-s * (2.0 * My + T) * K);
      heightExtent += (2.0 * My + T) * K;
    }
  }
  // Rounded up, so that a row with one position counts: five shown in two columns make three rows.
  // With none shown no upright is drawn here.
  const int rows = twoColumns ? (p + 1) / 2 : p;
  if (rows > 0)
    line(Bp, Bp - kY * (s * (2.0 * Mx + T) * K * (rows - 1)));
}

// A notched row.
void LayOutNotchedRow(const LeaderFrame& f, std::vector<size_t>& order, double& widthExtent, double& heightExtent) {
  const double T = f.T, Mx = f.Mx, My = f.My, K = f.K;
  const int textPosition = f.textPosition, numberOrder = f.numberOrder;
  const KyGePoint3d Bp = f.Bp;
  const std::vector<SpcLeaderItem>& items = f.items;
  const std::vector<double>& widths = f.widths;
  const auto& text = f.text;
  const auto& line = f.line;
  const double e = textPosition == 2 ? -1.0 : 1.0;
  widthExtent = 0.0;
  heightExtent = T * K;
  // Half the notch's width; its depth is 2.5 times this. With T 5 and K 1 the notch is 1 wide and
  // 1.25 deep, centred on the end of the cell.
  const double v = T * K / 10.0;
  KyGePoint3d S = Bp;
  // Number order 1 reads from left to right and 2 from right to left, also when the row itself
  // grows leftward.
  if ((e > 0 && numberOrder == 2) || (e < 0 && numberOrder == 1))
    std::reverse(order.begin(), order.end());
  for (size_t k = 0; k < order.size(); ++k) {
    const size_t i = order[k];
    if (items[i].m_nVisible) {
      const double w = widths[i];
      const double c = w + 2.0 * Mx * K;
      const KyGePoint3d N = S + kX * (e * c);
      const KyGePoint3d X1 = S + kX * (e * (c - v));
      const KyGePoint3d X2 = S + kX * (e * (c + v));
      const KyGePoint3d bottom = N - kY * (2.5 * v);
      line(S, X1);
      if (k + 1 < order.size()) {
        line(X1, bottom);
        line(bottom, X2);
      }
      text(e > 0 ? S + (kX * Mx + kY * My) * K : S + kX * -(w + Mx * K) + kY * (My * K), i);
      // The next cell starts where the notch has come back up, so its text keeps the full margin
      // from the notch.
      S = X2;
      widthExtent += c + v;
    }
    if (widthExtent > v)
      widthExtent -= v;
  }
}

// Circles (or their texts alone).
void LayOutCircles(const LeaderFrame& f, Pen& pen, IKyDrawTarget* target, std::vector<size_t>& order,
                   double& widthExtent, double& heightExtent) {
  const bool drawing = f.drawing;
  const double T = f.T, K = f.K;
  const int head = f.head, O = f.O, textPosition = f.textPosition, numberOrder = f.numberOrder;
  const double H = f.H, R = f.R, s = f.s;
  const KyGePoint3d A = f.A, B = f.B, Bp = f.Bp;
  const std::vector<SpcLeaderItem>& items = f.items;
  const std::vector<double>& widths = f.widths;
  const auto& text = f.text;
  const auto& line = f.line;
  // The balloon point is the centre of the first circle, while the leader line stops at Bp on its
  // rim.
  KyGePoint3d C = B;
  if (O == 0) {
    widthExtent = 0.0;
    heightExtent = H;
  }
  if (textPosition != numberOrder)
    std::reverse(order.begin(), order.end());
  const bool leftward = (O == 1 && A.x > Bp.x) || (O == 0 && textPosition == 2);
  for (size_t i : order) {
    if (!items[i].m_nVisible)
      continue;
    const double w = widths[i];
    double g = 0.0;
    KyGePoint3d centre = C;
    // A text up to 0.8 of the diameter fits a plain circle. A wider one stretches the shape by the
    // excess: with H 10 and a text 12 wide, g is 4 and the shape 14 wide, which leaves 1 at each
    // end.
    if (w <= 0.8 * H) {
      // The target is called directly here, past the check inside line, so the measuring pass has
      // to be kept out by hand.
      if (head == 2 && drawing) {
        pen.Color(kLineColor);
        target->drawCircle(C, R, kZ);
      }
    } else {
      g = w - 0.8 * H;
      // The end at C stays put and the other moves away by g, so the first shape still meets the
      // leader line.
      const KyGePoint3d left = leftward ? C - kX * g : C;
      const KyGePoint3d right = leftward ? C : C + kX * g;
      if (head == 2 && drawing) {
        pen.Color(kLineColor);
        target->drawArc(left, kX, kY, R, std::numbers::pi / 2.0, 3.0 * std::numbers::pi / 2.0);
        target->drawArc(right, kX, kY, R, -std::numbers::pi / 2.0, std::numbers::pi / 2.0);
        line(left + kY * (H / 2.0), right + kY * (H / 2.0));
        line(left - kY * (H / 2.0), right - kY * (H / 2.0));
      }
      centre = leftward ? C - kX * (g / 2.0) : C + kX * (g / 2.0);
    }
    // From the middle of the shape back to the text's lower left corner; OffsetCorner undoes this
    // step when centres are collected.
    text(centre - kX * (w / 2.0) - kY * (T * K / 2.0), i);
    if (O == 0)
      widthExtent += H + g;
    else
      widthExtent = std::max(widthExtent, H + g);
    if (O == 1) {
      C += kY * (-s * H);
      heightExtent += H;
    } else {
      // A row moves on by the stretch as well as the diameter, so neighbouring shapes touch
      // without overlapping.
      C += kX * (textPosition == 2 ? -(g + H) : g + H);
    }
  }
}

} // namespace

void CKySpcLeader::SetupText(IKyDrawTarget* target) {
  // Layout measures texts with these settings, so they must be made before the first measureText.
  // The oblique angle is turned from degrees into radians.
  target->setTextSettings(2, -3, GetTextHeight() * GetDrawingScale(),
                          GetTextOblique() * 2.0 * std::numbers::pi / 360.0);
  target->setColor(kLineColor);
}

HRESULT CKySpcLeader::Draw(IKyDrawTarget* target) {
  if (!target)
    return E_POINTER;
  Layout(target, nullptr);
  return S_OK;
}

KyGePoint3d CKySpcLeader::OffsetCorner(const KyGePoint3d& point, double width, double height) {
  return KyGePoint3d(point.x + width / 2.0, point.y + height / 2.0, point.z);
}

// Runs the same Layout against a text measuring object, so the centres follow the drawn
// arrangement. The keys are indexes into m_items; hidden items get no entry, and on failure the
// map is left empty.
bool CKySpcLeader::LayoutPositions(std::map<int, KyGePoint3d>& centres) {
  centres.clear();
  if (!gpKyObjManager)
    return false;
  MObjPtr<IKyObject> measure;
  gpKyObjManager->createObject(measure, CLSID_KyTextMeasure, 0);
  MComQIPtr<IKyDrawTarget, &IID_IKyDrawTarget> target(measure.GetInterfacePtr());
  if (!target)
    return false;
  Layout(target, &centres);
  return true;
}

void CKySpcLeader::Layout(IKyDrawTarget* target, std::map<int, KyGePoint3d>* centres) {
  // Laid out without drawing when centres are asked for: no preview, no leader line, no calls
  // that draw, the extents as they were.
  const bool drawing = centres == nullptr;
  const double T = GetTextHeight();
  const double Mx = m_dMarginX;
  const double My = m_dMarginY;
  const double K = GetDrawingScale();
  const DWORD textColor = static_cast<DWORD>(GetTextColor());
  const int head = GetHeadShape();
  const int O = GetBalloonOrientation();
  int textPosition = GetTextPosition();
  int numberOrder = GetNumberOrder();
  const double H = GetHeadDiameter();
  const double R = H * 0.5;
  const KyrStringW delimiter(GetDelimiter());
  const KyGePoint3d A = m_ptOrigin;
  const KyGePoint3d B = m_ptBalloon;

  // 1. The in-place editor's preview, for the leader it belongs to.
  std::vector<SpcLeaderItem> items = m_items;
  // Only the local copy is replaced, so m_items keeps its stored texts while the preview shows.
  const SpcLeaderPendingItems& pending = LeaderPendingItems();
  if (drawing && pending.leader == this && !pending.items.empty() && HostEditorRunning())
    items = pending.items;

  // 2. Where the leader line ends.
  KyGePoint3d Bp = B;
  // These heads are laid out around B, so the line stops R short of it. With B at 0,0, A at 30,40
  // and R 5 it ends at 3,4.
  if (head == 0 || head == 2)
    Bp = B + (A - B).normal() * R;

  // 3. Text position and number order.
  if (textPosition == 0) {
    if (O == 0)
      textPosition = A.x > Bp.x ? 2 : 1;
    else if (O == 1)
      textPosition = Bp.y > A.y ? 2 : 1;
    else
      textPosition = 1;
  }
  if (numberOrder == 0)
    numberOrder = textPosition;
  const double s = textPosition == 2 ? -1.0 : 1.0;

  // 4. Text settings and style.
  SetupText(target);
  Pen pen(target);
  // SetupText has just set this colour.
  pen.Known(kLineColor);
  KyrStringW style;
  GetTextStyle(style);
  if (drawing)
    target->selectTextStyle(style);

  // 5. The texts and their widths.
  std::vector<KyrStringW> texts;
  std::vector<double> widths;
  double wMax = 0.0;
  for (const SpcLeaderItem& item : items) {
    // Hidden items are measured too, so that texts and widths share the indexes of items; only
    // shown ones widen wMax. An empty text takes the room of a single letter.
    texts.push_back(item.m_strText.IsEmpty() ? KyrStringW(u"x") : item.m_strText);
    widths.push_back(target->measureText(texts.back()));
    if (item.m_nVisible)
      wMax = std::max(wMax, widths.back());
  }
  // Needed for its width alone: the shown texts in number order with the delimiter between them.
  KyrStringW joined;
  bool first = true;
  for (size_t k = 0; k < items.size(); ++k) {
    const size_t i = numberOrder == 2 ? items.size() - 1 - k : k;
    if (!items[i].m_nVisible)
      continue;
    if (!first)
      joined += delimiter;
    joined += texts[i];
    first = false;
  }

  // 6. The leader line.
  switch (drawing ? GetOriginShape() : 2) {
  case 0: target->drawLeader(A, Bp, 0, 0.0); break;
  case 1: target->drawLeader(A, Bp, 2, GetOriginPointSize() * K); break;
  case 3: target->drawLeader(A, Bp, 1, ParamDouble(LEADER_PARAM_ARROW_SIZE, 0.0) * K); break;
  default: break;
  }

  // 7. Extents.
  const double wText = (O == 0 && head != 2) ? target->measureText(joined) : wMax;
  const double W = wText + 2.0 * Mx * K;
  double heightExtent = 0.0;
  double widthExtent = W;
  int drawn = 0;

  auto text = [&](const KyGePoint3d& at, size_t i) {
    ++drawn;
    if (!drawing) {
      (*centres)[static_cast<int>(i)] = OffsetCorner(at, widths[i], T * K);
      return;
    }
    pen.Color(textColor);
    target->drawText(at, kX, texts[i], items[i].m_nRecordId, kTextAlignment);
  };
  auto line = [&](const KyGePoint3d& from, const KyGePoint3d& to) {
    if (!drawing)
      return;
    pen.Color(kLineColor);
    target->drawLine(from, to);
  };
  const bool originRight = Bp.x < A.x - kSideTolerance; // the balloon lies left of the origin
  // Indexes are reordered rather than the items, so that texts, widths and the keys of centres
  // still match.
  std::vector<size_t> order(items.size());
  for (size_t i = 0; i < order.size(); ++i)
    order[i] = i;

  const LeaderFrame frame{drawing, T, Mx,   My, K, head, O,           textPosition, numberOrder, H,    R,
                          s,       W, wMax, A,  B, Bp,   originRight, items,        widths,      text, line};
  if ((head == 1 || head == 3) && O == 1)
    LayOutShelves(frame, GetMinItemsForSplit(), order, widthExtent, heightExtent);
  else if (head == 3 && O == 0)
    LayOutNotchedRow(frame, order, widthExtent, heightExtent);
  else if (head == 2 || head == 0)
    LayOutCircles(frame, pen, target, order, widthExtent, heightExtent);
  // A leader with no shown position, or a head and orientation without a layout such as head 1
  // with orientation 0, gets a single upright stroke at Bp and the height of one row.
  if (drawn == 0 || !((head == 1 && O == 1) || (head == 3 && (O == 0 || O == 1)) || head == 2 || head == 0)) {
    line(Bp, Bp + kY * ((2.0 * Mx + T) * K));
    heightExtent = (2.0 * My + T) * K;
  }
  if (drawing) {
    m_dWidthExtent = widthExtent;
    m_dHeightExtent = heightExtent;
  }
}
