#pragma once
// Symbol visibility of the button kit. The shared library (MorvaneKit::Buttons) is
// built with MORVANEKIT_BUILD and hidden symbols, so only what is marked here is its
// interface; a static build of the kit (the program's own) defines MORVANEKIT_STATIC.

#include <QtGlobal>

#if defined(MORVANEKIT_STATIC)
#define DBBTN_EXPORT
#elif defined(MORVANEKIT_BUILD)
#define DBBTN_EXPORT Q_DECL_EXPORT
#else
#define DBBTN_EXPORT Q_DECL_IMPORT
#endif
