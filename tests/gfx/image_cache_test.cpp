// Image cache: limits, lookups, thumbnails and the generated picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engine.h"
#include "core/log.h"
#include "data/picture.h"
#include "gfx/image_cache.h"
#include "gfx/resample.h"
#include "gfx_fixture.h"
#include "platform/crt_rand.h"

namespace {

class ImageCache : public ::testing::Test {
protected:
    void TearDown() override { img_cache_reset_for_test(); }
};

TEST_F(ImageCache, AcceptsAThousandAndTwentyFourEntries) {
    std::vector<Picture> pictures(IMG_CACHE_MAX + 1);
    uint8_t pixel[4] = {};
    for (Picture& p : pictures) p = Picture{PICTURE_COLOR, 1, 1, pixel};
    for (int i = 0; i < IMG_CACHE_MAX; ++i) ASSERT_EQ(img_cache_add(&pictures[i], "p", "m"), 1);
    EXPECT_EQ(img_cache_add(&pictures[IMG_CACHE_MAX], "last", "m"), 0);
    EXPECT_EQ(img_cache_count(), IMG_CACHE_MAX);
    EXPECT_EQ(img_cache_find("last"), nullptr);
}

TEST_F(ImageCache, LookupsTakeTheFirstInCacheOrder) {
    uint8_t pixel[4] = {};
    Picture a{PICTURE_COLOR, 1, 1, pixel}, b = a, c = a, d = a;
    std::string name = "src\\one.tga";
    ASSERT_EQ(img_cache_add(&a, name.c_str(), "picsource"), 1);
    name = "changed";  // the cache keeps its own copy
    ASSERT_EQ(img_cache_add(&b, "src\\one.tga", "slider"), 1);
    ASSERT_EQ(img_cache_add(&c, "src\\two.tga", "picsource"), 1);
    ASSERT_EQ(img_cache_add(&a, "again", "slider"), 1);

    EXPECT_EQ(img_cache_find("src\\one.tga"), &a);
    EXPECT_EQ(img_cache_find("SRC\\ONE.TGA"), nullptr);
    EXPECT_EQ(img_cache_name_of(&a), std::string("src\\one.tga"));
    EXPECT_EQ(img_cache_name_of(&d), std::string("unknown"));

    // Only the first of the two equal names was marked used.
    img_cache_report_unused();
    EXPECT_TRUE(log_has("img cache: src\\two.tga is unused", 4));
    EXPECT_TRUE(log_has("img cache: again is unused", 4));
    const std::vector<std::string> recent = log_recent_text(3);
    EXPECT_EQ(recent[0], "img cache: src\\one.tga is unused");  // the second entry of that name

    // Foreign pictures in the order they were added, skipping the module's own.
    ASSERT_EQ(img_cache_count_except("picsource"), 2);
    EXPECT_EQ(img_cache_nth_except(0, "picsource"), &b);
    EXPECT_EQ(img_cache_nth_except(1, "picsource"), &a);
    EXPECT_EQ(img_cache_nth_except(2, "picsource"), nullptr);
    EXPECT_EQ(img_cache_nth_except(-1, "picsource"), nullptr);

    // Entry indices are clamped into the cache.
    EXPECT_EQ(img_cache_get(2), &c);
    EXPECT_EQ(img_cache_get(4), &a);
    EXPECT_EQ(img_cache_get(1000), &a);
    EXPECT_EQ(img_cache_get(-5), &a);
    EXPECT_EQ(img_cache_thumb(4), nullptr);
    EXPECT_EQ(img_cache_thumb(-1), nullptr);
}

TEST_F(ImageCache, EmptyCacheGivesNull) {
    EXPECT_EQ(img_cache_get(0), nullptr);
    EXPECT_EQ(img_cache_get(-1), nullptr);
    EXPECT_EQ(img_cache_find("x"), nullptr);
}

TEST_F(ImageCache, ThumbnailsAreTwoByTwoMeans) {
    // 64 x 48 with a value per column: each thumbnail pixel averages columns 2i and 2i + 1.
    Picture colour = make_picture32(64, 48, [](int32_t x, int32_t) { return 0xFF000000u | uint32_t(x * 4) << 8; });
    Picture grey = make_picture8(64, 48, [](int32_t x, int32_t) { return uint8_t(x * 4); });
    Picture empty{PICTURE_COLOR, 0, 0, nullptr};
    ASSERT_EQ(img_cache_add(&colour, "c", "m"), 1);
    ASSERT_EQ(img_cache_add(&grey, "g", "m"), 1);
    ASSERT_EQ(img_cache_add(&empty, "e", "m"), 1);
    const Picture* t0 = img_cache_thumb(0);
    const Picture* t1 = img_cache_thumb(1);
    ASSERT_EQ(t0->kind, PICTURE_COLOR);
    ASSERT_EQ(t1->kind, PICTURE_GREY);
    EXPECT_EQ(t0->width, 32);
    EXPECT_EQ(t1->height, 24);
    // hx = (63 << 16) / 64: column pair (2i * hx) >> 16 and that plus hx.
    for (int i = 0; i < 32; ++i) {
        const int hx = (63 << 16) / 64;
        const int c0 = (2 * i * hx) >> 16, c1 = (2 * i * hx + hx) >> 16;
        const int mean = (2 * c0 * 4 + 2 * c1 * 4) >> 2;
        const uint32_t pixel = reinterpret_cast<const uint32_t*>(t0->pixels)[5 * 32 + i];
        EXPECT_EQ(pixel, uint32_t(mean) << 8) << i;  // the fourth byte stays 0
        EXPECT_EQ(t1->pixels[5 * 32 + i], (2 * c0 * 4 + 2 * ((2 * i * hx >> 16) + (hx >> 16)) * 4) >> 2) << i;
    }
    const Picture* te = img_cache_thumb(2);
    for (int i = 0; i < 32 * 24 * 4; ++i) EXPECT_EQ(te->pixels[i], 0) << i;
    free_picture(colour);
    free_picture(grey);
}

TEST_F(ImageCache, InitAddsTheGeneratedPictureOnlyToAnEmptyCache) {
    ScreenSize screen(64, 40);
    crt_srand(7);
    img_cache_init();
    ASSERT_EQ(img_cache_count(), 1);
    EXPECT_EQ(img_cache_name_of(img_cache_get(0)), std::string("<generated>"));
    EXPECT_EQ(img_cache_count_except("<engine>"), 0);
    EXPECT_EQ(img_cache_thumb(0)->kind, PICTURE_COLOR);
    // The same sequence from seed 7: one draw a pixel, green 0..127, red and fourth byte 0.
    crt_srand(7);
    const uint32_t* p = reinterpret_cast<const uint32_t*>(img_cache_noise.pixels);
    for (int i = 0; i < 64 * 40; ++i) ASSERT_EQ(p[i], uint32_t(crt_rand())) << i;

    // Not empty: nothing changes and no number is drawn.
    crt_srand(9);
    img_cache_init();
    EXPECT_EQ(img_cache_count(), 1);
    const int next = crt_rand();
    crt_srand(9);
    EXPECT_EQ(crt_rand(), next);
}

}  // namespace
