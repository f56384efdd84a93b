// embedded_resources.h - the editor's resources compiled into the program:
// resources/editor.rc and resources/resource.h as the build found them.
#pragma once

#include "rc_template.h"

namespace tarvek::layer {

// The embedded editor.rc, read once; its #include "resource.h" is the
// embedded resource.h. Null, with the problem written to stderr, when it
// cannot be read (a fault of the build).
const ResourceScript* editorResources();

}  // namespace tarvek::layer
