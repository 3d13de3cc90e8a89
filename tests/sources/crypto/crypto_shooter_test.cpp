// The crypto source's shooter stage: setup on the shipped pictures and settings, the scripted
// update's hits, route and enemies, and the scene drawing's frames and repeatability.
#include <cmath>
#include <cstring>

#include "core/engine.h"
#include "core/timing.h"
#include "platform/crt_rand.h"
#include "tests/sources/crypto/crypto_stage_fixture.h"

namespace {

// Drives the shooter stage with a controlled clock and checks either the fields of a StageState or
// the pixels of a drawn frame. A state comes from crypto_stage_setup on the shipped pack, or is
// zeroed and filled by hand so that just the values under test matter. Steps read the global
// time_now besides the dt they are given, so a test sets time_now before the step; the fixture's
// draw sets it from its own argument. Drawing tests use solid pictures whose colour names the
// frame, and count the pixels of that colour.
class CryptoShooterTest : public CryptoStageTest {
protected:
    void SetUp() override {
        CryptoStageTest::SetUp();
        reset(1280, 720);
    }
    // A solid opaque picture of `rgb` (never black, so the keyed copy draws it).
    Picture solid(int32_t w, int32_t h, uint32_t rgb) {
        // The fixture's draw masks off the top byte, so counts compare against plain `rgb`
        // although the picture is opaque.
        return *picture(w, h, PICTURE_COLOR, [rgb](int32_t, int32_t) { return 0xFF000000u | rgb; });
    }
    // Marks enemy i as entered without waiting for its start_delay. In a zeroed state its step and
    // step_start stay 0, and the reference lets a test chain one more field.
    static StageEnemy& enter(StageState& s, int i, float x, float y) {
        StageEnemy& e = s.stage_enemies[i];
        e.appeared = 1, e.x = x, e.y = y;
        return e;
    }
};

TEST_F(CryptoShooterTest, SetupPlacesEnemiesShipAndRouteAsTheWidthSays) {
    open_shipped_pack();
    struct Case {
        int32_t width;
        float ship_x;
        float low, high;  // x of enemies other than 3 and 5
    };
    // The ship starts at half the width in whole pixels, so 1279 gives 639. The high end is 480 +
    // |width - 1024| - 1: 1280 gives 480 + 255 = 735 and 640 gives 480 + 383 = 863. At 1024 there
    // is no span left, and 480 is the one allowed place.
    const Case cases[] = {{1280, 640, 480, 735}, {640, 320, 480, 863}, {1279, 639, 480, 734}, {1024, 512, 480, 480}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        screen_width = c.width;
        StageState s;
        std::memset(&s, 0, sizeof s);  // padding too, for the byte comparison below
        setup_stage(s);
        EXPECT_EQ(s.stage_ship_x, c.ship_x);
        EXPECT_EQ(s.stage_route_pos, 0);
        ASSERT_EQ(s.stage_route_count, STAGE_ROUTE_ROWS);
        for (int r = 0; r < STAGE_ROUTE_ROWS; ++r) {
            EXPECT_EQ(s.stage_route[r].dir, stage_route_table[r].dir);
            EXPECT_EQ(s.stage_route[r].duration, stage_route_table[r].duration);
            EXPECT_EQ(s.stage_route[r].fire, stage_route_table[r].fire);
        }
        // The zero is the one memset wrote: the route array has room for at least one row beyond
        // those that setup fills.
        EXPECT_EQ(s.stage_route[STAGE_ROUTE_ROWS].dir, 0) << "the end row is not copied";
        for (int i = 0; i < STAGE_ENEMIES; ++i) {
            const StageEnemy& e = s.stage_enemies[i];
            // Enemies 3 and 5 draw from the same range and are then shifted. At width 1280 enemy 3
            // lands in 380 to 635 and enemy 5 in 630 to 885.
            const float nudge = i == 3 ? -100.0f : i == 5 ? 150.0f : 0.0f;
            EXPECT_GE(e.x, c.low + nudge) << i;
            EXPECT_LE(e.x, c.high + nudge) << i;
            EXPECT_EQ(e.x, std::floor(e.x)) << i;
            EXPECT_EQ(e.y, -32.0f);
            EXPECT_EQ(e.start_delay, 1000 * i);
            // The first step goes straight down; as step 1 must differ from it, step 1 is
            // sideways, which is what the check on dir[1] says.
            EXPECT_EQ(e.dir[0], 0);
            EXPECT_EQ(e.dir[9], 0);
            EXPECT_NE(e.dir[1], 0);
            // Steps 1 to 8 are drawn each unlike the one before; step 9 is set straight down
            // and may follow a straight step 8.
            for (int k = 1; k < STAGE_STEPS; ++k) {
                if (k < 9) {
                    EXPECT_NE(e.dir[k], e.dir[k - 1]) << i << " step " << k;
                }
                EXPECT_GE(e.dir[k], -1);
                EXPECT_LE(e.dir[k], 1);
            }
            EXPECT_EQ(e.fire_pattern, stage_settings.stage_fire_patterns[i]);
            // The OR is zero exactly when all three fields are zero.
            EXPECT_EQ(e.appeared | e.gone | e.step, 0);
        }
        StageState again;
        std::memset(&again, 0, sizeof again);
        // Called directly because setup_stage above has already raised the flag that makes
        // TearDown free the pictures.
        crypto_stage_setup(again);
        EXPECT_EQ(std::memcmp(&s, &again, sizeof s), 0) << "two setups are identical";
    }
    // Without a known non-zero value the pattern comparison in the loop would also pass with
    // settings that were all left at zero.
    EXPECT_EQ(stage_settings.stage_fire_patterns[0], 0x05) << "the shipped settings were read";
}

TEST_F(CryptoShooterTest, SetupLoadsEveryShippedPictureAndKeepsWhatItDoesNotOwn) {
    open_shipped_pack();
    mark_log();
    // A kill count and a hit flag are planted before the setup, which has to leave both as they
    // are.
    crypto_stage.stage_kills = 5;
    crypto_stage.stage_enemies[2].hit = 1;
    setup_stage();
    for (const std::string& line : log_since_mark()) {
        EXPECT_EQ(line.find("Datapack picture not found"), std::string::npos) << line;
        EXPECT_EQ(line.find("can't load"), std::string::npos) << line;
        EXPECT_EQ(line.find("does not read"), std::string::npos) << line;
    }
    EXPECT_GE(stage_terrain.width, 328);
    EXPECT_GE(stage_terrain.height, 2160 + 128);
    // The last frame of each animation and the end picture stand for the whole load.
    for (const Picture* p : {&stage_ship_frames[2], &stage_explosion_frames[15], &stage_blast_frames[6], &stage_end_picture})
        EXPECT_EQ(p->kind, PICTURE_COLOR);
    EXPECT_EQ(crypto_stage.stage_kills, 5);
    EXPECT_EQ(crypto_stage.stage_enemies[2].hit, 1);
    // A second setup frees what the first loaded instead of leaking it.
    setup_stage();
    EXPECT_GT(stage_end_picture.height, 0);
}

TEST_F(CryptoShooterTest, EqualTimesDrawEqualFramesOnTheShippedStage) {
    open_shipped_pack();
    setup_stage();
    time_now = 0;
    for (int f = 0; f < 150; ++f) {
        // The clock runs from 0 to 5960 ms, so the draw at 6000 is the next frame in sequence.
        time_now = 40 * f;
        shooter_scene_step(crypto_stage, 40);
    }
    const std::vector<uint32_t> a = draw(crypto_stage, 6000), b = draw(crypto_stage, 6000);
    EXPECT_EQ(a, b);
    // One frame later the picture differs, so the equality above is not that of a still image.
    EXPECT_NE(a, draw(crypto_stage, 6040));
    int64_t lit = 0;
    for (uint32_t p : a) lit += p != 0;
    EXPECT_GT(lit, 1280 * 720 / 10) << "walls, lines and stars cover the frame";
    // The drawing changes nothing but the frame.
    StageState copy;
    // memcpy takes the padding bytes along, which a plain assignment need not do, and memcmp looks
    // at them too.
    std::memcpy(&copy, &crypto_stage, sizeof copy);
    draw(crypto_stage, 6000);
    EXPECT_EQ(std::memcmp(&copy, &crypto_stage, sizeof copy), 0);
}

TEST_F(CryptoShooterTest, ThePhaseRunsFromAFifthDownOnceASecond) {
    EXPECT_EQ(shooter_phase(0), 0.2f);
    EXPECT_EQ(shooter_phase(990), 0.2f - 0.99f * 0.2f);
    EXPECT_NEAR(shooter_phase(990), 0.002f, 1e-6f);
    EXPECT_EQ(shooter_phase(1000), 0.2f);
    // The time is cut to whole hundredths of a second: 1509 ms is 509 ms past the second and gives
    // the phase of 500.
    EXPECT_EQ(shooter_phase(1509), shooter_phase(500));
}

TEST_F(CryptoShooterTest, EnemyFramesFollowTheRowSixteenths) {
    // The pictures are 128 rows tall, so that some of them still shows when the enemy stands at y
    // = -20.
    stage_enemy_frames[0] = solid(8, 128, 0xFF2010);
    stage_enemy_frames[1] = solid(8, 128, 0x10FF20);
    struct Case {
        float y;
        int frame;
    };
    // The row divided by 16 picks the frame by being even or odd: 40 gives 2 and frame 0, 20 gives
    // 1 and frame 1, 48 gives 3 and frame 1. A row above the screen must still choose a frame that
    // exists, here frame 0 for -20.
    for (const Case c : {Case{40, 0}, Case{20, 1}, Case{-20, 0}, Case{48, 1}}) {
        SCOPED_TRACE(c.y);
        StageState s{};
        enter(s, 0, 400, c.y);
        const std::vector<uint32_t> f = draw(s, 5000);
        EXPECT_GT(count(f, c.frame ? 0x10FF20 : 0xFF2010), 0);
        EXPECT_EQ(count(f, c.frame ? 0xFF2010 : 0x10FF20), 0);
    }
    // Gone and not yet entered enemies are not drawn.
    StageState s{};
    enter(s, 0, 400, 40).gone = 1;
    // The zero count covers both cases: enemy 0 is gone, and the others in the zeroed state have
    // not entered.
    EXPECT_EQ(count(draw(s, 5000), 0xFF2010), 0);
}

TEST_F(CryptoShooterTest, ExplosionAndMuzzleFramesByAge) {
    // The low byte of the colour is the frame's index, so a pixel tells which frame it came from.
    for (int k = 0; k < 16; ++k) stage_explosion_frames[k] = solid(4, 4, 0x400000u + uint32_t(k));
    for (int k = 0; k < 7; ++k) stage_blast_frames[k] = solid(4, 4, 0x004000u + uint32_t(k));
    const int32_t t = 10000;
    struct Case {
        int32_t age;
        int explosion;  // -1: none drawn
    };
    // A piece shows from age 0 to 199 ms; at 200 it is over, and at -1 it has not begun.
    for (const Case c : {Case{0, 0}, Case{100, 7}, Case{199, 15}, Case{200, -1}, Case{-1, -1}}) {
        SCOPED_TRACE(c.age);
        StageState s{};
        StageEnemy& e = enter(s, 0, 300, 300);
        e.hit = 1, e.hit_time = t - 300;
        for (StageDebris& d : e.debris) d.start = t + 1;  // not yet shown
        e.debris[0].start = t - c.age;
        const std::vector<uint32_t> f = draw(s, t);
        // Both sides are truth values, so the expected frame must be present and the other fifteen
        // absent. With -1 no index matches and all sixteen must be absent.
        for (int k = 0; k < 16; ++k) EXPECT_EQ(count(f, 0x400000u + uint32_t(k)) > 0, k == c.explosion) << k;
    }
    // An enemy never hit shows no debris, even in the show's first 200 ms.
    StageState quiet{};
    enter(quiet, 0, 300, 300);
    // At 100 ms the zeroed debris start times would give an age of 100, well inside the 200 ms, so
    // it is the hit flag that must keep the pieces hidden.
    const std::vector<uint32_t> f = draw(quiet, 100);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(count(f, 0x400000u + uint32_t(k)), 0);

    // The field `explosion` holds the muzzle frame's index here.
    for (const Case c : {Case{0, 0}, Case{100, 3}, Case{180, 6}, Case{199, 6}, Case{200, -1}}) {
        SCOPED_TRACE(c.age);
        StageState s{};
        // stage_shot_active stays 0: the muzzle flash depends on the time of the shot and not on
        // whether the shot is still flying.
        s.stage_shot_x = 500, s.stage_shot_y = 600, s.stage_shot_time = t - c.age;
        const std::vector<uint32_t> g = draw(s, t);
        for (int k = 0; k < 7; ++k) EXPECT_EQ(count(g, 0x004000u + uint32_t(k)) > 0, k == c.explosion) << k;
    }
}

TEST_F(CryptoShooterTest, TheBannerFadesInFrom200MsAfterTheSeventhHit) {
    stage_end_picture = solid(64, 8, 0xFFFFFF);
    const int32_t t = 20000;
    struct Case {
        int32_t kills, since;
        bool drawn;
    };
    // The banner needs exactly seven kills and more than 200 ms since the last one, so 200 draws
    // nothing and 201 does; six or eight kills never show it.
    const Case cases[] = {{7, 200, false}, {7, 201, true}, {7, 2000, true}, {6, 3000, false}, {8, 3000, false}, {7, 0, false}};
    std::vector<uint32_t> plain;
    {
        StageState s{};
        s.stage_kill_time = t - 5000;
        // The background moves with time, so the frame to compare with is drawn at the same t,
        // with no kills.
        plain = draw(s, t);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kills << " " << c.since);
        StageState s{};
        s.stage_kills = c.kills, s.stage_kill_time = t - c.since;
        const std::vector<uint32_t> f = draw(s, t);
        EXPECT_EQ(f != plain, c.drawn);
        if (!c.drawn) continue;
        // Nothing outside the banner's rows at (640, 508) changes.
        for (int32_t y = 0; y < 720; ++y)
            for (int32_t x = 0; x < 1280; ++x)
                if (x < 640 || x >= 704 || y < 508 || y >= 516) {
                    ASSERT_EQ(f[y * 1280 + x], plain[y * 1280 + x]) << x << "," << y;
                }
    }
    // From two seconds on the level is full.
    StageState late{}, later{};
    late.stage_kills = later.stage_kills = 7;
    late.stage_kill_time = t - 2000, later.stage_kill_time = t - 2500;
    // Ages of 2000 and 2500 ms give equal frames, so the fade stops rising instead of running on.
    EXPECT_EQ(draw(late, t), draw(later, t));
}

