// The engine's OpenGL window: one hidden window with the program's only GL context
// (compatibility profile 4.3 or later, double-buffered), over SDL2 and GLEW.
// Thread: the context is current on the thread that created it (the core thread); every
// call below except gl_window_id and gl_published_window belongs on that thread.
#pragma once
#include <cstdint>
#include <string>

struct GlWindow {
    void* window = nullptr;         // the SDL window, null when none
    void* context = nullptr;        // the GL context, null when none
    int32_t width = 0, height = 0;  // drawable size in pixels
    uint8_t quit_posted = 0;        // set by gl_window_proc on close or Esc; nothing reads it
};

// Creates the hidden window (title "gl prev") of width x height and its context, makes the
// context current on this thread and loads the GL entry points. Returns 1 or 0; on 0 the
// record holds what was made so far (gl_window_destroy it) and gl_context_error says why.
int gl_window_create(GlWindow& record, int width, int height);
// Releases the context and the window (the video subsystem and the GL library stay loaded
// for the process). Safe on a record that holds nothing.
void gl_window_destroy(GlWindow& record);
// Presents the back buffer. Returns 1 or 0.
int gl_window_swap(GlWindow& record);

// The window's messages, as the event translation hands them over.
enum class GlWindowMessage { destroy, close, key_escape, size, screen_save, monitor_power, other };
// Screen saver and monitor power-off are refused (0); close, destroy and Esc post a quit
// (quit_posted) and return 0; a size message sets the viewport to width x height and, like
// every other message, returns 1 (left to the default handling).
int gl_window_proc(GlWindow& record, GlWindowMessage message, int width, int height);
// The SDL id of the record's window (0 when none), so the event translation can route to it.
uint32_t gl_window_id(const GlWindow& record);

// Why the last gl_window_create failed ("" after a success).
const std::string& gl_context_error();

// Address of a GL entry point by name, null when the driver has none (needs a current context).
void* gl_proc_address(const char* name);

// What the current context is.
struct GlContextInfo {
    int major = 0, minor = 0;
    bool compatibility = false;  // compatibility profile (fixed-function calls and gl_Vertex work)
    bool compute = false;        // compute shaders available
    bool double_buffered = false;
    std::string version, renderer;
};
GlContextInfo gl_context_info();

// The window that the show's 3D code draws into, published once it exists (null before and
// after). Any thread may read the pointer; the calls it enables belong on the core thread.
void gl_publish_window(GlWindow* record);
GlWindow* gl_published_window();
// Presents the published window, then sleeps 1 ms to give the driver time. No window: nothing.
void gl_swap_buffers();
// Makes the published window's context current on the calling thread (the displays' hardware
// renderers make their own contexts current at each present). Returns 0 when none is published.
int gl_make_current();
// A second context that shares objects (buffers, textures, programs) with the published
// window's, with a hidden window of its own of the same size and pixel format, so that
// another thread can draw what that window would draw. Made and destroyed on the core thread
// with the published context current (which it leaves current); only gl_shared_bind belongs
// on the drawing thread.
struct GlSharedContext {
    void* window = nullptr;
    void* context = nullptr;
    int32_t width = 0, height = 0;  // drawable size in pixels
};
// Returns 1 or 0 (nothing published, or the driver refused; gl_context_error says why).
int gl_shared_create(GlSharedContext& record);
void gl_shared_destroy(GlSharedContext& record);
// Makes the record's context current on the calling thread (null: releases the thread's, and
// SDL's storage for the thread, as a drawing thread does before it ends).
int gl_shared_bind(GlSharedContext* record);
// The cursor position relative to the published window's top left corner. Returns 0 (and
// leaves x, y) when no window is published.
int gl_window_cursor(int& x, int& y);
// The same relative to `record`'s window (0 when the record holds none).
int gl_window_cursor_in(const GlWindow* record, int& x, int& y);
