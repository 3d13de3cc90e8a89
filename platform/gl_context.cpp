// Hidden GL window and context over SDL2, GLEW for the entry points.
#include "platform/gl_context.h"

#include <GL/glew.h>
#include <SDL.h>

#include <atomic>
#include <cstring>

namespace {
// Makes hidden SDL windows with OpenGL contexts and loads the GL entry points through GLEW. The
// caller owns each record; creation fills it and destruction empties its handles. One window
// record can be published through an atomic pointer, and the swap, make-current, cursor and
// shared-context calls then work on that one. A shared context can be made only after a window is
// published, and its creation leaves the published context current. Both create calls clear and
// set the one error text, so it tells of the latest attempt.
std::string gl_error_text;
// Points at a caller's record without owning it, so the record must stay in place while published.
std::atomic<GlWindow*> gl_window_public{nullptr};

// Depth buffers tried in turn: drivers that offer no 32-bit depth (Mesa among them) get the
// next size rather than no context.
constexpr int gl_depth_sizes[] = {32, 24, 16};

// SDL reads these when a window or context is created, so this must run before both. The reset
// drops whatever an earlier creation left set.
void set_attributes(int depth) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depth);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

// Works on a half-filled record, and twice on the same one, since each handle is nulled once
// freed. The context is unbound and deleted while its window still exists.
void release(GlWindow& record) {
    if (record.context) {
        SDL_GL_MakeCurrent(static_cast<SDL_Window*>(record.window), nullptr);
        SDL_GL_DeleteContext(record.context);
        record.context = nullptr;
    }
    if (record.window) {
        SDL_DestroyWindow(static_cast<SDL_Window*>(record.window));
        record.window = nullptr;
    }
}

// The video subsystem and the GL library stay loaded for the rest of the process once a GL
// window was asked for: drivers leak a little at every unload, and a window made again
// (the output recreation, tests) would pay the driver's start-up again.
bool gl_library_ready() {
    static bool ready = false;
    if (ready) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        gl_error_text = std::string("video: ") + SDL_GetError();
        return false;
    }
    if (SDL_GL_LoadLibrary(nullptr) != 0) {
        gl_error_text = std::string("gl library: ") + SDL_GetError();
        // Undoes the init above. `ready` stays false, so the next call starts again from the
        // beginning.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    ready = true;
    return true;
}

// Under EGL (the offscreen driver) GLEW reports that it found no GLX display although it
// loaded every entry point; the context answering its version is the real test.
bool glew_ready() {
    // Needs a current context. The flag makes GLEW look up entry points even where the driver's
    // extension list doesn't announce them.
    glewExperimental = GL_TRUE;
    const GLenum result = glewInit();
    if (result == GLEW_OK) return true;
    if (result == GLEW_ERROR_NO_GLX_DISPLAY && glGetString(GL_VERSION) != nullptr) return true;
    gl_error_text = std::string("glew: ") + reinterpret_cast<const char*>(glewGetErrorString(result));
    return false;
}
}  // namespace

int gl_window_create(GlWindow& record, int width, int height) {
    gl_error_text.clear();
    if (width <= 0 || height <= 0) {
        gl_error_text = "bad window size";
        return 0;
    }
    if (!gl_library_ready()) return 0;
    record.width = width;
    record.height = height;
    // A failed window, context or make-current moves on to the next depth. If 32 fails and 24
    // works, the record holds the 24-bit pair; if all three fail, the text tells of the 16-bit
    // attempt.
    for (int depth : gl_depth_sizes) {
        set_attributes(depth);
        SDL_Window* window =
            SDL_CreateWindow("gl prev", -10000, -10000, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window) {
            gl_error_text = std::string("window: ") + SDL_GetError();
            continue;
        }
        // Stored before the context is tried, so that release finds the window if that step fails.
        record.window = window;
        record.context = SDL_GL_CreateContext(window);
        if (!record.context) {
            gl_error_text = std::string("context: ") + SDL_GetError();
            release(record);
            continue;
        }
        if (SDL_GL_MakeCurrent(window, record.context) != 0) {
            gl_error_text = std::string("make current: ") + SDL_GetError();
            release(record);
            continue;
        }
        // Ends the search without trying another depth. The window and context stay in the record
        // for the caller to destroy.
        if (!glew_ready()) return 0;
        glViewport(0, 0, width, height);
        // Drops the message of a larger depth that failed before this one worked.
        gl_error_text.clear();
        return 1;
    }
    return 0;
}

void gl_window_destroy(GlWindow& record) {
    // Withdrawn before the handles are freed, so later loads get null. Destroying a record that
    // isn't the published one leaves the published one alone.
    if (gl_window_public.load() == &record) gl_window_public.store(nullptr);
    release(record);
}

int gl_window_swap(GlWindow& record) {
    if (!record.window || !record.context) return 0;
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(record.window));
    return 1;
}

int gl_window_proc(GlWindow& record, GlWindowMessage message, int width, int height) {
    switch (message) {
        case GlWindowMessage::screen_save:
        case GlWindowMessage::monitor_power: return 0;
        case GlWindowMessage::destroy:
        case GlWindowMessage::close:
        case GlWindowMessage::key_escape: record.quit_posted = 1; return 0;
        case GlWindowMessage::size:
            // Only the low 16 bits of each size count: 65616 becomes 80.
            if (record.context) glViewport(0, 0, width & 0xffff, height & 0xffff);
            return 1;
        case GlWindowMessage::other: return 1;
    }
    return 1;
}