TEST_F(CryptoShooterTest, AShotHitsCloserThan24PixelsAndTheLowerIndexWins) {
    screen_height = 720;
    struct Case {
        float dx, dy;
        bool hit;
    };
    // The limit is strict and holds for each axis by itself: (23.9, -23.9) hits although it is
    // about 33.8 pixels away in a straight line.
    const Case cases[] = {{23.9f, 0, true}, {24, 0, false}, {-23.9f, 0, true}, {-24, 0, false},
                          {0, 23.9f, true}, {0, -24, false}, {23.9f, -23.9f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        StageState s{};
        s.stage_shot_active = 1, s.stage_shot_x = 400, s.stage_shot_y = 300;
        enter(s, 0, 400 + c.dx, 300 + c.dy).step_start = 0;
        time_now = 777;
        // A step of 0 ms moves neither shot nor enemy, so the distances tested are exactly those
        // of the table.
        shooter_scene_step(s, 0);
        EXPECT_EQ(s.stage_enemies[0].hit, c.hit);
        EXPECT_EQ(s.stage_kills, c.hit ? 1 : 0);
        EXPECT_EQ(s.stage_shot_active, c.hit ? 0 : 1);
        if (c.hit) {
            EXPECT_EQ(s.stage_kill_time, 777);
        }
    }
    StageState s{};
    s.stage_shot_active = 1, s.stage_shot_x = 400, s.stage_shot_y = 300;
    // Enemy 4 sits right on the shot and enemy 2 is 10 pixels off. Both are in reach, and the
    // lower index wins over the nearer enemy, which also uses up the shot.
    enter(s, 2, 410, 300);
    enter(s, 4, 400, 300);
    time_now = 5000;
    shooter_scene_step(s, 0);
    EXPECT_EQ(s.stage_enemies[2].hit, 1);
    EXPECT_EQ(s.stage_enemies[4].hit, 0);
    // The debris comes from the enemy's own seed: the same every time, spread 3k + 2 wide.
    crt_srand(2 * 291);
    for (int k = 0; k < STAGE_DEBRIS; ++k) {
        const StageDebris& d = s.stage_enemies[2].debris[k];
        // The seed is the enemy's index times 291, and dx is drawn before dy; swapping them would
        // change every piece. Piece 0 falls within -2 to 1, piece 10 within -32 to 31.
        EXPECT_EQ(d.dx, crt_rand() % (6 * k + 4) - (3 * k + 2)) << k;
        EXPECT_EQ(d.dy, crt_rand() % (6 * k + 4) - (3 * k + 2)) << k;
        // The first three pieces start with the hit, later ones 25 ms apart: piece 3 at 5025,
        // piece 10 at 5200.
        EXPECT_EQ(d.start, k < 3 ? 5000 : 5000 + 25 * (k - 2)) << k;
    }
    EXPECT_GE(s.stage_enemies[2].debris[10].dx, -32);
    EXPECT_LE(s.stage_enemies[2].debris[10].dx, 31);
    // A miss climbs the shot by dt / 2.5 and ends it above -10.
    StageState miss{};
    // One step of 40 ms climbs 16 pixels, from 10 to -6, which is not yet past -10. Another 16
    // would reach -22, beyond the limit.
    miss.stage_shot_active = 1, miss.stage_shot_y = 10;
    shooter_scene_step(miss, 40);
    EXPECT_EQ(miss.stage_shot_y, -6);
    EXPECT_EQ(miss.stage_shot_active, 1);
    shooter_scene_step(miss, 40);
    EXPECT_EQ(miss.stage_shot_active, 0);
}

TEST_F(CryptoShooterTest, TheRouteMovesFiresAndRunsOnce) {
    screen_height = 720;
    StageState s{};
    s.stage_ship_x = 600;
    s.stage_route_count = 3;
    // The values are direction, duration in ms and fire flag.
    s.stage_route[0] = {1, 80, 1};   // the first row's fire flag is never looked at
    s.stage_route[1] = {0, 40, 1};   // fires as it becomes current, holds still
    s.stage_route[2] = {-1, 30, 0};
    time_now = 100;
    shooter_scene_step(s, 40);
    // The ship moves dt / 3 pixels in the row's direction.
    EXPECT_FLOAT_EQ(s.stage_ship_x, 600 + 40.0f / 3);
    EXPECT_EQ(s.stage_shot_active, 0);
    time_now = 140;
    shooter_scene_step(s, 40);  // row 0 reaches exactly 0 and moves on
    EXPECT_EQ(s.stage_route_pos, 1);
    EXPECT_EQ(s.stage_shot_active, 1);
    // The shot leaves from where the ship stands after this step's move, cut to a whole pixel:
    // 626.67 becomes 626.
    EXPECT_EQ(s.stage_shot_x, int32_t(600 + 80.0f / 3));
    EXPECT_EQ(s.stage_shot_y, 720 - 64);
    EXPECT_EQ(s.stage_shot_time, 140);
    const float held = s.stage_ship_x;
    time_now = 180;
    shooter_scene_step(s, 40);
    EXPECT_EQ(s.stage_ship_x, held);
    EXPECT_EQ(s.stage_route_pos, 2);
    for (int f = 0; f < 5; ++f) shooter_scene_step(s, 40);
    EXPECT_EQ(s.stage_route_pos, 3) << "the route runs once";
    // Row 2 lasts 30 ms, yet the step that ends it moves the ship for its whole 40 ms, hence 40 /
    // 3 and not 10. The remaining steps find no row and leave the ship in place.
    EXPECT_FLOAT_EQ(s.stage_ship_x, held - 40.0f / 3);
    // The lift grows only while exactly seven hits are counted.
    s.stage_kills = 7;
    shooter_scene_step(s, 40);
    // The lift gains half a pixel per ms. An eighth kill stops it but does not take it back.
    EXPECT_EQ(s.stage_ship_lift, 20.0f);
    s.stage_kills = 8;
    shooter_scene_step(s, 40);
    EXPECT_EQ(s.stage_ship_lift, 20.0f);
}

TEST_F(CryptoShooterTest, EnemiesEnterStepAndDropTheirShotsOnce) {
    screen_height = 720;
    StageState s{};
    // Start delays and step_start count from scene_start, so a non-zero start tells scene time
    // from clock time.
    s.scene_start = 1000;
    StageEnemy& e = s.stage_enemies[0];
    e.start_delay = 0, e.x = 500, e.y = -32;
    e.dir[0] = 1, e.dir[1] = -1;
    e.fire_pattern = 0x01;
    s.stage_enemies[1].start_delay = 1000;
    time_now = 1000;
    shooter_scene_step(s, 40);
    EXPECT_EQ(e.appeared, 1);
    EXPECT_EQ(e.y, -32.0f) << "nothing moves in the frame it enters";
    EXPECT_EQ(s.stage_enemies[1].appeared, 0);
    for (int f = 1; f <= 10; ++f) {
        time_now = 1000 + 40 * f;
        shooter_scene_step(s, 40);
    }
    // An enemy moves dt / 5 = 8 pixels per step on both axes. Ten steps bring it from (500, -32)
    // to (580, 48), and at 400 ms its first step has not ended.
    EXPECT_FLOAT_EQ(e.x, 500 + 10 * 8.0f);
    EXPECT_FLOAT_EQ(e.y, -32 + 10 * 8.0f);
    EXPECT_EQ(e.step, 0);
    time_now = 1440;
    shooter_scene_step(s, 40);  // 440 ms into the step: it ends, drop 0 starts
    EXPECT_EQ(e.step, 1);
    // step_start is scene time, 1440 - 1000, while the shot's start below is the clock's 1440.
    EXPECT_EQ(e.step_start, 440);
    // Bit 0 of the fire pattern releases shot 0 as step 0 ends.
    ASSERT_EQ(e.shots[0].active, 1);
    EXPECT_EQ(e.shots[0].x, e.x);
    EXPECT_EQ(e.shots[0].start, 1440);
    EXPECT_FLOAT_EQ(e.x, 580) << "nothing moves in the frame a step ends";
    time_now = 1480;
    shooter_scene_step(s, 40);
    EXPECT_FLOAT_EQ(e.x, 572);
    // The shot falls dt / 2.5 = 16 pixels, twice as fast as the enemy.
    EXPECT_FLOAT_EQ(e.shots[0].y, 48 + 16);
    // Step 9 holds; an enemy past the bottom is gone, and so are its shots past it.
    e.step = 9, e.y = 719, e.shots[0].y = 750;
    time_now = 1520;
    // This is the current scene time, so step 9 has only just begun and the enemy still moves in
    // this frame, from 719 to beyond 720.
    s.stage_enemies[0].step_start = 1520 - 1000;
    shooter_scene_step(s, 40);
    EXPECT_EQ(e.gone, 1);
    EXPECT_EQ(e.shots[0].active, 0);
    EXPECT_EQ(e.step, 9);
}

TEST_F(CryptoShooterTest, AnAllZeroStageDrawsAndStepsTheEmptyScene) {
    StageState s{};
    time_now = 0;
    for (int f = 0; f < 30; ++f) shooter_scene_step(s, 40);
    const std::vector<uint32_t> f = draw(s, 1200);
    EXPECT_EQ(f, draw(s, 1200));
    // A state of nonsense values stays inside its tables.
    StageState bad{};
    // The values aim at table indexes (route position, step 77), at float to integer conversion
    // (1e30) and at time differences that do not fit 32 bits. Nothing is checked afterwards: the
    // test passes when both calls return.
    bad.stage_route_count = 1 << 30, bad.stage_route_pos = 31;
    bad.stage_enemies[0].appeared = 1, bad.stage_enemies[0].step = 77, bad.stage_enemies[0].x = 1e30f;
    bad.stage_enemies[0].hit = 1, bad.stage_enemies[0].hit_time = -2147483647;
    time_now = 2147483000;
    shooter_scene_step(bad, 40);
    draw(bad, -5);
}

}  // namespace
