// The SDL display backend under the offscreen video driver: enumeration, a device through
// its whole life, the windowed picture; and the headless backend's memory surfaces.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/display.h"

namespace {
// Records for each driver whether it came with a guid. The caller needs at least two entries, so
// enumeration must go on after a return of 1.
int reports(const DisplayGuid* guid, void* context) {
    static_cast<std::vector<bool>*>(context)->push_back(guid != nullptr);
    return 1;
}

// Both backends run through these same steps. A failed ASSERT here returns only from this helper,
// so the calling test still goes on with its next statement.
void exercise_device(DisplayBackend* backend, uint32_t window) {
    std::vector<bool> seen;
    ASSERT_EQ(backend->enumerate(reports, &seen), 0);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_FALSE(seen[0]);  // the default driver first, without a guid
    EXPECT_TRUE(seen[1]);

    DisplayDeviceHandle device = nullptr;
    ASSERT_EQ(backend->device_create(nullptr, &device), 0);
    ASSERT_EQ(backend->device_set_exclusive(device, window, true), 0);
    EXPECT_EQ(backend->device_set_mode(device, 64, 32, 16), DISPLAY_ERR_MODE);
    ASSERT_EQ(backend->device_set_mode(device, 64, 32, 32), 0);
    DisplaySurfaceHandle front = nullptr, back = nullptr;
    ASSERT_EQ(backend->surfaces_create(device, &front, &back), 0);
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(backend->surface_is_lost(front), 0);
        uint32_t* pixels = nullptr;
        int32_t pitch = 0;
        ASSERT_EQ(backend->surface_lock(back, &pixels, &pitch), 0);
        ASSERT_NE(pixels, nullptr);
        ASSERT_GE(pitch, 64 * 4);
        // The pitch counts bytes and may exceed the 256 that 64 pixels take, so each row is found
        // by byte offset before x is indexed in pixels.
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 64; ++x)
                reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels) + y * pitch)[x] =
                    0x00ff8000u + frame;
        backend->surface_unlock(back);
        backend->wait_vertical_blank(device);
        EXPECT_EQ(backend->flip(front, back), 0);
    }
    // A backend may answer 0 for no window; the picture steps and the final window check are then
    // skipped.
    const uint32_t shown = backend->device_window(device);
    if (shown) {
        // The windowed picture on the device's window, copied in parts and whole.
        DisplaySurfaceHandle picture = nullptr;
        uint32_t* pixels = nullptr;
        ASSERT_EQ(backend->picture_create(shown, 40, 20, &picture, &pixels), 0);
        ASSERT_NE(pixels, nullptr);
        // Index 799 is the last of the 40 by 20 pixels: a new picture must be zeroed to its end.
        EXPECT_EQ(pixels[40 * 20 - 1], 0u);
        pixels[5] = 0xffffffu;
        backend->picture_copy(picture, 0, 0, 8, 8);
        // Ends exactly at the far corner, 30 + 10 = 40 and 10 + 10 = 20, while the next copy would
        // reach 45 and 25.
        backend->picture_copy(picture, 30, 10, 10, 10);
        backend->picture_copy(picture, 35, 15, 10, 10);  // past the edge: ignored
        backend->picture_show(picture);
        backend->picture_destroy(picture);
        backend->window_set_title(shown, "[ PELLORIND ]");
    }
    backend->surface_release(back);
    backend->surface_release(front);
    backend->device_restore_mode(device);
    backend->device_set_normal(device, window);
    backend->device_release(device);
    if (shown) {
        EXPECT_FALSE(backend->window_exists(shown));  // its window went with it
    }
}

TEST(DisplayBackends, SdlUnderTheOffscreenDriver) {
    // The last argument 0 keeps a driver already set in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ASSERT_TRUE(display_sdl_available());
    DisplayBackend* backend = display_backend_sdl();
    EXPECT_FALSE(backend->window_exists(0));
    // With null outputs, the missing window has to be refused before anything is written through
    // them.
    EXPECT_EQ(backend->picture_create(0, 8, 8, nullptr, nullptr), DISPLAY_E_FAIL);
    DisplayGuid foreign{};
    foreign.bytes[0] = 9;
    DisplayDeviceHandle device = nullptr;
    EXPECT_EQ(backend->device_create(&foreign, &device), DISPLAY_E_FAIL);
    exercise_device(backend, 0);
}

TEST(DisplayBackends, HeadlessKeepsEverythingInMemory) {
    DisplayBackend* backend = display_backend_headless();
    // Window 0 counts as existing here, unlike on the SDL backend, so the picture below can be
    // created on it.
    EXPECT_TRUE(backend->window_exists(0));
    exercise_device(backend, 0);
    DisplaySurfaceHandle picture = nullptr;
    uint32_t* pixels = nullptr;
    ASSERT_EQ(backend->picture_create(0, 4, 4, &picture, &pixels), 0);
    // The last of the 4 by 4 pixels must be writable memory.
    pixels[15] = 1;
    backend->picture_destroy(picture);
}
}  // namespace
