// The hidden GL window: context kind, drawing into it, the window messages and publishing.
#include "platform/gl_context.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

namespace {
// Each test gets its own 64x48 window, and its GL calls rely on creation having left the context
// current on the test's thread. A test may destroy the window itself; TearDown then destroys the
// same record again, so that call has to accept an emptied one.
class GlContext : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument 0 keeps a driver already set in the environment, so a run can pick
        // another one. It has to come before the window is created, since SDL reads the variable
        // when its video starts.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        // A fatal failure here makes gtest skip the test body, so no GL call runs without a
        // context; TearDown still runs.
        ASSERT_EQ(gl_window_create(window, 64, 48), 1) << gl_context_error();
    }
    void TearDown() override { gl_window_destroy(window); }
    GlWindow window;
};
}  // namespace

TEST_F(GlContext, CompatibilityFourThreeWithCompute) {
    const GlContextInfo info = gl_context_info();
    // The minor number counts only when major is 4: 4.3 and 5.0 pass, 4.2 and 3.3 do not.
    EXPECT_TRUE(info.major > 4 || (info.major == 4 && info.minor >= 3)) << info.version;
    EXPECT_TRUE(info.compatibility) << info.version;
    EXPECT_TRUE(info.compute);
    EXPECT_NE(gl_proc_address("glDispatchCompute"), nullptr);
    EXPECT_NE(gl_window_id(window), 0u);
    EXPECT_EQ(gl_context_error(), "");
}

TEST_F(GlContext, DrawsAndReadsBackTheWindowSurface) {
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    std::vector<uint8_t> bgra(64 * 48 * 4, 0);
    // A row is 64 * 4 = 256 bytes, a multiple of GL's default pack alignment of 4, so rows have no
    // padding and the 12288 bytes fit exactly.
    glReadPixels(0, 0, 64, 48, GL_BGRA, GL_UNSIGNED_BYTE, bgra.data());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // First and last pixel, at offsets 0 and 12284, are opposite corners of the surface. In BGRA
    // order the red clear shows up as 255 in byte 2.
    for (size_t i : {size_t{0}, bgra.size() - 4}) {
        EXPECT_EQ(bgra[i + 0], 0);
        EXPECT_EQ(bgra[i + 1], 0);
        EXPECT_EQ(bgra[i + 2], 255);
    }
    EXPECT_EQ(gl_window_swap(window), 1);
}

TEST_F(GlContext, WindowMessages) {
    struct Case {
        GlWindowMessage message;
        int result;
        uint8_t quit;
    } cases[] = {
        {GlWindowMessage::screen_save, 0, 0}, {GlWindowMessage::monitor_power, 0, 0},
        {GlWindowMessage::other, 1, 0},       {GlWindowMessage::size, 1, 0},
        {GlWindowMessage::close, 0, 1},       {GlWindowMessage::key_escape, 0, 1},
        {GlWindowMessage::destroy, 0, 1},
    };
    for (const auto& c : cases) {
        // All cases share one window, so the flag is cleared each time; a 1 left by close would
        // otherwise let key_escape and destroy pass without setting it.
        window.quit_posted = 0;
        EXPECT_EQ(gl_window_proc(window, c.message, 32, 16), c.result) << static_cast<int>(c.message);
        EXPECT_EQ(window.quit_posted, c.quit) << static_cast<int>(c.message);
    }
    // Read after the destroy message, so that message may only ask to quit and must leave the
    // context usable. Entries 2 and 3 are width and height.
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 32);
    EXPECT_EQ(viewport[3], 16);
}

TEST_F(GlContext, PublishedWindowFollowsItsRecord) {
    EXPECT_EQ(gl_published_window(), nullptr);
    // The -7 is a marker: a refused cursor query must leave it in place.
    int x = -7, y = -7;
    EXPECT_EQ(gl_window_cursor(x, y), 0);
    EXPECT_EQ(x, -7);
    gl_swap_buffers();  // nothing published: only the pause
    gl_publish_window(&window);
    EXPECT_EQ(gl_published_window(), &window);
    EXPECT_EQ(gl_window_cursor(x, y), 1);
    gl_swap_buffers();
    // Publishing keeps the address of the record, so destroying the window must also withdraw it,
    // or gl_published_window would go on handing out an emptied record.
    gl_window_destroy(window);
    EXPECT_EQ(gl_published_window(), nullptr);
    EXPECT_EQ(gl_window_swap(window), 0);
}

// A shared context on another thread sees the window's objects and draws into a window of its
// own of the same size; making it leaves the published context current here. Without a
// published window there is nothing to share with.
TEST_F(GlContext, SharedContextDrawsTheWindowsObjectsOnAnotherThread) {
    GlSharedContext shared;
    EXPECT_EQ(gl_shared_create(shared), 0);
    EXPECT_NE(gl_context_error(), "");
    gl_publish_window(&window);
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    const float colour[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof colour, colour, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Commands of two contexts have no order between them; finishing here makes sure the buffer
    // holds its data before the other thread reads it.
    glFinish();
    ASSERT_EQ(gl_shared_create(shared), 1) << gl_context_error();
    EXPECT_EQ(shared.width, 64);
    EXPECT_EQ(shared.height, 48);
    EXPECT_EQ(glIsBuffer(buffer), GL_TRUE);  // still the published context's
    std::vector<uint8_t> bgra(64 * 48 * 4, 0);
    bool bound = false, sees = false;
    // Joined at once, so the locals captured by reference outlive the thread and its results are
    // read only after it has ended.
    std::thread([&] {
        bound = gl_shared_bind(&shared) == 1;
        if (!bound) return;
        float read[4] = {};
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glGetBufferSubData(GL_ARRAY_BUFFER, 0, sizeof read, read);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        sees = read[1] == 1.0f && read[0] == 0.0f;
        // The clear colour is what was read from the shared buffer, so green pixels prove both the
        // sharing and the drawing.
        glClearColor(read[0], read[1], read[2], read[3]);
        glClear(GL_COLOR_BUFFER_BIT);
        glReadPixels(0, 0, 64, 48, GL_BGRA, GL_UNSIGNED_BYTE, bgra.data());
        // Unbound before the thread ends, so the context is current on no thread when the main one
        // destroys it.
        gl_shared_bind(nullptr);
    }).join();
    EXPECT_TRUE(bound);
    EXPECT_TRUE(sees);
    EXPECT_EQ(bgra[1], 255);
    // Size minus 3 is 12285, the green byte of the last pixel, which starts at 12284.
    EXPECT_EQ(bgra[bgra.size() - 3], 255);
    EXPECT_EQ(bgra[2], 0);
    gl_shared_destroy(shared);
    EXPECT_EQ(shared.context, nullptr);
    glDeleteBuffers(1, &buffer);
    gl_publish_window(nullptr);
}

// Does without the fixture, because no window may exist here: the width of 0 is refused and the
// record must stay empty.
TEST(GlContextFailure, RefusedSizeAndEmptyRecord) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    GlWindow record;
    EXPECT_EQ(gl_window_create(record, 0, 48), 0);
    EXPECT_NE(gl_context_error(), "");
    gl_window_destroy(record);  // holds nothing: no effect
    EXPECT_EQ(record.window, nullptr);
}
