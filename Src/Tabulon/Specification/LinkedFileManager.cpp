// The text helpers of linked files and the two questions the link bookkeeping asks.

#include "Specification/LinkedFileManager.h"

#include "Specification/SpcHost.h"

#include <kywin/testing.h>

#include <optional>

void SplitPath(const KyrStringW& path, KyrArray<KyrStringW>& out) {
  out.RemoveAll();
  KyrStringW part;
  for (const WCHAR* at = path; *at; ++at) {
    if (*at == u'\\' || *at == u'/') {
      out.Add(part);
      part.Empty();
    } else {
      part += *at;
    }
  }
  if (!part.IsEmpty())
    out.Add(part);
}

KyrStringW ShortenPath(const KyrStringW& path, int limit) {
  if (path.GetLength() <= limit)
    return path;
  KyrArray<KyrStringW> parts;
  SplitPath(path, parts);
  if (parts.GetSize() == 0)
    return path;
  // The whole path first: a name that fits must not stand for the whole path.
  KyrStringW text = path;
  while (text.GetLength() > limit) {
    if (parts.GetSize() > 1) {
      const int removed = (parts.GetSize() + 1) / 2 - 1;
      parts.RemoveAt(removed);
      text.Empty();
      for (int i = 0; i < parts.GetSize(); ++i) {
        if (i > 0)
          text += u'\\';
        if (i == removed)
          text += u"...\\";
        text += parts[i];
      }
    } else {
      text = text.Left(limit < 0 ? 0 : limit);
      if (limit >= 4)
        text = text.Left(limit - 3) + KyrStringW(u"...");
      break;
    }
  }
  return text;
}

void NormalizeTextValue(KYRVariant& value) {
  if (value.GetType() != KYRVT_STRING)
    return;
  const KyrStringW text = value.ToString();
  KyrStringW plain;
  for (const WCHAR* at = text; *at; ++at)
    if (*at != u'\r' && *at != u'\n')
      plain += *at;
  value.SetString(plain);
}

namespace {

// The dialogs of these questions are not built yet: each records its text in the host log and
// takes the next queued dialog answer.
int AskThroughDialog(UINT dialogId, const WCHAR* text, int none) {
  KyrStringW line;
  line.Format(u"Dialog %u: %s", dialogId, text ? text : u"");
  SpcHostLog(line);
  const std::optional<kywin::Answer> answer = kywin::TakeAnswer(kywin::AnswerKind::Dialog);
  return answer ? answer->value : none;
}

} // namespace

int RunBrokenLinkDialog(const WCHAR* path) { return AskThroughDialog(27738, path, 1); }

int AskRemoveSpecItem(const WCHAR* text, int current) { return AskThroughDialog(27760, text, current); }
