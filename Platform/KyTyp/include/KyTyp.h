// The host's type library: the tagged value KYRVariant and the host stream.
#pragma once

#include <KYRVariant.h>
#include <KyrStream.h>
