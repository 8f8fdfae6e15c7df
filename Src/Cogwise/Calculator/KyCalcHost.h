// What the calculators reach of the host beyond the manager globals.
#pragma once

#include <windows.h>

#include <KyManagers.h>
#include <KyReportList.h>
#include <KyrPtr.h>
#include <KyrStream.h>

using IKyrStreamPtr = MComQIPtr<IKyrStream, &IID_IKyrStream>;

// A new host object of the class, held as the holder's interface; empty when the host has no
// object manager or cannot make one.
template <class Holder> void CreateHostObject(Holder& holder, REFCLSID classId) {
  holder.Release();
  if (!gpKyObjManager)
    return;
  MComQIPtr<IKyObject, &IID_IKyObject> object;
  gpKyObjManager->createObject(object, classId, 0);
  holder = static_cast<IKyObject*>(object);
}

// The caption of the plug-in's message boxes: the host's application title, or
// "Cogwise.dll" without a host.
KyrStringW HostAppTitle();
