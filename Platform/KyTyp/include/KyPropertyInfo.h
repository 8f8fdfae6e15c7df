// kyrPropertyInfo: what an entity tells the host of one of its properties
// (IKyEntity::getPropertyInfo): its caption, its type code, the choices of a choice
// property, a number of the entity's own and a flag word.
#pragma once

#include <windows.h>

#include <KyrString.h>
#include <kyrtempl.h>

struct kyrPropertyInfo {
  // Flag word bit: the entity does not know the property.
  static constexpr DWORD kUnknown = 0x1;

  KyrStringW m_strCaption;
  int m_nType = 0;
  KyrArray<KyrStringW, const WCHAR*> m_choices;
  int m_nData = 0;
  DWORD m_dwFlags = 0;
};