uint32_t gl_window_id(const GlWindow& record) {
    return record.window ? SDL_GetWindowID(static_cast<SDL_Window*>(record.window)) : 0;
}

const std::string& gl_context_error() {
    return gl_error_text;
}

void* gl_proc_address(const char* name) {
    return SDL_GL_GetProcAddress(name);
}

GlContextInfo gl_context_info() {
    GlContextInfo info;
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // With no current context the version is null, and the caller gets the defaults: version 0.0
    // and every flag false.
    if (!version) return info;
    info.version = version;
    if (const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER)))
        info.renderer = renderer;
    glGetIntegerv(GL_MAJOR_VERSION, &info.major);
    glGetIntegerv(GL_MINOR_VERSION, &info.minor);
    GLint mask = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
    info.compatibility = (mask & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT) != 0;
    // 4.2 fails, 4.3 and 5.0 pass, and the entry point must have been loaded as well.
    info.compute = (info.major > 4 || (info.major == 4 && info.minor >= 3)) && glDispatchCompute != nullptr;
    int double_buffer = 0;
    SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &double_buffer);
    info.double_buffered = double_buffer != 0;
    return info;
}

void gl_publish_window(GlWindow* record) {
    gl_window_public.store(record);
}

GlWindow* gl_published_window() {
    return gl_window_public.load();
}

// The 1 ms sleep happens whether or not a window is published.
void gl_swap_buffers() {
    if (GlWindow* record = gl_window_public.load()) gl_window_swap(*record);
    SDL_Delay(1);
}

int gl_make_current() {
    GlWindow* record = gl_window_public.load();
    if (!record || !record->window || !record->context) return 0;
    // SDL answers 0 for success; this turns it into the 1 or 0 used here.
    return SDL_GL_MakeCurrent(static_cast<SDL_Window*>(record->window), record->context) == 0 ? 1 : 0;
}

// The published context must be current on the calling thread, since both the depth query and the
// sharing act on the current context.
int gl_shared_create(GlSharedContext& record) {
    gl_error_text.clear();
    GlWindow* main = gl_window_public.load();
    if (!main || !main->window || !main->context) {
        gl_error_text = "no published window";
        return 0;
    }
    auto* main_window = static_cast<SDL_Window*>(main->window);
    // The same depth size as the published window's: the drawing must match it bit for bit.
    GLint depth = 24;
    // GL_DEPTH names an attachment of the default framebuffer, so that one has to be bound. If GL
    // rejects the query, depth keeps its 24.
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE,
                                          &depth);
    set_attributes(depth);
    // Must follow set_attributes, whose reset would clear it.
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    SDL_Window* window = SDL_CreateWindow("gl share", -10000, -10000, main->width, main->height,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window) record.context = SDL_GL_CreateContext(window);
    // Takes SDL's message before the calls below can replace it. The text also serves as the
    // failure flag further down, which is why it is cleared on entry.
    if (!window || !record.context) gl_error_text = std::string("shared context: ") + SDL_GetError();
    // The attribute is global to SDL; left on, it would make the next context share too.
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    // Creating a context makes it current, so the published one is put back, on failure as well.
    SDL_GL_MakeCurrent(main_window, main->context);
    record.window = window;
    record.width = main->width;
    record.height = main->height;
    if (!gl_error_text.empty()) {
        // Runs after the window is stored in the record, so a window whose context failed is
        // destroyed too.
        gl_shared_destroy(record);
        return 0;
    }
    return 1;
}

// Must not run while a drawing thread still has the context bound; that thread first calls
// gl_shared_bind with null.
void gl_shared_destroy(GlSharedContext& record) {
    if (record.context) SDL_GL_DeleteContext(record.context);
    if (record.window) SDL_DestroyWindow(static_cast<SDL_Window*>(record.window));
    record = GlSharedContext{};
}

int gl_shared_bind(GlSharedContext* record) {
    if (!record) {
        // Unbinding comes before the cleanup because it still uses SDL's per-thread storage; its
        // result is kept to be returned afterwards.
        const int released = SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr) == 0 ? 1 : 0;
        // SDL keeps the current context in per-thread storage that it frees only for threads
        // it made itself.
        SDL_TLSCleanup();
        return released;
    }
    if (!record->window || !record->context) return 0;
    return SDL_GL_MakeCurrent(static_cast<SDL_Window*>(record->window), record->context) == 0 ? 1 : 0;
}

int gl_window_cursor(int& x, int& y) {
    return gl_window_cursor_in(gl_window_public.load(), x, y);
}

int gl_window_cursor_in(const GlWindow* record, int& x, int& y) {
    if (!record || !record->window) return 0;
    int gx = 0, gy = 0, wx = 0, wy = 0;
    // Both positions are in desktop coordinates, so their difference is relative to the window. A
    // cursor at 500, 300 over a window at 480, 290 gives 20, 10. Nothing is clamped: a cursor left
    // of or above the window gives negative values.
    SDL_GetGlobalMouseState(&gx, &gy);
    SDL_GetWindowPosition(static_cast<SDL_Window*>(record->window), &wx, &wy);
    x = gx - wx;
    y = gy - wy;
    return 1;
}
