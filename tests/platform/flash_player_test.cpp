// This system's Flash player backend: there is none, and it says so.
#include <gtest/gtest.h>

#include <string>

#include "platform/flash_player.h"

TEST(FlashPlayerTest, TheOnlyBackendHasNoPlayer) {
    const FlashPlayerBackend& none = flash_player_none();
    EXPECT_EQ(&flash_player_backend(), &none);
    EXPECT_EQ(none.version(), 0u);
    EXPECT_EQ(none.create(640, 480), nullptr);
    EXPECT_EQ(none.load_movie(nullptr, "/tmp/a.swf"), 0);
    EXPECT_NE(std::string(none.name).find("Flash"), std::string::npos);
    // A test backend comes and goes; null puts "none" back.
    FlashPlayerBackend other = none;
    other.name = "other";
    flash_player_install(&other);
    EXPECT_STREQ(flash_player_backend().name, "other");
    flash_player_install(nullptr);
    EXPECT_EQ(&flash_player_backend(), &none);
}
