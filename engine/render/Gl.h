// The GL of the one renderer: desktop OpenGL 3.3 core through the function loader, or OpenGL ES
// 3.0 (WebGL 2 in a page) from the system's own header when the build defines POPFIELD_GLES.
// Engine code includes GL through this header only and keeps to the calls both have; the few
// desktop-only calls it needs stand behind the same macro.
#pragma once

#if defined(POPFIELD_GLES)
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
