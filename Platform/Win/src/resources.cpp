// Bitmap, icon and tool-bar resources from the tables a module defines in code, and the icons
// loaded from them.
#include "ui.h"

#include <cstdint>
#include <cstdlib>
#include <map>

namespace kywin::detail {

// Looks up bitmaps, icons and tool bars by numeric id in tables a module provides under fixed
// symbol names, and hands out handles for them. A lookup narrows the table to one language, and
// for icons then picks the nearest size. The Load functions turn the entry into a bitmap or icon
// handle, while FindOtherResource returns a pointer to a kept record of data and size. Icon
// handles are mere keys into gIcons, the state that loading, destroying and querying share;
// gShared remembers the handle a shared entry already has.
HBITMAP MakeBitmap(int cx, int cy, std::u16string name); // gdi.cpp

namespace {

// What FindResourceW hands out for these kinds; kept per table entry so the handle stays.
struct Found {
  const void* data;
  DWORD size;
};

// The cast is unchecked: Entry must be the type the module used for the array behind that symbol.
template <class Entry> const Entry* Table(HMODULE module, const char* symbol) {
  const auto* t = static_cast<const Entry*>(ModuleTable(module, symbol));
  if (!t)
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
  return t;
}

// The entries of that id in the UI language, else English, else the first language found.
template <class Entry> std::vector<const Entry*> Entries(const Entry* table, UINT id) {
  std::vector<const Entry*> all;
  // An entry with id 0 ends the table, so 0 cannot name a resource; the count bounds the walk if
  // that entry is missing.
  for (size_t i = 0; i < 100000 && table[i].id != 0; ++i)
    if (table[i].id == id)
      all.push_back(&table[i]);
  if (all.empty()) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return all;
  }
  // The last candidate comes from an entry already found, so the loop returns a non-empty list
  // there at the latest.
  for (LANGID want : {kywin::GetUILanguage(), static_cast<LANGID>(1033), all.front()->language}) {
    std::vector<const Entry*> some;
    for (const Entry* e : all)
      if (e->language == want)
        some.push_back(e);
    if (!some.empty())
      return some;
  }
  return all;
}

// A name given as text yields 0, which FindBitmap and FindIcon turn into a null result.
UINT IdOf(LPCWSTR name) { return IS_INTRESOURCE(name) ? static_cast<UINT>(reinterpret_cast<uintptr_t>(name)) : 0; }

const KyWinBitmapResource* FindBitmap(HMODULE module, LPCWSTR name) {
  const auto* table = Table<KyWinBitmapResource>(module, "KyWinBitmaps");
  const UINT id = IdOf(name);
  if (!table || !id)
    return nullptr;
  const auto e = Entries(table, id);
  return e.empty() ? nullptr : e.front();
}

// The icon size nearest to cx x cy (0: the first one given).
const KyWinIconResource* FindIcon(HMODULE module, LPCWSTR name, int cx, int cy) {
  const auto* table = Table<KyWinIconResource>(module, "KyWinIcons");
  const UINT id = IdOf(name);
  if (!table || !id)
    return nullptr;
  const auto e = Entries(table, id);
  if (e.empty())
    return nullptr;
  if (cx <= 0 && cy <= 0)
    return e.front();
  const KyWinIconResource* best = e.front();
  int bestDistance = INT32_MAX;
  for (const KyWinIconResource* r : e) {
    // For 20 x 20, a 16 x 16 entry scores 4 + 4 = 8 and a 32 x 32 one 24, so the smaller wins. On
    // a tie the strict compare below keeps the entry that stands first.
    const int d = std::abs(r->width - cx) + std::abs(r->height - cy);
    if (d < bestDistance) {
      best = r;
      bestDistance = d;
    }
  }
  return best;
}

struct Icon {
  kywin::IconInfo info;
};
std::map<HICON, Icon> gIcons;
// Keyed by the entry's address, not its id, so two sizes of one icon get separate shared handles.
std::map<std::pair<HMODULE, const KyWinIconResource*>, HICON> gShared;
// Raised before use, so the first handle is 0x70004. ResetIcons leaves it alone, which keeps an
// old handle from matching a later icon.
uintptr_t gNextIcon = 0x70000;

HICON NewIcon(int cx, int cy, UINT id, bool shared) {
  const HICON h = reinterpret_cast<HICON>(gNextIcon += 4);
  gIcons[h] = {{cx, cy, id, shared}};
  return h;
}

HICON SharedIcon(HMODULE module, const KyWinIconResource* r) {
  const auto key = std::make_pair(module, r);
  auto it = gShared.find(key);
  // A remembered handle counts only while gIcons still holds it; otherwise a new icon replaces it
  // below.
  if (it != gShared.end() && gIcons.count(it->second))
    return it->second;
  const HICON h = NewIcon(r->width, r->height, r->id, true);
  gShared[key] = h;
  return h;
}

} // namespace

HICON NewOwnIcon(int cx, int cy) { return NewIcon(cx, cy, 0, false); }

// Counts the icons DestroyIcon would remove; shared ones stay until ResetIcons and are left out.
int LiveIcons() {
  int n = 0;
  for (const auto& [h, icon] : gIcons)
    if (!icon.info.shared)
      ++n;
  return n;
}

void ResetIcons() {
  gIcons.clear();
  gShared.clear();
}

