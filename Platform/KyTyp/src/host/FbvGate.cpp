// The product data system's gateway (gpFbvGate): whether it is connected, and its item picker,
// which answers the items the session queued (PushFbvItemAnswer). Every call is recorded.
#include "HostState.h"

#include <utility>

namespace kytyp::host {
namespace {

class FbvItem final : public Counted<IFbvItem, &IID_IFbvItem> {
public:
  // The item owns its answer, so it stays valid after selectItem has taken the entry off the
  // queue.
  explicit FbvItem(FbvItemAnswer answer) : m_answer(std::move(answer)) {}
  HRESULT getName(KyrStringW* name) override {
    if (!name)
      return E_POINTER;
    *name = m_answer.name.c_str();
    return S_OK;
  }
  HRESULT getDesignation(KyrStringW* designation) override {
    if (!designation)
      return E_POINTER;
    *designation = m_answer.designation.c_str();
    return S_OK;
  }
  int getAttributeCount() override { return static_cast<int>(m_answer.attributes.size()); }
  HRESULT getAttribute(int index, KyrStringW* value, KyrStringW* fieldName) override {
    // The sign is tested first, since a negative index cast to size_t would turn into a huge
    // number. With three attributes, 0 to 2 pass.
    if (index < 0 || static_cast<size_t>(index) >= m_answer.attributes.size())
      return E_INVALIDARG;
    // The stored pair has the field first, while the parameters have the value first. Either
    // output may be null when the caller does not want it.
    const auto& [field, text] = m_answer.attributes[static_cast<size_t>(index)];
    if (value)
      *value = text.c_str();
    if (fieldName)
      *fieldName = field.c_str();
    return S_OK;
  }

private:
  FbvItemAnswer m_answer;
};

class FbvGate final : public ServiceBase<IFbvGate, &IID_IFbvGate> {
public:
  int isConnected() override {
    Record("IFbvGate::isConnected", {});
    // Of the three states SetFbvGate can store, only 1 counts as connected; 0 and -1 both answer
    // 0.
    return GetState().fbvGate == 1 ? 1 : 0;
  }
  HRESULT selectItem(IFbvItem** item, int type, int flags) override {
    Record("IFbvGate::selectItem", {ArgInt(type), ArgInt(flags)});
    if (!item)
      return E_POINTER;
    *item = nullptr;
    auto& answers = GetState().fbvAnswers;
    if (answers.empty())
      return S_FALSE;
    // Copied before pop_front destroys the queue's entry. An entry without an item is used up too
    // and makes this one call return S_FALSE, just as an empty queue does, with the output null.
    const std::optional<FbvItemAnswer> answer = answers.front();
    answers.pop_front();
    if (!answer)
      return S_FALSE;
    *item = new FbvItem(*answer);
    return S_OK;
  }
};

} // namespace

IFbvGate* FbvGateService() {
  static FbvGate service;
  return &service;
}

} // namespace kytyp::host

namespace kytyp {

void SetFbvGate(int state) {
  // Folds any number into three states: -5 becomes -1, 0 stays 0 and 7 becomes 1.
  host::GetState().fbvGate = state < 0 ? -1 : (state ? 1 : 0);
  host::PublishGlobals();
}

// Added at the back while selectItem takes from the front, so answers come out in the order they
// were queued.
void PushFbvItemAnswer(const std::optional<FbvItemAnswer>& item) { host::GetState().fbvAnswers.push_back(item); }

} // namespace kytyp
