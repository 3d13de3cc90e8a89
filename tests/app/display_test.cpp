// Display layer: enumeration, the present order, start-up by role with its fallback passes,
// recreation.
#include "app/display.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "app/output.h"
#include "app/run_hooks.h"
#include "core/engine.h"
#include "display_fixture.h"

namespace {
// Turns the list back into the fake's monitor numbers, in list order, by undoing guid_of. An entry
// without a guid pointer is the default driver and shows as -1.
std::vector<int> monitors_of(DisplayList& list) {
    std::vector<int> out;
    for (DisplayDevice* d = list.head; d; d = d->next) out.push_back(d->guid_ptr ? d->guid.bytes[0] - 1 : -1);
    return out;
}

TEST(Display, EnumerationKeepsRealDevicesOnceAndCutsTheFirstRunAtThree) {
    struct Case {
        std::vector<int> reported;
        std::vector<int> first;   // monitors listed after the first enumeration (-1: default driver)
        std::vector<int> second;  // after a second one
    };
    // In the last case the first run hears the driver, monitor 0 and monitor 1, then stops; with
    // the driver dropped that leaves {0, 1}. The second run hears all five reports, keeps the
    // known devices in place and appends the driver, 2 and 3.
    const Case cases[] = {
        // One monitor: the driver entry gives way to the monitor's own device. A later run
        // is not cut short and lists the default driver behind it.
        {{0}, {0}, {0, -1}},
        // A device reported twice is listed once.
        {{0, 0, 1}, {0, 1}, {0, 1, -1}},
        // The first run stops at three reports, the dropped driver entry included.
        {{0, 1, 2, 3}, {0, 1}, {0, 1, -1, 2, 3}},
    };
    for (const Case& c : cases) {
        DisplayTestScope scope(64, 32);
        scope.fake.reported = c.reported;
        ASSERT_EQ(display_enumerate(display_list), 0);
        EXPECT_EQ(monitors_of(display_list), c.first);
        EXPECT_EQ(display_list.count, static_cast<int32_t>(c.first.size()));
        // Runs on the same list without a reset, so the second result shows what is added to
        // devices already listed.
        display_enumerate(display_list);
        EXPECT_EQ(monitors_of(display_list), c.second);
    }
}

TEST(Display, FindAndSettersAddressListPositions) {
    DisplayTestScope scope(64, 32);
    scope.fake.reported = {0, 1};
    display_enumerate(display_list);
    // Arguments are positions in the list counted from 0, not monitor numbers. With two devices
    // listed, -1 and 2 lie just outside and give null.
    EXPECT_EQ(display_find(display_list, -1), nullptr);
    EXPECT_EQ(display_find(display_list, 2), nullptr);
    display_set_mode(display_list, 1, 800, 600, 32);
    display_set_mode(display_list, 5, 1, 1, 1);  // no display 5: nothing happens
    EXPECT_EQ(display_find(display_list, 1)->width, 800);
    EXPECT_EQ(display_find(display_list, 0)->width, 640);  // creation values stay
    EXPECT_EQ(display_find(display_list, 0)->height, 480);
    // Monitor 1 is already listed, so its guid is refused as a duplicate. Monitor 4 is accepted
    // and goes to the end although the fake never reported it: display_add takes any new guid.
    EXPECT_EQ(display_add(display_list, FakeDisplayBackend::guid_of(1)), DISPLAY_E_FAIL);
    EXPECT_EQ(display_add(display_list, FakeDisplayBackend::guid_of(4)), 0);
    EXPECT_EQ(monitors_of(display_list), (std::vector<int>{0, 1, 4}));
}

// Globals because the hook and the frame callback are plain functions without a context argument.
// A test that reads them has to zero them first.
int hook_calls = 0;
int callback_calls = 0;
void count_hook() {
    ++hook_calls;
}
// Marks one pixel in each of the first two rows, so a wrong pitch shows in the flipped picture.
// The pitch is in bytes, hence the step through uint8_t: at width 16 it is 64, and the second mark
// lands at index 17. The surface must be at least 2 by 2.
void paint_callback(uint32_t* pixels, int32_t pitch) {
    ++callback_calls;
    pixels[0] = 0x123456;
    reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels) + pitch)[1] = 0xabcdef;
}

// Returns the device at position 0 ready to present. The mode is set before the surfaces are made
// because the fake sizes the back buffer from it. The call list is emptied last, so a test sees
// only what it causes itself.
DisplayDevice* open_one(DisplayTestScope& scope, int32_t w, int32_t h) {
    display_enumerate(display_list);
    display_set_mode(display_list, 0, w, h, 32);
    DisplayDevice* d = display_find(display_list, 0);
    EXPECT_EQ(display_open(d, display_window, 1), 0);
    EXPECT_EQ(display_create_surfaces(d), 0);
    scope.fake.calls.clear();
    return d;
}

