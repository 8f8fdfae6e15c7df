// What the stand-in host application and the tests reach of the script parser: the
// functions registered, calls by name, and the constants defined. Not for plug-in code.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

#include <kyrparser.h>

namespace kyrparser {

struct Registration {
  std::u16string name;
  KyrStdFunction2 callback = nullptr;
};

// The functions registered, in the order of their first registration.
KYRPARSER_API std::vector<Registration> Functions();
// Calls the function registered under name (compared exactly); nullopt when there is none.
KYRPARSER_API std::optional<int> CallFunction(std::u16string_view name, int argc, EntityParam* args,
                                              const kyrWorkID& object, void* extra = nullptr);

// A constant by name.
KYRPARSER_API std::optional<double> Constant(std::u16string_view name);

// Forgets the functions whose code lies in module (the host does this when it unloads a
// plug-in, so that no call reaches code that is gone); answers how many went.
KYRPARSER_API int ForgetModule(HMODULE module);
// The user's next choice in the material list (KyCreateMaterial): a material of that name, or
// none (cancelled). Without a queued choice the user cancels.
KYRPARSER_API void PushMaterialAnswer(const std::optional<std::u16string>& name);
// The choices still queued.
KYRPARSER_API size_t PendingMaterialAnswers();

// Forgets every function and constant.
KYRPARSER_API void Reset();

} // namespace kyrparser
