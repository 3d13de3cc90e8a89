// The GL interface as the platform layer loads it (GLEW): code above the platform calls GL
// through this header, so one loader holds every entry point. The entry points are valid
// once gl_window_create has made a context current.
#pragma once
#include <GL/glew.h>