TEST(Display, PresentLocksCallsBackUnlocksThenFlips) {
    struct Case {
        const char* name;
        bool callback, lock_fails, lost, restore_works;
        int32_t want;
        std::vector<std::string> want_calls;
    };
    // A lost front leads to two restore calls and then a second "is lost", whose answer decides.
    // In "lost front restored" the fake clears its flag at the first restore, so the present goes
    // on to lock and flip; in "lost for good" the flag stays and the present fails before any
    // lock.
    const Case cases[] = {
        {"plain", true, false, false, true, 0, {"is lost", "lock", "unlock", "vblank", "flip"}},
        {"no callback: success, nothing flipped", false, false, false, true, 0, {"is lost"}},
        {"lock fails: no flip", true, true, false, true, DISPLAY_E_FAIL, {"is lost", "lock"}},
        {"lost front restored",
         true,
         false,
         true,
         true,
         0,
         {"is lost", "restore", "restore", "is lost", "lock", "unlock", "vblank", "flip"}},
        {"lost for good",
         true,
         false,
         true,
         false,
         DISPLAY_E_FAIL,
         {"is lost", "restore", "restore", "is lost"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayTestScope scope(64, 32);
        DisplayDevice* d = open_one(scope, 16, 8);
        d->prepresent_hook = count_hook;
        d->frame_callback = c.callback ? paint_callback : nullptr;
        scope.fake.lock_fails = c.lock_fails;
        scope.fake.lost = c.lost;
        scope.fake.restore_works = c.restore_works;
        hook_calls = callback_calls = 0;
        EXPECT_EQ(display_present(d), c.want);
        EXPECT_EQ(scope.fake.calls, c.want_calls);
        // The hook runs when the present succeeds, even without a callback, and also when the lock
        // fails. Only a front that stays lost keeps it from running, so it belongs after the loss
        // check.
        const bool reached_hook = c.want == 0 || c.lock_fails;
        EXPECT_EQ(hook_calls, reached_hook ? 1 : 0);
        EXPECT_EQ(callback_calls, c.want == 0 && c.callback ? 1 : 0);
        // Without a flip last_back is empty, and indexing it would read out of bounds.
        if (scope.fake.flips) {
            EXPECT_EQ(scope.fake.last_back[0], 0x123456u);
            EXPECT_EQ(scope.fake.last_back[16 + 1], 0xabcdefu);  // second row at the pitch
        }
    }
}

TEST(Display, ClosedOrMissingDevicesFailAndCloseKeepsSettings) {
    DisplayTestScope scope(64, 32);
    EXPECT_EQ(display_present(nullptr), DISPLAY_E_FAIL);
    DisplayDevice* d = open_one(scope, 16, 8);
    d->frame_callback = paint_callback;
    display_close(d);
    EXPECT_EQ(scope.fake.open_devices, 0);
    EXPECT_EQ(display_present(d), DISPLAY_E_FAIL);
    // Closing gives back the backend's objects but keeps the mode and the callback, so the same
    // device can be opened again without being set up anew.
    EXPECT_EQ(d->width, 16);
    EXPECT_EQ(d->frame_callback, paint_callback);
    // Window 0 never exists for the fake. The refused open leaves the device closed, so creating
    // surfaces on it fails too.
    EXPECT_EQ(display_open(d, 0, 1), DISPLAY_E_FAIL);  // no window
    EXPECT_EQ(display_create_surfaces(d), DISPLAY_E_FAIL);
    // Reopening an open device gives its objects back first.
    ASSERT_EQ(display_open(d, display_window, 1), 0);
    ASSERT_EQ(display_open(d, display_window, 1), 0);
    // Had the second open kept the first device, the fake would count 2 here.
    EXPECT_EQ(scope.fake.open_devices, 1);
}

TEST(Display, RecreateMakesUpToFourAttemptsAndIgnoresMissingDisplays) {
    struct Case {
        int surfaces_fail;
        int want_surface_calls;
        bool want_open;
    };
    // With 3 failures queued the fourth attempt succeeds; with 9 the attempts end after four and
    // the device stays without surfaces. open_one empties the call list, so its own surface
    // creation is not in these counts.
    const Case cases[] = {{0, 1, true}, {3, 4, true}, {9, 4, false}};
    for (const Case& c : cases) {
        DisplayTestScope scope(64, 32);
        DisplayDevice* d = open_one(scope, 16, 8);
        scope.fake.surfaces_fail_next = c.surfaces_fail;
        display_recreate(0, 1);
        EXPECT_EQ(scope.fake.count("surfaces"), c.want_surface_calls);
        EXPECT_EQ(d->back != nullptr, c.want_open);
        // An upper bound only: it catches an attempt that leaves its device behind, and allows
        // none at all when every attempt failed.
        EXPECT_LE(scope.fake.open_devices, 1);
        scope.fake.calls.clear();
        // Only position 0 is listed, so position 3 names no display and the backend must not be
        // called at all. The list was emptied just before to show that.
        display_recreate(3, 0);
        EXPECT_TRUE(scope.fake.calls.empty());
    }
}

// One start-up: the roles and size asked for, what the fake refuses, and the options afterwards.
// want_open counts devices that have surfaces. Each line in want_logs must appear exactly once; an
// empty list checks no log text.
struct InitCase {
    const char* name;
    int8_t primary, secondary;
    bool windowed;
    std::vector<int> monitors;
    std::set<std::pair<int32_t, int32_t>> refused;
    bool all_refused;
    int8_t want_primary, want_secondary;
    int32_t want_width, want_height;
    int want_open;
    std::vector<const char*> want_logs;
};

TEST(Display, InitAppliesRolesWithFallbackPasses) {
    // The output size moves from 1280x720 to 1280x800 and then to 1440x900 while a pass fails. In
    // "primary given up" only 1280x720 is refused, yet the GUI never opens: the later passes
    // change the output's size, not the GUI's. The primary role is then dropped and the output
    // opens on the second monitor at the size of the last pass, 1440 by 900.
    const InitCase cases[] = {
        {"output on the primary",
         DISPLAY_OUTPUT,
         DISPLAY_NONE,
         false,
         {0},
         {},
         false,
         DISPLAY_OUTPUT,
         DISPLAY_NONE,
         1280,
         720,
         1,
         {"> primary < output: 1280 720"}},
        {"no second monitor",
         DISPLAY_GUI,
         DISPLAY_OUTPUT,
         false,
         {0},
         {},
         false,
         DISPLAY_GUI,
         DISPLAY_NONE,
         1280,
         720,
         1,
         {"> primary < gui: 1280 720", "> secondary < output: 1280 720",
          "DISPLAY_SECONDARY: no dual-head graphics card"}},
        {"gui and output on two monitors",
         DISPLAY_GUI,
         DISPLAY_OUTPUT,
         false,
         {0, 1},
         {},
         false,
         DISPLAY_GUI,
         DISPLAY_OUTPUT,
         1280,
         720,
         2,
         {}},
        {"mode refused: second pass at height 800",
         DISPLAY_OUTPUT,
         DISPLAY_NONE,
         false,
         {0},
         {{1280, 720}},
         false,
         DISPLAY_OUTPUT,
         DISPLAY_NONE,
         1280,
         800,
         1,
         {"> primary < output: 1280 800"}},
        {"third pass at 1440 by 900",
         DISPLAY_OUTPUT,
         DISPLAY_NONE,
         false,
         {0},
         {{1280, 720}, {1280, 800}},
         false,
         DISPLAY_OUTPUT,
         DISPLAY_NONE,
         1440,
         900,
         1,
         {"> primary < output: 1440 900"}},
        {"primary given up, secondary still tried",
         DISPLAY_GUI,
         DISPLAY_OUTPUT,
         false,
         {0, 1},
         {{1280, 720}},
         false,
         DISPLAY_NONE,
         DISPLAY_OUTPUT,
         1440,
         900,
         1,
         {"> primary < can't init"}},
        {"nothing opens",
         DISPLAY_OUTPUT,
         DISPLAY_OUTPUT,
         false,
         {0, 1},
         {},
         true,
         DISPLAY_NONE,
         DISPLAY_NONE,
         1440,
         900,
         0,
         {"> primary < can't init", "> secondary < can't init"}},
        {"windowed opens nothing",
         DISPLAY_GUI,
         DISPLAY_NONE,
         true,
         {0},
         {},
         false,
         DISPLAY_GUI,
         DISPLAY_NONE,
         1280,
         720,
         0,
         {}},
    };
    for (const InitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The scope copies this size into the output options and the GUI size, which makes
        // 1280x720 the mode the first pass asks for.
        DisplayTestScope scope(1280, 720);
        scope.fake.reported = c.monitors;
        scope.fake.modes_refused = c.refused;
        scope.fake.all_modes_refused = c.all_refused;
        engine_options.display_role_primary = c.primary;
        engine_options.display_role_secondary = c.secondary;
        engine_options.gui_windowed_mode = c.windowed;
        // Success even in the case where nothing opens. A display that could not be started shows
        // as a role turned to DISPLAY_NONE, not in the return value.
        EXPECT_EQ(displays_init(), 0);
        EXPECT_EQ(displays_ready.load(), 1);
        EXPECT_EQ(engine_options.display_role_primary, c.want_primary);
        EXPECT_EQ(engine_options.display_role_secondary, c.want_secondary);
        EXPECT_EQ(engine_options.output_width, c.want_width);
        EXPECT_EQ(engine_options.output_height, c.want_height);
        EXPECT_EQ(scope.fake.flips, 0);  // start-up presents nothing
        int surfaced = 0;
        // A device counts once it has a back surface; one that was opened but got no surfaces
        // would not.
        for (DisplayDevice* d = display_list.head; d; d = d->next) surfaced += d->back != nullptr;
        EXPECT_EQ(surfaced, c.want_open);
        for (const char* line : c.want_logs) EXPECT_EQ(scope.log_lines(line), 1) << line;
        if (c.windowed) {
            // Covers both ways to open the only monitor, through the default driver (-1) and by
            // its own guid (0).
            EXPECT_EQ(scope.fake.count("create -1") + scope.fake.count("create 0"), 0);
        }
    }
}

// GUI and output asked for: two monitors place both roles; one monitor leaves the GUI alone
// on it, in its single-display form (the output in its preview).
TEST(Display, AGuiWithoutItsSecondMonitorTakesTheSingleDisplayForm) {
    for (const std::vector<int>& monitors : {std::vector<int>{0, 1}, std::vector<int>{0}}) {
        DisplayTestScope scope(1280, 720);
        scope.fake.reported = monitors;
        engine_options.display_role_primary = DISPLAY_GUI;
        engine_options.display_role_secondary = DISPLAY_OUTPUT;
        // Starts at 0, so a 1 found after displays_init was set by it.
        engine_options.gui_single_display = 0;
        ASSERT_EQ(displays_init(), 0);
        const bool two = monitors.size() == 2;
        EXPECT_EQ(engine_options.display_role_secondary, two ? DISPLAY_OUTPUT : DISPLAY_NONE);
        EXPECT_EQ(engine_options.gui_single_display, two ? 0 : 1);
        EXPECT_EQ(scope.log_lines("> primary < gui: 1280 720"), 1);
        // Expected with one monitor too: the line announces the attempt and is written before the
        // missing second display is found out.
        EXPECT_EQ(scope.log_lines("> secondary < output: 1280 720"), 1);
        engine_options.gui_single_display = 0;
    }
}

TEST(Display, InitReportsAFailedFirstEnumeration) {
    DisplayTestScope scope(64, 32);
    // The fake fails before its first report, so no device gets listed. This is an error return,
    // with displays_ready left at 0, unlike displays that are listed but refuse to open.
    scope.fake.enumerate_code = DISPLAY_E_FAIL;
    EXPECT_EQ(displays_init(), 2);
    EXPECT_EQ(displays_ready.load(), 0);
}

TEST(Display, InitOpensThePrimaryOnTheDefaultDriverAndTheSecondaryOnItsOwnDevice) {
    DisplayTestScope scope(64, 32);
    scope.fake.reported = {0, 1};
    engine_options.display_role_secondary = DISPLAY_OUTPUT;
    ASSERT_EQ(displays_init(), 0);
    // The primary is opened with a null guid, which the fake records as -1, although position 0 in
    // the list is monitor 0. The secondary is opened with the guid of monitor 1.
    EXPECT_EQ(scope.fake.count("create -1"), 1);
    EXPECT_EQ(scope.fake.count("create 1"), 1);
    // Both devices are given the same window, the scope's display_window of 7, and differ only in
    // the role flag.
    EXPECT_EQ(scope.fake.count("exclusive 7 primary"), 1);
    EXPECT_EQ(scope.fake.count("exclusive 7 secondary"), 1);
    // The fake numbers a device's window 100 + monitor + 1: the default driver gives 100 and
    // monitor 1 gives 102. No device here has 55.
    EXPECT_TRUE(display_owns_window(100));  // the primary's window (default driver)
    EXPECT_TRUE(display_owns_window(102));  // the secondary's
    EXPECT_FALSE(display_owns_window(55));
    display_release_all(display_list);
    EXPECT_EQ(scope.fake.open_devices, 0);
    // Releasing closes the devices without unlisting them, so positions in the list stay valid.
    EXPECT_EQ(display_list.count, 2);  // the devices stay listed
}
}  // namespace

namespace {
// Without a screen (the tests' offscreen driver) or with the headless hook, frames go to
// memory only.
TEST(Display, BackendIsHeadlessWithoutAScreen) {
    // The last argument 0 keeps a driver already named in the environment; offscreen is set only
    // when there is none.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // The first pass asks for the headless backend through the hook; the second clears the hook,
    // so the missing screen alone has to lead to it.
    for (bool hook : {true, false}) {
        // Clears what the pass before left, so the second name does not rest on the first pass's
        // choice.
        displays_reset_for_test();
        run_hooks.headless = hook;
        EXPECT_STREQ(display_backend()->name(), "headless");
    }
    // The hooks are global to the process; their defaults go back in so later tests do not inherit
    // this setting.
    run_hooks = RunHooks{};
    displays_reset_for_test();
}
}  // namespace
