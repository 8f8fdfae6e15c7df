// VelmCtl: the host's library of UI controls. Here: the graphics interface of the host object
// that carries an entity in the drawing (KyGraphicsObject.h). The IKyEntity operations that
// every entity inherits are defined with the interface in the host's object library, KyTyp
// (KyEntity.h).
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <KyGraphicsObject.h>

// Entry points of the library stay visible whatever visibility preset a user compiles with.
#define VELMCTL_API __attribute__((visibility("default")))