// FindResourceW for the kinds of this file: bitmaps, icons and tool bars; nullptr otherwise.
HRSRC FindOtherResource(HMODULE module, UINT id, LPCWSTR type) {
  // The returned HRSRC is the address of a Found in this map. Map nodes do not move, and a
  // repeated lookup overwrites the same node, so earlier handles stay valid and equal.
  static std::map<const void*, Found> found;
  static std::map<const void*, BITMAPINFOHEADER> headers;
  static std::map<const void*, std::vector<WORD>> packed;
  if (type == RT_BITMAP) {
    const KyWinBitmapResource* b = FindBitmap(module, MAKEINTRESOURCEW(id));
    if (!b)
      return nullptr;
    BITMAPINFOHEADER& h = headers[b];
    // The images lie side by side in one strip: 4 images 16 wide give a width of 64. The header
    // describes one plane of 24 bits; no pixels follow it.
    h = {sizeof(BITMAPINFOHEADER), static_cast<LONG>(b->images) * b->imageWidth, b->height, 1, 24, 0, 0, 0, 0, 0, 0};
    return reinterpret_cast<HRSRC>(&found.insert_or_assign(b, Found{&h, sizeof h}).first->second);
  }
  if (type == RT_ICON || type == RT_GROUP_ICON) {
    // Size 0 x 0 skips the nearest-size search and takes the first entry of the chosen language.
    const KyWinIconResource* i = FindIcon(module, MAKEINTRESOURCEW(id), 0, 0);
    if (!i)
      return nullptr;
    return reinterpret_cast<HRSRC>(&found.insert_or_assign(i, Found{i, sizeof *i}).first->second);
  }
  if (type == RT_TOOLBAR) {
    const auto* table = Table<KyWinToolbarResource>(module, "KyWinToolbars");
    if (!table)
      return nullptr;
    const auto e = Entries(table, id);
    if (e.empty())
      return nullptr;
    const KyWinToolbarResource* t = e.front();
    std::vector<WORD>& words = packed[t];
    // Layout: version 1, button width, button height, number of commands, then the commands. A
    // null command list is written as a count of 0.
    words = {1, t->width, t->height, t->commands ? t->count : static_cast<WORD>(0)};
    for (WORD i = 0; t->commands && i < t->count; ++i)
      words.push_back(t->commands[i]);
    // The data pointer is taken only after the last push_back, since growing the vector can move
    // its words. Three commands give 7 words, 14 bytes.
    return reinterpret_cast<HRSRC>(
        &found.insert_or_assign(t, Found{words.data(), static_cast<DWORD>(words.size() * sizeof(WORD))}).first->second);
  }
  SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
  return nullptr;
}

} // namespace kywin::detail

using namespace kywin::detail;

extern "C" {

HBITMAP WINAPI LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName) {
  const KyWinBitmapResource* b = FindBitmap(hInstance, lpBitmapName);
  if (!b)
    return nullptr;
  return MakeBitmap(b->images * b->imageWidth, b->height, u"bitmap " + N(b->id));
}

HICON WINAPI LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName) {
  if (!hInstance) {
    // The system icons: one fixed icon each, of the screen's icon size.
    const UINT id = IdOf(lpIconName);
    if (id < 32512 || id > 32518)
      return nullptr;
    // A repeated request finds the icon made the first time, so the same handle comes back.
    for (const auto& [h, icon] : gIcons)
      if (icon.info.shared && icon.info.id == id)
        return h;
    const int size = ScreenSettings().icon;
    return NewIcon(size, size, id, true);
  }
  const KyWinIconResource* r = FindIcon(hInstance, lpIconName, ScreenSettings().icon, ScreenSettings().icon);
  return r ? SharedIcon(hInstance, r) : nullptr;
}

HANDLE WINAPI LoadImageW(HINSTANCE hInst, LPCWSTR name, UINT type, int cx, int cy, UINT fuLoad) {
  if (type == IMAGE_BITMAP) {
    const KyWinBitmapResource* b = FindBitmap(hInst, name);
    if (!b)
      return nullptr;
    // A size given stretches the picture to it.
    return MakeBitmap(cx > 0 ? cx : b->images * b->imageWidth, cy > 0 ? cy : b->height, u"bitmap " + N(b->id));
  }
  if (type == IMAGE_ICON) {
    // The default size applies only when both sides are 0; without the flag, 0 x 0 reaches
    // FindIcon and selects the first entry.
    if ((fuLoad & LR_DEFAULTSIZE) && cx == 0 && cy == 0)
      cx = cy = ScreenSettings().icon;
    if (!hInst && (fuLoad & LR_SHARED))
      return LoadIconW(nullptr, name);
    const KyWinIconResource* r = FindIcon(hInst, name, cx, cy);
    if (!r)
      return nullptr;
    // A shared icon keeps the size of its entry, whatever size was asked for.
    if (fuLoad & LR_SHARED)
      return SharedIcon(hInst, r);
    // The private icon takes the requested size even if the entry differs: asking 20 x 20 with 16
    // x 16 nearest gives a 20 x 20 icon. The caller ends it with DestroyIcon.
    return NewIcon(cx > 0 ? cx : r->width, cy > 0 ? cy : r->height, r->id, false);
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

BOOL WINAPI DestroyIcon(HICON hIcon) {
  auto it = gIcons.find(hIcon);
  if (it == gIcons.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A shared icon survives, and the call still succeeds, because other holders have the same
  // handle.
  if (!it->second.info.shared)
    gIcons.erase(it);
  return TRUE;
}

} // extern "C"

namespace kywin {

// Returns a copy, so the result outlives the icon; an unknown or destroyed handle gives nullopt.
std::optional<IconInfo> IconOf(HICON icon) {
  auto it = detail::gIcons.find(icon);
  if (it == detail::gIcons.end())
    return std::nullopt;
  return it->second.info;
}

} // namespace kywin
