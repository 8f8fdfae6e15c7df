// VelmCtl: the host's library of UI controls and of the entity base. Here: the host's
// implementation of the IKyEntity operations that every entity inherits (declared
// with IKyEntity in KyEntity.h of the host's object library, KyTyp), and the graphics
// interface of the host object that carries an entity in the drawing (KyGraphicsObject.h).
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <KyGraphicsObject.h>

// Entry points of the library stay visible whatever visibility preset a user compiles with.
#define VELMCTL_API __attribute__((visibility("default")))
