// embedded_resources.h - resources/editor.rc and resources/resource.h as
// the build found them, compiled into the program.
#pragma once

#include <string_view>

namespace tarvek::layer {

std::string_view embeddedEditorScript();
std::string_view embeddedResourceHeader();

}  // namespace tarvek::layer
